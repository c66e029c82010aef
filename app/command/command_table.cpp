/*
 * Holds the fixed command table, which pairs each name with its argument specs in reading order
 * and its run function, and finds an entry by name.
 */
#include "command_table.h"

#include <array>

#include "compare_commands.h"
#include "library_commands.h"

namespace pelmora {
namespace {

constexpr ArgumentSpec kQuickDiffArgs[] = {{"old", ArgumentType::text}, {"new", ArgumentType::text}};
constexpr ArgumentSpec kAddDeviceArgs[] = {{"name", ArgumentType::text}};
constexpr ArgumentSpec kAddSnapshotArgs[] = {
    {"device", ArgumentType::text}, {"file", ArgumentType::text}, {"note", ArgumentType::text}};
constexpr ArgumentSpec kListSnapshotsArgs[] = {{"device", ArgumentType::text}};
constexpr ArgumentSpec kDiffSnapshotsArgs[] = {
    {"device", ArgumentType::text}, {"from", ArgumentType::unsigned_id}, {"to", ArgumentType::unsigned_id}};

// list_devices has an empty spec span, so nothing is read. Members that a command does not declare
// are never looked at, for any command.
constexpr std::array<Command, 6> kCommands = {{
    {"quick_diff", kQuickDiffArgs, quick_diff},
    {"add_device", kAddDeviceArgs, add_device},
    {"list_devices", {}, list_devices},
    {"add_snapshot", kAddSnapshotArgs, add_snapshot},
    {"list_snapshots", kListSnapshotsArgs, list_snapshots},
    {"diff_snapshots", kDiffSnapshotsArgs, diff_snapshots},
}};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::span<const Command> table, std::string_view name) {
  for (const Command& command : table) {
    // Whole string_views are compared, so "quick" does not match "quick_diff". The first matching
    // entry is returned.
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace pelmora

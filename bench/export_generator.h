// Deterministic generator of large, realistic configuration exports and a
// second version of each with a few hundred scattered edits (including
// reordered ACL entries), for benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pelmora::bench {

struct ExportPair {
  std::string old_text;
  std::string new_text;
};

enum class ExportKind { cisco_ios, junos_set, junos_hierarchical };

// `scale` 1.0 gives about 200,000 lines per side.
ExportPair generate_export_pair(ExportKind kind, double scale = 1.0, uint64_t seed = 20261213);

std::string_view export_kind_name(ExportKind kind);  // "ios", "junos-set", "junos-hier"
// The kind of that name; nothing for any other text.
std::optional<ExportKind> export_kind_named(std::string_view name);

// Writes the pair as <folder>/old.cfg and <folder>/new.cfg. Benchmarks time
// what it writes, so a failure is "cannot write <path>" with the system's
// error as its cause, never a missing pair passed off as a fast run.
Result<void> write_export_pair(const ExportPair& pair, const std::string& folder);

}  // namespace pelmora::bench

// The library at scale, through the command entry point as the page calls
// it: listing 1,000 devices, and adding a snapshot to a device that already
// holds 10,000. Each data folder is made once, in a temporary XDG_DATA_HOME.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dispatch_command.h"
#include "library/device_library.h"
#include "library/snapshot.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDevices = 1000;
constexpr int kSnapshotsPerListedDevice = 5;
constexpr int kSnapshotsOfBigDevice = 10000;

// A data home that lives as long as the benchmark program.
class DataHome {
 public:
  void use() const { ::setenv("XDG_DATA_HOME", root().c_str(), 1); }
  fs::path device(const std::string& name) const { return root() / "Quorvane" / "Pelmora" / "devices" / name; }
  fs::path file(const std::string& name) const { return root() / name; }

 private:
  const fs::path& root() const { return folder_.path(); }

  pelmora::testing_support::TempFolder folder_;
};

std::vector<pelmora::Snapshot> snapshots(int count) {
  std::vector<pelmora::Snapshot> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    entries.push_back({static_cast<uint64_t>(i), 1'700'000'000 + i, "change " + std::to_string(i),
                       pelmora::snapshot_file_name(static_cast<uint64_t>(i))});
  }
  return entries;
}

void write_index(const DataHome& home, const std::string& device, int count) {
  std::ofstream(home.device(device) / "index.json", std::ios::binary | std::ios::trunc)
      << pelmora::index_to_json(snapshots(count));
}

// The indexes are written whole, without snapshot files: the commands
// measured here read the index and never the stored files.
const DataHome* many_devices() {
  static const DataHome home;
  static const bool made = [] {
    home.use();
    for (int i = 0; i < kDevices; ++i) {
      const std::string name = "sw-" + std::to_string(i);
      if (!pelmora::create_device(name)) return false;
      write_index(home, name, kSnapshotsPerListedDevice);
    }
    return true;
  }();
  return made ? &home : nullptr;
}

const DataHome* big_device() {
  static const DataHome home;
  static const bool made = [] {
    home.use();
    if (!pelmora::create_device("core")) return false;
    write_index(home, "core", kSnapshotsOfBigDevice);
    std::ofstream(home.file("running.cfg")) << "hostname core\ninterface Gi0/1\n description uplink\n";
    return true;
  }();
  return made ? &home : nullptr;
}

void BM_ListDevices1000(benchmark::State& state) {
  const DataHome* home = many_devices();
  if (home == nullptr) return state.SkipWithError("cannot make the data folder");
  home->use();
  for (auto _ : state) {
    const auto answer = pelmora::dispatch_command("list_devices", "{}");
    if (answer.kind != pelmora::AnswerKind::success) return state.SkipWithError(answer.text.c_str());
    benchmark::DoNotOptimize(answer.text.data());
  }
  state.counters["devices"] = kDevices;
}
BENCHMARK(BM_ListDevices1000)->Unit(benchmark::kMillisecond);

// Each run adds one more, so the index grows from 10,000 entries by the
// number of iterations; the time is dominated by rewriting and flushing it.
void BM_AddSnapshotTo10000(benchmark::State& state) {
  const DataHome* home = big_device();
  if (home == nullptr) return state.SkipWithError("cannot make the data folder");
  home->use();
  const std::string args =
      nlohmann::json{{"device", "core"}, {"file", home->file("running.cfg").string()}, {"note", "bench"}}.dump();
  for (auto _ : state) {
    const auto answer = pelmora::dispatch_command("add_snapshot", args);
    if (answer.kind != pelmora::AnswerKind::success) return state.SkipWithError(answer.text.c_str());
  }
  state.counters["snapshots_before"] = kSnapshotsOfBigDevice;
}
BENCHMARK(BM_AddSnapshotTo10000)->Unit(benchmark::kMillisecond);

}  // namespace

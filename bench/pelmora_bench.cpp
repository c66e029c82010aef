// Speed of the core on generated exports of about 200,000 lines a side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "diffcore/diff_configs.h"
#include "export_generator.h"
#include "parse/parse_config.h"
#include "phase_table.h"
#include "program_heap.h"
#include "report/report_writer.h"
#include "temp_folder.h"
#include "util/folders.h"

namespace {

using pelmora::bench::ExportKind;

// A generated pair whose texts every round's parse shares, as a command's
// parse keeps the text it read: no round copies them.
struct SharedPair {
  std::shared_ptr<const std::string> old_text;
  std::shared_ptr<const std::string> new_text;
};

const SharedPair& export_pair(ExportKind kind) {
  static std::map<ExportKind, SharedPair> cache;
  auto found = cache.find(kind);
  if (found == cache.end()) {
    auto generated = pelmora::bench::generate_export_pair(kind);
    found = cache
                .emplace(kind, SharedPair{std::make_shared<const std::string>(std::move(generated.old_text)),
                                          std::make_shared<const std::string>(std::move(generated.new_text))})
                .first;
  }
  return found->second;
}

void BM_ParseConfig(benchmark::State& state, ExportKind kind) {
  const auto& text = export_pair(kind).old_text;
  for (auto _ : state) benchmark::DoNotOptimize(pelmora::parse_config(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text->size()));
}

// The comparison alone: it consumes its configurations, so each round hands
// over fresh copies made while the clock is stopped.
void BM_DiffConfigs(benchmark::State& state, ExportKind kind) {
  const auto& pair = export_pair(kind);
  const auto old_config = pelmora::parse_config(pair.old_text);
  const auto new_config = pelmora::parse_config(pair.new_text);
  for (auto _ : state) {
    state.PauseTiming();
    auto old_copy = old_config;
    auto new_copy = new_config;
    state.ResumeTiming();
    benchmark::DoNotOptimize(pelmora::diff_configs(std::move(old_copy), std::move(new_copy), "old", "new"));
  }
}

// Both parses and the comparison as the commands run them: the parsed
// configurations are handed over to the comparison.
void BM_ParseAndDiff(benchmark::State& state, ExportKind kind) {
  const auto& pair = export_pair(kind);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pelmora::diff_configs(pelmora::parse_config(pair.old_text),
                                                   pelmora::parse_config(pair.new_text), "old", "new"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(pair.old_text->size() + pair.new_text->size()));
}

// All three report files of the IOS pair, diff.json holding every line.
void BM_WriteReport(benchmark::State& state) {
  const auto& pair = export_pair(ExportKind::cisco_ios);
  const auto result =
      pelmora::diff_configs(pelmora::parse_config(pair.old_text), pelmora::parse_config(pair.new_text), "old", "new");
  const pelmora::testing_support::TempFolder folder;
  auto run = pelmora::open_or_create_folder(folder / "run");
  if (!run) return state.SkipWithError(run.error().message.c_str());
  for (auto _ : state) {
    auto written = pelmora::write_report(*run, run->fd, result);
    if (!written) state.SkipWithError(written.error().message.c_str());
  }
}

BENCHMARK_CAPTURE(BM_ParseConfig, ios, ExportKind::cisco_ios)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseConfig, junos_set, ExportKind::junos_set)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseConfig, junos_hier, ExportKind::junos_hierarchical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffConfigs, ios, ExportKind::cisco_ios)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffConfigs, junos_set, ExportKind::junos_set)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffConfigs, junos_hier, ExportKind::junos_hierarchical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseAndDiff, ios, ExportKind::cisco_ios)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseAndDiff, junos_set, ExportKind::junos_set)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseAndDiff, junos_hier, ExportKind::junos_hierarchical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReport)->Unit(benchmark::kMillisecond);

}  // namespace

// `pelmora-bench --phases` prints only the phase table; otherwise the table
// comes first, then the benchmarks, which take the usual benchmark flags.
int main(int argc, char** argv) {
  // A round runs with the heap of pelmora-dispatch, so its phases cost what
  // they cost there.
  if (argc == 3 && std::strcmp(argv[1], pelmora::bench::kPhaseRoundFlag) == 0) {
    pelmora::use_comparison_heap(argv);
    return pelmora::bench::run_phase_round(argv[2]);
  }
  const bool phases_only = argc > 1 && std::strcmp(argv[1], "--phases") == 0;
  if (const int failed = pelmora::bench::print_phase_table(7)) return failed;
  if (phases_only) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

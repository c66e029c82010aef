/*
 * Times one quick diff phase by phase on the generated IOS pair. print_phase_table writes the pair
 * once to a temporary data folder, then starts this program again with kPhaseRoundFlag for each
 * round; the child runs run_phases and prints one number per phase on its stdout, which the parent
 * reads through a pipe and parses in Phase order. Each phase's time is a Stopwatch lap, the time
 * since the previous lap, so the phases must run in enum order. The parent keeps one sample per
 * phase per round and prints the median of each.
 */
#include "phase_table.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "diffcore/diff_configs.h"
#include "diffcore/risk_rules.h"
#include "export_generator.h"
#include "parse/parse_config.h"
#include "report/json_writer.h"
#include "report_export.h"
#include "temp_folder.h"
#include "util/file_ops.h"

namespace pelmora::bench {
namespace {

namespace fs = std::filesystem;

// A round prints its numbers in this order and the parent reads them back in it; kPhaseNames must
// list the names in the same order, and kPhaseCount sizes both arrays.
enum Phase { kRead, kParse, kCompare, kRisks, kJson, kCsv, kHtml, kToDisk, kAnswer, kTotal, kPhaseCount };
constexpr std::array<const char*, kPhaseCount> kPhaseNames = {
    "read both files", "parse both",  "compare (without risks)", "risks",  "diff.json",
    "changes.csv",     "report.html", "flush and name reports",  "answer", "total"};

using Clock = std::chrono::steady_clock;
using Milliseconds = std::array<double, kPhaseCount>;

class Stopwatch {
 public:
  // Time since the previous lap, or since construction, after which the start moves to now;
  // consecutive laps therefore split the elapsed time with no gap.
  double lap() {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }

 private:
  Clock::time_point last_ = Clock::now();
};

// Returns true on failure, so a call reads as `if (failed(...)) return false`.
bool failed(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "phase table: %s failed\n", what);
  return !ok;
}

// One quick diff through the program's own functions, in the command's
// order. The risk rules run inside the comparison; they are timed again alone
// on the result and that time is taken out of the comparison's. The report
// export says when each file is written.
bool run_phases(const std::string& folder, Milliseconds& ms) {
  // Never lapped until the end, so kTotal spans every phase.
  Stopwatch total;
  Stopwatch watch;
  auto old_text = read_file_text(folder + "/old.cfg");
  auto new_text = read_file_text(folder + "/new.cfg");
  if (failed(old_text && new_text, "reading")) return false;
  ms[kRead] = watch.lap();

  ParsedConfig old_config = parse_config(std::move(old_text).value());
  ParsedConfig new_config = parse_config(std::move(new_text).value());
  ms[kParse] = watch.lap();

  DiffResult result = diff_configs(std::move(old_config), std::move(new_config), "old.cfg", "new.cfg");
  const double compare_and_risks = watch.lap();
  const auto findings = assess_risks(result.sections);
  ms[kRisks] = watch.lap();
  // With 120 ms for the comparison and 30 ms for the rules alone, compare is 90 ms; the clamp
  // keeps it at zero should the separate risks run take longer than the one inside the comparison.
  ms[kCompare] = std::max(0.0, compare_and_risks - ms[kRisks]);
  // The rules run alone must give the findings the comparison gave, or the round fails.
  if (failed(findings == result.findings, "the risk rules")) return false;

  // The callback fires as each file is written, so each report lap covers the time since the
  // previous event.
  const auto output = export_reports(std::move(result), [&](ReportFile file) {
    switch (file) {
      case ReportFile::diff_json:
        ms[kJson] = watch.lap();
        break;
      case ReportFile::changes_csv:
        ms[kCsv] = watch.lap();
        break;
      case ReportFile::report_html:
        ms[kHtml] = watch.lap();
        break;
    }
  });
  if (failed(output.has_value(), "the report export")) return false;
  // The three files are flushed and named together once all are written.
  ms[kToDisk] = watch.lap();
  // The answer is serialized and written to /dev/null so its cost is paid without being printed.
  const std::string answer = compact_json([&](JsonWriter& json) { diff_output_to_json(*output, json); });
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (failed(sink != nullptr, "opening /dev/null")) return false;
  std::fwrite(answer.data(), 1, answer.size(), sink);
  std::fclose(sink);
  ms[kAnswer] = watch.lap();
  ms[kTotal] = total.lap();
  return true;
}

// Runs one round in a fresh process of this program, as the command runs in
// a fresh process of its own; its timings come back through a pipe.
bool run_round_in_child(const std::string& program, const std::string& folder, Milliseconds& ms) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(ends[0]);
    // stdout becomes the pipe's write end so the round's printed numbers reach the parent; if exec
    // fails the child leaves through _exit(1), skipping the parent's atexit handlers and stdio
    // buffers.
    if (::dup2(ends[1], STDOUT_FILENO) < 0) ::_exit(1);
    ::execl(program.c_str(), program.c_str(), kPhaseRoundFlag, folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(1);
  }
  ::close(ends[1]);
  // The parent's write end is closed above, so read returns 0 once the child has exited.
  std::string out;
  char buffer[512];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A crash or a non-zero exit fails the round.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::size_t at = 0;
  for (double& value : ms) {
    std::size_t used = 0;
    try {
      // stod skips the leading space before each number; from "1.250 3.500 " the first call reads
      // 1.25 with used 5, the next reads " 3.500" with used 6. Fewer than kPhaseCount numbers
      // makes stod throw, failing the round.
      value = std::stod(out.substr(at), &used);
    } catch (const std::exception&) {
      return false;
    }
    at += used;
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // The upper middle value: of 7 samples, index 3, the fourth smallest.
  return values[values.size() / 2];
}

}  // namespace

int run_phase_round(const char* folder) {
  Milliseconds ms{};
  if (!run_phases(folder, ms)) return 1;
  // Each value is followed by a space and the line ends in a newline, the form the parent parses.
  for (double value : ms) std::printf("%.3f ", value);
  std::printf("\n");
  return 0;
}

int print_phase_table(int rounds) {
  std::error_code error;
  // The running program's own path, so each round reruns the same binary.
  const std::string program = fs::read_symlink("/proc/self/exe", error).string();
  if (error) return 1;
  // The exports and the reports of every round go to a data folder of the table's own.
  const testing_support::TempDataFolder data;
  const std::string folder = data.path().string();
  // Written once; every round reads the same pair.
  if (const Result<void> written = write_export_pair(generate_export_pair(ExportKind::cisco_ios), folder); !written) {
    std::fprintf(stderr, "phase table: %s\n", written.error().full_text().c_str());
    return 1;
  }
  std::array<std::vector<double>, kPhaseCount> samples;
  bool ok = true;
  // Stops at the first failed round; its samples are pushed but the function then returns 1
  // without printing.
  for (int round = 0; round < rounds && ok; ++round) {
    Milliseconds ms{};
    ok = run_round_in_child(program, folder, ms);
    for (std::size_t phase = 0; phase < kPhaseCount; ++phase) samples[phase].push_back(ms[phase]);
  }
  if (!ok) return 1;
  std::printf("quick diff of the IOS pair by phase, median of %d fresh processes\n", rounds);
  for (std::size_t phase = 0; phase < kPhaseCount; ++phase)
    std::printf("  %-24s %8.1f ms\n", kPhaseNames[phase], median(samples[phase]));
  // Flushed so the table appears before any benchmark output that follows.
  std::fflush(stdout);
  return 0;
}

}  // namespace pelmora::bench

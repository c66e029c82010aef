#include "report_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "file_bytes.h"
#include "json_text.h"
#include "temp_folder.h"

namespace pelmora {
namespace {

using testing_support::read_bytes;
using testing_support::TempFolder;
using testing_support::write_bytes;

SectionDiff section(std::string name, SectionStatus status, std::vector<DiffLine> lines, uint32_t added = 0,
                    uint32_t removed = 0) {
  return SectionDiff{std::move(name), status, std::move(lines), added, removed, false};
}

// One section of each kind that the answer treats differently, and a finding.
DiffResult sample_result(int64_t compared_at) {
  DiffResult result;
  result.old_label = "before.cfg";
  result.new_label = "after.cfg";
  result.format = ConfigFormat::cisco_ios;
  result.sections = {
      section("interface Gi0/1", SectionStatus::unchanged,
              {{LineKind::same, "description uplink"}, {LineKind::same, "shutdown"}}),
      section("logging host", SectionStatus::removed, {{LineKind::removed, "logging host 192.0.2.10"}}, 0, 1),
      section("interface Gi0/2", SectionStatus::modified,
              {{LineKind::same, "shutdown"}, {LineKind::added, "description \"printer\""}}, 1, 0),
  };
  result.findings = {Finding{Severity::high, "logging-removed", "logging host", "Logging removed", {"logging host"}}};
  result.counts = Counts{3, 2, 1, 1, 1, 0, 0};
  result.compared_at = compared_at;
  return result;
}

// The answer as the comparing commands send it.
std::string answer_json(const DiffOutput& output) {
  return testing_support::compact_json([&](JsonWriter& json) { diff_output_to_json(output, json); });
}

TEST(DiffOutputToJson, WritesTheAnswerCompactly) {
  const DiffOutput output{sample_result(1700000000), "C:\\data\\report.html", "/data/\"q\"/changes.csv"};
  EXPECT_EQ(
      answer_json(output),
      R"({"result":{"old_label":"before.cfg","new_label":"after.cfg","format":"cisco-ios","sections":[)"
      R"({"name":"interface Gi0/1","status":"unchanged","lines":[{"kind":"same","text":"description uplink"},)"
      R"({"kind":"same","text":"shutdown"}],"added":0,"removed":0,"reordered":false},)"
      R"({"name":"logging host","status":"removed","lines":[{"kind":"removed","text":"logging host 192.0.2.10"}],)"
      R"("added":0,"removed":1,"reordered":false},)"
      R"({"name":"interface Gi0/2","status":"modified","lines":[{"kind":"same","text":"shutdown"},)"
      R"({"kind":"added","text":"description \"printer\""}],"added":1,"removed":0,"reordered":false}],)"
      R"("findings":[{"severity":"high","rule":"logging-removed","section":"logging host",)"
      R"("message":"Logging removed","evidence":["logging host"]}],)"
      R"("counts":{"sections_total":3,"sections_changed":2,"lines_added":1,"lines_removed":1,)"
      R"("findings_high":1,"findings_medium":0,"findings_info":0},"compared_at":1700000000},)"
      R"("report":"C:\\data\\report.html","csv":"/data/\"q\"/changes.csv"})");
}

TEST(DiffOutputToJson, EmptyResultHasEmptyLists) {
  DiffResult result;
  result.compared_at = -5;
  EXPECT_EQ(answer_json(DiffOutput{result, "r", "c"}),
            R"({"result":{"old_label":"","new_label":"","format":"generic","sections":[],"findings":[],)"
            R"("counts":{"sections_total":0,"sections_changed":0,"lines_added":0,"lines_removed":0,)"
            R"("findings_high":0,"findings_medium":0,"findings_info":0},"compared_at":-5},"report":"r","csv":"c"})");
}

class ExportReports : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  std::string run_folder(std::string_view name) const {
    return home_ / ("Quorvane/Pelmora/reports/" + std::string(name));
  }

  TempFolder home_;
};

TEST_F(ExportReports, WritesTheWholeResultAndAnswersWithoutUnchangedLines) {
  const DiffResult full = sample_result(1700000000);
  auto output = export_reports(full);
  ASSERT_TRUE(output.has_value()) << output.error().message;

  const std::string folder = run_folder("diff-1700000000");
  EXPECT_EQ(output->report, folder + "/report.html");
  EXPECT_EQ(output->csv, folder + "/changes.csv");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/report.html"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/changes.csv"));
  const std::string diff_json = read_bytes(folder + "/diff.json");
  EXPECT_NE(diff_json.find("description uplink"), std::string::npos) << "diff.json keeps unchanged lines";

  DiffResult expected = full;
  expected.sections[0].lines.clear();  // only the unchanged section loses its lines
  EXPECT_EQ(output->result, expected);
  EXPECT_EQ(answer_json(*output).find("diff.json"), std::string::npos);
}

TEST_F(ExportReports, SameSecondSharesOneRunFolder) {
  DiffResult first = sample_result(1700000001);
  DiffResult second = sample_result(1700000001);
  second.old_label = "second-old.cfg";
  second.sections.pop_back();
  auto first_output = export_reports(first);
  auto second_output = export_reports(second);
  ASSERT_TRUE(first_output.has_value() && second_output.has_value());
  EXPECT_EQ(first_output->report, second_output->report);
  EXPECT_EQ(first_output->csv, second_output->csv);

  const std::string folder = run_folder("diff-1700000001");
  EXPECT_NE(read_bytes(folder + "/diff.json").find("second-old.cfg"), std::string::npos);
  EXPECT_EQ(read_bytes(folder + "/changes.csv").find("interface Gi0/2"), std::string::npos)
      << "nothing of the first comparison remains";
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run_folder(""))) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(ExportReports, ResultOfTimeZeroGoesToDiff0) {
  auto output = export_reports(sample_result(0));
  ASSERT_TRUE(output.has_value()) << output.error().message;
  EXPECT_EQ(output->report, run_folder("diff-0") + "/report.html");
}

TEST_F(ExportReports, EmptyComparisonStillWritesThreeFiles) {
  DiffResult empty;
  empty.compared_at = 42;
  auto output = export_reports(empty);
  ASSERT_TRUE(output.has_value()) << output.error().message;
  for (const char* name : {"report.html", "changes.csv", "diff.json"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(run_folder("diff-42") + "/" + name)) << name;
  }
  EXPECT_TRUE(output->result.sections.empty());
}

TEST_F(ExportReports, PlainFileNamedReportsFailsWithTheSystemText) {
  std::filesystem::create_directories(home_ / "Quorvane/Pelmora");
  write_bytes(home_ / "Quorvane/Pelmora/reports", "not a folder");
  auto output = export_reports(sample_result(7));
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().message, "Not a directory (os error 20)");
}

// A link planted at a report's name is replaced, and what it pointed to is
// left as it was, even outside the data folder.
TEST_F(ExportReports, LinksAtTheReportNamesAreReplacedNotFollowed) {
  const std::filesystem::path run = home_.path() / "Quorvane/Pelmora/reports/diff-31";
  std::filesystem::create_directories(run);
  const std::filesystem::path outside = home_.path() / "outside";
  std::filesystem::create_directory(outside);
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    write_bytes(outside / name, "precious");
    std::filesystem::create_symlink(outside / name, run / name);
  }
  auto output = export_reports(sample_result(31));
  ASSERT_TRUE(output) << output.error().message;
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    EXPECT_EQ(read_bytes(outside / name), "precious") << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(run / name))) << name;
  }
  EXPECT_NE(read_bytes(run / "changes.csv").find("logging host 192.0.2.10"), std::string::npos);
}

// Unmounts a small tmpfs when the test ends.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& where) : where_(where) {
    std::filesystem::create_directories(where_);
    mounted_ = ::mount("pelmora-test", where_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string why_;
};

// A disk that fills up part-way through a report leaves no torn file: the
// earlier comparison's files of that second stay whole, and no temporary
// file is left.
TEST_F(ExportReports, FullDiskLeavesTheEarlierFilesWhole) {
  const std::filesystem::path disk = home_.path() / "disk";
  SmallDisk small_disk(disk);
  if (!small_disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << small_disk.why() << ")";
  ::setenv("XDG_DATA_HOME", disk.c_str(), 1);
  ASSERT_TRUE(export_reports(sample_result(42)));
  const std::filesystem::path run = disk / "Quorvane/Pelmora/reports/diff-42";
  std::map<std::string, std::string> before;
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) before[name] = read_bytes(run / name);

  DiffResult large = sample_result(42);
  for (int i = 0; i < 2000; ++i) {
    large.sections.push_back(
        section("interface Gi9/" + std::to_string(i), SectionStatus::added, {{LineKind::added, "shutdown"}}, 1, 0));
  }
  auto output = export_reports(std::move(large));
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().message, "No space left on device (os error 28)");
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(run)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"diff.json", "changes.csv", "report.html"}));
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    EXPECT_EQ(read_bytes(run / name), before[name]) << name;
  }
}

}  // namespace
}  // namespace pelmora

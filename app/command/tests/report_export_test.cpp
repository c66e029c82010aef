#include "report_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "file_bytes.h"
#include "folder_contents.h"
#include "json_text.h"
#include "mount_namespace.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "umask.h"

namespace pelmora {
namespace {

using testing_support::mode_of;
using testing_support::names_in;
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
  size_t run_folders = 0;
  for (const auto& entry : std::filesystem::directory_iterator(run_folder(""))) {
    if (entry.path().filename().string().starts_with("diff-")) ++run_folders;
  }
  EXPECT_EQ(run_folders, 1u);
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

// A link at the run folder is not followed: the export fails with the
// system's error, and the link's target is left as it was.
TEST_F(ExportReports, ALinkAtTheRunFolderFailsAndWritesNothing) {
  const std::filesystem::path reports = home_.path() / "Quorvane/Pelmora/reports";
  std::filesystem::create_directories(reports);
  const std::filesystem::path outside = home_.path() / "outside";
  std::filesystem::create_directory(outside);
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) write_bytes(outside / name, "precious");
  std::filesystem::create_directory_symlink(outside, reports / "diff-31");

  auto output = export_reports(sample_result(31));
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().message, "Too many levels of symbolic links (os error 40)");
  EXPECT_TRUE(std::filesystem::is_symlink(reports / "diff-31"));
  EXPECT_EQ(names_in(outside), (std::set<std::string>{"diff.json", "changes.csv", "report.html"}));
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    EXPECT_EQ(read_bytes(outside / name), "precious") << name;
  }
}

// The data folder and its reports folder may have been moved and linked by
// their user; the export follows them.
TEST_F(ExportReports, TheDataAndReportsFoldersMayBeLinks) {
  const std::filesystem::path moved = home_.path() / "moved";
  std::filesystem::create_directories(moved / "data");
  std::filesystem::create_directories(moved / "reports");
  std::filesystem::create_directories(home_.path() / "Quorvane");
  std::filesystem::create_directory_symlink(moved / "data", home_.path() / "Quorvane/Pelmora");
  std::filesystem::create_directory_symlink(moved / "reports", moved / "data/reports");
  auto output = export_reports(sample_result(32));
  ASSERT_TRUE(output) << output.error().message;
  EXPECT_EQ(output->report, run_folder("diff-32") + "/report.html");
  EXPECT_TRUE(std::filesystem::is_regular_file(moved / "reports/diff-32/report.html"));
}

// diff.json repeats every line of both configurations: every folder the
// export makes is the user's alone, and so is every file, a report file
// loosened by hand included.
TEST_F(ExportReports, WhatTheExportMakesIsPrivate) {
  const std::filesystem::path data_home = home_.path() / "data-home";
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  const testing_support::Umask usual(022);
  const bool first = bool(export_reports(sample_result(33)));
  const std::filesystem::path reports = data_home / "Quorvane/Pelmora/reports";
  ::chmod((reports / "diff-33/report.html").c_str(), 0644);
  const bool second = first && export_reports(sample_result(33));
  ASSERT_TRUE(second);
  for (const std::filesystem::path& folder : {data_home, data_home / "Quorvane", data_home / "Quorvane/Pelmora",
                                              reports, reports / ".pelmora-partial", reports / "diff-33"}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  for (const std::filesystem::path& file : {reports / ".pelmora-partial/.lock", reports / "diff-33/diff.json",
                                            reports / "diff-33/changes.csv", reports / "diff-33/report.html"}) {
    EXPECT_EQ(mode_of(file), 0600u) << file;
  }
}

// Every file under reports/ that is not a report: what killed exports left.
std::set<std::string> stray_files_under(const std::filesystem::path& reports) {
  std::set<std::string> stray;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(reports)) {
    const std::string name = entry.path().filename().string();
    const bool report = name == "diff.json" || name == "changes.csv" || name == "report.html";
    if (!entry.is_directory() && !report && name != ".lock") stray.insert(entry.path().string());
  }
  return stray;
}

// A large result, so that a killed export is caught while it writes.
DiffResult large_result(int64_t compared_at) {
  static const std::string kLine(100, 'x');
  DiffResult result = sample_result(compared_at);
  std::vector<DiffLine> lines(50000, DiffLine{LineKind::added, kLine});
  result.sections.push_back(section("interface Gi9/9", SectionStatus::added, std::move(lines), 50000, 0));
  return result;
}

// On file systems without unnamed temporary files, a killed export leaves a
// named one (as large as the report). The next export removes it, wherever
// run folders stand, and the look for orphans costs the same however many
// run folders there are.
TEST_F(ExportReports, WhatKilledExportsLeftIsGoneAfterTheNextExport) {
  const testing_support::NamedTemporaryFiles named;
  const std::filesystem::path reports = home_.path() / "Quorvane/Pelmora/reports";
  const std::filesystem::path staging = reports / ".pelmora-partial";
  const DiffResult large = large_result(40);
  // Each export measured below writes into this existing run folder.
  ASSERT_TRUE(export_reports(sample_result(41)));
  for (int attempt = 0; attempt < 5 && stray_files_under(reports).empty(); ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) static_cast<void>(export_reports(large));
    }
    // Killed while a report file is being written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stray_files_under(staging).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ASSERT_FALSE(stray_files_under(reports).empty()) << "no export was caught while writing";

  const auto calls_of_an_export = [] {
    const testing_support::FailingFileCall counting;
    EXPECT_TRUE(export_reports(sample_result(41)));
    return counting.calls_made();
  };
  const std::size_t with_orphans = calls_of_an_export();
  EXPECT_EQ(stray_files_under(reports), std::set<std::string>{});
  const std::size_t without = calls_of_an_export();
  EXPECT_EQ(with_orphans, without) << "the orphans were looked for file by file";
  for (int i = 0; i < 1000; ++i) std::filesystem::create_directory(reports / ("diff-" + std::to_string(1000 + i)));
  EXPECT_EQ(calls_of_an_export(), without) << "the look for orphans grew with the run folders";
}

// In a chroot or a sandbox without /proc the reports are written all the same.
TEST_F(ExportReports, WithoutProcTheReportsAreWritten) {
  const auto run = testing_support::run_in_mount_namespace([]() -> std::string {
    if (std::string hidden = testing_support::hide_proc(); !hidden.empty()) return hidden;
    auto output = export_reports(sample_result(43));
    return output ? "" : output.error().message;
  });
  if (!run.ran) GTEST_SKIP() << run.report;
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(names_in(run_folder("diff-43")), (std::set<std::string>{"diff.json", "changes.csv", "report.html"}));
  EXPECT_EQ(stray_files_under(run_folder("")), std::set<std::string>{});
}

// A power cut right after the answer: an ext4 image on a loop device, copied
// as the disk held it once the journal had committed (as another program's
// flush, or the file system's own timer, makes it do), is mounted again. The
// three reports are whole: their content reached the disk before their names.
TEST_F(ExportReports, APowerCutAfterTheAnswerLeavesTheReportsWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
  const TempFolder disk;
  const std::string image = disk / "disk.img";
  const std::string copy = disk / "copy.img";
  const std::filesystem::path mount_point = disk.path() / "mnt";
  std::filesystem::create_directory(mount_point);
  write_bytes(image, "");
  ASSERT_EQ(::truncate(image.c_str(), off_t{64} << 20), 0);
  const auto run_tool = [&](std::vector<std::string> words) {
    return testing_support::run_child(std::move(words), testing_support::environment_with({}), disk.path());
  };
  const auto made = run_tool({"mkfs.ext4", "-q", "-F", image});
  if (made.exit_code != 0) GTEST_SKIP() << "cannot make an ext4 image here: " << made.err;

  // What the three files hold when written in full.
  const std::filesystem::path reference = home_.path() / "reference";
  ::setenv("XDG_DATA_HOME", reference.c_str(), 1);
  ASSERT_TRUE(export_reports(sample_result(44)));
  std::map<std::string, std::string> whole;
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    whole[name] = read_bytes(reference / "Quorvane/Pelmora/reports/diff-44" / name);
  }

  const auto run = testing_support::run_in_mount_namespace([&]() -> std::string {
    const auto attached = run_tool({"losetup", "--find", "--show", image});
    if (attached.exit_code != 0) return std::string(testing_support::kRefused) + "no loop device: " + attached.err;
    const std::string loop = attached.out.substr(0, attached.out.find('\n'));
    const bool mounted = ::mount(loop.c_str(), mount_point.c_str(), "ext4", 0, nullptr) == 0;
    const int mount_error = errno;
    // Detached as soon as it is unmounted, however this child ends.
    run_tool({"losetup", "--detach", loop});
    if (!mounted)
      return std::string(testing_support::kRefused) + "cannot mount the image: " + std::strerror(mount_error);

    ::setenv("XDG_DATA_HOME", mount_point.c_str(), 1);
    auto output = export_reports(sample_result(44));
    if (!output) return "the export failed: " + output.error().message;
    // Commit the journal, as any flush on the disk does, then cut the power.
    write_bytes(mount_point / "other", "x");
    const int other = ::open((mount_point / "other").c_str(), O_WRONLY | O_CLOEXEC);
    ::fsync(other);
    ::close(other);
    std::filesystem::copy_file(image, copy);
    ::umount2(mount_point.c_str(), MNT_DETACH);
    return "";
  });
  if (!run.ran) GTEST_SKIP() << run.report;
  ASSERT_EQ(run.report, "");

  // Mounting replays the journal; e2fsck does the same without a mount.
  const auto checked = run_tool({"e2fsck", "-f", "-y", copy});
  ASSERT_TRUE(checked.exit_code == 0 || checked.exit_code == 1) << checked.out << checked.err;
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    const auto read = run_tool({"debugfs", "-R", std::string("cat /Quorvane/Pelmora/reports/diff-44/") + name, copy});
    // Sizes first: a short file shows as such rather than as two long texts.
    EXPECT_EQ(read.out.size(), whole[name].size()) << name << " after the power cut: " << read.err;
    EXPECT_TRUE(read.out == whole[name]) << name << " after the power cut";
  }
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
  EXPECT_EQ(names_in(run), (std::set<std::string>{"diff.json", "changes.csv", "report.html"}));
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
    EXPECT_EQ(read_bytes(run / name), before[name]) << name;
  }
}

}  // namespace
}  // namespace pelmora

/*
 * Tests the three report texts (diff.json, changes.csv, report.html) and write_report, which puts
 * them in a folder. The text renderers are checked against golden files and exact fragments, and
 * html_escape against a slow reference. ReportWriterTest gives each disk test its own temporary
 * folder. The failure tests use FailingFileCall to make one numbered file-system call fail. They
 * expect write_report to create the folder first and then write the files in kReportFiles order,
 * stopping at the first error. A failure must never leave a partly written or temporary file
 * behind, even when a file spans several TextSpill pieces.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "golden/report/sample_result.h"
#include "json_text.h"
#include "report/json_writer.h"
#include "report_text.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using report_sample::golden_text;
using report_sample::sample_result;

// Reads in binary mode, so the CSV's CRLF line ends come back unchanged. A file that cannot be
// opened reads as an empty string, which never equals a non-empty expected text.
std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These three helpers render one report file to a string through the testing support. The disk
// tests compare write_report's files against these texts.
std::string json_text(const DiffResult& result) { return testing_support::report_text(result, ReportFile::diff_json); }

std::string csv_text(const DiffResult& result) { return testing_support::report_text(result, ReportFile::changes_csv); }

std::string html_text(const DiffResult& result) {
  return testing_support::report_text(result, ReportFile::report_html);
}

// A comparison of two identical configurations: every section unchanged.
DiffResult identical_result() {
  DiffResult result;
  result.old_label = "a.cfg";
  result.new_label = "b.cfg";
  result.format = ConfigFormat::junos_set;
  // Both sections are unchanged and hold one same line each, so no CSV row and no changed-section
  // entry should result.
  result.sections = {
      {"system", SectionStatus::unchanged, {{LineKind::same, "set system host-name r1"}}, 0, 0, false},
      {"interfaces", SectionStatus::unchanged, {{LineKind::same, "set interfaces ge-0/0/0 unit 0"}}, 0, 0, false},
  };
  result.counts = Counts{2, 0, 0, 0, 0, 0, 0};
  result.compared_at = 1700000000;
  return result;
}

// Every test works below its own temporary folder, which XDG_DATA_HOME names
// too, so nothing can reach the user's real data folder.
class ReportWriterTest : public ::testing::Test {
 protected:
  // Joins the root and the relative path with one '/'. The relative path may itself end in '/', as
  // the trailing-separator test needs.
  std::string path(std::string_view relative) const { return temp_.root() + "/" + std::string(relative); }

  testing_support::TempDataFolder temp_;
};

// A missing golden file would read as empty, so the empty checks report its path instead of an
// unhelpful mismatch.
TEST(ReportTexts, SampleMatchesGoldenFiles) {
  const DiffResult result = sample_result();
  const std::string expected_csv = golden_text("changes.csv");
  const std::string expected_html = golden_text("report.html");
  ASSERT_FALSE(expected_csv.empty()) << report_sample::golden_path("changes.csv");
  ASSERT_FALSE(expected_html.empty()) << report_sample::golden_path("report.html");
  EXPECT_EQ(csv_text(result), expected_csv);
  EXPECT_EQ(html_text(result), expected_html);
}

// html_escape appends to its buffer, so this starts from an empty string to get the escaped text
// alone.
std::string escaped(std::string_view text) {
  std::string out;
  html_escape(text, out);
  return out;
}

// Only &, <, > and " are replaced. The apostrophe, control bytes and non-ASCII bytes pass through.
// Each input byte is escaped once, so an entity in the input has its & escaped again.
TEST(HtmlEscape, ReplacesTheFourMarkupCharacters) {
  struct Case {
    const char* desc;
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"plain text", "interface Gi0/1", "interface Gi0/1"},
      {"ampersand", "a & b", "a &amp; b"},
      {"less than", "<", "&lt;"},
      {"greater than", ">", "&gt;"},
      {"double quote", "\"x\"", "&quot;x&quot;"},
      {"apostrophe stays", "it's", "it's"},
      {"an entity in the input is escaped once more", "&lt;", "&amp;lt;"},
      {"inserted entities are not escaped again", "<&>\"", "&lt;&amp;&gt;&quot;"},
      {"markup", "<b class=\"x\">A&B</b>", "&lt;b class=&quot;x&quot;&gt;A&amp;B&lt;/b&gt;"},
      {"tab, U+001F and non-ASCII stay", "a\tb\x1f—é", "a\tb\x1f—é"},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.input), c.expected) << c.desc;

  std::string out = "kept ";
  html_escape("<", out);
  EXPECT_EQ(out, "kept &lt;") << "appends to what the buffer holds";
}

// Long texts are scanned a word at a time; each markup character must still
// be found wherever it stands.
TEST(HtmlEscape, FindsEachByteAtEveryPositionOfALongText) {
  // This is the slow reference. The & pass must run first, or it would re-escape the & of entities
  // inserted by the later passes. Each search resumes past the inserted entity, so "&amp;" is not
  // rescanned.
  const auto four_passes = [](std::string text) {
    const std::pair<std::string_view, std::string_view> kPasses[] = {
        {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}};
    for (const auto& [from, to] : kPasses) {
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    }
    return text;
  };
  // Every byte value is placed at each of the 19 positions in a text of one repeated background
  // byte. This way the fast scan meets the byte at every offset, including the bytes after its
  // last full word.
  for (const char background : {'a', '\x80', '\xff', '%', '='}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t position = 0; position < 19; ++position) {
        std::string text(19, background);
        text[position] = static_cast<char>(byte);
        ASSERT_EQ(escaped(text), four_passes(text)) << "byte " << byte << " at " << position;
      }
    }
  }
}

// A high finding gives the risky verdict even when the counts show no changed section. Otherwise,
// changes or lesser findings give the middle verdict, and nothing changed gives the green one.
// Each case checks both the verdict paragraph and its colour in the style block.
TEST(ReportHtml, VerdictFollowsHighFindingsThenChangedSections) {
  struct Case {
    const char* desc;
    Counts counts;
    std::vector<Finding> findings;
    std::string_view verdict;
    std::string_view colour;
  };
  const Finding medium{Severity::medium, "snmp-community", "snmp", "community changed", {}};
  const Finding high{Severity::high, "logging-removed", "logging", "logging removed", {}};
  const Case cases[] = {
      {"high finding",
       Counts{3, 1, 1, 0, 1, 0, 0},
       {high},
       "Risky changes detected — review the flags below",
       "#B3401F"},
      {"high finding counts even without a changed section",
       Counts{3, 0, 0, 0, 1, 0, 0},
       {high},
       "Risky changes detected — review the flags below",
       "#B3401F"},
      {"only medium findings",
       Counts{3, 1, 1, 0, 0, 1, 0},
       {medium},
       "Changes detected — nothing flagged as risky",
       "#9A6B34"},
      {"only info findings", Counts{3, 2, 0, 4, 0, 0, 1}, {}, "Changes detected — nothing flagged as risky", "#9A6B34"},
      {"changes without findings",
       Counts{1, 1, 1, 1, 0, 0, 0},
       {},
       "Changes detected — nothing flagged as risky",
       "#9A6B34"},
      {"nothing changed", Counts{5, 0, 0, 0, 0, 0, 0}, {}, "No configuration changes", "#2E7D4F"},
  };
  for (const auto& c : cases) {
    DiffResult result;
    result.counts = c.counts;
    result.findings = c.findings;
    const std::string html = html_text(result);
    // The surrounding newline and indentation pin the whole line, not just a substring of it.
    EXPECT_NE(html.find("\n  <p class=\"verdict\">" + std::string(c.verdict) + "</p>\n"), std::string::npos) << c.desc;
    EXPECT_NE(html.find("\n  .verdict{font-weight:700;font-size:18px;color:" + std::string(c.colour) +
                        ";margin:6px 0 20px;}\n"),
              std::string::npos)
        << c.desc;
  }
}

TEST(ReportHtml, MediumFindingsAreStillListedUnderRiskyChanges) {
  DiffResult result;
  result.counts = Counts{1, 1, 1, 0, 0, 1, 0};
  result.findings = {{Severity::medium, "acl-added", "ip access-list A", "Access list added", {"permit ip any any"}}};
  const std::string html = html_text(result);
  // The medium finding sits under the "Risky changes" heading. The block holds a severity class, a
  // badge, the title, the section name and the finding's lines in a pre element, and it is
  // followed directly by the "Changed sections" heading.
  EXPECT_NE(html.find("\n  <h2>Risky changes</h2><div class=\"finding sev-medium\"><div class=\"fhead\"><span "
                      "class=\"badge\">medium</span><b>Access list added</b></div><div class=\"fsec\">ip access-list "
                      "A</div><pre>permit ip any any</pre></div>\n\n  <h2>Changed sections</h2>\n"),
            std::string::npos);
}

// Both labels are HTML-escaped and joined by an arrow, followed by a middle dot and the format's
// display name.
TEST(ReportHtml, MetaLineNamesTheFormat) {
  struct Case {
    ConfigFormat format;
    std::string_view label;
  };
  const Case cases[] = {
      {ConfigFormat::cisco_ios, "Cisco IOS / IOS-XE"},
      {ConfigFormat::junos_set, "Juniper Junos (set format)"},
      {ConfigFormat::junos_hierarchical, "Juniper Junos (hierarchical)"},
      {ConfigFormat::generic, "generic structured text"},
  };
  for (const auto& c : cases) {
    DiffResult result;
    result.old_label = "old & <1>";
    result.new_label = "new \"2\"";
    result.format = c.format;
    EXPECT_NE(html_text(result).find("\n  <p class=\"meta\">old &amp; &lt;1&gt; → new &quot;2&quot; · " +
                                     std::string(c.label) + "</p>\n"),
              std::string::npos)
        << c.label;
  }
}

TEST(ReportHtml, IdenticalConfigurationsShowNoChanges) {
  const std::string html = html_text(identical_result());
  EXPECT_NE(html.find("\n  <p class=\"verdict\">No configuration changes</p>\n"), std::string::npos);
  // The lines holding only two spaces mark where the findings list and the changed-section list
  // render nothing.
  const std::string_view expected_end =
      "  <div class=\"cards\">\n"
      "    <div class=\"card\"><b>0</b><span>sections changed</span></div>\n"
      "    <div class=\"card\"><b style=\"color:#2E7D4F\">+0</b><span>lines added</span></div>\n"
      "    <div class=\"card\"><b style=\"color:#B3401F\">−0</b><span>lines removed</span></div>\n"
      "    <div class=\"card\"><b style=\"color:#B3401F\">0</b><span>high findings</span></div>\n"
      "    <div class=\"card\"><b style=\"color:#9A6B34\">0</b><span>medium findings</span></div>\n"
      "  </div>\n"
      "  \n"
      "  <h2>Changed sections</h2>\n"
      "  \n"
      "  <footer>Generated locally by Pelmora v0.1.0. Configs never left this machine.</footer>\n"
      "</div></body></html>\n";
  ASSERT_GE(html.size(), expected_end.size());
  EXPECT_EQ(html.substr(html.size() - expected_end.size()), expected_end);
  // Unchanged sections give no CSV rows, so only the header and its CRLF remain.
  EXPECT_EQ(csv_text(identical_result()), "section,change,line\r\n");
}

// The section and line columns are always quoted, with inner quotes doubled. The change column
// stays bare, and the same line gives no row. For example, the line text "" becomes """" once each
// quote is doubled, and """""" once wrapped in quotes.
TEST(ChangesCsv, QuotesOnlyTheTextColumns) {
  DiffResult result;
  result.sections = {{"acl \"A\", B",
                      SectionStatus::modified,
                      {{LineKind::same, "kept"}, {LineKind::added, "permit a,b"}, {LineKind::removed, "\"\""}},
                      1,
                      1,
                      false}};
  EXPECT_EQ(csv_text(result),
            "section,change,line\r\n"
            "\"acl \"\"A\"\", B\",added,\"permit a,b\"\r\n"
            "\"acl \"\"A\"\", B\",removed,\"\"\"\"\"\"\r\n");
}

// The nested parent folders do not exist beforehand. write_report must create them all, return the
// three joined paths, and write files that match the golden texts byte for byte.
TEST_F(ReportWriterTest, WritesTheThreeFilesCreatingMissingParents) {
  const std::string folder = path("data/Quorvane/Pelmora/reports/diff-1718000000");
  const auto paths = write_report(folder, sample_result());
  ASSERT_TRUE(paths) << paths.error().message;
  EXPECT_EQ(paths->html_path, folder + "/report.html");
  EXPECT_EQ(paths->csv_path, folder + "/changes.csv");
  EXPECT_EQ(paths->json_path, folder + "/diff.json");
  EXPECT_EQ(read_whole(paths->json_path), golden_text("diff.json"));
  EXPECT_EQ(read_whole(paths->csv_path), golden_text("changes.csv"));
  EXPECT_EQ(read_whole(paths->html_path), golden_text("report.html"));
}

TEST_F(ReportWriterTest, FolderEndingInSeparatorGetsNoSecondOne) {
  const auto paths = write_report(path("diff-1/"), identical_result());
  ASSERT_TRUE(paths) << paths.error().message;
  EXPECT_EQ(paths->html_path, path("diff-1/report.html"));
  EXPECT_EQ(paths->csv_path, path("diff-1/changes.csv"));
  EXPECT_EQ(paths->json_path, path("diff-1/diff.json"));
}

// The old files are 20000 bytes, far longer than the new texts. Exact equality therefore shows
// that each file was replaced whole, with no old tail left over.
TEST_F(ReportWriterTest, ReplacesAnEarlierReportInTheSameFolder) {
  const std::string folder = path("diff-5");
  fs::create_directories(folder);
  for (const char* name : {"report.html", "changes.csv", "diff.json"}) {
    std::ofstream(folder + "/" + name) << std::string(20000, 'x');
  }
  const auto paths = write_report(folder, identical_result());
  ASSERT_TRUE(paths) << paths.error().message;
  EXPECT_EQ(read_whole(paths->json_path), json_text(identical_result()));
  EXPECT_EQ(read_whole(paths->csv_path), "section,change,line\r\n");
  EXPECT_EQ(read_whole(paths->html_path), html_text(identical_result()));
}

// Unlike the CSV, the JSON copy lists unchanged sections together with their same lines.
TEST_F(ReportWriterTest, JsonCopyKeepsUnchangedSectionsWithTheirLines) {
  const auto paths = write_report(path("diff-7"), identical_result());
  ASSERT_TRUE(paths) << paths.error().message;
  const std::string json = read_whole(paths->json_path);
  EXPECT_NE(json.find("      \"name\": \"interfaces\",\n"
                      "      \"status\": \"unchanged\",\n"
                      "      \"lines\": [\n"
                      "        {\n"
                      "          \"kind\": \"same\",\n"
                      "          \"text\": \"set interfaces ge-0/0/0 unit 0\"\n"
                      "        }\n"
                      "      ],\n"),
            std::string::npos)
      << json;
}

// The order in which the failure tests expect write_report to write the files.
constexpr const char* kReportFiles[] = {"diff.json", "changes.csv", "report.html"};

// Each case blocks a different step. A file where a parent or the folder itself should be stops
// creation of the folder. A folder at a file's path stops that file. The message is the system
// error text with "(os error N)", and no cause is attached.
TEST_F(ReportWriterTest, StopsAtTheFirstFileSystemError) {
  struct Case {
    const char* desc;
    const char* plain_file;       // a file placed at this path first, or nullptr
    const char* blocking_folder;  // a folder placed at this path first, or nullptr
    const char* folder;
    const char* error;
    int files_written;  // how many of diff.json, changes.csv, report.html are complete
  };
  const Case cases[] = {
      {"a file stands where a parent folder is needed", "blocked", nullptr, "blocked/reports/diff-1",
       "Not a directory (os error 20)", 0},
      {"a file stands where the folder is needed", "diff-2", nullptr, "diff-2", "File exists (os error 17)", 0},
      {"a folder stands at diff.json", nullptr, "diff-3/diff.json", "diff-3", "Is a directory (os error 21)", 0},
      {"a folder stands at changes.csv", nullptr, "diff-4/changes.csv", "diff-4", "Is a directory (os error 21)", 1},
      {"a folder stands at report.html", nullptr, "diff-5/report.html", "diff-5", "Is a directory (os error 21)", 2},
  };
  const DiffResult result = sample_result();
  const std::string expected[] = {json_text(result), csv_text(result), html_text(result)};
  for (const auto& c : cases) {
    // The plain file is created directly below the temporary root, so its own parent already
    // exists.
    if (c.plain_file != nullptr) std::ofstream(path(c.plain_file)) << "not a folder";
    if (c.blocking_folder != nullptr) fs::create_directories(path(c.blocking_folder));
    const std::string folder = path(c.folder);

    const auto paths = write_report(folder, result);
    ASSERT_FALSE(paths) << c.desc;
    EXPECT_EQ(paths.error().message, c.error) << c.desc;
    EXPECT_EQ(paths.error().cause, nullptr) << c.desc;

    for (int i = 0; i < 3; ++i) {
      const std::string file = folder + "/" + kReportFiles[i];
      if (i < c.files_written) {
        EXPECT_EQ(read_whole(file), expected[i]) << c.desc << ": " << kReportFiles[i];
      } else if (i > c.files_written || c.plain_file != nullptr) {
        EXPECT_FALSE(fs::exists(file)) << c.desc << ": " << kReportFiles[i];
      }
    }
  }
}

// Failing call 1, 2, 3 and so on, with EIO, walks the failure through every file-system call
// write_report makes, until a run succeeds. The stage reached must never fall as the failing call
// moves later. Failures must be seen before the folder exists and after zero, one and two complete
// files.
TEST_F(ReportWriterTest, EachFailingCallLeavesOnlyTheEarlierFiles) {
  const DiffResult result = sample_result();
  const std::string expected[] = {json_text(result), csv_text(result), html_text(result)};
  std::set<int> stages_seen;
  int previous_stage = -1;
  bool succeeded = false;
  // Fail the first, second, ... file-system call until none is left to fail.
  for (std::size_t call = 1; call <= 32 && !succeeded; ++call) {
    const std::string folder = path("run-" + std::to_string(call));
    // The lambda scopes the injected failure to write_report alone, so it has ended before the
    // test's own checks read the disk.
    const auto paths = [&] {
      const testing_support::FailingFileCall failing(call, EIO);
      return write_report(folder, result);
    }();
    if (paths) {
      succeeded = true;
      break;
    }
    EXPECT_EQ(paths.error().message, "Input/output error (os error 5)") << "call " << call;

    // -1: the folder was not created; otherwise the number of complete files.
    int stage = -1;
    if (fs::exists(folder)) {
      stage = 0;
      while (stage < 3 && read_whole(folder + "/" + kReportFiles[stage]) == expected[stage]) ++stage;
      ASSERT_LT(stage, 3) << "call " << call << " failed but every file is complete";
      // Files after the first incomplete one must not exist at all.
      for (int later = stage + 1; later < 3; ++later) {
        EXPECT_FALSE(fs::exists(folder + "/" + kReportFiles[later])) << "call " << call << ": " << kReportFiles[later];
      }
    }
    EXPECT_GE(stage, previous_stage) << "call " << call;
    previous_stage = stage;
    stages_seen.insert(stage);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(stages_seen, (std::set<int>{-1, 0, 1, 2}));
}

// Several pieces per file: about 3 MiB of lines, some with characters that
// every format escapes, so that pieces end inside escaped text too.
DiffResult result_of_several_pieces() {
  DiffResult result = sample_result();
  // The section name holds a quote, an ampersand and angle brackets, so every format has to escape
  // it.
  SectionDiff big{"interface \"Big\" & <more>", SectionStatus::modified, {}, 0, 0, false};
  // The result owns the texts its lines view.
  const auto store = std::make_shared<LineStore>();
  result.line_stores.push_back(store);
  // The lines cycle through added, removed and same, giving 10000 of each. The added and removed
  // tallies are kept in step for the row count below.
  for (int i = 0; i < 30000; ++i) {
    const LineKind kind = i % 3 == 0 ? LineKind::added : i % 3 == 1 ? LineKind::removed : LineKind::same;
    const std::string text = " description \"line " + std::to_string(i) + "\" <a&b> \t" + std::string(40, 'x');
    big.lines.push_back({kind, store->keep(text)});
    if (kind == LineKind::added) ++big.added;
    if (kind == LineKind::removed) ++big.removed;
  }
  result.sections.push_back(std::move(big));
  return result;
}

TEST_F(ReportWriterTest, FilesOfSeveralPiecesMatchTheWholeTexts) {
  const DiffResult result = result_of_several_pieces();
  const std::string expected[] = {json_text(result), csv_text(result), html_text(result)};
  // Both texts exceeding two pieces means each is written in at least three pieces, so piece
  // boundaries fall inside the text.
  ASSERT_GT(expected[0].size(), 2 * TextSpill::kPieceBytes);
  ASSERT_GT(expected[2].size(), 2 * TextSpill::kPieceBytes);
  // No byte is lost or doubled where one piece ends and the next begins: the
  // JSON agrees with the answer's form, written in one buffer, and the CSV
  // has one row for each changed line.
  EXPECT_EQ(testing_support::strip_json_white_space(expected[0]),
            testing_support::compact_json([&](JsonWriter& json) { diff_result_to_json(result, json); }));
  std::size_t changed_lines = 0;
  // Only added and removed lines produce CSV rows, so this sum plus the header row is the expected
  // number of CRLFs.
  for (const SectionDiff& section : result.sections) changed_lines += section.added + section.removed;
  std::size_t rows = 0;
  for (std::size_t at = expected[1].find("\r\n"); at != std::string::npos; at = expected[1].find("\r\n", at + 2))
    ++rows;
  EXPECT_EQ(rows, 1 + changed_lines);
  const std::string folder = path("big");
  ASSERT_TRUE(write_report(folder, result));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_whole(folder + "/" + kReportFiles[i]), expected[i]) << kReportFiles[i];
}

TEST_F(ReportWriterTest, AFailureAfterTheFirstPieceLeavesNoPartOfThatFile) {
  const DiffResult result = result_of_several_pieces();
  const std::string expected[] = {json_text(result), csv_text(result), html_text(result)};
  // Call number 0 fails nothing. This run only counts the calls a successful write makes, which
  // bounds the loop below.
  const std::size_t calls = [&] {
    const testing_support::FailingFileCall counting(0, 0);
    EXPECT_TRUE(write_report(path("counting"), result));
    return counting.calls_made();
  }();
  // Every call up to the last must make write_report fail, including calls made after the first
  // piece of a file has gone out.
  for (std::size_t call = 1; call <= calls; ++call) {
    const std::string folder = path("run-" + std::to_string(call));
    const auto paths = [&] {
      const testing_support::FailingFileCall failing(call, EIO);
      return write_report(folder, result);
    }();
    ASSERT_FALSE(paths) << "call " << call;
    EXPECT_EQ(paths.error().message, "Input/output error (os error 5)") << "call " << call;
    if (!fs::exists(folder)) continue;
    // Once one file is missing, no later file may exist. Every file present must be whole, and no
    // name containing ".tmp-" may remain in the folder.
    bool missing_seen = false;
    for (int i = 0; i < 3; ++i) {
      const std::string file = folder + "/" + kReportFiles[i];
      if (!fs::exists(file)) {
        missing_seen = true;
        continue;
      }
      EXPECT_FALSE(missing_seen) << "call " << call << ": " << kReportFiles[i] << " written after a failure";
      EXPECT_EQ(read_whole(file), expected[i]) << "call " << call << ": " << kReportFiles[i] << " is not whole";
    }
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "call " << call;
  }
  // Each of the larger files took more than one write.
  EXPECT_GE(calls, 1u + 3u * 4u + 4u);
}

}  // namespace
}  // namespace pelmora

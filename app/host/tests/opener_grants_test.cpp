/*
 * Tests the two gates for what the host may hand to an outside opener. check_url_grant passes only
 * http, https, mailto and tel links, matching the scheme regardless of case. granted_report_path
 * passes only a comparison's report.html or changes.csv under the reports folder, and answers with
 * the canonical path. Every refusal must carry the exact message naming the input, so the tests
 * compare whole strings.
 */
#include "opener_grants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace pelmora::host {
namespace {

namespace fs = std::filesystem;

// Empty strings, relative paths, look-alike schemes such as httpx and the page's own pelmora
// scheme are all refused, while an upper-case HTTP still passes.
TEST(OpenerGrantsTest, OpensOnlyWebMailAndPhoneLinks) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/a", true}, {"HTTP://example.org", true},        {"mailto:noc@example.org", true},
      {"tel:+3112345", true},          {"file:///etc/passwd", false},       {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},       {"smb://host/share", false},         {"", false},
      {"httpx://example.org", false},  {"pelmora://app/index.html", false},
  };
  for (const Case& c : cases) {
    Result<void> granted = check_url_grant(c.url);
    EXPECT_EQ(static_cast<bool>(granted), c.allowed) << c.url;
    if (!c.allowed) {
      EXPECT_EQ(granted.error().message,
                std::string("not allowed to open ") + c.url + ": only http, https, mailto and tel links can be opened");
    }
  }
}

// Builds a reports folder with one comparison holding the two openable files plus diff.json, and a
// report.html outside it. root_ is initialised from folder_, so folder_ must stay declared first.
class ReportGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports_ = root_ / "Quorvane" / "Pelmora" / "reports";
    fs::create_directories(reports_ / "diff-1700000000");
    fs::create_directories(root_ / "elsewhere");
    for (const fs::path& file :
         {reports_ / "diff-1700000000" / "report.html", reports_ / "diff-1700000000" / "changes.csv",
          reports_ / "diff-1700000000" / "diff.json", root_ / "elsewhere" / "report.html"}) {
      // The temporary stream closes at the end of the statement, so each file exists with content
      // before any test runs.
      std::ofstream(file) << "x";
    }
  }
  testing_support::TempFolder folder_;
  const fs::path root_ = folder_.path();
  fs::path reports_;
};

TEST_F(ReportGrantTest, OpensTheReportAndCsvOfAComparison) {
  for (const char* name : {"report.html", "changes.csv"}) {
    const fs::path file = reports_ / "diff-1700000000" / name;
    // A granted file comes back as its canonical path, not the spelling that was passed in.
    Result<std::string> granted = granted_report_path(file.string(), reports_.string());
    ASSERT_TRUE(granted) << name;
    EXPECT_EQ(*granted, fs::canonical(file).string());
  }
  // Spelled with dot-dot and through a link to the data folder, it is still the same file.
  fs::create_symlink(root_ / "Quorvane", root_ / "link");
  // Going through a linked parent and a dot-dot still resolves inside the reports folder, so the
  // grant judges where a path leads, not how it is spelled.
  const fs::path roundabout =
      root_ / "link" / "Pelmora" / "reports" / "diff-1700000000" / ".." / "diff-1700000000" / "report.html";
  EXPECT_TRUE(granted_report_path(roundabout.string(), reports_.string()));
}

TEST_F(ReportGrantTest, RefusesEverythingElse) {
  // Three traps: a link inside a comparison that leads to an outside report, a folder named
  // report.html, and a comparison folder that is itself a link to an outside folder.
  fs::create_symlink(root_ / "elsewhere" / "report.html", reports_ / "diff-1700000000" / "linked.html");
  fs::create_directories(reports_ / "diff-1" / "report.html");
  fs::create_symlink(root_ / "elsewhere", reports_ / "diff-2");
  struct Case {
    const char* desc;
    fs::path path;
  };
  const Case cases[] = {
      {"the JSON copy", reports_ / "diff-1700000000" / "diff.json"},
      {"a report outside the reports folder", root_ / "elsewhere" / "report.html"},
      {"escaping with dot-dot", reports_ / ".." / ".." / ".." / "elsewhere" / "report.html"},
      {"a link out of the folder", reports_ / "diff-2" / "report.html"},
      {"a link named otherwise", reports_ / "diff-1700000000" / "linked.html"},
      {"a folder named report.html", reports_ / "diff-1" / "report.html"},
      {"a missing report", reports_ / "diff-9" / "report.html"},
      {"the reports folder itself", reports_},
      {"a relative path", "report.html"},
      {"a system file", "/etc/passwd"},
  };
  for (const Case& c : cases) {
    Result<std::string> granted = granted_report_path(c.path.string(), reports_.string());
    ASSERT_FALSE(granted) << c.desc;
    EXPECT_EQ(granted.error().message, "not allowed to open " + c.path.string() +
                                           ": only the report.html and changes.csv of a comparison can be opened")
        << c.desc;
  }
}

TEST_F(ReportGrantTest, RefusesAllWhileNoReportsFolderExists) {
  const fs::path report = reports_ / "diff-1700000000" / "report.html";
  // Without an existing reports folder nothing is granted, even a report path that exists.
  EXPECT_FALSE(granted_report_path(report.string(), (root_ / "no-such-folder").string()));
}

}  // namespace
}  // namespace pelmora::host

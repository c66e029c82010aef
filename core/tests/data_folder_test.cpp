/*
 * Tests where the library keeps its data. The base folder is an absolute XDG_DATA_HOME, else an
 * absolute HOME plus .local/share, else the home recorded in the password database. Device folders
 * are built only from names that pass check_device_name. The fixture gives each test a private
 * root and lets it set or unset both variables, and working out a path creates nothing on disk.
 */
#include "library/data_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace pelmora {
namespace {

using namespace std::string_literals;
using testing_support::ScopedEnvironmentVariable;
using testing_support::TempDataFolder;

// Home folder recorded for the current user id, or an empty string when there is no entry or the
// entry has no home folder.
std::string password_database_home() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

class DataFolderTest : public ::testing::Test {
 protected:
  TempDataFolder folder_;
  ScopedEnvironmentVariable xdg_{"XDG_DATA_HOME"};
  ScopedEnvironmentVariable home_{"HOME"};
};

TEST_F(DataFolderTest, LibraryPathsHangOffTheDataFolder) {
  const std::string data = folder_.root() + "/Quorvane/Pelmora";
  EXPECT_EQ(data_dir().value(), data);
  EXPECT_EQ(devices_dir().value(), data + "/devices");
  EXPECT_EQ(reports_dir().value(), data + "/reports");
  EXPECT_EQ(device_dir("core 1").value(), data + "/devices/core 1");
  // Finding the paths creates nothing.
  EXPECT_FALSE(std::filesystem::exists(folder_.root() + "/Quorvane"));
}

TEST_F(DataFolderTest, BaseFolderFollowsXdgThenHomeThenPasswordDatabase) {
  struct Case {
    const char* desc;
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string expected_base;
  };
  const std::string home = folder_.root() + "/home";
  const std::string from_passwords = password_database_home();
  const Case cases[] = {
      {"absolute XDG_DATA_HOME wins", "/srv/data", home.c_str(), "/srv/data"},
      {"XDG_DATA_HOME with a trailing slash", "/srv/data/", home.c_str(), "/srv/data"},
      {"relative XDG_DATA_HOME is ignored", "relative/data", home.c_str(), home + "/.local/share"},
      {"empty XDG_DATA_HOME is ignored", "", home.c_str(), home + "/.local/share"},
      {"unset XDG_DATA_HOME", nullptr, home.c_str(), home + "/.local/share"},
      {"empty HOME falls to the password database", nullptr, "", from_passwords + "/.local/share"},
      {"unset HOME falls to the password database", "relative", nullptr, from_passwords + "/.local/share"},
      // Paths handed to the page must be absolute whatever the working folder is.
      {"relative HOME falls to the password database", nullptr, "relative/home", from_passwords + "/.local/share"},
      {"HOME of a dot falls to the password database", "relative", ".", from_passwords + "/.local/share"},
  };
  for (const auto& c : cases) {
    if (c.xdg != nullptr) {
      xdg_.set(c.xdg);
    } else {
      xdg_.unset();
    }
    if (c.home != nullptr) {
      home_.set(c.home);
    } else {
      home_.unset();
    }
    // With no password entry for this user, each fallback case expects a base of just
    // "/.local/share". That is the only way an expected base can start with "/.local", so those
    // cases are skipped.
    if (c.expected_base.starts_with("/.local") && from_passwords.empty()) continue;  // no entry for this user
    auto data = data_dir();
    ASSERT_TRUE(data) << c.desc << ": " << data.error().message;
    EXPECT_EQ(*data, c.expected_base + "/Quorvane/Pelmora") << c.desc;
  }
}

TEST_F(DataFolderTest, RefusesNamesThatAreNotSimple) {
  // Empty names, either kind of slash, characters some file systems refuse, names made only of
  // dots, and an embedded NUL (the s suffix keeps that byte in the string) must all fail.
  const std::string names[] = {
      "", "a/b", "a\\b", "c:x", "x?", "*", "<a>", "a|b", "say \"hi\"", "a>b", "/", "\\", ".", "..", "...", "nul\0byte"s,
  };
  for (const auto& name : names) {
    const auto checked = check_device_name(name);
    ASSERT_FALSE(checked) << testing::PrintToString(name);
    EXPECT_EQ(checked.error().message, kBadDeviceNameMessage) << testing::PrintToString(name);
    // device_dir refuses these with the same message, so no path is ever built from such a name.
    const auto path = device_dir(name);
    ASSERT_FALSE(path) << testing::PrintToString(name);
    EXPECT_EQ(path.error().message, kBadDeviceNameMessage) << testing::PrintToString(name);
  }
}

TEST_F(DataFolderTest, AcceptsOtherNamesUnchanged) {
  // Only a name made of nothing but dots is refused. A leading or trailing dot, "..a", spaces, a
  // tab and non-Latin scripts all pass, and the path uses the name unchanged.
  const std::string names[] = {
      "core 1", "sw-01.lab", "коммутатор", "交换机", ".hidden", "a.", "..a", " padded ", "tab\there", "é",
  };
  for (const auto& name : names) {
    EXPECT_TRUE(check_device_name(name)) << name;
    auto device = device_dir(name);
    ASSERT_TRUE(device) << name;
    EXPECT_EQ(*device, folder_.data_folder() + "/devices/" + name);
  }
}

}  // namespace
}  // namespace pelmora

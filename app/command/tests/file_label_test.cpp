/*
 * Table-tests file_label, which returns the last name of a path written with Windows or POSIX
 * separators. Each row pairs a path with its expected label, and the single test walks the table,
 * tagging each failure with the description and the path.
 */
#include "file_label.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

struct LabelCase {
  const char* desc;
  std::string_view path;
  std::string_view label;
};

// Trailing separators and `.` components are skipped to reach the last folder. A path made only of
// a root, a drive, a UNC share, a verbatim or device prefix, or one ending in `..`, comes back
// unchanged. A drive letter counts only at the start, so `C:` after a separator is an ordinary
// name.
constexpr LabelCase kCases[] = {
    {"backslashes", "C:\\configs\\before.cfg", "before.cfg"},
    {"forward slashes", "C:/configs/before.cfg", "before.cfg"},
    {"mixed separators", "C:\\configs/lab\\before.cfg", "before.cfg"},
    {"POSIX absolute path", "/home/ops/configs/before.cfg", "before.cfg"},
    {"bare name", "before.cfg", "before.cfg"},
    {"relative path", "configs\\before.cfg", "before.cfg"},
    {"trailing backslash gives the last folder", "C:\\configs\\lab\\", "lab"},
    {"trailing slashes give the last folder", "/srv/configs//", "configs"},
    {"trailing dot passed over", "C:\\configs\\lab\\.", "lab"},
    {"dots and separators passed over", "configs/lab/././/", "lab"},
    {"inner dot", "configs/./before.cfg", "before.cfg"},
    {"drive alone", "C:", "C:"},
    {"drive and root", "C:\\", "C:\\"},
    {"drive and forward root", "c:/", "c:/"},
    {"drive-relative name", "C:before.cfg", "before.cfg"},
    {"empty text", "", ""},
    {"root alone", "\\", "\\"},
    {"slash alone", "/", "/"},
    {"dot alone", ".", "."},
    {"ends in ..", "C:\\configs\\..", "C:\\configs\\.."},
    {"ends in .. and a separator", "configs/../", "configs/../"},
    {".. alone", "..", ".."},
    {"UNC file", "\\\\server\\share\\configs\\before.cfg", "before.cfg"},
    {"UNC with forward slashes", "//server/share/before.cfg", "before.cfg"},
    {"UNC share alone", "\\\\server\\share", "\\\\server\\share"},
    {"UNC share and root", "\\\\server\\share\\", "\\\\server\\share\\"},
    {"server without share is a root and a name", "\\\\server", "server"},
    {"verbatim drive file", "\\\\?\\C:\\configs\\before.cfg", "before.cfg"},
    {"verbatim drive alone", "\\\\?\\C:", "\\\\?\\C:"},
    {"verbatim drive and root", "\\\\?\\C:\\", "\\\\?\\C:\\"},
    {"verbatim UNC file", "\\\\?\\UNC\\server\\share\\before.cfg", "before.cfg"},
    {"verbatim UNC share alone", "\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
    {"verbatim other prefix alone", "\\\\?\\Volume{1234}", "\\\\?\\Volume{1234}"},
    {"device path alone", "\\\\.\\COM1", "\\\\.\\COM1"},
    {"name with spaces and non-ASCII", "C:\\Конфиги\\core sw 1.cfg", "core sw 1.cfg"},
    {"a letter and colon inside a name is not a drive", "a\\C:", "C:"},
};

TEST(FileLabel, TakesTheLastNameOfAWindowsPath) {
  // The path is printed as well as the description, since the escapes in a row are easy to
  // misread.
  for (const LabelCase& c : kCases) EXPECT_EQ(file_label(c.path), c.label) << c.desc << ": " << c.path;
}

}  // namespace
}  // namespace pelmora

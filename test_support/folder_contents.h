// Test support: what a folder holds and what mode a path has, read without
// the code under test.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace pelmora::testing_support {

// The names of the folder's entries; none when it cannot be listed.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The permission bits of the path itself (a link is not followed); 0 when
// nothing is there.
inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace pelmora::testing_support

// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "file_bytes.h"

namespace pelmora::testing {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern's own buffer becomes the new
    // folder's name; the folder is created with mode 0700.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-command-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Removal errors are ignored, so the destructor never throws, even when the folder is already
  // gone.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  // Joined by std::filesystem rules, so an absolute name replaces the folder rather than landing
  // inside it.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

using testing_support::read_bytes;
using testing_support::write_bytes;

}  // namespace pelmora::testing

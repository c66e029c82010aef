// Fresh folders for one test, removed with everything in them afterwards, and
// the data folder pointed at one, so no test ever touches the user's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace pelmora::testing_support {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Sets or unsets an environment variable and puts the old value back when it
// goes out of scope.
class ScopedEnvironmentVariable {
 public:
  explicit ScopedEnvironmentVariable(std::string name) : name_(std::move(name)) {
    if (const char* value = ::getenv(name_.c_str())) saved_ = value;
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
  ~ScopedEnvironmentVariable() {
    if (saved_) {
      ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  void set(const std::string& value) { ::setenv(name_.c_str(), value.c_str(), 1); }
  void unset() { ::unsetenv(name_.c_str()); }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A fresh folder that XDG_DATA_HOME names for the life of the object.
class TempDataFolder {
 public:
  TempDataFolder() { xdg_.set(root()); }

  // The folder that XDG_DATA_HOME names.
  const std::string& root() const { return root_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  // Where the library keeps its data under that folder.
  std::string data_folder() const { return root_ + "/Quorvane/Pelmora"; }
  std::string device_folder(const std::string& name) const { return data_folder() + "/devices/" + name; }

 private:
  TempFolder folder_;
  std::string root_ = folder_.path().string();
  ScopedEnvironmentVariable xdg_{"XDG_DATA_HOME"};
};

}  // namespace pelmora::testing_support

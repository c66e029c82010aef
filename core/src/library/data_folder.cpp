#include "library/data_folder.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "util/file_ops.h"
#include "util/utf8.h"

#ifdef _WIN32
#include <windows.h>
// windows.h must come first.
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#endif

namespace pelmora {
namespace {

constexpr std::string_view kForbiddenNameCharacters = "\\/*:?\"<>|";

#ifdef _WIN32

// UTF-16 to the generalized UTF-8 that also carries unpaired surrogates, so
// no character of the folder's name is refused or altered on the way.
void append_wide_path(const wchar_t* wide, int length, std::string& out) {
  for (int i = 0; i < length; ++i) {
    uint32_t unit = static_cast<uint16_t>(wide[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      const uint32_t next = static_cast<uint16_t>(wide[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    append_utf8(unit, out);
  }
}

std::optional<std::string> user_data_base() {
  PWSTR folder = nullptr;
  const HRESULT status = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
  if (FAILED(status)) {
    // The shell may hand out a buffer even when it fails.
    CoTaskMemFree(folder);
    return std::nullopt;
  }
  std::string base;
  append_wide_path(folder, lstrlenW(folder), base);
  CoTaskMemFree(folder);
  return base;
}

#else

std::optional<std::string> home_from_password_database() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::string(found->pw_dir);
  }
}

// The XDG base-directory rule: a relative $XDG_DATA_HOME is to be ignored.
// A relative $HOME is ignored the same way, since every path the library
// hands out must be absolute.
std::optional<std::string> user_data_base() {
  const auto is_absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (is_absolute(xdg)) return std::string(xdg);
  const char* home = std::getenv("HOME");
  if (is_absolute(home)) return join_path(join_path(home, ".local"), "share");
  auto home_folder = home_from_password_database();
  if (home_folder && is_absolute(home_folder->c_str())) return join_path(join_path(*home_folder, ".local"), "share");
  return std::nullopt;
}

#endif

// Beyond the nine characters that no Windows file name may hold: a NUL would
// cut the path short at the system call, and a name of dots alone would
// address the devices folder or one of its parents.
bool is_simple_device_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of(kForbiddenNameCharacters) != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  return !std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; });
}

}  // namespace

Result<std::string> data_dir() {
  auto base = user_data_base();
  if (!base) return make_error(std::string(kNoDataDirMessage));
  return join_path(join_path(*base, "Quorvane"), "Pelmora");
}

Result<std::string> devices_dir() {
  PELMORA_TRY(std::string data, data_dir());
  return join_path(data, "devices");
}

Result<std::string> reports_dir() {
  PELMORA_TRY(std::string data, data_dir());
  return join_path(data, "reports");
}

Result<void> check_device_name(std::string_view name) {
  if (!is_simple_device_name(name)) return make_error(std::string(kBadDeviceNameMessage));
  return {};
}

Result<std::string> device_dir(std::string_view name) {
  // The name is judged before the data folder is looked for, so a bad name
  // gets its own message even when there is no data folder.
  PELMORA_TRY_VOID(check_device_name(name));
  PELMORA_TRY(std::string devices, devices_dir());
  return join_path(devices, name);
}

}  // namespace pelmora

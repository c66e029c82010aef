// Where Pelmora keeps its data, and the paths of the device library in it.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace pelmora {

inline constexpr std::string_view kNoDataDirMessage = "could not determine the user data directory";
inline constexpr std::string_view kBadDeviceNameMessage = "device names must be simple (no path characters)";

// The files of a device folder beside its snapshot files: the index, and the
// lock that every writer into the folder holds.
inline constexpr std::string_view kIndexFileName = "index.json";
inline constexpr std::string_view kDeviceLockFileName = ".lock";

// The per-user data folder joined with "Quorvane" and "Pelmora". On Linux the
// base is $XDG_DATA_HOME when absolute, else $HOME/.local/share when $HOME is
// absolute, else the password database's home folder joined with .local/share.
Result<std::string> data_dir();
Result<std::string> devices_dir();
// The data folder joined with "reports": one run folder per comparison second.
Result<std::string> reports_dir();
// Fails with kBadDeviceNameMessage unless `name` can name a device folder.
Result<void> check_device_name(std::string_view name);
Result<std::string> device_dir(std::string_view name);

}  // namespace pelmora

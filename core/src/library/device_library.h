// Devices and their numbered snapshot history on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/snapshot.h"
#include "util/result.h"

namespace pelmora {

Result<void> create_device(std::string_view name);
Result<std::vector<Snapshot>> load_index(std::string_view name);
Result<Snapshot> store_snapshot(std::string_view name, const std::string& config_path, std::string_view note);
Result<std::string> read_snapshot(std::string_view name, std::string_view file);

}  // namespace pelmora

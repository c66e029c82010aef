// Making a device folder whole or not at all: it is built with its empty
// index under a name of its own, then renamed into place without replacing
// anything, so no failure or killed process leaves a folder without an index
// at a device's name.
#pragma once

#include <string_view>

#include "util/file_descriptor.h"
#include "util/result.h"

namespace pelmora {

// Makes the device folder `name` of the devices folder, holding the index
// "[]" and the device's lock file. Fails with EEXIST when anything stands at
// the name, and with the system's error otherwise; then the name is as free
// as before. Where the file system cannot rename without replacing, the
// folder is made in place, its index written after it.
Result<void> make_device_folder(const FileDescriptor& devices, std::string_view name);

// Whether an entry of the devices folder is a device folder being built (or
// left by a killed build): no device name can be one.
bool is_device_folder_being_built(std::string_view entry);

}  // namespace pelmora

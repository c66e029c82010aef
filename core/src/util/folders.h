// Opening and creating the folders the program writes into. Whatever is made
// in a folder is made through the folder's open descriptor, so the folder
// that was checked is the folder written, whatever is put at its path
// meanwhile. Every folder the program creates is private to the user (0700;
// the umask may only narrow that).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/file_descriptor.h"
#include "util/result.h"

namespace pelmora {

// An open folder and the path it was reached by, which only names it in answers.
struct OpenFolder {
  FileDescriptor fd;
  std::string path;
};

// Opens the folder at `path`, creating it and every missing parent. Links on
// the way are followed, the last name's included: the data folder and the
// folders directly in it may have been moved elsewhere by their user. A file
// in the way fails with ENOTDIR.
Result<OpenFolder> open_or_create_folder(const std::string& path);

// Opens the folder at `path`, following links; creates nothing.
Result<FileDescriptor> open_folder(const std::string& path);

// Opens the folder `name` of `parent`. A link at the name is refused with
// ELOOP, whatever it leads to.
Result<FileDescriptor> open_subfolder(const FileDescriptor& parent, std::string_view name);

// What make_subfolder does when a folder already stands at the name.
enum class ExistingFolder {
  use,     // opens it
  refuse,  // fails with EEXIST
};

struct MadeFolder {
  FileDescriptor fd;
  bool created;  // false: a folder stood there already
};

// Creates the folder `name` of `parent` and opens it as open_subfolder does.
// The parent is not flushed: its caller does that once what it makes in the
// new folder has landed, so one flush serves both.
Result<MadeFolder> make_subfolder(const FileDescriptor& parent, std::string_view name, ExistingFolder existing);

// Flushes the folder's entries to the disk. Only ever done once a change has
// landed, so a failure is not the change's: it is left unreported.
void flush_folder(const FileDescriptor& folder);

// Removes the regular files of `folder` that `is_ours` accepts; a link or a
// folder of such a name stays. A file that cannot be removed is left for the
// next clean-up.
void remove_files_of_ours(const FileDescriptor& folder, const std::function<bool(std::string_view file)>& is_ours);

// Removes the folder `name` of `parent`, a folder the program made, with the
// files in it that `is_ours` accepts. Anything else in it, or a failure, leaves
// the folder where it is.
void remove_folder_of_ours(const FileDescriptor& parent, std::string_view name,
                           const std::function<bool(std::string_view file)>& is_ours);

}  // namespace pelmora

// Reading files and looking at folders. Every file-system step of the library
// and the report writer counts through here, so errors carry the system's
// text in one form and tests can make the Nth step fail.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_descriptor.h"
#include "util/result.h"

namespace pelmora {

// The operating system's message for `err`, then " (os error ", the code, ")".
std::string system_error_text(int err);
Error system_error(int err);

// The text of a failed UTF-8 check when reading a file as text.
inline constexpr std::string_view kNotUtf8Message = "stream did not contain valid UTF-8";
// Reading a FIFO, a socket or a device may block or never end: only regular
// files (and folders, which fail as the system says) are opened as files.
inline constexpr std::string_view kNotRegularFileMessage = "not a regular file";

// Joins two path pieces with '/', unless `folder` is empty or already ends with one.
std::string join_path(std::string_view folder, std::string_view name);

// True when anything stands at the path, a dangling link included.
bool path_exists(const std::string& path);
// The same for the entry `name` of an open folder.
bool entry_exists(const FileDescriptor& folder, std::string_view name);

// Reads a whole regular file. Anything else fails without blocking, and a
// file larger than memory fails with ENOMEM.
Result<std::string> read_file_bytes(const std::string& path);
// Reads the whole file and checks that it is valid UTF-8.
Result<std::string> read_file_text(const std::string& path);
// The same for the entry `name` of an open folder.
Result<std::string> read_file_text_at(const FileDescriptor& folder, std::string_view name);

struct DirectoryEntry {
  std::string name;   // raw bytes of the entry's name
  bool is_directory;  // the entry itself is a folder (links are not followed)
};

// Lists a folder's entries, "." and ".." left out, in no particular order.
Result<std::vector<DirectoryEntry>> list_directory(const std::string& path);
Result<std::vector<DirectoryEntry>> list_directory(const FileDescriptor& folder);

// The file-system steps that tests can make fail, and see in their order.
enum class FileCall {
  look,          // whether an entry exists
  open,          // opening a file or folder to read or write
  read,          // reading an open file
  write,         // one piece of a file's content
  flush,         // a file's content to the disk
  name,          // a written file, or a new folder, taking its name
  flush_folder,  // a folder's entries to the disk
  make_folder,   // creating a folder, or the folders of a path
  list,          // listing a folder
  lock,          // taking a lock
};

namespace file_ops_testing {
// From now on, call number `n` (1-based) fails with `err`; n == 0 switches
// failing off. The count and the log restart at each call of this. Removing
// what the program made and asking the disk to start writing are not
// counted: their failure changes nothing.
void fail_call(std::size_t n, int err);
// The number of calls counted since the last fail_call.
std::size_t calls_made();
// Those calls in their order (the first 100,000).
const std::vector<FileCall>& calls_logged();
// Writes make their temporary files with names even where the file system has
// unnamed ones, as they do on file systems without them.
void use_named_temporary_files(bool named);
// How long a lock held by another process is waited for (the program's own
// wait when set to a negative time).
void set_lock_wait(std::chrono::milliseconds wait);
}  // namespace file_ops_testing

}  // namespace pelmora

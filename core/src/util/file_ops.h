// Every file operation of the library and the report writer goes through here,
// so errors carry the system's text in one form and tests can make the Nth
// operation fail.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
bool is_directory(const std::string& path);

// Reads a whole regular file. Anything else fails without blocking, and a
// file larger than memory fails with ENOMEM.
Result<std::string> read_file_bytes(const std::string& path);
// Reads the whole file and checks that it is valid UTF-8.
Result<std::string> read_file_text(const std::string& path);

// What write_file_atomic does when a file already stands at the path.
enum class ExistingFile {
  replace,  // the new content takes its place
  keep,     // the write fails with EEXIST and the old file stays as it was
};

// Writes the file atomically: an unnamed temporary file in the same folder
// (a named one where the file system has none) is written, flushed, and
// given the name `path`, and the folder is flushed. On failure the old file
// is untouched and nothing else is left; a link at `path` is replaced, never
// followed.
Result<void> write_file_atomic(const std::string& path, std::string_view data,
                               ExistingFile existing = ExistingFile::replace);

// Writes one piece of a file's content at the end of what is written so far.
using PieceWriter = std::function<Result<void>(std::string_view piece)>;
// Produces a file's content by handing each piece to the writer in turn, and
// returns the first failed write (or its own failure) without writing more.
using ContentProducer = std::function<Result<void>(const PieceWriter& write)>;

// Replaces the file whole as write_file_atomic does, with the content handed
// over in pieces as it is made, so a long file need never be held whole. The
// file takes its name only after the last piece; a failure leaves the old
// file. Neither the file nor its folder is flushed: this is for files that
// every run makes again. A killed writer still leaves the earlier file or the
// whole new one, never a torn one; only a crash of the whole system may leave
// the new file short.
Result<void> replace_file_in_pieces(const std::string& path, const ContentProducer& produce);

// Creates the folder and every missing parent; existing folders are fine.
Result<void> create_directories(const std::string& path);

struct DirectoryEntry {
  std::string name;   // raw bytes of the entry's name
  bool is_directory;  // the entry itself is a folder (links are not followed)
};

// Lists a folder's entries, "." and ".." left out, in no particular order.
Result<std::vector<DirectoryEntry>> list_directory(const std::string& path);

// Removes the temporary files that write_file_atomic and replace_file_in_pieces left
// in `folder` when their writer was killed at the moment between naming the
// new file and renaming it. Files of a writer still running are kept.
Result<void> remove_orphaned_temporary_files(const std::string& folder);

// An exclusive advisory lock on a file, released when the object dies.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(int fd) : fd_(fd) {}
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  int fd_ = -1;
};

// Opens (creating if needed) the lock file and waits for an exclusive lock on
// it. A link or anything but a regular file at `path` is refused.
Result<FileLock> lock_file(const std::string& path);

namespace file_ops_testing {
// Every step above that touches the file system counts as one call: an
// open, a write, a flush, a rename, a folder creation, a listing, a lock. From now on, call number `n` (1-based) fails
// with `err`; n == 0 switches failing off. The counter restarts at each call of this.
void fail_call(std::size_t n, int err);
// The number of calls counted since the last fail_call.
std::size_t calls_made();
}  // namespace file_ops_testing

}  // namespace pelmora

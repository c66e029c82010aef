// Writing a file whole: the content goes to a temporary file, reaches the
// disk, and only then takes the file's name, so the name holds the old whole
// file or the new whole one, also after a killed writer or a power cut. Files
// are private to the user (0600; the umask may only narrow that).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/file_descriptor.h"
#include "util/result.h"

namespace pelmora {

// What a write does when a file already stands at the name.
enum class ExistingFile {
  replace,  // the new content takes its place
  keep,     // the write fails with EEXIST and the old file stays as it was
};

// Writes `data` as the file `name` of `folder`, its temporary file made in the
// same folder, and flushes the folder once the name has landed. A link at the
// name is replaced, never followed. A failure before the name has landed
// leaves the old file; after it, the write has succeeded.
Result<void> write_file_atomic(const FileDescriptor& folder, std::string_view name, std::string_view data,
                               ExistingFile existing = ExistingFile::replace);

// Writes one piece of a file's content at the end of what is written so far.
using PieceWriter = std::function<Result<void>(std::string_view piece)>;
// Produces a file's content by handing each piece to the writer in turn, and
// returns the first failed write (or its own failure) without writing more.
using ContentProducer = std::function<Result<void>(const PieceWriter& write)>;

// A file's whole content in a temporary file, on its way to the disk, that
// has not taken its name yet. Dropped before it is named, it leaves nothing.
class WrittenFile {
 public:
  WrittenFile() = default;
  WrittenFile(WrittenFile&& other) noexcept;
  WrittenFile& operator=(WrittenFile&& other) noexcept;
  ~WrittenFile() { discard(); }

 private:
  void discard();

  friend Result<WrittenFile> write_temporary_file(const FileDescriptor& staging, const ContentProducer& produce);
  friend Result<void> name_written_file(WrittenFile& file, const FileDescriptor& folder, std::string_view name,
                                        ExistingFile existing);

  FileDescriptor fd_;
  std::string temporary_name_;  // empty for an unnamed file, and once named
  int staging_ = -1;            // the folder it was made in, which outlives it
};

// Writes the content handed over in pieces as it is made, so a long file
// need never be held whole, to a temporary file in `staging`. The disk starts
// writing each piece as it arrives.
Result<WrittenFile> write_temporary_file(const FileDescriptor& staging, const ContentProducer& produce);

// Flushes the file's content to the disk, then gives it the name `name` of
// `folder`, which must be on the staging folder's file system. The folder is
// not flushed. Files written one after the other and then named one after
// the other reach the disk in one go rather than one each.
Result<void> name_written_file(WrittenFile& file, const FileDescriptor& folder, std::string_view name,
                               ExistingFile existing);

// Whether `name` is a name these writes give their temporary files: hidden,
// and of this program alone.
bool is_temporary_file_name(std::string_view name);

// Removes the temporary files that killed writers left in `folder`, except
// those that `keep` accepts. Call it only while holding the lock that every
// writer into the folder holds while its temporary files exist: then each one
// found is an orphan. Nothing else is ever removed.
void remove_orphaned_temporary_files(const FileDescriptor& folder,
                                     const std::function<bool(std::string_view name)>& keep);

}  // namespace pelmora

// A file written as the report export writes each of its files: the content
// in pieces to a temporary file in `staging`, which then takes the name `name`
// of `folder`, replacing what stood there. The folder is not flushed.
#pragma once

#include <string_view>

#include "util/file_descriptor.h"
#include "util/result.h"
#include "util/whole_file_write.h"

namespace pelmora::testing_support {

inline Result<void> replace_file_in_pieces(const FileDescriptor& folder, std::string_view name,
                                           const FileDescriptor& staging, const ContentProducer& produce) {
  PELMORA_TRY(WrittenFile file, write_temporary_file(staging, produce));
  return name_written_file(file, folder, name, ExistingFile::replace);
}

}  // namespace pelmora::testing_support

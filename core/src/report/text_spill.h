// Lets a report writer pass a long document on while building it, so only
// about one piece of it is held at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "util/result.h"
#include "util/whole_file_write.h"

namespace pelmora {

// The writer appends to its buffer and calls offer() between items; once the
// buffer holds a full piece, the piece is written and the buffer emptied for
// reuse. After a failed write nothing more is written, and finish() returns
// that failure.
class TextSpill {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  explicit TextSpill(const PieceWriter& write) : write_(write) {}

  void offer(std::string& buffer) {
    if (buffer.size() >= kPieceBytes) pass_on(buffer);
  }

  // Writes what is left in the buffer.
  Result<void> finish(std::string& buffer) {
    pass_on(buffer);
    return std::move(status_);
  }

 private:
  void pass_on(std::string& buffer) {
    if (status_) status_ = write_(buffer);
    buffer.clear();
  }

  const PieceWriter& write_;
  Result<void> status_;
};

}  // namespace pelmora

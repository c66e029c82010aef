// Test support: the text of one report file as the program makes it, in
// pieces through the same writer, collected in a string instead of a file.
#pragma once

#include <string>
#include <string_view>

#include "report/report_writer.h"
#include "report/text_spill.h"

namespace pelmora::testing_support {

inline std::string report_text(const DiffResult& result, ReportFile file) {
  std::string text;
  const PieceWriter collect = [&text](std::string_view piece) -> Result<void> {
    text += piece;
    return {};
  };
  std::string buffer;
  TextSpill spill(collect);
  report_file_in_pieces(result, file, buffer, spill);
  // Collecting cannot fail.
  (void)spill.finish(buffer);
  return text;
}

}  // namespace pelmora::testing_support

#include "report/report_writer.h"

#include <string>

#include "report/json_writer.h"
#include "util/file_ops.h"

namespace pelmora {

void report_file_in_pieces(const DiffResult& result, ReportFile file, std::string& buffer, TextSpill& spill) {
  switch (file) {
    case ReportFile::diff_json: {
      JsonWriter json(buffer, JsonLayout::pretty);
      json.spill_into(spill);
      diff_result_to_json(result, json);
      break;
    }
    case ReportFile::changes_csv:
      changes_csv_in_pieces(result, buffer, spill);
      break;
    case ReportFile::report_html:
      report_html_in_pieces(result, buffer, spill);
      break;
  }
}

Result<void> write_report_file(const std::string& path, const DiffResult& result, ReportFile file) {
  return replace_file_in_pieces(path, [&](const PieceWriter& write) {
    // One piece and the longest item that may follow it, so the buffer is
    // allocated once.
    std::string buffer;
    buffer.reserve(TextSpill::kPieceBytes + TextSpill::kPieceBytes / 4);
    TextSpill spill(write);
    report_file_in_pieces(result, file, buffer, spill);
    return spill.finish(buffer);
  });
}

Result<ReportPaths> write_report(const std::string& folder, const DiffResult& result) {
  PELMORA_TRY_VOID(create_directories(folder));
  ReportPaths paths{join_path(folder, "report.html"), join_path(folder, "changes.csv"), join_path(folder, "diff.json")};

  // Each text goes to its file through one bounded buffer, so no file's text
  // is held whole. Each file is replaced whole, so a failed write leaves the
  // earlier file of that name as it was and a link planted at the name is
  // replaced rather than followed. A failed write stops the run: the files
  // already written stay, later ones are not written.
  PELMORA_TRY_VOID(write_report_file(paths.json_path, result, ReportFile::diff_json));
  PELMORA_TRY_VOID(write_report_file(paths.csv_path, result, ReportFile::changes_csv));
  PELMORA_TRY_VOID(write_report_file(paths.html_path, result, ReportFile::report_html));
  return paths;
}

}  // namespace pelmora

#include "report/report_writer.h"

#include <string>
#include <utility>
#include <vector>

#include "report/json_writer.h"
#include "util/file_ops.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

// "diff.json", "changes.csv" or "report.html".
std::string_view report_file_name(ReportFile file) {
  switch (file) {
    case ReportFile::diff_json:
      return "diff.json";
    case ReportFile::changes_csv:
      return "changes.csv";
    case ReportFile::report_html:
      break;
  }
  return "report.html";
}

// Writes the text of one report file to a temporary file in `staging`, in
// pieces as it is made rather than held whole.
Result<WrittenFile> write_report_text(const FileDescriptor& staging, const DiffResult& result, ReportFile file) {
  return write_temporary_file(staging, [&](const PieceWriter& write) {
    // One piece and the longest item that may follow it, so the buffer is
    // allocated once.
    std::string buffer;
    buffer.reserve(TextSpill::kPieceBytes + TextSpill::kPieceBytes / 4);
    TextSpill spill(write);
    report_file_in_pieces(result, file, buffer, spill);
    return spill.finish(buffer);
  });
}

constexpr ReportFile kReportFiles[] = {ReportFile::diff_json, ReportFile::changes_csv, ReportFile::report_html};

}  // namespace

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

Result<ReportPaths> write_report(const OpenFolder& folder, const FileDescriptor& staging, const DiffResult& result,
                                 const ReportFileWritten& told) {
  // Each text goes to its file through one bounded buffer, so no file's text
  // is held whole. All three are written before the first is flushed, so that
  // they reach the disk together rather than one after the other.
  std::vector<WrittenFile> written;
  Result<void> failed;
  for (const ReportFile file : kReportFiles) {
    auto one = write_report_text(staging, result, file);
    if (!one) {
      failed = std::move(one).error();
      break;
    }
    written.push_back(std::move(one).value());
    if (told) told(file);
  }
  // Each file is replaced whole, so a failure leaves the earlier file of that
  // name as it was, and a link planted at the name is replaced rather than
  // followed. A failure stops the run: the files before it take their names,
  // later ones are not written.
  for (std::size_t i = 0; i < written.size(); ++i) {
    PELMORA_TRY_VOID(
        name_written_file(written[i], folder.fd, report_file_name(kReportFiles[i]), ExistingFile::replace));
  }
  if (!failed) return std::move(failed).error();
  // One flush makes all three names durable.
  flush_folder(folder.fd);
  return ReportPaths{join_path(folder.path, report_file_name(ReportFile::report_html)),
                     join_path(folder.path, report_file_name(ReportFile::changes_csv)),
                     join_path(folder.path, report_file_name(ReportFile::diff_json))};
}

}  // namespace pelmora

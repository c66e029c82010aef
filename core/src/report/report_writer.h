// Writes diff.json, changes.csv and report.html of one comparison.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "diffcore/diff_types.h"
#include "report/text_spill.h"
#include "util/file_descriptor.h"
#include "util/folders.h"
#include "util/result.h"

namespace pelmora {

struct ReportPaths {
  std::string html_path;
  std::string csv_path;
  std::string json_path;
};

enum class ReportFile { diff_json, changes_csv, report_html };

// Told as each report file's text has been written, before the three are
// flushed and named together (the benchmark's phase table times the files
// this way).
using ReportFileWritten = std::function<void(ReportFile)>;

// Writes the three files into the open `folder` in the order diff.json,
// changes.csv, report.html, then flushes the folder; the paths are the
// folder's path joined with the names. Each file is made in `staging` (the
// folder itself will do) and reaches the disk before it takes its name, so
// each name holds the earlier report's whole file or the new whole one, also
// after a power cut. The first failure is returned as the system's text and
// later files are not written.
Result<ReportPaths> write_report(const OpenFolder& folder, const FileDescriptor& staging, const DiffResult& result,
                                 const ReportFileWritten& written = {});

// Appends `text` with "&", "<", ">" and the double quote replaced by their
// entities, in that order.
void html_escape(std::string_view text, std::string& out);

// The text of one report file, passed on in pieces through `spill` with
// `buffer` as the building room; what is left in the buffer at the end is for
// the caller.
void report_file_in_pieces(const DiffResult& result, ReportFile file, std::string& buffer, TextSpill& spill);
void changes_csv_in_pieces(const DiffResult& result, std::string& buffer, TextSpill& spill);
void report_html_in_pieces(const DiffResult& result, std::string& buffer, TextSpill& spill);

}  // namespace pelmora

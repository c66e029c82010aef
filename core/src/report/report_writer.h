// Writes diff.json, changes.csv and report.html of one comparison.
#pragma once

#include <string>
#include <string_view>

#include "diffcore/diff_types.h"
#include "report/text_spill.h"
#include "util/result.h"

namespace pelmora {

struct ReportPaths {
  std::string html_path;
  std::string csv_path;
  std::string json_path;
};

// Creates `folder` with its parents and writes the three files in the order
// diff.json, changes.csv, report.html; the first failure is returned as the
// system's text and later files are not written.
Result<ReportPaths> write_report(const std::string& folder, const DiffResult& result);

// Appends `text` with "&", "<", ">" and the double quote replaced by their
// entities, in that order.
void html_escape(std::string_view text, std::string& out);

enum class ReportFile { diff_json, changes_csv, report_html };

// The text of one report file, passed on in pieces through `spill` with
// `buffer` as the building room; what is left in the buffer at the end is for
// the caller.
void report_file_in_pieces(const DiffResult& result, ReportFile file, std::string& buffer, TextSpill& spill);
void changes_csv_in_pieces(const DiffResult& result, std::string& buffer, TextSpill& spill);
void report_html_in_pieces(const DiffResult& result, std::string& buffer, TextSpill& spill);

// Writes one report file of the result to `path`, replaced whole, its text
// passed to the file in pieces as it is made rather than held whole.
Result<void> write_report_file(const std::string& path, const DiffResult& result, ReportFile file);

}  // namespace pelmora

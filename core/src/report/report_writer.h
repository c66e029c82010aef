// Writes diff.json, changes.csv and report.html of one comparison.
#pragma once

#include <string>
#include <string_view>

#include "diffcore/diff_types.h"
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

std::string build_changes_csv(const DiffResult& result);
std::string build_report_html(const DiffResult& result);

}  // namespace pelmora

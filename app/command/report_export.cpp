#include "report_export.h"

#include <utility>

#include "library/data_folder.h"
#include "report/json_writer.h"
#include "report/report_writer.h"
#include "util/file_ops.h"
#include "util/utf8.h"

namespace pelmora {
namespace {

// The answer carries lines only where something changed, so its size follows
// the change rather than the configurations; diff.json keeps them all.
void drop_unchanged_lines(DiffResult& result) {
  for (SectionDiff& section : result.sections) {
    if (section.status == SectionStatus::unchanged) section.lines.clear();
  }
}

}  // namespace

Result<std::string> run_folder_of(const DiffResult& result) {
  PELMORA_TRY(const std::string reports, reports_dir());
  return join_path(reports, "diff-" + std::to_string(result.compared_at));
}

Result<DiffOutput> export_reports(DiffResult result) {
  PELMORA_TRY(const std::string folder, run_folder_of(result));
  PELMORA_TRY(const ReportPaths paths, write_report(folder, result));
  drop_unchanged_lines(result);
  // A data folder from the environment may hold bytes that are not UTF-8;
  // the page only takes text.
  return DiffOutput{std::move(result), to_utf8_lossy(paths.html_path), to_utf8_lossy(paths.csv_path)};
}

void diff_output_to_json(const DiffOutput& output, JsonWriter& json) {
  json.begin_object();
  json.key("result");
  diff_result_to_json(output.result, json);
  json.string_member("report", output.report);
  json.string_member("csv", output.csv);
  json.end_object();
}

}  // namespace pelmora

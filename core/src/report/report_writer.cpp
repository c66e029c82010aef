#include "report/report_writer.h"

#include <string>

#include "report/json_writer.h"
#include "util/file_ops.h"

namespace pelmora {

Result<ReportPaths> write_report(const std::string& folder, const DiffResult& result) {
  PELMORA_TRY_VOID(create_directories(folder));
  ReportPaths paths{join_path(folder, "report.html"), join_path(folder, "changes.csv"), join_path(folder, "diff.json")};

  // Each text is built just before its write and dropped after it, so only
  // one file's text is held at a time. Each file is replaced whole, so a
  // failed write leaves the earlier file of that name as it was and a link
  // planted at the name is replaced rather than followed. A failed write
  // stops the run: the files already written stay, later ones are not written.
  {
    std::string json;
    diff_result_to_pretty_json(result, json);
    PELMORA_TRY_VOID(replace_file(paths.json_path, json));
  }
  PELMORA_TRY_VOID(replace_file(paths.csv_path, build_changes_csv(result)));
  PELMORA_TRY_VOID(replace_file(paths.html_path, build_report_html(result)));
  return paths;
}

}  // namespace pelmora

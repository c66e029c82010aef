#include "report_export.h"

#include <utility>

#include "library/data_folder.h"
#include "report/json_writer.h"
#include "report/report_writer.h"
#include "util/file_lock.h"
#include "util/file_ops.h"
#include "util/folders.h"
#include "util/utf8.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

// Beside the run folders, the folder in which report files are made before
// they take their names, and the lock in it that every export holds (shared)
// while it writes.
constexpr std::string_view kStagingFolderName = ".pelmora-partial";
constexpr std::string_view kStagingLockName = ".lock";

struct ReportsFolder {
  OpenFolder folder;
  FileDescriptor staging;
  FileDescriptor lock;
};

// Opens the reports folder, following a link (its user may have moved it),
// and its staging folder. An export that finds no other at work first removes
// what killed exports left in the staging folder: with thousands of run
// folders, only that one small folder is looked through.
Result<ReportsFolder> open_reports_folder() {
  PELMORA_TRY(const std::string path, reports_dir());
  PELMORA_TRY(OpenFolder reports, open_or_create_folder(path));
  PELMORA_TRY(MadeFolder staging, make_subfolder(reports.fd, kStagingFolderName, ExistingFolder::use));
  if (staging.created) flush_folder(reports.fd);
  PELMORA_TRY(FileDescriptor lock, open_lock_file(staging.fd, kStagingLockName));
  if (try_lock(lock, LockKind::exclusive)) {
    remove_orphaned_temporary_files(staging.fd, [](std::string_view) { return false; });
  }
  // Should a stopped clean-up keep the lock, the export goes on: waking, it
  // could only remove a file being written, and that export would fail with
  // the system's error; no report file is ever torn.
  static_cast<void>(wait_for_lock(lock, LockKind::shared));
  return ReportsFolder{std::move(reports), std::move(staging.fd), std::move(lock)};
}

// The answer carries lines only where something changed, so its size follows
// the change rather than the configurations; diff.json keeps them all.
void drop_unchanged_lines(DiffResult& result) {
  for (SectionDiff& section : result.sections) {
    if (section.status == SectionStatus::unchanged) section.lines.clear();
  }
}

}  // namespace

Result<DiffOutput> export_reports(DiffResult result, const ReportFileWritten& written) {
  PELMORA_TRY(const ReportsFolder reports, open_reports_folder());
  const std::string run_name = "diff-" + std::to_string(result.compared_at);
  // Made without following a link at its name, and written through, so the
  // folder checked is the folder written.
  PELMORA_TRY(MadeFolder run, make_subfolder(reports.folder.fd, run_name, ExistingFolder::use));
  const OpenFolder run_folder{std::move(run.fd), join_path(reports.folder.path, run_name)};
  PELMORA_TRY(const ReportPaths paths, write_report(run_folder, reports.staging, result, written));
  // After the run folder's own flush, this one finds little left to do.
  if (run.created) flush_folder(reports.folder.fd);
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

// Exporting a finished comparison: its three report files go into a run folder
// named after the comparison time, and the answer to the page is built.
#pragma once

#include <string>

#include "diffcore/diff_types.h"
#include "util/result.h"

namespace pelmora {

class JsonWriter;

// The answer of both comparing commands. `result` has the line lists of its
// unchanged sections emptied; `report` and `csv` are the written files' paths.
struct DiffOutput {
  DiffResult result;
  std::string report;
  std::string csv;
};

// The run folder of a result: <data folder>/reports/diff-<compared_at>.
Result<std::string> run_folder_of(const DiffResult& result);

// Writes report.html, changes.csv and diff.json of the complete result into
// its run folder (replacing the files of an earlier comparison of the same
// second), then trims the result for the answer. On failure the result is dropped.
Result<DiffOutput> export_reports(DiffResult result);

// Writes the object of the answer, {"result":{...},"report":"...","csv":"..."},
// where `json` stands.
void diff_output_to_json(const DiffOutput& output, JsonWriter& json);

}  // namespace pelmora

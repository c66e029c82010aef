// changes.csv: one row for every added or removed line, for spreadsheets.
#include <string>
#include <string_view>

#include "report/report_writer.h"

namespace pelmora {
namespace {

// Encloses the text in double quotes, doubling each one inside it.
void append_csv_quoted(std::string_view text, std::string& out) {
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"', quote + 1)) {
    // The run includes the quote itself; the second one is appended after it.
    out.append(text.data() + run_start, quote + 1 - run_start);
    out += '"';
    run_start = quote + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

bool is_change(const DiffLine& line) { return line.kind != LineKind::same; }

}  // namespace

std::string build_changes_csv(const DiffResult& result) {
  constexpr std::string_view kHeader = "section,change,line\r\n";
  std::size_t size = kHeader.size();
  for (const SectionDiff& section : result.sections) {
    for (const DiffLine& line : section.lines) {
      if (is_change(line)) size += section.name.size() + line.text.size() + line.text.size() / 8 + 18;
    }
  }

  std::string csv;
  csv.reserve(size);
  csv += kHeader;
  std::string quoted_name;
  for (const SectionDiff& section : result.sections) {
    quoted_name.clear();
    append_csv_quoted(section.name, quoted_name);
    for (const DiffLine& line : section.lines) {
      if (!is_change(line)) continue;
      csv += quoted_name;
      csv += line.kind == LineKind::added ? std::string_view(",added,") : std::string_view(",removed,");
      append_csv_quoted(line.text, csv);
      csv += "\r\n";
    }
  }
  return csv;
}

}  // namespace pelmora

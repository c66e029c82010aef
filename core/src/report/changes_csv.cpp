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

// A full buffer is passed on before each row.
void changes_csv_in_pieces(const DiffResult& result, std::string& buffer, TextSpill& spill) {
  buffer += "section,change,line\r\n";
  std::string quoted_name;
  for (const SectionDiff& section : result.sections) {
    quoted_name.clear();
    append_csv_quoted(section.name, quoted_name);
    for (const DiffLine& line : section.lines) {
      if (!is_change(line)) continue;
      spill.offer(buffer);
      buffer += quoted_name;
      buffer += line.kind == LineKind::added ? std::string_view(",added,") : std::string_view(",removed,");
      append_csv_quoted(line.text, buffer);
      buffer += "\r\n";
    }
  }
}

}  // namespace pelmora

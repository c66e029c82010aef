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

// Room for every changed line with its section name, quotes and separators,
// and an eighth more for doubled quotes.
std::size_t estimated_size(const DiffResult& result) {
  std::size_t size = 64;
  for (const SectionDiff& section : result.sections) {
    for (const DiffLine& line : section.lines) {
      if (is_change(line)) size += section.name.size() + line.text.size() + line.text.size() / 8 + 18;
    }
  }
  return size;
}

// Appends the whole text to `out`; with a spill, a full buffer is passed on
// before each row.
void append_changes_csv(const DiffResult& result, std::string& out, TextSpill* spill) {
  out += "section,change,line\r\n";
  std::string quoted_name;
  for (const SectionDiff& section : result.sections) {
    quoted_name.clear();
    append_csv_quoted(section.name, quoted_name);
    for (const DiffLine& line : section.lines) {
      if (!is_change(line)) continue;
      if (spill != nullptr) spill->offer(out);
      out += quoted_name;
      out += line.kind == LineKind::added ? std::string_view(",added,") : std::string_view(",removed,");
      append_csv_quoted(line.text, out);
      out += "\r\n";
    }
  }
}

}  // namespace

std::string build_changes_csv(const DiffResult& result) {
  std::string csv;
  csv.reserve(estimated_size(result));
  append_changes_csv(result, csv, nullptr);
  return csv;
}

void changes_csv_in_pieces(const DiffResult& result, std::string& buffer, TextSpill& spill) {
  append_changes_csv(result, buffer, &spill);
}

}  // namespace pelmora

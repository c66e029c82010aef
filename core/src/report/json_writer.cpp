#include "report/json_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "parse/config.h"
#include "util/byte_words.h"
#include "util/decimal.h"

namespace pelmora {
namespace {

// For each byte: 0 when it is copied as it is, the letter of its short escape,
// or 'u' for the \u00XX form. Only control bytes, the double quote and the
// backslash are escaped; the solidus, U+007F and UTF-8 bytes pass through.
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}

constexpr std::array<char, 256> kEscapeTable = make_escape_table();

}  // namespace

void JsonWriter::key(std::string_view name) {
  next_item();
  out_ += '"';
  out_ += name;
  out_ += layout_ == JsonLayout::pretty ? std::string_view("\": ") : std::string_view("\":");
}

void JsonWriter::unsigned_value(uint64_t value) { append_decimal(value, out_); }

void JsonWriter::signed_value(int64_t value) { append_decimal(value, out_); }

void JsonWriter::diff_line_elements(const std::vector<DiffLine>& lines) {
  if (lines.empty()) return;
  if (line_parts_.depth != depth_) make_line_parts();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (spill_ != nullptr) spill_->offer(out_);
    if (i > 0) out_ += ',';
    out_ += line_parts_.heads[static_cast<int>(lines[i].kind)];
    append_json_string(lines[i].text, out_);
    out_ += line_parts_.tail;
  }
  container_has_items_ = true;
}

// Each head is a line of empty text written at this position, split around
// its text: the empty text is the last "" in it, since nothing after it is quoted.
void JsonWriter::make_line_parts() {
  line_parts_.depth = depth_;
  for (const LineKind kind : {LineKind::same, LineKind::added, LineKind::removed}) {
    std::string& head = line_parts_.heads[static_cast<int>(kind)];
    head.clear();
    JsonWriter part(head, layout_);
    part.depth_ = depth_;
    part.element();
    diff_line_to_json(DiffLine{kind, std::string_view()}, part);
    const std::size_t text = head.rfind("\"\"");
    line_parts_.tail = head.substr(text + 2);
    head.resize(text);
  }
}

void JsonWriter::open(char bracket) {
  out_ += bracket;
  ++depth_;
  container_has_items_ = false;
}

void JsonWriter::close(char bracket) {
  --depth_;
  // An empty container closes on its own line: "[]".
  if (container_has_items_) line_break();
  out_ += bracket;
  // The enclosing container holds at least the item that just closed.
  container_has_items_ = true;
}

void JsonWriter::next_item() {
  if (container_has_items_) out_ += ',';
  container_has_items_ = true;
  line_break();
}

void JsonWriter::line_break() {
  if (layout_ == JsonLayout::compact) return;
  out_ += '\n';
  out_.append(2 * static_cast<std::size_t>(depth_), ' ');
}

namespace {

// One member whose value is an array: `write` puts each item in its element.
template <typename Item, typename Write>
void array_member(JsonWriter& json, std::string_view name, const std::vector<Item>& items, Write write) {
  json.key(name);
  json.array_of(items, write);
}

void string_in(std::string_view text, JsonWriter& json) { json.string_value(text); }

}  // namespace

void diff_line_to_json(const DiffLine& line, JsonWriter& json) {
  json.begin_object();
  json.string_member("kind", line_kind_word(line.kind));
  json.string_member("text", line.text);
  json.end_object();
}

void section_diff_to_json(const SectionDiff& section, JsonWriter& json) {
  json.begin_object();
  json.string_member("name", section.name);
  json.string_member("status", section_status_word(section.status));
  json.key("lines");
  json.begin_array();
  json.diff_line_elements(section.lines);
  json.end_array();
  json.unsigned_member("added", section.added);
  json.unsigned_member("removed", section.removed);
  json.bool_member("reordered", section.reordered);
  json.end_object();
}

void finding_to_json(const Finding& finding, JsonWriter& json) {
  json.begin_object();
  json.string_member("severity", severity_word(finding.severity));
  json.string_member("rule", finding.rule);
  json.string_member("section", finding.section);
  json.string_member("message", finding.message);
  array_member(json, "evidence", finding.evidence, string_in);
  json.end_object();
}

void counts_to_json(const Counts& counts, JsonWriter& json) {
  json.begin_object();
  json.unsigned_member("sections_total", counts.sections_total);
  json.unsigned_member("sections_changed", counts.sections_changed);
  json.unsigned_member("lines_added", counts.lines_added);
  json.unsigned_member("lines_removed", counts.lines_removed);
  json.unsigned_member("findings_high", counts.findings_high);
  json.unsigned_member("findings_medium", counts.findings_medium);
  json.unsigned_member("findings_info", counts.findings_info);
  json.end_object();
}

namespace {

// Room for the texts plus the keys and punctuation around them, and a quarter
// more for escapes; the pretty layout adds the indentation of the deepest
// level. Reserving too much only costs address space that is never touched,
// while reserving too little copies the whole buffer once more.
std::size_t estimated_size(const DiffResult& result, JsonLayout layout) {
  const bool pretty = layout == JsonLayout::pretty;
  const auto text_room = [](std::string_view text) { return text.size() + text.size() / 4; };
  std::size_t size = 512 + text_room(result.old_label) + text_room(result.new_label);
  for (const SectionDiff& section : result.sections) {
    size += (pretty ? 224 : 96) + text_room(section.name) + section.lines.size() * (pretty ? 80 : 32);
    for (const DiffLine& line : section.lines) size += text_room(line.text);
  }
  for (const Finding& finding : result.findings) {
    size += (pretty ? 256 : 96) + finding.rule.size() + text_room(finding.section) + text_room(finding.message);
    for (const std::string& line : finding.evidence) size += (pretty ? 12 : 3) + text_room(line);
  }
  return size;
}

}  // namespace

void diff_result_to_json(const DiffResult& result, JsonWriter& json) {
  // A text passed on in pieces keeps a buffer of one piece.
  if (!json.spills()) json.reserve(estimated_size(result, json.layout()));
  json.begin_object();
  json.string_member("old_label", result.old_label);
  json.string_member("new_label", result.new_label);
  json.string_member("format", format_word(result.format));
  array_member(json, "sections", result.sections, section_diff_to_json);
  array_member(json, "findings", result.findings, finding_to_json);
  json.key("counts");
  counts_to_json(result.counts, json);
  json.signed_member("compared_at", result.compared_at);
  json.end_object();
}

namespace {

// Skips whole 8-byte words from `from` that hold no byte needing an escape
// (a control byte, a double quote or a backslash): nearly every line of a
// configuration is copied in one piece after a few such steps.
std::size_t skip_plain_words(std::string_view text, std::size_t from) {
  using namespace byte_words;
  return skip_words_without(
      text, from, [](uint64_t word) { return holding_below(word, 0x20) | holding(word, '"') | holding(word, '\\'); });
}

}  // namespace

void append_json_string(std::string_view text, std::string& out) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    i = skip_plain_words(text, i);
    if (i == text.size()) break;
    const char escape = kEscapeTable[static_cast<unsigned char>(text[i])];
    if (escape == 0) continue;
    out.append(text.data() + run_start, i - run_start);
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(text[i]);
      const char unicode_escape[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xf]};
      out.append(unicode_escape, sizeof unicode_escape);
    } else {
      const char short_escape[] = {'\\', escape};
      out.append(short_escape, sizeof short_escape);
    }
    run_start = i + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

}  // namespace pelmora

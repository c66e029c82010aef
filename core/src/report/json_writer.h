// The one way the program writes JSON: the comparison records here, and the
// snapshots, the device list and the answers of the commands beside them. The
// bytes are fixed, so no JSON library serializer is involved. Everything is
// appended to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diffcore/diff_types.h"
#include "diffcore/finding.h"
#include "report/text_spill.h"

namespace pelmora {

// Appends `text` as a quoted JSON string with the short escapes.
void append_json_string(std::string_view text, std::string& out);

enum class JsonLayout { compact, pretty };

// Streams objects and arrays into a buffer in either layout: compact has no
// white space outside strings, pretty indents two spaces a level and ends
// without a line feed. Keys are fixed ASCII words, written without escaping.
class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonLayout layout) : out_(out), layout_(layout) {}

  JsonLayout layout() const { return layout_; }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts one member: the separator, its line, the quoted key and the colon.
  void key(std::string_view name);
  // Starts one array element; a full buffer is passed on first.
  void element() {
    if (spill_ != nullptr) spill_->offer(out_);
    next_item();
  }

  // An array of the items, `write(item, *this)` putting each in its element.
  template <typename Item, typename Write>
  void array_of(const std::vector<Item>& items, Write write) {
    begin_array();
    for (const Item& item : items) {
      element();
      write(item, *this);
    }
    end_array();
  }

  // From now on the buffer is passed on in pieces between elements.
  void spill_into(TextSpill& spill) { spill_ = &spill; }

  // Whether the text is passed on in pieces rather than held whole.
  bool spills() const { return spill_ != nullptr; }
  // Room for about `bytes` more in one allocation.
  void reserve(std::size_t bytes) { out_.reserve(out_.size() + bytes); }

  void string_value(std::string_view text) { append_json_string(text, out_); }
  void unsigned_value(uint64_t value);
  void signed_value(int64_t value);
  void bool_value(bool value) { out_ += value ? std::string_view("true") : std::string_view("false"); }

  // One member: its key, then its value.
  void string_member(std::string_view name, std::string_view text) {
    key(name);
    string_value(text);
  }
  void unsigned_member(std::string_view name, uint64_t value) {
    key(name);
    unsigned_value(value);
  }
  void signed_member(std::string_view name, int64_t value) {
    key(name);
    signed_value(value);
  }
  void bool_member(std::string_view name, bool value) {
    key(name);
    bool_value(value);
  }

  // The elements of a lines array, each the object diff_line_to_json writes.
  // The fixed parts of a line are made once per kind and the lines stamped
  // from them: lines are most of every document.
  void diff_line_elements(const std::vector<DiffLine>& lines);

 private:
  void open(char bracket);
  void close(char bracket);
  void next_item();
  void line_break();
  void make_line_parts();

  std::string& out_;
  TextSpill* spill_ = nullptr;
  JsonLayout layout_;
  int depth_ = 0;
  bool container_has_items_ = false;
  // The fixed parts of a line object at one depth: the text of each kind's
  // line goes between its head and the tail. Every lines array of a document
  // stands at one depth, so they are made once per document.
  struct LineParts {
    int depth = -1;
    std::string heads[3];
    std::string tail;
  };
  LineParts line_parts_;
};

// The compact text that `write(json)` writes: the form of every answer to
// the page.
template <typename Write>
std::string compact_json(Write write) {
  std::string text;
  JsonWriter json(text, JsonLayout::compact);
  write(json);
  return text;
}

// The record writers: each writes one object where `json` stands, after a
// key or an element().
void finding_to_json(const Finding& finding, JsonWriter& json);
void diff_line_to_json(const DiffLine& line, JsonWriter& json);
void section_diff_to_json(const SectionDiff& section, JsonWriter& json);
void counts_to_json(const Counts& counts, JsonWriter& json);

// The whole result: compact in the answer to the page, pretty in diff.json.
void diff_result_to_json(const DiffResult& result, JsonWriter& json);

}  // namespace pelmora

// Reads index.json by the library's strict rules. A reader of our own rather
// than a general JSON library, because the rules go beyond RFC 8259 (exact
// members, two forms of an entry, integers without fraction or exponent, no
// byte-order mark) and every refusal must name its reason and position.
#include <array>
#include <cstdint>
#include <limits>

#include "library/snapshot.h"
#include "util/file_ops.h"
#include "util/utf8.h"

namespace pelmora {
namespace {

// Unknown members are skipped recursively; this bounds the stack a
// hand-edited file can demand.
constexpr int kMaxDepth = 128;

constexpr std::array<std::string_view, 4> kFieldNames = {"id", "taken_unix", "note", "file"};
enum Field : std::size_t { kId, kTakenUnix, kNote, kFile, kUnknownField };

struct NumberToken {
  std::string_view literal;
  bool negative = false;
  bool integer = true;  // no fraction and no exponent
};

class IndexReader {
 public:
  explicit IndexReader(std::string_view text) : text_(text) {}

  Result<std::vector<Snapshot>> read() {
    std::vector<Snapshot> entries;
    if (!read_entries(entries)) return make_error(failure_ + " at " + position_of(failure_offset_));
    return entries;
  }

 private:
  // ---- the index and its entries ----

  bool read_entries(std::vector<Snapshot>& entries) {
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() != '[') return unexpected_value("a sequence");
    ++pos_;
    skip_white_space();
    if (!at_end() && peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        Snapshot entry;
        if (!read_entry(entry)) return false;
        entries.push_back(std::move(entry));
        bool closed = false;
        if (!next_element(']', closed)) return false;
        if (closed) break;
      }
    }
    skip_white_space();
    if (!at_end()) return fail("trailing characters");
    return true;
  }

  bool read_entry(Snapshot& entry) {
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a value");
    if (peek() == '{') return read_object_entry(entry);
    if (peek() == '[') return read_array_entry(entry);
    return unexpected_value("struct Snapshot");
  }

  bool read_object_entry(Snapshot& entry) {
    ++pos_;
    std::array<bool, 4> seen{};
    skip_white_space();
    if (!at_end() && peek() == '}') {
      ++pos_;
    } else {
      for (;;) {
        skip_white_space();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() != '"') return fail("key must be a string");
        const std::size_t key_offset = pos_;
        std::string key;
        if (!read_string(key)) return false;
        if (!expect_colon()) return false;
        const Field field = field_named(key);
        if (field != kUnknownField) {
          if (seen[field]) return fail("duplicate field `" + key + "`", key_offset);
          seen[field] = true;
        }
        if (!read_field(field, entry, 2)) return false;
        bool closed = false;
        if (!next_element('}', closed)) return false;
        if (closed) break;
      }
    }
    const std::size_t close_offset = pos_ - 1;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (!seen[i]) return fail("missing field `" + std::string(kFieldNames[i]) + "`", close_offset);
    }
    return true;
  }

  bool read_array_entry(Snapshot& entry) {
    ++pos_;
    std::size_t count = 0;
    skip_white_space();
    if (!at_end() && peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        const Field field = count < kFieldNames.size() ? static_cast<Field>(count) : kUnknownField;
        if (!read_field(field, entry, 2)) return false;
        ++count;
        bool closed = false;
        if (!next_element(']', closed)) return false;
        if (closed) break;
      }
    }
    if (count != kFieldNames.size()) {
      return fail("invalid length " + std::to_string(count) + ", expected struct Snapshot with 4 elements", pos_ - 1);
    }
    return true;
  }

  bool read_field(Field field, Snapshot& entry, int depth) {
    skip_white_space();
    switch (field) {
      case kId:
        return read_unsigned(entry.id);
      case kTakenUnix:
        return read_signed(entry.taken_unix);
      case kNote:
        return read_text(entry.note);
      case kFile:
        return read_text(entry.file);
      case kUnknownField:
        break;
    }
    return skip_value(depth);
  }

  static Field field_named(std::string_view key) {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (key == kFieldNames[i]) return static_cast<Field>(i);
    }
    return kUnknownField;
  }

  // After a value inside a container: "," followed by another value, or the
  // closing bracket (then `closed` is set).
  bool next_element(char close, bool& closed) {
    const bool in_object = close == '}';
    skip_white_space();
    if (at_end()) return fail(in_object ? "EOF while parsing an object" : "EOF while parsing a list");
    if (peek() == close) {
      ++pos_;
      closed = true;
      return true;
    }
    if (peek() != ',') return fail(in_object ? "expected `,` or `}`" : "expected `,` or `]`");
    ++pos_;
    skip_white_space();
    if (!at_end() && peek() == close) return fail("trailing comma");
    return true;
  }

  bool expect_colon() {
    skip_white_space();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() != ':') return fail("expected `:`");
    ++pos_;
    return true;
  }

  // ---- typed values ----

  bool read_unsigned(uint64_t& value) {
    const std::size_t start = pos_;
    if (at_end() || !starts_number(peek())) return unexpected_value("u64");
    NumberToken number;
    if (!read_number(number)) return false;
    if (!number.integer)
      return fail("invalid type: floating point `" + std::string(number.literal) + "`, expected u64", start);
    uint64_t magnitude = 0;
    if (!decimal_magnitude(number, magnitude) || (number.negative && magnitude != 0)) {
      return fail("invalid value: integer `" + std::string(number.literal) + "`, expected u64", start);
    }
    value = magnitude;
    return true;
  }

  bool read_signed(int64_t& value) {
    const std::size_t start = pos_;
    if (at_end() || !starts_number(peek())) return unexpected_value("i64");
    NumberToken number;
    if (!read_number(number)) return false;
    if (!number.integer)
      return fail("invalid type: floating point `" + std::string(number.literal) + "`, expected i64", start);
    constexpr uint64_t kLargestPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    if (!decimal_magnitude(number, magnitude) || magnitude > kLargestPositive + (number.negative ? 1 : 0)) {
      return fail("invalid value: integer `" + std::string(number.literal) + "`, expected i64", start);
    }
    // Negating in unsigned arithmetic reaches INT64_MIN without overflow.
    value = number.negative ? static_cast<int64_t>(~magnitude + 1) : static_cast<int64_t>(magnitude);
    return true;
  }

  bool read_text(std::string& value) {
    if (at_end() || peek() != '"') return unexpected_value("a string");
    return read_string(value);
  }

  // The digits of an integer token as a number; false when it passes 64 bits.
  static bool decimal_magnitude(const NumberToken& number, uint64_t& magnitude) {
    magnitude = 0;
    for (const char c : number.literal) {
      if (c == '-') continue;
      const auto digit = static_cast<uint64_t>(c - '0');
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
    return true;
  }

  // Fails with "invalid type: <what stands here>, expected <expected>", unless
  // what stands here is not even valid JSON, which is reported first.
  bool unexpected_value(std::string_view expected) {
    const std::size_t start = pos_;
    std::string found;
    if (!describe_value(found)) return false;
    return fail("invalid type: " + found + ", expected " + std::string(expected), start);
  }

  bool describe_value(std::string& found) {
    if (at_end()) return fail("EOF while parsing a value");
    const char c = peek();
    if (c == '{') {
      found = "map";
    } else if (c == '[') {
      found = "sequence";
    } else if (c == '"') {
      std::string text;
      if (!read_string(text)) return false;
      found = "string \"" + text + "\"";
    } else if (c == 't' || c == 'f') {
      const std::string_view word = c == 't' ? "true" : "false";
      if (!read_word(word)) return false;
      found = "boolean `" + std::string(word) + "`";
    } else if (c == 'n') {
      if (!read_word("null")) return false;
      found = "null";
    } else if (starts_number(c)) {
      NumberToken number;
      if (!read_number(number)) return false;
      found = (number.integer ? "integer `" : "floating point `") + std::string(number.literal) + "`";
    } else {
      return fail("expected value");
    }
    return true;
  }

  // ---- JSON tokens ----

  bool skip_value(int depth) {
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    skip_white_space();
    if (at_end()) return fail("EOF while parsing a value");
    const char c = peek();
    if (c == '{' || c == '[') return skip_container(depth);
    if (c == '"') {
      std::string ignored;
      return read_string(ignored);
    }
    if (c == 't') return read_word("true");
    if (c == 'f') return read_word("false");
    if (c == 'n') return read_word("null");
    if (starts_number(c)) {
      NumberToken ignored;
      return read_number(ignored);
    }
    return fail("expected value");
  }

  bool skip_container(int depth) {
    const char close = peek() == '{' ? '}' : ']';
    ++pos_;
    skip_white_space();
    if (!at_end() && peek() == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      if (close == '}') {
        skip_white_space();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() != '"') return fail("key must be a string");
        std::string ignored;
        if (!read_string(ignored) || !expect_colon()) return false;
      }
      if (!skip_value(depth + 1)) return false;
      bool closed = false;
      if (!next_element(close, closed)) return false;
      if (closed) return true;
    }
  }

  static bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // RFC 8259 number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool read_number(NumberToken& number) {
    const std::size_t start = pos_;
    if (peek() == '-') {
      number.negative = true;
      ++pos_;
    }
    if (at_end() || !is_digit(peek())) return fail("invalid number");
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && is_digit(peek())) return fail("invalid number");
    } else {
      skip_digits();
    }
    if (!at_end() && peek() == '.') {
      number.integer = false;
      ++pos_;
      if (at_end() || !is_digit(peek())) return fail("invalid number");
      skip_digits();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      number.integer = false;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end() || !is_digit(peek())) return fail("invalid number");
      skip_digits();
    }
    number.literal = text_.substr(start, pos_ - start);
    return true;
  }

  void skip_digits() {
    while (!at_end() && is_digit(peek())) ++pos_;
  }

  bool read_word(std::string_view word) {
    for (const char c : word) {
      if (at_end()) return fail("EOF while parsing a value");
      if (peek() != c) return fail("expected ident");
      ++pos_;
    }
    return true;
  }

  bool read_string(std::string& value) {
    ++pos_;  // the opening quote
    for (;;) {
      const std::size_t run_start = pos_;
      while (!at_end() && peek() != '"' && peek() != '\\' && static_cast<unsigned char>(peek()) >= 0x20) ++pos_;
      value.append(text_.substr(run_start, pos_ - run_start));
      if (at_end()) return fail("EOF while parsing a string");
      const char c = peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c != '\\') return fail("control character (\\u0000-\\u001F) found while parsing a string");
      ++pos_;
      if (!read_escape(value)) return false;
    }
  }

  bool read_escape(std::string& value) {
    if (at_end()) return fail("EOF while parsing a string");
    const char c = text_[pos_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        value += c;
        return true;
      case 'b':
        value += '\b';
        return true;
      case 'f':
        value += '\f';
        return true;
      case 'n':
        value += '\n';
        return true;
      case 'r':
        value += '\r';
        return true;
      case 't':
        value += '\t';
        return true;
      case 'u':
        return read_unicode_escape(value);
      default:
        --pos_;
        return fail("invalid escape");
    }
  }

  // After "\u": four hex digits, and for a leading surrogate the "\uXXXX" of
  // its trailing half; a lone surrogate has no UTF-8 form.
  bool read_unicode_escape(std::string& value) {
    uint32_t unit = 0;
    if (!read_hex4(unit)) return false;
    uint32_t code_point = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (text_.substr(pos_, 2) != "\\u") return fail("lone leading surrogate in hex escape");
      pos_ += 2;
      uint32_t trailing = 0;
      if (!read_hex4(trailing)) return false;
      if (trailing < 0xDC00 || trailing > 0xDFFF) return fail("lone leading surrogate in hex escape");
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
    }
    append_utf8(code_point, value);
    return true;
  }

  bool read_hex4(uint32_t& unit) {
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = peek();
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return fail("invalid escape");
      }
      unit = unit * 16 + digit;
      ++pos_;
    }
    return true;
  }

  // Only the four white-space characters of JSON; a byte-order mark is not one.
  void skip_white_space() {
    while (!at_end()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  bool fail(std::string reason) { return fail(std::move(reason), pos_); }
  bool fail(std::string reason, std::size_t offset) {
    failure_ = std::move(reason);
    failure_offset_ = offset;
    return false;
  }

  // "line L column C", both counted from 1; columns count characters.
  std::string position_of(std::size_t offset) const {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text_[i]);
      if (byte == '\n') {
        ++line;
        column = 1;
      } else if ((byte & 0xC0) != 0x80) {
        ++column;
      }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string failure_;
  std::size_t failure_offset_ = 0;
};

}  // namespace

Result<std::vector<Snapshot>> parse_index(std::string_view text) {
  if (!is_valid_utf8(text)) return make_error(std::string(kNotUtf8Message));
  return IndexReader(text).read();
}

}  // namespace pelmora

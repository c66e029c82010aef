// Reads index.json by the library's reading rules on top of nlohmann-json's
// event (SAX) parser. The handler takes the members it knows, checks their
// forms and ranges, and skips any other value by counting brackets, so a
// skipped value may be nested to any depth without recursion.
//
// Where nlohmann-json and the rules disagree, the text is fixed up first:
// - it skips a leading byte-order mark and stops at a NUL byte as if the
//   text ended there; the rules refuse both, so they are refused before
//   parsing;
// - it refuses an escaped lone surrogate ("\udc00") and a number too large
//   for a double ("1e999"); the rules only refuse those in the members they
//   read, and skip them elsewhere. Such an escape or number is replaced by a
//   stand-in of the same length before parsing, and the handler refuses it
//   only when a member it reads holds it.
//
// The swap rests on one invariant: fix_up cuts the text into strings and
// numbers where nlohmann-json's lexer does, so the n-th string (keys
// included) and the n-th number that fix_up counts are the n-th that the
// parser reports. Where the two could part, in text that is not JSON, the
// parser has stopped with a syntax error before it reports the next string or
// number. A stand-in has the length of what it replaces, so every byte keeps
// its position, and error texts quote the user's bytes at those positions,
// never the stand-ins.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "library/snapshot.h"
#include "util/file_ops.h"
#include "util/utf8.h"

namespace pelmora {
namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, 4> kFieldNames = {"id", "taken_unix", "note", "file"};
enum Field : std::size_t { kId, kTakenUnix, kNote, kFile, kUnknownField };

Field field_named(std::string_view key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (key == kFieldNames[i]) return static_cast<Field>(i);
  }
  return kUnknownField;
}

// "line L column C", both counted from 1; columns count characters.
std::string position_of(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

// ---- fixing up what nlohmann-json refuses but the rules may skip ----

struct FixedText {
  std::string text;  // empty when nothing needed fixing
  // Ordinal among all string tokens -> its text as written, between the quotes.
  std::map<std::size_t, std::string> lone_surrogate_strings;
  std::map<std::size_t, std::string> huge_numbers;  // ordinal among number tokens -> literal
};

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool hex4_at(std::string_view text, std::size_t pos, uint32_t& unit) {
  if (pos + 4 > text.size()) return false;
  unit = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    if (!is_hex(c)) return false;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    unit = unit * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// RFC 8259: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// Walks the tokens as JSON lays them out: strings (minding escapes) and
// numbers; nothing else can hold an escape or a number.
FixedText fix_up(std::string_view text) {
  FixedText fixed;
  const auto copy = [&]() -> std::string& {
    if (fixed.text.empty()) fixed.text.assign(text);
    return fixed.text;
  };
  std::size_t strings = 0;
  std::size_t numbers = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t ordinal = strings++;
      const std::size_t start = ++i;
      bool lone_surrogate = false;
      while (i < text.size() && text[i] != '"') {
        if (text[i] != '\\') {
          ++i;
          continue;
        }
        uint32_t unit = 0;
        if (i + 1 < text.size() && text[i + 1] == 'u' && hex4_at(text, i + 2, unit)) {
          uint32_t next = 0;
          const bool leads = unit >= 0xD800 && unit <= 0xDBFF;
          if (leads && text.substr(i + 6, 2) == "\\u" && hex4_at(text, i + 8, next) && next >= 0xDC00 &&
              next <= 0xDFFF) {
            i += 12;
            continue;
          }
          if (unit >= 0xD800 && unit <= 0xDFFF) {
            copy().replace(i + 2, 4, "FFFD");
            lone_surrogate = true;
          }
          i += 6;
          continue;
        }
        i += 2;
      }
      if (lone_surrogate) fixed.lone_surrogate_strings.emplace(ordinal, text.substr(start, i - start));
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < text.size() && std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos) ++i;
      const std::string literal(text.substr(start, i - start));
      const std::size_t ordinal = numbers++;
      if (is_json_number(literal) && !std::isfinite(std::strtod(literal.c_str(), nullptr))) {
        copy().replace(start, literal.size(), "0" + std::string(literal.size() - 1, ' '));
        fixed.huge_numbers.emplace(ordinal, literal);
      }
    } else {
      ++i;
    }
  }
  return fixed;
}

// ---- the rules, as events arrive ----

class IndexHandler : public nlohmann::json_sax<json> {
 public:
  IndexHandler(std::string_view text, const FixedText& fixed, std::vector<Snapshot>& entries)
      : text_(text), fixed_(fixed), entries_(entries) {}

  const std::string& failure() const { return failure_; }

  bool null() override { return scalar(Value{.named = "null"}); }
  bool boolean(bool value) override { return scalar(Value{.named = value ? "boolean `true`" : "boolean `false`"}); }
  bool number_integer(number_integer_t value) override {
    if (const std::string* literal = stood_in_literal()) return scalar(odd_number(*literal));
    return scalar(Value{.is_signed = true, .signed_value = value});
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (const std::string* literal = stood_in_literal()) return scalar(odd_number(*literal));
    return scalar(Value{.is_unsigned = true, .unsigned_value = value});
  }
  // nlohmann-json also reports an integer beyond 64 bits here, with its literal.
  bool number_float(number_float_t, const string_t& literal) override {
    const std::string* stood_in = stood_in_literal();
    return scalar(odd_number(stood_in != nullptr ? *stood_in : literal));
  }
  bool string(string_t& value) override {
    const auto written = fixed_.lone_surrogate_strings.find(strings_++);
    if (written == fixed_.lone_surrogate_strings.end()) return scalar(Value{.is_string = true, .text = &value});
    return scalar(Value{.is_string = true, .lone_surrogate = true, .text = &value, .literal = &written->second});
  }
  bool binary(binary_t&) override { return fail("invalid type: binary"); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    ++strings_;
    if (skip_depth_ > 0) return true;
    pending_ = field_named(key);
    if (pending_ == kUnknownField) return true;
    if (seen_[pending_]) return fail("duplicate field `" + key + "`");
    seen_[pending_] = true;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& error) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    std::string reason = error.what();
    if (const auto end = reason.find("] "); end != std::string::npos) reason.erase(0, end + 2);
    if (const auto colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    // What the parser last read is quoted from the parsed text, where a
    // stand-in may stand; the same bytes of the user's text are quoted instead.
    const std::string parsed_quote = "; last read: '" + last_token + "'";
    if (const auto quote = reason.find(parsed_quote); quote != std::string::npos) {
      reason.replace(quote, parsed_quote.size(), "; last read: '" + user_bytes_read(position, last_token) + "'");
    }
    failure_ = reason + " at " + position_of(text_, position > 0 ? position - 1 : 0);
    return false;
  }

 private:
  enum class Where { top, list, object_entry, array_entry };

  // The user's bytes under the parser's last token, which ends where the
  // parser stopped (one past the text when it ran out) and shows each control
  // byte as <U+XXXX>. Stand-ins hold no control byte, so walking back from
  // the end over the user's text finds where the token began. The quote runs
  // on to the end of a character that the parser stopped inside.
  std::string user_bytes_read(std::size_t position, std::string_view token) const {
    const auto is_control = [](char byte) { return static_cast<unsigned char>(byte) < 0x20; };
    std::size_t end = std::min(position, text_.size());
    std::size_t start = end;
    for (std::size_t shown = 0; start > 0 && shown < token.size();) {
      --start;
      shown += is_control(text_[start]) ? std::string_view("<U+0000>").size() : 1;
    }
    while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    std::string quoted;
    for (const char byte : text_.substr(start, end - start)) {
      if (is_control(byte)) {
        static constexpr char kHexDigits[] = "0123456789ABCDEF";
        const auto value = static_cast<unsigned char>(byte);
        quoted += "<U+00";
        quoted += kHexDigits[value >> 4];
        quoted += kHexDigits[value & 0xF];
        quoted += '>';
      } else {
        quoted += byte;
      }
    }
    return quoted;
  }

  // One scalar as it arrives; it is named in words only when it is refused.
  struct Value {
    bool is_string = false;
    bool is_signed = false;
    bool is_unsigned = false;
    bool out_of_range_integer = false;
    bool lone_surrogate = false;
    int64_t signed_value = 0;
    uint64_t unsigned_value = 0;
    const std::string* text = nullptr;     // a string's value
    const std::string* literal = nullptr;  // an odd number, or a string with a lone surrogate, as written
    std::string_view named = {};           // the name of a null or a boolean

    // As named in a refusal: "null", "integer `5`", "string \"a\"", ...
    std::string description() const {
      if (is_signed) return "integer `" + std::to_string(signed_value) + "`";
      if (is_unsigned) return "integer `" + std::to_string(unsigned_value) + "`";
      // A lone surrogate is named as written: the stand-in's U+FFFD is not what the user wrote.
      if (is_string) return "string \"" + (lone_surrogate ? *literal : *text) + "\"";
      if (literal != nullptr) return (out_of_range_integer ? "integer `" : "floating point `") + *literal + "`";
      return std::string(named);
    }
  };

  // The original literal when this number token stood in for one too large
  // to parse, else nullptr. Counts every number token.
  const std::string* stood_in_literal() {
    const auto huge = fixed_.huge_numbers.find(numbers_++);
    return huge == fixed_.huge_numbers.end() ? nullptr : &huge->second;
  }

  // A number that is no 64-bit integer: an integer out of range, or a fraction.
  static Value odd_number(const std::string& literal) {
    return Value{.out_of_range_integer = literal.find_first_of(".eE") == std::string::npos, .literal = &literal};
  }

  bool scalar(const Value& found) {
    if (skip_depth_ > 0) return true;
    if (where_ == Where::top) return fail("invalid type: " + found.description() + ", expected a sequence");
    if (where_ == Where::list) return fail("invalid type: " + found.description() + ", expected struct Snapshot");
    return take(field_in_entry(), found);
  }

  bool open(bool object) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (where_ == Where::top) {
      if (object) return fail("invalid type: map, expected a sequence");
      where_ = Where::list;
      return true;
    }
    if (where_ == Where::list) {
      where_ = object ? Where::object_entry : Where::array_entry;
      entry_ = Snapshot{};
      seen_ = {};
      array_length_ = 0;
      return true;
    }
    return open_inside_entry(field_in_entry(), object ? "map" : "sequence");
  }

  // Any other member's value is skipped whole, however deep it goes.
  bool open_inside_entry(Field field, std::string_view found) {
    if (field != kUnknownField) return fail("invalid type: " + std::string(found) + ", " + expected(field));
    skip_depth_ = 1;
    return true;
  }

  bool close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    // The end of the list: anything after it but white space is a syntax
    // error that the parser reports itself.
    if (where_ == Where::list) return true;
    // The end of an entry (the parser pairs every end with its start, so
    // nothing ends at the top).
    if (where_ == Where::object_entry) {
      for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (!seen_[i]) return fail("missing field `" + std::string(kFieldNames[i]) + "`");
      }
    } else if (array_length_ != kFieldNames.size()) {
      return fail("invalid length " + std::to_string(array_length_) + ", expected struct Snapshot with 4 elements");
    }
    entries_.push_back(std::move(entry_));
    where_ = Where::list;
    return true;
  }

  // The field that the value arriving inside an entry fills: the pending
  // key's in an object, the next place's in an array form.
  Field field_in_entry() {
    if (where_ == Where::object_entry) return pending_;
    const std::size_t position = array_length_++;
    return position < kFieldNames.size() ? static_cast<Field>(position) : kUnknownField;
  }

  static std::string expected(Field field) {
    switch (field) {
      case kId:
        return "expected u64";
      case kTakenUnix:
        return "expected i64";
      default:
        return "expected a string";
    }
  }

  bool take(Field field, const Value& found) {
    const auto refuse_type = [&] { return fail("invalid type: " + found.description() + ", " + expected(field)); };
    const auto refuse_value = [&] { return fail("invalid value: " + found.description() + ", " + expected(field)); };
    switch (field) {
      case kId:
        if (found.is_unsigned) {
          entry_.id = found.unsigned_value;
        } else if (found.is_signed && found.signed_value == 0) {
          entry_.id = 0;  // -0
        } else if (found.is_signed || found.out_of_range_integer) {
          return refuse_value();
        } else {
          return refuse_type();
        }
        return true;
      case kTakenUnix:
        if (found.is_signed) {
          entry_.taken_unix = found.signed_value;
        } else if (found.is_unsigned && found.unsigned_value <= uint64_t{std::numeric_limits<int64_t>::max()}) {
          entry_.taken_unix = static_cast<int64_t>(found.unsigned_value);
        } else if (found.is_unsigned || found.out_of_range_integer) {
          return refuse_value();
        } else {
          return refuse_type();
        }
        return true;
      case kNote:
      case kFile:
        if (!found.is_string) return refuse_type();
        // A lone surrogate has no UTF-8 form, so it cannot be kept.
        if (found.lone_surrogate) return fail("lone surrogate in hex escape");
        (field == kNote ? entry_.note : entry_.file) = *found.text;
        return true;
      case kUnknownField:
        break;
    }
    return true;
  }

  // The entry is named by its place in the list, counted from 1.
  bool fail(std::string reason) {
    failure_ =
        where_ != Where::top ? "entry " + std::to_string(entries_.size() + 1) + ": " + reason : std::move(reason);
    return false;
  }

  std::string_view text_;
  const FixedText& fixed_;
  std::vector<Snapshot>& entries_;
  Where where_ = Where::top;
  std::size_t skip_depth_ = 0;
  Field pending_ = kUnknownField;
  std::array<bool, 4> seen_{};
  std::size_t array_length_ = 0;
  std::size_t strings_ = 0;
  std::size_t numbers_ = 0;
  Snapshot entry_;
  std::string failure_;
};

}  // namespace

Result<std::vector<Snapshot>> parse_index(std::string_view text) {
  if (!is_valid_utf8(text)) return make_error(std::string(kNotUtf8Message));
  if (text.starts_with("\xEF\xBB\xBF")) return make_error("byte-order mark at line 1 column 1");
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return make_error("NUL byte at " + position_of(text, nul));
  }
  const FixedText fixed = fix_up(text);
  const std::string_view parsed = fixed.text.empty() ? text : std::string_view(fixed.text);
  std::vector<Snapshot> entries;
  IndexHandler handler(text, fixed, entries);
  if (!json::sax_parse(parsed.begin(), parsed.end(), &handler)) return make_error(handler.failure());
  return entries;
}

}  // namespace pelmora

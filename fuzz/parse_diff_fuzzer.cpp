// Two configuration texts through parse, compare, risk rules and both JSON
// layouts; checks the records agree with themselves and with the inputs.
// Input: the old text, a form feed, the new text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "diffcore/diff_configs.h"
#include "fuzz_checks.h"
#include "json_text.h"
#include "parse/parse_config.h"
#include "report/json_writer.h"
#include "report_text.h"
#include "util/text.h"
#include "util/utf8.h"

using namespace pelmora;
using testing_support::strip_json_white_space;

namespace {

// Names unique; names and lines never empty, never spanning a line break and
// never ending in white space (every path trims at least the end).
void check_sections(const ParsedConfig& config) {
  std::set<std::string> names;
  for (const auto& section : config.sections) {
    FUZZ_CHECK(names.insert(section.name).second);
    FUZZ_CHECK(!section.name.empty() && section.name.find('\n') == std::string::npos);
    FUZZ_CHECK(trim_end(section.name) == section.name);
    for (const auto& line : section.lines) {
      FUZZ_CHECK(!line.empty() && line.find('\n') == std::string::npos);
      FUZZ_CHECK(trim_end(line) == line);
    }
  }
}

const ConfigSection* find_section(const ParsedConfig& config, const std::string& name) {
  for (const auto& section : config.sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

std::vector<std::string_view> texts_except(const SectionDiff& section, LineKind left_out) {
  std::vector<std::string_view> texts;
  for (const auto& line : section.lines) {
    if (line.kind != left_out) texts.push_back(line.text);
  }
  return texts;
}

// The result lists the old names in order, then the new-only names; each
// section's lines are the inputs' lines, and its status follows from them.
void check_against_inputs(const ParsedConfig& old_config, const ParsedConfig& new_config, const DiffResult& result) {
  std::vector<std::string> expected_order;
  for (const auto& section : old_config.sections) expected_order.push_back(section.name);
  for (const auto& section : new_config.sections) {
    if (find_section(old_config, section.name) == nullptr) expected_order.push_back(section.name);
  }
  FUZZ_CHECK(result.sections.size() == expected_order.size());
  for (std::size_t i = 0; i < result.sections.size(); ++i) {
    const SectionDiff& section = result.sections[i];
    FUZZ_CHECK(section.name == expected_order[i]);
    const ConfigSection* old_side = find_section(old_config, section.name);
    const ConfigSection* new_side = find_section(new_config, section.name);
    const bool all_same = section.added == 0 && section.removed == 0;
    switch (section.status) {
      case SectionStatus::added:
        FUZZ_CHECK(old_side == nullptr && new_side != nullptr);
        FUZZ_CHECK(texts_except(section, LineKind::removed) == new_side->lines);
        FUZZ_CHECK(section.removed == 0 && !section.reordered);
        break;
      case SectionStatus::removed:
        FUZZ_CHECK(new_side == nullptr && old_side != nullptr);
        FUZZ_CHECK(texts_except(section, LineKind::added) == old_side->lines);
        FUZZ_CHECK(section.added == 0 && !section.reordered);
        break;
      case SectionStatus::modified:
      case SectionStatus::unchanged:
        FUZZ_CHECK(old_side != nullptr && new_side != nullptr);
        FUZZ_CHECK((section.status == SectionStatus::unchanged) == (all_same && !section.reordered));
        // Every line of the newer side is listed, in order, on both roads.
        FUZZ_CHECK(texts_except(section, LineKind::removed) == new_side->lines);
        // Only the line diff also lists the older side whole.
        if (uint64_t{old_side->lines.size()} * new_side->lines.size() <= 1'000'000) {
          FUZZ_CHECK(texts_except(section, LineKind::added) == old_side->lines);
        }
        break;
    }
  }
}

void check_counts(const DiffResult& result) {
  Counts expected;
  std::set<std::string> names;
  expected.sections_total = result.sections.size();
  for (const auto& section : result.sections) {
    FUZZ_CHECK(names.insert(section.name).second);
    uint64_t added = 0, removed = 0;
    for (const auto& line : section.lines) {
      added += line.kind == LineKind::added;
      removed += line.kind == LineKind::removed;
    }
    FUZZ_CHECK(section.added == added && section.removed == removed);
    if (section.status == SectionStatus::unchanged) {
      FUZZ_CHECK(added == 0 && removed == 0 && !section.reordered);
      continue;
    }
    ++expected.sections_changed;
    expected.lines_added += added;
    expected.lines_removed += removed;
  }
  for (std::size_t i = 0; i < result.findings.size(); ++i) {
    const auto severity = result.findings[i].severity;
    if (i > 0) FUZZ_CHECK(result.findings[i - 1].severity <= severity);
    expected.findings_high += severity == Severity::high;
    expected.findings_medium += severity == Severity::medium;
    expected.findings_info += severity == Severity::info;
  }
  FUZZ_CHECK(expected == result.counts);
}

void check_json(const DiffResult& result) {
  const std::string compact =
      testing_support::compact_json([&](JsonWriter& json) { diff_result_to_json(result, json); });
  const std::string pretty = testing_support::report_text(result, ReportFile::diff_json);
  FUZZ_CHECK(strip_json_white_space(pretty) == compact);
  const auto document = nlohmann::json::parse(compact);  // throws, and so aborts, on bad JSON
  FUZZ_CHECK(nlohmann::json::parse(pretty) == document);
  FUZZ_CHECK(document["old_label"].get<std::string>() == result.old_label);
  const auto& sections = document["sections"];
  FUZZ_CHECK(sections.size() == result.sections.size());
  for (std::size_t s = 0; s < result.sections.size(); ++s) {
    FUZZ_CHECK(sections[s]["name"].get<std::string>() == result.sections[s].name);
    const auto& lines = sections[s]["lines"];
    FUZZ_CHECK(lines.size() == result.sections[s].lines.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
      FUZZ_CHECK(lines[l]["text"].get<std::string>() == result.sections[s].lines[l].text);
    }
  }
  const auto& findings = document["findings"];
  FUZZ_CHECK(findings.size() == result.findings.size());
  for (std::size_t f = 0; f < findings.size(); ++f) {
    FUZZ_CHECK(findings[f]["section"].get<std::string>() == result.findings[f].section);
    FUZZ_CHECK(findings[f]["evidence"].size() == result.findings[f].evidence.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A form feed splits the input into the old and the new text.
  const auto split = input.find('\f');
  const std::string_view old_text = input.substr(0, split);
  const std::string_view new_text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const auto old_config = parse_config(old_text);
  const auto new_config = parse_config(new_text);
  FUZZ_CHECK(parse_config(old_text) == old_config);  // no state between calls
  if (!is_valid_utf8(input)) return 0;               // files are checked for UTF-8 before they are parsed
  check_sections(old_config);
  check_sections(new_config);

  // A label from the start of the old text, cut at a character boundary.
  std::size_t label_end = std::min<std::size_t>(old_text.size(), 40);
  while (label_end > 0 && label_end < old_text.size() &&
         (static_cast<unsigned char>(old_text[label_end]) & 0xC0) == 0x80)
    --label_end;
  const auto result = diff_configs(old_config, new_config, old_text.substr(0, label_end), "new <label> \"x\"");
  FUZZ_CHECK(result.format == new_config.format);
  check_counts(result);
  check_against_inputs(old_config, new_config, result);
  check_json(result);
  return 0;
}

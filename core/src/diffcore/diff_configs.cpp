#include "diffcore/diff_configs.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "diffcore/diff_lines.h"
#include "diffcore/risk_rules.h"
#include "diffcore/text_interner.h"
#include "util/clock.h"

namespace pelmora {
namespace {

// The sections of one name on each side; null where that side lacks it.
struct SectionPair {
  ConfigSection* old_section = nullptr;
  ConfigSection* new_section = nullptr;
};

// One pair per distinct name: the old side's names in its order, then the
// names only the new side has. Interned ids count up in order of first sight,
// so a name's id is its position in that order. Should a side hold a name
// twice, its later section overwrites the earlier one and is the one compared.
std::vector<SectionPair> pair_sections_by_name(std::span<ConfigSection> old_sections,
                                               std::span<ConfigSection> new_sections) {
  TextInterner names;
  names.reserve(old_sections.size() + new_sections.size());
  std::vector<SectionPair> pairs;
  pairs.reserve(old_sections.size() + new_sections.size());
  for (ConfigSection& section : old_sections) {
    const uint32_t id = names.intern(section.name);
    if (id == pairs.size()) pairs.emplace_back();
    pairs[id].old_section = &section;
  }
  for (ConfigSection& section : new_sections) {
    const uint32_t id = names.intern(section.name);
    if (id == pairs.size()) pairs.emplace_back();
    pairs[id].new_section = &section;
  }
  return pairs;
}

// The lines view the bytes `texts` view, whose owners diff_configs keeps in
// the result; no text is copied.
std::vector<DiffLine> lines_of_kind(const std::vector<std::string_view>& texts, LineKind kind) {
  std::vector<DiffLine> lines;
  lines.reserve(texts.size());
  for (const std::string_view text : texts) lines.push_back(DiffLine{kind, text});
  return lines;
}

// Compares the sections of every name. The interner and the line diff keep
// their scratch space from one section to the next, so a section allocates little
// beyond its own output.
class SectionComparer {
 public:
  SectionDiff compare(const SectionPair& pair) {
    SectionDiff section;
    if (pair.old_section == nullptr) {
      section.name = std::move(pair.new_section->name);
      section.status = SectionStatus::added;
      section.lines = lines_of_kind(pair.new_section->lines, LineKind::added);
    } else if (pair.new_section == nullptr) {
      section.name = std::move(pair.old_section->name);
      section.status = SectionStatus::removed;
      section.lines = lines_of_kind(pair.old_section->lines, LineKind::removed);
    } else {
      section.name = std::move(pair.old_section->name);
      compare_lines(pair.old_section->lines, pair.new_section->lines, section);
    }
    for (const DiffLine& line : section.lines) {
      section.added += line.kind == LineKind::added;
      section.removed += line.kind == LineKind::removed;
    }
    return section;
  }

 private:
  void compare_lines(const std::vector<std::string_view>& old_lines, const std::vector<std::string_view>& new_lines,
                     SectionDiff& section) {
    // Most sections of two exports of one device are identical; those need
    // no hashing at all.
    if (old_lines == new_lines) {
      section.lines = lines_of_kind(new_lines, LineKind::same);
      section.status = SectionStatus::unchanged;
      return;
    }
    // Ids only need to agree within one section; a fresh small table per
    // section stays in cache where one table for the whole comparison would not.
    interner_.reset(old_lines.size() + new_lines.size());
    interner_.intern_all(old_lines, old_ids_);
    interner_.intern_all(new_lines, new_ids_);
    diff_lines({old_lines, old_ids_}, {new_lines, new_ids_}, interner_.size(), scratch_, section.lines);
    section.reordered = is_reordered(old_ids_, new_ids_, interner_.size(), scratch_);
    bool changed = section.reordered;
    for (const DiffLine& line : section.lines) changed = changed || line.kind != LineKind::same;
    section.status = changed ? SectionStatus::modified : SectionStatus::unchanged;
  }

  TextInterner interner_;
  LineDiffScratch scratch_;
  std::vector<uint32_t> old_ids_;
  std::vector<uint32_t> new_ids_;
};

void count_findings(DiffResult& result) {
  for (const Finding& finding : result.findings) {
    switch (finding.severity) {
      case Severity::high:
        result.counts.findings_high += 1;
        break;
      case Severity::medium:
        result.counts.findings_medium += 1;
        break;
      default:
        result.counts.findings_info += 1;
        break;
    }
  }
}

}  // namespace

DiffResult diff_configs(ParsedConfig old_config, ParsedConfig new_config, std::string_view old_label,
                        std::string_view new_label) {
  DiffResult result;
  result.format = new_config.format;
  result.old_owners = std::move(old_config.owners);
  result.new_owners = std::move(new_config.owners);
  {
    const auto pairs = pair_sections_by_name(old_config.sections, new_config.sections);
    SectionComparer comparer;
    result.sections.reserve(pairs.size());
    for (const auto& pair : pairs) {
      SectionDiff section = comparer.compare(pair);
      if (section.status != SectionStatus::unchanged) {
        result.counts.sections_changed += 1;
        result.counts.lines_added += section.added;
        result.counts.lines_removed += section.removed;
      }
      result.sections.push_back(std::move(section));
    }
    result.counts.sections_total = pairs.size();
  }
  result.findings = assess_risks(result.sections);
  count_findings(result);
  result.old_label = std::string(old_label);
  result.new_label = std::string(new_label);
  result.compared_at = now_unix();
  return result;
}

}  // namespace pelmora

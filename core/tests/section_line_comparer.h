// The line diff and the reorder test of one section, run on line texts the way
// a comparison runs them: each side interned once, then compared over the ids
// with one scratch object kept across calls, so that scratch space left dirty
// by one call shows in the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diffcore/diff_lines.h"
#include "diffcore/text_interner.h"

namespace pelmora {

class SectionLineComparer {
 public:
  std::vector<DiffLine> diff(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines) {
    intern(old_lines, new_lines);
    std::vector<DiffLine> out;
    diff_lines({old_lines, old_ids_}, {new_lines, new_ids_}, interner_.size(), scratch_, out);
    return out;
  }

  bool reordered(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines) {
    intern(old_lines, new_lines);
    return is_reordered(old_ids_, new_ids_, interner_.size(), scratch_);
  }

 private:
  void intern(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines) {
    interner_.reset(old_lines.size() + new_lines.size());
    interner_.intern_all(old_lines, old_ids_);
    interner_.intern_all(new_lines, new_ids_);
  }

  TextInterner interner_;
  std::vector<uint32_t> old_ids_;
  std::vector<uint32_t> new_ids_;
  LineDiffScratch scratch_;
};

}  // namespace pelmora

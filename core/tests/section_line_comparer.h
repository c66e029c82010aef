// The line diff and the reorder test of one section, run on line texts the way
// a comparison runs them: each side interned once, then compared over the ids
// with one scratch object kept across calls, so that scratch space left dirty
// by one call shows in the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diffcore/diff_lines.h"
#include "diffcore/text_interner.h"

namespace pelmora {

// The texts may be strings or views; the lines given back view the caller's
// texts, which must outlive them.
class SectionLineComparer {
 public:
  template <typename Texts>
  std::vector<DiffLine> diff(const Texts& old_lines, const Texts& new_lines) {
    intern(old_lines, new_lines);
    std::vector<DiffLine> out;
    diff_lines({old_views_, old_ids_}, {new_views_, new_ids_}, interner_.size(), scratch_, out);
    return out;
  }

  template <typename Texts>
  bool reordered(const Texts& old_lines, const Texts& new_lines) {
    intern(old_lines, new_lines);
    return is_reordered(old_ids_, new_ids_, interner_.size(), scratch_);
  }

 private:
  template <typename Texts>
  void intern(const Texts& old_lines, const Texts& new_lines) {
    old_views_.assign(old_lines.begin(), old_lines.end());
    new_views_.assign(new_lines.begin(), new_lines.end());
    interner_.reset(old_views_.size() + new_views_.size());
    interner_.intern_all(old_views_, old_ids_);
    interner_.intern_all(new_views_, new_ids_);
  }

  TextInterner interner_;
  std::vector<std::string_view> old_views_;
  std::vector<std::string_view> new_views_;
  std::vector<uint32_t> old_ids_;
  std::vector<uint32_t> new_ids_;
  LineDiffScratch scratch_;
};

}  // namespace pelmora

// The stand-alone forms of the section line diff and reorder test; a whole
// comparison shares one interner and one differ across its sections instead.
#include <cstdint>
#include <string>
#include <vector>

#include "diffcore/diff_configs.h"
#include "diffcore/line_differ.h"
#include "diffcore/text_interner.h"

namespace pelmora {
namespace {

std::vector<uint32_t> intern_all(TextInterner& interner, const std::vector<std::string>& lines) {
  std::vector<uint32_t> ids;
  ids.reserve(lines.size());
  for (const std::string& line : lines) ids.push_back(interner.intern(line));
  return ids;
}

}  // namespace

std::vector<DiffLine> diff_lines(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines) {
  TextInterner interner;
  const std::vector<uint32_t> old_ids = intern_all(interner, old_lines);
  const std::vector<uint32_t> new_ids = intern_all(interner, new_lines);
  std::vector<DiffLine> lines;
  LineDiffer().diff({old_lines, old_ids}, {new_lines, new_ids}, interner.size(), lines);
  return lines;
}

bool is_reordered(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines) {
  TextInterner interner;
  const std::vector<uint32_t> old_ids = intern_all(interner, old_lines);
  const std::vector<uint32_t> new_ids = intern_all(interner, new_lines);
  return LineDiffer().is_reordered(old_ids, new_ids, interner.size());
}

}  // namespace pelmora

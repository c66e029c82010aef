// Section name -> position in the section list, kept beside the list while the
// sections of one text are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parse/config.h"

namespace pelmora {

// An open-addressing table of positions. The names are not stored twice: a
// slot holds a name's hash and its section's position, and the name itself is
// read from the list, so a lookup by a borrowed name builds no string and an
// export with many sections stays compact in the cache.
class SectionIndex {
 public:
  // Position of the section of `sections` named `name`, if this index has it.
  std::optional<std::size_t> find(const std::vector<ConfigSection>& sections, std::string_view name) const;

  // Records sections[position] under its name, which must not be indexed yet.
  void add(const std::vector<ConfigSection>& sections, std::size_t position);

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t position = kEmpty;
  };
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

  void grow();

  std::vector<Slot> slots_;  // power-of-two size, at most half full
  std::size_t size_ = 0;
};

// Position of the section named `name`, appended without lines when missing.
// No call moves a section that exists already, and the name is copied only
// when a section is created.
std::size_t push_line(std::vector<ConfigSection>& sections, SectionIndex& index, std::string_view name);

// The same, then `line` is appended to the lines of that section.
std::size_t push_line(std::vector<ConfigSection>& sections, SectionIndex& index, std::string_view name,
                      std::string_view line);

}  // namespace pelmora

#include "parse/indented_sections.h"

#include <array>
#include <string>
#include <utility>

#include "parse/line_rules.h"
#include "parse/section_index.h"
#include "parse/two_word_name.h"
#include "util/text.h"

namespace pelmora {
namespace {

// One-line statements starting with these are collected under their first two
// words, so adding a route or a logging host changes a section instead of adding one.
constexpr std::array<std::string_view, 11> kStatementKeywords = {
    "aaa", "access-list", "crypto", "ip", "logging", "no", "ntp", "service", "snmp-server", "spanning-tree", "username",
};

bool is_statement_keyword(std::string_view word) {
  for (std::string_view keyword : kStatementKeywords) {
    if (word == keyword) return true;
  }
  return false;
}

// Turns blocks (a margin line and the indented lines below it) into sections.
// Each block is merged as soon as the next one opens, which gives the same
// sections as collecting every block first, without holding the whole text's
// block structure in memory.
class BlockMerger {
 public:
  // Starts a block; the previous one is complete.
  void open_block(std::string_view header) {
    finish_block();
    header_ = header;
    has_block_ = true;
  }

  // An indented line belongs to the last block; before any margin line, to "global".
  void add_child(std::string_view child) {
    if (!has_block_) open_block("global");
    // The section takes its place when the first child is met, as if the
    // header had been pushed without a line.
    if (children_ == nullptr) children_ = &sections_[push_line(sections_, index_, header_)].lines;
    children_->emplace_back(child);
  }

  std::vector<ConfigSection> take() && {
    finish_block();
    return std::move(sections_);
  }

 private:
  // A block without children is a one-line statement: collected under its
  // first two words when it starts with a keyword, else a section of its own.
  void finish_block() {
    if (has_block_ && children_ == nullptr) {
      std::array<std::string_view, 2> words;
      if (leading_words(header_, words) == 2 && is_statement_keyword(words[0])) {
        const std::string_view name = two_word_name(words[0], words[1], scratch_);
        push_line(sections_, index_, name, header_);
      } else {
        push_line(sections_, index_, header_);
      }
    }
    has_block_ = false;
    children_ = nullptr;
  }

  std::vector<ConfigSection> sections_;
  SectionIndex index_;
  std::string scratch_;
  std::string_view header_;  // a view into the text being read
  bool has_block_ = false;
  // The lines of the open block's section once it has a child. No section is
  // added while a block has children, so the pointer stays valid.
  std::vector<std::string_view>* children_ = nullptr;
};

}  // namespace

std::vector<ConfigSection> indented_sections(std::string_view text) {
  BlockMerger merger;
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) {
    const std::string_view leading_trimmed = trim_start(line);
    // Skipped lines neither open nor close a block.
    if (leading_trimmed.empty() || is_comment_line(leading_trimmed) || is_volatile(leading_trimmed)) continue;
    // Indentation depth is not kept: nested sub-blocks flatten into the block
    // of their margin line. Other leading white space (a form feed, a no-break
    // space) is no indentation and stays in the header.
    if (line.front() == ' ' || line.front() == '\t') {
      merger.add_child(trim_end(leading_trimmed));
    } else {
      merger.open_block(trim_end(line));
    }
  }
  return std::move(merger).take();
}

}  // namespace pelmora

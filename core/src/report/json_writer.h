// Hand-written JSON of the comparison records: the bytes are fixed, so no JSON
// library serializer is involved. Every writer appends to the caller's buffer.
#pragma once

#include <string>
#include <string_view>

#include "diffcore/diff_types.h"
#include "diffcore/finding.h"

namespace pelmora {

// Appends `text` as a quoted JSON string with the short escapes.
void append_json_string(std::string_view text, std::string& out);

void finding_to_json(const Finding& finding, std::string& out);
void diff_line_to_json(const DiffLine& line, std::string& out);
void section_diff_to_json(const SectionDiff& section, std::string& out);
void counts_to_json(const Counts& counts, std::string& out);

// The whole result, compact (no white space outside strings).
void diff_result_to_json(const DiffResult& result, std::string& out);

// The whole result in the two-space pretty layout, no final line feed.
void diff_result_to_pretty_json(const DiffResult& result, std::string& out);

}  // namespace pelmora

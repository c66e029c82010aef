// The self-contained report page: fixed markup and style sheet, with every
// text that comes from a configuration or a label escaped.
#include <cstdint>
#include <string>
#include <string_view>

#include "report/report_writer.h"
#include "util/byte_words.h"
#include "util/decimal.h"
#include "util/version.h"

namespace pelmora {
namespace {

// The Unicode minus sign, written before removed counts and as the marker of removed lines.
constexpr std::string_view kMinusSign = "\u2212";

// The document's head up to the style sheet.
constexpr std::string_view kHead =
    "<!doctype html>\n"
    "<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
    "initial-scale=1\">\n"
    "<title>Config change report</title>\n"
    "<style>\n";

// The style sheet up to the verdict colour, which the .verdict rule takes.
constexpr std::string_view kStylesBeforeVerdictColour =
    "  body{margin:0;background:#F7F1E7;color:#2E2A24;font-family:system-ui,'Segoe UI',sans-serif;line-height:1.55;"
    "padding:40px 20px;}\n"
    "  .wrap{max-width:1000px;margin:0 auto;}\n"
    "  h1{font-family:Georgia,serif;font-weight:600;font-size:32px;margin:0 0 4px;}\n"
    "  h2{font-family:Georgia,serif;font-weight:600;font-size:22px;margin:34px 0 12px;}\n"
    "  .brand{display:flex;align-items:center;gap:10px;margin-bottom:26px;}\n"
    "  .tile{width:34px;height:34px;border-radius:10px;background:#C4602F;color:#fff;display:flex;align-items:center;"
    "justify-content:center;font-family:Georgia,serif;font-size:20px;}\n"
    "  .verdict{font-weight:700;font-size:18px;color:";

// Follows the verdict colour, so it opens with the semicolon that ends the .verdict colour
// property.
constexpr std::string_view kStylesAfterVerdictColour =
    ";margin:6px 0 20px;}\n"
    "  .meta{color:#6F675C;font-size:14px;margin-bottom:24px;}\n"
    "  .cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(130px,1fr));gap:12px;margin-bottom:8px;}\n"
    "  .card{background:#FFFDF9;border:1.5px solid #ECE3D3;border-radius:14px;padding:14px 16px;}\n"
    "  .card b{display:block;font-size:24px;font-family:Georgia,serif;}\n"
    "  .card span{color:#6F675C;font-size:13px;font-weight:600;}\n"
    "  .finding{background:#FFFDF9;border:1.5px solid #ECE3D3;border-left-width:5px;border-radius:12px;"
    "padding:12px 16px;margin-bottom:10px;}\n"
    "  .finding.sev-high{border-left-color:#B3401F;}\n"
    "  .finding.sev-medium{border-left-color:#9A6B34;}\n"
    "  .finding.sev-info{border-left-color:#8A8071;}\n"
    "  .fhead{display:flex;gap:10px;align-items:center;}\n"
    "  .badge{font-size:11px;font-weight:800;text-transform:uppercase;letter-spacing:.05em;color:#B3401F;}\n"
    "  .sev-medium .badge{color:#9A6B34;} .sev-info .badge{color:#8A8071;}\n"
    "  .fsec{color:#6F675C;font-size:12.5px;font-family:ui-monospace,Consolas,monospace;margin-top:2px;}\n"
    "  .finding pre{background:#F7F1E7;border-radius:8px;padding:8px 12px;font-size:12px;overflow-x:auto;"
    "margin:8px 0 0;}\n"
    "  details{background:#FFFDF9;border:1.5px solid #ECE3D3;border-radius:12px;margin-bottom:10px;"
    "overflow:hidden;}\n"
    "  summary{cursor:pointer;padding:10px 16px;font-weight:600;}\n"
    "  summary code{font-size:13px;}\n"
    "  .cnt{color:#6F675C;font-size:12px;float:right;}\n"
    "  .tag{font-size:10.5px;font-weight:800;text-transform:uppercase;border-radius:999px;padding:2px 8px;"
    "margin-left:8px;}\n"
    "  .tag.add{background:#E5EFE2;color:#2E7D4F;}\n"
    "  .tag.del{background:#FBEEE6;color:#B3401F;}\n"
    "  .tag.warn{background:#F3EAD9;color:#9A6B34;}\n"
    "  .code{font-family:ui-monospace,Consolas,monospace;font-size:12.5px;border-top:1px solid #F0E7D7;"
    "padding:8px 0;}\n"
    "  .l{padding:1px 16px;white-space:pre-wrap;word-break:break-all;}\n"
    "  .l span{display:inline-block;width:16px;color:#9A907E;}\n"
    "  .l.add{background:#EDF5EA;color:#245C3B;}\n"
    "  .l.del{background:#FBEEE6;color:#8C2F14;}\n"
    "  footer{margin-top:36px;color:#9A907E;font-size:12.5px;}\n";

// The end of the head, the brand line, the heading and the opening of the verdict.
constexpr std::string_view kBodyStart =
    "</style></head><body><div class=\"wrap\">\n"
    "  <div class=\"brand\"><span class=\"tile\">P</span><strong>Quorvane&nbsp;Pelmora</strong></div>\n"
    "  <h1>Configuration change report</h1>\n"
    "  <p class=\"verdict\">";

// PELMORA_VERSION must expand to a string literal, since it is joined to the literals around it at
// compile time.
constexpr std::string_view kFooter = "  <footer>Generated locally by Pelmora v" PELMORA_VERSION
                                     ". Configs never left this machine.</footer>\n"
                                     "</div></body></html>\n";

// The sentence shown under the heading, and the colour spliced into the .verdict style rule.
struct Verdict {
  std::string_view text;
  std::string_view colour;
};

// Only high findings make a comparison risky; medium and info ones do not.
Verdict verdict_for(const Counts& counts) {
  // Checked first, so one high finding makes the page risky whatever the other counts are; e.g. 0
  // high findings and 3 changed sections give the second verdict.
  if (counts.findings_high > 0) return {"Risky changes detected — review the flags below", "#B3401F"};
  if (counts.sections_changed > 0) return {"Changes detected — nothing flagged as risky", "#9A6B34"};
  return {"No configuration changes", "#2E7D4F"};
}

// The readable format name shown after the labels in the meta line.
std::string_view format_label(ConfigFormat format) {
  switch (format) {
    case ConfigFormat::cisco_ios:
      return "Cisco IOS / IOS-XE";
    case ConfigFormat::junos_set:
      return "Juniper Junos (set format)";
    case ConfigFormat::junos_hierarchical:
      return "Juniper Junos (hierarchical)";
    case ConfigFormat::generic:
      break;
  }
  // Reached by generic and by any value outside the listed cases.
  return "generic structured text";
}

struct LineLook {
  std::string_view class_word;
  std::string_view marker;
};

// The class word picks the .l.add or .l.del style; the style sheet has no .l.same rule, so
// unchanged lines keep the plain look, with a space as marker.
LineLook line_look(LineKind kind) {
  switch (kind) {
    case LineKind::added:
      return {"add", "+"};
    case LineKind::removed:
      return {"del", kMinusSign};
    case LineKind::same:
      break;
  }
  return {"same", " "};
}

std::string_view status_tag(SectionStatus status) {
  switch (status) {
    case SectionStatus::added:
      return "<span class=\"tag add\">added</span>";
    case SectionStatus::removed:
      return "<span class=\"tag del\">removed</span>";
    case SectionStatus::modified:
    case SectionStatus::unchanged:
      break;
  }
  // Modified and unchanged sections get no tag; unchanged ones are not listed on the page at all.
  return "";
}

// Skips whole 8-byte words from `from` that hold none of the four markup
// characters, so a line without markup is copied in one piece.
std::size_t skip_plain_words(std::string_view text, std::size_t from) {
  using namespace byte_words;
  // The four tests are joined with |, so a word stops the skip when it holds any one of the
  // characters.
  return skip_words_without(text, from, [](uint64_t word) {
    return holding(word, '&') | holding(word, '<') | holding(word, '>') | holding(word, '"');
  });
}

void append_findings_block(const std::vector<Finding>& findings, std::string& out, TextSpill& spill) {
  // With no findings, neither the heading nor any block is written.
  if (findings.empty()) return;
  out += "<h2>Risky changes</h2>";
  for (const Finding& finding : findings) {
    // The buffer is offered before each finding, so a piece ends only between whole findings.
    spill.offer(out);
    const std::string_view severity = severity_word(finding.severity);
    out += "<div class=\"finding sev-";
    out += severity;
    out += "\"><div class=\"fhead\"><span class=\"badge\">";
    out += severity;
    out += "</span><b>";
    html_escape(finding.message, out);
    out += "</b></div><div class=\"fsec\">";
    html_escape(finding.section, out);
    out += "</div>";
    if (!finding.evidence.empty()) {
      // Escaping each line and joining with line feeds equals escaping the
      // joined text: the line feed is not escaped.
      out += "<pre>";
      // Line feeds go between evidence lines and not after the last, so the pre block ends on the
      // final line's text.
      for (std::size_t i = 0; i < finding.evidence.size(); ++i) {
        if (i > 0) out += '\n';
        html_escape(finding.evidence[i], out);
      }
      out += "</pre>";
    }
    out += "</div>\n";
  }
}

// Each changed section is a details element, open by default; its summary holds the escaped name,
// the tags and the counts, and its body holds one div per diff line.
void append_section_item(const SectionDiff& section, std::string& out, TextSpill& spill) {
  out += "<details open><summary><code>";
  html_escape(section.name, out);
  out += "</code> ";
  out += status_tag(section.status);
  // A reordered tag may stand beside the added or removed tag.
  if (section.reordered) out += "<span class=\"tag warn\">reordered</span>";
  // The counts read as "+3 −1": plus sign, added count, space, minus sign, removed count.
  out += " <span class=\"cnt\">+";
  append_decimal(section.added, out);
  out += " ";
  out += kMinusSign;
  append_decimal(section.removed, out);
  out += "</span></summary><div class=\"code\">";
  for (const DiffLine& line : section.lines) {
    // Offered before each line, so a long section can be split across pieces between its lines.
    spill.offer(out);
    const LineLook look = line_look(line.kind);
    out += "<div class=\"l ";
    out += look.class_word;
    out += "\"><span>";
    out += look.marker;
    out += "</span>";
    html_escape(line.text, out);
    out += "</div>";
  }
  out += "</div></details>\n";
}

}  // namespace

// One pass gives the same text as the four passes "&", "<", ">", '"' in turn:
// no entity that a pass inserts holds a character that a later pass replaces.
void html_escape(std::string_view text, std::string& out) {
  // Plain bytes are not copied one by one: run_start marks the start of the pending plain run,
  // which is appended only when an entity interrupts it, and once more at the end. E.g. "a<b"
  // appends "a", "&lt;", then "b"; an empty text appends nothing.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Jumps to the first word that may hold a markup character, or to the end; after a checked
    // byte that needs no entity, the loop's ++i resumes the skip from the next byte.
    i = skip_plain_words(text, i);
    if (i == text.size()) break;
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      // A byte in a flagged word that is not markup stays in the pending run.
      default:
        continue;
    }
    out.append(text.data() + run_start, i - run_start);
    out += entity;
    run_start = i + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
}

// A full buffer is passed on between findings and between lines.
void report_html_in_pieces(const DiffResult& result, std::string& html, TextSpill& spill) {
  const Verdict verdict = verdict_for(result.counts);
  const Counts& counts = result.counts;

  // The head and the cards are written without any offer to the spill, so the first piece holds
  // everything up to the first finding or line.
  html += kHead;
  html += kStylesBeforeVerdictColour;
  // The colour goes between the two halves of the style sheet, inside the .verdict rule.
  html += verdict.colour;
  html += kStylesAfterVerdictColour;
  html += kBodyStart;
  html += verdict.text;
  html += "</p>\n  <p class=\"meta\">";
  // The labels are escaped; the format label and the verdict are fixed text and are appended as
  // they are.
  html_escape(result.old_label, html);
  html += " \u2192 ";
  html_escape(result.new_label, html);
  html += " \u00B7 ";
  html += format_label(result.format);
  html += "</p>\n  <div class=\"cards\">\n    <div class=\"card\"><b>";
  append_decimal(counts.sections_changed, html);
  html += "</b><span>sections changed</span></div>\n    <div class=\"card\"><b style=\"color:#2E7D4F\">+";
  append_decimal(counts.lines_added, html);
  html += "</b><span>lines added</span></div>\n    <div class=\"card\"><b style=\"color:#B3401F\">";
  html += kMinusSign;
  append_decimal(counts.lines_removed, html);
  html += "</b><span>lines removed</span></div>\n    <div class=\"card\"><b style=\"color:#B3401F\">";
  append_decimal(counts.findings_high, html);
  html += "</b><span>high findings</span></div>\n    <div class=\"card\"><b style=\"color:#9A6B34\">";
  append_decimal(counts.findings_medium, html);
  // No card shows info findings; they appear only in the findings list.
  html += "</b><span>medium findings</span></div>\n  </div>\n  ";
  append_findings_block(result.findings, html, spill);
  // The heading is written even when no section changed.
  html += "\n  <h2>Changed sections</h2>\n  ";
  for (const SectionDiff& section : result.sections) {
    // Unchanged sections are left off the page, though they remain in result.sections.
    if (section.status != SectionStatus::unchanged) append_section_item(section, html, spill);
  }
  html += "\n";
  // The footer carries the version and closes the wrap div, the body and the html element.
  html += kFooter;
}

}  // namespace pelmora

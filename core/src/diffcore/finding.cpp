/*
 * Names each severity by its lower-case word and builds a Finding, copying the rule and section
 * views into owned strings and moving the message and evidence in.
 */
#include "diffcore/finding.h"

#include <utility>

namespace pelmora {

std::string_view severity_word(Severity severity) {
  switch (severity) {
    case Severity::high:
      return "high";
    case Severity::medium:
      return "medium";
    case Severity::info:
      return "info";
  }
  // Only a value outside the enumerators gets here; it reads as the lowest severity.
  return "info";
}

Finding make_finding(Severity severity, std::string_view rule, std::string_view section, std::string message,
                     std::vector<std::string> evidence) {
  return Finding{severity, std::string(rule), std::string(section), std::move(message), std::move(evidence)};
}

}  // namespace pelmora

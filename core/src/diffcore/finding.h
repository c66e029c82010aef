// A risk finding: what changed, where, and how much it matters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Declared in sort order: high findings come first.
enum class Severity : uint8_t { high, medium, info };

std::string_view severity_word(Severity severity);  // "high", "medium", "info"

struct Finding {
  Severity severity = Severity::info;
  std::string rule;
  std::string section;
  std::string message;
  std::vector<std::string> evidence;

  bool operator==(const Finding&) const = default;
};

Finding make_finding(Severity severity, std::string_view rule, std::string_view section, std::string message,
                     std::vector<std::string> evidence);

}  // namespace pelmora

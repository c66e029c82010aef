// The fixed risk rules. Every test reads lower-cased text; evidence always
// comes from the line as written at the same position, because lower-casing can
// change a line's length.
#include "diffcore/risk_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diffcore/lowercase.h"

namespace pelmora {
namespace {

// At most this many written lines are quoted by a finding that stands for many lines: acl-added,
// acl-removed and logging-disabled.
constexpr size_t kEvidenceLimit = 6;
// The ssh-only rule quotes the first removed lines of the section, whether or not they mention
// ssh.
constexpr size_t kSshEvidenceLimit = 3;

constexpr std::string_view kAclAddedMessage = "A new access list was added — confirm it was expected.";
constexpr std::string_view kAclRemovedMessage =
    "An access list was removed — traffic it used to filter is no longer controlled here.";
constexpr std::string_view kAclReorderedMessage =
    "Rules changed order. ACLs match top-down, so reordering can change what gets allowed or blocked.";
constexpr std::string_view kWideOpenMessage = "A rule that permits all traffic was added.";
constexpr std::string_view kLoggingMessage =
    "Logging or AAA configuration was removed or disabled — you may lose the audit trail.";
constexpr std::string_view kSnmpDefaultMessage = "An SNMP community using a well-known default name was added.";
constexpr std::string_view kSnmpMessage = "An SNMP community was added or changed.";
constexpr std::string_view kPrivilegedUserMessage = "A fully-privileged user account was added.";
constexpr std::string_view kUserMessage = "A user account was added or changed.";
constexpr std::string_view kClearTextMessage = "Unencrypted management access (telnet/HTTP) was opened.";
constexpr std::string_view kSshRemovedMessage = "SSH-only management transport was removed.";
constexpr std::string_view kL2RemovedMessage = "Port security / DHCP snooping protection was removed.";
constexpr std::string_view kL2DisabledMessage = "Port security / DHCP snooping protection was disabled.";
constexpr std::string_view kEncryptionOffMessage =
    "Password encryption was turned off — secrets will be stored in plain text.";
constexpr std::string_view kEncryptionRemovedMessage = "`service password-encryption` was removed.";

// Compared for equality with the whole lower-cased line, so trailing text or an extra space makes
// a line not count.
constexpr std::string_view kPasswordEncryption = "service password-encryption";
// The trailing spaces make "logging " and "aaa " match only those whole words at the line start;
// "set system syslog" has none, so a longer word beginning with it matches too.
constexpr std::array<std::string_view, 3> kLoggingPrefixes = {"logging ", "set system syslog", "aaa "};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool starts_with_any(std::string_view text, const std::array<std::string_view, 3>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view prefix) { return text.starts_with(prefix); });
}

// Wider than the prefixes: a match anywhere in the line, so a line naming an aaa server or "no
// logging buffered" counts as evidence.
bool lower_mentions_logging(std::string_view lower) {
  return contains(lower, "logging") || contains(lower, "aaa") || contains(lower, "syslog");
}

// Tests a lower-cased name; most forms must open it, but "firewall filter" may stand anywhere. A
// name of just "firewall" fails, since that prefix needs its trailing space.
bool is_access_list_section(std::string_view lower_name) {
  return lower_name.starts_with("ip access-list") || lower_name.starts_with("access-list") ||
         lower_name.starts_with("ipv6 access-list") || lower_name.starts_with("firewall ") ||
         contains(lower_name, "firewall filter");
}

// The added or removed lines of one section as written, and their lower-case
// forms position for position. The written lines are views into the caller's
// records: they are copied only into the evidence of a raised finding.
struct LineList {
  std::vector<std::string_view> written;
  std::vector<std::string> lower;

  // The matcher sees only the lower-case forms, never the written text.
  template <typename Predicate>
  bool any(Predicate matches) const {
    return std::any_of(lower.begin(), lower.end(), [&](const std::string& line) { return matches(line); });
  }

  // The first `limit` written lines in section order, copied into owned strings; fewer when the
  // list is shorter, e.g. limit 6 over 2 lines gives 2.
  std::vector<std::string> first_written(size_t limit) const {
    const size_t count = std::min(limit, written.size());
    return std::vector<std::string>(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(count));
  }
};

// Keeps the lines of `kind` in section order, then lower-cases them together; a throw from
// lower-casing leaves assess_risks with no findings returned.
LineList collect_lines(const SectionDiff& section, LineKind kind) {
  LineList list;
  for (const DiffLine& line : section.lines) {
    if (line.kind == kind) list.written.push_back(line.text);
  }
  list.lower = lowercase_all(list.written);
  return list;
}

// Applies the rules to one changed section, appending findings in rule order.
class SectionAssessment {
 public:
  // Both line lists are collected and lower-cased once, so every rule reads the same lists; the
  // section and findings vector are held by reference and must outlive the assessment.
  SectionAssessment(const SectionDiff& section, std::vector<Finding>& findings)
      : section_(section),
        findings_(findings),
        added_(collect_lines(section, LineKind::added)),
        removed_(collect_lines(section, LineKind::removed)) {}

  // This call order is the order of findings within a section, which the stable sort in
  // assess_risks keeps among equal severities.
  void run() {
    check_access_list();
    check_wide_open_permit();
    check_logging();
    check_snmp_community();
    check_user_accounts();
    check_clear_text_management();
    check_ssh_only_removed();
    check_layer2_protection_removed();
    check_layer2_protection_disabled();
    check_encryption_turned_off();
    check_encryption_removed();
  }

 private:
  // The section name and message are copied into the finding, so it does not depend on the
  // section's lifetime.
  void raise(Severity severity, std::string_view rule, std::string_view message, std::vector<std::string> evidence) {
    findings_.push_back(make_finding(severity, rule, section_.name, std::string(message), std::move(evidence)));
  }

  // One finding per line of `list` whose lower-case form matches.
  template <typename Predicate>
  void raise_per_line(const LineList& list, Severity severity, std::string_view rule, std::string_view message,
                      Predicate matches) {
    // Each matching line raises its own finding quoting only that line, e.g. two added "permit ip
    // any any" lines give two high findings.
    for (size_t i = 0; i < list.lower.size(); ++i) {
      if (matches(list.lower[i])) raise(severity, rule, message, {std::string(list.written[i])});
    }
  }

  void check_access_list() {
    if (!is_access_list_section(to_lower(section_.name))) return;
    // Added and removed sections quote their first six lines; a modified section can raise only
    // the reorder finding.
    if (section_.status == SectionStatus::added) {
      raise(Severity::medium, "acl-added", kAclAddedMessage, added_.first_written(kEvidenceLimit));
    } else if (section_.status == SectionStatus::removed) {
      raise(Severity::high, "acl-removed", kAclRemovedMessage, removed_.first_written(kEvidenceLimit));
    }
    // Read whatever the status is, so an added or removed section flagged as reordered raises both
    // findings.
    if (section_.reordered) raise(Severity::high, "acl-reordered", kAclReorderedMessage, {});
  }

  void check_wide_open_permit() {
    raise_per_line(added_, Severity::high, "wide-open-permit", kWideOpenMessage, [](std::string_view line) {
      return contains(line, "permit ip any any") || contains(line, "permit tcp any any") ||
             (contains(line, "then accept") && contains(line, "0.0.0.0/0"));
    });
  }

  void check_logging() {
    // Two triggers: an added line turning logging or AAA off, or a removed line with a logging
    // prefix while no added line has one; removing "logging buffered 4096" and adding "logging
    // buffered 8192" raises nothing.
    const bool disabled =
        added_.any([](std::string_view line) { return line.starts_with("no logging") || line.starts_with("no aaa"); });
    const auto has_logging_prefix = [](std::string_view line) { return starts_with_any(line, kLoggingPrefixes); };
    const bool removed_without_replacement = removed_.any(has_logging_prefix) && !added_.any(has_logging_prefix);
    if (!disabled && !removed_without_replacement) return;

    // Removed lines first, then added ones; the limit is checked before each line, so at most six
    // lines are quoted in all.
    std::vector<std::string> evidence;
    for (const LineList* list : {&removed_, &added_}) {
      for (size_t i = 0; i < list->lower.size() && evidence.size() < kEvidenceLimit; ++i) {
        if (lower_mentions_logging(list->lower[i])) evidence.emplace_back(list->written[i]);
      }
    }
    raise(Severity::high, "logging-disabled", kLoggingMessage, std::move(evidence));
  }

  // Each added community line raises exactly one finding: high when " public" or " private"
  // appears after a space anywhere, which a longer name beginning with those words also matches,
  // medium otherwise.
  void check_snmp_community() {
    for (size_t i = 0; i < added_.lower.size(); ++i) {
      const std::string_view line = added_.lower[i];
      if (!line.starts_with("snmp-server community") && !line.starts_with("set snmp community")) continue;
      if (contains(line, " public") || contains(line, " private")) {
        raise(Severity::high, "snmp-community", kSnmpDefaultMessage, {std::string(added_.written[i])});
      } else {
        raise(Severity::medium, "snmp-community", kSnmpMessage, {std::string(added_.written[i])});
      }
    }
  }

  // Each added user line raises at most one finding, and the privileged test wins over the plain
  // one.
  void check_user_accounts() {
    for (size_t i = 0; i < added_.lower.size(); ++i) {
      const std::string_view line = added_.lower[i];
      // "username" needs no space here: any username-like line with privilege 15 counts.
      const bool privileged = (line.starts_with("username") && contains(line, "privilege 15")) ||
                              (line.starts_with("set system login user") && contains(line, "class super-user"));
      if (privileged) {
        raise(Severity::high, "privileged-user-added", kPrivilegedUserMessage, {std::string(added_.written[i])});
      } else if (line.starts_with("username ") || line.starts_with("set system login user")) {
        raise(Severity::medium, "user-added", kUserMessage, {std::string(added_.written[i])});
      }
    }
  }

  void check_clear_text_management() {
    // Only "ip http server" must be the whole line; the others match as substring or prefix, so
    // "transport input telnet ssh" counts too.
    raise_per_line(added_, Severity::high, "insecure-mgmt", kClearTextMessage, [](std::string_view line) {
      return contains(line, "transport input telnet") || contains(line, "transport input all") ||
             line == "ip http server" || line.starts_with("set system services telnet");
    });
  }

  // Fires when a removed line names "transport input ssh" and no added line does; an added
  // "transport input ssh telnet" still counts as keeping it.
  void check_ssh_only_removed() {
    const auto mentions_ssh_only = [](std::string_view line) { return contains(line, "transport input ssh"); };
    if (removed_.any(mentions_ssh_only) && !added_.any(mentions_ssh_only)) {
      raise(Severity::high, "insecure-mgmt", kSshRemovedMessage, removed_.first_written(kSshEvidenceLimit));
    }
  }

  // A removed line that the added lines hold again (in any letter case) only moved.
  void check_layer2_protection_removed() {
    // Only an added line equal to the lower-case form cancels, so a line re-added in other letter
    // case counts as moved, while one with an extra space still raises.
    raise_per_line(removed_, Severity::high, "l2-protection-removed", kL2RemovedMessage, [this](std::string_view line) {
      if (!contains(line, "switchport port-security") && !contains(line, "ip dhcp snooping")) return false;
      return !added_.any([line](std::string_view added) { return added == line; });
    });
  }

  void check_layer2_protection_disabled() {
    // Shares its rule name with the removal check, so both kinds of finding group under one rule.
    raise_per_line(added_, Severity::high, "l2-protection-removed", kL2DisabledMessage, [](std::string_view line) {
      return line.starts_with("no switchport port-security") || line.starts_with("no ip dhcp snooping");
    });
  }

  void check_encryption_turned_off() {
    // A prefix test, so trailing text after the command still counts.
    raise_per_line(added_, Severity::high, "encryption-weakened", kEncryptionOffMessage,
                   [](std::string_view line) { return line.starts_with("no service password-encryption"); });
  }

  // The evidence is the fixed lower-case text, not the removed line as written.
  void check_encryption_removed() {
    const auto is_password_encryption = [](std::string_view line) { return line == kPasswordEncryption; };
    // Raises at most once per section, however many removed lines match.
    if (removed_.any(is_password_encryption) && !added_.any(is_password_encryption)) {
      raise(Severity::high, "encryption-weakened", kEncryptionRemovedMessage, {std::string(kPasswordEncryption)});
    }
  }

  const SectionDiff& section_;
  std::vector<Finding>& findings_;
  LineList added_;
  LineList removed_;
};

}  // namespace

// Unchanged sections are skipped; the others are assessed in input order, all appending to one
// findings vector before the single sort.
std::vector<Finding> assess_risks(const std::vector<SectionDiff>& sections) {
  std::vector<Finding> findings;
  for (const SectionDiff& section : sections) {
    if (section.status == SectionStatus::unchanged) continue;
    SectionAssessment(section, findings).run();
  }
  // Stable, so equal severities keep section, rule and line order.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.severity < b.severity; });
  return findings;
}

}  // namespace pelmora

/*
 * Tests assess_risks, which turns per-section diffs into a list of findings, each with a severity,
 * rule name, section, message and evidence lines. Helpers build diff lines whose text views live
 * in a static LineStore, and section() counts added and removed lines from the lines it is given.
 * Each test compares the whole finding list, so order and evidence both matter. The cases fix
 * which section names count as access lists, the per-line and per-section rules, case folding that
 * includes non-ASCII text, and the final sort by severity that keeps raised order within a
 * severity.
 */
#include "diffcore/risk_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Readable failure output for whole finding lists.
void PrintTo(const Finding& finding, std::ostream* out) {
  *out << "{" << severity_word(finding.severity) << " " << finding.rule << " [" << finding.section << "] \""
       << finding.message << "\" evidence:";
  // Quoting each evidence line keeps leading spaces and empty lines visible when a list comparison
  // fails.
  for (const std::string& line : finding.evidence) *out << " \"" << line << "\"";
  *out << "}";
}

namespace {

// Messages spelled with escapes, so a wrong dash in the code cannot match by accident.
const std::string kAclAdded = "A new access list was added \u2014 confirm it was expected.";
// Raised at high severity, unlike the medium finding for an added list.
const std::string kAclRemoved =
    "An access list was removed \u2014 traffic it used to filter is no longer controlled here.";
// Raised with no evidence lines, because the reordered flag on the section is the whole cause.
const std::string kAclReordered =
    "Rules changed order. ACLs match top-down, so reordering can change what gets allowed or blocked.";
const std::string kWideOpen = "A rule that permits all traffic was added.";
// Shared by every logging-disabled finding, whether it comes from an added no line or from a
// removal that nothing replaced.
const std::string kLogging =
    "Logging or AAA configuration was removed or disabled \u2014 you may lose the audit trail.";
// Both SNMP messages use the rule name snmp-community; the default-name message is high and the
// other medium, as the SNMP tests expect.
const std::string kSnmpDefault = "An SNMP community using a well-known default name was added.";
const std::string kSnmp = "An SNMP community was added or changed.";
// The privileged and plain account messages also differ in rule name: privileged-user-added
// against user-added.
const std::string kPrivilegedUser = "A fully-privileged user account was added.";
const std::string kUser = "A user account was added or changed.";
const std::string kClearText = "Unencrypted management access (telnet/HTTP) was opened.";
// Raised once per section, after the per-line clear-text findings, under the same insecure-mgmt
// rule.
const std::string kSshRemoved = "SSH-only management transport was removed.";
// Removal and disabling share the rule l2-protection-removed; only the message tells them apart.
const std::string kL2Removed = "Port security / DHCP snooping protection was removed.";
const std::string kL2Disabled = "Port security / DHCP snooping protection was disabled.";
const std::string kEncryptionOff = "Password encryption was turned off \u2014 secrets will be stored in plain text.";
// This finding's evidence is this fixed lower-case command, not the removed line as written.
const std::string kEncryptionRemoved = "`service password-encryption` was removed.";

// Lines view their texts; the texts built here are kept for the whole run.
std::string_view kept(std::string_view text) {
  // A function-local static is built on first use and lives until exit, so every view it hands out
  // stays valid across all tests in the run.
  static LineStore store;
  return store.keep(text);
}

// Each helper copies its text into the store first, so callers may pass temporaries such as
// strings built with std::to_string.
DiffLine added(std::string_view text) { return {LineKind::added, kept(text)}; }
DiffLine removed(std::string_view text) { return {LineKind::removed, kept(text)}; }
DiffLine same(std::string_view text) { return {LineKind::same, kept(text)}; }

// A named flag keeps calls to section() readable where a bare bool would not be.
enum class Reordered { no, yes };

SectionDiff section(std::string name, SectionStatus status, std::vector<DiffLine> lines,
                    Reordered reordered = Reordered::no) {
  // The counts start at zero and come from the lines, so they always agree with them: {removed,
  // same, added} gives added 1 and removed 1. Only the reordered flag is taken from the caller.
  SectionDiff diff{std::move(name), status, std::move(lines), 0, 0, reordered == Reordered::yes};
  for (const DiffLine& line : diff.lines) {
    if (line.kind == LineKind::added) ++diff.added;
    if (line.kind == LineKind::removed) ++diff.removed;
  }
  return diff;
}

// Builders for expected findings that fix the severity, so each case states only the rule,
// section, message and evidence.
Finding high(std::string rule, std::string section_name, std::string message, std::vector<std::string> evidence) {
  return {Severity::high, std::move(rule), std::move(section_name), std::move(message), std::move(evidence)};
}

Finding medium(std::string rule, std::string section_name, std::string message, std::vector<std::string> evidence) {
  return {Severity::medium, std::move(rule), std::move(section_name), std::move(message), std::move(evidence)};
}

TEST(Finding, SeverityWordsAndConstruction) {
  EXPECT_EQ(severity_word(Severity::high), "high");
  EXPECT_EQ(severity_word(Severity::medium), "medium");
  EXPECT_EQ(severity_word(Severity::info), "info");

  // make_finding must build exactly what the brace form builds, evidence order included.
  const Finding finding = make_finding(Severity::medium, "user-added", "Line VTY", "message", {"a", "b"});
  EXPECT_EQ(finding, medium("user-added", "Line VTY", "message", {"a", "b"}));
}

TEST(AssessRisks, NothingToAssess) {
  // An empty section list gives an empty finding list.
  EXPECT_TRUE(assess_risks({}).empty());
  // The status alone decides: an unchanged section is skipped whatever it holds.
  const std::vector<SectionDiff> sections = {
      section("ip access-list extended EDGE", SectionStatus::unchanged,
              {same("permit ip any any"), added("no service password-encryption"), removed("logging host 1")},
              Reordered::yes),
      section("", SectionStatus::modified, {}),
      section("", SectionStatus::added, {added(""), same("")}),
  };
  // Besides the unchanged section, an empty modified section and an added one with an empty name
  // and empty lines also give nothing: an empty name is no access list, and empty text matches no
  // line rule.
  EXPECT_TRUE(assess_risks(sections).empty());
}

TEST(AssessRisks, AddedAccessListShowsFirstSixLinesAsWritten) {
  // Ten added rules, numbered 10 to 100 and written in mixed case, so the evidence shows both the
  // six-line cap and that case is kept.
  std::vector<DiffLine> lines;
  for (int i = 1; i <= 10; ++i)
    lines.push_back(added(std::to_string(i * 10) + " Deny UDP Host 10.0.0." + std::to_string(i) + " Any"));
  const std::vector<SectionDiff> sections = {section("IP ACCESS-LIST Extended EDGE", SectionStatus::added, lines)};

  // One medium finding whose evidence is the first six added lines in order; the rules numbered 70
  // to 100 are left out.
  EXPECT_EQ(assess_risks(sections),
            std::vector<Finding>{medium(
                "acl-added", "IP ACCESS-LIST Extended EDGE", kAclAdded,
                {"10 Deny UDP Host 10.0.0.1 Any", "20 Deny UDP Host 10.0.0.2 Any", "30 Deny UDP Host 10.0.0.3 Any",
                 "40 Deny UDP Host 10.0.0.4 Any", "50 Deny UDP Host 10.0.0.5 Any", "60 Deny UDP Host 10.0.0.6 Any"})});
}

TEST(AssessRisks, RemovedAccessListLinesStillGoThroughTheLineRules) {
  // A removed access list gets a high finding whose evidence lists every removed line, here both;
  // its lines are then checked like any other section's.
  const std::vector<SectionDiff> sections = {
      section("access-list 101", SectionStatus::removed,
              {removed("access-list 101 permit ip any any"), removed("ip dhcp snooping vlan 10")})};

  // The removed permit-all line raises nothing; the removed snooping line does.
  EXPECT_EQ(assess_risks(sections),
            (std::vector<Finding>{
                high("acl-removed", "access-list 101", kAclRemoved,
                     {"access-list 101 permit ip any any", "ip dhcp snooping vlan 10"}),
                high("l2-protection-removed", "access-list 101", kL2Removed, {"ip dhcp snooping vlan 10"}),
            }));
}

TEST(AssessRisks, ReorderedAccessList) {
  // The first section's flag raises acl-reordered even though its lines only moved. The second
  // changes an address without reordering and matches no line rule, so it raises nothing.
  const std::vector<SectionDiff> sections = {
      section("firewall family inet filter EDGE", SectionStatus::modified,
              {removed("term b then discard"), same("term a then accept"), added("term b then discard")},
              Reordered::yes),
      section("ip access-list standard MGMT", SectionStatus::modified,
              {removed("10 permit 10.0.0.0 0.0.0.255"), added("10 permit 10.1.0.0 0.0.0.255")}),
  };

  EXPECT_EQ(assess_risks(sections),
            std::vector<Finding>{high("acl-reordered", "firewall family inet filter EDGE", kAclReordered, {})});
}

TEST(AssessRisks, AccessListSectionNames) {
  // Each case says whether an added section with this name counts as an access list. As these
  // cases expect, names are compared ignoring case, access-list must open the name or follow ip or
  // ipv6, firewall needs a space and a further word, and firewall filter may appear anywhere.
  struct Case {
    const char* desc;
    const char* name;
    bool access_list;
  };
  const Case cases[] = {
      {"ip access-list", "ip access-list extended EDGE", true},
      {"access-list in capitals", "ACCESS-LIST 10", true},
      {"ipv6 access-list", "Ipv6 Access-List V6", true},
      {"firewall followed by a word", "firewall x", true},
      {"firewall in capitals followed by a word", "FIREWALL Family", true},
      {"firewall filter anywhere in the name", "set firewall filter EDGE", true},
      {"just the word firewall", "firewall", false},
      {"just the word firewall, capitals", "Firewall", false},
      {"firewall glued to a word", "firewallx", false},
      {"access list named without the hyphen", "ip access list x", false},
      {"access-list not at the start", "no access-list 10", false},
      {"ordinary section", "interface GigabitEthernet0/1", false},
  };
  for (const auto& c : cases) {
    // A single remark line matches no line rule, so acl-added is the only finding that can appear.
    const auto findings = assess_risks({section(c.name, SectionStatus::added, {added("remark x")})});
    const std::vector<Finding> expected =
        c.access_list ? std::vector<Finding>{medium("acl-added", c.name, kAclAdded, {"remark x"})}
                      : std::vector<Finding>{};
    EXPECT_EQ(findings, expected) << c.desc;
  }
}

// The line rules over one modified section named "S".
struct RuleCase {
  const char* desc;
  // The lines of the single section; its added and removed counts come from section().
  std::vector<DiffLine> lines;
  // The findings expected, in exact order; empty when the case should raise nothing.
  std::vector<Finding> expected;
};

// Each case runs in its own fresh section, so findings from one case cannot reach the next.
void expect_findings(const std::vector<RuleCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(assess_risks({section("S", SectionStatus::modified, c.lines)}), c.expected) << c.desc;
  }
}

TEST(AssessRisks, PermitAllRules) {
  expect_findings({
      {"permit ip any any",
       {added(" 10 Permit IP Any Any log")},
       {high("wide-open-permit", "S", kWideOpen, {" 10 Permit IP Any Any log"})}},
      {"permit tcp any any",
       {added("permit tcp any any eq 443")},
       {high("wide-open-permit", "S", kWideOpen, {"permit tcp any any eq 443"})}},
      {"then accept with 0.0.0.0/0",
       {added("set firewall filter f term t from source-address 0.0.0.0/0 then accept")},
       {high("wide-open-permit", "S", kWideOpen,
             {"set firewall filter f term t from source-address 0.0.0.0/0 then accept"})}},
      {"then accept without 0.0.0.0/0", {added("set firewall filter f term t then accept")}, {}},
      {"permit udp any any is not listed", {added("permit udp any any")}, {}},
      {"a removed permit-all line", {removed("permit ip any any")}, {}},
      {"a same permit-all line", {same("permit ip any any")}, {}},
      {"one finding per matching line, in line order",
       {added("permit tcp any any"), added("deny ip any any"), added("PERMIT IP ANY ANY")},
       {high("wide-open-permit", "S", kWideOpen, {"permit tcp any any"}),
        high("wide-open-permit", "S", kWideOpen, {"PERMIT IP ANY ANY"})}},
  });
}

// An added no logging or no aaa line always raises. A removed logging, aaa or syslog command
// raises only when no added line brings one of them back, and logging with nothing after it does
// not count as the logging command.
TEST(AssessRisks, LoggingRemovedOrDisabled) {
  // Evidence, as the last case shows: removed lines mentioning logging, aaa or syslog come first,
  // then such added lines, capped at six. Of the seven here, logging trap 7 is dropped, and the
  // ntp and hostname lines never qualify.
  expect_findings({
      {"no logging with nothing removed",
       {added("No Logging Console")},
       {high("logging-disabled", "S", kLogging, {"No Logging Console"})}},
      {"no aaa, nothing after it", {added("no aaa")}, {high("logging-disabled", "S", kLogging, {"no aaa"})}},
      {"no logging counts even when logging is also added",
       {added("logging host 10.0.0.2"), added("no logging buffered")},
       {high("logging-disabled", "S", kLogging, {"logging host 10.0.0.2", "no logging buffered"})}},
      {"logging replaced by logging", {removed("logging host 10.0.0.1"), added("logging host 10.0.0.2")}, {}},
      {"logging replaced by aaa", {removed("logging host 10.0.0.1"), added("aaa new-model")}, {}},
      {"logging replaced by syslog", {removed("logging host 10.0.0.1"), added("set system syslog host x any any")}, {}},
      {"aaa removed with no replacement",
       {removed("aaa authentication login default local"), added("hostname core1")},
       {high("logging-disabled", "S", kLogging, {"aaa authentication login default local"})}},
      {"syslog removed qualifies through syslog",
       {removed("Set System Syslog file messages any notice")},
       {high("logging-disabled", "S", kLogging, {"Set System Syslog file messages any notice"})}},
      {"logging without the space is no prefix", {removed("logging")}, {}},
      {"logging removed with nothing added",
       {removed("logging on")},
       {high("logging-disabled", "S", kLogging, {"logging on"})}},
      {"one finding, six evidence lines, removed first, only logging lines",
       {removed("logging host 10.0.0.1"), removed("ntp server 10.0.0.9"), removed("Logging Buffered 4096"),
        removed("aaa new-model"), removed("snmp-server enable traps syslog"), added("no logging console"),
        added("hostname core1"), added("No AAA Accounting"), added("logging trap 7")},
       {high("logging-disabled", "S", kLogging,
             {"logging host 10.0.0.1", "Logging Buffered 4096", "aaa new-model", "snmp-server enable traps syslog",
              "no logging console", "No AAA Accounting"})}},
  });
}

// Only added lines that begin with the community command count, one finding each. Public or
// private after a space anywhere later gives the high default-name finding, so publicity and
// privatevlan count, while communitypublic lacks the space and gets the medium one.
TEST(AssessRisks, SnmpCommunities) {
  expect_findings({
      {"public",
       {added("snmp-server community public RO")},
       {high("snmp-community", "S", kSnmpDefault, {"snmp-server community public RO"})}},
      {"private in capitals",
       {added("SET SNMP COMMUNITY Private authorization read-write")},
       {high("snmp-community", "S", kSnmpDefault, {"SET SNMP COMMUNITY Private authorization read-write"})}},
      {"a word that begins with public",
       {added("snmp-server community publicity RO")},
       {high("snmp-community", "S", kSnmpDefault, {"snmp-server community publicity RO"})}},
      {"private later in the line",
       {added("snmp-server community c0rp RO privatevlan")},
       {high("snmp-community", "S", kSnmpDefault, {"snmp-server community c0rp RO privatevlan"})}},
      {"public without a space before it",
       {added("snmp-server communitypublic RO")},
       {medium("snmp-community", "S", kSnmp, {"snmp-server communitypublic RO"})}},
      {"another name",
       {added("snmp-server community S3cr3t RO 10")},
       {medium("snmp-community", "S", kSnmp, {"snmp-server community S3cr3t RO 10"})}},
      {"a removed community", {removed("snmp-server community public RO")}, {}},
      {"not at the start", {added("no snmp-server community public")}, {}},
  });
}

// Each added user line raises at most one finding. Privilege 15 or class super-user gives the high
// finding and stops there; otherwise a username or login user line gives the medium one. usernameX
// still counts with privilege 15 but not without it.
TEST(AssessRisks, UserAccounts) {
  expect_findings({
      {"username with privilege 15 raises only the privileged finding",
       {added("username admin privilege 15 secret 5 $1$x")},
       {high("privileged-user-added", "S", kPrivilegedUser, {"username admin privilege 15 secret 5 $1$x"})}},
      {"username in capitals",
       {added("Username Ops Privilege 15")},
       {high("privileged-user-added", "S", kPrivilegedUser, {"Username Ops Privilege 15"})}},
      {"username glued to a name, privilege 15",
       {added("usernameX privilege 15")},
       {high("privileged-user-added", "S", kPrivilegedUser, {"usernameX privilege 15"})}},
      {"username glued to a name, no privilege", {added("usernameX secret 0 x")}, {}},
      {"username without privilege 15",
       {added("username ops privilege 1 secret x")},
       {medium("user-added", "S", kUser, {"username ops privilege 1 secret x"})}},
      {"junos super-user",
       {added("set system login user bob class super-user")},
       {high("privileged-user-added", "S", kPrivilegedUser, {"set system login user bob class super-user"})}},
      {"junos other class",
       {added("set system login user bob class read-only")},
       {medium("user-added", "S", kUser, {"set system login user bob class read-only"})}},
      {"a removed user", {removed("username admin privilege 15")}, {}},
  });
}

// A removed transport input ssh raises the SSH message once per section when no added line still
// offers ssh. It comes after the per-line findings, and its evidence is the first three removed
// lines, skipping unchanged ones, so length 0, the fourth, is left out.
TEST(AssessRisks, ClearTextManagement) {
  // Transport input followed directly by telnet or all, an ip http server line that is exactly
  // that text in any case, and set system services telnet each raise on the line that adds them.
  expect_findings({
      {"telnet transport",
       {added(" transport input telnet ssh")},
       {high("insecure-mgmt", "S", kClearText, {" transport input telnet ssh"})}},
      {"all transports",
       {added("Transport Input All")},
       {high("insecure-mgmt", "S", kClearText, {"Transport Input All"})}},
      {"exact http server, any case",
       {added("IP HTTP SERVER")},
       {high("insecure-mgmt", "S", kClearText, {"IP HTTP SERVER"})}},
      {"http server with more after it", {added("ip http server port 8080")}, {}},
      {"http server with a trailing space", {added("ip http server ")}, {}},
      {"secure server", {added("ip http secure-server")}, {}},
      {"junos telnet",
       {added("set system services telnet connection-limit 5")},
       {high("insecure-mgmt", "S", kClearText, {"set system services telnet connection-limit 5"})}},
      {"ssh kept alongside another transport",
       {removed("transport input ssh"), added("transport input ssh telnet")},
       {}},
      {"ssh replaced by telnet: per-line finding first, then the section one",
       {removed("transport input ssh"), removed("exec-timeout 5 0"), same("login local"), removed("access-class 10 in"),
        removed("length 0"), added("transport input telnet")},
       {high("insecure-mgmt", "S", kClearText, {"transport input telnet"}),
        high("insecure-mgmt", "S", kSshRemoved, {"transport input ssh", "exec-timeout 5 0", "access-class 10 in"})}},
      {"ssh removed, fewer than three removed lines",
       {removed("Transport Input SSH")},
       {high("insecure-mgmt", "S", kSshRemoved, {"Transport Input SSH"})}},
  });
}

// Each removed port-security or DHCP snooping line raises on its own unless some added line equals
// it ignoring case; a longer added line does not cover it. Added lines starting with no and one of
// these commands raise the disabled message instead.
TEST(AssessRisks, LayerTwoProtection) {
  expect_findings({
      {"port security removed",
       {removed("switchport port-security maximum 2")},
       {high("l2-protection-removed", "S", kL2Removed, {"switchport port-security maximum 2"})}},
      {"port security moved, in another case",
       {removed("Switchport Port-Security"), added("switchport port-security")},
       {}},
      {"snooping changed, not moved",
       {removed("ip dhcp snooping"), added("ip dhcp snooping vlan 10")},
       {high("l2-protection-removed", "S", kL2Removed, {"ip dhcp snooping"})}},
      {"each removed line on its own",
       {removed("ip dhcp snooping trust"), removed("switchport port-security"), removed("ip dhcp snooping vlan 5"),
        added("ip dhcp snooping trust")},
       {high("l2-protection-removed", "S", kL2Removed, {"switchport port-security"}),
        high("l2-protection-removed", "S", kL2Removed, {"ip dhcp snooping vlan 5"})}},
      {"port security disabled",
       {added("No Switchport Port-Security")},
       {high("l2-protection-removed", "S", kL2Disabled, {"No Switchport Port-Security"})}},
      {"snooping disabled",
       {added("no ip dhcp snooping vlan 10")},
       {high("l2-protection-removed", "S", kL2Disabled, {"no ip dhcp snooping vlan 10"})}},
  });
}

// Adding no service password-encryption raises the off message. Removing a line equal to service
// password-encryption ignoring case, with none added back, raises the removed one, and a trailing
// space makes it a different line. When both happen, off comes first.
TEST(AssessRisks, PasswordEncryption) {
  expect_findings({
      {"turned off",
       {added("no service password-encryption")},
       {high("encryption-weakened", "S", kEncryptionOff, {"no service password-encryption"})}},
      {"removed in capitals: the evidence is the fixed lower-case text",
       {removed("SERVICE PASSWORD-ENCRYPTION")},
       {high("encryption-weakened", "S", kEncryptionRemoved, {"service password-encryption"})}},
      {"removed and added back", {removed("SERVICE PASSWORD-ENCRYPTION"), added("service password-encryption")}, {}},
      {"a longer removed line", {removed("service password-encryption ")}, {}},
      {"turned off and removed: rule order",
       {removed("service password-encryption"), added("no service password-encryption")},
       {high("encryption-weakened", "S", kEncryptionOff, {"no service password-encryption"}),
        high("encryption-weakened", "S", kEncryptionRemoved, {"service password-encryption"})}},
  });
}

// Matching ignores case through full Unicode lower-casing, yet evidence must stay exactly as
// written even where the lower-case copy is longer, and one such line must not shift matches in
// the next.
TEST(AssessRisks, NonAsciiTextKeepsEvidenceAsWritten) {
  // U+0130 lower-cases to three bytes from two, so the lower-case line is longer
  // than the line as written; Greek capitals need the final-sigma form.
  expect_findings({
      {"longer lower-case form before the pattern",
       {added("remark \u0130STANBUL \u0130\u0130 PERMIT IP ANY ANY")},
       {high("wide-open-permit", "S", kWideOpen, {"remark \u0130STANBUL \u0130\u0130 PERMIT IP ANY ANY"})}},
      {"positions stay aligned after a non-ASCII line",
       {added("description \u039F\u0394\u039F\u03A3 \u0130"), added("Permit TCP Any Any")},
       {high("wide-open-permit", "S", kWideOpen, {"Permit TCP Any Any"})}},
      {"a moved line matched through the full mapping",
       {removed("IP DHCP SNOOPING \u039F\u0394\u039F\u03A3"), added("ip dhcp snooping \u03BF\u03B4\u03BF\u03C2")},
       {}},
      {"Greek capital alpha is not a", {removed("\u0391\u0391\u0391 new-model")}, {}},
  });
}

// Findings are raised section by section and then sorted by severity, keeping raised order among
// equals. The unchanged section adds nothing even though it holds a trigger line.
TEST(AssessRisks, SortsBySeverityKeepingRaisedOrder) {
  const std::vector<SectionDiff> sections = {
      section("Line VTY 0 4", SectionStatus::modified,
              {added("snmp-server community corp RO"), added("transport input telnet")}),
      section("unchanged", SectionStatus::unchanged, {same("no service password-encryption")}),
      section("ip access-list extended EDGE", SectionStatus::added, {added("permit ip any any")}),
      section("global", SectionStatus::modified, {added("no service password-encryption"), added("permit ip any any")}),
  };

  // Worked through: Line VTY raises its medium SNMP finding before its high telnet one, yet the
  // telnet one leads. Within global, the permit line follows the encryption line but its finding
  // comes first, so rule order, not line order, decides inside a section.
  EXPECT_EQ(assess_risks(sections),
            (std::vector<Finding>{
                high("insecure-mgmt", "Line VTY 0 4", kClearText, {"transport input telnet"}),
                high("wide-open-permit", "ip access-list extended EDGE", kWideOpen, {"permit ip any any"}),
                high("wide-open-permit", "global", kWideOpen, {"permit ip any any"}),
                high("encryption-weakened", "global", kEncryptionOff, {"no service password-encryption"}),
                medium("snmp-community", "Line VTY 0 4", kSnmp, {"snmp-server community corp RO"}),
                medium("acl-added", "ip access-list extended EDGE", kAclAdded, {"permit ip any any"}),
            }));
}

// A logging finding's evidence keeps the changed lines whose lower-case form
// holds "logging", "aaa" or "syslog" anywhere.
TEST(AssessRisks, LoggingEvidenceTestsTheLowerCaseLine) {
  struct Case {
    const char* desc;
    std::string_view line;
    bool mentions;
  };
  // An empty line and a bare log mention none of the words; xaaay counts because the check is a
  // substring test on the lower-case line.
  constexpr Case cases[] = {
      {"logging", "Logging Host 10.0.0.1", true},
      {"aaa anywhere", "no AAA new-model", true},
      {"syslog", "set system SYSLOG file x", true},
      {"inside a word", "xaaay", true},
      {"log alone", "log host", false},
      {"empty", "", false},
      {"Greek capital alpha", "\u0391\u0391\u0391", false},
      {"dotted capital I lower-cases to i and a dot", "LOGG\u0130NG", false},
  };
  for (const auto& c : cases) {
    // The removed logging on line qualifies on its own, so each case raises exactly one finding
    // and only the second evidence line varies.
    std::vector<std::string> evidence = {"logging on"};
    if (c.mentions) evidence.emplace_back(c.line);
    EXPECT_EQ(assess_risks({section("S", SectionStatus::modified, {removed("logging on"), removed(c.line)})}),
              (std::vector<Finding>{high("logging-disabled", "S", kLogging, evidence)}))
        << c.desc;
  }
}

}  // namespace
}  // namespace pelmora

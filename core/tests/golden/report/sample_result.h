// The comparison whose report files lie beside this header, and a reader for
// them. It touches every branch of the writers: each section status, a
// reordered section, an empty section, high, medium and info findings, a
// finding without evidence, and texts holding markup, quotes, an apostrophe,
// a tab, U+001F, a backslash, an em dash and a solidus.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "diffcore/diff_types.h"

namespace pelmora::report_sample {

inline DiffResult sample_result() {
  DiffResult result;
  result.old_label = "R1 <old> & \"prod\".cfg";
  result.new_label = "R1 'new'/edge.cfg";
  result.format = ConfigFormat::cisco_ios;
  result.sections = {
      {"interface GigabitEthernet0/1",
       SectionStatus::modified,
       {{LineKind::same, "description uplink — core/1"},
        {LineKind::removed, "shutdown"},
        {LineKind::added, "description \"a<b>\" & 'c'"},
        // The literal is split so that "e" is not read as a hex digit of \x1f.
        {LineKind::added,
         "remark tab\there\x1f"
         "end\\x"}},
       2,
       1,
       false},
      {"ip access-list extended MGMT",
       SectionStatus::modified,
       {{LineKind::same, "permit tcp any any eq 22"}, {LineKind::same, "deny ip any any"}},
       0,
       0,
       true},
      {"snmp-server <\"ro\"> & 'c'",
       SectionStatus::added,
       {{LineKind::added, "snmp-server community \"pub<1>\" RO"}, {LineKind::added, "snmp-server location lab"}},
       2,
       0,
       false},
      {"logging",
       SectionStatus::removed,
       {{LineKind::removed, "logging host 10.0.0.1"}, {LineKind::removed, "logging buffered 4096"}},
       0,
       2,
       false},
      {"hostname", SectionStatus::unchanged, {{LineKind::same, "hostname R1"}}, 0, 0, false},
      {"end", SectionStatus::unchanged, {}, 0, 0, false},
  };
  result.findings = {
      {Severity::high,
       "acl-reordered",
       "ip access-list extended MGMT",
       "Access list reordered — rule order decides what is permitted",
       {}},
      {Severity::high,
       "logging-removed",
       "logging",
       "Logging removed — changes are no longer recorded",
       {"logging host 10.0.0.1", "logging buffered 4096"}},
      {Severity::medium,
       "snmp-community",
       "snmp-server <\"ro\"> & 'c'",
       "SNMP community added or changed — check who can read it",
       {"snmp-server community \"pub<1>\" RO"}},
      {Severity::info, "note", "hostname", "Host name kept as 'R1' & <unchanged>", {"hostname R1"}},
  };
  result.counts = Counts{6, 4, 4, 3, 2, 1, 1};
  result.compared_at = 1718000000;
  return result;
}

// The golden files sit beside this header; the build passes no path, so it
// is found from this source file's own location.
inline std::string golden_path(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / name).string();
}

inline std::string golden_text(const std::string& name) {
  std::ifstream in(golden_path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pelmora::report_sample

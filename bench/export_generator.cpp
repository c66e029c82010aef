/*
 * Generates a synthetic old and new configuration export for benchmarking. It builds an in-memory
 * model (flat blocks for the ios kind, a tree for the junos kinds) from a seeded generator and
 * renders the old text. It then edits the same model in place with the same generator and renders
 * the new text. Because build and edit draw from one Random in a fixed order, one kind, scale and
 * seed always give the same pair. Scale multiplies the size of each large section;
 * write_export_pair stores the pair as old.cfg and new.cfg.
 */
#include "export_generator.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "util/file_ops.h"
#include "util/folders.h"
#include "util/whole_file_write.h"

namespace pelmora::bench {
namespace {

// splitmix64: small, fast and identical on every platform.
class Random {
 public:
  // next() advances the state by a fixed step and mixes it, so the sequence depends only on the
  // seed and on how many draws came before.
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // below(0) returns 0 without drawing, so it does not advance the sequence. Otherwise the result
  // lies in 0..bound-1; for example, chance(60) holds when below(100) gives 0 to 59.
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound); }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// Formats the low 32 bits as a dotted address, most significant byte first; 0x0A000000 + 5 * 256
// gives 10.0.5.0.
std::string ipv4(uint64_t value) {
  return std::to_string((value >> 24) & 255) + "." + std::to_string((value >> 16) & 255) + "." +
         std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

// Truncates, but never below 1: with scale 0.1, a count of 2500 gives 250, and a count of 150 at
// scale 0.0001 gives 1.
std::size_t scaled(double scale, std::size_t count) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(count) * scale));
}

// ---- Cisco IOS -------------------------------------------------------------

struct IosBlock {
  std::string header;
  std::vector<std::string> children;
};

// Random draws happen in a fixed order, so moving or adding a draw changes every later value and
// with it both texts. The first twelve blocks are fixed statements, which edit_ios relies on.
std::vector<IosBlock> build_ios(double scale, Random& random) {
  std::vector<IosBlock> blocks;
  const auto statement = [&](std::string line) { blocks.push_back({std::move(line), {}}); };
  statement("version 15.2");
  statement("service timestamps debug datetime msec");
  statement("service timestamps log datetime msec");
  statement("service password-encryption");
  statement("hostname core-sw-01");
  statement("boot-start-marker");
  statement("boot-end-marker");
  statement("logging buffered 64000");
  statement("logging host 192.0.2.50");
  statement("aaa new-model");
  statement("aaa authentication login default group tacacs+ local");
  statement("aaa accounting exec default start-stop group tacacs+");
  for (int i = 0; i < 8; ++i)
    statement("username netops" + std::to_string(i) + " privilege 5 secret 5 $1$mERr$hx5rVt7rPNoS4wqbXKX7m0");
  // VLANs are numbered from 10, and each interface picks one of them at random.
  const std::size_t vlans = scaled(scale, 2500);
  for (std::size_t v = 0; v < vlans; ++v)
    blocks.push_back({"vlan " + std::to_string(10 + v), {"name VLAN-" + std::to_string(10 + v)}});
  const std::size_t interfaces = scaled(scale, 4500);
  for (std::size_t i = 0; i < interfaces; ++i) {
    // Interfaces go 48 per module: i = 50 gives GigabitEthernet2/0/3.
    IosBlock block{"interface GigabitEthernet" + std::to_string(1 + i / 48) + "/0/" + std::to_string(1 + i % 48), {}};
    block.children.push_back("description access port " + std::to_string(i) + " rack " +
                             std::to_string(random.below(90)));
    block.children.push_back("switchport access vlan " + std::to_string(10 + random.below(vlans)));
    block.children.push_back("switchport mode access");
    if (random.chance(60)) {
      block.children.push_back("switchport port-security");
      block.children.push_back("switchport port-security maximum 2");
      block.children.push_back("switchport port-security violation restrict");
    }
    block.children.push_back("spanning-tree portfast");
    block.children.push_back("ip dhcp snooping limit rate 20");
    if (random.chance(10)) block.children.push_back("shutdown");
    blocks.push_back(std::move(block));
  }
  const std::size_t acls = scaled(scale, 150);
  for (std::size_t a = 0; a < acls; ++a) {
    IosBlock block{"ip access-list extended ACL-" + std::to_string(1000 + a), {}};
    // Each ACL gets 300 to 499 entries with sequence numbers 10, 20, 30 and so on.
    const std::size_t entries = 300 + random.below(200);
    for (std::size_t e = 0; e < entries; ++e) {
      // The source is a /24 whose first octet ranges from 10 to 25, since below(1 << 20) * 256 can
      // add up to just under 0x10000000.
      block.children.push_back(std::to_string(10 * (e + 1)) + (random.chance(85) ? " permit tcp " : " deny ip ") +
                               ipv4(0x0A000000 + random.below(1 << 20) * 256) + " 0.0.0.255 any eq " +
                               std::to_string(1 + random.below(65000)));
    }
    blocks.push_back(std::move(block));
  }
  const std::size_t routes = scaled(scale, 45000);
  for (std::size_t r = 0; r < routes; ++r) {
    statement("ip route " + ipv4(0x0A000000 + r * 256) + " 255.255.255.0 " + ipv4(0xC0000201 + random.below(16)));
  }
  const std::size_t prefixes = scaled(scale, 45000);
  for (std::size_t p = 0; p < prefixes; ++p) {
    // Lists hold 80 entries each, with sequence 5 to 400: p = 85 gives PL-1 seq 30.
    statement("ip prefix-list PL-" + std::to_string(p / 80) + " seq " + std::to_string(5 * (p % 80 + 1)) + " permit " +
              ipv4(0xAC100000 + p * 256) + "/24 le 28");
  }
  statement("snmp-server community n0c-r3ad RO");
  statement("snmp-server location dc1-row4");
  blocks.push_back({"line con 0", {"logging synchronous"}});
  blocks.push_back({"line vty 0 4", {"access-class ACL-1000 in", "transport input ssh"}});
  statement("ntp server 192.0.2.123");
  statement("end");
  return blocks;
}

// Positions are collected before any edit, which is safe because these two loops change only
// children, never the block list. The same interface or ACL may be picked more than once.
void edit_ios(std::vector<IosBlock>& blocks, Random& random) {
  std::vector<std::size_t> interfaces, acls;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].header.rfind("interface ", 0) == 0) interfaces.push_back(i);
    if (blocks[i].header.rfind("ip access-list", 0) == 0) acls.push_back(i);
  }
  for (int n = 0; n < 150; ++n) {
    auto& block = blocks[interfaces[random.below(interfaces.size())]];
    // children[0] is always the description line, since build_ios adds it first.
    block.children[0] = "description changed in window " + std::to_string(n);
    if (n % 5 == 0) block.children.push_back("shutdown");
    // Every interface starts with at least five children. The size guard keeps index 3 valid after
    // earlier erasures.
    if (n % 7 == 0 && block.children.size() > 4) block.children.erase(block.children.begin() + 3);
  }
  for (int n = 0; n < 60; ++n) {
    auto& children = blocks[acls[random.below(acls.size())]].children;
    // at lies in 0..size-2, so the swap's at + 1 stays in range; ACLs start with at least 300
    // entries, far more than 60 edits remove.
    const std::size_t at = random.below(children.size() - 1);
    if (n % 3 == 0) {
      std::swap(children[at], children[at + 1]);  // reordered entries
    } else if (n % 3 == 1) {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), "5 permit udp any any eq 514");
    } else {
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  // Rebuilding into a new vector avoids erasing from the middle of a large one. Up to 120 route or
  // prefix-list lines are touched, each with a 1 in 100 chance. Odd-numbered touches add a renamed
  // copy just before the original; even-numbered ones drop the original.
  std::vector<IosBlock> kept;
  kept.reserve(blocks.size() + 100);
  std::size_t route_edits = 0;
  for (auto& block : blocks) {
    const bool route = block.header.rfind("ip route ", 0) == 0 || block.header.rfind("ip prefix-list ", 0) == 0;
    if (route && route_edits < 120 && random.chance(1)) {
      ++route_edits;
      if (route_edits % 2 == 0) continue;  // removed
      kept.push_back({block.header + " name added-" + std::to_string(route_edits), {}});
    }
    kept.push_back(std::move(block));
  }
  blocks = std::move(kept);
  // Each insert goes to index 12, so the three lines end up as ip http server, then the public
  // community, then the breakglass user, just after the twelve fixed statements and before the
  // first username.
  blocks.insert(blocks.begin() + 12, {"username breakglass privilege 15 secret 5 $1$x$y", {}});
  blocks.insert(blocks.begin() + 12, {"snmp-server community public RO", {}});
  blocks.insert(blocks.begin() + 12, {"ip http server", {}});
}

std::string render_ios(const std::vector<IosBlock>& blocks) {
  // The banner lines are fixed text, identical in the old and new export.
  std::string out = "Building configuration...\n\nCurrent configuration : 8812345 bytes\n!\n";
  out += "! Last configuration change at 10:00:00 UTC Mon Dec 7 2026\n!\n";
  for (const auto& block : blocks) {
    out += block.header;
    out += '\n';
    for (const auto& child : block.children) {
      out += ' ';
      out += child;
      out += '\n';
    }
    if (!block.children.empty()) out += "!\n";
  }
  return out;
}

// ---- Junos -------------------------------------------------------------------

struct JunosNode {
  // is_leaf marks a statement line. A block with no children renders as a bare statement too, as
  // telnet does after edit_junos.
  std::string name;  // a leaf statement when children is empty and is_leaf
  bool is_leaf = false;
  std::vector<JunosNode> children;
  // Maps a block name to a position hint. Only child() fills it, and leaves are never indexed, so
  // duplicate leaf lines are allowed.
  std::unordered_map<std::string, std::size_t> index;

  // Finds or adds the child block `child_name`. Every block is added here, so
  // a name missing from the index is new; edits that move or erase children
  // leave positions stale, so every hit is checked.
  JunosNode& child(const std::string& child_name) {
    const auto hint = index.find(child_name);
    if (hint != index.end() && hint->second < children.size() && !children[hint->second].is_leaf &&
        children[hint->second].name == child_name) {
      return children[hint->second];
    }
    // The scan runs only for names already in the index, which belong to blocks that were moved or
    // erased. A name missing from the index skips it.
    for (std::size_t i = 0; hint != index.end() && i < children.size(); ++i) {
      if (!children[i].is_leaf && children[i].name == child_name) {
        hint->second = i;
        return children[i];
      }
    }
    // Reached for new names, and for indexed names whose block was erased; such a block is created
    // again at the end.
    index[child_name] = children.size();
    children.push_back({child_name, false, {}, {}});
    return children.back();
  }

  void leaf(std::string statement) { children.push_back({std::move(statement), true, {}, {}}); }
};

JunosNode build_junos(double scale, Random& random) {
  JunosNode root;
  root.leaf("version 21.4R3.15");
  auto& system = root.child("system");
  system.leaf("host-name edge-mx-01");
  system.child("services").child("ssh").leaf("root-login deny");
  system.child("syslog").child("host 192.0.2.50").leaf("any notice");
  for (int u = 0; u < 8; ++u) {
    // login and each user are found again through the index on later turns, so every user lands in
    // one login block.
    auto& user = system.child("login").child("user netops" + std::to_string(u));
    user.leaf("class operator");
    user.child("authentication").leaf("encrypted-password \"$6$abc$def\"");
  }
  auto& interfaces = root.child("interfaces");
  const std::size_t ports = scaled(scale, 8000);
  for (std::size_t i = 0; i < ports; ++i) {
    // Ports are named ge-a/b/c with 480 per a, 10 groups of 48 per b and 48 per c: i = 500 gives
    // ge-1/0/20.
    auto& port = interfaces.child("ge-" + std::to_string(i / 480) + "/" + std::to_string(i / 48 % 10) + "/" +
                                  std::to_string(i % 48));
    port.leaf("description \"customer " + std::to_string(i) + "\"");
    port.leaf("mtu 9192");
    auto& unit = port.child("unit 0");
    unit.leaf("description \"unit of " + std::to_string(i) + "\"");
    unit.child("family inet").leaf("address " + ipv4(0x0A000000 + i * 4 + 1) + "/30");
    if (random.chance(30)) unit.child("family inet").leaf("filter input FILTER-" + std::to_string(random.below(100)));
  }
  auto& filters = root.child("firewall").child("family inet");
  const std::size_t filter_count = scaled(scale, 180);
  for (std::size_t f = 0; f < filter_count; ++f) {
    auto& filter = filters.child("filter FILTER-" + std::to_string(f));
    // Every filter has 100 terms, each a from block with two leaves and a then block with one.
    for (std::size_t t = 0; t < 100; ++t) {
      auto& term = filter.child("term T" + std::to_string(t));
      term.child("from").leaf("source-address " + ipv4(0x0A000000 + random.below(1 << 20) * 256) + "/24");
      term.child("from").leaf("destination-port " + std::to_string(1 + random.below(65000)));
      term.child("then").leaf(random.chance(80) ? "accept" : "discard");
    }
  }
  auto& statics = root.child("routing-options").child("static");
  const std::size_t routes = scaled(scale, 50000);
  for (std::size_t r = 0; r < routes; ++r) {
    statics.child("route " + ipv4(0x0B000000 + r * 256) + "/24")
        .leaf("next-hop " + ipv4(0xC0000201 + random.below(16)));
  }
  auto& prefix_lists = root.child("policy-options");
  const std::size_t prefixes = scaled(scale, 50000);
  for (std::size_t p = 0; p < prefixes; ++p) {
    prefix_lists.child("prefix-list PL-" + std::to_string(p / 80)).leaf(ipv4(0xAC100000 + p * 256) + "/24");
  }
  root.child("snmp").child("community n0c-r3ad").leaf("authorization read-only");
  return root;
}

// Interface ports are all blocks, and their first child is the description leaf, renamed here
// directly. Leaves are not indexed, so no hint goes stale.
void edit_junos(JunosNode& root, Random& random) {
  auto& interfaces = root.child("interfaces").children;
  for (int n = 0; n < 150; ++n) {
    auto& port = interfaces[random.below(interfaces.size())];
    port.children[0].name = "description \"changed in window " + std::to_string(n) + "\"";
    if (n % 5 == 0) port.leaf("disable");
  }
  auto& filters = root.child("firewall").child("family inet").children;
  for (int n = 0; n < 60; ++n) {
    auto& terms = filters[random.below(filters.size())].children;
    // at lies in 0..size-2 for the swap. Swapping or erasing terms makes the filter's index hints
    // stale, which is why child() checks each hit.
    const std::size_t at = random.below(terms.size() - 1);
    if (n % 3 == 0) {
      std::swap(terms[at], terms[at + 1]);  // reordered terms
    } else if (n % 3 == 1) {
      // A term's then block holds one leaf, accept or discard, which becomes reject.
      terms[at].child("then").children[0].name = "reject";
    } else {
      terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  // Half the picks erase a route and half rewrite its next-hop leaf. Erasing shifts the positions
  // behind it, so a later pick may land on an already rewritten route.
  auto& routes = root.child("routing-options").child("static").children;
  for (int n = 0; n < 100; ++n) {
    const std::size_t at = random.below(routes.size());
    if (n % 2 == 0) {
      routes.erase(routes.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      routes[at].children[0].name = "next-hop 198.51.100." + std::to_string(n);
    }
  }
  root.child("system").child("login").child("user breakglass").leaf("class super-user");
  root.child("snmp").child("community public").leaf("authorization read-only");
  // Adds an empty block, which renders as the statement telnet.
  root.child("system").child("services").child("telnet");
}

// path holds the names of the enclosing blocks, each followed by a space. A leaf prints path plus
// its name, and an empty block prints path without its trailing space. For example, system,
// services, ssh and the leaf root-login deny give "set system services ssh root-login deny".
// Resizing back to mark restores path for the next sibling.
void render_set(const JunosNode& node, std::string& path, std::string& out) {
  for (const auto& child : node.children) {
    if (child.is_leaf) {
      out += "set ";
      out += path;
      out += child.name;
      out += '\n';
      continue;
    }
    const std::size_t mark = path.size();
    path += child.name;
    path += ' ';
    if (child.children.empty()) {
      out += "set ";
      out.append(path, 0, path.size() - 1);
      out += '\n';
    }
    render_set(child, path, out);
    path.resize(mark);
  }
}

// Indents four spaces per depth; leaves and empty blocks end with a semicolon, other blocks open a
// brace and close it at their own depth.
void render_hierarchical(const JunosNode& node, std::size_t depth, std::string& out) {
  for (const auto& child : node.children) {
    out.append(depth * 4, ' ');
    out += child.name;
    if (child.is_leaf || child.children.empty()) {
      out += ";\n";
      continue;
    }
    out += " {\n";
    render_hierarchical(child, depth + 1, out);
    out.append(depth * 4, ' ');
    out += "}\n";
  }
}

// Every kind other than junos_set renders hierarchically; the first line is fixed text.
std::string render_junos(const JunosNode& root, ExportKind kind) {
  std::string out = "## Last commit: 2026-12-07 10:00:00 UTC by netops\n";
  if (kind == ExportKind::junos_set) {
    std::string path;
    render_set(root, path, out);
  } else {
    render_hierarchical(root, 0, out);
  }
  return out;
}

}  // namespace

// Build and edit share one Random, so the edits continue the sequence where the build stopped.
ExportPair generate_export_pair(ExportKind kind, double scale, uint64_t seed) {
  Random random(seed);
  ExportPair pair;
  if (kind == ExportKind::cisco_ios) {
    auto blocks = build_ios(scale, random);
    pair.old_text = render_ios(blocks);
    edit_ios(blocks, random);
    pair.new_text = render_ios(blocks);
  } else {
    auto root = build_junos(scale, random);
    pair.old_text = render_junos(root, kind);
    edit_junos(root, random);
    pair.new_text = render_junos(root, kind);
  }
  return pair;
}

std::string_view export_kind_name(ExportKind kind) {
  switch (kind) {
    case ExportKind::cisco_ios:
      return "ios";
    case ExportKind::junos_set:
      return "junos-set";
    case ExportKind::junos_hierarchical:
      return "junos-hier";
  }
  // Reached only for a value outside the three named kinds.
  return "?";
}

// Inverse of export_kind_name; an unknown name gives nullopt.
std::optional<ExportKind> export_kind_named(std::string_view name) {
  for (const ExportKind kind : {ExportKind::cisco_ios, ExportKind::junos_set, ExportKind::junos_hierarchical}) {
    if (export_kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

// The folder is opened once. If that fails, the open error is reported as a failure to write
// old.cfg. old.cfg is written before new.cfg, and the first failure stops the loop, so new.cfg is
// never attempted after old.cfg fails.
Result<void> write_export_pair(const ExportPair& pair, const std::string& folder) {
  Result<FileDescriptor> opened = open_folder(folder);
  for (const auto& [name, text] : {std::pair{"old.cfg", &pair.old_text}, std::pair{"new.cfg", &pair.new_text}}) {
    Result<void> written = opened ? write_file_atomic(*opened, name, *text) : Result<void>(opened.error());
    if (!written) return wrap_error("cannot write " + join_path(folder, name), std::move(written).error());
  }
  return {};
}

}  // namespace pelmora::bench

// Writes a generated export pair as <folder>/old.cfg and <folder>/new.cfg.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "export_generator.h"

int main(int argc, char** argv) {
  using pelmora::bench::ExportKind;
  if (argc < 3) {
    std::fprintf(stderr, "usage: pelmora-genconfig ios|junos-set|junos-hier FOLDER [SCALE]\n");
    return 2;
  }
  const std::string kind_name = argv[1];
  ExportKind kind;
  if (kind_name == "ios") {
    kind = ExportKind::cisco_ios;
  } else if (kind_name == "junos-set") {
    kind = ExportKind::junos_set;
  } else if (kind_name == "junos-hier") {
    kind = ExportKind::junos_hierarchical;
  } else {
    std::fprintf(stderr, "unknown export kind %s\n", argv[1]);
    return 2;
  }
  const double scale = argc > 3 ? std::atof(argv[3]) : 1.0;
  const auto pair = pelmora::bench::generate_export_pair(kind, scale);
  const std::string folder = argv[2];
  std::ofstream(folder + "/old.cfg", std::ios::binary) << pair.old_text;
  std::ofstream(folder + "/new.cfg", std::ios::binary) << pair.new_text;
  return 0;
}

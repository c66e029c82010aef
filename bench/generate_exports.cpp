// Writes a generated export pair as <folder>/old.cfg and <folder>/new.cfg.
// Benchmarks time what it writes, so every failure ends it with a non-zero
// exit and the reason: a missing pair must never pass for a fast run.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "export_generator.h"

namespace {

constexpr const char* kUsage = "usage: pelmora-genconfig ios|junos-set|junos-hier FOLDER [SCALE]\n";

// A finite number above zero, written whole; nothing for any other text.
std::optional<double> scale_from(std::string_view text) {
  double scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(scale) || scale <= 0) {
    return std::nullopt;
  }
  return scale;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::optional<pelmora::bench::ExportKind> kind = pelmora::bench::export_kind_named(argv[1]);
  if (!kind) {
    std::fprintf(stderr, "unknown export kind `%s`\n%s", argv[1], kUsage);
    return 2;
  }
  const std::optional<double> scale = argc > 3 ? scale_from(argv[3]) : 1.0;
  if (!scale) {
    std::fprintf(stderr, "invalid scale `%s`: expected a number above 0\n", argv[3]);
    return 2;
  }
  const pelmora::bench::ExportPair pair = pelmora::bench::generate_export_pair(*kind, *scale);
  const std::string folder = argv[2];
  if (const pelmora::Result<void> written = pelmora::bench::write_export_pair(pair, folder); !written) {
    std::fprintf(stderr, "%s\n", written.error().full_text().c_str());
    return 1;
  }
  return 0;
}

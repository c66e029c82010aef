/*
 * Decides what the opener may open. A URL is judged by its scheme alone. A report path is resolved
 * with realpath, together with the reports folder, and checked for containment and file name. An
 * item to reveal only has to exist. Each refusal carries the text the page is shown.
 */
#include "opener_grants.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "util/text.h"

namespace pelmora::host {
namespace {

// realpath(3); empty when the path does not exist or cannot be resolved.
std::string resolve(std::string_view path) {
  const std::string owned(path);
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(owned.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

Result<void> check_url_grant(std::string_view url) {
  const std::size_t colon = url.find(':');
  const std::string scheme = colon == std::string_view::npos ? std::string() : ascii_lower(url.substr(0, colon));
  constexpr std::array<std::string_view, 4> kAllowed = {"http", "https", "mailto", "tel"};
  for (std::string_view allowed : kAllowed) {
    if (scheme == allowed) return {};
  }
  return make_error("not allowed to open " + std::string(url) +
                    ": only http, https, mailto and tel links can be opened");
}

Result<std::string> granted_report_path(std::string_view requested, std::string_view reports_dir) {
  const Error refusal = make_error("not allowed to open " + std::string(requested) +
                                   ": only the report.html and changes.csv of a comparison can be opened");
  const std::string real = resolve(requested);
  const std::string reports = resolve(reports_dir);
  // Both paths are resolved first, so the comparison is between real paths after links and "..".
  // With reports "/r": "/r/a/report.html" passes, "/r2/report.html" fails the '/' check, and "/r"
  // itself fails the size check.
  if (real.empty() || reports.empty() || real.size() <= reports.size() + 1 ||
      real.compare(0, reports.size(), reports) != 0 || real[reports.size()] != '/') {
    return refusal;
  }
  const std::string_view name = std::string_view(real).substr(real.rfind('/') + 1);
  // Any depth inside the folder is accepted, as long as the last component is one of the two names
  // and is a regular file, not a folder.
  if ((name != "report.html" && name != "changes.csv") || !is_regular_file(real)) return refusal;
  return real;
}

Result<std::string> existing_real_path(std::string_view requested) {
  std::string real = resolve(requested);
  if (real.empty()) return make_error("cannot show " + std::string(requested) + ": it does not exist");
  return real;
}

}  // namespace pelmora::host

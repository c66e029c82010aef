// What the opener service may open for the main window. Everything here works
// on strings and the file system only, so it is tested without a display.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace pelmora::host {

// Succeeds when `url` is an http, https, mailto or tel URL; the error is the
// refusal sent to the page.
Result<void> check_url_grant(std::string_view url);

// The real path to open when `requested` resolves (links followed) to a
// report.html or changes.csv file inside `reports_dir` (itself resolved the
// same way); otherwise the refusal sent to the page.
Result<std::string> granted_report_path(std::string_view requested, std::string_view reports_dir);

// The real path of an existing file or folder, for showing it in its folder.
Result<std::string> existing_real_path(std::string_view requested);

}  // namespace pelmora::host

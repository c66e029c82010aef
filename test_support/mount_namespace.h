// Test support: runs a piece of a test in a forked child with a mount
// namespace of its own, so that what it mounts (a file system over /proc, a
// loop image) is seen by nobody else and goes away with the child, whatever
// way the child ends. Needs root; where the machine refuses, the test skips.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace pelmora::testing_support {

// A body's report that begins so means the machine refused a step (a mount,
// a loop device) rather than the code under test failing.
inline constexpr std::string_view kRefused = "refused: ";

struct NamespaceRun {
  bool ran;            // false: the machine refused a step; `report` says which
  std::string report;  // what the body returned: empty when all went well
};

// Runs `body` in the child and hands back the text it returns (empty for
// success, else what went wrong). The child ends with _exit, so the test
// process's clean-up never runs twice.
inline NamespaceRun run_in_mount_namespace(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return NamespaceRun{false, std::string("pipe: ") + std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) return NamespaceRun{false, std::string("fork: ") + std::strerror(errno)};
  if (child == 0) {
    ::close(ends[0]);
    std::string report;
    int refused = 0;
    if (::unshare(CLONE_NEWNS) != 0) {
      refused = 1;
      report = std::string("cannot make a mount namespace: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      refused = 1;
      report = std::string("cannot make the mounts private: ") + std::strerror(errno);
    } else {
      report = body();
    }
    const std::string message = std::to_string(refused) + report;
    if (::write(ends[1], message.data(), message.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (message.empty()) return NamespaceRun{true, "the child ended without a report"};
  std::string report = message.substr(1);
  if (report.starts_with(kRefused)) return NamespaceRun{false, report.substr(kRefused.size())};
  return NamespaceRun{message[0] == '0', std::move(report)};
}

// Hides /proc in the calling process's own mount namespace, as in a chroot
// or a minimal sandbox without it. Returns what went wrong, or empty.
inline std::string hide_proc() {
  if (::mount("none", "/proc", "tmpfs", 0, "size=16k") != 0) {
    return std::string(kRefused) + "cannot mount over /proc: " + std::strerror(errno);
  }
  if (::access("/proc/self/fd", F_OK) == 0) return std::string(kRefused) + "/proc/self/fd is still there";
  return "";
}

}  // namespace pelmora::testing_support

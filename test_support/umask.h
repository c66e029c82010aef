// Test support: the process's umask set for the life of a guard, and put back
// however the test ends.
#pragma once

#include <sys/stat.h>

namespace pelmora::testing_support {

class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

}  // namespace pelmora::testing_support

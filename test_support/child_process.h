// Test support: runs a program as a child process with a chosen environment
// and captures what it prints.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.h"

extern char** environ;

namespace pelmora::testing_support {

struct ChildRun {
  int exit_code;  // -1 when the child did not start or did not exit normally
  std::string out;
  std::string err;
};

// This process's environment with each "NAME=value" of `overrides` in place
// of the variable of that name.
inline std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::vector<std::string> words = overrides;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    bool overridden = false;
    for (const std::string& override_word : overrides) {
      const std::string_view name = std::string_view(override_word).substr(0, override_word.find('=') + 1);
      overridden = overridden || text.starts_with(name);
    }
    if (!overridden) words.emplace_back(text);
  }
  return words;
}

// Runs `argv` (the program is looked up on PATH unless it holds a slash) with
// exactly `environment`; standard output and error pass through files in
// `io_folder`, so a child that prints much cannot block on a full pipe.
inline ChildRun run_child(std::vector<std::string> argv_words, std::vector<std::string> environment,
                          const std::filesystem::path& io_folder) {
  std::vector<char*> argv;
  for (std::string& word : argv_words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (std::string& word : environment) env.push_back(word.data());
  env.push_back(nullptr);

  const std::string out_path = (io_folder / "stdout").string();
  const std::string err_path = (io_folder / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return ChildRun{-1, "", std::string("cannot start the child: ") + std::strerror(spawned)};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ChildRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_bytes(out_path), read_bytes(err_path)};
}

}  // namespace pelmora::testing_support

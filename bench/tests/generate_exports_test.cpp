// pelmora-genconfig as the benchmarks run it: the pair it writes, and every
// failure reported with a non-zero exit rather than taken for a fast run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "export_generator.h"
#include "file_bytes.h"
#include "temp_folder.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildRun;
using testing_support::read_bytes;
using testing_support::run_child;
using testing_support::TempFolder;
using testing_support::write_bytes;

// The path of the built tool, given by the build as a define.
constexpr const char* kGenconfig = PELMORA_GENCONFIG_PATH;
// Must match the tool's usage text byte for byte, since stderr is compared exactly.
constexpr const char* kUsage = "usage: pelmora-genconfig ios|junos-set|junos-hier FOLDER [SCALE]\n";

class Genconfig : public ::testing::Test {
 protected:
  // The tool's path becomes the first argument; its output goes to io_, separate from work_, where
  // the files are written.
  ChildRun run(std::vector<std::string> args) {
    args.insert(args.begin(), kGenconfig);
    return run_child(std::move(args), testing_support::environment_with({}), io_.path());
  }

  TempFolder io_;    // the child's output
  TempFolder work_;  // where it writes
};

TEST_F(Genconfig, WritesThePairOfEachKind) {
  for (const auto kind :
       {bench::ExportKind::cisco_ios, bench::ExportKind::junos_set, bench::ExportKind::junos_hierarchical}) {
    const std::string name(bench::export_kind_name(kind));
    const fs::path folder = work_.path() / name;
    fs::create_directory(folder);
    // A scale of 0.01 keeps each export small; the files must equal an in-process generation at
    // the same scale and the default seed, so the tool must use that seed.
    const ChildRun result = run({name, folder.string(), "0.01"});
    EXPECT_EQ(result.exit_code, 0) << name << ": " << result.err;
    EXPECT_EQ(result.err, "") << name;
    const bench::ExportPair expected = bench::generate_export_pair(kind, 0.01);
    EXPECT_EQ(read_bytes(folder / "old.cfg"), expected.old_text) << name;
    EXPECT_EQ(read_bytes(folder / "new.cfg"), expected.new_text) << name;
  }
}

TEST_F(Genconfig, FailsWithTheReasonAndWritesNothing) {
  const std::string here = work_.path().string();
  const std::string missing = work_ / "missing";
  const std::string plain_file = work_ / "plain";
  write_bytes(plain_file, "not a folder");
  const auto bad_scale = [](const std::string& scale) {
    return "invalid scale `" + scale + "`: expected a number above 0\n";
  };
  struct Case {
    const char* desc;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // Write failures exit 1 with the system's message and error number; usage errors exit 2. "0.5x"
  // parses as 0.5 but leaves text behind, and "inf" parses as infinity, which the finiteness check
  // rejects.
  const Case cases[] = {
      {"a folder that does not exist",
       {"ios", missing, "0.01"},
       1,
       "cannot write " + missing + "/old.cfg: No such file or directory (os error 2)\n"},
      {"a file in place of the folder",
       {"junos-set", plain_file, "0.01"},
       1,
       "cannot write " + plain_file + "/old.cfg: Not a directory (os error 20)\n"},
      {"an unknown kind", {"cisco", here, "0.01"}, 2, std::string("unknown export kind `cisco`\n") + kUsage},
      {"no folder", {"ios"}, 2, kUsage},
      {"too many words", {"ios", here, "1", "2"}, 2, kUsage},
      {"a scale that is no number", {"ios", here, "big"}, 2, bad_scale("big")},
      {"a scale with trailing text", {"ios", here, "0.5x"}, 2, bad_scale("0.5x")},
      {"a scale of zero", {"ios", here, "0"}, 2, bad_scale("0")},
      {"a negative scale", {"ios", here, "-1"}, 2, bad_scale("-1")},
      {"a scale that is not finite", {"ios", here, "inf"}, 2, bad_scale("inf")},
  };
  for (const Case& c : cases) {
    const ChildRun result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.desc;
    EXPECT_EQ(result.err, c.err) << c.desc;
    // Every failure leaves stdout empty.
    EXPECT_EQ(result.out, "") << c.desc;
  }
  // No failure writes anything: the missing folder is not made, the plain file is unchanged, and
  // the runs aimed at work_ itself leave no pair there.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(read_bytes(plain_file), "not a folder");
  EXPECT_FALSE(fs::exists(work_.path() / "old.cfg"));
  EXPECT_FALSE(fs::exists(work_.path() / "new.cfg"));
}

}  // namespace
}  // namespace pelmora

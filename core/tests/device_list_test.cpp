/*
 * Checks the device listing at library level: how a device summary is written as compact JSON, and
 * how list_device_summaries reads the devices folder inside a temporary data folder. Each fixture
 * case builds its own folders under home_ before it calls the listing, so the listing sees only
 * what that case made.
 */
#include "library/device_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "file_bytes.h"
#include "json_text.h"
#include "temp_folder.h"

namespace pelmora {
namespace {

using testing_support::write_bytes;

TEST(DeviceSummaryToJson, WritesTheThreeMembersCompactly) {
  // The first entry has a quote and a backslash in its name and the largest unsigned 64-bit count,
  // and the second has an empty name and the largest signed 64-bit time, so both escaping and the
  // full numeric ranges must survive the writer.
  const std::vector<DeviceSummary> list = {{"core \"1\"\\", 18446744073709551615u, -1}, {"", 0, 9223372036854775807}};
  EXPECT_EQ(testing_support::compact_json([&](JsonWriter& json) { json.array_of(list, device_summary_to_json); }),
            R"([{"name":"core \"1\"\\","snapshots":18446744073709551615,"last_unix":-1},)"
            R"({"name":"","snapshots":0,"last_unix":9223372036854775807}])");
}

// The command-level behaviour of the list is driven through pelmora-dispatch;
// these cases need names or folders that the harness tests cannot easily make.
class ListDeviceSummaries : public ::testing::Test {
 protected:
  // Derived from home_ on every call, so each test addresses the devices folder of its own
  // temporary data folder.
  std::filesystem::path devices() const { return home_.data_folder() + "/devices"; }

  testing_support::TempDataFolder home_;
};

TEST_F(ListDeviceSummaries, NamesThatAreNotUtf8GetReplacementCharacters) {
  // The byte 0xFF never occurs in UTF-8, so this folder name is not valid text; the literal is
  // split so that "1" is not read as part of the hex escape.
  std::filesystem::create_directories(devices() /
                                      "sw\xFF"
                                      "1");
  write_bytes(devices() /
                  "sw\xFF"
                  "1" /
                  "index.json",
              "[]");
  auto list = list_device_summaries();
  ASSERT_TRUE(list.has_value()) << list.error().message;
  ASSERT_EQ(list->size(), 1u);
  // The invalid byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD, and the following "1" is
  // kept.
  EXPECT_EQ((*list)[0].name,
            "sw\xEF\xBF\xBD"
            "1");
  EXPECT_EQ((*list)[0].snapshots, 0u) << "the replaced name addresses no index";
}

TEST_F(ListDeviceSummaries, DevicesFolderThatIsAFileFailsWithTheSystemText) {
  std::filesystem::create_directories(devices().parent_path());
  // A plain file stands where the devices folder belongs, so the listing must fail and pass on the
  // operating system's own text for that error.
  write_bytes(devices(), "");
  auto list = list_device_summaries();
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error().message, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace pelmora

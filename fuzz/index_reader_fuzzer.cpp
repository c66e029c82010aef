// Whatever the index reader accepts, written back and read again, gives the
// same snapshots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "json_text.h"
#include "library/snapshot.h"
#include "report/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto snapshots = pelmora::parse_index(text);
  if (!snapshots) {
    FUZZ_CHECK(!snapshots.error().message.empty());
    return 0;
  }
  const auto written = pelmora::index_to_json(*snapshots);
  const auto again = pelmora::parse_index(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *snapshots);
  FUZZ_CHECK(pelmora::index_to_json(*again) == written);

  // The file form and the page's compact objects differ only in white space.
  const std::string compact = pelmora::testing_support::compact_json(
      [&](pelmora::JsonWriter& json) { json.array_of(*snapshots, pelmora::snapshot_to_json); });
  FUZZ_CHECK(pelmora::testing_support::strip_json_white_space(written) == compact);
  return 0;
}

// The UTF-8 check agrees with ICU's conversion verdict.
#include <unicode/ucnv.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "util/utf8.h"

namespace {

bool icu_accepts(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("UTF-8", &status);
  FUZZ_CHECK(U_SUCCESS(status));
  // With the stop callback, the first ill-formed sequence leaves an error in `status` instead of
  // being replaced, so the returned status is ICU's verdict on the whole input.
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Each input byte yields at most one UTF-16 unit, so the buffer cannot overflow and turn a valid
  // input into a reported failure.
  std::vector<UChar> target(bytes.size() * 2 + 2);
  ucnv_toUChars(converter, target.data(), static_cast<int32_t>(target.size()), bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  return U_SUCCESS(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool valid = pelmora::is_valid_utf8(bytes);
  FUZZ_CHECK(valid == icu_accepts(bytes));
  // The lossy conversion must always give valid UTF-8, and leave input that is already valid
  // unchanged.
  const auto lossy = pelmora::to_utf8_lossy(bytes);
  FUZZ_CHECK(pelmora::is_valid_utf8(lossy));
  if (valid) FUZZ_CHECK(lossy == bytes);
  return 0;
}

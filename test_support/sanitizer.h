// Whether this build runs under AddressSanitizer, for the few tests whose
// setting (a memory limit, a preloaded library) the sanitizer cannot share.
#pragma once

namespace pelmora::testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace pelmora::testing_support

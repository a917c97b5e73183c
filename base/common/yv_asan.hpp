// Whether AddressSanitizer instruments this file: GCC says so with
// __SANITIZE_ADDRESS__, clang only through __has_feature.
#ifndef YV_ASAN_HPP
#define YV_ASAN_HPP

#if defined(__SANITIZE_ADDRESS__)
#define YV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YV_ASAN 1
#endif
#endif

#endif

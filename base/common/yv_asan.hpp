// Whether AddressSanitizer (YV_ASAN) or ThreadSanitizer (YV_TSAN)
// instruments this file: GCC says so with __SANITIZE_ADDRESS__ and
// __SANITIZE_THREAD__, clang only through __has_feature.
#ifndef YV_ASAN_HPP
#define YV_ASAN_HPP

#if defined(__SANITIZE_ADDRESS__)
#define YV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YV_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define YV_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define YV_TSAN 1
#endif
#endif

#endif

// The sanitizer options of the programs that hold this driver: its definition
// of the shared serial speed and the shared library's are one variable on
// purpose, which the sanitizer would call a one-definition-rule fault unless
// the sizes differ.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1";
}

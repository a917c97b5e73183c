// Linked into every program of the build under the sanitizers: the edit
// format is defined by two libraries on purpose (the money value and the
// screen-forms libraries; the first loaded serves the process), so a program
// loading both holds two definitions of one name and one size, which
// AddressSanitizer reports unless its ODR check only looks at sizes. Weak,
// so a program that defines its own options keeps them.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1";
}

// A small library for the binder tests, built twice with different values.
extern "C" {

__attribute__((visibility("default"))) int probe_value(void) { return PROBE_VALUE; }

__attribute__((visibility("default"))) int probe_other(void) { return PROBE_VALUE * 10; }

// A symbol whose address resolves to null: its resolver answers none.
using Fn = void (*)(void);
Fn probe_null_resolver(void) { return nullptr; }
__attribute__((visibility("default"))) void probe_null(void) __attribute__((ifunc("probe_null_resolver")));
}

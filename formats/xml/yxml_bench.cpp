// How long refusing hostile documents takes: an entity bomb must cost about
// as much as parsing its text, never the expansion it asks for.
#include <benchmark/benchmark.h>

#include <string>

#include "yxml.h"

namespace {

std::string quadratic(int refs) {
  std::string s = "<!DOCTYPE r [<!ENTITY a \"" + std::string(10000, 'x') + "\">]><r><a>";
  for (int i = 0; i < refs; ++i) s += "&a;";
  return s + "</a></r>";
}

void BM_RefuseEntityBomb(benchmark::State& state) {
  const std::string doc = quadratic(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    YXML* h = nullptr;
    benchmark::DoNotOptimize(YXML_carrega_string(&h, doc.c_str()));
    YXML_descarta(&h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_RefuseEntityBomb)->Arg(1000)->Arg(30000);

// A start tag with tens of thousands of attributes: libxml2 would take
// seconds over it; the limits refuse it in one pass over the text.
void BM_RefuseAttributeBomb(benchmark::State& state) {
  std::string doc = "<r";
  for (int i = 0; i < state.range(0); ++i) doc += " a" + std::to_string(i) + "=''";
  doc += "/>";
  for (auto _ : state) {
    YXML* h = nullptr;
    benchmark::DoNotOptimize(YXML_carrega_string(&h, doc.c_str()));
    YXML_descarta(&h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_RefuseAttributeBomb)->Arg(20000)->Arg(100000);

void BM_LoadPlainDocument(benchmark::State& state) {
  std::string doc = "<r>";
  for (int i = 0; i < 1000; ++i) doc += "<a>" + std::to_string(i) + "</a>";
  doc += "</r>";
  for (auto _ : state) {
    YXML* h = nullptr;
    benchmark::DoNotOptimize(YXML_carrega_string(&h, doc.c_str()));
    YXML_descarta(&h);
  }
}
BENCHMARK(BM_LoadPlainDocument);

}  // namespace

// The map filled key by key and in bulk with sorting deferred, beside std::map; the '~' compression of a 64 KB text.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "obj_colecoes.h"
#include "obj_stream.h"
#include "yvbench.hpp"

namespace {

// Keys in no particular order, as a directory listing or a resource group
// fills a map.
const std::vector<std::string>& chaves(size_t n) {
  // Built once per size and kept for the whole run, so the timed loops never pay for making keys.
  // References handed out earlier stay valid when another size is added, because std::map does not
  // move its elements.
  static std::map<size_t, std::vector<std::string>> feitas;
  auto& v = feitas[n];
  if (v.empty()) {
    for (size_t i = 0; i < n; ++i) {
      char k[32];
      // The multiplier scatters consecutive indices: 0, 1 and 2 give k00000000, k54435579 and
      // k08871151. The modulus is prime and far above the sizes used, so no key repeats within a
      // set.
      std::snprintf(k, sizeof k, "k%08zu", (i * 2654435761u) % 100000007u);
      v.emplace_back(k);
    }
  }
  return v;
}

// One whole life of a map: creation, sorted stores and release all fall inside the measured time.
// The pointer starts null because YalocaObjeto does nothing when it already holds an object.
void guarda(const std::vector<std::string>& k) {
  YMapa* m = nullptr;
  YalocaObjeto(&m, YMapa_rtti);
  for (const auto& c : k) YMapa_guarda(m, c.c_str(), nullptr);
  YliberaObjeto(m);
}

// Mirrors guarda, with construction and destruction of the map included, so the two timings cover
// the same work.
void std_map(const std::vector<std::string>& k) {
  std::map<std::string, void*> m;
  for (const auto& c : k) m.emplace(c, nullptr);
  benchmark::DoNotOptimize(m);
}

void BM_MapaGuarda(benchmark::State& st) {
  const auto& k = chaves(static_cast<size_t>(st.range(0)));
  for (auto _ : st) guarda(k);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(BM_MapaGuarda)->Arg(1000)->Arg(20000);

void BM_MapaGuardaProtelado(benchmark::State& st) {
  const auto& k = chaves(static_cast<size_t>(st.range(0)));
  for (auto _ : st) {
    YMapa* m = nullptr;
    YalocaObjeto(&m, YMapa_rtti);
    YMapa_protelarOrdenacao(m, 1);
    for (const auto& c : k) YMapa_guarda(m, c.c_str(), nullptr);
    // Sorts the appended entries while still inside the timed loop, so the bulk figure includes
    // the cost of ordering.
    YMapa_protelarOrdenacao(m, 0);
    YliberaObjeto(m);
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(BM_MapaGuardaProtelado)->Arg(1000)->Arg(20000);

void BM_StdMap(benchmark::State& st) {
  const auto& k = chaves(static_cast<size_t>(st.range(0)));
  for (auto _ : st) std_map(k);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(BM_StdMap)->Arg(1000)->Arg(20000);

// The map and std::map filled in turns, as a program timing both side by
// side would see them.
void BM_MapaGuardaTurns(benchmark::State& st) {
  const auto& k = chaves(static_cast<size_t>(st.range(0)));
  yvbench::Turns t;
  for (auto _ : st) t.alternate([&] { guarda(k); }, [&] { std_map(k); });
  t.count(st);
}
BENCHMARK(BM_MapaGuardaTurns)->Arg(20000);

void BM_Comprime64K(benchmark::State& st) {
  std::string texto;
  for (int i = 0; texto.size() < 65535; ++i)
    texto += "<operation name=\"Op" + std::to_string(i % 40) + "\"><input message=\"tns:m" + std::to_string(i) + "\"/>\n";
  // The loop may overshoot by part of a line; the cut fixes the input at exactly 65535 bytes.
  texto.resize(65535);
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  for (auto _ : st) {
    // Without this the output of every pass would pile up and the ratio below would grow with the
    // iteration count.
    YStream_clear(s);
    YStream_putComprimindo(s, texto.data(), texto.size());
  }
  st.counters["razao"] = static_cast<double>(YStream_tam(s)) / static_cast<double>(texto.size());
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(texto.size()));
  YliberaObjeto(s);
}
BENCHMARK(BM_Comprime64K)->Unit(benchmark::kMillisecond);

}  // namespace

// The names in the table must match the registered ones, argument included: Arg(20000) yields the
// suffix /20000.
int main(int argc, char** argv) {
  // Goals: none; shown for comparison.
  return yvbench::run(argc, argv,
                      {{"YMapa_guarda of 20000 keys vs std::map", "BM_MapaGuarda/20000", "BM_StdMap/20000", 0},
                       {"the same, sorting deferred", "BM_MapaGuardaProtelado/20000", "BM_StdMap/20000", 0},
                       {"YMapa_guarda of 20000 keys, in turns", "BM_MapaGuardaTurns/20000", "", 0}});
}

// Throughput of the parser and the printer on a document of about 1 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "json.h"

namespace {

// Records of the kind the partner exchanges carry: keys, texts with
// escapes and Latin-1, integers, decimals, nested arrays.
const std::string& documento() {
  static const std::string doc = [] {
    std::string s = "{\"itens\":[";
    for (int i = 0; s.size() < 1000000; ++i) {
      if (i > 0) s += ",";
      s += "{\"codigo\":" + std::to_string(7890000000000LL + i) +
           ",\"descricao\":\"Caf\\u00E9 mo\\u00EDdo 500g \\/ lote " + std::to_string(i) +
           "\",\"valor\":" + std::to_string(i % 1000) + ".99,\"qtd\":-" + std::to_string(i % 7) +
           ",\"ok\":true,\"tags\":[1,2,3,null]}";
    }
    return s + "]}";
  }();
  return doc;
}

void BM_Parse(benchmark::State& st) {
  const std::string& d = documento();
  for (auto _ : st) {
    YJSON* t = YJSON_parse_string(d.c_str());
    benchmark::DoNotOptimize(t);
    YJSON_destroi(t);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Print(benchmark::State& st) {
  YJSON* t = YJSON_parse_string(documento().c_str());
  std::size_t n = 0;
  for (auto _ : st) {
    char* s = YJSON_print(t, static_cast<int>(st.range(0)));
    n = std::char_traits<char>::length(s);
    YJSON_free(s);
  }
  YJSON_destroi(t);
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Print)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

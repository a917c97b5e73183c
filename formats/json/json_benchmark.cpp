// Parsing and printing three documents of about 2 MB (sale items, mixed
// nesting, numbers), beside cJSON and RapidJSON in the same program. A parse
// is timed with the free of its tree, ours and the peer's in turns: timed
// back to back, each side meets only the heap its own last round left (our
// parser's kept blocks, the peer's recycled chunks), which no program that
// does anything else between two parses sees.
#include <cjson/cJSON.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "json.h"
#include "json_bench_docs.hpp"
#include "yvbench.hpp"

namespace {

using yvjsonbench::documento;

void bytes(benchmark::State& st, std::size_t n) { st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n)); }

YJSON* yjson(const std::string& d) { return YJSON_parse_string(d.c_str()); }
void livre(YJSON* t) { YJSON_destroi(t); }
cJSON* cjson(const std::string& d) { return cJSON_Parse(d.c_str()); }
void livre(cJSON* t) { cJSON_Delete(t); }

// One side parsed and freed for as long as the benchmark runs: the figure
// of a loop that does nothing else, shown beside the turns.
template <typename T, T* (*Parse)(const std::string&)>
void so_um(benchmark::State& st) {
  const std::string& d = documento(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    T* t = Parse(d);
    benchmark::DoNotOptimize(t);
    livre(t);
  }
  bytes(st, d.size());
}
void BM_ParseYjson(benchmark::State& st) { so_um<YJSON, yjson>(st); }
void BM_ParseCJSON(benchmark::State& st) { so_um<cJSON, cjson>(st); }

void BM_ParseRapidJSON(benchmark::State& st) {
  const std::string& d = documento(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    rapidjson::Document t;
    t.Parse(d.c_str());
    benchmark::DoNotOptimize(t.IsObject());
  }
  bytes(st, d.size());
}

// Ours and the peer parse and free the same document in turns, the one that
// goes first changing every round, as a user's own program would time them.
template <typename F>
void em_turnos(benchmark::State& st, F&& par) {
  const std::string& d = documento(static_cast<int>(st.range(0)));
  yvbench::Turns t;
  for (auto _ : st) {
    t.alternate(
        [&] {
          YJSON* y = yjson(d);
          benchmark::DoNotOptimize(y);
          livre(y);
        },
        [&] { par(d); });
  }
  t.count(st);
}

void BM_ParseTurnsCJSON(benchmark::State& st) {
  em_turnos(st, [](const std::string& d) {
    cJSON* c = cjson(d);
    benchmark::DoNotOptimize(c);
    livre(c);
  });
}

void BM_ParseTurnsRapidJSON(benchmark::State& st) {
  em_turnos(st, [](const std::string& d) {
    rapidjson::Document t;
    t.Parse(d.c_str());
    benchmark::DoNotOptimize(t.IsObject());
  });
}

void imprime(benchmark::State& st, int formatado) {
  YJSON* t = YJSON_parse_string(documento(static_cast<int>(st.range(0))).c_str());
  std::size_t n = 0;
  for (auto _ : st) {
    char* s = YJSON_print(t, formatado);
    n = std::char_traits<char>::length(s);
    YJSON_free(s);
  }
  YJSON_destroi(t);
  bytes(st, n);
}

void BM_PrintYjson(benchmark::State& st) { imprime(st, 0); }
void BM_PrintYjsonFormatted(benchmark::State& st) { imprime(st, 1); }

void BM_PrintRapidJSON(benchmark::State& st) {
  rapidjson::Document t;
  t.Parse(documento(static_cast<int>(st.range(0))).c_str());
  std::size_t n = 0;
  for (auto _ : st) {
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    t.Accept(w);
    n = b.GetSize();
    benchmark::DoNotOptimize(b.GetString());
  }
  bytes(st, n);
}

void BM_PrintCJSON(benchmark::State& st) {
  cJSON* t = cJSON_Parse(documento(static_cast<int>(st.range(0))).c_str());
  std::size_t n = 0;
  for (auto _ : st) {
    char* s = cJSON_PrintUnformatted(t);
    n = std::char_traits<char>::length(s);
    cJSON_free(s);
  }
  cJSON_Delete(t);
  bytes(st, n);
}

// 0 sale items, 1 mixed nesting, 2 numbers.
BENCHMARK(BM_ParseYjson)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRapidJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTurnsCJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTurnsRapidJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintYjson)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintYjsonFormatted)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintRapidJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintCJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<yvbench::Ratio> r;
  for (int i = 0; i < 3; ++i) {
    std::string a = "/";
    a += std::to_string(i);
    auto nome = [&](const char* o, const char* par) { return std::string(o).append(yvjsonbench::kNomes[i]).append(par); };
    // No slower than cJSON, parse and free timed in turns.
    r.push_back({nome("parse ", " vs cJSON, in turns"), std::string("BM_ParseTurnsCJSON") + a, "", 1.0});
    r.push_back({nome("parse ", " vs RapidJSON, in turns"), std::string("BM_ParseTurnsRapidJSON") + a, "", 0});
    r.push_back({nome("parse ", " vs cJSON, back to back"), std::string("BM_ParseYjson") + a, std::string("BM_ParseCJSON") + a, 0});
    // The same tree printed compact, no slower than RapidJSON's Writer.
    r.push_back({nome("print ", " vs RapidJSON Writer"), std::string("BM_PrintYjson") + a, std::string("BM_PrintRapidJSON") + a, 1.0});
  }
  return yvbench::run(argc, argv, r);
}

// Parsing and printing three documents of about 2 MB (sale items, mixed
// nesting, numbers), beside cJSON and RapidJSON in the same program.
#include <cjson/cJSON.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

#include "json.h"
#include "yvbench.hpp"

namespace {

constexpr std::size_t kTamanho = 2 << 20;

// Records of the kind the partner exchanges carry: keys, texts with escapes
// and Latin-1, integers, decimals, small arrays.
std::string itens() {
  std::string s = "{\"itens\":[";
  for (int i = 0; s.size() < kTamanho; ++i) {
    if (i > 0) s += ",";
    s += "{\"codigo\":" + std::to_string(7890000000000LL + i) + ",\"descricao\":\"Caf\\u00E9 mo\\u00EDdo 500g \\/ lote " +
         std::to_string(i) + "\",\"valor\":" + std::to_string(i % 1000) + ".99,\"qtd\":-" + std::to_string(i % 7) +
         ",\"ok\":true,\"tags\":[1,2,3,null]}";
  }
  return s + "]}";
}

// Objects in arrays in objects, some ten levels deep, short keys, literals.
std::string aninhado() {
  std::string s = "[";
  for (int i = 0; s.size() < kTamanho; ++i) {
    if (i > 0) s += ",";
    std::string v = "{\"id\":" + std::to_string(i) + ",\"ok\":false,\"nada\":null}";
    for (int d = 0; d < 10; ++d) {
      std::string envolto = d % 2 ? "[" : "{\"k" + std::to_string(d) + "\":";
      envolto.append(v).append(d % 2 ? ",true,\"n" + std::to_string(d) + "\"]" : std::string(",\"x\":[]}"));
      v.swap(envolto);
    }
    s += v;
  }
  return s + "]";
}

// Rows of decimals, exponents and integers.
std::string numeros() {
  std::string s = "{\"linhas\":[";
  for (int i = 0; s.size() < kTamanho; ++i) {
    if (i > 0) s += ",";
    char linha[96];
    std::snprintf(linha, sizeof linha, "[%d,%d.%d,-%d.5e-3,%d,0.%d]", i, i % 1000, i % 97, i * 37 % 100000,
                  123456789 + i, i % 10);
    s += linha;
  }
  return s + "]}";
}

const std::string& documento(int qual) {
  static const std::string docs[3] = {itens(), aninhado(), numeros()};
  return docs[qual];
}

void bytes(benchmark::State& st, std::size_t n) { st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n)); }

void BM_ParseYjson(benchmark::State& st) {
  const std::string& d = documento(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    YJSON* t = YJSON_parse_string(d.c_str());
    benchmark::DoNotOptimize(t);
    YJSON_destroi(t);
  }
  bytes(st, d.size());
}

void BM_ParseCJSON(benchmark::State& st) {
  const std::string& d = documento(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    cJSON* t = cJSON_Parse(d.c_str());
    benchmark::DoNotOptimize(t);
    cJSON_Delete(t);
  }
  bytes(st, d.size());
}

void BM_ParseRapidJSON(benchmark::State& st) {
  const std::string& d = documento(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    rapidjson::Document t;
    t.Parse(d.c_str());
    benchmark::DoNotOptimize(t.IsObject());
  }
  bytes(st, d.size());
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
BENCHMARK(BM_PrintYjson)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintYjsonFormatted)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintRapidJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintCJSON)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<yvbench::Ratio> r;
  const char* nomes[3] = {"sale items", "mixed nesting", "numbers"};
  for (int i = 0; i < 3; ++i) {
    std::string a = "/";
    a += std::to_string(i);
    auto nome = [&](const char* o, const char* par) { return std::string(o).append(nomes[i]).append(par); };
    // At least twice cJSON's speed: at most half its time.
    r.push_back({nome("parse ", " vs cJSON"), std::string("BM_ParseYjson") + a, std::string("BM_ParseCJSON") + a, 0.5});
    r.push_back({nome("parse ", " vs RapidJSON"), std::string("BM_ParseYjson") + a, std::string("BM_ParseRapidJSON") + a, 0});
    // The same tree printed compact, no slower than RapidJSON's Writer.
    r.push_back({nome("print ", " vs RapidJSON Writer"), std::string("BM_PrintYjson") + a, std::string("BM_PrintRapidJSON") + a, 1.0});
  }
  return yvbench::run(argc, argv, r);
}

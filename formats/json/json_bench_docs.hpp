// The three documents of about 2 MB the JSON benchmarks parse (sale items,
// mixed nesting, numbers), made the same way for every program that times
// them, so that the benchmark and the plain timing program measure one thing.
#ifndef YV_JSON_BENCH_DOCS_HPP
#define YV_JSON_BENCH_DOCS_HPP

#include <cstdio>
#include <string>

namespace yvjsonbench {

inline constexpr std::size_t kTamanho = 2 << 20;

// Records of the kind the partner exchanges carry: keys, texts with escapes
// and Latin-1, integers, decimals, small arrays.
inline std::string itens() {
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
inline std::string aninhado() {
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
inline std::string numeros() {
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

inline const std::string& documento(int qual) {
  static const std::string docs[3] = {itens(), aninhado(), numeros()};
  return docs[qual];
}

inline const char* const kNomes[3] = {"sale items", "mixed nesting", "numbers"};

}  // namespace yvjsonbench

#endif

// A 5000-line configuration file read and looked up, beside inih and a
// std::map loader doing the same.
#include <ini.h>
#include <malloc.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dict.h"
#include "yvbench.hpp"

namespace {

constexpr int kLinhas = 5000;

yvbench::Folder& pasta() {
  static yvbench::Folder f;
  return f;
}

// Keys of a store configuration: prefix, number, some comments and blanks.
const std::string& arquivo() {
  static const std::string caminho = [] {
    std::string p = pasta() / "LOJA.CFG";
    std::FILE* f = std::fopen(p.c_str(), "w");
    for (int i = 0; i < kLinhas; ++i) {
      if (i % 50 == 0) std::fprintf(f, "# grupo %d\n", i / 50);
      std::fprintf(f, "PARAMETRO_%05d = valor do parametro %d\n", (i * 7919) % kLinhas, i);
    }
    std::fclose(f);
    return p;
  }();
  return caminho;
}

std::vector<std::string> chaves() {
  std::vector<std::string> k;
  char b[32];
  for (int i = 0; i < kLinhas; ++i) {
    std::snprintf(b, sizeof b, "PARAMETRO_%05d", (i * 104729) % kLinhas);
    k.emplace_back(b);
  }
  return k;
}

struct SemCaixa {
  bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using Mapa = std::map<std::string, std::string, SemCaixa>;

YDIC* le_dicionario() {
  YDIC* d = YDIC_constroi();
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(d, arquivo().c_str());
  return d;
}

// The read includes the one sort before the first look-up, so that both
// sides end with a dictionary ready to answer.
void BM_ReadYdic(benchmark::State& st) {
  for (auto _ : st) {
    YDIC* d = le_dicionario();
    benchmark::DoNotOptimize(YDIC_recupera(d, "PARAMETRO_00001"));
    YDIC_destroi(d);
  }
}
BENCHMARK(BM_ReadYdic)->Unit(benchmark::kMicrosecond);

int guarda_inih(void* u, const char*, const char* nome, const char* valor) {
  (*static_cast<Mapa*>(u))[nome] = valor;
  return 1;
}

// inih parsing the same file into a std::map, which is what a dictionary of
// its results takes.
void BM_ReadInih(benchmark::State& st) {
  for (auto _ : st) {
    Mapa m;
    ini_parse(arquivo().c_str(), guarda_inih, &m);
    benchmark::DoNotOptimize(m.size());
  }
}
BENCHMARK(BM_ReadInih)->Unit(benchmark::kMicrosecond);

// The same two reads timed in turns in one loop, as a program that times
// both libraries side by side would see them.
void BM_ReadTurnsInih(benchmark::State& st) {
  yvbench::Turns t;
  for (auto _ : st) {
    t.alternate(
        [] {
          YDIC* d = le_dicionario();
          benchmark::DoNotOptimize(YDIC_recupera(d, "PARAMETRO_00001"));
          YDIC_destroi(d);
        },
        [] {
          Mapa m;
          ini_parse(arquivo().c_str(), guarda_inih, &m);
          benchmark::DoNotOptimize(m.size());
        });
  }
  t.count(st);
}
BENCHMARK(BM_ReadTurnsInih)->Unit(benchmark::kMicrosecond);

int nada_inih(void*, const char*, const char*, const char*) { return 1; }

// inih parsing alone, with no store at all.
void BM_ParseInih(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(ini_parse(arquivo().c_str(), nada_inih, nullptr));
}
BENCHMARK(BM_ParseInih)->Unit(benchmark::kMicrosecond);

std::string apara(const char* a, const char* b) {
  while (a < b && (*a == ' ' || *a == '\t')) ++a;
  while (b > a && (b[-1] == ' ' || b[-1] == '\t' || b[-1] == '\n' || b[-1] == '\r')) --b;
  return std::string(a, b);
}

// A plain loader: line by line into a std::map.
void BM_ReadMap(benchmark::State& st) {
  for (auto _ : st) {
    Mapa m;
    std::FILE* f = std::fopen(arquivo().c_str(), "r");
    char linha[1024];
    while (std::fgets(linha, sizeof linha, f) != nullptr) {
      if (linha[0] == '#') continue;
      const char* igual = std::strchr(linha, '=');
      if (igual == nullptr) continue;
      m[apara(linha, igual)] = apara(igual + 1, linha + std::strlen(linha));
    }
    std::fclose(f);
    benchmark::DoNotOptimize(m.size());
  }
}
BENCHMARK(BM_ReadMap)->Unit(benchmark::kMicrosecond);

void BM_LookupYdic(benchmark::State& st) {
  YDIC* d = le_dicionario();
  const std::vector<std::string> k = chaves();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(YDIC_recupera(d, k[i].c_str()));
    if (++i == k.size()) i = 0;
  }
  YDIC_destroi(d);
}
BENCHMARK(BM_LookupYdic);

void BM_LookupMap(benchmark::State& st) {
  Mapa m;
  ini_parse(arquivo().c_str(), guarda_inih, &m);
  const std::vector<std::string> k = chaves();
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(m.find(k[i]));
    if (++i == k.size()) i = 0;
  }
}
BENCHMARK(BM_LookupMap);

}  // namespace

int main(int argc, char** argv) {
  // Every iteration builds and frees a whole dictionary; left to its
  // defaults, glibc hands the heap back to the kernel after each one (the
  // table's large block sets off the trim) and the next iteration pays the
  // page faults again, which on a virtual machine outweigh the reading
  // itself. A program reads its configuration once and pays them once: the
  // heap is kept here, for both sides alike.
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  return yvbench::run(argc, argv,
                      {{"5000-line file read vs inih into a map", "BM_ReadYdic", "BM_ReadInih", 2.0},
                       {"5000-line file read vs inih into a map, in turns", "BM_ReadTurnsInih", "", 2.0},
                       {"5000-line file read vs inih parse alone", "BM_ReadYdic", "BM_ParseInih", 2.0},
                       {"5000-line file read vs std::map loader", "BM_ReadYdic", "BM_ReadMap", 2.0},
                       {"look-up vs std::map", "BM_LookupYdic", "BM_LookupMap", 2.0}});
}

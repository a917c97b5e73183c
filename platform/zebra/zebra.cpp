// Stand-in of the maker's scanner adapter library: scripted readers hand out scripted texts.
#include <deque>
#include <map>
#include <string>

#include "zebra_roteiro.h"

namespace {

struct Roteiro {
  int abre = 1;
  int leitores = 0;
  int construcoes = 0;
  std::map<int, std::deque<std::string>> textos;
  std::string entregue;  // the text handed out last, alive until the next call
};
Roteiro g;
// Only the address matters: it is the one handle the functions below accept, and its value is not
// read.
int g_handle;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void YELZEBRA_roteiro(int abre, int leitores) {
  // Replacing the whole state also drops queued texts and zeroes the construction count, so queue
  // texts after this call, not before.
  g = Roteiro{};
  g.abre = abre;
  g.leitores = leitores;
}

__attribute__((visibility("default"))) void YELZEBRA_roteiro_dado(int leitor, const char* texto) {
  g.textos[leitor].push_back(texto);
}

__attribute__((visibility("default"))) int YELZEBRA_roteiro_construcoes(void) { return g.construcoes; }

__attribute__((visibility("default"))) void* YELZEBRA_constroi(void) {
  ++g.construcoes;
  return &g_handle;
}

__attribute__((visibility("default"))) int YELZEBRA_abriu(void* handle) { return handle == &g_handle && g.abre; }

__attribute__((visibility("default"))) int YELZEBRA_obteve_leitores(void* handle, int* leitores) {
  // With zero readers the answer is 0 and *leitores keeps the caller's value.
  if (handle != &g_handle || leitores == nullptr || g.leitores <= 0) return 0;
  *leitores = g.leitores;
  return 1;
}

__attribute__((visibility("default"))) const char* YELZEBRA_tem_dado(void* handle, int leitor) {
  if (handle != &g_handle) return nullptr;
  // A reader with no queue gets an empty one here, so it answers "" while a wrong handle answers
  // null.
  auto& fila = g.textos[leitor];
  if (fila.empty()) return "";
  // Copied before pop_front destroys the queued string, so the returned pointer stays valid.
  g.entregue = fila.front();
  fila.pop_front();
  return g.entregue.c_str();
}

}  // extern "C"

// The fingerprint stand-ins' script and journal, and the gate that holds a
// capture as long as the test wants (the capture delay).
#include "sdkbio.hpp"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

namespace sdkbio {
namespace {

struct Estado {
  std::map<std::string, std::string> roteiro;
  std::map<std::string, size_t> usadas;  // answers consumed per name
  std::string chamadas;
  int esperando = 0;  // captures held at the gate
  int passes = 0;     // captures the test let through
  bool aberto = false;
};

std::mutex m;
std::condition_variable mudou;
Estado e;

}  // namespace

void anota(const std::string& nome, std::initializer_list<std::string> argumentos) {
  std::string l = nome + "(";
  bool primeiro = true;
  for (const auto& a : argumentos) {
    if (!primeiro) l += ",";
    l += a;
    primeiro = false;
  }
  std::lock_guard<std::mutex> g(m);
  e.chamadas += l + ")\n";
}

long resposta(const std::string& nome, long padrao) {
  std::lock_guard<std::mutex> g(m);
  auto it = e.roteiro.find(nome);
  if (it == e.roteiro.end()) return padrao;
  const std::string& v = it->second;
  size_t& usadas = e.usadas[nome];
  size_t inicio = 0;
  for (size_t i = 0; i < usadas; ++i) {
    const size_t p = v.find('|', inicio);
    if (p == std::string::npos) break;
    inicio = p + 1;
  }
  const size_t fim = v.find('|', inicio);
  if (fim != std::string::npos) ++usadas;
  return std::stol(v.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio), nullptr, 0);
}

std::string texto(const std::string& chave, const std::string& padrao) {
  std::lock_guard<std::mutex> g(m);
  auto it = e.roteiro.find(chave);
  return it == e.roteiro.end() ? padrao : it->second;
}

void espera() {
  std::unique_lock<std::mutex> g(m);
  auto it = e.roteiro.find("segura");
  if (it == e.roteiro.end() || it->second != "1") return;
  ++e.esperando;
  mudou.notify_all();
  mudou.wait(g, [] { return e.aberto || e.passes > 0; });
  if (!e.aberto) --e.passes;
  --e.esperando;
}

void abre() {
  std::lock_guard<std::mutex> g(m);
  e.aberto = true;
  mudou.notify_all();
}

}  // namespace sdkbio

SDKBIO_EXPORTA void sdkbio_define(const char* chave, const char* valor) {
  std::lock_guard<std::mutex> g(sdkbio::m);
  sdkbio::e.roteiro[chave] = valor;
  sdkbio::e.usadas.erase(chave);
}

// Copies the journal into buf (at most tamanho - 1 bytes and a NUL); the
// journal's length.
SDKBIO_EXPORTA int sdkbio_chamadas(char* buf, int tamanho) {
  std::lock_guard<std::mutex> g(sdkbio::m);
  const std::string& c = sdkbio::e.chamadas;
  if (buf != nullptr && tamanho > 0) {
    const size_t n = c.size() < static_cast<size_t>(tamanho - 1) ? c.size() : static_cast<size_t>(tamanho - 1);
    std::memcpy(buf, c.data(), n);
    buf[n] = 0;
  }
  return static_cast<int>(c.size());
}

// Waits until a capture is held at the gate.
SDKBIO_EXPORTA void sdkbio_espera_captura() {
  std::unique_lock<std::mutex> g(sdkbio::m);
  sdkbio::mudou.wait(g, [] { return sdkbio::e.esperando > 0; });
}

SDKBIO_EXPORTA void sdkbio_solta() {
  std::lock_guard<std::mutex> g(sdkbio::m);
  ++sdkbio::e.passes;
  sdkbio::mudou.notify_all();
}

SDKBIO_EXPORTA void sdkbio_abre() { sdkbio::abre(); }

SDKBIO_EXPORTA void sdkbio_limpa() {
  std::lock_guard<std::mutex> g(sdkbio::m);
  sdkbio::e = sdkbio::Estado{};
}

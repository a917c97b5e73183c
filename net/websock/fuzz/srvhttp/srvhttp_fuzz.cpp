// libFuzzer target: the HTTP file server's requests on a socket pair, raw or as pipelined GETs of names inside, outside and through links planted in its folder; only files of the folder ever go out, each request gets its answer in order, and the answers stay bounded.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "srvhttp.h"
#include "srvhttp_pasta.hpp"
#include "ws_fuzz.hpp"

namespace {

using srvhttp_pasta::kCodigo;
using srvhttp_pasta::kSegredo;
constexpr const char* kFiltro = "resposta do filtro";

int filtro(void*, const char*, const char*, DYNSTR* resposta) {
  DYNSTR_puts(resposta, kFiltro);
  return YSRVHTTP_RESPONDE_TEXTO;
}

// The folder served and what lies around it, made once in the run's folder.
YSRVHTTP_SRV* servidor() {
  static YSRVHTTP_SRV* srv = [] {
    srvhttp_pasta::planta([](const char* p, std::string_view d) { yvfuzz::write_file(p, d); });
    YWSOCK_log_muda_nivel(0);
    YSRVHTTP_SRV* s = YSRVHTTP_cria_com_porta_servidor(0, "base");
    YVFUZZ_CHECK(s != nullptr);
    wsfuzz::cala(s->contexto);
    YVFUZZ_CHECK(YSRVHTTP_configura_filtro(s, "api", "/api", filtro, nullptr) == YSRVHTTP_OK);
    return s;
  }();
  return srv;
}

struct Resposta {
  std::string status, corpo;
};

// The answers one after the other: a header up to its empty line, then as
// many bytes as its Content-Length says. False when the bytes are not that.
// The policy file's answer is passed over; an upgrade to the (only) protocol
// ends the answers, frames follow it.
bool le_respostas(const std::string& r, std::vector<Resposta>& saida) {
  static const std::string kPolitica = "<cross-domain-policy>", kUpgrade = "HTTP/1.1 101 ";
  size_t p = 0;
  while (p < r.size()) {
    if (r.compare(p, kUpgrade.size(), kUpgrade) == 0) return true;
    if (r.compare(p, kPolitica.size(), kPolitica) == 0) {
      const size_t nul = r.find('\0', p);
      if (nul == std::string::npos) return false;
      p = nul + 1;
      continue;
    }
    const size_t fim = r.find("\r\n\r\n", p);
    if (fim == std::string::npos) return false;
    const std::string cab = r.substr(p, fim + 2 - p);
    Resposta a;
    a.status = cab.substr(0, cab.find("\r\n"));
    size_t tam = 0;
    const size_t cl = cab.find("\r\nContent-Length: ");
    if (cl != std::string::npos) tam = std::strtoul(cab.c_str() + cl + 18, nullptr, 10);
    p = fim + 4;
    if (r.size() - p < tam) return false;
    a.corpo = r.substr(p, tam);
    p += tam;
    saida.push_back(a);
  }
  return true;
}

struct Nome {
  const char* path;
  const char* corpo;  // null: refused with "400 Bad"
};

const Nome kNomes[] = {
    {"/a.txt", "conteudo a"},
    {"/sub/b.txt", "conteudo b"},
    {"/atalho.txt", "conteudo b"},
    {"/api/x?y=1", kFiltro},
    {"/link.txt", nullptr},
    {"/pasta/segredo.txt", nullptr},
    {"/pasta", nullptr},
    {"/solto", nullptr},
    {"/cfg.txt", nullptr},
    {"/X.CFG", nullptr},
    {"/abs", nullptr},
    {"/../fora/segredo.txt", nullptr},
    {"/sub/../../fora/segredo.txt", nullptr},
    {"/falta.txt", nullptr},
    {"/sub", nullptr},
    {"/", nullptr},
};

void pipelined(FuzzedDataProvider& d, wsfuzz::Par& par) {
  std::vector<const Nome*> pedidos;
  std::string bytes;
  while (d.remaining_bytes() > 0 && pedidos.size() < 16) {
    const Nome* n = &kNomes[d.ConsumeIntegralInRange<size_t>(0, sizeof kNomes / sizeof kNomes[0] - 1)];
    pedidos.push_back(n);
    bytes += std::string("GET ") + n->path + (d.ConsumeBool() ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
    if (d.ConsumeBool()) bytes += "Host: h\r\n";
    bytes += "\r\n";
  }
  // All in one segment, or cut in two anywhere.
  const size_t corte = d.ConsumeIntegralInRange<size_t>(0, bytes.size());
  par.envia(bytes.substr(0, corte));
  par.envia(bytes.substr(corte));
  std::vector<Resposta> rs;
  YVFUZZ_CHECK(le_respostas(par.resposta(), rs));
  YVFUZZ_CHECK(rs.size() == pedidos.size());
  for (size_t i = 0; i < rs.size(); ++i) {
    if (pedidos[i]->corpo != nullptr) {
      YVFUZZ_CHECK(rs[i].status == "HTTP/1.0 200 OK");
      YVFUZZ_CHECK(rs[i].corpo == pedidos[i]->corpo);
    } else {
      YVFUZZ_CHECK(rs[i].status == "HTTP/1.0 400 Bad");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  if (n == 0) return 0;
  YSRVHTTP_SRV* srv = servidor();
  wsfuzz::Par par(srv->contexto);
  par.adota(yvws::sessao_servidor(srv->contexto, par.fd_lib()));
  YVFUZZ_CHECK(par.viva());
  if ((dados[0] & 1) != 0) {
    FuzzedDataProvider d(dados + 1, n - 1);
    pipelined(d, par);
  } else {
    par.envia(std::string(reinterpret_cast<const char*>(dados) + 1, n - 1));
    const std::string& r = par.resposta();
    YVFUZZ_CHECK(r.size() <= 16 * n + 1024);
    // Whatever came, every file that went out is one of the folder's (an
    // Origin value is echoed: the answers' text alone proves nothing).
    std::vector<Resposta> rs;
    YVFUZZ_CHECK(le_respostas(r, rs));
    for (const auto& a : rs) {
      if (a.status != "HTTP/1.0 200 OK") continue;
      YVFUZZ_CHECK(a.corpo == "conteudo a" || a.corpo == "conteudo b" || a.corpo == kFiltro);
    }
  }
  par.fecha();
  return 0;
}

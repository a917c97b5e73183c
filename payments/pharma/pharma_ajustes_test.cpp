// "YFARMACO.CFG" through the settings rig, read back from the notification
// a loopback pharmacy server gets. The settings are held with no export:
// the port shows only as the server reached (the table's port is the
// server's; any other value is answered as not reaching it), the options
// as the bytes after the message (bits 0 and 1, a CR and a LF). The address
// and the seconds show only as a connection refused or a wait, and are in
// the table for their coverage (pharma_test reads them:
// SettingsReadAgainAfterAFailure, AnswerWithinAOneSecondDeadline). The key
// list was taken from the reader.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ajustes.hpp"
#include "servidor_teste.hpp"
#include "yfarmaco.h"
#include "yvtest.hpp"

namespace {

TEST(PharmaAjustes, PortAndOptionsAreReadWholeOrKeepTheirDefault) {
  std::mutex m;
  std::vector<std::string> pedidos;
  std::vector<pagtest::Roteiro> roteiros(64, [&](pagtest::Canal& k) {
    const std::string p = k.le_tudo(50);
    {
      std::lock_guard<std::mutex> l(m);
      pedidos.push_back(p);
    }
    k.manda("$240$");
    k.le_tudo(50);
  });
  pagtest::Servidor servidor(roteiros);
  const std::string porta = std::to_string(servidor.porta());
  ajustes::Leitor l;
  l.nome = "YFARMACO.CFG";
  ajustes::Chave p = ajustes::natural("PORTA=", servidor.porta(), servidor.porta());
  p.recusado = "(not reached)";
  ajustes::Chave opcoes = ajustes::inteiro("OPCOES=", INT32_MIN, INT32_MAX);
  opcoes.ajusta = [](int64_t v) { return v & 3; };
  l.chaves = {p, ajustes::so_cobertura("IP="), opcoes, ajustes::so_cobertura("SEGUNDOS=")};
  l.le = [&](const ajustes::Ajustes& a) {
    ajustes::Ajustes f = a;
    bool com_porta = false;
    for (const auto& kv : a) com_porta = com_porta || kv.first == "PORTA=";
    if (!com_porta) f.emplace(f.begin(), "PORTA=", porta);
    ajustes::escreve("YFARMACO.CFG", f, "");
    YFARMACO_le_configuracao();
    std::size_t antes;
    {
      std::lock_guard<std::mutex> t(m);
      antes = pedidos.size();
    }
    (void)YFARMACO_notifica(1, 1, "1", 1, nullptr);
    std::string pedido;
    {
      std::lock_guard<std::mutex> t(m);
      if (pedidos.size() > antes) pedido = pedidos.back();
    }
    std::map<std::string, std::string> r;
    if (pedido.empty()) {
      r["PORTA="] = "(not reached)";
      return r;
    }
    r["PORTA="] = porta;
    // The message between two delimiters, then the options' bytes.
    const std::size_t fim = pedido.find(pedido[0], 1);
    const std::string depois = fim == std::string::npos ? "" : pedido.substr(fim + 1);
    int64_t bits = 0;
    if (depois.find('\r') != std::string::npos) bits |= 1;
    if (depois.find('\n') != std::string::npos) bits |= 2;
    r["OPCOES="] = std::to_string(bits);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 4, 25));
}

}  // namespace

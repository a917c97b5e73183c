// The file server's received file through the stream-fault rig
// (testing/fluxo): a file of three 4 KiB pieces received by a server
// started for each run, with each creation and write failing and the
// server killed at each write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "filesrv.h"
#include "filesrv_teste.hpp"
#include "fluxo.hpp"
#include "powerloss.hpp"
#include "yvtest.hpp"

namespace {

using filesrv_teste::Cliente;
using filesrv_teste::espera;

const char* const kRecebido = "pasta/SRVR0000.000";

// The server and its client of one run, made by the run's fresh start (in
// the process that runs the call: a forked child for the kills).
FILESRV_ctrl g_servidor{};
std::unique_ptr<Cliente> g_cliente;
int g_porta = 0;

std::string arquivo_a() {
  std::string a(2 * 4096 + 100, '\0');
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i * 7 + 1);
  return a;
}
const std::string kA = arquivo_a();
// Sent after a: its event tells that a was handled when a has none.
const std::string kB = "depois";

void inicia() {
  g_servidor = FILESRV_ctrl{};
  ASSERT_EQ(FILESRV_cria(&g_servidor, 0), FILESRV_OK);
  // No messages: the recorder is fed by one thread at a time, which the
  // server's lock gives for its files and would not for its log lines.
  FILESRV_log_muda_opcoes(&g_servidor, nullptr, 0);
  FILESRV_muda_diretorio(&g_servidor, "pasta");
  FILESRV_muda_porta_base(&g_servidor, g_porta);
  FILESRV_ativa(&g_servidor);
  g_cliente = std::make_unique<Cliente>(g_porta);
  ASSERT_TRUE(espera([] { return FILESRV_disponivel(&g_servidor) == 1; }));
}

// a, then b; 0 when a's event announced a whole. A run where a record is
// to fail ends at the first event (a's own, or b's when a got none); a run
// without (clean, or to be killed) waits for both, so that it makes the
// same writes each time. b's file is removed again where it took a's name.
int recebe() {
  g_cliente->envia_arquivo(kA);
  g_cliente->envia_arquivo(kB);
  const bool falha = powerloss::g_gravador != nullptr && powerloss::g_gravador->falha.em >= 0;
  bool veio_a = false, veio_b = false;
  (void)espera([&] {
    FILESRV_evento ev{};
    while (FILESRV_ha_evento(&g_servidor, &ev) == 1) {
      if (ev.tamanho == kA.size() && ev.resultado == 0) veio_a = true;
      if (ev.tamanho == kB.size()) {
        veio_b = true;
        char nome[256];
        if (std::string(FILESRV_nome_ev(&g_servidor, nome, &ev)) == kRecebido) ::unlink(nome);
      }
    }
    return falha ? veio_a || veio_b : veio_a && veio_b;
  });
  FILESRV_desativa(&g_servidor);
  g_cliente.reset();
  FILESRV_encerra(&g_servidor);
  return veio_a ? 0 : 1;
}

// An event stands for a whole file; a file that could not be written whole
// is removed. Killed, the file being received stays as far as it came
// (with no event: those live in the process).
std::string regra(const fluxo::Caso& c) {
  if (c.respondeu && c.resposta == 0) return c.depois == std::optional<std::string>(c.novo) ? "" : "announced, not whole";
  if (c.respondeu) return c.depois ? "not announced, yet left in the folder" : "";
  return !c.depois || c.novo.compare(0, c.depois->size(), *c.depois) == 0 ? ""
                                                                        : "killed, and the file holds bytes never sent";
}

}  // namespace

// a's creation and three writes, b's creation and write: six records, each
// creation failing two ways and each write three; killed at each of the
// four writes, before it and half made.
TEST(FileServerFluxo, AReceivedFileIsWholeAndAnnouncedOrRemoved) {
  yvtest::log_base_here();
  ::mkdir("pasta", 0777);
  g_porta = yvtest::port();
  fluxo::Escritor e;
  e.nome = "FILESRV_received_file";
  e.arquivo = kRecebido;
  e.forma = fluxo::Forma::Substitui;
  e.prepara = inicia;
  e.grava = recebe;
  e.regra = regra;
  EXPECT_EQ(fluxo::roda(e), (fluxo::Contagem{6, 4, 1 + 2 * 2 + 4 * 3 + 4 * 2}));
}

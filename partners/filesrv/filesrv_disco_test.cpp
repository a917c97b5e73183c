// The file server on a disk that fails it: a small file system of its own
// filled up, and the power-loss layer failing each write of a received file
// in each way. An event stands for a file on disk whole: a file that could
// not be written whole is removed and announced to nobody, and the session
// goes on with the next file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "filesrv.h"
#include "filesrv_servidor_teste.hpp"
#include "filesrv_teste.hpp"
#include "powerloss.hpp"
#include "tmpfs.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using filesrv_teste::Cliente;
using filesrv_teste::espera;
using filesrv_teste::Servidor;

// Every file of a folder with its contents.
std::map<std::string, std::string> na_pasta(const std::string& pasta) {
  std::map<std::string, std::string> r;
  for (const auto& e : fs::directory_iterator(pasta)) r[e.path().filename().string()] = yvtest::read_file(e.path());
  return r;
}

std::string nomes(const std::map<std::string, std::string>& pasta) {
  std::string r;
  for (const auto& [nome, dados] : pasta) r += nome + " (" + std::to_string(dados.size()) + " bytes) ";
  return r;
}

// 64 KiB with 12 KiB free: a file of 29 952 bytes was announced whole with
// 12 288 of them on disk, and the next file of 5 bytes was announced empty.
TEST_F(Servidor, AFileTheDiskCannotHoldIsRemovedUnannouncedAndTheNextArrivesWhole) {
  yvtest::Tmpfs disco("disco", 64 * 1024);
  if (!disco.ok()) GTEST_SKIP() << disco.motivo();
  ASSERT_TRUE(disco.deixa_livres("cheio", 12 * 1024));
  const std::string cheio = yvtest::read_file("disco/cheio");
  FILESRV_muda_diretorio(&h, "disco");
  FILESRV_ativa(&h);
  Cliente c(porta);
  ASSERT_TRUE(conecta());
  std::string grande(29952, '\0');
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 13);
  // Too large; then one that fits; then one that fills the disk to its last
  // byte (the 5-byte file took a page of the 12 KiB).
  c.envia_arquivo(grande);
  c.envia_arquivo("cinco");
  const std::string exato(8 * 1024, 'e');
  c.envia_arquivo(exato);
  struct Esperado {
    const char* nome;
    std::string dados;
  };
  const Esperado esperados[] = {{"SRVR0001.000", "cinco"}, {"SRVR0002.000", exato}};
  for (const auto& e : esperados) {
    SCOPED_TRACE(e.nome);
    FILESRV_evento ev{};
    ASSERT_TRUE(evento(&ev));
    char nome[256];
    EXPECT_STREQ(FILESRV_nome_ev(&h, nome, &ev), (std::string("disco/") + e.nome).c_str());
    EXPECT_EQ(static_cast<std::size_t>(ev.tamanho), e.dados.size());
    EXPECT_EQ(static_cast<int>(ev.resultado), 0);
    const std::string lido = yvtest::read_file(nome);
    EXPECT_TRUE(lido == e.dados) << lido.size() << " bytes";
  }
  FILESRV_evento ev{};
  EXPECT_EQ(FILESRV_ha_evento(&h, &ev), 0);
  EXPECT_TRUE(FILESRV_disponivel(&h) == 1) << "the session ended";
  const std::map<std::string, std::string> pasta = {{"cheio", cheio}, {"SRVR0001.000", "cinco"}, {"SRVR0002.000", exato}};
  EXPECT_TRUE(na_pasta("disco") == pasta) << nomes(na_pasta("disco"));
  const std::string log = yvtest::read_folder("base/LGFILESRV");
  EXPECT_NE(log.find("{T}Rx(ch=0,29952b)Falha ao gravar(28)!"), std::string::npos) << log;
  FILESRV_desativa(&h);
}

// What a round of the write-fault test saw: the events, the folder after.
struct Rodada {
  std::vector<FILESRV_evento> eventos;
  std::map<std::string, std::string> pasta;
  std::vector<powerloss::Registro> registros;
};

// One session sends `arquivos` to a new server whose folder the recorder
// `g` watches (failing as it is told), until the last file's event came:
// every byte before it was read by then.
Rodada recebe_sob(powerloss::Gravador& g, int porta, const std::vector<std::string>& arquivos) {
  Rodada r;
  FILESRV_ctrl h{};
  EXPECT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
  // No messages: the recorder is fed by one thread at a time, which the
  // server's lock gives for its files and would not for its log lines.
  FILESRV_log_muda_opcoes(&h, nullptr, 0);
  FILESRV_muda_diretorio(&h, "pasta");
  FILESRV_muda_porta_base(&h, porta);
  g.inicia("pasta");
  powerloss::g_gravador = &g;
  FILESRV_ativa(&h);
  {
    // Closed only once the recorder stopped: a close is recorded too.
    Cliente c(porta);
    EXPECT_TRUE(espera([&] { return FILESRV_disponivel(&h) == 1; }));
    for (const auto& a : arquivos) c.envia_arquivo(a);
    EXPECT_TRUE(espera([&] {
      FILESRV_evento ev{};
      while (FILESRV_ha_evento(&h, &ev) == 1) r.eventos.push_back(ev);
      return !r.eventos.empty() && r.eventos.back().tamanho == arquivos.back().size();
    }));
    EXPECT_EQ(FILESRV_disponivel(&h), 1) << "the session ended";
    FILESRV_desativa(&h);
    g.para();
    powerloss::g_gravador = nullptr;
  }
  FILESRV_encerra(&h);
  r.pasta = na_pasta("pasta");
  r.registros = g.registros;
  fs::remove_all("pasta");
  fs::create_directory("pasta");
  return r;
}

// Each call that writes a received file to disk (its creation, each 4 KiB
// piece, the last piece at its end) failing with EIO, with ENOSPC, and cut
// short with the next write failing: the file is not left in the folder
// and has no event, and the next file of the same session arrives whole.
TEST(FileServerWriteFaults, AFileNotWrittenWholeIsNeitherKeptNorAnnounced) {
  yvtest::log_base_here();
  fs::create_directory("pasta");
  const int porta = yvtest::port();
  std::string a(2 * 4096 + 100, '\0');
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i * 7 + 1);
  const std::string b = "depois";

  powerloss::Gravador ref;
  const Rodada inteira = recebe_sob(ref, porta, {a, b});
  ASSERT_EQ(inteira.eventos.size(), 2u);
  ASSERT_TRUE((inteira.pasta == std::map<std::string, std::string>{{"SRVR0000.000", a}, {"SRVR0001.000", b}}));
  // The records of a's file: its creation, then its writes.
  std::vector<long> de_a;
  int id_a = -1;
  for (std::size_t i = 0; i < inteira.registros.size(); ++i) {
    const powerloss::Registro& reg = inteira.registros[i];
    if (reg.tipo == powerloss::Registro::Cria && reg.nome == "SRVR0000.000") id_a = reg.arquivo;
    if (reg.arquivo == id_a && (reg.tipo == powerloss::Registro::Cria || reg.tipo == powerloss::Registro::Escreve))
      de_a.push_back(static_cast<long>(i));
  }
  ASSERT_EQ(de_a.size(), 4u) << "a's file is not created and written in three pieces";

  int casos = 0;
  for (const long k : de_a) {
    const powerloss::Registro::Tipo tipo = inteira.registros[static_cast<std::size_t>(k)].tipo;
    for (const powerloss::Modo& modo : {powerloss::kEio, powerloss::kEnospc, powerloss::kCurta}) {
      if (!powerloss::cabe(modo, tipo)) continue;
      SCOPED_TRACE(testing::Message() << "record " << k << " fails: " << modo.nome);
      ++casos;
      powerloss::Gravador g;
      g.falha = {k, modo.erro, modo.curta, false};
      const Rodada r = recebe_sob(g, porta, {a, b});
      bool falhou = false;
      for (const auto& reg : r.registros) falhou = falhou || reg.falhou;
      EXPECT_TRUE(falhou) << "nothing failed";
      ASSERT_EQ(r.eventos.size(), 1u);
      EXPECT_EQ(static_cast<std::size_t>(r.eventos[0].tamanho), b.size());
      // b takes a's number when a's file was never made, the next one when it was removed.
      char nome_b[16];
      std::snprintf(nome_b, sizeof nome_b, "SRVR%04X.000", static_cast<unsigned>(r.eventos[0].canal));
      EXPECT_TRUE((r.pasta == std::map<std::string, std::string>{{nome_b, b}})) << nomes(r.pasta);
    }
  }
  EXPECT_EQ(casos, 11);
}

}  // namespace

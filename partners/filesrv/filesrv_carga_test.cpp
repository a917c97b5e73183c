// The file server under 32 clients at once: ordinary exchanges, clients leaving in the middle of a file and the fuzz target's inputs, all against its one session.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filesrv.h"
#include "filesrv_carga_teste.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using filesrv_teste::Cliente;
using filesrv_teste::no_fio;
using filesrv_teste::Ritmo;

constexpr int kClientes = 32;
constexpr int kComuns = 20;  // ordinary exchanges
constexpr int kMeio = 6;     // leave in the middle of a file; the others send the fuzz target's inputs

// The files the clients sent whole, each as many times as it was sent: the
// server may deliver only these, each at most that often. A client writes
// its file down before it sends it.
class Registro {
 public:
  void enviado(const std::string& arquivo) {
    std::lock_guard<std::mutex> l(m_);
    ++restam_[arquivo];
    ja_.insert(arquivo);
  }
  bool tira(const std::string& arquivo) {
    std::lock_guard<std::mutex> l(m_);
    auto it = restam_.find(arquivo);
    if (it == restam_.end() || it->second == 0) return false;
    --it->second;
    return true;
  }
  bool conhecido(const std::string& arquivo) {
    std::lock_guard<std::mutex> l(m_);
    return ja_.count(arquivo) != 0;
  }

 private:
  std::mutex m_;
  std::map<std::string, int> restam_;
  std::set<std::string> ja_;
};

// The files a client's bytes hold whole, read as the server reads them: up
// to a length past 65533 (which ends the session) or the end.
std::vector<std::string> inteiros(const std::string& fio) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (fio.size() - i >= 2) {
    const std::size_t n = static_cast<unsigned char>(fio[i]) |
                          (static_cast<std::size_t>(static_cast<unsigned char>(fio[i + 1])) << 8);
    i += 2;
    if (n > FILESRV_MAIOR_ARQUIVO || fio.size() - i < n) break;
    r.push_back(fio.substr(i, n));
    i += n;
  }
  return r;
}

std::string conteudo(const std::string& marca, std::size_t tamanho) {
  std::string d = marca + ":";
  for (std::size_t i = 0; d.size() < tamanho; ++i) d += static_cast<char>('a' + (i * 7 + marca.size()) % 26);
  return d;
}

FILESRV_ctrl* g_servidor = nullptr;
std::atomic<int> g_ganchos{0};

// A POS hook that polls the server it waits for.
void gancho() {
  ++g_ganchos;
  FILESRV_disponivel(g_servidor);
}

class FileServerLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    fs::create_directories("pasta");
    ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
    FILESRV_log_muda_opcoes(&h, "C", 0);
    FILESRV_muda_diretorio(&h, "pasta");
    porta = yvtest::port();
    FILESRV_muda_porta_base(&h, porta);
    g_servidor = &h;
    FILESRV_programa_escalador(&h, gancho);
  }
  void TearDown() override { FILESRV_encerra(&h); }
  // One ordinary exchange until it gets through: the client sends its
  // files on a connection and reads until each comes back; the echoes of
  // files other clients sent whole may come first. A connection the server
  // refused (or ended) is tried again with new files.
  bool troca(int cliente, int rodada, int arquivos, std::string* falha) {
    for (int tentativa = 0; !ritmo.passou(); ++tentativa) {
      const auto conexao = ritmo.conecta(porta);
      if (conexao == nullptr) break;
      Cliente& c = *conexao;
      std::vector<std::string> meus;
      std::string fio;
      for (int k = 0; k < arquivos; ++k) {
        const std::string marca =
            "C" + std::to_string(cliente) + "." + std::to_string(rodada) + "." + std::to_string(tentativa) + "." +
            std::to_string(k);
        meus.push_back(conteudo(marca, static_cast<std::size_t>((cliente * 131 + rodada * 17 + k * 53) % 700)));
        registro.enviado(meus.back());
        fio += no_fio(meus.back());
      }
      c.envia_bruto(fio);
      std::size_t vieram = 0;
      while (vieram < meus.size() && !ritmo.passou()) {
        std::string eco;
        const int r = c.recebe_arquivo(eco, 200);
        if (r < 0) break;
        if (r == 0) continue;
        if (eco == meus[vieram]) {
          ++vieram;
        } else if (!registro.conhecido(eco)) {
          *falha = "an echo no client sent: " + eco.substr(0, 40);
          return false;
        }
      }
      if (vieram == meus.size()) return true;
      if (vieram > 0) {
        *falha = "the session ended between the echoes of one client";
        return false;
      }
    }
    *falha = "no exchange within the limit";
    return false;
  }

  FILESRV_ctrl h{};
  int porta = 0;
  Registro registro;
  Ritmo ritmo;
};

TEST_F(FileServerLoad, ThirtyTwoClientsAtOnceOnTheOneSession) {
  FILESRV_ativa(&h);
  const std::vector<std::string> fuzz = filesrv_teste::entradas_do_fuzz(FILESRV_CORPUS);
  ASSERT_FALSE(fuzz.empty());

  std::atomic<int> prontos{0};
  std::mutex m_falhas;
  std::vector<std::string> falhas;
  auto falhou = [&](const std::string& f) {
    std::lock_guard<std::mutex> l(m_falhas);
    falhas.push_back(f);
  };
  std::vector<std::thread> clientes;
  for (int i = 0; i < kClientes; ++i) {
    clientes.emplace_back([&, i] {
      if (i < kComuns) {
        for (int r = 0; ritmo.mais(r); ++r) {
          std::string falha;
          if (!troca(i, r, 1 + i % 2, &falha)) {
            falhou("client " + std::to_string(i) + ": " + falha);
            break;
          }
        }
      } else if (i < kComuns + kMeio) {
        // Announces a file and leaves after half of it: nothing of it may arrive.
        for (int r = 0; ritmo.mais(r); ++r) {
          const auto c = ritmo.conecta(porta);
          const std::string meio =
              conteudo("P" + std::to_string(i) + "." + std::to_string(r), static_cast<std::size_t>(200 + 50 * (r % 8)));
          if (c != nullptr) c->envia_bruto(no_fio(meio).substr(0, 2 + meio.size() / 2));
        }
      } else {
        // The fuzz target's inputs, each on a connection that ends right
        // after it: its whole files may arrive, nothing else may.
        const auto primeiro = static_cast<std::size_t>(i - kComuns - kMeio);
        const std::size_t passo = kClientes - kComuns - kMeio;
        for (std::size_t k = primeiro; k < fuzz.size() || ritmo.mais(static_cast<int>(k / passo)); k += passo) {
          const std::string& entrada = fuzz[k % fuzz.size()];
          const auto c = ritmo.conecta(porta);
          if (c == nullptr) break;
          for (const std::string& a : inteiros(entrada)) registro.enviado(a);
          c->envia_bruto(entrada);
        }
      }
      ++prontos;
    });
  }

  // The POS: takes each event, checks the file against what was sent and
  // sends it back to whoever holds the session.
  std::set<std::string> com_evento;
  int eventos = 0;
  auto atende = [&] {
    FILESRV_evento ev{};
    if (FILESRV_ha_evento(&h, &ev) != 1) return false;
    char nome[256];
    FILESRV_nome_ev(&h, nome, &ev);
    const std::string dados = yvtest::read_file(nome);
    EXPECT_EQ(dados.size(), ev.tamanho) << nome;
    EXPECT_TRUE(registro.tira(dados)) << "a file no client sent whole: " << dados.substr(0, 40);
    EXPECT_TRUE(com_evento.insert(fs::path(nome).filename().string()).second) << nome;
    ++eventos;
    const int r = FILESRV_envia_arquivo(&h, nome);
    EXPECT_TRUE(r == FILESRV_OK || r == FILESRV_SEM_SESSAO) << r;
    return true;
  };
  while (prontos.load() < kClientes && !ritmo.passou()) atende();
  for (auto& t : clientes) t.join();
  for (const auto& f : falhas) ADD_FAILURE() << f;
  ASSERT_FALSE(ritmo.passou()) << "the clients did not finish within the limit";

  // Still answering: one more ordinary exchange, while the POS serves.
  filesrv_teste::serve_enquanto(
      [&] {
        std::string falha;
        if (!troca(kClientes, 0, 2, &falha)) ADD_FAILURE() << "after the load: " << falha;
      },
      atende);

  // Stopped, with what was queued taken: every received file in the folder
  // had its event, and no part of a file was left behind.
  FILESRV_desativa(&h);
  while (atende()) {
  }
  EXPECT_EQ(filesrv_teste::nomes_na_pasta("pasta"), com_evento);
  EXPECT_GE(eventos, kComuns * Ritmo::rodadas);
  EXPECT_EQ(FILESRV_disponivel(&h), 0);
}

}  // namespace

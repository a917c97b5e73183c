// The XML event server under 32 clients at once on its two servers: events acknowledged, clients leaving mid-file, foreign and broken files and the file server's fuzz inputs.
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

#include "filesrv_carga_teste.hpp"
#include "xmlevsrv.h"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using filesrv_teste::Cliente;
using filesrv_teste::no_fio;
using filesrv_teste::Ritmo;

constexpr int kClientes = 32;
constexpr int kComuns = 20;  // events that ask for an acknowledgement
constexpr int kMeio = 4;     // leave in the middle of a file; the others send broken files

std::string xml_evento(int tipo, int resultado, const std::string& chave, const std::string& mensagem) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><evento><tipo>" + std::to_string(tipo) +
         "</tipo><resultado>" + std::to_string(resultado) + "</resultado><chave>" + chave + "</chave><mensagem>" +
         mensagem + "</mensagem></evento>";
}

// The text of an element of an event file, or nothing.
std::string elemento(const std::string& xml, const std::string& nome) {
  const auto a = xml.find("<" + nome + ">");
  const auto b = xml.find("</" + nome + ">");
  if (a == std::string::npos || b == std::string::npos || b < a) return "";
  return xml.substr(a + nome.size() + 2, b - a - nome.size() - 2);
}

// What a client sent, by its key: the POS must get each event once, as sent.
struct Evento {
  int tipo;
  int resultado;
  std::string mensagem;
  int servidor;
};

class XmlEventsLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    fs::create_directories("pasta");
    ASSERT_EQ(XMLEVSRV_cria(&h), XMLEVSRV_OK);
    XMLEVSRV_log_muda_opcoes(&h, 0);
    XMLEVSRV_muda_diretorio(&h, "pasta");
    porta = yvtest::port_block({0, 256});
    XMLEVSRV_muda_porta_base(&h, porta);
  }
  void TearDown() override { XMLEVSRV_encerra(&h); }
  std::unique_ptr<Cliente> conecta(int servidor) const { return ritmo.conecta(porta + 256 * servidor); }
  void anota(const std::string& chave, const Evento& ev) {
    std::lock_guard<std::mutex> l(m);
    enviados[chave] = ev;
  }
  bool conhecida(const std::string& chave) {
    std::lock_guard<std::mutex> l(m);
    return enviados.count(chave) != 0;
  }

  // One event that asks for an acknowledgement, sent until one comes back
  // for it on the same connection; acknowledgements of events other
  // clients sent may come first.
  bool troca(int cliente, int rodada, std::string* falha) {
    const int servidor = cliente % 2;
    for (int tentativa = 0; !ritmo.passou(); ++tentativa) {
      const auto conexao = conecta(servidor);
      if (conexao == nullptr) break;
      const std::string chave =
          std::to_string(cliente) + "." + std::to_string(rodada) + "." + std::to_string(tentativa);
      const Evento ev{1 + 2 * (cliente % 5), 100 + cliente, "m" + std::to_string(cliente * 7 + rodada), servidor};
      anota(chave, ev);
      conexao->envia_bruto(no_fio(xml_evento(ev.tipo, ev.resultado, chave, ev.mensagem)));
      while (!ritmo.passou()) {
        std::string ack;
        const int r = conexao->recebe_arquivo(ack, 200);
        if (r < 0) break;
        if (r == 0) continue;
        const std::string de = elemento(ack, "chave");
        if (de != chave) {
          if (!conhecida(de)) {
            *falha = "an acknowledgement of nothing sent: " + ack.substr(0, 80);
            return false;
          }
          continue;
        }
        if (elemento(ack, "resultado") != "0" || elemento(ack, "tipo") != std::to_string(ev.tipo) ||
            elemento(ack, "mensagem") != ev.mensagem) {
          *falha = "a wrong acknowledgement: " + ack;
          return false;
        }
        return true;
      }
    }
    *falha = "no acknowledgement within the limit";
    return false;
  }

  XMLEVSRV_ctrl h{};
  int porta = 0;
  Ritmo ritmo;
  std::mutex m;
  std::map<std::string, Evento> enviados;
};

TEST_F(XmlEventsLoad, ThirtyTwoClientsAtOnceOnBothServers) {
  XMLEVSRV_ativa(&h);
  // Files that are no event, each alone on a connection, and the file
  // server's fuzz inputs as they stand: none may give an event.
  std::vector<std::string> hostis = {
      no_fio("<?xml version=\"1.0\"?><outro><tipo>1</tipo><chave>X</chave></outro>"),
      no_fio("nem xml"),
      no_fio("<?xml version=\"1.0\"?><evento><tipo>1</ti"),
      no_fio("<evento><tipo>1</tipo><chave>&bad;</chave></evento>"),
      no_fio(""),
      std::string("\xFF\xFF", 2) + "fim",
  };
  for (const auto& entrada : filesrv_teste::entradas_do_fuzz(FILESRV_CORPUS)) hostis.push_back(entrada);

  std::atomic<int> prontos{0};
  std::mutex m_falhas;
  std::vector<std::string> falhas;
  std::vector<std::thread> clientes;
  for (int i = 0; i < kClientes; ++i) {
    clientes.emplace_back([&, i] {
      if (i < kComuns) {
        for (int r = 0; ritmo.mais(r); ++r) {
          std::string falha;
          if (!troca(i, r, &falha)) {
            std::lock_guard<std::mutex> l(m_falhas);
            falhas.push_back("client " + std::to_string(i) + ": " + falha);
            break;
          }
        }
      } else if (i < kComuns + kMeio) {
        for (int r = 0; ritmo.mais(r); ++r) {
          const auto c = conecta(i % 2);
          const std::string ev = no_fio(xml_evento(1, 0, "P" + std::to_string(i), "meio"));
          if (c != nullptr) c->envia_bruto(ev.substr(0, ev.size() / 2));
        }
      } else {
        const auto primeiro = static_cast<std::size_t>(i - kComuns - kMeio);
        const std::size_t passo = kClientes - kComuns - kMeio;
        for (std::size_t k = primeiro; k < hostis.size() || ritmo.mais(static_cast<int>(k / passo)); k += passo) {
          const auto c = conecta(static_cast<int>(k % 2));
          if (c == nullptr) break;
          c->envia_bruto(hostis[k % hostis.size()]);
        }
      }
      ++prontos;
    });
  }

  std::set<std::string> com_evento;
  std::set<std::string> chaves;
  int eventos = 0;
  auto atende = [&] {
    XMLEVSRV_evento ev{};
    if (XMLEVSRV_ha_evento(&h, &ev) != 1) return false;
    ++eventos;
    const std::string chave = ev.chave;
    Evento enviado{};
    {
      std::lock_guard<std::mutex> l(m);
      const auto it = enviados.find(chave);
      if (it == enviados.end()) {
        ADD_FAILURE() << "an event no client sent: " << chave;
        return true;
      }
      enviado = it->second;
    }
    EXPECT_TRUE(chaves.insert(chave).second) << "twice: " << chave;
    EXPECT_EQ(static_cast<int>(ev.tipo), enviado.tipo) << chave;
    EXPECT_EQ(static_cast<int>(ev.resultado), enviado.resultado) << chave;
    EXPECT_EQ(ev.mensagem, enviado.mensagem) << chave;
    EXPECT_EQ(static_cast<int>(ev.servidor), enviado.servidor) << chave;
    char nome[256];
    com_evento.insert(fs::path(XMLEVSRV_nome_ev(&h, nome, &ev)).filename().string());
    return true;
  };
  while (prontos.load() < kClientes && !ritmo.passou()) atende();
  for (auto& t : clientes) t.join();
  for (const auto& f : falhas) ADD_FAILURE() << f;
  ASSERT_FALSE(ritmo.passou()) << "the clients did not finish within the limit";

  // Still answering on both servers.
  for (int s = 0; s < 2; ++s) {
    filesrv_teste::serve_enquanto(
        [&] {
          std::string falha;
          if (!troca(kClientes + s, 0, &falha)) ADD_FAILURE() << "after the load, server " << s << ": " << falha;
        },
        atende);
  }

  // Every file left is an event's; foreign ones were deleted and no
  // acknowledgement's send file stayed.
  XMLEVSRV_desativa(&h);
  while (atende()) {
  }
  EXPECT_EQ(filesrv_teste::nomes_na_pasta("pasta"), com_evento);
  EXPECT_GE(eventos, kComuns * Ritmo::rodadas);
}

}  // namespace

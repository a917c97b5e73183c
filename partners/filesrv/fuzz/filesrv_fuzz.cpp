// libFuzzer target: what a client sends the file exchange server, over a
// loopback connection to one server that runs for the whole process, with
// links planted in its folder under the next free names (to a file
// outside, a folder outside, nothing). The server must receive exactly the
// files a reading of the wire gives (length low byte first, at most 65533,
// a longer one ending the session), each under the next name that nothing
// stands on, with one event each; a file cut off by the end of the
// connection leaves nothing; nothing outside the folder changes. When the
// input ends on a file boundary, every received file is sent back and the
// client gets it byte for byte.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filesrv.h"
#include "filesrv_teste.hpp"
#include "ports.hpp"
#include "yvfuzz.hpp"

namespace {

namespace fs = std::filesystem;

struct Servidor {
  FILESRV_ctrl h{};
  std::string pasta, fora;
  int porta = 0;
  uint16_t proximo = 0;  // where the server's search for a received name starts

  Servidor() {
    const fs::path base = fs::current_path() / "filesrv_fuzz";
    fs::remove_all(base);
    pasta = (base / "pasta").string();
    fora = (base / "fora").string();
    fs::create_directories(pasta);
    fs::create_directories(fora + "/sub");
    yvfuzz::write_file(fora + "/alvo.txt", "intacto");
    FILESRV_cria(&h, 0);
    FILESRV_log_muda_opcoes(&h, nullptr, 0);
    FILESRV_muda_diretorio(&h, pasta.c_str());
    porta = yvtest::port();
    FILESRV_muda_porta_base(&h, porta);
    FILESRV_ativa(&h);
  }
  std::string nome(unsigned numero) {
    char n[256];
    return FILESRV_nome_arq_rx(&h, n, static_cast<int>(numero & 0xFFFFu));
  }
};

Servidor& servidor() {
  static Servidor* s = new Servidor();  // lives as long as the process
  return *s;
}

struct Arquivo {
  uint16_t numero;
  std::string dados;
};

// The wire as the server must read it: the complete files, and whether the
// connection ended on a file boundary with nothing refused.
struct Leitura {
  std::vector<Arquivo> completos;
  bool limpa = true;
};

Leitura le_fio(const std::string& fio, uint16_t& proximo, const std::set<uint16_t>& ocupados) {
  Leitura l;
  std::size_t i = 0;
  while (i < fio.size()) {
    if (fio.size() - i < 2) {
      l.limpa = false;
      break;
    }
    const std::size_t n = static_cast<unsigned char>(fio[i]) | (static_cast<std::size_t>(static_cast<unsigned char>(fio[i + 1])) << 8);
    i += 2;
    if (n > FILESRV_MAIOR_ARQUIVO) {
      l.limpa = false;
      break;
    }
    uint16_t numero = proximo;
    while (ocupados.count(numero) != 0) ++numero;
    proximo = static_cast<uint16_t>(numero + 1);
    if (fio.size() - i < n) {
      l.limpa = false;
      break;
    }
    l.completos.push_back({numero, fio.substr(i, n)});
    i += n;
  }
  return l;
}

// The names in a folder, links as they stand (not followed).
std::set<std::string> nomes(const std::string& pasta) {
  std::set<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec)) r.insert(e.path().filename().string());
  return r;
}

bool espera(const std::function<bool()>& pred) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!pred())
    if (std::chrono::steady_clock::now() > fim) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte is one step of the server: small inputs keep runs quick.
  if (size < 1 || size > 4096) return 0;
  Servidor& s = servidor();
  const unsigned plantas = data[0] & 7u;
  const bool devolve = (data[0] & 8u) != 0;
  const std::string fio(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::set<uint16_t> ocupados;
  std::set<std::string> links;
  static const char* const kAlvos[] = {"../fora/alvo.txt", "../fora/sub", "../fora/nada.txt"};
  for (unsigned k = 0; k < 3; ++k) {
    if ((plantas & (1u << k)) == 0) continue;
    const uint16_t numero = static_cast<uint16_t>(s.proximo + k);
    fs::create_symlink(kAlvos[k], s.nome(numero));
    ocupados.insert(numero);
    links.insert(fs::path(s.nome(numero)).filename().string());
  }
  uint16_t proximo = s.proximo;
  const Leitura esperada = le_fio(fio, proximo, ocupados);

  std::vector<FILESRV_evento> eventos;
  auto colhe = [&] {
    FILESRV_evento ev{};
    while (FILESRV_ha_evento(&s.h, &ev) == 1) eventos.push_back(ev);
  };
  {
    // The single-session server listens again only once its worker has
    // dropped the last input's session: a connection refused in between is
    // tried again, as a client of such a server does.
    std::optional<filesrv_teste::Cliente> cliente;
    YVFUZZ_CHECK(espera([&] {
      cliente.emplace(s.porta);
      return cliente->ok();
    }));
    filesrv_teste::Cliente& c = *cliente;
    YVFUZZ_CHECK(espera([&] { return FILESRV_disponivel(&s.h) == 1; }));
    c.envia_bruto(fio);
    if (esperada.limpa && devolve) {
      YVFUZZ_CHECK(espera([&] {
        colhe();
        return eventos.size() >= esperada.completos.size();
      }));
      for (const Arquivo& a : esperada.completos) {
        YVFUZZ_CHECK(FILESRV_envia_arquivo(&s.h, s.nome(a.numero).c_str()) == FILESRV_OK);
        const std::string eco = c.recebe(a.dados.size() + 2);
        YVFUZZ_CHECK(eco.size() == a.dados.size() + 2);
        YVFUZZ_CHECK(eco.substr(2) == a.dados);
      }
    }
  }
  // The connection ended: the server reads what is left, then drops it.
  YVFUZZ_CHECK(espera([&] {
    colhe();
    return FILESRV_disponivel(&s.h) == 0;
  }));
  colhe();

  YVFUZZ_CHECK(eventos.size() == esperada.completos.size());
  std::set<std::string> esperados = links;
  for (std::size_t i = 0; i < eventos.size(); ++i) {
    const Arquivo& a = esperada.completos[i];
    YVFUZZ_CHECK(eventos[i].canal == a.numero);
    YVFUZZ_CHECK(eventos[i].tamanho == a.dados.size());
    const std::string nome = s.nome(a.numero);
    YVFUZZ_CHECK(!fs::is_symlink(nome));
    YVFUZZ_CHECK(yvfuzz::read_file(nome) == a.dados);
    esperados.insert(fs::path(nome).filename().string());
  }
  YVFUZZ_CHECK(nomes(s.pasta) == esperados);
  YVFUZZ_CHECK(yvfuzz::read_file(s.fora + "/alvo.txt") == "intacto");
  YVFUZZ_CHECK((nomes(s.fora) == std::set<std::string>{"alvo.txt", "sub"}));
  YVFUZZ_CHECK(fs::is_empty(s.fora + "/sub"));

  s.proximo = proximo;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.pasta, ec)) fs::remove(e.path(), ec);
  return 0;
}

// The folder synchronisation over the FTP client: remote lists into work files, fetches of what changed, removal of what the server dropped, state files under YSYNC.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ftpcli.h"
#include "ftpcli_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"

namespace {

constexpr char kDirRemoto[] = ".dir_remoto";
constexpr char kArqRemoto[] = ".arq_remoto";
constexpr char kArqLocal[] = ".arq_local";
constexpr char kEstado[] = "YSYNC";
constexpr size_t kMaxHora = 63;

// Asks the system, again while access is refused, at most five times.
bool existe(const std::string& caminho) {
  for (int i = 0; i < 5; ++i) {
    if (::access(caminho.c_str(), F_OK) == 0) return true;
    if (errno != EACCES) return false;
  }
  return false;
}

void cria_pasta(const std::string& caminho) {
  if (!existe(caminho)) ::mkdir(caminho.c_str(), 0777);
}

// A path of the server's lists stays inside the local folder only without
// a ".." segment.
bool dentro(const std::string& relativo) {
  size_t inicio = 0;
  for (;;) {
    size_t fim = relativo.find('/', inicio);
    const std::string segmento = relativo.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (segmento == "..") return false;
    if (fim == std::string::npos) return true;
    inicio = fim + 1;
  }
}

std::vector<std::string> linhas(const char* arquivo) {
  std::vector<std::string> v;
  std::ifstream f(arquivo, std::ios::binary);
  std::string linha;
  while (std::getline(f, linha)) v.push_back(linha.substr(0, linha.find_first_of("\r\n")));
  return v;
}

struct Remoto {
  unsigned long tamanho = 0;
  std::string hora;      // with its leading "$$"
  std::string relativo;  // beginning with "/"
};

// size, "$$" time, "##" path; false for a line without the two marks.
bool le_remoto(const std::string& linha, Remoto& r) {
  size_t cifrao = linha.find("$$");
  if (cifrao == std::string::npos) return false;
  size_t cerquilha = linha.find("##", cifrao + 2);
  if (cerquilha == std::string::npos) return false;
  // The size stands first, blank-padded up to the "$$": a line without
  // one, or with one past its type, is of another shape.
  const auto n =
      yv::decimal_value(std::string_view(linha).substr(0, cifrao), std::numeric_limits<decltype(r.tamanho)>::max());
  if (!n) return false;
  r.tamanho = *n;
  r.hora = linha.substr(cifrao, cerquilha - cifrao);
  r.relativo = linha.substr(cerquilha + 2);
  return true;
}

class Sincronismo {
 public:
  Sincronismo(YURLFTPCLI* c, std::string remoto, std::string local)
      : c_(c), remoto_(std::move(remoto)), local_(std::move(local)) {}

  void roda() {
    if (YURLFTPCLI_ftp_listar_diretorios_remoto(c_, 0, remoto_.c_str(), kDirRemoto) != 0) return;
    if (!cria_pastas()) return;
    if (YURLFTPCLI_ftp_listar_arquivos_remoto(c_, 0, remoto_.c_str(), kDirRemoto, kArqRemoto) != 0) return;
    busca_e_apaga();
  }

 private:
  std::string estado(const std::string& relativo) const { return local_ + "/" + kEstado + relativo; }

  bool cria_pastas() {
    if (!existe(kDirRemoto)) return false;
    const std::vector<std::string> pastas = linhas(kDirRemoto);
    cria_pasta(local_ + "/" + kEstado);
    for (const std::string& d : pastas) {
      if (d.empty()) continue;
      if (!dentro(d)) {
        recusa(d);
        continue;
      }
      cria_pasta(local_ + d);
      cria_pasta(estado(d));
    }
    return true;
  }

  void recusa(const std::string& relativo) const {
    yvurl::loga(c_->h, YURL_LOG_PASSOS, "sincronismo: caminho recusado [%s]", relativo.c_str());
  }

  // Every file below the local folder, one a line; false when the list
  // could not be written whole.
  bool lista_local() const {
    namespace fs = std::filesystem;
    std::string texto;
    std::error_code ec;
    fs::recursive_directory_iterator it(local_, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
      std::error_code e2;
      if (it->symlink_status(e2).type() == fs::file_type::directory) continue;
      const std::string caminho = it->path().string();
      if (existe(caminho)) texto += caminho + '\n';
    }
    return yv::write_file_atomic(kArqLocal, texto);
  }

  bool atual(const Remoto& r) const {
    const auto gravado = yv::read_file(estado(r.relativo));
    if (!gravado) return false;
    size_t traco = gravado->find('-');
    if (traco == std::string::npos || gravado->substr(traco + 1) != r.hora) return false;
    struct stat st;
    const std::string arquivo = local_ + r.relativo;
    return existe(arquivo) && ::stat(arquivo.c_str(), &st) == 0 &&
           static_cast<unsigned long>(st.st_size) == r.tamanho;
  }

  // The fetch replaces the copy only whole, synced and renamed into place
  // with its folder synced, and a failed one leaves it as it was: only
  // then does the state say the copy is current, so that after a power cut
  // a state record never vouches for a copy that is not whole.
  void busca(const Remoto& r) {
    const std::string arquivo = local_ + r.relativo;
    const std::string url = remoto_ + yvftp::escapa(r.relativo);
    if (YURLFTPCLI_ftp_get(c_, arquivo.c_str(), url.c_str(), nullptr, nullptr) != YURL_OK) return;
    cria_pasta(local_ + "/" + kEstado);
    (void)yv::write_file_atomic(estado(r.relativo), std::to_string(static_cast<long>(r.tamanho)) + "-" + r.hora);
  }

  void busca_e_apaga() {
    if (!existe(kArqRemoto)) return;
    // Without the whole local list no file is removed: the next run does it.
    const bool apaga = lista_local();
    const std::vector<std::string> lista = linhas(kArqRemoto);
    for (const std::string& linha : lista) {
      Remoto r;
      if (!le_remoto(linha, r)) break;
      if (!dentro(r.relativo) || r.hora.size() > kMaxHora) {
        recusa(r.relativo);
        continue;
      }
      if (!atual(r)) busca(r);
    }
    if (!apaga) return;
    // A file is kept when any line of the list names it, also one after a
    // line the fetching stopped at.
    std::set<std::string> remotos;
    for (const std::string& linha : lista) {
      Remoto r;
      if (le_remoto(linha, r)) remotos.insert(r.relativo);
    }
    const std::string base = local_.back() == '/' ? local_ : local_ + "/";
    const std::string estados = std::string(kEstado) + "/";
    for (std::string caminho : linhas(kArqLocal)) {
      for (char& ch : caminho)
        if (ch == '\\') ch = '/';
      if (caminho.compare(0, base.size(), base) != 0) continue;
      const std::string relativo = caminho.substr(base.size());
      if (relativo.compare(0, estados.size(), estados) == 0) continue;
      if (remotos.count("/" + relativo) != 0) continue;
      if (existe(caminho)) std::remove(caminho.c_str());
      std::remove(estado("/" + relativo).c_str());
      yvurl::loga(c_->h, YURL_LOG_DETALHES, "sincronismo: apagado [%s]", caminho.c_str());
    }
  }

  YURLFTPCLI* c_;
  std::string remoto_;
  std::string local_;
};

}  // namespace

extern "C" {

void YURLFTPCLI_sincronismo(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                            int c, int, const char* remoto, const char* dir_local) {
  yv::guard_void([&] {
    YURLFTPCLI* cli = nullptr;
    if (YURLFTPCLI_cria(&cli, timeout, opcoes_log, prefixo, sufixo, a, b, c) == YURL_OK && remoto != nullptr &&
        dir_local != nullptr && *dir_local != '\0') {
      yv::guard_void([&] { Sincronismo(cli, remoto, dir_local).roda(); });
    }
    YURLFTPCLI_destroi(cli);
  });
  for (const char* f : {kDirRemoto, kArqRemoto, kArqLocal})
    if (existe(f)) std::remove(f);
}

}  // extern "C"

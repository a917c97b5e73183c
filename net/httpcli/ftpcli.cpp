// The FTP client: its record, the preparation of names and URLs, the eleven operations and their one-shot forms.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dict.h"
#include "dynstr.h"
#include "ftpcli.h"
#include "ftpcli_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace {

using yvftp::Transferencia;
using yvftp::Visitante;

bool eh_url(const std::string& s) { return s.rfind("ftp://", 0) == 0 || s.rfind("sftp://", 0) == 0; }

std::string com_barras(const char* s) {
  std::string r = s;
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

std::string& url_de(YURLFTPCLI* c) {
  if (!c->h->url) c->h->url.emplace();
  return *c->h->url;
}

const char* ou_null(const char* s) { return s != nullptr ? s : "null"; }

std::string depois_da_barra(const std::string& s) {
  size_t p = s.rfind('/');
  return p == std::string::npos ? s : s.substr(p + 1);
}

// The names of an operation from its arguments; a null argument leaves the
// operation without that name, so no operation acts on a name of an earlier
// one.
void prepara_nomes(YURLFTPCLI* c, const char* local, const char* remoto) {
  c->tem_local = local != nullptr;
  c->local = local != nullptr ? com_barras(local) : std::string();
  std::string& url = url_de(c);
  std::replace(url.begin(), url.end(), '\\', '/');
  c->remoto.clear();
  if (remoto == nullptr) return;
  const long barras_invertidas = std::count(remoto, remoto + std::strlen(remoto), '\\');
  std::string copia = com_barras(remoto);
  if (!copia.empty() && copia[0] == '/') copia.erase(0, 1);
  const bool completa = eh_url(copia);
  size_t p = copia.rfind('/');
  if (!completa && barras_invertidas >= 2 && p != std::string::npos) {
    c->remoto = copia.substr(p + 1);
    url += "/" + copia.substr(0, p);
  } else {
    c->remoto = copia;
  }
  if (completa) url.clear();
}

// The URL of an operation: the remote name alone or after the client's URL;
// the client keeps it.
const std::string& forma_url(YURLFTPCLI* c) {
  std::string& url = url_de(c);
  if (url.empty())
    url = c->remoto;
  else
    url += "/" + c->remoto;
  return url;
}

int resultado(int r) { return yvurl::codigo_de_curl(r); }

class Descarta : public Visitante {
 public:
  Passo entrada(const yvftp::Entrada&, int) override { return pula; }
};

size_t descarta(char*, size_t tam, size_t n, void*) { return tam * n; }

size_t para_arquivo(char* dados, size_t tam, size_t n, void* ud) {
  size_t total = tam * n;
  return static_cast<yv::FileReplacement*>(ud)->write(dados, total) ? total : 0;
}

size_t para_buffer(char* dados, size_t tam, size_t n, void* ud) {
  size_t total = tam * n;
  return DYNSTR_put_bloco(static_cast<DYNSTR*>(ud), dados, total) == 0 ? total : 0;
}

size_t do_buffer(char* destino, size_t tam, size_t n, void* ud) {
  return DYNSTR_get_bloco(static_cast<DYNSTR*>(ud), destino, tam * n);
}

int ftp_get(YURLFTPCLI* c, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  prepara_nomes(c, local, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  const bool sem_url = url_de(c).empty();
  const std::string url = forma_url(c);
  if (sem_url) c->remoto = depois_da_barra(c->remoto);
  if (buffer != nullptr) {
    int r = yvftp::transfere(c, yvftp::kBaixaBuffer, url, [&](Transferencia& t) {
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, para_buffer);
      curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, buffer);
      return resultado(yvftp::executa(c, t, url));
    });
    if (r == YURL_OK && tamanho != nullptr) {
      size_t n = 0;
      DYNSTR_texto_e_tamanho(buffer, &n);
      *tamanho = static_cast<long>(n);
    }
    return r;
  }
  const std::string arquivo = c->tem_local ? c->local : c->remoto;
  // The copy arrives beside the local file and replaces it only whole and
  // synced: a power cut meanwhile leaves the older copy. A failed transfer
  // removes the local file, the older copy too, as it always did: a caller
  // may take a file that is there for one that arrived.
  yv::FileReplacement f(arquivo);
  if (!f.open()) return YURL_ERRO_FTP_ABRE_LOCAL;
  int r = yv::guard(YURL_ERRO_MEMORIA, [&] {
    return yvftp::transfere(c, yvftp::kBaixaArquivo, url, [&](Transferencia& t) {
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, para_arquivo);
      curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &f);
      return resultado(yvftp::executa(c, t, url));
    });
  });
  if (r == YURL_OK && !f.commit()) r = YURL_ERRO_FTP_ABRE_LOCAL;
  if (r != YURL_OK) {
    std::remove(arquivo.c_str());
    return r;
  }
  struct stat st;
  if (::stat(arquivo.c_str(), &st) != 0) return YURL_ERRO_FTP_TAMANHO_LOCAL;
  if (tamanho != nullptr) *tamanho = static_cast<long>(st.st_size);
  return YURL_OK;
}

// The commands that rename "<name>.tmp" to the name once it arrived. Over
// SFTP the server refuses to rename onto an existing file, so that is
// removed first (its absence is no failure).
bool renomeia_no_fim(Transferencia& t, const std::string& alvo, const std::string& enviado, const std::string& nome) {
  if (!yvftp::eh_sftp(alvo)) return yvftp::pos_comando(t, "RNFR " + enviado) && yvftp::pos_comando(t, "RNTO " + nome);
  std::string caminho;
  if (!yvftp::caminho_da_url(alvo, caminho)) return false;
  const std::string final = caminho.substr(0, caminho.size() - enviado.size()) + nome;
  return yvftp::pos_comando(t, "*rm " + yvftp::entre_aspas(final)) &&
         yvftp::pos_comando(t, "rename " + yvftp::entre_aspas(caminho) + " " + yvftp::entre_aspas(final));
}

int ftp_put(YURLFTPCLI* c, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  prepara_nomes(c, local, remoto);
  if (!c->tem_local) return YURL_ERRO_FTP_SEM_NOME;
  std::string& url = url_de(c);
  if (url.empty()) {
    if (remoto == nullptr) return YURL_ERRO_FTP_SEM_NOME;
    size_t p = c->remoto.rfind('/');
    if (p == std::string::npos) return YURL_ERRO_FTP_NOME;
    url = c->remoto.substr(0, p);
    c->remoto.erase(0, p + 1);
  } else if (c->remoto.empty()) {
    c->remoto = c->local;
  }
  const std::string alvo = url + "/" + c->remoto + (c->renomeia ? ".tmp" : "");
  const std::string enviado = depois_da_barra(alvo);
  const std::string nome = depois_da_barra(c->remoto);
  if (enviado.empty() || alvo.find('/') == std::string::npos) return YURL_ERRO_FTP_NOME;
  // A command line of the control connection cannot carry a line break.
  if (c->renomeia && (!yv::one_line(enviado) || !yv::one_line(nome))) return YURL_ERRO_FTP_SEM_NOME;

  FILE* f = nullptr;
  long tam = 0;
  if (buffer == nullptr) {
    struct stat st;
    if (::stat(c->local.c_str(), &st) != 0) return YURL_ERRO_FTP_TAMANHO_LOCAL;
    f = std::fopen(c->local.c_str(), "rb");
    if (f == nullptr) return YURL_ERRO_FTP_ABRE_LOCAL;
    tam = static_cast<long>(st.st_size);
    if (tamanho != nullptr) *tamanho = tam;
    yvurl::loga(c->h, YURL_LOG_DETALHES, "put(%s):%ldb.", c->local.c_str(), tam);
  }
  const int operacao = buffer != nullptr ? yvftp::kEnviaBuffer : yvftp::kEnviaArquivo;
  int r = yv::guard(YURL_ERRO_MEMORIA, [&] {
    return yvftp::transfere(c, operacao, alvo, [&](Transferencia& t) {
      CURL* e = t.easy;
      curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
      if (buffer != nullptr) {
        curl_easy_setopt(e, CURLOPT_READFUNCTION, do_buffer);
        curl_easy_setopt(e, CURLOPT_READDATA, buffer);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(DYNSTR_tam(buffer)));
      } else {
        curl_easy_setopt(e, CURLOPT_READDATA, f);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(tam));
      }
      if (c->renomeia && !renomeia_no_fim(t, alvo, enviado, nome)) return YURL_ERRO_FTP_MEMORIA;
      return resultado(yvftp::executa(c, t, alvo));
    });
  });
  if (f != nullptr) std::fclose(f);
  return r;
}

class Existe : public Visitante {
 public:
  explicit Existe(std::string nome) : nome_(std::move(nome)) {}
  Passo entrada(const yvftp::Entrada& e, int) override {
    if (e.nome.rfind(nome_, 0) == 0) achou = true;
    return pula;
  }
  bool achou = false;

 private:
  std::string nome_;
};

int ftp_existe(YURLFTPCLI* c, const char* remoto) {
  prepara_nomes(c, nullptr, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  const std::string url = forma_url(c);
  Existe v(depois_da_barra(url));
  return yvftp::transfere(c, yvftp::kExiste, url, [&](Transferencia& t) {
    CURLcode r = yvftp::lista(c, t, url, v);
    if (r != CURLE_OK) return resultado(r);
    return v.achou ? YURL_OK : YURL_ERRO_NAO_ENCONTRADO;
  });
}

// Makes or removes a folder, or deletes a file: the command goes after a
// listing of the folder that holds it.
int ftp_comando(YURLFTPCLI* c, const char* remoto, int operacao) {
  prepara_nomes(c, nullptr, remoto);
  if (remoto == nullptr) return YURL_ERRO_FTP_SEM_NOME;
  std::string& url = url_de(c);
  if (url.empty()) {
    size_t p = c->remoto.rfind('/');
    if (p == std::string::npos)
      return operacao == yvftp::kApagaArquivo ? YURL_ERRO_FTP_NOME : YURL_ERRO_FTP_DIRETORIO;
    url = c->remoto.substr(0, p + 1);
    c->remoto.erase(0, p + 1);
  } else {
    url += "/";
  }
  const std::string nome = c->remoto;
  if (!yv::one_line(nome)) return YURL_ERRO_FTP_SEM_NOME;
  const std::string pasta = url;
  return yvftp::transfere(c, operacao, pasta, [&](Transferencia& t) {
    bool ok;
    if (yvftp::eh_sftp(pasta)) {
      std::string caminho;
      if (!yvftp::caminho_da_url(pasta, caminho)) return YURL_ERRO_FTP_NOME;
      const char* cmd = operacao == yvftp::kCriaDiretorio  ? "mkdir "
                        : operacao == yvftp::kApagaDiretorio ? "rmdir "
                                                             : "rm ";
      ok = yvftp::pos_comando(t, cmd + yvftp::entre_aspas(caminho + nome));
    } else {
      const char* cmd = operacao == yvftp::kCriaDiretorio  ? "MKD "
                        : operacao == yvftp::kApagaDiretorio ? "RMD "
                                                             : "DELE ";
      ok = yvftp::pos_comando(t, cmd + nome);
    }
    if (!ok) return YURL_ERRO_FTP_MEMORIA;
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, descarta);
    return resultado(yvftp::executa(c, t, pasta));
  });
}

// A name of the server's becomes a local file only as a plain name.
bool nome_local_seguro(const std::string& nome) {
  return !nome.empty() && nome != "." && nome != ".." && nome.find('/') == std::string::npos;
}

class Copia : public Visitante {
 public:
  Copia(YURLFTPCLI* c, std::string pasta) : c_(c), pasta_(std::move(pasta)) {}
  ~Copia() override { abandona(); }
  Passo entrada(const yvftp::Entrada& e, int faltam) override {
    yvurl::loga(c_->h, YURL_LOG_DETALHES, "Falta:%d[%s]%lub", faltam, e.nome.c_str(), e.tamanho);
    if (e.tipo != yvftp::Entrada::arquivo) return pula;
    if (!nome_local_seguro(e.nome)) {
      yvurl::loga(c_->h, YURL_LOG_PASSOS, "nome recusado:[%s]", e.nome.c_str());
      return pula;
    }
    // A copy replaces a local file of its name only whole and synced.
    abandona();
    caminho_ = pasta_ + "/" + e.nome;
    f_ = std::make_unique<yv::FileReplacement>(caminho_);
    if (f_->open()) return baixa;
    f_.reset();
    return falha;
  }
  bool escreve(const char* dados, size_t n) override { return f_ != nullptr && f_->write(dados, n); }
  bool terminou() override {
    if (f_ == nullptr) return true;
    const bool ok = f_->commit();
    f_.reset();
    if (!ok) {
      std::remove(caminho_.c_str());
      return false;
    }
    ++copiados;
    return true;
  }
  int copiados = 0;

 private:
  // A file whose transfer did not end is no copy of the remote one: it is
  // removed, a local file of its name too, as a failed download does.
  void abandona() {
    if (f_ == nullptr) return;
    f_.reset();
    std::remove(caminho_.c_str());
  }
  YURLFTPCLI* c_;
  std::string pasta_;
  std::string caminho_;
  std::unique_ptr<yv::FileReplacement> f_;
};

int ftp_copia_mascarado(YURLFTPCLI* c, const char* remoto, const char* dir_local, const char* mascara) {
  prepara_nomes(c, dir_local, remoto);
  if (mascara == nullptr || c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  if (dir_local != nullptr)
    forma_url(c);
  else
    c->local = ".";
  std::string& url = url_de(c);
  url += "/" + std::string(mascara);
  const std::string alvo = url;
  Copia v(c, c->local);
  return yvftp::transfere(c, yvftp::kCopiaMascarado, alvo, [&](Transferencia& t) {
    CURLcode r = yvftp::lista(c, t, alvo, v);
    return r == CURLE_OK ? v.copiados : 0;
  });
}

// The limit of a relative folder path, which also bounds the depth a
// server can lead the listing into.
constexpr size_t kMaxRelativo = 255;

bool linha_de_lista(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// Adds "0<path>/<name>" at the end of the list for each folder of a listing.
class Pastas : public Visitante {
 public:
  Pastas(YURLFTPCLI* c, FILE* f) : c_(c), f_(f) {}
  std::string atual;
  Passo entrada(const yvftp::Entrada& e, int) override {
    if (e.tipo != yvftp::Entrada::diretorio || e.nome == "." || e.nome == "..") return pula;
    const std::string linha = atual + "/" + e.nome;
    if (linha.size() > kMaxRelativo || !linha_de_lista(e.nome)) {
      yvurl::loga(c_->h, YURL_LOG_PASSOS, "pasta ignorada:[%s]", linha.c_str());
      return pula;
    }
    std::fseek(f_, 0, SEEK_END);
    std::fprintf(f_, "0%s\n", linha.c_str());
    std::fflush(f_);
    return pula;
  }

 private:
  YURLFTPCLI* c_;
  FILE* f_;
};

// The next folder not yet listed: its state character becomes "1" in place.
bool proxima_pasta(FILE* f, std::string& pasta) {
  std::fseek(f, 0, SEEK_SET);
  char* linha = nullptr;
  size_t cap = 0;
  long inicio = std::ftell(f);
  bool achou = false;
  ssize_t n;
  while ((n = ::getline(&linha, &cap, f)) > 0) {
    if (linha[0] == '0') {
      pasta.assign(linha + 1, static_cast<size_t>(n) - 1);
      while (!pasta.empty() && (pasta.back() == '\n' || pasta.back() == '\r')) pasta.pop_back();
      std::fseek(f, inicio, SEEK_SET);
      std::fputc('1', f);
      std::fflush(f);
      achou = true;
      break;
    }
    inicio = std::ftell(f);
  }
  std::free(linha);
  return achou;
}

// The finished list without its state characters, through a copy of its
// own renamed over it: the list is always one whole listing, never none.
bool fecha_lista(FILE* f, const std::string& lista) {
  yv::FileReplacement g(lista, 0666);
  if (!g.open()) return false;
  std::fseek(f, 0, SEEK_SET);
  char* linha = nullptr;
  size_t cap = 0;
  ssize_t n;
  bool ok = true;
  while ((n = ::getline(&linha, &cap, f)) > 0) ok = g.write(linha + 1, static_cast<std::size_t>(n - 1)) && ok;
  std::free(linha);
  return ok && g.commit();
}

int ftp_lista_diretorios(YURLFTPCLI* c, const char* remoto, const char* lista) {
  prepara_nomes(c, lista, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  const std::string url = forma_url(c);
  if (lista == nullptr) return 1;
  const std::string nome = c->local;
  FILE* f = std::fopen(nome.c_str(), "w+");
  if (f == nullptr) return 1;
  int r = yv::guard(YURL_ERRO_DYNSTR, [&] {
    return yvftp::transfere(c, yvftp::kListaDiretorios, url, [&](Transferencia& t) {
      Pastas v(c, f);
      if (yvftp::lista(c, t, url + "/*", v) != CURLE_OK) return -1;  // the list stays as written
      std::string pasta;
      while (proxima_pasta(f, pasta)) {
        v.atual = pasta;
        CURLcode e = yvftp::lista(c, t, url + yvftp::escapa(pasta) + "/*", v);
        if (e != CURLE_OK && e != CURLE_REMOTE_FILE_NOT_FOUND) return 1;
      }
      return fecha_lista(f, nome) ? 0 : 1;
    });
  });
  std::fclose(f);
  if (r == -1) return 1;
  if (r != YURL_OK) std::remove(nome.c_str());
  return r;
}

// Writes each file of a listing in the file-list format.
class Arquivos : public Visitante {
 public:
  Arquivos(YURLFTPCLI* c, FILE* f) : c_(c), f_(f) {}
  std::string pasta;
  Passo entrada(const yvftp::Entrada& e, int) override {
    if (e.tipo != yvftp::Entrada::arquivo) return pula;
    if (!linha_de_lista(e.nome) || !linha_de_lista(e.hora)) {
      yvurl::loga(c_->h, YURL_LOG_PASSOS, "arquivo ignorado:[%s/%s]", pasta.c_str(), e.nome.c_str());
      return pula;
    }
    std::fprintf(f_, "%-10lu%s%s%s%s/%s\n", e.tamanho, "$$", e.hora.c_str(), "##", pasta.c_str(), e.nome.c_str());
    std::fflush(f_);
    return pula;
  }

 private:
  YURLFTPCLI* c_;
  FILE* f_;
};

int ftp_lista_arquivos(YURLFTPCLI* c, const char* remoto, const char* lista_dirs, const char* lista_arqs) {
  prepara_nomes(c, lista_dirs, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  const std::string url = forma_url(c);
  if (lista_dirs == nullptr || lista_arqs == nullptr) return 1;
  FILE* dirs = std::fopen(c->local.c_str(), "r");
  if (dirs == nullptr) return 1;
  FILE* saida = std::fopen(lista_arqs, "w");
  if (saida == nullptr) {
    std::fclose(dirs);
    return 1;
  }
  int r = yv::guard(YURL_ERRO_DYNSTR, [&] {
    return yvftp::transfere(c, yvftp::kListaArquivos, url, [&](Transferencia& t) {
      Arquivos v(c, saida);
      char* linha = nullptr;
      size_t cap = 0;
      int codigo = 0;
      for (bool primeira = true;; primeira = false) {
        if (!primeira) {
          if (::getline(&linha, &cap, dirs) <= 0) break;
          v.pasta.assign(linha, std::strcspn(linha, "\r\n"));
          if (v.pasta.empty()) continue;
        }
        CURLcode e = yvftp::lista(c, t, url + yvftp::escapa(v.pasta) + "/*", v);
        if (e != CURLE_OK && e != CURLE_REMOTE_FILE_NOT_FOUND) {
          codigo = 1;
          break;
        }
      }
      std::free(linha);
      return codigo;
    });
  });
  std::fclose(dirs);
  if (std::fclose(saida) != 0 && r == 0) r = 1;
  return r;
}

template <typename F>
int no_cliente(YURLFTPCLI* c, F&& corpo) {
  if (c == nullptr) return YURL_ERRO_FTP_SEM_CLIENTE;
  return yv::guard(YURL_ERRO_FTP_MEMORIA, std::forward<F>(corpo));
}

// A one-shot operation on a client of its own, freed whatever happens.
template <typename F>
int num_cliente(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b, int c,
                F&& operacao) {
  YURLFTPCLI* cli = nullptr;
  int r = YURLFTPCLI_cria(&cli, timeout, opcoes_log, prefixo, sufixo, a, b, c);
  if (r == YURL_OK) r = operacao(cli);
  YURLFTPCLI_destroi(cli);
  return r;
}

}  // namespace

extern "C" {

int YURLFTPCLI_cria(YURLFTPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a,
                    int b, int c) {
  if (out == nullptr) return YURL_ERRO_FTP_CRIA;
  *out = nullptr;
  auto* cli = new (std::nothrow) YURLFTPCLI;
  if (cli == nullptr) return YURL_ERRO_FTP_CRIA;
  if (YURL_cria(&cli->h, YURL_CRIA_SEM_GLOBAIS) != YURL_OK) {
    delete cli;
    return YURL_ERRO_FTP_CRIA;
  }
  cli->conexoes = curl_share_init();
  if (cli->conexoes != nullptr &&
      curl_share_setopt(cli->conexoes, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
    curl_share_cleanup(cli->conexoes);
    cli->conexoes = nullptr;
  }
  // The passwords read from the files do not linger in freed memory.
  YDIC_muda_opcoes(cli->h->cfg.dic, YDIC_OPC_IGNORA_CAIXA | YDIC_OPC_APAGA_MEMORIA);
  YURL_muda_timeout(cli->h, timeout);
  YURL_muda_opcoes_de_log(cli->h, opcoes_log);
  *out = cli;
  if (prefixo == nullptr) return YURL_OK;
  return yv::guard(YURL_ERRO_DYNSTR, [&] {
    YURL_C_carrega_configs(cli->h, prefixo, sufixo, a, b, c, nullptr, 0);
    const char* modo = yvurl::cfg_valor(cli->h, "ftp_modo_envia");
    // A mode that is no number counts as absent (0), never as its leading digits.
    cli->renomeia = yv::number_as<int>(modo).value_or(0);
    std::string& url = url_de(cli);
    url.clear();
    if (const char* endereco = yvurl::cfg_valor(cli->h, "ftp_endereco")) {
      const char* path = yvurl::cfg_valor(cli->h, "ftp_path");
      url = std::string(endereco) + "/" + (path != nullptr ? path : "");
    }
    return YURL_OK;
  });
}

void YURLFTPCLI_destroi(YURLFTPCLI* cli) {
  if (cli == nullptr) return;
  if (cli->conexoes != nullptr) curl_share_cleanup(cli->conexoes);
  YURL_destroi(cli->h);
  delete cli;
}

int YURLFTPCLI_ftp_valido(const char* texto) { return texto != nullptr && eh_url(texto) ? 1 : 0; }

int YURLFTPCLI_valido(const char* texto) { return YURLFTPCLI_ftp_valido(texto); }

int YURLFTPCLI_ftp_get(YURLFTPCLI* cli, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  return no_cliente(cli, [&] {
    int r = ftp_get(cli, local, remoto, buffer, tamanho);
    const char* usado = buffer != nullptr ? DYNSTR_str(buffer) : cli->tem_local ? cli->local.c_str() : cli->remoto.c_str();
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_get(\"%s\",\"%s\")=%d.", usado,
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

int YURLFTPCLI_ftp_put(YURLFTPCLI* cli, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  return no_cliente(cli, [&] {
    int r = ftp_put(cli, local, remoto, buffer, tamanho);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_put(\"%s\",\"%s\")=%d.",
                buffer != nullptr ? DYNSTR_texto_e_tamanho(buffer, nullptr) : "null",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

int YURLFTPCLI_ftp_existe_arquivo(YURLFTPCLI* cli, const char* remoto) {
  return no_cliente(cli, [&] {
    int r = ftp_existe(cli, remoto);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_existe_arquivo(%s)=%d.", ou_null(remoto), r);
    return r;
  });
}

int YURLFTPCLI_ftp_cria_diretorio(YURLFTPCLI* cli, const char* remoto) {
  return no_cliente(cli, [&] {
    int r = ftp_comando(cli, remoto, yvftp::kCriaDiretorio);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_cria_diretorio(%s)=%d.", ou_null(remoto), r);
    return r;
  });
}

int YURLFTPCLI_ftp_apaga_diretorio(YURLFTPCLI* cli, const char* remoto) {
  return no_cliente(cli, [&] {
    int r = ftp_comando(cli, remoto, yvftp::kApagaDiretorio);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_apaga_diretorio(%s)=%d.", ou_null(remoto), r);
    return r;
  });
}

int YURLFTPCLI_ftp_apaga_arquivo(YURLFTPCLI* cli, const char* remoto) {
  return no_cliente(cli, [&] {
    int r = ftp_comando(cli, remoto, yvftp::kApagaArquivo);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_apaga_arquivo(%s)=%d.", ou_null(remoto), r);
    return r;
  });
}

int YURLFTPCLI_ftp_copia_mascarado(YURLFTPCLI* cli, const char* remoto, const char* dir_local,
                                   const char* mascara) {
  return no_cliente(cli, [&] {
    int r = ftp_copia_mascarado(cli, remoto, dir_local, mascara);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_copia_mascarado(\"%s\")=%d.",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

int YURLFTPCLI_ftp_listar_diretorios_remoto(YURLFTPCLI* cli, int, const char* remoto, const char* lista) {
  return no_cliente(cli, [&] {
    int r = ftp_lista_diretorios(cli, remoto, lista);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_listar_diretorio_remoto(\"%s\")=%d.",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

int YURLFTPCLI_ftp_listar_arquivos_remoto(YURLFTPCLI* cli, int, const char* remoto, const char* lista_dirs,
                                          const char* lista_arqs) {
  return no_cliente(cli, [&] {
    int r = ftp_lista_arquivos(cli, remoto, lista_dirs, lista_arqs);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_listar_arquivos_remotos(\"%s\")=%d.",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

int YURLFTPCLI_get(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b, int c,
                   const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c, [&](YURLFTPCLI* cli) {
    return YURLFTPCLI_ftp_get(cli, local, remoto, buffer, tamanho);
  });
}

int YURLFTPCLI_put(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b, int c,
                   const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c, [&](YURLFTPCLI* cli) {
    return YURLFTPCLI_ftp_put(cli, local, remoto, buffer, tamanho);
  });
}

int YURLFTPCLI_existe_arquivo(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                              int c, const char* remoto) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c,
                     [&](YURLFTPCLI* cli) { return YURLFTPCLI_ftp_existe_arquivo(cli, remoto); });
}

int YURLFTPCLI_cria_diretorio(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                              int c, const char* remoto) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c,
                     [&](YURLFTPCLI* cli) { return YURLFTPCLI_ftp_cria_diretorio(cli, remoto); });
}

int YURLFTPCLI_apaga_diretorio(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                               int c, const char* remoto) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c,
                     [&](YURLFTPCLI* cli) { return YURLFTPCLI_ftp_apaga_diretorio(cli, remoto); });
}

int YURLFTPCLI_apaga_arquivo(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                             int c, const char* remoto) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c,
                     [&](YURLFTPCLI* cli) { return YURLFTPCLI_ftp_apaga_arquivo(cli, remoto); });
}

int YURLFTPCLI_copia_mascarado(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                               int c, const char* remoto, const char* dir_local, const char* mascara) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c, [&](YURLFTPCLI* cli) {
    return YURLFTPCLI_ftp_copia_mascarado(cli, remoto, dir_local, mascara);
  });
}

}  // extern "C"

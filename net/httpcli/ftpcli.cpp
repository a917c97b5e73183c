// The FTP client: its record, the preparation of names and URLs, the eleven operations and their one-shot forms.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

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

// Runs FTP and SFTP operations through libcurl on a client that carries its URL and names from one
// step to the next. An exported operation passes no_cliente, which refuses a null client, and then
// a worker that calls prepara_nomes, forms the URL and gives yvftp::transfere a lambda with the
// transfer's own settings. Listings go to a Visitante, which decides entry by entry whether to
// skip, download or fail. Local files are written through yv::FileReplacement and count only after
// commit. The one-shot forms create a client, run one operation and destroy it.
bool eh_url(const std::string& s) { return s.rfind("ftp://", 0) == 0 || s.rfind("sftp://", 0) == 0; }

std::string com_barras(const char* s) {
  std::string r = s;
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

// A URL not set yet becomes an empty string, so callers need to test only for empty. The reference
// is to the client's own string: what is written through it stays for later steps.
std::string& url_de(YURLFTPCLI* c) {
  if (!c->h->url) c->h->url.emplace();
  return *c->h->url;
}

// Keeps a null pointer out of the "%s" of the log lines.
const char* ou_null(const char* s) { return s != nullptr ? s : "null"; }

// The part after the last slash: "loja/a.txt" gives "a.txt", a text without a slash comes back
// whole, and one ending in a slash gives an empty name.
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
  // Counted on the caller's text, because after com_barras a backslash can no longer be told from
  // a slash.
  const long barras_invertidas = std::count(remoto, remoto + std::strlen(remoto), '\\');
  std::string copia = com_barras(remoto);
  // One leading slash goes, since the URL and the name are joined with a slash of their own.
  if (!copia.empty() && copia[0] == '/') copia.erase(0, 1);
  const bool completa = eh_url(copia);
  size_t p = copia.rfind('/');
  // A name written with two or more backslashes is split, its folders going to the client's URL:
  // "\loja\a.txt" adds "/loja" to the URL and leaves "a.txt" as the name. The same path written
  // with slashes stays whole in remoto, "loja/a.txt".
  if (!completa && barras_invertidas >= 2 && p != std::string::npos) {
    c->remoto = copia.substr(p + 1);
    url += "/" + copia.substr(0, p);
  } else {
    c->remoto = copia;
  }
  // A full URL stands alone, so the client's own is emptied and forma_url or the caller takes the
  // URL from the name.
  if (completa) url.clear();
}

// The URL of an operation: the remote name alone or after the client's URL;
// the client keeps it.
const std::string& forma_url(YURLFTPCLI* c) {
  std::string& url = url_de(c);
  // With "loja" as URL and "a.txt" as name the URL becomes "loja/a.txt"; an empty URL takes the
  // name with no slash before it.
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

// Claims every byte as taken, because libcurl ends a transfer with a write error when the count
// returned differs from the one offered.
size_t descarta(char*, size_t tam, size_t n, void*) { return tam * n; }

// Returning 0 for a failed write makes libcurl stop the transfer, so a full disk ends it as an
// error.
size_t para_arquivo(char* dados, size_t tam, size_t n, void* ud) {
  size_t total = tam * n;
  return static_cast<yv::FileReplacement*>(ud)->write(dados, total) ? total : 0;
}

// DYNSTR_put_bloco answers 0 for success, which is turned here into the byte count libcurl
// expects.
size_t para_buffer(char* dados, size_t tam, size_t n, void* ud) {
  size_t total = tam * n;
  return DYNSTR_put_bloco(static_cast<DYNSTR*>(ud), dados, total) == 0 ? total : 0;
}

// The result goes to libcurl as the number of bytes supplied, and 0 ends the upload.
size_t do_buffer(char* destino, size_t tam, size_t n, void* ud) {
  return DYNSTR_get_bloco(static_cast<DYNSTR*>(ud), destino, tam * n);
}

// Downloads into buffer when one is given, otherwise into a local file: the one named by local or,
// without it, one named after remoto.
int ftp_get(YURLFTPCLI* c, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  prepara_nomes(c, local, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  // Must be read before forma_url, which fills the URL.
  const bool sem_url = url_de(c).empty();
  const std::string url = forma_url(c);
  // With no client URL the name was itself a whole URL, and only its last part can serve as the
  // default local name. With a client URL the name keeps its folders, so "loja/a.txt" is also the
  // default local path.
  if (sem_url) c->remoto = depois_da_barra(c->remoto);
  if (buffer != nullptr) {
    int r = yvftp::transfere(c, yvftp::kBaixaBuffer, url, [&](Transferencia& t) {
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, para_buffer);
      curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, buffer);
      return resultado(yvftp::executa(c, t, url));
    });
    // The size is that of the whole buffer after the transfer, and is stored only on success.
    if (r == YURL_OK && tamanho != nullptr) {
      size_t n = 0;
      DYNSTR_texto_e_tamanho(buffer, &n);
      *tamanho = static_cast<long>(n);
    }
    return r;
  }
  const std::string arquivo = c->tem_local ? c->local : c->remoto;
  // The copy arrives beside the local file and replaces it only whole and
  // synced: a failed transfer, a full disk or a power cut meanwhile leaves
  // the file as it was (none where there was none), and the answer says
  // whether the copy arrived.
  yv::FileReplacement f(arquivo);
  // Opened before the transfer, so a local place that cannot be written is reported without
  // contacting the server.
  if (!f.open()) return YURL_ERRO_FTP_ABRE_LOCAL;
  int r = yv::guard(YURL_ERRO_MEMORIA, [&] {
    return yvftp::transfere(c, yvftp::kBaixaArquivo, url, [&](Transferencia& t) {
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, para_arquivo);
      curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &f);
      return resultado(yvftp::executa(c, t, url));
    });
  });
  // Leaving without commit is what keeps the old local file after a failed transfer.
  if (r != YURL_OK) return r;
  if (!f.commit()) return YURL_ERRO_FTP_ABRE_LOCAL;
  struct stat st;
  // The size is read back from the file put in place. If this fails the new file is there already,
  // although the answer is an error.
  if (::stat(arquivo.c_str(), &st) != 0) return YURL_ERRO_FTP_TAMANHO_LOCAL;
  if (tamanho != nullptr) *tamanho = static_cast<long>(st.st_size);
  return YURL_OK;
}

// The commands that rename "<name>.tmp" to the name once it arrived. Over
// SFTP the server refuses to rename onto an existing file, so that is
// removed first (its absence is no failure).
bool renomeia_no_fim(Transferencia& t, const std::string& alvo, const std::string& enviado, const std::string& nome) {
  // FTP needs RNTO straight after RNFR, so the two are queued as a pair, with names relative to
  // the folder of the transfer. A command that cannot be queued makes the whole answer false.
  if (!yvftp::eh_sftp(alvo)) return yvftp::pos_comando(t, "RNFR " + enviado) && yvftp::pos_comando(t, "RNTO " + nome);
  std::string caminho;
  if (!yvftp::caminho_da_url(alvo, caminho)) return false;
  // The path must end in the name sent, which is cut off and replaced: "/loja/a.txt.tmp" minus the
  // 9 characters of "a.txt.tmp" leaves "/loja/", and adding "a.txt" gives the final path.
  const std::string final = caminho.substr(0, caminho.size() - enviado.size()) + nome;
  // The leading "*" tells libcurl to go on when this command fails, as it does when no earlier
  // file exists. Without it a first upload would never be renamed.
  return yvftp::pos_comando(t, "*rm " + yvftp::entre_aspas(final)) &&
         yvftp::pos_comando(t, "rename " + yvftp::entre_aspas(caminho) + " " + yvftp::entre_aspas(final));
}

// Uploads buffer or, without one, the local file. Unlike forma_url, this leaves the file name out
// of the client's URL: the target is put together in alvo.
int ftp_put(YURLFTPCLI* c, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho) {
  prepara_nomes(c, local, remoto);
  // The local name is required even with a buffer, since it stands in for a missing remote name.
  if (!c->tem_local) return YURL_ERRO_FTP_SEM_NOME;
  std::string& url = url_de(c);
  if (url.empty()) {
    if (remoto == nullptr) return YURL_ERRO_FTP_SEM_NOME;
    // Without a client URL the remote name must hold the folder too. It is split at the last
    // slash, and the folder part becomes the client's URL.
    size_t p = c->remoto.rfind('/');
    if (p == std::string::npos) return YURL_ERRO_FTP_NOME;
    url = c->remoto.substr(0, p);
    c->remoto.erase(0, p + 1);
  } else if (c->remoto.empty()) {
    // The local name is taken with any folders it has, not only its last part.
    c->remoto = c->local;
  }
  // With renomeia set, "a.txt" in "loja" is sent as "loja/a.txt.tmp": enviado is then "a.txt.tmp"
  // and nome is "a.txt", the two ends of the later rename.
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
    // The size is needed before the transfer, because it is announced to libcurl below.
    if (::stat(c->local.c_str(), &st) != 0) return YURL_ERRO_FTP_TAMANHO_LOCAL;
    f = std::fopen(c->local.c_str(), "rb");
    if (f == nullptr) return YURL_ERRO_FTP_ABRE_LOCAL;
    tam = static_cast<long>(st.st_size);
    // Stored before anything is sent, so it holds the local size even when the upload then fails.
    // An upload from a buffer does not touch it.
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
        // No read function is set here for a file: libcurl's default one reads from the FILE
        // pointer given as data.
        curl_easy_setopt(e, CURLOPT_READDATA, f);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(tam));
      }
      // The rename is queued before the transfer runs, because executa performs the upload and the
      // queued commands together.
      if (c->renomeia && !renomeia_no_fim(t, alvo, enviado, nome)) return YURL_ERRO_FTP_MEMORIA;
      return resultado(yvftp::executa(c, t, alvo));
    });
  });
  // The file stays open through the whole transfer and is closed here on success and failure
  // alike.
  if (f != nullptr) std::fclose(f);
  return r;
}

// Looks through a listing without downloading: an entry whose name begins with the name sought
// sets achou, and the answer is always to skip.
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
  // The name sought is the last part of the finished URL, so folders given in the remote name do
  // not enter the comparison.
  Existe v(depois_da_barra(url));
  return yvftp::transfere(c, yvftp::kExiste, url, [&](Transferencia& t) {
    // A listing that fails gives its own code; "not found" is answered only after a listing that
    // worked.
    CURLcode r = yvftp::lista(c, t, url, v);
    if (r != CURLE_OK) return resultado(r);
    return v.achou ? YURL_OK : YURL_ERRO_NAO_ENCONTRADO;
  });
}

// Makes or removes a folder, or deletes a file: the command goes after a
// listing of the folder that holds it.
int ftp_comando(YURLFTPCLI* c, const char* remoto, int operacao) {
  prepara_nomes(c, nullptr, remoto);
  // Tested on the argument, since prepara_nomes has already turned null into an empty name.
  if (remoto == nullptr) return YURL_ERRO_FTP_SEM_NOME;
  std::string& url = url_de(c);
  if (url.empty()) {
    size_t p = c->remoto.rfind('/');
    if (p == std::string::npos)
      return operacao == yvftp::kApagaArquivo ? YURL_ERRO_FTP_NOME : YURL_ERRO_FTP_DIRETORIO;
    // The slash stays at the end of the URL, because libcurl takes a URL ending in a slash as a
    // folder to list: "loja/sub" becomes the folder "loja/" and the name "sub".
    url = c->remoto.substr(0, p + 1);
    c->remoto.erase(0, p + 1);
  } else {
    url += "/";
  }
  const std::string nome = c->remoto;
  // The name becomes part of a command line, which a line break would end early.
  if (!yv::one_line(nome)) return YURL_ERRO_FTP_SEM_NOME;
  const std::string pasta = url;
  return yvftp::transfere(c, operacao, pasta, [&](Transferencia& t) {
    bool ok;
    // SFTP commands take the full path, quoted; FTP commands take the bare name, relative to the
    // folder just listed.
    if (yvftp::eh_sftp(pasta)) {
      std::string caminho;
      if (!yvftp::caminho_da_url(pasta, caminho)) return YURL_ERRO_FTP_NOME;
      // Whatever is neither of the two folder operations becomes a delete, so a new operation code
      // needs a branch of its own both here and in the FTP case below.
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
    // The listing only brings the session to the folder. Without this function libcurl would write
    // it to standard output.
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, descarta);
    return resultado(yvftp::executa(c, t, pasta));
  });
}

// A name of the server's becomes a local file only as a plain name.
bool nome_local_seguro(const std::string& nome) {
  // The name is joined to a local folder: a slash, or a name of "..", would lead out of that
  // folder, and "." or an empty name is no file.
  return !nome.empty() && nome != "." && nome != ".." && nome.find('/') == std::string::npos;
}

// Downloads the files of a listing one after another into pasta_. entrada opens the replacement,
// escreve fills it and terminou puts it in place, so f_ is set only while a file is arriving.
class Copia : public Visitante {
 public:
  Copia(YURLFTPCLI* c, std::string pasta) : c_(c), pasta_(std::move(pasta)) {}
  Passo entrada(const yvftp::Entrada& e, int faltam) override {
    yvurl::loga(c_->h, YURL_LOG_DETALHES, "Falta:%d[%s]%lub", faltam, e.nome.c_str(), e.tamanho);
    if (e.tipo != yvftp::Entrada::arquivo) return pula;
    if (!nome_local_seguro(e.nome)) {
      yvurl::loga(c_->h, YURL_LOG_PASSOS, "nome recusado:[%s]", e.nome.c_str());
      return pula;
    }
    // A copy replaces a local file of its name only whole and synced: one
    // whose transfer did not end leaves that file as it was.
    f_ = std::make_unique<yv::FileReplacement>(pasta_ + "/" + e.nome);
    // A local file that cannot be opened is reported as a failure, whereas folders and refused
    // names are merely skipped.
    if (f_->open()) return baixa;
    f_.reset();
    return falha;
  }
  // libcurl still ends the entry after a write that failed: what arrived of
  // it is dropped at once, so that nothing of it is put in place.
  bool escreve(const char* dados, size_t n) override {
    if (f_ != nullptr && f_->write(dados, n)) return true;
    f_.reset();
    return false;
  }
  bool terminou() override {
    // Nothing is open here after a write that failed; escreve has already reported that failure.
    if (f_ == nullptr) return true;
    const bool ok = f_->commit();
    f_.reset();
    // Counted only after commit, so a file that arrived but could not be put in place is not
    // included.
    if (ok) ++copiados;
    return ok;
  }
  int copiados = 0;

 private:
  YURLFTPCLI* c_;
  std::string pasta_;
  std::unique_ptr<yv::FileReplacement> f_;
};

// Answers with the number of files copied rather than a code. A listing that ends in an error
// answers 0, though files committed before it stay in the local folder.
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

// The lists hold one entry a line, and ftp_lista_arquivos cuts a folder line at the first CR or
// LF, so a name with either would be read back as another one.
bool linha_de_lista(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// The folders a listing finds, in the order found, each "/<path>/<name>":
// those before `proximo` are listed already, the rest still to list. The
// list grows in memory, so that the file of the caller's name is only ever
// a whole listing.
class Pastas : public Visitante {
 public:
  explicit Pastas(YURLFTPCLI* c) : c_(c) {}
  // The folder being listed, relative to the starting one. It is empty for the start, which is why
  // the lines begin with a slash.
  std::string atual;
  std::vector<std::string> linhas;
  // Index of the next folder to list; it moves forward while entrada adds lines at the end.
  std::size_t proximo = 0;
  Passo entrada(const yvftp::Entrada& e, int) override {
    // "." and ".." would lead the walk back to folders already seen, so it would not end properly.
    if (e.tipo != yvftp::Entrada::diretorio || e.nome == "." || e.nome == "..") return pula;
    const std::string linha = atual + "/" + e.nome;
    // A path of 255 characters is kept and one of 256 is skipped. What lies below a skipped folder
    // is not listed either, since only kept lines are visited.
    if (linha.size() > kMaxRelativo || !linha_de_lista(e.nome)) {
      yvurl::loga(c_->h, YURL_LOG_PASSOS, "pasta ignorada:[%s]", linha.c_str());
      return pula;
    }
    linhas.push_back(linha);
    return pula;
  }

 private:
  YURLFTPCLI* c_;
};

// Walks the remote tree level by level and writes its folders to lista, answering 0 when done.
// That list is the input ftp_lista_arquivos reads.
int ftp_lista_diretorios(YURLFTPCLI* c, const char* remoto, const char* lista) {
  prepara_nomes(c, lista, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  const std::string url = forma_url(c);
  if (lista == nullptr) return 1;
  // The list replaces a file of its name only whole, through a copy of its
  // own: a listing that fails leaves that file as it was.
  yv::FileReplacement f(c->local);
  if (!f.open()) return 1;
  return yv::guard(1, [&] {
    return yvftp::transfere(c, yvftp::kListaDiretorios, url, [&](Transferencia& t) {
      Pastas v(c);
      // The starting folder has an empty atual, and any error in listing it, "not found" included,
      // ends the operation.
      if (yvftp::lista(c, t, url + "/*", v) != CURLE_OK) return 1;
      // linhas is both result and queue: a start holding "a" and "b" gives "/a" and "/b", and
      // listing "/a" may append "/a/c", which is visited after "/b". An index is used because the
      // vector grows during the loop.
      while (v.proximo < v.linhas.size()) {
        // Copied rather than referenced, since entrada may make linhas reallocate while this
        // folder is being listed.
        v.atual = v.linhas[v.proximo++];
        // Only the part that came from the server is escaped; url is used as the caller formed it.
        CURLcode e = yvftp::lista(c, t, url + yvftp::escapa(v.atual) + "/*", v);
        // A subfolder in which nothing is found does not stop the walk; other errors do, as the
        // list would then be incomplete.
        if (e != CURLE_OK && e != CURLE_REMOTE_FILE_NOT_FOUND) return 1;
      }
      // Written only after the walk has ended without error.
      for (const std::string& linha : v.linhas) {
        const std::string l = linha + "\n";
        if (!f.write(l.data(), l.size())) return 1;
      }
      return f.commit() ? 0 : 1;
    });
  });
}

// Writes each file of a listing in the file-list format, one write a line
// as it is found; a line that cannot be written stops the listing.
class Arquivos : public Visitante {
 public:
  Arquivos(YURLFTPCLI* c, yv::FileReplacement& f) : c_(c), f_(f) {}
  // The folder path put before the names. It must be set before each listing, since entries carry
  // only their own name.
  std::string pasta;
  Passo entrada(const yvftp::Entrada& e, int) override {
    if (e.tipo != yvftp::Entrada::arquivo) return pula;
    // The time text comes from the listing too and goes into the same line, so it must pass the
    // same test.
    if (!linha_de_lista(e.nome) || !linha_de_lista(e.hora)) {
      yvurl::loga(c_->h, YURL_LOG_PASSOS, "arquivo ignorado:[%s/%s]", pasta.c_str(), e.nome.c_str());
      return pula;
    }
    char tamanho[32];
    // The size is left-aligned in at least ten columns: 1234 is followed by six blanks, then "$$",
    // the time, "##" and the path. A larger number widens the field and is not cut.
    std::snprintf(tamanho, sizeof tamanho, "%-10lu", e.tamanho);
    const std::string linha = std::string(tamanho) + "$$" + e.hora + "##" + pasta + "/" + e.nome + "\n";
    return f_.write(linha.data(), linha.size()) ? pula : falha;
  }

 private:
  YURLFTPCLI* c_;
  yv::FileReplacement& f_;
};

int ftp_lista_arquivos(YURLFTPCLI* c, const char* remoto, const char* lista_dirs, const char* lista_arqs) {
  // The folder list takes the place of the local name, so its backslashes become slashes;
  // lista_arqs is used as given.
  prepara_nomes(c, lista_dirs, remoto);
  if (c->remoto.empty()) return YURL_ERRO_FTP_SEM_NOME;
  const std::string url = forma_url(c);
  if (lista_dirs == nullptr || lista_arqs == nullptr) return 1;
  // Read whole before the output is opened, so a missing folder list ends the call without
  // touching the file list.
  const std::optional<std::string> dirs = yv::read_file(c->local);
  if (!dirs) return 1;
  // The list replaces a file of its name only whole: the synchronisation
  // removes every local file the list does not name, so a list cut short
  // must never stand for the server's.
  yv::FileReplacement saida(lista_arqs);
  if (!saida.open()) return 1;
  return yv::guard(1, [&] {
    return yvftp::transfere(c, yvftp::kListaArquivos, url, [&](Transferencia& t) {
      Arquivos v(c, saida);
      // The starting folder, then each line of the folder list.
      std::vector<std::string> pastas{""};
      for (std::size_t inicio = 0; inicio < dirs->size();) {
        // Without a further LF, find gives npos and min turns that into the end of the text, so a
        // last line with no line end still counts. For "/a\r\n/b" the first line ends at 3 and
        // gives "/a" once the CR is cut; the second starts at 4 and ends at 6.
        const std::size_t fim = std::min(dirs->find('\n', inicio), dirs->size());
        const std::string linha = dirs->substr(inicio, fim - inicio);
        // Blank lines are dropped, because an empty path means the starting folder, which is in
        // pastas already.
        if (const std::string p = linha.substr(0, linha.find_first_of("\r\n")); !p.empty()) pastas.push_back(p);
        inicio = fim + 1;
      }
      for (const std::string& p : pastas) {
        // Set before the listing starts, since entrada uses it for the path of each line.
        v.pasta = p;
        CURLcode e = yvftp::lista(c, t, url + yvftp::escapa(p) + "/*", v);
        // "Not found" is accepted here for the starting folder as well, so a tree without files
        // gives an empty list and the answer 0.
        if (e != CURLE_OK && e != CURLE_REMOTE_FILE_NOT_FOUND) return 1;
      }
      return saida.commit() ? 0 : 1;
    });
  });
}

template <typename F>
int no_cliente(YURLFTPCLI* c, F&& corpo) {
  // The null test comes first because the body, including its log line, uses the client freely.
  if (c == nullptr) return YURL_ERRO_FTP_SEM_CLIENTE;
  return yv::guard(YURL_ERRO_FTP_MEMORIA, std::forward<F>(corpo));
}

// A one-shot operation on a client of its own, freed whatever happens.
template <typename F>
int num_cliente(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b, int c,
                F&& operacao) {
  YURLFTPCLI* cli = nullptr;
  // A creation that fails late can still have handed out a client, and one that fails early leaves
  // null. Destroying in both cases is right, as YURLFTPCLI_destroi accepts null.
  int r = YURLFTPCLI_cria(&cli, timeout, opcoes_log, prefixo, sufixo, a, b, c);
  if (r == YURL_OK) r = operacao(cli);
  YURLFTPCLI_destroi(cli);
  return r;
}

}  // namespace

extern "C" {

int YURLFTPCLI_cria(YURLFTPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a,
                    int b, int c) {
  // Besides this case, out holds either null or a client the caller must destroy, even when the
  // answer is an error from loading the configuration.
  if (out == nullptr) return YURL_ERRO_FTP_CRIA;
  *out = nullptr;
  auto* cli = new (std::nothrow) YURLFTPCLI;
  if (cli == nullptr) return YURL_ERRO_FTP_CRIA;
  if (YURL_cria(&cli->h, YURL_CRIA_SEM_GLOBAIS) != YURL_OK) {
    delete cli;
    return YURL_ERRO_FTP_CRIA;
  }
  // The share lets the transfers of one client reuse a connection. It is optional: when it cannot
  // be set up, conexoes stays null and creation goes on. No lock functions are set here, so one
  // client should serve one thread at a time.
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
  // Without a prefix no configuration is read and the client has no URL, so the remote names must
  // then bring the full address.
  if (prefixo == nullptr) return YURL_OK;
  return yv::guard(YURL_ERRO_DYNSTR, [&] {
    YURL_C_carrega_configs(cli->h, prefixo, sufixo, a, b, c, nullptr, 0);
    // A value other than 0 makes ftp_put send under a ".tmp" name and rename at the end.
    const char* modo = yvurl::cfg_valor(cli->h, "ftp_modo_envia");
    // A mode that is no number counts as absent (0), never as its leading digits.
    cli->renomeia = yv::number_as<int>(modo).value_or(0);
    std::string& url = url_de(cli);
    url.clear();
    if (const char* endereco = yvurl::cfg_valor(cli->h, "ftp_endereco")) {
      const char* path = yvurl::cfg_valor(cli->h, "ftp_path");
      // A missing path leaves the address followed by a slash; with the path "loja" the URL is the
      // address, a slash and "loja".
      url = std::string(endereco) + "/" + (path != nullptr ? path : "");
    }
    return YURL_OK;
  });
}

void YURLFTPCLI_destroi(YURLFTPCLI* cli) {
  if (cli == nullptr) return;
  // libcurl refuses to free a share that a transfer handle still uses, so no operation may be
  // running on the client.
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
    // Logged after the operation, so the URL is the one ftp_get left in the client, passed through
    // url_no_log rather than written directly.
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

// Answers YURL_OK when the name was found, and otherwise a code that tells "not found" from a
// listing that failed.
int YURLFTPCLI_ftp_existe_arquivo(YURLFTPCLI* cli, const char* remoto) {
  return no_cliente(cli, [&] {
    int r = ftp_existe(cli, remoto);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_existe_arquivo(%s)=%d.", ou_null(remoto), r);
    return r;
  });
}

// The three calls from here on differ only in the operation code, which selects the command in
// ftp_comando.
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

// Without a client URL, a name that has no folder gives YURL_ERRO_FTP_NOME here, where the two
// folder calls give YURL_ERRO_FTP_DIRETORIO.
int YURLFTPCLI_ftp_apaga_arquivo(YURLFTPCLI* cli, const char* remoto) {
  return no_cliente(cli, [&] {
    int r = ftp_comando(cli, remoto, yvftp::kApagaArquivo);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_apaga_arquivo(%s)=%d.", ou_null(remoto), r);
    return r;
  });
}

// The answer is the count of files copied, so 0 means that none was copied or that the listing
// failed.
int YURLFTPCLI_ftp_copia_mascarado(YURLFTPCLI* cli, const char* remoto, const char* dir_local,
                                   const char* mascara) {
  return no_cliente(cli, [&] {
    int r = ftp_copia_mascarado(cli, remoto, dir_local, mascara);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_copia_mascarado(\"%s\")=%d.",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

// The unnamed int is accepted and not used. This call comes before
// YURLFTPCLI_ftp_listar_arquivos_remoto, which needs the list written here.
int YURLFTPCLI_ftp_listar_diretorios_remoto(YURLFTPCLI* cli, int, const char* remoto, const char* lista) {
  return no_cliente(cli, [&] {
    int r = ftp_lista_diretorios(cli, remoto, lista);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_listar_diretorio_remoto(\"%s\")=%d.",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

// lista_dirs is read and lista_arqs is written; the unnamed int is not used.
int YURLFTPCLI_ftp_listar_arquivos_remoto(YURLFTPCLI* cli, int, const char* remoto, const char* lista_dirs,
                                          const char* lista_arqs) {
  return no_cliente(cli, [&] {
    int r = ftp_lista_arquivos(cli, remoto, lista_dirs, lista_arqs);
    yvurl::loga(cli->h, YURL_LOG_DETALHES, "ftp_listar_arquivos_remotos(\"%s\")=%d.",
                yvurl::url_no_log(url_de(cli)).c_str(), r);
    return r;
  });
}

// When the client cannot be created the transfer is not tried, and the creation code is the
// answer.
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

// A fresh client starts from the configured URL alone, so no folder left by an earlier operation
// enters the name looked for.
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

// A creation failure answers with its code; otherwise the answer is the count of files copied.
int YURLFTPCLI_copia_mascarado(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                               int c, const char* remoto, const char* dir_local, const char* mascara) {
  return num_cliente(timeout, opcoes_log, prefixo, sufixo, a, b, c, [&](YURLFTPCLI* cli) {
    return YURLFTPCLI_ftp_copia_mascarado(cli, remoto, dir_local, mascara);
  });
}

}  // extern "C"

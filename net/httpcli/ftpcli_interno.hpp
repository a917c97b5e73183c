// The FTP client's record and the transfer pieces its operations and the synchronisation share.
#ifndef YV_FTPCLI_INTERNO_HPP
#define YV_FTPCLI_INTERNO_HPP

#include <curl/curl.h>

#include <functional>
#include <string>
#include <vector>

#include "ftpcli.h"
#include "httpcli_interno.hpp"

struct YURLFTPCLI {
  YURL_CTX* h = nullptr;  // its explicit URL is the client's URL
  // The operations' connections, kept for the next operation of the client
  // (a synchronisation would otherwise log in once per file); null when it
  // could not be made, and every operation then connects afresh.
  CURLSH* conexoes = nullptr;
  int renomeia = 0;       // "ftp_modo_envia"
  std::string remoto;     // remote name of the current operation
  std::string local;      // local name of the current operation
  bool tem_local = false;
  int operacao = 0;
  int ultimo_codigo = 0;  // libcurl's result of the last transfer
  char erro[CURL_ERROR_SIZE] = {};
};

namespace yvftp {

// Operation codes, also the log's names for what a transfer was for.
enum Operacao {
  kBaixaArquivo = 1,
  kEnviaArquivo = 2,
  kBaixaBuffer = 3,
  kEnviaBuffer = 4,
  kExiste = 5,
  kCriaDiretorio = 6,
  kApagaArquivo = 7,
  kApagaDiretorio = 8,
  kCopiaMascarado = 9,
  kListaDiretorios = 10,
  kListaArquivos = 11,
};

// The easy handle of an operation, set up with the client's credentials and
// time-outs; its list holds the commands sent after the transfer.
using Transferencia = yvurl::Transferencia;

// Creates and sets up the easy handle, runs the operation's own part and
// logs the URL: 6 without a handle, 13 for an unknown operation, else what
// the part answers.
int transfere(YURLFTPCLI* c, int operacao, const std::string& url,
              const std::function<int(Transferencia&)>& propria);

// Runs one transfer of the URL; a failure is logged under bit 1.
CURLcode executa(YURLFTPCLI* c, Transferencia& t, const std::string& url);

// A command sent after the transfer; false without memory.
bool pos_comando(Transferencia& t, const std::string& comando);

// An entry of a remote folder, as the server's listing gives it.
struct Entrada {
  enum Tipo { arquivo, diretorio, outro };
  std::string nome;
  Tipo tipo = outro;
  unsigned long tamanho = 0;
  std::string hora;  // the time text exactly as listed
};

// What a listing does with each matching entry.
class Visitante {
 public:
  enum Passo { pula, baixa, falha };
  virtual ~Visitante() = default;
  // faltam: the matching entries still to come after this one.
  virtual Passo entrada(const Entrada& e, int faltam) = 0;
  // The bytes of an entry being fetched; false stops the transfer.
  virtual bool escreve(const char*, size_t) { return true; }
  // The entry being fetched arrived whole.
  virtual bool terminou() { return true; }
};

// Lists the folder of a URL whose last component is a pattern ("dir/*"),
// handing each matching entry to the visitor in the listing's order. FTP
// goes through libcurl's wildcard matching; SFTP, which libcurl cannot
// match, lists the folder and matches the names here, sorted, "." and ".."
// left out. Nothing matching is CURLE_REMOTE_FILE_NOT_FOUND on both.
CURLcode lista(YURLFTPCLI* c, Transferencia& t, const std::string& url, Visitante& v);

bool eh_sftp(const std::string& url);

// The entries of an SFTP long listing whose names match the pattern
// (fnmatch), sorted by name; "." and "..", and lines of another shape, left
// out.
std::vector<Entrada> entradas_sftp(const std::string& texto, const std::string& padrao);

// The known-hosts file SFTP servers are checked against: "ftp_known_hosts",
// else the user's ~/.ssh/known_hosts.
std::string chaves_conhecidas(const YURL_CTX* h);

// The path of a URL without its escapes, for an SFTP command: "/dir/x" for
// sftp://h/dir/x, "dir/x" (in the home) for sftp://h/~/dir/x.
bool caminho_da_url(const std::string& url, std::string& caminho);

// A name of the server's to be put into a URL: every byte but letters,
// digits, "-._~" and "/" escaped, so no name changes what the URL says.
std::string escapa(const std::string& nome);

// A path for an SFTP command, in double quotes.
std::string entre_aspas(const std::string& caminho);

}  // namespace yvftp

#endif

// The URL client reading a server's reply, from a loopback peer that sends the whole reply and closes at once: a well-formed reply of plain header lines hands over exactly its body with 0; any reply answers one of the documented codes, and a body no longer than what the server sent, or, for a reply naming an encoding (a compressed body decodes to more), no longer than the handle's "max_resposta"; the trace of the reply headers, at every log option, holds no secret of the handle.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "dynstr.h"
#include "httpcli.h"
#include "yvfuzz.hpp"

namespace {

// The peer: takes each connection, writes the reply of the current input
// and closes its sending side, then reads the request until the client
// closes. Nothing ever waits on a clock.
class Peer {
 public:
  Peer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    YVFUZZ_CHECK(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    std::thread([this] { serve(); }).detach();
  }
  int porta() const { return porta_; }
  void resposta(const std::string& r) {
    std::lock_guard<std::mutex> l(m_);
    resposta_ = r;
  }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string r;
      {
        std::lock_guard<std::mutex> l(m_);
        r = resposta_;
      }
      for (size_t k = 0; k < r.size();) {
        const ssize_t n = ::send(c, r.data() + k, r.size() - k, MSG_NOSIGNAL);
        if (n <= 0) break;
        k += static_cast<size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      char lixo[4096];
      while (::recv(c, lixo, sizeof lixo, 0) > 0) {
      }
      ::close(c);
    }
  }
  int fd_ = -1;
  int porta_ = 0;
  std::mutex m_;
  std::string resposta_;
};

bool comeca(const std::string& s, const char* prefixo) {
  const size_t n = std::char_traits<char>::length(prefixo);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefixo[i]) return false;
  return true;
}

// Header names whose meaning changes how the body is read or the
// connection is used: a plain reply has none of them.
bool nome_especial(const std::string& nome) {
  for (const char* p : {"content-", "transfer-", "connection", "upgrade", "trailer", "te", "keep-alive"})
    if (comeca(nome, p)) return true;
  return false;
}

bool tem(const std::string& s, const std::string& sub) {
  std::string a = s;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(sub) != std::string::npos;
}

const char kSegredo[] = "SEGREDOdaSESSAO42";

// Far above any plain body of an input, far below what a compressed one of
// a few KB can stand for.
constexpr size_t kLimite = 65536;
const char kCfg[] = "RESPOSTA_FUZZ.CFG";

// What the "LGYURL" channel wrote since the last call.
std::string log_novo() {
  static std::map<std::string, std::uintmax_t> lidos;
  std::string novo;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("LGYURL", ec)) {
    const std::string caminho = e.path().string();
    const std::string tudo = yvfuzz::read_file(caminho);
    std::uintmax_t& de = lidos[caminho];
    if (de > tudo.size()) de = 0;  // begun again
    // A secret cut by the previous read still shows whole.
    const std::uintmax_t volta = std::min<std::uintmax_t>(de, sizeof kSegredo);
    novo += tudo.substr(static_cast<size_t>(de - volta));
    de = tudo.size();
  }
  return novo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Peer peer;
  static const bool cfg = [] {
    yvfuzz::write_file(kCfg, "max_resposta=" + std::to_string(kLimite) + "\n");
    return yvfuzz::read_file(kCfg).size() > 0;
  }();
  YVFUZZ_CHECK(cfg);
  FuzzedDataProvider in(data, size);
  const bool bem_formada = in.ConsumeBool();
  // The log syncs every line: one input in 64 writes the whole trace.
  const long opcoes =
      in.ConsumeIntegralInRange<int>(0, 63) == 0 ? (YURL_LOG_TRACE | YURL_LOG_TRACE_CAB | YURL_LOG_TRACE_DADOS | 7) : 0;
  std::string resposta, corpo;
  int status = 0;
  if (bem_formada) {
    status = in.ConsumeIntegralInRange<int>(200, 299);
    resposta = "HTTP/1." + std::string(in.ConsumeBool() ? "1" : "0") + " " + std::to_string(status) + " OK\r\n";
    const size_t linhas = in.ConsumeIntegralInRange<size_t>(0, 8);
    for (size_t i = 0; i < linhas; ++i) {
      std::string nome, valor;
      for (char c : in.ConsumeRandomLengthString(12))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') nome += c;
      for (char c : in.ConsumeRandomLengthString(40))
        if (c >= 0x20 && c < 0x7f) valor += c;
      if (nome.empty() || nome_especial(nome)) continue;
      resposta += nome + ": " + valor + "\r\n";
    }
    corpo = in.ConsumeRemainingBytesAsString();
    resposta += "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
  } else {
    resposta = in.ConsumeRemainingBytesAsString();
  }
  // A compressed body may stand for far more than was sent.
  const bool codificada = tem(resposta, "encoding");
  // The reply may echo the secret: the log must not.
  peer.resposta(resposta);

  YURL_CTX* h = nullptr;
  YVFUZZ_CHECK(YURL_cria(&h, YURL_CRIA_SEM_GLOBAIS) == YURL_OK);
  YURL_carrega_uma_config(h, kCfg);
  YURL_muda_timeout(h, 30);
  YURL_muda_cnx_timeout(h, 30);
  YURL_muda_opcoes_de_log(h, opcoes);
  // A session given once stays masked; dropped, the request goes straight
  // to the peer.
  YURL_SaaS_guarda_sessao(h, kSegredo);
  YURL_SaaS_guarda_sessao(h, nullptr);
  YURL_guarda_url(h, ("http://127.0.0.1:" + std::to_string(peer.porta()) + "/r").c_str());
  DYNSTR* b = nullptr;
  YVFUZZ_CHECK(DYNSTR_cria(&b) == 0);
  const int r = YURL_exec_string(h, b);
  const std::string obtido(DYNSTR_str(b), DYNSTR_tam(b));
  DYNSTR_destroi(b);
  YURL_destroi(h);

  YVFUZZ_CHECK(r == YURL_OK || (r >= YURL_ERRO_LOGIN && r <= YURL_ERRO_HTTP && r != YURL_ERRO_FTP_MEMORIA));
  YVFUZZ_CHECK(obtido.size() <= (codificada ? kLimite : resposta.size()));
  if (bem_formada) {
    YVFUZZ_CHECK(r == YURL_OK);
    // 204 No Content has no body, whatever the length says.
    YVFUZZ_CHECK(obtido == (status == 204 ? "" : corpo));
  }
  if (opcoes != 0) YVFUZZ_CHECK(log_novo().find(kSegredo) == std::string::npos);
  return 0;
}

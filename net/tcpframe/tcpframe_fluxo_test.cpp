// The stream-fault rig (testing/fluxo) over the framed TCP client's file receive, in each framing mode: each write, sync and creation failing and the call killed at each write.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fluxo.hpp"
#include "ports.hpp"
#include "tcpframe.h"
#include "yvtest.hpp"

namespace {

// Two whole pieces of the receive and a part: three writes of the file.
std::string mensagem() {
  std::string s(1300, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The peer's end: a listening socket of the test. Each run connects a
// record to it and puts the whole framed message into the connection
// before the call, then closes its side, so that the call reads what a
// peer sent without a peer thread or program running beside it (a forked
// run has the same socket and does the same).
class Par {
 public:
  Par() {
    porta_ = yvtest::port();
    ouve_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta_);
    EXPECT_EQ(::bind(ouve_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(ouve_, 4), 0);
  }
  ~Par() { ::close(ouve_); }
  Par(const Par&) = delete;
  Par& operator=(const Par&) = delete;

  void conecta_e_manda(const std::string& bytes) {
    YTAMTCP_cria(&cnx);
    YTAMTCP_muda_ip(&cnx, "127.0.0.1");
    YTAMTCP_muda_port(&cnx, porta_);
    EXPECT_EQ(YTAMTCP_conecta(&cnx), 0);
    const int outro = ::accept4(ouve_, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(outro, 0);
    EXPECT_EQ(::send(outro, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(outro);
  }

  YTAMTCP_CNX cnx{};

 private:
  uint16_t porta_ = 0;
  int ouve_ = -1;
};

// The message received into a file replaces the caller's file only whole:
// a failed write, a full disk or a failed sync leaves it as it was.
TEST(TcpframeFluxo, AReceivedFileReplacesTheFileWholeOrLeavesIt) {
  ::mkdir("d", 0777);
  yvtest::write_file("d/r.bin", "what the caller had before|");
  Par par;
  const std::string m = mensagem();
  struct Modo {
    const char* nome;
    int modo;  // -1: YTAMTCP_recebe_em_arq
    std::string chega;
  };
  const Modo modos[] = {
      {"YTAMTCP_modo_recebe_em_arq_0", 0, std::string("\x14\x05", 2) + m},
      {"YTAMTCP_modo_recebe_em_arq_1", 1, "01300" + m},
      {"YTAMTCP_modo_recebe_em_arq_2", 2, m + "\n"},
      {"YTAMTCP_recebe_em_arq", -1, std::string("\x14\x05", 2) + m},
  };
  std::vector<fluxo::Linha> tabela;
  for (const Modo& k : modos) {
    fluxo::Escritor e = fluxo::substitui(k.nome, "d/r.bin", [&par, k] {
      const int r = k.modo < 0 ? YTAMTCP_recebe_em_arq(&par.cnx, "d/r.bin", 5)
                               : YTAMTCP_modo_recebe_em_arq(&par.cnx, k.modo, "d/r.bin", 5);
      YTAMTCP_destroi(&par.cnx);
      return r;
    }, YTAMTCP_OK, {YTAMTCP_ERR_ARQUIVO});
    e.prepara = [&par, k] { par.conecta_e_manda(k.chega); };
    tabela.push_back({e, fluxo::substituicao(3)});
  }
  fluxo::roda_tabela(tabela);
  EXPECT_EQ(yvtest::read_file("d/r.bin"), "what the caller had before|") << "the rig puts the folder back";
}

}  // namespace

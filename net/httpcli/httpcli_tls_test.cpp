// URL client over TLS against openssl s_server: server verification, the trusted list, flag 8 and the client certificate of a descriptor.
#include <gtest/gtest.h>

#include <string>

#include "httpcli.h"
#include "httpcli_teste.hpp"
#include "peer.hpp"
#include "yvtest.hpp"

namespace {

using httpcli_teste::Buffer;
using httpcli_teste::Handle;

std::string url_de(const yvtest::Peer& p, const char* host = "127.0.0.1") {
  return "https://" + std::string(host) + ":" + std::to_string(p.port()) + "/";
}

// The connection phase holds the TLS handshake and the loading of the
// system's trusted list, seconds under the sanitizers on a loaded machine:
// the default two seconds would make a slow start look like no server.
int pede(YURL_CTX* h, const std::string& url, std::string* resposta = nullptr) {
  YURL_muda_timeout(h, 120);
  YURL_muda_cnx_timeout(h, 60);
  YURL_guarda_url(h, url.c_str());
  Buffer b;
  int r = YURL_exec_string(h, b);
  if (resposta != nullptr) *resposta = b.str();
  return r;
}

TEST(YurlTls, CertificadoDoServidor) {
  yvtest::Peer tls("tls");
  ASSERT_TRUE(tls.ok());
  const std::string cert = tls.dir() + "/servidor.pem";

  Handle desconhecido;
  EXPECT_EQ(pede(desconhecido, url_de(tls)), YURL_ERRO_OUTRO);

  Handle confiado;
  YURL_certificados_do_servidor(confiado, cert.c_str());
  std::string pagina;
  EXPECT_EQ(pede(confiado, url_de(tls, "localhost"), &pagina), YURL_OK);
  EXPECT_NE(pagina.find("s_server"), std::string::npos) << pagina;
  EXPECT_STREQ(YURL_prefixo_protocolo(confiado), "https:");

  // Flag 8 skips the verification, trusted list or not.
  yvtest::write_file("F.CFG", "flags=8\n");
  Handle sem_verificar;
  YURL_carrega_uma_config(sem_verificar, "F.CFG");
  EXPECT_EQ(pede(sem_verificar, url_de(tls)), YURL_OK);
}

// The client certificate and its key's pass phrase come from the descriptor
// given to YURL_inicializa, with the server list; a handle made without the
// process-wide settings has neither.
TEST(YurlTls, CertificadoDoClientePorDescritor) {
  yvtest::Peer tls("tls_cliente");
  ASSERT_TRUE(tls.ok());
  const std::string cert = tls.dir() + "/servidor.pem";
  yvtest::write_file("cliente.cfg", "# the POS certificate\ncertificado =  " + tls.dir() +
                                        "/cliente.pem\nsenha=" + yvtest::read_file(tls.dir() + "/cliente.senha") +
                                        "\n");
  ASSERT_EQ(YURL_inicializa(0, nullptr, "cliente.cfg", cert.c_str()), YURL_OK);
  {
    Handle com(0);
    EXPECT_EQ(pede(com, url_de(tls)), YURL_OK);
    Handle sem;
    YURL_certificados_do_servidor(sem, cert.c_str());
    EXPECT_NE(pede(sem, url_de(tls)), YURL_OK);
    // An unreadable descriptor leaves the handle as it was.
    YURL_certificado_local(com, "ausente.cfg");
    EXPECT_EQ(pede(com, url_de(tls)), YURL_OK);
    yvtest::write_file("errada.cfg", "senha=errada\ncertificado=" + tls.dir() + "/cliente.pem\n");
    YURL_certificado_local(com, "errada.cfg");
    EXPECT_NE(pede(com, url_de(tls)), YURL_OK);
  }
  YURL_termina();
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("Lib.Cert.Local:[cliente.cfg]"), std::string::npos) << log;
  EXPECT_NE(log.find("Compartilhamento de DNS criado."), std::string::npos) << log;
  EXPECT_NE(log.find("YURL_termina()."), std::string::npos) << log;
  EXPECT_EQ(log.find("senha-de-teste"), std::string::npos) << log;
}

}  // namespace

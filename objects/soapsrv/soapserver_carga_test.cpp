// The SOAP server under many clients at once: connections destroying and calling one service object together, and 32 clients mixing calls, objects, broken connections and hostile requests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "soapsrv.h"
#include "soapsrv_teste.hpp"

using namespace soapteste;

namespace {

// Service objects alive: each is released once, however its end comes.
std::atomic<int> g_vivos{0};

struct Conta {
  YWebService base;
  int total;  // __atomic: calls on one object run at once
};

void constroi_conta(void*) { ++g_vivos; }

// A service whose release takes a while (it gives resources back): the
// object stays in the active set meanwhile, where a second "destroi" that
// checked it before would release it again.
void destroi_conta(void*) {
  ::usleep(5000);
  --g_vivos;
}

definicaoRtti g_Conta = {YWebService_rtti, "Conta", sizeof(Conta), constroi_conta, destroi_conta};
const definicaoRtti* Conta_rtti() { return &g_Conta; }

// Adds a; still running for a moment after it read its object, so that a
// "destroi" from another connection falls inside the call.
int soma(void* eu, YNo* req, YNo* resp) {
  auto* c = static_cast<Conta*>(eu);
  const int a = YNo_getInt(req, "a");
  ::usleep(300);
  YNo_setInt(resp, "return", __atomic_add_fetch(&c->total, a, __ATOMIC_RELAXED));
  return 0;
}

// Takes its object out of the server (an application may).
int sai(void* eu, YNo*, YNo*) {
  YWebService_setSoapServer(static_cast<YWebService*>(eu), nullptr);
  return 0;
}

const definicaoMetodoSoap k_metodos[] = {{"soma", soma}, {"sai", sai}, {nullptr, nullptr}};

const char k_wsdl_texto[] = "<definitions porta=\"$(PORTA)\"/>";

constexpr char k_inativo[] = "Servico nao consta da lista de servicos ativos.";

std::string entre(const std::string& texto, const std::string& de, const std::string& ate) {
  size_t a = texto.find(de);
  if (a == std::string::npos) return "<ausente>";
  a += de.size();
  size_t b = texto.find(ate, a);
  return b == std::string::npos ? "<ausente>" : texto.substr(a, b - a);
}

std::string eu(const std::string& handle) { return "<eu>" + handle + "</eu>"; }

bool fault_com(const std::string& resposta, const std::string& texto) {
  return resposta.rfind("HTTP/1.1 200 OK\n", 0) == 0 &&
         entre(resposta, "<faultstring>", "</faultstring>").find(texto) != std::string::npos;
}

std::string retorno(const std::string& resposta) { return entre(resposta, "<ns1:return>", "</ns1:return>"); }

class SoapCarga : public ::testing::Test {
 protected:
  void SetUp() override {
    g_vivos = 0;
    YalocaObjeto(&wsdl, YStream_rtti);
    YStream_put(wsdl, static_cast<int>(sizeof k_wsdl_texto - 1));
    YStream_put(wsdl, 0);
    YStream_putComprimindo(wsdl, k_wsdl_texto, sizeof k_wsdl_texto - 1);
    YalocaObjeto(&servidor, YSoapServer_rtti);
    porta = yvtest::port();
    YSoapServer_setPorta(servidor, porta);
    definicaoPortType conta = {"Conta", k_metodos, Conta_rtti, YStream_strTam(wsdl, nullptr), nullptr};
    ASSERT_NE(YSoapServer_registraPortType(servidor, &conta), nullptr);
    std::filesystem::create_directory("site");
    yvtest::write_file("site/a.html", "ola");
    YSoapServer_setDiretorioBase(servidor, "site");
    YObThread_start(&servidor->thread);
    ASSERT_TRUE(espera_escuta(porta));
  }
  void TearDown() override {
    YliberaObjeto(servidor);
    YliberaObjeto(wsdl);
    EXPECT_EQ(g_vivos.load(), 0);
  }

  std::string chama(const std::string& metodo, const std::string& corpo) {
    return troca_http(porta, pedido_soap("Conta", metodo, corpo));
  }

  size_t ativos() {
    YObMutex_requisita0(servidor->mutex, __FILE__, __LINE__);
    size_t n = YSet_tam(&servidor->ativos->set);
    YObMutex_libera(servidor->mutex);
    return n;
  }

  YStream* wsdl = nullptr;
  YSoapServer* servidor = nullptr;
  int porta = 0;
};

}  // namespace

// Four connections destroy one object while four call it, all at once,
// round after round: exactly one "destroi" ends it, every other one and every
// call that comes after answers the Fault of an object that is not active,
// a call already running finishes on the live object, and the object is
// released once.
TEST_F(SoapCarga, DestroyersAndCallersOnOneObject) {
  constexpr int kRodadas = 200;
  constexpr int kDestroem = 4;
  constexpr int kChamam = 4;
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    SCOPED_TRACE(rodada);
    const std::string handle = retorno(chama("constroi", ""));
    ASSERT_NE(handle, "<ausente>");
    std::vector<std::string> respostas(kDestroem + kChamam);
    std::latch juntos(kDestroem + kChamam);
    std::vector<std::thread> clientes;
    for (int i = 0; i < kDestroem + kChamam; ++i) {
      const std::string pedido =
          i < kDestroem ? pedido_soap("Conta", "destroi", eu(handle)) : pedido_soap("Conta", "soma", eu(handle) + "<a>1</a>");
      clientes.emplace_back([&, i, pedido] {
        juntos.arrive_and_wait();
        respostas[i] = troca_http(porta, pedido);
      });
    }
    for (auto& c : clientes) c.join();
    int destruiu = 0;
    for (int i = 0; i < kDestroem; ++i) {
      const std::string& r = respostas[i];
      if (r.find("<ns1:destroiResponse xmlns:ns1=\"urn:Conta\"></ns1:destroiResponse>") != std::string::npos &&
          r.find("Fault") == std::string::npos)
        ++destruiu;
      else
        EXPECT_TRUE(fault_com(r, k_inativo)) << r;
    }
    EXPECT_EQ(destruiu, 1);
    for (int i = kDestroem; i < kDestroem + kChamam; ++i) {
      const std::string& r = respostas[i];
      const std::string total = retorno(r);
      if (total == "<ausente>")
        EXPECT_TRUE(fault_com(r, k_inativo)) << r;
      else
        EXPECT_TRUE(std::stoi(total) >= 1 && std::stoi(total) <= kChamam) << r;
    }
    // Released before its last answer went out.
    EXPECT_EQ(g_vivos.load(), 0);
    EXPECT_EQ(ativos(), 0u);
    if (HasFailure()) break;
  }
  EXPECT_EQ(retorno(chama("soma", "<a>5</a>")), "5");
}

// The fresh object of a call without "eu" goes with the call, also when its
// handler took it out of the server.
TEST_F(SoapCarga, ACallsOwnObjectIsReleasedWhateverItsHandlerDid) {
  EXPECT_NE(chama("sai", "").find("<ns1:saiResponse"), std::string::npos);
  EXPECT_EQ(g_vivos.load(), 0);
  EXPECT_EQ(ativos(), 0u);
}

namespace {

// A hostile request and what the server answers it: a prefix of the answer,
// a Fault text, or nothing at all (the connection ends unanswered).
struct Hostil {
  std::string pedido;
  std::string comeca;  // "" : no answer
  std::string fault;   // with comeca "HTTP/1.1 200 OK": the Fault text
};

std::string cru(const std::string& linha_e_headers, const std::string& corpo) {
  return linha_e_headers + "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}

std::vector<Hostil> hostis() {
  std::vector<Hostil> h;
  // What the HTTP reader's fuzz target is seeded with, and its limits.
  h.push_back({"GET /a.html HTTP/1.1\r\n: vazio\r\nA:\r\n  B  :  c:d  \r\n#fim\r\nX: y\r\n\r\n", "HTTP/1.1 200 OK", ""});
  // The base folder itself fails as a folder: the connection ends.
  h.push_back({"GET / HTTP/1.1\r\n\r\n", "", ""});
  h.push_back({"POST /x HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\ncorp", "HTTP/1.1 100 Continue\n\nHTTP/1.1 404", ""});
  h.push_back({"GET /" + std::string(YMENSAGEMHTTP_MAX_LINHA + 10, 'a') + " HTTP/1.1\r\n\r\n", "", ""});
  std::string muitos = "GET /a.html HTTP/1.1\r\n";
  for (int i = 0; i <= YMENSAGEMHTTP_MAX_CABECALHOS; ++i) muitos += "X" + std::to_string(i) + ": v\r\n";
  h.push_back({muitos + "\r\n", "", ""});
  h.push_back({"POST /soap/Conta HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "", ""});
  h.push_back({"POST /soap/Conta HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "", ""});
  h.push_back({"POST /soap/Conta HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n", "", ""});
  h.push_back({"DELETE /a.html HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented.\n", ""});
  h.push_back({"GET /a.html HTTP/1.2\r\n\r\n", "", ""});
  h.push_back({"GET /a.html\r\n\r\n", "", ""});
  h.push_back({"GET /../etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden.", ""});
  // What the SOAP body's fuzz target is seeded with, and its limits.
  h.push_back({cru("POST /soap/Conta HTTP/1.1\r\nSOAPAction: \"urn:Conta#soma\"\r\n", "<a><b></a>"), "HTTP/1.1 200 OK",
               "Token inesperado."});
  h.push_back({cru("POST /soap/Conta HTTP/1.1\r\nSOAPAction: \"urn:Conta#soma\"\r\n",
                   "<a x=y z=\"&lt;&quot;\">  texto &#xE9;</a>"),
               "HTTP/1.1 200 OK", ""});
  std::string fundo;
  for (int i = 0; i < YSOAP_MAX_PROFUNDIDADE + 5; ++i) fundo += "<p>";
  h.push_back({cru("POST /soap/Conta HTTP/1.1\r\nSOAPAction: \"urn:Conta#soma\"\r\n", fundo), "", ""});
  h.push_back({cru("POST /soap/Conta HTTP/1.1\r\nSOAPAction: soma\r\n", "<soma/>"), "", ""});
  h.push_back({cru("POST /soap/Conta HTTP/1.1\r\nSOAPAction: #" + std::string(200, 'm') + "\r\n", "<soma/>"), "", ""});
  h.push_back({pedido_soap("Conta", "soma", eu("lixo")), "HTTP/1.1 200 OK", "Faltam componentes no handle string."});
  h.push_back({pedido_soap("Conta", "nada", ""), "HTTP/1.1 200 OK", "Metodo desconhecido."});
  h.push_back({pedido_soap("Nenhum", "soma", ""), "HTTP/1.1 200 OK", "PortType desconhecido."});
  // A handle of this process and host that names no service object.
  char forjado[128];
  YObPtrToStr(forjado, sizeof forjado, reinterpret_cast<void*>(0x1000));
  h.push_back({pedido_soap("Conta", "soma", eu(forjado)), "HTTP/1.1 200 OK", k_inativo});
  h.push_back({pedido_soap("Conta", "destroi", eu(forjado)), "HTTP/1.1 200 OK", k_inativo});
  return h;
}

// A request broken off: the headers, or part of the announced body, then the
// connection closes.
void interrompe(int porta, const std::string& parte) {
  int fd = conecta(porta);
  if (fd < 0) return;
  ::send(fd, parte.data(), parte.size(), MSG_NOSIGNAL);
  ::close(fd);
}

}  // namespace

// 32 clients at once for about three seconds (each every kind of request
// at least once, at most 60 requests):
// objects made, called, called through "invoca" and destroyed (a call after
// "destroi" is the test above), calls without
// an object, the WSDL and a file, requests broken off in their headers or
// their body, and hostile requests; each answer is what its request asks, and
// the server still answers at the end.
TEST_F(SoapCarga, ThirtyTwoClientsMixEveryKindOfRequest) {
  constexpr int kClientes = 32;
  constexpr int kMaximo = 60;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const std::vector<Hostil> h = hostis();
  const std::string wsdl_esperado = "<definitions porta=\"" + std::to_string(porta) + "\"/>";
  std::mutex trava;
  std::vector<std::string> erros;
  std::atomic<int> pedidos{0};
  auto erro = [&](int cliente, const std::string& o_que, const std::string& resposta) {
    std::lock_guard<std::mutex> lk(trava);
    if (erros.size() < 20) erros.push_back("cliente " + std::to_string(cliente) + ": " + o_que + "\n" + resposta.substr(0, 600));
  };
  std::latch juntos(kClientes);
  std::vector<std::thread> clientes;
  for (int c = 0; c < kClientes; ++c) {
    clientes.emplace_back([&, c] {
      juntos.arrive_and_wait();
      // Every kind at least once, however slow the machine; then until the
      // time is up.
      for (int i = 0; i < kMaximo && (i < 7 || std::chrono::steady_clock::now() < fim); ++i) {
        ++pedidos;
        switch ((c + i) % 7) {
          case 0: {  // an object of its own, from "constroi" to "destroi"
            const std::string handle = retorno(chama("constroi", ""));
            if (handle == "<ausente>") {
              erro(c, "constroi", handle);
              break;
            }
            for (int a = 1; a <= 3; ++a) {
              std::string r = chama("soma", eu(handle) + "<a>" + std::to_string(a) + "</a>");
              if (retorno(r) != std::to_string(a * (a + 1) / 2)) erro(c, "soma " + std::to_string(a), r);
            }
            std::string r = chama("invoca", eu(handle) + "<metodo>soma</metodo><param>&lt;soma&gt;&lt;a&gt;4&lt;/a&gt;&lt;/soma&gt;</param>");
            if (retorno(r) != "&lt;somaResponse&gt;&lt;return&gt;10&lt;/return&gt;&lt;/somaResponse&gt;") erro(c, "invoca", r);
            r = chama("destroi", eu(handle));
            if (r.find("<ns1:destroiResponse") == std::string::npos || r.find("Fault") != std::string::npos)
              erro(c, "destroi", r);
            // The handle is used no more: a handle names an address, which
            // another client's new object may take once this one is gone.
            break;
          }
          case 1: {  // a call on a fresh object of its own
            const std::string a = std::to_string(c * 100 + i);
            std::string r = chama("soma", "<a>" + a + "</a>");
            if (retorno(r) != a) erro(c, "soma without an object", r);
            break;
          }
          case 2: {
            std::string r = troca_http(porta, "GET /soap/wsdl/Conta HTTP/1.1\r\n\r\n");
            if (r.rfind("HTTP/1.1 200 OK\n", 0) != 0 || r.substr(r.find("\n\n") + 2) != wsdl_esperado) erro(c, "wsdl", r);
            r = troca_http(porta, "GET /a.html HTTP/1.0\r\n\r\n");
            if (r.rfind("HTTP/1.1 200 OK\n", 0) != 0 || r.substr(r.find("\n\n") + 2) != "ola") erro(c, "file", r);
            break;
          }
          case 3:  // broken off inside the headers
            interrompe(porta, "POST /soap/Conta HTTP/1.1\r\nSOAPAction: \"urn:Conta#so");
            break;
          case 4: {  // broken off inside the body
            std::string pedido = pedido_soap("Conta", "soma", "<a>1</a>");
            interrompe(porta, pedido.substr(0, pedido.size() - 20));
            break;
          }
          default: {
            const Hostil& x = h[static_cast<size_t>(c * kMaximo + i) % h.size()];
            std::string r = troca_http(porta, x.pedido);
            if (x.comeca.empty() ? !r.empty() : r.rfind(x.comeca, 0) != 0) erro(c, "hostile: " + x.pedido.substr(0, 80), r);
            if (!x.fault.empty() && !fault_com(r, x.fault)) erro(c, "hostile fault: " + x.fault, r);
            break;
          }
        }
      }
    });
  }
  for (auto& c : clientes) c.join();
  for (const auto& e : erros) ADD_FAILURE() << e;
  EXPECT_GE(pedidos.load(), kClientes * 7);
  EXPECT_EQ(retorno(chama("soma", "<a>2</a>")), "2");
  EXPECT_EQ(ativos(), 0u);
}

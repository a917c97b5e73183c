// Loss-prevention back-end 3: each action as one delimited text line on a TCP connection kept open between lines.
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controle_conexao.h"
#include "dynstr.h"
#include "perdas.hpp"
#include "sock.h"
#include "ypperdas.h"
#include "yv_number.hpp"

namespace perdas {

namespace {

// Formats each action as text, ends it with the configured delimiter and sends it over one TCP
// connection that is kept between messages. The settings text fills g_cfg; the Mensagens methods,
// called by mapeia, go through mensagem to envia. That function drops a link the receiver has
// closed, connects when there is none, sends under a deadline and closes the link on failure.
// g_link owns the socket and two addresses, index 0 remote and index 1 local, and connecting needs
// an address and a port for both ends.
constexpr std::size_t kMaiorEndereco = 29;
constexpr int kPrazoConexao = 3;
// Covers the whole message: envia starts it once, and both the sending and the wait for
// transmission run against it.
constexpr int kPrazoEnvio = 5;

// The defaults mean "not set": abre_se_preciso refuses an empty address or a port of 0 before it
// allocates anything.
struct Configuracao {
  char delimitador = '\0';
  std::string remoto;
  uint16_t porta_remota = 0;
  std::string local;
  uint16_t porta_local = 0;
};
Configuracao g_cfg;
controle_conexao g_link{};

// The field from p up to the delimiter or the end, whole; p moves past the
// delimiter.
std::string campo(const char*& p, char delimitador) {
  std::string t;
  while (*p != '\0' && *p != delimitador) t += *p++;
  // At the end of the text p stays on the terminator, so further calls yield empty fields instead
  // of reading past it. Settings that stop early thus leave the remaining fields unset.
  if (*p == delimitador) ++p;
  return t;
}

// An address longer than its field is none: its first characters would be
// another address.
std::string endereco(const std::string& t) { return t.size() <= kMaiorEndereco ? t : std::string(); }

// A port that is no number of 16 bits is none (0, answered 15): cut, it
// would connect to another (its first 19 characters of
// "00000000000000000080" were port 8).
uint16_t porta(const std::string& t) { return static_cast<uint16_t>(yv::decimal_value(t, 65535).value_or(0)); }

void fecha_link() {
  if (g_link.socket != nullptr) {
    // Only an established connection gets the orderly disconnect; a socket that never connected is
    // shut down directly.
    if (g_link.conectado != 0 && YSQT_dispara_desconexao(g_link.socket, kPrazoConexao) == 0) {
      while (YSQT_ve_se_desconectou(g_link.socket) == 0) {
      }
    }
    YSQT_encerra(g_link.socket);
    std::free(g_link.socket);
  }
  for (auto* e : g_link.enderecos) std::free(e);
  // Leaves null pointers and conectado at 0, so closing twice frees nothing twice and the next
  // message sees no link.
  g_link = controle_conexao{};
}

int prepara_link() {
  // Overwrites the pointers without freeing them, so nothing may be held at this point. That is
  // true because envia calls fecha_link after each failure, and a connected link does not get
  // here.
  g_link = controle_conexao{};
  if (YSQT_tam_ctrl == 0 || YSQT_tam_ender == 0) return YPPERDAS_SOCKET;
  for (auto*& e : g_link.enderecos) {
    e = static_cast<YSQT_ender*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ender)));
    // Addresses already allocated stay in g_link on this and later failures; the fecha_link in
    // envia frees them.
    if (e == nullptr) return YPPERDAS_SEM_JSON;
  }
  if (YSQT_inet_addr(g_link.enderecos[1], g_cfg.local.c_str(), g_cfg.porta_local) != 0) return YPPERDAS_ENDERECO;
  return YPPERDAS_OK;
}

int conecta() {
  g_link.socket = static_cast<YSQT_ctrl*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ctrl)));
  if (g_link.socket == nullptr) return YPPERDAS_SEM_JSON;
  if (YSQT_inicializa(g_link.socket) != 0) {
    std::free(g_link.socket);
    // Cleared here because fecha_link would otherwise call YSQT_encerra on a socket whose
    // initialisation failed. After this point a failing socket is left in g_link for fecha_link to
    // release.
    g_link.socket = nullptr;
    return YPPERDAS_SOCKET;
  }
  if (YSQT_dispara_conexao(g_link.socket, g_link.enderecos[0], kPrazoConexao, g_link.enderecos[1]) != 0)
    return YPPERDAS_NAO_CONECTOU;
  for (;;) {
    // 0 means still connecting and is polled again after a pause of 1 ms; 1 is connected, 3 is the
    // deadline, and other codes are failures.
    const int r = YSQT_ve_se_conectou(g_link.socket);
    if (r == 1) break;
    if (r == 3) return YPPERDAS_PRAZO;
    if (r != 0) return YPPERDAS_NAO_CONECTOU;
    ::usleep(1000);
  }
  // Set last, because this flag is what makes later messages skip the whole set-up and makes
  // fecha_link disconnect first.
  g_link.conectado = 1;
  return YPPERDAS_OK;
}

int abre_se_preciso() {
  // A connected link is used without looking at the settings again, so changed addresses count
  // only from the next connection.
  if (g_link.conectado != 0) return YPPERDAS_OK;
  if (g_cfg.local.empty()) return YPPERDAS_ENDERECO;
  if (g_cfg.porta_local == 0) return YPPERDAS_PORTA;
  if (g_cfg.remoto.empty()) return YPPERDAS_ENDERECO;
  if (g_cfg.porta_remota == 0) return YPPERDAS_PORTA;
  if (const int r = prepara_link(); r != YPPERDAS_OK) {
    log(kLogBackends, "INTBL_Envia() cria_controle() :res=%d", r);
    return r;
  }
  if (YSQT_inet_addr(g_link.enderecos[0], g_cfg.remoto.c_str(), g_cfg.porta_remota) != 0) {
    log(kLogBackends, "INTBL_Envia() inet_addr ");
    return YPPERDAS_ENDERECO;
  }
  if (const int r = conecta(); r != YPPERDAS_OK) {
    log(kLogBackends, "INTBL_Envia() conecta_outro_lado res=%d", r);
    return r;
  }
  return YPPERDAS_OK;
}

int envia_bytes(const char* dados, int tamanho) {
  int feito = 0;
  while (feito < tamanho) {
    if (controle_prazo_estourou(&g_link) != 0) {
      log(kLogBackends, "envia_bloco(): timeout");
      return YPPERDAS_PRAZO;
    }
    int enviados = 0;
    const int r = YSQT_envia_um_bloco(g_link.socket, dados + feito, tamanho - feito, &enviados);
    // 0 ends the send as complete without looking at enviados; 1 means a part was taken and the
    // loop goes on with the rest.
    if (r == 0) return YPPERDAS_OK;
    if (r != 1) {
      log(kLogBackends, "envia_bloco(): falha ou ret nao prev");
      return YPPERDAS_ENVIO;
    }
    // With 25 of 40 bytes taken, the next round sends 15 bytes from offset 25.
    feito += enviados;
  }
  return YPPERDAS_OK;
}

int espera_transmitir() {
  for (;;) {
    // 0 means the output has drained and 2 that the link failed. Other answers keep polling until
    // the deadline started in envia, so success is not reported while data is still waiting.
    const int r = YSQT_tx_vazio(g_link.socket);
    if (r == 0) return YPPERDAS_OK;
    if (r == 2) return YPPERDAS_ENVIO;
    if (controle_prazo_estourou(&g_link) != 0) return YPPERDAS_PRAZO;
  }
}

// Whether the kept connection is still the receiver's. It sends nothing
// this back-end reads, and what it does send is dropped here; a connection
// it closed would still take the next line into the kernel, answered 0 and
// lost, so such a link is opened anew before the line goes.
bool link_vivo() {
  for (;;) {
    char lixo[256];
    int n = 0;
    const int r = YSQT_recebe_um_bloco(g_link.socket, lixo, static_cast<int>(sizeof lixo), &n);
    // 1 means nothing more is waiting to be read, and only then is the connection state asked. A 0
    // means data was read and dropped, so the loop reads again; other codes count as a dead link.
    if (r == 1) return YSQT_continua_conectado(g_link.socket) == 0;
    if (r != 0) return false;
  }
}

int envia(const std::string& texto) {
  if (g_link.conectado != 0 && !link_vivo()) {
    log(kLogBackends, "INTBL_Envia(): conexao encerrada pelo receptor.");
    fecha_link();
  }
  int r = abre_se_preciso();
  if (r == YPPERDAS_OK) {
    // Started only after the link is up, so time spent connecting does not shorten the time to
    // send.
    controle_inicia_prazo(&g_link, kPrazoEnvio);
    r = envia_bytes(texto.data(), static_cast<int>(texto.size()));
    if (r != YPPERDAS_OK) {
      log(kLogBackends, "INTBL_Envia():envia_bloco()=%d.", r);
    } else if ((r = espera_transmitir()) != YPPERDAS_OK) {
      log(kLogBackends, "INTBL_Envia():espera_transmitir()=%d.", r);
    }
  }
  // A failure closes the link (nothing is open when the settings were
  // missing); the next message connects again.
  if (r != YPPERDAS_OK) fecha_link();
  // A failed message is not sent again; its code goes back to the caller.
  return r;
}

__attribute__((format(printf, 2, 3))) int mensagem(const char* nome, const char* formato, ...) {
  DYNSTR* b = nullptr;
  va_list args;
  va_start(args, formato);
  const unsigned criou = DYNSTR_cria_vprintf(&b, formato, args);
  va_end(args);
  int r = YPPERDAS_SEM_BUFFER;
  // The delimiter is added after formatting, so the formats below must not include it. If the text
  // cannot be built, nothing is sent and YPPERDAS_SEM_BUFFER is returned.
  if (criou == 0 && DYNSTR_putc(b, g_cfg.delimitador) == 0) {
    // Built with an explicit length, so the bytes sent do not depend on where a terminator stands.
    r = envia(std::string(DYNSTR_str(b), DYNSTR_tam(b)));
  }
  DYNSTR_destroi(b);
  log(kLogBackends, "YINTELBRAS_%s():r=%d", nome, r);
  return r;
}

// Each method supplies a name for the log and the format of the line. The two can differ:
// InformaCliente sends "Cliente :" and Gaveta sends "Gaveta aberta:". The formats are what the
// receiver reads, spacing included.
class Mensagens final : public Chamadas {
 public:
  int AbrePdv(const char* t) override { return mensagem("AbrePdv", "AbrePdv func:%s ", t); }
  int FechaPdv() override { return mensagem("FechaPdv", "FechaPdv"); }
  int Suprimento(const char* a, const char* b, double v) override {
    return mensagem("Suprimento", "Suprimento: %s - %s valor:%0.2f", a, b, v);
  }
  int Sangria(const char* a, double v) override { return mensagem("Sangria", "Sangria: %s valor:%0.2f", a, v); }
  int Operacao(const char* a, const char* b, double v) override {
    return mensagem("Operacao", "Operacao: %s - %s valor:%0.2f", a, b, v);
  }
  int AbreCupom(int coo) override { return mensagem("AbreCupom", "AbreCupom: coo:%d", coo); }
  int FechaDocumento() override { return mensagem("FechaDocumento", "FechaDocumento"); }
  int CancelaCupom() override { return mensagem("CancelaCupom", "CancelaCupom"); }
  int CancelaCupomEx(int coo) override { return mensagem("CancelaCupomEx", "CancelaCupomEx coo:%d", coo); }
  int InformaCliente(const char* c) override { return mensagem("InformaCliente", "Cliente :%s ", c); }
  int DiferencaCupom(double v) override { return mensagem("DiferencaCupom", "DiferencaCupom: %0.2f", v); }
  // The position is padded with zeros to five digits, so 7 goes out as 00007; the other item lines
  // send it unpadded.
  int CancelaItem(int pos) override { return mensagem("CancelaItem", "CancelaItem: %05d", pos); }
  // The receipt number is left unnamed because this line does not carry it. Position 3, code 789,
  // "Pao", 1.5 units at 4.25 gives "Item: 3 - 789 - Pao qtd:1.500 valor:4.25".
  int VendeItem(int pos, const char* c, const char* d, double q, double v, int) override {
    return mensagem("VendeItem", "Item: %d - %s - %s qtd:%0.3f valor:%0.2f", pos, c, d, q, v);
  }
  int ConsultaProduto(const char* c, const char* d, double v) override {
    return mensagem("ConsultaProduto", "ConsultaProduto: %s - %s valor:%0.2f", c, d, v);
  }
  int DiferencaItem(int pos, double v) override {
    return mensagem("DiferencaItem", "DiferencaItem: %d diferenca:%0.2f", pos, v);
  }
  int FormaPagamento(const char* a, const char* b, double v) override {
    return mensagem("FormaPagamento", "FormaPagamento: %s - %s valor: %0.2f", a, b, v);
  }
  int Gaveta(int n) override { return mensagem("Gaveta", "Gaveta aberta: %d", n); }
};

}  // namespace

int intelbras_trata(const YJSON* cab, int acao, const YJSON* arg) {
  if (cab == nullptr || arg == nullptr) return YPPERDAS_SEM_JSON;
  Mensagens m;
  return mapeia(m, "YINTELBRAS", cab, acao, arg);
}

void intelbras_salva_configuracao(const char* texto) {
  log(kLogBackends, "YINTBL_salva_configuracao(%s)...", texto != nullptr ? texto : "");
  // Reset first, so a null or empty text leaves no settings from before. An open link is not
  // touched.
  g_cfg = Configuracao{};
  if (texto != nullptr && *texto != '\0') {
    // The first character names the delimiter for the rest: "|A|80|B|90" gives remote A port 80
    // and local B port 90. The same character ends each message sent.
    g_cfg.delimitador = *texto;
    const char* p = texto + 1;
    g_cfg.remoto = endereco(campo(p, g_cfg.delimitador));
    g_cfg.porta_remota = porta(campo(p, g_cfg.delimitador));
    g_cfg.local = endereco(campo(p, g_cfg.delimitador));
    g_cfg.porta_local = porta(campo(p, g_cfg.delimitador));
  }
  const char delimitador[2] = {g_cfg.delimitador, '\0'};
  log(kLogBackends, "Intelbras: [%s] remoto %s:%u; local %s:%u", delimitador, g_cfg.remoto.c_str(),
      static_cast<unsigned>(g_cfg.porta_remota), g_cfg.local.c_str(), static_cast<unsigned>(g_cfg.porta_local));
}

void intelbras_limpa_configuracao() { g_cfg = Configuracao{}; }

int intelbras_finaliza() {
  // Takes the same path as the other messages, so it opens a connection if none is up.
  const int r = mensagem("Finaliza", "Finaliza");
  log(kLogBackends, "YINTBL_finaliza()=%d", r);
  return r;
}

}  // namespace perdas

// The payment terminal's framing over the connection module: two length bytes, high first, and a receiver polled step by step.
#include <cstddef>

#include "cnxtcp.h"
#include "rtclock.h"
#include "ypaygo.h"

namespace {

// Exchanges messages framed by a two-byte length over the connection block held inside the
// caller's YPGCOM_CNX. A send finishes or fails within its call, while receiving is a state
// machine kept in that structure: estado_rx 0 awaits the high length byte, 1 the low byte and 2
// the body, and each call goes on from where the last one stopped. Both directions share the
// block's single deadline field. The structure has to be initialised by one of the create
// functions first, since the other calls rely on its fields.
constexpr int kSegundosEnvio = 5;

void espera() { YPAYGO_comunic_escalador(); }

// The connection module's codes in this library's terms.
int codigo_conexao(int r) {
  switch (r) {
    case YTAMTCP_OK: return YPGCOM_OK;
    case YTAMTCP_ERR_ENDERECO: return YPGCOM_CON_ENDERECO;
    case YTAMTCP_ERR_DISPARO:
    case YTAMTCP_ERR_CONEXAO: return YPGCOM_CON_FALHOU;
    case YTAMTCP_ERR_PRAZO_CONEXAO: return YPGCOM_CON_PRAZO;
    case YTAMTCP_ERR_POLL_CONEXAO: return YPGCOM_CON_OUTRO;
    default: return YPGCOM_CON_BLOCOS;
  }
}

// Clearing the state makes the next byte received count as the start of a length, not as the rest
// of the message that was cut short.
void perdeu(YPGCOM_CNX* c) {
  cnxtcp_desconecta(&c->tcp, espera);
  c->estado_rx = 0;
}

// One byte of the length: 0 stored, 1 nothing waiting, 2 connection lost.
int le_byte(YPGCOM_CNX* c, unsigned char* b) {
  espera();
  int r = YSQT_recebe_um_byte(c->tcp.controle, b);
  if (r == YSQT_OK) return 0;
  if (r == 1) return 1;
  perdeu(c);
  return 2;
}

}  // namespace

extern "C" {

void YPAYGO_comunic_escalador(void) {}

void YPGCOM_cria(YPGCOM_CNX* cnx) { YPGCOM_cria_com_port_forcado(cnx, 0); }

void YPGCOM_cria_com_port_forcado(YPGCOM_CNX* cnx, int porta_local) {
  if (cnx == nullptr) return;
  cnxtcp_inicializa(&cnx->tcp, porta_local);
  cnx->estado_rx = cnx->esperado = cnx->recebido = 0;
}

void YPGCOM_muda_port(YPGCOM_CNX* cnx, int porta) {
  if (cnx != nullptr) cnxtcp_muda_port(&cnx->tcp, porta);
}

void YPGCOM_muda_ip(YPGCOM_CNX* cnx, const char* endereco) {
  if (cnx != nullptr) cnxtcp_muda_ip(&cnx->tcp, endereco);
}

int YPGCOM_conecta(YPGCOM_CNX* cnx) {
  if (cnx == nullptr) return YPGCOM_CON_BLOCOS;
  return codigo_conexao(cnxtcp_conecta(&cnx->tcp, espera));
}

int YPGCOM_desconecta(YPGCOM_CNX* cnx) {
  if (cnx != nullptr) cnxtcp_desconecta(&cnx->tcp, espera);
  return YPGCOM_OK;
}

int YPGCOM_destroi(YPGCOM_CNX* cnx) {
  if (cnx != nullptr) cnxtcp_destroi(&cnx->tcp, espera);
  return YPGCOM_OK;
}

int YPGCOM_envia_dados_puros(YPGCOM_CNX* cnx, unsigned char* quadro, int n) {
  // Two length bytes cannot say more than 65535.
  if (cnx == nullptr || quadro == nullptr || n <= 0 || n > 0xFFFF) return YPGCOM_ARGUMENTO;
  if (cnx->tcp.conectado == 0) return YPGCOM_DESCONECTADO;
  // The record has one deadline: a message half received keeps its own.
  const int32_t prazo_rx = cnx->tcp.prazo;
  cnxtcp_inicia_prazo(&cnx->tcp, kSegundosEnvio);
  // The body starts at the third byte, so the caller's buffer holds n + 2 bytes and its first two
  // are overwritten: n = 300 gives 1 and 44.
  quadro[0] = static_cast<unsigned char>(n >> 8);
  quadro[1] = static_cast<unsigned char>(n & 0xFF);
  int r = cnxtcp_envia(&cnx->tcp, quadro, static_cast<std::size_t>(n) + 2, espera);
  if (r == YTAMTCP_OK) r = cnxtcp_espera_saida(&cnx->tcp, espera);
  cnx->tcp.prazo = prazo_rx;
  return r == YTAMTCP_OK ? YPGCOM_OK : YPGCOM_NADA;
}

// Here the size includes the two length bytes, so a total of 2 leaves no body and is refused as an
// argument.
int YPGCOM_envia_dados(YPGCOM_CNX* cnx, unsigned char* quadro, int total) {
  return YPGCOM_envia_dados_puros(cnx, quadro, total - 2);
}

void YPGCOM_inicializa_rx(YPGCOM_CNX* cnx) {
  if (cnx != nullptr) cnx->estado_rx = 0;
}

int YPGCOM_recebe_dados(YPGCOM_CNX* cnx, int segundos) {
  if (cnx == nullptr || segundos < 0) return YPGCOM_ARGUMENTO;
  if (cnx->tcp.conectado == 0) return YPGCOM_DESCONECTADO;
  unsigned char b = 0;
  switch (cnx->estado_rx) {
    case 0:
      if (int r = le_byte(cnx, &b)) return r == 1 ? YPGCOM_NADA : YPGCOM_ERRO;
      cnx->esperado = b << 8;
      cnx->estado_rx = 1;
      // The seconds count from the first length byte, so an idle line never times out, and the
      // value passed on later calls for the same message has no effect.
      cnxtcp_inicia_prazo(&cnx->tcp, segundos);
      [[fallthrough]];
    case 1:
      if (int r = le_byte(cnx, &b)) {
        if (r == 2) return YPGCOM_ERRO;
        if (!cnxtcp_prazo_esgotado(&cnx->tcp)) return YPGCOM_NADA;
        cnx->estado_rx = 0;
        return YPGCOM_ERRO;
      }
      cnx->esperado += b;
      if (cnx->esperado == 0) {
        cnx->estado_rx = 0;
        return YPGCOM_NADA;
      }
      // Checked before any body byte is stored, which keeps the writes below within the maximum
      // body size.
      if (cnx->esperado > YPGCOM_MAX_CORPO) {
        perdeu(cnx);
        return YPGCOM_NADA;
      }
      cnx->estado_rx = 2;
      cnx->recebido = 0;
      [[fallthrough]];
    case 2:
      while (cnx->recebido < cnx->esperado) {
        espera();
        int k = 0;
        // Asking only for the missing bytes leaves a following message unread: with 120 of 300 in,
        // it requests 180 at offset 120.
        int r = YSQT_recebe_um_bloco(cnx->tcp.controle, cnx->buffer + cnx->recebido, cnx->esperado - cnx->recebido, &k);
        if (r == YSQT_OK) {
          cnx->recebido += k;
        } else if (r == 1) {
          if (!cnxtcp_prazo_esgotado(&cnx->tcp)) return YPGCOM_NADA;
          cnx->estado_rx = 0;
          return YPGCOM_ERRO;
        } else {
          perdeu(cnx);
          return YPGCOM_ERRO;
        }
      }
      cnx->estado_rx = 0;
      return YPGCOM_OK;
    default:
      cnx->estado_rx = 0;
      return YPGCOM_ERRO;
  }
}

}  // extern "C"

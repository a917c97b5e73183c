// The TCP echo probe: connect, send a challenge, check the masked reply, and close.
#include "ecoyelt.h"

#include <cstdlib>
#include <cstring>

#include "controle_conexao.h"
#include "rtclock.h"
#include "sock.h"
#include "yv_boundary.hpp"

namespace {

// Runs one probe on the caller's thread: testa checks its arguments and parses the address,
// conecta brings the link up, and troca sends the challenge and judges the reply. They share one
// Sonda, whose destructor disconnects and frees on whichever path testa returns. Library calls are
// polled, with the caller's hook run between polls.
constexpr int kPrazoConexao = 3;
constexpr int kPrazoTroca = 5;

struct Sonda {
  controle_conexao link{};
  ECOYELT_escalador escalador = nullptr;

  ~Sonda() {
    fecha();
    // Freed after fecha, so the address outlives the socket it was passed to. It is null when its
    // allocation failed, which free accepts.
    std::free(link.enderecos[0]);
  }
  void espera() const {
    if (escalador != nullptr) escalador();
  }
  // Disconnects when connected, then releases the socket record.
  void fecha() {
    if (link.socket == nullptr) return;
    // conectado is set only once conecta succeeds, so a failed connection skips the disconnect and
    // goes straight to the release.
    if (link.conectado != 0 && YSQT_dispara_desconexao(link.socket, kPrazoConexao) == 0) {
      while (YSQT_ve_se_desconectou(link.socket) == 0) espera();
    }
    link.conectado = 0;
    YSQT_encerra(link.socket);
    std::free(link.socket);
    link.socket = nullptr;
  }
};

int conecta(Sonda& s) {
  s.link.socket = static_cast<YSQT_ctrl*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ctrl)));
  if (s.link.socket == nullptr) return ECOYELT_SEM_MEMORIA;
  if (YSQT_inicializa(s.link.socket) != 0) {
    // Freed directly because fecha would also call YSQT_encerra, here on a record whose
    // initialisation failed.
    std::free(s.link.socket);
    s.link.socket = nullptr;
    return ECOYELT_FALHA_PREPARO;
  }
  if (YSQT_dispara_conexao(s.link.socket, s.link.enderecos[0], kPrazoConexao, nullptr) != 0) {
    s.fecha();
    return ECOYELT_CONEXAO_NAO_INICIOU;
  }
  for (;;) {
    const int r = YSQT_ve_se_conectou(s.link.socket);
    if (r == 0) {
      s.espera();
      continue;
    }
    if (r == 1) break;
    s.fecha();
    return r == 2 ? ECOYELT_CONEXAO_FALHOU : r == 3 ? ECOYELT_CONEXAO_PRAZO : ECOYELT_CONEXAO_OUTRO;
  }
  s.link.conectado = 1;
  return ECOYELT_OK;
}

int troca(Sonda& s) {
  unsigned char sonda[ECOYELT_TAM_SONDA];
  std::memcpy(sonda, ECOYELT_MARCADOR, 4);
  const auto desafio = static_cast<unsigned char>(RTCLOCK_instante() & 0xFF);
  sonda[4] = desafio;
  sonda[5] = ECOYELT_TERMINADOR;

  // This one deadline covers both handing over the bytes and draining them below: started at
  // instant 100, it expires at 105.
  controle_inicia_prazo(&s.link, kPrazoTroca);
  int feito = 0;
  while (feito < ECOYELT_TAM_SONDA) {
    if (controle_prazo_estourou(&s.link) != 0) return ECOYELT_ENVIO_PRAZO;
    int enviados = 0;
    const int r = YSQT_envia_um_bloco(s.link.socket, sonda + feito, ECOYELT_TAM_SONDA - feito, &enviados);
    // Result 0 ends the send without looking at enviados; only result 1 advances feito and tries
    // the remainder.
    if (r == 0) break;
    if (r != 1) return ECOYELT_ENVIO_FALHOU;
    feito += enviados;
    s.espera();
  }
  for (;;) {
    const int r = YSQT_tx_vazio(s.link.socket);
    if (r == 0) break;
    if (r == 2) return ECOYELT_ENVIO_FALHOU;
    if (controle_prazo_estourou(&s.link) != 0) return ECOYELT_ENVIO_PRAZO;
    s.espera();
  }

  controle_inicia_prazo(&s.link, kPrazoTroca);
  unsigned char resposta[ECOYELT_TAM_SONDA];
  int recebidos = 0;
  // The reply may arrive in pieces: after 2 bytes, the next read asks for 4 at offset 2.
  while (recebidos < ECOYELT_TAM_SONDA) {
    int n = 0;
    const int r = YSQT_recebe_um_bloco(s.link.socket, resposta + recebidos, ECOYELT_TAM_SONDA - recebidos, &n);
    if (r == 0) {
      recebidos += n;
      continue;
    }
    if (r != 1) {
      s.fecha();
      return ECOYELT_RECEPCAO_FALHOU;
    }
    if (controle_prazo_estourou(&s.link) != 0) return ECOYELT_RESPOSTA_PRAZO;
    s.espera();
  }
  // The verdict needs only the local buffer, so the link closes first. The destructor's later
  // fecha then finds a null socket and does nothing.
  s.fecha();
  // A plain echo fails, since the challenge must come back masked: 0x3C is answered by 0x99.
  const bool certa = std::memcmp(resposta, ECOYELT_MARCADOR, 4) == 0 &&
                     resposta[4] == static_cast<unsigned char>(desafio ^ ECOYELT_MASCARA) &&
                     resposta[5] == ECOYELT_TERMINADOR;
  return certa ? ECOYELT_OK : ECOYELT_RESPOSTA_ERRADA;
}

int testa(const char* endereco, int porta, ECOYELT_escalador escalador, int flags) {
  if (endereco == nullptr) return ECOYELT_ENDERECO_INVALIDO;
  if (porta == 0) porta = ECOYELT_PORTA_PADRAO;
  // Cut to 16 bits, the probe would go to another port (95535 to 29999).
  if (porta < 0 || porta > 65535) return ECOYELT_ENDERECO_INVALIDO;
  if (YSQT_tam_ctrl == 0 || YSQT_tam_ender == 0) return ECOYELT_SEM_TAMANHOS;
  Sonda s;
  s.link.enderecos[0] = static_cast<YSQT_ender*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ender)));
  if (s.link.enderecos[0] == nullptr) return ECOYELT_SEM_MEMORIA;
  if (YSQT_inet_addr(s.link.enderecos[0], endereco, porta) != 0) return ECOYELT_ENDERECO_INVALIDO;
  // Must precede conecta, which makes the first waits.
  s.escalador = escalador;
  if (const int r = conecta(s); r != ECOYELT_OK) return r;
  // Tests the port after the default was applied. Returning here still disconnects, through the
  // destructor.
  if ((flags & ECOYELT_SO_CONEXAO) != 0 || porta == ECOYELT_PORTA_SO_CONEXAO) return ECOYELT_OK;
  return troca(s);
}

}  // namespace

extern "C" {

// The Sonda dies inside testa, so hook calls made while disconnecting end before the caller gets
// the result.
int ECOYELT_flag_testa(const char* endereco, int porta, ECOYELT_escalador escalador, int flags) {
  return yv::guard(ECOYELT_SEM_MEMORIA, [&] { return testa(endereco, porta, escalador, flags); });
}

int ECOYELT_testa(const char* endereco, int porta, ECOYELT_escalador escalador) {
  return ECOYELT_flag_testa(endereco, porta, escalador, 0);
}

}  // extern "C"

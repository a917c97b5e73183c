// The TCP connection module compiled into every library that makes framed TCP connections: record, deadlines, connect, disconnect, bounded transfers.
#include "cnxtcp.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "yv_text.hpp"

// The record is the callers' memory and part of other records (the payment
// terminal's connection): its layout is fixed.
static_assert(offsetof(YTAMTCP_CNX, endereco) == 0);
static_assert(offsetof(YTAMTCP_CNX, porta) == 30);
static_assert(offsetof(YTAMTCP_CNX, conectado) == 32);
static_assert(offsetof(YTAMTCP_CNX, prazo) == 36);
static_assert(offsetof(YTAMTCP_CNX, ender_local) == 40);
static_assert(offsetof(YTAMTCP_CNX, ender_remoto) == 48);
static_assert(offsetof(YTAMTCP_CNX, controle) == 56);
static_assert(sizeof(YTAMTCP_CNX) == 64);

namespace {

// The socket library's connect and disconnect deadline.
constexpr int kSegundosConexao = 3;
constexpr std::size_t kMaxEndereco = sizeof(YTAMTCP_CNX{}.endereco);

void libera_blocos(YTAMTCP_CNX* c) {
  if (c->controle != nullptr) {
    YSQT_encerra(c->controle);
    std::free(c->controle);
    c->controle = nullptr;
  }
  std::free(c->ender_remoto);
  c->ender_remoto = nullptr;
}

// Every failed connect leaves the record as it was before the attempt.
int falha(YTAMTCP_CNX* c, int codigo) {
  libera_blocos(c);
  c->conectado = 0;
  return codigo;
}

void* aloca(int tamanho) { return std::calloc(1, static_cast<std::size_t>(tamanho)); }

// One turn of a wait: the socket call's answer.
enum class Vez { feito, segue, nada_ainda, perdida };

// Runs `tenta` until it is done, calling the wait step whenever nothing
// moved, and checking the record's deadline before every try: feito,
// perdida, or nada_ainda when the deadline passed.
template <typename F>
Vez ate_o_prazo(YTAMTCP_CNX* c, CNXTCP_espera espera, F tenta) {
  while (!cnxtcp_prazo_esgotado(c)) {
    Vez v = tenta();
    if (v == Vez::feito || v == Vez::perdida) return v;
    if (v == Vez::nada_ainda && espera != nullptr) espera();
  }
  return Vez::nada_ainda;
}

int codigo(Vez v, int prazo, int perdida) {
  return v == Vez::feito ? YTAMTCP_OK : v == Vez::perdida ? perdida : prazo;
}

// The deadline is a 32-bit millisecond count of the monotonic clock (the
// record's layout is fixed), compared across its wrap: whole seconds of the
// wall clock made "N seconds" anything from N-1 to N, and a clock set back or
// forward moved them. A deadline spans at most 2^31 ms.
constexpr int64_t kMaxSegundosPrazo = 2000000;

uint32_t agora_ms() {
  const auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

int tamanho_da_vez(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

// A failed receive means a lost connection: the record is disconnected.
int recebido(YTAMTCP_CNX* c, Vez v, CNXTCP_espera espera) {
  if (v != Vez::perdida) return codigo(v, YTAMTCP_ERR_PRAZO_RECEPCAO, 0);
  cnxtcp_desconecta(c, espera);
  return YTAMTCP_ERR_RECEPCAO;
}

}  // namespace

extern "C" {

void cnxtcp_inicializa(YTAMTCP_CNX* c, int porta_local) {
  if (c == nullptr) return;
  std::memset(c, 0, sizeof *c);
  if (porta_local < 1 || porta_local > 65535 || YSQT_tam_ender <= 0) return;
  char local[YSQT_TAM_DESCRICAO];
  YSQT_endereco_local(local);
  auto* e = static_cast<YSQT_ender*>(aloca(YSQT_tam_ender));
  if (e == nullptr) return;
  if (local[0] == '\0' || YSQT_inet_addr(e, local, porta_local) != YSQT_OK) {
    std::free(e);
    return;
  }
  c->ender_local = e;
}

void cnxtcp_muda_ip(YTAMTCP_CNX* c, const char* texto) {
  if (c == nullptr || c->conectado != 0 || texto == nullptr) return;
  YSQT_ender prova;
  if (YSQT_inet_addr(&prova, texto, 0) != YSQT_OK) return;
  yv::copy_text(c->endereco, kMaxEndereco, texto);
}

void cnxtcp_muda_port(YTAMTCP_CNX* c, int porta) {
  if (c == nullptr || c->conectado != 0 || porta < 0 || porta > 65535) return;
  c->porta = static_cast<uint16_t>(porta);
}

void cnxtcp_inicia_prazo(YTAMTCP_CNX* c, int segundos) {
  const int64_t s = std::clamp<int64_t>(segundos, 0, kMaxSegundosPrazo);
  // One millisecond more: the start is truncated, so "N seconds" waits at least N.
  c->prazo = static_cast<int32_t>(static_cast<uint32_t>(agora_ms() + s * 1000 + (s > 0 ? 1 : 0)));
}

int cnxtcp_prazo_esgotado(const YTAMTCP_CNX* c) {
  const auto falta = static_cast<int32_t>(static_cast<uint32_t>(c->prazo) - static_cast<uint32_t>(agora_ms()));
  return falta <= 0 ? 1 : 0;
}

int cnxtcp_conecta(YTAMTCP_CNX* c, CNXTCP_espera espera) {
  if (c == nullptr) return YTAMTCP_ERR_ARGUMENTO;
  if (c->conectado != 0) return YTAMTCP_OK;
  if (YSQT_tam_ender <= 0 || YSQT_tam_ctrl <= 0) return YTAMTCP_ERR_TAMANHO_ZERO;
  if (c->ender_remoto == nullptr) {
    c->ender_remoto = static_cast<YSQT_ender*>(aloca(YSQT_tam_ender));
    if (c->ender_remoto == nullptr) return falha(c, YTAMTCP_ERR_MEM_ENDERECO);
  }
  if (c->controle == nullptr) {
    auto* ctrl = static_cast<YSQT_ctrl*>(aloca(YSQT_tam_ctrl));
    if (ctrl == nullptr) return falha(c, YTAMTCP_ERR_MEM_CONTROLE);
    if (YSQT_inicializa(ctrl) != YSQT_OK) {
      std::free(ctrl);
      return falha(c, YTAMTCP_ERR_INICIALIZA);
    }
    c->controle = ctrl;
  }
  if (YSQT_inet_addr(c->ender_remoto, c->endereco, c->porta) != YSQT_OK) return falha(c, YTAMTCP_ERR_ENDERECO);
  if (YSQT_dispara_conexao(c->controle, c->ender_remoto, kSegundosConexao, c->ender_local) != YSQT_OK)
    return falha(c, YTAMTCP_ERR_DISPARO);
  for (;;) {
    switch (YSQT_ve_se_conectou(c->controle)) {
      case YSQT_ANDAMENTO:
        if (espera != nullptr) espera();
        continue;
      case YSQT_PRONTO:
        c->conectado = 1;
        return YTAMTCP_OK;
      case YSQT_FALHOU:
        return falha(c, YTAMTCP_ERR_CONEXAO);
      case YSQT_PRAZO:
        return falha(c, YTAMTCP_ERR_PRAZO_CONEXAO);
      default:
        return falha(c, YTAMTCP_ERR_POLL_CONEXAO);
    }
  }
}

int cnxtcp_desconecta(YTAMTCP_CNX* c, CNXTCP_espera espera) {
  if (c == nullptr || c->conectado == 0) return YTAMTCP_OK;
  if (c->controle != nullptr && YSQT_dispara_desconexao(c->controle, kSegundosConexao) == YSQT_OK) {
    while (YSQT_ve_se_desconectou(c->controle) == 0)
      if (espera != nullptr) espera();
  }
  c->conectado = 0;
  libera_blocos(c);
  return YTAMTCP_OK;
}

int cnxtcp_destroi(YTAMTCP_CNX* c, CNXTCP_espera espera) {
  if (c == nullptr) return YTAMTCP_OK;
  cnxtcp_desconecta(c, espera);
  libera_blocos(c);  // blocks a caller's own code may have left on a disconnected record
  std::free(c->ender_local);
  c->ender_local = nullptr;
  return YTAMTCP_OK;
}

int cnxtcp_envia(YTAMTCP_CNX* c, const void* dados, size_t n, CNXTCP_espera espera) {
  if (n == 0) return YTAMTCP_OK;
  const auto* p = static_cast<const unsigned char*>(dados);
  Vez v = ate_o_prazo(c, espera, [&] {
    int oferta = tamanho_da_vez(n);
    int enviados = 0;
    int r = YSQT_envia_um_bloco(c->controle, p, oferta, &enviados);
    if (r == YSQT_OK) enviados = oferta;
    else if (r == 1) enviados = std::clamp(enviados, 0, oferta);
    else return Vez::perdida;
    p += enviados;
    n -= static_cast<std::size_t>(enviados);
    return n == 0 ? Vez::feito : r == YSQT_OK ? Vez::segue : Vez::nada_ainda;
  });
  return codigo(v, YTAMTCP_ERR_PRAZO_ENVIO, YTAMTCP_ERR_ENVIO);
}

int cnxtcp_espera_saida(YTAMTCP_CNX* c, CNXTCP_espera espera) {
  Vez v = ate_o_prazo(c, espera, [&] {
    int r = YSQT_tx_vazio(c->controle);
    return r == YSQT_OK ? Vez::feito : r == 1 ? Vez::nada_ainda : Vez::perdida;
  });
  return codigo(v, YTAMTCP_ERR_PRAZO_SAIDA, YTAMTCP_ERR_ENVIO);
}

int cnxtcp_recebe_byte(YTAMTCP_CNX* c, unsigned char* byte, CNXTCP_espera espera) {
  return recebido(c,
                  ate_o_prazo(c, espera,
                              [&] {
                                int r = YSQT_recebe_um_byte(c->controle, byte);
                                return r == YSQT_OK ? Vez::feito : r == 1 ? Vez::nada_ainda : Vez::perdida;
                              }),
                  espera);
}

int cnxtcp_recebe(YTAMTCP_CNX* c, void* buffer, size_t n, CNXTCP_espera espera) {
  if (n == 0) return YTAMTCP_OK;
  auto* p = static_cast<unsigned char*>(buffer);
  return recebido(c,
                  ate_o_prazo(c, espera,
                              [&] {
                                int k = 0;
                                int r = YSQT_recebe_um_bloco(c->controle, p, tamanho_da_vez(n), &k);
                                if (r == 1) return Vez::nada_ainda;
                                if (r != YSQT_OK) return Vez::perdida;
                                p += k;
                                n -= static_cast<std::size_t>(k);
                                return n == 0 ? Vez::feito : Vez::segue;
                              }),
                  espera);
}

}  // extern "C"

// The framed TCP client: the three framing modes, string buffers and the file receive over the connection module.
#include "tcpframe.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cnxtcp.h"
#include "yv_file.hpp"

// Frames messages over a connected record as a 2-byte length, five decimal digits, a line ended by
// LF, or a text ended by NUL. The exported functions delegate to a few internal senders and
// receivers, which check the record, start its deadline once and then move bytes through the
// connection module. That one deadline covers all the pieces of a message, and a combined send and
// receive starts a new one for the answer. A lost connection during a receive clears the record's
// connected flag, so later transfers are refused until it connects again. Waits run the function
// in YTAMTCP_pf_escalador, or YTAMTCP_escalador when it is null.
YTAMTCP_func_escalador YTAMTCP_pf_escalador = nullptr;

namespace {

constexpr int kSegundosEnvio = 5;
// The file receive writes what arrives in pieces of this size.
constexpr int kPedacoArquivo = 512;
// The received length of the byte forms is 16 bits wide.
constexpr int kMaxRecebido = 65535;

// The pointer is read on every wait, so a replaced hook takes effect at the next one.
void espera() {
  if (YTAMTCP_pf_escalador != nullptr) YTAMTCP_pf_escalador();
  else YTAMTCP_escalador();
}

// Every send and receive passes this test before its first transfer, because the connection
// module's transfers use the record without checking it for null.
bool conectado(const YTAMTCP_CNX* c) { return c != nullptr && c->conectado != 0; }

// The connection module's transfers with this library's wait step.
int envia_bytes(YTAMTCP_CNX* c, const unsigned char* p, std::size_t n) { return cnxtcp_envia(c, p, n, espera); }
int espera_saida(YTAMTCP_CNX* c) { return cnxtcp_espera_saida(c, espera); }
int recebe_byte(YTAMTCP_CNX* c, unsigned char* b) { return cnxtcp_recebe_byte(c, b, espera); }
int recebe_bytes(YTAMTCP_CNX* c, unsigned char* p, std::size_t n) { return cnxtcp_recebe(c, p, n, espera); }

// Reads and drops the rest of a message that did not fit.
int descarta(YTAMTCP_CNX* c, std::size_t n) {
  unsigned char lixo[kPedacoArquivo];
  while (n > 0) {
    // Goes through the scratch buffer in pieces: 1300 bytes are read as 512, 512 and 276, all
    // under the deadline already running.
    std::size_t k = std::min(n, sizeof lixo);
    if (int r = recebe_bytes(c, lixo, k)) return r;
    n -= k;
  }
  return YTAMTCP_OK;
}

// The binary length comes low byte first: 0x2C 0x01 is 44 + 256 = 300. The decimal one is exactly
// five digits, "00300" for the same length. tamanho is set only on success.
int le_tamanho(YTAMTCP_CNX* c, int modo, std::size_t* tamanho) {
  if (modo == YTAMTCP_MODO_BINARIO) {
    unsigned char b[2];
    if (int r = recebe_bytes(c, b, sizeof b)) return r;
    *tamanho = b[0] + 256u * b[1];
    return YTAMTCP_OK;
  }
  unsigned char d[5];
  if (int r = recebe_bytes(c, d, sizeof d)) return r;
  std::size_t v = 0;
  for (unsigned char x : d) {
    // By now all five bytes have been consumed, so the stream stands after the bad length.
    if (x < '0' || x > '9') return YTAMTCP_ERR_DIGITO;
    v = v * 10 + (x - '0');
  }
  *tamanho = v;
  return YTAMTCP_OK;
}

bool modo_valido(int modo) { return modo >= YTAMTCP_MODO_BINARIO && modo <= YTAMTCP_MODO_LINHA; }

// Sends prefix, data and terminator in that order, then waits for the output to drain. An empty
// message is valid, even with null data, and still sends its prefix or LF. In line mode the data
// must hold no LF, since the first one ends the message for the reader. A failed send returns its
// code but leaves the record connected.
int envia(YTAMTCP_CNX* c, int modo, const void* dados, int tamanho) {
  if (!conectado(c)) return YTAMTCP_ERR_DESCONECTADO;
  if (!modo_valido(modo)) return YTAMTCP_ERR_MODO;
  if (tamanho < 0 || (dados == nullptr && tamanho > 0)) return YTAMTCP_ERR_ARGUMENTO;
  // A cut length would make the peer read the rest as the next message.
  if ((modo == YTAMTCP_MODO_BINARIO && tamanho > YTAMTCP_MAX_MODO_0) ||
      (modo == YTAMTCP_MODO_DECIMAL && tamanho > YTAMTCP_MAX_MODO_1))
    return YTAMTCP_ERR_LONGA;
  cnxtcp_inicia_prazo(c, kSegundosEnvio);
  if (modo == YTAMTCP_MODO_DECIMAL) {
    unsigned char d[5];
    // Fills from the last digit back, keeping leading zeros: 300 becomes "00300".
    for (int i = 4, v = tamanho; i >= 0; --i, v /= 10) d[i] = static_cast<unsigned char>('0' + v % 10);
    if (int r = envia_bytes(c, d, sizeof d)) return r;
  } else if (modo == YTAMTCP_MODO_BINARIO) {
    const unsigned char b[2] = {static_cast<unsigned char>(tamanho & 0xFF),
                                static_cast<unsigned char>((tamanho >> 8) & 0xFF)};
    if (int r = envia_bytes(c, b, sizeof b)) return r;
  }
  if (int r = envia_bytes(c, static_cast<const unsigned char*>(dados), static_cast<std::size_t>(tamanho))) return r;
  if (modo == YTAMTCP_MODO_LINHA) {
    const unsigned char lf = '\n';
    if (int r = envia_bytes(c, &lf, 1)) return r;
  }
  return espera_saida(c);
}

// Keeps what fits and still consumes the whole message, so the next receive starts at a frame
// boundary. On any other error recebido is left unset, though the buffer may already hold part of
// the message.
int recebe(YTAMTCP_CNX* c, int modo, short* recebido, void* buffer, int tam_buffer, int segundos) {
  if (!conectado(c)) return YTAMTCP_ERR_DESCONECTADO;
  if (tam_buffer < 0 || (buffer == nullptr && tam_buffer > 0)) return YTAMTCP_ERR_ARGUMENTO;
  cnxtcp_inicia_prazo(c, segundos);
  if (!modo_valido(modo)) return YTAMTCP_ERR_MODO;
  auto* p = static_cast<unsigned char*>(buffer);
  // The cap keeps the count within the 16 bits of recebido, even for a larger buffer or a decimal
  // length up to 99999.
  const auto cabe = static_cast<std::size_t>(std::min(tam_buffer, kMaxRecebido));
  std::size_t guardados = 0;
  int resultado = YTAMTCP_OK;
  if (modo == YTAMTCP_MODO_LINHA) {
    bool sobrou = false;
    for (;;) {
      unsigned char b;
      if (int r = recebe_byte(c, &b)) return r;
      if (b == '\n') break;
      // Bytes beyond the buffer are dropped, but reading goes on to the LF.
      if (guardados < cabe) p[guardados++] = b;
      else sobrou = true;
    }
    if (sobrou) resultado = YTAMTCP_ERR_TRUNCADA;
  } else {
    std::size_t tamanho = 0;
    if (int r = le_tamanho(c, modo, &tamanho)) return r;
    // With room for 100 and a message of 300, 100 bytes are kept, 200 are discarded and the result
    // is YTAMTCP_ERR_TRUNCADA.
    guardados = std::min(tamanho, cabe);
    if (int r = recebe_bytes(c, p, guardados)) return r;
    if (tamanho > cabe) {
      if (int r = descarta(c, tamanho - cabe)) return r;
      resultado = YTAMTCP_ERR_TRUNCADA;
    }
  }
  // Counts above 32767 come out negative in the short; the caller must read it as unsigned 16
  // bits: 40000 is stored as -25536.
  if (recebido != nullptr) *recebido = static_cast<short>(static_cast<uint16_t>(guardados));
  return resultado;
}

// The message arrives beside the file and replaces it only whole and
// synced: a message cut short, a failed write or a full disk leaves the file
// as it was (none where there was none).
int recebe_em_arquivo(YTAMTCP_CNX* c, int modo, const char* arquivo, int segundos) {
  if (!conectado(c)) return YTAMTCP_ERR_DESCONECTADO;
  if (arquivo == nullptr) return YTAMTCP_ERR_ARGUMENTO;
  yv::FileReplacement f(arquivo);
  if (!f.open()) return YTAMTCP_ERR_ARQUIVO;
  cnxtcp_inicia_prazo(c, segundos);
  if (!modo_valido(modo)) return YTAMTCP_ERR_MODO;
  unsigned char pedaco[kPedacoArquivo];
  if (modo == YTAMTCP_MODO_LINHA) {
    // The line's bytes go in pieces of the same size as the counted forms'.
    std::size_t k = 0;
    for (;;) {
      unsigned char b;
      if (int r = recebe_byte(c, &b)) return r;
      if (b != '\n') pedaco[k++] = b;
      // Writes on a full piece or at the LF. A 600-byte line goes as 512 and 88; for one of
      // exactly 512, the k > 0 test avoids an empty write at the LF.
      if ((b == '\n' || k == sizeof pedaco) && k > 0) {
        if (!f.write(pedaco, k)) return YTAMTCP_ERR_ARQUIVO;
        k = 0;
      }
      if (b == '\n') break;
    }
  } else {
    std::size_t tamanho = 0;
    if (int r = le_tamanho(c, modo, &tamanho)) return r;
    while (tamanho > 0) {
      // A message of 1200 bytes is written as 512, 512 and 176, so its size never dictates the
      // memory used.
      const std::size_t k = std::min(tamanho, sizeof pedaco);
      if (int r = recebe_bytes(c, pedaco, k)) return r;
      if (!f.write(pedaco, k)) return YTAMTCP_ERR_ARQUIVO;
      tamanho -= k;
    }
  }
  // Reached only with the complete message written; every earlier return leaves the replacement
  // uncommitted.
  return f.commit() ? YTAMTCP_OK : YTAMTCP_ERR_ARQUIVO;
}

int envia_dynstr(YTAMTCP_CNX* c, DYNSTR* texto) {
  if (!conectado(c)) return YTAMTCP_ERR_DESCONECTADO;
  if (texto == nullptr) return YTAMTCP_ERR_ARGUMENTO;
  cnxtcp_inicia_prazo(c, kSegundosEnvio);
  // The text and the NUL that the peer reads up to.
  const auto* p = reinterpret_cast<const unsigned char*>(DYNSTR_str(texto));
  // The extra byte is the NUL, so even an empty text sends one byte. A NUL inside the text would
  // end the message early for the peer.
  if (int r = envia_bytes(c, p, DYNSTR_tam(texto) + 1)) return r;
  return espera_saida(c);
}

int recebe_dynstr(YTAMTCP_CNX* c, DYNSTR* texto, int segundos) {
  if (!conectado(c)) return YTAMTCP_ERR_DESCONECTADO;
  if (texto == nullptr) return YTAMTCP_ERR_ARGUMENTO;
  cnxtcp_inicia_prazo(c, segundos);
  // Once an append fails, nothing more is added, so the text holds an unbroken beginning of the
  // message; the rest is still read up to the NUL to keep the stream aligned.
  bool cheio = false;
  for (;;) {
    unsigned char b;
    if (int r = recebe_byte(c, &b)) return r;
    if (b == '\0') break;
    if (!cheio && DYNSTR_putc(texto, b) != DYNSTR_OK) cheio = true;
  }
  return cheio ? YTAMTCP_ERR_TRUNCADA : YTAMTCP_OK;
}

}  // namespace

extern "C" {

void YTAMTCP_escalador(void) { ::sched_yield(); }

// Gives the address of the pointer itself, so a caller can both read and replace the hook.
YTAMTCP_func_escalador* YTAMTCP_aponta_pf_escalador(void) { return &YTAMTCP_pf_escalador; }

void YTAMTCP_cria(YTAMTCP_CNX* cnx) { cnxtcp_inicializa(cnx, 0); }

void YTAMTCP_cria_com_port_forcado(YTAMTCP_CNX* cnx, int porta_local) { cnxtcp_inicializa(cnx, porta_local); }

void YTAMTCP_muda_ip(YTAMTCP_CNX* cnx, const char* endereco) { cnxtcp_muda_ip(cnx, endereco); }

void YTAMTCP_muda_port(YTAMTCP_CNX* cnx, int porta) { cnxtcp_muda_port(cnx, porta); }

int YTAMTCP_conecta(YTAMTCP_CNX* cnx) { return cnxtcp_conecta(cnx, espera); }

int YTAMTCP_desconecta(YTAMTCP_CNX* cnx) { return cnxtcp_desconecta(cnx, espera); }

int YTAMTCP_destroi(YTAMTCP_CNX* cnx) { return cnxtcp_destroi(cnx, espera); }

int YTAMTCP_modo_so_envia(YTAMTCP_CNX* cnx, int modo, const void* dados, int tamanho) {
  return envia(cnx, modo, dados, tamanho);
}

int YTAMTCP_modo_x_so_recebe(YTAMTCP_CNX* cnx, int modo, short* recebido, void* buffer, int tam_buffer,
                             int segundos) {
  return recebe(cnx, modo, recebido, buffer, tam_buffer, segundos);
}

int YTAMTCP_modo_x_envia_e_recebe(YTAMTCP_CNX* cnx, int modo, const void* dados, int tamanho, short* recebido,
                                  void* buffer, int tam_buffer, int segundos) {
  // A failed send returns at once, without waiting for an answer; segundos bounds only the
  // receive.
  if (int r = envia(cnx, modo, dados, tamanho)) return r;
  return recebe(cnx, modo, recebido, buffer, tam_buffer, segundos);
}

int YTAMTCP_modo_recebe_em_arq(YTAMTCP_CNX* cnx, int modo, const char* arquivo, int segundos) {
  return recebe_em_arquivo(cnx, modo, arquivo, segundos);
}

int YTAMTCP_so_envia(YTAMTCP_CNX* cnx, const void* dados, int tamanho) {
  return envia(cnx, YTAMTCP_MODO_BINARIO, dados, tamanho);
}

int YTAMTCP_x_so_recebe(YTAMTCP_CNX* cnx, short* recebido, void* buffer, int tam_buffer, int segundos) {
  return recebe(cnx, YTAMTCP_MODO_BINARIO, recebido, buffer, tam_buffer, segundos);
}

int YTAMTCP_x_envia_e_recebe(YTAMTCP_CNX* cnx, const void* dados, int tamanho, short* recebido, void* buffer,
                             int tam_buffer, int segundos) {
  if (int r = envia(cnx, YTAMTCP_MODO_BINARIO, dados, tamanho)) return r;
  return recebe(cnx, YTAMTCP_MODO_BINARIO, recebido, buffer, tam_buffer, segundos);
}

int YTAMTCP_recebe_em_arq(YTAMTCP_CNX* cnx, const char* arquivo, int segundos) {
  return recebe_em_arquivo(cnx, YTAMTCP_MODO_BINARIO, arquivo, segundos);
}

// Puts the 16-bit count in the buffer's first two bytes, in the machine's byte order, and the
// message after it. A buffer of 10 thus holds at most 8 message bytes.
int YTAMTCP_so_recebe(YTAMTCP_CNX* cnx, void* buffer, int tam_buffer, int segundos) {
  if (!conectado(cnx)) return YTAMTCP_ERR_DESCONECTADO;
  if (buffer == nullptr || tam_buffer < 2) return YTAMTCP_ERR_ARGUMENTO;
  auto* p = static_cast<unsigned char*>(buffer);
  short recebido = 0;
  int r = recebe(cnx, YTAMTCP_MODO_BINARIO, &recebido, p + 2, tam_buffer - 2, segundos);
  // Copied byte by byte because the caller's buffer may not be aligned for a short; on other
  // errors these two bytes stay untouched.
  if (r == YTAMTCP_OK || r == YTAMTCP_ERR_TRUNCADA) std::memcpy(p, &recebido, sizeof recebido);
  return r;
}

int YTAMTCP_envia_e_recebe(YTAMTCP_CNX* cnx, const void* dados, int tamanho, void* buffer, int tam_buffer,
                           int segundos) {
  // The buffer for the answer is checked only after the request has gone out.
  if (int r = envia(cnx, YTAMTCP_MODO_BINARIO, dados, tamanho)) return r;
  return YTAMTCP_so_recebe(cnx, buffer, tam_buffer, segundos);
}

int YTAMTCP_dynstr_so_envia(YTAMTCP_CNX* cnx, DYNSTR* texto) { return envia_dynstr(cnx, texto); }

int YTAMTCP_dynstr_so_recebe(YTAMTCP_CNX* cnx, DYNSTR* texto, int segundos) {
  return recebe_dynstr(cnx, texto, segundos);
}

int YTAMTCP_dynstr_envia_e_recebe(YTAMTCP_CNX* cnx, DYNSTR* pedido, DYNSTR* resposta, int segundos) {
  if (int r = envia_dynstr(cnx, pedido)) return r;
  return recebe_dynstr(cnx, resposta, segundos);
}

}  // extern "C"

// Barcodes, QR codes and command strings (long data goes to the printer's
// transfer buffer in numbered pieces first), the CMC-7 line of a cheque and
// the correction of the printer's clock.
#include <algorithm>
#include <cstring>

#include "frontend.h"
#include "frontend_interno.hpp"
#include "rotinas.hpp"
#include "rtclock.h"

namespace {

// Builds command texts in decimal or hex digits, sends them to the printer and hands the first
// failing result back to the caller unchanged. Barcodes, QR codes and the clock first load
// ECFIF_cfg through ECFIF_pega_configuracao, while the CMC-7 read decides from the version answer.
// QR codes and command strings share transfere for their data. Answers are read from the shared
// ECFIF_retornado, so each must be used before the next command goes out.
constexpr int kCmdBarras = 0x77;
constexpr int kCmdTransferencia = 0x79;
constexpr int kCmdCmc7 = 0x76;
constexpr int kCmdAcertaRelogio = 0x63;

constexpr int kCapBarras = 0x08;
constexpr int kCapQrcode = 0x40;

constexpr std::size_t kMaxDadosBarras = 60;
constexpr std::size_t kPedacoTransferencia = 55;
constexpr int kFinalQrcode = 9999;
constexpr int kLimpaTransferencia = 0;

constexpr int kMaxCmc7 = 60;
// The version answer tells a CMC-7 reader in bit 0 of this byte.
constexpr int kByteVersaoCmc7 = 22;

// Older firmware keeps its clock as it is.
constexpr int kVersaoMinimaRelogio = 336;
constexpr int kToleranciaRelogio = 60;
// What one correction may move; the printer limits how often it takes one.
constexpr int kMaxCorrecao = 293;

// Gives a result code, not a truth value: ECFIF_OK is a yes, and a failed configuration query
// comes back as its own error.
int permite(uint8_t bit) {
  int resultado = ECFIF_pega_configuracao();
  if (resultado != ECFIF_OK) return resultado;
  return (ECFIF_cfg.capacidades & bit) != 0 ? ECFIF_OK : ECFIF_NAO_SUPORTADO;
}

int com_numero(int codigo, int v) {
  if (!frontend::cabe_em_digitos(v, 4)) return ECFIF_ERRO_ARGUMENTO;
  char t[8];
  frontend::digitos(t, v, 4);
  return ECFIF_exec_argum(codigo, t);
}

// Each piece goes out with its offset in four digits: data whose last piece
// would start past them cannot be sent whole.
bool cabe_na_transferencia(const char* dados) {
  std::size_t total = dados != nullptr ? std::strlen(dados) : 0;
  if (total == 0) return true;
  // Rounds the last byte's index down to a piece boundary. 10010 bytes still pass, their last
  // piece starting at 9955; one byte more would start a piece at 10010, which needs five digits.
  const std::size_t ultimo_pedaco = (total - 1) / kPedacoTransferencia * kPedacoTransferencia;
  return frontend::cabe_em_digitos(static_cast<long long>(ultimo_pedaco), 4);
}

// Sends 120 bytes as pieces at 0000, 0055 and 0110, then final_ alone to close. A failed piece
// ends the transfer without the closing number; null or empty data sends just that number.
int transfere(int final_, const char* dados) {
  if (!cabe_na_transferencia(dados)) return ECFIF_ERRO_ARGUMENTO;
  if (dados != nullptr) {
    std::size_t total = std::strlen(dados);
    for (std::size_t ofs = 0; ofs < total;) {
      std::size_t n = std::min(kPedacoTransferencia, total - ofs);
      char t[4 + kPedacoTransferencia + 1];
      char* p = frontend::digitos(t, static_cast<int>(ofs), 4);
      std::memcpy(p, dados + ofs, n);
      p[n] = '\0';
      int resultado = ECFIF_exec_argum(kCmdTransferencia, t);
      if (resultado != ECFIF_OK) return resultado;
      ofs += n;
    }
  }
  return com_numero(kCmdTransferencia, final_);
}

void hex2(char* p, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  p[0] = kHex[b >> 4];
  p[1] = kHex[b & 0x0F];
}

}  // namespace

extern "C" {

int ECFIF_permite_imprimir_barscanras(void) { return permite(kCapBarras); }
int ECFIF_permite_imprimir_qrcode(void) { return permite(kCapQrcode); }

int ECFIF_imprime_barscanras(int tipo, const char* dados, const char* linha) {
  int resultado = ECFIF_permite_imprimir_barscanras();
  if (resultado != ECFIF_OK) return resultado;
  if (dados != nullptr && dados[0] != '\0') {
    char t[2 + kMaxDadosBarras + 1];
    // The type goes out as two digits and the data whole, or nothing goes.
    std::size_t n = strnlen(dados, kMaxDadosBarras + 1);
    // The count stops at 61, enough to tell that data is too long without measuring all of it. A
    // refusal here also keeps linha from being printed.
    if (!frontend::cabe_em_digitos(tipo, 2) || n > kMaxDadosBarras) return ECFIF_ERRO_ARGUMENTO;
    frontend::digitos(t, tipo, 2);
    std::memcpy(t + 2, dados, n);
    t[2 + n] = '\0';
    resultado = ECFIF_exec_argum(kCmdBarras, t);
  }
  // Reached with empty dados too, so a call can print the text line alone.
  if (resultado == ECFIF_OK && linha != nullptr) resultado = ECFIF_imprime_linha(linha);
  return resultado;
}

int ECFIF_imprime_qrcode(const char* dados) {
  int resultado = ECFIF_permite_imprimir_qrcode();
  if (resultado != ECFIF_OK) return resultado;
  return transfere(kFinalQrcode, dados);
}

int ECFIF_suporta_cmd_string(int numero) {
  if (!frontend::cabe_em_digitos(numero, 4)) return ECFIF_ERRO_ARGUMENTO;
  int resultado = com_numero(kCmdTransferencia, kLimpaTransferencia);
  if (resultado != ECFIF_OK) return resultado;
  return com_numero(kCmdTransferencia, numero);
}

// The length is checked before the first command, so oversized data leaves the printer untouched.
// For number 12 and 60 bytes the order is 0000, 0012, the pieces at 0000 and 0055, then 0012
// again.
int ECFIF_cmd_string(int numero, const char* dados) {
  if (!cabe_na_transferencia(dados)) return ECFIF_ERRO_ARGUMENTO;
  int resultado = ECFIF_suporta_cmd_string(numero);
  if (resultado != ECFIF_OK) return resultado;
  return transfere(numero, dados);
}

// Writes up to maximo characters and neither a terminator nor a count, so the caller must prepare
// destino beforehand.
int ECFIF_le_cmc7(char* destino, int maximo) {
  if (destino == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int resultado = ECFIF_versao();
  if (resultado != ECFIF_OK) return resultado;
  // The length test must come first: an answer of 22 bytes or fewer does not reach this byte and
  // counts as having no reader.
  if (frontend::tamanho_retorno() <= kByteVersaoCmc7 || (ECFIF_retornado[kByteVersaoCmc7] & 0x01) == 0)
    return ECFIF_SEM_CMC7;
  resultado = ECFIF_exec(kCmdCmc7);
  if (resultado != ECFIF_OK) return resultado;
  maximo = std::clamp(maximo, 0, kMaxCmc7);
  // One more than the characters wanted, for the leading 'A' of the answer. A maximo of 100 is cut
  // to 60 and asks for 61 bytes, "0000A61".
  int quantos = maximo + 1;
  char t[8] = "0000A";
  frontend::digitos(t + 5, quantos, 2);
  resultado = ECFIF_exec_arg_rep(0x50, t);
  if (resultado != ECFIF_OK) return resultado;
  if (frontend::tamanho_retorno() < quantos) return ECFIF_RESPOSTA_CURTA;
  if (ECFIF_retornado[0] != 'A') return ECFIF_CMC7_MUDO;
  int escritos = 0;
  for (int i = 1; i < quantos && escritos < maximo; ++i) {
    char c = static_cast<char>(ECFIF_retornado[i]);
    switch (c) {
      // Goes on with the for loop, so a blank takes no place in destino: "A12 /3" gives "12:3".
      case ' ': continue;
      case '/': c = ':'; break;
      case '=': c = '<'; break;
      case '^': c = '>'; break;
      default: break;
    }
    destino[escritos++] = c;
  }
  return ECFIF_OK;
}

int ECFIF_corrige_relogio(void) {
  int resultado = ECFIF_pega_configuracao();
  if (resultado != ECFIF_OK) return resultado;
  if (ECFIF_cfg.codigo_versao < kVersaoMinimaRelogio) return ECFIF_OK;
  resultado = ECFIF_le_relogio();
  if (resultado != ECFIF_OK) return resultado;
  // A clock that is no clock would be "corrected" into another wrong one.
  unsigned char impressora[6];
  if (!frontend::relogio_do_retorno(impressora)) return ECFIF_RESPOSTA_CURTA;
  unsigned char sistema[6];
  RTCLOCK_le(sistema);
  // Positive when the printer is behind the system clock, negative when it is ahead.
  RTCLOCK_momento d = RTCLOCK_calc_momento(sistema) - RTCLOCK_calc_momento(impressora);
  if (d >= -kToleranciaRelogio && d <= kToleranciaRelogio) return ECFIF_OK;
  unsigned char l[6];
  // The new time starts from the printer's own clock and moves towards the system's by at most
  // kMaxCorrecao seconds. A printer 600 seconds behind gains 293 and stays 307 behind after this
  // call.
  std::memcpy(l, impressora, sizeof l);
  if (d < 0)
    rotinas::subtrai_segundos_bcd(l, static_cast<unsigned>(std::min<RTCLOCK_momento>(-d, kMaxCorrecao)));
  else
    rotinas::soma_segundos_bcd(l, static_cast<unsigned>(std::min<RTCLOCK_momento>(d, kMaxCorrecao)));
  // The century goes in before the two-digit BCD year: 0x80 and above get 19, the rest 20, so 0x99
  // becomes 1999 and 0x19 becomes 2019.
  const unsigned char bytes[7] = {l[0], l[1], static_cast<unsigned char>(l[2] >= 0x80 ? 0x19 : 0x20), l[2], l[3], l[4], l[5]};
  char t[15];
  for (int i = 0; i < 7; ++i) hex2(t + 2 * i, bytes[i]);
  t[14] = '\0';
  return ECFIF_exec_argum(kCmdAcertaRelogio, t);
}

}  // extern "C"

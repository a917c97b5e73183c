// What the brands' readers of state and tables share: the packed BCD they
// make of the digit characters of the maker's replies, the log prefix of a
// table reader, the state read that waits until the printer answers, and the
// version answer kept between calls.
#ifndef YV_QUADRO2_LEITORES_HPP
#define YV_QUADRO2_LEITORES_HPP

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bin.h"
#include "quadro2.hpp"
#include "rotinas_bcd.hpp"
#include "yv_number.hpp"

namespace quadro2 {

// The caller's table of the last Z reduction's values, index 5 the derived
// total; with loga_cada every value stored is logged. A value the printer
// gave with other characters, or past 64 bits, is no value of the table:
// valida() is then false and the reading is the printer's failure, where
// the table held the number of its first digits or one wrapped round. A
// value it did not give (an empty field) is 0.
class TabelaRz {
 public:
  explicit TabelaRz(BIN8* t, bool loga_cada = false) : t_(t), loga_cada_(loga_cada) {}
  void grava(int i, const std::string& texto) {
    confere(texto);
    _ato8(&t_[i], texto.c_str());
    if (loga_cada_) loga_indice(i);
  }
  void subtrai_de_5(int i) { _8subtrai(&t_[5], &t_[5], &t_[i]); }
  void subtrai_de_5(const std::string& texto) {
    confere(texto);
    BIN8 v;
    _ato8(&v, texto.c_str());
    _8subtrai(&t_[5], &t_[5], &v);
  }
  void loga_indice(int i) {
    char texto[32];
    _8toa(texto, &t_[i]);
    loga(kLogVinculo, "le_rz(%d)z:[%s].", i, texto);
  }
  // A count or other number of the reading that is none.
  void invalida(const std::string& texto) {
    loga(kLogVinculo, "le_rz:valor[%s]?", texto.c_str());
    valida_ = false;
  }
  bool valida() const { return valida_; }

 private:
  void confere(const std::string& texto) {
    if (texto.find_first_not_of(' ') != std::string::npos && !yv::decimal_value(texto)) invalida(texto);
  }

  BIN8* t_;
  bool loga_cada_;
  bool valida_ = true;
};

// A binding failure is permanent in the process (the binder never tries a
// failed library or function again): waiting for it would never end.
inline bool vinculo_falhou(int r) { return r >= QUADRO2_VINCULO; }

// Two digit characters as one packed-BCD byte, kept to 8 bits.
inline unsigned char bcd(char alto, char baixo) {
  return static_cast<unsigned char>((static_cast<unsigned>(static_cast<unsigned char>(alto)) << 4) +
                                    (static_cast<unsigned char>(baixo) & 0x0F));
}

// n digit characters (n even) as n / 2 packed-BCD bytes.
inline void para_bcd(unsigned char* destino, const char* digitos, int n) {
  for (int i = 0; i + 1 < n; i += 2) destino[i / 2] = bcd(digitos[i], digitos[i + 1]);
}

// The digit characters (an even count, every one a digit) as packed BCD;
// false, and nothing written, for a text with any other character: a blank
// or a letter would make another digit of the record.
inline bool digitos_para_bcd(unsigned char* destino, const std::string& digitos) {
  if (digitos.size() % 2 != 0 || !ecfaux_digitos_exatos(digitos, digitos.size())) return false;
  para_bcd(destino, digitos.c_str(), static_cast<int>(digitos.size()));
  return true;
}

// A date of the printer's answers, DDMMYY, as three packed-BCD bytes: six
// digits and a day of the calendar, else false and nothing written (a day
// 32 or a month 13 would make a clock or a record no printer keeps).
inline bool data_para_bcd(unsigned char destino[3], std::string_view ddmmaa) {
  unsigned char d[6];
  if (!rotinas::digitos_data_hora_bcd(d, ddmmaa, "000000")) return false;
  std::memcpy(destino, d, 3);
  return true;
}

// A date DDMMYYYY, with the time hhmmss after it when given, whole and in
// range (the century digits must be digits too).
inline bool data_hora_texto_valida(const std::string& data, const std::string& hora = "000000") {
  return data.size() == 8 && hora.size() == 6 && rotinas::data_texto_valida(data + hora);
}

// A number of at most four digits as four packed-BCD digits.
inline void numero_para_bcd(unsigned char* destino, int n) {
  char d[8];
  std::snprintf(d, sizeof d, "%04d", std::clamp(n, 0, 9999));
  para_bcd(destino, d, 4);
}

inline int bcd_para_numero(const unsigned char* b, int bytes) {
  int n = 0;
  for (int i = 0; i < bytes; ++i) n = n * 100 + (b[i] >> 4) * 10 + (b[i] & 0x0F);
  return n;
}

// The log prefix of a table reader, "<name>(<index>):", and its failure line.
struct Prefixo {
  char texto[32];
  Prefixo(const char* nome, int indice) { std::snprintf(texto, sizeof texto, "%s(%d):", nome, indice); }
  int falha(int r, uint8_t bit = kLogSaida) const {
    loga(bit, "%s r=%d.", texto, r);
    return r;
  }
};

// Tries of a read that must succeed: a printer that is off or unplugged
// never answers, and the POS must get its failure back.
constexpr int kTentativasLeitura = 15;

// A read that must succeed, asked again every `espera` seconds with the
// notice `aviso` while it fails, at most kTentativasLeitura times; `pronta`
// tells the answers that asking again cannot change (a binding failure
// always is). The notice is cleared; the last result is returned.
template <typename Leitura, typename Pronta>
int le_esperando(const char* aviso, int espera, Leitura le, Pronta pronta) {
  int r;
  for (int tentativa = 1; !pronta(r = le()) && !vinculo_falhou(r); ++tentativa) {
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativasLeitura, r);
    if (tentativa == kTentativasLeitura) break;
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, aviso);
    ecfaux_retardo(espera);
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  return r;
}
template <typename Leitura>
int le_esperando(const char* aviso, int espera, Leitura le) {
  return le_esperando(aviso, espera, le, [](int r) { return r == 0; });
}

// The state code through the brand's reader, asked as le_esperando asks,
// every `espera` seconds with the notice "Lendo estado ECF". 2 for a null
// pointer.
template <typename Leitor>
int le_estado_esperando(Leitor le, unsigned char* estado, int espera = 5) {
  loga(kLogEntrada, "Estado(%u;%u)...", static_cast<unsigned>(doc_aberto()), static_cast<unsigned>(estado_dia()));
  if (estado == nullptr) return ECFIF_ERRO_ARGUMENTO;
  unsigned char lido = 0;
  int r = le_esperando("Lendo estado ECF", espera, [&] { return le(&lido); });
  if (r != 0) return r;
  *estado = lido;
  loga(kLogEntrada, "Estado(%u;%u)=%u.", static_cast<unsigned>(doc_aberto()), static_cast<unsigned>(estado_dia()),
       static_cast<unsigned>(lido));
  return 0;
}

// The 24-byte version answer of ECFIF_versao. The printer is asked only
// while ECFIF_versao_firmware is 0; a later call hands the kept bytes back,
// since another reader may have used the answer buffer since.
struct VersaoGuardada {
  static constexpr int kTamanho = 24;
  unsigned char bytes[kTamanho] = {};
  bool tem = false;

  // Keeps the answer and hands it out.
  void guarda(const unsigned char* v) {
    std::memcpy(bytes, v, kTamanho);
    tem = true;
    entrega();
  }
  void entrega() const {
    std::memcpy(ECFIF_retornado, bytes, kTamanho);
    ECFIF_tam_retorno = kTamanho;
  }
  // Read already: the kept answer goes back into the buffer.
  bool ja_lida() const {
    if (ECFIF_versao_firmware == 0) return false;
    if (tem) entrega();
    return true;
  }
};

}  // namespace quadro2

#endif

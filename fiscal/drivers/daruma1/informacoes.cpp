// What the Daruma driver learns from the printer: the model and firmware
// with the version answer, the fabrication answer, the configuration record,
// the document state, the day's check, and the tax-rate, payment-form and
// non-fiscal voucher tables.
#include <cstdio>
#include <cstring>
#include <string>

#include "daruma1_interno.hpp"
#include "yv_boundary.hpp"

namespace daruma1 {
namespace {

// Reads the printer's registers one at a time, checks each value and packs it into the
// fixed-layout records handed to the callers. Values start at position 5 of the reply, and every
// reading replaces the reply before it, so a value has to be taken out before the next register is
// asked for. The version and fabrication answers go through the shared ECFIF_retornado, from which
// the configuration record copies them one after the other. The document state combines two
// registers, the status bytes and what drm_nvbloco remembers. The public functions at the end run
// the internal ones through yv::guard.
constexpr int kPosValor = 5;
constexpr int kTamVersao = 24, kTamFabricacao = 18, kTamCfg = 100;
// Both minimums are the 5 positions before the value, the value, and 2 more: 5 + 6 + 2 = 13 and 5
// + 20 + 2 = 27.
constexpr int kMinVersao = 13, kMinModelo = 27, kTamNomeModelo = 20;
constexpr int kEsperaEstado = 5;
constexpr int kTamNome = 15;
constexpr int kRepeteFabricacao = 6;

// numero becomes FPDARUMA1_modelo_ecf, and numero - 1 indexes kTextosModelo, so the two tables
// must keep the same order.
struct Modelo {
  const char* nome;
  uint32_t numero;
  uint8_t flags;
};
constexpr Modelo kModelos[] = {
    {"FS600", 1, 0},   {"FS2100T", 2, 0x0B}, {"FS700 H", 3, 0}, {"FS700 M", 4, 0},
    {"MACH 1", 5, 0},  {"MACH 2", 6, 0},     {"MACH 3", 7, 0},
};
// Only the FS2100T has this bit, as 0x0B includes 0x02; it fills two bytes of the version answer.
constexpr uint8_t kEstacao = 0x02;

constexpr const char* kTextosModelo[] = {"ECF-IF FS600",   "ECF-IF FS2100T", "ECF-IF FS700 H", "ECF-IF FS700 M",
                                          "ECF-IF MACH 1", "ECF-IF MACH 2",  "ECF-IF MACH 3"};

// Packs two digit characters into one byte: '1' and '2' give 0x10 + 0x02 = 0x12. The mask drops
// the high half of the first character. A letter would be packed without notice, so callers check
// for digits beforehand.
uint8_t bcd(char a, char b) { return static_cast<uint8_t>(((static_cast<unsigned char>(a) << 4) & 0xFF) + (b & 0x0F)); }

// Blank-padded to 20 characters and a NUL.
void texto_20(unsigned char* destino, const char* texto) {
  // The destination needs 21 bytes; a text longer than 20 is cut.
  std::memset(destino, ' ', 20);
  std::size_t n = std::strlen(texto);
  std::memcpy(destino, texto, n < 20 ? n : 20);
  destino[20] = 0;
}

int versao() {
  loga(kLog2, "versao()");
  // A known firmware ends the call without any reading and without refilling ECFIF_retornado.
  // le_configuracao zeroes it first because it needs a fresh answer.
  if (ECFIF_versao_firmware != 0) return 0;
  if (executa_leitura("083") != 0) return FPDARUMA1_MODELO_DESCONHECIDO;
  if (tam_resposta() < kMinVersao) return FPDARUMA1_RESPOSTA_CURTA;
  // The version is packed as BCD from positions 5-6 and 9-10: a letter
  // there, or a field of another length, would be another version (and
  // another range of firmware features).
  const std::string firmware = trecho(kPosValor, tam_texto() - kPosValor);
  if (firmware.size() != 6 || !quadro_serial::ecfaux_so_digitos(firmware.substr(0, 2).c_str(), 2) ||
      !quadro_serial::ecfaux_so_digitos(firmware.substr(4, 2).c_str(), 2))
    return FPDARUMA1_RESPOSTA_CURTA;
  // For "010500" the first pair gives 0x01 and the last 0x00, so the version is 0x0100. The middle
  // pair does not enter it.
  const uint8_t maior = FPDARUMA1_le_bcd2(5), menor = FPDARUMA1_le_bcd2(9);
  // The middle pair counts only here: drm_gti is 0 when the text starts with "0102" and 1 for any
  // other, such as "0105".
  drm_gti = FPDARUMA1_le_bcd2(5) == 0x01 && FPDARUMA1_le_bcd2(7) == 0x02 ? 0 : 1;
  ECFIF_versao_firmware = maior * 256 + menor;
  loga(kLog1, "vfw=[%x];gti=%u.", static_cast<unsigned>(ECFIF_versao_firmware), drm_gti);

  if (executa_leitura("081") != 0) return FPDARUMA1_MODELO_DESCONHECIDO;
  if (tam_resposta() < kMinModelo) return FPDARUMA1_RESPOSTA_CURTA;
  // The name comes filled with blanks to 20 characters; they are removed because the table is
  // compared by exact equality.
  std::string nome = trecho(kPosValor, kTamNomeModelo);
  while (!nome.empty() && nome.back() == ' ') nome.pop_back();
  if (nome.empty()) return FPDARUMA1_MODELO_EM_BRANCO;
  loga(kLog1, "modelo=[%s].", nome.c_str());
  const Modelo* m = nullptr;
  for (const auto& e : kModelos)
    if (nome == e.nome) m = &e;
  if (m == nullptr) return FPDARUMA1_MODELO_DESCONHECIDO;
  FPDARUMA1_modelo_ecf = static_cast<int32_t>(m->numero);
  FPDARUMA1_colunas_ecf = 48;

  // Read only while still unknown. "01" is packed as 0x01 and gives 0 * 10 + 1 + 1 = 2; "12" would
  // give 13. A failed or malformed reading falls back to 2 and does not fail the version.
  if (FPDARUMA1_indice_fpag_vinc == 0) {
    if (executa_leitura("133") == 0 && drm_numero_lido(2)) {
      const uint8_t b = FPDARUMA1_le_bcd2(5);
      FPDARUMA1_indice_fpag_vinc = (b >> 4) * 10 + (b & 0x0F) + 1;
    } else {
      FPDARUMA1_indice_fpag_vinc = 2;
    }
    loga(kLog1, "fpag_vinc=%d.", FPDARUMA1_indice_fpag_vinc);
  }
  // Also optional: when the reading fails, drm_guilhotina keeps its previous value.
  if (executa_leitura("113") == 0) {
    drm_guilhotina = dentro(resposta_em(5), "12") ? 1 : 0;
    loga(kLog4, "guilhotina=%d.", drm_guilhotina);
  }

  const bool estacao = (m->flags & kEstacao) != 0;
  // The 24 bytes have fixed positions, and le_configuracao copies them to offset 2 of its record.
  // Bytes 0 and 1 are the version, 8 the model's flags, 18 and 19 hold 1 and 80 only for a model
  // with the kEstacao bit, and 22 is 1 only for model 2.
  const unsigned char v[kTamVersao] = {
      maior, menor, 0x6F, 48, 8, 1, '-', 0, m->flags, 0, 1, 0, 0, 4, 1, 20, 20, 1,
      static_cast<unsigned char>(estacao ? 1 : 0), static_cast<unsigned char>(estacao ? 80 : 0), 12, 4,
      static_cast<unsigned char>(m->numero == 2 ? 1 : 0), 0};
  std::memcpy(ECFIF_retornado, v, sizeof v);
  ECFIF_tam_retorno = kTamVersao;
  return 0;
}

// Reads both registers into local texts before packing anything, so a failure leaves
// ECFIF_retornado without a half-built answer. The repeat mark is cleared on entry and set to
// kRepeteFabricacao if either reading or check fails.
int le_fabricacao() {
  drm_o_que_repetir = 0;
  loga(kLog2, "le_fabricacao()...");
  int r = executa_leitura("020");
  std::string contadores, serie;
  // The counters and the serial number's last 8 digits are packed as BCD:
  // short, long or with a letter they would be other counts and another
  // number, never zeros filled in.
  if (r == 0) {
    const auto c = drm_numero_lido(11);
    if (c) contadores = *c;
    else r = FPDARUMA1_RESPOSTA_CURTA;
  }
  if (r == 0) r = executa_leitura("078");
  if (r == 0) {
    serie = trecho(kPosValor, tam_texto() - kPosValor);
    // The serial number must have 20 characters, but only the last 8 must be digits, as only those
    // are packed: "DR000000000012345678" is accepted.
    if (serie.size() != 20 || !quadro_serial::ecfaux_so_digitos(serie.c_str() + 12, 8)) r = FPDARUMA1_RESPOSTA_CURTA;
  }
  if (r != 0) {
    drm_o_que_repetir = kRepeteFabricacao;
    return r;
  }
  const std::string& c = contadores;
  // The 11 counter digits split as 3, 4 and 4. "00300420003" gives 0x00 0x03, 0x00 0x42 and, after
  // the four fixed bytes, 0x00 0x03. The serial number opens the record as 0x12 0x34 0x56 0x78.
  unsigned char f[kTamFabricacao] = {
      bcd(serie[12], serie[13]), bcd(serie[14], serie[15]), bcd(serie[16], serie[17]), bcd(serie[18], serie[19]),
      static_cast<unsigned char>(c[0] & 0x0F), bcd(c[1], c[2]), bcd(c[3], c[4]), bcd(c[5], c[6]),
      0x00, 'I', 0x00, 'P', bcd(c[7], c[8]), bcd(c[9], c[10]), 0x00, 'P', 0x00, 'P'};
  std::memcpy(ECFIF_retornado, f, sizeof f);
  ECFIF_tam_retorno = kTamFabricacao;
  loga(kLog2,
       "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x CRO=%02x%02x CRZ=%02x%02x FAB=%02x%02x%02x%02x.",
       f[8], f[9], f[10], f[11], f[16], f[17], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return 0;
}

// Fills a 100-byte record: 0-1 version code, 2-25 version answer, 26-43 fabrication answer, 44-45
// ECF number, 46 document state, 47-49 date, 50-52 COO, 53-73 and 74-94 two texts with their NUL,
// the rest zero. The first step that fails ends the call with its code.
int le_configuracao(unsigned char* destino) {
  if (destino == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  loga(kLog2, "le_configuracao()...");
  // Built apart: a failed reading leaves the caller's record as it was.
  unsigned char cfg[kTamCfg] = {};
  // Forces versao to read the printer again and to rebuild its answer and the voucher index.
  ECFIF_versao_firmware = 0;
  FPDARUMA1_indice_fpag_vinc = 0;
  int r = ECFIF_versao();
  if (r != 0) return r;
  // The length is limited to the space reserved in the record, so an answer can never run into the
  // next field.
  int n = ECFIF_tam_retorno < kTamVersao ? ECFIF_tam_retorno : kTamVersao;
  std::memcpy(cfg + 2, ECFIF_retornado, static_cast<std::size_t>(n < 0 ? 0 : n));
  const uint16_t codigo = static_cast<uint16_t>(cfg[2] * 256 + cfg[3]);
  // The code is stored as a native 16-bit number, while bytes 2 and 3 keep the high byte first.
  std::memcpy(cfg, &codigo, sizeof codigo);
  // Must come after the copy above, because the fabrication answer takes over the same
  // ECFIF_retornado.
  if ((r = ECFIF_le_fabricacao()) != 0) return r;
  n = ECFIF_tam_retorno < kTamFabricacao ? ECFIF_tam_retorno : kTamFabricacao;
  std::memcpy(cfg + 26, ECFIF_retornado, static_cast<std::size_t>(n < 0 ? 0 : n));
  // Each number packed as BCD whole: a letter, or a field cut or long,
  // would pack another ECF number, date or COO.
  if ((r = executa_leitura("107")) != 0) return r;
  if (!drm_numero_lido(3)) return FPDARUMA1_RESPOSTA_CURTA;
  // Three digits in two bytes: "007" gives 0x00 and 0x07.
  cfg[44] = static_cast<unsigned char>(resposta_em(5) & 0x0F);
  cfg[45] = FPDARUMA1_le_bcd2(6);
  if ((r = executa_leitura("070")) != 0) return r;
  if (!rotinas::data_texto_valida(trecho(kPosValor, tam_texto() - kPosValor))) return FPDARUMA1_RESPOSTA_CURTA;
  // Day, month and the last two digits of the year: "15032025" gives 0x15 0x03 0x25, and positions
  // 9-10, the century, are left out.
  cfg[47] = FPDARUMA1_le_bcd2(5);
  cfg[48] = FPDARUMA1_le_bcd2(7);
  cfg[49] = FPDARUMA1_le_bcd2(11);
  if ((r = executa_leitura("026")) != 0) return r;
  if (!drm_numero_lido(6)) return FPDARUMA1_RESPOSTA_CURTA;
  cfg[50] = FPDARUMA1_le_bcd2(5);
  cfg[51] = FPDARUMA1_le_bcd2(7);
  cfg[52] = FPDARUMA1_le_bcd2(9);
  // Reading the state replaces the reply, so the COO is packed before it. The call repeats until
  // the state is known, which is why its result is not tested.
  ECFIF_le_estado_do_ecf(cfg + 46);
  texto_20(cfg + 53, "Daruma");
  const int m = FPDARUMA1_modelo_ecf;
  texto_20(cfg + 74, m >= 1 && m <= 7 ? kTextosModelo[m - 1] : "Modelo desconhecido");
  loga(kLog2, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", codigo,
       reinterpret_cast<const char*>(cfg + 53), reinterpret_cast<const char*>(cfg + 74), cfg[44], cfg[45], cfg[47],
       cfg[48], cfg[49], cfg[50], cfg[51], cfg[52], cfg[46]);
  std::memcpy(destino, cfg, sizeof cfg);
  return 0;
}

// Register 056 until it is read, with the notice shown between tries.
void le_056() {
  // There is no limit of tries. On leaving, the good reply is still in the buffer, and le_estado
  // takes its value from there.
  while (FPDARUMA1_exec_argum('R', kRegistro, "056") != 0) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo estado ECF");
    ecfaux::ecfaux_retardo(kEsperaEstado);
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
}

// Turns register 056, then 057 when needed, into one state number. Documents 3 and 4 decide alone
// (5 and 9). For 0, 1 and 2 the phase decides: 056 = "1" with 057 = "3" gives 7. *estado is
// written only on success.
int le_estado(unsigned char* estado) {
  if (estado == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  loga(kLog2, "Estad()...");
  le_056();
  unsigned e = 0;
  const char doc = resposta_em(5);
  if (doc == '3') {
    e = 5;
  } else if (doc == '4') {
    e = 9;
  } else if (doc < '0' || doc > '4') {
    // Not one of the known documents: an error is returned, on which ECFIF_le_estado_do_ecf reads
    // again.
    return FPDARUMA1_RECUSADO;
  } else {
    int r = executa_leitura("057");
    if (r != 0) return r;
    const char fase = resposta_em(5);
    switch (fase) {
      case '1': e = 3; break;
      case '2': e = 6; break;
      case '3': e = 7; break;
      case '4': e = 8; break;
      case '5':
      case '6':
      case '7':
      case '8': e = 4; break;
      case '0':
        // The printer reports no phase, but the driver remembers a voucher still open, and that
        // memory wins over the printer.
        if (drm_nvbloco.cnf_aberto == 1) {
          e = 4;
        } else {
          if ((r = drm_consulta_estado()) != 0) return r;
          // With nothing open, 2 means the day has begun, shown by either status byte or by the
          // driver's own mark, and 1 that none of them says so.
          e = dentro(drm_status_em(4), "4567") || drm_nvbloco.dia == kDiaAberto || dentro(drm_status_em(3), "13") ? 2
                                                                                                                   : 1;
        }
        break;
      default: return FPDARUMA1_RECUSADO;
    }
  }
  *estado = static_cast<unsigned char>(e);
  loga(kLog1, "Estad=%u.", e);
  return 0;
}

// Each step runs only if the one before it succeeded: clock date, movement date, printer status. A
// return of 0 means that sales can go on.
int verifica() {
  loga(kLog32, "verifica()...");
  int r = 0;
  std::string data_a, data_m;
  // Dates compared as their texts: one that is no date would count as
  // another day (a reduction pending) or as the same one.
  if ((r = executa_leitura("066")) == 0) {
    data_a = trecho(kPosValor, 8);
    // Only the first 8 characters are kept as the date, but the whole value is checked, including
    // the time that register 066 carries after it.
    if (!rotinas::data_texto_valida(trecho(kPosValor, tam_texto() - kPosValor))) r = FPDARUMA1_RESPOSTA_CURTA;
  }
  if (r == 0) {
    if ((r = executa_leitura("070")) == 0) {
      data_m = trecho(kPosValor, 8);
      if (!rotinas::data_texto_valida(trecho(kPosValor, tam_texto() - kPosValor))) r = FPDARUMA1_RESPOSTA_CURTA;
      else if ((r = drm_consulta_estado()) == 0) {
        // Lack of paper is reported ahead of a pending reduction.
        if (drm_papel_acabou() != 0) {
          r = FPDARUMA1_SEM_PAPEL;
        } else if (dentro(drm_status_em(3), "13")) {
          // With 1 or 3 in status position 3 the dates are not compared: position 4 alone tells
          // whether the reduction is pending.
          r = dentro(drm_status_em(4), "4567") ? FPDARUMA1_REDUCAO_PENDENTE : 0;
        } else {
          loga(kLog16, "verifica()=data_m=%s[data_a=%s]", data_m.c_str(), data_a.c_str());
          // Equal dates pass, and so does a movement date of 01012000, whatever the clock says. A
          // movement of 15032025 with the clock on 16032025 leaves the reduction pending.
          r = data_m == "01012000" || data_m == data_a ? 0 : FPDARUMA1_REDUCAO_PENDENTE;
        }
      }
    }
  }
  loga(kLog16, "verifica()=%d.", r);
  return r;
}

// ---- tables ----

void loga_falha(const char* prefixo, int r) { loga(kLog1, "%s r=%d.", prefixo, r); }

// Builds a 10-byte record: the kind in byte 0, a two-character label with its NUL from 1, and the
// rate as "00.00" with its NUL from 4. Indexes 0 to 15 come from register 125; 16 to 18 are fixed
// entries that need no reading.
int le_tributacao(int indice, unsigned char* destino) {
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_trib(%d):", indice);
  if (destino == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  if (indice < 0 || indice > 18) {
    loga_falha(prefixo, FPDARUMA1_FORA_DA_TABELA);
    return FPDARUMA1_FORA_DA_TABELA;
  }
  // Built apart: a failed reading leaves the caller's record as it was.
  unsigned char t[10] = {};
  if (indice >= 16) {
    static const char* const kRotulos[] = {"17", "19", "21"};
    // Indexes 16, 17 and 18 give kinds 4, 5 and 6, with a rate of zero.
    t[0] = static_cast<unsigned char>(4 + indice - 16);
    std::memcpy(t + 1, kRotulos[indice - 16], 2);
    std::memcpy(t + 4, "00.00", 5);
  } else {
    char e[5];
    int r = drm_le_registro(e, 5, "125", indice);
    // An entry missing or filled with 0xFF is not an error: it gives kind 'c' and the call
    // succeeds. This has to come before the digit test, which such an entry would fail. The cast
    // is needed because a plain char may be signed and would never equal 0xFF.
    if (r == FPDARUMA1_FORA_DA_TABELA || (r == 0 && static_cast<unsigned char>(e[0]) == 0xFF)) {
      t[0] = 'c';
    } else if (r == 0 && !quadro_serial::ecfaux_so_digitos(std::string(e + 1, 4).c_str(), 4)) {
      // A letter in the rate would be printed as the rate.
      loga_falha(prefixo, FPDARUMA1_RESPOSTA_CURTA);
      return FPDARUMA1_RESPOSTA_CURTA;
    } else if (r != 0) {
      loga_falha(prefixo, r);
      return r;
    } else {
      // The first character selects the kind, 0 for '0' and 20 for anything else, and the other
      // four are the rate. "01800" at index 2 gives kind 0, label "03" and "18.00".
      t[0] = e[0] == '0' ? 0 : 20;
      std::snprintf(reinterpret_cast<char*>(t + 1), 3, "%02d", indice + 1);
      t[4] = static_cast<unsigned char>(e[1]);
      t[5] = static_cast<unsigned char>(e[2]);
      t[6] = '.';
      t[7] = static_cast<unsigned char>(e[3]);
      t[8] = static_cast<unsigned char>(e[4]);
    }
  }
  loga(kLog1, "%s%d %s %s%%.", prefixo, t[0], reinterpret_cast<const char*>(t + 1),
       reinterpret_cast<const char*>(t + 4));
  std::memcpy(destino, t, sizeof t);
  return 0;
}

// Entry `indice` of a 20-name table register.
int le_nome(const char* registro, const char* prefixo, int indice, char nome[kTamNome]) {
  if (indice < 0 || indice > 19) {
    loga_falha(prefixo, FPDARUMA1_FORA_DA_TABELA);
    return FPDARUMA1_FORA_DA_TABELA;
  }
  // Fills all 15 characters and adds no NUL, so callers copy the name by length and end it
  // themselves.
  int r = drm_le_registro(nome, kTamNome, registro, indice);
  if (r != 0) loga_falha(prefixo, r);
  return r;
}

// Needs 17 bytes in saida: the 15 of the name, a blank and the NUL. They are written only after a
// good reading.
int le_forma_de_pagamento(int indice, char* saida) {
  if (saida == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_fpg(%d):", indice);
  char nome[kTamNome];
  int r = le_nome("126", prefixo, indice, nome);
  if (r != 0) return r;
  std::memcpy(saida, nome, kTamNome);
  // A name that starts with a blank gets a '.' in its place, so the text handed back never begins
  // with a blank.
  if (nome[0] == ' ') saida[0] = '.';
  saida[kTamNome] = ' ';
  saida[kTamNome + 1] = '\0';
  return 0;
}

// Needs 18 bytes: the fixed value 2, the 15-character name, a blank and the NUL. Unlike the
// payment form, a leading blank stays.
int le_cnf(int indice, unsigned char* saida) {
  if (saida == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_cnf(%d):", indice);
  char nome[kTamNome];
  int r = le_nome("127", prefixo, indice, nome);
  if (r != 0) return r;
  saida[0] = 2;
  std::memcpy(saida + 1, nome, kTamNome);
  saida[16] = ' ';
  saida[17] = '\0';
  loga(kLog1, "%s [%s]", prefixo, reinterpret_cast<const char*>(saida + 1));
  return 0;
}

}  // namespace

// States 1 and 2 are the two with no document open. The call waits until the printer gives its
// state; if none is obtained, e stays 0 and the answer is false.
bool drm_ocioso() {
  unsigned char e = 0;
  ECFIF_le_estado_do_ecf(&e);
  return e == 1 || e == 2;
}

}  // namespace daruma1

using namespace daruma1;

namespace {
constexpr int kFalha = FPDARUMA1_MODELO_DESCONHECIDO;
}

int ECFIF_versao(void) { return yv::guard(kFalha, versao); }

// Takes the same shortcut as ECFIF_versao: once the firmware is known, nothing is read.
int ECFIF_apenas_versao(void) {
  return yv::guard(kFalha, [] {
    loga(kLog32, "apenas_versao()...");
    int r = ECFIF_versao();
    loga(kLog16, "apenas_versao()=%d.", r);
    return r;
  });
}

int ECFIF_le_fabricacao(void) { return yv::guard(kFalha, le_fabricacao); }

int ECFIF_le_configuracao(unsigned char* cfg) {
  return yv::guard(kFalha, [&] { return le_configuracao(cfg); });
}

// A single attempt whose error goes back to the caller; ECFIF_le_estado_do_ecf is the one that
// insists.
int FPDARUMA1_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(static_cast<int>(FPDARUMA1_RECUSADO), [&] { return le_estado(estado); });
}

int ECFIF_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] {
    // Tested ahead of the loop because le_estado answers a null pointer with an error each time,
    // and the loop would never end.
    if (estado == nullptr) return static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO);
    loga(kLog32, "Estado(%u;%u)...", drm_nvbloco.cnf_aberto, drm_nvbloco.dia);
    // Repeats on any error, an unknown document or phase included, and shows the notice between
    // tries.
    while (FPDARUMA1_le_estado_do_ecf(estado) != 0) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo estado ECF");
      ecfaux::ecfaux_retardo(5);
    }
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
    loga(kLog32, "Estado(%u;%u)=%u.", drm_nvbloco.cnf_aberto, drm_nvbloco.dia, *estado);
    return 0;
  });
}

int ECFIF_verifica(void) { return yv::guard(static_cast<int>(FPDARUMA1_TEMPO_ESGOTADO), verifica); }

int ECFIF_le_tributacao(int indice, unsigned char* registro) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] { return le_tributacao(indice, registro); });
}

int ECFIF_le_forma_de_pagamento(int indice, char* nome) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] { return le_forma_de_pagamento(indice, nome); });
}

int ECFIF_le_cnf(int indice, unsigned char* registro) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] { return le_cnf(indice, registro); });
}

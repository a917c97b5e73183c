// The Bematech MFD queries: identification of the protocol generation,
// firmware and model, the version, fabrication and configuration records,
// printer variables and status, the state code that operations reconcile
// failures with, tax rates, payment forms (and their programming from
// "BMTCFPAG.CFG"), non-fiscal operations and sensors.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "alloc.h"
#include "bmtc_interno.hpp"
#include "yv_boundary.hpp"

namespace bmtc {

namespace {

// Command numbers passed to ECFBMTC_exec and ECFBMTC_exec_argum; kLeVariavel takes the variable
// number as its one argument byte.
constexpr int kLeVariavel = 35, kLeStatus = 19, kLeTaxas = 26, kLeSubtotal = 29, kLeGaveta = 23, kSonda = 57,
              kProgramaForma = 71;
// A variable is asked for again at once, up to five times; the status up to ten times with a pause
// between attempts.
constexpr int kTentativasVariavel = 5, kTentativasStatus = 10, kPausaStatus = 3;
// The version and fabrication records are spliced into the configuration record by
// le_configuracao: 24 bytes from offset 2 end at 26, where the 18 fabrication bytes start, and
// those end at 44. Changing a size moves every field after it.
constexpr int kTamVersao = 24, kTamFabricacao = 18, kTamSensores = 5;
// Name characters without the closing NUL; buffers for a name need one byte more.
constexpr int kTamNome = ECFBMTC_TAM_FORMA - 1;
constexpr int kTamModeloVariavel = 45;  // the reply of variable 60
// Longest whole reply, header included, accepted for a serial number; a longer one is refused
// rather than searched for its last digits.
constexpr int kMaxRespostaSerie = 23;
constexpr int kLinhaArquivo = 100;

// ---- the model table ----

struct Modelo {
  const char* nome;  // as variable 60 names it
  // codigo becomes ECFBMTC_modelo_ecf and colunas ECFBMTC_num_col_ecf; the other three go only
  // into the version record. Bit 2 of capacidades switches on record bytes 18 and 19, and corte is
  // used only with the MFD protocol, since the older one reports 2.
  int codigo, colunas, avanco, capacidades, corte;
};
// Names may have at most 20 characters, the width of the field they are compared with; the first
// entry fills it exactly. Order does not matter, because lookups go by name or by codigo.
constexpr Modelo kModelos[] = {
    {"BemaTECH MP-20 FI II", 1, 48, 6, 2, 2}, {"BemaTECH MP-40 FI II", 3, 40, 9, 3, 2},
    {"MP-25 FI", 2, 48, 9, 2, 2},             {"MP-50 FI", 4, 40, 9, 3, 2},
    {"MP-2000 TH FI", 5, 48, 5, 0, 2},        {"MP-6000 TH FI", 6, 48, 5, 3, 2},
    {"BR6000-TH", 8, 48, 5, 3, 2},            {"4610-KR4", 9, 48, 5, 3, 2},
    {"4610-KN4", 10, 48, 5, 3, 3},            {"MP-2100 TH FI", 13, 48, 5, 0, 2},
    {"MP-6100 TH FI", 14, 48, 5, 3, 2},       {"MP-3000 TH FI", 11, 48, 5, 0, 2},
    {"MP-4000 TH FI", 12, 48, 5, 0, 3},       {"MP-7000 TH FI", 7, 48, 5, 3, 2},
};

// Serves the older protocol, where modelo_antigo yields code 1 or 3. Both must stay in the table,
// since versao uses the result without a null check.
const Modelo* modelo_por_codigo(int codigo) {
  for (const auto& m : kModelos)
    if (m.codigo == codigo) return &m;
  return nullptr;
}

// The model names of the configuration record, by model code 1..14.
constexpr const char* kNomesCfg[] = {"ECF-IF MP-20 FI II", "ECF-IF MP-25 FI", "ECF-IF MP-40 FI II", "ECF-IF MP-50 FI",
                                     "MP-2000 TH FI",      "MP-6000 TH FI",   "MP-7000 TH FI",      "BR6000-TH",
                                     "4610-KR4",           "4610-KN4",        "MP-3000 TH FI",      "MP-4000 TH FI",
                                     "MP-2100 TH FI",      "MP-6100 TH FI"};

bool tem_cmc7(int modelo) {
  return modelo == 6 || modelo == 7 || modelo == 8 || modelo == 9 || modelo == 10 || modelo == 14;
}

// A counter of two packed-BCD bytes; nothing when a nibble is above 9,
// which counted with its value (0x0A as 10) would be another number.
std::optional<int> bcd4(const unsigned char* bcd) {
  if (!quadro_serial::ecfaux_digitos_bcd(bcd, 2)) return std::nullopt;
  // The first byte is the high one: 0x01 0x25 is joined as 0x0125 and counts as 125.
  return BMTCLOCAL_converte_bcd_hexa(static_cast<uint16_t>(bcd[0] << 8 | bcd[1]));
}

// Publishes a binary answer: records hold zero bytes, so readers must take the length from
// ECFIF_tam_retorno and not from the NUL. ECFIF_retornado needs room for n + 1 bytes.
void para_retornado(const unsigned char* dados_, int n) {
  std::memcpy(ECFIF_retornado, dados_, static_cast<std::size_t>(n));
  ECFIF_retornado[n] = 0;
  ECFIF_tam_retorno = n;
}

// A variable read whose reply must hold at least n data bytes.
int le_variavel(int variavel, int n) {
  // A successful command says nothing about how much data came, so callers index dados() only up
  // to the n checked here.
  int r = ECFBMTC_le_parametro(variavel);
  if (r == 0 && tam_dados() < n) r = ECFBMTC_TAMANHO_INESPERADO;
  return r;
}

// ---- identification ----

int apenas_versao() {
  loga(kLogEntrada, "apenas_versao()");
  // A nonzero version is kept from an earlier call; le_configuracao sets it to 0 to force a new
  // reading.
  if (ECFIF_versao_firmware != 0) return 0;
  // The data of this variable are not used here; only a failure to read it matters, and it ends
  // the identification.
  int r = ECFBMTC_le_parametro(14);
  if (r != 0) return r;
  // A failed or short variable 41 is no error: control falls through to variable 1, which gives a
  // two-byte version.
  if ((ECFBMTC_flags & 2) == 0 && le_variavel(41, 3) == 0) {
    // The version is kept as its BCD bytes: a nibble above 9 would stand
    // for a firmware no printer has, and pick its codes by it.
    if (!quadro_serial::ecfaux_digitos_bcd(dados(), 3)) return ECFBMTC_TAMANHO_INESPERADO;
    BMTCLOCAL_flg_vers |= 1;
    // The middle byte is left out: 0x01 0x03 0x04 is kept as 0x0104. Variable 1 instead gives both
    // of its bytes, so 0x03 0x26 is kept as 0x0326. Bit 0 of BMTCLOCAL_flg_vers tells which of the
    // two sources was used.
    ECFIF_versao_firmware = dados()[0] * 256 + dados()[2];
    return 0;
  }
  r = le_variavel(1, 2);
  if (r == 0 && !quadro_serial::ecfaux_digitos_bcd(dados(), 2)) r = ECFBMTC_TAMANHO_INESPERADO;
  if (r != 0) {
    // Leaving 0 makes the next call ask the printer again instead of returning early.
    ECFIF_versao_firmware = 0;
    return r;
  }
  BMTCLOCAL_flg_vers &= ~1;
  ECFIF_versao_firmware = dados()[0] * 256 + dados()[1];
  return 0;
}

// The model of an older-protocol printer: its code, or a failure as a
// negative number.
int modelo_antigo() {
  int r = le_variavel(0, 4);
  if (r != 0) return -r;
  // The first four characters of variable 0 settle the model when they are one of these two
  // prefixes; otherwise the probe below decides.
  if (std::memcmp(dados(), "4708", 4) == 0) return 1;
  if (std::memcmp(dados(), "5708", 4) == 0) return 3;
  static const char kTeste[] = "00000000000100Yelvane S/A - Teste de Impressao.";
  // The probe is expected to be refused, and the kind of refusal tells the models apart: a bad
  // argument means code 3, an unsupported command code 1. The length leaves out the literal's NUL.
  r = ECFBMTC_exec_argum(kSonda, kTeste, sizeof kTeste - 1);
  if (r == ECFBMTC_ERRO_ARGUMENTO) return 3;
  if (r == ECFBMTC_NAO_SUPORTADO) return 1;
  // A printer that takes the probe is none the driver knows.
  return -(r != 0 ? r : ECFBMTC_MODELO_DESCONHECIDO);
}

int versao() {
  loga(kLogEntrada, "versao()");
  int r = apenas_versao();
  // Cleared before the first failure exit, so a failed identification leaves model 0 and not the
  // model of an earlier call.
  ECFBMTC_modelo_ecf = 0;
  if (r != 0) return r;
  unsigned char v[kTamVersao] = {};
  const bool mfd = protocolo_mfd();
  const Modelo* m = nullptr;
  if (mfd) {
    r = ECFBMTC_le_parametro(60);
    if (r != 0) return r;
    // The name is taken from fixed positions, data bytes 15 to 34, so only a reply of exactly the
    // known length is read.
    if (ECFIF_tam_resposta_ecf != kTamModeloVariavel) return ECFBMTC_TAMANHO_INESPERADO;
    char nome[21];
    std::memcpy(nome, dados() + 15, 20);
    nome[20] = '\0';
    for (const auto& k : kModelos) {
      char esperado[21];
      // The printer's field is padded with blanks, so the table name is padded to 20 too;
      // comparing the whole width keeps a short name from matching a longer one that begins with
      // it.
      std::snprintf(esperado, sizeof esperado, "%-20s", k.nome);
      if (std::memcmp(nome, esperado, 20) == 0) m = &k;
    }
    if (m == nullptr) return ECFBMTC_MODELO_DESCONHECIDO;
    v[7] = static_cast<unsigned char>(m->corte);
  } else {
    int codigo = modelo_antigo();
    // Turns the negated failure of modelo_antigo back into the code callers expect.
    if (codigo < 0) return -codigo;
    m = modelo_por_codigo(codigo);
    v[7] = 2;
  }
  // The globals are set only here, once the model is known, because information queries and the
  // configuration record choose their answers by them.
  ECFBMTC_modelo_ecf = m->codigo;
  ECFBMTC_num_col_ecf = m->colunas;
  // Splits the version back into its BCD bytes: 0x0326 gives 0x03 and 0x26. le_configuracao later
  // reads these two bytes again from the record.
  v[0] = static_cast<unsigned char>(ECFIF_versao_firmware >> 8);
  v[1] = static_cast<unsigned char>(ECFIF_versao_firmware & 0xFF);
  v[2] = 'Q';
  v[3] = static_cast<unsigned char>(m->colunas);
  v[4] = static_cast<unsigned char>(m->avanco);
  v[5] = 1;
  v[6] = '-';
  v[8] = static_cast<unsigned char>(m->capacidades);
  const unsigned char fixos[] = {0, 1, 0, 0, 4, 1};
  // Fills bytes 9 to 14, the same for every model.
  std::memcpy(v + 9, fixos, sizeof fixos);
  v[15] = mfd ? 30 : 52;
  v[16] = mfd ? 20 : 50;
  v[17] = 1;
  // Without this capability bytes 18 and 19 keep the 0 from the initializer.
  if ((m->capacidades & 2) != 0) {
    v[18] = 1;
    v[19] = mfd ? 48 : 0;
  }
  v[20] = 10;
  v[21] = 6;
  v[22] = tem_cmc7(m->codigo) ? 1 : 0;
  // Byte 23 is never assigned and goes out as 0.
  para_retornado(v, kTamVersao);
  return 0;
}

// ---- fabrication ----

// The fabrication number: the last 8 characters of the serial number, the
// NULs and blanks that fill its field skipped, two hexadecimal digits per
// byte; 0 for a printer that answers no serial number at all. False when
// they are not 8 hexadecimal digits: skipping a letter, or taking a short
// number with what stands before it, would pack the digits of another
// number.
bool numero_de_fabricacao(unsigned char* destino) {
  // Works on the reply left by the caller's last read, so nothing may be sent to the printer
  // between that read and this call.
  const unsigned char* b = ECFIF_buffer_protocolo;
  int fim = ECFIF_tam_resposta_ecf - 1;
  while (fim >= kDados && (b[fim] == 0 || b[fim] == ' ')) --fim;
  // The whole field was filler, which counts as success with four zero bytes.
  if (fim < kDados) {
    std::memset(destino, 0, 4);
    return true;
  }
  // Fewer than 8 characters remain after the filler is dropped.
  if (fim - 7 < kDados) return false;
  const unsigned char* digitos = b + fim - 7;
  for (int i = 0; i < 8; ++i)
    if (std::isxdigit(digitos[i]) == 0) return false;
  // Two characters make one byte: for a serial ending in "12345678" the result is 0x12 0x34 0x56
  // 0x78.
  for (int i = 0; i < 4; ++i)
    destino[i] = static_cast<unsigned char>(BMTCLOCAL_converte_ASCII_HEXA(digitos[2 * i]) << 4 |
                                            BMTCLOCAL_converte_ASCII_HEXA(digitos[2 * i + 1]));
  return true;
}

// Builds the 18-byte record: number in 0-3, variable 10 in 4-5, variable 9 in 6-7, free
// registrations and their total in 8-11, free reductions in 12-13, and the reduction total twice
// in 14-17. Every read overwrites the reply buffer, so each value is copied or converted before
// the next one.
int fabricacao() {
  const bool mfd = protocolo_mfd();
  unsigned char f[kTamFabricacao] = {};
  // A counter that is no BCD, or more registrations or reductions used
  // than the memory holds, is the printer's failure: the record would tell
  // the POS another count (a negative one packed as 0).
  int r = le_variavel(11, 2);
  if (r != 0) return r;
  const auto usados = bcd4(dados());
  r = le_variavel(9, 2);
  if (r != 0) return r;
  std::memcpy(f + 6, dados(), 2);
  const auto crz = bcd4(dados());
  if (!usados || !crz) return ECFBMTC_TAMANHO_INESPERADO;
  // The older protocol derives the free reductions: 125 used leave 2155. The MFD protocol replaces
  // this figure with the printer's own count from variable 59.
  std::optional<int> livres_z = 2280 - *crz;
  if (mfd) {
    r = le_variavel(59, 2);
    if (r != 0) return r;
    livres_z = bcd4(dados());
  }
  const int total_contribuintes = mfd ? 20 : 10;
  const int total_z = mfd ? 2046 : 2280;
  // The differences are checked as they are packed: 12 registrations used out of 10 give -2, which
  // is refused.
  if (!livres_z || !quadro_serial::ecfaux_para_bcd4(f + 8, total_contribuintes - *usados) ||
      !quadro_serial::ecfaux_para_bcd4(f + 12, *livres_z))
    return ECFBMTC_TAMANHO_INESPERADO;
  // These totals are constants of at most four digits, so their results need no check.
  quadro_serial::ecfaux_para_bcd4(f + 10, total_contribuintes);
  quadro_serial::ecfaux_para_bcd4(f + 14, total_z);
  quadro_serial::ecfaux_para_bcd4(f + 16, total_z);
  // The serial number is variable 40 with the MFD protocol and variable 0 with the older one.
  r = ECFBMTC_le_parametro(mfd ? 40 : 0);
  if (r != 0) return r;
  if (ECFIF_tam_resposta_ecf > kMaxRespostaSerie) return ECFBMTC_TAMANHO_INESPERADO;
  if (!numero_de_fabricacao(f)) return ECFBMTC_TAMANHO_INESPERADO;
  r = le_variavel(10, 2);
  if (r != 0) return r;
  // Only the validity matters here; the record takes the BCD bytes as they came.
  if (!bcd4(dados())) return ECFBMTC_TAMANHO_INESPERADO;
  std::memcpy(f + 4, dados(), 2);
  para_retornado(f, kTamFabricacao);
  loga(kLogEntrada, "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x CRO=%02x%02x CRZ=%02x%02x FAB=%02x%02x%02x%02x.",
       f[8], f[9], f[10], f[11], f[16], f[17], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return 0;
}

// ---- configuration ----

// A variable of n packed-BCD bytes copied into the record.
int bcd_da_variavel(int variavel, int n, unsigned char* destino) {
  // destino is written only after length and digits are checked, so a failure leaves it alone.
  int r = le_variavel(variavel, n);
  if (r != 0) return r;
  if (!quadro_serial::ecfaux_digitos_bcd(dados(), n)) return ECFBMTC_TAMANHO_INESPERADO;
  std::memcpy(destino, dados(), static_cast<std::size_t>(n));
  return 0;
}

// Fills the record by offset: version word 0-1, version record 2-25, fabrication 26-43, variable
// 14 in 44-45, state 46, variable 27 in 47-49, variable 6 in 50-52, then maker from 53 and model
// from 74, each 20 characters and a NUL.
int le_configuracao(unsigned char* destino) {
  loga(kLogEntrada, "le_configuracao()...");
  if (destino == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  // Built apart: a failed reading leaves the caller's record as it was.
  unsigned char cfg[sizeof(ECFIF_configuracao)] = {};
  // Discards the kept version so that ECFIF_versao asks the printer again; the model it sets is
  // needed for the name further down.
  ECFIF_versao_firmware = 0;
  int r = ECFIF_versao();
  if (r != 0) return r;
  // Copied at once, because ECFIF_le_fabricacao puts its own answer into the same ECFIF_retornado.
  std::memcpy(cfg + 2, ECFIF_retornado, static_cast<std::size_t>(std::min<int>(ECFIF_tam_retorno, kTamVersao)));
  r = ECFIF_le_fabricacao();
  if (r != 0) return r;
  std::memcpy(cfg + 26, ECFIF_retornado, static_cast<std::size_t>(std::min<int>(ECFIF_tam_retorno, kTamFabricacao)));
  // The chain stops at the first failure, with r holding its code.
  if ((r = bcd_da_variavel(14, 2, cfg + 44)) != 0 || (r = bcd_da_variavel(27, 3, cfg + 47)) != 0 ||
      (r = bcd_da_variavel(6, 3, cfg + 50)) != 0)
    return r;
  if ((r = ECFBMTC_le_estado_do_ecf(cfg + 46)) != 0) return r;
  char* marca = reinterpret_cast<char*>(cfg + 53);
  std::snprintf(marca, 21, "Bematech");
  ecfaux::ecfaux_completa_com_brancos(marca, 20);
  char* nome = reinterpret_cast<char*>(cfg + 74);
  const int modelo = ECFBMTC_modelo_ecf;
  // Codes are 1-based and the table 0-based; a code outside 1..14 gives a blank name.
  std::snprintf(nome, 21, "%s", modelo >= 1 && modelo <= 14 ? kNomesCfg[modelo - 1] : "");
  ecfaux::ecfaux_completa_com_brancos(nome, 20);
  // The word is stored in the host's byte order, while bytes 2 and 3 keep the version high byte
  // first.
  const uint16_t versao_cfg = static_cast<uint16_t>(cfg[2] * 256 + cfg[3]);
  std::memcpy(cfg, &versao_cfg, sizeof versao_cfg);
  loga(kLogEntrada, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", cfg[2], marca, nome,
       cfg[44], cfg[45], cfg[47], cfg[48], cfg[49], cfg[50], cfg[51], cfg[52], cfg[46]);
  // destino must have room for a whole ECFIF_configuracao.
  std::memcpy(destino, cfg, sizeof cfg);
  return 0;
}

// ---- status and state ----

int le_status() {
  int r = 0;
  for (int i = 1; i <= kTentativasStatus; ++i) {
    r = ECFBMTC_exec(kLeStatus);
    if (r == 0) break;
    // No pause after the last attempt: ten failures mean nine pauses and nine notices.
    if (i < kTentativasStatus) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo status ECF");
      ECFBMTCAUX_retardo(kPausaStatus);
    }
  }
  // The notice is cleared on success and on failure alike, so it cannot stay on the display after
  // the loop.
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  return r;
}

// Combines the printer's flags from variable 17 with the driver's own estado_doc. The flags are
// tested first, and estado_doc counts only when bits 0 and 3 are clear. The call can also change
// the document state, so it is more than a query.
int estado_do_ecf(unsigned char* estado) {
  BMTCLOCAL_bloco& d = BMTCLOCAL_d;
  loga(kLogEntrada, "estad<%d>...", d.estado_doc);
  if (estado == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  int r = le_variavel(17, 1);
  int codigo = 0;
  if (r == 0) {
    const unsigned char fiscal = dados()[0];
    // With bits 0 and 1 both set, the amount from variable 22 is weighed against the subtotal to
    // choose between 6 and 7. This test must precede the one for bit 0 alone.
    if ((fiscal & 0x03) == 0x03) {
      unsigned char pago[7];
      r = le_variavel(22, 7);
      if (r == 0) {
        // Saved because the subtotal command overwrites the reply buffer that dados() points into.
        std::memcpy(pago, dados(), sizeof pago);
        r = ECFBMTC_exec(kLeSubtotal);
        if (r == 0 && tam_dados() < 7) r = ECFBMTC_TAMANHO_INESPERADO;
      }
      if (r == 0) {
        // The zero test comes first, so nothing paid gives 6 even against a zero subtotal.
        // Otherwise 10.00 against 25.00 gives 6, and 25.00 against 25.00 gives 7.
        static const unsigned char kZero[7] = {};
        // Packed BCD of one width compares as its bytes.
        codigo = std::memcmp(pago, kZero, 7) == 0 ? 6 : std::memcmp(pago, dados(), 7) >= 0 ? 7 : 6;
      }
    } else if ((fiscal & 0x01) != 0) {
      codigo = 3;
    } else if ((fiscal & 0x08) != 0) {
      codigo = ECFBMTC_ESTADO_DOCUMENTO;
      define_estado_doc(5);
    } else if ((r = le_variavel(27, 3)) == 0) {
      // Three zero bytes in variable 27 count as no movement, which decides several of the cases
      // below.
      const bool sem_movimento = dados()[0] == 0 && dados()[1] == 0 && dados()[2] == 0;
      switch (d.estado_doc) {
        case 2: codigo = 5; break;
        case 3: codigo = 4; break;
        case 4: codigo = 9; break;
        // Without movement the result is 1, or 2 when situacao_dia is 6; with movement it is 2.
        case 0: codigo = sem_movimento ? (d.situacao_dia != 6 ? 1 : 2) : 2; break;
        case 1:
          if (sem_movimento) {
            codigo = 2;
          } else {
            codigo = ECFBMTC_ESTADO_INDEFINIDO;
          }
          // Document state 1 is used up by one reading, whichever result it gave.
          define_estado_doc(0);
          break;
        default:
          codigo = sem_movimento ? 2 : ECFBMTC_ESTADO_INDEFINIDO;
          // Unlike case 1, an undefined result here leaves the document state as it is.
          if (sem_movimento) define_estado_doc(0);
          break;
      }
    }
  }
  // On failure *estado is not written.
  if (r != 0) {
    loga(kLogResultado, "estad<%d>r%d.", d.estado_doc, r);
    return r;
  }
  *estado = static_cast<unsigned char>(codigo);
  loga(kLogResultado, "estad<%d>=%d.", d.estado_doc, codigo);
  return 0;
}

// ---- tables ----

int le_tributacao(int indice, unsigned char* registro) {
  // Fills a 10-byte record: type, two-character name and NUL, then the rate as "dd.dd" and NUL.
  // Indexes 0 to 15 are read from the printer, 16 and up come from the fixed table.
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_trib(%d):", indice);
  if (registro == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  struct Fixa {
    int indice, tipo;
    const char* nome;
    bool so_mfd;
  };
  // The last three entries exist only with the MFD protocol; on an older printer indexes 19 to 21
  // match nothing and end as outside the table.
  static constexpr Fixa kFixas[] = {{16, 4, "FF", false}, {17, 5, "II", false}, {18, 6, "NN", false},
                                    {19, 24, "SF", true}, {20, 25, "SI", true}, {21, 26, "SN", true}};
  int tipo = -1;
  char nome[3] = "";
  unsigned char inteira = 0, decimal = 0;
  for (const auto& f : kFixas)
    if (f.indice == indice && (!f.so_mfd || protocolo_mfd())) {
      tipo = f.tipo;
      std::snprintf(nome, sizeof nome, "%s", f.nome);
    }
  if (tipo < 0 && indice >= 0 && indice <= 15) {
    int r = ECFBMTC_exec(kLeTaxas);
    // Rate pairs start at reply byte 4, so index 15 needs bytes 34 and 35 and a reply of at least
    // 36.
    if (r == 0 && ECFIF_tam_resposta_ecf < 6 + 2 * indice) r = ECFBMTC_TAMANHO_INESPERADO;
    if (r != 0) {
      loga(kLogResultado, "%s r=%d.", prefixo, r);
      return r;
    }
    // Both bytes are saved now, since reading variable 29 below replaces the reply.
    inteira = ECFIF_buffer_protocolo[4 + 2 * indice];
    decimal = ECFIF_buffer_protocolo[5 + 2 * indice];
    // A nibble above 9 would print as another character in the rate.
    if (!quadro_serial::ecfaux_digitos_bcd(ECFIF_buffer_protocolo + 4 + 2 * indice, 2)) {
      loga(kLogResultado, "%s r=%d.", prefixo, ECFBMTC_TAMANHO_INESPERADO);
      return ECFBMTC_TAMANHO_INESPERADO;
    }
    // Names count from 1: index 0 is "01", index 15 is "16".
    std::snprintf(nome, sizeof nome, "%02d", indice + 1);
    // A zero rate gets type 99, and variable 29 is not read for it.
    if (inteira == 0 && decimal == 0) {
      tipo = 99;
    } else {
      r = le_variavel(29, 2);
      if (r != 0) {
        loga(kLogResultado, "%s r=%d.", prefixo, r);
        return r;
      }
      // One bit per rate, highest bit first: index 10 is byte 1 with mask 0x20. A set bit gives
      // type 20, a clear one type 0, the two kinds that the information codes add up by position.
      const bool iss = (dados()[indice / 8] & (0x80 >> (indice % 8))) != 0;
      tipo = iss ? 20 : 0;
    }
  }
  if (tipo < 0) {
    loga(kLogResultado, "%s r=%d.", prefixo, ECFBMTC_FORA_DA_TABELA);
    return ECFBMTC_FORA_DA_TABELA;
  }
  registro[0] = static_cast<unsigned char>(tipo);
  std::memcpy(registro + 1, nome, 2);
  registro[3] = 0;
  char* taxa = reinterpret_cast<char*>(registro + 4);
  // Each BCD byte becomes two digits, so 0x18 0x50 reads "18.50"; the fixed entries keep "00.00".
  quadro_serial::ecfaux_bcd_para_digitos(taxa, inteira);
  taxa[2] = '.';
  quadro_serial::ecfaux_bcd_para_digitos(taxa + 3, decimal);
  taxa[5] = 0;
  loga(kLogResultado, "%s%d %s %s%%.", prefixo, tipo, nome, taxa);
  return 0;
}

int le_forma(int indice, char* saida) {
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_fpg(%d):", indice);
  if (saida == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  // Checked before loading, so an index out of range costs no exchange with the printer.
  if (indice < 0 || indice >= numero_de_formas()) {
    loga(kLogResultado, "%s r=%d.", prefixo, ECFBMTC_FORA_DA_TABELA);
    return ECFBMTC_FORA_DA_TABELA;
  }
  int r = ECFBMTC_carrega_formas_pagto();
  if (r != 0) return r;
  formata_forma(saida, forma_pagto(indice));
  loga(kLogResultado, "%s [%s]", prefixo, saida);
  return 0;
}

int programa_forma(const char* nome) {
  if (nome == nullptr || nome[0] == '\0') return ECFBMTC_ERRO_ARGUMENTO;
  char campo[ECFBMTC_TAM_FORMA];
  // The name is printed on every receipt paid with the form: a control byte
  // of it goes as a blank.
  formata_forma(campo, texto_impresso(nome).c_str());
  // Cleared before the command goes out, so the loaded names are no longer taken as current even
  // if the reply fails.
  ECFBMTC_carregou_fpag = 0;
  return ECFBMTC_exec_argum(kProgramaForma, campo, kTamNome);
}

// The payment-form file's table, one entry per form number.
char* g_tabela_arquivo = nullptr;

// Entries have a fixed stride, and the table must have been allocated by ECFBMTC_le_arquivo_CFG.
char* entrada_arquivo(int i) { return g_tabela_arquivo + static_cast<std::ptrdiff_t>(i) * ECFBMTC_TAM_FORMA; }

// Returns 2 when the file does not open, 3 when the section is not found, 4 when no entry was
// read, and 0 as soon as one entry is usable.
int le_arquivo(const char* arquivo, int quantas) {
  std::FILE* f = std::fopen(arquivo, "r");
  if (f == nullptr) return 2;
  // Up to 100 characters, the LF and the NUL.
  char linha[kLinhaArquivo + 2];
  long secao = 0;
  int r = ecfaux::ecfaux_procura_linha(f, 0, "[FORMAS DE PAGAMENTO]", linha, kLinhaArquivo, &secao);
  if (r != 0) {
    std::fclose(f);
    return 3;
  }
  int lidas = 0;
  for (int n = 1; n <= quantas; ++n) {
    char* e = entrada_arquivo(n - 1);
    std::memset(e, 0, ECFBMTC_TAM_FORMA);
    char chave[16];
    std::snprintf(chave, sizeof chave, "%02d=", n);
    long proxima = 0;
    // Each search starts again from the section, so keys may stand in any order; a missing number
    // leaves its entry empty and is no failure.
    if (ecfaux::ecfaux_procura_linha(f, secao, chave, linha, kLinhaArquivo, &proxima) != 0) continue;
    if (ecfaux::ecfaux_pega_valor_da_linha(chave, linha, e, kTamNome) == 0) ++lidas;
    else std::memset(e, 0, ECFBMTC_TAM_FORMA);
  }
  std::fclose(f);
  return lidas > 0 ? 0 : 4;
}

int programa_do_arquivo(const char* arquivo) {
  if (arquivo == nullptr) arquivo = "BMTCFPAG.CFG";
  if (arquivo[0] == '\0') return ECFBMTC_ERRO_ARGUMENTO;
  const int quantas = numero_de_formas();
  int r = le_arquivo(arquivo, quantas);
  // If the printer's names cannot be loaded, only the comparison is skipped: the entries are still
  // programmed.
  if (r == 0 && ECFBMTC_carrega_formas_pagto() == 0) {
    // What the printer has already is not programmed again.
    for (int i = 0; i < quantas; ++i) {
      char* e = entrada_arquivo(i);
      if (e[0] == '\0') continue;
      for (int k = 0; k < quantas; ++k) {
        const char* p = forma_pagto(k);
        if (p[0] != '\0' && p[0] != ' ' && std::memcmp(p, e, kTamNome) == 0) {
          // An empty first character is the mark for "nothing to program", which the loop below
          // tests.
          e[0] = '\0';
          break;
        }
      }
    }
  }
  // Stops at the first refusal, leaving later entries unprogrammed; a failure from le_arquivo
  // skips the loop altogether.
  for (int i = 0; r == 0 && i < quantas; ++i)
    if (entrada_arquivo(i)[0] != '\0') r = ECFBMTC_programa_forma_pagamento(entrada_arquivo(i));
  return r;
}

int le_cnf(int indice, unsigned char* registro) {
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_cnf(%d):", indice);
  if (registro == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  const char* nome = nullptr;
  int r = 0;
  if (protocolo_mfd() ? indice >= 0 && indice <= 29 : indice >= 0 && indice <= 49) {
    // MFD entries are 19 bytes apart with the name first; older ones are 31 apart with the name at
    // byte 12. Index 2 starts at 38 or at 74.
    const int inicio = protocolo_mfd() ? 19 * indice : 31 * indice + 12;
    // Only the bytes up to the end of this name are required, so a reply that is short further on
    // still answers.
    r = le_variavel(protocolo_mfd() ? 50 : 33, inicio + kTamNome);
    if (r == 0) nome = reinterpret_cast<const char*>(dados() + inicio);
  } else if (!protocolo_mfd() && indice == 50) {
    nome = "SUPRIMENTO";
  } else if (!protocolo_mfd() && indice == 51) {
    nome = "SANGRIA";
  } else {
    r = ECFBMTC_FORA_DA_TABELA;
  }
  if (r != 0) {
    loga(kLogResultado, "%s r=%d.", prefixo, r);
    return r;
  }
  char* texto = reinterpret_cast<char*>(registro + 1);
  // Blanks go in first, so a name ended early by a NUL stays padded. registro needs kTamNome + 2
  // bytes.
  std::memset(texto, ' ', kTamNome);
  for (int i = 0; i < kTamNome && nome[i] != '\0'; ++i) texto[i] = nome[i];
  texto[kTamNome] = '\0';
  registro[0] = 2;
  loga(kLogResultado, "%s [%s]", prefixo, texto);
  return 0;
}

}  // namespace

// Points into the shared reply buffer: the contents last only until the next command.
const unsigned char* dados() { return ECFIF_buffer_protocolo + kDados; }
// Can be negative for a reply shorter than its header; comparisons of the form tam_dados() < n
// refuse that as well.
int tam_dados() { return ECFIF_buffer_protocolo != nullptr ? ECFIF_tam_resposta_ecf - kDados : 0; }

// Writes exactly kTamNome characters and a NUL, cutting or padding with blanks. A leading blank
// becomes a dot, " VALE" turning into ".VALE", because programa_do_arquivo takes a printer name
// that starts with a blank as an empty slot.
void formata_forma(char* destino, const char* nome) {
  int i = 0, j = 0;
  if (nome[0] == ' ') {
    destino[i++] = '.';
    j = 1;
  }
  for (; i < kTamNome && nome[j] != '\0'; ++i, ++j) destino[i] = nome[j];
  for (; i < kTamNome; ++i) destino[i] = ' ';
  destino[kTamNome] = '\0';
}

int le_coo(char* coo, std::size_t tamanho) {
  int r = le_variavel(6, 3);
  if (r != 0) return r;
  // A COO that is no number would go into the COO-initial file as it came.
  const auto digitos = quadro_serial::ecfaux_digitos_bcd(dados(), 3);
  if (!digitos) return ECFBMTC_TAMANHO_INESPERADO;
  // Three BCD bytes give six digits, so coo needs 7 bytes; a smaller tamanho cuts the number.
  std::snprintf(coo, tamanho, "%s", digitos->c_str());
  return 0;
}

// Each bit of selecao asks for a reading, and bytes not asked for stay 0. The first failure
// returns without publishing anything in ECFIF_retornado.
int le_sensores(int selecao) {
  unsigned char s[kTamSensores] = {};
  // Bit 8 sets no byte of its own; it only requires that the status can be read. Bit 16 sets byte
  // 2 on the same condition.
  if ((selecao & (4 | 8 | 16)) != 0) {
    int r = ECFBMTC_le_status();
    if (r != 0) return r;
    if ((selecao & 4) != 0) s[1] = (ECFIF_buffer_protocolo[kSt1] & 0x80) != 0 ? 1 : 0;
    if ((selecao & 16) != 0) s[2] = 1;
  }
  if ((selecao & 2) != 0) {
    int r = ECFBMTC_exec(kLeGaveta);
    if (r == 0 && tam_dados() < 1) r = ECFBMTC_TAMANHO_INESPERADO;
    if (r != 0) return r;
    // A nonzero ECFBMTCAUX_logica_gaveta inverts the reading: a nonzero reply gives 1 with logic
    // 0, and 0 otherwise.
    s[0] = ((dados()[0] != 0) != (ECFBMTCAUX_logica_gaveta != 0)) ? 1 : 0;
  }
  if ((selecao & 1) != 0) {
    int r = le_variavel(20, 1);
    if (r != 0) return r;
    s[3] = dados()[0] == 0xAA ? 1 : 0;
  }
  para_retornado(s, kTamSensores);
  return 0;
}

}  // namespace bmtc

using namespace bmtc;

namespace {
constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;
}

int ECFIF_apenas_versao(void) { return yv::guard(kFalha, apenas_versao); }

int ECFIF_versao(void) { return yv::guard(kFalha, versao); }

int ECFIF_le_configuracao(unsigned char* cfg) {
  return yv::guard(kFalha, [&] { return le_configuracao(cfg); });
}

int ECFIF_le_fabricacao(void) {
  return yv::guard(kFalha, [] {
    loga(kLogEntrada, "le_fabricacao()...");
    // Reset before the work and set to 3 only on failure, so no mark from an earlier operation
    // survives a success.
    ECFBMTCAUX_o_que_repetir = 0;
    int r = fabricacao();
    if (r != 0) ECFBMTCAUX_o_que_repetir = 3;
    return r;
  });
}

int ECFBMTC_le_parametro(int variavel) {
  return yv::guard(kFalha, [&] {
    // The number travels as a single byte, so anything outside 0..255 is refused before it could
    // be cut to another variable.
    if (variavel < 0 || variavel > 255) return static_cast<int>(ECFBMTC_ERRO_ARGUMENTO);
    const unsigned char argumento = static_cast<unsigned char>(variavel);
    int r = 0;
    // Any failure is retried, and after five the last code is returned. Callers such as
    // le_variavel check the length afterwards, so a short reply is not asked for again here.
    for (int i = 0; i < kTentativasVariavel; ++i)
      if ((r = ECFBMTC_exec_argum(kLeVariavel, &argumento, 1)) == 0) break;
    return r;
  });
}

int ECFBMTC_le_status(void) { return yv::guard(kFalha, le_status); }

int ECFBMTC_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(kFalha, [&] { return estado_do_ecf(estado); });
}

int ECFIF_le_tributacao(int indice, unsigned char* registro) {
  return yv::guard(kFalha, [&] { return le_tributacao(indice, registro); });
}

int ECFIF_le_forma_de_pagamento(int indice, char* nome) {
  return yv::guard(kFalha, [&] { return le_forma(indice, nome); });
}

int ECFBMTC_programa_forma_pagamento(const char* nome) {
  return yv::guard(kFalha, [&] { return programa_forma(nome); });
}

int ECFBMTC_le_arquivo_CFG(const char* arquivo) {
  return yv::guard(kFalha, [&] {
    // Sized for ECFBMTC_MAX_FORMAS entries, which must cover whatever numero_de_formas() returns,
    // as le_arquivo fills that many.
    if (YALLOC_alocou(reinterpret_cast<void**>(&g_tabela_arquivo), ECFBMTC_MAX_FORMAS * ECFBMTC_TAM_FORMA) == 0) {
      ECFIF_libera_memoria();
      return static_cast<int>(ECFBMTC_RECUSADO_NO_ESTADO);
    }
    // The printer's names are read afresh.
    ECFIF_libera_memoria();
    int r = programa_do_arquivo(arquivo);
    YALLOC_libera(reinterpret_cast<void**>(&g_tabela_arquivo));
    // Released again after programming, so the names held from before it are not used for later
    // queries.
    ECFIF_libera_memoria();
    return r;
  });
}

int ECFIF_le_cnf(int indice, unsigned char* registro) {
  return yv::guard(kFalha, [&] { return le_cnf(indice, registro); });
}

// The Sweda printer's identity and registers: the firmware generation, the
// legacy version and fabrication answers, the configuration record, owners,
// tax rates, payment forms, non-fiscal totalizers, the document state and the
// programming of payment forms from a configuration file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sweda_interno.hpp"
#include "yv_boundary.hpp"

namespace sweda {

// Asks for one page of a command whose argument is a single letter. The reply stays in
// ECFIF_retornado, where pos() and campo() read it, and the next command overwrites it: whatever
// is needed later must be copied first.
int sw_pagina(int comando, char pagina) {
  const char texto[2] = {pagina, '\0'};
  return ECFSW_exec_argum(comando, texto);
}

// Both ends are included and the text stops where the answer does, so it may come back shorter
// than asked. The start is not checked and must not be negative.
std::string sw_trecho(int de, int ate) {
  std::string s;
  for (int i = de; i <= ate && i < ECFIF_tam_retorno; ++i) s += static_cast<char>(ECFIF_retornado[i]);
  return s;
}

namespace {

constexpr int kInfo = 27, kTabela = 29, kEstado = 28, kConfiguracao = 50, kProgramaForma = 39;
// The first two records sit one after the other in the configuration record: the version in bytes
// 2 to 25, the fabrication in 26 to 43.
constexpr int kTamVersao = 24, kTamFabricacao = 18, kTamCfg = 100;
constexpr int kTamProprietario = 69;
constexpr const char* kArquivoFormas = "SWEDFPAG.CFG";

// Reply position p, NUL past the answer.
char pos(int p) { return p >= 0 && p < ECFIF_tam_retorno ? static_cast<char>(ECFIF_retornado[p]) : '\0'; }

// Reply positions [p, p + n) blank-padded past the answer.
std::string campo(int p, int n) {
  // The last position is p + n - 1 because sw_trecho() includes it. A short answer turns into
  // blanks, so callers see a missing field as a blank one.
  std::string s = sw_trecho(p, p + n - 1);
  s.resize(static_cast<std::size_t>(n), ' ');
  return s;
}

// Keeps the low four bits of each character: '1' and '2' give 0x31 * 16 + 2 = 0x312, cut to 0x12.
// It checks nothing, hence the digit test in bcd_de().
unsigned char bcd(char a, char b) {
  return static_cast<unsigned char>((static_cast<unsigned char>(a) * 16 + (static_cast<unsigned char>(b) & 0x0F)) &
                                    0xFF);
}

unsigned char bcd_em(int p) { return bcd(pos(p), pos(p + 1)); }

// Reply positions [p, p + n) all decimal digits: packed from their low bits,
// a letter or a blank would be another number.
bool digitos_em(int p, int n) {
  // pos() gives NUL past the answer, so a reply too short for the field fails here as well.
  for (int i = p; i < p + n; ++i)
    if (pos(i) < '0' || pos(i) > '9') return false;
  return true;
}

// n digits from reply position p packed two to a byte into dst; false, dst
// untouched, when one is not a digit.
bool bcd_de(unsigned char* dst, int p, int n) {
  // All the digits are checked before the first byte is written. n must be even: an odd one would
  // pack a character that was not checked.
  if (!digitos_em(p, n)) return false;
  for (int i = 0; i < n; i += 2) dst[i / 2] = bcd_em(p + i);
  return true;
}

// Firmware 0.2 and 0.3 lay out their replies differently from the later ones, so the readers below
// choose positions and pages by this test.
bool antigo(int fw) { return fw == ECFSW_FIRMWARE_0_2 || fw == ECFSW_FIRMWARE_0_3; }

bool hexa(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// For the capital letters, 'A' is 17 above '0', less 7 gives 10.
int digito(char c) {
  int v = static_cast<unsigned char>(c) - '0';
  return v > 9 ? v - 7 : v;
}

// Counts the configuration reads in progress, on every way out.
struct Lendo {
  Lendo() { ++sw_lendo_configuracao; }
  ~Lendo() { --sw_lendo_configuracao; }
  // A copy would lower the count a second time for a single increment.
  Lendo(const Lendo&) = delete;
  Lendo& operator=(const Lendo&) = delete;
};

// ---- firmware ----

int menor_pelo_modelo() {
  int r = sw_pagina(kInfo, '1');
  // The error goes back negated to keep it apart from the minors 0x00, 0x14 and 0x15; the caller
  // turns the sign round again.
  if (r != 0) return -r;
  const char m = pos(123);
  if (m == 'F') return 0x14;
  if (m >= 'G' && m <= 'L') return 0x15;
  return 0x00;
}

// Finds the firmware once and keeps it in ECFIF_versao_firmware, where 0 means not known yet.
// Major and minor are packed as major * 256 + minor, the minor reading in hexadecimal as it is
// written: 1.15 is 0x115.
int apenas_versao() {
  if (ECFIF_versao_firmware != 0) return 0;
  int r = sw_pagina(kInfo, '1');
  if (r != 0) return r;
  int maior = 0, menor = 0;
  // A blank here already tells 0.2, so page G is asked only of the other firmwares.
  if (pos(17) == ' ') {
    menor = 0x20;
    ECFSW_versao_real = 0x20;
  } else {
    r = sw_pagina(kInfo, 'G');
    if (r != 0) return r;
    const char tipo = pos(5);
    if (tipo == '1') {
      menor = 0x30;
      ECFSW_versao_real = 0x30;
    } else if (tipo == 'G') {
      // Both characters are copied out now, because menor_pelo_modelo() asks for another page and
      // replaces this reply.
      const char a = pos(26), b = pos(28);
      // Keeps the version the printer states, while ECFIF_versao_firmware gets the generation it
      // is handled as. It is set before the checks, so it is there even when the version is not
      // recognized.
      ECFSW_versao_real = (a & 15) * 256 + quadro_serial::converte_ascii_hexa(b);
      if (a != '1' && a != '2') {
        loga(kLogResultado, "Vers%c.%c desconhecida.", a, b);
        return ECFSW_VERSAO_DESCONHECIDA;
      }
      // A printer that states '2' gets here too and is handled as major 1.
      maior = 1;
      switch (b) {
        // These three digits do not settle the generation, so the model letter does: F is 1.14, G
        // to L are 1.15 and the rest 1.0.
        case '0':
        case '2':
        case '7':
          menor = menor_pelo_modelo();
          if (menor < 0) return -menor;
          break;
        case '1': menor = 0x10; break;
        case '5':
        case '6':
        case 'A':
          menor = 0x0A;
          loga(kLogResultado, "Vers%c.%c do firmware fiscal.", a, b);
          break;
        default:
          loga(kLogResultado, "Vers%c.%c desconhecida.", a, b);
          return ECFSW_VERSAO_DESCONHECIDA;
      }
    } else {
      loga(kLogResultado, "Versao nao pode ser verificada (tipo=0x%02X).", static_cast<unsigned char>(tipo));
      return ECFSW_VERSAO_DESCONHECIDA;
    }
  }
  loga(kLogResultado, "Tratando v%x.%x.", maior, menor);
  // Stored only at the end: a failure on the way leaves 0, and the next call asks the printer
  // again.
  ECFIF_versao_firmware = maior * 256 + menor;
  return 0;
}

// Puts a built record where a printer reply would be, so callers read both alike. It replaces the
// last reply and writes n + 1 bytes counting the final NUL, so everything wanted from that reply
// must be read before.
void devolve(const unsigned char* dados, int n) {
  std::memcpy(ECFIF_retornado, dados, static_cast<std::size_t>(n));
  ECFIF_retornado[n] = '\0';
  ECFIF_tam_retorno = n;
}

// Builds the 24-byte version record from the firmware and, unless a cheque is assumed, from the
// model letter on page 1. It is put together in a local array because asking for that page
// overwrites ECFIF_retornado.
int versao() {
  int r = apenas_versao();
  if (r != 0) return r;
  const int fw = ECFIF_versao_firmware;
  const int maior = fw >> 8 & 0xFF, menor = fw & 0xFF;
  unsigned char v[kTamVersao] = {};
  v[0] = static_cast<unsigned char>(maior);
  v[1] = static_cast<unsigned char>(menor);
  v[2] = 'G';
  v[4] = 4;
  v[5] = 1;
  v[6] = '-';
  v[7] = 2;
  v[8] = 2;
  v[13] = 5;
  v[14] = 2;
  // The characters stand for their codes: ' ' is 0x20 and '0' is 0x30, the minors of 0.2 and 0.3.
  v[15] = maior == 0 && (menor == ' ' || menor == '0') ? 30 : 50;
  v[16] = 10;
  v[17] = 3;
  v[19] = antigo(fw) ? 40 : fw == ECFSW_FIRMWARE_1_10 || fw == ECFSW_FIRMWARE_1_14 ? 20 : fw == ECFSW_FIRMWARE_1_15 ? 65 : 15;
  v[18] = v[19] != 0 ? 1 : 0;
  v[20] = 10;
  v[21] = 5;
  // With the flag set the model is not asked for, so bytes 3, 10 and 22 stay 0 and byte 16 stays
  // 10.
  if ((ECFSW_flags & ECFSW_FLAG_ASSUME_CHEQUE) != 0) {
    v[8] = 3;
    loga(kLogResultado, "Assumindo cheque.");
  } else {
    r = sw_pagina(kInfo, '1');
    if (r != 0) return r;
    const char m = pos(123);
    const bool g_a_l = m >= 'G' && m <= 'L';
    v[3] = m >= 'H' && m <= 'L' ? '0' : '(';
    // strchr also finds the closing NUL of the list, so a reply too short to hold the model would
    // match without the second test. Models in neither list keep the 2 set above.
    if (std::strchr("CEFGKL", m) != nullptr && m != '\0')
      v[8] = 3;
    else if (m == 'H' || m == 'I' || m == 'J')
      v[8] = 0;
    v[10] = g_a_l ? 1 : 0;
    v[16] = g_a_l ? 20 : 10;
    v[22] = m == 'G' || m == 'K' || m == 'L' ? 1 : 0;
  }
  devolve(v, kTamVersao);
  return 0;
}

// ---- registers ----

// Owner record i as the firmware keeps it: newer firmware one owner per page,
// older firmware two per page with the fields apart.
// An owner record's registration date (DDMMAAhhmm at `data`) is a moment
// of the calendar, or blank in a free registration, whose registrations are
// blank too: a date that is none, or a registered owner without one, would
// reach the caller as another date.
bool dono_inteiro(const std::string& s, std::size_t data) {
  auto branco = [](const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; };
  const std::string d = s.substr(data, 10);
  // The older layout has a filler of '0' from position 43 on. Testing only the first 42 characters
  // keeps that filler from making a free registration look taken.
  if (branco(d)) return branco(s.substr(0, 42));
  unsigned char b[6];
  // The record has no seconds, so "00" completes the twelve digits that are checked as a date and
  // time.
  return rotinas::digitos_data_hora_bcd(b, d.substr(0, 6), d.substr(6, 4) + "00");
}

// Gives one owner as 69 characters with no final NUL, written only after the date has been
// checked. The caller passes the firmware, since the page and the layout depend on it.
int le_proprietario(int i, char* saida, int fw) {
  if (i < 0 || i > 4) return ECFSW_FORA_DA_FAIXA;
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  std::string s;
  std::size_t data = 0;
  if (!antigo(fw)) {
    int r = sw_pagina(kTabela, "HIJKL"[i]);
    if (r != 0) return r;
    s = campo(7, kTamProprietario);
    data = 58;
  } else {
    int r = sw_pagina(kTabela, "AABBC"[i]);
    if (r != 0) return r;
    // The second owner of a page starts 53 positions after the first, the sum of the fields 22 +
    // 21 + 6 + 4. Owner 3 is thus on page B from position 59.
    const int b = i % 2 == 0 ? 6 : 59;
    // The 16 zeros fill what this firmware does not send and bring the record to the same 69
    // characters as the newer layout.
    s = campo(b, 22) + campo(b + 22, 21) + std::string(16, '0') + campo(b + 43, 6) + campo(b + 49, 4);
    data = 59;
  }
  if (!dono_inteiro(s, data)) return ECFSW_RESPOSTA_INVALIDA;
  std::memcpy(saida, s.data(), kTamProprietario);
  return 0;
}

// Builds the 18-byte fabrication record from several pages, in a local array because each page
// replaces the last reply. Any field that does not read as digits ends it before ECFIF_retornado
// receives the record.
int fabricacao() {
  int r = apenas_versao();
  if (r != 0) return r;
  const int fw = ECFIF_versao_firmware;
  int donos = 0;
  for (int i = 0; i < 5; ++i) {
    char registro[kTamProprietario];
    const int lido = le_proprietario(i, registro, fw);
    // An owner whose date is garbled is not a free registration.
    if (lido == ECFSW_RESPOSTA_INVALIDA) return lido;
    // Position 59 falls inside the date in both layouts, which starts at 58 or 59, so a blank
    // there marks the first free registration and ends the count.
    if (lido != 0 || registro[59] == ' ') break;
    ++donos;
  }
  const int livres = 5 - donos;
  r = sw_pagina(kInfo, '1');
  if (r != 0) return r;
  unsigned char f[kTamFabricacao] = {};
  if (!bcd_de(f + 6, 39, 4)) return ECFSW_RESPOSTA_INVALIDA;
  r = sw_pagina(kInfo, antigo(fw) ? '2' : '3');
  if (r != 0) return r;
  // The number is read from its last digit backwards, pair by pair, past
  // whatever separators the printer puts between the digits; a pair whose
  // first character is no digit is no pair of the number.
  int k = 3;
  // For an ending such as "12.34", '3' and '4' give 0x34 in f[3], the point is skipped, and '1'
  // and '2' give 0x12 in f[2]. The extra step back at the end of a turn passes the pair's first
  // digit.
  for (int p = antigo(fw) ? 16 : 19; p >= 1 && k >= 0; --p) {
    const char c = pos(p);
    if (!hexa(c)) continue;
    if (!hexa(pos(p - 1))) return ECFSW_RESPOSTA_INVALIDA;
    f[k--] = static_cast<unsigned char>((digito(pos(p - 1)) * 16 + digito(c)) & 0xFF);
    --p;
  }
  // Fewer than four pairs were found, so the number is incomplete.
  if (k >= 0) return ECFSW_RESPOSTA_INVALIDA;
  // The same four digits are on page 9 for 0.3 and on page G for the newer firmware; for 0.2
  // nothing is asked and the two bytes stay 0.
  if (fw == ECFSW_FIRMWARE_0_3) {
    r = sw_pagina(kInfo, '9');
    if (r != 0) return r;
    if (!bcd_de(f + 4, 114, 4)) return ECFSW_RESPOSTA_INVALIDA;
  } else if (fw != ECFSW_FIRMWARE_0_2) {
    r = sw_pagina(kInfo, 'G');
    if (r != 0) return r;
    if (!bcd_de(f + 4, 14, 4)) return ECFSW_RESPOSTA_INVALIDA;
  }
  f[8] = 0;
  f[9] = static_cast<unsigned char>(livres < 0 ? 0 : livres);
  f[10] = 0x00;
  f[11] = 0x05;
  f[16] = 0x20;
  f[17] = 0x45;
  devolve(f, kTamFabricacao);
  loga(kLogEntrada,
       "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x CRO=%02x%02x CRZ=%02x%02x FAB=%02x%02x%02x%02x.", f[8],
       f[9], f[10], f[11], f[16], f[17], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return 0;
}

int le_fabricacao() {
  loga(kLogEntrada, "le_fabricacao()...");
  // Cleared first so that an earlier failure is not left pending; 7 then marks this reading as the
  // one to repeat.
  ECFSWAUX_o_que_repetir = 0;
  int r = fabricacao();
  if (r != 0) ECFSWAUX_o_que_repetir = 7;
  return r;
}

// Turns the reply of the state command into the state number operations go by. It does not return
// while the printer fails to answer, so a caller may wait here for as long as that lasts.
int le_estado(unsigned char* estado) {
  if (estado == nullptr) return ECFSW_ERRO_ARGUMENTO;
  loga(kLogEntrada, "Estad()...");
  // The firmware first: reading it may take commands of its own.
  uint16_t fw = 0;
  // Done before the state command, since commands sent after it would overwrite the reply read
  // below.
  sw_firmware(&fw);
  bool avisou = false;
  // The state decides what an operation does next: it is read until the
  // printer answers, the POS showing why it waits.
  while (ECFSW_exec(kEstado) != 0) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo estado ECF");
    avisou = true;
    ECFSW_dorme(5);
  }
  if (avisou) ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  const bool velho = antigo(fw);
  const int p_dia = velho ? 123 : 121, p_marca = velho ? 5 : 8, p_texto = velho ? 6 : 9;
  unsigned char e = 0;
  // Only for newer firmware: in the older one position 123 is the day flag, where 'S' means
  // something else. From 1.10 on, a 'C' mark overrides the 'S' and the state is worked out below.
  if (!velho && pos(123) == 'S' && (pos(8) != 'C' || fw < ECFSW_FIRMWARE_1_10)) {
    e = 5;
  } else {
    bool dia = true;
    // Firmware 0.2 is not asked for the flag and counts as having the day open. For the others,
    // any letter but N, F or S makes the reply invalid.
    if (fw != ECFSW_FIRMWARE_0_2) {
      const char c = pos(p_dia);
      if (c == 'N' || c == 'F')
        dia = true;
      else if (c == 'S')
        dia = false;
      else
        return ECFSW_RESPOSTA_INVALIDA;
    }
    // Always eight characters, so the names compared below carry their blanks; a text shorter than
    // that would never match.
    const std::string t = campo(p_texto, 8);
    if (pos(p_marca) == 'C' || t == "        ")
      e = dia ? 2 : 1;
    else if (t == "CANCELOU")
      e = 2;
    else if (t == "N.FISCAL")
      e = velho && SWLOCAL_d.documento_antigo == 1 ? 5 : 4;
    else if (t == "REDUCAO ")
      e = 12;
    else if (t == "LEIT. X " || t == "LEIT. MF")
      e = dia ? 9 : 11;
    else if (t == " VENDAS ")
      e = 3;
    else
      e = 13;
  }
  loga(kLogResultado, "Estad=%u.", e);
  *estado = e;
  return 0;
}

// Gathers version, fabrication, date, counters, model, state and brand into one 100-byte record.
// Several of these readings leave their result in ECFIF_retornado, so each one is copied into the
// record before the next is made.
int le_configuracao(unsigned char* destino) {
  if (destino == nullptr) return ECFSW_ERRO_ARGUMENTO;
  loga(kLogEntrada, "le_configuracao()...");
  Lendo lendo;
  // Built apart and copied whole: a failed read leaves the caller's record.
  unsigned char cfg[kTamCfg] = {};
  // Forgetting the known version makes versao() ask the printer again, so another printer on the
  // line is noticed.
  ECFIF_versao_firmware = 0;
  ECFSW_versao_real = 0;
  int r = versao();
  if (r != 0) return r;
  std::memcpy(cfg + 2, ECFIF_retornado, static_cast<std::size_t>(ECFIF_tam_retorno < kTamVersao ? ECFIF_tam_retorno : kTamVersao));
  const uint16_t codigo = static_cast<uint16_t>(cfg[2] * 256 + cfg[3]);
  // The first two bytes hold the version as a native 16-bit number, beside the separate major and
  // minor in bytes 2 and 3. memcpy avoids any demand on alignment.
  std::memcpy(cfg, &codigo, sizeof codigo);
  r = le_fabricacao();
  if (r != 0) return r;
  std::memcpy(cfg + 26, ECFIF_retornado,
              static_cast<std::size_t>(ECFIF_tam_retorno < kTamFabricacao ? ECFIF_tam_retorno : kTamFabricacao));
  r = sw_pagina(kInfo, '1');
  if (r != 0) return r;
  // Everything taken from this page as digits is checked here, before the two lines below pack
  // positions 2 to 4 without a test of their own.
  if (!digitos_em(2, 3) || !bcd_de(cfg + 47, 6, 6) || !rotinas::data_bcd_valida(cfg + 47) || !bcd_de(cfg + 51, 12, 4))
    return ECFSW_RESPOSTA_INVALIDA;
  // Three digits go into two bytes: "012" becomes 0x00 and 0x12.
  cfg[44] = static_cast<unsigned char>(pos(2) & 0x0F);
  cfg[45] = bcd_em(3);
  // The printer gives four digits of this counter; the zero byte in front makes it six, as the log
  // line shows it.
  cfg[50] = 0;
  char* modelo = reinterpret_cast<char*>(cfg + 74);
  // Taken now because le_estado() sends commands that replace this page.
  modelo[0] = pos(123);
  ecfaux::ecfaux_completa_com_brancos(modelo, 20);
  cfg[94] = 0;
  r = le_estado(cfg + 46);
  if (r != 0) return r;
  const int fw = ECFIF_versao_firmware;
  char* marca = reinterpret_cast<char*>(cfg + 53);
  if (antigo(fw)) {
    std::memcpy(marca, "SWEDA", 5);
  } else {
    r = sw_pagina(kInfo, '3');
    if (r != 0) return r;
    // Up to five characters, fewer in a short answer; the field is then filled with blanks to 20
    // and closed with a NUL.
    std::string m = sw_trecho(6, 10);
    std::memcpy(marca, m.data(), m.size());
  }
  ecfaux::ecfaux_completa_com_brancos(marca, 20);
  cfg[73] = 0;
  // The number of flags the command takes depends on the firmware: two for 0.2, three for 0.3,
  // five for 1.14 and four for the rest.
  const char* bandeiras = fw == ECFSW_FIRMWARE_0_2   ? "NS"
                          : fw == ECFSW_FIRMWARE_0_3 ? "NSS"
                          : fw == ECFSW_FIRMWARE_1_14 ? "NSSNS"
                                                      : "NSSN";
  ECFSW_exec_argum(kConfiguracao, bandeiras);
  loga(kLogEntrada, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", cfg[2], marca, modelo,
       cfg[44], cfg[45], cfg[47], cfg[48], cfg[49], cfg[50], cfg[51], cfg[52], cfg[46]);
  std::memcpy(destino, cfg, kTamCfg);
  return 0;
}

// The fifteen rates are spread over three pages: 0 to 3, 4 to 10 and 11 to 14. On newer firmware
// rate 5 is the second of page 4, so its code is at 6 + 7 = 13 and its value at 16.
int le_aliquota(int i, char* saida) {
  if (i < 0 || i > 14) return ECFSW_FORA_DA_FAIXA;
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  uint16_t fw = 0;
  sw_firmware(&fw);
  const int passo = antigo(fw) ? 16 : 7;
  const char pagina = i <= 3 ? '3' : i <= 10 ? '4' : '5';
  const int k = i <= 3 ? i : i <= 10 ? i - 4 : i - 11;
  const int p = (pagina == '3' ? 47 : 6) + passo * k;
  int r = sw_pagina(kTabela, pagina);
  if (r != 0) return r;
  const std::string codigo = campo(p, 3);
  const std::string taxa = campo(antigo(fw) ? p + 8 : p + 3, 4);
  // Checked before anything is written to the output; a rate missing from a short answer comes as
  // blanks and fails here too.
  if (taxa.find_first_not_of("0123456789") != std::string::npos) return ECFSW_RESPOSTA_INVALIDA;
  // The output is ten bytes holding two strings: the code with its NUL, then the rate from byte 4,
  // where "1800" becomes "18.00".
  std::memcpy(saida, codigo.data(), 3);
  saida[3] = '\0';
  saida[4] = taxa[0];
  saida[5] = taxa[1];
  saida[6] = '.';
  saida[7] = taxa[2];
  saida[8] = taxa[3];
  saida[9] = '\0';
  return 0;
}

// Gives a payment form's name as 16 characters and a NUL, so the output needs 17 bytes. Forms 10
// to 19 are read only from firmware 1.15.
int le_forma_de_pagamento(int i, char* saida) {
  if (i < 0 || i > 19) return ECFSW_FORA_DA_FAIXA;
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  int r = apenas_versao();
  if (r != 0) return r;
  const int fw = ECFIF_versao_firmware;
  if (i > 9 && fw != ECFSW_FIRMWARE_1_15) return ECFSW_FORA_DA_FAIXA;
  const bool v1 = fw == ECFSW_FIRMWARE_1_0 || fw == ECFSW_FIRMWARE_1_A;
  char pagina;
  int inicio;
  if (i <= 2) {
    pagina = '5';
    // The first three names share page 5 with other data, so their positions are listed: 15 apart
    // up to 1.A and 16 apart after it.
    static constexpr int kAntigo[] = {70, 85, 100}, kV1[] = {34, 49, 64}, kNovo[] = {35, 51, 67};
    inicio = antigo(fw) ? kAntigo[i] : v1 ? kV1[i] : kNovo[i];
  } else if (i <= 9) {
    pagina = '6';
    inicio = antigo(fw) || v1 ? 6 + 15 * (i - 3) : 7 + 16 * (i - 3);
  } else {
    pagina = i <= 14 ? 'Q' : 'R';
    // Five names to a page: form 17 is the third of page R, at 7 + 16 * 2 = 39.
    inicio = 7 + 16 * ((i - 10) % 5);
  }
  r = sw_pagina(kTabela, pagina);
  if (r != 0) return r;
  std::string nome = campo(inicio, 16);
  if (std::strchr("'(),-.:;=?", nome[0]) != nullptr) nome[0] = '_';
  auto fora = [](char c) { return static_cast<unsigned char>(c) < '!' || static_cast<unsigned char>(c) > 'z'; };
  int pulados = 0;
  while (pulados < 15 && fora(nome[static_cast<std::size_t>(pulados)])) ++pulados;
  int copiados = 0;
  // Only the first 15 characters count, since where names are 15 apart the sixteenth belongs to
  // the next one. Two characters skipped at the start leave 13 copied and 3 blanks after them; a
  // blank name gives 16 blanks.
  while (pulados + copiados < 15 && copiados < 16) {
    saida[copiados] = nome[static_cast<std::size_t>(pulados + copiados)];
    ++copiados;
  }
  std::memset(saida + copiados, ' ', static_cast<std::size_t>(16 - copiados));
  saida[16] = '\0';
  return 0;
}

int le_cnf(int i, char* saida) {
  uint16_t fw = 0;
  sw_firmware(&fw);
  const bool velho = antigo(fw);
  if (velho ? (i < 10 || i > 29) : (i < 0 || i > 49)) return ECFSW_FORA_DA_FAIXA;
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  // Turns the index into a place in the table, eight entries to a page. On newer firmware entry 9
  // is place 11: page 8, the fourth there, at 6 + 15 * 3 = 51. The highest index, 49, gives place
  // 51, still on page D.
  const int s = velho ? i - 10 : i + 2;
  int r = sw_pagina(kTabela, "789ABCD"[s / 8]);
  if (r != 0) return r;
  std::memcpy(saida, campo(6 + 15 * (s % 8), 15).data(), 15);
  return 0;
}

// Splits the 15 characters of le_cnf() into a sign and a name: byte 0 is 1 for '-', bytes 1 to 16
// are the name with blanks, byte 17 the NUL. An '&' entry gets a blank name, and any other type
// answers as out of range.
int le_cnf_interface(int i, unsigned char* saida) {
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  char bruto[15];
  int r = le_cnf(i, bruto);
  if (r != 0) return r;
  const char tipo = bruto[0];
  if (tipo != ' ' && tipo != '+' && tipo != '-' && tipo != '&') return ECFSW_FORA_DA_FAIXA;
  saida[0] = tipo == '-' ? 1 : 0;
  if (tipo == '&') {
    std::memset(saida + 1, ' ', 16);
  } else {
    std::memcpy(saida + 1, bruto + 1, 14);
    saida[15] = ' ';
    saida[16] = ' ';
  }
  saida[17] = '\0';
  return 0;
}

// ---- payment forms from a file ----

constexpr int kTamNome = 16;
// The printer keeps 15 characters of a form's name: a longer one in the
// file is left out, not programmed as another name.
constexpr int kTamNomeProgramado = kTamNome - 1;

// The file's forms, entry k - 1 for the key "kk=": 0 with at least one, 2 no
// file, 3 no section, 4 no key.
int le_formas_do_arquivo(const char* caminho, std::vector<std::string>& formas) {
  if (caminho[0] == '\0') return ECFSW_ERRO_ARGUMENTO;
  std::FILE* f = std::fopen(caminho, "r");
  if (f == nullptr) return ECFSW_ERRO_ARGUMENTO;
  char linha[256];
  long depois_da_secao = 0;
  int r = ecfaux::ecfaux_procura_linha(f, 0, "[FORMAS DE PAGAMENTO]", linha, sizeof linha, &depois_da_secao);
  if (r != 0) {
    std::fclose(f);
    return ECFSW_CFG_SEM_SECAO;
  }
  bool achou = false;
  // The size of the vector given by the caller sets how many keys are looked for. Each search
  // starts again just after the section's title, so the order of the keys in the file does not
  // matter, and a missing key leaves its entry empty.
  for (std::size_t k = 1; k <= formas.size(); ++k) {
    formas[k - 1].clear();
    char chave[8];
    std::snprintf(chave, sizeof chave, "%02zu=", k);
    long proxima = 0;
    if (ecfaux::ecfaux_procura_linha(f, depois_da_secao, chave, linha, sizeof linha, &proxima) != 0) continue;
    char valor[kTamNome + 1];
    if (ecfaux::ecfaux_pega_valor_da_linha(chave, linha, valor, kTamNomeProgramado) != 0) continue;
    formas[k - 1] = valor;
    // Filled to 16 characters, the width le_forma_de_pagamento() returns, so that the two names
    // can be compared directly.
    formas[k - 1].resize(kTamNome, ' ');
    achou = true;
  }
  std::fclose(f);
  return achou ? 0 : ECFSW_CFG_SEM_FORMAS;
}

// Programs the forms of the file in one command. The names go through three steps: read from the
// file, dropped when the printer already has them on 1.A and later, then joined into the argument.
int le_arquivo_cfg(const char* caminho) {
  const int fw = [] {
    uint16_t c = 0;
    sw_firmware(&c);
    return c;
  }();
  const std::size_t n = fw == ECFSW_FIRMWARE_1_15 ? 20 : 10;
  // No memory for these ends the call through the export's guard with 1.
  std::vector<std::string> arquivo(n), impressora;
  std::string argumento;
  int r = le_formas_do_arquivo(caminho != nullptr ? caminho : kArquivoFormas, arquivo);
  if (r != 0) return r;
  for (std::size_t i = 0; i < n; ++i) {
    char nome[kTamNome + 1];
    if (le_forma_de_pagamento(static_cast<int>(i), nome) != 0) break;
    impressora.emplace_back(nome);
  }
  // Firmware 1.A and later refuse a form the printer already has.
  if (fw >= ECFSW_FIRMWARE_1_A) {
    for (auto& a : arquivo) {
      if (a.empty()) continue;
      for (const auto& p : impressora)
        if (!p.empty() && p[0] != ' ' && p == a) {
          a.clear();
          break;
        }
    }
  }
  for (const auto& a : arquivo) {
    if (a.empty()) continue;
    // From 1.A on each form takes 16 characters, the 'S' and 15 of the name; before that, just the
    // 15.
    if (fw >= ECFSW_FIRMWARE_1_A) argumento += 'S';
    std::string nome = a.substr(0, kTamNomeProgramado);
    if (nome[0] == ' ') nome[0] = '.';
    argumento += nome;
  }
  return ECFSW_programa_forma_pagamento(argumento.c_str());
}

}  // namespace
}  // namespace sweda

using namespace sweda;

namespace {
// What the exports answer when an exception ends the reading, so that none crosses into the
// caller.
constexpr int kFalha = ECFSW_TEMPO_ESGOTADO;
}

int ECFIF_apenas_versao(void) { return yv::guard(kFalha, apenas_versao); }

// The readings that answer in ECFIF_retornado leave it as it was when they
// fail: every command on the way leaves its own answer there.
template <typename F>
int no_retornado(F&& leitura) {
  // The buffer and its length are saved before the reading runs, and its result then decides which
  // contents stay.
  quadro_serial::RetornadoGuardado guardado(ECFIF_retornado, sizeof ECFIF_retornado, &ECFIF_tam_retorno);
  return guardado.feito(leitura());
}

int ECFIF_versao(void) { return yv::guard(kFalha, [] { return no_retornado(versao); }); }

// Not wrapped like the two readings that answer in ECFIF_retornado: its result goes to the
// caller's record, and the buffer is left with whatever the commands on the way put there.
int ECFIF_le_configuracao(unsigned char* registro) {
  return yv::guard(kFalha, [&] { return le_configuracao(registro); });
}

int ECFIF_le_fabricacao(void) { return yv::guard(kFalha, [] { return no_retornado(le_fabricacao); }); }

int ECFSW_le_proprietario(int i, char* saida) {
  return yv::guard(kFalha, [&] {
    uint16_t fw = 0;
    sw_firmware(&fw);
    return le_proprietario(i, saida, fw);
  });
}

int ECFSW_le_aliquota(int i, char* saida) {
  return yv::guard(kFalha, [&] { return le_aliquota(i, saida); });
}

int ECFIF_le_forma_de_pagamento(int i, char* saida) {
  return yv::guard(kFalha, [&] { return le_forma_de_pagamento(i, saida); });
}

int ECFSW_le_cnf(int i, char* saida) {
  return yv::guard(kFalha, [&] { return le_cnf(i, saida); });
}

int ECFIF_le_cnf(int i, unsigned char* saida) {
  return yv::guard(kFalha, [&] { return le_cnf_interface(i, saida); });
}

int ECFSW_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(kFalha, [&] { return le_estado(estado); });
}

int ECFSW_le_arquivo_CFG(const char* caminho) {
  return yv::guard(static_cast<int>(ECFSW_RECUSADO), [&] { return le_arquivo_cfg(caminho); });
}

int ECFSW_programa_forma_pagamento(const char* texto) {
  // A null or empty text ends here, with no command sent.
  if (texto == nullptr || texto[0] == '\0') return ECFSW_ERRO_ARGUMENTO;
  return ECFSW_exec_argum(kProgramaForma, texto);
}

// The Daruma driver's answers to the POS's questions: the information codes
// over a cache of the framework's counter and total blocks, the tax-rate
// positions, the non-fiscal and payment-form names, the version,
// fabrication and configuration records, the state, the sensors, the
// periodic check, the free day of the fiscal memory and the rounding mode.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "alloc.h"
#include "auxiliares.hpp"
#include "bin.h"
#include "daruma2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace daruma2 {

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;
using quadro2::Prefixo;

constexpr int kNaoSuportado = ECFIF_NAO_SUPORTADO;
constexpr int kErroArgumento = ECFIF_ERRO_ARGUMENTO;
constexpr int kSemRegistros = ECFIF_SEM_MAIS_REGISTROS;
constexpr int kRepeteFabricacao = 24, kRepeteVersao = 33;
// What an information answer may hold, its NUL included.
constexpr std::size_t kTamInfo = 97;

// ---- The information cache ----

// Blocks of the framework's answers that several codes slice: flags, then
// A (information 20) at 1, B (21) at 12, C (22) at 78, D (4 and 5) at 102
// and 141, E (3) at 180, and the tax-rate records of positions 0..15.
constexpr int kTamCache = 768;
// Bits of the cache's first byte, one for each block. Each is a power of two, so blocks loaded at
// different moments keep their own mark in that byte.
constexpr int kBlocoA = 1, kBlocoB = 2, kBlocoC = 4, kBlocoD = 8, kBlocoE = 16;
// Each block begins where the one before it ends: 1+11=12, 12+66=78, 78+24=102, 102+39=141,
// 141+39=180, 180+364=544. The sixteen rate entries of 14 bytes close the buffer at 544+224=768,
// which is kTamCache. A size changed here moves everything after it. A rate entry is one mark byte
// and a copy of the record, so sizeof(FPDARUMA2_aliquota) must stay within 13.
constexpr int kPosA = 1, kTamA = 11, kPosB = 12, kTamB = 66, kPosC = 78, kTamC = 24, kPosD1 = 102, kPosD2 = 141,
              kTamD = 39, kPosE = 180, kTamE = 364, kPosAliquotas = 544, kTamEntradaAliquota = 14;
// Width of one total in blocks D and E: each half of D holds 3 of them (39 characters) and E holds
// 28 (364).
constexpr int kCampoTotal = 13;
constexpr int kPausaRepeticao = 110, kModoLogRepeticao = 127;

// Null until garante_cache asks for it. The block flags and the rate marks are read with no
// clearing in this code, so a new buffer has to arrive filled with zeros.
unsigned char* drm_cache_info = nullptr;

// Its destructor runs with the other static objects at the end of the program and gives the cache
// back.
struct LiberaCache {
  ~LiberaCache() { drm_cache_libera(); }
} g_libera_cache;

// Goes before any use of drm_cache_info, since the pointer may be null at the start or after
// drm_cache_libera. It is called again with blocks already loaded, so the loaders count on an
// existing buffer being kept as it is.
bool garante_cache() { return YALLOC_alocou(reinterpret_cast<void**>(&drm_cache_info), kTamCache) != 0; }

// `tamanho` characters of the cache from pos, up to a NUL.
std::string fatia(int pos, int tamanho) {
  const char* p = reinterpret_cast<const char*>(drm_cache_info + pos);
  // The length is bounded because a block that fills its space has no NUL of its own: the next
  // block starts right after it.
  return std::string(p, strnlen(p, static_cast<std::size_t>(tamanho)));
}

// A counter or total of a block: all its digits, or the answer's failure.
int numero_do_bloco(int pos, int tamanho, std::string& saida) {
  const std::string t = fatia(pos, tamanho);
  // A field with fewer digits or another character in it is refused, and `saida` then keeps what
  // it had.
  if (!quadro2::ecfaux_digitos_exatos(t, static_cast<std::size_t>(tamanho))) {
    loga(kLogBruto, "cache[%d,%d][%s]?", pos, tamanho, t.c_str());
    return ECFIF_RESPOSTA_CURTA;
  }
  saida = t;
  return 0;
}

// Stores the answer's characters (at most tamanho, zero-filled) at pos.
void guarda(int pos, int tamanho, const char* texto) {
  // The zeros go first so that a text shorter than the space leaves nothing of an earlier one
  // behind it.
  std::memset(drm_cache_info + pos, 0, static_cast<std::size_t>(tamanho));
  std::memcpy(drm_cache_info + pos, texto, strnlen(texto, static_cast<std::size_t>(tamanho)));
}

// A block's answer is its fields side by side: one character more or less
// moves every field after it, so an answer of another length is none.
int bloco_inteiro(int numero, const char* b, int tamanho) {
  if (std::strlen(b) == static_cast<std::size_t>(tamanho)) return 0;
  loga(kLogBruto, "info(%d)[%s]?", numero, b);
  return ECFIF_RESPOSTA_CURTA;
}

// A block read through le_info_com_repeticao.
int carrega_repetindo(int bandeira, int pos, int tamanho, int numero, int iguais) {
  if (!garante_cache()) return FPDARUMA2_SEM_MEMORIA;
  // A block already marked costs no talk with the printer. It stays valid until drm_cache_libera,
  // so figures may lag behind the printer unless the caller asks for a new reading.
  if ((drm_cache_info[0] & bandeira) != 0) return 0;
  std::string b(kTamResposta, '\0');
  int r = le_info_com_repeticao(b.data(), static_cast<int>(b.size()), numero, kModoLogRepeticao, iguais,
                                kPausaRepeticao);
  if (r == 0) r = bloco_inteiro(numero, b.c_str(), tamanho);
  if (r != 0) return r;
  guarda(pos, tamanho, b.c_str());
  // The mark is set after the data is in place. A failed or misshapen answer returns before this
  // point, so the next call asks the printer again.
  drm_cache_info[0] |= static_cast<unsigned char>(bandeira);
  return 0;
}

// Loaders of blocks A, B and C. They share the signature int(), which lets the lambdas of
// `responde` receive one as an argument and slice the block afterwards. The last number is handed
// to le_info_com_repeticao as `iguais`.
int drm_cache_contadores() { return carrega_repetindo(kBlocoA, kPosA, kTamA, 20, 2); }
int drm_cache_contadores_documentos() { return carrega_repetindo(kBlocoB, kPosB, kTamB, 21, 5); }
int drm_cache_contadores_diversos() { return carrega_repetindo(kBlocoC, kPosC, kTamC, 22, 2); }

// Block D comes in two answers under one flag. Nothing is stored until both are whole, so a
// failure of the second also discards the first and the two halves come from the same attempt.
int drm_cache_totais_operacoes() {
  if (!garante_cache()) return FPDARUMA2_SEM_MEMORIA;
  if ((drm_cache_info[0] & kBlocoD) != 0) return 0;
  std::string b(kTamResposta, '\0'), c(kTamResposta, '\0');
  int r = drm_le_info(b.data(), static_cast<int>(b.size()), 4, -1);
  if (r == 0) r = bloco_inteiro(4, b.c_str(), kTamD);
  if (r == 0) r = drm_le_info(c.data(), static_cast<int>(c.size()), 5, -1);
  if (r == 0) r = bloco_inteiro(5, c.c_str(), kTamD);
  if (r != 0) return r;
  guarda(kPosD1, kTamD, b.c_str());
  guarda(kPosD2, kTamD, c.c_str());
  drm_cache_info[0] |= kBlocoD;
  return 0;
}

// One answer of 364 characters, 28 totals side by side. Its first sixteen totals are indexed by
// tax-rate position, as drm_procura_aliquota does.
int drm_cache_totais_parciais() {
  if (!garante_cache()) return FPDARUMA2_SEM_MEMORIA;
  if ((drm_cache_info[0] & kBlocoE) != 0) return 0;
  std::string b(kTamResposta, '\0');
  int r = drm_le_info(b.data(), static_cast<int>(b.size()), 3, -1);
  if (r == 0) r = bloco_inteiro(3, b.c_str(), kTamE);
  if (r != 0) return r;
  guarda(kPosE, kTamE, b.c_str());
  drm_cache_info[0] |= kBlocoE;
  return 0;
}

// ---- Texts of the answers ----

// The accent-free copy of n characters.
std::string texto_info(const std::string& origem, int n) {
  // One character more than n leaves room for the final NUL; the string is then cut back to the
  // text's real length.
  std::string d(static_cast<std::size_t>(n) + 1, '\0');
  ecfaux_copia_texto_info(d.data(), origem.c_str(), n);
  d.resize(std::strlen(d.c_str()));
  return d;
}

// The text of a BIN8 operation on two decimal texts.
std::string bin8(const std::string& a, const std::string& b, void (*op)(BIN8*, const BIN8*, const BIN8*)) {
  // The operation receives the result first and then the operands in the order given, which
  // matters to a subtraction. The returned std::string is built before the local `t` goes away.
  BIN8 x, y, z;
  _ato8(&x, a.c_str());
  _ato8(&y, b.c_str());
  op(&z, &x, &y);
  char t[32];
  return _8toa(t, &z);
}

// DDMMYYYYhhmmss as YYYYMMDDhhmmss.
std::string data_invertida(std::string t) {
  // The padding guarantees 14 characters, so the slices exist even for a date with no time.
  // "25122023101530" becomes "20231225101530"; "25122023" becomes "20231225" and six blanks.
  t.resize(14, ' ');
  return t.substr(4, 4) + t.substr(2, 2) + t.substr(0, 2) + t.substr(8, 6);
}

const char* codigo_modelo() {
  // Indexed by the model itself, with a filler at 0. Models 9 and 10 share the code "15", and a
  // model outside 1..10 answers "00".
  static constexpr const char* kCodigos[] = {"00", "02", "08", "09", "10", "11", "12", "13", "14", "15", "15"};
  const int m = FPDARUMA2_modelo_ecf;
  return m >= 1 && m <= 10 ? kCodigos[m] : "00";
}

// An exact match on the six digits of information 83: "010200" gives "02", while "010000" and
// "010100" both give "01". A version outside the table gives "00", not an error.
const char* codigo_versao(const std::string& v) {
  static constexpr const char* kVersoes[][2] = {{"010000", "01"}, {"010100", "01"}, {"010200", "02"},
                                               {"010300", "03"}, {"010400", "04"}, {"010500", "05"}};
  for (const auto& e : kVersoes)
    if (v == e[0]) return e[1];
  return "00";
}

// A read of information n cut at `corte`, the session open.
int info(int numero, std::size_t corte, std::string& saida) { return le_info_texto(numero, corte, saida); }

// ---- Tax-rate positions ----

constexpr int kPosicoesLidas = 16, kPosicoes = 22;
// Sixteen entries of five characters: one for the kind and four for the rate.
constexpr std::size_t kTamTabelaAliquotas = 80;

// Positions 0..15 come from the printer's table, 16..21 are fixed names with rate "00.00", and
// from 22 on the answer is kSemRegistros. drm_procura_aliquota relies on that last code to end its
// scan.
int le_tributacao(int indice, FPDARUMA2_aliquota* registro) {
  Prefixo p("le_trib", indice);
  if (registro == nullptr) return kErroArgumento;
  // Built apart and handed over whole: a failed reading leaves the caller's
  // record as it was.
  FPDARUMA2_aliquota lido{};
  FPDARUMA2_aliquota* reg = &lido;
  if (indice < 0 || indice >= kPosicoes) {
    loga(kLogBruto, "%s r=%d.", p.texto, kSemRegistros);
    return kSemRegistros;
  }
  // The fixed positions need no session and no reading: position 16 is "F1" and position 21 is
  // "NS1".
  if (indice >= kPosicoesLidas) {
    struct Fixa {
      uint8_t tipo;
      const char* nome;
    };
    static constexpr Fixa kFixas[] = {{QUADRO2_ALIQUOTA_F, "F1"},     {QUADRO2_ALIQUOTA_I, "I1"},
                                      {QUADRO2_ALIQUOTA_N, "N1"},     {QUADRO2_ALIQUOTA_ISS_F, "FS1"},
                                      {QUADRO2_ALIQUOTA_ISS_I, "IS1"}, {QUADRO2_ALIQUOTA_ISS_N, "NS1"}};
    const Fixa& f = kFixas[indice - kPosicoesLidas];
    reg->tipo = f.tipo;
    yv::copy_text(reg->nome, sizeof reg->nome, f.nome);
    yv::copy_text(reg->taxa, sizeof reg->taxa, "00.00");
  } else {
    std::string a;
    int r = le_info_inteira(125, a);
    if (r != 0) return p.falha(r);
    // Sixteen entries side by side: an answer of another length has moved
    // them, and a rate is its four digits. No answer at all is a table with
    // nothing programmed.
    if (a.empty()) a.assign(kTamTabelaAliquotas, ' ');
    // Position 2 takes characters 10..14. "01800" there gives the kind ICMS, the name "T1800" and
    // the rate "18.00"; "10500" gives ISS, "S0500" and "05.00". An answer of the wrong length
    // yields an empty entry, which the test below turns into a failure.
    const std::string e = a.size() == kTamTabelaAliquotas ? a.substr(static_cast<std::size_t>(indice) * 5, 5) : "";
    // A first character other than '0' or '1' means a vacant position, which is a valid record and
    // not an error. Only a programmed entry has its four digits checked.
    const bool programada = !e.empty() && (e[0] == '0' || e[0] == '1');
    if (e.empty() || (programada && !quadro2::ecfaux_digitos_exatos(e.substr(1), 4))) {
      loga(kLogBruto, "%s[%s]?", p.texto, a.c_str());
      return p.falha(ECFIF_RESPOSTA_CURTA);
    }
    if (programada) {
      reg->tipo = e[0] == '0' ? QUADRO2_ALIQUOTA_ICMS : QUADRO2_ALIQUOTA_ISS;
      std::snprintf(reg->nome, sizeof reg->nome, "%c%s", e[0] == '0' ? 'T' : 'S', e.substr(1, 4).c_str());
      std::snprintf(reg->taxa, sizeof reg->taxa, "%s.%s", e.substr(1, 2).c_str(), e.substr(3, 2).c_str());
    } else {
      // Name and rate stay empty, since `lido` began zeroed.
      reg->tipo = QUADRO2_ALIQUOTA_VAZIA;
      loga(kLogBruto, "%s r=%d.", p.texto, 0);
    }
  }
  loga(kLogSaida, "%s%d %s %s%%.", p.texto, reg->tipo, reg->nome, reg->taxa);
  *registro = lido;
  return 0;
}

// The record of position i, from the cache for positions 0..15.
int registro_da_posicao(int i, FPDARUMA2_aliquota* reg) {
  // The cache has room for sixteen entries; the positions past them are constants and gain nothing
  // from it.
  if (i >= kPosicoesLidas) return le_tributacao(i, reg);
  // Position 3, for example, has its mark at 544+3*14=586 and its record from 587 on. The caller
  // must have made sure of the cache already, as nothing here checks the pointer.
  unsigned char* e = drm_cache_info + kPosAliquotas + i * kTamEntradaAliquota;
  if (e[0] == 0) {
    int r = le_tributacao(i, reg);
    if (r != 0) return r;
    std::memcpy(e + 1, reg, sizeof *reg);
    // Marked after a good reading, so a failure is not remembered and the position is asked for
    // again next time.
    e[0] = 1;
  }
  std::memcpy(reg, e + 1, sizeof *reg);
  return 0;
}

// The partial total of the n-th position of the kind: ICMS position n, or
// the n-th ISS position.
int drm_procura_aliquota(int tipo, int n, std::string& saida) {
  // The scan below points straight into the cache, so the buffer must exist before the first
  // position is looked at.
  if (!garante_cache()) return FPDARUMA2_SEM_MEMORIA;
  int vistas = 0;
  // The loop has no bound of its own: at position 22 registro_da_posicao fails with kSemRegistros,
  // and that is the answer for a rate that was not found.
  for (int i = 0;; ++i) {
    FPDARUMA2_aliquota reg;
    int r = registro_da_posicao(i, &reg);
    if (r != 0) return r;
    bool acha = false;
    // The two kinds count differently. For ICMS, n is the position itself, so an ISS rate sitting
    // there means not found. For ISS, n counts the ISS positions alone: with kinds T, S, T, S in
    // positions 0..3, n=1 stops at position 3, whose total starts at 180+13*3=219.
    if (tipo == QUADRO2_ALIQUOTA_ICMS)
      acha = reg.tipo == QUADRO2_ALIQUOTA_ICMS && i == n;
    else if (reg.tipo == QUADRO2_ALIQUOTA_ISS)
      acha = vistas++ == n;
    if (!acha) continue;
    if ((r = drm_cache_totais_parciais()) != 0) return r;
    return numero_do_bloco(kPosE + kCampoTotal * i, kCampoTotal, saida);
  }
}

// Field k of block E.
int campo_e(int k, std::string& saida) {
  // Block E is loaded on first use. Field 16, the first one after the sixteen rate positions,
  // starts at 180+13*16=388.
  int r = drm_cache_totais_parciais();
  if (r == 0) r = numero_do_bloco(kPosE + kCampoTotal * k, kCampoTotal, saida);
  return r;
}

// A sum of block D's fields (1..3) of both halves, or the second half alone.
int campo_d(int campo, bool so_segunda, std::string& saida) {
  int r = drm_cache_totais_operacoes();
  if (r != 0) return r;
  std::string a, b;
  // Field 2, for example, is at 102+13=115 in the first half and at 141+13=154 in the second. Both
  // are checked even when only the second is wanted, so a bad first half fails that request too.
  if ((r = numero_do_bloco(kPosD1 + kCampoTotal * (campo - 1), kCampoTotal, a)) != 0 ||
      (r = numero_do_bloco(kPosD2 + kCampoTotal * (campo - 1), kCampoTotal, b)) != 0)
    return r;
  // The second half alone goes through the same sum, with "0" in place of the first, so both kinds
  // of answer leave in the text form that _8toa gives.
  saida = bin8(so_segunda ? "0" : a, b, _8soma);
  return 0;
}

// The open non-fiscal receipt is a withdrawal or a supply.
bool cnf_eh_sangria_ou_suprimento() {
  // Judged by the driver's own record of the open document, not by asking the printer. Code 51 and
  // drm_le_estado both depend on that record being current.
  const uint32_t i = ecflocal_d.rep_indice_cnf;
  return ecflocal_d.doc_aberto == quadro2::kNaoFiscal && (i == 1 || i == 2);
}

// Translates an information code into a printer reading, a slice of the cache or a constant. Some
// codes fill `saida` and only then meet a failure, so its content counts only when the result is
// 0. The lambdas share the scratch string `a`.
int responde(int codigo, std::string& saida) {
  std::string a, b;
  int r;
  // Text answers: the reading is cut at `corte` and n characters are copied without accents.
  // `norma` differs in using normalizado for the copy.
  auto cortado = [&](int numero, std::size_t corte, int n) {
    int x = info(numero, corte, a);
    if (x == 0) saida = texto_info(a, n);
    return x;
  };
  auto norma = [&](int numero, std::size_t corte, int n) {
    int x = info(numero, corte, a);
    if (x == 0) saida = normalizado(a.c_str(), n);
    return x;
  };
  // A grand total: its 18 digits, read whole.
  auto repetido = [&](int numero, int iguais) {
    std::string t(kTamResposta, '\0');
    int x = le_info_com_repeticao(t.data(), static_cast<int>(t.size()), numero, kModoLogRepeticao, iguais,
                                  kPausaRepeticao);
    t.resize(std::strlen(t.c_str()));
    // The digits are examined after a good reading only, so that the printer's own error code is
    // not replaced by a short answer.
    if (x == 0 && !quadro2::ecfaux_digitos_exatos(t, 18)) x = ECFIF_RESPOSTA_CURTA;
    if (x == 0) saida = t;
    return x;
  };
  auto digitos = [&](int numero, std::size_t n) {
    int x = le_info_digitos(numero, n, a);
    if (x == 0) saida = a;
    return x;
  };
  // `bloco` hands over whatever text the slice holds, while `contador` below it insists on every
  // digit being there.
  auto bloco = [&](int (*carrega)(), int pos, int n) {
    int x = carrega();
    if (x == 0) saida = texto_info(fatia(pos, n), n);
    return x;
  };
  auto contador = [&](int (*carrega)(), int pos, int n) {
    int x = carrega();
    if (x == 0) x = numero_do_bloco(pos, n, saida);
    return x;
  };
  switch (codigo) {
    case 1: return cortado(47, 12, 12);
    case 2: return cortado(48, 13, 13);
    case 3: return cortado(49, 12, 12);
    case 20:
    case 70: return repetido(2, 2);
    case 21: return repetido(1, 5);
    case 22:
      // Grand total less the day's start: 1000 and 300 give 700. The readings are plain ones,
      // unlike the repeated ones of codes 20 and 21. The lambda captures nothing, which is what
      // lets it turn into the function pointer `bin8` expects.
      if ((r = le_info_digitos(1, 18, a)) != 0 || (r = le_info_digitos(2, 18, b)) != 0) return r;
      // A grand total below the day's start (a printer put right by
      // intervention) has no gross sales: "0", as the other drivers say.
      saida = bin8(a, b, [](BIN8* d, const BIN8* x, const BIN8* y) {
        if (_8compara(x, y) < 0) _ato8(d, "0");
        else _8subtrai(d, x, y);
      });
      return 0;
    case 30: return cortado(109, 1, 1);
    case 31: return digitos(107, 3);
    case 32: return cortado(78, 21, 20);
    case 33: return cortado(80, 20, 20);
    case 34:
    case 38: return cortado(81, 20, 20);
    case 35: saida = "1"; return 0;
    case 36: saida = "DR"; return 0;
    case 37: saida = "_"; return 0;
    case 39:
      // The twenty-first character of the same answer code 32 takes its twenty from. An answer
      // without it gives an empty text and still succeeds.
      if ((r = info(78, 21, a)) == 0) saida = texto_info(a.size() > 20 ? a.substr(20, 1) : "", 1);
      return r;
    case 40:
      if ((r = le_info_digitos(83, 6, a)) == 0) {
        // "010200" becomes "01.02.00".
        saida = a.substr(0, 2) + "." + a.substr(2, 2) + "." + a.substr(4, 2);
      }
      return r;
    case 41:
      if ((r = le_info_inteira(85, a)) == 0 && !rotinas::data_texto_valida(a)) r = ECFIF_RESPOSTA_CURTA;
      if (r == 0) saida = data_invertida(a);
      return r;
    case 42: return digitos(94, 2);
    case 43: return norma(90, 20, 20);
    case 44: return norma(91, 20, 20);
    case 45: return norma(87, 48, 48);
    case 46: return norma(89, 122, 96);
    case 47:
      // The date and time lead a longer answer.
      if ((r = info(93, 21, a)) == 0 && !rotinas::data_texto_valida(a.substr(0, 14))) r = ECFIF_RESPOSTA_CURTA;
      if (r == 0) saida = data_invertida(a.substr(0, 14));
      return r;
    case 49:
      // Hundredths of percent in use, of the 10000 the answer counts down;
      // an answer that is no number is none.
      if ((r = le_info_digitos(103, 5, a)) == 0) {
        const auto livre = yv::decimal_value(a);
        if (!livre) return ECFIF_RESPOSTA_CURTA;
        // With "09850" left the answer is 150, that is 1.50%. The values are unsigned, so a number
        // above 10000 is held at 10000 to give 0 instead of wrapping round.
        saida = std::to_string(10000 - std::min<uint64_t>(*livre, 10000));
      }
      return r;
    case 51:
      // With a withdrawal or supply receipt open, the COO answered is the cached one plus one; in
      // any other state it is the cached one itself.
      if ((r = contador(drm_cache_contadores_documentos, kPosB, 6)) == 0 && cnf_eh_sangria_ou_suprimento()) {
        if ((r = quadro2::contador_mais_um(saida)) != 0) return r;
        loga(kLogEntrada, "COO incrementado=%s.", saida.c_str());
      }
      return r;
    case 52:
      // The counter at B's second field plus one. When the block cannot be read at all, for a
      // reason other than a misshapen answer, the number from ecfaux_le_coo_inicial is used as it
      // comes, with no increment.
      if ((r = drm_cache_contadores_documentos()) == 0) {
        if ((r = numero_do_bloco(kPosB + 6, 6, saida)) != 0) return r;
        return quadro2::contador_mais_um(saida);
      } else if (r == ECFIF_RESPOSTA_CURTA) {
        // A block the printer gave wrong is no block it could not give:
        // the file's number would stand for a COO read as another.
        return r;
      } else {
        std::string coo;
        r = quadro2::ecfaux_le_coo_inicial(coo);
        if (r == 0) saida = coo;
        return r;
      }
    case 53:
      // Block A is laid out as 3 digits of CRO, 4 of CRZ and 4 of reductions left. While a Z is
      // marked as postponed, the CRZ is answered one ahead of the printer's.
      if ((r = contador(drm_cache_contadores, kPosA + 3, 4)) == 0 && quadro2::ecflocal_rz_adiada != 0)
        r = quadro2::contador_mais_um(saida);
      return r;
    case 54: return bloco(drm_cache_contadores_diversos, kPosC + 8, 4);
    case 55: return contador(drm_cache_contadores, kPosA, 3);
    case 56: return contador(drm_cache_contadores_documentos, kPosB + 24, 6);
    case 57: return contador(drm_cache_contadores_documentos, kPosB + 12, 6);
    case 58: return contador(drm_cache_contadores_documentos, kPosB + 42, 6);
    case 59: return digitos(45, 4);
    case 61: saida = "08"; return 0;
    case 62: saida = codigo_modelo(); return 0;
    case 63:
      if ((r = le_info_digitos(83, 6, a)) == 0) saida = codigo_versao(a);
      return r;
    case 64: return norma(92, 20, 20);
    case 65: saida = FPDARUMA2_modelo_ecf == 10 ? "1" : "0"; return 0;
    case 100: return campo_e(16, saida);
    case 110: return campo_e(18, saida);
    case 120: return campo_e(20, saida);
    case 300: return campo_d(3, false, saida);
    case 330: return campo_d(1, false, saida);
    case 360: return campo_d(2, false, saida);
    case 900: return campo_d(3, true, saida);
    case 930: return campo_d(1, true, saida);
    case 960: return campo_d(2, true, saida);
    default:
      // The last part of the code is the n of the search: 203 asks for ICMS position 3, and 252
      // for the third ISS position. Numbers past what is programmed end in kSemRegistros, while
      // codes outside both ranges are kNaoSuportado.
      if (codigo >= 200 && codigo <= 229) return drm_procura_aliquota(QUADRO2_ALIQUOTA_ICMS, codigo - 200, saida);
      if (codigo >= 250 && codigo <= 279) return drm_procura_aliquota(QUADRO2_ALIQUOTA_ISS, codigo - 250, saida);
      return kNaoSuportado;
  }
}

int drm_le_info_codigo(char* buffer, int codigo, int modo) {
  // A nonzero mode drops all the blocks and rate entries, so the answer comes from a new reading.
  // Under le_info_modo this happens again at each attempt.
  if (modo != 0) drm_cache_libera();
  int r = drm_garante_sessao();
  if (r != 0) return r;
  if (buffer == nullptr) return kErroArgumento;
  // The caller's buffer is written only with a whole answer.
  std::string saida;
  // Code 0 asks nothing: it proves the session opens and answers an empty text.
  r = codigo == 0 ? 0 : responde(codigo, saida);
  // The copy is bounded by kTamInfo, so the caller's buffer must have room for 97 characters.
  if (r == 0) yv::copy_text(buffer, kTamInfo, saida);
  return r;
}

// Failures that waiting cannot change: returned at once.
bool definitiva(int r) {
  return r == 0 || r == kNaoSuportado || r == kSemRegistros || r == kErroArgumento ||
         r == FPDARUMA2_SEM_MEMORIA || quadro2::vinculo_falhou(r);
}

int le_info_modo(char* buffer, int codigo, int modo) {
  loga(kLogEntrada, "le_info_modo(%d,%d)...", codigo, modo);
  // A result of 0 implies a buffer that is not null, because drm_le_info_codigo refuses a null
  // one; the log line further down can print it for that reason.
  int r = quadro2::le_esperando("Lendo informacao", 5, [&] { return drm_le_info_codigo(buffer, codigo, modo); },
                                 definitiva);
  if (r == 0)
    loga(kLogSaida, "le_info_modo(%d,%d):[%s].", codigo, modo, buffer);
  else
    loga(kLogSaida, "le_info_modo(%d,%d).", codigo, modo);
  return r;
}

// ---- Names of non-fiscal operations and payment forms ----

constexpr int kNomes = 20, kLarguraNome = 15;

// Entry k of a name table: empty when it begins with 0xFF and a blank.
void nome_da_entrada(char* destino, const char* entrada) {
  if (static_cast<unsigned char>(entrada[0]) == 0xFF && entrada[1] == ' ') {
    destino[0] = '\0';
    return;
  }
  // The entries lie side by side with no NUL between them, so the name is first copied to a
  // terminated buffer of 16. `destino` needs the same 16 characters.
  char e[kLarguraNome + 1] = {};
  std::memcpy(e, entrada, kLarguraNome);
  quadro2::ecfaux_copia_ajustando(destino, e, kLarguraNome);
}

int le_cnf(int indice, unsigned char* saida) {
  Prefixo p("le_cnf", indice);
  if (saida == nullptr) return kErroArgumento;
  if (indice < 0 || indice >= kNomes) return p.falha(kSemRegistros);
  std::string a;
  int r = info(127, kNomes * kLarguraNome, a);
  if (r != 0) return p.falha(r);
  // The table is 20 names of 15 characters, entry 4 being characters 60..74. A shorter answer is
  // filled with NULs, which keeps the copy inside the string and makes the missing names empty.
  a.resize(kNomes * kLarguraNome, '\0');
  char nome[kLarguraNome + 1];
  nome_da_entrada(nome, a.data() + indice * kLarguraNome);
  // The record is a byte 2 and then the name with its NUL, so the caller's space must hold up to
  // 17 bytes.
  saida[0] = 2;
  std::memcpy(saida + 1, nome, std::strlen(nome) + 1);
  loga(kLogSaida, "%s %s [%s]", p.texto, nome[0] != '\0' ? nome : "(null)", nome);
  return 0;
}

// The names come one at a time from drm_le_forma_pagamento_cadastrada, which receives the index as
// given; its failure is returned as it is. The session is opened first because that call follows
// at once.
int le_forma_de_pagamento(int indice, char* saida) {
  Prefixo p("le_fpg", indice);
  if (saida == nullptr) return kErroArgumento;
  int r = drm_garante_sessao();
  if (r != 0) return p.falha(r);
  char e[kLarguraNome + 1] = {};
  if ((r = drm_le_forma_pagamento_cadastrada(indice, e)) != 0) return p.falha(r);
  nome_da_entrada(saida, e);
  loga(kLogSaida, "%s %s [%s]", p.texto, saida[0] != '\0' ? saida : "(null)", saida);
  return 0;
}

// ---- Records ----

using quadro2::bcd;

// Information 78: the serial number's 20 characters and one more.
constexpr std::size_t kTamSerie = 21;

// Character i of a text, '0' past its end.
char digito(const std::string& t, std::size_t i) { return i < t.size() ? t[i] : '0'; }

// Gathers informations 94, 78 and 20 into one record and leaves it in ECFIF_retornado, with its
// size in ECFIF_tam_retorno. The record is built in `f`, so a failed reading does not reach that
// shared buffer through this function.
int le_fabricacao() {
  loga(kLogEntrada, "le_fabricacao()...");
  quadro2::ecfaux_codigo_repete = 0;
  unsigned char f[QUADRO2_TAM_FABRICACAO] = {};
  std::string trocas, serie, contadores;
  int r = drm_garante_sessao();
  if (r == 0) r = le_info_inteira(94, trocas);
  if (r == 0) r = le_info_inteira(78, serie);
  if (r == 0) r = le_info_inteira(20, contadores);
  if (r != 0) return quadro2::termina("le_fabricacao", r, kRepeteFabricacao);
  // The counters (CRO, CRZ, reductions left), the owner count and the
  // serial's number part (characters 12-19 of its 21) are the printer's
  // numbers, whole: an answer cut short, too long or with other characters
  // is its failure, never zeros or another digit.
  const auto usadas = quadro2::ecfaux_digitos_exatos(trocas, 2) ? yv::decimal_value(trocas, 10) : std::nullopt;
  if (!usadas || !quadro2::ecfaux_digitos_exatos(contadores, 11) || serie.size() != kTamSerie ||
      !quadro2::ecfaux_digitos_exatos(serie.substr(12, 8), 8))
    return quadro2::termina("le_fabricacao", ECFIF_RESPOSTA_CURTA, kRepeteFabricacao);
  // Two digits go to a byte: a number part "12345678" becomes 12 34 56 78 in hexadecimal.
  for (int i = 0; i < 4; ++i) f[i] = bcd(digito(serie, 12 + 2 * i), digito(serie, 13 + 2 * i));
  // With counters "01204561789", CRO 012 gives bytes 00 12, CRZ 0456 gives 04 56, and the 1789
  // reductions left go to bytes 12 and 13 as 17 89.
  f[4] = bcd('0', digito(contadores, 0));
  f[5] = bcd(digito(contadores, 1), digito(contadores, 2));
  f[6] = bcd(digito(contadores, 3), digito(contadores, 4));
  f[7] = bcd(digito(contadores, 5), digito(contadores, 6));
  quadro2::numero_para_bcd(f + 8, 10 - static_cast<int>(*usadas));
  f[10] = 0x00;
  f[11] = 0x10;
  f[12] = bcd(digito(contadores, 7), digito(contadores, 8));
  f[13] = bcd(digito(contadores, 9), digito(contadores, 10));
  f[16] = 0x20;
  f[17] = 0x29;
  std::memcpy(ECFIF_retornado, f, sizeof f);
  ECFIF_tam_retorno = sizeof f;
  loga(kLogVinculo,
       "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x RZR=%02x%02x CRO=%02x%02x CRZ=%02x%02x "
       "FAB=%02x%02x%02x%02x.",
       f[8], f[9], f[10], f[11], f[16], f[17], f[12], f[13], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return quadro2::termina("le_fabricacao", 0, kRepeteFabricacao);
}

quadro2::VersaoGuardada g_versao;

int versao() {
  // Once the version is kept in g_versao, later calls do without the printer.
  if (g_versao.ja_lida()) return 0;
  loga(kLogEntrada, "versao()...");
  quadro2::ecfaux_codigo_repete = 0;
  unsigned char m[5] = {};
  int r = drm_identifica_modelo(m);
  std::string v;
  if (r == 0) r = le_info_digitos(83, 6, v);
  if (r != 0) return quadro2::termina("versao", r, kRepeteVersao);
  ECFIF_versao_firmware = bcd(digito(v, 0), digito(v, 1)) * 256 + bcd(digito(v, 4), digito(v, 5));
  loga(kLogFornecedor, "vfw=%x[%s].", static_cast<unsigned>(ECFIF_versao_firmware), v.c_str());
  const bool estacao = (m[4] & 0x02) != 0;
  // The order is fixed by position, and the model bytes do not enter in sequence: m[0], m[2],
  // m[1], m[4] and m[3]. drm_le_configuracao copies these 24 bytes to its own offset 2, so a byte
  // added or removed here would shift what follows.
  const unsigned char reg[quadro2::VersaoGuardada::kTamanho] = {
      static_cast<unsigned char>(ECFIF_versao_firmware >> 8),
      static_cast<unsigned char>(ECFIF_versao_firmware),
      111,
      m[0],
      m[2],
      1,
      '-',
      m[1],
      m[4],
      0,
      1,
      0,
      0,
      4,
      2,
      20,
      20,
      1,
      static_cast<unsigned char>(estacao ? 1 : 0),
      static_cast<unsigned char>(estacao ? 48 : 0),
      10,
      6,
      m[3],
      0,
  };
  g_versao.guarda(reg);
  return quadro2::termina("versao", 0, kRepeteVersao);
}

const char* nome_do_modelo() {
  // This table starts at model 1, hence the m - 1; the one in codigo_modelo has a filler at 0 and
  // is indexed without it.
  static constexpr const char* kNomesModelo[] = {
      "ECF-IF FS2100T", "ECF-IF FS600",  "ECF-IF FS600 USB", "ECF-IF FS700 L", "ECF-IF FS700 M",
      "ECF-IF FS700 H", "ECF-IF MACH 1", "ECF-IF MACH 2",    "ECF-IF MACH 3",  "ECF-IF FS800i"};
  const int m = FPDARUMA2_modelo_ecf;
  return m >= 1 && m <= 10 ? kNomesModelo[m - 1] : "Modelo desconhecido";
}

// The text blank-padded to 20 characters and a NUL.
void texto_20(unsigned char* destino, const char* texto) {
  // Writes 21 bytes in all. A longer text is cut at 20 characters and a shorter one keeps its
  // blanks.
  std::memset(destino, ' ', 20);
  std::memcpy(destino, texto, std::min<std::size_t>(20, std::strlen(texto)));
  destino[20] = '\0';
}

// Built in a record of its own and handed over whole: a failed attempt
// leaves the caller's record as it was.
int drm_le_configuracao(unsigned char* saida) {
  loga(kLogEntrada, "le_configuracao()...");
  unsigned char cfg[sizeof ECFIF_cfg] = {};
  ECFIF_versao_firmware = 0;
  int r = ECFIF_versao();
  if (r != 0) return r;
  // ECFIF_retornado is shared by the readings, so the version must be copied out before
  // ECFIF_le_fabricacao overwrites it. The clamp holds the copy to its place: 24 bytes at 2 reach
  // 26, where the 18 of the fabrication record begin.
  std::memcpy(cfg + 2, ECFIF_retornado, static_cast<std::size_t>(std::clamp(ECFIF_tam_retorno, 0, 24)));
  // The first two bytes repeat the firmware version with its low byte first.
  cfg[0] = cfg[3];
  cfg[1] = cfg[2];
  if ((r = ECFIF_le_fabricacao()) != 0) return r;
  std::memcpy(cfg + 26, ECFIF_retornado, static_cast<std::size_t>(std::clamp(ECFIF_tam_retorno, 0, 18)));
  texto_20(cfg + 53, "Daruma");
  texto_20(cfg + 74, nome_do_modelo());
  std::string n, d, coo;
  if ((r = le_info_digitos(107, 3, n)) != 0 || (r = le_info_inteira(70, d)) != 0 ||
      (r = le_info_digitos(26, 6, coo)) != 0)
    return r;
  // The eight characters are sliced by position below, so a valid date with a time behind it is
  // refused as well.
  if (d.size() != 8 || !rotinas::data_texto_valida(d)) {
    loga(kLogBruto, "info(70)[%s]?", d.c_str());
    return ECFIF_RESPOSTA_CURTA;
  }
  // A number "123" becomes 01 23 in bytes 44 and 45, the mask turning the character '1' into 1.
  cfg[44] = static_cast<unsigned char>(digito(n, 0) & 15);
  cfg[45] = bcd(digito(n, 1), digito(n, 2));
  cfg[47] = bcd(digito(d, 0), digito(d, 1));
  cfg[48] = bcd(digito(d, 2), digito(d, 3));
  // Only the last two digits of the year are kept: "05032024" fills bytes 47..49 with 05 03 24.
  cfg[49] = bcd(digito(d, 6), digito(d, 7));
  cfg[50] = bcd(digito(coo, 0), digito(coo, 1));
  cfg[51] = bcd(digito(coo, 2), digito(coo, 3));
  cfg[52] = bcd(digito(coo, 4), digito(coo, 5));
  // The state goes to byte 46 through the public entry, so this step has that entry's own waiting.
  if ((r = ECFIF_le_estado_do_ecf(cfg + 46)) != 0) return r;
  std::memcpy(saida, cfg, sizeof cfg);
  loga(kLogSaida, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", cfg[2],
       reinterpret_cast<const char*>(cfg + 53), reinterpret_cast<const char*>(cfg + 74), cfg[44], cfg[45], cfg[47],
       cfg[48], cfg[49], cfg[50], cfg[51], cfg[52], cfg[46]);
  return 0;
}

int le_configuracao(unsigned char* cfg) {
  if (cfg == nullptr) return kErroArgumento;
  constexpr int kTentativas = 3;
  int r = 0;
  for (int t = 1; t <= kTentativas; ++t) {
    r = drm_le_configuracao(cfg);
    loga(kLogSaida, "le_configuracao()=%d.", r);
    // Up to three attempts, ended early by success or by a broken link, where trying again is
    // pointless. After the third the last failure is returned.
    if (r == 0 || quadro2::vinculo_falhou(r)) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", t, kTentativas, r);
  }
  return r;
}

// ---- Sensors, check, free day, rounding ----

int drm_le_sensores(uint32_t mascara) {
  // The order of the answer is not that of the mask: bit 2 fills byte 0, bit 4 byte 1, bit 16 byte
  // 2, bit 1 byte 3 and bit 8 byte 4. A sensor not asked for answers 0.
  unsigned char s[5] = {};
  if ((mascara & 4) != 0) {
    int r = drm_verifica_papel(opcoes.papel);
    // Lack of paper is the sensor's answer here, not a failure of the reading; other errors abort.
    if (r != 0 && r != FPDARUMA2_SEM_PAPEL) return r;
    s[1] = r == FPDARUMA2_SEM_PAPEL;
  }
  // One status reading serves the four remaining sensors, and is skipped when paper alone is asked
  // for.
  if ((mascara & (1 | 2 | 8 | 16)) != 0) {
    int r = drm_garante_sessao();
    std::string st;
    if (r == 0) r = le_status(st);
    if (r != 0) return r;
    if ((mascara & 16) != 0) s[2] = st[15] == '0';
    // The option inverts the drawer's signal: with st[8] at '1' the answer is 1 when
    // gaveta_fechada is zero and 0 when it is not.
    if ((mascara & 2) != 0) s[0] = (st[8] == '1') != (opcoes.gaveta_fechada != 0);
    if ((mascara & 1) != 0) s[3] = st[0] == '1';
    if ((mascara & 8) != 0) s[4] = st[16] == '1';
  }
  std::memcpy(ECFIF_retornado, s, sizeof s);
  ECFIF_tam_retorno = sizeof s;
  return 0;
}

int le_sensores(uint32_t mascara) {
  int r = quadro2::le_esperando("Lendo sensores", 5, [&] { return drm_le_sensores(mascara); });
  // The dump reads the five bytes drm_le_sensores left in ECFIF_retornado, so it runs only after
  // success.
  if (r == 0) rotinas::despeja(kLogSaida, "le_sensores", ECFIF_retornado, 5);
  return r;
}

int drm_verifica() {
  int r = drm_garante_sessao();
  std::string s;
  if (r == 0) r = le_status(s);
  if (r != 0) return r;
  // With the paper option at zero, a '1' in s[6] raises a notice and the check goes on, with s[7]
  // alone counting as no paper. With another value either of them stops the check, and no notice
  // is raised or cleared.
  if (opcoes.papel == 0) {
    if (s[6] == '1')
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Pouco papel");
    else
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
    if (s[7] == '1') return FPDARUMA2_SEM_PAPEL;
  } else if (s[6] == '1' || s[7] == '1') {
    return FPDARUMA2_SEM_PAPEL;
  }
  // When several conditions hold at once the first tested is reported: paper, then mechanism, then
  // failure, then cover.
  if (s[16] == '1') return FPDARUMA2_MECANISMO;
  if (s[10] == '1') return FPDARUMA2_FALHA;
  if (s[5] == '1') return FPDARUMA2_TAMPA;
  return 0;
}

int mf_dia_livre() {
  loga(kLogEntrada, "mf_dia_livre()...");
  std::string v;
  // An answer that is no count is as good as none: "no free day" would stop
  // the POS on a number the printer never gave.
  int r = le_info_digitos(25, 4, v);
  if (r != 0) {
    loga(kLogSaida, "mf_dia_livre()=%d, tratado como OK.", r);
    return 0;
  }
  BIN8 n, zero;
  _ato8(&n, v.c_str());
  _ato8(&zero, "0");
  // Both numbers pass through _ato8, so "0000" compares equal to "0" and means no free day; "0012"
  // is accepted.
  if (std::memcmp(&n, &zero, sizeof n) == 0) return FPDARUMA2_SEM_DIA_LIVRE;
  loga(kLogSaida, "mf_dia_livre()=%d.", 0);
  return 0;
}

int drm_modo_multiplicacao() {
  constexpr int kModeloFs700L = 4;
  // The printer is asked only on this model and only with a session already open; this function
  // opens none. If the reading fails, the configured option stands.
  if (FPDARUMA2_modelo_ecf == kModeloFs700L && drm_sessao_aberta == 1) {
    std::string v;
    if (info(165, 1, v) == 0) opcoes.multiplic = v == "1" ? 1 : 3;
  }
  // An option outside 1..3 becomes 3 and is not written to the configuration. A valid one is saved
  // as "T" for 1 and "A" for 2 or 3. The result is the option less one, so it lies in 0..2.
  if (opcoes.multiplic < 1 || opcoes.multiplic > 3) {
    opcoes.multiplic = 3;
  } else {
    drm_grava_chave("ECF\\ArredondarTruncar", opcoes.multiplic == 1 ? "T" : "A");
  }
  return opcoes.multiplic - 1;
}

int limite_de_itens() {
  int n = 0;
  auxiliares::pega_valor_na_faixa(&n, 999, 1, 999, opcoes.maximo_de_itens);
  return n;
}

}  // namespace

// Blocks, flags and rate entries live in one buffer and go together, so no stale part outlives the
// others. The next loader begins by asking for a buffer again.
void drm_cache_libera() { YALLOC_libera(reinterpret_cast<void**>(&drm_cache_info)); }

// Derives the state from the day flag in the status, the document kind in information 56 and, for
// kinds '1' and '2', the phase in information 57. It also brings ecflocal_d into line with the
// printer. `estado` may already hold a provisional value when the reading of 57 fails, so it
// counts only with a result of 0.
int drm_le_estado(unsigned char* estado) {
  loga(kLogSaida, "le_estado_do_ecf()...");
  auto fim = [](int r) {
    loga(kLogSaida, "le_estado_do_ecf()=%d.", r);
    return r;
  };
  int r = drm_garante_sessao();
  std::string s, c;
  if (r == 0) r = le_status(s);
  if (r != 0) return fim(r);
  ecflocal_bloco& b = ecflocal_d;
  const uint8_t classe = s[3] == '1' ? quadro2::kDiaAberto : quadro2::kDiaFechado;
  // The change mark is made only when the value really differs, here and in the two other places
  // that touch ecflocal_d.
  if (b.estado_dia != classe) {
    b.estado_dia = classe;
    quadro2::ecfaux_marca_alterado();
  }
  if ((r = info(56, 1, c)) != 0) return fim(r);
  const char doc = c.empty() ? ' ' : c[0];
  bool resto = false;
  // With the day closed the document kind matters only if it is '4', which gives 9; anything else
  // gives 1, and information 57 is not read.
  if (s[3] != '1') {
    *estado = doc == '4' ? 9 : 1;
  } else if (doc == '3') {
    *estado = 5;
  } else if (doc == '4') {
    *estado = 9;
  } else if (doc == '1' || doc == '2') {
    *estado = 3;
    // The local record is corrected before information 57 is read, so the non-fiscal mark stays
    // even if that reading fails or its answer is not recognized.
    if (doc == '2') {
      if (b.doc_aberto != quadro2::kNaoFiscal) {
        b.doc_aberto = quadro2::kNaoFiscal;
        quadro2::ecfaux_marca_alterado();
      }
      *estado = 4;
    }
    std::string d;
    if ((r = info(57, 1, d)) != 0) return fim(r);
    const char x = d.empty() ? ' ' : d[0];
    // The phase overrides the provisional 3 or 4: '1' gives 3, '2' and '3' give 6, '4' gives 7,
    // and '5' to '8' give 4. Any other answer falls to the rule below.
    if (x == '1')
      *estado = 3;
    else if (x == '2' || x == '3')
      *estado = 6;
    else if (x == '4')
      *estado = 7;
    else if (x >= '5' && x <= '8')
      *estado = 4;
    else
      resto = true;
  } else {
    resto = true;
  }
  // The printer names no known document: the state is 2, unless the local record has a withdrawal
  // or supply open, which gives 4. A fiscal document still noted as open is cleared, while another
  // non-fiscal one is left noted.
  if (resto) {
    *estado = 2;
    if (cnf_eh_sangria_ou_suprimento()) {
      *estado = 4;
    } else if (b.doc_aberto != quadro2::kNaoFiscal && b.doc_aberto != quadro2::kSemDocumento) {
      b.doc_aberto = quadro2::kSemDocumento;
      quadro2::ecfaux_marca_alterado();
    }
  }
  return fim(0);
}

int le_estado_esperando(unsigned char* estado, int espera) {
  return quadro2::le_estado_esperando(drm_le_estado, estado, espera);
}

int le_contador_reducao_z(int* crz) {
  std::string v;
  // Asks the printer directly and not through the cache, so the number is current even when block
  // A was loaded earlier. From "01204561789" the slice at 3 is "0456" and the result 456.
  int r = info(20, 11, v);
  if (r != 0) return r;
  // The CRZ's 4 digits, all there.
  const std::string t = v.size() > 3 ? v.substr(3, 4) : "";
  // The check comes before the optional is dereferenced, since a text that is no number would
  // leave it empty. On failure `crz` is not touched.
  if (!quadro2::ecfaux_digitos_exatos(t, 4)) return ECFIF_RESPOSTA_CURTA;
  *crz = static_cast<int>(*yv::decimal_value(t));
  return 0;
}

}  // namespace daruma2

namespace {

using namespace daruma2;
// What most C entries hand to yv::guard as the result for a failure inside.
constexpr int kFalhaInterna = FPDARUMA2_SEM_MEMORIA;

}  // namespace

extern "C" {

// The driver works with std::string, whose allocations and slices can throw, and an exception must
// not cross into C callers. That is why the public functions go through yv::guard, including those
// this driver calls itself, such as ECFIF_versao.
int ECFIF_le_info_modo(char* buffer, int codigo, int modo) {
  return yv::guard(kFalhaInterna, [&] { return le_info_modo(buffer, codigo, modo); });
}

int ECFIF_le_tributacao(int indice, FPDARUMA2_aliquota* registro) {
  return yv::guard(kFalhaInterna, [&] { return le_tributacao(indice, registro); });
}

int ECFIF_le_cnf(int indice, unsigned char* saida) {
  return yv::guard(kFalhaInterna, [&] { return le_cnf(indice, saida); });
}

int ECFIF_le_forma_de_pagamento(int indice, char* saida) {
  return yv::guard(kFalhaInterna, [&] { return le_forma_de_pagamento(indice, saida); });
}

int ECFIF_le_fabricacao(void) { return yv::guard(kFalhaInterna, le_fabricacao); }

int ECFIF_versao(void) { return yv::guard(kFalhaInterna, versao); }

int ECFIF_le_configuracao(unsigned char* cfg) {
  return yv::guard(kFalhaInterna, [&] { return le_configuracao(cfg); });
}

int ECFIF_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(kFalhaInterna, [&] {
    // The null test is made here because drm_le_estado writes through the pointer without looking
    // at it.
    return estado != nullptr ? le_estado_esperando(estado, 5) : static_cast<int>(ECFIF_ERRO_ARGUMENTO);
  });
}

int ECFIF_le_sensores(void) {
  // 31 is 1+2+4+8+16, all the sensors of the mask.
  return yv::guard(kFalhaInterna, [] { return le_sensores(31); });
}

int ECFIF_le_selec_sensores(int selecao) {
  return yv::guard(kFalhaInterna, [&] { return le_sensores(static_cast<uint32_t>(selecao)); });
}

int ECFIF_verifica(void) {
  return yv::guard(kFalhaInterna, [] {
    quadro2::loga(quadro2::kLogEntrada, "verifica()...");
    int r = drm_verifica();
    quadro2::loga(quadro2::kLogSaida, "verifica()=%d.", r);
    return r;
  });
}

// The fallback is 0, in line with mf_dia_livre, where a failed reading does not stop the POS
// either.
int ECFIF_mf_dia_livre(void) { return yv::guard(0, mf_dia_livre); }

int ECFIF_modo_multiplicacao(void) {
  // The fallback 2 equals the answer for option 3, the one chosen when the configuration is out of
  // range.
  return yv::guard(2, [] {
    int r = drm_modo_multiplicacao();
    quadro2::loga(quadro2::kLogBruto, "Multipl=%d(forc=%d)", r, opcoes.multiplic);
    return r;
  });
}

int ECFIF_maximo_de_itens(void) {
  return yv::guard(999, [] {
    // Remembers the last limit logged, so that repeated calls write to the log only when the value
    // changes.
    static int ultimo = -1;
    const int n = limite_de_itens();
    if (n != ultimo) quadro2::loga(quadro2::kLogSaida, "maximo_de_itens()=%d.", n);
    ultimo = n;
    return n;
  });
}

// The same limit as ECFIF_maximo_de_itens, with no log and no effect on what that one remembers.
int ECFIF_max_itens_anteriores(void) { return yv::guard(999, limite_de_itens); }

}  // extern "C"

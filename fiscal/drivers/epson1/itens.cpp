// The Epson numbered information items (ECFIF_le_info, ECFIF_le_info_modo)
// over a cache of the printer's records, and the gross sales of the last Z
// reduction.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "alloc.h"
#include "bin.h"
#include "epson1_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace epson1 {

// Replaceable reader of the fiscal memory by reduction range. When null, le_ultima_venda_bruta
// answers kNaoSuportado.
int (*epson_leitura_mf_por_reducoes)(int (*)(int), int (*)(const char*), const char*, int, int) = epson_le_mf_em_disco;

namespace {

constexpr int kNaoSuportado = 15, kForaDaTabela = 19, kSemMemoria = 42;
constexpr const char* kArquivoVendaBruta = "LEIT_VB.TXT";
constexpr const char* kChaveVendaBruta = "Venda Bruta(R$)";
constexpr int kLinhaVendaBruta = 80;
// Counted from the start of the key, since the line is read from where the key was found. The key
// takes 15 characters, so the amount field lies beyond it.
constexpr int kColunaVendaBruta = 20;

// The cache: a flags byte, then the records at fixed offsets. The memory
// record (0x090B) is kept there too but read again on every use.
constexpr int kTamCache = 1267;
// Describes one record: the command that reads it, its size, its place in the cache and its bit in
// byte 0. Cached records need distinct bits, or reading one would mark another as present.
struct Registro {
  uint16_t comando;
  uint16_t tamanho;
  uint16_t posicao;
  uint8_t flag;  // 0: read on every use
};
// Byte 0 holds the flags, so the first record starts at 1 and each next one where the previous
// ends: 1 + 129 = 130, 130 + 74 = 204. Changing a size means moving all the positions after it.
constexpr Registro kIdentificacao{0x0402, 129, 1, 1};
constexpr Registro kContadores{0x0907, 74, 130, 2};
// The whole rate table is kept as one record: 18 rows of 19 bytes make the 342. valor_da_aliquota
// walks the rows itself.
constexpr Registro kAliquotas{0x0542, 342, 204, 8};
constexpr Registro kTotais{0x0906, 279, 546, 4};
constexpr Registro kProprietario{0x0507, 277, 825, 16};
constexpr Registro kMemoria{0x090B, 165, 1102, 0};
static_assert(kMemoria.posicao + kMemoria.tamanho == kTamCache);
constexpr int kTamDatas = 67, kTamAliquota = 19, kAliquotasNaTabela = 18;

// Null until the first record is asked for and again after epson_libera_cache. Zeroed when
// allocated, so all flags start clear.
unsigned char* g_cache = nullptr;

// A record of the cache, read when its flag is clear: null with *r set when
// it cannot be had.
const char* registro(const Registro& reg, int* r) {
  if (g_cache == nullptr) {
    if (YALLOC_alocou(reinterpret_cast<void**>(&g_cache), kTamCache) == 0) {
      *r = kSemMemoria;
      return nullptr;
    }
    std::memset(g_cache, 0, kTamCache);
  }
  // The pointer returned leads into the cache itself, so it is good only until epson_libera_cache
  // runs.
  char* dst = reinterpret_cast<char*>(g_cache + reg.posicao);
  if (reg.flag == 0 || (g_cache[0] & reg.flag) == 0) {
    *r = epson_le_registro(dst, reg.tamanho, reg.comando, 0);
    // The flag is set only after a good read; a failed one leaves it clear and the next use asks
    // the printer again.
    if (*r != 0) return nullptr;
    g_cache[0] = static_cast<uint8_t>(g_cache[0] | reg.flag);
  }
  *r = 0;
  return dst;
}

// The answer of one item: where its text comes from, and whether it is logged.
struct Item {
  std::string texto;
  bool loga = true;
};

// A number field of a record: its digits, or nothing when the printer put
// anything else there (or the record ended before it, zeros in the cache
// are no digits either): never the number up to a letter, or wrapped.
std::optional<uint64_t> numero(const char* p, int n) {
  const std::string_view s(p, static_cast<std::size_t>(n));
  if (s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return yv::decimal_value(s);
}
constexpr int kNumeroInvalido = ECFIF_RESPOSTA_CURTA;

// Gives decimal text without leading zeros. The value is copied into the BIN8 that _8toa takes,
// and 24 characters hold the 20 digits of the largest uint64_t.
std::string sem_zeros(uint64_t v) {
  BIN8 b;
  std::memcpy(&b, &v, sizeof b);
  char t[24];
  _8toa(t, &b);
  return t;
}

// DDMMYYYY to YYYYMMDD followed by the time 000000.
std::string data_e_hora(const char* ddmmaaaa) {
  // "05112024" becomes "20241105000000".
  return std::string(ddmmaaaa + 4, 4) + std::string(ddmmaaaa + 2, 2) + std::string(ddmmaaaa, 2) + "000000";
}

// The firmware lists by model family: version text -> two-digit index.
struct Versoes {
  // A family with fewer than three models repeats a code to fill the array. Lists shorter than
  // seven end in null pointers, which stop the search.
  int modelos[3];
  const char* versoes[7];
};
constexpr Versoes kVersoes[] = {
    {{1, 1, 1}, {"01.00.00", "01.00.04", "01.02.00", "01.03.00", "01.05.00", "01.07.00", "01.10.00"}},
    {{2, 3, 4}, {"01.00.00", "01.01.00", "01.02.00", "01.06.00"}},
    {{5, 6, 6}, {"01.02.00", "01.03.00", "01.05.00", "01.07.00", "01.10.00"}},
    {{7, 8, 9}, {"01.00.01", "01.00.04"}},
};

// The position in the list is the answer, so the order of the texts matters. Model 2 with
// "01.02.00" gives "03"; an unlisted model or version gives "00".
std::string indice_da_versao(const std::string& versao) {
  for (const Versoes& v : kVersoes) {
    if (FPEPSON1_modelo_ecf != v.modelos[0] && FPEPSON1_modelo_ecf != v.modelos[1] &&
        FPEPSON1_modelo_ecf != v.modelos[2])
      continue;
    for (int i = 0; i < 7 && v.versoes[i] != nullptr; ++i) {
      if (versao == v.versoes[i]) {
        char t[3];
        std::snprintf(t, sizeof t, "%02d", i + 1);
        return t;
      }
    }
  }
  return "00";
}

// The accumulated value of the n-th ICMS (or ISS) rate in use.
int valor_da_aliquota(int n, bool icms, Item* item) {
  int r;
  const char* tabela = registro(kAliquotas, &r);
  if (tabela == nullptr) return r;
  // n counts down over the matching rows only: a zero first byte ends the table, zero rates are
  // skipped, and so are rows of the other kind. With rows T 1800, S 0500 and T 1200, the ICMS rate
  // n = 1 is the third row.
  for (int k = 0; k < kAliquotasNaTabela; ++k) {
    const char* a = tabela + k * kTamAliquota;
    if (a[0] == '\0') break;
    if (std::memcmp(a + 2, "0000", 4) == 0) continue;
    if ((a[0] == 'T' || a[0] == 't') != icms) continue;
    if (n-- == 0) {
      // The 13 digits are returned with their leading zeros.
      if (!numero(a + 6, 13)) return kNumeroInvalido;
      item->texto.assign(a + 6, 13);
      return 0;
    }
  }
  // Fewer matching rates than n + 1: the item does not exist on this printer, and definitivo keeps
  // it from being asked again.
  return kNaoSuportado;
}

// Takes the value from a field of the 0x090C reply. Too few fields or a failed extraction give -1,
// which definitivo treats as final.
int venda_bruta_direta(Item* item) {
  int r = FPEPSON1_exec_argum(0x090C, 0);
  if (r != 0) return r;
  if (epson_conta_campos() <= 5) {
    loga(kLogEntrada, "LeVBruta:poucos campos.");
    return -1;
  }
  char campo[kTamRecepcao + 1];
  int n = 0;
  if (GetF(campo, sizeof campo, &n, 7) != 0) {
    loga(kLogEntrada, "LeVBruta:falha ao pegar campo.");
    return -1;
  }
  // The length is tested on its own because an empty text contains no wrong character for numero
  // to find.
  if (n == 0 || !numero(campo, n)) return kNumeroInvalido;
  item->texto.assign(campo, static_cast<std::size_t>(n));
  item->loga = false;
  loga(kLogDetalhe, "ultVB=%s.", item->texto.c_str());
  return 0;
}

int venda_bruta(Item* item) {
  const int m = FPEPSON1_modelo_ecf;
  const bool antigo = m == 1 || m == 2 || m == 3 || m == 4 || m == 6;
  // These printers get the value from a printed-style reading saved to a file; the others answer
  // it directly. The version is queried only for the models in antigo, so 5, 7, 8 and 9 go
  // straight to the direct command.
  if ((antigo && FPEPSON1_versao_sup_120() == 0) || m < 1 || m > 9) {
    char valor[kLinhaVendaBruta + 1] = "";
    int r = FPEPSON1_le_ultRZ_vb(valor);
    if (r == 0) item->texto = valor;
    return r;
  }
  return venda_bruta_direta(item);
}

// Gives the used share of the memory in hundredths of a percent, with at least four digits: 500
// used of 2000 gives "2500", and 20 of 2000 gives "0100".
int uso_da_memoria(Item* item) {
  int r;
  const char* mem = registro(kMemoria, &r);
  if (mem == nullptr) return r;
  const std::string total(mem + 130, 10), usado(mem + 140, 10);
  loga(kLogDetalhe, "MFD tamtotal[%s].", total.c_str());
  loga(kLogDetalhe, "MFD tamusado[%s].", usado.c_str());
  const auto total_lido = numero(total.data(), 10), usado_lido = numero(usado.data(), 10);
  if (!total_lido || !usado_lido) return kNumeroInvalido;
  const uint64_t t = *total_lido, u = *usado_lido;
  // Also catches a total of 0, which would otherwise divide by zero below, and keeps the quotient
  // under 10000, so four digits fit in s.
  if (t <= u) {
    item->texto = "0";
  } else {
    char s[8];
    std::snprintf(s, sizeof s, "%04llu", static_cast<unsigned long long>(u * 10000 / t));
    item->texto = s;
  }
  loga(kLogDetalhe, "[%s]", item->texto.c_str());
  item->loga = false;
  return 0;
}

// A field of a cached record as it stands.
int campo(const Registro& reg, int pos, int n, Item* item) {
  // pos + n must stay within the record's size, or bytes of the next cached record would be taken.
  // Zeros from a short answer are copied too; le_info ends the text at the first one.
  int r;
  const char* p = registro(reg, &r);
  if (p == nullptr) return r;
  item->texto.assign(p + pos, static_cast<std::size_t>(n));
  return 0;
}

// A number field of a cached record, its digits as they stand: whole or not at all.
int numero_do_campo(const Registro& reg, int pos, int n, Item* item) {
  // Leading zeros are kept. The text is already in item when the check fails, but le_info copies
  // nothing on an error.
  int r = campo(reg, pos, n, item);
  if (r != 0) return r;
  if (!numero(item->texto.data(), n)) return kNumeroInvalido;
  return 0;
}

// A date DDMMYYYY of a cached record as YYYYMMDD000000; a field that is no
// day of the calendar is no date.
int data_do_campo(const Registro& reg, int pos, Item* item) {
  // The digit check comes first, then the calendar check, and the text is rearranged only when
  // both pass.
  int r = numero_do_campo(reg, pos, 8, item);
  if (r != 0) return r;
  unsigned char d[3];
  if (!epson_data_bcd(d, item->texto.c_str())) return kNumeroInvalido;
  item->texto = data_e_hora(item->texto.c_str());
  item->loga = false;
  return 0;
}

// Two 13-digit totals of 0x0906 added.
int soma_totais(int a, int b, Item* item) {
  // a and b are offsets in the record. Two 13-digit numbers cannot overflow 64 bits, and the sum
  // loses the leading zeros the single totals keep.
  int r;
  const char* p = registro(kTotais, &r);
  if (p == nullptr) return r;
  const auto va = numero(p + a, 13), vb = numero(p + b, 13);
  if (!va || !vb) return kNumeroInvalido;
  item->texto = sem_zeros(*va + *vb);
  return 0;
}

// Maps an item code to its source: a cached record, a fresh command or a fixed text. The ranges
// are settled before the switch: 200 to 229 are ICMS rates, 250 to 279 ISS rates, and codes above
// 360 are refused.
int le_item(int codigo, Item* item) {
  int r;
  if (codigo >= 200 && codigo <= 229) return valor_da_aliquota(codigo - 200, true, item);
  if (codigo >= 250 && codigo <= 279) return valor_da_aliquota(codigo - 250, false, item);
  if ((codigo >= 500 && codigo <= 549) || codigo > 360) return kNaoSuportado;
  switch (codigo) {
    // Tried up to three times in a row. The 14 digits start at byte 6, so the reply must have at
    // least 20 bytes.
    case 1:
      if ((r = epson_repete_comando(0x0A03, 0, 3)) != 0) return r;
      if (ECFIF_tam_resposta_ecf < 6 + 14 || !numero(reinterpret_cast<char*>(ECFIF_buffer_protocolo) + 6, 14))
        return kNumeroInvalido;
      item->texto.assign(reinterpret_cast<char*>(ECFIF_buffer_protocolo) + 6, 14);
      return 0;
    // The two zeros in front widen the 13 digits of the record to 15.
    case 2: {
      unsigned char cupom[kTamCupom];
      if ((r = epson_le_cupom(cupom)) != 0) return r;
      if (!numero(reinterpret_cast<char*>(cupom) + 20, 13)) return kNumeroInvalido;
      item->texto = "00" + std::string(reinterpret_cast<char*>(cupom) + 20, 13);
      return 0;
    }
    // The subtotal is parsed before the receipt is read, because that command replaces the reply
    // buffer. A subtotal of 10000 less 2500 paid gives "000000000007500"; when the payments reach
    // or exceed it the answer is "0", and the wrapped unsigned difference in s is not used.
    case 3: {
      if ((r = FPEPSON1_exec_argum(0x0A03, 0)) != 0) return r;
      if (ECFIF_tam_resposta_ecf < 6 + 14) return kNumeroInvalido;
      const auto subtotal_lido = numero(reinterpret_cast<char*>(ECFIF_buffer_protocolo) + 6, 14);
      unsigned char cupom[kTamCupom];
      if ((r = epson_le_cupom(cupom)) != 0) return r;
      const auto pago_lido = numero(reinterpret_cast<char*>(cupom) + 20, 13);
      if (!subtotal_lido || !pago_lido) return kNumeroInvalido;
      const uint64_t subtotal = *subtotal_lido, pago = *pago_lido;
      char s[24];
      std::snprintf(s, sizeof s, "%015llu", static_cast<unsigned long long>(subtotal - pago));
      item->texto = subtotal > pago ? s : "0";
      return 0;
    }
    // The second total is taken from the first, 1000 less 250 giving "750", without leading zeros,
    // unlike items 21 and 22.
    case 20: {
      const char* p = registro(kTotais, &r);
      if (p == nullptr) return r;
      const auto gt = numero(p, 18), dia = numero(p + 18, 14);
      if (!gt || !dia) return kNumeroInvalido;
      item->texto = sem_zeros(*gt - *dia);
      return 0;
    }
    case 21: return numero_do_campo(kTotais, 0, 18, item);
    case 22: return numero_do_campo(kTotais, 18, 14, item);
    case 30: {
      char c;
      if ((r = epson_le_registro(&c, 1, 0x0513, 0)) != 0) return r;
      item->texto = c == 'S' ? "1" : "0";
      return 0;
    }
    case 31: return numero_do_campo(kProprietario, 260, 3, item);
    case 32: return campo(kIdentificacao, 0, 20, item);
    case 33: return campo(kIdentificacao, 40, 20, item);
    case 34:
    case 38: return campo(kIdentificacao, 60, 20, item);
    case 35: item->texto = "1"; return 0;
    case 36: item->texto = "EP"; return 0;
    case 37: item->texto = FPEPSON1_modelo_ecf == 7 ? "9" : FPEPSON1_modelo_ecf == 8 ? "8" : "_"; return 0;
    case 39: item->texto = " "; return 0;
    case 40: return campo(kIdentificacao, 107, 8, item);
    case 41: return data_do_campo(kIdentificacao, 121, item);
    case 42: return numero_do_campo(kProprietario, 275, 2, item);
    case 43: return campo(kProprietario, 200, 20, item);
    case 44: return campo(kProprietario, 220, 20, item);
    // ajustado stops at a zero byte, so a short answer gives a shorter text. Item 46 joins two
    // pieces of up to 40 characters.
    case 45:
    case 46: {
      const char* p = registro(kProprietario, &r);
      if (p == nullptr) return r;
      item->texto = codigo == 45 ? ajustado(p, 40) : ajustado(p + 80, 40) + ajustado(p + 120, 40);
      item->loga = false;
      return 0;
    }
    case 47: return data_do_campo(kProprietario, 267, item);
    case 48:
    case 55: return numero_do_campo(kContadores, 12, 6, item);
    case 49: return uso_da_memoria(item);
    case 51: return numero_do_campo(kContadores, 0, 6, item);
    // Record 0x080A has no place in the cache, so this item asks the printer even when modo is 0.
    case 52: {
      char datas[kTamDatas];
      if ((r = epson_le_registro(datas, kTamDatas, 0x080A, 0)) != 0) return r;
      if (!numero(datas + 28, 6)) return kNumeroInvalido;
      item->texto.assign(datas + 28, 6);
      return 0;
    }
    // With a reduction pending the next number is answered: "000120" becomes "121", without the
    // leading zeros. Otherwise the six digits go as they stand.
    case 53:
      if ((r = numero_do_campo(kContadores, 6, 6, item)) != 0) return r;
      if (quadro_serial::rz_pendente) {
        const auto crz = numero(item->texto.data(), 6);
        if (!crz) return kNumeroInvalido;
        item->texto = sem_zeros(*crz + 1);
      }
      return 0;
    case 54: return numero_do_campo(kContadores, 44, 4, item);
    case 56: return numero_do_campo(kContadores, 38, 6, item);
    case 57: return numero_do_campo(kContadores, 18, 6, item);
    case 58: return numero_do_campo(kContadores, 32, 6, item);
    case 59: return numero_do_campo(kContadores, 24, 4, item);
    case 61: item->texto = "15"; return 0;
    // Indexed by model less one: model 1 gives "04" and model 4 gives "01". A model outside 1 to 9
    // gives "00".
    case 62: {
      static constexpr const char* kCodigos[] = {"04", "02", "03", "01", "05", "06", "09", "08", "07"};
      const int m = FPEPSON1_modelo_ecf;
      item->texto = m >= 1 && m <= 9 ? kCodigos[m - 1] : "00";
      return 0;
    }
    // The version text is read into an Item of its own, so only the two-digit index reaches the
    // caller.
    case 63: {
      Item versao;
      if ((r = campo(kIdentificacao, 107, 8, &versao)) != 0) return r;
      item->texto = indice_da_versao(versao.texto);
      return 0;
    }
    case 70: return venda_bruta(item);
    case 100: return numero_do_campo(kTotais, 201, 13, item);
    case 110: return numero_do_campo(kTotais, 214, 13, item);
    case 120: return numero_do_campo(kTotais, 227, 13, item);
    case 300: return soma_totais(32, 71, item);
    case 330: return soma_totais(45, 84, item);
    case 360: return soma_totais(110, 123, item);
    default: return kNaoSuportado;
  }
}

// texto must hold the item's whole text and its terminator, such as 81 bytes for item 46. It is
// emptied before anything is read, so a failed item leaves "".
int le_info(char* texto, int codigo, int modo) {
  // A non-zero modo makes this item come fresh from the printer, while 0 reuses records already
  // read. Code 0 with a non-zero modo just drops the cache, and texto may then be null.
  if (modo != 0) epson_libera_cache();
  if (texto != nullptr) texto[0] = '\0';
  if (codigo == 0) return 0;
  if (texto == nullptr) return FPEPSON1_ERRO_CAMPOS;
  Item item;
  int r = le_item(codigo, &item);
  if (r != 0) return r;
  // Record bytes past a short answer are zeros: the text ends there.
  std::snprintf(texto, item.texto.size() + 1, "%s", item.texto.c_str());
  if (item.loga) loga(kLogDetalhe, "le_info(%d)=\"%s\"", codigo, texto);
  return 0;
}

// Results a new try cannot change end the loop at once, like success: a
// number the printer answers malformed comes back the same at every try.
bool definitivo(int r) {
  // Every other result makes le_info_modo show its message, wait and ask again.
  return r == 0 || r == 1 || r == 2 || r == kNaoSuportado || r == kForaDaTabela || r == -1 || r == kNumeroInvalido;
}

int le_info_modo(char* texto, int codigo, int modo) {
  loga(kLogEntrada, "le_info_modo(%d,%d)...", codigo, modo);
  int r;
  // With a non-zero modo each new try drops the cache again, so it starts from fresh records.
  while (!definitivo(r = le_info(texto, codigo, modo))) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo informacao");
    ecfaux_retardo(5);
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  if (texto != nullptr)
    loga(kLogResultado, "le_info_modo(%d,%d):[%s].", codigo, modo, texto);
  else
    loga(kLogResultado, "le_info_modo(%d,%d).", codigo, modo);
  return r;
}

// Finds the number of the last reduction in the counters, saves the reading of that one reduction
// to a file and takes the amount from its text. valor is emptied first and stays empty on failure.
int le_ultima_venda_bruta(char* valor) {
  if (valor == nullptr) return FPEPSON1_ERRO_CAMPOS;
  valor[0] = '\0';
  int r = FPEPSON1_exec_argum(0x0907, 0);
  // The four digits at 14 are bytes of the whole reply, which carries 6 bytes before the record:
  // they are the last four digits of the counter at 6 to 11 of 0x0907. Hence the minimum of 18
  // bytes.
  if (r == 0 && (ECFIF_tam_retorno < 18 || !numero(reinterpret_cast<char*>(ECFIF_retornado) + 14, 4)))
    r = ECFIF_RESPOSTA_CURTA;
  if (r != 0) {
    loga(kLogDetalhe, "ultVB:r=%d.", r);
    return r;
  }
  char faixa[9];
  // The range runs from the reduction to itself, so the number is written twice: "0120" gives
  // "01200120".
  std::memcpy(faixa, ECFIF_retornado + 14, 4);
  std::memcpy(faixa + 4, ECFIF_retornado + 14, 4);
  faixa[8] = '\0';
  r = epson_leitura_mf_por_reducoes == nullptr
          ? kNaoSuportado
          : quadro_serial::ecfaux_le_para_arquivo(kArquivoVendaBruta, [&] {
              return epson_leitura_mf_por_reducoes(quadro_serial::ecfaux_grava_caracter_leitura, nullptr, faixa, 8, 12);
            });
  // The file is searched only when this reading wrote it without error, so a file left by an
  // earlier call is not taken for the answer.
  if (r == 0) r = epson_valor_da_venda_bruta(kArquivoVendaBruta, valor);
  if (r == 0)
    loga(kLogDetalhe, "ultVB=%s.", valor);
  else
    loga(kLogDetalhe, "ultVB:r=%d.", r);
  return r;
}

// Frees the cache when the library is unloaded: the allocation registry
// outlives a driver the POS closes.
struct Descarga {
  ~Descarga() { epson_libera_cache(); }
} g_descarga;

}  // namespace

std::string ajustado(const char* p, int n) {
  std::string s;
  // The character goes through unsigned char, so accented letters above 0x7F do not reach
  // ajusta_carac as negative numbers.
  for (int i = 0; i < n && p[i] != '\0'; ++i) s += static_cast<char>(ajusta_carac(static_cast<unsigned char>(p[i])));
  return s;
}

// Also called before anything was cached. registro tests g_cache for null to allocate again, and
// pointers it returned earlier must not be used after this.
void epson_libera_cache() { YALLOC_libera(reinterpret_cast<void**>(&g_cache)); }

// Finds the key in the saved reading and copies the amount's digits to valor, which is written
// only on success.
int epson_valor_da_venda_bruta(const char* caminho, char* valor) {
  std::FILE* f = std::fopen(caminho, "r");
  if (f == nullptr) return FPEPSON1_ERRO_CAMPOS;
  std::string tudo;
  char bloco_lido[512];
  // The whole file is gathered before the search, so a key split between two 512-byte blocks is
  // still found.
  for (std::size_t n; (n = std::fread(bloco_lido, 1, sizeof bloco_lido, f)) > 0;) tudo.append(bloco_lido, n);
  const std::size_t achou = tudo.find(kChaveVendaBruta);
  char linha[kLinhaVendaBruta + 2];
  int consumidos = 0;
  // The line is read again from the key's offset in the same open file, which is why the file is
  // closed only afterwards.
  int r = achou == std::string::npos
              ? 3
              : ecfaux::ecfaux_le_linha_na_posicao(f, static_cast<long>(achou), linha, kLinhaVendaBruta, &consumidos);
  std::fclose(f);
  // The line must reach past the amount's column, or the pointer used below would start beyond its
  // text.
  if (r != 0 || std::strlen(linha) <= kColunaVendaBruta) return 3;
  // The amount's digits with its marks; a letter among them, or no digit,
  // is no amount.
  char digitos[sizeof linha];
  quadro_serial::ecfaux_extrai_digitos_valor(digitos, linha + kColunaVendaBruta);
  if (digitos[0] == '\0' || !quadro_serial::ecfaux_so_digitos(digitos, std::strlen(digitos))) return ECFIF_RESPOSTA_CURTA;
  std::strcpy(valor, digitos);
  return 0;
}

}  // namespace epson1

using namespace epson1;

int ECFIF_le_info_modo(char* texto, int codigo, int modo) {
  return yv::guard(static_cast<int>(FPEPSON1_SEM_MEMORIA), [&] { return le_info_modo(texto, codigo, modo); });
}

// Uses modo 1, so every call drops the cache. To take several items from the same records, call
// ECFIF_le_info_modo with modo 0.
int ECFIF_le_info(char* texto, int codigo) { return ECFIF_le_info_modo(texto, codigo, 1); }

int FPEPSON1_le_ultRZ_vb(char* valor) {
  return yv::guard(static_cast<int>(FPEPSON1_SEM_MEMORIA), [&] { return le_ultima_venda_bruta(valor); });
}

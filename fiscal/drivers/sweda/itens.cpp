// The Sweda information codes (ECFIF_le_info, ECFIF_le_info_modo) over a
// cache of the printer's identification, owner, maker and model answers.
#include <cstring>
#include <optional>
#include <string>

#include "alloc.h"
#include "fixval.h"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace sweda {
namespace {

// Command numbers handed to sw_pagina; a page letter picks the answer. kInfo is asked for pages
// '1', '3', 'G', 'H' and 'M', kTabela for 'F' and the owner pages.
constexpr int kInfo = 27, kTabela = 29;
constexpr int kNaoSuportado = ECFSW_NAO_SUPORTADO;

// One heap block, read part by part on first need; a nonzero mode drops it.
struct Cache {
  // A bit is set only after its part was read without failure, so a failed read is tried again on
  // the next request. The mfd text has no bit.
  uint8_t lidos;  // kIdentificacao, kProprietario, kFabricante, kModelo
  // Index 0 holds reply position 6. The last position used, 124, falls on index 118, which leaves
  // one byte for the terminator.
  char identificacao[120];  // command 27 "H" from reply position 6
  char proprietario[94];    // the owner page from reply position 6
  char fabricante[6];
  char codigo_modelo[2];
  char nome_modelo[21];
  // Two digits and the terminator, "01" to "05", filled by sw_le_proprietario together with the
  // owner page.
  char donos[3];
  char mfd[92];  // command 27 "M" from reply position 6, read on every use
} __attribute__((packed));
// 1 + 120 + 94 + 6 + 2 + 21 + 3 + 92 = 339; changing a field means changing this sum.
static_assert(sizeof(Cache) == 339);
constexpr uint8_t kIdentificacao = 1, kProprietario = 2, kFabricante = 4, kModelo = 8;

// Null means nothing is cached. Pointers got from cache() die with sw_libera_cache, so none may be
// kept across calls.
Cache* g_cache = nullptr;

struct Modelo {
  char letra;
  const char* codigo;
  const char* nome;
};
constexpr Modelo kModelos[] = {
    {'A', "1", "IF S-7000III"}, {'B', "2", "IF S-7000I"},    {'C', "3", "IF S-7000II"}, {'D', "4", "IF S-7000IE"},
    {'E', "7", "IF S-9000II"},  {'F', "9", "IF S-9000IIIE"}, {'G', "_", "IF ST1000"},   {'H', "_", "IF ST100"},
    {'I', "_", "IF ST200"},     {'J', "_", "IF ST120"},      {'K', "_", "IF ST2000"},   {'L', "_", "IF ST2500"},
};
// Stands in for a letter outside the table, so an unknown model still gives a code and a name
// instead of a failure.
constexpr Modelo kOutroModelo{'\0', "_", " "};

const Modelo& modelo(char letra) {
  for (const auto& m : kModelos)
    if (m.letra == letra) return m;
  return kOutroModelo;
}

// Reads the answer of the latest request, so it must be called before another request replaces it.
// A position past the answer gives '\0', which matches no model letter.
char pos(int p) { return p >= 0 && p < ECFIF_tam_retorno ? static_cast<char>(ECFIF_retornado[p]) : '\0'; }

// Allocates the block on first need and leaves *c untouched on failure. The loaders depend on a
// new block arriving with lidos at zero, since nothing here clears it.
int cache(Cache** c) {
  if (g_cache == nullptr && YALLOC_alocou(reinterpret_cast<void**>(&g_cache), sizeof(Cache)) == 0)
    return ECFSW_SEM_MEMORIA;
  *c = g_cache;
  return 0;
}

void guarda(char* destino, std::size_t tamanho, const std::string& texto) {
  ECFSWAUX_copia_string(destino, texto.c_str(), static_cast<int>(tamanho));
}

// The loaders share one pattern: get the block, return at once if the bit is set, otherwise read
// and then set the bit. On success *c points at the block with that part filled.
int carrega_identificacao(Cache** c) {
  int r = cache(c);
  // One exit for two cases: r is the allocation failure, or 0 when the part is already there.
  if (r != 0 || ((*c)->lidos & kIdentificacao) != 0) return r;
  r = sw_le_identificacao((*c)->identificacao, sizeof(*c)->identificacao);
  if (r != 0) return r;
  (*c)->lidos |= kIdentificacao;
  return 0;
}

int carrega_proprietario(Cache** c) {
  int r = cache(c);
  if (r != 0 || ((*c)->lidos & kProprietario) != 0) return r;
  r = sw_le_proprietario((*c)->proprietario, sizeof(*c)->proprietario, (*c)->donos);
  if (r != 0) return r;
  (*c)->lidos |= kProprietario;
  return 0;
}

int carrega_fabricante(Cache** c) {
  int r = cache(c);
  if (r != 0 || ((*c)->lidos & kFabricante) != 0) return r;
  // These printers get the fixed name without any request.
  if (sw_antigo()) {
    guarda((*c)->fabricante, sizeof(*c)->fabricante, "SWEDA");
  } else {
    r = sw_pagina(kInfo, '3');
    if (r != 0) return r;
    // Positions 6 to 10 are five characters, which with the terminator fill the six-byte field.
    guarda((*c)->fabricante, sizeof(*c)->fabricante, sw_trecho(6, 10));
  }
  (*c)->lidos |= kFabricante;
  return 0;
}

int carrega_modelo(Cache** c) {
  int r = cache(c);
  if (r != 0 || ((*c)->lidos & kModelo) != 0) return r;
  r = sw_le_modelo((*c)->codigo_modelo, sizeof(*c)->codigo_modelo, (*c)->nome_modelo, sizeof(*c)->nome_modelo);
  if (r != 0) return r;
  (*c)->lidos |= kModelo;
  return 0;
}

std::string do_texto(const char* texto, int de, int ate) { return sw_do_texto(texto, de, ate); }

// When r is not 0 the text is empty and r is the code the caller receives.
struct Resposta {
  int r = 0;
  std::string texto;
};

Resposta falha(int r) { return {r, {}}; }
Resposta fixo(const char* texto) { return {0, texto}; }

// A number of the printer's answer: its digits whole, or nothing (a short
// answer, a blank or a letter is no number the answer holds).
std::optional<uint64_t> numero(const std::string& texto, std::size_t digitos) {
  // The exact length catches an answer cut short: "012" is refused where four digits are due,
  // while "0123" gives 123.
  if (texto.size() != digitos || texto.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return yv::decimal_value(texto);
}

// A number of the answer taken as its digits: all of them, or the answer's failure.
Resposta numerico(Resposta a) {
  // An earlier failure passes through with its own code. The empty text needs its own test,
  // because find_first_not_of finds nothing wrong in it.
  if (a.r == 0 && (a.texto.empty() || a.texto.find_first_not_of("0123456789") != std::string::npos))
    return falha(ECFSW_RESPOSTA_INVALIDA);
  return a;
}

// Takes reply positions, not indexes, and may send a request when the identification is not cached
// yet.
Resposta da_identificacao(int de, int ate) {
  Cache* c = nullptr;
  int r = carrega_identificacao(&c);
  if (r != 0) return falha(r);
  return {0, do_texto(c->identificacao, de, ate)};
}

Resposta do_proprietario(int de, int ate) {
  Cache* c = nullptr;
  int r = carrega_proprietario(&c);
  if (r != 0) return falha(r);
  return {0, do_texto(c->proprietario, de, ate)};
}

// Asks the printer on every call and cuts the text from the fresh answer; nothing is cached.
Resposta da_pagina(int comando, char pagina, int de, int ate) {
  int r = sw_pagina(comando, pagina);
  if (r != 0) return falha(r);
  return {0, sw_trecho(de, ate)};
}

// The detail memory used, in hundredths of a percent of its size.
Resposta uso_da_mfd() {
  Cache* c = nullptr;
  int r = cache(&c);
  if (r != 0) return falha(r);
  r = sw_pagina(kInfo, 'M');
  if (r != 0) return falha(r);
  guarda(c->mfd, sizeof c->mfd, sw_trecho(6, 300));
  // Nine digits each: positions 6 to 14 are indexes 0 to 8 of the stored text, and 15 to 23 are
  // indexes 9 to 17.
  const std::string total_txt = do_texto(c->mfd, 6, 14), usado_txt = do_texto(c->mfd, 15, 23);
  loga(kLogEntrada, "MFD tamtotal[%s].", total_txt.c_str());
  loga(kLogEntrada, "MFD tamusado[%s].", usado_txt.c_str());
  // Both texts are checked before the conversion, so a short or blank answer ends as a failure and
  // not as an amount.
  if (!numero(total_txt, 9) || !numero(usado_txt, 9)) return falha(ECFSW_RESPOSTA_INVALIDA);
  FIXVAL total, usado;
  _VALOR_atov(&total, total_txt.c_str());
  _VALOR_atov(&usado, usado_txt.c_str());
  std::string texto = "0";
  // Dividing only when the total exceeds the used amount keeps a zero total out of the division.
  if (_VALOR_comp(&total, &usado) > 0) {
    FIXVAL cem_vezes, parte;
    // The used amount is multiplied first: 250000 used of 1000000 makes 25000000 / 1000000 = 25,
    // which _VALOR_btoa then writes as text.
    _VALOR_mul_long(&cem_vezes, &usado, 100);
    _VALOR_op_divide(&parte, &cem_vezes, &total);
    char t[8];
    _VALOR_btoa(&parte, t, 4);
    texto = t;
  }
  loga(kLogEntrada, "[%s]", texto.c_str());
  return {0, texto};
}

// The model code of the printer families by their letter.
Resposta codigo_do_modelo(char m) {
  static constexpr struct {
    char letra;
    const char* codigo;
  } kCodigos[] = {{'A', "10"}, {'B', "07"}, {'C', "09"}, {'D', "08"}, {'E', "13"}, {'F', "15"},
                  {'G', "18"}, {'H', "17"}, {'I', "19"}, {'J', "20"}, {'K', "21"}, {'L', "22"}};
  for (const auto& c : kCodigos)
    if (c.letra == m) return fixo(c.codigo);
  // Reached for letters outside A to L, and for the '\0' that pos() gives on a short answer.
  return fixo("00");
}

// The firmware code of the interface, by the letter and, for the ST family,
// by the firmware version text.
Resposta codigo_do_firmware(char m) {
  if (m == 'A') return fixo("01");
  if (m == 'B' || m == 'C' || m == 'D') return fixo("06");
  if (m == 'E' || m == 'F') return fixo("02");
  // Only G to L go on to the version text, so the other letters are answered without the
  // identification request.
  if (m < 'G' || m > 'L') return fixo("00");
  Resposta v = da_identificacao(27, 38);
  if (v.r != 0) return v;
  struct Versao {
    const char* letras;
    const char* texto;
    const char* codigo;
  };
  // Positions 27 to 38 are twelve characters, so each text is padded with blanks to twelve and
  // must match exactly. The letter matters too: "01.00.05    " gives "02" for K but "01" for L.
  static constexpr Versao kVersoes[] = {
      {"GH", "01.00.03    ", "01"}, {"GH", "01.00.04    ", "01"}, {"GH", "02.00.00    ", "03"},
      {"GH", "02.00.01    ", "04"}, {"GH", "02.00.03    ", "03"}, {"IJK", "01.00.01    ", "01"},
      {"IJK", "01.00.05    ", "02"}, {"IJK", "02.00.02    ", "02"}, {"L", "01.00.05    ", "01"},
  };
  // strchr would also find the terminator for '\0'; the range test above has already excluded that
  // letter.
  for (const auto& k : kVersoes)
    if (std::strchr(k.letras, m) != nullptr && v.texto == k.texto) return fixo(k.codigo);
  // An unlisted version is answered "00", not as a failure.
  return fixo("00");
}

Resposta responde(int codigo) {
  // Both firmware tests come before any page request, because with the configuration unread sw_eh
  // itself queries the printer and replaces the current answer.
  const bool v115 = sw_eh(ECFSW_FIRMWARE_1_15);
  const bool v114 = sw_eh(ECFSW_FIRMWARE_1_14);
  // Codes the printer keeps only from firmware 1.15 on.
  auto so_115 = [&](auto&& f) { return v115 ? f() : falha(kNaoSuportado); };
  switch (codigo) {
    case 22:
      if (v115) return numerico(da_identificacao(111, 124));
      // Without firmware 1.15 the value comes from page '1', twelve digits instead of fourteen,
      // and only while SWLOCAL_modo_vb is 1.
      if (SWLOCAL_modo_vb == 1) return numerico(da_pagina(kInfo, '1', 43, 54));
      return falha(kNaoSuportado);
    case 30: {
      if (!v114 && !v115) return fixo("0");
      int r = sw_pagina(kTabela, 'F');
      if (r != 0) return falha(r);
      return fixo(pos(89) == 'S' ? "1" : "0");
    }
    // Positions 2 to 4 lie before position 6, where the cached texts begin, so this needs the page
    // itself.
    case 31: return numerico(da_pagina(kInfo, '1', 2, 4));
    case 32: return so_115([] { return da_identificacao(6, 25); });
    case 33: {
      Cache* c = nullptr;
      int r = carrega_fabricante(&c);
      return r != 0 ? falha(r) : Resposta{0, std::string(c->fabricante).substr(0, 5)};
    }
    case 34:
    case 38: {
      Cache* c = nullptr;
      int r = carrega_modelo(&c);
      return r != 0 ? falha(r) : Resposta{0, c->nome_modelo};
    }
    case 35: return fixo(v115 ? "1" : "0");
    case 36: return fixo("SW");
    case 37: {
      Cache* c = nullptr;
      int r = carrega_modelo(&c);
      return r != 0 ? falha(r) : Resposta{0, c->codigo_modelo};
    }
    case 39: return so_115([] { return da_identificacao(26, 26); });
    case 40: return so_115([] { return da_identificacao(27, 38); });
    case 41: return fixo("20070101090807");
    case 42:
      return so_115([] {
        Cache* c = nullptr;
        int r = carrega_proprietario(&c);
        return r != 0 ? falha(r) : Resposta{0, c->donos};
      });
    case 43: return so_115([] { return do_proprietario(6, 27); });
    case 44: return so_115([] { return do_proprietario(28, 48); });
    case 47:
      // The owner's registration date is ddmmyyhhmm; the answer yyyymmddhhmmss.
      return so_115([] {
        Cache* c = nullptr;
        int r = carrega_proprietario(&c);
        if (r != 0) return falha(r);
        const char* t = c->proprietario;
        // ddmmyyhhmm: a day or an hour the calendar does not have is no date.
        const std::string d = do_texto(t, 65, 74);
        if (!numero(d, 10)) return falha(ECFSW_RESPOSTA_INVALIDA);
        unsigned char dh[6];
        // Called only for its verdict; dh is not used afterwards. The added "00" supplies the
        // seconds that the owner page does not hold.
        if (!rotinas::digitos_data_hora_bcd(dh, d.substr(0, 6), d.substr(6, 4) + "00"))
          return falha(ECFSW_RESPOSTA_INVALIDA);
        return Resposta{0, "20" + do_texto(t, 69, 70) + do_texto(t, 67, 68) + do_texto(t, 65, 66) +
                               do_texto(t, 71, 72) + do_texto(t, 73, 74) + "00"};
      });
    case 48: return fixo("0001");
    case 49: return so_115(uso_da_mfd);
    case 51: return numerico(v115 ? da_identificacao(71, 76) : da_pagina(kInfo, '1', 12, 15));
    case 53: {
      if (!v115) return numerico(da_pagina(kInfo, '1', 39, 42));
      Resposta crz = numerico(da_identificacao(43, 46));
      // A failure, or a counter with no deferred reduction, is returned exactly as read, leading
      // zeros included.
      if (crz.r != 0 || ECFSWAUX_incrementa_crz == 0) return crz;
      // The deferred reduction counts already.
      const auto n = numero(crz.texto, 4);
      if (!n) return falha(ECFSW_RESPOSTA_INVALIDA);
      // The raised counter is written without leading zeros: "0123" becomes "124".
      return {0, std::to_string(*n + 1)};
    }
    case 55: return so_115([] { return numerico(da_identificacao(39, 42)); });
    case 56: return numerico(v115 ? da_identificacao(59, 64) : da_pagina(kInfo, '1', 119, 122));
    case 57: return so_115([] { return numerico(da_identificacao(47, 52)); });
    case 58: return so_115([] { return numerico(da_identificacao(53, 58)); });
    case 59: return so_115([] { return numerico(da_identificacao(77, 80)); });
    case 61: return fixo("38");
    case 62:
    case 63: {
      int r = sw_pagina(kInfo, '1');
      if (r != 0) return falha(r);
      // The letter is copied out first, because codigo_do_firmware may request the identification
      // and overwrite this answer.
      const char m = pos(123);
      return codigo == 62 ? codigo_do_modelo(m) : codigo_do_firmware(m);
    }
    case 70:
      if (SWLOCAL_modo_vb != 1) return falha(kNaoSuportado);
      // Both sources give seventeen digits: page 'G' positions 29 to 45, or page '1' positions 18
      // to 34.
      return numerico(v114 || v115 ? da_pagina(kInfo, 'G', 29, 45) : da_pagina(kInfo, '1', 18, 34));
    default: return falha(kNaoSuportado);
  }
}

// On failure texto is left as the caller passed it. On success it receives at most ECFSW_TAM_INFO
// bytes, terminator included, so the buffer must be that large.
int le_info_modo(char* texto, int codigo, int modo) {
  loga(kLogInfo, "le_info_modo(%d,%d)...", codigo, modo);
  // Done before the code is looked at, so code 0 with a nonzero mode just empties the cache. With
  // mode 0 the parts already read are used again.
  if (modo != 0) sw_libera_cache();
  int r = 0;
  // Code 0 asks the printer nothing and accepts a null texto.
  if (codigo == 0) {
    if (texto != nullptr) texto[0] = '\0';
  } else if (texto == nullptr) {
    r = ECFSW_ERRO_ARGUMENTO;
  } else {
    Resposta a = responde(codigo);
    r = a.r;
    if (r == 0) {
      // Cuts to ECFSW_TAM_INFO - 1 characters so that the size() + 1 copied below still fits with
      // its terminator.
      a.texto.resize(a.texto.size() < ECFSW_TAM_INFO - 1 ? a.texto.size() : ECFSW_TAM_INFO - 1);
      std::memcpy(texto, a.texto.c_str(), a.texto.size() + 1);
    }
  }
  // The text is logged only on success, as a failed call may leave the buffer unset.
  if (r == 0 && texto != nullptr)
    loga(kLogEntrada, "le_info_modo(%d,%d):[%s].", codigo, modo, texto);
  else
    loga(kLogEntrada, "le_info_modo(%d,%d)=%d.", codigo, modo, r);
  return r;
}

// Frees the cache when the library is unloaded: the allocation registry
// outlives a driver the POS closes.
struct Descarga {
  ~Descarga() { sw_libera_cache(); }
} g_descarga;

}  // namespace

// Fills saida only when the request succeeds. The end position 300 is merely a high limit; tamanho
// goes to the copy as the room available.
int sw_le_identificacao(char* saida, std::size_t tamanho) {
  int r = sw_pagina(kInfo, 'H');
  if (r == 0) guarda(saida, tamanho, sw_trecho(6, 300));
  return r;
}

// The last owner page that holds an owner gives their number.
int sw_le_proprietario(char* saida, std::size_t tamanho, char donos[3]) {
  static constexpr char kPaginas[] = "LKJIH";
  // Walks from the highest owner down: 'L' is owner 5 and 'H' owner 1, so the first filled page
  // found is the last owner.
  for (int k = 0; k < 5; ++k) {
    // A failed request, an answer without position 16 and a blank there all lead to the next page,
    // so a communication failure is reported as ECFSW_RECUSADO at the end.
    if (sw_pagina(kTabela, kPaginas[k]) != 0 || ECFIF_tam_retorno <= 16 || ECFIF_retornado[16] == ' ') continue;
    donos[0] = '0';
    donos[1] = static_cast<char>('5' - k);
    donos[2] = '\0';
    guarda(saida, tamanho, sw_trecho(6, 300));
    return 0;
  }
  return ECFSW_RECUSADO;
}

// Position 123 of page '1' holds the model letter. A letter outside the table is no failure; it
// yields the values of kOutroModelo.
int sw_le_modelo(char* codigo, std::size_t n_codigo, char* nome, std::size_t n_nome) {
  int r = sw_pagina(kInfo, '1');
  if (r != 0) return r;
  const Modelo& m = modelo(pos(123));
  guarda(codigo, n_codigo, m.codigo);
  guarda(nome, n_nome, m.nome);
  return 0;
}

// Position p is index p - 6, so 27 to 38 reads indexes 21 to 32. A short text gives a shorter or
// empty string; callers that need a full width check it themselves.
std::string sw_do_texto(const char* texto, int de, int ate) {
  const int n = static_cast<int>(std::strlen(texto));
  std::string s;
  for (int i = de - 6; i <= ate - 6 && i < n; ++i)
    if (i >= 0) s += texto[i];
  return s;
}

// cache() allocates again only when g_cache is null, so the release works on the pointer itself
// through its address.
void sw_libera_cache() { YALLOC_libera(reinterpret_cast<void**>(&g_cache)); }

}  // namespace sweda

// Building the strings can throw; ECFSW_SEM_MEMORIA is the result given to yv::guard for that
// case.
int ECFIF_le_info_modo(char* texto, int codigo, int modo) {
  return yv::guard(static_cast<int>(ECFSW_SEM_MEMORIA), [&] { return sweda::le_info_modo(texto, codigo, modo); });
}

// Mode 1 drops the cache first, so each call through here reads the printer afresh where the code
// needs it.
int ECFIF_le_info(char* texto, int codigo) { return ECFIF_le_info_modo(texto, codigo, 1); }

// The SAT facade's object: configuration, model table, loading and reloading the wrapper, its capabilities, and the process-wide session numbers.
#include <strings.h>
#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "dict.h"
#include "yelsat_interno.hpp"
#include "ysat.h"
#include "ysatlog.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

extern "C" {
// A start runs in a fixed order: the settings go from the configuration file into the context
// object, their model name picks a row of the table, and that row's file is loaded through a
// binder, started and asked for its capabilities. Each wrapper call first binds its function by
// slot number, so a binder rebuilt by a reload needs no extra setup. A null binder means that no
// wrapper is loaded, and binding then answers an error code instead of a function. The session
// counter lives outside the context, shared by all objects, and is read from its file only while
// it is still 0.
const char YELSAT_texto_id_versao[] = "YELSAT 1.11.0";
}

namespace yelsat {
namespace {

// The name is what MODELO_SAT is compared with, ignoring case; the file name is what the binder
// receives.
struct Modelo {
  const char* nome;
  const char* arquivo;
};

// Searched in this order. The MFE wrappers are not here: they are loaded by
// file name by whoever needs them.
constexpr Modelo kModelos[] = {
    {"DIMEP", "libyvsat_dimep.so.u64"},       {"DIMEP2", "libyvsat_dimep2.so.u64"},
    {"SWEDA", "libyvsat_sweda.so.u64"},       {"SWEDA_DUAL", "libyvsat_sweda_dual.so.u64"},
    {"URANO", "libyvsat_urano.so.u64"},       {"BEMATECH", "libyvsat_bematech.so.u64"},
    {"KRYPTUS", "libyvsat_kryptus.so.u64"},   {"GERTEC", "libyvsat_gertec.so.u64"},
    {"GERTEC2", "libyvsat_gertec2.so.u64"},   {"TANCA", "libyvsat_tanca.so.u64"},
    {"ELGIN", "libyvsat_elgin.so.u64"},       {"ELGIN2", "libyvsat_elgin2.so.u64"},
    {"NITERE", "libyvsat_nitere.so.u64"},     {"EPSON", "libyvsat_epson.so.u64"},
    {"DARUMA", "libyvsat_daruma.so.u64"},     {"SIMULADO", "libyvsat_simulado.so.u64"},
};
constexpr int kNumModelos = static_cast<int>(sizeof kModelos / sizeof kModelos[0]);
// Adding or removing a row stops the build here until the count is changed on purpose.
static_assert(kNumModelos == 16);

// Indexed by Slot, so the order must be that of the enum: a swapped pair would bind a function
// under another one's type. A slot without a name here would hold a null pointer.
constexpr const char* kNomesSlots[kSlots] = {
    "YSAT_inicializa",        "YSAT_termina",
    "YSAT_AtivarSAT",         "YSAT_ComunicarCertificadoICPBRASIL",
    "YSAT_EnviarDadosVenda",  "YSAT_EnvDadosVendaEstendido",
    "YSAT_CancelarUltimaVenda", "YSAT_ConsultarSAT",
    "YSAT_TesteFimAFim",      "YSAT_ConsultarStatusOperacional",
    "YSAT_ConsultarNumeroSessao", "YSAT_ConfigurarInterfaceDeRede",
    "YSAT_AssociarAssinatura", "YSAT_AtualizarSoftwareSAT",
    "YSAT_ExtrairLogs",       "YSAT_BloquearSAT",
    "YSAT_DesbloquearSAT",    "YSAT_TrocarCodigoDeAtivacao",
    "YSAT_ConsultarUltimaSessaoFiscal", "YSAT_le_info",
};

constexpr const char* kLayoutsPadrao = "00.07|00.08";
constexpr std::int64_t kMsRecarga = 989;

// Null before YELSAT_inicializa and after YELSAT_finaliza; the plain functions pass it on as it is
// and rely on the null checks of the YELSAT_p_ forms.
YELSAT_CONTEXTO* g_objeto = nullptr;
// 0 until the first number of the process.
std::uint32_t g_sessao = 0;

// Lets the smart pointer free the dictionary on every return path, early error returns included.
struct FechaDic {
  void operator()(YDIC* d) const { YDIC_destroi(d); }
};
using Dicionario = std::unique_ptr<YDIC, FechaDic>;

// Keeps two failures apart for the caller: a null result means that no dictionary could be
// created, while a count of 0 or less with a valid dictionary means that nothing was read.
Dicionario le_dicionario(const char* arquivo, int* lidas) {
  Dicionario d(YDIC_constroi());
  *lidas = 0;
  if (d) {
    YDIC_muda_opcoes(d.get(), YDIC_OPC_IGNORA_CAIXA);
    *lidas = YDIC_le_de_arquivo(d.get(), arquivo);
  }
  return d;
}

// The size comes from the array's type, so it always matches the field; a plain pointer does not
// compile here.
template <std::size_t N>
void copia(char (&destino)[N], const char* texto) {
  yv::copy_text(destino, N, texto);
}

// Whether the text fits the field with its NUL.
template <std::size_t N>
bool cabe(const char (&)[N], const char* texto) {
  // Strictly less, to leave room for the NUL: a field of 50 takes 49 characters and refuses 50.
  return std::strlen(texto) < N;
}

// Reads the configuration into the object. 0, 25207, 25234, 25205, 25206.
int le_configuracao(YELSAT_CONTEXTO* c) {
  int lidas = 0;
  Dicionario d = le_dicionario(kArquivoConfig, &lidas);
  if (!d) return YELSAT_ERRO_CRIA_DICIONARIO;
  if (lidas <= 0) return YELSAT_ERRO_SEM_CONFIG;
  // A code longer than its field is no code: cut, it would be sent as
  // another one, and a module counts the wrong codes it is given.
  const char* codigo = YDIC_recupera(d.get(), "CODIGO_ATIVACAO");
  if (codigo == nullptr || !cabe(c->codigo_ativacao, codigo)) return YELSAT_ERRO_SEM_CODIGO_ATIVACAO;
  copia(c->codigo_ativacao, codigo);
  const char* modelo = YDIC_recupera(d.get(), "MODELO_SAT");
  if (modelo == nullptr) return YELSAT_ERRO_MODELO;
  copia(c->nome_modelo, modelo);
  // Only a match writes the row, so the object must arrive with modelo at -1, as
  // YELSAT_p_inicializa leaves it. An older row would otherwise pass the check below and load the
  // wrong wrapper.
  for (int i = 0; i < kNumModelos; ++i) {
    if (::strcasecmp(modelo, kModelos[i].nome) == 0) {
      c->modelo = i;
      break;
    }
  }
  if (c->modelo < 0) return YELSAT_ERRO_MODELO;
  // Layouts longer than their field keep the default, as an empty value does.
  const char* layouts = YDIC_recupera(d.get(), "LAYOUTS");
  copia(c->layouts, layouts != nullptr && *layouts != '\0' && cabe(c->layouts, layouts) ? layouts : kLayoutsPadrao);
  // A value that is no whole number ("950x", "abc", empty) or past its
  // field keeps the start value, as a missing key does: its first digits,
  // or 0, would be another setting.
  auto le = [&](const char* chave, auto* campo) {
    // The type of the field decides the accepted range: 4294967296 does not fit the unsigned 32
    // bits of OPCOES, so the options stay at 0.
    if (const char* v = YDIC_recupera(d.get(), chave))
      if (const auto n = numero_inteiro<std::remove_pointer_t<decltype(campo)>>(v)) *campo = *n;
  };
  le("NIVEL_LOG", &c->nivel_log);
  le("OPCOES", &c->opcoes);
  le("MS_XX98", &c->ms_xx98);
  le("MS_RECARGA", &c->ms_recarga);
  le("MS_VAZIO", &c->ms_vazio);
  le("MS_SESSAO_DIVERGENTE", &c->ms_sessao_divergente);
  le("MS_CONSULTA", &c->ms_consulta);
  return YELSAT_OK;
}

// The wrapper's information text for a code: an empty text when the
// wrapper has no YSAT_le_info.
const char* consulta_info(YELSAT_CONTEXTO* c, int codigo) {
  if (c->nivel_log > 0) log("%s(%d)...", "YSAT_le_info", codigo);
  decltype(&YSAT_le_info) f = nullptr;
  const char* resposta = liga(c, kSlotLeInfo, &f) == 0 ? f(codigo) : "";
  linha_resposta(c, "YSAT_le_info", resposta);
  return resposta;
}

// Needs a started wrapper and runs after every load, so a reload refreshes these values too. A
// wrapper without YSAT_le_info ends up with an empty version and every capability at 0, which also
// means that reloading is not forbidden.
void le_capacidades(YELSAT_CONTEXTO* c) {
  copia(c->versao_biblio_fabric, consulta_info(c, YSAT_INFO_VERSAO));
  log("BiblioFabric:[%s].", c->versao_biblio_fabric);
  // An answer that is no whole number, or past its field, counts as none
  // (0), never as its first digits or its wrapped value.
  c->trata_xx98 = numero_inteiro<std::int32_t>(consulta_info(c, YSAT_INFO_TRATA_XX98)).value_or(0);
  log("Lib:tratando_xx98=%d.", c->trata_xx98);
  c->recarga_proibida = numero_inteiro<std::int32_t>(consulta_info(c, YSAT_INFO_RECARGA_PROIBIDA)).value_or(0);
  log("Lib:recarga_proibida=%d.", c->recarga_proibida);
  c->ms_recarga_biblioteca = numero_inteiro<std::int64_t>(consulta_info(c, YSAT_INFO_MS_RECARGA)).value_or(0);
  log("Lib:recarga_ms_de_espera=%ld.", static_cast<long>(c->ms_recarga_biblioteca));
  c->cmd_estendido = numero_inteiro<std::int32_t>(consulta_info(c, YSAT_INFO_CMD_ESTENDIDO)).value_or(0);
  log("Lib:cmd_estendido=%d.", c->cmd_estendido);
}

// Loads the wrapper of the object's model and starts it.
int carrega(YELSAT_CONTEXTO* c) {
  // The row is -1 when no model was found, and it is used as an array index below.
  if (c->modelo < 0 || c->modelo >= kNumModelos) return YELSAT_ERRO_MODELO;
  c->binder = DYNBIND_cria(1, kSlots);
  if (c->binder == nullptr) {
    log("%s():DYNBIND=falha ao criar", "inicializa_biblioteca");
    return YELSAT_ERRO_CRIA_DYNBIND;
  }
  int r = YELSAT_OK;
  // "A" is the tag under which liga later asks for functions. A library that cannot be opened
  // shows up there as 25204, not here as 25201.
  if (DYNBIND_registra_biblioteca(c->binder, "A", kModelos[c->modelo].arquivo) != DYNBIND_OK) {
    r = YELSAT_ERRO_REGISTRA_BIBLIOTECA;
  } else {
    decltype(&YSAT_inicializa) inicializa = nullptr;
    r = liga(c, kSlotInicializa, &inicializa);
    if (r != 0) {
      log("%s():DYNBIND=%d.", "YSAT_inicializa", r);
    } else {
      // From here r may hold the wrapper's own start code, which is handed to the caller
      // unchanged.
      r = inicializa();
      if (c->nivel_log > 0 || r != 0) log("%s()=%d.", "YSAT_inicializa", r);
    }
  }
  // A wrapper that did not start is dropped at once, so that a binder left in the object always
  // belongs to a started one.
  if (r != YELSAT_OK) {
    DYNBIND_destroi(c->binder);
    c->binder = nullptr;
    log("%s():DYNBIND=%d.", "inicializa_biblioteca", r);
    return r;
  }
  le_capacidades(c);
  return YELSAT_OK;
}

// YSAT_termina has to run while the library is still held, so the binder is destroyed last. It is
// destroyed even when the stop function cannot be bound, and the null pointer then makes later
// binds answer 25202.
void descarrega(YELSAT_CONTEXTO* c) {
  decltype(&YSAT_termina) termina = nullptr;
  const int r = liga(c, kSlotTermina, &termina);
  if (r == 0) {
    termina();
    log("%s().", "YSAT_termina");
  } else {
    log("%s():DYNBIND=%d.", "YSAT_termina", r);
  }
  DYNBIND_destroi(c->binder);
  c->binder = nullptr;
}

// A fresh install must not start where every other one does: the first
// number comes from the system's random source.
std::uint32_t aleatorio() {
  std::uint32_t r = 0;
  // A short or failed read is not used; the standard library's random device supplies the number
  // instead.
  if (::getrandom(&r, sizeof r, 0) == static_cast<ssize_t>(sizeof r)) return r;
  std::random_device dispositivo;
  return dispositivo();
}

// Writes a new dictionary with this single key, as decimal text that YELSAT_pega_nSessao can parse
// back in the next process.
void salva_sessao(std::uint32_t n) {
  Dicionario d(YDIC_constroi());
  if (!d) return;
  YDIC_guarda(d.get(), "nSessao", std::to_string(n).c_str());
  YDIC_salva_em_arquivo(d.get(), kArquivoSessao);
}

}  // namespace

// Gives a reference to the pointer itself, so code outside this unit sees the object appear and go
// away.
YELSAT_CONTEXTO*& objeto_global() { return g_objeto; }

void log(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YSATLOG_lista_print("YELSAT", formato, args);
  va_end(args);
}

void despeja(const char* rotulo, const char* dados, std::size_t n) {
  YSATLOG_txt_dump("YELSAT", rotulo, dados, static_cast<int>(n));
}

void espera(const char* nome, std::int64_t ms, std::int64_t padrao) {
  // 0 stands for "not set", which is how a missing wait setting arrives here.
  if (ms <= 0) ms = padrao;
  log("%s:dormindo %ldms...", nome, static_cast<long>(ms));
  // Split into seconds and nanoseconds, since the nanosecond part must stay below one second: 1500
  // ms becomes 1 s and 500000000 ns.
  struct timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends the sleep early and leaves the remaining time in t, so the loop sleeps only what
  // is left rather than starting over.
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
  log("%s:acordando!", nome);
}

// The output is cleared first, so a failed bind never leaves an old pointer behind. The name is
// registered on each call because the binder may be a new one since the last.
int liga(YELSAT_CONTEXTO* c, Slot slot, void** funcao) {
  *funcao = nullptr;
  if (c == nullptr || c->binder == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  if (DYNBIND_registra_funcao(c->binder, slot, kNomesSlots[slot]) != DYNBIND_OK) return YELSAT_ERRO_REGISTRA_FUNCAO;
  if (DYNBIND_pega_funcao(c->binder, slot, "A", funcao) != DYNBIND_OK) return YELSAT_ERRO_PEGA_FUNCAO;
  return YELSAT_OK;
}

// Reports no result: when the load fails the binder stays null and the next operation answers
// 25202. The configuration is not read again, so the model and the waits stay as they were.
void recarrega(YELSAT_CONTEXTO* c) {
  // Either side can forbid the reload: the wrapper through its capability answer, or the
  // configuration through its option bit.
  if (c->recarga_proibida != 0 || (c->opcoes & YELSAT_OPC_SEM_RECARGA) != 0) return;
  log("Preparando recarga da biblioteca");
  descarrega(c);
  log("Biblioteca removida da memoria.");
  // The configured wait comes first, then the one the wrapper asked for, then the default. With
  // MS_RECARGA at 0 and a wrapper answer of 2000 the thread sleeps 2000 ms; with both at 0 it
  // sleeps 989.
  espera("recarga", c->ms_recarga > 0 ? c->ms_recarga : c->ms_recarga_biblioteca, kMsRecarga);
  if (carrega(c) == YELSAT_OK) log("Biblioteca recarregada.");
}

// A null answer is logged at any level. Otherwise level 0 writes nothing, levels 1 to 5 only the
// length, and 6 or more the whole text.
void linha_resposta(const YELSAT_CONTEXTO* c, const char* nome, const char* resposta) {
  if (resposta == nullptr) {
    log("%s() retornou NULL.", nome);
    return;
  }
  const std::size_t n = std::strlen(resposta);
  if (c->nivel_log > 5) {
    despeja((std::string(nome) + "(),rx").c_str(), resposta, n);
  } else if (c->nivel_log > 0) {
    log("%s(),rx:%db.", nome, static_cast<int>(n));
  }
}

// Cuts the text in place, so it must be writable and outlive the pointers in campos; max must be
// at least 1, as the first pointer is stored before the limit is checked. "a||b" gives three
// fields with an empty middle one, "a|b|" gives two, and an empty text gives none.
int divide(char* texto, char** campos, int max) {
  if (texto == nullptr || *texto == '\0') return 0;
  int n = 0;
  char* p = texto;
  for (;;) {
    campos[n++] = p;
    char* barra = std::strchr(p, '|');
    if (barra == nullptr) break;
    *barra = '\0';
    // The bar after the last allowed field is already a NUL here, so the rest is dropped instead
    // of joined to that field: with max 2, "a|b|c" gives "a" and "b".
    if (n == max) break;
    p = barra + 1;
    if (*p == '\0') break;
  }
  return n;
}

}  // namespace yelsat

using namespace yelsat;

extern "C" {

const char* YELSAT_versao_da_biblioteca(void) { return YELSAT_texto_id_versao; }

// The braces zero every field, but row 0 is a real model, so modelo is then set to -1 to mean
// none.
int YELSAT_p_cria(YELSAT_CONTEXTO** ctx) {
  if (ctx == nullptr) return YELSAT_ERRO_MEMORIA_CONTEXTO;
  *ctx = new (std::nothrow) YELSAT_CONTEXTO{};
  if (*ctx == nullptr) return YELSAT_ERRO_MEMORIA_CONTEXTO;
  (*ctx)->modelo = -1;
  return YELSAT_OK;
}

void YELSAT_p_destroi(YELSAT_CONTEXTO* ctx) {
  yv::guard_void([&] {
    if (ctx == nullptr) return;
    // After YELSAT_p_finaliza the binder is null, so the wrapper is not stopped a second time.
    if (ctx->binder != nullptr) descarrega(ctx);
    delete ctx;
  });
}

void YELSAT_p_ptr_destroi(YELSAT_CONTEXTO** ctx) {
  if (ctx == nullptr || *ctx == nullptr) return;
  YELSAT_p_destroi(*ctx);
  *ctx = nullptr;
}

// Can be called again on the same object to restart it. signAC is not among the fields reset, so a
// signature stored earlier survives the restart.
int YELSAT_p_inicializa(YELSAT_CONTEXTO* c) {
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  return yv::guard(YELSAT_ERRO_CRIA_DICIONARIO, [&] {
    log("%s", YELSAT_texto_id_versao);
    if (c->binder != nullptr) descarrega(c);
    // A full start: nothing of an earlier configuration or wrapper stays.
    c->modelo = -1;
    c->nome_modelo[0] = '\0';
    c->codigo_ativacao[0] = '\0';
    copia(c->layouts, kLayoutsPadrao);
    // Level 1 holds while the configuration is read, and stays if NIVEL_LOG is missing or not a
    // number.
    c->nivel_log = 1;
    c->opcoes = 0;
    c->trata_xx98 = c->cmd_estendido = c->recarga_proibida = 0;
    c->ms_recarga_biblioteca = c->ms_recarga = c->ms_vazio = c->ms_sessao_divergente = c->ms_consulta =
        c->ms_xx98 = 0;
    c->versao_biblio_fabric[0] = '\0';
    const int r = le_configuracao(c);
    if (r != YELSAT_OK) {
      c->binder = nullptr;
      log("%s():DYNBIND=falha ler config", "YELSAT_p_inicializa");
      return r;
    }
    return carrega(c);
  });
}

// The object itself stays allocated with its settings and can be started again; 0 is answered even
// when the stop function could not be bound.
int YELSAT_p_finaliza(YELSAT_CONTEXTO* c) {
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  yv::guard_void([&] { descarrega(c); });
  return YELSAT_OK;
}

// The object is kept when the start fails, so a second call reuses it, and it still has to be
// released with YELSAT_finaliza.
int YELSAT_inicializa(void) {
  if (g_objeto == nullptr && YELSAT_p_cria(&g_objeto) != YELSAT_OK) return YELSAT_ERRO_MEMORIA_CONTEXTO;
  return YELSAT_p_inicializa(g_objeto);
}

// The wrapper is stopped first and the object freed after; clearing the global makes later plain
// calls see no object.
int YELSAT_finaliza(void) {
  if (g_objeto == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  const int r = YELSAT_p_finaliza(g_objeto);
  YELSAT_p_ptr_destroi(&g_objeto);
  return r;
}

// The file is consulted only until the counter holds a number, which it then never loses, since 0
// is skipped. A saved 41 makes the first answer 42.
int YELSAT_pega_nSessao(void) {
  return yv::guard(1, [] {
    if (g_sessao == 0) {
      int lidas = 0;
      Dicionario d = le_dicionario(kArquivoSessao, &lidas);
      if (d && lidas > 0) {
        // A number no session can have (past 999999, or past the counter's
        // 32 bits, which a cast would wrap), or a value that is no whole
        // number ("41x"), behaves like a missing file.
        if (const auto n = numero_inteiro<std::uint32_t>(YDIC_recupera(d.get(), "nSessao")); n && *n <= 999999u)
          g_sessao = *n;
      }
    }
    // The remainder is 0 to 999998, so adding 1 gives a valid session number and never the 0 that
    // means unset.
    if (g_sessao == 0) g_sessao = aleatorio() % 999999u + 1u;
    // Wraps within six digits: 999999 becomes 0, which the next line turns into 1.
    g_sessao = (g_sessao + 1u) % 1000000u;
    if (g_sessao == 0) g_sessao = 1;
    // Saved before it is answered: a number the module has seen is never
    // given out again after a crash.
    salva_sessao(g_sessao);
    return static_cast<int>(g_sessao);
  });
}

int YELSAT_p_le_info(YELSAT_CONTEXTO* c, DYNSTR** out, int codigo) {
  if (out != nullptr) *out = nullptr;
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  return yv::guard(YELSAT_ERRO_CRIA_RESPOSTA, [&] {
    int r = YELSAT_OK;
    const char* texto = consulta_info(c, codigo);
    if (texto == nullptr) {
      r = YELSAT_ERRO_RESPOSTA_NULA;
    } else {
      // Only an empty answer is replaced, so a wrapper without YSAT_le_info still gives the caller
      // usable values; for other codes the empty text is passed on.
      if (*texto == '\0') {
        if (codigo == YSAT_INFO_LAYOUTS)
          texto = c->layouts;
        else if (codigo == 2 || codigo == 4 || codigo == 5 || codigo == 6)
          texto = "0";
      }
      if (out == nullptr || DYNSTR_cria_inic(out, texto) != DYNSTR_OK) r = YELSAT_ERRO_CRIA_RESPOSTA;
    }
    if (c->nivel_log > 0 || r != 0) log("%s()=%d.", "le_info", r);
    return r;
  });
}

// A negative level makes this a plain query of the current one.
int YELSAT_p_muda_nivel_log(YELSAT_CONTEXTO* c, int nivel) {
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  const int antes = c->nivel_log;
  if (nivel >= 0) c->nivel_log = nivel;
  return antes;
}

// The value replaces the whole mask and is not merged into it: to add bit 8 to a current 4, pass
// 12.
int YELSAT_p_muda_opcoes(YELSAT_CONTEXTO* c, int opcoes) {
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  const int antes = static_cast<int>(c->opcoes);
  if (opcoes >= 0) c->opcoes = static_cast<std::uint32_t>(opcoes);
  return antes;
}

void YELSAT_p_guarda_signAC(YELSAT_CONTEXTO* c, const char* signAC) {
  if (c != nullptr && signAC != nullptr) copia(c->signAC, signAC);
}

void YELSAT_guarda_signAC(const char* signAC) { YELSAT_p_guarda_signAC(g_objeto, signAC); }

// Points into the object, so the text changes with the next YELSAT_p_guarda_signAC and is gone
// once the object is destroyed.
const char* YELSAT_p_pega_signAC(YELSAT_CONTEXTO* c) { return c != nullptr ? c->signAC : ""; }

const char* YELSAT_pega_signAC(void) { return YELSAT_p_pega_signAC(g_objeto); }

// A configured "sweda" reads as "SWEDA", since the table's spelling is preferred. After a start
// that failed on an unknown model, the configured text is answered.
const char* YELSAT_p_pega_modelo_sat(YELSAT_CONTEXTO* c) {
  if (c == nullptr) return "";
  return c->modelo >= 0 && c->modelo < kNumModelos ? kModelos[c->modelo].nome : c->nome_modelo;
}

const char* YELSAT_pega_modelo_sat(void) { return YELSAT_p_pega_modelo_sat(g_objeto); }

const char* YELSAT_p_pega_versao_biblio_fabric(YELSAT_CONTEXTO* c) {
  return c != nullptr ? c->versao_biblio_fabric : "";
}

int YELSAT_p_pega_suporte_cmd_estendido(YELSAT_CONTEXTO* c) { return c != nullptr ? c->cmd_estendido : 0; }

// The comparison is exact, including case, and a null object or code gives the same result as a
// wrong code.
int YELSAT_p_valida_codigo_de_ativacao(YELSAT_CONTEXTO* c, const char* codigo) {
  if (c == nullptr || codigo == nullptr || std::strcmp(codigo, c->codigo_ativacao) != 0)
    return YELSAT_ERRO_CODIGO_DIFERE;
  return YELSAT_OK;
}

// The tags must be written between opening and closing, so that they become children of the
// element; when it cannot be opened, nothing more is written.
int YELSAT_p_monta_xml_config(YELSAT_CONTEXTO* c, YXML** xml) {
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  const int r = YXML_escritor_abre_elemento(xml, "YELSAT_CONFIG");
  if (r != YXML_OK) return r;
  YXML_escritor_grava_tag(xml, "MODELO", YELSAT_p_pega_modelo_sat(c));
  YXML_escritor_grava_tag(xml, "BIBLIO", c->versao_biblio_fabric);
  YXML_escritor_grava_inteiro(xml, "ESTEND", c->cmd_estendido);
  return YXML_escritor_fecha_elemento(xml);
}

int YELSAT_monta_xml_config(YXML** xml) { return YELSAT_p_monta_xml_config(g_objeto, xml); }

}  // extern "C"

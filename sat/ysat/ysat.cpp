// The SAT wrapper libraries: this one source is built once per module model, each build choosing its row of the per-file table below.
//
// Each wrapper registers its maker's library under the tag "SAT" and binds
// the maker's functions by name on first use; the maker's library is opened
// by the binder at the first binding, so a missing library or function shows
// as a null answer of the first entry that needs it.
#include <cstring>

#include "dynbind.h"
#include "ysat.h"
#include "yv_boundary.hpp"

// The per-file table. One row per wrapper, chosen by the YSAT_<name> that
// its build defines:
//   YSAT_FABRICANTE     the maker's library, by file name
//   YSAT_TAG            the log tag; without it the form that never logs
//   YSAT_SO_FALHAS      the logging form writes only binding failures
//   YSAT_MFE            binds and exports the two MFE functions
//   YSAT_ULTIMA_SESSAO  binds and exports ConsultarUltimaSessaoFiscal
//   YSAT_VERSAO         the maker's version function, answered for code 3
//   YSAT_LE_INFO        exports YSAT_le_info, answering YSAT_RESPOSTAS
//   YSAT_FOLGA          slots of the binder set beyond those bound
#if defined(YSAT_gertec_mfe)
#define YSAT_FABRICANTE "libmfe.so.1"
#define YSAT_TAG "GERTEC_MFE"
#define YSAT_MFE 1
#elif defined(YSAT_elgin_mfe)
#define YSAT_FABRICANTE "libmfe.so.1"
#define YSAT_TAG "ELGIN_MFE"
#define YSAT_MFE 1
#elif defined(YSAT_sweda_dual)
#define YSAT_FABRICANTE "libSATDLL_Dual.so"
#define YSAT_TAG "SWEDA_DUAL"
#define YSAT_VERSAO "VersaoDLL"
#elif defined(YSAT_dimep2)
#define YSAT_FABRICANTE "libsat.so"
#define YSAT_TAG "DIMEP2"
#define YSAT_VERSAO "VersaoLib"
#elif defined(YSAT_gertec2)
#define YSAT_FABRICANTE "libGERSAT64.so"
#define YSAT_TAG "GERTEC2"
#elif defined(YSAT_bematech)
#define YSAT_FABRICANTE "libbemasat.so"
#define YSAT_TAG "BEMATECH"
#define YSAT_SO_FALHAS 1
#define YSAT_ULTIMA_SESSAO 0
#define YSAT_LE_INFO 0
#elif defined(YSAT_elgin2)
#define YSAT_FABRICANTE "libdllsat.so"
#define YSAT_FOLGA 1
#elif defined(YSAT_tanca)
#define YSAT_FABRICANTE "libsat.so"
#define YSAT_ULTIMA_SESSAO 0
#define YSAT_RESPOSTAS kSemCodigo7
#elif defined(YSAT_daruma)
#define YSAT_FABRICANTE "libsat.so"
#define YSAT_ULTIMA_SESSAO 0
#define YSAT_RESPOSTAS kVazias
#else
#error "a wrapper build names its row: YSAT_<name>"
#endif

#ifndef YSAT_SO_FALHAS
#define YSAT_SO_FALHAS 0
#endif
#ifndef YSAT_MFE
#define YSAT_MFE 0
#endif
#ifndef YSAT_ULTIMA_SESSAO
#define YSAT_ULTIMA_SESSAO 1
#endif
#ifndef YSAT_LE_INFO
#define YSAT_LE_INFO 1
#endif
#ifndef YSAT_RESPOSTAS
#define YSAT_RESPOSTAS kCompletas
#endif
#ifndef YSAT_FOLGA
#define YSAT_FOLGA 0
#endif

#ifdef YSAT_TAG
#include "ysatlog.h"
#define YSAT_LOG_FALHA(...) YSATLOG_print(YSAT_TAG, __VA_ARGS__)
#if YSAT_SO_FALHAS
#define YSAT_LOG(...) ((void)0)
#else
#define YSAT_LOG(...) YSATLOG_print(YSAT_TAG, __VA_ARGS__)
#endif
#else
#define YSAT_LOG_FALHA(...) ((void)0)
#define YSAT_LOG(...) ((void)0)
#endif

namespace {

// The maker's functions in slot order; a wrapper's slots are those it binds,
// numbered in this order.
enum Funcao : int {
  kAtivarSAT,
  kComunicarCertificadoICPBRASIL,
  kEnviarDadosVenda,
  kCancelarUltimaVenda,
  kConsultarSAT,
  kTesteFimAFim,
  kConsultarStatusOperacional,
  kConsultarStatusOperacionalMFE,
  kConsultarNumeroSessao,
  kConfigurarInterfaceDeRede,
  kConfigurarInterfaceDeRedeMFE,
  kAssociarAssinatura,
  kAtualizarSoftwareSAT,
  kExtrairLogs,
  kBloquearSAT,
  kDesbloquearSAT,
  kTrocarCodigoDeAtivacao,
  kConsultarUltimaSessaoFiscal,
  kVersao,
  kFuncoes
};

#ifdef YSAT_VERSAO
constexpr const char* kNomeVersao = YSAT_VERSAO;
#else
constexpr const char* kNomeVersao = nullptr;
#endif

constexpr const char* kNomes[kFuncoes] = {"AtivarSAT",
                                          "ComunicarCertificadoICPBRASIL",
                                          "EnviarDadosVenda",
                                          "CancelarUltimaVenda",
                                          "ConsultarSAT",
                                          "TesteFimAFim",
                                          "ConsultarStatusOperacional",
                                          "ConsultarStatusOperacionalMFE",
                                          "ConsultarNumeroSessao",
                                          "ConfigurarInterfaceDeRede",
                                          "ConfigurarInterfaceDeRedeMFE",
                                          "AssociarAssinatura",
                                          "AtualizarSoftwareSAT",
                                          "ExtrairLogs",
                                          "BloquearSAT",
                                          "DesbloquearSAT",
                                          "TrocarCodigoDeAtivacao",
                                          "ConsultarUltimaSessaoFiscal",
                                          kNomeVersao};

constexpr bool ligada(int f) {
  switch (f) {
    case kConsultarStatusOperacionalMFE:
    case kConfigurarInterfaceDeRedeMFE:
      return YSAT_MFE != 0;
    case kConsultarUltimaSessaoFiscal:
      return YSAT_ULTIMA_SESSAO != 0;
    case kVersao:
      return kNomeVersao != nullptr;
    default:
      return true;
  }
}

constexpr int slot(int f) {
  int n = 0;
  for (int i = 0; i < f; ++i) n += ligada(i) ? 1 : 0;
  return n;
}

constexpr int kSlots = slot(kFuncoes) + YSAT_FOLGA;

// Process-wide, from YSAT_inicializa to YSAT_termina.
DYNBIND_ctrl* g_binder = nullptr;

// A wrapper unloaded without YSAT_termina still closes its maker's library.
struct Encerramento {
  ~Encerramento() {
    DYNBIND_destroi(g_binder);
    g_binder = nullptr;
  }
} g_encerramento;

// The maker's function, registered and looked up once (the binder caches
// both); null, with the binder's code logged, when it cannot be bound.
void* liga(Funcao f) {
  const int s = slot(f);
  int r = DYNBIND_registra_funcao(g_binder, s, kNomes[f]);
  void* p = nullptr;
  if (r == DYNBIND_OK) r = DYNBIND_pega_funcao(g_binder, s, "SAT", &p);
  if (r != DYNBIND_OK) {
    YSAT_LOG_FALHA("%s():DYNBIND=%d", kNomes[f], r);
    return nullptr;
  }
  return p;
}

// The answers whose size the logging form records.
constexpr bool mede(Funcao f) {
  return f == kEnviarDadosVenda || f == kCancelarUltimaVenda || f == kConsultarSAT;
}

void loga_tamanho(Funcao f, const char* resposta) {
  if (resposta != nullptr)
    YSAT_LOG("%s():%ldb.", kNomes[f], static_cast<long>(std::strlen(resposta)));
  else
    YSAT_LOG("%s():NULL.", kNomes[f]);
  (void)f;
  (void)resposta;
}

// Calls the maker's function with the entry's own arguments and answers its
// text, neither copied nor freed: it stays the maker's.
template <Funcao F, typename... A>
const char* encaminha(A... args) {
  return yv::guard<const char*>(nullptr, [&]() -> const char* {
    using Maker = const char* (*)(A...);
    void* p = liga(F);
    if (p == nullptr) return nullptr;
    const char* r = reinterpret_cast<Maker>(p)(args...);
    if constexpr (mede(F)) loga_tamanho(F, r);
    return r;
  });
}

#if YSAT_LE_INFO
enum Respostas { kCompletas, kSemCodigo7, kVazias };

const char* info(int codigo) {
  constexpr Respostas kRespostas = YSAT_RESPOSTAS;
  if (kRespostas == kVazias) return "";
  switch (codigo) {
    case YSAT_INFO_LAYOUTS:
      return "00.07|00.08";
    case YSAT_INFO_TRATA_XX98:
      return "1";
    case 7:
      return kRespostas == kCompletas ? "1" : "";
    case YSAT_INFO_VERSAO:
      if constexpr (ligada(kVersao)) {
        void* p = liga(kVersao);
        if (p == nullptr) return "";
        const char* r = reinterpret_cast<const char* (*)()>(p)();
        loga_tamanho(kVersao, r);
        return r;
      }
      return "";
    default:
      return "";
  }
}
#endif

}  // namespace

extern "C" {

int YSAT_inicializa(void) {
  return yv::guard(YSAT_ERRO_CRIA_DYNBIND, [] {
    if (g_binder == nullptr) {
      g_binder = DYNBIND_cria(1, kSlots);
      if (g_binder == nullptr) {
        YSAT_LOG_FALHA("YSAT_inicializa():DYNBIND=falha ao criar");
        return YSAT_ERRO_CRIA_DYNBIND;
      }
      const int r = DYNBIND_registra_biblioteca(g_binder, "SAT", YSAT_FABRICANTE);
      if (r != DYNBIND_OK) {
        DYNBIND_destroi(g_binder);
        g_binder = nullptr;
        YSAT_LOG_FALHA("YSAT_inicializa():DYNBIND=%d", r);
        return YSAT_ERRO_REGISTRA;
      }
    }
    YSAT_LOG("YSAT_inicializa()=0.");
    return YSAT_OK;
  });
}

void YSAT_termina(void) {
  DYNBIND_destroi(g_binder);
  g_binder = nullptr;
}

#if YSAT_LE_INFO
const char* YSAT_le_info(int codigo) {
  return yv::guard<const char*>("", [&] { return info(codigo); });
}
#endif

const char* YSAT_AtivarSAT(int sessao, int subcomando, const char* codigo_ativacao, const char* cnpj, int cuf) {
  return encaminha<kAtivarSAT>(sessao, subcomando, codigo_ativacao, cnpj, cuf);
}

const char* YSAT_ComunicarCertificadoICPBRASIL(int sessao, const char* codigo_ativacao, const char* certificado) {
  return encaminha<kComunicarCertificadoICPBRASIL>(sessao, codigo_ativacao, certificado);
}

const char* YSAT_EnviarDadosVenda(int sessao, const char* codigo_ativacao, const char* dados_venda) {
  return encaminha<kEnviarDadosVenda>(sessao, codigo_ativacao, dados_venda);
}

const char* YSAT_CancelarUltimaVenda(int sessao, const char* codigo_ativacao, const char* chave,
                                     const char* dados_cancelamento) {
  return encaminha<kCancelarUltimaVenda>(sessao, codigo_ativacao, chave, dados_cancelamento);
}

const char* YSAT_ConsultarSAT(int sessao) { return encaminha<kConsultarSAT>(sessao); }

const char* YSAT_TesteFimAFim(int sessao, const char* codigo_ativacao, const char* dados_venda) {
  return encaminha<kTesteFimAFim>(sessao, codigo_ativacao, dados_venda);
}

const char* YSAT_ConsultarStatusOperacional(int sessao, const char* codigo_ativacao) {
  YSAT_LOG("%s(nS=%d)...", kNomes[kConsultarStatusOperacional], sessao);
  return encaminha<kConsultarStatusOperacional>(sessao, codigo_ativacao);
}

#if YSAT_MFE
const char* YSAT_ConsultarStatusOperacionalMFE(int sessao, const char* codigo_ativacao) {
  YSAT_LOG("%s(nS=%d)...", kNomes[kConsultarStatusOperacionalMFE], sessao);
  return encaminha<kConsultarStatusOperacionalMFE>(sessao, codigo_ativacao);
}
#endif

const char* YSAT_ConsultarNumeroSessao(int sessao, const char* codigo_ativacao, int sessao_consultada) {
  return encaminha<kConsultarNumeroSessao>(sessao, codigo_ativacao, sessao_consultada);
}

const char* YSAT_ConfigurarInterfaceDeRede(int sessao, const char* codigo_ativacao, const char* configuracao) {
  return encaminha<kConfigurarInterfaceDeRede>(sessao, codigo_ativacao, configuracao);
}

#if YSAT_MFE
const char* YSAT_ConfigurarInterfaceDeRedeMFE(int sessao, const char* codigo_ativacao, const char* configuracao) {
  return encaminha<kConfigurarInterfaceDeRedeMFE>(sessao, codigo_ativacao, configuracao);
}
#endif

const char* YSAT_AssociarAssinatura(int sessao, const char* codigo_ativacao, const char* cnpj,
                                    const char* assinatura) {
  return encaminha<kAssociarAssinatura>(sessao, codigo_ativacao, cnpj, assinatura);
}

const char* YSAT_AtualizarSoftwareSAT(int sessao, const char* codigo_ativacao) {
  return encaminha<kAtualizarSoftwareSAT>(sessao, codigo_ativacao);
}

const char* YSAT_ExtrairLogs(int sessao, const char* codigo_ativacao) {
  return encaminha<kExtrairLogs>(sessao, codigo_ativacao);
}

const char* YSAT_BloquearSAT(int sessao, const char* codigo_ativacao) {
  return encaminha<kBloquearSAT>(sessao, codigo_ativacao);
}

const char* YSAT_DesbloquearSAT(int sessao, const char* codigo_ativacao) {
  return encaminha<kDesbloquearSAT>(sessao, codigo_ativacao);
}

const char* YSAT_TrocarCodigoDeAtivacao(int sessao, const char* codigo_ativacao, int opcao, const char* novo_codigo,
                                        const char* confirmacao) {
  return encaminha<kTrocarCodigoDeAtivacao>(sessao, codigo_ativacao, opcao, novo_codigo, confirmacao);
}

#if YSAT_ULTIMA_SESSAO
const char* YSAT_ConsultarUltimaSessaoFiscal(int sessao, const char* codigo_ativacao) {
  return encaminha<kConsultarUltimaSessaoFiscal>(sessao, codigo_ativacao);
}
#endif

}  // extern "C"

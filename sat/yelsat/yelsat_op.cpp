// The SAT operations of the facade: each sends one function of the public SAT function set through the wrapper, then checks the module's answer and repairs it through a session query where it can.
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <string>

#include "dict.h"
#include "yelsat_interno.hpp"
#include "ysat.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace yelsat {
namespace {

// The four kMs values are fallback waits in milliseconds. Each is handed to espera beside the
// matching ms_ setting of the context and applies when that setting is 0 or less, so MS_VAZIO=-5
// still waits 507.
constexpr std::int64_t kMsXx98 = 950;
constexpr std::int64_t kMsVazio = 507;
constexpr std::int64_t kMsSessaoDivergente = 391;
constexpr std::int64_t kMsConsulta = 427;
// Bytes of a sent text that go to the log at levels 6 to 10; above level 10 the whole text is
// dumped.
constexpr std::size_t kMaxTx = 1024;

// How an operation's answer is checked: the session compared (checked
// operations only), the EEEEE expected and the busy EEEEE (-1: none), the
// fields that go to the info document.
struct Operacao {
  // Used as the name in the log lines and as the prefix of the dump titles.
  const char* nome;
  // Tells liga which wrapper function to bind for this operation.
  Slot slot;
  // When false, em_proc receives session 0, which switches off the session, busy and comparison
  // checks at once. The caller's number still goes to the module and to the entry line.
  bool checada;
  // Compared with the parsed number, so the text "06000" matches 6000. A different code is only
  // logged and the answer still reaches the caller; the code also decides whether the answer may
  // be compared with a session query.
  int esperado;
  int ocupado;
  // Field positions counted from 0 in the answer split at its bars; -1 means that nothing is taken
  // from the answer.
  int cod;
  int mensagem;
};

// Unchecked: the answer goes back whatever session or code it carries. Only a null answer, an
// empty one or a failed copy gets special treatment.
constexpr Operacao kAtivarSAT{"AtivarSAT", kSlotAtivarSAT, false, -1, -1, 3, 4};
constexpr Operacao kComunicarCertificado{"ComunicarCertificadoICPBRASIL", kSlotComunicarCertificadoICPBRASIL, false,
                                         -1, -1, 3, 4};
// Sales and cancellations answer with one more field than the others, so cod and mensagem sit at 4
// and 5. In "7|06000|0000|Emitido|100|Autorizado o uso", field 4 is "100" and field 5 the message.
constexpr Operacao kEnviarDadosVenda{"EnviarDadosVenda", kSlotEnviarDadosVenda, true, 6000, 6098, 4, 5};
constexpr Operacao kEnvDadosVendaEstendido{"EnvDadosVendaEstendido", kSlotEnvDadosVendaEstendido, true, 6000, 6098,
                                           4, 5};
constexpr Operacao kCancelarUltimaVenda{"CancelarUltimaVenda", kSlotCancelarUltimaVenda, true, 7000, 7098, 4, 5};
constexpr Operacao kConsultarSAT{"ConsultarSAT", kSlotConsultarSAT, false, -1, -1, 3, 4};
constexpr Operacao kTesteFimAFim{"TesteFimAFim", kSlotTesteFimAFim, false, -1, -1, 3, 4};
// Checked for its session but with no expected code, so with comparison switched on its answer is
// compared whatever EEEEE it carries.
constexpr Operacao kConsultarStatusOperacional{"ConsultarStatusOperacional", kSlotConsultarStatusOperacional, true,
                                               -1, -1, 3, 4};
// This row supplies only a name and a slot: the operation does its own answer handling and does
// not pass through em_proc.
constexpr Operacao kConsultarNumeroSessao{"ConsultarNumeroSessao", kSlotConsultarNumeroSessao, false, -1, -1, -1, -1};
constexpr Operacao kConfigurarInterfaceDeRede{"ConfigurarInterfaceDeRede", kSlotConfigurarInterfaceDeRede, false, -1,
                                              -1, 3, 4};
constexpr Operacao kAssociarAssinatura{"AssociarAssinatura", kSlotAssociarAssinatura, false, -1, -1, 3, 4};
constexpr Operacao kAtualizarSoftwareSAT{"AtualizarSoftwareSAT", kSlotAtualizarSoftwareSAT, false, -1, -1, 3, 4};
constexpr Operacao kExtrairLogs{"ExtrairLogs", kSlotExtrairLogs, false, -1, -1, 3, 4};
constexpr Operacao kBloquearSAT{"BloquearSAT", kSlotBloquearSAT, false, -1, -1, 3, 4};
constexpr Operacao kDesbloquearSAT{"DesbloquearSAT", kSlotDesbloquearSAT, false, -1, -1, 3, 4};
constexpr Operacao kTrocarCodigoDeAtivacao{"TrocarCodigoDeAtivacao", kSlotTrocarCodigoDeAtivacao, false, -1, -1, 3,
                                           4};
constexpr Operacao kConsultarUltimaSessaoFiscal{"ConsultarUltimaSessaoFiscal", kSlotConsultarUltimaSessaoFiscal,
                                                false, -1, -1, 3, 4};

// The leading numbers of an answer. All stay -1 when the text cannot be parsed, and -1 matches no
// positive session and no expected code of the table.
struct Basico {
  int sessao = -1, EEEEE = -1, CCCC = -1;
};

// Parses the text, copies the numbers out and frees the parser before returning, so the result
// does not depend on the text. `loga` is false where the same answer was already parsed with
// logging.
Basico basico(const char* texto, bool loga) {
  Basico b;
  YELSATRESP* r = nullptr;
  const int e = YELSATRESP_cria(&r, texto);
  if (e == YELSATRESP_OK) {
    YELSATRESP_BASICO v;
    // Without this flag the parser leaves CCCC at -1 even when the field is present.
    YELSATRESP_extrai_basico(r, &v, YELSATRESP_COM_CCCC);
    b = {v.sessao, v.EEEEE, v.CCCC};
  } else if (loga) {
    log("YELSATRESP_cria()=%d.", e);
  }
  // Reached on failure too: r is null then, which the destructor accepts.
  YELSATRESP_destroi(r);
  return b;
}

// The entry line of an operation. Operations that carry a certificate, a signature or a new
// activation code pass a null `texto`, so that neither their content nor its length enters the
// log.
void entrada(const YELSAT_CONTEXTO* c, const char* nome, int sessao, const char* texto) {
  if (c->nivel_log <= 0) return;
  if (texto == nullptr) {
    log("%s(nS=%d)...", nome, sessao);
    return;
  }
  const std::size_t n = std::strlen(texto);
  log("%s(nS=%d,%db)...", nome, sessao, static_cast<int>(n));
  // Levels 1 to 5 show only the length. At level 6 a text of 1500 bytes is dumped as its first
  // 1024 under "tx_trunc", while one of 1024 or less goes whole as "tx".
  if (c->nivel_log > 5) {
    if (c->nivel_log > 10 || n <= kMaxTx)
      despeja("tx", texto, n);
    else
      despeja("tx_trunc", texto, kMaxTx);
  }
}

// Success is logged from level 1 on, a failure at every level, so a silent configuration still
// leaves a trace of what went wrong.
void resultado(const YELSAT_CONTEXTO* c, const char* nome, int r) {
  if (c->nivel_log > 0 || r != 0) log("%s()=%d.", nome, r);
}

// Clearing the pointer after the release lets em_proc and opera both call this on the same answer
// without freeing it twice.
void libera(DYNSTR** b) {
  DYNSTR_destroi(*b);
  *b = nullptr;
}

// The answer document for the caller's info handle; a handle that already
// holds a document, or is being written, is left alone.
void escreve_info(YXML** info, const char* resposta, int cod, int mensagem) {
  if (info == nullptr) return;
  // Filled once per handle: a caller who reuses it for a second sale keeps the first sale's
  // document until it discards it.
  if (*info != nullptr && ((*info)->documento != nullptr || (*info)->escritor != nullptr)) return;
  if (YXML_cria_escritor(info, "YSAT_INFO") != YXML_OK) return;
  YELSATRESP* r = nullptr;
  // A negative `cod` skips the parsing and leaves an empty YSAT_INFO element, which is what the
  // session query produces.
  if (cod >= 0 && YELSATRESP_cria(&r, resposta) == YELSATRESP_OK) {
    const char* v = YELSATRESP_campo(r, cod);
    // Absent and empty fields write no tag, so a reader has to expect either tag to be missing.
    if (v != nullptr && *v != '\0') YXML_escritor_grava_tag(info, "cod", v);
    v = YELSATRESP_campo(r, mensagem);
    if (v != nullptr && *v != '\0') YXML_escritor_grava_tag(info, "mensagemSEFAZ", v);
  }
  YELSATRESP_destroi(r);
  YXML_fecha_escritor(info);
}

// The two answers of a difference, kept for whoever checks the module:
// "DIF/<local date and time>_<counter>_A.<session>" (the operation's) and
// the same with "B" (the session query's).
void grava_diferenca(int sessao, const char* recebida, const char* consultada) {
  // Shared by the whole process and not reset by a new context. It separates differences that fall
  // within the same second.
  static long contador = 0;
  ::mkdir("DIF", 0777);
  // Incremented before use, so the first pair gets 0001; after 9999 comes 0000. The modulo keeps
  // the number at four digits and the file names at equal length.
  contador = (contador + 1) % 10000;
  const time_t agora = ::time(nullptr);
  struct tm t {};
  ::localtime_r(&agora, &t);
  char base[64];
  std::snprintf(base, sizeof base, "%s/%04d%02d%02d%02d%02d%02d_%04ld", "DIF", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, contador);
  const char* letras[2] = {"A", "B"};
  const char* textos[2] = {recebida, consultada};
  // Both files share one base name, so they sort side by side and differ only in the letter. The
  // session at the end tells which operation the pair belongs to.
  for (int i = 0; i < 2; ++i) {
    char nome[96];
    std::snprintf(nome, sizeof nome, "%s_%s.%d", base, letras[i], sessao);
    yv::write_file_atomic(nome, std::string(textos[i]) + "\n");
  }
}

// Queries the module for the answer of `sessao` under one fresh number,
// asking again while it answers 11098 (busy), three times at most.
int consulta_sessao(YELSAT_CONTEXTO* c, int sessao, DYNSTR** resposta) {
  *resposta = nullptr;
  // Taken once, outside the loop: the repeated questions carry the same number, and only a new
  // call of this function uses up another one.
  const int n = YELSAT_pega_nSessao();
  for (int vez = 1;; ++vez) {
    DYNSTR* q = nullptr;
    // This goes through the public operation, which has its own answer handling. Passing through
    // em_proc instead would make a query able to start further queries.
    const int r = YELSAT_p_ConsultarNumeroSessao(c, &q, nullptr, n, sessao);
    // The operation has already released and cleared q when it fails, so nothing is left to free
    // here.
    if (r != YELSAT_OK) return r;
    const Basico b = basico(DYNSTR_str(q), true);
    log("ConsultarNumeroSessao(%d,%d):nS=%d;EEEEE=%d.", n, sessao, b.sessao, b.EEEEE);
    // The module has no answer to give for that session, so asking again is pointless and the
    // caller gets a code of its own for it.
    if (b.EEEEE == 11003) {
      DYNSTR_destroi(q);
      return YELSAT_ERRO_CONSULTA_11003;
    }
    // Every other code counts as an answer, even one that could not be parsed (-1). Whether it
    // belongs to the wanted session is judged by em_proc, not here.
    if (b.EEEEE != 11098) {
      *resposta = q;
      return YELSAT_OK;
    }
    DYNSTR_destroi(q);
    // Tested before the wait, so three busy answers cost two waits: 2 * 427 = 854 ms with the
    // default.
    if (vez == 3) return YELSAT_ERRO_CONSULTA_11098;
    espera("consulta_sessao", c->ms_consulta, kMsConsulta);
  }
}

// The length is compared first, which keeps memcmp within both buffers and tells a text from a
// longer one that starts the same way.
bool iguais(DYNSTR* a, DYNSTR* b) {
  const std::size_t n = DYNSTR_tam(a);
  return n == DYNSTR_tam(b) && std::memcmp(DYNSTR_str(a), DYNSTR_str(b), n) == 0;
}

// Checks the wrapper's answer and hands the caller its copy, or the answer
// of a session query in its place. `sessao` is 0 for unchecked operations.
int em_proc(YELSAT_CONTEXTO* c, const Operacao& op, const char* resposta, DYNSTR** out, YXML** info, int sessao) {
  // With -1 the expected-code line and the comparison filter are off; a negative busy code
  // likewise switches off the busy handling.
  const int esperado = op.checada ? op.esperado : -1;
  const int ocupado = op.checada ? op.ocupado : -1;
  linha_resposta(c, op.nome, resposta);
  // Null is a failed call and ends here without a query. An empty text is treated differently: the
  // operation may have been carried out and only its answer lost.
  if (resposta == nullptr) return YELSAT_ERRO_RESPOSTA_NULA;
  if (*resposta == '\0') {
    log("*** Resposta vazia!");
    espera("vazio", c->ms_vazio, kMsVazio);
    // The query writes straight into the caller's place, so a recovered answer goes through the
    // same session and busy checks below as a direct one. Unchecked operations ask for session 0
    // here.
    const int e = consulta_sessao(c, sessao, out);
    if (e != YELSAT_OK) {
      log("Vazio:consulta_sessao(%d)=%d.", sessao, e);
      // With neither an answer nor a successful query, the wrapper is loaded again so that later
      // calls start on a new one. The current call still fails with the query's code.
      recarrega(c);
      return e;
    }
    log("Vazio:consulta_sessao(%d) recuperou.", sessao);
  } else if (DYNSTR_cria_inic(out, resposta) != DYNSTR_OK) {
    return YELSAT_ERRO_CRIA_RESPOSTA;
  }
  Basico b = basico(DYNSTR_str(*out), true);
  log("Resposta:s=%d;EEEEE=%d;CCCC=%d.", b.sessao, b.EEEEE, b.CCCC);
  if (esperado >= 0 && b.EEEEE != esperado) log("%s(),EEEEE:veio %d,esperava %d.", op.nome, b.EEEEE, esperado);

  // A positive session number is required, which leaves out the unchecked operations. An
  // unparsable answer gives -1 and therefore counts as divergent as well.
  if (sessao > 0 && b.sessao != sessao) {
    log("*** SessDiverg(veio %d,esperava %d).", b.sessao, sessao);
    // The rejected answer is dumped before it is freed; after this the log is the only place that
    // holds it.
    despeja((std::string(op.nome) + "(),SessDiverg,descarte").c_str(), DYNSTR_str(*out), DYNSTR_tam(*out));
    espera("SessDiverg", c->ms_sessao_divergente, kMsSessaoDivergente);
    // The query fills a separate pointer because *out still holds the foreign answer, which is
    // released whichever way the query ends.
    DYNSTR* q = nullptr;
    const int e = consulta_sessao(c, sessao, &q);
    libera(out);
    if (e != YELSAT_OK) {
      log("SessDiverg:consulta_sessao(%d)=%d.", sessao, e);
      return e;
    }
    *out = q;
    // The parsed numbers must follow the replaced text, since the busy and comparison steps below
    // read b.EEEEE.
    b = basico(DYNSTR_str(*out), true);
    // One replacement is all that is tried. If the query also brings another session, the answer
    // is dropped and the wrapper reloaded.
    if (b.sessao != sessao) {
      log("SessDiverg:consulta_sessao nao recuperou(veio %d,esperava %d).", b.sessao, sessao);
      libera(out);
      recarrega(c);
      return YELSAT_ERRO_SESSAO_DIVERGENTE;
    }
    log("SessDiverg:consulta_sessao(%d) recuperou.", sessao);
  }

  // Busy handling needs both the wrapper's capability, kept in the context, and an operation that
  // has a busy code.
  const bool trata_ocupado = c->trata_xx98 != 0 && ocupado >= 0;
  // The option that forbids comparison wins over the one that asks for it: OPCOES=5 sets both and
  // compares nothing.
  const bool compara = (c->opcoes & YELSAT_OPC_COMPARA) != 0 && (c->opcoes & YELSAT_OPC_SEM_COMPARACAO) == 0;
  if (sessao > 0 && (trata_ocupado || compara)) {
    // Busy is tested first, so a busy answer is not also compared: its later replacement would
    // naturally differ from it.
    if (trata_ocupado && b.EEEEE == ocupado) {
      espera("xx98", c->ms_xx98, kMsXx98);
      DYNSTR* q = nullptr;
      const int r = consulta_sessao(c, sessao, &q);
      if (r == YELSAT_OK) {
        libera(out);
        *out = q;
        // b still describes the busy answer, so the line shows the code that led to the query and
        // not the code of the replacement.
        log("EmProc(EEEEE=%d,sessao=%d):usando consulta.", b.EEEEE, sessao);
      } else {
        // The busy answer is all there is: the caller decides what to do.
        log("EmProc(EEEEE=%d,sessao=%d):r=%d.", b.EEEEE, sessao, r);
      }
    } else if (compara && (esperado < 0 || b.EEEEE == esperado)) {
      DYNSTR* q = nullptr;
      // A query that fails proves nothing against the answer, so the operation's own answer stands
      // and the call succeeds.
      if (consulta_sessao(c, sessao, &q) == YELSAT_OK) {
        if (!iguais(*out, q)) {
          // The option suppresses only the files. The two dumps and the failure code come in
          // either case.
          if ((c->opcoes & YELSAT_OPC_SEM_ARQ_DIF) == 0) grava_diferenca(sessao, DYNSTR_str(*out), DYNSTR_str(q));
          despeja((std::string(op.nome) + "()dif!orig").c_str(), DYNSTR_str(*out), DYNSTR_tam(*out));
          despeja((std::string(op.nome) + "()dif!novo").c_str(), DYNSTR_str(q), DYNSTR_tam(q));
          DYNSTR_destroi(q);
          // Neither version is handed over when they disagree: the caller gets the code and a null
          // answer.
          libera(out);
          return YELSAT_ERRO_RESPOSTA_DIFERE;
        }
        DYNSTR_destroi(q);
      }
    }
  }
  // Written last, from the text the caller really receives, so a replaced answer also determines
  // cod and mensagemSEFAZ.
  escreve_info(info, DYNSTR_str(*out), op.cod, op.mensagem);
  return YELSAT_OK;
}

// The skeleton of every operation: entry line, binding, `executa` with the
// bound wrapper function (the call and its answer handling), the result
// line. Only 0, 25229 and 25230 leave the answer with the caller.
template <typename Funcao, typename Executa>
int opera(YELSAT_CONTEXTO* c, const Operacao& op, DYNSTR** out, int sessao, const char* texto, Executa executa) {
  // Cleared before any check, so that even a call without a context leaves null and not the
  // caller's old pointer.
  if (out != nullptr) *out = nullptr;
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  // Without a place for the answer the module is not called: a sale whose
  // answer nobody can read is a sale lost.
  if (out == nullptr) return YELSAT_ERRO_CRIA_RESPOSTA;
  return yv::guard(YELSAT_ERRO_CRIA_RESPOSTA, [&] {
    entrada(c, op.nome, sessao, texto);
    Funcao f = nullptr;
    // Binding happens at each call. When it fails, its code goes through the same result line and
    // `executa` is not run, so the module sees nothing.
    int r = liga(c, op.slot, &f);
    if (r == YELSAT_OK) r = executa(f);
    if (r != YELSAT_OK && r != YELSAT_ERRO_TROCA_RECUSADA && r != YELSAT_ERRO_SEM_NOVO_CODIGO) libera(out);
    resultado(c, op.nome, r);
    return r;
  });
}

// An operation of the table: `chama` calls the bound function, whose answer
// goes through em_proc, then through `depois` (the activation-code change).
template <typename Funcao, typename Chama, typename Depois>
int opera(YELSAT_CONTEXTO* c, const Operacao& op, DYNSTR** out, YXML** info, int sessao, const char* texto,
          Chama chama, Depois depois) {
  // The overloads are told apart by their number of arguments: six for an own answer handler,
  // seven for a plain operation, eight with a `depois` step. The true session number goes to the
  // entry line, while em_proc gets 0 for unchecked operations.
  return opera<Funcao>(c, op, out, sessao, texto, [&](Funcao f) {
    return depois(em_proc(c, op, chama(f), out, info, op.checada ? sessao : 0));
  });
}

template <typename Funcao, typename Chama>
int opera(YELSAT_CONTEXTO* c, const Operacao& op, DYNSTR** out, YXML** info, int sessao, const char* texto,
          Chama chama) {
  // The identity function stands for `depois`: the result of em_proc is already the final one.
  return opera<Funcao>(c, op, out, info, sessao, texto, chama, [](int r) { return r; });
}

// "YELSAT.CFG" written back whole with the new code, readable by its owner
// only: it holds the code that unlocks the module.
bool grava_codigo(const char* novo) {
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return false;
  // Set before the file is read, so that a key spelled "codigo_ativacao" is found and replaced
  // instead of gaining a second entry beside it.
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(d, kArquivoConfig);
  YDIC_guarda(d, "CODIGO_ATIVACAO", novo);
  std::string texto;
  // Every entry is written back as key=value, so the other settings survive the change. The order
  // is that of the dictionary, not that of the old file.
  for (YDIC_IT* it = YDIC_inicio(d); it != YDIC_fim(d); YDIC_IT_anda(&it))
    texto.append(YDIC_IT_getChave(it)).append("=").append(YDIC_IT_getValor(it)).append("\n");
  YDIC_destroi(d);
  // The file is replaced in one step, so a failed write leaves the earlier configuration. The text
  // is wiped afterwards because it contains the new code.
  const bool ok = yv::write_file_atomic(kArquivoConfig, texto, 0600);
  ::explicit_bzero(texto.data(), texto.size());
  return ok;
}

}  // namespace
}  // namespace yelsat

using namespace yelsat;

extern "C" {

int YELSAT_p_AtivarSAT(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, int subcomando, const char* cnpj,
                       int cuf) {
  // The activation code comes from the context, not from the caller. The lambda reads `c` only
  // after opera has refused a null one and the function has been bound.
  return opera<decltype(&YSAT_AtivarSAT)>(c, kAtivarSAT, out, info, sessao, nullptr, [&](auto f) {
    return f(sessao, subcomando, c->codigo_ativacao, cnpj, cuf);
  });
}

int YELSAT_p_ComunicarCertificadoICPBRASIL(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao,
                                           const char* certificado) {
  return opera<decltype(&YSAT_ComunicarCertificadoICPBRASIL)>(
      c, kComunicarCertificado, out, info, sessao, nullptr,
      [&](auto f) { return f(sessao, c->codigo_ativacao, certificado); });
}

int YELSAT_p_EnviarDadosVenda(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, const char* venda) {
  return opera<decltype(&YSAT_EnviarDadosVenda)>(c, kEnviarDadosVenda, out, info, sessao, venda,
                                                 [&](auto f) { return f(sessao, c->codigo_ativacao, venda); });
}

int YELSAT_p_EnvDadosVendaEstendido(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, const char* venda,
                                    void* extra, YXML** saida) {
  // Uses the six-argument form because this wrapper function returns a number instead of a text.
  // The answer has to be taken out of `saida` before em_proc can check it.
  return opera<decltype(&YSAT_EnvDadosVendaEstendido)>(
      c, kEnvDadosVendaEstendido, out, sessao, venda, [&](auto f) {
        int r = f(sessao, c->codigo_ativacao, venda, extra, saida);
        // A non-zero result of the wrapper goes to the caller unchanged, whatever its value, and
        // `saida` is not examined.
        if (r != YELSAT_OK) return r;
        // Starts null because two of the three paths below do not fill it, while the release at
        // the end is common to all.
        DYNSTR* texto = nullptr;
        if (YXML_procura_subnivel(saida, 0, -1, "pagamentos", "EnviarDadosVenda", static_cast<char*>(nullptr)) !=
            YXML_OK)
          r = YELSAT_ERRO_ESTENDIDO_SEM_VENDA;
        else if (YXML_extrai_DYNSTR_de_tag(saida, 0, "resposta", &texto) != YXML_OK)
          r = YELSAT_ERRO_ESTENDIDO_SEM_RESPOSTA;
        else
          r = em_proc(c, kEnviarDadosVenda, DYNSTR_str(texto), out, info, sessao);
        // Released only after em_proc, which has made its own copy of the text for the caller.
        DYNSTR_destroi(texto);
        return r;
      });
}

int YELSAT_p_CancelarUltimaVenda(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, const char* chave,
                                 const char* cancelamento) {
  return opera<decltype(&YSAT_CancelarUltimaVenda)>(
      c, kCancelarUltimaVenda, out, info, sessao, cancelamento,
      [&](auto f) { return f(sessao, c->codigo_ativacao, chave, cancelamento); });
}

// The only operation here that sends no activation code; the session number is all it passes.
int YELSAT_p_ConsultarSAT(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_ConsultarSAT)>(c, kConsultarSAT, out, info, sessao, nullptr,
                                             [&](auto f) { return f(sessao); });
}

int YELSAT_p_TesteFimAFim(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, const char* venda) {
  return opera<decltype(&YSAT_TesteFimAFim)>(c, kTesteFimAFim, out, info, sessao, venda,
                                             [&](auto f) { return f(sessao, c->codigo_ativacao, venda); });
}

int YELSAT_p_ConsultarStatusOperacional(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_ConsultarStatusOperacional)>(c, kConsultarStatusOperacional, out, info, sessao,
                                                           nullptr,
                                                           [&](auto f) { return f(sessao, c->codigo_ativacao); });
}

// Own handling: no session, busy or difference checks.
int YELSAT_p_ConsultarNumeroSessao(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, int consultada) {
  return opera<decltype(&YSAT_ConsultarNumeroSessao)>(c, kConsultarNumeroSessao, out, sessao, nullptr, [&](auto f) {
    // consulta_sessao relies on this handling staying plain: an empty answer is copied and
    // reported as success, and judging its content is left to whoever asked.
    const char* resposta = f(sessao, c->codigo_ativacao, consultada);
    linha_resposta(c, kConsultarNumeroSessao.nome, resposta);
    if (resposta == nullptr) return YELSAT_ERRO_RESPOSTA_NULA;
    if (DYNSTR_cria_inic(out, resposta) != DYNSTR_OK) return YELSAT_ERRO_CRIA_RESPOSTA;
    escreve_info(info, resposta, -1, -1);
    return YELSAT_OK;
  });
}

int YELSAT_p_ConfigurarInterfaceDeRede(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao,
                                       const char* configuracao) {
  return opera<decltype(&YSAT_ConfigurarInterfaceDeRede)>(
      c, kConfigurarInterfaceDeRede, out, info, sessao, configuracao,
      [&](auto f) { return f(sessao, c->codigo_ativacao, configuracao); });
}

int YELSAT_p_AssociarAssinatura(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, const char* cnpj,
                                const char* assinatura) {
  return opera<decltype(&YSAT_AssociarAssinatura)>(
      c, kAssociarAssinatura, out, info, sessao, nullptr,
      [&](auto f) { return f(sessao, c->codigo_ativacao, cnpj, assinatura); });
}

int YELSAT_p_AtualizarSoftwareSAT(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_AtualizarSoftwareSAT)>(c, kAtualizarSoftwareSAT, out, info, sessao, nullptr,
                                                     [&](auto f) { return f(sessao, c->codigo_ativacao); });
}

int YELSAT_p_ExtrairLogs(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_ExtrairLogs)>(c, kExtrairLogs, out, info, sessao, nullptr,
                                            [&](auto f) { return f(sessao, c->codigo_ativacao); });
}

int YELSAT_p_BloquearSAT(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_BloquearSAT)>(c, kBloquearSAT, out, info, sessao, nullptr,
                                            [&](auto f) { return f(sessao, c->codigo_ativacao); });
}

int YELSAT_p_DesbloquearSAT(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_DesbloquearSAT)>(c, kDesbloquearSAT, out, info, sessao, nullptr,
                                               [&](auto f) { return f(sessao, c->codigo_ativacao); });
}

int YELSAT_p_TrocarCodigoDeAtivacao(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao, int opcao,
                                    const char* novo, const char* confirmacao) {
  // The null text keeps both new codes out of the entry line. The last lambda runs as `depois`, on
  // em_proc's result and with the checked answer already in *out.
  return opera<decltype(&YSAT_TrocarCodigoDeAtivacao)>(
      c, kTrocarCodigoDeAtivacao, out, info, sessao, nullptr,
      [&](auto f) { return f(sessao, c->codigo_ativacao, opcao, novo, confirmacao); },
      [&](int r) {
        if (r != YELSAT_OK) return r;
        // Only 18000 confirms the change. A refusal returns its own code and leaves the answer
        // with the caller, who can read the module's reason there.
        if (basico(DYNSTR_str(*out), false).EEEEE != 18000) return YELSAT_ERRO_TROCA_RECUSADA;
        // The module reported success but there is no new code to store, so file and context keep
        // the old one and the caller is told by a separate code.
        if (novo == nullptr) return YELSAT_ERRO_SEM_NOVO_CODIGO;
        // The module already uses the new code: keep it even when the file
        // cannot be written, and say so.
        if (grava_codigo(novo))
          log("Cod.ativacao alterado em \"%s\".", kArquivoConfig);
        else
          log("Cod.ativacao: falha ao gravar \"%s\".", kArquivoConfig);
        // From here on every operation on this context sends the new code, because each reads it
        // from the context at the moment of the call.
        yv::copy_text(c->codigo_ativacao, sizeof c->codigo_ativacao, novo);
        return YELSAT_OK;
      });
}

int YELSAT_p_ConsultarUltimaSessaoFiscal(YELSAT_CONTEXTO* c, DYNSTR** out, YXML** info, int sessao) {
  return opera<decltype(&YSAT_ConsultarUltimaSessaoFiscal)>(
      c, kConsultarUltimaSessaoFiscal, out, info, sessao, nullptr,
      [&](auto f) { return f(sessao, c->codigo_ativacao); });
}

// ---- On the process-wide object ----

int YELSAT_x_AtivarSAT(DYNSTR** out, YXML** info, int sessao, int subcomando, const char* cnpj, int cuf) {
  // The x functions fetch the process-wide object at each call and pass their arguments on
  // unchanged. All checks, including the one for a missing object, are made by the p function.
  return YELSAT_p_AtivarSAT(objeto_global(), out, info, sessao, subcomando, cnpj, cuf);
}
int YELSAT_x_ComunicarCertificadoICPBRASIL(DYNSTR** out, YXML** info, int sessao, const char* certificado) {
  return YELSAT_p_ComunicarCertificadoICPBRASIL(objeto_global(), out, info, sessao, certificado);
}
int YELSAT_x_EnviarDadosVenda(DYNSTR** out, YXML** info, int sessao, const char* venda) {
  return YELSAT_p_EnviarDadosVenda(objeto_global(), out, info, sessao, venda);
}
int YELSAT_x_CancelarUltimaVenda(DYNSTR** out, YXML** info, int sessao, const char* chave,
                                 const char* cancelamento) {
  return YELSAT_p_CancelarUltimaVenda(objeto_global(), out, info, sessao, chave, cancelamento);
}
int YELSAT_x_ConsultarSAT(DYNSTR** out, YXML** info, int sessao) {
  return YELSAT_p_ConsultarSAT(objeto_global(), out, info, sessao);
}
int YELSAT_x_TesteFimAFim(DYNSTR** out, YXML** info, int sessao, const char* venda) {
  return YELSAT_p_TesteFimAFim(objeto_global(), out, info, sessao, venda);
}
int YELSAT_x_ConsultarStatusOperacional(DYNSTR** out, YXML** info, int sessao) {
  return YELSAT_p_ConsultarStatusOperacional(objeto_global(), out, info, sessao);
}
int YELSAT_x_ConsultarNumeroSessao(DYNSTR** out, YXML** info, int sessao, int consultada) {
  return YELSAT_p_ConsultarNumeroSessao(objeto_global(), out, info, sessao, consultada);
}
int YELSAT_x_ConfigurarInterfaceDeRede(DYNSTR** out, YXML** info, int sessao, const char* configuracao) {
  return YELSAT_p_ConfigurarInterfaceDeRede(objeto_global(), out, info, sessao, configuracao);
}
int YELSAT_x_AssociarAssinatura(DYNSTR** out, YXML** info, int sessao, const char* cnpj, const char* assinatura) {
  return YELSAT_p_AssociarAssinatura(objeto_global(), out, info, sessao, cnpj, assinatura);
}
int YELSAT_x_AtualizarSoftwareSAT(DYNSTR** out, YXML** info, int sessao) {
  return YELSAT_p_AtualizarSoftwareSAT(objeto_global(), out, info, sessao);
}
int YELSAT_x_ExtrairLogs(DYNSTR** out, YXML** info, int sessao) {
  return YELSAT_p_ExtrairLogs(objeto_global(), out, info, sessao);
}
int YELSAT_x_BloquearSAT(DYNSTR** out, YXML** info, int sessao) {
  return YELSAT_p_BloquearSAT(objeto_global(), out, info, sessao);
}
int YELSAT_x_DesbloquearSAT(DYNSTR** out, YXML** info, int sessao) {
  return YELSAT_p_DesbloquearSAT(objeto_global(), out, info, sessao);
}
int YELSAT_x_TrocarCodigoDeAtivacao(DYNSTR** out, YXML** info, int sessao, int opcao, const char* novo_codigo,
                                    const char* confirmacao) {
  return YELSAT_p_TrocarCodigoDeAtivacao(objeto_global(), out, info, sessao, opcao, novo_codigo, confirmacao);
}

}  // extern "C"

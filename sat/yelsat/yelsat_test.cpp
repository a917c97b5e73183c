// SAT facade over real wrappers and the scripted maker stand-in: start, sessions, answer recovery and reload, parser, commands, status and the activation code.
#include <gtest/gtest.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "b64.h"
#include "rig.hpp"
#include "satfab_roteiro.hpp"
#include "yelsat.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;
using satfab::responde;

namespace {

// The facade's random source, fixed while a test sets it (a fork inherits it).
std::optional<std::uint32_t> g_aleatorio_fixo;

}  // namespace

// Defined in the test program with default visibility so that the libraries' calls resolve to it
// instead of the C library's. It makes the first session number predictable.
extern "C" __attribute__((visibility("default"))) ssize_t getrandom(void* buf, size_t n, unsigned int flags) {
  // Only a request of exactly four bytes gets the fixed value. Other sizes, and all requests while
  // nothing is fixed, go to the kernel.
  if (g_aleatorio_fixo && n == sizeof(std::uint32_t)) {
    std::memcpy(buf, &*g_aleatorio_fixo, n);
    return static_cast<ssize_t>(n);
  }
  return ::syscall(SYS_getrandom, buf, n, flags);
}

namespace {

// The activation code that inicia puts into the configuration. Tests look for it among the
// recorded arguments, and its absence in the log.
constexpr const char* kCodigo = "Ativa-4471";

// Joins all log files of the working directory. Their order is not defined, so tests may search
// the result for lines but not rely on their sequence.
std::string log_sat() {
  std::string r;
  if (!fs::exists("LGYSAT")) return r;
  for (const auto& e : fs::directory_iterator("LGYSAT")) r += yvtest::read_file(e.path().string());
  return r;
}

// A missing answer becomes a visible text, so a failed comparison prints something readable
// instead of crashing on null.
std::string texto(DYNSTR* b) { return b != nullptr ? DYNSTR_str(b) : "<sem resposta>"; }

std::string xml_de(YXML** h) {
  char* t = nullptr;
  if (YXML_grava_xml_em_string(h, &t) != 0 || t == nullptr) return "";
  // Copied before the release, since the text belongs to the handle and is gone after the next
  // call.
  std::string r = t;
  YXML_libera_string_gravado(h);
  return r;
}

int conta(const std::vector<std::string>& v, const std::string& x) {
  return static_cast<int>(std::count(v.begin(), v.end(), x));
}

// A start in a fresh child process: the session counter is process-wide.
int primeiro_numero_em_processo_novo() {
  int p[2];
  if (::pipe(p) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only the child draws a number, so the counter of the test process does not move. It leaves
    // with _exit, which skips exit handlers and the buffered output inherited from the parent.
    const int n = YELSAT_pega_nSessao();
    (void)!::write(p[1], &n, sizeof n);
    ::_exit(0);
  }
  ::close(p[1]);
  // Stays -1 when the child dies before writing. The parent has closed its own write end, so the
  // read then meets the end of the pipe instead of blocking.
  int n = -1;
  (void)!::read(p[0], &n, sizeof n);
  ::close(p[0]);
  ::waitpid(pid, nullptr, 0);
  return n;
}

// Each test gets a context, an answer pointer and a virtual clock. The usual course is inicia for
// a configuration, responde to queue the module's answers, a call, and then a look at the code,
// the answer, the recorded calls and the elapsed time.
class Sat : public ::testing::Test {
 protected:
  void SetUp() override { satfab::inicia(); }
  void TearDown() override {
    // The sentinel is no real string and must not be freed. A test that stops early can leave it
    // in place.
    if (out != sentinela()) DYNSTR_destroi(out);
    YELSAT_p_ptr_destroi(&ctx);
  }

  // Writes the configuration and starts a fresh object on it.
  int inicia(const std::string& modelo, const std::string& extra = "") {
    // The extra lines come after the two required ones, which lets a test add settings without
    // repeating the code and the model.
    yvtest::write_file("YELSAT.CFG",
                       std::string("CODIGO_ATIVACAO=") + kCodigo + "\nMODELO_SAT=" + modelo + "\n" + extra);
    // The earlier object is destroyed first, so calling this several times in one test starts over
    // each time and loads the wrapper anew.
    YELSAT_p_ptr_destroi(&ctx);
    EXPECT_EQ(YELSAT_p_cria(&ctx), 0);
    return YELSAT_p_inicializa(ctx);
  }
  // Reads the virtual clock, which is why waits can be compared for equality and not just as lower
  // bounds.
  std::int64_t ms() const { return relogio.elapsed_us() / 1000; }
  std::string le_info(int codigo) {
    DYNSTR* b = nullptr;
    EXPECT_EQ(YELSAT_p_le_info(ctx, &b, codigo), 0);
    std::string r = texto(b);
    DYNSTR_destroi(b);
    return r;
  }
  // A caller's leftover in out, which every failure must turn into null.
  DYNSTR* sentinela() { return reinterpret_cast<DYNSTR*>(this); }
  void sem_resposta() {
    // Frees a real answer of the previous call, then plants the sentinel. A call that forgets to
    // clear `out` is caught because the sentinel is not null.
    if (out != sentinela()) DYNSTR_destroi(out);
    out = sentinela();
  }
  int venda(int sessao) {
    // Every sale starts from the sentinel, so a test that finds null in `out` afterwards knows
    // that the facade wrote it.
    sem_resposta();
    return YELSAT_p_EnviarDadosVenda(ctx, &out, nullptr, sessao, "<CFe/>");
  }

  yvrig::Clock relogio;  // every wait of the facade is virtual and measured
  YELSAT_CONTEXTO* ctx = nullptr;
  DYNSTR* out = nullptr;
};

}  // namespace

// ---- Start ----

TEST_F(Sat, StartFailuresKeepTheObjectWithoutWrapper) {
  struct Caso {
    const char* cfg;  // null: no file
    int codigo;
    const char* modelo;
  } casos[] = {
      {nullptr, YELSAT_ERRO_SEM_CONFIG, ""},
      {"# nada\n", YELSAT_ERRO_SEM_CONFIG, ""},
      {"MODELO_SAT=SWEDA_DUAL\n", YELSAT_ERRO_SEM_CODIGO_ATIVACAO, ""},
      {"CODIGO_ATIVACAO=1\n", YELSAT_ERRO_MODELO, ""},
      {"CODIGO_ATIVACAO=1\nMODELO_SAT=GERTEC_MFE\n", YELSAT_ERRO_MODELO, "GERTEC_MFE"},
      {"CODIGO_ATIVACAO=1\nmodelo_sat=dimep\n", YELSAT_ERRO_PEGA_FUNCAO, "DIMEP"},  // no such wrapper file
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cfg != nullptr ? c.cfg : "no file");
    // Each case starts without the file; otherwise the "no file" case would read what an earlier
    // run left.
    fs::remove("YELSAT.CFG");
    if (c.cfg != nullptr) yvtest::write_file("YELSAT.CFG", c.cfg);
    YELSAT_p_ptr_destroi(&ctx);
    ASSERT_EQ(YELSAT_p_cria(&ctx), 0);
    EXPECT_EQ(YELSAT_p_inicializa(ctx), c.codigo);
    EXPECT_EQ(ctx->binder, nullptr);
    // The model name is kept in capitals even though the start failed: "dimep" in the file reads
    // back as "DIMEP". Without a model line it is empty.
    EXPECT_STREQ(YELSAT_p_pega_modelo_sat(ctx), c.modelo);
    sem_resposta();
    EXPECT_EQ(YELSAT_p_ConsultarSAT(ctx, &out, nullptr, 1), YELSAT_ERRO_SEM_BIBLIOTECA);
    EXPECT_EQ(out, nullptr);
  }
  // The plain exports: the object exists from the start, even a failed one.
  fs::remove("YELSAT.CFG");
  // The start has not been called yet here. The answer is a missing library and no crash, because
  // the process-wide object already exists.
  EXPECT_EQ(YELSAT_x_ConsultarSAT(&out, nullptr, 1), YELSAT_ERRO_SEM_BIBLIOTECA);
  EXPECT_EQ(YELSAT_inicializa(), YELSAT_ERRO_SEM_CONFIG);
  EXPECT_STREQ(YELSAT_pega_modelo_sat(), "");
  EXPECT_EQ(YELSAT_x_ConsultarSAT(&out, nullptr, 1), YELSAT_ERRO_SEM_BIBLIOTECA);
  EXPECT_EQ(YELSAT_finaliza(), 0);
  // The first call ends the object, the second finds none and says so.
  EXPECT_EQ(YELSAT_finaliza(), YELSAT_ERRO_SEM_BIBLIOTECA);
  // None of these failed starts reached a module function, which an empty record proves.
  EXPECT_TRUE(satfab::funcoes().empty());
}

TEST_F(Sat, SwedaDualStartsWithTheWrappersCapabilities) {
  // Queued before the start, because the version is asked for while the wrapper is being loaded
  // and kept from then on.
  responde("VersaoDLL", "SWEDA 3.2.1");
  ASSERT_EQ(inicia("sweda_dual"), 0);
  EXPECT_STREQ(YELSAT_p_pega_modelo_sat(ctx), "SWEDA_DUAL");
  EXPECT_STREQ(YELSAT_p_pega_versao_biblio_fabric(ctx), "SWEDA 3.2.1");
  // This wrapper reports busy handling, which the later tests on SWEDA_DUAL need for their "xx98"
  // cases.
  EXPECT_EQ(ctx->trata_xx98, 1);
  EXPECT_EQ(YELSAT_p_pega_suporte_cmd_estendido(ctx), 0);
  EXPECT_EQ(ctx->recarga_proibida, 0);
  EXPECT_EQ(le_info(1), "00.07|00.08");
  EXPECT_EQ(le_info(7), "1");
  EXPECT_EQ(le_info(5), "0");  // empty answers of the numeric codes read as 0
  EXPECT_EQ(le_info(8), "");
  EXPECT_EQ(YELSAT_p_valida_codigo_de_ativacao(ctx, kCodigo), 0);
  EXPECT_EQ(YELSAT_p_valida_codigo_de_ativacao(ctx, "outro"), YELSAT_ERRO_CODIGO_DIFERE);
  // A null code counts as a different one, not as an error of its own.
  EXPECT_EQ(YELSAT_p_valida_codigo_de_ativacao(ctx, nullptr), YELSAT_ERRO_CODIGO_DIFERE);

  // The configuration is written into a document the caller has already opened; the facade adds
  // its element and leaves opening and closing to the caller.
  YXML* doc = nullptr;
  ASSERT_EQ(YXML_cria_escritor(&doc, "R"), 0);
  EXPECT_EQ(YELSAT_p_monta_xml_config(ctx, &doc), 0);
  ASSERT_EQ(YXML_fecha_escritor(&doc), 0);
  EXPECT_NE(xml_de(&doc).find("<YELSAT_CONFIG><MODELO>SWEDA_DUAL</MODELO><BIBLIO>SWEDA 3.2.1</BIBLIO>"
                              "<ESTEND>0</ESTEND></YELSAT_CONFIG>"),
            std::string::npos)
      << xml_de(&doc);
  YXML_descarta(&doc);
}

// A wrapper without YSAT_le_info still starts: every capability 0, the
// layouts from the configuration or their default.
TEST_F(Sat, WrapperWithoutInformationStartsWithNothing) {
  struct Caso {
    const char* extra;
    // An empty LAYOUTS line acts like a missing one, so both give the default pair; only a real
    // value replaces it.
    const char* layouts;
  } casos[] = {{"LAYOUTS=00.09\n", "00.09"}, {"LAYOUTS=\n", "00.07|00.08"}, {"", "00.07|00.08"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.extra);
    ASSERT_EQ(inicia("BEMATECH", c.extra), 0);
    EXPECT_EQ(ctx->trata_xx98 + ctx->cmd_estendido + ctx->recarga_proibida, 0);
    EXPECT_EQ(ctx->ms_recarga_biblioteca, 0);
    EXPECT_STREQ(YELSAT_p_pega_versao_biblio_fabric(ctx), "");
    EXPECT_EQ(le_info(1), c.layouts);
    EXPECT_EQ(le_info(2), "0");
    EXPECT_EQ(le_info(3), "");
  }
  // Bematech's wrapper has no ConsultarUltimaSessaoFiscal.
  EXPECT_EQ(YELSAT_p_ConsultarUltimaSessaoFiscal(ctx, &out, nullptr, 5), YELSAT_ERRO_PEGA_FUNCAO);
  EXPECT_EQ(out, nullptr);
}

// A number setting past its field keeps its start value, as a missing key
// does, rather than its wrapped low bits (4294967312 would be option 16).
TEST_F(Sat, NumberSettingsPastTheirFieldKeepTheirStart) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  // A copy by value is needed: the next inicia destroys the object that ctx points to, and the
  // start values would be lost with it.
  const YELSAT_CONTEXTO inicio = *ctx;
  // Each number lies outside its field: 4294967297 is 2^32 + 1 and would wrap to 1, and the
  // MS_VAZIO value is one below the smallest 64-bit number.
  ASSERT_EQ(inicia("SWEDA_DUAL", "NIVEL_LOG=4294967297\nOPCOES=4294967312\nMS_XX98=99999999999999999999\n"
                                 "MS_VAZIO=-9223372036854775809\nOPCOES=-1\n"),
            0);
  EXPECT_EQ(ctx->nivel_log, inicio.nivel_log);
  EXPECT_EQ(ctx->opcoes, inicio.opcoes);
  EXPECT_EQ(ctx->ms_xx98, inicio.ms_xx98);
  EXPECT_EQ(ctx->ms_vazio, inicio.ms_vazio);
  // The exact limits are still accepted, which shows that the rejection begins one step beyond
  // them and not earlier.
  ASSERT_EQ(inicia("SWEDA_DUAL", "NIVEL_LOG=2147483647\nOPCOES=4294967295\nMS_XX98=9223372036854775807\n"
                                 "MS_VAZIO=-9223372036854775808\n"),
            0);
  EXPECT_EQ(ctx->nivel_log, 2147483647);
  EXPECT_EQ(ctx->opcoes, 4294967295u);
  EXPECT_EQ(ctx->ms_xx98, INT64_MAX);
  EXPECT_EQ(ctx->ms_vazio, INT64_MIN);
  // Takes the log level down from its maximum before the object is destroyed in TearDown.
  YELSAT_p_muda_nivel_log(ctx, 0);
}

TEST_F(Sat, WrapperStartCodesPassThrough) {
  // The wrapper's own start code comes out of the facade unchanged. No wrapper stays bound after
  // it, yet finishing the object still succeeds.
  responde("YSAT_inicializa", "23502");
  EXPECT_EQ(inicia("SIMULADO"), 23502);
  EXPECT_EQ(ctx->binder, nullptr);
  EXPECT_EQ(YELSAT_p_finaliza(ctx), 0);
}

// ---- Session numbers ----

TEST_F(Sat, SessionNumbersContinueFromTheSavedOne) {
  // The saved number is the last one used, so 41 gives 42. The key is found in other capitals and
  // with blanks around the sign, and 999999 goes round to 1 because 0 is no session.
  struct Caso {
    const char* salvo;
    int proximo;
  } casos[] = {{"nSessao=41\n", 42}, {"NSESSAO = 7\n", 8}, {"nSessao=999998\n", 999999}, {"nSessao=999999\n", 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.salvo);
    yvtest::write_file("SAT_SESSAO.CFG", c.salvo);
    EXPECT_EQ(primeiro_numero_em_processo_novo(), c.proximo);
    // The file already holds the new number when the child ends, in the normal spelling even if it
    // was read in another.
    EXPECT_EQ(yvtest::read_file("SAT_SESSAO.CFG"), "nSessao=" + std::to_string(c.proximo) + "\n");
  }
}

// Without a saved number the first one is random, from the system's source:
// two fresh installs do not start at the same number. 0 and text are no
// saved number.
TEST_F(Sat, FirstSessionNumberIsRandomWithoutASavedOne) {
  std::vector<int> primeiros;
  for (const char* salvo : {"", "nSessao=0\n", "nSessao=abc\n"}) {
    SCOPED_TRACE(salvo);
    // Removed first so that the empty case really runs without a file; the other two then write a
    // value that must not count.
    fs::remove("SAT_SESSAO.CFG");
    if (*salvo != '\0') yvtest::write_file("SAT_SESSAO.CFG", salvo);
    const int n = primeiro_numero_em_processo_novo();
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 999999);
    EXPECT_EQ(yvtest::read_file("SAT_SESSAO.CFG"), "nSessao=" + std::to_string(n) + "\n");
    primeiros.push_back(n);
  }
  // Sorting brings equal numbers together, which unique needs in order to find them. Three draws
  // from 999999 values could coincide by chance, but only about three times in a million.
  std::sort(primeiros.begin(), primeiros.end());
  EXPECT_EQ(std::unique(primeiros.begin(), primeiros.end()), primeiros.end());
  // In one process the numbers follow each other.
  const int a = YELSAT_pega_nSessao();
  // Holds at the end of the range too: after 999999 the formula gives 999999 % 999999 + 1 = 1.
  EXPECT_EQ(YELSAT_pega_nSessao(), a % 999999 + 1);
}

// A saved number no session can have (past 999999, or past the counter's
// 32 bits: 4294967337 would wrap to 41), or a value that is no whole
// number, is no saved number: the first one is the random one, as without
// a file.
TEST_F(Sat, SavedNumberNoSessionCanHaveIsNoSavedOne) {
  g_aleatorio_fixo = 4240;  // the random first number: 4240 % 999999 + 1, then its successor
  for (const char* salvo : {"nSessao=4294967337\n", "nSessao=1000000\n", "nSessao=-1\n", "nSessao=41x\n"}) {
    SCOPED_TRACE(salvo);
    yvtest::write_file("SAT_SESSAO.CFG", salvo);
    // With the random source fixed the result is exact, which a range check could not offer: a
    // wrapped 4294967337 would show up here as 42, the successor of 41.
    EXPECT_EQ(primeiro_numero_em_processo_novo(), 4242);
  }
  // The fixed value is global, so leaving it set would also steer the tests that run after this
  // one.
  g_aleatorio_fixo.reset();
}

// Every number is in the file before the module sees it, for the caller's
// numbers, the command processor's and the session query's.
TEST_F(Sat, EachNumberIsSavedBeforeTheCallThatUsesIt) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  const int n = YELSAT_pega_nSessao();
  EXPECT_EQ(YELSAT_p_ConsultarSAT(ctx, &out, nullptr, n), 0);
  sem_resposta();
  EXPECT_EQ(YELSAT_p_processa_comando(ctx, "5|1", &out, nullptr), 0);
  // The empty sale answer makes the facade ask by itself, which brings the session query's own
  // number into the check.
  responde("EnviarDadosVenda", "");
  EXPECT_EQ(venda(YELSAT_pega_nSessao()), 0);
  int vistas = 0;
  for (const satfab::Chamada& c : satfab::chamadas()) {
    // The loading marks, which start with '#', and the version call use no session number and are
    // left out.
    if (c.funcao()[0] == '#' || c.funcao() == "VersaoDLL") continue;
    SCOPED_TRACE(c.funcao());
    // Compares the number in the file at the time of the call with the first argument the module
    // received.
    EXPECT_EQ(c.salva(), c.arg(0));
    ++vistas;
  }
  // Two ConsultarSAT, the sale and its session query. The count keeps the loop from passing
  // because it saw no calls.
  EXPECT_EQ(vistas, 4);
}

// ---- Answer handling ----

// An empty sale answer: the "vazio" wait, then the answer of a session query
// under a fresh number; the wait's value 0 or less is its default.
TEST_F(Sat, EmptySaleAnswerIsRecoveredBySessionQuery) {
  struct Caso {
    const char* extra;
    int espera;
  } casos[] = {{"", 507}, {"MS_VAZIO=-5\n", 507}, {"MS_VAZIO=20\n", 20}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.extra);
    // Clears the recorded calls and queued answers of the previous case, so the single query
    // counted below belongs to this one.
    satfab::inicia();
    ASSERT_EQ(inicia("SWEDA_DUAL", c.extra), 0);
    responde("EnviarDadosVenda", "");
    // In a queued answer {C} becomes the session being asked about and {S} the session of the call
    // itself. Here {C} makes the recovered answer carry the sale's number.
    responde("ConsultarNumeroSessao", "{C}|06000|0000|Emitido com sucesso|||base64");
    const int n = YELSAT_pega_nSessao();
    const std::int64_t antes = ms();
    EXPECT_EQ(venda(n), 0);
    // Exactly one wait: the query succeeds at once and no later check adds another.
    EXPECT_EQ(ms() - antes, c.espera);
    EXPECT_EQ(texto(out), std::to_string(n) + "|06000|0000|Emitido com sucesso|||base64");
    const auto q = satfab::chamadas_de("ConsultarNumeroSessao");
    ASSERT_EQ(q.size(), 1u);
    // The query goes out under a number of its own and names the sale's session only in its third
    // argument.
    EXPECT_NE(q[0].arg(0), std::to_string(n));
    EXPECT_EQ(q[0].arg(1), kCodigo);
    EXPECT_EQ(q[0].arg(2), std::to_string(n));
  }
  EXPECT_NE(log_sat().find("[YELSAT]vazio:dormindo 507ms..."), std::string::npos);
}

// Separates the two kinds of missing answer: null fails at once, while an empty text leads to a
// query.
TEST_F(Sat, NullAnswerIsAFailureWithoutQuery) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  responde("EnviarDadosVenda", satfab::kNula);
  EXPECT_EQ(venda(YELSAT_pega_nSessao()), YELSAT_ERRO_RESPOSTA_NULA);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(conta(satfab::funcoes(), "ConsultarNumeroSessao"), 0);
  // Unchecked operations query session 0 after an empty answer.
  responde("ConsultarSAT", "");
  sem_resposta();
  // The call succeeds although the query was for session 0, because the session check does not
  // apply to unchecked operations.
  EXPECT_EQ(YELSAT_p_ConsultarSAT(ctx, &out, nullptr, YELSAT_pega_nSessao()), 0);
  const auto q = satfab::chamadas_de("ConsultarNumeroSessao");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].arg(2), "0");
}

// A busy sale with busy handling on: the "xx98" wait and a session query;
// when the module stays busy for three queries the first answer is kept.
TEST_F(Sat, BusySaleKeepsItsAnswerWhenTheQueryStaysBusy) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  responde("EnviarDadosVenda", "{S}|06098|0000|SAT em processamento");
  // One answer for each of the three attempts; each names its own session and the busy code.
  for (int i = 0; i < 3; ++i) responde("ConsultarNumeroSessao", "{S}|11098|SAT ocupado");
  const int n = YELSAT_pega_nSessao();
  const std::int64_t antes = ms();
  EXPECT_EQ(venda(n), 0);
  // The sale still returns 0 with the busy answer in `out`, so the caller has to look at the code
  // 06098 to know that the sale is not settled.
  EXPECT_EQ(texto(out), std::to_string(n) + "|06098|0000|SAT em processamento");
  // 950 + 854 = 1804 ms: the busy wait, then a pause after the first and the second query but none
  // after the third.
  EXPECT_EQ(ms() - antes, 950 + 2 * 427);
  const auto q = satfab::chamadas_de("ConsultarNumeroSessao");
  ASSERT_EQ(q.size(), 3u);
  // All three attempts carry the same session number.
  EXPECT_EQ(q[1].arg(0), q[0].arg(0));
  EXPECT_EQ(q[2].arg(0), q[0].arg(0));

  // A query that gets through replaces the busy answer.
  satfab::inicia();
  responde("EnviarDadosVenda", "{S}|06098|0000|SAT em processamento");
  responde("ConsultarNumeroSessao", "{C}|06000|0000|Emitido");
  const int m = YELSAT_pega_nSessao();
  EXPECT_EQ(venda(m), 0);
  EXPECT_EQ(texto(out), std::to_string(m) + "|06000|0000|Emitido");
}

// The counterpart to the busy test: with the capability off, 06098 is returned like any other
// unexpected code, without a wait or a query.
TEST_F(Sat, BusyAnswerIsKeptWithoutBusyHandling) {
  ASSERT_EQ(inicia("SIMULADO"), 0);  // information code 2 empty
  responde("EnviarDadosVenda", "{S}|06098|0000|SAT em processamento");
  const int n = YELSAT_pega_nSessao();
  EXPECT_EQ(venda(n), 0);
  EXPECT_EQ(texto(out), std::to_string(n) + "|06098|0000|SAT em processamento");
  EXPECT_EQ(conta(satfab::funcoes(), "ConsultarNumeroSessao"), 0);
}

// An answer that cannot be regained reloads the wrapper, and with it the
// maker's library: the calls after it reach the library opened again.
TEST_F(Sat, QueryAnswering11003ReloadsTheWrapper) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  // Counts the loading done by the start, so that the 2 further down stands for exactly one
  // reload.
  ASSERT_EQ(conta(satfab::funcoes(), satfab::kCarregada), 1);
  responde("EnviarDadosVenda", "");
  responde("ConsultarNumeroSessao", "{S}|11003|Sessao nao existe");
  const std::int64_t antes = ms();
  EXPECT_EQ(venda(YELSAT_pega_nSessao()), YELSAT_ERRO_CONSULTA_11003);
  EXPECT_EQ(out, nullptr);
  // 507 ms for the empty answer and 989 ms for the reload. Nothing is added for repeated queries,
  // since 11003 ends the asking at the first one.
  EXPECT_EQ(ms() - antes, 507 + 989);
  const auto f = satfab::funcoes();
  EXPECT_EQ(conta(f, satfab::kDescarregada), 1);
  EXPECT_EQ(conta(f, satfab::kCarregada), 2);
  // The failed sale leaves a bound wrapper behind, so the next operation needs no new start.
  EXPECT_NE(ctx->binder, nullptr);
  responde("ConsultarSAT", "{S}|08000|SAT em operacao");
  const int n = YELSAT_pega_nSessao();
  sem_resposta();
  EXPECT_EQ(YELSAT_p_ConsultarSAT(ctx, &out, nullptr, n), 0);
  EXPECT_EQ(texto(out), std::to_string(n) + "|08000|SAT em operacao");
  EXPECT_EQ(satfab::funcoes().back(), "ConsultarSAT");
  const std::string log = log_sat();
  EXPECT_NE(log.find("[YELSAT]Preparando recarga da biblioteca"), std::string::npos);
  EXPECT_NE(log.find("[YELSAT]Biblioteca recarregada."), std::string::npos);
}

// The reload waits MS_RECARGA, else the wrapper's wait, else 989 ms, and
// never happens with OPCOES 8 or when the wrapper forbids it.
TEST_F(Sat, ReloadWaitAndReloadForbidden) {
  struct Caso {
    const char* extra;
    const char* info;  // script lines of the wrapper's information
    int recargas;
    int espera;
  } casos[] = {
      {"", "", 1, 989},
      {"", "le_info6=250\n", 1, 250},
      {"MS_RECARGA=40\n", "le_info6=250\n", 1, 40},
      {"OPCOES=8\n", "", 0, 0},
      {"", "le_info5=1\n", 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.extra) + c.info);
    // Destroyed before the record is cleared; otherwise the shutdown of the previous object would
    // be counted as a call of this case.
    YELSAT_p_ptr_destroi(&ctx);
    satfab::inicia();
    // The script file must exist before the start, because that is when the wrapper is asked for
    // its information.
    yvtest::write_file(satfab::kArquivoRoteiro, c.info);
    ASSERT_EQ(inicia("SIMULADO", c.extra), 0);
    responde("EnviarDadosVenda", "");
    responde("ConsultarNumeroSessao", "{S}|11003|Sessao nao existe");
    const std::int64_t antes = ms();
    EXPECT_EQ(venda(YELSAT_pega_nSessao()), YELSAT_ERRO_CONSULTA_11003);
    // The third case gives 507 + 40 = 547 ms: the configured 40 goes before the wrapper's 250. The
    // two forbidden cases stop at 507.
    EXPECT_EQ(ms() - antes, 507 + c.espera);
    const auto f = satfab::funcoes();
    // Each reload ends the wrapper once and starts it once, on top of the first start. The object
    // is still alive here, so its own ending is not yet counted.
    EXPECT_EQ(conta(f, "YSAT_termina"), c.recargas);
    EXPECT_EQ(conta(f, "YSAT_inicializa"), 1 + c.recargas);
  }
}

// An answer of another session: replaced by the session query's when that
// one is right, else 25243 and a reload.
TEST_F(Sat, ForeignSessionAnswerIsSetRightOrReloads) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  // A fixed number in place of {S} makes the answer belong to session 123, while the sale runs
  // under another number.
  responde("EnviarDadosVenda", "123|06000|0000|de outra venda");
  responde("ConsultarNumeroSessao", "{C}|06000|0000|desta venda");
  int n = YELSAT_pega_nSessao();
  std::int64_t antes = ms();
  EXPECT_EQ(venda(n), 0);
  // Only the divergence wait passes, since the query's answer carries the right session and has
  // the expected code.
  EXPECT_EQ(ms() - antes, 391);
  EXPECT_EQ(texto(out), std::to_string(n) + "|06000|0000|desta venda");
  EXPECT_EQ(conta(satfab::funcoes(), satfab::kDescarregada), 0);

  responde("EnviarDadosVenda", "123|06000|0000|de outra venda");
  // The query repeats the foreign session, so the second check fails and the reload follows.
  responde("ConsultarNumeroSessao", "123|06000|0000|ainda a outra");
  n = YELSAT_pega_nSessao();
  EXPECT_EQ(venda(n), YELSAT_ERRO_SESSAO_DIVERGENTE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(conta(satfab::funcoes(), satfab::kDescarregada), 1);
  EXPECT_NE(log_sat().find("[YELSAT]*** SessDiverg(veio 123,esperava " + std::to_string(n) + ")."),
            std::string::npos);
}

// OPCOES 4 compares each checked answer with a session query's: a
// difference writes the A and B files (counter 0001 for the process's first)
// and fails with 25215; 2 writes no files; 1 switches the comparison off.
TEST_F(Sat, AnswerComparisonWithTheSessionQuery) {
  // The options add up: 6 is 4 + 2 and 5 is 4 + 1. Each row states how many queries go out and
  // whether the pair of files appears.
  struct Caso {
    const char* opcoes;
    const char* consulta;
    int codigo;
    int consultas;
    bool arquivos;
  } casos[] = {
      {"OPCOES=4\n", "{C}|06000|0000|B", YELSAT_ERRO_RESPOSTA_DIFERE, 1, true},
      {"OPCOES=6\n", "{C}|06000|0000|B", YELSAT_ERRO_RESPOSTA_DIFERE, 1, false},
      {"OPCOES=5\n", "{C}|06000|0000|B", 0, 0, false},
      {"OPCOES=4\n", "{C}|06000|0000|A", 0, 1, false},  // equal
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.opcoes) + c.consulta);
    satfab::inicia();
    // Files of an earlier case would otherwise be counted again, since the directory outlives the
    // object.
    fs::remove_all("DIF");
    ASSERT_EQ(inicia("SWEDA_DUAL", c.opcoes), 0);
    responde("EnviarDadosVenda", "{S}|06000|0000|A");
    responde("ConsultarNumeroSessao", c.consulta);
    const int n = YELSAT_pega_nSessao();
    EXPECT_EQ(venda(n), c.codigo);
    // The answer is withheld exactly when the call fails, also in the case where no files are
    // written.
    EXPECT_EQ(out == nullptr, c.codigo != 0);
    EXPECT_EQ(conta(satfab::funcoes(), "ConsultarNumeroSessao"), c.consultas);
    std::vector<std::string> nomes;
    if (fs::exists("DIF"))
      for (const auto& e : fs::directory_iterator("DIF")) nomes.push_back(e.path().filename().string());
    // Puts the A file ahead of the B file, as both names are equal up to the letter.
    std::sort(nomes.begin(), nomes.end());
    if (!c.arquivos) {
      EXPECT_TRUE(nomes.empty());
      continue;
    }
    ASSERT_EQ(nomes.size(), 2u);
    const std::string s = std::to_string(n);
    // The first 14 characters are the local date and time and change from run to run, so the
    // comparison starts at the counter.
    EXPECT_EQ(nomes[0].substr(14), "_0001_A." + s);
    EXPECT_EQ(nomes[1].substr(14), "_0001_B." + s);
    // A holds the operation's answer and B the query's, each with a line end added.
    EXPECT_EQ(yvtest::read_file("DIF/" + nomes[0]), s + "|06000|0000|A\n");
    EXPECT_EQ(yvtest::read_file("DIF/" + nomes[1]), s + "|06000|0000|B\n");
  }
  // A sale the module refused is not compared.
  satfab::inicia();
  ASSERT_EQ(inicia("SWEDA_DUAL", "OPCOES=4\n"), 0);
  responde("EnviarDadosVenda", "{S}|06001|0000|Rejeitado");
  EXPECT_EQ(venda(YELSAT_pega_nSessao()), 0);
  // 06001 is not the expected 6000, so the filter stops the comparison before any query goes out.
  EXPECT_EQ(conta(satfab::funcoes(), "ConsultarNumeroSessao"), 0);
}

// The info handle receives the answer's cod and mensagemSEFAZ, once.
TEST_F(Sat, InfoDocumentFromTheAnswer) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  responde("EnviarDadosVenda", "{S}|06000|0000|Emitido|100|Autorizado o uso|x");
  // The second queued answer carries other values on purpose: if the reused handle were written
  // again, 999 would appear in the document.
  responde("EnviarDadosVenda", "{S}|06000|0000|Emitido|999|outra");
  YXML* info = nullptr;
  EXPECT_EQ(YELSAT_p_EnviarDadosVenda(ctx, &out, &info, YELSAT_pega_nSessao(), "<CFe/>"), 0);
  const std::string doc = xml_de(&info);
  EXPECT_NE(doc.find("<YSAT_INFO><cod>100</cod><mensagemSEFAZ>Autorizado o uso</mensagemSEFAZ></YSAT_INFO>"),
            std::string::npos)
      << doc;
  DYNSTR_destroi(out);
  EXPECT_EQ(YELSAT_p_EnviarDadosVenda(ctx, &out, &info, YELSAT_pega_nSessao(), "<CFe/>"), 0);
  // The second sale succeeded, yet the document is still the first one, because a handle that
  // holds a document is not touched.
  EXPECT_EQ(xml_de(&info), doc);
  YXML_descarta(&info);
  DYNSTR_destroi(out);
  // After the discard the handle can be filled again. The session query takes no fields from its
  // answer, hence the empty element.
  EXPECT_EQ(YELSAT_p_ConsultarNumeroSessao(ctx, &out, &info, YELSAT_pega_nSessao(), 5), 0);
  EXPECT_NE(xml_de(&info).find("<YSAT_INFO/>"), std::string::npos) << xml_de(&info);
  YXML_descarta(&info);
}

// Calls that cannot be made answer a code and hand back nothing.
TEST_F(Sat, CallsWithoutObjectOrAnswerPlace) {
  sem_resposta();
  EXPECT_EQ(YELSAT_p_EnviarDadosVenda(nullptr, &out, nullptr, 1, "<CFe/>"), YELSAT_ERRO_SEM_BIBLIOTECA);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(YELSAT_p_le_info(nullptr, &out, 1), YELSAT_ERRO_SEM_BIBLIOTECA);
  EXPECT_EQ(YELSAT_p_processa_comando(nullptr, "5", &out, nullptr), YELSAT_ERRO_SEM_BIBLIOTECA);
  EXPECT_EQ(YELSAT_p_muda_nivel_log(nullptr, 3), YELSAT_ERRO_SEM_BIBLIOTECA);
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  // Without a place for the answer the sale is not sent.
  EXPECT_EQ(YELSAT_p_EnviarDadosVenda(ctx, nullptr, nullptr, 1, "<CFe/>"), YELSAT_ERRO_CRIA_RESPOSTA);
  EXPECT_EQ(conta(satfab::funcoes(), "EnviarDadosVenda"), 0);
  // Both setters return the value that was in force before the call, so the 1 is the level the
  // start left and the 7 is the one set on this line.
  EXPECT_EQ(YELSAT_p_muda_nivel_log(ctx, 7), 1);
  EXPECT_EQ(YELSAT_p_muda_nivel_log(ctx, -1), 7);
  EXPECT_EQ(YELSAT_p_muda_opcoes(ctx, 8), 0);
  EXPECT_EQ(YELSAT_p_muda_opcoes(ctx, -2), 8);
  YELSAT_p_guarda_signAC(ctx, std::string(400, 's').c_str());
  // 400 characters are cut to 349, and a null signature leaves the kept one in place.
  EXPECT_EQ(std::string(YELSAT_p_pega_signAC(ctx)), std::string(349, 's'));
  YELSAT_p_guarda_signAC(ctx, nullptr);
  EXPECT_EQ(std::strlen(YELSAT_p_pega_signAC(ctx)), 349u);
}

// ---- Answer parser ----

TEST(SatResposta, SplitsAtEveryBar) {
  // Forty fields, each closed by a bar; the parser keeps the first thirty and drops the rest
  // without an error.
  std::string quarenta;
  for (int i = 0; i < 40; ++i) quarenta += "f" + std::to_string(i) + "|";
  struct Caso {
    std::string texto;
    // A bar at the end opens no further field: "a||b|" has three fields and "||" has two, while an
    // empty text has none.
    std::vector<std::string> campos;
  } casos[] = {
      {"123|06000|0000|ok", {"123", "06000", "0000", "ok"}},
      {"", {}},
      {"a||b|", {"a", "", "b"}},
      {"||", {"", ""}},
      {"so", {"so"}},
      {quarenta, {}},
  };
  for (int i = 0; i < 30; ++i) casos[5].campos.push_back("f" + std::to_string(i));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    YELSATRESP* r = nullptr;
    ASSERT_EQ(YELSATRESP_cria(&r, c.texto.c_str()), 0);
    ASSERT_EQ(YELSATRESP_contador(r), static_cast<int>(c.campos.size()));
    for (int i = 0; i < YELSATRESP_contador(r); ++i) EXPECT_EQ(YELSATRESP_campo(r, i), c.campos[i]);
    // Positions on either side of the range give null, which callers such as the info document use
    // to recognise an absent field.
    EXPECT_EQ(YELSATRESP_campo(r, -1), nullptr);
    EXPECT_EQ(YELSATRESP_campo(r, YELSATRESP_contador(r)), nullptr);
    YELSATRESP_destroi(r);
  }
}

// A number beyond an int reads as -1, never as the code it wraps to
// (4294973296 is 6000, a sale's success, modulo 2^32).
TEST(SatResposta, NumbersBeyondAnIntAreNoCode) {
  YELSATRESP* r = nullptr;
  // The first number would wrap to session 1 and the third does not even fit 64 bits. The last
  // field is no CCCC and is not read.
  ASSERT_EQ(YELSATRESP_cria(&r, "4294967297|4294973296|99999999999999999999|x"), 0);
  EXPECT_EQ(YELSATRESP_sessao(r), -1);
  EXPECT_EQ(YELSATRESP_pega_EEEEE(r), -1);
  EXPECT_EQ(YELSATRESP_pega_CCCC(r), -1);
  YELSATRESP_BASICO b;
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  EXPECT_EQ(b.sessao, -1);
  EXPECT_EQ(b.EEEEE, -1);
  EXPECT_EQ(b.CCCC, -1);
  YELSATRESP_destroi(r);
  // The two limits of an int are still read as numbers, and one step below the lower limit gives
  // -1.
  ASSERT_EQ(YELSATRESP_cria(&r, "2147483647|-2147483648|-2147483649"), 0);
  EXPECT_EQ(YELSATRESP_sessao(r), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negated literal would
  // have a wider type.
  EXPECT_EQ(YELSATRESP_pega_EEEEE(r), -2147483647 - 1);
  EXPECT_EQ(YELSATRESP_pega_CCCC(r), -1);
  YELSATRESP_destroi(r);
}

TEST(SatResposta, NumbersAndAbsentFields) {
  YELSATRESP* r = nullptr;
  // A leading blank and leading zeros are skipped and the number is read as decimal, so " 0042" is
  // 42 and not an octal value. A sign is kept.
  ASSERT_EQ(YELSATRESP_cria(&r, " 0042|-06000|12|resto"), 0);
  EXPECT_EQ(YELSATRESP_sessao(r), 42);
  EXPECT_EQ(YELSATRESP_pega_EEEEE(r), -6000);
  EXPECT_EQ(YELSATRESP_pega_CCCC(r), 12);
  YELSATRESP_BASICO b;
  // Without the flag CCCC is reported as -1 although the field holds 12, so -1 alone does not
  // prove that the field is missing.
  YELSATRESP_extrai_basico(r, &b, 0);
  EXPECT_EQ(b.sessao, 42);
  EXPECT_EQ(b.EEEEE, -6000);
  EXPECT_EQ(b.CCCC, -1);
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  EXPECT_EQ(b.CCCC, 12);
  YELSATRESP_destroi(r);

  ASSERT_EQ(YELSATRESP_cria(&r, "7"), 0);
  EXPECT_EQ(YELSATRESP_pega_EEEEE(r), -1);
  EXPECT_EQ(YELSATRESP_pega_CCCC(r), -1);
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  EXPECT_EQ(b.sessao, 7);
  EXPECT_EQ(b.EEEEE, -1);
  YELSATRESP_destroi(r);

  EXPECT_EQ(YELSATRESP_contador(nullptr), 0);
  // For a null answer the session reader gives 0 while the code reader and the combined reader
  // give -1; a caller cannot treat the two alike.
  EXPECT_EQ(YELSATRESP_sessao(nullptr), 0);
  EXPECT_EQ(YELSATRESP_pega_EEEEE(nullptr), -1);
  YELSATRESP_extrai_basico(nullptr, &b, 1);
  EXPECT_EQ(b.sessao, -1);
  YELSATRESP_extrai_basico(nullptr, nullptr, 1);
  YELSATRESP_destroi(nullptr);
  EXPECT_EQ(YELSATRESP_cria(nullptr, "x"), YELSATRESP_ERRO_ENDERECO);
  // A non-null starting value shows that a failed creation itself clears the pointer, which makes
  // the release that follows harmless.
  r = reinterpret_cast<YELSATRESP*>(&b);
  EXPECT_EQ(YELSATRESP_cria(&r, nullptr), YELSATRESP_ERRO_TEXTO_NULO);
  EXPECT_EQ(r, nullptr);
}

// ---- Commands ----

// Each command reaches its function with a fresh session, the configured
// activation code (whatever the command holds) and its fields.
TEST_F(Sat, CommandsReachTheirFunctions) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  struct Caso {
    const char* comando;
    const char* funcao;
    std::vector<std::string> args;  // after the session
  } casos[] = {
      {"1|9|2|outro|12345678000199|35", "AtivarSAT", {kCodigo, "2", "12345678000199", "35"}},
      {"2|9||cert", "ComunicarCertificadoICPBRASIL", {kCodigo, "cert"}},
      {"4|9||CFe3514|<CFeCanc/>", "CancelarUltimaVenda", {kCodigo, "CFe3514"}},
      {"5", "ConsultarSAT", {}},
      {"7|9", "ConsultarStatusOperacional", {kCodigo}},
      {"8|9||4242", "ConsultarNumeroSessao", {kCodigo, "4242"}},
      {"9|9||<config/>", "ConfigurarInterfaceDeRede", {kCodigo, "<config/>"}},
      {"10|9||cnpjs|assinatura", "AssociarAssinatura", {kCodigo, "cnpjs", "assinatura"}},
      {"11", "AtualizarSoftwareSAT", {kCodigo}},
      {"12", "ExtrairLogs", {kCodigo}},
      {"13", "BloquearSAT", {kCodigo}},
      {"14", "DesbloquearSAT", {kCodigo}},
      {"8|9||2147483647", "ConsultarNumeroSessao", {kCodigo, "2147483647"}},
      {"1|9|-2147483648|x|1|-2147483648", "AtivarSAT", {kCodigo, "-2147483648", "1", "-2147483648"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando);
    satfab::inicia();
    sem_resposta();
    EXPECT_EQ(YELSAT_p_processa_comando(ctx, c.comando, &out, nullptr), 0);
    const auto ch = satfab::chamadas();
    // Exactly one call per command: the default answers need no recovery, so no session query is
    // mixed in.
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].funcao(), c.funcao);
    EXPECT_EQ(ch[0].arg(0), ch[0].salva());
    EXPECT_NE(ch[0].arg(0), "9");
    // Only the listed arguments are compared; the cancellation row, for instance, stops at the key
    // and leaves its XML to the signature test.
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(ch[0].arg(i + 1), c.args[i]) << i;
  }
}

TEST_F(Sat, CommandsRefusedBeforeAnyCall) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  // Removes the calls made by the start, so that the empty record at the end speaks for the
  // refused commands alone.
  satfab::inicia();
  struct Caso {
    const char* comando;
    int codigo;
  } casos[] = {
      {"16", YELSAT_ERRO_COMANDO},
      {"", YELSAT_ERRO_COMANDO},
      {"abc|1", YELSAT_ERRO_COMANDO},
      {"15|1|outro-codigo|1|novo|novo", YELSAT_ERRO_CODIGO_DIFERE},
      {"3|1|c|<CFe>", YELSAT_ERRO_VENDA_PARSE},
      {"4|1|c|chave|nada", YELSAT_ERRO_CANCELAMENTO_PARSE},
      {"6|1|c|", YELSAT_ERRO_TESTE_PARSE},
      {"30|1|c", YELSAT_ERRO_BASE64_VAZIO},
      {"30|1|c|QUJ", 25802},  // cut group: the decoder's own code
      // A number past an int would wrap into another command or argument:
      // 4294967301 into 5, -4294967291 into 5, 4294967298 into 2.
      {"4294967301", YELSAT_ERRO_COMANDO},
      {"-4294967291|1", YELSAT_ERRO_COMANDO},
      {"2147483648", YELSAT_ERRO_COMANDO},
      {"1|9|4294967298|x|1|35", YELSAT_ERRO_COMANDO},
      {"1|9|2|x|1|4294967331", YELSAT_ERRO_COMANDO},
      {"8|9||2147483648", YELSAT_ERRO_COMANDO},
      {"8|9||-2147483649", YELSAT_ERRO_COMANDO},
      {"15|1||4294967297|novo|novo", YELSAT_ERRO_COMANDO},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando);
    sem_resposta();
    EXPECT_EQ(YELSAT_p_processa_comando(ctx, c.comando, &out, nullptr), c.codigo);
    // Refusals in the command processor clear the caller's pointer just as failures of the
    // operations do.
    EXPECT_EQ(out, nullptr);
  }
  sem_resposta();
  EXPECT_EQ(YELSAT_p_processa_comando(ctx, nullptr, &out, nullptr), YELSAT_ERRO_COMANDO);
  EXPECT_TRUE(satfab::chamadas().empty());
}

// Sales, cancellations and tests carry the kept signAC; a document without
// infCFe/ide/signAC goes unchanged; command 30 decodes its sale first.
TEST_F(Sat, SignatureIsPutIntoTheXml) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  YELSAT_p_guarda_signAC(ctx, "SGR-SWBAC");
  // This document has a signAC to replace, the next one lacks it and must pass as it is. Nothing
  // is inserted where the element is missing.
  const std::string com = "<CFe><infCFe versao=\"0.07\"><ide><CNPJ>1</CNPJ><signAC>antigo</signAC></ide>"
                          "</infCFe></CFe>";
  const std::string sem = "<CFe><infCFe><ide><cUF>35</cUF></ide><det nItem=\"1\"/></infCFe></CFe>";
  char b64[512];
  ASSERT_EQ(YBASE64_codifica(b64, sizeof b64, com.data(), static_cast<long>(com.size()), 0), 0);
  struct Caso {
    std::string comando;
    const char* funcao;
    // Counted with the session at 0 and the activation code at 1. A cancellation has the key in
    // between, which moves its XML to 3.
    int arg;  // the XML's place among the arguments
    bool assinado;
  } casos[] = {
      {"3|1|c|" + com, "EnviarDadosVenda", 2, true},
      {"3|1|c|" + sem, "EnviarDadosVenda", 2, false},
      {"4|1|c|CFe35|" + com, "CancelarUltimaVenda", 3, true},
      {"6|1|c|" + com, "TesteFimAFim", 2, true},
      {std::string("30|1|c|") + b64, "EnviarDadosVenda", 2, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando);
    satfab::inicia();
    sem_resposta();
    EXPECT_EQ(YELSAT_p_processa_comando(ctx, c.comando.c_str(), &out, nullptr), 0);
    const auto ch = satfab::chamadas();
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].funcao(), c.funcao);
    const std::string xml = ch[0].arg(c.arg);
    if (c.assinado) {
      // The match includes the neighbouring elements, so it shows that only the content of signAC
      // changed and its place stayed.
      EXPECT_NE(xml.find("<ide><CNPJ>1</CNPJ><signAC>SGR-SWBAC</signAC></ide>"), std::string::npos) << xml;
      EXPECT_EQ(xml.find("antigo"), std::string::npos) << xml;
    } else {
      EXPECT_NE(xml.find("<CFe><infCFe><ide><cUF>35</cUF></ide><det nItem=\"1\"/></infCFe></CFe>"),
                std::string::npos)
          << xml;
    }
  }
}

// The extended sale runs when the wrapper offers it and both pointers are
// given; otherwise the plain sale goes.
TEST_F(Sat, ExtendedSaleWhenTheWrapperOffersIt) {
  // Written before the start, when the wrapper reports whether it offers the extended sale.
  yvtest::write_file(satfab::kArquivoRoteiro, "le_info4=1\n");
  ASSERT_EQ(inicia("SIMULADO"), 0);
  EXPECT_EQ(YELSAT_p_pega_suporte_cmd_estendido(ctx), 1);
  responde("EnvDadosVendaEstendido", "{S}|06000|0000|Emitido|100|ok");
  YXML* saida = nullptr;
  int extra = 0;
  EXPECT_EQ(YELSAT_p_processa_cmd_estendido(ctx, "3|1|c|<CFe/>", &out, nullptr, &extra, &saida), 0);
  auto ch = satfab::chamadas_de("EnvDadosVendaEstendido");
  ASSERT_EQ(ch.size(), 1u);
  EXPECT_EQ(ch[0].arg(3), "extra");
  // The answer arrives inside the output document, and the facade hands it over as plain text like
  // that of a normal sale.
  EXPECT_EQ(texto(out), ch[0].arg(0) + "|06000|0000|Emitido|100|ok");
  YXML_descarta(&saida);

  responde("EnvDadosVendaEstendido", satfab::kNula);  // the wrapper's result 1
  sem_resposta();
  // The 1 is the wrapper's own result and reaches the caller untranslated through the command
  // processor.
  EXPECT_EQ(YELSAT_p_processa_cmd_estendido(ctx, "3|1|c|<CFe/>", &out, nullptr, &extra, &saida), 1);
  EXPECT_EQ(out, nullptr);
  YXML_descarta(&saida);

  sem_resposta();
  // One missing pointer is enough to fall back to the plain sale; the command still succeeds.
  EXPECT_EQ(YELSAT_p_processa_cmd_estendido(ctx, "3|1|c|<CFe/>", &out, nullptr, nullptr, &saida), 0);
  EXPECT_EQ(satfab::funcoes().back(), "EnviarDadosVenda");

  // A wrapper without the extended sale drops the pointers.
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  sem_resposta();
  EXPECT_EQ(YELSAT_p_processa_cmd_estendido(ctx, "3|1|c|<CFe/>", &out, nullptr, &extra, &saida), 0);
  EXPECT_EQ(satfab::funcoes().back(), "EnviarDadosVenda");
  EXPECT_EQ(saida, nullptr);
  sem_resposta();
  // A direct call does not fall back as the command does: this wrapper has no such function, so
  // the binding fails before anything is sent.
  EXPECT_EQ(YELSAT_p_EnvDadosVendaEstendido(ctx, &out, nullptr, 1, "<CFe/>", &extra, &saida),
            YELSAT_ERRO_PEGA_FUNCAO);
  EXPECT_EQ(out, nullptr);
}

// ---- Activation code ----

TEST_F(Sat, NewActivationCodeIsWrittenOwnerOnly) {
  // The key is in small letters and the file is given wide permissions, so the rewriting has both
  // a spelling to match and a mode to tighten.
  yvtest::write_file("YELSAT.CFG", "MODELO_SAT=SWEDA_DUAL\ncodigo_ativacao=velho-1\nNIVEL_LOG=1\n");
  ::chmod("YELSAT.CFG", 0644);
  ASSERT_EQ(YELSAT_p_cria(&ctx), 0);
  ASSERT_EQ(YELSAT_p_inicializa(ctx), 0);

  // Any code other than 18000 is a refusal; configuration and context keep the old code.
  responde("TrocarCodigoDeAtivacao", "{S}|18001|0000|Codigo de ativacao invalido");
  EXPECT_EQ(YELSAT_p_TrocarCodigoDeAtivacao(ctx, &out, nullptr, YELSAT_pega_nSessao(), 1, "novo-2", "novo-2"),
            YELSAT_ERRO_TROCA_RECUSADA);
  EXPECT_NE(texto(out).find("|18001|"), std::string::npos);  // the caller's to read
  DYNSTR_destroi(out);
  out = nullptr;
  responde("TrocarCodigoDeAtivacao", "{S}|18000|0000|Troca realizada");
  EXPECT_EQ(YELSAT_p_TrocarCodigoDeAtivacao(ctx, &out, nullptr, YELSAT_pega_nSessao(), 1, nullptr, nullptr),
            YELSAT_ERRO_SEM_NOVO_CODIGO);
  EXPECT_NE(out, nullptr);
  // Neither the refused change nor the one without a new code has touched the file, not even its
  // key order.
  EXPECT_EQ(yvtest::read_file("YELSAT.CFG"), "MODELO_SAT=SWEDA_DUAL\ncodigo_ativacao=velho-1\nNIVEL_LOG=1\n");
  DYNSTR_destroi(out);
  out = nullptr;

  responde("TrocarCodigoDeAtivacao", "{S}|18000|0000|Troca realizada");
  EXPECT_EQ(YELSAT_p_TrocarCodigoDeAtivacao(ctx, &out, nullptr, YELSAT_pega_nSessao(), 1, "novo-2", "novo-2"), 0);
  // The key keeps its old spelling and appears once, with the new value. The entries come back in
  // sorted order instead of that of the file.
  EXPECT_EQ(yvtest::read_file("YELSAT.CFG"), "codigo_ativacao=novo-2\nMODELO_SAT=SWEDA_DUAL\nNIVEL_LOG=1\n");
  struct stat st {};
  ASSERT_EQ(::stat("YELSAT.CFG", &st), 0);
  // The replacement does not take over the mode 0644 of the earlier file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(YELSAT_p_valida_codigo_de_ativacao(ctx, "novo-2"), 0);
  const auto t = satfab::chamadas_de("TrocarCodigoDeAtivacao");
  ASSERT_EQ(t.size(), 3u);
  // Even the third call still sent the old code as authorisation, because the new one takes effect
  // only after the module has confirmed it.
  EXPECT_EQ(t[2].arg(1), "velho-1");
  EXPECT_EQ(t[2].arg(3), "novo-2");
  // From now on the new code goes, and a new start reads it.
  sem_resposta();
  // The command must now name novo-2 to get past the check of the code. No answer is queued, and
  // the default one is not 18000, hence the refusal.
  EXPECT_EQ(YELSAT_p_processa_comando(ctx, "15||novo-2|1|novo-3|novo-3", &out, nullptr), YELSAT_ERRO_TROCA_RECUSADA);
  EXPECT_EQ(satfab::chamadas_de("TrocarCodigoDeAtivacao").back().arg(1), "novo-2");
  ASSERT_EQ(YELSAT_p_inicializa(ctx), 0);
  EXPECT_STREQ(ctx->codigo_ativacao, "novo-2");
}

// No log level shows the activation code, configured, new or confirmation,
// in the facade's lines or the wrapper's.
TEST_F(Sat, ActivationCodeIsNeverLogged) {
  ASSERT_EQ(inicia("SWEDA_DUAL", "NIVEL_LOG=99\n"), 0);
  // The foreign session forces the dump of the discarded answer, so that the search also covers
  // the lines written on the recovery path.
  responde("EnviarDadosVenda", "777|06000|0000|outra");
  responde("ConsultarNumeroSessao", "{C}|06000|0000|certa");
  EXPECT_EQ(venda(YELSAT_pega_nSessao()), 0);
  sem_resposta();
  // The command is refused for its wrong code, and neither that code nor the two proposed ones may
  // appear in the log of the refusal.
  EXPECT_EQ(YELSAT_p_processa_comando(ctx, "15||Errado-0912|1|Novo-5533|Conf-5533", &out, nullptr),
            YELSAT_ERRO_CODIGO_DIFERE);
  responde("TrocarCodigoDeAtivacao", "{S}|18000|0000|Troca realizada");
  sem_resposta();
  EXPECT_EQ(YELSAT_p_processa_comando(ctx, std::string("15||").append(kCodigo).append("|1|Novo-5533|Conf-5533").c_str(),
                                      &out, nullptr),
            0);
  sem_resposta();
  EXPECT_EQ(YELSAT_p_processa_comando(ctx, "5", &out, nullptr), 0);
  // Ending the object first puts its closing lines into the searched log as well.
  YELSAT_p_finaliza(ctx);
  const std::string log = log_sat();
  // These three matches prove that facade and wrapper did write their lines; without them an empty
  // log would pass the search for secrets.
  EXPECT_NE(log.find("[YELSAT]EnviarDadosVenda(nS="), std::string::npos);
  EXPECT_NE(log.find("[SWEDA_DUAL]EnviarDadosVenda():"), std::string::npos);
  EXPECT_NE(log.find("Cod.ativacao alterado em \"YELSAT.CFG\"."), std::string::npos);
  for (const char* segredo : {kCodigo, "Errado-0912", "Novo-5533", "Conf-5533"})
    EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
}

// ---- Operational status ----

TEST_F(Sat, StatusElementAndItsReaders) {
  ASSERT_EQ(inicia("SWEDA_DUAL"), 0);
  responde("ConsultarStatusOperacional",
           "{S}|10000|Resposta com Sucesso|||900004019|DHCP|10.0.0.9|00:11|255.0.0.0|10.0.0.1|8.8.8.8|"
           "8.8.4.4|CONECTADO|ALTO|2 GB|12 MB|20260114103005|01.00.00|00.07|35150|35150|35159|20260114|"
           "20260113|20150101|20300101|0");
  // The status goes into a document that the test opens and closes itself, as the configuration
  // element does.
  YXML* doc = nullptr;
  ASSERT_EQ(YXML_cria_escritor(&doc, "R"), 0);
  ASSERT_EQ(YELSAT_p_le_e_monta_status_operacional(ctx, &doc), 0);
  ASSERT_EQ(YXML_fecha_escritor(&doc), 0);
  const std::string xml = xml_de(&doc);
  EXPECT_NE(xml.find("<info_sat><MODELO>SWEDA_DUAL</MODELO><BIBLIO>SATFAB 1.0.0</BIBLIO><ESTEND>0</ESTEND>"
                     "<numeroSessao>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<NSERIE>900004019</NSERIE>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<CERT_VENCIMENTO>20300101</CERT_VENCIMENTO><ESTADO_OPERACAO>0</ESTADO_OPERACAO></info_sat>"),
            std::string::npos)
      << xml;
  // The status query sends the configured code, not the placeholder.
  EXPECT_EQ(satfab::chamadas_de("ConsultarStatusOperacional")[0].arg(1), kCodigo);

  // The document is loaded back from its text, because the readers work on a loaded document and
  // not on one being written.
  YXML* lido = nullptr;
  ASSERT_EQ(YXML_carrega_string(&lido, xml.c_str()), 0);
  // Room for five characters and the terminator: the serial number 900004019 comes back as "90000"
  // and the call still reports success.
  char serie[6];
  EXPECT_EQ(YELSAT_extrai_numero_de_serie_de_status_operacional(&lido, serie, sizeof serie), 0);
  EXPECT_STREQ(serie, "90000");
  time_t s = 0;
  EXPECT_EQ(YELSAT_extrai_DH_ATUAL_de_status_operacional(&lido, &s), 0);
  struct tm t {};
  // The fields count from 1900 and from month 0, so 126 and 0 stand for January 2026. With
  // tm_isdst at -1 mktime decides on daylight saving itself, and the expected time is local.
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 14;
  t.tm_hour = 10;
  t.tm_min = 30;
  t.tm_sec = 5;
  t.tm_isdst = -1;
  EXPECT_EQ(s, std::mktime(&t));
  YXML_descarta(&lido);
  YXML_descarta(&doc);

  struct Caso {
    const char* xml;
    // Each reader has its own code for a missing info_sat and for a missing tag. In the last row
    // the serial number is valid while the date "2026" is too short, so only the date fails.
    int serie, dh;
  } casos[] = {
      {"<R><x/></R>", YELSAT_ERRO_SERIE_SEM_INFO_SAT, YELSAT_ERRO_DH_SEM_INFO_SAT},
      {"<R><info_sat/></R>", YELSAT_ERRO_SEM_NSERIE, YELSAT_ERRO_SEM_DH_ATUAL},
      {"<R><info_sat><NSERIE>1</NSERIE><DH_ATUAL>2026</DH_ATUAL></info_sat></R>", 0, YELSAT_ERRO_DH_ATUAL_FORMATO},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.xml);
    ASSERT_EQ(YXML_carrega_string(&lido, c.xml), 0);
    EXPECT_EQ(YELSAT_extrai_numero_de_serie_de_status_operacional(&lido, serie, sizeof serie), c.serie);
    EXPECT_EQ(YELSAT_extrai_DH_ATUAL_de_status_operacional(&lido, &s), c.dh);
    YXML_descarta(&lido);
  }
}

// The plain exports work on the one process-wide object.
TEST_F(Sat, PlainExportsUseTheProcessObject) {
  // Written by hand because the fixture's inicia would start the test's own context and not the
  // process-wide object.
  yvtest::write_file("YELSAT.CFG", std::string("CODIGO_ATIVACAO=") + kCodigo + "\nMODELO_SAT=TANCA\n");
  ASSERT_EQ(YELSAT_inicializa(), 0);
  EXPECT_STREQ(YELSAT_pega_modelo_sat(), "TANCA");
  YELSAT_guarda_signAC("assinatura");
  EXPECT_STREQ(YELSAT_pega_signAC(), "assinatura");
  const int n = YELSAT_pega_nSessao();
  EXPECT_EQ(YELSAT_x_ConsultarStatusOperacional(&out, nullptr, n), 0);
  // Without a queued answer the module replies with the session, 00000 and the name of the
  // function, so the text shows which function was reached.
  EXPECT_EQ(texto(out), std::to_string(n) + "|00000|ConsultarStatusOperacional");
  // Released here because the next call overwrites the pointer; its answer is left for TearDown.
  DYNSTR_destroi(out);
  EXPECT_EQ(YELSAT_processa_comando("13", &out, nullptr), 0);
  EXPECT_EQ(satfab::funcoes().back(), "BloquearSAT");
  EXPECT_EQ(YELSAT_finaliza(), 0);
  // Ending the object also unloads the library, and exactly once.
  EXPECT_EQ(conta(satfab::funcoes(), satfab::kDescarregada), 1);
  EXPECT_STREQ(YELSAT_versao_da_biblioteca(), "YELSAT 1.11.0");
}

#include "motor_comandos.h"

#include <functional>
#include <map>
#include <utility>

#include "motor_porta_captura.hpp"
#include "motor_teste.hpp"

namespace {

int g_chamado = -1;
constexpr int kDoTratador = 100;

template <int N>
int sonda() {
  g_chamado = N;
  return kDoTratador;
}

template <int... N>
void instala_sondas(std::integer_sequence<int, N...>) {
  ((motor_tabela_comandos[N].tratador = sonda<N>), ...);
}

// The checks each code runs before its handler, as the printer's command
// table lists them (codes not listed run none).
const std::map<int, std::string>& verificacoes_esperadas() {
  static const std::map<int, std::string> m = {
      {0x31, "CRI"},  {0x33, "C"},    {0x34, "CIR"},  {0x35, "CRZI"}, {0x36, "C"},  {0x37, "CRZI"}, {0x38, "CRZI"},
      {0x39, "C"},    {0x3A, "C"},    {0x3B, "CRI"},  {0x3C, "C"},    {0x3F, "CI"}, {0x40, "CR"},   {0x42, "R"},
      {0x47, "SC"},   {0x48, "SC"},   {0x4F, "C"},    {0x58, "S"},    {0x59, "S"},  {0x5D, "C"},    {0x5E, "C"},
      {0x64, "C"},    {0x65, "C"},    {0x66, "C"},    {0x67, "CRI"},  {0x68, "C"},  {0x69, "CI"},   {0x6A, "CI"},
      {0x6F, "C"},    {0x70, "S"},    {0x71, "SC"},   {0x73, "C"},    {0x78, "C"},
  };
  return m;
}

class porta_teste : public motor_porta_captura {
 public:
  int status = 0;
  int pronta_ = 1;
  int estado() override { return status; }
  int pronta() override { return pronta_; }
};

class MotorComandos : public MotorTeste {};

}  // namespace

// Every code reaches its own handler once its checks pass, and each failing
// condition stops exactly the codes whose checks include it, with its answer.
TEST_F(MotorComandos, EveryCodeReachesItsHandlerThroughItsChecks) {
  cria();
  porta_teste porta;
  motor_porta_instalada instalada(&porta);
  instala_sondas(std::make_integer_sequence<int, MOTOR_COMANDOS>());

  struct Caso {
    const char* nome;
    char letra;  // the check that fails; 0 = none
    int resposta;
    std::function<void()> prepara, desfaz;
  };
  std::string mf_formato = mf(MOTOR_MF_FORMATO, 8);
  const Caso casos[] = {
      {"all pass", 0, 0, [] {}, [] {}},
      {"checksum", 'C', MOTOR_CHECKSUM, [] { motor_mt.coo[2] ^= 1; }, [] { motor_mt.coo[2] ^= 1; }},
      {"ECF 0000", 'C', MOTOR_PROGRAMACAO_INVALIDA,
       [this] {
         std::string id = kIdentidadeTeste;
         id.replace(id.find("ECF=0001"), 8, "ECF=0000");
         yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, id);
         recarrega();
       },
       [this] {
         yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste);
         recarrega();
       }},
      {"printer status 1", 'C', MOTOR_IMPRESSORA_1, [&] { porta.status = 1; }, [&] { porta.status = 0; }},
      {"printer status 4", 'C', MOTOR_IMPRESSORA_ERRO, [&] { porta.status = 4; }, [&] { porta.status = 0; }},
      {"not ready", 'R', MOTOR_NAO_PRONTO, [&] { porta.pronta_ = 0; }, [&] { porta.pronta_ = 1; }},
      {"Z due", 'Z', MOTOR_REDUCAO_Z_PENDENTE,
       [] {
         motor_mt.estado = MOTOR_EST_DIA_ABERTO;
         motor_mt.prazo_z = 0;
         motor_atualiza_checksum();
       },
       [] {
         motor_mt.estado = MOTOR_EST_REPOUSO;
         motor_atualiza_checksum();
       }},
      {"intervention", 'I', MOTOR_EM_INTERVENCAO, [this] { intervencao(true); }, [this] { intervencao(false); }},
      {"MF not numbered", 'S', MOTOR_MF_NAO_NUMERADA,
       [] {
         unsigned char x = 0;
         motor_arq_grava_trecho("ecf", MOTOR_ARQ_MF, MOTOR_MF_FORMATO + 4, &x, 1);
       },
       [&] { motor_arq_grava_trecho("ecf", MOTOR_ARQ_MF, MOTOR_MF_FORMATO, mf_formato.data(), 8); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    for (int codigo = 0x30; codigo <= 0x79; ++codigo) {
      SCOPED_TRACE(codigo);
      auto it = verificacoes_esperadas().find(codigo);
      std::string v = it == verificacoes_esperadas().end() ? "" : it->second;
      bool barrado = c.letra != 0 && v.find(c.letra) != std::string::npos;
      g_chamado = -1;
      int r = cmd(codigo);
      if (barrado) {
        EXPECT_EQ(r, c.resposta);
        EXPECT_EQ(g_chamado, -1);
      } else {
        EXPECT_EQ(r, kDoTratador);
        EXPECT_EQ(g_chamado, codigo - 0x30);
      }
    }
    c.desfaz();
  }
}

// Only the codes the printer lists as changing memory write file 8 back, and
// only when they answer 0.
TEST_F(MotorComandos, MemoryWriteBackFollowsTheMemoryColumn) {
  cria();
  for (auto& c : motor_tabela_comandos) c.tratador = [] { return 0; };
  const std::string nunca = "\x30\x35\x36\x41\x42\x4A\x4B\x50\x51\x52\x53\x54\x55\x58\x59\x5D\x65\x6B\x6C\x6D\x70\x76\x77\x79";
  for (int codigo = 0x30; codigo <= 0x79; ++codigo) {
    SCOPED_TRACE(codigo);
    motor_arq_apaga("ecf", MOTOR_ARQ_MT);
    cmd(codigo);
    // S and C codes need a numbered MF and valid programming: both hold here.
    bool marca = nunca.find(static_cast<char>(codigo)) == std::string::npos;
    EXPECT_EQ(motor_arq_existe("ecf", MOTOR_ARQ_MT), marca ? 1 : 0);
  }
  motor_tabela_comandos[0x33 - 0x30].tratador = [] { return 1; };
  motor_arq_apaga("ecf", MOTOR_ARQ_MT);
  EXPECT_EQ(cmd(0x33), 1);
  EXPECT_EQ(motor_arq_existe("ecf", MOTOR_ARQ_MT), 0);
}

TEST_F(MotorComandos, CodesOutsideTheTable) {
  cria();
  int antes = cro();
  intervencao(true);
  cmd(0x30);
  intervencao(false);
  // 0x7A runs neither pre-command check: the due restart count waits.
  EXPECT_EQ(cmd(0x7A), MOTOR_NAO_SUPORTADO);
  EXPECT_EQ(cmd(0x2F), MOTOR_NAO_SUPORTADO);
  EXPECT_EQ(cmd(0x20), MOTOR_NAO_SUPORTADO);
  EXPECT_EQ(cro(), antes);
  EXPECT_EQ(motor_despacha_comando(-1, ""), MOTOR_NAO_SUPORTADO);
  EXPECT_EQ(motor_despacha_comando(74, ""), MOTOR_NAO_SUPORTADO);
}

TEST_F(MotorComandos, VersionReplyIs24Bytes) {
  cria();
  ASSERT_EQ(cmd(0x30, "Z"), MOTOR_OK);
  ASSERT_EQ(tam, MOTOR_TAM_VERSAO);
  const unsigned char esperado[24] = {4, 0, 47, 56, 6, 1, '-', 0, 3, 1, 1, 0x10, 0x00, 5, 2, 20, 20, 0x7D, 2, 79, 10, 2, 0, 3};
  EXPECT_EQ(std::memcmp(resposta, esperado, 24), 0);
  // Columns are reported up to 58.
  porta_teste larga;
  larga.num_colunas = 80;
  motor_porta_instalada instalada(&larga);
  ASSERT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(resposta[3], 58);
}

TEST_F(MotorComandos, UnusableDirectoryAnswers39) {
  // No flag file 9.
  EXPECT_EQ(cmd(0x30), MOTOR_INDISPONIVEL);
  EXPECT_EQ(tam, 0);
  cria();
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  // No identity: every code, 0x30 included.
  std::remove("ecf/" MOTOR_ARQ_IDENTIDADE);
  recarrega();
  EXPECT_EQ(cmd(0x30), MOTOR_INDISPONIVEL);
  EXPECT_EQ(tam, 0);
  yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, "ECF=0001\nFABRICACAO=12345\n");
  EXPECT_EQ(cmd(0x33), MOTOR_INDISPONIVEL);
}

// Intervention seen, then flag file 3 removed: the next command counts one
// restart (CRO + 1 and event 216) once the clock has reached the last event.
TEST_F(MotorComandos, RestartCountAfterInterventionEnds) {
  cria();
  // Creation ran in intervention and counted its restart when flag 3 went.
  EXPECT_EQ(cro(), 1);
  intervencao(true);
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(cro(), 1);
  intervencao(false);
  // The same minute as the last event counts as reached.
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(cro(), 2);
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(cro(), 2);
  // Read-only commands wrote the bookkeeping down: a new process does not
  // count the same restart again.
  recarrega();
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(cro(), 2);
  intervencao(true);
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  recarrega();
  intervencao(false);
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(cro(), 3);
  recarrega();
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(cro(), 3);
  motor_evento_mf ev;
  int livre = motor_mf_procura_evento_livre();
  ASSERT_EQ(motor_mf_le_evento(livre - 1, &ev), MOTOR_OK);
  EXPECT_EQ(ev.tipo, MOTOR_EVT_REINICIO);
  EXPECT_EQ(ev.cro[1], 0x03);

  // A clock behind the last event waits for it.
  intervencao(true);
  cmd(0x30);
  intervencao(false);
  yvtest::fakeclock_set(14, 12, 2026, 23, 59, 0);
  cmd(0x30);
  EXPECT_EQ(cro(), 3);
  yvtest::fakeclock_set(15, 12, 2026, 10, 1, 0);
  cmd(0x30);
  EXPECT_EQ(cro(), 4);
}

TEST_F(MotorComandos, ChecksumTamperingAnswers13) {
  cria();
  ASSERT_EQ(cmd(0x36), MOTOR_OK);
  // Changed as a tool must change it: file 8 written, its slots removed.
  std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  mt[1180] = static_cast<char>(mt[1180] ^ 0x10);
  yvtest::write_file("ecf/Q47Q0008.XXX", mt);
  ASSERT_EQ(::unlink("ecf/Q47Q0108.XXX"), 0);
  recarrega();
  EXPECT_EQ(cmd(0x36), MOTOR_CHECKSUM);
  EXPECT_EQ(cmd(0x30), MOTOR_OK);
  // Only a working-memory reset repairs it.
  intervencao(true);
  EXPECT_EQ(cmd(0x32), MOTOR_OK);
  EXPECT_EQ(cmd(0x36), MOTOR_OK);
}

// The free-text check: only linked documents and reports take free text.
TEST_F(MotorComandos, FreeTextPermissionByState) {
  cria();
  for (int e = 1; e <= 13; ++e) {
    SCOPED_TRACE(e);
    motor_mt.estado = static_cast<unsigned char>(e);
    motor_atualiza_checksum();
    bool aceita = e == 5 || e >= 9;
    EXPECT_EQ(cmd(0x4E, "linha"), aceita ? MOTOR_OK : MOTOR_TEXTO_NAO_PERMITIDO);
  }
}

TEST_F(MotorComandos, FreeTextLinesAreCutToTheColumns) {
  cria();
  porta_teste porta;
  motor_porta_instalada instalada(&porta);
  motor_mt.estado = MOTOR_EST_RELATORIO;
  motor_atualiza_checksum();
  std::string longa(80, 'x');
  longa[0] = 'a';
  EXPECT_EQ(cmd(0x21, longa.c_str()), MOTOR_OK);
  EXPECT_EQ(tam, 0);
  EXPECT_EQ(cmd(0x22, longa.c_str()), MOTOR_OK);
  ASSERT_EQ(porta.linhas.size(), 2u);
  EXPECT_EQ(porta.linhas[0].texto, longa.substr(0, 56));
  EXPECT_FALSE(porta.linhas[0].dupla);
  EXPECT_EQ(porta.linhas[1].texto, longa.substr(0, 28));
  EXPECT_TRUE(porta.linhas[1].dupla);
  motor_mt.estado = MOTOR_EST_DIA_ABERTO;
  motor_atualiza_checksum();
  EXPECT_EQ(cmd(0x21, "x"), MOTOR_TEXTO_NAO_PERMITIDO);
  EXPECT_EQ(porta.linhas.size(), 2u);
}

TEST_F(MotorComandos, LineBlock) {
  cria();
  struct Caso { int estado, contadas; const char* arg; int resposta, depois; };
  const Caso casos[] = {
      {9, 8, "03", MOTOR_OK, 0},   {2, 8, "03", MOTOR_TEXTO_NAO_PERMITIDO, 8},
      {9, 7, "03", MOTOR_OK, 7},   {2, 8, "02", MOTOR_OK, 8},
      // Anything but two digits is refused, and no block starts.
      {9, 9, "", MOTOR_ARGUMENTO_INVALIDO, 9}, {9, 9, "3", MOTOR_ARGUMENTO_INVALIDO, 9},
      {9, 9, "030", MOTOR_ARGUMENTO_INVALIDO, 9}, {9, 9, "x3", MOTOR_ARGUMENTO_INVALIDO, 9},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estado * 100 + c.contadas);
    motor_mt.estado = static_cast<unsigned char>(c.estado);
    motor_mt.contador_linhas = static_cast<unsigned char>(c.contadas);
    motor_atualiza_checksum();
    EXPECT_EQ(cmd(0x5B, c.arg), c.resposta);
    EXPECT_EQ(motor_mt.contador_linhas, c.depois);
  }
}

TEST_F(MotorComandos, SensorsAndArgumentReaders) {
  cria();
  ASSERT_EQ(cmd(0x53), MOTOR_OK);
  ASSERT_EQ(tam, 4);
  const unsigned char sem[4] = {0, 0, 1, 0};
  EXPECT_EQ(std::memcmp(resposta, sem, 4), 0);
  intervencao(true);
  ASSERT_EQ(cmd(0x53), MOTOR_OK);
  EXPECT_EQ(resposta[3], 1);

  motor_ctx.cursor = "12a4";
  EXPECT_EQ(motor_le_arg_2(), 12);
  EXPECT_EQ(motor_le_arg_2(), -1);
  motor_ctx.cursor = "1";
  EXPECT_EQ(motor_le_arg_4(), -1);
  EXPECT_STREQ(motor_ctx.cursor, "");
  char d[6];
  motor_ctx.cursor = "ab";
  motor_copia_argumento(d, 5);
  EXPECT_EQ(std::memcmp(d, "ab\0\0\0", 5), 0);
  motor_copia_texto_fixo(d, "a\tb", 5);
  EXPECT_EQ(std::memcmp(d, "a b  ", 5), 0);
  EXPECT_EQ(motor_eh_nome_valido("DINHEIRO"), 1);
  EXPECT_EQ(motor_eh_nome_valido(" X"), 0);
  EXPECT_EQ(motor_eh_nome_valido("\xFF"), 0);
  EXPECT_EQ(motor_eh_nome_valido("{"), 0);
}

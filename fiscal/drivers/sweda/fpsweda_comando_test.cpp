// The Sweda command layer against the simulated printer: the envelope, the
// waits of every kind, execution checked by the sequence number, the
// automatic X reading, the wait for a loose document and ECFIF_repete.
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"

namespace {

yvrig::SwedaPrinter::Answer mudo(bool executado) {
  yvrig::SwedaPrinter::Answer r;
  r.silent = true;
  r.executed = executado;
  return r;
}

// Every command goes between the two stages of the POS envelope.
TEST_F(Fpsweda, EnvelopeEmVoltaDeCadaComando) {
  static std::vector<int> estagios;
  estagios.clear();
  ECFIF_pfunc_envelope = [](int estagio, uint64_t*) { estagios.push_back(estagio); };
  EXPECT_EQ(ECFSW_exec(23), 0);
  ecf->queued[2].assign(2, resposta(Impressora::error("E-VER PAPEL")));
  EXPECT_EQ(ECFSW_exec_argum_(2, "1"), 11);
  EXPECT_EQ(ECFIF_repete(), 11);
  ECFIF_pfunc_envelope = nullptr;
  EXPECT_EQ(estagios, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(ECFIF_envelope_suportado(), 1);
}

// Every wait kind polls as its table says and leaves the reply of the command
// and ECFSW_timeout as they were, whatever the polls answered.
TEST_F(Fpsweda, EsperasPreservamAResposta) {
  configurada();
  // The polls when the printer answers, and when every poll fails.
  struct Caso {
    int tipo;
    size_t status, estado, status_falhando, estado_falhando;
  };
  const Caso casos[] = {{0, 0, 0, 0, 0},   {1, 1, 0, 1, 0},     {2, 0, 1, 0, 1},  {3, 1, 0, 10, 0},
                        {4, 0, 1, 0, 50},  {5, 0, 1, 0, 50},    {6, 0, 1, 0, 10}, {7, 10, 10, 10, 10},
                        {8, 1, 0, 50, 0},  {9, 0, 0, 0, 0}};
  for (bool falham : {false, true}) {
    ecf->script = [falham](const Impressora::Request& r) -> std::optional<Resposta> {
      if (falham && (r.command == 23 || r.command == 28)) return resposta(Impressora::error("E-COMANDO"));
      return std::nullopt;
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(std::to_string(c.tipo) + (falham ? " failing" : ""));
      ASSERT_EQ(ECFSW_exec_argum(27, "H"), 0);
      const std::string antes = retornado();
      ECFSW_timeout = 7;
      ecf->requests.clear();
      const double inicio = segundos();
      ECFSW_trata_espera(c.tipo);
      EXPECT_EQ(retornado(), antes);
      EXPECT_EQ(ECFIF_retornado[antes.size()], 0);
      EXPECT_EQ(ECFSW_timeout, 7);
      EXPECT_EQ(ecf->count(23), falham ? c.status_falhando : c.status);
      EXPECT_EQ(ecf->count(28), falham ? c.estado_falhando : c.estado);
      // Kind 5 sleeps 2 s between its failed tries.
      if (falham && c.tipo == 5) {
        EXPECT_GE(segundos() - inicio, 98.0);
      }
    }
  }
}

// Kinds 1 and 2 give the printer 30 s to answer their poll.
TEST_F(Fpsweda, EsperaLongaDaConsulta) {
  ASSERT_EQ(ECFSW_exec(23), 0);
  ecf->queued[23].push_back(mudo(false));
  const double inicio = segundos();
  ECFSW_trata_espera(1);
  EXPECT_GE(segundos() - inicio, 30.0);
  EXPECT_EQ(ECFSW_timeout, 10);
}

// The sequence number of the status answer; ten answers too short to hold
// it make a malformed answer, ten failures the failure.
TEST_F(Fpsweda, NumeroDeSequencia) {
  ecf->sequence = 4321;
  int seq = 0;
  EXPECT_EQ(ECFSW_protoc_pega_seq(&seq), 0);
  EXPECT_EQ(seq, 4321);
  EXPECT_EQ(ECFSW_extrai_seq("0042"), 42);
  EXPECT_EQ(ECFSW_extrai_seq(nullptr), 0);

  ecf->requests.clear();
  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> { return resposta(".+0123}"); };
  EXPECT_EQ(ECFSW_protoc_pega_seq(&seq), ECFSW_RESPOSTA_INVALIDA);
  EXPECT_EQ(ecf->count(23), 10u);
  // Nor does one whose number is not four digits: read as it came it would
  // be another number.
  ecf->requests.clear();
  seq = 7;
  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> { return resposta(".+00000012A400}"); };
  EXPECT_EQ(ECFSW_protoc_pega_seq(&seq), ECFSW_RESPOSTA_INVALIDA);
  EXPECT_EQ(seq, 7);
  EXPECT_EQ(ecf->count(23), 10u);
  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> { return resposta(".+000000123400}"); };
  EXPECT_EQ(ECFSW_protoc_pega_seq(&seq), 0);
  EXPECT_EQ(seq, 1234);
  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> {
    return resposta(Impressora::error("E-COMANDO"));
  };
  EXPECT_EQ(ECFSW_protoc_pega_seq(nullptr), 1);
}

// A command that timed out while the printer executed it (its number moved
// by one) succeeded; one that never reached the printer is sent again only
// when asked, four times at most.
TEST_F(Fpsweda, ExecucaoValidada) {
  configurada();
  struct Caso {
    std::vector<yvrig::SwedaPrinter::Answer> respostas;
    int repetir;
    int resultado;
    size_t envios;
  };
  const Caso casos[] = {
      {{mudo(true)}, 0, 0, 1},
      {{mudo(false), resposta(Impressora::ok("0"))}, 1, 0, 2},
      {{mudo(false)}, 0, 37, 1},
      {{mudo(false), mudo(false), mudo(false), mudo(false), mudo(false)}, 1, 37, 4},
      {{resposta(Impressora::error("E-VALOR"))}, 1, 1, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.envios);
    ecf->queued[10].assign(c.respostas.begin(), c.respostas.end());
    ecf->requests.clear();
    EXPECT_EQ(ECFSW_exec_validando(10, "01", 0, c.repetir), c.resultado);
    EXPECT_EQ(ecf->count(10), c.envios);
  }
  // A result other than a time-out is followed by the wait.
  ecf->queued[10].assign({resposta(Impressora::error("E-VALOR"))});
  ecf->requests.clear();
  EXPECT_EQ(ECFSW_exec_repetindo(10, "01", 2), 1);
  ASSERT_FALSE(ecf->requests.empty());
  EXPECT_EQ(ecf->requests.back().command, 28);
}

// The printer asking for the day's X reading: an item is refused (11) without
// a reading; any other command gets one reading (13 "N"), 10 s, and one more
// try, whose answer stands.
TEST_F(Fpsweda, LeituraXAutomatica) {
  configurada();
  const std::string pede = Impressora::error("E-EFETUAR LEIT X");
  ecf->queued[1].push_back(resposta(pede));
  EXPECT_EQ(ECFSW_exec_argum(1, "item"), ECFSW_SEM_PAPEL);
  EXPECT_EQ(ecf->count(13), 0u);
  EXPECT_EQ(ecf->count(1), 1u);

  ecf->queued[10].push_back(resposta(pede));
  double inicio = segundos();
  EXPECT_EQ(ECFSW_exec_argum(10, "01"), 0);
  EXPECT_GE(segundos() - inicio, 10.0);
  EXPECT_EQ(ecf->count(13, "N"), 1u);
  EXPECT_EQ(ecf->count(10, "01"), 2u);

  ecf->requests.clear();
  ecf->queued[10].assign({resposta(pede), resposta(Impressora::error("ERRO-EFETUAR LEI"))});
  EXPECT_EQ(ECFSW_exec_argum(10, "01"), ECFSW_PEDE_LEITURA_X);
  EXPECT_EQ(ecf->count(13), 1u);
  EXPECT_EQ(ecf->count(10), 2u);

  ecf->requests.clear();
  ecf->queued[10].assign({resposta(pede)});
  ecf->queued[13].assign({resposta(Impressora::error("E-VER PAPEL"))});
  EXPECT_EQ(ECFSW_exec_argum(10, "01"), ECFSW_SEM_PAPEL);
  EXPECT_EQ(ecf->count(10), 1u);
}

// Firmware 0.2 and 0.3 take the X reading without its text.
TEST_F(Fpsweda, LeituraXAutomaticaNoFirmwareAntigo) {
  for (auto f : {Firmware::k0_2, Firmware::k0_3}) {
    impressora(f, 'C');
    configurada();
    ecf->queued[12].push_back(resposta(Impressora::error("E-EFETUAR LEIT X")));
    EXPECT_EQ(ECFSW_exec(12), 0);
    ASSERT_EQ(ecf->count(13), 1u);
    EXPECT_EQ(ecf->count(13, ""), 1u);
  }
}

// The command, then a sleep and the wait, only when it succeeded; bit 128 of
// the kind first waits for the printer to be at rest.
TEST_F(Fpsweda, ExecEspera) {
  configurada();
  double inicio = segundos();
  EXPECT_EQ(ECFSW_exec_espera2(12, nullptr, 128 | 1, 3), 0);
  EXPECT_GE(segundos() - inicio, 3.0);
  ASSERT_EQ(ecf->requests.size(), 3u);
  EXPECT_EQ(ecf->requests[0].command, 28);
  EXPECT_EQ(ecf->requests[1].command, 12);
  EXPECT_EQ(ecf->requests[2].command, 23);

  ecf->requests.clear();
  ecf->queued[12].push_back(resposta(Impressora::error("E-NAO ABERTA")));
  inicio = segundos();
  EXPECT_EQ(ECFSW_exec_retardo_espera(12, nullptr, 30), 1);
  EXPECT_LT(segundos() - inicio, 2.0);
  EXPECT_EQ(ecf->requests.size(), 1u);

  // ECFSW_exec_espera waits with ECFSW_deve_esperar (2: one state query).
  ecf->requests.clear();
  EXPECT_EQ(ECFSW_exec_espera(12, nullptr), 0);
  ASSERT_EQ(ecf->requests.size(), 2u);
  EXPECT_EQ(ecf->requests[1].command, 28);
}

// The loose-document wait: 22 keeps it waiting up to its time; 11 is taken as done.
TEST_F(Fpsweda, EsperaAvulso) {
  const std::string documento = Impressora::status('5', '1', '3');
  ecf->queued[23].assign({resposta(documento), resposta(documento)});
  EXPECT_EQ(ECFSW_espera_avulso(30), 0);
  EXPECT_EQ(ecf->count(23), 3u);

  ecf->script = [&](const Impressora::Request&) -> std::optional<Resposta> { return resposta(documento); };
  const double inicio = segundos();
  EXPECT_EQ(ECFSW_espera_avulso(3), ECFSW_DOCUMENTO);
  EXPECT_GE(segundos() - inicio, 3.0);

  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> {
    return resposta(Impressora::status('1', '1', '0'));
  };
  EXPECT_EQ(ECFSW_espera_avulso(3), 0);
}

// ECFIF_repete sends the last frame again, or runs the operation that failed.
TEST_F(Fpsweda, Repete) {
  EXPECT_EQ(ECFIF_repete(), 0);  // nothing was framed yet
  ecf->poll();
  EXPECT_TRUE(ecf->requests.empty());
  ecf->queued[4].push_back(resposta(Impressora::error("E-COO")));
  EXPECT_EQ(ECFSW_exec_argum(4, "003"), 1);
  EXPECT_EQ(ECFIF_repete(), 0);
  ASSERT_EQ(ecf->requests.size(), 2u);
  EXPECT_EQ(ecf->requests[1].frame, ecf->requests[0].frame);

  configurada();
  ecf->queued[27].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_EQ(ECFIF_le_fabricacao(), 1);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 7);
  ecf->requests.clear();
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 0);
  EXPECT_EQ(ecf->count(27, "3"), 1u);
  EXPECT_EQ(ECFIF_tam_retorno, 18);
}

}  // namespace

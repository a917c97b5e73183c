// The Sweda protocol against the simulated printer: the exact frames, the
// text limit, chunked sending, the reception of answers with their faults,
// DSR flow control on the virtual clock, the decision of status and error
// answers, and the command and answer log lines.
#include <termios.h>

#include <optional>
#include <string>

#include "fpsweda_teste.hpp"
#include "serport.h"

namespace {

constexpr char kEsc = 0x1B;

std::string quadro(std::string meio) { return std::string(1, kEsc) + "." + meio + "}"; }

// ESC '.', the two digits of the number (or "++"), the text filtered, '}'.
TEST_F(Fpsweda, QuadrosDeComando) {
  struct Caso {
    int comando;
    const char* texto;
    uint8_t sem_minusculo;
    std::string esperado;
  };
  const Caso casos[] = {
      {23, nullptr, 0, quadro("23")},
      {5, "", 0, quadro("05")},
      {-1, nullptr, 0, quadro("++")},
      {127, "1", 0, quadro("271")},
      {8, "Caf\xE9 ok", 0, quadro("08Cafe ok")},
      {8, "Caf\xE9 ok", 1, quadro("08CAFE OK")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    ECFSW_sem_minusculo = c.sem_minusculo;
    ecf->requests.clear();
    EXPECT_EQ(ECFSW_exec_argum(c.comando, c.texto), 0);
    ASSERT_EQ(ecf->requests.size(), 1u);
    EXPECT_EQ(ecf->requests[0].frame, c.esperado);
    EXPECT_EQ(ecf->requests[0].noise, "");
    EXPECT_EQ(ECFIF_ultimo_comando, c.comando);
  }
  ECFSW_sem_minusculo = 0;
}

// 640 characters go; 641 are refused before anything is sent, and the frame
// ECFIF_repete sends stays the last one that went.
TEST_F(Fpsweda, LimiteDoTexto) {
  const std::string cheio(640, 'x');
  EXPECT_EQ(ECFSW_exec_argum(8, cheio.c_str()), 0);
  ASSERT_EQ(ecf->requests.size(), 1u);
  EXPECT_EQ(ecf->requests[0].text, cheio);
  const std::string demais(641, 'y');
  EXPECT_EQ(ECFSW_exec_argum(8, demais.c_str()), ECFSW_TEXTO_LONGO);
  ecf->poll();
  EXPECT_EQ(ecf->requests.size(), 1u);
  EXPECT_EQ(ECFIF_repete(), 0);
  ASSERT_EQ(ecf->requests.size(), 2u);
  EXPECT_EQ(ecf->requests[1].frame, ecf->requests[0].frame);
}

// The line is set up once: two stop bits, no parity, 8 bits.
TEST_F(Fpsweda, LinhaComDoisStopBits) {
  EXPECT_EQ(ECFSW_exec(23), 0);
  const int aberturas = linha.opens();
  EXPECT_EQ(ECFSW_exec(23), 0);
  struct termios t;
  ASSERT_TRUE(linha.host_settings(&t));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_EQ(linha.opens(), aberturas);
}

// With the chunk flag a 100-byte frame goes as 40, 40 and 20 bytes, 21 ms
// apart, on the virtual clock alone.
TEST_F(Fpsweda, QuadroEmPedacos) {
  relogio.auto_step_us(0);
  ECFSW_flags = ECFSW_FLAG_EM_PEDACOS;
  const std::string texto(95, 'a');
  EXPECT_EQ(ECFSW_exec_argum(8, texto.c_str()), 0);
  ASSERT_EQ(ecf->requests.size(), 1u);
  const auto& p = ecf->requests[0].pieces;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].second, 40u);
  EXPECT_EQ(p[1].second, 40u);
  EXPECT_EQ(p[2].second, 20u);
  EXPECT_EQ(p[1].first - p[0].first, 21000);
  EXPECT_EQ(p[2].first - p[1].first, 21000);
}

// Bytes before the '.', a '.' as third byte, the short answer, and the
// answer copied from its indicator on.
TEST_F(Fpsweda, RecepcaoDeRespostas) {
  struct Caso {
    std::string enviado;
    std::string retornado;
  };
  const Caso casos[] = {
      {"xx\x01.+0123}", "+0123"},
      {".+.+0}", "+0"},      // a '.' as third byte starts the answer again
      {"x.-.+012}", "+012"},
      {".]}", "]"},
      {"\xFF.]}", "]"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.enviado);
    ecf->queued[1].push_back(resposta(c.enviado));
    EXPECT_EQ(ECFSW_exec_argum(1, "X"), 0);
    EXPECT_EQ(retornado(), c.retornado);
    EXPECT_EQ(ECFIF_tam_retorno, static_cast<int32_t>(c.retornado.size()));
  }
}

// No answer: 37 after ECFSW_timeout (0 is 10 s, below 2 is 2), an empty reply.
TEST_F(Fpsweda, SemResposta) {
  struct Caso {
    int32_t timeout, efetivo;
  };
  for (const auto& c : {Caso{0, 10}, Caso{1, 2}, Caso{5, 5}}) {
    SCOPED_TRACE(c.timeout);
    ASSERT_EQ(ECFSW_exec(23), 0);
    ECFSW_timeout = c.timeout;
    Resposta mudo;
    mudo.silent = true;
    ecf->queued[1].push_back(mudo);
    const double antes = segundos();
    EXPECT_EQ(ECFSW_exec(1), ECFSW_TEMPO_ESGOTADO);
    EXPECT_EQ(ECFSW_timeout, c.efetivo);
    EXPECT_EQ(ECFIF_tam_retorno, 0);
    EXPECT_GE(segundos() - antes, c.efetivo);
    EXPECT_LT(segundos() - antes, c.efetivo + 2);
  }
}

// Line errors seen while waiting restart the reception and never end it: a
// parity or overrun error with no answer after it is 40, a framing error
// only a log line; an answer after the error still counts.
TEST_F(Fpsweda, ErrosDeLinha) {
  struct Caso {
    unsigned char erro;
    bool responde;
    int resultado;
  };
  for (const auto& c : {Caso{1, false, ECFSW_ERRO_LINHA}, Caso{2, false, ECFSW_ERRO_LINHA},
                        Caso{4, false, ECFSW_TEMPO_ESGOTADO}, Caso{1, true, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.erro));
    ECFSW_timeout = 2;
    ecf->script = [&c](const Impressora::Request& r) -> std::optional<Resposta> {
      if (r.command != 1) return std::nullopt;
      SERPORT_tab_portas[1].erro_linha = c.erro;
      Resposta a = resposta(Impressora::ok("0"));
      a.silent = !c.responde;
      a.delay_ms = 200;
      return a;
    };
    EXPECT_EQ(ECFSW_exec(1), c.resultado);
  }
}

// A printer holding DSR inactive gets no byte; after 60 s the byte fails.
TEST_F(Fpsweda, DsrInativoNaoDeixaSair) {
  linha.set_dsr(false);
  EXPECT_EQ(ECFSW_exec(23), ECFSW_TEMPO_ESGOTADO);
  EXPECT_GE(segundos(), 60.0);
  EXPECT_LT(segundos(), 62.0);
  ecf->poll();
  EXPECT_TRUE(ecf->requests.empty());
  linha.set_dsr(true);
  EXPECT_EQ(ECFSW_exec(23), 0);
  ASSERT_EQ(ecf->requests.size(), 1u);
  EXPECT_EQ(ecf->requests[0].frame, quadro("23"));
}

// The same with the chunk flag: no chunk goes, and the frame fails in 60 s.
TEST_F(Fpsweda, DsrInativoEmPedacos) {
  ECFSW_flags = ECFSW_FLAG_EM_PEDACOS;
  linha.set_dsr(false);
  EXPECT_EQ(ECFSW_exec(23), ECFSW_TEMPO_ESGOTADO);
  EXPECT_GE(segundos(), 60.0);
  EXPECT_LT(segundos(), 62.0);
  ecf->poll();
  EXPECT_TRUE(ecf->requests.empty());
}

// While the printer holds DSR inactive the answer wait does not run out,
// however long past ECFSW_timeout.
TEST_F(Fpsweda, DsrInativoSeguraARecepcao) {
  Resposta r = resposta(Impressora::ok("0"));
  r.dsr_low_ms = 35000;
  ecf->queued[1].push_back(r);
  EXPECT_EQ(ECFSW_exec(1), 0);
  EXPECT_GE(segundos(), 35.0);
  EXPECT_EQ(retornado(), "+0");
}

// The transmit ring that does not drain: 37 after 5 s, and the line set up
// again on the next command; a printer holding DSR inactive meanwhile gets
// as long as it holds it.
TEST_F(Fpsweda, EsvaziamentoDaTransmissao) {
  ASSERT_EQ(ECFSW_exec(23), 0);
  const int aberturas = linha.opens();
  ecf->stall(true);
  EXPECT_EQ(ECFSW_exec(23), ECFSW_TEMPO_ESGOTADO);
  EXPECT_GE(segundos(), 5.0);
  ecf->stall(false);
  EXPECT_EQ(ECFSW_exec(23), 0);
  EXPECT_GT(linha.opens(), aberturas);

  // DSR falls once the frame is queued and rises 12 s later with the line free.
  static yvrig::Line* l;
  static Impressora* impressora;
  static int64_t fim_us;
  l = &linha;
  impressora = ecf.get();
  fim_us = relogio.elapsed_us() + 12000000;
  static yvrig::Clock* c;
  c = &relogio;
  impressora->stall(true);
  FPSHARED_pfunc_escalador = [] {
    if (c->elapsed_us() < fim_us) {
      l->set_dsr(false);
    } else {
      l->set_dsr(true);
      impressora->stall(false);
      FPSHARED_pfunc_escalador = yvrig::step;
    }
    yvrig::step();
  };
  const size_t antes = ecf->requests.size();
  const double inicio = segundos();
  EXPECT_EQ(ECFSW_exec(23), 0);
  EXPECT_GE(segundos() - inicio, 12.0);
  EXPECT_EQ(ecf->requests.size(), antes + 1);
}

// The refusals in the status form, by Stat, AUT and SLIP; the reply is kept
// where the table says so.
TEST_F(Fpsweda, RespostasDeStatus) {
  struct Caso {
    char aut, slip, stat;
    int resultado;
    bool copia;
  };
  const Caso casos[] = {
      {'1', '1', '0', 11, true},  {'5', '5', '0', 11, true},  {'1', '1', '1', 11, true}, {'5', '5', '1', 11, true},
      {'1', '5', '1', 11, true},  {'0', '0', '2', 37, false}, {'0', '0', '5', 11, false}, {'0', '1', '6', 22, false},
      {'1', '0', '6', 22, false}, {'1', '2', '0', 12, false}, {'6', '6', '6', 12, false}, {'2', '1', '3', 37, false},
      {'5', '1', '3', 22, false}, {'3', '3', '3', 0, true},   {'5', '1', '1', 22, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE((std::string{c.aut, c.slip, c.stat}));
    ecf->queued[1].push_back(resposta(Impressora::status(c.aut, c.slip, c.stat)));
    EXPECT_EQ(ECFSW_exec_argum(1, "X"), c.resultado);
    const std::string copia = c.copia ? std::string{'-', 'P', c.aut, c.slip, c.stat} : "";
    EXPECT_EQ(retornado(), copia);
  }
  ecf->queued[1].push_back(resposta(".-P11}"));
  EXPECT_EQ(ECFSW_exec_argum(1, "X"), ECFSW_RESPOSTA_INVALIDA);
}

// The error texts: the table's code, 0 for an aborted reading (with an empty
// reply), 1177 for a text not in the table; ECFSW_ultima_falha 177 after each.
TEST_F(Fpsweda, TextosDeErro) {
  struct Caso {
    std::string texto;
    int resultado;
  };
  const Caso casos[] = {
      {"E-VER PAPEL", 11},          {"**LEITURA ABORTA", 0},      {"DIA ENCERRADO !!", 18},
      {"**AUTENTICA\xC7\xC3O A", 22}, {"E-N\x8EO ABERTA", 1},      {"ERRO-COMANDO NAO", 24},
      {"**ERRO-INTERVENC", 29},     {"ERRO-INDICADOR T", 2},      {"E-QUALQUER COISA", 1177},
      {"E-VER PAPE", 1177},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    ECFSW_ultima_falha = 0;
    ecf->queued[2].push_back(resposta(Impressora::error(c.texto)));
    EXPECT_EQ(ECFSW_exec_argum(2, "X"), c.resultado);
    EXPECT_EQ(ECFSW_ultima_falha, 177);
    EXPECT_EQ(ECFIF_tam_retorno, 0);
  }
}

// The general rule: success letters and digits after '+', anything else 38;
// a digit after an unknown indicator 41.
TEST_F(Fpsweda, RegraGeral) {
  struct Caso {
    std::string enviado;
    int resultado;
  };
  const Caso casos[] = {
      {".+C}", 0}, {".+f}", 0},  {".-G}", 1177}, {".+x}", 38}, {".+ 1}", 38},
      {".?5}", 41}, {".?=}", 0}, {".+9}", 0},    {".+}}", 38},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.enviado);
    ecf->queued[3].push_back(resposta(c.enviado));
    EXPECT_EQ(ECFSW_exec(3), c.resultado);
  }
}

// The wire log: the command with its text (command 8 masked unless bit 32),
// the answer as text when printable, else in hexadecimal groups.
TEST_F(Fpsweda, LinhasDoLog) {
  FPLOG_modo = 1 | 2;
  ecf->queued[8].push_back(resposta(Impressora::ok("0")));
  ASSERT_EQ(ECFSW_exec_argum(8, "ABC"), 0);
  ecf->queued[27].push_back(resposta(".+1\x01\x02}"));
  ASSERT_EQ(ECFSW_exec_argum(27, "1"), 0);
  FPLOG_modo = 1;
  ecf->queued[5].push_back(resposta(Impressora::error("E-NAO PERMITIDO")));
  ASSERT_EQ(ECFSW_exec(5), 1);
  const std::string l = log();
  // The mask mirrors '!'..'~': A B C become ^ ] \.
  EXPECT_NE(l.find("08{\"^]\\\"}>"), std::string::npos) << l;
  EXPECT_NE(l.find("08<\"+0\""), std::string::npos);
  EXPECT_NE(l.find("27\"1\">"), std::string::npos);
  EXPECT_NE(l.find("27<2B310102"), std::string::npos);
  EXPECT_NE(l.find("05:#1"), std::string::npos);
  EXPECT_EQ(l.find("ABC"), std::string::npos);
}

}  // namespace

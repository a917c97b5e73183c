// The command road: frame limits, driver mode, busy retries, repetition,
// envelope, service commands and the command and answer log lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fplog.h"
#include "frontend.h"
#include "frontend_teste.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::Resposta;
using Linhas = std::vector<std::string>;

// An empty text and a null text both go out with no text bytes.
TEST_F(Frontend, EmptyAndNullTextSendNoText) {
  EXPECT_EQ(ECFIF_exec(0x35), 0);
  EXPECT_EQ(ECFIF_exec_argum(0x35, ""), 0);
  ASSERT_EQ(t.enviados.size(), 2u);
  for (const auto& e : t.enviados) {
    EXPECT_EQ(e.texto, "");
    EXPECT_EQ(e.byte5, '0');
  }
  EXPECT_EQ(log_driver(), (Linhas{"x35", "x35"}));
}

// 75 characters pass, 76 give 32; in 8-bit mode 203 and 204. A refused text
// is not sent and only its "prep" line is logged.
TEST_F(Frontend, TextLimits) {
  struct Caso {
    uint8_t oito_bits;
    std::size_t n;
    int resultado;
  };
  const Caso casos[] = {{0, 75, 0}, {0, 76, 32}, {1, 76, 0}, {1, 203, 0}, {1, 204, 32}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.n);
    ECFIF_usando_8_bits = c.oito_bits;
    t.enviados.clear();
    std::string texto(c.n, 'A');
    EXPECT_EQ(ECFIF_registra(texto.c_str()), c.resultado);
    EXPECT_EQ(ECFIF_ultimo_comando, 0x3B);
    if (c.resultado == 0) {
      ASSERT_EQ(t.enviados.size(), 1u);
      EXPECT_EQ(t.enviados[0].texto, texto);
      EXPECT_EQ(t.enviados[0].byte5, static_cast<unsigned char>('0' + c.n));
    } else {
      EXPECT_TRUE(t.enviados.empty());
    }
  }
  EXPECT_EQ(t.enviados.size(), 0u);
  Linhas l = log_driver();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[1], "prep=32");
  EXPECT_EQ(l[4], "prep=32");
  EXPECT_EQ(l[0], "x3B\"" + std::string(75, 'A') + "\"");
}

// Each character goes through the build's character adjustment.
TEST_F(Frontend, CharactersAreAdjusted) {
  EXPECT_EQ(ECFIF_registra("a~b"), 0);
  EXPECT_EQ(t.enviados.at(0).texto, "a-b");
  EXPECT_EQ(ECFIF_ajusta_carac('~'), '-');
  EXPECT_EQ(ECFIF_ajusta_carac(0xC7), 0xC7);
}

// Only modes 0 and 2 send; a transport that ignores the mode always sends.
TEST_F(Frontend, DriverModeGatesSending) {
  struct Caso {
    bool consulta;
    uint8_t modo;
    int resultado;
  };
  const Caso casos[] = {{true, 0, 0}, {true, 2, 0}, {true, 1, 39}, {true, 3, 39}, {false, 1, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modo);
    t.modo_driver = c.consulta;
    ECFIF_modo_driver = c.modo;
    t.enviados.clear();
    EXPECT_EQ(ECFIF_abre(), c.resultado);
    EXPECT_EQ(t.enviados.size(), c.resultado == 0 ? 1u : 0u);
  }
  ECFIF_modo_driver = 0;
}

// A busy printer is asked again up to 10 calls in all.
TEST_F(Frontend, BusyRetriesStopAfterTen) {
  struct Caso {
    std::vector<Resposta> roteiro;
    int resultado;
    std::size_t chamadas;
  };
  const Caso casos[] = {
      {{{43}}, 43, 10}, {{{43}, {43}, {43}, {0}}, 0, 4}, {{{15}}, 15, 1}, {{{43}, {5}}, 5, 2}};
  for (const auto& c : casos) {
    t.enviados.clear();
    t.roteiro(0x53, "*", c.roteiro);
    EXPECT_EQ(ECFIF_le_sensores(), c.resultado);
    EXPECT_EQ(t.enviados.size(), c.chamadas);
  }
}

// ECFIF_repete before any command sends nothing; later it sends the last
// frame sent, inside the envelope, without a log line or the port step, and
// a refused text in between does not spoil that frame.
TEST_F(Frontend, RepeatSendsTheLastFrame) {
  EXPECT_EQ(ECFIF_repete(), 15);
  EXPECT_TRUE(t.enviados.empty());
  EXPECT_TRUE(estagios().empty());

  ASSERT_EQ(ECFIF_registra("ABC"), 0);
  ASSERT_EQ(ECFIF_desconta(std::string(80, 'Z').c_str()), 32);
  ECFIF_ultimo_comando = 0x77;
  Linhas antes = log_driver();
  int iniciados = t.iniciados;
  estagios().clear();
  t.roteiro(0x3B, "ABC", {{7}});

  EXPECT_EQ(ECFIF_repete(), 7);
  ASSERT_EQ(t.enviados.size(), 2u);
  EXPECT_EQ(t.enviados[1].codigo, 0x3B);
  EXPECT_EQ(t.enviados[1].texto, "ABC");
  EXPECT_EQ(ECFIF_ultimo_comando, 0x77);
  EXPECT_EQ(t.iniciados, iniciados);
  EXPECT_EQ(estagios(), (std::vector<int>{0, 1}));
  EXPECT_EQ(log_driver(), antes);

  ECFIF_modo_driver = 1;
  EXPECT_EQ(ECFIF_repete(), 39);
  ECFIF_modo_driver = 0;
}

// Every road, refused or not, service or not, is bracketed by stages 0 and 1
// with the one context cell; the port step runs after stage 0.
TEST_F(Frontend, EnvelopeBracketsEveryCommand) {
  ECFIF_abre();
  ECFIF_registra(std::string(90, 'x').c_str());
  ECFIF_exec_argum(27, "%9");
  ECFIF_modo_driver = 1;
  ECFIF_abre();
  ECFIF_modo_driver = 0;
  EXPECT_EQ(estagios(), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
  for (auto* c : contextos()) EXPECT_EQ(c, contextos()[0]);
  EXPECT_NE(contextos()[0], nullptr);
  EXPECT_EQ(t.iniciados, 4);
  EXPECT_EQ(ECFIF_envelope_suportado(), 1);
}

// Command and answer lines under the mode bits.
TEST_F(Frontend, CommandAndAnswerLines) {
  t.roteiro(0x3B, "*", {{0, "OK!"}});
  t.roteiro(0x3C, "*", {{5, ""}});
  t.roteiro(0x3D, "*", {{9, "ab"}});
  FPLOG_modo = 3;
  ECFIF_registra("ABC");
  ECFIF_desconta("1");
  FPLOG_modo = 1;
  ECFIF_registra("ABC");
  ECFIF_desconta("");
  ECFIF_cancela("q");
  FPLOG_modo = 0;
  ECFIF_registra("ABC");
  FPLOG_modo = 2;
  ECFIF_registra("ABC");
  FPLOG_modo = 1;
  ECFIF_fim_protocolo();
  EXPECT_EQ(t.fins, 1);
  EXPECT_EQ(log_driver(), (Linhas{"x3B\"ABC\">", "x3B<:\"OK!\"", "x3C\"1\">", "x3C<#5", "x3B\"ABC\":\"OK!\"",
                                  "x3C#5", "x3D\"q\"#9:\"ab\"", "fim_protocolo()."}));
}

// A reply with a byte outside 0x20..0x7E is written in hex lines of 64
// bytes, groups of 8 split by '-', counted when there are several lines.
TEST_F(Frontend, BinaryRepliesAsHexLines) {
  std::string setenta;
  for (int i = 0; i < 70; ++i) setenta += static_cast<char>(i == 3 ? 5 : 'A');
  t.roteiro(0x50, "*", {{0, setenta}});
  t.roteiro(0x52, "*", {{0, std::string("\x01\x02\x7F", 3)}});
  ECFIF_le_dados(0, 70);
  ECFIF_le_relogio();
  std::string l1 = "4141410541414141";
  for (int i = 1; i < 8; ++i) l1 += "-4141414141414141";
  EXPECT_EQ(log_driver(), (Linhas{"x50\"000070\":[1/2]" + l1, "x50\"000070\":[2/2]414141414141", "x52:01027F"}));
}

// The free text of 0x21 and 0x22 is scrambled unless bit 0x20 asks for it in
// clear; a text beyond the form's 290 bytes is cut with ']'.
TEST_F(Frontend, FreeTextScrambledAndLongFormsCut) {
  ECFIF_imprime_linha("AB 1");
  FPLOG_modo = 0x21;
  ECFIF_imprime_expandido("AB 1");
  FPLOG_modo = 3;
  std::string longo(300, 'L');
  ECFIF_exec_argum(0x41, longo.c_str());
  Linhas l = log_driver();
  ASSERT_EQ(l.size(), 4u);
  // 32 + 118 - c: 'A' 65 -> 85 'U', 'B' -> 'T', ' ' -> 'v', '1' -> 'e'.
  EXPECT_EQ(l[0], "x21{\"UTve\"}");
  EXPECT_EQ(l[1], "x22\"AB 1\"");
  // "x41" and the quote take 4 bytes; the text stops where 5 remain.
  EXPECT_EQ(l[2], "x41\"" + std::string(290 - 4 - 5, 'L') + "]\">");
  EXPECT_EQ(l[3], "prep=32");
}

// A transport's reply longer than the reply buffer is cut to its 128 bytes;
// one that leaves the reply alone leaves it as it was.
TEST_F(Frontend, RepliesBoundedByTheBuffer) {
  t.roteiro(0x30, "*", {{0, std::string(600, 'R')}});
  t.roteiro(0x31, "*", {{0, "", true}});
  ECFIF_versao();
  EXPECT_EQ(ECFIF_tam_retorno, 128);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ECFIF_retornado), 128), std::string(128, 'R'));
  ECFIF_abre();
  EXPECT_EQ(ECFIF_tam_retorno, 128);
  // Readers never take more than the buffer, whatever the length says.
  ECFIF_tam_retorno = 5000;
  std::memcpy(ECFIF_retornado, "\x17\x12\x20\x26\x10\x20\x30\x00", 8);  // a clock the reader takes
  unsigned char d[8];
  t.roteiro(0x52, "*", {{0, "", true}});
  // Bounded to the buffer, the reply is still no 8-byte clock.
  EXPECT_EQ(ECFIF_le_datalida(d), 30);
  ECFIF_tam_retorno = 8;
  EXPECT_EQ(ECFIF_le_datalida(d), 0);
}

// Service commands bypass frame, driver mode and command log; the version
// and "Alter" lines are written whatever FPLOG_modo holds.
TEST_F(Frontend, ServiceCommands) {
  FPLOG_modo = 0;
  ECFIF_modo_driver = 1;
  ECFIF_ultimo_comando = 0x44;
  t.resultado_especial = 3;
  EXPECT_EQ(ECFIF_exec_argum(27, "%2"), 3);
  EXPECT_EQ(ECFIF_exec_argum(27, "%5abc"), 3);
  EXPECT_EQ(ECFIF_exec_argum(27, "%4saida.txt"), 0);
  // A path that names no file is refused before the transport.
  EXPECT_EQ(ECFIF_exec_argum(27, "%4"), 81);
  EXPECT_EQ(ECFIF_exec_argum(27, ("%4" + std::string(PATH_MAX, 'x')).c_str()), 81);
  t.resultado_descreve = 81;
  EXPECT_EQ(ECFIF_exec_argum(27, "%4nada/saida.txt"), 81);
  EXPECT_EQ(ECFIF_exec_argum(27, "%60"), 15);  // not offered by this build
  for (const char* s : {"%", "%0", "%7", "2", ""}) EXPECT_EQ(ECFIF_exec_argum(27, s), 15) << s;
  EXPECT_EQ(ECFIF_exec_argum(27, nullptr), 15);
  t.servico6 = true;
  EXPECT_EQ(ECFIF_exec_argum(27, "%61"), 15);
  EXPECT_EQ(ECFIF_exec_argum(27, "%60x"), 3);
  t.base = 0x1000;
  EXPECT_EQ(ECFIF_exec_argum(27, "%1"), 3);
  t.servicos = false;
  EXPECT_EQ(ECFIF_exec_argum(27, "%1"), 15);

  ECFIF_modo_driver = 0;
  EXPECT_EQ(t.especiais, (std::vector<std::pair<int, std::string>>{
                             {0x7FF2, "%2"}, {0x7FF4, "abc"}, {0x7FF5, "%60x"}, {0x1001, "%1"}}));
  EXPECT_EQ(t.descritos, (std::vector<std::string>{"saida.txt", "nada/saida.txt"}));
  EXPECT_TRUE(t.enviados.empty());
  EXPECT_EQ(ECFIF_ultimo_comando, 0x44);
  const std::string v = "ECFIY 9.9.9; MOTOR 1.0";
  EXPECT_EQ(log_driver(), (Linhas{v, "Alter[abc]", v, v, v}));
}

// The build's own pieces of the interface.
TEST_F(Frontend, BuildPieces) {
  EXPECT_STREQ(ECFIF_versao_da_biblioteca(), "ECFIY 9.9.9");
  ECFIF_nvmem_desc* d = ECFIF_aponta_nvmem();
  EXPECT_EQ(d, &ECFIF_nvmem);
  EXPECT_EQ(d->bloco, nullptr);
  EXPECT_EQ(d->tamanho, 0);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(d->flags, 0);
}

}  // namespace

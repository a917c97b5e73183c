// The command layer: what each command expects of its reply, the receipt
// check before command 34, the pending text flushed before a command that
// prints, the envelope, the repeat entry, the end of the protocol and the
// printer's payment-form names.
#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

using namespace bmtc;

namespace {

const unsigned char kVar17 = 17, kVar35 = 35;

// Closing a receipt asks variable 17 first: with no receipt open (bit 0
// clear) command 34 is not sent and the answer is 0; with one open it is;
// from a non-fiscal voucher it goes without the check.
TEST_F(Bmtc, FechamentoConfereOCupomAberto) {
  ecf.variables[17] = "\x00";
  EXPECT_EQ(ECFBMTC_exec_argum(34, "fim", 3), 0);
  EXPECT_EQ(comandos(), std::vector<int>({35}));
  EXPECT_EQ(ecf.requests[0].args, "\x11");

  ecf.variables[17] = "\x01";
  EXPECT_EQ(ECFBMTC_exec_argum(34, "fim", 3), 0);
  EXPECT_EQ(comandos(), std::vector<int>({35, 35, 34}));
  EXPECT_EQ(ecf.requests.back().args, "fim");

  BMTCLOCAL_d.estado_doc = 3;
  EXPECT_EQ(ECFBMTC_exec_argum(34, "fim", 3), 0);
  EXPECT_EQ(comandos(), std::vector<int>({35, 35, 34, 34}));

  // A check that fails is the answer, and 34 stays unsent.
  relogio_rapido();
  BMTCLOCAL_d.estado_doc = 1;
  Resposta muda;
  muda.silent = true;
  ecf.answers[35] = muda;
  EXPECT_EQ(ECFBMTC_exec_argum(34, "fim", 3), ECFBMTC_TEMPO_ESGOTADO);
  EXPECT_EQ(ecf.commands(34), 2);
}

// Command 35 expects the size of its variable with the data first; a
// variable the table lacks is read as 3 bytes after the status, logged.
TEST_F(Bmtc, VariavelPeloTamanhoDaTabela) {
  FPLOG_modo = kLogResultado;
  ecf.variables[17] = "\x7F";
  EXPECT_EQ(ECFBMTC_exec_argum(35, &kVar17, 1), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0, 0x7F}));
  ecf.variables[35] = "xyz";
  EXPECT_EQ(ECFBMTC_exec_argum(35, &kVar35, 1), 0);
  EXPECT_EQ(resposta(), bytes({0x06, 0, 0}) + "xyz");
  EXPECT_NE(log().find("35(35),fim tab(tamresp=3)."), std::string::npos);
  EXPECT_EQ(ECFBMTC_exec(35), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFBMTC_le_parametro(256), ECFBMTC_ERRO_ARGUMENTO);
}

// A variable read is tried five times; the last failure is the answer.
TEST_F(Bmtc, VariavelTentaCincoVezes) {
  ecf.answers[35] = com_status(0x00, 0x01);
  EXPECT_EQ(ECFBMTC_le_parametro(17), ECFBMTC_RECUSADO);
  EXPECT_EQ(ecf.commands(35), 5);
}

// Commands that print send the pending text first; the status query does not.
TEST_F(Bmtc, TextoPendenteAntesDoQueImprime) {
  ECFBMTC_num_col_ecf = 48;
  ASSERT_EQ(BMTCLOCAL_bufferiza_linha(0, "LINHA"), 0);
  EXPECT_EQ(ECFBMTC_exec(19), 0);
  EXPECT_EQ(comandos(), std::vector<int>({19}));
  EXPECT_EQ(ECFBMTC_exec(5), 0);
  EXPECT_EQ(comandos(), std::vector<int>({19, 67, 5}));
  EXPECT_EQ(ecf.requests[1].args, "LINHA\n");
  EXPECT_STREQ(BMTCLOCAL_d.linha_buffer, "");
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 2);
}

int g_estagios[3];
void envelope(int estagio, uint64_t*) {
  if (estagio >= 0 && estagio < 3) ++g_estagios[estagio];
}

// Every command and every resend goes inside the POS envelope; a resend
// sends the identical frame; the repeat code of the fabrication reading runs
// that reading again.
TEST_F(Bmtc, EnvelopeERepeticao) {
  ECFIF_pfunc_envelope = envelope;
  EXPECT_EQ(ECFIF_repete(), ECFBMTC_SEM_MEMORIA);
  ecf.answers[5] = com_status(0x00, 0x41);
  EXPECT_EQ(ECFBMTC_exec_argum(5, "abc", 3), ECFBMTC_MF_CHEIA);
  ecf.answers.erase(5);
  EXPECT_EQ(ECFIF_repete(), 0);
  ASSERT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(ecf.requests[1].frame, ecf.requests[0].frame);
  EXPECT_EQ(g_estagios[0], 3);
  EXPECT_EQ(g_estagios[1], 3);
  ECFIF_pfunc_envelope = nullptr;
  EXPECT_EQ(ECFIF_envelope_suportado(), 1);

  ecf.answers[35] = com_status(0x00, 0x01);
  EXPECT_EQ(ECFIF_le_fabricacao(), ECFBMTC_RECUSADO);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 3);
  ecf.answers.erase(35);
  ecf.requests.clear();
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 0);
  EXPECT_EQ(ECFIF_tam_retorno, 18);
  EXPECT_GT(ecf.commands(35), 3);
}

// The end of the protocol closes the port and frees the buffers; the next
// command opens and sets it up again.
TEST_F(Bmtc, FimDoProtocolo) {
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  const int aberturas = linha.opens();
  ECFIF_fim_protocolo();
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);
  EXPECT_EQ(ECFIF_repete(), ECFBMTC_SEM_MEMORIA);
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  EXPECT_GT(linha.opens(), aberturas);
  ECFIF_libera_memoria();
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);
}

std::string nomes(int quantos, char letra) {
  std::string d;
  for (int i = 0; i < quantos; ++i) {
    std::string n = std::string(1, letra) + std::to_string(i);
    n.resize(16, '\0');
    d += n;
  }
  return d;
}

// The printer's payment forms: 50 names of variable 32 from its data byte
// 1, or on the MFD protocol 20 names of variable 49, the rest kept; read
// once until the table is marked stale.
TEST_F(Bmtc, FormasDePagamentoDaImpressora) {
  ecf.variables[32] = "\x32" + nomes(50, 'A');
  EXPECT_EQ(ECFBMTC_carrega_formas_pagto(), 0);
  ASSERT_NE(ECFBMTC_formas_pagto, nullptr);
  EXPECT_EQ(std::string(forma_pagto(0)), "A0              ");
  EXPECT_EQ(std::string(forma_pagto(49)), "A49             ");
  EXPECT_EQ(ECFBMTC_carrega_formas_pagto(), 0);
  EXPECT_EQ(ecf.commands(35), 1);

  BMTCLOCAL_flg_vers = 1;
  ECFBMTC_carregou_fpag = 0;
  std::string mfd = nomes(20, 'B');
  std::memset(&mfd[16 * 3], 0, 16);  // an empty entry
  ecf.variables[49] = mfd;
  EXPECT_EQ(ECFBMTC_carrega_formas_pagto(), 0);
  EXPECT_EQ(std::string(forma_pagto(0)), "B0              ");
  EXPECT_EQ(forma_pagto(3)[0], '\0');
  EXPECT_EQ(std::string(forma_pagto(19)), "B19             ");
  EXPECT_EQ(std::string(forma_pagto(20)), "A20             ");
  EXPECT_EQ(ecf.requests.back().args, "\x31");

  ECFIF_libera_memoria();
  EXPECT_EQ(ECFBMTC_formas_pagto, nullptr);
  EXPECT_EQ(ECFBMTC_carregou_fpag, 0);
}

// The BCD reader of the reply: two digit characters as one byte.
TEST_F(Bmtc, LeBcd2) {
  EXPECT_EQ(ECFBMTC_le_bcd2(0), 0);
  ecf.variables[0] = "0123456789ABCDE";
  ASSERT_EQ(ECFBMTC_le_parametro(0), 0);
  EXPECT_EQ(ECFBMTC_le_bcd2(3), 0x01);
  EXPECT_EQ(ECFBMTC_le_bcd2(4), 0x12);
  EXPECT_EQ(ECFBMTC_le_bcd2(17), 0);
  EXPECT_EQ(ECFBMTC_le_bcd2(-1), 0);
}

}  // namespace

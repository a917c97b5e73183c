// The non-fiscal documents of the Bematech MFD driver against the simulated
// printer: feeds and the cut, the management report, the non-fiscal voucher
// real or kept in the driver, the linked voucher and the closing that
// meets a voucher still open.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "fpbematechmfd_teste.hpp"
#include "fpshared.h"
#include "quadro_serial.h"

namespace {

class Documentos : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    pronta_para_documentos();
  }
  static unsigned char* cfg() { return reinterpret_cast<unsigned char*>(&ECFIF_cfg); }
  static void pagamento(int i, const char* coo, const char* valor, const char* forma) {
    auto& p = BMTCLOCAL_d.pagtos_vinc[i];
    std::snprintf(p.coo, sizeof p.coo, "%s", coo);
    std::snprintf(p.valor, sizeof p.valor, "%s", valor);
    std::snprintf(p.forma, sizeof p.forma, "%s", forma);
  }
};

// Feeds only inside a report or linked voucher; the end of a report on a
// cutting model feeds, cuts with ESC 'm', flushes, and forgives the flush.
TEST_F(Documentos, EspacejaECorte) {
  EXPECT_EQ(ECFIF_espaceja(3), 0);
  EXPECT_STREQ(BMTCLOCAL_d.linha_buffer, "");
  BMTCLOCAL_d.estado_doc = 4;
  EXPECT_EQ(ECFIF_espaceja(3), 0);
  EXPECT_STREQ(BMTCLOCAL_d.linha_buffer, "\n\n\n");
  BMTCLOCAL_d.linha_buffer[0] = '\0';

  cfg()[2] = 1;  // the configuration is known
  cfg()[6] = 2;
  cfg()[9] = 1;
  ecf.answers[67] = com_status(0x80, 0x01);  // out of paper: 11
  ecf.answers[20] = com_status(0x80, 0x01);
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  ASSERT_FALSE(args(67).empty());
  EXPECT_EQ(args(67)[0], "\n\n\x1Bm\n");
  EXPECT_STREQ(BMTCLOCAL_d.linha_buffer, "");
  EXPECT_NE(log().find("imprime_buffer()=11, tratado como OK."), std::string::npos);
}

// The report type: the setting, or the number on the first line of
// "YRELATG.TMP" when it has one or two digits and its line feed.
TEST_F(Documentos, RelatorioGerencial) {
  ECFBMTC_tipo_relger = 3;
  struct Caso {
    const char* arquivo;
    std::string tipo;
  };
  const Caso casos[] = {{nullptr, "03"}, {"7\n", "07"}, {"12\n", "12"}, {"123\n", "03"}, {"AB\n", "03"}, {"7", "03"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo != nullptr ? c.arquivo : "(none)");
    std::remove("YRELATG.TMP");
    if (c.arquivo != nullptr) yvtest::write_file("YRELATG.TMP", c.arquivo);
    ecf.requests.clear();
    BMTCLOCAL_d.estado_doc = 0;
    EXPECT_EQ(ECFIF_abre_relatorio(), 0);
    EXPECT_EQ(args(83), std::vector<std::string>({c.tipo}));
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, 4);
  }
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(comandos().back(), 21);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  // A type setting past the two digits opens no report (its last two
  // digits would open another one).
  std::remove("YRELATG.TMP");
  for (int tipo : {100, 103, -1}) {
    SCOPED_TRACE(tipo);
    ECFBMTC_tipo_relger = tipo;
    ecf.requests.clear();
    EXPECT_EQ(ECFIF_abre_relatorio(), ECFBMTC_ERRO_ARGUMENTO);
    EXPECT_TRUE(ecf.requests.empty());
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  }
  ECFBMTC_tipo_relger = 99;
  EXPECT_EQ(ECFIF_abre_relatorio(), 0);
  EXPECT_EQ(args(83), std::vector<std::string>({"99"}));
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  ECFBMTC_tipo_relger = 3;
  // A refused end while the printer has no document (state 52) is forgiven.
  ecf.answers[21] = com_status(0x20, 0x01);
  ecf.variables[17] = std::string(1, '\0');
  ecf.variables[27] = std::string("\x15\x06\x26", 3);
  BMTCLOCAL_d.estado_doc = 1;
  BMTCLOCAL_d.situacao_dia = 6;
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  BMTCLOCAL_flg_vers = 0;
  EXPECT_EQ(ECFIF_abre_relatorio(), ECFBMTC_NAO_SUPORTADO);
  EXPECT_EQ(ECFIF_tem_relger(), 0);
}

// A simulated voucher sends nothing at its start; its end sends command 25
// with the operation ("SU", "SA" for 51 and 52 on older printers), the
// 14-digit amount and the form's name.
TEST_F(Documentos, ComprovanteSimulado) {
  ecf.variables[49] = formas({"DINHEIRO", "CARTAO"});
  ASSERT_EQ(ECFBMTC_carrega_formas_pagto(), 0);
  struct Caso {
    int mfd, operacao;
    std::string inicio;
  };
  const Caso casos[] = {{1, 29, "29"}, {0, 51, "SU"}, {0, 52, "SA"}, {0, 7, "07"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.operacao);
    BMTCLOCAL_flg_vers = c.mfd;
    ecf.requests.clear();
    EXPECT_EQ(ECFIF_inicia_cnf(c.operacao), 0);
    EXPECT_TRUE(comandos().empty());
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, 3);
    EXPECT_EQ(ECFBMTC_registra_em_cnf(c.operacao, "1234"), 0);
    EXPECT_EQ(ECFBMTC_pagamento(2, "1234", nullptr, nullptr), 0);
    EXPECT_EQ(ECFIF_fim_cnf(), 0);
    EXPECT_EQ(args(25), std::vector<std::string>({c.inicio + "00000000001234" + "CARTAO" + std::string(10, ' ')}));
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
    EXPECT_EQ(BMTCLOCAL_d.cnf_valor, 0u);
  }
  // The operation goes out in two digits: another opens nothing.
  for (int operacao : {100, 107, -1}) {
    SCOPED_TRACE(operacao);
    ecf.requests.clear();
    EXPECT_EQ(ECFIF_inicia_cnf(operacao), ECFBMTC_ERRO_ARGUMENTO);
    EXPECT_TRUE(ecf.requests.empty());
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  }
}

// The end of a simulated voucher takes the form's name from the printer
// again when the table was freed with the protocol; a form number the
// printer has no name for sends nothing, answers 19 and keeps the voucher.
TEST_F(Documentos, ComprovanteSimuladoSemNomeDaForma) {
  ecf.variables[49] = formas({"DINHEIRO", "CARTAO", ""});
  struct Caso {
    int forma;
    int resultado;
    std::string nome;
  };
  const Caso casos[] = {{2, 0, "CARTAO" + std::string(10, ' ')},
                        {0, ECFBMTC_FORA_DA_TABELA, ""},
                        {3, ECFBMTC_FORA_DA_TABELA, ""},
                        {21, ECFBMTC_FORA_DA_TABELA, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.forma);
    ASSERT_EQ(ECFBMTC_carrega_formas_pagto(), 0);
    ECFIF_fim_protocolo();
    ASSERT_EQ(ECFBMTC_formas_pagto, nullptr);
    ecf.requests.clear();
    ASSERT_EQ(ECFIF_inicia_cnf(29), 0);
    ASSERT_EQ(ECFBMTC_registra_em_cnf(29, "500"), 0);
    BMTCLOCAL_d.cnf_forma_pagto = c.forma;
    ECFBMTCAUX_o_que_repetir = 0;
    EXPECT_EQ(ECFIF_fim_cnf(), c.resultado);
    if (c.resultado == 0) {
      EXPECT_EQ(args(25), std::vector<std::string>({"2900000000000500" + c.nome}));
      EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
    } else {
      EXPECT_TRUE(args(25).empty());
      EXPECT_EQ(BMTCLOCAL_d.estado_doc, 3);
      EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 4);
    }
  }
}

// A real voucher opens with 77 and empties the kept payments; without an
// amount its end cancels it with 81; with one it closes through 34.
TEST_F(Documentos, ComprovanteReal) {
  BMTCLOCAL_d.num_pagtos_vinc = 2;
  EXPECT_EQ(ECFIF_inicia_cnf(3), 0);
  EXPECT_EQ(comandos(), std::vector<int>({77}));
  EXPECT_EQ(BMTCLOCAL_d.num_pagtos_vinc, 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 3);
  EXPECT_EQ(ECFIF_fim_cnf(), 0);
  EXPECT_EQ(comandos(), std::vector<int>({77, 81}));
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);

  ecf.requests.clear();
  EXPECT_EQ(ECFIF_inicia_cnf(3), 0);
  EXPECT_EQ(ECFBMTC_registra_em_cnf(3, "500"), 0);
  ecf.variables[17] = "\x01";
  EXPECT_EQ(ECFIF_fim_cnf(), 0);
  EXPECT_EQ(comandos(), std::vector<int>({77, 78, 34}));
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);

  // Refused open: forgiven only when the printer has the voucher open (4).
  ecf.answers[77] = com_status(0x20, 0x01);
  ecf.variables[17] = std::string(1, '\0');
  ecf.variables[27] = std::string("\x15\x06\x26", 3);
  BMTCLOCAL_d.estado_doc = 0;
  BMTCLOCAL_d.situacao_dia = 6;
  ECFBMTCAUX_o_que_repetir = 0;
  EXPECT_EQ(ECFIF_inicia_cnf(3), 1);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 8);
  BMTCLOCAL_d.estado_doc = 3;  // state 4: the driver's voucher with no receipt
  EXPECT_EQ(ECFBMTC_abre_cnf(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 3);
}

// The closing and the voucher end while the printer keeps refusing in the
// voucher state: one re-entry, then the failure, no endless alternation.
TEST_F(Documentos, FechamentoRecusadoEmComprovante) {
  ecf.answers[34] = com_status(0x20, 0x01);
  ecf.variables[17] = "\x01";  // a receipt open for the check before 34
  ecf.variables[22] = std::string(7, '\0');
  ecf.subtotal = std::string(7, '\0');
  BMTCLOCAL_d.estado_doc = 3;
  BMTCLOCAL_d.cnf_operacao = 3;
  BMTCLOCAL_d.cnf_valor = 100;
  // The state read after a refusal sees the voucher (4): no receipt open.
  int leituras = 0;
  ecf.script = [&](const Pedido& p) -> std::optional<Resposta> {
    if (p.variable() != 17) return std::nullopt;
    Resposta r;
    r.data = ++leituras % 2 == 1 ? std::string("\x01") : std::string(1, '\0');
    return r;
  };
  ecf.variables[27] = std::string(3, '\0');
  EXPECT_EQ(ECFIF_fim_cnf(), 1);
  EXPECT_LE(ecf.commands(34), 3);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 4);
}

// The linked voucher takes the newest kept payment; a refused one gives way
// to the older, and none left answers 1.
TEST_F(Documentos, ComprovanteVinculado) {
  pagamento(0, "000041", "00000000000100", "CARTAO");
  pagamento(1, "000042", "00000000000200", "CHEQUE");
  BMTCLOCAL_d.num_pagtos_vinc = 2;
  int recusas = 1;
  ecf.script = [&](const Pedido& p) -> std::optional<Resposta> {
    if (p.command == 66 && recusas-- > 0) return com_status(0x20, 0x01);
    return std::nullopt;
  };
  EXPECT_EQ(ECFIF_cnf_vinculado(), 0);
  const auto a = args(66);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], std::string("CHEQUE") + std::string(10, '\0') + "00000000000200" + "000042");
  EXPECT_EQ(a[1].substr(0, 6), "CARTAO");
  EXPECT_EQ(BMTCLOCAL_d.num_pagtos_vinc, 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 2);
  EXPECT_EQ(ECFIF_espaceja(1), 0);
  EXPECT_EQ(ECFIF_fim_cnf_vinc(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  EXPECT_EQ(ECFIF_cnf_vinculado(), 1);
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 9);
  EXPECT_EQ(ECFBMTC_cnfcd_segunda_via(), 0);
  EXPECT_EQ(ECFIF_copia_de_cnf_vinculado(), 0);
  EXPECT_EQ(comandos().back(), 92);
  EXPECT_EQ(ECFIF_abre_gaveta(), 0);
  EXPECT_EQ(args(22).back(), std::string(1, 20));
}

// A document left open across a restart (the block as saved) is closed by
// its end call.
TEST_F(Documentos, DocumentoAbertoNaReinicializacao) {
  BMTCLOCAL_bloco salvo = {};
  salvo.estado_doc = 4;
  std::memcpy(ECFIF_aponta_nvmem()->bloco, &salvo, sizeof salvo);
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(comandos(), std::vector<int>({21}));
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
}

}  // namespace

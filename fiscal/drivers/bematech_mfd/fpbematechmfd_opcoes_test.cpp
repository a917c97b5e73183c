// Options, the persistent block and the helpers the operations share: the
// line buffer, the payments kept for linked vouchers, the consumer fields,
// the Z-reduction-pending calendar, the COO-initial file, the application
// identification and the sale limits.
#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

using namespace bmtc;

namespace {

// Each option with the driver's prefix is taken in any letter case, known or
// not; a key is a whole word or a prefix with a value; the rest goes to the
// shared parser.
TEST_F(Bmtc, Opcoes) {
  struct Caso {
    const char* opcao;
    int tomada;
    int32_t* variavel;
    int32_t valor;
  };
  const Caso casos[] = {
      {"ecfbematech_protocolo=1", 1, &ECFBMTCAUX_modo_protocolo, 1},
      {"ECFBEMATECH_ACERTA_RELOGIOX", 1, &ECFBMTCAUX_acerta_relogio, 0},
      {"ECFBEMATECH_Acerta_Relogio", 1, &ECFBMTCAUX_acerta_relogio, 1},
      {"ECFBEMATECH_MODO_ACERTA_RELOGIO=3", 1, &ECFBMTCAUX_modo_acerta_relogio, 3},
      {"ecfbmtc_flags=6", 1, &ECFBMTC_flags, 6},
      {"ECFBEMATECH_GAVETA_FECHADA", 1, &ECFBMTCAUX_logica_gaveta, 1},
      {"ECFBEMATECH_MULTIPLIC=2", 1, &ECFBMTCAUX_forca_multiplicacao, 2},
      {"ECFBEMATECH_DESATIVA_CORTE_EM_DOCUMENTO", 1, &ECFBMTCAUX_desativa_corte, 1},
      {"ECFBEMATECH_ALTURA_BARSCAN=80", 1, &ECFBMTCAUX_altura_barscan, 80},
      {"ECFBEMATECH_POSTXT_BARSCAN=1", 1, &ECFBMTCAUX_pos_txt_barscan, 1},
      {"ECFBEMATECH_MAXIMO_DE_ITENS=1500", 1, &ECFBMTCAUX_forca_maximo_de_itens, 1500},
      {"ECFBEMATECH_NADA_DISSO=7", 1, nullptr, 0},
      // A value that is no number, or past 32 bits, leaves the setting.
      {"ECFBEMATECH_MULTIPLIC=abc", 1, &ECFBMTCAUX_forca_multiplicacao, 2},
      {"ECFBEMATECH_MULTIPLIC=4294967298", 1, &ECFBMTCAUX_forca_multiplicacao, 2},
      {"ECFBEMATECH_MULTIPLIC=3x", 1, &ECFBMTCAUX_forca_multiplicacao, 2},
      {"ecfbmtc_flags=4294967302", 1, &ECFBMTC_flags, 6},
      {"ecfbmtc_flags=", 1, &ECFBMTC_flags, 6},
      {"ECF_VELOC=9600", 1, &ECFIF_veloc_serial, 7},
      {"OUTRA=1", 0, nullptr, 0},
      {nullptr, 0, nullptr, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcao != nullptr ? c.opcao : "(null)");
    EXPECT_EQ(ECFIF_tratou_argumento(c.opcao), c.tomada);
    if (c.variavel != nullptr) {
      EXPECT_EQ(*c.variavel, c.valor);
    }
  }
  EXPECT_EQ(ECFBMTCAUX_margem_barscan, 2);
  EXPECT_EQ(ECFIF_maximo_de_itens(), 999);
  EXPECT_EQ(ECFBMTCAUX_forca_maximo_de_itens, 999);
  // The protocol option chose the FS framing.
  EXPECT_EQ(ECFBMTC_exec(0), 0);
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x02, 0x04, 0x00, 0x1C, 0x00, 0x1C, 0x00}));
}

// The item limit is logged when it changes; 300 earlier items.
TEST_F(Bmtc, LimitesDeItens) {
  FPLOG_modo = kLogResultado | kLogEntrada;
  EXPECT_EQ(ECFIF_maximo_de_itens(), 999);
  ECFBMTCAUX_forca_maximo_de_itens = 500;
  EXPECT_EQ(ECFIF_maximo_de_itens(), 500);
  EXPECT_EQ(ECFIF_maximo_de_itens(), 500);
  EXPECT_EQ(ECFIF_max_itens_anteriores(), 300);
  const std::string l = log();
  EXPECT_NE(l.find("maximo_de_itens()=999."), std::string::npos);
  EXPECT_EQ(l.find("maximo_de_itens()=500."), l.rfind("maximo_de_itens()=500."));
  EXPECT_NE(l.find("max_itens_anteriores()=300."), std::string::npos);
}

// The multiplication mode: forced by the option, else variable 28.
TEST_F(Bmtc, ModoDeMultiplicacao) {
  FPLOG_modo = kLogResultado;
  ECFBMTCAUX_forca_multiplicacao = 2;
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 1);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_NE(log().find("Multipl=1(forc=2)"), std::string::npos);
  ECFBMTCAUX_forca_multiplicacao = 0;
  struct Caso {
    int variavel, modo;
  };
  for (const auto& c : {Caso{0, 0}, Caso{255, 2}, Caso{7, -1}}) {
    SCOPED_TRACE(c.variavel);
    ecf.variables[28] = std::string(1, static_cast<char>(c.variavel));
    EXPECT_EQ(ECFIF_modo_multiplicacao(), c.modo);
  }
  ecf.answers[35] = com_status(0, 1);
  EXPECT_EQ(ECFIF_modo_multiplicacao(), -1);
}

// The pending text: no column count, no line; a line of the full width gets
// no LF and a longer one is cut there; an empty text is a lone LF; an
// expanded line starts with SO; the block is marked.
TEST_F(Bmtc, BufferDeLinhas) {
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(0, "x"), ECFBMTC_ERRO_ARGUMENTO);
  ECFBMTC_num_col_ecf = 48;
  ECFIF_nvmem.flags = 0;
  const std::string cheia(48, 'a');
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(0, cheia.c_str()), 0);
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(0, (std::string(50, 'b')).c_str()), 0);
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(0, ""), 0);
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(1, "X"), 0);
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(0, nullptr), 0);
  EXPECT_EQ(std::string(BMTCLOCAL_d.linha_buffer), cheia + std::string(48, 'b') + "\n\x0EX\n\n");
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
  EXPECT_TRUE(ecf.requests.empty());
}

// 600 characters pending and a line of 20: the pending text goes first.
TEST_F(Bmtc, BufferCheioDescarregaAntes) {
  ECFBMTC_num_col_ecf = 48;
  const std::string pendente(600, 'p');
  std::strcpy(BMTCLOCAL_d.linha_buffer, pendente.c_str());
  const std::string linha(20, 'n');
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(0, linha.c_str()), 0);
  ASSERT_EQ(comandos(), std::vector<int>({67}));
  EXPECT_EQ(ecf.requests[0].args, pendente);
  EXPECT_EQ(std::string(BMTCLOCAL_d.linha_buffer), linha + "\n");
}

// A flush that fails both ways keeps the text and answers the failure,
// unless the printer answered 1 or 34; command 20 printing marks a report.
TEST_F(Bmtc, DescargaQueFalha) {
  ECFBMTC_num_col_ecf = 48;
  EXPECT_EQ(BMTCLOCAL_imprime_buffer(), 0);
  EXPECT_TRUE(ecf.requests.empty());
  ASSERT_EQ(BMTCLOCAL_bufferiza_linha(0, "TEXTO"), 0);
  ecf.answers[67] = com_status(0, 0x03);
  ecf.answers[20] = com_status(0, 0x03);
  EXPECT_EQ(BMTCLOCAL_imprime_buffer(), ECFBMTC_STATUS_IMPRESSORA);
  EXPECT_EQ(std::string(BMTCLOCAL_d.linha_buffer), "TEXTO\n");
  EXPECT_EQ(comandos(), std::vector<int>({67, 20}));

  ecf.answers[20] = com_status(0x20, 0x01);
  EXPECT_EQ(BMTCLOCAL_imprime_buffer(), 0);
  EXPECT_STREQ(BMTCLOCAL_d.linha_buffer, "");

  ASSERT_EQ(BMTCLOCAL_bufferiza_linha(0, "TEXTO"), 0);
  ecf.answers.erase(20);
  EXPECT_EQ(BMTCLOCAL_imprime_buffer(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 4);
}

// Payments of the receipt for the linked vouchers: each with the receipt
// number of command 30; the 31st drops the oldest; empty texts or a name
// starting with a blank store nothing.
TEST_F(Bmtc, PagamentosGuardados) {
  int coo = 100;
  ecf.script = [&](const Pedido& p) -> std::optional<Resposta> {
    if (p.command != 30) return std::nullopt;
    Resposta r;
    char d[4] = {0, static_cast<char>(rotinas::int_para_bcd(coo / 100)), static_cast<char>(rotinas::int_para_bcd(coo % 100)), 0};
    r.data = std::string(d, 3);
    ++coo;
    return r;
  };
  for (int i = 0; i < 31; ++i)
    BMTCLOCAL_armazena_fpagto_valor(("FORMA" + std::to_string(i)).c_str(), std::to_string(1000 + i).c_str());
  EXPECT_EQ(BMTCLOCAL_d.num_pagtos_vinc, 30);
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[0].coo, "000101");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[0].valor, "1001");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[0].forma, "FORMA1");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[29].coo, "000130");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[29].forma, "FORMA30");

  const size_t pedidos = ecf.requests.size();
  BMTCLOCAL_armazena_fpagto_valor(" DINHEIRO", "10");
  BMTCLOCAL_armazena_fpagto_valor("DINHEIRO", "");
  BMTCLOCAL_armazena_fpagto_valor(nullptr, "10");
  EXPECT_EQ(ecf.requests.size(), pedidos);
  // Long texts are cut to their slots.
  BMTCLOCAL_armazena_fpagto_valor("UMA FORMA DE NOME MUITO LONGO", "123456789012345678");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[29].forma, "UMA FORMA DE NOM");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[29].valor, "12345678901234");
}

// Consumer fields of the openings: the tax id alone on the older protocol,
// with the name and the address on the MFD protocol.
TEST_F(Bmtc, DadosDoCliente) {
  char saida[140];
  EXPECT_EQ(BMTCLOCAL_formata_dados_cliente(saida, nullptr, "NOME", "RUA"), 0);
  EXPECT_STREQ(saida, "");
  EXPECT_EQ(BMTCLOCAL_formata_dados_cliente(nullptr, "1", "2", "3"), 0);
  EXPECT_EQ(BMTCLOCAL_formata_dados_cliente(saida, "12345678901", "NOME", "RUA"), 29);
  EXPECT_EQ(std::string(saida), "12345678901" + std::string(18, ' '));
  BMTCLOCAL_flg_vers = 1;
  const std::string longo(90, 'e');
  EXPECT_EQ(BMTCLOCAL_formata_dados_cliente(saida, "123", "NOME", longo.c_str()), 139);
  EXPECT_EQ(std::string(saida).substr(29, 30), "NOME" + std::string(26, ' '));
  EXPECT_EQ(std::string(saida).substr(59), std::string(80, 'e'));
  EXPECT_EQ(BMTCLOCAL_formata_dados_cliente(saida, "123", nullptr, "RUA"), 29);
}

// The consumer identification of the frame lands in this driver's block.
TEST_F(Bmtc, IdentificacaoDoConsumidorNoBloco) {
  const std::string longo(40, '9');
  EXPECT_EQ(ECFIF_identifica_consumidor(1, longo.c_str()), 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(2, "FULANO"), 0);
  EXPECT_EQ(std::string(BMTCLOCAL_d.consumidor_documento), std::string(29, '9'));
  EXPECT_STREQ(BMTCLOCAL_d.consumidor_nome, "FULANO");
  const auto* bloco = reinterpret_cast<const unsigned char*>(&BMTCLOCAL_d);
  EXPECT_EQ(bloco[1771], '9');
  EXPECT_EQ(bloco[1801], 'F');
  EXPECT_EQ(ECFIF_nvmem.tamanho, 2559);
  EXPECT_EQ(ECFIF_aponta_nvmem(), &ECFIF_nvmem);
}

std::string bcd(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// A Z reduction is pending when the fiscal day (variable 27) is older than
// the printer clock (variable 23): from 02:00 of the next day on, at once
// when older still; a clock before the day answers 20.
TEST_F(Bmtc, ReducaoZPendente) {
  struct Caso {
    std::string dia, relogio;
    int resultado;
  };
  const Caso casos[] = {
      {bcd({0, 0, 0}), bcd({0x01, 0x03, 0x24, 0x10, 0, 0}), 0},
      {bcd({0x28, 0x02, 0x24}), bcd({0x28, 0x02, 0x24, 0x23, 0x59, 0}), 0},
      {bcd({0x28, 0x02, 0x24}), bcd({0x29, 0x02, 0x24, 0x01, 0x59, 0x59}), 0},
      {bcd({0x28, 0x02, 0x24}), bcd({0x29, 0x02, 0x24, 0x02, 0x00, 0}), 16},
      {bcd({0x29, 0x02, 0x24}), bcd({0x01, 0x03, 0x24, 0x01, 0x00, 0}), 0},
      {bcd({0x28, 0x02, 0x24}), bcd({0x01, 0x03, 0x24, 0x00, 0x10, 0}), 16},
      {bcd({0x28, 0x02, 0x23}), bcd({0x01, 0x03, 0x23, 0x01, 0x00, 0}), 0},
      {bcd({0x31, 0x12, 0x23}), bcd({0x01, 0x01, 0x24, 0x00, 0x30, 0}), 0},
      {bcd({0x01, 0x03, 0x24}), bcd({0x29, 0x02, 0x24, 0x12, 0, 0}), 20},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.dia) + testing::PrintToString(c.relogio));
    ecf.variables[27] = c.dia;
    ecf.variables[23] = c.relogio;
    EXPECT_EQ(BMTCLOCAL_verifica_ReducaoZ(), c.resultado);
  }
  ecf.answers[35] = com_status(0, 0x03);
  EXPECT_EQ(BMTCLOCAL_verifica_ReducaoZ(), ECFBMTC_STATUS_IMPRESSORA);
}

// The COO-initial file: the printer's COO plus n, counting 1..999999.
TEST_F(Bmtc, CooInicial) {
  struct Caso {
    std::string coo;
    int n;
    const char* texto;
  };
  const Caso casos[] = {{bcd({0x99, 0x99, 0x98}), 2, "1"}, {bcd({0x99, 0x99, 0x99}), 2, "2"},
                        {bcd({0x00, 0x12, 0x34}), 2, "1236"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    ecf.variables[6] = c.coo;
    EXPECT_EQ(ECFBMTCAUX_grava_coo_inicial(c.n), 0);
    EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), c.texto);
  }
  std::remove("BMTCOOIN.TXT");
  ECFBMTCAUX_garante_coo_inicial();
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "1235");
  char lido[7];
  EXPECT_EQ(ECFBMTCAUX_le_de_arquivo_coo_inicial(lido), 0);
  EXPECT_STREQ(lido, "1235");
  // A COO that is no BCD is the printer's failure: the file stays as it was.
  ecf.variables[6] = bcd({0x00, 0x12, 0x3A});
  EXPECT_EQ(ECFBMTCAUX_grava_coo_inicial(2), ECFBMTC_TAMANHO_INESPERADO);
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "1235");
}

// The application identification goes out only on models 7, 10 and 12, as
// 84 characters unchanged but for a control byte, which goes as a blank.
TEST_F(Bmtc, IdentificacaoDaAplicacao) {
  ECFBMTC_modelo_ecf = 5;
  EXPECT_EQ(ECFBMTCAUX_id_aplicacao("PDV"), ECFBMTC_NAO_SUPORTADO);
  ECFBMTC_modelo_ecf = 12;
  EXPECT_EQ(ECFBMTCAUX_id_aplicacao(nullptr), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(ECFBMTCAUX_id_aplicacao("Caixa \xE7" "1"), 0);
  ASSERT_EQ(comandos(), std::vector<int>({6264}));
  EXPECT_EQ(ecf.requests[0].args, "Caixa \xE7" "1" + std::string(76, ' '));
  // A control byte of the caller's text goes as a blank.
  EXPECT_EQ(ECFBMTCAUX_id_aplicacao("Caixa\x1Bm1"), 0);
  EXPECT_EQ(ecf.requests.back().args, "Caixa m1" + std::string(76, ' '));
}

// Small helpers: blanks to zeros, BCD as digits, the simulated voucher,
// fixed-width fields.
TEST_F(Bmtc, Auxiliares) {
  char t[16] = "1 2  3";
  BMTCLOCAL_troca_brancos_por_zeros(t, 4);
  EXPECT_STREQ(t, "1020 3");
  const unsigned char b[] = {0x01, 0x23, 0x45};
  char d[8] = "xxxxxxx";
  EXPECT_EQ(ECFBMTCAUX_bcd_para_texto(d, b, 2), 4);
  EXPECT_STREQ(d, "0123xxx");
  ECFBMTCAUX_bcd_para_asciiz(d, b, 3);
  EXPECT_STREQ(d, "012345");
  EXPECT_EQ(BMTCLOCAL_cnf_eh_simulado(3), 1);
  BMTCLOCAL_flg_vers = 1;
  EXPECT_EQ(BMTCLOCAL_cnf_eh_simulado(3), 0);
  EXPECT_EQ(BMTCLOCAL_cnf_eh_simulado(29), 1);
  struct Caso {
    const char* texto;
    int flags, largura, passo;
    const char* campo;
  };
  const Caso casos[] = {{"ab", 0, 5, 0, "ab   "},  {"ab", 1 | 2, 5, 0, "000ab"}, {"abcdef", 2, 3, 0, "def"},
                        {"ab", 0, 10, 4, "ab  "},  {"ab", 4, 6, 4, "ab    "},  {nullptr, 4, 3, 0, "   "},
                        {nullptr, 0, 3, 0, ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campo);
    char saida[16];
    char* cursor = saida;
    ecfaux_insere_campo(&cursor, c.texto, c.flags, c.largura, c.passo);
    EXPECT_STREQ(saida, c.campo);
    EXPECT_EQ(cursor, saida + std::strlen(c.campo));
  }
}

}  // namespace

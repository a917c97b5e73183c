// The Sweda printer's identity and registers against the simulated printer
// of each firmware: the firmware identification, the version, fabrication and
// configuration answers, owners, tax rates, payment forms, non-fiscal
// totalizers, the document state and the payment-form programming.
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"

namespace {

// Widens each byte to int, so a failed comparison prints numbers and the expected lists can be
// plain braces. The caller answers for n readable bytes, which is why the answer tests assert
// ECFIF_tam_retorno first.
std::vector<int> bytes(const unsigned char* p, int n) { return std::vector<int>(p, p + n); }

// The page 27 "G" of the printer with one reply position changed.
std::string pagina_g(const yvrig::SwedaPrinter& ecf, int posicao, char c) {
  // Returns the page already wrapped by ok(), so it goes straight to resposta(). Positions count
  // from 1: position 26 changes g[25], and 0 would index outside the string.
  std::string g = ecf.page27('G');
  g[static_cast<std::size_t>(posicao - 1)] = c;
  return yvrig::SwedaPrinter::ok(g);
}

TEST_F(Fpsweda, IdentificacaoDoFirmware) {
  struct Caso {
    Firmware firmware;
    char modelo;
    int32_t codigo;
  };
  const Caso casos[] = {{Firmware::k0_2, 'C', 0x0020},  {Firmware::k0_3, 'D', 0x0030},  {Firmware::k1_0, 'E', 0x0100},
                        {Firmware::k1_A, 'A', 0x010A},  {Firmware::k1_10, 'B', 0x0110}, {Firmware::k1_14, 'F', 0x0114},
                        {Firmware::k1_15, 'G', 0x0115}, {Firmware::k1_15, 'L', 0x0115}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    impressora(c.firmware, c.modelo);
    EXPECT_EQ(ECFIF_apenas_versao(), 0);
    EXPECT_EQ(ECFIF_versao_firmware, c.codigo);
    // Known once, it is not asked again.
    ecf->requests.clear();
    EXPECT_EQ(ECFIF_apenas_versao(), 0);
    EXPECT_TRUE(ecf->requests.empty());
  }

  FPLOG_modo = 1;
  // codigo is the version the driver goes on with, 0 when it refuses the printer; real is the one
  // read from the answer, where 0 means that it is not checked.
  struct Estranho {
    int posicao;
    char c;
    int resultado;
    int32_t codigo, real;
    const char* linha;
  };
  // An unknown version gives 39 but is still recorded as read: 1.Z is 0x100 plus 35 (letters count
  // on from A = 10), so 0x123. Version 2.0 is the exception, accepted with 0 and handled as 1.15
  // while ECFSW_versao_real keeps 0x200.
  const Estranho estranhos[] = {
      {26, '3', 39, 0, 0x300, "Vers3.0 desconhecida."},
      {28, 'Z', 39, 0, 0x123, "Vers1.Z desconhecida."},
      {5, 'X', 39, 0, 0, "Versao nao pode ser verificada (tipo=0x58)."},
      {26, '2', 0, 0x0115, 0x200, "Tratando v1.15."},
  };
  for (const auto& e : estranhos) {
    SCOPED_TRACE(e.linha);
    impressora(Firmware::k1_15, 'I');
    // Queued answers are keyed by command alone, not by page, so their order matters: the
    // unchanged page "1" has to go in first for the altered "G" to meet the second query.
    ecf->queued[27].push_back(resposta(Impressora::ok(ecf->page27('1'))));
    ecf->queued[27].push_back(resposta(pagina_g(*ecf, e.posicao, e.c)));
    EXPECT_EQ(ECFIF_apenas_versao(), e.resultado);
    EXPECT_EQ(ECFIF_versao_firmware, e.codigo);
    if (e.real != 0) {
      EXPECT_EQ(ECFSW_versao_real, e.real);
    }
    EXPECT_NE(log().find(e.linha), std::string::npos);
  }
  // A failed query is the answer.
  impressora(Firmware::k1_15, 'I');
  // An error from the printer gives 1, unlike the 39 of an answer that arrived but names no known
  // version.
  ecf->queued[27].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_EQ(ECFIF_apenas_versao(), 1);
  EXPECT_EQ(ECFIF_versao_firmware, 0);
}

// The 24-byte version answer by firmware and model letter; with the cheque
// flag the model is not asked.
TEST_F(Fpsweda, RespostaDeVersao) {
  struct Caso {
    Firmware firmware;
    char modelo;
    int32_t flags;
    std::vector<int> esperado;
  };
  // The first two bytes are the halves of the version code, 0x0115 giving 1 and 0x15. The two 1.15
  // rows differ only by model letter, which changes the bytes at offsets 3, 8 and 22. In the last
  // row the flag leaves offset 3 at 0, since no model was asked.
  const Caso casos[] = {
      {Firmware::k1_15, 'H', 0, {1, 0x15, 'G', '0', 4, 1, '-', 2, 0, 0, 1, 0, 0, 5, 2, 50, 20, 3, 1, 65, 10, 5, 0, 0}},
      {Firmware::k1_15, 'G', 0, {1, 0x15, 'G', '(', 4, 1, '-', 2, 3, 0, 1, 0, 0, 5, 2, 50, 20, 3, 1, 65, 10, 5, 1, 0}},
      {Firmware::k1_0, 'A', 0, {1, 0, 'G', '(', 4, 1, '-', 2, 2, 0, 0, 0, 0, 5, 2, 50, 10, 3, 1, 15, 10, 5, 0, 0}},
      {Firmware::k0_2, 'C', 0, {0, 0x20, 'G', '(', 4, 1, '-', 2, 3, 0, 0, 0, 0, 5, 2, 30, 10, 3, 1, 40, 10, 5, 0, 0}},
      {Firmware::k1_14, 'F', 0x40, {1, 0x14, 'G', 0, 4, 1, '-', 2, 3, 0, 0, 0, 0, 5, 2, 50, 10, 3, 1, 20, 10, 5, 0, 0}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    impressora(c.firmware, c.modelo);
    // Identifying the firmware also sends command 27 queries. Doing it before the requests are
    // cleared leaves only those of ECFIF_versao in the count of page "1" below.
    ASSERT_EQ(ECFIF_apenas_versao(), 0);
    ECFSW_flags = c.flags;
    ecf->requests.clear();
    EXPECT_EQ(ECFIF_versao(), 0);
    ASSERT_EQ(ECFIF_tam_retorno, 24);
    EXPECT_EQ(bytes(ECFIF_retornado, 24), c.esperado);
    EXPECT_EQ(ecf->count(27, "1"), c.flags != 0 ? 0u : 1u);
  }
  ECFSW_flags = 0;
}

// The configuration record as the frame caches it, then the COO-initial file.
TEST_F(Fpsweda, RegistroDeConfiguracao) {
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  // Read as raw bytes because the offsets themselves are under test. The pieces follow each other:
  // the version answer at 2 (24 bytes), the fabrication answer at 26 (18), nine bytes at 44, two
  // texts of 20 characters and a zero at 53 and 74, and five bytes at 95, 100 in all.
  const auto* cfg = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  uint16_t codigo;
  // The version is held twice, here as a 16-bit number in the machine's byte order and then as
  // high and low byte. Copying avoids reading a number through a byte pointer.
  std::memcpy(&codigo, cfg, 2);
  EXPECT_EQ(codigo, 0x0115);
  EXPECT_EQ(cfg[2], 1);
  EXPECT_EQ(cfg[3], 0x15);
  EXPECT_EQ(cfg[26 + 3], 0xCD);  // the fabrication answer
  // Two digits to a byte: 0x15 0x03 0x25 is the date 15/03/25, and the last three bytes are
  // 000123, one below the 124 expected in the COO-initial file.
  EXPECT_EQ(bytes(cfg + 44, 9), (std::vector<int>{0, 0x07, 2, 0x15, 0x03, 0x25, 0, 0x01, 0x23}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cfg + 53)), "SWEDA" + std::string(15, ' '));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cfg + 74)), "I" + std::string(19, ' '));
  EXPECT_EQ(bytes(cfg + 95, 5), std::vector<int>(5, 0));
  EXPECT_EQ(ecf->count(50, "NSSN"), 1u);
  EXPECT_EQ(yvtest::read_file("SWECOOIN.TXT"), "124");
  // The second call has to be served from ECFIF_cfg alone, without a single request.
  ecf->requests.clear();
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_TRUE(ecf->requests.empty());

  // Older firmware: the maker without asking, its own flags text.
  impressora(Firmware::k0_3, 'C');
  unsigned char registro[100];
  EXPECT_EQ(ECFIF_le_configuracao(registro), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(registro + 53), 5), "SWEDA");
  EXPECT_EQ(ecf->count(27, "3"), 0u);
  EXPECT_EQ(ecf->count(50, "NSS"), 1u);
  EXPECT_EQ(ECFIF_le_configuracao(nullptr), ECFSW_ERRO_ARGUMENTO);
}

// The 18-byte fabrication answer of newer and older firmware.
TEST_F(Fpsweda, RespostaDeFabricacao) {
  struct Caso {
    Firmware firmware;
    char modelo;
    size_t donos;
    std::vector<int> esperado;
  };
  // The byte at offset 9 is what remains of five owner places: 1 owner gives 4, 3 give 2, and 5
  // give 0. Firmware 0.2 also answers 0 at offset 5, where the others have 3.
  const Caso casos[] = {
      {Firmware::k1_15, 'I', 1, {0x12, 0x34, 0xAB, 0xCD, 0, 3, 0, 0x12, 0, 4, 0, 5, 0, 0, 0, 0, 0x20, 0x45}},
      {Firmware::k1_15, 'I', 5, {0x12, 0x34, 0xAB, 0xCD, 0, 3, 0, 0x12, 0, 0, 0, 5, 0, 0, 0, 0, 0x20, 0x45}},
      {Firmware::k0_3, 'C', 3, {0x12, 0x34, 0xAB, 0xCD, 0, 3, 0, 0x12, 0, 2, 0, 5, 0, 0, 0, 0, 0x20, 0x45}},
      {Firmware::k0_2, 'C', 0, {0x12, 0x34, 0xAB, 0xCD, 0, 0, 0, 0x12, 0, 5, 0, 5, 0, 0, 0, 0, 0x20, 0x45}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.donos);
    auto& e = impressora(c.firmware, c.modelo);
    // Brings the list to exactly donos entries, cutting it or repeating the first owner. The
    // literal owner serves only as filler when the printer starts with no owner to copy.
    e.owners.resize(c.donos, e.owners.empty() ? Impressora::Owner{"11.111.111/0001-11", "1", "0202200930"} : e.owners[0]);
    EXPECT_EQ(ECFIF_le_fabricacao(), 0);
    ASSERT_EQ(ECFIF_tam_retorno, 18);
    EXPECT_EQ(bytes(ECFIF_retornado, 18), c.esperado);
    EXPECT_EQ(ECFSWAUX_o_que_repetir, 0);
  }
}

// Owner records: one page each on newer firmware, two per page on older.
TEST_F(Fpsweda, Proprietarios) {
  configurada();
  const auto& dono = ecf->owners[0];
  // On newer firmware the tax id without its first character takes 21 places, the state id 21,
  // then 16 more, so the date starts at 58. Older firmware keeps that first character, which moves
  // each later field one place on and fills all 69.
  char r[69];
  EXPECT_EQ(ECFSW_le_proprietario(0, r), 0);
  EXPECT_EQ(ecf->requests.back().text, "H");
  EXPECT_EQ(std::string(r, 21), dono.tax_id.substr(1));
  EXPECT_EQ(std::string(r + 21, 21), dono.state_id);
  EXPECT_EQ(std::string(r + 58, 10), dono.since);
  // Owner i is on page 'H' + i, so 4 is "L". A place without an owner is no error: the result is 0
  // and the record all blanks.
  EXPECT_EQ(ECFSW_le_proprietario(4, r), 0);
  EXPECT_EQ(ecf->requests.back().text, "L");
  EXPECT_EQ(std::string(r, 69), std::string(69, ' '));
  EXPECT_EQ(ECFSW_le_proprietario(5, r), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFSW_le_proprietario(-1, r), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFSW_le_proprietario(0, nullptr), ECFSW_ERRO_ARGUMENTO);

  impressora(Firmware::k0_3, 'C').owners.push_back({"22.222.222/0001-22", "ISENTO", "0303210101"});
  configurada();
  EXPECT_EQ(ECFSW_le_proprietario(1, r), 0);
  EXPECT_EQ(ecf->requests.back().text, "A");
  const auto& segundo = ecf->owners[1];
  EXPECT_EQ(std::string(r, 69), segundo.tax_id + std::string(4, ' ') + "ISENTO" + std::string(15, ' ') +
                                    std::string(16, '0') + "030321" + "0101");
}

TEST_F(Fpsweda, Aliquotas) {
  struct Caso {
    Firmware firmware;
    char modelo;
    int i;
    const char* pagina;
    std::string esperado;
  };
  // The explicit length 10 keeps the zeros inside the text. The literals are split after \0
  // because a digit right behind it would be taken into the octal escape: "\018" starts with the
  // character 1, not with a zero.
  const Caso casos[] = {
      {Firmware::k1_15, 'I', 0, "3", std::string("T01\0" "18.00\0", 10)},
      {Firmware::k1_15, 'I', 2, "3", std::string("S01\0" "05.00\0", 10)},
      {Firmware::k1_15, 'I', 5, "4", std::string("   \0" "00.00\0", 10)},
      {Firmware::k0_3, 'C', 1, "3", std::string("T02\0" "12.00\0", 10)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.i);
    impressora(c.firmware, c.modelo);
    configurada();
    char t[10];
    EXPECT_EQ(ECFSW_le_aliquota(c.i, t), 0);
    EXPECT_EQ(std::string(t, 10), c.esperado);
    EXPECT_EQ(ecf->requests.back().text, c.pagina);
  }
  ecf->tax_rates.resize(12, {"X99", "9999"});
  char t[10];
  EXPECT_EQ(ECFSW_le_aliquota(11, t), 0);
  EXPECT_STREQ(t, "X99");
  EXPECT_STREQ(t + 4, "99.99");
  EXPECT_EQ(ECFSW_le_aliquota(15, t), ECFSW_FORA_DA_FAIXA);
}

// Payment-form names by firmware layout; a leading sign becomes '_', leading
// blanks go; forms 10 to 19 only on firmware 1.15.
TEST_F(Fpsweda, FormasDePagamento) {
  struct Caso {
    Firmware firmware;
    char modelo;
    int i;
    const char* nome;
    const char* pagina;
    const char* esperado;
  };
  // Only the leading sign is replaced, so "(CONVENIO)" keeps its closing parenthesis. Names come
  // back padded to 16 characters plus the zero, hence the 17-byte buffer.
  const Caso casos[] = {
      {Firmware::k1_15, 'I', 0, "DINHEIRO", "5", "DINHEIRO        "},
      {Firmware::k1_15, 'I', 10, "-VALE", "Q", "_VALE           "},
      {Firmware::k1_15, 'I', 19, "ULTIMA", "R", "ULTIMA          "},
      {Firmware::k1_0, 'A', 1, "  TICKET", "5", "TICKET          "},
      {Firmware::k1_A, 'B', 4, "(CONVENIO)", "6", "_CONVENIO)      "},
      {Firmware::k0_2, 'C', 2, "CARTAO", "5", "CARTAO          "},
      {Firmware::k1_14, 'F', 9, "NOVE", "6", "NOVE            "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    auto& e = impressora(c.firmware, c.modelo);
    if (e.payment_forms.size() <= static_cast<std::size_t>(c.i)) e.payment_forms.resize(static_cast<std::size_t>(c.i) + 1);
    e.payment_forms[static_cast<std::size_t>(c.i)] = c.nome;
    char nome[17];
    EXPECT_EQ(ECFIF_le_forma_de_pagamento(c.i, nome), 0);
    EXPECT_STREQ(nome, c.esperado);
    EXPECT_EQ(ecf->requests.back().command, 29);
    EXPECT_EQ(ecf->requests.back().text, c.pagina);
  }
  // Form 10 before firmware 1.15 is out of range, without a command.
  impressora(Firmware::k1_14, 'F');
  // The highest form allowed depends on the firmware, and finding that out sends requests. It is
  // settled first so that the empty list at the end speaks for the four refused calls alone.
  ASSERT_EQ(ECFIF_apenas_versao(), 0);
  ecf->requests.clear();
  char nome[17];
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(10, nome), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(20, nome), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(-1, nome), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(0, nullptr), ECFSW_ERRO_ARGUMENTO);
  EXPECT_TRUE(ecf->requests.empty());
}

// Non-fiscal totalizers raw and in the interface's form.
TEST_F(Fpsweda, TotalizadoresNaoFiscais) {
  configurada();
  // A group entry ('&') is answered as type 0 with a blank name, while a type letter the driver
  // does not know, like the 'X' of entry 20, is refused as out of range.
  ecf->nonfiscal[49] = "&QUALQUER     X";
  ecf->nonfiscal[20] = "XESTRANHO     Y";
  char bruto[15];
  EXPECT_EQ(ECFSW_le_cnf(0, bruto), 0);
  EXPECT_EQ(std::string(bruto, 15), "+SANGRIA       ");
  EXPECT_EQ(ecf->requests.back().text, "7");
  // One type byte, 16 characters of blank-padded name and the closing zero.
  unsigned char cnf[18];
  EXPECT_EQ(ECFIF_le_cnf(1, cnf), 0);
  EXPECT_EQ(cnf[0], 1);
  EXPECT_STREQ(reinterpret_cast<char*>(cnf + 1), "SUPRIMENTO      ");
  EXPECT_EQ(ECFIF_le_cnf(49, cnf), 0);
  EXPECT_EQ(ecf->requests.back().text, "D");
  EXPECT_EQ(cnf[0], 0);
  EXPECT_STREQ(reinterpret_cast<char*>(cnf + 1), std::string(16, ' ').c_str());
  EXPECT_EQ(ECFIF_le_cnf(20, cnf), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFIF_le_cnf(5, cnf), 0);  // an empty entry has type ' '
  EXPECT_EQ(ECFSW_le_cnf(50, bruto), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFIF_le_cnf(0, nullptr), ECFSW_ERRO_ARGUMENTO);

  impressora(Firmware::k0_2, 'C');
  configurada();
  // Firmware 0.2 accepts 10 but neither 9 nor 30, and its number 10 is the first entry, the one
  // newer firmware calls 0.
  EXPECT_EQ(ECFSW_le_cnf(10, bruto), 0);
  EXPECT_EQ(std::string(bruto, 15), "+SANGRIA       ");
  EXPECT_EQ(ecf->requests.back().text, "7");
  EXPECT_EQ(ECFSW_le_cnf(9, bruto), ECFSW_FORA_DA_FAIXA);
  EXPECT_EQ(ECFSW_le_cnf(30, bruto), ECFSW_FORA_DA_FAIXA);
}

// The document state from the state answer, by firmware.
TEST_F(Fpsweda, EstadoDoEcf) {
  struct Caso {
    Firmware firmware;
    char modelo, marca;
    const char* documento;
    char dia, f123;
    uint8_t antigo;
    int resultado, estado;
  };
  // With mark 'C' the day decides: 'S' gives 1, otherwise 2. With 'X' the document name decides,
  // and "LEIT. X " is 11 on day 'S' but 9 on 'N'. A day letter outside the known ones is 38 on
  // 1.15, yet 0.2 still answers 2. The antigo flag turns N.FISCAL from 4 into 5 on 0.3 and changes
  // nothing on 1.15.
  const Caso casos[] = {
      {Firmware::k1_15, 'I', 'C', "        ", 'N', 'N', 0, 0, 2},  {Firmware::k1_15, 'I', 'C', "LEIT. X ", 'S', 'N', 0, 0, 1},
      {Firmware::k1_15, 'I', 'X', "        ", 'F', 'N', 0, 0, 2},  {Firmware::k1_15, 'I', 'X', "CANCELOU", 'N', 'N', 0, 0, 2},
      {Firmware::k1_15, 'I', 'X', "N.FISCAL", 'N', 'N', 1, 0, 4},  {Firmware::k1_15, 'I', 'X', "REDUCAO ", 'N', 'N', 0, 0, 12},
      {Firmware::k1_15, 'I', 'X', "LEIT. X ", 'S', 'N', 0, 0, 11}, {Firmware::k1_15, 'I', 'X', "LEIT. X ", 'N', 'N', 0, 0, 9},
      {Firmware::k1_15, 'I', 'X', "LEIT. MF", 'F', 'N', 0, 0, 9},  {Firmware::k1_15, 'I', 'X', " VENDAS ", 'N', 'N', 0, 0, 3},
      {Firmware::k1_15, 'I', 'X', "OUTRA   ", 'N', 'N', 0, 0, 13}, {Firmware::k1_15, 'I', 'X', "LEIT. X ", 'X', 'N', 0, 38, 0},
      {Firmware::k1_15, 'I', 'X', " VENDAS ", 'N', 'S', 0, 0, 5},  {Firmware::k1_15, 'I', 'C', " VENDAS ", 'N', 'S', 0, 0, 2},
      {Firmware::k1_0, 'A', 'C', "        ", 'N', 'S', 0, 0, 5},   {Firmware::k0_3, 'C', 'X', "N.FISCAL", 'N', 'N', 1, 0, 5},
      {Firmware::k0_3, 'C', 'X', "N.FISCAL", 'N', 'N', 0, 0, 4},   {Firmware::k0_2, 'C', 'C', "        ", 'X', 'N', 0, 0, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.documento) + c.dia);
    auto& e = impressora(c.firmware, c.modelo);
    configurada();
    e.mark = c.marca;
    e.document = c.documento;
    e.day_flag = c.dia;
    e.flag_123 = c.f123;
    SWLOCAL_d.documento_antigo = c.antigo;
    unsigned char estado = 0;
    EXPECT_EQ(ECFSW_le_estado_do_ecf(&estado), c.resultado);
    EXPECT_EQ(estado, c.estado);
  }
  EXPECT_EQ(ECFSW_le_estado_do_ecf(nullptr), ECFSW_ERRO_ARGUMENTO);

  // The first state read of a process reads the configuration before its own query.
  auto& e = impressora(Firmware::k1_15, 'I');
  e.mark = 'X';
  e.document = "REDUCAO ";
  unsigned char estado = 0;
  EXPECT_EQ(ECFSW_le_estado_do_ecf(&estado), 0);
  EXPECT_EQ(estado, 12);
  // The cached configuration carries the state too and must agree with the value handed to the
  // caller.
  EXPECT_EQ(ECFIF_cfg.estado, 12);
}

// The state is asked again every 5 s, with the notice, until it comes.
TEST_F(Fpsweda, EstadoEsperaAImpressora) {
  // Reading the configuration beforehand makes sure that the two queued errors meet the state
  // query and not an earlier one.
  configurada();
  // Static because the notice hook is a plain function pointer: its lambda can capture nothing.
  // The list outlives the test body, so it is emptied before use.
  static std::vector<std::string> avisos;
  avisos.clear();
  ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
    avisos.push_back(std::to_string(motivo) + (texto != nullptr ? texto : ""));
    return 0;
  };
  // Two refusals cost two waits of 5 s, hence at least 10 s and two notices; the third query is
  // answered, and reason 0 without text closes the notice.
  ecf->queued[28].assign(2, resposta(Impressora::error("E-COMANDO")));
  const double inicio = segundos();
  unsigned char estado = 0;
  EXPECT_EQ(ECFSW_le_estado_do_ecf(&estado), 0);
  ECFIF_pfunc_aviso = nullptr;
  EXPECT_EQ(estado, 2);
  EXPECT_EQ(avisos, (std::vector<std::string>{"3Lendo estado ECF", "3Lendo estado ECF", "0"}));
  EXPECT_GE(segundos() - inicio, 10.0);
}

// Payment forms programmed from the file: those the printer has already are
// left out from firmware 1.A on; each goes as 'S' and 15 characters.
TEST_F(Fpsweda, ProgramacaoDeFormas) {
  configurada();
  yvtest::write_file("SWEDFPAG.CFG", "# formas\n[formas de pagamento]\n01=DINHEIRO\n# de terceiros\n02=CHEQUE\n");
  // A null name means SWEDFPAG.CFG. The printer has both forms already, so nothing is left to
  // send, and the result is the one ECFSW_programa_forma_pagamento gives for an empty text.
  EXPECT_EQ(ECFSW_le_arquivo_CFG(nullptr), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ecf->count(39), 0u);
  EXPECT_EQ(ecf->count(29), 20u);  // the printer's forms 0 to 19

  // DINHEIRO is known and the name of form 03 is too long, so three remain and travel in a single
  // command, 16 characters each. "VALE REFEICAO 1" fills its 15 exactly.
  yvtest::write_file("outras.cfg",
                     "[FORMAS DE PAGAMENTO]\n01=DINHEIRO\n03= VALE REFEICAO E ALIMENTACAO\n04=VALE REFEICAO 1\n"
                     "05=PIX\n06=VALE REFEICAO \n");
  EXPECT_EQ(ECFSW_le_arquivo_CFG("outras.cfg"), 0);
  ASSERT_EQ(ecf->count(39), 1u);
  // A name goes in 15 characters, blank-padded; one longer than the
  // printer keeps is left out (cut, it would be another form).
  EXPECT_EQ(ecf->requests.back().text, "SVALE REFEICAO 1SPIX" + std::string(12, ' ') + "SVALE REFEICAO  ");

  struct Caso {
    const char* conteudo;
    int resultado;
  };
  // A file without the payment-form section gives 3, and a line in it whose key is no number gives
  // 4.
  for (const auto& c : {Caso{"[OUTRA]\n01=X\n", 3}, Caso{"[FORMAS DE PAGAMENTO]\nXX=1\n", 4}}) {
    SCOPED_TRACE(c.conteudo);
    yvtest::write_file("ruim.cfg", c.conteudo);
    EXPECT_EQ(ECFSW_le_arquivo_CFG("ruim.cfg"), c.resultado);
  }
  EXPECT_EQ(ECFSW_le_arquivo_CFG("nao_existe.cfg"), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFSW_le_arquivo_CFG(""), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFSW_programa_forma_pagamento(""), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFSW_programa_forma_pagamento(nullptr), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ecf->count(39), 1u);

  // Before 1.A a form already there is sent again, without the 'S'.
  impressora(Firmware::k0_3, 'C');
  configurada();
  // Reads the SWEDFPAG.CFG written at the start of the test, now with both names sent: 15
  // characters each, 30 in all.
  EXPECT_EQ(ECFSW_le_arquivo_CFG(nullptr), 0);
  ASSERT_EQ(ecf->count(39), 1u);
  EXPECT_EQ(ecf->requests.back().text, "DINHEIRO       CHEQUE         ");
}

// A failed sensor query counts as no document, so the caller gets 0 and not an error code. Each
// call asks the printer once, without a retry or a remembered answer, which makes three requests
// for three calls.
TEST_F(Fpsweda, DocumentoParaAutenticar) {
  EXPECT_EQ(ECFIF_tem_doc_autent(), 0);
  ecf->document_in_place = true;
  EXPECT_EQ(ECFIF_tem_doc_autent(), 1);
  ecf->queued[23].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_EQ(ECFIF_tem_doc_autent(), 0);
  EXPECT_EQ(ecf->count(23), 3u);
}

}  // namespace

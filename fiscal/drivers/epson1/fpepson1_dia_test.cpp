// A fiscal day against the stateful simulated printer: opening, a sale to its
// linked voucher, the X reading and the Z reduction with the clock
// correction, summer time, Z data, the feed and the tolerated failures.
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

using Pedidos = std::vector<uint16_t>;

// The Z's date (DDMM20YY) and time (HHMMSS) as a local instant.
time_t instante(const std::string& data, const std::string& hora) {
  struct tm tm = {};
  tm.tm_mday = std::atoi(data.substr(0, 2).c_str());
  tm.tm_mon = std::atoi(data.substr(2, 2).c_str()) - 1;
  tm.tm_year = std::atoi(data.substr(4, 4).c_str()) - 1900;
  tm.tm_hour = std::atoi(hora.substr(0, 2).c_str());
  tm.tm_min = std::atoi(hora.substr(2, 2).c_str());
  tm.tm_sec = std::atoi(hora.substr(4, 2).c_str());
  tm.tm_isdst = -1;
  return mktime(&tm);
}

TEST_F(Fpepson1Dia, UmDiaInteiro) {
  loga_tudo();
  fis().day_open = false;
  fis().codes[0x0805] = {0x0802};
  ASSERT_EQ(ECFIF_abre(), 0);
  EXPECT_EQ(bloco.dia_aberto, 16);

  ECFIF_identifica_consumidor(1, "123.456.789-09");
  ECFIF_identifica_consumidor(2, "MARIA");
  ECFIF_identifica_consumidor(3, (std::string(40, 'A') + "BBB").c_str());
  std::size_t m = marca();
  ASSERT_EQ(ECFIF_inicio_venda(), 0);
  ASSERT_EQ(comandos(m), (Pedidos{0x0A20, 0x0A20, 0x0A01}));
  const auto& limpa = ecf.requests[m];
  EXPECT_EQ(limpa.extension, 0);
  EXPECT_EQ(limpa.fields, (std::vector<std::string>(4, "")));
  const auto dados = ultimo(0x0A20);
  EXPECT_EQ(dados.extension, 1);
  EXPECT_EQ(dados.fields, (std::vector<std::string>{pad("123.456.789-09", 20), pad("MARIA", 30),
                                                    std::string(40, 'A'), pad("BBB", 39)}));
  EXPECT_EQ(bloco.doc_aberto, 8);
  EXPECT_STREQ(bloco.consumidor_nome, "");

  ASSERT_EQ(FPEPSON1_registra_item("7891234567890", "ARROZ", "1000", "UN", "000000199", "T1"), 0);
  ASSERT_EQ(FPEPSON1_registra_item("7891234567891", "FEIJAO", "2000", "KG", "000000350", "T1"), 0);
  EXPECT_EQ(fis().items, 2);
  ASSERT_EQ(FPEPSON1_desc_subtot("100"), 0);
  EXPECT_EQ(ultimo(0x0A04).extension, 6);
  EXPECT_EQ(ultimo(0x0A04).fields, (std::vector<std::string>{"00000000100"}));

  ASSERT_EQ(ECFIF_forma_de_pagamento(2, "00799", nullptr, nullptr), 0);
  EXPECT_EQ(ultimo(0x0A05).fields[0], "02");
  EXPECT_EQ(ultimo(0x0A05).fields[1], "0000000000799");
  ASSERT_EQ(bloco.qtd_vinculaveis, 1);
  FPEPSON1_vinculavel v;
  ASSERT_EQ(FPEPSON1_le_vinculavel(0, &v), 0);
  EXPECT_EQ(v.indice, 2u);
  EXPECT_STREQ(v.valor, "799");
  EXPECT_EQ(std::string(v.coo, 6), "000124");

  ECFIF_publicit(0, "VOLTE SEMPRE");
  ASSERT_EQ(ECFIF_id_aplicacao("CAIXA 1"), 0);
  m = marca();
  ASSERT_EQ(ECFIF_fim_venda(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0A22, 0x0A23, 0x0A06}));
  const auto mensagem = ultimo(0x0A22);
  ASSERT_EQ(mensagem.fields.size(), 8u);
  EXPECT_EQ(mensagem.fields[0], pad("VOLTE SEMPRE", 50));
  EXPECT_EQ(ultimo(0x0A06).extension, 1);
  EXPECT_EQ(bloco.mensagens[0].usada, 0);
  EXPECT_EQ(bloco.doc_aberto, 0);

  m = marca();
  ASSERT_EQ(ECFIF_cnf_vinculado(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E30}));
  EXPECT_EQ(ultimo(0x0E30).fields, (std::vector<std::string>{"02", "0000000000799", "001", "000124"}));
  EXPECT_EQ(bloco.doc_aberto, 4);
  EXPECT_EQ(bloco.qtd_vinculaveis, 0);

  ASSERT_EQ(ECFIF_imprime_linha("VIA DO CLIENTE"), 0);
  ASSERT_EQ(ECFIF_imprime_linha("AUTORIZACAO 1234"), 0);
  m = marca();
  ASSERT_EQ(ECFIF_fim_cnf_vinc(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E02, 0x0E02, 0x0A23, 0x0E06}));
  EXPECT_EQ(ultimo(0x0E02).fields, (std::vector<std::string>{pad("AUTORIZACAO 1234", 50)}));
  EXPECT_EQ(fis().document, 0);

  m = marca();
  ASSERT_EQ(ECFIF_leitura_x(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0802}));
  ASSERT_EQ(ECFIF_reducao_z(), 0);
  const auto z = ultimo(0x0801);
  EXPECT_EQ(z.extension, 0);
  EXPECT_EQ(z.fields, (std::vector<std::string>{"", ""}));
  EXPECT_FALSE(fis().day_open);
  EXPECT_EQ(bloco.dia_aberto, 32);
  const std::string l = log();
  EXPECT_NE(l.find("abre()=1, tratado como OK."), std::string::npos);
}

// The clock-correcting Z: the printer's time moved toward the computer's by
// at most 293 s; ahead, the driver lets the difference pass first.
TEST_F(Fpepson1Dia, ZAcertaRelogio) {
  ASSERT_EQ(ECFIF_tratou_argumento("FPEPSON1_ACERTA_RELOGIO"), 1);
  struct Caso {
    int64_t adiantado;  // printer minus computer
    double espera;      // virtual seconds waited at least
    int64_t z;          // the Z's time minus the computer's
  };
  const Caso casos[] = {{125, 125, 0}, {-400, 0, -107}, {-45, 0, -45}, {45, 0, 45}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.adiantado);
    fis().clock_offset_s = c.adiantado;
    fis().day_open = true;
    avisos().clear();
    const double antes = segundos();
    ASSERT_EQ(ECFIF_reducao_z(), 0);
    const auto z = ultimo(0x0801);
    EXPECT_EQ(z.extension, 1);
    ASSERT_EQ(z.fields.size(), 2u);
    ASSERT_EQ(z.fields[0].size(), 8u);
    EXPECT_EQ(z.fields[0].substr(4, 2), "20");
    const int64_t d = instante(z.fields[0], z.fields[1]) - ::time(nullptr);
    EXPECT_NEAR(static_cast<double>(d), static_cast<double>(c.z), 5.0);
    EXPECT_GE(segundos() - antes, c.espera);
    EXPECT_LT(segundos() - antes, c.espera + 30);
    EXPECT_EQ(avisos(), c.espera > 0 ? std::vector<std::string>{"AjustandoRelogio"} : std::vector<std::string>{});
  }
}

// Summer time asked once waits for the next Z; asked twice it runs at once.
TEST_F(Fpepson1Dia, HorarioDeVerao) {
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_entra_verao(), 0);
  EXPECT_EQ(comandos(m), Pedidos{});
  EXPECT_EQ(bloco.pedido_verao, 1);
  ASSERT_EQ(ECFIF_reducao_z(), 0);
  EXPECT_TRUE(fis().summer);
  EXPECT_EQ(bloco.pedido_verao, 0);
  // Already on: asked twice, the switch is only checked.
  ECFIF_entra_verao();
  m = marca();
  EXPECT_EQ(ECFIF_entra_verao(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0511}));
  EXPECT_EQ(bloco.pedido_verao, 0);
  m = marca();
  ECFIF_sai_verao();
  EXPECT_EQ(ECFIF_sai_verao(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0511, 0x0510}));
  EXPECT_FALSE(fis().summer);
  ASSERT_EQ(ECFIF_le_relogio(), 0);
  ASSERT_EQ(ECFIF_tam_retorno, 8);
  EXPECT_EQ(ECFIF_retornado[2], 0x20);
  EXPECT_EQ(ECFIF_retornado[7], 0);
  unsigned char data[8];
  ASSERT_EQ(ECFIF_le_datalida(data), 0);
  EXPECT_EQ(std::memcmp(data, ECFIF_retornado, 8), 0);
}

// A Z the POS defers runs when it waits for it, and a clock read follows.
TEST_F(Fpepson1Dia, ReducaoAdiada) {
  ECFIF_modo_reducao = 1;
  std::size_t m = marca();
  ASSERT_EQ(ECFIF_rz_sem_esperar(), 0);
  EXPECT_EQ(comandos(m), Pedidos{});
  const double antes = segundos();
  ASSERT_EQ(ECFIF_espera_terminar_reducao(), 0);
  EXPECT_GE(segundos() - antes, 10.0);
  EXPECT_EQ(comandos(m).back(), 0x0502);
  EXPECT_EQ(pedidos(0x0801), 1);
  EXPECT_FALSE(quadro_serial::rz_pendente);
  ECFIF_modo_reducao = 0;
  fis().codes[0x0810] = {};
  reg().fields[0x0810] = {"2"};
  EXPECT_EQ(ECFIF_pode_reduzir(), 0);
  reg().fields[0x0810] = {"0"};
  EXPECT_EQ(ECFIF_pode_reduzir(), 1);
}

// The Z's tolerated failures: an answer lost while the printer reduced, the
// reduction already done, and code 0x0801.
TEST_F(Fpepson1Dia, ZToleradas) {
  loga_tudo();
  fis().faults[0x0801] = {Falha::kWrongChecksum};
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  fis().codes[0x0801] = {0x080E};
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  fis().codes[0x0801] = {0x0801};
  EXPECT_EQ(ECFIF_reducao_z(), 0);
  EXPECT_EQ(bloco.dia_aberto, 32);
  fis().codes[0x0801] = {0x0505};
  EXPECT_EQ(ECFIF_reducao_z(), 2);
  EXPECT_EQ(epson_o_que_repetir, 20);
  EXPECT_EQ(ECFIF_repete(), 0);
  const std::string l = log();
  EXPECT_NE(l.find("Tratando 36 como sucesso!"), std::string::npos);
  EXPECT_NE(l.find("reducao_z()=18, tratado como OK."), std::string::npos);
  EXPECT_NE(l.find("reducao_z()=1, tratado como OK."), std::string::npos);
}

// The COO-initial file is read whole into slot 19: a number past 6
// characters is its own value, never its first 6; a text that is no
// number is no COO (0, as for no file).
TEST_F(Fpepson1Dia, CooInicialLidoInteiro) {
  struct Caso {
    const char* arquivo;
    uint64_t coo;
  };
  const Caso casos[] = {{"1234567", 1234567}, {"77x", 0}, {"000077\n", 77}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    yvtest::write_file("EPSCOOIN.TXT", c.arquivo);
    reg().fields[0x090D] = std::vector<std::string>(25, "0");
    uint64_t s[120] = {};
    ASSERT_EQ(ECFIF_le_rz(s, 45), 0);
    EXPECT_EQ(s[19], c.coo);
  }
}

// The Z data: fixed slots, and the pairs of both answers from field 31.
TEST_F(Fpepson1Dia, LeRz) {
  ecfaux::ecfaux_grava_em_arquivo("EPSCOOIN.TXT", "000077", 6);
  auto campos = [](int n) {
    std::vector<std::string> v;
    for (int i = 6; i < 6 + n; ++i) v.push_back(std::to_string(i * 10));
    return v;
  };
  reg().fields[0x090D] = campos(25);  // fields 6..30
  uint64_t s[120] = {};
  ASSERT_EQ(ECFIF_le_rz(s, 45), 0);
  EXPECT_EQ(ultimo(0x090D).fields, (std::vector<std::string>{"0045"}));
  EXPECT_EQ(s[19], 77u);
  EXPECT_EQ(s[0], 280u);
  EXPECT_EQ(s[2], 60u);
  EXPECT_EQ(s[6], 300u);
  EXPECT_EQ(s[5], 300u - 90u);
  EXPECT_EQ(s[18], 150u);
  for (int k = 40; k < 120; ++k) EXPECT_EQ(s[k], 0u) << k;
  reg().fields[0x090D] = campos(29);  // two pairs: fields 31..34
  ASSERT_EQ(ECFIF_le_rz(s, 45), 0);
  EXPECT_EQ(s[61], 310u);
  EXPECT_EQ(s[40], 320u);
  EXPECT_EQ(s[62], 330u);
  EXPECT_EQ(s[41], 340u);
  EXPECT_EQ(s[101], 310u);
  EXPECT_EQ(s[80], 320u);
  EXPECT_EQ(bloco.dia_aberto, 32);
  reg().fields[0x090D] = {};
  EXPECT_EQ(ECFIF_le_rz(s, 45), 42);

  // A reduction number past the 4 digits asks for nothing (its last four
  // would read another reduction); a field that is no number is as
  // malformed as a missing one, never read up to its first letter.
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_le_rz(s, 10000), 2);
  EXPECT_EQ(ECFIF_le_rz(s, -1), 2);
  EXPECT_EQ(comandos(m), Pedidos{});
  reg().fields[0x090D] = campos(25);
  ASSERT_EQ(ECFIF_le_rz(s, 9999), 0);
  EXPECT_EQ(ultimo(0x090D).fields, (std::vector<std::string>{"9999"}));
  for (const char* ruim : {"3x0", "", "-30"}) {
    SCOPED_TRACE(ruim);
    reg().fields[0x090D] = campos(25);
    reg().fields[0x090D][28 - 6] = ruim;
    s[0] = 7;
    EXPECT_EQ(ECFIF_le_rz(s, 45), FPEPSON1_ERRO_PROTOCOLO);
    EXPECT_EQ(s[0], 7u);
  }
}

// Paper feed only in a voucher or report, the buffered lines first.
TEST_F(Fpepson1Dia, Espaceja) {
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_espaceja(3), 0);
  EXPECT_EQ(comandos(m), Pedidos{});
  ASSERT_EQ(ECFIF_abre_relatorio(), 0);
  ASSERT_EQ(ECFIF_imprime_linha("UMA"), 0);
  m = marca();
  EXPECT_EQ(ECFIF_espaceja(3), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E02, 0x0701}));
  EXPECT_EQ(ultimo(0x0701).fields, (std::vector<std::string>{"03"}));
  m = marca();
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  EXPECT_EQ(ECFIF_espaceja(-1), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0702}));
  // Two digits: a longer feed is refused, never its last two.
  m = marca();
  EXPECT_EQ(ECFIF_espaceja(100), 2);
  EXPECT_EQ(ECFIF_espaceja(150), 2);
  EXPECT_EQ(comandos(m), Pedidos{});
  EXPECT_EQ(ECFIF_espaceja(99), 0);
  EXPECT_EQ(ultimo(0x0701).fields, (std::vector<std::string>{"99"}));
}

// The sensor bytes; GAVETA_FECHADA inverts the drawer.
TEST_F(Fpepson1Dia, Sensores) {
  reg().printer_status = yvrig::EpsonPrinter::status(0x10, 0x00);
  ASSERT_EQ(ECFIF_le_sensores(), 0);
  EXPECT_EQ(retornado(), std::string("\0\0\1\0\0", 5));
  ECFIF_tratou_argumento("FPEPSON1_GAVETA_FECHADA");
  ASSERT_EQ(ECFIF_le_sensores(), 0);
  EXPECT_EQ(retornado(), std::string("\1\0\1\0\0", 5));
  EXPECT_EQ(ECFIF_abre_gaveta(), 0);
  EXPECT_EQ(ultimo(0x0707).extension, 1);
}

}  // namespace

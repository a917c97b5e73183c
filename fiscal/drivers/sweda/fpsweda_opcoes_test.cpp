// What the Sweda driver keeps and what tunes it: start options, the firmware
// tests and what hangs on them, the COO-initial file, the persistent block
// with its line tables and line buffer, the application identity and the
// small reply helpers.
#include <filesystem>
#include <string>

#include "fpsweda_teste.hpp"

namespace {

TEST_F(Fpsweda, OpcoesDeInicio) {
  EXPECT_EQ(ECFIF_tratou_argumento("ecfsw_flags2=8"), 1);
  EXPECT_EQ(ECFSW_flags, 8);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_FLAGS=5"), 1);
  EXPECT_EQ(ECFSW_v114_flags, 5);
  EXPECT_EQ(ECFSW_flags, 8);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_FLAGS2|=17"), 1);
  EXPECT_EQ(ECFSW_flags, 25);
  // A value that is no number, or past what its setting holds, is taken and
  // leaves the setting as it was (its low 8 bits or leading digits would
  // set another).
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_ESPERA=300"), 1);
  EXPECT_EQ(ECFSW_deve_esperar, 2);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_ESPERA=255"), 1);
  EXPECT_EQ(ECFSW_deve_esperar, 255);
  const int32_t perda = ECFSW_maxperda_descr, minimo = ECFSW_tammin_descr;
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_MAXPERDA=3x"), 1);
  EXPECT_EQ(ECFSW_maxperda_descr, perda);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_MAXPERDA=3"), 1);
  EXPECT_EQ(ECFSW_maxperda_descr, 3);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_MINDESCR=abc"), 1);
  EXPECT_EQ(ECFSW_tammin_descr, minimo);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_FLAGS2|=4294967297"), 1);
  EXPECT_EQ(ECFSW_flags, 25);
  EXPECT_EQ(ECFIF_tratou_argumento("Ecfsw_Modo_Vb=257"), 1);
  EXPECT_EQ(SWLOCAL_modo_vb, 0);
  EXPECT_EQ(ECFIF_tratou_argumento("Ecfsw_Modo_Vb=1"), 1);
  EXPECT_EQ(SWLOCAL_modo_vb, 1);
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_ACERTA_RELOGIO_JA"), 1);
  EXPECT_EQ(SWLOCAL_acerta_relogio, 0);
  EXPECT_EQ(ECFIF_tratou_argumento("ecfsw_acerta_relogio"), 1);
  EXPECT_EQ(SWLOCAL_acerta_relogio, 1);
  // An unknown key of the prefix is consumed and changes nothing.
  EXPECT_EQ(ECFIF_tratou_argumento("ECFSW_TIMEOUT=3"), 1);
  EXPECT_EQ(ECFSW_timeout, 0);
  EXPECT_EQ(ECFSW_flags, 25);
  // The rest is the shared parser's.
  EXPECT_EQ(ECFIF_tratou_argumento("ECF_VELOC=19200"), 1);
  EXPECT_EQ(ECFIF_veloc_serial, 8);
  EXPECT_EQ(ECFIF_tratou_argumento("OUTRA=1"), 0);
  EXPECT_EQ(ECFIF_tratou_argumento(nullptr), 0);
  EXPECT_STREQ(ECFIF_versao_da_biblioteca(), "ECFSW ?");
}

// Each firmware persona as the tests see it, with what depends on it.
TEST_F(Fpsweda, TestesDeFirmware) {
  struct Caso {
    Firmware firmware;
    char modelo;
    uint16_t codigo;
    int32_t real;
    int itens, multiplicacao, arredonda;
  };
  const Caso casos[] = {
      {Firmware::k0_2, 'C', 0x0020, 0x20, 0, -1, 1},   {Firmware::k0_3, 'C', 0x0030, 0x30, 0, -1, 1},
      {Firmware::k1_0, 'A', 0x0100, 0x100, 0, -1, 1},  {Firmware::k1_A, 'B', 0x010A, 0x105, 0, -1, 1},
      {Firmware::k1_10, 'E', 0x0110, 0x101, 0, -1, 0}, {Firmware::k1_14, 'F', 0x0114, 0x100, 0, -1, 0},
      {Firmware::k1_15, 'G', 0x0115, 0x100, 500, 0, 0}, {Firmware::k1_15, 'L', 0x0115, 0x100, 999, 2, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    impressora(c.firmware, c.modelo);
    EXPECT_EQ(ECFSW_eh_versao_0_2(), c.codigo == 0x0020);
    EXPECT_EQ(ECFSW_eh_versao_0_3(), c.codigo == 0x0030);
    EXPECT_EQ(ECFSW_eh_versao_1_A(), c.codigo == 0x010A);
    EXPECT_EQ(ECFSW_eh_versao_1_10(), c.codigo == 0x0110);
    EXPECT_EQ(ECFSW_eh_versao_1_14(), c.codigo == 0x0114);
    EXPECT_EQ(ECFSW_eh_versao_1_15(), c.codigo == 0x0115);
    EXPECT_EQ(ECFSW_versao_a_partir_de(0x010A), c.codigo >= 0x010A);
    EXPECT_EQ(ECFSW_versao_1_0(), c.codigo < 0x0110);
    EXPECT_EQ(ECFSW_versao_real, c.real);
    EXPECT_EQ(ECFIF_maximo_de_itens(), c.itens);
    EXPECT_EQ(ECFIF_modo_multiplicacao(), c.multiplicacao);
    EXPECT_EQ(ECFIF_pode_arredondar(), c.arredonda);
  }
  // Firmware 1.02 does not round.
  impressora(Firmware::k1_0, 'A');
  configurada();
  ECFSW_versao_real = 0x102;
  EXPECT_EQ(ECFIF_pode_arredondar(), 0);
}

// The forced multiplication mode; a value outside 1..3 is as none.
TEST_F(Fpsweda, ModoDeMultiplicacaoForcado) {
  configurada();
  struct Caso {
    const char* opcao;
    int modo;
  };
  for (const auto& c : {Caso{"ECFSW_MULTIPLIC=1", 0}, Caso{"ECFSW_MULTIPLIC=2", 1}, Caso{"ECFSW_MULTIPLIC=3", 2},
                        Caso{"ECFSW_MULTIPLIC=4", 2}, Caso{"ECFSW_MULTIPLIC=0", 2}}) {
    SCOPED_TRACE(c.opcao);
    ASSERT_EQ(ECFIF_tratou_argumento(c.opcao), 1);
    EXPECT_EQ(ECFIF_modo_multiplicacao(), c.modo);
  }
  EXPECT_TRUE(ecf->requests.empty());
}

// A printer that does not answer: no firmware, the configuration record
// left with its defaults, and read again on the next call.
TEST_F(Fpsweda, ConfiguracaoIlegivel) {
  ECFSW_timeout = 2;
  ecf->script = [](const Impressora::Request&) -> std::optional<Resposta> {
    Resposta r;
    r.silent = true;
    return r;
  };
  EXPECT_EQ(ECFIF_pega_configuracao(), ECFSW_TEMPO_ESGOTADO);
  const auto* cfg = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  EXPECT_EQ(cfg[5], '(');
  EXPECT_EQ(cfg[6], 6);
  EXPECT_EQ(cfg[7], 1);
  EXPECT_EQ(cfg[8], '-');
  EXPECT_EQ(cfg[2], 0);
  EXPECT_EQ(ECFSW_versao_1_0(), 1);
  EXPECT_EQ(ECFSW_eh_versao_1_15(), 0);
  EXPECT_EQ(ECFIF_maximo_de_itens(), 0);
  EXPECT_FALSE(std::filesystem::exists("SWECOOIN.TXT"));
  ecf->script = nullptr;
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(yvtest::read_file("SWECOOIN.TXT"), "124");
}

// The COO-initial file counts within the printer's digits: four before
// firmware 1.15, six on it; 0 becomes 1.
TEST_F(Fpsweda, CooInicial) {
  struct Caso {
    Firmware firmware;
    char modelo;
    int coo, n;
    const char* texto;
  };
  const Caso casos[] = {
      {Firmware::k1_14, 'F', 9999, 2, "2"}, {Firmware::k1_14, 'F', 9998, 1, "9999"}, {Firmware::k1_14, 'F', 41, 2, "43"},
      {Firmware::k1_15, 'I', 999999, 2, "2"}, {Firmware::k1_15, 'I', 9999, 2, "10001"},
      {Firmware::k0_3, 'C', 9999, 1, "1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    impressora(c.firmware, c.modelo).coo = c.coo;
    configurada();
    EXPECT_EQ(ECFSWAUX_grava_coo_inicial(c.n), 0);
    EXPECT_EQ(yvtest::read_file("SWECOOIN.TXT"), c.texto);
  }
  // A failed COO query writes nothing.
  ecf->queued[27].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_EQ(ECFSWAUX_grava_coo_inicial(2), 1);
  EXPECT_EQ(yvtest::read_file("SWECOOIN.TXT"), "1");
}

// The file is made when missing and left when there; it is read with the
// printer's digits, or taken as "0" with the flag.
TEST_F(Fpsweda, LeituraDoCooInicial) {
  impressora(Firmware::k1_14, 'F').coo = 77;
  configurada();
  char coo[7];
  EXPECT_EQ(ECFSW_le_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "78");  // the configuration read made it
  yvtest::write_file("SWECOOIN.TXT", "123456");
  ECFSWAUX_garante_coo_inicial();
  EXPECT_EQ(ECFSW_le_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "1234");
  ECFSW_flags = ECFSW_FLAG_SEM_COO_INICIAL;
  EXPECT_EQ(ECFSW_le_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "0");
  ECFSW_flags = 0;
  std::filesystem::remove("SWECOOIN.TXT");
  EXPECT_EQ(ECFSW_le_coo_inicial(coo), ECFSW_ERRO_LEITURA);
  EXPECT_STREQ(coo, "");
  EXPECT_EQ(ECFSW_le_coo_inicial(nullptr), ECFSW_ERRO_ARGUMENTO);

  impressora(Firmware::k1_15, 'I');
  configurada();
  yvtest::write_file("SWECOOIN.TXT", "1234567");
  EXPECT_EQ(ECFSW_le_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "123456");
}

// The day may not be opened once the printer closed it.
TEST_F(Fpsweda, PodeAbrir) {
  struct Caso {
    Firmware firmware;
    char modelo, dia;
    int resultado;
  };
  const Caso casos[] = {{Firmware::k1_15, 'I', 'S', 18}, {Firmware::k1_15, 'I', 'N', 0},
                        {Firmware::k0_3, 'C', 'S', 18}, {Firmware::k0_2, 'C', 'S', 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dia);
    impressora(c.firmware, c.modelo);
    configurada();
    ecf->day_flag = c.dia;
    EXPECT_EQ(ECFSWAUX_pode_abrir(), c.resultado);
    EXPECT_EQ(ecf->count(28), 1u);
  }
  ecf->queued[28].push_back(resposta(Impressora::error("E-COMANDO")));
  EXPECT_EQ(ECFSWAUX_pode_abrir(), 1);
  // Without the configuration read yet.
  impressora(Firmware::k1_15, 'I').day_flag = 'S';
  EXPECT_EQ(ECFSWAUX_pode_abrir(), ECFSW_DIA_ENCERRADO);
}

// The block: 971 bytes behind the descriptor, consumer fields at their offsets.
TEST_F(Fpsweda, BlocoPersistente) {
  ECFIF_nvmem_desc* d = ECFIF_aponta_nvmem();
  EXPECT_EQ(d, &ECFIF_nvmem);
  EXPECT_EQ(d->bloco, &SWLOCAL_d);
  EXPECT_EQ(d->tamanho, ECFSW_TAM_NVMEM);
  EXPECT_EQ(d->id, 2);
  const auto* b = reinterpret_cast<const char*>(&SWLOCAL_d);
  d->flags = 0;
  EXPECT_EQ(ECFIF_identifica_consumidor(1, "12345678901234567890123"), 0);
  EXPECT_STREQ(b + 547, "12345678901234567890");
  EXPECT_EQ(d->flags & 1, 1);
  EXPECT_EQ(ECFIF_identifica_consumidor(2, "Maria"), 0);
  EXPECT_STREQ(b + 568, "Maria");
  EXPECT_EQ(ECFIF_identifica_consumidor(3, std::string(90, 'r').c_str()), 0);
  EXPECT_EQ(std::string(b + 599), std::string(75, 'r'));
  EXPECT_EQ(ECFIF_identifica_consumidor(0, nullptr), 0);
  EXPECT_STREQ(b + 547, "");
  EXPECT_STREQ(b + 568, "");
  EXPECT_STREQ(b + 599, "");
  EXPECT_EQ(ECFIF_suporta_id_consumidor(), 1);
}

// Line k of a table holds 40 characters; k 0 with an empty text clears the
// table; an index outside it changes nothing.
TEST_F(Fpsweda, TabelasDeLinhas) {
  ECFIF_nvmem.flags = 0;
  ECFSWAUX_guarda_linha(SWLOCAL_d.publicit, 8, 2, std::string(45, 'p').c_str());
  EXPECT_EQ(SWLOCAL_d.publicit[2].usada, 1);
  EXPECT_EQ(std::string(SWLOCAL_d.publicit[2].texto), std::string(40, 'p'));
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
  ECFSWAUX_guarda_linha(SWLOCAL_d.descritivo, 5, 4, "ultima");
  EXPECT_STREQ(SWLOCAL_d.descritivo[4].texto, "ultima");
  ECFSWAUX_guarda_linha(SWLOCAL_d.descritivo, 5, 5, "fora");
  ECFSWAUX_guarda_linha(SWLOCAL_d.descritivo, 5, -1, "fora");
  EXPECT_EQ(SWLOCAL_d.documento_antigo, 0);
  ECFSWAUX_guarda_linha(SWLOCAL_d.publicit, 8, 0, "");
  EXPECT_EQ(SWLOCAL_d.publicit[2].usada, 0);
  EXPECT_STREQ(SWLOCAL_d.publicit[2].texto, "");
  EXPECT_STREQ(SWLOCAL_d.descritivo[4].texto, "ultima");
  ECFSWAUX_limpa_linhas(SWLOCAL_d.descritivo, 5);
  EXPECT_EQ(SWLOCAL_d.descritivo[4].usada, 0);
}

// The line buffer goes with command 8; it is emptied when the printer took
// it or never will, and kept for another try otherwise.
TEST_F(Fpsweda, ImpressaoDoBufferDeLinhas) {
  struct Caso {
    std::string resposta;
    int resultado;
    bool esvaziado;
  };
  const Caso casos[] = {
      {Impressora::ok("0"), 0, true},
      {Impressora::error("E-NAO PERMITIDO"), 0, true},
      {Impressora::error("**MFD NAO CONECT"), 0, true},
      {Impressora::error("ERRO-COMANDO NAO"), 0, true},
      {Impressora::error("E-VER PAPEL"), 11, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    std::strcpy(SWLOCAL_d.linhas, "1primeira\nsegunda\n");
    ECFIF_nvmem.flags = 0;
    ecf->queued[8].push_back(resposta(c.resposta));
    EXPECT_EQ(ECFSWAUX_dispara_impressao_linhas(), c.resultado);
    ASSERT_FALSE(ecf->requests.empty());
    EXPECT_EQ(ecf->requests.back().text, "1primeira\nsegunda\n");
    EXPECT_EQ(SWLOCAL_d.linhas[0] == '\0', c.esvaziado);
    EXPECT_EQ(ECFIF_nvmem.flags & 1, c.esvaziado ? 1 : 0);
  }
}

// Command 57 with the identity in 114 characters, only on 1.15 ST printers I to L.
TEST_F(Fpsweda, IdentificacaoDoAplicativo) {
  configurada();
  EXPECT_EQ(ECFIF_id_aplicacao("PDV 1.0"), 0);
  ASSERT_EQ(ecf->count(57), 1u);
  EXPECT_EQ(ecf->requests.back().text, "PDV 1.0" + std::string(107, ' '));
  EXPECT_EQ(ECFIF_id_aplicacao(std::string(200, 'z').c_str()), 0);
  EXPECT_EQ(ecf->requests.back().text, std::string(114, 'z'));
  EXPECT_EQ(ECFIF_id_aplicacao(nullptr), ECFSW_ERRO_ARGUMENTO);
  EXPECT_EQ(ecf->count(57), 2u);
  for (auto [f, m] : {std::pair{Firmware::k1_15, 'G'}, std::pair{Firmware::k1_14, 'F'}}) {
    impressora(f, m);
    configurada();
    EXPECT_EQ(ECFIF_id_aplicacao("PDV"), ECFSW_NAO_SUPORTADO);
    EXPECT_TRUE(ecf->requests.empty());
  }
}

// Reply digits packed as BCD and read as hexadecimal; the bounded copy.
TEST_F(Fpsweda, AjudantesDaResposta) {
  ecf->queued[27].push_back(resposta(".+1234aF}"));
  ASSERT_EQ(ECFSW_exec_argum(27, "Z"), 0);
  EXPECT_EQ(ECFSW_le_bcd2(1), 0x12);
  EXPECT_EQ(ECFSW_le_bcd2(3), 0x34);
  EXPECT_EQ(ECFSW_le_hexa2(5), 0xAF);
  EXPECT_EQ(ECFSW_le_hexa2(0), 0x01);  // '+' counts as 0
  EXPECT_EQ(ECFSW_le_bcd2(-1), 0);
  EXPECT_EQ(ECFSW_le_hexa2(300), 0);
  char t[6] = "xxxxx";
  ECFSWAUX_copia_string(t, "abcdefgh", 4);
  EXPECT_STREQ(t, "abc");
  ECFSWAUX_copia_string(t, nullptr, 4);
  EXPECT_STREQ(t, "");
  char linha[] = "linha";
  EXPECT_EQ(ECFSW_linha_em_ordem(linha, 5), 1);
  EXPECT_EQ(ECFSW_linha_ajustada(linha, 5), linha);
}

}  // namespace

// Start options, the persistent block with its line tables, and the
// application identity sent to the simulated printer.
#include <cstring>
#include <string>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

// Options with the prefix are always taken, whatever the case and whether
// the key is known; the others go to the shared parser.
TEST_F(Fpepson1, OpcoesDoDriver) {
  struct Caso {
    const char* opcao;
    int resultado;
  };
  const Caso casos[] = {
      {"FPEPSON1_UNIDADE=KG", 1},     {"fpepson1_gaveta=3", 1},        {"FPEPSON1_MULTIPLIC=2", 1},
      {"FPEPSON1_ACERTA_RELOGIO", 1}, {"FPEPSON1_AUTENT_VERTICAL", 1}, {"FPEPSON1_REGITEM_1LINHA", 1},
      {"FPEPSON1_PROIBE_BARSCAN", 1}, {"FPEPSON1_LARGURA_BARSCAN=5", 1}, {"FPEPSON1_TIPO_BARSCAN=x", 1},
      {"FPEPSON1_GAVETA_FECHADAS", 1}, {"FPEPSON1_NAO_EXISTE=9", 1},    {"FPEPSON1_", 1},
      {"ECF_MODO_REDUCAO=1", 1},      {"OUTRA=1", 0},                  {nullptr, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcao != nullptr ? c.opcao : "(null)");
    EXPECT_EQ(ECFIF_tratou_argumento(c.opcao), c.resultado);
  }
  EXPECT_STREQ(FPEPSON1_unidade_do_item, "KG");
  EXPECT_EQ(FPEPSON1_gaveta_valores, 3);
  EXPECT_EQ(opcoes.multiplic, 2);
  EXPECT_EQ(opcoes.acerta_relogio, 1);
  EXPECT_EQ(opcoes.autent_vertical, 1);
  EXPECT_EQ(opcoes.autent_por_cima, 0);
  EXPECT_EQ(opcoes.regitem_1linha, 1);
  EXPECT_EQ(opcoes.proibe_barscan, 1);
  EXPECT_EQ(opcoes.largura_barscan, 5);
  EXPECT_EQ(opcoes.tipo_barscan, 0);
  EXPECT_EQ(opcoes.gaveta_fechada, 0);  // only the whole word sets it
  EXPECT_EQ(ECFIF_modo_reducao, 1);

  // A value that is no number, or past its type, is taken and leaves the
  // setting as it was: read as 0 or wrapped it would set another.
  for (const char* o : {"FPEPSON1_GAVETA=4294967299", "FPEPSON1_GAVETA=x", "FPEPSON1_MULTIPLIC=2x",
                        "FPEPSON1_MULTIPLIC=99999999999999999999", "FPEPSON1_PAPEL=-", "FPEPSON1_VELOC=38400.0"}) {
    SCOPED_TRACE(o);
    EXPECT_EQ(ECFIF_tratou_argumento(o), 1);
  }
  EXPECT_EQ(FPEPSON1_gaveta_valores, 3);
  EXPECT_EQ(opcoes.multiplic, 2);
  EXPECT_EQ(opcoes.papel, 0);
  EXPECT_EQ(opcoes.veloc, 0);

  // A unit longer than its field is refused, not cut into another unit.
  EXPECT_EQ(ECFIF_tratou_argumento("FPEPSON1_UNIDADE=LITROS"), 1);
  EXPECT_STREQ(FPEPSON1_unidade_do_item, "KG");
  EXPECT_STREQ(ECFIF_versao_da_biblioteca(), "ECFIF 1.15.2");
}

// The block descriptor and the line tables: k = 0 with an empty text clears
// the table, the last entry takes its text cut to the columns, an index
// outside the table or an unknown column count changes nothing; every change
// sets the changed bit.
TEST_F(Fpepson1, BlocoELinhas) {
  ECFIF_nvmem_desc* d = ECFIF_aponta_nvmem();
  ASSERT_EQ(d, &ECFIF_nvmem);
  EXPECT_EQ(d->bloco, static_cast<void*>(&bloco));
  EXPECT_EQ(d->tamanho, FPEPSON1_TAM_NVMEM);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(d->flags, 0);

  epson_guarda_linha(bloco.descritivas, 4, 3, "SEM COLUNAS");
  EXPECT_EQ(bloco.descritivas[3].usada, 0);
  EXPECT_EQ(d->flags, 0);

  FPEPSON1_colunas_ecf = 10;
  epson_guarda_linha(bloco.descritivas, 4, 3, "LINHA DESCRITIVA LONGA");
  EXPECT_EQ(bloco.descritivas[3].usada, 1);
  EXPECT_STREQ(bloco.descritivas[3].texto, "LINHA DESC");
  EXPECT_EQ(d->flags & 1, 1);

  d->flags = 0;
  epson_guarda_linha(bloco.descritivas, 4, 4, "FORA");
  epson_guarda_linha(bloco.descritivas, 4, -1, "FORA");
  EXPECT_EQ(d->flags, 0);

  FPEPSON1_colunas_ecf = 80;  // the line holds at most 50
  epson_guarda_linha(bloco.mensagens, 8, 1, std::string(60, 'm').c_str());
  EXPECT_EQ(std::string(bloco.mensagens[1].texto), std::string(50, 'm'));
  EXPECT_EQ(d->flags & 1, 1);

  d->flags = 0;
  epson_guarda_linha(bloco.descritivas, 4, 0, "");
  EXPECT_EQ(bloco.descritivas[3].usada, 0);
  EXPECT_EQ(bloco.descritivas[3].texto[0], 0);
  EXPECT_EQ(d->flags & 1, 1);

  d->flags = 0;
  epson_limpa_linhas(bloco.mensagens, 8);
  EXPECT_EQ(bloco.mensagens[1].usada, 0);
  EXPECT_EQ(d->flags & 1, 1);
}

// The identity goes out as two 42-character fields: characters 1-42 and
// 43-84 of the text; a short text leaves the second field empty; a leading
// '!' asks for expanded print; a null text sends nothing.
TEST_F(Fpepson1, IdentidadeDaAplicacao) {
  FPLOG_modo = kLogDetalhe;
  std::string texto;
  for (int i = 0; i < 100; ++i) texto += static_cast<char>('A' + i % 26);
  EXPECT_EQ(epson_id_aplicacao(texto.c_str()), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].command, 0x0A23);
  EXPECT_EQ(ecf.requests[0].extension, 0);
  EXPECT_EQ(ecf.requests[0].fields, (std::vector<std::string>{texto.substr(0, 42), texto.substr(42, 42)}));

  EXPECT_EQ(epson_id_aplicacao("LOJA \xC1GUA"), 0);
  ASSERT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(ecf.requests[1].fields, (std::vector<std::string>{"LOJA AGUA" + std::string(33, ' '), ""}));

  EXPECT_EQ(epson_id_aplicacao("!GRANDE"), 0);
  ASSERT_EQ(ecf.requests.size(), 3u);
  EXPECT_EQ(ecf.requests[2].fields[0], "\x1B\x05GRANDE" + std::string(34, ' '));

  EXPECT_EQ(epson_id_aplicacao(nullptr), FPEPSON1_ERRO_CAMPOS);
  EXPECT_EQ(ecf.requests.size(), 3u);

  ecf.standard.code = 0x0A24;
  EXPECT_EQ(epson_id_aplicacao("X"), 2);
  EXPECT_NE(log().find("id_aplicacao(X)."), std::string::npos);
}

}  // namespace

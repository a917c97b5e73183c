// The frame over its test brand: the exported data, the repetition table,
// the operations alike in every brand, the persistent block, the waits that
// yield to the POS, whole files and the COO-initial file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fplog.h"
#include "quadro2.hpp"
#include "quadro2_teste.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

using quadro2_teste::bloco;
using quadro2_teste::Quadro;
using Chamadas = std::vector<std::string>;

TEST_F(Quadro, DataAndAccessors) {
  EXPECT_EQ(ECFIF_maxtam_resposta, 512);
  EXPECT_EQ(sizeof ECFIF_retornado, 513u);
  EXPECT_EQ(ECFIF_aponta_retornado(), ECFIF_retornado);
  EXPECT_EQ(ECFIF_aponta_tam_retorno(), &ECFIF_tam_retorno);
  EXPECT_EQ(ECFIF_aponta_maxtam_resposta(), &ECFIF_maxtam_resposta);
  EXPECT_EQ(ECFIF_aponta_ultimo_comando(), &ECFIF_ultimo_comando);
  EXPECT_EQ(ECFIF_aponta_tam_resposta_ecf(), &ECFIF_tam_resposta_ecf);
  EXPECT_EQ(ECFIF_aponta_buffer_protocolo(), &ECFIF_buffer_protocolo);
  EXPECT_NE(ECFIF_buffer_protocolo, nullptr);
  EXPECT_STREQ(ECFIF_versao_da_biblioteca(), "ECFIF 9.9.9");
  ECFIF_nvmem_desc* d = ECFIF_aponta_nvmem();
  EXPECT_EQ(d->bloco, &bloco);
  EXPECT_EQ(d->tamanho, sizeof bloco);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(*QTESTE_aponta_tipo_relger(), 1);
  EXPECT_STREQ(QTESTE_aponta_unidade_do_item(), "UN");
}

// Each code runs its operation with the arguments kept in the block; a code
// without a row, or whose operation the driver lacks, runs nothing.
TEST_F(Quadro, RepeatRunsTheOperationOfItsCode) {
  quadro2::grava_int_no_bloco(quadro2::valores().bloco.rep_posicao, 3);
  quadro2::grava_int_no_bloco(quadro2::valores().bloco.rep_indice_cnf, 7);
  quadro2::copia_para_bloco(quadro2::valores().bloco.rep_valor, "150");
  quadro2::ecfaux_guarda_args_pagamento(2, "1000", "CARTAO", nullptr);
  quadro2::ecfaux_guarda_args_item("789", "ARROZ", "1000", "KG", "250", "T01");
  struct Caso {
    int codigo;
    Chamadas chamadas;
  };
  const Caso casos[] = {
      {0, {}},
      {5, {"canc_anterior()"}},
      {6, {"canc_cupom()"}},
      {7, {"canc_it_posic(3)"}},
      {8, {"desc_item_pos(3,150)"}},
      {19, {"forma_de_pagamento(2,1000,CARTAO,)"}},
      {20, {"guarda_subtotal((null))"}},
      {22, {"inicia_cnf(7)"}},
      {23, {"inicia_cf((null),(null),(null))"}},
      {28, {}},
      {29, {"registra_em_cnf(7,150)"}},
      {30, {"registra_item(789,ARROZ,1000,KG,250,T01)"}},
      {33, {"versao()"}},
      {34, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    r.chamadas.clear();
    quadro2::ecfaux_codigo_repete = c.codigo;
    EXPECT_EQ(ECFIF_repete(), 0);
    EXPECT_EQ(r.chamadas, c.chamadas);
  }
}

// A failed repetition can be repeated: the operation sets its code again.
TEST_F(Quadro, FailedRepeatKeepsItsCode) {
  r.resultado = 5;
  quadro2::ecfaux_codigo_repete = 23;
  EXPECT_EQ(ECFIF_repete(), 5);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 23);
  r.resultado = 0;
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 0);
}

TEST_F(Quadro, OperationsAlikeInEveryBrand) {
  EXPECT_EQ(ECFIF_envelope_suportado(), 0);
  EXPECT_EQ(ECFIF_final_nao_icms(), 15);
  EXPECT_EQ(ECFIF_canc_desconto(nullptr), 15);
  EXPECT_EQ(ECFIF_cancela("1"), 15);
  EXPECT_EQ(ECFIF_troco("100"), 0);
  EXPECT_EQ(ECFIF_suporta_id_consumidor(), 1);
  EXPECT_EQ(ECFIF_ajusta_carac('A'), 'A');
  EXPECT_EQ(ECFIF_ajusta_carac(0xE9), 'e');  // é
  EXPECT_EQ(ECFIF_le_info(ECFIF_retornado, 51), 15);  // the brand has no reader
  ECFIF_libera_memoria();
  std::string l = log();
  EXPECT_NE(l.find("final_nao_icms()..."), std::string::npos) << l;
  EXPECT_NE(l.find("final_nao_icms()=15."), std::string::npos);
  EXPECT_NE(l.find("canc_desconto((null))..."), std::string::npos);
  EXPECT_NE(l.find("cancela(1)"), std::string::npos);
  EXPECT_NE(l.find("suporta_id_consumidor()=1."), std::string::npos);
}

// A brand without memory readings or register files: the frame's entries
// answer 15, the counts are 0 and nothing is touched; the cheque back and
// the header answer alike in every brand.
TEST_F(Quadro, MemoryAndRegisterEntriesOverABrandWithout) {
  yvtest::write_file("alvo.txt", "x");
  int n = 9;
  EXPECT_EQ(ECFIF_mf_em_arq_por_data("alvo.txt", &n, "010124311224", 1), 15);
  EXPECT_EQ(n, 0);
  n = 9;
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("alvo.txt", &n, "000001000002"), 15);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ECFIF_AC1704_por_data("alvo.txt", nullptr, nullptr, 1, "01012024", "31122024"), 15);
  EXPECT_EQ(ECFIF_mf_le_por_data("010124311224"), 15);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "x");
  EXPECT_EQ(ECFIF_mf_aborta_leitura(), 15);
  struct {
    void* area = nullptr;
    int32_t tamanho = 0;
  } sessao;
  EXPECT_EQ(ECFIF_atocotepe_inicia(&sessao, 0), 15);
  EXPECT_EQ(ECFIF_atocotepe_gera(&sessao, const_cast<char*>("E07"), const_cast<char*>("alvo.txt"), 0), 15);
  EXPECT_EQ(sessao.area, nullptr);
  EXPECT_EQ(ECFIF_cabecalho(), 0);
  EXPECT_EQ(ECFCHQ_usa_verso_cheque("a", "b"), 61);
  EXPECT_EQ(ECFCHQ_imprime_verso_cheque("a", "b", "c"), 61);
  // Signing: the hook's refusal is 4; without a hook the file is moved.
  ECFIF_pfunc_assina_paf = [](const char*, const char*) { return 1; };
  EXPECT_EQ(ECFIF_assina_paf("alvo.txt", "final.txt"), 4);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "x");
  ECFIF_pfunc_assina_paf = nullptr;
  EXPECT_EQ(ECFIF_assina_paf("alvo.txt", "final.txt"), 0);
  EXPECT_EQ(yvtest::read_file("final.txt"), "x");
  EXPECT_EQ(ECFIF_assina_paf("alvo.txt", "final.txt"), 82);
  EXPECT_EQ(ECFIF_assina_paf(nullptr, "final.txt"), 2);
}

TEST_F(Quadro, ConsumerDataInTheBlock) {
  EXPECT_EQ(ECFIF_identifica_consumidor(1, "123.456.789-01 and more text"), 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(2, "JOSE"), 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(3, std::string(100, 'R').c_str()), 0);
  EXPECT_STREQ(bloco.cliente_cpf_cnpj, "123.456.789-01 and m");
  EXPECT_STREQ(bloco.cliente_nome, "JOSE");
  EXPECT_EQ(std::string(bloco.cliente_endereco), std::string(79, 'R'));
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
  EXPECT_EQ(ECFIF_identifica_consumidor(9, "X"), 0);
  EXPECT_STREQ(bloco.cliente_nome, "JOSE");
  EXPECT_EQ(ECFIF_identifica_consumidor(2, nullptr), 0);
  EXPECT_STREQ(bloco.cliente_nome, "");

  // The sale opens with the stored texts, the empty ones as null.
  EXPECT_EQ(ECFIF_inic_venda_txt("ignored"), 0);
  EXPECT_EQ(r.chamadas, Chamadas({"inicia_cf(123.456.789-01 and m,(null)," + std::string(79, 'R') + ")"}));
  EXPECT_EQ(ECFIF_identifica_consumidor(0, nullptr), 0);
  EXPECT_STREQ(bloco.cliente_cpf_cnpj, "");
  EXPECT_STREQ(bloco.cliente_endereco, "");
}

// This brand has the frame keep repetition code 23 itself.
TEST_F(Quadro, FailedSaleOpeningSetsItsCode) {
  r.resultado = 4;
  quadro2::ecfaux_codigo_repete = 9;
  EXPECT_EQ(ECFIF_inicio_venda(), 4);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 23);
}

TEST_F(Quadro, PromotionalLines) {
  QTESTE_colunas_ecf = 0;
  EXPECT_EQ(ECFIF_publicit(1, "ANTES DO MODELO"), 0);
  EXPECT_FALSE(quadro2::linha_usada(bloco.linhas_publicit[0], 1));
  EXPECT_EQ(ECFIF_nvmem.flags, 0);

  QTESTE_colunas_ecf = 10;
  EXPECT_EQ(ECFIF_publicit(1, "VOLTE SEMPRE AO MERCADO"), 0);
  EXPECT_EQ(ECFIF_publicit(7, "ULTIMA"), 0);
  EXPECT_EQ(ECFIF_publicit(8, "FORA"), 0);
  EXPECT_EQ(ECFIF_publicit(-1, "FORA"), 0);
  const unsigned char* t = bloco.linhas_publicit[0];
  EXPECT_TRUE(quadro2::linha_usada(t, 1));
  EXPECT_STREQ(quadro2::texto_da_linha(t, 1), "VOLTE SEMP");
  EXPECT_TRUE(quadro2::linha_usada(t, 7));
  EXPECT_FALSE(quadro2::linha_usada(t, 0));
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);

  // Index 0 with an empty (or null) text clears all eight.
  EXPECT_EQ(ECFIF_publicit(0, nullptr), 0);
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(quadro2::linha_usada(t, k)) << k;
  EXPECT_NE(log().find("publicit(0,(null))"), std::string::npos);
}

// A column count larger than the entry never writes past it.
TEST_F(Quadro, LineCutToItsEntry) {
  QTESTE_colunas_ecf = 200;
  quadro2::ecfaux_guarda_linha(bloco.linhas_descritivo[0], 4, 3, std::string(300, 'D').c_str());
  EXPECT_EQ(std::string(quadro2::texto_da_linha(bloco.linhas_descritivo[0], 3)), std::string(51, 'D'));
}

TEST_F(Quadro, SavedArgumentsCutToTheirWidths) {
  quadro2::ecfaux_guarda_args_item(std::string(20, '1').c_str(), std::string(300, 'A').c_str(), "12345678", "KGSX",
                                   std::string(20, '9').c_str(), "T01X");
  EXPECT_EQ(std::string(bloco.args_item.codigo), std::string(14, '1'));
  EXPECT_EQ(std::string(bloco.args_item.descricao), std::string(233, 'A'));
  EXPECT_STREQ(bloco.args_item.quantidade, "1234567");
  EXPECT_STREQ(bloco.args_item.unidade, "KGS");
  EXPECT_EQ(std::string(bloco.args_item.preco), std::string(13, '9'));
  EXPECT_STREQ(bloco.args_item.aliquota, "T01");
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
}

TEST_F(Quadro, ConsumerFormatting) {
  char cpf[21], nome[31], endereco[80];
  EXPECT_EQ(quadro2::ecfaux_formata_dados_cliente(cpf, nome, endereco, "1", std::string(40, 'N').c_str(), nullptr), 0);
  EXPECT_EQ(std::string(cpf), "1" + std::string(19, ' '));
  EXPECT_EQ(std::string(nome), std::string(30, 'N'));
  EXPECT_EQ(std::string(endereco), std::string(79, ' '));
  EXPECT_EQ(quadro2::ecfaux_formata_dados_cliente(cpf, nullptr, endereco, "1", "2", "3"), 2);
}

TEST_F(Quadro, ConfigurationReadOnce) {
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(r.chamadas, Chamadas({"le_configuracao()"}));
}

// A failed read leaves the defaults and is tried again next time.
TEST_F(Quadro, ConfigurationDefaultsOnFailure) {
  r.resultado_configuracao = 40;
  ECFIF_cfg.marca[0] = 'X';
  EXPECT_EQ(ECFIF_pega_configuracao(), 40);
  const auto* cfg = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  EXPECT_EQ(cfg[5], 40);
  EXPECT_EQ(cfg[6], 0);
  EXPECT_EQ(cfg[7], 1);
  EXPECT_EQ(cfg[8], '-');
  EXPECT_EQ(ECFIF_cfg.marca[0], 0);
  EXPECT_EQ(ECFIF_pega_configuracao(), 40);
  EXPECT_EQ(r.chamadas.size(), 2u);
}

TEST_F(Quadro, OnlyVersionKeepsItsCode) {
  r.resultado = 39;
  EXPECT_EQ(ECFIF_apenas_versao(), 39);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 33);
  r.resultado = 0;
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 0);
}

// The wait turns the scheduler hook until just over the time has passed on
// the clock; it never sleeps. 0 returns at once without a log line.
TEST_F(Quadro, WaitsTurnTheSchedulerHook) {
  yvrig::Clock relogio;
  static yvrig::Clock* atual;
  static int voltas;
  atual = &relogio;
  voltas = 0;
  FPSHARED_pfunc_escalador = [] {
    ++voltas;
    atual->advance_ms(1);
  };
  quadro2::ecfaux_ms_retardo(0);
  EXPECT_EQ(voltas, 0);
  EXPECT_EQ(log().find("retardo("), std::string::npos);
  quadro2::ecfaux_retardo(5);
  EXPECT_EQ(voltas, 5001);
  EXPECT_EQ(relogio.elapsed_us(), 5001000);
  std::string l = log();
  EXPECT_NE(l.find("retardo(5000ms)..."), std::string::npos) << l;
  EXPECT_NE(l.find("retardo()."), std::string::npos);

  // A clock set back an hour meanwhile does not stretch the wait.
  voltas = 0;
  FPSHARED_pfunc_escalador = [] {
    atual->advance_ms(++voltas == 10 ? -3600 * 1000 : 1);
  };
  quadro2::ecfaux_retardo(1);
  EXPECT_EQ(voltas, 1002);
}

TEST_F(Quadro, WholeFiles) {
  char buffer[16];
  std::strcpy(buffer, "lixo");
  EXPECT_EQ(quadro2::ecfaux_le_de_arquivo("falta.txt", buffer, 8), 83);
  EXPECT_STREQ(buffer, "");
  yvtest::write_file("a.txt", "um texto bem mais longo");
  EXPECT_EQ(quadro2::ecfaux_grava_em_arquivo("a.txt", "curto", 5), 0);
  EXPECT_EQ(yvtest::read_file("a.txt"), "curto");
  EXPECT_EQ(quadro2::ecfaux_le_de_arquivo("a.txt", buffer, 3), 0);
  EXPECT_STREQ(buffer, "cur");
  EXPECT_EQ(quadro2::ecfaux_grava_em_arquivo("nao/existe/a.txt", "x", 1), 82);
  std::string l = log();
  EXPECT_NE(l.find("le(falta.txt,8b):errno=2."), std::string::npos) << l;
  EXPECT_NE(l.find("gr(nao/existe/a.txt,1b):errno=2."), std::string::npos);
}

// The COO-initial file holds the printer's COO + 1 without leading zeros or
// line end, written only when missing; after a Z it holds COO + 2.
TEST_F(Quadro, CooInitialFile) {
  quadro2::ecfaux_garante_coo_inicial();
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "124");
  r.coo = "000500";
  quadro2::ecfaux_garante_coo_inicial();
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "124");
  char coo[7];
  EXPECT_EQ(quadro2::ecfaux_le_de_arquivo_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "124");
  EXPECT_EQ(quadro2::ecfaux_grava_coo_inicial_apos_z(), 0);
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "502");
  // A sum of zero becomes 1.
  r.coo = "0";
  EXPECT_EQ(quadro2::ecfaux_grava_coo_inicial(0), 0);
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "1");
  // A COO the printer did not give writes nothing.
  r.resultado_coo = 40;
  EXPECT_EQ(quadro2::ecfaux_grava_coo_inicial(1), 40);
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "1");
  EXPECT_NE(log().find("TSTCOOIN.TXT nao existe."), std::string::npos);
  // Nor one that is no number: empty, with other characters, past 64 bits
  // (it started the day at 1, or at its first digits).
  r.resultado_coo = 0;
  for (const char* c : {"", "12A4", "18446744073709551616"}) {
    SCOPED_TRACE(c);
    r.coo = c;
    EXPECT_EQ(quadro2::ecfaux_grava_coo_inicial(1), 30);
    EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "1");
  }
  r.coo = "18446744073709551614";
  EXPECT_EQ(quadro2::ecfaux_grava_coo_inicial(1), 0);
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "18446744073709551615");
}

// The binding through the brand: a function of the library, one it lacks.
TEST_F(Quadro, BindingThroughTheBrand) {
  void* f = nullptr;
  EXPECT_EQ(quadro2::marca().pega_funcao(&f, 0), 0);
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(quadro2::marca().pega_funcao(&f, 1), 20902);
  EXPECT_EQ(f, nullptr);
  EXPECT_NE(log().find("pega_funcao(,,4,LIBC,libc.so.6,1,nao_existe_em_libc)=20902."), std::string::npos);
  // The skeleton: session, binding, call, mapping.
  int valor = -1;
  EXPECT_EQ(quadro2::chama_fornecedor<std::size_t(const char*)>(
                0, [](auto strlen_) { return static_cast<int>(strlen_("")); }, &valor),
            0);
  EXPECT_EQ(valor, 0);
  r.sessao = 40;
  EXPECT_EQ(quadro2::chama_fornecedor<std::size_t(const char*)>(0, [](auto) { return 0; }), 40);
}

TEST_F(Quadro, ItemCountRetries) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000000);
  r.itens = {40, 40, 0};
  int n = 0;
  EXPECT_EQ(quadro2::ecfaux_le_numero_de_itens(&n), 0);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(r.chamadas.size(), 3u);
  using Aviso = std::pair<int, std::string>;
  EXPECT_EQ(r.avisos, std::vector<Aviso>({{3, "Lendo num. itens"}, {3, "Lendo num. itens"}, {0, ""}}));
  EXPECT_NE(log().find("executa_retentando[2/15]=40."), std::string::npos);

  r.chamadas.clear();
  r.itens = {40};
  EXPECT_EQ(quadro2::ecfaux_le_numero_de_itens(&n), 40);
  EXPECT_EQ(r.chamadas.size(), 15u);
}

TEST_F(Quadro, TaxRateTable) {
  ASSERT_EQ(quadro2::ecfaux_aloca_tabela_aliquotas(), 1);
  ASSERT_NE(quadro2::tabela_aliquotas_arquivo, nullptr);
  quadro2::tabela_aliquotas_arquivo[197] = 9;
  EXPECT_EQ(quadro2::ecfaux_aloca_tabela_aliquotas(), 1);
  EXPECT_EQ(quadro2::tabela_aliquotas_arquivo[197], 0);
  quadro2::ecfaux_libera_tabela_aliquotas();
  EXPECT_EQ(quadro2::tabela_aliquotas_arquivo, nullptr);
}

}  // namespace

// The entries around the readings over a brand without readings: the
// deferred reduction is only noted, the rest answer 15, and a reduction may
// be made when the brand cannot tell.
TEST_F(Quadro, ReadingEntriesWithoutTheBrandsOperations) {
  ECFIF_modo_reducao = 1;
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);
  EXPECT_EQ(quadro2::ecflocal_rz_adiada, 1);
  EXPECT_EQ(ECFIF_espera_terminar_reducao(), 15);
  EXPECT_EQ(quadro2::ecflocal_rz_adiada, 0);
  ECFIF_modo_reducao = 0;
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 15);
  EXPECT_EQ(ECFIF_espera_terminar_reducao(), 0);
  EXPECT_EQ(ECFIF_reducao_z_com_relat(), 15);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 32);
  EXPECT_EQ(ECFIF_leitura_x_com_relat(), 15);
  EXPECT_EQ(quadro2::ecfaux_codigo_repete, 27);
  EXPECT_EQ(ECFIF_leit_x_troca1(), 15);
  EXPECT_EQ(ECFIF_leit_x_troca2(), 15);
  uint64_t relogio = 0;
  EXPECT_EQ(ECFIF_le_datalida(nullptr), 2);
  EXPECT_EQ(ECFIF_le_datalida(&relogio), 15);
  EXPECT_EQ(ECFIF_entra_verao(), 15);
  EXPECT_EQ(ECFIF_sai_verao(), 15);
  EXPECT_EQ(ECFIF_pode_reduzir(), 1);
}

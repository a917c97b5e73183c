// The SiTef bridge over the scripted client library: the dialogue, configuration, start texts, the mode gate, PIN pad, pharmacy and direct calls, the log.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sitef.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// Plain global, because the hook takes no argument and so can't carry a fixture pointer. SetUp
// zeroes it, so the counts 3 and 4 in the payment dialogue are exact totals.
int g_escalador = 0;
void conta_escalador() { ++g_escalador; }

// Each test scripts the client library through lib (define sets a function's answers, "passos" the
// dialogue steps), drives the bridge with info and fiscal, then checks three things: the returned
// values, the journal of calls the library received, and the log files read back from disk. The
// tests share this state only through SetUp, which clears the script and the journal first.
class Sitef : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp at once and GoogleTest skips the test body, but TearDown still
  // runs. That is why info is value-initialised in its declaration: YCLISTF_info_destroi may then
  // get a record that YCLISTF_info_cria never touched.
  void SetUp() override {
    yvtest::log_base_here();
    ASSERT_TRUE(lib.carregado());
    lib.limpa();
    g_escalador = 0;
    YCLISTF_info_cria(&info);
    // This 64 comes back in the journal: the dialogue test expects it as the buffer size in the
    // ContinuaFuncaoSiTefInterativo calls.
    ASSERT_EQ(YCLISTF_mem_aloca(&info.texto, 64), 0);
    // The expected journal lines repeat these three values, and the log tests look for them
    // masked, so a change here has to be carried into those strings.
    YCLISTF_prepara_informacoes(&fiscal, "123456", "20261215", "184500");
  }
  void TearDown() override { YCLISTF_info_destroi(&info); }

  static std::string log() { return yvtest::read_folder("base/LGCLISTF"); }
  // The last call of the library's function, as the journal shows it.
  std::string ultima(const std::string& nome) const {
    // Stays empty when the function was never called, so a comparison with an expected line then
    // fails instead of matching an older call.
    std::string r;
    // The opening parenthesis is part of the match: without it "ConfiguraIntSiTefInterativo" would
    // also accept calls of "ConfiguraIntSiTefInterativoEx". The loop doesn't stop at a match, so
    // the last one wins.
    for (const auto& l : lib.chamadas())
      if (l.compare(0, nome.size() + 1, nome + "(") == 0) r = l;
    return r;
  }
  // Sets the mode with chmod after writing, so the result doesn't depend on the process umask. A
  // failed ASSERT here returns only from this helper; the calling test goes on with its failure
  // recorded.
  static void arquivo_de_chaves(const std::string& nome, mode_t modo) {
    yvtest::write_file(nome, "ChaveColeta=COLETAXY\nChaveAcesso=ACESSOZW\n");
    ASSERT_EQ(::chmod(nome.c_str(), modo), 0);
  }

  tecladosusb::Roteiro lib{"libclisitef.so"};
  YCLISTF_info info{};
  YCLISTF_informacoes fiscal{};
};

}  // namespace

// Pins the record layouts at build time: a change that alters one of these sizes stops the build
// here instead of shifting fields under callers compiled with the old layout.
static_assert(sizeof(YCLISTF_mem) == 16 && sizeof(YCLISTF_info) == 72 && sizeof(YCLISTF_informacoes) == 32);
// An odd size is only possible with byte alignment, so items in an array follow each other every
// 69 bytes with no padding.
static_assert(sizeof(YCLISTF_item_coleta) == 69);

// Commands 4 are answered inside the bridge (text saved, hook between the
// steps); the POS sees the dialogue once, at command 21, and its answer and
// code reach the library; a later 14 empties the saved text.
TEST_F(Sitef, ScriptedPaymentDialogue) {
  YCLISTF_programa_escalador(conta_escalador);
  // 10000 is the answer that keeps the dialogue going; with it the bridge enters the loop and
  // takes the steps scripted below.
  lib.define("IniciaFuncaoSiTefInterativo", "10000");
  // Steps are split by '|', and each holds result, command, field type, minimum, maximum and text.
  // "10000,21,3,1,20,Escolha" therefore becomes command 21, type 3, sizes 1 to 20 and the text
  // "Escolha" in info.
  lib.define("passos",
             "10000,4,-1,0,0,um|10000,4,-1,0,0,dois|10000,4,-1,0,0,tres|10000,21,3,1,20,Escolha|"
             "10000,14,-1,0,0,x|-41,0,0,0,0,");
  EXPECT_EQ(YCLISTF_inicia_funcao(&info, 3, "1000", &fiscal, "OP1", "{A}"), 10000);
  // Three calls fetch the command 4 steps and the fourth brings command 21, which ends the loop
  // and returns to the POS.
  EXPECT_EQ(lib.conta("ContinuaFuncaoSiTefInterativo"), 4);
  EXPECT_EQ(info.comando, 21);
  EXPECT_EQ(info.tipo_campo, 3);
  EXPECT_EQ(info.tamanho_minimo, 1);
  EXPECT_EQ(info.tamanho_maximo, 20);
  EXPECT_STREQ(info.texto.texto, "Escolha");
  // The size counts the terminator: seven letters plus one.
  EXPECT_EQ(info.texto.tamanho, 8);
  EXPECT_STREQ(info.texto_salvo.texto, "tres");
  // Once for each command 4 answered inside the bridge; command 21 goes to the POS and doesn't run
  // the hook.
  EXPECT_EQ(g_escalador, 3);
  EXPECT_EQ(lib.chamadas()[0], "IniciaFuncaoSiTefInterativo(3,\"1000\",\"123456\",\"20261215\",\"184500\",\"OP1\",\"{A}\")");
  // The first continuation has no earlier command to answer, so its fields are zero and its text
  // empty.
  EXPECT_EQ(lib.chamadas()[1], "ContinuaFuncaoSiTefInterativo(0,0,0,0,\"\",64,0)");

  // The POS answers by writing over the prompt in the same buffer; the next continuation sends
  // whatever stands there.
  std::strcpy(info.texto.texto, "2");
  EXPECT_EQ(YCLISTF_continua_funcao(&info, 7), -41);
  // Index 5 follows the start (0) and the four continuations of the first round (1 to 4). The call
  // carries the fields of command 21 back to the library, together with the answer "2" and the
  // caller's code 7.
  EXPECT_EQ(lib.chamadas()[5], "ContinuaFuncaoSiTefInterativo(21,3,1,20,\"2\",64,7)");
  EXPECT_STREQ(info.texto_salvo.texto, "");
  // Command 14 is also handled inside the bridge and adds one run; the closing -41 adds none.
  EXPECT_EQ(g_escalador, 4);
  EXPECT_EQ(YCLISTF_continua_funcao(nullptr, 0), YCLISTF_ARGUMENTO_INVALIDO);
}

// 16-bit sizes come back sign-extended; a result other than 10000 from the
// start never enters the loop.
TEST_F(Sitef, SizesAndImmediateResults) {
  lib.define("IniciaFuncaoSiTefInterativo", "10000|-5");
  lib.define("passos", "10000,30,-1,-2,40000,");
  EXPECT_EQ(YCLISTF_inicia_funcao(&info, 1, "", &fiscal, "", ""), 10000);
  EXPECT_EQ(info.tamanho_minimo, -2);
  // 40000 doesn't fit a signed 16-bit value and comes back as 40000 - 65536 = -25536.
  EXPECT_EQ(info.tamanho_maximo, static_cast<short>(40000));
  // Clears the journal as well as the script; otherwise the continuation made by the first start
  // would spoil the count of 0 below.
  lib.limpa();
  lib.define("IniciaFuncaoSiTefInterativo", "-5");
  EXPECT_EQ(YCLISTF_inicia_funcao(&info, 1, "", &fiscal, "", ""), -5);
  EXPECT_EQ(lib.conta("ContinuaFuncaoSiTefInterativo"), 0);
}

TEST_F(Sitef, ConfigurationCalls) {
  // Only stores the values. YCLISTF_configura sends them later, and of the two addresses the first
  // is the one that reaches the library.
  YCLISTF_salva_parametros("10.0.0.1", "10.0.0.2", 4096, "LOJA1234", "TERM6789", 3);
  EXPECT_EQ(YCLISTF_configura(&info), 0);
  EXPECT_EQ(ultima("ConfiguraIntSiTefInterativo"),
            "ConfiguraIntSiTefInterativo(\"10.0.0.1\",\"LOJA1234\",\"TERM6789\",0)");

  // The two characters form the version "42" in the text. A mode configuration also moves the call
  // to the Ex function, which takes one more argument.
  YCLISTF_salva_modo_config(3, '4', '2');
  EXPECT_EQ(YCLISTF_configura(&info), 0);
  EXPECT_EQ(ultima("ConfiguraIntSiTefInterativoEx"),
            "ConfiguraIntSiTefInterativoEx(\"10.0.0.1\",\"LOJA1234\",\"TERM6789\",0,"
            "\"[VersaoAutomacaoCielo=YELVANE 42]\")");

  YCLISTF_salva_modo_config(1, -1, -1);  // the characters stay
  // Shows how entries are read: names match in lower case and with blanks around '=', values go
  // out in the order of their numbers (01 before 03, though the file has them reversed), and
  // CONFIG20 is left out.
  yvtest::write_file("YCLISTF0.CFG", "CONFIG03=tres\nconfig01 = um\nCONFIG20=nunca\n");
  // The caller's own text goes last, after the version and the file's entries, all joined by ';'.
  EXPECT_EQ(YCLISTF_configura_ex(&info, "extra=1"), 0);
  EXPECT_EQ(ultima("ConfiguraIntSiTefInterativoEx"),
            "ConfiguraIntSiTefInterativoEx(\"10.0.0.1\",\"LOJA1234\",\"TERM6789\",0,\"[YELVANE 42];um;tres;extra=1\")");

  // The configuration answers through the dialogue like any function.
  lib.define("ConfiguraIntSiTefInterativoEx", "10000");
  // The command 4 step is answered inside the bridge, so the caller gets only the final 0 and
  // finds "ok" in the saved text.
  lib.define("passos", "10000,4,-1,0,0,ok|0,0,0,0,0,");
  EXPECT_EQ(YCLISTF_configura(&info), 0);
  EXPECT_STREQ(info.texto_salvo.texto, "ok");
}

// The start text gets the PIN-pad entries when the code is configured for
// them; the keys come from the owner-only key file, and never reach the log.
TEST_F(Sitef, StartParameterCompletion) {
  arquivo_de_chaves("chaves.txt", 0600);
  // Lists the codes whose start text is completed. Among them only 310 also gets the port entry in
  // the cases below; 300 and 1234 get just the keys.
  yvtest::write_file("YCLISTF0.CFG",
                     "CHAVEPINPAD=300,310,-1234\nPortaPinPadCB=COM3\nArquivoChavesPinPad=chaves.txt\n");
  YCLISTF_log_muda_opcoes(1);
  const std::string chaves = "ChaveColetaTelefonePinPad=COLETAXY;ChaveAcessoColetaTelefonePinPad=ACESSOZW;";
  struct Caso {
    int funcao;
    const char* parametros;
    std::string esperado;
  };
  // In the first case the bracket group is kept and closed with ';', the letters outside the
  // groups (x, y, z) are dropped, and the entries go in before the closing brace. The ';' after
  // existing content is added only when needed: "{B}" gets one, "{B;}" doesn't get a second, and
  // "{}" starts directly with the entries. Code 999 isn't listed, so its text passes unchanged,
  // stray x included.
  const Caso casos[] = {
      {310, "x[A]y{B}z", "[A];{B;PortaPinPadCB=COM3;" + chaves + "}"},
      {310, "{B;}", "{B;PortaPinPadCB=COM3;" + chaves + "}"},
      {310, "{}", "{PortaPinPadCB=COM3;" + chaves + "}"},
      {300, "[A]", "[A];{" + chaves + "}"},
      {1234, "", "{" + chaves + "}"},  // "-1234" lists 1234
      {999, "x[A]{B}", "x[A]{B}"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.parametros);
    YCLISTF_inicia_funcao(&info, c.funcao, "", &fiscal, "", c.parametros);
    EXPECT_EQ(ultima("IniciaFuncaoSiTefInterativo"),
              "IniciaFuncaoSiTefInterativo(" + std::to_string(c.funcao) +
                  ",\"\",\"123456\",\"20261215\",\"184500\",\"\",\"" + c.esperado + "\")");
  }
  const std::string l = log();
  // The log shows the text as the caller gave it, and "(*)" marks that it was completed. This lets
  // a maintainer see that entries were added without seeing the keys.
  EXPECT_NE(l.find("\"x[A]y{B}z\"(*))..."), std::string::npos);
  // No mark for the unlisted code 999, whose text went out as it came.
  EXPECT_NE(l.find("\"x[A]{B}\")..."), std::string::npos);
  EXPECT_EQ(l.find("COLETAXY"), std::string::npos);
  EXPECT_EQ(l.find("ACESSOZW"), std::string::npos);
  EXPECT_EQ(l.find("ChaveColetaTelefonePinPad"), std::string::npos);

  // -1234 is never a listed code; only the port entry goes in for it.
  YCLISTF_corresp_bancario(&info, &fiscal, "OP", "abc");
  // "abc" has neither a bracket nor a brace group, so nothing of it survives and the braces hold
  // only the port entry.
  EXPECT_EQ(ultima("CorrespondenteBancarioSiTefInterativo"),
            "CorrespondenteBancarioSiTefInterativo(\"123456\",\"20261215\",\"184500\",\"OP\",\"{PortaPinPadCB=COM3;}\")");
}

// A key file that others may read, or a link to one, gives empty keys.
TEST_F(Sitef, UnsafeKeyFileGivesEmptyKeys) {
  arquivo_de_chaves("aberto.txt", 0644);
  // The link's target has the accepted mode 0600, so the empty keys for elo.txt can only come from
  // its being a link.
  arquivo_de_chaves("seguro.txt", 0600);
  fs::create_symlink("seguro.txt", "elo.txt");
  // falta.txt is never created: an absent file ends the same way as a refused one.
  for (const char* arquivo : {"aberto.txt", "elo.txt", "falta.txt"}) {
    SCOPED_TRACE(arquivo);
    yvtest::write_file("YCLISTF0.CFG", std::string("CHAVEPINPAD=5\nArquivoChavesPinPad=") + arquivo + "\n");
    YCLISTF_inicia_funcao(&info, 5, "", &fiscal, "", "");
    // Both entries stay in the text with empty values, and the start still reaches the library.
    EXPECT_NE(ultima("IniciaFuncaoSiTefInterativo")
                  .find("{ChaveColetaTelefonePinPad=;ChaveAcessoColetaTelefonePinPad=;}"),
              std::string::npos);
  }
}

// Outside mode 2 every operation that would reach the library answers 1 and
// the library sees nothing.
TEST_F(Sitef, ModeGate) {
  YCLISTF_muda_modo(0);
  EXPECT_EQ(YCLISTF_pega_modo(), 0);
  // The default is reported independently of the current mode: it stays 2 after the switch to 0.
  EXPECT_EQ(YCLISTF_mod_default(), 2);
  char buf[32];
  int n = 0;
  YCLISTF_item_coleta item{};
  YCLISTF_resposta_coleta slots[2];
  // Wrapping the calls as functions returning long lets one loop check them all against 1.
  // YCLISTF_finaliza_ex answers 0 when gated, so its entry adds 1 to fit. A new operation that
  // reaches the library belongs in this list.
  const std::vector<std::function<long()>> ops = {
      [&] { return YCLISTF_configura(&info); },
      [&] { return YCLISTF_configura_ex(&info, "x"); },
      [&] { return YCLISTF_inicia_funcao(&info, 1, "", &fiscal, "", ""); },
      [&] { return YCLISTF_corresp_bancario(&info, &fiscal, "", ""); },
      [&] { return YCLISTF_inicia_auto_atend(&info, 1, "", &fiscal, "", "", ""); },
      [&] { return YCLISTF_continua_funcao(&info, 0); },
      [&] { return YCLISTF_finaliza_ex(&info, 1, &fiscal, "x") + 1; },
      [&] { return YCLISTF_conecta(0); },
      [&] { return YCLISTF_le_cartao(&info, "m"); },
      [&] { return YCLISTF_le_senha(&info, "m"); },
      [&] { return YCLISTF_texto_pin(&info, "m"); },
      [&] { return YCLISTF_le_sim_ou_nao("m"); },
      [&] { return static_cast<long>(YCLISTF_ha_pinpad()); },
      [&] { return YCLISTF_valida_barscanra(&info, "1", &n); },
      [&] { return YCLISTF_coleta_opc_campos(&info, 1, &item, 0); },
      [&] { return YCLISTF_trata_pinpad_A(&info, "t"); },
      [&] { return YCLISTF_trata_pinpad_B(buf, 10, "d"); },
      [&] { return YCLISTF_porta_do_pin(1); },
      [&] { return YCLISTF_velocidade_do_pin(8); },
      [&] { return YCLISTF_consulta_produto_farmpopular(&info, &fiscal, "", "", "", ""); },
      [&] { return YCLISTF_vidalink_consulta_produto(&info, &fiscal, "", "", ""); },
      [&] { return YCLISTF_vidalink_guarda_para_vender_produto(&info, 1, "", 2, ""); },
      [&] { return YCLISTF_vidalink_vende_produto(&info, &fiscal, "", "", 1); },
      [&] { return YCLISTF_vidalink_guarda_para_cancelar_produto(&info, 1, "", 2); },
      [&] { return YCLISTF_vidalink_cancela_venda(&info, 1, 2, &fiscal, "", "", &fiscal, ""); },
      [&] { return YCLISTF_ConsultaQtdeDescontoSocioTorcedor(&info, "", 1, "", ""); },
      [&] { return YCLISTF_RemoveDescontoSocioTorcedor(&info, "", 1); },
      [&] { return YCLISTF_RegistraDescontoSocioTorcedorSequencial(&info, "", "", "", "", "", "", 1); },
      [&] { return YCLISTF_envia_recebe_sitef_direto(1, 2, 3, "", 0, buf, 8, &n, 0, &fiscal, "", 0); },
      [&] { return YCLISTF_obtem_versao(buf, 10); },
  };
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i](), 1) << "operation " << i;
  // Its answer isn't looked at; the empty journal below is what shows that it was stopped too.
  YCLISTF_finaliza_funcao(&info, 1, &fiscal, nullptr);
  // This 1 is the number of slots filled ("ABC" from "0203ABC"), not the gate's answer.
  EXPECT_EQ(YCLISTF_coleta_extrai("0203ABC", slots, 2), 1);  // no library call: not gated
  // One check covers all the operations above: a single call that slipped through would leave text
  // in the journal.
  EXPECT_EQ(lib.texto(), "");
}

TEST_F(Sitef, TextBuffers) {
  YCLISTF_mem m;
  YCLISTF_mem_cria(&m);
  ASSERT_EQ(YCLISTF_mem_aloca(&m, 100), 0);
  // A request smaller than the current capacity must neither move nor shrink the buffer, so
  // pointers already taken from it remain good.
  char* antes = m.texto;
  EXPECT_EQ(YCLISTF_mem_aloca(&m, 50), 0);
  EXPECT_EQ(m.texto, antes);
  EXPECT_EQ(m.capacidade, 100);
  EXPECT_EQ(YCLISTF_mem_aloca(&m, 200), 0);
  EXPECT_EQ(m.capacidade, 200);
  EXPECT_EQ(YCLISTF_mem_guarda_texto(&m, "abc"), 0);
  EXPECT_EQ(m.tamanho, 4);
  YCLISTF_mem_destroi(&m);
  // A destroyed record can be allocated again without another YCLISTF_mem_cria.
  EXPECT_EQ(YCLISTF_mem_aloca(&m, 2), 0);
  EXPECT_EQ(YCLISTF_mem_mais_um(&m, 'a'), 0);
  EXPECT_EQ(YCLISTF_mem_mais_um(&m, 'b'), 0);
  // Appending doesn't reserve a place for a terminator: 'a' and 'b' use up the capacity of 2, and
  // the third character is refused with 15.
  EXPECT_EQ(YCLISTF_mem_mais_um(&m, 'c'), 15);
  EXPECT_EQ(YCLISTF_mem_deixa_vazio(&m), 0);
  // An empty text still has size 1, its terminator.
  EXPECT_EQ(m.tamanho, 1);
  // A null record and a negative size both answer 3.
  EXPECT_EQ(YCLISTF_mem_aloca(nullptr, 1), 3);
  EXPECT_EQ(YCLISTF_mem_aloca(&m, -1), 3);
  YCLISTF_mem_destroi(&m);
  EXPECT_EQ(m.texto, nullptr);
}

TEST_F(Sitef, FinishCalls) {
  // The text chooses the library function: empty gives FinalizaTransacaoSiTefInterativo, while
  // "X=1" in the next call gives FinalizaFuncaoSiTefInterativo with the text as an extra argument.
  YCLISTF_finaliza_funcao(&info, 1, &fiscal, "");
  YCLISTF_finaliza_ex(&info, 0, &fiscal, "X=1");
  // The confirmation is passed as 16 bits: 65537 - 65536 = 1.
  YCLISTF_finaliza_transacao(&info, 65537, &fiscal);
  const auto c = lib.chamadas();
  // Fatal on purpose, since the lines below index three entries.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "FinalizaTransacaoSiTefInterativo(1,\"123456\",\"20261215\",\"184500\")");
  EXPECT_EQ(c[1], "FinalizaFuncaoSiTefInterativo(0,\"123456\",\"20261215\",\"184500\",\"X=1\")");
  EXPECT_EQ(c[2], "FinalizaTransacaoSiTefInterativo(1,\"123456\",\"20261215\",\"184500\")");
}

// Items: count cut to five, minimum raised to 4, maximum cut to 12, texts
// padded to 32 and 16, the mask part with '@' as 'x' padded to 16.
TEST_F(Sitef, DataCollectionInput) {
  YCLISTF_item_coleta itens[7] = {};
  for (auto& i : itens) {
    // Both limits lie outside the accepted 4 to 12, so these items go out as "0412".
    i.minimo = 2;
    i.maximo = 20;
    std::strcpy(i.mensagem, "Telefone");
    std::strcpy(i.segundo, "DDD");
  }
  // The limits are adjusted separately and not compared with each other: 13 is lowered to 12 and 5
  // stays, giving "1205".
  itens[1].minimo = 13;
  itens[1].maximo = 5;
  std::strcpy(itens[1].mascara, "(@@)");
  std::strcpy(itens[2].mascara, "(@@)");
  YCLISTF_log_muda_opcoes(1);
  lib.define("ObtemDadoPinPadEx", "10000");
  lib.define("passos", "0,0,0,0,0,");
  // The collection call takes both keys from the key file, and no CHAVEPINPAD list is needed for
  // it.
  arquivo_de_chaves("chaves.txt", 0600);
  yvtest::write_file("YCLISTF0.CFG", "ArquivoChavesPinPad=chaves.txt\n");
  EXPECT_EQ(YCLISTF_coleta_opc_campos(&info, 5, itens, 1), 0);
  // "Telefone" has 8 characters and gets 24 blanks to reach 32; "DDD" has 3 and gets 13 to reach
  // 16.
  const std::string item = "Telefone" + std::string(24, ' ') + "DDD" + std::string(13, ' ');
  const std::string mascara = "|(xx)" + std::string(12, ' ');
  // "05" is the item count; each item then has two digits of minimum, two of maximum and the
  // padded texts. Only items 1 and 2 have a mask, and the others get no '|' part at all rather
  // than a blank one.
  const std::string entrada = "05" + ("0412" + item) + ("1205" + item + mascara) + ("0412" + item + mascara) +
                              ("0412" + item) + ("0412" + item);
  EXPECT_EQ(ultima("ObtemDadoPinPadEx"), "ObtemDadoPinPadEx(\"ACESSOZW\",\"COLETAXY\",\"" + entrada + "\")");
  // The scripted 10000 enters the loop and the single step ends it with 0.
  EXPECT_EQ(lib.conta("ContinuaFuncaoSiTefInterativo"), 1);

  // Without flag 0 no mask is sent; item lines only with option bit 1.
  YCLISTF_log_muda_opcoes(3);
  YCLISTF_coleta_opc_campos(&info, 1, &itens[1], 0);
  EXPECT_EQ(ultima("ObtemDadoPinPadEx"), "ObtemDadoPinPadEx(\"ACESSOZW\",\"COLETAXY\",\"011205" + item + "\")");
  const std::string l = log();
  // The item line shows what the caller passed, so it has 13-5 where the library received 1205,
  // and the mask although none was sent.
  EXPECT_NE(l.find("colet[1/1]:13-5 \"Telefone\" \"DDD\" \"(@@)\""), std::string::npos);
  // The five-item call ran with options 1, before bit 1 was set, so it left no item lines.
  EXPECT_EQ(l.find("colet[1/5]"), std::string::npos);
  EXPECT_NE(l.find("ObtemDadoPinPadEx"), std::string::npos);
  EXPECT_EQ(l.find("ACESSOZW"), std::string::npos);

  // Six items are more than the PIN pad takes: nothing is asked, where
  // they were cut to the first five.
  const int antes = lib.conta("ObtemDadoPinPadEx");
  EXPECT_EQ(YCLISTF_coleta_opc_campos(&info, 6, itens, 1), YCLISTF_ARGUMENTO_INVALIDO);
  EXPECT_EQ(lib.conta("ObtemDadoPinPadEx"), antes);
}

// The fiscal data and the link's ids reach SiTef whole or not at all: a
// receipt past 15 characters, a date past 8, a time past 6 leave the record
// empty (null answered); a store or terminal id past 8 characters, a host
// past 180, leave the link's texts empty; they were cut to another
// receipt, terminal or store.
TEST_F(Sitef, TextosQueNaoCabem) {
  YCLISTF_informacoes f{};
  // Exactly 15 characters still fit, and success answers the address of the caller's own record.
  EXPECT_EQ(YCLISTF_prepara_informacoes(&f, "123456789012345", "20261215", "184500"), &f);
  EXPECT_STREQ(f.cupom, "123456789012345");
  // Each row breaks just one field: 16 characters of receipt, 10 of date, 8 of time. All three
  // fields must end empty, including those that would fit and those filled by the successful call
  // above.
  for (const auto& c : {std::array<const char*, 3>{"1234567890123456", "20261215", "184500"},
                        std::array<const char*, 3>{"1", "2026-12-15", "184500"},
                        std::array<const char*, 3>{"1", "20261215", "18:45:00"}}) {
    SCOPED_TRACE(c[0] + std::string(" ") + c[1] + " " + c[2]);
    EXPECT_EQ(YCLISTF_prepara_informacoes(&f, c[0], c[1], c[2]), nullptr);
    EXPECT_STREQ(f.cupom, "");
    EXPECT_STREQ(f.data, "");
    EXPECT_STREQ(f.hora, "");
  }
  // Good values are saved and seen in a call first, so the empty texts in the loop show that a
  // refused save also discards the earlier link.
  YCLISTF_salva_parametros("10.0.0.1", "", 4096, "LOJA1234", "TERM6789", 3);
  EXPECT_EQ(YCLISTF_configura(&info), 0);
  EXPECT_EQ(ultima("ConfiguraIntSiTefInterativo"),
            "ConfiguraIntSiTefInterativo(\"10.0.0.1\",\"LOJA1234\",\"TERM6789\",0)");
  for (const auto& c : {std::array<std::string, 3>{"10.0.0.1", "LOJA12345", "TERM6789"},
                        std::array<std::string, 3>{"10.0.0.1", "LOJA1234", "TERM67890"},
                        std::array<std::string, 3>{std::string(181, 'h'), "LOJA1234", "TERM6789"}}) {
    SCOPED_TRACE(c[1] + " " + c[2]);
    YCLISTF_salva_parametros(c[0].c_str(), "", 4096, c[1].c_str(), c[2].c_str(), 3);
    // Configuration still calls the library and answers its 0; the refusal shows only in the empty
    // texts.
    EXPECT_EQ(YCLISTF_configura(&info), 0);
    EXPECT_EQ(ultima("ConfiguraIntSiTefInterativo"), "ConfiguraIntSiTefInterativo(\"\",\"\",\"\",0)");
  }
}

TEST_F(Sitef, DataCollectionAnswer) {
  struct Caso {
    const char* resposta;
    int max;
    int cheios;
  };
  // An answer is a two-digit item count, then a two-digit length and the text for each item:
  // "0203ABC05DEFGH" gives "ABC" and "DEFGH". Filling stops at the count ("01") or at the number
  // of slots (max 1). Nothing is filled when the length is 13, although 13 letters follow, when
  // "05" promises more than the three letters left, when no item follows the count, or when the
  // count isn't numeric.
  const Caso casos[] = {{"0203ABC05DEFGH", 4, 2}, {"0213ABCDEFGHIJKLM", 4, 0}, {"05", 4, 0},   {"0203ABC05DEFGH", 1, 1},
                        {"0103ABC05DEFGH", 4, 1}, {"0205ABC", 4, 0},           {"X2", 4, 0},   {"", 4, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    YCLISTF_resposta_coleta slots[4] = {};
    EXPECT_EQ(YCLISTF_coleta_extrai(c.resposta, slots, c.max), c.cheios);
    if (c.cheios >= 1) {
      EXPECT_STREQ(slots[0], "ABC");
    }
    if (c.cheios >= 2) {
      EXPECT_STREQ(slots[1], "DEFGH");
    }
  }
  // Null text gives 0 before the null slots matter.
  EXPECT_EQ(YCLISTF_coleta_extrai(nullptr, nullptr, 4), 0);
}

TEST_F(Sitef, CardAndPinPadCalls) {
  // The Latin-1 byte for a-tilde goes out as plain 'a' and the message is cut, leaving 39
  // characters that end at "e".
  EXPECT_EQ(YCLISTF_le_cartao(&info, "Passe o cart\xE3o por favor, com cuidado e sem pressa"), 0);
  EXPECT_EQ(ultima("LeCartaoInterativo"), "LeCartaoInterativo(\"Passe o cartao por favor, com cuidado e\")");
  // Unlike the start functions, a 10000 from this call goes straight to the caller and no
  // continuation follows.
  lib.define("LeSimNaoPinPad", "10000");
  EXPECT_EQ(YCLISTF_le_sim_ou_nao("Confirma?"), 10000);  // no loop
  EXPECT_EQ(lib.conta("ContinuaFuncaoSiTefInterativo"), 0);
  // Answers split by '|' are used one per call. Only 1 counts as a PIN pad being present; the 2
  // becomes 0.
  lib.define("VerificaPresencaPinPad", "1|2");
  EXPECT_EQ(YCLISTF_ha_pinpad(), 1);
  EXPECT_EQ(YCLISTF_ha_pinpad(), 0);

  // A value the library isn't scripted to give, so an unwanted write to the output would show.
  int tipo = 99;
  lib.define("ValidaCampoCodigoEmBarras.tipo", "-1");
  lib.define("ValidaCampoCodigoEmBarras", "5|0");
  YCLISTF_valida_barscanra(&info, "789", &tipo);
  EXPECT_EQ(tipo, 99);  // only a valid code gives its type
  EXPECT_EQ(YCLISTF_valida_barscanra(&info, "789", &tipo), 0);
  // The type is read as an unsigned 16-bit value, so the scripted -1 arrives as 65535.
  EXPECT_EQ(tipo, 65535);
  EXPECT_EQ(YCLISTF_pin_pega_porta(), 1);
  EXPECT_EQ(YCLISTF_pin_pega_veloc(), 8);
  YCLISTF_pin_muda_porta(3);
  EXPECT_EQ(YCLISTF_pin_pega_porta(), 3);
}

// A null buffer only clears the context: the extension was never opened.
TEST_F(Sitef, SecondHalfWithoutBufferOpensNothing) {
  const std::string extensao = yvtest::libdir() + "/libsitefseg.so";
  const unsigned char bloco[80] = {1, 2, 3};
  // Preparing only records the path and the data; the extension isn't opened until
  // YCLISTF_trata_pinpad_B needs it.
  ASSERT_EQ(YCLISTF_pin_prepara_seguranca(extensao.c_str(), "SEGREDO", "4111111111111111", bloco), 0);
  EXPECT_EQ(YCLISTF_trata_pinpad_B(nullptr, 0, "d"), 0);
  // RTLD_NOLOAD loads nothing itself and gives a handle only for a library already in the process,
  // so null proves the extension was not opened.
  EXPECT_EQ(dlopen(extensao.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  char saida[8];
  EXPECT_EQ(YCLISTF_trata_pinpad_B(saida, 8, "d"), YCLISTF_SEM_CONTEXTO);  // cleared
}

TEST_F(Sitef, SecurePasswordCapture) {
  tecladosusb::Roteiro ext{"libsitefseg.so"};
  ASSERT_TRUE(ext.carregado());
  const std::string extensao = yvtest::libdir() + "/libsitefseg.so";
  unsigned char bloco[80];
  // Fills all 80 bytes and leaves no terminator, so the block's length has to come from its fixed
  // size. The repeated letter is also easy to search for in the log.
  std::memset(bloco, 'B', sizeof bloco);
  YCLISTF_log_muda_opcoes(1);

  // Without a prepared context the first half stops before the library is asked for anything.
  EXPECT_EQ(YCLISTF_trata_pinpad_A(&info, "t"), YCLISTF_SEM_CONTEXTO);
  EXPECT_EQ(lib.conta("LeSenhaInterativo"), 0);
  ASSERT_EQ(YCLISTF_pin_prepara_seguranca(extensao.c_str(), "SEGREDO", "4111111111111111", bloco), 0);
  EXPECT_EQ(YCLISTF_trata_pinpad_A(&info, "t"), 0);
  EXPECT_EQ(ultima("LeSenhaInterativo"), "LeSenhaInterativo(\"" + std::string(80, 'B') + "\")");

  struct Caso {
    const char* status;
    const char* resultado;
    int tamanho;
    long esperado;
    const char* saida;
  };
  // The result is a two-digit length and the password. The room excludes the terminator: five
  // characters fit in 5, but 4 gives 6621. Length 29 is also refused with room for 40, the text
  // holding only 28 letters. A length that is absent or not numeric gives 6620. Numeric error
  // statuses add to 6612, so "03" gives 6615 and "07" gives 6619, while "3X" gives 6612 itself.
  const Caso casos[] = {
      {"00", "05ABCDE", 8, 0, "ABCDE"},  {"00", "05ABCDE", 5, 0, "ABCDE"}, {"00", "05ABCDE", 4, 6621, ""},
      {"00", "29" "ABCDEFGHIJKLMNOPQRSTUVWXYZAB", 40, 6621, ""},          {"00", "A5ABCDE", 8, 6620, ""},
      {"3X", "", 8, 6612, ""},           {"03", "", 8, 6615, ""},          {"07", "", 8, 6619, ""},
      {"00", "", 8, 6620, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.status) + " " + c.resultado);
    // Needed in each turn, because the second half uses up the context whether it succeeds or
    // fails; the repeated call below checks that.
    ASSERT_EQ(YCLISTF_pin_prepara_seguranca(extensao.c_str(), "SEGREDO", "4111111111111111", bloco), 0);
    ext.define("status", c.status);
    ext.define("resultado", c.resultado);
    // Room for the largest size used, 40, plus the terminator.
    char saida[41] = "";
    EXPECT_EQ(YCLISTF_trata_pinpad_B(saida, c.tamanho, "DADOS"), c.esperado);
    EXPECT_STREQ(saida, c.saida);
    EXPECT_EQ(YCLISTF_trata_pinpad_B(saida, c.tamanho, "DADOS"), YCLISTF_SEM_CONTEXTO);
  }
  // The extension gets the data, the block and the key; the card number isn't among its arguments.
  EXPECT_EQ(ext.chamadas()[0], "SEObtemSenhaClienteDireto(\"DADOS\",\"" + std::string(80, 'B') + "\",\"SEGREDO\")");

  // A missing extension, and a library without the function.
  const std::string sem_funcao = yvtest::libdir() + "/libclisitef.so";
  char saida[8];
  // A path that can't be opened is still accepted here; the error comes from the second half.
  ASSERT_EQ(YCLISTF_pin_prepara_seguranca("./falta.so", "S", "C", bloco), 0);
  EXPECT_EQ(YCLISTF_trata_pinpad_B(saida, 8, "d"), YCLISTF_ERRO_ABRE_EXTENSAO);
  // The client library does load but lacks the symbol, which separates a failed lookup from a
  // failed open.
  ASSERT_EQ(YCLISTF_pin_prepara_seguranca(sem_funcao.c_str(), "S", "C", bloco), 0);
  EXPECT_EQ(YCLISTF_trata_pinpad_B(saida, 8, "d"), YCLISTF_ERRO_FUNCAO_EXTENSAO);
  EXPECT_EQ(YCLISTF_pin_prepara_seguranca(nullptr, "S", "C", bloco), 3);

  // The log keeps what helps to find a fault (status, length, path, function name) and none of the
  // key, block or card number.
  const std::string l = log();
  EXPECT_NE(l.find("Biblioteca retornou \"3X\"."), std::string::npos);
  EXPECT_NE(l.find("Biblioteca retornou tamanho(29) errado."), std::string::npos);
  EXPECT_NE(l.find("Falha ao carregar \"./falta.so\""), std::string::npos);
  EXPECT_NE(l.find("nao contem \"SEObtemSenhaClienteDireto\""), std::string::npos);
  EXPECT_EQ(l.find("SEGREDO"), std::string::npos);
  EXPECT_EQ(l.find("BBBBBBBB"), std::string::npos);
  EXPECT_EQ(l.find("4111111111111111"), std::string::npos);
}

TEST_F(Sitef, PharmacyAndFanClubArguments) {
  lib.define("IniciaFuncaoSiTefInterativoConsultaPBM", "10000");
  lib.define("passos", "10000,21,-1,0,0,Produto");
  // The library's argument order differs from the bridge's: B and C go first, then the fiscal
  // data, then A and D.
  EXPECT_EQ(YCLISTF_consulta_produto_farmpopular(&info, &fiscal, "A", "B", "C", "D"), 10000);
  EXPECT_EQ(ultima("IniciaFuncaoSiTefInterativoConsultaPBM"),
            "IniciaFuncaoSiTefInterativoConsultaPBM(\"B\",\"C\",\"123456\",\"20261215\",\"184500\",\"A\",\"D\")");
  YCLISTF_informacoes venda;
  // Values unlike those of fiscal, so the journal shows which record fills which place. Of the
  // sale only receipt and date are passed, while the cancellation also sends its time.
  YCLISTF_prepara_informacoes(&venda, "99", "20261201", "101010");
  YCLISTF_vidalink_cancela_venda(&info, 65537, -1, &venda, "TA", "TB", &fiscal, "TC");
  EXPECT_EQ(ultima("IniciaFuncaoSiTefInterativoCancelamentoVidalink"),
            "IniciaFuncaoSiTefInterativoCancelamentoVidalink(1,-1,\"99\",\"20261201\",\"TA\",\"TB\",\"123456\","
            "\"20261215\",\"184500\",\"TC\")");
  // Passed as 16 bits: 70000 - 65536 = 4464.
  YCLISTF_vidalink_vende_produto(&info, &fiscal, "A", "B", 70000);
  EXPECT_EQ(ultima("IniciaFuncaoSiTefInterativoVendaVidalink"),
            "IniciaFuncaoSiTefInterativoVendaVidalink(\"B\",4464,\"123456\",\"20261215\",\"184500\",\"A\")");
  // Too large for 32 bits, so it shows that the value travels whole as a long.
  YCLISTF_RegistraDescontoSocioTorcedorSequencial(&info, "a", "b", "c", "d", "e", "f", 1234567890123L);
  EXPECT_EQ(ultima("RegistraDescontoSocioTorcedorSequencial"),
            "RegistraDescontoSocioTorcedorSequencial(\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",1234567890123)");
}

TEST_F(Sitef, DirectExchange) {
  YCLISTF_log_muda_opcoes(1);
  // One byte more than the room of 8 passed below, for the terminator the bridge writes.
  char rx[9];
  std::memset(rx, 'Q', sizeof rx);
  int status = -7;
  lib.define("EnviaRecebeSiTefDireto", "0");
  lib.define("EnviaRecebeSiTefDireto.status", "-3");
  // With a transmit length of 0 the text "ignorado" is not sent and no DadosTx line is written.
  // The caller's -7 doesn't reach the library either: the journal has 0 in the status place.
  EXPECT_EQ(YCLISTF_envia_recebe_sitef_direto(1, 0xAB, 3, "ignorado", 0, rx, 8, &status, 4, &fiscal, "T", 5), 0);
  EXPECT_STREQ(rx, "");
  EXPECT_EQ(status, -3);
  EXPECT_EQ(ultima("EnviaRecebeSiTefDireto"),
            "EnviaRecebeSiTefDireto(1,171,3,\"\",0,8,0,4,\"123456\",\"20261215\",\"184500\",\"T\",5)");
  EXPECT_EQ(log().find("DadosTx"), std::string::npos);

  // A library that claims more than the room ends at the room.
  lib.define("EnviaRecebeSiTefDireto", "100");
  lib.define("EnviaRecebeSiTefDireto.rx", "ABCDEFGHIJ");
  // The claimed 100 is returned unchanged, but the text ends after the 8 characters that fit. A
  // null status pointer is accepted.
  EXPECT_EQ(YCLISTF_envia_recebe_sitef_direto(1, 2, 3, "TX", 2, rx, 8, nullptr, 0, &fiscal, "", 0), 100);
  EXPECT_STREQ(rx, "ABCDEFGH");
  const std::string l = log();
  EXPECT_NE(l.find("DadosTx"), std::string::npos);
  EXPECT_NE(l.find("DadosRx"), std::string::npos);
  // Receipt, date and time keep only their last four digits in the log, and the transmitted and
  // received texts are left blank in this line.
  EXPECT_NE(l.find("EnviaRecebeSiTefDireto(1,0x02,3,,2,,8,-3,0,**3456,****1215,**4500,,0)=100."), std::string::npos);

  // A null receive buffer, a negative room, and a null transmit text with a length above 0 each
  // answer 3.
  EXPECT_EQ(YCLISTF_envia_recebe_sitef_direto(1, 2, 3, "", 0, nullptr, 8, nullptr, 0, &fiscal, "", 0), 3);
  EXPECT_EQ(YCLISTF_envia_recebe_sitef_direto(1, 2, 3, "", 0, rx, -1, nullptr, 0, &fiscal, "", 0), 3);
  EXPECT_EQ(YCLISTF_envia_recebe_sitef_direto(1, 2, 3, nullptr, 4, rx, 8, nullptr, 0, &fiscal, "", 0), 3);
}

TEST_F(Sitef, LibraryVersion) {
  struct Caso {
    const char* v1;
    const char* v2;
    const char* r;
    int tamanho;
    const char* esperado;
  };
  // Blanks at the end of each part are removed but the one before 7 stays, giving "4.1.2/ 7". With
  // room for 5 the joined text is cut to "4.1.2". When the library fails, the text is empty
  // although the bridge still answers 0.
  const Caso casos[] = {{"4.1.2   ", " 7 ", "0", 20, "4.1.2/ 7"}, {"4.1.2   ", " 7 ", "0", 5, "4.1.2"},
                        {"4.1.2", "7", "-1", 20, ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tamanho);
    lib.define("ObtemVersao.1", c.v1);
    lib.define("ObtemVersao.2", c.v2);
    lib.define("ObtemVersao", c.r);
    // The size passed excludes the terminator, so 20 needs 21 bytes.
    char b[21];
    std::memset(b, 'Q', sizeof b);
    EXPECT_EQ(YCLISTF_obtem_versao(b, c.tamanho), 0);
    EXPECT_STREQ(b, c.esperado);
  }
  char b[2];
  EXPECT_EQ(YCLISTF_obtem_versao(nullptr, 5), 3);
  EXPECT_EQ(YCLISTF_obtem_versao(b, 0), 3);
}

// Options 0 write only the version and the two finish lines.
TEST_F(Sitef, LogWithoutOptions) {
  YCLISTF_salva_parametros("h", "", 0, "l", "t", 0);
  YCLISTF_configura(&info);
  YCLISTF_finaliza_transacao(&info, 1, &fiscal);
  const std::string l = log();
  EXPECT_NE(l.find("YCLISTF 1.11.0\r\n"), std::string::npos);
  // Fiscal data is masked even with options 0, and a finish without a text is logged as "NULL".
  EXPECT_NE(l.find(" FinalizaTransacaoSiTefInterativo(1,\"**3456\",\"****1215\",\"**4500\",\"NULL\")...\r\n"),
            std::string::npos);
  EXPECT_NE(l.find(" FinalizaTransacaoSiTefInterativo().\r\n"), std::string::npos);
  EXPECT_EQ(l.find("finaliza("), std::string::npos);
  EXPECT_EQ(l.find("salva_parametros"), std::string::npos);
  EXPECT_EQ(l.find("Configura"), std::string::npos);
}

TEST_F(Sitef, LogTextsAndSteps) {
  // Logged texts are cut at 120 characters and marked with "...".
  YCLISTF_log_string("p", "r", std::string(200, 'a').c_str(), 200);
  // The literal is split after \x1b because 'e' is a hexadecimal digit and would be read into the
  // escape. Control characters and the backslash are written as visible escapes, and the length 50
  // doesn't carry the output past the end of the text.
  YCLISTF_log_string(nullptr, nullptr, "a\tb\nc\\d\x1b" "e\rf", 50);
  // An empty buffer drops the bracket part altogether, whatever length is given.
  YCLISTF_log_buf_print("", 10, "so a linha %d", 1);
  // Only the first 3 characters are shown, and "..." marks that more were there.
  YCLISTF_log_buf_print("abcdef", 3, "L%d", 2);
  std::string l = log();
  EXPECT_NE(l.find(" pr[" + std::string(120, 'a') + "...]\r\n"), std::string::npos);
  EXPECT_NE(l.find(" [a\\tb\\nc\\\\d\\ee\\rf]\r\n"), std::string::npos);
  EXPECT_NE(l.find(" so a linha 1\r\n"), std::string::npos);
  EXPECT_NE(l.find(" L2[abc...]\r\n"), std::string::npos);

  // Command 23 steps: silent with options 1, written with 3.
  for (int opcoes : {1, 3}) {
    SCOPED_TRACE(opcoes);
    YCLISTF_log_muda_opcoes(opcoes);
    lib.limpa();
    lib.define("LeCartaoInterativo", "10000");
    // The options number ends the text, so each round can be told apart in a log that keeps
    // growing.
    lib.define("passos", "10000,23,-1,0,0,Aguarde" + std::to_string(opcoes));
    YCLISTF_le_cartao(&info, "m");
    std::strcpy(info.texto.texto, "");
    lib.define("passos", "-1,0,0,0,0,");
    YCLISTF_continua_funcao(&info, 0);
    l = log();
    const bool escrito = l.find("@23[Aguarde" + std::to_string(opcoes) + "]") != std::string::npos;
    EXPECT_EQ(escrito, opcoes == 3);
    // This search can't tell the rounds apart, so the silent round with options 1 has to run
    // first.
    EXPECT_EQ(l.find(">23\r\n") != std::string::npos, opcoes == 3);
  }
  EXPECT_NE(l.find(" >0,0,0,0,f0.\r\n"), std::string::npos);
  EXPECT_NE(l.find(" #-1.\r\n"), std::string::npos);
}

// With option bit 0, what customer and operator typed shows as its length,
// and long digit runs anywhere keep only their last four digits.
TEST_F(Sitef, LogHidesTypedData) {
  YCLISTF_log_muda_opcoes(1);
  lib.define("IniciaFuncaoSiTefInterativo", "10000");
  // The 16-digit run becomes 12 asterisks and "2222"; the short runs in "12/29" stay readable.
  lib.define("passos", "10000,30,5,0,19,Cartao 5555444433332222 12/29|0,0,0,0,0,");
  YCLISTF_inicia_funcao(&info, 3, "1000", &fiscal, "", "");
  std::strcpy(info.texto.texto, "4111111111111111");
  YCLISTF_continua_funcao(&info, 0);
  const std::string l = log();
  EXPECT_NE(l.find(" @30,5,0,19[Cartao ************2222 12/29]\r\n"), std::string::npos);
  // The answer line repeats the fields of the command being answered and gives the typed text only
  // as its length.
  EXPECT_NE(l.find(" >30,5,0,19,f0.[len=16]\r\n"), std::string::npos);
  EXPECT_EQ(l.find("4111"), std::string::npos);
  EXPECT_EQ(l.find("5555444433332222"), std::string::npos);
}

// Option bit 7 dumps the phase before and after every library call.
TEST_F(Sitef, CallTrace) {
  // Bit 7 alone, so the trace lines appear without the ordinary call lines of bit 0.
  YCLISTF_log_muda_opcoes(0x80);
  YCLISTF_le_sim_ou_nao("m");
  const std::string l = log();
  // The digit after the name is the phase: 0 before the call, 1 after it.
  EXPECT_NE(l.find("LeSimNaoPinPad 0:x"), std::string::npos);
  EXPECT_NE(l.find("LeSimNaoPinPad 1:x"), std::string::npos);
  EXPECT_EQ(l.find("LeSimNaoPinPad(\""), std::string::npos);  // bit 0 is off
}

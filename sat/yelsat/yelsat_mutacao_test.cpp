// The SAT facade's readings of a module's answer through the answer-mutation
// rig: the clock of the operational status, over the scripted maker
// stand-in as a POS meets it, and the answer parser's session and codes.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "mutacao.hpp"
#include "rig.hpp"
#include "satfab_roteiro.hpp"
#include "yelsat.h"
#include "yelsatresp.h"
#include "yvtest.hpp"

namespace {

// A status answer of the module: session, code, message, ..., DH_ATUAL at
// field 17.
const std::string kStatus =
    "{S}|10000|Resposta com Sucesso|||900004019|DHCP|10.0.0.9|00:11|255.0.0.0|10.0.0.1|8.8.8.8|"
    "8.8.4.4|CONECTADO|ALTO|2 GB|12 MB|20260114103005|01.00.00|00.07|35150|35150|35159|20260114|"
    "20260113|20150101|20300101|0";

// The raw bytes of an object as a string. The sentinel and the time a reading leaves behind both
// pass through here, so the two compare byte for byte.
std::string bytes_de(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// Each test gets an object of its own, started from a configuration file it has just written, and
// the readings built here borrow that object.
class SatMutacao : public ::testing::Test {
 protected:
  void SetUp() override {
    satfab::inicia();
    yvtest::write_file("YELSAT.CFG", "CODIGO_ATIVACAO=Ativa-4471\nMODELO_SAT=SWEDA_DUAL\n");
    ASSERT_EQ(YELSAT_p_cria(&ctx), 0);
    ASSERT_EQ(YELSAT_p_inicializa(ctx), 0);
  }
  // GoogleTest runs this even after a failed ASSERT in SetUp, so ctx may still be null here.
  void TearDown() override { YELSAT_p_ptr_destroi(&ctx); }

  // The module's clock as the POS reads it: the status query, its element,
  // then DH_ATUAL from it.
  mutacao::Leitura relogio() {
    mutacao::Leitura l;
    l.nome = "YELSAT_extrai_DH_ATUAL_de_status_operacional";
    l.respostas = {kStatus};
    // The offset is searched for, not counted, so it stays right when an earlier field of kStatus
    // changes length. It is a place in the text as written above, with {S} taking its three
    // characters.
    l.campos = {mutacao::data("DH_ATUAL", kStatus.find("20260114103005"), "AAAAMMDDhhmmss")};
    // A moment in January 1970, far from the 2026 clock in kStatus. The extractor writes its
    // output just on success, so a refused clock must leave these bytes as they were.
    const time_t sentinela = 424242;
    l.intocada = bytes_de(&sentinela, sizeof sentinela);
    // The lambda holds this and uses ctx, so the reading has to be run while the fixture is alive.
    // The sentinel is copied into it.
    l.le = [this, sentinela](const std::vector<std::string>& r) {
      satfab::inicia();
      satfab::responde("ConsultarStatusOperacional", r[0]);
      mutacao::Saida s;
      time_t t = sentinela;
      YXML* doc = nullptr;
      char* xml = nullptr;
      YXML* lido = nullptr;
      // The chain stops at the first step that fails, and then rc is -1 with t still the sentinel.
      // The order is fixed: open the writer, add info_sat, close it, write it as text, load that
      // text again. An answer the parser refuses does not stop it: the status call still returns
      // 0, with no answer fields in info_sat, and it is the extractor that then fails.
      if (YXML_cria_escritor(&doc, "R") != 0 || YELSAT_p_le_e_monta_status_operacional(ctx, &doc) != 0 ||
          YXML_fecha_escritor(&doc) != 0 || YXML_grava_xml_em_string(&doc, &xml) != 0 ||
          YXML_carrega_string(&lido, xml) != 0)
        s.rc = -1;
      else
        s.rc = YELSAT_extrai_DH_ATUAL_de_status_operacional(&lido, &t);
      // Reached on both paths; lido is still null when the chain stopped before the load.
      YXML_descarta(&lido);
      YXML_descarta(&doc);
      // Taken whatever rc is, so a refusal that had written a time anyway would differ from
      // l.intocada.
      s.dados = bytes_de(&t, sizeof t);
      return s;
    };
    return l;
  }

  YELSAT_CONTEXTO* ctx = nullptr;
  // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole life
  // of ctx.
  yvrig::Clock relogio_virtual;
};

// A parser reading of one number: -1 is its answer for a field that is no
// number, which no session or code is.
mutacao::Leitura do_parser(const std::string& nome, int (*le)(const YELSATRESP*)) {
  // The offsets below count into this text: 123456 at 0, 06000 at 7, 0000 at 13, and the message
  // from 18 to the end, 37 - 18 = 19 characters. Changing a field's length means changing the
  // offsets after it.
  const std::string limpa = "123456|06000|0000|Emitido com sucesso";
  mutacao::Leitura l;
  l.nome = nome;
  l.respostas = {limpa};
  // The parser reads each field as a number, whatever its digits ("0600" is
  // the code 600, which no operation expects): the widths are not its own.
  l.campos = {mutacao::variavel(mutacao::digitos("sessao", 0, 6)), mutacao::variavel(mutacao::digitos("EEEEE", 7, 5)),
              mutacao::variavel(mutacao::digitos("CCCC", 13, 4)), mutacao::texto("mensagem", 18, limpa.size() - 18)};
  // These readers answer by value and have no output to leave untouched, so this marker stands for
  // it. It must be the same text as the one given below for -1.
  l.intocada = "(no number)";
  l.le = [le](const std::vector<std::string>& r) {
    YELSATRESP* p = nullptr;
    mutacao::Saida s;
    // An answer that cannot be split gives -2, kept apart from the 1 of a field that is no number.
    if (YELSATRESP_cria(&p, r[0].c_str()) != 0) return mutacao::Saida{-2, ""};
    const int v = le(p);
    YELSATRESP_destroi(p);
    if (v == -1) return mutacao::Saida{1, "(no number)"};
    // The number is written back without its leading zeros: 06000 is given as "6000".
    s.dados = std::to_string(v);
    return s;
  };
  return l;
}

// Fits one field of the filled record to the signature do_parser takes, so it goes through the
// same -1 rule as the direct readers.
int basico_sessao(const YELSATRESP* r) {
  YELSATRESP_BASICO b;
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  return b.sessao;
}
int basico_EEEEE(const YELSATRESP* r) {
  YELSATRESP_BASICO b;
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  return b.EEEEE;
}
int basico_CCCC(const YELSATRESP* r) {
  YELSATRESP_BASICO b;
  YELSATRESP_extrai_basico(r, &b, YELSATRESP_COM_CCCC);
  return b.CCCC;
}

TEST_F(SatMutacao, EveryNumberOfAnAnswerIsReadWholeOrNotAtAll) {
  const std::vector<mutacao::Leitura> tabela = {
      relogio(),
      do_parser("YELSATRESP_sessao", YELSATRESP_sessao),
      do_parser("YELSATRESP_pega_EEEEE", YELSATRESP_pega_EEEEE),
      do_parser("YELSATRESP_pega_CCCC", YELSATRESP_pega_CCCC),
      do_parser("YELSATRESP_extrai_basico (sessao)", basico_sessao),
      do_parser("YELSATRESP_extrai_basico (EEEEE)", basico_EEEEE),
      do_parser("YELSATRESP_extrai_basico (CCCC)", basico_CCCC),
  };
  const auto r = mutacao::roda(tabela);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // One clock reading and six of the parser. The fields are 1 for the clock plus 6 x 4 for the
  // parser, 25. A row or field added to the table has to change these totals, and one lost by
  // accident fails here.
  EXPECT_EQ(r.leituras, 7);
  EXPECT_EQ(r.campos, 25);
  EXPECT_EQ(r.mutacoes, 105) << r.texto();

  // Every export is a reading of the table or reads no number of an answer.
  const std::string texto_passa = "passes the module's answer text to the caller as it came; the numbers in it are read "
                                  "by the parser (YELSATRESP_*)";
  // Export name to the reason it has no row in the table.
  std::map<std::string, std::string> sem;
  // Fifteen operations, each exported in a _p_ and an _x_ form, give thirty entries. The two
  // operations after the loop are entered in the _p_ form alone.
  for (const char* op : {"AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT", "CancelarUltimaVenda",
                         "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede", "ConsultarNumeroSessao",
                         "ConsultarSAT", "ConsultarStatusOperacional", "DesbloquearSAT", "EnviarDadosVenda", "ExtrairLogs",
                         "TesteFimAFim", "TrocarCodigoDeAtivacao"}) {
    sem[std::string("YELSAT_p_") + op] = texto_passa;
    sem[std::string("YELSAT_x_") + op] = texto_passa;
  }
  sem["YELSAT_p_EnvDadosVendaEstendido"] = texto_passa;
  sem["YELSAT_p_ConsultarUltimaSessaoFiscal"] = texto_passa;
  for (const char* n : {"YELSAT_processa_comando", "YELSAT_p_processa_comando", "YELSAT_p_processa_cmd_estendido"})
    sem[n] = "runs an operation from the caller's command text; the answer passes as it came";
  for (const char* n : {"YELSAT_le_e_monta_status_operacional", "YELSAT_p_le_e_monta_status_operacional",
                        "YELSAT_p_pega_status_operacional"})
    sem[n] = "copies the status answer's fields into the document as texts; its clock is read by the table's reading";
  sem["YELSAT_extrai_numero_de_serie_de_status_operacional"] = "the serial number, a text taken as it stands";
  sem["YELSAT_p_le_info"] = "the wrapper's information text, passed as it came";
  sem["YELSAT_p_pega_suporte_cmd_estendido"] =
      "the wrapper's capability flag; an answer that is no whole number counts as no capability (0)";
  for (const char* n : {"YELSAT_p_cria", "YELSAT_p_destroi", "YELSAT_p_ptr_destroi", "YELSAT_p_inicializa",
                        "YELSAT_p_finaliza", "YELSAT_inicializa", "YELSAT_finaliza", "YELSAT_pega_nSessao",
                        "YELSAT_p_muda_nivel_log", "YELSAT_p_muda_opcoes", "YELSAT_guarda_signAC",
                        "YELSAT_p_guarda_signAC", "YELSAT_pega_signAC", "YELSAT_p_pega_signAC", "YELSAT_pega_modelo_sat",
                        "YELSAT_p_pega_modelo_sat", "YELSAT_p_pega_versao_biblio_fabric", "YELSAT_versao_da_biblioteca",
                        "YELSAT_p_valida_codigo_de_ativacao", "YELSAT_monta_xml_config", "YELSAT_p_monta_xml_config"})
    sem[n] = "set-up, settings or the object's own values: no module answer read";
  sem["YELSATRESP_cria"] = "splits the answer into texts";
  sem["YELSATRESP_destroi"] = "frees the record";
  sem["YELSATRESP_contador"] = "the count of fields it split";
  sem["YELSATRESP_campo"] = "a field's text as it stands";
  // The empty text means nothing is left over: an export added to either header needs a row in the
  // table or an entry in sem.
  EXPECT_EQ(mutacao::cobertura({YV_YELSAT_HEADER, YV_YELSATRESP_HEADER}, mutacao::nomes(tabela), sem), "");
}

// The module's clock is read whole: a moment the calendar has not is no
// moment, never the one mktime rolls it over to.
TEST(SatRelogio, AClockAnswerThatIsNoMomentFailsTheReading) {
  struct Caso { const char* dh; int r; };
  // The first four have 14 digits and fail on the way back from mktime: 12:60, for one, returns as
  // 13:00. The next four fail before it, on a letter, on 13 or 15 characters, or on a leading
  // blank. The 15 digits just fit the extractor's buffer, so their length is seen. The last is the
  // final second of February 2026, where the slightest shift would show as March.
  const Caso casos[] = {{"20260230120000", YELSAT_ERRO_DH_ATUAL_CONVERSAO}, {"20261301120000", YELSAT_ERRO_DH_ATUAL_CONVERSAO},
                        {"20260115250000", YELSAT_ERRO_DH_ATUAL_CONVERSAO}, {"20260115126000", YELSAT_ERRO_DH_ATUAL_CONVERSAO},
                        {"2026011512000A", YELSAT_ERRO_DH_ATUAL_FORMATO},   {"2026011512000", YELSAT_ERRO_DH_ATUAL_FORMATO},
                        {"202601151200001", YELSAT_ERRO_DH_ATUAL_FORMATO},  {" 2026011512000", YELSAT_ERRO_DH_ATUAL_FORMATO},
                        {"20260228235959", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dh);
    const std::string xml = std::string("<R><info_sat><DH_ATUAL>") + c.dh + "</DH_ATUAL></info_sat></R>";
    YXML* lido = nullptr;
    ASSERT_EQ(YXML_carrega_string(&lido, xml.c_str()), 0);
    // Any value no case yields will do; a refused clock must leave it alone.
    time_t s = 77;
    EXPECT_EQ(YELSAT_extrai_DH_ATUAL_de_status_operacional(&lido, &s), c.r);
    if (c.r != 0) {
      EXPECT_EQ(s, 77);
    } else {
      const time_t t = s;
      struct tm lt {};
      // mktime and localtime_r use the same local zone, so the day and month come back alike
      // wherever the test runs. tm_mon counts from 0, so 1 is February.
      localtime_r(&t, &lt);
      EXPECT_EQ(lt.tm_mday, 28);
      EXPECT_EQ(lt.tm_mon, 1);
    }
    YXML_descarta(&lido);
  }
}

}  // namespace

// The engine generations of the emulator libraries over a recording port: transfer sub-addresses, version reply, information queries, document commands, change line, payment names, readings and the century.
#include <cstring>

#include "emul_teste.hpp"
#include "motor_documento.h"
#include "motor_entrada.h"

namespace {

// The journal's switches as the transfer command reaches them.
class CamadaTeste : public emul::camada {
 public:
  std::string pedidos;
  void liga_jornal(char c) override { pedidos += std::string("jornal ") + c + ";"; }
  void liga_impressao(char c) override { pedidos += std::string("impressao ") + c + ";"; }
  void fecha_jornal() override { pedidos += "fecha;"; }
  void texto_jornal(char* out, size_t n) override { std::snprintf(out, n, "jornal"); }
};

class EmulMotor : public EmulTeste {
 protected:
  AdaptadorGravador porta;
  CamadaTeste camada;

  bool impresso(const std::string& trecho) const {
    for (const auto& l : porta.textos())
      if (l.find(trecho) != std::string::npos) return true;
    return false;
  }
  // Stores a text in the transfer buffer from position 0, then runs a sub-address.
  int transfere(const std::string& texto, int subendereco) {
    EXPECT_EQ(cmd(0x79, "0000" + texto), MOTOR_OK);
    char a[8];
    std::snprintf(a, sizeof a, "%04d", subendereco);
    return cmd(0x79, a);
  }
  // The line printed just before the first one holding the title.
  std::string antes_do_titulo(const std::string& titulo) const {
    const auto t = porta.textos();
    for (size_t i = 1; i < t.size(); ++i)
      if (t[i].find(titulo) != std::string::npos) return t[i - 1];
    ADD_FAILURE() << "no title " << titulo;
    return "";
  }
  std::string resposta_texto() const { return std::string(reinterpret_cast<const char*>(resposta), tam); }
};

TEST_F(EmulMotor, QrCodeWithTextTakesItsLengthFromFourDigits) {
  prepara(emul::perfil_suremark, porta);
  EXPECT_EQ(transfere("0003abcTEXTO", 9998), MOTOR_OK);
  ASSERT_EQ(porta.qr_dados.size(), 1u);
  EXPECT_EQ(porta.qr_dados[0], "abc");
  EXPECT_EQ(porta.qr_textos[0], "TEXTO");
  for (const char* mau : {"0009abc", "0000abc", "00x3abc", "0003"}) {
    SCOPED_TRACE(mau);
    EXPECT_EQ(transfere(mau, 9998), MOTOR_ARGUMENTO_INVALIDO);
  }
  EXPECT_EQ(porta.qr_dados.size(), 1u);
  // An empty buffer asks the port with no data: it answers 15, and so does the command.
  EXPECT_EQ(transfere("", 9998), MOTOR_NAO_SUPORTADO);
}

TEST_F(EmulMotor, LogoOnlyWithSomethingInTheBuffer) {
  prepara(emul::perfil_suremark, porta);
  EXPECT_EQ(transfere("", 9921), MOTOR_OK);
  EXPECT_EQ(porta.logos, 0);
  EXPECT_EQ(transfere("x", 9921), MOTOR_OK);
  EXPECT_EQ(porta.logos, 1);
}

// A document print maps the port's 1 to 19 and any other failure to 15.
TEST_F(EmulMotor, DocumentPrintAnswers) {
  prepara(emul::perfil_geracao2, porta);
  struct Caso {
    int resposta, resultado;
  };
  for (const Caso c : {Caso{0, MOTOR_OK}, Caso{1, MOTOR_INDICE_INVALIDO}, Caso{2, MOTOR_NAO_SUPORTADO},
                       Caso{7, MOTOR_NAO_SUPORTADO}}) {
    SCOPED_TRACE(c.resposta);
    porta.resposta_xml = c.resposta;
    EXPECT_EQ(transfere("<doc/>", 9900), c.resultado);
    EXPECT_EQ(transfere("<doc/>", 9997), c.resultado);
  }
  EXPECT_EQ(porta.xml, (std::vector<int>{9900, 9997, 9900, 9997, 9900, 9997, 9900, 9997}));
}

// In generation 2, 9930 is the journal's switch, never a document print.
TEST_F(EmulMotor, JournalSwitchOf9930) {
  prepara(emul::perfil_geracao2, porta, &camada);
  for (const char* p : {"01", "00", "10", "11", "1x", "ZA", "ZB", ""}) EXPECT_EQ(transfere(p, 9930), MOTOR_OK);
  EXPECT_EQ(camada.pedidos, "jornal 1;jornal 0;impressao 0;impressao 1;impressao x;fecha;");
  // Any other request empties the buffer: a QR code with text after it finds no data.
  EXPECT_EQ(transfere("Q", 9930), MOTOR_OK);
  EXPECT_EQ(motor_transferencia()[0], '\0');
  EXPECT_EQ(cmd(0x50, "0300B00"), MOTOR_OK);
  EXPECT_EQ(resposta_texto(), std::string("jornal", 7));
}

TEST_F(EmulMotor, GenerationOneAndPertoPrint9930AsADocument) {
  for (const emul::perfil* p : {&emul::perfil_geracao1, &emul::perfil_perto}) {
    SCOPED_TRACE(p == &emul::perfil_perto ? "perto" : "geracao1");
    porta.xml.clear();
    porta.resposta_xml = 1;
    motor_papel = motor_papeis_base;
    std::memcpy(motor_tabela_comandos, tabela_original, sizeof tabela_original);
    prepara(*p, porta, &camada);
    EXPECT_EQ(transfere("ZA", 9930), MOTOR_INDICE_INVALIDO);
    EXPECT_EQ(porta.xml, std::vector<int>{9930});
    EXPECT_EQ(camada.pedidos, "");
    // The version reply refreshes no document key.
    porta.inicios.clear();
    EXPECT_EQ(cmd(0x30), MOTOR_OK);
    EXPECT_TRUE(porta.inicios.empty());
  }
}

TEST_F(EmulMotor, VersionReply) {
  struct Caso {
    const emul::perfil* perfil;
    int guilhotina;
    unsigned char byte7;
    size_t avisos;
  };
  const Caso casos[] = {{&emul::perfil_suremark, 0, 0x80, 1}, {&emul::perfil_suremark, 2, 0x81, 1},
                        {&emul::perfil_geracao1, 1, 0x81, 0}, {&emul::perfil_perto, 3, 0x01, 0},
                        {&emul::perfil_perto, 0, 0x00, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.guilhotina);
    motor_papel = motor_papeis_base;
    std::memcpy(motor_tabela_comandos, tabela_original, sizeof tabela_original);
    prepara(*c.perfil, porta);
    porta.guilhotina = c.guilhotina;
    porta.inicios.clear();
    ASSERT_EQ(cmd(0x30), MOTOR_OK);
    ASSERT_EQ(tam, MOTOR_TAM_VERSAO);
    EXPECT_EQ(resposta[7], c.byte7);
    EXPECT_EQ(resposta[10], 3);
    EXPECT_EQ(resposta[23], 7);
    EXPECT_EQ(resposta[2], 47);  // the port's model, as the engine asks it
    EXPECT_EQ(porta.inicios.size(), c.avisos);
  }
}

TEST_F(EmulMotor, InformationQueries) {
  prepara(emul::perfil_suremark, porta);
  struct Caso {
    const char* argumento;
    int resultado;
    std::string texto;
  };
  const Caso casos[] = {
      {"0100B00", MOTOR_OK, std::string("33", 3)},     {"0200B00", MOTOR_OK, std::string("INFO", 5)},
      {"0201B00", MOTOR_OK, std::string("INFO 2", 7)}, {"0300B00", MOTOR_ARGUMENTO_INVALIDO, ""},  // no journal
      {"0400B00", MOTOR_ARGUMENTO_INVALIDO, ""},       {"0100Bxx", MOTOR_ARGUMENTO_INVALIDO, ""},
      {"000102", MOTOR_OK, std::string("\x00\x01", 2)},  // an ordinary read: the ECF number
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.argumento);
    EXPECT_EQ(cmd(0x50, c.argumento), c.resultado);
    if (c.resultado == MOTOR_OK) {
      EXPECT_EQ(resposta_texto(), c.texto);
    }
  }
  // A long text: 79 characters and the NUL reach the caller.
  porta.info = std::string(120, 'x');
  ASSERT_EQ(cmd(0x50, "0200B00"), MOTOR_OK);
  EXPECT_EQ(tam, 80);
  EXPECT_EQ(resposta_texto(), std::string(79, 'x') + '\0');
}

TEST_F(EmulMotor, Sweda300HasNoSecondText) {
  prepara(emul::perfil_sweda300, porta);
  EXPECT_EQ(cmd(0x50, "0201B00"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x50, "0200B00"), MOTOR_OK);
}

// Generation 2 keeps the common checks to the day's commands: with the paper
// out an item is registered, the status command reports it.
TEST_F(EmulMotor, DocumentCommandsSkipTheCommonChecks) {
  prepara(emul::perfil_geracao2, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  porta.papel_fora = 1;
  EXPECT_EQ(cmd(0x35), MOTOR_IMPRESSORA_1);
  EXPECT_EQ(cmd(0x38), MOTOR_OK);
  EXPECT_EQ(cmd(0x3B, argumento("ITEM", "1,00", 'F', '#')), MOTOR_OK);
  EXPECT_EQ(+motor_mt.itens, 1);
  EXPECT_EQ(cmd(0x33), MOTOR_IMPRESSORA_1);
  // The intervention refusal is gone from the item, kept in the descriptive line.
  intervencao(true);
  EXPECT_EQ(cmd(0x3B, argumento("ITEM", "1,00", 'F', '#')), MOTOR_OK);
  EXPECT_EQ(cmd(0x67, "00TEXTO"), MOTOR_EM_INTERVENCAO);
}

TEST_F(EmulMotor, WrongDocumentStateAnswersZero) {
  prepara(emul::perfil_geracao2, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  porta.linhas.clear();
  for (int codigo : {0x4F, 0x68, 0x69, 0x6A}) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(cmd(codigo, argumento("01", "1,00")), MOTOR_OK);
  }
  EXPECT_TRUE(porta.linhas.empty());
  EXPECT_EQ(cmd(0x3C, argumento("DESC", "1,00", 'F')), MOTOR_NAO_PERMITIDO);  // the others keep 1
  // Once printed, the total is not printed again; the command still answers 0.
  venda_totalizada(false);
  porta.linhas.clear();
  EXPECT_EQ(cmd(0x4F), MOTOR_OK);
  EXPECT_FALSE(impresso("TOTAL"));
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_TOTALIZADO);
}

TEST_F(EmulMotor, PertoKeepsTheChangeCommandsChecks) {
  prepara(emul::perfil_perto, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(cmd(0x6A), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x69, argumento("01", "1,00")), MOTOR_OK);
}

// Payment forms without a name are FPG01 to FPG20 after the day start; the
// payment line is the argument as sent, a blank after the form number.
TEST_F(EmulMotor, UnnamedPaymentFormsAreNamedAtTheDayStart) {
  prepara(emul::perfil_geracao2, porta);
  venda_totalizada();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(motor_mt.pagamentos[6]), 16), "FPG07           ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(motor_mt.pagamentos[0]), 8), "DINHEIRO");
  porta.linhas.clear();
  const std::string pago = argumento("07:CARTAO", "4,00");
  ASSERT_EQ(cmd(0x69, pago), MOTOR_OK);
  std::string esperado = pago;
  esperado[2] = ' ';
  while (!esperado.empty() && esperado.back() == ' ') esperado.pop_back();
  ASSERT_FALSE(porta.linhas.empty());
  std::string impresso = porta.linhas[0].texto;
  while (!impresso.empty() && impresso.back() == ' ') impresso.pop_back();
  EXPECT_EQ(impresso, esperado);
  EXPECT_EQ(cmd(0x69, argumento("21", "1,00")), MOTOR_ARGUMENTO_INVALIDO);
  // The rest on form 20 at the close.
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_TRUE(motor_valor_nao_zero(motor_mt.totalizadores[MOTOR_TOT_PAGAMENTO + 19]));
}

// The double-width change line fits the usable width; a change with its two
// leading bytes not zero takes the engine's line.
TEST_F(EmulMotor, ChangeLineByWidth) {
  prepara(emul::perfil_geracao2, porta);
  struct Caso {
    int w;
    int brancos;
  };
  for (const Caso c : {Caso{42, 3}, Caso{45, 4}, Caso{48, 5}, Caso{50, 7}, Caso{56, 10}, Caso{40, 2}}) {
    SCOPED_TRACE(c.w);
    porta.num_colunas = c.w;
    porta.linhas.clear();
    motor_mt.estado = MOTOR_EST_PAGO;
    motor_zera(motor_mt.troco, 8);
    motor_mt.troco[6] = 0x05;  // 5,00
    motor_atualiza_checksum();
    ASSERT_EQ(cmd(0x6A, "!"), MOTOR_OK);
    EXPECT_EQ(motor_mt.estado, MOTOR_EST_TROCO);
    ASSERT_EQ(porta.linhas.size(), 1u);
    EXPECT_TRUE(porta.linhas[0].dupla);
    std::string l = "TROCO" + std::string(static_cast<size_t>(c.brancos), ' ') + "         5,00";
    l.resize(static_cast<size_t>(c.w / 2), ' ');
    EXPECT_EQ(porta.linhas[0].texto, l);
  }
  porta.num_colunas = 56;
  porta.linhas.clear();
  motor_mt.estado = MOTOR_EST_PAGO;
  motor_mt.troco[0] = 0x01;
  motor_atualiza_checksum();
  ASSERT_EQ(cmd(0x6A, "!"), MOTOR_OK);
  ASSERT_EQ(porta.linhas.size(), 1u);
  EXPECT_FALSE(porta.linhas[0].dupla);
  EXPECT_NE(porta.linhas[0].texto.find("TROCO"), std::string::npos);
}

TEST_F(EmulMotor, ChangeOutsideItsStatePrintsNothing) {
  prepara(emul::perfil_geracao2, porta);
  venda_totalizada();
  porta.linhas.clear();
  EXPECT_EQ(cmd(0x6A, "!"), MOTOR_OK);
  EXPECT_TRUE(porta.linhas.empty());
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_TOTALIZADO);
}

TEST_F(EmulMotor, ReadingsPrintOnlyTheNonFiscalCounters) {
  prepara(emul::perfil_geracao2, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x33), MOTOR_OK);
  EXPECT_TRUE(impresso("Movimento de"));
  EXPECT_TRUE(impresso("SANGRIA"));
  EXPECT_FALSE(impresso("CLX:"));
  EXPECT_FALSE(impresso("GT Inicial"));
  EXPECT_FALSE(impresso("Formas de pagamento"));
  yvtest::write_file(EMUL_ARQ_SEM_CNF, "");
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x33), MOTOR_OK);
  EXPECT_TRUE(impresso("Movimento de"));
  EXPECT_FALSE(impresso("Comprovantes:"));
}

// The printer-option byte (memory 1173, written by 0x5F with no state
// check in the newest library): bit 1 leaves the counters out of X and Z,
// bit 0 the date and COO line out of titles.
TEST_F(EmulMotor, PrinterOptionByteOfTheNewestLibrary) {
  prepara(emul::perfil_suremark, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x5F, "117303"), MOTOR_OK);
  EXPECT_EQ(emul::opcoes_impressora(), 3);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x33), MOTOR_OK);
  EXPECT_FALSE(impresso("Comprovantes:"));
  EXPECT_EQ(antes_do_titulo("LEITURA").find("Caixa:"), std::string::npos);
}

TEST_F(EmulMotor, OtherLibrariesKeepTheMemoryWriteChecksAndIgnoreTheOptions) {
  prepara(emul::perfil_geracao2, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(cmd(0x5F, "117303"), MOTOR_NAO_PERMITIDO);
  motor_mt.lacuna_1173[0] = 3;
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x33), MOTOR_OK);
  EXPECT_TRUE(impresso("Comprovantes:"));
  EXPECT_NE(antes_do_titulo("LEITURA").find("Caixa:"), std::string::npos);
}

TEST_F(EmulMotor, NamesAndSummerTimeWithoutStateChecks) {
  prepara(emul::perfil_geracao1, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(cmd(0x57, "+05NOVO"), MOTOR_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(motor_mt.cnf[4] + 1), 4), "NOVO");
  EXPECT_EQ(cmd(0x57, "P01OUTRA"), MOTOR_OK);
  EXPECT_EQ(cmd(0x5C, "1"), MOTOR_OK);
}

// A negative non-fiscal type is not limited by the day's balance.
TEST_F(EmulMotor, NegativeTypeWithoutEffect) {
  prepara(emul::perfil_geracao2, porta);
  venda_totalizada();
  ASSERT_EQ(cmd(0x69, argumento("01", "10,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  ASSERT_EQ(cmd(0x37, "01"), MOTOR_OK);
  EXPECT_EQ(cmd(0x3B, argumento("", "50,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x4F), MOTOR_OK);
  ASSERT_EQ(cmd(0x69, argumento("01", "50,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);
}

// Years 00 to 90 are of this century: 30 orders after 95 and prints 20.
TEST_F(EmulMotor, CenturyBoundaryNinety) {
  prepara(emul::perfil_geracao2, porta);
  const unsigned char d30[3] = {0x01, 0x01, 0x30}, d95[3] = {0x01, 0x01, 0x95}, d91[3] = {0x01, 0x01, 0x91};
  EXPECT_EQ(motor_compara_data(d30, d95), 1);
  EXPECT_EQ(motor_compara_data(d91, d95), -1);
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_DATA, d30}, {MOTOR_CAMPO_DATA, d95}, {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, "@ @\r");
  EXPECT_TRUE(impresso("01/01/2030 01/01/1995"));
}

// Free text goes to the adapter up to its own column count, not 60.
TEST_F(EmulMotor, FreeTextUpToTheAdaptersColumns) {
  prepara(emul::perfil_geracao2, porta);
  porta.num_colunas = 64;
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x3F), MOTOR_OK);
  porta.linhas.clear();
  const std::string longo(80, 'a');
  ASSERT_EQ(cmd(0x21, longo), MOTOR_OK);
  ASSERT_EQ(cmd(0x22, longo), MOTOR_OK);
  ASSERT_EQ(cmd(0x21, "ab\ncd"), MOTOR_OK);
  ASSERT_EQ(porta.linhas.size(), 3u);
  EXPECT_EQ(porta.linhas[0].texto, std::string(64, 'a'));
  EXPECT_EQ(porta.linhas[1].texto, std::string(32, 'a'));
  EXPECT_TRUE(porta.linhas[1].dupla);
  EXPECT_EQ(porta.linhas[2].texto, "ab");
  EXPECT_EQ(tam, 0);
}

TEST_F(EmulMotor, OptionLinesGoToTheAdapterOnly) {
  yvtest::write_file("REDIREC.CFG", "REM nada\nLINUX.PATH_SIMULADOR=ecf\nFW_IMPRIME_CONDENSADO\n");
  yvtest::write_file("EMUL.INI", "FW_TIPO_BARSCAN=2\n");
  prepara(emul::perfil_suremark, porta);
  motor_le_configuracao();
  EXPECT_EQ(porta.opcoes, (std::vector<std::string>{"FW_IMPRIME_CONDENSADO", "FW_TIPO_BARSCAN=2"}));
  EXPECT_STREQ(motor_ctx.diretorio_configurado, "ecf");
}

}  // namespace

namespace {

// A cheque's bank, amount and date must fit their fields (4, 13 and 10
// characters; the bank digits, the amount digits and one comma): one that
// does not is refused with 2 and reaches no printer, instead of going out
// cut to another bank or amount. A field the buffer does not give is empty,
// never the one an earlier cheque left.
TEST_F(EmulMotor, ChequeFieldsThatDoNotFitAreRefused) {
  prepara(emul::perfil_suremark, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  auto cheque = [&](const std::string& campos) {
    EXPECT_EQ(cmd(0x6B, "99990000" + campos), MOTOR_OK);
    return cmd(0x6B, "99999999");
  };
  ASSERT_EQ(cheque("|1234|1234567890,12|15/12/2026|FULANO|CIDADE|OBS"), MOTOR_OK);
  ASSERT_EQ(porta.cheques.size(), 1u);
  EXPECT_EQ(porta.cheques[0], "1234|1234567890,12|15/12/2026|FULANO|CIDADE|OBS");
  const char* const ruins[] = {
      "|12345|1,00|15/12/2026|F|C",        "|1234|12345678901,23|15/12/2026|F|C", "|1|1,00|15/12/20266|F|C",
      "|12a|1,00|15/12/2026|F|C",          "|1|12a,45|15/12/2026|F|C",             "|1|1,0,0|15/12/2026|F|C",
      "||1,00|15/12/2026|F|C",             "|1||15/12/2026|F|C",                   "|1",
  };
  for (const char* c : ruins) {
    SCOPED_TRACE(c);
    EXPECT_EQ(cheque(c), MOTOR_ARGUMENTO_INVALIDO);
  }
  EXPECT_EQ(porta.cheques.size(), 1u);
  // Payee and city are cut to their fields, as the front end cuts them.
  ASSERT_EQ(cheque("|1|1,00|15/12/2026|" + std::string(45, 'F')), MOTOR_OK);
  ASSERT_EQ(porta.cheques.size(), 2u);
  EXPECT_EQ(porta.cheques[1], "1|1,00|15/12/2026|" + std::string(40, 'F') + "||");
  // The buffer takes a piece only whole, before its end at 133.
  EXPECT_EQ(cmd(0x6B, "99990000|1|1,00"), MOTOR_OK);
  EXPECT_EQ(cmd(0x6B, "99990120" + std::string(14, 'x')), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x6B, "99990134x"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x6B, "99990119" + std::string(14, 'x')), MOTOR_OK);
}

// A barcode of more than 50 characters and a text the transfer buffer cannot
// hold whole (positions 0 to 4999) answer 2 and change nothing: cut, they
// would print another code.
TEST_F(EmulMotor, BarcodeAndTransferTextThatDoNotFitAreRefused) {
  prepara(emul::perfil_suremark, porta);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(cmd(0x77, "04" + std::string(51, '1')), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_TRUE(porta.barras.empty());
  EXPECT_EQ(cmd(0x77, "04" + std::string(50, '1')), MOTOR_OK);
  EXPECT_EQ(porta.barras.size(), 1u);

  ASSERT_EQ(cmd(0x79, "0000QRTEXTO"), MOTOR_OK);
  EXPECT_EQ(cmd(0x79, "0000" + std::string(5001, 'a')), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x79, "4990" + std::string(11, 'a')), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x79, "6000a"), MOTOR_ARGUMENTO_INVALIDO);
  ASSERT_EQ(cmd(0x79, "9999"), MOTOR_OK);
  ASSERT_EQ(porta.qr_dados.size(), 1u);
  EXPECT_EQ(porta.qr_dados[0], "QRTEXTO");
  ASSERT_EQ(cmd(0x79, "0000" + std::string(4990, 'a')), MOTOR_OK);
  ASSERT_EQ(cmd(0x79, "4990" + std::string(10, 'b')), MOTOR_OK);
  ASSERT_EQ(cmd(0x79, "9999"), MOTOR_OK);
  ASSERT_EQ(porta.qr_dados.size(), 2u);
  EXPECT_EQ(porta.qr_dados[1], std::string(4990, 'a') + std::string(10, 'b'));
}

}  // namespace

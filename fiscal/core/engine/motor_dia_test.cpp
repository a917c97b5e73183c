// The fiscal day through the guarded executor: day start, sale, adjustments,
// payments, readings, cancellations, non-fiscal documents and reads.
#include <functional>

#include "motor_documento.h"
#include "motor_porta_captura.hpp"
#include "motor_teste.hpp"

using namespace std::string_literals;

namespace {

// An amount from its cents.
std::string valor(long long centavos) {
  char d[17];
  std::snprintf(d, sizeof d, "%016lld", centavos);
  unsigned char v[8];
  motor_texto_para_bcd(v, d, 8);
  return std::string(reinterpret_cast<char*>(v), 8);
}
std::string mt(const unsigned char* p, int n = 8) { return std::string(reinterpret_cast<const char*>(p), n); }
int bcd(const unsigned char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 100 + motor_bcd_para_int(p[i]);
  return v;
}

class MotorDia : public MotorTeste {
 protected:
  motor_porta_captura porta;
  std::unique_ptr<motor_porta_instalada> instalada;

  void SetUp() override {
    MotorTeste::SetUp();
    instalada = std::make_unique<motor_porta_instalada>(&porta);
    cria();
    programa();
  }
  void TearDown() override {
    instalada.reset();
    MotorTeste::TearDown();
  }
  void programa() {
    motor_prog_grava(MOTOR_PROG_ALIQUOTA, 0, "1800");
    motor_prog_grava(MOTOR_PROG_TIPO_CNF, 0, "-SANGRIA");
    motor_prog_grava(MOTOR_PROG_TIPO_CNF, 1, "+SUPRIMENTO");
    motor_prog_grava(MOTOR_PROG_PAGAMENTO, 0, "DINHEIRO");
    motor_prog_grava(MOTOR_PROG_PAGAMENTO, 2, "CARTAO");
    motor_atualiza_checksum();
    ASSERT_EQ(motor_salva_mt(), 0);
  }
  int cmd(int codigo, const std::string& texto = "") { return MotorTeste::cmd(codigo, texto.c_str()); }
  bool impresso(const std::string& trecho) {
    for (const auto& l : porta.textos())
      if (l.find(trecho) != std::string::npos) return true;
    return false;
  }
  int coo() { return bcd(motor_mt.coo, 3); }
  int ccf() { return bcd(motor_mt.ccf, 3); }
  int cfc() { return bcd(motor_mt.cfc, 2); }
  std::string tot(int i) { return mt(motor_mt.totalizadores[i]); }
};

// One scripted day: every step checks the printed lines and the counters.
TEST_F(MotorDia, ScriptedFiscalDay) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_TRUE(impresso("IN\xCD" "CIO DE DIA"));
  EXPECT_TRUE(impresso("Venda L\xEDquida"));
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);
  EXPECT_EQ(coo(), 1);
  EXPECT_EQ(bcd(motor_mt.clx, 2), 1);
  EXPECT_EQ(cmd(0x31), MOTOR_NAO_PERMITIDO);

  porta.linhas.clear();
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  EXPECT_TRUE(impresso("CUPOM"));
  EXPECT_EQ(coo(), 2);
  EXPECT_EQ(ccf(), 1);
  // The caller's text is read, never written.
  const std::string item1 = linha("    AGUA T18.00%", "1,00", 'T', '#');
  std::string copia = item1;
  ASSERT_EQ(cmd(0x3B, copia), MOTOR_OK);
  EXPECT_EQ(copia, item1);
  EXPECT_TRUE(impresso("001 AGUA T18.00%"));
  ASSERT_EQ(cmd(0x3B, linha("PAO", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("SAL", "1,50", 'I', '#')), MOTOR_OK);
  EXPECT_EQ(+motor_mt.itens, 3);
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(350));
  EXPECT_EQ(mt(motor_mt.parciais[0]), valor(100));
  ASSERT_EQ(cmd(0x3C, linha("desconto", "0,50", 'I')), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.itens_tabela[2].desconto), valor(50));

  // 1.00 over three net 1.00 items: 0.33 each, the 0.01 left to the first
  // item of the largest partial (all equal: the lowest index, the rate).
  ASSERT_EQ(cmd(0x5E, linha("desconto subtotal", "1,00")), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.itens_tabela[0].desconto), valor(34));
  EXPECT_EQ(mt(motor_mt.itens_tabela[1].desconto), valor(33));
  EXPECT_EQ(mt(motor_mt.itens_tabela[2].desconto), valor(83));
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(200));
  EXPECT_EQ(mt(motor_mt.parciais[MOTOR_TOT_DESCONTO]), valor(150));

  porta.linhas.clear();
  ASSERT_EQ(cmd(0x4F), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_TOTALIZADO);
  EXPECT_TRUE(impresso("TOTAL" + std::string(23, ' ') + "2,00"));
  EXPECT_EQ(cmd(0x69, linha("02", "1,00")), MOTOR_ARGUMENTO_INVALIDO);  // form 2 not programmed
  ASSERT_EQ(cmd(0x69, linha("01", "1,50")), MOTOR_OK);
  EXPECT_TRUE(impresso("01:DINHEIRO"));
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_TOTALIZADO);
  ASSERT_EQ(cmd(0x69, linha("03", "1,00")), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_PAGO);
  EXPECT_EQ(mt(motor_mt.troco), valor(50));
  EXPECT_EQ(mt(motor_mt.parciais[MOTOR_TOT_PAGAMENTO + 2]), valor(50));
  ASSERT_EQ(cmd(0x6A), MOTOR_OK);
  EXPECT_TRUE(impresso("TROCO"));
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);
  EXPECT_EQ(bcd(motor_mt.coo_ultimo, 3), 2);
  EXPECT_EQ(tot(0), valor(66));
  EXPECT_EQ(tot(MOTOR_TOT_F), valor(67));
  EXPECT_EQ(tot(MOTOR_TOT_I), valor(67));
  EXPECT_EQ(tot(MOTOR_TOT_DESCONTO), valor(150));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO), valor(150));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO + 2), valor(50));
  EXPECT_EQ(mt(motor_mt.gtf), valor(350));

  porta.linhas.clear();
  ASSERT_EQ(cmd(0x33), MOTOR_OK);
  EXPECT_TRUE(impresso("LEITURA"));
  EXPECT_EQ(coo(), 3);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);

  ASSERT_EQ(cmd(0x34), MOTOR_OK);
  EXPECT_TRUE(impresso("FIM DE DIA"));
  EXPECT_EQ(coo(), 4);
  EXPECT_EQ(crz(), 1);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_REPOUSO);
  EXPECT_EQ(tot(0), valor(0));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO), valor(0));
  EXPECT_EQ(mt(motor_mt.gti), valor(350));
  EXPECT_EQ(mt(motor_mt.gtf), valor(350));
  // The day record (stored complemented) and its Z event.
  std::string registro = mf(motor_mf_endereco_movimento(1), 8);
  for (auto& c : registro) c = static_cast<char>(~c);
  EXPECT_EQ(registro, valor(350));
  motor_evento_mf ev;
  ASSERT_EQ(motor_mf_le_ultimo_evento(), 1);
  std::memcpy(&ev, motor_mt.eventos, sizeof ev);
  EXPECT_EQ(ev.tipo, MOTOR_EVT_REDUCAO_Z | 2);
  EXPECT_EQ(cmd(0x34), MOTOR_NAO_PERMITIDO);

  // The next day starts from the carried grand total.
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.gti), valor(350));
}

// 0x3A prints the cancellation and counts CFC; 0x40 reverses the day once.
TEST_F(MotorDia, CancellationsOfOpenAndPreviousReceipt) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "2,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("B", "3,00", 'N', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x4F), MOTOR_OK);
  ASSERT_EQ(cmd(0x69, linha("01", "1,00")), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x3A), MOTOR_OK);
  EXPECT_TRUE(impresso("CUPOM  CANCELADO"));
  EXPECT_TRUE(impresso("VALOR DO CANCELAMENTO:"));
  EXPECT_EQ(cfc(), 1);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);
  EXPECT_EQ(tot(MOTOR_TOT_CANCELAMENTO), valor(500));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO), valor(0));
  EXPECT_EQ(cmd(0x42), MOTOR_NAO_PERMITIDO);  // a cancelled sale is no previous receipt

  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("C", "4,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(tot(MOTOR_TOT_F), valor(400));
  EXPECT_EQ(cmd(0x42), MOTOR_OK);
  const int coo_antes = coo(), ccf_antes = ccf();
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x40), MOTOR_OK);
  EXPECT_TRUE(impresso("CANCELAMENTO"));
  EXPECT_TRUE(impresso("COO DO CUPOM CANCELADO:"));
  EXPECT_EQ(tot(MOTOR_TOT_F), valor(0));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO + 2), valor(0));
  EXPECT_EQ(tot(MOTOR_TOT_CANCELAMENTO), valor(900));
  EXPECT_EQ(cfc(), 2);
  EXPECT_EQ(coo(), coo_antes + 1);
  EXPECT_EQ(ccf(), ccf_antes + 1);
  EXPECT_EQ(cmd(0x40), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(tot(MOTOR_TOT_CANCELAMENTO), valor(900));
}

// 0x39 right after an item pays with the highest programmed form.
TEST_F(MotorDia, CloseCompletesPaymentWithHighestForm) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "10,00", 'F', '#')), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_TRUE(impresso("TOTAL"));
  EXPECT_TRUE(impresso("03:CARTAO"));
  EXPECT_FALSE(impresso("TROCO"));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO + 2), valor(1000));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO), valor(0));
}

// Item refusals: descriptive mark, discount limits, positions.
TEST_F(MotorDia, ItemAndDiscountLimits) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  EXPECT_EQ(cmd(0x3B, linha("A", "10,00", 'F')), MOTOR_ITEM_SEM_DESCRITIVO);
  ASSERT_EQ(cmd(0x67, "00DESCRICAO DO ITEM"), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "10,00", 'F')), MOTOR_OK);
  EXPECT_TRUE(impresso("DESCRICAO DO ITEM"));
  EXPECT_EQ(cmd(0x3B, linha("A", "1,00", 'T', '#')), MOTOR_ARGUMENTO_INVALIDO);  // no rate
  EXPECT_EQ(cmd(0x3B, linha("A T07.00%", "1,00", 'T', '#')), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x3B, linha("A", "1,00", ' ', '#')), MOTOR_ARGUMENTO_INVALIDO);  // blank code in a sale
  EXPECT_EQ(cmd(0x3C, linha("", "10,00", 'F')), MOTOR_FORA_DOS_LIMITES);
  EXPECT_EQ(cmd(0x3C, linha("", "1,00", 'I')), MOTOR_ARGUMENTO_INVALIDO);
  ASSERT_EQ(cmd(0x3C, linha("", "9,99", 'F')), MOTOR_OK);
  EXPECT_EQ(cmd(0x3C, linha("", "0,01", 'F')), MOTOR_FORA_DOS_LIMITES);  // no last item any more
  EXPECT_EQ(cmd(0x65, "0001"), MOTOR_INDICE_INVALIDO);
  ASSERT_EQ(cmd(0x65, "0000"), MOTOR_OK);
  ASSERT_EQ(tam, 26);
  EXPECT_EQ(resposta[17], 14);  // F reads 14
  // Cancelling item 0 needs its net amount.
  EXPECT_EQ(cmd(0x64, "0000" + linha("", "10,00", 'F')), MOTOR_ARGUMENTO_INVALIDO);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x64, "0000" + linha("", "0,01", 'F')), MOTOR_OK);
  EXPECT_TRUE(impresso("ITEM 0001 CANCELADO"));
  EXPECT_TRUE(impresso("Canc. Desc.:"));
  EXPECT_EQ(cmd(0x64, "0000" + linha("", "0,01", 'F')), MOTOR_ITEM_JA_CANCELADO);
  EXPECT_EQ(mt(motor_mt.parciais[MOTOR_TOT_CANCELAMENTO]), valor(1000));
}

// The cancellation of an item prints its discount and surcharge whole: an
// item of 11 integer digits takes a discount of as many, past the 10 of the
// short amount field, which would print it without its top digit.
TEST_F(MotorDia, ItemCancellationPrintsItsAdjustmentsWhole) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "99999999999", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3C, linha("", "12345678901", 'F')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("B", "10,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x73, linha("", "0,50", 'F')), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x64, "0000" + linha("", "87654321098", 'F')), MOTOR_OK);
  EXPECT_TRUE(impresso("Canc. Desc.:   12345678901,00")) << ::testing::PrintToString(porta.textos());
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x64, "0001" + linha("", "10,50", 'F')), MOTOR_OK);
  EXPECT_TRUE(impresso("Canc. Acr. :         0,50")) << ::testing::PrintToString(porta.textos());
}

// The 1001st item is accounted but has no record; positions past the
// table answer 19 and subtotal adjustments 1.
TEST_F(MotorDia, ItemsPastTheTable) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  const std::string item = linha("X", "1,00", 'F', '#');
  unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int n = 0;
  for (int i = 0; i < 1001; ++i) ASSERT_EQ(motor_executa_texto_ou_comando(0x3B, item.c_str(), r, &n), MOTOR_OK);
  EXPECT_EQ(+motor_mt.itens, 1001);
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(100100));
  EXPECT_EQ(cmd(0x65, "0999"), MOTOR_OK);
  EXPECT_EQ(cmd(0x65, "1000"), MOTOR_INDICE_INVALIDO);
  EXPECT_EQ(cmd(0x78, "1000" + linha("", "0,10", 'F')), MOTOR_INDICE_INVALIDO);
  EXPECT_EQ(cmd(0x5E, linha("", "1,00")), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(motor_mt.itens_tabela[999].totalizador, MOTOR_TOT_F);
}

// The Z deadline is 02:00 of the next day; the next 2-second unit answers 16.
TEST_F(MotorDia, ZDueAfterTwoInTheMorning) {
  yvtest::fakeclock_set(1, 3, 2027, 23, 59, 0);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  yvtest::fakeclock_set(2, 3, 2027, 2, 0, 0);
  EXPECT_EQ(cmd(0x35), MOTOR_OK);
  yvtest::fakeclock_set(2, 3, 2027, 2, 0, 2);
  EXPECT_EQ(cmd(0x35), MOTOR_REDUCAO_Z_PENDENTE);
  EXPECT_EQ(cmd(0x38), MOTOR_REDUCAO_Z_PENDENTE);
  EXPECT_EQ(cmd(0x37, "02"), MOTOR_REDUCAO_Z_PENDENTE);
  EXPECT_EQ(cmd(0x34), MOTOR_OK);
  EXPECT_EQ(cmd(0x34), MOTOR_NAO_PERMITIDO);  // before the day start
}

// A negative type needs and is limited by the day's balance of the forms.
TEST_F(MotorDia, NonFiscalDocuments) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(cmd(0x37, "01"), MOTOR_FORA_DOS_LIMITES);
  EXPECT_EQ(cmd(0x37, "05"), MOTOR_ARGUMENTO_INVALIDO);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x37, "02]"), MOTOR_OK);
  EXPECT_TRUE(impresso("COMPROVANTE"));
  EXPECT_TRUE(impresso("02:SUPRIMENTO"));
  EXPECT_EQ(cmd(0x37, "02"), MOTOR_OK);  // already open: no effect
  ASSERT_EQ(cmd(0x3B, linha("", "50,00")), MOTOR_OK);
  EXPECT_EQ(cmd(0x3B, linha("", "1,00")), MOTOR_INDICE_INVALIDO);
  ASSERT_EQ(cmd(0x4F), MOTOR_OK);
  ASSERT_EQ(cmd(0x69, linha("01", "50,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(tot(MOTOR_TOT_CNF + 1), valor(5000));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO), valor(5000));
  EXPECT_EQ(bcd(motor_mt.contadores_cnf[1], 2), 1);

  porta.linhas.clear();
  ASSERT_EQ(cmd(0x37, "01}"), MOTOR_OK);
  EXPECT_TRUE(porta.linhas.empty());
  EXPECT_EQ(cmd(0x3B, linha("", "60,00")), MOTOR_FORA_DOS_LIMITES);
  ASSERT_EQ(cmd(0x3B, linha("", "20,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x4F), MOTOR_OK);
  EXPECT_EQ(cmd(0x69, linha("03", "20,00")), MOTOR_FORA_DOS_LIMITES);  // nothing in that form today
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO), valor(3000));

  ASSERT_EQ(cmd(0x3F), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_VINCULADO);
  EXPECT_EQ(cmd(0x21, "texto livre"), MOTOR_OK);
  EXPECT_TRUE(impresso("texto livre"));
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);
}

// Reads of the working memory, area A, the port's information and the summary.
TEST_F(MotorDia, MemoryReads) {
  ASSERT_EQ(cmd(0x50, "000102"), MOTOR_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(resposta), static_cast<size_t>(tam)), "\x00\x01"s);
  ASSERT_EQ(cmd(0x50, "0100B00"), MOTOR_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(resposta), static_cast<size_t>(tam)), "22\0"s);
  EXPECT_EQ(cmd(0x50, "0300B00"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x50, "0000A65"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x50, "0120A08"), MOTOR_OK);
  EXPECT_EQ(cmd(0x50, "0120A09"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x50, "01x0A08"), MOTOR_ARGUMENTO_INVALIDO);
  ASSERT_EQ(cmd(0x51), MOTOR_OK);
  ASSERT_EQ(tam, 18);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(resposta), 4), "\x12\x34\x56\x7A"s);
  ASSERT_EQ(cmd(0x52), MOTOR_OK);
  ASSERT_EQ(tam, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(resposta), 8), "\x15\x12\x20\x26\x10\x00\x00\x00"s);
  EXPECT_EQ(cmd(0x6B, "99990000"), MOTOR_NAO_SUPORTADO);
  EXPECT_EQ(cmd(0x76), MOTOR_NAO_SUPORTADO);
}

// The header path from the transfer buffer is bounded; "#" clears it.
TEST_F(MotorDia, TransferBufferAndHeaderPath) {
  ASSERT_EQ(cmd(0x79, "0000" + std::string(300, 'a')), MOTOR_OK);
  EXPECT_EQ(cmd(0x79, "9920"), MOTOR_ARGUMENTO_INVALIDO);
  yvtest::write_file("cab.txt", "_CABECALHO DO ARQUIVO\n");
  ASSERT_EQ(cmd(0x79, "0000cab.txt"), MOTOR_OK);
  ASSERT_EQ(cmd(0x79, "9920"), MOTOR_OK);
  ASSERT_EQ(cmd(0x36), MOTOR_OK);
  EXPECT_TRUE(impresso("CABECALHO DO ARQUIVO"));
  ASSERT_EQ(cmd(0x79, "0000#"), MOTOR_OK);
  ASSERT_EQ(cmd(0x79, "9920"), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x36), MOTOR_OK);
  EXPECT_TRUE(impresso("LOJA DE TESTE"));
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x79, "0000QRTEXTO"), MOTOR_OK);
  ASSERT_EQ(cmd(0x79, "9999"), MOTOR_OK);
  EXPECT_TRUE(impresso("QR Code"));
  EXPECT_EQ(cmd(0x79, "9900"), MOTOR_INDICE_INVALIDO);
}

// A piece refused because it does not fit leaves the buffer as it was: a
// later final prints the pieces accepted before it, as it would had the
// refused piece never been sent, and nothing of the refused one.
TEST_F(MotorDia, RefusedTransferPieceLeavesTheBufferAsItWas) {
  ASSERT_EQ(cmd(0x79, "0000QRTEXTO"), MOTOR_OK);
  EXPECT_EQ(cmd(0x79, "4990" + std::string(55, 'Z')), MOTOR_ARGUMENTO_INVALIDO);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x79, "9999"), MOTOR_OK);
  EXPECT_TRUE(impresso("QR Code"));
  EXPECT_FALSE(impresso("ZZZZ"));
}

// Clock correction outside intervention: 4 minutes answers 23, 6 minutes 1.
TEST_F(MotorDia, ClockCorrection) {
  EXPECT_EQ(cmd(0x63, "15122026100400"), MOTOR_RELOGIO_DO_SISTEMA);
  EXPECT_EQ(cmd(0x63, "15122026100600"), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x63, "32122026100000"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x63, "1512"), MOTOR_ARGUMENTO_INVALIDO);
  intervencao(true);
  EXPECT_EQ(cmd(0x63, "15122027100000"), MOTOR_CORRECAO_35_DIAS);
  EXPECT_EQ(cmd(0x63, "15122026120000"), MOTOR_OK);
  intervencao(false);
  EXPECT_EQ(cmd(0x5C, "2"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x5C, "0"), MOTOR_OK);  // already off
  ASSERT_EQ(cmd(0x5C, "1"), MOTOR_OK);
  EXPECT_TRUE(motor_arq_existe("ecf", MOTOR_ARQ_VERAO));
  ASSERT_EQ(cmd(0x5C, "0"), MOTOR_OK);
  EXPECT_FALSE(motor_arq_existe("ecf", MOTOR_ARQ_VERAO));
}

// A process restart in the middle of a sale: the sale continues from the
// state directory and no counter goes backwards.
TEST_F(MotorDia, SaleSurvivesRestart) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "2,00", 'F', '#')), MOTOR_OK);
  const int coo_antes = coo(), ccf_antes = ccf();
  std::memset(&motor_mt, 0, sizeof motor_mt);
  motor_ctx = {};
  ASSERT_EQ(cmd(0x3B, linha("B", "3,00", 'F', '#')), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_VENDA);
  EXPECT_EQ(+motor_mt.itens, 2);
  EXPECT_EQ(coo(), coo_antes);
  EXPECT_EQ(ccf(), ccf_antes);
  EXPECT_EQ(cmd(0x38), MOTOR_OK);  // already open: no new receipt
  EXPECT_EQ(coo(), coo_antes);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(tot(MOTOR_TOT_F), valor(500));
  EXPECT_GE(coo(), coo_antes);
}

}  // namespace

namespace {

class porta_autentica : public motor_porta_captura {
 public:
  std::string autenticado;
  int autentica(const char* texto) override {
    autenticado = texto;
    return 0;
  }
};

class MotorPeriferico : public MotorDia {
 protected:
  porta_autentica aut;
  void SetUp() override {
    MotorDia::SetUp();
    motor_instala_porta(&aut);
  }
};

// The authentication line carries the amount of the last operation.
TEST_F(MotorPeriferico, AuthenticationLine) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3C, linha("", "0,50", 'F')), MOTOR_OK);
  ASSERT_EQ(cmd(0x6E, "]OBS\rresto"), MOTOR_OK);
  EXPECT_EQ(aut.autenticado, "AUT 15/12/2026 0001 000002 0,50 OBS\r");
  EXPECT_EQ(motor_mt.autenticacoes, 1);
}

// Surcharges: labelled on the item, spread over the items on the subtotal.
TEST_F(MotorDia, Surcharges) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("B", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("C", "1,00", 'F', '#')), MOTOR_OK);
  EXPECT_EQ(cmd(0x73, linha("", "0,10", 'I')), MOTOR_ARGUMENTO_INVALIDO);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x73, linha("texto", "0,10", 'F')), MOTOR_OK);
  EXPECT_TRUE(impresso("ACR\xC9SCIMO 0,10"));
  EXPECT_FALSE(impresso("texto"));
  ASSERT_EQ(cmd(0x68, linha("", "3,10")), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x66, linha("", "1,00")), MOTOR_OK);
  EXPECT_TRUE(impresso("SUBTOTAL 3,10"));
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(410));
  EXPECT_EQ(mt(motor_mt.gtf), valor(410));
  EXPECT_EQ(mt(motor_mt.parciais[MOTOR_TOT_ACRESCIMO]), valor(110));
  // After a printed subtotal line no item discount or subtotal discount.
  EXPECT_EQ(cmd(0x5D), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x5E, linha("", "0,10")), MOTOR_NAO_PERMITIDO);
}

}  // namespace

namespace {

// Publicity lines print at the end of a sale with a total, once.
TEST_F(MotorDia, PublicityAtTheEndOfASale) {
  ASSERT_EQ(cmd(0x6F, "00VOLTE SEMPRE"), MOTOR_OK);
  EXPECT_EQ(cmd(0x6F, "08X"), MOTOR_INDICE_INVALIDO);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "1,00", 'F', '#')), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_TRUE(impresso("VOLTE SEMPRE"));
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("A", "1,00", 'F', '#')), MOTOR_OK);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x3A), MOTOR_OK);
  EXPECT_FALSE(impresso("VOLTE SEMPRE"));
  ASSERT_EQ(cmd(0x6F, "00"), MOTOR_OK);
  EXPECT_EQ(motor_mt.publicidade[0][0], '\0');
}

}  // namespace

namespace {

// The totals are 16 digits (14 before the comma): a command that would carry
// one past them answers 3, prints nothing and leaves the printer as it was.
class MotorLimites : public MotorDia {
 protected:
  static constexpr const char* kMaiorItem = "99.999.999.999";  // the largest item amount
  // The working memory without the parser's and the printer's work areas
  // (2690-2978), which a refused argument may have been read into.
  std::string estado() {
    std::string s(reinterpret_cast<const char*>(&motor_mt), sizeof motor_mt);
    std::fill(s.begin() + 2690, s.begin() + 2979, '\0');
    return s;
  }
  std::string arquivo8() { return yvtest::read_file("ecf/Q47Q0008.XXX"); }
  // A value put where a store's migration would put it, written to file 8.
  void grava(int tipo, int indice, const char* digitos) {
    motor_prog_grava(tipo, indice, digitos);
    ASSERT_EQ(motor_salva_mt(), 0);
  }
  // Runs the command and checks that it answers 3 and changes nothing,
  // neither in memory nor on disk, and prints nothing.
  void recusa(int codigo, const std::string& texto = "") {
    const std::string antes = estado(), disco = arquivo8();
    porta.linhas.clear();
    EXPECT_EQ(cmd(codigo, texto), MOTOR_FORA_DOS_LIMITES);
    EXPECT_EQ(tam, 0);
    EXPECT_TRUE(porta.linhas.empty()) << porta.linhas.front().texto;
    EXPECT_TRUE(estado() == antes);
    EXPECT_TRUE(arquivo8() == disco);
  }
};

// 1000 items of the largest amount fit the receipt total; the 1001st, and a
// payment past the total's digits, are refused; the receipt then closes.
TEST_F(MotorLimites, ReceiptTotalAndPaymentPastTheirDigits) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  const std::string item = linha("X", kMaiorItem, 'F', '#');
  unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int n = 0;
  for (int i = 0; i < 999; ++i) ASSERT_EQ(motor_executa_texto_ou_comando(0x3B, item.c_str(), r, &n), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, item), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(9999999999900000));
  recusa(0x3B, item);
  recusa(0x3B, linha("X", "1.000,00", 'I', '#'));
  ASSERT_EQ(cmd(0x3B, linha("X", "999,99", 'I', '#')), MOTOR_OK);  // up to the last digit
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(9999999999999999));

  ASSERT_EQ(cmd(0x4F), MOTOR_OK);
  ASSERT_EQ(cmd(0x69, linha("01", "1,00")), MOTOR_OK);
  recusa(0x69, linha("03", "99.999.999.999.999,99"));
  ASSERT_EQ(cmd(0x69, linha("03", "99.999.999.999.998,99")), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_PAGO);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(tot(MOTOR_TOT_F), valor(9999999999900000));
  EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO + 2), valor(9999999999999899));
  EXPECT_EQ(mt(motor_mt.gtf), valor(9999999999999999));
}

// GT one item short of its limit: an item, an item surcharge or a subtotal
// surcharge that would pass it is refused; the sale can still be cancelled.
TEST_F(MotorLimites, GrandTotalAtItsLimit) {
  grava(MOTOR_PROG_GTF, 0, "9999999999999900");
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  recusa(0x3B, linha("X", "2,00", 'F', '#'));
  ASSERT_EQ(cmd(0x3B, linha("X", "0,99", 'F', '#')), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.gtf), valor(9999999999999999));
  recusa(0x73, linha("", "0,01", 'F'));
  recusa(0x66, linha("", "0,01"));
  // A non-fiscal item does not reach GT.
  ASSERT_EQ(cmd(0x3A), MOTOR_OK);
  ASSERT_EQ(cmd(0x37, "02"), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("", "5,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.gtf), valor(9999999999999999));
}

// A day totaliser 0,99 short of its limit: a command that would add more to
// the receipt's partial than the day can take is refused, and the receipt
// (fiscal or not: a non-fiscal one cannot be cancelled) goes on and closes.
// Where only the closing adds (the form that completes the payment), the
// closing and the readings that would close the receipt first are refused,
// and the receipt can still be cancelled. The cancellation of the previous
// receipt is refused the same way.
TEST_F(MotorLimites, DayTotalisersAtTheirLimit) {
  constexpr const char* kQuaseNoLimite = "9999999999999900";
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  const auto venda = [this](const char* valor) {
    ASSERT_EQ(cmd(0x38), MOTOR_OK);
    ASSERT_EQ(cmd(0x3B, linha("X", valor, 'F', '#')), MOTOR_OK);
  };
  struct Adicao {
    const char* nome;
    int totalizador;
    std::function<void()> abre;  // the document up to the command
    int codigo;
    std::string texto;
  };
  const Adicao adicoes[] = {
      {"an item", MOTOR_TOT_F, [this] { ASSERT_EQ(cmd(0x38), MOTOR_OK); }, 0x3B, linha("X", "1,00", 'F', '#')},
      {"an item surcharge", MOTOR_TOT_ACRESCIMO, [&] { venda("5,00"); }, 0x73, linha("", "1,00", 'F')},
      {"a subtotal surcharge", MOTOR_TOT_ACRESCIMO, [&] { venda("5,00"); }, 0x66, linha("", "1,00")},
      {"an item discount", MOTOR_TOT_DESCONTO, [&] { venda("5,00"); }, 0x3C, linha("", "1,00", 'F')},
      {"a subtotal discount", MOTOR_TOT_DESCONTO, [&] { venda("5,00"); }, 0x5E, linha("", "1,00")},
      {"an item cancellation", MOTOR_TOT_CANCELAMENTO, [&] { venda("1,00"); }, 0x64, "0000" + linha("", "1,00", 'F')},
      {"a non-fiscal item", MOTOR_TOT_CNF + 1, [this] { ASSERT_EQ(cmd(0x37, "02"), MOTOR_OK); }, 0x3B,
       linha("", "1,00")},
      {"a payment of a non-fiscal document", MOTOR_TOT_PAGAMENTO,
       [this] {
         ASSERT_EQ(cmd(0x37, "02"), MOTOR_OK);
         ASSERT_EQ(cmd(0x3B, linha("", "5,00")), MOTOR_OK);
         ASSERT_EQ(cmd(0x4F), MOTOR_OK);
       },
       0x69, linha("01", "1,00")},
  };
  for (const Adicao& a : adicoes) {
    SCOPED_TRACE(a.nome);
    grava(MOTOR_PROG_TOTALIZADOR, a.totalizador, kQuaseNoLimite);
    ASSERT_NO_FATAL_FAILURE(a.abre());
    recusa(a.codigo, a.texto);
    ASSERT_EQ(cmd(0x39), MOTOR_OK);
    EXPECT_EQ(motor_mt.estado, MOTOR_EST_DIA_ABERTO);
    EXPECT_EQ(tot(a.totalizador), valor(9999999999999900));
    grava(MOTOR_PROG_TOTALIZADOR, a.totalizador, "0000000000000000");
  }

  const int fecham[] = {0x39, 0x33, 0x34};  // the closing, the X reading, the Z reduction
  for (int fecha : fecham) {
    SCOPED_TRACE(testing::Message() << "the form that completes the payment, closed by 0x" << std::hex << fecha);
    grava(MOTOR_PROG_TOTALIZADOR, MOTOR_TOT_PAGAMENTO + 2, kQuaseNoLimite);
    venda("1,00");
    recusa(fecha);
    EXPECT_EQ(motor_mt.estado, MOTOR_EST_VENDA);
    ASSERT_EQ(cmd(0x3A), MOTOR_OK);
    EXPECT_EQ(tot(MOTOR_TOT_PAGAMENTO + 2), valor(9999999999999900));
    grava(MOTOR_PROG_TOTALIZADOR, MOTOR_TOT_PAGAMENTO + 2, "0000000000000000");
  }

  venda("1,00");
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  grava(MOTOR_PROG_TOTALIZADOR, MOTOR_TOT_CANCELAMENTO, "9999999999999900");
  recusa(0x40);
  EXPECT_EQ(cmd(0x42), MOTOR_OK);  // still to be cancelled once there is room
  grava(MOTOR_PROG_TOTALIZADOR, MOTOR_TOT_CANCELAMENTO, "9999999999999899");
  ASSERT_EQ(cmd(0x40), MOTOR_OK);
  EXPECT_EQ(tot(MOTOR_TOT_CANCELAMENTO), valor(9999999999999999));
}

// A cancellation and a discount partial at their limits (not reachable by
// sales, whose GT bounds them): what would add to them is refused and the
// working memory stays as the disk holds it, whether a check comes first
// or the sum itself loses its carry.
TEST_F(MotorLimites, ALostCarryRefusesItsCommand) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("X", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("Y", "2,00", 'F', '#')), MOTOR_OK);
  motor_texto_para_bcd(motor_mt.parciais[MOTOR_TOT_CANCELAMENTO], "9999999999999999", 8);
  motor_texto_para_bcd(motor_mt.parciais[MOTOR_TOT_DESCONTO], "9999999999999999", 8);
  motor_atualiza_checksum();
  ASSERT_EQ(motor_salva_mt(), 0);
  recusa(0x64, "0000" + linha("", "1,00", 'F'));  // checked first
  recusa(0x3A);                                   // its closing never starts
  const std::string antes = estado(), disco = arquivo8();
  EXPECT_EQ(cmd(0x3C, linha("", "0,50", 'F')), MOTOR_FORA_DOS_LIMITES);
  EXPECT_TRUE(estado() == antes);
  EXPECT_TRUE(arquivo8() == disco);
  // Counters wrap by design and refuse nothing.
  motor_zera(motor_mt.parciais[MOTOR_TOT_CANCELAMENTO], MOTOR_TAM_VALOR);
  motor_zera(motor_mt.parciais[MOTOR_TOT_DESCONTO], MOTOR_TAM_VALOR);
  motor_atualiza_checksum();
  ASSERT_EQ(cmd(0x3A), MOTOR_OK);
  grava(MOTOR_PROG_COO, 0, "999999");
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  EXPECT_EQ(coo(), 1);
}

// A recorded reset (0x4C) sums GT again from the day records: where that
// sum loses its carry (days recorded with GTI above GTF, which the set-up
// now refuses, each a gross of nearly the whole field) the reset is refused
// before its commit point, and the fiscal memory records nothing.
TEST_F(MotorLimites, ARecordedResetWhoseSumCarriesRecordsNothing) {
  for (int dia = 0; dia < 2; ++dia) {
    grava(MOTOR_PROG_GTI, 0, "0000000000010000");
    grava(MOTOR_PROG_GTF, 0, "0000000000000100");
    ASSERT_EQ(cmd(0x31), MOTOR_OK);
    ASSERT_EQ(cmd(0x34), MOTOR_OK);
  }
  intervencao(true);
  ASSERT_EQ(cmd(0x30), MOTOR_OK);  // the intervention seen
  const std::string memoria = yvtest::read_file("ecf/Q47Q0006.XXX");
  recusa(0x4C);
  EXPECT_TRUE(yvtest::read_file("ecf/Q47Q0006.XXX") == memoria);
}

// A surcharge over a receipt whose only item was cancelled has nothing to
// be spread over: refused with 1, the receipt goes on.
TEST_F(MotorDia, SurchargeOverAZeroTotalIsRefused) {
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, linha("X", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x64, "0000" + linha("", "1,00", 'F')), MOTOR_OK);
  const std::string antes = mt(reinterpret_cast<const unsigned char*>(&motor_mt) + MOTOR_TOTAIS_INICIO,
                               MOTOR_TOTAIS_FIM - MOTOR_TOTAIS_INICIO + 1);
  porta.linhas.clear();
  EXPECT_EQ(cmd(0x66, linha("", "1,00")), MOTOR_NAO_PERMITIDO);
  EXPECT_TRUE(porta.linhas.empty());
  EXPECT_EQ(mt(reinterpret_cast<const unsigned char*>(&motor_mt) + MOTOR_TOTAIS_INICIO,
               MOTOR_TOTAIS_FIM - MOTOR_TOTAIS_INICIO + 1),
            antes);
  EXPECT_TRUE(motor_confere_checksum());
  ASSERT_EQ(cmd(0x3B, linha("Y", "2,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x66, linha("", "1,00")), MOTOR_OK);
  EXPECT_EQ(mt(motor_mt.total_cupom), valor(300));
  ASSERT_EQ(cmd(0x3A), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  EXPECT_EQ(cmd(0x3B, linha("Z", "1,00", 'F', '#')), MOTOR_OK);
}

}  // namespace

namespace {

// The fiscal memory near its end, built directly: the CRZ counter set and
// the event area filled with restart events, as years of days would leave
// them, without running them.
class MotorFimMf : public MotorDia {
 protected:
  void SetUp() override {
    MotorDia::SetUp();
    ASSERT_EQ(cmd(0x35), MOTOR_OK);  // loaded
  }
  static void grava_mf(long offset, const std::string& bytes) {
    ASSERT_EQ(motor_arq_grava_trecho("ecf", MOTOR_ARQ_MF, offset, bytes.data(), static_cast<int>(bytes.size())), 0);
  }
  // CRZ n in the fiscal memory, as the unary counter holds it.
  void poe_crz(int n) {
    std::string c(MOTOR_MF_TAM_CONTADOR, '\xFF');
    std::fill(c.begin(), c.begin() + n / 8, '\0');
    c[static_cast<size_t>(n / 8)] = static_cast<char>(0xFF >> (n % 8));
    grava_mf(MOTOR_MF_CRZ, c);
  }
  // Every event slot used up to `livres` free ones at the end.
  void ocupa_eventos(int livres) {
    const int usados = MOTOR_MF_EVENTOS_N - livres;
    int primeiro = motor_mf_procura_evento_livre();
    ASSERT_GE(primeiro, 0);
    ASSERT_LE(primeiro, usados);
    const motor_evento_mf ev = {{0x15, 0x12, 0x26}, 0x09, 0x00, {0x00, 0x01}, {0x00, 0x00}, MOTOR_EVT_REINICIO, {0xFF, 0xFF}};
    std::string area;
    for (int i = primeiro; i < usados; ++i) area.append(reinterpret_cast<const char*>(&ev), sizeof ev);
    grava_mf(motor_mf_endereco_evento(primeiro), area);
  }
  // The state folder's files: what a refused command must leave as it was.
  static std::string estado() {
    return yvtest::read_file("ecf/Q47Q0006.XXX") + yvtest::read_file("ecf/Q47Q0008.XXX") +
           yvtest::read_file("ecf/Q47Q0108.XXX");
  }
  // A day of one sale of 2,00, answered 0 from the day start to the Z.
  void dia_inteiro() {
    ASSERT_EQ(cmd(0x31), MOTOR_OK);
    ASSERT_EQ(cmd(0x38), MOTOR_OK);
    ASSERT_EQ(cmd(0x3B, linha("A", "2,00", 'F', '#')), MOTOR_OK);
    ASSERT_EQ(cmd(0x39), MOTOR_OK);
    ASSERT_EQ(cmd(0x34), MOTOR_OK);
  }
  void recarga_limpa() {
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
  }
};

// The last day record still takes its whole day; after its Z the day start
// is refused with 5 and changes nothing, so no sale is ever made that no Z
// could record, also after a clean load.
TEST_F(MotorFimMf, DayStartRefusedOnceTheDayRecordsAreUsedUp) {
  poe_crz(MOTOR_MF_MOVIMENTOS_N - 1);
  porta.linhas.clear();
  dia_inteiro();
  // What the POS sees coming: the day start's reading and the Z count down.
  EXPECT_TRUE(impresso("DIAS RESTANTES:    1"));
  EXPECT_TRUE(impresso("DIAS RESTANTES:    0"));
  EXPECT_EQ(crz(), MOTOR_MF_MOVIMENTOS_N);
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    if (vez == 1) {
      recarga_limpa();
      ASSERT_EQ(cmd(0x35), MOTOR_OK);
    }
    const std::string antes = estado();
    const int coo_antes = coo();
    EXPECT_EQ(cmd(0x31), MOTOR_NAO_PRONTO);
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(coo(), coo_antes);
    EXPECT_EQ(motor_mt.estado, MOTOR_EST_REPOUSO);
    EXPECT_EQ(cmd(0x38), MOTOR_NAO_PERMITIDO);
    EXPECT_EQ(cmd(0x34), MOTOR_NAO_PERMITIDO);
    EXPECT_EQ(estado(), antes);
  }
  EXPECT_EQ(crz(), MOTOR_MF_MOVIMENTOS_N);
}

// A Z needs an event slot as well as a day record: with one slot left the
// day starts and reaches its Z, and a restart count due in that day (it too
// takes a slot) waits for the Z; with none left the day start answers 5.
TEST_F(MotorFimMf, TheLastEventSlotIsKeptForTheZOfTheDayStarted) {
  ocupa_eventos(1);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  const int cro_antes = cro();
  intervencao(true);
  EXPECT_EQ(cmd(0x38), MOTOR_EM_INTERVENCAO);
  intervencao(false);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  EXPECT_EQ(cro(), cro_antes);
  ASSERT_EQ(cmd(0x3B, linha("A", "2,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  const int crz_antes = crz();
  ASSERT_EQ(cmd(0x34), MOTOR_OK);
  EXPECT_EQ(crz(), crz_antes + 1);
  EXPECT_EQ(motor_mf_procura_evento_livre(), MOTOR_MF_EVENTOS_N);
  EXPECT_EQ(cmd(0x31), MOTOR_NAO_PRONTO);
  // The restart counted after the Z, where it no longer takes the Z's slot.
  EXPECT_EQ(cro(), cro_antes + 1);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_REPOUSO);
  const std::string depois = estado();
  EXPECT_EQ(cmd(0x31), MOTOR_NAO_PRONTO);
  EXPECT_EQ(estado(), depois);
  recarga_limpa();
  EXPECT_EQ(cmd(0x31), MOTOR_NAO_PRONTO);
  EXPECT_EQ(crz(), crz_antes + 1);
}

// A day opened before the day start refused such days (its record taken
// since): no sale of it, not even one already open, answers 0.
TEST_F(MotorFimMf, NoSaleInADayNoZCanRecord) {
  poe_crz(MOTOR_MF_MOVIMENTOS_N - 1);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  poe_crz(MOTOR_MF_MOVIMENTOS_N);
  const std::string antes = estado();
  EXPECT_EQ(cmd(0x3B, linha("A", "2,00", 'F', '#')), MOTOR_NAO_PRONTO);
  EXPECT_EQ(cmd(0x38), MOTOR_NAO_PRONTO);
  EXPECT_EQ(cmd(0x34), MOTOR_NAO_PRONTO);
  EXPECT_EQ(estado(), antes);
  EXPECT_EQ(+motor_mt.itens, 0);
}

// The engine clock reads the whole year from the system time: 2041 is no
// 1941, 2100 is century 21 and no leap year, and a time past what the clock
// units hold (2267) is refused, never wrapped.
TEST_F(MotorDia, ClockReadsTheWholeYear) {
  struct Caso { int dia, mes, ano, h, m, s; std::string resposta; };
  const Caso casos[] = {
      {13, 12, 1901, 20, 45, 52, "\x13\x12\x19\x01\x20\x45\x52\x00"s},  // the ends of a 32-bit time
      {19, 1, 2038, 3, 14, 8, "\x19\x01\x20\x38\x03\x14\x08\x00"s},
      {31, 12, 2040, 23, 59, 59, "\x31\x12\x20\x40\x23\x59\x59\x00"s},
      {15, 6, 2041, 12, 0, 0, "\x15\x06\x20\x41\x12\x00\x00\x00"s},
      {31, 12, 2099, 23, 59, 59, "\x31\x12\x20\x99\x23\x59\x59\x00"s},
      {1, 1, 2100, 0, 0, 0, "\x01\x01\x21\x00\x00\x00\x00\x00"s},
      {7, 2, 2106, 6, 28, 16, "\x07\x02\x21\x06\x06\x28\x16\x00"s},
      {31, 12, 2267, 23, 59, 59, "\x31\x12\x22\x67\x23\x59\x59\x00"s},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ano);
    yvtest::fakeclock_set(c.dia, c.mes, c.ano, c.h, c.m, c.s);
    ASSERT_EQ(cmd(0x52), MOTOR_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(resposta), static_cast<size_t>(tam)), c.resposta);
  }
  const int anos_fora[] = {2268, 2300, 10000};
  for (int ano : anos_fora) {
    SCOPED_TRACE(ano);
    yvtest::fakeclock_set(1, 1, ano, 0, 0, 0);
    const std::string antes = yvtest::read_file("ecf/Q47Q0108.XXX");
    EXPECT_EQ(cmd(0x52), MOTOR_NAO_PERMITIDO);
    EXPECT_EQ(tam, 0);
    EXPECT_EQ(cmd(0x31), MOTOR_NAO_PERMITIDO);
    EXPECT_EQ(motor_mt.estado, MOTOR_EST_REPOUSO);
    EXPECT_EQ(yvtest::read_file("ecf/Q47Q0108.XXX"), antes);
  }
}

// A day started at 23:59 is due from 02:00:02 of the next day across every
// year, century and leap boundary the clock meets.
TEST_F(MotorDia, ZDueAcrossYearsAndCenturies) {
  struct Caso { int dia, mes, ano, dia_seguinte, mes_seguinte, ano_seguinte; };
  const Caso casos[] = {
      {31, 12, 2040, 1, 1, 2041}, {31, 12, 2099, 1, 1, 2100}, {28, 2, 2100, 1, 3, 2100},
      {28, 2, 2104, 29, 2, 2104}, {6, 2, 2106, 7, 2, 2106},   {31, 12, 2106, 1, 1, 2107},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ano * 10000 + c.mes * 100 + c.dia);
    yvtest::fakeclock_set(c.dia, c.mes, c.ano, 23, 59, 0);
    ASSERT_EQ(cmd(0x31), MOTOR_OK);
    yvtest::fakeclock_set(c.dia_seguinte, c.mes_seguinte, c.ano_seguinte, 2, 0, 0);
    EXPECT_EQ(cmd(0x35), MOTOR_OK);
    yvtest::fakeclock_set(c.dia_seguinte, c.mes_seguinte, c.ano_seguinte, 2, 0, 2);
    EXPECT_EQ(cmd(0x35), MOTOR_REDUCAO_Z_PENDENTE);
    ASSERT_EQ(cmd(0x34), MOTOR_OK);
  }
}

// The two-digit dates of 2041 are no 1941: the restart after an
// intervention follows a Z of 31/12/2040, and the movement date prints 2041.
TEST_F(MotorDia, TwoDigitDatesAcross2041) {
  yvtest::fakeclock_set(31, 12, 2040, 23, 0, 0);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  yvtest::fakeclock_set(31, 12, 2040, 23, 30, 0);
  ASSERT_EQ(cmd(0x34), MOTOR_OK);
  const int cro_antes = cro();
  yvtest::fakeclock_set(1, 1, 2041, 9, 0, 0);
  intervencao(true);
  EXPECT_EQ(cmd(0x31), MOTOR_EM_INTERVENCAO);
  intervencao(false);
  yvtest::fakeclock_set(1, 1, 2041, 10, 0, 0);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(cro(), cro_antes + 1);
  porta.linhas.clear();
  ASSERT_EQ(cmd(0x33), MOTOR_OK);
  EXPECT_TRUE(impresso("Movimento de 01/01/2041"));
}

// A correction names its whole year: one across the century is 4 minutes,
// and 29 February 2100 is no date.
TEST_F(MotorDia, ClockCorrectionAcrossTheCentury) {
  yvtest::fakeclock_set(31, 12, 2099, 23, 58, 0);
  EXPECT_EQ(cmd(0x63, "01012100000200"), MOTOR_RELOGIO_DO_SISTEMA);
  EXPECT_EQ(cmd(0x63, "01012100000400"), MOTOR_NAO_PERMITIDO);
  yvtest::fakeclock_set(28, 2, 2100, 23, 58, 0);
  EXPECT_EQ(cmd(0x63, "29022100000000"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x63, "01032100000000"), MOTOR_RELOGIO_DO_SISTEMA);
  EXPECT_EQ(cmd(0x63, "01012268000000"), MOTOR_ARGUMENTO_INVALIDO);
}

}  // namespace

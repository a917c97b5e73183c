/*
 * Exercises the fiscal memory both through commands, sent by code with cmd(), and through direct
 * calls to the motor_mf functions. Each test builds a state directory, already registered through
 * cria() or still blank, then acts on it and compares the answer code, the raw bytes of file 6 and
 * the summary in motor_mt.resumo_mf. The steps inside a test build on one another: cleared bits,
 * used event slots, the counters and the printed documents carry over, so moving or adding a
 * command changes the numbers expected further down.
 */
#include "motor_mf.h"

#include "motor_porta_captura.hpp"
#include "motor_teste.hpp"

namespace {

// Adds two ways to reach states that cria() does not give: a directory whose fiscal memory is
// still blank, and counter or event bytes planted directly in file 6.
class MotorMf : public MotorTeste {
 protected:
  // A state directory before its fiscal memory was formatted, in intervention.
  void diretorio_em_branco() {
    // The fiscal memory has to start as all 0xFF because the engine only clears bits; the working
    // memory starts as zeros.
    ASSERT_EQ(motor_arq_cria("ecf", MOTOR_ARQ_MF, MOTOR_TAM_MF, 0xFF), 0);
    ASSERT_EQ(motor_arq_cria("ecf", MOTOR_ARQ_MT, MOTOR_TAM_MT, 0), 0);
    motor_arq_cria_sinalizador("ecf", MOTOR_ARQ_INICIADO);
    intervencao(true);
    ASSERT_EQ(cmd(0x32), MOTOR_OK);
  }

  // Writes straight to the file, so unlike the engine it can also turn cleared bits back to 1. The
  // length comes from the string, which may hold zero bytes.
  void grava_contador(long offset, std::string bytes) {
    ASSERT_EQ(motor_arq_grava_trecho("ecf", MOTOR_ARQ_MF, offset, bytes.data(), static_cast<int>(bytes.size())), 0);
  }
};

}  // namespace

// Blank, formatted, numbered: what each registration command answers on the way.
TEST_F(MotorMf, RegistrationSituations) {
  diretorio_em_branco();
  EXPECT_EQ(motor_mf_situacao(), MOTOR_MF_SEM_FORMATO);
  // On a blank memory only the numbering command answers "not formatted"; the three after it
  // answer "not numbered".
  EXPECT_EQ(cmd(0x45, "1234567A"), MOTOR_MF_NAO_FORMATADA);
  EXPECT_EQ(cmd(0x46), MOTOR_MF_NAO_NUMERADA);
  EXPECT_EQ(cmd(0x4C), MOTOR_MF_NAO_NUMERADA);
  EXPECT_EQ(cmd(0x58, "0099"), MOTOR_MF_NAO_NUMERADA);
  EXPECT_EQ(cmd(0x44), MOTOR_OK);
  EXPECT_EQ(motor_mf_situacao(), MOTOR_MF_FORMATADA);
  std::string formatado = yvtest::read_file("ecf/Q47Q0006.XXX");
  // 1028 is the format block plus 4: the first four bytes are left out because they receive the
  // fabrication number later.
  EXPECT_EQ(formatado.substr(1028, 5), "\x3A\x5A\x65\xC3\xFF");
  // Both values are stored low byte first, 00 80 and 40 00. The explicit length keeps the leading
  // zero byte from ending the string.
  EXPECT_EQ(formatado.substr(1033, 4), std::string("\x00\x80\x40\x00", 4));  // 32768, 64
  EXPECT_EQ(cmd(0x44), MOTOR_MF_JA_FORMATADA);
  // A refused second format must leave every byte as it was, since cleared bits cannot be
  // restored.
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0006.XXX"), formatado);
  // Empty, too short, G in the seventh place, a letter before the last place, and one character
  // short. The accepted form is seven digits and a hex letter of either case.
  for (const char* ruim : {"", "123456", "123456G8", "12345A78", "1234567"}) {
    SCOPED_TRACE(ruim);
    EXPECT_EQ(cmd(0x45, ruim), MOTOR_ARGUMENTO_INVALIDO);
  }
  intervencao(false);
  // The argument is well formed, so the refusal comes from the mode. The next line shows that the
  // mode is checked before "already formatted".
  EXPECT_EQ(cmd(0x45, "1234567a"), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x44), MOTOR_NAO_PERMITIDO);
  intervencao(true);
  // The number recorded is the identity's, whatever the argument.
  EXPECT_EQ(cmd(0x45, "9999999f"), MOTOR_OK);
  EXPECT_EQ(motor_mf_situacao(), MOTOR_MF_NUMERADA);
  EXPECT_EQ(mf(MOTOR_MF_FORMATO, 4), "\x12\x34\x56\x7A");
  EXPECT_EQ(std::memcmp(motor_mt.resumo_mf, "\x12\x34\x56\x7A", 4), 0);
  EXPECT_EQ(cmd(0x45, "1234567A"), MOTOR_MF_JA_NUMERADA);
  EXPECT_EQ(cmd(0x46), MOTOR_OK);
  // Offset 5 skips the date (3 bytes) and the zeros (2) of motor_contribuinte_mf and lands on its
  // first text line.
  EXPECT_EQ(mf(MOTOR_MF_CONTRIBUINTES + 5, 23), "CNPJ 00.000.000/0001-00");
}

TEST_F(MotorMf, UnaryCounters) {
  cria();
  struct Caso { std::string bytes; int valor; };
  // The value is the number of cleared bits, taken from the high bit down: 00 00 1F gives 8 + 8 +
  // 3 = 19, and 01 gives 7.
  const Caso casos[] = {
      {std::string("\x00\x00\x1F", 3), 19}, {"\xFF", 0}, {std::string("\x00\xFF", 2), 8}, {"\x7F", 1}, {"\x01", 7},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    // Blanks the whole counter first; otherwise a short case would leave the cleared bytes of a
    // longer one behind it.
    grava_contador(MOTOR_MF_CRZ, std::string(MOTOR_MF_TAM_CONTADOR, '\xFF'));
    grava_contador(MOTOR_MF_CRZ, c.bytes);
    EXPECT_EQ(crz(), c.valor);
  }
  ASSERT_EQ(motor_mf_define_contador(MOTOR_MF_LINHA_CRZ, 9), MOTOR_OK);
  // Nine is one whole byte and one bit, 00 7F; the increment below clears just the next bit,
  // making 7F into 3F.
  EXPECT_EQ(mf(MOTOR_MF_CRZ, 3), std::string("\x00\x7F\xFF", 3));
  EXPECT_EQ(crz(), 9);
  EXPECT_EQ(motor_incrementa_crz(), MOTOR_OK);
  EXPECT_EQ(mf(MOTOR_MF_CRZ, 3), std::string("\x00\x3F\xFF", 3));
  // The counter has 1250 x 8 = 10000 bits, so at 9999 one bit is still set.
  ASSERT_EQ(motor_mf_define_contador(MOTOR_MF_LINHA_CRZ, 9998), MOTOR_OK);
  EXPECT_EQ(motor_incrementa_crz(), MOTOR_OK);
  EXPECT_EQ(crz(), 9999);
  EXPECT_EQ(std::memcmp(motor_mt.resumo_mf + 6, "\x99\x99", 2), 0);
  // The 10000th increment: the maximum is 9999.
  EXPECT_EQ(motor_incrementa_crz(), MOTOR_NAO_PRONTO);
  EXPECT_EQ(crz(), 9999);
}

TEST_F(MotorMf, Addresses) {
  EXPECT_EQ(motor_mf_endereco_evento(0), 8640);
  // The last event ends at 92628 + 12 = 92640, exactly where the first day record begins.
  EXPECT_EQ(motor_mf_endereco_evento(6999), 8640 + 12 * 6999);
  // CRZ 0 shares the address of CRZ 1: 92440 + 200 x 1.
  EXPECT_EQ(motor_mf_endereco_movimento(0), 92640);
  EXPECT_EQ(motor_mf_endereco_movimento(1), 92640);
  EXPECT_EQ(motor_mf_endereco_movimento(2158), 524040);
  EXPECT_EQ(motor_mf_endereco_movimento(2158) + MOTOR_MF_TAM_MOVIMENTO, MOTOR_TAM_MF - 48);
}

// Events go to the first free slot; a Z writes its day record complemented
// at the CRZ's address, and the reads give it back.
TEST_F(MotorMf, EventsAndDayRecords) {
  cria();
  motor_evento_mf ev;
  ASSERT_EQ(motor_mf_le_evento(0, &ev), MOTOR_OK);
  EXPECT_EQ(ev.tipo, MOTOR_EVT_CONTRIBUINTE);
  EXPECT_EQ(std::memcmp(ev.data, "\x15\x12\x26", 3), 0);
  EXPECT_EQ(ev.hora, 0x10);
  ASSERT_EQ(motor_mf_le_evento(1, &ev), MOTOR_OK);
  EXPECT_EQ(ev.tipo, MOTOR_EVT_REINICIO);
  // cria() has already used slots 0 and 1, for the registration and the restart.
  EXPECT_EQ(motor_mf_procura_evento_livre(), 2);

  // Eight BCD bytes holding 15000, which is 150.00 with two decimals.
  motor_valor_copia(motor_mt.gtf, reinterpret_cast<const unsigned char*>("\0\0\0\0\0\x01\x50\x00"));
  motor_valor_copia(motor_mt.totalizadores[0], reinterpret_cast<const unsigned char*>("\0\0\0\0\0\x01\x50\x00"));
  std::memcpy(motor_mt.aliquotas[0], "\x18\x00", 2);
  // CRZ goes up before the record is written because the current CRZ gives the record's address,
  // here 1 and so 92640.
  ASSERT_EQ(motor_incrementa_crz(), MOTOR_OK);
  ASSERT_EQ(motor_grava_movimento(), MOTOR_OK);
  std::string rec = mf(92640, 200);
  EXPECT_EQ(static_cast<unsigned char>(rec[5]), static_cast<unsigned char>(~0x01));
  EXPECT_EQ(static_cast<unsigned char>(rec[6]), static_cast<unsigned char>(~0x50));
  ASSERT_EQ(motor_mf_le_evento(2, &ev), MOTOR_OK);
  // 0xC8 | 2 = 0xCA, the type of a Z made with two decimals.
  EXPECT_EQ(ev.tipo, 0xCA);
  EXPECT_EQ(std::memcmp(ev.crz, "\x00\x01", 2), 0);

  // The argument is a four-digit event index and a two-digit part: event 2, part 00. CRZ comes
  // back at offset 7, its place in the event record, and the gross total after it is no longer
  // complemented.
  ASSERT_EQ(cmd(0x59, "000200"), MOTOR_OK);
  ASSERT_EQ(tam, 18);
  EXPECT_EQ(std::memcmp(resposta + 7, "\x00\x01", 2), 0);
  EXPECT_EQ(std::memcmp(resposta + 9, "\0\0\0\0\0\x01\x50\x00", 8), 0);
  EXPECT_EQ(resposta[17], 0xFA);
  ASSERT_EQ(cmd(0x59, "000201"), MOTOR_OK);
  EXPECT_EQ(tam, 20);
  EXPECT_EQ(std::memcmp(resposta, "\x18\x00", 2), 0);
  ASSERT_EQ(cmd(0x59, "000205"), MOTOR_OK);
  EXPECT_EQ(tam, 72);
  ASSERT_EQ(cmd(0x59, "000210"), MOTOR_OK);
  EXPECT_EQ(tam, 40);
  // An unknown part is an invalid argument, while a slot not yet written (3) or past the last one
  // (6999) is an invalid index.
  EXPECT_EQ(cmd(0x59, "000203"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x59, "000300"), MOTOR_INDICE_INVALIDO);
  EXPECT_EQ(cmd(0x59, "700000"), MOTOR_INDICE_INVALIDO);

  // The grand total is recomputed from the day records since the registration.
  intervencao(true);
  ASSERT_EQ(cmd(0x32), MOTOR_OK);
  EXPECT_EQ(std::memcmp(motor_mt.gtf, "\0\0\0\0\0\x01\x50\x00", 8), 0);
  // GTI is set equal to GTF, so the gross of the new day, GTF - GTI, starts from zero.
  EXPECT_EQ(std::memcmp(motor_mt.gti, motor_mt.gtf, 8), 0);
  // The reset recorded in the MF is an event 240.
  ASSERT_EQ(cmd(0x4C), MOTOR_OK);
  ASSERT_EQ(motor_mf_le_evento(motor_mf_procura_evento_livre() - 1, &ev), MOTOR_OK);
  EXPECT_EQ(ev.tipo, MOTOR_EVT_ZERA_MT);
}

TEST_F(MotorMf, FullEventAreaAnswers5) {
  cria();
  grava_contador(MOTOR_MF_EVENTOS, std::string(MOTOR_MF_EVENTOS_N * MOTOR_MF_TAM_EVENTO, '\x01'));
  EXPECT_EQ(motor_mf_procura_evento_livre(), MOTOR_MF_EVENTOS_N);
  EXPECT_EQ(motor_mf_grava_evento_tipo(MOTOR_EVT_ZERA_MT), MOTOR_NAO_PRONTO);
  motor_atualiza_capacidade_mf();
  // In BCD the three pairs read 0000, 7000 and 2158; the last two equal the event slots and day
  // records the memory has.
  EXPECT_EQ(std::memcmp(motor_mt.resumo_mf + 12, "\x00\x00\x70\x00\x21\x58", 6), 0);
}

TEST_F(MotorMf, TaxpayerSlots) {
  cria();
  // Two digits of slot, then two of part: 99 gives the date and zeros, 98 the CRO, 00 to 04 a text
  // line of 44 characters.
  ASSERT_EQ(cmd(0x58, "0099"), MOTOR_OK);
  ASSERT_EQ(tam, 5);
  EXPECT_EQ(std::memcmp(resposta, "\x15\x12\x26\x00\x00", 5), 0);
  ASSERT_EQ(cmd(0x58, "0098"), MOTOR_OK);
  EXPECT_EQ(std::memcmp(resposta, "\x00\x00", 2), 0);
  ASSERT_EQ(cmd(0x58, "0001"), MOTOR_OK);
  ASSERT_EQ(tam, 44);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(resposta), 14), "IE 111.222.333");
  ASSERT_EQ(cmd(0x58, "0097"), MOTOR_OK);
  EXPECT_EQ(tam, 8);
  EXPECT_EQ(cmd(0x58, "0005"), MOTOR_ARGUMENTO_INVALIDO);
  // Slot 01 is not registered yet, and 10 lies past the last slot, 09.
  EXPECT_EQ(cmd(0x58, "01"), MOTOR_INDICE_INVALIDO);
  EXPECT_EQ(cmd(0x58, "10"), MOTOR_INDICE_INVALIDO);
  EXPECT_EQ(cmd(0x58, "x"), MOTOR_ARGUMENTO_INVALIDO);
  // A second registration takes the next slot and counts the restart since.
  intervencao(true);
  ASSERT_EQ(cmd(0x46), MOTOR_OK);
  ASSERT_EQ(cmd(0x58, "0198"), MOTOR_OK);
  EXPECT_EQ(std::memcmp(resposta, "\x00\x01", 2), 0);
  motor_conta_contribuintes();
  // Two of the ten slots are used, so the summary holds 0008 free and 0010 in all, in BCD.
  EXPECT_EQ(std::memcmp(motor_mt.resumo_mf + 8, "\x00\x08\x00\x10", 4), 0);
  EXPECT_EQ(cmd(0x58, "0399"), MOTOR_INDICE_INVALIDO);
  EXPECT_EQ(cmd(0x70, "00"), MOTOR_INDICE_INVALIDO);
  motor_porta_captura porta;
  motor_porta_instalada instalada(&porta);
  ASSERT_EQ(cmd(0x4A), MOTOR_OK);
  ASSERT_EQ(porta.linhas.size(), 3u);
  EXPECT_NE(porta.linhas[0].texto.find("CNPJ 00.000.000/0001-00"), std::string::npos);
  // rfind with position 0 answers 0 only when the line starts with this text.
  EXPECT_EQ(porta.linhas[2].texto.rfind("15/12/2026 10:00", 0), 0u) << porta.linhas[2].texto;
  intervencao(false);
  EXPECT_EQ(cmd(0x4A), MOTOR_NAO_PERMITIDO);
}

TEST_F(MotorMf, ReadDocumentsPrintAndCountACoo) {
  cria();
  motor_porta_captura porta;
  motor_porta_instalada instalada(&porta);
  EXPECT_EQ(cmd(0x47, "0112261512261"), MOTOR_OK);
  EXPECT_EQ(std::memcmp(motor_mt.coo, "\x00\x00\x01", 3), 0);
  bool achou = false;
  for (const auto& l : porta.textos()) achou = achou || l.find("Datas: de 01/12/2026 a 15/12/2026") != std::string::npos;
  EXPECT_TRUE(achou);
  // No Z yet: a range of reductions past the last one names none.
  EXPECT_EQ(cmd(0x48, "00010002"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x48, "0001"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x48, "00000000"), MOTOR_OK);
  EXPECT_EQ(cmd(0x71), MOTOR_OK);
  // Three documents were printed, by 0x47, 0x48 and 0x71; the two refused commands used no number.
  EXPECT_EQ(std::memcmp(motor_mt.coo, "\x00\x00\x03", 3), 0);
  // The state is changed directly in the working memory, so the checksum is renewed before the
  // next command.
  motor_mt.estado = MOTOR_EST_VENDA;
  motor_atualiza_checksum();
  EXPECT_EQ(cmd(0x71), MOTOR_NAO_PERMITIDO);
}

// Without its file every fiscal-memory access fails: the MF is not formatted.
TEST_F(MotorMf, MissingFileFails) {
  cria();
  motor_arq_apaga("ecf", MOTOR_ARQ_MF);
  EXPECT_EQ(motor_mf_situacao(), MOTOR_MF_SEM_FORMATO);
  EXPECT_EQ(motor_mf_grava_verificado(MOTOR_MF_EVENTOS, "x", 1), MOTOR_MF_FALHA);
  // The situation now reads as unformatted, so this answers "not numbered" and not a write
  // failure.
  EXPECT_EQ(motor_grava_movimento(), MOTOR_MF_NAO_NUMERADA);
  EXPECT_EQ(cmd(0x59, "000000"), MOTOR_MF_NAO_NUMERADA);
}

// The last day record ends inside the file; a CRZ past 2158 writes nothing.
TEST_F(MotorMf, DayRecordsStayInsideTheFile) {
  cria();
  ASSERT_EQ(motor_mf_define_contador(MOTOR_MF_LINHA_CRZ, 2158), MOTOR_OK);
  ASSERT_EQ(motor_grava_movimento(), MOTOR_OK);
  EXPECT_EQ(mf(524040, 8), std::string(8, '\xFF'));  // gross zero, complemented
  ASSERT_EQ(motor_mf_define_contador(MOTOR_MF_LINHA_CRZ, 2159), MOTOR_OK);
  // Record 2159 would run from 524240 to 524440, 152 bytes past the end; the unchanged file size
  // below shows that nothing was appended.
  EXPECT_EQ(motor_grava_movimento(), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0006.XXX").size(), static_cast<size_t>(MOTOR_TAM_MF));
}

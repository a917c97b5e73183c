/*
 * Drives the programming side of the engine and reads the outcome straight from the global working
 * memory motor_mt. Values arrive by four paths: a text file of KEY=value lines, single commands
 * sent through cmd(), the identity file of the state directory, and a raw byte write. The engine
 * tests start with cria(), which sets up the "ecf" directory, and use intervencao(true) for
 * commands that are refused outside an intervention. State carries over between the steps of one
 * test, so many expectations depend on the steps before them.
 */
#include "motor_programacao.h"

#include "motor_teste.hpp"

using namespace std::string_literals;

namespace {

class MotorProgramacao : public MotorTeste {
 protected:
  // Takes exactly two bytes, since a rate is packed decimal and may hold zero bytes: 18,00 is 0x18
  // 0x00. Expected values therefore need the s suffix, or the literal would end at its first zero.
  std::string aliquota(int i) { return std::string(reinterpret_cast<char*>(motor_mt.aliquotas[i]), 2); }
  // Skips byte 0 of the entry, which holds the sign (1 for '-', 0 for '+'); the 16 bytes after it
  // are the name, padded with spaces and without a terminator.
  std::string nome_cnf(int i) { return std::string(reinterpret_cast<char*>(motor_mt.cnf[i] + 1), 16); }
  std::string pagamento(int i) { return std::string(reinterpret_cast<char*>(motor_mt.pagamentos[i]), 16); }
};

// Mixes valid lines with near misses: numbers out of range (C00, C21, P21), a name without its
// sign (C03) or its bar (P03), and keys of the wrong length (T, T123). T counts from 0 while C and
// P count from 1, so T00 fills aliquotas[0] but C01 fills cnf[0]. S01 lands in slot 11, because
// the S rates start at slot 10.
const char kProgramacao[] =
    "T00=18,00\n"
    "t01=7,5\n"
    "T02=12.00\n"
    "S01=5\n"
    "T14=1\n"
    "T03=x\n"
    "C01=-SANGRIA\n"
    "C02=+FUNDO DE TROCO COM NOME LONGO\n"
    "C00=+X\n"
    "C21=+Y\n"
    "C03=Z\n"
    "P02=|CARTAO\n"
    "P03=CHEQUE\n"
    "P21=|W\n"
    "X01=5\n"
    "T=5\n"
    "TAB=1\n"
    "T123=4\n"
    "0400_COO=123\n"
    "0400_CLX=x\n"
    "0400_GTF=150000\n"
    "0400_C01=7\n"
    "0400_V12=250\n"
    "0400_V61=1\n"
    "0400_CRO=9\n"
    "0400_CCF=5\n"
    "0400_COO2=1\n"
    "0400_COL=123\n";

}  // namespace

// Rate, type and payment lines are applied; other keys and malformed lines
// are skipped; counters only when asked for.
TEST_F(MotorProgramacao, ProgrammingFile) {
  cria();
  yvtest::write_file("prog.txt", kProgramacao);
  ASSERT_EQ(motor_aplica_programacao("ecf", "prog.txt", 0, 0), MOTOR_OK);
  EXPECT_EQ(aliquota(0), "\x18\x00"s);
  EXPECT_EQ(aliquota(1), "\x07\x50"s);  // 7,5 is 7,50
  EXPECT_EQ(aliquota(2), "\x12\x00"s);
  EXPECT_EQ(aliquota(11), "\x05\x00"s);
  EXPECT_EQ(aliquota(3), std::string(2, '\0'));
  EXPECT_EQ(aliquota(13), std::string(2, '\0'));
  EXPECT_EQ(motor_mt.cnf[0][0], 1);
  EXPECT_EQ(nome_cnf(0), "SANGRIA         ");
  // Zero is also what an untouched entry holds, so only the name checked next proves that the '+'
  // line was applied.
  EXPECT_EQ(motor_mt.cnf[1][0], 0);
  EXPECT_EQ(nome_cnf(1), "FUNDO DE TROCO C");
  EXPECT_EQ(nome_cnf(2), std::string(16, '\0'));
  EXPECT_EQ(pagamento(1), "CARTAO          ");
  EXPECT_EQ(pagamento(2), std::string(16, '\0'));
  EXPECT_EQ(std::memcmp(motor_mt.coo, "\0\0\0", 3), 0);
  EXPECT_EQ(cro(), 1);

  ASSERT_EQ(motor_aplica_programacao("ecf", "prog.txt", 0, 1), MOTOR_OK);
  // Digits are packed two to a byte and aligned right: 123 in a 3-byte field becomes 00 01 23.
  EXPECT_EQ(std::memcmp(motor_mt.coo, "\x00\x01\x23", 3), 0);
  EXPECT_EQ(std::memcmp(motor_mt.clx, "\0\0", 2), 0);
  EXPECT_EQ(std::memcmp(motor_mt.gtf, "\0\0\0\0\0\x15\x00\x00", 8), 0);
  // The counter keys use their number as the index, unlike the names: 0400_C01 is
  // contadores_cnf[1], while C01 is cnf[0].
  EXPECT_EQ(std::memcmp(motor_mt.contadores_cnf[1], "\x00\x07", 2), 0);
  EXPECT_EQ(std::memcmp(motor_mt.totalizadores[12], "\0\0\0\0\0\0\x02\x50", 8), 0);
  EXPECT_TRUE(motor_confere_checksum());
  // 0400_CRO=9: the first byte cleared whole, the top bit of the second.
  EXPECT_EQ(mf(MOTOR_MF_CRO, 3), std::string("\x00\x7F\xFF", 3));
  EXPECT_EQ(cro(), 9);
  // The working memory keeps its own packed copy of the CRO, which must follow the one in the
  // fiscal memory.
  EXPECT_EQ(std::memcmp(motor_mt.resumo_mf + 4, "\x00\x09", 2), 0);

  // A counter wider than its field refuses the file whole; without counters
  // its line is not looked at.
  yvtest::write_file("largo.txt", "T00=7\n0400_COO=1\n0400_GNF=1234567\n");
  // T00=7 stands before the refused line, so an unchanged image shows that nothing is applied
  // ahead of the refusal.
  const motor_memoria_trabalho antes = motor_mt;
  EXPECT_EQ(motor_aplica_programacao("ecf", "largo.txt", 0, 1), MOTOR_FORA_DOS_LIMITES);
  EXPECT_STREQ(motor_programacao_recusa(), "0400_GNF=1234567: the field holds 6 digits");
  EXPECT_EQ(std::memcmp(&antes, &motor_mt, sizeof motor_mt), 0);
  ASSERT_EQ(motor_aplica_programacao("ecf", "largo.txt", 0, 0), MOTOR_OK);
  // A successful run empties the refusal text left by the previous one.
  EXPECT_STREQ(motor_programacao_recusa(), "");
  EXPECT_EQ(aliquota(0), "\x07\x00"s);

  // A rate past its 2 digits or 2 decimals refuses the file whole, counters
  // or not; one that is no number is skipped, an empty one clears its rate.
  struct Caso {
    const char* linha;
    const char* recusa;  // null: applied
  };
  // Order matters in the last three cases: the first sets slot 4 to 99,99 (leading zeros do not
  // count as digits) and the other two must leave it so. T15 names no rate, so its three digits
  // are skipped instead of refused.
  const Caso casos[] = {
      {"T00=123,45", "T00=123,45: a rate holds 2 digits and 2 decimals"},
      {"S01=5,005", "S01=5,005: a rate holds 2 digits and 2 decimals"},
      {"T02=18%", "T02=18%: a rate holds 2 digits and 2 decimals"},
      {"T03=-5", "T03=-5: a rate holds 2 digits and 2 decimals"},
      {"T04=0099,99", nullptr},
      {"T04=abc", nullptr},
      {"T15=123", nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.linha);
    yvtest::write_file("taxa.txt", std::string("T00=9\n") + caso.linha + "\n");
    const motor_memoria_trabalho antes_taxa = motor_mt;
    for (int contadores : {0, 1}) {
      if (caso.recusa != nullptr) {
        EXPECT_EQ(motor_aplica_programacao("ecf", "taxa.txt", 0, contadores), MOTOR_FORA_DOS_LIMITES);
        EXPECT_STREQ(motor_programacao_recusa(), caso.recusa);
        EXPECT_EQ(std::memcmp(&antes_taxa, &motor_mt, sizeof motor_mt), 0);
      } else {
        EXPECT_EQ(motor_aplica_programacao("ecf", "taxa.txt", 0, contadores), MOTOR_OK);
        EXPECT_EQ(aliquota(0), "\x09\x00"s);
        EXPECT_EQ(aliquota(4), "\x99\x99"s);
      }
    }
  }
  yvtest::write_file("taxa.txt", "T04=\n");
  ASSERT_EQ(motor_aplica_programacao("ecf", "taxa.txt", 0, 0), MOTOR_OK);
  EXPECT_EQ(aliquota(4), std::string(2, '\0'));

  EXPECT_EQ(motor_aplica_programacao("ecf", "missing.txt", 0, 0), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(motor_aplica_programacao("nowhere", "prog.txt", 0, 0), MOTOR_INDISPONIVEL);
}

TEST_F(MotorProgramacao, VerboseLinesAndSavedForm) {
  cria();
  yvtest::write_file("prog.txt", "T00=18,00\nC01=-SANGRIA\nP02=|CARTAO\n0400_COO=123\n0400_V02=1\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(motor_aplica_programacao("ecf", "prog.txt", 2, 1), MOTOR_OK);
  // The echo shows the stored form: indexes count from 0, so C01 prints as CNF00 and P02 as P01,
  // names are padded to 16, and numbers are filled with zeros to the field's width.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "A00=1800.\nCNF00=-\"SANGRIA         \".\nP01=\"CARTAO          \".\n0400_COO=000123.\n"
            "V02=0000000000000001.\n");
  // Wiping the memory first means the values found on disk can come only from the load and the
  // file applied after it.
  std::memset(&motor_mt, 0, sizeof motor_mt);
  recarrega();
  ASSERT_EQ(motor_aplica_programacao_e_salva("ecf", "prog.txt", 0), MOTOR_OK);
  std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  // Byte positions in the saved image are part of the format: rate 0 at 4, the second payment name
  // at 388. Moving a field of the structure breaks these checks.
  EXPECT_EQ(mt.substr(4, 2), "\x18\x00"s);
  EXPECT_EQ(mt.substr(388, 6), "CARTAO");
}

// The identity of the state directory reaches the working memory at every load.
TEST_F(MotorProgramacao, IdentityAppliedAtLoad) {
  cria();
  EXPECT_EQ(std::memcmp(motor_mt.numero_ecf, "\x00\x01", 2), 0);
  EXPECT_EQ(std::string(motor_mt.cabecalho[0]), "LOJA DE TESTE");
  EXPECT_EQ(motor_mt.cabecalho[1][0], '\0');
  EXPECT_EQ(std::string(motor_mt.contribuinte[1]), "IE 111.222.333");
  EXPECT_EQ(std::string(motor_mt.marca, 20), "MARCA X             ");
  EXPECT_EQ(std::string(motor_mt.modelo, 20), "VIRTUAL             ");
  intervencao(true);
  // The leading digit picks the header line, counted from 0, and the text is padded to 44
  // characters; '#' alone empties the line.
  ASSERT_EQ(cmd(0x72, "1OUTRA LINHA"), MOTOR_OK);
  EXPECT_EQ(std::string(motor_mt.cabecalho[1], 44), "OUTRA LINHA" + std::string(33, ' '));
  ASSERT_EQ(cmd(0x72, "0#"), MOTOR_OK);
  EXPECT_EQ(motor_mt.cabecalho[0][0], '\0');
  EXPECT_EQ(cmd(0x72, "5X"), MOTOR_ARGUMENTO_INVALIDO);
  // Lines programmed by command last until the next load.
  yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, "ecf=0042\nFabricacao=7654321b\nCabecalho2=NOVA\n");
  recarrega();
  ASSERT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(std::memcmp(motor_mt.numero_ecf, "\x00\x42", 2), 0);
  // Identity keys ignore case and count from 1, so Cabecalho2 fills cabecalho[1]. Lines absent
  // from the file come out empty and do not keep their old text.
  EXPECT_EQ(std::string(motor_mt.cabecalho[1]), "NOVA");
  EXPECT_EQ(motor_mt.cabecalho[0][0], '\0');
  EXPECT_EQ(motor_mt.contribuinte[0][0], '\0');
  EXPECT_EQ(std::memcmp(motor_id.fabricacao, "\x76\x54\x32\x1B", 4), 0);
  // The override of the emulator entry wins over the identity's number.
  motor_ctx.troca_numero_ecf = true;
  std::memcpy(motor_ctx.numero_ecf, "\x12\x34", 2);
  recarrega();
  ASSERT_EQ(cmd(0x30), MOTOR_OK);
  EXPECT_EQ(std::memcmp(motor_mt.numero_ecf, "\x12\x34", 2), 0);
}

TEST_F(MotorProgramacao, IdentityFileRules) {
  struct Caso { const char* texto; int configurada; };
  // Both keys are required: ECF with four digits, FABRICACAO with seven digits and a last
  // character that may be a digit or a letter. All zeros still counts as configured.
  const Caso casos[] = {
      {"ECF=0001\nFABRICACAO=1234567A\n", 1}, {"ECF=0001\n", 0},
      {"FABRICACAO=1234567A\n", 0},           {"ECF=01\nFABRICACAO=1234567A\n", 0},
      {"ECF=0001\nFABRICACAO=123456AA\n", 0}, {"ECF=0000\nFABRICACAO=00000000\n", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, c.texto);
    EXPECT_EQ(motor_le_identidade("ecf"), c.configurada);
    if (!c.configurada) {
      // An incomplete identity leaves this filler even when the FABRICACAO line itself was valid.
      EXPECT_EQ(std::memcmp(motor_id.fabricacao, "\xEE\xEE\xEE\xEE", 4), 0);
    }
  }
  EXPECT_EQ(motor_le_identidade("missing"), 0);
}

TEST_F(MotorProgramacao, RateCommand) {
  cria();
  intervencao(true);
  // The argument is a two-digit slot and a four-digit rate: "001800" puts 18,00 in slot 0.
  EXPECT_EQ(cmd(0x5A, "001800"), MOTOR_OK);
  EXPECT_EQ(cmd(0x5A, "011800"), MOTOR_NAO_PERMITIDO);  // duplicate ICMS rate
  EXPECT_EQ(cmd(0x5A, "101800"), MOTOR_OK);             // ISS is its own group
  EXPECT_EQ(cmd(0x5A, "141800"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x5A, "0018"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x5A, "0018x0"), MOTOR_ARGUMENTO_INVALIDO);
  intervencao(false);
  EXPECT_EQ(cmd(0x5A, "000000"), MOTOR_NAO_PERMITIDO);  // clearing a used rate
  EXPECT_EQ(cmd(0x5A, "020700"), MOTOR_OK);             // an empty slot takes a rate any time
  EXPECT_EQ(aliquota(2), "\x07\x00"s);
}

TEST_F(MotorProgramacao, NameCommand) {
  cria();
  // Naming a '+' or '-' entry needs an intervention, while a payment form can be named without
  // one.
  EXPECT_EQ(cmd(0x57, "+01SANGRIA"), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x57, "P01DINHEIRO"), MOTOR_OK);
  EXPECT_EQ(pagamento(0), "DINHEIRO        ");
  intervencao(true);
  EXPECT_EQ(cmd(0x57, "-01SANGRIA"), MOTOR_OK);
  EXPECT_EQ(motor_mt.cnf[0][0], 1);
  EXPECT_EQ(nome_cnf(0), "SANGRIA         ");
  struct Caso { const char* arg; int r; };
  const Caso casos[] = {{"+00X", 2}, {"+21X", 2}, {"+xxX", 2}, {"P21X", 2}, {"Q01X", 2}, {"", 2}, {"+20X", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(cmd(0x57, c.arg), c.r);
  }
  // A named form is renamed only before the day start.
  motor_mt.estado = MOTOR_EST_DIA_ABERTO;
  // The state was changed by hand, so the checksum is recomputed to match the image before the
  // next command.
  motor_atualiza_checksum();
  // Refused although the intervention is still on; P02 passes because it has no name yet.
  EXPECT_EQ(cmd(0x57, "P01CARTAO"), MOTOR_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x57, "P02CARTAO"), MOTOR_OK);
}

TEST_F(MotorProgramacao, ByteWriteAndTaxpayerReload) {
  cria();
  EXPECT_EQ(cmd(0x5F, "117201"), MOTOR_NAO_PERMITIDO);
  intervencao(true);
  EXPECT_EQ(cmd(0x5F, "117201"), MOTOR_OK);
  EXPECT_EQ(motor_mt.bloqueia_desconto_iss, 1);
  EXPECT_EQ(cmd(0x5F, "00033F"), MOTOR_OK);
  EXPECT_EQ(motor_mt.decimais, 0x3F);
  struct Caso { const char* arg; int r; };
  // Refused in turn: addresses 0000 and 1175, a digit that is not hexadecimal, a lowercase one,
  // and a missing value. The form is four address digits, then two uppercase hexadecimal digits.
  const Caso casos[] = {{"000001", 2}, {"117501", 2}, {"00011g", 2}, {"0001a1", 2}, {"0001", 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(cmd(0x5F, c.arg), c.r);
  }
  // Decimals other than 2 make the programming invalid.
  EXPECT_EQ(cmd(0x36), MOTOR_PROGRAMACAO_INVALIDA);
  EXPECT_EQ(cmd(0x5F, "000302"), MOTOR_OK);
  // Filling the lines with 'x' makes sure the text checked below comes from the reload.
  std::memset(motor_mt.contribuinte, 'x', sizeof motor_mt.contribuinte);
  EXPECT_EQ(cmd(0x56, "5"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(cmd(0x56, "0"), MOTOR_OK);
  EXPECT_EQ(std::string(motor_mt.contribuinte[0]), "CNPJ 00.000.000/0001-00");
  EXPECT_EQ(motor_mt.contribuinte[4][0], '\0');
}

TEST_F(MotorProgramacao, ResetClearsTheTotals) {
  cria();
  // Plants values that differ from a fresh memory, so the checks after the reset cannot pass by
  // chance.
  motor_mt.estado = MOTOR_EST_VENDA;
  std::memset(motor_mt.coo, 0x11, 3);
  std::memset(motor_mt.publicidade, 'p', sizeof motor_mt.publicidade);
  motor_mt.decimais = 3;
  EXPECT_EQ(cmd(0x32), MOTOR_NAO_PERMITIDO);
  intervencao(true);
  ASSERT_EQ(cmd(0x32), MOTOR_OK);
  EXPECT_EQ(motor_mt.estado, MOTOR_EST_REPOUSO);
  // Decimals return to 2 and not to zero, since another value makes the programming invalid.
  EXPECT_EQ(motor_mt.decimais, 2);
  EXPECT_EQ(std::memcmp(motor_mt.coo, "\0\0\0", 3), 0);
  EXPECT_EQ(motor_mt.publicidade[0][0], '\0');
  EXPECT_TRUE(motor_confere_checksum());
  EXPECT_EQ(motor_versao_codigo(), 1024);
}

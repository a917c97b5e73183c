// Every reading of the Daruma serial driver against the simulated printer,
// with each numeric field of the registers it reads mutated: an answer that
// is not the number it stands for fails the reading and leaves the caller's
// buffer as it was, or gives what the clean answer gave.
#include <cstring>
#include <string>
#include <vector>

#include "fpdaruma1_teste.hpp"
#include "mutacao.hpp"
#include "quadro_serial_rigs_teste.hpp"

namespace {

using mutacao::Campo;
using mutacao::Leitura;
using mutacao::Saida;

// Each row of tabela() is one reading: the clean register answers, the fields inside them, and the
// call that turns them into a result. carga() puts a run's answers into the simulated registers,
// and em_buffer, em_retornado and info wrap the call according to where its output lands. One test
// mutates every field of the table. Another holds the table, plus a list of excused exports,
// against the driver's header, so a new export needs a row or a reason.
class Daruma1Mutacao : public Daruma1 {
 protected:
  // The base set-up comes first, then the identified printer, then a fixed firmware version.
  // Readings that must fetch the version themselves put it back to zero before they call the
  // driver.
  void SetUp() override {
    Daruma1::SetUp();
    identificada();
    ECFIF_versao_firmware = 0x0105;
  }

  // The printer answering a run's answers as the registers `regs` (their
  // values from position 5 of the answer).
  quadro_serial_rigs::Carga carga(std::vector<std::string> regs) {
    // Both lists go by position: answer r[i] is stored in register regs[i], so a row needs a clean
    // answer for each register it names. The list is captured by value because the function runs
    // long after carga() has returned.
    return [this, regs](const std::vector<std::string>& r) {
      for (std::size_t i = 0; i < regs.size(); ++i) ecf.registers[regs[i]] = r[i];
    };
  }
  // A reading of those registers whose output is what the caller's buffer
  // of n bytes then holds.
  Leitura em_buffer(std::string nome, std::vector<std::string> regs, std::vector<std::string> limpas,
                    std::vector<Campo> campos, std::size_t n, std::function<int(unsigned char*)> chama,
                    bool primeiro_nul = false) {
    // The size n is the caller's buffer as the export expects it. primeiro_nul is off unless a row
    // asks for it.
    return quadro_serial_rigs::em_buffer(std::move(nome), carga(std::move(regs)), std::move(limpas),
                                         std::move(campos), n, std::move(chama), primeiro_nul);
  }
  // A reading whose answer is ECFIF_retornado as long as its length says.
  Leitura em_retornado(std::string nome, std::vector<std::string> regs, std::vector<std::string> limpas,
                       std::vector<Campo> campos, std::function<int()> chama) {
    // The output is the global ECFIF_retornado rather than a caller's buffer, so its size is the
    // limit and retornado() fetches its text after the call.
    return quadro_serial_rigs::em_retornado(std::move(nome), carga(std::move(regs)), std::move(limpas),
                                            std::move(campos), std::move(chama), sizeof ECFIF_retornado,
                                            [] { return retornado(); });
  }
  Leitura info(int codigo, std::vector<std::string> regs, std::vector<std::string> limpas,
               std::vector<Campo> campos) {
    // ECFIF_le_info is one export with many codes, so each code gets a row of its own. The text
    // buffer is 97 bytes, the same as in the ECFIF_le_info_modo row.
    return quadro_serial_rigs::le_info(ECFIF_le_info, codigo, carga(std::move(regs)), std::move(limpas),
                                       std::move(campos), 97);
  }

  // A field is a label, an offset, a length and, when it is not the first answer, the index of the
  // answer it sits in. Offsets count from the register's value, without the 5 characters before
  // it. The table is built afresh on each call, and its rows hold this fixture through carga(), so
  // they must not outlive it.
  std::vector<Leitura> tabela() {
    using mutacao::data;
    using mutacao::digitos;
    using mutacao::texto;
    // Counters 1 (CRO 3, CRZ 4, 4 more), counters 2 (COO 6, 6, GNF 6, 6,
    // CCF 6, ... the reports' 6 at 42), counters 3 (24, one of 4 at 8).
    const std::string c1 = "00300420003";
    // The first five counters take 30 characters, and 12 zeros bring the reports' counter to
    // offset 42. The 18 zeros after it complete the 66 characters of register 021.
    const std::string c2 = "000123000122000045000000000777" + std::string(12, '0') + "000009" + std::string(18, '0');
    const std::string c3 = "00000000004400000000000000";
    // Register 022 is read as exactly 24 characters, so the literal is cut to that length; a
    // longer clean answer would itself be refused.
    const std::string c3_24 = c3.substr(0, 24);
    // The amounts per rate position: 28 of 13 digits, entry k holding k + 1.
    std::string valores;
    // Every entry is different, so a reading that takes the wrong position gives another amount.
    // The 28 entries of 13 digits make 364 characters, the size of register 003.
    for (int k = 0; k < 28; ++k) {
      char t[16];
      std::snprintf(t, sizeof t, "%013d", k + 1);
      valores += t;
    }
    // The rate table: ICMS 18.00 at 0, ISS 05.00 at 1, the rest unused.
    std::string aliquotas = "01800" "10500";
    // Sixteen entries of 5 digits: the first digit tells ICMS (0) from ISS (1) and the other four
    // are the rate. That is why the rate fields start at 1 and 6, not at 0 and 5.
    for (int k = 2; k < 16; ++k) aliquotas += "00000";
    // Each string is three amounts of 13 digits, at offsets 0, 13 and 26.
    const std::string icms = "000000000010000000000000200000000000300", iss = "000000000000400000000000500000000000600";
    // Register 140: the last reduction's grand totals at 13 and 31, then
    // the 14-digit totals from 31.
    std::string r140(1000, '0');
    // The replacement is as long as what it replaces, so nothing after it moves. Offset 8 is
    // position 13 of the answer less the 5 characters before the value, and the second total
    // follows at 8 + 18 = 26.
    r140.replace(8, 18, "000000000000150000");

    std::vector<Leitura> t;
    t.push_back(info(1, {"047"}, {"000000001234"}, {digitos("subtotal", 0, 12)}));
    t.push_back(info(2, {"048"}, {"000000000500"}, {digitos("pago", 0, 12)}));
    t.push_back(info(3, {"049"}, {"000000000734"}, {digitos("a pagar", 0, 12)}));
    t.push_back(info(20, {"002"}, {"000000000000100000"}, {digitos("GT inicial", 0, 18)}));
    t.push_back(info(21, {"001"}, {"000000000000150000"}, {digitos("GT", 0, 18)}));
    // Two registers feed this one code. The trailing 1 in the second field says that it lies in
    // the second answer, register 002.
    t.push_back(info(22, {"001", "002"}, {"000000000000150000", "000000000000100000"},
                     {digitos("GT", 0, 18), digitos("GT inicial", 0, 18, 1)}));
    t.push_back(info(31, {"107"}, {"007"}, {digitos("numero do ECF", 0, 3)}));
    t.push_back(info(40, {"083"}, {"010500"}, {digitos("firmware", 0, 6)}));
    // A date field is described by its mask instead of a length, since its digits must also form a
    // valid date and time.
    t.push_back(info(41, {"085"}, {"15032025093000"}, {data("data e hora", 0, "DDMMAAAAhhmmss")}));
    t.push_back(info(42, {"094"}, {"03"}, {digitos("usuario", 0, 2)}));
    t.push_back(info(47, {"093"}, {"15032025093000"}, {data("data e hora", 0, "DDMMAAAAhhmmss")}));
    t.push_back(info(49, {"103"}, {"02500"}, {digitos("ocupado", 0, 5)}));
    t.push_back(info(51, {"021"}, {c2}, {digitos("COO", 0, 6)}));
    t.push_back(info(52, {"021"}, {c2}, {digitos("COO 2", 6, 6)}));
    t.push_back(info(53, {"020"}, {c1}, {digitos("CRZ", 3, 4)}));
    // The 4 digits from offset 8 are 0044, the only part of this register that is not zero.
    t.push_back(info(54, {"022"}, {c3_24}, {digitos("contador 3", 8, 4)}));
    t.push_back(info(55, {"020"}, {c1}, {digitos("CRO", 0, 3)}));
    t.push_back(info(56, {"021"}, {c2}, {digitos("CCF", 24, 6)}));
    t.push_back(info(57, {"021"}, {c2}, {digitos("GNF", 12, 6)}));
    t.push_back(info(58, {"021"}, {c2}, {digitos("relatorios", 42, 6)}));
    t.push_back(info(59, {"045"}, {"0009"}, {digitos("CDC", 0, 4)}));
    t.push_back(info(63, {"083"}, {"010500"}, {digitos("firmware", 0, 6)}));
    // Register 140 is longer than the positions the driver reads: its
    // length does not fix where the reading ends, so only the field's own
    // characters are mutated.
    t.push_back(info(70, {"140"}, {r140},
                     {mutacao::variavel(digitos("GT", 8, 18)), mutacao::variavel(digitos("GT inicial", 26, 18))}));
    // Codes 100, 110 and 120 take entries 16, 18 and 20 of the amounts. Entry 16 starts at 13 * 16
    // = 208 and holds 17.
    t.push_back(info(100, {"003"}, {valores}, {digitos("valor 16", 13 * 16, 13)}));
    t.push_back(info(110, {"003"}, {valores}, {digitos("valor 18", 13 * 18, 13)}));
    t.push_back(info(120, {"003"}, {valores}, {digitos("valor 20", 13 * 20, 13)}));
    // The answer joins a rate from register 125 with the amount at the same position in register
    // 003, so either one garbled must fail the reading. Code 250 does the same one position
    // further: the rate at 5 + 1 = 6, the amount at 13.
    t.push_back(info(200, {"125", "003"}, {aliquotas, valores},
                     {digitos("aliquota 0", 1, 4), digitos("valor 0", 0, 13, 1)}));
    t.push_back(info(250, {"125", "003"}, {aliquotas, valores},
                     {digitos("aliquota 1", 6, 4), digitos("valor 1", 13, 13, 1)}));
    // The codes do not follow the order of the amounts: 300 reads the third, at 26, then 330 the
    // first and 360 the second. Each takes the same position from both the ICMS and the ISS
    // register.
    t.push_back(info(300, {"004", "005"}, {icms, iss}, {digitos("ICMS 2", 26, 13), digitos("ISS 2", 26, 13, 1)}));
    t.push_back(info(330, {"004", "005"}, {icms, iss}, {digitos("ICMS 0", 0, 13), digitos("ISS 0", 0, 13, 1)}));
    t.push_back(info(360, {"004", "005"}, {icms, iss}, {digitos("ICMS 1", 13, 13), digitos("ISS 1", 13, 13, 1)}));

    // The summer-time flag comes from a register of its own, so the clock reading depends on two
    // answers. Here the flag is 0, and in the next row it is 1.
    t.push_back(em_retornado("ECFIF_le_relogio", {"066", "108"}, {"15032025093000", "0"},
                             {data("data e hora", 0, "DDMMAAAAhhmmss"), digitos("verao", 0, 1, 1)},
                             [] { return ECFIF_le_relogio(); }));
    // The same two registers as the clock, but the result goes into 8 bytes supplied by the
    // caller.
    t.push_back(em_buffer("ECFIF_le_datalida", {"066", "108"}, {"15032025093000", "1"},
                          {data("data e hora", 0, "DDMMAAAAhhmmss"), digitos("verao", 0, 1, 1)}, 8,
                          [](unsigned char* d) { return ECFIF_le_datalida(d); }));
    // Register 078 is 12 characters of make followed by 8 digits of serial number. Only the digits
    // can be checked as a number; the make is mutated as text.
    t.push_back(em_retornado("ECFIF_le_fabricacao", {"020", "078"}, {c1, "DR000000000012345678"},
                             {digitos("contadores", 0, 11), texto("marca", 0, 12, 1), digitos("serie", 12, 8, 1)},
                             [] { return ECFIF_le_fabricacao(); }));
    t.push_back(em_retornado("ECFIF_versao", {"083", "081", "133"}, {"010500", "FS700 H             ", "01"},
                             {digitos("firmware", 0, 6), texto("modelo", 0, 20, 1), digitos("forma do vinculado", 0, 2, 2)},
                             [] {
                               // SetUp has already fixed a version, and an earlier call may have
                               // left a payment index. Both are cleared so that the result comes
                               // from the three answers of this run and not from what the driver
                               // remembers.
                               ECFIF_versao_firmware = 0;
                               FPDARUMA1_indice_fpag_vinc = 0;
                               return ECFIF_versao();
                             }));
    // Six registers fill one 100-byte area, and each field names its answer by index, 0 to 5, in
    // the order of the register list. A refusal on the last one must still leave the whole area as
    // it was.
    t.push_back(em_buffer("ECFIF_le_configuracao", {"083", "020", "078", "107", "070", "026"},
                          {"010500", c1, "DR000000000012345678", "007", "15032025", "000123"},
                          {digitos("firmware", 0, 6), digitos("contadores", 0, 11, 1), digitos("serie", 12, 8, 2),
                           digitos("numero do ECF", 0, 3, 3), data("dia do movimento", 0, "DDMMAAAA", 4),
                           digitos("COO", 0, 6, 5)},
                          100, [](unsigned char* cfg) { return ECFIF_le_configuracao(cfg); }));
    // Both indexes are tried on the same rate table. Each lambda takes its own copy of the index,
    // because it runs after the loop is over.
    for (int indice : {0, 1})
      t.push_back(em_buffer("ECFIF_le_tributacao(" + std::to_string(indice) + ")", {"125"}, {aliquotas},
                            {digitos("aliquota 0", 1, 4), digitos("aliquota 1", 6, 4)}, 10,
                            [indice](unsigned char* r) { return ECFIF_le_tributacao(indice, r); }));
    // The only buffer reading here that passes true for primeiro_nul. The bytes are cast because
    // the shared helper deals in unsigned char and this export in char.
    t.push_back(em_buffer("ECFIF_le_info_modo(21,0)", {"001"}, {"000000000000150000"}, {digitos("GT", 0, 18)}, 97,
                          [](unsigned char* s) { return ECFIF_le_info_modo(reinterpret_cast<char*>(s), 21, 0); },
                          true));
    t.push_back(em_retornado("ECFIF_apenas_versao", {"083", "081", "133"}, {"010500", "FS700 H             ", "01"},
                             {digitos("firmware", 0, 6), texto("modelo", 0, 20, 1), digitos("forma do vinculado", 0, 2, 2)},
                             [] {
                               // The same clearing as for ECFIF_versao: without it the reading
                               // could answer from what an earlier row left behind.
                               ECFIF_versao_firmware = 0;
                               FPDARUMA1_indice_fpag_vinc = 0;
                               return ECFIF_apenas_versao();
                             }));
    // The day's check answers by the printer's dates: a code other than the
    // failure for an answer it cannot use is what it read them as.
    {
      // Built by hand because this export fills no buffer: its return code is all there is to
      // compare.
      Leitura l;
      l.nome = "ECFIF_verifica";
      l.respostas = {"15032025093000", "15032025"};
      l.campos = {data("agora", 0, "DDMMAAAAhhmmss"), data("dia do movimento", 0, "DDMMAAAA", 1)};
      // The registers are loaded in the same function that makes the call, so every run starts
      // from its own two answers.
      l.le = [this](const std::vector<std::string>& r) {
        return mutacao::em_filho([&] {
          ecf.registers["066"] = r[0];
          ecf.registers["070"] = r[1];
          const int rc = ECFIF_verifica();
          // An unusable answer gives an empty text. Any other code is turned into text and
          // compared with the clean run's, so a mutated date that quietly leads to a different
          // verdict counts as a failure.
          return Saida{rc, rc == FPDARUMA1_RESPOSTA_CURTA ? "" : std::to_string(rc)};
        });
      };
      t.push_back(l);
    }
    // The last reduction: register 140 up to its last position read (992);
    // its length is the printer's, so only the fields' own characters are
    // mutated.
    std::string rz(988, '0');
    // The value begins at position 5, so reaching position 992 takes 992 - 5 + 1 = 988 characters.
    // The date replaces 8 zeros with 8 digits and leaves the later offsets alone.
    rz.replace(0, 8, "15032025");
    // The area is 120 values of 8 bytes. Four fields stand for the whole register: the date, one
    // counter near the end and two totals of different widths.
    t.push_back(em_buffer("ECFIF_le_rz", {"140"}, {rz},
                          {mutacao::variavel(data("data", 0, "DDMMAAAA")), mutacao::variavel(digitos("CRZ", 934, 6)),
                           mutacao::variavel(digitos("GT", 8, 18)), mutacao::variavel(digitos("cancelamentos", 44, 14))},
                          120 * 8, [](unsigned char* r) { return ECFIF_le_rz(reinterpret_cast<BIN8*>(r), 0); }));
    // The raw register readers: each register whole, its bytes into the
    // caller's area of its size.
    for (const auto& r : registros()) {
      // The kind of register decides how it is cut into fields. Text, digits and dates are one
      // field from end to end; the serial number and the rate table are two each. An unknown kind
      // would leave the list empty and the register without a mutation.
      std::vector<Campo> campos;
      if (r.tipo == "texto") campos.push_back(texto(r.registro, 0, r.limpo.size()));
      if (r.tipo == "digitos") campos.push_back(digitos(r.registro, 0, r.limpo.size()));
      if (r.tipo == "data") campos.push_back(data(r.registro, 0, "DDMMAAAAhhmmss"));
      if (r.tipo == "serie") campos = {texto("marca", 0, 12), digitos("serie", 12, 8)};
      if (r.tipo == "aliquotas") campos = {digitos("aliquota 0", 1, 4), digitos("aliquota 1", 6, 4)};
      // The pointer is copied out because r belongs to a list that is gone once the loop ends,
      // while the lambda is called later.
      auto le = r.le;
      // The buffer is exactly as long as the clean value, since these exports copy the register
      // without a terminator or any conversion.
      t.push_back(em_buffer(r.nome, {r.registro}, {r.limpo}, campos, r.limpo.size(),
                            [le](unsigned char* d) { return le(d); }));
    }
    return t;
  }

  // The registers FPDARUMA1_info_* read whole: export, register, clean
  // value (its size) and what it holds.
  struct Registro {
    // The entries below are filled by position, so the order of these members matters. The length
    // of limpo is also the register's size: it sets the caller's buffer and, doubled, the answer
    // that is too long.
    std::string nome, registro, limpo, tipo;
    int (*le)(void*);
  };
  static std::vector<Registro> registros() {
    // The same rates as in tabela(), repeated because this function is static and shares nothing
    // with it.
    std::string aliquotas = "01800" "10500";
    for (int k = 2; k < 16; ++k) aliquotas += "00000";
    // The value of each numeric register ends in or contains a digit other than zero wherever its
    // meaning allows, so that a reading of nothing cannot pass for a reading of zeros. The
    // summer-time flag is the exception.
    return {
        {"FPDARUMA1_info_atuais", "066", "15032025093000", "data", FPDARUMA1_info_atuais},
        {"FPDARUMA1_info_cliche", "132", std::string(219, 'L'), "texto", FPDARUMA1_info_cliche},
        {"FPDARUMA1_info_contadores_1", "020", "00300420003", "digitos", FPDARUMA1_info_contadores_1},
        {"FPDARUMA1_info_contadores_2", "021", std::string(60, '0') + "000123", "digitos", FPDARUMA1_info_contadores_2},
        {"FPDARUMA1_info_contadores_3", "022", std::string(20, '0') + "0044", "digitos", FPDARUMA1_info_contadores_3},
        {"FPDARUMA1_info_contador_debcred", "045", "0009", "digitos", FPDARUMA1_info_contador_debcred},
        {"FPDARUMA1_info_fiscalizacao", "107", "007", "digitos", FPDARUMA1_info_fiscalizacao},
        {"FPDARUMA1_info_nfabr", "078", "DR000000000012345678", "serie", FPDARUMA1_info_nfabr},
        {"FPDARUMA1_info_tab_aliquotas", "125", aliquotas, "aliquotas", FPDARUMA1_info_tab_aliquotas},
        {"FPDARUMA1_info_totalizadores_icms", "004", std::string(38, '0') + "1", "digitos",
         FPDARUMA1_info_totalizadores_icms},
        {"FPDARUMA1_info_vac_aliquota", "003", std::string(363, '0') + "2", "digitos", FPDARUMA1_info_vac_aliquota},
        {"FPDARUMA1_info_verao", "108", "0", "digitos", FPDARUMA1_info_verao},
        {"FPDARUMA1_info_totalizadores_iss", "005", std::string(38, '0') + "3", "digitos",
         FPDARUMA1_info_totalizadores_iss},
    };
  }
};

// A register read whole is as long as its size: the summer-time flag (1
// byte) or the debit and credit voucher counter (4) answered 200 bytes long
// is another register or a garbled one, never its first characters; nor is
// any register answered twice its size.
TEST_F(Daruma1Mutacao, UmRegistroMaisLongoQueSeuTamanhoEhRecusado) {
  struct Caso {
    std::string nome, registro, resposta;
    int (*le)(void*);
    std::size_t tamanho;
  };
  // Both answers are 200 characters long and begin with a perfectly good value, 1 and 0009. A
  // reader that looked only at the first characters would accept them.
  std::vector<Caso> casos = {
      {"FPDARUMA1_info_verao", "108", "1" + std::string(199, '0'), FPDARUMA1_info_verao, 1},
      {"FPDARUMA1_info_contador_debcred", "045", "0009" + std::string(196, '0'), FPDARUMA1_info_contador_debcred, 4},
  };
  // Doubling the clean value keeps every character valid, so the length alone has to cause the
  // refusal.
  for (const auto& r : registros())
    casos.push_back({r.nome + " em dobro", r.registro, r.limpo + r.limpo, r.le, r.limpo.size()});
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ecf.registers[c.registro] = c.resposta;
    // The area is filled with a mark that none of the registers contains. Finding it intact shows
    // that the refusal comes before the first byte is copied.
    std::string d(c.tamanho, '#');
    EXPECT_EQ(c.le(d.data()), FPDARUMA1_RESPOSTA_CURTA);
    EXPECT_EQ(d, std::string(c.tamanho, '#'));
  }
  // Through the driver's own use: the summer-time switch records nothing.
  ecf.registers["108"] = "1" + std::string(199, '0');
  // The flag's first character would pass as a 1. If it did, the driver could note a pending
  // change of the summer time on a garbled answer, so the saved block is checked as well.
  EXPECT_EQ(ECFIF_entra_verao(), FPDARUMA1_RESPOSTA_CURTA);
  EXPECT_EQ(daruma1::drm_nvbloco.verao_pendente, 0);
  ecf.registers["045"] = "0009" + std::string(196, '0');
  // Left without a value on purpose of the check below: the empty string has to be written by
  // ECFIF_le_info itself when it refuses the answer.
  char t[quadro_serial_rigs::kTexto];
  EXPECT_EQ(ECFIF_le_info(t, 59), FPDARUMA1_RESPOSTA_CURTA);
  EXPECT_STREQ(t, "");
}

TEST_F(Daruma1Mutacao, CadaLeituraLeOCampoInteiroOuNada) {
  // Runs every row with its clean answers and with each mutation, and collects what went wrong in
  // falhas. The full report is printed with any expectation that fails.
  const auto r = mutacao::roda(tabela());
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // The totals are fixed so that a row or field cannot drop out unnoticed. The 55 are 31 codes of
  // ECFIF_le_info, 11 other readings and 13 whole registers; adding a row means updating all three
  // numbers.
  EXPECT_EQ(r.leituras, 55) << r.texto();
  EXPECT_EQ(r.campos, 83) << r.texto();
  EXPECT_EQ(r.mutacoes, 597) << r.texto();
}

TEST_F(Daruma1Mutacao, CadaEntradaDoCabecalhoEstaNaTabelaOuDizPorQueNaoLe) {
  // These reasons are named because they are long or serve several groups in the list. Each one
  // states why an export has no answer whose digits could be mutated.
  const std::string documento = "prints or closes a document: its answer is the printer's error code alone";
  const std::string dia = "runs a reading or the day's opening on the printer: its answer is the error code alone";
  const std::string memoria = "copies the memory's lines or blocks to the caller or a file as they come";
  const std::string local = "answers from the driver's own settings, no answer read";
  // Each group is a reason and the exports it excuses. An export that starts to read a number from
  // the printer must leave this list and get a row in tabela().
  auto sem_leitura = quadro_serial_rigs::sem_leitura({
      {dia,
       {"ECFIF_abre", "ECFIF_abre_com_relat", "ECFIF_leit_x_troca2", "ECFIF_leitura_x", "ECFIF_leitura_x_com_relat",
        "ECFIF_reducao_z", "ECFIF_reducao_z_com_relat"}},
      {documento,
       {"ECFIF_abre_gaveta", "ECFIF_abre_relatorio", "ECFIF_acresc_item_pos", "ECFIF_acresc_subtot",
        "ECFIF_autenticacao", "ECFIF_c85_abrir_relatorio", "ECFIF_canc_anterior", "ECFIF_canc_cupom",
        "ECFIF_cnf_vinculado", "ECFIF_copia_de_cnf_vinculado", "ECFIF_desc_item_pos", "ECFIF_desconto_subtot",
        "ECFIF_espaceja", "ECFIF_fim_cnf", "ECFIF_fim_cnf_vinc", "ECFIF_fim_relat", "ECFIF_fim_venda",
        "ECFIF_forma_de_pagamento", "ECFIF_imprime_expandido", "ECFIF_imprime_linha", "ECFIF_imprime_total",
        "ECFIF_inic_venda_txt", "ECFIF_inicia_cnf", "ECFIF_inicio_venda", "ECFIF_registra_em_cnf", "ECFIF_troco"}},
      {"converts a caller's character, nothing read from the printer", {"ECFIF_ajusta_carac"}},
      {local,
       {"ECFIF_aponta_nvmem", "ECFIF_envelope_suportado", "ECFIF_guarda_subtotal", "ECFIF_libera_memoria",
        "ECFIF_maximo_de_itens", "ECFIF_pode_acres_item", "ECFIF_pode_canc_anterior", "ECFIF_pode_desc_item",
        "ECFIF_pode_ler_rz", "ECFIF_suporta_desc_item_pos", "ECFIF_suporta_id_consumidor", "ECFIF_tratou_argumento"}},
      {memoria,
       {"ECFIF_binMFD_por_coo", "ECFIF_binMFD_por_data", "ECFIF_binMF_em_arq", "ECFIF_c85_mfd_le_por_coo",
        "ECFIF_mf_em_disco", "ECFIF_mf_em_disco_por_data", "ECFIF_mf_em_disco_por_reducao",
        "ECFIF_mf_le_por_reducoes", "ECFIF_mf_le_simpl_por_reducoes", "ECFIF_mfd_em_disco_por_data"}},
      {"keeps the caller's lines for the closing", {"ECFIF_descritivo", "ECFIF_publicit"}},
      {"closes the framework's port", {"ECFIF_fim_protocolo"}},
      {"the cheque's CMC-7 line, a text handed over as the reader gave it", {"ECFIF_le_cmc7"}},
      {"a name, a text taken as it stands", {"ECFIF_le_cnf", "ECFIF_le_forma_de_pagamento"}},
      {"single state characters of the printer, each compared with its known values", {"ECFIF_le_estado_do_ecf"}},
      {"one flag bit of register 025, no number", {"ECFIF_mf_dia_livre"}},
      {"runs the failed operation again", {"ECFIF_repete"}},
      {documento,
       {"FPDARUMA1_inicia_cf", "FPDARUMA1_registra_item", "FPDARUMA1_registra_item_desc", "FPDARUMA1_registra_nl_item",
        "FPDARUMA1_registra_nl_it_desc", "FPDARUMA1_desc_item", "FPDARUMA1_cf_desconto_acrescimo",
        "FPDARUMA1_desc_subtot_perc", "FPDARUMA1_desc_subtot", "FPDARUMA1_acres_subtot_perc", "FPDARUMA1_canc_item",
        "FPDARUMA1_pagamento", "FPDARUMA1_fecha_cupom", "FPDARUMA1_inicia_cnf", "FPDARUMA1_registra_em_cnf",
        "FPDARUMA1_cnf_fechamento", "FPDARUMA1_cnfcd_abertura", "FPDARUMA1_cnfcd_reimpressao",
        "FPDARUMA1_cnfcd_segunda_via", "ECFCHQ_imprime_cheque", "ECFCHQ_cancela_cheque",
        "ECFCHQ_imprime_verso_cheque"}},
      {dia, {"ECFIF_leit_x_troca1", "ECFIF_espera_terminar_reducao"}},
      {memoria, {"FPDARUMA1_leitura_x_pela_serial"}},
      {"the command transport: the answer is left as it came; its error number is read as three digits or "
       "refused (30)",
       {"FPDARUMA1_exec_argum", "FPDARUMA1_exec_argum_"}},
      {"packs the two answer characters at the caller's position into one byte, with no result code: the "
       "readings that hand a number on check its digits first",
       {"FPDARUMA1_le_bcd2"}},
      {"single state characters of the printer, each compared with its known values",
       {"FPDARUMA1_le_estado_do_ecf", "ECFIF_le_sensores", "ECFIF_le_selec_sensores", "ECFIF_pode_reduzir"}},
      {"the rounding mode, from the model or a setting", {"ECFIF_modo_multiplicacao"}},
      {"the frame's fixed answer: this driver has no routine of its own for it",
       {"ECFIF_mf_estat", "ECFIF_tem_doc_autent"}},
  });
  // The names in the table and the excused ones are held against the driver's header and its
  // export list. The result is a text of what does not match, so an empty one means that every
  // entry is accounted for.
  EXPECT_EQ(quadro_serial_rigs::cobertura(YV_CABECALHO_DRM, YV_EXPORTA_DRM, mutacao::nomes(tabela()), sem_leitura), "");
}

}  // namespace

// The Daruma driver's options, block, identification, configuration record,
// document state, day check, tables and line buffer against the simulated
// printer.
#include "fpdaruma1_teste.hpp"
#include "serport.h"

namespace {

using namespace daruma1;

// The result tells whether the driver knows the option's name, not whether it took the value: 1
// comes back for a refused value and for an unknown name such as FPDARUMA1_QUALQUER. 0 means that
// the argument is none of its own, which covers a null pointer.
TEST_F(Daruma1, Opcoes) {
  EXPECT_EQ(ECFIF_tratou_argumento("fpdaruma1_papel=1"), 1);
  EXPECT_EQ(drm_papel, 1);
  // A known option must match to its end: the X after VB keeps this from being taken as
  // FPDARUMA1_VB, so drm_vb stays 0 until the exact name sets it to 2.
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_VBX"), 1);
  EXPECT_EQ(drm_vb, 0);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_VB"), 1);
  EXPECT_EQ(drm_vb, 2);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_UNIDADE=KGS"), 1);
  EXPECT_STREQ(FPDARUMA1_unidade_do_item, "KGS");
  // A value that is no number, or past what its setting holds (one byte
  // here), is taken and leaves the setting: its low byte would set another.
  const uint8_t multiplicacao = drm_multiplicacao;
  // 259 is 256 + 3, so a cut to one byte would give 3, itself a valid setting. The old value is
  // therefore compared before 3 is set properly.
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_MULTIPLIC=259"), 1);
  EXPECT_EQ(drm_multiplicacao, multiplicacao);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_MULTIPLIC=3"), 1);
  EXPECT_EQ(drm_multiplicacao, 3);
  // 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits. In "2x" the trailing letter refuses the
  // whole value, so its leading 2 is not taken and drm_papel keeps the 1 set at the top.
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_PAPEL=4294967297"), 1);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_PAPEL=2x"), 1);
  EXPECT_EQ(drm_papel, 1);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_MODO_VB=abc"), 1);
  EXPECT_EQ(drm_modo_vb, 0);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_FILTRA_CARACTER=1x"), 1);
  EXPECT_EQ(drm_filtra_caracter, 0);
  // A number that fits the byte can still be refused: 2 is outside the 0 and 1 used for this
  // option, so the setting stays 0.
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_FILTRA_CARACTER=2"), 1);
  EXPECT_EQ(drm_filtra_caracter, 0);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_FILTRA_CARACTER=1"), 1);
  EXPECT_EQ(drm_filtra_caracter, 1);
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_QUALQUER=3"), 1);
  // Options of the shared layer are handed on, so the expected result is whatever that layer
  // itself returns for the same text.
  EXPECT_EQ(ECFIF_tratou_argumento("ECF_VELOC=9600"), FPSHARED_tratou_argumento("ECF_VELOC=9600"));
  EXPECT_EQ(ECFIF_tratou_argumento("OUTRA_COISA=1"), 0);
  EXPECT_EQ(ECFIF_tratou_argumento(nullptr), 0);
}

// The paper option chooses the status digits that mean the paper end.
TEST_F(Daruma1, DigitosDeFimDePapel) {
  struct Caso {
    char digito;
    int papel, fim;
  };
  // Read as hexadecimal digits, the cases turn on two bits. '1' and 'B' (1011) have bit 0 set and
  // mean the end even with option 0; '2' and 'A' (1010) have bit 1 without bit 0 and mean it with
  // option 1 alone; '4' and '0' have neither.
  const Caso casos[] = {{'1', 0, 1}, {'2', 0, 0}, {'2', 1, 1}, {'B', 0, 1}, {'A', 0, 0},
                        {'A', 1, 1}, {'4', 1, 0}, {'0', 0, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(1, c.digito) + std::to_string(c.papel));
    drm_papel = c.papel;
    // The digit under test is the fourth of the ten, the one that drm_status_em(4) returns, since
    // positions there count from 1.
    ecf.status = std::string("000") + c.digito + "000000";
    ASSERT_EQ(drm_consulta_estado(), 0);
    EXPECT_EQ(drm_papel_acabou(), c.fim);
  }
}

TEST_F(Daruma1, Bloco) {
  ECFIF_nvmem_desc* d = ECFIF_aponta_nvmem();
  EXPECT_EQ(d, &ECFIF_nvmem);
  EXPECT_EQ(d->bloco, &drm_nvbloco);
  // The size of the persistent block is pinned here, so a change to its fields that alters the
  // size shows up as a failure.
  EXPECT_EQ(d->tamanho, 2232);
  EXPECT_EQ(d->id, 2);
  FPDARUMA1_colunas_ecf = 48;
  // The document has 23 characters and its field holds 20, so the last three digits are cut and
  // the call still returns 0. Bit 0 of flags marks that the block has changed.
  EXPECT_EQ(ECFIF_identifica_consumidor(1, "123.456.789-01234567890"), 0);
  EXPECT_EQ(d->flags & 1, 1);
  EXPECT_STREQ(drm_nvbloco.consumidor_cpf, "123.456.789-01234567");
  EXPECT_EQ(ECFIF_identifica_consumidor(2, "FULANO"), 0);
  char campos[kTamCamposConsumidor + 1];
  // The block's texts become three fixed fields of 20, 30 and 75 characters, padded with spaces
  // and each closed by 0xFF: 21 + 31 + 76 = 128 bytes. The null third text still yields its 75
  // spaces, so the positions of the fields do not move.
  drm_campos_consumidor(campos, drm_nvbloco.consumidor_cpf, drm_nvbloco.consumidor_nome, nullptr);
  ASSERT_EQ(std::strlen(campos), static_cast<size_t>(kTamCamposConsumidor));
  EXPECT_EQ(std::string(campos).substr(0, 21), "123.456.789-01234567\xFF");
  EXPECT_EQ(std::string(campos).substr(21, 31), "FULANO" + std::string(24, ' ') + "\xFF");
  EXPECT_EQ(std::string(campos).substr(52), std::string(75, ' ') + "\xFF");
  // Cleared so that the next check proves that ECFIF_descritivo sets the changed bit by itself,
  // not that it was left over from the consumer's data.
  d->flags = 0;
  EXPECT_EQ(ECFIF_descritivo(3, std::string(60, 'D').c_str()), 0);
  EXPECT_EQ(d->flags & 1, 1);
  EXPECT_EQ(drm_nvbloco.descritivo[3].usada, 1);
  EXPECT_EQ(std::strlen(drm_nvbloco.descritivo[3].texto), 48u);
  EXPECT_EQ(ECFIF_publicit(8, "fora"), 0);
  EXPECT_EQ(ECFIF_publicit(0, "OBRIGADO"), 0);
  EXPECT_STREQ(drm_nvbloco.publicit[0].texto, "OBRIGADO");
}

TEST_F(Daruma1, VersaoIdentifica) {
  ecf.registers["081"] = "FS2100T             ";
  ecf.registers["083"] = "01A502";
  ecf.registers["133"] = "12";
  ASSERT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(FPDARUMA1_modelo_ecf, 2);
  EXPECT_EQ(FPDARUMA1_colunas_ecf, 48);
  // "01A502" gives 0x0102: the first pair of digits is the high byte and the last pair the low
  // one, with the middle pair left out.
  EXPECT_EQ(ECFIF_versao_firmware, 0x0102);
  EXPECT_EQ(drm_gti, 1);
  EXPECT_EQ(FPDARUMA1_indice_fpag_vinc, 13);
  EXPECT_EQ(drm_guilhotina, 1);
  // The answer opens with the two version bytes, high one first. The column count 48 and the 8, 1
  // and '-' after it are the same values that the configuration record holds at offsets 5 to 8.
  const std::string v = bytes({0x01, 0x02, 0x6F, 48, 8, 1, '-', 0, 0x0B, 0, 1, 0, 0, 4, 1, 20, 20, 1, 1, 80, 12, 4, 1, 0});
  EXPECT_EQ(retornado(), v);
  // Known firmware: nothing sent, nothing changed.
  const size_t n = ecf.requests.size();
  // A marker byte, because a buffer rewritten with the same answer could not be told from one left
  // alone.
  ECFIF_retornado[0] = 'Q';
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(ecf.requests.size(), n);
  EXPECT_EQ(ECFIF_retornado[0], 'Q');
}

TEST_F(Daruma1, VersaoFalhas) {
  struct Caso {
    const char* r081;
    const char* r083;
    int esperado;
  };
  // The whole name has to match: "FS700" without its " H" is an unknown model, 39. A blank name is
  // 29, and a firmware register of 4 digits where 6 are expected is 30.
  const Caso casos[] = {{"FS700 H", "010500", 0},           {"FS700", "010500", 39},
                        {"                    ", "010500", 29}, {"FS700 H             ", "0105", 30},
                        {"MACH 3              ", "010200", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.r081);
    // Zero stands for a printer not yet identified, so no case can lean on the version found by
    // the one before it.
    ECFIF_versao_firmware = 0;
    std::string nome = c.r081;
    // Names written short are padded to the register's 20 characters, so that the result comes
    // from the name and not from the length of the answer.
    if (c.esperado != 29 && c.esperado != 30) nome.resize(20, ' ');
    ecf.registers["081"] = nome;
    ecf.registers["083"] = c.r083;
    EXPECT_EQ(ECFIF_versao(), c.esperado);
  }
  EXPECT_EQ(drm_gti, 0);
  // A printer that stays silent ends with the same 39 as an unknown model, not with the 37 that
  // the transport gives for silence. The clock is simulated, so the time-outs pass without a real
  // wait.
  ecf.silent = true;
  ECFIF_versao_firmware = 0;
  relogio.auto_step_us(20000);
  EXPECT_EQ(ECFIF_versao(), 39);
}

TEST_F(Daruma1, Fabricacao) {
  ASSERT_EQ(ECFIF_le_fabricacao(), 0);
  EXPECT_EQ(retornado(), bytes({0x12, 0x34, 0x56, 0x78, 0x00, 0x03, 0x00, 0x42, 0, 'I', 0, 'P', 0x00, 0x03, 0, 'P', 0, 'P'}));
  EXPECT_EQ(drm_o_que_repetir, 0);
  // One good answer and then five with a bad BCC make the reading fail partway. Five is the number
  // of attempts of a register read, so none is left over to spoil the repeat below.
  ecf.queued[{'R', 200}].push_back(resposta_com("R02000300420003"));
  Resposta r = resposta_com("x");
  r.bad_bcc = true;
  for (int i = 0; i < 5; ++i) ecf.queued[{'R', 200}].push_back(r);
  EXPECT_NE(ECFIF_le_fabricacao(), 0);
  // The failure leaves code 6 behind, which tells ECFIF_repete to do the whole reading again
  // instead of resending the last frame. Success sets it back to 0.
  EXPECT_EQ(drm_o_que_repetir, 6);
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(drm_o_que_repetir, 0);
}

TEST_F(Daruma1, Configuracao) {
  ASSERT_EQ(ECFIF_pega_configuracao(), 0);
  // The record is read as raw bytes because the offsets are what is being checked, whatever the
  // names of its fields.
  const auto* c = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  EXPECT_EQ(ECFIF_cfg.codigo_versao, 0x0100);
  EXPECT_EQ(c[2], 0x01);
  EXPECT_EQ(c[3], 0x00);
  EXPECT_EQ(c[4], 0x6F);
  EXPECT_EQ(c[26], 0x12);
  EXPECT_EQ(c[44], 0);
  EXPECT_EQ(c[45], 0x07);
  EXPECT_EQ(c[46], 1);  // idle, the day not opened
  // Date and COO are packed two digits to a byte: 15/03/25 becomes 15 03 25 and COO 000123 becomes
  // 00 01 23. The second expected string needs its explicit length because it starts with a NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 47), 3), "\x15\x03\x25");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 50), 3), std::string("\x00\x01\x23", 3));
  // Each name takes 20 characters and a NUL, 21 bytes, so the one that starts at 53 is followed by
  // the next at 74.
  EXPECT_STREQ(reinterpret_cast<const char*>(c + 53), "Daruma              ");
  EXPECT_STREQ(reinterpret_cast<const char*>(c + 74), "ECF-IF FS700 H      ");
  // Kept while the version bytes say it was read.
  const size_t n = ecf.requests.size();
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(ecf.requests.size(), n);
}

TEST_F(Daruma1, ConfiguracaoQueFalha) {
  ecf.registers["081"] = "OUTRA               ";
  EXPECT_EQ(ECFIF_pega_configuracao(), 39);
  const auto* c = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  // After a failed identification the record is zero but for the four default bytes at offsets 5
  // to 8. The version bytes are zero too, so the record does not pass for one already read.
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const int esperado = i == 5 ? 48 : i == 6 ? 8 : i == 7 ? 1 : i == 8 ? '-' : 0;
    EXPECT_EQ(c[i], esperado);
  }
}

// The state code from registers 056 and 057, the voucher flag, the day
// mark and the status.
TEST_F(Daruma1, EstadoDoDocumento) {
  struct Caso {
    const char* r056;
    const char* r057;
    uint8_t cnf, dia;
    const char* status;
    int resultado;
    int estado;
  };
  // Register 056 decides first: "3" and "4" settle the state alone, "1" needs 057 to choose among
  // four, and "2" gives 4 for both values tried. With both at "0" the block's voucher flag comes
  // next, then the day mark or the status, which turn 1 into 2. Pairs that fit nothing return 1.
  const Caso casos[] = {
      {"3", "0", 0, 0, "0000000000", 0, 5}, {"4", "0", 0, 0, "0000000000", 0, 9},
      {"1", "1", 0, 0, "0000000000", 0, 3}, {"1", "2", 0, 0, "0000000000", 0, 6},
      {"1", "3", 0, 0, "0000000000", 0, 7}, {"1", "4", 0, 0, "0000000000", 0, 8},
      {"2", "5", 0, 0, "0000000000", 0, 4}, {"2", "8", 0, 0, "0000000000", 0, 4},
      {"0", "0", 1, 0, "0000000000", 0, 4}, {"0", "0", 0, 0, "0000000000", 0, 1},
      {"0", "0", 0, 2, "0000000000", 0, 2}, {"0", "0", 0, 0, "0005000000", 0, 2},
      {"0", "0", 0, 0, "0030000000", 0, 2}, {"0", "9", 0, 0, "0000000000", 1, 0},
      {"5", "0", 0, 0, "0000000000", 1, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.r056) + c.r057 + c.status);
    ecf.registers["056"] = c.r056;
    ecf.registers["057"] = c.r057;
    ecf.status = c.status;
    drm_nvbloco.cnf_aberto = c.cnf;
    drm_nvbloco.dia = c.dia;
    unsigned char e = 0;
    EXPECT_EQ(FPDARUMA1_le_estado_do_ecf(&e), c.resultado);
    // On failure only the result is checked, as no state is promised then.
    if (c.resultado == 0) {
      EXPECT_EQ(e, c.estado);
    }
  }
}

// The frame's state entry waits for a state it can read, with the notice.
TEST_F(Daruma1, EstadoEsperaComAviso) {
  capta_avisos();
  Resposta r = resposta_com("x");
  r.bad_bcc = true;
  // A single corrupt answer, after which the simulated register replies normally. The caller sees
  // success and state 9, the one that "4" in register 056 stands for.
  ecf.queued[{'R', 200}].push_back(r);
  ecf.registers["056"] = "4";
  unsigned char e = 0;
  EXPECT_EQ(ECFIF_le_estado_do_ecf(&e), 0);
  EXPECT_EQ(e, 9);
  EXPECT_EQ(avisos(), (std::vector<std::string>{"3Lendo estado ECF", "0", "0"}));
  EXPECT_EQ(ECFIF_le_estado_do_ecf(nullptr), 2);
}

TEST_F(Daruma1, Verifica) {
  struct Caso {
    const char* r066;
    const char* r070;
    const char* status;
    int esperado;
  };
  // The first 8 digits of 066 are the printer's date, compared with the day's date in 070; a later
  // date gives 16. The date 01012000 in 070 raises no such error, nor does a status with 3 as its
  // third digit. Status "0014000000" gives 16 even on equal dates, and 1 as the fourth digit, the
  // paper end, gives 11.
  const Caso casos[] = {
      {"15032025093000", "15032025", "0000000000", 0},  {"16032025093000", "15032025", "0000000000", 16},
      {"16032025093000", "01012000", "0000000000", 0},  {"15032025093000", "15032025", "0001000000", 11},
      {"15032025093000", "15032025", "0014000000", 16}, {"16032025093000", "15032025", "0030000000", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.r066) + c.status);
    ecf.registers["066"] = c.r066;
    ecf.registers["070"] = c.r070;
    ecf.status = c.status;
    EXPECT_EQ(ECFIF_verifica(), c.esperado);
  }
}

// No printer is no ready printer: one that never answers, or a port that
// cannot be opened, is the check's failure.
TEST_F(Daruma1, VerificaSemImpressora) {
  ecf.silent = true;
  EXPECT_EQ(ECFIF_verifica(), FPDARUMA1_TEMPO_ESGOTADO);
}

TEST_F(Daruma1, VerificaSemPorta) {
  // The barred port is also the one selected, so opening it fails before a frame is sent. The
  // result is the same as for silence, and the empty request list tells the two apart.
  SERPORT_proibe_porta(3);
  ECFIF_porta_serial = 3;
  EXPECT_EQ(ECFIF_verifica(), FPDARUMA1_TEMPO_ESGOTADO);
  EXPECT_TRUE(ecf.requests.empty());
}

TEST_F(Daruma1, Tributacao) {
  // Entries of 5 characters: a kind digit and a rate in hundredths, so "01800" is kind 0 at 18.00.
  // The literal is split after \xFF because a hexadecimal escape would swallow the zeros that
  // follow.
  ecf.registers["125"] = "01800" "11200" "\xFF" "0000";
  unsigned char t[10];
  struct Caso {
    int indice;
    int resultado;
    std::string registro;
  };
  // Each record is 10 bytes: a kind byte, a two-digit code with its NUL and a rate with its NUL.
  // Index 0 gives code "01". An entry marked 0xFF and an index past the register's end both give
  // 'c' and nine zeros, with result 0. The literals are split so that the escapes do not take in
  // the digits after them.
  const Caso casos[] = {
      {0, 0, std::string("\0" "01\0" "18.00\0", 10)}, {1, 0, std::string("\x14" "02\0" "12.00\0", 10)},
      {2, 0, std::string("c\0\0\0\0\0\0\0\0\0", 10)},  {5, 0, std::string("c\0\0\0\0\0\0\0\0\0", 10)},
      {16, 0, std::string("\x04" "17\0" "00.00\0", 10)}, {17, 0, std::string("\x05" "19\0" "00.00\0", 10)},
      {18, 0, std::string("\x06" "21\0" "00.00\0", 10)}, {19, 19, ""},
      {-1, 19, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.indice);
    const size_t n = ecf.requests.size();
    EXPECT_EQ(ECFIF_le_tributacao(c.indice, t), c.resultado);
    if (c.resultado == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(t), 10), c.registro);
    }
    // Indexes 16 to 18 are fixed entries kept by the driver and 19 is out of range, so none of
    // them may cost a request.
    if (c.indice >= 16) {
      EXPECT_EQ(ecf.requests.size(), n);
    }
  }
  EXPECT_EQ(ECFIF_le_tributacao(0, nullptr), 2);
}

TEST_F(Daruma1, FormasDePagamentoENaoFiscais) {
  ecf.registers["126"] = "DINHEIRO       " " CARTAO        ";
  ecf.registers["127"] = "SANGRIA        SUPRIMENTO     ";
  char nome[17];
  ASSERT_EQ(ECFIF_le_forma_de_pagamento(0, nome), 0);
  EXPECT_STREQ(nome, "DINHEIRO        ");
  // The name grows from 15 to 16 characters, and a leading space is replaced by a dot. Indexes
  // here start at 0, while ECFIF_forma_de_pagamento refuses 0.
  ASSERT_EQ(ECFIF_le_forma_de_pagamento(1, nome), 0);
  EXPECT_STREQ(nome, ".CARTAO         ");
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(2, nome), 19);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(20, nome), 19);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(0, nullptr), 2);
  unsigned char cnf[18];
  // The record is the index plus 1 in one byte, then a 16-character name and its NUL, 18 bytes in
  // all.
  ASSERT_EQ(ECFIF_le_cnf(1, cnf), 0);
  EXPECT_EQ(cnf[0], 2);
  EXPECT_STREQ(reinterpret_cast<char*>(cnf + 1), "SUPRIMENTO      ");
  EXPECT_EQ(ECFIF_le_cnf(-1, cnf), 19);
}

// Lines wait in the block; one that would pass 479 characters sends them first.
TEST_F(Daruma1, BufferDeLinhas) {
  // Before the printer is identified a line is refused with 2 and nothing is buffered.
  EXPECT_EQ(ECFIF_imprime_linha("cedo"), 2);
  identificada();
  ecf.registers["056"] = "4";
  const std::string l(48, 'L');
  for (int i = 0; i < 9; ++i) ASSERT_EQ(ECFIF_imprime_linha(l.c_str()), 0);
  ASSERT_EQ(ECFIF_imprime_expandido("GRANDE"), 0);
  // A normal line costs 50 bytes (0x14, 48 characters, a line feed) and the expanded one 8 (0x0E,
  // 6 characters, a line feed), 458 in all.
  EXPECT_EQ(std::strlen(drm_nvbloco.linhas), 9 * 50 + 8u);
  EXPECT_TRUE(ecf.requests.empty());
  // 458 + 50 = 508 would pass 479, so the 458 waiting go out first, closed by 0xFF, and this line
  // alone stays in the block.
  ASSERT_EQ(ECFIF_imprime_linha(l.c_str()), 0);
  ASSERT_EQ(ecf.count('F', 231), 1u);
  std::string esperado;
  for (int i = 0; i < 9; ++i) esperado += "\x14" + l + "\n";
  esperado += "\x0EGRANDE\n\xFF";
  EXPECT_EQ(ecf.requests.back().args, esperado);
  EXPECT_EQ(std::string(drm_nvbloco.linhas), "\x14" + l + "\n");
  // Refused by the printer: the old lines go, the new one starts afresh.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(ECFIF_imprime_linha(l.c_str()), 0);
  ecf.error = "017";
  ASSERT_EQ(ECFIF_imprime_linha(std::string(200, 'x').c_str()), 0);
  EXPECT_EQ(ecf.count('F', 231), 2u);
  EXPECT_EQ(std::string(drm_nvbloco.linhas), "\x14" + std::string(48, 'x') + "\n");
  // Nothing open to print into.
  ecf.registers["056"] = "1";
  // This 24 comes from the document state, and the waiting line is kept: the call below, with 056
  // at "3", still sends it, by command 213 instead of 231.
  EXPECT_EQ(dispara_impressao_linhas(), 24);
  ecf.registers["056"] = "3";
  ecf.error = "000";
  EXPECT_EQ(dispara_impressao_linhas(), 0);
  EXPECT_EQ(ecf.count('F', 213), 1u);
  EXPECT_EQ(drm_nvbloco.linhas[0], '\0');
}

TEST_F(Daruma1, IdentificacaoDaAplicacao) {
  EXPECT_EQ(ECFIF_id_aplicacao(nullptr), 2);
  EXPECT_TRUE(ecf.requests.empty());
  ASSERT_EQ(ECFIF_id_aplicacao("PDV 1.0"), 0);
  ASSERT_EQ(ecf.count('C', 214), 1u);
  // The text always fills 84 characters: 7 and 77 spaces here, and the 100 letters below are cut
  // to 84.
  EXPECT_EQ(ecf.requests[0].args, "PDV 1.0" + std::string(77, ' '));
  ASSERT_EQ(ECFIF_id_aplicacao(std::string(100, 'A').c_str()), 0);
  EXPECT_EQ(ecf.requests[1].args, std::string(84, 'A'));
}

TEST_F(Daruma1, Filtros) {
  struct Caso {
    int de, para;
  };
  // The codes are those of code page 850: 128 is a capital C with cedilla and 199 a capital A with
  // tilde. Letters lose their accent, while 145, the joined ae, has no single plain letter and
  // becomes a space.
  const Caso casos[] = {{'a', 'a'}, {128, 'C'}, {135, 'c'}, {145, ' '}, {164, 'n'}, {165, 'N'}, {181, 'A'},
                        {199, 'A'}, {210, 'E'}, {222, 'I'}, {229, 'O'}, {237, 'Y'}, {240, '-'}, {249, '"'}, {255, ' '}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.de);
    EXPECT_EQ(drm_filtra_carac850(c.de), c.para);
  }
  // This text is in Latin-1, where 0xC7 is the C with cedilla and not the A of code page 850, so
  // the two filters cannot stand in for each other. 0xE9 passes unchanged.
  char t[] = "A\xC7\xC3O \xE9";
  drm_traduz_texto(t);
  EXPECT_STREQ(t, "ACAO \xE9");
  EXPECT_EQ(ECFIF_ajusta_carac(0xE7), 'c');
  EXPECT_EQ(ECFIF_suporta_id_consumidor(), 1);
}

}  // namespace

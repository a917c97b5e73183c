// The Daruma transport against the simulated printer: frames and their BCC,
// DSR, answers of each kind, the printer's errors and the repeat of 140,
// time-outs, register reads, the lines of a reading to file and the blocks
// of an MFD download.
#include <sys/stat.h>

#include <fstream>

#include "fpdaruma1_teste.hpp"
#include "serport.h"

namespace {

using namespace daruma1;

unsigned char xor_de(const std::string& s) {
  unsigned char x = 0;
  for (char c : s) x ^= static_cast<unsigned char>(c);
  return x;
}

TEST_F(Daruma1, QuadroDeLeituraDeRegistro) {
  ASSERT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  const std::string q = bytes({0x1C, 'R', 0xC8, '0', '2', '6'});
  EXPECT_EQ(ecf.requests[0].frame, q + static_cast<char>(xor_de(q)));
  EXPECT_TRUE(ecf.requests[0].bcc_ok);
  EXPECT_EQ(ECFIF_ultimo_comando, 200);
  EXPECT_EQ(resposta().substr(0, 11), ":R026000123");
  EXPECT_EQ(resposta()[11], '\r');
  EXPECT_EQ(resposta().size(), 13u);  // the BCC counted
}

// 0xFF passes unchanged; every other byte goes through ECFIF_ajusta_carac.
TEST_F(Daruma1, ArgumentosFiltradosMenosFF) {
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 231, "Ma\xE7\xE3\xFFok"), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].args, std::string("Maca\xFFok"));
  EXPECT_TRUE(ecf.requests[0].bcc_ok);
}

TEST_F(Daruma1, TipoOuComandoInvalidoNadaEnvia) {
  EXPECT_EQ(FPDARUMA1_exec_argum('Z', 200, "026"), 2);
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 256, "026"), 2);
  EXPECT_EQ(FPDARUMA1_exec_argum('R', -1, "026"), 2);
  ecf.poll();
  EXPECT_TRUE(ecf.requests.empty());
}

TEST_F(Daruma1, LimiteDe650Caracteres) {
  const std::string t(650, 'A');
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 231, t.c_str()), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].args, t);
  EXPECT_EQ(ecf.requests[0].frame.size(), 654u);
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 231, (t + "A").c_str()), 32);
  ecf.poll();
  EXPECT_EQ(ecf.requests.size(), 1u);
}

// Nothing goes out while the printer holds DSR inactive.
TEST_F(Daruma1, SemDsrNadaSai) {
  linha.set_dsr(false);
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 37);
  EXPECT_GT(segundos(), 5.0);
  EXPECT_LT(segundos(), 7.5);
  linha.set_dsr(true);
  ecf.poll();
  EXPECT_TRUE(ecf.requests.empty());
}

// A printer that takes nothing while it holds DSR active: the ring never
// drains, 37, and the port is configured again by the next command.
TEST_F(Daruma1, TransmissaoQueNaoEsvazia) {
  ASSERT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  linha.stall(true);
  const double antes = segundos();
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 37);
  EXPECT_GT(segundos() - antes, 5.0);
  EXPECT_EQ(drm_serial_configurada, 0);
  linha.stall(false);
}

// The status query, a GS frame with no command, is answered with a BCC.
TEST_F(Daruma1, ConsultaDeStatus) {
  ecf.status = "0123456789";
  ASSERT_EQ(drm_consulta_estado(), 0);
  ASSERT_EQ(ecf.requests.size(), 1u);
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x1D, 0x06, 0x1B}));
  EXPECT_EQ(drm_status_em(1), '0');
  EXPECT_EQ(drm_status_em(4), '3');
  EXPECT_EQ(drm_status_em(10), '9');
}

// An ESC command's answer ends at CR: counted, a NUL in its place, no BCC.
TEST_F(Daruma1, RespostaEscSemBcc) {
  ecf.queued[{'p', 0}].push_back(resposta_com("xyz"));
  ASSERT_EQ(FPDARUMA1_exec_argum('p', 0, nullptr), 0);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 5);
  EXPECT_EQ(resposta(), std::string(":xyz\0", 5));
  EXPECT_EQ(ecf.requests[0].frame, bytes({0x1B, 'p', 0x1B ^ 'p'}));
}

TEST_F(Daruma1, BccErradoLimpaResposta) {
  Resposta a = resposta_com("R026000123");
  a.bad_bcc = true;
  ecf.queued[{'R', 200}].push_back(a);
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 41);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 0);
  EXPECT_EQ(ECFIF_buffer_protocolo[0], '\0');
}

// The printer's error number through the error table.
TEST_F(Daruma1, ErrosDaImpressora) {
  struct Caso {
    const char* digitos;
    int resultado, falha;
  };
  const Caso casos[] = {{"300", 1177, 177}, {"017", 1, 1},  {"021", 2, 2},   {"014", 15, 15},
                        {"144", 39, 39},    {"004", 5, 5},  {"148", 22, 22}, {"255", 1177, 177}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitos);
    ecf.error = c.digitos;
    EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, nullptr), c.resultado);
    EXPECT_EQ(FPDARUMA1_ultima_falha, c.falha);
    EXPECT_EQ(ECFIF_tam_retorno, 0);
  }
  EXPECT_EQ(drm_ultimo_erro, 255);
  ecf.error = "000";
  ecf.warning = "07";
  FPLOG_modo = 1;
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, nullptr), 0);
  EXPECT_EQ(retornado().substr(0, 9), ":F000007\r");
  EXPECT_NE(log().find("av=7"), std::string::npos);
}

// The error number is its three digits whole: 256 to 999 are errors outside
// the table (256 was 0, a success; 273 was 17), and a field that is not three
// digits is an answer not understood (30), never its digits with a letter as 0.
TEST_F(Daruma1, ErroDeTresDigitosInteiro) {
  struct Caso {
    const char* digitos;
    int resultado;
  };
  const Caso casos[] = {{"256", 1177}, {"273", 1177}, {"999", 1177}, {"00x", 30},
                        {"0 0", 30},   {" 17", 30},   {"-17", 30},   {"1A4", 30}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitos);
    ecf.error = c.digitos;
    ECFIF_tam_retorno = 0;
    EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, nullptr), c.resultado);
    EXPECT_EQ(FPDARUMA1_ultima_falha, 177);
    EXPECT_EQ(ECFIF_tam_retorno, 0);
  }
  EXPECT_EQ(drm_ultimo_erro, 999);
}

// Error 140: the status frame, then the failed command's frame again, one
// second apart.
TEST_F(Daruma1, Erro140Repete) {
  ecf.busy_140 = 1;
  const double antes = segundos();
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 210, "X"), 0);
  ASSERT_EQ(ecf.requests.size(), 3u);
  const std::string status = bytes({0x1C, 'R', 0xC8, '0', '6', '6'});
  EXPECT_EQ(ecf.requests[1].frame, status + static_cast<char>(xor_de(status)));
  EXPECT_EQ(ecf.requests[2].frame, ecf.requests[0].frame);
  EXPECT_GE(segundos() - antes, 1.0);
  EXPECT_EQ(retornado().substr(0, 8), ":F000000");
}

// A printer that keeps answering 140: ten attempts in all, no retry inside
// a retry, and 1.
TEST_F(Daruma1, Erro140SempreSaoDezTentativas) {
  ecf.busy_140 = 1000;
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, "X"), 1);
  ASSERT_EQ(ecf.requests.size(), 21u);
  EXPECT_EQ(ecf.count('R', 200), 10u);
  EXPECT_EQ(ecf.count('F', 210), 11u);
}

TEST_F(Daruma1, RespostaLongaNaoVaiParaRetornado) {
  ecf.queued[{'F', 210}].push_back(resposta_com("F000000" + std::string(300, 'x')));
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, nullptr), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  // The POS may raise the limit, never past the 301 bytes of ECFIF_retornado.
  ECFIF_maxtam_resposta = 5000;
  ecf.queued[{'F', 210}].push_back(resposta_com("F000000" + std::string(400, 'x')));
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, nullptr), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  ecf.queued[{'F', 210}].push_back(resposta_com("F000000" + std::string(200, 'x')));
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 210, nullptr), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 210);
}

// An answer that would not fit the 5120-byte buffer is refused whole.
TEST_F(Daruma1, RespostaMaiorQueOBuffer) {
  ecf.queued[{'R', 200}].push_back(resposta_com("R026" + std::string(6000, '1')));
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 46);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 0);
  EXPECT_EQ(ECFIF_buffer_protocolo[0], '\0');
}

// Silence: 37 after 30 s, and the port is configured again by the next command.
TEST_F(Daruma1, SilencioReconfiguraAPorta) {
  ASSERT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  EXPECT_EQ(drm_serial_configurada, 1);
  ecf.silent = true;
  const double antes = segundos();
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 37);
  EXPECT_GT(segundos() - antes, 30.0);
  EXPECT_EQ(drm_serial_configurada, 0);
  ecf.silent = false;
  linha.clear_changes();
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  EXPECT_EQ(drm_serial_configurada, 1);
  EXPECT_FALSE(linha.changes().empty());
}

TEST_F(Daruma1, RespostaDeOutroRegistro) {
  ecf.script = [](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.type == 'R') return Impressora::with("R027000999");
    return std::nullopt;
  };
  EXPECT_EQ(executa_leitura("026"), 30);
  EXPECT_EQ(ecf.count('R', 200), 5u);
  char e[6];
  EXPECT_EQ(drm_le_registro(e, 6, "026", 0), 30);
  EXPECT_EQ(ecf.count('R', 200), 10u);
}

TEST_F(Daruma1, ElementoDeRegistro) {
  ecf.registers["126"] = "DINHEIRO       CHEQUE         ";
  char e[16] = {};
  ASSERT_EQ(drm_le_registro(e, 15, "126", 1), 0);
  EXPECT_STREQ(e, "CHEQUE         ");
  EXPECT_EQ(drm_le_registro(e, 15, "126", 2), 19);
}

// The X reading to the port: "ARQ_LX.TXT" removed first, then each line
// appended until 0xFF; the answer itself is not written.
TEST_F(Daruma1, LeituraXParaArquivo) {
  yvtest::write_file("ARQ_LX.TXT", "velho\n");
  Resposta a = resposta_com("F000000");
  a.lines = {"LEITURA X\n", "TOTAL 10,00\n"};
  ecf.queued[{'F', 235}].push_back(a);
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 235, "1"), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), "LEITURA X\nTOTAL 10,00\n");
  EXPECT_EQ(resposta().substr(0, 8), ":F000000");
  // Printed, not to the port: no file.
  std::remove("ARQ_LX.TXT");
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 235, "0"), 0);
  EXPECT_FALSE(std::ifstream("ARQ_LX.TXT").good());
}

// A line file that cannot be opened: 44, the answer cleared.
TEST_F(Daruma1, ArquivoDeLinhasQueNaoAbre) {
  ASSERT_EQ(::mkdir("ARQ_LX.TXT", 0700), 0);
  ASSERT_EQ(::mkdir("ARQ_LX.TXT/x", 0700), 0);  // a directory remove() leaves
  Resposta a = resposta_com("F000000");
  a.lines = {"LEITURA X\n"};
  ecf.queued[{'F', 235}].push_back(a);
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 235, "1"), 44);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 0);
}

// In line mode each line goes to the reader, which may stop the reading.
TEST_F(Daruma1, ModoLinhas) {
  static std::vector<std::string> linhas;
  linhas.clear();
  drm_modo_linhas = 1;
  drm_consumidor_linhas = [](const char* l) {
    linhas.emplace_back(l);
    return linhas.size() >= 2 ? 1 : 0;
  };
  Resposta a = resposta_com("F000000");
  a.lines = {"um\n", "dois\n", "tres\n"};
  ecf.queued[{'F', 240}].push_back(a);
  EXPECT_EQ(FPDARUMA1_exec_argum('F', 240, "x"), 45);
  drm_modo_linhas = 0;
  drm_consumidor_linhas = nullptr;
  EXPECT_EQ(linhas, (std::vector<std::string>{"um\n", "dois\n"}));
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 0);
}

// An MFD download: the header checked, a CR and matching XOR inside the
// data kept by the look-ahead, one ACK per block, a short block ends it.
TEST_F(Daruma1, DescargaMfd) {
  std::string cabecalho = bytes({':', 0xC9, '0', '0', '1', '\r', 0xC9});
  std::string dados1 = "abc\r";
  dados1 += static_cast<char>(xor_de(cabecalho + dados1));
  dados1 += "mais";
  Resposta a;
  a.blocks = {dados1, "segundo bloco", "z"};
  ecf.queued[{'F', 238}].push_back(a);
  static std::vector<std::string> progresso;
  progresso.clear();
  auto conta = [](const char* t) {
    progresso.emplace_back(t);
    return 0;
  };
  yvtest::write_file("MFD.BIN", "velho");
  ASSERT_EQ(drm_executa_blocos('F', 238, "001", 1, "MFD.BIN", conta, nullptr), 0);
  ecf.poll();
  EXPECT_EQ(ecf.acks, 3);
  const std::string b1 = Impressora::block(dados1, 1), b2 = Impressora::block("segundo bloco"),
                    b3 = Impressora::block("z");
  EXPECT_EQ(yvtest::read_file("MFD.BIN"), b1.substr(7) + b2 + b3);
  ASSERT_EQ(progresso.size(), 4u);
  EXPECT_EQ(progresso[0], "MFD");
  char texto[40];
  std::snprintf(texto, sizeof texto, "MFD%10db[1]", static_cast<int>(b1.size() - 7));
  EXPECT_EQ(progresso[1], texto);
  EXPECT_EQ(progresso[3].substr(progresso[3].size() - 3), "[3]");
}

TEST_F(Daruma1, DescargaMfdCabecalhoErrado) {
  Resposta a;
  a.blocks = {"dados do bloco"};
  a.first_block = 2;
  ecf.queued[{'F', 238}].push_back(a);
  EXPECT_EQ(drm_executa_blocos('F', 238, "001", 1, nullptr, nullptr, nullptr), 41);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 0);
}

TEST_F(Daruma1, DescargaMfdParadaPeloProgresso) {
  Resposta a;
  a.blocks = {"dados do bloco", "mais um bloco", "z"};
  ecf.queued[{'F', 238}].push_back(a);
  auto para = [](const char* t) { return std::string(t) == "MFD" ? 0 : 1; };
  EXPECT_EQ(drm_executa_blocos('F', 238, "001", 1, nullptr, para, nullptr), 45);
  EXPECT_EQ(ecf.acks, 0);
}

// ECFIF_repete resends the last frame; a pending repeat code changes no
// other command.
TEST_F(Daruma1, Repete) {
  EXPECT_EQ(ECFIF_repete(), 44);  // nothing built yet
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 231, "linha"), 0);
  EXPECT_EQ(ECFIF_repete(), 0);
  ASSERT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(ecf.requests[1].frame, ecf.requests[0].frame);
  drm_o_que_repetir = 5;
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  EXPECT_EQ(pedidos().back(), "82,200,026");
  EXPECT_EQ(ECFIF_repete(), 0);  // the sale's closing
  EXPECT_EQ(pedidos().back().substr(0, 7), "70,210,");
}

TEST_F(Daruma1, RotulosDoLog) {
  FPLOG_modo = 3;
  ASSERT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  ASSERT_EQ(drm_consulta_estado(), 0);
  ecf.queued[{'F', 231}].push_back(resposta_com("F000000\x01"));
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 231, "a\tb\x01"), 0);
  const std::string l = log();
  EXPECT_NE(l.find("R200>\"026\""), std::string::npos) << l;
  EXPECT_NE(l.find("x06,0>"), std::string::npos) << l;
  EXPECT_NE(l.find("<\":R026000123\""), std::string::npos) << l;
  EXPECT_NE(l.find("F231>\"a\\tb\"01"), std::string::npos) << l;
  EXPECT_NE(l.find("<\":F000000\"01"), std::string::npos) << l;
}

TEST_F(Daruma1, LeBcd2) {
  ecf.registers["083"] = "01A5";
  ASSERT_EQ(executa_leitura("083"), 0);
  EXPECT_EQ(FPDARUMA1_le_bcd2(5), 0x01);
  EXPECT_EQ(FPDARUMA1_le_bcd2(7), 0x15);  // 'A' gives its low four bits
  EXPECT_EQ(FPDARUMA1_le_bcd2(-1), 0);
}

TEST_F(Daruma1, VersSup140) {
  struct Caso {
    int modelo;
    const char* firmware;
    int esperado;
  };
  const Caso casos[] = {{0, "0105", 0}, {8, "0105", 0}, {3, "0001", 1}, {7, "0001", 1},
                        {1, "0104", 0}, {2, "0105", 1}, {1, "0200", 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    drm_vers_sup_140 = -1;
    FPDARUMA1_modelo_ecf = c.modelo;
    ecf.registers["083"] = c.firmware;
    EXPECT_EQ(vers_sup_140(), c.esperado);
  }
  // Worked out once.
  const size_t n = ecf.requests.size();
  EXPECT_EQ(vers_sup_140(), 1);
  EXPECT_EQ(ecf.requests.size(), n);
}

// The COO-initial file: the printer's COO + 1 when missing, wrapping past 999999.
TEST_F(Daruma1, ArquivoCooInicial) {
  EXPECT_EQ(ECFIF_abre(), 0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "124");
  EXPECT_EQ(drm_nvbloco.dia, 2);
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
  ecf.registers["026"] = "999999";
  EXPECT_EQ(drm_grava_coo_inicial(2), 0);
  EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "2");
}

// The COO-initial file is written only from register 026 answered whole: a
// COO of another length than its 6 digits, or with a letter, is refused with
// 30 and the file keeps the start it had.
TEST_F(Daruma1, ACooInitialFileOnlyFromTheWholeRegister) {
  ecf.registers["026"] = "000200";
  ASSERT_EQ(drm_grava_coo_inicial(2), 0);
  ASSERT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "202");
  for (const char* ruim : {"0001234", "00012", "", "00012A", " 00123", "000123000123"}) {
    SCOPED_TRACE(ruim);
    ecf.registers["026"] = ruim;
    EXPECT_EQ(drm_grava_coo_inicial(2), FPDARUMA1_RESPOSTA_CURTA);
    EXPECT_EQ(yvtest::read_file("DRMCOOIN.TXT"), "202");
  }
}

TEST_F(Daruma1, LiberaMemoria) {
  ASSERT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  ECFIF_fim_protocolo();
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);
  EXPECT_EQ(FPDARUMA1_exec_argum('R', 200, "026"), 0);
  EXPECT_NE(ECFIF_buffer_protocolo, nullptr);
}

}  // namespace

// The frame over its made-up driver: the COO-initial file, whole files,
// signing, waits, the configuration cache, consumer identification, the
// multiplication log, readings to file, forwarding and fixed-answer entries,
// the helpers under the drivers' names, the character helpers and the line.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "quadro_serial_teste.hpp"
#include "rig.hpp"
#include "serport.h"
#include "yvtest.hpp"

namespace {

using quadro_serial_teste::bloco;
using quadro_serial_teste::QuadroSerial;
using Chamadas = std::vector<std::string>;
namespace fs = std::filesystem;

size_t conta(const std::string& texto, const std::string& parte) {
  size_t n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// Created with COO + 1 only when missing; after a Z the COO + 2, the counter
// wrapping from 999999 to 1; the reader's failure writes nothing.
TEST_F(QuadroSerial, CooInitialFile) {
  quadro_serial::ecfaux_garante_coo_inicial();
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "124");
  r.coo = "000500";
  ECFBMTCAUX_garante_coo_inicial();
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "124");
  char coo[7] = "lixo";
  EXPECT_EQ(quadro_serial::ecfaux_le_de_arquivo_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "124");

  struct Caso {
    const char* coo;
    int n;
    const char* arquivo;
  };
  for (const Caso& c : {Caso{"999999", 2, "2"}, Caso{"999998", 2, "1"}, Caso{"000123", 2, "125"}, Caso{"0", 0, "1"}}) {
    SCOPED_TRACE(c.coo);
    r.coo = c.coo;
    EXPECT_EQ(quadro_serial::ecfaux_grava_coo_inicial(c.n), 0);
    EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), c.arquivo);
  }
  r.resultado_coo = 37;
  EXPECT_EQ(ECFSWAUX_grava_coo_inicial(1), 37);
  EXPECT_EQ(yvtest::read_file("TSTCOOIN.TXT"), "1");

  fs::remove("TSTCOOIN.TXT");
  std::strcpy(coo, "lixo");
  EXPECT_EQ(ECFBMTCAUX_le_de_arquivo_coo_inicial(coo), 83);
  EXPECT_STREQ(coo, "");
  std::string l = log();
  EXPECT_NE(l.find("TSTCOOIN.TXT inexiste."), std::string::npos) << l;
  EXPECT_NE(l.find("gr(TSTCOOIN.TXT,124)."), std::string::npos);
  EXPECT_NE(l.find("le(TSTCOOIN.TXT)=83."), std::string::npos);
}

// A file that takes fewer bytes than given is a failed write (the log file
// cannot grow meanwhile either, so nothing of it is read here).
TEST_F(QuadroSerial, ShortWriteFails) {
  struct sigaction antes = {};
  struct sigaction ignora = {};
  ignora.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignora, &antes);
  struct rlimit limite;
  getrlimit(RLIMIT_FSIZE, &limite);
  struct rlimit curto = limite;
  curto.rlim_cur = 3;
  setrlimit(RLIMIT_FSIZE, &curto);
  int r1 = ECFSWAUX_grava_em_arquivo("curto.txt", "123456", 6);
  int r2 = ECFSWAUX_grava_em_arquivo("cabe.txt", "123", 3);
  setrlimit(RLIMIT_FSIZE, &limite);
  sigaction(SIGXFSZ, &antes, nullptr);
  EXPECT_EQ(r1, 82);
  EXPECT_EQ(r2, 0);
  EXPECT_EQ(yvtest::read_file("cabe.txt"), "123");
  char buffer[8];
  EXPECT_EQ(ECFSWAUX_le_de_arquivo("cabe.txt", buffer, 7), 0);
  EXPECT_STREQ(buffer, "123");
}

// With the POS hook the hook makes the file (4 when it refuses); without it
// the file is moved, and a move that fails is a failure.
TEST_F(QuadroSerial, SigningOrMovingALegalFile) {
  static std::vector<std::string> pedidos;
  static int resposta;
  pedidos.clear();
  ECFIF_pfunc_assina_paf = [](const char* a, const char* b) {
    pedidos.push_back(std::string(a) + ">" + b);
    return resposta;
  };
  resposta = 0;
  EXPECT_EQ(ECFIF_assina_paf("GER_LEIT.TXT", "final.txt"), 0);
  resposta = 9;
  EXPECT_EQ(ECFIF_assina_paf("GER_LEIT.TXT", "final.txt"), 4);
  EXPECT_EQ(pedidos, (Chamadas{"GER_LEIT.TXT>final.txt", "GER_LEIT.TXT>final.txt"}));

  ECFIF_pfunc_assina_paf = nullptr;
  yvtest::write_file("produzido.txt", "conteudo");
  EXPECT_EQ(ECFIF_assina_paf("produzido.txt", "final.txt"), 0);
  EXPECT_FALSE(fs::exists("produzido.txt"));
  EXPECT_EQ(yvtest::read_file("final.txt"), "conteudo");
  EXPECT_EQ(ECFIF_assina_paf("nao_existe.txt", "outro.txt"), 82);
  EXPECT_FALSE(fs::exists("outro.txt"));
  EXPECT_EQ(ECFIF_assina_paf(nullptr, "outro.txt"), 2);
  std::string l = log();
  EXPECT_NE(l.find("gera_assinatura(final.txt)=9."), std::string::npos) << l;
  EXPECT_NE(l.find("assina_paf(): falhou ao renomear arquivo."), std::string::npos);
}

// The waits turn the scheduler hook until the virtual time passed; 0 returns
// at once and logs nothing.
TEST_F(QuadroSerial, WaitsTurnTheSchedulerHook) {
  yvrig::Clock relogio;
  static yvrig::Clock* atual;
  static int voltas;
  atual = &relogio;
  voltas = 0;
  FPSHARED_pfunc_escalador = [] {
    ++voltas;
    atual->advance_ms(1);
  };
  quadro_serial::ecfaux_ms_retardo(0);
  ECFSW_dorme_ms(-5);
  EXPECT_EQ(voltas, 0);
  EXPECT_EQ(log().find("retardo("), std::string::npos);
  ECFBMTCAUX_ms_retardo(250);
  EXPECT_EQ(voltas, 251);
  ECFSW_dorme(2);
  EXPECT_EQ(voltas, 251 + 2001);
  EXPECT_EQ(relogio.elapsed_us(), 2252000);
  std::string l = log();
  EXPECT_NE(l.find("retardo(250ms)..."), std::string::npos) << l;
  EXPECT_NE(l.find("retardo(2000ms)..."), std::string::npos);
  EXPECT_EQ(conta(l, "retardo()."), 2u);
}

// Read once; a failed read leaves the driver's defaults and reads again.
TEST_F(QuadroSerial, ConfigurationReadOnce) {
  auto* cfg = reinterpret_cast<unsigned char*>(&ECFIF_cfg);
  r.configuracao = {39, 0};
  EXPECT_EQ(ECFIF_pega_configuracao(), 39);
  unsigned char esperado[100] = {};
  esperado[5] = '0';
  esperado[7] = 1;
  esperado[8] = '-';
  EXPECT_EQ(std::memcmp(cfg, esperado, sizeof esperado), 0);
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(r.chamadas, (Chamadas{"le_configuracao()", "le_configuracao()"}));
  EXPECT_EQ(quadro_serial::ecfaux_eh_versao(0x0100), 1);
  EXPECT_EQ(quadro_serial::ecfaux_eh_versao(0x0101), 0);
  // A record with only its minor version set counts as read.
  std::memset(cfg, 0, 100);
  cfg[3] = 1;
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(r.chamadas.size(), 2u);
  std::string l = log();
  EXPECT_EQ(conta(l, "pega_configuracao()..."), 2u);
  EXPECT_NE(l.find("pega_configuracao()=39"), std::string::npos);
}

// Each kind to its field, cut to its width; kind 0 empties all three, a null
// text one; any other kind only marks the block.
TEST_F(QuadroSerial, ConsumerIdentification) {
  const std::string longo(120, 'x');
  EXPECT_EQ(ECFIF_identifica_consumidor(1, longo.c_str()), 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(2, "FULANO"), 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(3, longo.c_str()), 0);
  EXPECT_EQ(std::string(bloco.cliente_cpf_cnpj), std::string(29, 'x'));
  EXPECT_STREQ(bloco.cliente_nome, "FULANO");
  EXPECT_EQ(std::string(bloco.cliente_endereco), std::string(80, 'x'));
  EXPECT_EQ(ECFIF_identifica_consumidor(2, nullptr), 0);
  EXPECT_STREQ(bloco.cliente_nome, "");
  ECFIF_nvmem.flags = 0;
  quadro_serial_teste::BlocoTeste antes = bloco;
  EXPECT_EQ(ECFIF_identifica_consumidor(4, "NADA"), 0);
  EXPECT_EQ(std::memcmp(&antes, &bloco, sizeof bloco), 0);
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
  EXPECT_EQ(ECFIF_identifica_consumidor(0, "ignorado"), 0);
  EXPECT_STREQ(bloco.cliente_cpf_cnpj, "");
  EXPECT_STREQ(bloco.cliente_endereco, "");
  EXPECT_NE(log().find("identifica_consumidor(2,(null))."), std::string::npos);
}

// The first mode is always logged, then only a change.
TEST_F(QuadroSerial, MultiplicationModeLoggedOnChange) {
  quadro_serial_teste::multiplic = 2;
  r.modos = {1, 1, 2, 2, 1};
  std::vector<int> modos;
  for (int i = 0; i < 5; ++i) modos.push_back(ECFIF_modo_multiplicacao());
  EXPECT_EQ(modos, (std::vector<int>{1, 1, 2, 2, 1}));
  std::string l = log();
  EXPECT_EQ(conta(l, "Multipl=1(forc=2)"), 2u) << l;
  EXPECT_EQ(conta(l, "Multipl=2(forc=2)"), 1u);
}

// The reading replaces the target whole (GER_LEIT.TXT is made only for the
// POS's signing hook); a failed reading leaves the target as it was; a
// driver without the reading touches nothing.
TEST_F(QuadroSerial, ReadingsToFile) {
  struct Caso {
    const char* nome;
    int (*entrada)(const char*, int*);
    const char* chamada;
  };
  const Caso casos[] = {
      {"mf por data", [](const char* c, int* q) { return ECFIF_mf_em_arq_por_data(c, q, "010126310126", 1); },
       "mf_em_disco_por_data(saida,010126310126,1)"},
      {"mf por reducao", [](const char* c, int* q) { return ECFIF_mf_em_arq_por_reducao(c, q, "00010002", 0); },
       "mf_em_disco_por_reducao(saida,00010002,0)"},
      {"mfd por coo", [](const char* c, int* q) { return ECFIF_mfd_em_arq_por_coo(c, q, "000001000009"); },
       "mfd_em_disco_por_coo(saida,000001000009,-1)"},
      {"mfd por data", [](const char* c, int* q) { return ECFIF_mfd_em_arq_por_data(c, q, "010126310126"); },
       "mfd_em_disco_por_data(saida,010126310126,-1)"},
      {"mfd com referencia",
       [](const char* c, int* q) { return ECFIF_mfd_em_arq_por_coo_com_refer(c, q, "000001000009", "REF"); },
       "mfd_em_disco_por_coo(saida,000001000009,-1)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    r.chamadas.clear();
    r.resultado = 0;
    yvtest::write_file("alvo.txt", "antigo");
    int quantos = 7;
    EXPECT_EQ(c.entrada("alvo.txt", &quantos), 0);
    EXPECT_EQ(quantos, 0);
    EXPECT_EQ(r.chamadas, Chamadas{c.chamada});
    EXPECT_EQ(yvtest::read_file("alvo.txt"), r.leitura);
    EXPECT_FALSE(fs::exists("GER_LEIT.TXT"));

    r.resultado = 14;
    yvtest::write_file("alvo.txt", "antigo");
    EXPECT_EQ(c.entrada("alvo.txt", nullptr), 14);
    EXPECT_EQ(yvtest::read_file("alvo.txt"), "antigo");
    EXPECT_EQ(c.entrada(nullptr, nullptr), 2);
    EXPECT_EQ(c.entrada("", nullptr), 2);
  }
  std::string l = log();
  EXPECT_NE(l.find("mf_em_arq_por_data(GER_LEIT.TXT,010126310126,1)=0."), std::string::npos) << l;
  EXPECT_NE(l.find("mfd_em_arq_por_coo(GER_LEIT.TXT,000001000009)=14."), std::string::npos);
  EXPECT_NE(l.find("mfd_em_arq_por_coo_com_refer(alvo.txt,,000001000009,REF)..."), std::string::npos);
}

// One reading file at a time, in place only once the reading ended well:
// a second opening is refused, the first file kept.
TEST_F(QuadroSerial, OneReadingFileAtATime) {
  EXPECT_EQ(quadro_serial::ecfaux_grava_caracter_leitura('x'), 1);
  EXPECT_EQ(quadro_serial::ecfaux_abre_arquivo_leitura("um.txt"), 1);
  EXPECT_EQ(quadro_serial::ecfaux_abre_arquivo_leitura("dois.txt"), 0);
  EXPECT_EQ(quadro_serial::ecfaux_grava_caracter_leitura('A'), 0);
  EXPECT_FALSE(fs::exists("um.txt"));
  EXPECT_EQ(quadro_serial::ecfaux_fecha_arquivo_leitura(0), 0);
  EXPECT_EQ(yvtest::read_file("um.txt"), "A");
  EXPECT_FALSE(fs::exists("dois.txt"));
  // A reading that failed leaves the file of that name as it was.
  EXPECT_EQ(quadro_serial::ecfaux_abre_arquivo_leitura("um.txt"), 1);
  EXPECT_EQ(quadro_serial::ecfaux_grava_caracter_leitura('B'), 0);
  EXPECT_EQ(quadro_serial::ecfaux_fecha_arquivo_leitura(12), 12);
  EXPECT_EQ(yvtest::read_file("um.txt"), "A");
  EXPECT_EQ(quadro_serial::ecfaux_abre_arquivo_leitura("nao/existe/tres.txt"), 0);
  // A reading whose file cannot be made does not run: the target's, or
  // the working file the POS's signing hook signs.
  EXPECT_EQ(ECFIF_mf_em_arq_por_data("nao/existe/alvo.txt", nullptr, "010126310126", 1), 81);
  fs::create_directory("GER_LEIT.TXT");
  ECFIF_pfunc_assina_paf = [](const char*, const char*) { return 0; };
  EXPECT_EQ(ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, "010126310126", 1), 81);
  ECFIF_pfunc_assina_paf = nullptr;
  EXPECT_TRUE(r.chamadas.empty());
}

// Each forwarding entry runs its role with its arguments and answers its result.
TEST_F(QuadroSerial, ForwardingEntries) {
  struct Caso {
    const char* nome;
    int (*entrada)();
    const char* chamada;
  };
  const Caso casos[] = {
      {"leit_x_troca1", ECFIF_leit_x_troca1, "leitura_x()"},
      {"rz_sem_esperar", ECFIF_rz_sem_esperar, "reducao_z()"},
      {"le_sensores", ECFIF_le_sensores, "le_sensores(31)"},
      {"le_selec_sensores", [] { return ECFIF_le_selec_sensores(4); }, "le_sensores(4)"},
      {"entra_verao", ECFIF_entra_verao, "verao(1)"},
      {"sai_verao", ECFIF_sai_verao, "verao(0)"},
      {"mf_le_por_data", [] { return ECFIF_mf_le_por_data("010126310126"); }, "mf_le_por_data(010126310126,1)"},
      {"mf_le_simpl_por_data", [] { return ECFIF_mf_le_simpl_por_data("0101"); }, "mf_le_por_data(0101,0)"},
      {"canc_it_posic", [] { return ECFIF_canc_it_posic(3); }, "canc_item(3)"},
      {"mf_em_disco_por_data", [] { return BMTCLOCAL_mf_em_disco_por_data("0101", 1); },
       "mf_em_disco_por_data(-,0101,1)"},
  };
  for (int resultado : {0, 12}) {
    r.resultado = resultado;
    r.sensores = {resultado};
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(resultado));
      r.chamadas.clear();
      EXPECT_EQ(c.entrada(), resultado);
      EXPECT_EQ(r.chamadas, Chamadas{c.chamada});
    }
  }
  // With ECFIF_modo_reducao 1 this driver still reduces at once.
  ECFIF_modo_reducao = 1;
  r.chamadas.clear();
  ECFIF_rz_sem_esperar();
  EXPECT_EQ(r.chamadas, Chamadas{"reducao_z()"});
  EXPECT_FALSE(quadro_serial::rz_pendente);
  std::string l = log();
  EXPECT_NE(l.find("canc_it_posic(3)"), std::string::npos);
  EXPECT_NE(l.find("le_selec_sensores(4)..."), std::string::npos);
  EXPECT_NE(l.find("le_sensores()=12."), std::string::npos);
  EXPECT_NE(l.find("mf_le_simpl_por_data(0101)=12."), std::string::npos);
}

// The clock reading's first 8 bytes; fewer are a short answer.
TEST_F(QuadroSerial, DateRead) {
  unsigned char data[8] = {};
  r.resposta = "31122623595012";
  EXPECT_EQ(ECFIF_le_datalida(data), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), "31122623");
  r.resposta = "3112262";
  EXPECT_EQ(ECFIF_le_datalida(data), 30);
  r.resultado = 37;
  EXPECT_EQ(ECFIF_le_datalida(data), 37);
  EXPECT_EQ(ECFIF_le_datalida(nullptr), 2);
}

// The sensor answer is dumped on success.
TEST_F(QuadroSerial, SensorAnswerDumped) {
  r.resposta = std::string("\x01\x00\x01\x00\x00", 5);
  EXPECT_EQ(ECFIF_le_sensores(), 0);
  EXPECT_NE(log().find("le_sensores()"), std::string::npos);
}

TEST_F(QuadroSerial, FixedAnswers) {
  struct Caso {
    int (*entrada)();
    int resposta;
    const char* linha;
  };
  const Caso casos[] = {
      {ECFIF_pode_ler_dados_antes_da_rz, 1, "pode_ler_dados_antes_da_rz()"},
      {ECFIF_pode_reduzir, 1, "pode_reduzir()"},
      {ECFIF_tem_doc_autent, 0, "tem_doc_autent()"},
      {ECFIF_espera_terminar_reducao, 0, "espera_terminar_reducao()"},
      {ECFIF_mf_aborta_leitura, 15, "mf_aborta_leitura()"},
      {[] { return ECFIF_canc_desconto(nullptr); }, 15, "canc_desconto((null))"},
      {[] { return ECFIF_linha_marcacao(3); }, 0, "linha_marcacao(3)"},
      {[] { return ECFIF_consiste_linha("ABC"); }, 0, "consiste_linha(ABC)"},
      {ECFIF_mf_estat, 0, "mf_estat()"},
      {ECFIF_cabecalho, 0, "cabecalho()"},
      {ECFIF_sensores_ok, 0, "sensores_ok()"},
      {ECFIF_inicio_nao_icms, 15, "inicio_nao_icms()"},
      {ECFIF_final_nao_icms, 15, "final_nao_icms()"},
      {[] { return ECFIF_cancela("X"); }, 15, "cancela(X)"},
      {[] { return ECFCHQ_usa_verso_cheque("A", nullptr); }, 61, "ECFCHQ_usa_verso_cheque(A,(null))"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linha);
    EXPECT_EQ(c.entrada(), c.resposta);
  }
  std::string l = log();
  for (const auto& c : casos) EXPECT_NE(l.find(c.linha), std::string::npos) << c.linha;
  EXPECT_TRUE(r.chamadas.empty());
}

// Up to 84 characters kept; a null text empties it and answers 2.
TEST_F(QuadroSerial, ApplicationIdentity) {
  const std::string cem(100, 'a');
  EXPECT_EQ(ECFIF_id_aplicacao(cem.c_str()), 0);
  EXPECT_EQ(std::string(quadro_serial::identidade_aplicacao()), std::string(84, 'a'));
  EXPECT_EQ(ECFIF_id_aplicacao(nullptr), 2);
  EXPECT_STREQ(quadro_serial::identidade_aplicacao(), "");
  std::string l = log();
  EXPECT_NE(l.find("id_aplicacao((null))..."), std::string::npos);
  EXPECT_NE(l.find("id_aplicacao()=2."), std::string::npos);
}

TEST(QuadroSerialTexto, CharactersAndDigits) {
  const std::pair<int, int> acentos[] = {{151, '-'}, {193, 'A'}, {195, 'A'}, {199, 'C'}, {205, 'I'}, {211, 'O'},
                                         {213, 'O'}, {225, 'a'}, {227, 'a'}, {231, 'c'}, {245, 'o'}, {250, 'u'},
                                         {233, 233}, {'x', 'x'}};
  for (auto [de, para] : acentos) EXPECT_EQ(quadro_serial::ecfaux_converte_acento(de), para) << de;

  char d[32];
  EXPECT_EQ(quadro_serial::ecfaux_extrai_digitos_valor(d, "  R$ 1.234,56\n99"), 0);
  EXPECT_STREQ(d, "123456");
  quadro_serial::ecfaux_extrai_digitos_valor(d, nullptr);
  EXPECT_STREQ(d, "");
  EXPECT_EQ(quadro_serial::ecfaux_extrai_digitos_valor(nullptr, "1"), 0);

  EXPECT_EQ(quadro_serial::ecfaux_verifica_alfanumerico("AB12z"), 0);
  EXPECT_EQ(quadro_serial::ecfaux_verifica_alfanumerico("AB 12"), 1);
  EXPECT_EQ(quadro_serial::ecfaux_verifica_alfanumerico(""), 1);
  EXPECT_EQ(quadro_serial::ecfaux_verifica_alfanumerico(nullptr), 1);

  char* fim = BMTCLOCAL_completa_campo(d, '*', 4);
  EXPECT_STREQ(d, "****");
  EXPECT_EQ(fim, d + 4);
  EXPECT_EQ(BMTCLOCAL_completa_campo(nullptr, '*', 4), nullptr);

  quadro_serial::ecfaux_bcd_para_digitos(d, 0x47);
  EXPECT_EQ(std::string(d, 2), "47");
  EXPECT_EQ(BMTCLOCAL_converte_bcd_hexa(0x1234), 1234);
  const std::pair<int, int> hexa[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'a', 10}, {'z', 35}, {'-', 0}};
  for (auto [c, v] : hexa) EXPECT_EQ(BMTCLOCAL_converte_ASCII_HEXA(c), v) << c;

  unsigned char bits[3] = {};
  BMTCLOCAL_seta_bit(bits, 0);
  BMTCLOCAL_seta_bit(bits, 9);
  BMTCLOCAL_seta_bit(bits, 23);
  EXPECT_EQ(bits[0], 0x01);
  EXPECT_EQ(bits[1], 0x02);
  EXPECT_EQ(bits[2], 0x80);
  EXPECT_EQ(BMTCLOCAL_testa_bit(bits, 9), 1);
  BMTCLOCAL_reseta_bit(bits, 9);
  EXPECT_EQ(BMTCLOCAL_testa_bit(bits, 9), 0);
  EXPECT_EQ(BMTCLOCAL_testa_bit(bits, 8), 0);
}

// An amount goes into its field whole or not at all: digits only after its
// leading blanks, leading zeros not counted, never cut or read up to a
// letter; a required amount is never a null or blank text.
TEST(QuadroSerialTexto, AmountInItsField) {
  struct Caso {
    const char* valor;
    bool exigido;
    const char* campo;  // of 4 digits; null: refused
  };
  const Caso casos[] = {
      {"1234", false, "1234"}, {"00001234", false, "1234"}, {"  12", false, "0012"}, {"0", false, "0000"},
      {nullptr, false, "0000"}, {"", false, "0000"},        {"12345", false, nullptr}, {"12a4", false, nullptr},
      {"12 ", false, nullptr}, {"-1", false, nullptr},      {"1,5", false, nullptr},  {nullptr, true, nullptr},
      {"", true, nullptr},     {"   ", true, nullptr},     {"000", true, "0000"},    {"9999", true, "9999"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.valor != nullptr ? c.valor : "(null)") + (c.exigido ? " exigido" : ""));
    const auto campo = quadro_serial::ecfaux_campo_valor(c.valor, 4, c.exigido);
    EXPECT_EQ(campo.has_value(), c.campo != nullptr);
    if (campo && c.campo != nullptr) {
      EXPECT_EQ(*campo, c.campo);
    }
    EXPECT_EQ(quadro_serial::ecfaux_valor_no_campo(c.valor, 4, c.exigido) != nullptr, c.campo != nullptr);
  }
  for (const char* d : {"010124", "01012024"}) EXPECT_TRUE(quadro_serial::ecfaux_data_de_cheque(d)) << d;
  for (const char* d : {"0101", "0101202", "010124 ", "01a124", "", "010120245"})
    EXPECT_FALSE(quadro_serial::ecfaux_data_de_cheque(d)) << d;
  EXPECT_FALSE(quadro_serial::ecfaux_data_de_cheque(nullptr));
  EXPECT_TRUE(quadro_serial::ecfaux_so_digitos("00010005", 8));
  EXPECT_FALSE(quadro_serial::ecfaux_so_digitos("000100050", 8));
  EXPECT_FALSE(quadro_serial::ecfaux_so_digitos("0001000 ", 8));
}

// A printer's BCD number is its digits, or none when a nibble is above 9.
TEST(QuadroSerialTexto, BcdDigits) {
  const unsigned char bons[] = {0x00, 0x12, 0x99};
  EXPECT_EQ(quadro_serial::ecfaux_digitos_bcd(bons, 3), std::optional<std::string>("001299"));
  EXPECT_EQ(quadro_serial::ecfaux_digitos_bcd(bons, 0), std::optional<std::string>(""));
  for (unsigned char ruim : {0x0A, 0xA0, 0x1F, 0xFF}) {
    const unsigned char b[] = {0x12, ruim};
    EXPECT_FALSE(quadro_serial::ecfaux_digitos_bcd(b, 2)) << static_cast<int>(ruim);
  }
  EXPECT_FALSE(quadro_serial::ecfaux_digitos_bcd(nullptr, 1));
}

// The texts stop at the driver's limits: 233 characters, lines of 84.
TEST_F(QuadroSerial, TextLimits) {
  std::string saida(400, '\0');
  char* p = saida.data();
  int contador = 0;
  quadro_serial::ecfaux_acrescenta_texto(&p, std::string(150, 'a').c_str(), &contador);
  quadro_serial::ecfaux_acrescenta_texto(&p, std::string(150, 'b').c_str(), &contador);
  quadro_serial::ecfaux_acrescenta_texto(&p, nullptr, &contador);
  EXPECT_EQ(contador, 233);
  EXPECT_EQ(std::string(saida.c_str()), std::string(150, 'a') + std::string(83, 'b'));

  char linha[100] = "PRODUTO";
  EXPECT_EQ(quadro_serial::ecfaux_acrescenta_linha_cheia(linha, "XY"), 40);
  EXPECT_EQ(std::string(linha), "PRODUTO" "XY" + std::string(38, ' '));
  EXPECT_EQ(quadro_serial::ecfaux_acrescenta_linha_cheia(linha, "Z"), 37);
  EXPECT_EQ(std::strlen(linha), 84u);
  EXPECT_EQ(quadro_serial::ecfaux_acrescenta_linha_cheia(linha, ""), 0);
  EXPECT_EQ(quadro_serial::ecfaux_acrescenta_linha_cheia(nullptr, "Z"), 0);
}

// The port is set up once; flushing drops what the printer had sent.
TEST_F(QuadroSerial, SerialLine) {
  yvrig::Line linha(2);
  ECFIF_porta_serial = 2;
  quadro_serial::ecfaux_configura_serial();
  const int aberturas = linha.opens();
  EXPECT_GT(aberturas, 0);
  quadro_serial::ecfaux_configura_serial();
  EXPECT_EQ(linha.opens(), aberturas);
  EXPECT_EQ(quadro_serial_teste::porta_configurada, 1);
  linha.send("lixo");
  for (int i = 0; i < 20; ++i) SERPORT_escalador();
  quadro_serial::ecfaux_limpa_serial();
  SERPORT_escalador();
  EXPECT_EQ(nSERIALleRX(2), -1);
  nSERIALencerra(2);
  ECFIF_porta_serial = 1;
}

}  // namespace

// The print journal over a recording adapter and real journal files: document keys, block kinds of both forms, constants, the switches of 9930 and free text.
#include <sys/stat.h>

#include <filesystem>

#include "emul_jornal.hpp"
#include "emul_teste.hpp"
#include "journal.h"

namespace {

struct Bloco {
  int tipo;
  std::string dados;
};

// The blocks of one journal file, decoded by the journal library.
std::vector<Bloco> blocos(const std::string& caminho) {
  struct Leitura {
    std::vector<Bloco> v;
    int tipo = -1;
  } l;
  const std::string c = yvtest::read_file(caminho);
  YFDET_extraiu_decodificado(
      c.data(), static_cast<long>(c.size()),
      [](int tipo, void* u) {
        static_cast<Leitura*>(u)->tipo = tipo;
        return 1;
      },
      [](const void* d, int n, void* u) {
        auto* l = static_cast<Leitura*>(u);
        l->v.push_back({l->tipo, std::string(static_cast<const char*>(d), static_cast<size_t>(n))});
        return 0;
      },
      &l);
  return l.v;
}

class EmulJornal : public EmulTeste {
 protected:
  AdaptadorGravador adaptador;
  std::unique_ptr<emul::porta_jornal> jornal;

  void SetUp() override {
    EmulTeste::SetUp();
    ::mkdir("YFDET", 0755);
  }
  void TearDown() override {
    motor_instala_porta(nullptr);
    jornal.reset();
    EmulTeste::TearDown();
  }
  void inicia(const emul::perfil& p) {
    motor_instala_porta(nullptr);
    jornal = std::make_unique<emul::porta_jornal>(adaptador, p);
    prepara(p, adaptador, jornal.get());
  }
  // The generation-2 path: state load, the journal's executor, write-back.
  int executa(int codigo, const char* texto, unsigned char* r, int* n) override {
    if (!motor_carrega_estado("ecf")) return MOTOR_INDISPONIVEL;
    int rc = jornal->executa(codigo, texto, r, n);
    if (motor_ctx.alterado && motor_salva_mt() == 0) motor_ctx.alterado = false;
    return rc;
  }
  int controle(const std::string& pedido) {
    EXPECT_EQ(cmd(0x79, "0000" + pedido), MOTOR_OK);
    return cmd(0x79, "9930");
  }
  // Every journal file of the directory, by name.
  std::map<std::string, std::vector<Bloco>> arquivos() const {
    std::map<std::string, std::vector<Bloco>> m;
    for (const auto& e : std::filesystem::directory_iterator("YFDET"))
      if (e.path().extension() == ".YFDET") m[e.path().filename().string()] = blocos(e.path().string());
    return m;
  }
  std::vector<Bloco> todos() const {
    std::vector<Bloco> v;
    for (const auto& [nome, b] : arquivos()) v.insert(v.end(), b.begin(), b.end());
    return v;
  }
  static bool tem(const std::vector<Bloco>& v, int tipo, const std::string& trecho) {
    for (const auto& b : v)
      if (b.tipo == tipo && b.dados.find(trecho) != std::string::npos) return true;
    return false;
  }
  static int conta(const std::vector<Bloco>& v, int tipo, const std::string& trecho) {
    int n = 0;
    for (const auto& b : v)
      if (b.tipo == tipo && b.dados.find(trecho) != std::string::npos) ++n;
    return n;
  }
  // A barcode, a QR code, a QR code with text, a document print, a feed and
  // a logo, journal on: the blocks they left, and what reached the adapter.
  std::vector<Bloco> blocos_dos_perifericos() {
    EXPECT_EQ(controle("01"), MOTOR_OK);
    EXPECT_EQ(cmd(0x31), MOTOR_OK);
    EXPECT_EQ(cmd(0x77, "04ABC123"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "0000https://qr"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "9999"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "00000002QRTEXTO"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "9998"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "0000<doc/>"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "9900"), MOTOR_OK);
    EXPECT_EQ(cmd(0x55, "02"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "0000x"), MOTOR_OK);
    EXPECT_EQ(cmd(0x79, "9921"), MOTOR_OK);
    EXPECT_EQ(adaptador.barras, std::vector<std::string>{"4:ABC123"});
    EXPECT_EQ(adaptador.qr_dados, (std::vector<std::string>{"https://qr", "QR"}));
    EXPECT_EQ(adaptador.qr_textos.back(), "(null)");  // the text is only recorded
    EXPECT_EQ(adaptador.xml, std::vector<int>{9900});
    EXPECT_EQ(adaptador.logos, 1);
    const auto v = todos();
    EXPECT_TRUE(tem(v, 1, "ABC123"));
    EXPECT_TRUE(tem(v, 5, "https://qr"));
    EXPECT_TRUE(tem(v, 5, "QR"));
    EXPECT_TRUE(tem(v, 0, "imprimiu logotipo"));
    return v;
  }
  static int bcd(const unsigned char* b, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 100 + motor_bcd_para_int(b[i]);
    return v;
  }
};

// A sale's lines land in the file of its key: ECF number, COO, the movement
// date as DDMM"20"YY; single-width lines are kind 7, double-width kind 8.
TEST_F(EmulJornal, SaleRecordsLinesUnderTheDocumentKey) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(std::string(jornal->chave()).substr(12), "15122026");
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, argumento("001 ITEM DE TESTE", "10,00", 'F', '#')), MOTOR_OK);
  char chave[32];
  std::snprintf(chave, sizeof chave, "001%09d151220%02d", bcd(motor_mt.coo, 3), bcd(motor_mt.data + 2, 1));
  EXPECT_STREQ(jornal->chave(), chave);
  const auto m = arquivos();
  ASSERT_EQ(m.count(std::string("T") + chave + ".YFDET"), 1u);
  const auto& b = m.at(std::string("T") + chave + ".YFDET");
  EXPECT_TRUE(tem(b, 7, "ITEM DE TESTE"));
  EXPECT_TRUE(tem(b, 8, "CUPOM"));
  // The day start's document is closed and waits to be sent.
  EXPECT_EQ(m.size(), 2u);
  EXPECT_FALSE(adaptador.linhas.empty());
}

// The older form dates every key by the movement date, also at the day start.
TEST_F(EmulJornal, OlderFormKeysByTheMovementDate) {
  inicia(emul::perfil_geracao2);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(std::string(jornal->chave()).substr(12), "00002000");
}

TEST_F(EmulJornal, JournalOffRecordsNothing) {
  inicia(emul::perfil_suremark);
  venda_totalizada();
  EXPECT_TRUE(arquivos().empty());
  EXPECT_FALSE(adaptador.linhas.empty());
}

// Printing off: the blocks are recorded, the adapter prints nothing, the
// drawer still opens.
TEST_F(EmulJornal, PrintingOffRecordsWithoutPrinting) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  ASSERT_EQ(controle("10"), MOTOR_OK);
  venda_totalizada();
  ASSERT_EQ(cmd(0x55, "03"), MOTOR_OK);
  ASSERT_EQ(cmd(0x77, "02123456789012"), MOTOR_OK);
  ASSERT_EQ(cmd(0x54), MOTOR_OK);
  EXPECT_TRUE(adaptador.linhas.empty());
  EXPECT_TRUE(adaptador.avancos.empty());
  EXPECT_TRUE(adaptador.barras.empty());
  EXPECT_EQ(adaptador.gavetas, 1);
  const auto v = todos();
  EXPECT_TRUE(tem(v, 7, "ITEM"));
  EXPECT_TRUE(tem(v, 8, "CUPOM"));
  EXPECT_TRUE(tem(v, 13, std::string("\x03\x00", 2)));
  EXPECT_TRUE(tem(v, 1, "123456789012"));
  // Free text is recorded and not run, so not refused in this state.
  EXPECT_EQ(cmd(0x21, "LIVRE"), MOTOR_OK);
  EXPECT_EQ(tam, 0);
  EXPECT_TRUE(tem(todos(), 7, "LIVRE"));
}

TEST_F(EmulJornal, FreeTextIsRecordedEvenWhenRefused) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  adaptador.linhas.clear();
  EXPECT_EQ(cmd(0x21, "RECUSADO\nresto"), MOTOR_TEXTO_NAO_PERMITIDO);
  EXPECT_EQ(cmd(0x22, std::string(40, 'd')), MOTOR_TEXTO_NAO_PERMITIDO);
  EXPECT_TRUE(adaptador.linhas.empty());
  const auto v = todos();
  EXPECT_EQ(conta(v, 7, "RECUSADO"), 1);
  EXPECT_FALSE(tem(v, 7, "resto"));
  EXPECT_TRUE(tem(v, 8, std::string(28, 'd')));
  EXPECT_FALSE(tem(v, 8, std::string(29, 'd')));
}

// A constant is recorded once per process: the second document does not
// record the column count again.
TEST_F(EmulJornal, ConstantsOncePerProcess) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  venda_totalizada();
  ASSERT_EQ(cmd(0x69, argumento("01", "10,00")), MOTOR_OK);
  ASSERT_EQ(cmd(0x39), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, argumento("001 OUTRO", "1,00", 'F', '#')), MOTOR_OK);
  ASSERT_EQ(cmd(0x54), MOTOR_OK);
  ASSERT_EQ(cmd(0x54), MOTOR_OK);
  const auto v = todos();
  EXPECT_EQ(conta(v, 10, "Constante[ 7 ] | conteudo=[ 56 ]"), 1);
  EXPECT_EQ(conta(v, 10, "Constante[ 5 ] | conteudo=[ 1 ]"), 1);
  EXPECT_EQ(arquivos().size(), 3u);
}

// "ZA" closes the journal object, as the driver's "0000ZA" then "9930" at
// the end of its protocol do; the next block opens it again.
TEST_F(EmulJornal, CloseAndReopen) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x50, "0300B00"), MOTOR_OK);
  const std::string antes(reinterpret_cast<const char*>(resposta));
  EXPECT_NE(antes, "(nil)");
  ASSERT_EQ(cmd(0x79, "0000ZA"), MOTOR_OK);
  ASSERT_EQ(cmd(0x79, "9930"), MOTOR_OK);
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  ASSERT_EQ(cmd(0x3B, argumento("001 DEPOIS", "1,00", 'F', '#')), MOTOR_OK);
  EXPECT_TRUE(tem(todos(), 7, "DEPOIS"));
}

// The newest form records the raw parts.
TEST_F(EmulJornal, BlockKindsOfTheNewestForm) {
  inicia(emul::perfil_suremark);
  const auto v = blocos_dos_perifericos();
  EXPECT_FALSE(tem(v, 2, ""));
  EXPECT_TRUE(tem(v, 12, "TEXTO"));
  EXPECT_TRUE(tem(v, 14, std::string("\xAC\x26\x00\x00", 4)));  // 9900
  EXPECT_TRUE(tem(v, 15, std::string("<doc/>", 7)));
  EXPECT_TRUE(tem(v, 13, std::string("\x02\x00", 2)));
}

// The older form frames barcodes and QR codes and records a document print
// as the command that printed it.
TEST_F(EmulJornal, BlockKindsOfTheOlderForm) {
  inicia(emul::perfil_geracao2);
  const auto v = blocos_dos_perifericos();
  EXPECT_TRUE(tem(v, 2, "---- C\xF3" "digo de barras[04] --------------"));
  EXPECT_EQ(conta(v, 2, "----------------------------------------\n"), 1);
  EXPECT_EQ(conta(v, 6, "------------ QrCode --------------------"), 2);
  EXPECT_TRUE(tem(v, 7, "TEXTO"));
  EXPECT_TRUE(tem(v, 0, "FW_cmd_string(9900,\"<doc/>\")"));
  EXPECT_FALSE(tem(v, 13, ""));
  EXPECT_TRUE(tem(v, 10, "Constante[ 6 ] | conteudo=[ 2 ]"));
}

// The working memory holds four digits of the ECF number, the key room for
// three: from 1000 up the key keeps the last three and stays 20 characters.
TEST_F(EmulJornal, KeyKeepsThreeDigitsOfTheEcfNumber) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  motor_ctx.troca_numero_ecf = true;
  motor_ctx.numero_ecf[0] = 0x12;
  motor_ctx.numero_ecf[1] = 0x34;
  recarrega();
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  EXPECT_EQ(std::strlen(jornal->chave()), 20u);
  EXPECT_EQ(std::string(jornal->chave()).substr(0, 3), "234");
  EXPECT_FALSE(arquivos().empty());
}

TEST_F(EmulJornal, ChequeAndAuthenticationTexts) {
  inicia(emul::perfil_suremark);
  ASSERT_EQ(controle("01"), MOTOR_OK);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  ASSERT_EQ(cmd(0x6B, "99990000|001|1,00|15/12/2026|FULANO|CIDADE|OBS"), MOTOR_OK);
  ASSERT_EQ(cmd(0x6B, "99999999"), MOTOR_OK);
  ASSERT_EQ(cmd(0x6E, "]linha 1\nlinha 2"), MOTOR_OK);
  const auto v = todos();
  EXPECT_TRUE(tem(v, 3, "b=001;v=1,00;d=15/12/2026;f=FULANO;c=CIDADE;t=OBS."));
  EXPECT_TRUE(tem(v, 7, "linha 1\n"));
  EXPECT_TRUE(tem(v, 10, "Constante[2] | conteudo=(A[0]L[0]E[0]T[0])"));
  EXPECT_EQ(adaptador.cheques.size(), 1u);
}

}  // namespace

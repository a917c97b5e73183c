// ISO 8583 messages: bitmaps, length digits and cuts when writing, reading back with its bounds, copies, the dump and the line file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "obj_teste.hpp"
#include "soapsrv_iso.h"

using objteste::captura;

namespace {

class Iso : public ::testing::Test {
 protected:
  void SetUp() override { YalocaObjeto(&m, YMensagemIso_rtti); }
  void TearDown() override { YliberaObjeto(m); }

  std::string emite(YMensagemIso* msg) {
    YStream* s = nullptr;
    YalocaObjeto(&s, YStream_rtti);
    YMensagemIso_emiteEmStream(msg, s);
    std::string r = YStream_str(s) != nullptr ? YStream_str(s) : "";
    YliberaObjeto(s);
    return r;
  }
  // Reads the text into m; how many characters were read.
  size_t carrega(const std::string& texto) {
    const char* p = texto.c_str();
    YMensagemIso_carrega(m, &p);
    return static_cast<size_t>(p - texto.c_str());
  }
  std::string bit(int n) {
    const char* t = YMensagemIso_getBit(m, n);
    return t != nullptr ? t : "<vazio>";
  }

  YMensagemIso* m = nullptr;
};

}  // namespace

TEST_F(Iso, WritingCodeBitmapsAndFields) {
  YMensagemIso_setTransacao(m, 200);
  YMensagemIso_setBit(m, 3, "000000");
  EXPECT_EQ(emite(m), "0200" "2000000000000000" "000000");
  EXPECT_EQ(m->capacidade, 64);

  YMensagemIso_setBit(m, 2, "1234567890123456");
  EXPECT_EQ(emite(m), "0200" "6000000000000000" "161234567890123456" "000000");

  // Bit 70 brings a second bitmap, announced by the first one's first bit.
  YMensagemIso_setBit(m, 3, nullptr);
  YMensagemIso_setBit(m, 2, nullptr);
  YMensagemIso_setBit(m, 70, "301");
  EXPECT_EQ(m->capacidade, 128);
  EXPECT_EQ(emite(m), "0200" "8000000000000000" "0400000000000000" "301");

  YMensagemIso* vazia = nullptr;
  YalocaObjeto(&vazia, YMensagemIso_rtti);
  EXPECT_EQ(emite(vazia), "0000");
  YliberaObjeto(vazia);
}

TEST_F(Iso, TextsLongerThanTheirFieldAreCut) {
  YMensagemIso_setBit(m, 3, "123456");
  YMensagemIso_setBit(m, 2, "1234567890123456789");
  YMensagemIso_setBit(m, 60, "abcdefghij");
  EXPECT_EQ(emite(m), "0000" "6000000000000010" "191234567890123456789" "123456" "7abcdefg");
}

// A code or a number one past its field is refused with nothing written:
// cut, it would be another card, amount or code.
TEST_F(Iso, NumbersLongerThanTheirFieldAreRefused) {
  struct Caso {
    int transacao;
    int bit;
    const char* texto;
    const char* erro;  // null: written
  };
  const char* const kCodigo = "C\xF3" "digo de transa\xE7\xE3o fora de 0 a 9999.";
  const char* const kNumero = "N\xFAmero maior que o seu campo.";
  for (const Caso& c : {Caso{9999, 3, "123456", nullptr}, Caso{10000, 3, "123456", kCodigo},
                        Caso{-1, 3, "123456", kCodigo}, Caso{200, 3, "1234567", kNumero},
                        Caso{200, 2, "1234567890123456789", nullptr}, Caso{200, 2, "12345678901234567890", kNumero},
                        Caso{200, 4, "123456789012", nullptr}, Caso{200, 4, "1234567890123", kNumero},
                        Caso{200, 70, "1234", kNumero}}) {
    SCOPED_TRACE(std::to_string(c.transacao) + " bit " + std::to_string(c.bit) + " " + c.texto);
    YMensagemIso* msg = nullptr;
    YalocaObjeto(&msg, YMensagemIso_rtti);
    YMensagemIso_setTransacao(msg, c.transacao);
    YMensagemIso_setBit(msg, c.bit, c.texto);
    YStream* s = nullptr;
    YalocaObjeto(&s, YStream_rtti);
    auto r = captura([&] { YMensagemIso_emiteEmStream(msg, s); });
    if (c.erro == nullptr) {
      EXPECT_FALSE(r.lancou);
    } else {
      EXPECT_TRUE(r.lancou);
      const std::string esperada = c.erro == kNumero ? "bit " + std::to_string(c.bit) + ". " + kNumero : c.erro;
      EXPECT_EQ(std::string(r.mensagem), esperada);
      EXPECT_EQ(YStream_str(s) != nullptr ? std::string(YStream_str(s)) : "", "");
    }
    YliberaObjeto(s);
    YliberaObjeto(msg);
  }
}

TEST_F(Iso, WrittenMessagesReadBack) {
  YMensagemIso_setTransacao(m, 210);
  YMensagemIso_setBit(m, 2, "4111111111111111");
  YMensagemIso_setBit(m, 4, "000000001000");
  YMensagemIso_setBit(m, 41, "TERM0001");
  YMensagemIso_setBit(m, 48, "dados privados");
  YMensagemIso_setBit(m, 52, "0123456789ABCDEF");
  YMensagemIso_setBit(m, 70, "301");
  YMensagemIso_setBit(m, 128, "BEEF");
  const std::string texto = emite(m) + "resto";

  YMensagemIso* lida = nullptr;
  YalocaObjeto(&lida, YMensagemIso_rtti);
  const char* p = texto.c_str();
  YMensagemIso_carrega(lida, &p);
  EXPECT_STREQ(p, "resto");
  EXPECT_EQ(emite(lida) + "resto", texto);
  EXPECT_EQ(YMensagemIso_getTransacao(lida), 210);
  for (int b : {2, 4, 41, 48, 52, 70, 128}) {
    SCOPED_TRACE(b);
    EXPECT_STREQ(YMensagemIso_getBit(lida, b), YMensagemIso_getBit(m, b));
  }
  EXPECT_EQ(YMensagemIso_getBit(lida, 3), nullptr);
  YliberaObjeto(lida);
}

// A type-b field carries four bits a character: given more than its bits,
// it is written with as many characters as the reader takes, so it and
// every field after it read back as written. Bit 1 is the bitmap itself:
// its text is never written, and it does not announce a second bitmap.
TEST_F(Iso, OverlongBinaryFieldsReadBackAsWritten) {
  struct Caso {
    int bit;
    size_t caracteres;
  };
  for (const Caso& c : {Caso{1, 16}, Caso{52, 16}, Caso{64, 4}, Caso{65, 16}, Caso{128, 4}}) {
    SCOPED_TRACE(c.bit);
    YMensagemIso* escrita = nullptr;
    YalocaObjeto(&escrita, YMensagemIso_rtti);
    YMensagemIso_setTransacao(escrita, 200);
    const std::string longo = std::string("0123456789ABCDEF0123456789ABCDEF").substr(0, c.caracteres) + "FEDC";
    YMensagemIso_setBit(escrita, c.bit, longo.c_str());
    // A field before and after it, in its own bitmap and the other.
    YMensagemIso_setBit(escrita, 3, "000000");
    YMensagemIso_setBit(escrita, c.bit <= 64 ? 60 : 66, "1");
    YMensagemIso_setBit(escrita, c.bit <= 64 ? 70 : 127, "fim");
    if (c.bit != 128) YMensagemIso_setBit(escrita, 128, "BEEF");
    const std::string texto = emite(escrita);
    EXPECT_EQ(carrega(texto), texto.size());
    EXPECT_EQ(emite(m), texto);
    for (int b = 2; b <= 128; ++b) {
      SCOPED_TRACE(b);
      const char* esperado = YMensagemIso_getBit(escrita, b);
      if (b == c.bit) {
        EXPECT_EQ(bit(b), longo.substr(0, c.caracteres));
      } else if (esperado != nullptr) {
        EXPECT_EQ(bit(b), esperado);
      } else {
        EXPECT_EQ(bit(b), "<vazio>");
      }
    }
    EXPECT_EQ(bit(1), "<vazio>");
    YliberaObjeto(escrita);
  }
  // Alone in one bitmap, bit 1 leaves it a single bitmap.
  YMensagemIso* so = nullptr;
  YalocaObjeto(&so, YMensagemIso_rtti);
  YMensagemIso_setBit(so, 1, "FFFFFFFFFFFFFFFF");
  YMensagemIso_setBit(so, 3, "123456");
  EXPECT_EQ(emite(so), "0000" "2000000000000000" "123456");
  YliberaObjeto(so);
}

// The reader meets texts from elsewhere: it reads at most two bitmaps and
// never past the text.
TEST_F(Iso, ReadingStaysInsideTheTableAndTheText) {
  // A "third bitmap" is only the text of bit 65.
  EXPECT_EQ(carrega("0800" "8000000000000000" "8000000000000000" "FFFFFFFFFFFFFFFF" "123456"), 52u);
  EXPECT_EQ(m->capacidade, 128);
  EXPECT_EQ(bit(65), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(bit(2), "<vazio>");
  // bit 2 has 16 digits announced and three left: fields stop at the end.
  EXPECT_EQ(carrega("0200" "6000000000000000" "16123"), 25u);
  EXPECT_EQ(bit(2), "123");
  EXPECT_EQ(bit(3), "<vazio>");
  EXPECT_EQ(YMensagemIso_getTransacao(m), 200);
  // Cut inside a length, inside the bitmap, inside the code.
  EXPECT_EQ(carrega("0200" "4000000000000000" "1"), 21u);
  EXPECT_EQ(bit(2), "");
  EXPECT_EQ(carrega("0200" "60"), 6u);
  EXPECT_EQ(carrega("02"), 2u);
  EXPECT_EQ(YMensagemIso_getTransacao(m), 2);
  EXPECT_EQ(m->capacidade, 0);
  // Non-digits among the code are passed over; lower-case hexadecimal reads.
  EXPECT_EQ(carrega("0a2b" "2000000000000000" "000001"), 26u);
  EXPECT_EQ(YMensagemIso_getTransacao(m), 2);
  EXPECT_EQ(bit(3), "000001");
}

TEST_F(Iso, BitsOutsideTheTableAreRefused) {
  for (int b : {0, -1, 129}) {
    SCOPED_TRACE(b);
    auto r = captura([&] { YMensagemIso_setBit(m, b, "x"); });
    EXPECT_EQ(r.nome(), "YExc");
    EXPECT_STREQ(r.mensagem, "Bit fora da faixa de 1 a 128.");
    EXPECT_EQ(YMensagemIso_getBit(m, b), nullptr);
  }
  EXPECT_EQ(m->capacidade, 0);
}

TEST_F(Iso, CopyingReplacesTheTarget) {
  YMensagemIso_setTransacao(m, 400);
  YMensagemIso_setBit(m, 11, "000123");
  YMensagemIso* alvo = nullptr;
  YalocaObjeto(&alvo, YMensagemIso_rtti);
  YMensagemIso_setTransacao(alvo, 100);
  YMensagemIso_setBit(alvo, 3, "999999");
  YMensagemIso_setBit(alvo, 100, "12");
  YMensagemIso_copiaDe(alvo, m);
  EXPECT_EQ(emite(alvo), emite(m));
  EXPECT_EQ(YMensagemIso_getBit(alvo, 3), nullptr);
  EXPECT_NE(YMensagemIso_getBit(alvo, 11), YMensagemIso_getBit(m, 11));  // a copy of its own
  YliberaObjeto(alvo);
}

TEST_F(Iso, TheDumpAndTheLineFile) {
  YMensagemIso_setTransacao(m, 200);
  YMensagemIso_setBit(m, 1, "X");
  YMensagemIso_setBit(m, 3, "000000");
  YMensagemIso_setBit(m, 125, "rede");
  const std::string dump =
      "C\xC3\xB3" "digo da Transa\xC3\xA7\xC3\xA3o: 200\n"
      "  1 Bit map : \"X\"\n"
      "  3 Processing code : \"000000\"\n"
      "125 Network management information : \"rede\"\n";
  YMensagemIso_dumpEmArquivo(m, "dump.txt");
  EXPECT_EQ(yvtest::read_file("dump.txt"), dump);
  YMensagemIso_dumpEmArquivo(m, "nao/existe.txt");

  EXPECT_EQ(YMensagemIso_salvaEmArquivo(m, "msg.txt"), 0);
  EXPECT_EQ(yvtest::read_file("msg.txt"), "200\n001 X\n003 000000\n125 rede\n");
  EXPECT_EQ(YMensagemIso_salvaEmArquivo(m, "nao/existe.txt"), EOF);  // a save that failed says so

  yvtest::write_file("outra.txt", "210\n002   4111\n000 zero\n129 fora\nlixo\n070 301\n");
  YMensagemIso* lida = nullptr;
  YalocaObjeto(&lida, YMensagemIso_rtti);
  YMensagemIso_setBit(lida, 4, "000000000100");
  YMensagemIso_leDeArquivo(lida, "outra.txt");
  YMensagemIso_leDeArquivo(lida, "nao/existe.txt");
  EXPECT_EQ(YMensagemIso_getTransacao(lida), 210);
  EXPECT_STREQ(YMensagemIso_getBit(lida, 2), "4111");
  EXPECT_STREQ(YMensagemIso_getBit(lida, 4), "000000000100");  // not emptied first
  EXPECT_STREQ(YMensagemIso_getBit(lida, 70), "301");
  EXPECT_EQ(lida->capacidade, 128);

  // A code past 32 bits (it wrapped to 200) or no number: not one of these
  // files, and the message stays as it was.
  for (const char* codigo : {"4294967496", "abc", "12x", ""}) {
    SCOPED_TRACE(codigo);
    yvtest::write_file("outra.txt", std::string(codigo) + "\n003 111111\n");
    YMensagemIso_leDeArquivo(lida, "outra.txt");
    EXPECT_EQ(YMensagemIso_getTransacao(lida), 210);
    EXPECT_EQ(YMensagemIso_getBit(lida, 3), nullptr);
  }
  yvtest::write_file("outra.txt", "-5\n");
  YMensagemIso_leDeArquivo(lida, "outra.txt");
  EXPECT_EQ(YMensagemIso_getTransacao(lida), -5);

  YliberaObjeto(lida);
}

TEST(IsoTabela, FormatsOfTheFieldsThatDiffer) {
  struct Caso {
    int bit;
    uint32_t tipo, digitos, maximo;
    const char* nome;
  };
  const Caso casos[] = {
      {1, YCAMPOISO_B, 0, 64, "Bit map"},
      {21, YCAMPOISO_N, 0, 3, "Forwarding institution. country code"},
      {35, YCAMPOISO_Z, 2, 37, "Track 2 data"},
      {43, YCAMPOISO_A | YCAMPOISO_N | YCAMPOISO_S, 0, 40, "Card acceptor name/location"},
      {49, YCAMPOISO_A, 0, 3, "Currency code, transaction"},
      {60, YCAMPOISO_A | YCAMPOISO_N, 1, 7, "Advice/reason code (private reserved)"},
      {64, YCAMPOISO_B, 0, 16, "Message authentication code (MAC)"},
      {69, YCAMPOISO_N, 0, 3, "Settlement institution county code"},
      {125, YCAMPOISO_A | YCAMPOISO_N | YCAMPOISO_S, 3, 372, "Network management information"},
      {128, YCAMPOISO_B, 0, 16, "Message authentication code"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.bit);
    const YCampoIso& e = tabela_de_campos_iso[c.bit - 1];
    EXPECT_EQ(e.formato & 31u, c.tipo);
    EXPECT_EQ(YCAMPOISO_DIGITOS(e.formato), c.digitos);
    EXPECT_EQ(YCAMPOISO_MAXIMO(e.formato), c.maximo);
    EXPECT_STREQ(e.nome, c.nome);
  }
}

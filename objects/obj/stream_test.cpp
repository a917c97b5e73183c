// YStream and YFileStream: growth, reading, HTML and accent codecs, the '~' compression and the file flush rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "obj_stream.h"
#include "obj_teste.hpp"

using objteste::captura;

namespace {

// Gives each test its own empty stream, allocated before the body and released after it. The
// helpers cover the two ends of a check: le replaces what the stream holds, and conteudo compares
// all of it, wherever the read cursor stands.
class Stream : public ::testing::Test {
 protected:
  void SetUp() override { YalocaObjeto(&s, YStream_rtti); }
  void TearDown() override { YliberaObjeto(s); }

  // Built from pointer and count, so zero bytes inside compression tokens survive the comparison.
  // A stream without a buffer reads as empty.
  std::string conteudo() const {
    uint64_t n = 0;
    const char* p = YStream_strTam(s, &n);
    return p != nullptr ? std::string(p, n) : std::string();
  }
  void le(const std::string& bytes) { YStream_vaiLer(s, bytes.data(), bytes.size()); }

  YStream* s = nullptr;
};

// Sizes come back as text so that a missing file, "-", cannot be mistaken for an empty one, "0".
// Bytes still held in a stream do not count.
std::string tamanho_de(const std::string& caminho) {
  struct stat st;
  return ::stat(caminho.c_str(), &st) == 0 ? std::to_string(st.st_size) : "-";
}

}  // namespace

TEST_F(Stream, GrowsTo32ThenBy32AndKeepsANulAfterTheBytes) {
  YStream_put(s, 'x');
  EXPECT_EQ(s->capacidade, 32u);
  EXPECT_EQ(s->buffer[1], '\0');
  const std::string cem(100, 'y');
  // 1 + 100 bytes and the NUL need 102, far beyond 32 + 32, so one step of 32 would not do.
  YStream_printf(s, "%s", cem.c_str());
  EXPECT_EQ(conteudo(), "x" + cem);
  EXPECT_EQ(s->buffer[101], '\0');

  YStream* t = nullptr;
  YalocaObjeto(&t, YStream_rtti);
  YStream_printf(t, "%s", cem.c_str());
  EXPECT_STREQ(YStream_str(t), cem.c_str());
  YStream_clear(t);
  YStream_aloca(t, 31);  // needs 32: fits
  // The first printf allocated 100 + 1 bytes, and clear keeps that allocation for reuse.
  EXPECT_EQ(t->capacidade, 101u);
  YliberaObjeto(t);

  YStream* u = nullptr;
  YalocaObjeto(&u, YStream_rtti);
  // 31 bytes and their NUL fill the 32 exactly, which sets up the one-byte shortage below.
  YStream_puts(u, std::string(31, 'z').c_str());
  EXPECT_EQ(u->capacidade, 32u);
  YStream_put(u, 'z');  // short by one: plus 32
  EXPECT_EQ(u->capacidade, 64u);
  YStream_aloca(u, 200);  // short by more: what is needed
  // The argument is a total, not an addition to the 32 bytes already held: 200 plus the NUL gives
  // 201.
  EXPECT_EQ(u->capacidade, 201u);
  YliberaObjeto(u);
}

TEST_F(Stream, ReadingMovesTheCursorOverTheHeldBytes) {
  le("abcdef");
  EXPECT_EQ(YStream_get(s), 'a');
  EXPECT_EQ(YStream_peek(s), 'b');
  char dois[2];
  EXPECT_EQ(YStream_getBloco(s, dois, 2), 2u);
  // YStream_str starts at the cursor, while YStream_strTam below gives the whole buffer, including
  // the three bytes already read.
  EXPECT_STREQ(YStream_str(s), "def");
  uint64_t n = 0;
  EXPECT_EQ(YStream_strTam(s, &n), s->buffer);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(YStream_disponiveis(s), 3);
  EXPECT_EQ(YStream_tam(s), 3);
  int a = 0, b = 0;
  YStream_vaiLer(s, "12 34", 5);
  // Steps past the '1'; a scanf that honoured the cursor would give 2 instead of 12.
  YStream_get(s);
  EXPECT_EQ(YStream_scanf(s, "%d %d", &a, &b), 2);  // from the start, cursor ignored
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);

  le("abcdef");
  YStream_get(s);
  YStream_get(s);
  // Detach hands over the unread bytes alone. The caller owns them and must free them, and the
  // stream is left with no buffer.
  char* resto = YStream_detach(s);
  EXPECT_STREQ(resto, "cdef");
  YliberaMemoria(resto);
  EXPECT_EQ(s->buffer, nullptr);
  EXPECT_EQ(YStream_str(s), nullptr);
  EXPECT_EQ(YStream_scanf(s, "%d", &a), 0);

  auto r = captura([this] { YStream_get(s); });
  EXPECT_STREQ(r.mensagem, "Tentativa de ler ap\xF3s o fim de YStream.");
  // A detached stream is still usable: the next write allocates a new buffer.
  YStream_puts(s, "ab");
  YStream_rewind(s);
  EXPECT_EQ(YStream_get(s), 'a');
}

TEST_F(Stream, AppendsOfItsOwnBytesSurviveTheGrowth) {
  YStream_puts(s, "0123456789012345678901234567890");  // 31 bytes, capacity 32
  // 31 more bytes do not fit in 32, so the buffer being copied from is itself reallocated during
  // the append.
  YStream_append(s, s);
  EXPECT_EQ(conteudo(), "01234567890123456789012345678900123456789012345678901234567890");
  YStream_get(s);
  // The source lies inside the stream's own buffer: the cursor is at 1, plus 1 is offset 2, and
  // three bytes from there are "234".
  YStream_vaiLer(s, YStream_str(s) + 1, 3);
  EXPECT_EQ(conteudo(), "234");
}

TEST_F(Stream, HtmlFormOfCharacters) {
  struct Saida {
    int c;
    const char* html;
  };
  // Bytes with no named entity in the codec, such as 0x80 and 0xD7, come out as hexadecimal
  // references; plain ASCII passes through.
  const Saida saidas[] = {{0xE9, "&eacute;"}, {0x80, "&#x80;"}, {'&', "&amp;"},
                          {'a', "a"},         {0xD7, "&#xD7;"}, {0xFF, "&yuml;"}};
  for (const auto& c : saidas) {
    SCOPED_TRACE(c.html);
    YStream_clear(s);
    YStream_putHtmlChar(s, c.c);
    EXPECT_EQ(conteudo(), c.html);
  }
  struct Entrada {
    const char* html;
    int codigo;
    const char* erro;
  };
  // Decimal, hexadecimal and named references are all accepted, and a name may be shortened:
  // "&Ag;" resolves to the same 192 as "&Agrave;". An unknown name and a missing ';' fail with
  // different messages.
  const Entrada entradas[] = {{"&#65;", 65, nullptr},
                              {"&#x41;", 65, nullptr},
                              {"&Agrave;", 192, nullptr},
                              {"&Ag;", 192, nullptr},
                              {"b", 'b', nullptr},
                              {"&zz;", 0, "Seq\xFC\xEAncia de escape inv\xE1lida."},
                              {"&amp", 0, "Faltou finalizador na seq\xFC\xEAncia de escape."}};
  for (const auto& c : entradas) {
    SCOPED_TRACE(c.html);
    le(c.html);
    // Starts at a value no case expects, so a read that stores nothing cannot pass.
    int lido = -1;
    auto r = captura([this, &lido] { lido = YStream_getHtmlChar(s); });
    if (c.erro != nullptr) {
      EXPECT_STREQ(r.mensagem, c.erro);
    } else {
      EXPECT_FALSE(r.lancou);
      EXPECT_EQ(lido, c.codigo);
    }
  }
  // Every byte reads back as it was written.
  YStream_clear(s);
  // The forms are written back to back, so each read must consume exactly its own escape. One byte
  // too many or too few would shift all later reads, hence the ASSERT that stops at the first
  // mismatch.
  for (int c = 1; c < 256; ++c) YStream_putHtmlChar(s, c);
  for (int c = 1; c < 256; ++c) ASSERT_EQ(YStream_getHtmlChar(s), c);
}

TEST_F(Stream, AccentsAreStrippedThroughTheTable) {
  // Some symbols are also mapped to a plain character, 0xA9 to 'C' and 0xBF to '?', while 0xC5 and
  // 0xFD stay as they are.
  YStream_putTirandoAcentos(s, "A\xC7\xC3O \xE9 \xA9\xAE\xB2\xBF \xC5\xFD\xFF");
  EXPECT_EQ(conteudo(), "ACAO e CR2? \xC5\xFDy");
  EXPECT_EQ(tabSemAcentos[0xD7], 0xD7);
}

TEST_F(Stream, CompressionTokensAndTheirExpansion) {
  struct Caso {
    std::string entrada, tokens;
  };
  // A copy token is '~', a length, and a two-byte position, low byte first, counted from the start
  // of the output: "abcdef" repeats from offset 3, giving 06 03 00. A four-byte repeat stays
  // literal, as the token would be just as long. Length zero stands for a literal '~'. The
  // explicit sizes keep the zero bytes in the strings.
  const Caso casos[] = {{"abcdeabcde", std::string("abcde\x7E\x05\x00\x00", 9)},
                        {"abcdabcd", "abcdabcd"},
                        {"~", std::string("\x7E\x00", 2)},
                        {"xyzabcdefabcdef", std::string("xyzabcdef\x7E\x06\x03\x00", 13)}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    YStream_clear(s);
    YStream_putComprimindo(s, c.entrada.data(), c.entrada.size());
    EXPECT_EQ(conteudo(), c.tokens);
    // The expander expects the expanded size in two bytes, low byte first, which the compressor
    // does not write. These inputs are short enough for the high byte to be zero.
    std::string bloco = {static_cast<char>(c.entrada.size()), '\0'};
    bloco += c.tokens;
    YStream_clear(s);
    YStream_putExpandindo(s, bloco.data());
    EXPECT_EQ(conteudo(), c.entrada);
  }
}

TEST_F(Stream, CompressionRoundTripsUpTo65535BytesAndRefusesMore) {
  std::string grande;
  for (int i = 0; grande.size() < 65535; ++i) grande += "linha " + std::to_string(i % 97) + " ~ repetida\n";
  grande.resize(65535);
  YStream_setModoSeguro(s, 1);
  YStream_putComprimindo(s, grande.data(), grande.size());
  // 65535 is the largest size the two-byte count can express; the extra byte added below no longer
  // fits it.
  std::string bloco = {'\xFF', '\xFF'};
  bloco += conteudo();
  EXPECT_LT(bloco.size(), grande.size() / 4);
  YStream_clear(s);
  YStream_putExpandindo(s, bloco.data());
  EXPECT_EQ(conteudo(), grande);

  grande += 'x';
  auto r = captura([this, &grande] { YStream_putComprimindo(s, grande.data(), grande.size()); });
  EXPECT_STREQ(r.mensagem, "Buffer grande demais.");
}

// A copy must lie in what was already produced and within the count.
TEST_F(Stream, AMalformedBlockIsRefusedWhole) {
  // The first block asks for 3 bytes from offset 1 when just 2 have been produced. In the second
  // the source is valid, but 2 + 2 bytes exceed the count of 3. The literals are split so that
  // "ab" is not read as part of the hex escape.
  const std::string blocos[] = {std::string("\x06\x00" "ab\x7E\x03\x01\x00", 8),  // reaches past the output
                                std::string("\x03\x00" "ab\x7E\x02\x00\x00", 8)};  // more than the count
  for (const auto& b : blocos) {
    YStream_clear(s);
    auto r = captura([this, &b] { YStream_putExpandindo(s, b.data()); });
    EXPECT_STREQ(r.mensagem, "Bloco comprimido mal formado.");
    // The literal "ab" ahead of the bad token must be gone as well.
    EXPECT_EQ(conteudo(), "");
  }
}

TEST(FileStream, WritesWhenAPutBlocoLeavesMoreThan1024BytesAtFlushAndAtClose) {
  YFileStream* f = nullptr;
  YalocaObjeto(&f, YFileStream_rtti);
  YStream* s = &f->stream;
  YFileStream_abreArquivo(f, "saida.txt", "w");
  YStream_puts(s, std::string(2000, 'p').c_str());  // not through putBloco
  YStream_printf(s, "%d", 1);
  EXPECT_EQ(tamanho_de("saida.txt"), "0");
  // Drops the 2001 bytes held so far, so the sizes below count the putBloco data alone.
  YStream_clear(s);
  const std::string mil(1024, 'b');
  // Exactly 1024 held bytes stay in memory; the single byte after them crosses the limit and sends
  // all 1025 to the file.
  YStream_putBloco(s, mil.data(), mil.size());
  EXPECT_EQ(tamanho_de("saida.txt"), "0");
  YStream_putBloco(s, "c", 1);
  EXPECT_EQ(tamanho_de("saida.txt"), "1025");
  EXPECT_EQ(YStream_tam(s), 0);
  YStream_puts(s, "dd");
  YFileStream_flush(f);
  EXPECT_EQ(tamanho_de("saida.txt"), "1027");
  YStream_puts(s, "eee");
  YliberaObjeto(f);  // closes
  EXPECT_EQ(tamanho_de("saida.txt"), "1030");

  f = nullptr;
  YalocaObjeto(&f, YFileStream_rtti);
  YFileStream_abreArquivo(f, "saida.txt", "r");
  char tres[3];
  EXPECT_EQ(YFileStream_getBloco(f, tres, 3), 3u);
  EXPECT_EQ(std::string(tres, 3), "bbb");
  // Above the 1024 limit, yet in read mode the bytes stay in the stream, where the read after
  // closing finds them.
  YStream_putBloco(&f->stream, std::string(1100, 'z').data(), 1100);
  YFileStream_fechaArquivo(f);
  EXPECT_EQ(tamanho_de("saida.txt"), "1030");  // read mode never writes
  EXPECT_EQ(YFileStream_getBloco(f, tres, 3), 3u);  // no file: from the buffer
  EXPECT_EQ(std::string(tres, 3), "zzz");

  // Without this the 1097 unread 'z' bytes would be appended to the file along with "fim".
  YStream_clear(&f->stream);
  YFileStream_abreArquivo(f, "saida.txt", "a");
  YStream_puts(&f->stream, "fim");
  YliberaObjeto(f);
  EXPECT_EQ(tamanho_de("saida.txt"), "1033");  // append mode writes too
}

TEST(FileStream, OpenAndWriteFailuresThrowIOError) {
  YFileStream* f = nullptr;
  YalocaObjeto(&f, YFileStream_rtti);
  auto r = captura([f] { YFileStream_abreArquivo(f, "nao/existe", "r"); });
  EXPECT_EQ(r.nome(), "YExcIOError");
  EXPECT_STREQ(r.mensagem, "Falha abrindo arquivo \"nao/existe\" no modo \"r\".");
  EXPECT_EQ(f->arquivo, nullptr);

  // On Linux this device opens normally but fails writes for lack of space, so the error appears
  // at the flush, not at the open or the puts.
  YFileStream_abreArquivo(f, "/dev/full", "w");
  YStream_puts(&f->stream, "perdido");
  r = captura([f] { YFileStream_flush(f); });
  EXPECT_EQ(r.nome(), "YExcIOError");
  EXPECT_STREQ(r.mensagem, "Falha escrevendo em arquivo.");
  EXPECT_STREQ(YStream_str(&f->stream), "perdido");  // kept for another try
  // Closing tries the kept bytes again, so it fails too, but must still let go of the file.
  r = captura([f] { YFileStream_fechaArquivo(f); });
  EXPECT_TRUE(r.lancou);
  EXPECT_EQ(f->arquivo, nullptr);  // closed all the same
  YliberaObjeto(f);
}

// Base64 codec: known texts, line breaks, exact room, strictness and noise.
#include "b64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& in, int width = 0) {
  char out[512];
  EXPECT_EQ(YBASE64_codifica(out, sizeof out, in.data(), static_cast<long>(in.size()), width), 0);
  return out;
}

struct Decoded {
  int rc;
  std::string bytes;
};

Decoded decode(const char* text, long room = 64) {
  char out[64] = {};
  long n = -1;
  int rc = YBASE64_decodifica(out, room, &n, text);
  return {rc, rc == 0 ? std::string(out, static_cast<std::size_t>(n)) : std::string()};
}

}  // namespace

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(encode("abc"), "YWJj");
  EXPECT_EQ(encode("ab"), "YWI=");
  EXPECT_EQ(encode("a"), "YQ==");
  EXPECT_EQ(encode(""), "");
  EXPECT_EQ(encode(std::string("\x00\xff\xfe", 3)), "AP/+");
}

// 60 bytes are 20 groups; width 76 holds 19 of them a line, and every line,
// the last included, ends with LF.
TEST(Base64, LineBreaksEndEveryLine) {
  std::string in(60, 'x');
  std::string out = encode(in, 76);
  ASSERT_EQ(out.size(), 82u);
  EXPECT_EQ(out.find('\n'), 76u);
  EXPECT_EQ(out.substr(77), "eHh4\n");
  EXPECT_EQ(encode("", 76), "");
  EXPECT_EQ(encode("abcabc", 4), "YWJj\nYWJj\n");
}

TEST(Base64, ExactRoomWithoutLineBreaks) {
  for (long n : {1L, 2L, 3L, 10L, 30L}) {
    SCOPED_TRACE(n);
    std::string in(static_cast<std::size_t>(n), 'q');
    long need = 4 * ((n + 2) / 3) + 1;
    std::string out(static_cast<std::size_t>(need), '#');
    EXPECT_EQ(YBASE64_codifica(out.data(), need, in.data(), n, 0), 0);
    EXPECT_EQ(YBASE64_codifica(out.data(), need - 1, in.data(), n, 0), YB64_COD_NAO_CABE);
  }
  // A null destination of size 0 only counts.
  EXPECT_EQ(YBASE64_codifica(nullptr, 0, "abc", 3, 0), 0);
}

TEST(Base64, DecodesStrictStructureLenientNoise) {
  struct Case {
    const char* text;
    int rc;
    const char* bytes;
  };
  const Case cases[] = {
      {"YWJj", 0, "abc"}, {"YW Jj", 0, "abc"}, {"YW\nJj", 0, "abc"}, {"YW\xe9Jj", 0, "abc"},
      {"YWI=", 0, "ab"},  {"YQ==", 0, "a"},    {"", 0, ""},           {"YQ", YB64_DEC_GRUPO_CORTADO, ""},
      {"YQ==YQ==", YB64_DEC_APOS_ENCHIMENTO, ""}, {"YQ===", 0, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Decoded d = decode(c.text);
    EXPECT_EQ(d.rc, c.rc);
    EXPECT_EQ(d.bytes, c.bytes);
  }
}

TEST(Base64, DecodeMeasuresAndRefusesShortRoom) {
  long n = -1;
  EXPECT_EQ(YBASE64_decodifica(nullptr, 0, &n, "YWJjZA=="), 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(decode("YWJjZA==", 3).rc, YB64_DEC_NAO_CABE);
  EXPECT_EQ(decode("YWJjZA==", 4).bytes, "abcd");
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string in;
  for (int i = 0; i < 256; ++i) in += static_cast<char>(i);
  char text[400];
  ASSERT_EQ(YBASE64_codifica(text, sizeof text, in.data(), 256, 76), 0);
  char out[300];
  long n = 0;
  ASSERT_EQ(YBASE64_decodifica(out, sizeof out, &n, text), 0);
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), in);
}

// The streaming steps refuse input while a group waits, and the end is idempotent.
TEST(Base64, StreamingMisuseAndIdempotentEnd) {
  YB64CODIF* c = nullptr;
  ASSERT_EQ(YB64CODIF_cria(&c, 0), 0);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, 'a'), YB64_COD_MAIS);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, 'b'), YB64_COD_MAIS);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, 'c'), YB64_COD_GRUPO_PRONTO);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, 'd'), YB64_COD_MAU_USO);
  char out[8] = {};
  auto w = [](long pos, int b, void* d, long) { static_cast<char*>(d)[pos] = static_cast<char>(b); return 0; };
  EXPECT_EQ(YB64CODIF_salva_bloco(c, w, out, sizeof out), 0);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, -1), YB64_COD_GRUPO_PRONTO);
  EXPECT_EQ(YB64CODIF_salva_bloco(c, w, out, sizeof out), 0);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, -1), 0);
  EXPECT_EQ(YB64CODIF_trata_um_byte(c, 'e'), 0);
  EXPECT_STREQ(out, "YWJj");
  YB64CODIF_destroi(c);

  YB64DECOD* d = nullptr;
  ASSERT_EQ(YB64DECOD_cria(&d), 0);
  for (char ch : std::string("YWJ")) EXPECT_EQ(YB64DECOD_trata_um_caracter(d, ch), YB64_DEC_MAIS);
  EXPECT_EQ(YB64DECOD_trata_um_caracter(d, 'j'), YB64_DEC_GRUPO_PRONTO);
  EXPECT_EQ(YB64DECOD_trata_um_caracter(d, 'Y'), YB64_DEC_MAU_USO);
  EXPECT_EQ(YB64DECOD_salva_bloco(d, w, out, sizeof out), 0);
  EXPECT_EQ(YB64DECOD_tot_decodificados(d), 3);
  YB64DECOD_destroi(d);
  YB64CODIF_destroi(nullptr);
  YB64DECOD_destroi(nullptr);
}

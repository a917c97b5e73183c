// Base64 codec: known texts, line breaks, exact room, strictness and noise.
#include "b64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the codec against texts worked out by hand, then checks its two forms against each other.
// Small helpers run the whole-buffer calls in fixed buffers for the hand-written cases, while one
// test drives the streaming calls directly through create, feed, save and destroy. A second pair
// of helpers rebuilds the whole-buffer operations from those streaming steps. The last test feeds
// both forms the same pseudo-random input and compares return codes, counts and destination bytes.
std::string encode(const std::string& in, int width = 0) {
  char out[512];
  EXPECT_EQ(YBASE64_codifica(out, sizeof out, in.data(), static_cast<long>(in.size()), width), 0);
  return out;
}

struct Decoded {
  int rc;
  std::string bytes;
};

// The codec is told room, not the real size of out, so room must stay at or below 64. After a
// failure the bytes are left empty, which is why failing cases expect "".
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
  // The explicit length keeps the leading NUL in the string. The 24 bits split into 0, 15, 63 and
  // 62, which reaches both non-alphanumeric characters of the alphabet.
  EXPECT_EQ(encode(std::string("\x00\xff\xfe", 3)), "AP/+");
}

// 60 bytes are 20 groups; width 76 holds 19 of them a line, and every line,
// the last included, ends with LF.
TEST(Base64, LineBreaksEndEveryLine) {
  std::string in(60, 'x');
  std::string out = encode(in, 76);
  // 20 groups are 80 characters, and two lines add two LFs. The first LF sits at index 76, after
  // 19 groups, so the last group starts at 77.
  ASSERT_EQ(out.size(), 82u);
  EXPECT_EQ(out.find('\n'), 76u);
  EXPECT_EQ(out.substr(77), "eHh4\n");
  // With no groups there is no line to end, so even a width above 0 gives no LF.
  EXPECT_EQ(encode("", 76), "");
  EXPECT_EQ(encode("abcabc", 4), "YWJj\nYWJj\n");
}

TEST(Base64, ExactRoomWithoutLineBreaks) {
  for (long n : {1L, 2L, 3L, 10L, 30L}) {
    SCOPED_TRACE(n);
    std::string in(static_cast<std::size_t>(n), 'q');
    // For 10 bytes this is 4 * 4 + 1 = 17. One byte less still holds all 16 characters but not the
    // NUL, and that alone must be refused.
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
  // Noise inside a group must not disturb the count of four, and \xe9 tries a byte that is
  // negative where char is signed. A third "=" is skipped like noise, whereas a letter after
  // padding is an error.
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
  // Three bytes hold the whole first group, so the refusal comes from the single byte of the
  // padded second one.
  EXPECT_EQ(decode("YWJjZA==", 3).rc, YB64_DEC_NAO_CABE);
  EXPECT_EQ(decode("YWJjZA==", 4).bytes, "abcd");
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string in;
  for (int i = 0; i < 256; ++i) in += static_cast<char>(i);
  // 256 bytes make 86 groups, or 344 characters. At 19 groups a line there are 5 LFs, and the NUL
  // brings the total to 350.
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
  // A lambda without captures converts to the plain function pointer the codec expects. It does
  // not look at the size, so out has to hold the four characters and the NUL.
  auto w = [](long pos, int b, void* d, long) { static_cast<char*>(d)[pos] = static_cast<char>(b); return 0; };
  EXPECT_EQ(YB64CODIF_salva_bloco(c, w, out, sizeof out), 0);
  // No bytes are pending, yet the end is first reported as a ready group because the NUL is still
  // to be saved. Only after that save does the end answer 0.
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
  // The decoder counts its own positions from 0, so this overwrites the text in out; the check of
  // that text has to come earlier.
  EXPECT_EQ(YB64DECOD_salva_bloco(d, w, out, sizeof out), 0);
  EXPECT_EQ(YB64DECOD_tot_decodificados(d), 3);
  YB64DECOD_destroi(d);
  YB64CODIF_destroi(nullptr);
  YB64DECOD_destroi(nullptr);
}

namespace {

// The streaming codecs fed one byte at a time, with the writer the
// whole-buffer forms describe: the reference those forms must match.
int writer(long pos, int b, void* d, long t, int full) {
  // With a size above 0 the position decides. With size 0 a null destination accepts each byte and
  // so only counts, while a real one refuses even the first.
  if (t > 0 ? pos >= t : d != nullptr) return full;
  if (d != nullptr) static_cast<unsigned char*>(d)[pos] = static_cast<unsigned char>(b);
  return 0;
}
// The callback signature has no place for an error code, so each codec gets its own wrapper that
// fixes the code for a full destination.
int enc_writer(long pos, int b, void* d, long t) { return writer(pos, b, d, t, YB64_COD_NAO_CABE); }
int dec_writer(long pos, int b, void* d, long t) { return writer(pos, b, d, t, YB64_DEC_NAO_CABE); }

int stream_encode(char* d, long t, const unsigned char* p, long n, int w) {
  YB64CODIF* c = nullptr;
  int rc = YB64CODIF_cria(&c, w);
  for (long i = 0;;) {
    // Once the input is used up, i stays at n and -1 is fed repeatedly. For 3 bytes that means a
    // save of the group, -1 answered by a save of the NUL, then -1 answered by 0, which leaves the
    // loop.
    rc = YB64CODIF_trata_um_byte(c, i < n ? p[i] : -1);
    if (i < n) ++i;
    if (rc == YB64_COD_MAIS) continue;
    if (rc != YB64_COD_GRUPO_PRONTO) break;
    if (YB64CODIF_salva_bloco(c, enc_writer, d, t) != 0) {
      rc = YB64_COD_NAO_CABE;
      break;
    }
  }
  YB64CODIF_destroi(c);
  return rc;
}

int stream_decode(void* d, long t, long* n, const char* s) {
  YB64DECOD* dc = nullptr;
  int rc = YB64DECOD_cria(&dc);
  for (;; ++s) {
    // Without the cast, a byte such as \xe9 would arrive negative where char is signed.
    rc = YB64DECOD_trata_um_caracter(dc, static_cast<unsigned char>(*s));
    if (rc == YB64_DEC_GRUPO_PRONTO) rc = YB64DECOD_salva_bloco(dc, dec_writer, d, t);
    // A successful save also gives 0, so 0 alone does not mean the end; the NUL has to be tested
    // as well.
    if ((rc != YB64_OK && rc != YB64_DEC_MAIS) || *s == '\0') break;
  }
  // The count is stored only on success, so the caller can see that a failure left its variable
  // alone.
  if (rc == YB64_OK) *n = YB64DECOD_tot_decodificados(dc);
  YB64DECOD_destroi(dc);
  return rc;
}

}  // namespace

// The whole-buffer forms answer the same code and leave the same bytes as the
// streaming codecs, for every length, line width and room (too small
// included), and for texts with noise, padding in odd places and cuts.
TEST(Base64, WholeBufferFormsMatchTheStreamingCodecs) {
  unsigned seed = 12345;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // Dropping the low 8 bits avoids the part of the generator's state that repeats soonest.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::string in(rnd(70), '\0');
    for (char& c : in) c = static_cast<char>(rnd(256));
    const int width = static_cast<int>(rnd(4)) == 0 ? 0 : static_cast<int>(rnd(40));
    const long room = rnd(5) == 0 ? 0 : static_cast<long>(rnd(110));
    // Size 0 is tried with a null destination, which counts, and with a real one, which must be
    // refused.
    const bool null_dest = room == 0 && rnd(2) == 0;
    // At most 69 bytes make 23 groups; with one group a line that is 92 characters, 23 LFs and a
    // NUL, 116 in all. The "#" filling makes a stray write show up when the whole strings are
    // compared, also after a failure.
    std::string a(120, '#'), b(120, '#');
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const long n = static_cast<long>(in.size());
    ASSERT_EQ(YBASE64_codifica(null_dest ? nullptr : a.data(), room, p, n, width),
              stream_encode(null_dest ? nullptr : b.data(), room, p, n, width));
    ASSERT_EQ(a, b);

    // A text to decode: an encoding of the bytes, cut, with noise and stray padding.
    char text[200];
    ASSERT_EQ(stream_encode(text, sizeof text, p, n, width), 0);
    std::string t = text;
    for (int k = static_cast<int>(rnd(4)); k > 0 && !t.empty(); --k) {
      // The letter shifts the grouping of what follows it, and "=" is listed twice to make odd
      // padding more frequent.
      const char noise[] = {' ', '\n', '\r', '=', '\xe9', '*', 'A', '=', '\t'};
      t.insert(t.begin() + static_cast<long>(rnd(static_cast<unsigned>(t.size()) + 1)), noise[rnd(sizeof noise)]);
    }
    if (rnd(4) == 0 && !t.empty()) t.resize(rnd(static_cast<unsigned>(t.size())));
    const long droom = rnd(5) == 0 ? 0 : static_cast<long>(rnd(80));
    const bool dnull = droom == 0 && rnd(2) == 0;
    std::string da(100, '#'), db(100, '#');
    // No byte count can be -7, so comparing the two also checks that a failed decode stores
    // nothing.
    long na = -7, nb = -7;
    ASSERT_EQ(YBASE64_decodifica(dnull ? nullptr : da.data(), droom, &na, t.c_str()),
              stream_decode(dnull ? nullptr : db.data(), droom, &nb, t.c_str()))
        << t;
    ASSERT_EQ(na, nb) << t;
    ASSERT_EQ(da, db) << t;
  }
}

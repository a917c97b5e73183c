// Binary blocks to tagged decimal text and back, and the malformed texts.
#include "binwords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Binwords, Writes) {
  char t[128];
  const unsigned char one[8] = {1};
  EXPECT_STREQ(BINWORDS_codifica(t, one, 8, nullptr), "!_qp1q");
  EXPECT_STREQ(BINWORDS_codifica(t, one, 8, "X"), "Xqp1q");
  unsigned char b16[16] = {5};
  EXPECT_STREQ(BINWORDS_codifica(t, b16, 16, nullptr), "!_qp5q");
  unsigned char zero[40] = {};
  EXPECT_STREQ(BINWORDS_codifica(t, zero, 40, nullptr), "!_pp");
  // The byte 2 at offset 8 is the low byte of the second word, so the count tag becomes "r" and
  // the words carry "p" and "q" in order.
  unsigned char two[16] = {1, 0, 0, 0, 0, 0, 0, 0, 2};
  EXPECT_STREQ(BINWORDS_codifica(t, two, 16, nullptr), "!_rp1q2r");
  // A short block is padded: 3 bytes make one word.
  const unsigned char three[3] = {0x00, 0x01, 0x01};
  // Little-endian, the bytes 0, 1, 1 are 256 + 65536 = 65792.
  EXPECT_STREQ(BINWORDS_codifica(t, three, 3, nullptr), "!_qp65792q");
  // With text already in the buffer, the empty result shows that a refused length clears dst.
  std::strcpy(t, "junk");
  EXPECT_STREQ(BINWORDS_codifica(t, zero, 0, nullptr), "");
  EXPECT_STREQ(BINWORDS_codifica(t, zero, 41, nullptr), "");
  // The longest text: five words of 20 digits.
  unsigned char ff[40];
  std::memset(ff, 0xFF, sizeof ff);
  BINWORDS_codifica(t, ff, 40, nullptr);
  // 2 for the prefix, 1 for the count tag, 5 times 21 for a tag and 20 digits, and 1 for the
  // closing tag make 109; the terminator is the 110th byte.
  EXPECT_EQ(std::strlen(t), 109u);
}

TEST(Binwords, ReadsAndRefuses) {
  unsigned char b[40];
  // 0xEE marks bytes not yet written, so the check on b[8] below proves that only len bytes are
  // copied.
  std::memset(b, 0xEE, sizeof b);
  EXPECT_EQ(BINWORDS_extraiu(b, 8, "!_qp1q", nullptr), 1);
  const unsigned char one[8] = {1};
  EXPECT_EQ(std::memcmp(b, one, 8), 0);
  EXPECT_EQ(b[8], 0xEE);
  EXPECT_EQ(BINWORDS_extraiu(b, 40, "!_pp", nullptr), 1);
  for (unsigned char c : b) EXPECT_EQ(c, 0);
  EXPECT_EQ(BINWORDS_extraiu(b, 8, "Xqp1qtrailing", "X"), 1);
  // The count tag "r" announces two words; the first is empty and the second, 7, starts at byte 8.
  EXPECT_EQ(BINWORDS_extraiu(b, 16, "!_rpq7r", nullptr), 1);  // no digits read as 0
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[8], 7);

  std::memset(b, 0xEE, sizeof b);
  // Each text breaks one rule: closing tag, count above five, word tag, prefix, an end right after
  // a tag or before the count, 21 digits. The last one announces two words but stops after the
  // second one's tag.
  for (const char* bad : {"!_qp1r", "!_vp1v", "!_qx1q", "#_qp1q", "!_qp", "!_q", "!_", "", "!_qp123456789012345678901q",
                          "!_rp1q"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(BINWORDS_extraiu(b, 8, bad, nullptr), 0);
    EXPECT_EQ(b[0], 0xEE);
  }
  EXPECT_EQ(BINWORDS_extraiu(b, 0, "!_pp", nullptr), 0);
  EXPECT_EQ(BINWORDS_extraiu(b, 41, "!_pp", nullptr), 0);
  EXPECT_EQ(BINWORDS_extraiu(b, 8, nullptr, nullptr), 0);
}

TEST(Binwords, RoundTrips) {
  unsigned char ff[40];
  std::memset(ff, 0xFF, sizeof ff);
  char t[128];
  BINWORDS_codifica(t, ff, 8, nullptr);
  EXPECT_STREQ(t, "!_qp18446744073709551615q");
  unsigned char back[40] = {};
  EXPECT_EQ(BINWORDS_extraiu(back, 40, t, nullptr), 1);
  EXPECT_EQ(std::memcmp(back, ff, 8), 0);
  unsigned char mix[40];
  // None of the 40 values is zero before the next line, so the last byte of each shorter length
  // counts and losing it would fail the comparison.
  for (int i = 0; i < 40; ++i) mix[i] = static_cast<unsigned char>(i * 37 + 11);
  // Two zero low bytes in the fifth word, whose higher bytes are not zero: the word must still be
  // counted and restored in place.
  mix[32] = mix[33] = 0;
  // The lengths lie on both sides of a word boundary, with partial last words (1, 7, 9, 23) and
  // the full block.
  for (int len : {1, 7, 8, 9, 23, 40}) {
    SCOPED_TRACE(len);
    BINWORDS_codifica(t, mix, len, "@@");
    std::memset(back, 0, sizeof back);
    EXPECT_EQ(BINWORDS_extraiu(back, len, t, "@@"), 1);
    EXPECT_EQ(std::memcmp(back, mix, static_cast<std::size_t>(len)), 0);
  }
}

// A word takes 2^64 - 1 and refuses anything past it, and a block takes what
// fits len bytes: nothing is wrapped or cut into another value. What is taken
// writes back as the same number.
TEST(Binwords, ValuesPastTheirWordOrBlockAreRefused) {
  struct Case {
    int len;
    const char* text;
    const char* written;  // null: refused
  };
  // The cases come mostly as limits and their next value: 255 fits one byte and 256 does not. With
  // len 9 the second word has a single byte, so it takes 2 but not 256. Leading zeros are accepted
  // and vanish on writing back.
  const Case cases[] = {
      {8, "!_qp18446744073709551615q", "!_qp18446744073709551615q"},
      {8, "!_qp18446744073709551616q", nullptr},  // wrapped to 0
      {8, "!_qp18446744073709551617q", nullptr},
      {8, "!_qp99999999999999999999q", nullptr},
      {40, "!_up1q2r3s4t99999999999999999999u", nullptr},
      {8, "!_qp00000000000000000001q", "!_qp1q"},
      {4, "!_qp4294967295q", "!_qp4294967295q"},
      {4, "!_qp4294967296q", nullptr},  // cut to 0
      {1, "!_qp255q", "!_qp255q"},
      {1, "!_qp256q", nullptr},
      {8, "!_rp1q2r", nullptr},
      {9, "!_rp1q2r", "!_rp1q2r"},
      {9, "!_rp1q256r", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.len) + " " + c.text);
    unsigned char b[40];
    std::memset(b, 0xEE, sizeof b);
    ASSERT_EQ(BINWORDS_extraiu(b, c.len, c.text, nullptr), c.written != nullptr ? 1 : 0);
    if (c.written == nullptr) {
      // The whole buffer is checked, not just len bytes, so a partial copy before a refusal would
      // be caught.
      for (unsigned char x : b) ASSERT_EQ(x, 0xEE);
      continue;
    }
    char again[128];
    // Writing back with the same len reads only the decoded bytes; the 0xEE filling after them
    // stays out of the text.
    EXPECT_STREQ(BINWORDS_codifica(again, b, c.len, nullptr), c.written);
  }
}

TEST(Binwords, NullPointersAnswerWithoutTouchingMemory) {
  // Starts non-empty so that the null block is seen to clear it.
  char text[110] = "x";
  // The block and length are valid here, leaving the null dst as the only reason to stop.
  EXPECT_EQ(BINWORDS_codifica(nullptr, "\1", 1, nullptr), nullptr);
  EXPECT_STREQ(BINWORDS_codifica(text, nullptr, 8, nullptr), "");
  EXPECT_EQ(BINWORDS_extraiu(nullptr, 8, "!_qp1q", nullptr), 0);
}

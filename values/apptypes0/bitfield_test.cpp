// Bit fields in both orders, their renderings, and boolean tables.
#include "bitfield.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the bit-field functions and the boolean tables by exact bytes and strings. Fields are
// described by a list of width and offset pairs that ends at a zero width; packing lays them end
// to end into a bit buffer and extraction spreads them back into a record. Each order has its own
// function family: the plain one counts bits from the least significant end of a byte, the big one
// from the most significant. Most expected values come from one pair, 5 in three bits and 22 in
// five, which gives 0xB5 plain and 0xB6 big.
struct Rec {
  unsigned char a;
  unsigned char b;
  unsigned char wide[9];
};

// The two fields fill exactly one byte: three bits from a, then five from b. The zero width ends
// the list.
const YBTFIELD_campo kList[] = {{3, offsetof(Rec, a)}, {5, offsetof(Rec, b)}, {0, 0}};

}  // namespace

// Bytes are the bits rounded up: 3 + 5 + 1 = 9 bits need 2 bytes, while the 8 bits of kList need
// 1.
TEST(Bitfield, Sizes) {
  const YBTFIELD_campo three[] = {{3, 0}, {5, 1}, {1, 2}, {0, 0}};
  const YBTFIELD_campo none[] = {{0, 0}};
  EXPECT_EQ(YBTFIELD_total_de_bits(three), 9);
  EXPECT_EQ(YBTFIELD_total_de_bytes(three), 2);
  EXPECT_EQ(YBTFIELD_total_de_bytes(none), 0);
  EXPECT_EQ(YBTFIELD_total_de_bytes(kList), 1);
}

TEST(Bitfield, PacksInBothOrders) {
  Rec r{5, 22, {}};
  unsigned char plain = 0, big = 0;
  YBTFIELD_monta_dados(&plain, kList, &r);
  YBTFIELD_big_monta_dados(&big, kList, &r);
  // Plain order puts a in the low bits: 5 | 22 << 3 = 0x05 | 0xB0 = 0xB5. Big order writes 101 and
  // then 10110 from the top bit, 10110110 = 0xB6.
  EXPECT_EQ(plain, 0xB5);
  EXPECT_EQ(big, 0xB6);
  Rec back{}, bigback{};
  YBTFIELD_extrai_dados(&back, &plain, kList);
  YBTFIELD_big_extrai_dados(&bigback, &big, kList);
  EXPECT_EQ(back.a, 5);
  EXPECT_EQ(back.b, 22);
  EXPECT_EQ(bigback.a, 5);
  EXPECT_EQ(bigback.b, 22);
  // Packing writes only the fields' bits; unpacking only the fields' width.
  unsigned char two[2] = {0x00, 0xFF};
  // kList covers 8 bits, so the second byte must keep its 0xFF.
  YBTFIELD_monta_dados(two, kList, &r);
  EXPECT_EQ(two[1], 0xFF);
  Rec ff{0xFF, 0xFF, {}};
  YBTFIELD_extrai_dados(&ff, &plain, kList);
  EXPECT_EQ(ff.a, 0xFD);  // 101 under five set bits
  EXPECT_EQ(ff.b, 0xF6);
}

TEST(Bitfield, FieldsAcrossBytes) {
  // A 12-bit value 0xABC at bit 5 spans three bytes in either order.
  unsigned char v[2] = {0xBC, 0x0A}, out[2] = {};
  unsigned char plain[3] = {}, big[3] = {};
  YBTFIELD_monta_campo(v, plain, 5, 12);
  YBTFIELD_big_monta_campo(v, big, 5, 12);
  EXPECT_EQ(plain[0], 0x80);  // 0xABC << 5 = 0x15780
  EXPECT_EQ(plain[1], 0x57);
  EXPECT_EQ(plain[2], 0x01);
  EXPECT_EQ(big[0], 0x05);  // 00000 101010111100 0000000
  EXPECT_EQ(big[1], 0x5E);
  EXPECT_EQ(big[2], 0x00);
  YBTFIELD_extrai_campo(out, plain, 5, 12);
  EXPECT_EQ(out[0] | out[1] << 8, 0xABC);
  // out still holds 0xABC from the plain extraction; without clearing it, a big extraction that
  // wrote nothing would pass.
  std::memset(out, 0, sizeof out);
  YBTFIELD_big_extrai_campo(out, big, 5, 12);
  EXPECT_EQ(out[0] | out[1] << 8, 0xABC);
}

TEST(Bitfield, SingleBits) {
  unsigned char b[2] = {0x80, 0x00};
  EXPECT_EQ(YBTFIELD_big_testa_bit(b, 0), 1);
  EXPECT_EQ(YBTFIELD_testa_bit(b, 0), 0);
  EXPECT_EQ(YBTFIELD_testa_bit(b, 7), 1);
  // Bit 9 lies in byte 1 at position 1: mask 0x02 in plain order, 0x40 in big order. Setting both
  // gives 0x42, and the setters and resetters answer the address of the byte they touched.
  EXPECT_EQ(YBTFIELD_seta_bit(b, 9), &b[1]);
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(YBTFIELD_big_seta_bit(b, 9), &b[1]);
  EXPECT_EQ(b[1], 0x42);
  EXPECT_EQ(YBTFIELD_reseta_bit(b, 9), &b[1]);
  EXPECT_EQ(YBTFIELD_big_reseta_bit(b, 0), &b[0]);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x40);
}

TEST(Bitfield, Renderings) {
  unsigned char byte = 0xB5;
  char s[64];
  YBTFIELD_depura_binario(s, sizeof s, &byte, kList);
  // Bits are printed in storage order, so in plain order 22 (10110) appears lowest bit first as
  // 01101. The big rendering below shows it as 10110.
  EXPECT_STREQ(s, "101.01101.");
  YBTFIELD_depura_conteudo(s, sizeof s, &byte, kList);
  EXPECT_STREQ(s, "[0;3b]=5 [1;5b]=22");
  byte = 0xB6;
  YBTFIELD_big_depura_binario(s, sizeof s, &byte, kList);
  EXPECT_STREQ(s, "101.10110.");
  YBTFIELD_big_depura_conteudo(s, sizeof s, &byte, kList);
  EXPECT_STREQ(s, "[0;3b]=5 [1;5b]=22");

  const YBTFIELD_campo wide[] = {{70, 0}, {0, 0}};
  unsigned char zeros[9] = {};
  YBTFIELD_depura_conteudo(s, sizeof s, zeros, wide);
  // The width alone selects this text: the 70 bits are all zero, yet no number is printed.
  EXPECT_STREQ(s, "[0;70b]=muitos bits");

  // A text that fills dst gets no NUL; nothing beyond dst is written.
  byte = 0xB5;
  char small[6];
  std::memset(small, '#', sizeof small);
  YBTFIELD_depura_binario(small, 4, &byte, kList);
  // The size of 4 is used up by "101.", so both '#' bytes must survive. The length is given
  // explicitly because small holds no NUL.
  EXPECT_EQ(std::string(small, 6), "101.##");
  YBTFIELD_depura_binario(small, 0, &byte, kList);
  EXPECT_EQ(small[0], '1');
}

TEST(Tabbool, DefaultsAndWrites) {
  TABBOOL t;
  // Ten entries starting at index 100, all 1 by default. Indexes 99 and 110 lie just outside and
  // also answer the default.
  TABBOOL_cria(&t, 10, 100, 1);
  EXPECT_EQ(TABBOOL_testa(&t, 99), 1);
  EXPECT_EQ(TABBOOL_testa(&t, 105), 1);
  EXPECT_EQ(TABBOOL_testa(&t, 110), 1);
  TABBOOL_reseta(&t, 105);
  // The write must have left a buffer; ASSERT ends the test here if it did not.
  ASSERT_NE(t.bits, nullptr);
  EXPECT_EQ(TABBOOL_testa(&t, 105), 0);
  EXPECT_EQ(TABBOOL_testa(&t, 104), 1);
  EXPECT_EQ(TABBOOL_testa(&t, 109), 1);
  EXPECT_EQ(TABBOOL_testa(&t, 99), 1);
  EXPECT_EQ(TABBOOL_testa(&t, 110), 1);
  TABBOOL_seta(&t, 105);
  EXPECT_EQ(TABBOOL_testa(&t, 105), 1);
  TABBOOL_destroi(&t);
  EXPECT_EQ(t.bits, nullptr);
  EXPECT_EQ(t.quantos, 10);
  // destroi drops the buffer but keeps the count, so a later write starts again from the defaults:
  // 100 becomes 0 while 101 is 1.
  TABBOOL_reseta(&t, 100);
  EXPECT_EQ(TABBOOL_testa(&t, 100), 0);
  EXPECT_EQ(TABBOOL_testa(&t, 101), 1);
  TABBOOL_destroi(&t);
  TABBOOL_destroi(&t);

  TABBOOL z;
  TABBOOL_cria(&z, 10, 0, 0);
  TABBOOL_seta(&z, -1);
  TABBOOL_seta(&z, 10);
  // Writes just below and just above the range 0 to 9 are ignored and do not even allocate.
  EXPECT_EQ(z.bits, nullptr);
  EXPECT_EQ(TABBOOL_testa(&z, 10), 0);
  TABBOOL_seta(&z, 9);
  EXPECT_EQ(TABBOOL_testa(&z, 9), 1);
  EXPECT_EQ(TABBOOL_testa(&z, 8), 0);
  TABBOOL_destroi(&z);

  // Index arithmetic near the ends of int does not wrap into range.
  TABBOOL e;
  TABBOOL_cria(&e, 8, 0x7FFFFFFC, 0);
  // In 32 bits, -0x7FFFFFFF - 0x7FFFFFFC would wrap to 5, which looks like a valid position among
  // 8. The null buffer shows that the write was refused.
  TABBOOL_seta(&e, -0x7FFFFFFF);
  EXPECT_EQ(e.bits, nullptr);
  // The largest int is position 3 of this table, so it must be accepted.
  TABBOOL_seta(&e, 0x7FFFFFFF);
  EXPECT_EQ(TABBOOL_testa(&e, 0x7FFFFFFF), 1);
  TABBOOL_destroi(&e);
}

TEST(Bitfield, NullPointersDoNothing) {
  unsigned char bits[2] = {0xB5, 0};
  Rec r{};
  EXPECT_EQ(YBTFIELD_total_de_bits(nullptr), 0);
  EXPECT_EQ(YBTFIELD_total_de_bytes(nullptr), 0);
  YBTFIELD_monta_dados(nullptr, kList, &r);
  YBTFIELD_monta_dados(bits, kList, nullptr);
  YBTFIELD_monta_dados(bits, nullptr, &r);
  YBTFIELD_big_extrai_dados(nullptr, bits, kList);
  YBTFIELD_extrai_dados(&r, nullptr, kList);
  YBTFIELD_monta_campo(nullptr, bits, 0, 3);
  YBTFIELD_big_extrai_campo(&r, nullptr, 0, 3);
  EXPECT_EQ(bits[0], 0xB5);
  EXPECT_EQ(r.a, 0);
  EXPECT_EQ(YBTFIELD_seta_bit(nullptr, 3), nullptr);
  EXPECT_EQ(YBTFIELD_big_reseta_bit(nullptr, 3), nullptr);
  EXPECT_EQ(YBTFIELD_testa_bit(nullptr, 3), 0);
  // s starts as "x" so that the empty result proves a NUL was written.
  char s[32] = "x";
  YBTFIELD_depura_binario(s, sizeof s, bits, nullptr);
  EXPECT_STREQ(s, "");
  // With null data the list is still walked and each field reads as 0.
  YBTFIELD_depura_conteudo(s, sizeof s, nullptr, kList);
  EXPECT_STREQ(s, "[0;3b]=0 [1;5b]=0");
}

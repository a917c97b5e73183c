// Tests of the record converter: every field type through the record files,
// the per-type edge cases, flags, namespaces, counted texts, the log, and
// refusal of hostile files.
#include "recxml.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <cstring>
#include <string>
#include <vector>

#include "apptypes0.h"
#include "fixval0.h"
#include "fixval4.h"
#include "yvtest.hpp"

namespace {

constexpr int kSize = 360;

RECXML_CAMPO row(const char* name, int type, int offset, int width, uint32_t param = 0) {
  return RECXML_CAMPO{name, static_cast<int8_t>(type), 0, static_cast<int16_t>(offset), static_cast<uint8_t>(width),
                      param};
}

void put(unsigned char* rec, int off, uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) rec[off + i] = static_cast<unsigned char>(v);
}

// One row of every type code that reads and writes, laid out in one record.
std::vector<RECXML_CAMPO> all_types() {
  std::vector<RECXML_CAMPO> t = {
      row("i0", 0, 0, 4, 2),          row("t1", 1, 4, 10),           row("t2", 2, 16, 5),
      row("t3", 3, 24, 8),            row("f4", 4, 32, 1, 0x04),     row("m5", 5, 33, 2, 0x0F0),
      row("v6", 6, 36, 6, 1),         row("b7", 7, 42, 1, 5),        row("c8", 8, 44, 2, 0x0403),
      row("s9", 9, 48, 4, 2),         row("d10", 10, 52, 4, 6),      row("l11", 11, 56, 1, 5),
      row("l12", 12, 57, 1, 5),       row("l13", 13, 58, 1, 6),      row("l14", 14, 59, 1, 6),
      row("q15", 15, 60, 6, 1),       row("a20", 20, 66, 4),         row("a21", 21, 70, 4),
      row("a22", 22, 74, 4),          row("a23", 23, 78, 4),         row("a24", 24, 82, 4),
      row("a25", 25, 86, 4),          row("h26", 26, 90, 3),         row("e27", 27, 96, 4),
      row("e28", 28, 100, 4),         row("p31", 31, 104, 8),        row("k40", 40, 220, 3),
      row("k41", 41, 223, 3),
  };
  const int bstr_bytes[8] = {17, 16, 15, 14, 13, 12, 11, 10};
  int off = 112;
  for (int i = 0; i < 8; ++i) {
    static const char* names[8] = {"n32", "n33", "n34", "n35", "n36", "n37", "n38", "n39"};
    t.push_back(row(names[i], 32 + i, off, 0));
    off += bstr_bytes[i];
  }
  const int codalf_bytes[8] = {13, 11, 24, 9, 4, 27, 30, 15};
  off = 226;
  for (int i = 0; i < 8; ++i) {
    static const char* names[8] = {"z42", "z43", "z44", "z45", "z46", "z47", "z48", "z49"};
    t.push_back(row(names[i], 42 + i, off, 0));
    off += codalf_bytes[i];
  }
  return t;
}

void fill(unsigned char* rec, char* counted) {
  std::memset(rec, 0, kSize);
  put(rec, 0, 12345, 4);
  std::memcpy(rec + 4, "Ol\xE1 <&>", 8);
  std::memcpy(rec + 16, "ABCDE", 5);
  Yalfapack(rec + 24, "AB12", 8);
  rec[32] = 0x04;
  put(rec, 33, 0x0A0, 2);
  _VALOR_atov(reinterpret_cast<FIXVAL*>(rec + 36), "-0.05");
  rec[42] = 0x12;  // bits 1 and 4
  put(rec, 44, 0x50, 2);  // 5 in a 3-bit field at shift 4
  put(rec, 48, static_cast<uint32_t>(-4250), 4);
  put(rec, 52, 42, 4);
  rec[56] = 3;
  rec[57] = 4;
  rec[58] = 30;
  rec[59] = 31;
  FIXVAL4_atov(reinterpret_cast<FIXVAL4*>(rec + 60), "1.2345");
  put(rec, 66, 3112, 4);
  put(rec, 70, 311224, 4);
  put(rec, 74, 31122024, 4);
  put(rec, 78, 1224, 4);
  put(rec, 82, 122024, 4);
  put(rec, 86, 1030, 4);
  rec[90] = 23, rec[91] = 59, rec[92] = 58;
  put(rec, 96, 10224, 4);
  put(rec, 100, 1022024, 4);
  std::memcpy(rec + 104, &counted, sizeof counted);
  BSTR38_atob(reinterpret_cast<BSTR38*>(rec + 112), "00000000000000000000000000000000000123");
  BSTR35_atob(reinterpret_cast<BSTR35*>(rec + 129), "007");
  BSTR33_atob(reinterpret_cast<BSTR33*>(rec + 145), "0");
  BSTR31_atob(reinterpret_cast<BSTR31*>(rec + 160), "1234567890123456789012345678901");
  BSTR28_atob(reinterpret_cast<BSTR28*>(rec + 174), "42");
  BSTR26_atob(reinterpret_cast<BSTR26*>(rec + 187), "000");
  BSTR23_atob(reinterpret_cast<BSTR23*>(rec + 199), "12345678901234567890123");
  BSTR21_atob(reinterpret_cast<BSTR21*>(rec + 210), "9");
  DATAC_fmt_monta(reinterpret_cast<DATAC*>(rec + 220), DATAC_EMPACOTADA, 29, 2, 2024);
  DATAC_fmt_monta(reinterpret_cast<DATAC*>(rec + 223), DATAC_EMPACOTADA, 1, 12, 1999);
  CODALF17_opc_atob(reinterpret_cast<CODALF17*>(rec + 226), "AB-12", 6);
  CODALF14_opc_atob(reinterpret_cast<CODALF14*>(rec + 239), "X", 6);
  CODALF32_opc_atob(reinterpret_cast<CODALF32*>(rec + 250), "CODE/32.X", 6);
  CODALF12_opc_atob(reinterpret_cast<CODALF12*>(rec + 274), "12", 6);
  CODALF05_opc_atob(reinterpret_cast<CODALF05*>(rec + 283), "A1", 6);
  CODALF36_opc_atob(reinterpret_cast<CODALF36*>(rec + 287), "Z", 6);
  CODALF40_opc_atob(reinterpret_cast<CODALF40*>(rec + 314), "FORTY", 6);
  CODALF20_opc_atob(reinterpret_cast<CODALF20*>(rec + 344), "TWENTY", 6);
}

// Compares two records apart from the counted-text pointer, and that text.
void expect_same(const unsigned char* a, const unsigned char* b) {
  EXPECT_EQ(std::memcmp(a, b, 104), 0);
  EXPECT_EQ(std::memcmp(a + 112, b + 112, kSize - 112), 0);
  for (int i = 0; i < kSize; ++i)
    if ((i < 104 || i >= 112) && a[i] != b[i]) ADD_FAILURE() << "byte " << i << ": " << int(a[i]) << " vs " << int(b[i]);
  char *pa, *pb;
  std::memcpy(&pa, a + 104, sizeof pa);
  std::memcpy(&pb, b + 104, sizeof pb);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(RECXML_tamanho_da_string(pb), RECXML_tamanho_da_string(pa));
  EXPECT_STREQ(pb, pa);
}

char* counted_text(const char* s) {
  char* c = RECXML_aloca_string(static_cast<int>(std::strlen(s)));
  std::strcpy(c, s);
  return c;
}

char* counted_of(const unsigned char* rec) {
  char* p;
  std::memcpy(&p, rec + 104, sizeof p);
  return p;
}

TEST(Recxml, EveryTypeRoundTripsThroughTheRecordFiles) {
  auto tab = all_types();
  const int n = static_cast<int>(tab.size());
  unsigned char in[kSize], out[kSize];
  fill(in, counted_text("counted \xE7 text"));

  ASSERT_EQ(RECXML_grava_arquivo("rec.xml", tab.data(), n, 0, in, kSize, nullptr, "R", "A", "B", nullptr), 0);
  std::string file = yvtest::read_file("rec.xml");
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
  for (const char* piece : {"<i0>123.45</i0>", "<t1>Ol\xE1 &lt;&amp;&gt;</t1>", "<v6>-0.05</v6>", "<b7>-1--1</b7>",
                            "<c8>5</c8>", "<s9>-42.50</s9>", "<d10>000042</d10>", "<q15>1.2345</q15>",
                            "<a21>20241231</a21>", "<a25>103000</a25>", "<e27>01-02-2024</e27>",
                            "<k40>20240229</k40>", "<k41>01-12-1999</k41>", "<n33>007</n33>", "<z42>AB-12</z42>"})
    EXPECT_NE(file.find(piece), std::string::npos) << piece;

  std::memset(out, 0, sizeof out);
  ASSERT_EQ(RECXML_le_arquivo("rec.xml", tab.data(), n, 0, out, kSize, nullptr, "R", "A", "B", nullptr), 0);
  expect_same(in, out);
  RECXML_libera_string(counted_of(out));

  // The same elements appended to an existing file by the extending form.
  ASSERT_EQ(RECXML_grava_arquivo("ext.xml", nullptr, 0, 0, in, kSize, nullptr, "R", nullptr), 0);
  ASSERT_EQ(RECXML_modifica_arquivo("ext.xml", tab.data(), n, 0, in, kSize, nullptr, "R", "A", "B", nullptr), 0);
  std::memset(out, 0, sizeof out);
  ASSERT_EQ(RECXML_le_arquivo("ext.xml", tab.data(), n, 0, out, kSize, nullptr, "R", "A", "B", nullptr), 0);
  expect_same(in, out);
  RECXML_libera_string(counted_of(out));

  // Binary search over the rows sorted by name finds them all too.
  auto sorted = tab;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return std::strcmp(a.nome, b.nome) < 0; });
  std::memset(out, 0, sizeof out);
  ASSERT_EQ(RECXML_le_arquivo("rec.xml", sorted.data(), n, RECXML_F_BUSCA_BINARIA, out, kSize, nullptr, "R", "A",
                              "B", nullptr),
            0);
  expect_same(in, out);
  RECXML_libera_string(counted_of(out));
  RECXML_libera_string(counted_of(in));
}

// ---- single fields ----

// The element text one row writes (empty when it writes no element).
std::string written(const RECXML_CAMPO& r, const void* rec, int flags = 0) {
  EXPECT_EQ(RECXML_grava_arquivo("one.xml", &r, 1, flags, rec, 0, nullptr, "r", nullptr), 0);
  std::string s = yvtest::read_file("one.xml");
  auto a = s.find("<r>"), b = s.find("</r>");
  if (a == std::string::npos || b == std::string::npos) return "";
  return s.substr(a + 3, b - a - 3);
}

// Reads one element text (UTF-8) into the record through a file; the
// reading's answer.
int read_code(const RECXML_CAMPO& r, void* rec, const std::string& text, int size = 0) {
  yvtest::write_file("in.xml", "<r><" + std::string(r.nome) + ">" + text + "</" + r.nome + "></r>");
  return RECXML_le_arquivo("in.xml", &r, 1, 0, rec, size, nullptr, "r", nullptr);
}

// The same, for a text the field holds.
void read_into(const RECXML_CAMPO& r, void* rec, const std::string& text, int size = 0) {
  EXPECT_EQ(read_code(r, rec, text, size), 0);
}

TEST(Recxml, FieldEdgeCases) {
  unsigned char f[32];
  auto element = [](const char* name, const std::string& t) { return "<" + std::string(name) + ">" + t + "</" + name + ">"; };

  // Money value: raw integer text with parameter 0, two decimals with 1.
  std::memset(f, 0, sizeof f);
  read_into(row("v", 6, 0, 6, 0), f, "1234");
  char t[32];
  _VALOR_vtoa(reinterpret_cast<FIXVAL*>(f), t, 2);
  EXPECT_STREQ(t, "12.34");
  std::memset(f, 0, sizeof f);
  read_into(row("v", 6, 0, 6, 1), f, "12.34");
  _VALOR_vtoa(reinterpret_cast<FIXVAL*>(f), t, 2);
  EXPECT_STREQ(t, "12.34");
  EXPECT_EQ(written(row("v", 6, 0, 6, 1), f), element("v", "12.34"));
  EXPECT_EQ(written(row("v", 6, 0, 6, 0), f), element("v", "1234"));
  std::memset(f, 0, sizeof f);
  EXPECT_EQ(written(row("v", 6, 0, 6, 1), f, RECXML_F_SEM_ZEROS), "");
  EXPECT_EQ(written(row("v", 6, 0, 6, 1), f), element("v", "0.00"));

  // Digits to p places; a number of more digits is no record written (its
  // last six would read back as another number), and the file stays.
  put(f, 0, 42, 4);
  EXPECT_EQ(written(row("d", 10, 0, 4, 6), f), element("d", "000042"));
  put(f, 0, 999999, 4);
  EXPECT_EQ(written(row("d", 10, 0, 4, 6), f), element("d", "999999"));
  put(f, 0, 1234567, 4);
  const RECXML_CAMPO d = row("d", 10, 0, 4, 6);
  EXPECT_EQ(RECXML_grava_arquivo("one.xml", &d, 1, 0, f, 0, nullptr, "r", nullptr), RECXML_ERRO_GRAVACAO);
  EXPECT_NE(yvtest::read_file("one.xml").find("<d>999999</d>"), std::string::npos);

  // Bit sequence with marker 0 and with marker N.
  std::memset(f, 0, sizeof f);
  read_into(row("b", 7, 0, 1, 5), f, "-1--1");
  EXPECT_EQ(f[0], 0x12);
  EXPECT_EQ(written(row("b", 7, 0, 1, 5), f), element("b", "-1--1"));
  EXPECT_EQ(written(row("b", 7, 0, 1, 5 | ('N' << 16)), f), element("b", "N1NN1"));
  read_into(row("b", 7, 0, 1, 5 | ('N' << 16)), f, "1NN1N");
  EXPECT_EQ(f[0], 0x09);

  // Dates and times.
  put(f, 0, 311224, 4);
  EXPECT_EQ(written(row("a", 21, 0, 4), f), element("a", "20241231"));
  std::memset(f, 0, sizeof f);
  read_into(row("a", 21, 0, 4), f, "20241231");
  EXPECT_EQ(f[0] | f[1] << 8 | f[2] << 16, 311224);
  std::memset(f, 0, sizeof f);
  read_into(row("e", 27, 0, 4), f, "31-12-2024");
  EXPECT_EQ(f[0] | f[1] << 8 | f[2] << 16, 311224);
  EXPECT_EQ(written(row("e", 27, 0, 4), f), element("e", "31-12-2024"));
  read_into(row("h", 26, 0, 3), f, "235959");
  EXPECT_EQ(std::vector<int>(f, f + 3), (std::vector<int>{23, 59, 59}));
  EXPECT_EQ(written(row("h", 29, 0, 3), f), element("h", "2359"));
  EXPECT_EQ(written(row("h", 30, 0, 3), f), element("h", "59"));
  put(f, 0, 777, 4);
  read_into(row("a", 22, 0, 4), f, "2024123");  // 7 characters: unchanged
  EXPECT_EQ(f[0] | f[1] << 8, 777);

  // A value too wide for its field fails the reading and leaves it as it was.
  put(f, 0, 0x1234, 2);
  EXPECT_EQ(read_code(row("i", 0, 0, 2), f, "70000"), RECXML_ERRO_LEITURA);
  EXPECT_EQ(f[0] | f[1] << 8, 0x1234);

  // Signed integers: a negative value narrower than 8 bytes fits as two's
  // complement; one that does not fit leaves the field unchanged.
  std::memset(f, 0, sizeof f);
  read_into(row("s", 9, 0, 2), f, "-5");
  EXPECT_EQ(f[0] | f[1] << 8, 0xFFFB);
  EXPECT_EQ(written(row("s", 9, 0, 2), f), element("s", "-5"));
  EXPECT_EQ(read_code(row("s", 9, 0, 1), f, "-300"), RECXML_ERRO_LEITURA);
  EXPECT_EQ(f[0], 0xFB);
  // A field wider than 8 bytes holds 8 bytes' worth.
  std::memset(f, 0xFF, sizeof f);
  EXPECT_EQ(read_code(row("s", 9, 0, 12), f, "18446744073709551616"), RECXML_ERRO_LEITURA);
  EXPECT_EQ(std::vector<int>(f, f + 12), std::vector<int>(12, 0xFF));
  read_into(row("s", 9, 0, 12), f, "1234");
  EXPECT_EQ(written(row("s", 9, 0, 12), f), element("s", "1234"));

  // Flags and masks on the first bytes only.
  std::memset(f, 0, sizeof f);
  read_into(row("f", 4, 0, 2, 0x0101), f, "7");
  EXPECT_EQ(f[0] | f[1] << 8, 0x0101);
  EXPECT_EQ(written(row("f", 4, 0, 2, 0x0101), f), element("f", "1"));
  read_into(row("f", 4, 0, 2, 0x0100), f, "0");
  EXPECT_EQ(written(row("f", 4, 0, 2, 0x0101), f), element("f", "0"));
  EXPECT_EQ(read_code(row("f", 4, 0, 2, 0x0101), f, "99999999999"), RECXML_ERRO_LEITURA);  // unchanged
  EXPECT_EQ(f[0] | f[1] << 8, 0x0001);

  // Letter codes in a bit field; count 0 makes a row inert.
  std::memset(f, 0, sizeof f);
  read_into(row("l", 11, 0, 1, 0x0205), f, "c");
  EXPECT_EQ(f[0], 2 << 2);
  EXPECT_EQ(written(row("l", 11, 0, 1, 0x0205), f), element("l", "C"));
  EXPECT_EQ(written(row("l", 11, 0, 1, 0), f), "");

  // Fixed texts take up to w characters; a longer one is refused whole.
  std::memset(f, 'z', sizeof f);
  EXPECT_EQ(read_code(row("t", 1, 0, 3), f, "abcdef"), RECXML_ERRO_LEITURA);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f), 4), "zzzz");
  read_into(row("t", 1, 0, 3), f, "abc");
  EXPECT_STREQ(reinterpret_cast<char*>(f), "abc");
  read_into(row("t", 2, 4, 4), f, "ab");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f + 4), 4), std::string("ab\0\0", 4));
}

// A value at its field's limit is read and written back as it was; one just
// past it fails the reading (1) with the field as it was, never stored as
// another value: cut to its low bytes or last digits, cleared, wrapped into
// the sign, a text or code cut to its field, a letter the code lacks.
TEST(Recxml, AValueThatDoesNotFitFailsTheReading) {
  struct Case {
    RECXML_CAMPO row;
    const char* text;
    const char* written;  // null: does not fit
  };
  const std::string key19(19, 'K'), key20(20, 'K'), zeros12 = std::string(43, '0') + "12",
                    ten42 = "1" + std::string(42, '0');
  const Case cases[] = {
      {row("i", 0, 0, 2), "65535", "65535"},
      {row("i", 0, 0, 2), "65536", nullptr},
      {row("i", 0, 0, 2, 2), "655.35", "655.35"},
      {row("i", 0, 0, 2, 2), "655.36", nullptr},
      // Eight bytes hold the low word of a large decimal: 19 digits.
      {row("i", 0, 0, 8), "9999999999999999999", "9999999999999999999"},
      {row("i", 0, 0, 8), "10000000000000000000", nullptr},
      {row("i", 0, 0, 15), zeros12.c_str(), "12"},
      {row("i", 0, 0, 15), ten42.c_str(), nullptr},
      {row("d", 10, 0, 1), "255", "255"},
      {row("d", 10, 0, 1), "256", nullptr},
      {row("s", 9, 0, 2), "32767", "32767"},
      {row("s", 9, 0, 2), "32768", nullptr},
      {row("s", 9, 0, 2), "-32768", "-32768"},
      {row("s", 9, 0, 2), "-32769", nullptr},
      {row("s", 9, 0, 0), "0", "0"},
      {row("s", 9, 0, 0), "1", nullptr},
      {row("s", 9, 0, 8), "9223372036854775807", "9223372036854775807"},
      {row("s", 9, 0, 8), "9223372036854775808", nullptr},
      {row("t", 1, 0, 19), key19.c_str(), key19.c_str()},
      {row("t", 1, 0, 19), key20.c_str(), nullptr},
      {row("t", 2, 0, 4), "abcd", "abcd"},
      {row("t", 2, 0, 4), "abcde", nullptr},
      {row("t", 3, 0, 4), "ABCD", "ABCD"},
      {row("t", 3, 0, 4), "ABCDE", nullptr},
      {row("f", 4, 0, 4, 1), "4294967295", "1"},
      {row("f", 4, 0, 4, 1), "4294967296", nullptr},
      {row("m", 5, 0, 2, 0x0F0), "240", "240"},
      {row("m", 5, 0, 2, 0x0F0), "256", nullptr},
      {row("m", 5, 0, 1, 0xFFFF), "256", nullptr},
      {row("c", 8, 0, 2, 0x0403), "7", "7"},
      {row("c", 8, 0, 2, 0x0403), "8", nullptr},
      {row("c", 8, 0, 1, 0x0405), "15", "15"},
      {row("c", 8, 0, 1, 0x0405), "16", nullptr},
      {row("l", 11, 0, 1, 0x0205), "Z", "Z"},
      {row("l", 11, 0, 1, 0x0204), "Z", nullptr},
      {row("l", 11, 0, 1, 0x0205), "ZA", nullptr},
      {row("l", 11, 0, 1, 0x0205), "1", nullptr},
      {row("l", 13, 0, 1, 0x0006), "1", "1"},
      {row("v", 6, 0, 6, 1), "1407374883553.27", "1407374883553.27"},
      {row("v", 6, 0, 6, 1), "1407374883553.28", nullptr},
      {row("v", 6, 0, 6, 1), "-1407374883553.27", "-1407374883553.27"},
      {row("v", 6, 0, 6, 1), "-1407374883553.28", nullptr},
      {row("v", 6, 0, 6, 0), "1407374883553", "1407374883553"},
      {row("v", 6, 0, 6, 0), "1407374883554", nullptr},
      {row("q", 15, 0, 6, 1), "14073748835.5327", "14073748835.5327"},
      {row("q", 15, 0, 6, 1), "14073748835.5328", nullptr},
      {row("b", 7, 0, 1, 5), "-1--1---", "-1--1"},
      {row("b", 7, 0, 1, 5), "-1--11", nullptr},
      {row("b", 7, 0, 1, 20), "--------1", nullptr},
      {row("a", 20, 0, 2), "20241231", "00001231"},
      {row("a", 22, 0, 4), "20241231", "20241231"},
      {row("a", 22, 0, 3), "20241231", nullptr},
      {row("a", 22, 0, 4), "2024-1-5", nullptr},
      {row("n", 39, 0, 0), "123456789012345678901", "123456789012345678901"},
      {row("n", 39, 0, 0), "1234567890123456789012", nullptr},
      {row("z", 46, 0, 0), "ABCDE", "ABCDE"},
      {row("z", 46, 0, 0), "0abcde", "ABCDE"},
      {row("z", 46, 0, 0), "ABCDEF", nullptr},
      {row("z", 46, 0, 0), "AB\xC3\xA7", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.row.tipo));
    unsigned char f[32];
    std::memset(f, 0xA5, sizeof f);
    if (c.written != nullptr) {
      ASSERT_EQ(read_code(c.row, f, c.text, sizeof f), RECXML_OK);
      EXPECT_EQ(written(c.row, f), "<" + std::string(c.row.nome) + ">" + c.written + "</" + c.row.nome + ">");
    } else {
      EXPECT_EQ(read_code(c.row, f, c.text, sizeof f), RECXML_ERRO_LEITURA);
      EXPECT_EQ(std::vector<unsigned char>(f, f + sizeof f), std::vector<unsigned char>(sizeof f, 0xA5));
    }
  }
}

// The fields that fit are read around one that does not; the walk over a
// caller's node skips that one alone, as it skips a text it cannot convert.
TEST(Recxml, TheOtherFieldsAreReadAroundAMisfit) {
  const RECXML_CAMPO tab[] = {row("a", 0, 0, 2), row("b", 1, 2, 3), row("c", 0, 6, 2)};
  const char* doc = "<r><a>7</a><b>long</b><c>9</c></r>";
  unsigned char f[8];
  std::memset(f, 0xA5, sizeof f);
  yvtest::write_file("in.xml", doc);
  EXPECT_EQ(RECXML_le_arquivo("in.xml", tab, 3, 0, f, sizeof f, nullptr, "r", nullptr), RECXML_ERRO_LEITURA);
  EXPECT_EQ(std::vector<int>(f, f + 8), (std::vector<int>{7, 0, 0xA5, 0xA5, 0xA5, 0xA5, 9, 0}));

  xmlDocPtr d = xmlReadMemory(doc, static_cast<int>(std::strlen(doc)), nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  std::memset(f, 0xA5, sizeof f);
  RECXML_varre_lendo(d, nullptr, xmlDocGetRootElement(d), tab, 3, 0, f, sizeof f);
  EXPECT_EQ(std::vector<int>(f, f + 8), (std::vector<int>{7, 0, 0xA5, 0xA5, 0xA5, 0xA5, 9, 0}));
  xmlFreeDoc(d);
}

// Parameters beyond what a field's text can carry are held to the limits.
// Time texts are read back two digits a value: a byte above 99 would come
// back as other values, so its field is left out.
TEST(Recxml, TimeBytesBeyondTwoDigitsAreLeftOut) {
  struct Case {
    int type;
    unsigned char bytes[3];
    const char* text;
  };
  const Case cases[] = {
      {26, {255, 0, 1}, ""},        {26, {23, 59, 100}, ""},        {26, {99, 99, 99}, "<h>999999</h>"},
      {29, {23, 100, 0}, ""},       {29, {23, 59, 200}, "<h>2359</h>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(written(row("h", c.type, 0, 3), c.bytes), c.text);
  }
  unsigned char f[3] = {1, 2, 3};
  EXPECT_EQ(read_code(row("h", 26, 0, 3), f, "-1--1"), RECXML_ERRO_LEITURA);
  EXPECT_EQ(std::vector<int>(f, f + 3), (std::vector<int>{1, 2, 3}));
}

TEST(Recxml, OversizedParametersStayInBounds) {
  unsigned char f[16] = {7};
  EXPECT_EQ(written(row("d", 10, 0, 4, 100000), f), "<d>" + std::string(38, '0') + "7</d>");
  EXPECT_EQ(written(row("i", 0, 0, 4, 1000), f), "<i>0." + std::string(36, '0') + "7</i>");
  EXPECT_EQ(written(row("s", 9, 0, 4, 1000), f).size(), std::string("<s>0.</s>").size() + 28);
  EXPECT_EQ(read_code(row("i", 0, 0, 8, 1000), f, "1"), RECXML_ERRO_LEITURA);
  EXPECT_EQ(f[0], 7);  // 10^37 does not fit in 8 bytes: the field as it was
  // A bit field shifted past its 32 bits has no bits: it writes 0, and
  // reading a value other than 0 fails and changes nothing (the shift is not
  // taken beyond the word).
  for (uint32_t shift : {32u, 79u, 255u}) {
    SCOPED_TRACE(shift);
    unsigned char g[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(written(row("b", 8, 0, 4, shift << 8 | 3), g), "<b>0</b>");
    EXPECT_EQ(read_code(row("b", 8, 0, 4, shift << 8 | 3), g, "5"), RECXML_ERRO_LEITURA);
    read_into(row("b", 8, 0, 4, shift << 8 | 3), g, "0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g), 4), "\xFF\xFF\xFF\xFF");
  }
}

TEST(Recxml, WritingFlags) {
  unsigned char f[16];
  std::memset(f, 0, sizeof f);
  std::memcpy(f, "   ", 3);
  const RECXML_CAMPO blank = row("t", 1, 0, 5), empty = row("e", 1, 8, 5);
  EXPECT_EQ(written(blank, f), "<t>   </t>");
  EXPECT_EQ(written(blank, f, RECXML_F_SEM_BRANCOS), "");
  EXPECT_EQ(written(empty, f), "");
  EXPECT_EQ(written(empty, f, RECXML_F_TEXTO_VAZIO), "<e/>");
  EXPECT_EQ(written(empty, f, RECXML_F_TEXTO_VAZIO | RECXML_F_SEM_BRANCOS), "");

  std::memset(f, 0, sizeof f);
  put(f, 0, 7, 4);
  EXPECT_EQ(written(row("d", 10, 0, 4, 10), f, RECXML_F_ATRIBUTO_T), "<d T=\"2\">0000000007</d>");
  EXPECT_EQ(written(row("i", 0, 0, 4, 0), f, RECXML_F_ATRIBUTO_T), "<i T=\"0\">7</i>");
  EXPECT_EQ(written(row("i", 0, 0, 4, 0), f, RECXML_F_ATRIBUTO_T | RECXML_F_T_SEM_ZERO), "<i>7</i>");
  EXPECT_EQ(written(row("i", 0, 0, 4, 1), f, RECXML_F_ATRIBUTO_T | RECXML_F_T_SEM_ZERO), "<i T=\"3\">0.7</i>");
  put(f, 0, 0, 4);
  EXPECT_EQ(written(row("i", 0, 0, 4, 0), f, RECXML_F_SEM_ZEROS), "");
  EXPECT_EQ(written(row("f", 4, 0, 4, 1), f, RECXML_F_SEM_ZEROS), "<f>0</f>");
}

TEST(Recxml, ReadingSkipsWhatItCannotStore) {
  unsigned char f[16];
  std::memset(f, 'k', sizeof f);
  f[5] = 0;
  const RECXML_CAMPO tab[] = {row("a", 1, 0, 5), row("b", 1, 6, 5)};
  // The euro sign is outside ISO-8859-1; an empty element has no text; the
  // element "x" has no row; the row "b" has no element.
  yvtest::write_file("in.xml", "<r><a>\xE2\x82\xAC</a><a></a><x>1</x></r>");
  ASSERT_EQ(RECXML_le_arquivo("in.xml", tab, 2, 0, f, sizeof f, nullptr, "r", nullptr), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(f), "kkkkk");
  EXPECT_EQ(f[6], 'k');
  // A name that occurs twice is applied twice, in document order.
  yvtest::write_file("in.xml", "<r><a>one</a><a>two</a></r>");
  ASSERT_EQ(RECXML_le_arquivo("in.xml", tab, 2, 0, f, sizeof f, nullptr, "r", nullptr), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(f), "two");
  // A row whose field lies beyond the record size is skipped.
  yvtest::write_file("in.xml", "<r><b>long!</b></r>");
  ASSERT_EQ(RECXML_le_arquivo("in.xml", tab, 2, 0, f, 8, nullptr, "r", nullptr), 0);
  EXPECT_EQ(f[6], 'k');
}

TEST(Recxml, UnsortedTableWithBinarySearchMissesElements) {
  unsigned char f[16] = {};
  const RECXML_CAMPO tab[] = {row("c", 1, 0, 3), row("a", 1, 4, 3), row("b", 1, 8, 3)};
  yvtest::write_file("in.xml", "<r><a>A</a><b>B</b><c>C</c></r>");
  ASSERT_EQ(RECXML_le_arquivo("in.xml", tab, 3, RECXML_F_BUSCA_BINARIA, f, sizeof f, nullptr, "r", nullptr), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(f), "C");
  EXPECT_STREQ(reinterpret_cast<char*>(f + 4), "");
}

TEST(Recxml, FileCodesAndNamespaces) {
  unsigned char f[16] = {};
  const RECXML_CAMPO tab[] = {row("a", 1, 0, 5)};
  EXPECT_EQ(RECXML_le_arquivo("missing.xml", tab, 1, 0, f, 0, nullptr, "r", nullptr), RECXML_ERRO_LEITURA);
  yvtest::write_file("ns.xml", "<r xmlns:p=\"urn:p\"><p:s><p:a>yes</p:a><a>no</a></p:s><s><a>plain</a></s></r>");
  EXPECT_EQ(RECXML_le_arquivo("ns.xml", tab, 1, 0, f, 0, "urn:none", "r", nullptr), RECXML_ERRO_NAMESPACE);
  EXPECT_EQ(RECXML_le_arquivo("ns.xml", tab, 1, 0, f, 0, nullptr, "x", nullptr), RECXML_ERRO_RAIZ);
  EXPECT_EQ(RECXML_le_arquivo("ns.xml", tab, 1, 0, f, 0, nullptr, "r", "zz", nullptr), RECXML_ERRO_CAMINHO);
  ASSERT_EQ(RECXML_le_arquivo("ns.xml", tab, 1, 0, f, 0, "urn:p", "r", "s", nullptr), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(f), "yes");
  ASSERT_EQ(RECXML_le_arquivo("ns.xml", tab, 1, 0, f, 0, nullptr, "r", "s", nullptr), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(f), "no");  // any namespace matches: the first s is p:s

  EXPECT_EQ(RECXML_grava_arquivo("no/dir/x.xml", tab, 1, 0, f, 0, nullptr, "r", nullptr), RECXML_ERRO_SALVA);
  EXPECT_EQ(RECXML_grava_arquivo("x.xml", tab, 1, 0, f, 0, nullptr, nullptr, nullptr), RECXML_ERRO_ELEMENTO);
  EXPECT_EQ(RECXML_modifica_arquivo("missing.xml", tab, 1, 0, f, 0, nullptr, "r", nullptr), RECXML_ERRO_LEITURA);
  EXPECT_EQ(RECXML_modifica_arquivo("ns.xml", tab, 1, 0, f, 0, nullptr, "x", nullptr), RECXML_ERRO_RAIZ);
}

// Record texts are plain texts: markup characters in them are escaped, not
// parsed as references.
TEST(Recxml, ExtendingTwiceAddsTwoCopies) {
  unsigned char f[8] = {'v', '&', 'x', ';', 0};
  const RECXML_CAMPO tab[] = {row("a", 1, 0, 5)};
  yvtest::write_file("x.xml", "<r><p/></r>");
  ASSERT_EQ(RECXML_modifica_arquivo("x.xml", tab, 1, RECXML_F_ATRIBUTO_T, f, 8, nullptr, "r", "p", "q", nullptr), 0);
  ASSERT_EQ(RECXML_modifica_arquivo("x.xml", tab, 1, 0, f, 8, nullptr, "r", "p", "q", nullptr), 0);
  EXPECT_EQ(yvtest::read_file("x.xml"),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><p><q><a>v&amp;x;</a><a>v&amp;x;</a></q></p></r>\n");
}

// ISO-8859-1 cannot hold every character of a name, and libxml2 saves the
// ones it lacks as character references, which no name may hold: a save that
// would not load again is refused and the file left as it was. Names that
// ISO-8859-1 holds are saved as before.
TEST(Recxml, SavesOnlyWhatLoadsAgain) {
  unsigned char f[8] = {'v', 0};
  const RECXML_CAMPO tab[] = {row("a", 1, 0, 5)};
  struct Case {
    const char* file;
    int result;
    const char* saved;  // null: the file as it was
  };
  const Case cases[] = {
      // An attribute whose prefix is undeclared, a byte-order mark inside it.
      {"<r xml\xEF\xBB\xBFns:n=\"&lt;u\"><p><a>x</a></p></r>", RECXML_ERRO_SALVA, nullptr},
      {"<r><p><\xCE\xA9/></p></r>", RECXML_ERRO_SALVA, nullptr},
      {"<r><p><\xC3\xA9/></p></r>", RECXML_OK,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><p><\xE9/><q><a>v</a></q></p></r>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    yvtest::write_file("x.xml", c.file);
    EXPECT_EQ(RECXML_modifica_arquivo("x.xml", tab, 1, 0, f, sizeof f, nullptr, "r", "p", "q", nullptr), c.result);
    EXPECT_EQ(yvtest::read_file("x.xml"), c.saved != nullptr ? c.saved : c.file);
    EXPECT_NE(RECXML_le_arquivo("x.xml", tab, 1, 0, f, sizeof f, nullptr, "r", nullptr), RECXML_ERRO_LEITURA);
  }
  EXPECT_EQ(RECXML_grava_arquivo("new.xml", tab, 1, 0, f, sizeof f, nullptr, "\xCE\xA9", nullptr), RECXML_ERRO_SALVA);
  EXPECT_EQ(RECXML_le_arquivo("new.xml", tab, 1, 0, f, sizeof f, nullptr, "\xCE\xA9", nullptr), RECXML_ERRO_LEITURA);
}

// A counted text whose element appears twice, as in a file extended twice,
// keeps the last text; the texts it replaces, the field's own included, are
// released (the leak checker sees any that is not).
TEST(Recxml, RepeatedCountedTextReleasesTheEarlierOne) {
  char* texto = RECXML_aloca_string(3);
  std::memcpy(texto, "abc", 3);
  unsigned char f[sizeof texto];
  std::memcpy(f, &texto, sizeof texto);
  const RECXML_CAMPO tab[] = {row("p", 31, 0, 0)};
  yvtest::write_file("x.xml", "<r/>");
  ASSERT_EQ(RECXML_modifica_arquivo("x.xml", tab, 1, 0, f, sizeof f, nullptr, "r", nullptr), 0);
  ASSERT_EQ(RECXML_modifica_arquivo("x.xml", tab, 1, 0, f, sizeof f, nullptr, "r", nullptr), 0);
  ASSERT_EQ(RECXML_le_arquivo("x.xml", tab, 1, 0, f, sizeof f, nullptr, "r", nullptr), 0);
  char* lido = nullptr;
  std::memcpy(&lido, f, sizeof lido);
  EXPECT_STREQ(lido, "abc");
  RECXML_libera_string(lido);
}

TEST(Recxml, WalksOverCallerNodesAndWriters) {
  unsigned char f[8] = {'h', 'i', 0};
  const RECXML_CAMPO tab[] = {row("a", 1, 0, 5)};
  xmlDocPtr doc = nullptr;
  xmlTextWriterPtr w = xmlNewTextWriterDoc(&doc, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(xmlTextWriterStartDocument(w, nullptr, "ISO-8859-1", nullptr), 0);
  ASSERT_GE(xmlTextWriterStartElement(w, BAD_CAST "r"), 0);
  EXPECT_EQ(RECXML_varre_gravando(doc, w, tab, 1, 0, f, 8, nullptr), 0);
  ASSERT_GE(xmlTextWriterEndDocument(w), 0);
  xmlFreeTextWriter(w);
  unsigned char g[8] = {};
  RECXML_varre_lendo(doc, nullptr, xmlDocGetRootElement(doc), tab, 1, 0, g, 8);
  EXPECT_STREQ(reinterpret_cast<char*>(g), "hi");
  xmlFreeDoc(doc);
  EXPECT_EQ(RECXML_varre_gravando(nullptr, nullptr, tab, 1, 0, f, 8, nullptr), RECXML_ERRO_GRAVACAO);
}

// A row whose name is no XML name of ISO-8859-1 characters, or whose text
// holds a control byte other than tab, line feed and carriage return, is
// refused by the writing walk before it writes any row (13): libxml2's
// writer would take it and the document fail when it ends. Through a
// caller's writer nothing is written; no file is, and one there stays.
TEST(Recxml, TheWritingWalkRefusesWhatTheDocumentCannotHold) {
  struct Case {
    const char* name;
    const char* text;
    int result;
  };
  const Case cases[] = {{"c", "a\x01", RECXML_ERRO_GRAVACAO},   {"c", "\x1f", RECXML_ERRO_GRAVACAO},
                        {"c d", "ab", RECXML_ERRO_GRAVACAO},    {"1c", "ab", RECXML_ERRO_GRAVACAO},
                        {"", "ab", RECXML_ERRO_GRAVACAO},       {"c\xE7", "ab", RECXML_ERRO_GRAVACAO},
                        {"\xCE\xA9", "ab", RECXML_ERRO_GRAVACAO}, {"c", "\t\x7f\xE7\xFF", RECXML_OK},
                        {":c", "ab", RECXML_ERRO_GRAVACAO},     {"c:", "ab", RECXML_ERRO_GRAVACAO},
                        {"x:y:z", "ab", RECXML_ERRO_GRAVACAO},  {"\xC3\xA7", "ab", RECXML_OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char f[16] = {'h', 'i', 0};
    std::strncpy(reinterpret_cast<char*>(f + 8), c.text, 7);
    const RECXML_CAMPO tab[] = {row("a", 1, 0, 5), row(c.name, 1, 8, 6)};
    for (int flags : {0, RECXML_F_ATRIBUTO_T}) {
      xmlBufferPtr b = xmlBufferCreate();
      ASSERT_NE(b, nullptr);
      xmlTextWriterPtr w = xmlNewTextWriterMemory(b, 0);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(RECXML_varre_gravando(nullptr, w, tab, 2, flags, f, sizeof f, nullptr), c.result);
      xmlFreeTextWriter(w);
      EXPECT_EQ(xmlBufferLength(b) == 0, c.result != RECXML_OK);
      xmlBufferFree(b);
    }
    yvtest::write_file("x.xml", "<old/>");
    EXPECT_EQ(RECXML_grava_arquivo("x.xml", tab, 2, 0, f, sizeof f, nullptr, "r", "p", nullptr), c.result);
    if (c.result != RECXML_OK) {
      EXPECT_EQ(yvtest::read_file("x.xml"), "<old/>");
    } else {
      unsigned char g[16] = {};
      ASSERT_EQ(RECXML_le_arquivo("x.xml", tab, 2, 0, g, sizeof g, nullptr, "r", "p", nullptr), RECXML_OK);
      EXPECT_STREQ(reinterpret_cast<char*>(g + 8), c.text);
    }
  }
}

TEST(Recxml, CountedTexts) {
  char* s = RECXML_aloca_string(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(RECXML_tamanho_da_string(s), 0);
  RECXML_libera_ptrstring(&s);
  EXPECT_EQ(s, nullptr);
  RECXML_libera_ptrstring(&s);
  RECXML_libera_ptrstring(nullptr);
  EXPECT_EQ(RECXML_aloca_string(-1), nullptr);
  EXPECT_EQ(RECXML_tamanho_da_string(nullptr), 0);
  s = RECXML_aloca_string(5);
  EXPECT_EQ(RECXML_tamanho_da_string(s), 5);
  RECXML_libera_string(s);
  RECXML_libera_string(nullptr);
}

TEST(Recxml, LogAndDump) {
  unsigned char bytes[40];
  for (int i = 0; i < 40; ++i) bytes[i] = static_cast<unsigned char>(i);
  RECXML_printlog("n=%d\n", 7);
  RECXML_dump(bytes, 40);
  RECXML_dump(nullptr, 3);
  std::string log = yvtest::read_file("LOG_RECX.TXT");
  char head[64];
  std::snprintf(head, sizeof head, "0x%lx, 40 bytes:", reinterpret_cast<unsigned long>(bytes));
  EXPECT_EQ(log, std::string("n=7\n") + head +
                     "\n0001020304050607 08090a0b0c0d0e0f 1011121314151617 18191a1b1c1d1e1f"
                     "\n2021222324252627\nPonteiro = NULL!\n");
  const char* old = RECXML_nome_do_log;
  RECXML_nome_do_log = "no/dir/log.txt";
  RECXML_printlog("lost\n");
  RECXML_nome_do_log = old;
}

// A text the disk takes only part of (the file size limit falls inside it)
// is cut off again: the log holds the texts before, byte for byte, and the
// next text that fits follows them whole.
TEST(Recxml, ALogTextTheDiskTakesOnlyPartOfIsCutOff) {
  RECXML_printlog("antes\n");
  {
    yvtest::FileSizeLimit disco(10);
    RECXML_printlog("um texto longo demais\n");
  }
  RECXML_printlog("depois\n");
  EXPECT_EQ(yvtest::read_file("LOG_RECX.TXT"), "antes\ndepois\n");
}

TEST(Recxml, HostileFilesAreRefused) {
  yvtest::write_file("secret.txt", "SECRET");
  unsigned char f[16] = {'k', 0};
  const RECXML_CAMPO tab[] = {row("a", 1, 0, 10)};
  std::string bomb = "<!DOCTYPE r [<!ENTITY a \"" + std::string(10000, 'x') + "\">]><r><a>";
  for (int i = 0; i < 30000; ++i) bomb += "&a;";
  bomb += "</a></r>";
  for (const std::string& doc :
       {std::string("<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]><r><a>&x;</a></r>"), bomb}) {
    yvtest::write_file("h.xml", doc);
    EXPECT_EQ(RECXML_le_arquivo("h.xml", tab, 1, 0, f, sizeof f, nullptr, "r", nullptr), RECXML_ERRO_LEITURA);
    EXPECT_EQ(RECXML_modifica_arquivo("h.xml", tab, 1, 0, f, sizeof f, nullptr, "r", nullptr), RECXML_ERRO_LEITURA);
  }
  EXPECT_STREQ(reinterpret_cast<char*>(f), "k");
}

TEST(Recxml, VersionAndParserLifecycle) {
  EXPECT_STREQ(RECXML_versao_da_biblioteca(), "RECXML 1.5.12");
  EXPECT_STREQ(RECXML_texto_id_versao, "RECXML 1.5.12");
  RECXML_inicia();
  RECXML_termina();
}

}  // namespace

// FILAJSON queue (order, capacity, copies, two threads) and typed members.
#include "json.h"
#include "json_testing.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

using jsontest::texto;

// The caller owns the parsed tree and must destroy it.
YJSON* doc(const char* s) { return YJSON_parse_string(s); }

}  // namespace

// Putting stores a copy, so the caller still destroys its own tree afterwards; each tree taken or
// peeked is also the caller's to destroy.
TEST(FilaJson, OrderCapacityAndCopies) {
  FILAJSON* f = FILAJSON_cria(3);
  YJSON* t = doc("[1]");
  EXPECT_EQ(FILAJSON_poe(f, t), FILAJSON_OK);
  // The same tree grows between puts, so the three slots must hold [1], [1,2] and [1,2,3]; a queue
  // that kept the pointer would show [1,2,3] three times.
  YJSON_adiciona_a_array(t, YJSON_cria_inteiro(2));  // the queued copy does not change
  EXPECT_EQ(FILAJSON_poe(f, t), FILAJSON_OK);
  YJSON_adiciona_a_array(t, YJSON_cria_inteiro(3));
  EXPECT_EQ(FILAJSON_poe(f, t), FILAJSON_OK);
  EXPECT_EQ(FILAJSON_poe(f, t), FILAJSON_CHEIA);
  // A null tree answers OK even with all three slots taken, and the count stays at 3, so nothing
  // is queued for it.
  EXPECT_EQ(FILAJSON_poe(f, nullptr), FILAJSON_OK);
  EXPECT_EQ(FILAJSON_quantos(f), 3);
  YJSON_destroi(t);

  // Peeking builds a separate copy on each call and leaves the count alone, hence equal texts at
  // different addresses and two destroys.
  YJSON* c1 = FILAJSON_copia_primeiro(f);
  YJSON* c2 = FILAJSON_copia_primeiro(f);
  EXPECT_EQ(texto(c1), "[1]");
  EXPECT_EQ(texto(c2), "[1]");
  EXPECT_NE(c1, c2);
  YJSON_destroi(c1);
  YJSON_destroi(c2);
  EXPECT_EQ(FILAJSON_quantos(f), 3);
  const char* ordem[] = {"[1]", "[1,2]", "[1,2,3]"};
  for (const char* o : ordem) {
    YJSON* p = FILAJSON_proximo(f);
    EXPECT_EQ(texto(p), o);
    YJSON_destroi(p);
  }
  // An empty queue answers null both to a take and to a peek; the consumer in the two-thread test
  // relies on this to know it must wait.
  EXPECT_EQ(FILAJSON_proximo(f), nullptr);
  EXPECT_EQ(FILAJSON_copia_primeiro(f), nullptr);
  // Wrapping round the slots, and destroy with trees still queued.
  YJSON* u = doc("{}");
  // Three puts and three takes have already gone through the three slots, so these puts must reuse
  // them. They stay queued for the destroy to free.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FILAJSON_poe(f, u), FILAJSON_OK);
  YJSON_destroi(u);
  FILAJSON_destroi(f);

  // With both arguments null the answer is about the queue, not the tree: a null tree on a real
  // queue answered OK above.
  EXPECT_EQ(FILAJSON_poe(nullptr, nullptr), FILAJSON_NULA);
  EXPECT_EQ(FILAJSON_quantos(nullptr), 0);
  FILAJSON* dois = FILAJSON_cria(0);  // falls back to the two inline slots
  YJSON* v = doc("[]");
  EXPECT_EQ(FILAJSON_poe(dois, v), FILAJSON_OK);
  EXPECT_EQ(FILAJSON_poe(dois, v), FILAJSON_OK);
  EXPECT_EQ(FILAJSON_poe(dois, v), FILAJSON_CHEIA);
  YJSON_destroi(v);
  FILAJSON_destroi(dois);
}

// One thread puts numbered trees, another takes them: each arrives once,
// in order.
TEST(FilaJson, TwoThreads) {
  constexpr int kN = 2000;
  FILAJSON* f = FILAJSON_cria(8);
  std::thread produtor([f] {
    // The header has no increment: i moves on only after an accepted put. When the eight slots are
    // full, the same number is built again and retried, so no number is skipped.
    for (int i = 0; i < kN;) {
      YJSON* a = YJSON_cria_um(YJSON_T_ARRAY);
      YJSON_adiciona_a_array(a, YJSON_cria_inteiro(i));
      if (FILAJSON_poe(f, a) == FILAJSON_OK)
        ++i;
      else
        std::this_thread::yield();
      // Runs after a refused put as well as an accepted one, since the queue holds its own copy;
      // skipping it in either case would leak a tree.
      YJSON_destroi(a);
    }
  });
  int esperado = 0;
  // The loop ends by count, not on the first null: null says only that the queue is empty at this
  // moment, while the producer may still be working.
  while (esperado < kN) {
    YJSON* t = FILAJSON_proximo(f);
    if (t == nullptr) {
      std::this_thread::yield();
      continue;
    }
    EXPECT_EQ(texto(t), "[" + std::to_string(esperado) + "]");
    ++esperado;
    YJSON_destroi(t);
  }
  // The join must come before the destroy, because the producer thread may still be inside its
  // last call on the queue.
  produtor.join();
  EXPECT_EQ(FILAJSON_quantos(f), 0);
  FILAJSON_destroi(f);
}

TEST(JsonMembers, StringReader) {
  YJSON* o = doc("{\"t\":true,\"f\":false,\"s\":\"abcdefghijklmnopqrstuvwxyz0123\",\"i\":-12,"
                 "\"big\":123456789012345678901234567890,\"x\":1.5,\"n\":null,\"a\":[]}");
  char b[64];
  struct Case { const char* key; int ok; const char* txt; };
  // "F" finds the member "f", so the key is matched without regard to case. Booleans read as "1"
  // and "0", and the 30-digit integer keeps its digits, being copied as text and not through a
  // machine integer. Fractions, null, arrays and absent keys answer 0.
  const Case cases[] = {{"t", 1, "1"}, {"F", 1, "0"}, {"i", 1, "-12"},
                        {"big", 1, "123456789012345678901234567890"}, {"x", 0, ""},
                        {"n", 0, ""}, {"a", 0, ""}, {"absent", 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Refilled for each case, so a reader that writes and still answers 0 is caught.
    std::strcpy(b, "untouched");
    EXPECT_EQ(YJSON_extraiu_string(o, c.key, b, sizeof b), c.ok);
    EXPECT_STREQ(b, c.ok ? c.txt : "untouched");
  }
  // Eleven bytes hold ten characters and the NUL: a longer text is cut to fit and still answers 1.
  // A size of 0 leaves no room even for the NUL and answers 0.
  char curto[11];
  EXPECT_EQ(YJSON_extraiu_string(o, "s", curto, sizeof curto), 1);
  EXPECT_STREQ(curto, "abcdefghij");
  EXPECT_EQ(YJSON_extraiu_string(o, "s", curto, 0), 0);
  YJSON_destroi(o);
}

TEST(JsonMembers, MoneyAndPercentages) {
  YJSON* o = doc("{\"i\":12,\"s\":\"-1.5\",\"x\":2.75,\"neg\":-3,\"p\":\"12.5\",\"t\":true}");
  struct Case { const char* key; int ok; const char* dec2; const char* dec4; };
  // Each member is read into both money types, which differ here in decimals: "-1.5" prints as
  // -1.50 and as -1.5000. A boolean is no amount, though the string reader takes it as "1".
  const Case cases[] = {{"i", 1, "12.00", "12.0000"}, {"s", 1, "-1.50", "-1.5000"},
                        {"x", 1, "2.75", "2.7500"}, {"neg", 1, "-3.00", "-3.0000"},
                        {"t", 0, "", ""}, {"absent", 0, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    FIXVAL v{};
    FIXVAL4 v4{};
    char t[40];
    ASSERT_EQ(YJSON_extraiu_fixval(o, c.key, &v), c.ok);
    ASSERT_EQ(YJSON_extraiu_fixval4(o, c.key, &v4), c.ok);
    if (!c.ok) continue;
    _VALOR_vtoa(&v, t, 2);
    EXPECT_STREQ(t, c.dec2);
    FIXVAL4_vtoa(&v4, t, 4);
    EXPECT_STREQ(t, c.dec4);
  }

  PORC2 p2{};
  EXPECT_EQ(YJSON_extraiu_porc2(o, "p", &p2), 1);
  // The percentage is kept in hundredths, low byte first: "12.5" is 1250, or 0x04E2, so b[0] is
  // 0xE2 and b[1] is 0x04.
  EXPECT_EQ(p2.b[0] | (p2.b[1] << 8), 1250);
  PORC2 guarda = {{0x11, 0x22}};
  EXPECT_EQ(YJSON_extraiu_porc2(o, "neg", &guarda), 0);
  EXPECT_EQ(guarda.b[0], 0x11);
  PORC4 p4{};
  EXPECT_EQ(YJSON_extraiu_porc4(o, "i", &p4), 1);
  // Here the unit is a ten-thousandth: 12 becomes 120000, or 0x01D4C0, which needs the third byte.
  EXPECT_EQ(p4.b[0] | (p4.b[1] << 8) | (p4.b[2] << 16), 120000);
  YJSON_destroi(o);
}

// An amount past the money value, or a percentage past its bytes, answers
// 0 with the value untouched: the readers keep the low bytes ("700.00" as a
// PORC2 would be 44.64).
TEST(JsonMembers, NumbersPastTheirValueAreNotTaken) {
  // The accepted and refused members sit on either side of each limit: 655.35 is 65535 hundredths,
  // the most two bytes hold, and 655.36 is one more; 429496.7295 is 4294967295, the most four
  // bytes hold; 1407374883553.27 is 2^47 - 1 hundredths.
  YJSON* o = doc("{\"p2max\":\"655.35\",\"p2\":\"655.36\",\"p2i\":700,\"p4max\":\"429496.7295\","
                 "\"p4\":429497,\"m\":\"1407374883553.27\",\"mpast\":\"1407374883553.28\","
                 "\"mneg\":-1407374883554,\"big\":99999999999999999999999,"
                 "\"mlow\":\"-1407374883553.27\",\"mwrap\":\"-1407374883553.28\"}");
  struct Case { const char* key; int ok; };
  PORC2 p2 = {{0x11, 0x22}};
  for (const Case& c : {Case{"p2max", 1}, Case{"p2", 0}, Case{"p2i", 0}, Case{"big", 0}}) {
    SCOPED_TRACE(c.key);
    // Set again on each pass because an accepted read overwrites it; untouched, the two bytes
    // combine to 0x2211.
    p2 = {{0x11, 0x22}};
    EXPECT_EQ(YJSON_extraiu_porc2(o, c.key, &p2), c.ok);
    EXPECT_EQ(p2.b[0] | (p2.b[1] << 8), c.ok ? 65535 : 0x2211);
  }
  PORC4 p4 = {{1, 2, 3, 4}};
  EXPECT_EQ(YJSON_extraiu_porc4(o, "p4max", &p4), 1);
  EXPECT_EQ(p4.b[3], 0xFF);
  p4 = {{1, 2, 3, 4}};
  EXPECT_EQ(YJSON_extraiu_porc4(o, "p4", &p4), 0);
  EXPECT_EQ(p4.b[3], 4);
  // The magnitude wraps before the sign: -(2^47) units would be read as 0.
  for (const Case& c : {Case{"m", 1}, Case{"mpast", 0}, Case{"mneg", 0}, Case{"big", 0}, Case{"mlow", 1},
                        Case{"mwrap", 0}}) {
    SCOPED_TRACE(c.key);
    FIXVAL v;
    // Both destinations start at a known value, 0.07 and 7.0000, so a refused read that wrote
    // anything shows in the printed text.
    _VALOR_atr_long(&v, 7);
    FIXVAL4 v4;
    FIXVAL4_atov(&v4, "7");
    EXPECT_EQ(YJSON_extraiu_fixval(o, c.key, &v), c.ok);
    char t[40];
    _VALOR_vtoa(&v, t, 2);
    const std::string own = std::string(c.key) == "mlow" ? "-1407374883553.27" : "1407374883553.27";
    EXPECT_EQ(t, c.ok ? own : std::string("0.07"));  // 7 units
    // The four-decimal reader is tried only on the members the two-decimal one refuses.
    if (!c.ok) {
      EXPECT_EQ(YJSON_extraiu_fixval4(o, c.key, &v4), 0);
      FIXVAL4_vtoa(&v4, t, 4);
      EXPECT_STREQ(t, "7.0000");
    }
  }
  YJSON_destroi(o);
}

// Each writer pairs with its reader; a short text answers 0.
TEST(JsonMembers, DatePairs) {
  DATAC d;
  DATAC_monta(&d, 5, 3, 2024);
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  EXPECT_EQ(YJSON_monta_data_AAAAMMDD(o, "iso", &d), 1);
  EXPECT_EQ(YJSON_monta_data_DDMMAAAA(o, "br", &d), 1);
  EXPECT_EQ(YJSON_monta_data_editada(o, "ed", &d), 1);
  // Nine characters, one short of a full date.
  YJSON_adiciona_item(o, "nove", YJSON_cria_String("2024-03-0"));
  YJSON_adiciona_item(o, "compacta", YJSON_cria_String("05032024"));
  EXPECT_EQ(texto(o), "{\"iso\":\"2024-03-05\",\"br\":\"05-03-2024\",\"ed\":\"05\\/03\\/2024\","
                      "\"nove\":\"2024-03-0\",\"compacta\":\"05032024\"}");
  DATAC r{};
  EXPECT_EQ(YJSON_extraiu_data_AAAA_MM_DD(o, "iso", &r), 1);
  EXPECT_EQ(DATAC_igual(&r, &d), 1);
  // Cleared before each read, so the comparison cannot pass on the date left by the previous one.
  r = DATAC{};
  EXPECT_EQ(YJSON_extraiu_data_DD_MM_AAAA(o, "br", &r), 1);
  EXPECT_EQ(DATAC_igual(&r, &d), 1);
  r = DATAC{};
  // The same reader takes slashes here and took dashes just above.
  EXPECT_EQ(YJSON_extraiu_data_DD_MM_AAAA(o, "ed", &r), 1);
  EXPECT_EQ(DATAC_igual(&r, &d), 1);
  r = DATAC{};
  EXPECT_EQ(YJSON_extraiu_data_DDMMAAAA(o, "compacta", &r), 1);
  EXPECT_EQ(DATAC_igual(&r, &d), 1);
  DATAC intacta = {{1, 2, 3}};
  EXPECT_EQ(YJSON_extraiu_data_AAAA_MM_DD(o, "nove", &intacta), 0);
  EXPECT_EQ(intacta.b[0], 1);
  EXPECT_EQ(YJSON_extraiu_data_DDMMAAAA(o, "absent", &intacta), 0);
  YJSON_destroi(o);
}

TEST(JsonMembers, Base64RoundTrip) {
  unsigned char bytes[256];
  // Descending values put 0xFF and 0xFE first, which is why the two-byte member must encode as
  // "//4=".
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(255 - i);
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  // The lengths cover empty input and every remainder by three, so each form of padding is met;
  // 256 leaves a remainder of 1.
  for (long n : {0L, 1L, 2L, 3L, 256L}) {
    SCOPED_TRACE(n);
    std::string k = "b" + std::to_string(n);
    EXPECT_EQ(YJSON_adiciona_item_base64(o, k.c_str(), bytes, n), 1);
    unsigned char out[300];
    // Starts at -1 so that the empty case proves a length of 0 was really written.
    long tam = -1;
    EXPECT_EQ(YJSON_extraiu_base64_de_objeto(o, k.c_str(), out, sizeof out, &tam), 1);
    EXPECT_EQ(tam, n);
    EXPECT_EQ(std::memcmp(out, bytes, static_cast<std::size_t>(n)), 0);
  }
  EXPECT_STREQ(YJSON_conteudo_pstring(YJSON_pega_item_de_objeto(o, "b2")), "//4=");
  unsigned char pouco[2];
  // Decoded bytes that do not fit are refused, whereas the string reader cuts its text short.
  EXPECT_EQ(YJSON_extraiu_base64_de_objeto(o, "b256", pouco, sizeof pouco, nullptr), 0);
  YJSON_destroi(o);
}

// A member that is no amount as it stands answers 0 with the value as it
// was: the value readers would take "1e5" as 1, "12abc" as 12, "1.005" as
// 1.00 and "-5" as a percentage of 5.
TEST(JsonMembers, TextsThatAreNoAmountAreNotTaken) {
  YJSON* o = doc("{\"e\":1e5,\"es\":\"1e5\",\"x\":\"12abc\",\"d3\":\"1.005\",\"pneg\":\"-5\",\"vazio\":\"\","
                 "\"branco\":\"  \",\"meio\":\"1 2\",\"sinal\":\"1-2\",\"virgula\":\"2,75\",\"mais\":\"+2.5\"}");
  // 1 where the reader takes it: money of 2 and 4 decimals, percentages of 2 and 4.
  struct Case { const char* key; int fixval, fixval4, porc2, porc4; };
  // "1.005" has three decimals, so only the four-decimal readers take it. "-5" is money but not a
  // percentage. A decimal comma and a leading plus are accepted by all four.
  const Case cases[] = {{"e", 0, 0, 0, 0},      {"es", 0, 0, 0, 0},     {"x", 0, 0, 0, 0},
                        {"d3", 0, 1, 0, 1},     {"pneg", 1, 1, 0, 0},   {"vazio", 0, 0, 0, 0},
                        {"branco", 0, 0, 0, 0}, {"meio", 0, 0, 0, 0},   {"sinal", 0, 0, 0, 0},
                        {"virgula", 1, 1, 1, 1}, {"mais", 1, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    FIXVAL v;
    _VALOR_atr_long(&v, 7);
    FIXVAL4 v4;
    FIXVAL4_atov(&v4, "7");
    PORC2 p2 = {{0x11, 0x22}};
    PORC4 p4 = {{1, 2, 3, 4}};
    EXPECT_EQ(YJSON_extraiu_fixval(o, c.key, &v), c.fixval);
    EXPECT_EQ(YJSON_extraiu_fixval4(o, c.key, &v4), c.fixval4);
    EXPECT_EQ(YJSON_extraiu_porc2(o, c.key, &p2), c.porc2);
    EXPECT_EQ(YJSON_extraiu_porc4(o, c.key, &p4), c.porc4);
    char t[40];
    _VALOR_vtoa(&v, t, 2);
    if (c.fixval == 0) {
      EXPECT_STREQ(t, "0.07");
    }
    FIXVAL4_vtoa(&v4, t, 4);
    if (c.fixval4 == 0) {
      EXPECT_STREQ(t, "7.0000");
    }
    if (c.porc2 == 0) {
      EXPECT_EQ(p2.b[0] | (p2.b[1] << 8), 0x2211);
    }
    if (c.porc4 == 0) {
      EXPECT_EQ(p4.b[3], 4);
    }
  }
  FIXVAL v;
  char t[40];
  // The table shows only that the comma is accepted; this shows the value is 2.75, not 2 or 275.
  ASSERT_EQ(YJSON_extraiu_fixval(o, "virgula", &v), 1);
  _VALOR_vtoa(&v, t, 2);
  EXPECT_STREQ(t, "2.75");
  YJSON_destroi(o);
}

// A date whose fields are not all digits, or that the calendar has not,
// answers 0 with the date as it was; mktime-like rolling (30 February as 2
// March) never happens.
TEST(JsonMembers, DatesThatAreNoDateAreNotTaken) {
  // The three date readers share one signature, so each row names the reader for its own layout.
  struct Case { const char* texto; int (*le)(const YJSON*, const char*, DATAC*); int ok; };
  // 2024 is a leap year, so 29 February passes and 30 February does not. April 31, month 13, month
  // 00 and a blank in place of a leading zero are refused too.
  const Case cases[] = {{"30/02/2024", YJSON_extraiu_data_DD_MM_AAAA, 0}, {"29/02/2024", YJSON_extraiu_data_DD_MM_AAAA, 1},
                        {"1X/03/2024", YJSON_extraiu_data_DD_MM_AAAA, 0}, {"05/13/2024", YJSON_extraiu_data_DD_MM_AAAA, 0},
                        {" 5/03/2024", YJSON_extraiu_data_DD_MM_AAAA, 0}, {"2024-04-31", YJSON_extraiu_data_AAAA_MM_DD, 0},
                        {"2024-04-3A", YJSON_extraiu_data_AAAA_MM_DD, 0}, {"2024-00-10", YJSON_extraiu_data_AAAA_MM_DD, 0},
                        {"32032024", YJSON_extraiu_data_DDMMAAAA, 0},     {"0503202A", YJSON_extraiu_data_DDMMAAAA, 0},
                        {"00000000", YJSON_extraiu_data_DDMMAAAA, 0},     {"31122024", YJSON_extraiu_data_DDMMAAAA, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto);
    YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
    YJSON_adiciona_item(o, "d", YJSON_cria_String(c.texto));
    DATAC d = {{1, 2, 3}};
    EXPECT_EQ(c.le(o, "d", &d), c.ok);
    if (c.ok == 0) {
      // The three bytes joined low byte first, so one comparison covers the whole date.
      EXPECT_EQ(d.b[0] | (d.b[1] << 8) | (d.b[2] << 16), 0x030201);
    }
    YJSON_destroi(o);
  }
}

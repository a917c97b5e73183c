// SGTIN-96 decoding of EPC texts into the product code and serial number.
#include <cstring>
#include <string>

#include "rfid_interno.hpp"
#include "yvtest.hpp"

namespace rfid {
void log_traco(const char*, ...) {}
}  // namespace rfid

namespace {

TEST(Sgtin, DecodesProductCodeAndSerial) {
  struct Caso {
    const char* epc;
    const char* merc;
    const char* ns;
  };
  const Caso casos[] = {
      {"3035E1A4880C0E40000003E8", "7891234123459", "1000"},
      {"303B0285000C0E400004CB2F", "7890120123450", "314159"},
      {"30325A0DAC8134800000004D", "7891234512345", "77"},
      {"3035e1a4880c0e40000003e8", "7891234123459", "1000"},
      {"3035E1A4880C0E4", "7891234123459", "0"},            // missing nibbles are 0
      {"3035E1A4880C0E40ZZ0003E8", "7891234123459", "1000"},  // a non-hex digit counts as 0
      {"3034000000000000000000FF", "0000000000000", "255"},  // sum 0: check digit 0
      {"3035E1A4880C0E7FFFFFFFFF", "7891234123459", "274877906943"},  // all 38 bits
      {"3035E1A48861A7C0000003E8", "7891234999993", "1000"},          // the largest item of 5 digits
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.epc);
    YELRFID_tag t{};
    std::strncpy(t.epc, c.epc, 24);
    ASSERT_TRUE(rfid::decodifica(t));
    EXPECT_STREQ(t.merc, c.merc);
    EXPECT_STREQ(t.ns, c.ns);
  }
}

// Nor does a code past the GTIN's 13 digits: its lowest 13 were another
// product's. Partition 5 with item 112345 (indicator digit 1), partition 4
// with a prefix of 9 digits, partition 6 with an item of 7 digits.
TEST(Sgtin, OtherHeaderFilterOrPartitionLeaveTheRecord) {
  for (const char* epc : {"3135E1A4880C0E40000003E8", "3055E1A4880C0E40000003E8", "303DE1A4880C0E40000003E8",
                          "3035E1A4886DB640000003E8", "3033ADE68A813480000003E8", "303B028504B5A1C0000003E8"}) {
    SCOPED_TRACE(epc);
    YELRFID_tag t;
    std::memset(&t, 'x', sizeof t);
    std::strncpy(t.epc, epc, 25);
    const YELRFID_tag antes = t;
    EXPECT_FALSE(rfid::decodifica(t));
    EXPECT_EQ(std::memcmp(&t, &antes, sizeof t), 0);
  }
}

}  // namespace

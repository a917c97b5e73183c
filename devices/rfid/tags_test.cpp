// The tag list and the registered-tag table: hand-over, registration, purge of old records and the reads of the POS.
#include <filesystem>
#include <vector>

#include "rfid_interno.hpp"
#include "rfid_teste.hpp"

namespace {

// Feeds reader lines and a moved clock to the tag calls, then checks both their answers and the
// raw records on disk. A new tag line joins the list and fills a slot holding the last tag, which
// a transfer or a read empties. Registering a tag writes an 'O' record that keeps it from being
// listed again. Removal or age turns that record to 'L', and a later registration takes it over.
constexpr char kTag1[] = "3035E1A4880C0E40000003E8";
constexpr char kTag2[] = "303B0285000C0E400004CB2F";
constexpr char kTabela[] = "TAG001014.RFI";

using rfid::Registro;

// Reads the table as raw 40-byte records, so Registro must stay exactly that size. A trailing
// partial record is dropped by the division.
std::vector<Registro> tabela() {
  const std::string s = yvtest::read_file(kTabela);
  std::vector<Registro> r(s.size() / 40);
  std::memcpy(r.data(), s.data(), r.size() * 40);
  return r;
}

int livres() {
  int n = 0;
  for (const auto& r : tabela()) n += r.estado == 'L';
  return n;
}

class RfidTags : public RfidLeitor {
 protected:
  void SetUp() override {
    RfidLeitor::SetUp();
    // The value 1 makes records expire after an hour: below, a tag is still held at 3599 s and is
    // freed at 3601 s.
    configura("tempo_remover_tag=1\n");
    YELRFID_habilita_evento(1);
  }
};

TEST_F(RfidTags, RegisteredTagIsNotReportedUntilPurged) {
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);
  EXPECT_EQ(proximo(), kTag1);
  YELRFID_tag_foi_registrado(kTag1);
  ASSERT_EQ(tabela().size(), 1u);
  EXPECT_STREQ(tabela()[0].epc, kTag1);
  EXPECT_EQ(tabela()[0].estado, 'O');
  EXPECT_EQ(tabela()[0].momento, 1800000000);
  YELRFID_descarta();
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 0);  // registered: not listed again
  avanca_s(3599);
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 0);
  avanca_s(2);
  EXPECT_EQ(passo(), 0);  // the purge mark
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);  // freed by the table look-up
  EXPECT_EQ(tabela()[0].estado, 'L');
  EXPECT_EQ(proximo(), kTag1);
  YELRFID_tag_foi_registrado(kTag1);
  ASSERT_EQ(tabela().size(), 1u);  // the free record was reused
  EXPECT_EQ(tabela()[0].estado, 'O');
  YELRFID_remove_tag(kTag1);
  EXPECT_EQ(tabela()[0].estado, 'L');
}

// All 25 records are already an hour old. The first call frees 21 and leaves 4, which the second
// call frees.
TEST_F(RfidTags, PurgeFreesTwentyOneRecordsAtATime) {
  std::string s;
  for (int i = 0; i < 25; ++i) {
    Registro r{};
    std::snprintf(r.epc, sizeof r.epc, "3035E1A4880C0E40000000%02d", i);
    r.estado = 'O';
    r.momento = 1800000000 - 3600;
    s.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  yvtest::write_file(kTabela, s);
  // No record holds this tag, so the call changes the table only through the purge it runs.
  YELRFID_remove_tag("none");
  EXPECT_EQ(livres(), 21);
  YELRFID_remove_tag("none");
  EXPECT_EQ(livres(), 25);
  YELRFID_tag_foi_registrado(kTag2);
  EXPECT_STREQ(tabela()[0].epc, kTag2);
}

TEST_F(RfidTags, TransferAndReadOfTheLastLine) {
  EXPECT_EQ(YELRFID_transfere(nullptr, nullptr), 0);
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);
  // With no destination the answer is 0 and the slot keeps its tag, which the next transfer still
  // gets.
  EXPECT_EQ(YELRFID_transfere(nullptr, nullptr), 0);
  YELRFID_tag ultimo{};
  EXPECT_EQ(YELRFID_transfere(nullptr, &ultimo), 1);
  EXPECT_STREQ(ultimo.epc, kTag1);
  EXPECT_STREQ(ultimo.merc, "7891234123459");
  EXPECT_STREQ(ultimo.ns, "1000");
  EXPECT_EQ(YELRFID_transfere(nullptr, &ultimo), 0);  // the slot was emptied
  // A tag line of partition 7 is listed but does not decode.
  EXPECT_EQ(passo("303DE1A4880C0E40000003E8\r"), 1);
  YELRFID_tag t;
  std::memset(&t, 0, sizeof t);
  std::memcpy(t.merc, "keep", 5);
  // The raw code is copied even though decoding fails; merc keeps its old content.
  EXPECT_EQ(YELRFID_transfere(&t, nullptr), 0);
  EXPECT_STREQ(t.epc, "303DE1A4880C0E40000003E8");
  EXPECT_STREQ(t.merc, "keep");
  EXPECT_EQ(proximo(), kTag1);

  // YELRFID_le: nothing in the slot leaves the list.
  char merc[14] = "x", ns[13] = "y";
  YELRFID_descarta();
  EXPECT_EQ(passo(std::string(kTag2) + "\r"), 1);
  YELRFID_transfere(nullptr, &ultimo);
  // The transfer above emptied the slot, so merc is cleared but the list stays.
  EXPECT_EQ(YELRFID_le(1, merc, sizeof merc, ns, sizeof ns), 0);
  EXPECT_STREQ(merc, "");
  EXPECT_EQ(proximo(), kTag2);
  YELRFID_tag_nao_foi_registrado(kTag2);
  EXPECT_EQ(passo(std::string(kTag2) + "\r"), 1);  // no longer listed: new again
  // Six bytes hold five digits and the terminator, so the product is cut to "78901".
  EXPECT_EQ(YELRFID_le(1, merc, 6, ns, sizeof ns), 1);
  EXPECT_STREQ(merc, "78901");
  EXPECT_STREQ(ns, "314159");
  EXPECT_EQ(proximo(), "");  // the list was discarded
  // No room: nothing written.
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);
  char marca[3] = "ab";
  EXPECT_EQ(YELRFID_le(1, marca + 1, 0, marca + 2, -5), 1);
  EXPECT_STREQ(marca, "ab");
  EXPECT_EQ(YELRFID_le(2, merc, sizeof merc, ns, sizeof ns), 0);
}

TEST_F(RfidTags, ProductAlreadyListed) {
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);
  BIN5 ns{};
  // The tag's last digits, 3E8 in hexadecimal, are serial 1000.
  _ato5(&ns, "1000");
  EXPECT_EQ(YELRFID_merc_ja_registrado(1, "7891234123459", &ns), 1);
  // Leading zeros in the product code do not count in the comparison.
  EXPECT_EQ(YELRFID_merc_ja_registrado(1, "0007891234123459", &ns), 1);
  EXPECT_EQ(YELRFID_merc_ja_registrado(2, "7891234123459", &ns), 0);
  EXPECT_EQ(YELRFID_merc_ja_registrado(1, "7891234123459", nullptr), 0);
  _ato5(&ns, "1001");
  EXPECT_EQ(YELRFID_merc_ja_registrado(1, "7891234123459", &ns), 0);
}

}  // namespace

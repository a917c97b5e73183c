// Block files and record mirrors on real files in the test's working
// directory: the exact header, restores that fail, shrinking blocks,
// allocation on first use, mirrors of short tables, and a writer killed in
// mid-series.
#include "nvblock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "alloc.h"
#include "nvblock_teste.hpp"
#include "rectable_fixture.hpp"
#include "yvtest.hpp"

namespace {

std::vector<int> g_codes;

// Collects the notices of one test and puts the default sink back after it.
struct Notices {
  Notices() {
    g_codes.clear();
    NVBLOCK_pf_notifica = [](NVBLOCK_bloco*, int code) { g_codes.push_back(code); };
  }
  ~Notices() { NVBLOCK_pf_notifica = nullptr; }
};

// A descriptor over its own bytes.
struct Block {
  std::vector<uint8_t> bytes;
  NVBLOCK_bloco d{};
  Block(uint8_t id, uint16_t size, uint8_t flags = 0, uint8_t fill = 0) : bytes(size, fill) {
    d.dados = bytes.data();
    d.tamanho = size;
    d.id = id;
    d.flags = flags;
  }
  void pattern(unsigned seed) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  }
  bool zeroed() const {
    for (uint8_t b : bytes)
      if (b != 0) return false;
    return true;
  }
};

long file_size(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

using nvblock_teste::header;
using nvblock_teste::sum_of;

// The file of one slot of `len` bytes: header, bytes, 16-byte trailer.
long one_slot(long len) { return 12 + len + 16; }

}  // namespace

// Block 2 of 300 bytes with the default settings: MEM002.NVL of one slot,
// the header, the bytes and the trailer ("NVS" 0x1A, sequence 1, hash);
// the second save goes into a second slot on the next page, the third over
// the first.
TEST(Nvblock, ExactFile) {
  Notices n;
  Block b(2, 300, NVBLOCK_ALTERADO);
  b.pattern(1);
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  EXPECT_EQ(b.d.flags, 0);
  std::string file = yvtest::read_file("MEM002.NVL");
  ASSERT_EQ(file.size(), 328u);
  const unsigned char want[12] = {0x4E, 0x56, 0x4D, 0x1A, 0x2C, 0x01, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(file.data(), want, 12), 0);
  EXPECT_EQ(std::memcmp(file.data() + 12, b.bytes.data(), 300), 0);
  EXPECT_EQ(file.substr(312, 8), std::string("NVS\x1A\x01\0\0\0", 8));
  EXPECT_TRUE(g_codes.empty());
  b.pattern(2);
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  file = yvtest::read_file("MEM002.NVL");
  ASSERT_EQ(file.size(), 4096u + 328u);
  EXPECT_EQ(file.substr(4096, 12), std::string(reinterpret_cast<const char*>(want), 12));
  EXPECT_EQ(file.substr(4096 + 312, 8), std::string("NVS\x1A\x02\0\0\0", 8));
  b.pattern(3);
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  file = yvtest::read_file("MEM002.NVL");
  EXPECT_EQ(file.substr(312, 8), std::string("NVS\x1A\x03\0\0\0", 8));
  Block back(2, 300);
  EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
  EXPECT_EQ(back.bytes, b.bytes);
}

// With flag 0x02 the header holds the byte sum, and the block reads back.
TEST(Nvblock, RoundTripWithSum) {
  Notices n;
  Block b(9, 1000, NVBLOCK_COM_SOMA, 0xFF);
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  EXPECT_EQ(yvtest::read_file("MEM009.NVL").substr(0, 12), header(1000, 9, 255000, '\1'));
  Block back(9, 1000, NVBLOCK_COM_SOMA | NVBLOCK_ALTERADO);
  EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
  EXPECT_EQ(back.bytes, b.bytes);
  EXPECT_EQ(back.d.flags, NVBLOCK_COM_SOMA);
}

// Every failed restore answers its code, sends its notice, and leaves the
// block zeroed and marked changed.
TEST(Nvblock, RestoreFailures) {
  struct Case {
    const char* name;
    std::string file;  // contents of MEM002.NVL; "-" for none
    uint16_t size;
    uint8_t flags;
    int result;
    int notice;
  };
  const std::string data300(300, '\x05');
  const Case cases[] = {
      {"missing", "-", 300, 0, NVBLOCK_NAO_ABRIU, NVBLOCK_AVISO_LE_ABRIR},
      {"short header", "NVM\x1A\x2C", 300, 0, NVBLOCK_ERRO_LE, NVBLOCK_AVISO_CABECALHO_CURTO},
      {"bad magic", "NVX\x1A" + header(300, 2, 0).substr(4) + data300, 300, 0, NVBLOCK_INVALIDO,
       NVBLOCK_AVISO_CABECALHO},
      {"other id", header(300, 3, 0) + data300, 300, 0, NVBLOCK_INVALIDO, NVBLOCK_AVISO_CABECALHO},
      {"longer block", header(400, 2, 0) + std::string(400, '\x05'), 300, 0, NVBLOCK_INVALIDO,
       NVBLOCK_AVISO_CABECALHO},
      {"short data", header(300, 2, 0) + data300.substr(0, 100), 300, 0, NVBLOCK_ERRO_LE,
       NVBLOCK_AVISO_DADOS_CURTOS},
      {"sum differs", header(300, 2, 1499) + data300, 300, NVBLOCK_COM_SOMA, NVBLOCK_INVALIDO, NVBLOCK_AVISO_SOMA},
      {"sum missing", header(300, 2, 0) + data300, 300, NVBLOCK_COM_SOMA, NVBLOCK_INVALIDO, NVBLOCK_AVISO_SOMA},
      {"sum unexpected", header(300, 2, 1500) + data300, 300, 0, NVBLOCK_INVALIDO, NVBLOCK_AVISO_SOMA_INESPERADA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Notices n;
    std::remove("MEM002.NVL");
    if (c.file != "-") yvtest::write_file("MEM002.NVL", c.file);
    Block b(2, c.size, c.flags, 0x77);
    EXPECT_EQ(NVBLOCK_le(&b.d), c.result);
    EXPECT_EQ(g_codes, std::vector<int>{c.notice});
    EXPECT_TRUE(b.zeroed());
    EXPECT_TRUE(b.d.flags & NVBLOCK_ALTERADO);
  }
  // The matching file of these cases reads.
  yvtest::write_file("MEM002.NVL", header(300, 2, 1500) + data300);
  Block b(2, 300, NVBLOCK_COM_SOMA);
  EXPECT_EQ(NVBLOCK_le(&b.d), NVBLOCK_OK);
  EXPECT_EQ(b.bytes, std::vector<uint8_t>(300, 5));
}

// A block that shrank finds no block of its own in the longer file: the
// save empties it before its slot, and the block reads back.
TEST(Nvblock, ShrunkBlock) {
  Block big(4, 400, 0, 0xAB);
  ASSERT_EQ(NVBLOCK_grava(&big.d), NVBLOCK_OK);
  ASSERT_EQ(NVBLOCK_grava(&big.d), NVBLOCK_OK);  // both slots
  Block small(4, 300);
  EXPECT_EQ(NVBLOCK_le(&small.d), NVBLOCK_INVALIDO);
  small.pattern(3);
  std::vector<uint8_t> want = small.bytes;
  ASSERT_EQ(NVBLOCK_grava(&small.d), NVBLOCK_OK);
  EXPECT_EQ(file_size("MEM004.NVL"), one_slot(300));
  Block back(4, 300);
  EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
  EXPECT_EQ(back.bytes, want);
}

// Files the earlier version wrote (one header with its reserved byte 0,
// the bytes in place, a longer block's bytes left beyond them) read as they
// did; the next save goes beside the earlier block, which reads again when
// that slot is torn, and the save after it over it.
TEST(Nvblock, FilesOfTheEarlierVersionStillRead) {
  struct Case {
    const char* name;
    uint8_t flags;
    std::string tail;  // left by a longer block
  };
  const std::string data(300, '\x05');
  const Case cases[] = {
      {"plain", 0, ""},
      {"with its sum", NVBLOCK_COM_SOMA, ""},
      {"a longer block's bytes beyond", 0, std::string(100, '\xAB')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string earlier = header(300, 2, (c.flags & NVBLOCK_COM_SOMA) ? 1500 : 0) + data + c.tail;
    yvtest::write_file("MEM002.NVL", earlier);
    Block b(2, 300, c.flags);
    EXPECT_EQ(NVBLOCK_le(&b.d), NVBLOCK_OK);
    EXPECT_EQ(b.bytes, std::vector<uint8_t>(300, 5));
    b.pattern(7);
    ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
    std::string file = yvtest::read_file("MEM002.NVL");
    EXPECT_EQ(file.substr(0, earlier.size()), earlier);
    Block back(2, 300, c.flags);
    EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
    EXPECT_EQ(back.bytes, b.bytes);
    file[4096 + 100] ^= 1;  // the new slot torn
    yvtest::write_file("MEM002.NVL", file);
    EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
    EXPECT_EQ(back.bytes, std::vector<uint8_t>(300, 5));
    ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);  // into the torn slot
    ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);  // over the earlier block
    EXPECT_EQ(yvtest::read_file("MEM002.NVL").substr(0, 12),
              header(300, 2, (c.flags & NVBLOCK_COM_SOMA) ? sum_of(b.bytes) : 0, '\1'));
    EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
    EXPECT_EQ(back.bytes, b.bytes);
    std::remove("MEM002.NVL");
  }
}

// A slot of this version that is not whole is never read as the earlier
// version's block, and a torn slot beside a whole one leaves the whole one.
TEST(Nvblock, ATornSlotIsNeverRead) {
  Notices n;
  Block b(2, 300);
  b.pattern(1);
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  const std::string first = yvtest::read_file("MEM002.NVL");
  struct Case {
    const char* name;
    std::string file;
    int result;
    int notice;
  };
  std::string torn = first;
  torn[200] ^= 1;
  const Case cases[] = {
      {"a byte changed", torn, NVBLOCK_INVALIDO, NVBLOCK_AVISO_SOMA},
      {"its trailer missing", first.substr(0, 312), NVBLOCK_ERRO_LE, NVBLOCK_AVISO_DADOS_CURTOS},
      {"cut in its bytes", first.substr(0, 100), NVBLOCK_ERRO_LE, NVBLOCK_AVISO_DADOS_CURTOS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_codes.clear();
    yvtest::write_file("MEM002.NVL", c.file);
    Block back(2, 300, 0, 0x77);
    EXPECT_EQ(NVBLOCK_le(&back.d), c.result);
    EXPECT_EQ(g_codes, std::vector<int>{c.notice});
    EXPECT_TRUE(back.zeroed());
  }
  // Two slots, the newer torn: the older reads.
  yvtest::write_file("MEM002.NVL", first);
  Block newer(2, 300);
  newer.pattern(2);
  ASSERT_EQ(NVBLOCK_grava(&newer.d), NVBLOCK_OK);
  std::string two = yvtest::read_file("MEM002.NVL");
  two[4096 + 40] ^= 1;
  yvtest::write_file("MEM002.NVL", two);
  Block back(2, 300);
  EXPECT_EQ(NVBLOCK_le(&back.d), NVBLOCK_OK);
  EXPECT_EQ(back.bytes, b.bytes);
}

// A missing file leaves a zeroed block marked changed, which the next
// save-if-changed writes; an unchanged block is not written.
TEST(Nvblock, MissingFileThenSaveIfChanged) {
  Block b(5, 64, 0, 0x11);
  EXPECT_EQ(NVBLOCK_le(&b.d), NVBLOCK_NAO_ABRIU);
  EXPECT_TRUE(b.zeroed());
  ASSERT_EQ(NVBLOCK_salva_se_alterado(&b.d), NVBLOCK_OK);
  EXPECT_EQ(file_size("MEM005.NVL"), one_slot(64));
  std::remove("MEM005.NVL");
  EXPECT_EQ(NVBLOCK_salva_se_alterado(&b.d), NVBLOCK_OK);
  EXPECT_EQ(file_size("MEM005.NVL"), -1);
}

// A block of length 0 (or no descriptor) is never read or written.
TEST(Nvblock, InertBlocks) {
  Block b(6, 0);
  EXPECT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  EXPECT_EQ(NVBLOCK_le(&b.d), NVBLOCK_OK);
  EXPECT_EQ(file_size("MEM006.NVL"), -1);
  NVBLOCK_bloco nobytes{nullptr, 10, 6, 0};
  EXPECT_EQ(NVBLOCK_grava(&nobytes), NVBLOCK_OK);
  EXPECT_EQ(NVBLOCK_aponta(&nobytes), nullptr);
  EXPECT_EQ(file_size("MEM006.NVL"), -1);
  EXPECT_EQ(NVBLOCK_grava(nullptr), NVBLOCK_OK);
  EXPECT_EQ(NVBLOCK_le(nullptr), NVBLOCK_OK);
}

// Flag 0x04 allocates zeroed bytes at first use and marks the block changed.
TEST(Nvblock, AllocateOnFirstUse) {
  static NVBLOCK_bloco b{nullptr, 128, 8, NVBLOCK_ALOCA};  // the registry keeps &b.dados
  void* p = NVBLOCK_aponta(&b);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.flags, NVBLOCK_ALOCA | NVBLOCK_ALTERADO);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + 128),
            std::vector<uint8_t>(128, 0));
  EXPECT_EQ(NVBLOCK_aponta(&b), p);
  static_cast<uint8_t*>(p)[0] = 42;
  ASSERT_EQ(NVBLOCK_salva_se_alterado(&b), NVBLOCK_OK);
  EXPECT_EQ(file_size("MEM008.NVL"), one_slot(128));
  YALLOC_libera(&b.dados);
  EXPECT_EQ(NVBLOCK_le(&b), NVBLOCK_OK);  // allocates again and restores
  EXPECT_EQ(static_cast<uint8_t*>(b.dados)[0], 42);
  YALLOC_libera(&b.dados);
}

// Removing deletes the file and leaves the block zeroed and marked changed.
TEST(Nvblock, Remove) {
  Notices n;
  Block b(1, 20, 0, 9);
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  NVBLOCK_remove(&b.d);
  EXPECT_EQ(file_size("MEM001.NVL"), -1);
  EXPECT_TRUE(b.zeroed());
  EXPECT_EQ(b.d.flags, NVBLOCK_ALTERADO);
  EXPECT_EQ(g_codes, std::vector<int>{NVBLOCK_AVISO_REMOVIDO});
}

// File names follow the exported name parts at every call.
TEST(Nvblock, NamesAndDescriptions) {
  char text[NVBLOCK_TAM_DESCRICAO];
  Block b(2, 300, NVBLOCK_ALTERADO | NVBLOCK_COM_SOMA);
  EXPECT_STREQ(NVBLOCK_monta_nome(text, &b.d), "MEM002.NVL");
  EXPECT_STREQ(NVBLOCK_descreve(text, &b.d), "MEM002.NVL:   300b 0x03+c_");
  NVBLOCK_bloco none{nullptr, 10, 255, NVBLOCK_ALOCA};
  EXPECT_STREQ(NVBLOCK_descreve(text, &none), "MEM255.NVL:    10b 0x04 _d<NULL>");

  std::strcpy(NVBLOCK_prefixo, "ESTADO__");
  std::strcpy(NVBLOCK_sufixo, ".BIN");
  EXPECT_STREQ(NVBLOCK_monta_nome(text, &b.d), "ESTADO__002.BIN");
  ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  EXPECT_EQ(file_size("ESTADO__002.BIN"), one_slot(300));
  // Name parts without their NUL are taken at their full width only.
  std::memcpy(NVBLOCK_prefixo, "ABCDEFGHI", 9);
  EXPECT_STREQ(NVBLOCK_monta_nome(text, &b.d), "ABCDEFGH002.BIN");
  std::strcpy(NVBLOCK_prefixo, "MEM");
  std::strcpy(NVBLOCK_sufixo, ".NVL");
}

namespace {

constexpr uint32_t kRecSize = 16;

std::string rec(char fill) { return std::string(kRecSize, fill); }

// A mirror of `count` records of table 20 over the owner's storage.
struct Mirror {
  std::vector<uint8_t> marks, data;
  NVTAB t{};
  explicit Mirror(uint32_t count) : marks(count), data(count * kRecSize) {
    t.registros = count;
    t.tam_registro = kRecSize;
    t.tabela = 20;
    NVTAB_salva_ponteiros(&t, marks.data(), data.data());
  }
  std::string at(uint32_t i) const { return std::string(data.begin() + i * kRecSize, data.begin() + (i + 1) * kRecSize); }
};

}  // namespace

// A table shorter than the array: the missing records are zeroed and marked,
// and the next write puts exactly those into the file.
TEST(Nvtab, ShortTableIsCompletedOnWrite) {
  yvtest::TableContext ctx;
  std::string file = rec('a') + rec('b') + rec('c') + rec('d');
  yvtest::write_file("TBA020.1VN", file);
  Mirror m(10);
  EXPECT_EQ(NVTAB_le(&m.t, ctx.get()), NVTAB_ERRO_LE);
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.marks[i], i >= 4 ? 1 : 0);
    EXPECT_EQ(m.at(i), i < 4 ? rec(static_cast<char>('a' + i)) : rec('\0'));
  }
  EXPECT_EQ(m.t.maior, 9u);

  // Record 0 changes in the file meanwhile: an unmarked record is not written.
  std::fstream f("TBA020.1VN", std::ios::in | std::ios::out | std::ios::binary);
  f.write("Z", 1);
  f.close();
  int wrote = -1;
  EXPECT_EQ(NVTAB_grava(&m.t, ctx.get(), 0, &wrote), NVTAB_OK);
  EXPECT_EQ(wrote, 1);
  EXPECT_EQ(yvtest::read_file("TBA020.1VN"), "Z" + file.substr(1) + std::string(6 * kRecSize, '\0'));
  EXPECT_EQ(m.t.menor, 10u);
  EXPECT_EQ(m.t.maior, 0u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(m.marks[i], 0) << i;

  Mirror again(10);
  EXPECT_EQ(NVTAB_le(&again.t, ctx.get()), NVTAB_OK);
  EXPECT_EQ(again.t.menor, 10u);
}

// Marks widen the changed range; mode bit 0 covers the whole array and bit 1
// writes unmarked records too.
TEST(Nvtab, MarksAndModes) {
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> marked;
    std::string file;  // table contents afterwards, one letter per record, '.' not there
  };
  const Case cases[] = {
      {0, {2, 5}, "ooxooxoo"},
      {1, {2, 5}, "ooxooxoo"},
      {2, {2, 5}, "ooxxxxoo"},
      {3, {2, 5}, "xxxxxxxx"},
      {0, {}, "oooooooo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    yvtest::TableContext ctx;
    Mirror m(8);
    for (uint32_t i = 0; i < 8; ++i) RECTABLE_c_grava(ctx.get(), 20, static_cast<int>(i), rec('o').data(), kRecSize);
    ASSERT_EQ(NVTAB_le(&m.t, ctx.get()), NVTAB_OK);
    std::memset(m.data.data(), 'x', m.data.size());
    for (uint32_t i : c.marked) NVTAB_marca_alter(&m.t, i);
    NVTAB_marca_alter(&m.t, 8);  // beyond the count: ignored
    if (!c.marked.empty()) {
      EXPECT_EQ(m.t.menor, 2u);
      EXPECT_EQ(m.t.maior, 5u);
    }
    int wrote = -1;
    EXPECT_EQ(NVTAB_grava(&m.t, ctx.get(), c.mode, &wrote), NVTAB_OK);
    EXPECT_EQ(wrote, c.file.find('x') != std::string::npos ? 1 : 0);
    std::string want;
    for (char ch : c.file) want += rec(ch);
    EXPECT_EQ(yvtest::read_file("TBA020.1VN"), want);
  }
}

// Writes that fail keep their marks and the range, and answer 2.
TEST(Nvtab, FailedWritesKeepMarks) {
  Mirror m(4);
  m.t.menor = 4;
  NVTAB_marca_alter(&m.t, 1);
  NVTAB_marca_alter(&m.t, 3);
  int wrote = -1;
  EXPECT_EQ(NVTAB_grava(&m.t, nullptr, 0, &wrote), NVTAB_ERRO_GRAVA);
  EXPECT_EQ(wrote, 0);
  EXPECT_EQ(m.marks, (std::vector<uint8_t>{0, 1, 0, 1}));
  EXPECT_EQ(m.t.menor, 1u);
  EXPECT_EQ(m.t.maior, 3u);
  EXPECT_EQ(NVTAB_grava(&m.t, nullptr, 0, nullptr), NVTAB_ERRO_GRAVA);
}

// Removing deletes the table and reads the array again: every record missing.
TEST(Nvtab, Remove) {
  yvtest::TableContext ctx;
  Mirror m(3);
  for (int i = 0; i < 3; ++i) RECTABLE_c_grava(ctx.get(), 20, i, rec('r').data(), kRecSize);
  ASSERT_EQ(NVTAB_le(&m.t, ctx.get()), NVTAB_OK);
  EXPECT_EQ(NVTAB_remove(&m.t, ctx.get()), NVTAB_ERRO_LE);
  EXPECT_EQ(m.marks, (std::vector<uint8_t>{1, 1, 1}));
  EXPECT_EQ(m.at(1), rec('\0'));
  EXPECT_EQ(yvtest::read_file("TBA020.1VN"), "");
}

// Arrays the library allocates: zeroed, through the registry, on first need.
TEST(Nvtab, AllocatedArrays) {
  static NVTAB t{};  // the registry keeps the addresses of its pointer fields
  t.registros = 5;
  t.tam_registro = 8;
  t.tabela = 21;
  EXPECT_EQ(NVTAB_controle_ok(&t), 1);
  ASSERT_NE(t.marcas, nullptr);
  EXPECT_EQ(NVTAB_ptr_flags(&t), t.marcas);
  EXPECT_EQ(NVTAB_aponta(&t, 3), static_cast<uint8_t*>(t.dados) + 24);
  EXPECT_EQ(std::string(static_cast<char*>(t.dados), 40), std::string(40, '\0'));
  NVTAB empty{};
  EXPECT_EQ(NVTAB_controle_ok(&empty), 0);
  EXPECT_EQ(NVTAB_le(&empty, nullptr), NVTAB_ERRO_LE);
  YALLOC_libera(reinterpret_cast<void**>(&t.marcas));
  YALLOC_libera(&t.dados);
}

// A writer killed at any moment of a series of saves leaves every block
// file readable, holding the old or the new bytes.
TEST(Nvblock, KilledWriterLeavesWholeBlocks) {
  const uint16_t sizes[] = {100, 2000, 4084};  // the largest fills one page with its header
  for (uint8_t id = 1; id <= 3; ++id) {
    Block b(id, sizes[id - 1], NVBLOCK_COM_SOMA);
    ASSERT_EQ(NVBLOCK_grava(&b.d), NVBLOCK_OK);
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (unsigned gen = 1;; ++gen)
      for (uint8_t id = 1; id <= 3; ++id) {
        Block b(id, sizes[id - 1], NVBLOCK_COM_SOMA, static_cast<uint8_t>(gen));
        NVBLOCK_grava(&b.d);
      }
  }
  ::usleep(300000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  for (uint8_t id = 1; id <= 3; ++id) {
    SCOPED_TRACE(static_cast<int>(id));
    Block b(id, sizes[id - 1], NVBLOCK_COM_SOMA);
    EXPECT_EQ(NVBLOCK_le(&b.d), NVBLOCK_OK);
    EXPECT_EQ(b.bytes, std::vector<uint8_t>(sizes[id - 1], b.bytes[0]));
  }
}

// Table files on real files in the test's working directory: names, counts,
// zero fills, grouped slots, direct-mode caching and memory, settings,
// statistics, open-file exhaustion and a writer killed in mid-series.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "rectable.h"
#include "rectable_fixture.hpp"
#include "yvtest.hpp"

using yvtest::TableContext;

namespace {

constexpr uint8_t kGrouped = RECTABLE_FLAG_SEM_DIRETO;

long file_size(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

bool exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

std::string record(int size, char fill) { return std::string(static_cast<std::size_t>(size), fill); }

// Overwrites bytes of a file behind the library's back.
void poke(const std::string& name, long offset, const std::string& bytes) {
  std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Mode {
  const char* name;
  uint8_t flags;
  int table;
  const char* file;
};
// Table 3 runs in direct mode, table 300 and anything under flag 0x20 in grouped mode.
const Mode kModes[] = {{"direct", 0, 3, "TBA003.1VN"},
                       {"grouped-by-number", 0, 300, "TBA300.1VN"},
                       {"grouped-by-flag", kGrouped, 3, "TBA003.1VN"}};

}  // namespace

// Directory, prefix, table number in three digits, base-36 size tag, suffix.
TEST(Rectable, FileNames) {
  ::mkdir("sub", 0777);
  struct Case {
    uint8_t flags;
    const char* dir;
    const char* prefix;
    const char* suffix;
    int table;
    int size;
    const char* name;
  };
  const Case cases[] = {
      {0x48, nullptr, "TAG", ".RFI", 1, 40, "TAG001014.RFI"},
      {0x08, nullptr, "TAG", ".RFI", 1, 40, "TAG00114.RFI"},
      {0x00, nullptr, "TAG", ".RFI", 1, 40, "TAG001.RFI"},
      {0x48, nullptr, "ABC", ".DAT", 2, 2597, "ABC002205.DAT"},  // 2*1296 + 0*36 + 5
      {0x08, nullptr, "ABC", ".DAT", 4, 1295, "ABC004ZZ.DAT"},   // 35*36 + 35
      {0x48, nullptr, "ABC", ".DAT", 4, 46655, "ABC004ZZZ.DAT"},  // 35*1296 + 35*36 + 35
      {0x00, nullptr, "TBA", ".1VN", 999, 8, "TBA999.1VN"},
      {0x28, "sub/", "TBA", ".1VN", 250, 36, "sub/TBA25010.1VN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableContext t(c.flags, c.prefix, c.suffix);
    t->diretorio = const_cast<char*>(c.dir);
    std::string data = record(c.size, 'x');
    ASSERT_EQ(RECTABLE_c_grava(t.get(), c.table, 0, data.data(), c.size), 0);
    EXPECT_TRUE(exists(c.name));
    EXPECT_EQ(file_size(c.name), c.size);
  }
}

// A table past 999, or a record size past its tag's digits, has no file of
// its own: its name would be another table's (1234 is table 234's, a size of
// 1331 in two digits that of 35). Every call on it is refused (1, the buffer
// zeroed) or does nothing, and the other table's file stays as it was.
TEST(Rectable, TableOrSizePastItsDigitsNamesNoFile) {
  struct Case {
    uint8_t flags;
    int other_table, other_size, table, size;
    const char* other_file;
  };
  const Case cases[] = {{kGrouped, 234, 8, 1234, 8, "TBA234.1VN"},
                        {0x00, 1, 8, 1001, 8, "TBA001.1VN"},
                        {0x08 | kGrouped, 4, 35, 4, 1331, "TBA0040Z.1VN"},
                        {0x48 | kGrouped, 4, 1, 4, 46657, "TBA004001.1VN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other_file);
    std::system("rm -f TBA*");
    TableContext t(c.flags);
    const std::string kept = record(c.other_size, 'k');
    ASSERT_EQ(RECTABLE_c_grava(t.get(), c.other_table, 0, kept.data(), c.other_size), 0);
    ASSERT_TRUE(exists(c.other_file));
    RECTABLE_c_fecha(t.get(), c.other_table, c.other_size);
    std::string data = record(c.size, 'x');
    EXPECT_EQ(RECTABLE_c_grava(t.get(), c.table, 0, data.data(), c.size), RECTABLE_ERRO);
    EXPECT_EQ(RECTABLE_c_le(t.get(), c.table, 0, data.data(), c.size), RECTABLE_ERRO);
    EXPECT_EQ(data, record(c.size, '\0'));
    EXPECT_EQ(RECTABLE_c_zera(t.get(), c.table, c.size), 0);
    RECTABLE_c_encerra(t.get());
    EXPECT_EQ(yvtest::read_file(c.other_file), kept);
    EXPECT_EQ(std::system("test $(ls | grep -c '^TBA') -eq 1"), 0);
  }
}

// A read at or beyond the end answers 2 and zeroes the buffer; a missing
// table file is created empty.
TEST(Rectable, ReadBeyondEnd) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    TableContext t(m.flags);
    const std::string name = m.file;
    std::remove(name.c_str());
    std::string buf = record(40, '\xAA');
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 0, buf.data(), 40), RECTABLE_FIM);
    EXPECT_EQ(buf, record(40, '\0'));
    EXPECT_EQ(file_size(name), 0);

    yvtest::write_file(name, record(40, 'a') + record(40, 'b') + record(40, 'c'));
    RECTABLE_c_fecha(t.get(), m.table, 40);
    buf = record(40, '\xAA');
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 5, buf.data(), 40), RECTABLE_FIM);
    EXPECT_EQ(buf, record(40, '\0'));
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 2, buf.data(), 40), 0);
    EXPECT_EQ(buf, record(40, 'c'));
  }
}

// Writing past the end fills the missing records with zero bytes.
TEST(Rectable, WriteBeyondEndFillsWithZeros) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    TableContext t(m.flags);
    const std::string name = m.file;
    std::remove(name.c_str());
    std::string data = record(40, 'r');
    ASSERT_EQ(RECTABLE_c_grava(t.get(), m.table, 5, data.data(), 40), 0);
    EXPECT_EQ(yvtest::read_file(name), record(200, '\0') + data);
    std::string buf(40, '\xAA');
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 4, buf.data(), 40), 0);
    EXPECT_EQ(buf, record(40, '\0'));
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 5, buf.data(), 40), 0);
    EXPECT_EQ(buf, data);
  }
}

// A trailing partial record is not counted, and the next write starts at the
// last whole record's end.
TEST(Rectable, PartialTrailingRecord) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    TableContext t(m.flags);
    const std::string name = m.file;
    yvtest::write_file(name, record(120, 'o') + record(10, 'p'));
    std::string buf(40, '\0');
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 3, buf.data(), 40), RECTABLE_FIM);
    std::string data = record(40, 'n');
    ASSERT_EQ(RECTABLE_c_grava(t.get(), m.table, 3, data.data(), 40), 0);
    EXPECT_EQ(yvtest::read_file(name), record(120, 'o') + data);
  }
}

// Eight grouped slots; the ninth table takes the slot after the one evicted
// last (slot 1 first, since a zeroed context last evicted slot 0).
TEST(Rectable, GroupedEvictionRoundRobin) {
  TableContext t;
  t->detalhe = 10;
  std::string buf(40, '\0');
  for (int table = 200; table < 208; ++table) RECTABLE_c_le(t.get(), table, 0, buf.data(), 40);
  for (int i = 0; i < RECTABLE_SLOTS; ++i) {
    EXPECT_TRUE(t->slots[i].aberto);
    EXPECT_EQ(+t->slots[i].tabela, 200 + i);
  }
  RECTABLE_c_le(t.get(), 208, 0, buf.data(), 40);
  EXPECT_EQ(+t->slots[1].tabela, 208);
  EXPECT_EQ(+t->ultimo_liberado, 1);
  EXPECT_EQ(t.count("agrup_aloca(201,1,\"TBA\",\".1VN\"):liberando para 208;40b"), 1);
  RECTABLE_c_le(t.get(), 209, 0, buf.data(), 40);
  EXPECT_EQ(+t->slots[2].tabela, 209);
  EXPECT_EQ(+t->slots[0].tabela, 200);
  // A table already open keeps its slot.
  RECTABLE_c_le(t.get(), 208, 0, buf.data(), 40);
  EXPECT_EQ(+t->ultimo_liberado, 2);
}

// Flag 0x20 sends every table to grouped mode; without it tables 0-199 never
// take a slot. Flag 0x10 closes the slot after each write.
TEST(Rectable, ModeFlags) {
  std::string data = record(16, 'd');
  {
    TableContext t(kGrouped);
    RECTABLE_c_le(t.get(), 5, 0, data.data(), 16);
    EXPECT_TRUE(t->slots[0].aberto);
    EXPECT_EQ(+t->slots[0].tabela, 5);
    EXPECT_EQ(t->direto, nullptr);
  }
  {
    TableContext t;
    RECTABLE_c_le(t.get(), 5, 0, data.data(), 16);
    EXPECT_FALSE(t->slots[0].aberto);
    EXPECT_NE(t->direto, nullptr);
  }
  {
    TableContext t(kGrouped | RECTABLE_FLAG_FECHA);
    data = record(16, 'd');
    ASSERT_EQ(RECTABLE_c_grava(t.get(), 5, 0, data.data(), 16), 0);
    ASSERT_EQ(RECTABLE_c_grava(t.get(), 5, 0, data.data(), 16), 0);
    EXPECT_FALSE(t->slots[0].aberto);
  }
}

// The same table number with another record size is another slot, and the
// notice says so.
TEST(Rectable, GroupedSizeMismatchNotice) {
  TableContext t(kGrouped | RECTABLE_FLAG_TAM_NO_NOME);
  std::string buf(40, '\0');
  RECTABLE_c_le(t.get(), 7, 0, buf.data(), 40);
  RECTABLE_c_le(t.get(), 7, 0, buf.data(), 20);
  EXPECT_EQ(t.count("agrup_aloca(\"TBA\",\".1VN\"):p0=7;40b (!= 20!)"), 1);
  EXPECT_EQ(+t->slots[1].tam_registro, 20);
  EXPECT_TRUE(exists("TBA00714.1VN"));
  EXPECT_TRUE(exists("TBA0070K.1VN"));
}

// Bad arguments answer 1 and leave a read buffer zeroed; a direct table
// keeps the record size of its first use.
TEST(Rectable, BadArguments) {
  TableContext t;
  std::string buf = record(40, '\xAA');
  EXPECT_EQ(RECTABLE_c_le(nullptr, 1, 0, buf.data(), 40), RECTABLE_ERRO);
  EXPECT_EQ(buf, record(40, '\0'));
  buf = record(40, '\xAA');
  EXPECT_EQ(RECTABLE_c_le(t.get(), 1, -1, buf.data(), 40), RECTABLE_ERRO);
  EXPECT_EQ(buf, record(40, '\0'));
  EXPECT_EQ(RECTABLE_c_le(t.get(), 1, 0, nullptr, 40), RECTABLE_ERRO);
  EXPECT_EQ(RECTABLE_c_le(t.get(), 1, 0, buf.data(), 0), RECTABLE_ERRO);
  EXPECT_EQ(RECTABLE_c_grava(t.get(), -1, 0, buf.data(), 40), RECTABLE_ERRO);
  EXPECT_EQ(RECTABLE_c_grava(t.get(), 1, 0, nullptr, 40), RECTABLE_ERRO);
  EXPECT_EQ(RECTABLE_c_fecha(nullptr, 1, 40), 0);

  ASSERT_EQ(RECTABLE_c_grava(t.get(), 1, 0, buf.data(), 40), 0);
  std::string small(20, '\xAA');
  EXPECT_EQ(RECTABLE_c_le(t.get(), 1, 0, small.data(), 20), RECTABLE_ERRO);
  EXPECT_EQ(small, record(20, '\0'));
  EXPECT_EQ(RECTABLE_c_grava(t.get(), 1, 0, small.data(), 20), RECTABLE_ERRO);
  EXPECT_EQ(file_size("TBA001.1VN"), 40);
}

// Copy and swap work record by record over the whole count.
TEST(Rectable, CopyAndSwap) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    TableContext t(m.flags);
    int a = m.table, b = m.table + 1, c = m.table + 2;
    for (int i = 0; i < 3; ++i) {
      std::string ra = record(8, static_cast<char>('a' + i)), rb = record(8, static_cast<char>('A' + i));
      RECTABLE_c_grava(t.get(), a, i, ra.data(), 8);
      RECTABLE_c_grava(t.get(), b, i, rb.data(), 8);
    }
    std::string buf(8, '\0'), buf2(8, '\0');
    EXPECT_EQ(RECTABLE_c_copia(t.get(), a, c, 3, buf.data(), 8), 0);
    EXPECT_EQ(RECTABLE_c_swap(t.get(), a, b, 3, buf.data(), buf2.data(), 8), 0);
    for (int i = 0; i < 3; ++i) {
      RECTABLE_c_le(t.get(), a, i, buf.data(), 8);
      EXPECT_EQ(buf, record(8, static_cast<char>('A' + i)));
      RECTABLE_c_le(t.get(), b, i, buf.data(), 8);
      EXPECT_EQ(buf, record(8, static_cast<char>('a' + i)));
      RECTABLE_c_le(t.get(), c, i, buf.data(), 8);
      EXPECT_EQ(buf, record(8, static_cast<char>('a' + i)));
    }
  }
}

// Clearing closes and deletes the file; the table starts empty again.
TEST(Rectable, ClearDeletesTheFile) {
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.name);
    TableContext t(m.flags);
    t->detalhe = 10;
    const std::string name = m.file;
    std::string data = record(12, 'z');
    RECTABLE_c_grava(t.get(), m.table, 1, data.data(), 12);
    ASSERT_TRUE(exists(name));
    EXPECT_EQ(RECTABLE_c_zera(t.get(), m.table, 12), 0);
    EXPECT_FALSE(exists(name));
    EXPECT_EQ(t.count(name + " removido"), 1);
    EXPECT_EQ(RECTABLE_c_le(t.get(), m.table, 0, data.data(), 12), RECTABLE_FIM);
  }
}

// The functions without a context use the default one, set up once from the
// exported settings.
TEST(Rectable, DefaultContext) {
  RECTABLE_contexto* d = nullptr;
  EXPECT_EQ(RECTABLE_pega_contexto(nullptr), RECTABLE_ERRO);
  std::strcpy(RECTABLE_aponta_prefixo(), "DEF");
  ASSERT_EQ(RECTABLE_pega_contexto(&d), 0);
  ASSERT_NE(d, nullptr);
  std::strcpy(RECTABLE_aponta_prefixo(), "TBA");  // too late: copied at first use
  EXPECT_STREQ(d->prefixo, "DEF");
  EXPECT_STREQ(d->sufixo, ".1VN");
  std::string data = record(10, 'q');
  ASSERT_EQ(RECTABLE_grava(7, 0, data.data(), 10), 0);
  EXPECT_TRUE(exists("DEF007.1VN"));
  std::string buf(10, '\0');
  EXPECT_EQ(RECTABLE_le(7, 0, buf.data(), 10), 0);
  EXPECT_EQ(buf, data);
  EXPECT_EQ(RECTABLE_zera(7, 10), 0);
  EXPECT_FALSE(exists("DEF007.1VN"));
  RECTABLE_contexto* again = nullptr;
  RECTABLE_pega_contexto(&again);
  EXPECT_EQ(again, d);
}

// "RECTABLE.CFG" is applied once per context, at its first operation.
TEST(Rectable, SettingsFile) {
  struct Case {
    const char* cfg;
    uint8_t initial;
    uint8_t flags;
    uint8_t detail;
  };
  const Case cases[] = {
      {"FLAGS=24\n", 0, 24, 0},
      {"flags_seta=64 resto ignorado\n", 0x08, 0x48, 0},
      {"FLAGS_RESETA=8\n", 0x48, 0x40, 0},
      {"VERIFICANDO\nDIRETO_NAO\n", 0, 0x24, 0},
      {"DETALHE=12\n", 0, 0, 12},
      {"REM FLAGS=1\nFLAGS=3\nDETALHE=5", 0, 3, 0},  // last line has no line feed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg);
    yvtest::write_file("RECTABLE.CFG", c.cfg);
    TableContext t(c.initial);
    std::string buf(4, '\0');
    RECTABLE_c_le(t.get(), 300, 0, buf.data(), 4);
    EXPECT_EQ(t->flags, c.flags);
    EXPECT_EQ(t->detalhe, c.detail);
    EXPECT_EQ(t->cfg_lido, 1);
    RECTABLE_c_encerra(t.get());
  }
  // Later changes of the file do not reach a context that read it, and
  // setting a table up for direct mode does not read it.
  yvtest::write_file("RECTABLE.CFG", "FLAGS=32\n");
  TableContext t;
  RECTABLE_Nc_ativa(t.get(), 4, 10, 0);
  EXPECT_EQ(t->cfg_lido, 0);
  EXPECT_NE(t->direto, nullptr);
  std::string buf(4, '\0');
  RECTABLE_c_le(t.get(), 300, 0, buf.data(), 4);
  EXPECT_EQ(t->flags, 32);
  yvtest::write_file("RECTABLE.CFG", "FLAGS=0\n");
  RECTABLE_c_le(t.get(), 300, 0, buf.data(), 4);
  EXPECT_EQ(t->flags, 32);
  // A first call on a table that names no file applies the file too.
  yvtest::write_file("RECTABLE.CFG", "FLAGS=24\n");
  TableContext u;
  RECTABLE_c_fecha(u.get(), 9999, 1);
  EXPECT_EQ(u->cfg_lido, 1);
  EXPECT_EQ(u->flags, 24);
}

// Result lines appear from detail level 10 on failures, above 50 always, with
// the count of open direct files when the level is odd.
TEST(Rectable, ResultLines) {
  std::string buf(4, '\0');
  {
    TableContext t;
    t->detalhe = 11;
    RECTABLE_c_le(t.get(), 3, 0, buf.data(), 4);
    EXPECT_EQ(t.count("RECTABLE_Nc_le(\"TBA\",3,\".1VN\")=2[1 abertos]"), 1);
    EXPECT_EQ(t.count("Nc_abre("), 0);  // success below level 51
  }
  {
    TableContext t;
    t->detalhe = 52;
    std::string d = record(4, 'w');
    RECTABLE_c_grava(t.get(), 3, 0, d.data(), 4);
    RECTABLE_c_grava(t.get(), 300, 0, d.data(), 4);
    RECTABLE_c_fecha(t.get(), 3, 4);
    RECTABLE_c_fecha(t.get(), 300, 4);
    EXPECT_EQ(t.count("Nc_abre(\"TBA\",3,\".1VN\")=0"), 1);
    EXPECT_EQ(t.count("Nc_grava(\"TBA\",3,\".1VN\")=0"), 1);
    EXPECT_EQ(t.count("local_grava(\"TBA\",300,\".1VN\")=0"), 1);
    EXPECT_EQ(t.count("RECTABLE_c_grava(\"TBA\",300,\".1VN\")=0"), 1);
    EXPECT_EQ(t.count("TABDIRETO_fecha(\"TBA\",3,\".1VN\")=0"), 1);
    EXPECT_EQ(t.count("agrup_localiza_e_fecha(\"TBA\",300,\".1VN\")=0"), 1);
  }
  {
    TableContext t;
    RECTABLE_c_le(t.get(), 3, 0, buf.data(), 4);
    EXPECT_EQ(t.count("RECTABLE_Nc_le"), 0);  // level 0: failure lines only
  }
}

// An identical write touches nothing; a change writes only the span from the
// first to the last differing byte.
TEST(RectableDirect, WritesOnlyChangedBytes) {
  TableContext t;
  std::string data = record(40, 'a');
  ASSERT_EQ(RECTABLE_c_grava(t.get(), 2, 0, data.data(), 40), 0);
  poke("TBA002.1VN", 0, "X");
  ASSERT_EQ(RECTABLE_c_grava(t.get(), 2, 0, data.data(), 40), 0);
  EXPECT_EQ(yvtest::read_file("TBA002.1VN")[0], 'X');

  poke("TBA002.1VN", 9, "Y");
  poke("TBA002.1VN", 13, "Z");
  data[7] = '7';
  data[12] = '2';
  ASSERT_EQ(RECTABLE_c_grava(t.get(), 2, 0, data.data(), 40), 0);
  std::string want = record(40, 'a');
  want[0] = 'X';   // outside the span: left alone
  want[7] = '7';
  want[12] = '2';  // bytes 7 to 12 rewritten, the poke at 9 undone
  want[13] = 'Z';  // outside the span
  EXPECT_EQ(yvtest::read_file("TBA002.1VN"), want);
}

// The cache holds 8192 / size records, at least 1 and at most 100, unless
// the Nc form asks for another capacity.
TEST(RectableDirect, CacheCapacity) {
  struct Case {
    int size;
    int ncache;
    int cached;
  };
  const Case cases[] = {{40, -1, 100}, {10000, -1, 1}, {1000, -1, 8}, {40, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TableContext t;
    std::remove("TBA009.1VN");
    for (int i = 0; i <= c.cached; ++i) {
      std::string r = record(c.size, 'o');
      ASSERT_EQ(RECTABLE_Nc_grava(t.get(), 9, i, r.data(), c.size, c.ncache), 0);
    }
    poke("TBA009.1VN", static_cast<long>(c.cached - 1) * c.size, record(c.size, 'n'));
    poke("TBA009.1VN", static_cast<long>(c.cached) * c.size, record(c.size, 'n'));
    std::string buf(static_cast<std::size_t>(c.size), '\0');
    ASSERT_EQ(RECTABLE_Nc_le(t.get(), 9, c.cached - 1, buf.data(), c.size, c.ncache), 0);
    EXPECT_EQ(buf[0], 'o');  // served from the cache
    ASSERT_EQ(RECTABLE_Nc_le(t.get(), 9, c.cached, buf.data(), c.size, c.ncache), 0);
    EXPECT_EQ(buf[0], 'n');  // beyond the cache: from the file
  }
}

// A known record count answers the end without looking at the file again,
// until the table is closed.
TEST(RectableDirect, KnownCountServesTheEnd) {
  TableContext t;
  yvtest::write_file("TBA004.1VN", record(30, 'k'));
  std::string buf(10, '\0');
  EXPECT_EQ(RECTABLE_c_le(t.get(), 4, 3, buf.data(), 10), RECTABLE_FIM);
  std::ofstream("TBA004.1VN", std::ios::app | std::ios::binary) << record(10, 'm');
  EXPECT_EQ(RECTABLE_c_le(t.get(), 4, 3, buf.data(), 10), RECTABLE_FIM);
  RECTABLE_c_fecha(t.get(), 4, 10);
  EXPECT_EQ(RECTABLE_c_le(t.get(), 4, 3, buf.data(), 10), 0);
  EXPECT_EQ(buf, record(10, 'm'));
}

namespace {

// "Memoria: <in use>b (max=<highest>b)" of the statistics file.
std::pair<unsigned long, unsigned long> memory_of(const std::string& file) {
  std::string text = yvtest::read_file(file);
  unsigned long used = 0, max = 0;
  auto at = text.find("Memoria: ");
  if (at != std::string::npos) std::sscanf(text.c_str() + at, "Memoria: %lub (max=%lub)", &used, &max);
  return {used, max};
}

std::string figure(unsigned long n) {
  if (n < 10240) return std::to_string(n) + "b";
  if (n < 10485760) return std::to_string((n + 1023) / 1024) + "K";
  return std::to_string((n + 1048575) / 1048576) + "M";
}

std::string stats(RECTABLE_contexto* c, int kind, int size = 200) {
  std::vector<char> buf(static_cast<std::size_t>(size), '#');
  return RECTABLE_Nc_estatis(c, buf.data(), size, kind);
}

}  // namespace

// KB_LIMITE caps direct-mode memory, at least 200 KiB: the records beyond
// the cap stay uncached and are read from the file.
TEST(RectableDirect, MemoryLimit) {
  struct Case {
    const char* cfg;
    unsigned long limit;
  };
  const Case cases[] = {{"KB_LIMITE=50\n", 200 * 1024}, {"KB_LIMITE=300\n", 300 * 1024}};
  std::string file;
  for (int i = 0; i < 40; ++i) file += record(10000, static_cast<char>('A' + i % 26));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg);
    yvtest::write_file("RECTABLE.CFG", c.cfg);
    yvtest::write_file("TBA000.1VN", file);
    TableContext t;
    std::string buf(10000, '\0');
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(RECTABLE_Nc_le(t.get(), 0, i, buf.data(), 10000, 100), 0);
      EXPECT_EQ(buf[0], 'A' + i % 26);
    }
    auto [used, max] = memory_of(stats(t.get(), 3));
    EXPECT_LE(max, c.limit);
    EXPECT_GT(used, c.limit - 10000);
    // Records that were cached answer from memory, the others from the file.
    poke("TBA000.1VN", 0, "#");
    poke("TBA000.1VN", 39 * 10000, "#");
    RECTABLE_Nc_le(t.get(), 0, 0, buf.data(), 10000, 100);
    EXPECT_EQ(buf[0], 'A');
    RECTABLE_Nc_le(t.get(), 0, 39, buf.data(), 10000, 100);
    EXPECT_EQ(buf[0], '#');
  }
}

// The statistics texts: figures in b, K and M rounded up, cut to the buffer,
// the text without an area and for an unknown kind.
TEST(RectableDirect, StatisticsTexts) {
  TableContext t;
  EXPECT_EQ(stats(t.get(), 1), "RECTABLE:sem expans\xE3o!");
  EXPECT_EQ(stats(t.get(), 7), "RECTABLE: tipo 7?");
  EXPECT_EQ(stats(nullptr, 2), "RECTABLE:sem expans\xE3o!");
  RECTABLE_Nc_ativa(t.get(), 0, 8, 1);
  RECTABLE_c_fecha(t.get(), 0, 8);
  auto [used, max] = memory_of(stats(t.get(), 3));
  EXPECT_EQ(stats(t.get(), 1), "RECTABLE:" + figure(used) + "(max=" + figure(max) + ").");
  EXPECT_EQ(stats(t.get(), 1, 10), "RECTABLE:");
  RECTABLE_c_encerra(t.get());
  yvtest::write_file("RECTABLE.CFG", "KB_LIMITE=1\n");
  {
    TableContext fresh;
    std::string buf(4, '\0');
    RECTABLE_c_le(fresh.get(), 300, 0, buf.data(), 4);  // grouped: only the area exists
    EXPECT_EQ(stats(fresh.get(), 2), "1632b/1632b");
  }
  std::remove("RECTABLE.CFG");

  // Kibibytes from 10240 bytes, mebibytes from 10 MiB.
  struct Case {
    int size;
    int records;
    char unit;
  };
  const Case cases[] = {{4000, 5, 'K'}, {200000, 60, 'M'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TableContext big;
    std::string buf(static_cast<std::size_t>(c.size), 'v');
    for (int i = 0; i < c.records; ++i) RECTABLE_Nc_grava(big.get(), 1, i, buf.data(), c.size, c.records);
    auto [u, m] = memory_of(stats(big.get(), 3));
    std::string text = stats(big.get(), 2);
    EXPECT_EQ(text, figure(u) + "/" + figure(m));
    EXPECT_EQ(text.back(), c.unit);
  }
}

// The statistics file lists every direct table with its control memory.
TEST(RectableDirect, StatisticsFile) {
  TableContext t(0, "TBA", "..XY");
  EXPECT_EQ(stats(t.get(), 3), "RECTABLE_TBA_XY_ESTATIS.TXT");
  std::string text = yvtest::read_file("RECTABLE_TBA_XY_ESTATIS.TXT");
  EXPECT_EQ(text.rfind("\n============================\n", 0), 0u);
  EXPECT_NE(text.find("\n[][TBA][..XY]\nFlags: 0x0000\nSem expansao criada!\n============================\n\n"),
            std::string::npos);

  std::string r = record(40, 'e');
  RECTABLE_c_grava(t.get(), 0, 0, r.data(), 40);
  RECTABLE_Nc_ativa(t.get(), 12, 100, 5);
  stats(t.get(), 3);
  text = yvtest::read_file("RECTABLE_TBA_XY_ESTATIS.TXT");
  EXPECT_NE(text.find("\nCom acesso direto:\n"
                      "[  0] id=  0     40b max= 100    Memoria de controle:  813 =  800 +   13\n"
                      "[ 12] id= 12    100b max=   5    Memoria de controle:    0 =    0 +    0\n"
                      "Total=2\n============================\n\n"),
            std::string::npos);

  RECTABLE_c_encerra(t.get());
  yvtest::write_file("RECTABLE.CFG", "KB_LIMITE=0\n");
  TableContext empty(0, "TBA", "..XY");
  std::string buf(4, '\0');
  RECTABLE_c_le(empty.get(), 300, 0, buf.data(), 4);
  stats(empty.get(), 3);
  text = yvtest::read_file("RECTABLE_TBA_XY_ESTATIS.TXT");
  EXPECT_NE(text.find("Memoria: 1632b (max=1632b)\n\nNenhum acesso direto.\n"), std::string::npos);
}

namespace {

// The lowest free descriptor: with the soft limit set there, every open fails.
int lowest_free_fd() {
  int fd = ::dup(0);
  ::close(fd);
  return fd;
}

}  // namespace

// Out of descriptors, grouped mode gives up one of its slots and tries
// again; direct mode answers 20 at once.
TEST(Rectable, TooManyOpenFiles) {
  TableContext t;
  std::string buf(40, '\0');
  for (const char* name : {"TBA300.1VN", "TBA301.1VN", "TBA302.1VN", "TBA005.1VN"}) yvtest::write_file(name, record(40, 'f'));
  ASSERT_EQ(RECTABLE_c_le(t.get(), 300, 0, buf.data(), 40), 0);
  ASSERT_EQ(RECTABLE_c_le(t.get(), 301, 0, buf.data(), 40), 0);

  struct rlimit old;
  ::getrlimit(RLIMIT_NOFILE, &old);
  struct rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free_fd());
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  int grouped = RECTABLE_c_le(t.get(), 302, 0, buf.data(), 40);
  std::string grouped_buf = buf;
  int direct = RECTABLE_c_le(t.get(), 5, 0, buf.data(), 40);
  ::setrlimit(RLIMIT_NOFILE, &old);

  EXPECT_EQ(grouped, 0);
  EXPECT_EQ(grouped_buf, record(40, 'f'));
  EXPECT_EQ(t.count("agrup_abre(302,0,\"TBA\",\".1VN\"):falha em fopen(r+),tent=1,errno=24["), 1);
  EXPECT_FALSE(t->slots[0].aberto);  // the first open slot was given up
  EXPECT_EQ(+t->slots[2].tabela, 302);
  EXPECT_EQ(direct, RECTABLE_ERRO_ABERTOS);
  EXPECT_EQ(buf, record(40, '\0'));
  EXPECT_EQ(t.count("Nc_abre(5,0,\"TBA\",\".1VN\"):falha em open(),errno=24["), 1);
  EXPECT_EQ(RECTABLE_c_le(t.get(), 5, 0, buf.data(), 40), 0);
}

// A writer killed at any moment of a series of writes leaves whole records:
// each one holds the old or the new value, never a mix.
TEST(Rectable, KilledWriterLeavesWholeRecords) {
  constexpr int kRecords = 50, kSize = 64;
  const int tables[] = {0, 1, 300, 301};
  {
    TableContext t;
    for (int table : tables)
      for (int i = 0; i < kRecords; ++i) {
        std::string r = record(kSize, '\0');
        ASSERT_EQ(RECTABLE_c_grava(t.get(), table, i, r.data(), kSize), 0);
      }
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TableContext t;
    for (unsigned gen = 1;; ++gen)
      for (int table : tables)
        for (int i = 0; i < kRecords; ++i) {
          std::string r = record(kSize, static_cast<char>(gen % 256));
          RECTABLE_c_grava(t.get(), table, i, r.data(), kSize);
        }
  }
  ::usleep(300000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  TableContext t;
  for (int table : tables) {
    SCOPED_TRACE(table);
    std::string buf(kSize, '\0');
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_EQ(RECTABLE_c_le(t.get(), table, i, buf.data(), kSize), 0) << i;
      EXPECT_EQ(buf, record(kSize, buf[0])) << i;
    }
    EXPECT_EQ(RECTABLE_c_le(t.get(), table, kRecords, buf.data(), kSize), RECTABLE_FIM);
  }
}

// A grouped failure runs once more after every slot was closed; a direct
// failure is not retried.
TEST(Rectable, GroupedFailuresRetriedOnce) {
  ::mkdir("TBA300.1VN", 0777);  // exists, but cannot be opened as a file
  ::mkdir("TBA003.1VN", 0777);
  TableContext t;
  std::string buf(40, '\xAA');
  EXPECT_EQ(RECTABLE_c_le(t.get(), 300, 2, buf.data(), 40), RECTABLE_ERRO);
  EXPECT_EQ(buf, record(40, '\0'));
  EXPECT_EQ(t.count("falha em fopen(r+),tent=1,errno="), 2);
  EXPECT_EQ(t.count("RECTABLE_Nc_le(300,2,\"TBA\",\".1VN\"):falha de novo(40)=1"), 1);
  EXPECT_EQ(t.count("RECTABLE_Nc_le(300,2,\"TBA\",\".1VN\"):falha retentou(40)=1"), 1);
  EXPECT_EQ(RECTABLE_c_grava(t.get(), 300, 0, buf.data(), 40), RECTABLE_ERRO);
  EXPECT_EQ(t.count("RECTABLE_c_grava(300,0,\"TBA\",\".1VN\"):falha retentou(40)=1"), 1);

  t.notices.clear();
  EXPECT_EQ(RECTABLE_c_le(t.get(), 3, 0, buf.data(), 40), RECTABLE_ERRO);
  EXPECT_EQ(t.notices.size(), 1u);
  EXPECT_EQ(t.count("Nc_abre(3,0,\"TBA\",\".1VN\"):falha em open(),errno=21["), 1);
}

// When the memory limit refuses a table its direct record, the table runs in
// grouped mode.
TEST(RectableDirect, RefusedRecordFallsBackToGrouped) {
  yvtest::write_file("RECTABLE.CFG", "KB_LIMITE=50\n");
  constexpr unsigned long kLimit = 200 * 1024;
  TableContext t;
  RECTABLE_Nc_ativa(t.get(), 1, 8, 1);
  const unsigned long record_cost = memory_of(stats(t.get(), 3)).first - 1632;
  // One cached record of table 2 leaves less room than a direct record needs.
  const unsigned long room = kLimit - 1632 - record_cost;
  const int size = static_cast<int>(room - 2 * record_cost - 8);
  yvtest::write_file("TBA002.1VN", record(size, 'g'));
  std::string buf(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(RECTABLE_Nc_le(t.get(), 2, 0, buf.data(), size, 1), 0);
  EXPECT_EQ(memory_of(stats(t.get(), 3)).first, kLimit - record_cost + 1);

  std::string small(4, '\0');
  EXPECT_EQ(RECTABLE_c_le(t.get(), 3, 0, small.data(), 4), RECTABLE_FIM);
  EXPECT_TRUE(t->slots[0].aberto);
  EXPECT_EQ(+t->slots[0].tabela, 3);
}

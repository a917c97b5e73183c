// Table files beneath the power-loss layer (testing/powerloss), in direct
// and grouped mode: records written in place (within one sector and across
// two), appended, cut at every write and sync, with each failing in each
// way, and the writer killed at each write with part of it made. After a
// restart each record reads as its value before the write or after it,
// never a mix of the two; every write answered 0 is there.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "powerloss.hpp"
#include "powerloss_crash.hpp"
#include "rectable.h"
#include "rectable_fixture.hpp"
#include "yvtest.hpp"

namespace {

// Records of 100 bytes: record 5 (bytes 500 to 599) and record 10 lie
// across a sector boundary, records 1 and 9 within one sector.
constexpr int kTam = 100;
constexpr int kAntes = 8;

std::string valor(char c, int i) { return std::string(kTam, static_cast<char>(c + i)); }

using Tabela = std::vector<std::optional<std::string>>;  // absent: beyond the file's records

struct Escrita {
  int indice;
  char c;
};
const std::vector<Escrita> kEscritas = {{5, 'A'}, {1, 'B'}, {9, 'C'}, {10, 'D'}, {5, 'E'}};

Tabela inicial() {
  Tabela t;
  for (int i = 0; i < kAntes; ++i) t.push_back(valor('a', i));
  return t;
}

// The table after the first n writes.
Tabela depois_de(size_t n) {
  Tabela t = inicial();
  for (size_t k = 0; k < n; ++k) {
    const Escrita& e = kEscritas[k];
    // A record past the end fills the gap with zero records.
    if (t.size() <= static_cast<size_t>(e.indice)) t.resize(static_cast<size_t>(e.indice) + 1, std::string(kTam, '\0'));
    t[static_cast<size_t>(e.indice)] = valor(e.c, e.indice);
  }
  return t;
}

class RectableEnergia : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    ::mkdir("t", 0777);
    yvtest::TableContext c(flags());
    c->diretorio = diretorio;
    for (int i = 0; i < kAntes; ++i) ASSERT_EQ(RECTABLE_c_grava(c.get(), tabela(), i, valor('a', i).data(), kTam), 0);
  }
  uint8_t flags() const { return GetParam(); }
  // Grouped mode serves the tables past 199 too; direct mode table 1.
  int tabela() const { return (flags() & RECTABLE_FLAG_SEM_DIRETO) ? 300 : 1; }

  int grava(RECTABLE_contexto* c, const Escrita& e) {
    return RECTABLE_c_grava(c, tabela(), e.indice, valor(e.c, e.indice).data(), kTam);
  }
  // Every record, read by a context of its own (a restart).
  Tabela le() {
    yvtest::TableContext c(flags());
    c->diretorio = diretorio;
    Tabela t;
    std::string buf(kTam, '\0');
    for (int i = 0; i < 12; ++i) {
      const int r = RECTABLE_c_le(c.get(), tabela(), i, buf.data(), kTam);
      EXPECT_TRUE(r == RECTABLE_OK || r == RECTABLE_FIM) << "record " << i << ": " << r;
      if (r != RECTABLE_OK) break;
      t.push_back(buf);
    }
    return t;
  }
  // Each record as after `feitas` writes, or, the write in progress, after
  // one more.
  void confere(size_t feitas) {
    const Tabela lido = le();
    const Tabela a = depois_de(feitas), b = depois_de(std::min(feitas + 1, kEscritas.size()));
    for (size_t i = 0; i < std::max({lido.size(), a.size(), b.size()}); ++i) {
      const auto em = [i](const Tabela& t) { return i < t.size() ? t[i] : std::nullopt; };
      EXPECT_TRUE(em(lido) == em(a) || em(lido) == em(b))
          << "record " << i << " is " << (em(lido) ? em(lido)->substr(0, 1) + "... of " + std::to_string(em(lido)->size())
                                                  : std::string("absent"));
    }
  }

  char diretorio[3] = "t/";
};

}  // namespace

// The writes in a row, a cut before each record of them: every write
// answered 0 before the cut is there, the one in progress old or new.
TEST_P(RectableEnergia, ACutLeavesEveryRecordOldOrNew) {
  yvtest::TableContext c(flags());
  c->diretorio = diretorio;
  std::vector<std::function<int()>> gravas;
  for (const Escrita& e : kEscritas) gravas.push_back([this, &c, e] { return grava(c.get(), e); });
  powerloss::corta_em_cada_registro({"t"}, gravas, [&](const powerloss::Corte& corte) {
    for (int r : corte.respostas) ASSERT_EQ(r, RECTABLE_OK);
    confere(corte.respostas.size());
  });
}

// A record across two sectors, with each write and sync failing in each
// way, then written again; and the writer killed at each of its writes,
// with part of the record written: the record is old or new, new once a
// write of it answered 0.
TEST_P(RectableEnergia, AFailedOrKilledWriteLeavesTheRecordOldOrNew) {
  const auto confere = [this](const powerloss::Corte& corte) {
    bool feita = false;
    for (int r : corte.respostas) feita = feita || r == RECTABLE_OK;
    this->confere(feita ? 1 : 0);
    if (feita) {
      EXPECT_EQ(le().at(5), valor('A', 5));
    }
  };
  const auto grava_uma = [this] {
    yvtest::TableContext c(flags());
    c->diretorio = diretorio;
    return grava(c.get(), kEscritas[0]);
  };
  powerloss::falha_em_cada_registro({"t"}, grava_uma, confere);
  powerloss::mata_e_falha_em_cada_escrita({"t"}, grava_uma, confere);
}

INSTANTIATE_TEST_SUITE_P(Modes, RectableEnergia, ::testing::Values(uint8_t{0}, uint8_t{RECTABLE_FLAG_SEM_DIRETO}),
                         [](const ::testing::TestParamInfo<uint8_t>& i) {
                           return std::string(i.param == 0 ? "Direct" : "Grouped");
                         });

// A grouped write that gives up its sync (flag 0x02), by a context that
// had the table open before another's write left its announcement (that
// write's table write or sync failed), still goes through the
// announcement: the next open must not put the earlier bytes back over it.
// Each record of the failing write failing in turn.
TEST(RectableEnergiaSemSync, AWriteWithoutSyncIsNeverUndoneByAnEarlierAnnouncement) {
  constexpr int kTabela = 300;
  char diretorio[3] = "t/";
  for (long f = 0;; ++f) {
    SCOPED_TRACE(testing::Message() << "record " << f << " of the failing write fails");
    std::filesystem::remove_all("t");
    ::mkdir("t", 0777);
    {
      yvtest::TableContext c(RECTABLE_FLAG_SEM_DIRETO);
      c->diretorio = diretorio;
      for (int i = 0; i < kAntes; ++i) ASSERT_EQ(RECTABLE_c_grava(c.get(), kTabela, i, valor('a', i).data(), kTam), 0);
    }
    // Open before the failure: its table is not opened again.
    yvtest::TableContext sem_sync(RECTABLE_FLAG_SEM_DIRETO | RECTABLE_FLAG_SEM_SYNC);
    sem_sync->diretorio = diretorio;
    ASSERT_EQ(RECTABLE_c_grava(sem_sync.get(), kTabela, 1, valor('z', 1).data(), kTam), RECTABLE_OK);
    powerloss::Gravador g;
    powerloss::Gravador* antes = powerloss::g_gravador;
    powerloss::g_gravador = &g;
    g.falha = {f, EIO};
    g.inicia("t");
    int primeira;
    {
      yvtest::TableContext c(RECTABLE_FLAG_SEM_DIRETO);
      c->diretorio = diretorio;
      primeira = RECTABLE_c_grava(c.get(), kTabela, 5, valor('A', 5).data(), kTam);
    }
    const bool falhou = static_cast<long>(g.registros.size()) > f;
    g.falha = {};
    const int segunda = RECTABLE_c_grava(sem_sync.get(), kTabela, 5, valor('E', 5).data(), kTam);
    RECTABLE_c_encerra(sem_sync.get());
    g.para();
    powerloss::g_gravador = antes;
    ASSERT_EQ(segunda, RECTABLE_OK);
    yvtest::TableContext c(RECTABLE_FLAG_SEM_DIRETO);
    c->diretorio = diretorio;
    std::string buf(kTam, '\0');
    ASSERT_EQ(RECTABLE_c_le(c.get(), kTabela, 5, buf.data(), kTam), RECTABLE_OK);
    EXPECT_EQ(buf, valor('E', 5)) << "the failing write answered " << primeira;
    if (!falhou) break;
  }
}

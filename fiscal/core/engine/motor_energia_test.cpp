// Power cuts, failing disks and unreadable files in the middle of a fiscal
// day: the fixture (motor_energia_teste.hpp) records what reaches the state
// directory and rebuilds it as the disk holds it after a cut at each record;
// here the day, the restart count and the intervention commands go through
// it, and loads and commands meet read errors.
#include "motor_energia_teste.hpp"

namespace {

using namespace motor_energia;

TEST_F(MotorEnergiaDia, PowerCutAtEachRecordOfADay) {
  ASSERT_NO_FATAL_FAILURE(referencia(kDia));
  corta_em_cada_registro(kDia, {0, 1, 2, 3});
}

// What a day costs the disk: one sync for each command that changes the
// working memory (its slot), none for one that does not, no sync of the
// folder (no name is made); the Z syncs its fiscal-memory writes too.
TEST_F(MotorEnergiaDia, OneSyncForEachChangingCommand) {
  ASSERT_NO_FATAL_FAILURE(referencia(kDia));
  for (size_t i = 0; i < kDia.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "command " << i << " (0x" << std::hex << kDia[i].codigo << ")");
    int sincronias = 0, pastas = 0;
    for (size_t k = i == 0 ? 0 : fins[i - 1]; k < fins[i]; ++k) {
      sincronias += gravador.registros[k].tipo == motor_disco::Registro::Sincroniza;
      pastas += gravador.registros[k].tipo == motor_disco::Registro::SincronizaPasta;
    }
    EXPECT_EQ(pastas, 0);
    if (kDia[i].codigo == 0x34)
      EXPECT_GT(sincronias, 1);
    else
      EXPECT_EQ(sincronias, motor_comando_altera_mt(kDia[i].codigo) ? 1 : 0);
  }
}

// One test for each way of failing, so that they run side by side.
class MotorEnergiaDiaErro : public MotorEnergiaDia, public testing::WithParamInterface<Modo> {};

TEST_P(MotorEnergiaDiaErro, DiskErrorAtEachWriteAndSyncOfADay) {
  ASSERT_NO_FATAL_FAILURE(referencia(kDia));
  falha_em_cada_registro(kDia, SIZE_MAX, {GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Erros, MotorEnergiaDiaErro, testing::Values(kEio, kEnospc, kCurta, kDescarta),
                         [](const testing::TestParamInfo<Modo>& i) {
                           return std::string(i.param.curta      ? "ShortWrite"
                                              : i.param.descarta ? "DroppedSync"
                                              : i.param.erro == EIO ? "EIO"
                                                                    : "ENOSPC");
                         });

// A load that cannot read a file never starts on less than the disk holds
// and never writes an older state over it: at the end of the day; with file
// 8 left behind the newest slot (its unsynced writes lost); and with a Z the
// working memory holds and the fiscal memory lacks (a cut between them).
TEST_F(MotorEnergiaDia, ReadErrorsAtLoadNeverRollBack) {
  ASSERT_NO_FATAL_FAILURE(referencia(kDia));
  const size_t z = kDia.size() - 2;
  ASSERT_EQ(kDia[z].codigo, 0x34);
  struct Caso {
    const char* nome;
    size_t corte;
    std::function<void(const std::string&)> muda;
  };
  const Caso casos[] = {
      {"the end of the day", gravador.registros.size(), [](const std::string&) {}},
      {"file 8 left behind", gravador.registros.size(),
       [this](const std::string& p) { yvtest::write_file(p + "/Q47Q0008.XXX", estados[5].mt); }},
      // The Z's slot written and synced, nothing of it in the fiscal memory.
      {"a Z the fiscal memory lacks", fins[z - 1] + 2, [](const std::string&) {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string p = nova_pasta();
    gravador.monta(c.corte, 0, p);
    c.muda(p);
    // The truth: what a load finds with every read sound.
    const std::string sa = nova_pasta();
    fs::copy(p, sa);
    novo_processo();
    ASSERT_EQ(motor_carrega_estado(sa.c_str()), 1);
    const Estado verdade = estado(sa);
    EXPECT_TRUE(verdade == estados[z + 1] || verdade == estados.back()) << diferenca(verdade, estados.back());
    falha_de_leitura_em_cada_carga(p, verdade);
  }
}

// A load that finishes what the fiscal memory lacks (a Z, a restart count
// whose slot was synced when the power went) and meets a failing disk in
// those writes, or a look at the fiscal memory that fails: the command answers 10, and the counters read from the
// fiscal memory never undo what the working memory holds; once the disk
// takes writes, the next command, a restart and a power cut find it done
// once.
TEST_F(MotorEnergiaDia, FailingDiskAtTheLoadsOwnFinish) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::vector<Comando> seq;
    size_t comando;  // the command whose slot is on disk, its fiscal memory not
  };
  const Caso casos[] = {
      {"a Z", [] {}, kDia, kDia.size() - 2},
      {"a restart count",
       [this] {
         intervencao(true);
         ASSERT_EQ(cmd(0x30), MOTOR_OK);
         intervencao(false);
       },
       {{0x30, ""}, {0x31, ""}},
       0},
  };
  // The load's own records, and those of each run with a fault.
  motor_disco::Gravador g, h;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    motor_disco::g_gravador = &gravador;
    fs::remove_all("base");
    ASSERT_NO_FATAL_FAILURE(c.prepara());
    ASSERT_NO_FATAL_FAILURE(referencia(c.seq));
    const std::string p = nova_pasta();
    gravador.monta((c.comando == 0 ? 0 : fins[c.comando - 1]) + 2, 0, p);
    motor_disco::g_gravador = &g;
    const std::string r = nova_pasta();
    fs::copy(p, r);
    g.falha_olhar = {"Q47Q0006.XXX", LONG_MAX};  // counted, none failing
    g.inicia(r);
    novo_processo();
    ASSERT_EQ(motor_carrega_estado(r.c_str()), 1);
    g.para();
    const Estado verdade = estado(r);
    ASSERT_TRUE(verdade == estados[c.comando + 1]) << diferenca(verdade, estados[c.comando + 1]);
    // Each write, sync or creation in each way, and each look at the
    // fiscal memory (a stat answering EIO).
    struct Falha {
      std::string nome;
      motor_disco::Falha escrita;
      motor_disco::FalhaLeitura olhar;
    };
    std::vector<Falha> falhas;
    for (long f : g.que_podem_falhar())
      for (const Modo& modo : {kEio, kEnospc, kCurta, kDescarta}) {
        const motor_disco::Registro::Tipo tipo = g.registros[static_cast<size_t>(f)].tipo;
        if ((modo.curta && tipo != motor_disco::Registro::Escreve) ||
            (modo.descarta && tipo != motor_disco::Registro::Sincroniza))
          continue;
        falhas.push_back({"record " + std::to_string(f) + " fails: " + modo.nome,
                          {f, modo.erro, modo.curta, modo.descarta}, {}});
      }
    ASSERT_GT(g.olhares(), 0);
    for (long k = 1; k <= g.olhares(); ++k)
      falhas.push_back({"look " + std::to_string(k) + " at the fiscal memory fails", {}, {"Q47Q0006.XXX", k}});
    for (const Falha& falha : falhas) {
      SCOPED_TRACE(falha.nome);
      const std::string d = nova_pasta();
      fs::copy(p, d);
      motor_disco::g_gravador = &h;
      h.falha = falha.escrita;
      h.falha_olhar = falha.olhar;
      h.inicia(d);
      novo_processo();
      const int a = em(d, {0x30, ""});
      if (a != MOTOR_OK) {
        EXPECT_EQ(a, MOTOR_MF_FALHA);
      }
      h.falha = {};
      h.falha_olhar = {};
      EXPECT_EQ(em(d, {0x30, ""}), MOTOR_OK);
      EXPECT_TRUE(estado(d) == verdade) << diferenca(estado(d), verdade);
      h.para();
      for (unsigned s : {0u, kTudo}) {
        SCOPED_TRACE(s == 0 ? "then a power cut" : "then a restart");
        const std::string e = nova_pasta();
        h.monta(h.registros.size(), s, e);
        novo_processo();
        ASSERT_EQ(motor_carrega_estado(e.c_str()), 1);
        EXPECT_TRUE(estado(e) == verdade) << diferenca(estado(e), verdade);
        fs::remove_all(e);
      }
      fs::remove_all(d);
    }
    fs::remove_all(p);
    fs::remove_all(r);
  }
  motor_disco::g_gravador = &gravador;
}

TEST_F(MotorEnergiaDia, ReadErrorsWhileCommandsRun) {
  ASSERT_NO_FATAL_FAILURE(referencia(kDia));
  falha_de_leitura_em_cada_comando(kDia);
}

// A flag file that cannot be looked at: through the day, and in technical
// intervention, where an intervention taken for ended would count a
// restart (and another when it really ends).
TEST_F(MotorEnergiaDia, FlagFilesThatCannotBeLookedAt) {
  ASSERT_NO_FATAL_FAILURE(referencia(kDia));
  falha_de_olhar_em_cada_comando(kDia);
  fs::remove_all("base");
  intervencao(true);
  ASSERT_EQ(cmd(0x30), MOTOR_OK);  // seen
  const std::vector<Comando> seq = {{0x30, ""}, {0x5A, "021500"}, {0x57, "P05VALE"}};
  ASSERT_NO_FATAL_FAILURE(referencia(seq));
  falha_de_olhar_em_cada_comando(seq);
}

// The restart count after a technical intervention, taken by the first
// command after it, then the day start.
TEST_F(MotorEnergiaDia, RestartCountAtEachRecord) {
  intervencao(true);
  ASSERT_EQ(cmd(0x30), MOTOR_OK);  // seen: the restart is due once it ends
  intervencao(false);
  const std::vector<Comando> seq = {{0x30, ""}, {0x31, ""}};
  ASSERT_NO_FATAL_FAILURE(referencia(seq));
  corta_em_cada_registro(seq, {0, 1, 2, 3});
  falha_em_cada_registro(seq, 0);
}

// The intervention commands that write the fiscal memory: numbering on a
// formatted fiscal memory, taxpayer registration, recorded reset; each
// followed by a command, which finishes what they left to finish.
TEST_F(MotorEnergia, InterventionCommandsAtEachRecord) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::vector<Comando> seq;
  };
  const Caso casos[] = {
      {"numbering",
       [this] {
         ASSERT_EQ(motor_arq_cria("ecf", MOTOR_ARQ_MF, MOTOR_TAM_MF, 0xFF), 0);
         ASSERT_EQ(motor_arq_cria("ecf", MOTOR_ARQ_MT, MOTOR_TAM_MT, 0), 0);
         motor_arq_cria_sinalizador("ecf", MOTOR_ARQ_INICIADO);
         intervencao(true);
         ASSERT_EQ(cmd(0x32), MOTOR_OK);
         ASSERT_EQ(cmd(0x44), MOTOR_OK);
       },
       {{0x45, "1234567A"}, {0x30, ""}}},
      {"taxpayer registration and recorded reset",
       [this] {
         cria();
         intervencao(true);
         ASSERT_EQ(cmd(0x32), MOTOR_OK);
       },
       {{0x46, ""}, {0x4C, ""}, {0x30, ""}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all("ecf");
    fs::remove_all("base");
    ::mkdir("ecf", 0755);
    yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste);
    novo_processo();
    ASSERT_NO_FATAL_FAILURE(c.prepara());
    ASSERT_NO_FATAL_FAILURE(referencia(c.seq));
    corta_em_cada_registro(c.seq, {0, 1, 2, 3});
    falha_em_cada_registro(c.seq);
  }
}

}  // namespace

// The set-up tool beneath the engine's power-loss layer, run in this
// process: a disk that fails at any of its writes, syncs or creations
// leaves no printer the engine starts on, with a clear message and a
// non-zero exit; the names it makes (the folder, the memories, the flag
// files) survive a power cut on a file system that keeps a name only once
// its folder is synced, so that a day answered on it survives one too.
#include <string>
#include <vector>

#include "fpsetup.hpp"
#include "motor_energia_teste.hpp"

namespace {

using namespace motor_energia;

class FpsetupEnergia : public MotorEnergia {
 protected:
  void SetUp() override {
    MotorEnergia::SetUp();
    yvtest::write_file("prog.txt", "T00=18,00\nP01=|DINHEIRO\nP03=|CARTAO\n");
  }
  // fpsetup on a folder, as its program runs it: the exit status, and what
  // it said on standard error.
  static int fpsetup(const std::string& pasta, std::string* erro = nullptr, const std::vector<std::string>& mais = {}) {
    std::vector<std::string> args = {"fpsetup",       pasta, "ECF=0001", "FABRICACAO=1234567A", "CABECALHO1=LOJA",
                                     "PROGRAMACAO=prog.txt"};
    args.insert(args.end(), mais.begin(), mais.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    novo_processo();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int r = fpsetup_executa(static_cast<int>(args.size()), argv.data());
    (void)testing::internal::GetCapturedStdout();
    const std::string e = testing::internal::GetCapturedStderr();
    if (erro != nullptr) *erro = e;
    return r;
  }
  // What a POS sees of the folder in a new process: the answer of a command
  // that changes nothing.
  int usa(const std::string& pasta) {
    novo_processo();
    return em(pasta, {0x30, ""});
  }
};

// A write, sync or creation of the set-up that fails (ENOSPC, a short write
// then ENOSPC, EIO): fpsetup either did not need it (exit 0, and the printer
// works, after a power cut too), or exits 1 saying so, leaving a folder the
// engine refuses, now and after a power cut; run again on a sound disk, it
// makes the printer.
TEST_F(FpsetupEnergia, FailingDiskAtEachWriteLeavesNoPrinter) {
  ::mkdir("ref", 0755);
  gravador.inicia("ref");
  ASSERT_EQ(fpsetup("ref"), 0);
  gravador.para();
  const motor_disco::Gravador referencia_gravada = gravador;
  const std::vector<long> onde = gravador.que_podem_falhar();
  // The 256-byte writes that fill the new memories are most of them: some.
  long enchimento = 0;
  for (long f : onde) {
    const motor_disco::Registro& reg = referencia_gravada.registros[static_cast<size_t>(f)];
    if (reg.tipo == motor_disco::Registro::Escreve && reg.dados.size() == 256 && enchimento++ % 97 != 0) continue;
    for (const Modo& modo : {kEnospc, kCurta, kEio}) {
      if (modo.curta && reg.tipo != motor_disco::Registro::Escreve) continue;
      SCOPED_TRACE(testing::Message() << "record " << f << " fails: " << modo.nome);
      const std::string d = nova_pasta();
      ::mkdir(d.c_str(), 0755);
      gravador.falha = {f, modo.erro, modo.curta, false};
      gravador.inicia(d);
      std::string erro;
      const int r = fpsetup(d, &erro);
      gravador.para();
      gravador.falha = {};
      const std::string cortada = nova_pasta();
      gravador.monta(gravador.registros.size(), 0, cortada);
      if (r == 0) {
        EXPECT_EQ(usa(d), MOTOR_OK);
        EXPECT_EQ(usa(cortada), MOTOR_OK) << "after a power cut";
      } else {
        EXPECT_EQ(r, 1);
        EXPECT_NE(erro.find("fpsetup: "), std::string::npos);
        EXPECT_NE(usa(d), MOTOR_OK);
        EXPECT_NE(usa(cortada), MOTOR_OK) << "after a power cut";
        EXPECT_EQ(fpsetup(d), 0) << "run again";
        EXPECT_EQ(usa(d), MOTOR_OK) << "run again";
      }
      fs::remove_all(d);
      fs::remove_all(cortada);
    }
  }
  gravador = referencia_gravada;
}

// The set-up, then a day (start, a sale, its closing, the Z, summer time
// on and off), recorded: a power cut at any record after fpsetup answered,
// with the names no folder sync followed lost, leaves a printer that
// answers, in the state of the last command answered or the one after it.
TEST_F(FpsetupEnergia, NamesSurviveAPowerCutAfterTheSetUp) {
  const std::vector<Comando> dia = {
      {0x31, ""},
      {0x38, ""},
      {0x3B, linha("PAO", "2,50", 'F', '#')},
      {0x39, ""},
      {0x34, ""},
      {0x5C, "1"},
      {0x5C, "0"},
  };
  ::mkdir("ecf", 0755);
  gravador.inicia("ecf");
  ASSERT_EQ(fpsetup("ecf"), 0);
  const size_t fim_setup = gravador.registros.size();
  novo_processo();
  ASSERT_EQ(motor_carrega_estado("ecf"), 1);
  estados.assign(1, estado("ecf"));
  fins.assign(1, gravador.registros.size());
  for (const Comando& c : dia) {
    ASSERT_EQ(em("ecf", c), MOTOR_OK) << std::hex << c.codigo;
    estados.push_back(estado("ecf"));
    fins.push_back(gravador.registros.size());
  }
  gravador.para();
  for (size_t k = fim_setup; k <= gravador.registros.size(); ++k) {
    size_t respondidos = 0;
    while (respondidos + 1 < fins.size() && fins[respondidos + 1] <= k) ++respondidos;
    for (unsigned s : {kNomes, 0u}) {
      SCOPED_TRACE(testing::Message() << "cut before record " << k << ", " << respondidos << " commands answered"
                                      << (s == kNomes ? ", names unsynced lost" : ""));
      const std::string c = nova_pasta();
      gravador.monta(k, s, c);
      ASSERT_EQ(usa(c), MOTOR_OK);
      const Estado e = estado(c);
      EXPECT_TRUE(e == estados[respondidos] || (respondidos + 1 < estados.size() && e == estados[respondidos + 1]))
          << diferenca(e, estados[respondidos]);
      fs::remove_all(c);
    }
  }
}

// What fpsetup cannot read of a printer it finds (whether its flag 9 is
// there, the identity) stops it before it changes anything: a printer whose
// flag 9 could not be looked at is never taken for a new one and made anew.
TEST_F(FpsetupEnergia, WhatCannotBeReadStopsItBeforeAnyChange) {
  ::mkdir("ecf", 0755);
  ASSERT_EQ(fpsetup("ecf"), 0);
  ASSERT_EQ(usa("ecf"), MOTOR_OK);
  ASSERT_EQ(em("ecf", {0x31, ""}), MOTOR_OK);
  const Estado dia = estado("ecf");
  struct Caso {
    const char* nome;
    motor_disco::FalhaLeitura olhar, leitura;
  };
  const Caso casos[] = {
      {"one look at flag 9 fails", {"Q47Q0009.XXX", 1}, {}},
      {"every look at flag 9 fails", {"Q47Q0009.XXX", 0, true}, {}},
      {"every read of the identity fails", {}, {MOTOR_ARQ_IDENTIDADE, 0, true}},
      {"the read of the identity ends early", {}, {MOTOR_ARQ_IDENTIDADE, 0, true, EIO, true}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string d = nova_pasta();
    fs::copy("ecf", d);
    gravador.falha_olhar = c.olhar;
    gravador.falha_leitura = c.leitura;
    gravador.inicia(d);
    std::string erro;
    EXPECT_EQ(fpsetup(d, &erro), 1);
    gravador.para();
    gravador.falha_olhar = {};
    gravador.falha_leitura = {};
    EXPECT_NE(erro.find("fpsetup: cannot"), std::string::npos) << erro;
    EXPECT_EQ(usa(d), MOTOR_OK);
    EXPECT_TRUE(estado(d) == dia) << diferenca(estado(d), dia);
    fs::remove_all(d);
  }
}

// A counter of the programming file that the fiscal memory does not take
// (CRZ, written there) fails the set-up, which then leaves no printer; run
// again on a sound disk, the counter is there.
TEST_F(FpsetupEnergia, ACounterTheFiscalMemoryRefusesFailsTheSetUp) {
  yvtest::write_file("prog.txt", "T00=18,00\nP01=|DINHEIRO\n0400_CRZ=0005\n");
  ::mkdir("ref", 0755);
  gravador.inicia("ref");
  ASSERT_EQ(fpsetup("ref", nullptr, {"CONTADORES"}), 0);
  gravador.para();
  ASSERT_EQ(usa("ref"), MOTOR_OK);
  ASSERT_EQ(motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR), 5);
  long crz = -1;  // the write of the CRZ counter
  for (size_t i = 0; i < gravador.registros.size(); ++i) {
    const motor_disco::Registro& r = gravador.registros[i];
    if (r.tipo == motor_disco::Registro::Escreve && r.offset == MOTOR_MF_LINHA_CRZ * 16 &&
        r.dados.size() == MOTOR_MF_TAM_CONTADOR)
      crz = static_cast<long>(i);
  }
  ASSERT_GE(crz, 0);
  for (const Modo& modo : {kEnospc, kCurta, kEio}) {
    SCOPED_TRACE(modo.nome);
    const std::string d = nova_pasta();
    ::mkdir(d.c_str(), 0755);
    gravador.falha = {crz, modo.erro, modo.curta, false};
    gravador.inicia(d);
    std::string erro;
    EXPECT_EQ(fpsetup(d, &erro, {"CONTADORES"}), 1);
    gravador.para();
    gravador.falha = {};
    EXPECT_NE(erro.find("fpsetup: applying the programming failed"), std::string::npos) << erro;
    EXPECT_NE(usa(d), MOTOR_OK);
    EXPECT_EQ(fpsetup(d, nullptr, {"CONTADORES"}), 0) << "run again";
    EXPECT_EQ(usa(d), MOTOR_OK);
    EXPECT_EQ(motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR), 5);
    fs::remove_all(d);
  }
}

// Every folder fpsetup makes is followed by a sync of the folder holding it.
TEST_F(FpsetupEnergia, EveryFolderMadeIsSyncedIntoItsParent) {
  motor_escritas::pastas.clear();
  motor_escritas::anota_pastas = true;
  const int r = fpsetup("a/b/ecf");
  motor_escritas::anota_pastas = false;
  ASSERT_EQ(r, 0);
  int feitas = 0;
  for (size_t i = 0; i < motor_escritas::pastas.size(); ++i) {
    const auto& [tipo, caminho] = motor_escritas::pastas[i];
    if (tipo != 'm') continue;
    ++feitas;
    const std::string pai = fs::path(caminho).parent_path().string();
    bool sincronizada = false;
    for (size_t j = i + 1; j < motor_escritas::pastas.size() && !sincronizada; ++j)
      sincronizada = motor_escritas::pastas[j] == std::pair<char, std::string>('s', pai);
    EXPECT_TRUE(sincronizada) << caminho << " made, " << pai << " never synced after it";
  }
  EXPECT_EQ(feitas, 3);
}

}  // namespace

// Crashes in the middle of a fiscal day: a child process runs the day and
// dies at one of its writes (before it, or with only part of it written);
// the restart must find the working memory as the last answered command
// left it or as the command in progress would have, never torn and never
// behind, and the fiscal memory level with it (a Z counted once, with its
// day record and its event, or not at all), for every write of the day.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "motor_escritas_teste.hpp"
#include "motor_teste.hpp"

namespace fs = std::filesystem;

namespace {

volatile int* g_respondidos = nullptr;  // commands answered, in shared memory

// Where a write cut part way stops: half of a short write, and for a
// working-memory image a cut among the counters, totals and items, where
// two images differ, moving with each write.
size_t corte(size_t n, long k) { return n > 4400 ? 1176 + static_cast<size_t>(k * 997 % 3200) : n / 2; }

}  // namespace

// The engine keeps tick readings in the working memory; a tick that stands
// still makes the images of two runs of the day comparable byte for byte.
extern "C" int64_t RTCLOCK_ticks(void) { return 1000; }

namespace {

// A day: start, a sale of three items with a discount, payment and closing,
// an X reading and the Z.
const std::vector<Comando>& dia() {
  static const std::vector<Comando> d = {
      {0x31, ""},
      {0x38, ""},
      {0x3B, linha("    AGUA T18.00%", "1,00", 'T', '#')},
      {0x3B, linha("PAO", "2,50", 'F', '#')},
      {0x3B, linha("SAL", "1,50", 'I', '#')},
      {0x3C, linha("desconto", "0,50", 'I')},
      {0x4F, ""},
      {0x69, linha("01", "10,00")},
      {0x6A, ""},
      {0x39, ""},
      {0x33, ""},
      {0x34, ""},
  };
  return d;
}

// What the fiscal memory holds of the Z reductions: CRZ, and the day record
// of each Z event (in the order of the events).
struct Reducoes {
  int crz = -1;
  std::vector<int> numeros;          // CRZ of each Z event
  std::vector<std::string> registros;  // its day record, as read back
  bool operator==(const Reducoes&) const = default;
};

void PrintTo(const Reducoes& r, std::ostream* os) {
  *os << "CRZ " << r.crz << ", Z events of CRZ";
  for (int n : r.numeros) *os << ' ' << n;
}

Reducoes le_reducoes() {
  Reducoes r;
  r.crz = motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR);
  for (int i = 0; i < MOTOR_MF_EVENTOS_N; ++i) {
    motor_evento_mf ev;
    if (motor_mf_le_evento(i, &ev) != MOTOR_OK || ev.data[0] == 0xFF) break;
    if ((ev.tipo & 0xF8) != MOTOR_EVT_REDUCAO_Z) continue;
    motor_movimento_mf mov;
    r.numeros.push_back(motor_bcd2_para_int(ev.crz));
    r.registros.push_back(motor_mf_le_movimento(&ev, &mov) == MOTOR_OK
                              ? std::string(reinterpret_cast<const char*>(&mov), sizeof mov)
                              : std::string("unreadable"));
  }
  return r;
}

// Counters against records: every Z counted has its event and its day
// record, one each, numbered 1 to CRZ.
void confere_contagem(const Reducoes& r) {
  std::vector<int> esperado;
  for (int n = 1; n <= r.crz; ++n) esperado.push_back(n);
  EXPECT_EQ(r.numeros, esperado) << "CRZ " << r.crz;
}

class MotorQueda : public MotorTeste {
 protected:
  void SetUp() override {
    MotorTeste::SetUp();
    cria();
    motor_prog_grava(MOTOR_PROG_ALIQUOTA, 0, "1800");
    motor_prog_grava(MOTOR_PROG_PAGAMENTO, 0, "DINHEIRO");
    motor_atualiza_checksum();
    ASSERT_EQ(motor_salva_mt(), 0);
    fs::copy("ecf", "inicial");
    void* m = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    g_respondidos = static_cast<volatile int*>(m);
    referencia();
  }
  void TearDown() override {
    ::munmap(const_cast<int*>(g_respondidos), sizeof(int));
    MotorTeste::TearDown();
  }

  // An image of the working memory without the mark of a fiscal-memory
  // finish pending, which is the engine's note: a Z writes it set, then clear.
  static std::string sem_marca(std::string mt) {
    if (mt.size() == static_cast<size_t>(MOTOR_TAM_MT)) mt[offsetof(motor_memoria_trabalho, mf_pendente)] = 0;
    return mt;
  }

  // A process starting afresh on a copy of the state before the day.
  void reinicia(bool copia) {
    if (copia) {
      fs::remove_all("ecf");
      fs::copy("inicial", "ecf");
    }
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    motor_id = {};
  }

  // The day without a crash: what file 8 is after each command (index 0:
  // before the day), how many writes it makes, and its Z in the fiscal memory.
  void referencia() {
    reinicia(true);
    imagens.assign(1, sem_marca(yvtest::read_file("ecf/Q47Q0008.XXX")));
    motor_escritas::contagem_propria = 0;
    motor_escritas::armado = true;
    for (const Comando& c : dia()) {
      ASSERT_EQ(cmd(c.codigo, c.texto.c_str()), MOTOR_OK) << c.codigo;
      motor_escritas::armado = false;
      imagens.push_back(sem_marca(yvtest::read_file("ecf/Q47Q0008.XXX")));
      motor_escritas::armado = true;
    }
    motor_escritas::armado = false;
    total = motor_escritas::contagem_propria;
    ASSERT_GT(total, 20);
    std::strcpy(motor_ctx.diretorio_carregado, "ecf");
    dia_feito = le_reducoes();
    ASSERT_EQ(dia_feito.crz, 1);
    confere_contagem(dia_feito);
  }

  // The day in a child that dies at write k; then the restart is checked
  // against the commands the child answered.
  void queda(long k, bool metade) {
    SCOPED_TRACE(testing::Message() << "write " << k << (metade ? " cut part way" : ""));
    reinicia(true);
    *g_respondidos = 0;
    const pid_t filho = ::fork();
    if (filho == 0) {
      motor_escritas::contagem_propria = 0;
      motor_escritas::morre = k;
      motor_escritas::metade = metade;
      motor_escritas::parte = corte;
      motor_escritas::armado = true;
      for (const Comando& c : dia()) {
        if (cmd(c.codigo, c.texto.c_str()) != MOTOR_OK) ::_exit(3);
        *g_respondidos = *g_respondidos + 1;
      }
      ::_exit(0);
    }
    ASSERT_GT(filho, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not die: " << status;
    const int n = *g_respondidos;
    ASSERT_LT(n, static_cast<int>(dia().size())) << "the child did not die";

    reinicia(false);
    ASSERT_EQ(motor_le_mt("ecf"), 1);
    const bool pendente = motor_mt.mf_pendente != 0;
    const std::string agora = sem_marca(std::string(reinterpret_cast<const char*>(&motor_mt), MOTOR_TAM_MT));
    const bool antes = agora == imagens[static_cast<size_t>(n)];
    const bool depois = agora == imagens[static_cast<size_t>(n) + 1];
    EXPECT_TRUE(antes || depois) << "after " << n << " answered commands";
    // File 8 itself is level again with what the restart took.
    EXPECT_EQ(sem_marca(yvtest::read_file("ecf/Q47Q0008.XXX")), agora);
    // The load brings the fiscal memory level with the working memory: the
    // Z is there whole when the working memory holds it, else not at all.
    reinicia(false);
    ASSERT_EQ(cmd(0x51), MOTOR_OK);
    // (Unless it finished what the fiscal memory lacked: the cleared mark
    // then goes to disk with the command.)
    if (!pendente) {
      EXPECT_TRUE(sem_marca(yvtest::read_file("ecf/Q47Q0008.XXX")) == agora) << "the load changed file 8";
    }
    const Reducoes mf = le_reducoes();
    confere_contagem(mf);
    if (agora == imagens.back())
      EXPECT_EQ(mf, dia_feito);
    else
      EXPECT_EQ(mf.crz, 0);
    // And the printer goes on: the rest of the day from where it stands,
    // with its one Z; asked again, the Z is refused.
    for (size_t i = static_cast<size_t>(n) + (depois && !antes ? 1 : 0); i < dia().size(); ++i)
      EXPECT_EQ(cmd(dia()[i].codigo, dia()[i].texto.c_str()), MOTOR_OK) << "command " << i;
    EXPECT_EQ(cmd(0x34), MOTOR_NAO_PERMITIDO);
    EXPECT_EQ(le_reducoes(), dia_feito);
  }

  std::vector<std::string> imagens;
  Reducoes dia_feito;  // the fiscal memory after the day without a crash
  long total = 0;
};

TEST_F(MotorQueda, KilledBeforeEachWriteOfTheDay) {
  for (long k = 1; k <= total; ++k) queda(k, false);
}

TEST_F(MotorQueda, KilledWithEachWritePartWayDone) {
  for (long k = 1; k <= total; ++k) queda(k, true);
}

}  // namespace

namespace {

// The restart after a technical intervention, counted by the first command
// after it (CRO + 1 and an event of type 216), killed at each of its writes:
// after the restart it is counted once, never twice and never without its
// event.
class MotorReinicio : public MotorTeste {
 protected:
  void SetUp() override {
    MotorTeste::SetUp();
    cria();
    intervencao(true);
    ASSERT_EQ(cmd(0x30), MOTOR_OK);  // seen: the restart is due once it ends
    intervencao(false);
    fs::copy("ecf", "inicial");
    cro_inicial = cro();
    eventos_inicial = reinicios();
    motor_escritas::contagem_propria = 0;
    motor_escritas::armado = true;
    ASSERT_EQ(cmd(0x30), MOTOR_OK);
    motor_escritas::armado = false;
    total = motor_escritas::contagem_propria;
    ASSERT_EQ(cro(), cro_inicial + 1);
    ASSERT_EQ(reinicios().size(), eventos_inicial.size() + 1);
  }

  // The restart events of the fiscal memory, with the CRO each holds.
  std::vector<int> reinicios() {
    std::vector<int> r;
    for (int i = 0; i < MOTOR_MF_EVENTOS_N; ++i) {
      motor_evento_mf ev;
      if (motor_mf_le_evento(i, &ev) != MOTOR_OK || ev.data[0] == 0xFF) break;
      if (ev.tipo == MOTOR_EVT_REINICIO) r.push_back(motor_bcd2_para_int(ev.cro));
    }
    return r;
  }

  void queda(long k, bool metade) {
    SCOPED_TRACE(testing::Message() << "write " << k << " of " << total << (metade ? " cut part way" : ""));
    fs::remove_all("ecf");
    fs::copy("inicial", "ecf");
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    const pid_t filho = ::fork();
    if (filho == 0) {
      motor_escritas::contagem_propria = 0;
      motor_escritas::morre = k;
      motor_escritas::metade = metade;
      motor_escritas::armado = true;
      (void)cmd(0x30);
      ::_exit(0);
    }
    ASSERT_GT(filho, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not die: " << status;
    // Restarted: the load finishes or forgets the restart, the next command
    // counts it when it was forgotten, and a second one counts nothing.
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    for (int vez = 0; vez < 2; ++vez) {
      ASSERT_EQ(cmd(0x30), MOTOR_OK);
      EXPECT_EQ(cro(), cro_inicial + 1);
      std::vector<int> esperado = eventos_inicial;
      esperado.push_back(cro_inicial + 1);
      EXPECT_EQ(reinicios(), esperado);
    }
  }

  int cro_inicial = 0;
  std::vector<int> eventos_inicial;
  long total = 0;
};

TEST_F(MotorReinicio, KilledAtEachWriteOfTheRestartCount) {
  for (long k = 1; k <= total; ++k) {
    queda(k, false);
    queda(k, true);
  }
}

// The intervention commands that write the fiscal memory and reset the
// working memory (numbering, taxpayer registration, reset recorded), killed
// before and part-way through each of their writes: after the restart the
// fiscal memory and the working memory are both as before the command or
// both as after it, and the command asked again (twice) leaves them as
// after it, done once.
class MotorIntervencao : public MotorTeste {
 protected:
  struct Estado {
    std::string mf, mt;
    bool operator==(const Estado&) const = default;
  };
  // The mark of a fiscal-memory finish still pending is the engine's note.
  static Estado estado() {
    Estado e{yvtest::read_file("ecf/Q47Q0006.XXX"), yvtest::read_file("ecf/Q47Q0008.XXX")};
    if (e.mt.size() == static_cast<size_t>(MOTOR_TAM_MT)) e.mt[offsetof(motor_memoria_trabalho, mf_pendente)] = 0;
    return e;
  }
  // Where two states differ first, for the failure message.
  static std::string diferenca(const Estado& a, const Estado& b) {
    for (const auto& [x, y, nome] : {std::tuple{&a.mf, &b.mf, "MF"}, std::tuple{&a.mt, &b.mt, "MT"}}) {
      if (*x == *y) continue;
      size_t i = 0;
      while (i < x->size() && i < y->size() && (*x)[i] == (*y)[i]) ++i;
      return std::string(": ") + nome + " differs at " + std::to_string(i);
    }
    return "";
  }
  static void novo_processo() {
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    motor_id = {};
  }
  void restaura() {
    fs::remove_all("ecf");
    fs::copy("inicial", "ecf");
    novo_processo();
  }

  // Runs faz in a child that dies at write k (part-way when metade is set).
  static void morre_na_escrita(long k, bool metade, const std::function<void()>& faz) {
    const pid_t filho = ::fork();
    if (filho == 0) {
      motor_escritas::contagem_propria = 0;
      motor_escritas::morre = k;
      motor_escritas::metade = metade;
      motor_escritas::armado = true;
      faz();
      ::_exit(0);
    }
    ASSERT_GT(filho, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not die: " << status;
  }

  // repetido: the answer of the command asked again once it is done.
  void mata_em_cada_escrita(int codigo, const char* texto, int repetido) {
    fs::copy("ecf", "inicial");
    restaura();
    const Estado antes = estado();
    motor_escritas::contagem_propria = 0;
    motor_escritas::armado = true;
    ASSERT_EQ(cmd(codigo, texto), MOTOR_OK);
    motor_escritas::armado = false;
    const long total = motor_escritas::contagem_propria;
    const Estado depois = estado();
    ASSERT_NE(antes.mf, depois.mf);
    // Asked again: the fiscal memory as it was, the working memory as the
    // repeat leaves it (an intervention command marks the intervention seen).
    novo_processo();
    ASSERT_EQ(cmd(codigo, texto), repetido);
    const Estado repetido_estado = estado();
    ASSERT_EQ(repetido_estado.mf, depois.mf);
    restaura();
    for (long k = 1; k <= total; ++k) {
      for (bool metade : {false, true}) {
        SCOPED_TRACE(testing::Message() << "write " << k << " of " << total << (metade ? " cut part way" : ""));
        restaura();
        ASSERT_NO_FATAL_FAILURE(morre_na_escrita(k, metade, [&] { (void)cmd(codigo, texto); }));
        novo_processo();
        ASSERT_EQ(motor_carrega_estado("ecf"), 1);
        const Estado agora = estado();
        const bool feito = agora == depois;
        EXPECT_TRUE(feito || agora == antes) << "MF as before: " << (agora.mf == antes.mf)
                                             << ", as after: " << (agora.mf == depois.mf)
                                             << "; MT as before: " << (agora.mt == antes.mt)
                                             << ", as after: " << (agora.mt == depois.mt);
        for (int vez = 0; vez < 2; ++vez) {
          EXPECT_EQ(cmd(codigo, texto), feito || vez > 0 ? repetido : MOTOR_OK) << "asked again, time " << vez;
          const Estado e = estado();
          const Estado& esperado = feito || vez > 0 ? repetido_estado : depois;
          EXPECT_TRUE(e == esperado) << "asked again, time " << vez << diferenca(e, esperado);
          novo_processo();
        }
      }
    }
    // A write that fails instead: answered 0 only when done, and a restart
    // finds it done once or not at all.
    for (long k = 1; k <= total; ++k) {
      SCOPED_TRACE(testing::Message() << "write " << k << " of " << total << " fails");
      restaura();
      motor_escritas::contagem_propria = 0;
      motor_escritas::falha = k;
      motor_escritas::armado = true;
      const int r = cmd(codigo, texto);
      motor_escritas::armado = false;
      motor_escritas::falha = -1;
      EXPECT_TRUE(r == MOTOR_OK || r == MOTOR_MF_FALHA) << r;
      novo_processo();
      ASSERT_EQ(motor_carrega_estado("ecf"), 1);
      const Estado agora = estado();
      EXPECT_TRUE(agora == depois || (r != MOTOR_OK && agora == antes)) << "answered " << r << diferenca(agora, depois);
    }
  }
};

TEST_F(MotorIntervencao, NumberingKilledAtEachWrite) {
  ASSERT_EQ(motor_arq_cria("ecf", MOTOR_ARQ_MF, MOTOR_TAM_MF, 0xFF), 0);
  ASSERT_EQ(motor_arq_cria("ecf", MOTOR_ARQ_MT, MOTOR_TAM_MT, 0), 0);
  motor_arq_cria_sinalizador("ecf", MOTOR_ARQ_INICIADO);
  intervencao(true);
  ASSERT_EQ(cmd(0x32), MOTOR_OK);
  ASSERT_EQ(cmd(0x44), MOTOR_OK);
  mata_em_cada_escrita(0x45, "1234567A", MOTOR_MF_JA_NUMERADA);
}

TEST_F(MotorIntervencao, TaxpayerRegistrationKilledAtEachWrite) {
  cria();
  intervencao(true);
  ASSERT_EQ(cmd(0x32), MOTOR_OK);
  mata_em_cada_escrita(0x46, "", MOTOR_OK);
}

TEST_F(MotorIntervencao, RecordedResetKilledAtEachWrite) {
  cria();
  intervencao(true);
  ASSERT_EQ(cmd(0x32), MOTOR_OK);
  mata_em_cada_escrita(0x4C, "", MOTOR_OK);
}

// The creation of a state directory killed before and part-way through its
// writes: the directory is whole (flag 9 there, the memories as a creation
// that ran to its end makes them) or it answers 39 and a new creation makes
// it whole.
TEST_F(MotorIntervencao, CreationKilledAtItsWrites) {
  motor_escritas::contagem_propria = 0;
  motor_escritas::armado = true;
  ASSERT_EQ(motor_cria_memorias("ecf", "1234567A", 0), MOTOR_OK);
  motor_escritas::armado = false;
  const long total = motor_escritas::contagem_propria;
  const Estado feito = estado();
  fs::copy("ecf", "inicial");
  fs::remove("inicial/Q47Q0006.XXX");
  fs::remove("inicial/Q47Q0008.XXX");
  fs::remove("inicial/Q47Q0108.XXX");
  for (const char* f : {"Q47Q0002.XXX", "Q47Q0009.XXX"}) fs::remove(fs::path("inicial") / f);
  // Filling the fiscal memory and the working memory takes most writes;
  // some of them, and every write after them.
  const long preenchimento = (MOTOR_TAM_MF + MOTOR_TAM_MT) / 256;
  for (long k = 1; k <= total; ++k) {
    if (k < preenchimento && k % 211 != 1) continue;
    for (bool metade : {false, true}) {
      SCOPED_TRACE(testing::Message() << "write " << k << " of " << total << (metade ? " cut part way" : ""));
      restaura();
      ASSERT_NO_FATAL_FAILURE(morre_na_escrita(k, metade, [] { (void)motor_cria_memorias("ecf", "1234567A", 0); }));
      novo_processo();
      if (motor_arq_existe("ecf", MOTOR_ARQ_INICIADO)) {
        EXPECT_TRUE(estado() == feito) << diferenca(estado(), feito);
        continue;
      }
      EXPECT_EQ(cmd(0x30, "Z"), MOTOR_INDISPONIVEL);
      novo_processo();
      ASSERT_EQ(motor_cria_memorias("ecf", "1234567A", 0), MOTOR_OK);
      EXPECT_TRUE(estado() == feito) << diferenca(estado(), feito);
    }
  }
}

class MotorCarga : public MotorTeste {};

// What a load makes of file 8 beside its slots: missing, short, an older
// image or anything else (a write the disk lost or tore) gives way to the
// newest slot and is written level again; put in place with the slots
// removed, as a restore does, it becomes the first slot.
TEST_F(MotorCarga, FileEightAgainstItsSlots) {
  cria();
  motor_prog_grava(MOTOR_PROG_PAGAMENTO, 0, "DINHEIRO");
  motor_atualiza_checksum();
  ASSERT_EQ(motor_salva_mt(), 0);
  ASSERT_EQ(cmd(0x31), MOTOR_OK);
  const std::string velho = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(cmd(0x38), MOTOR_OK);
  const std::string novo = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_NE(velho, novo);
  std::string outro = novo;
  outro[5000] = 'x';  // an unused gap: the image stays valid
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string esperado;
  };
  const Caso casos[] = {
      {"missing", [] { ::unlink("ecf/Q47Q0008.XXX"); }, novo},
      {"short", [&] { yvtest::write_file("ecf/Q47Q0008.XXX", novo.substr(0, 100)); }, novo},
      {"older image", [&] { yvtest::write_file("ecf/Q47Q0008.XXX", velho); }, novo},
      {"another image", [&] { yvtest::write_file("ecf/Q47Q0008.XXX", outro); }, novo},
      {"torn between images", [&] {
         std::string t = novo;
         t.replace(1024, 512, velho.substr(1024, 512));
         yvtest::write_file("ecf/Q47Q0008.XXX", t);
       }, novo},
      {"restored with the slots removed", [&] {
         yvtest::write_file("ecf/Q47Q0008.XXX", outro);
         ::unlink("ecf/Q47Q0108.XXX");
       }, outro},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    yvtest::write_file("ecf/Q47Q0008.XXX", novo);
    std::memset(&motor_mt, 0, sizeof motor_mt);
    ASSERT_EQ(motor_le_mt("ecf"), 1);  // level again: the slots know this image
    c.prepara();
    std::memset(&motor_mt, 0, sizeof motor_mt);
    ASSERT_EQ(motor_le_mt("ecf"), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&motor_mt), MOTOR_TAM_MT), c.esperado);
    EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX"), c.esperado);
    // Without file 8 the slots alone give the same image.
    ::unlink("ecf/Q47Q0008.XXX");
    std::memset(&motor_mt, 0, sizeof motor_mt);
    ASSERT_EQ(motor_le_mt("ecf"), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&motor_mt), MOTOR_TAM_MT), c.esperado);
  }
}

}  // namespace

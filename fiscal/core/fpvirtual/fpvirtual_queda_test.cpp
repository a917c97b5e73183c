// The simulated printer killed inside a Z reduction, as a POS process dies:
// a child loads the driver by file name, starts the Z through its export
// and is killed with SIGKILL at one of the Z's writes (before it, or with
// part of it written); a fresh load of the driver then must find the Z done
// once or not at all, with the counters level with the fiscal memory's
// records, and a Z asked for again done once. And the power cut under a
// sale and its Z: the state directory as the disk holds it after a cut at
// each of their records, loaded by a fresh driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fakeclock.hpp"
#include "motor_escritas_teste.hpp"
#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// The count of the child's writes, in shared memory for the parent.
long* g_contagem = nullptr;

// The driver as a POS loads it.
class Driver {
 public:
  Driver() : lib_(std::make_unique<yvtest::Library>("libyvfpvirtual.so.u64")) {}
  bool carregado() const { return lib_->loaded(); }
  int exec(int codigo, const std::string& texto = "") {
    return lib_->sym<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, texto.c_str());
  }
  int habilita() { return exec(27, "%1"); }
  int reducao_z() { return lib_->sym<int (*)()>("ECFIF_reducao_z")(); }
  std::string retorno() {
    return std::string(reinterpret_cast<const char*>(lib_->sym<unsigned char*>("ECFIF_retornado")),
                       static_cast<size_t>(*lib_->sym<int32_t*>("ECFIF_tam_retorno")));
  }
  // n bytes of the working memory at an address, through command 0x50.
  std::string memoria(int endereco, int n) {
    if (lib_->sym<int (*)(int, int)>("ECFIF_le_dados")(endereco, n) != 0) return "unreadable";
    return retorno();
  }

 private:
  std::unique_ptr<yvtest::Library> lib_;
};

// An argument line of 56 columns: text, the amount ending 4 columns from the
// right, the tax code and a last column ("#": no descriptive line follows).
std::string linha(const char* texto, const char* valor, char codigo = ' ', char fim = ' ') {
  char b[64];
  std::snprintf(b, sizeof b, "%-40s%13s %c%c", texto, valor, codigo, fim);
  return b;
}

int bcd(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }

// What a POS sees of the printer: the state, COO, CCF, the grand total, CRZ
// and the Z events of the fiscal memory with the CRZ and gross of each.
struct Visto {
  int estado = -1;
  std::string coo, ccf, gt;
  int crz = -1;
  std::vector<int> crz_dos_eventos;
  std::vector<std::string> brutos;
  bool operator==(const Visto&) const = default;
};

void PrintTo(const Visto& v, std::ostream* os) {
  *os << "state " << v.estado << ", CRZ " << v.crz << ", Z events of CRZ";
  for (int n : v.crz_dos_eventos) *os << ' ' << n;
}

Visto ve(Driver& d) {
  Visto v;
  const std::string e = d.memoria(1176, 1);
  v.estado = e.size() == 1 ? static_cast<unsigned char>(e[0]) : -1;
  v.coo = d.memoria(1180, 3);
  v.ccf = d.memoria(2249, 3);
  v.gt = d.memoria(1193, 8);
  if (d.exec(0x51) == 0) {
    const std::string r = d.retorno();
    if (r.size() >= 8) v.crz = bcd(static_cast<unsigned char>(r[6])) * 100 + bcd(static_cast<unsigned char>(r[7]));
  }
  for (int i = 0; i < 7000; ++i) {
    char arg[8];
    std::snprintf(arg, sizeof arg, "%04d00", i);
    if (d.exec(0x59, arg) != 0) break;
    const std::string r = d.retorno();
    if (r.size() != 18) break;
    // A Z event with its day record reads with bits 3-7 of its type set.
    if (static_cast<unsigned char>(r[17]) != (0xCA | 0xF8)) continue;
    v.crz_dos_eventos.push_back(bcd(static_cast<unsigned char>(r[7])) * 100 + bcd(static_cast<unsigned char>(r[8])));
    v.brutos.push_back(r.substr(9, 8));
  }
  return v;
}

class FpvirtualQueda : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
    yvtest::write_file("prog.txt", "P01=|DINHEIRO\n");
    std::string cmd = std::string(FPSETUP_EXE) +
                      " ecf ECF=0001 FABRICACAO=1234567A \"CABECALHO1=LOJA DE TESTE\" PROGRAMACAO=prog.txt"
                      " > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    void* m = ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    g_contagem = static_cast<long*>(m);
    motor_escritas::contagem = g_contagem;
    // The day up to its Z, in a process of its own.
    ASSERT_EQ(filho([](Driver& d) {
                const int r[] = {d.exec(0x31), d.exec(0x38), d.exec(0x3B, linha("PAO", "2,50", 'F', '#')),
                                 d.exec(0x3B, linha("SAL", "1,50", 'I', '#')), d.exec(0x4F),
                                 d.exec(0x69, linha("01", "10,00")), d.exec(0x6A), d.exec(0x39)};
                for (int x : r)
                  if (x != 0) return 3;
                return 0;
              }, -1, false),
              0);
    fs::copy("ecf", "antes_do_z");
    {
      Driver d;
      ASSERT_EQ(d.habilita(), 0);
      antes = ve(d);
    }
    ASSERT_EQ(antes.estado, 2);
    ASSERT_EQ(antes.crz, 0);
    // The Z without a crash: what it leaves, and how many writes it makes.
    ASSERT_EQ(filho([](Driver& d) { return d.reducao_z(); }, -1, false), 0);
    total = *g_contagem;
    ASSERT_GT(total, 3);
    Driver d;
    ASSERT_EQ(d.habilita(), 0);
    depois = ve(d);
    ASSERT_EQ(depois.estado, 1);
    ASSERT_EQ(depois.crz, 1);
    ASSERT_EQ(depois.crz_dos_eventos, std::vector<int>{1});
    ASSERT_EQ(depois.brutos[0], std::string("\0\0\0\0\0\0\x04\x00", 8));  // 2,50 + 1,50
  }
  void TearDown() override {
    motor_escritas::contagem = &motor_escritas::contagem_propria;
    ::munmap(g_contagem, sizeof(long));
  }

  // A child process on a copy of the state before the Z (none for -1 when
  // the day is being prepared): loads the driver, enables it, and runs the
  // step with the writes armed; its exit status, or 128 + the signal.
  template <typename F>
  int filho(F passo, long morre, bool metade) {
    if (fs::exists("antes_do_z")) {
      fs::remove_all("ecf");
      fs::copy("antes_do_z", "ecf");
    }
    *g_contagem = 0;
    const pid_t p = ::fork();
    if (p == 0) {
      Driver d;
      if (!d.carregado() || d.habilita() != 0) ::_exit(4);
      motor_escritas::morre = morre;
      motor_escritas::metade = metade;
      motor_escritas::armado = true;
      const int r = passo(d);
      motor_escritas::armado = false;
      ::_exit(r);
    }
    int status = 0;
    if (p < 0 || ::waitpid(p, &status, 0) != p) return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  // Killed at write k of the Z; restarted, the printer shows the Z whole or
  // not at all, and a Z asked for again is done once.
  void queda(long k, bool metade) {
    SCOPED_TRACE(testing::Message() << "write " << k << " of " << total << (metade ? ", cut part way" : ""));
    ASSERT_EQ(filho([](Driver& d) { return d.reducao_z(); }, k, metade), 128 + SIGKILL);
    Driver d;
    ASSERT_EQ(d.habilita(), 0);
    const Visto agora = ve(d);
    EXPECT_TRUE(agora == antes || agora == depois) << testing::PrintToString(agora);
    EXPECT_EQ(d.reducao_z(), agora == antes ? 0 : 1);
    EXPECT_EQ(ve(d), depois);
  }

  Visto antes, depois;
  long total = 0;
};

TEST_F(FpvirtualQueda, KilledAtEachWriteOfAZ) {
  for (long k = 1; k <= total; ++k) queda(k, false);
}

TEST_F(FpvirtualQueda, KilledWithEachWriteOfAZPartWayDone) {
  for (long k = 1; k <= total; ++k) queda(k, true);
}

// A write error at each write of a Z (the day record's among them): the Z
// answers 10 and the day stays as it was, to be asked for again; or, when
// the error comes after the fiscal memory counted the Z, the Z is done and
// what it lacks is written before the next command. Done once either way.
TEST_F(FpvirtualQueda, AWriteErrorAtEachWriteOfAZ) {
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE(testing::Message() << "write " << k << " of " << total);
    fs::remove_all("ecf");
    fs::copy("antes_do_z", "ecf");
    Driver d;
    ASSERT_EQ(d.habilita(), 0);
    *g_contagem = 0;
    motor_escritas::falha = k;
    motor_escritas::armado = true;
    const int r = d.reducao_z();
    motor_escritas::armado = false;
    motor_escritas::falha = -1;
    const Visto agora = ve(d);
    if (r == 0) {
      EXPECT_EQ(agora, depois);
    } else {
      EXPECT_EQ(r, 10);
      EXPECT_TRUE(agora == antes || agora == depois) << testing::PrintToString(agora);
    }
    EXPECT_EQ(d.reducao_z(), agora == antes ? 0 : 1);
    EXPECT_EQ(ve(d), depois);
  }
}

// A sale and its Z through the driver's exports, recorded; then, for a
// power cut before each record (the writes no sync followed lost, or torn
// by sectors), a fresh driver on the directory the disk holds: it shows
// every command that answered 0 and the one in progress at most, and the
// rest of the day brings it to the very end of a day without a cut.
TEST_F(FpvirtualQueda, PowerCutAtEachRecordOfASaleAndItsZ) {
  using Passo = int (*)(Driver&);
  const Passo passos[] = {
      [](Driver& d) { return d.exec(0x38); },
      [](Driver& d) { return d.exec(0x3B, linha("LEITE", "4,00", 'F', '#')); },
      [](Driver& d) { return d.exec(0x3B, linha("CAFE", "7,00", 'I', '#')); },
      [](Driver& d) { return d.exec(0x4F); },
      [](Driver& d) { return d.exec(0x69, linha("01", "20,00")); },
      [](Driver& d) { return d.exec(0x6A); },
      [](Driver& d) { return d.exec(0x39); },
      [](Driver& d) { return d.reducao_z(); },
  };
  const size_t n = std::size(passos);
  // The clock stands still at the day's own time: the Z of a day after a cut
  // writes its event at the minute of the day without one.
  const std::time_t t = std::time(nullptr);
  std::tm agora_tm{};
  ::localtime_r(&t, &agora_tm);
  yvtest::fakeclock_set(agora_tm.tm_mday, agora_tm.tm_mon + 1, agora_tm.tm_year + 1900, agora_tm.tm_hour,
                        agora_tm.tm_min, agora_tm.tm_sec);
  struct Solta {
    ~Solta() { yvtest::fakeclock_clear(); }
  } solta;
  fs::remove_all("ecf");
  fs::copy("antes_do_z", "ecf");
  motor_disco::Gravador gravador;
  motor_disco::g_gravador = &gravador;
  std::vector<Visto> vistos;
  std::vector<size_t> fins;
  {
    Driver d;
    ASSERT_EQ(d.habilita(), 0);
    vistos.push_back(ve(d));
    gravador.inicia("ecf");
    for (Passo p : passos) {
      ASSERT_EQ(p(d), 0) << "step " << fins.size();
      fins.push_back(gravador.registros.size());
      vistos.push_back(ve(d));
    }
    gravador.para();
  }
  const std::string mf_final = yvtest::read_file("ecf/Q47Q0006.XXX");
  ASSERT_EQ(vistos.back().crz, 1);
  for (size_t k = 0; k <= gravador.registros.size(); ++k) {
    size_t respondidos = 0;
    while (respondidos < n && fins[respondidos] <= k) ++respondidos;
    for (unsigned semente : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "cut before record " << k << ", " << respondidos << " steps answered, seed "
                                      << semente);
      const std::string pasta = "corte" + std::to_string(k) + "_" + std::to_string(semente);
      gravador.monta(k, semente, pasta);
      yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=" + pasta + "\n");
      Driver d;
      ASSERT_EQ(d.habilita(), 0);
      const Visto agora = ve(d);
      size_t feitos = respondidos;
      if (respondidos < n && agora == vistos[respondidos + 1]) ++feitos;
      EXPECT_EQ(agora, vistos[feitos]);
      for (size_t i = feitos; i < n; ++i) EXPECT_EQ(passos[i](d), 0) << "step " << i << " after the cut";
      EXPECT_EQ(ve(d), vistos.back());
      EXPECT_TRUE(yvtest::read_file(pasta + "/Q47Q0006.XXX") == mf_final) << "the fiscal memory ends elsewhere";
    }
  }
  motor_disco::g_gravador = nullptr;
}

}  // namespace

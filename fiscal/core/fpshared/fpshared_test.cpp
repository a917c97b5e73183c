/*
 * Exercises the library's process-wide settings, option parser, callbacks and fallback operations,
 * first linked straight into the test program and then through a driver opened with dlopen. The
 * fixture rewrites the settings through the accessors before each of its tests, and the checks
 * mostly read the exported variables directly, so a value stored by one way must be visible by the
 * other. The callbacks defined here record their calls in globals that the fixture does not reset.
 */
#include "fpshared.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "yvtest.hpp"

namespace {

int g_passos_driver = 0;
int g_passos_pos = 0;
int g_avisos = 0;
int g_ultimo_motivo = -1;
std::string g_ultimo_texto;

// Answers 77 so that a reply passed on from the hook differs from the 0 given without one. A null
// text is kept as "(null)", since a std::string cannot be assigned from a null pointer.
int aviso(int motivo, const char* texto) {
  ++g_avisos;
  g_ultimo_motivo = motivo;
  g_ultimo_texto = texto != nullptr ? texto : "(null)";
  return 77;
}

void passo_pos() { ++g_passos_pos; }

// Settings are process-wide: each test starts from the defaults.
class Fpshared : public ::testing::Test {
 protected:
  // Also called by hand between the cases of a table, so it must stay repeatable. Speed is stored
  // as a code, not a rate: 7 is 9600.
  void SetUp() override {
    *ECFIF_aponta_porta_serial() = 1;
    *ECFIF_aponta_veloc_serial() = 7;
    *ECFIF_aponta_paridade() = 0;
    *ECFIF_aponta_modo_reducao() = 0;
    *ECFIF_aponta_inicio_dia_com_lx() = 0;
    *ECFIF_aponta_pfunc_aviso() = nullptr;
    *ECFIF_aponta_pfunc_envelope() = nullptr;
    *FPSHARED_aponta_pfunc_escalador() = nullptr;
  }
};

}  // namespace

// The program's own ECFIF_escalador stands for a driver's: it must win over
// the library's empty fallback.
extern "C" void ECFIF_escalador(void) { ++g_passos_driver; }

TEST_F(Fpshared, DefaultsAtLoad) {
  EXPECT_EQ(ECFIF_porta_serial, 1);
  EXPECT_EQ(ECFIF_veloc_serial, 7);
  // The fixture does not write these two sizes, so they are checked as the library holds them.
  EXPECT_EQ(ECFCHQ_largura, 1696);
  EXPECT_EQ(ECFCHQ_altura, 713);
  EXPECT_STREQ(FPSHARED_versao_da_biblioteca(), "FPSHARED 1.11.9");
  EXPECT_EQ(ECFIF_aponta_cfg(), &ECFIF_cfg);
  EXPECT_EQ(ECFIF_aponta_cfg()->firmware_maior, 0);
}

// The POS sets the line through the accessors and the library sees it.
TEST_F(Fpshared, PosSetsPortAndSpeedThroughAccessors) {
  *ECFIF_aponta_porta_serial() = 3;
  *ECFIF_aponta_veloc_serial() = 11;
  EXPECT_EQ(ECFIF_porta_serial, 3);
  EXPECT_EQ(ECFIF_veloc_serial, 11);
}

TEST_F(Fpshared, CommonOptions) {
  // consumido tells whether the option's key was recognised, not whether its value was accepted:
  // "ECF_VELOC=4800" answers 1 yet leaves code 7. The other columns are the whole state expected
  // after that single option.
  struct Case {
    const char* opcao;
    int consumido;
    int veloc, paridade, modo, lx;
  };
  // The long numbers catch wrap-around: 4294967297 is 2^32 + 1 and would pass for mode 1 if cut to
  // 32 bits, and 18446744073709570816 is 2^64 + 19200 and would pass for speed code 8 if cut to
  // 64.
  const Case cases[] = {
      {"ecf_veloc=115200", 1, 11, 0, 0, 0},
      {"ECF_VELOC=4800", 1, 7, 0, 0, 0},
      {"ECF_VELOC=230400", 1, 12, 0, 0, 0},
      {"ECF_PARID=impar", 1, 7, 1, 0, 0},
      {"ECF_PARID=PAR", 1, 7, 2, 0, 0},
      {"ECF_PARID=IMPARX", 1, 7, 0, 0, 0},
      {"ECF_MODO_REDUCAO=1", 1, 7, 0, 1, 0},
      {"ECF_MODO_REDUCAO=abc", 1, 7, 0, 0, 0},
      // No number, or one past the type, leaves the setting as it was.
      {"ECF_MODO_REDUCAO=1x", 1, 7, 0, 0, 0},
      {"ECF_MODO_REDUCAO=4294967297", 1, 7, 0, 0, 0},
      {"ECF_VELOC=19200x", 1, 7, 0, 0, 0},
      {"ECF_VELOC=18446744073709570816", 1, 7, 0, 0, 0},
      {"ECF_INICIO_DIA_COM_LX", 1, 7, 0, 0, 1},
      {"ecf_inicio_dia_com_lx", 1, 7, 0, 0, 1},
      {"ECF_INICIO_DIA_COM_LX=1", 0, 7, 0, 0, 0},
      {"ECF_PORTA=2", 0, 7, 0, 0, 0},
      {"", 0, 7, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcao);
    // Without this reset a refused value would show the setting left by the case before it, not
    // the default.
    SetUp();
    EXPECT_EQ(FPSHARED_tratou_argumento(c.opcao), c.consumido);
    EXPECT_EQ(ECFIF_veloc_serial, c.veloc);
    EXPECT_EQ(ECFIF_paridade, c.paridade);
    EXPECT_EQ(ECFIF_modo_reducao, c.modo);
    EXPECT_EQ(ECFIF_inicio_dia_com_lx, c.lx);
  }
  EXPECT_EQ(FPSHARED_tratou_argumento(nullptr), 0);
}

TEST_F(Fpshared, NoticeWithoutHookAnswersZero) {
  EXPECT_EQ(ECFIF_avisa_txt_motivo(3, "Pouco papel"), 0);
  EXPECT_EQ(g_avisos, 0);
}

TEST_F(Fpshared, NoticeReachesHook) {
  *ECFIF_aponta_pfunc_aviso() = aviso;
  EXPECT_EQ(ECFIF_avisa_txt_motivo(3, "Papel no fim"), 77);
  EXPECT_EQ(g_ultimo_motivo, 3);
  EXPECT_EQ(g_ultimo_texto, "Papel no fim");
  // The form without a text still calls the hook, which then receives a null pointer.
  EXPECT_EQ(ECFIF_avisa_motivo(2), 77);
  EXPECT_EQ(g_ultimo_motivo, 2);
  EXPECT_EQ(g_ultimo_texto, "(null)");
}

// The hook gets the stage and the same cell every time, so it can keep its
// state from the start of a command to its end.
TEST_F(Fpshared, EnvelopeStagesShareOneCell) {
  // Static, because the hook must be a plain function pointer: a lambda converts to one only if it
  // captures nothing, and statics need no capture.
  static std::string estagios;
  static uint64_t* celula = nullptr;
  estagios.clear();
  *ECFIF_aponta_pfunc_envelope() = [](int estagio, uint64_t* ctx) {
    estagios += std::to_string(estagio);
    if (celula == nullptr) celula = ctx;
    EXPECT_EQ(ctx, celula);
    *ctx += 1;
  };
  ECFIF_envelope_inicia();
  ECFIF_envelope_libera_e_retoma();
  ECFIF_envelope_termina();
  // Start is stage 0, release and resume is 2, and end is 1.
  EXPECT_EQ(estagios, "021");
  ASSERT_NE(celula, nullptr);
  // The cell outlives the test, so a repeated run in one process goes on from 3 to 6; the
  // remainder holds where an exact count would not.
  EXPECT_EQ(*celula % 3, 0u);
  *ECFIF_aponta_pfunc_envelope() = nullptr;
  ECFIF_envelope_inicia();  // nothing without a hook
  EXPECT_EQ(estagios, "021");
}

TEST_F(Fpshared, SchedulerPrefersPosHookElseDriverStep) {
  g_passos_driver = g_passos_pos = 0;
  FPSHARED_escalador();
  EXPECT_EQ(g_passos_driver, 1);
  *FPSHARED_aponta_pfunc_escalador() = passo_pos;
  FPSHARED_escalador();
  EXPECT_EQ(g_passos_pos, 1);
  // Still 1: the installed hook replaces the driver's step and does not run besides it.
  EXPECT_EQ(g_passos_driver, 1);
}

TEST_F(Fpshared, Fallbacks) {
  EXPECT_STREQ(ECFIF_versao_da_biblioteca(), "ECFIF ?");
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 15);
  EXPECT_EQ(ECFIF_espera_terminar_reducao(), 0);
  EXPECT_EQ(ECFIF_modo_multiplicacao(), -1);
  EXPECT_EQ(ECFIF_maximo_de_itens(), 0);
  EXPECT_EQ(ECFIF_atocotepe_inicia(nullptr, 0), 15);
  EXPECT_EQ(ECFIF_atocotepe_termina(nullptr), 15);
  EXPECT_EQ(ECFIF_atocotepe_gera(nullptr, nullptr, nullptr, 0), 15);
  EXPECT_EQ(ECFIF_mfd_em_disco_por_coo(nullptr, nullptr, nullptr), 15);
  EXPECT_EQ(ECFIF_mfd_em_arq_por_data("x", nullptr, "y"), 15);
  // Starts at a value other than 0, so that the fallback's clearing of the count can be seen.
  int n = 9;
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("x", &n, "y"), 15);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ECFIF_tratou_argumento("ECF_VELOC=19200"), 1);
  EXPECT_EQ(ECFIF_veloc_serial, 8);
}

// A driver loaded by the POS answers with its own bodies where it has them
// and with the shared fallbacks elsewhere, all over the one shared copy.
TEST_F(Fpshared, DriverBodiesWinOverFallbacks) {
  // RTLD_LOCAL keeps the driver's names out of the global scope, so they are looked up by handle.
  // That lookup also searches the libraries the driver depends on, which is how a name it does not
  // define itself can still be found.
  std::string path = yvtest::libdir() + "/libfpshared_fakedriver.so";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto versao = reinterpret_cast<const char* (*)()>(dlsym(h, "ECFIF_versao_da_biblioteca"));
  auto tratou = reinterpret_cast<int (*)(const char*)>(dlsym(h, "ECFIF_tratou_argumento"));
  auto rz = reinterpret_cast<int (*)()>(dlsym(h, "ECFIF_rz_sem_esperar"));
  auto porta = reinterpret_cast<int32_t* (*)()>(dlsym(h, "ECFIF_aponta_porta_serial"));
  ASSERT_TRUE(versao && tratou && rz && porta);
  EXPECT_STREQ(versao(), "FAKEDRIVER 1.0");
  EXPECT_EQ(tratou("#PROPRIA"), 1);
  EXPECT_EQ(tratou("ECF_VELOC=57600"), 1);
  EXPECT_EQ(ECFIF_veloc_serial, 10);
  EXPECT_EQ(rz(), 15);
  // Equal addresses prove that driver and program share one variable; equal values alone would
  // not.
  EXPECT_EQ(porta(), &ECFIF_porta_serial);
  dlclose(h);
}

TEST(FpsharedBrascii, LookAlikes) {
  struct Case { unsigned char c; char plain; };
  const Case cases[] = {{0x80, 'C'}, {0x87, 'c'}, {0xA4, 'n'}, {0xC6, 'a'}, {0xC7, 'A'},
                        {0xE4, 'o'}, {0xE5, 'O'}, {0x98, 'y'}, {0xED, 'Y'}, {0xF0, '-'},
                        {0xF9, '"'}, {0xB0, ' '}, {0x9C, ' '}, {0xFF, ' '}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    // The table starts at character 0x80, so 0x87 reads entry 7 and 0xFF reads entry 127.
    EXPECT_EQ(ECFIF_aponta_tab_brascii()[c.c - 0x80], c.plain);
  }
}

// The POS's start-up through a loaded driver: hooks installed and options
// handed over through the driver's handle land in the one shared copy.
TEST_F(Fpshared, PosStartUpThroughLoadedDriver) {
  std::string path = yvtest::libdir() + "/libfpshared_fakedriver.so";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto aviso_hook = reinterpret_cast<ECFIF_pfunc_aviso_t* (*)()>(dlsym(h, "ECFIF_aponta_pfunc_aviso"));
  auto passo_hook = reinterpret_cast<FPSHARED_pfunc_escalador_t* (*)()>(dlsym(h, "FPSHARED_aponta_pfunc_escalador"));
  auto veloc = reinterpret_cast<int32_t* (*)()>(dlsym(h, "ECFIF_aponta_veloc_serial"));
  auto tratou = reinterpret_cast<int (*)(const char*)>(dlsym(h, "ECFIF_tratou_argumento"));
  auto escalador = reinterpret_cast<void (*)()>(dlsym(h, "FPSHARED_escalador"));
  ASSERT_TRUE(aviso_hook && passo_hook && veloc && tratou && escalador);
  *aviso_hook() = aviso;
  *passo_hook() = passo_pos;
  *veloc() = 9;
  EXPECT_EQ(tratou("ecf_parid=par"), 1);
  g_avisos = 0;
  g_passos_pos = 0;
  // The hook was installed through the driver's handle but the notice is raised from the program,
  // so 77 comes back only if both use the same hook variable.
  EXPECT_EQ(ECFIF_avisa_txt_motivo(3, "ImpressoraFalhou"), 77);
  escalador();
  EXPECT_EQ(g_avisos, 1);
  EXPECT_EQ(g_passos_pos, 1);
  EXPECT_EQ(ECFIF_veloc_serial, 9);
  EXPECT_EQ(ECFIF_paridade, 2);
  // Both hooks still installed point to functions of the test program, not of the driver, so they
  // stay valid after the unload.
  dlclose(h);
}

// The readings of the simulated printer as a POS asks for them, through the
// driver's own exports (the front end and its transport to the engine in
// process), over a fiscal memory of two taxpayers and two Z reductions: with
// the fiscal memory unreadable at each of a reading's accesses in turn, the
// reading answers the failure, hands out nothing of itself and leaves the
// printer as it was; and numbers out of range are refused before anything
// is sent or printed.
#include "frontend.h"
#include "yv_text.hpp"
#include "motor_energia_teste.hpp"
#include "motor_porta_captura.hpp"

namespace {

using namespace motor_energia;

constexpr char kMf[] = "Q47Q0006.XXX";

// What a reading handed out: the characters put, the record filled, the
// report file written and the lines printed.
struct Saida {
  std::string texto;
  std::vector<std::string> impresso;
  bool operator==(const Saida&) const = default;
};

std::string& g_texto() {
  static std::string s;
  return s;
}
int poe(int c) {
  g_texto() += static_cast<char>(c);
  return 0;
}

struct Leitura {
  const char* nome;
  std::function<int()> faz;  // its answer; what it hands out goes to g_texto()
};

// A record handed out: its bytes, nothing when it was left cleared.
template <typename R>
void anota(const R& registro) {
  const std::string b(reinterpret_cast<const char*>(&registro), sizeof registro);
  g_texto() = b.find_first_not_of('\0') == std::string::npos ? "" : b;
}

// A record reader after the configuration record it takes, as a POS calls it.
template <typename R, typename F>
std::function<int()> registro(F le) {
  return [le] {
    ECFIF_configuracao cfg;
    int r = ECFIF_le_configuracao(&cfg);
    if (r != ECFIF_OK) return r;
    R reg;
    r = le(&reg, &cfg);
    anota(reg);
    return r;
  };
}

const Leitura kLeituras[] = {
    {"ECFIF_mf_em_disco", [] { return ECFIF_mf_em_disco(poe, nullptr); }},
    {"ECFIF_mf_em_disco_0", [] { return ECFIF_mf_em_disco_0(poe, nullptr); }},
    {"ECFIF_mf_em_planilha", [] { return ECFIF_mf_em_planilha(poe, nullptr); }},
    {"ECFIF_X_traz_usuario of the second taxpayer",
     registro<ECFIF_X_usuario>([](ECFIF_X_usuario* u, const ECFIF_configuracao* c) { return ECFIF_X_traz_usuario(1, u, c); })},
    {"ECFIF_X_traz_evento of a Z",
     registro<ECFIF_X_evento>([](ECFIF_X_evento* ev, const ECFIF_configuracao* c) { return ECFIF_X_traz_evento(1, ev, c); })},
    {"the state report",
     [] {
       const int r = ECFIF_exec_argum(ECFIF_SERVICO, "%4relatorio.txt");
       g_texto() = fs::exists("relatorio.txt") ? yvtest::read_file("relatorio.txt") : "";
       return r;
     }},
    {"ECFIF_leitura_x", [] { return ECFIF_leitura_x(); }},
    {"ECFIF_mf_le_por_data", [] { return ECFIF_mf_le_por_data("151226161226"); }},
    {"ECFIF_mf_le_por_reducoes", [] { return ECFIF_mf_le_por_reducoes("00010002"); }},
};

class MotorLeituras : public MotorEnergiaDia {
 protected:
  void SetUp() override {
    MotorEnergiaDia::SetUp();
    motor_instala_porta(&porta);
  }

  // Two days with their Z, and a second taxpayer registered between them.
  void memoria() {
    for (const Comando& c : kDia) ASSERT_EQ(cmd(c.codigo, c.texto.c_str()), MOTOR_OK) << std::hex << c.codigo;
    intervencao(true);
    ASSERT_EQ(cmd(0x30), MOTOR_OK);
    ASSERT_EQ(cmd(0x46), MOTOR_OK);
    intervencao(false);
    yvtest::fakeclock_set(16, 12, 2026, 9, 0, 0);
    ASSERT_EQ(cmd(0x31), MOTOR_OK);
    ASSERT_EQ(cmd(0x34), MOTOR_OK);
    ASSERT_EQ(cmd(0x30), MOTOR_OK);
    fs::copy("ecf", "base");
  }

  // A new process that reaches the folder as the driver does.
  void processo(const std::string& dir) {
    novo_processo();
    yv::copy_text(motor_ctx.diretorio_configurado, sizeof motor_ctx.diretorio_configurado, dir.c_str());
    motor_ctx.configuracao_lida = true;
    motor_ctx.habilitado = true;
    porta.linhas.clear();
    g_texto().clear();
    fs::remove("relatorio.txt");
  }
  Saida saida() const { return {g_texto(), porta.textos()}; }

  motor_porta_captura porta;
};

// Each reading from a new process (its first command loads the folder),
// with the k-th access to the fiscal memory failing for each k: the load's
// and each command's (the engine looks at the fiscal memory once per
// command, and reads it whole when it changed); then with every read of it
// failing, or finding its end early (the load's). The reading answers 10 with nothing handed out, printed or written; asked
// again it is done as without the failure, once; and a new process then
// loads what the reading alone leaves.
TEST_F(MotorLeituras, AReadingThatCannotReadThePrinterAnswersTheFailureAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(memoria());
  const auto roda = [this](const std::string& d, const Leitura& l, motor_disco::Gravador& g) {
    processo(d);
    motor_disco::g_gravador = &g;
    g.inicia(d);
    const int r = l.faz();
    g.para();
    motor_disco::g_gravador = &gravador;
    return r;
  };
  for (const Leitura& l : kLeituras) {
    SCOPED_TRACE(l.nome);
    // The reading whole, its accesses counted (none failing).
    std::string d = copia_da_base();
    motor_disco::Gravador g;
    g.falha_olhar = {kMf, LONG_MAX};
    ASSERT_EQ(roda(d, l, g), ECFIF_OK);
    const Saida inteira = saida();
    const Estado depois = sem_ticks(estado(d));
    novo_processo();
    ASSERT_EQ(motor_carrega_estado(d.c_str()), 1);
    const Estado carregado = sem_ticks(estado(d));
    ASSERT_GT(g.olhares(), 0);
    fs::remove_all(d);
    struct Falha {
      std::string nome;
      motor_disco::FalhaLeitura olhar, leitura;
    };
    std::vector<Falha> falhas;
    for (long k = 1; k <= g.olhares(); ++k)
      falhas.push_back({"access " + std::to_string(k) + " of " + std::to_string(g.olhares()) + " fails", {kMf, k}, {}});
    falhas.push_back({"every read fails", {}, {kMf, 0, true}});
    falhas.push_back({"every read ends early", {}, {kMf, 0, true, EIO, true}});
    for (const Falha& f : falhas) {
      SCOPED_TRACE(f.nome);
      d = copia_da_base();
      motor_disco::Gravador h;
      h.falha_olhar = f.olhar;
      h.falha_leitura = f.leitura;
      EXPECT_EQ(roda(d, l, h), MOTOR_MF_FALHA);
      EXPECT_TRUE(saida() == Saida{}) << saida().texto.size() << " bytes handed out, " << saida().impresso.size()
                                      << " lines printed";
      EXPECT_TRUE(h.registros.empty()) << h.registros.size() << " records reached the folder";
      porta.linhas.clear();
      g_texto().clear();
      EXPECT_EQ(l.faz(), ECFIF_OK) << "asked again";
      EXPECT_TRUE(saida() == inteira) << "asked again";
      EXPECT_TRUE(sem_ticks(estado(d)) == depois) << diferenca(sem_ticks(estado(d)), depois);
      novo_processo();
      ASSERT_EQ(motor_carrega_estado(d.c_str()), 1);
      EXPECT_TRUE(sem_ticks(estado(d)) == carregado) << diferenca(sem_ticks(estado(d)), carregado);
      fs::remove_all(d);
    }
  }
}

// The commands that reach the engine.
int g_enviados = 0;
int conta_envio(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam) {
  ++g_enviados;
  return motor_executa_guardado_base(dir, codigo, texto, resposta, tam);
}

// Numbers a reading cannot take are refused with the interface's code:
// those the front end cannot send (four digits of an event, two of a
// taxpayer slot) before anything is sent, a range the engine cannot read
// before anything is printed; the printer is left as it was, no COO taken.
// The last numbers that can be asked go through.
TEST_F(MotorLeituras, NumbersOutOfRangeAreRefusedBeforeAnythingIsSentOrPrinted) {
  ASSERT_NO_FATAL_FAILURE(memoria());
  const auto evento = [](int n) {
    return [n] {
      ECFIF_configuracao cfg{};
      ECFIF_X_evento ev;
      return ECFIF_X_traz_evento(n, &ev, &cfg);
    };
  };
  const auto usuario = [](int n) {
    return [n] {
      ECFIF_configuracao cfg{};
      ECFIF_X_usuario u;
      return ECFIF_X_traz_usuario(n, &u, &cfg);
    };
  };
  const auto por_data = [](const char* t) { return [t] { return ECFIF_mf_le_por_data(t); }; };
  const auto por_reducoes = [](const char* t) { return [t] { return ECFIF_mf_le_por_reducoes(t); }; };
  struct Caso {
    const char* nome;
    std::function<int()> faz;
    int resposta;
    int enviados;
  };
  const Caso casos[] = {
      {"event 10000", evento(10000), ECFIF_ERRO_ARGUMENTO, 0},
      {"event 100000", evento(100000), ECFIF_ERRO_ARGUMENTO, 0},
      {"event 10001", evento(10001), ECFIF_ERRO_ARGUMENTO, 0},
      {"event -1", evento(-1), ECFIF_ERRO_ARGUMENTO, 0},
      {"event 9999", evento(9999), ECFIF_SEM_MAIS_REGISTROS, 1},
      {"taxpayer slot 100", usuario(100), ECFIF_ERRO_ARGUMENTO, 0},
      {"taxpayer slot 1000", usuario(1000), ECFIF_ERRO_ARGUMENTO, 0},
      {"taxpayer slot -1", usuario(-1), ECFIF_ERRO_ARGUMENTO, 0},
      {"taxpayer slot 99", usuario(99), ECFIF_SEM_MAIS_REGISTROS, 1},
      {"dates from day 32", por_data("321226161226"), ECFIF_ERRO_ARGUMENTO, 1},
      {"dates to month 13", por_data("151226151326"), ECFIF_ERRO_ARGUMENTO, 1},
      {"dates from 29 February of a common year", por_data("290227010327"), ECFIF_ERRO_ARGUMENTO, 1},
      {"dates ending before they start", por_data("161226151226"), ECFIF_ERRO_ARGUMENTO, 1},
      {"dates of one day", por_data("161226161226"), ECFIF_OK, 1},
      {"dates to 29 February of a leap year", por_data("161226290228"), ECFIF_OK, 1},
      {"CRZ ending before they start", por_reducoes("00020001"), ECFIF_ERRO_ARGUMENTO, 1},
      {"CRZ to one past the last Z", por_reducoes("00010003"), ECFIF_ERRO_ARGUMENTO, 1},
      {"CRZ of the last Z", por_reducoes("00020002"), ECFIF_OK, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string d = copia_da_base();
    processo(d);
    ASSERT_EQ(motor_carrega_estado(d.c_str()), 1);
    const Estado antes = estado(d);
    motor_papel.executa_guardado = conta_envio;
    g_enviados = 0;
    EXPECT_EQ(c.faz(), c.resposta);
    motor_papel = motor_papeis_base;
    EXPECT_EQ(g_enviados, c.enviados);
    const Estado depois = estado(d);
    if (c.resposta == ECFIF_OK) {
      EXPECT_FALSE(porta.linhas.empty());
      unsigned char coo[3];
      std::memcpy(coo, antes.mt.data() + offsetof(motor_memoria_trabalho, coo), 3);
      motor_bcd_incrementa_contador(coo, 3);
      EXPECT_EQ(depois.mt.substr(offsetof(motor_memoria_trabalho, coo), 3), std::string(reinterpret_cast<char*>(coo), 3));
    } else {
      EXPECT_TRUE(porta.linhas.empty()) << porta.linhas.size() << " lines printed";
      EXPECT_TRUE(depois == antes) << diferenca(depois, antes);
    }
    fs::remove_all(d);
  }
}

}  // namespace

// The fixture of the power-loss tests: a fiscal day (or any sequence of
// commands) recorded as it reaches the state directory, the directory
// rebuilt as the disk holds it after a power cut at each record (the writes
// no sync followed lost, or torn by sectors, or the names no folder sync
// followed lost), and the same sequence run again with a write, sync or
// read failing (EIO, ENOSPC, a short write, a sync whose pages are
// dropped). The load must find every command answered 0 done, the one in
// progress done once or not at all; a failure answer leaves the printer as
// it was, the command asked again is done once; a load that cannot read a
// file refuses and writes nothing. Defines the clock's ticks: include it in
// one file of a test program only, which links the layer (yvpowerloss).
#ifndef YV_MOTOR_ENERGIA_TESTE_HPP
#define YV_MOTOR_ENERGIA_TESTE_HPP

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "motor_escritas_teste.hpp"
#include "motor_teste.hpp"

// The engine keeps tick readings in the working memory; a tick that stands
// still makes the images of two runs of the day comparable byte for byte.
extern "C" int64_t RTCLOCK_ticks(void) { return 1000; }

namespace motor_energia {

namespace fs = std::filesystem;

// The day of a store: start, a sale with items, an item discount, an item
// cancelled, a subtotal discount, the total, two payments, the change and
// the closing; the previous receipt cancelled; a sale cancelled while open;
// the X reading and the Z.
inline const std::vector<Comando> kDia = {
    {0x31, ""},
    {0x38, ""},
    {0x3B, linha("    AGUA T18.00%", "1,00", 'T', '#')},
    {0x3B, linha("PAO", "2,50", 'F', '#')},
    {0x3B, linha("SAL", "1,50", 'I', '#')},
    {0x3C, linha("desconto", "0,50", 'I')},
    {0x64, "0001" + linha("", "2,50", 'F')},
    {0x5E, linha("desconto subtotal", "0,10")},
    {0x4F, ""},
    {0x69, linha("01", "1,00")},
    {0x69, linha("03", "10,00")},
    {0x6A, ""},
    {0x39, ""},
    {0x40, ""},
    {0x38, ""},
    {0x3B, linha("LEITE", "4,00", 'F', '#')},
    {0x3A, ""},
    {0x33, ""},
    {0x34, ""},
    {0x30, ""},  // the next command, which finishes what a Z left to finish
};

// What the disk holds of the printer: the working memory as loaded, and the
// fiscal memory.
struct Estado {
  std::string mt, mf;
  std::string sinais;  // which of the flag files 2, 3, 4 and 9 exist ("1" or "0" each)
  bool operator==(const Estado&) const = default;
};

// Where two states differ first, for a failure message.
inline std::string diferenca(const Estado& a, const Estado& b) {
  for (const auto& [x, y, nome] : {std::tuple{&a.mt, &b.mt, "MT"}, std::tuple{&a.mf, &b.mf, "MF"},
                                   std::tuple{&a.sinais, &b.sinais, "flags 2349"}}) {
    if (*x == *y) continue;
    size_t i = 0;
    while (i < x->size() && i < y->size() && (*x)[i] == (*y)[i]) ++i;
    return std::string(nome) + " differs at " + std::to_string(i);
  }
  return "equal";
}

using motor_disco::kNomes;  // unsynced writes and the names no folder sync followed lost
using motor_disco::kTudo;   // a restart without a power cut: everything written is there

// The ways a write or a sync fails.
using motor_disco::kCurta;
using motor_disco::kDescarta;
using motor_disco::kEio;
using motor_disco::kEnospc;
using motor_disco::Modo;

class MotorEnergia : public MotorTeste {
 protected:
  void SetUp() override {
    MotorTeste::SetUp();
    motor_disco::g_gravador = &gravador;
  }
  void TearDown() override {
    motor_disco::g_gravador = nullptr;
    MotorTeste::TearDown();
  }

  // The globals of a new process.
  static void novo_processo() {
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    motor_id = {};
  }
  int em(const std::string& dir, const Comando& c) {
    tam = -1;
    return motor_executa_guardado(dir.c_str(), c.codigo, c.texto.c_str(), resposta, &tam);
  }
  // The working memory, and the fiscal memory as far as its counters count
  // it: a day record the CRZ does not count yet (its Z failed before the
  // counter) is no record, and the next Z writes it again. The mark of a
  // fiscal-memory finish still pending is the engine's note, not state.
  static Estado estado(const std::string& dir) {
    Estado e{std::string(reinterpret_cast<const char*>(&motor_mt), MOTOR_TAM_MT),
             motor_disco::le_arquivo(dir + "/Q47Q0006.XXX"), ""};
    e.mt[offsetof(motor_memoria_trabalho, mf_pendente)] = 0;
    for (const char* sinal : {"/Q47Q0002.XXX", "/Q47Q0003.XXX", "/Q47Q0004.XXX", "/Q47Q0009.XXX"})
      e.sinais += fs::exists(dir + sinal) ? '1' : '0';
    const int crz = motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR);
    const size_t livre = static_cast<size_t>(motor_mf_endereco_movimento(crz + 1));
    if (e.mf.size() > livre) e.mf.replace(livre, e.mf.size() - livre, e.mf.size() - livre, '\xFF');
    return e;
  }
  // A fresh directory of its own for every run: nothing the engine keeps of
  // the last one applies to it.
  std::string nova_pasta() { return "d" + std::to_string(++pastas); }
  std::string copia_da_base() {
    const std::string d = nova_pasta();
    fs::copy("base", d);
    return d;
  }

  // The sequence without a fault, recorded: the state before it and after
  // each command, each answer, and the records made by the end of each.
  void referencia(const std::vector<Comando>& seq) {
    fs::copy("ecf", "base");
    novo_processo();
    const std::string d = copia_da_base();
    ASSERT_EQ(motor_carrega_estado(d.c_str()), 1);
    estados.assign(1, estado(d));
    gravador.inicia(d);
    respostas.clear();
    fins.clear();
    for (const Comando& c : seq) {
      respostas.push_back(em(d, c));
      fins.push_back(gravador.registros.size());
      estados.push_back(estado(d));
      ASSERT_EQ(respostas.back(), MOTOR_OK) << "command " << fins.size() - 1 << " (0x" << std::hex << c.codigo << ")";
    }
    gravador.para();
    ASSERT_GT(gravador.registros.size(), seq.size());
  }

  // Loads the directory as a new process does: the index of the state it
  // holds among the reference states from `de` to `ate`, or -1.
  int carrega(const std::string& dir, size_t de, size_t ate) {
    novo_processo();
    if (motor_carrega_estado(dir.c_str()) != 1) return -1;
    const Estado e = estado(dir);
    for (size_t i = de; i <= ate && i < estados.size(); ++i)
      if (e == estados[i]) return static_cast<int>(i);
    ADD_FAILURE() << "the load holds none of states " << de << " to " << ate << ": against " << de << ", "
                  << diferenca(e, estados[de]) << (ate > de && ate < estados.size()
                                                        ? "; against " + std::to_string(ate) + ", " +
                                                              diferenca(e, estados[ate])
                                                        : "");
    return -1;
  }

  // The state but for the tick readings: ticks count from the start of a
  // process.
  static Estado sem_ticks(Estado e) {
    for (auto [de, n] : {std::pair{offsetof(motor_memoria_trabalho, inicio_dia), 20},
                         std::pair{offsetof(motor_memoria_trabalho, inicio_venda), 4}})
      e.mt.replace(de, n, static_cast<size_t>(n), '\0');
    return e;
  }

  // Goes on from state i to the end as the reference did, and ends where it
  // did, but for the tick readings.
  void continua(const std::string& dir, const std::vector<Comando>& seq, size_t i) {
    for (; i < seq.size(); ++i) EXPECT_EQ(em(dir, seq[i]), respostas[i]) << "command " << i << " after the load";
    const Estado e = sem_ticks(estado(dir)), fim = sem_ticks(estados.back());
    EXPECT_TRUE(e == fim) << "the day ends elsewhere: " << diferenca(e, fim);
  }

  // A power cut at every record of the reference, for each loss pattern.
  void corta_em_cada_registro(const std::vector<Comando>& seq, std::initializer_list<unsigned> sementes) {
    const size_t n = gravador.registros.size();
    for (size_t k = 0; k <= n; ++k) {
      size_t respondidos = 0;
      while (respondidos < fins.size() && fins[respondidos] <= k) ++respondidos;
      for (unsigned s : sementes) {
        SCOPED_TRACE(testing::Message() << "cut before record " << k << " of " << n << ", " << respondidos
                                        << " commands answered, "
                                        << (s == 0 ? std::string("unsynced writes lost")
                                                   : "sectors of seed " + std::to_string(s)));
        const std::string d = nova_pasta();
        gravador.monta(k, s, d);
        const int c = carrega(d, respondidos, respondidos + 1);
        if (c >= 0) continua(d, seq, static_cast<size_t>(c));
        fs::remove_all(d);
      }
    }
  }

  // A write, sync or creation that fails at each record where one can, in
  // each way: no 0 for what is not on disk, the printer as it was after a
  // failure answer, the command asked again done once, and a power cut or a
  // restart after any answer finding what was answered. The restart count
  // that command `adiavel` takes is not that command's change: a failure
  // before its working memory is on disk leaves it due, one after leaves it
  // counted, and either way the command asked again runs once. A sync whose
  // pages were dropped lost its writes for good, whatever syncs answer
  // later: the cuts then come after every answer to the end.
  void falha_em_cada_registro(const std::vector<Comando>& seq, size_t adiavel = SIZE_MAX,
                              std::initializer_list<Modo> modos = {kEio, kEnospc, kCurta, kDescarta}) {
    const std::vector<long> onde = gravador.que_podem_falhar();
    const motor_disco::Gravador referencia_gravada = gravador;
    for (long f : onde) {
      const motor_disco::Registro::Tipo tipo = referencia_gravada.registros[static_cast<size_t>(f)].tipo;
      for (const Modo& modo : modos) {
        if ((modo.curta && tipo != motor_disco::Registro::Escreve) ||
            (modo.descarta && tipo != motor_disco::Registro::Sincroniza))
          continue;
        SCOPED_TRACE(testing::Message() << "record " << f << " fails: " << modo.nome);
        novo_processo();
        const std::string d = copia_da_base();
        gravador.falha = {f, modo.erro, modo.curta, modo.descarta};
        gravador.inicia(d);
        struct Resposta {
          size_t fim;
          size_t de, ate;  // the states a cut then may leave
        };
        std::vector<Resposta> vistas;
        size_t falhou = SIZE_MAX;  // the command that met the failure
        for (size_t i = 0; i < seq.size(); ++i) {
          const int r = em(d, seq[i]);
          if (r == respostas[i]) {
            vistas.push_back({gravador.registros.size(), i == adiavel ? i : i + 1, i + 1});
            continue;
          }
          EXPECT_EQ(r, MOTOR_MF_FALHA) << "command " << i;
          falhou = std::min(falhou, vistas.size());
          const Estado agora = estado(d);
          vistas.push_back({gravador.registros.size(), i, i + 1});
          // A failure answer leaves nothing done; only the restart count
          // the command takes first may stand, counted (its working memory
          // on disk) with the fiscal memory's part still to write: the
          // command did not run, and asked again it does.
          if (i != adiavel || !(agora.mt == estados[i + 1].mt)) {
            EXPECT_TRUE(agora == estados[i]) << "command " << i << " failed and moved the printer: "
                                             << diferenca(agora, estados[i]);
          }
          // Asked again once the disk takes writes: done once.
          EXPECT_EQ(em(d, seq[i]), respostas[i]) << "command " << i << " asked again";
          EXPECT_TRUE(estado(d) == estados[i + 1]) << "command " << i << " asked again: "
                                                  << diferenca(estado(d), estados[i + 1]);
          vistas.push_back({gravador.registros.size(), i + 1, i + 1});
        }
        gravador.para();
        gravador.falha = {};
        EXPECT_TRUE(estado(d) == estados.back()) << diferenca(estado(d), estados.back());
        // What a cut or a restart leaves right after each answer from the
        // failure to the command after it (from there on the day runs as
        // the day without a failure does, whose cuts are tested above).
        if (falhou == SIZE_MAX) {
          falhou = 0;
          while (falhou < vistas.size() && static_cast<long>(vistas[falhou].fim) <= f) ++falhou;
        }
        for (size_t j = 0; j < vistas.size(); ++j) {
          const Resposta& v = vistas[j];
          if (static_cast<long>(v.fim) <= f || (!modo.descarta && j > falhou + 2)) continue;
          for (unsigned s : {0u, kTudo}) {
            SCOPED_TRACE(testing::Message() << (s == 0 ? "power cut" : "restart") << " after record " << v.fim);
            const std::string c = nova_pasta();
            gravador.monta(v.fim, s, c);
            (void)carrega(c, v.de, v.ate);
            fs::remove_all(c);
          }
        }
        fs::remove_all(d);
      }
    }
    gravador = referencia_gravada;
  }

  // The files a load reads.
  static constexpr const char* kLidos[] = {MOTOR_ARQ_IDENTIDADE, "Q47Q0006.XXX", "Q47Q0008.XXX", "Q47Q0108.XXX"};

  // The folder `pasta` loaded with each read of each of its files failing
  // in turn (the k-th read of a load, every read, a read that finds the
  // end early): a command then answers 10 and nothing reaches the folder;
  // once the reads succeed, the next command loads `verdade`, the state a
  // sound load finds.
  void falha_de_leitura_em_cada_carga(const std::string& pasta, const Estado& verdade) {
    for (const char* nome : kLidos) {
      SCOPED_TRACE(nome);
      novo_processo();
      std::string c = nova_pasta();
      fs::copy(pasta, c);
      gravador.falha_leitura = {nome, LONG_MAX};
      gravador.inicia(c);
      ASSERT_EQ(motor_carrega_estado(c.c_str()), 1);
      gravador.para();
      const long lidas = gravador.leituras();
      EXPECT_GT(lidas, 0);
      fs::remove_all(c);
      std::vector<motor_disco::FalhaLeitura> casos;
      for (long k = 1; k <= lidas; ++k) casos.push_back({nome, k});
      casos.push_back({nome, 0, true});
      casos.push_back({nome, 0, true, EIO, true});
      for (const motor_disco::FalhaLeitura& falha : casos) {
        SCOPED_TRACE(testing::Message() << (falha.todas ? std::string("every read") : "read " + std::to_string(falha.k))
                                        << (falha.fim ? " ends early" : " fails"));
        novo_processo();
        c = nova_pasta();
        fs::copy(pasta, c);
        gravador.falha_leitura = falha;
        gravador.inicia(c);
        EXPECT_EQ(em(c, {0x30, ""}), MOTOR_MF_FALHA);
        EXPECT_EQ(motor_falha_carga(), MOTOR_MF_FALHA);
        gravador.para();
        EXPECT_TRUE(gravador.registros.empty()) << gravador.registros.size() << " records reached the folder";
        gravador.falha_leitura = {};
        EXPECT_EQ(em(c, {0x30, ""}), MOTOR_OK);
        EXPECT_TRUE(estado(c) == verdade) << diferenca(estado(c), verdade);
        fs::remove_all(c);
      }
    }
    gravador.falha_leitura = {};
  }

  // Each command of the sequence, from the state before it in a new
  // process (the load before it sound), with every read of one file
  // failing while it runs, or every look at one flag file (a stat
  // answering EIO: whether intervention, summer time or the folder's
  // creation are on is unknown). The command answers as it did, or 10 with
  // the printer as it was; a look that failed is always 10, with nothing
  // written: never a guess. Asked again, it is done once; and a new process
  // then loads it done (what the fiscal memory still lacked written by the
  // load).
  void falha_de_leitura_em_cada_comando(const std::vector<Comando>& seq) {
    falha_em_cada_comando(seq, kLidos, &motor_disco::Gravador::falha_leitura, "every read of ");
  }
  void falha_de_olhar_em_cada_comando(const std::vector<Comando>& seq) {
    static constexpr const char* kSinais[] = {"Q47Q0003.XXX", "Q47Q0004.XXX", "Q47Q0009.XXX"};
    falha_em_cada_comando(seq, kSinais, &motor_disco::Gravador::falha_olhar, "every look at ");
  }
  template <size_t N>
  void falha_em_cada_comando(const std::vector<Comando>& seq, const char* const (&nomes)[N],
                             motor_disco::FalhaLeitura motor_disco::Gravador::*falha, const char* como) {
    const bool olhar = falha == &motor_disco::Gravador::falha_olhar;
    for (size_t i = 0; i < seq.size(); ++i) {
      for (const char* nome : nomes) {
        SCOPED_TRACE(testing::Message() << "command " << i << ", " << como << nome << " fails");
        const std::string c = nova_pasta();
        gravador.monta(i == 0 ? 0 : fins[i - 1], kTudo, c);
        novo_processo();
        ASSERT_EQ(motor_carrega_estado(c.c_str()), 1);
        motor_disco::Gravador g;
        g.*falha = {nome, 0, true};
        motor_disco::g_gravador = &g;
        g.inicia(c);
        const int r = em(c, seq[i]);
        g.para();
        motor_disco::g_gravador = &gravador;
        if (olhar) {
          EXPECT_EQ(r, MOTOR_MF_FALHA);
          EXPECT_TRUE(g.registros.empty()) << g.registros.size() << " records reached the folder";
        }
        if (r != respostas[i]) {
          EXPECT_EQ(r, MOTOR_MF_FALHA);
          EXPECT_TRUE(sem_ticks(estado(c)) == sem_ticks(estados[i])) << diferenca(sem_ticks(estado(c)), sem_ticks(estados[i]));
          EXPECT_EQ(em(c, seq[i]), respostas[i]) << "asked again";
        }
        novo_processo();
        ASSERT_EQ(motor_carrega_estado(c.c_str()), 1);
        EXPECT_TRUE(sem_ticks(estado(c)) == sem_ticks(estados[i + 1]))
            << diferenca(sem_ticks(estado(c)), sem_ticks(estados[i + 1]));
        fs::remove_all(c);
      }
    }
  }

  motor_disco::Gravador gravador;
  std::vector<Estado> estados;
  std::vector<int> respostas;
  std::vector<size_t> fins;
  int pastas = 0;
};

// The created, programmed directory of a store.
class MotorEnergiaDia : public MotorEnergia {
 protected:
  void SetUp() override {
    MotorEnergia::SetUp();
    cria();
    programa();
  }
};

}  // namespace motor_energia

#endif

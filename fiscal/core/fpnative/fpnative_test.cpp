// The native printer's transport against a printer simulated on the device
// rig (serial frames, sequences, refusals, status query, time-outs on the
// virtual clock) and against a scripted redirecting process (file exchange).
#include "fpnative.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fpshared.h"
#include "rig.hpp"
#include "yv_file.hpp"
#include "yvtest.hpp"

namespace {

constexpr char kEsc = 0x1B;

std::string resposta(char status, unsigned char seq, const std::string& dados) {
  std::string f;
  f += kEsc;
  f += status;
  f += static_cast<char>(seq);
  f += '\0';
  f += static_cast<char>('0' + dados.size());
  f += dados;
  unsigned char x = 0;
  for (size_t i = 1; i < f.size(); ++i) x ^= static_cast<unsigned char>(f[i]);
  f += static_cast<char>(x);
  return f;
}

// A printer on port 1: takes whole command frames and answers each with
// what the script gives (may be nothing).
class Impressora : public ::testing::Test {
 protected:
  using Roteiro = std::function<std::string(const std::string& quadro)>;

  void SetUp() override {
    ECFIF_porta_serial = 1;
    linha_.on_step([this](yvrig::Line& l, std::string_view vindo) {
      pendente_ += vindo;
      while (pendente_.size() >= 7) {
        size_t total = 7 + static_cast<size_t>(static_cast<unsigned char>(pendente_[5]) - '0');
        if (pendente_.size() < total) break;
        std::string q = pendente_.substr(0, total);
        pendente_.erase(0, total);
        quadros.push_back(q);
        if (roteiro) l.send(roteiro(q));
      }
      if (espera_) espera_();
    });
    FPSHARED_pfunc_escalador = yvrig::step;
  }
  void TearDown() override { FPSHARED_pfunc_escalador = nullptr; }

  static unsigned char seq(const std::string& q) { return static_cast<unsigned char>(q[2]); }

  yvrig::Clock relogio_;
  yvrig::Line linha_{1};
  std::string pendente_;
  std::vector<std::string> quadros;
  Roteiro roteiro;
  std::function<void()> espera_;  // run at every step, for devices that act later
};

std::string retornado() { return std::string(reinterpret_cast<const char*>(ECFIF_retornado), ECFIF_tam_retorno); }

// A 3-character command goes out as ten bytes: ESC, 'F', sequence '1', 0,
// code, '3', the text and the XOR of bytes 2 to 8.
TEST_F(Impressora, ComandoSaiComoOsBytesExatos) {
  roteiro = [](const std::string& q) { return resposta('0', seq(q), "ok"); };
  EXPECT_EQ(ECFIF_exec_argum(0x41, "abc"), 0);
  ASSERT_EQ(quadros.size(), 1u);
  std::string esperado = {kEsc, 'F', 0x31, 0, 0x41, '3', 'a', 'b', 'c'};
  unsigned char x = 0;
  for (size_t i = 2; i < esperado.size(); ++i) x ^= static_cast<unsigned char>(esperado[i]);
  esperado += static_cast<char>(x);
  EXPECT_EQ(quadros[0], esperado);
  EXPECT_EQ(retornado(), "ok");

  ECFIF_id_protocolo = 'G';
  EXPECT_EQ(ECFIF_exec(0x35), 0);
  ASSERT_EQ(quadros.size(), 2u);
  EXPECT_EQ(quadros[1][1], 'G');
  EXPECT_EQ(static_cast<unsigned char>(quadros[1][2]), 0x32);
  ECFIF_id_protocolo = 0;
}

// A code past the frame's one byte is refused with 2 and puts nothing on
// the line (0x131 would go out as the day start 0x31).
TEST_F(Impressora, CodigoMaiorQueUmByteNaoSai) {
  roteiro = [](const std::string& q) { return resposta('0', seq(q), ""); };
  for (int codigo : {0x131, 0x10030, -1}) EXPECT_EQ(ECFIF_exec_argum(codigo, "x"), ECFIF_ERRO_ARGUMENTO) << codigo;
  EXPECT_TRUE(quadros.empty());
  EXPECT_EQ(ECFIF_exec(0x31), 0);
  ASSERT_EQ(quadros.size(), 1u);
  EXPECT_EQ(quadros[0][4], 0x31);
}

// The sequence runs '1'..0x7F, then wraps to '0': the 80th frame carries 0x30
// and the 81st 0x31 again.
TEST_F(Impressora, SequenciaDaVolta) {
  roteiro = [](const std::string& q) { return resposta('0', seq(q), ""); };
  for (int i = 0; i < 81; ++i) ASSERT_EQ(ECFIF_exec(0x35), 0) << i;
  ASSERT_EQ(quadros.size(), 81u);
  EXPECT_EQ(seq(quadros[0]), 0x31);
  EXPECT_EQ(seq(quadros[78]), 0x7F);
  EXPECT_EQ(seq(quadros[79]), 0x30);
  EXPECT_EQ(seq(quadros[80]), 0x31);
}

// A late answer to the previous command is skipped; the right one is taken.
TEST_F(Impressora, RespostaAtrasadaIgnorada) {
  roteiro = [](const std::string& q) {
    return resposta('0', static_cast<unsigned char>(seq(q) - 1), "velha") + resposta('0', seq(q), "nova");
  };
  EXPECT_EQ(ECFIF_exec(0x35), 0);
  EXPECT_EQ(retornado(), "nova");
  EXPECT_EQ(quadros.size(), 1u);
}

// Status characters and short refusals; the refusals '#' and '%' ask the
// state of the command with 0x24, '&' does not.
TEST_F(Impressora, StatusRecusasEConsulta) {
  struct Caso {
    const char* nome;
    std::string primeira;  // "#", "%", "&" or a status character
    std::string status;    // data of the status reply after the sequence word; "-" none
    bool seq_errada;
    int resultado;
    bool consulta;
  };
  const Caso casos[] = {
      {"X vale 10", "X", "", false, 10, false},
      {"Y vale 5", "Y", "", false, 5, false},
      {"status 3", "3", "", false, 3, false},
      {"abaixo de 0", "/", "00", false, 0, true},
      {"texto longo", "&", "", false, 32, false},
      {"quadro com falha, 00", "#", "00", false, 0, true},
      {"quadro com falha, 01", "#", "01", false, 43, true},
      {"recusado, 5", "%", "5", false, 5, true},
      {"recusado, 0 so", "%", "0", false, 43, true},
      {"sem digito", "#", "", false, 42, true},
      {"abaixo do digito", "#", "!", false, 42, true},
      {"curta", "#", "-", false, 41, true},
      {"outra sequencia", "#", "00", true, 33, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    quadros.clear();
    unsigned char comando = 0;
    roteiro = [&](const std::string& q) {
      if (q[4] != 0x24) {
        comando = seq(q);
        if (c.primeira.size() == 1 && (c.primeira[0] == '#' || c.primeira[0] == '%' || c.primeira[0] == '&')) {
          return std::string{kEsc, c.primeira[0]};
        }
        return resposta(c.primeira[0], seq(q), "");
      }
      if (c.status == "-") return resposta('0', seq(q), std::string(1, static_cast<char>(comando)));
      std::string palavra{static_cast<char>(c.seq_errada ? comando - 1 : comando), '\0'};
      return resposta('0', seq(q), palavra + c.status);
    };
    EXPECT_EQ(ECFIF_exec(0x35), c.resultado);
    ASSERT_EQ(quadros.size(), c.consulta ? 2u : 1u);
    if (c.consulta) {
      EXPECT_EQ(quadros[1][4], 0x24);
      EXPECT_EQ(quadros[1][5], '0');
      EXPECT_EQ(seq(quadros[1]), static_cast<unsigned char>(seq(quadros[0]) + 1));
    }
  }
}

// An answer announcing more data than ECFIF_retornado holds is cut to its
// 128 bytes and answered with 32; nothing past the buffer is written.
TEST_F(Impressora, RespostaMaiorQueOBuffer) {
  std::string dados(150, 'd');
  for (size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>('A' + i % 26);
  roteiro = [&](const std::string& q) { return resposta('0', seq(q), dados); };
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_TEXTO_LONGO);
  EXPECT_EQ(ECFIF_tam_retorno, ECFIF_TAM_RETORNADO);
  EXPECT_EQ(retornado(), dados.substr(0, ECFIF_TAM_RETORNADO));
  EXPECT_EQ(quadros.size(), 1u);
}

// Time-outs run on the virtual clock: a silent printer gives 37 after 10 s,
// a printer holding DSR down gives 37 after 60 s, CTS down gives 39 at once.
TEST_F(Impressora, TemposEsgotados) {
  int64_t inicio = relogio_.elapsed_us();
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_TEMPO_ESGOTADO);
  EXPECT_GE(relogio_.elapsed_us() - inicio, 10'000'000);
  EXPECT_LT(relogio_.elapsed_us() - inicio, 12'000'000);
  EXPECT_EQ(quadros.size(), 1u);
  quadros.clear();

  roteiro = [](const std::string& q) { return resposta('0', seq(q), ""); };
  linha_.set_dsr(false);
  inicio = relogio_.elapsed_us();
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_TEMPO_ESGOTADO);
  EXPECT_GE(relogio_.elapsed_us() - inicio, 60'000'000);
  EXPECT_TRUE(quadros.empty());

  linha_.set_dsr(true);
  linha_.set_cts(false);
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_SEM_IMPRESSORA);
  linha_.set_cts(true);
  EXPECT_EQ(ECFIF_exec(0x35), 0);
  EXPECT_EQ(quadros.size(), 1u);
}

// A printer that holds DSR down (CTS up) while it prints moves the answer
// deadline on by 10 s each time, so an answer after 25 s is still taken.
TEST_F(Impressora, ImpressoraSegurandoALinha) {
  int64_t pronto = -1;
  std::string pendente;
  roteiro = [&](const std::string& q) {
    linha_.set_dsr(false);
    pronto = relogio_.elapsed_us() + 25'000'000;
    pendente = resposta('0', seq(q), "fim");
    return std::string();
  };
  espera_ = [&] {
    if (pronto >= 0 && relogio_.elapsed_us() >= pronto) {
      pronto = -1;
      linha_.set_dsr(true);
      linha_.send(pendente);
    }
  };
  EXPECT_EQ(ECFIF_exec(0x35), 0);
  EXPECT_EQ(retornado(), "fim");
  EXPECT_GE(relogio_.elapsed_us(), 25'000'000);
}

// ---- file exchange ----

std::string nome(int n) {
  char c[ECFARQ_TAM_CAMINHO];
  return ECFARQ_monta_nome("troca", n, c);
}

std::string mensagem(unsigned char seq, int resultado, const std::string& dados) {
  std::string m(8, '\0');
  m[0] = static_cast<char>(0xDA);
  m[1] = static_cast<char>(seq);
  m[4] = static_cast<char>(resultado);
  m[5] = static_cast<char>(dados.size() & 0xFF);
  m[6] = static_cast<char>(dados.size() >> 8);
  m[7] = static_cast<char>(m[5] ^ m[1]);
  return m + dados + static_cast<char>(0xAD);
}

// A redirecting process run in the POS scheduler step: takes request 10 and
// writes the answers its script gives as file 20, one per step.
class Troca : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir("troca", 0700), 0);
    ASSERT_EQ(ECFIF_tratou_argumento("redireciona_ecf=1"), 1);
    ASSERT_EQ(ECFIF_tratou_argumento("LINUX.PATH_REDIRECIONADOR=troca"), 1);
    ECFIF_porta_serial = 3;
    atual_ = this;
    FPSHARED_pfunc_escalador = [] { atual_->passo(); };
  }
  void TearDown() override {
    FPSHARED_pfunc_escalador = nullptr;
    ECFIF_redir_ativo1 = 0;
  }

  void passo() {
    if (yv::file_exists(nome(10))) {
      struct stat st;
      ASSERT_EQ(::stat(nome(10).c_str(), &st), 0);
      modo = st.st_mode & 0777;
      pedidos.push_back(yvtest::read_file(nome(10)));
      ::unlink(nome(10).c_str());
      fila_ = roteiro(pedidos.back());
    }
    if (!fila_.empty() && !yv::file_exists(nome(20))) {
      yvtest::write_file(nome(20), fila_.front());
      fila_.erase(fila_.begin());
    }
  }

  static inline Troca* atual_ = nullptr;
  yvrig::Clock relogio_;
  std::function<std::vector<std::string>(const std::string&)> roteiro;
  std::vector<std::string> pedidos;
  std::vector<std::string> fila_;
  unsigned modo = 0;
};

// Without flag file 1 the exchange answers 39 and writes nothing.
TEST_F(Troca, SemSinalizador) {
  EXPECT_EQ(ECFIF_exec_argum(0x41, "abc"), ECFIF_SEM_IMPRESSORA);
  EXPECT_TRUE(pedidos.empty());
  for (int n : {10, 11, 20, 22}) EXPECT_FALSE(yv::file_exists(nome(n))) << n;
}

// A request as the message format gives it, its answer in ECFIF_retornado,
// the files owner-only; a late answer of another sequence is discarded.
TEST_F(Troca, PedidoERespostaEAtrasada) {
  ECFARQ_cria_sinalizador("troca", 1);
  EXPECT_EQ(yvtest::read_file(nome(1)), "\n");
  roteiro = [](const std::string& p) { return std::vector<std::string>{mensagem(static_cast<unsigned char>(p[1]), 7, "resp")}; };
  EXPECT_EQ(ECFIF_exec_argum(0x41, "abc"), 7);
  ASSERT_EQ(pedidos.size(), 1u);
  std::string esperado = {static_cast<char>(0xDA), 1, 3, 0x41, 0, 3, 0, 3 ^ 1, 'a', 'b', 'c', static_cast<char>(0xAD)};
  EXPECT_EQ(pedidos[0], esperado);
  EXPECT_EQ(modo, 0600u);
  EXPECT_EQ(retornado(), "resp");

  roteiro = [](const std::string& p) {
    unsigned char s = static_cast<unsigned char>(p[1]);
    return std::vector<std::string>{mensagem(static_cast<unsigned char>(s - 1), 9, "velha"), mensagem(s, 0, "nova")};
  };
  EXPECT_EQ(ECFIF_exec(0x35), 0);
  EXPECT_EQ(static_cast<unsigned char>(pedidos[1][1]), 2);
  EXPECT_EQ(retornado(), "nova");
  EXPECT_TRUE(yv::file_exists(nome(1)));
  for (int n : {10, 11, 20, 22}) EXPECT_FALSE(yv::file_exists(nome(n))) << n;
}

// An answer longer than 127 bytes is discarded: the wait runs to its 30 s,
// 37, and flag file 1 is deleted so later commands answer 39.
TEST_F(Troca, RespostaLongaDescartada) {
  ECFARQ_cria_sinalizador("troca", 1);
  roteiro = [](const std::string& p) {
    return std::vector<std::string>{mensagem(static_cast<unsigned char>(p[1]), 0, std::string(128, 'x'))};
  };
  int64_t inicio = relogio_.elapsed_us();
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_TEMPO_ESGOTADO);
  EXPECT_GE(relogio_.elapsed_us() - inicio, 30'000'000);
  EXPECT_FALSE(yv::file_exists(nome(1)));
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_SEM_IMPRESSORA);
}

// The redirecting process never takes the request: 37 after 15 s.
TEST_F(Troca, PedidoNaoRetirado) {
  ECFARQ_cria_sinalizador("troca", 1);
  FPSHARED_pfunc_escalador = nullptr;
  int64_t inicio = relogio_.elapsed_us();
  EXPECT_EQ(ECFIF_exec(0x35), ECFIF_TEMPO_ESGOTADO);
  EXPECT_GE(relogio_.elapsed_us() - inicio, 15'000'000);
  EXPECT_LT(relogio_.elapsed_us() - inicio, 17'000'000);
}

// Null buffers and headers answer instead of being written through.
TEST(TrocaNula, ArgumentosNulos) {
  EXPECT_EQ(ECFARQ_monta_nome("d", 1, nullptr), nullptr);
  unsigned char cab[8] = {};
  unsigned char dados[4];
  // A valid answer waiting: without a request header there is nothing to
  // match it against.
  yvtest::write_file("QQQQ0020.XXX", mensagem(1, 0, "ok"));
  EXPECT_EQ(ECFARQ_espera_msg("", 22, 20, nullptr, cab, dados, 4, nullptr, 0), ECFIF_TEMPO_ESGOTADO);
  EXPECT_EQ(ECFARQ_espera_msg("", 22, 20, cab, nullptr, dados, 4, nullptr, 0), ECFIF_TEMPO_ESGOTADO);
}

// Options: a directory of 256 characters or more is not taken; other options
// are not this build's.
TEST(Opcoes, DoNativo) {
  EXPECT_EQ(ECFIF_tratou_argumento(("LINUX.PATH_REDIRECIONADOR=" + std::string(256, 'a')).c_str()), 0);
  EXPECT_EQ(ECFIF_tratou_argumento("REDIRECIONADOR_OPCOES=1"), 0);
  EXPECT_EQ(ECFIF_tratou_argumento("ECF_VELOC=5"), 0);
  char c[ECFARQ_TAM_CAMINHO];
  EXPECT_STREQ(ECFARQ_monta_nome("d/", 10012, c), "d/QQQQ0012.XXX");
  EXPECT_STREQ(ECFARQ_monta_nome("", 1, c), "QQQQ0001.XXX");
  // Service commands are not offered by the native printer.
  EXPECT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%1"), ECFIF_NAO_SUPORTADO);
}

}  // namespace

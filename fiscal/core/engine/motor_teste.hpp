// The fixture of the engine's command-path tests: a fixed clock, fresh
// globals, a state directory "ecf" with an identity and, when asked, its
// memories created as the set-up does.
#ifndef YV_MOTOR_TESTE_HPP
#define YV_MOTOR_TESTE_HPP

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fakeclock.hpp"
#include "motor.h"
#include "yvtest.hpp"

constexpr char kIdentidadeTeste[] =
    "ECF=0001\n"
    "FABRICACAO=1234567A\n"
    "CABECALHO1=LOJA DE TESTE\n"
    "CONTRIBUINTE1=CNPJ 00.000.000/0001-00\n"
    "CONTRIBUINTE2=IE 111.222.333\n"
    "MARCA=MARCA X\n";

// An argument line of 56 columns as the front end sends it: text at the
// left, the amount ending 4 columns from the right, the tax code and a last
// column ("#" on an item: no descriptive line follows).
inline std::string linha(const std::string& esquerda, const std::string& valor, char codigo = ' ', char fim = ' ') {
  constexpr size_t W = 56;
  std::string s(W, ' ');
  s.replace(0, std::min(esquerda.size(), W - 4), esquerda, 0, W - 4);
  s.replace(W - 3 - valor.size(), valor.size(), valor);
  s[W - 2] = codigo;
  s[W - 1] = fim;
  return s;
}

// A command of a test's day: its code and argument text.
struct Comando {
  int codigo;
  std::string texto;
};

class MotorTeste : public ::testing::Test {
 protected:
  motor_comando tabela_original[MOTOR_COMANDOS];

  void SetUp() override {
    std::memcpy(tabela_original, motor_tabela_comandos, sizeof tabela_original);
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    motor_id = {};
    motor_papel = motor_papeis_base;
    yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
    ::mkdir("ecf", 0755);
    yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste);
  }
  void TearDown() override {
    std::memcpy(motor_tabela_comandos, tabela_original, sizeof tabela_original);
    motor_instala_porta(nullptr);
    yvtest::fakeclock_clear();
  }

  // Creates the memories of "ecf"; the fixture's tests start from there.
  void cria() { ASSERT_EQ(motor_cria_memorias("ecf", "1234567A", 0), MOTOR_OK); }

  // A tax rate T18, a negative and a positive non-fiscal type, payment
  // forms 1 and 3, written to file 8.
  void programa() {
    motor_prog_grava(MOTOR_PROG_ALIQUOTA, 0, "1800");
    motor_prog_grava(MOTOR_PROG_TIPO_CNF, 0, "-SANGRIA");
    motor_prog_grava(MOTOR_PROG_TIPO_CNF, 1, "+SUPRIMENTO");
    motor_prog_grava(MOTOR_PROG_PAGAMENTO, 0, "DINHEIRO");
    motor_prog_grava(MOTOR_PROG_PAGAMENTO, 2, "CARTAO");
    motor_atualiza_checksum();
    ASSERT_EQ(motor_salva_mt(), 0);
  }

  int cmd(int codigo, const char* texto = "") {
    tam = -1;
    std::memset(resposta, 0xAA, sizeof resposta);
    return motor_executa_guardado("ecf", codigo, texto, resposta, &tam);
  }

  // The next command reads file 8 and the identity again.
  void recarrega() { motor_ctx.carregado = false; }

  int cro() { return motor_mf_le_contador(MOTOR_MF_LINHA_CRO, MOTOR_MF_TAM_CONTADOR); }
  int crz() { return motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR); }
  void intervencao(bool on) {
    if (on)
      motor_arq_cria_sinalizador("ecf", MOTOR_ARQ_INTERVENCAO);
    else
      motor_arq_apaga("ecf", MOTOR_ARQ_INTERVENCAO);
  }
  std::string mf(long offset, int n) {
    std::string s(static_cast<size_t>(n), '\0');
    EXPECT_EQ(motor_arq_le_trecho("ecf", MOTOR_ARQ_MF, offset, s.data(), n), 0);
    return s;
  }

  unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
};

#endif

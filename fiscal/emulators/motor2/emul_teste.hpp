// The fixture of the emulator layer's tests: a recording adapter, the
// engine's state directory "ecf" created and programmed, a profile installed
// over a port, and the argument lines of sale commands.
#ifndef YV_EMUL_TESTE_HPP
#define YV_EMUL_TESTE_HPP

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emul_perfil.hpp"
#include "motor_porta_captura.hpp"
#include "motor_teste.hpp"

// The recording adapter: the null printer's answers as a test sets them,
// and every call the engine or the journal made of it.
class AdaptadorGravador : public motor_porta_captura {
 public:
  int papel_fora = 0;
  int guilhotina = 0;
  int resposta_xml = 0;
  std::string info = "INFO", info_2 = "INFO 2";
  std::vector<std::string> qr_dados, qr_textos, opcoes, barras, autenticacoes, cheques;
  std::vector<int> xml, inicios, avancos;
  int logos = 0, gavetas = 0;

  int estado() override { return papel_fora; }
  int estado_papel() override { return papel_fora; }
  int tem_guilhotina() override { return guilhotina; }
  int trata_argumento(const char* t) override {
    opcoes.push_back(t);
    return 1;
  }
  int codigo_barras(int tipo, const char* d) override {
    barras.push_back(std::to_string(tipo) + ":" + d);
    return 1;
  }
  int qrcode(const char* d) override { return qrcode_texto(d, nullptr); }
  int qrcode_texto(const char* d, const char* t) override {
    if (d == nullptr) return MOTOR_NAO_SUPORTADO;
    qr_dados.push_back(d);
    qr_textos.push_back(t != nullptr ? t : "(null)");
    return 1;
  }
  int logotipo() override { return ++logos, 1; }
  int imprime_xml(int s, const char*) override { return xml.push_back(s), resposta_xml; }
  int autentica(const char* t) override { return autenticacoes.push_back(t), 0; }
  int tem_cheque() override { return 1; }
  int cheque(const char* b, const char* v, const char* d, const char* f, const char* c, const char* t) override {
    cheques.push_back(std::string(b) + "|" + v + "|" + d + "|" + f + "|" + c + "|" + t);
    return 0;
  }
  void abre_gaveta() override { ++gavetas; }
  void avanca_papel(int n) override { avancos.push_back(n); }
  int numero_info() override { return 33; }
  void texto_info(char* out, size_t n) override { std::snprintf(out, n, "%s", info.c_str()); }
  void texto_info_2(char* out, size_t n) override { std::snprintf(out, n, "%s", info_2.c_str()); }
  void inicio_documento(int relogio) override { inicios.push_back(relogio); }
};

class EmulTeste : public MotorTeste {
 protected:
  // Creates and programs "ecf" with the engine's own routines, then installs
  // the profile.
  void prepara(const emul::perfil& p, motor_porta& adaptador, emul::camada* jornal = nullptr) {
    cria();
    programa();
    emul::instala(p, adaptador, jornal);
  }

  // The emulators' callers hold longer replies than the engine's: these
  // stand for the engine fixture's reply buffer.
  unsigned char resposta[MOTOR_TAM_RESPOSTA_MAXIMA];
  int tam = 0;

  int cmd(int codigo, const std::string& texto = "") {
    tam = -1;
    std::memset(resposta, 0xAA, sizeof resposta);
    return executa(codigo, texto.c_str(), resposta, &tam);
  }
  // The executor the commands go through: the engine's guarded one.
  virtual int executa(int codigo, const char* texto, unsigned char* r, int* n) {
    return motor_executa_guardado("ecf", codigo, texto, r, n);
  }

  // An argument line of w characters: the text, the amount ending at column
  // w - 4, a blank, the tax code and the last column.
  static std::string argumento(std::string texto, const std::string& valor, char codigo = ' ', char fim = ' ',
                               int w = 56) {
    texto.resize(static_cast<size_t>(w) - 3 - valor.size(), ' ');
    return texto + valor + ' ' + codigo + fim;
  }

  // Day start (unless the day is open), a sale of one item of 10,00 and its
  // total: state 6.
  void venda_totalizada(bool abre_dia = true, int w = 56) {
    if (abre_dia) {
      ASSERT_EQ(cmd(0x31), MOTOR_OK);
    }
    ASSERT_EQ(cmd(0x38), MOTOR_OK);
    ASSERT_EQ(cmd(0x3B, argumento("001 ITEM", "10,00", 'F', '#', w)), MOTOR_OK);
    ASSERT_EQ(cmd(0x4F), MOTOR_OK);
    ASSERT_EQ(motor_mt.estado, MOTOR_EST_TOTALIZADO);
  }
};

#endif

// A scripted transport for the front end's tests: records every frame and
// special code it is handed and answers from a script per command.
#ifndef YV_FRONTEND_TESTE_HPP
#define YV_FRONTEND_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend_transporte.hpp"

namespace frontend_teste {

struct Envio {
  int codigo;
  std::string texto;
  unsigned char byte5;
};

struct Resposta {
  Resposta(int r = 0, std::string b = {}, bool d = false) : resultado(r), bytes(std::move(b)), deixa(d) {}
  int resultado;
  std::string bytes;
  bool deixa;  // leave the reply as it was
};

class TransporteTeste : public frontend::Transporte {
 public:
  // Answers for a code and text ("*" any text), given in order; the last one
  // repeats. Without a script a command answers 0 with no bytes.
  void roteiro(int codigo, const std::string& texto, std::vector<Resposta> respostas);

  // Frames sent with a code.
  std::vector<Envio> de(int codigo) const;

  std::vector<Envio> enviados;
  std::vector<std::pair<int, std::string>> especiais;
  std::vector<std::string> descritos;
  int iniciados = 0;
  int fins = 0;
  bool modo_driver = true;
  bool servicos = true;
  bool servico6 = false;
  int base = 0x7FF0;
  int resultado_especial = 0;
  int resultado_descreve = 0;

  void inicia_comando() override { ++iniciados; }
  bool consulta_modo_driver() const override { return modo_driver; }
  unsigned char ajusta_carac(unsigned char c) const override { return c == '~' ? '-' : c; }
  int envia(frontend::Quadro& quadro, frontend::Resposta& resposta) override;
  bool oferece_servicos() const override { return servicos; }
  bool oferece_servico_6() const override { return servico6; }
  int base_especial() override { return base; }
  int executa_especial(int codigo, const char* texto, frontend::Resposta& resposta) override;
  void versoes(char* linha, std::size_t tamanho) override;
  int descreve(const char* caminho) override;
  void fim_protocolo() override { ++fins; }

 private:
  std::map<std::pair<int, std::string>, std::deque<Resposta>> roteiros_;
};

TransporteTeste& teste();

// Version answer bytes: the two version bytes, model, columns and the
// remaining 20 bytes, byte 8 of the answer (record byte 10) as given.
std::string versao(int maior, int menor, int modelo = 1, int colunas = 48, int byte8 = 0, int byte23 = 0);

// A fabrication answer of 18 bytes: the fabrication number 12345678, then
// the counters of the configuration record, packed BCD.
std::string fabricacao();
// Scripts the answers the configuration read-back takes as numbers (the
// fabrication answer, the printer number, the day block and the oldest
// firmware's counters) with clean values; every Frontend test starts so.
void impressora_legivel(TransporteTeste& t);

// Logs into base/LOG_ECF of the test's working directory with FPLOG_modo 1,
// and records the envelope stages.
class Frontend : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The log lines without their prefix.
  std::vector<std::string> log() const;
  // Only the lines of the front end (no banners, no mode lines).
  std::vector<std::string> log_driver() const;
  static std::vector<int>& estagios();
  static std::vector<uint64_t*>& contextos();
  TransporteTeste& t = teste();

 private:
  std::string base_;
};

}  // namespace frontend_teste

#endif

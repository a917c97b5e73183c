// A printer port for tests: the null printer's answers, with every printed
// line kept (without its line feed) and its column count and busy answers set
// by the test.
#ifndef YV_MOTOR_PORTA_CAPTURA_HPP
#define YV_MOTOR_PORTA_CAPTURA_HPP

#include <string>
#include <vector>

#include "motor_porta.h"

class motor_porta_captura : public motor_porta {
 public:
  struct linha {
    std::string texto;
    bool dupla;
  };

  std::vector<linha> linhas;
  int num_colunas = 56;
  int ocupada_por = 0;   // answer busy to this many tries of the next lines
  int recusa_com = 0;    // refuse every line with this answer (0 prints)
  int tentativas = 0;    // every call of imprime_linha
  int pausas = 0;

  int colunas() override { return num_colunas; }
  int imprime_linha(const char* l, int dupla) override {
    ++tentativas;
    if (ocupada_por > 0) {
      --ocupada_por;
      return MOTOR_PORTA_OCUPADA;
    }
    if (recusa_com != 0) return recusa_com;
    std::string s = l;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    linhas.push_back({s, dupla != 0});
    return 0;
  }
  void pausa_ocupada() override { ++pausas; }

  std::vector<std::string> textos() const {
    std::vector<std::string> v;
    for (const auto& l : linhas) v.push_back(l.texto);
    return v;
  }
};

// Installs a capturing port for the life of a scope.
class motor_porta_instalada {
 public:
  explicit motor_porta_instalada(motor_porta* p) { motor_instala_porta(p); }
  ~motor_porta_instalada() { motor_instala_porta(nullptr); }
  motor_porta_instalada(const motor_porta_instalada&) = delete;
  motor_porta_instalada& operator=(const motor_porta_instalada&) = delete;
};

#endif

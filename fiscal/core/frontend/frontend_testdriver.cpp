// A driver library built the way the command-set drivers are: the front end
// linked whole and a transport of its own, which echoes every frame back
// (code, then the text) as the reply.
#include <cstring>

#include "frontend.h"
#include "frontend_transporte.hpp"
#include "yv_text.hpp"

extern "C" const char ECFIF_texto_id_versao[] = "ECFIY TESTE";

namespace {

class Eco : public frontend::Transporte {
 public:
  int envia(frontend::Quadro& q, frontend::Resposta& r) override {
    r.bytes[0] = static_cast<unsigned char>(q.codigo());
    std::memcpy(r.bytes + 1, q.texto_terminado(), static_cast<std::size_t>(q.n));
    r.tamanho = q.n + 1;
    return 0;
  }
  int executa_especial(int, const char*, frontend::Resposta&) override { return 0; }
  void versoes(char* linha, std::size_t tamanho) override { yv::copy_text(linha, tamanho, ECFIF_texto_id_versao); }
  int descreve(const char*) override { return 0; }
};

}  // namespace

namespace frontend {
Transporte& transporte() {
  static Eco eco;
  return eco;
}
}  // namespace frontend

// The tag-language adapters' gathered lines, cut and logo.
#include "emul_tags.hpp"

#include <new>

#include "yv_file.hpp"

namespace emul {

int adaptador_tags::descarrega(bool) {
  if (descarregando_ || buffer_.empty()) return 0;
  descarregando_ = true;
  int r = 0;
  try {
    std::string copia = buffer_;
    if (!copia.empty() && copia.back() == '\n') copia.pop_back();
    copia += fecho_linhas();
    r = abre();
    if (r == 0) r = imprime_linhas(copia);
  } catch (const std::bad_alloc&) {
    r = kErroSemMemoria;
  }
  // Lines the printer did not take stay for the next flush: they may be a
  // document the engine already counted, and dropped they would be lost
  // under an answer of done.
  if (!sem_impressora(r)) {
    buffer_.clear();
    antes_do_comando_ = 0;
  }
  descarregando_ = false;
  return r;
}

void adaptador_tags::descarta_comando() {
  if (comando_ == motor_porta_comando() && antes_do_comando_ <= buffer_.size()) buffer_.resize(antes_do_comando_);
}

int adaptador_tags::acumula(const std::string& prefixo, const std::string& linha) {
  if (!modelo_conhecido()) return kErroFornecedor;
  if (colunas() <= 0) return kErroArquivoNaoExiste;
  const auto cabe = [&] { return buffer_.size() + linha.size() + regras_.margem <= regras_.limite; };
  if (!cabe()) {
    // The gathered lines stay when they could not go out, and this one
    // waits with the command that asked for it: the buffer never grows past
    // its size.
    if (const int r = descarrega(false); r != 0) return r;
    if (!cabe()) return kErroFornecedor;
  }
  if (comando_ != motor_porta_comando()) {
    comando_ = motor_porta_comando();
    antes_do_comando_ = buffer_.size();
  }
  if (buffer_.empty()) buffer_ = prefixo;
  buffer_ += linha;
  buffer_ += '\n';
  return 0;
}

void adaptador_tags::corta() {
  if (modelo_conhecido() && tem_guilhotina() && !sem_impressora(abre())) (void)sem_impressora(imprime_tags("<gui></gui>"));
}

void adaptador_tags::avanca_papel(int linhas) {
  const bool dado = linhas > 0;
  const int n = dado ? linhas : linhas_avanco();
  for (int i = 0; i < n; ++i)
    if (imprime_linha("", 0) != 0) return;
  if (dado) return;
  // Lines that did not go out are not cut off from what follows them.
  if (descarrega(true) != 0 || tem_linhas()) return;
  corta();
}

int adaptador_tags::logotipo() {
  if (!yv::file_exists(EMUL_ARQ_LOGO)) return 0;
  return imprime_tags("<ce><ibmp>" EMUL_ARQ_LOGO "</ibmp></ce>") == 0 ? 1 : 0;
}

}  // namespace emul

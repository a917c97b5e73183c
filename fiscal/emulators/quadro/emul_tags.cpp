// The tag-language adapters' gathered lines, cut and logo.
#include "emul_tags.hpp"

#include <new>

#include "yv_file.hpp"

namespace emul {

int adaptador_tags::descarrega(bool descarta) {
  if (descarregando_ || buffer_.empty()) return 0;
  descarregando_ = true;
  int r = 0;
  try {
    std::string copia = buffer_;
    if (!copia.empty() && copia.back() == '\n') copia.pop_back();
    copia += fecho_linhas();
    r = abre();
    if (r == 0) {
      const int p = imprime_linhas(copia);
      if (p == 0)
        buffer_.clear();
      else if (!regras_.falha_guarda_linhas)
        r = p;
    }
  } catch (const std::bad_alloc&) {
    r = kErroSemMemoria;
  }
  if (r != 0 && descarta) buffer_.clear();
  descarregando_ = false;
  return r;
}

int adaptador_tags::acumula(const std::string& prefixo, const std::string& linha) {
  if (!modelo_conhecido()) return kErroFornecedor;
  if (colunas() <= 0) return kErroArquivoNaoExiste;
  const auto cabe = [&] { return buffer_.size() + linha.size() + regras_.margem <= regras_.limite; };
  if (!cabe()) {
    const int r = descarrega(false);
    if (r != 0) {
      if (!regras_.descarta_se_falhar) return r;
      buffer_.clear();
      return 0;
    }
    // The library refused the text and the brand keeps it: the buffer never
    // grows past its size.
    if (!cabe()) return kErroFornecedor;
  }
  if (buffer_.empty()) buffer_ = prefixo;
  buffer_ += linha;
  buffer_ += '\n';
  return 0;
}

void adaptador_tags::corta() {
  if (modelo_conhecido() && tem_guilhotina() && abre() == 0) (void)imprime_tags("<gui></gui>");
}

void adaptador_tags::avanca_papel(int linhas) {
  const bool dado = linhas > 0;
  const int n = dado ? linhas : linhas_avanco();
  for (int i = 0; i < n; ++i)
    if (imprime_linha("", 0) != 0) return;
  if (dado) return;
  (void)descarrega(true);
  corta();
}

int adaptador_tags::logotipo() {
  if (!yv::file_exists(EMUL_ARQ_LOGO)) return 0;
  return imprime_tags("<ce><ibmp>" EMUL_ARQ_LOGO "</ibmp></ce>") == 0 ? 1 : 0;
}

}  // namespace emul

// Choosing the store server (marker files) and the exports that name and read its settings: prefix, file names, address, path and URL of a service.
#include <cstdio>
#include <string>

#include "storesvc_interno.hpp"
#include "yv_text.hpp"

namespace {

// Records which store server is in use through marker files and answers questions about its
// configuration. The exports that only name things copy a prefix, suffix or file name straight
// into the caller's buffer. Those that need configured values go through le_servico or
// le_retaguarda to le_cfg, which configures a CServidorSoap and reads the address, the path or
// both. The buffer comes back as the return value in either case.
constexpr char kSufixo[] = ".CFG";
constexpr char kPrefixoRetaguarda[] = "RT01";

// The size is checked before the cast, since a negative one would become a huge std::size_t. A
// null destino is returned as null.
char* copia(char* destino, int tamanho, std::string_view texto) {
  if (destino != nullptr && tamanho > 0) yv::copy_text(destino, static_cast<std::size_t>(tamanho), texto);
  return destino;
}

enum class Leitura { endereco, path, url };

// A buffer too small for anything but the NUL reads no file.
char* le_cfg(char* destino, int tamanho, const char* prefixo, int servico, int operacao, int padrao, Leitura o) {
  copia(destino, tamanho, "");
  if (destino == nullptr || tamanho <= 1) return destino;
  yv::guard_void([&] {
    CServidorSoap servidor(5, PDVYMWS_log_opcoes);
    servidor.configura(prefixo, kSufixo, servico, operacao, padrao);
    std::string texto;
    if (o == Leitura::endereco)
      texto = servidor.le_endereco();
    else if (o == Leitura::path)
      texto = servidor.le_path();
    else
      texto = std::string(servidor.le_endereco()) + "/" + servidor.le_path();
    // Copied only once the whole text is built, so a read that throws leaves the empty string set
    // at the start.
    copia(destino, tamanho, texto);
  });
  return destino;
}

// Operation 1 stands for the whole service, with the same fallback operation, 99, that roda
// configures.
char* le_servico(char* destino, int tamanho, int servico, Leitura o) {
  return le_cfg(destino, tamanho, soapfw::prefixo_servidor(), servico, 1, 99, o);
}

// The back office's own series: only its general layer and "RT01-100".
char* le_retaguarda(char* destino, int tamanho, Leitura o) {
  return le_cfg(destino, tamanho, kPrefixoRetaguarda, -1, -1, -1, o);
}

}  // namespace

extern "C" {

// Keeps at most the chosen marker: 1 writes the first and removes the second, 2 the reverse, and a
// number outside 1 and 2 removes both.
void PDVYMWS_seta_servidor(int servidor) {
  for (int k = 1; k <= 2; ++k) {
    const auto& linha = soapfw::servidores[k];
    if (k == servidor) {
      if (std::FILE* f = std::fopen(linha.marcador, "w")) {
        std::fputs(linha.prefixo, f);
        std::fclose(f);
      }
    } else if (soapfw::arquivo_existe(linha.marcador)) {
      std::remove(linha.marcador);
    }
  }
}

char* PDVYMWS_prefixo_cfg(char* destino, int tamanho) {
  return copia(destino, tamanho, soapfw::prefixo_servidor());
}

char* PDVYMWS_sufixo_cfg(char* destino, int tamanho) { return copia(destino, tamanho, kSufixo); }

// Service 15, operation 1 gives the prefix followed by 1501.CFG. The remainder keeps larger
// numbers to two digits, so 115 also reads as 15.
char* PDVYMWS_nome_cfg(char* destino, int tamanho, int servico, int operacao) {
  char nome[32];
  std::snprintf(nome, sizeof nome, "%s%02d%02d%s", soapfw::prefixo_servidor(), servico % 100, operacao % 100,
                kSufixo);
  return copia(destino, tamanho, nome);
}

char* PDVYMWS_descreve_servidor(char* destino, int tamanho, int servico) {
  return le_servico(destino, tamanho, servico, Leitura::endereco);
}

char* PDVYMWS_pega_path_servidor(char* destino, int tamanho, int servico) {
  return le_servico(destino, tamanho, servico, Leitura::path);
}

char* PDVYMWS_pega_url(char* destino, int tamanho, int servico) {
  return le_servico(destino, tamanho, servico, Leitura::url);
}

char* PDVYMWS_retag_prefixo_cfg(char* destino, int tamanho) { return copia(destino, tamanho, kPrefixoRetaguarda); }

char* PDVYMWS_retag_descreve_servidor(char* destino, int tamanho) {
  return le_retaguarda(destino, tamanho, Leitura::endereco);
}

char* PDVYMWS_retag_pega_path_servidor(char* destino, int tamanho) {
  return le_retaguarda(destino, tamanho, Leitura::path);
}

char* PDVYMWS_retag_pega_url(char* destino, int tamanho) { return le_retaguarda(destino, tamanho, Leitura::url); }

}  // extern "C"

// The SFTP folder listing as a server sends it, read into entries: every entry has a name, not "." or "..", that matches the pattern; they come sorted; and each, listed again in the server's form, reads back the same.
#include <fnmatch.h>

#include <string>
#include <vector>

#include "ftpcli_interno.hpp"
#include "yvfuzz.hpp"

namespace {

char letra(yvftp::Entrada::Tipo t) { return t == yvftp::Entrada::arquivo ? '-' : t == yvftp::Entrada::diretorio ? 'd' : 'p'; }

bool iguais(const yvftp::Entrada& a, const yvftp::Entrada& b) {
  return a.nome == b.nome && a.tipo == b.tipo && a.tamanho == b.tamanho && a.hora == b.hora;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string padrao = in.ConsumeBool() ? "*" : in.ConsumeRandomLengthString(16);
  const std::string texto = in.ConsumeRemainingBytesAsString();
  const std::vector<yvftp::Entrada> entradas = yvftp::entradas_sftp(texto, padrao);

  size_t linhas = 1;
  for (char c : texto) linhas += c == '\n' ? 1 : 0;
  YVFUZZ_CHECK(entradas.size() <= linhas);
  for (size_t i = 0; i < entradas.size(); ++i) {
    const yvftp::Entrada& e = entradas[i];
    YVFUZZ_CHECK(!e.nome.empty() && e.nome != "." && e.nome != "..");
    YVFUZZ_CHECK(e.nome.find('\n') == std::string::npos);
    YVFUZZ_CHECK(::fnmatch(padrao.c_str(), e.nome.c_str(), 0) == 0);
    YVFUZZ_CHECK(i == 0 || !(e.nome < entradas[i - 1].nome));
    // The time text is three fields the reader keeps as they stood.
    YVFUZZ_CHECK(!e.hora.empty() && e.hora.front() != ' ' && e.hora.back() != ' ');
    const std::string linha = std::string(1, letra(e.tipo)) + "rw-r--r-- 1 u g " + std::to_string(e.tamanho) + " " +
                              e.hora + " " + e.nome + "\r\n";
    const std::vector<yvftp::Entrada> de_novo = yvftp::entradas_sftp(linha, "*");
    YVFUZZ_CHECK(de_novo.size() == 1 && iguais(de_novo[0], e));
  }
  return 0;
}

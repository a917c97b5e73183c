// libFuzzer target: an ISO 8583 text message as a host sends it, loaded;
// then the same bytes as a line file. Loading reads nothing past the text's
// end. A loaded message whose fields all fit the table (fixed ones at their
// full length, the others within their maximum) is written and loads back
// the same, reading exactly what was written; saved as a line file it
// reads back the same where its texts fit a line; a copy holds the same.
// The line file's message is written unless its code or a number does not
// fit its field, refused then with nothing written.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "obj_fuzz.hpp"
#include "soapsrv_iso.h"
#include "yvfuzz.hpp"

namespace {

using Campos = std::map<int, std::string>;

Campos campos(YMensagemIso* m) {
  Campos c;
  for (int bit = 1; bit <= YMENSAGEMISO_BITS; ++bit)
    if (const char* t = YMensagemIso_getBit(m, bit)) c[bit] = t;
  return c;
}

bool cabe_na_tabela(const Campos& c) {
  for (const auto& [bit, texto] : c) {
    if (bit == 1) return false;
    const uint32_t f = tabela_de_campos_iso[bit - 1].formato;
    std::size_t maximo = YCAMPOISO_MAXIMO(f);
    if ((f & YCAMPOISO_B) != 0) maximo /= 4;
    if (YCAMPOISO_DIGITOS(f) == 0 ? texto.size() != maximo : texto.size() > YCAMPOISO_MAXIMO(f)) return false;
  }
  return true;
}

// Whether the writer takes the message: a code of at most 4 digits and no
// number longer than its field (texts are cut, numbers refused).
bool numeros_cabem(YMensagemIso* m) {
  if (YMensagemIso_getTransacao(m) < 0 || YMensagemIso_getTransacao(m) > 9999) return false;
  for (int bit = 2; bit <= YMENSAGEMISO_BITS; ++bit) {
    const char* t = YMensagemIso_getBit(m, bit);
    const uint32_t f = tabela_de_campos_iso[bit - 1].formato;
    if (t != nullptr && (f & 0x1Fu) == YCAMPOISO_N && std::strlen(t) > YCAMPOISO_MAXIMO(f)) return false;
  }
  return true;
}

// Texts the line file gives back as they stand: one line each, no blank in
// front (the reader skips it).
bool cabe_em_linhas(const Campos& c) {
  for (const auto& [bit, texto] : c)
    if (texto.find('\n') != std::string::npos || texto.size() > 2000 ||
        (!texto.empty() && (texto[0] == ' ' || texto[0] == '\t' || texto[0] == '\r')))
      return false;
  return true;
}

std::string emitida(YMensagemIso* m) {
  return objfuzz::escrito([m](YStream* s) { YMensagemIso_emiteEmStream(m, s); });
}

YMensagemIso* nova() {
  YMensagemIso* m = nullptr;
  YalocaObjeto(&m, YMensagemIso_rtti);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  yvfuzz::Scratch scratch;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string texto = bytes.substr(0, std::strlen(bytes.c_str()));
  YMensagemIso* m = nova();
  const char* p = texto.c_str();
  YMensagemIso_carrega(m, &p);
  YVFUZZ_CHECK(p >= texto.c_str() && p <= texto.c_str() + texto.size());
  const Campos lidos = campos(m);
  YVFUZZ_CHECK(YMensagemIso_getTransacao(m) >= 0 && YMensagemIso_getTransacao(m) <= 9999);

  YMensagemIso* copia = nova();
  YMensagemIso_copiaDe(copia, m);
  YVFUZZ_CHECK(campos(copia) == lidos && YMensagemIso_getTransacao(copia) == YMensagemIso_getTransacao(m));
  YliberaObjeto(copia);

  if (cabe_na_tabela(lidos)) {
    const std::string escrita = emitida(m);
    YMensagemIso* de_novo = nova();
    const char* q = escrita.c_str();
    YMensagemIso_carrega(de_novo, &q);
    YVFUZZ_CHECK(q == escrita.c_str() + escrita.size());
    YVFUZZ_CHECK(YMensagemIso_getTransacao(de_novo) == YMensagemIso_getTransacao(m));
    YVFUZZ_CHECK(campos(de_novo) == lidos);
    YVFUZZ_CHECK(emitida(de_novo) == escrita);
    YliberaObjeto(de_novo);
  }
  if (cabe_em_linhas(lidos)) {
    YVFUZZ_CHECK(YMensagemIso_salvaEmArquivo(m, "msg.txt") == 0);
    YMensagemIso* do_arquivo = nova();
    YVFUZZ_CHECK(!objfuzz::lancou([&] { YMensagemIso_leDeArquivo(do_arquivo, "msg.txt"); }));
    YVFUZZ_CHECK(YMensagemIso_getTransacao(do_arquivo) == YMensagemIso_getTransacao(m));
    YVFUZZ_CHECK(campos(do_arquivo) == lidos);
    YliberaObjeto(do_arquivo);
  }
  YMensagemIso_dumpEmArquivo(m, "dump.txt");

  // The same bytes as a line file someone left.
  yvfuzz::write_file("outro.txt", bytes);
  YMensagemIso* linhas = nova();
  YVFUZZ_CHECK(!objfuzz::lancou([&] { YMensagemIso_leDeArquivo(linhas, "outro.txt"); }));
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  const bool recusada = objfuzz::lancou([&] { YMensagemIso_emiteEmStream(linhas, s); });
  YVFUZZ_CHECK(recusada == !numeros_cabem(linhas));
  YVFUZZ_CHECK(recusada ? objfuzz::conteudo(s).empty() : objfuzz::conteudo(s).size() >= 4);
  YliberaObjeto(s);
  YliberaObjeto(linhas);
  YliberaObjeto(m);
  return 0;
}

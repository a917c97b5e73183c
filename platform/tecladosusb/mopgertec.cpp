// Stand-in for the I55U keyboard library "libMopGertec.so.2": every function records its call and answers from the script (0 success by default); cards and keys come from its data lists.
//
// Data keys: "MopLeCartao.saida" and "MopLeTecla.saida", one item per read
// (at most 256 bytes); "<Name>.tamanho" overrides the length reported. While
// an item waits, MopVerifCartao / MopVerifTecla answer 1 unless scripted.
#include <cstring>
#include <string>

#include "roteiro.hpp"

using roteiro::anota;
using roteiro::resposta;
using std::to_string;

namespace {

constexpr int kBuffer = 256;

int le(const std::string& nome, char* buffer, int* tamanho) {
  anota(nome);
  std::string d;
  roteiro::dados(nome + ".saida", d);
  if (d.size() > kBuffer) d.resize(kBuffer);
  if (buffer != nullptr) std::memcpy(buffer, d.data(), d.size());
  if (tamanho != nullptr) *tamanho = resposta(nome + ".tamanho", static_cast<int>(d.size()));
  return resposta(nome, 0);
}

}  // namespace

TECUSB_FUNCAO0(MopOpen, 0)
TECUSB_FUNCAO0(MopClose, 0)
TECUSB_FUNCAO1(MopLimpaDisplay, 0)
TECUSB_FUNCAO1(MopTipoCursor, 0)
TECUSB_EXPORTA int MopCursor(int a, int linha, int coluna) {
  anota("MopCursor", {to_string(a), to_string(linha), to_string(coluna)});
  return resposta("MopCursor", 0);
}
TECUSB_EXPORTA int MopEscreveString(int n, const char* s, int tamanho) {
  anota("MopEscreveString", {to_string(n), roteiro::texto(s), to_string(tamanho)});
  return resposta("MopEscreveString", 0);
}
TECUSB_EXPORTA int MopLeCartao(char* buffer, int* tamanho) { return le("MopLeCartao", buffer, tamanho); }
TECUSB_FUNCAO0(MopLimpaCartao, 0)
TECUSB_FUNCAO1(MopSelecionaTrilha, 0)
TECUSB_EXPORTA int MopVerifCartao() {
  anota("MopVerifCartao");
  return resposta("MopVerifCartao", roteiro::pendente("MopLeCartao.saida") ? 1 : 0);
}
TECUSB_EXPORTA int MopVerifTecla() {
  anota("MopVerifTecla");
  return resposta("MopVerifTecla", roteiro::pendente("MopLeTecla.saida") ? 1 : 0);
}
TECUSB_EXPORTA int MopLeTecla(char* buffer, int* tamanho) { return le("MopLeTecla", buffer, tamanho); }

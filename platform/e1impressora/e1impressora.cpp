// Stand-in for the Elgin receipt-printer library "libE1_Impressora.so.01": every function records its call with its arguments and answers from the test's script.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 0, success); for
// StatusImpressora the state it reports (6 paper low, 7 paper out, 1 the
// drawer open).
#include <string>

#include "roteiro.hpp"

namespace {

std::string n(int v) { return std::to_string(v); }

int registra(const char* nome, std::initializer_list<std::string> args) {
  roteiro::anota(nome, args);
  return roteiro::resposta(nome, 0);
}

}  // namespace

TECUSB_EXPORTA int AbreConexaoImpressora(int tipo, const char* modelo, const char* conexao, int parametro) {
  return registra("AbreConexaoImpressora", {n(tipo), roteiro::texto(modelo), roteiro::texto(conexao), n(parametro)});
}
TECUSB_FUNCAO0(FechaConexaoImpressora, 0)
TECUSB_EXPORTA int AbreGaveta(int pino, int ti, int tf) { return registra("AbreGaveta", {n(pino), n(ti), n(tf)}); }
TECUSB_FUNCAO1(AvancaPapel, 0)
TECUSB_FUNCAO1(Corte, 0)
TECUSB_FUNCAO1(DefinePosicao, 0)
TECUSB_FUNCAO1(EspacamentoEntreLinhas, 0)
TECUSB_EXPORTA int ImpressaoCodigoBarras(int tipo, const char* dados, int altura, int largura, int hri) {
  return registra("ImpressaoCodigoBarras", {n(tipo), roteiro::texto(dados), n(altura), n(largura), n(hri)});
}
TECUSB_FUNCAO_TEXTO(ImprimeImagem, 0)
TECUSB_EXPORTA int ImprimeXMLSAT(const char* dados, int parametro) {
  return registra("ImprimeXMLSAT", {roteiro::texto(dados), n(parametro)});
}
TECUSB_EXPORTA int ImpressaoQRCode(const char* dados, int tamanho, int nivel) {
  return registra("ImpressaoQRCode", {roteiro::texto(dados), n(tamanho), n(nivel)});
}
TECUSB_EXPORTA int ImpressaoTexto(const char* dados, int posicao, int estilo, int tamanho) {
  return registra("ImpressaoTexto", {roteiro::texto(dados), n(posicao), n(estilo), n(tamanho)});
}
TECUSB_FUNCAO1(StatusImpressora, 0)

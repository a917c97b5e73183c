// Stand-in for Sweda's receipt-printer libraries "libSWSIM.so" and "libSI.so": every function records its call with its texts and answers from the test's script; the library's own success is 1.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 1); "<name>.saida" what a
// function writes to its output:
//   SI300_ModeloImpressora.saida      data list: the model name (default
//                                     "SI-300")
//   SI300_Ler_CMC7.saida              data list: the line read (default empty)
//   SI300_rStatusGaveta.saida         the drawer character as a digit
//                                     (default 0)
//   SI300_rConsultaStatusImpressora.<q>  the character query q answers, as
//                                     a digit; by default the preset stays,
//                                     except query 8 (the document station),
//                                     which answers what the caller waits for
// The journal writes the tag texts with their length as given, line feeds
// as \n; the status query with the preset character.
#include <cstring>
#include <string>

#include "roteiro.hpp"

namespace {

constexpr int kSucesso = 1;
constexpr int kTamModelo = 16;
constexpr int kTamCmc7 = 51;
constexpr int kConsultaDocumento = 8;

std::string n(int v) { return std::to_string(v); }

int registra(const char* nome, std::initializer_list<std::string> args) {
  roteiro::anota(nome, args);
  return roteiro::resposta(nome, kSucesso);
}

int xml(const char* nome, const char* texto, int z1, int z2, int a, int z3, int z4, int b, int z5) {
  return registra(nome, {roteiro::texto(texto), n(z1), n(z2), n(a), n(z3), n(z4), n(b), n(z5)});
}

}  // namespace

TECUSB_FUNCAO0(SI300_eBuscarPortaVelocidade, kSucesso)
TECUSB_FUNCAO0(SI300_fecharPorta, kSucesso)
TECUSB_FUNCAO0(SI300_iAcionarGaveta, kSucesso)
TECUSB_FUNCAO_TEXTO(SI300_Autenticar_Doc, kSucesso)
TECUSB_FUNCAO_TEXTO(SI300_regEnterFinal, kSucesso)

TECUSB_EXPORTA int SI300_iImprimeCheque(const char* banco, const char* valor, const char* favorecido,
                                        const char* cidade, const char* data, const char* texto) {
  return registra("SI300_iImprimeCheque", {roteiro::texto(banco), roteiro::texto(valor), roteiro::texto(favorecido),
                                           roteiro::texto(cidade), roteiro::texto(data), roteiro::texto(texto)});
}

TECUSB_EXPORTA int SI300_iImprimirTexto(const char* texto, int tam) {
  return registra("SI300_iImprimirTexto", {roteiro::texto(texto, tam), n(tam)});
}

TECUSB_EXPORTA int SI300_iImprimirXML(const char* arquivo, int z1, int z2, int a, int z3, int z4, int b, int z5) {
  return xml("SI300_iImprimirXML", arquivo, z1, z2, a, z3, z4, b, z5);
}

TECUSB_EXPORTA int SI300_iImprimirXMLString(const char* doc, int z1, int z2, int a, int z3, int z4, int b, int z5) {
  return xml("SI300_iImprimirXMLString", doc, z1, z2, a, z3, z4, b, z5);
}

TECUSB_EXPORTA int SI300_Ler_CMC7(char* linha) {
  std::string l;
  if (!roteiro::dados("SI300_Ler_CMC7.saida", l)) l.clear();
  roteiro::copia(linha, kTamCmc7, l);
  return registra("SI300_Ler_CMC7", {});
}

TECUSB_EXPORTA int SI300_ModeloImpressora(char* modelo) {
  std::string m;
  if (!roteiro::dados("SI300_ModeloImpressora.saida", m)) m = "SI-300";
  roteiro::copia(modelo, kTamModelo, m);
  return registra("SI300_ModeloImpressora", {});
}

TECUSB_EXPORTA int SI300_rStatusGaveta(char* c) {
  const int v = roteiro::resposta("SI300_rStatusGaveta.saida", 0);
  if (c != nullptr) *c = static_cast<char>('0' + v);
  return registra("SI300_rStatusGaveta", {});
}

TECUSB_EXPORTA int SI300_rConsultaStatusImpressora(int consulta, int zero, char* c) {
  const char preset = c != nullptr ? *c : '?';
  const int v = roteiro::resposta("SI300_rConsultaStatusImpressora." + n(consulta), -1);
  if (c != nullptr) {
    if (v >= 0)
      *c = static_cast<char>('0' + v);
    else if (consulta == kConsultaDocumento)
      *c = preset == '1' ? '0' : '1';
  }
  return registra("SI300_rConsultaStatusImpressora", {n(consulta), n(zero), std::string(1, preset)});
}

#ifdef SWSIM_SI300
TECUSB_EXPORTA int SI300_iImprimeQRCode_TextoDireita(const char* dados, const char* texto) {
  return registra("SI300_iImprimeQRCode_TextoDireita", {roteiro::texto(dados), roteiro::texto(texto)});
}
TECUSB_FUNCAO0(SI300_rStatusGuilhotina, kSucesso)
#endif

// Stand-in for Epson's non-fiscal printer library "libInterfaceEpsonNF.so.1": every function records its call with its texts and bytes and answers from the test's script; the library's own success is 1.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 1; Le_Status 24 on line,
// Le_Status_Gaveta 2 the drawer closed); data lists of what a function
// writes:
//   LeModelo.saida        the model name (default "_TM-T20")
//   LeMICR.saida          the CMC-7 line (default empty)
//   Le_Status_Slip.saida  the three station characters (default: "001", a
//                         document in, and "000", taken out, by turns)
// The journal writes tag texts with line feeds as \n and the bytes of
// ComandoTX in hexadecimal between angle brackets.
#include <cstring>
#include <string>

#include "roteiro.hpp"

namespace {

constexpr int kSucesso = 1;
constexpr int kTamModelo = 33;
constexpr int kTamMicr = 128;
constexpr int kTamSlip = 4;

bool g_documento_dentro = false;

std::string n(int v) { return std::to_string(v); }

std::string hex(const unsigned char* b, int tam) {
  static const char d[] = "0123456789ABCDEF";
  std::string r = "<";
  for (int i = 0; b != nullptr && i < tam; ++i) {
    r += d[b[i] >> 4];
    r += d[b[i] & 0x0F];
  }
  return r + ">";
}

std::string tx(const char* s) { return roteiro::texto(s, s != nullptr ? static_cast<int>(std::strlen(s)) : 0); }

int registra(const char* nome, std::initializer_list<std::string> args, int padrao = kSucesso) {
  roteiro::anota(nome, args);
  return roteiro::resposta(nome, padrao);
}

}  // namespace

TECUSB_FUNCAO_TEXTO(IniciaPorta, kSucesso)
TECUSB_FUNCAO0(FechaPorta, kSucesso)
TECUSB_FUNCAO1(ConfiguraTaxaSerial, kSucesso)
TECUSB_FUNCAO0(AcionaGaveta, kSucesso)
TECUSB_FUNCAO1(AcionaGuilhotina, kSucesso)
TECUSB_FUNCAO0(Le_Status, 24)
TECUSB_FUNCAO0(Le_Status_Gaveta, 2)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasCODABAR, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasCODE128, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasCODE39, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasEAN13, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasEAN8, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasITF, kSucesso)

TECUSB_EXPORTA int ComandoTX(const unsigned char* bytes, int tam) {
  return registra("ComandoTX", {hex(bytes, tam), n(tam)});
}
TECUSB_EXPORTA int Habilita_Log(int liga, const char* pasta) {
  return registra("Habilita_Log", {n(liga), roteiro::texto(pasta)});
}
TECUSB_EXPORTA int ImprimeAutenticacao(const char* a, const char* b, const char* texto) {
  return registra("ImprimeAutenticacao", {roteiro::texto(a), roteiro::texto(b), roteiro::texto(texto)});
}
TECUSB_EXPORTA int ImprimeCheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                                 const char* cidade, const char* texto) {
  return registra("ImprimeCheque", {roteiro::texto(banco), roteiro::texto(valor), roteiro::texto(data),
                                    roteiro::texto(favorecido), roteiro::texto(cidade), roteiro::texto(texto)});
}
TECUSB_EXPORTA int ImprimeTextoTag(const char* texto) { return registra("ImprimeTextoTag", {tx(texto)}); }
TECUSB_EXPORTA int EPSON_SAT_Imprimir(const char* doc, const char* via) {
  return registra("EPSON_SAT_Imprimir", {roteiro::texto(doc), roteiro::texto(via)});
}
TECUSB_EXPORTA int ConfiguraCodigoBarras(int altura, int largura, int a, int b, int quinto) {
  return registra("ConfiguraCodigoBarras", {n(altura), n(largura), n(a), n(b), n(quinto)});
}

TECUSB_EXPORTA int LeModelo(char* modelo) {
  std::string m;
  if (!roteiro::dados("LeModelo.saida", m)) m = "_TM-T20";
  roteiro::copia(modelo, kTamModelo, m);
  return registra("LeModelo", {});
}

TECUSB_EXPORTA int LeMICR(char* linha) {
  std::string l;
  if (!roteiro::dados("LeMICR.saida", l)) l.clear();
  roteiro::copia(linha, kTamMicr, l);
  return registra("LeMICR", {});
}

TECUSB_EXPORTA int Le_Status_Slip(char* estado) {
  std::string s;
  if (!roteiro::dados("Le_Status_Slip.saida", s)) {
    g_documento_dentro = !g_documento_dentro;
    s = g_documento_dentro ? "001" : "000";
  }
  roteiro::copia(estado, kTamSlip, s);
  return registra("Le_Status_Slip", {});
}

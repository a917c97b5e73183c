// Stand-in for the SureMark receipt-printer library "libtgcssuremark.so": every function records its call with its bytes and texts and answers from the test's script, over a document station whose document is taken away when ejected and replaced by the next.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function
// (default 0, success); "<name>.saida" what it writes to its output argument:
//   obterModeloImpressora.saida  byte 0 of the model answer (default 0x80)
//   verificarPapel.saida         1 or 2 paper low, 3 paper out (default 0)
//   verificarGaveta.saida        1 drawer open (default 0)
//   verificarDocumento.saida     nonzero document present (default: the
//                                station's document, absent once right after
//                                an eject, then the next one is in)
//   lerCMC7.saida                the line read, one item per read (default empty)
//   documento                    0: the station starts empty (default 1)
// The journal writes texts with their length as the caller gave it, and the
// bytes of cmdDireto in hexadecimal between angle brackets.
#include <string>

#include "roteiro.hpp"

#define TGCS_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

// The CMC-7 line the library writes; the adapter's buffer holds more.
constexpr int kTamCmc7 = 256;

bool g_ejetado = false;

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

int registra(const char* nome, std::initializer_list<std::string> args) {
  roteiro::anota(nome, args);
  return roteiro::resposta(nome, 0);
}

int saida(const char* nome, int padrao) { return roteiro::resposta(std::string(nome) + ".saida", padrao); }

}  // namespace

TGCS_EXPORTA int abrirComunicacao() { return registra("abrirComunicacao", {}); }
TGCS_EXPORTA int fecharComunicacao() { return registra("fecharComunicacao", {}); }
TGCS_EXPORTA int abrirGaveta() { return registra("abrirGaveta", {}); }
TGCS_EXPORTA int cortarPapel(int modo) { return registra("cortarPapel", {n(modo)}); }
TGCS_EXPORTA int cmdDireto(const unsigned char* bytes, int tam, int a, int b) {
  return registra("cmdDireto", {hex(bytes, tam), n(tam), n(a), n(b)});
}
TGCS_EXPORTA int selecionaAlturaCodigoBarras(unsigned char altura) {
  return registra("selecionaAlturaCodigoBarras", {n(altura)});
}
TGCS_EXPORTA int selecionaLarguraCodigoBarras(unsigned char largura) {
  return registra("selecionaLarguraCodigoBarras", {n(largura)});
}
TGCS_EXPORTA int ejetarDocumento() {
  g_ejetado = true;
  return registra("ejetarDocumento", {});
}
TGCS_EXPORTA int autenticarDocumento(const char* texto, int tam, const char* extra, int tam_extra) {
  return registra("autenticarDocumento", {roteiro::texto(texto, tam), n(tam), roteiro::texto(extra, tam_extra), n(tam_extra)});
}
TGCS_EXPORTA int imprimirCodigoBarras(int simbologia, const char* dados, int tam) {
  return registra("imprimirCodigoBarras", {n(simbologia), roteiro::texto(dados, tam), n(tam)});
}
TGCS_EXPORTA int imprimirCheque(int banco, int zero, const char* valor, int tv, const char* favorecido, int tf,
                                const char* cidade, int tc, const char* data, const char* texto, int tt,
                                const char* e1, int t1, const char* e2, int t2, const char* e3, int t3,
                                const char* e4, int t4, const char* e5, int t5) {
  const std::string d = roteiro::texto(data, data != nullptr ? static_cast<int>(std::string(data).size()) : 0);
  return registra("imprimirCheque",
                  {n(banco), n(zero), roteiro::texto(valor, tv), n(tv), roteiro::texto(favorecido, tf), n(tf),
                   roteiro::texto(cidade, tc), n(tc), d, roteiro::texto(texto, tt), n(tt), roteiro::texto(e1, t1),
                   n(t1), roteiro::texto(e2, t2), n(t2), roteiro::texto(e3, t3), n(t3), roteiro::texto(e4, t4), n(t4),
                   roteiro::texto(e5, t5), n(t5)});
}
TGCS_EXPORTA int imprimirQRcode(int modelo, int nivel, int modulo, const char* dados, int tam) {
  return registra("imprimirQRcode", {n(modelo), n(nivel), n(modulo), roteiro::texto(dados, tam), n(tam)});
}
TGCS_EXPORTA int imprimirTexto(const char* texto, int tam, int tam2) {
  return registra("imprimirTexto", {roteiro::texto(texto, tam), n(tam), n(tam2)});
}
TGCS_EXPORTA int imprimirVersoCheque(int lado, const char* texto, int tam, const char* t2, int tam2, const char* t3,
                                     int tam3) {
  return registra("imprimirVersoCheque",
                  {n(lado), roteiro::texto(texto, tam), n(tam), roteiro::texto(t2, tam2), n(tam2), roteiro::texto(t3, tam3), n(tam3)});
}
TGCS_EXPORTA int lerCMC7(char* linha) {
  const int r = registra("lerCMC7", {});
  std::string lido;
  (void)roteiro::dados("lerCMC7.saida", lido);
  roteiro::copia(linha, kTamCmc7, lido);
  return r;
}
TGCS_EXPORTA int obterModeloImpressora(unsigned char* resposta) {
  const int r = registra("obterModeloImpressora", {});
  if (resposta != nullptr) {
    for (int i = 0; i < 6; ++i) resposta[i] = 0;
    resposta[0] = static_cast<unsigned char>(saida("obterModeloImpressora", 0x80));
  }
  return r;
}
TGCS_EXPORTA int posicionarDocumento() { return registra("posicionarDocumento", {}); }
TGCS_EXPORTA int verificarGaveta(unsigned char* aberta) {
  const int r = registra("verificarGaveta", {});
  if (aberta != nullptr) *aberta = static_cast<unsigned char>(saida("verificarGaveta", 0));
  return r;
}
TGCS_EXPORTA int verificarPapel(unsigned char* estado) {
  const int r = registra("verificarPapel", {});
  if (estado != nullptr) *estado = static_cast<unsigned char>(saida("verificarPapel", 0));
  return r;
}
TGCS_EXPORTA int verificarDocumento(int* presente) {
  const int r = registra("verificarDocumento", {});
  // An ejected document is taken away; the next one is already in.
  const int modelo = !g_ejetado && roteiro::resposta("documento", 1) != 0 ? 1 : 0;
  g_ejetado = false;
  if (presente != nullptr) *presente = saida("verificarDocumento", modelo);
  return r;
}

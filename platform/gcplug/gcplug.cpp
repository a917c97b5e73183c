// Stand-in for the loss-prevention plug-in: every function records its call and answers the script (default 0).
#include <cstdio>
#include <string>

#include "roteiro.hpp"

namespace {

// Doubles as the journal shows them: the shortest exact form ("2", "-1.5").
std::string d(double v) {
  // Seventeen significant digits are enough for a double to be read back as the same value: 1.5
  // gives "1.5", while 0.1 gives "0.10000000000000001", and an expected journal line must carry
  // that form. The longest result, such as "-1.7976931348623157e+308", takes 24 characters plus
  // the terminator, so 40 hold it.
  char t[40];
  std::snprintf(t, sizeof t, "%.17g", v);
  return t;
}

std::string i(int v) { return std::to_string(v); }
std::string s(const char* t) { return roteiro::texto(t); }

// The name doubles as the script key, and 0 is passed as the answer for a function the test has
// not scripted.
int responde(const char* nome) { return roteiro::resposta(nome, 0); }

}  // namespace

// #nome turns the function's own name into the journal name and the script key, so the three
// cannot drift apart. The call is recorded before the answer is looked up.
#define GC_SEM_ARGUMENTOS(nome) \
  TECUSB_EXPORTA int nome() {   \
    roteiro::anota(#nome);      \
    return responde(#nome);     \
  }

GC_SEM_ARGUMENTOS(GATECASH_AbreDocumento)
GC_SEM_ARGUMENTOS(GATECASH_CancelaPagamento)
GC_SEM_ARGUMENTOS(GATECASH_CancelandoCupom)
GC_SEM_ARGUMENTOS(GATECASH_CancelandoItem)
GC_SEM_ARGUMENTOS(GATECASH_EventoPublico)
GC_SEM_ARGUMENTOS(GATECASH_InformaDetalhe)
GC_SEM_ARGUMENTOS(GATECASH_Inicializa)
GC_SEM_ARGUMENTOS(GATECASH_MontaEventoPublico)
GC_SEM_ARGUMENTOS(GATECASH_FechaPdv)
GC_SEM_ARGUMENTOS(GATECASH_FechaDocumento)
GC_SEM_ARGUMENTOS(GATECASH_CancelaCupom)
GC_SEM_ARGUMENTOS(GATECASH_Finaliza)

TECUSB_EXPORTA int GATECASH_InicializaEx(const char* a, const char* endereco, int pdv) {
  // The list follows the parameter order, which is therefore the order a test sees in the journal.
  roteiro::anota("GATECASH_InicializaEx", {s(a), s(endereco), i(pdv)});
  return responde("GATECASH_InicializaEx");
}

TECUSB_EXPORTA int GATECASH_AbrePdv(const char* t) {
  roteiro::anota("GATECASH_AbrePdv", {s(t)});
  return responde("GATECASH_AbrePdv");
}

TECUSB_EXPORTA int GATECASH_InformaCliente(const char* t) {
  roteiro::anota("GATECASH_InformaCliente", {s(t)});
  return responde("GATECASH_InformaCliente");
}

// For functions taking two texts and a value; the value goes through d(), so 2.0 is recorded as 2.
#define GC_TEXTO_TEXTO_VALOR(nome)                                  \
  TECUSB_EXPORTA int nome(const char* a, const char* b, double v) { \
    roteiro::anota(#nome, {s(a), s(b), d(v)});                      \
    return responde(#nome);                                         \
  }
GC_TEXTO_TEXTO_VALOR(GATECASH_Suprimento)
GC_TEXTO_TEXTO_VALOR(GATECASH_Operacao)
GC_TEXTO_TEXTO_VALOR(GATECASH_FormaPagamento)
GC_TEXTO_TEXTO_VALOR(GATECASH_ConsultaProduto)

TECUSB_EXPORTA int GATECASH_Sangria(const char* a, double v) {
  roteiro::anota("GATECASH_Sangria", {s(a), d(v)});
  return responde("GATECASH_Sangria");
}

#define GC_INTEIRO(nome)                \
  TECUSB_EXPORTA int nome(int n) {      \
    roteiro::anota(#nome, {i(n)});      \
    return responde(#nome);             \
  }
GC_INTEIRO(GATECASH_AbreCupom)
GC_INTEIRO(GATECASH_CancelaCupomEx)
GC_INTEIRO(GATECASH_CancelaItem)
GC_INTEIRO(GATECASH_Gaveta)

TECUSB_EXPORTA int GATECASH_DiferencaCupom(double v) {
  roteiro::anota("GATECASH_DiferencaCupom", {d(v)});
  return responde("GATECASH_DiferencaCupom");
}

TECUSB_EXPORTA int GATECASH_DiferencaItem(int pos, double v) {
  roteiro::anota("GATECASH_DiferencaItem", {i(pos), d(v)});
  return responde("GATECASH_DiferencaItem");
}

TECUSB_EXPORTA int GATECASH_VendeItem(int pos, const char* codigo, const char* descricao, double quantidade,
                                      double valor, int coo) {
  // Quantity and value are doubles and go through d(), whereas pos and coo are integers and go
  // through i(); swapping the helpers would change the recorded text or cut decimals.
  roteiro::anota("GATECASH_VendeItem", {i(pos), s(codigo), s(descricao), d(quantidade), d(valor), i(coo)});
  return responde("GATECASH_VendeItem");
}

// The script and call journal every keyboard-maker stand-in is built with
// (roteiro.cpp compiled into each): the test sets answers and data by key
// through the exported roteiro_* controls and reads the journal back.
#ifndef YV_TECLADOSUSB_ROTEIRO_INTERNO_HPP
#define YV_TECLADOSUSB_ROTEIRO_INTERNO_HPP

#include <initializer_list>
#include <string>

#define TECUSB_EXPORTA extern "C" __attribute__((visibility("default")))

// Functions of a maker's library that record their call with their
// arguments and answer from the script (padrao unless scripted).
#define TECUSB_FUNCAO0(nome, padrao)   \
  TECUSB_EXPORTA int nome() {          \
    roteiro::anota(#nome);             \
    return roteiro::resposta(#nome, padrao); \
  }
#define TECUSB_FUNCAO1(nome, padrao)                 \
  TECUSB_EXPORTA int nome(int a) {                   \
    roteiro::anota(#nome, {std::to_string(a)});      \
    return roteiro::resposta(#nome, padrao);         \
  }
#define TECUSB_FUNCAO2(nome, padrao)                                   \
  TECUSB_EXPORTA int nome(int a, int b) {                              \
    roteiro::anota(#nome, {std::to_string(a), std::to_string(b)});     \
    return roteiro::resposta(#nome, padrao);                           \
  }
#define TECUSB_FUNCAO_CARACTER(nome, padrao)     \
  TECUSB_EXPORTA int nome(char c) {              \
    roteiro::anota(#nome, {std::string(1, c)});  \
    return roteiro::resposta(#nome, padrao);     \
  }
#define TECUSB_FUNCAO_TEXTO(nome, padrao)          \
  TECUSB_EXPORTA int nome(const char* s) {         \
    roteiro::anota(#nome, {roteiro::texto(s)});    \
    return roteiro::resposta(#nome, padrao);       \
  }

namespace roteiro {

// One journal line, "Name(arg,arg)".
void anota(const std::string& nome, std::initializer_list<std::string> argumentos = {});
// An argument text as the journal shows it: quoted, CR as \r.
std::string texto(const char* s);
// A text of n bytes as the journal shows it: quoted, with line feeds, CR,
// backslashes and bytes outside printable ASCII escaped (\n, \r, \\, \xNN),
// so that a text of several lines keeps to one journal line.
std::string texto(const char* s, int n);
// The next answer of "<nome>" (a '|' list, the last one repeating), or
// padrao when the script has none.
int resposta(const std::string& nome, int padrao);
// The next item of the data list "<chave>" (consumed, not repeated), with
// its escapes decoded; false when none is left.
bool dados(const std::string& chave, std::string& saida);
// Whether the data list still has an item.
bool pendente(const std::string& chave);
// Copies at most tamanho - 1 bytes of a text and a NUL into a buffer.
void copia(char* destino, int tamanho, const std::string& texto);
// Raw bytes as the journal shows them: in hexadecimal between angle
// brackets, "<1B3312>".
std::string bytes(const unsigned char* b, int n);
// A number as the journal shows it.
inline std::string n(int v) { return std::to_string(v); }
// One call: its journal line, then its next answer (padrao unless scripted).
inline int chamada(const std::string& nome, std::initializer_list<std::string> argumentos, int padrao) {
  anota(nome, argumentos);
  return resposta(nome, padrao);
}

}  // namespace roteiro

#endif

// What every source of the Daruma framework stand-in shares: the test's
// script, the journal of calls and the framework's key store, kept once in
// darumaframework_roteiro.cpp.
//
// Script keys (values are texts; a list is separated by ';', one item per
// call, the last one repeating; each key keeps its own place in its list):
//   "<Name>"          results of the function (default 1, the framework's
//                     success), e.g. "-28;1"
//   "<Name>.erro"     error number that rStatusUltimoCmd_ECF_Daruma reports
//                     after the call (default 0)
//   "<Name>.aviso"    warning number reported after the call (default 0)
//   "<Name>.efeito"   one "0" or "1" per call: "1" makes a call that changes
//                     the printer take effect although it fails
//   "rStatusUltimoCmd_ECF_Daruma"  its own results (default 1)
// The journal holds one line per call: `Name("text",5,...)`, texts quoted,
// numbers bare, output-only arguments left out, CR and LF written as \r and
// \n.
#ifndef YV_DARUMAFRAMEWORK_ROTEIRO_HPP
#define YV_DARUMAFRAMEWORK_ROTEIRO_HPP

#include <initializer_list>
#include <string>

#define DARUMAFRAMEWORK_EXPORTA extern "C" __attribute__((visibility("default")))

namespace darumaframework {

// The scripted value of a key, or the default when the test set none.
std::string valor(const std::string& chave, const std::string& padrao = "");
bool definido(const std::string& chave);
// The next item of the key's list; the default when the key is not set.
std::string proximo(const std::string& chave, const std::string& padrao = "");
// The next item of the key's list as a number.
int proximo_int(const std::string& chave, int padrao);

// One argument of a journal line.
struct Arg {
  std::string texto;
  Arg(const char* t);  // NOLINT: a text, quoted
  Arg(int n);          // NOLINT: a number, bare
};
void registra(const char* nome, std::initializer_list<Arg> args);

// An ordinary call: recorded; the error and warning numbers of the status
// of the last command taken from the script; its scripted result.
int chamada(const char* nome, std::initializer_list<Arg> args);
// Whether a call with this result changes the printer: success (1), or its
// ".efeito" item says so.
bool tem_efeito(const char* nome, int resultado);

// The status of the last command: error and warning numbers.
void define_ultimo(int erro, int aviso);
int ultimo_erro();
int ultimo_aviso();

// The framework's key store behind regAlterarValor_Daruma.
void grava_chave(const std::string& chave, const std::string& v);

// Writes a file the framework leaves in the working directory, through
// write(2) block by block (256 bytes) as the printer hands a memory over:
// false when a block or the close fails, the file then as far as it got.
bool grava_arquivo(const std::string& nome, const std::string& conteudo);

}  // namespace darumaframework

#endif

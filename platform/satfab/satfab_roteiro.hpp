// The script and the call record of the SAT maker stand-in, shared by the stand-in and the tests that drive it.
//
// Script "SATFAB.TXT" in the working directory, one answer a line:
//   <function>=<answer>        the next answer of that function
//   <function>@<ms>=<answer>   the same, given after a wait of ms
// Lines of one function answer its calls in order and are taken off the
// script as they are used; a call without a line answers
// "<session>|00000|<function>". In an answer "{S}" stands for the call's
// session number and "{C}" for the session that ConsultarNumeroSessao asks
// about; "<null>" answers a null pointer; an empty answer is an empty text.
// The wrapper build also answers "le_info<code>" (never taken off: a
// wrapper's information is fixed), "YSAT_inicializa" (its int result) and
// "EnvDadosVendaEstendido" (the text put in the output document).
//
// Record "SATFAB.LOG", written only when the test has created it: one line
// per call, fields separated by tabs: the function, the session number saved
// in "SAT_SESSAO.CFG" at that moment, then every argument in order (numbers
// in decimal, texts escaped, "<null>" for a null text). Loading and
// unloading the library record "#carregada" and "#descarregada".
#ifndef YV_SATFAB_ROTEIRO_HPP
#define YV_SATFAB_ROTEIRO_HPP

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace satfab {

inline constexpr const char* kArquivoRoteiro = "SATFAB.TXT";
inline constexpr const char* kArquivoChamadas = "SATFAB.LOG";
inline constexpr const char* kNula = "<null>";
inline constexpr const char* kCarregada = "#carregada";
inline constexpr const char* kDescarregada = "#descarregada";

// Tabs, line ends and backslashes of a recorded text as \t, \n, \r, \\.
inline std::string escapa(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\t': r += "\\t"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\\': r += "\\\\"; break;
      default: r += c;
    }
  }
  return r;
}

inline std::string desescapa(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      r += s[i];
      continue;
    }
    const char c = s[++i];
    r += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return r;
}

// ---- For the tests ----

// Starts an empty record (the stand-in records nothing without it) and an
// empty script.
inline void inicia() {
  std::ofstream(kArquivoChamadas, std::ios::trunc).flush();
  std::ofstream(kArquivoRoteiro, std::ios::trunc).flush();
}

// Appends an answer to the script.
inline void responde(const std::string& funcao, const std::string& resposta, int ms = 0) {
  std::ofstream f(kArquivoRoteiro, std::ios::app);
  f << funcao << (ms > 0 ? "@" + std::to_string(ms) : "") << "=" << resposta << "\n";
}

// One recorded call: campos[0] the function, [1] the saved session, then the
// arguments.
struct Chamada {
  std::vector<std::string> campos;
  const std::string& funcao() const { return campos[0]; }
  std::string salva() const { return campos.size() > 1 ? campos[1] : ""; }
  // Argument i (0: the session), empty when missing.
  std::string arg(std::size_t i) const { return campos.size() > i + 2 ? campos[i + 2] : ""; }
};

inline std::vector<Chamada> chamadas() {
  std::ifstream f(kArquivoChamadas);
  std::vector<Chamada> r;
  for (std::string l; std::getline(f, l);) {
    Chamada c;
    std::size_t ini = 0;
    for (std::size_t p; (p = l.find('\t', ini)) != std::string::npos; ini = p + 1)
      c.campos.push_back(desescapa(l.substr(ini, p - ini)));
    c.campos.push_back(desescapa(l.substr(ini)));
    r.push_back(c);
  }
  return r;
}

// The functions called, in order.
inline std::vector<std::string> funcoes() {
  std::vector<std::string> r;
  for (const Chamada& c : chamadas()) r.push_back(c.funcao());
  return r;
}

// The calls of one function.
inline std::vector<Chamada> chamadas_de(const std::string& funcao) {
  std::vector<Chamada> r;
  for (const Chamada& c : chamadas())
    if (c.funcao() == funcao) r.push_back(c);
  return r;
}

}  // namespace satfab

#endif

// Stand-in for a generic maker's receipt-printer library "libimpgenerica.so.1", for the tests of the emulator adapter frame: each IMPG_* function records its call and answers from the test's script.
//
// Script keys (values are texts; lists are separated by '|', one item per
// call, the last one repeating):
//   "<Name>"        return values of IMPG_<Name> (default 0)
//   "<Name>.saida"  what the function writes into its output argument, one
//                   item per call (a number, or the text of IMPG_LeCMC7)
// The journal holds one line per call: `Name(arg,...)`, texts in quotes,
// output-only arguments left out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

#define IMPG_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

struct Estado {
  std::map<std::string, std::string> roteiro;
  std::map<std::string, std::size_t> proximo;
  std::string chamadas;
  std::string copia;
};

Estado& estado() {
  static Estado e;
  return e;
}

// The next item of a scripted list, the last one repeating; empty when the
// key is not scripted.
std::string proximo(const std::string& chave) {
  auto it = estado().roteiro.find(chave);
  if (it == estado().roteiro.end()) return std::string();
  const std::string& lista = it->second;
  std::size_t& n = estado().proximo[chave];
  std::size_t ini = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t fim = lista.find('|', ini);
    if (fim == std::string::npos) break;
    ini = fim + 1;
  }
  std::size_t fim = lista.find('|', ini);
  if (fim != std::string::npos) ++n;
  return lista.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

int retorno(const char* nome) {
  std::string v = proximo(nome);
  return v.empty() ? 0 : static_cast<int>(std::strtol(v.c_str(), nullptr, 0));
}

int saida(const char* nome) {
  std::string v = proximo(std::string(nome) + ".saida");
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 0));
}

struct Arg {
  std::string texto;
  Arg(int n) : texto(std::to_string(n)) {}
  Arg(const char* s) : texto(std::string("\"") + (s != nullptr ? s : "(null)") + "\"") {}
};

int registra(const char* nome, std::initializer_list<Arg> args) {
  std::string& j = estado().chamadas;
  j += nome;
  j += '(';
  bool primeiro = true;
  for (const Arg& a : args) {
    if (!primeiro) j += ',';
    primeiro = false;
    j += a.texto;
  }
  j += ")\n";
  return retorno(nome);
}

// A call whose output is one scripted number.
int com_saida(const char* nome, int* out) {
  int r = registra(nome, {});
  if (out != nullptr) *out = saida(nome);
  return r;
}

}  // namespace

IMPG_EXPORTA void impg_define(const char* chave, const char* valor) {
  estado().roteiro[chave != nullptr ? chave : ""] = valor != nullptr ? valor : "";
  estado().proximo.erase(chave != nullptr ? chave : "");
}

IMPG_EXPORTA const char* impg_chamadas() {
  estado().copia = estado().chamadas;
  return estado().copia.c_str();
}

IMPG_EXPORTA void impg_limpa() { estado().chamadas.clear(); }

IMPG_EXPORTA int IMPG_Abre() { return registra("Abre", {}); }
IMPG_EXPORTA int IMPG_Fecha() { return registra("Fecha", {}); }
IMPG_EXPORTA int IMPG_Texto(const char* texto, int dupla) { return registra("Texto", {texto, dupla}); }
IMPG_EXPORTA int IMPG_Barras(int tipo, const char* dados, int altura, int largura) {
  return registra("Barras", {tipo, dados, altura, largura});
}
IMPG_EXPORTA int IMPG_QRCode(const char* dados) { return registra("QRCode", {dados}); }
IMPG_EXPORTA int IMPG_AbreGaveta() { return registra("AbreGaveta", {}); }
IMPG_EXPORTA int IMPG_Corta(int linhas) { return registra("Corta", {linhas}); }
IMPG_EXPORTA int IMPG_Ejeta() { return registra("Ejeta", {}); }

IMPG_EXPORTA int IMPG_Modelo(int* codigo) { return com_saida("Modelo", codigo); }
IMPG_EXPORTA int IMPG_Papel(int* estado) { return com_saida("Papel", estado); }
IMPG_EXPORTA int IMPG_Gaveta(int* aberta) { return com_saida("Gaveta", aberta); }
IMPG_EXPORTA int IMPG_Documento(int* presente) { return com_saida("Documento", presente); }
// Writes the scripted line whole, as the maker's libraries do: the caller's
// buffer must hold it.
IMPG_EXPORTA int IMPG_LeCMC7(char* linha, int tamanho) {
  int r = registra("LeCMC7", {tamanho});
  std::string v = proximo("LeCMC7.saida");
  if (linha != nullptr && tamanho > 0) std::snprintf(linha, static_cast<std::size_t>(tamanho), "%s", v.c_str());
  return r;
}

// The script, the journal, the key store and the test's controls of the
// Daruma framework stand-in (see darumaframework_roteiro.hpp for the keys).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "arquivo_em_blocos.hpp"
#include "darumaframework_roteiro.hpp"

namespace darumaframework {

namespace {

// Keys missing from lugar read as position 0, since proximo reaches it through operator[]; copia
// holds the text whose pointer darumaframework_chamadas hands out.
struct Estado {
  std::map<std::string, std::string> roteiro;
  std::map<std::string, std::size_t> lugar;
  std::map<std::string, std::string> chaves;
  std::string chamadas;
  std::string copia;
  int erro = 0;
  int aviso = 0;
};

// Built on first use, so a call made during another file's static initialization still finds the
// maps constructed.
Estado& estado() {
  static Estado e;
  return e;
}

// The result has at least one item, which proximo relies on for v.size() - 1: an empty text gives
// one empty item, and "1;" gives "1" and "".
std::vector<std::string> divide(const std::string& texto) {
  std::vector<std::string> v;
  std::size_t ini = 0;
  for (;;) {
    std::size_t fim = texto.find(';', ini);
    v.push_back(texto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
    if (fim == std::string::npos) return v;
    ini = fim + 1;
  }
}

}  // namespace

std::string valor(const std::string& chave, const std::string& padrao) {
  auto it = estado().roteiro.find(chave);
  return it != estado().roteiro.end() ? it->second : padrao;
}

bool definido(const std::string& chave) { return estado().roteiro.count(chave) != 0; }

std::string proximo(const std::string& chave, const std::string& padrao) {
  if (!definido(chave)) return padrao;
  std::vector<std::string> v = divide(valor(chave));
  // A reference, so the increment below is kept for the next call. With "-28;1" the first call
  // returns "-28" and moves 0 to 1; the second returns "1" and stays there, because 1 + 1 is not
  // below 2.
  std::size_t& i = estado().lugar[chave];
  std::string r = v[i < v.size() ? i : v.size() - 1];
  if (i + 1 < v.size()) ++i;
  return r;
}

int proximo_int(const std::string& chave, int padrao) {
  // Once the key is set, padrao no longer counts: an item that atoi cannot read gives 0.
  return definido(chave) ? std::atoi(proximo(chave).c_str()) : padrao;
}

Arg::Arg(const char* t) {
  texto = "\"";
  for (const char* p = t != nullptr ? t : "(null)"; *p != '\0'; ++p) {
    if (*p == '\r')
      texto += "\\r";
    else if (*p == '\n')
      texto += "\\n";
    else
      texto += *p;
  }
  texto += '"';
}

Arg::Arg(int n) : texto(std::to_string(n)) {}

void registra(const char* nome, std::initializer_list<Arg> args) {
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
}

int chamada(const char* nome, std::initializer_list<Arg> args) {
  registra(nome, args);
  const std::string n = nome;
  // Both lists advance on each call, whatever its result, so their items stay in step with the
  // calls.
  define_ultimo(proximo_int(n + ".erro", 0), proximo_int(n + ".aviso", 0));
  return proximo_int(n, 1);
}

bool tem_efeito(const char* nome, int resultado) {
  // Read before the result is tested, so that a successful call uses up its item too. The test
  // below reads the last error, so this must run after chamada and before another call replaces
  // that number.
  const std::string e = proximo(std::string(nome) + ".efeito", "0");
  return (resultado == 1 && ultimo_erro() == 0) || e == "1";
}

void define_ultimo(int erro, int aviso) {
  estado().erro = erro;
  estado().aviso = aviso;
}
int ultimo_erro() { return estado().erro; }
int ultimo_aviso() { return estado().aviso; }

void grava_chave(const std::string& chave, const std::string& v) { estado().chaves[chave] = v; }

bool grava_arquivo(const std::string& nome, const std::string& conteudo) {
  return standin::grava_em_blocos(nome, conteudo);
}

}  // namespace darumaframework

// ---- The test's controls (not part of the maker's library) ----

using darumaframework::estado;

// Sets a script key (a null text: removes it); its list starts again.
DARUMAFRAMEWORK_EXPORTA void darumaframework_define(const char* chave, const char* texto) {
  if (chave == nullptr) return;
  if (texto != nullptr)
    estado().roteiro[chave] = texto;
  else
    estado().roteiro.erase(chave);
  // Without this a new list would start at the position reached in the old one.
  estado().lugar.erase(chave);
}

// Every call since the start or the last darumaframework_limpa_chamadas(),
// one per line.
DARUMAFRAMEWORK_EXPORTA const char* darumaframework_chamadas(void) {
  // The caller's pointer refers to this copy, so later calls can grow the journal without
  // disturbing it; the next request overwrites it.
  estado().copia = estado().chamadas;
  return estado().copia.c_str();
}

DARUMAFRAMEWORK_EXPORTA void darumaframework_limpa_chamadas(void) { estado().chamadas.clear(); }

// The value the driver wrote under a framework key, or null.
DARUMAFRAMEWORK_EXPORTA const char* darumaframework_chave(const char* chave) {
  if (chave == nullptr) return nullptr;
  auto it = estado().chaves.find(chave);
  // The pointer refers to the stored string itself, so it holds only until grava_chave writes that
  // key again.
  return it != estado().chaves.end() ? it->second.c_str() : nullptr;
}

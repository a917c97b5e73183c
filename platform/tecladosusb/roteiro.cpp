// The stand-ins' script of answers and data and their call journal, kept per library (each stand-in is built with this file).
//
// Script values are texts; lists are separated by '|'. In data items "\xNN"
// is the byte NN, "\r" a carriage return and "\\" a backslash.
#include "roteiro.hpp"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Estado {
  std::map<std::string, std::vector<std::string>> listas;
  std::map<std::string, std::size_t> proximo;
  std::string chamadas;
};

Estado& estado() {
  static Estado e;
  return e;
}

std::vector<std::string> divide(const std::string& v) {
  std::vector<std::string> itens;
  std::size_t i = 0;
  for (;;) {
    const std::size_t p = v.find('|', i);
    itens.push_back(v.substr(i, p == std::string::npos ? std::string::npos : p - i));
    if (p == std::string::npos) return itens;
    i = p + 1;
  }
}

std::string decodifica(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      r += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r') {
      r += '\r';
    } else if (c == 'x' && i + 2 < s.size()) {
      r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace

namespace roteiro {

void anota(const std::string& nome, std::initializer_list<std::string> argumentos) {
  std::string l = nome + "(";
  bool primeiro = true;
  for (const std::string& a : argumentos) {
    if (!primeiro) l += ",";
    l += a;
    primeiro = false;
  }
  estado().chamadas += l + ")\n";
}

std::string texto(const char* s) {
  std::string r = "\"";
  for (const char* p = s != nullptr ? s : ""; *p != '\0'; ++p) r += *p == '\r' ? std::string("\\r") : std::string(1, *p);
  return r + "\"";
}

std::string texto(const char* s, int n) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r = "\"";
  for (int i = 0; s != nullptr && i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n')
      r += "\\n";
    else if (c == '\r')
      r += "\\r";
    else if (c == '\\')
      r += "\\\\";
    else if (c < 0x20 || c >= 0x7F)
      r += std::string("\\x") + hex[c >> 4] + hex[c & 0x0F];
    else
      r += static_cast<char>(c);
  }
  return r + "\"";
}

int resposta(const std::string& nome, int padrao) {
  auto it = estado().listas.find(nome);
  if (it == estado().listas.end() || it->second.empty()) return padrao;
  std::size_t& i = estado().proximo[nome];
  const std::string& v = it->second[i < it->second.size() ? i : it->second.size() - 1];
  if (i < it->second.size()) ++i;
  return std::stoi(v);
}

bool pendente(const std::string& chave) {
  auto it = estado().listas.find(chave);
  return it != estado().listas.end() && estado().proximo[chave] < it->second.size();
}

bool dados(const std::string& chave, std::string& saida) {
  if (!pendente(chave)) return false;
  saida = decodifica(estado().listas[chave][estado().proximo[chave]++]);
  return true;
}

void copia(char* destino, int tamanho, const std::string& texto) {
  if (destino == nullptr || tamanho < 1) return;
  const std::size_t n = texto.size() < static_cast<std::size_t>(tamanho - 1) ? texto.size() : tamanho - 1;
  std::memcpy(destino, texto.data(), n);
  destino[n] = '\0';
}

std::string bytes(const unsigned char* b, int n) {
  static const char hex[] = "0123456789ABCDEF";
  std::string r = "<";
  for (int i = 0; b != nullptr && i < n; ++i) {
    r += hex[b[i] >> 4];
    r += hex[b[i] & 0x0F];
  }
  return r + ">";
}

}  // namespace roteiro

// Sets one key of the script (an empty value removes it).
TECUSB_EXPORTA void roteiro_define(const char* chave, const char* valor) {
  Estado& e = estado();
  e.proximo.erase(chave);
  if (valor == nullptr || *valor == '\0')
    e.listas.erase(chave);
  else
    e.listas[chave] = divide(valor);
}

// Every call since the start or the last roteiro_limpa, one per line.
TECUSB_EXPORTA const char* roteiro_chamadas() { return estado().chamadas.c_str(); }

// Forgets the journal and the script.
TECUSB_EXPORTA void roteiro_limpa() { estado() = Estado{}; }

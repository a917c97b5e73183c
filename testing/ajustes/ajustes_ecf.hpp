// The fiscal printers' start options in the settings rig: the options of
// libyvfpshared as a table, for its own test and for every driver that
// hands the options it does not take on to FPSHARED_tratou_argumento
// (answered through the shared accessors, as the driver's handle or the
// program finds them), and a driver's options run as the POS hands them, to
// the plug-in loaded by its file name.
#ifndef YV_AJUSTES_ECF_HPP
#define YV_AJUSTES_ECF_HPP

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "ajustes.hpp"
#include "yvtest.hpp"

namespace ajustes_ecf {

// Option texts handed one after another: a value not taken leaves the one
// before it. The speed is one of the codes' rates; the parity one of three
// words, the whole value.
inline void acrescenta(ajustes::Leitor& l) {
  l.chaves.push_back(ajustes::escolha("ECF_PARID=", {"SEM", "PAR", "IMPAR"}, true));
  l.chaves.push_back(ajustes::escolha("ECF_VELOC=", {"9600", "19200", "38400", "57600", "115200", "230400"}, true));
  l.chaves.push_back(ajustes::inteiro("ECF_MODO_REDUCAO=", INT32_MIN, INT32_MAX, true));
  l.chaves.push_back(ajustes::escolha("ECF_INICIO_DIA_COM_LX", {""}));
  for (const char* p : {"SEM", "PAR", "IMPAR"}) l.fora[p] = "a value of ECF_PARID=, compared whole";
}

// The address of an export by its name.
using Simbolo = std::function<void*(const char*)>;

inline void responde(std::map<std::string, std::string>& r, const Simbolo& s) {
  const auto valor = [&s](const char* nome) { return *reinterpret_cast<int32_t* (*)()>(s(nome))(); };
  const int32_t paridade = valor("ECFIF_aponta_paridade");
  r["ECF_PARID="] = paridade == 0 ? "SEM" : paridade == 2 ? "PAR" : paridade == 1 ? "IMPAR" : std::to_string(paridade);
  static const std::map<int32_t, const char*> kTaxas = {{7, "9600"},    {8, "19200"},   {9, "38400"},
                                                         {10, "57600"}, {11, "115200"}, {12, "230400"}};
  const int32_t veloc = valor("ECFIF_aponta_veloc_serial");
  r["ECF_VELOC="] = kTaxas.count(veloc) != 0 ? kTaxas.at(veloc) : "(codigo " + std::to_string(veloc) + ")";
  r["ECF_MODO_REDUCAO="] = std::to_string(valor("ECFIF_aponta_modo_reducao"));
  r["ECF_INICIO_DIA_COM_LX"] = valor("ECFIF_aponta_inicio_dia_com_lx") == 1 ? "" : "(desligado)";
}

// Each option text handed, the key and its value as one text.
inline void entrega(const ajustes::Ajustes& a, const std::function<int(const char*)>& tratou) {
  for (const auto& [k, v] : a) (void)tratou((k + v).c_str());
}

// A switch: the key alone, its variable set to 1; any text after it is
// another key, taken by nothing. Answered by liga.
inline ajustes::Chave chave_liga(std::string nome) { return ajustes::escolha(std::move(nome), {""}); }
inline std::string liga(int64_t variavel) { return variavel != 0 ? "" : "(desligado)"; }

// A driver's start options as the POS hands them: the plug-in loaded afresh
// by its file name (its settings, and those of the shared library that
// comes with it, as at a start), every option text handed to its
// ECFIF_tratou_argumento in order, and the settings answered, the shared
// ones here and the driver's own by `proprias`.
inline std::map<std::string, std::string> le_driver(
    const std::string& arquivo, const ajustes::Ajustes& a,
    const std::function<void(std::map<std::string, std::string>&, const Simbolo&)>& proprias) {
  yvtest::Library driver(arquivo);
  std::map<std::string, std::string> r;
  if (!driver.loaded()) return r;
  entrega(a, driver.sym<int (*)(const char*)>("ECFIF_tratou_argumento"));
  const Simbolo s = [&driver](const char* nome) { return driver.sym<void*>(nome); };
  responde(r, s);
  proprias(r, s);
  return r;
}

// An exported variable's value as text.
template <typename T>
std::string numero(const Simbolo& s, const char* nome) {
  return std::to_string(*static_cast<const T*>(s(nome)));
}

// The start options of a second-generation driver (the Bematech, Epson and
// Daruma drivers over the makers' libraries): the item limit, answered by
// ECFIF_maximo_de_itens (a value past 1-999 is held and answered as the
// default 999), the driver's other keys, which it keeps inside (read whole
// by ARGOPT_pegou_int into int32 and bounded where they are used), for their
// coverage, and the shared options it hands on. The maker's library is
// never reached.
inline ajustes::Leitor segunda_geracao(const std::string& biblioteca, const std::string& prefixo,
                              std::initializer_list<const char*> internas) {
  ajustes::Leitor l;
  l.nome = biblioteca;
  l.prefixos = {prefixo};
  const std::string limite = prefixo + "MAXIMO_DE_ITENS=";
  l.chaves = {ajustes::natural(limite, 1, 999)};
  for (const char* k : internas) l.chaves.push_back(ajustes::so_cobertura(prefixo + k));
  acrescenta(l);
  l.le = [biblioteca, limite](const ajustes::Ajustes& a) {
    return le_driver(biblioteca + ".so.u64", a, [&limite](auto& r, const auto& s) {
      r[limite] = std::to_string(reinterpret_cast<int (*)()>(s("ECFIF_maximo_de_itens"))());
    });
  };
  return l;
}

}  // namespace ajustes_ecf

#endif

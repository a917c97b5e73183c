// The start options of libyvfpshared as a settings-rig table, for its own
// test and for every driver that hands the options it does not take on to
// FPSHARED_tratou_argumento; answered through the shared accessors, as the
// driver's handle (or the program) finds them.
#ifndef YV_FPSHARED_AJUSTES_HPP
#define YV_FPSHARED_AJUSTES_HPP

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ajustes.hpp"

namespace fpshared_ajustes {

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

}  // namespace fpshared_ajustes

#endif

// The printer's identity keys ("IDENTIDADE.CFG", and the fpsetup options
// that write it) as settings-rig entries, and the identity the engine read
// (motor_id) answered for them: the numbers as written, from their BCD; the
// lines and names as given (blank-padded names, NUL-padded lines).
#ifndef YV_MOTOR_IDENTIDADE_AJUSTES_HPP
#define YV_MOTOR_IDENTIDADE_AJUSTES_HPP

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ajustes.hpp"
#include "motor_estado.h"

namespace motor_identidade_ajustes {

// The numbered line keys are matched by their word, their digit after it.
inline const std::vector<std::string> kPrefixos = {"CABECALHO", "CONTRIBUINTE"};

inline std::vector<std::string> linhas() {
  std::vector<std::string> v;
  for (const std::string& k : kPrefixos)
    for (char i = '1'; i <= '5'; ++i) v.push_back(k + i + "=");
  return v;
}

// The two numbers (without both the file gives no identity: `recusado`),
// then the ten lines and the two names.
inline void acrescenta(ajustes::Leitor& l, const std::string& recusado, bool anterior) {
  ajustes::Chave ecf = ajustes::escolha("ECF=", {"0001", "9999"});
  ajustes::Chave fabricacao = ajustes::escolha("FABRICACAO=", {"1234567A", "0000000F"});
  ecf.recusado = fabricacao.recusado = recusado;
  l.chaves.push_back(ecf);
  l.chaves.push_back(fabricacao);
  for (const std::string& k : linhas()) l.chaves.push_back(ajustes::texto(k, MOTOR_LARGURA_IDENTIDADE, anterior));
  for (const char* k : {"MARCA=", "MODELO="}) l.chaves.push_back(ajustes::texto(k, MOTOR_MAX_NOME_MODELO, anterior));
  l.prefixos.insert(l.prefixos.end(), kPrefixos.begin(), kPrefixos.end());
}

inline std::string texto(const char* campo, std::size_t largura) {
  std::string t(campo, largura);
  t.erase(t.find_last_not_of(std::string(" \0", 2)) + 1);
  return t;
}

inline void responde(std::map<std::string, std::string>& r) {
  char numeros[16];
  const unsigned char* f = motor_id.fabricacao;
  std::snprintf(numeros, sizeof numeros, "%02X%02X %02X%02X%02X%02X", motor_id.numero_ecf[0], motor_id.numero_ecf[1], f[0],
                f[1], f[2], f[3]);
  r["ECF="] = std::string(numeros, 4);
  r["FABRICACAO="] = numeros + 5;
  const std::vector<std::string> l = linhas();
  for (int i = 0; i < 5; ++i) {
    r[l[i]] = texto(motor_id.cabecalho[i], MOTOR_LARGURA_IDENTIDADE);
    r[l[5 + i]] = texto(motor_id.contribuinte[i], MOTOR_LARGURA_IDENTIDADE);
  }
  r["MARCA="] = texto(motor_id.marca, MOTOR_MAX_NOME_MODELO);
  r["MODELO="] = texto(motor_id.modelo, MOTOR_MAX_NOME_MODELO);
}

}  // namespace motor_identidade_ajustes

#endif

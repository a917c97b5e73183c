// Stand-in for a receipt-printer fiscal emulator library: answers the
// commands of the emulator interface from a script in the working directory
// ("RPESTUB.CFG") and appends every call to "RPESTUB.LOG", so the receipt-
// emulator driver can be driven through cases a real engine never answers
// (older version codes, busy answers, long replies).
//
// Script lines, '#' starts a comment:  code|text|result|reply|times
//   code    command code in hex ("30", "7FF2")
//   text    the argument text that matches, "*" for any
//   result  the int answered
//   reply   reply bytes in hex, may be empty
//   times   optional: the line answers that many calls, then is skipped
// The first matching line answers. Ordinary codes answer 39 until a special
// code has set operating mode 1 or 2; an ordinary code without a line
// answers 15, a special code without one 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "iyrcb.h"
#include "yv_boundary.hpp"

extern "C" {
const char IYRCB_texto_id_versao[] = "RPESTUB 1.0.0";
}

namespace {

struct Linha {
  int codigo;
  std::string texto;
  int resultado;
  std::string resposta;
  int vezes;  // -1: without end
};

struct Estado {
  bool lido = false;
  std::vector<Linha> linhas;
  int modo = 0;
  int porta = 0;
};

Estado& estado() {
  static Estado e;
  return e;
}

void registra(const std::string& s) {
  if (FILE* f = std::fopen("RPESTUB.LOG", "a")) {
    std::fprintf(f, "%s\n", s.c_str());
    std::fclose(f);
  }
}

std::string de_hex(const std::string& h) {
  std::string r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) r += static_cast<char>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16));
  return r;
}

void le_roteiro() {
  Estado& e = estado();
  if (e.lido) return;
  e.lido = true;
  std::ifstream f("RPESTUB.CFG");
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    std::vector<std::string> c;
    std::size_t ini = 0;
    for (std::size_t p; (p = l.find('|', ini)) != std::string::npos; ini = p + 1) c.push_back(l.substr(ini, p - ini));
    c.push_back(l.substr(ini));
    if (c.size() < 3) continue;
    e.linhas.push_back({static_cast<int>(std::strtol(c[0].c_str(), nullptr, 16)), c[1], std::atoi(c[2].c_str()),
                        c.size() > 3 ? de_hex(c[3]) : "", c.size() > 4 && !c[4].empty() ? std::atoi(c[4].c_str()) : -1});
  }
}

// The scripted answer, or null.
Linha* procura(int codigo, const std::string& texto) {
  for (Linha& l : estado().linhas) {
    if (l.codigo != codigo || (l.texto != "*" && l.texto != texto) || l.vezes == 0) continue;
    if (l.vezes > 0) --l.vezes;
    return &l;
  }
  return nullptr;
}

bool especial(int codigo) { return codigo > IYRCB_BASE_ESPECIAL && codigo <= IYRCB_BASE_ESPECIAL + 5; }

int executa(int codigo, const char* texto, unsigned char* resposta, int* tamanho) {
  le_roteiro();
  std::string t = texto == nullptr ? "" : texto;
  char cabeca[32];
  std::snprintf(cabeca, sizeof cabeca, "exec %X \"", codigo);
  int resultado = 0;
  std::string bytes;
  Estado& e = estado();
  if (especial(codigo)) {
    int d = codigo - IYRCB_BASE_ESPECIAL;
    if (d == IYRCB_ESPECIAL_MODO1 || d == IYRCB_ESPECIAL_MODO1B) e.modo = 1;
    if (d == IYRCB_ESPECIAL_MODO2) e.modo = 2;
    if (Linha* l = procura(codigo, t)) {
      resultado = l->resultado;
      bytes = l->resposta;
    }
  } else if (e.modo == 0) {
    resultado = IYRCB_SEM_MODO;
  } else if (Linha* l = procura(codigo, t)) {
    resultado = l->resultado;
    bytes = l->resposta;
  } else {
    resultado = 15;
  }
  // The caller's buffer holds the longest reply of the interface and no more.
  if (bytes.size() > IYRCB_MAX_RESPOSTA) bytes.resize(IYRCB_MAX_RESPOSTA);
  if (resposta != nullptr && tamanho != nullptr) {
    std::memcpy(resposta, bytes.data(), bytes.size());
    *tamanho = static_cast<int>(bytes.size());
  }
  registra(cabeca + t + "\" porta=" + std::to_string(e.porta) + " => " + std::to_string(resultado));
  return resultado;
}

}  // namespace

extern "C" {

void IYRCB_acerta_porta_serial(int porta) {
  estado().porta = porta;
}

int IYRCB_executa_comando(int codigo, const char* texto, unsigned char* resposta,
                                                                 int* tamanho) {
  return yv::guard(IYRCB_SEM_MODO, [&] { return executa(codigo, texto, resposta, tamanho); });
}

int IYRCB_pega_base_especial(void) { return IYRCB_BASE_ESPECIAL; }

int IYRCB_descreve(const char* caminho, int detalhe) {
  FILE* f = std::fopen(caminho == nullptr ? "IY9X_CONFIG.TXT" : caminho, "wb");
  if (f == nullptr) return IYRCB_ARQ_NAO_CRIADO;
  std::fprintf(f, "\n[%s; %s] detalhe=%d\n", IYRCB_texto_id_versao, IYRCB_versao_interna(), detalhe);
  std::fclose(f);
  yv::guard_void([&] { registra(std::string("descreve ") + (caminho == nullptr ? "(null)" : caminho)); });
  return IYRCB_OK;
}

const char* IYRCB_versao_da_biblioteca(void) { return IYRCB_texto_id_versao; }

const char* IYRCB_versao_interna(void) { return "IY9X 2.0.25"; }

}  // extern "C"

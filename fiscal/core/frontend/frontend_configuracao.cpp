// Configuration read-back of the command-set drivers: the version and
// fabrication answers and the memory reads, whose addresses follow the
// firmware's version code, laid out in the 100-byte record; the names of
// payment forms and document types; the start options.
#include <cstring>

#include "argopt.h"
#include "frontend.h"
#include "frontend_interno.hpp"
#include "rotinas_bcd.hpp"

namespace {

static_assert(sizeof(ECFIF_configuracao) == 100);

// Record offsets written here.
constexpr int kVersao = 2;
constexpr int kModelo = 4;
constexpr int kColunas = 5;
constexpr int kByte6 = 6;
constexpr int kFlagsSlip = 10;
constexpr int kLinhasSlip = 20;
constexpr int kLarguraSlip = 21;
constexpr int kIcms = 22;
constexpr int kIss = 23;
constexpr int kFlags25 = 25;
constexpr int kFabricacao = 26;
constexpr int kContadores = 30;
constexpr int kNumeroEcf = 44;
constexpr int kBlocoDia = 46;
constexpr int kMarca = 53;
constexpr int kModeloTexto = 74;
constexpr int kExtraLido = 95;
constexpr int kExtra = 96;

constexpr int kMaxVersao = 24;
constexpr int kMaxFabricacao = 18;
constexpr int kTamTexto = 20;
constexpr int kTentativasSlip = 5;

// Addresses of the counters of the oldest firmware, in the record's order.
constexpr int kEnderecosContadores[] = {579, 233, 571, 573, 575, 577};

struct Enderecos {
  int dia, marca, modelo;
};

Enderecos enderecos(int versao) {
  if (versao >= 1024) return {1176, 2388, 2408};
  if (versao >= 848) return {1172, 2336, 2356};
  if (versao >= 768) return {1172, 2236, 2256};
  return {952, 2049, 2069};
}

// Copies at most max reply bytes to dst; answers how many.
int copia_retorno(unsigned char* dst, int max) {
  int n = frontend::tamanho_retorno();
  if (n > max) n = max;
  std::memcpy(dst, ECFIF_retornado, static_cast<std::size_t>(n));
  return n;
}

// The answer holds a field the record cannot take: a counter or date that is
// no number, or a reply of another length than the fields it fills.
constexpr int kIlegivel = ECFIF_RESPOSTA_CURTA;

enum class Conteudo { bytes, bcd };

int le_para(unsigned char* dst, int endereco, int tamanho, Conteudo c = Conteudo::bytes) {
  int resultado = ECFIF_le_dados(endereco, tamanho);
  if (resultado != ECFIF_OK) return resultado;
  if (c == Conteudo::bcd &&
      (frontend::tamanho_retorno() != tamanho || !rotinas::bcd_valido(ECFIF_retornado, tamanho)))
    return kIlegivel;
  copia_retorno(dst, tamanho);
  return ECFIF_OK;
}

// The day block: the state byte, the movement date (day, month, year) and
// the COO, packed BCD.
int le_bloco_dia(unsigned char* dst, int endereco) {
  constexpr int kTamBloco = 7;
  int resultado = ECFIF_le_dados(endereco, kTamBloco);
  if (resultado != ECFIF_OK) return resultado;
  const unsigned char* b = ECFIF_retornado;
  // A printer whose first day has not started holds no date yet: zeros.
  const bool sem_data = b[1] == 0 && b[2] == 0 && b[3] == 0;
  if (frontend::tamanho_retorno() != kTamBloco || !(sem_data || rotinas::data_bcd_valida(b + 1)) ||
      !rotinas::bcd_valido(b + 4, 3))
    return kIlegivel;
  copia_retorno(dst, kTamBloco);
  return ECFIF_OK;
}

// The fabrication answer: the fabrication number (which the printer may
// hold as hex digits), then the counters of the record, packed BCD.
constexpr int kFabricacaoNumero = 4;
bool fabricacao_legivel() {
  return frontend::tamanho_retorno() == kMaxFabricacao &&
         rotinas::bcd_valido(ECFIF_retornado + kFabricacaoNumero, kMaxFabricacao - kFabricacaoNumero);
}

int le_slip(unsigned char* r) {
  int resultado = ECFIF_OK;
  for (int i = 0; i < kTentativasSlip; ++i) {
    resultado = ECFIF_configura_avulso(1, 0, 0, 0);
    if (resultado != ECFIF_OK) continue;
    if (frontend::tamanho_retorno() >= 2) {
      r[kLinhasSlip] = ECFIF_retornado[0];
      r[kLarguraSlip] = ECFIF_retornado[1];
      return ECFIF_OK;
    }
    resultado = ECFIF_RESPOSTA_CURTA;
  }
  return resultado;
}

// The switches of the 8-bit text follow the version answer once the read
// got past it; a read whose answers could not be taken sets none.
void liga_8_bits(const unsigned char* r) {
  if (r[kVersao] * 256 + r[kVersao + 1] >= 848) ECFIF_usando_8_bits |= 1;
  if ((r[kFlags25] & 1) != 0) ECFIF_sem_converter_brascii |= 1;
}

int le(unsigned char* r, bool& liga) {
  int resultado = ECFIF_versao();
  if (resultado != ECFIF_OK) return resultado;
  copia_retorno(r + kVersao, kMaxVersao);
  int versao = r[kVersao] * 256 + r[kVersao + 1];
  uint16_t codigo = static_cast<uint16_t>(versao);
  std::memcpy(r, &codigo, sizeof codigo);

  if (versao == 288 || versao == 352 || versao == 353) r[kByte6] = 9;
  if ((versao == 512 || versao == 768) && (r[kModelo] == 6 || r[kModelo] == 7)) r[kByte6] = r[kModelo] == 6 ? 7 : 9;

  if (versao < 768) {
    r[kLinhasSlip] = 1;
    r[kLarguraSlip] = 0;
    if ((r[kFlagsSlip] & 0x02) != 0) {
      if (versao >= 512) {
        r[kLarguraSlip] = r[kModelo] == 7 ? 33 : r[kColunas];
      } else {
        resultado = le_slip(r);
        if (resultado != ECFIF_OK) return resultado;
      }
    }
    r[kIcms] = 10;
    if (versao >= 336) r[kIss] = 4;
  }

  liga = true;

  // The fabrication answer is asked once: a busy printer is not retried.
  resultado = ECFIF_exec(0x51);
  if (resultado != ECFIF_OK) return resultado;
  if (!fabricacao_legivel()) return kIlegivel;
  copia_retorno(r + kFabricacao, kMaxFabricacao);

  if ((resultado = le_para(r + kNumeroEcf, 1, 2, Conteudo::bcd)) != ECFIF_OK) return resultado;

  if (versao < 336) {
    int pos = kContadores;
    for (int endereco : kEnderecosContadores) {
      if ((resultado = le_para(r + pos, endereco, 2, Conteudo::bcd)) != ECFIF_OK) return resultado;
      pos += 2;
    }
    return le_bloco_dia(r + kBlocoDia, 220);
  }

  Enderecos e = enderecos(versao);
  if ((resultado = le_bloco_dia(r + kBlocoDia, e.dia)) != ECFIF_OK) return resultado;
  if ((resultado = le_para(r + kMarca, e.marca, kTamTexto)) != ECFIF_OK) return resultado;
  r[kMarca + kTamTexto] = 0;
  if ((resultado = le_para(r + kModeloTexto, e.modelo, kTamTexto)) != ECFIF_OK) return resultado;
  r[kModeloTexto + kTamTexto] = 0;

  if (versao >= 1024) {
    if ((resultado = ECFIF_le_dados(1172, 4)) != ECFIF_OK) return resultado;
    r[kExtraLido] = 1;
    copia_retorno(r + kExtra, 4);
  }
  return ECFIF_OK;
}

// Reads n bytes at endereco into dst, then a NUL; dst untouched on failure.
int le_nome(char* dst, int endereco, int n) {
  if (dst == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int resultado = ECFIF_le_dados(endereco, n);
  if (resultado != ECFIF_OK) return resultado;
  std::memset(dst, 0, static_cast<std::size_t>(n) + 1);
  copia_retorno(reinterpret_cast<unsigned char*>(dst), n);
  return ECFIF_OK;
}

// The working memory holds 20 payment forms and 20 document types: an index
// past them would read other bytes as a name (and past four digits of its
// address, wrap there to another record).
constexpr int kNomesNaTabela = 20;
constexpr int kForaDaTabela = 19;

int endereco_de(int base, int passo, int n) { return base + passo * n; }

// Kept for the redirecting options; nothing reads it.
int g_redirecionador_opcoes = 0;

}  // namespace

namespace frontend {

int Transporte::tratou_argumento(const char* opcao) {
  return ARGOPT_pegou_int(&g_redirecionador_opcoes, opcao, "REDIRECIONADOR_OPCOES=", ARGOPT_MAIUSCULAS);
}

}  // namespace frontend

extern "C" {

int ECFIF_le_configuracao(ECFIF_configuracao* registro) {
  if (registro == nullptr) return ECFIF_ERRO_ARGUMENTO;
  // Filled aside: an answer the record cannot take leaves the caller's
  // record as it was; any other failure leaves it filled as far as the
  // reads went.
  unsigned char r[sizeof(ECFIF_configuracao)] = {};
  bool liga = false;
  const int resultado = le(r, liga);
  if (resultado == kIlegivel) return resultado;
  if (liga) liga_8_bits(r);
  std::memcpy(registro, r, sizeof r);
  return resultado;
}

int ECFIF_pega_configuracao(void) {
  if (ECFIF_cfg.firmware_maior != 0) return ECFIF_OK;
  int resultado = ECFIF_le_configuracao(&ECFIF_cfg);
  if (resultado == ECFIF_OK) return ECFIF_OK;
  std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
  ECFIF_cfg.colunas = 45;
  ECFIF_cfg.byte6 = 6;
  ECFIF_cfg.byte7 = 1;
  ECFIF_cfg.separador = '-';
  return resultado;
}

int ECFIF_le_forma_de_pagamento(int n, char* nome) {
  if (n < 0) return ECFIF_ERRO_ARGUMENTO;
  if (n >= kNomesNaTabela) return kForaDaTabela;
  return le_nome(nome, endereco_de(372, 16, n), 16);
}

int ECFIF_le_cnf(int n, char* registro) {
  if (n < 0) return ECFIF_ERRO_ARGUMENTO;
  if (n >= kNomesNaTabela) return kForaDaTabela;
  return le_nome(registro, endereco_de(32, 17, n), 17);
}

int ECFIF_tratou_argumento(const char* opcao) { return frontend::transporte().tratou_argumento(opcao); }

}  // extern "C"

// The scanner channels that the serial scanners, the keyboard wedge and the adapter readers fill.
#ifndef YV_BARSCAN_INTERNO_HPP
#define YV_BARSCAN_INTERNO_HPP

#include <cstdint>
#include <cstring>

#include "barscan.h"

namespace barscan {

constexpr int kCanais = 2;
constexpr int kMoldura = 255;
constexpr int kHistorico = 256;

enum EstadoCodigo : uint8_t { kSemCodigo = 0, kPronto = 1, kErroLeitura = 2 };

struct Leitor {
  uint8_t instalado = 0;
  uint8_t habilitado = 0;
  uint8_t estado_codigo = kSemCodigo;
  uint8_t erros_linha = 0;
  uint8_t pode_enviar = 0;
  int32_t tamanho = 0;
  int32_t estado = 0;  // serial parser
  BARSCAN_config config{};
  uint8_t tipo = 0;
  char codigo[BARSCAN_TAM_CODIGO] = {};
  char moldura[kMoldura] = {};
  int32_t tam_moldura = 0;
  int32_t verificacao = 0;
  // A code or frame longer than its buffer lost its end: what is left is
  // another code, so it ends as a read error.
  bool codigo_cheio = false;
  bool moldura_cheia = false;
  // The last bytes received, for the debug dump.
  uint8_t historico[kHistorico] = {};
  int hist_n = 0, hist_w = 0, hist_r = 0;
  // Keyboard wedge text ring.
  char anel[64] = {};
  int anel_inicio = 0, anel_escrita = 0, anel_estado = 0;
  int anel_n = 0;  // bytes stored since the text began, its NUL included
  bool com_prefixo = false;

  void limpa() {
    std::memset(codigo, 0, sizeof codigo);
    std::memset(moldura, 0, sizeof moldura);
    tamanho = 0;
    estado_codigo = kSemCodigo;
    erros_linha = 0;
    estado = 0;
    tam_moldura = 0;
    verificacao = 0;
    codigo_cheio = false;
    moldura_cheia = false;
  }
  // Appends to the code, keeping room for its NUL.
  void guarda(char c) {
    if (tamanho < BARSCAN_TAM_CODIGO - 1)
      codigo[tamanho++] = c;
    else
      codigo_cheio = true;
    codigo[tamanho] = '\0';
  }
};

extern Leitor g_leitores[kCanais];

}  // namespace barscan

#endif

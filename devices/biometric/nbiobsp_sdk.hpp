// The records the NBioBSP SDK exchanges with its callers, and the answers of
// it this library relies upon. Every call answers a 32-bit code.
#ifndef YV_NBIOBSP_SDK_HPP
#define YV_NBIOBSP_SDK_HPP

#include <cstdint>

namespace nbiosdk {

using Handle = uint32_t;
using FirHandle = uint32_t;
using Codigo = uint32_t;

constexpr uint16_t kPrimeiroAparelho = 0x00FF;
constexpr uint8_t kPropositoVerificar = 1;
constexpr uint8_t kTipoFdx = 36;
constexpr uint8_t kNivelSeguranca = 6;
constexpr Codigo kIndiceRecusou = 0x0507;
constexpr Codigo kNaoEncontrado = 0x0508;

// A full FIR record: format, header and the data it describes.
struct FirCompleto {
  uint32_t formato;
  uint8_t cabecalho[20];
  uint32_t tamanho;
  const uint8_t* dados;
};

// A text FIR: a zero-terminated text, two bytes a character when largo.
struct FirTexto {
  int32_t largo;
  char* texto;
};

// Input FIR of a call: form 2 points to a FirHandle, 3 to a FirCompleto,
// 4 to a FirTexto.
enum : uint8_t { FORMA_HANDLE = 2, FORMA_COMPLETO = 3, FORMA_TEXTO = 4 };
struct EntradaFir {
  uint8_t forma;
  const void* fir;
};

// One exported template, and the export of a capture (its fingers, the
// first template of each).
struct Template {
  uint32_t tamanho;
  uint8_t* dados;
};
struct Exportado {
  uint32_t dedos;
  Template* templates;
};

// Filled by an add to the index, and by an identification that found one.
struct InfoAmostra {
  uint32_t usuario;
  uint32_t amostras;
};
struct Identificado {
  uint32_t usuario;
  uint8_t dedo;
  uint8_t amostra;
};

}  // namespace nbiosdk

#endif

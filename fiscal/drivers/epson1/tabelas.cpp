// The Epson command layer's tables: reply sizes, answer formats and the
// printer's return codes with the interface result each one gives.
#include <algorithm>
#include <string_view>

#include "epson1_interno.hpp"

namespace epson1 {
namespace {

struct TamanhoResposta {
  uint32_t comando;
  uint32_t tamanho;
};

constexpr TamanhoResposta epson_tamanhos_resposta[] = {
    {0x0402, 129}, {0x0507, 277}, {0x0513, 1},    {0x0542, 342},  {0x0561, 10},   {0x0581, 4},
    {0x0724, 80},  {0x080A, 67},  {0x0906, 279},  {0x0907, 74},   {0x090A, 26},   {0x090B, 165},
    {0x090D, 2000}, {0x090E, 2007}, {0x0910, 2000}, {0x0940, 2005}, {0x0942, 2005},
};
static_assert(std::size(epson_tamanhos_resposta) == 17);

// "20L 20L 3z": width and alignment of fields 6, 7, ... in answer order.
constexpr FormatoResposta formato(uint32_t comando, uint8_t minimo, std::string_view campos) {
  FormatoResposta f{comando, minimo, {}};
  int k = 0;
  std::size_t i = 0;
  while (i < campos.size()) {
    if (campos[i] == ' ') {
      ++i;
      continue;
    }
    unsigned largura = 0;
    while (i < campos.size() && campos[i] >= '0' && campos[i] <= '9') largura = largura * 10 + unsigned(campos[i++] - '0');
    char a = campos[i++];
    if (k >= kCamposFormato || largura == 0 || (a != 'z' && a != 'L' && a != 'R')) throw "bad format row";
    f.campos[k++] = {static_cast<uint8_t>(largura), a};
  }
  if (k < minimo) throw "fewer fields than the minimum";
  return f;
}

constexpr FormatoResposta epson_formatos_resposta[] = {
    formato(0x0402, 9, "20L 20L 20L 20L 20L 15R 3z 3z 8z"),
    formato(0x0502, 2, "8z 6z"),
    formato(0x0507, 12, "40L 40L 40L 40L 40L 20L 20L 20L 3z 4L 8z 2z"),
    formato(0x050D, 2, "15L 1z"),
    formato(0x0511, 1, "1L"),
    formato(0x0585, 2, "1z 1z"),
    formato(0x0586, 2, "1z 1z"),
    formato(0x080A, 13, "8z 6z 8z 6z 6z 6z 6z 6z 6z 6z 1L 1L 1L"),
    formato(0x0810, 1, "1z"),
    formato(0x0901, 1, "2z"),
    formato(0x0902, 3, "15L 13z 13z 1z"),
    formato(0x0906, 21, "18z 14z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z 13z"),
    formato(0x0907, 14, "6z 6z 6z 6z 4z 4z 6z 6z 4z 6z 4z 4z 6z 6z"),
    formato(0x0908, 4, "2z 10z 10z 13z"),
    formato(0x090A, 16, "3z 3z 1L 1L 1L 1L 1L 1L 1L 3z 3z 1L 1L 1L 1L 3z"),
    formato(0x090B, 18, "10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 10z 1L 4z"),
    formato(0x0A03, 1, "14z"),
    formato(0x0A05, 2, "13z 13z"),
    formato(0x0A0A, 11, "6z 14z 13z 3z 3z 3z 2z 2z 2z 2z 2z"),
    formato(0x0E1A, 2, "13z 13z"),
};
static_assert(std::size(epson_formatos_resposta) == 20);

// Consecutive codes with one result; every code of a range is in the table.
struct FaixaErros {
  uint16_t primeiro;
  uint16_t ultimo;
  uint8_t resultado;
};

// 0x0302 is decided by the printer status (the command layer) and is not here.
constexpr FaixaErros epson_erros[] = {
    {0x0000, 0x0000, 0},  {0x0001, 0x0003, 12},
    {0x0101, 0x0102, 1},  {0x0106, 0x0108, 1},
    {0x0201, 0x0201, 2},  {0x0202, 0x0202, 15}, {0x0203, 0x0217, 2},
    {0x0301, 0x0301, 12}, {0x0303, 0x0303, 12}, {0x0304, 0x0305, 11}, {0x0306, 0x0306, 12}, {0x0307, 0x0307, 15},
    {0x0501, 0x0503, 18}, {0x0505, 0x0505, 2},  {0x0508, 0x0508, 2},  {0x0509, 0x0509, 4},  {0x050C, 0x050C, 4},
    {0x050D, 0x0510, 2},  {0x0513, 0x0514, 2},  {0x0516, 0x0516, 12}, {0x0517, 0x0517, 2},  {0x0518, 0x0519, 4},
    {0x051A, 0x051D, 2},  {0x051E, 0x051E, 1},  {0x051F, 0x0522, 2},
    {0x0601, 0x0601, 5},  {0x0602, 0x0602, 4},  {0x0603, 0x0604, 9},  {0x0605, 0x0605, 4},  {0x0606, 0x0607, 9},
    {0x0608, 0x0608, 4},  {0x0609, 0x0609, 12},
    {0x0701, 0x0704, 2},
    {0x0801, 0x0802, 1},  {0x0803, 0x0803, 5},  {0x0804, 0x0804, 16}, {0x0805, 0x0805, 28}, {0x0808, 0x0808, 16},
    {0x080A, 0x080C, 1},  {0x080D, 0x080D, 16}, {0x080E, 0x080E, 18}, {0x080F, 0x080F, 1},
    {0x0901, 0x0901, 3},  {0x0902, 0x0906, 2},  {0x0907, 0x0908, 19}, {0x0909, 0x0909, 2},  {0x090C, 0x090C, 2},
    {0x090F, 0x0917, 2},
    {0x0A01, 0x0A02, 1},  {0x0A03, 0x0A05, 2},  {0x0A06, 0x0A06, 3},  {0x0A07, 0x0A07, 2},  {0x0A08, 0x0A09, 1},
    {0x0A0A, 0x0A0A, 0},  {0x0A0B, 0x0A0C, 2},  {0x0A0E, 0x0A0E, 2},  {0x0A0F, 0x0A0F, 1},  {0x0A11, 0x0A12, 1},
    {0x0A13, 0x0A14, 2},  {0x0A16, 0x0A16, 2},  {0x0A17, 0x0A19, 1},  {0x0A1A, 0x0A1B, 2},  {0x0A1C, 0x0A1F, 1},
    {0x0A20, 0x0A24, 2},  {0x0A25, 0x0A2B, 1},
    {0x0E01, 0x0E01, 24}, {0x0E02, 0x0E02, 2},  {0x0E03, 0x0E03, 1},  {0x0E04, 0x0E04, 2},  {0x0E05, 0x0E09, 1},
    {0x0E0A, 0x0E0A, 2},  {0x0E0B, 0x0E0B, 19}, {0x0E0C, 0x0E0F, 1},  {0x0E10, 0x0E10, 2},  {0x0E11, 0x0E11, 1},
    {0x0E12, 0x0E12, 2},  {0x0E13, 0x0E13, 1},  {0x0E14, 0x0E14, 2},  {0x0E15, 0x0E15, 19}, {0x0E16, 0x0E16, 4},
    {0x0E17, 0x0E17, 19}, {0x0E18, 0x0E1A, 1},  {0x0E1B, 0x0E1B, 2},  {0x0E1C, 0x0E1D, 4},  {0x0E1E, 0x0E1E, 2},
    {0x3001, 0x3002, 26}, {0x3003, 0x3007, 22},
    {0xFFFF, 0xFFFF, 12},
};

constexpr int linhas_de_erros() {
  int n = 0;
  for (const auto& f : epson_erros) n += f.ultimo - f.primeiro + 1;
  return n;
}
static_assert(linhas_de_erros() == 186, "the printer's return-code table has 186 codes");

// The bytes fields 1 to 5 can take: three 2-byte status fields and fields 4 and 5.
constexpr int kBytesStatus = 10;
// 0x0542: up to 18 groups of 2 + 4 + 13 bytes.
constexpr int kBytesRegistros0542 = 18 * 19;
constexpr int kMinimoBuffer = 50;
constexpr int kAlemDoTamanho = 11;

constexpr int largura_total(const FormatoResposta& f) {
  int n = 0;
  for (const auto& c : f.campos) n += c.largura;
  return n;
}

constexpr int buffer_necessario(uint32_t comando) {
  uint32_t tamanho = 0;
  for (const auto& t : epson_tamanhos_resposta)
    if (t.comando == comando) tamanho = t.tamanho;
  int n = static_cast<int>(tamanho) + kAlemDoTamanho;
  // The size rows do not cover every format (0x0902 decodes 52 bytes and has
  // no row): the decoded answer and its NUL must fit whatever the row says.
  for (const auto& f : epson_formatos_resposta)
    if (f.comando == comando) n = std::max(n, kBytesStatus + largura_total(f) + 1);
  if (comando == 0x0542) n = std::max(n, kBytesStatus + kBytesRegistros0542 + 1);
  return std::max(n, kMinimoBuffer);
}

constexpr int maior_buffer() {
  int n = kMinimoBuffer;
  for (const auto& t : epson_tamanhos_resposta) n = std::max(n, buffer_necessario(t.comando));
  for (const auto& f : epson_formatos_resposta) n = std::max(n, buffer_necessario(f.comando));
  return n;
}
// The LMFC treatment keeps a decoded answer aside in a block of the receive
// buffer's size.
static_assert(maior_buffer() <= kTamRecepcao + 1);

}  // namespace

const FormatoResposta* epson_formato_resposta(uint32_t comando) {
  for (const auto& f : epson_formatos_resposta)
    if (f.comando == comando) return &f;
  return nullptr;
}

bool epson_resultado_do_erro(uint16_t codigo, int* resultado) {
  for (const auto& f : epson_erros) {
    if (codigo >= f.primeiro && codigo <= f.ultimo) {
      *resultado = f.resultado;
      return true;
    }
  }
  return false;
}

int epson_buffer_necessario(uint32_t comando) { return buffer_necessario(comando); }


}  // namespace epson1

// The DES block codec: a framed byte string enciphered piece by piece with DES-ECB.
#include "ysnh.h"

#include <cstring>
#include <new>
#include <vector>

#include <openssl/des.h>

#include "des_cfb.hpp"
#include "yv_boundary.hpp"

// Builds a frame in memory and runs it through DES-ECB eight bytes at a time, or undoes both.
// YSNH_005 sizes the frame with YSNH_007, fills in markers, length and data, and lets passa
// encipher it into the caller's block. YSNH_006 lets passa decipher into a buffer of its own and
// copies data out only once the frame checks. YSNH_001 and YSNH_002 use no frame and hand their 4
// bytes to des_cfb4.
extern "C" const char YSNH_texto_id_versao[] = "YSNH 1.2.1";

namespace {

// Each piece sets the key up again, as the format's first encoder did; a refused key is refused at the first.
bool passa(const unsigned char* de, unsigned char* para, std::size_t tamanho, const unsigned char* chave,
           int sentido) {
  // tamanho must be a multiple of 8, since a shorter last piece would still be read and written as
  // 8 bytes.
  for (std::size_t i = 0; i < tamanho; i += 8) {
    DES_cblock k;
    std::memcpy(k, chave, sizeof k);
    DES_key_schedule ks;
    if (DES_set_key_checked(&k, &ks) != 0) return false;
    DES_cblock peca;
    // The piece is copied out before its output is cleared, so de and para may be the same buffer.
    std::memcpy(peca, de + i, 8);
    std::memset(para + i, 0, 8);
    DES_ecb_encrypt(&peca, reinterpret_cast<DES_cblock*>(para + i), &ks, sentido);
  }
  return true;
}

}  // namespace

extern "C" {

const char* YSNH_versao_da_biblioteca(void) { return YSNH_texto_id_versao; }

// Four bytes go around the data (marker, two of length, marker), rounded up to 8: 4 data bytes
// give 15 / 8 * 8 = 8, and 5 give 16.
int YSNH_007(int n) { return (n + 11) / 8 * 8; }

int YSNH_005(const void* dados, int tamanho, void* saida, const unsigned char chave[8]) {
  return yv::guard(0, [&] {
    if (tamanho < 0 || tamanho > YSNH_MAIOR_DADO || (dados == nullptr && tamanho > 0) || saida == nullptr ||
        chave == nullptr)
      return 0;
    const auto n = static_cast<std::size_t>(tamanho);
    std::vector<unsigned char> bloco;
    try {
      // The whole frame starts as fill, so whatever follows the end marker needs no further
      // writing.
      bloco.assign(static_cast<std::size_t>(YSNH_007(tamanho)), YSNH_ENCHIMENTO);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    bloco[0] = YSNH_MARCA_INICIO;
    // Low byte first: a length of 300 (0x012C) is stored as 2C 01.
    bloco[1] = static_cast<unsigned char>(n & 0xFF);
    bloco[2] = static_cast<unsigned char>(n >> 8);
    if (n > 0) std::memcpy(bloco.data() + 3, dados, n);
    bloco[3 + n] = YSNH_MARCA_FIM;
    return passa(bloco.data(), static_cast<unsigned char*>(saida), bloco.size(), chave, DES_ENCRYPT) ? 1 : 0;
  });
}

int YSNH_006(const void* bloco, int tamanho, void* saida, int* tamanho_dados, const unsigned char chave[8]) {
  return yv::guard(0, [&] {
    if (tamanho < 8 || tamanho % 8 != 0 || bloco == nullptr || chave == nullptr) return 0;
    std::vector<unsigned char> claro;
    try {
      claro.resize(static_cast<std::size_t>(tamanho));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    if (!passa(static_cast<const unsigned char*>(bloco), claro.data(), claro.size(), chave, DES_DECRYPT)) return 0;
    const std::size_t n = claro[1] | static_cast<std::size_t>(claro[2]) << 8;
    // The length is checked against the block before it serves as an index: a length of 10 needs
    // 14 bytes, so an 8-byte block is refused without reading claro[13].
    if (claro[0] != YSNH_MARCA_INICIO || n + 4 > claro.size() || claro[3 + n] != YSNH_MARCA_FIM) return 0;
    // saida carries no size, so a caller can pass null first to learn the length.
    if (saida != nullptr && n > 0) std::memcpy(saida, claro.data() + 3, n);
    if (tamanho_dados != nullptr) *tamanho_dados = static_cast<int>(n);
    return 1;
  });
}

int YSNH_001(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]) {
  return yv::guard(0, [&] { return yvsign::des_cfb4(entrada, saida, chave, true); });
}

int YSNH_002(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]) {
  return yv::guard(0, [&] { return yvsign::des_cfb4(entrada, saida, chave, false); });
}

}  // extern "C"

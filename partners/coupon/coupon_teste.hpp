// Test helpers of the coupon engines: product list files, the key record and a prepared handle, shared by the full and the light build's tests.
#ifndef YV_COUPON_TESTE_HPP
#define YV_COUPON_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "coupon.h"
#include "yvtest.hpp"

namespace coupon_teste {

// Odd parity in every byte, not weak.
inline const char kChave[] = "17428856458888819731";
inline const uint64_t kTodos = 9999999999999999ull;

// A product list: sorted 8-byte little-endian codes.
inline void lista(const std::string& nome, std::initializer_list<uint64_t> codigos) {
  std::string s;
  for (uint64_t c : codigos)
    for (int i = 0; i < 8; ++i) s += static_cast<char>(c >> (8 * i));
  yvtest::write_file(nome, s);
}

inline void chave(int nn, const std::string& mais = "", const char* valor = kChave) {
  char nome[32];
  std::snprintf(nome, sizeof nome, "PINCY%02dCHAVE.CFG", nn);
  yvtest::write_file(nome, std::string("CHAVE=") + valor + "\n" + mais);
}

inline void parametros(int nn, const std::string& texto) {
  char nome[32];
  std::snprintf(nome, sizeof nome, "PINCY%02d.CFG", nn);
  yvtest::write_file(nome, texto);
}

inline FIXVAL valor(const char* texto) {
  FIXVAL v{};
  _VALOR_atov(&v, texto);
  return v;
}

// A handle prepared for promotion 0 (type 10), destroyed at the end; the
// list P admits every code unless a test writes its own.
class Promocao : public ::testing::Test {
 protected:
  void SetUp() override {
    lista("PINCY00P.CFG", {kTodos});
    chave(0);
    COUPON_cria(&h);
  }
  void TearDown() override { COUPON_destroi(&h); }

  // Prepares, offers the codes and applies.
  int aplica(const char* quantidade, const char* montante, std::initializer_list<const char*> itens = {},
             long numero_3 = 0) {
    EXPECT_EQ(COUPON_inicializou(&h, 10), 1);
    for (const char* i : itens) COUPON_item_entra(&h, 0, 0, i, nullptr, nullptr);
    const FIXVAL v = valor(montante);
    return COUPON_aplicou(&h, 1, 2, numero_3, quantidade, &v);
  }
  std::string texto() { return COUPON_aponta_texto(&h); }
  // The coupon total carried in the movement record.
  int total() { return std::stoi(std::string(COUPON_aponta_regmov(&h)).substr(20, 6)); }

  COUPON_objeto h{};
};

}  // namespace coupon_teste

#endif

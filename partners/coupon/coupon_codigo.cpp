// Coupon promotions: the promotion's key record and the enciphered coupon code built from the sale's numbers.
#include <cstring>
#include <memory>

#include "codigo_pin.h"
#include "coupon_interno.hpp"
#include "dict.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

#include <openssl/crypto.h>

namespace coupon {

void apaga_chave(Chave& k) { OPENSSL_cleanse(&k, sizeof k); }

int le_chave(int nn, Chave& k) {
  k = Chave{};
  std::unique_ptr<YDIC, decltype(&YDIC_destroi)> d(YDIC_constroi(), &YDIC_destroi);
  if (!d) return COUPON_ERR_SEM_CHAVE;
  // The key's text is wiped when the dictionary is freed.
  YDIC_muda_opcoes(d.get(), YDIC_OPC_IGNORA_CAIXA | YDIC_OPC_APAGA_MEMORIA);
  char nome[32];
  std::snprintf(nome, sizeof nome, "PINCY%02dCHAVE.CFG", nn);
  if (YDIC_le_de_arquivo(d.get(), nome) <= 0) return COUPON_ERR_SEM_CHAVE;
  const char* chave = YDIC_recupera(d.get(), "CHAVE");
  if (chave == nullptr) return COUPON_ERR_SEM_CHAVE;
  while (*chave == ' ') ++chave;
  if (*chave < '0' || *chave > '9') return COUPON_ERR_SEM_CHAVE;
  // Digits past 2^64 - 1, or followed by other text, would be read as
  // another key, which the reader's own key text would not match.
  const auto v = yv::decimal_value(chave);
  k.numero = v.has_value();
  for (int i = 0; i < 8; ++i) k.bytes[i] = static_cast<unsigned char>(v.value_or(0) >> (8 * i));
  // A longer prefix, cut, would be another code's: none is put.
  (void)yv::copy_whole(k.prefixo, sizeof k.prefixo, YDIC_recupera(d.get(), "PREFIXO"));
  k.opcoes = yv::number_as<long>(YDIC_recupera(d.get(), "OPCOES")).value_or(0);
  return 0;
}

int gera_codigo(char* saida, const Chave& k, int identificador, int cupons, int numero_1, int numero_2,
                int64_t numero_3) {
  // The sale's numbers go into the record whole: their last digits, or 0
  // for a negative one, would read back as another store, checkout or
  // receipt. The count is the one capped: 999 stands for 999 or more.
  const auto cabe = [](int64_t v, int64_t maximo) { return v >= 0 && v <= maximo; };
  if (!cabe(numero_1, 9999) || !cabe(numero_2, 999) || !cabe(numero_3, 999999) || !cabe(identificador, 99))
    return COUPON_ERR_CAMPO;
  const int c = cupons < 0 ? 0 : cupons >= 1000 ? 999 : cupons;
  char digitos[48];
  std::snprintf(digitos, sizeof digitos, "%04d%03d%06ld%03d%02d0", numero_1, numero_2, static_cast<long>(numero_3), c,
                identificador);
  // First 18 digits all zero make a check sum of 0, which the rule refuses:
  // the reader would refuse that code.
  if (verifica_digito_pin(digitos, 1) != 1) return COUPON_ERR_REGISTRO;
  char* p = saida;
  for (const char* q = k.prefixo; *q != '\0'; ++q) *p++ = *q;
  if (k.opcoes & 1) *p++ = 'O';
  *p = '\0';
  if (!k.numero) return COUPON_ERR_CHAVE;
  // Nineteen digits always fit 64 bits.
  return cifra_codigo_pin(p, *yv::decimal_value(digitos), k.bytes);
}

}  // namespace coupon

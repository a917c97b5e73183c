// Configuration read-back: the reads each version code asks for, where their
// answers land in the record, the slip query, the defaults on failure; the
// names of payment forms and document types; the start options.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "frontend.h"
#include "frontend_teste.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::versao;

const unsigned char* bytes(const ECFIF_configuracao& c) { return reinterpret_cast<const unsigned char*>(&c); }

std::vector<std::string> leituras(const frontend_teste::TransporteTeste& t) {
  std::vector<std::string> v;
  for (const auto& e : t.de(0x50)) v.push_back(e.texto);
  return v;
}

// Code 1024: day block at 1176, brand 2388, model 2408, the 4 bytes at 1172;
// 8-bit text from then on, unconverted text from byte 25.
TEST_F(Frontend, ReadBackOfVersion1024) {
  t.roteiro(0x30, "*", {{0, versao(4, 0, 2, 48, 0, 0x05)}});
  t.roteiro(0x50, "000102", {{0, std::string("\x00\x07", 2)}});
  const std::string dia("\x02\x31\x12\x26\x00\x45\x67", 7);
  t.roteiro(0x50, "117607", {{0, dia}});
  t.roteiro(0x50, "238820", {{0, "MARCA DO ECF       X" + std::string("extra")}});
  t.roteiro(0x50, "240820", {{0, "MODELO"}});
  t.roteiro(0x50, "117204", {{0, "\x01\x02\x03\x04"}});
  ECFIF_usando_8_bits = 0;
  ECFIF_sem_converter_brascii = 0;
  ASSERT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(leituras(t), (std::vector<std::string>{"000102", "117607", "238820", "240820", "117204"}));
  const ECFIF_configuracao& c = ECFIF_cfg;
  EXPECT_EQ(c.codigo_versao, 1024);
  EXPECT_EQ(c.firmware_maior, 4);
  EXPECT_EQ(c.colunas, 48);
  EXPECT_EQ(c.flags25, 0x05);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes(c) + 26), 18), frontend_teste::fabricacao());
  EXPECT_EQ(c.numero_ecf[1], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes(c) + 46), 7), dia);
  EXPECT_STREQ(c.marca, "MARCA DO ECF       X");
  EXPECT_STREQ(c.modelo_texto, "MODELO");
  EXPECT_EQ(c.extra_lido, 1);
  EXPECT_EQ(c.bloqueia_desconto_iss, 1);
  EXPECT_EQ(c.bytes97a99[2], 4);
  EXPECT_EQ(ECFIF_usando_8_bits & 1, 1);
  EXPECT_EQ(ECFIF_sem_converter_brascii & 1, 1);
  EXPECT_EQ(c.aliquotas_icms, 0);  // as answered from 768 on

  // Read once: the second call sends nothing.
  std::size_t antes = t.enviados.size();
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(t.enviados.size(), antes);
}

// The memory addresses follow the version code.
TEST_F(Frontend, ReadBackAddressesByVersion) {
  struct Caso {
    int maior, menor;
    std::vector<std::string> leituras;
  };
  const Caso casos[] = {
      {3, 0x50, {"000102", "117207", "233620", "235620"}},   // 848
      {3, 0x00, {"000102", "117207", "223620", "225620"}},   // 768
      {2, 0x00, {"000102", "095207", "204920", "206920"}},   // 512
      {1, 0x50, {"000102", "095207", "204920", "206920"}},   // 336
      {1, 0x2C, {"000102", "057902", "023302", "057102", "057302", "057502", "057702", "022007"}},  // 300
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.maior * 256 + c.menor);
    t.enviados.clear();
    t.roteiro(0x30, "*", {{0, versao(c.maior, c.menor)}});
    t.roteiro(0x50, "*", {{0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}});
    ECFIF_configuracao r;
    ASSERT_EQ(ECFIF_le_configuracao(&r), 0);
    EXPECT_EQ(leituras(t), c.leituras);
    EXPECT_EQ(t.de(0x51).size(), 1u);
    int v = c.maior * 256 + c.menor;
    EXPECT_EQ(r.aliquotas_icms, v < 768 ? 10 : 0);
    EXPECT_EQ(r.aliquotas_iss, v >= 336 && v < 768 ? 4 : 0);
    EXPECT_EQ(r.linhas_slip, v < 768 ? 1 : 0);
    if (v < 336) {
      // Six 2-byte counters, no brand or model.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes(r) + 30), 12), std::string("\0\x42\0\x42\0\x42\0\x42\0\x42\0\x42", 12));
      EXPECT_STREQ(r.marca, "");
      EXPECT_STREQ(r.modelo_texto, "");
    } else {
      EXPECT_STREQ(r.marca, "ABCDEFGHIJKLMNOPQRST");
    }
  }
}

// Byte 6 for the versions the read-back corrects.
TEST_F(Frontend, ReadBackCorrectsByte6) {
  struct Caso {
    int maior, menor, modelo, byte6;
  };
  const Caso casos[] = {{1, 0x20, 1, 9}, {1, 0x60, 1, 9}, {1, 0x61, 1, 9}, {2, 0, 6, 7},
                        {2, 0, 7, 9},    {3, 0, 6, 7},    {3, 0, 5, 0x55}, {4, 0, 6, 0x55}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.maior * 256 + c.menor);
    std::string v = versao(c.maior, c.menor, c.modelo);
    v[4] = 0x55;
    t.roteiro(0x30, "*", {{0, v}});
    ECFIF_configuracao r;
    ASSERT_EQ(ECFIF_le_configuracao(&r), 0);
    EXPECT_EQ(r.byte6, c.byte6);
  }
}

// The slip width: code 544 with a slip station and model 7 is 33 without a
// query; below 512 the printer is asked, at most 5 times.
TEST_F(Frontend, ReadBackSlipGeometry) {
  ECFIF_configuracao r;
  t.roteiro(0x30, "*", {{0, versao(2, 0x20, 7, 48, 0x02)}});
  ASSERT_EQ(ECFIF_le_configuracao(&r), 0);
  EXPECT_EQ(r.largura_slip, 33);
  t.roteiro(0x30, "*", {{0, versao(2, 0x20, 3, 48, 0x02)}});
  ASSERT_EQ(ECFIF_le_configuracao(&r), 0);
  EXPECT_EQ(r.largura_slip, 48);
  EXPECT_TRUE(t.de(0x60).empty());

  t.roteiro(0x30, "*", {{0, versao(1, 0x50, 3, 48, 0x02)}});
  t.roteiro(0x60, "*", {{6}, {0, "\x01"}, {0, "\x12\x34"}});
  ASSERT_EQ(ECFIF_le_configuracao(&r), 0);
  EXPECT_EQ(r.linhas_slip, 0x12);
  EXPECT_EQ(r.largura_slip, 0x34);
  ASSERT_EQ(t.de(0x60).size(), 3u);
  EXPECT_EQ(t.de(0x60)[0].texto, "0000000000001");

  t.enviados.clear();
  t.roteiro(0x60, "*", {{6}});
  EXPECT_EQ(ECFIF_le_configuracao(&r), 6);
  EXPECT_EQ(t.de(0x60).size(), 5u);
  EXPECT_TRUE(t.de(0x51).empty());
  t.enviados.clear();
  t.roteiro(0x60, "*", {{0, "\x01"}});
  EXPECT_EQ(ECFIF_le_configuracao(&r), 30);
  EXPECT_EQ(t.de(0x60).size(), 5u);
}

// A failure leaves the defaults and byte 2 zero, so the next call reads
// again; the fabrication answer is not retried while busy, and what was read
// before a failure stays in the record.
TEST_F(Frontend, ReadBackFailures) {
  t.roteiro(0x30, "*", {{43}});
  EXPECT_EQ(ECFIF_pega_configuracao(), 43);
  EXPECT_EQ(t.de(0x30).size(), 10u);
  EXPECT_EQ(ECFIF_cfg.colunas, 45);
  EXPECT_EQ(ECFIF_cfg.byte6, 6);
  EXPECT_EQ(ECFIF_cfg.byte7, 1);
  EXPECT_EQ(ECFIF_cfg.separador, '-');
  EXPECT_EQ(ECFIF_cfg.firmware_maior, 0);

  t.roteiro(0x30, "*", {{0, versao(4, 0)}});
  t.roteiro(0x51, "*", {{43}});
  ECFIF_usando_8_bits = 0;
  EXPECT_EQ(ECFIF_pega_configuracao(), 43);
  EXPECT_EQ(t.de(0x51).size(), 1u);
  EXPECT_EQ(ECFIF_usando_8_bits & 1, 1);  // set before the failure, kept

  ECFIF_configuracao r;
  t.roteiro(0x51, "*", {{0, "F" + frontend_teste::fabricacao().substr(1)}});
  t.roteiro(0x50, "238820", {{8}});
  EXPECT_EQ(ECFIF_le_configuracao(&r), 8);
  EXPECT_EQ(r.fabricacao[0], 'F');
  EXPECT_EQ(r.codigo_versao, 1024);
  EXPECT_EQ(ECFIF_le_configuracao(nullptr), 2);

  t.roteiro(0x50, "238820", {{0}});
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(ECFIF_cfg.firmware_maior, 4);
}

// Names: 16 bytes of a payment form at 372 + 16 n, a type's flags and name at
// 32 + 17 n; a failed read leaves the buffer alone.
TEST_F(Frontend, PaymentFormAndDocumentTypeNames) {
  t.roteiro(0x50, "*", {{0, "DINHEIRO        xx"}});
  char nome[17];
  ASSERT_EQ(ECFIF_le_forma_de_pagamento(2, nome), 0);
  EXPECT_STREQ(nome, "DINHEIRO        ");
  char tipo[18];
  ASSERT_EQ(ECFIF_le_cnf(0, tipo), 0);
  ASSERT_EQ(ECFIF_le_cnf(2, tipo), 0);
  EXPECT_EQ(leituras(t), (std::vector<std::string>{"040416", "003217", "006617"}));
  EXPECT_EQ(std::string(tipo, 18), std::string("DINHEIRO        xx", 17) + '\0');
  t.roteiro(0x50, "*", {{0, "AB"}});
  ASSERT_EQ(ECFIF_le_forma_de_pagamento(0, nome), 0);
  EXPECT_EQ(std::string(nome, 17), std::string("AB") + std::string(15, '\0'));
  t.roteiro(0x50, "*", {{19}});
  std::memcpy(nome, "untouched", 10);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(1, nome), 19);
  EXPECT_STREQ(nome, "untouched");
  EXPECT_EQ(ECFIF_le_cnf(1, nullptr), 2);
}

// A negative index is refused without a read, and so is one past the 20
// forms and types (it would read other bytes as a name; a huge one sent the
// last four digits of its address, another record).
TEST_F(Frontend, NameIndexesOutOfRange) {
  char nome[17] = "untouched";
  char tipo[18] = "untouched";
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(-1, nome), 2);
  EXPECT_EQ(ECFIF_le_cnf(-3, tipo), 2);
  for (int n : {20, 546, INT_MAX}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ECFIF_le_forma_de_pagamento(n, nome), 19);
    EXPECT_EQ(ECFIF_le_cnf(n, tipo), 19);
  }
  EXPECT_TRUE(t.enviados.empty());
  EXPECT_STREQ(nome, "untouched");
  EXPECT_STREQ(tipo, "untouched");
  t.roteiro(0x50, "*", {{0, "X"}});
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(19, nome), 0);
  EXPECT_EQ(ECFIF_le_cnf(19, tipo), 0);
  EXPECT_EQ(leituras(t), (std::vector<std::string>{"067616", "035517"}));
}

// Only the redirecting option is taken; the shared options are not.
TEST_F(Frontend, StartOptions) {
  struct Caso {
    const char* opcao;
    int resultado;
  };
  const Caso casos[] = {{"REDIRECIONADOR_OPCOES=12", 1}, {"redirecionador_opcoes=0", 1},
                        {"REDIRECIONADOR_OPCOE", 0},     {"ECF_VELOC=19200", 0},
                        {"ECF_INICIO_DIA_COM_LX", 0},    {"", 0}};
  ECFIF_veloc_serial = 7;
  for (const auto& c : casos) EXPECT_EQ(ECFIF_tratou_argumento(c.opcao), c.resultado) << c.opcao;
  EXPECT_EQ(ECFIF_tratou_argumento(nullptr), 0);
  EXPECT_EQ(ECFIF_veloc_serial, 7);
}

}  // namespace

// The POS saves a driver's persistent block with the non-volatile block
// functions, handing them the driver's own descriptor: the two layouts are one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "fpshared.h"
#include "nvblock.h"

static_assert(sizeof(ECFIF_nvmem_desc) == sizeof(NVBLOCK_bloco));
static_assert(offsetof(ECFIF_nvmem_desc, bloco) == offsetof(NVBLOCK_bloco, dados));
static_assert(offsetof(ECFIF_nvmem_desc, tamanho) == offsetof(NVBLOCK_bloco, tamanho));
static_assert(offsetof(ECFIF_nvmem_desc, id) == offsetof(NVBLOCK_bloco, id));
static_assert(offsetof(ECFIF_nvmem_desc, flags) == offsetof(NVBLOCK_bloco, flags));

TEST(FpsharedNvblock, DriverBlockSavedAndRestoredAsBlockTwo) {
  unsigned char estado[40];
  for (int i = 0; i < 40; ++i) estado[i] = static_cast<unsigned char>(i * 7);
  ECFIF_nvmem_desc d = {estado, sizeof estado, 2, 0x01};
  auto* b = reinterpret_cast<NVBLOCK_bloco*>(&d);
  ASSERT_EQ(NVBLOCK_salva_se_alterado(b), NVBLOCK_OK);
  EXPECT_EQ(d.flags & 0x01, 0);
  FILE* f = std::fopen("MEM002.NVL", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  std::memset(estado, 0, sizeof estado);
  ASSERT_EQ(NVBLOCK_le(b), NVBLOCK_OK);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(estado[i], static_cast<unsigned char>(i * 7)) << i;
}

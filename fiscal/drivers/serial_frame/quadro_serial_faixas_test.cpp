// A download's range in order: one that ends before it starts, by
// reduction, COO or date, is refused before anything is read or touched; a
// date's two-digit year is read by the clock library's pivot.
#include <string>
#include <vector>

#include "quadro_serial_teste.hpp"
#include "yvtest.hpp"

namespace {

using quadro_serial_teste::QuadroSerial;

TEST_F(QuadroSerial, ADownloadsRangeIsInOrder) {
  struct Caso {
    const char* nome;
    // Lambdas that capture nothing convert to this pointer, so exports with different parameters
    // share one table.
    int (*entrada)(const char* faixa);
    const char* faixa;
    // The code the export must return: 2 for a refused range, 0 for an accepted one.
    int r;
  };
  // Each range is two ends of equal width: "00020001" is reduction 2 to 1, refused, while equal
  // ends pass. Dates are day, month, year, so 311225 to 010126 is in order although its first
  // digits are larger, and 99 comes before 00.
  const Caso casos[] = {
      {"mf por reducao", [](const char* f) { return ECFIF_mf_em_arq_por_reducao("alvo.txt", nullptr, f, 1); },
       "00020001", 2},
      {"mf por reducao, uma so", [](const char* f) { return ECFIF_mf_em_arq_por_reducao("alvo.txt", nullptr, f, 1); },
       "00020002", 0},
      {"mf por data", [](const char* f) { return ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, f, 1); },
       "310126010126", 2},
      {"mf por data, de um ano ao outro", [](const char* f) { return ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, f, 1); },
       "311225010126", 0},
      {"mf por data, de 1999 a 2000", [](const char* f) { return ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, f, 1); },
       "311299010100", 0},
      {"mf por data, de 2000 a 1999", [](const char* f) { return ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, f, 1); },
       "010100311299", 2},
      {"mfd por coo", [](const char* f) { return ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, f); }, "000009000001", 2},
      {"mfd por coo, um so", [](const char* f) { return ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, f); },
       "000009000009", 0},
      {"mfd por data", [](const char* f) { return ECFIF_mfd_em_arq_por_data("alvo.txt", nullptr, f); }, "020126010126",
       2},
      {"mfd com referencia",
       [](const char* f) { return ECFIF_mfd_em_arq_por_coo_com_refer("alvo.txt", nullptr, f, "REF"); }, "000002000001",
       2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Calls recorded by an earlier accepted row would break both the empty check and the count of
    // one.
    r.chamadas.clear();
    // This is the fixture's r, not the row's; with 0 the simulated reading succeeds, so a 2 can
    // only come from the range check.
    r.resultado = 0;
    // Written again for each row, since an accepted download replaces it.
    yvtest::write_file("alvo.txt", "antigo");
    EXPECT_EQ(c.entrada(c.faixa), c.r);
    if (c.r != 0) {
      EXPECT_TRUE(r.chamadas.empty()) << "nothing read";
      EXPECT_EQ(yvtest::read_file("alvo.txt"), "antigo");
    } else {
      EXPECT_EQ(r.chamadas.size(), 1u);
    }
  }
}

}  // namespace

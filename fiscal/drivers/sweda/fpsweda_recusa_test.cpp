// Every export of the Sweda driver that takes a value, refused in the
// middle of its document on the simulated printer: the refusal changes
// nothing the rest of the day sends or keeps.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"
#include "recusa.hpp"

namespace {

class FpswedaRecusa : public Fpsweda {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    configurada();
  }

  // A day from the configured driver (each run in a child of this state):
  // no file of an earlier run, nothing sent yet.
  recusa::Dia dia(std::string nome, std::vector<recusa::Passo> passos, std::size_t depois_de,
                  std::vector<recusa::Recusada> recusadas) {
    recusa::Dia d;
    d.nome = std::move(nome);
    d.passos = std::move(passos);
    d.depois_de = depois_de;
    d.recusadas = std::move(recusadas);
    d.prepara = [this] {
      for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.is_regular_file()) std::filesystem::remove(e.path());
      ecf->requests.clear();
    };
    d.enviado = [this] {
      std::string s;
      for (const auto& r : ecf->requests) s += r.frame + "\n";
      return s;
    };
    d.bloco = [] {
      const ECFIF_nvmem_desc* n = ECFIF_aponta_nvmem();
      return std::string(static_cast<const char*>(n->bloco), n->tamanho);
    };
    return d;
  }
};

const char* const kValoresRecusados[] = {"1234567890123", "1A0", "-100", "1 0"};

TEST_F(FpswedaRecusa, ARefusedCallLeavesNoTrace) {
  std::vector<recusa::Dia> dias;
  auto recusa = [](std::vector<recusa::Recusada>& v, std::string nome, std::function<int()> f) {
    v.push_back({std::move(nome), std::move(f)});
  };

  std::vector<recusa::Recusada> na_venda;
  for (const char* v : kValoresRecusados) {
    const std::string t = v;
    recusa(na_venda, "ECFSW_registra_item preco " + t,
           [t] { return ECFSW_registra_item("2", "FEIJAO", "1000", t.c_str(), "350", "T01", 0); });
    recusa(na_venda, "ECFSW_registra_item quantidade " + t,
           [t] { return ECFSW_registra_item("2", "FEIJAO", t.c_str(), "350", "350", "T01", 0); });
    recusa(na_venda, "ECFSW_desconta " + t, [t] { return ECFSW_desconta(t.c_str()); });
    recusa(na_venda, "ECFSW_desc_subtot " + t, [t] { return ECFSW_desc_subtot(t.c_str()); });
    recusa(na_venda, "ECFIF_acresc_subtot " + t, [t] { return ECFIF_acresc_subtot(t.c_str()); });
    recusa(na_venda, "ECFIF_desc_item_pos " + t, [t] { return ECFIF_desc_item_pos(1, t.c_str()); });
    recusa(na_venda, "ECFIF_acresc_item_pos " + t, [t] { return ECFIF_acresc_item_pos(1, t.c_str()); });
  }
  recusa(na_venda, "ECFSW_registra_item codigo nulo",
         [] { return ECFSW_registra_item(nullptr, "FEIJAO", "1000", "350", "350", "T01", 0); });
  recusa(na_venda, "ECFIF_desc_item_pos 1000", [] { return ECFIF_desc_item_pos(1000, "1"); });
  recusa(na_venda, "ECFIF_desc_item_pos -1", [] { return ECFIF_desc_item_pos(-1, "1"); });
  recusa(na_venda, "ECFSW_canc_item 1000", [] { return ECFSW_canc_item(1000); });
  recusa(na_venda, "ECFSW_desconta nulo", [] { return ECFSW_desconta(nullptr); });
  dias.push_back(dia("venda",
                     {{"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                      {"item", [] { return ECFSW_registra_item("1", "ARROZ", "1000", "199", "199", "T01", 0); }},
                      {"item 2", [] { return ECFSW_registra_item("2", "FEIJAO", "2000", "350", "700", "T01", 0); }},
                      {"desconto", [] { return ECFSW_desc_subtot("10"); }},
                      {"pagamento", [] { return ECFSW_pagamento(1, "2000", nullptr); }},
                      {"fim_venda", [] { return ECFIF_fim_venda(); }}},
                     2, na_venda));

  std::vector<recusa::Recusada> no_pagamento;
  for (const char* v : kValoresRecusados) {
    const std::string t = v;
    recusa(no_pagamento, "ECFSW_pagamento " + t, [t] { return ECFSW_pagamento(1, t.c_str(), nullptr); });
  }
  recusa(no_pagamento, "ECFSW_pagamento forma 100", [] { return ECFSW_pagamento(100, "100", nullptr); });
  recusa(no_pagamento, "ECFSW_pagamento nulo", [] { return ECFSW_pagamento(1, nullptr, nullptr); });
  dias.push_back(dia("pagamento",
                     {{"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                      {"item", [] { return ECFSW_registra_item("1", "ARROZ", "1000", "199", "199", "T01", 0); }},
                      {"pagamento", [] { return ECFSW_pagamento(1, "100", nullptr); }},
                      {"pagamento 2", [] { return ECFSW_pagamento(1, "99", nullptr); }},
                      {"fim_venda", [] { return ECFIF_fim_venda(); }}},
                     3, no_pagamento));

  std::vector<recusa::Recusada> no_cnf;
  for (const char* v : kValoresRecusados) {
    const std::string t = v;
    recusa(no_cnf, "ECFSW_registra_em_cnf " + t, [t] { return ECFSW_registra_em_cnf(1, t.c_str(), nullptr); });
  }
  recusa(no_cnf, "ECFSW_registra_em_cnf indice 100", [] { return ECFSW_registra_em_cnf(100, "100", nullptr); });
  recusa(no_cnf, "ECFSW_registra_em_cnf nulo", [] { return ECFSW_registra_em_cnf(1, nullptr, nullptr); });
  dias.push_back(dia("nao fiscal",
                     {{"inicia_cnf", [] { return ECFIF_inicia_cnf(1); }},
                      {"registra", [] { return ECFSW_registra_em_cnf(1, "150", nullptr); }},
                      {"registra 2", [] { return ECFSW_registra_em_cnf(1, "250", nullptr); }},
                      {"fim_cnf", [] { return ECFIF_fim_cnf(); }}},
                     2, no_cnf));

  std::vector<recusa::Recusada> no_relatorio;
  recusa(no_relatorio, "ECFIF_imprime_linha nula", [] { return ECFIF_imprime_linha(nullptr); });
  // A feed of any length goes in pieces of nine lines: no count to refuse.
  recusa(no_relatorio, "ECFIF_mf_le_por_reducoes com letra", [] { return ECFIF_mf_le_por_reducoes("12A45678"); });
  recusa(no_relatorio, "ECFIF_mf_le_por_reducoes curta", [] { return ECFIF_mf_le_por_reducoes("1234"); });
  recusa(no_relatorio, "ECFIF_mf_le_por_reducoes nula", [] { return ECFIF_mf_le_por_reducoes(nullptr); });
  dias.push_back(dia("relatorio",
                     {{"abre_relatorio", [] { return ECFIF_abre_relatorio(); }},
                      {"linha", [] { return ECFIF_imprime_linha("UM"); }},
                      {"linha 2", [] { return ECFIF_imprime_linha("DOIS"); }},
                      {"fim_relat", [] { return ECFIF_fim_relat(); }}},
                     2, no_relatorio));

  const auto r = recusa::roda(dias);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 4);
  EXPECT_EQ(r.recusadas, 49);
}

}  // namespace

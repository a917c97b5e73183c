// Every export of the Sweda driver that takes a value, refused in the
// middle of its document on the simulated printer: the refusal changes
// nothing the rest of the day sends or keeps.
#include <cstring>
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"
#include "quadro_serial_rigs_teste.hpp"
#include "recusa.hpp"

namespace {

// Extends the driver's fixture for the refusal days. The base SetUp has to come first, since it
// builds the simulated printer and the clock that configurada() then uses.
class FpswedaRecusa : public Fpsweda {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    // With the configuration already read, the firmware tests answer without commands, so the days
    // record only what their own steps send.
    configurada();
  }

  // A day from the configured driver (each run in a child of this state):
  // no file of an earlier run, nothing sent yet.
  recusa::Dia dia(std::string nome, std::vector<recusa::Passo> passos, std::size_t depois_de,
                  std::vector<recusa::Recusada> recusadas) {
    // Both lambdas reach the printer through this fixture, so a day must not outlive it. The
    // explicit const auto& return matters: without it the second lambda would hand back a copy of
    // the request list instead of the live one.
    return quadro_serial_rigs::dia_sem_arquivos(
        std::move(nome), std::move(passos), depois_de, std::move(recusadas),
        [this] { ecf->requests.clear(); },
        [this]() -> const auto& { return ecf->requests; }, ECFIF_aponta_nvmem);
  }
};

// One value for each way an amount can be bad: 13 digits, one more than the widest amount field,
// then a letter, a sign and a blank between digits.
const char* const kValoresRecusados[] = {"1234567890123", "1A0", "-100", "1 0"};

TEST_F(FpswedaRecusa, ARefusedCallLeavesNoTrace) {
  std::vector<recusa::Dia> dias;
  // The lambda has the same name as the namespace, yet recusa::Recusada still resolves below,
  // because a name before :: is looked up only among namespaces and types.
  auto recusa = [](std::vector<recusa::Recusada>& v, std::string nome, std::function<int()> f) {
    v.push_back({std::move(nome), std::move(f)});
  };

  std::vector<recusa::Recusada> na_venda;
  for (const char* v : kValoresRecusados) {
    // Each closure captures its own copy of this string, so t.c_str() is taken when the refused
    // call runs, not while the list is built.
    const std::string t = v;
    recusa(na_venda, "ECFSW_registra_item preco " + t,
           [t] { return ECFSW_registra_item("2", "FEIJAO", "1000", t.c_str(), "350", "T01", 0); });
    recusa(na_venda, "ECFSW_registra_item quantidade " + t,
           [t] { return ECFSW_registra_item("2", "FEIJAO", t.c_str(), "350", "350", "T01", 0); });
    recusa(na_venda, "ECFSW_desconta " + t, [t] { return ECFSW_desconta(t.c_str()); });
    recusa(na_venda, "ECFSW_desc_subtot " + t, [t] { return ECFSW_desc_subtot(t.c_str()); });
    recusa(na_venda, "ECFIF_acresc_subtot " + t, [t] { return ECFIF_acresc_subtot(t.c_str()); });
    // Position 1 is a valid one, so the amount alone is what gets refused here and in the next
    // call.
    recusa(na_venda, "ECFIF_desc_item_pos " + t, [t] { return ECFIF_desc_item_pos(1, t.c_str()); });
    recusa(na_venda, "ECFIF_acresc_item_pos " + t, [t] { return ECFIF_acresc_item_pos(1, t.c_str()); });
  }
  recusa(na_venda, "ECFSW_registra_item codigo nulo",
         [] { return ECFSW_registra_item(nullptr, "FEIJAO", "1000", "350", "350", "T01", 0); });
  // Now the amount is good and the position is not: it goes in three characters, so 999 is the
  // last that fits, and 1000 and -1 have no form there.
  recusa(na_venda, "ECFIF_desc_item_pos 1000", [] { return ECFIF_desc_item_pos(1000, "1"); });
  recusa(na_venda, "ECFIF_desc_item_pos -1", [] { return ECFIF_desc_item_pos(-1, "1"); });
  recusa(na_venda, "ECFSW_canc_item 1000", [] { return ECFSW_canc_item(1000); });
  recusa(na_venda, "ECFSW_desconta nulo", [] { return ECFSW_desconta(nullptr); });
  // The 2 places the refusals after the opening and the first item, with the sale still open. The
  // second item is 2000 thousandths at 350, so 700; with 199 and the discount of 10 the sale comes
  // to 889, which the payment of 2000 covers.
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
  // The form's number goes in two digits, so 100 is the first that does not fit; the amount beside
  // it is valid.
  recusa(no_pagamento, "ECFSW_pagamento forma 100", [] { return ECFSW_pagamento(100, "100", nullptr); });
  recusa(no_pagamento, "ECFSW_pagamento nulo", [] { return ECFSW_pagamento(1, nullptr, nullptr); });
  // The refusals fall between the two payments: 100 of the item's 199 is paid and 99 is still
  // owed, so a refused payment that counted would upset the one that follows.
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
  // Refused after the first of two entries, so the second entry and the closing show whether the
  // document was disturbed.
  dias.push_back(dia("nao fiscal",
                     {{"inicia_cnf", [] { return ECFIF_inicia_cnf(1); }},
                      {"registra", [] { return ECFSW_registra_em_cnf(1, "150", nullptr); }},
                      {"registra 2", [] { return ECFSW_registra_em_cnf(1, "250", nullptr); }},
                      {"fim_cnf", [] { return ECFIF_fim_cnf(); }}},
                     2, no_cnf));

  std::vector<recusa::Recusada> no_relatorio;
  recusa(no_relatorio, "ECFIF_imprime_linha nula", [] { return ECFIF_imprime_linha(nullptr); });
  // A feed of any length goes in pieces of nine lines: no count to refuse.
  quadro_serial_rigs::recusas_por_reducoes(no_relatorio, ECFIF_mf_le_por_reducoes);
  dias.push_back(dia("relatorio", quadro_serial_rigs::relatorio(ECFIF_abre_relatorio, ECFIF_imprime_linha, ECFIF_fim_relat),
                     2, no_relatorio));

  // The downloads and registers into files, refused with an earlier
  // download and register in place.
  static ECFSW_contexto_atocotepe ctx{nullptr, 0};
  std::vector<recusa::Recusada> nos_arquivos;
  quadro_serial_rigs::recusas_das_descargas(nos_arquivos);
  quadro_serial_rigs::recusas_do_atocotepe(nos_arquivos, &ctx, "E06");
  // Builds a step for one register type. The context is static, so the inner lambda uses it
  // without capturing it; the captured pointer is to a literal, which lives as long as the
  // program.
  auto gera = [](const char* tipo) {
    return [tipo] { return ECFIF_atocotepe_gera(&ctx, const_cast<char*>(tipo), const_cast<char*>("reg.txt"), 0); };
  };
  // The three steps before the refusals leave a started context, one download and the E06
  // register; the second download, E07 and the end come after them.
  recusa::Dia arquivos = dia("arquivos",
                             {{"atocotepe_inicia", [] { return ECFIF_atocotepe_inicia(&ctx, 7); }},
                              {"mf_em_arq", [] { return ECFIF_mf_em_arq_por_reducao("alvo.txt", nullptr, "00010002", 1); }},
                              {"atocotepe_gera", gera("E06")},
                              {"mfd_em_arq", [] { return ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000010"); }},
                              {"atocotepe_gera E07", gera("E07")},
                              {"atocotepe_termina", [] { return ECFIF_atocotepe_termina(&ctx); }}},
                             3, nos_arquivos);
  // A copy of the day's own preparation, taken before it is replaced: calling arquivos.prepara
  // from inside its replacement would call itself without end.
  const auto prepara = arquivos.prepara;
  arquivos.prepara = [this, prepara] {
    prepara();
    // The printer's contents are set in the preparation, after the original one, because queued
    // answers are used up as commands take them and a run needs them in place from its start.
    ecf->rz_blocks = {"0001REDUCAO 1", "0002REDUCAO 2", "0003CUPOM"};
    Resposta mudo;
    mudo.silent = true;
    // The detail memory's block after the reading's, then the silence that ends it.
    ecf->queued[-1] = {resposta(Impressora::ok("0003CUPOM")), mudo};
  };
  // The vector takes a copy, so this has to follow the change of prepara; pushed earlier, the day
  // would run without the printer's blocks.
  dias.push_back(arquivos);

  const auto r = recusa::roda(dias);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 5);
  // The lists written here hold 33, 6, 6 and 1 refusals, 46 in all; the other 51 come from the
  // shared helpers, so a change to those lists changes this number too.
  EXPECT_EQ(r.recusadas, 97);
}

}  // namespace

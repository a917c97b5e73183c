// Every export of the Epson serial driver that takes a value, refused in the
// middle of its document on the stateful simulated printer: the refusal
// changes nothing the rest of the day sends or keeps.
#include <cstring>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"
#include "quadro_serial_rigs_teste.hpp"
#include "recusa.hpp"

namespace {

// Builds five simulated working days and, in each, lists calls that the driver must refuse partway
// through. Each day pairs its normal steps with the number of steps that go before the refusals.
// The lambdas only store calls; nothing reaches the printer until recusa::roda takes the list at
// the end. The days share one fixture, so each carries a preparation that renews the printer state
// and empties the request record. The closing counts of days and refusals keep a case from
// dropping out unnoticed.
class Fpepson1Recusa : public Fpepson1Dia {
 protected:
  // A day from a fresh start: a new printer state, the driver's block as the
  // POS restored it, nothing sent yet.
  recusa::Dia dia(std::string nome, std::vector<recusa::Passo> passos, std::size_t depois_de,
                  std::vector<recusa::Recusada> recusadas) {
    // The lambdas capture this, so a Dia is usable only while the fixture lives. The request list
    // is handed over as a function returning a reference, so it is read as it stands at each look
    // and not copied here.
    return quadro_serial_rigs::dia_sem_arquivos(
        std::move(nome), std::move(passos), depois_de, std::move(recusadas),
        [this] {
          // Replaces the whole fiscal state, so a receipt left open or totals kept by an earlier
          // run cannot reach this one.
          ecf.fiscal.emplace();
          // Without this, requests of an earlier run would stay in front of this run's own.
          ecf.requests.clear();
        },
        [this]() -> const auto& { return ecf.requests; }, ECFIF_aponta_nvmem);
  }
};

// Each value the fields refuse, for the text arguments that carry an amount.
const char* const kValoresRecusados[] = {"12345678901234567", "1A0", "-100", "", "1 0"};

TEST_F(Fpepson1Recusa, ARefusedCallLeavesNoTrace) {
  std::vector<recusa::Dia> dias;

  std::vector<recusa::Recusada> na_venda;
  // The lambda has the same name as the namespace. recusa::Recusada still resolves, because a name
  // before :: is looked up only among namespaces and types.
  auto recusa = [&](std::vector<recusa::Recusada>& v, std::string nome, std::function<int()> f) {
    v.push_back({std::move(nome), std::move(f)});
  };
  const std::string s_nulo = "(null)";
  // Each value is wrong in one way: 17 digits overflow even the 13 of a payment, then a letter, a
  // minus sign, no text at all, and a blank between digits.
  for (const char* v : kValoresRecusados) {
    // The lambdas run after this loop has ended, so each holds its own copy of the string and
    // takes c_str() from that copy.
    const std::string t = v;
    recusa(na_venda, "FPEPSON1_registra_item preco " + t,
           [t] { return FPEPSON1_registra_item("2", "FEIJAO", "1000", "UN", t.c_str(), "T1"); });
    recusa(na_venda, "FPEPSON1_registra_item quantidade " + t,
           [t] { return FPEPSON1_registra_item("2", "FEIJAO", t.c_str(), "UN", "199", "T1"); });
    recusa(na_venda, "ECFIF_desconto_subtot " + t, [t] { return ECFIF_desconto_subtot(t.c_str()); });
    recusa(na_venda, "ECFIF_acresc_subtot " + t, [t] { return ECFIF_acresc_subtot(t.c_str()); });
    recusa(na_venda, "FPEPSON1_desc_subtot_perc " + t, [t] { return FPEPSON1_desc_subtot_perc(t.c_str()); });
  }
  // One character past the 14 a code may have; the other arguments are valid, so the code alone
  // causes the refusal.
  recusa(na_venda, "FPEPSON1_registra_item codigo de 15",
         [] { return FPEPSON1_registra_item("123456789012345", "FEIJAO", "1000", "UN", "199", "T1"); });
  // One character past the 3 a unit may have.
  recusa(na_venda, "FPEPSON1_registra_item unidade de 4",
         [] { return FPEPSON1_registra_item("2", "FEIJAO", "1000", "PCT1", "199", "T1"); });
  recusa(na_venda, "FPEPSON1_registra_item preco nulo",
         [] { return FPEPSON1_registra_item("2", "FEIJAO", "1000", "UN", nullptr, "T1"); });
  // The item number travels as three digits, as in 001, so 1000 is the first that does not fit.
  recusa(na_venda, "FPEPSON1_canc_item 1000", [] { return FPEPSON1_canc_item(1000); });
  recusa(na_venda, "ECFIF_desconto_subtot nulo", [] { return ECFIF_desconto_subtot(nullptr); });
  // The 3 puts the refusals after the first item and before the second, with the discount, total
  // and payment still to come.
  dias.push_back(dia("venda",
                     {{"abre", [] { return ECFIF_abre(); }},
                      {"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                      {"item", [] { return FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"); }},
                      {"item 2", [] { return FPEPSON1_registra_item("2", "FEIJAO", "2000", "UN", "350", "T1"); }},
                      {"desconto", [] { return ECFIF_desconto_subtot("10"); }},
                      {"total", [] { return ECFIF_imprime_total(""); }},
                      {"pagamento", [] { return ECFIF_forma_de_pagamento(1, "2000", nullptr, nullptr); }},
                      {"fim_venda", [] { return ECFIF_fim_venda(); }}},
                     3, na_venda));

  std::vector<recusa::Recusada> no_pagamento;
  for (const char* v : kValoresRecusados) {
    const std::string t = v;
    // Leaves four of the five values for this day.
    if (t.empty()) continue;
    recusa(no_pagamento, "ECFIF_forma_de_pagamento " + t,
           [t] { return ECFIF_forma_de_pagamento(1, t.c_str(), nullptr, nullptr); });
  }
  // The amount is valid here, so only the index is at fault.
  recusa(no_pagamento, "ECFIF_forma_de_pagamento indice 21",
         [] { return ECFIF_forma_de_pagamento(21, "100", nullptr, nullptr); });
  // A payment of nothing while nothing is kept is taken as done (answers 0):
  // empty and null amounts are not refusals there.
  dias.push_back(dia("pagamento",
                     {{"abre", [] { return ECFIF_abre(); }},
                      {"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                      {"item", [] { return FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"); }},
                      {"total", [] { return ECFIF_imprime_total(""); }},
                      {"pagamento", [] { return ECFIF_forma_de_pagamento(1, "100", nullptr, nullptr); }},
                      {"pagamento 2", [] { return ECFIF_forma_de_pagamento(1, "99", nullptr, nullptr); }},
                      {"fim_venda", [] { return ECFIF_fim_venda(); }}},
                     5, no_pagamento));

  // Unlike a payment, a voucher entry refuses an empty, null or zero amount, so the whole table is
  // used and both other cases are added below.
  std::vector<recusa::Recusada> no_cnf;
  for (const char* v : kValoresRecusados) {
    const std::string t = v;
    recusa(no_cnf, "ECFIF_registra_em_cnf " + t, [t] { return ECFIF_registra_em_cnf(1, t.c_str()); });
  }
  recusa(no_cnf, "ECFIF_registra_em_cnf indice 99", [] { return ECFIF_registra_em_cnf(99, "100"); });
  recusa(no_cnf, "ECFIF_registra_em_cnf nulo", [] { return ECFIF_registra_em_cnf(1, nullptr); });
  recusa(no_cnf, "ECFIF_registra_em_cnf zero", [] { return ECFIF_registra_em_cnf(1, "0"); });
  recusa(no_cnf, "ECFIF_inicia_cnf 100", [] { return ECFIF_inicia_cnf(100); });
  // The refusals fall between the entries of 150 and 250, with one entry already kept.
  dias.push_back(dia("nao fiscal",
                     {{"abre", [] { return ECFIF_abre(); }},
                      {"inicia_cnf", [] { return ECFIF_inicia_cnf(1); }},
                      {"registra", [] { return ECFIF_registra_em_cnf(1, "150"); }},
                      {"registra 2", [] { return ECFIF_registra_em_cnf(1, "250"); }},
                      {"fim_cnf", [] { return ECFIF_fim_cnf(); }}},
                     3, no_cnf));

  std::vector<recusa::Recusada> no_relatorio;
  recusa(no_relatorio, "ECFIF_espaceja 100", [] { return ECFIF_espaceja(100); });
  // A promotional or descriptive line past its table is stored nowhere and
  // answers 0, as those entries always do: no refusal to hold.
  recusa(no_relatorio, "ECFIF_c85_abrir_relatorio -1", [] { return ECFIF_c85_abrir_relatorio(-1); });
  // EAN-8 has seven data digits and a check digit. This text has the right length for the data, so
  // the letter is what is wrong.
  recusa(no_relatorio, "ECFIF_imprime_barscanras EAN-8 com letra", [] { return ECFIF_imprime_barscanras(1, "12A4567", nullptr); });
  recusa(no_relatorio, "ECFIF_imprime_barscanras EAN-8 de 9", [] { return ECFIF_imprime_barscanras(1, "123456789", nullptr); });
  // The text would do for an EAN-8, which leaves the type as the only fault.
  recusa(no_relatorio, "ECFIF_imprime_barscanras tipo 9", [] { return ECFIF_imprime_barscanras(9, "1234567", nullptr); });
  recusa(no_relatorio, "ECFIF_imprime_barscanras vazio", [] { return ECFIF_imprime_barscanras(2, "", nullptr); });
  recusa(no_relatorio, "ECFIF_imprime_barscanras nulo", [] { return ECFIF_imprime_barscanras(2, nullptr, nullptr); });
  quadro_serial_rigs::recusas_por_reducoes(no_relatorio, ECFIF_mf_le_por_reducoes);
  auto relatorio = quadro_serial_rigs::relatorio(ECFIF_abre_relatorio, ECFIF_imprime_linha, ECFIF_fim_relat);
  // The opening goes in front of the shared report steps, so it counts as one of the 3 steps
  // before the refusals.
  relatorio.insert(relatorio.begin(), {"abre", [] { return ECFIF_abre(); }});
  dias.push_back(dia("relatorio", relatorio, 3, no_relatorio));

  // The downloads and registers into files, refused with an earlier
  // download and register in place (the older firmware: the detail memory
  // read by the driver itself).
  static FPEPSON1_sessao_atocotepe sessao{};
  std::vector<recusa::Recusada> nos_arquivos;
  quadro_serial_rigs::recusas_das_descargas(nos_arquivos);
  quadro_serial_rigs::recusas_do_atocotepe(nos_arquivos, &sessao, "E08");
  // The binary downloads this printer does not offer.
  recusa(nos_arquivos, "ECFIF_binMF_em_arq", [] { return ECFIF_binMF_em_arq(quadro_serial_rigs::kAlvo, nullptr, nullptr, 0); });
  recusa(nos_arquivos, "ECFIF_binMFD_por_coo",
         [] { return ECFIF_binMFD_por_coo(quadro_serial_rigs::kAlvo, nullptr, nullptr, 0, "000001", "000009"); });
  recusa(nos_arquivos, "ECFIF_binMFD_por_data",
         [] { return ECFIF_binMFD_por_data(quadro_serial_rigs::kAlvo, nullptr, nullptr, 0, "01012026", "31012026"); });
  // The refusals come after a session start, a download and the E08 register; a second download,
  // the E06 register and the session end follow. The session is static, so the lambdas reach it
  // without a capture.
  recusa::Dia arquivos = dia("arquivos",
                             {{"atocotepe_inicia", [] { return ECFIF_atocotepe_inicia(&sessao, 0); }},
                              {"mf_em_arq", [] { return ECFIF_mf_em_arq_por_reducao("alvo.txt", nullptr, "00010002", 1); }},
                              {"atocotepe_gera", [] { return ECFIF_atocotepe_gera(&sessao, const_cast<char*>("E08"),
                                                                                  const_cast<char*>("reg.txt"), 0); }},
                              {"mfd_em_arq", [] { return ECFIF_mfd_em_arq_por_coo("alvo.txt", nullptr, "000001000009"); }},
                              {"atocotepe_gera E06", [] { return ECFIF_atocotepe_gera(&sessao, const_cast<char*>("E06"),
                                                                                      const_cast<char*>("reg.txt"), 0); }},
                              {"atocotepe_termina", [] { return ECFIF_atocotepe_termina(&sessao); }}},
                             3, nos_arquivos);
  // Copied first, because the assignment below replaces the member that the new function still has
  // to call.
  const auto prepara = arquivos.prepara;
  arquivos.prepara = [this, prepara] {
    prepara();
    // Set after the base preparation, which does not touch the records or memories. Index 5 needs
    // a record that already has six fields.
    reg().fields[0x0402][5] = "01.02.00";
    ecf.memories.emplace();
    // Two lines, matching the range 00010002 that the download step asks for, reductions 1 to 2.
    ecf.memories->mf_lines = {"REDUCAO 1", "REDUCAO 2"};
    ecf.memories->mfd = "\x12\x34\x56";
    // The three bytes above are not a multiple of 2, so the last block is a short one.
    ecf.memories->block_size = 2;
  };
  dias.push_back(arquivos);

  const auto r = recusa::roda(dias);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 5);
  // The calls written out here make 54: 30 in the sale, 5 in payment, 9 in the voucher, 7 in the
  // report and 3 in the files. The shared helpers supply the other 51. One more non-empty value in
  // the table adds 7: five in the sale, one in payment and one in the voucher.
  EXPECT_EQ(r.recusadas, 105);
}

}  // namespace

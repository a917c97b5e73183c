// A refused call of the Bematech MFD driver leaves no trace: each export
// that takes an amount, quantity, code, index or text is called with the
// values its fields refuse in the middle of its document, and the rest of
// the day sends the simulated printer the same frames and leaves the same
// persistent block as the day without it.
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"
#include "quadro_serial_rigs_teste.hpp"
#include "recusa.hpp"

namespace {

using recusa::Dia;
using recusa::Passo;
using recusa::Recusada;

// Starts each day from an identified 48-column printer with two payment forms, then wraps a list
// of steps and a list of refused calls into a Dia for recusa::roda to play.
class BmtcRecusa : public Bmtc {
 protected:
  // The base SetUp has to run first: it sets FPLOG_modo to 0, and pronta_para_documentos then
  // raises it to 3. In the other order the day would run with the log off.
  void SetUp() override {
    Bmtc::SetUp();
    pronta_para_documentos();
    // Payments name a form by its position in this table, counted from 1: form 1 is DINHEIRO and
    // form 2 is CARTAO, each padded to 16 bytes.
    ecf.variables[49] = formas({"DINHEIRO", "CARTAO"});
  }

  // Each run in a forked child of this state: the printer, the driver and
  // the clock as the fixture left them.
  Dia dia(std::string nome) {
    // The first callback empties the frame record and the second hands it out. The explicit const
    // auto& return type matters, since a plain lambda would return a copy of the whole record.
    return quadro_serial_rigs::dia(
        std::move(nome), [this] { ecf.requests.clear(); }, [this]() -> const auto& { return ecf.requests; }, "",
        ECFIF_aponta_nvmem);
  }
};

TEST_F(BmtcRecusa, UmaChamadaRecusadaNaoMudaODia) {
  // 15 digits: past every amount of the driver.
  static constexpr const char* kLonga = "123456789012345";
  Dia cupom = dia("cupom");
  // The amounts agree with one another: one unit (0001000, three decimals) at 1234 less the
  // discount of 100 gives the 1134 paid, so the receipt can close.
  cupom.passos = {
      {"inicio_venda", [] { return ECFIF_inicio_venda(); }},
      {"item", [] { return ECFBMTC_registra_item("7891", "ARROZ", "T1", "0001000", "0001234"); }},
      {"desconto no item", [] { return ECFIF_desc_item_pos(1, "100"); }},
      {"total", [] { return ECFIF_imprime_total(""); }},
      {"pagamento", [] { return ECFBMTC_pagamento(1, "1134", nullptr, nullptr); }},
      {"fim_venda", [] { return ECFIF_fim_venda(); }},
  };
  // The refusals fall after the item is registered and before the total, so item, discount and
  // subtotal calls all meet an open receipt.
  cupom.depois_de = 2;
  // Most values sit just past a limit. Model 5 takes 7 digits of quantity and 8 of price or
  // discount, hence the 8 and 9 digit cases; an item position ends at 999, a cancelled item at
  // 9999 and a payment form at 99. The others are null, empty or hold a letter.
  cupom.recusadas = {
      {"registra_item quantidade de 8 digitos",
       [] { return ECFBMTC_registra_item("7891", "ARROZ", "T1", "12345678", "0001234"); }},
      {"registra_item quantidade com letra", [] { return ECFBMTC_registra_item("7891", "ARROZ", "T1", "1A", "1"); }},
      {"registra_item sem quantidade", [] { return ECFBMTC_registra_item("7891", "ARROZ", "T1", nullptr, "1"); }},
      {"registra_item preco de 9 digitos", [] { return ECFBMTC_registra_item("7891", "ARROZ", "T1", "1", "123456789"); }},
      {"registra_item preco vazio", [] { return ECFBMTC_registra_item("7891", "ARROZ", "T1", "1", ""); }},
      {"registra_item codigo de 15", [] { return ECFBMTC_registra_item(kLonga, "ARROZ", "T1", "1", "1"); }},
      {"registra_item_desc desconto de 9 digitos",
       [] { return ECFBMTC_registra_item_desc("7891", "ARROZ", "T1", "1", "1", "123456789"); }},
      {"desc_item_pos item 0", [] { return ECFIF_desc_item_pos(0, "1"); }},
      {"desc_item_pos item 1000", [] { return ECFIF_desc_item_pos(1000, "1"); }},
      {"desc_item_pos item negativo", [] { return ECFIF_desc_item_pos(-1, "1"); }},
      {"desc_item_pos valor de 9 digitos", [] { return ECFIF_desc_item_pos(1, "123456789"); }},
      {"desc_item_pos valor com letra", [] { return ECFIF_desc_item_pos(1, "1A"); }},
      {"desc_item_pos sem valor", [] { return ECFIF_desc_item_pos(1, nullptr); }},
      {"acresc_item_pos valor de 9 digitos", [] { return ECFIF_acresc_item_pos(1, "123456789"); }},
      {"acresc_item_pos item 1000", [] { return ECFIF_acresc_item_pos(1000, "1"); }},
      {"desconto_subtot de 15 digitos", [] { return ECFIF_desconto_subtot(kLonga); }},
      {"desconto_subtot com letra", [] { return ECFIF_desconto_subtot("1A"); }},
      {"desconto_subtot sem valor", [] { return ECFIF_desconto_subtot(nullptr); }},
      {"acresc_subtot de 15 digitos", [] { return ECFIF_acresc_subtot(kLonga); }},
      {"desc_subtot_perc de 5 digitos", [] { return ECFBMTC_desc_subtot_perc("12345"); }},
      {"acres_subtot_perc com letra", [] { return ECFBMTC_acres_subtot_perc("1A"); }},
      {"canc_item 10000", [] { return ECFBMTC_canc_item(10000); }},
      {"cancela_desconto 1000", [] { return ECFBMTC_cancela_desconto(1000); }},
      {"cancela_acrescimo 1000", [] { return ECFBMTC_cancela_acrescimo(1000); }},
      {"pagamento de 15 digitos", [] { return ECFBMTC_pagamento(1, kLonga, nullptr, nullptr); }},
      {"pagamento com letra", [] { return ECFBMTC_pagamento(1, "1A", nullptr, nullptr); }},
      {"pagamento sem valor", [] { return ECFBMTC_pagamento(1, nullptr, nullptr, nullptr); }},
      {"pagamento forma 0", [] { return ECFBMTC_pagamento(0, "100", nullptr, nullptr); }},
      {"pagamento forma 100", [] { return ECFBMTC_pagamento(100, "100", nullptr, nullptr); }},
  };

  // A voucher kept in the driver until its closing (operation 29), and one
  // of the printer's (operation 3).
  Dia guardado = dia("comprovante guardado");
  // With operation 29 the amount and the payment stay in BMTCLOCAL_d, and the payment sends only
  // the reading of the forms. An amount spoiled by a refused call would therefore reach the frames
  // only at the closing.
  guardado.passos = {
      {"inicia_cnf(29)", [] { return ECFIF_inicia_cnf(29); }},
      {"valor 1,50", [] { return ECFBMTC_registra_em_cnf(29, "150"); }},
      {"pagamento", [] { return ECFBMTC_pagamento(2, "150", nullptr, nullptr); }},
      {"fim_cnf", [] { return ECFIF_fim_cnf(); }},
  };
  guardado.depois_de = 2;
  Dia impresso = dia("comprovante do ECF");
  // Operation 3 sends its amount at once in command 78, as two digits of operation and fourteen of
  // amount: here 03 and 00000000000500.
  impresso.passos = {
      {"inicia_cnf(3)", [] { return ECFIF_inicia_cnf(3); }},
      {"valor 5,00", [] { return ECFBMTC_registra_em_cnf(3, "500"); }},
      {"pagamento", [] { return ECFBMTC_pagamento(1, "500", nullptr, nullptr); }},
      {"fim_cnf", [] { return ECFIF_fim_cnf(); }},
  };
  impresso.depois_de = 2;
  // Both vouchers get the same refusals, through pointers so that the days themselves are filled
  // and not copies.
  for (Dia* d : {&guardado, &impresso}) {
    // The refused registrations name the voucher that is open. The lambdas capture op by value
    // because they run after this loop has ended.
    const int op = d == &guardado ? 29 : 3;
    d->recusadas = {
        {"registra_em_cnf de 15 digitos", [op] { return ECFBMTC_registra_em_cnf(op, kLonga); }},
        {"registra_em_cnf 1,,50", [op] { return ECFBMTC_registra_em_cnf(op, "1,,50"); }},
        {"registra_em_cnf com letra", [op] { return ECFBMTC_registra_em_cnf(op, "1A"); }},
        {"registra_em_cnf vazio", [op] { return ECFBMTC_registra_em_cnf(op, ""); }},
        {"registra_em_cnf sem valor", [op] { return ECFBMTC_registra_em_cnf(op, nullptr); }},
        {"registra_em_comprovante de 15 digitos", [op] { return ECFBMTC_registra_em_comprovante(op, kLonga); }},
        {"pagamento de 15 digitos", [] { return ECFBMTC_pagamento(1, kLonga, nullptr, nullptr); }},
        {"inicia_cnf(100)", [] { return ECFIF_inicia_cnf(100); }},
        {"inicia_cnf(-1)", [] { return ECFIF_inicia_cnf(-1); }},
    };
  }

  // The downloads and registers into files, refused with an earlier
  // download and register in place, on an MFD printer (no file of an
  // earlier run).
  static ECFBMTC_contexto_atocotepe ctx{nullptr, 0};
  Dia arquivos = dia("arquivos");
  auto gera = [] { return ECFIF_atocotepe_gera(&ctx, const_cast<char*>("E06"), const_cast<char*>("reg.txt"), 0); };
  // One register is generated before the refusals and again after a second download into the same
  // alvo.txt, so leftovers of a refused call can show in the later steps.
  arquivos.passos = {
      {"atocotepe_inicia", [] { return ECFIF_atocotepe_inicia(&ctx, 3); }},
      {"mf_em_arq", [] { return ECFIF_mf_em_arq_por_reducao("alvo.txt", nullptr, "00010002", 1); }},
      {"atocotepe_gera", gera},
      {"mf_em_arq por data", [] { return ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, "010124311224", 0); }},
      {"atocotepe_gera de novo", gera},
      {"atocotepe_termina", [] { return ECFIF_atocotepe_termina(&ctx); }},
  };
  arquivos.depois_de = 3;
  quadro_serial_rigs::recusas_das_descargas(arquivos.recusadas);
  quadro_serial_rigs::recusas_do_atocotepe(arquivos.recusadas, &ctx, "E06");
  // Keeps the preparation that dia() installed, because the assignment below replaces it and the
  // new one still has to call it.
  const auto prepara = arquivos.prepara;
  // Files are erased before anything else, so a run cannot read what a previous one wrote. The
  // printer settings come after the original preparation and override the fixture's model 5 for
  // this day.
  arquivos.prepara = [this, prepara] {
    quadro_serial_rigs::apaga_arquivos();
    prepara();
    ECFBMTC_modelo_ecf = 12;
    impressora_mfd();
    // The four NULs are appended apart because a literal converted to std::string ends at its
    // first NUL; together they make 20 bytes.
    ecf.variables[40] = std::string(" BE0123456789ABC") + std::string(4, '\0');
    ecf.variables[42] = "12.345.678/0001-90  ";
    ecf.variables[16] = "R$";
    Resposta leitura;
    leitura.stream = "REDUCAO 1\nREDUCAO 2\n";
    // An answer set here stays until it is erased, so each command 8 of the day receives the same
    // two lines.
    ecf.answers[8] = leitura;
  };

  // The braces copy the four days, so their steps, refusals and preparation must be complete by
  // this point.
  const auto r = recusa::roda({cupom, guardado, impresso, arquivos});
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 4) << r.texto();
  // The receipt lists 29 refusals and the two vouchers 9 each, 47 in all, which leaves 48 for the
  // two shared helpers. Adding or removing a case, here or in the helpers, means changing this
  // total; it keeps a list from shrinking unnoticed.
  EXPECT_EQ(r.recusadas, 95) << r.texto();
}

}  // namespace

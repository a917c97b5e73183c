// A refused call of the Daruma serial driver leaves no trace: each export
// that takes an amount, quantity, code, index or text is called with the
// values its fields refuse in the middle of its document, and the rest of
// the day sends the simulated printer the same frames and leaves the same
// persistent block as the day without it.
#include <string>
#include <vector>

#include "fpdaruma1_teste.hpp"
#include "quadro_serial_rigs_teste.hpp"
#include "recusa.hpp"

namespace {

using recusa::Dia;

// Every day starts from a printer already identified, with a version that is not zero, so that no
// identification frames mix with those being compared.
class Daruma1Recusa : public Daruma1 {
 protected:
  void SetUp() override {
    Daruma1::SetUp();
    identificada();
    ECFIF_versao_firmware = 0x0105;
  }

  // Each run in a forked child of this state: the printer, the driver and
  // the clock as the fixture left them.
  Dia dia(std::string nome) {
    // The first callback empties the recorded requests before a run and the second hands them over
    // for the comparison. Its return type is written out because a plain lambda would return a
    // copy of the list. Both hold this, so a day must not outlive the fixture.
    return quadro_serial_rigs::dia(
        std::move(nome), [this] { ecf.requests.clear(); }, [this]() -> const auto& { return ecf.requests; }, "",
        ECFIF_aponta_nvmem);
  }
};

// Each day has its steps in passos, the calls to be refused in recusadas, and in depois_de the
// number of steps done before a refused call goes in. Nothing runs while the days are being built;
// recusa::roda gets all six at the end.
TEST_F(Daruma1Recusa, UmaChamadaRecusadaNaoMudaODia) {
  // 13 digits: past every amount of the driver.
  static constexpr const char* kLonga = "1234567890123";
  Dia cupom = dia("cupom");
  // The amounts agree with each other: quantity 1000 is 1.000 with three decimals, at 1.50, less a
  // discount of 0.10, which leaves the 140 paid below.
  cupom.passos = {
      {"inicio_venda", [] { return ECFIF_inicio_venda(); }},
      {"item", [] { return FPDARUMA1_registra_item("7", "ARROZ", "1000", "UN", "00000150", "1"); }},
      {"desconto no item", [] { return ECFIF_desc_item_pos(1, "10"); }},
      {"total", [] { return ECFIF_imprime_total(""); }},
      {"pagamento", [] { return ECFIF_forma_de_pagamento(1, "140", nullptr, nullptr); }},
      {"fim_venda", [] { return ECFIF_fim_venda(); }},
  };
  // After the item and before its discount, so that the refused discounts and cancellations have a
  // real item 1 that they could damage.
  cupom.depois_de = 2;
  // Most values are just over a limit: 1000 is the first item number of four digits, 100 the first
  // line count of three, and forms 0 and 21 lie on either side of 1 to 20. The others are missing,
  // empty or hold a letter. Amounts go in as digits without a separator.
  cupom.recusadas = {
      {"registra_item quantidade de 8 digitos",
       [] { return FPDARUMA1_registra_item("7", "ARROZ", "12345678", "UN", "150", "1"); }},
      {"registra_item quantidade com letra", [] { return FPDARUMA1_registra_item("7", "ARROZ", "1A", "UN", "150", "1"); }},
      {"registra_item sem quantidade", [] { return FPDARUMA1_registra_item("7", "ARROZ", nullptr, "UN", "150", "1"); }},
      {"registra_item preco de 9 digitos",
       [] { return FPDARUMA1_registra_item("7", "ARROZ", "1", "UN", "123456789", "1"); }},
      {"registra_item preco vazio", [] { return FPDARUMA1_registra_item("7", "ARROZ", "1", "UN", "", "1"); }},
      {"registra_item codigo de 15", [] { return FPDARUMA1_registra_item("123456789012345", "ARROZ", "1", "UN", "1", "1"); }},
      {"registra_item aliquota de 3", [] { return FPDARUMA1_registra_item("7", "ARROZ", "1", "UN", "1", "123"); }},
      {"registra_item_desc desconto de 12 digitos",
       [] { return FPDARUMA1_registra_item_desc("7", "ARROZ", "1", "UN", "1", "1", "123456789012"); }},
      {"registra_nl_item 100 linhas", [] { return FPDARUMA1_registra_nl_item("7", "ARROZ", "1", "UN", "1", "1", 100); }},
      {"desc_item_pos item 1000", [] { return ECFIF_desc_item_pos(1000, "1"); }},
      {"desc_item_pos valor de 12 digitos", [] { return ECFIF_desc_item_pos(1, "123456789012"); }},
      {"desc_item_pos valor com letra", [] { return ECFIF_desc_item_pos(1, "1A"); }},
      {"desc_item_pos sem valor", [] { return ECFIF_desc_item_pos(1, nullptr); }},
      {"acresc_item_pos valor de 12 digitos", [] { return ECFIF_acresc_item_pos(1, "123456789012"); }},
      {"acresc_item_pos item 1000", [] { return ECFIF_acresc_item_pos(1000, "1"); }},
      {"desconto_subtot de 13 digitos", [] { return ECFIF_desconto_subtot(kLonga); }},
      {"desconto_subtot com letra", [] { return ECFIF_desconto_subtot("1A"); }},
      {"acresc_subtot de 13 digitos", [] { return ECFIF_acresc_subtot(kLonga); }},
      {"cf_desconto_acrescimo tipo 4", [] { return FPDARUMA1_cf_desconto_acrescimo(4, "1"); }},
      {"canc_item 1000", [] { return FPDARUMA1_canc_item(1000); }},
      {"canc_item 0", [] { return FPDARUMA1_canc_item(0); }},
      {"pagamento de 13 digitos", [] { return ECFIF_forma_de_pagamento(1, kLonga, nullptr, nullptr); }},
      {"pagamento com letra", [] { return ECFIF_forma_de_pagamento(1, "1A", nullptr, nullptr); }},
      {"pagamento forma 0", [] { return ECFIF_forma_de_pagamento(0, "100", nullptr, nullptr); }},
      {"pagamento forma 21", [] { return FPDARUMA1_pagamento(21, "100", nullptr, nullptr); }},
  };

  // A withdrawal (index 1, kept in the driver) and a voucher the printer
  // opens (index 3).
  Dia sangria = dia("sangria");
  // Unlike the voucher below, this one has no payment step: it closes straight after its value.
  sangria.passos = {
      {"inicia_cnf(1)", [] { return ECFIF_inicia_cnf(1); }},
      {"valor 1,50", [] { return ECFIF_registra_em_cnf(1, "150"); }},
      {"fim_cnf", [] { return ECFIF_fim_cnf(); }},
  };
  // The value is registered and the document still open, so a refused call that touched the
  // running total would alter the closing.
  sangria.depois_de = 2;
  Dia comprovante = dia("comprovante");
  comprovante.passos = {
      {"inicia_cnf(3)", [] { return ECFIF_inicia_cnf(3); }},
      {"valor 5,00", [] { return ECFIF_registra_em_cnf(3, "500"); }},
      {"pagamento", [] { return ECFIF_forma_de_pagamento(1, "500", nullptr, nullptr); }},
      {"fim_cnf", [] { return ECFIF_fim_cnf(); }},
  };
  // Between the value and its payment, where a refused value that was partly added would no longer
  // agree with the 500 paid next.
  comprovante.depois_de = 2;
  // Both documents take the same refusals, each with its own index, because one is kept in the
  // driver and the other opened by the printer.
  for (Dia* d : {&sangria, &comprovante}) {
    // The calls run later, inside recusa::roda, when this variable no longer exists; that is why
    // the lambdas below capture it by value. kLonga needs no capture, being a static constant.
    const int i = d == &sangria ? 1 : 3;
    d->recusadas = {
        {"registra_em_cnf de 12 digitos", [i] { return ECFIF_registra_em_cnf(i, "123456789012"); }},
        {"registra_em_cnf com letra", [i] { return ECFIF_registra_em_cnf(i, "1A"); }},
        {"registra_em_cnf 1,,50", [i] { return FPDARUMA1_registra_em_cnf(i, "1,,50"); }},
        {"registra_em_cnf indice 0", [] { return ECFIF_registra_em_cnf(0, "1"); }},
        {"registra_em_cnf indice 21", [] { return ECFIF_registra_em_cnf(21, "1"); }},
        {"pagamento de 13 digitos", [] { return ECFIF_forma_de_pagamento(1, kLonga, nullptr, nullptr); }},
        {"inicia_cnf(0)", [] { return ECFIF_inicia_cnf(0); }},
        {"inicia_cnf(21)", [] { return ECFIF_inicia_cnf(21); }},
    };
  }

  // A management report with its lines.
  Dia relatorio = dia("relatorio gerencial");
  relatorio.passos = {
      {"c85_abrir_relatorio(1)", [] { return ECFIF_c85_abrir_relatorio(1); }},
      {"linha", [] { return ECFIF_imprime_linha("PRIMEIRA LINHA"); }},
      {"linha", [] { return ECFIF_imprime_linha("SEGUNDA LINHA"); }},
      {"fim_relat", [] { return ECFIF_fim_relat(); }},
  };
  // One line is already given and may still be waiting in the block. A refused call that sent it
  // early or dropped it would change the frames that follow.
  relatorio.depois_de = 2;
  // The last entry is a voucher value given while a report is open, with an amount too long
  // besides.
  relatorio.recusadas = {
      {"c85_abrir_relatorio(100)", [] { return ECFIF_c85_abrir_relatorio(100); }},
      {"c85_abrir_relatorio(-1)", [] { return ECFIF_c85_abrir_relatorio(-1); }},
      {"registra_em_cnf de 12 digitos", [] { return ECFIF_registra_em_cnf(3, "123456789012"); }},
  };

  // A receipt paid with a form kept for its linked voucher, then the
  // voucher: the refused openings come between the two.
  Dia vinculado = dia("comprovante vinculado");
  // This takes the place of the preparation that dia() set, so the requests are cleared here as
  // well.
  vinculado.prepara = [this] {
    ecf.requests.clear();
    // The form marked for the linked voucher is the same form 2 that pays the receipt below;
    // without this match the payment would not be the one the voucher is for.
    FPDARUMA1_indice_fpag_vinc = 2;
  };
  vinculado.passos = {
      {"inicio_venda", [] { return ECFIF_inicio_venda(); }},
      {"item", [] { return FPDARUMA1_registra_item("7", "ARROZ", "1000", "UN", "00000150", "1"); }},
      {"total", [] { return ECFIF_imprime_total(""); }},
      {"pagamento no cartao", [] { return ECFIF_forma_de_pagamento(2, "150", nullptr, nullptr); }},
      {"fim_venda", [] { return ECFIF_fim_venda(); }},
      {"cnf_vinculado", [] { return ECFIF_cnf_vinculado(); }},
      {"linha", [] { return ECFIF_imprime_linha("VIA DO CLIENTE"); }},
      {"fim_cnf_vinc", [] { return ECFIF_fim_cnf_vinc(); }},
  };
  // Five steps end with the receipt closed. ECFIF_cnf_vinculado takes no arguments, so it works
  // from what the driver kept of the payment, and a refused opening that overwrote any of that
  // would show in its frames.
  vinculado.depois_de = 5;
  // Makes a call without arguments from the four that vary. The text pointers are copied, not the
  // texts, so they must point to literals or other static data that lasts until the days run.
  auto abertura = [](int forma, int quantos, const char* coo, const char* valor) {
    return [=] { return FPDARUMA1_cnfcd_abertura(forma, quantos, coo, valor, nullptr, nullptr, nullptr); };
  };
  // Each entry spoils one argument of the set 2, 1, "000120", "1000" and leaves the others good,
  // so the refusal can be traced to that argument.
  vinculado.recusadas = {
      {"cnfcd_abertura forma 100", abertura(100, 1, "000120", "1000")},
      {"cnfcd_abertura 100 vias", abertura(2, 100, "000120", "1000")},
      {"cnfcd_abertura COO de 7 digitos", abertura(2, 1, "1000120", "1000")},
      {"cnfcd_abertura COO com letra", abertura(2, 1, "12A", "1000")},
      {"cnfcd_abertura valor de 13 digitos", abertura(2, 1, "000120", kLonga)},
  };

  // The downloads and registers into files, refused with an earlier
  // download and register in place (no file of an earlier run).
  static FPDARUMA1_contexto_atocotepe ctx{};
  // The context is static so that lambdas without a capture can reach it. Each run is a forked
  // child with its own copy of memory, so one run's changes to it do not reach the next.
  Dia arquivos = dia("arquivos");
  // Kept in a variable because the same register is made twice, once before the refused call and
  // once after it. The casts are there because the function takes pointers to non-const text.
  auto gera = [] { return ECFIF_atocotepe_gera(&ctx, const_cast<char*>("E08"), const_cast<char*>("reg.txt"), 0); };
  arquivos.passos = {
      {"atocotepe_inicia", [] { return ECFIF_atocotepe_inicia(&ctx, 1); }},
      {"mf_em_arq", [] { return ECFIF_mf_em_arq_por_reducao("alvo.txt", nullptr, "00010002", 1); }},
      {"atocotepe_gera", gera},
      {"binMFD_por_coo", [] { return ECFIF_binMFD_por_coo("alvo.txt", nullptr, nullptr, 0, "000001", "000009"); }},
      {"atocotepe_gera de novo", gera},
      {"atocotepe_termina", [] { return ECFIF_atocotepe_termina(&ctx); }},
  };
  // The first reading and the first register are done by then, while a download to the same
  // alvo.txt and a second register are still to come, so harm done to the files or to the context
  // has later steps to show in.
  arquivos.depois_de = 3;
  // Refusals that the serial drivers share are added to the list first; the ones for this driver's
  // binary downloads are appended further down.
  quadro_serial_rigs::recusas_das_descargas(arquivos.recusadas);
  quadro_serial_rigs::recusas_do_atocotepe(arquivos.recusadas, &ctx, "E08");
  using quadro_serial_rigs::kAlvo;
  using quadro_serial_rigs::kSemPasta;
  // The null pointers and the zero are the same in every call, leaving the path and the two limits
  // as what varies. The builders below work the same way.
  auto binmfd_por_data = [](const char* caminho, const char* primeira, const char* segunda) {
    return [=] { return ECFIF_binMFD_por_data(caminho, nullptr, nullptr, 0, primeira, segunda); };
  };
  auto binmfd_por_coo = [](const char* caminho, const char* primeiro, const char* segundo) {
    return [=] { return ECFIF_binMFD_por_coo(caminho, nullptr, nullptr, 0, primeiro, segundo); };
  };
  auto binmf = [](const char* caminho) { return [=] { return ECFIF_binMF_em_arq(caminho, nullptr, nullptr, 0); }; };
  // Dates are 8 digits, day first, and COOs 6 digits. Each is tried one digit short, one too long,
  // with a letter, missing, and with the range reversed, as in 31032025 to 01032025. The path is
  // tried null, empty and in a folder that does not exist.
  const std::vector<recusa::Recusada> binarias = {
      {"binMFD_por_data data de 7", binmfd_por_data(kAlvo, "0103202", "31032025")},
      {"binMFD_por_data data de 9", binmfd_por_data(kAlvo, "01032025", "310320251")},
      {"binMFD_por_data data com letra", binmfd_por_data(kAlvo, "01A32025", "31032025")},
      {"binMFD_por_data invertida", binmfd_por_data(kAlvo, "31032025", "01032025")},
      {"binMFD_por_data sem data", binmfd_por_data(kAlvo, nullptr, "31032025")},
      {"binMFD_por_data caminho nulo", binmfd_por_data(nullptr, "01032025", "31032025")},
      {"binMFD_por_data caminho vazio", binmfd_por_data("", "01032025", "31032025")},
      {"binMFD_por_data caminho sem pasta", binmfd_por_data(kSemPasta, "01032025", "31032025")},
      {"binMFD_por_coo COO de 5", binmfd_por_coo(kAlvo, "00001", "000009")},
      {"binMFD_por_coo COO de 7", binmfd_por_coo(kAlvo, "000001", "0000009")},
      {"binMFD_por_coo COO com letra", binmfd_por_coo(kAlvo, "00000A", "000009")},
      {"binMFD_por_coo invertida", binmfd_por_coo(kAlvo, "000009", "000001")},
      {"binMFD_por_coo sem COO", binmfd_por_coo(kAlvo, "000001", nullptr)},
      {"binMFD_por_coo caminho nulo", binmfd_por_coo(nullptr, "000001", "000009")},
      {"binMFD_por_coo caminho vazio", binmfd_por_coo("", "000001", "000009")},
      {"binMFD_por_coo caminho sem pasta", binmfd_por_coo(kSemPasta, "000001", "000009")},
      {"binMF_em_arq caminho nulo", binmf(nullptr)},
      {"binMF_em_arq caminho vazio", binmf("")},
      {"binMF_em_arq caminho sem pasta", binmf(kSemPasta)},
  };
  // Inserted at the end, since an assignment would throw away the shared refusals already in the
  // list.
  arquivos.recusadas.insert(arquivos.recusadas.end(), binarias.begin(), binarias.end());
  // A copy taken before the member is replaced. Calling arquivos.prepara from inside its own
  // replacement would recurse without end.
  const auto prepara = arquivos.prepara;
  arquivos.prepara = [this, prepara] {
    // Forking separates memory but not the disk, so files left by one run have to be removed
    // before the next starts.
    quadro_serial_rigs::apaga_arquivos();
    prepara();
    ecf.registers["090"] = "12.345.678/0001-90  ";
    ecf.tables["02001"] = "USUARIO PRIMEIRO    ";
    Resposta leitura = resposta_com("F000000");
    leitura.lines = {"REDUCAO 1\n", "REDUCAO 2\n"};
    // A queued answer serves one request and is then gone, so it is put back in the preparation of
    // each run.
    ecf.queued[{'F', 233}].push_back(leitura);
    Resposta descarga;
    descarga.blocks = {"primeiro bloco", "z"};
    // The block number in the header has to be the one asked for, or the download ends with 41; 7
    // goes with the "007" tested below. The one-character block is the short one that ends the
    // download.
    descarga.first_block = 7;
    // A script answers as often as it is asked, and an empty result leaves the request to the
    // printer's normal behaviour. The answer is captured by value because the local one is gone
    // when the script runs.
    ecf.script = [descarga](const Impressora::Request& r) -> std::optional<Resposta> {
      if (r.type == 'R' && r.command == 201 && r.args.compare(0, 3, "007") == 0) return descarga;
      return std::nullopt;
    };
  };

  // The days are copied into the list, so each must be complete by this point; a later change to
  // one of them would not be run.
  const auto r = recusa::roda({cupom, sangria, comprovante, relatorio, vinculado, arquivos});
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 6) << r.texto();
  // The lists written out here hold 25, 8, 8, 3, 5 and 19 calls, 68 in all, and the two shared
  // lists bring the other 48. The exact total catches a list that was cut short or never added,
  // and has to change with every case added or removed.
  EXPECT_EQ(r.recusadas, 116) << r.texto();
}

}  // namespace

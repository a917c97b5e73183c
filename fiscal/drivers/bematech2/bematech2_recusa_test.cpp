// Every call of the Bematech driver that takes an amount, quantity, code,
// index or text, made with each value its field refuses in the middle of the
// document it belongs to: the driver loaded by file name over the stand-in of
// the maker's library, and the day after the refused call (the stand-in's
// journal of calls, the persistent block) the same as without it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"
#include "quadro2_arquivos_teste.hpp"
#include "recusa.hpp"

namespace {

using bematech2_teste::Bematech;

constexpr int kTamBloco = 3967;

class Bematech2Recusa : public Bematech {
 protected:
  // A day on a model: the stand-in's journal is what was sent, the block
  // what the driver keeps.
  recusa::Dia dia(std::string nome, const char* m, std::vector<recusa::Passo> passos, std::size_t depois_de,
                  std::vector<recusa::Recusada> recusadas) {
    recusa::Dia d;
    d.nome = std::move(nome);
    d.prepara = [this, m] {
      relogio.auto_step_us(500'000);
      *f<uint8_t*>("FPLOG_modo") = 0;
      modelo(m);
      bema.limpa();
    };
    d.passos = std::move(passos);
    d.depois_de = depois_de;
    d.recusadas = std::move(recusadas);
    d.enviado = [this] { return bema.texto(); };
    d.bloco = [this] { return std::string(reinterpret_cast<const char*>(bloco()), kTamBloco); };
    return d;
  }

  std::function<int()> item(const char* codigo, const char* qtd, const char* preco) {
    return [this, codigo, qtd, preco] {
      using F = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);
      return f<F>("FPBEMATECH2_registra_item")(codigo, "ARROZ", qtd, "UN", preco, "T18");
    };
  }
  std::function<int()> paga(int forma, const char* valor) {
    return [this, forma, valor] {
      using F = int (*)(int, const char*, const char*, const char*);
      return f<F>("ECFIF_forma_de_pagamento")(forma, valor, "", "");
    };
  }
  std::function<int()> com_valor(const char* nome, const char* valor) {
    return [this, nome, valor] { return f<int (*)(const char*)>(nome)(valor); };
  }
  std::function<int()> posicao(const char* nome, int pos, const char* valor) {
    return [this, nome, pos, valor] { return f<int (*)(int, const char*)>(nome)(pos, valor); };
  }
  std::function<int()> chama(const char* nome) {
    return [this, nome] { return op(nome); };
  }
  std::function<int()> inicia(unsigned indice) {
    return [this, indice] { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(indice); };
  }
  std::function<int()> registra(unsigned indice, const char* valor) {
    return [this, indice, valor] { return f<int (*)(unsigned, const char*)>("ECFIF_registra_em_cnf")(indice, valor); };
  }
  std::function<int()> linha(const char* t) {
    return [this, t] { return f<int (*)(const char*)>("ECFIF_imprime_linha")(t); };
  }

  // The amounts every value field refuses: past its 13 digits, a comma, a
  // letter, a sign, empty, null.
  static std::vector<const char*> valores_recusados() {
    return {"12345678901234", "1,50", "15a", "-150", "", nullptr, " 150"};
  }
  static std::string mostra(const char* v) { return v == nullptr ? "null" : "\"" + std::string(v) + "\""; }
};

TEST_F(Bematech2Recusa, EveryRefusedCallLeavesTheDayAsItWas) {
  std::vector<recusa::Dia> dias;

  // A sale: every amount, quantity, code and position of it.
  {
    std::vector<recusa::Recusada> r;
    for (const char* v : valores_recusados()) {
      r.push_back({"registra_item preco " + mostra(v), item("789", "1000", v)});
      r.push_back({"desc_item_pos 1 " + mostra(v), posicao("ECFIF_desc_item_pos", 1, v)});
      r.push_back({"acresc_item_pos 1 " + mostra(v), posicao("ECFIF_acresc_item_pos", 1, v)});
      r.push_back({"desconto_item " + mostra(v), com_valor("ECFIF_desconto_item", v)});
      r.push_back({"desconto_subtot " + mostra(v), com_valor("ECFIF_desconto_subtot", v)});
      r.push_back({"acresc_subtot " + mostra(v), com_valor("ECFIF_acresc_subtot", v)});
    }
    for (const char* q : {"1234567", "1,0", "1a", "-1", ""})
      r.push_back({"registra_item quantidade " + mostra(q), item("789", q, "100")});
    r.push_back({"registra_item codigo de 15", item("123456789012345", "1000", "100")});
    for (int p : {0, 1000, -1, INT_MIN}) {
      r.push_back({"desc_item_pos " + std::to_string(p), posicao("ECFIF_desc_item_pos", p, "100")});
      r.push_back({"acresc_item_pos " + std::to_string(p), posicao("ECFIF_acresc_item_pos", p, "100")});
      r.push_back({"canc_it_posic " + std::to_string(p), [this, p] {
                     return f<int (*)(int)>("ECFIF_canc_it_posic")(p);
                   }});
    }
    for (const auto& [nome, m] : {std::pair<const char*, const char*>{"venda MFD", "MP4000FI"},
                                  {"venda CV0909", "MP4200FI"}})
      dias.push_back(dia(nome, m,
                         {{"inicio_venda", chama("ECFIF_inicio_venda")},
                          {"item", item("789", "1000", "1250")},
                          {"item 2", item("790", "2000", "100")},
                          {"desconto", posicao("ECFIF_desc_item_pos", 1, "50")},
                          {"paga", paga(1, "1400")},
                          {"fim_venda", chama("ECFIF_fim_venda")}},
                         2, r));
    // The older models have no item adjustments: the items and payments.
    dias.push_back(dia("venda das antigas", "MP20FI",
                       {{"inicio_venda", chama("ECFIF_inicio_venda")},
                        {"item", item("789", "1000", "1250")},
                        {"item 2", item("790", "2000", "100")},
                        {"paga", paga(1, "1450")},
                        {"fim_venda", chama("ECFIF_fim_venda")}},
                       2, r));
  }

  // Payments of the sale once totalled.
  {
    std::vector<recusa::Recusada> r;
    // (A null or empty payment is one of zero: nothing to pay, 0, nothing kept.)
    for (const char* v : valores_recusados())
      if (v != nullptr && v[0] != '\0') r.push_back({"forma_de_pagamento 1 " + mostra(v), paga(1, v)});
    for (int forma : {0, 50, -1, INT_MAX})
      r.push_back({"forma_de_pagamento " + std::to_string(forma), paga(forma, "100")});
    dias.push_back(dia("pagamentos MFD", "MP4000FI",
                       {{"inicio_venda", chama("ECFIF_inicio_venda")},
                        {"item", item("789", "1000", "1250")},
                        {"paga", paga(1, "250")},
                        {"paga 2", paga(2, "1000")},
                        {"fim_venda", chama("ECFIF_fim_venda")}},
                       3, r));
  }

  // The non-fiscal receipts: the withdrawal the driver keeps until the
  // closing (MFD models), every index of the older models, and a receipt of
  // the printer's own.
  auto registros_recusados = [&](unsigned indice) {
    std::vector<recusa::Recusada> r;
    for (const char* v : valores_recusados())
      r.push_back({"registra_em_cnf " + std::to_string(indice) + " " + mostra(v), registra(indice, v)});
    r.push_back({"registra_em_cnf zero", registra(indice, "0")});
    for (unsigned i : {100u, 4294967295u})
      r.push_back({"registra_em_cnf indice " + std::to_string(i), registra(i, "150")});
    for (unsigned i : {100u, 4294967295u}) r.push_back({"inicia_cnf " + std::to_string(i), inicia(i)});
    return r;
  };
  for (const auto& [nome, m, indice] :
       {std::tuple<const char*, const char*, unsigned>{"sangria MFD", "MP4000FI", 29},
        {"recebimento das antigas", "MP20FI", 7},
        {"recebimento da impressora", "MP4000FI", 5}}) {
    auto r = registros_recusados(indice);
    if (indice == 5) r.push_back({"registra_em_cnf indice 51", registra(51, "150")});
    for (const char* v : valores_recusados())
      if (v != nullptr && v[0] != '\0') r.push_back({"forma_de_pagamento " + mostra(v), paga(1, v)});
    // The document keeps a value: a payment of zero is refused.
    r.push_back({"forma_de_pagamento zero", paga(1, "0")});
    dias.push_back(dia(nome, m,
                       {{"inicia_cnf", inicia(indice)},
                        {"registra", registra(indice, "150")},
                        {"paga", paga(1, "150")},
                        {"fim_cnf", chama("ECFIF_fim_cnf")}},
                       2, r));
  }

  // A management report: its type, barcodes in it.
  {
    std::vector<recusa::Recusada> r;
    for (int tipo : {100, -1, INT_MIN}) r.push_back({"c85_abrir_relatorio " + std::to_string(tipo), [this, tipo] {
                                                       return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(tipo);
                                                     }});
    struct Barra {
      int tipo;
      const char* codigo;
    };
    for (const Barra& b : {Barra{2, "12345678901234"}, {2, "12A4567890123"}, {1, "123456789"}, {2, ""}, {2, nullptr},
                           {7, "123"}, {-1, "123"}})
      r.push_back({"imprime_barscanras " + std::to_string(b.tipo) + " " + mostra(b.codigo), [this, b] {
                     return f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras")(b.tipo, b.codigo,
                                                                                                 "");
                   }});
    dias.push_back(dia("relatorio MFD", "MP4000FI",
                       {{"abre", [this] { return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(1); }},
                        {"linha", linha("PRIMEIRA")},
                        {"linha 2", linha("SEGUNDA")},
                        {"fim_relat", chama("ECFIF_fim_relat")}},
                       2, r));
  }

  const auto rel = recusa::roda(dias);
  EXPECT_TRUE(rel.falhas.empty()) << rel.texto();
  EXPECT_EQ(rel.dias, 8);
  EXPECT_EQ(rel.recusadas, 254);
  std::printf("%d days, %d refused calls\n", rel.dias, rel.recusadas);
}

// The downloads, readings into a file, legal files and register files, each
// called with every value its fields refuse where an earlier call's file
// stands at its path: refused (2, or 15 for a register), the working folder
// as it was, nothing asked of the printer that changes the rest of the day.
class Bematech2RecusaArquivos : public quadro2_teste::Arquivos<Bematech2Recusa> {
 protected:
  // A day on a model answering every register's reads, the earlier calls'
  // files in place.
  recusa::Dia dia_de_arquivos(std::string nome, const char* m, const std::vector<quadro2_teste::Chamada>& passos,
                              const std::vector<quadro2_teste::Chamada>& recusadas) {
    recusa::Dia d = dia(std::move(nome), m, quadro2_teste::como<recusa::Passo>(passos), 1,
                        quadro2_teste::como<recusa::Recusada>(recusadas));
    d.prepara = [this, m, antes = d.prepara] {
      antes();
      responde_registros(m);
      bema.limpa();
      deixa_arquivos_anteriores({kSaida});
    };
    return d;
  }
};

// The mirror of an earlier download stays where a range one character
// short is refused: the range is checked before the file is touched.
TEST_F(Bematech2RecusaArquivos, AShortRangeLeavesTheEarlierMirror) {
  chave_paf();
  responde_registros("MP4000FI");
  yvtest::write_file(kEspelho, "the mirror of an earlier download");
  EXPECT_EQ(mfd_em_arq("ECFIF_mfd_em_arq_por_coo", kEspelho, "00001000002"), 2);
  EXPECT_EQ(mfd_em_arq("ECFIF_mfd_em_arq_por_data", kEspelho, "01012431122"), 2);
  EXPECT_EQ(yvtest::read_file(kEspelho), "the mirror of an earlier download");
  EXPECT_EQ(bema.conta("EspelhoMFD"), 0);
  EXPECT_EQ(mfd_em_arq("ECFIF_mfd_em_arq_por_coo", kEspelho, "000010000020"), 0);
  EXPECT_NE(yvtest::read_file(kEspelho).find("EspelhoMFD("), std::string::npos);
}

TEST_F(Bematech2RecusaArquivos, RefusedDownloadsLeaveTheFilesAsTheyWere) {
  chave_paf();
  auto r = recusadas_do_quadro();
  for (auto& c : recusadas_dos_downloads(1, {{"ECFIF_binMFD_por_data", kSaida}},
                                         {{"ECFIF_binMFD_por_coo", kSaida}, {"ECFIF_AC1704_por_coo", kLegal}}, 9,
                                         quadro2_teste::caminhos_recusados()))
    r.push_back(std::move(c));
  // After the refusals a download and a register into the same files.
  const std::vector<quadro2_teste::Chamada> passos = passos_do_dia(1);
  // The older models refuse the registers of the detail memory, and every
  // binary download.
  const std::vector<quadro2_teste::Chamada> das_antigas = {
      {"ECFIF_atocotepe_gera E08", [this] { return gera("E08", kRegistro); }},
      {"ECFIF_atocotepe_gera E10", [this] { return gera("E10", kRegistro); }},
      {"ECFIF_binMF_em_arq", [this] { return quatro("ECFIF_binMF_em_arq", kSaida); }},
      {"ECFIF_binMFD_por_data", [this] { return seis("ECFIF_binMFD_por_data", kSaida, 1, "01012024", "31122024"); }}};
  const std::vector<quadro2_teste::Chamada> antigas = {passos[0], passos[2], passos[3]};
  const auto rel = recusa::roda({dia_de_arquivos("arquivos MFD", "MP4000FI", passos, r),
                                 dia_de_arquivos("arquivos CV0909", "MP4200FI", passos, r),
                                 dia_de_arquivos("registros das antigas", "MP20FI", antigas, das_antigas)});
  EXPECT_TRUE(rel.falhas.empty()) << rel.texto();
  EXPECT_EQ(rel.dias, 3);
  // 57 of the frame's and 39 of the driver's on each of two days, 4 on the older models.
  EXPECT_EQ(rel.recusadas, 2 * (57 + 39) + 4);
  std::printf("%s\n", rel.texto().substr(0, 200).c_str());
}

}  // namespace

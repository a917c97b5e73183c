// Every call of the Daruma driver that takes a value, made with each value
// its field refuses in the middle of the document it belongs to, held by the
// refused-call rig to "a refusal leaves no trace": what the framework is
// asked afterwards and the persistent block are those of the day without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daruma2_teste.hpp"
#include "fpdaruma2.h"
#include "quadro2_arquivos_teste.hpp"
#include "recusa.hpp"

namespace {

using recusa::Passo;
using recusa::Recusada;

class DarumaRecusa : public daruma2_teste::Daruma {
 protected:
  void SetUp() override {
    Daruma::SetUp();
    // Values in cents with two decimals, the item registered in one line.
    drm.define("info.139", "32");
    drm.define("info.110", "1");
    drm.define("info.133", "0");
    drm.define("info.113", "1");
    modelo("FS2100T");
    *f<uint8_t*>("FPLOG_modo") = 0;
  }

  using Item = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);
  using ComValor = int (*)(const char*);
  using PosicaoValor = int (*)(int, const char*);
  using Indice = int (*)(int);

  std::function<int()> item(const char* codigo, const char* quantidade, const char* preco,
                            const char* aliquota = "T01") {
    return [=, this] { return f<Item>("FPDARUMA2_registra_item")(codigo, "CAFE", quantidade, "UN", preco, aliquota); };
  }
  std::function<int()> com_valor(const char* nome, const char* v) {
    return [=, this] { return f<ComValor>(nome)(v); };
  }
  std::function<int()> posicao_valor(const char* nome, int n, const char* v) {
    return [=, this] { return f<PosicaoValor>(nome)(n, v); };
  }
  std::function<int()> pagamento(int indice, const char* v) {
    return [=, this] {
      return f<int (*)(int, const char*, const char*, const char*)>("ECFIF_forma_de_pagamento")(indice, v, "", "");
    };
  }
  std::function<int()> registra_cnf(unsigned indice, const char* v) {
    return [=, this] { return f<int (*)(unsigned, const char*)>("ECFIF_registra_em_cnf")(indice, v); };
  }

  recusa::Dia dia(std::string nome, std::vector<Passo> passos, std::size_t depois_de, std::vector<Recusada> r) {
    recusa::Dia d;
    d.nome = std::move(nome);
    d.prepara = [this] { drm.limpa(); };
    d.passos = std::move(passos);
    d.depois_de = depois_de;
    d.recusadas = std::move(r);
    d.enviado = [this] { return drm.texto(); };
    d.bloco = [this] {
      const ECFIF_nvmem_desc* b = f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")();
      return std::string(static_cast<const char*>(b->bloco), b->tamanho);
    };
    return d;
  }

  // The values a value field refuses: past its 10 digits once scaled, past
  // 64 bits, a letter, a sign, empty and null.
  template <typename Faz>
  void valores_recusados(std::vector<Recusada>& v, const std::string& nome, Faz faz, bool zero_vale = false) {
    for (const char* x : {"12345678901", "99999999999999999999999", "12A4", "-100", "", static_cast<const char*>(nullptr)}) {
      if (zero_vale && (x == nullptr || *x == '\0')) continue;
      v.push_back({nome + "(" + (x != nullptr ? "\"" + std::string(x) + "\"" : "null") + ")", faz(x)});
    }
  }

  std::vector<recusa::Dia> dias() {
    std::vector<recusa::Dia> d;
    {
      // Items and their adjustments, refused between two items.
      std::vector<Recusada> r;
      for (auto [codigo, qtd, preco] : {std::tuple{"123456789012345", "1000", "199"},
                                        {"1", "12345678", "199"},
                                        {"1", "1A00", "199"},
                                        {"1", "", "199"},
                                        {"1", "-1000", "199"},
                                        {"1", "1000", "123456789"},
                                        {"1", "1000", "1,9,9"},
                                        {"1", "1000", "-199"},
                                        {"1", "1000", ""}})
        r.push_back({std::string("FPDARUMA2_registra_item(") + codigo + "," + qtd + "," + preco + ")",
                     item(codigo, qtd, preco)});
      r.push_back({"FPDARUMA2_registra_item(null)", [this] {
                     return f<Item>("FPDARUMA2_registra_item")(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                   }});
      for (const char* nome : {"ECFIF_desc_item_pos", "ECFIF_acresc_item_pos"}) {
        valores_recusados(r, nome, [&](const char* x) { return posicao_valor(nome, 1, x); });
        for (int n : {0, 1000, -1}) r.push_back({std::string(nome) + "(" + std::to_string(n) + ")", posicao_valor(nome, n, "100")});
      }
      valores_recusados(r, "ECFIF_desconto_item", [&](const char* x) { return com_valor("ECFIF_desconto_item", x); });
      for (int n : {0, 1000, -1})
        r.push_back({"ECFIF_canc_it_posic(" + std::to_string(n) + ")", [=, this] {
                       return f<Indice>("ECFIF_canc_it_posic")(n);
                     }});
      for (int n : {4, -1})
        r.push_back({"ECFIF_descritivo(" + std::to_string(n) + ")", [=, this] {
                       return f<int (*)(int, const char*)>("ECFIF_descritivo")(n, "LINHA");
                     }});
      r.push_back({"ECFIF_le_tributacao(22)", [this] {
                     FPDARUMA2_aliquota a{};
                     return f<int (*)(int, FPDARUMA2_aliquota*)>("ECFIF_le_tributacao")(22, &a);
                   }});
      r.push_back({"ECFIF_le_cnf(20)", [this] {
                     unsigned char b[32] = {};
                     return f<int (*)(int, unsigned char*)>("ECFIF_le_cnf")(20, b);
                   }});
      r.push_back({"ECFIF_le_forma_de_pagamento(-1)", [this] {
                     char b[32] = {};
                     return f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento")(-1, b);
                   }});
      d.push_back(dia("venda",
                      {{"inicia_cf", [this] {
                          return f<int (*)(const char*, const char*, const char*)>("FPDARUMA2_inicia_cf")(nullptr, nullptr,
                                                                                                        nullptr);
                        }},
                       {"item 1", item("789", "2000", "350")},
                       {"item 2", item("790", "1000", "199")},
                       {"desc_item_pos", posicao_valor("ECFIF_desc_item_pos", 1, "50")},
                       {"acresc_item_pos", posicao_valor("ECFIF_acresc_item_pos", 2, "10")},
                       {"desconto_item", com_valor("ECFIF_desconto_item", "5")},
                       {"imprime_total", com_valor("ECFIF_imprime_total", "")},
                       {"pagamento", pagamento(1, "10000")},
                       {"fim_venda", [this] { return op("ECFIF_fim_venda"); }}},
                      3, std::move(r)));
    }
    {
      // Subtotal adjustments and payments, refused once the total is asked.
      std::vector<Recusada> r;
      // A zero or absent discount is the total without adjustment, no
      // refusal.
      for (const char* nome : {"ECFIF_desconto_subtot", "ECFIF_acresc_subtot"})
        valores_recusados(r, nome, [&](const char* x) { return com_valor(nome, x); },
                          std::string(nome) == "ECFIF_desconto_subtot");
      valores_recusados(r, "ECFIF_forma_de_pagamento", [&](const char* x) { return pagamento(1, x); });
      for (int n : {0, 21, -1})
        r.push_back({"ECFIF_forma_de_pagamento(" + std::to_string(n) + ")", pagamento(n, "100")});
      d.push_back(dia("pagamento",
                      {{"inicia_cf", [this] {
                          return f<int (*)(const char*, const char*, const char*)>("FPDARUMA2_inicia_cf")(nullptr, nullptr,
                                                                                                        nullptr);
                        }},
                       {"item", item("789", "2000", "350")},
                       {"desconto_subtot", com_valor("ECFIF_desconto_subtot", "20")},
                       {"pagamento 1", pagamento(1, "300")},
                       {"pagamento 2", pagamento(2, "500")},
                       {"fim_venda", [this] { return op("ECFIF_fim_venda"); }}},
                      3, std::move(r)));
    }
    {
      // A withdrawal the driver keeps until its closing.
      std::vector<Recusada> r;
      valores_recusados(r, "ECFIF_registra_em_cnf", [&](const char* x) { return registra_cnf(1, x); });
      r.push_back({"ECFIF_registra_em_cnf(21)", registra_cnf(21, "100")});
      r.push_back({"ECFIF_registra_em_cnf(soma de 11 digitos)", registra_cnf(1, "9999999999")});
      d.push_back(dia("sangria",
                      {{"inicia_cnf", [this] { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(1); }},
                       {"registra 1,50", registra_cnf(1, "150")},
                       {"registra 2,00", registra_cnf(1, "200")},
                       {"fim_cnf", [this] { return op("ECFIF_fim_cnf"); }}},
                      2, std::move(r)));
    }
    {
      // The operation a non-fiscal receipt opens with.
      std::vector<Recusada> r;
      for (unsigned n : {21u, 4000000000u})
        r.push_back({"ECFIF_inicia_cnf(" + std::to_string(n) + ")", [=, this] {
                       return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(n);
                     }});
      d.push_back(dia("recebimento",
                      {{"inicia_cnf", [this] { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(5); }},
                       {"registra", registra_cnf(5, "1000")},
                       {"fim_cnf", [this] { return op("ECFIF_fim_cnf"); }}},
                      0, std::move(r)));
    }
    {
      // Barcodes in a management report.
      std::vector<Recusada> r;
      using Barras = int (*)(int, const char*, const char*);
      for (auto [tipo, codigo] : {std::pair{7, "12345678"}, {-1, "12345678"}, {1, "123456789"}, {1, "1234A678"},
                                  {1, ""}, {1, static_cast<const char*>(nullptr)}})
        r.push_back({"ECFIF_imprime_barscanras(" + std::to_string(tipo) + "," + (codigo != nullptr ? codigo : "null") +
                         ")",
                     [=, this] { return f<Barras>("ECFIF_imprime_barscanras")(tipo, codigo, ""); }});
      d.push_back(dia("relatorio",
                      {{"abre_relatorio", [this] { return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(1); }},
                       {"linha", com_valor("ECFIF_imprime_linha", "LINHA DO RELATORIO")},
                       {"barras", [this] { return f<Barras>("ECFIF_imprime_barscanras")(2, "7891234567895", ""); }},
                       {"fim_relat", [this] { return op("ECFIF_fim_relat"); }}},
                      2, std::move(r)));
    }
    return d;
  }
};

TEST_F(DarumaRecusa, ARefusedCallLeavesNoTrace) {
  const auto d = dias();
  const auto r = recusa::roda(d);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 5);
  std::size_t n = 0;
  for (const auto& x : d) n += x.recusadas.size();
  EXPECT_EQ(r.recusadas, static_cast<int>(n));
  EXPECT_EQ(r.recusadas, 77) << r.texto();
  std::printf("%s\n", r.texto().c_str());
}

// The downloads, readings into a file, legal files and register files, each
// called with every value its fields refuse where an earlier call's file
// stands at its path: refused (2, or 15 for a register), the working folder
// as it was, the rest of the day as without the call.
class DarumaRecusaArquivos : public quadro2_teste::Arquivos<daruma2_teste::Daruma> {
 protected:
  recusa::Dia dia() {
    recusa::Dia d;
    d.nome = "arquivos";
    d.prepara = [this] {
      *f<uint8_t*>("FPLOG_modo") = 0;
      drm.define("info.78", "ABCDEFGHIJKL12345678Z");
      drm.define("info.81", "FS600");
      drm.define("info.83", "010203");
      drm.define("info.85", "15032024103000");
      drm.limpa();
      deixa_arquivos_anteriores({kSaida});
    };
    d.enviado = [this] { return drm.texto(); };
    d.bloco = [this] {
      const ECFIF_nvmem_desc* b = f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")();
      return std::string(static_cast<const char*>(b->bloco), b->tamanho);
    };
    d.passos = quadro2_teste::como<Passo>(passos_do_dia(0));
    d.depois_de = 1;
    auto r = recusadas_do_quadro();
    for (auto& c : recusadas_dos_downloads(0, {{"ECFIF_binMFD_por_data", kSaida}},
                                           {{"ECFIF_binMFD_por_coo", kSaida}, {"ECFIF_AC1704_por_coo", kLegal}}, 9,
                                           quadro2_teste::caminhos_recusados()))
      r.push_back(std::move(c));
    d.recusadas = quadro2_teste::como<Recusada>(r);
    return d;
  }
};

// 57 refused calls of the frame's and 39 of the driver's.
TEST_F(DarumaRecusaArquivos, RefusedDownloadsLeaveTheFilesAsTheyWere) {
  *f<uint8_t*>("FPLOG_modo") = 0;
  const auto rel = recusa::roda({dia()});
  EXPECT_TRUE(rel.falhas.empty()) << rel.texto();
  EXPECT_EQ(rel.dias, 1);
  EXPECT_EQ(rel.recusadas, 57 + 39);
  std::printf("%s\n", rel.texto().substr(0, 200).c_str());
}

}  // namespace

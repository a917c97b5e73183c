// Every export of the Epson driver that takes an amount, quantity, code,
// index or text, called with values it refuses in the middle of the
// document they belong to: the rest of the day, what the maker's library
// receives after the call and the persistent block are as without it. Each
// day runs in a child of the test, the driver loaded by file name over the
// stand-in of the maker's library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "fpepson2.h"
#include "quadro2_arquivos_teste.hpp"
#include "recusa.hpp"

namespace {

constexpr std::size_t kTamBloco = 2355;

class EpsonRecusa : public epson2_teste::Epson {
 protected:
  using Item = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);
  using Valor = int (*)(const char*);
  using Posicao = int (*)(int, const char*);

  recusa::Dia dia(std::string nome) {
    recusa::Dia d;
    d.nome = std::move(nome);
    d.prepara = [this] {
      std::memset(bloco(), 0, kTamBloco);
      eps.limpa();
    };
    d.enviado = [this] { return eps.texto(); };
    d.bloco = [this] { return std::string(reinterpret_cast<const char*>(bloco()), kTamBloco); };
    return d;
  }

  int item(const char* codigo, const char* quantidade, const char* preco) {
    return f<Item>("FPEPSON2_registra_item")(codigo, "CAFE", quantidade, "UN", preco, "T01");
  }

  // A sale: the coupon and an item, the refused calls, then a discount on
  // the item, the payment and the closing. `longo` is a value one digit past
  // the model's 11 (13 on the SCU models).
  recusa::Dia venda(const std::string& longo) {
    recusa::Dia d = dia("venda");
    d.passos = {
        {"inicia_cf",
         [this] {
           return f<int (*)(const char*, const char*, const char*)>("FPEPSON2_inicia_cf")(nullptr, nullptr, nullptr);
         }},
        {"item", [this] { return item("1", "1000", "150"); }},
        {"desconto no item", [this] { return f<Posicao>("ECFIF_desc_item_pos")(1, "10"); }},
        {"pagamento",
         [this] {
           return f<int (*)(int, const char*, const char*, const char*)>("ECFIF_forma_de_pagamento")(1, "1000", "",
                                                                                                     "");
         }},
        {"fim", [this] { return op("ECFIF_fim_venda"); }},
    };
    d.depois_de = 2;
    struct Item3 {
      const char *codigo, *quantidade, *preco;
    };
    for (const Item3& i : {Item3{"123456789012345", "1000", "150"}, Item3{"1", "1A00", "150"},
                           Item3{"1", "12345678", "150"}, Item3{"1", "1000", "1X0"},
                           Item3{"1", "1000", ""}, Item3{"1", "1000", "0"}, Item3{"1", "1000", "123456789"},
                           Item3{"1", "1000", nullptr}})
      d.recusadas.push_back({std::string("registra_item(") + (i.codigo ? i.codigo : "null") + "," +
                                 (i.quantidade ? i.quantidade : "null") + "," + (i.preco ? i.preco : "null") + ")",
                             [this, i] { return item(i.codigo, i.quantidade, i.preco); }});
    const std::vector<std::string> valores = {longo, "1A", "", "0", "-5"};
    for (const char* nome : {"ECFIF_desc_item_pos", "ECFIF_acresc_item_pos"})
      for (const std::string& v : valores)
        d.recusadas.push_back(
            {std::string(nome) + "(1," + v + ")", [this, nome, v] { return f<Posicao>(nome)(1, v.c_str()); }});
    for (const char* nome : {"ECFIF_desconto_subtot", "ECFIF_acresc_subtot"}) {
      for (const std::string& v : valores)
        d.recusadas.push_back(
            {std::string(nome) + "(" + v + ")", [this, nome, v] { return f<Valor>(nome)(v.c_str()); }});
      d.recusadas.push_back({std::string(nome) + "(null)", [this, nome] { return f<Valor>(nome)(nullptr); }});
    }
    auto paga = [this](int indice, const char* valor) {
      return f<int (*)(int, const char*, const char*, const char*)>("ECFIF_forma_de_pagamento")(indice, valor, "", "");
    };
    for (const std::string& v : {std::string("12345678901234"), std::string("1A"), std::string("-100")})
      d.recusadas.push_back({"forma_de_pagamento(1," + v + ")", [paga, v] { return paga(1, v.c_str()); }});
    for (int indice : {0, 21, -1})
      d.recusadas.push_back(
          {"forma_de_pagamento(" + std::to_string(indice) + ",100)", [paga, indice] { return paga(indice, "100"); }});
    return d;
  }

  // A cash withdrawal the driver keeps until its closing: a refused value
  // never reaches the printed sum.
  // `cheio` is the most the sum may reach: 150 more does not fit.
  recusa::Dia sangria(const std::string& cheio) {
    recusa::Dia d = dia("sangria");
    auto registra = [this](unsigned indice, const char* valor) {
      return f<int (*)(unsigned, const char*)>("ECFIF_registra_em_cnf")(indice, valor);
    };
    d.passos = {
        {"inicia_cnf(1)", [this] { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(1); }},
        {"registra 150", [registra] { return registra(1, "150"); }},
        {"fim_cnf", [this] { return op("ECFIF_fim_cnf"); }},
    };
    d.depois_de = 2;
    for (const std::string& v :
         {cheio, "1" + cheio, std::string("1,50"), std::string(""), std::string("1A"), std::string("-150")})
      d.recusadas.push_back({"registra_em_cnf(1," + v + ")", [registra, v] { return registra(1, v.c_str()); }});
    d.recusadas.push_back({"registra_em_cnf(1,null)", [registra] { return registra(1, nullptr); }});
    d.recusadas.push_back({"registra_em_cnf(21,150)", [registra] { return registra(21, "150"); }});
    return d;
  }

  // A management report with kept lines: a refused barcode or line leaves
  // the lines still to be sent as they were.
  recusa::Dia relatorio() {
    recusa::Dia d = dia("relatorio");
    auto linha = [this](const char* t) { return f<Valor>("ECFIF_imprime_linha")(t); };
    d.passos = {
        {"abre", [this] { return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(1); }},
        {"linha 1", [linha] { return linha("LINHA 1"); }},
        {"linha 2", [linha] { return linha("LINHA 2"); }},
        {"fim", [this] { return op("ECFIF_fim_relat"); }},
    };
    d.depois_de = 2;
    auto barras = [this](int tipo, const char* codigo) {
      return f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras")(tipo, codigo, "");
    };
    struct Barra {
      int tipo;
      const char* codigo;
    };
    for (const Barra& b : {Barra{0, "1234567"}, Barra{7, "1234567"}, Barra{-1, "1234567"}, Barra{2, "12345678901A"},
                           Barra{1, "123456789"}, Barra{1, ""}, Barra{1, nullptr}})
      d.recusadas.push_back({"imprime_barscanras(" + std::to_string(b.tipo) + "," + (b.codigo ? b.codigo : "null") + ")",
                             [barras, b] { return barras(b.tipo, b.codigo); }});
    // The texts of the day's other calls.
    d.recusadas.push_back({"le_chave_de_busca_cfe_por_coo(16 characters)", [this] {
                             char chave[64];
                             return f<int (*)(const char*, char*)>("ECFIF_le_chave_de_busca_cfe_por_coo")(
                                 "1234567890123456", chave);
                           }});
    d.recusadas.push_back({"id_aplicacao(null)", [this] { return f<Valor>("ECFIF_id_aplicacao")(nullptr); }});
    return d;
  }
};

TEST_F(EpsonRecusa, RefusedCallsLeaveNoTraceOnTheFirstGeneration) {
  modelo("TM-T88 FBIII");
  const std::vector<recusa::Dia> dias = {venda("123456789012"), sangria("99999999999"), relatorio()};
  const auto r = recusa::roda(dias);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 3);
  EXPECT_EQ(r.recusadas, 53);
  std::printf("%s\n", r.texto().substr(0, 200).c_str());
}

TEST_F(EpsonRecusa, RefusedCallsLeaveNoTraceOnTheScuModels) {
  modelo("TM-T900F");
  const std::vector<recusa::Dia> dias = {venda("12345678901234"), sangria("9999999999999"), relatorio()};
  const auto r = recusa::roda(dias);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 3);
  EXPECT_EQ(r.recusadas, 53);
  std::printf("%s\n", r.texto().substr(0, 200).c_str());
}

// The downloads, readings into a file, legal files and register files, each
// called with every value its fields refuse where an earlier call's file
// stands at its path: refused (2, or 15 for a register), the working folder
// as it was, the rest of the day as without the call.
class EpsonRecusaArquivos : public quadro2_teste::Arquivos<epson2_teste::Epson> {
 protected:
  // The fields of the maker's calls hold 15 characters of a limit.
  static constexpr std::size_t kDigitos = 15;

  recusa::Dia dia(std::string nome) {
    recusa::Dia d;
    d.nome = std::move(nome);
    d.prepara = [this] {
      std::memset(bloco(), 0, kTamBloco);
      *f<uint8_t*>("FPLOG_modo") = 0;
      eps.define("modelo.serie", "EP0123456789");
      eps.define("Obter_Dados_Usuario.saida", "12.345.678/0001-90");
      eps.define("SCU_Obter_Dados.15.8", "12.345.678/0001-90");
      eps.define("Obter_Numero_Usuario.saida", "03");
      eps.limpa();
      deixa_arquivos_anteriores({kSaida});
    };
    d.enviado = [this] { return quadro2_teste::sem_temporario(eps.texto()); };
    d.bloco = [this] { return std::string(reinterpret_cast<const char*>(bloco()), kTamBloco); };
    d.passos = quadro2_teste::como<recusa::Passo>(passos_do_dia(1));
    d.depois_de = 1;
    auto r = recusadas_do_quadro();
    // Past the field of the path, or with no room left for its temporary's
    // name.
    auto caminhos = quadro2_teste::caminhos_recusados();
    caminhos.push_back(std::string(256, 'p'));
    caminhos.push_back(std::string(250, 'p'));
    for (auto& c : recusadas_dos_downloads(1, {{"ECFIF_binMF_por_data", kSaida}, {"ECFIF_binMFD_por_data", kSaida}},
                                           {{"ECFIF_binMF_por_crz", kSaida}, {"ECFIF_binMFD_por_coo", kSaida}},
                                           kDigitos, caminhos))
      r.push_back(std::move(c));
    // Not offered by COO: 15, nothing touched.
    r.push_back({"ECFIF_AC1704_por_coo", [this] { return seis("ECFIF_AC1704_por_coo", kLegal, 1, "100", "200"); }});
    d.recusadas = quadro2_teste::como<recusa::Recusada>(r);
    return d;
  }
};

// 57 refused calls of the frame's and 63 of the driver's, on each call
// generation.
TEST_F(EpsonRecusaArquivos, RefusedDownloadsLeaveTheFilesAsTheyWere) {
  for (const char* m : {"TM-T88 FBIII", "TM-T900F"}) {
    SCOPED_TRACE(m);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(m);
    const auto rel = recusa::roda({dia(m)});
    EXPECT_TRUE(rel.falhas.empty()) << rel.texto();
    EXPECT_EQ(rel.dias, 1);
    EXPECT_EQ(rel.recusadas, 57 + 63);
    std::printf("%s\n", rel.texto().substr(0, 200).c_str());
  }
}

}  // namespace

// Every plug-in loaded by file name as a POS loads it, each name of its public
// header and export list resolved through dlsym; the serial drivers and the
// Daruma framework driver checked against the fiscal-printer entries each one
// lacks, so that no other entry can go missing unnoticed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "yvtest.hpp"

namespace {

using Nomes = std::set<std::string>;

std::string le(const std::string& relativo) {
  std::ifstream f(std::string(YV_SOURCE_DIR) + "/" + relativo);
  EXPECT_TRUE(f.good()) << relativo;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The C declarations of a public header: comments and preprocessor lines
// dropped, brace blocks other than extern "C" skipped (struct and enum
// members are not exports), typedefs skipped; a function's name is the word
// before its first '(' (or inside "(*" for a pointer variable), a variable's
// the last word before its '[' or the end.
Nomes declarados(const std::string& cabecalho) {
  std::string t = le(cabecalho), limpo;
  for (std::size_t i = 0; i < t.size();) {
    if (t.compare(i, 2, "/*") == 0) {
      const std::size_t f = t.find("*/", i + 2);
      i = f == std::string::npos ? t.size() : f + 2;
    } else if (t.compare(i, 2, "//") == 0 || (t[i] == '#' && (limpo.empty() || limpo.back() == '\n'))) {
      while (i < t.size() && t[i] != '\n') i += t[i] == '\\' && i + 1 < t.size() ? 2 : 1;
    } else {
      limpo += t[i++];
    }
  }
  std::string plano;
  std::vector<bool> transparente;  // per open brace: an extern "C" block
  int opacos = 0;
  for (std::size_t i = 0; i < limpo.size(); ++i) {
    const char c = limpo[i];
    if (c == '{') {
      const std::size_t p = plano.find_last_not_of(" \t\n");
      const bool ext = p != std::string::npos && p >= 9 && plano.compare(p - 9, 10, "extern \"C\"") == 0;
      if (ext && opacos == 0) plano.erase(p - 9);
      transparente.push_back(ext && opacos == 0);
      if (!transparente.back()) ++opacos;
      continue;
    }
    if (c == '}') {
      if (!transparente.empty()) {
        if (!transparente.back()) --opacos;
        transparente.pop_back();
      }
      continue;
    }
    if (opacos == 0) plano += c;
  }
  Nomes nomes;
  static const std::regex ponteiro(R"(\(\s*\*\s*([A-Za-z_]\w*)\s*\))"), funcao(R"(([A-Za-z_]\w*)\s*\()"),
      variavel(R"(([A-Za-z_]\w*)\s*(\[[^\]]*\]\s*)*$)");
  std::stringstream s(plano);
  for (std::string d; std::getline(s, d, ';');) {
    d = std::regex_replace(d, std::regex(R"(\s+)"), " ");
    std::smatch m;
    const bool externa = std::regex_search(d, std::regex(R"(^\s*extern\b)"));
    if (std::regex_search(d, std::regex(R"(^\s*(typedef|using|static)\b)"))) continue;
    if (externa && std::regex_search(d, m, ponteiro)) {
      nomes.insert(m[1]);
    } else if (d.find('(') != std::string::npos) {
      if (std::regex_search(d, m, funcao)) nomes.insert(m[1]);
    } else if (externa && std::regex_search(d, m, variavel)) {
      nomes.insert(m[1]);
    }
  }
  return nomes;
}

// The names of an export list (one a line, '#' comments).
Nomes listados(const std::string& lista) {
  Nomes nomes;
  std::stringstream s(le(lista));
  for (std::string l; std::getline(s, l);) {
    l = l.substr(0, l.find('#'));
    l.erase(std::remove_if(l.begin(), l.end(), [](unsigned char c) { return std::isspace(c) != 0; }), l.end());
    if (!l.empty()) nomes.insert(l);
  }
  return nomes;
}

Nomes nomes_de(const std::vector<std::string>& fontes) {
  Nomes n;
  for (const auto& f : fontes) {
    const Nomes d = f.ends_with(".h") ? declarados(f) : listados(f);
    EXPECT_FALSE(d.empty()) << f;
    n.insert(d.begin(), d.end());
  }
  return n;
}

// A plug-in: its deliverable name, the headers (.h) and export lists whose
// names it must resolve, and the names of those it does not carry.
struct Plugin {
  std::string nome;
  std::vector<std::string> fontes;
  Nomes fora = {};
};

const std::string kFrontend = "fiscal/core/frontend/frontend.h", kIyrcb = "fiscal/core/iyrcb/iyrcb.h",
                  kSat = "sat/ysat/ysat.h";
// The front end's entries that only the receipt-emulator build carries.
const Nomes kSoEmulador = {"ECFIF_AC1704_por_coo", "ECFIF_AC1704_por_data", "ECFIF_max_itens_anteriores"};
// The SAT wrappers' header says which wrappers lack which names: no wrapper
// has the extended sale, only the MFE ones the two MFE functions.
const Nomes kSatMfe = {"YSAT_EnvDadosVendaEstendido"};
const Nomes kSatSat = {"YSAT_EnvDadosVendaEstendido", "YSAT_ConsultarStatusOperacionalMFE",
                       "YSAT_ConfigurarInterfaceDeRedeMFE"};
const Nomes kSatSemUltima = {"YSAT_EnvDadosVendaEstendido", "YSAT_ConsultarStatusOperacionalMFE",
                             "YSAT_ConfigurarInterfaceDeRedeMFE", "YSAT_ConsultarUltimaSessaoFiscal"};
const Nomes kSatBematech = {"YSAT_EnvDadosVendaEstendido", "YSAT_ConsultarStatusOperacionalMFE",
                            "YSAT_ConfigurarInterfaceDeRedeMFE", "YSAT_ConsultarUltimaSessaoFiscal", "YSAT_le_info"};

const std::vector<Plugin>& plugins() {
  static const std::vector<Plugin> p = {
      {"fpvirtual", {kFrontend}, kSoEmulador},
      {"fpnative", {kFrontend, "fiscal/core/fpnative/fpnative.h"}, kSoEmulador},
      {"fpreceipt", {kFrontend}},
      {"fpbematech2", {"fiscal/drivers/bematech2/fpbematech2.h"}},
      {"fpepson2", {"fiscal/drivers/epson2/fpepson2.h"}},
      {"fpdaruma2", {"fiscal/drivers/daruma_framework/fpdaruma2.h"}},
      {"fpepson1", {"fiscal/drivers/epson1/fpepson1.h", "fiscal/drivers/epson1/fpepson1.exporta"}},
      {"fpbematechmfd",
       {"fiscal/drivers/bematech_mfd/fpbematechmfd.h", "fiscal/drivers/bematech_mfd/fpbematechmfd.exporta"}},
      {"fpsweda", {"fiscal/drivers/sweda/fpsweda.h", "fiscal/drivers/sweda/fpsweda.exporta"}},
      {"fpdaruma1", {"fiscal/drivers/daruma1/fpdaruma1.h", "fiscal/drivers/daruma1/fpdaruma1.exporta"}},
      {"rpedaruma", {kIyrcb}},
      {"rpeelgin", {kIyrcb}},
      {"rpeepson", {kIyrcb}},
      {"rpeesc", {kIyrcb}},
      {"rpeescpos", {kIyrcb}},
      {"rpeescsdk", {kIyrcb}},
      {"rpebematech", {kIyrcb}},
      {"rpeperto", {kIyrcb}},
      {"rpespool", {kIyrcb}},
      {"rpesuremark", {kIyrcb}},
      {"rpesweda300", {kIyrcb}},
      {"rpeswedasi", {kIyrcb}},
      {"archive", {"formats/archive/archive.h"}},
      {"amqp", {"net/amqp/yrabbit.h"}},
      {"sat_gertec_mfe", {kSat}, kSatMfe},
      {"sat_elgin_mfe", {kSat}, kSatMfe},
      {"sat_sweda_dual", {kSat}, kSatSat},
      {"sat_dimep2", {kSat}, kSatSat},
      {"sat_gertec2", {kSat}, kSatSat},
      {"sat_bematech", {kSat}, kSatBematech},
      {"sat_elgin2", {kSat}, kSatSat},
      {"sat_tanca", {kSat}, kSatSemUltima},
      {"sat_daruma", {kSat}, kSatSemUltima},
  };
  return p;
}

// Test names and messages show the plug-in's name.
void PrintTo(const Plugin& p, std::ostream* os) { *os << p.nome; }

std::string arquivo(const std::string& nome) { return "libyv" + nome + ".so.u64"; }

// True when the library itself defines the name (dlsym also finds names of
// the libraries it needs).
bool define(void* h, const char* nome) {
  void* p = dlsym(h, nome);
  if (p == nullptr) return false;
  Dl_info i{};
  link_map* m = nullptr;
  return dladdr(p, &i) != 0 && dlinfo(h, RTLD_DI_LINKMAP, &m) == 0 && m != nullptr && i.dli_fname != nullptr &&
         std::strcmp(i.dli_fname, m->l_name) == 0;
}

// Every plug-in the build makes has its row here: a new one cannot go
// untested.
TEST(Plugins, EveryPluginHasItsRow) {
  std::ifstream f(YV_DELIVERABLES);
  ASSERT_TRUE(f.good()) << YV_DELIVERABLES;
  Nomes tabela;
  for (const auto& p : plugins()) tabela.insert(p.nome);
  int n = 0;
  for (std::string l; std::getline(f, l);) {
    if (!l.ends_with("=plugin")) continue;
    ++n;
    const std::string nome = l.substr(0, l.find('='));
    EXPECT_TRUE(tabela.count(nome) == 1) << nome << " has no row";
  }
  EXPECT_EQ(n, static_cast<int>(plugins().size()));
}

// Each plug-in loaded by file name, alone in its test program as in a POS,
// resolves every name of its header and list.
class Carga : public ::testing::TestWithParam<Plugin> {};

TEST_P(Carga, EveryDeclaredNameResolves) {
  const Plugin& p = GetParam();
  yvtest::Library lib(arquivo(p.nome));
  ASSERT_TRUE(lib.loaded()) << dlerror();
  std::vector<std::string> faltam;
  for (const auto& n : nomes_de(p.fontes))
    if (p.fora.count(n) == 0 && !lib.has(n.c_str())) faltam.push_back(n);
  EXPECT_EQ(faltam, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Plugins, Carga, ::testing::ValuesIn(plugins()),
                         [](const ::testing::TestParamInfo<Plugin>& i) { return i.param.nome; });

// The fiscal-printer entries of the four makers' drivers built apart: the
// union of what they carry, less what each one lacks by its interface, is
// what each one defines; and it defines none of what it lacks. A name
// ending in '*' stands for every entry it begins.
class Entradas : public ::testing::TestWithParam<std::string> {};

TEST_P(Entradas, DriverLacksOnlyItsEntries) {
  const Nomes epson_lacks = {"ECFIF_AC1704_por_coo", "ECFIF_AC1704_por_data", "ECFIF_aponta_buffer_protocolo",
                             "ECFIF_aponta_maxtam_resposta", "ECFIF_aponta_retornado",
                             "ECFIF_aponta_tam_resposta_ecf", "ECFIF_aponta_tam_retorno",
                             "ECFIF_aponta_ultimo_comando", "ECFIF_desconto_item", "ECFIF_max_itens_anteriores",
                             "ECFIF_pode_arredondar", "ECFIF_tem_relger"};
  Nomes bematech_lacks = epson_lacks;
  bematech_lacks.erase("ECFIF_max_itens_anteriores");
  bematech_lacks.erase("ECFIF_tem_relger");
  bematech_lacks.insert({"ECFIF_binMF*", "ECFIF_c85_*", "ECFIF_forma_de_pagamento", "ECFIF_le_estado_do_ecf",
                         "ECFIF_registra_em_cnf", "ECFIF_veloc_serial"});
  Nomes sweda_lacks = bematech_lacks;
  sweda_lacks.erase("ECFIF_pode_arredondar");
  sweda_lacks.insert({"ECFCHQ_*", "ECFIF_fim_protocolo", "ECFIF_libera_memoria", "ECFIF_le_tributacao",
                      "ECFIF_imprime_barscanras", "ECFIF_permite_imprimir_barscanras", "ECFIF_mf_aborta_leitura",
                      "ECFIF_max_itens_anteriores", "ECFIF_buffer_protocolo", "ECFIF_maxtam_resposta",
                      "ECFIF_tam_resposta_ecf"});
  const std::map<std::string, Nomes> lacks = {
      {"fpdaruma2",
       {"ECFIF_binMF_por_crz", "ECFIF_binMF_por_data", "ECFIF_c85_mfd_em_disco", "ECFIF_c85_mfd_le_por_coo",
        "ECFIF_c85_mfd_le_por_data", "ECFIF_pode_arredondar", "ECFIF_veloc_serial"}},
      {"fpepson1", epson_lacks},
      {"fpbematechmfd", bematech_lacks},
      {"fpsweda", sweda_lacks},
  };
  const std::map<std::string, std::string> fontes = {
      {"fpdaruma2", "fiscal/drivers/daruma_framework/fpdaruma2.h"},
      {"fpepson1", "fiscal/drivers/epson1/fpepson1.exporta"},
      {"fpbematechmfd", "fiscal/drivers/bematech_mfd/fpbematechmfd.exporta"},
      {"fpsweda", "fiscal/drivers/sweda/fpsweda.exporta"},
  };
  auto falta = [](const Nomes& l, const std::string& n) {
    for (const auto& e : l)
      if (e.ends_with('*') ? n.starts_with(e.substr(0, e.size() - 1)) : n == e) return true;
    return false;
  };
  Nomes entradas;
  for (const auto& [d, f] : fontes)
    for (const auto& n : nomes_de({f}))
      if (n.starts_with("ECFIF_") || n.starts_with("ECFCHQ_")) entradas.insert(n);
  for (const auto& [d, l] : lacks)
    for (const auto& n : l)
      if (!n.ends_with('*')) entradas.insert(n);
  const std::string& d = GetParam();
  const Nomes& l = lacks.at(d);
  yvtest::Library lib(arquivo(d));
  ASSERT_TRUE(lib.loaded()) << dlerror();
  void* h = dlopen((yvtest::libdir() + "/" + arquivo(d)).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  std::vector<std::string> faltam, sobram;
  for (const auto& n : entradas) {
    const bool tem = define(h, n.c_str());
    if (falta(l, n) && tem) sobram.push_back(n);
    if (!falta(l, n) && !tem) faltam.push_back(n);
  }
  dlclose(h);
  EXPECT_EQ(faltam, std::vector<std::string>{}) << "entries missing";
  EXPECT_EQ(sobram, std::vector<std::string>{}) << "entries it should lack";
}

INSTANTIATE_TEST_SUITE_P(Plugins, Entradas, ::testing::Values("fpdaruma2", "fpepson1", "fpbematechmfd", "fpsweda"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace

// Every receipt emulator as the POS drives it, through the receipt-emulator driver over its maker's library stand-in (or its device file, or its spool): a call refused in the middle of a sale, a report or the day's service commands, or a call that takes a path or writes or removes a file, leaves no trace, the rest of the document printing and storing byte for byte what it does without the refused call and the working folder as it was right before it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "darumaframework_teste.hpp"
#include "emul_dia_teste.hpp"
#include "fakeclock.hpp"
#include "monoclock.hpp"
#include "fpreceipt.h"
#include "fpshared.h"
#include "frontend_recusa.hpp"
#include "recusa.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace fs = std::filesystem;

// The engine keeps the ticks a day took in its working memory: here they
// count the readings, so that a day stores the same bytes run after run
// (a wait still ends, its ticks going by as it polls).
extern "C" __attribute__((visibility("default"))) int64_t RTCLOCK_ticks(void) {
  static int64_t lidos = 0;
  return ++lidos;
}

namespace {

// What the printer got: a maker's library stand-in's journal of calls, the
// bytes of the raw ESC/POS device file or the spool files.
struct Saida {
  std::function<void()> limpa;
  std::function<std::string()> texto;
};

constexpr const char* kDispositivo = "LP0.BIN";

Saida saida(const std::string& fornecedor, const std::vector<std::pair<const char*, const char*>>& roteiro) {
  if (fornecedor == "libDarumaFramework.so") {
    auto f = std::make_shared<darumaframework::Roteiro>();
    return {[f, roteiro] {
              f->limpa();
              for (const auto& [k, v] : roteiro) f->define(k, v);
            },
            [f] { return f->texto(); }};
  }
  if (fornecedor == "dispositivo") return {[] { yvtest::write_file(kDispositivo, ""); }, [] { return yvtest::read_file(kDispositivo); }};
  if (fornecedor == "spool")
    return {[] {}, [] { return yvtest::read_file("ecf/Q47Q0001.XXX"); }};
  auto r = std::make_shared<tecladosusb::Roteiro>(fornecedor);
  return {[r, roteiro] {
            r->limpa();
            for (const auto& [k, v] : roteiro) r->define(k, v);
          },
          [r] { return r->texto(); }};
}

struct Familia {
  const char* nome;
  const char* biblioteca;  // the BIBLIOTECA word of "FPRECEIPT.CFG"
  const char* fornecedor;  // the maker's library, "dispositivo" or "spool"
  const char* opcoes;      // "EMUL.INI"
  int porta;
  std::vector<std::pair<const char*, const char*>> roteiro;  // the stand-in's script
  // Barcodes printed as text blocks whatever their type holds (the spool
  // for an outside program): only the fields of the command set refuse.
  bool barras_em_texto = false;
  // The calls the receipt-emulator driver refuses itself, with nothing sent
  // whichever library it loaded: made on one family.
  bool do_driver = false;
  // Calls only this printer refuses, in the report.
  std::vector<std::pair<const char*, std::pair<int, int>>> barras_proprias = {};
};

void PrintTo(const Familia& f, std::ostream* os) { *os << f.nome; }

const Familia kFamilias[] = {
    {"Suremark", "rpesuremark", "libtgcssuremark.so", "", 0, {}, false, true},
    {"Elgin", "rpeelgin", "libE1_Impressora.so.01", "FW_MODELO_IMPRESSORA=0\n", 2, {}},
    {"Sweda300", "rpesweda300", "libSWSIM.so", "", 0, {{"SI300_rConsultaStatusImpressora.4", "1"}}},
    {"SwedaSi", "rpeswedasi", "libSI.so", "", 0, {{"SI300_rConsultaStatusImpressora.4", "1"}}},
    {"Epson", "rpeepson", "libInterfaceEpsonNF.so.1", "", 3, {}},
    {"Daruma", "rpedaruma", "libDarumaFramework.so", "FW_MODELO_IMPRESSORA=1\n", 0,
     {{"rConsultaStatusImpressora_DUAL_DarumaFramework.saida", "1"}}},
    {"Mp2032", "rpebematech", "libmp2032.so", "FW_MODELO_IMPRESSORA=5\n", 2, {}},
    {"EscSdk", "rpeescsdk", "libescsdk-v1.2.3.so", "", 4, {}},
    {"Esc", "rpeesc", "libesc.so.1", "", 5, {}},
    {"Perto", "rpeperto", "libPertoReceiptPrinter.so.1", "", 0, {}},
    {"Escpos", "rpeescpos", "dispositivo", "FW_PORTA_USB\nFW_LINUX_DEVICE=LP0.BIN\n", 0, {}},
    {"Spool", "rpespool", "spool", "", 0, {}, true, false},
    // The ESC/POS self-checkout prints EAN-13 and ITF of at most 30 digits.
    {"EscposAutoatendimento", "rpeescpos", "dispositivo", "FW_PORTA_USB\nFW_LINUX_DEVICE=LP0.BIN\nFW_MODELO_IMPRESSORA=2\n",
     0, {}, false, false, {{"ITF 31 digits", {6, 31}}, {"Code 39 as an ITF, letters", {3, 0}}}},
};

// The state folder as the next command finds it: every file, by name.
std::string estado() {
  std::vector<fs::path> v;
  for (const auto& e : fs::recursive_directory_iterator("ecf"))
    if (e.is_regular_file()) v.push_back(e.path());
  std::sort(v.begin(), v.end());
  std::string s;
  for (const auto& p : v) s += p.string() + "=" + yvtest::read_file(p.string()) + "\n";
  return s;
}

int colunas() {
  (void)ECFIF_pega_configuracao();
  return ECFIF_cfg.colunas;
}

std::string linha(const std::string& esquerda, const std::string& valor, char codigo = ' ', char ultimo = ' ') {
  return emul_teste::linha(colunas(), esquerda, valor, codigo, ultimo);
}

int item(const std::string& nome, const std::string& valor) {
  return ECFIF_registra(linha("0001 " + nome + " T18.00%", valor, 'T', '#').c_str());
}

int servico(const std::string& t) { return ECFIF_exec_argum(ECFIF_SERVICO, t.c_str()); }

using recusa::Passo;
using recusa::Recusada;

class EmulRecusa : public ::testing::TestWithParam<Familia> {
 protected:
  void TearDown() override { yvtest::acelera_monotonico(1); }
  void SetUp() override {
    const Familia& f = GetParam();
    // The adapters' waits (a printer's start, a notice) go by fast.
    yvtest::acelera_monotonico(50);
    raiz_ = fs::current_path();
    saida_ = saida(f.fornecedor, f.roteiro);
    // One state folder made by the set-up tool, copied afresh for every run.
    fs::create_directory("modelo");
    ASSERT_EQ(::chdir("modelo"), 0);
    yvtest::write_file("FPRECEIPT.CFG", std::string("BIBLIOTECA=") + f.biblioteca + "\n");
    yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
    yvtest::write_file("EMUL.INI", f.opcoes);
    yvtest::write_file("prog.txt", "T1=18,00\nP1=|DINHEIRO\nP2=|CHEQUE\n");
    const std::string cmd = std::string(FPSETUP_EXE) +
                            " ecf ECF=0001 FABRICACAO=1234567A \"CABECALHO1=LOJA DE TESTE\" PROGRAMACAO=prog.txt"
                            " > setup.txt 2>&1";
    const int r = std::system(cmd.c_str());
    ASSERT_EQ(::chdir(raiz_.c_str()), 0);
    ASSERT_EQ(r, 0) << yvtest::read_file("modelo/setup.txt");
    // Loaded here, never called: every run's driver finds it loaded as it
    // was, and the runs do not each pay for the loading.
    biblioteca_ = std::make_unique<yvtest::Library>(std::string("libyv") + f.biblioteca + ".so.u64");
    ASSERT_TRUE(biblioteca_->loaded());
  }

  // A day on its own copy of the state folder, the clock still: what it
  // prints and stores is the same run after run.
  recusa::Dia dia(const std::string& nome, std::vector<Passo> passos, std::size_t depois_de,
                  std::vector<Recusada> recusadas) {
    recusa::Dia d;
    d.nome = std::string(GetParam().nome) + " " + nome;
    d.prepara = [this] {
      const fs::path corrida = raiz_ / "corrida";
      fs::remove_all(corrida);
      fs::copy(raiz_ / "modelo", corrida, fs::copy_options::recursive);
      (void)::chdir(corrida.c_str());
      yvtest::fakeclock_set(17, 12, 2026, 10, 0, 0);
      ECFIF_porta_serial = GetParam().porta;
      saida_.limpa();
    };
    passos.insert(passos.begin(), {{"modo", [] { return servico("%2"); }},
                                   {"abre", [] { return ECFIF_abre(); }},
                                   {"corta", [] { return ECFIF_espaceja(0); }}});
    d.passos = std::move(passos);
    d.depois_de = depois_de + 3;
    d.recusadas = std::move(recusadas);
    d.enviado = [this] { return saida_.texto(); };
    d.bloco = estado;
    return d;
  }

  fs::path raiz_;
  Saida saida_;
  std::unique_ptr<yvtest::Library> biblioteca_;
};

// A sale with its first item in: amounts past their width or with a letter,
// texts that are no line, positions and indexes out of range, counts of a
// feed that are not two digits.
std::vector<Recusada> recusadas_venda(const Familia& f) {
  std::vector<Recusada> v = {
      {"registra 12 digits", [] { return item("ARROZ", "1.234.567.890,12"); }},
      {"registra letter", [] { return item("ARROZ", "1A,00"); }},
      {"registra empty", [] { return ECFIF_registra(""); }},
      {"registra null", [] { return ECFIF_registra(nullptr); }},
      {"registra short line", [] { return ECFIF_registra("0001 ARROZ 10,00"); }},
      {"desconta letter", [] { return ECFIF_desconta(linha("", "1A,00").c_str()); }},
      {"desconta 12 digits", [] { return ECFIF_desconta(linha("", "1.234.567.890,12").c_str()); }},
      {"desc_item_pos 12 digits", [] { return ECFIF_desc_item_pos(1, "1.234.567.890,12"); }},
      {"descritivo 5", [] { return ECFIF_descritivo(5, "X"); }},
      {"0x55 one digit", [] { return ECFIF_exec_argum(0x55, "1"); }},
      {"0x55 letter", [] { return ECFIF_exec_argum(0x55, "x1"); }},
      {"0x55 three digits", [] { return ECFIF_exec_argum(0x55, "123"); }},
      {"le_forma_de_pagamento 20", [] { char n[17]; return ECFIF_le_forma_de_pagamento(20, n); }},
      {"le_cnf -1", [] { char n[18]; return ECFIF_le_cnf(-1, n); }},
  };
  if (!f.do_driver) return v;
  const std::vector<Recusada> driver = {
      {"canc_item 10000", [] { return ECFIF_canc_item(10000, ""); }},
      {"canc_item -1", [] { return ECFIF_canc_item(-1, ""); }},
      {"desc_item_pos 0", [] { return ECFIF_desc_item_pos(0, "1,00"); }},
      {"descritivo -1", [] { return ECFIF_descritivo(-1, "X"); }},
      {"espaceja 100", [] { return ECFIF_espaceja(100); }},
      {"espaceja -1", [] { return ECFIF_espaceja(-1); }},
      {"le_dados 10000", [] { return ECFIF_le_dados(10000, 2); }},
      {"inicia_cnf 100", [] { return ECFIF_inicia_cnf(100); }},
  };
  v.insert(v.end(), driver.begin(), driver.end());
  return v;
}

// A sale whose total is out, before its payments: payments and change
// whose amount or form does not fit.
std::vector<Recusada> recusadas_pagamento() {
  return {
      {"pagamento 15 before the comma", [] { return ECFIF_pagamento(linha("01", "123.456.789.012.345,67").c_str()); }},
      {"pagamento letter", [] { return ECFIF_pagamento(linha("01", "2A,00").c_str()); }},
      {"pagamento form 99", [] { return ECFIF_pagamento(linha("99", "20,00").c_str()); }},
      {"pagamento form letter", [] { return ECFIF_pagamento(linha("0A", "20,00").c_str()); }},
  };
}

// The sale paid beyond its total: a change whose amount is not the one due.
std::vector<Recusada> recusadas_troco() {
  return {
      {"troco letter", [] { return ECFIF_troco(linha("TROCO", "2A,50").c_str()); }},
      {"troco 15 before the comma", [] { return ECFIF_troco(linha("TROCO", "123.456.789.012.345,67").c_str()); }},
  };
}

// A report open: barcodes, QR codes and command strings whose type, data
// or buffer position do not fit, feeds and line blocks without their count.
std::vector<Recusada> recusadas_relatorio(const Familia& f) {
  const bool barras_em_texto = f.barras_em_texto;
  std::vector<Recusada> v = {
      {"0x79 position 5000", [] { return ECFIF_exec_argum(0x79, "5000X"); }},
      {"0x79 letter in the position", [] { return ECFIF_exec_argum(0x79, "00A0X"); }},
      {"0x55 empty", [] { return ECFIF_exec_argum(0x55, ""); }},
  };
  if (f.do_driver) {
    const std::vector<Recusada> driver = {
        {"barcode type 100", [] { return ECFIF_imprime_barscanras(100, "7891234567895", nullptr); }},
        {"barcode type -1", [] { return ECFIF_imprime_barscanras(-1, "7891234567895", nullptr); }},
        {"barcode 61 characters", [] { return ECFIF_imprime_barscanras(4, std::string(61, '7').c_str(), nullptr); }},
        {"cmd_string 10000", [] { return ECFIF_cmd_string(10000, "X"); }},
        {"cmd_string -1", [] { return ECFIF_cmd_string(-1, "X"); }},
        {"linha_marcacao 100", [] { return ECFIF_linha_marcacao(100); }},
    };
    v.insert(v.end(), driver.begin(), driver.end());
  }
  if (barras_em_texto) return v;
  const std::vector<Recusada> barras = {
      {"barcode EAN-13 letter", [] { return ECFIF_imprime_barscanras(2, "789123456789A", nullptr); }},
      {"barcode EAN-13 14 digits", [] { return ECFIF_imprime_barscanras(2, "78912345678951", nullptr); }},
      {"barcode type 9", [] { return ECFIF_exec_argum(0x77, "097891234567895"); }},
      {"barcode past the line", [] { return ECFIF_exec_argum(0x77, ("04" + std::string(59, '1')).c_str()); }},
  };
  v.insert(v.end(), barras.begin(), barras.end());
  // A type and a length of digits (0: two letters).
  for (const auto& [nome, c] : f.barras_proprias) {
    const std::string dados = c.second > 0 ? std::string(static_cast<size_t>(c.second), '1') : "AB";
    v.push_back({nome, [tipo = c.first, dados] { return ECFIF_imprime_barscanras(tipo, dados.c_str(), nullptr); }});
  }
  return v;
}

// Between documents: an ECF number or COO that does not fit.
std::vector<Recusada> recusadas_servico() {
  return {
      {"ECF number 3 digits", [] { return servico("%501123"); }},
      {"ECF number 5 digits", [] { return servico("%50112345"); }},
      {"ECF number letter", [] { return servico("%5011A34"); }},
      {"COO empty", [] { return servico("%523"); }},
      {"COO 7 digits", [] { return servico("%5231234567"); }},
      {"COO letter", [] { return servico("%52312A"); }},
  };
}

// Between documents, an earlier state report to a file in the working
// folder and exchange files waiting: the report to paths that name no file
// it can write, the service texts the driver refuses, with the report of
// "%2" in the folder. On one family also the calls that take a path or
// write or remove a file which the driver answers itself, the same whatever
// library it loaded (the receipt-emulator build's legal MFD files among
// them), and the printed readings by a range, which the engine refuses.
// The driver's exports, linked into this program.
void* do_processo(const char* nome) { return dlsym(RTLD_DEFAULT, nome); }

std::vector<Recusada> recusadas_arquivos(const Familia& f) {
  namespace fr = frontend_recusa;
  const fr::Resolve r = do_processo;
  std::vector<Recusada> v = fr::relatorio_em_disco(r);
  for (const char* t : {"%61", "%9", "%"}) v.push_back({std::string("service ") + t, [t] { return servico(t); }});
  v.push_back({"service null", [] { return ECFIF_exec_argum(ECFIF_SERVICO, nullptr); }});
  if (!f.do_driver) return v;
  // The downloads of every build are the simulated printer's too, whose
  // days take them through every value; this build's own legal MFD files
  // through every value here.
  const std::vector<fr::Baixa> proprias = {{"ECFIF_AC1704_por_coo", false}, {"ECFIF_AC1704_por_data", true}};
  for (auto lista : {fr::leituras(r), fr::outras_fixas(r), fr::troca(r), fr::baixas_em_arquivo(r, fr::baixas(), true),
                     fr::baixas_em_arquivo(r, proprias)})
    for (auto& c : lista) v.push_back(std::move(c));
  return v;
}

std::vector<Passo> resto_da_venda() {
  return {{"item 2", [] { return item("FEIJAO", "7,50"); }},
          {"total", [] { return ECFIF_imprime_total(""); }},
          {"pagamento", [] { return ECFIF_pagamento(linha("01", "20,00").c_str()); }},
          {"troco", [] { return ECFIF_troco(""); }},
          {"fim", [] { return ECFIF_fim_venda(); }},
          {"corta", [] { return ECFIF_espaceja(0); }}};
}

TEST_P(EmulRecusa, ARefusedCallLeavesNoTrace) {
  std::vector<Passo> venda = {{"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                              {"item", [] { return item("ARROZ", "10,00"); }}};
  for (auto& p : resto_da_venda()) venda.push_back(std::move(p));

  std::vector<Passo> pagamento = {{"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                                  {"item", [] { return item("ARROZ", "10,00"); }}};
  for (auto& p : resto_da_venda()) pagamento.push_back(std::move(p));

  // Paid 20,00 of 17,50: the change of 2,50 is due.
  std::vector<Passo> troco = {{"inicio_venda", [] { return ECFIF_inicio_venda(); }},
                              {"item", [] { return item("ARROZ", "10,00"); }}};
  for (auto& p : resto_da_venda()) troco.push_back(std::move(p));

  std::vector<Passo> relatorio = {{"abre_relatorio", [] { return ECFIF_abre_relatorio(); }},
                                  {"linha", [] { return ECFIF_imprime_linha("PRIMEIRA"); }},
                                  {"linha 2", [] { return ECFIF_imprime_linha("SEGUNDA"); }},
                                  {"fim_relat", [] { return ECFIF_fim_relat(); }},
                                  {"corta", [] { return ECFIF_espaceja(0); }}};

  // The COO and the ECF number print in the header and the footer.
  std::vector<Passo> servicos = {{"abre_relatorio", [] { return ECFIF_abre_relatorio(); }},
                                 {"fim_relat", [] { return ECFIF_fim_relat(); }},
                                 {"corta", [] { return ECFIF_espaceja(0); }}};

  std::vector<Passo> arquivos = {frontend_recusa::passo_relatorio(do_processo),
                                 {"abre_relatorio", [] { return ECFIF_abre_relatorio(); }},
                                 {"fim_relat", [] { return ECFIF_fim_relat(); }},
                                 {"corta", [] { return ECFIF_espaceja(0); }}};
  recusa::Dia dia_arquivos = dia("files", std::move(arquivos), 1, recusadas_arquivos(GetParam()));
  dia_arquivos.prepara = [p = dia_arquivos.prepara] {
    p();
    frontend_recusa::prepara_pastas(do_processo);
  };

  const std::vector<recusa::Dia> dias = {dia("sale", std::move(venda), 2, recusadas_venda(GetParam())),
                                         dia("payment", std::move(pagamento), 4, recusadas_pagamento()),
                                         dia("change", std::move(troco), 5, recusadas_troco()),
                                         dia("report", std::move(relatorio), 2, recusadas_relatorio(GetParam())),
                                         dia("service", std::move(servicos), 0, recusadas_servico()),
                                         std::move(dia_arquivos)};
  const recusa::Relatorio r = recusa::roda(dias);
  EXPECT_EQ(r.dias, 6);
  const Familia& f = GetParam();
  // The files day: 6 report paths and 4 service texts; on the driver's
  // family 14 readings, 8 fixed answers, 22 exchange calls, 5 downloads of
  // one value and 2 legal files of 8 values each.
  EXPECT_EQ(r.recusadas, (f.barras_em_texto ? 29 : 33) + 10 + (f.do_driver ? 14 + 14 + 8 + 22 + 5 + 2 * 8 : 0) +
                             static_cast<int>(f.barras_proprias.size()));
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
}

INSTANTIATE_TEST_SUITE_P(Familias, EmulRecusa, ::testing::ValuesIn(kFamilias),
                         [](const ::testing::TestParamInfo<Familia>& i) { return std::string(i.param.nome); });

}  // namespace

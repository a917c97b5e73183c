// The simulated printer loaded by path, as a POS loads it, through the
// refused-call rig: in the middle of a sale, of its payment and of a report,
// every call that takes an amount, quantity, code, index or text is made
// with values its field refuses, and between documents every call that
// takes a path or writes or removes a file; the rest of the day must go as
// the day without it: the same codes, the same commands sent to the engine
// after it, the same working memory on disk, and the working folder as it
// was right before the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakeclock.hpp"
#include "frontend_recusa.hpp"
#include "recusa.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;

std::string linha(const char* texto, const char* valor, char codigo, char fim) {
  char b[80];
  std::snprintf(b, sizeof b, "%-40s%13s %c%c", texto, valor, codigo, fim);
  return b;
}

class Driver {
 public:
  Driver() : lib_(std::make_unique<yvtest::Library>("libyvfpvirtual.so.u64")) {}
  bool carregado() const { return lib_->loaded(); }
  template <typename F>
  F f(const char* nome) const {
    return lib_->sym<F>(nome);
  }
  int op(const char* nome) const { return f<int (*)()>(nome)(); }
  int exec(int codigo, const char* texto) const { return f<int (*)(int, const char*)>("ECFIF_exec_argum")(codigo, texto); }
  int texto(const char* nome, const char* t) const { return f<int (*)(const char*)>(nome)(t); }
  int numero_texto(const char* nome, int n, const char* t) const { return f<int (*)(int, const char*)>(nome)(n, t); }
  int numero(const char* nome, int n) const { return f<int (*)(int)>(nome)(n); }

 private:
  std::unique_ptr<yvtest::Library> lib_;
};

// Commands as the front end sent them: the command lines of its log (each
// logged before it is sent, free text in clear), without their time codes.
std::string enviados() {
  std::string r;
  if (!fs::exists("base/LOG_ECF")) return r;
  const std::string log = yvtest::read_folder("base/LOG_ECF");
  std::size_t ini = 0;
  for (std::size_t fim; (fim = log.find("\r\n", ini)) != std::string::npos; ini = fim + 2) {
    const std::string l = log.substr(ini, fim - ini);
    const std::size_t a = l.find(' ');
    const std::size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
    if (b == std::string::npos) continue;
    const std::string texto = l.substr(b + 1);
    if (texto.size() > 1 && texto[0] == 'x' && texto.back() == '>') r += texto + "\n";
  }
  return r;
}

class FpvirtualRecusa : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
    yvtest::write_file("prog.txt", "P01=|DINHEIRO\nT01=18,00\nC01=+RECEBIMENTO\nC02=-SANGRIA\n");
    const std::string cmd = std::string(FPSETUP_EXE) +
                            " modelo ECF=0001 FABRICACAO=1234567A \"CABECALHO1=LOJA DE TESTE\" MARCA=YELVANE"
                            " PROGRAMACAO=prog.txt > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    yvtest::log_base_here();
    ASSERT_TRUE(d.carregado());
  }

  // A fresh printer each run: the folder as set up, the clock at a fixed
  // moment (the working memory keeps times), the log from nothing.
  void prepara() const {
    fs::remove_all("ecf");
    fs::copy("modelo", "ecf", fs::copy_options::recursive);
    fs::remove_all("base/LOG_ECF");
    yvtest::fakeclock_set(20, 12, 2026, 10, 0, 0);
    *d.f<uint8_t*>("FPLOG_modo") = 0x23;
    ASSERT_EQ(d.exec(27, "%1"), 0);
  }

  recusa::Dia dia(const std::string& nome) const {
    recusa::Dia x;
    x.nome = nome;
    x.prepara = [this] { prepara(); };
    x.enviado = enviados;
    // The driver keeps no persistent block: what a later call uses is the
    // printer's working memory, but for the times it keeps in ticks of the
    // real clock (day start, X or Z, sales, sale start), which no run
    // repeats to the tick.
    x.bloco = [] {
      std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
      for (const auto& [de, ate] : {std::pair{2430, 2450}, std::pair{2458, 2462}})
        for (int i = de; i < ate && i < static_cast<int>(mt.size()); ++i) mt[static_cast<std::size_t>(i)] = 0;
      return mt;
    };
    return x;
  }

  // Calls refused wherever they are made: numbers past their digits,
  // indexes past their tables, codes past their byte.
  void recusas_de_campo(recusa::Dia& x) const {
    const Driver* p = &d;
    auto r = [&x](std::string nome, std::function<int()> faz) { x.recusadas.push_back({std::move(nome), std::move(faz)}); };
    r("exec_argum 0x131", [p] { return p->exec(0x131, nullptr); });
    r("exec_argum 0x10030", [p] { return p->exec(0x10030, nullptr); });
    r("exec_argum -1", [p] { return p->exec(-1, "x"); });
    r("espaceja 100", [p] { return p->numero("ECFIF_espaceja", 100); });
    r("espaceja -1", [p] { return p->numero("ECFIF_espaceja", -1); });
    r("exec 0x55 \"1\"", [p] { return p->exec(0x55, "1"); });
    r("linha_marcacao 100", [p] { return p->numero("ECFIF_linha_marcacao", 100); });
    r("inicia_cnf 100", [p] { return p->numero("ECFIF_inicia_cnf", 100); });
    r("inicia_cnf -1", [p] { return p->numero("ECFIF_inicia_cnf", -1); });
    r("le_dados 10000", [p] { return p->f<int (*)(int, int)>("ECFIF_le_dados")(10000, 1); });
    r("le_dados length 100", [p] { return p->f<int (*)(int, int)>("ECFIF_le_dados")(0, 100); });
    r("configura_avulso a 10000",
      [p] { return p->f<int (*)(int, int, int, int)>("ECFIF_configura_avulso")(0, 10000, 0, 0); });
    r("configura_avulso c -1", [p] { return p->f<int (*)(int, int, int, int)>("ECFIF_configura_avulso")(0, 0, 0, -1); });
    r("texto_avulso 10000", [p] { return p->numero_texto("ECFIF_texto_avulso", 10000, "X"); });
    r("canc_item -1", [p] { return p->numero_texto("ECFIF_canc_item", -1, ""); });
    r("canc_item 10000", [p] { return p->numero_texto("ECFIF_canc_item", 10000, ""); });
    r("descritivo 5", [p] { return p->numero_texto("ECFIF_descritivo", 5, "LINHA"); });
    r("publicit 100", [p] { return p->numero_texto("ECFIF_publicit", 100, "LINHA"); });
    r("desc_item_pos 0", [p] { return p->numero_texto("ECFIF_desc_item_pos", 0, "1,00"); });
    r("le_forma_de_pagamento 20", [p] {
      char n[17] = {};
      return p->f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento")(20, n);
    });
    r("le_cnf -1", [p] {
      char n[18] = {};
      return p->f<int (*)(int, char*)>("ECFIF_le_cnf")(-1, n);
    });
    r("imprime_barscanras type 100",
      [p] { return p->f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras")(100, "123", nullptr); });
    r("imprime_barscanras 61 characters", [p] {
      return p->f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras")(2, std::string(61, '1').c_str(),
                                                                                        nullptr);
    });
    r("imprime_qrcode 10001 characters", [p] { return p->texto("ECFIF_imprime_qrcode", std::string(10001, 'Q').c_str()); });
    // Past the engine's transfer buffer (positions 0-4999): refused by the
    // engine at the piece that does not fit, after the pieces before it.
    r("imprime_qrcode 5001 characters", [p] { return p->texto("ECFIF_imprime_qrcode", std::string(5001, 'Q').c_str()); });
    r("cmd_string 5001 characters", [p] { return p->numero_texto("ECFIF_cmd_string", 1, std::string(5001, 'C').c_str()); });
    r("canc_item 50", [p] { return p->numero_texto("ECFIF_canc_item", 50, ""); });
    r("cmd_string 10000", [p] { return p->numero_texto("ECFIF_cmd_string", 10000, "X"); });
    r("suporta_cmd_string -1", [p] { return p->numero("ECFIF_suporta_cmd_string", -1); });
    r("clock 99999999999999", [p] { return p->exec(0x63, "99999999999999"); });
    r("clock 30 February", [p] { return p->exec(0x63, "30022026100000"); });
    r("text of 76 characters", [p] { return p->texto("ECFIF_consiste_linha", std::string(76, 'L').c_str()); });
  }

  Driver d;
};

TEST_F(FpvirtualRecusa, ARefusedCallChangesNothingALaterCallUses) {
  const Driver* p = &d;
  const std::string pao = linha("PAO", "2,50", 'F', '#');
  const std::string sal = linha("SAL", "1,50", 'I', '#');
  const std::string pagamento = linha("01", "10,00", ' ', ' ');
  auto item = [p](const std::string& l) { return [p, l] { return p->texto("ECFIF_registra", l.c_str()); }; };

  recusa::Dia venda = dia("sale");
  venda.passos = {{"abre", [p] { return p->op("ECFIF_abre"); }},
                  {"inicio_venda", [p] { return p->op("ECFIF_inicio_venda"); }},
                  {"registra PAO", item(pao)},
                  {"registra SAL", item(sal)},
                  {"imprime_total", [p] { return p->texto("ECFIF_imprime_total", ""); }},
                  {"pagamento", [p, pagamento] { return p->texto("ECFIF_pagamento", pagamento.c_str()); }},
                  {"troco", [p] { return p->texto("ECFIF_troco", ""); }},
                  {"fim_venda", [p] { return p->op("ECFIF_fim_venda"); }}};
  venda.depois_de = 3;
  recusas_de_campo(venda);
  for (const char* valor : {"123456789012", "1A,00", "", "-1,00", "1,2,3", "1,000"})
    venda.recusadas.push_back({std::string("registra amount \"") + valor + "\"", item(linha("LEITE", valor, 'F', '#'))});
  venda.recusadas.push_back({"registra null", [p] { return p->texto("ECFIF_registra", nullptr); }});
  for (const char* nome : {"ECFIF_desconta", "ECFIF_desc_subtot"})
    for (const char* valor : {"123456789012", "1A,00", "-0,50", ""}) {
      const std::string l = linha("DESCONTO", valor, ' ', ' ');
      venda.recusadas.push_back({std::string(nome) + " \"" + valor + "\"", [p, nome, l] { return p->texto(nome, l.c_str()); }});
    }
  venda.recusadas.push_back({"X_traz_evento -1", [p] {
                               unsigned char cfg[100] = {}, ev[238];
                               return p->f<int (*)(int, void*, const void*)>("ECFIF_X_traz_evento")(-1, ev, cfg);
                             }});
  venda.recusadas.push_back({"X_traz_usuario 100", [p] {
                               unsigned char cfg[100] = {}, u[280];
                               return p->f<int (*)(int, void*, const void*)>("ECFIF_X_traz_usuario")(100, u, cfg);
                             }});
  venda.recusadas.push_back(
      {"imprime_expandido 76 characters", [p] { return p->texto("ECFIF_imprime_expandido", std::string(76, 'E').c_str()); }});

  // The payment, after the total.
  recusa::Dia pago = dia("payment");
  pago.passos = venda.passos;
  pago.depois_de = 5;
  for (const char* valor : {"12345678901234567", "1A,00", "", "-10,00"}) {
    const std::string l = linha("01", valor, ' ', ' ');
    pago.recusadas.push_back({std::string("pagamento \"") + valor + "\"",
                              [p, l] { return p->texto("ECFIF_pagamento", l.c_str()); }});
  }
  pago.recusadas.push_back({"pagamento form 99", [p] {
                              return p->texto("ECFIF_pagamento", linha("99", "10,00", ' ', ' ').c_str());
                            }});

  // A report with its lines.
  recusa::Dia relatorio = dia("report");
  relatorio.passos = {{"abre", [p] { return p->op("ECFIF_abre"); }},
                      {"abre_relatorio", [p] { return p->op("ECFIF_abre_relatorio"); }},
                      {"imprime_linha", [p] { return p->texto("ECFIF_imprime_linha", "LINHA 1"); }},
                      {"imprime_linha", [p] { return p->texto("ECFIF_imprime_linha", "LINHA 2"); }},
                      {"fim_relat", [p] { return p->op("ECFIF_fim_relat"); }}};
  relatorio.depois_de = 3;
  recusas_de_campo(relatorio);
  relatorio.recusadas.push_back(
      {"imprime_linha 76 characters", [p] { return p->texto("ECFIF_imprime_linha", std::string(76, 'L').c_str()); }});

  // A non-fiscal document (a receipt of the programmed type 1), with its item.
  recusa::Dia cnf = dia("non-fiscal document");
  cnf.passos = {{"abre", [p] { return p->op("ECFIF_abre"); }},
                {"inicia_cnf 1", [p] { return p->numero("ECFIF_inicia_cnf", 1); }},
                {"registra 5,00", item(linha("RECEBIMENTO", "5,00", ' ', ' '))},
                {"imprime_total", [p] { return p->texto("ECFIF_imprime_total", ""); }},
                {"pagamento", [p, pagamento] { return p->texto("ECFIF_pagamento", pagamento.c_str()); }},
                {"fim_cnf", [p] { return p->op("ECFIF_fim_cnf"); }}};
  cnf.depois_de = 2;
  recusas_de_campo(cnf);
  for (const char* valor : {"123456789012", "1A,00", "", "-5,00"})
    cnf.recusadas.push_back({std::string("registra amount \"") + valor + "\"", item(linha("RECEBIMENTO", valor, ' ', ' '))});

  // Between documents, after an earlier state report to a file, with
  // exchange files waiting: every call that takes a path or writes or
  // removes a file.
  const frontend_recusa::Resolve resolve = [p](const char* nome) { return p->f<void*>(nome); };
  recusa::Dia arquivos = dia("files");
  arquivos.prepara = [this, resolve] {
    prepara();
    frontend_recusa::prepara_pastas(resolve);
  };
  arquivos.passos = {{"abre", [p] { return p->op("ECFIF_abre"); }},
                     frontend_recusa::passo_relatorio(resolve),
                     {"abre_relatorio", [p] { return p->op("ECFIF_abre_relatorio"); }},
                     {"imprime_linha", [p] { return p->texto("ECFIF_imprime_linha", "LINHA 1"); }},
                     {"fim_relat", [p] { return p->op("ECFIF_fim_relat"); }}};
  arquivos.depois_de = 2;
  // The special codes this printer does not take, with the state report of
  // "%1" in the working folder.
  for (const char* t : {"%2", "%3", "%5011234", "%60", "%9", "%"})
    arquivos.recusadas.push_back({std::string("service ") + t, [p, t] { return p->exec(27, t); }});
  arquivos.recusadas.push_back({"service null", [p] { return p->exec(27, nullptr); }});
  for (auto* lista : {&frontend_recusa::relatorio_em_disco, &frontend_recusa::leituras, &frontend_recusa::outras_fixas,
                      &frontend_recusa::troca})
    for (auto& c : (*lista)(resolve)) arquivos.recusadas.push_back(std::move(c));
  for (auto& c : frontend_recusa::baixas_em_arquivo(resolve, frontend_recusa::baixas()))
    arquivos.recusadas.push_back(std::move(c));

  const recusa::Relatorio r = recusa::roda({venda, pago, relatorio, cnf, arquivos});
  yvtest::fakeclock_clear();
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.dias, 5) << r.texto();
  // The files day: 7 service texts, 6 report paths, 14 readings, 8 fixed
  // answers, 22 exchange calls and 5 downloads of 8 values each.
  EXPECT_EQ(r.recusadas, 124 + 7 + 6 + 14 + 8 + 22 + 5 * 8) << r.texto();
}

}  // namespace

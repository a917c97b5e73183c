// Every reading of the Bematech driver held to "read whole or not at all":
// the driver loaded by file name over the stand-in of the maker's library,
// each reading run with its clean answers and with every numeric field of
// them mutated (a letter, short, long, empty, blank, a date out of range),
// each run in a child of the test so that it starts from the same driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"
#include "mutacao.hpp"
#include "quadro2_rigs_teste.hpp"

namespace {

using bematech2_teste::Bematech;
using mutacao::Campo;
using mutacao::data;
using mutacao::digitos;
using mutacao::variavel;

// The partial totalisers as the printer lays them: 16 tax totals of 14
// digits side by side, then fields of 14 digits each after a comma.
std::string parciais() {
  // Offsets used by the readings below rest on this layout. Total p starts at 14 * p, so total 15
  // is at 210 and the block ends at 224 with the first comma; field k then starts at 225 + 15 * k,
  // the last at 390.
  std::string s;
  // Nine zeros and five digits make the 14. The amounts all differ, from 10000 for position 0 to
  // 11500 for position 15, so a total taken from the wrong place gives another number.
  for (int p = 0; p < 16; ++p) s += "000000000" + std::to_string(10000 + 100 * p).substr(0, 5);
  for (int k = 0; k < 12; ++k) s += ",000000000" + std::to_string(20000 + 10 * k);
  return s + ",";
}

// The tax rates answer: 16 positions of four digits, comma-separated.
std::string aliquotas(const std::vector<std::string>& taxas) {
  std::string s;
  // Positions past the end of taxas are filled with 0000, and rates past the sixteenth would be
  // left out. With its comma each position takes five characters: position 2 starts at 10 and
  // position 15 at 75.
  for (int p = 0; p < 16; ++p) s += (p > 0 ? "," : "") + (p < static_cast<int>(taxas.size()) ? taxas[p] : "0000");
  return s;
}

// Fixture whose methods build the tables of readings. Each reading carries its scripted answers,
// the fields to mutate within them, the call itself and the bytes the caller must still hold when
// the call is refused. The tests choose a model with prepara, gather the rows of its family and
// hand them to mutacao::roda, which runs them.
class Bematech2Mutacao : public quadro2_teste::Rigs<Bematech> {
 protected:
  // One answer of the stand-in: the script key of the function and how many
  // of the reading's answers its outputs take ("a|b" for two outputs).
  struct Chave {
    // The name of the library function, to which the script adds ".saida". With the default of one
    // output a key can be written as just its name.
    std::string nome;
    int saidas = 1;
  };

  // The model and what every reading finds on it before its own answers.
  void prepara(const char* m) {
    // Loading comes before choosing the model, and the movement date is scripted before the state
    // is read because that reading asks for it.
    carrega();
    modelo(m);
    bema.define("DataMovimento.saida", "150324");
    // The session opened and the family known, so that each child starts there.
    unsigned char e = 0;
    // ASSERT_EQ can stand here only because prepara returns void.
    ASSERT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e), 0);
  }

  // A reading: its answers scripted on the keys in order, then the call.
  mutacao::Leitura leitura(std::string nome, std::vector<Chave> chaves, std::vector<std::string> respostas,
                           std::vector<Campo> campos, std::function<mutacao::Saida()> chama,
                           std::string intocada, int rc_limpo = 0) {
    return leitura_em(std::move(nome), std::move(respostas), std::move(campos), std::move(intocada), rc_limpo,
                      [this, chaves](const std::vector<std::string>& r) {
                        // The retries of a reading that fails wait seconds of the virtual
                        // clock: in big steps, so that they cost no time.
                        relogio.auto_step_us(500'000);
                        // Nor do the log lines of every try.
                        *f<uint8_t*>("FPLOG_modo") = 0;
                        // One index runs over the answers across all the keys. For ECFIF_verifica
                        // the keys DataMovimento, with one output, and DataHoraImpressora, with
                        // two, turn 150324, 150324, 101112 into "150324" and "150324|101112".
                        std::size_t i = 0;
                        for (const Chave& c : chaves) {
                          std::string v;
                          // The test against r.size() keeps a key with more outputs than answers
                          // left from reading past the end; it is scripted with what there is, or
                          // with an empty text.
                          for (int k = 0; k < c.saidas && i < r.size(); ++k, ++i) v += (k > 0 ? "|" : "") + r[i];
                          bema.define(c.nome + ".saida", v);
                        }
                      },
                      std::move(chama));
  }

  // An information code writes into a buffer of FPBEMATECH2_TAM_INFO bytes. The untouched state is
  // that buffer full of sentinels, so one byte written by a refused reading is enough to show.
  mutacao::Leitura info(int codigo, std::vector<Chave> chaves, std::vector<std::string> respostas,
                        std::vector<Campo> campos) {
    return leitura("ECFIF_le_info_modo(" + std::to_string(codigo) + ")", std::move(chaves), std::move(respostas),
                   std::move(campos), [this, codigo] { return info_modo(codigo, FPBEMATECH2_TAM_INFO); },
                   std::string(FPBEMATECH2_TAM_INFO, kSentinela));
  }
  // An information code read from one answer that is a number of its width.
  mutacao::Leitura info_numero(int codigo, const char* funcao, std::string resposta) {
    // The width is taken first, because resposta is moved into the list of answers in the same
    // expression that needs its size.
    const std::size_t n = resposta.size();
    return info(codigo, {{funcao}}, {std::move(resposta)}, {digitos(funcao, 0, n)});
  }

  // The readings every model has, with the answers of the model kind.
  std::vector<mutacao::Leitura> comuns(bool antiga, bool cv) {
    // The two flags pick one of three families: antiga, cv, or the MFD models when both are false.
    // The names of the functions and the widths of the answers change together, as with a COO of
    // nine digits on CV0909 and six elsewhere.
    const std::string coo = cv ? "NumeroCupomCV0909" : "NumeroCupom";
    const std::string r_coo = cv ? "000004711" : "004711";
    const std::string serie = antiga ? "NumeroSerie" : cv ? "NumeroSerieCV0909" : "NumeroSerieMFD";
    const std::string r_serie = antiga ? "BE0012345678901" : "BE00000012345678901";
    // The older serial number has 15 characters. The newer one has 19, and the digit added here
    // makes the 20 that the configuration record is read with.
    const std::string r_serie_20 = antiga ? r_serie : r_serie + "2";
    const std::string firmware = antiga ? "VersaoFirmware" : cv ? "VersaoFirmwareCV0909" : "VersaoFirmwareMFD";
    const std::string r_firmware = antiga ? "0310" : "010000";
    const std::string caixa = cv ? "012" : "0012";
    const std::string totalizadores = antiga ? "VerificaTotalizadoresParciais" : "VerificaTotalizadoresParciaisMFD";
    std::vector<mutacao::Leitura> t;

    // The version answer and the configuration record.
    t.push_back(leitura("ECFIF_versao", {{firmware}}, {r_firmware}, {digitos("firmware", 0, r_firmware.size())},
                        [this] { return no_retornado([this] { return op("ECFIF_versao"); }); },
                        intocado_retornado()));
    // Keys, answers and fields of the manufacturing data are kept in parallel lists, since
    // ECFIF_le_configuracao below reuses them. The last argument of a field is the index of the
    // answer it belongs to, so a key added here must come with its answer, in the same order.
    std::vector<Chave> fab = {{"NumeroIntervencoes"}, {"NumeroReducoes"}};
    std::vector<std::string> r_fab = {"0003", "0041"};
    std::vector<Campo> c_fab = {digitos("CRO", 0, 4, 0), digitos("CRZ", 0, 4, 1)};
    // Only the MFD family gives the reductions left. The extra answer moves the serial number from
    // index 2 to index 3.
    if (!antiga && !cv) {
      fab.push_back({"ReducoesRestantesMFD"});
      r_fab.push_back("2005");
      c_fab.push_back(digitos("restantes", 0, 4, 2));
    }
    fab.push_back({serie});
    r_fab.push_back(r_serie_20);
    // The serial's index is taken from the list's size and so is right with or without the answer
    // above. The last eight characters are treated as digits and the rest as text: in the
    // 15-character serial the text is BE00123 and the digits are 45678901.
    c_fab.push_back(mutacao::texto("serie", 0, r_serie_20.size() - 8, static_cast<int>(r_fab.size()) - 1));
    c_fab.push_back(digitos("fabricacao", r_serie_20.size() - 8, 8, static_cast<int>(r_fab.size()) - 1));
    t.push_back(leitura("ECFIF_le_fabricacao", fab, r_fab, c_fab,
                        [this] { return no_retornado([this] { return op("ECFIF_le_fabricacao"); }); },
                        intocado_retornado()));
    {
      std::vector<Chave> k = {{firmware}};
      std::vector<std::string> r = {r_firmware};
      std::vector<Campo> c = {digitos("firmware", 0, r_firmware.size(), 0)};
      // The configuration reading has the firmware as answer 0, so each field borrowed from the
      // manufacturing data moves up by one answer.
      const int base = 1;
      for (std::size_t i = 0; i < fab.size(); ++i) {
        k.push_back(fab[i]);
        r.push_back(r_fab[i]);
      }
      // Each field is copied before its index is changed; c_fab keeps its own numbering.
      for (Campo x : c_fab) {
        x.resposta += base;
        c.push_back(x);
      }
      // Taken before the last three answers are added, this is the index of NumeroCaixa. An MFD
      // model has the firmware and four manufacturing answers, so n is 5, the movement date is 6
      // and the COO is 7.
      const int n = static_cast<int>(r.size());
      k.push_back({"NumeroCaixa"});
      r.push_back(caixa);
      c.push_back(digitos("numero do ECF", 0, caixa.size(), n));
      k.push_back({"DataMovimento"});
      r.push_back("150324");
      c.push_back(data("movimento", 0, "DDMMAA", n + 1));
      k.push_back({coo});
      r.push_back(r_coo);
      c.push_back(digitos("COO", 0, r_coo.size(), n + 2));
      t.push_back(leitura("ECFIF_le_configuracao", k, r, c,
                          [this] {
                            // The configuration goes to the caller's own buffer of 100 bytes, and
                            // all of them must keep the sentinel when any answer is refused.
                            return no_buffer(100, [&](char* b) {
                              return f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(
                                  reinterpret_cast<unsigned char*>(b));
                            });
                          },
                          std::string(100, kSentinela)));
    }

    // State, check, sensors and the clock.
    t.push_back(leitura("ECFIF_le_estado_do_ecf", {{"DataMovimento"}}, {"150324"},
                        {data("movimento", 0, "DDMMAA")},
                        [this] {
                          return no_buffer(1, [&](char* b) {
                            return f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(
                                reinterpret_cast<unsigned char*>(b));
                          });
                        },
                        std::string(1, kSentinela)));
    // This check gives back only a result code, so there is no buffer to compare and the untouched
    // text is empty. The two outputs of DataHoraImpressora are answers 1 and 2.
    t.push_back(leitura("ECFIF_verifica", {{"DataMovimento"}, {"DataHoraImpressora", 2}},
                        {"150324", "150324", "101112"},
                        {data("movimento", 0, "DDMMAA", 0), data("data", 0, "DDMMAA", 1),
                         data("hora", 0, "hhmmss", 2)},
                        [this] { return mutacao::Saida{op("ECFIF_verifica"), ""}; }, "", 0));
    // The mode is declared as text, not as a number, unlike the dates around it.
    t.push_back(leitura("ECFIF_le_sensores", {{"VerificaModoOperacao"}}, {"0"}, {mutacao::texto("modo", 0, 1)},
                        [this] { return no_retornado([this] { return op("ECFIF_le_sensores"); }); },
                        intocado_retornado()));
    t.push_back(leitura("ECFIF_le_relogio", {{"DataHoraImpressora", 2}}, {"150324", "101112"},
                        {data("data", 0, "DDMMAA", 0), data("hora", 0, "hhmmss", 1)},
                        [this] { return no_retornado([this] { return op("ECFIF_le_relogio"); }); },
                        intocado_retornado()));

    // The tables.
    const std::string r_aliq = aliquotas({"1800", "1200", "0500"});
    // The ISS answer repeats 0500 at position 2 and has zeros elsewhere, which makes the third
    // rate the ISS one.
    const std::string r_iss = aliquotas({"0000", "0000", "0500"});
    // The three indices are three different cases: a rate outside the ISS table, the ISS rate, and
    // the last position, which is empty. All use the same five fields, so a bad value is tried
    // also at positions other than the one asked for.
    for (int indice : {0, 2, 15}) {
      t.push_back(leitura("ECFIF_le_tributacao(" + std::to_string(indice) + ")",
                          {{"RetornoAliquotas"}, {"VerificaAliquotasIss"}}, {r_aliq, r_iss},
                          {digitos("taxa 0", 0, 4, 0), digitos("taxa 2", 10, 4, 0), digitos("taxa 15", 75, 4, 0),
                           digitos("ISS 2", 10, 4, 1), digitos("ISS 15", 75, 4, 1)},
                          [this, indice] {
                            return no_buffer(sizeof(registro_aliquota), [&](char* b) {
                              return f<int (*)(int, registro_aliquota*)>("ECFIF_le_tributacao")(
                                  indice, reinterpret_cast<registro_aliquota*>(b));
                            });
                          },
                          std::string(sizeof(registro_aliquota), kSentinela)));
    }
    {
      const std::string nf = antiga ? "VerificaTotalizadoresNaoFiscais"
                             : cv   ? "VerificaTotalizadoresNaoFiscaisCV0909"
                                    : "VerificaTotalizadoresNaoFiscaisMFD";
      // Index 1 asks for the second entry, Suprimento, as the first, Sangria, is entry 0.
      const std::string r = "Sangria            0,Suprimento         0,";
      t.push_back(leitura("ECFIF_le_cnf(1)", {{nf}}, {r}, {mutacao::texto("nome", 20, 16)},
                          [this] {
                            return no_buffer(18, [&](char* b) {
                              return f<int (*)(int, unsigned char*)>("ECFIF_le_cnf")(
                                  1, reinterpret_cast<unsigned char*>(b));
                            });
                          },
                          std::string(18, kSentinela)));
    }
    {
      const std::string fp = cv       ? "TabelaFormasPagamento"
                             : antiga ? "VerificaFormasPagamento"
                                      : "VerificaFormasPagamentoMFD";
      // CV0909 separates names and flags by commas. The others give a name 16 characters wide
      // followed by zeros, 41 on the older models and 29 on the MFD ones, and a closing comma.
      const std::string r =
          cv ? "Dinheiro,0,Cartao,1" : std::string("Dinheiro        ") + std::string(antiga ? 41 : 29, '0') + ",";
      t.push_back(leitura("ECFIF_le_forma_de_pagamento(0)", {{fp}}, {r}, {mutacao::texto("nome", 0, 16)},
                          [this] {
                            return no_buffer(17, [&](char* b) {
                              return f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento")(0, b);
                            });
                          },
                          std::string(17, kSentinela)));
    }

    // Information codes.
    t.push_back(info_numero(21, "GrandeTotal", "000000000001234567"));
    t.push_back(info_numero(22, "VendaBruta", "000000000000004567"));
    // Code 20 depends on two answers, so a fault in either of them has to stop it; codes 21 and 22
    // above read the same two one at a time.
    t.push_back(info(20, {{"GrandeTotal"}, {"VendaBruta"}}, {"000000000001234567", "000000000000004567"},
                     {digitos("GT", 0, 18, 0), digitos("VB", 0, 18, 1)}));
    t.push_back(info_numero(31, "NumeroCaixa", caixa));
    // Here the serial number is one text over its whole width, without the split into text and
    // digits made for the manufacturing data.
    t.push_back(info(32, {{serie}}, {r_serie_20}, {mutacao::texto("serie", 0, r_serie_20.size())}));
    t.push_back(info_numero(40, firmware.c_str(), r_firmware));
    t.push_back(info_numero(63, firmware.c_str(), antiga ? "0331" : "010000"));
    t.push_back(info_numero(42, "NumeroSubstituicoesProprietario", "0002"));
    t.push_back(info(45, {{"ClicheProprietario"}}, {"LOJA UM\nRUA A"}, {mutacao::texto("cliche", 0, 13)}));
    // Codes 51 and 52 get the same answer from the same function but are separate rows, as each is
    // its own path through the driver.
    t.push_back(info_numero(51, coo.c_str(), r_coo));
    t.push_back(info_numero(52, coo.c_str(), r_coo));
    t.push_back(info_numero(53, "NumeroReducoes", "0041"));
    t.push_back(info_numero(55, "NumeroIntervencoes", "0003"));
    t.push_back(info_numero(56, antiga ? "ContadorCupomFiscal" : "ContadorCupomFiscalMFD", "000321"));
    // The width differs as with the COO: nine digits on CV0909 and six on the others.
    t.push_back(cv ? info_numero(57, "NumeroOperacoesNaoFiscaisCV0909", "000000123")
                   : info_numero(57, "NumeroOperacoesNaoFiscais", "000123"));
    // The older models give CNPJ and IE as the two outputs of a single function, and
    // cancellations, discounts and surcharges from functions of their own.
    if (antiga) {
      t.push_back(info(43, {{"CGC_IE", 2}}, {"12.345.678/0001-90", "110.042.490.114"},
                       {mutacao::texto("CNPJ", 0, 18, 0), mutacao::texto("IE", 0, 15, 1)}));
      t.push_back(info_numero(300, "Cancelamentos", "00000000001234"));
      t.push_back(info_numero(330, "Descontos", "00000000001234"));
      t.push_back(info_numero(360, "Acrescimos", "00000000001234"));
    } else {
      t.push_back(info(43, {{"CNPJMFD"}}, {"12.345.678/0001-90"}, {mutacao::texto("CNPJ", 0, 18)}));
      t.push_back(info_numero(58, "ContadorRelatoriosGerenciaisMFD", "000077"));
      t.push_back(info_numero(59, "ContadorComprovantesCredito", "0009"));
      // The comma at position 2 belongs to neither field: 87 and 65 are mutated separately.
      t.push_back(info(49, {{"PercentualLivreMFD"}}, {"87,65"},
                       {digitos("inteiros", 0, 2), digitos("decimais", 3, 2)}));
    }
    // The partial totalisers: every field the codes read, and the rate
    // table that places the n-th ICMS and ISS positions.
    const std::string r_parc = parciais();
    // Totals 0, 1, 2 and 15 stand for the block of 16, at 0, 14, 28 and 210. The loop then adds
    // all twelve comma-separated fields, which makes 16 fields for each code.
    std::vector<Campo> c_parc = {digitos("total 0", 0, 14), digitos("total 1", 14, 14), digitos("total 2", 28, 14),
                                 digitos("total 15", 210, 14)};
    for (int k = 0; k < 12; ++k) c_parc.push_back(digitos("campo " + std::to_string(225 + 15 * k), 225 + 15 * k, 14));
    std::vector<int> codigos = {100, 110, 120};
    // On the newer models codes 300, 330 and 360 come from the partial totalisers; the older ones
    // have already had them above from separate functions, so adding them here would repeat those
    // rows.
    if (!antiga) codigos.insert(codigos.end(), {300, 330, 360, 900, 930, 960});
    for (int codigo : codigos) t.push_back(info(codigo, {{totalizadores}}, {r_parc}, c_parc));
    // These three codes also need the rate tables, hence answers 1 and 2 beside the totals in
    // answer 0. Each row has 19 fields, the 16 common ones and three more.
    for (int codigo : {200, 201, 250}) {
      std::vector<Campo> c = c_parc;
      c.push_back(digitos("taxa 0", 0, 4, 1));
      c.push_back(digitos("taxa 2", 10, 4, 1));
      c.push_back(digitos("ISS 2", 10, 4, 2));
      t.push_back(info(codigo, {{totalizadores}, {"RetornoAliquotas"}, {"VerificaAliquotasIss"}},
                       {r_parc, r_aliq, r_iss}, c));
    }
    return t;
  }

  // The last reduction's data, the answer's fields between commas; the
  // table's bytes are what the caller holds.
  struct Resposta {
    // An answer made of comma-separated fields, with the place of each one recorded so that the
    // mutations can refer to a field by number and not by a counted offset.
    std::string texto;
    std::vector<std::size_t> inicio, largura;  // where each field starts, its width
  };
  static Resposta por_virgulas(const std::vector<std::string>& campos) {
    Resposta r;
    // The comma is added before the start is noted and the text after it, so inicio points at the
    // field itself. With "X" first, field 1 starts at 2; the last field has no comma after it.
    for (std::size_t i = 0; i < campos.size(); ++i) {
      if (i > 0) r.texto += ',';
      r.inicio.push_back(r.texto.size());
      r.largura.push_back(campos[i].size());
      r.texto += campos[i];
    }
    return r;
  }
  // Shared by the three families: the reduction's data goes to a table of 120 BIN8, all of it
  // sentinels until the reading succeeds.
  mutacao::Leitura rz(std::vector<Chave> chaves, std::vector<std::string> respostas, std::vector<Campo> campos) {
    return leitura("ECFIF_le_rz", std::move(chaves), std::move(respostas), std::move(campos),
                   [this] {
                     return no_buffer(120 * sizeof(BIN8), [&](char* b) {
                       return f<int (*)(BIN8*, int)>("ECFIF_le_rz")(reinterpret_cast<BIN8*>(b), 0);
                     });
                   },
                   std::string(120 * sizeof(BIN8), kSentinela));
  }
  mutacao::Leitura rz_antiga() {
    // Field numbers count from 0 with the leading X: 1 is the grand total, 10 the COO, 12 the
    // count 02 that goes with the two rates in field 4, 1800 and 1200, and 13 the date.
    const Resposta r = por_virgulas({"X", "000000000000100000", "00000000000100", "00000000000200", "18001200",
                                     "0000000000100000000000002000000000000003000000000000040000000000000500", "0",
                                     "0", "0", "0", "000123", "0", "02", "150124", "00000000000050", "0"});
    // Start and width come from the answer as it was built, so changing a sample value above needs
    // no change to the fields. Each one is wrapped in variavel, as these fields end at a comma and
    // have no fixed place in the text.
    auto c = [&](const char* nome, int campo) { return variavel(digitos(nome, r.inicio[campo], r.largura[campo])); };
    return rz({{"DadosUltimaReducao"}}, {r.texto},
              {c("GT", 1), c("cancelamentos", 2), c("descontos", 3), c("taxas", 4), c("totais", 5), c("COO", 10),
               c("posicoes", 12), data("data", r.inicio[13], "DDMMAA"), c("ISSQN", 14)});
  }
  mutacao::Leitura rz_mfd() {
    const std::vector<std::string> campo = bematech2_teste::campos_rz_mfd();
    const Resposta r = por_virgulas(campo);
    std::vector<Campo> c;
    // Inside this loop f is the field number and hides the fixture's f<>. The date, field 36, is
    // added apart because it is checked as a date and not just as digits.
    for (int f : {1, 2, 3, 9, 15, 16, 17, 22, 28, 35})
      c.push_back(variavel(digitos("campo " + std::to_string(f), r.inicio[f], r.largura[f])));
    c.push_back(data("data", r.inicio[36], "DDMMAA"));
    return rz({{"DadosUltimaReducaoMFD"}}, {r.texto}, c);
  }
  mutacao::Leitura rz_cv0909() {
    // Item 15, 03, is followed by three groups of a letter, a rate and a total: T 1800 at 16 to
    // 18, S 0500 at 19 to 21 and T 1200 at 22 to 24. A group added here needs that count changed
    // too.
    const Resposta r = por_virgulas({"0011", "01022025", "x", "0012", "000000321", "000000400", "x",
                                     "000000000000001000", "1", "2", "3", "4", "5", "6", "x", "03", "T", "1800",
                                     "000000000000000100", "S", "0500", "000000000000000200", "T", "1200",
                                     "000000000000000300"});
    // On this family the grand total is not in the reduction's answer: it is answer 0, from
    // GrandeTotal, and the items below are in answer 1.
    std::vector<Campo> c = {variavel(digitos("GT", 0, 18, 0))};
    for (int i : {0, 3, 4, 5, 7, 8, 13, 15, 17, 18, 21})
      c.push_back(variavel(digitos("item " + std::to_string(i), r.inicio[i], r.largura[i], 1)));
    // The year has four digits in this answer, against two in the other families.
    c.push_back(data("data", r.inicio[1], "DDMMAAAA", 1));
    return rz({{"GrandeTotal"}, {"DadosUltimaReducaoCV0909"}}, {"000000000000050000", r.texto}, c);
  }

  // The frame's readings over this driver's: the clock as a number, and
  // the information code through ECFIF_le_info.
  void frame(std::vector<mutacao::Leitura>& t) {
    // The two outputs of the clock end in one uint64_t, so a bad date or a bad hour must leave all
    // eight bytes as they were.
    t.push_back(leitura("ECFIF_le_datalida", {{"DataHoraImpressora", 2}}, {"150324", "101112"},
                        {data("data", 0, "DDMMAA", 0), data("hora", 0, "hhmmss", 1)},
                        [this] {
                          return no_buffer(sizeof(uint64_t), [&](char* b) {
                            return f<int (*)(uint64_t*)>("ECFIF_le_datalida")(reinterpret_cast<uint64_t*>(b));
                          });
                        },
                        std::string(sizeof(uint64_t), kSentinela)));
    t.push_back(leitura("ECFIF_le_info(53)", {{"NumeroReducoes"}}, {"0041"}, {digitos("CRZ", 0, 4)},
                        [this] {
                          return no_buffer(FPBEMATECH2_TAM_INFO, [&](char* b) {
                            return f<int (*)(char*, int)>("ECFIF_le_info")(b, 53);
                          });
                        },
                        std::string(FPBEMATECH2_TAM_INFO, kSentinela)));
  }

  // Code 1 in a fiscal receipt and code 3 with nothing paid yet.
  void subtotal(std::vector<mutacao::Leitura>& t) {
    // The flag value 1 is scripted to put the printer in the state these codes need. It is not
    // listed as a field, so only the subtotal, answer 1, is mutated.
    for (int codigo : {1, 3})
      t.push_back(info(codigo, {{"FlagsFiscais"}, {"SubTotal"}}, {"1", "00000000012345"},
                       {digitos("subtotal", 0, 14, 1)}));
  }
};

// The counts of each table are checked, so that it cannot shrink unseen.
TEST_F(Bematech2Mutacao, EveryReadingOfAnMfdModel) {
  // The model is prepared before the tables are built and run. This test takes the widest set, as
  // it alone adds the subtotal codes and the frame's readings.
  prepara("MP4000FI");
  auto t = comuns(false, false);
  subtotal(t);
  t.push_back(rz_mfd());
  frame(t);
  const auto r = mutacao::roda(t);
  // On failure the report's own text is printed, since the list being empty or not says nothing of
  // which reading or mutation failed.
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // 43 common readings, two subtotals, one reduction and two of the frame. The 277 fields are 261,
  // 2, 11 and 3 in the same order. A row or field added to a table changes these numbers, and a
  // change in the mutations themselves moves only the third.
  EXPECT_EQ(r.leituras, 48);
  EXPECT_EQ(r.campos, 277);
  EXPECT_EQ(r.mutacoes, 1907);
}

TEST_F(Bematech2Mutacao, EveryReadingOfAnOlderModel) {
  prepara("MP20FI");
  auto t = comuns(true, false);
  t.push_back(rz_antiga());
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // 37 common readings and the reduction; the fields are 163 and 9. There are fewer than on the
  // MFD models mainly because six totaliser codes, with 16 fields each, are not read here.
  EXPECT_EQ(r.leituras, 38);
  EXPECT_EQ(r.campos, 172);
  EXPECT_EQ(r.mutacoes, 1161);
}

TEST_F(Bematech2Mutacao, EveryReadingOfACv0909Model) {
  prepara("MP4200FI");
  auto t = comuns(false, true);
  t.push_back(rz_cv0909());
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // The same 43 common readings as the MFD family and the reduction. The fields are 259 and 13:
  // two fewer in the common part, as the reductions left are absent from both the manufacturing
  // and the configuration readings.
  EXPECT_EQ(r.leituras, 44);
  EXPECT_EQ(r.campos, 272);
  EXPECT_EQ(r.mutacoes, 1860);
}

// Every export of the driver's header is a reading of the tables above or
// reads no number of an answer.
TEST_F(Bematech2Mutacao, EveryExportIsAccountedFor) {
  // The tables are built here only for the names of their readings; none is run. The MFD model is
  // used because its table also has the rows of subtotal and frame.
  prepara("MP4000FI");
  auto t = comuns(false, false);
  subtotal(t);
  t.push_back(rz_mfd());
  const std::string operacao = "an operation: it sends, and reads back only the printer's result code";
  const std::string recuperacao =
      "an operation: the item count and COO it reads back for its recovery or payment record are the frame's "
      "counters, read whole";
  // Exports without a row in the tables, each with the reason. An export that begins to read a
  // number from an answer should leave this map and gain a reading above.
  std::map<std::string, std::string> sem = {
      {"ECFIF_tratou_argumento", "takes options"},
      {"ECFIF_abre", "an operation: the COO-initial file is written from a COO read whole (the frame's)"},
      {"ECFIF_abre_com_relat", "ECFIF_abre and a report"},
      {"ECFIF_fim_protocolo", "closes the connection"},
      {"ECFIF_id_aplicacao", operacao},
      {"ECFIF_mf_dia_livre", "reads the 16-bit fiscal flags, a binary value"},
      {"ECFIF_le_selec_sensores", "ECFIF_le_sensores with a selection"},
      {"ECFIF_le_cmc7", "the CMC-7 line, a text"},
      {"ECFIF_tem_doc_autent", "answers 0"},
      {"FPBEMATECH2_inicia_cf", recuperacao},
      {"FPBEMATECH2_registra_item", recuperacao},
      {"ECFIF_forma_de_pagamento", recuperacao},
      {"ECFIF_fim_venda", recuperacao},
      {"ECFIF_reducao_z", "an operation: the clock correction reads the clock as ECFIF_le_relogio does"},
      {"ECFIF_mf_estat", "answers 0"},
      {"ECFIF_pode_canc_anterior", "a capability from the model family"},
      {"ECFIF_pode_desc_item", "a capability from the model family"},
      {"ECFIF_pode_acres_item", "a capability from the model family"},
      {"ECFIF_suporta_desc_item_pos", "a capability from the model family"},
      {"ECFIF_max_itens_anteriores", "a capability from the model family"},
      {"ECFIF_maximo_de_itens", "a setting"},
      {"ECFIF_modo_multiplicacao", "a setting"},
      {"ECFIF_tem_relger", "a capability from the model family"},
      {"ECFIF_pode_ler_rz", "answers 1"},
      {"ECFIF_pode_ler_dados_antes_da_rz", "answers 1"},
      {"ECFIF_sensores_ok", "answers 0"},
      {"ECFIF_permite_imprimir_barscanras", "a capability from the model family"},
      {"ECFIF_inicio_nao_icms", "answers 15"},
      {"ECFIF_consiste_linha", "answers 0"},
      {"ECFIF_linha_marcacao", "answers 0"},
  };
  // Operations that share one reason are added by name, to keep the map above for those that need
  // their own.
  for (const char* n :
       {"ECFIF_descritivo", "ECFIF_desconto_item", "ECFIF_desc_item_pos", "ECFIF_acresc_item_pos",
        "ECFIF_desconto_subtot", "ECFIF_acresc_subtot", "ECFIF_canc_it_posic", "ECFIF_canc_cupom",
        "ECFIF_canc_anterior", "ECFIF_guarda_subtotal", "ECFIF_imprime_total", "ECFIF_inicia_cnf",
        "ECFIF_registra_em_cnf", "ECFIF_fim_cnf", "ECFIF_cnf_vinculado", "ECFIF_fim_cnf_vinc",
        "ECFIF_copia_de_cnf_vinculado", "FPBEMATECH2_cnfcd_reimpressao", "FPBEMATECH2_cnfcd_segunda_via",
        "ECFIF_c85_abrir_relatorio", "ECFIF_abre_relatorio", "ECFIF_fim_relat", "ECFIF_imprime_linha",
        "ECFIF_imprime_expandido", "ECFIF_abre_gaveta", "FPBEMATECH2_autenticacao", "ECFIF_autenticacao",
        "ECFCHQ_imprime_cheque", "ECFCHQ_cancela_cheque", "ECFIF_imprime_barscanras", "ECFIF_espaceja",
        "ECFIF_AC1704_por_coo", "ECFIF_binMF_em_arq", "ECFIF_binMFD_por_data", "ECFIF_binMFD_por_coo",
        "ECFIF_mf_em_disco", "ECFIF_mf_em_disco_por_data", "ECFIF_mf_em_disco_por_reducao", "ECFIF_leitura_x",
        "FPBEMATECH2_leitura_x_pela_serial"})
    sem[n] = operacao;
  for (const char* n : {"FPBEMATECH2_aponta_colunas_ecf", "FPBEMATECH2_aponta_tipo_relger",
                        "FPBEMATECH2_aponta_ultima_falha", "FPBEMATECH2_aponta_unidade_do_item"})
    sem[n] = "the address of a datum of the driver";
  // The frame's header too: its readings are in the table over this driver's.
  frame(t);
  // The frame's exemptions are added last, so for a name in both lists the frame's reason replaces
  // the one given here.
  for (const auto& [n, porque] : quadro2_teste::sem_leitura_do_quadro()) sem[n] = porque;
  // The exports of both headers are set against the readings and the exemptions, and an empty text
  // means that nothing is left over. A new export in either header therefore needs a reading or a
  // reason before this passes.
  EXPECT_EQ(mutacao::cobertura({YV_FPBEMATECH2_HEADER, YV_QUADRO2_HEADER}, mutacao::nomes(t), sem), "");
}

}  // namespace

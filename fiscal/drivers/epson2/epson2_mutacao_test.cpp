// Every reading of the Epson driver held to "read whole or not at all": the
// driver loaded by file name over the stand-in of the maker's library, each
// reading run with its clean answers and with every numeric field of them
// mutated (a letter, short, long, empty, blank, a date out of range), each
// run in a child of the test so that it starts from the same driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "fpepson2.h"
#include "mutacao.hpp"
#include "quadro2_rigs_teste.hpp"

namespace {

using mutacao::Campo;
using mutacao::data;
using mutacao::digitos;
using mutacao::texto;
using mutacao::variavel;

// An SCU reply of '|'-separated fields, field 0 first.
std::string campos(std::initializer_list<std::string> v) {
  std::string t;
  // The first element is told by its address, not its value, so a later field equal to it still
  // gets its separator: {"0", "0042"} gives "0|0042".
  for (const std::string& c : v) t += (&c == v.begin() ? "" : "|") + c;
  return t;
}

// Field k of an SCU reply as a field of the rig: a number between
// separators, read to its end.
Campo campo_scu(const std::string& nome, const std::string& resposta, int k, int qual = 0) {
  std::size_t ini = 0;
  // Each turn moves to just after the next separator. In "0|0042" with k = 1 the field starts at
  // 2. Field k must exist: a search that finds nothing returns npos, and npos + 1 wraps to 0, the
  // start of the reply.
  for (int i = 0; i < k; ++i) ini = resposta.find('|', ini) + 1;
  const std::size_t fim = resposta.find('|', ini);
  // The last field has no separator after it and runs to the end of the reply: in "0|0042" that is
  // 6 - 2 = 4 characters.
  const std::size_t n = (fim == std::string::npos ? resposta.size() : fim) - ini;
  return variavel(digitos(nome, ini, n, qual));
}

// The first generation's counters: COO, CRZ, CRO, GNF, CDC, (30), GRG, CCF,
// (48), (54), 6 digits each.
const std::string kContadores =
    std::string("000123") + "000041" + "000002" + "000045" + "000008" + "000009" + "000010" + "000011" + "000012" +
    "000013";
// The argument qual is the index of the scripted answer that holds the counters, since a reading
// may consume several. The 60 digits give ten fields, at positions 0, 6 and so on up to 54.
std::vector<Campo> campos_contadores(int qual = 0) {
  std::vector<Campo> c;
  for (std::size_t p = 0; p < kContadores.size(); p += 6)
    c.push_back(digitos("contador " + std::to_string(p), p, 6, qual));
  return c;
}

// The tax rows: letter, position, rate, the position's 17-digit total.
const std::string kAliquotas = std::string("T11800") + "00000000000000111" + "S20500" + "00000000000000222" + "F3    " +
                               "00000000000001234" + "T41200" + "00000000000000333";
std::vector<Campo> campos_aliquotas() {
  std::vector<Campo> c;
  // A row takes 23 characters: letter, position, four of rate and 17 of total. The second row's
  // rate is thus at 23 + 2 = 25 and its total at 23 + 6 = 29.
  for (std::size_t p = 0; p < kAliquotas.size(); p += 23) {
    // The F row has blanks in place of a rate, so there is no number to mutate there. The table
    // gives seven fields: three rates and four totals.
    if (kAliquotas[p] != 'F') c.push_back(digitos("taxa " + std::to_string(p / 23), p + 2, 4));
    c.push_back(digitos("total " + std::to_string(p / 23), p + 6, 17));
  }
  return c;
}

// The SCU models' replies.
const std::string kContadoresScu = campos({"0", "000000123", "0", "000000045", "0", "002", "0", "0041", "0",
                                           "000000321", "0", "0", "0", "0", "0", "000000008", "0", "000000077", "0",
                                           "0", "0", "000000013"});
// Values stand in the odd fields, each different from the others, so that a total taken from the
// wrong field cannot pass for the right one.
const std::string kTotaisDia =
    campos({"0", "000000000001234567", "0", "000000000000004567", "0", "000000000000000011", "0",
            "000000000000000022", "0", "000000000000000033", "0", "000000000000000044", "0", "0", "0",
            "000000000000000055", "0", "000000000000000066"});
const std::string kParciais =
    campos({"0", "000000000000000100", "0", "000000000000000200", "0", "000000000000000300"});

// Builds tables of readings for the mutation runner. Each reading carries its scripted answers,
// the position of every number in them, the call to make, the caller's memory as it must stay
// after a failure and the code of the clean run. The two generations have a table each, as the
// same export asks the library different questions on each.
class EpsonMutacao : public quadro2_teste::Rigs<epson2_teste::Epson> {
 protected:
  void prepara(const char* m) {
    modelo(m);
    // The session open and the model known, so that each child starts there.
    unsigned char e = 0;
    // A failed ASSERT leaves only this helper, not the test that called it; the test would go on
    // with a session that is not open.
    ASSERT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e), 0);
  }

  // A reading: its answers scripted on the stand-in's keys in order, then
  // the call, in a child.
  mutacao::Leitura leitura(std::string nome, std::vector<std::string> chaves, std::vector<std::string> respostas,
                           std::vector<Campo> c, std::function<mutacao::Saida()> chama, std::string intocada,
                           int rc_limpo = 0) {
    // The keys are captured by value because the function is run later, when this call's
    // parameters are gone. The fixture is captured by pointer and must outlive the table.
    return leitura_em(std::move(nome), std::move(respostas), std::move(c), std::move(intocada), rc_limpo,
                      [this, chaves](const std::vector<std::string>& r) {
                        // Keys and answers are paired by index, so both lists have to be written
                        // in the same order, and the index in a field refers to that order too.
                        // The loop ends with the shorter list.
                        for (std::size_t i = 0; i < chaves.size() && i < r.size(); ++i) eps.define(chaves[i], r[i]);
                      },
                      std::move(chama));
  }

  // The untouched picture is the full buffer of sentinels, so a single byte stored before a
  // failure shows up.
  mutacao::Leitura info(int codigo, std::vector<std::string> chaves, std::vector<std::string> respostas,
                        std::vector<Campo> c) {
    return leitura("ECFIF_le_info_modo(" + std::to_string(codigo) + ")", std::move(chaves), std::move(respostas),
                   std::move(c), [this, codigo] { return info_modo(codigo, FPEPSON2_TAM_INFO); },
                   std::string(FPEPSON2_TAM_INFO, kSentinela));
  }
  // For exports that take no argument and leave their result in the driver's return area; that
  // area is what gets compared.
  mutacao::Leitura para_retornado(const char* nome, std::vector<std::string> chaves, std::vector<std::string> r,
                                  std::vector<Campo> c) {
    return leitura(nome, std::move(chaves), std::move(r), std::move(c),
                   [this, nome] { return no_retornado([this, nome] { return op(nome); }); }, intocado_retornado());
  }
  mutacao::Leitura configuracao(std::vector<std::string> chaves, std::vector<std::string> r, std::vector<Campo> c) {
    return leitura("ECFIF_le_configuracao", std::move(chaves), std::move(r), std::move(c),
                   [this] {
                     // The inner function may capture by reference because it is used while
                     // no_buffer runs; the outer one, kept in the table, captures by value.
                     return no_buffer(100, [&](char* b) {
                       return f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(reinterpret_cast<unsigned char*>(b));
                     });
                   },
                   std::string(100, kSentinela));
  }
  mutacao::Leitura tributacao(int indice, std::vector<std::string> chaves, std::vector<std::string> r,
                              std::vector<Campo> c) {
    return leitura("ECFIF_le_tributacao(" + std::to_string(indice) + ")", std::move(chaves), std::move(r),
                   std::move(c),
                   [this, indice] {
                     // The whole record is handed over as raw bytes, so that each of its members
                     // counts in the comparison and not the rate alone.
                     return no_buffer(sizeof(registro_aliquota), [&](char* b) {
                       return f<int (*)(int, registro_aliquota*)>("ECFIF_le_tributacao")(
                           indice, reinterpret_cast<registro_aliquota*>(b));
                     });
                   },
                   std::string(sizeof(registro_aliquota), kSentinela));
  }
  // The version answer, read afresh: the caller's return area and the
  // firmware it keeps.
  mutacao::Leitura versao(std::vector<std::string> chaves, std::vector<std::string> r, std::vector<Campo> c) {
    return leitura("ECFIF_versao", std::move(chaves), std::move(r), std::move(c),
                   [this] {
                     // With a version already kept, the export could answer without asking the
                     // printer. Zeroing it makes each run read the scripted answer.
                     dado("ECFIF_versao_firmware") = 0;
                     mutacao::Saida s = no_retornado([this] { return op("ECFIF_versao"); });
                     // The kept version is joined to the return area, so the untouched picture
                     // ends in "/0": a failed reading may not leave a version behind either.
                     s.dados += "/" + std::to_string(dado("ECFIF_versao_firmware"));
                     return s;
                   },
                   intocado_retornado() + "/0");
  }
  // For exports whose only result is their code. The clean code is a parameter because it need not
  // be 0, as with the memory that has no room.
  mutacao::Leitura so_codigo(const char* nome, std::vector<std::string> chaves, std::vector<std::string> r,
                             std::vector<Campo> c, int rc_limpo) {
    return leitura(nome, std::move(chaves), std::move(r), std::move(c),
                   [this, nome] { return mutacao::Saida{op(nome), ""}; }, "", rc_limpo);
  }

  // The printer data of the stand-in with the firmware "01.00.02" at 100.
  static std::string dados_impressora(const char* modelo) {
    // Pads on the left to 20 characters. The text may not be longer than that, as the unsigned
    // subtraction would wrap to an enormous count.
    auto direita = [](std::string t) { return std::string(20 - t.size(), ' ') + t; };
    // Five blocks of 20 characters come before the firmware, which is why it starts at 100.
    // Changing the width of one block moves the positions in campos_firmware.
    return std::string("EP0123456789ABCDEFGH") + std::string(20, ' ') + direita("EPSON") + direita(modelo) +
           std::string(20, ' ') + "01.00.02       ";
  }
  static std::vector<Campo> campos_firmware(int qual) {
    // The dots at 102 and 105 are skipped: only the three pairs of digits are numbers.
    return {digitos("firmware 1", 100, 2, qual), digitos("firmware 2", 103, 2, qual),
            digitos("firmware 3", 106, 2, qual)};
  }

  // The answers are the layouts of fixed width, so each field is given by its offset and length. A
  // field's last argument is the index of its answer, in the order of the keys beside it.
  std::vector<mutacao::Leitura> primeira_geracao() {
    std::vector<mutacao::Leitura> t;
    const std::string dados = dados_impressora("TM-T88 FBIII");
    // Puts the first COO at 28, the last at 34 and, after 24 more digits, the two flags at 64.
    const std::string jornada = std::string(28, '0') + "000100" + "000200" + std::string(24, '0');
    t.push_back(versao({"Obter_Dados_Impressora.saida"}, {dados}, campos_firmware(0)));
    std::vector<Campo> fab = {digitos("trocas", 0, 2, 0)};
    for (Campo c : campos_contadores(1)) fab.push_back(c);
    t.push_back(para_retornado("ECFIF_le_fabricacao", {"Obter_Numero_Usuario.saida", "Obter_Contadores.saida"},
                               {"01", kContadores}, fab));
    {
      // The record is built from five answers, numbered 0 to 4 in the order of the keys below. Day
      // and hour share index 4, as they are two parts of one answer: the hour starts at 8, after
      // DDMMAAAA.
      std::vector<Campo> c = campos_firmware(0);
      c.push_back(digitos("trocas", 0, 2, 1));
      for (Campo x : campos_contadores(2)) c.push_back(x);
      c.push_back(digitos("numero do ECF", 0, 3, 3));
      c.push_back(digitos("loja", 3, 4, 3));
      c.push_back(data("dia", 0, "DDMMAAAA", 4));
      c.push_back(data("hora", 8, "hhmmss", 4));
      t.push_back(configuracao({"Obter_Dados_Impressora.saida", "Obter_Numero_Usuario.saida", "Obter_Contadores.saida",
                                "Obter_Numero_ECF_Loja.saida", "Obter_Data_Hora_Jornada.saida"},
                               {dados, "01", kContadores, "0010001", "15032024103000"}, c));
    }
    t.push_back(para_retornado("ECFIF_le_relogio", {"Obter_Hora_Relogio.saida"}, {"15032024103000"},
                               {data("relogio", 0, "DDMMAAAAhhmmss")}));
    t.push_back(leitura("ECFIF_le_datalida", {"Obter_Hora_Relogio.saida"}, {"15032024103000"},
                        {data("relogio", 0, "DDMMAAAAhhmmss")},
                        [this] {
                          return no_buffer(sizeof(uint64_t), [&](char* b) {
                            return f<int (*)(uint64_t*)>("ECFIF_le_datalida")(reinterpret_cast<uint64_t*>(b));
                          });
                        },
                        std::string(sizeof(uint64_t), kSentinela)));
    // Index 2 is left out because that is the F row, which has no rate. Whichever row is asked
    // for, the numbers of all four are mutated.
    for (int indice : {0, 1, 3})
      t.push_back(tributacao(indice, {"Obter_Tabela_Aliquotas.saida"}, {kAliquotas}, campos_aliquotas()));
    // The scripted memory is full, 100 used of 100, so the clean code is the one for no space.
    // With room left it would be 0, which is also what the export gives when the query fails.
    t.push_back(so_codigo("ECFIF_mf_dia_livre", {"Obter_Estado_Memoria_Fiscal.saida"}, {"000000100000000100"},
                          {digitos("capacidade", 0, 9), digitos("usados", 9, 9)}, QUADRO2_MF_SEM_ESPACO));
    t.push_back(so_codigo("ECFIF_pode_canc_anterior", {"Obter_Informacao_Ultimo_Documento.saida"}, {"01"},
                          {digitos("tipo", 0, 2)}, 0));

    // Information codes.
    const std::string cupom = std::string("01") + "000000" + "0000000001500" + "0000000001000";
    // The state is the second character; six digits are skipped, then the subtotal stands at 2 + 6
    // = 8 and the amount paid at 8 + 13 = 21. All three codes are run with the same answer and the
    // same fields.
    for (int codigo : {1, 2, 3})
      t.push_back(info(codigo, {"Obter_Estado_Cupom.saida"}, {cupom},
                       {mutacao::texto("estado", 1, 1), digitos("subtotal", 8, 13), digitos("pago", 21, 13)}));
    const std::string gt = "000000000001234567", bruto = "000000000000004567";
    // Code 20 needs both answers, so its fields carry the indices 0 and 1; codes 21 and 22 take
    // one of the two each.
    t.push_back(info(20, {"Obter_GT.saida", "Obter_Total_Bruto.saida"}, {gt, bruto},
                     {digitos("GT", 0, 18, 0), digitos("bruto", 0, 18, 1)}));
    t.push_back(info(21, {"Obter_GT.saida"}, {gt}, {digitos("GT", 0, 18)}));
    t.push_back(info(22, {"Obter_Total_Bruto.saida"}, {bruto}, {digitos("bruto", 0, 18)}));
    const std::map<int, const char*> totais = {{300, "Obter_Total_Cancelado"}, {330, "Obter_Total_Descontos"},
                                               {360, "Obter_Total_Acrescimos"}, {900, "Obter_Total_Cancelado"},
                                               {930, "Obter_Total_Descontos"},  {960, "Obter_Total_Acrescimos"}};
    // The answer is two totals of 17 digits, ICMS first. The 300 and 900 codes of a kind ask the
    // same function, and both halves are mutated for each of them.
    for (const auto& [codigo, funcao] : totais)
      t.push_back(info(codigo, {std::string(funcao) + ".saida"}, {"00000000000001234" "00000000000000567"},
                       {digitos("ICMS", 0, 17), digitos("ISS", 17, 17)}));
    t.push_back(info(31, {"Obter_Numero_ECF_Loja.saida"}, {"0010001"}, {digitos("ECF", 0, 3), digitos("loja", 3, 4)}));
    t.push_back(info(42, {"Obter_Numero_Usuario.saida"}, {"02"}, {digitos("trocas", 0, 2)}));
    // Date and time come from two outputs of one call, scripted under separate keys, hence the
    // indices 0 and 1.
    t.push_back(info(41, {"Obter_Versao_SWBasicoEX.saida2", "Obter_Versao_SWBasicoEX.saida3"}, {"21102009", "120000"},
                     {data("data", 0, "DDMMAAAA", 0), data("hora", 0, "hhmmss", 1)}));
    t.push_back(info(40, {"Obter_Dados_Impressora.saida"}, {dados}, {mutacao::texto("firmware", 100, 8)}));
    t.push_back(info(49, {"Obter_Estado_MFD.saida"}, {"000100000000025000"}, {digitos("A", 0, 9), digitos("B", 9, 9)}));
    // Each code reports one counter, yet all ten counters of the answer are mutated for each: 8
    // times 10 gives 80 fields.
    for (int codigo : {51, 53, 54, 55, 56, 57, 58, 59})
      t.push_back(info(codigo, {"Obter_Contadores.saida"}, {kContadores}, campos_contadores()));
    // The reading is run with the first flag set and with it clear, so that both courses through
    // the driver meet the mutated COOs.
    for (const char* bandeira : {"10", "00"})
      t.push_back(info(52, {"Obter_Dados_Jornada.saida"}, {jornada + bandeira},
                       {digitos("primeiro", 28, 6), digitos("ultimo", 34, 6), mutacao::texto("bandeiras", 64, 2)}));
    t.push_back(info(70, {"Obter_Venda_Bruta.saida2"}, {"000000001234567"}, {digitos("GT", 0, 15)}));
    for (int codigo : {100, 200, 201, 250})
      t.push_back(info(codigo, {"Obter_Tabela_Aliquotas.saida"}, {kAliquotas}, campos_aliquotas()));
    return t;
  }

  // Here most answers are separated fields, so positions are field numbers given to campo_scu. The
  // answers of fixed width that these models share with the first generation keep their offsets.
  std::vector<mutacao::Leitura> scu() {
    std::vector<mutacao::Leitura> t;
    const std::string dados = dados_impressora("TM-T900F");
    t.push_back(versao({"Obter_Dados_Impressora.saida"}, {dados}, campos_firmware(0)));
    // The reply with all the counters is scripted once, and CRO and CRZ are taken from its fields
    // 5 and 7. Only the fields that a reading uses are listed, not the whole reply.
    t.push_back(para_retornado("ECFIF_le_fabricacao", {"Obter_Numero_Usuario.saida", "SCU_Obter_Dados.1.0"},
                               {"01", kContadoresScu},
                               {digitos("trocas", 0, 2, 0), campo_scu("CRO", kContadoresScu, 5, 1),
                                campo_scu("CRZ", kContadoresScu, 7, 1)}));
    {
      // On these models the record's COO comes from a query of its own, the sixth answer, so it
      // has the index 5 and not that of the counters.
      const std::string coo = campos({"0", "000000123"});
      std::vector<Campo> c = campos_firmware(0);
      c.push_back(digitos("trocas", 0, 2, 1));
      c.push_back(campo_scu("CRO", kContadoresScu, 5, 2));
      c.push_back(campo_scu("CRZ", kContadoresScu, 7, 2));
      c.push_back(digitos("numero do ECF", 0, 3, 3));
      c.push_back(data("dia", 0, "DDMMAAAA", 4));
      c.push_back(campo_scu("COO", coo, 1, 5));
      t.push_back(configuracao({"Obter_Dados_Impressora.saida", "Obter_Numero_Usuario.saida", "SCU_Obter_Dados.1.0",
                                "Obter_Numero_ECF_Loja.saida", "Obter_Data_Hora_Jornada.saida", "SCU_Obter_Dados.1.1"},
                               {dados, "01", kContadoresScu, "0010001", "15032024103000", coo}, c));
    }
    // The reply has a blank after its fourteen digits; the clean run must accept it.
    t.push_back(para_retornado("ECFIF_le_relogio", {"SCU_Obter_Dados.9.0"}, {"15032024103000 "},
                               {data("relogio", 0, "DDMMAAAAhhmmss")}));
    t.push_back(leitura("ECFIF_le_estado_do_ecf", {"SCU_Obter_Dados.16.5"}, {"10"}, {variavel(digitos("estado", 0, 2))},
                        [this] {
                          return no_buffer(1, [&](char* b) {
                            return f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(
                                reinterpret_cast<unsigned char*>(b));
                          });
                        },
                        std::string(1, kSentinela)));
    // Two rows of 23 characters. The position is a letter here, "a" and "b", so only rate and
    // total are numbers, and the second row's are at 25 and 29.
    const std::string tabela = std::string("Ta1800") + "00000000000000111" + "Sb0500" + "00000000000000222";
    for (int indice : {0, 1})
      t.push_back(tributacao(indice, {"Obter_Tabela_Aliquotas.saida"}, {tabela},
                             {digitos("taxa 0", 2, 4), digitos("total 0", 6, 17), digitos("taxa 1", 25, 4),
                              digitos("total 1", 29, 17)}));

    // Code to field number in the counters' reply. For example, code 53 reads field 7, the CRZ
    // "0041", and code 51 reads field 1, the COO.
    const std::map<int, std::vector<int>> contadores = {{51, {1}}, {53, {7}},  {54, {21}}, {55, {5}},
                                                         {56, {9}}, {57, {3}}, {58, {17}}, {59, {15}}};
    for (const auto& [codigo, k] : contadores)
      t.push_back(info(codigo, {"SCU_Obter_Dados.1.0"}, {kContadoresScu}, {campo_scu("contador", kContadoresScu, k[0])}));
    // The day's first COO as the driver noted it is the printer's: an empty
    // field falls back to it.
    const std::string jornada = campos({"1", "1", "100"});
    t.push_back(info(52, {"SCU_Obter_Dados.8.0"}, {jornada}, {campo_scu("primeiro COO", jornada, 2)}));
    // Code to the fields it depends on. Code 300 uses 5 and 9 while 900 uses 9 alone, so a letter
    // in field 5 concerns the first and not the second.
    const std::map<int, std::vector<int>> dia = {{20, {1, 3}},   {21, {1}},      {22, {3}},  {300, {5, 9}},
                                                 {330, {7, 11}}, {360, {15, 17}}, {900, {9}}, {930, {11}},
                                                 {960, {17}}};
    for (const auto& [codigo, ks] : dia) {
      std::vector<Campo> c;
      for (int k : ks) c.push_back(campo_scu("total " + std::to_string(k), kTotaisDia, k));
      t.push_back(info(codigo, {"SCU_Obter_Dados.4.0"}, {kTotaisDia}, c));
    }
    // The partial totals are in the odd fields: code 100 gives field 1, 110 gives 1 * 2 + 1 = 3
    // and 120 gives 5.
    for (int codigo : {100, 110, 120})
      t.push_back(info(codigo, {"SCU_Obter_Dados.6.1"}, {kParciais},
                       {campo_scu("parcial", kParciais, (codigo - 100) / 10 * 2 + 1)}));
    {
      // The last reduction's data: the gross sales, then reduction 1's
      // fields and its two tax positions (letter, rate, total).
      const std::string venda = campos({"0", "000000000000012345"});
      const std::string dados =
          campos({"0042", "15032024", "0", "0041", "000000100", "000000123", "0", "000000000000000007",
                  "000000000000000011", "000000000000000022", "000000000000000033", "000000000000000044", "000000000000000055",
                  "000000000000000066", "0", "02", "T", "1800", "000000000000000111", "S", "0500",
                  "000000000000000222"});
      // The gross sales are answer 0 and the reduction's data answer 1. Fields 16 and 19 are the
      // letters of the tax positions and hold no number; field 15 is the number of positions, 02,
      // matching the two that follow.
      std::vector<Campo> c = {campo_scu("bruta", venda, 1, 0)};
      for (int k : {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 20, 21})
        c.push_back(campo_scu("campo " + std::to_string(k), dados, k, 1));
      t.push_back(leitura("ECFIF_le_rz(1)", {"SCU_Obter_Dados.4.1", "SCU_Obter_Dados.17.1"}, {venda, dados}, c,
                          [this] {
                            // The table is 120 BIN8 values and is compared as bytes, so a value
                            // stored early by a reading that then fails is seen.
                            return no_buffer(120 * sizeof(BIN8), [&](char* b) {
                              return f<int (*)(BIN8*, int)>("ECFIF_le_rz")(reinterpret_cast<BIN8*>(b), 1);
                            });
                          },
                          std::string(120 * sizeof(BIN8), kSentinela)));
    }
    // The first reply gives the CRZ that the second query asks for: "0042" leads to the key ending
    // in 17.42, without the leading zeros. The two scripts must be changed together.
    const std::string crz = campos({"0", "0042"}), rz = campos({"0", "1", "2", "3", "4", "5", "6", "000000000000004242"});
    t.push_back(info(70, {"SCU_Obter_Dados.1.4", "SCU_Obter_Dados.17.42"}, {crz, rz},
                     {campo_scu("CRZ", crz, 1, 0), campo_scu("GT", rz, 7, 1)}));
    return t;
  }
};

// The faults once found, through the exports: what a mutated answer gives and what the
// caller then holds.

// A 10-digit COO, or an SCU total past its 18 digits, is no counter: the
// reading's failure, the buffer as it was.
TEST_F(EpsonMutacao, ScuFieldsPastTheirWidthFailTheReading) {
  prepara("TM-T900F");
  struct Caso {
    int codigo;
    const char* chave;
    std::string resposta;
  };
  const Caso casos[] = {
      {52, "SCU_Obter_Dados.8.0", campos({"1", "1", "1234567890"})},
      {52, "SCU_Obter_Dados.8.0", campos({"1", "1", "12345678A"})},
      {21, "SCU_Obter_Dados.4.0", campos({"0", "1234567890123456789"})},
      {300, "SCU_Obter_Dados.4.0", campos({"0", "1", "0", "2", "0", "3A", "0", "4", "0", "5"})},
      {110, "SCU_Obter_Dados.6.1", campos({"0", "1", "0", "1234567890123456789"})},
      {70, "SCU_Obter_Dados.17.1", campos({"0", "1", "2", "3", "4", "5", "6", "12X4"})},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.codigo) + " " + c.resposta);
    eps.define(c.chave, c.resposta);
    eps.define("SCU_Obter_Dados.1.4", campos({"0", "0"}));
    char b[FPEPSON2_TAM_INFO];
    // Filled again for each case, so that a byte written by one reading cannot be blamed on the
    // next.
    std::memset(b, kSentinela, sizeof b);
    // The code 30 is the failure of a reading whose answer is not a whole number, whether it has a
    // letter in it or too many digits.
    EXPECT_EQ(f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, c.codigo, 1), 30);
    EXPECT_EQ(std::string(b, sizeof b), std::string(sizeof b, kSentinela));
    eps.define(c.chave, "");
  }
  // The same fields whole are read.
  eps.define("SCU_Obter_Dados.8.0", campos({"1", "1", "123456789"}));
  char b[FPEPSON2_TAM_INFO];
  // Nine digits are the widest COO taken: "123456789" is read, while the ten of the first case
  // were refused.
  ASSERT_EQ(f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, 52, 1), 0);
  EXPECT_STREQ(b, "123456789");
}

// The configuration record is packed from numbers only: an ECF number, a
// day or a COO with a letter fails it, the caller's record as it was.
TEST_F(EpsonMutacao, ConfigurationPackedFromNumbersOnly) {
  prepara("TM-T88 FBIII");
  // The counters are made clean first, since the record needs them in each case and only one
  // answer at a time may be at fault.
  eps.define("Obter_Contadores.saida", kContadores);
  struct Caso {
    const char* chave;
    std::string resposta;
  };
  const Caso casos[] = {
      {"Obter_Numero_ECF_Loja.saida", "AB10001"},
      {"Obter_Numero_ECF_Loja.saida", "AB1"},
      {"Obter_Data_Hora_Jornada.saida", "1X032024103000"},
      {"Obter_Data_Hora_Jornada.saida", "32032024103000"},
      {"Obter_Contadores.saida", "12A456" + kContadores.substr(6)},
  };
  auto le = f<int (*)(unsigned char*)>("ECFIF_le_configuracao");
  // Being digits is not enough: "32032024" has only digits and still fails, because no month has a
  // day 32.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    eps.define(c.chave, c.resposta);
    unsigned char cfg[100];
    std::memset(cfg, kSentinela, sizeof cfg);
    EXPECT_EQ(le(cfg), 30);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg), sizeof cfg), std::string(sizeof cfg, kSentinela));
    // The clean answer goes back in place before the next case; otherwise that case would fail
    // through the fault of this one and prove nothing.
    eps.define(c.chave, c.chave == std::string("Obter_Contadores.saida") ? kContadores
                        : c.chave == std::string("Obter_Numero_ECF_Loja.saida") ? "0010001"
                                                                                 : "15032024103000");
  }
  unsigned char cfg[100];
  eps.define("Obter_Numero_ECF_Loja.saida", "1230001");
  ASSERT_EQ(le(cfg), 0);
  // The record holds two digits to a byte: ECF number "123" is padded to 0123 and stored as 0x01,
  // 0x23.
  EXPECT_EQ(cfg[44], 0x01);
  EXPECT_EQ(cfg[45], 0x23);
  // The day 15032024 is packed without its century as 15 03 24, followed by the COO 000123 as 00
  // 01 23.
  EXPECT_EQ(std::vector<int>(cfg + 47, cfg + 53), (std::vector<int>{0x15, 0x03, 0x24, 0x00, 0x01, 0x23}));
}

// A tax row whose rate is no four digits is no rate: not "18.XX", not
// "18.  ", and the caller's record as it was.
TEST_F(EpsonMutacao, TaxRowsWithoutARateFail) {
  prepara("TM-T88 FBIII");
  auto le = f<int (*)(int, registro_aliquota*)>("ECFIF_le_tributacao");
  // The three ways of having no rate: letters in its place, a row that ends after two of its
  // digits, and a letter in the last digit of an otherwise full row.
  for (const char* tabela : {"T118XX", "T118", "T1180A00000000000000111"}) {
    SCOPED_TRACE(tabela);
    eps.define("Obter_Tabela_Aliquotas.saida", tabela);
    registro_aliquota reg;
    std::memset(&reg, kSentinela, sizeof reg);
    EXPECT_EQ(le(0, &reg), 30);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&reg), sizeof reg), std::string(sizeof reg, kSentinela));
  }
  // A row that ends right after the rate is enough for this reading: the total's 17 digits may be
  // absent, and "1800" becomes "18.00".
  eps.define("Obter_Tabela_Aliquotas.saida", "T11800");
  registro_aliquota reg;
  ASSERT_EQ(le(0, &reg), 0);
  EXPECT_STREQ(reg.taxa, "18.00");
}

// The last reduction's data reaches the caller's table whole or not at all:
// a value that is no number fails the reading before any value is stored.
TEST_F(EpsonMutacao, ReductionDataWholeOrNotAtAll) {
  prepara("TM-T88 FBIII");
  std::string registro(1280, '0');
  // A single letter in a record of 1280 zeros, so the failure can have no other cause.
  registro[90] = 'A';  // in the day's sales total
  eps.define("Obter_Dados_Ultima_RZ.saida", registro);
  std::vector<BIN8> tabela(120);
  std::memset(tabela.data(), kSentinela, tabela.size() * sizeof(BIN8));
  // Copied after the fill, so that the comparison covers the whole table, also the entries that a
  // good reading would not store.
  const std::vector<BIN8> antes = tabela;
  auto le = f<int (*)(BIN8*, int)>("ECFIF_le_rz");
  EXPECT_EQ(le(tabela.data(), 0), 30);
  EXPECT_EQ(std::memcmp(tabela.data(), antes.data(), tabela.size() * sizeof(BIN8)), 0);
  // The same record with the digit put back is accepted. This shows that the refusal came from
  // that one character and not from the length or the rest of the record.
  registro[90] = '0';
  eps.define("Obter_Dados_Ultima_RZ.saida", registro);
  EXPECT_EQ(le(tabela.data(), 0), 0);
  // The successful reading must change the table; without this check, a reading that stores
  // nothing would pass the test.
  EXPECT_NE(std::memcmp(tabela.data(), antes.data(), tabela.size() * sizeof(BIN8)), 0);
}

TEST_F(EpsonMutacao, EveryReadingOfTheFirstGeneration) {
  prepara("TM-T88 FBIII");
  const auto t = primeira_geracao();
  // Runs each reading clean and then once for each mutation. The result lists the failures and
  // counts readings, fields and mutations, and its text is shown when the list is not empty.
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.leituras, static_cast<int>(t.size()));
  // The sum of the fields in the table: 80 come from the eight counter codes and 49 from the seven
  // readings of the tax table with seven fields each. Adding or removing a field changes this
  // number and the one below, which guards against a reading dropped unnoticed.
  EXPECT_EQ(r.campos, 206);
  EXPECT_EQ(r.mutacoes, 1432);
  std::printf("%s\n", r.texto().substr(0, 200).c_str());
}

TEST_F(EpsonMutacao, EveryReadingOfTheScuModels) {
  prepara("TM-T900F");
  // The driver's note of the day's first COO. It has to equal the 100 in the scripted reply of
  // code 52, so that falling back on it for an empty field gives the same result as the clean
  // reading.
  yvtest::write_file("EPSCOOIN.TXT", "100");
  const auto t = scu();
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.leituras, static_cast<int>(t.size()));
  // Fewer than in the first generation because only the fields a reading uses are listed: the
  // eight counter codes give 8 fields here, not 80.
  EXPECT_EQ(r.campos, 70);
  EXPECT_EQ(r.mutacoes, 401);
  std::printf("%s\n", r.texto().substr(0, 200).c_str());
}

// Every export of the header is a reading of the tables or reads no number
// from an answer.
TEST_F(EpsonMutacao, EveryExportOfTheHeaderIsCovered) {
  // The tables are only built here for their names and no reading is run, so the session need not
  // be opened as prepara does.
  modelo("TM-T88 FBIII");
  std::set<std::string> lidas = mutacao::nomes(primeira_geracao());
  for (const std::string& n : mutacao::nomes(scu())) lidas.insert(n);
  const std::string envia = "sends the POS's values; reads no number from an answer";
  const std::string resposta_fixa = "answers a value of the driver's own; reads no answer";
  // The exports left out of the tables, each with the reason why no number of an answer can go
  // wrong in it. An export that starts to read a number must move from here to a table.
  std::map<std::string, std::string> sem_leitura = {
      {"ECFIF_tratou_argumento", "takes an option text"},
      {"ECFIF_abre", "opens the day; its COO read is that of code 51"},
      {"ECFIF_fim_protocolo", "closes the port"},
      {"ECFIF_verifica", "reads the status flags, characters '0' and '1', no number"},
      {"ECFIF_id_aplicacao", "keeps a text"},
      {"ECFIF_le_sensores", "reads the status flags, characters '0' and '1', no number"},
      {"ECFIF_le_selec_sensores", "reads the status flags, characters '0' and '1', no number"},
      {"ECFIF_le_cnf", "reads a name, a text taken as it stands"},
      {"ECFIF_le_forma_de_pagamento", "reads a name, a text taken as it stands"},
      {"ECFIF_descritivo", envia},
      {"ECFIF_desc_item_pos", envia},
      {"ECFIF_acresc_item_pos", envia},
      {"ECFIF_desconto_subtot", envia},
      {"ECFIF_acresc_subtot", envia},
      {"ECFIF_canc_it_posic", envia},
      {"ECFIF_canc_anterior", envia},
      {"ECFIF_canc_cupom", envia},
      {"ECFIF_guarda_subtotal", "only logs"},
      {"ECFIF_imprime_total", "only logs"},
      {"ECFIF_forma_de_pagamento", envia},
      {"ECFIF_fim_venda", envia},
      {"ECFIF_le_chave_de_busca_cfe_por_coo", "reads the search key, a text taken as it stands"},
      {"ECFIF_pode_acres_item", resposta_fixa},
      {"ECFIF_pode_desc_item", resposta_fixa},
      {"ECFIF_suporta_desc_item_pos", resposta_fixa},
      {"ECFIF_tem_relger", resposta_fixa},
      {"ECFIF_maximo_de_itens", resposta_fixa},
      {"ECFIF_max_itens_anteriores", resposta_fixa},
      {"ECFIF_modo_multiplicacao", "reads the rounding flag, a letter"},
      {"ECFIF_permite_imprimir_barscanras", resposta_fixa},
      {"ECFIF_binMF_em_arq", "the maker's library writes the file"},
      {"ECFIF_binMF_por_data", "the maker's library writes the file"},
      {"ECFIF_binMF_por_crz", "the maker's library writes the file"},
      {"ECFIF_binMFD_por_data", "the maker's library writes the file"},
      {"ECFIF_binMFD_por_coo", "the maker's library writes the file"},
      {"ECFIF_AC1704_por_coo", resposta_fixa},
      {"ECFIF_abre_gaveta", envia},
      {"ECFIF_autenticacao", envia},
      {"ECFIF_le_cmc7", "reads the CMC-7 line, a text taken as it stands"},
      {"ECFIF_imprime_barscanras", envia},
      {"ECFIF_espaceja", envia},
      {"ECFIF_inicia_cnf", envia},
      {"ECFIF_registra_em_cnf", envia},
      {"ECFIF_fim_cnf", envia},
      {"ECFIF_cnf_vinculado", envia},
      {"ECFIF_fim_cnf_vinc", envia},
      {"ECFIF_c85_abrir_relatorio", envia},
      {"ECFIF_abre_relatorio", envia},
      {"ECFIF_fim_relat", envia},
      {"ECFIF_imprime_linha", envia},
      {"ECFIF_imprime_expandido", envia},
      {"ECFIF_inicio_nao_icms", resposta_fixa},
      {"ECFIF_leitura_x", envia},
      {"ECFIF_reducao_z", "its counter read is the refused-or-whole CRZ reader; sends the reduction"},
  };
  // Adds the exclusions shared with the other tests of this interface. The assignment replaces an
  // entry of the same name, so the shared reason wins over the one above.
  for (const auto& [n, porque] : quadro2_teste::sem_leitura_do_quadro()) sem_leitura[n] = porque;
  sem_leitura["ECFIF_le_info"] = "ECFIF_le_info_modo with mode 1, the table's readings";
  for (const char* n : {"FPEPSON2_aponta_colunas_ecf", "FPEPSON2_aponta_tipo_relger", "FPEPSON2_aponta_ultima_falha",
                        "FPEPSON2_aponta_unidade_do_item"})
    sem_leitura[n] = "the address of a datum of the driver";
  for (const char* n : {"FPEPSON2_inicia_cf", "FPEPSON2_registra_item", "FPEPSON2_cnfcd_reimpressao",
                        "FPEPSON2_cnfcd_segunda_via", "ECFCHQ_imprime_cheque", "ECFCHQ_cancela_cheque"})
    sem_leitura[n] = envia;
  // The result is a text that is empty when the two headers are covered. A new export in either of
  // them needs a reading in a table or an entry with its reason in this map.
  EXPECT_EQ(mutacao::cobertura({EPSON2_CABECALHO, QUADRO2_CABECALHO}, lidas, sem_leitura), "");
}

}  // namespace

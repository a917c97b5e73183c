// Every reading of the Daruma driver over the framework stand-in, held by the
// answer-mutation rig to "read whole or not at all": each information the
// reading asks for is mutated field by field, and the reading must fail with
// the caller's buffer as it was or give what the clean answers gave.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "daruma2_teste.hpp"
#include "fpdaruma2.h"
#include "mutacao.hpp"
#include "quadro2_rigs_teste.hpp"

namespace {

using mutacao::Campo;
using mutacao::Leitura;
using mutacao::Saida;

// The informations of a clean day, by script key.
std::string treze(int k) {
  char t[16];
  // Thirteen digits worth 1000 + k, so treze(0) is 0000000001000. Each k gives a different value,
  // and a total taken from a neighbour's place shows as a wrong answer.
  std::snprintf(t, sizeof t, "%013d", 1000 + k);
  return t;
}

// 28 partial totals of 13 digits, 364 in all. Partial k starts at 13 * k and is worth 1000 + k.
std::string bloco_e() {
  std::string e;
  for (int k = 0; k < 28; ++k) e += treze(k);
  return e;
}

std::string tres_totais(int a, int b, int c) { return treze(a) + treze(b) + treze(c); }

// The last Z reduction's data: its date, counters, totals and three
// tax-rate positions (ICMS, ISS, ICMS) with their partial totals.
std::string dados_da_rz() {
  // The block starts as 2176 zeros and only the fields a reading should show get a value. A place
  // not set here still reads as a valid number, 0.
  std::string i(2176, '0');
  // Replaces as many characters as it puts in, so the block keeps its length and the later
  // positions stay right.
  auto poe = [&](std::size_t pos, const std::string& t) { i.replace(pos, t.size(), t); };
  poe(0, "15032024");
  poe(8, "000000000000005000");
  poe(26, "000000000000003800");
  poe(922, "0042");
  poe(926, "0001");
  poe(934, "000123");
  poe(984, "0007");
  // Five characters for each position, the first being the kind (1 ICMS, 2 ISS) and the rest the
  // rate with two decimals: 11700 is ICMS at 17.00 %, 20500 is ISS at 5.00 %. The partial totals
  // set next follow the same order, 14 digits each from 128.
  poe(842, "11700" "20500" "11200");
  poe(128, "00000000001111" "00000000002222" "00000000003333");
  return i;
}

// Block B: COO, first COO of the day, GNF, CCF and CER at their places.
std::string bloco_b() {
  std::string b(66, '0');
  b.replace(0, 6, "000120");
  b.replace(6, 6, "000119");
  b.replace(12, 6, "000007");
  b.replace(24, 6, "000033");
  b.replace(42, 6, "000005");
  return b;
}

// The one source of clean answers: SetUp loads them, each reading takes its own from here and puts
// them back afterwards. Changing a value or its length can move the places the tables below name.
const std::map<std::string, std::string>& limpas() {
  static const std::map<std::string, std::string> m = {
      {"info.1", "000000000000005000"},
      {"info.2", "000000000000001200"},
      {"info.3", bloco_e()},
      {"info.4", tres_totais(100, 200, 300)},
      {"info.5", tres_totais(1, 2, 3)},
      {"info.20", "00100410041"},
      {"info.21", bloco_b()},
      {"info.22", "000000000120000000000000"},
      {"info.25", "0120"},
      {"info.26", "000123"},
      {"info.45", "0012"},
      {"info.47", "ABCDEFGHIJKL"},
      {"info.48", "ABCDEFGHIJKLM"},
      {"info.49", "ABCDEFGHIJKL"},
      {"info.58", "003"},
      {"info.66", "15032024103000"},
      {"info.70", "15032024"},
      {"info.78", "DR0109BR0000000123451"},
      {"info.80", "DARUMA AUTOMACAO"},
      {"info.81", "FS600"},
      {"info.83", "010200"},
      {"info.85", "31122023235958"},
      {"info.87", "LOJA DO TESTE"},
      {"info.89", "LOJA DO TESTE RUA DO TESTE 1"},
      {"info.90", "12.345.678/0001-90"},
      {"info.91", "123.456.789.110"},
      {"info.92", "98765"},
      {"info.93", "01022024080910XYZ"},
      {"info.94", "03"},
      {"info.103", "02500"},
      {"info.107", "012"},
      {"info.108", "0"},
      {"info.109", "1"},
      // Position 0 an ICMS rate of 17 %, 1 an ISS rate of 5 %, the rest not
      // programmed.
      {"info.125", "01700" "10500" + std::string(70, '9')},
      // Values in cents with two decimals.
      {"info.139", "32"},
      {"info.140", dados_da_rz()},
  };
  return m;
}

// Fields of the block informations, at their places.
std::vector<Campo> campos_a() {
  // 3 + 4 + 4 digits cover the whole 11 of information 20.
  return {mutacao::digitos("CRO", 0, 3), mutacao::digitos("CRZ", 3, 4), mutacao::digitos("RZ restantes", 7, 4)};
}
// The order matters: campos_b(k, outro) picks fields by their index in this list, 0 for COO up to
// 4 for CER. The rest of the block's 66 digits is not mutated.
std::vector<Campo> campos_b() {
  return {mutacao::digitos("COO", 0, 6), mutacao::digitos("COO inicial", 6, 6), mutacao::digitos("GNF", 12, 6),
          mutacao::digitos("CCF", 24, 6), mutacao::digitos("CER", 42, 6)};
}
// Field k of block B and another one, which must not change the answer.
std::vector<Campo> campos_b(int k, int outro) { return {campos_b()[k], campos_b()[outro]}; }
// Total k (1..3) of block D's half h (0, 1).
Campo campo_d(int k, int h) {
  // The half is also the index of the answer the field belongs to, so a reading that uses this
  // must list information 4 first and information 5 second.
  return mutacao::digitos("total " + std::to_string(k) + (h == 0 ? "" : " da segunda metade"), 13 * (k - 1), 13, h);
}
// The answer's index is 0 when block E is asked for alone and 1 when the rate table comes before
// it.
Campo campo_e(int k, int resposta = 0) { return mutacao::digitos("parcial " + std::to_string(k), 13 * k, 13, resposta); }

// Builds the readings for the rig. Each one names the informations it depends on, the fields to
// spoil in them, how to run it and what the caller's buffer looks like untouched. The rig sets the
// answers, runs the reading and compares the outcome with the clean one.
class DarumaMutacao : public quadro2_teste::Rigs<daruma2_teste::Daruma> {
 protected:
  void SetUp() override {
    Daruma::SetUp();
    // Loads the whole clean day, so a reading that asks for an information it did not list still
    // gets a sound answer.
    for (const auto& [chave, valor] : limpas()) drm.define(chave, valor);
    modelo("FS600");
    // Thousands of readings, most of them tried again and again: the log
    // would only cost time here, and so would a wait of 5 s that reads the
    // clock once a millisecond.
    *f<uint8_t*>("FPLOG_modo") = 0;
    // Each look at the clock moves it by 0.1 s, so a wait of 5 s is over after about 50 looks.
    relogio->auto_step_us(100000);
  }

  // A reading of the informations `chaves` (their clean answers in this
  // order), each run in a child so that the driver's kept values start alike
  // every time; `no_processo` for one that keeps nothing between calls (an
  // information code in mode 1 reads its blocks afresh).
  Leitura leitura(std::string nome, const std::vector<std::string>& chaves, std::vector<Campo> campos,
                  std::function<Saida()> roda, std::string intocada, int rc_limpo = 0, bool no_processo = false) {
    // The answers are kept in the order of the keys, and a field's answer index counts in that
    // same order. A key missing from the clean day throws here and is not read as empty.
    std::vector<std::string> respostas;
    for (const auto& c : chaves) respostas.push_back(limpas().at(c));
    return leitura_em(
        std::move(nome), std::move(respostas), std::move(campos), std::move(intocada), rc_limpo,
        [this, chaves](const std::vector<std::string>& r) {
          for (std::size_t i = 0; i < chaves.size(); ++i) drm.define(chaves[i], r[i]);
        },
        [this, chaves, roda] {
          const Saida s = roda();
          for (const auto& c : chaves) drm.define(c, limpas().at(c));
          return s;
        },
        no_processo);
  }

  static constexpr std::size_t kBuffer = 97;

  // ECFIF_le_info_modo(code, 1) on a caller's buffer of '#'.
  Leitura codigo(int c, const std::vector<std::string>& chaves, std::vector<Campo> campos,
                 std::function<void()> antes = nullptr) {
    // The last argument runs the code in this process unless there is a preparation: that one
    // changes the driver's own state, which must not reach the other readings, so it goes to a
    // child.
    return leitura(
        "ECFIF_le_info_modo(" + std::to_string(c) + ")", chaves, std::move(campos),
        [this, c, antes] {
          if (antes) antes();
          return info_modo(c, kBuffer, '#');
        },
        std::string(kBuffer, '#'), 0, !antes);
  }

  // A reading into ECFIF_retornado (its first n bytes of '#', and its length).
  Saida no_retornado_de(const char* nome, std::size_t n) {
    // The call's result and the first n bytes it leaves in ECFIF_retornado are compared together.
    // The bytes start as '#', so a failure that wrote part of its answer is caught.
    return no_retornado([this, nome] { return op(nome); }, n, '#');
  }

  // One row for each information code, some codes with more than one. A row lists the fields its
  // answer uses and, where the information is a block, often a neighbour too: spoiling the
  // neighbour may make the reading fail but may not change what it gives.
  std::vector<Leitura> tabela_de_codigos() {
    using mutacao::digitos;
    using mutacao::texto;
    std::vector<Leitura> t;
    t.push_back(codigo(1, {"info.47"}, {texto("informacao 47", 0, 12)}));
    t.push_back(codigo(2, {"info.48"}, {texto("informacao 48", 0, 13)}));
    t.push_back(codigo(3, {"info.49"}, {texto("informacao 49", 0, 12)}));
    for (int c : {20, 70}) t.push_back(codigo(c, {"info.2"}, {digitos("GT inicial", 0, 18)}));
    t.push_back(codigo(21, {"info.1"}, {digitos("GT", 0, 18)}));
    // Two informations feed this code, so the second field carries the answer index 1. Without it
    // both mutations would fall on information 1.
    t.push_back(codigo(22, {"info.1", "info.2"}, {digitos("GT", 0, 18), digitos("GT inicial", 0, 18, 1)}));
    t.push_back(codigo(30, {"info.109"}, {texto("informacao 109", 0, 1)}));
    t.push_back(codigo(31, {"info.107"}, {digitos("numero do ECF", 0, 3)}));
    t.push_back(codigo(32, {"info.78"}, {texto("serie", 0, 20)}));
    t.push_back(codigo(33, {"info.80"}, {texto("fabricante", 0, 16)}));
    for (int c : {34, 38}) t.push_back(codigo(c, {"info.81"}, {texto("modelo", 0, 5)}));
    // These codes list no information, so there is nothing to mutate: the rows count as readings
    // but add no field.
    for (int c : {35, 36, 37, 61, 62, 65}) t.push_back(codigo(c, {}, {}));
    // The same information as code 32, but the character after the 20 of the serial is mutated as
    // well.
    t.push_back(codigo(39, {"info.78"}, {texto("serie", 0, 20), texto("caractere 20", 20, 1)}));
    t.push_back(codigo(40, {"info.83"}, {digitos("versao", 0, 6)}));
    t.push_back(codigo(41, {"info.85"}, {mutacao::data("data do firmware", 0, "DDMMAAAAhhmmss")}));
    t.push_back(codigo(42, {"info.94"}, {digitos("substituicoes", 0, 2)}));
    t.push_back(codigo(43, {"info.90"}, {texto("CNPJ", 0, 18)}));
    t.push_back(codigo(44, {"info.91"}, {texto("IE", 0, 15)}));
    t.push_back(codigo(45, {"info.87"}, {texto("cabecalho", 0, 13)}));
    t.push_back(codigo(46, {"info.89"}, {texto("cabecalho longo", 0, 28)}));
    t.push_back(codigo(47, {"info.93"}, {mutacao::data("data", 0, "DDMMAAAAhhmmss"), texto("resto", 14, 3)}));
    t.push_back(codigo(49, {"info.103"}, {digitos("MFD livre", 0, 5)}));
    // The whole of block B is mutated here, all five fields. The other codes that use the block
    // take only their own field and one neighbour.
    t.push_back(codigo(51, {"info.21"}, campos_b()));
    // During a withdrawal the COO read counts the receipt being printed.
    t.push_back(codigo(51, {"info.21"}, campos_b(0, 3), [this] {
      // Puts the driver in the state of an open withdrawal before the code is asked. Being a
      // preparation, it makes this row run in a child.
      bloco()[kDocAberto] = 2;
      grava_int(kRepIndiceCnf, 1);
    }));
    // Without the suffix this row and the plain code 51 would have the same name in the rig's
    // report.
    t.back().nome += " em sangria";
    // The wanted field comes first, the neighbour second: here the day's first COO, then the
    // current one.
    t.push_back(codigo(52, {"info.21"}, campos_b(1, 0)));
    t.push_back(codigo(53, {"info.20"}, campos_a()));
    // Four characters from position 8 of information 22, which are 0120 in the clean answer. They
    // are mutated as text, not as a number.
    t.push_back(codigo(54, {"info.22"}, {texto("contador 54", 8, 4)}));
    t.push_back(codigo(55, {"info.20"}, campos_a()));
    t.push_back(codigo(56, {"info.21"}, campos_b(3, 0)));
    t.push_back(codigo(57, {"info.21"}, campos_b(2, 0)));
    t.push_back(codigo(58, {"info.21"}, campos_b(4, 0)));
    t.push_back(codigo(59, {"info.45"}, {digitos("CDC", 0, 4)}));
    t.push_back(codigo(63, {"info.83"}, {digitos("versao", 0, 6)}));
    t.push_back(codigo(64, {"info.92"}, {texto("IM", 0, 5)}));
    // The answer is partial 16, digits 208 to 220 of block E. Partial 15 just before it is mutated
    // to catch a reading that starts one place too early.
    t.push_back(codigo(100, {"info.3"}, {campo_e(16), campo_e(15)}));
    t.push_back(codigo(110, {"info.3"}, {campo_e(18)}));
    t.push_back(codigo(120, {"info.3"}, {campo_e(20)}));
    // The rate table tells which partials to take, so it is mutated with block E. Position 0 is an
    // ICMS rate and its partial 0 is the one spoilt, in answer 1; the kind of position 1 matters
    // too, as it says whether that partial belongs here.
    t.push_back(codigo(200, {"info.125", "info.3"},
                       {digitos("taxa da posicao 0", 1, 4), texto("tipo da posicao 1", 5, 1), campo_e(0, 1)}));
    // The ISS counterpart: position 1 holds the 5 % rate, so partial 1 is mutated, from digit 13
    // of block E.
    t.push_back(codigo(250, {"info.125", "info.3"},
                       {digitos("taxa da posicao 0", 1, 4), digitos("taxa da posicao 1", 6, 4), campo_e(1, 1)}));
    // Each sum of both halves, or the second half alone, and a total that
    // does not feed it.
    t.push_back(codigo(300, {"info.4", "info.5"}, {campo_d(3, 0), campo_d(3, 1), campo_d(1, 0)}));
    t.push_back(codigo(330, {"info.4", "info.5"}, {campo_d(1, 0), campo_d(1, 1), campo_d(2, 1)}));
    t.push_back(codigo(360, {"info.4", "info.5"}, {campo_d(2, 0), campo_d(2, 1), campo_d(3, 0)}));
    // Codes 900, 930 and 960 take the second half alone, so the same total of the first half
    // becomes the one that must not matter.
    t.push_back(codigo(900, {"info.4", "info.5"}, {campo_d(3, 1), campo_d(3, 0)}));
    t.push_back(codigo(930, {"info.4", "info.5"}, {campo_d(1, 1), campo_d(1, 0)}));
    t.push_back(codigo(960, {"info.4", "info.5"}, {campo_d(2, 1), campo_d(2, 0)}));
    return t;
  }

  // The readings that fill a record or a text of their own. Several keep values between calls, so
  // none asks to run in the test's process: each run starts from the same state in a child.
  std::vector<Leitura> tabela_de_registros() {
    using mutacao::digitos;
    using mutacao::texto;
    std::vector<Leitura> t;
    t.push_back(leitura(
        "ECFIF_versao", {"info.83", "info.81"}, {digitos("versao", 0, 6), texto("modelo", 0, 5, 1)},
        [this] {
          // Starts without a firmware version kept from before, so that the outcome depends on
          // this call's answers.
          dado("ECFIF_versao_firmware") = 0;
          return no_retornado_de("ECFIF_versao", 24);
        },
        intocado_retornado(24, '#')));
    // The 21 characters of the serial are cut as DR0109BR0000, 00012345 and 1. Only the middle
    // part is mutated as digits; the others may hold letters. The last argument counts the
    // answers: 0 for information 94, 1 for 78, 2 for 20.
    const std::vector<Campo> fabricacao = {digitos("substituicoes", 0, 2),
                                           texto("serie", 0, 12, 1),
                                           digitos("numero de fabricacao", 12, 8, 1),
                                           texto("serie, fim", 20, 1, 1),
                                           digitos("CRO", 0, 3, 2),
                                           digitos("CRZ", 3, 4, 2),
                                           digitos("RZ restantes", 7, 4, 2)};
    t.push_back(leitura(
        "ECFIF_le_fabricacao", {"info.94", "info.78", "info.20"}, fabricacao,
        [this] {
          return no_retornado_de("ECFIF_le_fabricacao", 18);
        },
        intocado_retornado(18, '#')));
    // The fields of the reading above can be reused because its three informations come first in
    // this one too, in the same order. The added fields go on from answer 3.
    std::vector<Campo> configuracao = fabricacao;
    configuracao.push_back(digitos("versao", 0, 6, 3));
    configuracao.push_back(digitos("numero do ECF", 0, 3, 4));
    configuracao.push_back(mutacao::data("data do dia", 0, "DDMMAAAA", 5));
    configuracao.push_back(digitos("COO", 0, 6, 6));
    t.push_back(leitura(
        "ECFIF_le_configuracao", {"info.94", "info.78", "info.20", "info.83", "info.107", "info.70", "info.26"},
        configuracao,
        [this] {
          return no_buffer(
              100,
              [this](char* cfg) {
                return f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(reinterpret_cast<unsigned char*>(cfg));
              },
              '#');
        },
        std::string(100, '#')));
    // An ICMS position, an ISS one and one that is not programmed. The five fields cover the
    // table's 80 characters, 16 positions of 5, so a fault in another position than the one asked
    // for is tried as well.
    for (int posicao : {0, 1, 5}) {
      t.push_back(leitura(
          "ECFIF_le_tributacao(" + std::to_string(posicao) + ")", {"info.125"},
          {texto("tipo 0", 0, 1), digitos("taxa 0", 1, 4), texto("tipo 1", 5, 1), digitos("taxa 1", 6, 4),
           digitos("posicoes 2 a 15", 10, 70)},
          [this, posicao] {
            // The record is built inside a text of its exact size, so the rig can compare it byte
            // by byte, and a record half filled before a failure shows among the '#'.
            std::string reg(sizeof(FPDARUMA2_aliquota), '#');
            const int r = f<int (*)(int, FPDARUMA2_aliquota*)>("ECFIF_le_tributacao")(
                posicao, reinterpret_cast<FPDARUMA2_aliquota*>(reg.data()));
            return Saida{r, reg};
          },
          std::string(sizeof(FPDARUMA2_aliquota), '#')));
    }
    // Every field is placed by its position in information 140, and the positions must agree with
    // the ones dados_da_rz fills.
    std::vector<Campo> rz = {mutacao::digitos("campo 0", 0, 8), mutacao::digitos("GT", 8, 18),
                             mutacao::digitos("venda bruta", 26, 18)};
    // Totals of 14 digits. Those from 44 to 114 stand side by side, the last three apart. They are
    // zeros in the clean block, so only a mutation gives them another value.
    for (std::size_t pos : {44, 58, 72, 86, 100, 114, 352, 380, 408})
      rz.push_back(mutacao::digitos("total em " + std::to_string(pos), pos, 14));
    for (auto [pos, n] : {std::pair{922, 4}, {926, 4}, {934, 6}, {984, 4}})
      rz.push_back(mutacao::digitos("contador em " + std::to_string(pos), static_cast<std::size_t>(pos),
                                    static_cast<std::size_t>(n)));
    // For k = 1 the kind is at 847, the rate at 848 and the partial at 142. The three belong
    // together: the kind and rate say what the partial is a total of.
    for (std::size_t k = 0; k < 3; ++k) {
      rz.push_back(texto("tipo " + std::to_string(k), 842 + 5 * k, 1));
      rz.push_back(digitos("taxa " + std::to_string(k), 843 + 5 * k, 4));
      rz.push_back(digitos("parcial " + std::to_string(k), 128 + 14 * k, 14));
    }
    t.push_back(leitura(
        "ECFIF_le_rz", {"info.140"}, rz,
        [this] {
          // Every reading rewrites the COO-initial file: each starts from one.
          yvtest::write_file("DRMCOOIN.TXT", "150");
          // The caller's table, 120 numbers filled with 0xEE. On failure it must come back with
          // these bytes and no others, and on success the places the driver does not write keep
          // them.
          std::string tabela(120 * sizeof(BIN8), '\xEE');
          const int r = f<int (*)(BIN8*, int)>("ECFIF_le_rz")(reinterpret_cast<BIN8*>(tabela.data()), 0);
          return Saida{r, tabela};
        },
        std::string(120 * sizeof(BIN8), '\xEE')));
    t.push_back(leitura(
        "ECFIF_le_relogio", {"info.66", "info.108"},
        {mutacao::data("relogio", 0, "DDMMAAAAhhmmss"), texto("horario de verao", 0, 1, 1)},
        [this] {
          return no_retornado_de("ECFIF_le_relogio", 8);
        },
        intocado_retornado(8, '#')));
    t.push_back(leitura(
        "ECFIF_le_datalida", {"info.66", "info.108"},
        {mutacao::data("relogio", 0, "DDMMAAAAhhmmss"), texto("horario de verao", 0, 1, 1)},
        [this] {
          // The result is a number of 8 bytes, compared as raw bytes. With no filler given, the
          // buffer starts with the rig's own sentinel, which the untouched text below repeats.
          return no_buffer(sizeof(uint64_t), [&](char* b) {
            return f<int (*)(uint64_t*)>("ECFIF_le_datalida")(reinterpret_cast<uint64_t*>(b));
          });
        },
        std::string(sizeof(uint64_t), kSentinela)));
    // A day count that is no number is read as no answer at all, which the
    // driver lets pass: never "no free day" from a letter.
    t.push_back(leitura("ECFIF_mf_dia_livre", {"info.25"}, {digitos("dias livres", 0, 4)},
                        [this] { return Saida{op("ECFIF_mf_dia_livre"), ""}; }, ""));
    // The discount goes to the item the printer counts: a count that is no
    // number sends nothing.
    t.push_back(leitura(
        "ECFIF_desconto_item", {"info.58"}, {digitos("itens", 0, 3)},
        [this] {
          drm.limpa();
          const int r = f<int (*)(const char*)>("ECFIF_desconto_item")("100");
          // This call fills no buffer, so the lines sent to the framework stand in for one. The
          // untouched value is the empty text: a failure that had already sent the discount would
          // be reported.
          std::string enviado;
          for (const auto& l : drm.chamadas("iCFLancarDesconto")) enviado += l + "\n";
          return Saida{r, enviado};
        },
        ""));
    return t;
  }
};

TEST_F(DarumaMutacao, EveryInformationCodeReadsWholeOrNotAtAll) {
  // The table is built once and then run, so the size compared below is that of the very readings
  // the rig was given.
  const auto t = tabela_de_codigos();
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.leituras, static_cast<int>(t.size()));
  // Fixed counts of readings, fields and mutations. A row lost, or a rig that quietly tries less,
  // would otherwise pass with no failures. Whoever adds a row or a field updates these numbers.
  EXPECT_EQ(r.leituras, 52);
  EXPECT_EQ(r.campos, 76);
  EXPECT_EQ(r.mutacoes, 422) << r.texto();
  std::printf("%s\n", r.texto().c_str());
}

TEST_F(DarumaMutacao, EveryRecordReadsWholeOrNotAtAll) {
  const auto t = tabela_de_registros();
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // Eleven readings, three of them the tax-rate record at positions 0, 1 and 5. The 66 fields
  // include 25 of the Z reduction alone.
  EXPECT_EQ(r.leituras, 11);
  EXPECT_EQ(r.campos, 66);
  EXPECT_EQ(r.mutacoes, 371) << r.texto();
  std::printf("%s\n", r.texto().c_str());
}

// Every export of the driver's header is in the tables or reads no number
// from an answer.
TEST_F(DarumaMutacao, EveryExportIsAccountedFor) {
  // Names are taken from the tables themselves, so adding a row there is enough to count its
  // export as read.
  std::set<std::string> lidas = mutacao::nomes(tabela_de_codigos());
  for (const auto& n : mutacao::nomes(tabela_de_registros())) lidas.insert(n);
  const std::string operacao = "sends to the printer; its answer is the framework's result code";
  const std::string constante = "answers a constant or an option, asks the printer nothing";
  const std::string arquivo = "the framework writes a file, moved whole; no number is read from it";
  // Exports left out of the tables, each with the reason why no mutated number can come from it. A
  // new export that reads a number belongs in a table, not here.
  const std::map<std::string, std::string> ecfif = {
      {"ECFIF_tratou_argumento", "reads a start option, not the printer"},
      {"ECFIF_abre", "opens the day; the COO it keeps is the ECFIF_le_info_modo(51) reading"},
      {"ECFIF_abre_com_relat", operacao},
      {"ECFIF_fim_protocolo", operacao},
      {"ECFIF_id_aplicacao", operacao},
      {"ECFIF_le_estado_do_ecf",
       "looks the document kind characters up as the printer defines them; no number"},
      {"ECFIF_le_sensores", "flags '0'/'1' of the binary status, no number"},
      {"ECFIF_le_selec_sensores", "flags '0'/'1' of the binary status, no number"},
      {"ECFIF_verifica", "flags '0'/'1' of the binary status, no number"},
      {"ECFIF_le_cnf", "a name, taken as text"},
      {"ECFIF_le_forma_de_pagamento", "a name, taken as text"},
      {"ECFIF_modo_multiplicacao", "information 165 is a flag: '1' or any other character"},
      {"ECFIF_maximo_de_itens", constante},
      {"ECFIF_max_itens_anteriores", constante},
      {"ECFIF_leitura_x", operacao},
      {"ECFIF_reducao_z", operacao},
      {"ECFIF_pode_ler_rz", constante},
      {"ECFIF_pode_ler_dados_antes_da_rz", constante},
      {"ECFIF_descritivo", operacao},
      {"ECFIF_desc_item_pos", operacao},
      {"ECFIF_acresc_item_pos", operacao},
      {"ECFIF_desconto_subtot", operacao},
      {"ECFIF_acresc_subtot", operacao},
      {"ECFIF_guarda_subtotal", constante},
      {"ECFIF_imprime_total", operacao},
      {"ECFIF_forma_de_pagamento", operacao},
      {"ECFIF_fim_venda", operacao},
      {"ECFIF_canc_it_posic", operacao},
      {"ECFIF_canc_cupom", operacao},
      {"ECFIF_canc_anterior", operacao},
      {"ECFIF_pode_canc_anterior", "the last document's kind, a character compared as the printer gives it"},
      {"ECFIF_pode_desc_item", constante},
      {"ECFIF_pode_acres_item", constante},
      {"ECFIF_suporta_desc_item_pos", constante},
      {"ECFIF_abre_gaveta", operacao},
      {"ECFIF_abre_relatorio", operacao},
      {"ECFIF_c85_abrir_relatorio", operacao},
      {"ECFIF_fim_relat", operacao},
      {"ECFIF_tem_relger", constante},
      {"ECFIF_inicia_cnf", operacao},
      {"ECFIF_registra_em_cnf", operacao},
      {"ECFIF_fim_cnf", operacao},
      {"ECFIF_cnf_vinculado", operacao},
      {"ECFIF_fim_cnf_vinc", operacao},
      {"ECFIF_copia_de_cnf_vinculado", operacao},
      {"ECFIF_imprime_linha", operacao},
      {"ECFIF_imprime_expandido", operacao},
      {"ECFIF_espaceja", operacao},
      {"ECFIF_linha_marcacao", constante},
      {"ECFIF_consiste_linha", constante},
      {"ECFIF_mf_estat", constante},
      {"ECFIF_sensores_ok", constante},
      {"ECFIF_tem_doc_autent", constante},
      {"ECFIF_inicio_nao_icms", constante},
      {"ECFIF_mf_em_disco", constante},
      {"ECFIF_mf_em_disco_por_data", constante},
      {"ECFIF_mf_em_disco_por_reducao", constante},
      {"ECFIF_binMF_em_arq", arquivo},
      {"ECFIF_binMFD_por_data", arquivo},
      {"ECFIF_binMFD_por_coo", arquivo},
      {"ECFIF_AC1704_por_coo", arquivo},
      {"ECFIF_autenticacao", operacao},
      {"ECFIF_le_cmc7", "reads nothing: an empty text"},
      {"ECFIF_permite_imprimir_barscanras", constante},
      {"ECFIF_imprime_barscanras", operacao},
  };
  std::map<std::string, std::string> sem = ecfif;
  for (const auto& [n, porque] : std::map<std::string, std::string>{
           {"FPDARUMA2_aponta_colunas_ecf", "the address of a kept value"},
           {"FPDARUMA2_aponta_tipo_relger", "the address of a kept value"},
           {"FPDARUMA2_aponta_ultima_falha", "the address of a kept value"},
           {"FPDARUMA2_aponta_unidade_do_item", "the address of a kept value"},
           {"FPDARUMA2_inicia_cf", operacao},
           {"FPDARUMA2_registra_item", "sends the item; the item count it checks is ECFIF_desconto_item's reading"},
           {"FPDARUMA2_cnfcd_reimpressao", operacao},
           {"FPDARUMA2_cnfcd_segunda_via", operacao},
           {"ECFCHQ_imprime_cheque", operacao},
           {"ECFCHQ_cancela_cheque", operacao},
       })
    sem[n] = porque;
  // Entries the shared frame's tests list for the exports common to its drivers. For a name given
  // twice the later reason replaces the earlier one.
  for (const auto& [n, porque] : quadro2_teste::sem_leitura_do_quadro()) sem[n] = porque;
  // Has no row of its own name, so it is set here, after the other lists, with the reading that
  // stands for it.
  sem["ECFIF_le_info"] = "ECFIF_le_info_modo with mode 1, the table's readings";
  // Compares the exports of both headers with the names read and the names excused. The result is
  // a text of what does not match, so the empty text means that each export is accounted for.
  EXPECT_EQ(mutacao::cobertura({DARUMA2_CABECALHO, QUADRO2_CABECALHO}, lidas, sem), "");
}

}  // namespace

// What the answer-mutation rig finds: a reader that takes the digits it can
// and answers 0 is caught on every kind of field, one that reads its field
// whole or not at all passes, and a header's exports are all accounted for.
#include "mutacao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "yvtest.hpp"

namespace {

// The answer "<4 digits COO><date DDMMAA><2 BCD bytes>"; the caller's buffer
// holds the COO and the date as numbers once read.
struct Leitor {
  bool frouxo;  // digits taken as far as they go, as atoi does
  mutacao::Saida le(const std::string& r, const std::string& bcd) const {
    mutacao::Saida s{0, "--------"};
    auto numero = [&](std::size_t i, std::size_t n, long& v) {
      if (r.size() != 10 && !frouxo) return false;
      v = 0;
      for (std::size_t k = i; k < i + n && k < r.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(r[k]))) {
          if (frouxo) break;
          return false;
        }
        v = v * 10 + (r[k] - '0');
      }
      return true;
    };
    long coo = 0, dia = 0, mes = 0;
    if (!numero(0, 4, coo) || !numero(4, 2, dia) || !numero(6, 2, mes)) return {3, s.dados};
    static const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!frouxo && (mes < 1 || mes > 12 || dia < 1 || dia > dias[mes - 1])) return {3, s.dados};
    if (bcd.size() != 2 && !frouxo) return {3, s.dados};
    long b = 0;
    for (const char c : bcd) {
      const auto u = static_cast<unsigned char>(c);
      if (!frouxo && ((u >> 4) > 9 || (u & 15) > 9)) return {3, s.dados};
      b = b * 100 + (u >> 4) * 10 + (u & 15);
    }
    s.dados = std::to_string(coo) + "/" + std::to_string(dia) + "/" + std::to_string(mes) + "/" + std::to_string(b);
    return s;
  }
};

std::vector<mutacao::Leitura> tabela(const Leitor& l) {
  mutacao::Leitura x;
  x.nome = "le_coo(1)";
  x.respostas = {"0042170326", std::string("\x12\x34", 2)};
  x.campos = {mutacao::digitos("COO", 0, 4), mutacao::data("data", 4, "DDMMAA"), mutacao::bcd("contador", 0, 2, 1)};
  x.intocada = "--------";
  x.le = [l](const std::vector<std::string>& r) { return l.le(r[0], r[1]); };
  return {x};
}

TEST(Mutacao, ALaxReaderIsCaughtOnEveryKindAndASoundOnePasses) {
  const auto frouxo = mutacao::roda(tabela({true}));
  EXPECT_EQ(frouxo.leituras, 1);
  EXPECT_EQ(frouxo.campos, 3);
  EXPECT_FALSE(frouxo.falhas.empty());
  for (const char* achado : {"COO letra no fim", "COO um a menos", "data dia 32", "data 30 de fevereiro",
                             "contador meio-byte A no ultimo byte", "contador um byte a mais"}) {
    bool tem = false;
    for (const auto& f : frouxo.falhas) tem = tem || f.find(achado) != std::string::npos;
    EXPECT_TRUE(tem) << achado << "\n" << frouxo.texto();
  }
  const auto firme = mutacao::roda(tabela({false}));
  EXPECT_EQ(firme.mutacoes, frouxo.mutacoes);
  EXPECT_TRUE(firme.falhas.empty()) << firme.texto();
}

// Each kind mutates as the rig's header says, within the field alone.
TEST(Mutacao, MutationsOfEachKind) {
  struct Caso {
    mutacao::Campo campo;
    std::string resposta;
    std::vector<std::string> esperadas;
  };
  const Caso casos[] = {
      {mutacao::digitos("n", 1, 3), "x123y", {"xA23y", "x1A3y", "x12Ay", "x12y", "x1123y", "xy", "x   y"}},
      {mutacao::sinal("n", 0, 3), "-12", {"A12", "-A2", "-1A", "--2", "-1", "1-12", "", "   "}},
      {mutacao::hex("n", 0, 2), "1F", {"GF", "1G", "1", "11F", "", "  "}},
      {mutacao::variavel(mutacao::digitos("n", 0, 2)), "12", {"A2", "1A", "", "  "}},
      {mutacao::texto("t", 0, 2), "ab", {}},
      {mutacao::data("d", 0, "hhmm"), "1230", {"A230", "12A0", "123A", "123", "11230", "", "    ", "2430", "1260"}},
      {mutacao::bcd_data("d", 0, "DDMM"),
       "\x15\x03",
       {std::string("\xA5\x03"), std::string("\x15\x0A"), std::string("\x15"), std::string("\x01\x15\x03"), "",
        std::string("\x00\x03", 2), std::string("\x32\x03"), std::string("\x15\x00", 2), std::string("\x15\x13"),
        std::string("\x30\x02")}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    std::vector<std::string> obtidas;
    for (const auto& m : mutacao::mutantes({c.resposta}, c.campo)) obtidas.push_back(m.respostas[0]);
    // The BCD kinds mutate their middle byte's low nibble, which for two bytes is the last one's too.
    std::vector<std::string> unicas;
    for (const auto& o : obtidas)
      if (std::find(unicas.begin(), unicas.end(), o) == unicas.end()) unicas.push_back(o);
    EXPECT_EQ(unicas, c.esperadas);
  }
}

// A reading that changes the process's memory changes it in the child only.
TEST(Mutacao, ARunInAChildLeavesTheProcessAsItWas) {
  static int estado = 1;
  const auto s = mutacao::em_filho([] {
    estado = 2;
    return mutacao::Saida{7, std::string("a\0b", 3)};
  });
  EXPECT_EQ(s.rc, 7);
  EXPECT_EQ(s.dados, std::string("a\0b", 3));
  EXPECT_EQ(estado, 1);
}

// Every function of the header counts, whatever its prefix: one added
// later under a new prefix cannot escape the table.
TEST(Mutacao, EveryExportOfTheHeaderIsAccountedFor) {
  std::ofstream("h.h") << "/* X_comentado(void); */\n#define X_MACRO(a) (a)\ntypedef int (*X_tipo)(int);\n"
                          "enum { X_UM = (1 << 0), X_DOIS = X_MACRO(2) };\n"
                          "typedef struct { int (*cb)(int); char t[4]; } __attribute__((packed)) X_reg;\n"
                          "extern int X_variavel;\nextern \"C\" {\n"
                          "int X_le(char* b);\nint X_escreve(const char* t,\n  int n);\nunsigned char* Y_outra(void);\n}\n";
  EXPECT_EQ(mutacao::funcoes_do_cabecalho("h.h"), (std::set<std::string>{"X_escreve", "X_le", "Y_outra"}));
  EXPECT_EQ(mutacao::cobertura({"h.h"}, {"X_le"}, {{"X_escreve", "writes"}, {"Y_outra", "a constant"}}), "");
  const std::string falta = mutacao::cobertura({"h.h"}, {"X_le", "X_sumida"}, {{"X_escreve", "writes"}});
  EXPECT_NE(falta.find("Y_outra: declared"), std::string::npos) << falta;
  EXPECT_NE(falta.find("X_sumida: in the table"), std::string::npos) << falta;
  // Over two headers, a function of either; a header that is not there fails.
  std::ofstream("g.h") << "int Z_le(void);\n";
  EXPECT_EQ(mutacao::cobertura({"h.h", "g.h"}, {"X_le", "Z_le"}, {{"X_escreve", "writes"}, {"Y_outra", "a constant"}}),
            "");
  EXPECT_NE(mutacao::cobertura({"h.h", "sumido.h"}, {"X_le"}, {{"X_escreve", "writes"}, {"Y_outra", "a constant"}}),
            "");
  // One family of a header.
  EXPECT_EQ(mutacao::cobertura_da_familia("h.h", "X_", {"X_le", "Z_le"}, {{"X_escreve", "writes"}}), "");
}

}  // namespace

// What the settings rig finds: a reader that reads a number whole and then
// narrows it, or takes the digits it can, is caught on the values past its
// type; one that reads exactly or keeps its default passes; a key the
// reader asks that its table lacks is reported, through the dictionary and
// through the option parser.
#include "ajustes.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "argopt.h"
#include "dict.h"
#include "yv_number.hpp"
#include "yv_text.hpp"
#include "yvtest.hpp"

namespace {

struct Cfg {
  int porta = 2000;
  char host[16] = "padrao";
};

enum class Modo { Inteiro, Estreita, Digitos };

// The reader of "T.CFG" under test: a port and a host name; it also asks
// for "segredo", which no table of this test names.
Cfg le_arquivo(Modo m) {
  Cfg c;
  YDIC* d = YDIC_constroi();
  YDIC_le_de_arquivo(d, "T.CFG");
  if (const char* p = YDIC_recupera(d, "porta")) {
    if (m == Modo::Inteiro) {
      if (const auto v = yv::number_as<uint16_t>(p); v && *v > 0) c.porta = *v;
    } else if (m == Modo::Estreita) {
      if (const auto v = yv::number_as<uint64_t>(p)) c.porta = static_cast<int>(*v);
    } else {
      unsigned long v = 0;  // wraps past its type, as such readers do
      for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<unsigned long>(*p - '0');
      c.porta = static_cast<int>(v);
    }
  }
  if (const char* h = YDIC_recupera(d, "host"); h != nullptr && std::strlen(h) < sizeof c.host)
    std::strcpy(c.host, h);
  (void)YDIC_recupera(d, "segredo");
  YDIC_destroi(d);
  return c;
}

ajustes::Leitor leitor(Modo m) {
  ajustes::Leitor l;
  l.nome = "test reader";
  l.chaves = {ajustes::natural("porta", 1, 65535), ajustes::texto("host", 15)};
  l.fora = {{"segredo", "read for another library"}};
  l.le = [m](const ajustes::Ajustes& a) {
    std::string t;
    for (const auto& [k, v] : a) t += k + "=" + v + "\n";
    yvtest::write_file("T.CFG", t);
    const Cfg c = le_arquivo(m);
    return std::map<std::string, std::string>{{"porta", std::to_string(c.porta)}, {"host", c.host}};
  };
  return l;
}

}  // namespace

TEST(Ajustes, ANarrowedOrPartReadSettingIsCaughtAndAWholeOnePasses) {
  const auto inteiro = ajustes::roda(leitor(Modo::Inteiro));
  EXPECT_TRUE(inteiro.falhas.empty()) << inteiro.texto();
  EXPECT_EQ(inteiro.chaves, 2);
  EXPECT_EQ(inteiro.valores, 13 + 5);  // 0 is both a value of the list and one below the range
  const std::string estreita = ajustes::roda(leitor(Modo::Estreita)).texto();
  EXPECT_NE(estreita.find("porta=4294967297: held as 1 where the default 2000 stays"), std::string::npos) << estreita;
  EXPECT_NE(estreita.find("porta=65536: held as 65536 where the default 2000 stays"), std::string::npos) << estreita;
  const std::string digitos = ajustes::roda(leitor(Modo::Digitos)).texto();
  EXPECT_NE(digitos.find("porta=12a: held as 12 where the default 2000 stays"), std::string::npos) << digitos;
}

TEST(Ajustes, AKeyTheReaderAsksOutsideItsTableIsReported) {
  ajustes::Leitor l = leitor(Modo::Inteiro);
  l.fora.clear();
  const auto r = ajustes::roda(l);
  ASSERT_EQ(r.falhas.size(), 1u) << r.texto();
  EXPECT_EQ(r.falhas[0], "test reader: the reader asks for \"segredo\", which is not in its table");
}

// An option reader ("SERVIDOR." then "PORTA=" and "FIXO="), options handed
// in order: a refused value keeps the one before it; a group's keys are
// covered by the table's full names.
TEST(Ajustes, OptionTextsKeepTheEarlierValue) {
  struct Opcoes {
    int porta = 0;
    uint16_t fixo = 0;
  };
  ajustes::Leitor l;
  l.nome = "options";
  ajustes::Chave porta = ajustes::inteiro("SERVIDOR.PORTA", -5, 70000, true);
  ajustes::Chave fixo = ajustes::natural("SERVIDOR.FIXO", 0, 65535, true);
  l.chaves = {porta, fixo};
  l.le = [](const ajustes::Ajustes& a) {
    Opcoes o;
    for (const auto& [k, v] : a) {
      const std::string t = k + "=" + v;
      if (const char* r = ARGOPT_compara(t.c_str(), "SERVIDOR.", 1)) {
        if (int p = 0; ARGOPT_pegou_int(&p, r, "PORTA=", 1) && p >= -5 && p <= 70000) o.porta = p;
        (void)ARGOPT_pegou_binario(&o.fixo, 2, r, "FIXO=", 1);
      }
    }
    return std::map<std::string, std::string>{{"SERVIDOR.PORTA", std::to_string(o.porta)},
                                              {"SERVIDOR.FIXO", std::to_string(o.fixo)}};
  };
  const auto r = ajustes::roda(l);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.valores, 14 + 12);
}

// A reader that matches its prefix first and then the key behind it: the
// prefix and the key asked after it are covered by the table's full name,
// a key behind another prefix is not; a switch is covered and given no
// values.
TEST(Ajustes, KeysAskedBehindAPrefixAreCoveredByTheFullName) {
  ajustes::Leitor l;
  l.nome = "prefixed options";
  l.chaves = {ajustes::natural("DRV_PAPEL=", 0, 9, true), ajustes::so_cobertura("DRV_LIGA")};
  l.prefixos = {"DRV_"};
  l.le = [](const ajustes::Ajustes& a) {
    int papel = 0;
    for (const auto& [k, v] : a) {
      const std::string t = k + v;
      if (const char* r = ARGOPT_compara(t.c_str(), "DRV_", 1)) {
        if (int p = 0; ARGOPT_pegou_int(&p, r, "PAPEL=", 1) && p >= 0 && p <= 9) papel = p;
        (void)ARGOPT_compara(r, "LIGA", 3);
        (void)ARGOPT_compara(r, "OUTRA=", 1);
      }
    }
    return std::map<std::string, std::string>{{"DRV_PAPEL=", std::to_string(papel)}};
  };
  const auto r = ajustes::roda(l);
  EXPECT_EQ(r.chaves, 2);
  EXPECT_EQ(r.valores, 12);  // -1 and 0 are both of the list and the range's ends less one
  ASSERT_EQ(r.falhas.size(), 1u) << r.texto();
  EXPECT_EQ(r.falhas[0], "prefixed options: the reader asks for \"OUTRA=\", which is not in its table");
}

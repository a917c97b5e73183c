// Dictionary: file lines, key comparison, saving, layered series and scrambled entries.
#include "dict.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "yvtest.hpp"

namespace {

struct Fecha {
  void operator()(YDIC* d) const { YDIC_destroi(d); }
};
using Dic = std::unique_ptr<YDIC, Fecha>;

Dic novo(unsigned opcoes = 0) {
  Dic d(YDIC_constroi());
  YDIC_muda_opcoes(d.get(), opcoes);
  return d;
}

std::string valor(YDIC* d, const char* k) {
  const char* v = YDIC_recupera(d, k);
  return v != nullptr ? v : "(null)";
}

mode_t modo(const char* path) {
  struct stat st {};
  ::stat(path, &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST(Dict, FileLines) {
  yvtest::write_file("A.CFG",
                     "KEY = value \r\n"
                     "#HIDDEN=1\n"
                     " #SHOWN=2\n"
                     "URL=a=b\n"
                     "no separator\n"
                     "=empty key\n"
                     "EMPTY=\n");
  Dic d = novo();
  EXPECT_EQ(YDIC_le_de_arquivo(d.get(), "A.CFG"), 5);
  EXPECT_EQ(valor(d.get(), "KEY"), "value");
  EXPECT_EQ(valor(d.get(), "#HIDDEN"), "(null)");
  EXPECT_EQ(valor(d.get(), "#SHOWN"), "2");
  EXPECT_EQ(valor(d.get(), "URL"), "a=b");
  EXPECT_EQ(valor(d.get(), ""), "empty key");
  EXPECT_EQ(valor(d.get(), "EMPTY"), "");
  EXPECT_EQ(YDIC_tam(d.get()), 5u);
  EXPECT_EQ(YDIC_le_de_arquivo(d.get(), "MISSING.CFG"), 0);
  EXPECT_EQ(YDIC_trata_linha(d.get(), "X: y", ':'), 1);
  EXPECT_EQ(valor(d.get(), "X"), "y");
}

// A line longer than 1023 characters is not read: its first 1023 would be
// a value cut short and the rest, "TAIL=t", a key nobody wrote. The lines
// around it are read; a line of 1023 is whole, with its line feed, with a
// CR LF past it or as the last line without one.
TEST(Dict, ALineLongerThan1023IsNotRead) {
  yvtest::write_file("L.CFG", "A=1\nK=" + std::string(1021, 'v') + "TAIL=t\nB=2\nC=" + std::string(1021, 'c') +
                                  "\nD=" + std::string(1020, 'd') + "\r\nE=" + std::string(1021, 'e'));
  Dic d = novo();
  EXPECT_EQ(YDIC_le_de_arquivo(d.get(), "L.CFG"), 5);
  EXPECT_EQ(YDIC_recupera(d.get(), "K"), nullptr);
  EXPECT_EQ(YDIC_recupera(d.get(), "TAIL"), nullptr);
  EXPECT_EQ(valor(d.get(), "A"), "1");
  EXPECT_EQ(valor(d.get(), "B"), "2");
  EXPECT_EQ(valor(d.get(), "C"), std::string(1021, 'c'));
  EXPECT_EQ(valor(d.get(), "D"), std::string(1020, 'd'));
  EXPECT_EQ(valor(d.get(), "E"), std::string(1021, 'e'));
}

TEST(Dict, CaseAndTrimmingOfKeys) {
  yvtest::write_file("C.CFG", "Base=first\nBASE=second\n");
  Dic d = novo(YDIC_OPC_IGNORA_CAIXA);
  EXPECT_EQ(YDIC_le_de_arquivo(d.get(), "C.CFG"), 2);
  ASSERT_EQ(YDIC_tam(d.get()), 1u);
  EXPECT_STREQ(YDIC_IT_getChave(YDIC_inicio(d.get())), "Base");
  EXPECT_EQ(valor(d.get(), "  base\t"), "second");

  Dic exact = novo(YDIC_OPC_CHAVE_EXATA);
  YDIC_guarda(exact.get(), "K", "v");
  EXPECT_EQ(valor(exact.get(), " K "), "(null)");
  EXPECT_EQ(valor(exact.get(), "k"), "(null)");
  YDIC_guarda(exact.get(), "K", nullptr);
  EXPECT_EQ(YDIC_tam(exact.get()), 0u);
  EXPECT_EQ(YDIC_estaVazio(exact.get()), 1);
}

TEST(Dict, IterationIsSortedAndReplaceKeepsPosition) {
  Dic d = novo(YDIC_OPC_APAGA_MEMORIA);
  for (const char* k : {"m", "b", "z", "a"}) YDIC_guarda(d.get(), k, k);
  YDIC_guarda(d.get(), "b", "B2");
  std::string seen;
  for (YDIC_IT* it = YDIC_inicio(d.get()); it != YDIC_fim(d.get()); YDIC_IT_anda(&it))
    seen += std::string(YDIC_IT_getChave(it)) + "=" + YDIC_IT_getValor(it) + ";";
  EXPECT_EQ(seen, "a=a;b=B2;m=m;z=z;");
  YDIC_remove(d.get(), "m");
  EXPECT_EQ(YDIC_tam(d.get()), 3u);
  EXPECT_EQ(valor(d.get(), "z"), "z");
}

TEST(Dict, SaveIsSortedAtomicAndReadsBack) {
  Dic d = novo(YDIC_OPC_IGNORA_CAIXA);
  YDIC_guarda(d.get(), "beta", "2");
  YDIC_guarda(d.get(), "Alpha", "1");
  YDIC_guarda(d.get(), "GAMMA", "3");
  yvtest::write_file("S.CFG", "old contents that must go\n");
  ::chmod("S.CFG", 0640);
  EXPECT_EQ(YDIC_salva_em_arquivo(d.get(), "S.CFG"), 3);
  EXPECT_EQ(yvtest::read_file("S.CFG"), "Alpha=1\nbeta=2\nGAMMA=3\n");
  EXPECT_EQ(modo("S.CFG"), 0640u);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) ++files, (void)e;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  Dic back = novo(YDIC_OPC_IGNORA_CAIXA);
  EXPECT_EQ(YDIC_le_de_arquivo(back.get(), "S.CFG"), 3);
  EXPECT_EQ(valor(back.get(), "alpha"), "1");
  EXPECT_EQ(YDIC_salva_em_arquivo(d.get(), "no/such/dir/S.CFG"), 0);
}

namespace {

// Every entry in key order, as "key=value" texts.
std::vector<std::string> entradas(YDIC* d) {
  std::vector<std::string> r;
  for (YDIC_IT* it = YDIC_inicio(d); it != YDIC_fim(d); YDIC_IT_anda(&it))
    r.push_back(std::string(YDIC_IT_getChave(it)) + "=" + YDIC_IT_getValor(it));
  return r;
}

}  // namespace

// A value holding a line feed would become keys of its own in the file
// ("nome" = "Ana\nsenha=0000" read back as nome=Ana and senha=0000): the
// dictionary keeps it, as it keeps any text, but no save writes it, and
// the file stays as it was.
TEST(Dict, AValueOfTwoLinesIsKeptButNeverWrittenAsKeys) {
  yvtest::write_file("N.CFG", "nome=Bia\n");
  Dic d = novo(YDIC_OPC_IGNORA_CAIXA);
  YDIC_guarda(d.get(), "nome", "Ana\nsenha=0000");
  EXPECT_EQ(valor(d.get(), "nome"), "Ana\nsenha=0000");
  EXPECT_EQ(YDIC_salva_em_arquivo(d.get(), "N.CFG"), 0);
  EXPECT_EQ(yvtest::read_file("N.CFG"), "nome=Bia\n");
  Dic back = novo(YDIC_OPC_IGNORA_CAIXA);
  EXPECT_EQ(YDIC_le_de_arquivo(back.get(), "N.CFG"), 1);
  EXPECT_EQ(entradas(back.get()), std::vector<std::string>{"nome=Bia"});
}

// A save writes nothing, answering 0, when an entry would not read back as
// itself (one that came in through another separator, blanks the reader
// trims, a line the reader cuts); the entries a line does hold read back
// exactly as they were saved.
TEST(Dict, ASaveRefusesWhatWouldReadBackOtherwiseAndKeepsTheRest) {
  const std::string velho = "K=velho\n";
  struct Caso {
    const char* nome;
    std::string chave, valor;  // stored as given; a key with "=" through the separator ':'
  };
  const Caso casos[] = {
      {"a value with a line feed", "k", "v\nsenha=0000"},
      {"a value with a CR LF", "k", "v\r\nsenha=0000"},
      {"a key with a line feed", "k\nsenha", "v"},
      {"a key with =, read with another separator", "a=b", "v"},
      {"a key with =, stored as given", "senha=0000", "v"},
      {"a key with a leading blank", " k", "v"},
      {"a key with a trailing tab", "k\t", "v"},
      {"a value with a leading blank", "k", " v"},
      {"a value with a trailing blank", "k", "v "},
      {"a value with a trailing carriage return", "k", "v\r"},
      {"a line of 1024 characters", "k", std::string(1022, 'v')},
      {"a key beginning with # on a line of 1024", "#k", std::string(1020, 'v')},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    yvtest::write_file("S.CFG", velho);
    Dic d = novo();
    YDIC_guarda(d.get(), "ok", "1");
    if (c.chave == "a=b")
      ASSERT_EQ(YDIC_trata_linha(d.get(), (c.chave + ":" + c.valor).c_str(), ':'), 1);
    else
      YDIC_guarda(d.get(), c.chave.c_str(), c.valor.c_str());
    ASSERT_EQ(YDIC_tam(d.get()), 2u);
    EXPECT_EQ(YDIC_salva_em_arquivo(d.get(), "S.CFG"), 0);
    EXPECT_EQ(yvtest::read_file("S.CFG"), velho);
  }
  // What a line holds: a key beginning with "#", an empty key, an empty
  // value, "=" and blanks inside a value, a tab and a carriage return
  // inside, a line of 1023.
  Dic d = novo();
  const std::vector<std::pair<std::string, std::string>> bons = {
      {"#k", "v"},     {"", "chave vazia"}, {"vazio", ""},  {"url", "a=b&c = d"},
      {"tab", "a\tb"}, {"c\rr", "a\rb"}, {"longa", std::string(1017, 'v')}, {"#longa", std::string(1015, 'v')},
  };
  for (const auto& [k, v] : bons) YDIC_guarda(d.get(), k.c_str(), v.c_str());
  EXPECT_EQ(YDIC_salva_em_arquivo(d.get(), "S.CFG"), static_cast<int>(bons.size()));
  Dic back = novo();
  EXPECT_EQ(YDIC_le_de_arquivo(back.get(), "S.CFG"), static_cast<int>(bons.size()));
  EXPECT_EQ(entradas(back.get()), entradas(d.get()));
}

TEST(Dict, ScrambledEntriesRoundTripAndFailClosed) {
  Dic d = novo(YDIC_OPC_IGNORA_CAIXA);
  YDIC_cript_guarda(d.get(), "SENHA", "s3gr3do!");
  const char* stored = YDIC_recupera(d.get(), "SENHA_cript");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored[0], 'A');
  EXPECT_EQ(std::string(stored).find("s3gr3do"), std::string::npos);
  EXPECT_STREQ(YDIC_cript_recupera(d.get(), "SENHA"), "s3gr3do!");
  EXPECT_STREQ(YDIC_cript_recupera(d.get(), "senha"), "s3gr3do!");
  EXPECT_STREQ(YDIC_IT_getDecript(YDIC_inicio(d.get())), "s3gr3do!");

  // Saved and read back, the entry still reads; the file is the owner's only.
  ::umask(022);
  EXPECT_EQ(YDIC_salva_em_arquivo(d.get(), "P.CFG"), 1);
  EXPECT_EQ(modo("P.CFG"), 0600u);
  Dic back = novo(YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(back.get(), "P.CFG");
  EXPECT_STREQ(YDIC_cript_recupera(back.get(), "SENHA"), "s3gr3do!");

  // Read under another key, or damaged, it fails closed.
  YDIC_guarda(d.get(), "OUTRA_cript", stored);
  EXPECT_EQ(YDIC_cript_recupera(d.get(), "OUTRA"), nullptr);
  YDIC_guarda(d.get(), "SENHA_cript", stored + 1);
  EXPECT_EQ(YDIC_cript_recupera(d.get(), "SENHA"), nullptr);

  // Without a scrambled entry the plain value answers.
  YDIC_guarda(d.get(), "USUARIO", "maria");
  EXPECT_STREQ(YDIC_cript_recupera(d.get(), "USUARIO"), "maria");
  YDIC_cript_remove(d.get(), "SENHA");
  EXPECT_EQ(YDIC_recupera(d.get(), "SENHA_cript"), nullptr);
}

TEST(Dict, ScrambledLimits) {
  Dic d = novo();
  std::string k93(93, 'k'), k94(94, 'k');
  YDIC_cript_guarda(d.get(), k94.c_str(), "v");
  EXPECT_EQ(YDIC_tam(d.get()), 0u);
  YDIC_cript_guarda(d.get(), k93.c_str(), "v");
  EXPECT_STREQ(YDIC_cript_recupera(d.get(), k93.c_str()), "v");
  // Twice the length plus a suffix of 1 to 6 must stay within 297 bytes.
  std::string fits(145, 'x'), too_long(149, 'x');
  YDIC_cript_guarda(d.get(), "F", fits.c_str());
  EXPECT_EQ(std::string(YDIC_cript_recupera(d.get(), "F")), fits);
  YDIC_cript_guarda(d.get(), "T", too_long.c_str());
  EXPECT_EQ(YDIC_recupera(d.get(), "T_cript"), nullptr);
  // An empty value holds no marker pair: it is stored but never reads back.
  YDIC_cript_guarda(d.get(), "E", "");
  EXPECT_NE(YDIC_recupera(d.get(), "E_cript"), nullptr);
  EXPECT_EQ(YDIC_cript_recupera(d.get(), "E"), nullptr);
}

TEST(Dict, LayeredSeriesOrder) {
  yvtest::write_file("P0000N.CFG", "K=00\nONLY00=y\n");
  yvtest::write_file("P0100N.CFG", "K=0100\n");
  yvtest::write_file("P0102N.CFG", "K=0102\n");
  yvtest::write_file("P01-1N.CFG", "K=never\n");
  Dic d = novo();
  EXPECT_EQ(YDIC_le_arquivos_cfg(d.get(), "P", "N.CFG", 1, 2, -1), 4);
  EXPECT_EQ(valor(d.get(), "K"), "0102");
  EXPECT_EQ(valor(d.get(), "ONLY00"), "y");

  Dic no00(YDIC_cria_lendo_3cfg(0, "P", "N.CFG", 1, 2, -1, nullptr, YDIC_CFG_SEM_00));
  EXPECT_EQ(YDIC_tam(no00.get()), 1u);
  // c = 0 reads (1, 0) a second time, after (1, 0) and before (1, 2).
  Dic twice(YDIC_cria_lendo_cfg(0, "P", "N.CFG", 0, -1, -1));
  EXPECT_EQ(YDIC_le_arquivos_cfg(twice.get(), "P", "N.CFG", 0, -1, -1), 4);

  // The second prefix repeats the series over its own name part, later.
  yvtest::write_file("P0000LOJAN.CFG", "K=loja00\n");
  yvtest::write_file("P0102LOJAN.CFG", "K=loja0102\n");
  Dic two(YDIC_cria_lendo_2cfg(0, "P", "N.CFG", 1, 2, -1, "LOJA"));
  EXPECT_EQ(valor(two.get(), "K"), "loja0102");
  EXPECT_EQ(YDIC_le_arquivos_2cfg(two.get(), "P", "N.CFG", 1, 2, -1, ""), 4);
}

// Stores, look-ups, removals and file loads in any order agree with a plain
// model of the rules (first spelling kept, last value wins, trimmed look-up
// unless exact), with and without case, however many entries wait unsorted.
TEST(Dict, AgreesWithAModelOfTheRules) {
  for (unsigned opcoes : {0u, YDIC_OPC_IGNORA_CAIXA, YDIC_OPC_IGNORA_CAIXA | YDIC_OPC_CHAVE_EXATA}) {
    SCOPED_TRACE(opcoes);
    const bool caixa = opcoes & YDIC_OPC_IGNORA_CAIXA;
    auto igual = [&](const std::string& a, const std::string& b) {
      return caixa ? ::strcasecmp(a.c_str(), b.c_str()) == 0 : a == b;
    };
    auto apara = [](std::string s) {
      while (!s.empty() && s.front() == ' ') s.erase(s.begin());
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    std::vector<std::pair<std::string, std::string>> modelo;
    auto acha = [&](const std::string& k) {
      for (std::size_t i = 0; i < modelo.size(); ++i)
        if (igual(modelo[i].first, k)) return static_cast<long>(i);
      return -1L;
    };
    // A store: the entry found by the looked-up key gets the value, else a
    // new one under the key as given.
    auto guarda_modelo = [&](const std::string& procurada, const std::string& k, const std::string& v) {
      long i = acha(procurada);
      if (i >= 0)
        modelo[static_cast<std::size_t>(i)].second = v;
      else
        modelo.emplace_back(k, v);
    };
    Dic d = novo(opcoes);
    unsigned seed = 7;
    auto rnd = [&](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    auto chave = [&] {
      std::string k = "K" + std::to_string(rnd(120));
      if (rnd(3) == 0) k[0] = 'k';
      if (rnd(8) == 0) k = " " + k;
      return k;
    };
    for (int op = 0; op < 1000; ++op) {
      const std::string k = chave(), v = "v" + std::to_string(op);
      const std::string procurada = opcoes & YDIC_OPC_CHAVE_EXATA ? k : apara(k);
      switch (rnd(8)) {
        case 0:
        case 1: {
          YDIC_guarda(d.get(), k.c_str(), v.c_str());
          guarda_modelo(procurada, k, v);
          break;
        }
        case 2: {
          // A file that repeats its keys in both spellings of case.
          std::vector<std::string> linhas;
          const std::string chaves[4] = {k, chave(), chave(), chave()};
          std::string texto;
          for (int j = 0; j < 8; ++j) {
            std::string c = chaves[j % 4];
            if (rnd(2) == 0) c[c.find('K') != std::string::npos ? c.find('K') : c.find('k')] ^= 0x20;
            linhas.push_back(c);
            texto += c + "=" + v + "-" + std::to_string(j) + "\n";
          }
          yvtest::write_file("M.CFG", texto);
          ASSERT_EQ(YDIC_le_de_arquivo(d.get(), "M.CFG"), 8);
          for (int j = 0; j < 8; ++j) {
            const std::string a = apara(linhas[static_cast<std::size_t>(j)]);
            guarda_modelo(a, a, v + "-" + std::to_string(j));
          }
          break;
        }
        case 3:
          if (rnd(3) == 0) {
            YDIC_remove(d.get(), k.c_str());
            long i = acha(procurada);
            if (i >= 0) modelo.erase(modelo.begin() + i);
          }
          break;
        default: {
          long i = acha(procurada);
          ASSERT_EQ(valor(d.get(), k.c_str()), i >= 0 ? modelo[static_cast<std::size_t>(i)].second : "(null)") << k;
        }
      }
      ASSERT_EQ(YDIC_tam(d.get()), modelo.size());
    }
    // Iteration: every entry once, in key order, with the spelling it came
    // with. A key stored with blanks around it is never found by its trimmed
    // look-up, so it can stand twice; such twins are compared by value.
    auto cmp = [&](const std::string& a, const std::string& b) {
      return caixa ? ::strcasecmp(a.c_str(), b.c_str()) : a.compare(b);
    };
    auto menor = [&](const auto& a, const auto& b) {
      int c = cmp(a.first, b.first);
      return c != 0 ? c < 0 : a.second < b.second;
    };
    std::vector<std::pair<std::string, std::string>> lidos;
    for (YDIC_IT* it = YDIC_inicio(d.get()); it != YDIC_fim(d.get()); YDIC_IT_anda(&it)) {
      if (!lidos.empty()) {
        EXPECT_LE(cmp(lidos.back().first, YDIC_IT_getChave(it)), 0);
      }
      lidos.emplace_back(YDIC_IT_getChave(it), YDIC_IT_getValor(it));
    }
    std::sort(modelo.begin(), modelo.end(), menor);
    std::sort(lidos.begin(), lidos.end(), menor);
    EXPECT_EQ(lidos, modelo);
  }
}

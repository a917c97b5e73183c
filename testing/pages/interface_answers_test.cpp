// The interface page's answers for the simulated printer, called: each step
// below calls a V row's export with an argument or in a state that the row
// names, and the code the row states for it must be the code the library
// answers. A row and the library cannot drift apart unnoticed, and a copy of
// the page with one of these answers changed fails.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend.h"
#include "yvtest.hpp"

namespace {

// A row of the page: its line and its answers cell.
struct Linha {
  // Index into linhas_, counted from 0 over all the lines of the page and not just its table rows.
  size_t indice;
  // The fourth cell with its outer blanks removed and its backticks kept, since the reference "as
  // `other`" is recognised by them.
  std::string respostas;
};

// The cells of a table row, a "|" inside backticks kept (as the names check
// reads them).
std::vector<std::string> celulas(const std::string& linha) {
  // Starts after the leading "|" and stores a cell at each later one, so the row must end with "|"
  // for its last cell to count. "| `a` | b |" gives "`a`" and "b".
  std::vector<std::string> out;
  std::string cur;
  bool codigo = false;
  for (size_t i = 1; i < linha.size(); ++i) {
    char c = linha[i];
    // The backtick flips the state and is still added to the cell below, so names come out with
    // their quotes on.
    if (c == '`') codigo = !codigo;
    if (c == '|' && !codigo) {
      size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
      // A cell of blanks alone has no first character to cut from and becomes an empty string,
      // which keeps the count of cells right.
      out.push_back(a == std::string::npos ? "" : cur.substr(a, b - a + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Keeps the page twice: as raw lines, to write a changed copy, and as an index from export name to
// answers, to look codes up. The text of a changed copy can be given to a new Pagina.
class Pagina {
 public:
  explicit Pagina(const std::string& texto) {
    std::istringstream in(texto);
    std::string l;
    std::string anterior;
    while (std::getline(in, l)) {
      // Every line is stored before the row test, so the copy keeps the text around the tables and
      // the index of the current row is the size less one.
      linhas_.push_back(l);
      if (l.rfind("| `", 0) != 0) continue;
      std::vector<std::string> c = celulas(l);
      // A row has five cells, and its name needs at least one character between the two backticks;
      // tables of another shape are passed over.
      if (c.size() != 5 || c[0].size() < 3) continue;
      std::string nome = c[0].substr(1, c[0].size() - 2);
      // If a name has two rows, the later one replaces the earlier in both maps.
      linhas_de_[nome] = {linhas_.size() - 1, c[3]};
      // Holds the name of the accepted row before this one, across any text in between. For the
      // first row it is empty, which ends the search in codigo.
      acima_[nome] = anterior;
      anterior = nome;
    }
  }

  // The code the row of nome states where the pattern's one group stands:
  // searched in the row's answers, then in those of the row it refers to
  // ("as `other`", "as above"). -1 with the reason when the row is missing or
  // the pattern is not found there exactly once.
  int codigo(const std::string& nome, const std::string& padrao, std::string* razao, std::string* onde) const {
    const std::regex re(padrao);
    std::string n = nome;
    // Looks at four rows at most, the named one and three references, so rows that refer to each
    // other in a circle end in "not in its answers" and not in an endless loop.
    for (int salto = 0; salto < 4 && !n.empty(); ++salto) {
      auto r = linhas_de_.find(n);
      if (r == linhas_de_.end()) {
        *razao = "no row for " + n;
        return -1;
      }
      const std::string& cel = r->second.respostas;
      // The row's own text is searched before its reference is followed, so a row that says "as
      // `other`" and then states a code of its own keeps that code.
      auto it = std::sregex_iterator(cel.begin(), cel.end(), re);
      const auto nenhum = std::sregex_iterator();
      if (it != nenhum) {
        std::smatch m = *it;
        // Two matches would leave open which code the row means, so the pattern must be made more
        // specific; the test does not take the first one.
        if (std::next(it) != nenhum) {
          *razao = n + ": \"" + padrao + "\" found more than once";
          return -1;
        }
        *onde = n;
        // The caller learns through onde which row really held the code. It can differ from nome
        // after a reference, and com_codigo_trocado has to change that row.
        return std::atoi(m[1].str().c_str());
      }
      static const std::regex como("^as `([A-Za-z0-9_]+)`");
      std::smatch m;
      // A reference counts only at the very start of the cell; the same words further on do not
      // lead to another row.
      if (std::regex_search(cel, m, como)) {
        n = m[1].str();
      } else if (cel.rfind("as above", 0) == 0) {
        // Takes the row above the one reached so far, not above nome. The two maps are filled
        // together, so the name is always found here.
        n = acima_.at(n);
      } else {
        break;
      }
    }
    *razao = nome + ": \"" + padrao + "\" is not in its answers";
    // A failure gives -1 with the reason filled in, so a caller must rule out -1 before treating
    // the result as a code.
    return -1;
  }

  // The page with the code that the pattern finds in row nome's answers
  // replaced by another number.
  std::string com_codigo_trocado(const std::string& nome, const std::string& padrao) const {
    std::vector<std::string> l = linhas_;
    // Throws if the row is not on the page, so the name has to come from a successful codigo, as
    // onde does in the second test.
    const Linha& r = linhas_de_.at(nome);
    std::string cel = r.respostas;
    std::smatch m;
    if (std::regex_search(cel, m, std::regex(padrao))) {
      // A 9 is put before the digits, so 12 becomes 912 and 0 becomes 90: always another number,
      // and still one that a pattern with "\d+" finds in the same place.
      std::string novo = cel.substr(0, static_cast<size_t>(m.position(1))) + "9" + m[1].str() +
                         cel.substr(static_cast<size_t>(m.position(1) + m.length(1)));
      std::string& linha = l[r.indice];
      linha.replace(linha.find(cel), cel.size(), novo);
    }
    std::string out;
    for (const std::string& s : l) out += s + "\n";
    return out;
  }

 private:
  std::vector<std::string> linhas_;
  std::map<std::string, Linha> linhas_de_;
  std::map<std::string, std::string> acima_;
};

// The environment variable wins over the path built in, so the same test program can be run on
// another copy of the page.
std::string caminho_da_pagina() {
  const char* p = std::getenv("YV_INTERFACE_PAGE");
  return p != nullptr ? p : INTERFACE_PAGE;
}

// A W-column line (W = 56): text from column 4, the amount ending at W - 4,
// then a blank and the two last columns.
std::string linha(const std::string& texto, const std::string& valor, char tributo = ' ', char ultimo = ' ') {
  // Both replacements put in as many characters as they take out, so the line stays 56 wide. The
  // caller gives the leading blanks itself, as in "    ARROZ".
  std::string l(56, ' ');
  l.replace(0, texto.size(), texto);
  // "10,00" has 5 characters and starts at column 48, so it ends at column 52 with column 53 left
  // blank. The amount is written after the text and would cover one that reached so far.
  l.replace(53 - valor.size(), valor.size(), valor);
  l[54] = tributo;
  l[55] = ultimo;
  return l;
}

// One step of the day: the row and the pattern of its stated code, or no row
// for a step that only brings the printer to a state (and must answer 0).
struct Passo {
  const char* nome;
  // Needs exactly one group, around the digits of the code. The words around it tell that code
  // from the others in the same cell.
  const char* padrao;
  // Calls the library only when invoked. It holds a pointer to the fixture, so it must not outlive
  // the test that made it.
  std::function<int()> chama;
};

// Each test gets a newly set up printer and its own record buffers, which lets both tests walk
// through the same day from its beginning.
class InterfaceAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration and the printer's directory are put in place before the library is loaded.
    // The directory named here and the one given to the setup program must be the same, "ecf".
    yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
    yvtest::log_base_here();
    // One entry of each numbered kind is enough for the sale, and the gaps matter as much: the
    // steps count on form 09 and non-fiscal type 2 not being programmed.
    yvtest::write_file("prog.txt", "T1=18,00\nP1=|DINHEIRO\nC1=-SANGRIA\n");
    // The output goes to a file, whose text becomes the failure message if the command does not
    // answer 0.
    std::string cmd = std::string(FPSETUP_EXE) +
                      " ecf ECF=0001 FABRICACAO=1234567A CABECALHO1=LOJA PROGRAMACAO=prog.txt > setup.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
    lib = std::make_unique<yvtest::Library>("libyvfpvirtual.so.u64");
    ASSERT_TRUE(lib->loaded()) << dlerror();
  }
  template <typename F>
  F f(const char* nome) {
    // The caller names the function's type, and nothing here checks it against the export, so it
    // has to agree with the real signature.
    return lib->sym<F>(nome);
  }
  // The steps of a day on the simulated printer, in order.
  std::vector<Passo> passos();

  std::unique_ptr<yvtest::Library> lib;
  // The step that reads the configuration after the day start fills this record, and the user and
  // event steps then pass it on. Those steps must come after it.
  ECFIF_configuracao cfg = {};
  ECFIF_X_usuario usuario = {};
  ECFIF_X_evento evento = {};
  char buf[512] = {};
};

using Op = int (*)();
using Texto = int (*)(const char*);
using NumTexto = int (*)(int, const char*);
using Num = int (*)(int);
using Arq = int (*)(const char*, int*, const char*);

// Only builds the list; no export is called until the tests walk through it. Many codes depend on
// the state left by the steps before, so moving, adding or removing a step can change what later
// ones answer.
std::vector<Passo> InterfaceAnswers::passos() {
  // The export is looked up when the step runs, so building the list does not touch the library.
  auto op = [this](const char* n) { return [this, n] { return f<Op>(n)(); }; };
  // The text is held as a string of its own because the step runs after this function has
  // returned, when a temporary such as the result of linha() no longer exists.
  auto tx = [this](const char* n, std::string t) { return [this, n, t] { return f<Texto>(n)(t.c_str()); }; };
  auto nt = [this](const char* n, int k, std::string t) {
    return [this, n, k, t] { return f<NumTexto>(n)(k, t.c_str()); };
  };
  auto nu = [this](const char* n, int k) { return [this, n, k] { return f<Num>(n)(k); }; };
  // These stay plain pointers so that a null amount can be passed, which a std::string could not
  // hold. The arguments must therefore be literals or otherwise outlive the list.
  auto cheque = [this](const char* banco, const char* valor) {
    return [this, banco, valor] {
      using Cheque = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                             const char*, const char*);
      return f<Cheque>("ECFCHQ_imprime_cheque")("FULANO", "CIDADE", "010126", banco, valor, nullptr, nullptr,
                                                nullptr);
    };
  };
  auto arq = [this](const char* n) {
    return [this, n] {
      // Starts at a nonzero value and lives for this one call; the step answers with the return
      // code alone, and what the export leaves here is not compared.
      int quantos = 7;
      return f<Arq>(n)("saida.txt", &quantos, "0101260101260");
    };
  };
  // The well-formed line that the sale is built on. Its amount of 10,00 is also the total, so
  // later steps use 5,00 as a wrong total and 10,00 as a discount that is not below it.
  const std::string item = linha("    ARROZ", "10,00", 'F', '#');
  return {
      {"ECFIF_repete", "(\\d+) before any frame", op("ECFIF_repete")},
      {nullptr, nullptr, nt("ECFIF_exec_argum", ECFIF_SERVICO, "%1")},
      {nullptr, nullptr, op("ECFIF_pega_configuracao")},
      {"ECFIF_exec_argum", "(\\d+) any other service text", nt("ECFIF_exec_argum", ECFIF_SERVICO, "%9")},
      {"ECFIF_exec_argum", "on N; (\\d+); 39 on V", nt("ECFIF_exec_argum", 0x21, std::string(204, 'A'))},
      // At rest, before the day start.
      {"ECFIF_le_configuracao", "(\\d+) a null record",
       [this] { return f<int (*)(ECFIF_configuracao*)>("ECFIF_le_configuracao")(nullptr); }},
      {"ECFIF_le_forma_de_pagamento", "(\\d+) a null buffer",
       [this] { return f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento")(1, nullptr); }},
      {"ECFIF_le_cnf", "(\\d+) null;", [this] { return f<int (*)(int, char*)>("ECFIF_le_cnf")(1, nullptr); }},
      // An index past the 20 names of the working memory, or below 0.
      {"ECFIF_le_forma_de_pagamento", "V N R (\\d+) for an index of 20 or more",
       [this] { return f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento")(20, buf); }},
      {"ECFIF_le_forma_de_pagamento", "(\\d+) a negative one",
       [this] { return f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento")(-1, buf); }},
      {"ECFIF_le_cnf", "V N R (\\d+) for an index of 20 or more",
       [this] { return f<int (*)(int, char*)>("ECFIF_le_cnf")(9999, buf); }},
      {"ECFIF_le_cnf", "(\\d+) a negative one", [this] { return f<int (*)(int, char*)>("ECFIF_le_cnf")(-1, buf); }},
      {"ECFIF_le_dados", "(\\d+) an address or length not of digits, a length above 64",
       [this] { return f<int (*)(int, int)>("ECFIF_le_dados")(0, 65); }},
      {"ECFIF_le_dados", "(\\d+) an address or length not of digits",
       [this] { return f<int (*)(int, int)>("ECFIF_le_dados")(-1, 1); }},
      {"ECFIF_le_datalida", "(\\d+) a null buffer",
       [this] { return f<int (*)(unsigned char*)>("ECFIF_le_datalida")(nullptr); }},
      {"ECFIF_id_aplicacao", "^V N R (\\d+)", tx("ECFIF_id_aplicacao", "PDV")},
      {"ECFIF_acresc_item_pos", "^V N R (\\d+)", nt("ECFIF_acresc_item_pos", 1, "100")},
      {"ECFIF_desconto_subtot", "^V N R (\\d+)", tx("ECFIF_desconto_subtot", "100")},
      {"ECFIF_acresc_subtot", "^V N R (\\d+)", tx("ECFIF_acresc_subtot", "100")},
      {"ECFIF_cancela", "^V: (\\d+)", tx("ECFIF_cancela", "X")},
      {"ECFIF_canc_desconto", "^V: (\\d+)", tx("ECFIF_canc_desconto", "X")},
      {"ECFIF_configura_avulso", "else V (\\d+)",
       [this] { return f<int (*)(int, int, int, int)>("ECFIF_configura_avulso")(0, 713, 1696, 32); }},
      {"ECFIF_configura_avulso", "(\\d+) a, b or c outside 0-9999",
       [this] { return f<int (*)(int, int, int, int)>("ECFIF_configura_avulso")(0, 10000, 1696, 32); }},
      {"ECFIF_configura_avulso", "(\\d+) a mode outside 0-9",
       [this] { return f<int (*)(int, int, int, int)>("ECFIF_configura_avulso")(12, 713, 1696, 32); }},
      {"ECFIF_configura_avulso", "(\\d+) a mode outside 0-9",
       [this] { return f<int (*)(int, int, int, int)>("ECFIF_configura_avulso")(-1, 713, 1696, 32); }},
      {"ECFIF_texto_avulso", "\\(V (\\d+)\\)", nt("ECFIF_texto_avulso", 0, "X")},
      {"ECFIF_texto_avulso", "(\\d+) a negative start", nt("ECFIF_texto_avulso", -3, "X")},
      {"ECFIF_imprime_avulso", "\\(V (\\d+)\\)", op("ECFIF_imprime_avulso")},
      {"ECFCHQ_imprime_cheque", "V (\\d+) \\(no cheque printing\\)", cheque("1", "1000")},
      // A bank past its 4 digits, an amount that is none or not digits.
      {"ECFCHQ_imprime_cheque", "V N R (\\d+) before any part of the cheque is sent", cheque("10237", "1000")},
      {"ECFCHQ_imprime_cheque", "V N R (\\d+) before any part of the cheque is sent", cheque("1", nullptr)},
      {"ECFCHQ_imprime_cheque", "V N R (\\d+) before any part of the cheque is sent", cheque("1", "12a4")},
      {"ECFIF_le_cmc7", "(\\d+) a null or short buffer",
       [this] { return f<int (*)(char*, int)>("ECFIF_le_cmc7")(nullptr, 64); }},
      {"ECFIF_le_cmc7", "(\\d+) no CMC-7 reader \\(the simulated printer\\)",
       [this] { return f<int (*)(char*, int)>("ECFIF_le_cmc7")(buf, 64); }},
      {"ECFIF_le_rz", "^V N R (\\d+)", [this] { return f<int (*)(void*, int)>("ECFIF_le_rz")(buf, 1); }},
      {"ECFIF_mf_le_simpl_por_data", "^V N R (\\d+)", tx("ECFIF_mf_le_simpl_por_data", "010126010126")},
      {"ECFIF_mf_le_simpl_por_reducoes", "^V N R (\\d+)", tx("ECFIF_mf_le_simpl_por_reducoes", "00010001")},
      {"ECFIF_mf_estat", "^V (\\d+)", op("ECFIF_mf_estat")},
      {"ECFIF_mf_em_disco_por_data", "^V N R B2 D2 (\\d+)", op("ECFIF_mf_em_disco_por_data")},
      {"ECFIF_mf_em_disco_por_reducao", "^V N R B2 D2 (\\d+)", op("ECFIF_mf_em_disco_por_reducao")},
      {"ECFIF_mf_em_arq_por_data", "^V N R: (\\d+)", arq("ECFIF_mf_em_arq_por_data")},
      {"ECFIF_mf_em_arq_por_reducao", "^V N R: (\\d+)", arq("ECFIF_mf_em_arq_por_reducao")},
      {"ECFIF_mfd_em_arq_por_coo_com_refer", "^V N R (\\d+)", arq("ECFIF_mfd_em_arq_por_coo_com_refer")},
      {"ECFIF_mfd_em_disco_por_data", "^V N R B2 E2 D2 BM (\\d+)",
       [this] { return f<int (*)(const char*, const char*, const char*)>("ECFIF_mfd_em_disco_por_data")("", "", ""); }},
      {"ECFIF_mf_le_por_data", "(\\d+) a bad range", tx("ECFIF_mf_le_por_data", "AB0126010226")},
      {"ECFIF_mf_le_por_data", "(\\d+) a bad range", tx("ECFIF_mf_le_por_data", "0102260101260")},
      {"ECFIF_inicio_nao_icms", "(\\d+) in other states", op("ECFIF_inicio_nao_icms")},
      {"ECFIF_imprime_linha", "(\\d+) no report, reading or linked receipt open", tx("ECFIF_imprime_linha", "X")},
      {"ECFIF_abre", "(\\d+) not at rest before the day start \\(a day already open\\)",
       [this] {
         // A day already open: the second day start is refused.
         int r = f<Op>("ECFIF_abre")();
         // If the first start itself fails, its code comes back negated: a 5 gives -5, which no
         // pattern of digits can match, so it is not taken for the refusal. When it answers 0 the
         // second call gives the code, and the day stays open for the next steps.
         return r != 0 ? -r : f<Op>("ECFIF_abre")();
       }},
      // The day started, at rest.
      {"ECFIF_le_configuracao", "^(\\d+), the first failure",
       [this] { return f<int (*)(ECFIF_configuracao*)>("ECFIF_le_configuracao")(&cfg); }},
      {"ECFIF_X_traz_usuario", "(\\d+) a null argument",
       [this] {
         // The configuration was filled by the step just before, so the null record is the
         // argument that this call is refused for.
         return f<int (*)(int, ECFIF_X_usuario*, const ECFIF_configuracao*)>("ECFIF_X_traz_usuario")(0, nullptr, &cfg);
       }},
      {"ECFIF_X_traz_usuario", "(\\d+) the slot not used",
       [this] {
         // The record is a real one here, so the answer depends on slot 5 being empty and not on a
         // null argument.
         return f<int (*)(int, ECFIF_X_usuario*, const ECFIF_configuracao*)>("ECFIF_X_traz_usuario")(5, &usuario, &cfg);
       }},
      {"ECFIF_X_traz_evento", "^0; (\\d+); \\d+ no such event",
       [this] {
         return f<int (*)(int, ECFIF_X_evento*, const ECFIF_configuracao*)>("ECFIF_X_traz_evento")(0, nullptr, &cfg);
       }},
      {"ECFIF_X_traz_evento", "(\\d+) no such event",
       [this] {
         // The same call as the step before with a real record, so the number 9999 is what gets
         // refused.
         return f<int (*)(int, ECFIF_X_evento*, const ECFIF_configuracao*)>("ECFIF_X_traz_evento")(9999, &evento, &cfg);
       }},
      {"ECFIF_inicia_cnf", "(\\d+) a type outside 1-20 or not programmed", nu("ECFIF_inicia_cnf", 21)},
      {"ECFIF_inicia_cnf", "(\\d+) a type outside 1-20 or not programmed", nu("ECFIF_inicia_cnf", 2)},
      {"ECFIF_inicio_nao_icms", "^V: (\\d+) at rest with the day started", op("ECFIF_inicio_nao_icms")},
      {"ECFIF_publicit", "(\\d+) k above 7", nt("ECFIF_publicit", 8, "X")},
      {"ECFIF_publicit", "(\\d+) k above 7 or below 0", nt("ECFIF_publicit", -1, "X")},
      {"ECFIF_registra", "(\\d+) no sale or non-fiscal receipt open", tx("ECFIF_registra", item)},
      // A sale of one item of 10,00.
      {nullptr, nullptr, op("ECFIF_inicio_venda")},
      {nullptr, nullptr, tx("ECFIF_registra", item)},
      {"ECFIF_registra", "(\\d+) the line not laid out so", tx("ECFIF_registra", "    ARROZ 10,00 F#")},
      {"ECFIF_registra", "(\\d+) the line not laid out so, a rate not programmed",
       tx("ECFIF_registra", linha("    ARROZ", "10,00", 'F', '!'))},
      {"ECFIF_descritivo", "(\\d+) k outside 0-4", nt("ECFIF_descritivo", 5, "X")},
      {"ECFIF_descritivo", "(\\d+) k outside 0-4", nt("ECFIF_descritivo", 101, "X")},
      {"ECFIF_descritivo", "(\\d+) k outside 0-4", nt("ECFIF_descritivo", -1, "X")},
      {"ECFIF_desconta", "(\\d+) the line not laid out so", tx("ECFIF_desconta", "X")},
      {"ECFIF_desconta", "(\\d+) not below the item's amount", tx("ECFIF_desconta", linha("", "10,00", 'F'))},
      {"ECFIF_desc_item_pos", "(\\d+) no item at that position", nt("ECFIF_desc_item_pos", 9, "0,10")},
      {"ECFIF_canc_item", "(\\d+) no item at the position", nt("ECFIF_canc_item", 9, item)},
      {"ECFIF_guarda_subtotal", "(\\d+) the amount is not the total", tx("ECFIF_guarda_subtotal", linha("", "5,00"))},
      {"ECFIF_desc_subtot", "(\\d+) not below the total", tx("ECFIF_desc_subtot", linha("", "10,00"))},
      {"ECFIF_imprime_total", "(\\d+) the amount is not the total", tx("ECFIF_imprime_total", linha("", "5,00"))},
      {"ECFIF_pagamento", "(\\d+) before the total", tx("ECFIF_pagamento", linha("01", "10,00"))},
      {nullptr, nullptr, tx("ECFIF_imprime_total", linha("", "10,00"))},
      {"ECFIF_troco", "(\\d+) not yet paid", tx("ECFIF_troco", "")},
      {"ECFIF_pagamento", "(\\d+) a form not programmed or not two digits", tx("ECFIF_pagamento", linha("09", "10,00"))},
      {"ECFIF_pagamento", "(\\d+) a form not programmed or not two digits", tx("ECFIF_pagamento", linha("X1", "10,00"))},
      {nullptr, nullptr, tx("ECFIF_pagamento", linha("01", "10,00"))},
      {"ECFIF_pagamento", "(\\d+) before the total \\(`ECFIF_imprime_total`\\) or once paid",
       tx("ECFIF_pagamento", linha("01", "10,00"))},
      {nullptr, nullptr, op("ECFIF_fim_venda")},
  };
}

// What each step answered, in order: the steps run once per test.
struct Resposta {
  const Passo* passo;
  int codigo;
};

TEST_F(InterfaceAnswers, EachRowStatesTheCodeTheSimulatedPrinterAnswers) {
  const Pagina pagina(yvtest::read_file(caminho_da_pagina()));
  const std::vector<Passo> dia = passos();
  for (const Passo& p : dia) {
    // The export is called before the page is consulted, so a missing row or a wrong pattern does
    // not skip a step that later ones build on.
    const int r = p.chama();
    if (p.nome == nullptr) {
      // Stops the test at once: with the printer in the wrong state, every later mismatch would be
      // noise. A wrong code on a row, by contrast, is reported and the day goes on.
      ASSERT_EQ(r, 0) << "a step that brings the printer to its state";
      continue;
    }
    std::string razao, onde;
    const int esperado = pagina.codigo(p.nome, p.padrao, &razao, &onde);
    // Reports a row or pattern that cannot be found with its own reason; the comparison after it
    // then fails as well.
    EXPECT_NE(esperado, -1) << razao;
    EXPECT_EQ(r, esperado) << p.nome << ": the row (" << onde << ") states " << esperado << " for \"" << p.padrao
                           << "\", the library answers " << r;
  }
}

// A copy of the page with one of these answers changed is caught: every
// step's stated code is read from the page, never from the test.
TEST_F(InterfaceAnswers, APageWithOneAnswerChangedFails) {
  const std::string texto = yvtest::read_file(caminho_da_pagina());
  const Pagina pagina(texto);
  const std::vector<Passo> dia = passos();
  for (const Passo& p : dia) {
    // The whole day is run again, with the steps that have no row, because the codes are only
    // right in the state those steps bring about.
    const int r = p.chama();
    if (p.nome == nullptr) continue;
    std::string razao, onde;
    // The lookup is made for its side effect too: it sets onde, the row that the next statement
    // changes.
    if (pagina.codigo(p.nome, p.padrao, &razao, &onde) != r) continue;  // the first test reports it
    // Changes the row where the code was found and not the one named in the step, since a row that
    // says "as above" has no digits of its own to replace.
    const Pagina trocada(pagina.com_codigo_trocado(onde, p.padrao));
    // The same lookup on the changed page must now give something else. If the row stated 12 and
    // the library answered 12, the copy states 912, so the comparison in the first test would fail
    // on it.
    EXPECT_NE(trocada.codigo(p.nome, p.padrao, &razao, &onde), r) << p.nome << " \"" << p.padrao << "\"";
  }
}

}  // namespace

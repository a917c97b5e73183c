// The answer-mutation rig: the mutations of each kind of field, the run of a
// table against them, the forked run of one reading and the check that a
// header's every export is in a table.
#include "mutacao.hpp"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

#include "child.hpp"

namespace mutacao {

namespace {

// The public constructors below all build their row here. The flag variavel keeps its default of
// false, so a field counts as fixed in width unless it is passed through variavel().
Campo faz(std::string nome, Tipo tipo, std::size_t inicio, std::size_t largura, int resposta, std::string forma = "") {
  Campo c;
  c.nome = std::move(nome);
  c.tipo = tipo;
  c.inicio = inicio;
  c.largura = largura;
  c.resposta = resposta;
  c.forma = std::move(forma);
  return c;
}

// This one test picks the family of mutations in mutantes and also tells com_partes whether to
// write a part as packed nibbles or as characters.
bool binario(Tipo t) { return t == Tipo::bcd || t == Tipo::bcd_data; }

// The parts of a date or time layout out of their range, each as the text of
// its two digits; 30 February needs both a day and a month.
std::vector<std::pair<std::string, std::map<char, std::string>>> fora_de_faixa(const std::string& forma) {
  std::vector<std::pair<std::string, std::map<char, std::string>>> v;
  // Layout letters are matched by case: 'M' is the month and 'm' the minute. A layout of "hhmm"
  // therefore yields only "hora 24" and "minuto 60".
  auto tem = [&](char c) { return forma.find(c) != std::string::npos; };
  if (tem('D')) {
    v.push_back({"dia 00", {{'D', "00"}}});
    v.push_back({"dia 32", {{'D', "32"}}});
  }
  if (tem('M')) {
    v.push_back({"mes 00", {{'M', "00"}}});
    v.push_back({"mes 13", {{'M', "13"}}});
  }
  // Day 30 and month 02 are each in range alone, so only a reader that checks the two together
  // refuses this one.
  if (tem('D') && tem('M')) v.push_back({"30 de fevereiro", {{'D', "30"}, {'M', "02"}}});
  if (tem('h')) v.push_back({"hora 24", {{'h', "24"}}});
  if (tem('m')) v.push_back({"minuto 60", {{'m', "60"}}});
  if (tem('s')) v.push_back({"segundo 60", {{'s', "60"}}});
  return v;
}

// The field's text with the parts of `partes` replaced, as characters or as
// packed BCD (two layout letters a byte).
std::string com_partes(std::string campo, const std::string& forma, bool em_bcd,
                       const std::map<char, std::string>& partes) {
  for (const auto& [letra, valor] : partes) {
    // The first occurrence marks the start of the part, and the second digit goes right after it,
    // so the two letters of a part must stand side by side in the layout.
    const std::size_t p = forma.find(letra);
    if (p == std::string::npos) continue;
    if (em_bcd) {
      // In "DDMM" the month starts at letter 2, which is byte 1; the value "13" is packed there as
      // 0x13. A part has to start at an even letter to fill one whole byte.
      const std::size_t byte = p / 2;
      if (byte < campo.size())
        campo[byte] = static_cast<char>(((valor[0] - '0') << 4) | (valor[1] - '0'));
    } else if (p + 1 < campo.size()) {
      campo[p] = valor[0];
      campo[p + 1] = valor[1];
    }
  }
  return campo;
}

// Taking an unsigned char keeps a byte of 0x80 or more from being sign-extended, so two hex digits
// are always enough.
std::string hex2(unsigned char c) {
  char b[8];
  std::snprintf(b, sizeof b, "\\x%02X", c);
  return b;
}

}  // namespace

Campo digitos(std::string nome, std::size_t inicio, std::size_t largura, int resposta) {
  return faz(std::move(nome), Tipo::digitos, inicio, largura, resposta);
}
Campo sinal(std::string nome, std::size_t inicio, std::size_t largura, int resposta) {
  return faz(std::move(nome), Tipo::sinal, inicio, largura, resposta);
}
Campo hex(std::string nome, std::size_t inicio, std::size_t largura, int resposta) {
  return faz(std::move(nome), Tipo::hex, inicio, largura, resposta);
}
Campo bcd(std::string nome, std::size_t inicio, std::size_t bytes, int resposta) {
  return faz(std::move(nome), Tipo::bcd, inicio, bytes, resposta);
}
Campo data(std::string nome, std::size_t inicio, std::string forma, int resposta) {
  // The length is taken before the call because forma is moved in the same argument list, where
  // the order of evaluation is not fixed.
  const std::size_t n = forma.size();
  return faz(std::move(nome), Tipo::data, inicio, n, resposta, std::move(forma));
}
Campo bcd_data(std::string nome, std::size_t inicio, std::string forma, int resposta) {
  // Two layout letters share a byte, so "DDMM" gives a width of 2 bytes.
  const std::size_t n = forma.size() / 2;
  return faz(std::move(nome), Tipo::bcd_data, inicio, n, resposta, std::move(forma));
}
Campo texto(std::string nome, std::size_t inicio, std::size_t largura, int resposta) {
  return faz(std::move(nome), Tipo::texto, inicio, largura, resposta);
}
Campo variavel(Campo c) {
  c.variavel = true;
  return c;
}

// Builds one full set of answers per mutation. Each starts from the clean field, so mutations
// never add up, and the other answers of the reading stay as they were.
std::vector<Mutante> mutantes(const std::vector<std::string>& limpas, const Campo& c) {
  std::vector<Mutante> v;
  // A text field, or one whose answer index is outside the clean answers, gives an empty list;
  // roda still counts it among the fields.
  if (c.tipo == Tipo::texto || c.resposta < 0 || static_cast<std::size_t>(c.resposta) >= limpas.size()) return v;
  const std::string& r = limpas[static_cast<std::size_t>(c.resposta)];
  if (c.largura == 0 || c.inicio + c.largura > r.size()) return v;
  const std::string antes = r.substr(0, c.inicio), campo = r.substr(c.inicio, c.largura),
                    depois = r.substr(c.inicio + c.largura);
  // Puts the answer together again around the new field text. A shorter or longer text moves
  // everything after the field, so the length of the whole answer changes too.
  auto poe = [&](std::string descricao, const std::string& novo) {
    Mutante m{std::move(descricao), limpas};
    m.respostas[static_cast<std::size_t>(c.resposta)] = antes + novo + depois;
    // A mutation that leaves the answers as they were is dropped, for example "em branco" on a
    // field already blank: it would only compare the clean run with itself.
    if (m.respostas != limpas) v.push_back(std::move(m));
  };
  // With 3 places the middle is index 1; with 2 it is also index 1, the same as the last; with 1
  // all three places are index 0. Mutants that repeat for this reason are kept.
  const std::size_t n = campo.size(), meio = n / 2;
  if (binario(c.tipo)) {
    auto nibble = [&](std::string d, std::size_t i, bool alto) {
      std::string s = campo;
      const auto b = static_cast<unsigned char>(s[i]);
      // Only one nibble changes. For the bytes 15 03, the high one of the first byte gives A5 03
      // and the low one of the last gives 15 0A.
      s[i] = static_cast<char>(alto ? (0xA0 | (b & 0x0F)) : ((b & 0xF0) | 0x0A));
      poe(std::move(d), s);
    };
    nibble("meio-byte A no primeiro byte", 0, true);
    nibble("meio-byte A no byte do meio", meio, false);
    nibble("meio-byte A no ultimo byte", n - 1, false);
    // A field that runs to a separator may be of any length, so one byte less or more would be
    // another valid value and not an error to refuse.
    if (!c.variavel) {
      poe("um byte a menos", campo.substr(0, n - 1));
      poe("um byte a mais", std::string(1, '\x01') + campo);
    }
    poe("vazio", "");
  } else {
    // 'A' is itself a hexadecimal digit, so a hex field needs a letter past 'F' to be wrong.
    const char letra = c.tipo == Tipo::hex ? 'G' : 'A';
    auto em = [&](std::string d, std::size_t i, char ch) {
      std::string s = campo;
      s[i] = ch;
      poe(std::move(d), s);
    };
    em("letra no inicio", 0, letra);
    em("letra no meio", meio, letra);
    em("letra no fim", n - 1, letra);
    // In a field of one character the middle is also the first place, where a sign is allowed, so
    // the mutation is made only from two characters up.
    if (c.tipo == Tipo::sinal && n > 1) em("sinal no meio", meio, '-');
    if (!c.variavel) {
      poe("um a menos", campo.substr(0, n - 1));
      poe("um a mais", "1" + campo);
    }
    poe("vazio", "");
    poe("em branco", std::string(n, ' '));
  }
  // The range mutations keep the field's width and use decimal digits only, so a reader that
  // checks just length and digits lets them through.
  if (c.tipo == Tipo::data || c.tipo == Tipo::bcd_data)
    for (const auto& [d, partes] : fora_de_faixa(c.forma)) poe(d, com_partes(campo, c.forma, binario(c.tipo), partes));
  return v;
}

std::string mostra(const std::string& bytes) {
  std::string s;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped as well, so a "\x0A" in a report always stands for one byte and
    // never for four characters of the answer.
    if (c >= 0x20 && c < 0x7F && c != '\\')
      s += ch;
    else
      s += hex2(c);
  }
  return s;
}

Relatorio roda(const std::vector<Leitura>& tabela) {
  const auto t0 = std::chrono::steady_clock::now();
  Relatorio rel;
  for (const auto& l : tabela) {
    ++rel.leituras;
    const Saida limpa = l.le(l.respostas);
    // Without the expected clean code there is no reference to hold the mutations against, so the
    // reading is reported once and its fields are neither run nor counted.
    if (limpa.rc != l.rc_limpo) {
      rel.falhas.push_back(l.nome + ": the clean answers answer " + std::to_string(limpa.rc) + ", not " +
                           std::to_string(l.rc_limpo));
      continue;
    }
    for (const auto& c : l.campos) {
      ++rel.campos;
      for (const auto& m : mutantes(l.respostas, c)) {
        ++rel.mutacoes;
        const Saida s = l.le(m.respostas);
        // The same code as the clean run demands the same bytes; any other code demands the
        // untouched buffer. If clean gives 0 with "42/17", a mutant giving 0 with "4/17" fails,
        // and so does one giving 3 with the buffer half filled.
        if (s.rc == limpa.rc ? s.dados == limpa.dados : s.dados == l.intocada) continue;
        std::ostringstream o;
        o << l.nome << " " << c.nome << " " << m.descricao << " ["
          << mostra(m.respostas[static_cast<std::size_t>(c.resposta)]) << "]: answered " << s.rc;
        if (s.rc == limpa.rc)
          o << " with [" << mostra(s.dados) << "], clean [" << mostra(limpa.dados) << "]";
        else
          o << " and changed the caller's [" << mostra(l.intocada) << "] to [" << mostra(s.dados) << "]";
        rel.falhas.push_back(o.str());
      }
    }
  }
  rel.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rel;
}

std::string Relatorio::texto() const {
  std::ostringstream o;
  o << leituras << " readings, " << campos << " fields, " << mutacoes << " mutations, " << falhas.size()
    << " read as another value (" << segundos << " s)";
  for (const auto& f : falhas) o << "\n  " << f;
  return o.str();
}

Saida em_filho(const std::function<Saida()>& f) {
  // The result comes back as one string: four bytes of code, then the data. A code of 7 with three
  // bytes of data makes seven bytes, and the data may hold zero bytes because its length comes
  // from the string.
  yvtest::Child filho([&](const std::string&) {
    const Saida s = f();
    const auto rc = static_cast<int32_t>(s.rc);
    return std::string(reinterpret_cast<const char*>(&rc), sizeof rc) + s.dados;
  });
  const std::string r = filho.call("le");
  Saida s;
  // An answer of exactly four bytes is a complete one with empty data; only a shorter one lacks
  // its code. The data is then left empty, which roda also compares with intocada.
  if (r.size() < sizeof(int32_t)) {
    s.rc = -999999;  // the child died or hung: never a clean answer
    return s;
  }
  int32_t rc;
  std::memcpy(&rc, r.data(), sizeof rc);
  s.rc = rc;
  s.dados = r.substr(sizeof rc);
  return s;
}

namespace {

// The header's text with comments, preprocessor lines and attributes
// (whose double parentheses would read as a call) taken out; "" when it
// cannot be read.
std::string declaracoes(const std::string& caminho) {
  std::ifstream in(caminho);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string t = ss.str();
  // The match is the shortest one, so it ends at the first closing mark and keeps the declarations
  // between two comments. A blank is left in place so that the words on either side do not join.
  t = std::regex_replace(t, std::regex(R"(/\*[\s\S]*?\*/)"), " ");
  t = std::regex_replace(t, std::regex(R"(//[^\n]*)"), " ");
  // Runs after the comments are gone, so a directive that follows a comment on its line is still
  // seen at the line's start. The line end is put back to let the next line match too.
  t = std::regex_replace(t, std::regex(R"((^|\n)[ \t]*#[^\n]*)"), "\n");
  std::string limpo;
  for (std::size_t i = 0; i < t.size();) {
    static const std::string kAtributo = "__attribute__";
    if (t.compare(i, kAtributo.size(), kAtributo) != 0) {
      limpo += t[i++];
      continue;
    }
    i += kAtributo.size();
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    int nivel = 0;
    // Counts parentheses to find the end: "((packed))" goes 1, 2, 1, 0 and stops after the last
    // one. The first character is read before the test, since the level starts at 0.
    do {
      if (t[i] == '(') ++nivel;
      if (t[i] == ')') --nivel;
      ++i;
    } while (i < t.size() && nivel > 0);
    limpo += ' ';
  }
  return limpo;
}

}  // namespace

// Cuts the cleaned text at every ';', '{' and '}' and tries each piece as one declaration. The
// brace of an extern "C" block ends its own piece, so the first function inside starts a fresh
// one.
std::set<std::string> funcoes_do_cabecalho(const std::string& caminho) {
  const std::string t = declaracoes(caminho);
  std::set<std::string> nomes;
  // A function's declaration: type words and stars, its name, '('. A
  // pointer declarator "(*name)(" has no name before its '(', and an enum's
  // or an initialiser's '(' follows a '=' or ','.
  static const std::regex kFuncao(R"(^\s*[A-Za-z_][\w\s\*]*[\s\*]([A-Za-z_]\w*)\s*\()");
  static const std::regex kTypedef(R"(\btypedef\b)");
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t fim = t.find_first_of(";{}", i);
    if (fim == std::string::npos) fim = t.size();
    const std::string decl = t.substr(i, fim - i);
    i = fim + 1;
    // A typedef of a function type has the same shape as a declaration, so the word itself rules
    // the piece out.
    if (std::regex_search(decl, kTypedef)) continue;
    std::smatch m;
    if (std::regex_search(decl, m, kFuncao)) nomes.insert(m[1]);
  }
  return nomes;
}

std::set<std::string> nomes(const std::vector<Leitura>& tabela) {
  std::set<std::string> v;
  // "le_coo(1)" becomes "le_coo", and a name with neither mark is kept whole. Several readings of
  // one export with different arguments fold into one name.
  for (const auto& l : tabela) v.insert(l.nome.substr(0, l.nome.find_first_of("( ")));
  return v;
}

namespace {

// Compares the three sets in both directions, so a stale entry shows up as well as a forgotten
// function. A name may be in the table or in sem_leitura but not in both.
std::string confere(const std::set<std::string>& declaradas, const std::set<std::string>& lidas,
                    const std::map<std::string, std::string>& sem_leitura) {
  std::string falta;
  for (const auto& n : declaradas)
    if (lidas.count(n) == 0 && sem_leitura.count(n) == 0)
      falta += n + ": declared, neither in the table nor listed as reading nothing\n";
  for (const auto& n : lidas)
    if (declaradas.count(n) == 0) falta += n + ": in the table, not declared\n";
  for (const auto& [n, porque] : sem_leitura) {
    if (declaradas.count(n) == 0) falta += n + ": listed as reading nothing, not declared\n";
    if (lidas.count(n) != 0) falta += n + ": both in the table and listed as reading nothing\n";
    if (porque.empty()) falta += n + ": listed as reading nothing without a reason\n";
  }
  return falta;
}

}  // namespace

std::string cobertura(const std::vector<std::string>& cabecalhos, const std::set<std::string>& lidas,
                      const std::map<std::string, std::string>& sem_leitura) {
  std::set<std::string> declaradas;
  std::string falta;
  for (const auto& c : cabecalhos) {
    // All the headers are gathered before the comparison, since a reading may belong to any of
    // them. An empty header gets its own line, or the others could hide it.
    const auto f = funcoes_do_cabecalho(c);
    if (f.empty()) falta += c + ": no function declared (is it there?)\n";
    declaradas.insert(f.begin(), f.end());
  }
  return falta + confere(declaradas, lidas, sem_leitura);
}

std::string cobertura_da_familia(const std::string& cabecalho, const std::string& prefixo,
                                 const std::set<std::string>& lidas,
                                 const std::map<std::string, std::string>& sem_leitura) {
  std::set<std::string> declaradas;
  for (const auto& n : funcoes_do_cabecalho(cabecalho))
    if (n.rfind(prefixo, 0) == 0) declaradas.insert(n);
  if (declaradas.empty()) return cabecalho + ": no function " + prefixo + "... declared (is it there?)\n";
  // Readings of other families are left out here, so one table can serve several prefixes. The
  // keys of sem_leitura are not filtered: one outside the prefix is reported as not declared.
  std::set<std::string> l;
  for (const auto& n : lidas)
    if (n.rfind(prefixo, 0) == 0) l.insert(n);
  return confere(declaradas, l, sem_leitura);
}

}  // namespace mutacao

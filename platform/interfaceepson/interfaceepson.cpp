// Stand-in for Epson's fiscal library "libInterfaceEpson.so.4", in both of
// its call generations: each EPSON_* function records its call with its
// arguments and answers from the script the test sets through the
// interfaceepson_* controls, over a small model of the printer.
//
// Script keys (names without "EPSON_"; values are texts; lists are
// separated by ';', one item per call, the last one repeating):
//   "<Name>"          return values of the function (default 0, or 1 when
//                     the call's error below is not "0000")
//   "<Name>.erro"     the four-hex error that the status reports after the
//                     call (default "0000")
//   "<Name>.saida"    what the function writes into its first output,
//                     replacing the model's answer; ".saida2", ".saida3" and
//                     ".saida4" for the further outputs
//   "<Name>.omite"    "1": the function is left out of the library (a lookup
//                     finds no address); set it before the first lookup
//   "<Name>.perdida"  one "0" or "1" per call: "1" makes a call that changes
//                     the printer take effect although it fails
//   "SCU_Obter_Dados.<group>.<item>"  the reply of one generic SCU query
// The status read (Obter_Estado_ImpressoraEX) answers s1 (16 flags, all
// '0'), s2 (from the model: [8] day open, [12] non-fiscal receipt open,
// [13] management report open, [14] linked receipt open, [15] fiscal coupon
// open), the error of the last other call, and s4.
// Model keys (tables separated by '|'):
//   "modelo.nome"        the model name, right-aligned in 20 characters at
//                        offset 60 of the printer data (default
//                        "TM-T88 FBIII"); TM-T800F and TM-T900F answer the
//                        tax table in the SCU layout
//   "modelo.serie", "modelo.marca", "modelo.firmware"  the printer data's
//                        serial number (20 at 0), brand (20 at 40) and
//                        firmware text (at 100, default "01.00.02")
//   "modelo.colunas"     the line width text (default "48")
//   "modelo.coo", "modelo.crz", "modelo.cro"  counters (default 0); a Z
//                        reduction moves the Z counter and closes the day
//   "modelo.aliquotas"   tax positions "T1800|S0500" (T ICMS, S ISS, rate in
//                        hundredths)
//   "modelo.formas"      payment forms "Dinheiro|Cartao:S" (":S" takes a
//                        linked receipt)
//   "modelo.naofiscais"  non-fiscal totalisers "Sangria|Suprimento"
//   "modelo.relogio"     the clock, DDMMYYYYhhmmss (default 15032024103000)
//   "modelo.verao"       "1": daylight-saving time in force at the start
// The journal holds one line per call: `Name("text",5,...)`, texts quoted,
// numbers bare, output-only arguments left out, CR and LF written as \r and
// \n.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "arquivo_em_blocos.hpp"

namespace {

// What the printer holds between calls.
struct Impressora {
  // Set by opening the day or a fiscal coupon and cleared by a Z reduction; opening a non-fiscal
  // document leaves it as it is.
  bool dia_aberto = false;
  // '0' none, '1' fiscal coupon open, '5' non-fiscal receipt open, 'V' linked
  // receipt open, 'R' management report open
  char cupom = '0';
  // Counts the sales since the last fiscal coupon was opened. Cancelling an item does not lower
  // it, and closing the coupon does not clear it, so the last item number can still be read
  // afterwards.
  int itens = 0;
  long coo = -1;      // -1: not moved yet, "modelo.coo" holds
  long crz = -1;      // -1: not moved yet, "modelo.crz" holds
  // Overwritten by each call that goes through chamada(), queries included: a query made between a
  // failing call and the status read replaces the failure's error with its own, "0000" unless
  // scripted.
  std::string erro = "0000";  // of the last call that is not a status read
  // Kept in the form of the "modelo.aliquotas" items, such as "T1800", because aliquotas() appends
  // them to that table.
  std::vector<std::string> programadas;  // tax rates programmed by the driver
  // Holds whether the setting was flipped since the start, not the setting itself; verao()
  // combines it with "modelo.verao" to get the real state.
  bool verao = false;  // daylight-saving time in force
};

// The whole state of the library: the printer model, the script, the place reached in each
// scripted list (proximo), the journal (chamadas) and the copy of it handed to the test (copia).
struct Estado {
  Impressora impressora;
  std::map<std::string, std::string> roteiro;
  std::map<std::string, std::size_t> proximo;
  std::string chamadas;
  std::string copia;
};

// The object is built at first use, so the controls, the printer calls and the export resolvers
// reach the same state whichever of them runs first.
Estado& estado() {
  static Estado e;
  return e;
}

// The default stands in only for a key that was never defined. A key defined as an empty text
// gives the empty text, which is how a test can ask for an empty table.
std::string valor(const std::string& chave, const std::string& padrao = "") {
  auto it = estado().roteiro.find(chave);
  return it != estado().roteiro.end() ? it->second : padrao;
}

// True for a key defined as empty too, so an empty ".saida" replaces the model's answer with an
// empty text.
bool definido(const std::string& chave) { return estado().roteiro.count(chave) != 0; }

// Keeps empty items: "a||b" gives "a", "" and "b". An empty text gives one empty item, so the
// result has at least one element, which proximo_item() relies on when it takes the last one.
std::vector<std::string> divide(const std::string& texto, char separador) {
  std::vector<std::string> v;
  std::size_t ini = 0;
  for (;;) {
    std::size_t fim = texto.find(separador, ini);
    v.push_back(texto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
    if (fim == std::string::npos) return v;
    ini = fim + 1;
  }
}

// The next item of a scripted list, each key keeping its own place.
std::string proximo_item(const std::string& chave) {
  // With "1;0" the first call takes "1" and moves the place to 1; the second takes "0", and as
  // there is no item 2 the place stays there, so later calls get "0" again. The list is split anew
  // at each call, and only the place is remembered.
  std::vector<std::string> v = divide(valor(chave), ';');
  std::size_t& i = estado().proximo[chave];
  std::string r = v[i < v.size() ? i : v.size() - 1];
  if (i + 1 < v.size()) ++i;
  return r;
}

// ---- The journal ----

struct Arg {
  // Both constructors are implicit on purpose: a braced list such as {v, casas} can then mix texts
  // and numbers, and the parameter's type decides whether the journal shows quotes.
  std::string texto;
  Arg(const char* t) {  // NOLINT: a text argument, quoted
    texto = "\"";
    // A null pointer is recorded as the quoted text "(null)". Only CR and LF are rewritten, which
    // keeps each call on one physical line; com_arquivo() depends on that when it cuts the last
    // line out of the journal.
    for (const char* p = t != nullptr ? t : "(null)"; *p != '\0'; ++p) {
      if (*p == '\r') texto += "\\r";
      else if (*p == '\n') texto += "\\n";
      else texto += *p;
    }
    texto += '"';
  }
  Arg(int n) : texto(std::to_string(n)) {}  // NOLINT: a number, bare
};

// Writes the journal line and nothing else. The status read uses it directly because, unlike
// chamada(), it leaves the stored error alone.
void registra(const char* nome, std::initializer_list<Arg> args) {
  std::string& j = estado().chamadas;
  j += nome;
  j += '(';
  bool primeiro = true;
  for (const Arg& a : args) {
    if (!primeiro) j += ',';
    primeiro = false;
    j += a.texto;
  }
  j += ")\n";
}

// An ordinary call: recorded, its error kept for the status, its result.
int chamada(const char* nome, std::initializer_list<Arg> args) {
  // The line is written before any answer is worked out, so a call scripted to fail is in the
  // journal as well.
  registra(nome, args);
  const std::string n = nome;
  // The error list moves on by one item per call, independently of the list of return values, so
  // the two scripts must be lined up call by call.
  std::string erro = definido(n + ".erro") ? proximo_item(n + ".erro") : "0000";
  estado().impressora.erro = erro;
  // A scripted return value wins over the one derived from the error: with "<Name>" set to "0" and
  // "<Name>.erro" set to "0101" the call returns 0 while the next status read reports 0101.
  // Without a scripted value, any error other than "0000" returns 1.
  if (definido(n)) return std::atoi(proximo_item(n).c_str());
  return erro == "0000" ? 0 : 1;
}

// A call that changes the printer: the change is made when the call
// succeeds, or when its answer is marked lost.
template <typename Efeito>
int chamada_com_efeito(const char* nome, std::initializer_list<Arg> args, Efeito efeito) {
  // The answer comes first because it decides whether the model changes; the effect therefore runs
  // after the journal line and the error are stored.
  int r = chamada(nome, args);
  const std::string perdida = std::string(nome) + ".perdida";
  // The ".perdida" item is taken on successful calls too, so its items stay lined up with the
  // calls. With "Fiscal_Vender_Item" at "1;0" and its ".perdida" at "1;0", the first sale returns
  // 1 yet is counted, the second returns 0 and is counted: two items in all.
  bool feita = definido(perdida) && proximo_item(perdida) == "1";
  if (r == 0 || feita) efeito(estado().impressora);
  return r;
}

// Output k (1 first) of a function: the scripted text, else the model's.
void responde(char* destino, const char* nome, int k, const std::string& modelo) {
  // Leaving here for a null destination also means that a scripted list does not advance for an
  // output the caller did not ask for.
  if (destino == nullptr) return;
  // Output 1 has no number in its key: k = 1 looks up "<Name>.saida" and k = 2 looks up
  // "<Name>.saida2".
  std::string chave = std::string(nome) + ".saida" + (k > 1 ? std::to_string(k) : "");
  std::string t = definido(chave) ? proximo_item(chave) : modelo;
  // Copies the text with its terminator. No size is passed, so the caller's buffer must have room
  // for both: 19 bytes for an answer of 18 digits. The callers do this whatever the return value,
  // so a failing call still fills its outputs.
  std::memcpy(destino, t.c_str(), t.size() + 1);
}

// Only the exact text "1" leaves a function out; any other value, or no key, keeps it.
bool omitida(const char* nome) { return valor(std::string(nome) + ".omite") == "1"; }

// ---- The model's answers ----

std::string digitos(long n, int largura) {
  // Pads with zeros on the left and counts a negative number as 0: digitos(7, 4) gives "0007". A
  // number with more digits than the width comes back whole, so fixed layouts built from it need
  // values that fit.
  std::string s = std::to_string(n < 0 ? 0 : n);
  return s.size() < static_cast<std::size_t>(largura) ? std::string(largura - s.size(), '0') + s : s;
}

// Pads on the left, or keeps the first characters of a longer text, so the result has exactly the
// given width and the fields after it keep their offsets.
std::string a_direita(const std::string& t, std::size_t largura) {
  return t.size() < largura ? std::string(largura - t.size(), ' ') + t : t.substr(0, largura);
}

// Pads with blanks or cuts on the right; the text is taken by value because resize() changes it.
std::string a_esquerda(std::string t, std::size_t largura) {
  t.resize(largura, ' ');
  return t;
}

// Reads the script until the first coupon moves the counter, and the model's own value from then
// on. Redefining "modelo.coo" after that has no effect.
long coo() {
  const Impressora& i = estado().impressora;
  return i.coo >= 0 ? i.coo : std::atol(valor("modelo.coo", "0").c_str());
}

// Follows the same rule as coo(): "modelo.crz" counts until the first Z reduction has taken
// effect.
long crz() {
  const Impressora& i = estado().impressora;
  return i.crz >= 0 ? i.crz : std::atol(valor("modelo.crz", "0").c_str());
}

std::string nome_modelo() { return valor("modelo.nome", "TM-T88 FBIII"); }

// Matches the full model name. It only chooses the position characters in aliquotas(); the
// functions of both call generations answer whichever model is set.
bool scu() {
  std::string n = nome_modelo();
  return n == "TM-T800F" || n == "TM-T900F";
}

// An empty text must be caught here, since divide() would turn it into a table with one blank row
// instead of a table with none.
std::vector<std::string> tabela(const char* chave, const char* padrao) {
  std::string t = valor(chave, padrao);
  return t.empty() ? std::vector<std::string>{} : divide(t, '|');
}

// Fixed layout of 115 characters: serial at 0, blanks at 20, brand at 40, model at 60, blanks at
// 80 and 15 characters of firmware at 100. Each field is padded or cut to its width, so a long
// scripted name cannot move the next one.
std::string dados_impressora() {
  std::string s = a_esquerda(valor("modelo.serie", "EP0123456789ABCDEFGH"), 20);
  s += std::string(20, ' ');
  s += a_direita(valor("modelo.marca", "EPSON"), 20);
  s += a_direita(nome_modelo(), 20);
  s += std::string(20, ' ');
  s += a_esquerda(valor("modelo.firmware", "01.00.02"), 15);
  return s;
}

// The literal "00" before each four-digit counter completes its six digits. With COO 42, CRZ 7 and
// CRO 2 the text begins "000042", "000007", "000002", and 42 zeros for the other seven counters
// bring it to 60 characters.
std::string contadores() {
  // Ten counters of 6 digits: COO, CRZ, CRO, then the others at 0.
  return digitos(coo(), 6) + "00" + digitos(crz(), 4) + "00" +
         digitos(std::atol(valor("modelo.cro", "0").c_str()), 4) + std::string(42, '0');
}

// Positions count from 0. Since cupom holds a single character, at most one of flags 12 to 15 is
// set. Right after a successful Fiscal_Abrir_Cupom the result is "0000000010000001": day open and
// coupon open.
std::string status_s2() {
  const Impressora& i = estado().impressora;
  std::string s(16, '0');
  if (i.dia_aberto) s[8] = '1';
  if (i.cupom == '5') s[12] = '1';
  if (i.cupom == 'R') s[13] = '1';
  if (i.cupom == 'V') s[14] = '1';
  if (i.cupom == '1') s[15] = '1';
  return s;
}

// The tax rows: letter, position character, four digits of rate, up to 23.
std::string aliquotas() {
  // Programmed rates come after the scripted ones and so take the next free positions. With the
  // default table, a first programmed rate lands in the fourth row, at position "4", or "d" in the
  // SCU layout.
  std::vector<std::string> v = tabela("modelo.aliquotas", "T1800|T1200|S0500");
  for (const std::string& p : estado().impressora.programadas) v.push_back(p);
  // Both strings have 18 characters, the same limit as the loop below; raising one without the
  // other would read past the end of the positions.
  const char* posicoes = scu() ? "abcdefghijklmnopqr" : "123456789ABCDEFGHI";
  std::string s;
  for (std::size_t i = 0; i < v.size() && i < 18; ++i) {
    // Padding to five characters first lets a short or empty item be indexed and cut without going
    // out of range. "T1800" in the first row then becomes "T11800", or "Ta1800" in the SCU layout,
    // filled with blanks to 23.
    std::string a = a_esquerda(v[i], 5);
    s += a_esquerda(std::string(1, a[0]) + posicoes[i] + a.substr(1, 4), 23);
  }
  return s;
}

// A name table: the number, the name from character 2, the row width.
std::string nomes(const std::vector<std::string>& v, std::size_t largura, bool com_vinculo) {
  // Rows are numbered from 1 and joined without a separator, so a reader finds them by width
  // alone. "Cartao:S" as the third payment form becomes "03Cartao", blanks, and "S" in the last of
  // 44 characters.
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::size_t dois_pontos = v[i].find(':');
    // When the item has no colon, dois_pontos is npos and substr() takes the whole name.
    std::string linha = digitos(static_cast<long>(i + 1), 2) + v[i].substr(0, dois_pontos);
    linha = a_esquerda(linha, largura);
    // The mark overwrites the last character of the row, so it must come after the padding has
    // given the row its full width. Forms without a colon get 'N'.
    if (com_vinculo) linha[largura - 1] = dois_pontos != std::string::npos ? v[i][dois_pontos + 1] : 'N';
    s += linha;
  }
  return s;
}

std::vector<std::string> formas() { return tabela("modelo.formas", "Dinheiro|Cheque|Cartao:S"); }
std::vector<std::string> naofiscais() { return tabela("modelo.naofiscais", "Sangria|Suprimento"); }

// The clock stands still: it gives the same text until the test defines another one.
std::string relogio() { return valor("modelo.relogio", "15032024103000"); }
// The inequality works as an exclusive or: the scripted start state, inverted if the setting was
// flipped. With "modelo.verao" at "1" and one flip, the result is false.
bool verao() { return estado().impressora.verao != (valor("modelo.verao") == "1"); }

// The model's reply of one generic SCU query.
std::string dados_scu(int grupo, int item) {
  const Impressora& i = estado().impressora;
  const char dia = i.dia_aberto ? '1' : '0';
  // Group and item are folded into one number, so group 16, item 5 is case 1605 and group 1, item
  // 0 is case 100.
  switch (grupo * 100 + item) {
    case 100:
      // CRO is the sixth field, with three digits, and CRZ the eighth, with four: CRO 2 and CRZ 7
      // give "0|0|0|0|0|002|0|0007|0".
      return "0|0|0|0|0|" + digitos(std::atol(valor("modelo.cro", "0").c_str()), 3) + "|0|" +
             digitos(crz(), 4) + "|0";
    case 101: return "0|" + digitos(coo(), 9);
    // The first character has to be made a string before "|" is joined to it; adding a char to a
    // literal would be pointer arithmetic. An open day gives "1|1".
    case 800: return std::string(1, dia) + "|" + dia;
    // The daylight-saving mark is one character after the 14 of the default clock, a blank when it
    // is not in force.
    case 900: return relogio() + (verao() ? "V" : " ");
    case 1512: return "002";
    case 1513: return "003";
    case 1605:
      // Translates the same cupom field that status_s2() turns into flags, so both call
      // generations report the same open document.
      return i.cupom == '1'   ? "10"
             : i.cupom == '5' ? "20"
             : i.cupom == 'V' ? "30"
             : i.cupom == 'R' ? "32"
                              : "0";
    default: break;
  }
  // Items count from 1. With the default table, item 1 gives "1|Sangria", while item 3, past the
  // end, still echoes its number but leaves the name empty: "3|".
  if (grupo == 12 && item >= 1) {
    std::vector<std::string> v = naofiscais();
    return std::to_string(item) + "|" + (static_cast<std::size_t>(item) <= v.size() ? v[item - 1] : "");
  }
  if (grupo == 14 && item >= 1) {
    std::vector<std::string> v = formas();
    // Past the end of the payment table the reply keeps its three fields: item 4 of the default
    // table gives "4||0", whereas item 3 gives "3|Cartao|1" because of its colon.
    if (static_cast<std::size_t>(item) > v.size()) return std::to_string(item) + "||0";
    std::size_t p = v[item - 1].find(':');
    return std::to_string(item) + "|" + v[item - 1].substr(0, p) + "|" + (p != std::string::npos ? "1" : "0");
  }
  // A query the model does not know gets an empty text; the call's return value is not affected by
  // it.
  return "";
}

// ---- The printer's changes ----

void abre_jornada(Impressora& i) { i.dia_aberto = true; }
// Also opens the day, so a test need not open it first, and restarts the item count.
void abre_cupom(Impressora& i) {
  i.dia_aberto = true;
  i.cupom = '1';
  i.itens = 0;
  // coo() resolves the "not moved yet" -1 through the script, so the first coupon after
  // "modelo.coo" = "41" is number 42. Non-fiscal documents do not move this counter.
  i.coo = coo() + 1;
}
// Counts the sale without checking that a coupon is open; a refusal has to be scripted by the
// test.
void vende(Impressora& i) { ++i.itens; }
// Shared by closing and cancelling for every kind of document. It does not look at what is open,
// and it leaves the day, the counters and the item count as they are.
void fecha(Impressora& i) { i.cupom = '0'; }
// For calls that should honour ".perdida" like the other changing calls but have nothing to change
// in this model.
void nada(Impressora&) {}
// This and the next two openings only replace the document marker: they do not open the day, and
// they overwrite whatever document was open before.
void abre_nao_fiscal(Impressora& i) { i.cupom = '5'; }
void abre_vinculado(Impressora& i) { i.cupom = 'V'; }
void abre_relatorio(Impressora& i) { i.cupom = 'R'; }

// ---- The maker's functions ----

int Serial_Abrir_PortaEX() { return chamada("Serial_Abrir_PortaEX", {}); }
int Serial_Fechar_Porta() { return chamada("Serial_Fechar_Porta", {}); }
int Sys_Log(char* nome, int ligado) { return chamada("Sys_Log", {nome, ligado}); }

int Obter_Estado_ImpressoraEX(char* s1, char* s2, char* erro, char* s4) {
  const char* nome = "Obter_Estado_ImpressoraEX";
  // Recorded with registra() rather than chamada(), which would replace the very error this read
  // has to report. For that reason a ".erro" key for this function has no effect either.
  registra(nome, {});
  responde(s1, nome, 1, std::string(16, '0'));
  responde(s2, nome, 2, status_s2());
  responde(erro, nome, 3, estado().impressora.erro);
  responde(s4, nome, 4, "0000");
  // The read itself returns 0 by default even when the error it reports is not "0000"; a failing
  // status read must be scripted under the function's name.
  return definido(nome) ? std::atoi(proximo_item(nome).c_str()) : 0;
}

// Functions that answer one text from the model unless scripted.
#define INTERFACEEPSON_CONSULTA(nome, resposta) \
  int nome(char* texto) {                       \
    int r = chamada(#nome, {});                 \
    responde(texto, #nome, 1, resposta);        \
    return r;                                   \
  }
// The second macro argument is an expression pasted into the function body, so it is evaluated at
// each call, after the call is recorded, and shows the printer's state at that moment.
// Obter_Estado_Cupom, for example, carries the current cupom character in its second position.
INTERFACEEPSON_CONSULTA(Obter_Dados_Impressora, dados_impressora())
INTERFACEEPSON_CONSULTA(Obter_Caracteres_Linha, valor("modelo.colunas", "48"))
INTERFACEEPSON_CONSULTA(Obter_Casas_Decimais, "003002")
INTERFACEEPSON_CONSULTA(Obter_Contadores, contadores())
INTERFACEEPSON_CONSULTA(Obter_Estado_Cupom, std::string("0") + estado().impressora.cupom + std::string(32, '0'))
INTERFACEEPSON_CONSULTA(Obter_Numero_Ultimo_Item, digitos(estado().impressora.itens, 3))
INTERFACEEPSON_CONSULTA(Obter_Dados_Jornada, std::string(66, '0'))
INTERFACEEPSON_CONSULTA(Obter_Numero_ECF_Loja, "0010001")
INTERFACEEPSON_CONSULTA(Obter_Data_Hora_Jornada, "15032024103000")
INTERFACEEPSON_CONSULTA(Obter_Numero_Usuario, "01")
INTERFACEEPSON_CONSULTA(Obter_Tabela_Aliquotas, aliquotas())
INTERFACEEPSON_CONSULTA(Obter_Tabela_NaoFiscais, nomes(naofiscais(), 34, false))
INTERFACEEPSON_CONSULTA(Obter_Tabela_Pagamentos, nomes(formas(), 44, true))
INTERFACEEPSON_CONSULTA(Obter_Informacao_Ultimo_Documento, "01")
INTERFACEEPSON_CONSULTA(Obter_Hora_Relogio, relogio())
INTERFACEEPSON_CONSULTA(Obter_Dados_Ultima_RZ, std::string(1280, '0'))
INTERFACEEPSON_CONSULTA(Obter_GT, std::string(18, '0'))
INTERFACEEPSON_CONSULTA(Obter_Estado_Memoria_Fiscal, "000002000000000100")
INTERFACEEPSON_CONSULTA(Obter_Simbolo_Moeda, " R$")
INTERFACEEPSON_CONSULTA(Obter_Total_Troco, "0000000000000")
INTERFACEEPSON_CONSULTA(Obter_Total_Bruto, std::string(18, '0'))
INTERFACEEPSON_CONSULTA(Obter_Total_Cancelado, std::string(34, '0'))
INTERFACEEPSON_CONSULTA(Obter_Total_Descontos, std::string(34, '0'))
INTERFACEEPSON_CONSULTA(Obter_Total_Acrescimos, std::string(34, '0'))
INTERFACEEPSON_CONSULTA(Obter_Desconto_Iss, "N")
INTERFACEEPSON_CONSULTA(Obter_Dados_Usuario, "12.345.678/0001-90111.222.333.444  123.456-7      ")
INTERFACEEPSON_CONSULTA(Obter_Cliche_UsuarioEX, std::string(224, ' '))
INTERFACEEPSON_CONSULTA(Obter_Estado_MFD, std::string(18, '0'))
#undef INTERFACEEPSON_CONSULTA

int SCU_Obter_Dados(char* grupo, char* item, char* resposta) {
  // Return value and error come from the "SCU_Obter_Dados" keys shared by all queries; only the
  // reply has a key for each group and item.
  int r = chamada("SCU_Obter_Dados", {grupo, item});
  const std::string g = grupo != nullptr ? grupo : "", i = item != nullptr ? item : "";
  // The key uses the texts exactly as passed, while the model uses their numeric value: "08" and
  // "8" reach the same model answer but need separate script keys. A null argument counts as an
  // empty text in the key and as 0 in the model.
  const std::string chave = "SCU_Obter_Dados." + g + "." + i;
  std::string t = definido(chave) ? proximo_item(chave) : dados_scu(std::atoi(g.c_str()), std::atoi(i.c_str()));
  if (resposta != nullptr) std::memcpy(resposta, t.c_str(), t.size() + 1);
  return r;
}

int Obter_Venda_Bruta(char* a, char* b) {
  // The two outputs are scripted separately, under ".saida" and ".saida2".
  int r = chamada("Obter_Venda_Bruta", {});
  responde(a, "Obter_Venda_Bruta", 1, "");
  responde(b, "Obter_Venda_Bruta", 2, std::string(15, '0'));
  return r;
}

int Obter_Versao_SWBasicoEX(char* versao, char* data, char* hora) {
  int r = chamada("Obter_Versao_SWBasicoEX", {});
  // Reads the same key as the printer data, so the two agree on the firmware; here the text is not
  // padded.
  responde(versao, "Obter_Versao_SWBasicoEX", 1, valor("modelo.firmware", "01.00.02"));
  responde(data, "Obter_Versao_SWBasicoEX", 2, "21102009");
  responde(hora, "Obter_Versao_SWBasicoEX", 3, "120000");
  return r;
}

int Obter_Arredonda_Trunca_Fabricacao(char* a, char* b) {
  int r = chamada("Obter_Arredonda_Trunca_Fabricacao", {});
  responde(a, "Obter_Arredonda_Trunca_Fabricacao", 1, "N");
  responde(b, "Obter_Arredonda_Trunca_Fabricacao", 2, "N");
  return r;
}

int ESC_ECF_Obter_Chave_Busca_CFE(char* coo_texto, char* chave) {
  // The receipt number is recorded but does not influence the key returned; a test that needs
  // different keys scripts them.
  int r = chamada("ESC_ECF_Obter_Chave_Busca_CFE", {coo_texto});
  responde(chave, "ESC_ECF_Obter_Chave_Busca_CFE", 1, "CFe35240112345678000190590001234560000123456789XY");
  return r;
}

// Opening the day is the whole effect: no document, counter or item count changes.
int RelatorioFiscal_Abrir_Jornada() { return chamada_com_efeito("RelatorioFiscal_Abrir_Jornada", {}, abre_jornada); }

int Config_Aliquota(char* taxa, int iss) {
  // Copied into a string so that a null rate is treated as empty, which ends up as "T0000" or
  // "S0000".
  std::string t = taxa != nullptr ? taxa : "";
  return chamada_com_efeito("Config_Aliquota", {taxa, iss}, [&](Impressora& i) {
    // Fills the rate with zeros to four digits: "500" with iss 1 becomes "S0500", and "1800" with
    // iss 0 becomes "T1800". The min() keeps the unsigned subtraction from wrapping when the text
    // has more than four characters.
    i.programadas.push_back((iss != 0 ? "S" : "T") + std::string(4 - std::min<std::size_t>(t.size(), 4), '0') + t);
  });
}

int SCU_Config_Aliquota(char* posicao, char* tipo, char* taxa) {
  // Type and rate are joined as given, without zeros: "T" and "1800" give "T1800". The position
  // argument goes to the journal only; the rate's place in the table follows the order of
  // programming.
  std::string t = (tipo != nullptr ? tipo : "") + std::string(taxa != nullptr ? taxa : "");
  return chamada_com_efeito("SCU_Config_Aliquota", {posicao, tipo, taxa},
                            [&](Impressora& i) { i.programadas.push_back(t); });
}

// Both generations' openings share abre_cupom, so either one moves the same counter and shows in
// either status query.
int Fiscal_Abrir_Cupom(char* cpf, char* nome, char* linha1, char* linha2, int modo) {
  return chamada_com_efeito("Fiscal_Abrir_Cupom", {cpf, nome, linha1, linha2, modo}, abre_cupom);
}
int SCU_Fiscal_Abrir_CupomEX(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("SCU_Fiscal_Abrir_CupomEX", {cpf, nome, endereco}, abre_cupom);
}
// The three sale functions differ in what they record, not in what they change: each one that
// takes effect adds one to the item count.
int Fiscal_Vender_Item(char* codigo, char* descricao, char* quantidade, int casas_qtd, char* unidade, char* preco,
                       int casas_valor, char* aliquota, int linhas) {
  return chamada_com_efeito("Fiscal_Vender_Item",
                            {codigo, descricao, quantidade, casas_qtd, unidade, preco, casas_valor, aliquota, linhas},
                            vende);
}
int Fiscal_Vender_Item_AD(char* codigo, char* descricao, char* quantidade, int casas_qtd, char* unidade, char* preco,
                          int casas_valor, char* aliquota, int linhas, int arredonda, int fabricacao) {
  return chamada_com_efeito("Fiscal_Vender_Item_AD",
                            {codigo, descricao, quantidade, casas_qtd, unidade, preco, casas_valor, aliquota, linhas,
                             arredonda, fabricacao},
                            vende);
}
int SCU_Fiscal_Vender_ItemEX(char* codigo, char* descricao, char* aliquota, char* unidade, char* quantidade,
                             char* casas_qtd, char* preco, char* casas_valor, char* arredonda) {
  return chamada_com_efeito(
      "SCU_Fiscal_Vender_ItemEX",
      {codigo, descricao, aliquota, unidade, quantidade, casas_qtd, preco, casas_valor, arredonda}, vende);
}
// Discounts and surcharges are recorded with their arguments, but the model holds no amounts, so
// no total changes.
int Fiscal_Desconto_Acrescimo_Item(char* v, int casas, int tipo, int zero) {
  return chamada_com_efeito("Fiscal_Desconto_Acrescimo_Item", {v, casas, tipo, zero}, nada);
}
int Fiscal_Desconto_Acrescimo_ItemEX(char* pos, char* v, int casas, int tipo, int zero) {
  return chamada_com_efeito("Fiscal_Desconto_Acrescimo_ItemEX", {pos, v, casas, tipo, zero}, nada);
}
int SCU_Desconto_Acrescimo_ItemEX(char* tipo, char* um, char* v, char* pos) {
  return chamada_com_efeito("SCU_Desconto_Acrescimo_ItemEX", {tipo, um, v, pos}, nada);
}
int Fiscal_Desconto_Acrescimo_Subtotal(char* v, int casas, int tipo, int zero) {
  return chamada_com_efeito("Fiscal_Desconto_Acrescimo_Subtotal", {v, casas, tipo, zero}, nada);
}
int SCU_Desconto_Acrescimo_SubtotalEX(char* tipo, char* um, char* v) {
  return chamada_com_efeito("SCU_Desconto_Acrescimo_SubtotalEX", {tipo, um, v}, nada);
}
// The item count stays at the highest item sold: after three sales and one cancellation,
// Obter_Numero_Ultimo_Item still answers "003".
int Fiscal_Cancelar_Item(char* pos) { return chamada_com_efeito("Fiscal_Cancelar_Item", {pos}, nada); }
int SCU_Fiscal_Cancelar_ItemEX(char* pos) { return chamada_com_efeito("SCU_Fiscal_Cancelar_ItemEX", {pos}, nada); }
// Cancelling closes the document but does not give its number back; the next coupon takes the
// following COO.
int Fiscal_Cancelar_Cupom() { return chamada_com_efeito("Fiscal_Cancelar_Cupom", {}, fecha); }
int NaoFiscal_Cancelar_Comprovante() { return chamada_com_efeito("NaoFiscal_Cancelar_Comprovante", {}, fecha); }
int SCU_Fiscal_Cancelar_Cupom(char* c) { return chamada_com_efeito("SCU_Fiscal_Cancelar_Cupom", {c}, fecha); }
int SCU_Cancela_Cupom_Fiscal_Nao_Fiscal() {
  return chamada_com_efeito("SCU_Cancela_Cupom_Fiscal_Nao_Fiscal", {}, fecha);
}
// No paid amount is kept, so the coupon stays open until a closing or cancelling call takes
// effect.
int Fiscal_Pagamento(char* forma, char* v, int casas, char* t1, char* t2) {
  return chamada_com_efeito("Fiscal_Pagamento", {forma, v, casas, t1, t2}, nada);
}
int NaoFiscal_Pagamento(char* forma, char* v, int casas, char* t1, char* t2) {
  return chamada_com_efeito("NaoFiscal_Pagamento", {forma, v, casas, t1, t2}, nada);
}
int SCU_Fiscal_PagamentoEX(char* forma, char* v, char* um, char* texto, char* sete) {
  return chamada_com_efeito("SCU_Fiscal_PagamentoEX", {forma, v, um, texto, sete}, nada);
}
// Goes through chamada(), so a ".perdida" key is not read for it; the same holds for the other
// functions that call chamada() directly.
int Fiscal_Imprimir_MensagemEX(char* m) { return chamada("Fiscal_Imprimir_MensagemEX", {m}); }
int Fiscal_Fechar_Cupom(int a, int b) { return chamada_com_efeito("Fiscal_Fechar_Cupom", {a, b}, fecha); }

// ---- Non-fiscal documents ----

int NaoFiscal_Abrir_Comprovante(char* cpf, char* nome, char* l1, char* l2, int modo) {
  return chamada_com_efeito("NaoFiscal_Abrir_Comprovante", {cpf, nome, l1, l2, modo}, abre_nao_fiscal);
}
int SCU_NaoFiscal_Abrir_ComprovanteEX(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("SCU_NaoFiscal_Abrir_ComprovanteEX", {cpf, nome, endereco}, abre_nao_fiscal);
}
// Non-fiscal items do not touch the item count, which belongs to the fiscal coupon.
int NaoFiscal_Vender_Item(char* indice, char* v, int casas) {
  return chamada("NaoFiscal_Vender_Item", {indice, v, casas});
}
int SCU_NaoFiscal_Vender_ItemEX(char* indice, char* v) { return chamada("SCU_NaoFiscal_Vender_ItemEX", {indice, v}); }
int NaoFiscal_Fechar_Comprovante(int um) { return chamada_com_efeito("NaoFiscal_Fechar_Comprovante", {um}, fecha); }
int SCU_NaoFiscal_Fechar_ComprovanteEX(char* um, char* m) {
  return chamada_com_efeito("SCU_NaoFiscal_Fechar_ComprovanteEX", {um, m}, fecha);
}
// Cash withdrawals and change funds are journalled without opening a document in the model, so the
// status flags stay as they were.
int NaoFiscal_Sangria(char* v, int casas) { return chamada("NaoFiscal_Sangria", {v, casas}); }
int NaoFiscal_Fundo_Troco(char* v, int casas) { return chamada("NaoFiscal_Fundo_Troco", {v, casas}); }
int SCU_NaoFiscal_Sangria_Fundo_TrocoEX(char* tipo, char* v, char* m) {
  return chamada("SCU_NaoFiscal_Sangria_Fundo_TrocoEX", {tipo, v, m});
}
// Sets the marker to 'V' without checking that the payment form accepts a linked receipt; the ":S"
// mark only shows in the table replies.
int NaoFiscal_Abrir_CCD(char* forma, char* v, int casas, char* um) {
  return chamada_com_efeito("NaoFiscal_Abrir_CCD", {forma, v, casas, um}, abre_vinculado);
}
int SCU_NaoFiscal_Abrir_CCDEX(char* n, char* forma, char* a, char* b, char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("SCU_NaoFiscal_Abrir_CCDEX", {n, forma, a, b, cpf, nome, endereco}, abre_vinculado);
}
int NaoFiscal_Fechar_CCD(int um) { return chamada_com_efeito("NaoFiscal_Fechar_CCD", {um}, fecha); }
int NaoFiscal_Fechar_Relatorio_Gerencial(int um) {
  return chamada_com_efeito("NaoFiscal_Fechar_Relatorio_Gerencial", {um}, fecha);
}
// One function ends either a linked receipt or a management report, which works because fecha()
// does not distinguish them.
int SCU_NaoFiscal_Fechar_CCD_RGEX(char* um) { return chamada_com_efeito("SCU_NaoFiscal_Fechar_CCD_RGEX", {um}, fecha); }
int NaoFiscal_Reimprimir_CCD() { return chamada("NaoFiscal_Reimprimir_CCD", {}); }
int SCU_NaoFiscal_Reimprimir_CCD() { return chamada("SCU_NaoFiscal_Reimprimir_CCD", {}); }
int NaoFiscal_Nova_Via_CCD() { return chamada("NaoFiscal_Nova_Via_CCD", {}); }
int SCU_NaoFiscal_Nova_Via_CCD() { return chamada("SCU_NaoFiscal_Nova_Via_CCD", {}); }
// The report type is only recorded; whatever its value, the marker becomes 'R' and flag 13 is
// reported.
int NaoFiscal_Abrir_Relatorio_Gerencial(char* tipo) {
  return chamada_com_efeito("NaoFiscal_Abrir_Relatorio_Gerencial", {tipo}, abre_relatorio);
}
int SCU_NaoFiscal_Abrir_Relatorio_GerencialEX(char* tipo) {
  return chamada_com_efeito("SCU_NaoFiscal_Abrir_Relatorio_GerencialEX", {tipo}, abre_relatorio);
}
int NaoFiscal_Imprimir_LinhaEX(char* linhas) { return chamada("NaoFiscal_Imprimir_LinhaEX", {linhas}); }
int NaoFiscal_Imprimir_Linha(char* linha) { return chamada("NaoFiscal_Imprimir_Linha", {linha}); }

// ---- Readings and clock ----

int Obter_Estado_Horario_Verao(int* em_vigor) {
  // The output is a number, not a text, so it comes straight from the model and no ".saida" key is
  // read; the state is scripted through "modelo.verao".
  int r = chamada("Obter_Estado_Horario_Verao", {});
  if (em_vigor != nullptr) *em_vigor = verao() ? 1 : 0;
  return r;
}
// Flips relative to the current state, so two calls that take effect cancel each other.
void troca_verao(Impressora& i) { i.verao = !i.verao; }
int Config_Horario_Verao() { return chamada_com_efeito("Config_Horario_Verao", {}, troca_verao); }
// Unlike Config_Horario_Verao, this asks for a definite state: "1" at the start means on, anything
// else, null included, means off.
int SCU_Config_Horario_Verao(char* entrar) {
  const bool pedido = entrar != nullptr && entrar[0] == '1';
  return chamada_com_efeito("SCU_Config_Horario_Verao", {entrar}, [&](Impressora& i) {
    // Flips only when the state differs from the request, so repeating a request changes nothing.
    // With "modelo.verao" at "1", a first "0" flips it to off and a second "0" leaves it off.
    if (verao() != pedido) troca_verao(i);
  });
}

// A Z reduction closes the day and moves the Z counter.
void reduz(Impressora& i) {
  // Any open document is dropped along with the day, while the COO and the item count stay. With
  // "modelo.crz" at "7", the first reduction stores 8 and later ones continue from there.
  i.dia_aberto = false;
  i.cupom = '0';
  i.crz = crz() + 1;
}
int RelatorioFiscal_RZ(char* data, char* hora, unsigned verao_rz, char* saida) {
  int r = chamada_com_efeito("RelatorioFiscal_RZ", {data, hora, static_cast<int>(verao_rz)}, [&](Impressora& i) {
    reduz(i);
    // The value 2 leaves daylight saving as it is; 1 asks for it to be in force, and any other
    // value for it not to be. This sits inside the effect, so a reduction that does not take
    // effect leaves the setting alone.
    if (verao_rz != 2 && verao() != (verao_rz == 1)) troca_verao(i);
  });
  // Written after the call whether it succeeded or not, and empty unless scripted.
  responde(saida, "RelatorioFiscal_RZ", 1, "");
  return r;
}
// This generation has no daylight-saving argument, so the effect is the reduction alone.
int SCU_RelatorioFiscal_RZEX(char* data, char* hora, char* transmite) {
  return chamada_com_efeito("SCU_RelatorioFiscal_RZEX", {data, hora, transmite}, reduz);
}

// The memory readings and downloads: a successful one leaves its output file
// (in the working directory, or where it is given) holding the call's
// journal line; a block the disk does not take fails the call (1, the
// printer's error "0101").
int com_arquivo(const char* nome, std::initializer_list<Arg> args, const std::string& arquivo) {
  // The call must be recorded first, because the file's content is taken from the journal line it
  // adds.
  int r = chamada(nome, args);
  if (r == 0 && !arquivo.empty()) {
    const std::string& j = estado().chamadas;
    // The search starts before the final line break and so finds the one that ends the previous
    // line. In "A()\nB()\n", 8 characters, it starts at 6, finds 3 and takes "B()\n" from 4. For
    // the first line rfind() gives npos, and adding 1 wraps to 0, the start of the journal.
    const std::string linha = j.substr(j.rfind('\n', j.size() - 2) + 1);
    if (!standin::grava_em_blocos(arquivo, linha)) {
      // Set after chamada(), which has already stored the call's own error; set earlier, it would
      // be overwritten.
      estado().impressora.erro = "0101";
      r = 1;
    }
  }
  return r;
}
int Config_Habilita_EAD(int ligado) { return chamada("Config_Habilita_EAD", {ligado}); }
int RelatorioFiscal_Leitura_MF(char* p, char* u, int tipo, char* buffer, char* arquivo, int* linhas, int tamanho) {
  // The outputs are reset before the call, so they are empty on failure as well. The reading
  // itself goes only to the file; buffer and linhas are left out of the journal as outputs.
  if (linhas != nullptr) *linhas = 0;
  if (buffer != nullptr && tamanho > 0) buffer[0] = '\0';
  // A null file name becomes an empty one, for which com_arquivo() writes nothing and keeps the
  // call's result.
  return com_arquivo("RelatorioFiscal_Leitura_MF", {p, u, tipo, arquivo, tamanho}, arquivo != nullptr ? arquivo : "");
}
int SCU_RelatorioFiscal_Leitura_MF(char* a, char* modo, char* tipo, char* p, char* u, char* buffer) {
  // This variant takes no file name and produces no reading: the buffer is just emptied, whatever
  // the call returns.
  if (buffer != nullptr) buffer[0] = '\0';
  return chamada("SCU_RelatorioFiscal_Leitura_MF", {a, modo, tipo, p, u});
}
int Obter_Arquivo_Binario_MF(char* caminho) { return com_arquivo("Obter_Arquivo_Binario_MF", {caminho}, caminho); }
int SCU_Obter_Binario_MF(char* tipo, char* p, char* u, char* caminho) {
  return com_arquivo("SCU_Obter_Binario_MF", {tipo, p, u, caminho}, caminho);
}
// The second path, companheiro, is recorded but no file is written for it; only caminho receives
// the journal line.
int Obter_Arquivos_Binarios(char* p, char* u, unsigned tipo, char* companheiro, char* caminho) {
  return com_arquivo("Obter_Arquivos_Binarios", {p, u, static_cast<int>(tipo), companheiro, caminho}, caminho);
}
int SCU_Obter_Binario_MFD(char* tipo, char* p, char* u, char* caminho) {
  return com_arquivo("SCU_Obter_Binario_MFD", {tipo, p, u, caminho}, caminho);
}
// The legal file's data (22 or 23) goes to "<prefix>_CTP.txt", the reading
// to "<prefix>_ESP.txt".
int Obter_Dados_MF_MFD(char* p, char* u, unsigned tipo, unsigned a, unsigned b, unsigned c, char* prefixo) {
  // Only b selects the suffix; the other numbers are just recorded. The journal shows the bare
  // prefix, not the completed file name, so a test has to add the suffix itself to find the file.
  const std::string nome = std::string(prefixo != nullptr ? prefixo : "") + (b == 22 || b == 23 ? "_CTP.txt" : "_ESP.txt");
  return com_arquivo("Obter_Dados_MF_MFD",
                     {p, u, static_cast<int>(tipo), static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), prefixo},
                     nome);
}

// The drawer, the document station, barcodes and the cutter.
int Impressora_Abrir_Gaveta() { return chamada("Impressora_Abrir_Gaveta", {}); }
// The drawer, cutter and cheque functions that follow have no state in the model: a test sees them
// through the journal and steers them through the return value and ".erro" keys.
int SCU_Impressora_Abrir_Gaveta() { return chamada("SCU_Impressora_Abrir_Gaveta", {}); }
int Impressora_Cortar_Papel() { return chamada("Impressora_Cortar_Papel", {}); }
int SCU_Impressora_Cortar_Papel() { return chamada("SCU_Impressora_Cortar_Papel", {}); }
int Autenticar_Imprimir(char* texto) { return chamada("Autenticar_Imprimir", {texto}); }
int Autenticar_Reimprimir() { return chamada("Autenticar_Reimprimir", {}); }
int Cheque_Cancelar_Impressao() { return chamada("Cheque_Cancelar_Impressao", {}); }
int Cheque_Ejetar_Endosso() { return chamada("Cheque_Ejetar_Endosso", {}); }
int Cheque_Configurar_Moeda(char* singular, char* plural) {
  return chamada("Cheque_Configurar_Moeda", {singular, plural});
}
// The unsigned argument is cast because Arg takes numbers as int.
int Cheque_Endosso_EstacaoCFG(char* a, char* b, unsigned c, char* texto, int d) {
  return chamada("Cheque_Endosso_EstacaoCFG", {a, b, static_cast<int>(c), texto, d});
}
// The parameter valor hides the helper function of the same name inside this body, so script
// values cannot be read here without renaming it.
int Cheque_ImprimirEX(char* banco, char* valor, unsigned casas, char* favorecido, char* cidade, char* data,
                      char* texto) {
  return chamada("Cheque_ImprimirEX", {banco, valor, static_cast<int>(casas), favorecido, cidade, data, texto});
}
int Cheque_Ler_MICR(char* cmc7) {
  int r = chamada("Cheque_Ler_MICR", {});
  // No cheque is modelled: the code read is empty until a test scripts "Cheque_Ler_MICR.saida".
  responde(cmc7, "Cheque_Ler_MICR", 1, "");
  return r;
}
int NaoFiscal_Imprimir_Codigo_Barras(int simbologia, int altura, int largura, int a, int b, char* codigo) {
  return chamada("NaoFiscal_Imprimir_Codigo_Barras", {simbologia, altura, largura, a, b, codigo});
}

// A reading X changes nothing in the model, unlike the Z reduction: day, document and counters
// stay as they are.
int RelatorioFiscal_LeituraX() { return chamada("RelatorioFiscal_LeituraX", {}); }
int SCU_RelatorioFiscal_LeituraX() { return chamada("SCU_RelatorioFiscal_LeituraX", {}); }

}  // namespace

// Each export is resolved when it is looked up, so that a test can leave it
// out: its resolver then answers no address.
#define INTERFACEEPSON_EXPORTA(nome, tipo, parametros)                                                           \
  extern "C" {                                                                                                   \
  static decltype(&nome) resolve_##nome() { return omitida(#nome) ? nullptr : &nome; }                           \
  __attribute__((visibility("default"))) tipo EPSON_##nome parametros __attribute__((ifunc("resolve_" #nome))); \
  }

// A function is visible outside the library only if it is listed here, where the macro adds the
// EPSON_ prefix that journal and script leave out. The parameter list repeats the function's
// signature and must be kept in step with it; its parentheses let it pass as one macro argument.
// An address already looked up stays in use even if ".omite" is set later.
INTERFACEEPSON_EXPORTA(Serial_Abrir_PortaEX, int, ())
INTERFACEEPSON_EXPORTA(Impressora_Abrir_Gaveta, int, ())
INTERFACEEPSON_EXPORTA(Obter_Simbolo_Moeda, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Total_Troco, int, (char*))
INTERFACEEPSON_EXPORTA(Config_Habilita_EAD, int, (int))
INTERFACEEPSON_EXPORTA(RelatorioFiscal_Leitura_MF, int, (char*, char*, int, char*, char*, int*, int))
INTERFACEEPSON_EXPORTA(SCU_RelatorioFiscal_Leitura_MF, int, (char*, char*, char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Obter_Arquivo_Binario_MF, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_Obter_Binario_MF, int, (char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Obter_Arquivos_Binarios, int, (char*, char*, unsigned, char*, char*))
INTERFACEEPSON_EXPORTA(SCU_Obter_Binario_MFD, int, (char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Obter_Dados_MF_MFD, int, (char*, char*, unsigned, unsigned, unsigned, unsigned, char*))
INTERFACEEPSON_EXPORTA(Obter_Estado_Memoria_Fiscal, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_Impressora_Abrir_Gaveta, int, ())
INTERFACEEPSON_EXPORTA(Impressora_Cortar_Papel, int, ())
INTERFACEEPSON_EXPORTA(SCU_Impressora_Cortar_Papel, int, ())
INTERFACEEPSON_EXPORTA(Autenticar_Imprimir, int, (char*))
INTERFACEEPSON_EXPORTA(Autenticar_Reimprimir, int, ())
INTERFACEEPSON_EXPORTA(Cheque_Cancelar_Impressao, int, ())
INTERFACEEPSON_EXPORTA(Cheque_Ejetar_Endosso, int, ())
INTERFACEEPSON_EXPORTA(Cheque_Configurar_Moeda, int, (char*, char*))
INTERFACEEPSON_EXPORTA(Cheque_Endosso_EstacaoCFG, int, (char*, char*, unsigned, char*, int))
INTERFACEEPSON_EXPORTA(Cheque_ImprimirEX, int, (char*, char*, unsigned, char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Cheque_Ler_MICR, int, (char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Imprimir_Codigo_Barras, int, (int, int, int, int, int, char*))
INTERFACEEPSON_EXPORTA(Serial_Fechar_Porta, int, ())
INTERFACEEPSON_EXPORTA(Sys_Log, int, (char*, int))
INTERFACEEPSON_EXPORTA(Obter_Estado_ImpressoraEX, int, (char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Obter_Dados_Impressora, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Caracteres_Linha, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Casas_Decimais, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Contadores, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Estado_Cupom, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Numero_Ultimo_Item, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Dados_Jornada, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Numero_ECF_Loja, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Data_Hora_Jornada, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Numero_Usuario, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Tabela_Aliquotas, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Tabela_NaoFiscais, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Tabela_Pagamentos, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Informacao_Ultimo_Documento, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_Obter_Dados, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(Obter_Arredonda_Trunca_Fabricacao, int, (char*, char*))
INTERFACEEPSON_EXPORTA(Obter_GT, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Total_Bruto, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Total_Cancelado, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Total_Descontos, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Total_Acrescimos, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Desconto_Iss, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Dados_Usuario, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Cliche_UsuarioEX, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Estado_MFD, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Venda_Bruta, int, (char*, char*))
INTERFACEEPSON_EXPORTA(Obter_Versao_SWBasicoEX, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(ESC_ECF_Obter_Chave_Busca_CFE, int, (char*, char*))
INTERFACEEPSON_EXPORTA(RelatorioFiscal_Abrir_Jornada, int, ())
INTERFACEEPSON_EXPORTA(Config_Aliquota, int, (char*, int))
INTERFACEEPSON_EXPORTA(SCU_Config_Aliquota, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(Fiscal_Abrir_Cupom, int, (char*, char*, char*, char*, int))
INTERFACEEPSON_EXPORTA(SCU_Fiscal_Abrir_CupomEX, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(Fiscal_Vender_Item, int, (char*, char*, char*, int, char*, char*, int, char*, int))
INTERFACEEPSON_EXPORTA(Fiscal_Vender_Item_AD, int, (char*, char*, char*, int, char*, char*, int, char*, int, int, int))
INTERFACEEPSON_EXPORTA(SCU_Fiscal_Vender_ItemEX, int, (char*, char*, char*, char*, char*, char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Fiscal_Desconto_Acrescimo_Item, int, (char*, int, int, int))
INTERFACEEPSON_EXPORTA(Fiscal_Desconto_Acrescimo_ItemEX, int, (char*, char*, int, int, int))
INTERFACEEPSON_EXPORTA(SCU_Desconto_Acrescimo_ItemEX, int, (char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Fiscal_Desconto_Acrescimo_Subtotal, int, (char*, int, int, int))
INTERFACEEPSON_EXPORTA(SCU_Desconto_Acrescimo_SubtotalEX, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(Fiscal_Cancelar_Item, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_Fiscal_Cancelar_ItemEX, int, (char*))
INTERFACEEPSON_EXPORTA(Fiscal_Cancelar_Cupom, int, ())
INTERFACEEPSON_EXPORTA(NaoFiscal_Cancelar_Comprovante, int, ())
INTERFACEEPSON_EXPORTA(SCU_Fiscal_Cancelar_Cupom, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_Cancela_Cupom_Fiscal_Nao_Fiscal, int, ())
INTERFACEEPSON_EXPORTA(Fiscal_Pagamento, int, (char*, char*, int, char*, char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Pagamento, int, (char*, char*, int, char*, char*))
INTERFACEEPSON_EXPORTA(SCU_Fiscal_PagamentoEX, int, (char*, char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(Fiscal_Imprimir_MensagemEX, int, (char*))
INTERFACEEPSON_EXPORTA(Fiscal_Fechar_Cupom, int, (int, int))
INTERFACEEPSON_EXPORTA(NaoFiscal_Abrir_Comprovante, int, (char*, char*, char*, char*, int))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Abrir_ComprovanteEX, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Vender_Item, int, (char*, char*, int))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Vender_ItemEX, int, (char*, char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Fechar_Comprovante, int, (int))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Fechar_ComprovanteEX, int, (char*, char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Sangria, int, (char*, int))
INTERFACEEPSON_EXPORTA(NaoFiscal_Fundo_Troco, int, (char*, int))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Sangria_Fundo_TrocoEX, int, (char*, char*, char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Abrir_CCD, int, (char*, char*, int, char*))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Abrir_CCDEX, int, (char*, char*, char*, char*, char*, char*, char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Fechar_CCD, int, (int))
INTERFACEEPSON_EXPORTA(NaoFiscal_Fechar_Relatorio_Gerencial, int, (int))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Fechar_CCD_RGEX, int, (char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Reimprimir_CCD, int, ())
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Reimprimir_CCD, int, ())
INTERFACEEPSON_EXPORTA(NaoFiscal_Nova_Via_CCD, int, ())
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Nova_Via_CCD, int, ())
INTERFACEEPSON_EXPORTA(NaoFiscal_Abrir_Relatorio_Gerencial, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_NaoFiscal_Abrir_Relatorio_GerencialEX, int, (char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Imprimir_LinhaEX, int, (char*))
INTERFACEEPSON_EXPORTA(NaoFiscal_Imprimir_Linha, int, (char*))
INTERFACEEPSON_EXPORTA(RelatorioFiscal_LeituraX, int, ())
INTERFACEEPSON_EXPORTA(Obter_Hora_Relogio, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Dados_Ultima_RZ, int, (char*))
INTERFACEEPSON_EXPORTA(Obter_Estado_Horario_Verao, int, (int*))
INTERFACEEPSON_EXPORTA(Config_Horario_Verao, int, ())
INTERFACEEPSON_EXPORTA(SCU_Config_Horario_Verao, int, (char*))
INTERFACEEPSON_EXPORTA(SCU_RelatorioFiscal_LeituraX, int, ())
INTERFACEEPSON_EXPORTA(RelatorioFiscal_RZ, int, (char*, char*, unsigned, char*))
INTERFACEEPSON_EXPORTA(SCU_RelatorioFiscal_RZEX, int, (char*, char*, char*))

#undef INTERFACEEPSON_EXPORTA

// ---- The test's controls (not part of the maker's library) ----

extern "C" {

__attribute__((visibility("default"))) void interfaceepson_define(const char* chave, const char* texto) {
  // A null key is ignored, whereas a null text is stored as empty and still makes the key count as
  // defined.
  if (chave == nullptr) return;
  estado().roteiro[chave] = texto != nullptr ? texto : "";
  // Forgetting the place makes a redefined list start at its first item, even if the old one was
  // partly used. The printer's state is not reset by this.
  estado().proximo.erase(chave);
}

__attribute__((visibility("default"))) const char* interfaceepson_chamadas(void) {
  // The caller gets a pointer into this copy, not into the live journal, which may move in memory
  // as calls are added. The pointer holds until the next interfaceepson_chamadas().
  estado().copia = estado().chamadas;
  return estado().copia.c_str();
}

// Clears the journal only: the script, the places in its lists and the printer's state carry on.
// Pointers from interfaceepson_chamadas() keep their text, since the copy is separate.
__attribute__((visibility("default"))) void interfaceepson_limpa_chamadas(void) { estado().chamadas.clear(); }

}  // extern "C"

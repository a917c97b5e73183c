// Stand-in for Bematech's fiscal library "libbemafiscal.so.7": each
// Bematech_FI_* function records its call with its argument texts and answers
// from the script the test sets through the bemafiscal_* controls, over a
// small model of the printer.
//
// Script keys (values are texts; lists are separated by '|'):
//   "<Name>"          return values of Bematech_FI_<Name>, one per call, the
//                     last one repeating (default 1)
//   "<Name>.saida"    what the function writes into its output arguments, one
//                     field per output in order (numbers in decimal or 0x hex);
//                     given, it replaces what the model answers
//   "<Name>.status"   "ack|st1|st2|extended": what RetornoImpressora and
//                     RetornoImpressoraMFD report after a call of <Name>
//                     (default "6|0|0|0"); several separated by ';', one per
//                     call, the last repeating
//   "<Name>.omite"    "1": the function is left out of the library (a lookup
//                     of it finds no address); set it before the first lookup
//   "<Name>.perdida"  one "0" or "1" per call, the last repeating: "1" makes
//                     the call take effect on the model even when it answers
//                     a failure (done, but the answer lost)
// The model: the fiscal flags (receipt open, totalled), the movement date
// (set by the first receipt), the last item number, the COO, and the tables
// of tax rates, payment forms and non-fiscal totalisers, each answered in
// the layout of the family's function. A call takes effect when it answers
// 1 with a clean status, or when it is marked lost. Model keys:
//   "modelo.aliquotas"     the tax positions in order, "T1800|S0500|..."
//                          (T ICMS, S ISS; four digits of rate)
//   "modelo.formas"        the payment forms in order, "Dinheiro|Cartao:1"
//                          (":1" takes a linked receipt)
//   "modelo.totalizadores" the non-fiscal totalisers in order
// The journal holds one line per call: `Name("text",...)`, output-only
// arguments left out, CR and LF written as \r and \n.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "arquivo_em_blocos.hpp"

namespace {

// Answers the calls of a fiscal printer library from a script and a small printer model, both held
// in the one Estado of the process. An exported name resolves to a function of the same name,
// which normally goes through chamada: that writes the journal line, stores the status and takes
// the next scripted return value. Calls that change the printer then apply an effect to the model,
// and calls that answer data fill their outputs from the script or from the model. A test sets its
// script first, makes the calls, reads the status after each one, and takes the journal at the
// end.
struct Status {
  short ack = 6, st1 = 0, st2 = 0, estendido = 0;
};

// What the printer holds between calls.
struct Impressora {
  // An OR of the k... bits below, handed out as it stands by FlagsFiscais when that function has
  // no scripted output.
  short flags = 0;
  // Six zeros mean that no receipt has been opened yet; abre_cupom tests for exactly this text
  // before it puts a date in, so the two have to change together.
  std::string data = "000000";
  int ultimo_item = 0;
  // Raised by one each time a receipt is opened, so the first receipt is 1 and NumeroCupom answers
  // "000001" for it. Cancelling or closing a receipt does not lower it.
  long coo = 0;
};

// One bit each, so that states combine and are cleared separately: an open and totalled receipt is
// 0x01 | 0x02 = 3, and the same during summer time is 7.
constexpr short kCupomAberto = 0x01, kCupomTotalizado = 0x02, kVerao = 0x04, kDiaFechado = 0x08;

// Script, list places, journal, status and model live together here. The places in proximo use the
// same keys as roteiro, and an entry missing there means that the list starts at its first item.
struct Estado {
  Impressora impressora;
  std::map<std::string, std::string> roteiro;
  std::map<std::string, std::size_t> proximo;  // next return value of each list
  std::string chamadas;
  std::string copia;  // the journal handed out
  Status status;      // after the last call that is not a status read
};

// A static inside the function is built at first use, whoever comes first: a control, a printer
// function, or a resolver of an exported name, which the loader may run before the library's
// namespace-scope objects are constructed.
Estado& estado() {
  static Estado e;
  return e;
}

// Looks up with find and not with operator[], which would insert an empty entry; tem_saida and
// tabela tell a missing key from an empty one, so a mere read must not create keys. The caller of
// this function sees both cases as an empty text.
std::string valor(const std::string& chave) {
  auto it = estado().roteiro.find(chave);
  return it != estado().roteiro.end() ? it->second : std::string();
}

// Splits without dropping empty fields: "a||b" gives three, and an empty text gives one empty
// field. The result therefore has at least one element, which the "last one" arithmetic in
// proximo_texto needs.
std::vector<std::string> campos(const std::string& texto, char separador = '|') {
  std::vector<std::string> v;
  std::size_t ini = 0;
  for (;;) {
    std::size_t fim = texto.find(separador, ini);
    // At the last field fim is npos; the count is then far larger than the text, and substr cuts
    // it at the end. That is why the field is stored before the test for npos.
    v.push_back(texto.substr(ini, fim - ini));
    if (fim == std::string::npos) return v;
    ini = fim + 1;
  }
}

// Base 0 lets the prefix choose the base: "31" and "0x1F" both give 31, while a leading zero means
// octal, so "010" gives 8. An empty text gives 0, which is what an unscripted numeric output
// receives.
long numero(const std::string& texto) { return std::strtol(texto.c_str(), nullptr, 0); }

// Appends one line to the journal, for example Sangria("1,00"). A null argument is written as
// "(null)" inside the quotes, so it still keeps its position among the arguments.
void registra(const char* nome, std::initializer_list<const char*> args) {
  std::string& j = estado().chamadas;
  j += nome;
  j += '(';
  bool primeiro = true;
  for (const char* a : args) {
    if (!primeiro) j += ',';
    primeiro = false;
    j += '"';
    // Line breaks inside an argument are escaped because a real newline ends a journal line;
    // com_arquivo finds the line of the current call by searching for that newline.
    for (const char* p = a != nullptr ? a : "(null)"; *p != '\0'; ++p) {
      if (*p == '\r')
        j += "\\r";
      else if (*p == '\n')
        j += "\\n";
      else
        j += *p;
    }
    j += '"';
  }
  j += ")\n";
}

// The next item of a scripted list (each key keeps its own place), the
// last one repeating; empty when the key is not scripted.
std::string proximo_texto(const std::string& chave, char separador) {
  std::string lista = valor(chave);
  if (lista.empty()) return lista;
  std::vector<std::string> v = campos(lista, separador);
  // operator[] creates the place at 0 on the first use of the key. Being a reference, it lets the
  // step below be remembered for the next call.
  std::size_t& i = estado().proximo[chave];
  // The place stops at the last item, which then repeats: the script "0|1" gives 0, 1, 1 and so
  // on. An empty item, as the middle one in "1||0", comes back as an empty text, and proximo then
  // uses its default for that call.
  std::string r = v[i < v.size() ? i : v.size() - 1];
  if (i + 1 < v.size()) ++i;
  return r;
}

long proximo(const std::string& chave, long padrao) {
  std::string t = proximo_texto(chave, '|');
  return t.empty() ? padrao : numero(t);
}

// The next scripted return value of the function.
int retorna(const char* nome) { return static_cast<int>(proximo(nome, 1)); }

// An ordinary call: recorded, the status after it set, its return value.
int chamada(const char* nome, std::initializer_list<const char*> args) {
  // The journal line comes first, so a call is recorded whatever its scripted result is, and
  // com_arquivo can rely on the last line being its own.
  registra(nome, args);
  // Starts from the clean status at each call, so a failure scripted for one function does not
  // linger: the next ordinary call without a ".status" key puts 6, 0, 0, 0 back.
  Status s;
  std::string texto = proximo_texto(std::string(nome) + ".status", ';');
  if (!texto.empty()) {
    std::vector<std::string> v = campos(texto);
    // Fields fill the status from the left and those not given keep their defaults: "6|4" sets ack
    // to 6 and st1 to 4 and leaves the other two at 0. Fields after the fourth are ignored.
    short* alvo[4] = {&s.ack, &s.st1, &s.st2, &s.estendido};
    for (std::size_t i = 0; i < v.size() && i < 4; ++i) *alvo[i] = static_cast<short>(numero(v[i]));
  }
  // Stored before returning because chamada_com_efeito judges the call by this status, and the
  // status readers report it afterwards.
  estado().status = s;
  return retorna(nome);
}

// A call that changes the printer: the change is made when the call answers
// success with a clean status, or when its answer is marked lost.
template <typename Efeito>
int chamada_com_efeito(const char* nome, std::initializer_list<const char*> args, Efeito efeito) {
  int r = chamada(nome, args);
  // This is the status chamada has just stored for this very call, so the call has to be made
  // before it is read.
  const Status& s = estado().status;
  bool limpo = r == 1 && s.ack == 6 && s.st1 == 0 && s.st2 == 0 && s.estendido == 0;
  // The ".perdida" list is read first on purpose: with limpo on the left, the short circuit would
  // skip the read on clean calls and the list would fall out of step. With returns "1|0" and
  // ".perdida" as "0|1", both calls change the model, the second although it answers 0.
  if (proximo(std::string(nome) + ".perdida", 0) == 1 || limpo) efeito(estado().impressora);
  return r;
}

// Output field i of the function's script.
std::string saida(const char* nome, std::size_t i) {
  // Read without a moving place, unlike the return values and the status: the same fields are
  // answered at each call until the test defines the key again. A field that is not given counts
  // as an empty text.
  std::vector<std::string> v = campos(valor(std::string(nome) + ".saida"));
  return i < v.size() ? v[i] : std::string();
}

// Copies the text with its terminator and no length check, so the caller's buffer must hold one
// byte more than the scripted field. An unscripted field leaves the buffer holding an empty text,
// and a null destination is skipped.
void escreve(char* destino, const char* nome, std::size_t i = 0) {
  if (destino == nullptr) return;
  std::string s = saida(nome, i);
  std::memcpy(destino, s.c_str(), s.size() + 1);
}

// The overload for numeric outputs; the pointer type picks it, so consulta can mix texts and
// numbers. The value is narrowed to short, and an unscripted field writes 0.
void escreve(short* destino, const char* nome, std::size_t i = 0) {
  if (destino != nullptr) *destino = static_cast<short>(numero(saida(nome, i)));
}

// Only the exact text "1" leaves a function out; a missing key, an empty text or any other value
// keeps it in.
bool omitida(const char* nome) { return valor(std::string(nome) + ".omite") == "1"; }

// A call that only answers: recorded, and each output filled from its field
// of the script.
template <typename... T>
int consulta(const char* nome, T*... destinos) {
  // The journal line carries no arguments, since they are all outputs. The outputs below are
  // written whatever r is, so a call scripted to fail still fills them.
  int r = chamada(nome, {});
  // The comma fold runs from left to right, so the outputs take fields 0, 1, 2 in the order of the
  // parameters. For CGC_IE the script "A|B" puts A in the first text and B in the second.
  std::size_t i = 0;
  (escreve(destinos, nome, i++), ...);
  return r;
}

// Tests that the key exists, not that it has a value: a ".saida" defined as an empty text still
// replaces the model, and the function then answers an empty text.
bool tem_saida(const char* nome) { return estado().roteiro.count(std::string(nome) + ".saida") != 0; }

// The scripted output when there is one, else the model's answer.
void responde(char* destino, const char* nome, const std::string& modelo) {
  // A null destination is accepted and nothing is written. Otherwise the buffer must hold the
  // whole answer and its terminator, which for the table functions runs to hundreds of characters
  // or more.
  if (destino == nullptr) return;
  if (tem_saida(nome))
    escreve(destino, nome);
  else
    std::memcpy(destino, modelo.c_str(), modelo.size() + 1);
}

// Pads with zeros on the left and does not cut: 7 in width 6 gives "000007", while 1234567 in
// width 6 stays seven digits long.
std::string digitos(long n, int largura) {
  std::string s = std::to_string(n);
  return s.size() < static_cast<std::size_t>(largura) ? std::string(largura - s.size(), '0') + s : s;
}

// The default applies only when the key was not defined. A key defined as an empty text gives a
// table with a single empty entry, not the default one.
std::vector<std::string> tabela(const char* chave, const char* padrao) {
  auto it = estado().roteiro.find(chave);
  return campos(it != estado().roteiro.end() ? it->second : padrao);
}

// The n entries of a table, each the name blank-padded to `nome` characters,
// the rest of `entrada` characters zeros, and a comma.
std::string entradas(const std::vector<std::string>& nomes, std::size_t n, std::size_t nome, std::size_t entrada) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    // Drops the ":1" mark of a payment form; without a colon find gives npos and the whole name is
    // kept. Positions after the last name get an empty name, so the answer has its n entries
    // whatever the script holds.
    std::string e = i < nomes.size() ? nomes[i].substr(0, nomes[i].find(':')) : "";
    // resize also cuts, so a longer name cannot shift the entries after it. With widths 16 and 58,
    // "Cartao:1" becomes "Cartao", 10 blanks, 41 zeros and the comma; with 19 and 20 there is no
    // room for zeros at all.
    e.resize(nome, ' ');
    e.resize(entrada - 1, '0');
    s += e + ',';
  }
  // The last entry keeps its comma too, so the length is n times entrada: 52 * 58 = 3016
  // characters for VerificaFormasPagamento and 9 * 20 = 180 for VerificaTotalizadoresNaoFiscais.
  return s;
}

// The one source for the three functions that answer payment forms from the model, so their orders
// agree. Two of them drop the part after the colon in entradas; TabelaFormasPagamento turns it
// into a flag.
std::vector<std::string> formas() { return tabela("modelo.formas", "Dinheiro|Cheque|Cartao:1"); }

// The same names feed the 9-entry table and the two 30-entry ones; with the default, two entries
// are named and the rest are blank.
std::vector<std::string> totalizadores() { return tabela("modelo.totalizadores", "Sangria|Suprimento"); }

// The 16 tax positions of one kind ('T' or 'S', or both for 0), four digits
// each at intervals of five, "0000" where there is none.
std::string aliquotas(char tipo) {
  // Entries keep their position even when the kind does not match, so an index means the same rate
  // in both answers.
  std::vector<std::string> v = tabela("modelo.aliquotas", "T1800|T1200|S0500");
  std::string s;
  for (std::size_t i = 0; i < 16; ++i) {
    // With the default table, 'S' gives "0000,0000,0500,0000,..." and 0 gives
    // "1800,1200,0500,0000,...". An entry that is not exactly five characters long counts as an
    // empty position.
    std::string a = i < v.size() && v[i].size() == 5 && (tipo == 0 || v[i][0] == tipo) ? v[i].substr(1) : "0000";
    // No comma after the last position, so the answer is 16 * 4 + 15 = 79 characters long, unlike
    // the tables from entradas, which end in one.
    s += a + (i < 15 ? "," : "");
  }
  return s;
}

// ---- The printer's changes ----

void abre_cupom(Impressora& i) {
  // Sets the open bit and clears the totalled one that may remain from before, leaving summer time
  // and the closed day as they are: 0x04 becomes 0x05. The cast is needed because the bit
  // operations are done in int.
  i.flags = static_cast<short>((i.flags | kCupomAberto) & ~kCupomTotalizado);
  // Items are numbered from 1 within each receipt, as vende adds one before the number can be
  // read.
  i.ultimo_item = 0;
  ++i.coo;
  // Only the first receipt sets the date; later ones find it already set and keep it.
  if (i.data == "000000") i.data = "010124";
}
// Counts each sale that took effect. A sale scripted to fail and not marked lost leaves the number
// alone, which is how UltimoItemVendido shows whether the item went in.
void vende(Impressora& i) { ++i.ultimo_item; }
// Leaves the open bit set, so the receipt reads as both open and totalled (3) until fecha_cupom
// clears the two.
void totaliza(Impressora& i) { i.flags |= kCupomTotalizado; }
// Used for finishing and for cancelling alike. Both receipt bits go and the others stay, so 0x07
// becomes 0x04; the item number and the COO also stay, and can still be asked for after the
// receipt is closed.
void fecha_cupom(Impressora& i) { i.flags = static_cast<short>(i.flags & ~(kCupomAberto | kCupomTotalizado)); }
// For calls with no effect on the model. They still go through chamada_com_efeito, so their
// ".perdida" list moves on by one per call like that of the others.
void nada(Impressora&) {}

// ---- The maker's functions ----

int AbrePortaSerial() { return chamada("AbrePortaSerial", {}); }
// This and its neighbours use chamada alone: return value and status can be scripted, but the
// model is not touched and a ".perdida" key is not looked at. The flags do not depend on the port
// being open either.
int FechaPortaSerial() { return chamada("FechaPortaSerial", {}); }
// The day's opening leaves the model as it is: it neither clears the closed-day bit nor sets the
// movement date, which waits for the first receipt.
int AberturaDoDia(char* quantia, char* forma) { return chamada("AberturaDoDia", {quantia, forma}); }
int HabilitaDesabilitaRetornoEstendidoMFD(char* flag) {
  return chamada("HabilitaDesabilitaRetornoEstendidoMFD", {flag});
}
int ProgramaIdAplicativoMFD(char* id) { return chamada("ProgramaIdAplicativoMFD", {id}); }
int ProgramaIdAplicativoCV0909(char* id) { return chamada("ProgramaIdAplicativoCV0909", {id}); }

// Functions that answer one text.
#define BEMAFISCAL_TEXTO(nome) \
  int nome(char* texto) { return consulta(#nome, texto); }
// The macro makes the journal name and the script key from the same identifier, so GrandeTotal
// reads "GrandeTotal.saida". Without that key these functions overwrite the caller's buffer with
// an empty text, since the model has nothing for them.
BEMAFISCAL_TEXTO(ModeloImpressora)
BEMAFISCAL_TEXTO(VerificaModoOperacao)
BEMAFISCAL_TEXTO(DadosUltimaReducao)
BEMAFISCAL_TEXTO(DadosUltimaReducaoMFD)
BEMAFISCAL_TEXTO(DadosUltimaReducaoCV0909)
BEMAFISCAL_TEXTO(GrandeTotal)
BEMAFISCAL_TEXTO(CNPJMFD)
BEMAFISCAL_TEXTO(InscricaoEstadualMFD)
BEMAFISCAL_TEXTO(InscricaoMunicipal)
BEMAFISCAL_TEXTO(InscricaoMunicipalMFD)
BEMAFISCAL_TEXTO(ClicheProprietario)
BEMAFISCAL_TEXTO(ContadorComprovantesCredito)
BEMAFISCAL_TEXTO(ContadorCupomFiscal)
BEMAFISCAL_TEXTO(ContadorCupomFiscalMFD)
BEMAFISCAL_TEXTO(ContadorRelatoriosGerenciaisMFD)
BEMAFISCAL_TEXTO(NumeroOperacoesNaoFiscais)
BEMAFISCAL_TEXTO(NumeroOperacoesNaoFiscaisCV0909)
BEMAFISCAL_TEXTO(NumeroSubstituicoesProprietario)
BEMAFISCAL_TEXTO(PercentualLivreMFD)
BEMAFISCAL_TEXTO(SubTotal)
BEMAFISCAL_TEXTO(SubTotalComprovanteNaoFiscalMFD)
BEMAFISCAL_TEXTO(VendaBruta)
BEMAFISCAL_TEXTO(VerificaTotalizadoresParciais)
BEMAFISCAL_TEXTO(VerificaTotalizadoresParciaisMFD)
BEMAFISCAL_TEXTO(Cancelamentos)
BEMAFISCAL_TEXTO(Descontos)
BEMAFISCAL_TEXTO(Acrescimos)
BEMAFISCAL_TEXTO(SimboloMoeda)
BEMAFISCAL_TEXTO(NumeroSerieMemoriaMFD)
BEMAFISCAL_TEXTO(ContadorFitaDetalheMFD)
BEMAFISCAL_TEXTO(VerificaRecebimentoNaoFiscal)
BEMAFISCAL_TEXTO(VerificaRecebimentoNaoFiscalMFD)
BEMAFISCAL_TEXTO(VerificaRecebimentoNaoFiscalCV0909)
BEMAFISCAL_TEXTO(VerificaFormasPagamentoCV0909)
#undef BEMAFISCAL_TEXTO

// Functions that answer one text from the model unless scripted.
#define BEMAFISCAL_MODELO(nome, resposta)      \
  int nome(char* texto) {                      \
    int r = chamada(#nome, {});                \
    const Impressora& i = estado().impressora; \
    (void)i;                                   \
    responde(texto, #nome, resposta);          \
    return r;                                  \
  }
BEMAFISCAL_MODELO(DataMovimento, i.data)
// Versions, counters and serial numbers in the widths the printers answer.
BEMAFISCAL_MODELO(VersaoFirmware, "0310")
BEMAFISCAL_MODELO(VersaoFirmwareMFD, "010000")
BEMAFISCAL_MODELO(VersaoFirmwareCV0909, "010000")
BEMAFISCAL_MODELO(NumeroCaixa, "0001")
BEMAFISCAL_MODELO(NumeroIntervencoes, "0000")
BEMAFISCAL_MODELO(NumeroReducoes, "0000")
BEMAFISCAL_MODELO(ReducoesRestantesMFD, "2046")
BEMAFISCAL_MODELO(NumeroSerie, "BE0000000000000")
BEMAFISCAL_MODELO(NumeroSerieMFD, "BE000000000000000000")
BEMAFISCAL_MODELO(NumeroSerieCV0909, "BE000000000000000000")
BEMAFISCAL_MODELO(NumeroCupom, digitos(i.coo, 6))
BEMAFISCAL_MODELO(NumeroCupomCV0909, digitos(i.coo, 9))
BEMAFISCAL_MODELO(UltimoItemVendido, digitos(i.ultimo_item, 4))
BEMAFISCAL_MODELO(RetornoAliquotas, aliquotas(0))
BEMAFISCAL_MODELO(VerificaAliquotasIss, aliquotas('S'))
BEMAFISCAL_MODELO(VerificaFormasPagamento, entradas(formas(), 52, 16, 58))
BEMAFISCAL_MODELO(VerificaFormasPagamentoMFD, entradas(formas(), 20, 16, 46))
BEMAFISCAL_MODELO(VerificaTotalizadoresNaoFiscais, entradas(totalizadores(), 9, 19, 20))
BEMAFISCAL_MODELO(VerificaTotalizadoresNaoFiscaisMFD, entradas(totalizadores(), 30, 19, 20))
BEMAFISCAL_MODELO(VerificaTotalizadoresNaoFiscaisCV0909, entradas(totalizadores(), 30, 19, 20))
#undef BEMAFISCAL_MODELO

// The CV0909 payment table: "name,flag," for each form.
int TabelaFormasPagamento(char* texto) {
  // Uses its own loop and not entradas, because these entries have no fixed width and carry the
  // flag beside the name.
  int r = chamada("TabelaFormasPagamento", {});
  std::string s;
  for (const std::string& f : formas()) {
    std::size_t dois_pontos = f.find(':');
    // The text after the colon is the flag, and "0" stands in when there is no colon. The default
    // table thus gives "Dinheiro,0,Cheque,0,Cartao,1" once the last comma is removed below.
    s += f.substr(0, dois_pontos) + "," + (dois_pontos != std::string::npos ? f.substr(dois_pontos + 1) : "0") + ",";
  }
  if (!s.empty()) s.pop_back();
  responde(texto, "TabelaFormasPagamento", s);
  return r;
}

// Calls that change the printer (or nothing), with their text arguments.
int AbreCupom(char* cpf) { return chamada_com_efeito("AbreCupom", {cpf}, abre_cupom); }
// The three ways of opening a receipt share abre_cupom, so the model does not depend on which
// family a test uses. The customer's data goes to the journal only.
int AbreCupomMFD(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("AbreCupomMFD", {cpf, nome, endereco}, abre_cupom);
}
int AbreCupomCV0909(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("AbreCupomCV0909", {cpf, nome, endereco}, abre_cupom);
}
int VendeItem(char* codigo, char* descricao, char* aliquota, char* tipo, char* quantidade, int casas, char* preco,
              char* tipo_desconto, char* desconto) {
  // The journal takes texts, so the number is converted first. The string is a named local because
  // c_str() points into it and has to stay valid until the call returns.
  std::string c = std::to_string(casas);
  return chamada_com_efeito(
      "VendeItem", {codigo, descricao, aliquota, tipo, quantidade, c.c_str(), preco, tipo_desconto, desconto}, vende);
}
// Takes its arguments in another order than VendeItem, with the price before the quantity. The
// journal follows each function's own order, so expected lines cannot be carried over from one to
// the other.
int VendeItemDepartamento(char* codigo, char* descricao, char* aliquota, char* preco, char* quantidade, char* acrescimo,
                          char* desconto, char* departamento, char* unidade) {
  return chamada_com_efeito(
      "VendeItemDepartamento",
      {codigo, descricao, aliquota, preco, quantidade, acrescimo, desconto, departamento, unidade}, vende);
}
// Here the quantity and its decimal places come right after the tax rate, and the unit follows the
// price. The effect is the same as for the other two sales: one more item.
int VendeItemCV0909(char* codigo, char* descricao, char* aliquota, char* quantidade, int casas, char* preco,
                    char* unidade, char* casas_preco, char* arredonda) {
  std::string c = std::to_string(casas);
  return chamada_com_efeito(
      "VendeItemCV0909", {codigo, descricao, aliquota, quantidade, c.c_str(), preco, unidade, casas_preco, arredonda},
      vende);
}
// Recorded without lowering the last item number, so the next sale gets a new number and not that
// of the cancelled item.
int CancelaItemGenerico(char* item) { return chamada_com_efeito("CancelaItemGenerico", {item}, nada); }
int AcrescimoDescontoItemMFD(char* item, char* tipo, char* modo, char* valor) {
  return chamada_com_efeito("AcrescimoDescontoItemMFD", {item, tipo, modo, valor}, nada);
}
int AcrescimoDescontoItemCV0909(char* item, char* tipo, char* modo, char* valor) {
  return chamada_com_efeito("AcrescimoDescontoItemCV0909", {item, tipo, modo, valor}, nada);
}
// Marks the receipt as totalled, as TotalizaCupomMFD does. The subtotal adjustments and
// SubTotalizaCupomMFD leave the flags unchanged, so they cannot stand in for this step.
int IniciaFechamentoCupom(char* tipo, char* modo, char* valor) {
  return chamada_com_efeito("IniciaFechamentoCupom", {tipo, modo, valor}, totaliza);
}
int AcrescimoDescontoSubtotalMFD(char* tipo, char* modo, char* valor) {
  return chamada_com_efeito("AcrescimoDescontoSubtotalMFD", {tipo, modo, valor}, nada);
}
int AcrescimoDescontoSubtotalCV0909(char* tipo, char* modo, char* valor) {
  return chamada_com_efeito("AcrescimoDescontoSubtotalCV0909", {tipo, modo, valor}, nada);
}
int CancelaCupom() { return chamada_com_efeito("CancelaCupom", {}, fecha_cupom); }
int CancelaCupomMFD(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("CancelaCupomMFD", {cpf, nome, endereco}, fecha_cupom);
}
int CancelaCupomAtualCV0909() { return chamada_com_efeito("CancelaCupomAtualCV0909", {}, fecha_cupom); }
// Names a receipt by its number and leaves the model alone, so a receipt that is open stays open.
// CancelaCupomAtualCV0909, just above, is the one that clears the receipt bits.
int CancelaCupomCV0909(char* coo) { return chamada_com_efeito("CancelaCupomCV0909", {coo}, nada); }
int SubTotalizaCupomMFD() { return chamada_com_efeito("SubTotalizaCupomMFD", {}, nada); }
int SubTotalizaRecebimentoMFD() { return chamada_com_efeito("SubTotalizaRecebimentoMFD", {}, nada); }
int TotalizaCupomMFD() { return chamada_com_efeito("TotalizaCupomMFD", {}, totaliza); }
// Totals a non-fiscal receipt and so does not set the totalled bit, which belongs to the fiscal
// receipt; TotalizaCupomMFD is the one that sets it.
int TotalizaRecebimentoMFD() { return chamada_com_efeito("TotalizaRecebimentoMFD", {}, nada); }
// Payments are journalled and not added up: the model holds no amounts, and a receipt can be
// finished whatever was paid.
int EfetuaFormaPagamentoIndice(char* forma, char* valor) {
  return chamada_com_efeito("EfetuaFormaPagamentoIndice", {forma, valor}, nada);
}
int EfetuaFormaPagamentoIndiceDescricaoForma(char* forma, char* valor, char* texto) {
  return chamada_com_efeito("EfetuaFormaPagamentoIndiceDescricaoForma", {forma, valor, texto}, nada);
}
int EfetuaFormaPagamentoIndiceMFD(char* forma, char* valor, char* parcelas, char* texto) {
  return chamada_com_efeito("EfetuaFormaPagamentoIndiceMFD", {forma, valor, parcelas, texto}, nada);
}
int EfetuaFormaPagamentoIndiceCV0909(char* forma, char* valor, char* parcelas, char* texto, char* codigo) {
  return chamada_com_efeito("EfetuaFormaPagamentoIndiceCV0909", {forma, valor, parcelas, texto, codigo}, nada);
}
// Closes the receipt in the model without asking whether it was open or totalled; a refusal by the
// printer has to be scripted through the return value or the status.
int TerminaFechamentoCupom(char* mensagem) {
  return chamada_com_efeito("TerminaFechamentoCupom", {mensagem}, fecha_cupom);
}
int TerminaFechamentoCupomCV0909(char* mensagem) {
  return chamada_com_efeito("TerminaFechamentoCupomCV0909", {mensagem}, fecha_cupom);
}

// The documents besides the fiscal receipt and the readings: recorded, the
// printer's model changed only where a later answer depends on it.
std::string inteiro(int n) { return std::to_string(n); }
// No effect in the model clears this bit again, so once a day is closed FlagsFiscais keeps
// reporting it, also after a new receipt has been opened.
void fecha_dia(Impressora& i) { i.flags |= kDiaFechado; }
// A toggle: ProgramaHorarioVerao called twice brings the flag back to where it was. The two
// effects below set or clear it outright, so repeating them changes nothing.
void troca_verao(Impressora& i) { i.flags ^= kVerao; }
void entra_verao(Impressora& i) { i.flags |= kVerao; }
void sai_verao(Impressora& i) { i.flags = static_cast<short>(i.flags & ~kVerao); }

// Opening a document other than the fiscal receipt does not set the open bit or raise the COO, so
// the flags and NumeroCupom go on describing the last fiscal receipt.
int AbreComprovanteNaoFiscalVinculado(char* forma, char* valor, char* coo) {
  return chamada_com_efeito("AbreComprovanteNaoFiscalVinculado", {forma, valor, coo}, nada);
}
int AbreComprovanteNaoFiscalVinculadoMFD(char* forma, char* valor, char* coo, char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("AbreComprovanteNaoFiscalVinculadoMFD", {forma, valor, coo, cpf, nome, endereco}, nada);
}
// The strings made by inteiro are temporaries that live until the end of the whole call
// expression. registra has copied their texts by then, so no pointer to them may be kept beyond
// the call.
int AbreComprovanteNaoFiscalVinculadoCV0909(int posicao, char* forma, int a, int b, char* cpf, char* nome,
                                            char* endereco) {
  return chamada_com_efeito(
      "AbreComprovanteNaoFiscalVinculadoCV0909",
      {inteiro(posicao).c_str(), forma, inteiro(a).c_str(), inteiro(b).c_str(), cpf, nome, endereco}, nada);
}
int AbreRecebimentoNaoFiscalMFD(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("AbreRecebimentoNaoFiscalMFD", {cpf, nome, endereco}, nada);
}
int AbreRecebimentoNaoFiscalCV0909(char* cpf, char* nome, char* endereco) {
  return chamada_com_efeito("AbreRecebimentoNaoFiscalCV0909", {cpf, nome, endereco}, nada);
}
int AbreRelatorioGerencialMFD(char* tipo) { return chamada_com_efeito("AbreRelatorioGerencialMFD", {tipo}, nada); }
int AbreRelatorioGerencialCV0909(char* tipo) {
  return chamada_com_efeito("AbreRelatorioGerencialCV0909", {tipo}, nada);
}
int EfetuaRecebimentoNaoFiscalMFD(char* indice, char* valor) {
  return chamada_com_efeito("EfetuaRecebimentoNaoFiscalMFD", {indice, valor}, nada);
}
int EfetuaRecebimentoNaoFiscalCV0909(char* indice, char* valor) {
  return chamada_com_efeito("EfetuaRecebimentoNaoFiscalCV0909", {indice, valor}, nada);
}
// From here to the cash movements the calls use chamada, so they have no effect on the model and
// ".perdida" is not read for them, unlike the functions that open these documents.
int FechaComprovanteNaoFiscalVinculado() { return chamada("FechaComprovanteNaoFiscalVinculado", {}); }
int FechaRecebimentoNaoFiscalMFD(char* texto) { return chamada("FechaRecebimentoNaoFiscalMFD", {texto}); }
int FechaRecebimentoNaoFiscalCV0909(char* texto) { return chamada("FechaRecebimentoNaoFiscalCV0909", {texto}); }
int FechaRelatorioGerencial() { return chamada("FechaRelatorioGerencial", {}); }
int FechaRelatorioGerencialCV0909(int n) { return chamada("FechaRelatorioGerencialCV0909", {inteiro(n).c_str()}); }
int ReimpressaoNaoFiscalVinculadoMFD() { return chamada("ReimpressaoNaoFiscalVinculadoMFD", {}); }
int ReimpressaoNaoFiscalVinculadoCV0909() { return chamada("ReimpressaoNaoFiscalVinculadoCV0909", {}); }
int SegundaViaNaoFiscalVinculadoMFD() { return chamada("SegundaViaNaoFiscalVinculadoMFD", {}); }
int SegundaViaNaoFiscalVinculadoCV0909() { return chamada("SegundaViaNaoFiscalVinculadoCV0909", {}); }
int RelatorioGerencial(char* texto) { return chamada("RelatorioGerencial", {texto}); }
int UsaComprovanteNaoFiscalVinculado(char* texto) { return chamada("UsaComprovanteNaoFiscalVinculado", {texto}); }
int UsaRelatorioGerencialMFD(char* texto) { return chamada("UsaRelatorioGerencialMFD", {texto}); }
int UsaRelatorioGerencialCV0909(char* texto) { return chamada("UsaRelatorioGerencialCV0909", {texto}); }
int RecebimentoNaoFiscal(char* indice, char* valor, char* forma) {
  return chamada("RecebimentoNaoFiscal", {indice, valor, forma});
}
// The amount is journalled as received and kept nowhere else, so no total or counter answered
// later reflects it.
int Sangria(char* valor) { return chamada("Sangria", {valor}); }
int SangriaCV0909(char* valor, char* texto) { return chamada("SangriaCV0909", {valor, texto}); }
int Suprimento(char* valor, char* forma) { return chamada("Suprimento", {valor, forma}); }
int SuprimentoCV0909(char* valor, char* texto) { return chamada("SuprimentoCV0909", {valor, texto}); }

int LeituraX() { return chamada("LeituraX", {}); }
int LeituraXSerial() { return chamada("LeituraXSerial", {}); }
int FechamentoDoDia() { return chamada_com_efeito("FechamentoDoDia", {}, fecha_dia); }
// The date and time given are only journalled: the movement date in the model stays as it was, and
// only the closed-day bit is set.
int ReducaoZ(char* data, char* hora) { return chamada_com_efeito("ReducaoZ", {data, hora}, fecha_dia); }
int ReducaoZCV0909(char* data, char* hora, int transmite) {
  return chamada_com_efeito("ReducaoZCV0909", {data, hora, inteiro(transmite).c_str()}, fecha_dia);
}
int ProgramaHorarioVerao() { return chamada_com_efeito("ProgramaHorarioVerao", {}, troca_verao); }
// Any value other than 0 enters summer time and 0 leaves it, so the result does not depend on the
// flag's earlier state as it does with ProgramaHorarioVerao.
int ProgramaHorarioVeraoCV0909(int entrar) {
  return chamada_com_efeito("ProgramaHorarioVeraoCV0909", {inteiro(entrar).c_str()}, entrar != 0 ? entra_verao : sai_verao);
}
// Answers from its own ".saida" key, or 0 without one. The model's flags do not reach it, so a
// test that wants them to agree with FlagsFiscais has to script them.
int FlagsFiscais3MFD(short* flags) { return consulta("FlagsFiscais3MFD", flags); }
int CGC_IE(char* cnpj, char* ie) { return consulta("CGC_IE", cnpj, ie); }

int MarcaModeloTipoImpressoraMFD(char* marca, char* modelo, char* tipo) {
  return consulta("MarcaModeloTipoImpressoraMFD", marca, modelo, tipo);
}

// Inside this function the parameter hides estado(), so the shared state can only be reached
// through consulta.
int VerificaEstadoGaveta(short* estado) { return consulta("VerificaEstadoGaveta", estado); }

int DataHoraImpressora(char* data, char* hora) { return consulta("DataHoraImpressora", data, hora); }

// A numeric output cannot go through responde, which handles texts, so the same choice is repeated
// here: the script when its key exists, else the model's bits. After a first receipt is opened
// this answers 1, and 3 once it is totalled.
int FlagsFiscais(short* flags) {
  int r = chamada("FlagsFiscais", {});
  if (tem_saida("FlagsFiscais"))
    escreve(flags, "FlagsFiscais");
  else if (flags != nullptr)
    *flags = estado().impressora.flags;
  return r;
}

int VerificaZPendente(short* pendente) { return consulta("VerificaZPendente", pendente); }

// Its outputs come from its ".saida" key and not from the stored status: unscripted it gives 0, 0,
// 0 where RetornoImpressora would give 6, 0, 0. Being an ordinary call, it also replaces the
// stored status with its own.
int VerificaEstadoImpressora(short* ack, short* st1, short* st2) {
  return consulta("VerificaEstadoImpressora", ack, st1, st2);
}

// The memory readings: a successful one leaves its output file (the fixed
// name the maker's library writes, or the one it is given) in the working
// directory, holding the call's journal line, written block by block as the
// printer hands its memory over; a block the disk does not take is the
// call's failure (-1), the file then left as far as it got.
int com_arquivo(const char* nome, std::initializer_list<const char*> args, const char* arquivo) {
  int r = chamada(nome, args);
  // A call scripted with another return value than 1 leaves no file and does not touch one that is
  // already there. The status is not looked at, so a 1 with a bad status still writes the file.
  if (r == 1 && arquivo != nullptr) {
    // The journal ends with this call's newline, so the search starts one character before it. For
    // "A()\nB()\n", 8 long, it starts at 6, finds the newline at 3 and takes "B()\n" from 4. On
    // the first line nothing is found, and npos + 1 wraps to 0, which takes the whole text.
    std::string linha = estado().chamadas.substr(estado().chamadas.rfind('\n', estado().chamadas.size() - 2) + 1);
    // The failure shows only in the return value: the status was stored before the file was
    // written and keeps what the script gave it.
    if (!standin::grava_em_blocos(arquivo, linha)) r = -1;
  }
  return r;
}
// The readings without "Serial" in their name are recorded and create no file; those with it go
// through com_arquivo and leave their text in the working directory.
int LeituraMemoriaFiscalData(char* i, char* f) { return chamada("LeituraMemoriaFiscalData", {i, f}); }
int LeituraMemoriaFiscalDataMFD(char* i, char* f, char* t) { return chamada("LeituraMemoriaFiscalDataMFD", {i, f, t}); }
int LeituraMemoriaFiscalDataCV0909(char* i, char* f, char* t) {
  return chamada("LeituraMemoriaFiscalDataCV0909", {i, f, t});
}
int LeituraMemoriaFiscalReducao(char* i, char* f) { return chamada("LeituraMemoriaFiscalReducao", {i, f}); }
int LeituraMemoriaFiscalReducaoMFD(char* i, char* f, char* t) {
  return chamada("LeituraMemoriaFiscalReducaoMFD", {i, f, t});
}
int LeituraMemoriaFiscalReducaoCV0909(char* i, char* f, char* t) {
  return chamada("LeituraMemoriaFiscalReducaoCV0909", {i, f, t});
}
// The serial readings all write to the same name and truncate it, so the file has to be read or
// moved before the next reading succeeds.
int LeituraMemoriaFiscalSerialData(char* i, char* f) {
  return com_arquivo("LeituraMemoriaFiscalSerialData", {i, f}, "Retorno.txt");
}
int LeituraMemoriaFiscalSerialDataMFD(char* i, char* f, char* t) {
  return com_arquivo("LeituraMemoriaFiscalSerialDataMFD", {i, f, t}, "Retorno.txt");
}
int LeituraMemoriaFiscalSerialDataCV0909(char* i, char* f, char* t) {
  return com_arquivo("LeituraMemoriaFiscalSerialDataCV0909", {i, f, t}, "Retorno.txt");
}
int LeituraMemoriaFiscalSerialReducao(char* i, char* f) {
  return com_arquivo("LeituraMemoriaFiscalSerialReducao", {i, f}, "Retorno.txt");
}
int LeituraMemoriaFiscalSerialReducaoMFD(char* i, char* f, char* t) {
  return com_arquivo("LeituraMemoriaFiscalSerialReducaoMFD", {i, f, t}, "Retorno.txt");
}
int LeituraMemoriaFiscalSerialReducaoCV0909(char* i, char* f, char* t) {
  return com_arquivo("LeituraMemoriaFiscalSerialReducaoCV0909", {i, f, t}, "Retorno.txt");
}
// The file to write is the first argument and also appears in the journal, so its name is part of
// the line written into it. A null name skips the file and the scripted value is returned.
int EspelhoMFD(char* arquivo, char* i, char* f, char* t, char* u, char* modulo, char* expoente) {
  return com_arquivo("EspelhoMFD", {arquivo, i, f, t, u, modulo, expoente}, arquivo);
}
// Two paths come in, and only the second is written. The first is journalled and not opened, so it
// need not exist.
int ArquivoMFDPath(char* origem, char* arquivo, char* i, char* f, char* t, char* u, char* s, char* modulo,
                   char* expoente, int n) {
  return com_arquivo("ArquivoMFDPath", {origem, arquivo, i, f, t, u, s, modulo, expoente, inteiro(n).c_str()},
                     arquivo);
}
int MFDownload(char* arquivo) { return com_arquivo("MFDownload", {arquivo}, arquivo); }
int MFDownloadCV0909(char* arquivo, char* t, char* i, char* f) {
  return com_arquivo("MFDownloadCV0909", {arquivo, t, i, f}, arquivo);
}
// Close in name to MFDownload above but a separate function with its own script keys and more
// arguments; a return value scripted for one does not affect the other.
int MFDDownload(char* arquivo, char* t, char* i, char* f, char* u) {
  return com_arquivo("MFDDownload", {arquivo, t, i, f, u}, arquivo);
}
int MFDDownloadCV0909(char* arquivo, char* t, char* i, char* f) {
  return com_arquivo("MFDDownloadCV0909", {arquivo, t, i, f}, arquivo);
}

// The drawer, the document station, barcodes and the cutter.
int AcionaGaveta() { return chamada("AcionaGaveta", {}); }
int AcionaGuilhotinaMFD(int modo) { return chamada("AcionaGuilhotinaMFD", {inteiro(modo).c_str()}); }
int AcionaGuilhotinaCV0909() { return chamada("AcionaGuilhotinaCV0909", {}); }
int Autenticacao() { return chamada("Autenticacao", {}); }
int AutenticacaoMFD(char* numero, char* texto) { return chamada("AutenticacaoMFD", {numero, texto}); }
int CancelaImpressaoCheque() { return chamada("CancelaImpressaoCheque", {}); }
// The argument is an output here, so the journal shows empty parentheses and the text comes from
// the ".saida" key, unlike the cheque printing calls below, which record what they are given.
int LeituraChequeMFD(char* cmc7) { return consulta("LeituraChequeMFD", cmc7); }
int ImprimeCheque(char* banco, char* valor, char* favorecido, char* cidade, char* data, char* texto) {
  return chamada("ImprimeCheque", {banco, valor, favorecido, cidade, data, texto});
}
int ImprimeChequeMFD(char* banco, char* valor, char* favorecido, char* cidade, char* data, char* texto, char* a,
                     char* b) {
  return chamada("ImprimeChequeMFD", {banco, valor, favorecido, cidade, data, texto, a, b});
}
int ImprimeChequeMFDEx(char* banco, char* valor, char* favorecido, char* cidade, char* data, char* texto, char* a) {
  return chamada("ImprimeChequeMFDEx", {banco, valor, favorecido, cidade, data, texto, a});
}
// Five numbers in a fixed order, each quoted in the journal like a text: 50, 2, 1, 0, 10 is
// recorded as "50","2","1","0","10".
int ConfiguraCodigoBarrasMFD(int altura, int largura, int posicao, int fonte, int margem) {
  return chamada("ConfiguraCodigoBarrasMFD", {inteiro(altura).c_str(), inteiro(largura).c_str(),
                                              inteiro(posicao).c_str(), inteiro(fonte).c_str(),
                                              inteiro(margem).c_str()});
}
// The barcode calls record the text as received, with no check of its length or digits; a code the
// printer should refuse has to be scripted as a failure.
int CodigoBarrasCODABARMFD(char* c) { return chamada("CodigoBarrasCODABARMFD", {c}); }
int CodigoBarrasCODE128MFD(char* c) { return chamada("CodigoBarrasCODE128MFD", {c}); }
int CodigoBarrasCODE39MFD(char* c) { return chamada("CodigoBarrasCODE39MFD", {c}); }
int CodigoBarrasEAN13MFD(char* c) { return chamada("CodigoBarrasEAN13MFD", {c}); }
int CodigoBarrasEAN8MFD(char* c) { return chamada("CodigoBarrasEAN8MFD", {c}); }
int CodigoBarrasITFMFD(char* c) { return chamada("CodigoBarrasITFMFD", {c}); }

// The status readers report the status after the last ordinary call.
int RetornoImpressora(short* ack, short* st1, short* st2) {
  // Calls registra and not chamada, which would store a new status over the one about to be
  // reported. For the same reason the status can be read several times and gives the same answer.
  registra("RetornoImpressora", {});
  const Status& s = estado().status;
  *ack = s.ack;
  *st1 = s.st1;
  *st2 = s.st2;
  // The reader's own return value is still scripted under its own name, so a test can make the
  // status read fail independently of the call before it.
  return retorna("RetornoImpressora");
}

// Reports the same stored status as RetornoImpressora plus its fourth field, so an extended code
// scripted on a call is seen only through this reader. The four pointers are written without a
// test and must not be null.
int RetornoImpressoraMFD(short* ack, short* st1, short* st2, short* estendido) {
  registra("RetornoImpressoraMFD", {});
  const Status& s = estado().status;
  *ack = s.ack;
  *st1 = s.st1;
  *st2 = s.st2;
  *estendido = s.estendido;
  return retorna("RetornoImpressoraMFD");
}

}  // namespace

// Each export is resolved when it is looked up, so that a test can leave it
// out: its resolver then answers no address.
#define BEMAFISCAL_EXPORTA(nome, tipo, parametros)                                                                    \
  extern "C" {                                                                                                        \
  static decltype(&nome) resolve_##nome() { return omitida(#nome) ? nullptr : &nome; }                                \
  __attribute__((visibility("default"))) tipo Bematech_FI_##nome parametros __attribute__((ifunc("resolve_" #nome))); \
  }

// A function can be reached under its Bematech_FI_ name only through a line in this list. The
// parameters have to repeat those of the function above, because the export is tied to its
// resolver by a name in a string; the resolvers are extern "C" so that this name stays unmangled.
BEMAFISCAL_EXPORTA(AbrePortaSerial, int, ())
BEMAFISCAL_EXPORTA(AcionaGaveta, int, ())
BEMAFISCAL_EXPORTA(SimboloMoeda, int, (char*))
BEMAFISCAL_EXPORTA(NumeroSerieMemoriaMFD, int, (char*))
BEMAFISCAL_EXPORTA(ContadorFitaDetalheMFD, int, (char*))
BEMAFISCAL_EXPORTA(VerificaRecebimentoNaoFiscal, int, (char*))
BEMAFISCAL_EXPORTA(VerificaRecebimentoNaoFiscalMFD, int, (char*))
BEMAFISCAL_EXPORTA(VerificaRecebimentoNaoFiscalCV0909, int, (char*))
BEMAFISCAL_EXPORTA(VerificaFormasPagamentoCV0909, int, (char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalData, int, (char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalDataMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalDataCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalReducao, int, (char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalReducaoMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalReducaoCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalSerialData, int, (char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalSerialDataMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalSerialDataCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalSerialReducao, int, (char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalSerialReducaoMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(LeituraMemoriaFiscalSerialReducaoCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(EspelhoMFD, int, (char*, char*, char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(ArquivoMFDPath, int, (char*, char*, char*, char*, char*, char*, char*, char*, char*, int))
BEMAFISCAL_EXPORTA(MFDownload, int, (char*))
BEMAFISCAL_EXPORTA(MFDownloadCV0909, int, (char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(MFDDownload, int, (char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(MFDDownloadCV0909, int, (char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(AcionaGuilhotinaMFD, int, (int))
BEMAFISCAL_EXPORTA(AcionaGuilhotinaCV0909, int, ())
BEMAFISCAL_EXPORTA(Autenticacao, int, ())
BEMAFISCAL_EXPORTA(AutenticacaoMFD, int, (char*, char*))
BEMAFISCAL_EXPORTA(CancelaImpressaoCheque, int, ())
BEMAFISCAL_EXPORTA(LeituraChequeMFD, int, (char*))
BEMAFISCAL_EXPORTA(ImprimeCheque, int, (char*, char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(ImprimeChequeMFD, int, (char*, char*, char*, char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(ImprimeChequeMFDEx, int, (char*, char*, char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(ConfiguraCodigoBarrasMFD, int, (int, int, int, int, int))
BEMAFISCAL_EXPORTA(CodigoBarrasCODABARMFD, int, (char*))
BEMAFISCAL_EXPORTA(CodigoBarrasCODE128MFD, int, (char*))
BEMAFISCAL_EXPORTA(CodigoBarrasCODE39MFD, int, (char*))
BEMAFISCAL_EXPORTA(CodigoBarrasEAN13MFD, int, (char*))
BEMAFISCAL_EXPORTA(CodigoBarrasEAN8MFD, int, (char*))
BEMAFISCAL_EXPORTA(CodigoBarrasITFMFD, int, (char*))
BEMAFISCAL_EXPORTA(FechaPortaSerial, int, ())
BEMAFISCAL_EXPORTA(AberturaDoDia, int, (char*, char*))
BEMAFISCAL_EXPORTA(HabilitaDesabilitaRetornoEstendidoMFD, int, (char*))
BEMAFISCAL_EXPORTA(ProgramaIdAplicativoMFD, int, (char*))
BEMAFISCAL_EXPORTA(ProgramaIdAplicativoCV0909, int, (char*))
BEMAFISCAL_EXPORTA(ModeloImpressora, int, (char*))
BEMAFISCAL_EXPORTA(DataMovimento, int, (char*))
BEMAFISCAL_EXPORTA(VersaoFirmware, int, (char*))
BEMAFISCAL_EXPORTA(VersaoFirmwareMFD, int, (char*))
BEMAFISCAL_EXPORTA(VersaoFirmwareCV0909, int, (char*))
BEMAFISCAL_EXPORTA(NumeroCupom, int, (char*))
BEMAFISCAL_EXPORTA(NumeroCupomCV0909, int, (char*))
BEMAFISCAL_EXPORTA(UltimoItemVendido, int, (char*))
BEMAFISCAL_EXPORTA(DataHoraImpressora, int, (char*, char*))
BEMAFISCAL_EXPORTA(FlagsFiscais, int, (short*))
BEMAFISCAL_EXPORTA(VerificaZPendente, int, (short*))
BEMAFISCAL_EXPORTA(VerificaEstadoImpressora, int, (short*, short*, short*))
BEMAFISCAL_EXPORTA(RetornoImpressora, int, (short*, short*, short*))
BEMAFISCAL_EXPORTA(RetornoImpressoraMFD, int, (short*, short*, short*, short*))
BEMAFISCAL_EXPORTA(NumeroCaixa, int, (char*))
BEMAFISCAL_EXPORTA(NumeroIntervencoes, int, (char*))
BEMAFISCAL_EXPORTA(NumeroReducoes, int, (char*))
BEMAFISCAL_EXPORTA(NumeroSerie, int, (char*))
BEMAFISCAL_EXPORTA(NumeroSerieMFD, int, (char*))
BEMAFISCAL_EXPORTA(NumeroSerieCV0909, int, (char*))
BEMAFISCAL_EXPORTA(ReducoesRestantesMFD, int, (char*))
BEMAFISCAL_EXPORTA(VerificaModoOperacao, int, (char*))
BEMAFISCAL_EXPORTA(RetornoAliquotas, int, (char*))
BEMAFISCAL_EXPORTA(VerificaAliquotasIss, int, (char*))
BEMAFISCAL_EXPORTA(VerificaFormasPagamento, int, (char*))
BEMAFISCAL_EXPORTA(VerificaFormasPagamentoMFD, int, (char*))
BEMAFISCAL_EXPORTA(VerificaTotalizadoresNaoFiscais, int, (char*))
BEMAFISCAL_EXPORTA(VerificaTotalizadoresNaoFiscaisMFD, int, (char*))
BEMAFISCAL_EXPORTA(VerificaTotalizadoresNaoFiscaisCV0909, int, (char*))
BEMAFISCAL_EXPORTA(TabelaFormasPagamento, int, (char*))
BEMAFISCAL_EXPORTA(AbreCupom, int, (char*))
BEMAFISCAL_EXPORTA(AbreCupomMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(AbreCupomCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(VendeItem, int, (char*, char*, char*, char*, char*, int, char*, char*, char*))
BEMAFISCAL_EXPORTA(VendeItemDepartamento, int, (char*, char*, char*, char*, char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(VendeItemCV0909, int, (char*, char*, char*, char*, int, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(CancelaItemGenerico, int, (char*))
BEMAFISCAL_EXPORTA(AcrescimoDescontoItemMFD, int, (char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(AcrescimoDescontoItemCV0909, int, (char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(IniciaFechamentoCupom, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(AcrescimoDescontoSubtotalMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(AcrescimoDescontoSubtotalCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(CancelaCupom, int, ())
BEMAFISCAL_EXPORTA(CancelaCupomMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(CancelaCupomAtualCV0909, int, ())
BEMAFISCAL_EXPORTA(CancelaCupomCV0909, int, (char*))
BEMAFISCAL_EXPORTA(SubTotalizaCupomMFD, int, ())
BEMAFISCAL_EXPORTA(SubTotalizaRecebimentoMFD, int, ())
BEMAFISCAL_EXPORTA(TotalizaCupomMFD, int, ())
BEMAFISCAL_EXPORTA(TotalizaRecebimentoMFD, int, ())
BEMAFISCAL_EXPORTA(EfetuaFormaPagamentoIndice, int, (char*, char*))
BEMAFISCAL_EXPORTA(EfetuaFormaPagamentoIndiceDescricaoForma, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(EfetuaFormaPagamentoIndiceMFD, int, (char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(EfetuaFormaPagamentoIndiceCV0909, int, (char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(TerminaFechamentoCupom, int, (char*))
BEMAFISCAL_EXPORTA(TerminaFechamentoCupomCV0909, int, (char*))
BEMAFISCAL_EXPORTA(MarcaModeloTipoImpressoraMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(VerificaEstadoGaveta, int, (short*))

BEMAFISCAL_EXPORTA(DadosUltimaReducao, int, (char*))
BEMAFISCAL_EXPORTA(DadosUltimaReducaoMFD, int, (char*))
BEMAFISCAL_EXPORTA(DadosUltimaReducaoCV0909, int, (char*))
BEMAFISCAL_EXPORTA(GrandeTotal, int, (char*))
BEMAFISCAL_EXPORTA(CNPJMFD, int, (char*))
BEMAFISCAL_EXPORTA(InscricaoEstadualMFD, int, (char*))
BEMAFISCAL_EXPORTA(InscricaoMunicipal, int, (char*))
BEMAFISCAL_EXPORTA(InscricaoMunicipalMFD, int, (char*))
BEMAFISCAL_EXPORTA(ClicheProprietario, int, (char*))
BEMAFISCAL_EXPORTA(ContadorComprovantesCredito, int, (char*))
BEMAFISCAL_EXPORTA(ContadorCupomFiscal, int, (char*))
BEMAFISCAL_EXPORTA(ContadorCupomFiscalMFD, int, (char*))
BEMAFISCAL_EXPORTA(ContadorRelatoriosGerenciaisMFD, int, (char*))
BEMAFISCAL_EXPORTA(NumeroOperacoesNaoFiscais, int, (char*))
BEMAFISCAL_EXPORTA(NumeroOperacoesNaoFiscaisCV0909, int, (char*))
BEMAFISCAL_EXPORTA(NumeroSubstituicoesProprietario, int, (char*))
BEMAFISCAL_EXPORTA(PercentualLivreMFD, int, (char*))
BEMAFISCAL_EXPORTA(SubTotal, int, (char*))
BEMAFISCAL_EXPORTA(SubTotalComprovanteNaoFiscalMFD, int, (char*))
BEMAFISCAL_EXPORTA(VendaBruta, int, (char*))
BEMAFISCAL_EXPORTA(VerificaTotalizadoresParciais, int, (char*))
BEMAFISCAL_EXPORTA(VerificaTotalizadoresParciaisMFD, int, (char*))
BEMAFISCAL_EXPORTA(Cancelamentos, int, (char*))
BEMAFISCAL_EXPORTA(Descontos, int, (char*))
BEMAFISCAL_EXPORTA(Acrescimos, int, (char*))
BEMAFISCAL_EXPORTA(AbreComprovanteNaoFiscalVinculado, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(AbreComprovanteNaoFiscalVinculadoMFD, int, (char*, char*, char*, char*, char*, char*))
BEMAFISCAL_EXPORTA(AbreComprovanteNaoFiscalVinculadoCV0909, int, (int, char*, int, int, char*, char*, char*))
BEMAFISCAL_EXPORTA(AbreRecebimentoNaoFiscalMFD, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(AbreRecebimentoNaoFiscalCV0909, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(AbreRelatorioGerencialMFD, int, (char*))
BEMAFISCAL_EXPORTA(AbreRelatorioGerencialCV0909, int, (char*))
BEMAFISCAL_EXPORTA(EfetuaRecebimentoNaoFiscalMFD, int, (char*, char*))
BEMAFISCAL_EXPORTA(EfetuaRecebimentoNaoFiscalCV0909, int, (char*, char*))
BEMAFISCAL_EXPORTA(FechaComprovanteNaoFiscalVinculado, int, ())
BEMAFISCAL_EXPORTA(FechaRecebimentoNaoFiscalMFD, int, (char*))
BEMAFISCAL_EXPORTA(FechaRecebimentoNaoFiscalCV0909, int, (char*))
BEMAFISCAL_EXPORTA(FechaRelatorioGerencial, int, ())
BEMAFISCAL_EXPORTA(FechaRelatorioGerencialCV0909, int, (int))
BEMAFISCAL_EXPORTA(ReimpressaoNaoFiscalVinculadoMFD, int, ())
BEMAFISCAL_EXPORTA(ReimpressaoNaoFiscalVinculadoCV0909, int, ())
BEMAFISCAL_EXPORTA(SegundaViaNaoFiscalVinculadoMFD, int, ())
BEMAFISCAL_EXPORTA(SegundaViaNaoFiscalVinculadoCV0909, int, ())
BEMAFISCAL_EXPORTA(RelatorioGerencial, int, (char*))
BEMAFISCAL_EXPORTA(UsaComprovanteNaoFiscalVinculado, int, (char*))
BEMAFISCAL_EXPORTA(UsaRelatorioGerencialMFD, int, (char*))
BEMAFISCAL_EXPORTA(UsaRelatorioGerencialCV0909, int, (char*))
BEMAFISCAL_EXPORTA(RecebimentoNaoFiscal, int, (char*, char*, char*))
BEMAFISCAL_EXPORTA(Sangria, int, (char*))
BEMAFISCAL_EXPORTA(SangriaCV0909, int, (char*, char*))
BEMAFISCAL_EXPORTA(Suprimento, int, (char*, char*))
BEMAFISCAL_EXPORTA(SuprimentoCV0909, int, (char*, char*))
BEMAFISCAL_EXPORTA(LeituraX, int, ())
BEMAFISCAL_EXPORTA(LeituraXSerial, int, ())
BEMAFISCAL_EXPORTA(FechamentoDoDia, int, ())
BEMAFISCAL_EXPORTA(ReducaoZ, int, (char*, char*))
BEMAFISCAL_EXPORTA(ReducaoZCV0909, int, (char*, char*, int))
BEMAFISCAL_EXPORTA(ProgramaHorarioVerao, int, ())
BEMAFISCAL_EXPORTA(ProgramaHorarioVeraoCV0909, int, (int))
BEMAFISCAL_EXPORTA(FlagsFiscais3MFD, int, (short*))
BEMAFISCAL_EXPORTA(CGC_IE, int, (char*, char*))

#undef BEMAFISCAL_EXPORTA

// ---- The test's controls (not part of the maker's library) ----

extern "C" {

// Sets or replaces one key of the script; the model and the journal are left alone. A null key is
// ignored.
__attribute__((visibility("default"))) void bemafiscal_define(const char* chave, const char* texto) {
  if (chave == nullptr) return;
  // A null text is stored as an empty one, so a key cannot be removed again. For a return list
  // that amounts to the default, but an empty ".saida" still keeps the model from answering.
  estado().roteiro[chave] = texto != nullptr ? texto : "";
  // Restarts the list of this key alone: defining "AbreCupom" again begins its return values anew,
  // while "AbreCupom.status" goes on from where it was.
  estado().proximo.erase(chave);
}

__attribute__((visibility("default"))) const char* bemafiscal_chamadas(void) {
  // Hands out a copy because the journal may move in memory as later calls append to it. The
  // pointer stays good until the next bemafiscal_chamadas, which overwrites the copy.
  estado().copia = estado().chamadas;
  return estado().copia.c_str();
}

// Empties the journal only. The script, the places in its lists, the stored status and the
// printer's model carry on, so a receipt left open by one test is still open for the next one in
// the same process.
__attribute__((visibility("default"))) void bemafiscal_limpa_chamadas(void) { estado().chamadas.clear(); }

}  // extern "C"

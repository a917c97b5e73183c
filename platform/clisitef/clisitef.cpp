// Stand-in for the SiTef client library "libclisitef.so": each function records its call and answers from the script.
//
// Every function answers the script's list "<Name>" (default 0; 1 for
// VerificaPresencaPinPad). ContinuaFuncaoSiTefInterativo takes its steps from
// the data list "passos", one "result,command,field type,minimum,maximum,text"
// an item (the text may hold commas), and answers 0 with command 0 once they
// run out. "ValidaCampoCodigoEmBarras.tipo" is the barcode type given back;
// EnviaRecebeSiTefDireto receives the item of "EnviaRecebeSiTefDireto.rx"
// (at most the capacity), its status is "EnviaRecebeSiTefDireto.status" and
// its answer the bytes received unless scripted; ObtemVersao copies the
// items of "ObtemVersao.1" and "ObtemVersao.2".
#include <cstring>
#include <string>

#include "clisitef.hpp"
#include "roteiro.hpp"

using roteiro::anota;
using roteiro::resposta;
using roteiro::texto;
using std::to_string;

// Each exported function below is declared through this macro or through CLISITEF_TEXTO, so a
// change to the export marking is made here once. They share one pattern: the call is recorded
// first and the answer looked up afterwards, so a call scripted to fail still leaves its record.
#define CLISITEF_EXPORTA TECUSB_EXPORTA
// A function of one text that answers its script.
#define CLISITEF_TEXTO(nome)                        \
  CLISITEF_EXPORTA long nome(const char* t) {       \
    anota(#nome, {texto(t)});                       \
    return resposta(#nome, 0);                      \
  }

namespace {

// The next number of a step item, the item moved past it and its comma.
long campo(std::string& item) {
  // With the item "7,,3", the first call returns 7 and leaves ",3", the second returns 0 and
  // leaves "3", and the third returns 3 and leaves the item empty.
  const std::size_t v = item.find(',');
  // Without a comma v is npos, and substr then takes the whole item, so a last field needs no
  // trailing comma.
  const std::string n = item.substr(0, v);
  // Emptying the item after its last field makes further calls return 0, so a step may leave out
  // its trailing fields.
  item = v == std::string::npos ? std::string() : item.substr(v + 1);
  // std::stol throws on empty text, hence the test for a blank field; a field that holds text must
  // start with a number.
  return n.empty() ? 0 : std::stol(n);
}

}  // namespace

CLISITEF_EXPORTA long ConfiguraIntSiTefInterativo(const char* host, const char* loja, const char* terminal,
                                                  short reservado) {
  // The numeric argument is recorded in decimal, in its place in the parameter order.
  anota("ConfiguraIntSiTefInterativo", {texto(host), texto(loja), texto(terminal), to_string(reservado)});
  return resposta("ConfiguraIntSiTefInterativo", 0);
}

CLISITEF_EXPORTA long ConfiguraIntSiTefInterativoEx(const char* host, const char* loja, const char* terminal,
                                                    short reservado, const char* adicionais) {
  anota("ConfiguraIntSiTefInterativoEx",
        {texto(host), texto(loja), texto(terminal), to_string(reservado), texto(adicionais)});
  // The name is a script key of its own: answers set for ConfiguraIntSiTefInterativo do not apply
  // here.
  return resposta("ConfiguraIntSiTefInterativoEx", 0);
}

CLISITEF_EXPORTA long IniciaFuncaoSiTefInterativo(int funcao, const char* valor, const char* cupom, const char* data,
                                                  const char* hora, const char* operador, const char* parametros) {
  anota("IniciaFuncaoSiTefInterativo",
        {to_string(funcao), texto(valor), texto(cupom), texto(data), texto(hora), texto(operador), texto(parametros)});
  // Starting a function does not touch "passos"; the steps are consumed by
  // ContinuaFuncaoSiTefInterativo alone, whatever was answered here.
  return resposta("IniciaFuncaoSiTefInterativo", 0);
}

CLISITEF_EXPORTA long IniciaFuncaoAASiTefInterativo(int funcao, const char* valor, const char* cupom,
                                                    const char* data, const char* hora, const char* operador,
                                                    const char* extra1, const char* extra2) {
  // Eight values are recorded against the seven of IniciaFuncaoSiTefInterativo, because two extra
  // texts stand where that one has parametros.
  anota("IniciaFuncaoAASiTefInterativo", {to_string(funcao), texto(valor), texto(cupom), texto(data), texto(hora),
                                          texto(operador), texto(extra1), texto(extra2)});
  return resposta("IniciaFuncaoAASiTefInterativo", 0);
}

CLISITEF_EXPORTA long CorrespondenteBancarioSiTefInterativo(const char* cupom, const char* data, const char* hora,
                                                            const char* operador, const char* parametros) {
  // There is no function number in this call, so the record starts with the receipt text.
  anota("CorrespondenteBancarioSiTefInterativo",
        {texto(cupom), texto(data), texto(hora), texto(operador), texto(parametros)});
  return resposta("CorrespondenteBancarioSiTefInterativo", 0);
}

CLISITEF_EXPORTA long ContinuaFuncaoSiTefInterativo(long* comando, long* tipo_campo, short* minimo, short* maximo,
                                                    char* buffer, int capacidade, int continuacao) {
  // The record is made before the outputs are overwritten, so it shows what the caller passed in,
  // including its reply in buffer. The four pointers are read here and must point to initialised
  // values; a null buffer is recorded as empty text.
  anota("ContinuaFuncaoSiTefInterativo",
        {to_string(*comando), to_string(*tipo_campo), to_string(*minimo), to_string(*maximo),
         texto(buffer != nullptr ? buffer : ""), to_string(capacidade), to_string(continuacao)});
  std::string passo;
  // Once no step is left, *comando is the one output written; the field type, the limits and the
  // buffer keep the caller's values.
  if (!roteiro::dados("passos", passo)) {
    *comando = 0;
    // The function's own answer list is consulted at this point alone; while steps remain, the
    // result is the first field of the step.
    return resposta("ContinuaFuncaoSiTefInterativo", 0);
  }
  // Each call to campo shortens passo, so these five statements must keep the order of the fields.
  // The step "10,2,3,1,9,Sim, ou nao" gives result 10, command 2, field type 3, minimum 1 and
  // maximum 9. The limits are narrowed to short, so the script should keep them within that range.
  const long r = campo(passo);
  *comando = campo(passo);
  *tipo_campo = campo(passo);
  *minimo = static_cast<short>(campo(passo));
  *maximo = static_cast<short>(campo(passo));
  // What is left after five fields is the text, commas included: "Sim, ou nao" in the example
  // above.
  roteiro::copia(buffer, capacidade, passo);
  return r;
}

CLISITEF_EXPORTA void FinalizaFuncaoSiTefInterativo(short confirma, const char* cupom, const char* data,
                                                    const char* hora, const char* extra) {
  // Nothing is returned and no script key is read, so the record is the one trace a test can
  // check.
  anota("FinalizaFuncaoSiTefInterativo", {to_string(confirma), texto(cupom), texto(data), texto(hora), texto(extra)});
}

CLISITEF_EXPORTA void FinalizaTransacaoSiTefInterativo(short confirma, const char* cupom, const char* data,
                                                       const char* hora) {
  // Recorded under its own name and without the extra text, so a test can tell which of the two
  // finishing calls was used.
  anota("FinalizaTransacaoSiTefInterativo", {to_string(confirma), texto(cupom), texto(data), texto(hora)});
}

// The macro turns the function name into both the recorded name and the script key, so the three
// cannot drift apart.
CLISITEF_TEXTO(LeCartaoInterativo)
CLISITEF_TEXTO(LeSenhaInterativo)
CLISITEF_TEXTO(EscreveMensagemPermanentePinPad)
CLISITEF_TEXTO(LeSimNaoPinPad)

CLISITEF_EXPORTA long VerificaPresencaPinPad() {
  anota("VerificaPresencaPinPad");
  // The default is 1 here, unlike the 0 of the other functions, so a script that does not mention
  // the pin pad gets 1.
  return resposta("VerificaPresencaPinPad", 1);
}

CLISITEF_EXPORTA long ValidaCampoCodigoEmBarras(const char* codigo, short* tipo) {
  // The type and the result come from two separate lists. The type is written even when the result
  // is scripted as a failure, so tipo must point to a valid short in both cases.
  anota("ValidaCampoCodigoEmBarras", {texto(codigo)});
  *tipo = static_cast<short>(resposta("ValidaCampoCodigoEmBarras.tipo", 0));
  return resposta("ValidaCampoCodigoEmBarras", 0);
}

CLISITEF_EXPORTA long ObtemDadoPinPadEx(const char* chave_acesso, const char* chave_coleta, const char* entrada) {
  // All three parameters are inputs; nothing but the return value goes back to the caller.
  anota("ObtemDadoPinPadEx", {texto(chave_acesso), texto(chave_coleta), texto(entrada)});
  return resposta("ObtemDadoPinPadEx", 0);
}

CLISITEF_EXPORTA long IniciaFuncaoSiTefInterativoConsultaPBM(const char* b, const char* c, const char* cupom,
                                                             const char* data, const char* hora, const char* a,
                                                             const char* d) {
  // The values follow the parameter order, not the letters: b and c come first, a and d last.
  anota("IniciaFuncaoSiTefInterativoConsultaPBM",
        {texto(b), texto(c), texto(cupom), texto(data), texto(hora), texto(a), texto(d)});
  return resposta("IniciaFuncaoSiTefInterativoConsultaPBM", 0);
}

CLISITEF_EXPORTA long IniciaFuncaoSiTefInterativoConsultaVidalink(const char* b, const char* c, const char* cupom,
                                                                  const char* data, const char* hora, const char* a) {
  // Same order as the PBM query, but the record ends at a, with six values.
  anota("IniciaFuncaoSiTefInterativoConsultaVidalink",
        {texto(b), texto(c), texto(cupom), texto(data), texto(hora), texto(a)});
  return resposta("IniciaFuncaoSiTefInterativoConsultaVidalink", 0);
}

CLISITEF_EXPORTA long InformaProdutoVendaVidalink(short a, const char* s, short b, const char* t) {
  // Numbers and texts alternate in the record as they do in the parameters: a, s, b, t.
  anota("InformaProdutoVendaVidalink", {to_string(a), texto(s), to_string(b), texto(t)});
  return resposta("InformaProdutoVendaVidalink", 0);
}

CLISITEF_EXPORTA long IniciaFuncaoSiTefInterativoVendaVidalink(const char* b, short n, const char* cupom,
                                                               const char* data, const char* hora, const char* a) {
  // The second value is a number here, where the Vidalink query has a text.
  anota("IniciaFuncaoSiTefInterativoVendaVidalink",
        {texto(b), to_string(n), texto(cupom), texto(data), texto(hora), texto(a)});
  return resposta("IniciaFuncaoSiTefInterativoVendaVidalink", 0);
}

CLISITEF_EXPORTA long InformaProdutoCancelamentoVidalink(short a, const char* s, short b) {
  // Three values are recorded; there is no closing text as in InformaProdutoVendaVidalink.
  anota("InformaProdutoCancelamentoVidalink", {to_string(a), texto(s), to_string(b)});
  return resposta("InformaProdutoCancelamentoVidalink", 0);
}

CLISITEF_EXPORTA long IniciaFuncaoSiTefInterativoCancelamentoVidalink(short a, short b, const char* cupom_venda,
                                                                      const char* data_venda, const char* ta,
                                                                      const char* tb, const char* cupom,
                                                                      const char* data, const char* hora,
                                                                      const char* tc) {
  // Two receipt and date pairs are recorded: cupom_venda and data_venda as values 3 and 4, cupom
  // and data as values 7 and 8. A test that compares by position must not mix them up.
  anota("IniciaFuncaoSiTefInterativoCancelamentoVidalink",
        {to_string(a), to_string(b), texto(cupom_venda), texto(data_venda), texto(ta), texto(tb), texto(cupom),
         texto(data), texto(hora), texto(tc)});
  return resposta("IniciaFuncaoSiTefInterativoCancelamentoVidalink", 0);
}

CLISITEF_EXPORTA long ConsultaQtdeDescontoSocioTorcedor(const char* a, long n, const char* b, const char* c) {
  // The number n is the second value here and in RemoveDescontoSocioTorcedor, but the last one in
  // RegistraDescontoSocioTorcedorSequencial.
  anota("ConsultaQtdeDescontoSocioTorcedor", {texto(a), to_string(n), texto(b), texto(c)});
  return resposta("ConsultaQtdeDescontoSocioTorcedor", 0);
}

CLISITEF_EXPORTA long RemoveDescontoSocioTorcedor(const char* a, long n) {
  anota("RemoveDescontoSocioTorcedor", {texto(a), to_string(n)});
  return resposta("RemoveDescontoSocioTorcedor", 0);
}

CLISITEF_EXPORTA long RegistraDescontoSocioTorcedorSequencial(const char* a, const char* b, const char* c,
                                                              const char* d, const char* e, const char* f, long n) {
  // Six texts come first and the number closes the record.
  anota("RegistraDescontoSocioTorcedorSequencial",
        {texto(a), texto(b), texto(c), texto(d), texto(e), texto(f), to_string(n)});
  return resposta("RegistraDescontoSocioTorcedorSequencial", 0);
}

CLISITEF_EXPORTA long EnviaRecebeSiTefDireto(short p1, short p2, short p3, const char* dados_tx, short tamanho_tx,
                                             char* recepcao, short capacidade, short* status, short d,
                                             const char* cupom, const char* data, const char* hora, const char* t,
                                             short e) {
  // The data sent is recorded by its length, with a negative tamanho_tx taken as 0, while the
  // length itself is recorded as given. *status is read here before it is set below, so the caller
  // must initialise it.
  anota("EnviaRecebeSiTefDireto",
        {to_string(p1), to_string(p2), to_string(p3), texto(dados_tx, tamanho_tx > 0 ? tamanho_tx : 0),
         to_string(tamanho_tx), to_string(capacidade), to_string(*status), to_string(d),
         texto(cupom), texto(data), texto(hora), texto(t), to_string(e)});
  // rx starts empty and the result of dados is not checked: with no item fetched, nothing is
  // copied and the default answer is 0.
  std::string rx;
  roteiro::dados("EnviaRecebeSiTefDireto.rx", rx);
  // A 10-byte item with capacity 4 gives n = 4. The sign is tested before the cast because -1 as
  // size_t would be a huge limit and let the whole item through.
  const std::size_t n = capacidade > 0 ? std::min(rx.size(), static_cast<std::size_t>(capacidade)) : 0;
  // Exactly n bytes are copied with no NUL added, so the caller has to go by the length and not
  // treat the area as a C string.
  std::memcpy(recepcao, rx.data(), n);
  *status = static_cast<short>(resposta("EnviaRecebeSiTefDireto.status", 0));
  // A scripted answer replaces the byte count but not the copy: 4 bytes may be in recepcao while
  // the function returns -1. The cast cannot overflow, as n is bounded by a short.
  return resposta("EnviaRecebeSiTefDireto", static_cast<int>(n));
}

CLISITEF_EXPORTA long ObtemVersao(char* versao1, char* versao2) {
  // Both parameters are outputs, so the call is recorded without arguments.
  anota("ObtemVersao");
  std::string v;
  // The copy is given a capacity of 80, so each caller buffer must have that room. Without an item
  // an empty text is copied instead of v, which keeps the first version from showing up in the
  // second.
  roteiro::copia(versao1, 80, roteiro::dados("ObtemVersao.1", v) ? v : "");
  roteiro::copia(versao2, 80, roteiro::dados("ObtemVersao.2", v) ? v : "");
  return resposta("ObtemVersao", 0);
}

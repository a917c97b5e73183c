// The pharmacy-benefit, fan-club, direct-exchange and version calls: thin, logged pass-throughs to the library.
#include <cstring>
#include <initializer_list>

#include "clisitef.hpp"
#include "sitef_interno.hpp"

namespace sitef {
namespace {

// A pass-through whose result enters the dialogue: the argument line (with
// the dialogue's text after it) is written by the caller first; the final
// result goes out under nome_final.
template <typename F>
long passa(YCLISTF_info* info, const char* funcao, const char* nome_final, F&& chamada) {
  // Both checks come before the library is touched, the mode first: outside it the caller gets
  // YCLISTF_FORA_DO_MODO even with a null info. The callers have already written their argument
  // line by then, which works for a null info because log_texto copes with one.
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  // chama_logando logs the library's raw result under funcao before dialogo may turn it into
  // another one. A call therefore leaves two result lines, the second under nome_final with what
  // the caller receives.
  const long r = dialogo(info, chama_logando(funcao, chamada));
  log("%s()=%ld.", nome_final, r);
  return r;
}

// Narrows to the 16-bit arguments the library takes, keeping the low 16 bits: 70000 becomes 4464.
// The log lines print the int before this conversion, so they show the caller's value.
short curto(int v) { return static_cast<short>(v); }

}  // namespace
}  // namespace sitef

using namespace sitef;

extern "C" {

// The library takes the arguments in another order than this function and its log line: b and c
// lead, then the three fiscal texts, then a and d.
long YCLISTF_consulta_produto_farmpopular(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* a,
                                          const char* b, const char* c, const char* d) {
  // f only points at the texts of the caller's record, so that record must stay alive and
  // unchanged until the library call returns. A null record gives three empty texts.
  const Fiscal f = fiscal_de(fiscal);
  log_texto(info, "fpop(\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")...", f.cupom, f.data, f.hora, tx(a), tx(b),
            tx(c), tx(d));
  return passa(info, "IniciaFuncaoSiTefInterativoConsultaPBM", "fpop", [&] {
    return IniciaFuncaoSiTefInterativoConsultaPBM(tx(b), tx(c), f.cupom, f.data, f.hora, tx(a), tx(d));
  });
}

// Same reordering as in the fpop call, without a fourth text: b, c, the fiscal texts, then a.
long YCLISTF_vidalink_consulta_produto(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* a,
                                       const char* b, const char* c) {
  const Fiscal f = fiscal_de(fiscal);
  log_texto(info, "vlnk(\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")...", f.cupom, f.data, f.hora, tx(a), tx(b), tx(c));
  return passa(info, "IniciaFuncaoSiTefInterativoConsultaVidalink", "vlnk", [&] {
    return IniciaFuncaoSiTefInterativoConsultaVidalink(tx(b), tx(c), f.cupom, f.data, f.hora, tx(a));
  });
}

// Takes no fiscal record. Both numbers are narrowed by curto, and the result still goes through
// the dialogue like the other calls here.
long YCLISTF_vidalink_guarda_para_vender_produto(YCLISTF_info* info, int a, const char* s, int b, const char* t) {
  log_texto(info, "vlnk(%d,\"%s\",%d,\"%s\")...", a, tx(s), b, tx(t));
  return passa(info, "InformaProdutoVendaVidalink", "vlnk",
               [&] { return InformaProdutoVendaVidalink(curto(a), tx(s), curto(b), tx(t)); });
}

// n moves to second place in the library's call, right after b, while the log line keeps it last.
long YCLISTF_vidalink_vende_produto(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* a,
                                    const char* b, int n) {
  const Fiscal f = fiscal_de(fiscal);
  log_texto(info, "vlnk(\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",%d)...", f.cupom, f.data, f.hora, tx(a), tx(b), n);
  return passa(info, "IniciaFuncaoSiTefInterativoVendaVidalink", "vlnk", [&] {
    return IniciaFuncaoSiTefInterativoVendaVidalink(tx(b), curto(n), f.cupom, f.data, f.hora, tx(a));
  });
}

// The log line shares the "vlnk" tag with the other Vidalink calls; only its argument list and the
// library's name in the result line tell them apart.
long YCLISTF_vidalink_guarda_para_cancelar_produto(YCLISTF_info* info, int a, const char* s, int b) {
  log_texto(info, "vlnk(%d,\"%s\",%d)...", a, tx(s), b);
  return passa(info, "InformaProdutoCancelamentoVidalink", "vlnk",
               [&] { return InformaProdutoCancelamentoVidalink(curto(a), tx(s), curto(b)); });
}

// Two fiscal records take part: venda gives only its cupom and data, fiscal gives all three texts.
// The hora of venda is neither passed nor logged. Either record may be null and then counts as
// empty texts.
long YCLISTF_vidalink_cancela_venda(YCLISTF_info* info, int a, int b, const YCLISTF_informacoes* venda,
                                    const char* ta, const char* tb, const YCLISTF_informacoes* fiscal,
                                    const char* tc) {
  const Fiscal v = fiscal_de(venda);
  const Fiscal f = fiscal_de(fiscal);
  log_texto(info, "vlnk(%d,%d,\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")...", a, b, v.cupom, v.data,
            tx(ta), tx(tb), f.cupom, f.data, f.hora, tx(tc));
  return passa(info, "IniciaFuncaoSiTefInterativoCancelamentoVidalink", "vlnk", [&] {
    return IniciaFuncaoSiTefInterativoCancelamentoVidalink(curto(a), curto(b), v.cupom, v.data, tx(ta), tx(tb),
                                                           f.cupom, f.data, f.hora, tx(tc));
  });
}

// n stays a long all the way to the library, with no narrowing. The library's name also serves as
// nome_final, so the raw and the final result appear as two lines with the same name.
long YCLISTF_ConsultaQtdeDescontoSocioTorcedor(YCLISTF_info* info, const char* a, long n, const char* b,
                                               const char* c) {
  log_texto(info, "%s(\"%s\",%ld,\"%s\",\"%s\")...", "YCLISTF_ConsultaQtdeDescontoSocioTorcedor", tx(a), n, tx(b),
            tx(c));
  return passa(info, "ConsultaQtdeDescontoSocioTorcedor", "ConsultaQtdeDescontoSocioTorcedor",
               [&] { return ConsultaQtdeDescontoSocioTorcedor(tx(a), n, tx(b), tx(c)); });
}

long YCLISTF_RemoveDescontoSocioTorcedor(YCLISTF_info* info, const char* a, long n) {
  log_texto(info, "%s(\"%s\",%ld)...", "YCLISTF_RemoveDescontoSocioTorcedor", tx(a), n);
  return passa(info, "RemoveDescontoSocioTorcedor", "RemoveDescontoSocioTorcedor",
               [&] { return RemoveDescontoSocioTorcedor(tx(a), n); });
}

// Here f is one of the six texts, not a fiscal record. The argument line carries the library's
// name without the YCLISTF_ prefix that the two calls above write, which matters when searching a
// log.
long YCLISTF_RegistraDescontoSocioTorcedorSequencial(YCLISTF_info* info, const char* a, const char* b,
                                                     const char* c, const char* d, const char* e, const char* f,
                                                     long n) {
  log_texto(info, "%s(\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",%ld)...", "RegistraDescontoSocioTorcedorSequencial",
            tx(a), tx(b), tx(c), tx(d), tx(e), tx(f), n);
  return passa(info, "RegistraDescontoSocioTorcedorSequencial", "RegistraDescontoSocioTorcedorSequencial",
               [&] { return RegistraDescontoSocioTorcedorSequencial(tx(a), tx(b), tx(c), tx(d), tx(e), tx(f), n); });
}

// Does not use passa: there is no info, so no dialogue follows and the library's result goes
// straight back to the caller.
long YCLISTF_envia_recebe_sitef_direto(int p1, int p2, int p3, const char* dados_tx, int tamanho_tx,
                                       char* recepcao, int capacidade, int* status, int d,
                                       const YCLISTF_informacoes* fiscal, const char* texto, int e) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  // The upper limit on tamanho_tx keeps curto from wrapping it. A null dados_tx is accepted when
  // there is nothing to send, and the library then gets an empty text.
  if (recepcao == nullptr || capacidade < 0 || tamanho_tx > 32767 || (tamanho_tx > 0 && dados_tx == nullptr))
    return YCLISTF_ARGUMENTO_INVALIDO;
  const Fiscal f = fiscal_de(fiscal);
  // The library is told a 16-bit capacity: never more than it can say.
  const int cap = capacidade > 32767 ? 32767 : capacidade;
  std::memset(recepcao, 0, static_cast<std::size_t>(capacidade));
  if (loga()) {
    linha("EnviaRecebeSiTefDireto");
    if (tamanho_tx > 0) CLISTFLF_dump_bruto("EnviaRecebeSiTefDireto", "DadosTx", dados_tx, tamanho_tx);
  }
  // The library writes a 16-bit status, so it lands in a short first and is widened into the
  // caller's int afterwards. It stays 0 if the library leaves it alone.
  short st = 0;
  const long r = chama("EnviaRecebeSiTefDireto", [&] {
    return EnviaRecebeSiTefDireto(curto(p1), curto(p2), curto(p3), tamanho_tx > 0 ? dados_tx : "", curto(tamanho_tx),
                                  recepcao, curto(cap), &st, curto(d), f.cupom, f.data, f.hora, tx(texto), curto(e));
  });
  // A library claiming more than the room it was given ends at the room.
  const long recebidos = r <= 0 ? 0 : r > cap ? cap : r;
  recepcao[recebidos] = '\0';
  if (loga()) {
    if (recebidos > 0) CLISTFLF_dump_bruto("EnviaRecebeSiTefDireto", "DadosRx", recepcao, static_cast<int>(recebidos));
    // The two empty texts hold the places of the send and receive buffers; their contents appear
    // only in the dumps.
    linha("%s(%d,0x%02X,%d,%s,%d,%s,%d,%d,%d,%s,%s,%s,%s,%d)=%ld.", "EnviaRecebeSiTefDireto", p1,
          static_cast<unsigned>(p2), p3, "", tamanho_tx, "", capacidade, st, d, f.cupom, f.data, f.hora, tx(texto), e,
          r);
  }
  if (status != nullptr) *status = st;
  // r goes back as the library gave it, not limited to cap: with room for 100 and a result of 150,
  // 100 bytes are dumped but 150 is returned.
  return r;
}

long YCLISTF_obtem_versao(char* buffer, int tamanho) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (buffer == nullptr || tamanho < 1) return YCLISTF_ARGUMENTO_INVALIDO;
  std::memset(buffer, 0, static_cast<std::size_t>(tamanho));
  char v1[81] = {}, v2[81] = {};
  log("ObtemVersao()...");
  const long r = chama("ObtemVersao", [&] { return ObtemVersao(v1, v2); });
  v1[80] = v2[80] = '\0';
  // A library failure is visible only in the log: the caller gets 0 and an empty buffer, so an
  // empty text is the sign that no version was read.
  if (r != 0) {
    log("ObtemVersao()=%ld.", r);
    buffer[0] = '\0';
    return 0;
  }
  // Drops the blanks that pad each version at its end, so "4.0  " becomes "4.0" and a text of
  // blanks alone becomes empty.
  for (char* v : {v1, v2})
    for (std::size_t n = std::strlen(v); n > 0 && v[n - 1] == ' ';) v[--n] = '\0';
  log("ObtemVersao(%s,%s)=%ld.", v1, v2, r);
  std::snprintf(buffer, static_cast<std::size_t>(tamanho) + 1, "%s/%s", v1, v2);
  return 0;
}

}  // extern "C"

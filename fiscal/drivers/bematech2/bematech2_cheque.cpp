// The Bematech driver's peripheral operations: the drawer, authentication,
// the CMC-7 reading, cheques and their ejection, barcodes and the line
// spacing with its cut. The frame runs the notices and checks; the maker's
// call for each family is here.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "bematech2.hpp"
#include "bematech2_chamadas.hpp"
#include "quadro2_perifericos.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::texto_log;

// The numbers are the slots handed to chama_fornecedor and nome_funcao; changing one selects
// another of the maker's functions.
enum SlotPeriferico : int {
  kAcionaGaveta = 13,
  kAcionaGuilhotinaMFD = 14,
  kAcionaGuilhotinaCV0909 = 15,
  kAutenticacao = 22,
  kAutenticacaoMFD = 23,
  kCancelaImpressaoCheque = 24,
  kCodigoBarrasCODABARMFD = 35,
  kCodigoBarrasCODE128MFD = 36,
  kCodigoBarrasCODE39MFD = 37,
  kCodigoBarrasEAN13MFD = 38,
  kCodigoBarrasEAN8MFD = 39,
  kCodigoBarrasITFMFD = 40,
  kConfiguraCodigoBarrasMFD = 41,
  kImprimeCheque = 72,
  kImprimeChequeMFD = 73,
  kImprimeChequeMFDEx = 74,
  kLeituraChequeMFD = 79,
};

// Callers make sure of the session first and only then choose by family.
bool familia_em(std::initializer_list<int> familias) {
  for (int f : familias)
    if (f == ecflocal_familia) return true;
  return false;
}

// Serves both the exported cancellation and, through kEstacao, the ejection at the end of a
// document operation. Its failures are logged and turned into 0 by tratado_como_ok.
int cancela_cheque() {
  loga(kLogEntrada, "cancela_cheque()...");
  int r = ecflocal_garante_sessao();
  // A family outside the list gets ECFIF_SEM_CHEQUE without any call to the maker.
  if (r == 0) r = familia_em({3, 4, 12, 13, 14, 15}) ? chama_sem_argumentos(kCancelaImpressaoCheque) : ECFIF_SEM_CHEQUE;
  if (r == 0) loga(kLogSaida, "cancela_cheque()=%d.", r);
  return quadro2::tratado_como_ok("cancela_cheque", r);
}

void pede_retirada() { quadro2::avisa_durante(ECFIF_AVISO_RETIRE, nullptr, 5); }

// Handed to conclui_documento, which ends each document operation with this driver's own ejection
// and removal notice.
const quadro2::Estacao kEstacao = {cancela_cheque, pede_retirada, false};

int abre_gaveta() {
  loga(kLogEntrada, "abre_gaveta()...");
  int r = ecflocal_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(kAcionaGaveta);
  // Unlike the cheque operations, a failure here reaches the caller; 4 is the code under which the
  // operation can be repeated.
  return quadro2::termina("abre_gaveta", r, 4);
}

int autenticacao(int numero, const char* texto) {
  loga(kLogEntrada, "autenticacao(%d,%s)...", numero, texto_log(texto));
  int r = ecflocal_garante_sessao();
  if (r == 0) {
    // These families authenticate without a text, so numero and texto go unused in this branch.
    if (familia_em({1, 3, 5})) {
      quadro2::pede_documento();
      r = chama_sem_argumentos(kAutenticacao);
    } else if (familia_em({2, 4, 12, 13, 14, 15})) {
      // A number outside 1 to 99 becomes 1: 150 goes out as "1", and so does the 0 that
      // ECFIF_autenticacao passes.
      std::string n = std::to_string(numero >= 1 && numero <= 99 ? numero : 1);
      // Room for 47 characters and a NUL. The resize to the count returned then gives the string
      // its real length, which the log line and the call both rely on.
      std::string t(48, '\0');
      t.resize(static_cast<std::size_t>(quadro2::ecfaux_copia_sem_marcadores(t.data(), texto, 47)));
      // The document is asked for only inside a supported branch, so a printer without a station
      // puts up no notice.
      quadro2::pede_documento();
      loga(kLogEntrada, "Bematech_FI_AutenticacaoMFD(%s,%s)...", n.c_str(), t.c_str());
      r = chama_textos(kAutenticacaoMFD, n, t);
    } else {
      r = ECFIF_SEM_CHEQUE;
    }
    // A successful authentication leaves the document for the operator.
    quadro2::conclui_documento(kEstacao, r, {nullptr, 0, false, {ECFIF_SEM_CHEQUE}});
  }
  if (r == 0) loga(kLogSaida, "autenticacao(%d,%s)=%d.", numero, texto_log(texto), r);
  return quadro2::tratado_como_ok("autenticacao", r);
}

// The CMC-7 line as the interface gives it: 36 characters without blanks and
// '>', the printer's symbols written in the interface's.
std::string converte_cmc7(const char* resposta) {
  std::string s;
  // The limit counts what was written, not what was read, so skipped blanks and '>' take nothing
  // from the 36.
  for (const char* p = resposta; *p != '\0' && s.size() < 36; ++p) {
    const char c = *p;
    if (c == ' ' || c == '>') continue;
    // '/' and 'a' become ':', '=' and 'c' become '<', '^' and 'e' become '>'. Since a '>' read
    // from the printer was skipped above, one in the result comes from '^' or 'e'.
    s += c == '/' || c == 'a' ? ':' : c == '=' || c == 'c' ? '<' : c == '^' || c == 'e' ? '>' : c;
  }
  return s;
}

int le_cmc7(char* saida, int tamanho) {
  loga(kLogEntrada, "le_cmc7()...");
  // An unusable buffer is refused before the session is touched.
  int r = saida == nullptr || tamanho < 1 ? ECFIF_ERRO_ARGUMENTO : ecflocal_garante_sessao();
  if (r != 0) {
    loga(kLogSaida, "le_cmc7()=%d.", r);
    return r;
  }
  // Families without a reader leave before pede_documento, so the operator is not asked for a
  // document.
  if (!familia_em({12, 13, 14, 15})) {
    loga(kLogSaida, "le_cmc7()=%d.", ECFIF_SEM_CMC7);
    return ECFIF_SEM_CMC7;
  }
  quadro2::pede_documento();
  char resposta[kTamResposta] = {};
  r = quadro2::chama_fornecedor<int(char*)>(kLeituraChequeMFD, [&](auto f) { return f(resposta); });
  // The last byte is forced to NUL because the log and the conversion read the answer as a C
  // string.
  resposta[kTamResposta - 1] = '\0';
  loga(kLogSaida, "Bematech_FI_LeituraChequeMFD(%s)=%d.", resposta, r);
  // The line needs 36 characters and a NUL, hence 37. The size is judged after the reading, so a
  // smaller buffer still costs one reading and the document is concluded as usual.
  if (r == 0 && tamanho < 37) r = ECFIF_ERRO_ARGUMENTO;
  // Copied only on success; on a failure the caller's buffer keeps what it had.
  if (r == 0) yv::copy_text(saida, static_cast<std::size_t>(tamanho), converte_cmc7(resposta));
  quadro2::conclui_documento(kEstacao, r, {"Lendo cod. CMC-7", 15, true, {ECFIF_ERRO_ARGUMENTO, ECFIF_SEM_CMC7}});
  if (r == 0) loga(kLogSaida, "le_cmc7(%s,%d)=%d.", saida, tamanho, r);
  // These two results reach the caller as they are. Another failure, such as a refused reading,
  // goes through tratado_como_ok and is answered as 0, so 0 alone does not tell that saida was
  // filled.
  if (r == ECFIF_ERRO_ARGUMENTO || r == ECFIF_SEM_CMC7) {
    loga(kLogSaida, "le_cmc7()=%d.", r);
    return r;
  }
  return quadro2::tratado_como_ok("le_cmc7", r);
}

// The cheque's text area: text 1, then text 2 and text 3 when each fits in
// what is left of 240 characters (text 2 counted whenever it is given).
constexpr std::size_t kAreaTexto = 240;

std::string area_de_texto(const char* t1, const char* t2, const char* t3, bool colocados[3]) {
  std::string area;
  const std::size_t n1 = t1 != nullptr ? std::strlen(t1) : 0, n2 = t2 != nullptr ? std::strlen(t2) : 0,
                    n3 = t3 != nullptr ? std::strlen(t3) : 0;
  // Text 1 counts as placed whenever it is given, even when only its first 240 characters go in.
  colocados[0] = t1 != nullptr;
  if (t1 != nullptr) area.assign(t1, std::min(n1, kAreaTexto));
  // The comparison is strict: after a text 1 of 200 characters, 40 are left, and a text 2 of 39
  // goes in while one of 40 does not. A text is placed whole or left out.
  colocados[1] = t2 != nullptr && n2 < kAreaTexto - area.size();
  if (colocados[1]) area += t2;
  // The full lengths of texts 1 and 2 count even if text 2 was left out: with 200 and 50 the sum
  // is 250 and text 3 is refused however short. Testing the sum first also keeps the unsigned
  // subtraction from wrapping.
  colocados[2] = t3 != nullptr && n1 + n2 < kAreaTexto && n3 < kAreaTexto - n1 - n2;
  if (colocados[2]) area += t3;
  area.resize(kAreaTexto, ' ');
  return sem_brancos_no_fim(area);
}

std::string campo_de(const char* texto, int largura) {
  // One byte more than the field, filled with NULs, so that reading it back through c_str() ends
  // at the field's end.
  std::string t(static_cast<std::size_t>(largura) + 1, '\0');
  char* c = t.data();
  quadro2::ecfaux_insere_campo(&c, texto, quadro2::kCompleto, largura, 0);
  return sem_brancos_no_fim(t.c_str());
}

int imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
                   const char* texto1, const char* texto2, const char* texto3) {
  loga(kLogEntrada, "imprime_cheque(%s,%s,%s,%s,%s,%s,%s,%s)...", texto_log(favorecido), texto_log(cidade),
       texto_log(data), texto_log(banco), texto_log(valor), texto_log(texto1), texto_log(texto2), texto_log(texto3));
  // Cleared before any check, so a refused cheque reports no text as placed.
  quadro2::zera_textos_colocados();
  int r = ecflocal_garante_sessao();
  quadro2::DataCheque d;
  // The bank's 3-digit field takes digits only, and no more of them: its
  // rightmost three would be another bank.
  const bool banco_cabe = banco != nullptr && banco[0] != '\0' && digitos_cabem(banco, 3);
  // No amount, or zero, is no cheque: it would print for ",00".
  const bool valor_aceito = valor_cabe(valor) && !zero(valor);
  // The arguments are judged only with a session at hand, so a session error is not replaced by an
  // argument error.
  if (r == 0 && (!quadro2::le_data_cheque(data, d) || !valor_aceito || !banco_cabe)) r = ECFIF_ERRO_ARGUMENTO;
  if (r == 0) {
    // Three digits and a NUL, the latter dropped by the resize below. Bank "1" becomes "001";
    // "0999" was accepted because its leading zero does not count, and goes out as "999".
    std::string b(4, '\0');
    char* c = b.data();
    quadro2::ecfaux_insere_campo(&c, banco, quadro2::kZeros | quadro2::kDireita | quadro2::kCompleto, 3, 0);
    b.resize(3);
    // Zeros are dropped before formatting so that a long run of them cannot overrun the field:
    // "0001234" becomes "1234", then "12,34".
    const char* v = valor;
    while (*v == '0') ++v;
    std::string val = valor_14(v), fav = campo_de(favorecido, 80), cid = campo_de(cidade, 27);
    std::string dt = d.dia + "/" + d.mes + "/" + d.ano;
    bool colocados[3];
    std::string txt = area_de_texto(texto1, texto2, texto3, colocados);
    if (familia_em({3, 4, 12})) {
      // These families take shorter fields, 45 characters of the payee and 120 of the text area.
      // The placed flags still follow the 240-character area, not this cut.
      std::string f45 = fav.substr(0, 45), t120 = txt.substr(0, 120);
      quadro2::pede_documento();
      if (ecflocal_familia == 3) {
        anuncia(kImprimeCheque, {b, val, f45, cid, dt, t120});
        r = chama_textos(kImprimeCheque, b, val, f45, cid, dt, t120);
      } else {
        // chama_textos passes each argument's own writable buffer, so the two parameters get
        // separate strings.
        std::string zero = "0", zero2 = "0";
        anuncia(kImprimeChequeMFD, {b, val, f45, cid, dt, t120, zero, zero2});
        r = chama_textos(kImprimeChequeMFD, b, val, f45, cid, dt, t120, zero, zero2);
      }
    } else if (familia_em({13, 14, 15})) {
      std::string zero = "0";
      quadro2::pede_documento();
      anuncia(kImprimeChequeMFDEx, {b, val, fav, cid, dt, txt, zero});
      r = chama_textos(kImprimeChequeMFDEx, b, val, fav, cid, dt, txt, zero);
    } else {
      r = ECFIF_SEM_CHEQUE;
    }
    // ECFIF_SEM_CHEQUE is named here because that branch asked for no document.
    quadro2::conclui_documento(kEstacao, r, {"ImprimindoCheque", 10, true, {ECFIF_SEM_CHEQUE}});
    // Stored whatever the printer answered: the flags tell which texts found room, not that the
    // cheque came out.
    quadro2::grava_textos_colocados(colocados[0], colocados[1], colocados[2]);
  }
  if (r == 0) loga(kLogSaida, "imprime_cheque()=%d.", r);
  // A refusal is answered as 0 too; the log and the placed-text flags are what tell it apart.
  return quadro2::tratado_como_ok("imprime_cheque", r);
}

// ---- Barcodes ----

constexpr auxiliares::linha_barscan kTabelaBarscan[] = {
    {5, 20, 1, 0}, {4, 42, 1, 0}, {3, 15, 1, 0}, {2, 12, 0, 1}, {1, 7, 0, 1}, {6, 30, 1, 1},
};

int permite_barscan() {
  loga(kLogEntrada, "permite_imprimir_barscanras()...");
  int r = ecflocal_garante_sessao();
  // A session failure passes through as it is; only a working session is judged by family.
  if (r == 0 && familia_em({1, 2, 3, 4, 5})) r = ECFIF_NAO_SUPORTADO;
  loga(kLogSaida, "permite_imprimir_barscanras()=%d.", r);
  return r;
}

// Asks the printer for its state, where documento_aberto reads the driver's own record. An
// unreadable state counts as no document.
bool em_relatorio_ou_vinculado() { return estado_em({kEstadoVinculado, kEstadoRelatorio}); }

int imprime_codigo(const quadro2::Barscan& b) {
  if (!em_relatorio_ou_vinculado()) return QUADRO2_SEM_DOCUMENTO_ABERTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  std::string codigo;
  // At most 48 characters, or fewer on a narrower printer; a negative column count gives none.
  const int limite = std::min<int>(std::max<int>(FPBEMATECH2_colunas_ecf, 0), 48);
  for (int i = 0; i < limite && b.codigo[i] != '\0'; ++i)
    codigo += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(b.codigo[i])));
  // For the two EAN types the check digit is left off: "1234567890128" has 13 digits and goes out
  // as its first 12.
  if (b.tipo == 1 || b.tipo == 2) codigo.resize(std::min<std::size_t>(codigo.size(), b.tamanho));
  struct Simbologia {
    int tipo, slot;
    std::size_t largura_ate;  // longer codes take width 0
  };
  // Past its limit a code goes out with width 0: a CODE39 of 9 characters keeps the configured
  // width, one of 10 does not. The 99 of the EAN types is never reached, as codes stop at 48.
  constexpr Simbologia kSimbologias[] = {{1, kCodigoBarrasEAN8MFD, 99}, {2, kCodigoBarrasEAN13MFD, 99},
                                         {3, kCodigoBarrasCODE39MFD, 9}, {4, kCodigoBarrasCODE128MFD, 28},
                                         {5, kCodigoBarrasCODABARMFD, 12}, {6, kCodigoBarrasITFMFD, 20}};
  for (const Simbologia& s : kSimbologias) {
    if (s.tipo != b.tipo) continue;
    const int largura = codigo.size() > s.largura_ate ? 0 : b.largura;
    // Height and width are configured before each code, and a failed configuration returns without
    // printing it.
    r = quadro2::chama_fornecedor<int(int, int, int, int, int)>(
        kConfiguraCodigoBarrasMFD, [&](auto f) { return f(b.altura, largura, 2, 0, 0); });
    loga(quadro2::kLogFornecedor, "Bematech_FI_ConfiguraCodigoBarrasMFD(%d,%d,2,0,0)=%d.", b.altura, largura, r);
    if (r != 0) return r;
    return chama_textos(s.slot, codigo);
  }
  return ECFIF_ERRO_ARGUMENTO;
}

const quadro2::RegrasBarscan& regras_barscan() {
  static quadro2::RegrasBarscan r;
  // Refilled at each call, so that options changed since the last barcode take effect. The static
  // object keeps the returned reference valid.
  r = {kTabelaBarscan, opcoes.tipo_barscan, false, true, 0, 0, opcoes.altura_barscan, 82,
       opcoes.largura_barscan, 0, 2, 1, permite_barscan, ecflocal_dispara_impressao_linhas,
       esvazia_pendentes, imprime_codigo};
  return r;
}

// ---- Paper ----

bool documento_aberto() {
  // Both conditions come from the kept record, so no call to the printer is made.
  return ecflocal_d.estado_dia == quadro2::kDiaAberto &&
         (ecflocal_d.doc_aberto == quadro2::kRelatorioGerencial || ecflocal_d.doc_aberto == quadro2::kVinculado);
}

int corta() {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  // These families take the call with an argument, always 0; the CV0909 kind has its own call
  // without one, and the rest have no cut.
  if (familia_em({6, 7, 9, 13, 15}))
    return quadro2::chama_fornecedor<int(int)>(kAcionaGuilhotinaMFD, [](auto f) { return f(0); });
  if (familia_cv0909()) return chama_sem_argumentos(kAcionaGuilhotinaCV0909);
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace

}  // namespace bematech2

using bematech2::guarda;

extern "C" {

int ECFIF_abre_gaveta(void) { return guarda(bematech2::abre_gaveta); }

int FPBEMATECH2_autenticacao(int numero, const char* texto) {
  return guarda([&] { return bematech2::autenticacao(numero, texto); });
}

// 0 lies outside 1 to 99, so the document number falls back to 1.
int ECFIF_autenticacao(const char* texto) { return FPBEMATECH2_autenticacao(0, texto); }

int ECFIF_le_cmc7(char* saida, int tamanho) { return guarda([&] { return bematech2::le_cmc7(saida, tamanho); }); }

int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3) {
  return guarda([&] {
    return bematech2::imprime_cheque(favorecido, cidade, data, banco, valor, texto1, texto2, texto3);
  });
}

int ECFCHQ_cancela_cheque(void) { return guarda(bematech2::cancela_cheque); }

int ECFIF_permite_imprimir_barscanras(void) { return guarda(bematech2::permite_barscan); }

int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* texto) {
  return guarda([&] { return quadro2::imprime_barscanras(bematech2::regras_barscan(), tipo, codigo, texto); });
}

int ECFIF_espaceja(int linhas) {
  return guarda([&] {
    // Built at each call, so the option against cutting is read afresh.
    const quadro2::Espacamento e = {bematech2::documento_aberto, ECFIF_imprime_linha,
                                    bematech2::ecflocal_dispara_impressao_linhas,
                                    bematech2::esvazia_pendentes, bematech2::opcoes.desativa_corte_em_documento != 0,
                                    bematech2::corta};
    return quadro2::espaceja(e, linhas);
  });
}

}  // extern "C"

// The Epson driver's peripheral operations: the drawer, authentication,
// the CMC-7 reading, cheques and their ejection, barcodes and the line
// spacing with its cut. The frame runs the notices and checks; the maker's
// calls are here. Only the TM-H6000 models have a document station, and its
// layout file "poscheque.dat" must be in place.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "bin.h"
#include "epson2.hpp"
#include "extenso.h"
#include "quadro2_perifericos.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::texto_log;

// Callers here test this after epson_garante_sessao has answered 0, and it covers the CMC-7 reader
// as well as cheques. A model number outside 1 to 3 answers false.
bool tem_estacao() { return FPEPSON2_modelo_ecf >= 1 && FPEPSON2_modelo_ecf <= 3; }

// 0 with the layout file in place; else the operator is told, and 2.
int posicao_cheque() {
  if (epson_existe_posicao_cheque() != 0) return 0;
  quadro2::avisa_durante(ECFIF_AVISO_TEXTO, "ArquivoNaoExiste", 5);
  return ECFIF_ERRO_ARGUMENTO;
}

// Exported as a call of its own and also handed to the document frame through kEstacao. The
// cancelling call's answer is dropped so that the ejection is tried whatever it said; the result
// is the ejection's alone.
int cancela_cheque() {
  loga(kLogEntrada, "cancela_cheque()...");
  int r = epson_garante_sessao();
  if (r == 0 && !tem_estacao()) r = ECFIF_SEM_CHEQUE;
  if (r == 0) {
    chama_sem_argumentos(kChequeCancelarImpressao);
    r = chama_sem_argumentos(kChequeEjetarEndosso);
  }
  if (r == 0) loga(kLogSaida, "cancela_cheque()=%d.", r);
  return quadro2::tratado_como_ok("cancela_cheque", r);
}

// What conclui_documento needs of this station: how to cancel and eject, and how to wait until the
// paper is taken out. The tests count one ejection both after a printed cheque and after a refused
// one.
const quadro2::Estacao kEstacao = {cancela_cheque, epson_espera_retirar_documento, true};

// Unlike the document operations, a failure here reaches the caller, and termina gets 4 as the
// code under which ECFIF_repete can run the drawer again.
int abre_gaveta() {
  loga(kLogEntrada, "abre_gaveta()...");
  int r = epson_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(geracao_scu() ? kScuImpressoraAbrirGaveta : kImpressoraAbrirGaveta);
  return quadro2::termina("abre_gaveta", r, 4);
}

// A call whose raw answer is the result (0 printed), unmapped.
template <typename Assinatura, typename Chamada>
int chama_cru(int slot, Chamada&& chamada) {
  // f is filled by vincula and called only when the binding answered 0; otherwise the binding's
  // own error is the result.
  Assinatura* f = nullptr;
  int r = vincula(slot, &f);
  return r != 0 ? r : chamada(f);
}

// The station and the layout file are checked before the operator is asked for a document, so a
// refusal never has anyone insert paper in vain.
int autentica(const char* texto) {
  // Room for 40 characters and the terminator. The copy drops the markers and returns the length
  // kept, which then trims the string: "![AUT]" becomes "AUT".
  std::string t(41, '\0');
  t.resize(static_cast<std::size_t>(quadro2::ecfaux_copia_sem_marcadores(t.data(), texto, 40)));
  const int m = FPEPSON2_modelo_ecf;
  if (m < 1 || m > 3) return ECFIF_SEM_CHEQUE;
  int r = posicao_cheque();
  if (r != 0) return r;
  quadro2::pede_documento();
  // Model 1 takes the endorsement call whatever the option says. Models 2 and 3 take it only while
  // autent_por_cima is 0, and otherwise use the authentication calls below.
  if (m == 1 || opcoes.autent_por_cima == 0) {
    std::string cinquenta = "50", zero = "0";
    r = chama_cru<int(char*, char*, unsigned, char*, int)>(
        kChequeEndossoEstacaoCFG, [&](auto f) { return f(cinquenta.data(), zero.data(), 1u, t.data(), 1); });
    loga(kLogFornecedor, "EPSON_Cheque_Endosso_EstacaoCFG(%s;%s;%u;%s;%d)=%d.", cinquenta.c_str(), zero.c_str(), 1u,
         t.c_str(), 1, r);
    return r;
  }
  r = chama_cru<int(char*)>(kAutenticarImprimir, [&](auto f) { return f(t.data()); });
  loga(kLogFornecedor, "EPSON_Autenticar_Imprimir(%s)=%d.", t.c_str(), r);
  // Any failure of the first call, a failed binding included, leads to one reprint, and the
  // reprint's answer replaces the first. In the tests a 7 followed by an accepted reprint ends as
  // 0.
  if (r != 0) {
    r = chama_cru<int()>(kAutenticarReimprimir, [](auto f) { return f(); });
    loga(kLogFornecedor, "EPSON_Autenticar_Reimprimir()=%d.", r);
  }
  return r;
}

int autenticacao(const char* texto) {
  loga(kLogEntrada, "autenticacao(%s)...", texto_log(texto));
  int r = epson_garante_sessao();
  if (r == 0) {
    r = autentica(texto);
    // Runs on every outcome once the session is up. The two listed results are the ones autentica
    // gives when the layout file or the station is lacking, before it has asked for a document.
    quadro2::conclui_documento(kEstacao, r,
                               {"Autenticando doc", 2, true, {ECFIF_ERRO_ARGUMENTO, ECFIF_SEM_CHEQUE}});
    if (r == 0) loga(kLogSaida, "autenticacao()=%d.", r);
  }
  return quadro2::tratado_como_ok("autenticacao", r);
}

// The CMC-7 line from the reply's second character, without blanks, the
// printer's symbols written in the interface's.
std::string converte_cmc7(const char* resposta) {
  // The first character is dropped unseen, and an empty reply is not stepped past. "X<123
  // 4567/89=0^1" gives "<1234567:89<0>1". Each character kept yields exactly one, so the result is
  // never longer than the reply.
  std::string s;
  for (const char* p = resposta[0] != '\0' ? resposta + 1 : resposta; *p != '\0'; ++p) {
    if (*p == ' ') continue;
    s += *p == '/' ? ':' : *p == '=' ? '<' : *p == '^' ? '>' : *p;
  }
  return s;
}

// Expects saida to be non-null, tamanho to be at least 1 and the session to be up; ECFIF_le_cmc7
// sees to all three. The two early returns skip conclui_documento, since no document has been
// asked for yet.
int le_cmc7(char* saida, int tamanho) {
  if (!tem_estacao()) return ECFIF_SEM_CMC7;
  int r = posicao_cheque();
  if (r != 0) return r;
  quadro2::pede_documento();
  Resposta resposta;
  r = quadro2::chama_fornecedor<int(char*)>(kChequeLerMICR, [&](auto f) { return f(resposta.dados()); });
  loga(kLogSaida, "EPSON_Cheque_Ler_MICR(%s)=%d.", resposta.texto(), r);
  // The raw reply is measured, not the converted line, so the copy below always fits with its
  // terminator. The 17-character reply of the tests needs a tamanho of 18, although its converted
  // line has 15 characters. A refusal leaves saida as it was.
  if (r == 0 && resposta.tamanho() >= static_cast<std::size_t>(tamanho)) r = ECFIF_ERRO_ARGUMENTO;
  if (r == 0) {
    yv::copy_text(saida, static_cast<std::size_t>(tamanho), converte_cmc7(resposta.texto()));
    loga(kLogSaida, "le_cmc7(%s,%d)=%d.", saida, tamanho, r);
  }
  quadro2::conclui_documento(kEstacao, r, {"Lendo cod. CMC-7", 3, true, {ECFIF_ERRO_ARGUMENTO, ECFIF_SEM_CMC7}});
  return r;
}

// The cheque's fields for EPSON_Cheque_ImprimirEX.
struct CampoCheque {
  // Plain std::string members rather than const pointers, because the maker's call takes writable
  // char* arguments and these buffers must live until it returns.
  std::string banco, valor, favorecido, cidade, data, texto;
  // Which of the three free texts the caller supplied, reported back through
  // grava_textos_colocados.
  bool colocados[3] = {};
};

int imprime_cheque_ex(CampoCheque& c) {
  loga(kLogEntrada, "EPSON_Cheque_ImprimirEX(%s;%s;%u;%s;%s;%s;%s)...", c.banco.c_str(), c.valor.c_str(),
       static_cast<unsigned>(casas_valor), c.favorecido.c_str(), c.cidade.c_str(), c.data.c_str(), c.texto.c_str());
  int r = quadro2::chama_fornecedor<int(char*, char*, unsigned, char*, char*, char*, char*)>(
      kChequeImprimirEX, [&](auto f) {
        return f(c.banco.data(), c.valor.data(), static_cast<unsigned>(casas_valor), c.favorecido.data(),
                 c.cidade.data(), c.data.data(), c.texto.data());
      });
  loga(kLogFornecedor, "EPSON_Cheque_ImprimirEX()=%d.", r);
  // Recorded whatever the printer answered. A cheque refused earlier, in imprime_cheque, never
  // gets here and keeps the zeros that cheque() set at its start.
  quadro2::grava_textos_colocados(c.colocados[0], c.colocados[1], c.colocados[2]);
  return r;
}

// Checks and converts every field before asking for the document, then leaves the call to
// imprime_cheque_ex. The results go back raw; cheque() decides what the application sees.
int imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
                   const char* texto1, const char* texto2, const char* texto3) {
  if (!tem_estacao()) return ECFIF_SEM_CHEQUE;
  int r = posicao_cheque();
  if (r != 0) return r;
  quadro2::DataCheque d;
  // The tests accept six or eight digits, "150324" or "15032024", and refuse four, seven, dotted
  // and empty dates.
  if (!quadro2::le_data_cheque(data, d)) return ECFIF_ERRO_ARGUMENTO;
  // The currency names are sent before each cheque, and the cheque is not printed if the printer
  // refuses them.
  r = quadro2::chama_fornecedor<int(char*, char*)>(
      kChequeConfigurarMoeda, [](auto f) { return f(EXTENSO_txt_moeda_sing, EXTENSO_txt_moeda_plur); });
  loga(kLogFornecedor, "EPSON_Cheque_Configurar_Moeda(%s,%s)=%d.", EXTENSO_txt_moeda_sing, EXTENSO_txt_moeda_plur, r);
  if (r != 0) return r;
  // The value scaled to the printer's decimals, in its 13-digit field.
  std::string escalado;
  if (valor == nullptr || valor_zero(valor)) return ECFIF_ERRO_ARGUMENTO;
  r = escala_valor(valor, &escalado, false);
  if (r != 0) return r;
  // Leading zeros go first, so that a value padded by the caller is not refused for its length.
  // std::min turns a "not found" into the whole length, which empties an all-zero text instead of
  // erasing by an invalid count.
  escalado.erase(0, std::min(escalado.find_first_not_of('0'), escalado.size()));
  if (escalado.size() > 13) return ECFIF_ERRO_ARGUMENTO;
  // The bank is the number at the start of its text; a text without one,
  // or one past an int, would print another bank's cheque.
  const auto numero_banco = yv::leading_decimal(banco != nullptr ? banco : "", INT_MAX);
  if (!numero_banco) return ECFIF_ERRO_ARGUMENTO;
  CampoCheque c;
  // Going through the number drops leading zeros and any suffix: "033-X" is sent as "33".
  c.banco = std::to_string(numero_banco->value);
  // With three decimals "1234" was scaled to "12340", and eight zeros in front make
  // "0000000012340". The subtraction relies on the length check above.
  c.valor = std::string(13 - escalado.size(), '0') + escalado;
  c.favorecido = normaliza(favorecido, 40);
  c.cidade = normaliza(cidade, 30);
  c.data = d.dia + d.mes + d.ano;
  char texto[41] = "";
  int contados = 0;
  const char* textos[3] = {texto1, texto2, texto3};
  for (int i = 0; i < 3; ++i) {
    // A text counts as placed when it is not null, even if the room left cuts it short.
    c.colocados[i] = textos[i] != nullptr;
    if (textos[i] != nullptr)
      quadro2::ecfaux_copia_ajustando_contando(texto + contados, &contados, textos[i], 40);
  }
  c.texto = texto;
  // For a text of blanks only, "not found" plus one wraps to 0 and the whole text is erased.
  c.texto.erase(c.texto.find_last_not_of(' ') + 1);
  quadro2::pede_documento();
  return imprime_cheque_ex(c);
}

int cheque(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
           const char* texto1, const char* texto2, const char* texto3) {
  loga(kLogEntrada, "imprime_cheque(%s,%s,%s,%s,%s,%s,%s,%s)", texto_log(favorecido), texto_log(cidade),
       texto_log(data), texto_log(banco), texto_log(valor), texto_log(texto1), texto_log(texto2), texto_log(texto3));
  // Cleared before the session is tried, so that no early failure leaves the previous cheque's
  // marks to be read as this one's.
  quadro2::zera_textos_colocados();
  int r = epson_garante_sessao();
  if (r == 0) {
    r = imprime_cheque(favorecido, cidade, data, banco, valor, texto1, texto2, texto3);
    // The 10 feeds straight into how long the call lasts: the tests measure about 15 seconds here,
    // and about 8 for the CMC-7 reading with its 3.
    quadro2::conclui_documento(kEstacao, r, {"ImprimindoCheque", 10, true, {1, ECFIF_ERRO_ARGUMENTO, ECFIF_SEM_CHEQUE}});
    if (r == 0) loga(kLogSaida, "imprime_cheque()=%d.", r);
  }
  return quadro2::tratado_como_ok("imprime_cheque", r);
}

// ---- Barcodes ----

constexpr auxiliares::linha_barscan kTabelaBarscan[] = {
    {5, 20, 1, 0}, {4, 40, 1, 0}, {3, 15, 1, 0}, {2, 13, 1, 1}, {1, 8, 1, 1}, {6, 30, 1, 1},
};

int imprime_codigo(const quadro2::Barscan& b) {
  if (!estado_em({kEstadoVinculado, kEstadoRelatorio})) return QUADRO2_SEM_DOCUMENTO_ABERTO;
  int r = epson_garante_sessao();
  if (r != 0) return r;
  // The line width bounds the code and is known only after a model probe:
  // without one the code would go out empty and be answered as printed.
  if (FPEPSON2_colunas_ecf < 1) {
    RegistroModelo m;
    if ((r = epson_identifica_modelo(m)) != 0) return r;
    if (FPEPSON2_colunas_ecf < 1) return ECFIF_ERRO_ARGUMENTO;
  }
  // From the interface's type to the maker's symbology: type 1 goes out as 3, type 4 as 73, type 6
  // as 5.
  constexpr int kCodigoEpson[] = {0, 3, 2, 4, 73, 6, 5};
  // Type 4 gets the prefix "{B", so "ABC" goes out as "{BABC". Type 6 is coded in pairs of digits,
  // so an odd count gets a leading zero: "12345" becomes "012345".
  std::string texto = b.tipo == 4 ? "{B" : b.tipo == 6 && b.tamanho % 2 != 0 ? "0" : "";
  // The limit counts the caller's characters only; a prefix comes on top of it.
  const int limite = std::min<int>(std::max<int>(FPEPSON2_colunas_ecf, 0), 51);
  for (int i = 0; i < limite && b.codigo[i] != '\0'; ++i)
    texto += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(b.codigo[i])));
  const int simbologia = kCodigoEpson[b.tipo];
  r = quadro2::chama_fornecedor<int(int, int, int, int, int, char*)>(
      kNaoFiscalImprimirCodigoBarras, [&](auto f) { return f(simbologia, b.altura, b.largura, 2, 1, texto.data()); });
  loga(kLogFornecedor, "EPSON_NaoFiscal_Imprimir_Codigo_Barras(%d,%d,%d,2,1,%s)=%d.", simbologia, b.altura, b.largura,
       texto.c_str(), r);
  return r;
}

const quadro2::RegrasBarscan& regras_barscan() {
  // One static object, refilled on each call so that options changed since the last barcode take
  // effect. The reference is good only until the next call. In the tests a width option of 7,
  // outside 2 to 6, is sent as 2.
  static quadro2::RegrasBarscan r;
  r = {kTabelaBarscan, opcoes.tipo_barscan, true, false, 7, 12, opcoes.altura_barscan, 64,
       opcoes.largura_barscan, 2, 6, 2, ECFIF_permite_imprimir_barscanras, epson_dispara_impressao_linhas,
       limpa_pendentes, imprime_codigo};
  return r;
}

// ---- Paper ----

bool documento_aberto() { return estado_em({kEstadoVinculado, kEstadoRelatorio}); }

// Handed to quadro2::espaceja. The tests show that a failed cut does not fail the spacing.
int corta() {
  int r = epson_garante_sessao();
  return r != 0 ? r : chama_sem_argumentos(geracao_scu() ? kScuImpressoraCortarPapel : kImpressoraCortarPapel);
}

// Each C entry below runs its body through this, with the out-of-memory code as the answer for a
// body that could not run.
template <typename F>
int guarda(F&& f) {
  return yv::guard(static_cast<int>(FPEPSON2_SEM_MEMORIA), std::forward<F>(f));
}

}  // namespace

}  // namespace epson2

using epson2::guarda;

extern "C" {

int ECFIF_abre_gaveta(void) { return guarda(epson2::abre_gaveta); }

int ECFIF_autenticacao(const char* texto) { return guarda([&] { return epson2::autenticacao(texto); }); }

int ECFIF_le_cmc7(char* saida, int tamanho) {
  return guarda([&] {
    quadro2::loga(quadro2::kLogEntrada, "le_cmc7()...");
    // These refusals, and a failed session, reach the caller as they are. What the inner le_cmc7
    // refuses, such as a buffer too small for the reply, is tolerated as 0, so a 0 does not prove
    // that saida was written.
    int r = saida == nullptr || tamanho < 1 ? ECFIF_ERRO_ARGUMENTO : epson2::epson_garante_sessao();
    if (r != 0) {
      quadro2::loga(quadro2::kLogSaida, "le_cmc7()=%d.", r);
      return r;
    }
    return quadro2::tratado_como_ok("le_cmc7", epson2::le_cmc7(saida, tamanho));
  });
}

int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3) {
  return guarda([&] { return epson2::cheque(favorecido, cidade, data, banco, valor, texto1, texto2, texto3); });
}

int ECFCHQ_cancela_cheque(void) { return guarda(epson2::cancela_cheque); }

int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* texto) {
  return guarda([&] { return quadro2::imprime_barscanras(epson2::regras_barscan(), tipo, codigo, texto); });
}

int ECFIF_espaceja(int linhas) {
  return guarda([&] {
    // Built on each call so that the cut option is read afresh. Lines go through
    // ECFIF_imprime_linha and so into the pending buffer, which is why the flush and the clearing
    // are passed along. In the tests 0 lines cuts, 2 does not, and with no document open nothing
    // is printed or cut.
    const quadro2::Espacamento e = {epson2::documento_aberto, ECFIF_imprime_linha, epson2::epson_dispara_impressao_linhas,
                                    epson2::limpa_pendentes, epson2::opcoes.desativa_corte_em_documento != 0,
                                    epson2::corta};
    return quadro2::espaceja(e, linhas);
  });
}

}  // extern "C"

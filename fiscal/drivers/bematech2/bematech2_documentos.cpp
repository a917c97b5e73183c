// The Bematech driver's documents besides the fiscal receipt: non-fiscal
// receipts (the indexes the driver keeps itself sent in one call at the
// closing), linked receipts opened from the recorded payments, their reprint
// and second copy, management reports and the pending text lines printed in
// them, each closing recovering what the printer did all the same.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bematech2_chamadas.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;
using quadro2::texto_log;

constexpr int kRepeteC85 = 3, kRepeteCnfVinculado = 12, kRepeteReimpressao = 13, kRepeteSegundaVia = 14,
              kRepeteFimCnf = 15, kRepeteFimCnfVinc = 16, kRepeteFimRelat = 17, kRepeteIniciaCnf = 22,
              kRepeteRegistraEmCnf = 29;

constexpr int kMaxIndiceCnf = 50;
// A kept document's index goes out in the maker's two-digit field.
constexpr unsigned kMaiorIndiceGuardado = 99;
// Extended errors of a closing that the printer carried out all the same,
// and of a linked receipt or report no longer open.
constexpr int kEstendidoFechado = 66, kEstendidoSemDocumento = 101;
// Results of a text call that still printed the lines.
constexpr int kTextoImpresso1 = 1, kTextoImpresso24 = 24;
// The pending lines go out before they would pass this length.
constexpr std::size_t kLimitePendentes = 511;
// The copy handed to the maker's text call.
constexpr std::size_t kTamCopiaPendentes = 613;
constexpr int kSemMemoria = 44;
constexpr char kExpandido = 0x0E;

// Simulated withdrawals and supplies of the older and MFD models.
bool sangria(int indice) { return indice == 29 || indice == 52; }
bool suprimento(int indice) { return indice == 30 || indice == 51; }

const char* ou_nulo(const char* t) { return t != nullptr && t[0] != '\0' ? t : nullptr; }

int ecflocal_imprimindo_pendentes = 0;

void zera_total_pago() { std::memset(ecflocal_d.total_pago, 0, sizeof ecflocal_d.total_pago); }

// The consumer data went on a document: cleared for the next one.
void limpa_cliente() {
  int r = ECFIF_identifica_consumidor(0, nullptr);
  if (r != 0) loga(kLogSaida, "identifica_consumidor()=%d, tratado como OK.", r);
}

// A non-fiscal receipt starts: its value, payments and total begin empty.
void inicia_documento_cnf() {
  std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
  zera_total_pago();
  std::memset(ecflocal_d.pagamentos, 0, sizeof ecflocal_d.pagamentos);
  ecflocal_d.n_pagamentos = 0;
  quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
}

void termina_documento() { quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia()); }

bool modelo_com_estendido() { return !familia_antiga(); }

// ---- Non-fiscal receipts ----

int abre_cnf(const char* cpf, const char* nome, const char* endereco) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  Cliente c = cliente(cpf, nome, endereco);
  if (familia_antiga()) {
    loga(kLogSaida, "inicia_cnf()=%d.", ECFIF_NAO_SUPORTADO);
    return ECFIF_NAO_SUPORTADO;
  }
  std::string tc = c.cpf, tn = c.nome, te = c.endereco;
  const int slot = familia_cv0909() ? kAbreRecebimentoNaoFiscalCV0909 : kAbreRecebimentoNaoFiscalMFD;
  anuncia(slot, {tc, tn, te});
  r = chama_textos(slot, tc, tn, te);
  if (r != 0 && estado_em({kEstadoNaoFiscal})) {
    loga(kLogSaida, "inicia_cnf()=%d, tratado como OK.", r);
    r = 0;
  }
  if (r == 0) {
    limpa_cliente();
    inicia_documento_cnf();
  }
  return r;
}

int inicia_cnf(unsigned indice) {
  loga(kLogEntrada, "inicia_cnf(%u)...", indice);
  // An index no two-digit field holds would be refused only at the closing,
  // after the POS took the document for open.
  if (indice > kMaiorIndiceGuardado) {
    loga(kLogSaida, "inicia_cnf(%u)=%d.", indice, ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_indice_cnf = static_cast<int32_t>(indice);
  quadro2::ecfaux_marca_alterado();
  auto fim = [&](int r) {
    loga(kLogSaida, "inicia_cnf(%u)=%d.", indice, r);
    if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteIniciaCnf;
    return r;
  };
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r != 0) {
    loga(kLogSaida, "inicia_cnf()=%d.", r);
    return fim(r);
  }
  if (ecflocal_cnf_simulado(static_cast<int>(indice)) != 0) {
    limpa_cliente();
    inicia_documento_cnf();
    return fim(0);
  }
  return fim(abre_cnf(ou_nulo(ecflocal_d.cliente_cpf_cnpj), ou_nulo(ecflocal_d.cliente_nome),
                      ou_nulo(ecflocal_d.cliente_endereco)));
}

int efetua_cnf(unsigned indice, const char* valor) {
  if (ecflocal_cnf_simulado(static_cast<int>(indice)) != 0) return 0;
  if (indice > kMaxIndiceCnf || valor == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  if (familia_antiga()) return ECFIF_NAO_SUPORTADO;
  std::string idx = *dois_digitos(static_cast<int>(indice)), v = valor_14(valor);
  const int slot = familia_cv0909() ? kEfetuaRecebimentoNaoFiscalCV0909 : kEfetuaRecebimentoNaoFiscalMFD;
  anuncia(slot, {idx, v});
  r = chama_textos(slot, idx, v);
  if (r == 0) {
    zera_total_pago();
    quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
  }
  return r;
}

// What registra_em_cnf refuses before it keeps anything: a zero value, one
// the maker's field cannot hold whole (it would register another amount), an
// index no two-digit field holds, and no non-fiscal receipt open. 0 when the
// registration can go ahead.
int recusa_registro(unsigned indice, const char* valor) {
  if (zero(valor) || !digitos_cabem(valor, kDigitosValor)) return ECFIF_ERRO_ARGUMENTO;
  const bool simulado = ecflocal_cnf_simulado(static_cast<int>(indice)) != 0;
  if (indice > (simulado ? kMaiorIndiceGuardado : kMaxIndiceCnf)) return ECFIF_ERRO_ARGUMENTO;
  if (quadro2::doc_aberto() != quadro2::kNaoFiscal) return 1;
  return 0;
}

int registra_em_cnf(unsigned indice, const char* valor) {
  loga(kLogEntrada, "registra_em_cnf(%u,%s)...", indice, texto_log(valor));
  // A refused registration leaves the kept index and value, and the repeat
  // of the operation before it, as they were: the closing of a kept
  // withdrawal sends the value kept, which must be one the POS had accepted.
  if (const int recusa = recusa_registro(indice, valor); recusa != 0) {
    loga(kLogSaida, "registra_em_cnf(%u,%s)=%d.", indice, texto_log(valor), recusa);
    return recusa;
  }
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_indice_cnf = static_cast<int32_t>(indice);
  yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
  quadro2::ecfaux_marca_alterado();
  const int r = efetua_cnf(indice, valor);
  loga(kLogSaida, "registra_em_cnf(%u,%s)=%d.", indice, texto_log(valor), r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteRegistraEmCnf;
  return r;
}

// The document the driver kept itself, sent in one call.
int registra_cnf_simulado(int indice, const char* valor, const char* forma, std::string texto) {
  if (zero(valor)) return ECFIF_canc_cupom();
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  std::string v = valor_14(valor), f = sem_brancos_no_fim(forma);
  if (familia_cv0909()) {
    if (indice == 1) return chama_textos(kSuprimentoCV0909, v, texto);
    if (indice == 2) return chama_textos(kSangriaCV0909, v, texto);
    return ECFIF_NAO_SUPORTADO;
  }
  if (sangria(indice)) return chama_textos(kSangria, v);
  if (suprimento(indice)) return chama_textos(kSuprimento, v, f);
  // A kept index from the block: one the field cannot hold is sent nowhere.
  const auto idx = dois_digitos(indice);
  if (!idx) return ECFIF_ERRO_ARGUMENTO;
  std::string i = *idx;
  return chama_textos(kRecebimentoNaoFiscal, i, v, f);
}

// A non-fiscal receipt is over: its promotional lines and value go.
void termina_cnf() {
  quadro2::ecfaux_limpa_linhas(quadro2::linhas_publicit(), quadro2::kLinhasPublicit);
  std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
  termina_documento();
}

int fecha_cnf() {
  std::string texto = mensagem_promocional();
  const int indice = ecflocal_d.rep_indice_cnf;
  if (ecflocal_cnf_simulado(indice) != 0) {
    if (quadro2::doc_aberto() != quadro2::kNaoFiscal) {
      loga(kLogSaida, "fim_cnf_simulado(), tratado como OK.");
      return 0;
    }
    return registra_cnf_simulado(indice, ecflocal_d.rep_valor, ecflocal_d.forma_ultimo_pgto, texto);
  }
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  if (familia_antiga()) return ECFIF_NAO_SUPORTADO;
  return chama_textos(familia_cv0909() ? kFechaRecebimentoNaoFiscalCV0909 : kFechaRecebimentoNaoFiscalMFD, texto);
}

int fim_cnf_inteiro() {
  if (estado_em({kEstadoCupomAberto, kEstadoCupomTotalizado, kEstadoIncoerente})) return ECFIF_fim_venda();
  loga(kLogEntrada, "fim_cnf()...");
  quadro2::ecfaux_codigo_repete = 0;
  // A document the driver kept itself is one call on a printer with no
  // document open: its state says nothing of that call, which is done or
  // still waits here for the repeat.
  const bool simulado =
      quadro2::doc_aberto() == quadro2::kNaoFiscal && ecflocal_cnf_simulado(ecflocal_d.rep_indice_cnf) != 0;
  int r = fecha_cnf();
  bool termina = r == 0;
  if (r != 0) {
    unsigned char estado = 0;
    if (modelo_com_estendido() && ecflocal_ultimo_erro_estendido == kEstendidoFechado) {
      loga(kLogSaida, "fim_cnf()=%d, tratado como OK.", r);
      r = 0;
      termina = true;
    } else if (!simulado && le_estado_do_ecf(&estado) == 0) {
      if (estado == kEstadoNaoFiscal) {
        // Still open on the printer: cancelled, the closing's failure stays.
        termina = ECFIF_canc_cupom() == 0;
      } else if (estado == kEstadoSemMovimento || estado == kEstadoLivre || estado == kEstadoDiaFechado ||
                 estado == kEstadoIncoerente) {
        loga(kLogSaida, "fim_cnf()=%d, tratado como OK.", r);
        r = 0;
        termina = true;
      }
    }
  }
  if (termina) termina_cnf();
  return quadro2::termina("fim_cnf", r, kRepeteFimCnf);
}

// ---- Pending lines ----

// The report's text call of the model kind.
int slot_relatorio() {
  return familia_antiga() ? kRelatorioGerencial : familia_cv0909() ? kUsaRelatorioGerencialCV0909 : kUsaRelatorioGerencialMFD;
}

// The text as the open document takes it: the linked receipt's call first
// when one is open, else the report's; the other when the first fails.
int envia_texto(char* texto) {
  const bool vinculado_primeiro = quadro2::doc_aberto() == quadro2::kVinculado;
  const int slots[2] = {vinculado_primeiro ? kUsaComprovanteNaoFiscalVinculado : slot_relatorio(),
                        vinculado_primeiro ? slot_relatorio() : kUsaComprovanteNaoFiscalVinculado};
  int r = 0;
  for (int slot : slots) {
    r = quadro2::chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(texto); });
    relata(slot, {texto}, r);
    if (r == 0) {
      const int doc = slot == kUsaComprovanteNaoFiscalVinculado ? quadro2::kVinculado : quadro2::kRelatorioGerencial;
      quadro2::define_documento(doc, quadro2::estado_dia());
      break;
    }
  }
  return r;
}

int tolera_impresso(const char* nome, int r) {
  if (r == kTextoImpresso1 || r == kTextoImpresso24) {
    loga(kLogSaida, "%s()=%d, tratado como OK.", nome, r);
    return 0;
  }
  return r;
}

}  // namespace

void esvazia_pendentes() {
  std::memset(ecflocal_d.linhas_pendentes, 0, sizeof ecflocal_d.linhas_pendentes);
  quadro2::ecfaux_marca_alterado();
}

namespace {

// Before a closing or an expanded line: lines that cannot go are dropped,
// so the document can always be closed.
void dispara_ou_descarta() {
  int r = ecflocal_dispara_impressao_linhas();
  if (r != 0) {
    loga(kLogBruto, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    esvazia_pendentes();
  }
}

// Appends up to the column count of characters through the printer's
// filter, and LF when the text ended before it (a full line wraps itself).
void acrescenta(std::string& destino, const char* texto) {
  const char* t = texto != nullptr ? texto : "";
  int n = 0;
  for (; n < FPBEMATECH2_colunas_ecf && t[n] != '\0'; ++n)
    destino += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(t[n])));
  if (n < FPBEMATECH2_colunas_ecf) destino += '\n';
}

int acumula_linha(const char* texto) {
  if (FPBEMATECH2_colunas_ecf < 1) return ECFIF_ERRO_ARGUMENTO;
  const std::size_t tam = texto != nullptr ? std::strlen(texto) : 0;
  if (std::strlen(ecflocal_d.linhas_pendentes) + tam + 2 > kLimitePendentes) {
    int r = ecflocal_dispara_impressao_linhas();
    if (r != 0) return r;
  }
  std::string linhas = ecflocal_d.linhas_pendentes;
  acrescenta(linhas, texto);
  // A send under way (called again from the scheduler) left the lines in place.
  if (linhas.size() >= sizeof ecflocal_d.linhas_pendentes) return ECFIF_ERRO_ARGUMENTO;
  std::memcpy(ecflocal_d.linhas_pendentes, linhas.c_str(), linhas.size() + 1);
  return 0;
}

int imprime_linha_ja(const char* texto) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  std::string linha(1, kExpandido);
  acrescenta(linha, texto);
  return tolera_impresso("imprime_linha", envia_texto(linha.data()));
}

int imprime_linha(const char* texto) {
  int r = acumula_linha(texto);
  loga(kLogBruto, "imprime_linha(%s)=%d.", texto_log(texto), r);
  return r;
}

int imprime_expandido(const char* texto) {
  if (ecflocal_d.linhas_pendentes[0] != '\0') dispara_ou_descarta();
  int r = imprime_linha_ja(texto);
  loga(kLogBruto, "imprime_expandido(%s)=%d.", texto_log(texto), r);
  return r;
}

// ---- Linked receipts ----

// The record's COO as the maker takes it: at most 6 digits, the leading
// zeros dropped; nothing for a COO past them, whose last 6 would link the
// receipt to another.
std::optional<std::string> coo_do_registro(const Pagamento& p) {
  // A block the POS restored need not end the field with a NUL.
  const auto campo = rotinas::com_zeros_a_esquerda(std::string(p.coo, yv::bounded_len(p.coo, sizeof p.coo)).c_str(), 6);
  if (!campo) return std::nullopt;
  return campo->substr(std::min(campo->find_first_not_of('0'), campo->size()));
}

int abre_vinculado_do_registro(const Pagamento& p, const Cliente& c) {
  std::string forma = p.forma, v = valor_14(p.valor);
  const bool com_coo = !familia_cv0909();
  std::optional<std::string> coo = com_coo ? coo_do_registro(p) : std::nullopt;
  if (com_coo && !coo) {
    loga(kLogSaida, "cnf_vinculado():coo[%.*s]?", static_cast<int>(yv::bounded_len(p.coo, sizeof p.coo)), p.coo);
    return ECFIF_RESPOSTA_CURTA;
  }
  if (familia_antiga()) {
    std::string f = sem_brancos_no_fim(forma);
    anuncia(kAbreComprovanteNaoFiscalVinculado, {f, v, *coo});
    return chama_textos(kAbreComprovanteNaoFiscalVinculado, f, v, *coo);
  }
  std::string cpf = c.cpf, nome = c.nome, end = c.endereco;
  if (!familia_cv0909()) {
    anuncia(kAbreComprovanteNaoFiscalVinculadoMFD, {forma, v, *coo, cpf, nome, end});
    return chama_textos(kAbreComprovanteNaoFiscalVinculadoMFD, forma, v, *coo, cpf, nome, end);
  }
  const int posicao = ecflocal_d.n_pagamentos;
  char indice[16];
  std::snprintf(indice, sizeof indice, "%d", static_cast<int>(p.indice));
  loga(kLogEntrada, "Bematech_FI_AbreComprovanteNaoFiscalVinculadoCV0909(%d;%s;%d;%d;%s;%s;%s)...", posicao, indice,
       1, 1, c.cpf, c.nome, c.endereco);
  std::string ccpf = cpf, cnome = nome, cend = end;
  int r = quadro2::chama_fornecedor<int(int, char*, int, int, char*, char*, char*)>(
      kAbreComprovanteNaoFiscalVinculadoCV0909,
      [&](auto f) { return f(posicao, indice, 1, 1, ccpf.data(), cnome.data(), cend.data()); });
  return relata(kAbreComprovanteNaoFiscalVinculadoCV0909,
                {std::to_string(posicao), indice, "1", "1", cpf, nome, end}, r);
}

void descarta_ultimo_registro() {
  --ecflocal_d.n_pagamentos;
  std::memset(&ecflocal_d.pagamentos[ecflocal_d.n_pagamentos], 0, sizeof(Pagamento));
  quadro2::ecfaux_marca_alterado();
}

int abre_cnf_vinculado(const char* cpf, const char* nome, const char* endereco) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  esvazia_pendentes();
  const Cliente c = cliente(cpf, nome, endereco);
  for (;;) {
    if (ecflocal_d.n_pagamentos == 0) return 1;
    // A printer that stopped answering refuses no payment: the records stay
    // for the next try.
    r = ecflocal_garante_sessao();
    if (r != 0) return r;
    r = abre_vinculado_do_registro(ecflocal_d.pagamentos[ecflocal_d.n_pagamentos - 1], c);
    if (r != 0 && r < QUADRO2_VINCULO && estado_em({kEstadoVinculado})) {
      loga(kLogSaida, "cnf_vinculado()=%d, tratado como OK.", r);
      r = 0;
    }
    descarta_ultimo_registro();
    if (r == 0) break;
  }
  limpa_cliente();
  quadro2::define_documento(quadro2::kVinculado, quadro2::kDiaAberto);
  return 0;
}

int cnf_vinculado() {
  loga(kLogEntrada, "cnf_vinculado()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r == 0)
    r = abre_cnf_vinculado(ou_nulo(ecflocal_d.cliente_cpf_cnpj), ou_nulo(ecflocal_d.cliente_nome),
                           ou_nulo(ecflocal_d.cliente_endereco));
  return quadro2::termina("cnf_vinculado", r, kRepeteCnfVinculado);
}

// The closing of a linked receipt or a report, tolerating what says that
// the document is closed already.
int fecha_com_tolerancia(const char* nome, int r) {
  if (r == 0) return 0;
  bool fechado = modelo_com_estendido() && (ecflocal_ultimo_erro_estendido == kEstendidoFechado ||
                                            ecflocal_ultimo_erro_estendido == kEstendidoSemDocumento);
  if (!fechado) fechado = estado_em({kEstadoSemMovimento, kEstadoLivre, kEstadoDiaFechado, kEstadoIncoerente});
  if (!fechado) return r;
  loga(kLogBruto, "%s()=%d, tratado como OK.", nome, r);
  return 0;
}

int fim_relat(bool redireciona);

int fim_cnf_vinc(bool redireciona) {
  if (redireciona && estado_em({kEstadoRelatorio})) return fim_relat(false);
  loga(kLogEntrada, "fim_cnf_vinc()...");
  quadro2::ecfaux_codigo_repete = 0;
  dispara_ou_descarta();
  int r = fecha_com_tolerancia("fim_cnf_vinc", chama_sem_argumentos(kFechaComprovanteNaoFiscalVinculado));
  if (r == 0) termina_documento();
  loga(kLogBruto, "fim_cnf_vinc()=%d.", r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimCnfVinc;
  return r;
}

int fecha_relatorio() {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  if (!familia_cv0909()) return chama_sem_argumentos(kFechaRelatorioGerencial);
  r = quadro2::chama_fornecedor<int(int)>(kFechaRelatorioGerencialCV0909, [](auto f) { return f(1); });
  return relata(kFechaRelatorioGerencialCV0909, {"1"}, r);
}

int fim_relat(bool redireciona) {
  if (redireciona && estado_em({kEstadoVinculado})) return fim_cnf_vinc(false);
  loga(kLogEntrada, "fim_relat()...");
  quadro2::ecfaux_codigo_repete = 0;
  dispara_ou_descarta();
  int r = fecha_com_tolerancia("fim_relat", fecha_relatorio());
  if (r == 0) termina_documento();
  loga(kLogBruto, "fim_relat()=%d.", r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimRelat;
  return r;
}

// The reprint and the second copy of the last linked receipt.
int copia_vinculado(const char* nome, int slot_mfd, int slot_cv0909, int codigo) {
  loga(kLogEntrada, "%s()...", nome);
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r == 0) r = ecflocal_garante_sessao();
  if (r == 0) r = familia_antiga() ? ECFIF_NAO_SUPORTADO : chama_sem_argumentos(familia_cv0909() ? slot_cv0909 : slot_mfd);
  return quadro2::termina(nome, r, codigo);
}

int cnfcd_reimpressao() {
  return copia_vinculado("cnfcd_reimpressao", kReimpressaoNaoFiscalVinculadoMFD, kReimpressaoNaoFiscalVinculadoCV0909,
                         kRepeteReimpressao);
}

int copia_de_cnf_vinculado() {
  loga(kLogEntrada, "copia_de_cnf_vinculado()...");
  int r = cnfcd_reimpressao();
  loga(kLogSaida, "copia_de_cnf_vinculado()=%d.", r);
  return r;
}

// ---- Management reports ----

int tem_relger() {
  loga(kLogEntrada, "tem_relger()...");
  int r = ecflocal_garante_sessao();
  int tem = 0;
  if (r != 0)
    loga(kLogSaida, "tem_relger()=%d, tratado como OK.", r);
  else
    tem = familia_antiga() ? 0 : 1;
  loga(kLogSaida, "tem_relger()=%d.", tem);
  return tem;
}

int c85_abrir_relatorio(int tipo) {
  loga(kLogEntrada, "c85_abrir_relatorio(%d)...", tipo);
  // A type past the 2 digits of the maker's field would open another
  // report: refused before anything is asked of the printer or kept for
  // the repeat.
  const auto campo = dois_digitos(tipo);
  if (!campo) {
    loga(kLogSaida, "c85_abrir_relatorio(%d)=%d", tipo, ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_tipo_relatorio = tipo;
  quadro2::ecfaux_marca_alterado();
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r == 0) r = ecflocal_garante_sessao();
  if (r == 0) {
    esvazia_pendentes();
    if (familia_antiga()) {
      loga(kLogSaida, "c85_abrir_relatorio(%d)=%d.", tipo, ECFIF_NAO_SUPORTADO);
      return ECFIF_NAO_SUPORTADO;
    }
    std::string t = *campo;
    r = chama_textos(familia_cv0909() ? kAbreRelatorioGerencialCV0909 : kAbreRelatorioGerencialMFD, t);
    if (r == 0) quadro2::define_documento(quadro2::kRelatorioGerencial, quadro2::kDiaAberto);
  }
  loga(kLogSaida, "c85_abrir_relatorio(%d)=%d", tipo, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteC85;
  return r;
}

int abre_relatorio_inteiro() {
  loga(kLogEntrada, "abre_relatorio()...");
  int tipo = FPBEMATECH2_tipo_relger;
  int lido = 0;
  if (quadro2::ecfaux_le_numero_de_arquivo("YRELATG.TMP", 2, &lido) != 0) tipo = lido;
  int r = c85_abrir_relatorio(tipo);
  if (r == ECFIF_ERRO_ARGUMENTO) {
    r = c85_abrir_relatorio(FPBEMATECH2_tipo_relger);
    loga(kLogVinculo, "assume padrao: abre_relatorio()=%d.", r);
  }
  loga(kLogSaida, "abre_relatorio()=%d.", r);
  return r;
}

}  // namespace

int fim_cnf() { return fim_cnf_inteiro(); }

int abre_relatorio() { return abre_relatorio_inteiro(); }

int cnfcd_segunda_via() {
  return copia_vinculado("cnfcd_segunda_via", kSegundaViaNaoFiscalVinculadoMFD, kSegundaViaNaoFiscalVinculadoCV0909,
                         kRepeteSegundaVia);
}

int ecflocal_dispara_impressao_linhas() {
  if (ecflocal_imprimindo_pendentes != 0 || ecflocal_d.linhas_pendentes[0] == '\0') return 0;
  std::unique_ptr<char[]> copia(new (std::nothrow) char[kTamCopiaPendentes]);
  if (copia == nullptr) return kSemMemoria;
  yv::copy_text(copia.get(), kTamCopiaPendentes, ecflocal_d.linhas_pendentes);
  ecflocal_imprimindo_pendentes = 1;
  int r = ecflocal_garante_sessao();
  if (r == 0) r = tolera_impresso("dispara_impressao_linhas", envia_texto(copia.get()));
  ecflocal_imprimindo_pendentes = 0;
  if (r == 0) esvazia_pendentes();
  return r;
}

}  // namespace bematech2

using namespace bematech2;

extern "C" {

int ECFIF_inicia_cnf(unsigned indice) {
  return guarda([&] { return inicia_cnf(indice); });
}

int ECFIF_registra_em_cnf(unsigned indice, const char* valor) {
  return guarda([&] { return registra_em_cnf(indice, valor); });
}

int ECFIF_fim_cnf(void) { return guarda(fim_cnf); }

int ECFIF_cnf_vinculado(void) { return guarda(cnf_vinculado); }

int ECFIF_fim_cnf_vinc(void) {
  return guarda([] { return fim_cnf_vinc(true); });
}

int ECFIF_copia_de_cnf_vinculado(void) { return guarda(copia_de_cnf_vinculado); }

int FPBEMATECH2_cnfcd_reimpressao(void) { return guarda(cnfcd_reimpressao); }

int FPBEMATECH2_cnfcd_segunda_via(void) { return guarda(cnfcd_segunda_via); }

int ECFIF_tem_relger(void) { return yv::guard(0, tem_relger); }

int ECFIF_c85_abrir_relatorio(int tipo) {
  return guarda([&] { return c85_abrir_relatorio(tipo); });
}

int ECFIF_abre_relatorio(void) { return guarda(abre_relatorio); }

int ECFIF_fim_relat(void) {
  return guarda([] { return fim_relat(true); });
}

int ECFIF_imprime_linha(const char* texto) {
  return guarda([&] { return imprime_linha(texto); });
}

int ECFIF_imprime_expandido(const char* texto) {
  return guarda([&] { return imprime_expandido(texto); });
}

int ECFIF_inicio_nao_icms(void) {
  loga(kLogEntrada, "inicio_nao_icms()");
  return ECFIF_NAO_SUPORTADO;
}

int ECFIF_consiste_linha(const char* texto) {
  loga(kLogEntrada, "consiste_linha(%s)", texto_log(texto));
  return 0;
}

int ECFIF_linha_marcacao(int n) {
  loga(kLogEntrada, "linha_marcacao(%d)", n);
  return 0;
}

}  // extern "C"

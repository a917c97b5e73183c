// The Daruma driver's documents besides the fiscal receipt: the management
// report, the non-fiscal receipt with withdrawals and supplies made whole at
// its closing, the linked receipt, and the text gathered in the persistent
// block and printed into the open report or linked receipt.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bin.h"
#include "daruma2.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace daruma2 {

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;
using quadro2::termina;
using quadro2::texto_log;

constexpr int kErroArgumento = ECFIF_ERRO_ARGUMENTO;
constexpr int kRepeteRelatorio = 3, kRepeteCnfVinculado = 12, kRepeteReimpressao = 13, kRepeteFimCnf = 15,
              kRepeteFimCnfVinc = 16, kRepeteFimRelat = 17, kRepeteIniciaCnf = 22, kRepeteRegistraCnf = 29;
constexpr int kEstadoSemDocumento = 1, kEstadoLivre = 2, kEstadoNaoFiscal = 4, kEstadoVinculado = 5,
              kEstadoRelatorio = 9;
// Characters of the line buffer before its last LF and NUL.
constexpr std::size_t kMaxLinhas = 618;
constexpr int kLinhasEspaco = 6;

bool sem_documento(int estado) { return estado == kEstadoSemDocumento || estado == kEstadoLivre; }

std::string linhas() { return std::string(ecflocal_d.linhas_texto, strnlen(ecflocal_d.linhas_texto, sizeof ecflocal_d.linhas_texto)); }

// A flush is running (the report it opens must not flush again).
bool disparando = false;

// The text into the open report (opened first on a free printer) or linked
// receipt: 0 with the document kind set, -1 when it was not printed but that
// counts as success (a state that takes no text, the framework's 1 or 24),
// or the failure.
int imprime_texto(const std::string& texto, const char* log_tratado) {
  int r = drm_garante_sessao();
  if (r != 0) return r;
  const int estado = estado_ecf();
  int slot;
  if (estado == kEstadoLivre) {
    if ((r = ECFIF_abre_relatorio()) != 0) return r;
    slot = kRGImprimirTexto;
  } else if (estado == kEstadoVinculado) {
    slot = kCCDImprimirTexto;
  } else if (estado == kEstadoRelatorio) {
    slot = kRGImprimirTexto;
  } else {
    // No document takes the text now: it waits for one.
    loga(kLogSaida, "%s()=%d, tratado como OK.", log_tratado, 1);
    return -1;
  }
  loga(kLogEntrada, "%s(%s)...", nome_funcao(slot), texto.c_str());
  r = chama_textos(slot, {texto.c_str()});
  if (r == 0) {
    ecflocal_d.doc_aberto = slot == kCCDImprimirTexto ? quadro2::kVinculado : quadro2::kRelatorioGerencial;
    quadro2::ecfaux_marca_alterado();
  } else if (r == 1 || r == QUADRO2_SEM_DOCUMENTO_ABERTO) {
    loga(kLogSaida, "%s()=%d, tratado como OK.", log_tratado, r);
    return -1;  // tolerated: the caller keeps what it had
  }
  return r;
}

// Flushes a non-empty buffer; a failure drops it.
void descarrega_tolerando() {
  if (linhas().empty()) return;
  int r = dispara_impressao_linhas();
  if (r != 0) {
    loga(kLogBruto, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    descarta_linhas();
  }
}

// ---- Management report ----

int c85_abrir_relatorio(int tipo) {
  loga(kLogEntrada, "c85_abrir_relatorio(%d)...", tipo);
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_tipo_relatorio = tipo;
  quadro2::ecfaux_marca_alterado();
  int r = drm_garante_sessao();
  if (r == 0) {
    descarta_linhas();
    r = quadro2::chama_fornecedor<int(int)>(kRGAbrirIndice, [&](auto f) { return f(tipo); });
  }
  if (r == 0) {
    ecflocal_d.doc_aberto = quadro2::kRelatorioGerencial;
    quadro2::ecfaux_marca_alterado();
  }
  loga(kLogSaida, "c85_abrir_relatorio(%d)=%d", tipo, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteRelatorio;
  return r;
}

int abre_relatorio() {
  loga(kLogEntrada, "abre_relatorio()...");
  int tipo = FPDARUMA2_tipo_relger;
  int lido = 0;
  if (quadro2::ecfaux_le_numero_de_arquivo("YRELATG.TMP", 2, &lido) != 0) tipo = lido;
  int r = c85_abrir_relatorio(tipo);
  loga(kLogSaida, "abre_relatorio()=%d.", r);
  if (r == kErroArgumento) {
    r = c85_abrir_relatorio(FPDARUMA2_tipo_relger);
    loga(kLogVinculo, "assume padrao: abre_relatorio()=%d.", r);
  }
  return r;
}

// The closing of a report or a linked receipt.
int fecha(const char* nome, int slot, int repete) {
  loga(kLogEntrada, "%s()...", nome);
  quadro2::ecfaux_codigo_repete = 0;
  descarrega_tolerando();
  auto fecha_uma = [&] {
    int r = drm_garante_sessao();
    return r != 0 ? r : chama_sem_argumentos(slot);
  };
  int r = fecha_uma();
  if (tenta_de_novo(r)) r = fecha_uma();
  if (r != 0 && sem_documento(estado_ecf())) {
    loga(kLogBruto, "%s()=%d, tratado como OK.", nome, r);
    r = 0;
  }
  if (r == 0) {
    ecflocal_d.doc_aberto = quadro2::kSemDocumento;
    quadro2::ecfaux_marca_alterado();
  }
  loga(kLogBruto, "%s()=%d.", nome, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = repete;
  return r;
}

int fim_relat() {
  if (estado_ecf() == kEstadoVinculado) return fecha("fim_cnf_vinc", kCCDFechar, kRepeteFimCnfVinc);
  return fecha("fim_relat", kRGFechar, kRepeteFimRelat);
}

int fim_cnf_vinc() {
  if (estado_ecf() == kEstadoRelatorio) return fecha("fim_relat", kRGFechar, kRepeteFimRelat);
  return fecha("fim_cnf_vinc", kCCDFechar, kRepeteFimCnfVinc);
}

// ---- Linked receipt ----

int cnf_vinculado() {
  loga(kLogEntrada, "cnf_vinculado()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = drm_verifica_papel(opcoes.papel);
  if (r == 0) r = drm_garante_sessao();
  if (r == 0) {
    descarta_linhas();
    // Each attempt takes one payment; none left is 1.
    r = 1;
    while (ecflocal_d.n_pagamentos > 0) {
      int t = chama_sem_argumentos(kCCDAbrirPadrao);
      --ecflocal_d.n_pagamentos;
      quadro2::ecfaux_marca_alterado();
      if (t != 0 && estado_ecf() == kEstadoVinculado) {
        loga(kLogSaida, "cnf_vinculado()=%d, tratado como OK.", t);
        t = 0;
      }
      if (t == 0) {
        r = 0;
        break;
      }
    }
  }
  quadro2::define_documento(quadro2::kVinculado, quadro2::kDiaAberto);
  return termina("cnf_vinculado", r, kRepeteCnfVinculado);
}

// ---- Non-fiscal receipt ----

// A non-fiscal receipt starts: nothing of an earlier document is kept.
void cnf_aberto() {
  ECFIF_identifica_consumidor(0, nullptr);
  std::memset(ecflocal_d.rep_valor, 0, sizeof ecflocal_d.rep_valor);
  std::memset(ecflocal_d.soma_documento, 0, sizeof ecflocal_d.soma_documento);
  std::memset(ecflocal_d.pagamentos, 0, sizeof ecflocal_d.pagamentos);
  ecflocal_d.n_pagamentos = 0;
  quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
}

int inicia_cnf(unsigned indice) {
  loga(kLogEntrada, "inicia_cnf(%u)...", indice);
  // The operations are those ECFIF_registra_em_cnf takes (0 to 20): another
  // index would be kept for the closing and the repeat as if it were one.
  if (indice >= 21) {
    loga(kLogSaida, "inicia_cnf(%u)=%d.", indice, kErroArgumento);
    return kErroArgumento;
  }
  quadro2::ecfaux_codigo_repete = 0;
  ecflocal_d.rep_indice_cnf = static_cast<int32_t>(indice);
  quadro2::ecfaux_marca_alterado();
  int r = 0;
  if (indice != 1 && indice != 2) {
    r = drm_garante_sessao();
    if (r == 0) {
      const char* cpf = ecflocal_d.cliente_cpf_cnpj;
      const char* nome = ecflocal_d.cliente_nome;
      const char* endereco = ecflocal_d.cliente_endereco;
      char c[21], n[31], e[80];
      quadro2::ecfaux_formata_dados_cliente(c, n, e, cpf[0] != '\0' ? cpf : nullptr, nome[0] != '\0' ? nome : nullptr,
                                            endereco[0] != '\0' ? endereco : nullptr);
      if (cpf[0] != '\0') {
        loga(kLogEntrada, "iCNFAbrir_ECF_Daruma(%s;%s;%s)...", c, n, e);
        r = chama_textos(kCNFAbrir, {c, n, e});
      } else {
        r = chama_sem_argumentos(kCNFAbrirPadrao);
      }
      if (r != 0 && estado_ecf() == kEstadoNaoFiscal) {
        loga(kLogSaida, "inicia_cnf()=%d, tratado como OK.", r);
        r = 0;
      }
    }
  }
  if (r == 0) cnf_aberto();
  loga(kLogSaida, "inicia_cnf(%u)=%d.", indice, r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteIniciaCnf;
  return r;
}

// The withdrawal's or supply's sum as the framework's value field takes it:
// in cents with 2 value decimals, times 10 with 3 (by drm_casas_valor
// alone); 1 for other decimals, 2 for a sum the field cannot hold.
int soma_escalada(const BIN8& soma, std::string& digitos) {
  if (drm_casas_valor == 0) drm_le_config_valores();
  if (drm_casas_valor != 2 && drm_casas_valor != 3) return 1;
  char t[32];
  digitos = _8toa(t, &soma);
  if (drm_casas_valor == 3 && digitos != "0") digitos += '0';
  return digitos.size() > 10 ? kErroArgumento : 0;
}

BIN8 soma_do_documento() {
  BIN8 soma;
  std::memcpy(&soma, ecflocal_d.soma_documento, sizeof soma);
  return soma;
}

// The amount is the framework's at the closing: a value or a sum its field
// cannot hold is refused now, and the sum stays as it was.
int soma_a_sangria(const char* valor) {
  BIN8 soma = soma_do_documento(), v;
  char t[32];
  // The field holds 10 digits: a longer value, or a sum past them already
  // (a damaged block), never fits, and the sum stays far inside 64 bits.
  if (std::strlen(valor) > 10 || std::string(valor).find_first_not_of("0123456789") != std::string::npos ||
      std::strlen(_8toa(t, &soma)) > 10)
    return kErroArgumento;
  _ato8(&v, valor);
  _8soma(&soma, &soma, &v);
  std::string digitos;
  int r = soma_escalada(soma, digitos);
  if (r != 0) return r;
  std::memcpy(ecflocal_d.soma_documento, &soma, sizeof soma);
  return 0;
}

int registra_em_cnf(unsigned indice, const char* valor) {
  valor = ou_vazio(valor);
  loga(kLogEntrada, "registra_em_cnf(%u,%s)...", indice, valor);
  // The operation and value kept for the closing and ECFIF_repete change only
  // for a call that is not refused: a refused index would turn a withdrawal
  // into another receipt at its closing.
  auto recusa = [](int r) {
    loga(kLogSaida, "registra_em_cnf()=%d.", r);
    return r;
  };
  auto guarda = [&] {
    quadro2::ecfaux_codigo_repete = 0;
    ecflocal_d.rep_indice_cnf = static_cast<int32_t>(indice);
    yv::copy_text(ecflocal_d.rep_valor, sizeof ecflocal_d.rep_valor, valor);
    quadro2::ecfaux_marca_alterado();
  };
  int r = 0;
  if (valor_zero(valor) || indice >= 21) return recusa(kErroArgumento);
  if (ecflocal_d.doc_aberto != quadro2::kNaoFiscal) {
    guarda();
    r = 1;
  } else if (indice == 1 || indice == 2) {
    if ((r = soma_a_sangria(valor)) == kErroArgumento) return recusa(r);
    guarda();
    if (r == 0) {
      loga(kLogSaida, "registra_em_cnf(), tratado como OK.");
      quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
    }
  } else {
    std::string d;
    int casas = 2;
    r = escala_valor(valor, true, d, casas);
    if (r == 0 && d.size() > 10) r = kErroArgumento;
    if (r == kErroArgumento) return recusa(r);
    guarda();
    if (r == 0) r = drm_garante_sessao();
    if (r == 0) {
      char i[16];
      std::snprintf(i, sizeof i, "%u", indice);
      const std::string campo = campo_valor(d, 11, casas);
      loga(kLogEntrada, "iCNFReceberSemDesc_ECF_Daruma(%s;%s)...", i, campo.c_str());
      r = chama_textos(kCNFReceberSemDesc, {i, campo.c_str()});
    }
    if (r == 0) {
      std::memset(ecflocal_d.soma_documento, 0, sizeof ecflocal_d.soma_documento);
      quadro2::define_documento(quadro2::kNaoFiscal, quadro2::kDiaAberto);
    }
  }
  return termina("registra_em_cnf", r, kRepeteRegistraCnf);
}

// The withdrawal or supply made whole: the document sum with the value
// decimals of the printer.
int sangria_ou_suprimento(unsigned indice, const std::string& mensagem) {
  std::string d;
  int r = soma_escalada(soma_do_documento(), d);
  if (r != 0) return r;
  r = drm_garante_sessao();
  if (r != 0) return r;
  const std::string campo = campo_valor(d, 11, drm_casas_valor);
  return chama_textos(indice == 1 ? kSangria : kSuprimento, {campo.c_str(), mensagem.c_str()});
}

int fim_cnf() {
  const int estado = estado_ecf();
  if (estado == 3 || estado == 6 || estado == 7) return ECFIF_fim_venda();
  loga(kLogEntrada, "fim_cnf()...");
  quadro2::ecfaux_codigo_repete = 0;
  const std::string mensagem = mensagem_promocional();
  const unsigned indice = static_cast<unsigned>(ecflocal_d.rep_indice_cnf);
  auto encerra = [&] {
    int r = drm_garante_sessao();
    if (r != 0) return r;
    return mensagem.empty() ? chama_sem_argumentos(kCNFEncerrarPadrao) : chama_textos(kCNFEncerrar, {mensagem.c_str()});
  };
  int r;
  if (indice == 1 || indice == 2) {
    BIN8 zero;
    _ato8(&zero, "0");
    const BIN8 soma = soma_do_documento();
    if (ecflocal_d.doc_aberto != quadro2::kNaoFiscal) {
      loga(kLogSaida, "fim_cnf_simulado(), tratado como OK.");
      r = 0;
    } else if (valor_zero(ecflocal_d.rep_valor) || _8compara(&soma, &zero) == 0) {
      // Nothing registered (every registration refused) is a withdrawal of
      // zero: cancelled, never printed as 0,00.
      r = ECFIF_canc_cupom();
      loga(kLogSaida, "fim_cnf()=%d.", r);
      if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimCnf;
      return r;
    } else {
      // The printer has no document of it: neither its state nor a closing
      // or cancellation of a receipt applies. The withdrawal is printed, or
      // its failure answered with the sum kept for the repeat.
      r = sangria_ou_suprimento(indice, mensagem);
      if (r == 0) documento_encerrado();
      loga(kLogSaida, "fim_cnf()=%d.", r);
      if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimCnf;
      return r;
    }
  } else {
    r = encerra();
  }
  if (tenta_de_novo(r)) r = encerra();
  bool encerrado = r == 0;
  if (r != 0) {
    const int depois = estado_ecf();
    if (sem_documento(depois)) {
      loga(kLogSaida, "fim_cnf()=%d, tratado como OK.", r);
      r = 0;
      encerrado = true;
    } else if (depois == kEstadoNaoFiscal && ECFIF_canc_cupom() == 0) {
      encerrado = true;
    }
  }
  if (encerrado) documento_encerrado();
  loga(kLogSaida, "fim_cnf()=%d.", r);
  if (r != 0) quadro2::ecfaux_codigo_repete = kRepeteFimCnf;
  return r;
}

// ---- Text ----

int guarda_linha_texto(const char* texto) {
  const int colunas = FPDARUMA2_colunas_ecf;
  if (colunas < 1) return kErroArgumento;
  texto = ou_vazio(texto);
  if (linhas().size() + std::strlen(texto) + 2 > kMaxLinhas) {
    if (dispara_impressao_linhas() != 0) return QUADRO2_SEM_DOCUMENTO_ABERTO;
  }
  std::string l = linhas();
  for (int n = 0; texto[n] != '\0' && n < colunas && l.size() < kMaxLinhas; ++n)
    l += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(texto[n])));
  l += '\n';
  yv::copy_text(ecflocal_d.linhas_texto, sizeof ecflocal_d.linhas_texto, l);
  quadro2::ecfaux_marca_alterado();
  return 0;
}

int imprime_linha_imediata(int modo, const char* texto) {
  const int colunas = FPDARUMA2_colunas_ecf;
  if (colunas < 1) return kErroArgumento;
  texto = ou_vazio(texto);
  std::string l = modo == 1 ? "<e>" : "";
  int n = 0;
  const char* p = texto;
  for (; *p != '\0' && n < colunas; ++p) {
    l += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
    ++n;
    if (modo == 2) {
      l += ' ';
      ++n;
    }
  }
  if (*p == '\0') {
    if (modo == 1) l += "</e>";
    l += '\n';
  }
  int r = imprime_texto(l, "imprime_linha");
  return r < 0 ? 0 : r;
}

int imprime_expandido(const char* texto) {
  descarrega_tolerando();
  const int modo = estado_ecf() == kEstadoVinculado ? 2 : 1;
  int r = imprime_linha_imediata(modo, texto);
  loga(kLogBruto, "imprime_expandido(%s)=%d.", texto_log(texto), r);
  return r;
}

int espaceja(int n) {
  loga(kLogEntrada, "espaceja(%d)...", n);
  const int estado = estado_ecf();
  if (estado != kEstadoVinculado && estado != kEstadoRelatorio) {
    loga(kLogSaida, "espaceja(%d), tratado como OK.", n);
    return 0;
  }
  int r = 0;
  const int linhas_brancas = n < 1 ? kLinhasEspaco : n;
  for (int i = 0; i < linhas_brancas && r == 0; ++i) r = ECFIF_imprime_linha("");
  if (n < 1 && r == 0) {
    descarrega_tolerando();
    if (drm_guilhotina == 1) {
      int c = drm_garante_sessao();
      if (c == 0) c = chama_textos(kAcionarGuilhotina, {"1"});
      if (c != 0) loga(kLogBruto, "aciona_guilhotina()=%d, tratado como OK.", c);
    }
  }
  loga(kLogSaida, "espaceja(%d)=%d.", n, r);
  return r;
}

int copia_de_cnf_vinculado(const char* nome, bool repete) {
  loga(kLogEntrada, "%s()...", nome);
  if (repete) quadro2::ecfaux_codigo_repete = 0;
  int r = FPDARUMA2_cnfcd_segunda_via();
  loga(kLogSaida, "%s()=%d.", nome, r);
  if (repete && r != 0) quadro2::ecfaux_codigo_repete = kRepeteReimpressao;
  return r;
}

}  // namespace

bool drm_cnf_eh_sangria_ou_suprimento() {
  const int32_t i = ecflocal_d.rep_indice_cnf;
  return ecflocal_d.doc_aberto == quadro2::kNaoFiscal && (i == 1 || i == 2);
}

int dispara_impressao_linhas() {
  if (disparando || linhas().empty()) return 0;
  struct Disparo {
    Disparo() { disparando = true; }
    ~Disparo() { disparando = false; }
  } disparo;
  const std::string texto = linhas();
  int r = imprime_texto(texto, "dispara_impressao_linhas");
  if (r < 0) return 0;
  if (r == 0) descarta_linhas();
  return r;
}

void descarta_linhas() {
  std::memset(ecflocal_d.linhas_texto, 0, sizeof ecflocal_d.linhas_texto);
  quadro2::ecfaux_marca_alterado();
}

}  // namespace daruma2

namespace {
constexpr int kFalhaInterna = FPDARUMA2_SEM_MEMORIA;
}

extern "C" {

int ECFIF_abre_relatorio(void) { return yv::guard(kFalhaInterna, daruma2::abre_relatorio); }

int ECFIF_c85_abrir_relatorio(int tipo) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::c85_abrir_relatorio(tipo); });
}

int ECFIF_fim_relat(void) { return yv::guard(kFalhaInterna, daruma2::fim_relat); }

int ECFIF_tem_relger(void) {
  quadro2::loga(quadro2::kLogSaida, "tem_relger()=%d.", 1);
  return 1;
}

int ECFIF_inicia_cnf(unsigned indice) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::inicia_cnf(indice); });
}

int ECFIF_registra_em_cnf(unsigned indice, const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::registra_em_cnf(indice, valor); });
}

int ECFIF_fim_cnf(void) { return yv::guard(kFalhaInterna, daruma2::fim_cnf); }

int ECFIF_cnf_vinculado(void) { return yv::guard(kFalhaInterna, daruma2::cnf_vinculado); }

int ECFIF_fim_cnf_vinc(void) { return yv::guard(kFalhaInterna, daruma2::fim_cnf_vinc); }

int ECFIF_copia_de_cnf_vinculado(void) {
  return yv::guard(kFalhaInterna, [] { return daruma2::copia_de_cnf_vinculado("copia_de_cnf_vinculado", false); });
}

int FPDARUMA2_cnfcd_reimpressao(void) {
  return yv::guard(kFalhaInterna, [] { return daruma2::copia_de_cnf_vinculado("cnfcd_reimpressao", true); });
}

int ECFIF_imprime_linha(const char* texto) {
  return yv::guard(kFalhaInterna, [&] {
    int r = daruma2::guarda_linha_texto(texto);
    quadro2::loga(quadro2::kLogBruto, "imprime_linha(%s)=%d.", quadro2::texto_log(texto), r);
    return r;
  });
}

int ECFIF_imprime_expandido(const char* texto) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::imprime_expandido(texto); });
}

int ECFIF_espaceja(int linhas) {
  return yv::guard(kFalhaInterna, [&] { return daruma2::espaceja(linhas); });
}

int ECFIF_linha_marcacao(int n) {
  quadro2::loga(quadro2::kLogEntrada, "linha_marcacao(%d)", n);
  return 0;
}

int ECFIF_consiste_linha(const char* texto) {
  quadro2::loga(quadro2::kLogEntrada, "consiste_linha(%s)", quadro2::texto_log(texto));
  return 0;
}

int ECFIF_inicio_nao_icms(void) {
  quadro2::loga(quadro2::kLogEntrada, "inicio_nao_icms()...");
  quadro2::loga(quadro2::kLogSaida, "inicio_nao_icms()=%d.", ECFIF_NAO_SUPORTADO);
  return ECFIF_NAO_SUPORTADO;
}

// Entries of the interface this printer has nothing behind: logged, 0.
int ECFIF_mf_estat(void) {
  quadro2::loga(quadro2::kLogEntrada, "mf_estat()");
  return 0;
}
int ECFIF_sensores_ok(void) {
  quadro2::loga(quadro2::kLogEntrada, "sensores_ok()");
  return 0;
}
int ECFIF_tem_doc_autent(void) {
  quadro2::loga(quadro2::kLogEntrada, "tem_doc_autent()");
  return 0;
}

int ECFIF_mf_em_disco(void*, void*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_em_disco_por_data(void*, void*, const char*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_em_disco_por_reducao(void*, void*, const char*, int) { return ECFIF_NAO_SUPORTADO; }

}  // extern "C"

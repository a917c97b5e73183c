// The Bematech driver's registers of the electronic fiscal file: the
// session's block for each model group (the printer's identity and the
// non-fiscal and payment tables, read once per session) and the builders
// of E06, E07, E08, E10, E11, E17 and E18 over the frames' register lines.
// A counter, total, date or version the printer answers short, with other
// characters or past its field refuses its line (15), never cut to its
// first or last digits or zero-filled.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "bematech2.hpp"
#include "bematech2_chamadas.hpp"
#include "ecfaux_atocotepe.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace bematech2 {

namespace {

using ecfaux::LinhaAtoCotepe;
using quadro2::kLogFornecedor;
using quadro2::loga;

enum SlotRegistro : int {
  kContadorFitaDetalheMFD = 45,
  kNumeroSerieMemoriaMFD = 113,
  kSimboloMoeda = 139,
  kVerificaFormasPagamentoCV0909 = 160,
  kVerificaRecebimentoNaoFiscal = 162,
  kVerificaRecebimentoNaoFiscalMFD = 163,
  kVerificaRecebimentoNaoFiscalCV0909 = 165,
};

// The block: the identity, then the area of the model group. Its size tells
// the group.
struct __attribute__((packed)) Identidade {
  uint8_t carregado;
  char serie[21], marca[16], modelo[21], tipo[8], usuario[3], crz_seguinte[7];
};
struct __attribute__((packed)) BlocoAntigo {
  Identidade id;
  char nao_fiscais[2200];
  char formas[3016];
};
struct __attribute__((packed)) BlocoMfd {
  Identidade id;
  char nao_fiscais[1700];
  char formas[920];
  unsigned char total_troco[8];
};
struct __attribute__((packed)) BlocoCv0909 {
  Identidade id;
  char nomes_nf[600];
  char valores_nf[601];
  char formas[441];
  char nome_forma[17];
  uint32_t n_formas;
  unsigned char total_troco[8];
};
static_assert(sizeof(BlocoAntigo) == 5293 && sizeof(BlocoMfd) == 2705 && sizeof(BlocoCv0909) == 1748);

constexpr uint8_t kIdentidadeLida = 1, kNaoFiscaisLidos = 2, kFormasLidas = 4;

std::size_t tamanho_do_bloco() {
  return familia_antiga() ? sizeof(BlocoAntigo) : familia_cv0909() ? sizeof(BlocoCv0909) : sizeof(BlocoMfd);
}

// One answer of the maker's library, read into the driver's own buffer.
struct Texto {
  char t[kTamResposta] = {};
  // The first n characters (fewer where the answer ends).
  std::string ate(std::size_t n) const { return std::string(t, strnlen(t, n)); }
  // The answer as a number: digits, blanks around them allowed; nothing
  // for any other answer.
  std::optional<uint64_t> numero(uint64_t maximo) const { return yv::decimal_value(ate(kTamResposta - 1), maximo); }
};

int le(int slot, Texto& r) { return le_texto(slot, r.t); }

std::string sem_zeros(std::string t) {
  t.erase(0, t.find_first_not_of('0') == std::string::npos ? t.size() : t.find_first_not_of('0'));
  return t;
}

// An answer copied into a block area, ended within it.
void copia_para(char* area, std::size_t tamanho, const Texto& r) {
  const std::size_t n = strnlen(r.t, tamanho - 1);
  std::memcpy(area, r.t, n);
  area[n] = '\0';
}

// n characters of an area from ini (fewer at its end or its text's end).
std::string trecho(const char* area, std::size_t tamanho, std::size_t ini, std::size_t n) {
  if (ini >= tamanho) return "";
  return std::string(area + ini, strnlen(area + ini, std::min(n, tamanho - ini)));
}

void copia(char* destino, std::size_t tamanho, const std::string& t) { yv::copy_text(destino, tamanho, t); }

int le_identificacao(Identidade& id) {
  if ((id.carregado & kIdentidadeLida) != 0) return 0;
  Texto serie;
  int r = le(familia_antiga() ? kNumeroSerie : familia_cv0909() ? kNumeroSerieCV0909 : kNumeroSerieMFD, serie);
  if (r != 0) return r;
  copia(id.serie, sizeof id.serie, sem_zeros(serie.ate(familia_antiga() ? 15 : 20)));
  if (familia_antiga()) {
    const bool ibm = ecflocal_familia == 5;
    copia(id.marca, sizeof id.marca, ibm ? "IBM" : "BEMATECH");
    copia(id.modelo, sizeof id.modelo, ibm ? "4679-3B4" : ecflocal_familia == 3 ? "MP-40 FI" : "MP-20 FI");
    copia(id.tipo, sizeof id.tipo, "ECF-IF");
  } else if (familia_cv0909()) {
    copia(id.marca, sizeof id.marca, "BEMATECH");
    copia(id.modelo, sizeof id.modelo, ecflocal_familia == 11 ? "MP-4200 TH FI II" : "MP-4200 TH FI");
    copia(id.tipo, sizeof id.tipo, "ECF-IF");
  } else {
    Texto marca, modelo, tipo;
    r = quadro2::chama_fornecedor<int(char*, char*, char*)>(
        kMarcaModeloTipoImpressoraMFD, [&](auto f) { return f(marca.t, modelo.t, tipo.t); });
    loga(kLogFornecedor, "Bematech_FI_MarcaModeloTipoImpressoraMFD(%s,%s,%s)=%d.", marca.t, modelo.t, tipo.t, r);
    if (r != 0) return r;
    copia(id.marca, sizeof id.marca, marca.ate(15));
    copia(id.modelo, sizeof id.modelo, modelo.ate(20));
    copia(id.tipo, sizeof id.tipo, tipo.ate(7));
  }
  // The owner count fills a 2-digit field and the reduction count gives the
  // next one: an answer that is no such number is the printer's failure,
  // not the number of its first characters.
  Texto usuario, reducoes;
  if ((r = le(kNumeroSubstituicoesProprietario, usuario)) != 0) return r;
  const auto donos = usuario.numero(99);
  if (!donos) return ECFIF_RESPOSTA_CURTA;
  copia(id.usuario, sizeof id.usuario, std::to_string(*donos));
  if ((r = le(kNumeroReducoes, reducoes)) != 0) return r;
  const long seguinte = ecfaux::ecfaux_reducao_seguinte(std::string_view(reducoes.t), 1000000);
  if (seguinte < 0) return ECFIF_RESPOSTA_CURTA;
  copia(id.crz_seguinte, sizeof id.crz_seguinte, std::to_string(seguinte));
  id.carregado |= kIdentidadeLida;
  return 0;
}

// A counter or total answer into its number field: the answer whole, its
// value fitting; an answer empty or of blanks only is none.
void contador(LinhaAtoCotepe& l, const Texto& t, int largura) { l.N_lido(t.t, largura); }

// The first step of every builder: the type, the identity and the head.
int comeca(LinhaAtoCotepe& l, Identidade& id, const char* registro) {
  int r = le_identificacao(id);
  if (r == 0) l.cabecalho(registro, id.serie, nullptr, id.modelo);
  return r;
}

int cnpj(LinhaAtoCotepe& l) {
  Texto c, ie;
  int r;
  if (familia_antiga()) {
    r = quadro2::chama_fornecedor<int(char*, char*)>(kCGC_IE, [&](auto f) { return f(c.t, ie.t); });
    loga(kLogFornecedor, "Bematech_FI_CGC_IE(%s,%s)=%d.", c.t, ie.t, r);
  } else {
    r = le(kCNPJMFD, c);
  }
  if (r == 0) l.cnpj(c.t, familia_antiga() ? 18 : 20, true);
  return r;
}

const char* data_do_software() { return familia_antiga() ? "20011125" : familia_cv0909() ? "20100715" : "20091125"; }
constexpr const char* kHoraDoSoftware = "090807";

int e06(Identidade& id, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, id, registro);
  if (r == 0) r = cnpj(l);
  Texto simbolo;
  if (r == 0) r = le(kSimboloMoeda, simbolo);
  if (r != 0) return r;
  l.T(data_do_software(), 8);
  l.T(kHoraDoSoftware, 6);
  std::string s = simbolo.ate(2);
  l.T(s.substr(std::min(s.find_first_not_of(' '), s.size())).c_str(), 4);
  return l.grava(registro, arquivo);
}

int e07(Identidade& id, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, id, registro);
  Texto v;
  if (r == 0)
    r = le(familia_antiga() ? kVersaoFirmware : familia_cv0909() ? kVersaoFirmwareCV0909 : kVersaoFirmwareMFD, v);
  if (r != 0) return r;
  const std::size_t digitos = familia_antiga() ? 4 : 6;
  const std::string d = v.ate(kTamResposta - 1);
  std::string versao;
  for (std::size_t i = 0; i < d.size(); i += 2) versao += (i > 0 ? "." : "") + d.substr(i, 2);
  if (ecfaux::ecfaux_digitos_exatos(d, digitos))
    l.T(versao.c_str(), 10);
  else
    l.recusa(d);
  l.T(data_do_software(), 8);
  return l.grava(registro, arquivo);
}

int e08(Identidade& id, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, id, registro);
  if (r == 0) r = cnpj(l);
  Texto serie;
  if (r == 0) r = le(kNumeroSerieMemoriaMFD, serie);
  if (r != 0) return r;
  l.T(serie.t, 20);
  return l.grava(registro, arquivo);
}

int e10(Identidade& id, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, id, registro);
  Texto fita;
  if (r == 0) r = le(kContadorFitaDetalheMFD, fita);
  if (r != 0) return r;
  contador(l, fita, 6);
  l.T(nullptr, 8);
  l.N(nullptr, 6);
  l.N(nullptr, 6);
  if ((r = cnpj(l)) != 0) return r;
  return l.grava(registro, arquivo);
}

int e11(Identidade& id, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, id, registro);
  if (r != 0) return r;
  const bool antiga = familia_antiga(), cv0909 = familia_cv0909();
  Texto cro, coo, gnf, ccf, grg, fita, gt, data, hora;
  if ((r = le(kNumeroIntervencoes, cro)) != 0) return r;
  if ((r = le(cv0909 ? kNumeroCupomCV0909 : kNumeroCupom, coo)) != 0) return r;
  if ((r = le(cv0909 ? kNumeroOperacoesNaoFiscaisCV0909 : kNumeroOperacoesNaoFiscais, gnf)) != 0) return r;
  if ((r = le(antiga ? kContadorCupomFiscal : kContadorCupomFiscalMFD, ccf)) != 0) return r;
  if (!antiga && (r = le(kContadorRelatoriosGerenciaisMFD, grg)) != 0) return r;
  if (!antiga && (r = le(kContadorFitaDetalheMFD, fita)) != 0) return r;
  if ((r = le(kGrandeTotal, gt)) != 0) return r;
  r = quadro2::chama_fornecedor<int(char*, char*)>(kDataHoraImpressora, [&](auto f) { return f(data.t, hora.t); });
  loga(kLogFornecedor, "Bematech_FI_DataHoraImpressora(%s,%s)=%d.", data.t, hora.t, r);
  if (r != 0) return r;
  // Each counter is the answer whole (the CV0909 ones come with up to 9
  // digits): its value must fit the 6 digits of the field.
  l.N(id.crz_seguinte, 6);
  contador(l, cro, 6);
  contador(l, coo, 6);
  contador(l, gnf, 6);
  contador(l, ccf, 6);
  l.N(nullptr, 6);
  l.N(nullptr, 6);
  if (antiga)
    l.N(nullptr, 6);
  else
    contador(l, grg, 6);
  l.N(nullptr, 6);
  if (antiga)
    l.N(nullptr, 6);
  else
    contador(l, fita, 6);
  contador(l, gt, 18);
  const std::string d = data.ate(kTamResposta - 1);
  if (ecfaux::ecfaux_digitos_exatos(d, 6))
    l.D("20" + d.substr(4, 2) + d.substr(2, 2) + d.substr(0, 2), 8);
  else
    l.recusa(d);
  l.D(hora.ate(kTamResposta - 1), 6);
  return l.grava(registro, arquivo);
}

// One line of E17 or E18. `exatos`: the value is a slice of a table of
// that many digits; 0: a field read whole.
int linha_de_total(Identidade& id, const char* registro, const char* arquivo, const std::string& nome,
                   const std::string& valor, std::size_t exatos = 0) {
  LinhaAtoCotepe l;
  l.cabecalho(registro, id.serie, nullptr, id.modelo);
  l.N(id.usuario, 2);
  l.N(id.crz_seguinte, 6);
  l.T(nome.c_str(), 15);
  if (exatos > 0)
    l.N(valor, exatos, 13);
  else
    l.N(valor.c_str(), 13);
  return l.grava(registro, arquivo);
}

bool programada(const std::string& entrada, std::size_t a) {
  return entrada.size() > a + 1 && entrada[a] != ' ' && entrada[a + 1] != ' ';
}

// A table of fixed-width entries of a block area: the name's and the
// value's places.
struct Tabela {
  const char* area;
  std::size_t tamanho, largura, entradas, nome, valor, tam_valor;
};

int linhas_da_tabela(Identidade& id, const char* registro, const char* arquivo, const Tabela& t) {
  for (std::size_t k = 0; k < t.entradas; ++k) {
    const std::string e = trecho(t.area, t.tamanho, k * t.largura, t.largura);
    if (!programada(e, t.nome)) continue;
    int r = linha_de_total(id, registro, arquivo, e.substr(t.nome), trecho(e.c_str(), e.size(), t.valor, t.tam_valor),
                           t.tam_valor);
    if (r != 0) return r;
  }
  return 0;
}

template <std::size_t N>
int le_area(int slot, char (&area)[N]) {
  Texto r;
  int c = le(slot, r);
  if (c == 0) copia_para(area, N, r);
  return c;
}

int le_nao_fiscais(void* bloco) {
  Identidade& id = *static_cast<Identidade*>(bloco);
  if ((id.carregado & kNaoFiscaisLidos) != 0) return 0;
  int r;
  if (familia_antiga()) {
    r = le_area(kVerificaRecebimentoNaoFiscal, static_cast<BlocoAntigo*>(bloco)->nao_fiscais);
  } else if (familia_cv0909()) {
    auto* b = static_cast<BlocoCv0909*>(bloco);
    r = le_area(kVerificaTotalizadoresNaoFiscaisCV0909, b->nomes_nf);
    if (r == 0) r = le_area(kVerificaRecebimentoNaoFiscalCV0909, b->valores_nf);
  } else {
    r = le_area(kVerificaRecebimentoNaoFiscalMFD, static_cast<BlocoMfd*>(bloco)->nao_fiscais);
  }
  if (r == 0) id.carregado |= kNaoFiscaisLidos;
  return r;
}

int le_formas(void* bloco) {
  Identidade& id = *static_cast<Identidade*>(bloco);
  if ((id.carregado & kFormasLidas) != 0) return 0;
  int r;
  if (familia_antiga()) {
    r = le_area(kVerificaFormasPagamento, static_cast<BlocoAntigo*>(bloco)->formas);
  } else if (familia_cv0909()) {
    auto* b = static_cast<BlocoCv0909*>(bloco);
    b->n_formas = 0;
    r = le_area(kVerificaFormasPagamentoCV0909, b->formas);
    if (r == 0) b->n_formas = static_cast<uint32_t>(std::strlen(b->formas) / 21 + 1);
  } else {
    r = le_area(kVerificaFormasPagamentoMFD, static_cast<BlocoMfd*>(bloco)->formas);
  }
  if (r == 0) id.carregado |= kFormasLidas;
  return r;
}

int e17(void* bloco, const char* registro, const char* arquivo) {
  Identidade& id = *static_cast<Identidade*>(bloco);
  int r = le_identificacao(id);
  if (r == 0) r = le_nao_fiscais(bloco);
  if (r != 0) return r;
  if (familia_antiga()) {
    const auto* b = static_cast<const BlocoAntigo*>(bloco);
    return linhas_da_tabela(id, registro, arquivo, {b->nao_fiscais, sizeof b->nao_fiscais, 44, 50, 24, 4, 20});
  }
  if (!familia_cv0909()) {
    const auto* b = static_cast<const BlocoMfd*>(bloco);
    return linhas_da_tabela(id, registro, arquivo, {b->nao_fiscais, sizeof b->nao_fiscais, 34, 30, 0, 19, 14});
  }
  const auto* b = static_cast<const BlocoCv0909*>(bloco);
  for (int k = 0; k < 30; ++k) {
    const std::string e = trecho(b->nomes_nf, sizeof b->nomes_nf, static_cast<std::size_t>(k) * 20, 20);
    if (!programada(e, 0)) continue;
    // The field whole, past the 13 digits of the line's: one that does not
    // fit is refused, never cut.
    char valor[sizeof b->valores_nf] = "";
    ecflocal_dado_coletado(valor, b->valores_nf, static_cast<int>(sizeof valor) - 1, 2 * k + 1, 0, 61);
    if ((r = linha_de_total(id, registro, arquivo, e, valor)) != 0) return r;
  }
  return 0;
}

int e18(void* bloco, const char* registro, const char* arquivo) {
  Identidade& id = *static_cast<Identidade*>(bloco);
  int r = le_identificacao(id);
  if (r != 0) return r;
  if (familia_antiga()) {
    if ((r = le_formas(bloco)) != 0) return r;
    const auto* b = static_cast<const BlocoAntigo*>(bloco);
    return linhas_da_tabela(id, registro, arquivo, {b->formas, sizeof b->formas, 58, 50, 0, 16, 20});
  }
  if (!familia_cv0909()) {
    if ((r = le_formas(bloco)) != 0) return r;
    const auto* b = static_cast<const BlocoMfd*>(bloco);
    return linhas_da_tabela(id, registro, arquivo, {b->formas, sizeof b->formas, 46, 20, 0, 16, 14});
  }
  auto* b = static_cast<BlocoCv0909*>(bloco);
  for (int k = 0; k < 20; ++k) {
    char nome[17] = "";
    if (le_forma_de_pagamento(k, nome) != 0) continue;
    quadro2::ecfaux_copia_ajustando(b->nome_forma, nome, 16);
    if ((r = le_formas(bloco)) != 0) return r;
    if (static_cast<uint32_t>(k) >= b->n_formas) continue;
    const std::string valor = trecho(b->formas, sizeof b->formas, static_cast<std::size_t>(k) * 21, 20);
    if ((r = linha_de_total(id, registro, arquivo, b->nome_forma, valor)) != 0) return r;
  }
  return 0;
}

int troco(void* bloco, const char* registro, const char* arquivo) {
  Identidade& id = *static_cast<Identidade*>(bloco);
  if (familia_antiga()) {
    const auto* b = static_cast<const BlocoAntigo*>(bloco);
    const std::string e = trecho(b->formas, sizeof b->formas, 51 * 58, 58);
    const bool com_nome = programada(e, 0);
    return linha_de_total(id, registro, arquivo, com_nome ? e : "TROCO", trecho(e.c_str(), e.size(), 16, 20), 20);
  }
  // Nothing in this driver adds to the change total.
  unsigned char* total = familia_cv0909() ? static_cast<BlocoCv0909*>(bloco)->total_troco
                                          : static_cast<BlocoMfd*>(bloco)->total_troco;
  std::memset(total, 0, 8);
  BIN8 v;
  std::memcpy(&v, total, sizeof v);
  char texto[32];
  _8toa(texto, &v);
  return linha_de_total(id, registro, arquivo, "TROCO", texto);
}

int gera(void* bloco, const char* registro, const char* arquivo) {
  Identidade& id = *static_cast<Identidade*>(bloco);
  const std::string t = registro;
  if (t == "E06") return e06(id, registro, arquivo);
  if (t == "E07") return e07(id, registro, arquivo);
  if (t == "E08") return familia_antiga() || familia_cv0909() ? ECFIF_NAO_SUPORTADO : e08(id, registro, arquivo);
  if (t == "E10") return familia_antiga() ? ECFIF_NAO_SUPORTADO : e10(id, registro, arquivo);
  if (t == "E11") return e11(id, registro, arquivo);
  if (t == "E17") return e17(bloco, registro, arquivo);
  if (t == "E18") {
    int r = e18(bloco, registro, arquivo);
    return r == 0 ? troco(bloco, registro, arquivo) : r;
  }
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace

const quadro2::Registros kRegistros = {tamanho_do_bloco, gera};

}  // namespace bematech2

// The Epson driver's readings of the printer's state and tables: the state
// code that every recovery of a failed operation decides on, the sensors, the
// configuration record, the fabrication answer, the tax positions, the names
// of the non-fiscal totalisers and payment forms, and the tax-rate file the
// driver programs into the printer after a Z reduction.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "epson2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson2 {

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;

constexpr int kTentativasSensores = 3;
constexpr int kRepeteFabricacao = 24;

// The sensor reply and its selection bits.
constexpr int kTamSensores = 5;
constexpr int kSelModo = 0x01, kSelGaveta = 0x02, kSelPapel = 0x04, kSelFalha = 0x08, kSelDocumento = 0x10;
constexpr int kTodosSensores = 31;

// Offsets of ECFIF_cfg as this driver fills it.
constexpr int kCfgVersao = 2, kTamCfgVersao = 24, kCfgFabricacao = 26, kCfgNumeroEcf = 44, kCfgEstado = 46,
              kCfgData = 47, kCfgCoo = 50, kCfgMarca = 53, kCfgModelo = 74, kLarguraMarca = 20;
constexpr int kTamCfg = 100;
// The fiscal day's date and time DDMMYYYYhhmmss; the SCU COO's digits.
constexpr std::size_t kDigitosDataHora = 14, kDigitosCooScu = 9;

// The names handed out of the printer's tables.
constexpr int kTamNomeScu = 16, kTamNome = 15;

constexpr int kPosicoesAliquota = 18, kPosicoesTotal = 24;
constexpr std::size_t kLinhaAliquota = 23, kLinhaNaoFiscal = 34, kLinhaPagamento = 44;
constexpr int kFormas = 20, kNaoFiscaisScu = 30, kNaoFiscais = 20;

using quadro2::bcd;
using quadro2::bcd_para_numero;
using quadro2::digitos_para_bcd;
using quadro2::numero_para_bcd;
using quadro2::Prefixo;

// Digit characters as packed-BCD bytes, two to a byte.
void para_bcd(unsigned char* destino, const std::string& digitos) {
  quadro2::para_bcd(destino, digitos.c_str(), static_cast<int>(digitos.size()));
}

// Field 1 of a generic SCU query's reply, at most maximo characters.
std::string campo_1(Resposta& r, int maximo) {
  char c[kTamResposta];
  epson_pega_campo(c, r.texto(), maximo, 1, 0, 2);
  return c;
}

// ---- State ----

// The driver's open document, the printer reporting none: a withdrawal or
// supply the driver keeps without a printer document is still open; any
// other document the driver believes open is not.
unsigned char regra_do_documento() {
  if (quadro2::doc_aberto() == quadro2::kNaoFiscal) {
    int32_t indice = ecflocal_d.rep_indice_cnf;
    return indice == 1 || indice == 2 ? kEstadoNaoFiscal : kEstadoLivre;
  }
  if (quadro2::doc_aberto() != quadro2::kSemDocumento)
    quadro2::define_documento(quadro2::kSemDocumento, quadro2::estado_dia());
  return kEstadoLivre;
}

void define_dia(int dia) {
  if (quadro2::estado_dia() != dia) quadro2::define_documento(quadro2::doc_aberto(), dia);
}

int estado_scu(unsigned char* estado) {
  Resposta documento;
  int r = scu_obter_dados("16", "5", documento);
  if (r != 0) return r;
  // The document's state code: a reply that is no code is no state.
  const auto codigo = yv::decimal_value(documento.texto(), 99);
  if (!codigo) return ECFIF_RESPOSTA_CURTA;
  const int n = static_cast<int>(*codigo);
  if (n == 0) {
    Resposta dia;
    r = scu_obter_dados("8", "0", dia);
    if (r != 0) return r;
    const char c = campo_1(dia, 1)[0];
    if (c == '0') {
      define_dia(quadro2::kDiaFechado);
      *estado = kEstadoSemDia;
    } else if (c == '1' && quadro2::estado_dia() == quadro2::kDiaFechado) {
      *estado = kEstadoSemDia;
    } else if (c == '1') {
      define_dia(quadro2::kDiaAberto);
      *estado = regra_do_documento();
    } else {
      define_dia(quadro2::kDiaAberto);
      *estado = kEstadoLivre;
    }
    return 0;
  }
  if (n == 10) *estado = kEstadoCupom;
  else if (n == 11 || n == 12) *estado = kEstadoCupomTotal;
  else if (n == 13) *estado = kEstadoCupomFim;
  else if (n >= 20 && n <= 23) *estado = kEstadoNaoFiscal;
  else if (n == 30 || n == 31) *estado = kEstadoVinculado;
  else if (n == 32) *estado = kEstadoRelatorio;
  else *estado = regra_do_documento();
  return 0;
}

int estado_primeira_geracao(unsigned char* estado) {
  Status s;
  LeituraStatus l = le_status(s);
  if (!l.ok()) return l.resultado();
  if (s.s2.em(8) == '1') {
    define_dia(quadro2::kDiaAberto);
    if (s.s2.em(12) == '1') *estado = kEstadoNaoFiscal;
    else if (s.s2.em(13) == '1') *estado = kEstadoRelatorio;
    else if (s.s2.em(14) == '1') *estado = kEstadoVinculado;
    else if (s.s2.em(15) == '1') *estado = kEstadoCupom;
    else *estado = regra_do_documento();
  } else {
    define_dia(quadro2::kDiaFechado);
    *estado = s.s2.em(13) == '1' ? kEstadoRelatorio : kEstadoSemDia;
  }
  return 0;
}

int le_estado(unsigned char* estado) {
  loga(kLogSaida, "le_estado_do_ecf()...");
  int r = epson_garante_sessao();
  if (r == 0) r = geracao_scu() ? estado_scu(estado) : estado_primeira_geracao(estado);
  loga(kLogSaida, "le_estado_do_ecf()=%d.", r);
  return r;
}

}  // namespace

int le_estado_do_ecf(unsigned char* estado) { return quadro2::le_estado_esperando(le_estado, estado); }

bool estado_em(std::initializer_list<unsigned char> estados) {
  unsigned char e = 0;
  if (le_estado_do_ecf(&e) != 0) return false;
  return std::find(estados.begin(), estados.end(), e) != estados.end();
}

namespace {

// ---- Sensors ----

int le_sensores(int selecao) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  unsigned char s[kTamSensores] = {};
  if ((selecao & kSelPapel) != 0) s[1] = epson_verifica_papel(opcoes.papel) == FPEPSON2_SEM_PAPEL ? 1 : 0;
  if ((selecao & (kSelModo | kSelGaveta | kSelFalha | kSelDocumento)) != 0) {
    Status st;
    LeituraStatus l = le_status(st);
    if (!l.ok()) return l.resultado();
    if ((selecao & kSelGaveta) != 0) {
      bool aberta = st.s1.em(3) == '0';
      if (opcoes.gaveta_fechada != 0) aberta = !aberta;
      s[0] = aberta ? 1 : 0;
    }
    if ((selecao & kSelDocumento) != 0) s[2] = st.s1.em(9) == '0' || st.s1.em(10) == '0' || st.s1.em(11) == '0';
    if ((selecao & kSelModo) != 0) s[3] = st.s2.em(3) == '1' ? 1 : 0;
    if ((selecao & kSelFalha) != 0) s[4] = st.s1.em(2) != '0' ? 1 : 0;
  }
  std::memcpy(ECFIF_retornado, s, kTamSensores);
  ECFIF_tam_retorno = kTamSensores;
  return 0;
}

int le_selec_sensores(const char* titulo, int selecao) {
  int r = 0;
  for (int tentativa = 1; tentativa <= kTentativasSensores; ++tentativa) {
    r = le_sensores(selecao);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativasSensores, r);
  }
  if (r == 0) rotinas::despeja(kLogSaida, titulo, ECFIF_retornado, ECFIF_tam_retorno);
  return r;
}

}  // namespace

// ---- Fabrication ----

int le_fabricacao() {
  loga(kLogEntrada, "le_fabricacao()...");
  quadro2::ecfaux_codigo_repete = 0;
  unsigned char f[QUADRO2_TAM_FABRICACAO] = {};
  auto falha = [](int r) {
    loga(kLogSaida, "le_fabricacao()=%d.", r);
    quadro2::ecfaux_codigo_repete = kRepeteFabricacao;
    return r;
  };
  int r = epson_garante_sessao();
  if (r != 0) return falha(r);
  // Every field of the record is a number the printer gave whole: a reply
  // cut short or with other characters is its failure, never zeros or
  // another digit.
  Resposta usuario;
  r = le_texto(kObterNumeroUsuario, usuario);
  if (r != 0) return falha(r);
  const auto dois = usuario.digitos(0, 2);
  const auto trocas = dois ? yv::decimal_value(*dois, 10) : std::nullopt;
  if (!trocas) return falha(ECFIF_RESPOSTA_CURTA);
  numero_para_bcd(f + 8, 10 - static_cast<int>(*trocas));
  numero_para_bcd(f + 10, 10);
  RegistroModelo modelo;
  r = epson_identifica_modelo(modelo);
  if (r != 0) return falha(r);
  // The serial number is the printer's name, not a count: its characters
  // go as the record has always taken them.
  para_bcd(f, modelo.dados.trecho(12, 8));
  const int total = geracao_scu() ? 3650 : 3500;
  numero_para_bcd(f + 16, total);
  if (geracao_scu()) {
    std::unique_ptr<Resposta> contadores(new (std::nothrow) Resposta);
    if (contadores == nullptr) return falha(FPEPSON2_SEM_MEMORIA);
    r = scu_obter_dados("1", "0", *contadores);
    if (r != 0) return falha(r);
    // The CRO and CRZ fields whole, within their 3 and 4 digits.
    char campo[kTamResposta];
    epson_pega_campo(campo, contadores->texto(), static_cast<int>(sizeof campo) - 1, 5, 0, 8);
    const auto cro = yv::decimal_value(campo, 999);
    epson_pega_campo(campo, contadores->texto(), static_cast<int>(sizeof campo) - 1, 7, 0, 8);
    const auto crz = yv::decimal_value(campo, 9999);
    if (!cro || !crz) return falha(ECFIF_RESPOSTA_CURTA);
    numero_para_bcd(f + 4, static_cast<int>(*cro));
    numero_para_bcd(f + 6, static_cast<int>(*crz));
  } else {
    Resposta contadores;
    r = epson_le_contadores(contadores);
    if (r != 0) return falha(r);
    const auto cro = epson_contador(contadores.texto(), 14, 4), crz = epson_contador(contadores.texto(), 8, 4);
    if (!cro || !crz || !digitos_para_bcd(f + 4, *cro) || !digitos_para_bcd(f + 6, *crz))
      return falha(ECFIF_RESPOSTA_CURTA);
  }
  numero_para_bcd(f + 12, total - bcd_para_numero(f + 6, 2));
  std::memcpy(ECFIF_retornado, f, sizeof f);
  ECFIF_tam_retorno = sizeof f;
  loga(kLogVinculo,
       "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x RZR=%02x%02x CRO=%02x%02x CRZ=%02x%02x "
       "FAB=%02x%02x%02x%02x.",
       f[8], f[9], f[10], f[11], f[16], f[17], f[12], f[13], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return 0;
}

// ---- Configuration ----

namespace {

// 20 characters of the printer data, leading blanks skipped, blank-padded to
// 20 and a NUL.
void campo_marca(unsigned char* destino, Resposta& dados, std::size_t inicio) {
  std::string t = dados.trecho(inicio, kLarguraMarca);
  t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
  t.resize(kLarguraMarca, ' ');
  std::memcpy(destino, t.c_str(), kLarguraMarca + 1);
}

}  // namespace

int le_configuracao(unsigned char* destino) {
  loga(kLogEntrada, "le_configuracao()...");
  if (destino == nullptr) return ECFIF_ERRO_ARGUMENTO;
  // The caller's record changes only when every part of it was read.
  unsigned char cfg[kTamCfg] = {};
  // So that the version is read from the printer again, not from its cache.
  ECFIF_versao_firmware = 0;
  int r = ECFIF_versao();
  if (r != 0) return r;
  std::memcpy(cfg + kCfgVersao, ECFIF_retornado,
              static_cast<std::size_t>(std::clamp(ECFIF_tam_retorno, 0, kTamCfgVersao)));
  const uint16_t codigo = static_cast<uint16_t>(cfg[kCfgVersao] * 256 + cfg[kCfgVersao + 1]);
  std::memcpy(cfg, &codigo, sizeof codigo);
  r = ECFIF_le_fabricacao();
  if (r != 0) return r;
  std::memcpy(cfg + kCfgFabricacao, ECFIF_retornado,
              static_cast<std::size_t>(std::clamp(ECFIF_tam_retorno, 0, QUADRO2_TAM_FABRICACAO)));
  auto falha = [](int r) {
    loga(kLogSaida, "le_configuracao()=%d.", r);
    return r;
  };
  r = epson_garante_sessao();
  if (r != 0) return falha(r);
  RegistroModelo modelo;
  r = epson_identifica_modelo(modelo);
  if (r != 0) return falha(r);
  campo_marca(cfg + kCfgMarca, modelo.dados, kDadosMarca);
  campo_marca(cfg + kCfgModelo, modelo.dados, kDadosModelo);
  Resposta ecf;
  r = le_texto(kObterNumeroEcfLoja, ecf);
  if (r != 0) return falha(r);
  // The numbers of the record whole: a letter or a cut field would pack
  // into another digit.
  const auto numero = epson_numero_ecf(ecf);
  if (!numero) return falha(ECFIF_RESPOSTA_CURTA);
  digitos_para_bcd(cfg + kCfgNumeroEcf, "0" + *numero);
  Resposta data;
  r = le_texto(kObterDataHoraJornada, data);
  if (r != 0) return falha(r);
  const auto dia = data.digitos(0, 8, kDigitosDataHora);
  if (!dia || !quadro2::data_hora_texto_valida(*dia, data.trecho(8, 6))) return falha(ECFIF_RESPOSTA_CURTA);
  para_bcd(cfg + kCfgData, data.trecho(0, 4) + data.trecho(6, 2));
  Resposta coo;
  if (geracao_scu()) {
    // Without the COO the record is still of use: its bytes stay 0.
    if (scu_obter_dados("1", "1", coo) == 0) {
      const auto n = epson_campo_numerico(coo.texto(), 1, kDigitosCooScu);
      if (!n) return falha(ECFIF_RESPOSTA_CURTA);
      para_bcd(cfg + kCfgCoo, (std::string(kDigitosCooScu - n->size(), '0') + *n).substr(3, 6));
    }
  } else {
    r = epson_le_contadores(coo);
    if (r != 0) return falha(r);
    const auto n = epson_contador(coo.texto(), 0);
    if (!n) return falha(ECFIF_RESPOSTA_CURTA);
    para_bcd(cfg + kCfgCoo, *n);
  }
  unsigned char estado = 0;
  r = le_estado_do_ecf(&estado);
  if (r != 0) return falha(r);
  cfg[kCfgEstado] = estado;
  loga(kLogSaida, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", cfg[kCfgVersao],
       reinterpret_cast<const char*>(cfg + kCfgMarca), reinterpret_cast<const char*>(cfg + kCfgModelo),
       cfg[kCfgNumeroEcf], cfg[kCfgNumeroEcf + 1], cfg[kCfgData], cfg[kCfgData + 1], cfg[kCfgData + 2], cfg[kCfgCoo],
       cfg[kCfgCoo + 1], cfg[kCfgCoo + 2], static_cast<unsigned>(estado));
  std::memcpy(destino, cfg, kTamCfg);
  return 0;
}

// ---- Tax positions ----

namespace {

static_assert(sizeof(registro_aliquota) == 11);

struct Totalizador {
  unsigned char tipo;
  const char* codigo;  // the first generation's; the SCU models add "1"
};

// Positions 18 to 23.
constexpr Totalizador kTotalizadores[] = {
    {QUADRO2_ALIQUOTA_F, "F"},      {QUADRO2_ALIQUOTA_I, "I"},      {QUADRO2_ALIQUOTA_N, "N"},
    {QUADRO2_ALIQUOTA_ISS_F, "FS"}, {QUADRO2_ALIQUOTA_ISS_I, "IS"}, {QUADRO2_ALIQUOTA_ISS_N, "NS"},
};

}  // namespace

int le_tributacao(int indice, registro_aliquota* registro) {
  const Prefixo prefixo("le_trib", indice);
  if (registro == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = epson_garante_sessao();
  if (r != 0) return prefixo.falha(r);
  // Read into a record of its own: the caller's changes only with a position.
  registro_aliquota lido{};
  registro_aliquota* const destino = registro;
  registro = &lido;
  // Negative positions are outside the table as well.
  if (indice < 0 || indice >= kPosicoesTotal) return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS, kLogBruto);
  if (indice >= kPosicoesAliquota) {
    const Totalizador& t = kTotalizadores[indice - kPosicoesAliquota];
    registro->tipo = t.tipo;
    std::snprintf(registro->codigo, sizeof registro->codigo, "%s%s", t.codigo, geracao_scu() ? "1" : "");
    yv::copy_text(registro->taxa, sizeof registro->taxa, "00.00");
  } else {
    Resposta tabela;
    r = le_texto(kObterTabelaAliquotas, tabela);
    if (r != 0) return prefixo.falha(r);
    const std::size_t inicio = static_cast<std::size_t>(indice) * kLinhaAliquota;
    const std::string linha = tabela.trecho(inicio, kLinhaAliquota);
    const char letra = linha[0];
    // A row that begins with a digit or a position letter is the table
    // shifted: every later row would be read from another's characters.
    if ((letra >= '0' && letra <= '9') || (letra >= 'a' && letra <= 'z')) return prefixo.falha(ECFIF_RESPOSTA_CURTA);
    if (letra != 'T' && letra != 'S') {
      registro->tipo = QUADRO2_ALIQUOTA_VAZIA;
      *destino = lido;
      return prefixo.falha(0, kLogBruto);
    }
    // The rate's four digits, and the row's total after them when the row
    // carries one: a rate cut or shifted would be programmed as another.
    const bool com_total = linha[6] >= '0' && linha[6] <= '9';
    if (!tabela.digitos(inicio + 2, 4, inicio + (com_total ? kLinhaAliquota : 6)))
      return prefixo.falha(ECFIF_RESPOSTA_CURTA);
    registro->tipo = letra == 'T' ? QUADRO2_ALIQUOTA_ICMS : QUADRO2_ALIQUOTA_ISS;
    if (geracao_scu()) {
      if (linha[1] < 'a' || linha[1] > 'r') return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
      std::snprintf(registro->codigo, sizeof registro->codigo, "%c%u", letra,
                    static_cast<unsigned>(static_cast<unsigned char>(linha[1] - 'a' + 1)) % 100u);
    } else {
      std::snprintf(registro->codigo, sizeof registro->codigo, "%c%c", letra, linha[1]);
    }
    std::snprintf(registro->taxa, sizeof registro->taxa, "%.2s.%.2s", linha.c_str() + 2, linha.c_str() + 4);
  }
  loga(kLogSaida, "%s%d %s %s%%.", prefixo.texto, registro->tipo, registro->codigo, registro->taxa);
  *destino = lido;
  return 0;
}

// ---- Names of the non-fiscal totalisers and payment forms ----

namespace {

// The name of a first-generation table row: empty when its characters 2 and
// 3 are blank, else 15 characters from character 2 through the filter.
std::string nome_da_linha(const std::string& linha) {
  if (linha[2] == ' ' && linha[3] == ' ') return "";
  char nome[kTamNome + 1];
  quadro2::ecfaux_copia_ajustando(nome, linha.c_str() + 2, kTamNome);
  return nome;
}

// The name of table entry indice: SCU query grupo/(indice + 1) field 1, or
// row indice of the first generation's table.
int le_nome(const Prefixo& prefixo, int indice, int limite, const char* grupo, int slot, std::size_t largura,
            std::string* nome) {
  int r = epson_garante_sessao();
  if (r != 0) return prefixo.falha(r);
  if (indice < 0 || indice >= limite) return prefixo.falha(ECFIF_SEM_MAIS_REGISTROS);
  Resposta resposta;
  if (geracao_scu()) {
    r = scu_obter_dados(grupo, std::to_string(indice + 1).c_str(), resposta);
    if (r != 0) return prefixo.falha(r);
    *nome = campo_1(resposta, kTamNomeScu);
  } else {
    r = le_texto(slot, resposta);
    if (r != 0) return prefixo.falha(r);
    *nome = nome_da_linha(resposta.trecho(static_cast<std::size_t>(indice) * largura, largura));
  }
  loga(kLogSaida, "%s [%s]", prefixo.texto, nome->empty() ? "(null)" : nome->c_str());
  return 0;
}

int le_cnf(int indice, unsigned char* saida) {
  const Prefixo prefixo("le_cnf", indice);
  if (saida == nullptr) return ECFIF_ERRO_ARGUMENTO;
  std::string nome;
  int r = le_nome(prefixo, indice, geracao_scu() ? kNaoFiscaisScu : kNaoFiscais, "12", kObterTabelaNaoFiscais,
                  kLinhaNaoFiscal, &nome);
  if (r != 0) return r;
  saida[0] = 2;
  std::memcpy(saida + 1, nome.c_str(), nome.size() + 1);
  return 0;
}

int le_forma_de_pagamento(int indice, char* saida) {
  const Prefixo prefixo("le_fpg", indice);
  if (saida == nullptr) return ECFIF_ERRO_ARGUMENTO;
  std::string nome;
  int r = le_nome(prefixo, indice, kFormas, "14", kObterTabelaPagamentos, kLinhaPagamento, &nome);
  if (r != 0) return r;
  std::memcpy(saida, nome.c_str(), nome.size() + 1);
  return 0;
}

}  // namespace

int epson_le_forma_pagamento(int k, std::string* linha) {
  if (linha == nullptr) return ECFIF_ERRO_ARGUMENTO;
  if (k < 0 || k >= kFormas) return ECFIF_SEM_MAIS_REGISTROS;
  Resposta tabela;
  int r = le_texto(kObterTabelaPagamentos, tabela);
  if (r == 0) *linha = tabela.trecho(static_cast<std::size_t>(k) * kLinhaPagamento, kLinhaPagamento);
  return r;
}

// ---- The tax-rate file ----

namespace {

constexpr const char* kArquivoAliquotas = "EPSALIQ.CFG";
constexpr const char* kArquivoAliquotasVelho = "EPSALIQ.OLD";
constexpr int kLinhaArquivo = 300;

registro_aliquota* registros_do_arquivo() {
  return reinterpret_cast<registro_aliquota*>(quadro2::tabela_aliquotas_arquivo);
}

bool digitos(const char* t, int n) {
  for (int i = 0; i < n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

struct Arquivo {
  std::FILE* f;
  ~Arquivo() {
    if (f != nullptr) std::fclose(f);
  }
};

int le_trib_arq(const char* caminho) {
  Arquivo a{std::fopen(caminho, "r")};
  if (a.f == nullptr) return FPEPSON2_ARQ_NAO_ABERTO;
  char linha[kLinhaArquivo + 2];
  long depois_da_secao = 0;
  if (quadro2::ecfaux_procura_linha(a.f, 0, "[ALIQUOTAS]", linha, kLinhaArquivo, &depois_da_secao) != 0)
    return QUADRO2_ERRO_LEITURA;
  registro_aliquota* tabela = registros_do_arquivo();
  bool algum = false;
  for (int i = 0; i < kPosicoesAliquota; ++i) {
    registro_aliquota& reg = tabela[i];
    std::memset(&reg, 0, sizeof reg);
    reg.tipo = QUADRO2_ALIQUOTA_VAZIA;
    char chave[8];
    std::snprintf(chave, sizeof chave, "%02d=", i + 1);
    long proxima = 0;
    char valor[8];
    if (quadro2::ecfaux_procura_linha(a.f, depois_da_secao, chave, linha, kLinhaArquivo, &proxima) == 0 &&
        quadro2::ecfaux_pega_valor_da_linha(chave, linha, valor, 6) == 0 && (valor[0] == 'T' || valor[0] == 'S') &&
        // A rate that is not four digits would be programmed as it stands,
        // or cut to its first four, and a fiscal printer keeps a rate once
        // programmed.
        digitos(valor + 1, 4) && valor[5] == ' ') {
      reg.tipo = valor[0] == 'T' ? QUADRO2_ALIQUOTA_ICMS : QUADRO2_ALIQUOTA_ISS;
      std::snprintf(reg.codigo, sizeof reg.codigo, "%c%d", valor[0], i + 1);
      std::snprintf(reg.taxa, sizeof reg.taxa, "%.2s.%.2s", valor + 1, valor + 3);
      algum = true;
    }
    loga(kLogSaida, "LeTribArq(%d):%d %s %s%%.", i, reg.tipo, reg.codigo, reg.taxa);
  }
  return algum ? 0 : QUADRO2_ERRO_LEITURA;
}

// Whether a printer position holds the kind and rate already (a position
// that cannot be read does not).
bool ja_programada(const registro_aliquota& arquivo) {
  for (int p = 0; p < kPosicoesAliquota; ++p) {
    registro_aliquota reg;
    if (le_tributacao(p, &reg) == 0 && reg.tipo == arquivo.tipo && std::strcmp(reg.taxa, arquivo.taxa) == 0)
      return true;
  }
  return false;
}

}  // namespace

int epson_programa_aliquota(int tipo, const char* taxa) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  std::string quatro = std::string(taxa).substr(0, 2) + std::string(taxa).substr(3, 2);
  if (geracao_scu()) {
    std::string posicao = "19";
    for (int p = 0; p < kPosicoesAliquota; ++p) {
      registro_aliquota reg;
      if (le_tributacao(p, &reg) == 0 && reg.tipo == QUADRO2_ALIQUOTA_VAZIA) {
        posicao = std::to_string(p + 1);
        break;
      }
    }
    std::string letra = tipo == QUADRO2_ALIQUOTA_ICMS ? "T" : "S";
    loga(kLogFornecedor, "EPSON_SCU_Config_Aliquota(%s,%s,%s)...", posicao.c_str(), letra.c_str(), quatro.c_str());
    r = quadro2::chama_fornecedor<int(char*, char*, char*)>(
        kScuConfigAliquota, [&](auto f) { return f(posicao.data(), letra.data(), quatro.data()); });
  } else {
    const int iss = tipo == QUADRO2_ALIQUOTA_ICMS ? 0 : 1;
    std::string texto = quatro[0] == '0' ? quatro.substr(1) : quatro;
    loga(kLogFornecedor, "EPSON_Config_Aliquota(%s,%d)...", texto.c_str(), iss);
    r = quadro2::chama_fornecedor<int(char*, int)>(kConfigAliquota, [&](auto f) { return f(texto.data(), iss); });
  }
  // The printer takes its time to store a rate.
  quadro2::ecfaux_retardo(2);
  return r;
}

int epson_le_arqconfig_aliquotas() {
  loga(kLogEntrada, "le_arqconfig_aliquotas()...");
  int r = FPEPSON2_SEM_MEMORIA;
  if (quadro2::ecfaux_aloca_tabela_aliquotas() != 0) {
    r = le_trib_arq(kArquivoAliquotas);
    if (r == 0) {
      registro_aliquota* tabela = registros_do_arquivo();
      for (int i = 0; i < kPosicoesAliquota; ++i) {
        const registro_aliquota& reg = tabela[i];
        if (reg.tipo != QUADRO2_ALIQUOTA_ICMS && reg.tipo != QUADRO2_ALIQUOTA_ISS) continue;
        if (!ja_programada(reg)) r = epson_programa_aliquota(reg.tipo, reg.taxa);
      }
    }
    quadro2::ecfaux_libera_tabela_aliquotas();
    if (r == 0) {
      ::unlink(kArquivoAliquotasVelho);
      if (std::rename(kArquivoAliquotas, kArquivoAliquotasVelho) != 0)
        loga(kLogEntrada, "le_arqconfig_aliquotas(), falhou ao renomear arquivo.");
    }
  }
  loga(kLogSaida, "le_arqconfig_aliquotas()=%d.", r);
  return r;
}

}  // namespace epson2

namespace {

// What a reader answers when it could not run at all (out of memory).
constexpr int kFalhaInterna = FPEPSON2_SEM_MEMORIA;

}  // namespace

extern "C" {

int ECFIF_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(kFalhaInterna, [&] { return epson2::le_estado_do_ecf(estado); });
}

int ECFIF_le_sensores(void) {
  return yv::guard(kFalhaInterna, [] { return epson2::le_selec_sensores("le_sensores()", epson2::kTodosSensores); });
}

int ECFIF_le_selec_sensores(int selecao) {
  return yv::guard(kFalhaInterna, [&] { return epson2::le_selec_sensores("le_selec_sensores()", selecao); });
}

int ECFIF_le_configuracao(unsigned char* cfg) {
  return yv::guard(kFalhaInterna, [&] { return epson2::le_configuracao(cfg); });
}

int ECFIF_le_fabricacao(void) { return yv::guard(kFalhaInterna, epson2::le_fabricacao); }

int ECFIF_le_tributacao(int indice, registro_aliquota* registro) {
  return yv::guard(kFalhaInterna, [&] { return epson2::le_tributacao(indice, registro); });
}

int ECFIF_le_cnf(int indice, unsigned char* saida) {
  return yv::guard(kFalhaInterna, [&] { return epson2::le_cnf(indice, saida); });
}

int ECFIF_le_forma_de_pagamento(int indice, char* saida) {
  return yv::guard(kFalhaInterna, [&] { return epson2::le_forma_de_pagamento(indice, saida); });
}

}  // extern "C"

// The Daruma driver's document station (cheques, authentications, the
// ejection; only the FS2100T has one), the CMC-7 answer, barcodes inside a
// report or linked receipt, and the linked receipt's second copy.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "auxiliares.hpp"
#include "daruma2.hpp"
#include "quadro2_perifericos.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace daruma2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::texto_log;

constexpr int kErroArgumento = ECFIF_ERRO_ARGUMENTO;
constexpr int kSemCheque = ECFIF_SEM_CHEQUE, kSemCmc7 = ECFIF_SEM_CMC7;
constexpr int kModeloComEstacao = 1;
constexpr int kRepeteSegundaVia = 14;
constexpr int kEstadoVinculado = 5, kEstadoRelatorio = 9;
constexpr int kAviso = 5;
constexpr std::size_t kLarguraMensagem = 80;
// A value of more digits than the cheque's field keeps (11 around the
// comma) would lose its first ones.
constexpr std::size_t kMaxDigitosCheque = 11;

// The message of up to 80 characters from the three texts, and which went in.
std::string mensagem_do_cheque(const char* t1, const char* t2, const char* t3, bool usados[3]) {
  std::string m;
  std::size_t resto = kLarguraMensagem;
  if (t1 != nullptr && t1[0] != '\0') {
    m = std::string(t1).substr(0, kLarguraMensagem);
    resto -= m.size();
    usados[0] = true;
  }
  auto com = [&](const char* t, int k) {
    if (std::strlen(t) >= resto) return;
    std::string p(t);
    p.resize(resto, ' ');
    m += p;
    resto = 0;
    usados[k] = true;
  };
  if (t2 != nullptr && t2[0] != '\0')
    com(t2, 1);
  else if (t3 != nullptr && t3[0] != '\0')
    com(t3, 2);
  m.erase(m.find_last_not_of(' ') + 1);
  return m.empty() ? " " : m;
}

int drm_imprime_cheque(const char* favorecido, const char* cidade, const char* data, int banco,
                       const std::string& valor, const char* t1, const char* t2, const char* t3) {
  bool usados[3] = {false, false, false};
  int r;
  {
    char b[16];
    std::snprintf(b, sizeof b, "%03d", banco);
    const std::string c = normalizado(cidade, 25), f = normalizado(favorecido, 65);
    quadro2::DataCheque d;
    quadro2::le_data_cheque(data, d);
    const std::string dt = d.dia + d.mes + d.ano;
    const std::string m = mensagem_do_cheque(t1, t2, t3, usados);
    const std::string v = campo_valor(valor, 12, 2);
    loga(kLogEntrada, "iImprimir_CHEQUE_Daruma(%s;%s;%s;%s;%s;%s)...", b, c.c_str(), dt.c_str(), f.c_str(), m.c_str(),
         v.c_str());
    r = chama_textos(kImprimirCheque, {b, c.c_str(), dt.c_str(), f.c_str(), m.c_str(), v.c_str()});
  }
  quadro2::grava_textos_colocados(usados[0], usados[1], usados[2]);
  return r;
}

int cancela_cheque() {
  loga(kLogEntrada, "cancela_cheque()...");
  int r = drm_garante_sessao();
  if (r == 0) {
    if (FPDARUMA2_modelo_ecf == kModeloComEstacao) {
      r = chama_sem_argumentos(kEjetarCheque);
      if (r == 0) loga(kLogSaida, "cancela_cheque()=%d.", 0);
    } else {
      r = kSemCheque;
    }
  }
  return quadro2::tratado_como_ok("cancela_cheque", r);
}

int imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                   const char* valor, const char* t1, const char* t2, const char* t3) {
  loga(kLogEntrada, "imprime_cheque(%s,%s,%s,%s,%s,%s,%s,%s)", texto_log(favorecido), texto_log(cidade),
       texto_log(data), texto_log(banco), texto_log(valor), texto_log(t1), texto_log(t2), texto_log(t3));
  int r = drm_garante_sessao();
  if (r == 0) {
    if (FPDARUMA2_modelo_ecf != kModeloComEstacao) return quadro2::tratado_como_ok("imprime_cheque", kSemCheque);
    if (drm_cheque_habilitado() != 1) {
      quadro2::avisa_durante(ECFIF_AVISO_TEXTO, "ArquivoNaoExiste", kAviso);
      return quadro2::tratado_como_ok("imprime_cheque", kErroArgumento);
    }
    if (valor_zero(valor) || std::string(ou_vazio(valor)).find_first_not_of("0123456789") != std::string::npos)
      return quadro2::tratado_como_ok("imprime_cheque", kErroArgumento);
    // Refused before the operator is asked for the cheque: a value past its
    // field (never wrapped round to a small one), a bad date, a bank text
    // without its number at the start or one past the 3 digits of its field.
    const auto v = yv::decimal_value(ou_vazio(valor));
    const auto numero_banco = yv::leading_decimal(ou_vazio(banco), 999);
    quadro2::DataCheque d;
    if (!v || !yv::fits_digits(*v, kMaxDigitosCheque) || !numero_banco || !quadro2::le_data_cheque(data, d)) {
      quadro2::grava_textos_colocados(false, false, false);
      return quadro2::tratado_como_ok("imprime_cheque", kErroArgumento);
    }
    const std::string digitos = std::to_string(*v);
    drm_espera_documento_inserido();
    r = drm_imprime_cheque(favorecido, cidade, data, static_cast<int>(numero_banco->value), digitos, t1, t2, t3);
    if (r == 0) {
      quadro2::avisa_durante(ECFIF_AVISO_TEXTO, "ImprimindoCheque", kAviso);
      cancela_cheque();
      loga(kLogSaida, "imprime_cheque()=%d.", 0);
    } else if (r != 1 && r != 2 && r != 41 && r != 43 && r != kSemCheque) {
      quadro2::avisa_durante(ECFIF_AVISO_TEXTO, "ImpressoraFalhou", kAviso);
      cancela_cheque();
    }
    drm_espera_documento_retirado();
  }
  return quadro2::tratado_como_ok("imprime_cheque", r);
}

int autenticacao(const char* texto) {
  loga(kLogEntrada, "autenticacao(%s)...", texto_log(texto));
  int r = drm_garante_sessao();
  if (r == 0) {
    if (FPDARUMA2_modelo_ecf == kModeloComEstacao) {
      drm_espera_documento_inserido();
      char t[64];
      quadro2::ecfaux_copia_sem_marcadores(t, ou_vazio(texto), 48);
      loga(kLogFornecedor, "iAutenticar_CHEQUE_Daruma(%s,%s)...", "F", t);
      r = chama_textos(kAutenticarCheque, {"F", t});
    } else {
      r = kSemCheque;
    }
    if (r == 0) {
      quadro2::avisa_durante(ECFIF_AVISO_TEXTO, "Autenticando doc", kAviso);
      loga(kLogSaida, "autenticacao()=%d.", 0);
    } else if (r != kErroArgumento && r != kSemCheque) {
      quadro2::avisa_durante(ECFIF_AVISO_TEXTO, "ImpressoraFalhou", kAviso);
      cancela_cheque();
    }
    drm_espera_documento_retirado();
  }
  return quadro2::tratado_como_ok("autenticacao", r);
}

// The framework's barcode types by the interface's.
constexpr auxiliares::linha_barscan kTabelaBarscan[] = {
    {1, 7, 0, 1}, {2, 12, 0, 1}, {3, 15, 1, 0}, {4, 42, 1, 0}, {5, 20, 1, 0}, {6, 30, 1, 1}};
constexpr const char* kCodigosBarscan[] = {"2", "1", "6", "5", "9", "4"};

int drm_imprime_codigo_barras(const quadro2::Barscan& b) {
  const int estado = estado_ecf();
  if (estado != kEstadoVinculado && estado != kEstadoRelatorio) return QUADRO2_SEM_DOCUMENTO_ABERTO;
  int r = drm_garante_sessao();
  if (r != 0) return r;
  const int limite = std::min(48, static_cast<int>(FPDARUMA2_colunas_ecf));
  std::string inteiro;
  for (const char* p = ou_vazio(b.codigo); *p != '\0' && static_cast<int>(inteiro.size()) < limite; ++p)
    inteiro += static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
  const std::string cortado = inteiro.substr(0, static_cast<std::size_t>(std::max(0, b.tamanho)));
  if (b.tipo < 1 || b.tipo > 6) return kSemCmc7;
  const char* tipo = kCodigosBarscan[b.tipo - 1];
  char largura[16], altura[16];
  std::snprintf(largura, sizeof largura, "%d", b.largura);
  std::snprintf(altura, sizeof altura, "%d", b.altura);
  loga(kLogFornecedor, "iImprimirCodigoBarras_ECF_Daruma(%s,%s,%s,%s,%s,%s,%s)...", tipo, largura, altura, "0",
       cortado.c_str(), "h", inteiro.c_str());
  return quadro2::chama_fornecedor<int(const char*, const char*, const char*, const char*, const char*, const char*,
                                       const char*)>(kImprimirCodigoBarras, [&](auto f) {
    return f(tipo, largura, altura, "0", cortado.c_str(), "h", inteiro.c_str());
  });
}

const quadro2::RegrasBarscan& regras_barscan() {
  static quadro2::RegrasBarscan r;
  int altura = 0;
  auxiliares::pega_valor_na_faixa(&altura, 60, 50, 200, opcoes.altura_barscan);
  r = {kTabelaBarscan, opcoes.tipo_barscan, false, true, 0, 0, altura, 60, opcoes.largura_barscan, 2, 5, 2,
       ECFIF_permite_imprimir_barscanras, dispara_impressao_linhas, descarta_linhas, drm_imprime_codigo_barras};
  return r;
}

int cnfcd_segunda_via() {
  loga(kLogEntrada, "cnfcd_segunda_via()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = drm_verifica_papel(opcoes.papel);
  if (r == 0) r = chama_sem_argumentos(kCCDSegundaVia);
  return quadro2::termina("cnfcd_segunda_via", r, kRepeteSegundaVia);
}

constexpr int kFalhaInterna = FPDARUMA2_SEM_MEMORIA;

}  // namespace

}  // namespace daruma2

extern "C" {

int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3) {
  return yv::guard(0, [&] {
    return daruma2::imprime_cheque(favorecido, cidade, data, banco, valor, texto1, texto2, texto3);
  });
}

int ECFCHQ_cancela_cheque(void) { return yv::guard(0, daruma2::cancela_cheque); }

int ECFIF_autenticacao(const char* texto) {
  return yv::guard(0, [&] { return daruma2::autenticacao(texto); });
}

// Daruma reads no CMC-7: the caller gets an empty text, as every driver
// leaves a NUL-ended one.
int ECFIF_le_cmc7(char* saida, int tamanho) {
  quadro2::loga(quadro2::kLogEntrada, "le_cmc7()...");
  if (saida == nullptr || tamanho < 1) {
    quadro2::loga(quadro2::kLogSaida, "le_cmc7()=%d.", ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  saida[0] = '\0';
  quadro2::loga(quadro2::kLogSaida, "le_cmc7()=%d, tratado como OK.", ECFIF_SEM_CMC7);
  return 0;
}

int ECFIF_permite_imprimir_barscanras(void) {
  quadro2::loga(quadro2::kLogEntrada, "permite_imprimir_barscanras()...");
  const int r = daruma2::opcoes.proibe_barscan == 1 ? ECFIF_NAO_SUPORTADO : 0;
  quadro2::loga(quadro2::kLogSaida, "permite_imprimir_barscanras()=%d.", r);
  return r;
}

int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* texto) {
  return yv::guard(daruma2::kFalhaInterna,
                   [&] { return quadro2::imprime_barscanras(daruma2::regras_barscan(), tipo, codigo, texto); });
}

int FPDARUMA2_cnfcd_segunda_via(void) { return yv::guard(daruma2::kFalhaInterna, daruma2::cnfcd_segunda_via); }

}  // extern "C"

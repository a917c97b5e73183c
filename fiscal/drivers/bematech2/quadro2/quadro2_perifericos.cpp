// What the second-generation drivers' peripheral operations share: the
// operator's notices around a document in the station and its ejection, the
// cheque's placed-text flags and date, the barcode's checks over each
// brand's own table and the line spacing with its closing cut. The maker's
// calls stay with each brand.
#include <cctype>
#include <cstring>
#include <string>

#include "quadro2.hpp"
#include "quadro2_perifericos.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace quadro2 {

namespace {

constexpr int kEsperaDocumento = 5;

}  // namespace

void avisa_durante(int motivo, const char* texto, int segundos) {
  ECFIF_avisa_txt_motivo(motivo, texto);
  ecfaux_retardo(segundos);
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
}

void pede_documento() { avisa_durante(ECFIF_AVISO_INSIRA, nullptr, kEsperaDocumento); }

void conclui_documento(const Estacao& estacao, int resultado, const Conclusao& c) {
  bool ejetado = false;
  if (resultado == 0) {
    if (c.aviso != nullptr) avisa_durante(ECFIF_AVISO_TEXTO, c.aviso, c.segundos);
    if (c.ejeta_no_sucesso) {
      estacao.ejeta();
      ejetado = true;
    }
  } else {
    bool sem_ejecao = false;
    for (int r : c.sem_ejecao) sem_ejecao = sem_ejecao || r == resultado;
    if (!sem_ejecao) {
      avisa_durante(ECFIF_AVISO_TEXTO, "ImpressoraFalhou", kEsperaDocumento);
      estacao.ejeta();
      ejetado = true;
    }
  }
  if (resultado == 0 || ejetado || estacao.retirada_sempre) estacao.retirada();
}

int tratado_como_ok(const char* nome, int resultado) {
  if (resultado != 0) loga(kLogSaida, "%s()=%d, tratado como OK.", nome, resultado);
  return 0;
}

void zera_textos_colocados() { grava_textos_colocados(false, false, false); }

void grava_textos_colocados(bool texto1, bool texto2, bool texto3) {
  ECFIF_retornado[0] = texto1 ? 1 : 0;
  ECFIF_retornado[1] = texto2 ? 1 : 0;
  ECFIF_retornado[2] = texto3 ? 1 : 0;
  ECFIF_tam_retorno = 3;
}

bool le_data_cheque(const char* texto, DataCheque& data) {
  if (texto == nullptr) return false;
  const std::size_t n = std::strlen(texto);
  if (n != 6 && n != 8) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(texto[i]))) return false;
  data.dia.assign(texto, 2);
  data.mes.assign(texto + 2, 2);
  data.ano = n == 6 ? "20" + std::string(texto + 4, 2) : std::string(texto + 4, 4);
  return true;
}

// ---- Barcodes ----

namespace {

constexpr int kEan8 = 1, kEan13 = 2;

int sai_barscan(int resultado) {
  loga(kLogSaida, "imprime_barscanras()=%d.", resultado);
  return resultado;
}

// The type, length and digit checks; 0 with b filled, or 2.
int confere_codigo(const RegrasBarscan& regras, int tipo, const char* codigo, Barscan& b) {
  if (codigo == nullptr || codigo[0] == '\0') return ECFIF_ERRO_ARGUMENTO;
  if (regras.opcao_prevalece ? regras.tipo_opcao >= 1 : tipo == 0) tipo = regras.tipo_opcao;
  if (auxiliares::pega_tipo_barscan(regras.tabela, &b.linha, tipo) == 0) return ECFIF_ERRO_ARGUMENTO;
  b.tipo = tipo;
  int tamanho = static_cast<int>(std::strlen(codigo));
  // Without its check digit, which the printer adds.
  if (regras.sem_verificador && ((tipo == kEan8 && tamanho == 8) || (tipo == kEan13 && tamanho == 13))) --tamanho;
  const int minimo_ean = tipo == kEan8 ? regras.minimo_ean8 : tipo == kEan13 ? regras.minimo_ean13 : 0;
  if (tamanho > b.linha.tamanho_maximo) {
    loga(kLogSaida, "imprime_barscanras(), tamanho do codigo maior que o suportado.");
    return ECFIF_ERRO_ARGUMENTO;
  }
  if ((b.linha.aceita_menor == 0 && tamanho < b.linha.tamanho_maximo) || tamanho < minimo_ean) {
    loga(kLogSaida, "imprime_barscanras(), tamanho do codigo menor que o suportado.");
    return ECFIF_ERRO_ARGUMENTO;
  }
  // The whole code, the check digit not sent included: a letter there is
  // no code of digits, whatever part of it the printer would take.
  if (b.linha.so_digitos != 0 && !yv::digits_only(codigo)) {
    loga(kLogSaida, "imprime_barscanras(), codigo nao suportado.");
    return ECFIF_ERRO_ARGUMENTO;
  }
  b.codigo = codigo;
  b.tamanho = tamanho;
  auxiliares::pega_valor_na_faixa(&b.altura, regras.altura_padrao, 1, 255, regras.altura_opcao);
  auxiliares::pega_valor_na_faixa(&b.largura, regras.largura_padrao, regras.largura_minima, regras.largura_maxima,
                                  regras.largura_opcao);
  return 0;
}

}  // namespace

int imprime_barscanras(const RegrasBarscan& regras, int tipo, const char* codigo, const char* texto) {
  loga(kLogEntrada, "imprime_barscanras(%d,%s,%s)...", tipo, texto_log(codigo), texto_log(texto));
  int r = regras.permite();
  if (r != 0) return sai_barscan(r);
  // The code checked before the pending lines go: a refused one leaves them
  // pending, to go with the document's next line.
  Barscan b;
  r = confere_codigo(regras, tipo, codigo, b);
  if (r != 0) return sai_barscan(r);
  r = regras.dispara_pendentes();
  if (r != 0) {
    loga(kLogBruto, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    regras.descarta_pendentes();
  }
  r = regras.imprime(b);
  loga(kLogSaida, "imprime_barscanras(%d,%s,%s)=%d.", tipo, texto_log(codigo), texto_log(texto), r);
  return r;
}

// ---- Paper ----

int espaceja(const Espacamento& e, int linhas) {
  loga(kLogEntrada, "espaceja(%d)...", linhas);
  if (!e.documento_aberto()) {
    loga(kLogSaida, "espaceja(%d), tratado como OK.", linhas);
    return 0;
  }
  const int n = linhas < 1 ? 3 : linhas;
  int r = 0;
  for (int i = 0; i < n && r == 0; ++i) r = e.imprime_linha(nullptr);
  // Spacing of no lines finishes the document: what is pending goes out and
  // the paper is cut.
  if (r == 0 && linhas < 1) {
    int d = e.dispara_pendentes();
    if (d != 0) {
      loga(kLogSaida, "dispara_impressao_linhas()=%d, tratado como OK.", d);
      e.descarta_pendentes();
    }
    if (!e.sem_corte) {
      int c = e.corta();
      if (c != 0) loga(kLogBruto, "aciona_guilhotina()=%d, tratado como OK.", c);
    }
  }
  loga(kLogSaida, "espaceja(%d)=%d.", linhas, r);
  return r;
}

}  // namespace quadro2

// ---- The entries every second-generation driver answers alike ----

extern "C" int ECFCHQ_usa_verso_cheque(const char* texto1, const char* texto2) {
  quadro2::loga(quadro2::kLogEntrada, "ECFCHQ_usa_verso_cheque(%s,%s)", quadro2::texto_log(texto1),
                quadro2::texto_log(texto2));
  return ECFIF_SEM_CHEQUE;
}

extern "C" int ECFCHQ_imprime_verso_cheque(const char* texto1, const char* texto2, const char* texto3) {
  quadro2::loga(quadro2::kLogEntrada, "ECFCHQ_imprime_verso_cheque(%s,%s,%s)", quadro2::texto_log(texto1),
                quadro2::texto_log(texto2), quadro2::texto_log(texto3));
  return ECFIF_SEM_CHEQUE;
}

extern "C" int ECFIF_cabecalho(void) {
  quadro2::loga(quadro2::kLogEntrada, "cabecalho()");
  return 0;
}

// Cheques, CMC-7 and barcodes on a Bematech printer: the cheque record of
// command 57 with the bank's layout from the model's file (or its built-in
// line), the station waits and notices, the CMC-7 line of command 76, and
// the barcode sequences sent inside the open document.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "bmtc_interno.hpp"
#include "extenso.h"
#include "yv_boundary.hpp"

namespace bmtc {
namespace {

constexpr int kCheque = 57, kMoedaSingular = 58, kMoedaPlural = 59, kTexto = 67, kCmc7 = 76, kEstacao = 6248;
constexpr std::size_t kMaxRegistro = 235, kAposLayout = 120, kMaxLinhaLayout = 234;
constexpr int kTamCmc7 = 37;

const char* nulo(const char* t) { return t != nullptr ? t : "(null)"; }
const unsigned char* cfg() { return reinterpret_cast<const unsigned char*>(&ECFIF_cfg); }
bool com_espera(int m) { return m == 7 || m == 10; }
bool estacao_ibm(int m) { return m == 7 || m == 9 || m == 10 || m == 14; }

struct Layout {
  const char* arquivo;
  const char* linha;
};
Layout layout_do_modelo(int m) {
  if (m == 6 || m == 8) return {"BTMFDBAN.CFG", "00151100106185054650205081012"};
  if (estacao_ibm(m)) return {"I4610BAN.CFG", "00170100202366066820305070810"};
  return {"BMTBANCO.CFG", "00151100106185054710205081012"};
}

// The bank's line of the file (its 3-digit key, checked to fit), blanks and
// '|' removed, at most 234 characters; the built-in line when the file or
// the bank is missing.
std::string linha_do_banco(const std::string& b) {
  const Layout l = layout_do_modelo(ECFBMTC_modelo_ecf);
  if (std::FILE* f = std::fopen(l.arquivo, "r"); f != nullptr) {
    std::string linha;
    for (int c = 0;;) {
      c = std::fgetc(f);
      if (c == EOF || c == '\n' || c == '\r') {
        if (linha.size() >= 3 && linha.compare(0, 3, b) == 0) {
          std::fclose(f);
          return linha;
        }
        linha.clear();
        if (c == EOF) break;
        continue;
      }
      if (c != ' ' && c != '|' && linha.size() < kMaxLinhaLayout) linha += static_cast<char>(c);
    }
    std::fclose(f);
  }
  return l.linha;
}

int monta_registro(std::string& reg, const char* favorecido, const char* cidade, const char* data, const char* banco,
                   const char* valor, const char* texto1, const char* texto2) {
  // The amount is the cheque's value: one that does not fit its 14 digits,
  // or is none, is refused, never printed as its last digits or as zeros.
  // The bank names its layout by a 3-digit key (no bank: the built-in
  // line): one past it would print with another bank's, its last 3 digits.
  const auto campo = quadro_serial::ecfaux_campo_valor(valor, 14, true);
  const auto chave = quadro_serial::ecfaux_campo_valor(banco, 3);
  if (!campo || !quadro_serial::ecfaux_data_de_cheque(data) || !chave) return ECFBMTC_ERRO_ARGUMENTO;
  reg = *campo;
  std::string f = texto_impresso(favorecido).substr(0, 45);
  reg += f + std::string(45 - f.size(), ' ');
  std::string c = texto_impresso(cidade).substr(0, 27);
  reg += std::string(27 - c.size(), ' ') + c;
  reg += std::string(data, 4) + (std::strlen(data) == 8 ? std::string(data + 4, 4) : "20" + std::string(data + 4, 2));
  const std::string linha = linha_do_banco(*chave);
  // Pairs of digits after the bank number; an unpaired last digit has no
  // byte. A pair that is not two digits places no field: the line is refused.
  for (std::size_t i = 3; i + 1 < linha.size(); i += 2) {
    const auto par = rotinas::le_dois_digitos(linha.c_str() + i);
    if (!par) return ECFBMTC_ERRO_ARGUMENTO;
    reg += static_cast<char>(*par);
  }
  const std::size_t fim = std::min(reg.size() + kAposLayout, kMaxRegistro);
  for (const char* t : {texto1, texto2})
    for (const char c : texto_impresso(t)) {
      if (reg.size() >= kMaxRegistro - 1) break;
      reg += c;
    }
  if (reg.size() < fim) reg.append(fim - reg.size(), ' ');
  return 0;
}

void espera_fim_da_impressao(int m) {
  for (int i = 0; i < 40; ++i) {
    ECFBMTCAUX_retardo(1);
    if (ECFBMTC_exec(kEstacao) != 0) return;
    const bool livre = (ECFIF_buffer_protocolo[kSt1] & kEstacaoLivre) != 0;
    if (estacao_ibm(m) && !livre) {
      ECFBMTCAUX_retardo(13);
      return;
    }
    if (!estacao_ibm(m) && livre) return;
  }
  if (estacao_ibm(m)) ECFBMTCAUX_retardo(5);
}

int imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
                   const char* texto1, const char* texto2, const char* texto3) {
  loga(kLogEntrada, "ECFCHQ_imprime_cheque(%s,%s,%s,%s,%s,%s,%s,%s)", nulo(favorecido), nulo(cidade), nulo(data),
       nulo(banco), nulo(valor), nulo(texto1), nulo(texto2), nulo(texto3));
  if (ECFIF_pega_configuracao() != 0 || (cfg()[10] & 1) == 0) return ECFBMTC_SEM_CHEQUE;
  std::string reg;
  int r = monta_registro(reg, favorecido, cidade, data, banco, valor, texto1, texto2);
  if (r != 0) return r;
  char moeda[24];
  std::snprintf(moeda, sizeof moeda, "%-19.19s", EXTENSO_txt_moeda_sing[0] != '\0' ? EXTENSO_txt_moeda_sing + 1 : "");
  if ((r = ECFBMTC_exec_argum(kMoedaSingular, moeda, 19)) != 0) return r;
  std::snprintf(moeda, sizeof moeda, "%-22.22s", EXTENSO_txt_moeda_plur[0] != '\0' ? EXTENSO_txt_moeda_plur + 1 : "");
  if ((r = ECFBMTC_exec_argum(kMoedaPlural, moeda, 22)) != 0) return r;
  const int m = ECFBMTC_modelo_ecf;
  if (com_espera(m)) espera_estacao(kEstacaoEspera, true, ECFIF_AVISO_INSIRA);
  r = ECFBMTC_exec_argum(kCheque, reg.data(), static_cast<int>(reg.size()));
  loga(kLogResultado, "imprime_cheque()=%d.", r);
  if (r != 0) {
    falhou_impressora();
    ECFCHQ_cancela_cheque();
  }
  espera_fim_da_impressao(m);
  if (com_espera(m)) espera_estacao(kEstacaoLivre, false, ECFIF_AVISO_RETIRE);
  ECFCHQ_cancela_cheque();
  // After the release, whose reply would take its place.
  ECFIF_retornado[0] = texto1 != nullptr ? 1 : 0;
  ECFIF_retornado[1] = texto2 != nullptr ? 1 : 0;
  ECFIF_retornado[2] = 0;
  ECFIF_retornado[3] = 0;
  ECFIF_tam_retorno = 3;
  return 0;
}

int le_cmc7(char* saida, int tamanho) {
  loga(kLogEntrada, "le_cmc7()");
  if (saida == nullptr || tamanho <= 0) return ECFBMTC_ERRO_ARGUMENTO;
  if (ECFIF_pega_configuracao() != 0 || cfg()[24] == 0) return ECFBMTC_SEM_LEITOR;
  const int m = ECFBMTC_modelo_ecf;
  int r;
  if (com_espera(m)) {
    espera_estacao(kEstacaoEspera, true, ECFIF_AVISO_INSIRA);
    r = ECFBMTC_exec_argum(kCmc7, "1", 1);
  } else {
    r = ECFBMTC_exec(kCmc7);
  }
  if (r == 0 && tamanho >= kTamCmc7 + 1) {
    if (ECFIF_tam_resposta_ecf < 5 + kTamCmc7) {
      r = ECFBMTC_TAMANHO_INESPERADO;
    } else {
      int n = 0;
      for (int i = 5; i < 5 + kTamCmc7; ++i) {
        char c = static_cast<char>(ECFIF_buffer_protocolo[i]);
        if (c == ' ') continue;
        if (c == '/') c = ':';
        if (c == '=') c = '<';
        if (c == '^') c = '>';
        saida[n++] = c;
      }
      saida[n] = '\0';
    }
  }
  ECFCHQ_cancela_cheque();
  if (com_espera(m)) espera_estacao(kEstacaoLivre, false, ECFIF_AVISO_RETIRE);
  if (r != 0) return r;
  return tamanho < kTamCmc7 + 1 ? ECFBMTC_ERRO_ARGUMENTO : 0;
}

int permite_barras() {
  loga(kLogEntrada, "permite_imprimir_barscanras()");
  if (ECFIF_pega_configuracao() != 0) return ECFBMTC_NAO_SUPORTADO;
  const int m = ECFBMTC_modelo_ecf;
  return m == 5 || m == 6 || m == 7 || (m >= 9 && m <= 14) ? 0 : ECFBMTC_NAO_SUPORTADO;
}

int na_faixa(int valor, int de, int ate, int padrao) { return valor >= de && valor <= ate ? valor : padrao; }

int envia(const std::string& sequencia) {
  // Control bytes as they are: the text filter would change them.
  return ECFBMTC_executa(kTexto, sequencia.data(), static_cast<int>(sequencia.size()), 0, kRetorna | kArgsCrus);
}

int imprime_barras(int tipo, const char* texto) {
  loga(kLogEntrada, "imprime_barscanras()");
  int r = permite_barras();
  if (r != 0) return r;
  if (texto == nullptr || texto[0] == '\0') return ECFBMTC_ERRO_ARGUMENTO;
  if (tipo == 0) tipo = ECFBMTCAUX_tipo_barscan;
  struct Tipo {
    std::size_t tamanho;
    bool fixo, digitos;
    char codigo;
  };
  static constexpr Tipo kTipos[] = {
      {7, true, true, 'D'}, {12, true, true, 'C'}, {15, false, false, 'E'},
      {42, false, false, 'I'}, {20, false, false, 'G'}, {30, false, true, 'F'},
  };
  if (tipo < 1 || tipo > 6) return ECFBMTC_SEM_LEITOR;
  const Tipo& t = kTipos[tipo - 1];
  const std::size_t n = std::strlen(texto);
  if (n > t.tamanho || (t.fixo && n != t.tamanho)) return ECFBMTC_ERRO_ARGUMENTO;
  if (t.digitos && std::strspn(texto, "0123456789") != n) return ECFBMTC_ERRO_ARGUMENTO;
  constexpr char kGs = 0x1D;
  const int margem = na_faixa(ECFBMTCAUX_margem_barscan, 2, 574, 2);
  const std::string sequencias[] = {
      {kGs, 'w', static_cast<char>(na_faixa(ECFBMTCAUX_barra_barscan, 2, 4, 2))},
      {kGs, 'k', static_cast<char>(0x84), static_cast<char>(margem & 0xFF), static_cast<char>(margem >> 8)},
      {kGs, 'h', static_cast<char>(na_faixa(ECFBMTCAUX_altura_barscan, 2, 254, 60))},
      {kGs, 'f', static_cast<char>(na_faixa(ECFBMTCAUX_fonte_barscan, 0, 1, 0))},
      {kGs, 'H', static_cast<char>(na_faixa(ECFBMTCAUX_pos_txt_barscan, 0, 3, 2))},
      std::string{kGs, 'k', t.codigo, static_cast<char>(n)} + texto,
  };
  // Lines waiting in the buffer go first, in the order they were given.
  if ((r = BMTCLOCAL_imprime_buffer()) != 0) return r;
  for (const auto& s : sequencias)
    if ((r = envia(s)) != 0) return r;
  return 0;
}

}  // namespace
}  // namespace bmtc

namespace {
constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;
}

int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3) {
  return yv::guard(kFalha, [&] {
    return bmtc::imprime_cheque(favorecido, cidade, data, banco, valor, texto1, texto2, texto3);
  });
}

int ECFCHQ_imprime_verso_cheque(const char* a, const char* b, const char* c) {
  bmtc::loga(bmtc::kLogEntrada, "ECFCHQ_imprime_verso_cheque(%s,%s,%s)", bmtc::nulo(a), bmtc::nulo(b), bmtc::nulo(c));
  return ECFBMTC_SEM_CHEQUE;
}

int ECFIF_le_cmc7(char* saida, int tamanho) {
  return yv::guard(kFalha, [&] { return bmtc::le_cmc7(saida, tamanho); });
}

int ECFIF_permite_imprimir_barscanras(void) { return yv::guard(kFalha, bmtc::permite_barras); }

int ECFIF_imprime_barscanras(int tipo, const char* texto, const char*) {
  return yv::guard(kFalha, [&] { return bmtc::imprime_barras(tipo, texto); });
}

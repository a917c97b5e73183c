// The Epson slip station and barcodes: cheques laid out from the bank's line
// of "EPSBANCO.CFG", their cancellation and endorsement, the CMC-7 line of a
// cheque, and barcodes printed inside the open report or voucher.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "epson1_interno.hpp"
#include "extenso.h"
#include "yv_boundary.hpp"

namespace epson1 {
namespace {

constexpr int kSemCapacidade = 61, kSemLeitor = 69, kNaoPermitido = 15, kEstadoDocumento = 24;
constexpr const char* kArquivoLayout = "EPSBANCO.CFG";
constexpr const char* kLayoutPadrao = "0001220584078609861089124147635319";
constexpr int kDigitosLayout = 34, kMaxLinhaLayout = 49, kTamChave = 4;
// The printer's positions from the layout's two-digit values.
constexpr long kFatorA = 93413, kFatorB = 253493;

const unsigned char* cfg() { return reinterpret_cast<const unsigned char*>(&ECFIF_cfg); }

const char* ou_nulo(const char* t) { return t != nullptr ? t : "(null)"; }

bool vazio(const char* t) { return t == nullptr || t[0] == '\0'; }


// The bank's line of the layout file, blanks and bars left out, at most 49
// characters; a last line without its line end is not taken.
bool le_layout_banco(std::string* layout, const std::string& chave) {
  std::FILE* f = std::fopen(kArquivoLayout, "r");
  if (f == nullptr) return false;
  bool achou = false;
  std::string linha;
  for (int c; !achou && (c = std::fgetc(f)) != EOF;) {
    if (c == '\n' || c == '\r') {
      if (linha.size() >= kTamChave && linha.compare(0, kTamChave, chave) == 0) {
        *layout = linha;
        achou = true;
      }
      linha.clear();
    } else if (c != ' ' && c != '|' && linha.size() < kMaxLinhaLayout) {
      linha += static_cast<char>(c);
    }
  }
  std::fclose(f);
  return achou;
}

// Two layout digits (checked to be digits) as the printer's 3-digit
// position; nothing past 999 (40 or more by factor B), which cut to its last
// three digits would print the field elsewhere.
std::optional<std::string> posicao(const char* digitos, long fator) {
  const long p = *rotinas::le_dois_digitos(digitos) * fator / 10000;
  if (p > 999) return std::nullopt;
  char t[24];
  std::snprintf(t, sizeof t, "%03ld", p);
  return t;
}

// The fields of 0xEE18 and 0xEE1A after the "01" of each; false when the
// layout is not 34 digits or a position does not fit its field.
bool converte_layout(const std::string& layout, std::string ee18[6], std::string ee1a[9]) {
  if (layout.size() < kDigitosLayout || layout.find_first_not_of("0123456789") < kDigitosLayout) return false;
  const char* d = layout.c_str();
  auto poe = [](std::string* campo, const char* digitos, long fator) {
    const auto p = posicao(digitos, fator);
    if (p) *campo = *p;
    return p.has_value();
  };
  for (int i = 0; i < 6; ++i)
    if (!poe(&ee18[i], d + 4 + 2 * i, i % 2 == 0 ? kFatorA : kFatorB)) return false;
  for (int i = 0; i < 4; ++i)
    if (!poe(&ee1a[i], d + 16 + 2 * i, i % 2 == 0 ? kFatorA : kFatorB)) return false;
  for (int i = 0; i < 3; ++i) ee1a[4 + i] = layout.substr(24 + 2 * i, 2);
  return poe(&ee1a[7], d + 30, kFatorA) && poe(&ee1a[8], d + 32, kFatorB);
}

// The text through the printer's character filter without its leading and
// trailing blanks, at most `maximo` characters (when 1 or more).
std::string aparada(const char* texto, int maximo) {
  std::string t = texto != nullptr ? texto : "";
  const std::size_t inicio = t.find_first_not_of(' ');
  if (inicio == std::string::npos) return "";
  t = t.substr(inicio, t.find_last_not_of(' ') - inicio + 1);
  if (maximo >= 1 && t.size() > static_cast<std::size_t>(maximo)) t.resize(static_cast<std::size_t>(maximo));
  for (char& c : t) c = static_cast<char>(ajusta_carac(static_cast<unsigned char>(c)));
  return t;
}

// A command of text fields: 2 when it cannot be built, else its result.
int envia(int comando, int extensao, std::initializer_list<std::string> campos) {
  if (epson_inicia_comando(static_cast<unsigned>(comando), static_cast<unsigned>(extensao)) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  for (const std::string& c : campos)
    if (epson_campo_texto(c.data(), static_cast<int>(c.size())) != 0) return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(comando);
}

std::string campo_favorecido(const char* favorecido) {
  if (vazio(favorecido)) return "_" + std::string(39, ' ');
  std::string f;
  for (const char* p = favorecido; *p != '\0' && f.size() < 40; ++p)
    f += static_cast<char>(ajusta_carac(static_cast<unsigned char>(*p)));
  return f + std::string(40 - f.size(), ' ');
}

std::string campo_cidade(const char* cidade) {
  if (vazio(cidade)) return std::string(29, ' ') + "_";
  const std::string c = cidade;
  if (c.size() >= 30) return c.substr(0, 30);
  return "_" + std::string(29 - c.size(), ' ') + c;
}

std::string campo_data(const char* data) {
  const std::string d = data;
  return d.size() == 8 ? d : d.substr(0, 4) + "20" + d.substr(4, 2);
}

int imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                   const char* valor, const char* extra1, const char* extra2) {
  int r = ECFIF_pega_configuracao();
  if (r != 0) return r;
  if ((cfg()[10] & 0x01) == 0) return kSemCapacidade;
  // The amount and the date are the cheque's values: one that does not fit
  // its field, or is none, prints nothing, never its first 13 digits. The
  // bank names its layout by a 4-digit key (no bank: the default layout):
  // one past it would print with another bank's, its last 4 digits.
  const auto campo_valor = quadro_serial::ecfaux_campo_valor(valor, 13, true);
  const auto chave = quadro_serial::ecfaux_campo_valor(banco, kTamChave);
  if (!campo_valor || !quadro_serial::ecfaux_data_de_cheque(data) || !chave) return FPEPSON1_ERRO_CAMPOS;
  if ((r = epson_le_status()) != 0) return r;
  if ((ECFIF_buffer_protocolo[1] & 0x80) != 0 && (r = epson_libera_documento()) != 0) return r;
  if ((r = envia(0xEE20, 0, {aparada(EXTENSO_txt_moeda_sing, 20), aparada(EXTENSO_txt_moeda_plur, 20)})) != 0)
    return r;
  std::string layout;
  if (!le_layout_banco(&layout, *chave)) layout = kLayoutPadrao;
  std::string ee18[6], ee1a[9];
  if (!converte_layout(layout, ee18, ee1a)) return FPEPSON1_ERRO_CAMPOS;
  if ((r = envia(0xEE18, 0, {"01", ee18[0], ee18[1], ee18[2], ee18[3], ee18[4], ee18[5]})) != 0) return r;
  if ((r = envia(0xEE1A, FPEPSON1_impchq_centavos,
                 {"01", ee1a[0], ee1a[1], ee1a[2], ee1a[3], ee1a[4], ee1a[5], ee1a[6], ee1a[7], ee1a[8]})) != 0)
    return r;
  char linha1[64], linha2[64];
  if (epson_inicia_comando(0xEE10, 0) != 0) {
    r = FPEPSON1_ERRO_CAMPOS;
  } else {
    const std::string campos[] = {"01", *campo_valor, campo_favorecido(favorecido), campo_cidade(cidade)};
    for (const std::string& c : campos)
      if (r == 0 && epson_campo_texto(c.data(), static_cast<int>(c.size())) != 0) r = FPEPSON1_ERRO_CAMPOS;
    const std::string d = campo_data(data);
    if (r == 0 && (epson_campo_linha(linha1, extra1, 40) != 0 || epson_campo_linha(linha2, extra2, 40) != 0 ||
                   epson_campo_texto(d.data(), static_cast<int>(d.size())) != 0))
      r = FPEPSON1_ERRO_CAMPOS;
    if (r == 0) r = FPEPSON1_exec(0xEE10);
  }
  // No cheque stays in the slip station after a failure.
  if (r != 0) {
    epson_libera_documento();
    return r;
  }
  epson_aguarda_cheque(&r);
  ECFIF_retornado[0] = extra1 != nullptr ? 1 : 0;
  ECFIF_retornado[1] = extra2 != nullptr ? 1 : 0;
  ECFIF_retornado[2] = 0;
  ECFIF_tam_retorno = 3;
  return 0;
}

int imprime_verso(const char* texto1, const char* texto2) {
  int r = ECFIF_pega_configuracao();
  if (r != 0) return r;
  if ((cfg()[10] & 0x08) == 0) return kSemCapacidade;
  std::string texto = std::string(texto1 != nullptr ? texto1 : "") + (texto2 != nullptr ? texto2 : "");
  if (texto.size() > 80) texto.resize(80);
  for (char& c : texto) c = static_cast<char>(ajusta_carac(static_cast<unsigned char>(c)));
  r = FPEPSON1_endosso(texto.c_str());
  // The POS has no way on from a failed endorsement: the cheque stays good.
  if (r != 0) loga(kLogErro, "imprime_verso_cheque()=%d, tratado como OK.", r);
  return 0;
}

char mapeia_cmc7(char c) {
  switch (c) {
    case '/': return ':';
    case '=': return '<';
    case '^': return '>';
    default: return c;
  }
}

int le_cmc7(char* texto, int tamanho) {
  if (texto == nullptr) return FPEPSON1_ERRO_CAMPOS;
  int r = ECFIF_pega_configuracao();
  if (r != 0) return r;
  if (cfg()[24] != 1) return kSemLeitor;
  if (epson_inicia_comando(0x0721, 0) != 0 || epson_campo_byte('1') != 0 || epson_campo_byte('N') != 0 ||
      epson_campo_byte('S') != 0)
    return FPEPSON1_ERRO_CAMPOS;
  if ((r = FPEPSON1_exec(0x0721)) != 0) return r;
  if ((r = FPEPSON1_exec_argum(0x0724, 0)) != 0) return r;
  constexpr int kDados = 7;
  const unsigned char* b = ECFIF_buffer_protocolo;
  if (ECFIF_tam_resposta_ecf < kDados || (b[6] & 0x29) != 1) {
    r = FPEPSON1_FALHA_IMPRESSORA;
  } else if (ECFIF_tam_resposta_ecf - kDados >= tamanho) {
    r = FPEPSON1_ERRO_CAMPOS;
  } else {
    int k = 0;
    for (int i = kDados; i < ECFIF_tam_resposta_ecf; ++i)
      if (b[i] != ' ') texto[k++] = mapeia_cmc7(static_cast<char>(b[i]));
    texto[k] = '\0';
  }
  const int fim = FPEPSON1_exec_argum(0x0722, 0);
  if (r == 0) r = fim;
  if (r == 0) {
    ecfaux_retardo(2);
    epson_aguarda_retirada();
  }
  return r;
}

// The barcode types: {type, maximum length, least length, digits only,
// printer code}.
struct TipoBarras {
  int tipo;
  std::size_t maximo, minimo;
  bool so_digitos;
  unsigned char codigo;
};
constexpr TipoBarras kTipos[] = {
    {1, 8, 7, true, 0x03},  {2, 13, 12, true, 0x02}, {3, 15, 1, false, 0x04},
    {4, 20, 1, false, 0x49}, {5, 20, 1, false, 0x06}, {6, 30, 1, true, 0x05},
};
constexpr int kCode128 = 4;

int permite_barras() {
  loga(kLogEntrada, "permite_imprimir_barscanras()...");
  const int r = opcoes.proibe_barscan != 0 || FPEPSON1_modelo_ecf == 3 ? kNaoPermitido : 0;
  loga(kLogResultado, "permite_imprimir_barscanras()=%d.", r);
  return r;
}

int envia_barras(const std::string& texto) {
  if (epson_inicia_comando(0x0E02, 0) != 0) return kEstadoDocumento;
  if (epson_campo_texto(texto.data(), static_cast<int>(texto.size())) != 0) return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(0x0E02);
}

int imprime_texto_barras(const TipoBarras& t, const char* codigo) {
  int nibble = 0;
  if (epson_documento(&nibble) == 0 && (nibble < 2 || nibble > 4)) return kEstadoDocumento;
  // Lines still gathered for the document would come out after the barcode.
  if (bloco.linhas[0] != '\0') {
    int r = dispara_impressao_linhas();
    if (r != 0) return r;
  }
  const int altura = opcoes.altura_barscan >= 1 && opcoes.altura_barscan <= 255 ? opcoes.altura_barscan : 60;
  const int largura = opcoes.largura_barscan >= 2 && opcoes.largura_barscan <= 6 ? opcoes.largura_barscan : 2;
  std::string texto = {static_cast<char>(kEsc), static_cast<char>(0x80), static_cast<char>(t.codigo),
                       static_cast<char>(altura), static_cast<char>(largura), '2', 0x01};
  if (t.tipo == kCode128) texto += "{B";
  const int colunas = FPEPSON1_colunas_ecf < 50 ? FPEPSON1_colunas_ecf : 50;
  for (int i = 0; codigo[i] != '\0' && i < colunas; ++i)
    texto += static_cast<char>(ajusta_carac(static_cast<unsigned char>(codigo[i])));
  int r = envia_barras(texto);
  if (r == kEstadoDocumento && epson_estado() == 5) {
    FPEPSON1_cnf_fechamento(1);
    ECFIF_abre_relatorio();
    r = envia_barras(texto);
  }
  return r;
}

int imprime_barras(int tipo, const char* codigo, const char* terceiro) {
  loga(kLogEntrada, "imprime_barscanras(%d,%s,%s)...", tipo, ou_nulo(codigo), ou_nulo(terceiro));
  auto fim = [](int r) {
    loga(kLogResultado, "imprime_barscanras()=%d.", r);
    return r;
  };
  int r = permite_barras();
  if (r != 0) return fim(r);
  if (vazio(codigo)) return fim(FPEPSON1_ERRO_CAMPOS);
  if (tipo == 0) tipo = opcoes.tipo_barscan;
  const TipoBarras* t = nullptr;
  for (const TipoBarras& k : kTipos)
    if (k.tipo == tipo) t = &k;
  if (t == nullptr) return fim(FPEPSON1_ERRO_CAMPOS);
  const std::size_t n = std::strlen(codigo);
  if (n > t->maximo) {
    loga(kLogResultado, "imprime_barscanras(), tamanho do codigo maior que o suportado.");
    return FPEPSON1_ERRO_CAMPOS;
  }
  if (n < t->minimo) {
    loga(kLogResultado, "imprime_barscanras(), tamanho do codigo menor que o suportado.");
    return FPEPSON1_ERRO_CAMPOS;
  }
  if (t->so_digitos && std::strspn(codigo, "0123456789") != n) {
    loga(kLogResultado, "imprime_barscanras(), codigo nao suportado.");
    return FPEPSON1_ERRO_CAMPOS;
  }
  r = imprime_texto_barras(*t, codigo);
  loga(kLogResultado, "imprime_barscanras(%d,%s,%s)=%d.", tipo, codigo, ou_nulo(terceiro), r);
  return r;
}

}  // namespace
}  // namespace epson1

using namespace epson1;

namespace {
constexpr int kFalhaInterna = FPEPSON1_SEM_MEMORIA;
}

int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* extra1, const char* extra2, const char*) {
  return yv::guard(kFalhaInterna, [&] {
    loga(kLogEntrada, "imprime_cheque(%s,%s,%s,%s,%s)...", ou_nulo(favorecido), ou_nulo(cidade), ou_nulo(data),
         ou_nulo(banco), ou_nulo(valor));
    int r = imprime_cheque(favorecido, cidade, data, banco, valor, extra1, extra2);
    loga(kLogResultado, "imprime_cheque()=%d.", r);
    return r;
  });
}

int ECFCHQ_cancela_cheque(void) { return yv::guard(kFalhaInterna, epson_libera_documento); }

int ECFCHQ_imprime_verso_cheque(const char*, const char* texto1, const char* texto2) {
  return yv::guard(kFalhaInterna, [&] { return imprime_verso(texto1, texto2); });
}

int ECFIF_le_cmc7(char* texto, int tamanho) {
  return yv::guard(kFalhaInterna, [&] {
    int r = le_cmc7(texto, tamanho);
    loga(kLogResultado, "le_cmc7()=%d.", r);
    return r;
  });
}

int ECFIF_permite_imprimir_barscanras(void) { return yv::guard(kFalhaInterna, permite_barras); }

int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* terceiro) {
  return yv::guard(kFalhaInterna, [&] { return imprime_barras(tipo, codigo, terceiro); });
}

// Cheque printing. Three firmware generations take a cheque three ways: a
// field buffer (newest), a layout command with one command per field (from
// version code 368), and positioned text on the slip station computed from
// a bank layout (older ones). "DEFINCHQ.CFG" in the working directory may
// hold the layouts of the banks.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "extenso.h"
#include "fplog.h"
#include "frontend.h"
#include "frontend_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace {

constexpr int kCmdCheque = 0x6B;
constexpr int kCmdCampo = 0x6C;
constexpr int kCmdImprimeCheque = 0x6D;

constexpr int kVersaoLayout = 368;
constexpr int kVersaoArquivoAvulso = 336;
// Above it the printer may refuse the amount for want of room; one more try
// with the words moved or the short currency names.
constexpr int kVersaoSegundaTentativa = 847;

constexpr const char* kArquivoLayouts = "DEFINCHQ.CFG";
constexpr std::size_t kMaxLinhaLayout = 179;

constexpr std::size_t kTamBuffer = 195;
constexpr std::size_t kPedacoBuffer = 51;

constexpr int kTamExtenso = 180;

constexpr const char* kMeses[] = {"JANEIRO", "FEVEREIRO", "MARCO",    "ABRIL",   "MAIO",     "JUNHO",
                                  "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// Fields of a layout, in the order of the bank table.
enum Campo {
  kValorLinha, kValorIni, kValorFim,
  kExt1Linha, kExt1Ini, kExt1Fim,
  kExt2Linha, kExt2Ini, kExt2Fim,
  kFavLinha, kFavIni, kFavFim,
  kDataLinha, kCidadeFim, kDiaCol,
  kMesCol,
  kAnoCol,
  kExtra1Linha, kExtra1Ini, kExtra1Fim,
  kExtra2Linha, kExtra2Ini, kExtra2Fim,
  kExtra3Linha, kExtra3Ini, kExtra3Fim,
  kCampos
};

// Character offsets of the layout fields in a "DEFINCHQ.CFG" line: the 17
// layout values, then the first two extra texts.
constexpr int kOffsets[] = {12, 15, 17, 19, 22, 24, 26, 29, 31, 33, 36, 38, 40, 43, 45, 47, 49, 51, 54, 56, 58, 61, 63};
constexpr int kCamposArquivo = static_cast<int>(std::size(kOffsets));
constexpr int kCamposLayout = 17;

struct Banco {
  int numero;
  unsigned char campos[kCampos];
};

// Built-in layouts for the slip (lines from 1, columns from the left). Only
// the banks whose layouts are known are here; any other bank prints with the
// first row.
constexpr Banco kBancos[] = {
    {1, {2, 59, 78, 4, 12, 78, 7, 3, 78, 9, 4, 69, 12, 49, 51, 61, 77}},
    {104, {2, 59, 78, 4, 19, 78, 7, 1, 78, 9, 3, 69, 11, 52, 56, 65, 77}},
    {237, {3, 58, 77, 6, 11, 78, 8, 2, 71, 10, 3, 69, 12, 47, 51, 62, 76}},
    {291, {2, 52, 73, 5, 15, 78, 7, 2, 63, 10, 2, 67, 12, 44, 48, 57, 73}},
    {10000, {}},
};

bool vazio(const char* s) { return s == nullptr || s[0] == '\0'; }

std::string apara(const char* s) {
  std::string r = s == nullptr ? "" : s;
  std::size_t a = r.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return r.substr(a, r.find_last_not_of(' ') - a + 1);
}

std::string sem_zeros(const std::string& s) {
  std::size_t a = s.find_first_not_of('0');
  return a == std::string::npos ? "" : s.substr(a);
}

// The century of a 4-digit year.
const char* seculo(const char* data) {
  std::size_t n = std::strlen(data);
  return n > 4 && data[n - 2] == '9' ? "19" : "20";
}

int versao_de(const unsigned char* v) { return v[0] * 256 + v[1]; }

// ---- The cheque's numbers ----

// Checked before the cheque goes out: a bank, an amount or a month that
// does not fit its field would print another cheque (the last 4 digits of
// bank 10237 are bank 237, the last 14 of an amount another amount, month
// 13 is January), and an amount that is no number a cheque for nothing.

// The bank: decimal digits of a number up to 9999 (leading zeros count for
// nothing).
std::optional<uint64_t> numero_banco(const char* banco) {
  return banco == nullptr ? std::nullopt : yv::decimal_value(banco, 9999);
}

// The amount in cents: decimal digits, and on the field buffer path one ','
// the text may already hold.
bool valor_valido(const char* valor, bool com_virgula) {
  return valor != nullptr && yv::digits_only(valor, com_virgula ? 1 : 0);
}

// A date of the slip: what it prints of it is digits, its month 01 to 12.
bool data_do_slip_valida(const std::string& d) {
  if (d.size() <= 4) return true;  // no date printed
  if (!yv::digits_only(d)) return false;
  const std::size_t m = d.size() >= 7 ? d.size() - 2 : d.size();
  const int mes = (d[m - 4] - '0') * 10 + (d[m - 3] - '0');
  return mes >= 1 && mes <= 12;
}

void marca_impressos(const bool impressos[3]) {
  for (int i = 0; i < 3; ++i) ECFIF_retornado[i] = impressos[i] ? 1 : 0;
  ECFIF_tam_retorno = 3;
}

// ---- Field buffer ----

int cheque_buffer(const char* fav, const char* cidade, const char* data, const char* banco, const char* valor,
                  const char* const extras[3]) {
  if (vazio(banco) || vazio(valor) || vazio(data) || vazio(fav) || vazio(cidade)) return ECFIF_ERRO_ARGUMENTO;
  if ((FPLOG_modo & 0x01) != 0)
    FPLOG_print("nova_imprime_cheque(%s,%s,%s,%s,%s,%s,%s,%s)", banco, valor, data, fav, cidade,
                extras[0] == nullptr ? "(vazio)" : extras[0], extras[1] == nullptr ? "(vazio)" : extras[1],
                extras[2] == nullptr ? "(vazio)" : extras[2]);
  std::string b = sem_zeros(banco);
  std::size_t nv = std::strlen(valor);
  if (b.empty() || nv < 3 || nv > 12 || !valor_valido(valor, true)) return ECFIF_ERRO_ARGUMENTO;
  std::string v = valor;
  if (v.find(',') == std::string::npos) v.insert(v.size() - 2, ",");
  v = sem_zeros(v);
  std::size_t nd = std::strlen(data);
  if ((nd != 6 && nd != 8) || !yv::digits_only(data)) return ECFIF_ERRO_ARGUMENTO;
  std::string d = std::string(data, 2) + "/" + std::string(data + 2, 2) + "/" + (nd == 8 ? std::string(data + 4, 4) : "20" + std::string(data + 4, 2));
  std::string buffer;
  auto campo = [&](const std::string& t) {
    if (buffer.size() + t.size() + 1 <= kTamBuffer) buffer += "|" + t;
  };
  campo(b);
  campo(v);
  campo(d);
  campo(apara(fav).substr(0, 40));
  campo(apara(cidade).substr(0, 30));
  bool impressos[3] = {};
  for (int i = 0; i < 3; ++i)
    if (!vazio(extras[i])) {
      campo(apara(extras[i]).substr(0, 30));
      impressos[i] = true;
    }
  for (std::size_t ofs = 0; ofs < buffer.size(); ofs += kPedacoBuffer) {
    char t[8 + kPedacoBuffer + 1] = "9999";
    frontend::digitos(t + 4, static_cast<int>(ofs), 4);
    std::string pedaco = buffer.substr(ofs, kPedacoBuffer);
    std::memcpy(t + 8, pedaco.data(), pedaco.size());
    t[8 + pedaco.size()] = '\0';
    int r = ECFIF_exec_argum(kCmdCheque, t);
    if (r != ECFIF_OK) return r;
  }
  int r = ECFIF_exec_argum(kCmdCheque, "99999999");
  if (r == ECFIF_OK) marca_impressos(impressos);
  return r;
}

// ---- Layouts of "DEFINCHQ.CFG" ----

// The bank number in 4 digits, zero-filled on the left (a bank checked by
// numero_banco; another answers "0000", which no layout line names).
std::string banco4(const char* banco) {
  return yv::zero_padded(numero_banco(banco).value_or(0), 4).value_or("0000");
}

std::optional<std::string> linha_do_banco(const char* banco) {
  std::ifstream f(kArquivoLayouts, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string procurado = banco4(banco);
  std::string linha;
  // getline at end of file without a line feed sets eof: that last line is
  // not a layout.
  while (std::getline(f, linha) && !f.eof()) {
    if (linha.size() <= 3) continue;
    if (linha.size() > kMaxLinhaLayout) linha.resize(kMaxLinhaLayout);
    if (linha.compare(0, 4, procurado) == 0) return linha;
  }
  return std::nullopt;
}

// The 2 digits at ofs (0 past the end of a short line); nothing when they
// are not digits, which read as 0 would put the field at another place.
std::optional<int> valor_em(const std::string& l, int ofs) {
  int v = 0;
  for (int i = ofs; i < ofs + 2; ++i) {
    char c = i < static_cast<int>(l.size()) ? l[static_cast<std::size_t>(i)] : '0';
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// False, the line unchanged, for a value past 2 digits: cut to its last
// two, column 100 would be column 0.
bool poe_valor(std::string& l, int ofs, int v) {
  if (!frontend::cabe_em_digitos(v, 2)) return false;
  if (l.size() < static_cast<std::size_t>(ofs + 2)) l.resize(static_cast<std::size_t>(ofs + 2), '0');
  char t[4];
  frontend::digitos(t, v, 2);
  l.replace(static_cast<std::size_t>(ofs), 2, t);
  return true;
}

// ---- Layout command ----

int campo(const std::string& nome, const char* texto) {
  std::string t = nome + (texto == nullptr ? "" : texto);
  return ECFIF_exec_argum(kCmdCampo, t.c_str());
}

// The amount right-aligned in 14 digits (checked to fit before anything went out).
int valor_14(const std::string& v14) { return campo("3", v14.c_str()); }

int cheque_layout(int versao, const char* fav, const char* cidade, const char* data, const char* banco, const char* valor,
                  const char* const extras[3]) {
  const std::string digitos = sem_zeros(valor);
  const std::optional<std::string> v14 =
      valor_valido(valor, false) ? yv::digits_field(digitos.empty() ? "0" : digitos, 14) : std::nullopt;
  if (!v14) return ECFIF_ERRO_ARGUMENTO;
  std::optional<std::string> linha = linha_do_banco(banco);
  bool com_seculo = false;
  std::string layout;
  if (linha) {
    layout = *linha;
    layout.replace(0, 4, "0000");
    if (ECFCHQ_ano_com_4 != 0 && vazio(extras[1])) {
      const std::optional<int> ano = valor_em(layout, kOffsets[kAnoCol]);
      const std::optional<int> linha_data = valor_em(layout, kOffsets[kDataLinha]);
      if (!ano || !linha_data || !poe_valor(layout, kOffsets[kExtra2Linha], *linha_data) ||
          !poe_valor(layout, kOffsets[kExtra2Fim], *ano + 1) || !poe_valor(layout, kOffsets[kExtra2Ini], *ano + 2))
        return ECFIF_CAMPO_FORA;
      com_seculo = true;
    }
  } else {
    layout = banco4(banco);
  }
  int r = ECFIF_exec_argum(kCmdCheque, layout.c_str());
  if (r != ECFIF_OK) return r;
  if ((r = campo("M", EXTENSO_txt_moeda_sing + 1)) != ECFIF_OK) return r;
  if ((r = campo("N", EXTENSO_txt_moeda_plur + 1)) != ECFIF_OK) return r;
  r = valor_14(*v14);
  if (r == ECFIF_ERRO_ARGUMENTO && versao > kVersaoSegundaTentativa) {
    if (linha) {
      const std::optional<int> inicio = valor_em(layout, kOffsets[kExt1Ini]);
      if (!inicio || !poe_valor(layout, kOffsets[kExt1Ini], *inicio + 1)) return ECFIF_CAMPO_FORA;
      if ((r = ECFIF_exec_argum(kCmdCheque, layout.c_str())) != ECFIF_OK) return r;
    } else {
      if ((r = campo("M_", EXTENSO_txt_moeda_sing + 1)) != ECFIF_OK) return r;
      if ((r = campo("N_", EXTENSO_txt_moeda_plur + 1)) != ECFIF_OK) return r;
    }
    r = valor_14(*v14);
  }
  if (r != ECFIF_OK) return r;
  if ((r = campo("0", fav)) != ECFIF_OK || (r = campo("1", cidade)) != ECFIF_OK || (r = campo("2", data)) != ECFIF_OK)
    return r;
  if (com_seculo && (r = campo("B", seculo(data))) != ECFIF_OK) return r;
  bool impressos[3] = {};
  if (!vazio(extras[0])) {
    if ((r = campo("A", extras[0])) != ECFIF_OK) return r;
    impressos[0] = true;
  }
  if (!vazio(extras[1]) && !com_seculo) {
    if ((r = campo("B", extras[1])) != ECFIF_OK) return r;
    impressos[1] = true;
  }
  if ((r = ECFIF_exec(kCmdImprimeCheque)) != ECFIF_OK) return r;
  if (frontend::sem_sensor_apos_documento(versao))
    ECFIF_versao();
  else
    ECFIF_sensores_ok();
  marca_impressos(impressos);
  return ECFIF_OK;
}

// ---- Slip ----

// The amount in figures: thousands with '.', cents after ','.
std::string edita_valor(const char* valor) {
  std::string v = valor == nullptr ? "" : valor;
  if (v.size() > 20 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  v = sem_zeros(v);
  if (v.size() <= 2) return "0," + std::string(2 - v.size(), '0') + v;
  std::string inteiro = v.substr(0, v.size() - 2);
  std::string r;
  for (std::size_t i = 0; i < inteiro.size(); ++i) {
    if (i > 0 && (inteiro.size() - i) % 3 == 0) r += '.';
    r += inteiro[i];
  }
  return r + "," + v.substr(v.size() - 2);
}

class Avulso {
 public:
  explicit Avulso(int largura) : w_(largura) {}
  int direita(int linha, int a, int b, std::string t) const {
    if (b < a) return ECFIF_CAMPO_FORA;
    while (!t.empty() && b - static_cast<int>(t.size()) + 1 < a) t.erase(0, 1);
    return ECFIF_texto_avulso((linha - 1) * w_ + (b - static_cast<int>(t.size()) + 1) - 1, t.c_str());
  }
  int esquerda(int linha, int a, int b, const std::string& t) const {
    if (b < a) return ECFIF_CAMPO_FORA;
    return ECFIF_texto_avulso((linha - 1) * w_ + a - 1, t.substr(0, static_cast<std::size_t>(b - a)).c_str());
  }

 private:
  int w_;
};

int cheque_avulso(int versao, const char* fav, const char* cidade, const char* data, const char* banco, const char* valor,
                  const char* const extras[3]) {
  // What edita_valor edits to nothing would print a cheque without its amount.
  if (!valor_valido(valor, false) || std::strlen(valor) > 20 || !data_do_slip_valida(data)) return ECFIF_ERRO_ARGUMENTO;
  int r = ECFIF_configura_avulso(0, ECFCHQ_altura, ECFCHQ_largura, 32);
  if (r != ECFIF_OK) return r;
  if (frontend::tamanho_retorno() < 2) return ECFIF_RESPOSTA_CURTA;
  const int w = ECFIF_retornado[1];

  const uint64_t numero = numero_banco(banco).value_or(0);
  const Banco* linha_tabela = &kBancos[0];
  for (const Banco& b : kBancos)
    if (static_cast<uint64_t>(b.numero) == numero && b.numero != 10000) linha_tabela = &b;
  int c[kCampos];
  for (int i = 0; i < kCampos; ++i) c[i] = linha_tabela->campos[i];
  if (versao >= kVersaoArquivoAvulso) {
    if (std::optional<std::string> l = linha_do_banco(banco)) {
      // The file counts lines from 0 and columns from the right edge.
      static constexpr bool kEhLinha[kCamposArquivo] = {true, false, false, true, false, false, true, false,
                                                          false, true, false, false, true, false, false, false,
                                                          false, true, false, false, true, false, false};
      for (int i = 0; i < kCamposArquivo; ++i) {
        const std::optional<int> v = valor_em(*l, kOffsets[i]);
        if (!v) return ECFIF_CAMPO_FORA;
        c[i] = kEhLinha[i] ? *v + 1 : std::max(1, w - *v);
      }
    }
  }
  for (int i : {kValorFim, kExt1Fim, kExt2Fim, kFavFim, kCidadeFim, kExtra1Fim, kExtra2Fim, kExtra3Fim}) c[i] = std::min(c[i], w);
  c[kAnoCol] = std::min(c[kAnoCol], w - 1);

  const Avulso slip(w);
  if ((r = slip.direita(c[kValorLinha], c[kValorIni], c[kValorFim], "(" + edita_valor(valor) + ")")) != ECFIF_OK) return r;

  char extenso[kTamExtenso];
  EXTENSO_escreve_valor(extenso, sizeof extenso, valor);
  std::string texto = extenso;
  const int k1 = std::max(0, c[kExt1Fim] - c[kExt1Ini]);
  const int k2 = std::max(0, c[kExt2Fim] - c[kExt2Ini]);
  std::size_t corte = texto.size();
  if (texto.size() > static_cast<std::size_t>(k1)) {
    // The last blank before position k1, so the first line keeps to k1.
    std::size_t branco = k1 > 0 ? texto.rfind(' ', static_cast<std::size_t>(k1 - 1)) : std::string::npos;
    corte = branco == std::string::npos ? static_cast<std::size_t>(k1) : branco + 1;
  }
  texto.resize(corte + static_cast<std::size_t>(k2), '*');
  if ((r = slip.direita(c[kExt2Linha], c[kExt2Ini], c[kExt2Fim], texto.substr(corte))) != ECFIF_OK) return r;
  if ((r = slip.direita(c[kExt1Linha], c[kExt1Ini], c[kExt1Fim], texto.substr(0, corte))) != ECFIF_OK) return r;

  if ((r = slip.esquerda(c[kFavLinha], c[kFavIni], c[kFavFim], fav == nullptr ? "" : fav)) != ECFIF_OK) return r;
  if ((r = slip.direita(c[kDataLinha], 1, c[kCidadeFim], cidade == nullptr ? "" : cidade)) != ECFIF_OK) return r;

  const std::string d = data == nullptr ? "" : data;
  const std::size_t n = d.size();
  if (n > 4) {
    const int linha = c[kDataLinha];
    const int ano = c[kAnoCol];
    if ((r = slip.direita(linha, ano, ano + 1, d.substr(n - 2))) != ECFIF_OK) return r;
    int antes_do_ano = ano;
    if (ECFCHQ_ano_com_4 != 0 && ano > 2) {
      if ((r = slip.direita(linha, ano - 2, ano - 1, seculo(data))) != ECFIF_OK) return r;
      antes_do_ano = ano - 2;
    }
    // A date with a 4-digit year has its month and day two places further
    // left than one with a 2-digit year.
    const std::size_t m = n >= 7 ? n - 2 : n;
    // A month 01 to 12 (checked before anything went out).
    const int mes = (d[m - 4] - '0') * 10 + (d[m - 3] - '0');
    if ((r = slip.esquerda(linha, c[kMesCol], antes_do_ano - 1, kMeses[mes - 1])) != ECFIF_OK) return r;
    std::string dia = {m >= 6 ? d[m - 6] : '0', d[m - 5]};
    if ((r = slip.direita(linha, c[kDiaCol], c[kDiaCol] + 1, dia)) != ECFIF_OK) return r;
  }

  bool impressos[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int base = kExtra1Linha + 3 * i;
    if (vazio(extras[i]) || c[base] == 0) continue;
    if ((r = slip.esquerda(c[base], c[base + 1], c[base + 2], extras[i])) != ECFIF_OK) return r;
    impressos[i] = true;
  }
  if ((r = ECFIF_imprime_avulso()) != ECFIF_OK) return r;
  marca_impressos(impressos);
  return ECFIF_OK;
}

}  // namespace

extern "C" int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                                     const char* valor, const char* extra1, const char* extra2, const char* extra3) {
  return yv::guard(static_cast<int>(ECFIF_ERRO_ARGUMENTO), [&]() -> int {
    int r = ECFIF_versao();
    if (r != ECFIF_OK) return r;
    const int n = frontend::tamanho_retorno();
    unsigned char v[ECFIF_TAM_RETORNADO];
    std::memcpy(v, ECFIF_retornado, sizeof v);
    const char* const extras[3] = {extra1, extra2, extra3};
    if (!numero_banco(banco)) return ECFIF_ERRO_ARGUMENTO;
    if (n > 17 && (v[17] & 0x80) != 0) return cheque_buffer(favorecido, cidade, data, banco, valor, extras);
    if (n < 9) return ECFIF_RESPOSTA_CURTA;
    if ((v[8] & 0x01) == 0) return ECFIF_SEM_CHEQUE;
    // Both older paths need a date and an amount to work on.
    if (data == nullptr) data = "";
    if (valor == nullptr) valor = "";
    const int versao = versao_de(v);
    if (versao >= kVersaoLayout) return cheque_layout(versao, favorecido, cidade, data, banco, valor, extras);
    return cheque_avulso(versao, favorecido, cidade, data, banco, valor, extras);
  });
}

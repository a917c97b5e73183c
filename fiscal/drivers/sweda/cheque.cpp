// Cheques and CMC-7 lines in the Sweda document station: newer firmware lays
// the cheque out itself from the data and print commands, the older one
// (0.2, 0.3) gets it line by line as the bank's layout in "SWTABCHQ.CFG" (or
// the default one) places it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "extenso.h"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"

namespace sweda {
namespace {

// Prints cheques and reads CMC-7 lines in the printer's document station. ECFSW_chq_imprime
// refuses bad fields first, then takes cheque_antigo or cheque_novo by sw_antigo(), and answers
// with three flags telling which extra texts were taken. The newer path sends one data command and
// one print command. The older path walks down the paper, alternating avanca and imprime over a
// Layout. Commands share ECFIF_retornado as their reply buffer, so whatever is needed from one
// answer must be taken before the next command goes out.
constexpr int kImprimeDoc = 24, kEjeta = 25, kInfo = 27, kDadosCheque = 44, kLeCmc7 = 49;
constexpr int kTamCmc7 = 34;
constexpr const char* kArquivoLayout = "SWTABCHQ.CFG";
constexpr const char* kLayoutPadrao = "000100259760412760503760605690849516177101076111076121076";
constexpr const char* kMeses[] = {"JANEIRO", "FEVEREIRO", "MARCO",    "ABRIL",   "MAIO",     "JUNHO",
                                  "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

const char* nulo(const char* t) { return t != nullptr ? t : "(null)"; }
std::string texto(const char* t) { return t != nullptr ? t : ""; }

// Pads with blanks on the right to n. Without corta a longer text keeps its length and would shift
// the fields after it.
std::string esquerda(std::string s, std::size_t n, bool corta) {
  if (s.size() > n && corta) s.resize(n);
  if (s.size() < n) s.resize(n, ' ');
  return s;
}
// The flags are raw bytes 0 or 1, so the reply's length has to come from ECFIF_tam_retorno and not
// from the first zero byte.
void responde_flags(const unsigned char flags[3]) {
  std::memcpy(ECFIF_retornado, flags, 3);
  ECFIF_retornado[3] = 0;
  ECFIF_tam_retorno = 3;
}

// The command's result goes to r, and the letter means something only when that is 0. An answer of
// fewer than 124 bytes gives '\0', which cheque_novo treats as one of the remaining models and
// le_cmc7 as a model with no CMC-7 reader.
char letra_modelo(int* r) {
  *r = sw_pagina(kInfo, '1');
  if (*r != 0) return '\0';
  return ECFIF_tam_retorno > 123 ? static_cast<char>(ECFIF_retornado[123]) : '\0';
}

// ---- newer firmware ----

std::string data_cheque(const std::string& d) {
  if (d.size() < 5) return d.substr(0, 8);
  // Five digits lack the day's leading zero: "50625" becomes "050625". Longer texts keep their
  // last six characters.
  const std::string s = d.size() == 5 ? "0" + d : d.substr(d.size() - 6);
  // The decade digit picks the century: "150698" gives "15061998" and "150625" gives "15062025".
  return s.substr(0, 4) + (s[4] == '9' ? "19" : "20") + s.substr(4, 2);
}

int cheque_novo(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
                const char* const extras[3], unsigned char flags[3]) {
  // The bank's and the amount's digits (checked by the caller) whole in
  // their 3 and 12 places, before anything goes out.
  const std::string campo_banco = *rotinas::com_zeros_a_esquerda(banco, 3),
                    campo_valor = *rotinas::com_zeros_a_esquerda(valor, 12);
  // Fields go by position, with no separators: 80 for the payee, 30 for the city, 20 for each
  // currency name. The currency names are not cut here; moeda limits those it stores to 20
  // characters.
  std::string dados = esquerda(texto(favorecido), 80, true) + esquerda(texto(cidade), 30, true) +
                      esquerda(ECFSW_txt_moeda_sing, 20, false) + esquerda(ECFSW_txt_moeda_plur, 20, false);
  int r = ECFSW_exec_argum(kDadosCheque, dados.c_str());
  if (r != 0) return r;
  ECFSW_dorme_ms(400);

  // The extras are joined without a separator and share one field of 120 characters.
  std::string extra;
  for (int i = 0; i < 3; ++i)
    if (extras[i] != nullptr) {
      extra += extras[i];
      flags[i] = 1;
    }
  const std::string d = data_cheque(texto(data));
  // Bank 3, amount 12, a blank, extras 120, the year-width digit and the date right-aligned in 8:
  // 145 characters. Bank "1" with amount "12345" starts as "001000000012345". data_cheque never
  // returns more than 8 characters, which keeps the padding count from going negative.
  const std::string arg = campo_banco + campo_valor + ' ' + esquerda(extra, 120, true) +
                          (ECFSW_chq_ano_com_4 != 0 ? '4' : '2') + std::string(8 - d.size(), ' ') + d;

  const char m = letra_modelo(&r);
  if (r != 0) return r;
  // On this model neither wait's result is looked at; the print command alone decides the outcome.
  if (m == 'K') {
    sw_espera_par('0', '0', ECFIF_AVISO_INSIRA, false, 2);
    r = ECFSW_exec_argum(kImprimeDoc, arg.c_str());
    if (r == 0) {
      ECFSW_dorme(12);
      sw_espera_par('5', '5', ECFIF_AVISO_RETIRE, false, 2);
    }
  } else if (m == 'F' || m == 'G' || m == 'L') {
    r = sw_espera_par(m == 'F' ? '5' : '0', '0', ECFIF_AVISO_INSIRA, false);
    if (r != 0) return r;
    r = ECFSW_exec_argum(kImprimeDoc, arg.c_str());
    if (r == 0) {
      ECFSW_dorme(12);
      const int e = sw_espera_par('5', '5', ECFIF_AVISO_RETIRE, true);
      // By now the cheque is printed, so no paper or a timeout while waiting for its removal still
      // counts as success.
      if (e != 0 && e != ECFSW_SEM_PAPEL && e != ECFSW_TEMPO_ESGOTADO) return e;
    }
  } else {
    r = sw_espera_par('0', '0', ECFIF_AVISO_INSIRA, false);
    if (r != 0) return r;
    r = ECFSW_exec_argum(kImprimeDoc, arg.c_str());
    if (r == 0) {
      // Polls the status for about 50 seconds while the printer answers ECFSW_DOCUMENTO, and
      // already turns ECFSW_SEM_PAPEL into 0. Anything else left over ejects the document and
      // fails the call.
      const int e = ECFSW_espera_avulso(50);
      if (e != 0) {
        ECFSW_exec(kEjeta);
        return e;
      }
    }
  }
  // Reached by all three branches with the print command's own result. The eject's result is
  // dropped so that the caller sees the first error.
  if (r != 0) {
    if (r == ECFSW_DOCUMENTO) ECFSW_exec(kEjeta);
    return r;
  }
  return 0;
}

// ---- older firmware: the driver's layout ----

struct Layout {
  // First character of the print argument for the amount line; the other lines are printed with
  // '0'.
  char modo;
  // Lines and columns count from 1. Lines are absolute, and cheque_antigo feeds their differences
  // to avanca.
  int linha_valor, valor_de, valor_ate;
  int linha_ext[2], ext_de[2], ext_ate[2];
  int linha_fav, fav_de, fav_ate;
  int linha_data, col_cidade, col_dia, col_mes, col_ano;
  int linha_extra[3], extra_de[3], extra_ate[3];
};

// The bank's layout (the bank checked to fit its 4 digits): 0, or 62 for
// a line whose numbers are not pairs of digits, which would place the
// cheque's fields anywhere.
int le_layout(const char* banco, Layout& y) {
  char linha[180] = {};
  // Any result other than 1 from the lookup falls back to the default layout.
  std::string l = rotinas::le_definchq(kArquivoLayout, linha, sizeof linha, banco) == 1 ? linha : kLayoutPadrao;
  // A short line reads as zeros where it ends, never past it.
  if (l.size() < 57) l.resize(57, '0');
  // Every pair is checked here because crua dereferences the parsed value without testing it.
  for (int pos = 5; pos < 57; pos += 2)
    if (!rotinas::le_dois_digitos(l.c_str() + pos)) return ECFSW_ERRO_LAYOUT;
  auto crua = [&](int pos) { return *rotinas::le_dois_digitos(l.c_str() + pos); };
  // File numbers are one higher than those used here, with 1 as the floor: "59" gives 58, and both
  // "00" and "01" give 1.
  auto n = [&](int pos) { return std::max(1, crua(pos) - 1); };
  y = Layout{};
  y.modo = l[4] == '1' || l[4] == '2' ? l[4] : '0';
  y.linha_valor = n(5), y.valor_de = n(7), y.valor_ate = n(9);
  for (int i = 0; i < 2; ++i) y.linha_ext[i] = n(11 + 6 * i), y.ext_de[i] = n(13 + 6 * i), y.ext_ate[i] = n(15 + 6 * i);
  y.linha_fav = n(23), y.fav_de = n(25), y.fav_ate = n(27);
  y.linha_data = n(29), y.col_cidade = n(31), y.col_dia = n(33), y.col_mes = n(35), y.col_ano = n(37);
  // The extras' lines are taken raw, without the subtraction, so that 0 survives as the mark for
  // an unused extra.
  for (int i = 0; i < 3; ++i)
    y.linha_extra[i] = crua(39 + 6 * i), y.extra_de[i] = n(41 + 6 * i), y.extra_ate[i] = n(43 + 6 * i);
  for (int* linha_ : {&y.linha_valor, &y.linha_ext[0], &y.linha_ext[1], &y.linha_fav, &y.linha_data,
                      &y.linha_extra[0], &y.linha_extra[1], &y.linha_extra[2]})
    *linha_ = std::min(*linha_, 15);
  for (int* ate : {&y.valor_ate, &y.ext_ate[0], &y.ext_ate[1], &y.fav_ate, &y.extra_ate[0], &y.extra_ate[1],
                   &y.extra_ate[2]})
    *ate = std::min(*ate, 77);
  // 76 is also a special value: cheque_antigo then ends the date line in column 77.
  y.col_ano = std::min(y.col_ano, 76);
  return 0;
}

// The text ending in column ate (columns from 1), its start dropped where it
// would begin before column de.
std::string a_direita(std::string t, int de, int ate) {
  // With ate 75, the 10 characters of "(1.234,56)" begin in column 66, after 65 blanks. If de were
  // 70, the first four characters would go.
  const int inicio = ate - static_cast<int>(t.size()) + 1;
  if (inicio < de) t.erase(0, static_cast<std::size_t>(std::min<int>(de - inicio, static_cast<int>(t.size()))));
  return std::string(static_cast<std::size_t>(std::max(0, ate - static_cast<int>(t.size()))), ' ') + t;
}
// Needs de of at least 1, which le_layout guarantees; 0 would turn into a huge unsigned count.
std::string em_coluna(const std::string& t, int de) { return std::string(static_cast<std::size_t>(de - 1), ' ') + t; }

// The text is in cents: "123456" gives "(1.234,56)", "5" is filled to "005" and gives "(0,05)",
// and "0" gives "(0,00)".
std::string valor_formatado(const std::string& v) {
  if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos) return "()";
  std::string d = v.substr(std::min(v.find_first_not_of('0'), v.size()));
  if (d.size() < 3) d.insert(0, 3 - d.size(), '0');
  std::string inteiro = d.substr(0, d.size() - 2), r;
  for (std::size_t i = 0; i < inteiro.size(); ++i) {
    // A point goes in wherever a multiple of three digits remains: "1234567" gets one before the 2
    // and one before the 5.
    if (i > 0 && (inteiro.size() - i) % 3 == 0) r += '.';
    r += inteiro[i];
  }
  return "(" + r + "," + d.substr(d.size() - 2) + ")";
}

// A refusal with ECFSW_DOCUMENTO ejects the paper, yet the caller still gets the print's result.
int imprime(char modo, const std::string& t) {
  const std::string arg = std::string(1, modo) + t;
  const int r = ECFSW_exec_espera(kImprimeDoc, arg.c_str());
  if (r == ECFSW_DOCUMENTO) ECFSW_exec(kEjeta);
  return r;
}

// Goes in steps of at most nine lines, since the count is a single digit after the "9": 12 lines
// send "99" and then "93". Zero or a negative distance sends nothing, so the paper never moves
// back.
int avanca(int linhas) {
  while (linhas > 0) {
    const int k = std::min(linhas, 9);
    const std::string arg = sw_eh(ECFSW_FIRMWARE_0_2) ? std::string("0 ") : "9" + std::to_string(k);
    const int r = ECFSW_exec_espera(kImprimeDoc, arg.c_str());
    if (r != 0) {
      if (r == ECFSW_DOCUMENTO) ECFSW_exec(kEjeta);
      return r;
    }
    linhas -= k;
  }
  return 0;
}

// Prints from top to bottom: amount, two lines of words, payee, city with date, extras. Date,
// layout and amount width are checked before the customer is asked for the cheque.
int cheque_antigo(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
                  const char* const extras[3], unsigned char flags[3]) {
  // The date is checked before anything goes out: the month indexes the names.
  const std::string d = texto(data);
  if (d.size() < 6 || !std::isdigit(static_cast<unsigned char>(d[2])) || !std::isdigit(static_cast<unsigned char>(d[3])))
    return ECFSW_ERRO_ARGUMENTO;
  const int mes = (d[2] - '0') * 10 + (d[3] - '0');
  if (mes < 1 || mes > 12) return ECFSW_ERRO_ARGUMENTO;

  Layout y;
  if (const int r = le_layout(banco, y); r != 0) return r;
  // An amount wider than its columns would lose its first digits: another
  // amount on the cheque.
  const std::string quantia = valor_formatado(texto(valor));
  if (y.valor_ate < y.valor_de || quantia.size() > static_cast<std::size_t>(y.valor_ate - y.valor_de + 1))
    return ECFSW_DOCUMENTO;
  const std::string linha_valor = a_direita(quantia, y.valor_de, y.valor_ate);

  int r = sw_espera_par('0', '0', ECFIF_AVISO_INSIRA, false);
  if (r != 0) return r;
  if ((r = avanca(y.linha_valor)) != 0 || (r = imprime(y.modo, linha_valor)) != 0 ||
      (r = avanca(y.linha_ext[0] - y.linha_valor)) != 0)
    return r;

  char extenso[180] = {};
  EXTENSO_escreve_valor(extenso, sizeof extenso, texto(valor).c_str());
  std::string palavras = extenso;
  // One less than the columns available: the default layout gives 64 and 73.
  const int w1 = y.ext_ate[0] - y.ext_de[0], w2 = y.ext_ate[1] - y.ext_de[1];
  if (w1 < 0 || w2 < 0) return ECFSW_ERRO_LAYOUT;
  std::size_t corte = static_cast<std::size_t>(w1);
  if (palavras.size() > corte) {
    // Moves the cut back to the last blank, so that no word is split between the two lines.
    const std::size_t b = palavras.rfind(' ', corte);
    if (b != std::string::npos) corte = b;
  }
  // Asterisks fill what the words leave free on both lines. With the defaults and a short amount
  // the text grows to 137 characters.
  if (palavras.size() < corte + static_cast<std::size_t>(w2)) palavras.resize(corte + static_cast<std::size_t>(w2), '*');
  const std::string l1 = palavras.substr(0, corte);
  // Skips the character at the cut, which is the blank when one was found.
  const std::string l2 = palavras.substr(std::min(corte + 1, palavras.size()), static_cast<std::size_t>(std::max(0, w2 - 1)));
  if ((r = imprime('0', a_direita(l1, y.ext_de[0], y.ext_ate[0]))) != 0 || (r = avanca(y.linha_ext[1] - y.linha_ext[0])) != 0 ||
      (r = imprime('0', a_direita(l2, y.ext_de[1], y.ext_ate[1]))) != 0 || (r = avanca(y.linha_fav - y.linha_ext[1])) != 0)
    return r;

  if (y.fav_ate < y.fav_de) return ECFSW_ERRO_LAYOUT;
  std::string fav = texto(favorecido);
  // A name of blanks alone finds no position, and the min turns that into erasing it all.
  fav.erase(0, std::min(fav.find_first_not_of(' '), fav.size()));
  fav.resize(std::min(fav.size(), static_cast<std::size_t>(y.fav_ate - y.fav_de)));
  if ((r = imprime('0', em_coluna(fav, y.fav_de))) != 0 || (r = avanca(y.linha_data - y.linha_fav)) != 0) return r;

  const std::string nome_mes = kMeses[mes - 1];
  const std::string ano = d.size() == 8 ? d.substr(4, 4) : "20" + d.substr(4, 2);
  // Columns that overlap give a negative gap, which must become zero before the unsigned cast.
  auto brancos = [](int n) { return std::string(static_cast<std::size_t>(std::max(0, n)), ' '); };
  // Gaps come from the column differences, less the text already placed. With the defaults and
  // "JUNHO" they are 2, 8 and 11 blanks. The whole line is then aligned by its end, so a longer
  // city starts further left: "SAO PAULO" with a four-digit year begins in column 37.
  const std::string linha_data = texto(cidade) + brancos(y.col_dia - y.col_cidade) + d.substr(0, 2) +
                                 brancos(y.col_mes - y.col_dia - 2) + nome_mes +
                                 brancos(y.col_ano - y.col_mes - static_cast<int>(nome_mes.size())) +
                                 (ECFSW_chq_ano_com_4 != 0 ? ano : ano.substr(2));
  if ((r = imprime('0', a_direita(linha_data, 1, y.col_ano == 76 ? 77 : y.col_ano))) != 0) return r;
  if (y.linha_extra[0] > 0 && (r = avanca(y.linha_extra[0] - y.linha_data)) != 0) return r;

  for (int i = 0; i < 3; ++i) {
    if (extras[i] == nullptr || y.linha_extra[i] == 0) continue;
    if (y.extra_ate[i] < y.extra_de[i]) return ECFSW_ERRO_LAYOUT;
    std::string t = extras[i];
    t.resize(std::min(t.size(), static_cast<std::size_t>(y.extra_ate[i] - y.extra_de[i])));
    if ((r = imprime('0', em_coluna(t, y.extra_de[i]))) != 0) return r;
    if (i < 2 && y.linha_extra[i + 1] > 0 && (r = avanca(y.linha_extra[i + 1] - y.linha_extra[i])) != 0) return r;
    flags[i] = 1;
  }

  // Wait type 8 polls the status up to 50 times until the answer starts with '+'; then the loose
  // document gets its own wait.
  if ((r = ECFSW_exec_espera2(kEjeta, nullptr, 8, 0)) != 0 || (r = ECFSW_espera_avulso(50)) != 0) return r;
  if (sw_eh(ECFSW_FIRMWARE_0_2)) ECFSW_dorme(20);
  return 0;
}

int chq_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco, const char* valor,
                const char* extra1, const char* extra2, const char* extra3) {
  loga(kLogEntrada, "chq_imprime(%s, %s, %s, %s, %s)", nulo(favorecido), nulo(cidade), nulo(data), nulo(banco),
       nulo(valor));
  int r = ECFIF_pega_configuracao();
  if (r != 0) return r;
  // Bit 0 of configuration byte 10 tells whether cheques can be printed; when it is clear, the
  // call ends before any cheque command.
  if ((reinterpret_cast<const unsigned char*>(&ECFIF_cfg)[10] & 1) == 0) return ECFSW_SEM_CHEQUE;
  // The amount, the date and (on the newer firmware) the bank go into fields
  // of their own: a value that is none, is not digits or does not fit is
  // refused before anything goes out, never printed as zeros or cut to
  // another value. The older firmware prints the amount itself, in up to
  // 20 digits, and also takes the four-digit year; its bank only names the
  // layout, by a 4-digit key (no bank: the default layout), and one past
  // it would name another bank's.
  const bool antigo = sw_antigo();
  const char* digitos = quadro_serial::ecfaux_valor_no_campo(valor, antigo ? 20 : 12, true);
  const std::size_t n_data = data != nullptr ? std::strlen(data) : 0;
  const char* digitos_banco = quadro_serial::ecfaux_valor_no_campo(banco, antigo ? 4 : 3, !antigo);
  if (digitos == nullptr || !quadro_serial::ecfaux_data_de_cheque(data) || (!antigo && n_data != 6) ||
      digitos_banco == nullptr)
    return ECFSW_ERRO_ARGUMENTO;
  const char* quantia = digitos[0] != '\0' ? digitos : "0";
  unsigned char flags[3] = {0, 0, 0};
  const char* const extras[3] = {extra1, extra2, extra3};
  r = antigo ? cheque_antigo(favorecido, cidade, data, digitos_banco, quantia, extras, flags)
             : cheque_novo(favorecido, cidade, data, digitos_banco, quantia, extras, flags);
  if (r != 0) return r;
  // Must come last, because the answers of the cheque's commands use the same buffer. On failure
  // the flags are not reported.
  responde_flags(flags);
  return 0;
}

// Reply position 1 on, never past the answer: the 34 characters of the
// line, or nothing when the answer holds fewer (a line cut short is no
// cheque's line: the printer failed to read it).
std::optional<std::string> copia_cmc7(bool modelo_k) {
  std::string s;
  for (int i = 1; i < ECFIF_tam_retorno && s.size() < kTamCmc7; ++i) {
    const char c = static_cast<char>(ECFIF_retornado[i]);
    if (c == ' ' || (modelo_k && c == '>')) continue;
    // Translates the printer's symbols: "/123=" becomes ":123<". A '}' becomes a zero byte that
    // still counts among the 34, which is why the callers copy by length.
    s += c == '/' ? ':' : c == '=' ? '<' : c == '^' ? '>' : c == '}' ? '\0' : c;
  }
  if (s.size() < kTamCmc7) return std::nullopt;
  return s;
}

int le_cmc7(char* buf, int tamanho) {
  loga(kLogEntrada, "le_cmc7(%d)", tamanho);
  if (buf == nullptr) return ECFSW_ERRO_ARGUMENTO;
  int r;
  const char m = letra_modelo(&r);
  if (r != 0) return r;
  // 34 characters and the terminator: 35 bytes. A smaller buffer is refused only after the read,
  // once the document has been ejected.
  const bool cabe = tamanho >= kTamCmc7 + 1;
  if (m == 'K') {
    sw_espera_par('0', '0', ECFIF_AVISO_INSIRA, false, 2);
    r = ECFSW_exec_argum(kLeCmc7, "1");
    if (r != 0) {
      ECFSW_exec(kEjeta);
      return r;
    }
    std::optional<std::string> c;
    // The copy has to precede the eject, whose own answer would replace the line in
    // ECFIF_retornado.
    if (cabe) c = copia_cmc7(true);
    ECFSW_exec(kEjeta);
    if (!cabe) return ECFSW_ERRO_ARGUMENTO;
    if (!c) return ECFSW_FALHA_IMPRESSORA;
    std::memcpy(buf, c->data(), kTamCmc7);
    buf[kTamCmc7] = '\0';
    sw_espera_par('5', '5', ECFIF_AVISO_RETIRE, false, 2);
    return 0;
  }
  // An unknown letter, '\0' included, stops here before any document is asked for.
  if (m != 'L' && m != 'G') return ECFSW_SEM_CMC7;
  r = sw_espera_par('0', '0', ECFIF_AVISO_INSIRA, true);
  if (r != 0) return r;
  r = ECFSW_exec_argum(kLeCmc7, "2");
  if (r != 0 || !cabe) {
    ECFSW_exec(kEjeta);
    return r != 0 ? r : ECFSW_ERRO_ARGUMENTO;
  }
  const std::optional<std::string> c = copia_cmc7(false);
  if (!c) {
    ECFSW_exec(kEjeta);
    return ECFSW_FALHA_IMPRESSORA;
  }
  std::memcpy(buf, c->data(), kTamCmc7);
  buf[kTamCmc7] = '\0';
  r = sw_espera_par('5', '5', ECFIF_AVISO_RETIRE, true);
  // The line is already in buf, so no paper or a timeout while waiting for removal is success.
  return r == ECFSW_SEM_PAPEL || r == ECFSW_TEMPO_ESGOTADO ? 0 : r;
}

// Stores a blank and up to 19 characters, so destino needs 21 bytes: "REAL" becomes " REAL". A
// null name leaves the current one in place.
void moeda(char* destino, const char* nome) {
  if (nome == nullptr) return;
  destino[0] = ' ';
  std::size_t n = std::min<std::size_t>(std::strlen(nome), 19);
  std::memcpy(destino + 1, nome, n);
  destino[n + 1] = '\0';
}

}  // namespace
}  // namespace sweda

extern "C" {

int ECFSW_chq_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco,
                      const char* valor, const char* extra1, const char* extra2, const char* extra3) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    return sweda::chq_imprime(favorecido, cidade, data, banco, valor, extra1, extra2, extra3);
  });
}

void ECFSW_chq_moeda(const char* singular, const char* plural) {
  sweda::moeda(ECFSW_txt_moeda_sing, singular);
  sweda::moeda(ECFSW_txt_moeda_plur, plural);
}

int ECFIF_le_cmc7(char* destino, int maximo) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] { return sweda::le_cmc7(destino, maximo); });
}

}  // extern "C"

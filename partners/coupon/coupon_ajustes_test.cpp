// The coupon engine's files through the settings rig: "PINCY07.CFG" (the
// parameters of promotion 7, type 17), "PINCY07CHAVE.CFG" (its key record)
// and, in the full build, "RECEIT0.CFG" (the recipe promotion). The same
// source makes the light build's test (COUPON_AJUSTES_LEVE).
//
// The engine hands no parameter back: each key is read back from what the
// sales it runs give (the receipt text and its count lines, the movement
// record, the QR texts and numbers, the suggestion lines, the failure
// codes), each key with the other keys its reading needs ("probes"; a key
// the run gives is never a probe of its own reading). A run reads back only
// the keys it gives (the first run, all of them): some take a search of
// many sales. Where the sales cannot tell two values apart (a multiplier of
// 0 adds what one of 1 adds; only bits 0 to 7 of OPCOES do anything) the
// answer is what they show, and the table's `ajusta` maps a value taken to
// what it shows.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ajustes.hpp"
#include "coupon.h"
#include "coupon_teste.hpp"
#include "fixval.h"
#include "yv_number.hpp"
#include "yvtest.hpp"

#ifdef COUPON_AJUSTES_LEVE
#define COUPON_AJUSTES CouponliteAjustes
#else
#define COUPON_AJUSTES CouponAjustes
#endif

namespace {

constexpr int kTipo = 17;  // promotion 7: a negative IDENTIF shows as "07"
#ifdef COUPON_AJUSTES_LEVE
constexpr int64_t kCapacidade = 512;  // the receipt text's buffer
#else
constexpr int64_t kCapacidade = 2800;
#endif
constexpr int64_t kMaiorBruto = (int64_t{1} << 47) - 1;  // an amount's largest magnitude, in its units

using Sondas = std::vector<std::pair<std::string, std::string>>;
using Observa = std::function<std::string(const ajustes::Ajustes&)>;

int64_t escala() {
  int64_t e = 1;
  for (int i = 0; i < (_VALOR_fixo < 0 ? 0 : _VALOR_fixo > 15 ? 15 : _VALOR_fixo); ++i) e *= 10;
  return e;
}

// An amount of raw units (hundredths by default) as a file writes it.
std::string texto_bruto(int64_t bruto) {
  const int64_t e = escala();
  if (e == 1) return std::to_string(bruto);
  std::string f = std::to_string((bruto < 0 ? -bruto : bruto) % e);
  f.insert(0, std::to_string(e).size() - 1 - f.size(), '0');
  return (bruto < 0 ? "-" : "") + std::to_string((bruto < 0 ? -bruto : bruto) / e) + "." + f;
}

// An amount of raw units answered as the whole units the rig gives.
std::string unidades(int64_t bruto) {
  return bruto % escala() == 0 ? std::to_string(bruto / escala()) : texto_bruto(bruto);
}

FIXVAL bruto(int64_t v) {
  FIXVAL f{};
  FIXVALi_conv_de_operando(&f, &v);
  return f;
}

// The least n of [lo, hi] for which `sim` holds (false below it, true from
// it on); nothing when it holds for none.
std::optional<int64_t> primeiro(int64_t lo, int64_t hi, const std::function<bool(int64_t)>& sim) {
  if (!sim(hi)) return std::nullopt;
  __int128 a = lo, b = hi;
  while (a < b) {
    const __int128 m = a + (b - a) / 2;
    if (sim(static_cast<int64_t>(m)))
      b = m;
    else
      a = m + 1;
  }
  return static_cast<int64_t>(a);
}

// One sale of promotion 7 (or a suggestion, with colunas >= 0).
struct Venda {
  std::string cliente;
  int tipo_venda = 0;
  int especiais = 0;  // special items offered (code 7, in the list M)
  std::string quantidade = "1";
  int64_t valor = 0;  // raw units
  int colunas = -1;
  int tipo = kTipo;
};

struct Saida {
  int r = 0;
  int resultado = 0;
  std::string texto, codigo, regmov, qr, qr_antes, qr_depois, qr_confirmacao, log;
  int parametro[12] = {};
};

// The file of the run's settings, after the probes its reading needs (a
// probe the run gives stays out).
std::string arquivo(const ajustes::Ajustes& a, const Sondas& sondas) {
  std::string t;
  for (const auto& [k, v] : sondas) {
    bool dada = false;
    for (const auto& kv : a) dada = dada || kv.first == k;
    if (!dada) t += k + "=" + v + "\n";
  }
  for (const auto& [k, v] : a) t += k + "=" + v + "\n";
  return t;
}

// The files as last written, so that a search's sales write theirs once.
std::map<std::string, std::string>& escritos() {
  static std::map<std::string, std::string> m;
  return m;
}

void escreve(const std::string& nome, const std::string& texto) {
  auto i = escritos().find(nome);
  if (i != escritos().end() && i->second == texto) return;
  yvtest::write_file(nome, texto);
  escritos()[nome] = texto;
}

Saida vende(const std::string& parametros, const Venda& v, const char* nome = "PINCY07.CFG") {
  escreve(nome, parametros);
  COUPON_objeto h{};
  COUPON_cria(&h);
  Saida s;
  if (COUPON_inicializou(&h, v.tipo) != 1) {
    ADD_FAILURE() << "no preparation";
    return s;
  }
  COUPON_guarda_cliente(&h, v.cliente.c_str());
  COUPON_tipo_venda(&h, v.tipo_venda);
  for (int i = 0; i < v.especiais; ++i) COUPON_item_entra(&h, 0, 0, "7", nullptr, nullptr);
  const FIXVAL f = bruto(v.valor);
  s.r = v.colunas >= 0 ? COUPON_col_tem_sugestao(&h, v.colunas, v.quantidade.c_str(), &f)
                       : COUPON_aplicou(&h, 1, 2, 3, v.quantidade.c_str(), &f);
  s.resultado = COUPON_pega_resultado(&h);
  s.texto = COUPON_aponta_texto(&h);
  s.codigo = COUPON_aponta_especifico(&h);
  s.regmov = COUPON_aponta_regmov(&h);
  s.qr = COUPON_qr_aponta_qrcode(&h);
  s.qr_antes = COUPON_qr_aponta_texto_antes(&h);
  s.qr_depois = COUPON_qr_aponta_texto_depois(&h);
  s.qr_confirmacao = COUPON_qr_aponta_texto_confirmacao(&h);
  for (unsigned c = 3; c < 12; ++c) s.parametro[c] = COUPON_pega_parametro(&h, c);
  std::vector<char> linha(4096);
  if (COUPON_pega_linha_a_logar(&h, linha.data(), static_cast<int>(linha.size()) - 1) == 1) s.log = linha.data();
  COUPON_destroi(&h);
  return s;
}

// How a search sets its sale from the number tried.
using Poe = std::function<void(Venda&, int64_t)>;
const Poe kQuantidade = [](Venda& v, int64_t n) { v.quantidade = std::to_string(n); };
const Poe kValor = [](Venda& v, int64_t n) { v.valor = n; };

// The least n of [lo, hi] whose sale (`base` set by `poe`) on the file
// `parametros` gives `sim`; nothing when none does.
std::optional<int64_t> menor_venda(int64_t lo, int64_t hi, const std::string& parametros, const Poe& poe,
                                   const std::function<bool(const Saida&)>& sim, const Venda& base = {},
                                   const char* nome = "PINCY07.CFG") {
  return primeiro(lo, hi, [&](int64_t n) {
    Venda v = base;
    poe(v, n);
    return sim(vende(parametros, v, nome));
  });
}

bool sem(const Saida& s, int codigo) { return s.resultado != codigo; }

// QTDE: the least quantity that is not below the minimum (30).
std::string qtde_lida(const std::string& parametros, const Venda& base = {}, const char* nome = "PINCY07.CFG") {
  const auto q = menor_venda(
      INT64_MIN, INT64_MAX, parametros, kQuantidade, [](const Saida& s) { return sem(s, COUPON_ERR_QTDE); }, base,
      nome);
  return q ? std::to_string(*q) : "(always below)";
}

// VALOR_MINIMO: the least amount that is not below it (31); none at or
// below 0.
std::string valor_minimo_lido(const std::string& parametros, const Venda& base = {},
                              const char* nome = "PINCY07.CFG") {
  const auto m = menor_venda(
      1, kMaiorBruto, parametros, kValor, [](const Saida& s) { return sem(s, COUPON_ERR_VALOR_MINIMO); }, base,
      nome);
  return !m ? "(always below)" : *m == 1 ? "0" : unidades(*m);
}
// A suggestion asked at 40 columns, and none made.
Venda sugestao_a_40() {
  Venda v;
  v.colunas = 40;
  return v;
}
const Venda a_sugerir = sugestao_a_40();
bool nenhuma(const Saida& s) { return s.r == 0; }

// One coupon earned, the maximum being 1.
bool um_cupom(const Saida& s) { return s.r == 1 && s.regmov.substr(20, 6) == "000001"; }

// A count line: its label (padded to the label width), its value and what
// follows it.
struct Linha {
  std::string rotulo, depois;
  std::optional<int64_t> valor;
};

// The count lines of a receipt text whose labels are `largura` wide (the
// line of the code left out).
std::vector<Linha> linhas(const std::string& t, std::size_t largura) {
  std::vector<Linha> r;
  std::size_t i = t.find('\n');
  while (i != std::string::npos && i + 1 < t.size()) {
    const std::size_t fim = t.find('\n', i + 1);
    const std::string l = t.substr(i + 1, fim == std::string::npos ? std::string::npos : fim - i - 1);
    i = fim;
    Linha x;
    x.rotulo = l.substr(0, largura);
    while (!x.rotulo.empty() && x.rotulo.back() == ' ') x.rotulo.pop_back();
    std::string resto = l.size() > largura ? l.substr(largura) : "";
    std::size_t j = resto.find_first_not_of(' ');
    if (j == std::string::npos) j = resto.size();
    const std::size_t k = resto.find(' ', j);
    x.valor = yv::number_as<int64_t>(resto.substr(j, k == std::string::npos ? std::string::npos : k - j).c_str());
    if (k != std::string::npos) x.depois = resto.substr(k + 1);
    r.push_back(x);
  }
  return r;
}

const char kPromocao[] = "Promo\xE7\xE3o:";

// A label shown: the text held, or empty where the built-in one shows.
std::string held(const std::string& mostrado, const char* embutido) { return mostrado == embutido ? "" : mostrado; }

// The lines of a suggestion (centred: the blanks before them left out).
std::vector<std::string> sugestao(const std::string& t) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t fim = t.find('\n', i);
    if (fim == std::string::npos) fim = t.size();
    std::string l = t.substr(i, fim - i);
    i = fim + 1;
    const std::size_t j = l.find_first_not_of(' ');
    if (j != std::string::npos) r.push_back(l.substr(j));
  }
  return r;
}

std::string sem_prefixo(const std::string& t, const std::string& prefixo) {
  return t.rfind(prefixo, 0) == 0 ? t.substr(prefixo.size()) : "(no \"" + prefixo + "\")";
}
std::string sem_sufixo(const std::string& t, const std::string& sufixo) {
  return t.size() >= sufixo.size() && t.compare(t.size() - sufixo.size(), sufixo.size(), sufixo) == 0
             ? t.substr(0, t.size() - sufixo.size())
             : "(no \"" + sufixo + "\")";
}

// The table of "PINCY07.CFG", each key with how the sales read it back.
struct Tabela {
  std::vector<ajustes::Chave> chaves;
  std::map<std::string, Observa> observa;
  void poe(ajustes::Chave c, Observa o) {
    observa[c.nome] = std::move(o);
    chaves.push_back(std::move(c));
  }
};

ajustes::Chave inteiro(const std::string& nome, std::function<int64_t(int64_t)> ajusta = {}) {
  ajustes::Chave c = ajustes::inteiro(nome, INT32_MIN, INT32_MAX);
  c.ajusta = std::move(ajusta);
  return c;
}
ajustes::Chave longo(const std::string& nome, std::function<int64_t(int64_t)> ajusta = {}) {
  ajustes::Chave c = ajustes::inteiro(nome, INT64_MIN, INT64_MAX);
  c.ajusta = std::move(ajusta);
  return c;
}
// An amount, given in whole units: at most 2^47 - 1 of its raw units.
ajustes::Chave dinheiro(const std::string& nome, std::function<int64_t(int64_t)> ajusta = {}) {
  ajustes::Chave c = ajustes::inteiro(nome, -(kMaiorBruto / escala()), kMaiorBruto / escala());
  c.ajusta = std::move(ajusta);
  return c;
}
// A text shown, which the library cuts to its width (a cut cannot make it another setting).
ajustes::Chave exibido(const std::string& nome, std::size_t largura) {
  ajustes::Chave c = ajustes::texto(nome, largura);
  c.corta = true;
  return c;
}

const auto kNegativoZero = [](int64_t v) { return v < 0 ? 0 : v; };

// A multiplier of 0 adds what one of 1 adds: nothing.
std::string multiplicador(std::optional<int64_t> v) {
  if (!v) return "(no line)";
  return *v == 1 ? "0" : std::to_string(*v);
}

// The value of the count line labelled `rotulo`; 0 when there is none
// (a count of 0 has no line).
std::optional<int64_t> da_linha(const Saida& s, const char* rotulo) {
  if (s.r != 1) return std::nullopt;
  for (const Linha& l : linhas(s.texto, 15))
    if (l.rotulo == rotulo) return l.valor;
  return 0;
}

Tabela parametros() {
  Tabela t;
  const Venda um;
  const std::string largo = "100";  // label width for the labels' own reading

  // OPCOES: the bits the sales show (bits 8 to 31 do nothing; bit 1 is the
  // line break that bits 2 and 5 make anyway; bits 4 and 7 shape the count
  // lines of bit 3).
  t.poe(inteiro("OPCOES",
                [](int64_t v) {
                  int64_t e = v & (1 | 4 | 8 | 32 | 64);
                  if ((v & 2) != 0 && (v & 36) == 0) e |= 2;
                  if ((v & 8) != 0) e |= v & (16 | 128);
                  return e;
                }),
        [](const ajustes::Ajustes& a) {
          Venda v;
          v.quantidade = "2";
          const Saida s1 = vende(arquivo(a, {{"NUMERO_FIXO", "3"}, {"QTDE_DIVISOR", "1"}}), v);
          const Saida s2 = vende(arquivo(a, {{"NUMERO_FIXO", "1"}, {"QTDE_DIVISOR", "1"}}), Venda{});
          if (s1.r != 1 || s2.r != 1) return std::string("(not applied)");
          int64_t e = 0;
          if (s1.regmov.substr(20, 6) == "000003") e |= 1;
          const bool quebra = s1.texto.size() > 9 && s1.texto[9] == '\n';
          if (s1.texto.find('\x06') != std::string::npos) e |= 4;
          if (s1.texto.find('\x04') != std::string::npos) e |= 32;
          if (quebra && (e & 36) == 0) e |= 2;
          if (s1.texto.find("Cupons:") != std::string::npos) {
            e |= 8;
            if (s1.texto.find("Pela opera") != std::string::npos) e |= 128;
            if (s2.texto.find("Cupons:") == std::string::npos) e |= 16;
          }
          if (s1.regmov.substr(0, 20).find_first_not_of(' ') != std::string::npos) e |= 64;
          return std::to_string(e);
        });
  // IDENTIF: the movement record's last two digits; a negative one is the
  // promotion number (07), one past two digits makes no code (36).
  t.poe(inteiro("IDENTIF", [](int64_t v) { return v < 0 ? -1 : v > 99 ? 100 : v; }),
        [](const ajustes::Ajustes& a) {
          const Saida s = vende(arquivo(a, {{"OPCOES", "1"}}), Venda{});
          if (s.r != 1) return std::string(s.resultado == COUPON_ERR_CAMPO ? "100" : "(not applied)");
          const std::string d = s.regmov.substr(26, 2);
          return d == "07" ? std::string("-1") : std::to_string(std::stoi(d));
        });
  t.poe(longo("QTDE"), [](const ajustes::Ajustes& a) { return qtde_lida(arquivo(a, {{"OPCOES", "1"}})); });
  t.poe(dinheiro("VALOR_MINIMO", kNegativoZero),
        [](const ajustes::Ajustes& a) { return valor_minimo_lido(arquivo(a, {{"OPCOES", "1"}})); });
  // The divisors: the least quantity or amount that earns a coupon; none at
  // or below 0 (32, no rule).
  t.poe(longo("QTDE_DIVISOR", kNegativoZero), [](const ajustes::Ajustes& a) {
    const auto q = menor_venda(1, INT64_MAX, arquivo(a, {{"MAXIMO_DE_CUPONS", "1"}}), kQuantidade, um_cupom);
    return q ? std::to_string(*q) : "0";
  });
  t.poe(dinheiro("VALOR_DIVISOR", kNegativoZero), [](const ajustes::Ajustes& a) {
    const auto m = menor_venda(1, kMaiorBruto, arquivo(a, {{"MAXIMO_DE_CUPONS", "1"}}), kValor, um_cupom);
    return m ? unidades(*m) : "0";
  });
  // NUMERO_FIXO: the basic count of a fixed number, at least 1.
  t.poe(inteiro("NUMERO_FIXO", [](int64_t v) { return v < 1 ? 1 : v; }), [](const ajustes::Ajustes& a) {
    const Saida s = vende(arquivo(a, {{"OPCOES", "137"}, {"MAXIMO_DE_CUPONS", "1"}}), Venda{});
    const auto v = da_linha(s, "Pela opera\xE7\xE3o:");
    return v ? std::to_string(*v) : "(no line)";
  });
  // MAXIMO_DE_CUPONS: the least count at which no suggestion is made; 0 and
  // less are none, and so is 2^31 - 1 (no count passes it).
  t.poe(inteiro("MAXIMO_DE_CUPONS", [](int64_t v) { return v < 1 || v == INT32_MAX ? 0 : v; }),
        [](const ajustes::Ajustes& a) {
          const auto q = menor_venda(1, INT32_MAX - 1, arquivo(a, {{"QTDE_DIVISOR", "1"}}), kQuantidade, nenhuma,
                                     a_sugerir);
          return q ? std::to_string(*q) : "0";
        });
  // The line of the code: its head and what follows the code.
  const auto linha_do_codigo = [](const ajustes::Ajustes& a, bool antes) {
    const Saida s = vende(arquivo(a, {{"OPCOES", "1"}}), Venda{});
    const std::size_t i = s.texto.find(" " + s.codigo);
    if (s.r != 1 || i == std::string::npos) return std::string("(no code)");
    if (antes) return held(s.texto.substr(0, i), kPromocao);
    const std::size_t j = i + 1 + s.codigo.size();
    return j < s.texto.size() ? s.texto.substr(j + 1) : "";
  };
  t.poe(exibido("TEXTO_ANTES", 98), [=](const ajustes::Ajustes& a) { return linha_do_codigo(a, true); });
  t.poe(exibido("TEXTO_DEPOIS", 98), [=](const ajustes::Ajustes& a) { return linha_do_codigo(a, false); });
  // A count line's label and after-text: the label width 100, the line
  // made to show (bit 7 puts the detail lines before the total).
  struct Rotulo {
    const char* antes;
    const char* depois;
    const char* embutido;
    std::size_t linha;
    Sondas sondas;
    Venda venda;
  };
  Venda cliente, especial, tipo;
  cliente.cliente = "c";
  especial.especiais = 1;
  tipo.tipo_venda = 1;
  const Rotulo rotulos[] = {
      {"TEXTO_CUP_ANTES", "TEXTO_CUP_DEPOIS", "Cupons:", 0, {{"OPCOES", "9"}}, um},
      {"TEXTO_BASICO_ANTES", "TEXTO_BASICO_DEPOIS", "Pela opera\xE7\xE3o:", 0, {{"OPCOES", "137"}}, um},
      {"TEXTO_DESCARTE_ANTES",
       "TEXTO_DESCARTE_DEPOIS",
       "Acima do limite",
       1,
       {{"OPCOES", "137"}, {"NUMERO_FIXO", "2"}, {"MAXIMO_DE_CUPONS", "1"}},
       um},
      {"TEXTO_CLIENTE_ANTES", "TEXTO_CLIENTE_DEPOIS", "Pelo cliente", 1, {{"OPCOES", "137"}, {"FIXO_CLIENTE", "1"}},
       cliente},
      {"TEXTO_ESPECIAL_ANTES", "TEXTO_ESPECIAL_DEPOIS", "Especiais", 1, {{"OPCOES", "137"}, {"FIXO_ESPECIAL", "1"}},
       especial},
      {"TEXTO_TIPOV_ANTES", "TEXTO_TIPOV_DEPOIS", "Tipo de venda", 1, {{"OPCOES", "137"}, {"V01_FIXO", "1"}}, tipo},
  };
  for (const Rotulo& r : rotulos) {
    Sondas s = r.sondas;
    s.emplace_back("COLUNAS_DETALHE", largo);
    const auto le = [s, v = r.venda, linha = r.linha, embutido = std::string(r.embutido)](const ajustes::Ajustes& a,
                                                                                          bool antes) {
      const Saida x = vende(arquivo(a, s), v);
      const auto l = linhas(x.texto, 100);
      if (x.r != 1 || l.size() <= linha) return std::string("(no line)");
      return antes ? held(l[linha].rotulo, embutido.c_str()) : l[linha].depois;
    };
    const std::size_t largura = std::string(r.antes).find("CUP_") != std::string::npos ? 98 : 58;
    t.poe(exibido(r.antes, largura), [le](const ajustes::Ajustes& a) { return le(a, true); });
    t.poe(exibido(r.depois, largura), [le](const ajustes::Ajustes& a) { return le(a, false); });
  }
  // NIVEL_LOG: above 10 a failed sale leaves its text to log.
  t.poe(inteiro("NIVEL_LOG", [](int64_t v) { return v > 10 ? 11 : 0; }), [](const ajustes::Ajustes& a) {
    const Saida s = vende(arquivo(a, {}), Venda{});
    return std::string(s.log.empty() ? "0" : "11");
  });
  // COLUNAS_DETALHE: the label width of the total line ("Cupons:", cut or
  // padded to it); 0 is 15, less is 0, and a width the text cannot hold
  // is the text's size (the line then cut).
  constexpr int64_t kCabe = kCapacidade - 1 - 29;  // "Promoção: " + code + "\n" + "  2\n"
  t.poe(inteiro("COLUNAS_DETALHE", [](int64_t v) { return v == 0 ? 15 : v < 0 ? 0 : v > kCabe ? kCapacidade : v; }),
        [](const ajustes::Ajustes& a) {
          const Saida s = vende(arquivo(a, {{"OPCOES", "9"}, {"NUMERO_FIXO", "2"}}), Venda{});
          const std::size_t i = s.texto.find('\n');
          if (s.r != 1 || i == std::string::npos) return std::string("(no line)");
          const std::string l = s.texto.substr(i + 1);
          if (l.size() < 4 || l.compare(l.size() - 4, 4, "  2\n") != 0) return std::to_string(kCapacidade);
          return std::to_string(l.size() - 4);
        });
  // ORDEM_CONDICIONAIS: the order of the three rule lines; other values
  // than 1 to 5 are order 0.
  t.poe(inteiro("ORDEM_CONDICIONAIS", [](int64_t v) { return v >= 1 && v <= 5 ? v : 0; }),
        [](const ajustes::Ajustes& a) {
          Venda v;
          v.cliente = "c";
          v.tipo_venda = 1;
          v.especiais = 1;
          const Saida s = vende(
              arquivo(a, {{"OPCOES", "137"}, {"FIXO_CLIENTE", "1"}, {"FIXO_ESPECIAL", "2"}, {"V01_FIXO", "3"}}), v);
          std::string ordem;
          for (const Linha& l : linhas(s.texto, 15))
            ordem += l.rotulo == "Pelo cliente" ? "C" : l.rotulo == "Especiais" ? "E" : l.rotulo == "Tipo de venda" ? "T" : "";
          const char* ordens[] = {"CET", "CTE", "TCE", "TEC", "ECT", "ETC"};
          for (int i = 0; i < 6; ++i)
            if (ordem == ordens[i]) return std::to_string(i);
          return "(order " + ordem + ")";
        });
  // The rules: the tested rule first, the basic count 1, its line's value
  // (a multiplier's with the rule's fixed addition 1, so that the line shows
  // the multiplier itself); the next rule adds 2^31 - 1 and the maximum of
  // 1 takes it off, so that no value makes the total negative.
  struct Regra {
    std::string m, mb, fixo;
    const char* rotulo;
    const char* ordem;
    Sondas depois;  // the next rule
    Venda venda;
  };
  std::vector<Regra> regras = {
      {"MULTIPLIC_CLIENTE", "MULTIPLIC_CLIENTE_B", "FIXO_CLIENTE", "Pelo cliente", "0", {{"FIXO_ESPECIAL", "2147483647"}},
       {}},
      {"MULTIPLIC_ESPECIAL", "MULTIPLIC_ESPECIAL_B", "FIXO_ESPECIAL", "Especiais", "4",
       {{"FIXO_CLIENTE", "2147483647"}}, {}},
  };
  regras[0].venda.cliente = "c";
  regras[0].venda.especiais = 1;
  regras[1].venda.cliente = "c";
  regras[1].venda.especiais = 1;
  for (int tv = 1; tv <= 5; ++tv) {
    char p[8];
    std::snprintf(p, sizeof p, "V%02d_", tv);
    Regra r{std::string(p) + "MULTIPLICADOR", std::string(p) + "MULTIPLICADOR_B", std::string(p) + "FIXO",
            "Tipo de venda", "2", {{"FIXO_CLIENTE", "2147483647"}}, {}};
    r.venda.cliente = "c";
    r.venda.tipo_venda = tv;
    regras.push_back(r);
  }
  for (const Regra& r : regras) {
    Sondas base = r.depois;
    base.insert(base.end(), {{"OPCOES", "137"}, {"MAXIMO_DE_CUPONS", "1"}, {"ORDEM_CONDICIONAIS", r.ordem}});
    Sondas com_fixo = base;
    com_fixo.emplace_back(r.fixo, "1");
    for (const std::string& campo : {r.m, r.mb}) {
      t.poe(inteiro(campo), [com_fixo, r](const ajustes::Ajustes& a) {
        return multiplicador(da_linha(vende(arquivo(a, com_fixo), r.venda), r.rotulo));
      });
    }
    t.poe(inteiro(r.fixo), [base, r](const ajustes::Ajustes& a) {
      const auto v = da_linha(vende(arquivo(a, base), r.venda), r.rotulo);
      return v ? std::to_string(*v) : "(no line)";
    });
    if (r.fixo == "FIXO_ESPECIAL") {
      // DIVISOR_ESPECIAL: 16 special items add 16 / it (0 adds none).
      t.poe(inteiro("DIVISOR_ESPECIAL", [](int64_t v) { return v == 0 ? 0 : 16 / v; }),
            [base, r](const ajustes::Ajustes& a) {
              Venda v = r.venda;
              v.especiais = 16;
              const auto x = da_linha(vende(arquivo(a, base), v), r.rotulo);
              return x ? std::to_string(*x) : "(no line)";
            });
    }
  }
  // V01_PROIBICAO to V05: not 0, a sale of that type fails with 33.
  for (int tv = 1; tv <= 5; ++tv) {
    char k[24];
    std::snprintf(k, sizeof k, "V%02d_PROIBICAO", tv);
    t.poe(inteiro(k, [](int64_t v) { return v != 0 ? 1 : 0; }), [tv](const ajustes::Ajustes& a) {
      Venda v;
      v.tipo_venda = tv;
      return std::string(vende(arquivo(a, {{"OPCOES", "1"}}), v).resultado == COUPON_ERR_TIPO_VENDA ? "1" : "0");
    });
  }
  // The suggestions. SUGESTAO_QT_MAX: the most items a suggestion may ask
  // for (0 and less, or 2^63 - 1, none): the minimum 2^63 - 1 leaves k items
  // to buy from a quantity 2^63 - 1 - k.
  t.poe(longo("SUGESTAO_QT_MAX", [](int64_t v) { return v < 1 || v == INT64_MAX ? 0 : v; }),
        [](const ajustes::Ajustes& a) {
          const std::string f = arquivo(a, {{"QTDE_DIVISOR", "1"}, {"QTDE", "9223372036854775807"}});
          const auto k = menor_venda(
              1, INT64_MAX, f, [](Venda& v, int64_t k) { v.quantidade = std::to_string(INT64_MAX - k); }, nenhuma,
              a_sugerir);
          return k ? std::to_string(*k - 1) : "0";
        });
  // SUGESTAO_VLR_INCREM: the step of the amounts tried, the first one
  // suggested with a divisor of one raw unit (0 and less: one raw unit).
  const std::string um_bruto = texto_bruto(1), maior = texto_bruto(kMaiorBruto);
  t.poe(dinheiro("SUGESTAO_VLR_INCREM", kNegativoZero), [=](const ajustes::Ajustes& a) {
    Venda v;
    v.colunas = 40;
    const Saida s = vende(arquivo(a, {{"VALOR_DIVISOR", um_bruto}, {"SUGESTAO_VLR_MAX", maior}}), v);
    const auto l = sugestao(s.texto);
    if (s.r != 1 || l.size() < 2) return std::string("(no suggestion)");
    std::string d;
    for (char c : l[0]) d += c >= '0' && c <= '9' ? std::string(1, c) : "";
    const auto x = yv::number_as<int64_t>(d.c_str());
    return !x ? "(no amount)" : *x == 1 ? "0" : unidades(*x);
  });
  // SUGESTAO_VLR_MAX: the largest amount suggested, the amount being what
  // the sale lacks of the minimum (a limit of 0 and less is the divisor and
  // two steps: 3 raw units).
  t.poe(dinheiro("SUGESTAO_VLR_MAX", kNegativoZero), [=](const ajustes::Ajustes& a) {
    const std::string f = arquivo(a, {{"VALOR_DIVISOR", um_bruto}, {"VALOR_MINIMO", maior}});
    const auto m = menor_venda(
        1, kMaiorBruto, f, [](Venda& v, int64_t x) { v.valor = kMaiorBruto - x; }, nenhuma, a_sugerir);
    if (!m) return unidades(kMaiorBruto);
    return *m - 1 == 3 ? "0" : unidades(*m - 1);
  });
  // The suggestion words: one each of three suggestions by quantity (a
  // divisor of 3), the built-in word where the key is empty.
  Venda sete, cinco;
  sete.quantidade = "7";
  sete.colunas = 0;
  cinco.quantidade = "5";
  cinco.colunas = 0;
  Venda um_s;
  um_s.colunas = 0;
  const Sondas por3 = {{"QTDE_DIVISOR", "3"}};
  const auto linha_de = [](const std::string& f, const Venda& v, std::size_t n) {
    const Saida s = vende(f, v);
    const auto l = sugestao(s.texto);
    return s.r == 1 && l.size() > n ? l[n] : std::string("(no line)");
  };
  const auto antes_de_2 = [](const std::string& l, bool antes) {
    const std::size_t i = l.find(" 2 ");
    if (i == std::string::npos) return std::string("(no count)");
    return antes ? l.substr(0, i) : l.substr(i + 3);
  };
  t.poe(exibido("SUGESTAO_JA_GANHOU", 39), [=](const ajustes::Ajustes& a) {
    return held(antes_de_2(linha_de(arquivo(a, por3), sete, 0), true), "Voc\xEA j\xE1 ganhou");
  });
  t.poe(exibido("SUGESTAO_CUPONS", 19), [=](const ajustes::Ajustes& a) {
    return held(sem_sufixo(antes_de_2(linha_de(arquivo(a, por3), sete, 0), false), "."), "cupons");
  });
  t.poe(exibido("SUGESTAO_COMPRE_MAIS", 39), [=](const ajustes::Ajustes& a) {
    return held(antes_de_2(linha_de(arquivo(a, por3), sete, 1), true), "Compre mais");
  });
  t.poe(exibido("SUGESTAO_ITENS", 19), [=](const ajustes::Ajustes& a) {
    return held(antes_de_2(linha_de(arquivo(a, por3), sete, 1), false), "itens");
  });
  t.poe(exibido("SUGESTAO_GANHAR_MAIS", 39), [=](const ajustes::Ajustes& a) {
    return held(sem_sufixo(linha_de(arquivo(a, por3), sete, 2), " um cupom"), "para ganhar mais");
  });
  t.poe(exibido("SUGESTAO_UM_CUPOM", 19), [=](const ajustes::Ajustes& a) {
    return held(sem_prefixo(linha_de(arquivo(a, por3), sete, 2), "para ganhar mais "), "um cupom");
  });
  t.poe(exibido("SUGESTAO_UM_ITEM", 19), [=](const ajustes::Ajustes& a) {
    return held(sem_prefixo(linha_de(arquivo(a, por3), cinco, 1), "Compre mais "), "um item");
  });
  t.poe(exibido("SUGESTAO_PARA_GANHAR", 39), [=](const ajustes::Ajustes& a) {
    Sondas s = por3;
    s.emplace_back("QTDE", "3");
    return held(sem_sufixo(linha_de(arquivo(a, s), um_s, 1), " um cupom"), "para ganhar");
  });
  // The QR code: its text is the prefix, the code and the suffix; a prefix
  // or suffix cut would make another QR text (a link to another page), so
  // one longer than its field is refused. The QR numbers as the POS reads
  // them.
  const auto qr = [](const ajustes::Ajustes& a) { return vende(arquivo(a, {{"OPCOES", "1"}}), Venda{}); };
  t.poe(ajustes::texto("QRCODE_PREFIXO", 99), [=](const ajustes::Ajustes& a) {
    const Saida s = qr(a);
    const std::size_t i = s.qr.find(s.codigo);
    return s.r == 1 && i != std::string::npos ? s.qr.substr(0, i) : "(no code)";
  });
  t.poe(ajustes::texto("QRCODE_SUFIXO", 99), [=](const ajustes::Ajustes& a) {
    const Saida s = qr(a);
    const std::size_t i = s.qr.find(s.codigo);
    return s.r == 1 && i != std::string::npos ? s.qr.substr(i + s.codigo.size()) : "(no code)";
  });
  t.poe(exibido("QRCODE_TEXTO_ANTES", 139), [=](const ajustes::Ajustes& a) { return qr(a).qr_antes; });
  t.poe(exibido("QRCODE_TEXTO_DEPOIS", 139), [=](const ajustes::Ajustes& a) { return qr(a).qr_depois; });
  t.poe(exibido("QRCODE_TEXTO_CONFIRMACAO_EXIBICAO", 99),
        [=](const ajustes::Ajustes& a) { return qr(a).qr_confirmacao; });
  const char* numeros[] = {"QRCODE_TIMEOUT",
                           "QRCODE_ATIVA_IMPRESSAO",
                           "QRCODE_ATIVA_EXIBICAO",
                           "QRCODE_DESATIVA_EXIBICAO_TEXTO",
                           "QRCODE_EXIBE_CONFIRMACAO_NO_PDV",
                           "QRCODE_EXIBE_CONFIRMACAO_NO_SELF",
                           "QRCODE_EXIBE_CONFIRMACAO_NO_GPOS",
                           "QRCODE_PODE_REINICIAR_TIMEOUT",
                           "QRCODE_EXIBE_BOTAO_CONTINUAR"};
  for (unsigned c = 3; c < 12; ++c)
    t.poe(inteiro(numeros[c - 3]), [=](const ajustes::Ajustes& a) { return std::to_string(qr(a).parametro[c]); });
  return t;
}

// A table's reader: each run reads back the keys it gives (the first run,
// every key).
ajustes::Leitor leitor(const std::string& nome, const Tabela& t) {
  ajustes::Leitor l;
  l.nome = nome;
  l.chaves = t.chaves;
  l.le = [observa = t.observa](const ajustes::Ajustes& a) {
    std::map<std::string, std::string> r;
    for (const auto& [k, o] : observa) {
      bool dada = a.empty();
      for (const auto& kv : a) dada = dada || kv.first == k;
      if (dada) r[k] = o(a);
    }
    return r;
  };
  return l;
}

class COUPON_AJUSTES : public ::testing::Test {
 protected:
  void SetUp() override {
    escritos().clear();
    coupon_teste::lista("PINCY07P.CFG", {coupon_teste::kTodos});
    coupon_teste::lista("PINCY07M.CFG", {7});
    coupon_teste::chave(7);
  }
};

TEST_F(COUPON_AJUSTES, ParametersAreReadWholeOrKeepTheirDefault) {
  ajustes::Leitor l = leitor("PINCY07.CFG", parametros());
  l.fora = {{"CHAVE", "the key record's, its own table"}, {"PREFIXO", "the key record's, its own table"}};
  EXPECT_TRUE(ajustes::passa(l, 77, 746));
}

// The key record: "PREFIXO" goes before the code (a cut one would be
// another code's prefix: refused), "OPCOES" bit 0 the letter "O". "CHAVE"
// is the DES key: every value of the rig fails its parity (or is no
// number) and its reading is the key tests' (KeyTextThatIsNoNumberOrTooLarge).
TEST_F(COUPON_AJUSTES, KeyRecordIsReadWholeOrKeepsItsDefault) {
  Tabela t;
  const auto codigo = [](const ajustes::Ajustes& a) {
    escreve("PINCY07CHAVE.CFG", arquivo(a, {{"CHAVE", coupon_teste::kChave}}));
    return vende("OPCOES=1\n", Venda{});
  };
  t.chaves.push_back(ajustes::so_cobertura("CHAVE"));
  t.poe(ajustes::texto("PREFIXO", 2), [=](const ajustes::Ajustes& a) {
    const Saida s = codigo(a);
    return s.r == 1 && s.codigo.size() >= 14 ? s.codigo.substr(0, s.codigo.size() - 14) : "(no code)";
  });
  ajustes::Chave opcoes = ajustes::inteiro("OPCOES", INT64_MIN, INT64_MAX);
  opcoes.ajusta = [](int64_t v) { return v & 1; };
  t.poe(opcoes, [=](const ajustes::Ajustes& a) {
    const Saida s = codigo(a);
    if (s.r != 1) return std::string("(no code)");
    return std::string(s.codigo.size() == 15 && s.codigo[0] == 'O' ? "1" : "0");
  });
  ajustes::Leitor l = leitor("PINCY07CHAVE.CFG", t);
  for (const ajustes::Chave& c : parametros().chaves)
    if (c.nome != "OPCOES") l.fora[c.nome] = "PINCY07.CFG's, its own table";
  EXPECT_TRUE(ajustes::passa(l, 3, 18));
}

#ifndef COUPON_AJUSTES_LEVE
// "RECEIT0.CFG": the recipe promotion's checks, each before the store
// server is asked (no item offered: 20 when they all pass).
TEST_F(COUPON_AJUSTES, RecipeParametersAreReadWholeOrKeepTheirDefault) {
  coupon_teste::lista("RECEIT0P.CFG", {coupon_teste::kTodos});
  const auto recipe = [](const ajustes::Ajustes& a, Venda v) {
    v.tipo = 3;
    return vende(arquivo(a, {}), v, "RECEIT0.CFG");
  };
  Tabela t;
  t.poe(inteiro("OPCOES", [](int64_t v) { return v & 1; }), [=](const ajustes::Ajustes& a) {
    return std::string(recipe(a, Venda{}).resultado == COUPON_ERR_CLIENTE ? "1" : "0");
  });
  Venda receita;
  receita.tipo = 3;
  t.poe(longo("QTDE"), [=](const ajustes::Ajustes& a) { return qtde_lida(arquivo(a, {}), receita, "RECEIT0.CFG"); });
  t.poe(dinheiro("VALOR_MINIMO", kNegativoZero),
        [=](const ajustes::Ajustes& a) { return valor_minimo_lido(arquivo(a, {}), receita, "RECEIT0.CFG"); });
  for (int tv = 1; tv <= 5; ++tv) {
    char k[24];
    std::snprintf(k, sizeof k, "V%02d_PROIBICAO", tv);
    t.poe(inteiro(k, [](int64_t v) { return v != 0 ? 1 : 0; }), [=](const ajustes::Ajustes& a) {
      Venda v;
      v.tipo_venda = tv;
      return std::string(recipe(a, v).resultado == COUPON_ERR_TIPO_VENDA ? "1" : "0");
    });
  }
  t.poe(inteiro("NIVEL_LOG", [](int64_t v) { return v > 10 ? 11 : 0; }), [=](const ajustes::Ajustes& a) {
    return std::string(recipe(a, Venda{}).log.empty() ? "0" : "11");
  });
  EXPECT_TRUE(ajustes::passa(leitor("RECEIT0.CFG", t), 9, 111));
}
#endif

}  // namespace

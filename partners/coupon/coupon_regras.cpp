// Coupon promotions: the parameter file, the coupon count rules and the receipt text.
#include <climits>
#include <cstring>
#include <memory>

#include "coupon_interno.hpp"
#include "dict.h"
#include "fixval.h"
#include "fixval_texto.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace coupon {

namespace {

// Stops at the 64-bit limits instead of wrapping. A sum overflows only when both terms have the
// same sign, so the sign of b alone tells which limit was passed.
int64_t soma_satura(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// An overflowing product has no zero factor, so unlike signs mean the lower limit and like signs
// the upper one.
int64_t vezes_satura(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  return r;
}

// Clamps instead of cutting off the high bits, which could turn a huge count into a small or
// negative one.
int para_int(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// w(m, n): what a multiplier m adds to n.
int64_t parte(int m, int64_t n) { return m == 0 ? 0 : vezes_satura(static_cast<int64_t>(m) - 1, n); }

// Returns what the rule adds, not the new total. With multiplicador 2, multiplicador_b 0 and fixo
// 1, a total of 3 gives (2 - 1) * 3 + 0 + 1 = 4, and conta then reaches 7. Multipliers 0 and 1
// both add nothing; a negative one subtracts.
int64_t aplica_regra(const Regra& r, int64_t total, int64_t basico) {
  return soma_satura(soma_satura(parte(r.multiplicador, total), parte(r.multiplicador_b, basico)), r.fixo);
}

using Dic = std::unique_ptr<YDIC, decltype(&YDIC_destroi)>;

// A number or amount of the file that is no whole number of its field (or
// no amount) keeps the default, as an absent key does: read up to a stray
// character, saturated or cut it would be another parameter.
struct Leitor {
  // Borrowed: the dictionary must outlive the reader, as it does in le_parametros.
  YDIC* d;
  const char* valor(const char* chave) const { return YDIC_recupera(d, chave); }
  // The value v already holds is the default, so the field must be initialised before the call;
  // the same goes for longo and dinheiro.
  void inteiro(const char* chave, int& v) const { v = yv::number_as<int>(valor(chave)).value_or(v); }
  void longo(const char* chave, int64_t& v) const { v = numero_de(valor(chave)).value_or(v); }
  void dinheiro(const char* chave, int64_t& v) const { v = centavos_de_texto(valor(chave)).value_or(v); }
  // The capacity counts a terminator, as for a char array: 99 keeps up to 98 characters. An absent
  // key leaves v as it was.
  void texto(const char* chave, std::string& v, std::size_t capacidade) const {
    if (const char* t = valor(chave)) v.assign(t, yv::bounded_len(t, capacidade - 1));
  }
  void texto(const char* chave, char* v, std::size_t capacidade) const {
    yv::copy_text(v, capacidade, valor(chave));
  }
  // A text that goes into a code's text (the QR code's prefix and suffix):
  // cut, it would make another one (a link to another page), so a longer
  // one keeps the default.
  void texto_inteiro(const char* chave, std::string& v, std::size_t capacidade) const {
    const char* t = valor(chave);
    // The length is measured only up to the capacity, so reaching it means too long: with 100, a
    // text of 99 characters passes and one of 100 is refused.
    if (t != nullptr && yv::bounded_len(t, capacidade) < capacidade) v = t;
  }
};

// The row is the value of "ORDEM_CONDICIONAIS". Order changes the result, since each rule
// multiplies the running total. From a count of 3, a client multiplier of 2 and then a fixed 1 for
// specials give 6 and 7; the other way round they give 4 and 8.
constexpr Condicional kOrdens[6][3] = {
    {kCliente, kEspecial, kTipoVenda},  // any other value
    {kCliente, kTipoVenda, kEspecial},  {kTipoVenda, kCliente, kEspecial}, {kTipoVenda, kEspecial, kCliente},
    {kEspecial, kCliente, kTipoVenda},  {kEspecial, kTipoVenda, kCliente},
};

// Returns a reference to one of its arguments, so neither may be a temporary that ends before the
// result is used.
const std::string& ou(const std::string& v, const std::string& padrao) { return v.empty() ? padrao : v; }

// One count line; nothing for a value of 0.
void linha_contagem(std::string& s, int largura, const std::string& rotulo, const std::string& depois,
                    int valor) {
  if (valor == 0) return;
  char buf[64];
  // Right-aligned in three places; a larger number widens the line rather than being cut.
  std::snprintf(buf, sizeof buf, "%3d", valor);
  // Cutting the label to the width first keeps the padding count below from going under zero,
  // which in an unsigned size would be enormous.
  const std::string r = rotulo.substr(0, static_cast<std::size_t>(largura));
  s += r;
  s.append(static_cast<std::size_t>(largura) - r.size(), ' ');
  s += buf;
  if (!depois.empty()) s += " " + depois;
  s += '\n';
}

}  // namespace

std::optional<int64_t> numero_de(const char* texto) { return yv::number_as<int64_t>(texto); }

// Everything from the first point or comma on must be zeros or blanks, and is then dropped:
// "3.000" reads as 3. "3.5" is refused, and so is "1.000.000", whose second point is neither.
std::optional<int64_t> quantidade_de(const char* texto) {
  if (texto == nullptr) return 0;
  std::string_view t(texto);
  if (const std::size_t ponto = t.find_first_of(".,"); ponto != std::string_view::npos) {
    if (t.find_first_not_of("0 \t\n\v\f\r", ponto + 1) != std::string_view::npos) return std::nullopt;
    t = t.substr(0, ponto);
  }
  return yv::signed_value(t);
}

std::optional<int64_t> centavos_de_texto(const char* texto) {
  if (texto == nullptr) return std::nullopt;
  // The file's amounts are in the caller's units, _VALOR_fixo decimals.
  constexpr auto kMaximo = static_cast<int64_t>(yv::fixval::kTextMax);
  return yv::decimal_fixed(texto, yv::fixval::text_decimals(), -kMaximo, kMaximo);
}

// A null amount counts as 0, which then fails any positive minimum.
int64_t centavos(const FIXVAL* v) {
  int64_t r = 0;
  if (v != nullptr) FIXVALi_conv_para_operando(&r, v);
  return r;
}

FIXVAL fixval_de(int64_t c) {
  FIXVAL f{};
  FIXVALi_conv_de_operando(&f, &c);
  return f;
}

std::optional<uint64_t> codigo_de(const char* texto) {
  if (texto == nullptr) return std::nullopt;
  return yv::decimal_value(texto);
}

// The index is checked, so any number from the file gives a valid row of three rules and never
// null.
const Condicional* ordem_condicionais(int ordem) { return kOrdens[ordem >= 1 && ordem <= 5 ? ordem : 0]; }

// p is reset before anything can fail, so no value of an earlier promotion survives. With the
// defaults alone there is neither a divisor nor the fixed option, and conta refuses with
// COUPON_ERR_SEM_REGRA unless an earlier check does.
void le_parametros(int nn, Parametros& p, Qrcode* qr) {
  p = Parametros{};
  Dic d(YDIC_constroi(), &YDIC_destroi);
  if (!d) return;
  YDIC_muda_opcoes(d.get(), YDIC_OPC_IGNORA_CAIXA);
  char nome[32];
  std::snprintf(nome, sizeof nome, "PINCY%02d.CFG", nn);
  if (YDIC_le_de_arquivo(d.get(), nome) <= 0) return;
  const Leitor l{d.get()};
  l.inteiro("OPCOES", p.opcoes);
  l.inteiro("IDENTIF", p.identif);
  l.longo("QTDE", p.qtde);
  l.dinheiro("VALOR_MINIMO", p.valor_minimo);
  l.longo("QTDE_DIVISOR", p.qtde_divisor);
  l.dinheiro("VALOR_DIVISOR", p.valor_divisor);
  l.inteiro("NUMERO_FIXO", p.numero_fixo);
  l.inteiro("MAXIMO_DE_CUPONS", p.maximo);
  l.texto("TEXTO_ANTES", p.texto_antes, 99);
  l.texto("TEXTO_DEPOIS", p.texto_depois, 99);
  l.texto("TEXTO_CUP_ANTES", p.texto_cup_antes, 99);
  l.texto("TEXTO_CUP_DEPOIS", p.texto_cup_depois, 99);
  l.inteiro("NIVEL_LOG", p.nivel_log);
  l.inteiro("COLUNAS_DETALHE", p.colunas_detalhe);
  l.texto("TEXTO_BASICO_ANTES", p.basico_antes, 59);
  l.texto("TEXTO_BASICO_DEPOIS", p.basico_depois, 59);
  l.texto("TEXTO_DESCARTE_ANTES", p.descarte_antes, 59);
  l.texto("TEXTO_DESCARTE_DEPOIS", p.descarte_depois, 59);
  l.inteiro("ORDEM_CONDICIONAIS", p.ordem);
  l.inteiro("MULTIPLIC_CLIENTE", p.cliente.multiplicador);
  l.inteiro("MULTIPLIC_CLIENTE_B", p.cliente.multiplicador_b);
  l.inteiro("FIXO_CLIENTE", p.cliente.fixo);
  l.texto("TEXTO_CLIENTE_ANTES", p.cliente_antes, 59);
  l.texto("TEXTO_CLIENTE_DEPOIS", p.cliente_depois, 59);
  l.inteiro("MULTIPLIC_ESPECIAL", p.especial.multiplicador);
  l.inteiro("MULTIPLIC_ESPECIAL_B", p.especial.multiplicador_b);
  l.inteiro("FIXO_ESPECIAL", p.especial.fixo);
  l.inteiro("DIVISOR_ESPECIAL", p.divisor_especial);
  l.texto("TEXTO_ESPECIAL_ANTES", p.especial_antes, 59);
  l.texto("TEXTO_ESPECIAL_DEPOIS", p.especial_depois, 59);
  // Key numbers 1 to 5 fill tipos[0] to tipos[4]. One buffer serves all four names, because each
  // value is converted before the next name is written.
  for (int t = 0; t < 5; ++t) {
    char chave[32];
    std::snprintf(chave, sizeof chave, "V%02d_PROIBICAO", t + 1);
    l.inteiro(chave, p.tipos[t].proibicao);
    std::snprintf(chave, sizeof chave, "V%02d_MULTIPLICADOR", t + 1);
    l.inteiro(chave, p.tipos[t].regra.multiplicador);
    std::snprintf(chave, sizeof chave, "V%02d_MULTIPLICADOR_B", t + 1);
    l.inteiro(chave, p.tipos[t].regra.multiplicador_b);
    std::snprintf(chave, sizeof chave, "V%02d_FIXO", t + 1);
    l.inteiro(chave, p.tipos[t].regra.fixo);
  }
  l.texto("TEXTO_TIPOV_ANTES", p.tipov_antes, 59);
  l.texto("TEXTO_TIPOV_DEPOIS", p.tipov_depois, 59);
  l.longo("SUGESTAO_QT_MAX", p.sugestao_qt_max);
  l.dinheiro("SUGESTAO_VLR_MAX", p.sugestao_vlr_max);
  l.dinheiro("SUGESTAO_VLR_INCREM", p.sugestao_vlr_increm);
  l.texto("SUGESTAO_UM_ITEM", p.sug_um_item, 20);
  l.texto("SUGESTAO_ITENS", p.sug_itens, 20);
  l.texto("SUGESTAO_UM_CUPOM", p.sug_um_cupom, 20);
  l.texto("SUGESTAO_CUPONS", p.sug_cupons, 20);
  l.texto("SUGESTAO_JA_GANHOU", p.sug_ja_ganhou, 40);
  l.texto("SUGESTAO_COMPRE_MAIS", p.sug_compre_mais, 40);
  l.texto("SUGESTAO_GANHAR_MAIS", p.sug_ganhar_mais, 40);
  l.texto("SUGESTAO_PARA_GANHAR", p.sug_para_ganhar, 40);
  // These two must come whole, so they use the reader that refuses a long text instead of cutting
  // it.
  l.texto_inteiro("QRCODE_PREFIXO", p.qr_prefixo, 100);
  l.texto_inteiro("QRCODE_SUFIXO", p.qr_sufixo, 100);
  if (qr == nullptr) return;
  *qr = Qrcode{};
  l.texto("QRCODE_TEXTO_ANTES", qr->texto_antes, sizeof qr->texto_antes);
  l.texto("QRCODE_TEXTO_DEPOIS", qr->texto_depois, sizeof qr->texto_depois);
  l.texto("QRCODE_TEXTO_CONFIRMACAO_EXIBICAO", qr->texto_confirmacao, sizeof qr->texto_confirmacao);
  l.inteiro("QRCODE_TIMEOUT", qr->timeout);
  l.inteiro("QRCODE_ATIVA_IMPRESSAO", qr->ativa_impressao);
  l.inteiro("QRCODE_ATIVA_EXIBICAO", qr->ativa_exibicao);
  l.inteiro("QRCODE_DESATIVA_EXIBICAO_TEXTO", qr->desativa_exibicao_texto);
  l.inteiro("QRCODE_EXIBE_BOTAO_CONTINUAR", qr->exibe_botao_continuar);
  l.inteiro("QRCODE_PODE_REINICIAR_TIMEOUT", qr->pode_reiniciar_timeout);
  l.inteiro("QRCODE_EXIBE_CONFIRMACAO_NO_PDV", qr->confirmacao_pdv);
  l.inteiro("QRCODE_EXIBE_CONFIRMACAO_NO_SELF", qr->confirmacao_self);
  l.inteiro("QRCODE_EXIBE_CONFIRMACAO_NO_GPOS", qr->confirmacao_gpos);
}

// The checks run in a fixed order and the first failure gives the code. On failure c is left
// untouched, since it is reset only after them.
int conta(const Parametros& p, int64_t valor, int64_t quantidade, bool com_cliente, int tipo_venda,
          int especiais, Contagem& c) {
  // Guards each use of tipo_venda - 1 as an index. A type outside 1 to 5 is not refused: it has no
  // prohibition and no additions.
  const bool tem_tipo = tipo_venda >= 1 && tipo_venda <= 5;
  if (tem_tipo && p.tipos[tipo_venda - 1].proibicao != 0) return COUPON_ERR_TIPO_VENDA;
  if (quantidade < p.qtde) return COUPON_ERR_QTDE;
  if (p.valor_minimo > 0 && valor < p.valor_minimo) return COUPON_ERR_VALOR_MINIMO;
  const bool fixo = (p.opcoes & kOpcFixo) != 0;
  // Also makes the divisions below possible: the last branch is reached only when qtde_divisor is
  // above 0.
  if (!fixo && p.valor_divisor <= 0 && p.qtde_divisor <= 0) return COUPON_ERR_SEM_REGRA;

  c = Contagem{};
  int64_t basico;
  if (fixo) {
    // The fixed option gives at least one coupon, even when "NUMERO_FIXO" is absent or negative.
    basico = p.numero_fixo < 1 ? 1 : p.numero_fixo;
  } else if (p.valor_divisor > 0) {
    // Whole divisors in the amount: what repeated subtraction counts.
    basico = valor > 0 ? valor / p.valor_divisor : 0;
    // With both divisors the smaller count wins. An amount of 50.00 by 10.00 gives 5, seven items
    // by 2 give 3, so the basic count is 3.
    if (p.qtde_divisor > 0) {
      const int64_t q = quantidade / p.qtde_divisor;
      if (q < basico) basico = q;
    }
  } else {
    basico = quantidade / p.qtde_divisor;
  }
  int64_t total = basico;
  int64_t partes[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // Every rule sees the total left by the ones before it, but the same basic count.
    const Condicional k = ordem_condicionais(p.ordem)[i];
    int64_t v = 0;
    if (k == kCliente && com_cliente) {
      v = aplica_regra(p.cliente, total, basico);
    } else if (k == kTipoVenda && tem_tipo) {
      v = aplica_regra(p.tipos[tipo_venda - 1].regra, total, basico);
    } else if (k == kEspecial && especiais > 0) {
      v = aplica_regra(p.especial, total, basico);
      // Whole groups only: seven specials with a divisor of 3 add 2. A divisor of 0 means no such
      // addition and must not reach the division.
      if (p.divisor_especial != 0) v = soma_satura(v, especiais / p.divisor_especial);
    }
    // Stored by rule and not by position, so the receipt can name each part whatever the order
    // was.
    partes[k] = v;
    total = soma_satura(total, v);
  }
  // A maximum of 0 or less sets no limit. A total of 12 with a maximum of 10 becomes 10, with 2
  // above the limit; the parts stay uncut, so the receipt's detail shows how the 12 came about.
  if (p.maximo > 0 && total > p.maximo) {
    c.acima_limite = para_int(total - p.maximo);
    total = p.maximo;
  }
  // Narrowed only here, so that the rules and the limit work on 64-bit values.
  c.basico = para_int(basico);
  c.total = para_int(total);
  c.por_cliente = para_int(partes[kCliente]);
  c.por_tipo_venda = para_int(partes[kTipoVenda]);
  c.por_especiais = para_int(partes[kEspecial]);
  return 0;
}

// Builds the whole text first and cuts it once at the end, so when space runs short the last
// lines, the detail and the total, are lost first.
void texto_recibo(char* destino, std::size_t capacidade, const Parametros& p, const char* codigo,
                  const Contagem& c) {
  static const std::string kPromocao = "Promo\xE7\xE3o:", kCupons = "Cupons:", kBasico = "Pela opera\xE7\xE3o:",
                           kCliente_ = "Pelo cliente", kEspeciais = "Especiais", kTipov = "Tipo de venda",
                           kDescarte = "Acima do limite";
  // Any one of these options sets the code on a line of its own; otherwise it follows the heading
  // after a space.
  const bool linha = (p.opcoes & (kOpcCodigoLinha | kOpcAck | kOpcEot)) != 0;
  std::string s = ou(p.texto_antes, kPromocao);
  s += linha ? '\n' : ' ';
  if (p.opcoes & kOpcAck) s += '\x06';
  s += codigo;
  // True while the text's last piece still lacks a separator. After a code on its own line nothing
  // is owed, so no blank line appears.
  bool pendente = true;
  if (linha) {
    // The EOT character takes the place of the line break after the code, so what follows comes
    // directly behind it.
    s += (p.opcoes & kOpcEot) ? '\x04' : '\n';
    pendente = false;
  }
  if (!p.texto_depois.empty()) {
    if (pendente) s += ' ';
    s += p.texto_depois;
    pendente = true;
  }
  // The second option drops the detail for a total of 0 or 1, where there is little to break down.
  if ((p.opcoes & kOpcDetalhe) != 0 && !((p.opcoes & kOpcSemDetalheUm) != 0 && c.total <= 1)) {
    if (pendente) s += '\n';
    // The label width never needs to pass the text's own size.
    int largura = p.colunas_detalhe == 0 ? 15 : p.colunas_detalhe;
    // A negative width would turn into a huge size in the conversions of linha_contagem.
    if (largura < 0) largura = 0;
    if (static_cast<std::size_t>(largura) > capacidade) largura = static_cast<int>(capacidade);
    // Without this option the detail is just the line of the total.
    if (p.opcoes & kOpcDetalheAntes) {
      linha_contagem(s, largura, ou(p.basico_antes, kBasico), p.basico_depois, c.basico);
      for (int i = 0; i < 3; ++i) {
        // The lines follow the order in which conta applied the rules, so they can be read as a
        // running sum.
        switch (ordem_condicionais(p.ordem)[i]) {
          case kCliente:
            linha_contagem(s, largura, ou(p.cliente_antes, kCliente_), p.cliente_depois, c.por_cliente);
            break;
          case kEspecial:
            linha_contagem(s, largura, ou(p.especial_antes, kEspeciais), p.especial_depois, c.por_especiais);
            break;
          case kTipoVenda:
            linha_contagem(s, largura, ou(p.tipov_antes, kTipov), p.tipov_depois, c.por_tipo_venda);
            break;
        }
      }
      linha_contagem(s, largura, ou(p.descarte_antes, kDescarte), p.descarte_depois, c.acima_limite);
    }
    linha_contagem(s, largura, ou(p.texto_cup_antes, kCupons), p.texto_cup_depois, c.total);
  }
  yv::copy_text(destino, capacidade, std::string_view(s));
}

}  // namespace coupon

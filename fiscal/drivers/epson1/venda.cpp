// The Epson fiscal sale and the registrations that share its commands:
// receipt opening with the consumer's data, items, discounts and surcharges,
// cancellations, payments with their linked-voucher bookkeeping, closing,
// non-fiscal vouchers, authentication and endorsement in the slip station.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bin.h"
#include "epson1_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson1 {
namespace {

// An operation sets epson_o_que_repetir to 0 when it starts and stores its own code there when it
// fails, so the code names the operation whose saved arguments can be sent again. Input refused
// before that start leaves an older code in place.
constexpr int kRepeteCancAnterior = 5, kRepeteCancCupom = 6, kRepeteFimVenda = 11, kRepetePagamento = 12,
              kRepeteInicioVenda = 14, kRepeteRegistraCnf = 17, kRepeteItem = 18, kRepeteItem3 = 19;
constexpr int kNaoPermitido = 1, kNaoSuportado = 15, kModeloSemAutenticacao = 61;
// The description buffer in registra_item is this size plus one. The functions that fill it write
// no NUL and carry the length apart.
constexpr int kMaxDescricao = 233;

// The decimal places the printer uses in prices, kept after the first successful read. 0 means not
// known yet, so FPEPSON1_registra_item_3casas asks again as long as it is 0.
int32_t epson_casas_preco = 0;

// The result is the argument itself or null, so it lives no longer than the buffer it points into.
const char* ou_nulo(const char* t) { return t != nullptr && t[0] != '\0' ? t : nullptr; }
const char* log_de(const char* t) { return ecfaux::texto_log(t); }

int dados_consumidor(const char* cpf, const char* nome, const char* e1, const char* e2, int flag) {
  loga(kLogErro, "dados_consumidor(%s,%s,%s,%s)", log_de(cpf), log_de(nome), log_de(e1), log_de(e2));
  char campo[52];
  // The chain stops at the first field that fails and nothing is sent. The half-built message
  // needs no cleaning up, because epson_inicia_comando empties the message before the next
  // command.
  if (epson_inicia_comando(0x0A20, static_cast<unsigned>(flag)) != 0 || epson_campo_linha(campo, cpf, 20) != 0 ||
      epson_campo_linha(campo, nome, 30) != 0 || epson_campo_linha(campo, e1, 40) != 0 ||
      epson_campo_linha(campo, e2, 39) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(0x0A20);
}

// The consumer texts the POS stored: cleared in the printer, then sent.
int envia_consumidor(const char* cpf, const char* nome, const char* e1, const char* e2) {
  // The first call sends null texts with flag 0. If it fails, the new texts are not sent and its
  // result is returned.
  int r = FPEPSON1_dados_consumidor(nullptr, nullptr, nullptr, nullptr, 0);
  if (r == 0) r = FPEPSON1_dados_consumidor(cpf, nome, e1, e2, FPEPSON1_imprimir_info);
  return r;
}

// A snapshot of the stored consumer texts. The address is split in two: a text of 55 characters
// gives 40 in e1 and 15 in e2, and what lies past the 79th is dropped. cpf and nome still point
// into bloco, so an instance must be used before those texts change.
struct Consumidor {
  char e1[41] = "", e2[40] = "";
  const char *cpf, *nome;
  Consumidor() : cpf(ou_nulo(bloco.consumidor_cpf)), nome(ou_nulo(bloco.consumidor_nome)) {
    yv::copy_text(e1, sizeof e1, bloco.consumidor_endereco);
    // The length is tested first because, with a shorter address, the pointer 40 bytes on would
    // lie past its NUL.
    if (std::strlen(bloco.consumidor_endereco) > 40) yv::copy_text(e2, sizeof e2, bloco.consumidor_endereco + 40);
  }
  int envia() const { return envia_consumidor(cpf, nome, ou_nulo(e1), ou_nulo(e2)); }
};

// Runs once the document is open. A failure here cannot undo the opening, so it is logged and not
// returned.
void consumidor_usado() {
  int r = ECFIF_identifica_consumidor(0, nullptr);
  if (r != 0) loga(kLogErro, "identifica_consumidor()=%d, tratado como OK.", r);
}

// Entries and count are cleared together, since le_vinculavel goes by the count to tell which
// entries are real.
void esvazia_vinculaveis() {
  std::memset(bloco.vinculaveis, 0, sizeof bloco.vinculaveis);
  bloco.qtd_vinculaveis = 0;
}

// Opens the receipt in two steps, consumer texts and then command 0x0A01 with two empty fields. A
// failure in either leaves the same repeat code, so a repeat does both again.
int cf_abertura_txt(const char* cpf, const char* nome, const char* e1, const char* e2) {
  loga(kLogEntrada, "inicia_cf(%s,%s,%s,%s)...", log_de(cpf), log_de(nome), log_de(e1), log_de(e2));
  epson_o_que_repetir = 0;
  int r = envia_consumidor(cpf, nome, e1, e2);
  if (r != 0) {
    epson_o_que_repetir = kRepeteInicioVenda;
    return r;
  }
  r = epson_inicia_comando(0x0A01, 0) != 0 || epson_campo_vazio() != 0 || epson_campo_vazio() != 0
          ? FPEPSON1_ERRO_CAMPOS
          : FPEPSON1_exec(0x0A01);
  loga(kLogEntrada, "inicia_cf()=%d.", r);
  // The command may have failed here although the printer opened the receipt, so the printer's
  // state decides: 3, 6 or 8 turns the failure into success. A field error is left out because in
  // that case nothing was sent.
  if (r != 0 && r != FPEPSON1_ERRO_CAMPOS) {
    const int e = epson_estado();
    if (e == 3 || e == 6 || e == 8) {
      loga(kLogErro, "inicia_cnf()=%d, tratado como OK.", r);
      r = 0;
    }
  }
  if (r != 0) {
    epson_o_que_repetir = kRepeteInicioVenda;
    return r;
  }
  // The stored data is touched just after a confirmed opening. The voucher amount and the linked
  // payments belong to the document before this one, and pagamento would otherwise read the old
  // amount when it is given a zero payment.
  consumidor_usado();
  std::memset(bloco.valor_cnf, 0, sizeof bloco.valor_cnf);
  esvazia_vinculaveis();
  ecfaux::define_documento(ecfaux::kCupomFiscal, ecfaux::kDiaAberto);
  return 0;
}

int inicio_venda() {
  loga(kLogEntrada, "inicio_venda()...");
  epson_o_que_repetir = 0;
  const Consumidor c;
  int r = FPEPSON1_cf_abertura_txt(c.cpf, c.nome, ou_nulo(c.e1), ou_nulo(c.e2));
  loga(kLogResultado, "inicio_venda()=%d.", r);
  // Set again here because a result that comes from the guard around cf_abertura_txt may not have
  // passed through the assignments inside it.
  if (r != 0) epson_o_que_repetir = kRepeteInicioVenda;
  return r;
}

// ---- items ----

// Right-aligned in `largura` characters, '0' in front: digits that fit,
// checked before (ecfaux_valor_no_campo).
void alinha_zeros(char* dst, const char* digitos, int largura) {
  // dst must have room for largura + 1 bytes, as qtd[8] has for 7 digits and prc[9] for 8. A value
  // that does not fit leaves dst empty.
  const auto campo = quadro_serial::ecfaux_campo_valor(digitos, static_cast<std::size_t>(largura));
  yv::copy_text(dst, static_cast<std::size_t>(largura) + 1, campo ? campo->c_str() : "");
}

// Pads with blanks to the width, or past it to the next multiple of the
// printer's line (columns + 1), never past the description limit.
void completa(char* d, int* n, int largura) {
  int alvo = largura;
  if (*n > largura) {
    // With 48 columns the step is 49. For a width of 36, a text of 40 is padded to 36 + 49 = 85
    // and one of 90 to 36 + 98 = 134, while a text of exactly 36 is left as it is.
    const int passo = FPEPSON1_colunas_ecf + 1;
    alvo = largura + ((*n - largura + passo - 1) / passo) * passo;
  }
  if (alvo > kMaxDescricao) alvo = kMaxDescricao;
  while (*n < alvo) d[(*n)++] = ' ';
}

// Skips leading blanks, then appends through the character filter until the text or the
// description limit ends. No NUL is written, so *n is the sole record of the length.
void acrescenta(char* d, int* n, const char* texto) {
  while (*texto == ' ') ++texto;
  for (; *texto != '\0' && *n < kMaxDescricao; ++texto) d[(*n)++] = static_cast<char>(ajusta_carac(static_cast<unsigned char>(*texto)));
}

bool descritiva_em_uso() {
  for (const auto& l : bloco.descritivas)
    if (l.usada != 0) return true;
  return false;
}

// Gives the number of characters the item's total takes when printed. Models 7, 8 and 9 get the
// real width, other models a fixed 9. The quantity is taken in thousandths and the price in
// hundredths: 1500 times 250 over 1000 is 375, printed as 3.75, so 4.
int largura_total_da_linha(const char* quantidade, const char* preco) {
  const int m = FPEPSON1_modelo_ecf;
  if (m != 7 && m != 8 && m != 9) return 9;
  BIN8 p{}, q{};
  _ato8(&p, preco);
  _ato8(&q, quantidade);
  uint64_t pv = 0, qv = 0;
  // Byte 7 is the most significant, so the loop runs downwards. The product of 7 and 8 digits
  // stays below 10 to the 15th and fits in 64 bits.
  for (int i = 7; i >= 0; --i) pv = pv << 8 | p.b[i], qv = qv << 8 | q.b[i];
  const uint64_t centavos = pv * qv / 1000;
  char t[32];
  return std::snprintf(t, sizeof t, "%" PRIu64 ".%02" PRIu64, centavos / 100, centavos % 100);
}

int descricao_uma_linha(char* d, const char* descricao, const char* quantidade, const char* preco, int largura) {
  int q = static_cast<int>(std::strlen(quantidade));
  // The quantity's digits were checked to fit 7 places ("" for zero).
  if (yv::number_as<int>(quantidade).value_or(0) % 1000 == 0) q -= 3;
  // Leading zeros of the price take no room in the line. The 1 added below to its length stands
  // for the decimal point.
  const char* sem_zeros = preco;
  while (*sem_zeros == '0') ++sem_zeros;
  const int p = static_cast<int>(std::strlen(sem_zeros)) + 1;
  // What is left for the description. With a width of 31, quantity 2000 (1 place once its three
  // decimals go), price 250 (4 places) and a total of 9, it is 31 - 1 - 4 - 9 - 11 = 6 characters.
  // A result of zero or less copies nothing and the description goes out empty.
  const int limite = largura - q - p - largura_total_da_linha(quantidade, preco) - 11;
  while (*descricao == ' ') ++descricao;
  int n = 0;
  for (; *descricao != '\0' && n < limite; ++descricao) d[n++] = static_cast<char>(ajusta_carac(static_cast<unsigned char>(*descricao)));
  return n;
}

// Puts the item's description and then each stored descriptive line one after the other. Each part
// is padded to a line boundary so that the next one starts on a printed line of its own.
int descricao_longa(char* d, const char* descricao, int largura) {
  int n = 0;
  acrescenta(d, &n, descricao);
  completa(d, &n, largura);
  for (const auto& l : bloco.descritivas) {
    if (l.usada == 0) continue;
    acrescenta(d, &n, l.texto);
    completa(d, &n, largura);
  }
  return n;
}

// The item count: the first of four answers with field 6. *conhecido stays
// false when every answer lacked it.
int le_num_itens(int* n, bool* conhecido) {
  *conhecido = false;
  // Protocol errors, time-outs and answers without a usable count are tried again, up to four
  // requests in all. Any other error is returned at once.
  int r = 0;
  for (int i = 0; i < 4; ++i) {
    r = FPEPSON1_exec_argum(0x0903, 0);
    if (r != 0) {
      if (r != FPEPSON1_ERRO_PROTOCOLO && r != FPEPSON1_TEMPO_ESGOTADO) return r;
      continue;
    }
    if (epson_conta_campos() < 6) {
      loga(kLogEntrada, "RegItLib:poucos campos.");
      continue;
    }
    // The first character must be a digit, so a sign or a blank in front is not read as a count.
    // GetF copies at most 15 characters here and adds the NUL.
    char campo[16];
    int tam = 0;
    // The count whole, or no count: read up to a letter, or wrapped past an
    // int, it would tell an item went in that did not.
    const auto contagem = GetF(campo, sizeof campo, &tam, 6) == 0 && tam > 0 && campo[0] >= '0' && campo[0] <= '9'
                              ? yv::number_as<int>(std::string_view(campo, static_cast<std::size_t>(tam)))
                              : std::nullopt;
    if (!contagem) {
      loga(kLogEntrada, "RegItLib:falha ao pegar campo.");
      continue;
    }
    *n = *contagem;
    *conhecido = true;
    return 0;
  }
  // The tries are used up. This is the result of the last request, so it can be 0 with *conhecido
  // false and *n untouched when that answer came without a count. Callers that depend on the count
  // must check both.
  return r;
}

const char* nn(const char* t) { return t != nullptr ? t : ""; }

// The item's values go whole into their fields (code 14, quantity 7, unit
// 3, price 8 digits), or nothing is sent: cut to their last characters, or
// read up to a letter, they would register another item.
bool item_cabe(const char* codigo, const char* quantidade, const char* unidade, const char* preco) {
  // A unit that fails the alphanumeric check is accepted whatever its length, because
  // registra_item puts the default unit in its place. A valid unit longer than 3 characters is
  // refused.
  codigo = nn(codigo), unidade = nn(unidade);
  return quadro_serial::ecfaux_valor_no_campo(quantidade, 7, true) != nullptr &&
         quadro_serial::ecfaux_valor_no_campo(preco, 8, true) != nullptr && std::strlen(codigo) <= 14 &&
         !(quadro_serial::ecfaux_verifica_alfanumerico(unidade) == 0 && std::strlen(unidade) > 3);
}

// Reads the item count, builds the description and the six fields, sends 0x0A02 and, if the answer
// was lost, reads the count again to learn whether the item went in.
int registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                  const char* preco, const char* tributo) {
  if (!item_cabe(codigo, quantidade, unidade, preco)) return FPEPSON1_ERRO_CAMPOS;
  codigo = nn(codigo), descricao = nn(descricao), unidade = nn(unidade), tributo = nn(tributo);
  // These cannot be null here: item_cabe made the same calls with the same widths.
  quantidade = quadro_serial::ecfaux_valor_no_campo(quantidade, 7, true);
  preco = quadro_serial::ecfaux_valor_no_campo(preco, 8, true);
  if (FPEPSON1_colunas_ecf == 0) return FPEPSON1_ERRO_CAMPOS;
  const int m = FPEPSON1_modelo_ecf;
  // The base width of the description on the first printed line is 30 for model 3 and 36 for the
  // other models from 1 to 9. Any other model is refused before the printer is asked anything.
  int largura = m == 3 ? 30 : (m >= 1 && m <= 9) ? 36 : 0;
  if (largura == 0) return FPEPSON1_ERRO_CAMPOS;
  int antes = 0;
  bool conhecido = false;
  // The count is read before 0x0A02 is begun. Reading it sends a command of its own, and there is
  // a single outgoing message, so a later read would wipe the item's fields.
  int r = le_num_itens(&antes, &conhecido);
  if (r != 0) return r;
  loga(kLogEntrada, "RegItLib:%d antes.", antes);
  if (epson_inicia_comando(0x0A02, 0) != 0) return FPEPSON1_ERRO_CAMPOS;
  const char* cod = codigo;
  // Places that a short code leaves free go to the description: a code of 5 characters on a base
  // of 36 gives 45.
  largura += 14 - static_cast<int>(std::strlen(cod));
  char d[kMaxDescricao + 1];
  // The one-line layout takes no account of the descriptive lines, so a single stored line is
  // enough to switch to the long one.
  const int n = opcoes.regitem_1linha != 0 && !descritiva_em_uso()
                    ? descricao_uma_linha(d, descricao, quantidade, preco, largura)
                    : descricao_longa(d, descricao, largura);
  // The padding matters between parts, not after the last one, so it is cut from the end. A
  // description made of blanks alone becomes an empty field.
  int fim = n;
  while (fim > 0 && d[fim - 1] == ' ') --fim;
  char qtd[8], prc[9];
  alinha_zeros(qtd, quantidade, 7);
  alinha_zeros(prc, preco, 8);
  // An unusable default unit is replaced for good, so later items without a valid unit get UND as
  // well.
  if (quadro_serial::ecfaux_verifica_alfanumerico(FPEPSON1_unidade_do_item) != 0)
    yv::copy_text(FPEPSON1_unidade_do_item, sizeof FPEPSON1_unidade_do_item, "UND");
  char und[4];
  yv::copy_text(und, sizeof und,
                quadro_serial::ecfaux_verifica_alfanumerico(unidade) == 0 ? unidade : FPEPSON1_unidade_do_item);
  // The code and the tax code are the caller's texts too: the printer gets
  // them through the text filter, a control byte as a blank.
  const std::string c = ajustado(cod, static_cast<int>(std::strlen(cod))),
                    trib = ajustado(tributo, static_cast<int>(std::strlen(tributo)));
  if (epson_campo_texto(c.data(), static_cast<int>(c.size())) != 0 || epson_campo_texto(d, fim) != 0 ||
      epson_campo_texto(qtd, 7) != 0 || epson_campo_texto(und, static_cast<int>(std::strlen(und))) != 0 ||
      epson_campo_texto(prc, 8) != 0 || epson_campo_texto(trib.data(), static_cast<int>(trib.size())) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  // The stored lines have already been used for d, so they are cleared whatever the printer
  // answers and the next item starts without them. An item refused earlier in this function leaves
  // them stored.
  epson_limpa_linhas(bloco.descritivas, 4);
  r = FPEPSON1_exec(0x0A02);
  // The answer may be lost while the item went in: the count tells. An
  // unknown count proves nothing either way.
  if ((r == 11 || r == 12 || r == 37 || r == 71) && conhecido) {
    // Both counts must be known. If the printer had 4 items before and has 5 now, the item was
    // registered and the error is dropped; with 4 and 4 the first result stands, and the item can
    // be repeated without doubling it.
    int depois = 0;
    bool lido = false;
    if (le_num_itens(&depois, &lido) == 0 && lido && depois != antes) {
      loga(kLogErro, "RegItLib:tratando como sucesso.");
      return 0;
    }
  }
  return r;
}

// The frame around both item entry points: it checks, keeps the arguments, runs corpo and sets the
// repeat code. repete tells the two apart, so that a repeat goes back through the same entry.
template <typename F>
int item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade, const char* preco,
         const char* tributo, int repete, F corpo) {
  loga(kLogEntrada, "registra_item(%s,%s,%s,%s,%s,%s)...", log_de(codigo), log_de(descricao), log_de(quantidade),
       log_de(unidade), log_de(preco), log_de(tributo));
  // A refused item is no item to repeat: the kept one and its repeat code stay.
  if (!item_cabe(codigo, quantidade, unidade, preco)) {
    loga(kLogResultado, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", log_de(codigo), log_de(descricao),
         log_de(quantidade), log_de(unidade), log_de(preco), log_de(tributo), FPEPSON1_ERRO_CAMPOS);
    return FPEPSON1_ERRO_CAMPOS;
  }
  epson_o_que_repetir = 0;
  // Kept before the attempt, so that epson_registra_item_salvo has the arguments when corpo fails.
  ecfaux::ecfaux_guarda_args_item(codigo, descricao, quantidade, unidade, preco, tributo);
  int r = corpo();
  loga(kLogResultado, "registra_item(%s,%s,%s,%s,%s,%s)=%d.", log_de(codigo), log_de(descricao), log_de(quantidade),
       log_de(unidade), log_de(preco), log_de(tributo), r);
  if (r != 0) epson_o_que_repetir = repete;
  return r;
}

// ---- discounts, cancellations ----

int usa_desconto_cupom() {
  // Answers 0 when the printer's document is 2, 3, 4 or 8, which makes the caller choose 0x0E16.
  // Any other document, or a status that cannot be read, answers 1 and leads to 0x0A04.
  int nibble = 0;
  if (epson_documento(&nibble) != 0) return 1;
  return (nibble == 2 || nibble == 3 || nibble == 4 || nibble == 8) ? 0 : 1;
}

int cf_desconto_acrescimo(int tipo, const char* valor) {
  // An amount that is not one (empty among them) is refused before the
  // printer is asked anything.
  if (quadro_serial::ecfaux_valor_no_campo(valor, 11, true) == nullptr) return FPEPSON1_ERRO_CAMPOS;
  const int comando = usa_desconto_cupom() != 0 ? 0x0A04 : 0x0E16;
  if (epson_inicia_comando(static_cast<unsigned>(comando), static_cast<unsigned>(tipo)) != 0 ||
      epson_campo_numerico(nn(valor), 11) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(comando);
}

// formato must take a text and then an int, in that order, as the arguments below are passed.
int desconto(const char* formato, int tipo, const char* valor) {
  int r = FPEPSON1_cf_desconto_acrescimo(tipo, valor);
  loga(kLogDetalhe, formato, log_de(valor), r);
  return r;
}

int cf_cancelamentos(int tipo, int numero) {
  // Three digits in the printer's field: a larger number is refused before
  // the printer is asked anything.
  if (numero < 0 || numero > 999) return FPEPSON1_ERRO_CAMPOS;
  // The open document chooses the command: 8 takes 0x0E18, 1 keeps 0x0A18 and others are refused.
  // If the status cannot be read, 0x0A18 is sent anyway and the printer decides.
  int comando = 0x0A18;
  int nibble = 0;
  if (epson_documento(&nibble) == 0) {
    if (nibble == 8)
      comando = 0x0E18;
    else if (nibble != 1)
      return kNaoPermitido;
  }
  if (epson_inicia_comando(static_cast<unsigned>(comando), static_cast<unsigned>(tipo)) != 0 ||
      epson_campo_3digitos(numero) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(comando);
}

// The current and the previous receipt are cancelled with the same command, type 8 and number 0.
// The two callers differ in the name logged and in the repeat code.
int cancela(const char* nome, int repete) {
  loga(kLogEntrada, "%s()...", nome);
  epson_o_que_repetir = 0;
  int r = FPEPSON1_cf_cancelamentos(8, 0);
  loga(kLogResultado, "%s()=%d.", nome, r);
  if (r != 0) epson_o_que_repetir = repete;
  return r;
}

// ---- payments ----

bool eh_zero(const char* valor) {
  BIN8 v{};
  return valor == nullptr || _ato8(&v, valor) == 0;
}

// Passing through a number drops leading zeros, so 0000001050 becomes 1050 and the length checks
// that follow count significant digits. dst needs room for a full 64-bit number; the callers give
// 24 bytes.
void canonico(char* dst, const char* valor) {
  BIN8 v{};
  _ato8(&v, valor);
  _8toa(dst, &v);
}

// Sends one payment with the command that suits the open document: 0x0A05 for 1, 0x0E1A for 8, and
// a refusal for others. An accepted payment joins the linked-voucher list.
int epson_pagamento(unsigned indice, const char* valor, const char* t1, const char* t2) {
  if (indice < 1 || indice > 20 || std::strlen(valor) >= 14) return FPEPSON1_ERRO_CAMPOS;
  int nibble = 0;
  int r = epson_documento(&nibble);
  if (r != 0) return r;
  int comando;
  if (nibble == 1) {
    comando = 0x0A05;
  } else if (nibble == 8) {
    if ((r = FPEPSON1_exec_argum(0x0578, 0)) != 0) return r;
    // The length is tested first so that byte 6 belongs to this answer. With S there, success is
    // returned with no payment sent and none kept.
    if (ECFIF_tam_resposta_ecf > 6 && ECFIF_buffer_protocolo[6] == 'S') {
      loga(kLogEntrada, "comprovante com operacoes monetario.");
      return 0;
    }
    comando = 0x0E1A;
  } else {
    return kNaoPermitido;
  }
  char campo[52];
  if (epson_inicia_comando(static_cast<unsigned>(comando), 0) != 0 || epson_campo_2digitos(static_cast<int>(indice)) != 0 ||
      epson_campo_numerico(valor, 13) != 0 || epson_campo_linha(campo, t1, 40) != 0 ||
      epson_campo_linha(campo, t2, 40) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  r = FPEPSON1_exec(comando);
  if (r != 0 && FPEPSON1_ultima_falha == 0x0A0A) {
    loga(kLogErro, "forma_de_pagamento()=%d, tratado como OK.", r);
    return 0;
  }
  // The return-code table gives result 0 for 0x0A0A, so r alone does not show that the payment was
  // taken. The printer's own code is checked too, and a payment answered with it stays out of the
  // list.
  if (r == 0 && FPEPSON1_ultima_falha != 0x0A0A) epson_guarda_vinculavel(indice, valor);
  return r;
}

int pagamento(unsigned indice, const char* valor, const char* t1, const char* t2) {
  loga(kLogEntrada, "forma_de_pagamento(%u,%s,%s,%s)...", indice, log_de(valor), log_de(t1), log_de(t2));
  // The printer's field holds 13 digits and its table 20 forms: an amount
  // past them, or that is not digits, or a form past the table is refused
  // with nothing sent or kept (read as a value it would wrap, or stop at its
  // first letter, and pay another amount); the kept payment and its repeat
  // code stay.
  if (quadro_serial::ecfaux_valor_no_campo(valor, 13) == nullptr || indice < 1 || indice > 20) {
    loga(kLogResultado, "forma_de_pagamento()=%d.", FPEPSON1_ERRO_CAMPOS);
    return FPEPSON1_ERRO_CAMPOS;
  }
  epson_o_que_repetir = 0;
  ecfaux::ecfaux_guarda_args_pagamento(static_cast<int>(indice), valor, t1, t2);
  // A zero amount is never sent. It counts as done when the stored voucher amount is zero too;
  // otherwise it is an error that leaves the payment to be repeated.
  if (eh_zero(valor)) {
    if (eh_zero(bloco.valor_cnf)) {
      loga(kLogErro, "forma_de_pagamento()=%d, tratado como OK.", FPEPSON1_ERRO_CAMPOS);
      return 0;
    }
    epson_o_que_repetir = kRepetePagamento;
    return FPEPSON1_ERRO_CAMPOS;
  }
  char v[24];
  canonico(v, valor);
  // With a non-fiscal voucher open for operation 1 or 2, the payment succeeds without reaching the
  // printer. From operation 3 on it is sent.
  if (bloco.doc_aberto == ecfaux::kNaoFiscal && bloco.indice_cnf >= 1 && bloco.indice_cnf < 3) {
    loga(kLogErro, "forma_de_pagamento(), tratado como OK.");
    return 0;
  }
  int r;
  // Text lines need the printer's column count. Without texts the payment goes on even when that
  // count is still 0.
  if ((t1 != nullptr || t2 != nullptr) && FPEPSON1_colunas_ecf == 0)
    r = FPEPSON1_ERRO_CAMPOS;
  else
    r = epson_pagamento(indice, v, t1, t2);
  loga(kLogResultado, "forma_de_pagamento()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepetePagamento;
  return r;
}

// ---- closing ----

int tolera_falha_1(int r) {
  // Result 1 covers many printer codes, so the code behind it decides what to forgive. It is
  // copied before epson_estado is called, so that the decisions and log lines below use the code
  // of the closing itself.
  if (r != 1) return r;
  const int codigo = FPEPSON1_ultima_falha;
  loga(kLogErro, "fecha_cupom():ultima falha=x%X.", static_cast<unsigned>(codigo));
  if (codigo == 0x0102) {
    const int e = epson_estado();
    loga(kLogErro, "tolera_falha_1():Estad=%d.", e);
    // In state 4 or 5 the open document is closed through ECFIF_fim_cnf and its result replaces
    // the failure. In other states 0x0102 counts as success.
    if (e == 4 || e == 5) {
      loga(kLogErro, "fim_cnf():Estad=%d", e);
      return ECFIF_fim_cnf();
    }
    loga(kLogErro, "fecha_cupom()=x%X, tratado como OK.", static_cast<unsigned>(codigo));
    return 0;
  }
  if (codigo == 0x0A26 || codigo == 0x0A27) {
    loga(kLogErro, "fecha_cupom()=x%X, tratado como OK.", static_cast<unsigned>(codigo));
    return 0;
  }
  return r;
}

// Closes in two commands: 0x0A22 carries the eight message lines and 0x0A06 ends the receipt. The
// lines must go first. A forgiven failure of the first still leads to the second.
int fecha_cupom(const char* const linhas[8], int modo) {
  epson_aguarda_pronta();
  char campo[52];
  if (epson_inicia_comando(0x0A22, 0) != 0) return FPEPSON1_ERRO_CAMPOS;
  // Eight fields are sent even when fewer lines exist, with null for the unused ones, so each line
  // keeps its position.
  for (int i = 0; i < 8; ++i)
    if (epson_campo_linha(campo, linhas != nullptr ? linhas[i] : nullptr, 50) != 0) return FPEPSON1_ERRO_CAMPOS;
  int r = tolera_falha_1(FPEPSON1_exec(0x0A22));
  if (r != 0) return r;
  epson_envia_identidade();
  return tolera_falha_1(FPEPSON1_exec_argum(0x0A06, modo));
}

int fim_venda() {
  // A document in state 4 belongs to the voucher closing, which is called before this function
  // changes the repeat code.
  if (epson_estado() == 4) return ECFIF_fim_cnf();
  loga(kLogEntrada, "fim_venda()...");
  epson_o_que_repetir = 0;
  const char* linhas[8];
  // The pointers lead into bloco, which is why the messages are cleared after the closing and not
  // before it.
  for (int i = 0; i < 8; ++i) linhas[i] = bloco.mensagens[i].usada != 0 ? bloco.mensagens[i].texto : nullptr;
  int r = FPEPSON1_fecha_cupom(linhas, 1);
  if (r != 0) {
    // The receipt may have closed although the answer was lost: state 1 or 2 afterwards counts as
    // closed.
    const int e = epson_estado();
    if (e == 1 || e == 2) {
      loga(kLogErro, "fim_venda()=%d, tratado como OK.", r);
      r = 0;
    }
  }
  // The messages are dropped on success alone, so a repeated closing prints them again.
  if (r == 0) {
    epson_limpa_linhas(bloco.mensagens, 8);
    std::memset(bloco.valor_cnf, 0, sizeof bloco.valor_cnf);
    bloco.doc_aberto = ecfaux::kSemDocumento;
    ecfaux_marca_alterado();
  }
  loga(kLogErro, "fim_venda()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteFimVenda;
  return r;
}

// ---- non-fiscal documents ----

int cnf_operacoes(int tipo, int indice) {
  // The index goes out in two digits: refused before the consumer's data.
  if (indice < 0 || indice > 99) return FPEPSON1_ERRO_CAMPOS;
  // Type 0 opens the voucher, so the consumer texts must reach the printer ahead of the command.
  // If they fail, the voucher is not attempted.
  if (tipo == 0) {
    int r = Consumidor().envia();
    if (r != 0) return r;
  }
  int r = epson_inicia_comando(0x0E01, static_cast<unsigned>(tipo)) != 0 || epson_campo_2digitos(indice) != 0
              ? FPEPSON1_ERRO_CAMPOS
              : FPEPSON1_exec(0x0E01);
  // Result 16 is taken as success, and the day is recorded as open even for type 4, which abertos
  // leaves out.
  if (r == 16) {
    loga(kLogErro, "cnf_operacoes()=%d, tratado como OK.", r);
    bloco.dia_aberto = ecfaux::kDiaAberto;
    ecfaux_marca_alterado();
    r = 0;
  }
  // Records what the command changed: types other than 4 start with an empty linked list and an
  // open day, and type 0 also records an open non-fiscal document.
  auto abertos = [tipo] {
    if (tipo != 4) {
      esvazia_vinculaveis();
      bloco.dia_aberto = ecfaux::kDiaAberto;
    }
    if (tipo == 0) bloco.doc_aberto = ecfaux::kNaoFiscal;
    ecfaux_marca_alterado();
  };
  if (r == 0) {
    consumidor_usado();
    abertos();
    return 0;
  }
  // After a failure the printer's document is checked against what was asked: 4 for type 4 or 8
  // for type 0 means the command had worked. Here the consumer texts stay stored.
  int nibble = 0;
  if (epson_documento(&nibble) == 0 && ((nibble == 4 && tipo == 4) || (nibble == 8 && tipo == 0))) {
    loga(kLogErro, "cf_abertura_txt()=%d, tratado como OK.", r);
    if (tipo == 0) abertos();
    return 0;
  }
  return r;
}

// A number out of range needs no check of its own: the digit fields refuse a negative value or one
// too wide, and the chain then returns a field error with nothing sent.
int cnfcd_operacoes(int extensao, int indice, const char* valor, int numero, const char* coo) {
  if (epson_inicia_comando(0x0E30, static_cast<unsigned>(extensao)) != 0 || epson_campo_2digitos(indice) != 0 ||
      epson_campo_numerico(nn(valor), 13) != 0 || epson_campo_3digitos(numero) != 0 ||
      epson_campo_numerico(nn(coo), 6) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(0x0E30);
}

int epson_registra_em_cnf(unsigned indice, const char* valor) {
  if (indice < 1 || indice > 20 || std::strlen(valor) > 11) return FPEPSON1_ERRO_CAMPOS;
  if (epson_inicia_comando(0x0E15, 0) != 0 || epson_campo_2digitos(static_cast<int>(indice)) != 0 ||
      epson_campo_numerico(valor, 11) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  int r = FPEPSON1_exec(0x0E15);
  // Result 15 from this command is passed on as 4, so callers do not see it as an unsupported
  // operation.
  return r == kNaoSuportado ? 4 : r;
}

int registra_em_cnf(unsigned indice, const char* valor) {
  loga(kLogEntrada, "registra_em_cnf(%u,%s)...", indice, log_de(valor));
  // 11 digits in the printer's field, an operation of the table's 20, an
  // amount that is one: anything else is refused before it is kept for the
  // voucher's closing, and the kept one and its repeat code stay.
  const char* digitos = quadro_serial::ecfaux_valor_no_campo(valor, 11);
  if (digitos == nullptr || eh_zero(digitos) || indice < 1 || indice > 20) {
    loga(kLogResultado, "registra_em_cnf()=%d.", FPEPSON1_ERRO_CAMPOS);
    return FPEPSON1_ERRO_CAMPOS;
  }
  epson_o_que_repetir = 0;
  valor = digitos;
  // Operation and amount are kept before the open document is checked, so they are also there for
  // a repeat when no voucher was open. The memset and the size minus one leave a NUL at the end.
  bloco.indice_cnf = indice;
  std::memset(bloco.valor_cnf, 0, sizeof bloco.valor_cnf);
  if (valor != nullptr) std::strncpy(bloco.valor_cnf, valor, sizeof bloco.valor_cnf - 1);
  ecfaux_marca_alterado();
  int r;
  if (eh_zero(valor)) {
    r = FPEPSON1_ERRO_CAMPOS;
  } else if (bloco.doc_aberto == ecfaux::kNaoFiscal) {
    char v[24];
    canonico(v, valor);
    r = epson_registra_em_cnf(indice, v);
    // The document is recorded after the printer has accepted the amount.
    if (r == 0) ecfaux::define_documento(ecfaux::kNaoFiscal, ecfaux::kDiaAberto);
  } else {
    r = kNaoPermitido;
  }
  loga(kLogResultado, "registra_em_cnf()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteRegistraCnf;
  return r;
}

// ---- authentication and endorsement ----

void sem_zeros(char* dst, std::size_t n, const char* digitos) {
  while (*digitos == '0' && digitos[1] != '\0') ++digitos;
  // The loop stops before the last character, so a text made of zeros gives a single 0 and not an
  // empty text.
  yv::copy_text(dst, n, digitos);
}

// Builds one line of at most largura characters and returns its length; dst needs one byte more. A
// leading ] is dropped. With the prefix, ECF bytes 00 12 and receipt 001234 give 12/1234 and a
// blank, 8 characters, which leaves 51 of 59 for the text.
int texto_autenticacao(char* dst, const char* texto, int largura, bool prefixo) {
  if (texto == nullptr) texto = "";
  if (*texto == ']') ++texto;
  int n = 0;
  if (prefixo) {
    const auto* cfg = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
    char ecf[8], t[8];
    std::snprintf(t, sizeof t, "%02X%02X", cfg[44], cfg[45]);
    sem_zeros(ecf, sizeof ecf, t);
    n = std::snprintf(dst, static_cast<std::size_t>(largura) + 1, "%s", ecf);
    char coo[8];
    if (epson_le_coo(coo, sizeof coo) == 0) {
      char c[8];
      sem_zeros(c, sizeof c, coo);
      n += std::snprintf(dst + n, static_cast<std::size_t>(largura - n) + 1, "/%s", c);
    }
    if (n < largura) dst[n++] = ' ';
    if (n > largura) n = largura;
  }
  return n + epson_monta_linha_simples(dst + n, texto, largura - n, 0);
}

// A document left in the slip station goes out first.
int libera_estacao() {
  // Bit 0x80 in byte 1 of the status answer tells that a document is there. It is released, and
  // its removal is awaited before the caller starts its own print.
  int r = epson_le_status();
  if (r != 0) return r;
  if ((ECFIF_buffer_protocolo[1] & 0x80) != 0) {
    if ((r = epson_libera_documento()) != 0) return r;
    ecfaux_retardo(2);
    epson_aguarda_retirada();
  }
  return 0;
}

// The exit taken once the station has been claimed. It releases the document after success and
// failure alike and hands r back unchanged. A field error shows no printer notice, since it arises
// while the command is being built.
int termina_estacao(int r) {
  if (r != 0 && r != FPEPSON1_ERRO_CAMPOS) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "ImpressoraFalhou");
    ecfaux_retardo(5);
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  }
  if (epson_libera_documento() == 0) ecfaux_retardo(2);
  epson_aguarda_retirada();
  return r;
}

int autenticacao(const char* texto, int modo) {
  loga(kLogDetalhe, "autenticacao()");
  int r = libera_estacao();
  if (r != 0) return r;
  char a[24], b[54];
  // The same text goes out twice, cut to 20 characters in one field and to 50 in the other.
  const int na = texto_autenticacao(a, texto, 20, false);
  const int nb = texto_autenticacao(b, texto, 50, false);
  if (epson_inicia_comando(0xEE11, static_cast<unsigned>(modo)) != 0 || epson_campo_texto(a, na) != 0 ||
      epson_campo_texto(b, nb) != 0)
    return termina_estacao(FPEPSON1_ERRO_CAMPOS);
  r = FPEPSON1_exec(0xEE11);
  if (r == 0) aguarda_insercao_papel(&r, 15);
  return termina_estacao(r);
}

// Tells which pair of commands the model takes to prepare and finish an endorsement. Model 4
// depends on its version as well.
bool endosso_novo() {
  const int m = FPEPSON1_modelo_ecf;
  return m == 5 || m == 7 || (m == 4 && FPEPSON1_versao_sup_120() == 1);
}

int endosso(const char* texto) {
  loga(kLogDetalhe, "endosso()");
  int r = libera_estacao();
  if (r != 0) return r;
  // Both layouts keep these numbers within the three digits of their fields.
  const int n1 = opcoes.autent_vertical != 0 ? 600 : 120, n2 = opcoes.autent_vertical != 0 ? 480 : 20;
  const bool novo = endosso_novo();
  if (novo) {
    if (epson_inicia_comando(0xEE01, opcoes.autent_vertical != 0 ? 0 : 1) != 0 || epson_campo_3digitos(n1) != 0 ||
        epson_campo_3digitos(n2) != 0)
      return termina_estacao(FPEPSON1_ERRO_CAMPOS);
    r = FPEPSON1_exec(0xEE01);
  } else {
    r = FPEPSON1_exec_argum(0xEE08, 0);
  }
  if (r != 0) return termina_estacao(r);
  if ((r = epson_aguarda_endosso(&r)) != 0) return termina_estacao(r);
  char t[64];
  const int n = texto_autenticacao(t, texto, 59, true);
  if (epson_inicia_comando(0xEE02, 0) != 0 || epson_campo_texto(t, n) != 0)
    return termina_estacao(FPEPSON1_ERRO_CAMPOS);
  r = FPEPSON1_exec(0xEE02);
  // The finishing command counts in the result for the newer sequence. In the other one it is sent
  // without looking at its result, and model 4 gets none.
  if (r == 0) {
    if (novo)
      r = FPEPSON1_exec_argum(0xEE06, 0);
    else if (FPEPSON1_modelo_ecf != 4)
      FPEPSON1_exec_argum(0xEE12, 0);
  }
  return termina_estacao(r);
}

int autentica(const char* texto) {
  loga(kLogDetalhe, "autenticacao(%s)...", log_de(texto));
  int r;
  // The model chooses the method. Models 1, 2, 6, 8 and 9 answer 0 without printing, and models 3,
  // 5 and 7 may get a second attempt by another method or mode.
  switch (FPEPSON1_modelo_ecf) {
    case 1: case 2: case 6: case 8: case 9: r = 0; break;
    case 3:
      r = FPEPSON1_autenticacao(texto, 0);
      if (r != 0) r = FPEPSON1_endosso(texto);
      break;
    case 4: r = FPEPSON1_endosso(texto); break;
    case 5:
    case 7:
      if (opcoes.autent_por_cima != 0) {
        r = FPEPSON1_autenticacao(texto, 0);
        if (r != 0) r = FPEPSON1_autenticacao(texto, 1);
      } else {
        r = FPEPSON1_endosso(texto);
      }
      break;
    default: r = kModeloSemAutenticacao; break;
  }
  // A printing failure is logged and becomes 0, so it does not stop the caller. The one error
  // passed on is that of a model not listed above.
  if (r != 0 && r != kModeloSemAutenticacao) {
    loga(kLogErro, "autenticacao()=%d, tratado como OK.", r);
    r = 0;
  }
  loga(kLogDetalhe, "autenticacao()=%d", r);
  return r;
}

int mf_dia_livre() {
  unsigned char datas[67];
  int r = epson_le_registro(datas, sizeof datas, 0x080A, 0);
  // An unreadable record answers 0, the same as a free day; a record that was read but has letters
  // in the count is an error.
  if (r != 0) {
    loga(kLogResultado, "mf_dia_livre()=%d, tratado como OK.", r);
    return 0;
  }
  // Packed from their low bits, a letter in the count would be another count.
  if (!yv::digits_only(std::string_view(reinterpret_cast<char*>(datas) + 48, 4))) {
    loga(kLogResultado, "mf_dia_livre()=%d.", ECFIF_RESPOSTA_CURTA);
    return ECFIF_RESPOSTA_CURTA;
  }
  // The low half of each digit character is packed into one BCD digit: the characters 0123 give
  // 0x0123, which is read as 123. A count below 1 answers 5.
  const uint16_t bcd = static_cast<uint16_t>(((datas[48] & 0x0F) << 12) | ((datas[49] & 0x0F) << 8) |
                                             ((datas[50] & 0x0F) << 4) | (datas[51] & 0x0F));
  r = rotinas::bcd_para_inteiro(bcd) < 1 ? 5 : 0;
  loga(kLogResultado, "mf_dia_livre()=%d.", r);
  return r;
}

int le_vinculavel(int i, FPEPSON1_vinculavel* v) {
  if (i < 0 || i > 29 || v == nullptr) return FPEPSON1_ERRO_CAMPOS;
  // The entry is copied as raw bytes between two types. Equal size is all that is checked here, so
  // their fields must be kept in the same order by hand.
  static_assert(sizeof(FPEPSON1_vinculavel) == sizeof(Vinculavel));
  // An index past the stored payments is no error: it gives an empty record whose amount and
  // receipt number are filled with the character 0, so they still read as numbers.
  if (i >= bloco.qtd_vinculaveis) {
    std::memset(v, 0, sizeof *v);
    std::memset(v->valor, '0', 13);
    std::memset(v->coo, '0', 6);
  } else {
    std::memcpy(v, &bloco.vinculaveis[i], sizeof *v);
  }
  return 0;
}

}  // namespace

// Drops the flag that tells whether the count was found, so 0 can come back with *n unchanged.
// Callers must set *n beforehand.
int epson_le_num_itens(int* n) {
  bool conhecido = false;
  return le_num_itens(n, &conhecido);
}

int epson_libera_documento() { return FPEPSON1_exec_argum(0xEE12, 0); }

int epson_registra_item_salvo(int tres_casas) {
  const ArgsItem& a = bloco.ecfaux_args_item;
  return tres_casas != 0 ? FPEPSON1_registra_item_3casas(a.codigo, a.descricao, a.quantidade, a.unidade, a.preco, a.tributo)
                         : FPEPSON1_registra_item(a.codigo, a.descricao, a.quantidade, a.unidade, a.preco, a.tributo);
}

// Empty saved texts go back to null. Passed as empty strings, they would count as text lines and
// need the column count.
int epson_pagamento_salvo() {
  const ArgsPagamento& a = bloco.ecfaux_args_pagamento;
  return ECFIF_forma_de_pagamento(static_cast<int>(a.indice), a.valor, ou_nulo(a.texto1), ou_nulo(a.texto2));
}

int epson_registra_em_cnf_salvo() {
  // The amount is copied out first because the registration clears bloco.valor_cnf before storing
  // the new one, and a pointer into it would then read as empty.
  char valor[sizeof bloco.valor_cnf];
  yv::copy_text(valor, sizeof valor, bloco.valor_cnf);
  return ECFIF_registra_em_cnf(bloco.indice_cnf, valor);
}

int epson_canc_item(unsigned numero) { return FPEPSON1_canc_item(numero); }

}  // namespace epson1

using namespace epson1;

namespace {
constexpr int kFalhaInterna = FPEPSON1_SEM_MEMORIA;
}

int FPEPSON1_dados_consumidor(const char* cpf, const char* nome, const char* e1, const char* e2, int flag) {
  return yv::guard(kFalhaInterna, [&] { return dados_consumidor(cpf, nome, e1, e2, flag); });
}

int FPEPSON1_cf_abertura_txt(const char* cpf, const char* nome, const char* e1, const char* e2) {
  return yv::guard(kFalhaInterna, [&] { return cf_abertura_txt(cpf, nome, e1, e2); });
}

int ECFIF_inicio_venda(void) { return yv::guard(kFalhaInterna, inicio_venda); }

// The text is logged and goes no further; the sale opens with the stored consumer data.
int ECFIF_inic_venda_txt(const char* texto) {
  loga(kLogEntrada, "inic_venda_txt(%s)...", log_de(texto));
  return ECFIF_inicio_venda();
}

int FPEPSON1_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                           const char* preco, const char* tributo) {
  return yv::guard(kFalhaInterna, [&] {
    return item(codigo, descricao, quantidade, unidade, preco, tributo, kRepeteItem,
                [&] { return registra_item(codigo, descricao, quantidade, unidade, preco, tributo); });
  });
}

int FPEPSON1_registra_item_3casas(const char* codigo, const char* descricao, const char* quantidade,
                                  const char* unidade, const char* preco, const char* tributo) {
  return yv::guard(kFalhaInterna, [&] {
    return item(codigo, descricao, quantidade, unidade, preco, tributo, kRepeteItem3, [&] {
      // The places are read once, from the second of the two one-digit fields in the 0x0585
      // answer. Unless they are 3 the item is refused, since the printer would read the price
      // digits at another scale.
      if (epson_casas_preco == 0 && FPEPSON1_exec_argum(0x0585, 0) == 0 && ECFIF_tam_resposta_ecf > 7)
        epson_casas_preco = ECFIF_buffer_protocolo[7] - '0';
      if (epson_casas_preco != 3) return kNaoPermitido;
      return registra_item(codigo, descricao, quantidade, unidade, preco, tributo);
    });
  });
}

int ECFIF_acresc_item_pos(int posicao, const char* valor) {
  return yv::guard(kFalhaInterna, [&] {
    loga(kLogErro, "acresc_item_pos(%d,%s)", posicao, log_de(valor));
    int n = 0;
    int r = epson_le_num_itens(&n);
    if (r != 0) return r;
    loga(kLogEntrada, "RegItLib:%d.", n);
    // The surcharge command takes no position and the printer applies it to the last item, so any
    // position other than the current count is not supported.
    if (posicao != n) return kNaoSuportado;
    return FPEPSON1_cf_desconto_acrescimo(5, valor);
  });
}

int ECFIF_desc_item_pos(int posicao, const char* valor) {
  loga(kLogErro, "desc_item_pos(%d,%s)", posicao, log_de(valor));
  return kNaoSuportado;
}

int ECFIF_pode_desc_item(void) {
  loga(kLogDetalhe, "pode_desc_item()");
  return 0;
}

int ECFIF_pode_acres_item(void) {
  loga(kLogDetalhe, "pode_acres_item()");
  return 0;
}

int ECFIF_suporta_desc_item_pos(void) {
  loga(kLogDetalhe, "suporta_desc_item_pos()");
  return 0;
}

int ECFIF_maximo_de_itens(void) {
  const int m = FPEPSON1_modelo_ecf;
  const int r = (m == 1 || (m >= 5 && m <= 9)) ? 999 : 500;
  loga(kLogDetalhe, "maximo_de_itens()=%d.", r);
  return r;
}

int FPEPSON1_cf_desconto_acrescimo(int tipo, const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return cf_desconto_acrescimo(tipo, valor); });
}

// The type becomes the command's extension: 2 and 3 are percentages, 6 and 7 amounts, in each pair
// the discount first.
int FPEPSON1_desc_subtot_perc(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return desconto("desc_subtot_perc(%s)=%d.", 2, valor); });
}

int FPEPSON1_acres_subtot_perc(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return desconto("acres_subtot_perc(%s)=%d.", 3, valor); });
}

int FPEPSON1_desc_subtot(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return desconto("desc_subtot(%s)=%d.", 6, valor); });
}

int ECFIF_desconto_subtot(const char* valor) { return FPEPSON1_desc_subtot(valor); }

int ECFIF_acresc_subtot(const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return desconto("acresc_subtot(%s)=%d.", 7, valor); });
}

int FPEPSON1_cf_cancelamentos(int tipo, int numero) {
  return yv::guard(kFalhaInterna, [&] { return cf_cancelamentos(tipo, numero); });
}

int ECFIF_canc_cupom(void) {
  return yv::guard(kFalhaInterna, [] { return cancela("canc_cupom", kRepeteCancCupom); });
}

int ECFIF_canc_anterior(void) {
  return yv::guard(kFalhaInterna, [] { return cancela("canc_anterior", kRepeteCancAnterior); });
}

int ECFIF_pode_canc_anterior(void) {
  return yv::guard(kFalhaInterna, [] {
    loga(kLogDetalhe, "pode_canc_anterior()");
    int r = FPEPSON1_exec_argum(0x0908, 0);
    if (r != 0) return r;
    // The two digits after the status bytes must have arrived and be digits. The value 1 answers
    // 0, allowed, and any other answers 1.
    if (ECFIF_tam_resposta_ecf < 8 ||
        !yv::digits_only(std::string_view(reinterpret_cast<char*>(ECFIF_buffer_protocolo) + 6, 2)))
      return static_cast<int>(ECFIF_RESPOSTA_CURTA);
    return rotinas::bcd_para_inteiro(FPEPSON1_le_bcd2(6)) == 1 ? 0 : 1;
  });
}

int FPEPSON1_canc_item(unsigned numero) {
  return yv::guard(kFalhaInterna, [&] {
    loga(kLogErro, "canc_item()...");
    // A number too large for an int turns negative in the cast and is refused by the range check
    // in cf_cancelamentos.
    int r = FPEPSON1_cf_cancelamentos(4, static_cast<int>(numero));
    loga(kLogDetalhe, "canc_item(%u)=%d.", numero, r);
    return r;
  });
}

int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* t1, const char* t2) {
  // A negative index becomes a very large unsigned number, which pagamento refuses as being past
  // 20.
  return FPEPSON1_pagamento(static_cast<unsigned>(indice), valor, t1, t2);
}

int FPEPSON1_pagamento(unsigned indice, const char* valor, const char* t1, const char* t2) {
  return yv::guard(kFalhaInterna, [&] { return pagamento(indice, valor, t1, t2); });
}

int ECFIF_fim_venda(void) { return yv::guard(kFalhaInterna, fim_venda); }

int FPEPSON1_fecha_cupom(const char* const linhas[8], int modo) {
  return yv::guard(kFalhaInterna, [&] { return fecha_cupom(linhas, modo); });
}

int FPEPSON1_cnf_operacoes(int tipo, int indice) {
  return yv::guard(kFalhaInterna, [&] { return cnf_operacoes(tipo, indice); });
}

int FPEPSON1_cnfcd_operacoes(int extensao, int indice, const char* valor, int numero, const char* coo) {
  return yv::guard(kFalhaInterna, [&] { return cnfcd_operacoes(extensao, indice, valor, numero, coo); });
}

int ECFIF_registra_em_cnf(unsigned indice, const char* valor) { return FPEPSON1_registra_em_cnf(indice, valor); }

int FPEPSON1_registra_em_cnf(unsigned indice, const char* valor) {
  return yv::guard(kFalhaInterna, [&] { return registra_em_cnf(indice, valor); });
}

int FPEPSON1_le_vinculavel(int i, FPEPSON1_vinculavel* registro) {
  return yv::guard(kFalhaInterna, [&] { return le_vinculavel(i, registro); });
}

int ECFIF_autenticacao(const char* texto) { return yv::guard(kFalhaInterna, [&] { return autentica(texto); }); }

int FPEPSON1_autenticacao(const char* texto, int modo) {
  return yv::guard(kFalhaInterna, [&] { return autenticacao(texto, modo); });
}

int FPEPSON1_endosso(const char* texto) { return yv::guard(kFalhaInterna, [&] { return endosso(texto); }); }

int ECFIF_mf_dia_livre(void) { return yv::guard(kFalhaInterna, mf_dia_livre); }

// This function and the two after it log the text and answer 0; nothing is sent to the printer.
int ECFIF_guarda_subtotal(const char* texto) {
  loga(kLogEntrada, "guarda_subtotal(%s)", log_de(texto));
  return 0;
}

int ECFIF_imprime_total(const char* texto) {
  loga(kLogEntrada, "imprime_total(%s)", log_de(texto));
  return 0;
}

int ECFIF_troco(const char* texto) {
  loga(kLogEntrada, "troco(%s)", log_de(texto));
  return 0;
}

int ECFIF_suporta_id_consumidor(void) {
  loga(kLogResultado, "suporta_id_consumidor()=1.");
  return 1;
}

// Keeps one of the eight lines that fim_venda prints at the closing. The answer is 0 even when the
// line could not be kept.
int ECFIF_publicit(int k, const char* texto) {
  loga(kLogEntrada, "publicit(%d,%s)", k, log_de(texto));
  yv::guard_void([&] { epson_guarda_linha(bloco.mensagens, 8, k, texto); });
  return 0;
}

// Keeps one of the four lines that go into the next item's description. A stored line also turns
// off the one-line layout for that item.
int ECFIF_descritivo(int k, const char* texto) {
  loga(kLogEntrada, "descritivo(%d,%s)", k, log_de(texto));
  yv::guard_void([&] { epson_guarda_linha(bloco.descritivas, 4, k, texto); });
  return 0;
}

// The end-of-transaction handle: its state, the descriptors, the dispatch to the partner back-ends, the text accessors and the log.
#include "posttxn.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "httpcli.h"
#include "posttxn_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

// The state is handed to the POS by pointer and its size is checked by tag,
// so its layout is fixed.
static_assert(sizeof(YFIMTRN_estado) == YFIMTRN_TAMANHO_ESTADO);
// A failure in this block means a field moved under a POS that addresses the record by these
// offsets, so the fields keep their order and size.
static_assert(offsetof(YFIMTRN_estado, tratamento) == 0);
static_assert(offsetof(YFIMTRN_estado, linhas) == 4);
static_assert(offsetof(YFIMTRN_estado, impressao) == 8);
static_assert(offsetof(YFIMTRN_estado, exibicao) == 520);
static_assert(offsetof(YFIMTRN_estado, titulo) == 1032);
static_assert(offsetof(YFIMTRN_estado, rodape) == 1544);
static_assert(offsetof(YFIMTRN_estado, timeout) == 2056);
static_assert(offsetof(YFIMTRN_estado, resultado) == 2060);
static_assert(offsetof(YFIMTRN_estado, tipo) == 2064);
static_assert(offsetof(YFIMTRN_estado, loja) == 2068);
static_assert(offsetof(YFIMTRN_estado, pdv) == 2072);
// pdv ends at 2076; the 8-byte cupom is aligned up to 2080, leaving four bytes of padding.
static_assert(offsetof(YFIMTRN_estado, cupom) == 2080);
static_assert(offsetof(YFIMTRN_estado, guiche) == 2088);
static_assert(offsetof(YFIMTRN_estado, funcao) == 2092);
static_assert(offsetof(YFIMTRN_estado, nome_operador) == 2096);
static_assert(offsetof(YFIMTRN_estado, token) == 2126);
// The offsets hold only while a FIXVAL takes 6 bytes with an alignment of at most 2: token ends at
// 2126 + 300 = 2426, valor at 2432, and valorPagamento at 2438, padded to 2440 for tempoAbono.
static_assert(offsetof(YFIMTRN_estado, valor) == 2426);
static_assert(offsetof(YFIMTRN_estado, valorPagamento) == 2432);
static_assert(offsetof(YFIMTRN_estado, tempoAbono) == 2440);
static_assert(offsetof(YFIMTRN_estado, sem_confirmar) == 2448);
static_assert(offsetof(YFIMTRN_estado, valor_calculado) == 2452);
static_assert(offsetof(YFIMTRN_estado, valor_pago) == 2458);
static_assert(offsetof(YFIMTRN_estado, data_hora_a_validar) == 2464);
static_assert(offsetof(YFIMTRN_estado, duracao) == 2472);
static_assert(offsetof(YFIMTRN_estado, descritor) == 2476);
static_assert(offsetof(YFIMTRN_estado, descritor_pronto) == 2776);
static_assert(offsetof(YFIMTRN_estado, cod_falha) == 2780);
// 2784 + 32 = 2816, the size tag.
static_assert(offsetof(YFIMTRN_estado, reservado) == 2784);
// An 8-byte pointer, a 4-byte int and 4 bytes of padding: this holds for 64-bit targets only.
static_assert(sizeof(YFIMTRN_objeto) == 16);

namespace posttxn {

// formato is a printf-style format, so text that comes from a partner or the operator goes in as
// an argument, as recusa_dado does.
void loga(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YURL_log_p_lista_print(formato, args);
  va_end(args);
}

void despeja(const char* titulo, const void* dados, int tamanho) { YURL_log_txt_dump(titulo, dados, tamanho); }

// Back-ends return this result directly, and troca passes it on to the POS. The print text is
// emptied so that a receipt text of an earlier call is not handed out with the refusal. cod_falha,
// title and footer are left as they were.
int recusa_dado(YFIMTRN_estado& e, const char* parceiro, const char* campo) {
  loga("{%s}%s nao cabe no pedido: nada enviado.", parceiro, campo);
  e.impressao[0] = '\0';
  yv::copy_text(e.exibicao, sizeof e.exibicao, "DADO INVALIDO");
  e.timeout = 0;
  e.resultado = YFIMTRN_RES_REFAZER;
  return YFIMTRN_ERRO_ARGUMENTO;
}

namespace {

// The operations of one partner type; null where the type has none (yet).
struct Tratamento {
  // The rows of kTratamentos fill these four by position: changing the order here would attach
  // back-ends to the wrong calls.
  Operacao notifica;
  Operacao calcula;
  Operacao confirma;
  Operacao isenta;
};

// One checkout talks to up to ten partners of its own web service.
const Tratamento kGenerico{generico_notifica, generico_calcula, generico_confirma, {}};

// Where a type has no operation for a call, the call stores its arguments
// only.
const Tratamento kTratamentos[22] = {
    {},                                  // 0: not a type
    {technik_notifica, {}, {}, {}},      // 1 TECHNIK parking
    {nepos_notifica, {}, {}, {}},        // 2 NEPOS ticket
    {linkc_notifica, {}, {}, {}},        // 3 LINKC ticket
    {cartao_notifica, {}, {}, {}},       // 4 discount card library
    {{}, tesmora_calcula, tesmora_confirma, {}},  // 5 TESMORA
    {{}, nepos_pag_calcula, nepos_pag_confirma, {}},  // 6 NEPOS ticket and payment
    {{}, wps_calcula, wps_confirma, wps_isenta},  // 7 WPS
    {wpst_notifica, wpst_calcula, wpst_confirma, wpst_isenta},  // 8 WPST
    {avcestaci_notifica, {}, {}, {}},    // 9 AVCESTACI
    kGenerico, kGenerico, kGenerico, kGenerico, kGenerico,  // 10..19 generic partner service
    kGenerico, kGenerico, kGenerico, kGenerico, kGenerico,
    {skidata_ticket_notifica, {}, {}, {}},   // 20 SKIDATA by ticket
    {skidata_placa_notifica, {}, {}, {}},    // 21 SKIDATA by plate or ticket
};

// A label is padded to 16 characters before its field code: "ESTACIONAMENTO" has 14 letters and
// two blanks, then "0712010000". The number between the first bars is the count of fields, 2 for
// type 6 (ticket, then document), and must match the fields that follow.
const char* descritor_fixo(int tratamento) {
  switch (tratamento) {
    case 1:
    case 20:
      return "|1|ESTACIONAMENTO  0712010000|";
    case 2:
      return "|1|ESTACIONAMENTO  0730010000|";
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
      return "|1|ESTACIONAMENTO  0713010000|";
    case 4:
      return "|1|ESTACIONAMENTO  070000000|";  // nine digits: the POS reads it so
    case 6:
      return "|2|ESTACIONAMENTO  0720010000|CPF/CNPJ        0014010000|";
    case 21:
      return "|1|#PLACA/TICKET   0712010001|";
    default:
      return "";  // 10..19 ask their partner's configuration
  }
}

// Gate of the accessors and exchange calls: null for a null handle, an empty one, or one whose tag
// is not 2816, so callers test a single pointer.
YFIMTRN_estado* estado_de(YFIMTRN_objeto* h) {
  return h != nullptr && h->tamanho == YFIMTRN_TAMANHO_ESTADO ? h->estado : nullptr;
}

// free accepts null, so an empty handle may come here. The tag is not checked: estado must be null
// or a block from inicializa, which is why a handle goes through YFIMTRN_cria before anything
// else.
void libera(YFIMTRN_objeto* h) {
  std::free(h->estado);
  h->estado = nullptr;
  h->tamanho = 0;
}

// Reads both fields of the handle before writing them, so they must already be set by
// YFIMTRN_cria. A type outside 1..21 also drops the state held before, leaving no old partner type
// to run by mistake.
int inicializa(YFIMTRN_objeto* h, int tratamento) {
  if (h == nullptr) return 0;
  if (tratamento < 1 || tratamento > 21) {
    libera(h);
    return 0;
  }
  // A block with another tag may not have the size of this record, so it is replaced rather than
  // zeroed in place.
  if (h->estado != nullptr && h->tamanho != YFIMTRN_TAMANHO_ESTADO) libera(h);
  if (h->estado == nullptr) {
    h->estado = static_cast<YFIMTRN_estado*>(std::malloc(sizeof(YFIMTRN_estado)));
    if (h->estado == nullptr) {
      h->tamanho = 0;
      return 0;
    }
    h->tamanho = YFIMTRN_TAMANHO_ESTADO;
  }
  // Runs for a kept block as well. Besides texts, amounts and token, it clears descritor_pronto,
  // so the descriptor is built again for the new type. The type is written afterwards, or it would
  // be wiped.
  std::memset(h->estado, 0, sizeof(YFIMTRN_estado));
  h->estado->tratamento = tratamento;
  return 1;
}

enum class Chamada { notifica, calcula, confirma, isenta };

// The arguments every exchange call stores, then the back-end of the type.
struct Argumentos {
  // The entry points fill this by position, and neighbouring integers convert silently: a new
  // member means checking every initialiser list below.
  int tipo, loja, pdv;
  long cupom;
  const char* entrada;
  const FIXVAL* valor;
  const FIXVAL* valor_pagamento;
  long tempo_abono;
  int guiche, funcao;
  const char* nome_operador;
};

// Stores the arguments first, because the back-end receives only the state and the split items,
// then picks and runs the operation. 0 stands for no state, for no operation and for an ordinary
// exchange, so the outcome is read from the state.
int troca(YFIMTRN_objeto* h, Chamada chamada, const Argumentos& a) {
  YFIMTRN_estado* e = estado_de(h);
  if (e == nullptr) return 0;
  const Itens itens = divide_entrada(a.entrada);
  e->tipo = a.tipo;
  e->loja = a.loja;
  e->pdv = a.pdv;
  e->cupom = a.cupom;
  // A null value keeps the one from an earlier call, or zero after an initialisation.
  if (a.valor != nullptr) e->valor = *a.valor;
  // The shorter confirmation calls pass null here, so a payment value stored by an earlier
  // YFIMTRN_C_confirma_valor stays in force.
  if (chamada == Chamada::confirma && a.valor_pagamento != nullptr) e->valorPagamento = *a.valor_pagamento;
  e->tempoAbono = a.tempo_abono;
  // The other calls carry only placeholders (0, 0, null) for these three; storing them would erase
  // what the last notification left.
  if (chamada == Chamada::notifica) {
    e->guiche = a.guiche;
    e->funcao = a.funcao;
    yv::copy_text(e->nome_operador, sizeof e->nome_operador, a.nome_operador);
  }
  // The record is in reach of the POS, so the type is checked again before it indexes the 22 rows.
  // Anything outside 1..21 takes row 0, which has no operations.
  const Tratamento& t = kTratamentos[e->tratamento >= 1 && e->tratamento <= 21 ? e->tratamento : 0];
  Operacao op = nullptr;
  switch (chamada) {
    case Chamada::notifica: op = t.notifica; break;
    case Chamada::calcula: op = t.calcula; break;
    case Chamada::confirma: op = t.confirma; break;
    case Chamada::isenta: op = t.isenta; break;
  }
  // Leaves before the titles are set: texts and codes of an earlier call stay as they are.
  if (op == nullptr) return 0;
  const int r = op(*e, itens);
  // Set after the operation, so this title and empty footer replace whatever the back-end wrote,
  // also when it refused the data.
  if (chamada == Chamada::notifica && (e->tratamento == 2 || e->tratamento == 3)) {
    yv::copy_text(e->titulo, sizeof e->titulo, "Estacionamento");
    e->rodape[0] = '\0';
  }
  // Needs no test of the call: types 5 and 7 have no notification, which has already returned
  // above. Type 5 gets its footer, type 7 an empty one.
  if (e->tratamento == 5 || e->tratamento == 7) {
    yv::copy_text(e->titulo, sizeof e->titulo, "Estacionamento");
    yv::copy_text(e->rodape, sizeof e->rodape, e->tratamento == 5 ? "Tesmora (NEPOS)" : "");
  }
  return r;
}

// Common path of the exchange entry points. The fallback 0 equals the ordinary answer, and the
// arguments may already be stored when it is returned.
int guarda_troca(YFIMTRN_objeto* h, Chamada chamada, const Argumentos& a) {
  return yv::guard(0, [&] { return troca(h, chamada, a); });
}

// Wraps in place; see posttxn.h.
int ajusta(YFIMTRN_objeto* h, char* texto, int colunas) {
  // inicio is the index of the current line's first character, so i - inicio counts the characters
  // before position i on that line.
  std::size_t inicio = 0;
  int linhas = 0;
  std::size_t i = 0;
  for (; texto[i] != '\0'; ++i) {
    if (texto[i] == '\n') {
      ++linhas;
      inicio = i + 1;
      continue;
    }
    // With colunas 5, "abc def ghi" reaches i = 6 (6 > 5): the blank at 3 becomes a line feed and
    // inicio 4. At i = 10 (10 - 4 = 6) the blank at 7 follows, giving three lines. The first test
    // ensures there is a character to search; the cast to long keeps the comparison signed for a
    // negative colunas.
    if (i > inicio + 1 && static_cast<long>(i - inicio) > colunas) {
      // Searches backwards for the last blank of the line. One at inicio itself is not taken,
      // which would make an empty line. When none is found inicio stays, and the search repeats at
      // each further character until a blank has been passed, so a long word breaks only after its
      // end.
      for (std::size_t j = i - 1; j > inicio; --j) {
        if (texto[j] == ' ') {
          texto[j] = '\n';
          ++linhas;
          inicio = j + 1;
          break;
        }
      }
    }
  }
  // Counts a last line without a line feed: "a\nb" gives 2, "a\n" gives 1, an empty text 0.
  if (i > inicio) ++linhas;
  h->estado->linhas = linhas;
  return linhas;
}

const char* ou_nulo(const char* texto) { return texto[0] != '\0' ? texto : nullptr; }

}  // namespace
}  // namespace posttxn

using namespace posttxn;

extern "C" {

const char YFIMTRN_ident[] = "YFIMTRN";
// Shared by the whole process, not kept per handle; initialising a handle does not reset it.
int YFIMTRN_log_opcoes = 0;

// A negative int passed here converts to a large unsigned number and answers 0. The range 1..21 is
// also written in inicializa and troca and sizes kTratamentos: a new type changes them together.
int YFIMTRN_tipo_suportado(unsigned tipo) { return tipo >= 1 && tipo <= 21 ? 1 : 0; }

// Frees nothing: a handle that holds a state goes through YFIMTRN_destroi first, or its block is
// lost.
void YFIMTRN_cria(YFIMTRN_objeto* h) {
  if (h == nullptr) return;
  h->estado = nullptr;
  h->tamanho = 0;
}

// May be called twice, since the first call leaves a null pointer.
void YFIMTRN_destroi(YFIMTRN_objeto* h) {
  if (h != nullptr) libera(h);
}

int YFIMTRN_inicializou_com_valor(YFIMTRN_objeto* h, int tratamento) { return inicializa(h, tratamento); }

// Answers 1 even when the destination is null or has no room; the descriptor is then still built
// and kept in the state.
int YFIMTRN_inicializou(YFIMTRN_objeto* h, int tratamento, char* descritor, int tamanho_descritor) {
  if (inicializa(h, tratamento) == 0) return 0;
  YFIMTRN_pega_descritor(h, descritor, tamanho_descritor);
  return 1;
}

void YFIMTRN_pega_descritor(YFIMTRN_objeto* h, char* destino, int tamanho) {
  YFIMTRN_estado* e = estado_de(h);
  if (e == nullptr) return;
  // Built once per initialisation; later calls copy the stored text.
  if (e->descritor_pronto == 0) {
    if (e->tratamento >= 10 && e->tratamento <= 19)
      yv::guard_void([&] { generico_descritor(*e); });
    else
      yv::copy_text(e->descritor, sizeof e->descritor, descritor_fixo(e->tratamento));
    // Set whatever the build produced, so an empty descriptor is also kept and a generic partner's
    // is not sought again until the next initialisation.
    e->descritor_pronto = 1;
  }
  // A size below 1 has no room even for the terminator.
  if (destino == nullptr || tamanho < 1) return;
  yv::copy_text(destino, static_cast<std::size_t>(tamanho), e->descritor);
  destino[tamanho - 1] = '\0';
}

int YFIMTRN_notifica(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                     const FIXVAL* valor) {
  // The short form stores 0 for allowance, counter and function, replacing values of an earlier
  // longer call.
  return YFIMTRN_B_notifica(h, tipo, loja, pdv, cupom, entrada, valor, 0, 0, 0, nullptr);
}

int YFIMTRN_notifica_ex(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                        const FIXVAL* valor, int guiche, int funcao, const char* nome_operador) {
  return YFIMTRN_B_notifica(h, tipo, loja, pdv, cupom, entrada, valor, 0, guiche, funcao, nome_operador);
}

int YFIMTRN_B_notifica(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                       const FIXVAL* valor, long tempoAbono, int guiche, int funcao, const char* nome_operador) {
  return guarda_troca(h, Chamada::notifica,
                      {tipo, loja, pdv, cupom, entrada, valor, nullptr, tempoAbono, guiche, funcao, nome_operador});
}

int YFIMTRN_calcula_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                          const FIXVAL* valor) {
  return YFIMTRN_B_calcula_valor(h, tipo, loja, pdv, cupom, entrada, valor, 0);
}

int YFIMTRN_B_calcula_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                            const FIXVAL* valor, long tempoAbono) {
  // The last three are placeholders that troca does not store for a calculation.
  return guarda_troca(h, Chamada::calcula, {tipo, loja, pdv, cupom, entrada, valor, nullptr, tempoAbono, 0, 0, nullptr});
}

int YFIMTRN_confirma_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                           const FIXVAL* valor) {
  return YFIMTRN_B_confirma_valor(h, tipo, loja, pdv, cupom, entrada, valor, 0);
}

int YFIMTRN_B_confirma_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                             const FIXVAL* valor, long tempoAbono) {
  return YFIMTRN_C_confirma_valor(h, tipo, loja, pdv, cupom, entrada, valor, nullptr, tempoAbono);
}

int YFIMTRN_C_confirma_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                             const FIXVAL* valor, const FIXVAL* valorPagamento, long tempoAbono) {
  return guarda_troca(h, Chamada::confirma,
                      {tipo, loja, pdv, cupom, entrada, valor, valorPagamento, tempoAbono, 0, 0, nullptr});
}

int YFIMTRN_isenta_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                         const FIXVAL* valor) {
  return YFIMTRN_B_isenta_valor(h, tipo, loja, pdv, cupom, entrada, valor, 0);
}

int YFIMTRN_B_isenta_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                           const FIXVAL* valor, long tempoAbono) {
  // Only types 7 and 8 have an exemption operation; for the others this stores the arguments and
  // answers 0.
  return guarda_troca(h, Chamada::isenta, {tipo, loja, pdv, cupom, entrada, valor, nullptr, tempoAbono, 0, 0, nullptr});
}

const char* YFIMTRN_aponta_texto_impressao(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? ou_nulo(e->impressao) : nullptr;
}

const char* YFIMTRN_aponta_texto_exibicao(YFIMTRN_objeto* h, int* timeout) {
  YFIMTRN_estado* e = estado_de(h);
  if (e == nullptr || e->exibicao[0] == '\0') return nullptr;
  if (timeout != nullptr) *timeout = e->timeout;
  return e->exibicao;
}

const char* YFIMTRN_aponta_titulo_exibicao(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? ou_nulo(e->titulo) : nullptr;
}

const char* YFIMTRN_aponta_rodape_exibicao(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? ou_nulo(e->rodape) : nullptr;
}

// Points to a zeroed amount until a back-end fills it, so a non-null answer does not mean that a
// calculation was made.
const FIXVAL* YFIMTRN_aponta_valor_calculado(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? &e->valor_calculado : nullptr;
}

// 0 is also YFIMTRN_RES_NADA, so a missing state looks like one where nothing was done yet.
int YFIMTRN_pega_resultado(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? e->resultado : 0;
}

int YFIMTRN_pega_cod_falha(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? e->cod_falha : 0;
}

int YFIMTRN_sem_confirmar(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? e->sem_confirmar : 0;
}

int YFIMTRN_duracao(YFIMTRN_objeto* h) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? e->duracao : 0;
}

// Pointers handed out earlier see the wrapped text. Line feeds already placed stay, so a second
// wrap with more columns does not join lines again.
int YFIMTRN_ajusta_texto_impressao(YFIMTRN_objeto* h, int colunas) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? ajusta(h, e->impressao, colunas) : 0;
}

// Shares linhas with the print text: the field holds the count of whichever was wrapped last.
int YFIMTRN_ajusta_texto_exibicao(YFIMTRN_objeto* h, int colunas) {
  YFIMTRN_estado* e = estado_de(h);
  return e != nullptr ? ajusta(h, e->exibicao, colunas) : 0;
}

int YFIMTRN_guardou_campo(YFIMTRN_objeto* h, int campo, const char* texto) {
  YFIMTRN_estado* e = estado_de(h);
  if (e == nullptr || texto == nullptr) return 0;
  switch (campo) {
    case 0: {
      // Read up to what does not fit, the POS's text would be kept as
      // another amount ("1e400" as 1.00, "abc" as 0, "1.005" as 1.00).
      // Refused, the stored value stays.
      FIXVAL v;
      if (!le_valor(texto, v)) return 0;
      e->valor_pago = v;
      return 1;
    }
    case 1: {
      // Read up to what is no digit and cut to the field, "abc" would be
      // kept as 0 and a duration past 32 bits as another one. Refused, the
      // stored value stays.
      int64_t n = 0;
      if (!le_inteiro(texto, INT64_MIN, INT64_MAX, n)) return 0;
      e->data_hora_a_validar = n;
      return 1;
    }
    case 2: {
      int64_t n = 0;
      if (!le_inteiro(texto, INT32_MIN, INT32_MAX, n)) return 0;
      // The limits given to le_inteiro make this cast lossless.
      e->duracao = static_cast<int32_t>(n);
      return 1;
    }
    case 3:
      // The token becomes a header line of the request: a CR or LF would
      // add lines of the caller's. Refused, the stored token stays.
      if (!yv::one_line(texto)) return 0;
      yv::copy_text(e->token, sizeof e->token, texto);
      return 1;
    default:
      return 0;
  }
}

int YFIMTRN_pegou_campo(YFIMTRN_objeto* h, int campo, char* destino, int tamanho) {
  YFIMTRN_estado* e = estado_de(h);
  // A size below 1 has no room even for the terminator.
  if (e == nullptr || destino == nullptr || tamanho < 1) return 0;
  // Room for the longest values: "-9223372036854775808" takes 20 characters, and the largest
  // negative amount, "-1407374883553.27", 17.
  char texto[48];
  switch (campo) {
    case 0:
      _VALOR_vtoa(&e->valor_pago, texto, 2);
      break;
    case 1:
      std::snprintf(texto, sizeof texto, "%" PRId64, e->data_hora_a_validar);
      break;
    case 2:
      std::snprintf(texto, sizeof texto, "%d", e->duracao);
      break;
    default:
      return 0;  // the token is never handed back
  }
  // A small destination cuts the number and still answers 1: a duration of 12345 with tamanho 4
  // gives "123".
  yv::copy_text(destino, static_cast<std::size_t>(tamanho), texto);
  destino[tamanho - 1] = '\0';
  return 1;
}

void YFIMTRN_log_print(const char* formato, ...) {
  if (formato == nullptr) return;
  va_list args;
  va_start(args, formato);
  YURL_log_p_lista_print(formato, args);
  va_end(args);
}

void YFIMTRN_log_dump(const char* titulo, const void* dados, unsigned tamanho) {
  if (dados == nullptr) return;
  // The log takes an int, and a larger unsigned size could arrive negative: 3000000000 is limited
  // to 2147483647, so only that much of the block is logged.
  YURL_log_txt_dump(titulo, dados, tamanho > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(tamanho));
}

void YFIMTRN_log_zipa(void) {}

}  // extern "C"

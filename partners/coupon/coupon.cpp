// The coupon engine's handle: state, product list files, item entry, the outcome of an application and the accessors.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "coupon_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace coupon {

namespace {

// Runs one promotion at a time on a state block owned by the caller's handle. Preparation zeroes
// the state and opens the sorted product lists, which stay open until the next preparation or the
// handle's destruction. Offered items are searched for in those files, and accepted special ones
// raise a counter. Applying a coupon promotion then reads key and parameters, counts coupons,
// makes the code and fills the state's text, code, QR and movement buffers, to which the accessors
// return pointers. A failure leaves its code there and may leave a line to log.
bool promocao(int tipo) { return tipo >= 10 && tipo <= 19; }

// Gives the state only when the size tag matches this build's. With another tag the layout may
// differ, so callers get null and never read its fields.
COUPON_estado* preparado(COUPON_objeto* h) {
  return h != nullptr && h->estado != nullptr && h->tamanho == kTamanhoEstado ? h->estado : nullptr;
}

// Each entry is reset after closing, so a second call finds null pointers and closes or frees
// nothing twice.
void fecha_arquivos(COUPON_estado* e) {
  for (auto& l : e->listas) {
    if (l.arquivo != nullptr) std::fclose(l.arquivo);
    l = ArquivoLista{};
  }
#ifndef YV_COUPON_LEVE
  std::free(e->receita.codigos);
  e->receita = ListaReceita{};
#endif
}

void abre_lista(COUPON_estado* e, Lista l, const char* nome) {
  std::FILE* f = std::fopen(nome, "rb");
  if (f == nullptr) return;
  long tamanho = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) tamanho = std::ftell(f);
  // A file with less than one whole record counts as missing. Trailing bytes are ignored: 20 bytes
  // make 2 records.
  if (tamanho < 8) {
    std::fclose(f);
    return;
  }
  e->listas[l] = ArquivoLista{f, static_cast<uint64_t>(tamanho) / 8};
}

void abre_lista_promocao(COUPON_estado* e, Lista l) {
  char nome[32];
  // Type 13 opens names beginning with "PINCY03", followed by the list's letter and ".CFG".
  std::snprintf(nome, sizeof nome, "PINCY%02d%s%s", e->tipo - 10, kLetras[l], ".CFG");
  abre_lista(e, l, nome);
}

bool le_registro(std::FILE* f, uint64_t indice, uint64_t& v) {
  unsigned char b[8];
  // The limit keeps indice * 8 within long, which is what fseek takes and is only 32 bits wide on
  // some platforms.
  if (indice > static_cast<uint64_t>(LONG_MAX) / 8 || std::fseek(f, static_cast<long>(indice * 8), SEEK_SET) != 0 ||
      std::fread(b, 1, 8, f) != 8)
    return false;
  v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return true;
}

// The format must take two ints, the promotion number and then the code. The message goes into the
// same buffer as the receipt text and replaces it.
void falha(COUPON_estado* e, const char* formato, int nn, int codigo) {
  e->resultado = codigo;
  std::snprintf(e->texto, sizeof e->texto, formato, nn, codigo);
  e->linha_pendente = 1;
}

int aplica_promocao(COUPON_estado* e, int numero_1, int numero_2, long numero_3, const char* quantidade,
                    const FIXVAL* valor) {
  const int nn = e->tipo - 10;
  Chave chave;
  if (const int r = le_chave(nn, chave); r != 0) {
    falha(e, "PINCY(%d)=%d.", nn, r);
    return 0;
  }
  Parametros p;
  le_parametros(nn, p, &e->qr);
  const auto q = quantidade_de(quantidade);
  if (!q) {
    apaga_chave(chave);
    falha(e, "PINCY(%d)=%d.", nn, COUPON_ERR_CAMPO);
    return 0;
  }
  Contagem c;
  if (const int r = conta(p, centavos(valor), *q, e->cliente[0] != '\0', e->tipo_venda, e->especiais, c);
      r != 0) {
    // A sale that earns no coupon is logged only above log level 10. Otherwise just the code is
    // kept, and the emptied text and cleared flag prevent an older line from being logged.
    if (p.nivel_log > 10) {
      falha(e, "PINCY(%d)=%d.", nn, r);
    } else {
      e->resultado = r;
      e->texto[0] = '\0';
      e->linha_pendente = 0;
    }
    return 0;
  }
  // A negative identif means none was set, so the promotion number stands in for it, both in the
  // code and in the movement record.
  const int identificador = p.identif >= 0 ? p.identif : nn;
  char codigo[32];
  // The movement record carries the total in six digits: a negative one
  // (negative rule values) would go in as "-00005".
  const int r = c.total < 0 || c.total > 999999 ? COUPON_ERR_CAMPO
                                 : gera_codigo(codigo, chave, identificador, c.total, numero_1, numero_2, numero_3);
  apaga_chave(chave);
  if (r != 0) {
    falha(e, "PINCODEY(%d)=%d.", nn, r);
    return 0;
  }
  yv::copy_text(e->especifico, sizeof e->especifico, codigo);
  texto_recibo(e->texto, sizeof e->texto, p, codigo, c);
  yv::copy_text(e->qr.qrcode, sizeof e->qr.qrcode, std::string_view(p.qr_prefixo + codigo + p.qr_sufixo));
  // Fixed columns: 20 for the code, blank when the option is off, 6 for the total and 2 for the
  // identifier. A total of 5 under identifier 3 ends in "00000503".
  std::snprintf(e->regmov, sizeof e->regmov, "%-20s%06d%02d", (p.opcoes & kOpcCodigoRegmov) ? codigo : "", c.total,
                identificador);
  return 1;
}

}  // namespace

// Searches the file itself, one record per probe, so the list must be sorted ascending. A missing
// list or a failed read answers false, and a wildcard in the first record matches every code.
bool lista_contem(COUPON_estado* e, Lista l, uint64_t codigo) {
  const ArquivoLista& a = e->listas[l];
  if (a.arquivo == nullptr || a.registros == 0) return false;
  uint64_t v;
  if (!le_registro(a.arquivo, 0, v)) return false;
  if (v == kCoringa) return true;
  if (codigo == v) return true;
  if (codigo < v) return false;
  if (!le_registro(a.arquivo, a.registros - 1, v)) return false;
  if (codigo == v) return true;
  if (codigo > v) return false;
  // Both ends have been compared already, so the record at lo is below codigo and the one at hi
  // above it throughout the loop. When the two are neighbours, meio falls on lo and the code is
  // absent. With 4 records the first probe is record 1, then record 2 if the code is greater.
  uint64_t lo = 0, hi = a.registros - 1;
  while (hi != lo) {
    const uint64_t meio = lo + (hi - lo) / 2;
    if (meio == lo) return false;
    if (!le_registro(a.arquivo, meio, v)) return false;
    if (codigo == v) return true;
    if (codigo < v)
      hi = meio;
    else
      lo = meio;
  }
  return false;
}

}  // namespace coupon

using namespace coupon;

extern "C" {

COUPON_objeto* COUPON_cria(COUPON_objeto* h) {
  if (h != nullptr) *h = COUPON_objeto{};
  return h;
}

int COUPON_destroi(COUPON_objeto* h) {
  if (h == nullptr) return 0;
  // A state of another size tag is another build's: freed, not read.
  if (COUPON_estado* e = preparado(h)) fecha_arquivos(e);
  std::free(h->estado);
  *h = COUPON_objeto{};
  return 0;
}

int COUPON_tipo_suportado(int tipo) { return promocao(tipo) || (kComReceita && tipo == kTipoReceita) ? 1 : 0; }

int COUPON_inicializou(COUPON_objeto* h, int tipo) {
  if (h == nullptr) return 0;
  if (!COUPON_tipo_suportado(tipo)) {
    COUPON_destroi(h);
    return 0;
  }
  if (h->estado != nullptr && h->tamanho != kTamanhoEstado) COUPON_destroi(h);
  if (h->estado != nullptr) {
    // Has to come before the memset below, which would wipe the only pointers to the open files
    // and the recipe's code array. The state block itself is reused.
    fecha_arquivos(h->estado);
  } else {
    h->tamanho = kTamanhoEstado;
    h->estado = static_cast<COUPON_estado*>(std::malloc(kTamanhoEstado));
    if (h->estado == nullptr) return 0;
  }
  COUPON_estado* e = h->estado;
  std::memset(static_cast<void*>(e), 0, kTamanhoEstado);
  e->tipo = tipo;
  for (int i = 0; i < 8; ++i) e->coringa.b[i] = static_cast<unsigned char>(kCoringa >> (8 * i));
#ifndef YV_COUPON_LEVE
  if (tipo == kTipoReceita) {
    e->receita.codigos = static_cast<uint64_t*>(std::calloc(kCapacidadeReceita, sizeof(uint64_t)));
    if (e->receita.codigos == nullptr) return 0;
    e->receita.capacidade = kCapacidadeReceita;
    abre_lista(e, kListaP, "RECEIT0P.CFG");
    return e->listas[kListaP].arquivo != nullptr ? 1 : 0;
  }
#endif
  abre_lista_promocao(e, kListaP);
  // Only list P is required. The state stays allocated after this failure, but COUPON_aplicou
  // refuses to run without that list.
  if (e->listas[kListaP].arquivo == nullptr) return 0;
  // These lists are optional: one that fails to open simply contains no code.
  for (int l = kListaP + 1; l < kListas; ++l) abre_lista_promocao(e, static_cast<Lista>(l));
  return 1;
}

int COUPON_guarda_cliente(COUPON_objeto* h, const char* cliente) {
  COUPON_estado* e = preparado(h);
  if (e == nullptr) return 0;
  yv::copy_text(e->cliente, sizeof e->cliente, cliente);
  return 1;
}

int COUPON_tipo_venda(COUPON_objeto* h, int tipo) {
  COUPON_estado* e = preparado(h);
  if (e == nullptr) return 0;
  e->tipo_venda = tipo < 0 ? 0 : tipo;
  return 1;
}

int COUPON_item_entra(COUPON_objeto* h, int, int, const char* codigo, void*, void*) {
  COUPON_estado* e = preparado(h);
  if (e == nullptr) return 0;
  // A code that is no number is no product of any list.
  const auto lido = codigo_de(codigo);
  if (!lido) return 0;
  const uint64_t c = *lido;
#ifndef YV_COUPON_LEVE
  if (e->tipo == kTipoReceita) {
    // The code is handed to the recipe before the list is consulted, so products outside list P
    // are passed on too. The answer tells only whether the product is listed.
    receita_acrescenta(e, c);
    return lista_contem(e, kListaP, c) ? 1 : 0;
  }
#endif
  if (!promocao(e->tipo)) return 0;
#ifdef YV_COUPON_LEVE
  if (lista_contem(e, kListaN, c)) return 0;
#endif
  if (!lista_contem(e, kListaP, c) || lista_contem(e, kListaE, c)) return 0;
  // Reached only by items that take part, and counted once per call: offering the same special
  // product twice adds 2.
  if (lista_contem(e, kListaM, c)) ++e->especiais;
  return 1;
}

int COUPON_aplicou(COUPON_objeto* h, int numero_1, int numero_2, long numero_3, const char* quantidade,
                   const FIXVAL* valor) {
  return yv::guard(0, [&] {
    COUPON_estado* e = preparado(h);
    if (e == nullptr || e->listas[kListaP].arquivo == nullptr) return 0;
#ifndef YV_COUPON_LEVE
    if (e->tipo == kTipoReceita) {
      const int r = receita_aplica(e, quantidade, valor);
      // Of the recipe's results, 2 is success and 1 a failure with a line to log. Any other
      // answers 0 without marking a line.
      if (r == 1) e->linha_pendente = 1;
      return r == 2 ? 1 : 0;
    }
#endif
    if (!promocao(e->tipo)) return 0;
    return aplica_promocao(e, numero_1, numero_2, numero_3, quantidade, valor);
  });
}

int COUPON_tem_sugestao(COUPON_objeto* h, const char* quantidade, const FIXVAL* valor) {
  return COUPON_col_tem_sugestao(h, 40, quantidade, valor);
}

int COUPON_col_tem_sugestao(COUPON_objeto* h, int colunas, const char* quantidade, const FIXVAL* valor) {
  return yv::guard(0, [&] {
    COUPON_estado* e = preparado(h);
    if (e == nullptr || !promocao(e->tipo)) return 0;
    return sugestao(e, colunas, quantidade, valor);
  });
}

int COUPON_ajusta_texto(COUPON_objeto* h, int colunas) {
  COUPON_estado* e = preparado(h);
  if (e == nullptr) return 0;
  char* t = e->texto;
  const long n = static_cast<long>(yv::bounded_len(t, sizeof e->texto - 1));
  long s = 0;
  int c = 0;
  // Here s is the start of the current line and c the number of lines finished. "abc def" at 5
  // columns overflows at the 'e', the blank at 3 becomes a line end, s moves to 4, and the final
  // count is 2.
  for (long i = 0; i < n; ++i) {
    if (t[i] == '\n') {
      s = i + 1;
      ++c;
      continue;
    }
    if (i - s < colunas) continue;
    long j = i - 1;
    while (j > s && t[j] != ' ') --j;
    if (j > s) {
      t[j] = '\n';
      s = j + 1;
      ++c;
      i = j;  // the characters after the new line end are measured again
    } else {
      // A word wider than the line has no blank to replace. The text stays as it is, and only the
      // count and the measuring point move on.
      s = i;
      ++c;
    }
  }
  // Counts the last, unfinished line. A text ending in a line end has none left, so nothing is
  // added.
  if (s < n) ++c;
  e->linhas = c;
  return c;
}

char* COUPON_aponta_texto(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->texto : nullptr;
}

char* COUPON_aponta_especifico(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->especifico : nullptr;
}

char* COUPON_aponta_regmov(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->regmov : nullptr;
}

char* COUPON_qr_aponta_qrcode(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->qr.qrcode : nullptr;
}

char* COUPON_qr_aponta_texto_antes(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->qr.texto_antes : nullptr;
}

char* COUPON_qr_aponta_texto_depois(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->qr.texto_depois : nullptr;
}

char* COUPON_qr_aponta_texto_confirmacao(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->qr.texto_confirmacao : nullptr;
}

int COUPON_pega_parametro(COUPON_objeto* h, unsigned int codigo) {
  COUPON_estado* e = preparado(h);
  // Answered before the handle is checked, so code 1 gives 1 even for a null or unprepared handle.
  if (codigo == 1) return 1;
  if (e == nullptr) return 0;
  const Qrcode& q = e->qr;
  switch (codigo) {
    case 2: return promocao(e->tipo) ? 1 : 0;
    case 3: return q.timeout;
    case 4: return q.ativa_impressao;
    case 5: return q.ativa_exibicao;
    case 6: return q.desativa_exibicao_texto;
    case 7: return q.confirmacao_pdv;
    case 8: return q.confirmacao_self;
    case 9: return q.confirmacao_gpos;
    case 10: return q.pode_reiniciar_timeout;
    case 11: return q.exibe_botao_continuar;
    default: return 0;
  }
}

int COUPON_pega_resultado(COUPON_objeto* h) {
  COUPON_estado* e = preparado(h);
  return e != nullptr ? e->resultado : 0;
}

int COUPON_pega_linha_a_logar(COUPON_objeto* h, char* destino, int n) {
  // The destination holds n + 1 bytes: a negative n leaves no room at all.
  if (destino == nullptr || n < 0) return 0;
  COUPON_estado* e = preparado(h);
  if (e == nullptr || !e->linha_pendente) {
    destino[0] = '\0';
    return 0;
  }
  // Copies up to the smaller of n and the text buffer's capacity, so a large n never reads past
  // the state's text.
  const std::size_t k = yv::bounded_len(e->texto, static_cast<std::size_t>(n) < sizeof e->texto - 1
                                                      ? static_cast<std::size_t>(n)
                                                      : sizeof e->texto - 1);
  std::memcpy(destino, e->texto, k);
  destino[k] = '\0';
  // The last byte is terminated as well as the end of the copy; bytes between the two keep what
  // they held. The pending flag is not cleared, so a repeated call can deliver the line again.
  destino[n] = '\0';
  return 1;
}

}  // extern "C"

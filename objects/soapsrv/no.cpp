// Element trees: YNo with its paths, writer, Map rebuild and typed accessors, the day numbers, and the helpers every source of the library shares.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "dict.h"
#include "int64.h"
#include "obj_threads.h"
#include "rtclock.h"
#include "soapsrv_interno.hpp"
#include "soapsrv_no.h"
#include "yv_number.hpp"

namespace {

// Keeps XML elements as nodes that own their name, text, prefix, attributes and a vector of
// children, with a plain back pointer to the parent. Values are held as text, so conversion and
// its refusals happen in the typed accessors. A path setter builds a new chain with
// YNo_criaDescendente and gives the last node to the matching Val function; a path getter finds
// its node with YNo_getFilhoUnico, which throws when it is missing. YNo_leDe takes over a parsed
// tree, YNo_corrigeMaps reshapes it if called afterwards, and YNo_gravaEm and YNo_gravaConteudo
// call each other to write it.
definicaoRtti g_YExcSoap = {YExc_rtti, "YExcSoap", 0, nullptr, nullptr};

// Runs when a node is released. It first leaves its parent's vector, so the parent keeps no
// pointer to a dead node. The children's pai is cleared before their vector goes: otherwise each
// child would call YNo_removeFilho on a parent that is itself being destroyed.
void destroi_no(void* eu) {
  auto* n = static_cast<YNo*>(eu);
  if (n->pai != nullptr) YNo_removeFilho(n->pai, n);
  n->pai = nullptr;
  if (n->filhos != nullptr) {
    YVetor* v = &n->filhos->vetor;
    for (uint64_t i = 0; i < v->tam; ++i) static_cast<YNo*>(v->itens[i])->pai = nullptr;
    YVetorQueDestroi* filhos = n->filhos;
    // The field is emptied before the release, so nothing reached from the children's destruction
    // can find the vector through this node.
    n->filhos = nullptr;
    YOB_SOLTA(filhos);
  }
  YDIC_destroi(n->atributos);
  n->atributos = nullptr;
  YOB_LIBERA(n->nome);
  YOB_LIBERA(n->valor);
  YOB_LIBERA(n->prefixo);
  n->nome = n->valor = n->prefixo = nullptr;
}

definicaoRtti g_YNo = {YOb_rtti, "YNo", sizeof(YNo), nullptr, destroi_no};

// Null node and missing vector both count as 0, which lets loops run over any node without a check
// of their own.
uint64_t n_filhos(const YNo* n) { return n != nullptr && n->filhos != nullptr ? n->filhos->vetor.tam : 0; }
// No check here: the caller must have i below n_filhos(n), which also proves that the vector
// exists.
YNo* filho(const YNo* n, uint64_t i) { return static_cast<YNo*>(n->filhos->vetor.itens[i]); }

// Takes a length because a path segment ends at '/' and not at a terminator: in "a/b" the first
// segment is the one byte "a". The lengths are compared first, so "ab" does not match "a".
bool nome_igual(const YNo* n, const char* nome, size_t tam) {
  return n->nome != nullptr && std::strlen(n->nome) == tam && std::memcmp(n->nome, nome, tam) == 0;
}

// A new last child of pai named by the first tam bytes of nome; released
// again when it cannot be attached.
YNo* novo_filho(YNo* pai, const char* nome, size_t tam) {
  // Both are assigned inside the try block and read after it, also when a throw leaves it;
  // volatile keeps the assigned values readable there.
  YNo* volatile novo = nullptr;
  char* volatile copia = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YNo**>(&novo), YNo_rtti);
    // The segment is copied because YNo_setNome needs terminated text. That function makes its own
    // copy, so this one is freed below.
    copia = YduplicaStringTam(nome, tam);
    YNo_setNome(novo, copia);
    YNo_acrescentaFilho(pai, novo);
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    YOB_SOLTA(novo);
    novo = nullptr;
    YContextoTry_rethrow();
  }
  YOB_LIBERA(copia);
  YContextoTry_finaliza(&t);
  return novo;
}

// Turns a null element or null text into "", since the callers build a string_view, compare or
// index the result, none of which may start from a null pointer.
const char* texto_de(YNo* elemento) {
  return elemento != nullptr && elemento->valor != nullptr ? elemento->valor : "";
}

// The texts come from the client: a number is read whole and within its
// type, or the call is refused (a Fault), never read as another number. An
// element without text (or blanks only) is 0, as it always was.
template <class T>
T numero_do_elemento(YNo* elemento, const char* recusa) {
  const std::string_view texto = texto_de(elemento);
  if (texto.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) return 0;
  std::optional<T> v;
  if constexpr (std::is_floating_point_v<T>)
    v = yv::double_value(texto);
  else
    v = yv::number_as<T>(texto);
  // An empty optional means that the text is not one whole number of type T: "42abc" and, for int,
  // "2147483648" both end here, with the message chosen by the caller.
  if (!v) YSOAP_THROW(recusa);
  return *v;
}

// Returns the element so that setters can be chained or their node kept. A null element passes
// through: YNo_setValor ignores it and null comes back.
YNo* poe_texto(YNo* elemento, const char* texto) {
  YNo_setValor(elemento, texto);
  return elemento;
}

// Declared apart from its definition because GCC does not take the attribute on the definition.
// With it, the compiler checks the arguments from the third on against the format.
YNo* poe_formatado(YNo* elemento, const char* formato, ...) __attribute__((format(printf, 2, 3)));
YNo* poe_formatado(YNo* elemento, const char* formato, ...) {
  // The longest text written here is "%f" of the largest double: 317 bytes.
  char texto[400];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  return poe_texto(elemento, texto);
}

// The date-time text read in step with its pattern, in struct tm form
// (year since 1900, month 0-11); fields the text does not reach stay 0.
struct tm le_data_hora(const char* texto) {
  // Walked index by index with the text, so a shorter text is accepted and simply stops early:
  // "2020-05-17" leaves the hour, minute and second at 0.
  static const char padrao[] = "CCYY-MM-DDThh:mm:ss";
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
  for (size_t i = 0; texto[i] != '\0'; ++i) {
    // The pattern has 19 characters; a 20th, such as a final 'Z', is refused here before padrao is
    // read past its end.
    if (i >= sizeof padrao - 1) YSOAP_THROW("DateTime inv\xE1lido.");
    // Another character taken as a digit would read as another date.
    const bool posicao_de_digito = std::strchr("CYMDhms", padrao[i]) != nullptr;
    if (posicao_de_digito && (texto[i] < '0' || texto[i] > '9')) YSOAP_THROW("DateTime inv\xE1lido.");
    // Computed for separators too, where it is meaningless; the default case compares the
    // character and does not use it.
    int d = texto[i] - '0';
    switch (padrao[i]) {
      case 'C':
      case 'Y': ano = ano * 10 + d; break;
      case 'M': mes = mes * 10 + d; break;
      case 'D': dia = dia * 10 + d; break;
      case 'h': hora = hora * 10 + d; break;
      case 'm': minuto = minuto * 10 + d; break;
      case 's': segundo = segundo * 10 + d; break;
      default:
        if (texto[i] != padrao[i]) YSOAP_THROW("DateTime inv\xE1lido.");
    }
  }
  struct tm tm = {};
  tm.tm_year = ano > 1899 ? ano - 1900 : ano;
  // A text that ends before the month gives -1 here, which tm_to_yuliano carries back into the
  // previous year.
  tm.tm_mon = mes - 1;
  tm.tm_mday = dia;
  tm.tm_hour = hora;
  tm.tm_min = minuto;
  tm.tm_sec = segundo;
  return tm;
}

struct tm local(time_t quando) {
  struct tm tm = {};
  if (RTCLOCK_localtime(&quando, &tm) == nullptr) YSOAP_THROW("DateTime inv\xE1lido.");
  return tm;
}

// Days before each month in a common year, indexed by the 0-11 month of struct tm.
constexpr long k_antes_do_mes[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The leap day moves the start of March and later months only: month 2 starts at day 59, or at 60
// in a leap year. mes must be within 0-11.
long inicio_do_mes(int mes, bool bissexto) { return k_antes_do_mes[mes] + (bissexto && mes >= 2 ? 1 : 0); }

}  // namespace

namespace soapsrv {

// The copy is made before the old text is freed, so texto may point into the field being replaced,
// and a throw while copying leaves the field as it was.
void troca_texto(char** campo, const char* texto) {
  char* novo = YduplicaString(texto);
  YOB_LIBERA(*campo);
  *campo = novo;
}

// Two nulls are equal and a null differs from any text, "" included; strcmp is reached only with
// two real strings.
bool iguais(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Formats twice: the first pass only measures, the second writes into a block of exactly that
// length plus the terminator. The caller owns the returned text.
char* formata(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  int n = std::vsnprintf(nullptr, 0, formato, args);
  va_end(args);
  if (n < 0) YOB_THROW(YExc_rtti, "Falha formatando texto.");
  char* texto = static_cast<char*>(YOB_ALOCA(static_cast<size_t>(n) + 1));
  // The first vsnprintf used up the argument list, so it has to be started again before the second
  // pass.
  va_start(args, formato);
  std::vsnprintf(texto, static_cast<size_t>(n) + 1, formato, args);
  va_end(args);
  return texto;
}

YStream* novo_stream() {
  YStream* s = nullptr;
  YOB_NOVO(&s, YStream_rtti);
  return s;
}

// Escapes only the three markup characters and leaves quotes alone, so the result suits element
// content but not a quoted attribute value. Null writes nothing.
void poe_escapando_marcacao(YStream* s, const char* texto) {
  if (texto == nullptr) return;
  for (const char* p = texto; *p != '\0'; ++p) {
    switch (*p) {
      case '<': YStream_puts(s, "&lt;"); break;
      case '>': YStream_puts(s, "&gt;"); break;
      case '&': YStream_puts(s, "&amp;"); break;
      // Through unsigned char, so that bytes above 0x7F, such as accented letters, do not become
      // negative numbers.
      default: YStream_put(s, static_cast<unsigned char>(*p));
    }
  }
}

// Throws where YDIC_constroi returns null, so callers can use the result without a check.
YDIC* novo_dicionario(unsigned int opcoes) {
  YDIC* d = YDIC_constroi();
  if (d == nullptr) YOB_THROW(YExc_rtti, "Falha alocando mem\xF3ria.");
  YDIC_muda_opcoes(d, opcoes);
  return d;
}

}  // namespace soapsrv

extern "C" {

const definicaoRtti* YExcSoap_rtti(void) { return &g_YExcSoap; }
const definicaoRtti* YNo_rtti(void) { return &g_YNo; }

// ---- Tree ----

const char* YNo_getNome(YNo* no) { return no != nullptr ? no->nome : nullptr; }

// Keeps what follows the first ':', so "ns:f" is stored as "f". The part before it is dropped and
// not put in prefixo, which has its own setter.
void YNo_setNome(YNo* no, const char* nome) {
  if (no == nullptr) return;
  const char* dois_pontos = nome != nullptr ? std::strchr(nome, ':') : nullptr;
  soapsrv::troca_texto(&no->nome, dois_pontos != nullptr ? dois_pontos + 1 : nome);
}

const char* YNo_getValor(YNo* no) { return no != nullptr ? no->valor : nullptr; }

void YNo_setValor(YNo* no, const char* valor) {
  if (no != nullptr) soapsrv::troca_texto(&no->valor, valor);
}

YNo* YNo_getPai(YNo* no) { return no != nullptr ? no->pai : nullptr; }

// Changes the back pointer and leaves the former parent, but does not enter the node in the new
// parent's vector; YNo_acrescentaFilho does both. The removal comes first because it clears pai.
void YNo_setPai(YNo* no, YNo* pai) {
  if (no == nullptr) return;
  if (no->pai != nullptr) YNo_removeFilho(no->pai, no);
  no->pai = pai;
}

void YNo_acrescentaFilho(YNo* no, YNo* filho) {
  if (no == nullptr || filho == nullptr) return;
  // A node under itself would be released (and written) without end.
  for (YNo* a = no; a != nullptr; a = a->pai)
    if (a == filho) YSOAP_THROW("N\xF3 acrescentado abaixo de si mesmo.");
  // Created on the first child and kept when emptied. The writer depends on this: without a vector
  // or a text a node is "<r/>", with an empty vector "<r></r>".
  if (no->filhos == nullptr) YOB_NOVO(&no->filhos, YVetorQueDestroi_rtti);
  // Appended before it leaves its former parent: a failure changes nothing.
  YVetor_poe(&no->filhos->vetor, filho);
  // Also takes the child out of its former parent, so appending a node that already has one moves
  // it.
  YNo_setPai(filho, no);
}

// Detaches without releasing: on a return of 1 the caller holds the child and must attach or
// release it. 0 means that it was not among the children.
int YNo_removeFilho(YNo* no, YNo* filho) {
  if (no == nullptr || no->filhos == nullptr || filho == nullptr) return 0;
  if (!YVetor_remove(&no->filhos->vetor, filho)) return 0;
  // A child that outlives its former parent must not point back at it.
  if (filho->pai == no) filho->pai = nullptr;
  return 1;
}

// Tells whether a children vector exists, not whether it holds anything: it stays 1 after the last
// child is removed.
int YNo_temFilho(YNo* no) { return no != nullptr && no->filhos != nullptr ? 1 : 0; }

// The vector is the node's own, handed out without a copy; null when no child was ever added.
YVetor* YNo_getFilhos(YNo* no) { return no != nullptr && no->filhos != nullptr ? &no->filhos->vetor : nullptr; }

YNo* YNo_getFilho(YNo* no, const char* nome, int indice) {
  if (nome == nullptr || indice < 0) return nullptr;
  int vistos = 0;
  for (uint64_t i = 0; i < n_filhos(no); ++i) {
    YNo* f = filho(no, i);
    // The counter moves only on a name match, as && stops before it otherwise. With children a, b,
    // a, index 1 of "a" is the third child.
    if (soapsrv::iguais(f->nome, nome) && vistos++ == indice) return f;
  }
  return nullptr;
}

const char* YNo_getAtributo(YNo* no, const char* chave) {
  if (no == nullptr || no->atributos == nullptr || chave == nullptr) return nullptr;
  return YDIC_recupera(no->atributos, chave);
}

// A null valor removes the attribute, and does not create a dictionary just to do so. The
// dictionary is made with the first real value.
void YNo_setAtributo(YNo* no, const char* chave, const char* valor) {
  if (no == nullptr || chave == nullptr) return;
  if (valor == nullptr) {
    if (no->atributos != nullptr) YDIC_remove(no->atributos, chave);
    return;
  }
  if (no->atributos == nullptr) no->atributos = soapsrv::novo_dicionario(0);
  YDIC_guarda(no->atributos, chave, valor);
}

void YNo_setPrefixo(YNo* no, const char* prefixo) {
  if (no != nullptr) soapsrv::troca_texto(&no->prefixo, prefixo);
}

// The nearest prefix going up from the node wins, so one set on an ancestor serves the whole
// subtree until a descendant sets its own.
const char* YNo_getPrefixo(YNo* no) {
  for (YNo* n = no; n != nullptr; n = n->pai)
    if (n->prefixo != nullptr) return n->prefixo;
  return nullptr;
}

// Takes the first matching child at each level and never goes back: if the first "a" has no "b",
// "a/b" gives null even when a second "a" has one. An empty or null path gives no itself.
YNo* YNo_procuraDescendente(YNo* no, const char* caminho) {
  YNo* atual = no;
  const char* p = caminho;
  while (atual != nullptr && p != nullptr && *p != '\0') {
    const char* barra = std::strchr(p, '/');
    size_t tam = barra != nullptr ? static_cast<size_t>(barra - p) : std::strlen(p);
    YNo* achado = nullptr;
    for (uint64_t i = 0; i < n_filhos(atual) && achado == nullptr; ++i)
      if (nome_igual(filho(atual, i), p, tam)) achado = filho(atual, i);
    atual = achado;
    // After the last segment p becomes null and ends the loop; a path ending in '/' stops on the
    // terminator, so "a/" finds the same node as "a".
    p = barra != nullptr ? barra + 1 : nullptr;
  }
  return atual;
}

// Never reuses a node: each segment is a new last child, so setting "a/b" twice gives two "a"
// elements. To add to an existing one, find it first and use a path relative to it.
YNo* YNo_criaDescendente(YNo* no, const char* caminho) {
  YNo* atual = no;
  const char* p = caminho;
  while (atual != nullptr && p != nullptr && *p != '\0') {
    const char* barra = std::strchr(p, '/');
    size_t tam = barra != nullptr ? static_cast<size_t>(barra - p) : std::strlen(p);
    atual = novo_filho(atual, p, tam);
    p = barra != nullptr ? barra + 1 : nullptr;
  }
  return atual;
}

YNo* YNo_getFilhoUnico(YNo* no, const char* caminho) {
  YNo* achado = YNo_procuraDescendente(no, caminho);
  if (achado == nullptr) {
    // This text goes in front of the next message thrown: a missing "x/y" reports "Tag procurada:
    // x/y. Faltou tag."
    YContextoTry_printf("Tag procurada: %s. ", caminho != nullptr ? caminho : "");
    YSOAP_THROW("Faltou tag.");
  }
  return achado;
}

// ---- Writing and reading ----

void YNo_gravaEm(YNo* no, YStream* s) {
  if (no == nullptr || s == nullptr) return;
  // A nameless node is a bare container: its content is written without tags, and its own
  // attributes are not written.
  if (no->nome == nullptr) {
    YNo_gravaConteudo(no, s);
    return;
  }
  // Looked up once and used for both tags, so the opening and closing names agree.
  const char* prefixo = YNo_getPrefixo(no);
  YStream_put(s, '<');
  if (prefixo != nullptr) YStream_printf(s, "%s:", prefixo);
  YStream_puts(s, no->nome);
  if (no->atributos != nullptr) {
    // Attributes come out in the dictionary's order, not the order in which they were set, and
    // their names get no prefix.
    for (YDIC_IT* it = YDIC_inicio(no->atributos); it != YDIC_fim(no->atributos); YDIC_IT_anda(&it)) {
      YStream_printf(s, " %s=\"", YDIC_IT_getChave(it));
      YStream_putHtmlString(s, YDIC_IT_getValor(it));
      YStream_put(s, '"');
    }
  }
  if (no->filhos == nullptr && no->valor == nullptr) {
    YStream_puts(s, "/>");
    return;
  }
  YStream_put(s, '>');
  YNo_gravaConteudo(no, s);
  YStream_puts(s, "</");
  if (prefixo != nullptr) YStream_printf(s, "%s:", prefixo);
  YStream_puts(s, no->nome);
  YStream_put(s, '>');
}

void YNo_gravaConteudo(YNo* no, YStream* s) {
  if (no == nullptr || s == nullptr) return;
  // Children go before the node's own text, whatever their order was in a parsed message.
  for (uint64_t i = 0; i < n_filhos(no); ++i) YNo_gravaEm(filho(no, i), s);
  YStream_putHtmlString(s, no->valor);
}

// Parses into a separate tree and moves its members into no at the end, so a parse that throws
// leaves no untouched.
void YNo_leDe(YNo* no, YStream* s) {
  if (no == nullptr) return;
  YSoapParser* volatile parser = nullptr;
  YNo* volatile lido = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YSoapParser**>(&parser), YSoapParser_rtti);
    YSoapParser_leNo(parser, const_cast<YNo**>(&lido), s);
    if (lido == nullptr) YSOAP_THROW("Mensagem SOAP mal formada.");
    YNo* r = lido;
    no->nome = r->nome;
    no->valor = r->valor;
    no->atributos = r->atributos;
    no->prefixo = r->prefixo;
    no->filhos = r->filhos;
    // The parsed root gives up what was moved; otherwise its release below would free the texts
    // and children that no now holds.
    r->nome = r->valor = r->prefixo = nullptr;
    r->atributos = nullptr;
    r->filhos = nullptr;
    // The moved children still point at the parsed root, which is about to be released.
    for (uint64_t i = 0; i < n_filhos(no); ++i) filho(no, i)->pai = no;
    no->pai = nullptr;
  }
  YContextoTry_voltaContexto(&t);
  // Reached with or without a throw; an exception raised in the block goes on from
  // YContextoTry_finaliza, after both releases.
  YOB_SOLTA(lido);
  YOB_SOLTA(parser);
  YContextoTry_finaliza(&t);
}

void YNo_corrigeMaps(YNo* no) {
  if (no == nullptr) return;
  // Deepest first, so a Map inside a value is already rebuilt when its children are moved into an
  // entry.
  for (uint64_t i = 0; i < n_filhos(no); ++i) YNo_corrigeMaps(filho(no, i));
  const char* tipo = YNo_getAtributo(no, "type");
  const char* dois_pontos = tipo != nullptr ? std::strchr(tipo, ':') : nullptr;
  // The prefix may be anything but the colon is required: "x:Map" is rebuilt, a plain "Map" is
  // not.
  if (dois_pontos == nullptr || std::strcmp(dois_pontos + 1, "Map") != 0) return;
  // The entries are built aside and take the items' place at the end; a
  // failure on the way releases them and leaves the items.
  YVetorQueDestroi* volatile novos = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YVetorQueDestroi**>(&novos), YVetorQueDestroi_rtti);
    YVetor* v = &novos->vetor;
    for (uint64_t i = 0; i < n_filhos(no); ++i) {
      YNo* item = filho(no, i);
      // Throws when the item has no "key". The text still belongs to the item, so it is copied
      // below, before the items are released.
      const char* chave = YNo_getString(item, "key");
      // An empty slot goes in first and the entry is created in it, so the vector holds the entry
      // from the start and a later throw cannot lose it.
      YVetor_poe(v, nullptr);
      YNo** lugar = reinterpret_cast<YNo**>(&v->itens[v->tam - 1]);
      YOB_NOVO(lugar, YNo_rtti);
      YNo* entrada = *lugar;
      // Not YNo_setNome, which would cut a key at its first ':'.
      soapsrv::troca_texto(&entrada->nome, chave);
      YNo* valor = YNo_getFilho(item, "value", 0);
      // An item without "value" becomes an entry without text, written as "<vazio/>" for the key
      // "vazio".
      if (valor == nullptr) continue;
      // When the value has a children vector, its children are moved and its own text is not. Each
      // move shortens that vector, which is why the loop keeps taking index 0.
      if (valor->filhos != nullptr) {
        while (n_filhos(valor) > 0) YNo_acrescentaFilho(entrada, filho(valor, 0));
      } else {
        YNo_setValor(entrada, valor->valor);
      }
    }
    YVetorQueDestroi* itens = no->filhos;
    no->filhos = nullptr;
    for (uint64_t i = 0; itens != nullptr && i < itens->vetor.tam; ++i)
      static_cast<YNo*>(itens->vetor.itens[i])->pai = nullptr;
    YOB_SOLTA(itens);
    no->filhos = novos;
    // The node owns the vector now; without this the release below would destroy the entries just
    // installed.
    novos = nullptr;
    for (uint64_t i = 0; i < n_filhos(no); ++i) filho(no, i)->pai = no;
    // Without its type the node is no longer taken for a Map, so a second call leaves the rebuilt
    // entries alone.
    YNo_setAtributo(no, "type", nullptr);
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(novos);
  YContextoTry_finaliza(&t);
}

// ---- Typed accessors ----

#define YNO_GET(T, R) \
  R YNo_get##T(YNo* no, const char* caminho) { return YNo_get##T##Val(YNo_getFilhoUnico(no, caminho)); }
// Each path setter appends a new chain, so a second call on the same path adds an element and does
// not change the first, which is the one getters find.
#define YNO_SET(T, A)                                              \
  YNo* YNo_set##T(YNo* no, const char* caminho, A valor) {         \
    return YNo_set##T##Val(YNo_criaDescendente(no, caminho), valor); \
  }

const char* YNo_getAnyType(YNo* no, const char* caminho) { return YNo_getFilhoUnico(no, caminho)->valor; }

YNo* YNo_setAnyType(YNo* no, const char* tipo, const char* caminho, const char* texto) {
  return YNo_setAnyTypeVal(YNo_criaDescendente(no, caminho), tipo, texto);
}

// The type name is accepted but not used: no "type" attribute is written.
YNo* YNo_setAnyTypeVal(YNo* elemento, const char*, const char* texto) { return poe_texto(elemento, texto); }

// Gives the node's own text, valid until that text is replaced or the node released. An element
// without text gives null, not "".
const char* YNo_getStringVal(YNo* elemento) { return elemento != nullptr ? elemento->valor : nullptr; }
YNo* YNo_setStringVal(YNo* elemento, const char* texto) { return poe_texto(elemento, texto); }
YNO_GET(String, const char*)
YNO_SET(String, const char*)

YNo* YNo_setDecimalVal(YNo* elemento, const char* texto) { return poe_texto(elemento, texto); }
YNO_SET(Decimal, const char*)

int YNo_getBooleanVal(YNo* elemento) {
  // Letter case does not matter, but an element without text is refused here, while the number
  // getters read it as 0.
  const char* texto = texto_de(elemento);
  if (strcasecmp(texto, "true") == 0) return 1;
  if (strcasecmp(texto, "false") == 0) return 0;
  YSOAP_THROW("valor desconhecido para boolean.");
}
YNo* YNo_setBooleanVal(YNo* elemento, int valor) { return poe_texto(elemento, valor ? "true" : "false"); }
YNO_GET(Boolean, int)
YNO_SET(Boolean, int)

int YNo_getIntVal(YNo* elemento) { return numero_do_elemento<int>(elemento, "valor inv\xE1lido para int."); }
YNo* YNo_setIntVal(YNo* elemento, int valor) { return poe_formatado(elemento, "%d", valor); }
YNO_GET(Int, int)
YNO_SET(Int, int)

int YNo_getUnsignedByteVal(YNo* elemento) { return YNo_getIntVal(elemento); }
// Keeps the low 8 bits, so 300 is written as 44. The getter goes through int and does not narrow.
YNo* YNo_setUnsignedByteVal(YNo* elemento, int valor) { return poe_formatado(elemento, "%d", valor & 0xFF); }
YNO_GET(UnsignedByte, int)
YNO_SET(UnsignedByte, int)

int YNo_getShortVal(YNo* elemento) { return YNo_getIntVal(elemento); }
YNo* YNo_setShortVal(YNo* elemento, int valor) {
  return poe_formatado(elemento, "%d", static_cast<int>(static_cast<int16_t>(valor)));
}
YNO_GET(Short, int)
YNO_SET(Short, int)

int YNo_getUnsignedShortVal(YNo* elemento) { return YNo_getIntVal(elemento); }
YNo* YNo_setUnsignedShortVal(YNo* elemento, int valor) { return poe_formatado(elemento, "%d", valor & 0xFFFF); }
YNO_GET(UnsignedShort, int)
YNO_SET(UnsignedShort, int)

int YNo_getIntegerVal(YNo* elemento) { return YNo_getIntVal(elemento); }
YNo* YNo_setIntegerVal(YNo* elemento, int valor) { return YNo_setIntVal(elemento, valor); }
YNO_GET(Integer, int)
YNO_SET(Integer, int)

long YNo_getLongVal(YNo* elemento) { return YNo_getIntVal(elemento); }
YNo* YNo_setLongVal(YNo* elemento, long valor) {
  // Keeps the low 32 bits where long is wider, so the text written is one that YNo_getLongVal,
  // which reads an int, accepts.
  return YNo_setIntVal(elemento, static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(valor))));
}
YNO_GET(Long, long)
YNO_SET(Long, long)

int64_t YNo_getInt64Val(YNo* elemento) { return numero_do_elemento<int64_t>(elemento, "valor inv\xE1lido para long."); }
YNo* YNo_setInt64Val(YNo* elemento, int64_t valor) {
  // The longest value, "-9223372036854775808", takes 20 characters and the terminator.
  char texto[24];
  return poe_texto(elemento, y64toa(valor, texto));
}
YNO_GET(Int64, int64_t)
YNO_SET(Int64, int64_t)

double YNo_getDoubleVal(YNo* elemento) { return numero_do_elemento<double>(elemento, "valor inv\xE1lido para double."); }
// Six decimals at most: 1.5 becomes "1.500000" and anything finer is rounded away.
YNo* YNo_setDoubleVal(YNo* elemento, double valor) { return poe_formatado(elemento, "%f", valor); }
YNO_GET(Double, double)
YNO_SET(Double, double)

float YNo_getFloatVal(YNo* elemento) {
  const double v = YNo_getDoubleVal(elemento);
  // A finite double past float's range has no float to become.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
    YSOAP_THROW("valor inv\xE1lido para float.");
  return static_cast<float>(v);
}
YNo* YNo_setFloatVal(YNo* elemento, float valor) { return YNo_setDoubleVal(elemento, valor); }
YNO_GET(Float, float)
YNO_SET(Float, float)

long YNo_getDateZVal(YNo* elemento) {
  // A time of day in the text is checked but does not count. An element without text gives tm_year
  // 0 and tm_mon -1, which tm_to_yuliano answers with 0.
  struct tm tm = le_data_hora(texto_de(elemento));
  return tm_to_yuliano(&tm);
}
YNo* YNo_setDateZVal(YNo* elemento, long dia) {
  struct tm tm;
  yuliano_to_tm(dia, &tm);
  return poe_formatado(elemento, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}
YNO_GET(DateZ, long)
YNO_SET(DateZ, long)

YNo* YNo_setDateVal(YNo* elemento, time_t quando) {
  // Uses the local calendar day of the moment, while the DateZ setter starts from a day number and
  // involves no time zone.
  struct tm tm = local(quando);
  return poe_formatado(elemento, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}
YNO_SET(Date, time_t)

time_t YNo_getDateTimeVal(YNo* elemento) {
  struct tm tm = le_data_hora(texto_de(elemento));
  // The text names no zone: it is taken as local standard time, and a date alone as midnight.
  tm.tm_isdst = 0;
  return std::mktime(&tm);
}
YNo* YNo_setDateTimeVal(YNo* elemento, time_t quando) {
  struct tm tm = local(quando);
  return poe_formatado(elemento, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}
YNO_GET(DateTime, time_t)
YNO_SET(DateTime, time_t)

void* YNo_getPtr(YNo* no, const char* caminho) {
  const char* texto = YNo_getFilhoUnico(no, caminho)->valor;
  // Null and empty text mean no object; any other text goes to YObStrToPtr, which may throw.
  return texto != nullptr && *texto != '\0' ? YObStrToPtr(texto) : nullptr;
}
YNo* YNo_setPtrVal(YNo* elemento, const void* objeto) {
  char texto[64];
  YObPtrToStr(texto, sizeof texto, objeto);
  return poe_texto(elemento, texto);
}
YNO_SET(Ptr, const void*)

// ---- Day numbers ----

void yuliano_to_tm(long dia, struct tm* tm) {
  if (tm == nullptr) return;
  // Day 1 is 1980-01-01, so d counts from 0. Day 1521 gives 1520; one cycle off leaves 59 in 1984,
  // a leap year; February starts at 31, hence 59 - 31 + 1 = 29 February.
  long d = dia - 1;
  long ano = 1980;
  // Whole four-year cycles first: a far day number must not loop per year.
  if (d >= 1461) {
    long ciclos = d / 1461;
    d -= ciclos * 1461;
    ano += ciclos * 4;
  }
  long n;
  do {
    n = ano % 4 == 0 ? 366 : 365;
    d -= n;
    ++ano;
  } while (d >= 0);
  // The loop goes one year too far before it stops; this and the next line take that step back.
  d += n;
  --ano;
  const bool bissexto = ano % 4 == 0;
  int mes = 0;
  // From December down, the first month starting at or before d is the right one; January needs no
  // test, as mes is already 0.
  for (int m = 11; m > 0; --m) {
    if (inicio_do_mes(m, bissexto) <= d) {
      mes = m;
      break;
    }
  }
  std::memset(tm, 0, sizeof *tm);
  tm->tm_mday = static_cast<int>(d - inicio_do_mes(mes, bissexto) + 1);
  tm->tm_mon = mes;
  tm->tm_year = static_cast<int>(ano - 1900);
}

// Inverse of yuliano_to_tm with the same every-fourth-year rule; change one and the other must
// follow. For 2020-12-31, k is 40: 14600 + 10 leap days + 334 + 31 + 1 = 14976.
long tm_to_yuliano(const struct tm* tm) {
  if (tm == nullptr) return 0;
  // A month outside 0-11 (a remote date text "2020-13-01") counts on into
  // the neighbouring years rather than reading outside the month table.
  long ano = tm->tm_year + tm->tm_mon / 12;
  long mes = tm->tm_mon % 12;
  // C++ division rounds toward zero, so month -1 leaves a remainder of -1; it becomes December of
  // the year before.
  if (mes < 0) {
    mes += 12;
    --ano;
  }
  long k = ano - 80;
  // Dates before 1980 have no day number and all give 0.
  if (k < 0) return 0;
  long dias = 365 * k;
  // Leap days of the years already past, counting 1980 itself: k = 1 to 4 gives 1, k = 5 gives 2.
  // The current year's own leap day is added below, from March on.
  if (k > 0) dias += (k - 1) / 4 + 1;
  dias += k_antes_do_mes[mes] + tm->tm_mday;
  if (k % 4 == 0 && mes >= 2) ++dias;
  return dias;
}

}  // extern "C"

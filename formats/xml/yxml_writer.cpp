// The XML writer of the handle: a libxml2 text writer building the handle's
// document element by element, and whole records through field tables.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "yv_boundary.hpp"
#include "yxml_internal.hpp"

using namespace yv::yxml;
// libxml2's writer prints its failures (a text that is not UTF-8 among
// them) on the error output; this library logs nothing, so every call that
// writes, or ends a writer, drops them.
using yv::xml::Quiet;

namespace {

// The handle with an open writer, or the common failure code.
int writer_of(YXML** h, xmlTextWriterPtr* w) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  if ((*h)->escritor == nullptr) return YXML_ERRO_SEM_ESCRITOR;
  *w = (*h)->escritor;
  return YXML_OK;
}

int failed(YXML** h, int code) {
  drop_writer(*h);
  return code;
}

// The text as the mode hands it to the writer (which takes UTF-8).
std::string by_mode(const char* t, int mode) {
  std::string s = t != nullptr ? t : "";
  if (mode == 1) {
    for (char& c : s)
      if (!std::isprint(static_cast<unsigned char>(c))) c = ' ';
  } else if (mode == 2) {
    return latin1_to_utf8(s);
  }
  return s;
}

using yv::xml::writer_can_hold;
using yv::xml::writer_local_name;
using yv::xml::writer_name;

// Whether the writer can write the name, with its prefix (null for none;
// an empty one would write ":name") and the namespace URI it declares (null
// for none; an empty one cannot be bound to a prefix). Refused before
// anything is written, the writer stays open with what it was given before.
bool writer_takes(const char* prefix, const char* name, const char* uri) {
  if (prefix != nullptr && (!writer_local_name(prefix) || !writer_local_name(name) ||
                            (uri != nullptr && *uri == '\0')))
    return false;
  return writer_name(name) && (uri == nullptr || writer_can_hold(uri));
}

// The namespace prefixes in scope while a writer builds. libxml2's writer
// takes an element or attribute whose prefix no element declared, and the
// document then holds a name that no namespace-aware reader takes; such a
// name is refused at the call. The root alone may be opened with a prefix
// that its own attributes declare next (prefix "xmlns", as a SOAP envelope
// is written): the prefix is awaited, and the first call that writes
// anything else while it still is refuses the document.
struct Scope {
  std::vector<std::vector<std::string>> declared;  // one list per open element, innermost last
  std::string awaited;

  bool in_scope(std::string_view prefix) const {
    if (prefix.empty() || prefix == "xml") return true;
    for (const auto& element : declared)
      for (const auto& p : element)
        if (p == prefix) return true;
    return false;
  }
};

std::mutex& scopes_mutex() {
  static std::mutex m;
  return m;
}

// One scope per open writer; never destroyed, as a handle may be released
// by an exit handler.
std::map<const void*, Scope>& scopes() {
  static auto* m = new std::map<const void*, Scope>;
  return *m;
}

Scope& scope_of(xmlTextWriterPtr w) {
  std::lock_guard<std::mutex> lock(scopes_mutex());
  return scopes()[w];
}

// The prefix an element or attribute is written with: the prefix given, or
// the one in its name.
std::string_view written_prefix(const char* prefix, const char* name) {
  return prefix != nullptr ? std::string_view(prefix) : yv::xml::name_prefix(name);
}

// The prefix an element declares itself: the one given with its URI.
bool declares_own(const char* prefix, const char* uri) { return prefix != nullptr && uri != nullptr; }

// Whether an element may be written with this prefix where the writer is.
bool element_in_scope(const Scope& s, const char* prefix, const char* name, const char* uri) {
  const std::string_view p = written_prefix(prefix, name);
  if (p == "xmlns") return false;
  return declares_own(prefix, uri) || s.in_scope(p);
}

// The root still awaits its prefix: the document can no longer be one, and
// goes (the scope with it).
int root_awaited(YXML** h, const Scope& s) {
  return s.awaited.empty() ? YXML_OK : failed(h, YXML_ERRO_INICIA_RAIZ);
}

// The text as the mode hands it to the writer, or false when the writer
// cannot hold it: refused before anything is written, the writer stays open
// with what it was given before.
bool writer_text(const char* text, int mode, std::string* out) {
  return yv::guard(false, [&] {
    *out = by_mode(text, mode);
    return writer_can_hold(*out);
  });
}

int write_element(YXML** h, const char* prefix, const char* name, const char* uri, const char* text, int mode,
                  bool ns) {
  Quiet q;
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  if (name == nullptr) return YXML_OK;
  Scope& s = scope_of(w);
  if (int r = root_awaited(h, s); r != YXML_OK) return r;
  std::string t;
  if (!writer_takes(prefix, name, uri) || !element_in_scope(s, prefix, name, uri) || !writer_text(text, mode, &t))
    return YXML_ERRO_ESCREVE_ELEMENTO;
  int r = ns ? xmlTextWriterWriteElementNS(w, prefix != nullptr ? X(prefix) : nullptr, X(name),
                                           uri != nullptr ? X(uri) : nullptr, X(t.c_str()))
             : xmlTextWriterWriteElement(w, X(name), X(t.c_str()));
  return r < 0 ? failed(h, YXML_ERRO_ESCREVE_ELEMENTO) : YXML_OK;
}

int write_binary(YXML** h, const char* prefix, const char* name, const char* uri, const void* value, int n,
                 bool ns) {
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  if (static_cast<unsigned>(n) > 8) return YXML_ERRO_LARGURA;
  BIN8 v{};
  if (value != nullptr) std::memcpy(v.b, value, static_cast<std::size_t>(n));
  char buf[24];
  _8toa(buf, &v);
  return write_element(h, prefix, name, uri, buf, 1, ns);
}

int create(YXML** h, const char* prefix, const char* root, const char* uri, bool ns) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h != nullptr && (*h)->escritor != nullptr) return YXML_OK;
  if (*h != nullptr && (*h)->documento != nullptr) return YXML_ERRO_TEM_DOCUMENTO;
  // Refused before anything is made: the variable stays as it was.
  if (root != nullptr && (!writer_takes(prefix, root, uri) || written_prefix(prefix, root) == "xmlns"))
    return YXML_ERRO_INICIA_RAIZ;
  if (*h == nullptr) {
    *h = static_cast<YXML*>(std::calloc(1, sizeof(YXML)));
    if (*h == nullptr) return YXML_ERRO_MEMORIA;
  }
  YXML* r = *h;
  Quiet q;
  xmlDocPtr doc = nullptr;
  r->escritor = xmlNewTextWriterDoc(&doc, 0);
  r->documento = doc;
  if (r->escritor == nullptr) return failed(h, YXML_ERRO_CRIA_ESCRITOR);
  set_cursors(r, nullptr);
  if (xmlTextWriterStartDocument(r->escritor, nullptr, "ISO-8859-1", nullptr) < 0)
    return failed(h, YXML_ERRO_INICIA_DOC);
  int s = root == nullptr ? -1
          : ns ? xmlTextWriterStartElementNS(r->escritor, prefix != nullptr ? X(prefix) : nullptr, X(root),
                                             uri != nullptr ? X(uri) : nullptr)
               : xmlTextWriterStartElement(r->escritor, X(root));
  if (s < 0) return failed(h, YXML_ERRO_INICIA_RAIZ);
  Scope& scope = scope_of(r->escritor);
  scope.declared.assign(1, {});
  if (declares_own(prefix, uri)) scope.declared.back().emplace_back(prefix);
  else if (!scope.in_scope(written_prefix(prefix, root))) scope.awaited = written_prefix(prefix, root);
  return YXML_OK;
}

int open_element(YXML** h, const char* prefix, const char* name, const char* uri, bool ns) {
  Quiet q;
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  if (name == nullptr) return YXML_OK;
  Scope& s = scope_of(w);
  if (int r = root_awaited(h, s); r != YXML_OK) return r;
  if (!writer_takes(prefix, name, uri) || !element_in_scope(s, prefix, name, uri)) return YXML_ERRO_ABRE_ELEMENTO;
  int r = ns ? xmlTextWriterStartElementNS(w, prefix != nullptr ? X(prefix) : nullptr, X(name),
                                           uri != nullptr ? X(uri) : nullptr)
             : xmlTextWriterStartElement(w, X(name));
  if (r < 0) return failed(h, YXML_ERRO_ABRE_ELEMENTO);
  s.declared.emplace_back();
  if (declares_own(prefix, uri)) s.declared.back().emplace_back(prefix);
  return YXML_OK;
}

// Whether an attribute may be written on the element just opened, and the
// prefix it declares there (a namespace declaration "xmlns:p", or a prefix
// given with its URI); an empty text for none.
bool attribute_in_scope(const Scope& s, const char* prefix, const char* name, const char* value, const char* uri,
                        std::string* declares) {
  const std::string_view p = written_prefix(prefix, name);
  declares->clear();
  if (p == "xmlns") {
    // A prefix bound to no URI: no reader takes it. Given a URI as well,
    // libxml2 would declare "xmlns" itself.
    if (*value == '\0' || uri != nullptr) return false;
    declares->assign(prefix != nullptr ? std::string_view(name) : std::string_view(name).substr(p.size() + 1));
    return true;
  }
  if (declares_own(prefix, uri)) {
    declares->assign(prefix);
    return true;
  }
  return s.in_scope(p);
}

// An attribute written: the prefix it declared is in scope from now on.
void declared(Scope& s, const std::string& prefix) {
  if (prefix.empty() || s.declared.empty()) return;
  s.declared.back().push_back(prefix);
  if (s.awaited == prefix) s.awaited.clear();
}

// Whether the record converter writes the record, run first into a writer
// of its own: it refuses a text or name the document cannot hold before it
// writes any element, and the path is then not opened either.
bool record_writable(const RECXML_CAMPO* table, int rows, int flags, const void* record, int size) {
  xmlBufferPtr b = xmlBufferCreate();
  if (b == nullptr) return false;
  xmlTextWriterPtr w = xmlNewTextWriterMemory(b, 0);
  const bool ok = w != nullptr && RECXML_varre_gravando(nullptr, w, table, rows, flags, record, size, nullptr) == 0;
  if (w != nullptr) xmlFreeTextWriter(w);
  xmlBufferFree(b);
  return ok;
}

}  // namespace

extern "C" {

int YXML_cria_escritor(YXML** h, const char* raiz) { return create(h, nullptr, raiz, nullptr, false); }

int YXML_escritorNS_cria(YXML** h, const char* prefixo, const char* raiz, const char* uri) {
  return create(h, prefixo, raiz, uri, true);
}

int YXML_fecha_escritor(YXML** h) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  YXML* r = *h;
  if (r->escritor == nullptr) return YXML_OK;
  Quiet q;
  if (int a = root_awaited(h, scope_of(r->escritor)); a != YXML_OK) return a;
  if (xmlTextWriterEndDocument(r->escritor) < 0) return failed(h, YXML_ERRO_FIM_DOC);
  // Releasing the writer completes the document it was building.
  free_writer(r);
  set_cursors(r, xmlDocGetRootElement(r->documento));
  return YXML_OK;
}

int YXML_escritor_abre_elemento(YXML** h, const char* nome) { return open_element(h, nullptr, nome, nullptr, false); }

int YXML_escritorNS_abre_elemento(YXML** h, const char* prefixo, const char* nome, const char* uri) {
  return open_element(h, prefixo, nome, uri, true);
}

int YXML_escritor_fecha_elemento(YXML** h) {
  Quiet q;
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  Scope& s = scope_of(w);
  if (int r = root_awaited(h, s); r != YXML_OK) return r;
  if (xmlTextWriterEndElement(w) < 0) return failed(h, YXML_ERRO_FECHA_ELEMENTO);
  if (!s.declared.empty()) s.declared.pop_back();
  return YXML_OK;
}

int YXML_escritor_grava_tag(YXML** h, const char* nome, const char* texto) {
  return write_element(h, nullptr, nome, nullptr, texto, 1, false);
}
int YXML_escritor_grava_tag_sem_filtrar(YXML** h, const char* nome, const char* texto) {
  return write_element(h, nullptr, nome, nullptr, texto, 0, false);
}
int YXML_escritor_grava_filtr_tag(YXML** h, const char* nome, const char* texto, int modo) {
  return write_element(h, nullptr, nome, nullptr, texto, modo, false);
}

int YXML_escritor_grava_DYNSTR_tag(YXML** h, const char* nome, DYNSTR* b, int modo) {
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  if (b == nullptr) return YXML_ERRO_DYNSTR_NULO;
  return write_element(h, nullptr, nome, nullptr, DYNSTR_str(b), modo, false);
}

int YXML_escritorNS_grava_tag(YXML** h, const char* prefixo, const char* nome, const char* uri, const char* texto) {
  return write_element(h, prefixo, nome, uri, texto, 1, true);
}
int YXML_escritorNS_grava_tag_sem_filtrar(YXML** h, const char* prefixo, const char* nome, const char* uri,
                                          const char* texto) {
  return write_element(h, prefixo, nome, uri, texto, 0, true);
}
int YXML_escritorNS_grava_filtr_tag(YXML** h, const char* prefixo, const char* nome, const char* uri,
                                    const char* texto, int modo) {
  return write_element(h, prefixo, nome, uri, texto, modo, true);
}

int YXML_escritor_grava_binario(YXML** h, const char* nome, const void* valor, int n) {
  return write_binary(h, nullptr, nome, nullptr, valor, n, false);
}
int YXML_escritorNS_grava_binario(YXML** h, const char* prefixo, const char* nome, const char* uri,
                                  const void* valor, int n) {
  return write_binary(h, prefixo, nome, uri, valor, n, true);
}

int YXML_escritor_grava_inteiro(YXML** h, const char* nome, int valor) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", valor);
  return write_element(h, nullptr, nome, nullptr, buf, 1, false);
}

int YXML_escritor_escreve_atributo(YXML** h, const char* nome, const char* valor) {
  Quiet q;
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  if (nome == nullptr || valor == nullptr) return YXML_OK;
  Scope& s = scope_of(w);
  std::string declares;
  if (!writer_takes(nullptr, nome, nullptr) || !writer_can_hold(valor) ||
      !attribute_in_scope(s, nullptr, nome, valor, nullptr, &declares))
    return YXML_ERRO_ESCREVE_ATRIBUTO;
  if (xmlTextWriterWriteAttribute(w, X(nome), X(valor)) < 0) return failed(h, YXML_ERRO_ESCREVE_ATRIBUTO);
  declared(s, declares);
  return YXML_OK;
}

int YXML_escritorNS_escreve_atributo(YXML** h, const char* prefixo, const char* nome, const char* valor,
                                     const char* uri) {
  Quiet q;
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  if (nome == nullptr || valor == nullptr) return YXML_OK;
  Scope& s = scope_of(w);
  std::string declares;
  if (!writer_takes(prefixo, nome, uri) || !writer_can_hold(valor) ||
      !attribute_in_scope(s, prefixo, nome, valor, uri, &declares))
    return YXML_ERRO_ESCREVE_ATRIBUTO;
  if (xmlTextWriterWriteAttributeNS(w, prefixo != nullptr ? X(prefixo) : nullptr, X(nome),
                                    uri != nullptr ? X(uri) : nullptr, X(valor)) < 0)
    return failed(h, YXML_ERRO_ESCREVE_ATRIBUTO);
  declared(s, declares);
  return YXML_OK;
}

int YXML_grava_tabela(YXML** h, const RECXML_CAMPO* tabela, int linhas, int flags, const void* registro,
                      int tamanho, ...) {
  Quiet q;
  xmlTextWriterPtr w = nullptr;
  if (int r = writer_of(h, &w); r != YXML_OK) return r;
  va_list ap;
  va_start(ap, tamanho);
  int r = yv::guard(YXML_ERRO_TABELA, [&] {
    std::vector<const char*> path;
    while (const char* s = va_arg(ap, const char*)) path.push_back(s);
    const Scope& scope = scope_of(w);
    if (int a = root_awaited(h, scope); a != YXML_OK) return a;
    for (const char* name : path)
      if (!writer_name(name) || !element_in_scope(scope, nullptr, name, nullptr)) return YXML_ERRO_ABRE_ELEMENTO;
    for (int i = 0; tabela != nullptr && i < linhas; ++i)
      if (tabela[i].nome != nullptr && !element_in_scope(scope, nullptr, tabela[i].nome, nullptr))
        return YXML_ERRO_TABELA;
    if (!record_writable(tabela, linhas, flags, registro, tamanho)) return YXML_ERRO_TABELA;
    for (const char* name : path)
      if (xmlTextWriterStartElement(w, X(name)) < 0) return failed(h, YXML_ERRO_ABRE_ELEMENTO);
    if (RECXML_varre_gravando((*h)->documento, w, tabela, linhas, flags, registro, tamanho, nullptr) != 0)
      return failed(h, YXML_ERRO_TABELA);
    for (std::size_t i = 0; i < path.size(); ++i)
      if (xmlTextWriterEndElement(w) < 0) return failed(h, YXML_ERRO_FECHA_ELEMENTO);
    return YXML_OK;
  });
  va_end(ap);
  return r;
}

int YXML_le_tabela(YXML** h, const RECXML_CAMPO* tabela, int linhas, int flags, void* registro, int tamanho,
                   const char* raiz, ...) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  if (raiz == nullptr) return YXML_ERRO_SEM_NOME_RAIZ;
  xmlNodePtr n = (*h)->documento != nullptr ? xmlDocGetRootElement((*h)->documento) : nullptr;
  if (n == nullptr) return YXML_ERRO_SEM_RAIZ;
  if (!yv::xml::name_is(n, raiz)) return YXML_ERRO_OUTRA_RAIZ;
  va_list ap;
  va_start(ap, raiz);
  while (n != nullptr) {
    const char* name = va_arg(ap, const char*);
    if (name == nullptr) break;
    n = yv::xml::child_named(n, name);
  }
  va_end(ap);
  if (n == nullptr) return YXML_ERRO_CAMINHO_TABELA;
  RECXML_varre_lendo((*h)->documento, nullptr, n, tabela, linhas, flags, registro, tamanho);
  return YXML_OK;
}

}  // extern "C"

namespace yv::yxml {

void forget_scope(const xmlTextWriter* w) {
  std::lock_guard<std::mutex> lock(scopes_mutex());
  scopes().erase(w);
}

}  // namespace yv::yxml

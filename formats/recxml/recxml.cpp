// The record converter: table walks over libxml2 nodes and text writers, the
// record files, counted texts, the text log and the version text.
#include "recxml.h"

#include <libxml/encoding.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlwriter.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "recxml_fields.hpp"
#include "xml_shared.hpp"
#include "yv_textlog.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

static_assert(sizeof(RECXML_CAMPO) == 24);
static_assert(offsetof(RECXML_CAMPO, tipo) == 8 && offsetof(RECXML_CAMPO, offset) == 10);
static_assert(offsetof(RECXML_CAMPO, largura) == 12 && offsetof(RECXML_CAMPO, parametro) == 16);

extern "C" {
const char* RECXML_nome_do_log = "LOG_RECX.TXT";
const char RECXML_texto_id_versao[] = "RECXML 1.5.12";
}

namespace {

using yv::xml::X;

// The ISO-8859-1 handler, closed again when done (a no-op for libxml2's
// built-in handler, a release for one that came through iconv).
class Latin1 {
 public:
  Latin1() : h_(xmlFindCharEncodingHandler("ISO-8859-1")) {}
  ~Latin1() {
    if (h_ != nullptr) xmlCharEncCloseFunc(h_);
  }
  Latin1(const Latin1&) = delete;
  Latin1& operator=(const Latin1&) = delete;
  bool ok() const { return h_ != nullptr && h_->input != nullptr && h_->output != nullptr; }

  // UTF-8 to ISO-8859-1; nothing when a character has no Latin-1 form.
  std::optional<std::string> from_utf8(const std::string& s) const { return run(h_->output, s); }
  std::optional<std::string> to_utf8(const std::string& s) const { return run(h_->input, s); }

 private:
  template <typename F>
  static std::optional<std::string> run(F fn, const std::string& s) {
    if (s.empty()) return std::string();
    std::string out(2 * s.size() + 1, '\0');
    int outlen = static_cast<int>(out.size());
    int inlen = static_cast<int>(s.size());
    int r = fn(reinterpret_cast<unsigned char*>(out.data()), &outlen,
               reinterpret_cast<const unsigned char*>(s.data()), &inlen);
    if (r < 0 || inlen != static_cast<int>(s.size())) return std::nullopt;
    out.resize(static_cast<std::size_t>(outlen));
    return out;
  }
  xmlCharEncodingHandlerPtr h_;
};

// The rows are sorted by name; probes the ends first, then halves the
// interval between them.
const RECXML_CAMPO* binary_find(const RECXML_CAMPO* t, int n, const char* name) {
  if (n <= 0) return nullptr;
  auto cmp = [&](int i) { return t[i].nome == nullptr ? 1 : std::strcmp(name, t[i].nome); };
  int lo = 0, hi = n - 1;
  int c = cmp(lo);
  if (c == 0) return &t[lo];
  if (c < 0) return nullptr;
  c = cmp(hi);
  if (c == 0) return &t[hi];
  if (c > 0) return nullptr;
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    c = cmp(mid);
    if (c == 0) return &t[mid];
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  return nullptr;
}

const RECXML_CAMPO* linear_find(const RECXML_CAMPO* t, int n, const char* name) {
  for (int i = 0; i < n; ++i)
    if (t[i].nome != nullptr && std::strcmp(t[i].nome, name) == 0) return &t[i];
  return nullptr;
}

std::vector<const char*> path_of(va_list ap) {
  std::vector<const char*> v;
  while (const char* s = va_arg(ap, const char*)) v.push_back(s);
  return v;
}

// Fills the record; false when an element's value did not fit its field.
// That field keeps its value and the walk goes on, as it does past a text
// it cannot convert.
bool read_walk(const xmlNs* ns, xmlNodePtr node, const RECXML_CAMPO* t, int n, int flags, void* rec, int size) {
  Latin1 enc;
  if (!enc.ok() || node == nullptr || t == nullptr || rec == nullptr) return true;
  bool all_fit = true;
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (ns != nullptr && c->ns != ns) continue;
    if (xmlIsBlankNode(c) || c->name == nullptr) continue;
    const char* name = reinterpret_cast<const char*>(c->name);
    const RECXML_CAMPO* row = (flags & RECXML_F_BUSCA_BINARIA) ? binary_find(t, n, name) : linear_find(t, n, name);
    if (row == nullptr || !yv::recxml::row_fits(*row, size)) continue;
    auto text = yv::xml::node_text(c);
    if (!text) continue;
    auto latin = enc.from_utf8(*text);
    if (!latin) continue;
    if (!yv::recxml::store_text(*row, static_cast<unsigned char*>(rec), *latin)) all_fit = false;
  }
  return all_fit;
}

// Every element is built and checked before the first is written: libxml2's
// writer takes a text or a name no document can hold with success, and the
// document then fails when it ends, with all of it.
int write_walk(xmlTextWriterPtr w, const RECXML_CAMPO* t, int n, int flags, const void* rec, int size) {
  Latin1 enc;
  if (!enc.ok()) return RECXML_ERRO_CODIFICACAO;
  if (t == nullptr || rec == nullptr) return RECXML_OK;
  std::vector<std::pair<const RECXML_CAMPO*, std::string>> elements;
  for (int i = 0; i < n; ++i) {
    const RECXML_CAMPO& row = t[i];
    if (row.nome == nullptr || !yv::recxml::row_fits(row, size)) continue;
    if (!yv::recxml::field_writes_whole(row, static_cast<const unsigned char*>(rec))) return RECXML_ERRO_GRAVACAO;
    auto text = yv::recxml::field_text(row, static_cast<const unsigned char*>(rec), flags);
    if (!text) continue;
    auto utf8 = enc.to_utf8(*text);
    if (!utf8) continue;
    if (!yv::xml::writer_name(row.nome) || !yv::xml::writer_can_hold(*utf8)) return RECXML_ERRO_GRAVACAO;
    elements.emplace_back(&row, std::move(*utf8));
  }
  for (const auto& [row, utf8] : elements) {
    const int kind = yv::recxml::kind_of(*row);
    const bool attr = (flags & RECXML_F_ATRIBUTO_T) && !((flags & RECXML_F_T_SEM_ZERO) && kind == 0);
    if (attr) {
      if (xmlTextWriterStartElement(w, X(row->nome)) < 0 ||
          xmlTextWriterWriteFormatAttribute(w, X("T"), "%d", kind) < 0 ||
          xmlTextWriterWriteString(w, X(utf8.c_str())) < 0 || xmlTextWriterEndElement(w) < 0)
        return RECXML_ERRO_GRAVACAO;
    } else if (xmlTextWriterWriteElement(w, X(row->nome), X(utf8.c_str())) < 0) {
      return RECXML_ERRO_GRAVACAO;
    }
  }
  return RECXML_OK;
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Record files are read as the system reads any outside XML, without
// parser messages.
constexpr int kReadOptions = XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2 saves a character that ISO-8859-1 lacks as a character reference,
// in an element or attribute name too, where XML allows none: such a file
// would no longer load. The saved text is therefore parsed again as the
// readers parse it first; one that would not load is not saved, and the file
// stays as it was.
int save(const char* path, xmlDocPtr doc) {
  if (path == nullptr) return RECXML_ERRO_SALVA;
  std::string text;
  {
    yv::xml::EscapedNamespaces escaped(doc);
    xmlChar* out = nullptr;
    int len = 0;
    xmlDocDumpMemoryEnc(doc, &out, &len, "ISO-8859-1");
    yv::xml::XmlText owned(out);
    if (out == nullptr || len < 0) return RECXML_ERRO_SALVA;
    text.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(len));
  }
  if (!Doc(yv::xml::read_text(text.c_str(), nullptr, kReadOptions))) return RECXML_ERRO_SALVA;
  // Replaced whole: a power cut or a failed write leaves the file as it was
  // or the new one, never a document cut short.
  return yv::write_file_atomic(path, text) ? RECXML_OK : RECXML_ERRO_SALVA;
}

int read_file(const char* path, const RECXML_CAMPO* t, int n, int flags, void* rec, int size, const char* uri,
              const char* root_name, const std::vector<const char*>& path_names) {
  Doc doc(yv::xml::read_file(path, nullptr, kReadOptions));
  if (!doc) return RECXML_ERRO_LEITURA;
  xmlNodePtr node = xmlDocGetRootElement(doc.get());
  if (node == nullptr) return RECXML_ERRO_SEM_RAIZ;
  xmlNsPtr ns = nullptr;
  if (uri != nullptr) {
    ns = xmlSearchNsByHref(doc.get(), node, X(uri));
    if (ns == nullptr) return RECXML_ERRO_NAMESPACE;
  }
  if (root_name == nullptr || !yv::xml::name_is(node, root_name)) return RECXML_ERRO_RAIZ;
  for (const char* name : path_names) {
    node = yv::xml::child_named(node, name, ns);
    if (node == nullptr) return RECXML_ERRO_CAMINHO;
  }
  // A value that does not fit is a record the file does not hold.
  return read_walk(ns, node, t, n, flags, rec, size) ? RECXML_OK : RECXML_ERRO_LEITURA;
}

int write_file(const char* path, const RECXML_CAMPO* t, int n, int flags, const void* rec, int size,
               const char* root_name, const std::vector<const char*>& path_names) {
  xmlDocPtr raw = nullptr;
  xmlTextWriterPtr w = xmlNewTextWriterDoc(&raw, 0);
  Doc doc(raw);
  if (w == nullptr) return RECXML_ERRO_ESCRITOR;
  auto fail = [&](int code) {
    xmlFreeTextWriter(w);
    return code;
  };
  if (xmlTextWriterStartDocument(w, nullptr, "ISO-8859-1", nullptr) < 0) return fail(RECXML_ERRO_DOCUMENTO);
  if (root_name == nullptr || xmlTextWriterStartElement(w, X(root_name)) < 0) return fail(RECXML_ERRO_ELEMENTO);
  for (const char* name : path_names)
    if (xmlTextWriterStartElement(w, X(name)) < 0) return fail(RECXML_ERRO_ELEMENTO);
  if (int r = write_walk(w, t, n, flags, rec, size); r != RECXML_OK) return fail(r);
  for (std::size_t i = 0; i < path_names.size(); ++i)
    if (xmlTextWriterEndElement(w) < 0) return fail(RECXML_ERRO_FECHA);
  if (xmlTextWriterEndDocument(w) < 0) return fail(RECXML_ERRO_SALVA);
  xmlFreeTextWriter(w);  // completes the document
  return save(path, doc.get());
}

int extend_file(const char* path, const RECXML_CAMPO* t, int n, int flags, const void* rec, int size,
                const char* root_name, const std::vector<const char*>& path_names) {
  Latin1 enc;
  if (!enc.ok()) return RECXML_ERRO_CODIFICACAO;
  Doc doc(yv::xml::read_file(path, nullptr, kReadOptions));
  if (!doc) return RECXML_ERRO_LEITURA;
  xmlNodePtr node = xmlDocGetRootElement(doc.get());
  if (node == nullptr) return RECXML_ERRO_SEM_RAIZ;
  if (root_name == nullptr || !yv::xml::name_is(node, root_name)) return RECXML_ERRO_RAIZ;
  for (const char* name : path_names) {
    xmlNodePtr next = yv::xml::child_named(node, name);
    if (next == nullptr) next = xmlNewChild(node, nullptr, X(name), nullptr);
    if (next == nullptr) return RECXML_ERRO_CAMINHO;
    node = next;
  }
  if (t != nullptr && rec != nullptr) {
    for (int i = 0; i < n; ++i) {
      const RECXML_CAMPO& row = t[i];
      if (row.nome == nullptr || !yv::recxml::row_fits(row, size)) continue;
      if (!yv::recxml::field_writes_whole(row, static_cast<const unsigned char*>(rec))) return RECXML_ERRO_GRAVACAO;
      auto text = yv::recxml::field_text(row, static_cast<const unsigned char*>(rec), flags);
      if (!text) continue;
      auto utf8 = enc.to_utf8(*text);
      if (!utf8) continue;
      // Record texts are plain texts: escaped, so that a '&' in a name is not
      // taken for the start of an entity reference and the text lost.
      if (xmlNewTextChild(node, nullptr, X(row.nome), X(utf8->c_str())) == nullptr) return RECXML_ERRO_GRAVACAO;
    }
  }
  return save(path, doc.get());
}

// The counted text's length sits in the 4 bytes before its first character.
constexpr std::size_t kLengthBytes = 4;

}  // namespace

extern "C" {

void RECXML_inicia(void) { xmlInitParser(); }

void RECXML_termina(void) { xmlCleanupParser(); }

void RECXML_varre_lendo(struct _xmlDoc*, struct _xmlNs* ns, struct _xmlNode* node, const RECXML_CAMPO* tabela,
                        int linhas, int flags, void* registro, int tamanho) {
  yv::guard_void([&] { read_walk(ns, node, tabela, linhas, flags, registro, tamanho); });
}

int RECXML_varre_gravando(struct _xmlDoc*, struct _xmlTextWriter* escritor, const RECXML_CAMPO* tabela, int linhas,
                          int flags, const void* registro, int tamanho, void*) {
  return yv::guard(RECXML_ERRO_GRAVACAO, [&] { return write_walk(escritor, tabela, linhas, flags, registro, tamanho); });
}

// The variadic file operations: the path names up to the null pointer, then
// the operation, no exception crossing.
#define YV_WITH_PATH(last, failure, call)                  \
  va_list ap;                                              \
  va_start(ap, last);                                      \
  int r = yv::guard(failure, [&] {                         \
    auto names = path_of(ap);                              \
    return call;                                           \
  });                                                      \
  va_end(ap);                                              \
  return r

int RECXML_le_arquivo(const char* caminho, const RECXML_CAMPO* tabela, int linhas, int flags, void* registro,
                      int tamanho, const char* uri, const char* raiz, ...) {
  YV_WITH_PATH(raiz, RECXML_ERRO_LEITURA,
               read_file(caminho, tabela, linhas, flags, registro, tamanho, uri, raiz, names));
}

int RECXML_grava_arquivo(const char* caminho, const RECXML_CAMPO* tabela, int linhas, int flags,
                         const void* registro, int tamanho, void*, const char* raiz, ...) {
  YV_WITH_PATH(raiz, RECXML_ERRO_ESCRITOR, write_file(caminho, tabela, linhas, flags, registro, tamanho, raiz, names));
}

int RECXML_modifica_arquivo(const char* caminho, const RECXML_CAMPO* tabela, int linhas, int flags,
                            const void* registro, int tamanho, void*, const char* raiz, ...) {
  YV_WITH_PATH(raiz, RECXML_ERRO_LEITURA, extend_file(caminho, tabela, linhas, flags, registro, tamanho, raiz, names));
}
#undef YV_WITH_PATH

char* RECXML_aloca_string(int n) {
  if (n < 0 || static_cast<std::size_t>(n) > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<unsigned char*>(xmlMalloc(kLengthBytes + static_cast<std::size_t>(n) + 1));
  if (block == nullptr) return nullptr;
  int32_t len = n;
  std::memcpy(block, &len, sizeof len);
  char* text = reinterpret_cast<char*>(block + kLengthBytes);
  text[n] = '\0';
  return text;
}

int RECXML_tamanho_da_string(const char* texto) {
  if (texto == nullptr) return 0;
  int32_t len;
  std::memcpy(&len, texto - kLengthBytes, sizeof len);
  return len;
}

void RECXML_libera_string(char* texto) {
  if (texto != nullptr) xmlFree(texto - kLengthBytes);
}

void RECXML_libera_ptrstring(char** texto) {
  if (texto == nullptr) return;
  RECXML_libera_string(*texto);
  *texto = nullptr;
}

void RECXML_printlog(const char* formato, ...) {
  va_list ap;
  va_start(ap, formato);
  yv::textlog::append(RECXML_nome_do_log, formato, ap);
  va_end(ap);
}

void RECXML_dump(const void* endereco, int tamanho) {
  yv::guard_void([&] { RECXML_printlog("%s", yv::textlog::dump_text(endereco, tamanho).c_str()); });
}

const char* RECXML_versao_da_biblioteca(void) { return RECXML_texto_id_versao; }

}  // extern "C"

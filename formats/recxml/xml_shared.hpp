// libxml2 helpers shared by the record converter and the XML handle: the one
// way untrusted XML is parsed and saved, child lookup by name, and node texts
// owned RAII. Internal to the two libraries (both compile it and
// xml_shared.cpp in); not part of an interface.
#ifndef YV_XML_SHARED_HPP
#define YV_XML_SHARED_HPP

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recxml.h"

namespace yv::xml {

// Documents come from SAT modules, servers and partners. Entity substitution
// and DTD loading would let one of them read local files (external entities)
// or exhaust memory (nested or repeated entities, expanded when a text is
// read); network access would let it make the parser fetch. None of these is
// ever enabled, whatever the caller asked for.
constexpr int kForbidden = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID |
                           XML_PARSE_XINCLUDE | XML_PARSE_HUGE;

inline int safe_options(int options) { return (options & ~kForbidden) | XML_PARSE_NONET; }

// The parser keeps entity references unexpanded, but reading a node's text
// substitutes them; a document that declares entities is therefore refused
// outright. Nothing this system exchanges uses a DTD of its own.
inline bool declares_entities(const xmlDoc* d) {
  for (const xmlDtd* dtd : {d->intSubset, d->extSubset}) {
    if (dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr)) return true;
  }
  return false;
}

inline xmlDocPtr accept(xmlDocPtr d) {
  if (d != nullptr && declares_entities(d)) {
    xmlFreeDoc(d);
    return nullptr;
  }
  return d;
}

// Loading limits (the headers' RECXML_LIMITE_* and YXML_LIMITE_*): a longer
// document, a start tag with more attributes, more namespace declarations in
// scope, or an attribute-list declaration, and the document is not loaded.
constexpr std::size_t kMaxDocument = RECXML_LIMITE_DOCUMENTO;
constexpr int kMaxAttributes = RECXML_LIMITE_ATRIBUTOS;
constexpr int kMaxNamespacesInScope = RECXML_LIMITE_NAMESPACES;

// libxml2 prints some messages on the error output whatever the caller
// asked (a huge text node read from a file, encoding and I/O errors, a text
// writer whose document fails): while an object of this class lives, this
// thread's handlers drop them, and the ones before are put back after.
class Quiet {
 public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_ctx_;
  xmlStructuredErrorFunc structured_;
  void* structured_ctx_;
};

// The parsers of every document from outside: within the limits, with the
// safe options, silent, a document that declares entities refused; null when
// not loaded. A file is read whole first (no decompression).
xmlDocPtr read_text(const char* text, const char* encoding, int options);
xmlDocPtr read_file(const char* path, const char* encoding, int options);

// libxml2 saves a namespace URI as it stands, choosing only its quotes: a
// "<" (from "&lt;") would leave a document that no longer loads, and a tab
// or line break (from a character reference) would come back as a blank.
// While an object of this class lives, such URIs hold their escaped form;
// the document is saved inside its scope.
class EscapedNamespaces {
 public:
  explicit EscapedNamespaces(xmlDocPtr doc);
  ~EscapedNamespaces();
  EscapedNamespaces(const EscapedNamespaces&) = delete;
  EscapedNamespaces& operator=(const EscapedNamespaces&) = delete;

 private:
  void escape(xmlNsPtr ns);
  std::vector<std::pair<xmlNsPtr, const xmlChar*>> swapped_;
};

inline bool name_is(const xmlNode* n, const char* name) {
  return n->name != nullptr && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// The first child named `name` in document order, blank text nodes skipped;
// with ns, only children bound to exactly that namespace. The node kind is
// not tested.
inline xmlNodePtr child_named(xmlNodePtr parent, const char* name, const xmlNs* ns = nullptr) {
  if (parent == nullptr || name == nullptr) return nullptr;
  for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
    if (xmlIsBlankNode(c)) continue;
    if (ns != nullptr && c->ns != ns) continue;
    if (name_is(c, name)) return c;
  }
  return nullptr;
}

struct XmlFree {
  void operator()(xmlChar* p) const { xmlFree(p); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

// A node's character content (child texts with entities substituted); none
// for a node without children or content.
inline std::optional<std::string> node_text(xmlNodePtr node) {
  if (node == nullptr || node->children == nullptr) return std::nullopt;
  XmlText t(xmlNodeListGetString(node->doc, node->children, 1));
  if (!t) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(t.get()));
}

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

}  // namespace yv::xml

#endif

// libxml2 helpers shared by the record converter and the XML handle: the one
// way untrusted XML is parsed and saved, child lookup by name, node texts
// owned RAII, and the texts and names a text writer can write. Internal to the two libraries (both compile it and
// xml_shared.cpp in); not part of an interface.
#ifndef YV_XML_SHARED_HPP
#define YV_XML_SHARED_HPP

#include <libxml/chvalid.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// Hands each character of a UTF-8 text to `take`; false at the first bytes
// that are not well-formed UTF-8 (cut short, overlong, a surrogate, past
// U+10FFFF) or the first character `take` refuses.
template <typename Take>
bool each_utf8_char(std::string_view s, Take take) {
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // overlong below these
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    uint32_t cp = c;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else if (c >= 0x80) return false;
    if (s.size() - i < n) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || !take(cp)) return false;
    i += n;
  }
  return true;
}

// Whether a text writer can hold the text: well-formed UTF-8 of characters
// XML allows. libxml2's writer takes any bytes and answers success; the
// document built from them then fails when it ends, and all of it is lost.
inline bool writer_can_hold(std::string_view s) {
  return each_utf8_char(s, [](uint32_t c) { return xmlIsCharQ(c) != 0; });
}

// Whether a text writer can write a name without a colon (a prefix, or the
// local part of a name): an XML name of characters ISO-8859-1 holds. Every
// document written here is declared ISO-8859-1, and libxml2 writes another
// character as a reference, which no name may hold.
inline bool writer_local_name(std::string_view s) {
  bool first = true;
  return !s.empty() && each_utf8_char(s, [&first](uint32_t c) {
    const bool start = c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
    const bool more = c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7;
    const bool ok = start || (!first && more);
    first = false;
    return ok;
  });
}

// Whether a text writer can write the name of an element or attribute: a
// local name, or a prefix and a local name around one colon. A name with
// another colon ("x:y:z", ":a", "a:") is an XML name still, but no
// namespace-aware reader (xmllint, python's) takes the document. Any other
// name, like any text the writer cannot hold, is taken with success and
// fails the document when it ends.
inline bool writer_name(std::string_view s) {
  const std::size_t colon = s.find(':');
  if (colon == std::string_view::npos) return writer_local_name(s);
  return writer_local_name(s.substr(0, colon)) && writer_local_name(s.substr(colon + 1));
}

// The prefix of a name that writer_name takes; empty for none.
inline std::string_view name_prefix(std::string_view s) {
  const std::size_t colon = s.find(':');
  return colon == std::string_view::npos ? std::string_view{} : s.substr(0, colon);
}

}  // namespace yv::xml

#endif

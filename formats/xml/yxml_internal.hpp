// What the parts of the XML handle share: cursor checks, node lookup from a
// cursor, Latin-1 texts handed to libxml2, and the release of a half-built
// document.
#ifndef YV_YXML_INTERNAL_HPP
#define YV_YXML_INTERNAL_HPP

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <string>
#include <string_view>

#include "xml_shared.hpp"
#include "yxml.h"

namespace yv::yxml {

using yv::xml::X;

// The system's texts are Latin-1 and libxml2 keeps UTF-8: each byte is
// the code point of its value.
inline std::string latin1_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// XML holds no control character but tab, line feed and carriage return,
// not even as a reference: libxml2 keeps such a byte in the tree and then
// saves the text without it, or a document that does not load again.
inline bool xml_can_hold(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

inline bool target_ok(int c) { return c >= 0 && c < 6; }
inline bool source_ok(int c) { return c >= -1 && c < 6; }

// The node a source cursor names: -1 the root member, else the cursor.
inline xmlNodePtr source_node(const YXML* r, int c) { return c == -1 ? r->raiz : r->cursor[c]; }

inline void set_cursors(YXML* r, xmlNodePtr n) {
  r->raiz = n;
  for (auto& c : r->cursor) c = n;
}

// Forgets the namespace prefixes the writer kept in scope.
void forget_scope(const xmlTextWriter* w);

// Releases the writer, which completes its document: a document that fails
// there makes libxml2 print on the error output, which is dropped.
inline void free_writer(YXML* r) {
  if (r->escritor == nullptr) return;
  yv::xml::Quiet q;
  forget_scope(r->escritor);
  xmlFreeTextWriter(r->escritor);
  r->escritor = nullptr;
}

// A writing step failed: the writer and the partial document go, the
// record stays.
inline void drop_writer(YXML* r) {
  free_writer(r);
  if (r->documento != nullptr) xmlFreeDoc(r->documento);
  r->documento = nullptr;
  set_cursors(r, nullptr);
}

}  // namespace yv::yxml

#endif

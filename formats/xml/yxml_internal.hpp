// What the parts of the XML handle share: cursor checks, node lookup from a
// cursor, and the release of a half-built document.
#ifndef YV_YXML_INTERNAL_HPP
#define YV_YXML_INTERNAL_HPP

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "xml_shared.hpp"
#include "yxml.h"

namespace yv::yxml {

using yv::xml::X;

inline bool target_ok(int c) { return c >= 0 && c < 6; }
inline bool source_ok(int c) { return c >= -1 && c < 6; }

// The node a source cursor names: -1 the root member, else the cursor.
inline xmlNodePtr source_node(const YXML* r, int c) { return c == -1 ? r->raiz : r->cursor[c]; }

inline void set_cursors(YXML* r, xmlNodePtr n) {
  r->raiz = n;
  for (auto& c : r->cursor) c = n;
}

// Releases the writer, which completes its document: a document that fails
// there makes libxml2 print on the error output, which is dropped.
inline void free_writer(YXML* r) {
  if (r->escritor == nullptr) return;
  yv::xml::Quiet q;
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

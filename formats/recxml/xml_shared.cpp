// The one way the record converter and the XML handle load untrusted XML:
// load limits checked before libxml2 parses, silent parser messages, and
// namespace URIs kept readable when a document is saved. Compiled into both
// libraries.
#include "xml_shared.hpp"

#include <fcntl.h>
#include <libxml/encoding.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace yv::xml {

namespace {

// libxml2 checks the attributes of a start tag against each other, and looks
// a prefix up through every namespace declaration in scope, one by one; both
// grow with the square of what a hostile document piles up. Attribute-list
// declarations give every element their defaults, so they would multiply the
// attributes of all elements: no document this system exchanges uses one.
constexpr int kMaxDepthScanned = 4096;  // libxml2 itself stops at 256 levels

bool starts(const unsigned char* p, std::size_t n, std::size_t at, const char* lit) {
  std::size_t l = std::strlen(lit);
  return at + l <= n && std::memcmp(p + at, lit, l) == 0;
}

std::size_t skip_to(const unsigned char* p, std::size_t n, std::size_t at, const char* end) {
  std::size_t l = std::strlen(end);
  for (; at + l <= n; ++at)
    if (std::memcmp(p + at, end, l) == 0) return at + l;
  return n;
}

std::size_t skip_quoted(const unsigned char* p, std::size_t n, std::size_t at) {
  unsigned char q = p[at++];
  while (at < n && p[at] != q) ++at;
  return at < n ? at + 1 : n;
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The structure of an ASCII-compatible text, as far as the limits go. Only
// markup is looked at; what libxml2 would refuse anyway may pass.
bool structure_ok(const unsigned char* p, std::size_t n) {
  std::vector<int> scope;  // namespace declarations of each open element
  int in_scope = 0;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] != '<') {
      ++i;
      continue;
    }
    if (starts(p, n, i, "<!--")) {
      i = skip_to(p, n, i + 4, "-->");
    } else if (starts(p, n, i, "<![CDATA[")) {
      i = skip_to(p, n, i + 9, "]]>");
    } else if (starts(p, n, i, "<?")) {
      i = skip_to(p, n, i + 2, "?>");
    } else if (starts(p, n, i, "<!ATTLIST")) {
      return false;
    } else if (starts(p, n, i, "<!")) {
      // A declaration up to its end; a document type's internal subset
      // ("[") is markup again.
      for (i += 2; i < n;) {
        if (p[i] == '"' || p[i] == '\'') {
          i = skip_quoted(p, n, i);
        } else if (p[i] == '[' || p[i] == '>') {
          ++i;
          break;
        } else {
          ++i;
        }
      }
    } else if (starts(p, n, i, "</")) {
      if (!scope.empty()) {
        in_scope -= scope.back();
        scope.pop_back();
      }
      i = skip_to(p, n, i + 2, ">");
    } else {
      int attributes = 0, namespaces = 0;
      bool empty = false;
      std::size_t word = 0, word_end = 0;  // the last name seen, before its "="
      for (++i; i < n && p[i] != '>'; ++i) {
        unsigned char c = p[i];
        if (c == '"' || c == '\'') {
          i = skip_quoted(p, n, i) - 1;
        } else if (c == '=') {
          ++attributes;
          std::size_t len = word_end - word;
          if ((len == 5 || (len > 5 && p[word + 5] == ':')) && std::memcmp(p + word, "xmlns", 5) == 0) ++namespaces;
        } else if (c == '/' && i + 1 < n && p[i + 1] == '>') {
          empty = true;
        } else if (!is_blank(c)) {
          if (word_end != i) word = i;
          word_end = i + 1;
        }
      }
      ++i;
      if (attributes > kMaxAttributes || in_scope + namespaces > kMaxNamespacesInScope) return false;
      if (!empty) {
        if (scope.size() >= static_cast<std::size_t>(kMaxDepthScanned)) return false;
        scope.push_back(namespaces);
        in_scope += namespaces;
      }
    }
  }
  return true;
}

// The encoding an XML declaration at the start of an ASCII-compatible text
// names, or empty.
std::string declared_encoding(const unsigned char* p, std::size_t n) {
  std::size_t i = starts(p, n, 0, "\xEF\xBB\xBF") ? 3 : 0;
  if (!starts(p, n, i, "<?xml")) return "";
  std::size_t end = skip_to(p, n < i + 1024 ? n : i + 1024, i, "?>");
  std::string decl(reinterpret_cast<const char*>(p + i), end - i);
  std::size_t k = decl.find("encoding");
  if (k == std::string::npos) return "";
  k += 8;
  while (k < decl.size() && is_blank(static_cast<unsigned char>(decl[k]))) ++k;
  if (k >= decl.size() || decl[k] != '=') return "";
  ++k;
  while (k < decl.size() && is_blank(static_cast<unsigned char>(decl[k]))) ++k;
  if (k >= decl.size() || (decl[k] != '"' && decl[k] != '\'')) return "";
  std::size_t close = decl.find(decl[k], k + 1);
  return close == std::string::npos ? "" : decl.substr(k + 1, close - k - 1);
}

// Encodings whose bytes below 128 are ASCII, read by libxml2 as they stand.
bool ascii_compatible(const std::string& name) {
  std::string u;
  for (char c : name) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* p : {"UTF-8", "UTF8", "ISO-8859-", "ISO8859", "ISO_8859", "ISO-LATIN-", "LATIN", "US-ASCII", "ASCII",
                        "WINDOWS-125", "CP125"})
    if (u.rfind(p, 0) == 0) return true;
  return u.empty();
}

// The text in UTF-8 through a libxml2 decoder, as far as it decodes.
std::string decoded(xmlCharEncodingHandlerPtr h, const unsigned char* p, std::size_t n) {
  std::string out;
  if (h == nullptr) return out;
  xmlBufferPtr in = xmlBufferCreateSize(n + 1);
  xmlBufferPtr utf8 = xmlBufferCreateSize(2 * n + 16);
  if (in != nullptr && utf8 != nullptr && xmlBufferAdd(in, p, static_cast<int>(n)) == 0) {
    xmlCharEncInFunc(h, utf8, in);
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(utf8)), static_cast<std::size_t>(xmlBufferLength(utf8)));
  }
  if (in != nullptr) xmlBufferFree(in);
  if (utf8 != nullptr) xmlBufferFree(utf8);
  xmlCharEncCloseFunc(h);
  return out;
}

bool decoded_ok(xmlCharEncodingHandlerPtr h, const unsigned char* p, std::size_t n) {
  std::string t = decoded(h, p, n);
  return structure_ok(reinterpret_cast<const unsigned char*>(t.data()), t.size());
}

bool utf16(const char* name) {
  std::string u;
  for (const char* c = name; *c != '\0'; ++c) u += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return u.rfind("UTF-16", 0) == 0 || u.rfind("UTF16", 0) == 0;
}

// Every reading libxml2 may make of the bytes is checked (the text as it
// stands, the caller's encoding, the one the first bytes show, the one the
// declaration names), so a document cannot hide markup from the limits in an
// encoding the check did not think of.
bool within_limits(const char* data, std::size_t n, const char* forced) {
  if (n > kMaxDocument) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  xmlCharEncoding detected = xmlDetectCharEncoding(p, static_cast<int>(n < 4 ? n : 4));
  const bool ascii_start = detected == XML_CHAR_ENCODING_NONE || detected == XML_CHAR_ENCODING_UTF8;
  if (ascii_start && !structure_ok(p, n)) return false;
  if (forced != nullptr) {
    if (!decoded_ok(xmlFindCharEncodingHandler(forced), p, n)) return false;
    if (utf16(forced) && !(decoded_ok(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF16LE), p, n) &&
                           decoded_ok(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF16BE), p, n)))
      return false;
  }
  std::string declared;
  if (ascii_start) {
    declared = declared_encoding(p, n);
  } else {
    std::string t = decoded(xmlGetCharEncodingHandler(detected), p, n);
    if (!structure_ok(reinterpret_cast<const unsigned char*>(t.data()), t.size())) return false;
    declared = declared_encoding(reinterpret_cast<const unsigned char*>(t.data()), t.size());
  }
  if (!ascii_compatible(declared) && !decoded_ok(xmlFindCharEncodingHandler(declared.c_str()), p, n)) return false;
  return true;
}

void silent(void*, const char*, ...) {}
void silent_structured(void*, xmlErrorPtr) {}

xmlDocPtr read_memory(const char* data, std::size_t n, const char* url, const char* encoding, int options) {
  if (!within_limits(data, n, encoding)) return nullptr;
  Quiet q;
  return accept(xmlReadMemory(data, static_cast<int>(n), url, encoding, safe_options(options)));
}

}  // namespace

Quiet::Quiet()
    : generic_(xmlGenericError),
      generic_ctx_(xmlGenericErrorContext),
      structured_(xmlStructuredError),
      structured_ctx_(xmlStructuredErrorContext) {
  xmlSetGenericErrorFunc(nullptr, silent);
  xmlSetStructuredErrorFunc(nullptr, silent_structured);
}

Quiet::~Quiet() {
  xmlSetGenericErrorFunc(generic_ctx_, generic_);
  xmlSetStructuredErrorFunc(structured_ctx_, structured_);
}

xmlDocPtr read_text(const char* text, const char* encoding, int options) {
  if (text == nullptr) return nullptr;
  std::size_t n = strnlen(text, kMaxDocument + 1);
  return read_memory(text, n, nullptr, encoding, options);
}

// The file is read whole first, so that files and texts meet the same limits
// and a compressed file is not expanded behind them.
xmlDocPtr read_file(const char* path, const char* encoding, int options) {
  if (path == nullptr) return nullptr;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block
  if (fd < 0) return nullptr;
  struct stat st {};
  std::string data;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kMaxDocument;
  if (ok) {
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      ssize_t r = ::read(fd, data.data() + got, data.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    data.resize(got);
  }
  ::close(fd);
  if (!ok) return nullptr;
  return read_memory(data.data(), data.size(), path, encoding, options);
}

EscapedNamespaces::EscapedNamespaces(xmlDocPtr doc) {
  if (doc == nullptr) return;
  // Iterative: a document may be as deep as libxml2 allows. Only elements
  // are entered (an entity reference's children belong to its declaration).
  const auto top = reinterpret_cast<xmlNodePtr>(doc);
  for (xmlNodePtr n = doc->children; n != nullptr;) {
    if (n->type == XML_ELEMENT_NODE) {
      for (xmlNsPtr ns = n->nsDef; ns != nullptr; ns = ns->next) escape(ns);
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    while (n != nullptr && n != top && n->next == nullptr) n = n->parent;
    n = n != nullptr && n != top ? n->next : nullptr;
  }
}

EscapedNamespaces::~EscapedNamespaces() {
  for (auto& [ns, original] : swapped_) {
    xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = original;
  }
}

void EscapedNamespaces::escape(xmlNsPtr ns) {
  if (ns->href == nullptr) return;
  const char* h = reinterpret_cast<const char*>(ns->href);
  if (std::strpbrk(h, "<\t\n\r") == nullptr) return;
  std::string e;
  for (const char* c = h; *c != '\0'; ++c) {
    switch (*c) {
      case '<': e += "&lt;"; break;
      case '\t': e += "&#9;"; break;
      case '\n': e += "&#10;"; break;
      case '\r': e += "&#13;"; break;
      default: e += *c;
    }
  }
  xmlChar* copy = xmlStrdup(X(e.c_str()));
  if (copy == nullptr) return;
  swapped_.emplace_back(ns, ns->href);
  ns->href = copy;
}

}  // namespace yv::xml

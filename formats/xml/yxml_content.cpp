// Reading node content out of the XML handle: texts, attributes, amounts,
// packed texts, dates, integers and base64 decoded into files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "fixval_texto.hpp"
#include "yv_number.hpp"
#include "yv_file.hpp"
#include "yxml_internal.hpp"

using namespace yv::yxml;

namespace {

// UTF-8 to single bytes: code points below 256 become that byte, others a
// blank; overlong forms are accepted; anything malformed fails.
std::optional<std::string> to_single_bytes(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    int more;
    uint32_t cp;
    if (c >= 0xC0 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF7) more = 3, cp = c & 0x07;
    else if (c >= 0xF8 && c <= 0xFB) more = 4, cp = c & 0x03;
    else if (c >= 0xFC && c <= 0xFD) more = 5, cp = c & 0x01;
    else return std::nullopt;
    for (; more > 0; --more) {
      if (i >= s.size()) return std::nullopt;
      unsigned char k = static_cast<unsigned char>(s[i++]);
      if (k < 0x80 || k > 0xBF) return std::nullopt;
      cp = cp << 6 | (k & 0x3F);
    }
    out += cp < 256 ? static_cast<char>(cp) : ' ';
  }
  return out;
}

// The node's text as the operation's form wants it; empty when none.
std::string text_of(xmlNodePtr n, bool single_bytes) {
  auto t = yv::xml::node_text(n);
  if (!t) return {};
  if (!single_bytes) return *t;
  auto c = to_single_bytes(*t);
  return c ? *c : std::string();
}

// The node at a cursor (0 to 5), checked; *n null means the cursor is empty.
int at_cursor(YXML** h, int cursor, xmlNodePtr* n) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  if (!target_ok(cursor)) return YXML_ERRO_CURSOR;
  *n = (*h)->cursor[cursor];
  return YXML_OK;
}

// The named child of a source node (-1 to 5).
int named_child(YXML** h, int origem, const char* nome, xmlNodePtr* n) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  if (!source_ok(origem)) return YXML_ERRO_ORIGEM;
  *n = yv::xml::child_named(source_node(*h, origem), nome);
  return *n != nullptr ? YXML_OK : YXML_ERRO_TAG;
}

int to_buffer(const std::string& t, char* buf, int n, int flags) {
  if (n < 1 || buf == nullptr) return (flags & 1) ? YXML_ERRO_TAMANHO : YXML_OK;
  const std::size_t room = static_cast<std::size_t>(n) - 1;
  if (t.size() > room && (flags & 1)) return YXML_ERRO_TAMANHO;
  const std::size_t k = t.size() < room ? t.size() : room;
  std::memcpy(buf, t.data(), k);
  std::memset(buf + k, 0, room - k + 1);
  return YXML_OK;
}

int to_dynstr(const std::string& t, DYNSTR** out) {
  if (out == nullptr) return YXML_ERRO_CRIA_DYNSTR;
  // The text may hold NULs from character references; the buffer keeps the
  // text up to the first, as every reader of it would.
  return DYNSTR_cria_inic(out, t.c_str()) == DYNSTR_OK ? YXML_OK : YXML_ERRO_CRIA_DYNSTR;
}

int compare(YXML** h, int cursor, const char* texto, bool single) {
  xmlNodePtr n = nullptr;
  if (int r = at_cursor(h, cursor, &n); r != YXML_OK) return r;
  if (n == nullptr) return YXML_ERRO_CURSOR;
  return text_of(n, single) == (texto != nullptr ? texto : "") ? YXML_OK : YXML_ERRO_DIFERENTE;
}

int extract(YXML** h, int cursor, char* buf, int n, int flags, bool single) {
  xmlNodePtr node = nullptr;
  if (int r = at_cursor(h, cursor, &node); r != YXML_OK) return r;
  if (node == nullptr) return YXML_ERRO_CURSOR;
  return to_buffer(text_of(node, single), buf, n, flags);
}

int extract_dynstr(YXML** h, int cursor, DYNSTR** out, bool single) {
  xmlNodePtr node = nullptr;
  if (int r = at_cursor(h, cursor, &node); r != YXML_OK) return r;
  if (node == nullptr) return YXML_ERRO_CURSOR;
  return to_dynstr(text_of(node, single), out);
}

std::optional<std::string> property(xmlNodePtr n, const char* atributo) {
  if (n == nullptr || atributo == nullptr) return std::nullopt;
  yv::xml::XmlText v(xmlGetProp(n, X(atributo)));
  if (!v) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(v.get()));
}

// The named child's text, cut to `cut` characters when cut is not 0.
int child_text(YXML** h, int origem, const char* nome, bool single, std::string* t, std::size_t cut = 0) {
  xmlNodePtr n = nullptr;
  if (int r = named_child(h, origem, nome, &n); r != YXML_OK) return r;
  *t = text_of(n, single);
  if (cut != 0 && t->size() > cut) t->resize(cut);
  return YXML_OK;
}

int extract_tag(YXML** h, int origem, const char* nome, char* buf, int n, int flags, bool single) {
  std::string t;
  if (int r = child_text(h, origem, nome, single, &t); r != YXML_OK) return r;
  return to_buffer(t, buf, n, flags);
}

int extract_tag_dynstr(YXML** h, int origem, const char* nome, DYNSTR** out, bool single) {
  std::string t;
  if (int r = child_text(h, origem, nome, single, &t); r != YXML_OK) return r;
  return to_dynstr(t, out);
}

// Numbers are read from the whole text: cut to 49 characters, a number
// written with leading zeros or blanks (or its decimals) would lose its last
// digits and be another one.
int extract_value(YXML** h, int origem, const char* nome, FIXVAL* v, bool single) {
  std::string t;
  if (int r = child_text(h, origem, nome, single, &t); r != YXML_OK) return r;
  // The reader keeps the low 47 bits of an amount past the money value, and
  // wraps the magnitude before the sign: -(2^47) is no amount either.
  if (!yv::magnitude_fits(t.c_str(), yv::fixval::text_decimals(), yv::fixval::kTextMax)) return YXML_ERRO_TAMANHO;
  if (v != nullptr) _VALOR_atov(v, t.c_str());
  return YXML_OK;
}

int extract_packed(YXML** h, int origem, const char* nome, unsigned char* dst, int n, bool single) {
  std::string t;
  if (int r = child_text(h, origem, nome, single, &t, 199); r != YXML_OK) return r;
  if (dst != nullptr && n > 0) Yalfapack(dst, t.c_str(), static_cast<uint32_t>(n));
  return YXML_OK;
}

// Positions of day, month, year, hour, minute, second in a 19-character text.
struct Layout {
  std::size_t at[6];
  std::size_t len[6];
};
constexpr Layout kDayFirst{{0, 3, 6, 11, 14, 17}, {2, 2, 4, 2, 2, 2}};
constexpr Layout kYearFirst{{8, 5, 0, 11, 14, 17}, {2, 2, 4, 2, 2, 2}};

int extract_date(YXML** h, int origem, const char* nome, int* out[6], const Layout& l, bool single) {
  std::string t;
  if (int r = child_text(h, origem, nome, single, &t); r != YXML_OK) return r;
  if (t.size() > 49) return YXML_ERRO_TAMANHO;
  if (t.size() != 19) return YXML_ERRO_DATA;
  for (int i = 0; i < 6; ++i)
    if (out[i] != nullptr) *out[i] = std::atoi(t.substr(l.at[i], l.len[i]).c_str());
  return YXML_OK;
}

int extract_binary(YXML** h, int origem, const char* nome, void* dst, int n, bool single) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (static_cast<unsigned>(n) > 8) return YXML_ERRO_LARGURA;
  std::string t;
  if (int r = child_text(h, origem, nome, single, &t); r != YXML_OK) return r;
  // A value past the n bytes would be stored as its low bytes: another one.
  if (!yv::reader_fits(t.c_str(), 0, false, yv::unsigned_max(n))) return YXML_ERRO_TAMANHO;
  BIN8 v;
  _ato8(&v, t.c_str());
  if (dst != nullptr) std::memcpy(dst, v.b, static_cast<std::size_t>(n));
  return YXML_OK;
}

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes into f group by group; false when a write fails.
std::string decode_base64(const std::string& t) {
  std::string f;
  unsigned char group[4];
  int k = 0;
  auto flush = [&](int chars) {
    if (chars < 2) return;
    unsigned char out[3] = {static_cast<unsigned char>(group[0] << 2 | group[1] >> 4),
                            static_cast<unsigned char>(group[1] << 4 | group[2] >> 2),
                            static_cast<unsigned char>(group[2] << 6 | group[3])};
    std::size_t n = static_cast<std::size_t>(chars - 1);
    f.append(reinterpret_cast<const char*>(out), n);
  };
  for (unsigned char c : t) {
    if (c == '=') break;
    int v = base64_value(c);
    if (v < 0) continue;
    group[k++] = static_cast<unsigned char>(v);
    if (k == 4) {
      flush(4);
      k = 0;
    }
  }
  for (int i = k; i < 4; ++i) group[i] = 0;
  flush(k);
  return f;
}

}  // namespace

extern "C" {

int YXML_compara_conteudo(YXML** h, int cursor, const char* texto) { return compare(h, cursor, texto, false); }
int YXML_compara_UTF8_conteudo(YXML** h, int cursor, const char* texto) { return compare(h, cursor, texto, true); }
int YXML_compara_DYNSTR_conteudo(YXML** h, int cursor, DYNSTR* b) { return compare(h, cursor, DYNSTR_str(b), false); }
int YXML_compara_DYNSTR_UTF8_conteudo(YXML** h, int cursor, DYNSTR* b) {
  return compare(h, cursor, DYNSTR_str(b), true);
}

int YXML_extrai_conteudo(YXML** h, int cursor, char* buf, int n, int flags) {
  return extract(h, cursor, buf, n, flags, false);
}
int YXML_extrai_UTF8_conteudo(YXML** h, int cursor, char* buf, int n, int flags) {
  return extract(h, cursor, buf, n, flags, true);
}
int YXML_extrai_DYNSTR_conteudo(YXML** h, int cursor, DYNSTR** out) { return extract_dynstr(h, cursor, out, false); }
int YXML_extrai_DYNSTR_UTF8_conteudo(YXML** h, int cursor, DYNSTR** out) {
  return extract_dynstr(h, cursor, out, true);
}

int YXML_extrai_propriedade(YXML** h, int cursor, char* buf, int n, int flags, const char* atributo) {
  xmlNodePtr node = nullptr;
  if (int r = at_cursor(h, cursor, &node); r != YXML_OK) return r;
  auto v = property(node, atributo);
  if (!v) return YXML_ERRO_ATRIBUTO;
  return to_buffer(*v, buf, n, flags);
}

int YXML_extrai_DYNSTR_propriedade(YXML** h, int cursor, DYNSTR** out, int, const char* atributo) {
  xmlNodePtr node = nullptr;
  if (int r = at_cursor(h, cursor, &node); r != YXML_OK) return r;
  auto v = property(node, atributo);
  if (!v) return YXML_ERRO_ATRIBUTO;
  return to_dynstr(*v, out);
}

int YXML_extrai_texto_de_tag(YXML** h, int origem, const char* nome, char* buf, int n, int flags) {
  return extract_tag(h, origem, nome, buf, n, flags, false);
}
int YXML_extrai_UTF8_texto_de_tag(YXML** h, int origem, const char* nome, char* buf, int n, int flags) {
  return extract_tag(h, origem, nome, buf, n, flags, true);
}
int YXML_extrai_DYNSTR_de_tag(YXML** h, int origem, const char* nome, DYNSTR** out) {
  return extract_tag_dynstr(h, origem, nome, out, false);
}
int YXML_extrai_DYNSTR_UTF8_de_tag(YXML** h, int origem, const char* nome, DYNSTR** out) {
  return extract_tag_dynstr(h, origem, nome, out, true);
}

int YXML_extrai_valor(YXML** h, int origem, const char* nome, FIXVAL* valor) {
  return extract_value(h, origem, nome, valor, false);
}
int YXML_extrai_UTF8_valor(YXML** h, int origem, const char* nome, FIXVAL* valor) {
  return extract_value(h, origem, nome, valor, true);
}

int YXML_extrai_compacto(YXML** h, int origem, const char* nome, unsigned char* destino, int n) {
  return extract_packed(h, origem, nome, destino, n, false);
}
int YXML_extrai_UTF8_compacto(YXML** h, int origem, const char* nome, unsigned char* destino, int n) {
  return extract_packed(h, origem, nome, destino, n, true);
}

#define YV_DATE(fn, layout, single)                                                                   \
  int fn(YXML** h, int origem, const char* nome, int* dia, int* mes, int* ano, int* hora, int* minuto, \
         int* segundo) {                                                                              \
    int* out[6] = {dia, mes, ano, hora, minuto, segundo};                                             \
    return extract_date(h, origem, nome, out, layout, single);                                        \
  }
YV_DATE(YXML_extrai_data, kDayFirst, false)
YV_DATE(YXML_extrai_UTF8_data, kDayFirst, true)
YV_DATE(YXML_extrai_data_DD_MM_AAAA, kDayFirst, false)
YV_DATE(YXML_extrai_UTF8_data_DD_MM_AAAA, kDayFirst, true)
YV_DATE(YXML_extrai_data_AAAA_MM_DD, kYearFirst, false)
YV_DATE(YXML_extrai_UTF8_data_AAAA_MM_DD, kYearFirst, true)
#undef YV_DATE

int YXML_extrai_binario(YXML** h, int origem, const char* nome, void* destino, int n) {
  return extract_binary(h, origem, nome, destino, n, false);
}
int YXML_extrai_UTF8_binario(YXML** h, int origem, const char* nome, void* destino, int n) {
  return extract_binary(h, origem, nome, destino, n, true);
}

int YXML_extrai_base64_para_arquivo(YXML** h, int origem, const char* nome, const char* caminho) {
  xmlNodePtr n = nullptr;
  if (int r = named_child(h, origem, nome, &n); r != YXML_OK) return r;
  if (caminho == nullptr) return YXML_ERRO_ABRE_SAIDA;
  // Written beside the file and put in its place only whole: a failure or a
  // power cut leaves a file of that name as it was.
  yv::FileReplacement f(caminho);
  if (!f.open()) return YXML_ERRO_ABRE_SAIDA;
  const std::string bytes = decode_base64(text_of(n, false));
  return f.write(bytes.data(), bytes.size()) && f.commit() ? YXML_OK : YXML_ERRO_ESCREVE_SAIDA;
}

}  // extern "C"

// libFuzzer target: a document as a SAT module or a server sends it, loaded
// from a text and from a file (same answer), walked and changed through the
// six cursors, read by every content form into exact buffers, copied between
// handles, and saved: what is saved loads again and saves the same. A second
// mode builds a document with the writer; one that every call accepted
// saves and loads again.
#include <libxml/tree.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "yvfuzz.hpp"
#include "yxml.h"

namespace {

using Bytes = std::unique_ptr<char[]>;

// The names the document uses, so that lookups by name find something.
void names(xmlNodePtr n, std::vector<std::string>& out, int depth = 0) {
  for (; n != nullptr && out.size() < 64 && depth < 64; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    out.emplace_back(reinterpret_cast<const char*>(n->name));
    for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) out.emplace_back(reinterpret_cast<const char*>(a->name));
    names(n->children, out, depth + 1);
  }
}

// Names and texts the POS passes are its own: names are names, texts are
// UTF-8 (it converts its Latin-1 itself), markup characters included.
std::string pick(FuzzedDataProvider& in, const std::vector<std::string>& pool) {
  if (pool.empty() || in.ConsumeIntegralInRange(0, 7) == 0) {
    std::string n = in.ConsumeRandomLengthString(12);
    for (char& c : n) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    return n.empty() ? "n" : n;
  }
  return pool[in.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)];
}

std::string caller_text(FuzzedDataProvider& in) {
  std::string t = in.ConsumeRandomLengthString(24);
  for (char& c : t) c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
  return t;
}

// The whole document saved; empty when it cannot be kept as a text (an
// encoding such as UTF-16 puts NULs in it).
std::string saved(YXML** h, int opcoes) {
  char* t = nullptr;
  int r = YXML_grava_opc_xml_em_string(h, &t, opcoes);
  std::string s;
  if (r == YXML_OK) {
    const int len = xmlBufferLength((*h)->buffer);
    if (len >= 0 && std::strlen(t) == static_cast<std::size_t>(len)) s = t;
  }
  YXML_libera_string_gravado(h);
  return s;
}

// The text saved loads again, and from the first reload on saving is
// stable (an empty text node of the tree saves as <a></a> and reloads as
// <a/>, the same document).
std::string reload_and_save(const std::string& text, int opcoes) {
  YXML* again = nullptr;
  int r = YXML_carrega_string(&again, text.c_str());
  if (r != YXML_OK && text.size() > YXML_LIMITE_DOCUMENTO) return "";
  if (r != YXML_OK) std::fprintf(stderr, "saved text does not load (%d):\n%.2000s\n", r, text.c_str());
  YVFUZZ_CHECK(r == YXML_OK);
  std::string s = saved(&again, opcoes);
  YXML_descarta(&again);
  return s;
}

void check_round_trip(YXML** h) {
  for (int opcoes = 0; opcoes < 2; ++opcoes) {
    std::string once = saved(h, opcoes);
    if (once.empty()) continue;
    std::string twice = reload_and_save(once, opcoes);
    if (twice.empty()) continue;
    std::string thrice = reload_and_save(twice, opcoes);
    if (thrice != twice) std::fprintf(stderr, "saved again differs:\n%.2000s\n--\n%.2000s\n", twice.c_str(), thrice.c_str());
    YVFUZZ_CHECK(thrice == twice);
  }
}

void read_forms(FuzzedDataProvider& in, YXML** h, const std::vector<std::string>& pool) {
  const int cursor = in.ConsumeIntegralInRange(-2, 6);
  const std::string name = pick(in, pool);
  const int n = in.ConsumeIntegralInRange(0, 40);
  const int flags = in.ConsumeIntegralInRange(0, 1);
  Bytes buf(new char[n > 0 ? n : 1]);
  DYNSTR* b = nullptr;
  switch (in.ConsumeIntegralInRange(0, 13)) {
    case 0: YXML_extrai_conteudo(h, cursor, buf.get(), n, flags); break;
    case 1: YXML_extrai_UTF8_conteudo(h, cursor, buf.get(), n, flags); break;
    case 2: YXML_extrai_propriedade(h, cursor, buf.get(), n, flags, name.c_str()); break;
    case 3: YXML_extrai_texto_de_tag(h, cursor, name.c_str(), buf.get(), n, flags); break;
    case 4: YXML_extrai_UTF8_texto_de_tag(h, cursor, name.c_str(), buf.get(), n, flags); break;
    case 5: {
      int v[6];
      if (in.ConsumeBool())
        YXML_extrai_data(h, cursor, name.c_str(), v, v + 1, v + 2, v + 3, v + 4, v + 5);
      else
        YXML_extrai_UTF8_data_AAAA_MM_DD(h, cursor, name.c_str(), v, nullptr, v + 2, nullptr, v + 4, nullptr);
      break;
    }
    case 6: {
      const int w = in.ConsumeIntegralInRange(-1, 12);
      Bytes dst(new char[8]);
      YVFUZZ_CHECK(YXML_extrai_binario(h, cursor, name.c_str(), dst.get(), w) == YXML_ERRO_LARGURA || (w >= 0 && w <= 8));
      break;
    }
    case 7: {
      Bytes packed(new char[static_cast<std::size_t>((6 * n + 7) / 8) + 1]);
      YXML_extrai_UTF8_compacto(h, cursor, name.c_str(), reinterpret_cast<unsigned char*>(packed.get()), n);
      break;
    }
    case 8: {
      FIXVAL v;
      YXML_extrai_valor(h, cursor, name.c_str(), &v);
      break;
    }
    case 9: YXML_extrai_base64_para_arquivo(h, cursor, name.c_str(), "b64.out"); break;
    case 10:
      if (YXML_extrai_DYNSTR_UTF8_conteudo(h, cursor, &b) == YXML_OK) DYNSTR_destroi(b);
      break;
    case 11:
      if (YXML_extrai_DYNSTR_propriedade(h, cursor, &b, 0, name.c_str()) == YXML_OK) DYNSTR_destroi(b);
      break;
    case 12: YXML_compara_UTF8_conteudo(h, cursor, name.c_str()); break;
    default:
      if (YXML_extrai_DYNSTR_de_tag(h, cursor, name.c_str(), &b) == YXML_OK) DYNSTR_destroi(b);
      break;
  }
}

void operate(FuzzedDataProvider& in, YXML** h, YXML** other, std::vector<std::string>& pool) {
  // A few copies only: a tree copied into itself doubles every time, beyond
  // the loading limits after twenty rounds.
  int copies = 0;
  for (int step = 0; step < 40 && in.remaining_bytes() > 0; ++step) {
    const int a = in.ConsumeIntegralInRange(-2, 6), o = in.ConsumeIntegralInRange(-2, 6);
    switch (in.ConsumeIntegralInRange(0, 11)) {
      case 0: YXML_posiciona_em_tag(h, a, o, pick(in, pool).c_str()); break;
      case 1: {
        std::string n1 = pick(in, pool), n2 = pick(in, pool);
        YXML_procura_subnivel(h, a, o, n1.c_str(), n2.c_str(), nullptr);
        break;
      }
      case 2: YXML_inicia_varredura(h, a, o); break;
      case 3: YXML_proximo_filho(h, a); break;
      case 4: YXML_compara_tag(h, a, pick(in, pool).c_str()); break;
      case 5: YXML_atualiza_conteudo(h, a, caller_text(in).c_str()); break;
      case 6: {
        std::string n = pick(in, pool);
        YXML_adiciona_tag(h, a, n.c_str(), caller_text(in).c_str());
        break;
      }
      case 7:
        if (++copies <= 6) YXML_copia_no(other, a, h, o, in.ConsumeIntegralInRange(0, 3));
        break;
      case 8:
        if (++copies <= 6) YXML_copia_no(h, a, other, o, in.ConsumeIntegralInRange(0, 3));
        break;
      case 9: {
        // A node saved as a document of its own loads again, and can be
        // loaded back under a cursor.
        DYNSTR* b = nullptr;
        if (YXML_grava_opc_no_em_DYNSTR(h, o, &b, in.ConsumeIntegralInRange(0, 1)) == YXML_OK) {
          YXML* n = nullptr;
          const int r = YXML_carrega_DYNSTR(&n, b);
          const bool within = std::strlen(DYNSTR_str(b)) <= YXML_LIMITE_DOCUMENTO;
          if (r != YXML_OK && within) std::fprintf(stderr, "saved node does not load (%d):\n%.2000s\n", r, DYNSTR_str(b));
          YVFUZZ_CHECK(r == YXML_OK || !within);
          YXML_descarta(&n);
          DYNSTR_escreve_arquivo(b, "node.xml");
          DYNSTR_destroi(b);
          if (++copies <= 6) YXML_carrega_no_de_arquivo(h, a, "node.xml");
        }
        break;
      }
      default: read_forms(in, h, pool); break;
    }
  }
}

const char* valid_name(FuzzedDataProvider& in) {
  static const char* const kNames[] = {"r", "a", "b", "CFe", "infCFe", "det", "soap:Body", "x1", "_y", "n-s.t"};
  return kNames[in.ConsumeIntegralInRange(0, 9)];
}

// The writer's calls with the input's texts; every answer 0 means the
// document it built saves and loads again.
void write_document(FuzzedDataProvider& in) {
  YXML* h = nullptr;
  bool ok = (in.ConsumeBool() ? YXML_cria_escritor(&h, valid_name(in))
                              : YXML_escritorNS_cria(&h, "p", "r", caller_text(in).c_str())) == 0;
  for (int step = 0; ok && step < 24 && in.remaining_bytes() > 0; ++step) {
    // Modes 1 and 2 take any bytes (mode 2 refuses a control byte); the
    // others take the caller's UTF-8.
    std::string raw = in.ConsumeRandomLengthString(24), t = raw;
    for (char& c : t) c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
    int r = 0;
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0: r = YXML_escritor_abre_elemento(&h, valid_name(in)); break;
      case 1: r = YXML_escritor_fecha_elemento(&h); break;
      case 2: {
        const int mode = in.ConsumeIntegralInRange(0, 3);
        r = YXML_escritor_grava_filtr_tag(&h, valid_name(in), (mode == 1 || mode == 2 ? raw : t).c_str(), mode);
        break;
      }
      case 3: r = YXML_escritor_escreve_atributo(&h, "at", t.c_str()); break;
      case 4: r = YXML_escritorNS_abre_elemento(&h, "q", valid_name(in), t.c_str()); break;
      case 5: r = YXML_escritorNS_escreve_atributo(&h, "q", "at", "v", t.c_str()); break;
      case 6: {
        uint64_t v = in.ConsumeIntegral<uint64_t>();
        r = YXML_escritor_grava_binario(&h, valid_name(in), &v, in.ConsumeIntegralInRange(0, 10));
        r = r == YXML_ERRO_LARGURA ? 0 : r;
        break;
      }
      case 7: r = YXML_escritor_grava_inteiro(&h, valid_name(in), in.ConsumeIntegral<int>()); break;
      default: r = YXML_escritorNS_grava_tag(&h, "q", valid_name(in), t.c_str(), t.c_str()); break;
    }
    ok = r == 0;
  }
  if (ok && YXML_fecha_escritor(&h) == 0) check_round_trip(&h);
  YXML_descarta(&h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegralInRange(0, 7) == 0) {
    write_document(in);
    return 0;
  }
  const int encoding = in.ConsumeIntegralInRange(0, 5), opcoes = in.ConsumeIntegralInRange(0, 1);
  std::string text = in.ConsumeRandomLengthString(32768);
  yvfuzz::write_file("doc.xml", text);
  YXML* h = nullptr;
  YXML* f = nullptr;
  text = text.substr(0, std::strlen(text.c_str()));
  const int from_text = YXML_opc_carrega_string(&h, text.c_str(), encoding, opcoes);
  const int from_file = YXML_opc_carrega_arquivo(&f, "doc.xml", encoding, opcoes);
  YVFUZZ_CHECK(from_text == YXML_OK || from_text == YXML_ERRO_PARSE);
  YVFUZZ_CHECK((from_text == YXML_OK) == (h != nullptr));
  if (text.size() == yvfuzz::read_file("doc.xml").size()) YVFUZZ_CHECK(from_file == from_text);
  if (h != nullptr) {
    std::vector<std::string> pool;
    names(h->raiz, pool);
    check_round_trip(&h);
    if (f == nullptr) YVFUZZ_CHECK(YXML_carrega_string(&f, "<o><p/></o>") == YXML_OK);
    operate(in, &h, &f, pool);
    check_round_trip(&h);
    check_round_trip(&f);
  }
  YXML_descarta(&h);
  YXML_descarta(&f);
  return 0;
}

// The XML handle: lifecycle, loading, saving, cursor navigation and node
// operations over one libxml2 document.
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yxml_internal.hpp"

using namespace yv::yxml;

namespace {

// Option bit 0: NOERROR | NOWARNING | NOBLANKS; clear: NOERROR | NOWARNING.
int parse_options(int opcoes) {
  int o = XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  if (opcoes & 1) o |= XML_PARSE_NOBLANKS;
  return o;
}

const char* encoding_name(int code) {
  switch (code) {
    case 1: return "UTF-16";
    case 2: return "ISO-Latin-1";
    case 3: return "ASCII";
    case 4: return "HTML";
    default: return nullptr;
  }
}

// Allocates the record on first use; 0, or 2 when that fails.
int ensure_record(YXML** h) {
  if (*h != nullptr) return YXML_OK;
  *h = static_cast<YXML*>(std::calloc(1, sizeof(YXML)));
  return *h != nullptr ? YXML_OK : YXML_ERRO_MEMORIA;
}

template <typename Parse>
int load(YXML** h, Parse parse) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (int r = ensure_record(h); r != YXML_OK) return r;
  xmlDocPtr d = parse();
  if (d == nullptr) {
    YXML_descarta(h);
    return YXML_ERRO_PARSE;
  }
  // Callers load into an empty handle; a writer and a document still held
  // are released rather than leaked or left writing into a freed document.
  free_writer(*h);
  if ((*h)->documento != nullptr) xmlFreeDoc((*h)->documento);
  (*h)->documento = d;
  set_cursors(*h, xmlDocGetRootElement(d));
  return YXML_OK;
}

void release_buffer(YXML* r) {
  if (r->buffer != nullptr) xmlBufferFree(r->buffer);
  r->buffer = nullptr;
}

// Serialises doc, appending to *buf (created when null).
int serialise(xmlDocPtr doc, xmlBufferPtr* buf, int opcoes) {
  if (*buf == nullptr) {
    *buf = xmlBufferCreate();
    if (*buf == nullptr) return YXML_ERRO_CRIA_BUFFER;
    // The default scheme grows the buffer by a few bytes at a time, so that
    // saving a large document copies it over and over.
    xmlBufferSetAllocationScheme(*buf, XML_BUFFER_ALLOC_DOUBLEIT);
  }
  yv::xml::Quiet q;
  yv::xml::EscapedNamespaces escaped(doc);
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(*buf, nullptr, (opcoes & 1) ? XML_SAVE_NO_DECL : 0);
  if (ctx == nullptr) return YXML_ERRO_CONTEXTO;
  long r = xmlSaveDoc(ctx, doc);
  if (xmlSaveClose(ctx) < 0 || r < 0) return YXML_ERRO_SERIALIZA;
  return YXML_OK;
}

int save_to_buffer(YXML** h, int opcoes) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  if ((*h)->documento == nullptr) return YXML_ERRO_SEM_DOCUMENTO;
  int r = serialise((*h)->documento, &(*h)->buffer, opcoes);
  if (r == YXML_ERRO_CONTEXTO || r == YXML_ERRO_SERIALIZA) release_buffer(*h);
  return r;
}

int buffer_to_dynstr(xmlBufferPtr buf, DYNSTR** out) {
  if (out == nullptr) return YXML_ERRO_CRIA_DYNSTR;
  const char* t = reinterpret_cast<const char*>(xmlBufferContent(buf));
  return DYNSTR_cria_inic(out, t != nullptr ? t : "") == DYNSTR_OK ? YXML_OK : YXML_ERRO_CRIA_DYNSTR;
}

int dynstr_to_file(int r, DYNSTR* b, const char* caminho) {
  if (r == YXML_OK && DYNSTR_escreve_arquivo(b, caminho) != DYNSTR_OK) r = YXML_ERRO_GRAVA_ARQUIVO;
  DYNSTR_destroi(b);
  return r;
}

// The parent for a new child: -1 the root member or else the document's
// root element (31 when none); 0 to 5 a cursor that holds a node.
int parent_for(YXML* r, int cursor, xmlNodePtr* out) {
  // A document still being written belongs to its writer until closed.
  if (r->escritor != nullptr) return cursor == -1 ? YXML_ERRO_SEM_RAIZ : YXML_ERRO_CURSOR;
  if (cursor == -1) {
    *out = r->raiz != nullptr ? r->raiz : (r->documento != nullptr ? xmlDocGetRootElement(r->documento) : nullptr);
    return *out != nullptr ? YXML_OK : YXML_ERRO_SEM_RAIZ;
  }
  if (!target_ok(cursor) || r->cursor[cursor] == nullptr) return YXML_ERRO_CURSOR;
  *out = r->cursor[cursor];
  return YXML_OK;
}

// The common start of the navigation operations.
int nav_check(YXML** h, int alvo, int origem) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr) return YXML_ERRO_VAZIO;
  if (!target_ok(alvo)) return YXML_ERRO_CURSOR;
  if (!source_ok(origem)) return YXML_ERRO_ORIGEM;
  return YXML_OK;
}

// A node's new text, given in Latin-1, as libxml2 keeps it: 0, or 39 when
// it holds a byte XML cannot hold (or memory runs out).
int node_text_from(const char* texto, std::string* out) {
  const std::string_view t = texto != nullptr ? texto : "";
  if (!xml_can_hold(t)) return YXML_ERRO_ADICIONA;
  return yv::guard(YXML_ERRO_ADICIONA, [&] {
    *out = latin1_to_utf8(t);
    return YXML_OK;
  });
}

}  // namespace

extern "C" {

void YXML_inicializa(YXML** h) {
  if (h != nullptr) *h = nullptr;
}

void YXML_descarta(YXML** h) {
  if (h == nullptr || *h == nullptr) return;
  YXML* r = *h;
  release_buffer(r);
  free_writer(r);
  if (r->documento != nullptr) xmlFreeDoc(r->documento);
  std::free(r);
  *h = nullptr;
}

int YXML_root_igual(YXML** h, const char* nome) {
  if (h == nullptr || *h == nullptr || (*h)->raiz == nullptr || nome == nullptr) return 0;
  return yv::xml::name_is((*h)->raiz, nome) ? 1 : 0;
}

int YXML_opc_carrega_string(YXML** h, const char* texto, int codificacao, int opcoes) {
  return load(h, [&] { return yv::xml::read_text(texto, encoding_name(codificacao), parse_options(opcoes)); });
}

int YXML_carrega_string(YXML** h, const char* texto) { return YXML_opc_carrega_string(h, texto, 0, 0); }

int YXML_opc_carrega_DYNSTR(YXML** h, DYNSTR* b, int codificacao, int opcoes) {
  return YXML_opc_carrega_string(h, DYNSTR_str(b), codificacao, opcoes);
}

int YXML_carrega_DYNSTR(YXML** h, DYNSTR* b) { return YXML_opc_carrega_DYNSTR(h, b, 0, 0); }

int YXML_opc_carrega_arquivo(YXML** h, const char* caminho, int codificacao, int opcoes) {
  return load(h, [&] { return yv::xml::read_file(caminho, encoding_name(codificacao), parse_options(opcoes)); });
}

int YXML_carrega_arquivo(YXML** h, const char* caminho) { return YXML_opc_carrega_arquivo(h, caminho, 0, 0); }

int YXML_grava_opc_xml_em_arquivo(YXML** h, const char* caminho, int opcoes) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (int r = ensure_record(h); r != YXML_OK) return r;
  if (opcoes == 0) {
    if ((*h)->documento == nullptr || caminho == nullptr) return YXML_ERRO_GRAVA_ARQUIVO;
    // The bytes xmlSaveFile would write (the document's own encoding),
    // replacing the file whole: a power cut or a failed write leaves it as
    // it was or the new one, never a document cut short.
    std::string texto;
    {
      yv::xml::EscapedNamespaces escaped((*h)->documento);
      xmlChar* out = nullptr;
      int n = 0;
      xmlDocDumpMemoryEnc((*h)->documento, &out, &n, nullptr);
      if (out == nullptr || n < 0) {
        xmlFree(out);
        return YXML_ERRO_GRAVA_ARQUIVO;
      }
      texto.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
      xmlFree(out);
    }
    return yv::write_file_atomic(caminho, texto) ? YXML_OK : YXML_ERRO_GRAVA_ARQUIVO;
  }
  DYNSTR* b = nullptr;
  int r = YXML_grava_opc_xml_em_DYNSTR(h, &b, opcoes);
  return dynstr_to_file(r, b, caminho);
}

int YXML_grava_xml_em_arquivo(YXML** h, const char* caminho) { return YXML_grava_opc_xml_em_arquivo(h, caminho, 0); }

int YXML_grava_opc_xml_em_string(YXML** h, char** texto, int opcoes) {
  int r = save_to_buffer(h, opcoes);
  if (r == YXML_OK && texto != nullptr)
    *texto = reinterpret_cast<char*>(const_cast<xmlChar*>(xmlBufferContent((*h)->buffer)));
  return r;
}

int YXML_grava_xml_em_string(YXML** h, char** texto) { return YXML_grava_opc_xml_em_string(h, texto, 0); }

void YXML_libera_string_gravado(YXML** h) {
  if (h != nullptr && *h != nullptr) release_buffer(*h);
}

int YXML_grava_opc_xml_em_DYNSTR(YXML** h, DYNSTR** out, int opcoes) {
  int r = save_to_buffer(h, opcoes);
  if (r == YXML_OK) r = buffer_to_dynstr((*h)->buffer, out);
  if (h != nullptr && *h != nullptr) release_buffer(*h);
  return r;
}

int YXML_grava_xml_em_DYNSTR(YXML** h, DYNSTR** out) { return YXML_grava_opc_xml_em_DYNSTR(h, out, 0); }

int YXML_posiciona_em_tag(YXML** h, int alvo, int origem, const char* nome) {
  if (int r = nav_check(h, alvo, origem); r != YXML_OK) return r;
  xmlNodePtr c = yv::xml::child_named(source_node(*h, origem), nome);
  if (c == nullptr) return YXML_ERRO_TAG;
  (*h)->cursor[alvo] = c;
  return YXML_OK;
}

int YXML_procura_subnivel(YXML** h, int alvo, int origem, ...) {
  if (int r = nav_check(h, alvo, origem); r != YXML_OK) return r;
  xmlNodePtr n = source_node(*h, origem);
  va_list ap;
  va_start(ap, origem);
  while (n != nullptr) {
    const char* name = va_arg(ap, const char*);
    if (name == nullptr) break;
    n = yv::xml::child_named(n, name);
  }
  va_end(ap);
  if (n == nullptr) return YXML_ERRO_SUBNIVEL;
  (*h)->cursor[alvo] = n;
  return YXML_OK;
}

int YXML_inicia_varredura(YXML** h, int alvo, int origem) {
  if (int r = nav_check(h, alvo, origem); r != YXML_OK) return r;
  xmlNodePtr n = source_node(*h, origem);
  if (n == nullptr || n->children == nullptr) return YXML_ERRO_FIM_FILHOS;
  (*h)->cursor[alvo] = n->children;
  return YXML_OK;
}

int YXML_proximo_filho(YXML** h, int cursor) {
  if (int r = nav_check(h, cursor, -1); r != YXML_OK) return r;
  xmlNodePtr& c = (*h)->cursor[cursor];
  if (c == nullptr) return YXML_ERRO_FIM_FILHOS;
  xmlNodePtr n = c->next;
  while (n != nullptr && xmlIsBlankNode(n)) n = n->next;
  c = n;
  return n != nullptr ? YXML_OK : YXML_ERRO_FIM_FILHOS;
}

int YXML_compara_tag(YXML** h, int cursor, const char* nome) {
  if (int r = nav_check(h, cursor, -1); r != YXML_OK) return r;
  xmlNodePtr c = (*h)->cursor[cursor];
  if (c == nullptr) return YXML_ERRO_CURSOR;
  if (xmlIsBlankNode(c) || nome == nullptr || !yv::xml::name_is(c, nome)) return YXML_ERRO_NOME;
  return YXML_OK;
}

int YXML_atualiza_conteudo(YXML** h, int cursor, const char* texto) {
  if (int r = nav_check(h, cursor, -1); r != YXML_OK) return r;
  xmlNodePtr c = (*h)->cursor[cursor];
  if (c == nullptr) return YXML_ERRO_TAG;
  std::string text;
  if (int r = node_text_from(texto, &text); r != YXML_OK) return r;
  // The node's children are freed: cursors into them move up to the node.
  for (auto& other : (*h)->cursor) {
    for (xmlNodePtr a = other != nullptr ? other->parent : nullptr; a != nullptr; a = a->parent) {
      if (a == c) {
        other = c;
        break;
      }
    }
  }
  // An element's new content is the text as it stands, as YXML_adiciona_tag
  // writes it: xmlNodeSetContent alone would take "&" for the start of a
  // reference, cutting the text or leaving one to an undeclared entity that
  // makes the saved document unreadable.
  if (c->type == XML_ELEMENT_NODE) {
    xmlNodeSetContent(c, nullptr);
    if (!text.empty()) xmlNodeAddContent(c, X(text.c_str()));
  } else {
    xmlNodeSetContent(c, texto != nullptr ? X(text.c_str()) : nullptr);
  }
  return YXML_OK;
}

int YXML_adiciona_tag(YXML** h, int cursor, const char* nome, const char* texto) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (nome == nullptr) return YXML_OK;
  if (*h == nullptr) return cursor == -1 ? YXML_ERRO_SEM_RAIZ : YXML_ERRO_CURSOR;
  xmlNodePtr parent = nullptr;
  if (int r = parent_for(*h, cursor, &parent); r != YXML_OK) return r;
  std::string text;
  if (int r = node_text_from(texto, &text); r != YXML_OK) return r;
  return xmlNewTextChild(parent, nullptr, X(nome), X(text.c_str())) != nullptr ? YXML_OK : YXML_ERRO_ADICIONA;
}

int YXML_copia_no(YXML** alvo, int cursor_alvo, YXML** origem, int cursor_origem, int modo) {
  if (alvo == nullptr) return YXML_ERRO_HANDLE;
  if (origem == nullptr) return YXML_ERRO_ORIGEM_NULA;
  if (*origem == nullptr || !source_ok(cursor_origem)) return YXML_ERRO_CURSOR;
  xmlNodePtr src = source_node(*origem, cursor_origem);
  if (src == nullptr || *alvo == nullptr || (*alvo)->documento == nullptr || (*alvo)->escritor != nullptr)
    return YXML_ERRO_CURSOR;
  YXML* t = *alvo;
  const bool as_root = xmlDocGetRootElement(t->documento) == nullptr;
  // Only an element can be a document's root: anything else would be saved
  // as a text that is no document.
  if (as_root && src->type != XML_ELEMENT_NODE) return YXML_ERRO_CURSOR;
  xmlNodePtr parent = nullptr;
  if (!as_root) {
    if (int r = parent_for(t, cursor_alvo, &parent); r != YXML_OK) return YXML_ERRO_CURSOR;
  }
  xmlNodePtr copy = xmlDocCopyNode(src, t->documento, modo == 1 ? 1 : (modo == 2 ? 2 : 0));
  if (copy == nullptr) return YXML_ERRO_COPIA;
  if (as_root) {
    xmlDocSetRootElement(t->documento, copy);
    return YXML_OK;
  }
  if (xmlAddChild(parent, copy) == nullptr) {
    xmlFreeNode(copy);
    return YXML_ERRO_ADICIONA;
  }
  return YXML_OK;
}

int YXML_grava_opc_no_em_DYNSTR(YXML** h, int cursor, DYNSTR** out, int opcoes) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  if (*h == nullptr || !source_ok(cursor)) return YXML_ERRO_CURSOR;
  xmlNodePtr n = source_node(*h, cursor);
  // The node becomes the root of a document of its own: an element only.
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return YXML_ERRO_CURSOR;
  xmlDocPtr d = xmlNewDoc(X("1.0"));
  if (d == nullptr) return YXML_ERRO_NOVO_DOC;
  xmlNodePtr copy = xmlDocCopyNode(n, d, 1);
  if (copy == nullptr) {
    xmlFreeDoc(d);
    return YXML_ERRO_COPIA;
  }
  xmlDocSetRootElement(d, copy);
  xmlBufferPtr buf = nullptr;
  int r = serialise(d, &buf, opcoes);
  if (r == YXML_OK) r = buffer_to_dynstr(buf, out);
  if (buf != nullptr) xmlBufferFree(buf);
  xmlFreeDoc(d);
  return r;
}

int YXML_grava_opc_no_em_arquivo(YXML** h, int cursor, const char* caminho, int opcoes) {
  DYNSTR* b = nullptr;
  int r = YXML_grava_opc_no_em_DYNSTR(h, cursor, &b, opcoes);
  return dynstr_to_file(r, b, caminho);
}

int YXML_grava_no_em_arquivo(YXML** h, int cursor, const char* caminho) {
  return YXML_grava_opc_no_em_arquivo(h, cursor, caminho, 0);
}

int YXML_carrega_no_de_arquivo(YXML** h, int cursor, const char* caminho) {
  if (h == nullptr) return YXML_ERRO_HANDLE;
  YXML* tmp = nullptr;
  int r = YXML_carrega_arquivo(&tmp, caminho);
  if (r == YXML_OK) r = YXML_copia_no(h, cursor, &tmp, -1, 1);
  YXML_descarta(&tmp);
  return r;
}

}  // extern "C"

// Stand-in for the TradeVision client library: every function records its call and answers the script.
//
// Script keys: the function's name without "TradeVision_" ("ConsultaCPFEx",
// "Desconto", ...) gives its status (default 0; ConsultaCPFEx 1 found,
// ConsultaProdutos 1 product); the data lists "versao" and "decimais" give
// the texts of GetDllVersion and GetDecimals (defaults "3.2.1" and "."; the
// item "<null>" answers a null pointer); "entidade", "lista", "item",
// "desc_unit", "desc_total" and "msg_final" fill the output buffers (one
// item per call; none: an empty text).
#include <string>

#include "roteiro.hpp"

namespace {

std::string g_texto;  // the text last answered by pointer

const char* texto_por_ponteiro(const char* chave, const char* padrao) {
  std::string t;
  if (!roteiro::dados(chave, t)) t = padrao;
  if (t == "<null>") return nullptr;
  g_texto = t;
  return g_texto.c_str();
}

void preenche(const char* chave, char* buffer, int tamanho) {
  std::string t;
  roteiro::dados(chave, t);
  roteiro::copia(buffer, tamanho, t);
}

}  // namespace

TECUSB_EXPORTA const char* TradeVision_GetDllVersion() {
  roteiro::anota("GetDllVersion");
  return texto_por_ponteiro("versao", "3.2.1");
}

TECUSB_EXPORTA const char* TradeVision_GetDecimals() {
  roteiro::anota("GetDecimals");
  return texto_por_ponteiro("decimais", ".");
}

TECUSB_EXPORTA int TradeVision_ConsultaCPFEx(const char* cpf, char* entidade, int tamanho) {
  roteiro::anota("ConsultaCPFEx", {roteiro::texto(cpf), std::to_string(tamanho)});
  preenche("entidade", entidade, tamanho);
  return roteiro::resposta("ConsultaCPFEx", 1);
}

TECUSB_EXPORTA int TradeVision_ConsultaProdutos(char* lista, int tamanho) {
  roteiro::anota("ConsultaProdutos", {std::to_string(tamanho)});
  preenche("lista", lista, tamanho);
  return roteiro::resposta("ConsultaProdutos", 1);
}

TECUSB_EXPORTA int TradeVision_AbrirCupom(const char* cnpj, const char* cupom, const char* serie, const char* vendedor,
                                          const char* cpf) {
  roteiro::anota("AbrirCupom", {roteiro::texto(cnpj), roteiro::texto(cupom), roteiro::texto(serie),
                                roteiro::texto(vendedor), roteiro::texto(cpf)});
  return roteiro::resposta("AbrirCupom", 0);
}

TECUSB_EXPORTA int TradeVision_Desconto(const char* item, const char* produto, const char* valor, const char* qtde) {
  roteiro::anota("Desconto",
                 {roteiro::texto(item), roteiro::texto(produto), roteiro::texto(valor), roteiro::texto(qtde)});
  return roteiro::resposta("Desconto", 0);
}

// The partner's buffers are the caller's 16, 32 and 32 bytes.
TECUSB_EXPORTA int TradeVision_Retorno(char* item, char* desc_unit, char* desc_total) {
  roteiro::anota("Retorno");
  preenche("item", item, 16);
  preenche("desc_unit", desc_unit, 32);
  preenche("desc_total", desc_total, 32);
  return roteiro::resposta("Retorno", 0);
}

#ifndef TRADEVISION_SEM_CANCELA_ITEM
TECUSB_EXPORTA int TradeVision_CancelaItem(const char* item) {
  roteiro::anota("CancelaItem", {roteiro::texto(item)});
  return roteiro::resposta("CancelaItem", 0);
}
#endif

TECUSB_EXPORTA int TradeVision_FecharCupomEx(char* mensagem, int tamanho) {
  roteiro::anota("FecharCupomEx", {std::to_string(tamanho)});
  preenche("msg_final", mensagem, tamanho);
  return roteiro::resposta("FecharCupomEx", 0);
}

TECUSB_EXPORTA int TradeVision_CancelaCupom(const char* cupom) {
  roteiro::anota("CancelaCupom", {roteiro::texto(cupom)});
  return roteiro::resposta("CancelaCupom", 0);
}

TECUSB_EXPORTA int TradeVision_Finaliza() {
  roteiro::anota("Finaliza");
  return roteiro::resposta("Finaliza", 0);
}

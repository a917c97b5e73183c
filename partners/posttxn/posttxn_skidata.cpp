// The SKIDATA parking discount: one JSON document posted to the service of "SKIDATA.CFG", its message shown to the operator.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "dynstr.h"
#include "httpcli.h"
#include "json.h"
#include "posttxn_interno.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

// Step codes of the exchange, logged only.
constexpr int kSemBuffer = 2, kSemCliente = 3, kSemTexto = 4, kFalhaHttp = 5, kNaoJson = 6, kSemEndereco = 7;

// Plates have at most seven characters; anything longer is a ticket.
constexpr std::size_t kMaxPlaca = 7;

struct ApagaJson {
  void operator()(YJSON* j) const { YJSON_destroi(j); }
};
using Json = std::unique_ptr<YJSON, ApagaJson>;

bool adiciona(YJSON* obj, const char* nome, YJSON* no) {
  if (no == nullptr) return false;
  if (YJSON_adiciona_item(obj, nome, no) == 1) return true;
  YJSON_destroi(no);
  return false;
}

Json monta_pedido(const YFIMTRN_estado& e, const char* item, bool por_placa) {
  Json pedido(YJSON_cria_um(YJSON_T_OBJECT));
  if (!pedido) return pedido;
  char cupom[24];
  // A negative receipt goes as itself, never as the huge number its bits make.
  std::snprintf(cupom, sizeof cupom, "%" PRId64, e.cupom);
  char valor[40];
  _VALOR_vtoa(&e.valor, valor, _VALOR_centavos);
  const char* chave = por_placa && yv::bounded_len(item, kMaxPlaca + 1) <= kMaxPlaca ? "plate" : "ticket";
  if (!adiciona(pedido.get(), "vendorId", YJSON_cria_inteiro(e.loja)) ||
      !adiciona(pedido.get(), "taxCoupon", YJSON_cria_String(cupom)) ||
      !adiciona(pedido.get(), chave, YJSON_cria_String(item)) ||
      !adiciona(pedido.get(), "purchaseValue", YJSON_cria_FloatComoString(valor)))
    pedido.reset();
  return pedido;
}

// The service answers UTF-8 and the POS shows Latin-1: every character of
// Latin-1 (U+0080..U+00FF, the ordinal signs as well as the accented letters)
// comes through as its byte, every other non-ASCII character vanishes.
std::string utf8_para_latin1(const char* texto, std::size_t n) {
  std::string r;
  r.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < n && (static_cast<unsigned char>(texto[i + 1]) & 0xC0) == 0x80) {
      r += static_cast<char>(static_cast<unsigned char>(texto[i + 1]) + (c == 0xC3 ? 0x40 : 0));
      ++i;
    }
  }
  return r;
}

// Posts the request; the parsed answer into *resposta. 0 or a step code.
int troca(const YJSON* pedido, Json& resposta) {
  YURL_CTX* h = nullptr;
  if (YURL_cria(&h, 0) != YURL_OK) return kSemCliente;
  std::unique_ptr<YURL_CTX, void (*)(YURL_CTX*)> cliente(h, YURL_destroi);
  std::unique_ptr<char, void (*)(char*)> texto(YJSON_print(pedido, 0), YJSON_free);
  if (!texto) return kSemTexto;
  YURL_carrega_uma_config(h, "SKIDATA.CFG");
  const char* endereco = YURL_le_endereco(h);
  if (endereco == nullptr || endereco[0] == '\0') return kSemEndereco;
  YURL_guarda_default_url(h, endereco);
  YURL_guarda_http_header(h, "Accept: */*");
  YURL_guarda_http_header(h, "Content-Type: application/json");
  YURL_guarda_http_dados(h, texto.get(), -1);
  YURL_guarda_comando_http(h, YURL_CMD_POST);
  DYNSTR* buffer = nullptr;
  if (DYNSTR_cria(&buffer) != 0 || buffer == nullptr) return kSemBuffer;
  std::unique_ptr<DYNSTR, void (*)(DYNSTR*)> corpo(buffer, DYNSTR_destroi);
  if (YURL_exec_string(h, buffer) != YURL_OK) return kFalhaHttp;
  std::size_t n = 0;
  const char* bruto = DYNSTR_texto_e_tamanho(buffer, &n);
  const std::string latin1 = utf8_para_latin1(bruto != nullptr ? bruto : "", bruto != nullptr ? n : 0);
  Json lida(YJSON_parse_string(latin1.c_str()));
  if (!lida) return kNaoJson;
  resposta = std::move(lida);
  return 0;
}

int notifica(YFIMTRN_estado& e, const Itens& itens, bool por_placa) {
  const long cupom = static_cast<long>(e.cupom);
  loga("skidata_calcula_valor(%d) ", por_placa ? 1 : 0);
  loga("skidata_Inicia(%ld) ok ", cupom);
  Json pedido = monta_pedido(e, itens.item[0], por_placa);
  Json resposta(YJSON_cria_um(YJSON_T_OBJECT));
  if (!pedido || !resposta) return 9;
  const int passo = troca(pedido.get(), resposta);
  pedido.reset();
  if (passo != 0 && passo != kSemEndereco) loga("SKIDATA: falha %d.", passo);
  if (passo != 0) {
    loga("skidata_retorno(%ld) erro ", cupom);
    yv::copy_text(e.exibicao, sizeof e.exibicao, "Placa inv\xE1lida ou falha na comunica\xE7\xE3o!");
  } else {
    char status[23];
    char mensagem[49];
    if (YJSON_extraiu_string(resposta.get(), "status", status, sizeof status) == 0) {
      yv::copy_text(e.exibicao, sizeof e.exibicao, "Resposta sem tag de status");
    } else if (YJSON_extraiu_string(resposta.get(), "message", mensagem, sizeof mensagem) == 0) {
      yv::copy_text(e.exibicao, sizeof e.exibicao, "Resposta sem tag de mensagem");
    } else {
      yv::copy_text(e.exibicao, sizeof e.exibicao, mensagem);
      loga("skidata_retorno(%ld) ok ", cupom);
    }
  }
  yv::copy_text(e.titulo, sizeof e.titulo, "Estacionamento");
  return 0;
}

}  // namespace

int skidata_ticket_notifica(YFIMTRN_estado& e, const Itens& itens) { return notifica(e, itens, false); }
int skidata_placa_notifica(YFIMTRN_estado& e, const Itens& itens) { return notifica(e, itens, true); }

}  // namespace posttxn

// The NEPOS and LINKC ticket checks: one framed TCP exchange of fixed records per attempt, with the settings of "NEPOS00.CFG" / "LINKC00.CFG".
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "dict.h"
#include "posttxn_interno.hpp"
#include "tcpframe.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

// The records travel in the partners' byte order, which is the host's.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

struct __attribute__((packed)) PedidoNepos {
  uint8_t zero[2];
  char assinatura[16];
  int32_t tipo_comando;
  int32_t sequencia;
  uint32_t hora;
  int32_t pdv;
  char cartao[64];
  uint32_t valor_centavos;
  uint32_t cupom;
  int32_t fixos[6];
};
static_assert(sizeof(PedidoNepos) == 130);
static_assert(offsetof(PedidoNepos, assinatura) == 2);
static_assert(offsetof(PedidoNepos, tipo_comando) == 18);
static_assert(offsetof(PedidoNepos, hora) == 26);
static_assert(offsetof(PedidoNepos, pdv) == 30);
static_assert(offsetof(PedidoNepos, cartao) == 34);
static_assert(offsetof(PedidoNepos, valor_centavos) == 98);
static_assert(offsetof(PedidoNepos, cupom) == 102);
static_assert(offsetof(PedidoNepos, fixos) == 106);

struct __attribute__((packed)) RespostaNepos {
  uint8_t zero[2];
  char assinatura[16];
  uint16_t tipo_comando;
  uint8_t livre1[2];
  int32_t sequencia;
  uint8_t livre2[4];
  int32_t pdv;
  char cartao[64];
  uint32_t status;
  char exibicao[256];
  char impressao[140];
};
static_assert(sizeof(RespostaNepos) == 498);
static_assert(offsetof(RespostaNepos, tipo_comando) == 18);
static_assert(offsetof(RespostaNepos, sequencia) == 22);
static_assert(offsetof(RespostaNepos, pdv) == 30);
static_assert(offsetof(RespostaNepos, cartao) == 34);
static_assert(offsetof(RespostaNepos, status) == 98);
static_assert(offsetof(RespostaNepos, exibicao) == 102);
static_assert(offsetof(RespostaNepos, impressao) == 358);

struct __attribute__((packed)) PedidoLinkc {
  char versao[3];
  char ticket[13];
  char valor_centavos[22];
};
static_assert(sizeof(PedidoLinkc) == 38);

struct __attribute__((packed)) RespostaLinkc {
  char versao[3];
  char ticket[13];
  char status[4];
  char exibicao[40];
};
static_assert(sizeof(RespostaLinkc) == 60);

constexpr char kAssinatura[16] = {'N', 'E', 'P', 'O', 'S', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '\0'};

// What differs between the two partners' exchanges.
struct Parceiro {
  const char* nome;        // "NEPOS", "LINKC": file and log prefix
  const char* arquivo;     // settings file
  int modo;                // framing mode
  int acrescimo;           // added to every failure code of an attempt
  int sem_endereco;        // code without address or port
};
constexpr Parceiro kNepos{"NEPOS", "NEPOS00.CFG", YTAMTCP_MODO_BINARIO, 0, 7};
constexpr Parceiro kLinkc{"LINKC", "LINKC00.CFG", YTAMTCP_MODO_DECIMAL, 930, 937};

constexpr unsigned kLogLinhas = 1, kLogPedido = 2, kLogResposta = 4;

struct Ajustes {
  char ip[50] = "";
  int porta = 0;
  unsigned opcoes = 0;
  unsigned timeout = 4;
  int tentativas = 2;
};

// A key's text, or one that is no number when the key is absent.
const char* texto_de(YDIC* d, const char* chave) {
  const char* v = YDIC_recupera(d, chave);
  return v != nullptr ? v : "";
}

// Read at every exchange, so a changed file counts from the next one.
Ajustes le_ajustes(const char* arquivo) {
  Ajustes a;
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return a;
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(d, arquivo);
  // An address longer than its field, cut, would be another one: none.
  (void)yv::copy_whole(a.ip, sizeof a.ip, YDIC_recupera(d, "IP"));
  // A value that is no number of its key, or past it, keeps the default: a
  // port read up to a stray character or cut to 16 bits would reach another
  // server (PORT=70000 as 4464), and no port means no attempt. The time-out
  // goes to the framed client as an int of seconds: past it, it would be a
  // negative one (4294967295 as -1, no wait at all).
  a.porta = static_cast<int>(yv::decimal_value(texto_de(d, "PORT"), 65535).value_or(0));
  a.opcoes = yv::number_as<unsigned>(texto_de(d, "OPCOES")).value_or(a.opcoes);
  a.timeout = static_cast<unsigned>(yv::decimal_value(texto_de(d, "TIMEOUT"), INT_MAX).value_or(a.timeout));
  a.tentativas = yv::number_as<int>(texto_de(d, "TENTATIVAS")).value_or(a.tentativas);
  YDIC_destroi(d);
  return a;
}

// One connection, one request, one answer; the connection is closed and its
// record freed on every path.
int tentativa(const Parceiro& p, const Ajustes& a, const void* pedido, int tam_pedido, void* resposta,
              int tam_resposta, int* tamanho) {
  std::memset(resposta, 0, static_cast<std::size_t>(tam_resposta));
  YTAMTCP_CNX cnx;
  YTAMTCP_cria(&cnx);
  YTAMTCP_muda_ip(&cnx, a.ip);
  YTAMTCP_muda_port(&cnx, a.porta);
  int rc = YTAMTCP_conecta(&cnx);
  if (a.opcoes & kLogLinhas) loga("{%s}conecta()=%d.", p.nome, rc);
  if (rc != 0) {
    YTAMTCP_destroi(&cnx);
    return rc + p.acrescimo;
  }
  const std::string titulo_tx = std::string("{") + p.nome + "}Tx";
  if (a.opcoes & kLogPedido)
    despeja(titulo_tx.c_str(), pedido, tam_pedido);
  else if (a.opcoes & kLogLinhas)
    loga("{%s}Tx%db.", p.nome, tam_pedido);
  short recebido = 0;
  rc = YTAMTCP_modo_x_envia_e_recebe(&cnx, p.modo, pedido, tam_pedido, &recebido, resposta, tam_resposta,
                                     static_cast<int>(a.timeout));
  YTAMTCP_desconecta(&cnx);
  YTAMTCP_destroi(&cnx);
  loga("{%s}TxRx=%d.", p.nome, rc);
  if (rc != 0) return rc + p.acrescimo;
  if (tamanho != nullptr) *tamanho = recebido;
  const std::string titulo_rx = std::string("{") + p.nome + "}Rx";
  if (a.opcoes & kLogResposta)
    despeja(titulo_rx.c_str(), resposta, recebido);
  else if (a.opcoes & kLogLinhas)
    loga("{%s}Rx%db.", p.nome, static_cast<int>(recebido));
  return 0;
}

// tamanho: the size of the answer taken (the last attempt's), when not null.
int troca(const Parceiro& p, const void* pedido, int tam_pedido, void* resposta, int tam_resposta,
          int* tamanho = nullptr) {
  const Ajustes a = le_ajustes(p.arquivo);
  loga("{%s}[%s]p%d,opc=%u,%us,%dx.", p.nome, a.ip, a.porta, a.opcoes, a.timeout, a.tentativas);
  if (a.ip[0] == '\0' || a.porta == 0) return p.sem_endereco;
  int rc = 0;
  for (int n = 0;; ++n) {
    if (a.opcoes & kLogLinhas) loga("{%s}Tentat[%d/%d]...", p.nome, n, a.tentativas);
    rc = tentativa(p, a, pedido, tam_pedido, resposta, tam_resposta, tamanho);
    if (a.opcoes & kLogLinhas) loga("{%s}Tentat[%d/%d]=%d.", p.nome, n, a.tentativas, rc);
    if (rc == 0 || n + 1 >= a.tentativas) break;
  }
  return rc;
}

void falha_de_comunicacao(YFIMTRN_estado& e, int codigo) {
  std::snprintf(e.exibicao, sizeof e.exibicao, "Falha de comunicacao (%d)", codigo);
}

// The amount in whole cents, when the record's unsigned 32 bits hold it.
bool centavos_32(const FIXVAL& v, uint32_t& centavos) {
  int64_t n = 0;
  FIXVALi_conv_para_operando(&n, &v);
  if (n < 0 || n > static_cast<int64_t>(UINT32_MAX)) return false;
  centavos = static_cast<uint32_t>(n);
  return true;
}

// The answer is read into a zeroed buffer: one cut before the status would
// read as status 0 (accepted). The texts after it end at their first NUL,
// so they may be cut.
constexpr int kMinimoNepos = offsetof(RespostaNepos, exibicao);

// The first difference between the answer and the request, or null.
const char* diferenca_nepos(const PedidoNepos& q, const RespostaNepos& r, int tamanho) {
  if (tamanho < kMinimoNepos) return "Tamanho";
  if (std::memcmp(r.assinatura, q.assinatura, sizeof r.assinatura) != 0) return "Assinatura";
  if (r.tipo_comando != static_cast<uint16_t>(q.tipo_comando)) return "TipoComando";
  if (r.sequencia != q.sequencia) return "Sequencial";
  if (r.pdv != q.pdv) return "NumPDV";
  const std::string_view enviado(q.cartao, yv::bounded_len(q.cartao, sizeof q.cartao));
  const std::string_view voltou(r.cartao, yv::bounded_len(r.cartao, sizeof r.cartao));
  if (enviado != voltou) return "NumCartao";
  return nullptr;
}

// Four decimal digits, or -1.
int status_linkc(const char (&s)[4]) {
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

int nepos_notifica(YFIMTRN_estado& e, const Itens& itens) {
  // The record's fields hold these values whole or not at all: a longer card
  // number, or an amount or receipt past 32 bits, would reach the partner
  // as another card, amount or receipt.
  const char* numero = itens.item[0];
  PedidoNepos q{};
  if (std::strlen(numero) > sizeof q.cartao - 1) return recusa_dado(e, "NEPOS", "NumCartao");
  uint32_t centavos = 0;
  if (!centavos_32(e.valor, centavos)) return recusa_dado(e, "NEPOS", "Valor");
  q.valor_centavos = centavos;
  if (e.cupom < 0 || e.cupom > static_cast<int64_t>(UINT32_MAX)) return recusa_dado(e, "NEPOS", "Cupom");
  std::memcpy(q.assinatura, kAssinatura, sizeof q.assinatura);
  q.tipo_comando = 2;
  q.sequencia = 0;
  q.hora = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
  q.pdv = e.pdv;
  // The partner keeps 13-digit card numbers: a 12-digit one lost its leading zero.
  if (std::strlen(numero) == 12) {
    q.cartao[0] = '0';
    std::memcpy(q.cartao + 1, numero, 12);
  } else {
    std::memcpy(q.cartao, numero, std::strlen(numero));
  }
  q.cupom = static_cast<uint32_t>(e.cupom);
  const int32_t fixos[6] = {-1, -1, 0, 40, 0, 40};
  std::memcpy(q.fixos, fixos, sizeof fixos);

  RespostaNepos r{};
  int tamanho = 0;
  const int rc = troca(kNepos, &q, sizeof q, &r, sizeof r, &tamanho);
  if (rc != 0) {
    e.impressao[0] = '\0';
    falha_de_comunicacao(e, rc);
    e.timeout = 0;
    e.resultado = YFIMTRN_RES_REFAZER;
    return 0;
  }
  if (const char* campo = diferenca_nepos(q, r, tamanho)) {
    loga("{NEPOS}%s!", campo);
    e.impressao[0] = '\0';
    yv::copy_text(e.exibicao, sizeof e.exibicao, "RETORNO INVALIDO");
    e.timeout = 0;
    e.resultado = YFIMTRN_RES_REFAZER;
    return 0;
  }
  copia_dobrada(e.impressao, r.impressao, sizeof r.impressao);
  copia_dobrada(e.exibicao, r.exibicao, sizeof r.exibicao);
  if (r.status == 0 || r.status == 1) {
    e.timeout = 5;
    e.resultado = YFIMTRN_RES_ENCERRADO;
  } else {
    e.timeout = 0;
    e.resultado = YFIMTRN_RES_REFAZER;
    loga("{NEPOS}StatusRx[%d]", static_cast<int>(r.status));
  }
  return 0;
}

int linkc_notifica(YFIMTRN_estado& e, const Itens& itens) {
  PedidoLinkc q;
  // A longer ticket cut to its first 13 characters would be another ticket.
  if (std::strlen(itens.item[0]) > sizeof q.ticket) return recusa_dado(e, "LINKC", "Ticket");
  std::memcpy(q.versao, "V11", 3);
  const std::size_t n = std::strlen(itens.item[0]);
  std::memset(q.ticket, ' ', sizeof q.ticket);
  std::memcpy(q.ticket + sizeof q.ticket - n, itens.item[0], n);
  char centavos[sizeof q.valor_centavos + 1];
  _VALOR_btoa(&e.valor, centavos, sizeof q.valor_centavos);
  std::memcpy(q.valor_centavos, centavos, sizeof q.valor_centavos);

  e.impressao[0] = '\0';
  e.timeout = 0;
  e.resultado = YFIMTRN_RES_REFAZER;
  RespostaLinkc r{};
  const int rc = troca(kLinkc, &q, sizeof q, &r, sizeof r);
  if (rc != 0) {
    falha_de_comunicacao(e, rc);
    return 0;
  }
  const char* diferenca = nullptr;
  if (std::memcmp(r.versao, q.versao, sizeof r.versao) != 0)
    diferenca = "Versao";
  else if (std::memcmp(r.ticket, q.ticket, sizeof r.ticket) != 0)
    diferenca = "Ticket";
  if (diferenca != nullptr) {
    loga("{LINKC}%s!", diferenca);
    yv::copy_text(e.exibicao, sizeof e.exibicao, "RETORNO INVALIDO");
    return 0;
  }
  copia_dobrada(e.exibicao, r.exibicao, sizeof r.exibicao);
  const int status = status_linkc(r.status);
  if (status == 0 || status == 4 || status == 5) {
    e.timeout = 5;
    e.resultado = YFIMTRN_RES_ENCERRADO;
  }
  return 0;
}

}  // namespace posttxn

// The pharmacy query client: settings, the delimited exchange over the connection module, the query and the notification.
#include "yfarmaco.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "argopt.h"
#include "cnxtcp.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

static_assert(sizeof(YFARMACO_resultado) == 22);

namespace {

constexpr const char* kArquivo = "YFARMACO.CFG";
constexpr int kSegundosEnvio = 5;
constexpr int kMaxResposta = 99;
constexpr int kTamProduto = 16;
// The query answer: "22", status, result digit, 16-digit number, 32-character text.
constexpr std::size_t kStatus = 2, kDigito = 3, kNumero = 4, kTexto = 20, kTamTexto = 32;
constexpr std::size_t kMinConsulta = 52, kMinNotificacao = 3;

struct Configuracao {
  bool carregada = false;
  int porta = 17030;
  char ip[31] = "127.0.0.1";
  int opcoes = 0;
  int segundos = 7;
};
Configuracao g_cfg;

void espera() { YFARMACO_escalador(); }

void le_token(char* token, void*, int) {
  if (ARGOPT_pegou_int(&g_cfg.porta, token, "PORTA=", 0)) return;
  if (ARGOPT_pegou_string(g_cfg.ip, sizeof g_cfg.ip, token, "IP=", 0)) {
    if (std::strcmp(g_cfg.ip, "localhost") == 0) yv::copy_text(g_cfg.ip, sizeof g_cfg.ip, "127.0.0.1");
    return;
  }
  if (ARGOPT_pegou_int(&g_cfg.opcoes, token, "OPCOES=", 0)) return;
  ARGOPT_pegou_int(&g_cfg.segundos, token, "SEGUNDOS=", 0);
}

void carrega_se_preciso() {
  if (!g_cfg.carregada) YFARMACO_le_configuracao();
}

// The delimiter: the smallest byte from 33 that none of the texts holds;
// 0 when there is none.
unsigned char delimitador(const char* const (&textos)[3]) {
  bool presente[256] = {};
  for (const char* t : textos)
    for (const char* p = t; p != nullptr && *p != '\0'; ++p) presente[static_cast<unsigned char>(*p)] = true;
  for (int b = 33; b <= 255; ++b)
    if (!presente[b]) return static_cast<unsigned char>(b);
  return 0;
}

int envia(YTAMTCP_CNX* c, int opcoes, const char* const (&textos)[3]) {
  if (c->conectado == 0) return YFARMACO_ERR_DESCONECTADO;
  const unsigned char d = delimitador(textos);
  if (d == 0) return YFARMACO_ERR_DELIMITADOR;
  cnxtcp_inicia_prazo(c, kSegundosEnvio);
  if (int r = cnxtcp_envia(c, &d, 1, espera)) return r;
  for (const char* t : textos)
    if (t != nullptr)
      if (int r = cnxtcp_envia(c, t, std::strlen(t), espera)) return r;
  unsigned char fim[3] = {d};
  std::size_t n = 1;
  if (opcoes & 1) fim[n++] = '\r';
  if (opcoes & 2) fim[n++] = '\n';
  if (int r = cnxtcp_envia(c, fim, n, espera)) return r;
  return cnxtcp_espera_saida(c, espera);
}

int recebe(YTAMTCP_CNX* c, char* resposta, int max, int segundos) {
  cnxtcp_inicia_prazo(c, segundos);
  unsigned char d = 0;
  if (int r = cnxtcp_recebe_byte(c, &d, espera)) return r;
  int n = 0;
  resposta[0] = '\0';
  for (;;) {
    unsigned char b = 0;
    if (int r = cnxtcp_recebe_byte(c, &b, espera)) return r;
    if (b == d) break;
    if (n >= max) return YFARMACO_ERR_LONGA;
    resposta[n++] = static_cast<char>(b);
    resposta[n] = '\0';
  }
  return YFARMACO_OK;
}

// The kind digit and the product as the server reads it: right-aligned in
// 16 characters, '0'-filled. False for a kind that is no digit or a longer
// code, which cut to its first 16 would ask about another product.
constexpr std::size_t kTamTipoProduto = 1 + kTamProduto;
bool tipo_e_produto(char (&destino)[kTamTipoProduto + 1], int tipo, const char* produto) {
  const std::size_t n = strnlen(produto, kTamProduto + 1);
  if (tipo < 0 || tipo > 9 || n > kTamProduto) return false;
  destino[0] = static_cast<char>('0' + tipo);
  std::memset(destino + 1, '0', kTamProduto - n);
  std::memcpy(destino + 1 + kTamProduto - n, produto, n);
  destino[kTamTipoProduto] = '\0';
  return true;
}

// An exchange with the configured server; a failure has the file read
// again next time.
int troca(const char* a, const char* b, const char* c, char* resposta) {
  int r = YFARMACO_transac_op(g_cfg.ip, g_cfg.porta, g_cfg.opcoes, a, b, c, resposta, kMaxResposta, g_cfg.segundos);
  if (r != YFARMACO_OK) g_cfg.carregada = false;
  return r;
}

}  // namespace

extern "C" {

void YFARMACO_escalador(void) {}

void YFARMACO_le_configuracao(void) {
  g_cfg = Configuracao{};
  ARGOPT_le_arquivo(ARGOPT_SO_PRIMEIRO, kArquivo, nullptr, le_token, nullptr, 0);
  g_cfg.carregada = true;
}

int YFARMACO_pega_tipo(const char* texto, int tamanho) { return texto != nullptr && tamanho > 14 ? 1 : 0; }

int YFARMACO_transac_op(const char* endereco, int porta, int opcoes, const char* texto1, const char* texto2,
                        const char* texto3, char* resposta, int max_resposta, int segundos) {
  // A port past 16 bits would be cut to another server's.
  if (resposta == nullptr || max_resposta < 0 || porta < 0 || porta > 65535) return YFARMACO_ERR_ARGUMENTO;
  YTAMTCP_CNX c;
  cnxtcp_inicializa(&c, 0);
  cnxtcp_muda_port(&c, porta);
  cnxtcp_muda_ip(&c, endereco);
  if (int r = cnxtcp_conecta(&c, espera)) return r;
  const char* const textos[3] = {texto1, texto2, texto3};
  int r = envia(&c, opcoes, textos);
  if (r == YFARMACO_OK) r = recebe(&c, resposta, max_resposta, segundos);
  cnxtcp_destroi(&c, espera);
  return r;
}

int YFARMACO_transacao(const char* endereco, int porta, const char* texto1, const char* texto2, const char* texto3,
                       char* resposta, int max_resposta, int segundos) {
  return YFARMACO_transac_op(endereco, porta, 0, texto1, texto2, texto3, resposta, max_resposta, segundos);
}

int YFARMACO_consulta(int tipo, const char* produto, YFARMACO_resultado* resultado, char* texto, int tam_texto) {
  if (produto == nullptr || resultado == nullptr) return YFARMACO_ERR_ARGUMENTO;
  carrega_se_preciso();
  std::memset(resultado, 0, sizeof *resultado);
  char resposta[kMaxResposta + 1];
  char parte[kTamTipoProduto + 1];
  if (!tipo_e_produto(parte, tipo, produto)) return YFARMACO_ERR_ARGUMENTO;
  if (int r = troca("21", parte, nullptr, resposta)) return r;
  const std::size_t n = std::strlen(resposta);
  if (std::strncmp(resposta, "22", 2) != 0) return YFARMACO_ERR_CODIGO;
  if (n < kMinConsulta) return YFARMACO_ERR_CURTA;
  // A negative size would place the terminator before the buffer.
  if (texto != nullptr && tam_texto >= 0) {
    const std::size_t k = std::min(static_cast<std::size_t>(tam_texto), kTamTexto);
    std::memcpy(texto, resposta + kTexto, k);
    texto[k] = '\0';
  }
  if (resposta[kStatus] != '0') return YFARMACO_ERR_STATUS;
  // A result digit or number that is no digits would be read as another.
  if (!yv::digits_only(std::string_view(resposta + kDigito, kTexto - kDigito))) return YFARMACO_ERR_CODIGO;
  resultado->resultado = static_cast<uint8_t>(resposta[kDigito] - '0');
  std::size_t i = kNumero;
  while (i < kTexto && resposta[i] == '0') ++i;
  std::memcpy(resultado->numero, resposta + i, kTexto - i);
  resultado->numero[kTexto - i] = '\0';
  return YFARMACO_OK;
}

int YFARMACO_notifica(int valor, int tipo, const char* produto, long quantidade, const char* extra) {
  if (produto == nullptr) return YFARMACO_ERR_ARGUMENTO;
  carrega_se_preciso();
  char produto17[kTamTipoProduto + 1];
  // The count takes four places: more digits, or a sign, would run into the
  // value, which the server reads after them.
  if (!tipo_e_produto(produto17, tipo, produto) || quantidade < 0 || quantidade > 9999)
    return YFARMACO_ERR_ARGUMENTO;
  char parte[kTamTipoProduto + 48];
  std::snprintf(parte, sizeof parte, "%s%04ld%d", produto17, quantidade, valor);
  char resposta[kMaxResposta + 1];
  if (int r = troca("23", parte, extra, resposta)) return r;
  if (std::strncmp(resposta, "24", 2) != 0) return YFARMACO_ERR_CODIGO;
  if (std::strlen(resposta) < kMinNotificacao) return YFARMACO_ERR_CURTA;
  return resposta[kStatus] == '0' ? YFARMACO_OK : YFARMACO_ERR_STATUS;
}

}  // extern "C"

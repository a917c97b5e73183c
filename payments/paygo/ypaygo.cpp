// The remote payment terminal session: parameters, key and PIN-pad queues, the scheduler step, the result fields and the kept confirmation.
#include "ypaygo.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argopt.h"
#include "yv_text.hpp"

// The three int32_t receiver fields between the TCP record and the buffer make 12 bytes, so this
// stops the build if a field is added or padding creeps in.
static_assert(offsetof(YPGCOM_CNX, buffer) == sizeof(YTAMTCP_CNX) + 12);
static_assert(offsetof(YPAYGO_sessao, retorno) == YPAYGO_TAM_PARAMETROS);

namespace {

// The persistent confirmation: pending flag, session id, code.
unsigned char g_confirmacao[3];
// Indexes into g_confirmacao, whose three bytes are also what YPAYGO_nvmem exposes for saving;
// changing their order changes the meaning of a block already saved.
constexpr int kPendente = 0, kIdConfirmado = 1, kCodigo = 2;

constexpr unsigned char kInicio = 0x03;
// Types 1, 4, 5 and 8 are sent by this code; 2, 3, 6 and 7 are received and handled in despacha.
// The type is the second body byte, right after 0x03.
enum Mensagem : unsigned char {
  kInicioSessao = 1, kResultado = 2, kLinha = 3, kConfirmacao = 4,
  kTeclas = 5, kDisplay = 6, kPinDoServidor = 7, kPinParaServidor = 8
};

constexpr int kSegundosMensagem = 10;
constexpr int kMaxTeclasPadrao = 1020;
constexpr int kPaddingPadrao = 1410;
// Counts the whole frame with its two length bytes, so the largest padding body is 1026 bytes.
constexpr int kMaxQuadroPadding = 1028;
// A full ring of 700 bytes leaves in three steps, as 256, 256 and 188 bytes.
constexpr int kMaxPinPorMensagem = 256;
// A PIN-data frame longer than this is followed by padding.
constexpr int kPinComPadding = 200;
constexpr int kTextoLinha = 32;
constexpr int kByteComprovante = 139;

// The parameter record is packed: bytes 0 and 1 are single characters, the text takes 2 to 14, the
// 12 digits 15 to 26 and the 3 digits 27 to 29. Moving one offset means moving its neighbours.
constexpr int kOffsetNumero12 = 15, kOffsetNumero3 = 27, kOffsetTexto = 2, kTamTexto = 13;
constexpr int kOffsetLinhas = 36, kOffsetColunas = 37;

// Both 0 and the unmapped marker 255 are refused here. A queued key therefore never equals the
// zero bytes that fill a padding message.
bool aceita(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 1 && c <= 12) || c == '*';
}

int max_teclas(const YPAYGO_sessao* s) { return s->max_bloco_teclas > 0 ? s->max_bloco_teclas : kMaxTeclasPadrao; }

// Message bodies go after the two length bytes of the transmit buffer.
unsigned char* corpo(YPAYGO_sessao* s) { return s->tx + 2; }

// n counts the body alone, while tam_tx also counts the two length bytes, because the padding
// arithmetic works on whole frames. The different send failures all become YPAYGO_ERR_ENVIO.
int envia(YPAYGO_sessao* s, int n) {
  s->tam_tx = n + 2;
  return YPGCOM_envia_dados_puros(&s->cnx, s->tx, n) == YPGCOM_OK ? YPAYGO_OK : YPAYGO_ERR_ENVIO;
}

// The id comes from the kept block and not from s->id_sessao, since the session being confirmed
// may belong to an earlier run. The message is built in s->tx and overwrites what was there.
int envia_confirmacao(YPAYGO_sessao* s) {
  unsigned char* m = corpo(s);
  m[0] = kInicio;
  m[1] = kConfirmacao;
  m[2] = g_confirmacao[kIdConfirmado];
  m[3] = g_confirmacao[kCodigo];
  return envia(s, 4);
}

// Zero-filled key messages that make every pass of traffic look alike;
// the first pass counts the frame just sent.
int envia_padding(YPAYGO_sessao* s, int ja_enviado) {
  // With the defaults, a key message of 3 keys is a frame of 7 bytes: the first pass adds frames
  // of 1024 and 379 to reach 1410, and a second pass sends 1024 and 386. When fewer than 4 bytes
  // remain, the minimum frame goes past the target by up to 3. With num_padding at 0 or below
  // nothing is sent.
  const int alvo = s->tam_padding > 0 ? s->tam_padding : kPaddingPadrao;
  const int maior = max_teclas(s) < kMaxQuadroPadding - 4 ? 4 + max_teclas(s) : kMaxQuadroPadding;
  for (int passo = 0; passo < s->num_padding; ++passo) {
    int enviado = passo == 0 ? ja_enviado : 0;
    while (enviado < alvo) {
      // A frame holds at least its length, 0x03 and the type.
      const int quadro = std::max(std::min(maior, alvo - enviado), 4);
      unsigned char* m = corpo(s);
      std::memset(m, 0, static_cast<std::size_t>(quadro - 2));
      m[0] = kInicio;
      m[1] = kTeclas;
      if (int r = envia(s, quadro - 2)) return r;
      enviado += quadro;
    }
  }
  return YPAYGO_OK;
}

// A queue of the session: a ring of bytes with its count and indexes.
template <typename N, std::size_t T>
struct Anel {
  // The members are references into the session record, so an Anel passed by value still changes
  // the session's own queue.
  unsigned char (&dados)[T];
  N& n;
  N& escreve;
  N& le;

  // The count decides between full and empty, because the two indexes are equal in both cases. A
  // refused byte leaves the ring unchanged.
  bool poe(unsigned char b) {
    if (n >= T) return false;
    dados[escreve] = b;
    escreve = static_cast<N>((escreve + 1) % T);
    ++n;
    return true;
  }
  // Takes the oldest bytes first and returns how many were copied; what exceeds max stays queued
  // for the next step. Reading wraps like writing: in a ring of 16, index 15 is followed by 0.
  int tira(unsigned char* destino, int max) {
    int k = 0;
    for (; n > 0 && k < max; ++k, --n) {
      destino[k] = dados[le];
      le = static_cast<N>((le + 1) % T);
    }
    return k;
  }
  void esvazia() { n = escreve = le = 0; }
};

Anel<uint8_t, YPAYGO_TAM_ANEL_TECLAS> teclas(YPAYGO_sessao* s) {
  return {s->teclas, s->n_teclas, s->escreve_tecla, s->le_tecla};
}
Anel<uint16_t, YPAYGO_TAM_ANEL_PIN> pin(YPAYGO_sessao* s) { return {s->pin, s->n_pin, s->escreve_pin, s->le_pin}; }

// One message of the given type with up to `max` bytes of the queue; an
// empty queue sends nothing.
template <typename A>
int envia_fila(YPAYGO_sessao* s, A fila, unsigned char tipo, int max, bool* enviou) {
  *enviou = fila.n > 0;
  if (!*enviou) return YPAYGO_OK;
  unsigned char* m = corpo(s);
  m[0] = kInicio;
  m[1] = tipo;
  // The bytes leave the queue before the send and are not put back if it fails. That failure goes
  // up through passo to YPAYGO_Escalador, which closes the session and empties the queues anyway.
  return envia(s, 2 + fila.tira(m + 2, max));
}

// The ring holds at most 16 keys, so a larger max_teclas does not lengthen the key message; it
// still sets the size of the padding frames. tam_tx is passed by value because each padding frame
// overwrites it.
int envia_teclas(YPAYGO_sessao* s) {
  bool enviou = false;
  if (int r = envia_fila(s, teclas(s), kTeclas, max_teclas(s), &enviou)) return r;
  return enviou ? envia_padding(s, s->tam_tx) : YPAYGO_OK;
}

int envia_pin(YPAYGO_sessao* s) {
  bool enviou = false;
  if (int r = envia_fila(s, pin(s), kPinParaServidor, kMaxPinPorMensagem, &enviou)) return r;
  // The frame is 4 bytes longer than its data, so padding starts at 197 PIN bytes (201 in the
  // frame); 196 bytes give exactly 200 and go alone.
  return enviou && s->tam_tx > kPinComPadding ? envia_padding(s, s->tam_tx) : YPAYGO_OK;
}

// After a result and on close: the queues, the parameters of the
// transaction, the display.
int reinicia(YPAYGO_sessao* s) {
  teclas(s).esvazia();
  pin(s).esvazia();
  for (int o : {0, 1, kOffsetTexto, kOffsetNumero12, kOffsetNumero3}) s->parametros[o] = 0;
  // The callback runs last, so its failure leaves the queues and parameters already reset.
  if (s->pf_destruir_display != nullptr && s->pf_destruir_display(s->chamador) != 0) return YPAYGO_ERR_PF_DESTRUIR;
  return YPAYGO_OK;
}

// Handles the one message the receiver has completed in cnx.buffer. Lengths are checked before the
// bytes they cover are read, and a non-zero answer makes YPAYGO_Escalador end the session and drop
// the connection.
int despacha(YPAYGO_sessao* s) {
  const unsigned char* m = s->cnx.buffer;
  const int n = s->cnx.esperado;
  if (n < 2) return YPAYGO_ERR_MSG_CURTA;
  if (m[0] != kInicio) return YPAYGO_ERR_NAO_03;
  switch (m[1]) {
    case kResultado:
      // Three header bytes and the 140 of the result make a minimum of 143; longer messages are
      // accepted and the excess is ignored.
      if (n < 3 + YPAYGO_TAM_RETORNO) return YPAYGO_ERR_MSG_CURTA;
      if (m[2] != s->id_sessao) return YPAYGO_ERR_OUTRA_SESSAO;
      std::memcpy(s->retorno, m + 3, YPAYGO_TAM_RETORNO);
      // The state must be chosen before the reset returns: YPAYGO_COMPROVANTE keeps passo
      // receiving the receipt lines, while YPAYGO_FINALIZADA makes the next step answer
      // YPAYGO_ERR_SEM_SESSAO.
      s->estado = s->retorno[kByteComprovante] == 1 ? YPAYGO_COMPROVANTE : YPAYGO_FINALIZADA;
      return reinicia(s);
    case kLinha: {
      if (n < 8) return YPAYGO_ERR_LINHA_CURTA;
      if (m[2] != s->id_sessao) return YPAYGO_ERR_OUTRA_SESSAO;
      int numero = 0;
      // Three ASCII digits at bytes 4 to 6, most significant first: "042" gives 0, 4, then 42.
      for (int i = 4; i < 7; ++i) {
        if (m[i] < '0' || m[i] > '9') return YPAYGO_ERR_LINHA_NUMERO;
        numero = numero * 10 + (m[i] - '0');
      }
      char texto[kTextoLinha + 1];
      // The text starts at byte 8, so a message of 8 bytes gives an empty line and one of 45 bytes
      // has its 37 characters cut to 32.
      const int tam = std::min(n - 8, kTextoLinha);
      std::memcpy(texto, m + 8, static_cast<std::size_t>(tam));
      texto[tam] = '\0';
      // Kind 0 closes the receipt, and the state changes before the callback so that it already
      // sees the session as finished.
      if (m[3] == 0) s->estado = YPAYGO_FINALIZADA;
      if (s->pf_guardar_linha != nullptr && s->pf_guardar_linha(s->chamador, m[3], numero, m[7], texto) != 0)
        return YPAYGO_ERR_PF_LINHA;
      return YPAYGO_OK;
    }
    case kDisplay:
      if (s->pf_atualizar_display != nullptr && s->pf_atualizar_display(s->chamador, m + 2, n - 2) != 0)
        return YPAYGO_ERR_PF_ATUALIZAR;
      return YPAYGO_OK;
    case kPinDoServidor:
      if (s->pf_enviar_dados_pin != nullptr && s->pf_enviar_dados_pin(s->chamador, m + 2, n - 2) != 0)
        return YPAYGO_ERR_PF_PIN;
      return YPAYGO_OK;
    default:
      return YPAYGO_ERR_TIPO_MSG;
  }
}

// Receives first and sends afterwards, so a result that arrives in this step stops the sending in
// the same step.
int passo(YPAYGO_sessao* s) {
  if (s->estado != YPAYGO_INICIADA && s->estado != YPAYGO_COMPROVANTE) return YPAYGO_ERR_SEM_SESSAO;
  switch (YPGCOM_recebe_dados(&s->cnx, kSegundosMensagem)) {
    case YPGCOM_OK:
      if (int r = despacha(s)) return r;
      break;
    // No complete message is the usual case in a polling loop and must not skip the sending below.
    case YPGCOM_NADA: break;
    case YPGCOM_DESCONECTADO: return YPAYGO_ERR_DESCONECTADO;
    default: return YPAYGO_ERR_RECEPCAO;
  }
  if (s->estado != YPAYGO_INICIADA) return YPAYGO_OK;
  if (int r = envia_teclas(s)) return r;
  return envia_pin(s);
}

// A decimal parameter of a fixed width, right-aligned and '0'-filled.
bool numero(unsigned char* campo, int largura, const char* valor, int tamanho) {
  // Everything is checked before the field is touched, so a refused value leaves it as it was. An
  // empty text is refused, as is a length beyond the end of the text. "57" in a width of 3 becomes
  // "057".
  const int total = static_cast<int>(std::strlen(valor));
  if (tamanho == 0) tamanho = total;
  if (tamanho > largura || tamanho == 0 || tamanho > total) return false;
  for (int i = 0; i < tamanho; ++i)
    if (valor[i] < '0' || valor[i] > '9') return false;
  std::memset(campo, '0', static_cast<std::size_t>(largura - tamanho));
  std::memcpy(campo + largura - tamanho, valor, static_cast<std::size_t>(tamanho));
  return true;
}

// The initial values of these globals change nothing. Because this runs at each
// YPAYGO_Parametrizar, a setting made here wins over an earlier configuration token. A zero count
// turns padding off, whereas a zero size selects the default of 1410.
void aplica_depuracao(YPAYGO_sessao* s) {
  if (YPAYGO_depura_max_bloctec > 0) s->max_bloco_teclas = YPAYGO_depura_max_bloctec;
  if (YPAYGO_depura_tam_bloco >= 0) s->tam_padding = YPAYGO_depura_tam_bloco;
  if (YPAYGO_depura_num_bloco >= 0) s->num_padding = YPAYGO_depura_num_bloco;
  if (YPAYGO_depura_ip_destino[0] != '\0')
    yv::copy_text(s->cnx.tcp.endereco, sizeof s->cnx.tcp.endereco,
                  std::string_view(YPAYGO_depura_ip_destino,
                                   strnlen(YPAYGO_depura_ip_destino, sizeof YPAYGO_depura_ip_destino - 1)));
}

template <typename P>
int guarda(YPAYGO_sessao* s, P YPAYGO_sessao::*campo, P pf) {
  // The pointer to member lets the five setters share one null check. A null callback can be
  // stored, and the places that call it test for that.
  if (s == nullptr) return YPAYGO_ERR_ARGUMENTO;
  s->*campo = pf;
  return YPAYGO_OK;
}

// Where a result field lies in retorno and how it is turned into text; tamanho is the stored
// length, without a terminator.
struct Campo {
  int offset, tamanho;
  enum Forma { texto, byte, data, data_hora } forma;
};
// The index is the field number the POS asks for. Bytes 44, 65 and 120 belong to no field, and the
// last entry ends at 138, just before the receipt flag at 139.
constexpr Campo kCampos[17] = {
    {0, 4, Campo::texto},    {4, 40, Campo::texto},   {45, 1, Campo::byte},       {46, 1, Campo::byte},
    {47, 6, Campo::texto},   {53, 12, Campo::texto},  {66, 6, Campo::texto},      {72, 12, Campo::data_hora},
    {84, 12, Campo::texto},  {96, 3, Campo::texto},   {99, 1, Campo::byte},       {100, 1, Campo::byte},
    {101, 1, Campo::byte},   {102, 6, Campo::data},   {108, 12, Campo::texto},    {121, 6, Campo::texto},
    {127, 12, Campo::data_hora}};

}  // namespace

NVBLOCK_bloco YPAYGO_nvmem = {g_confirmacao, sizeof g_confirmacao, 4, 0};
int YPAYGO_depura_max_bloctec = 0;
int YPAYGO_depura_tam_bloco = -1;
int YPAYGO_depura_num_bloco = -1;
char YPAYGO_depura_ip_destino[30] = "";

extern "C" {

int YPAYGO_Inicializar(YPAYGO_sessao** slot, int pdv, int chamador) {
  // The POS number is one byte of the record and names the port key: past
  // it, POS 300 would read the port of POS 44.
  if (slot == nullptr || pdv < 0 || pdv > 255) return YPAYGO_ERR_ARGUMENTO;
  // A record already in the slot is reused without being released, then wiped below, so whatever
  // its connection held would be lost.
  if (*slot == nullptr) {
    *slot = static_cast<YPAYGO_sessao*>(std::malloc(sizeof(YPAYGO_sessao)));
    if (*slot == nullptr) return YPAYGO_ERR_MEMORIA;
  }
  YPAYGO_sessao* s = *slot;
  std::memset(s, 0, sizeof *s);
  // Must follow the clearing above, as must the connection setup and the defaults below, or they
  // would be wiped. The clearing itself gives state YPAYGO_PARADA, empty queues and null
  // callbacks.
  std::memset(s->mapa_teclas, YPAYGO_NAO_MAPEADA, sizeof s->mapa_teclas);
  YPGCOM_cria(&s->cnx);
  s->parametros[kOffsetLinhas] = 6;
  s->parametros[kOffsetColunas] = 24;
  std::memcpy(s->parametros + kOffsetNumero3, "000", 3);
  s->pdv = static_cast<uint8_t>(pdv);
  s->chamador = chamador;
  return YPAYGO_OK;
}

int YPAYGO_ConfiguraTecla(YPAYGO_sessao* s, int codigo, int caractere) {
  // A null session or a code out of range is ignored and still answers success, so the caller gets
  // no sign that nothing was mapped.
  if (s == nullptr || codigo < 0 || codigo > 255) return YPAYGO_OK;
  if (caractere < 0) s->mapa_teclas[codigo] = YPAYGO_NAO_MAPEADA;
  else if (aceita(caractere)) s->mapa_teclas[codigo] = static_cast<unsigned char>(caractere);
  return YPAYGO_OK;
}

int YPAYGO_TratouConfiguracao(YPAYGO_sessao* s, const char* token) {
  if (s == nullptr || token == nullptr) return 0;
  char chave[16];
  // Two digits is a minimum width: POS 7 looks for "PORT_PDV07=" and POS 123 for "PORT_PDV123=",
  // whose 12 characters and terminator fit the 16 bytes.
  std::snprintf(chave, sizeof chave, "PORT_PDV%02d=", s->pdv);
  int v = 0;
  if (ARGOPT_pegou_int(&v, token, chave, ARGOPT_MAIUSCULAS)) {
    // A port past 16 bits is consumed and ignored, never cut to another port.
    if (v >= 0 && v <= 65535) s->cnx.tcp.porta = static_cast<uint16_t>(v);
    return 1;
  }
  char ip[29];
  if (ARGOPT_pegou_string(ip, sizeof ip, token, "IP_SERVIDOR=", ARGOPT_MAIUSCULAS)) {
    yv::copy_text(s->cnx.tcp.endereco, sizeof s->cnx.tcp.endereco, ip);
    return 1;
  }
  if (ARGOPT_pegou_int(&v, token, "LINHAS_DISPLAY=", ARGOPT_MAIUSCULAS)) {
    if (v >= 2 && v <= 6) s->parametros[kOffsetLinhas] = static_cast<unsigned char>(v);
    return 1;
  }
  if (ARGOPT_pegou_int(&v, token, "COLUNAS_DISPLAY=", ARGOPT_MAIUSCULAS)) {
    if (v >= 16 && v <= 24) s->parametros[kOffsetColunas] = static_cast<unsigned char>(v);
    return 1;
  }
  // These three go straight into the session without a range check; the code that uses them treats
  // zero or negative as the default size, or as no padding for the count.
  if (ARGOPT_pegou_int(&s->tam_padding, token, "TAM_PADDING=", ARGOPT_MAIUSCULAS)) return 1;
  if (ARGOPT_pegou_int(&s->num_padding, token, "NUM_PADDING=", ARGOPT_MAIUSCULAS)) return 1;
  if (ARGOPT_pegou_int(&s->max_bloco_teclas, token, "MAX_PADDING=", ARGOPT_MAIUSCULAS)) return 1;
  return 0;
}

int YPAYGO_Parametrizar(YPAYGO_sessao* s, int tipo, const char* valor, int tamanho) {
  if (s == nullptr || valor == nullptr || tamanho < 0) return YPAYGO_ERR_ARGUMENTO;
  // Runs before the type is looked at, so even a call refused for its type applies the debug
  // settings.
  aplica_depuracao(s);
  switch (tipo) {
    case 0:
    case 1:
      s->parametros[tipo] = static_cast<unsigned char>(valor[0]);
      return YPAYGO_OK;
    case 2: {
      // The value (up to the length or the text's end) fits the 13
      // characters whole, or the field keeps what it held.
      int n = 0;
      while (n < tamanho && valor[n] != '\0') ++n;
      // A length of 0 gives n = 0 and clears the text, unlike types 3 and 4, where it means the
      // whole value.
      if (n > kTamTexto) return YPAYGO_ERR_ARGUMENTO;
      unsigned char* t = s->parametros + kOffsetTexto;
      std::memcpy(t, valor, static_cast<std::size_t>(n));
      std::memset(t + n, 0, static_cast<std::size_t>(kTamTexto - n));
      return YPAYGO_OK;
    }
    case 3:
      return numero(s->parametros + kOffsetNumero12, 12, valor, tamanho) ? YPAYGO_OK : YPAYGO_ERR_NUMERO_12;
    case 4:
      return numero(s->parametros + kOffsetNumero3, 3, valor, tamanho) ? YPAYGO_OK : YPAYGO_ERR_NUMERO_3;
    default:
      return YPAYGO_ERR_TIPO;
  }
}

int YPAYGO_PFCriarDisplay(YPAYGO_sessao* s, YPAYGO_pf_criar_display pf) {
  return guarda(s, &YPAYGO_sessao::pf_criar_display, pf);
}

int YPAYGO_PFAtualizarDisplay(YPAYGO_sessao* s, YPAYGO_pf_atualizar_display pf) {
  return guarda(s, &YPAYGO_sessao::pf_atualizar_display, pf);
}

int YPAYGO_PFDestruirDisplay(YPAYGO_sessao* s, YPAYGO_pf_destruir_display pf) {
  return guarda(s, &YPAYGO_sessao::pf_destruir_display, pf);
}

int YPAYGO_PFEnviarDadosPIN(YPAYGO_sessao* s, YPAYGO_pf_enviar_dados_pin pf) {
  return guarda(s, &YPAYGO_sessao::pf_enviar_dados_pin, pf);
}

int YPAYGO_PFGuardarLinha(YPAYGO_sessao* s, YPAYGO_pf_guardar_linha pf) {
  return guarda(s, &YPAYGO_sessao::pf_guardar_linha, pf);
}

int YPAYGO_ReceberTeclas(YPAYGO_sessao* s, const unsigned char* codigos, int quantidade) {
  if (s == nullptr || codigos == nullptr || quantidade < 0) return YPAYGO_ERR_ARGUMENTO;
  for (int i = 0; i < quantidade; ++i) {
    const unsigned char c = s->mapa_teclas[codigos[i]];
    // An unmapped code yields 255, which aceita refuses, so it is skipped without taking a place
    // in the ring.
    if (aceita(c) && !teclas(s).poe(c)) return YPAYGO_ERR_TECLAS_CHEIO;
  }
  return YPAYGO_OK;
}

int YPAYGO_ReceberDadosPIN(YPAYGO_sessao* s, const unsigned char* dados, int tamanho) {
  if (s == nullptr || dados == nullptr || tamanho < 0) return YPAYGO_ERR_ARGUMENTO;
  for (int i = 0; i < tamanho; ++i)
    if (!pin(s).poe(dados[i])) return YPAYGO_ERR_PIN_CHEIO;
  return YPAYGO_OK;
}

int YPAYGO_Conectar(YPAYGO_sessao* s) {
  if (s == nullptr) return YPAYGO_ERR_ARGUMENTO;
  if (s->cnx.tcp.conectado != 0) return YPAYGO_OK;
  if (s->cnx.tcp.endereco[0] == '\0') return YPAYGO_ERR_SEM_ENDERECO;
  // Port 0 is what YPAYGO_Inicializar leaves, so it stands for a port not yet configured.
  if (s->cnx.tcp.porta == 0) return YPAYGO_ERR_SEM_PORTA;
  return YPGCOM_conecta(&s->cnx) == YPGCOM_OK ? YPAYGO_OK : YPAYGO_ERR_CONEXAO;
}

int YPAYGO_Desconectar(YPAYGO_sessao* s) {
  if (s == nullptr) return YPAYGO_ERR_ARGUMENTO;
  YPGCOM_desconecta(&s->cnx);
  return YPAYGO_OK;
}

int YPAYGO_IniciarSessao(YPAYGO_sessao* s, int id_sessao) {
  // One byte on the wire: an id past it would start the session of another.
  if (s == nullptr || id_sessao < 1 || id_sessao > 255) return YPAYGO_ERR_ARGUMENTO;
  if (s->cnx.tcp.conectado == 0) return YPAYGO_ERR_DESCONECTADO;
  // Must come before the start message is built, since both use s->tx. A connection lost here
  // shows up when the start itself is sent.
  if (g_confirmacao[kPendente] != 0) envia_confirmacao(s);
  // Otherwise YPAYGO_PossuiComprovante could still report the receipt of the previous session.
  std::memset(s->retorno, 0, sizeof s->retorno);
  if (s->pf_criar_display != nullptr &&
      s->pf_criar_display(s->chamador, s->parametros[kOffsetLinhas], s->parametros[kOffsetColunas], 13) != 0)
    return YPAYGO_ERR_PF_CRIAR;
  s->id_sessao = static_cast<uint8_t>(id_sessao);
  unsigned char* m = corpo(s);
  m[0] = kInicio;
  m[1] = kInicioSessao;
  m[2] = s->id_sessao;
  std::memcpy(m + 3, s->parametros, YPAYGO_TAM_PARAMETROS);
  if (int r = envia(s, 3 + YPAYGO_TAM_PARAMETROS)) return r;
  // Set only once the start has gone out, so after a failed send passo does not treat the session
  // as running.
  s->estado = YPAYGO_INICIADA;
  return YPAYGO_OK;
}

int YPAYGO_Escalador(YPAYGO_sessao* s) {
  if (s == nullptr) return YPAYGO_ERR_ARGUMENTO;
  const int r = passo(s);
  // Having no session is no reason to close: the POS may poll between connecting and starting, and
  // closing here would drop that connection and run the destroy-display callback at each poll.
  if (r != YPAYGO_OK && r != YPAYGO_ERR_SEM_SESSAO) {
    // The close's own result is ignored so that r keeps the failure that caused it.
    YPAYGO_FecharSessao(s);
    YPGCOM_desconecta(&s->cnx);
  }
  s->resultado = r;
  return r;
}

int YPAYGO_FinalizouSessao(YPAYGO_sessao* s, int* fim) {
  if (s == nullptr) return 1;
  if (fim == nullptr) return 0;
  *fim = s->resultado;
  return s->resultado != YPAYGO_OK || s->estado == YPAYGO_FINALIZADA ? 1 : 0;
}

int YPAYGO_PossuiComprovante(YPAYGO_sessao* s) {
  return s != nullptr && s->retorno[kByteComprovante] == 1 ? 1 : 0;
}

int YPAYGO_LerDadosDeRetorno(YPAYGO_sessao* s, int campo, char* saida, int tamanho) {
  if (s == nullptr || saida == nullptr) return YPAYGO_ERR_ARGUMENTO;
  if (campo < 0 || campo > 16) return YPAYGO_ERR_CAMPO;
  const Campo& c = kCampos[campo];
  const unsigned char* p = s->retorno + c.offset;
  // A byte field prints as three digits, so it needs 4 bytes with the terminator; the others need
  // their stored length plus one.
  const int precisa = c.forma == Campo::byte ? 4 : c.tamanho + 1;
  if (tamanho < precisa) return YPAYGO_ERR_SAIDA_PEQUENA;
  switch (c.forma) {
    case Campo::byte:
      std::snprintf(saida, 4, "%03u", static_cast<unsigned>(p[0]));
      return YPAYGO_OK;
    case Campo::texto:
      std::memcpy(saida, p, static_cast<std::size_t>(c.tamanho));
      break;
    case Campo::data:
    // "240517093000" becomes "170524093000": day, month and year swap ends and the time is copied
    // as it is. For the 6-byte date the last copy has length 0.
    case Campo::data_hora:
      // Stored year first; the POS reads day first.
      std::memcpy(saida, p + 4, 2);
      std::memcpy(saida + 2, p + 2, 2);
      std::memcpy(saida + 4, p, 2);
      std::memcpy(saida + 6, p + 6, static_cast<std::size_t>(c.tamanho - 6));
      break;
  }
  saida[c.tamanho] = '\0';
  return YPAYGO_OK;
}

int YPAYGO_EnviarConfirmacao(YPAYGO_sessao* s, int confirma) {
  if (s == nullptr) return YPAYGO_ERR_ARGUMENTO;
  // The block is filled and marked before connecting, so if the server cannot be reached the
  // confirmation is still kept for the next YPAYGO_IniciarSessao.
  g_confirmacao[kPendente] = 1;
  g_confirmacao[kIdConfirmado] = s->id_sessao;
  g_confirmacao[kCodigo] = confirma != 0 ? 2 : 1;
  YPAYGO_nvmem.flags |= 1;
  if (int r = YPAYGO_Conectar(s)) return r;
  const int r = envia_confirmacao(s);
  // The connection is closed whether or not the send worked, including one that was already open
  // before this call.
  YPGCOM_desconecta(&s->cnx);
  return r;
}

int YPAYGO_FecharSessao(YPAYGO_sessao* s) {
  if (s == nullptr) return YPAYGO_ERR_ARGUMENTO;
  // Set before the reset, so the session counts as finished even when the destroy-display callback
  // fails.
  s->estado = YPAYGO_FINALIZADA;
  return reinicia(s);
}

int YPAYGO_Terminar(YPAYGO_sessao** slot) {
  if (slot == nullptr) return YPAYGO_ERR_ARGUMENTO;
  if (*slot != nullptr) {
    // The connection must be released first, because its record lies inside the memory freed next.
    YPGCOM_destroi(&(*slot)->cnx);
    std::free(*slot);
    *slot = nullptr;
  }
  return YPAYGO_OK;
}

int YPAYGO_tratou_argumento(const char*) { return 0; }

}  // extern "C"

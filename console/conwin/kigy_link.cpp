// The TCP side of the remote presentation link: four slots in client or server role, the greeting, the listening server, keys and blocks coming back, the selection and command queues and the capability queries.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "argopt.h"
#include "kigy.h"
#include "kigy_interno.hpp"
#include "rtclock.h"
#include "sock.h"
#include "thread.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

// Keeps up to four TCP links to remote presentations, dialling out for client slots and adopting
// peers that connect to the checkout's listener. Before a send, prepara connects the slot and
// greets when due, and envia_com_prazo then moves the bytes. KIGY_ha_tecla takes incoming bytes
// one at a time through the slot's parser, which yields keys or fills the selection and command
// queues. The slots and the server record are shared without a lock. Waits are polling loops that
// run the POS's step, so the public functions can be entered again in the middle of a connect,
// send or close.
static_assert(sizeof(KIGY_apresentacao) == 32);
static_assert(offsetof(KIGY_apresentacao, porta) == 30);
static_assert(sizeof(KIGYSELEC_selecao) == 16);
static_assert(offsetof(KIGYSELEC_selecao, extra) == 4);

extern "C" {
// An address beginning with "#" stands for the checkout's own, looked up in KIGY_meu_ip when the
// slot connects.
KIGY_apresentacao KIGY_apresent[4] = {{"#", 11011}, {"", 11011}, {"", 11011}, {"", 11011}};
uint16_t KIGY_default_para_port_base = 11011;
char KIGY_meu_ip[30] = "";
uint32_t KIGY_meu_numero = 0;
// Zero means no fixed number: the server port then uses KIGY_meu_numero.
int32_t KIGY_numero_fixo = 0;
// Zero means no server: comeca_a_escutar refuses before it allocates anything.
uint16_t KIGY_servidor_port_base = 0;
uint16_t KIGY_servidor_modo_handshake = 0;
// Bytes 1 to 3 go out in the greeting; byte 0 is not sent.
uint8_t KIGY_flags_aplic[4] = {0, 0, 0, 0};
KIGY_func_escalador KIGY_pf_escalador = nullptr;
}

namespace {

constexpr int kSegundosSocket = 3;     // connect, disconnect and listener stop
constexpr int kSegundosEnvio = 5;
constexpr int kSegundosReconexao = 20;
constexpr int kSegundosSaudacao = 300;

constexpr uint32_t kSaudacaoDevida = 1;
constexpr uint32_t kPrecisaSincro = 2;

// One presentation slot. The records are allocated through the allocation
// registry into the slot's own variables, which live as long as the process.
struct Enlace {
  // KIGY_FLAG_ bits, which callers change through KIGY_altera_flags; marcas below holds the link's
  // internal bits.
  uint32_t flags;
  int32_t conectado;
  YSQT_ender* local;
  YSQT_ender* remoto;
  YSQT_ctrl* ctrl;
  // The moment at which the current send gives up, not a duration.
  RTCLOCK_momento prazo_envio;
  uint32_t marcas;
  RTCLOCK_momento proxima_saudacao;
  // Also set when a peer is adopted; conecta_cliente measures the 20 s pause from it.
  RTCLOCK_momento ultima_tentativa;
  int estado;  // input parser: 0 keys, 1-2 block length, 3 block bytes
  uint8_t capacidades[16];
  uint16_t esperado;
  // Counts the bytes of the block that arrived, stored or not, so it can pass the 64 that bloco
  // holds. It stops at esperado, at most 65535, and so does not wrap.
  uint16_t contados;
  uint8_t bloco[64];
  // Set on adoption and not cleared when the link closes: prepara then answers KIGY_INUTILIZAVEL
  // until another peer takes the slot.
  uint8_t aceito;
};

// Slot 0 starts as an interactive client (flags 3). The others start without flags, which leaves
// them free for adota.
Enlace g_enlaces[kigy::kSlots] = {{3, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, {}, 0, 0, {}, 0},
                                  {}, {}, {}};

struct Servidor {
  YSQT_ctrl* escuta;
  // The record the next accepted connection will land in. It is kept from poll to poll and becomes
  // null once adota has moved it into a slot.
  YSQT_ctrl* pendente;
  // The listening address; adota copies it as the local address of each adopted link.
  YSQT_ender* endereco;
  bool escutando;
};
Servidor g_srv = {};

// Rings of four.
template <typename T>
struct Fila {
  T itens[4];
  // inicio is the index of the oldest item. An all-zero ring is a valid empty one, which the
  // clearing functions rely on.
  int inicio, quantos;
  bool poe(const T& v) {
    if (quantos == 4) return false;
    // With inicio 3 and two items held, the new one goes to (3 + 2) % 4 = 1.
    itens[(inicio + quantos) % 4] = v;
    ++quantos;
    return true;
  }
  bool tira(T* v) {
    if (quantos == 0) return false;
    // A null v discards the oldest item.
    if (v != nullptr) *v = itens[inicio];
    inicio = (inicio + 1) % 4;
    --quantos;
    return true;
  }
};
Fila<KIGYSELEC_selecao> g_selecoes = {};
Fila<int16_t> g_comandos = {};

// Starting at the last slot makes the first read begin with slot 0.
int g_ultimo_lido = kigy::kSlots - 1;
// True while KIGY_ha_tecla runs. Reading can connect a slot, and that wait runs the POS's step,
// which may ask for keys again.
bool g_lendo = false;

// The registry works on the address of the pointer variable itself, so pass the slot's or server's
// own field, not a copy of the pointer.
template <typename T>
void** var(T** p) {
  return reinterpret_cast<void**>(p);
}

// The socket is ended before its record is released, since the call needs the record. The null
// test here and the one in passo_servidor count on the release leaving the variable null.
void fecha_ctrl(YSQT_ctrl** c) {
  if (*c == nullptr) return;
  YSQT_encerra(*c);
  YALLOC_libera(var(c));
}

void libera_registros(Enlace& e) {
  fecha_ctrl(&e.ctrl);
  YALLOC_libera(var(&e.local));
  YALLOC_libera(var(&e.remoto));
}

// Serves both the normal stop and a failed start. With escutando false, the next passo_servidor
// tries to listen again from the beginning.
void libera_servidor() {
  fecha_ctrl(&g_srv.escuta);
  fecha_ctrl(&g_srv.pendente);
  YALLOC_libera(var(&g_srv.endereco));
  g_srv.escutando = false;
}

// The records go with the library: the registry must not keep the addresses
// of variables that are unmapped.
struct Limpeza {
  ~Limpeza() {
    // Releases directly, without the timed disconnect, so the POS's step is not run during process
    // exit.
    for (Enlace& e : g_enlaces) libera_registros(e);
    libera_servidor();
  }
} g_limpeza;

// Looks the address up on first need and keeps it; a value set beforehand wins. False means there
// is still no address.
bool meu_ip() {
  if (KIGY_meu_ip[0] == '\0') {
    char texto[YSQT_TAM_DESCRICAO];
    YSQT_endereco_local(texto);
    yv::copy_text(KIGY_meu_ip, sizeof KIGY_meu_ip, texto);
  }
  return KIGY_meu_ip[0] != '\0';
}

// The POS's step, and a millisecond for the peer before the next poll.
void espera() {
  kigy::escala();
  ::usleep(1000);
}

// On failure the first record may already be allocated; the callers release the slot's records.
int aloca_enderecos(Enlace& e) {
  if (YSQT_tam_ender <= 0) return KIGY_ERR_TAM_ENDER;
  const auto n = static_cast<size_t>(YSQT_tam_ender);
  if (YALLOC_alocou(var(&e.local), n) == 0 || YALLOC_alocou(var(&e.remoto), n) == 0) return KIGY_ERR_MEM_ENDER;
  return KIGY_OK;
}

// A record that cannot be initialised is released here, so on failure nothing is left for the
// caller to end.
int aloca_ctrl(YSQT_ctrl** c) {
  if (YSQT_tam_ctrl <= 0) return KIGY_ERR_TAM_CTRL;
  if (YALLOC_alocou(var(c), static_cast<size_t>(YSQT_tam_ctrl)) == 0) return KIGY_ERR_CTRL;
  if (YSQT_inicializa(*c) != 0) {
    YALLOC_libera(var(c));
    return KIGY_ERR_CTRL;
  }
  return KIGY_OK;
}

// A new peer starts from nothing: no capabilities, no half-read block.
void abre_enlace(Enlace& e, uint32_t marcas) {
  e.conectado = 1;
  e.marcas |= marcas;
  e.estado = 0;
  e.contados = 0;
  std::memset(e.capacidades, 0, sizeof e.capacidades);
}

// Makes one whole attempt, polling until the connection is up, refused or out of time. A failure
// may leave records behind, which conecta_cliente releases. The local port is the remote port plus
// the checkout's number: 11011 with number 3 binds 11014.
int tenta_conectar(int i) {
  Enlace& e = g_enlaces[i];
  const KIGY_apresentacao& ap = KIGY_apresent[i];
  if (!meu_ip()) return KIGY_ERR_SEM_IP;
  // Records of an earlier link go first, since the allocations below reuse the same variables.
  libera_registros(e);
  int r = aloca_enderecos(e);
  if (r == KIGY_OK) r = aloca_ctrl(&e.ctrl);
  if (r != KIGY_OK) return r;
  const char* destino = ap.endereco[0] == '#' ? KIGY_meu_ip : ap.endereco;
  if (YSQT_inet_addr(e.remoto, destino, ap.porta) != YSQT_OK) return KIGY_ERR_IP_APRESENTACAO;
  // A sum past 16 bits is refused: wrapped, it would bind another checkout's port.
  const uint64_t porta_local = uint64_t{KIGY_meu_numero} + ap.porta;
  if (porta_local > 65535) return KIGY_ERR_IP_LOCAL;
  if (YSQT_inet_addr(e.local, KIGY_meu_ip, static_cast<int>(porta_local)) != YSQT_OK) return KIGY_ERR_IP_LOCAL;
  if (YSQT_dispara_conexao(e.ctrl, e.remoto, kSegundosSocket, e.local) != YSQT_OK) return KIGY_ERR_DISPARO;
  for (;;) {
    switch (YSQT_ve_se_conectou(e.ctrl)) {
      case YSQT_ANDAMENTO:
        espera();
        continue;
      case YSQT_PRONTO:
        abre_enlace(e, kSaudacaoDevida);
        return KIGY_OK;
      case YSQT_FALHOU:
        return KIGY_ERR_CONEXAO;
      case YSQT_PRAZO:
        return KIGY_ERR_PRAZO_CONEXAO;
      default:
        return KIGY_ERR_CONEXAO_OUTRA;
    }
  }
}

int conecta_cliente(int i) {
  Enlace& e = g_enlaces[i];
  if (KIGY_meu_numero == 0) return KIGY_ERR_NUMERO_ZERO;
  if ((e.flags & KIGY_FLAG_CLIENTE) == 0) return KIGY_NAO_CLIENTE;
  if (e.conectado != 0) return KIGY_OK;
  const RTCLOCK_momento agora = RTCLOCK_instante();
  // A clock set back must not hold the link off until it catches up.
  if (agora >= e.ultima_tentativa && agora - e.ultima_tentativa < kSegundosReconexao) return KIGY_ESPERA_RECONEXAO;
  // Stamped before the attempt, because the POS's step runs while it waits: a nested call finds
  // the recent time and answers KIGY_ESPERA_RECONEXAO instead of freeing the records in use. An
  // attempt at second 1000 blocks one at 1005 and allows one at 1020.
  e.ultima_tentativa = agora;
  const int r = tenta_conectar(i);
  if (r != KIGY_OK) {
    libera_registros(e);
    e.conectado = 0;
  }
  return r;
}

// The greeting and the start-up block open every link and are repeated
// every 300 s, at the first send once that time has come.
int saudacao(int i) {
  Enlace& e = g_enlaces[i];
  const RTCLOCK_momento agora = RTCLOCK_instante();
  if ((e.marcas & kSaudacaoDevida) == 0 && agora >= e.proxima_saudacao) e.marcas |= kSaudacaoDevida;
  if ((e.marcas & kSaudacaoDevida) == 0) return KIGY_OK;
  // A frame is a two-byte length, low byte first, and its payload: 5, 0 announces the five bytes
  // from 'L' on.
  const uint8_t ola[7] = {5, 0, 'L', 1, KIGY_flags_aplic[1], KIGY_flags_aplic[2], KIGY_flags_aplic[3]};
  int r = kigy::envia_com_prazo(i, ola, sizeof ola);
  const kigy::BlocoMontagem& b = kigy::bloco_montagem();
  if (r == KIGY_OK && b.tamanho > 0) r = kigy::envia_com_prazo(i, b.dados, b.tamanho);
  if (r != KIGY_OK) return r;
  // Cleared after both sends succeed; if either fails, the greeting stays due and the next prepara
  // starts it over.
  e.marcas &= ~kSaudacaoDevida;
  e.proxima_saudacao = RTCLOCK_instante() + kSegundosSaudacao;
  return KIGY_OK;
}

// Runs on the accept poll's thread before the hand-over.
void passo_conexao(YTHREAD_ctrl* thread, YSQT_ctrl*, void*, int) {
  YTHREAD_escalador(thread);
  YTHREAD_escalador(thread);
}

int comeca_a_escutar() {
  if (KIGY_servidor_port_base == 0) return KIGY_ERR_SEM_PORTA_BASE;
  // The own number must be set even when the fixed number decides the port.
  if (KIGY_meu_numero == 0) return KIGY_ERR_NUMERO_ZERO;
  if (!meu_ip()) return KIGY_ERR_SEM_IP;
  // A fixed number below zero, or a sum past 16 bits, is no port of this
  // checkout: wrapped, the server would listen on another's.
  const int64_t numero = KIGY_numero_fixo != 0 ? int64_t{KIGY_numero_fixo} : int64_t{KIGY_meu_numero};
  // Summed in 64 bits so that the range test sees the true value: base 12000 with number 3 gives
  // 12003, while 65535 with 3 gives 65538 and is refused.
  const int64_t soma = numero + KIGY_servidor_port_base;
  if (numero < 0 || soma > 65535) return KIGY_INUTILIZAVEL;
  if (YSQT_tam_ender <= 0) return KIGY_ERR_TAM_ENDER;
  if (YALLOC_alocou(var(&g_srv.endereco), static_cast<size_t>(YSQT_tam_ender)) == 0) return KIGY_ERR_MEM_ENDER;
  int r = aloca_ctrl(&g_srv.escuta);
  if (r != KIGY_OK) {
    libera_servidor();
    return r;
  }
  const auto porta = static_cast<uint16_t>(soma);
  if (YSQT_inet_addr(g_srv.endereco, "0.0.0.0", porta) != YSQT_OK ||
      YSQT_dispara_listen(g_srv.escuta, g_srv.endereco, porta, 0) != YSQT_OK) {
    libera_servidor();
    return KIGY_INUTILIZAVEL;
  }
  g_srv.escutando = true;
  return KIGY_OK;
}

void adota(YSQT_ctrl** aceito) {
  int livre = -1;
  for (int i = 0; i < kigy::kSlots && livre < 0; ++i) {
    const Enlace& e = g_enlaces[i];
    // A client slot is skipped even while disconnected, since it is kept for its own presentation.
    if ((e.flags & KIGY_FLAG_CLIENTE) == 0 && e.conectado == 0) livre = i;
  }
  if (livre < 0) {
    // All slots are taken: the new peer is closed at once, and the next poll allocates a fresh
    // record.
    fecha_ctrl(aceito);
    return;
  }
  Enlace& e = g_enlaces[livre];
  libera_registros(e);
  e.ctrl = *aceito;  // the registry's entry for the pending variable is now free
  *aceito = nullptr;
  if (aloca_enderecos(e) != KIGY_OK) {
    // The connection already belongs to the slot, so this release closes it too.
    libera_registros(e);
    return;
  }
  e.ultima_tentativa = RTCLOCK_instante();
  std::memcpy(e.local, g_srv.endereco, static_cast<size_t>(YSQT_tam_ender));
  // Marks left by the slot's previous link are dropped; abre_enlace only adds to them.
  e.marcas = 0;
  abre_enlace(e, kSaudacaoDevida | kPrecisaSincro);
  YSQT_pega_outrolado(e.ctrl, e.remoto);
  // Replaces the flags whole: without the client flag the slot is never dialled and is free again
  // once the peer leaves.
  e.flags = KIGY_FLAG_INTERATIVA;
  e.aceito = 1;
}

void para_servidor() {
  // The abort is awaited while the listening record still exists; if it cannot be started, the
  // records are released all the same.
  if (g_srv.escutando && YSQT_dispara_aborlisten(g_srv.escuta, kSegundosSocket) == YSQT_OK) {
    while (YSQT_ve_se_aborlisten_acabou(g_srv.escuta) == YSQT_ANDAMENTO) espera();
  }
  libera_servidor();
}

// Feeds one byte to the slot's parser: the key it makes, or -1 when the
// byte belongs to a block.
int analisa(Enlace& e, uint8_t b) {
  bool completo = false;
  // The bytes 41 00 05 00 47 01 00 02 00 42 give key 0x41, then a block of length 5 holding 47 01
  // 00 02 00, then key 0x42.
  switch (e.estado) {
    case 0:
      // Zero opens a block, so key 0 itself has to come inside one: 00 02 00 00 00.
      if (b != 0) return b;
      e.estado = 1;
      e.contados = 0;
      return -1;
    case 1:
      e.esperado = b;
      e.estado = 2;
      return -1;
    case 2:
      e.esperado = static_cast<uint16_t>(e.esperado | (b << 8));
      e.estado = 3;
      // An empty block has no further byte to complete it, so it ends here; otherwise the next key
      // would be swallowed as its content.
      completo = e.esperado == 0;
      break;
    default:
      // Bytes past 64 are dropped but still counted, so an oversized block is consumed to its end
      // and the next byte is again read as a key or a new block.
      if (e.contados < sizeof e.bloco) e.bloco[e.contados] = b;
      ++e.contados;
      completo = e.contados >= e.esperado;
      break;
  }
  if (!completo) return -1;
  e.estado = 0;
  const int n = e.contados < sizeof e.bloco ? e.contados : static_cast<int>(sizeof e.bloco);
  if (n >= 1 && e.bloco[0] == 0x01) {
    // A capability block replaces the earlier set: bytes it does not carry become 0, and those
    // past 16 are ignored.
    std::memset(e.capacidades, 0, sizeof e.capacidades);
    std::memcpy(e.capacidades, e.bloco + 1, static_cast<size_t>(n - 1 < 16 ? n - 1 : 16));
    return -1;
  }
  unsigned char tecla = 0;
  return KIGY_tratou_bloco_especial(e.bloco, n, 0, &tecla) == 0 ? tecla : -1;
}

// Low byte first: 34 12 gives 0x1234. Callers narrow the result to 16 signed bits, so values from
// 0x8000 up turn negative.
int le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Feature 1 is the slot's own flag; the rest come from the peer's capability block. Features 3 to
// 9 are bits 0 to 6 of the second byte: 0x09 has bits 0 and 3, that is features 3 and 6. Other
// numbers are unsupported.
bool suporta(const Enlace& e, int recurso) {
  if (recurso == 1) return (e.flags & KIGY_FLAG_INTERATIVA) != 0;
  if (recurso == 2) return (e.capacidades[0] & 1) != 0;
  if (recurso >= 3 && recurso <= 9) return (e.capacidades[1] & (1u << (recurso - 3))) != 0;
  return false;
}

bool slot_valido(int slot) { return slot >= 0 && slot < kigy::kSlots; }

}  // namespace

namespace kigy {

void escala() {
  if (KIGY_pf_escalador != nullptr) KIGY_pf_escalador();
  else KIGY_escalador();
}

int passo_servidor() {
  if (!g_srv.escutando) {
    const int r = comeca_a_escutar();
    if (r != KIGY_OK) return r;
  }
  // Made ahead of the poll, which needs somewhere to put a connection.
  if (g_srv.pendente == nullptr) {
    const int r = aloca_ctrl(&g_srv.pendente);
    if (r != KIGY_OK) return r;
  }
  const int r = YSQT_ve_listen_acabou_mt(g_srv.escuta, g_srv.pendente, 0, passo_conexao, nullptr,
                                         KIGY_servidor_modo_handshake);
  // Nobody has connected yet; the pending record stays for the next step.
  if (r == YSQT_ANDAMENTO) return KIGY_OK;
  if (r != YSQT_PRONTO) {
    libera_servidor();  // listening starts again at the next step
    return r;
  }
  adota(&g_srv.pendente);
  return KIGY_OK;
}

int prepara(int i) {
  Enlace& e = g_enlaces[i];
  // Tested before the client flag: the checkout cannot dial a peer that came to it, so a closed
  // accepted slot is unusable, not retried.
  if (e.aceito != 0) return e.conectado != 0 ? saudacao(i) : KIGY_INUTILIZAVEL;
  if ((e.flags & KIGY_FLAG_CLIENTE) != 0) {
    const int r = conecta_cliente(i);
    return r != KIGY_OK ? r : saudacao(i);
  }
  return KIGY_INUTILIZAVEL;
}

int envia_com_prazo(int i, const uint8_t* dados, int n) {
  Enlace& e = g_enlaces[i];
  // One deadline covers the whole send, however many pieces it takes.
  e.prazo_envio = RTCLOCK_instante() + kSegundosEnvio;
  int feito = 0;
  while (feito < n) {
    int enviados = 0;
    const int r = YSQT_envia_um_bloco(e.ctrl, dados + feito, n - feito, &enviados);
    // The call took everything that was left; a result of 1 means a part, and the loop goes on
    // from there.
    if (r == YSQT_OK) return KIGY_OK;
    if (r != 1) return KIGY_ERR_PERDIDA;
    feito += enviados;
    if (RTCLOCK_instante() >= e.prazo_envio) return KIGY_ERR_PRAZO_ENVIO;
    espera();
  }
  return KIGY_OK;
}

void desconecta(int i) {
  Enlace& e = g_enlaces[i];
  // Makes the call harmless on a closed slot, which the setters rely on.
  if (e.conectado == 0) return;
  if (e.ctrl != nullptr && YSQT_dispara_desconexao(e.ctrl, kSegundosSocket) == YSQT_OK) {
    while (YSQT_ve_se_desconectou(e.ctrl) == YSQT_ANDAMENTO) espera();
  }
  // With this flag a closed client slot stops being a client: it is not dialled again and adota
  // may take it.
  if ((e.flags & KIGY_FLAG_LIMPA_AO_FECHAR) != 0) e.flags &= ~static_cast<uint32_t>(KIGY_FLAG_CLIENTE);
  e.conectado = 0;
  libera_registros(e);
}

bool precisa_sincronizar(int i) { return (g_enlaces[i].marcas & kPrecisaSincro) != 0; }

// Every accepted link, which KIGY_desconecta leaves open.
void desconecta_aceitos() {
  for (int i = 0; i < kSlots; ++i)
    if (g_enlaces[i].aceito != 0) desconecta(i);
}

}  // namespace kigy

extern "C" {

void KIGY_escalador(void) {}

int KIGY_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] {
    // Yields the text after the prefix, or null when the option is not one of the server's.
    const char* resto = ARGOPT_compara(opcao, "SERVIDOR.", ARGOPT_MAIUSCULAS);
    if (resto == nullptr) return 0;
    // The fixed number stands in for the own number in a 16-bit port: one
    // past 16 bits (or its 32-bit pattern, negative as the variable holds
    // it) could only wrap into another port, and is not taken.
    uint16_t fixo = 0;
    if (ARGOPT_pegou_binario(&fixo, 2, resto, "FIXO=", ARGOPT_MAIUSCULAS) != 0) {
      KIGY_numero_fixo = fixo;
      return 1;
    }
    // The size 2 matches the 16-bit variables. A value that does not fit, such as PORTA=70000,
    // counts as not handled.
    return ARGOPT_pegou_binario(&KIGY_servidor_port_base, 2, resto, "PORTA=", ARGOPT_MAIUSCULAS) != 0 ||
                   ARGOPT_pegou_binario(&KIGY_servidor_modo_handshake, 2, resto, "MODO=", ARGOPT_MAIUSCULAS) != 0
               ? 1
               : 0;
  });
}

int KIGY_conecta(void) {
  return yv::guard(KIGY_INUTILIZAVEL, [] {
    // The result is ignored: having no server must not keep client slots from connecting.
    kigy::passo_servidor();
    int resultado = KIGY_OK;
    for (int i = 0; i < kigy::kSlots; ++i) {
      const int r = kigy::prepara(i);
      // Unusable slots are normal and not reported. When several others fail, the code of the last
      // one is returned.
      if (r != KIGY_OK && r != KIGY_INUTILIZAVEL) resultado = r;
    }
    return resultado;
  });
}

int KIGY_desconecta(void) {
  return yv::guard(KIGY_OK, [] {
    para_servidor();
    for (int i = 0; i < kigy::kSlots; ++i)
      if ((g_enlaces[i].flags & KIGY_FLAG_CLIENTE) != 0) kigy::desconecta(i);
    return KIGY_OK;
  });
}

int KIGY_muda_porta(int slot, const char* texto) {
  if (!slot_valido(slot)) return KIGY_INUTILIZAVEL;
  return yv::guard(KIGY_INUTILIZAVEL, [&] {
    // Closed first so that the next connection uses the new port. The 20 s pause still counts from
    // the last attempt.
    kigy::desconecta(slot);
    // The whole text or nothing: "12x" is no port 12.
    const auto porta = texto != nullptr ? yv::decimal_value(texto, 65535) : std::nullopt;
    KIGY_apresent[slot].porta = porta ? static_cast<uint16_t>(*porta) : KIGY_default_para_port_base;
    return KIGY_OK;
  });
}

int KIGY_muda_ip(int slot, const char* texto) {
  if (!slot_valido(slot)) return KIGY_INUTILIZAVEL;
  return yv::guard(KIGY_INUTILIZAVEL, [&] {
    kigy::desconecta(slot);
    char* destino = KIGY_apresent[slot].endereco;
    if (texto == nullptr || texto[0] == '#') {
      yv::copy_text(destino, sizeof KIGY_apresent[slot].endereco, "#");
    } else {
      YSQT_ender prova;
      // Text that is no address leaves the old one in place, yet the answer is still KIGY_OK and
      // the link has been closed. Port 0 serves because only the address is being checked.
      if (YSQT_inet_addr(&prova, texto, 0) == YSQT_OK) yv::copy_text(destino, sizeof KIGY_apresent[slot].endereco, texto);
    }
    return KIGY_OK;
  });
}

int KIGY_altera_flags(int slot, uint32_t manter, uint32_t ligar) {
  if (!slot_valido(slot)) return KIGY_INUTILIZAVEL;
  // Keeps the bits in manter, then adds those in ligar: 0 and 6 set exactly 6. An open connection
  // is not touched.
  g_enlaces[slot].flags = (g_enlaces[slot].flags & manter) | ligar;
  return KIGY_OK;
}

uint32_t KIGY_le_flags(int slot) { return slot_valido(slot) ? g_enlaces[slot].flags : 0; }

int KIGY_muda_meu_numero(uint32_t numero) {
  return yv::guard(KIGY_OK, [&] {
    if (numero != KIGY_meu_numero) {
      // The listening port depends on the number, so the server stops and the next passo_servidor
      // opens the new one. Links already open stay.
      para_servidor();
      KIGY_meu_numero = numero;
    }
    return KIGY_OK;
  });
}

int KIGY_ha_tecla(int* tecla) {
  if (g_lendo) return 0;
  g_lendo = true;
  // Lowers g_lendo on every way out, exceptions included; left up, it would block key reading for
  // good.
  struct Fim {
    ~Fim() { g_lendo = false; }
  } fim;
  return yv::guard(0, [&] {
    kigy::passo_servidor();
    for (int k = 0; k < kigy::kSlots; ++k) {
      // Starts after the slot read last, so a busy presentation cannot starve the others: after
      // slot 2 the order is 3, 0, 1, 2.
      const int i = (g_ultimo_lido + 1) % kigy::kSlots;
      g_ultimo_lido = i;
      Enlace& e = g_enlaces[i];
      if ((e.flags & KIGY_FLAG_INTERATIVA) == 0) continue;
      // Reading can dial a client slot too, but does not greet it: the greeting stays due until
      // prepara runs.
      if (e.conectado == 0 && conecta_cliente(i) != KIGY_OK) continue;
      unsigned char b = 0;
      const int r = YSQT_recebe_um_byte(e.ctrl, &b);
      if (r == 2) {
        kigy::desconecta(i);
        continue;
      }
      if (r != 0) continue;
      // Takes at most one byte per slot in a call, so a block is gathered over several calls; a
      // byte without a key passes the turn to the next slot.
      const int t = analisa(e, b);
      if (t >= 0) {
        if (tecla != nullptr) *tecla = t;
        return 1;
      }
    }
    return 0;
  });
}

// Answers 0 only when the block carries a key; 1 covers queued, ignored and too short blocks
// alike. A full queue loses the item without notice.
int KIGY_tratou_bloco_especial(const unsigned char* bloco, int tamanho, int, unsigned char* tecla) {
  if (bloco == nullptr || tamanho < 1) return 1;
  KIGYSELEC_selecao s = {};
  switch (bloco[0]) {
    case 0x00:
      if (tamanho < 2) return 1;
      if (tecla != nullptr) *tecla = bloco[1];
      return 0;
    case 0x03:
      if (tamanho >= 3) KIGY_poe_na_fila_comandos(static_cast<int16_t>(le16(bloco + 1)));
      return 1;
    case 'G':
    case 'N':
      if (tamanho < 5) return 1;
      s.primeiro = static_cast<int16_t>(le16(bloco + 1));
      // 'G' passes the second value as it is; 'N' folds it into 10000 to 19999, so 7 becomes 10007
      // and 12345 stays 12345.
      s.segundo = static_cast<int16_t>(bloco[0] == 'G' ? le16(bloco + 3) : le16(bloco + 3) % 10000 + 10000);
      break;
    case 'R':
    case 'S':
      if (tamanho < (bloco[0] == 'R' ? 4 : 5)) return 1;
      // High byte first here, unlike 'G' and 'N': 01 02 gives 0x0102. The second value lands in
      // 20000 to 20255, clear of the range of 'N'.
      s.primeiro = static_cast<int16_t>((bloco[1] << 8) | bloco[2]);
      s.segundo = static_cast<int16_t>(bloco[3] + 20000);
      if (bloco[0] == 'S') s.extra = bloco[4];
      break;
    default:
      return 1;
  }
  KIGYSELEC_poe_na_fila(&s);
  return 1;
}

int KIGYSELEC_poe_na_fila(const KIGYSELEC_selecao* s) {
  if (s == nullptr) return 1;
  return g_selecoes.poe(*s) ? 0 : 1;
}
int KIGYSELEC_veio(KIGYSELEC_selecao* s) { return g_selecoes.tira(s) ? 1 : 0; }
void KIGYSELEC_limpa_fila(void) { g_selecoes = {}; }
int KIGY_poe_na_fila_comandos(int16_t comando) { return g_comandos.poe(comando) ? 0 : 1; }
int KIGY_veio_comando(int16_t* comando) { return g_comandos.tira(comando) ? 1 : 0; }
void KIGY_limpa_fila_comandos(void) { g_comandos = {}; }

void KIGY_fim_sincro(void) {
  for (Enlace& e : g_enlaces) e.marcas &= ~kPrecisaSincro;
}

int KIGY_precisa_sincronizar(void) {
  for (const Enlace& e : g_enlaces)
    if ((e.marcas & kPrecisaSincro) != 0) return 1;
  return 0;
}

// Closed slots do not count. With todas nonzero a single connected slot lacking the feature
// decides for 0; with no connection the answer is 0 either way.
int KIGY_apresentacoes_suportam(int recurso, int todas) {
  bool algum = false;
  for (const Enlace& e : g_enlaces) {
    if (e.conectado == 0) continue;
    const bool tem = suporta(e, recurso);
    if (todas != 0 && !tem) return 0;
    algum = algum || tem;
  }
  return algum ? 1 : 0;
}

int KIGY_interacao_possivel(void) {
  // Both features must be on the same slot; two presentations with one each do not suffice.
  for (const Enlace& e : g_enlaces)
    if (e.conectado != 0 && suporta(e, 2) && suporta(e, 1)) return 1;
  return 0;
}

int KIGY_suporta_menu_funcao(void) {
  for (const Enlace& e : g_enlaces)
    if (e.conectado != 0 && suporta(e, 3) && suporta(e, 1)) return 1;
  return 0;
}

int KIGY_suporta_tratamento_mensagem_erro(void) {
  for (const Enlace& e : g_enlaces)
    if (e.conectado != 0 && suporta(e, 4)) return 1;
  return 0;
}

}  // extern "C"

// Serial ports: the port table, the receive and transmit rings, the I/O pass
// and the modem lines over termios devices.
#include "serport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "yv_boundary.hpp"
#include "yv_number.hpp"

// Moves bytes between six tty devices and per-port memory rings under one process-wide lock. Port
// calls built on the guarded helper first run an I/O pass over the open ports, then act on the
// port asked for, so input arrives and output leaves during calls about other ports too. Settings
// live in SERPORT_tab_portas and the rings in g_state, both indexed by port number; nSERIALconf
// stores the framing and opens the device. An application can drive the traffic from its own
// select loop instead, with SERPORT_monta_select before select and SERPORT_tratou_select after it.
#define YV_PORT(io) \
  {0, 0, 1, 0, 255, 0, SERPORT_VELOC_9600, 3, 0, 8, 0, 0, io, 0, -1, {0}, {}}

// Entry 0 starts with proibida at 1, so open_port refuses it. The others start closed at 9600
// baud, 8 data bits, no parity and, through stop code 3, two stop bits. The values are positional
// and must follow the field order of SERPORT_porta.
SERPORT_porta SERPORT_tab_portas[7] = {
    {1, 0, 1, 0, 255, 0, SERPORT_VELOC_9600, 3, 0, 8, 0, 0, 0, 0, -1, {0}, {}},
    YV_PORT(0x3F8), YV_PORT(0x2F8), YV_PORT(0x3E8),
    YV_PORT(0x2E8), YV_PORT(0x2B8), YV_PORT(0x2D8)};
#undef YV_PORT

const int SERPORT_max_portas = 6;
int SERPORT_flags_select = 0;

namespace {

constexpr int kPorts = 6;
constexpr uint32_t kRxSize = 1024;
constexpr uint32_t kTxSize = 512;
// The most one read takes from a port, so that a busy port gives way to the next one after 256
// bytes.
constexpr int kReadChunk = 256;
// Receive flow control stops the sender above this many unread bytes...
constexpr uint32_t kFlowStop = 818;
// ...and releases it when a read leaves this many.
constexpr uint32_t kFlowResume = 204;

// Circular buffer: w is the next slot to fill, r the next to take. Both are equal when the ring is
// empty and when it is full, so the count n tells the two apart and must change with every move of
// w or r.
template <uint32_t N>
struct Ring {
  uint32_t w = 0;
  uint32_t r = 0;
  uint32_t n = 0;
  unsigned char d[N];
  void clear() { w = r = n = 0; }
};

struct PortState {
  Ring<kRxSize> rx;
  Ring<kTxSize> tx;
  bool flow_held = false;  // lines dropped by receive flow control
};

PortState g_state[kPorts + 1];
// Covers the port table, g_state and the two flags below. It is not recursive: the helpers in this
// namespace expect it held and must not call the exported functions that take it.
std::mutex g_lock;
bool g_hooks_running = false;
// True for a whole pass, including the moments when the lock is released for a hook. A call made
// meanwhile, by the hook or another thread, skips its own pass but still does its work on the
// port.
bool g_pass_running = false;

using Lock = std::unique_lock<std::mutex>;

bool valid(int port) { return port >= 1 && port <= kPorts; }
bool usable(int port) { return valid(port) && SERPORT_tab_portas[port].aberta == 1; }
// Unlike valid, accepts 0: the table has an entry there, so settings can be stored in it although
// it never opens.
bool settable(int port) { return port >= 0 && port <= kPorts; }

speed_t speed_of(int code) {
  static const speed_t table[] = {B75,   B150,  B300,   B600,   B1200,   B2400,  B4800,
                                  B9600, B19200, B38400, B57600, B115200, B230400};
  if (code < 0 || code > 12) return B230400;
  return table[code];
}

tcflag_t size_of(int bits) {
  switch (bits) {
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return CS5;
  }
}

// Modem lines: RTS goes through a read-modify-write of the modem bits, DTR
// through the set-bits and clear-bits requests.
bool read_modem(SERPORT_porta& p) {
  int bits = 0;
  if (::ioctl(p.descritor, TIOCMGET, &bits) != 0) return false;
  p.status_modem = static_cast<uint32_t>(bits);
  return true;
}

void set_rts(SERPORT_porta& p, bool on) {
  // TIOCMSET writes all the modem lines at once, so without a fresh reading nothing is written;
  // guessed bits could drop DTR.
  if (!read_modem(p)) return;
  int bits = static_cast<int>(p.status_modem);
  bits = on ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
  ::ioctl(p.descritor, TIOCMSET, &bits);
}

void set_dtr(SERPORT_porta& p, bool on) {
  int bit = TIOCM_DTR;
  ::ioctl(p.descritor, on ? TIOCMBIS : TIOCMBIC, &bit);
}

// Moves only the lines chosen in controle_fluxo; with no bit set no line changes, but flow_held is
// still updated.
void flow_lines(int port, bool on) {
  SERPORT_porta& p = SERPORT_tab_portas[port];
  if (p.controle_fluxo & SERPORT_FLUXO_RTS) set_rts(p, on);
  if (p.controle_fluxo & SERPORT_FLUXO_DTR) set_dtr(p, on);
  g_state[port].flow_held = !on;
}

// Empties the receive ring; called with the lock held, like every hook call
// outside the receive path.
void clear_rx(int port) {
  g_state[port].rx.clear();
  SERPORT_limpa_aux_rx(port);
  // An emptied ring can no longer pass the release point in take_byte, so a sender that was being
  // held would stay held without this.
  flow_lines(port, true);
}

// Leaves the rings as they are: open_port empties them at the next opening, and usable keeps them
// out of reach until then. The saved settings must go back before the descriptor is closed.
void close_port(int port) {
  SERPORT_porta& p = SERPORT_tab_portas[port];
  if (p.aberta != 1) return;
  ::tcsetattr(p.descritor, TCSAFLUSH, &p.salvo);
  ::close(p.descritor);
  p.descritor = -1;
  p.aberta = 0;
}

// Reports nothing: each failure leaves aberta at 0, and callers that care test usable afterwards.
void open_port(int port) {
  SERPORT_porta& p = SERPORT_tab_portas[port];
  if (p.proibida == 1 || p.aberta == 1) return;
  p.atributos_lidos = 0;
  std::snprintf(p.dispositivo, sizeof p.dispositivo, "/dev/ttyS%d", port - 1);
  // O_NONBLOCK lets reads and writes return at once while the lock is held; O_NOCTTY keeps the
  // line from becoming the controlling terminal of the process.
  int fd = ::open(p.dispositivo, O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  if (::tcgetattr(fd, &p.salvo) != 0) {
    ::close(fd);
    return;
  }
  p.atributos_lidos = 1;
  struct termios t = p.salvo;
  // Raw mode: no echo, line editing, signals or newline translation, so that binary data such as
  // 0x0D or 0x03 passes unchanged.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // The size is a multi-bit field, so the old value must be cleared before the new one is or-ed
  // in; otherwise the two would mix.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL ignores the carrier line, so a device that does not raise it can still be used.
  t.c_cflag |= CLOCAL | CREAD | size_of(p.bits_dados);
  t.c_iflag |= IGNPAR;
  if (p.stop == 3) t.c_cflag |= CSTOPB;
  // With parity on, INPCK and the IGNPAR set above make the driver discard bytes with bad parity.
  // ISTRIP clears the eighth bit even with 8 data bits: 0xC1 arrives as 0x41. Any parity code
  // other than 1 or 2 means none.
  if (p.paridade == 1 || p.paridade == 2) {
    t.c_cflag |= PARENB | (p.paridade == 1 ? PARODD : 0);
    t.c_iflag |= INPCK | ISTRIP;
  } else {
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  // With both at 0 a read returns what is there, possibly nothing, without waiting.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed_of(p.velocidade));
  ::cfsetospeed(&t, speed_of(p.velocidade));
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return;
  }
  // Stored before the next calls because the modem-line helpers work through p.descritor.
  p.descritor = fd;
  set_rts(p, true);
  set_dtr(p, true);
  clear_rx(port);
  g_state[port].tx.clear();
  p.erro_linha = 0;
  p.aberta = 1;
}

// Writes what the transmit ring holds; a write that takes nothing leaves the
// rest for the next pass. True when anything was written.
bool send_port(int port) {
  SERPORT_porta& p = SERPORT_tab_portas[port];
  auto& tx = g_state[port].tx;
  bool sent = false;
  while (tx.n > 0) {
    // Only the part up to the end of the array is contiguous. With r = 500 and n = 20 the first
    // write offers 12 bytes, and the next round the 8 at the start.
    uint32_t stretch = tx.r + tx.n <= kTxSize ? tx.n : kTxSize - tx.r;
    ssize_t k = ::write(p.descritor, tx.d + tx.r, stretch);
    // Covers both a device that is full for now and a real error; the unsent bytes stay queued in
    // either case.
    if (k <= 0) break;
    sent = true;
    tx.r = (tx.r + static_cast<uint32_t>(k)) % kTxSize;
    tx.n -= static_cast<uint32_t>(k);
  }
  if (tx.n == 0) tx.clear();
  return sent;
}

// Reads what the device has; true when bytes were read. Bytes of a port with
// special handling go to the hooks with the lock released (lk owns it).
bool receive_port(int port, Lock& lk) {
  SERPORT_porta& p = SERPORT_tab_portas[port];
  unsigned char buf[kReadChunk];
  if (p.tratamento_especial != 0) {
    if (g_hooks_running) return false;
    g_hooks_running = true;
    ssize_t k = ::read(p.descritor, buf, sizeof buf);
    // Copied while the lock is held, since a hook may change the setting; the whole batch goes to
    // the same handler.
    int handler = p.tratamento_especial;
    // A read that fails or finds nothing gives k of 0 or less, and the loop does not run.
    for (ssize_t i = 0; i < k; ++i) {
      lk.unlock();
      if (SERPORT_tratou_byte_rec1(handler, buf[i]) == 0) SERPORT_trata_byte_recebido(handler, buf[i]);
      lk.lock();
    }
    g_hooks_running = false;
    return k > 0;
  }
  auto& rx = g_state[port].rx;
  // Answering false for a full ring also lets the repeating pass end; the waiting bytes stay with
  // the device.
  if (rx.n >= kRxSize) return false;
  // Never reads more than fits: with 1000 bytes unread at most 24 are taken, so none has to be
  // dropped.
  uint32_t room = kRxSize - rx.n;
  ssize_t k = ::read(p.descritor, buf, room < kReadChunk ? room : kReadChunk);
  for (ssize_t i = 0; i < k; ++i) {
    rx.d[rx.w] = buf[i];
    rx.w = (rx.w + 1) % kRxSize;
    ++rx.n;
    // Acts at the 819th unread byte. flow_held prevents a new modem request for each byte that
    // still arrives after that.
    if (p.controle_fluxo != 0 && rx.n > kFlowStop && !g_state[port].flow_held) flow_lines(port, false);
  }
  return k > 0;
}

bool wants_read(int port) {
  return SERPORT_tab_portas[port].tratamento_especial != 0 || g_state[port].rx.n < kRxSize;
}

// Zero-timeout poll over the open ports: poll has no descriptor limit, where
// an fd_set above FD_SETSIZE would overwrite memory.
bool poll_pass(Lock& lk) {
  // Filled without gaps, so ports[j] remembers which port fds[j] belongs to when closed or idle
  // ports are skipped.
  struct pollfd fds[kPorts];
  int ports[kPorts];
  int n = 0;
  for (int i = 1; i <= kPorts; ++i) {
    if (!usable(i)) continue;
    short ev = 0;
    if (wants_read(i)) ev |= POLLIN;
    if (g_state[i].tx.n > 0) ev |= POLLOUT;
    if (ev == 0) continue;
    fds[n] = {SERPORT_tab_portas[i].descritor, ev, 0};
    ports[n++] = i;
  }
  if (n == 0 || ::poll(fds, static_cast<nfds_t>(n), 0) <= 0) return false;
  bool moved = false;
  for (int j = 0; j < n; ++j) {
    int i = ports[j];
    if (!usable(i)) continue;  // a hook may have closed it
    // Errors and hang-ups also lead to a read, as poll reports them even when only POLLOUT was
    // asked for.
    if (fds[j].revents & (POLLIN | POLLERR | POLLHUP)) moved |= receive_port(i, lk);
    if (usable(i) && (fds[j].revents & POLLOUT)) moved |= send_port(i);
  }
  return moved;
}

void io_pass(Lock& lk) {
  if (g_pass_running) return;
  g_pass_running = true;
  if (SERPORT_flags_select & SERPORT_SEL_UM_SELECT) {
    poll_pass(lk);
  } else {
    // Repeats until a full round receives nothing; bytes sent do not prolong it. The single-poll
    // mode above serves each ready port once instead.
    bool received = true;
    while (received) {
      received = false;
      for (int i = 1; i <= kPorts; ++i) {
        if (usable(i)) send_port(i);
        if (usable(i)) received |= receive_port(i, lk);
      }
    }
  }
  g_pass_running = false;
}

// The start of every guarded call: the pass, unless the application drives it.
void guarded_pass(Lock& lk) {
  if ((SERPORT_flags_select & SERPORT_SEL_APLICACAO) == 0) io_pass(lk);
}

// Runs body(port entry) for a usable port after the pass; otherwise answers
// the not-open result.
template <typename R, typename F>
R guarded(int port, R not_open, F&& body) {
  return yv::guard(not_open, [&]() -> R {
    Lock lk(g_lock);
    guarded_pass(lk);
    // Tested after the pass, not before: a hook run by the pass may have closed the port.
    if (!usable(port)) return not_open;
    return body(lk);
  });
}

template <typename F>
void guarded_void(int port, F&& body) {
  guarded(port, 0, [&](Lock& lk) {
    body(lk);
    return 0;
  });
}

int queue_byte(int port, int byte) {
  auto& tx = g_state[port].tx;
  if (tx.n >= kTxSize) {
    // The send may have made room, yet the answer is still SERPORT_CHEIO and the byte is not
    // queued; the caller must offer it again.
    send_port(port);
    return SERPORT_CHEIO;
  }
  tx.d[tx.w] = static_cast<unsigned char>(byte);
  tx.w = (tx.w + 1) % kTxSize;
  ++tx.n;
  return SERPORT_OK;
}

int queue_block(int port, const unsigned char** data, int* left) {
  auto& tx = g_state[port].tx;
  // Null pointers count as nothing to queue and answer SERPORT_OK, as does a length of zero or
  // less.
  if (data == nullptr || left == nullptr || (*data == nullptr && *left > 0)) return SERPORT_OK;
  while (*left > 0) {
    if (tx.n >= kTxSize) {
      send_port(port);
      return SERPORT_CHEIO;
    }
    // Each copy is the smallest of the space to the array's end, the free space and what is left.
    // With w = 500, n = 100 and 50 bytes to queue, 12 are copied first and then 38 at the start.
    uint32_t stretch = kTxSize - tx.w;
    uint32_t room = kTxSize - tx.n;
    uint32_t k = stretch < room ? stretch : room;
    if (static_cast<uint32_t>(*left) < k) k = static_cast<uint32_t>(*left);
    std::memcpy(tx.d + tx.w, *data, k);
    tx.w = (tx.w + k) % kTxSize;
    tx.n += k;
    *data += k;
    *left -= static_cast<int>(k);
  }
  return SERPORT_OK;
}

int take_byte(int port) {
  auto& rx = g_state[port].rx;
  if (rx.n == 0) return -1;
  int b = rx.d[rx.r];
  rx.r = (rx.r + 1) % kRxSize;
  // The comparison sees the count before the decrement, so the lines rise when it goes from 205 to
  // 204. The distance from the stop level of 818 keeps them from toggling at every byte.
  if (rx.n-- == kFlowResume + 1 && SERPORT_tab_portas[port].controle_fluxo != 0) flow_lines(port, true);
  if (rx.n == 0) rx.clear();
  return b;
}

// Compares the start of an option with a key, the option's letters taken as
// upper case; answers the rest of the option or null.
const char* after_key(const char* opt, const char* key) {
  for (; *key != '\0'; ++key, ++opt) {
    if (std::toupper(static_cast<unsigned char>(*opt)) != *key) return nullptr;
  }
  return opt;
}

bool fits_set(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

// The caller must have checked fits_set first, since FD_SET does not check the range. maior feeds
// the application's select call.
void add_to(SERPORT_conj_select& s, int fd) {
  FD_SET(fd, &s.conjunto);
  if (fd > s.maior) s.maior = fd;
}

bool in_set(const SERPORT_conj_select& s, int fd) {
  return fits_set(fd) && fd <= s.maior && FD_ISSET(fd, &s.conjunto);
}

}  // namespace

extern "C" {

void nSERIALconf(int porta, int velocidade, int stop, int paridade, int bits, int) {
  yv::guard_void([&] {
    Lock lk(g_lock);
    guarded_pass(lk);
    if (porta < 0 || porta > kPorts || stop == 0 || stop == 4) return;
    SERPORT_porta& p = SERPORT_tab_portas[porta];
    if (velocidade != -1) p.velocidade = static_cast<unsigned char>(velocidade);
    if (stop != -1) p.stop = static_cast<unsigned char>(stop);
    if (paridade != -1) p.paridade = static_cast<unsigned char>(paridade);
    if (bits != -1) p.bits_dados = static_cast<unsigned char>(bits);
    // Port 0 only stores the values. On a port already open open_port returns at once, so the new
    // framing waits for nSERIALreset.
    if (porta >= 1) open_port(porta);
  });
}

void nSERIALencerra(int porta) {
  guarded_void(porta, [&](Lock&) { close_port(porta); });
}

void nSERIALreset(int porta) {
  guarded_void(porta, [&](Lock&) {
    // open_port ignores an open port, so closing first is what makes the stored framing take
    // effect. A port that was not open never gets here and stays closed.
    close_port(porta);
    open_port(porta);
    if (!usable(porta)) return;
    set_dtr(SERPORT_tab_portas[porta], true);
    // open_port has just raised both lines; a reset ends with RTS low.
    set_rts(SERPORT_tab_portas[porta], false);
  });
}

int nSERIALtransm(int porta, int byte) {
  return guarded(porta, SERPORT_NAO_ABERTA, [&](Lock&) { return queue_byte(porta, byte); });
}

int nSERIALbloco(int porta, const unsigned char** dados, int* resta) {
  return guarded(porta, SERPORT_NAO_ABERTA, [&](Lock&) { return queue_block(porta, dados, resta); });
}

// Loops without pausing while the ring is full, each full answer having tried a send. The
// parameters are local copies that nSERIALbloco advances, so each round continues where the last
// stopped; the lock is free between rounds.
int nSERIALblocoapl(int porta, const unsigned char* dados, int tamanho) {
  int r;
  do {
    r = nSERIALbloco(porta, &dados, &tamanho);
  } while (r == SERPORT_CHEIO);
  return r;
}

int nSERIALstatusTX(int porta) {
  return guarded(porta, 0, [&](Lock&) { return static_cast<int>(g_state[porta].tx.n); });
}

void nSERIALiniciaTX(int porta) {
  // The pass has already run, so some queued bytes may have left; those handed to the device are
  // not called back.
  guarded_void(porta, [&](Lock&) { g_state[porta].tx.clear(); });
}

void nSERIALiniciaRX(int porta) {
  guarded_void(porta, [&](Lock&) { clear_rx(porta); });
}

int nSERIALleRX_real(int porta) {
  return guarded(porta, -1, [&](Lock&) { return take_byte(porta); });
}

int nSERIALleRX(int porta) { return nSERIALleRX_real(porta); }

int nSERIALerro(int porta, int limpa) {
  return guarded(porta, 0, [&](Lock&) {
    int e = SERPORT_tab_portas[porta].erro_linha;
    if (limpa != 0) SERPORT_tab_portas[porta].erro_linha = 0;
    return e;
  });
}

int nSERIAL_CTSativo(int porta) {
  return guarded(porta, 0, [&](Lock&) {
    SERPORT_porta& p = SERPORT_tab_portas[porta];
    // A failed reading answers 0, the same as an inactive line.
    return read_modem(p) && (p.status_modem & TIOCM_CTS) ? 1 : 0;
  });
}

int nSERIAL_DSRativo(int porta) {
  return guarded(porta, 0, [&](Lock&) {
    SERPORT_porta& p = SERPORT_tab_portas[porta];
    return read_modem(p) && (p.status_modem & TIOCM_DSR) ? 256 : 0;
  });
}

void nSERIALativaRTS(int porta) {
  guarded_void(porta, [&](Lock&) { set_rts(SERPORT_tab_portas[porta], true); });
}

void nSERIALdesativaRTS(int porta) {
  guarded_void(porta, [&](Lock&) { set_rts(SERPORT_tab_portas[porta], false); });
}

void nSERIALativaDTR(int porta) {
  guarded_void(porta, [&](Lock&) { set_dtr(SERPORT_tab_portas[porta], true); });
}

void nSERIALdesativaDTR(int porta) {
  guarded_void(porta, [&](Lock&) { set_dtr(SERPORT_tab_portas[porta], false); });
}

void n_ativaSERIAL(int porta) { nSERIALativaDTR(porta); }

void nSERIALmodoRTS(int, int) {}
void SERPORT_ativa_break(int, int) {}
int SERPORT_testa_uart(void) { return 1; }
int SERPORT_inicia_serial(void) { return 0; }

void SERPORT_encerra_serial(void) {
  // No pass runs first, so bytes still in the transmit rings are not sent.
  yv::guard_void([] {
    Lock lk(g_lock);
    for (int i = 1; i <= kPorts; ++i) close_port(i);
  });
}

int SERPORT_nao_pode(int porta) {
  // The test is made by guarded itself: the body is reached only for an open port, and the
  // fallback 1 answers for the rest.
  return guarded(porta, 1, [](Lock&) { return 0; });
}

void SERPORT_proibe_porta(int porta) {
  yv::guard_void([&] {
    Lock lk(g_lock);
    if (!settable(porta)) return;
    // Closed before it is forbidden; from then on open_port refuses the port, and nothing here
    // sets proibida back to 0.
    close_port(porta);
    SERPORT_tab_portas[porta].proibida = 1;
  });
}

void SERPORT_controla_fluxo(int porta, int bits) {
  yv::guard_void([&] {
    Lock lk(g_lock);
    if (settable(porta)) SERPORT_tab_portas[porta].controle_fluxo = static_cast<unsigned char>(bits);
  });
}

int SERPORT_tratamento_especial(int porta, int tratador) {
  return yv::guard(1, [&] {
    Lock lk(g_lock);
    if (!settable(porta)) return 1;
    SERPORT_tab_portas[porta].tratamento_especial = static_cast<unsigned char>(tratador);
    return 0;
  });
}

void SERPORT_muda_io(int porta, int endereco) {
  yv::guard_void([&] {
    Lock lk(g_lock);
    // The record keeps 16 bits: a wider address would be recorded as another.
    if (settable(porta) && SERPORT_tab_portas[porta].aberta != 1 && endereco >= 0 && endereco <= 0xFFFF)
      SERPORT_tab_portas[porta].endereco_io = static_cast<uint16_t>(endereco);
  });
}

int SERPORT_mudou_irq(int porta, int irq) {
  return yv::guard(0, [&] {
    Lock lk(g_lock);
    if (!settable(porta) || irq < 0 || irq > 0xFF) return 0;
    SERPORT_tab_portas[porta].irq = static_cast<unsigned char>(irq);
    SERPORT_tab_portas[porta].irq_gravada = 1;
    return 1;
  });
}

void SERPORT_escalador(void) {
  yv::guard_void([] {
    Lock lk(g_lock);
    guarded_pass(lk);
  });
}

void SERPORT_monta_select(SERPORT_sel_ctrl* sel) {
  if (sel == nullptr) return;
  yv::guard_void([&] {
    Lock lk(g_lock);
    for (int i = 1; i <= kPorts; ++i) {
      int fd = SERPORT_tab_portas[i].descritor;
      // A closed port has descriptor -1, and one at FD_SETSIZE or above would make FD_SET write
      // outside the set.
      if (!usable(i) || !fits_set(fd)) continue;
      if (wants_read(i)) add_to(sel->leitura, fd);
      if (g_state[i].tx.n > 0) add_to(sel->escrita, fd);
    }
  });
}

int SERPORT_tratou_select(SERPORT_sel_ctrl* sel) {
  if (sel == nullptr) return 0;
  return yv::guard(0, [&] {
    Lock lk(g_lock);
    // A hook that calls back in must not serve the same ports again.
    if (g_pass_running) return 0;
    g_pass_running = true;
    bool moved = false;
    // Each served descriptor is taken off prontos, so the scan stops early once all are accounted
    // for, and what remains counts the application's other sources.
    for (int i = 1; i <= kPorts && sel->prontos > 0; ++i) {
      if (!usable(i)) continue;
      int fd = SERPORT_tab_portas[i].descritor;
      if (in_set(sel->leitura, fd)) {
        --sel->prontos;
        moved |= receive_port(i, lk);
      }
      // usable is asked again because a hook run by receive_port may have closed the port.
      if (usable(i) && in_set(sel->escrita, fd)) {
        --sel->prontos;
        send_port(i);
        // Counts as activity even if the device took no bytes.
        moved = true;
      }
    }
    g_pass_running = false;
    return moved ? 1 : 0;
  });
}

int SERPORT_tratou_argumento(const char* opcao) {
  if (opcao == nullptr) return 0;
  const char* rest;
  if ((rest = after_key(opcao, "PROIBE_COM")) != nullptr) {
    // Exactly one digit is accepted: "PROIBE_COM12" answers 0. "PROIBE_COM9" is taken and answers
    // 1, although SERPORT_proibe_porta then ignores port 9.
    if (!std::isdigit(static_cast<unsigned char>(rest[0])) || rest[1] != '\0') return 0;
    SERPORT_proibe_porta(rest[0] - '0');
    return 1;
  }
  if ((rest = after_key(opcao, "IRQ_COM")) != nullptr) {
    if (!std::isdigit(static_cast<unsigned char>(rest[0])) || rest[1] != '=') return 0;
    const auto irq = yv::decimal_value(rest + 2, 0xFF);
    // Tests whether a number was read, not its value: "IRQ_COM1=0" is valid and records 0.
    if (!irq) return 0;
    SERPORT_mudou_irq(rest[0] - '0', static_cast<int>(*irq));
    return 1;
  }
  if ((rest = after_key(opcao, "PORT_COM")) != nullptr) {
    if (!std::isdigit(static_cast<unsigned char>(rest[0])) || rest[1] != '=') return 0;
    const auto endereco = yv::hex_value(rest + 2, 0xFFFF);
    if (!endereco) return 0;
    SERPORT_muda_io(rest[0] - '0', static_cast<int>(*endereco));
    return 1;
  }
  if ((rest = after_key(opcao, "SERPORT_FLAGS=")) != nullptr) {
    const auto flags = yv::number_as<int>(rest);
    if (!flags) return 0;
    SERPORT_flags_select = *flags;
    return 1;
  }
  return 0;
}

}  // extern "C"

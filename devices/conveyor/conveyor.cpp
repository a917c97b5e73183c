// The conveyor belt controller: the port, the one-byte exchange and the command calls.
#include "conveyor.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "logfront.h"

// Talks to the belt controller over one serial port, whose descriptor g_fd is shared by all calls.
// iniciou opens and configures it, the command calls each make one exchange through troca, and
// finalizou closes it. Without an open port an exchange fails at once with -1. encerra only
// removes the log channel and leaves the port alone, so finalizou has to be called as well.
LOGFRONT_DECLARA(ESTEIRALF)
LOGFRONT_DECLARA_CONTROLE(ESTEIRALF)

namespace {

constexpr const char* kDispositivo = "/dev/ttyEsteira";
constexpr int kTentativas = 3;

int g_fd = -1;

// Every step goes to the library's channel.
constexpr auto log = &ESTEIRALF_linha;

bool tipo_valido(int tipo, const char* nome) {
  if (tipo == YESTEIRA_TIPO_FAST) return true;
  log("%s: tipo %d invalido.", nome, tipo);
  return false;
}

// The -1 marks the port as closed, which troca checks and which keeps a second call from closing a
// descriptor number that has since been reused.
void fecha() {
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
}

// 38400 8N1 raw, modem lines ignored, no flow control; a read returns what
// is there or after half a second.
bool configura(int fd) {
  struct termios t {};
  if (::tcgetattr(fd, &t) != 0) {
    log("FAST:falha em tcgetattr[%s]", std::strerror(errno));
    return false;
  }
  ::cfsetispeed(&t, B38400);
  ::cfsetospeed(&t, B38400);
  // CLOCAL lets the port work without a carrier signal and CREAD turns the receiver on. The mask
  // clears the old size, parity, stop bit and hardware flow control before CS8 is set.
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | CLOCAL;
  // Answers are binary: with these flags left on, the terminal layer could swallow 0x11 and 0x13
  // as flow control or turn a 0x0D into 0x0A.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  // Without ICANON a single byte is delivered at once instead of waiting for a line end; without
  // ECHO the answers are not sent back to the controller.
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_oflag &= ~OPOST;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    log("FAST:falha em tcsetattr[%s]", std::strerror(errno));
    return false;
  }
  struct termios b {};
  if (::tcgetattr(fd, &b) != 0) {
    log("FAST:set_blocking,falha em tcgetattr[%s]", std::strerror(errno));
    return false;
  }
  // VMIN 0 with VTIME 5, in tenths of a second, makes read return 0 after half a second of
  // silence. troca relies on this to end its tries.
  b.c_cc[VMIN] = 0;
  b.c_cc[VTIME] = 5;
  if (::tcsetattr(fd, TCSANOW, &b) != 0) {
    log("FAST:set_blocking,falha em tcsetattr[%s]", std::strerror(errno));
    return false;
  }
  return true;
}

bool abre() {
  // Closing first means a repeated iniciou does not leak the previous descriptor.
  fecha();
  log("FAST:abrindo [%s]...", kDispositivo);
  const int fd = ::open(kDispositivo, O_RDWR | O_NOCTTY | O_SYNC | O_CLOEXEC);
  if (fd < 0) {
    log("FAST:falha abrindo [%s]:%s", kDispositivo, std::strerror(errno));
    return false;
  }
  log("FAST:[%s] aberto.", kDispositivo);
  if (!configura(fd)) {
    ::close(fd);
    return false;
  }
  // Stored only once the settings are in place, so a failed setup leaves the port marked as
  // closed.
  g_fd = fd;
  return true;
}

// One exchange: stale bytes dropped, the command sent, up to three reads of
// half a second. The answer byte, or -1.
int troca(unsigned char comando) {
  if (g_fd < 0) {
    log("FAST:sem porta.");
    return -1;
  }
  unsigned char b = 0;
  struct pollfd p {g_fd, POLLIN, 0};
  // The zero timeout asks only for what is already waiting, so an empty line costs no delay.
  // Without this step a late answer to the previous command would be taken for the answer to this
  // one.
  while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0 && ::read(g_fd, &b, 1) == 1)
    log("FAST:descartando %02X.", b);
  log("FAST:tx %02X.", comando);
  if (::write(g_fd, &comando, 1) != 1) {
    log("FAST:falha no envio[%s]", std::strerror(errno));
    return -1;
  }
  // A silent controller costs about 1.5 seconds, three reads of 0.5 s and two pauses of 1 ms,
  // during which the caller is blocked.
  for (int i = 0; i < kTentativas; ++i) {
    if (i > 0) ::usleep(1000);
    if (::read(g_fd, &b, 1) == 1) {
      log("FAST:rx %02X.", b);
      return b;
    }
  }
  log("FAST:sem resposta (%d tent).", kTentativas);
  return -1;
}

int comando(int tipo, const char* nome, unsigned char c) {
  if (!tipo_valido(tipo, nome)) return 0;
  // Any answer byte counts as success, 0 included, since troca gives bytes as 0 to 255 and keeps
  // -1 for failure. An invalid type also returns 0, so only the log tells the two apart.
  return troca(c) < 0 ? -1 : 0;
}

}  // namespace

extern "C" {

int YESTEIRA_iniciou(int tipo, int valor) {
  log("YESTEIRA_iniciou(%u,%u)...", static_cast<unsigned>(tipo), static_cast<unsigned>(valor));
  if (!tipo_valido(tipo, "YESTEIRA_iniciou")) return 0;
  if (!abre()) return 0;
  log("FAST:iniciou.");
  return 1;
}

int YESTEIRA_finalizou(int tipo) {
  if (!tipo_valido(tipo, "YESTEIRA_finalizou")) return 0;
  fecha();
  log("FAST:finalizou.");
  return 1;
}

int YESTEIRA_encerra(int tipo) {
  if (tipo == YESTEIRA_TIPO_FAST) log("FAST:encerra.");
  ESTEIRALF_desinstala();
  return 0;
}

int YESTEIRA_status(int tipo) {
  if (!tipo_valido(tipo, "YESTEIRA_status")) return 0;
  const int r = troca(0x20);
  // Only this call gives 0x27 a meaning. The -1 it returns is the same as for silence; the log
  // line tells them apart.
  if (r == 0x27) {
    log("FAST:consultar_status retornou \"FAST_SENSOR_BARREIRA\".");
    return -1;
  }
  return r < 0 ? -1 : 0;
}

int YESTEIRA_leuProduto(int tipo) {
  if (!tipo_valido(tipo, "YESTEIRA_leuProduto")) return 0;
  return troca('!');
}

// These eight differ only in the byte sent. The answer's value is dropped, so even a 0x27 gives 0
// here.
int YESTEIRA_registrouProduto(int tipo) { return comando(tipo, "YESTEIRA_registrouProduto", '"'); }
int YESTEIRA_erroCorrigido(int tipo) { return comando(tipo, "YESTEIRA_erroCorrigido", '$'); }
int YESTEIRA_encerraCompra(int tipo) { return comando(tipo, "YESTEIRA_encerraCompra", '%'); }
int YESTEIRA_iniciaCompra(int tipo) { return comando(tipo, "YESTEIRA_iniciaCompra", '&'); }
int YESTEIRA_consultaEsteiraEntrada(int tipo) { return comando(tipo, "YESTEIRA_consultaEsteiraEntrada", '0'); }
int YESTEIRA_consultaEsteiraSaida(int tipo) { return comando(tipo, "YESTEIRA_consultaEsteiraSaida", '1'); }
int YESTEIRA_consultaLeitor(int tipo) { return comando(tipo, "YESTEIRA_consultaLeitor", '2'); }
int YESTEIRA_sincronizar(int tipo) { return comando(tipo, "YESTEIRA_sincronizar", '3'); }

void YESTEIRA_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  ESTEIRALF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void YESTEIRA_log_dump(const char* titulo, const void* dados, int tamanho) {
  ESTEIRALF_dump(nullptr, titulo, dados, tamanho);
}

void YESTEIRA_log_txt_dump(const char* titulo, const void* dados, int tamanho) {
  ESTEIRALF_txt_dump(nullptr, titulo, dados, tamanho);
}

void YESTEIRA_log_limpa_passado(void) { ESTEIRALF_limpa_passado(); }

void YESTEIRA_zipa_log(YZIP_holder* sessao) { ESTEIRALF_zipa(sessao); }

}  // extern "C"

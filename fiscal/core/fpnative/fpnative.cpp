// The native printer's transport: serial frames with sequence and check
// bytes, the status query that recovers from line faults, and the switch to
// the file exchange.
#include "fpnative.h"

#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "argopt.h"
#include "fplog.h"
#include "frontend_transporte.hpp"
#include "latin1.h"
#include "rotinas_serial.hpp"
#include "serport.h"
#include "yv_text.hpp"

// Takes one command frame to the printer and brings its answer back, by serial line or by file
// exchange, as Nativo::envia decides. On the line, serial() runs tentativa(), which sets up the
// port, numbers and seals the frame, sends it, waits for the transmit queue to empty and then
// reads the answer. A fault that leaves the outcome open leads to a second attempt carrying a
// status query, not to a resend. The sequence counter and the port setup flag outlive each
// command, and several line failures clear the flag so that the next attempt configures the port
// again.
extern "C" __attribute__((visibility("default"))) const char ECFIF_texto_id_versao[] = "ECFIY 1.13.15";

namespace {

using frontend::Quadro;
using frontend::Resposta;

constexpr unsigned char kEsc = 0x1B;
constexpr int kCodigoStatus = 0x24;
constexpr int kMaxDados = 203;
// The largest answer: 203 data bytes plus ESC, status, two sequence bytes, length and check.
constexpr int kMaxRecebidos = 209;
constexpr uint8_t kLog1 = 0x01;
// loga() wants every bit of the mask set, so these lines need both low bits of FPLOG_modo and
// kLog1 lines just the first.
constexpr uint8_t kLog12 = 0x03;
// Each waiting round sleeps this long when there is nothing to do.
constexpr useconds_t kPausaUs = 1000;
// Per byte sent, not per frame, since the printer may pause in mid-frame.
constexpr int64_t kEsperaByteMs = 60000;
constexpr int64_t kEsperaEsvaziaMs = 15000;
constexpr int64_t kEsperaRespostaMs = 10000;
constexpr int64_t kEsperaRestoMs = 5000;

// The counter starts below '0' so that the first frame carries '1'.
unsigned g_sequencia = 0;
bool g_configurada = false;
int g_porta = 0;

void loga(uint8_t bits, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void loga(uint8_t bits, const char* formato, ...) {
  if ((FPLOG_modo & bits) != bits) return;
  char linha[256];
  va_list ap;
  va_start(ap, formato);
  std::vsnprintf(linha, sizeof linha, formato, ap);
  va_end(ap);
  FPLOG_print("%s", linha);
}

// Monotonic, so setting the system clock cannot shorten or stretch a deadline.
int64_t agora_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void pausa() { ::usleep(kPausaUs); }

// Stays within 0x30..0x7F, so a sequence byte can never equal ESC, which recebe() takes as a new
// start anywhere in the header.
unsigned char proxima_sequencia() {
  if (g_sequencia < '0') g_sequencia = '0';
  if (++g_sequencia >= 0x80) g_sequencia = '0';
  return static_cast<unsigned char>(g_sequencia);
}

bool cts(int p) { return nSERIAL_CTSativo(p) != 0; }
bool dsr(int p) { return nSERIAL_DSRativo(p) != 0; }
// The printer holds DSR down with CTS up while it prints.
bool imprimindo(int p) { return !dsr(p) && cts(p); }

void configura_porta() {
  int p = ECFIF_porta_serial;
  if (g_configurada && p == g_porta) return;
  // Two stop bits on this printer's line.
  rotinas::configura_porta_serial(p, ECFIF_veloc_serial, 3);
  g_configurada = true;
  g_porta = p;
  loga(kLog1, "P%d(v%d)cfg;m=0x%X.", p, ECFIF_veloc_serial, FPLOG_modo);
}

// DSR up lets a byte go; DSR down with CTS up is a printer at work and is waited for; both down
// ends the send at once.
int transmite(int p, const unsigned char* bytes, int total) {
  for (int i = 0; i < total; ++i) {
    int64_t limite = agora_ms() + kEsperaByteMs;
    for (;;) {
      SERPORT_escalador();
      if (dsr(p)) {
        int r = nSERIALtransm(p, bytes[i]);
        if (r == SERPORT_OK) break;
        if (r == SERPORT_NAO_ABERTA) return ECFIF_FILA_CHEIA;
      } else if (!cts(p)) {
        g_configurada = false;
        return ECFIF_SEM_IMPRESSORA;
      }
      if (agora_ms() > limite) {
        loga(kLog12, "Timeout tx byte(0x%x)", bytes[i]);
        return ECFIF_TEMPO_ESGOTADO;
      }
      pausa();
    }
  }
  return ECFIF_OK;
}

// Succeeds once nothing is left to transmit. A window in which the printer was seen printing earns
// another 15 s, as often as that happens; a window without it is a time-out.
int esvazia(int p) {
  int64_t limite = agora_ms() + kEsperaEsvaziaMs;
  bool segurou = false;
  for (;;) {
    SERPORT_escalador();
    int resta = nSERIALstatusTX(p);
    if (resta == 0) return ECFIF_OK;
    if (imprimindo(p)) segurou = true;
    if (agora_ms() <= limite) {
      FPSHARED_escalador();
    } else {
      loga(kLog12, "Timeout esvaz bufTX(%db).", resta);
      if (!segurou) {
        g_configurada = false;
        return ECFIF_TEMPO_ESGOTADO;
      }
      segurou = false;
      limite = agora_ms() + kEsperaEsvaziaMs;
    }
    pausa();
  }
}

// Collects one answer frame into buf; *n gets the bytes kept.
int recebe(int p, const unsigned char* seq, unsigned char* buf, int* n) {
  int cont = 0;
  int64_t limite = agora_ms() + kEsperaRespostaMs;
  bool segurou = false;
  bool erro = false;
  for (;;) {
    SERPORT_escalador();
    if (agora_ms() > limite) {
      // Printing seen since the last deadline buys 10 s more, and the flag must be earned again.
      // An answer after 25 s thus passes the deadlines at 10 s and 20 s.
      if (segurou) {
        loga(kLog12, "*");
        segurou = false;
        limite += kEsperaRespostaMs;
      } else if (erro) {
        loga(kLog1, "Erro serial(%d rec)", cont);
        return ECFIF_ERRO_LINHA;
      } else {
        loga(kLog1, "Timeout(%d rec)", cont);
        g_configurada = false;
        return ECFIF_TEMPO_ESGOTADO;
      }
    }
    // A line error spoils the frame being collected, so it is dropped and the wait goes on; if
    // nothing whole follows, the result is a line error instead of a time-out.
    int e = nSERIALerro(p, 1);
    if (e != 0) {
      const char* tipo = (e & 1) != 0 ? "paridade" : (e & 2) != 0 ? "overrun" : "framing";
      loga(kLog12, "[%s,%db]", tipo, cont);
      erro = true;
      if (cont > 0) segurou = false;
      cont = 0;
    }
    int b = nSERIALleRX(p);
    if (b < 0) {
      if (imprimindo(p)) segurou = true;
      FPSHARED_escalador();
      pausa();
      continue;
    }
    if (cont >= kMaxRecebidos) {
      loga(kLog12, "Muitos bytes rx");
      cont = 0;
      continue;
    }
    // Bytes outside a frame are skipped until an ESC.
    if (cont == 0) {
      if (b == kEsc) buf[cont++] = kEsc;
      continue;
    }
    // Up to the length position an ESC restarts the frame; later it may be plain data or the check
    // byte.
    if (cont <= 4 && b == kEsc) {
      cont = 1;
      continue;
    }
    // These refusals end after two bytes and carry no sequence, so they count as the answer to the
    // current command.
    if (cont == 1) {
      if (b == '#') return ECFIF_ERRO_QUADRO;
      if (b == '%') return ECFIF_QUADRO_RECUSADO;
      if (b == '&') return ECFIF_TEXTO_LONGO;
    }
    // A length outside '0'..'0'+203 would overrun buf, so the frame is dropped. A good one gives
    // the rest 5 s from now.
    if (cont == 4) {
      if (b < '0' || b > '0' + kMaxDados) {
        cont = 0;
        continue;
      }
      limite = agora_ms() + kEsperaRestoMs;
    }
    buf[cont++] = static_cast<unsigned char>(b);
    if (cont < 6) continue;
    // A length of '3' means 3 data bytes: 9 in all, with the XOR of buf[1] to buf[7] expected in
    // buf[8].
    int dados = buf[4] - '0';
    if (cont < 6 + dados) continue;
    unsigned char x = 0;
    for (int i = 1; i <= 4 + dados; ++i) x ^= buf[i];
    if (x != buf[5 + dados]) return ECFIF_ERRO_QUADRO;
    if (buf[2] != seq[0] || buf[3] != seq[1]) {
      cont = 0;  // a late answer to an earlier command
      continue;
    }
    *n = cont;
    return ECFIF_OK;
  }
}

// One serial attempt: the frame completed, sent, drained and answered.
int tentativa(Quadro& q, Resposta& r) {
  configura_porta();
  int p = g_porta;
  q.bytes[0] = kEsc;
  q.bytes[1] = ECFIF_id_protocolo != 0 ? ECFIF_id_protocolo : 'F';
  q.bytes[2] = proxima_sequencia();
  q.bytes[3] = 0;
  int fim = frontend::kPosTexto + q.n;
  unsigned char x = 0;
  // Starts at the sequence byte, leaving out the protocol letter, while the check of an answer
  // starts at its status.
  for (int i = 2; i < fim; ++i) x ^= q.bytes[i];
  q.bytes[fim] = x;
  // A failed attempt must not leave an earlier answer's length behind.
  r.tamanho = 0;
  nSERIALiniciaRX(p);
  // transmite() looks at CTS just when DSR is down, so a printer with DSR alone up has to be
  // caught here.
  if (!cts(p)) {
    g_configurada = false;
    return ECFIF_SEM_IMPRESSORA;
  }
  int resultado = transmite(p, q.bytes, fim + 1);
  if (resultado == ECFIF_OK) resultado = esvazia(p);
  unsigned char buf[kMaxRecebidos];
  int n = 0;
  if (resultado == ECFIF_OK) resultado = recebe(p, q.bytes + 2, buf, &n);
  if (resultado != ECFIF_OK) return resultado;
  int status = buf[1];
  if (status < '0') return ECFIF_SEM_STATUS;
  // 'X' becomes ':', which is '0' + 10, and so gives 10; 'Y' gives 5.
  if (status == 'X') status = ':';
  if (status == 'Y') status = '5';
  resultado = status - '0';
  int dados = buf[4] - '0';
  int cabe = dados;
  if (cabe > ECFIF_TAM_RETORNADO) {
    // The reply buffer holds 128 bytes while a frame may carry 203.
    cabe = ECFIF_TAM_RETORNADO;
    loga(kLog1, "Resposta longa(%d>%d)", dados, ECFIF_TAM_RETORNADO);
    resultado = ECFIF_TEXTO_LONGO;
  }
  std::memcpy(r.bytes, buf + 5, static_cast<std::size_t>(cabe));
  r.tamanho = cabe;
  return resultado;
}

// Faults after which the printer may or may not have run the command. Time-outs and an absent
// printer are left out and go straight to the caller.
bool pede_status(int r) {
  return r == ECFIF_ERRO_QUADRO || r == ECFIF_ERRO_SEQUENCIA || r == ECFIF_SEM_STATUS || r == 35 ||
         r == ECFIF_QUADRO_RECUSADO || r >= ECFIF_ERRO_LINHA;
}

// The command is never sent twice, as the printer may already have carried it out; the status
// query settles its result instead.
int serial(Quadro& q, Resposta& r) {
  int resultado = tentativa(q, r);
  if (resultado == ECFIF_OK || (resultado >= 1 && resultado <= 30)) return resultado;
  loga(kLog12, "tent.%d#%d.", 1, resultado);
  if (!pede_status(resultado)) return resultado;
  const unsigned char seq[2] = {q.bytes[2], q.bytes[3]};
  Quadro status{};
  status.n = 0;
  status.bytes[frontend::kPosCodigo] = kCodigoStatus;
  status.bytes[frontend::kPosTamanho] = '0';
  resultado = tentativa(status, r);
  if (resultado != ECFIF_OK) return resultado;
  if (r.tamanho < 2) return ECFIF_STATUS_CURTO;
  // The status data opens with the sequence word of the last command, which must be the one that
  // failed.
  if (r.bytes[0] != seq[0] || r.bytes[1] != seq[1]) return ECFIF_ERRO_SEQUENCIA;
  int n = r.tamanho;
  // The status data is not the command's answer, so the caller gets an empty one.
  r.tamanho = 0;
  if (n == 2 || r.bytes[2] < '0') return ECFIF_STATUS_SEM_DIGITO;
  // After the sequence word, "5" gives result 5, "00" success, and "01" or a lone "0" still busy.
  if (r.bytes[2] != '0') return r.bytes[2] - '0';
  if (n == 3 || r.bytes[3] > '0') return ECFIF_OCUPADA;
  return ECFIF_OK;
}

class Nativo : public frontend::Transporte {
 public:
  bool consulta_modo_driver() const override { return false; }

  unsigned char ajusta_carac(unsigned char c) const override {
    // Accented characters pass unchanged when both settings have bit 0 set; otherwise they are
    // filtered.
    if (c < 0x80 || ((ECFIF_usando_8_bits & 1) != 0 && (ECFIF_sem_converter_brascii & 1) != 0)) return c;
    return static_cast<unsigned char>(Y8859_filtra_carac(c));
  }

  int envia(Quadro& q, Resposta& r) override {
    if ((ECFIF_redir_ativo1 & 1) == 0 || ECFIF_redir_ativo2 == 0) return serial(q, r);
    int resultado = ECFARQ_exec_arg(q.codigo(), q.texto_terminado());
    // The exchange writes the reply buffer itself.
    std::memcpy(r.bytes, ECFIF_retornado, sizeof ECFIF_retornado);
    r.tamanho = ECFIF_tam_retorno;
    return resultado;
  }

  bool oferece_servicos() const override { return false; }
  int executa_especial(int, const char*, Resposta&) override { return ECFIF_NAO_SUPORTADO; }
  void versoes(char* linha, std::size_t tamanho) override { yv::copy_text(linha, tamanho, ECFIF_texto_id_versao); }
  int descreve(const char*) override { return ECFIF_NAO_SUPORTADO; }

  int tratou_argumento(const char* opcao) override {
    if (ARGOPT_pegou_int(&ECFIF_redir_ativo1, opcao, "REDIRECIONA_ECF=", ARGOPT_MAIUSCULAS) != 0) return 1;
    // Once the option name matches, the copy's own result is returned, so a directory too long for
    // the buffer answers 0.
    if (ARGOPT_compara(opcao, "LINUX.PATH_REDIRECIONADOR=", ARGOPT_MAIUSCULAS) != nullptr) {
      return ARGOPT_pegou_string(ECFIF_redir_local, sizeof ECFIF_redir_local, opcao, "LINUX.PATH_REDIRECIONADOR=",
                                 ARGOPT_MAIUSCULAS);
    }
    return 0;
  }
};

}  // namespace

namespace frontend {
Transporte& transporte() {
  static Nativo nativo;
  return nativo;
}
}  // namespace frontend

// The cheque printer: the serial printers' four command frames, the serial print with its 10-s deadline, the text and wait helpers, the log exports.
#include "cheque.h"

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "auxiliares.hpp"
#include "cheque_interno.hpp"
#include "ecfaux_campo.hpp"
#include "rtclock.h"
#include "serport.h"
#include "yv_number.hpp"

extern "C" {
// Turns the texts of a cheque into one command frame for the installed printer type and sends it
// over the serial port, or passes them to the Perto calls for type 7. CHEQUE_instala leaves type,
// port and line settings in g_inst, which printing and CMC-7 reading consult later, so it has to
// come first. CHEQUE_imprime checks date, bank and amount before a frame builder runs, and the
// builders rely on that. The frame is built whole, dumped to the log and then sent byte by byte
// under one deadline.
uint8_t IMPCHEQUELOG_instalado = 0;
void (*CHEQUE_pf_escalador)(void) = nullptr;
}

namespace cheque {
namespace {

// One installation for the whole process, without a lock. The initial values describe type 0 on
// port 1 with 8N1; velocidade is the serial library's code, 7 being 9600 baud.
struct Instalacao {
  int tipo = 0;
  int porta = 1;
  int velocidade = 7;
  int stop = 1;
  int paridade = 0;
  int bits = 8;
} g_inst;

constexpr char kEsc = 0x1B;

// At most n characters of the text from position de (0-based), within it.
std::string_view trecho(const char* s, std::size_t de, std::size_t n) {
  const std::string_view t = s;
  // substr throws when the start lies beyond the end, so short texts are answered here with an
  // empty view. The view points into s and must not outlive it.
  if (de >= t.size()) return {};
  return t.substr(de, n);
}

// The text with '$', the field end of the escape-letter frame, as a blank.
std::string sem_cifrao(std::string_view t) {
  // A '$' inside a name would end its field early and shift what follows. The length stays the
  // same: "A$B" becomes "A B".
  std::string r(t);
  for (char& c : r)
    if (c == '$') c = ' ';
  return r;
}

int digito(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Two digits a byte, the first in the high nibble; missing digits are 0.
void bcd(std::string& q, std::string_view digitos, std::size_t bytes) {
  // "151226" in 3 bytes gives 15 12 26 in hex. Missing digits are filled in behind, so "12345" in
  // 6 bytes would read as 123450000000; callers must pass amounts already padded to 12 digits.
  for (std::size_t i = 0; i < bytes; ++i) {
    const char a = 2 * i < digitos.size() ? digitos[2 * i] : '0';
    const char b = 2 * i + 1 < digitos.size() ? digitos[2 * i + 1] : '0';
    q += static_cast<char>(digito(a) << 4 | digito(b));
  }
}

std::string campo(std::string_view t, std::size_t largura) {
  std::string r(t.substr(0, largura));
  r.resize(largura, ' ');
  return r;
}

}  // namespace

std::optional<std::string> campos_validos(const char* data, const char* banco, const char* valor) {
  const std::string_view d = data != nullptr ? data : "", b = banco != nullptr ? banco : "";
  // digits_field takes shorter texts and pads them, which suits bank and amount, so the date needs
  // its own length test: "15122" would pass otherwise.
  if (d.size() != 6 || !yv::digits_field(d, 6) || !yv::digits_field(b, 3)) return std::nullopt;
  return yv::digits_field(valor != nullptr ? valor : "", 12);
}

namespace {

std::string quadro_letras(bool sem_zeros, const char* fav, const char* cidade, const char* data, const char* banco,
                          const char* valor) {
  std::string q;
  q.append({kEsc, 'b'}).append(trecho(banco, 0, 3));
  q.append({kEsc, 'f'}).append(sem_cifrao(trecho(fav, 0, 65))).append("$");
  q.append({kEsc, 'c'}).append(sem_cifrao(trecho(cidade, 0, 20))).append("$");
  q.append({kEsc, 'd'}).append(trecho(data, 0, 6));
  // This frame takes the amount as the caller wrote it, not the padded one: "1" goes out as "1".
  std::string_view v = trecho(valor, 0, 12);
  if (sem_zeros) {
    // "000000012345" becomes "12345". An amount of zeros alone has no other digit to start from
    // and keeps a single "0", so the field is never empty.
    const std::size_t i = v.find_first_not_of('0');
    v = i == std::string_view::npos ? std::string_view("0") : v.substr(i);
  }
  q.append({kEsc, 'v'}).append(v).append("$");
  return q;
}

std::string quadro_binario(const char* fav, const char* cidade, const char* data, const char* banco,
                           const std::string& valor) {
  // Each field opens with AA and its number and closes with 80. The literals may hold no zero
  // byte, since appending a C string stops there; zeros in the data come in as single characters.
  std::string q = "\xAA\x01";
  q += campo(cidade, 20);
  q += "\x80\xAA\x03";
  q += campo(fav, 40);
  q += "\x80\xAA\x02";
  bcd(q, trecho(data, 0, 6), 3);
  q += "\x80\xAA\x05";
  bcd(q, valor, 6);
  q += "\x80\xAA\x04";
  // The bank goes out as a 16-bit number, high byte first: 341 is 0x0155, sent as 01 55.
  int numero = 0;
  for (char c : trecho(banco, 0, 3)) numero = numero * 10 + digito(c);
  q += static_cast<char>(numero >> 8);
  q += static_cast<char>(numero & 0xFF);
  q += '\x80';
  return q;
}

std::string quadro_linhas(const char* fav, const char* cidade, const char* data, const char* banco,
                          const std::string& valor) {
  std::string q = "\x2A\x25";
  q.append(trecho(data, 0, 6)).append("\n");
  q.append(trecho(cidade, 0, 20)).append("\n");
  q.append(trecho(fav, 0, 50)).append("\n\n\n");
  q.append("1\n");
  q.append(trecho(banco, 0, 3)).append("\n\n");
  // Drops the first two of the 12 digits, "000000012345" becoming "0000012345". CHEQUE_imprime has
  // already refused amounts where those two are not zeros.
  q.append(valor.substr(2)).append("\n\n");
  return q;
}

std::string quadro_codigos(const char* fav, const char* cidade, const char* data, const char* banco,
                           const std::string& valor) {
  std::string q = "\x1Bw\x01";
  // Only the payee may be left out; an empty city still sends its code. The payee brings its own
  // carriage return, so leaving it out leaves no stray one behind.
  if (*fav != '\0') q.append("\x1B\xA0").append(trecho(fav, 0, 50)).append("\r");
  q.append("\x1B\xA1").append(trecho(cidade, 0, 20));
  q.append("\r\x1B\xA2").append(trecho(banco, 0, 3));
  q.append("\r\x1B\xA3").append(valor.substr(2));
  q.append("\r\x1B\xA4").append(trecho(data, 0, 2)).append("/").append(trecho(data, 2, 2)).append("/");
  q.append(trecho(data, 4, 2));
  q.append("\r\x1B\xB0");
  return q;
}

void escalador() {
  if (CHEQUE_pf_escalador != nullptr)
    CHEQUE_pf_escalador();
  else
    CHEQUE_escalador();
}

int imprime_serial(const std::string& q) {
  const int p = g_inst.porta;
  // The port is set up afresh for each print, so a new CHEQUE_instala takes effect with the next
  // cheque. RTS stays raised while printing, and both ways out must drop it.
  nSERIALconf(p, g_inst.velocidade, g_inst.stop, g_inst.paridade, g_inst.bits, 0);
  n_ativaSERIAL(p);
  nSERIALreset(p);
  nSERIALativaDTR(p);
  nSERIALmodoRTS(p, 0);
  nSERIALativaRTS(p);
  nSERIALiniciaTX(p);
  nSERIALiniciaRX(p);
  // One deadline covers queueing and draining together, not each byte. The strict comparison below
  // lets the full ten seconds pass.
  const RTCLOCK_momento prazo = RTCLOCK_tempo_sistema(nullptr) + 10;
  const auto desiste = [&](const char* porque) {
    log("imprime:%s.", porque);
    nSERIALdesativaRTS(p);
    return CHEQUE_PRAZO;
  };
  for (const char c : q) {
    for (;;) {
      // 0 means the byte was taken and 1 that there is no room yet, so the same byte is tried
      // again after the scheduler has run. Any other answer ends the print at once.
      const int r = nSERIALtransm(p, static_cast<unsigned char>(c));
      if (r == 0) break;
      if (r != 1) return desiste("porta fechada");
      escalador();
      if (RTCLOCK_tempo_sistema(nullptr) > prazo) return desiste("prazo");
    }
  }
  // The ring must empty within the same deadline: a printer that takes
  // nothing would otherwise hold the POS for good.
  while (nSERIALstatusTX(p) > 0) {
    escalador();
    if (RTCLOCK_tempo_sistema(nullptr) > prazo) return desiste("prazo");
  }
  ::usleep(20000);
  // An empty ring does not mean the last characters have left the wire; the 20 ms pause, about 19
  // characters at 9600 baud, comes before RTS falls for that reason.
  nSERIALdesativaRTS(p);
  return CHEQUE_OK;
}

}  // namespace
}  // namespace cheque

using namespace cheque;

extern "C" {

int CHEQUE_instala(int tipo, int porta, int velocidade) {
  g_inst.tipo = tipo;
  g_inst.porta = porta;
  g_inst.velocidade = velocidade;
  // Only the low byte chooses the line settings, while the frame is chosen by the whole value:
  // 0x105 gets the two stop bits of type 5 but the default frame.
  switch (tipo & 0xFF) {
    case 2:
      // In the serial library's codes, stop 3 is two stop bits and parity 1 is odd.
      g_inst.stop = 3, g_inst.paridade = 1, g_inst.bits = 7;
      break;
    case 5:
      g_inst.stop = 3, g_inst.paridade = 0, g_inst.bits = 8;
      break;
    default:
      g_inst.stop = 1, g_inst.paridade = 0, g_inst.bits = 8;
  }
  log("CHEQUE_instala(%d,%d,%d).", tipo, porta, velocidade);
  return tipo == CHEQUE_TIPO_PERTO ? IMPCHEQUE_pertochk_instala(porta, velocidade) : 0;
}

int CHEQUE_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco,
                   const char* valor) {
  const char* f = favorecido != nullptr ? favorecido : "";
  const char* c = cidade != nullptr ? cidade : "";
  const char* d = data != nullptr ? data : "";
  const char* b = banco != nullptr ? banco : "";
  const char* v = valor != nullptr ? valor : "";
  const auto doze = campos_validos(d, b, v);
  // Frames 2 and 6 carry the amount's last ten digits: a larger one would
  // print without its first digits.
  const bool dez = g_inst.tipo == 2 || g_inst.tipo == 6;
  // "12345678901" is padded to "012345678901"; its first two digits are not "00", so types 2 and 6
  // refuse it. doze is read only once it is known to hold a value.
  if (!doze || (dez && doze->compare(0, 2, "00") != 0)) {
    log("CHEQUE_imprime(%s,%s,%s)=%d.", d, b, v, CHEQUE_ARGUMENTO);
    return CHEQUE_ARGUMENTO;
  }
  if (g_inst.tipo == CHEQUE_TIPO_PERTO) return IMPCHEQUE_pertochk_imprime(f, c, d, b, v);
  std::string q;
  switch (g_inst.tipo) {
    case 1:
      q = quadro_binario(f, c, d, b, *doze);
      break;
    case 2:
      q = quadro_linhas(f, c, d, b, *doze);
      break;
    case 6:
      q = quadro_codigos(f, c, d, b, *doze);
      break;
    default:
      q = quadro_letras(g_inst.tipo == 5, f, c, d, b, v);
  }
  // Dumped before sending, so the log has the frame even when the print fails.
  IMPCHEQUELF_dump(nullptr, "cheque", q.data(), static_cast<int>(q.size()));
  const int r = imprime_serial(q);
  log("CHEQUE_imprime()=%d.", r);
  return r;
}

int CHEQUE_le_cmc7(char* buffer, int tamanho) {
  return g_inst.tipo == CHEQUE_TIPO_PERTO ? IMPCHEQUE_pertochk_le_cmc7(buffer, tamanho) : 0;
}

void (**CHEQUE_aponta_pf_escalador(void))(void) { return &CHEQUE_pf_escalador; }

void CHEQUE_escalador(void) {}

void IMPCHEQUE_insere_campo(char** cursor, const char* texto, int flags, int largura, int passo) {
  ecfaux::ecfaux_insere_campo(cursor, texto, flags, largura, passo);
}

void IMPCHEQUE_copia_dado(char* destino, const void* origem, int n) { auxiliares::copia_dado(destino, origem, n); }

void IMPCHEQUE_tira_brancos_do_final(char* texto) { auxiliares::tira_brancos_do_final(texto); }

void IMPCHEQUE_espera_em_milisegundos(int ms) {
  // The 1-ms timer counts 16 bits: long waits go in pieces it can count, and
  // the polls sleep briefly rather than spin.
  constexpr int kPedaco = 30000;
  while (ms > 0) {
    // 70000 ms is waited as 30000, 30000 and 10000.
    const int n = ms > kPedaco ? kPedaco : ms;
    ms -= n;
    // The timer counts changes of the millisecond, so a wait of 1 could end at once; it sleeps
    // instead.
    if (n < 2) {
      ::usleep(1000);
      continue;
    }
    RTCLOCK_1mstimer t;
    RTCLOCK_1mstimer_inicia(&t, n);
    while (!RTCLOCK_1mstimer_estourou(&t)) ::usleep(200);
  }
}

void IMPCHEQUELOG_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  IMPCHEQUELF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void IMPCHEQUELOG_termina(void) { IMPCHEQUELF_desinstala(); }

void IMPCHEQUELOG_log_zipa(YZIP_holder* sessao) { IMPCHEQUELF_zipa(sessao); }

}  // extern "C"

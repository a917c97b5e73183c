// The magnetic card reader: the sentinels of each reader type, its enable and disable actions, and the one recogniser every card byte runs through.
#include "magcard.h"

#include <cstdint>

#include "posdevices_interno.hpp"
#include "rtclock.h"
#include "tecserial.h"
#include "tecvendor.h"
#include "yv_boundary.hpp"

extern "C" {
// Index into kTipos, read again on every byte. With a value outside the table the recogniser
// refuses every byte until MAGreset turns it into 0.
int32_t ECF9MAG_tipo = 0;
int32_t ECF9MAG_porta = 0;
}

namespace {

// Bytes are masked to 0..255 before they are compared, so -1 can match none of them.
constexpr int kSemInicio = -1;   // the type has no card start byte
constexpr int kPrazoSegundos = 30;
constexpr int kCR = 13;

struct Tipo {
  int trilha1_inicio, trilha1_fim, trilha2_inicio, trilha2_fim, inicio_cartao;
  void (*liga)();
  void (*desliga)();
};

// Fills the action fields of types with nothing to switch, so that termina and reinicia can call
// through the table without a null test.
void nada() {}
void gertec_liga() { GertecSerial_env_esc_byte(ECF9MAG_porta, 'O'); }
void gertec_desliga() { GertecSerial_env_esc_byte(ECF9MAG_porta, 'P'); }
void fourth_liga() { FourthSerial_envia_sequencia(ECF9MAG_porta, yvposdev::fourth::q4_cartao_liga); }
void fourth_desliga() { FourthSerial_envia_sequencia(ECF9MAG_porta, yvposdev::fourth::q4_cartao_desliga); }
void kt44_liga() { KT44Serial_env_um_byte(ECF9MAG_porta, 0xA7); }
void kt44_desliga() { KT44Serial_env_um_byte(ECF9MAG_porta, 0xA6); }
void g44u_liga() { ECF9MAGL_gtec44usb_le_cartao(1); }
void g44u_desliga() { ECF9MAGL_gtec44usb_le_cartao(0); }
void i55u_liga() { ECF9MAGL_itec55usb_habilita(); }
void i55u_desliga() { ECF9MAGL_itec55usb_limpa(); }
void gtec_liga() { ECF9MAGL_gertec_tec_habilita_desabilita(YVIS_TIPO_GTEC55, 1); }
void gtec_desliga() { ECF9MAGL_gertec_tec_habilita_desabilita(YVIS_TIPO_GTEC55, 0); }

// The row position is the reader type, so a row put in the middle would renumber the types after
// it. Type 7 is the only one with a card start byte: in "[1x]" the '[' opens the card, '1' opens
// track 1 and ']' closes it.
constexpr Tipo kTipos[] = {
    {0x04, 0x05, 0x01, 0x02, kSemInicio, nada, nada},
    {'{', '}', '[', ']', kSemInicio, nada, nada},
    {0x04, 0x05, 0x01, 0x02, kSemInicio, gertec_liga, gertec_desliga},
    {0x04, 0x05, 0x01, 0x02, kSemInicio, fourth_liga, fourth_desliga},
    {0x04, 0x05, 0x01, 0x02, kSemInicio, nada, nada},
    {0x04, 0x05, 0x01, 0x02, kSemInicio, nada, nada},
    {0xFF, 0xFF, 0x02, 0x03, kSemInicio, kt44_liga, kt44_desliga},
    {'1', ']', '2', ']', '[', nada, nada},
    {'{', '}', '[', ']', kSemInicio, g44u_liga, g44u_desliga},
    {0xFF, 0xFF, 0x01, 0x02, kSemInicio, nada, nada},
    {0xFF, 0xFF, 0x01, 0x02, kSemInicio, nada, nada},
    {0xFF, 0xFF, '[', ']', kSemInicio, i55u_liga, i55u_desliga},
    {0xFF, 0xFF, '[', ']', kSemInicio, gtec_liga, gtec_desliga},
};
constexpr int kTipos_n = sizeof kTipos / sizeof kTipos[0];

// The order matters: ECF9MAG_em_andamento takes everything from kInicio to kCRVisto as a card
// under way.
enum Estado : uint8_t {
  kOcioso = 0,
  kInicio = 1,      // card start seen, waiting for a track
  kTrilha1 = 2,
  kTrilha2 = 3,
  kFimTrilha = 4,
  kEsperaCR = 5,    // track 1 ended on types 1 and 6
  kCRVisto = 6,
  kCompleto = 7,
  kCheio = 8,
  kTempo = 9,
  kInesperado = 10,
};

struct Leitor {
  unsigned char* buffer = nullptr;  // status, length, data
  int capacidade = 0;
  uint8_t estado = kOcioso;
  RTCLOCK_momento prazo = 0;
  // Lets fim_trilha tell a lone 'E' or 'F' from the same letter at the end of a longer track.
  int na_trilha = 0;  // characters stored since the track letter
};
Leitor g_l;

bool tipo_valido() { return ECF9MAG_tipo >= 0 && ECF9MAG_tipo < kTipos_n; }
const Tipo& tipo() { return kTipos[ECF9MAG_tipo]; }
RTCLOCK_momento agora() { return RTCLOCK_tempo_sistema(nullptr); }
bool tipo_chaves() { return ECF9MAG_tipo == ECF9MAG_TECLAS_CHAVES || ECF9MAG_tipo == ECF9MAG_KT44; }

// The state is set before the reader is disabled: disabling a serial reader
// runs the serial library, which may hand in the next byte.
void termina(Estado e) {
  g_l.estado = e;
  tipo().desliga();
}

// With liga false only the state and the two header bytes are cleared; the recogniser uses this
// when a new card starts, without running the enable action.
void reinicia(bool liga) {
  g_l.estado = kOcioso;
  if (g_l.buffer != nullptr) g_l.buffer[0] = g_l.buffer[1] = 0;
  if (!liga) return;
  // Must come before tipo(), which indexes the table without a check.
  if (!tipo_valido()) ECF9MAG_tipo = 0;
  tipo().liga();
}

// Stores one character, or ends the read when it is out of range or the buffer is full. It answers
// nothing, so callers learn of a failure only from the state.
void guarda(int c) {
  if (g_l.buffer == nullptr) return;
  if ((c < 32 || c > 122) && c != kCR) {
    termina(kInesperado);
    return;
  }
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  const int n = g_l.buffer[1];
  // The limit runs from the first stored character and is not renewed by later ones, so both
  // tracks share the 30 seconds.
  if (n == 0) g_l.prazo = agora() + kPrazoSegundos;
  if (n >= g_l.capacidade) {
    termina(kCheio);
    return;
  }
  g_l.buffer[2 + n] = static_cast<unsigned char>(c);
  // The capacity is at most 255, so n is at most 254 here and the new length still fits in one
  // byte.
  g_l.buffer[1] = static_cast<unsigned char>(n + 1);
  ++g_l.na_trilha;
}

// True when the read ran out of time: the byte is then not taken.
bool expirou() {
  // The clock is compared only when a byte arrives, and a byte exactly at the limit is still
  // taken.
  if (agora() <= g_l.prazo) return false;
  termina(kTempo);
  return true;
}

bool inicio_trilha(int b, bool reset) {
  const Tipo& t = tipo();
  Estado e;
  char letra;
  if (b == t.trilha1_inicio) {
    e = kTrilha1;
    letra = 'I';
  } else if (b == t.trilha2_inicio) {
    e = kTrilha2;
    letra = 'A';
  } else {
    return false;
  }
  if (reset) reinicia(false);
  // Set before guarda runs, so that a full buffer found while storing the letter leaves kCheio in
  // place.
  g_l.estado = e;
  guarda(letra);
  // guarda has just counted the track letter, which is not track data.
  g_l.na_trilha = 0;
  return true;
}

bool inicio_cartao(int b, bool reset) {
  const Tipo& t = tipo();
  // For types without a card start byte, the start of a track also starts the card.
  if (t.inicio_cartao == kSemInicio) return inicio_trilha(b, reset);
  if (b != t.inicio_cartao) return false;
  if (reset) reinicia(false);
  g_l.estado = kInicio;
  // Type 7 has stored nothing yet at this point, so the wait for the track byte needs a limit of
  // its own.
  g_l.prazo = agora() + kPrazoSegundos;
  return true;
}

// Types 1 and 6 send a lone 'E' / 'F' for a track the card does not have.
void fim_trilha() {
  if (tipo_chaves() && g_l.buffer != nullptr) {
    const int n = g_l.buffer[1];
    const int vazia = ECF9MAG_tipo == ECF9MAG_TECLAS_CHAVES ? 'E' : 'F';
    // For "{E}" on type 1 the buffer holds 'I' and 'E', n is 2 and na_trilha is 1: the length
    // drops to 1 and the CR then overwrites the 'E', giving "I" and CR.
    if (n >= 2 && g_l.na_trilha == 1 && g_l.buffer[2 + n - 1] == vazia) g_l.buffer[1] = static_cast<unsigned char>(n - 1);
  }
  guarda(kCR);
}

// Asked after fim_trilha, whose CR may not fit; without it the next state would overwrite the
// failure.
bool terminou_mal() { return g_l.estado == kCheio || g_l.estado == kInesperado; }

// Answers 1 when the byte was taken, even if it ended the read with an error, and 0 when it is no
// part of a card or came too late.
int reconhece(int byte) {
  if (!tipo_valido()) return 0;
  // ECF9MAG_escalador hands in signed characters, so a byte from 0x80 up arrives negative and is
  // brought back to 0..255 here.
  int b = byte & 0xFF;
  const Tipo& t = tipo();
  const bool tipo10 = ECF9MAG_tipo == 10;
  switch (g_l.estado) {
    case kOcioso: return inicio_cartao(b, true) ? 1 : 0;
    case kInicio:
      if (expirou()) return 0;
      if (!inicio_trilha(b, false)) termina(kInesperado);
      return 1;
    case kTrilha1:
      if (expirou()) return 0;
      if (b != t.trilha1_fim) {
        guarda(b);
        return 1;
      }
      fim_trilha();
      if (!terminou_mal()) g_l.estado = tipo_chaves() ? kEsperaCR : kFimTrilha;
      return 1;
    case kTrilha2:
      if (expirou()) return 0;
      // On type 10 these bytes are dropped before the mapping below: "1>:F" leaves "1A".
      if (tipo10 && (b == 0x01 || b == '>' || b == '?' || b == 'F')) return 1;
      // Runs before the end test, which is harmless because no row ends track 2 with a byte from
      // ':' to '?' or 'A' to 'F'. For example '=' is stored as 'D'.
      if (b >= ':' && b <= '?') b = 'A' + (b - ':');
      if (b != t.trilha2_fim) {
        guarda(b);
        return 1;
      }
      fim_trilha();
      if (!terminou_mal()) g_l.estado = kFimTrilha;
      return 1;
    case kFimTrilha:
      if (tipo10 && b == 0x02) return 1;
      if (b == kCR) {
        termina(kCompleto);
        return 1;
      }
      // With reset false the second track is appended to the first.
      if (inicio_cartao(b, false)) return expirou() ? 0 : 1;
      termina(kInesperado);
      return 1;
    case kEsperaCR:
      if (expirou()) return 0;
      if (b == kCR)
        g_l.estado = kCRVisto;
      else
        termina(kInesperado);
      return 1;
    // Only another start byte is accepted here, so types 1 and 6 complete a card only after a
    // track 2.
    case kCRVisto:
      if (inicio_cartao(b, false)) return expirou() ? 0 : 1;
      termina(kInesperado);
      return 1;
    // After completion or an error, a start byte clears the old data and begins a new read; other
    // bytes are left to the POS.
    default: return inicio_cartao(b, true) ? 1 : 0;
  }
}

int status_do_estado() {
  switch (g_l.estado) {
    case kOcioso:
    case kInicio:
    case kTrilha1:
    case kTrilha2:
    case kFimTrilha:
    case kEsperaCR:
    case kCRVisto: return MAG_LENDO;
    case kCompleto: return MAG_COMPLETO;
    case kCheio:
    case kTempo: return MAG_FALHOU;
    case kInesperado: return MAG_INESPERADO;
    default: return MAG_ESTADO_INVALIDO;
  }
}

bool serial() { return ECF9MAG_tipo == ECF9MAG_GERTEC_SERIAL || ECF9MAG_tipo == ECF9MAG_KT44; }

}  // namespace

extern "C" {

void MAGini(void) {}

int MAGbuff(unsigned char* buffer, int capacidade) {
  // The owner may free a buffer it withdrew: from here on nothing is kept.
  if (buffer == nullptr) {
    g_l.buffer = nullptr;
    g_l.capacidade = 0;
    // The buffer pointer is already null here, so reinicia clears the state without touching the
    // withdrawn memory.
    yv::guard_void([] { reinicia(false); });
    return MAG_OK;
  }
  // Tested before anything is assigned, so a refused call leaves the earlier buffer in use.
  if (capacidade < MAG_CAPACIDADE_MINIMA) return MAG_ERRO;
  g_l.buffer = buffer;
  g_l.capacidade = capacidade > MAG_CAPACIDADE_MAXIMA ? MAG_CAPACIDADE_MAXIMA : capacidade;
  MAGreset();
  return MAG_OK;
}

void MAGreset(void) {
  yv::guard_void([] { reinicia(true); });
}

int MAGleit(void) {
  return yv::guard(0, [] {
    // Polling before the status is taken lets a single call both read a waiting card and report it
    // complete.
    if (ECF9MAG_tipo == ECF9MAG_I55U || ECF9MAG_tipo == ECF9MAG_GTEC) ECF9MAG_escalador();
    if (g_l.buffer == nullptr) return 0;
    const int s = status_do_estado();
    g_l.buffer[0] = static_cast<unsigned char>(s);
    return s;
  });
}

int ECF9MAG_em_andamento(void) { return g_l.estado >= kInicio && g_l.estado <= kCRVisto ? 1 : 0; }

void ECF9MAG_escalador(void) {
  yv::guard_void([] {
    char texto[TECV_TAM_GTEC] = {};
    if (ECF9MAG_tipo == ECF9MAG_I55U) {
      if (ECF9MAGL_itec55usb_verificou() == 0) return;
      if (ECF9MAGL_itec55usb_leu_cartao(texto, sizeof texto) == 0) return;
    } else if (ECF9MAG_tipo == ECF9MAG_GTEC) {
      if (ECF9MAGL_gertec_tec_leu_cartao(YVIS_TIPO_GTEC55, 1, texto, sizeof texto) == 0) return;
    } else {
      return;
    }
    // The answers are ignored because there is no key to hand back to the POS.
    for (const char* p = texto; *p != '\0'; ++p) reconhece(static_cast<signed char>(*p));
  });
}

// This entry and ECF9_tratou_mag_serial test serial() in opposite ways, so for a given type only
// one of them feeds the recogniser.
int ECF9_tratou_magnetico(int tecla) {
  return yv::guard(0, [&] { return serial() ? 0 : reconhece(tecla); });
}

int ECF9_tratou_mag_serial(int byte) {
  return yv::guard(0, [&] { return serial() ? reconhece(byte) : 0; });
}

}  // extern "C"

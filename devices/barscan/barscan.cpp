// The scanner channels: install and enable, serial scanners (set-up, programming, send permission, parser), adapter readers, the scheduler step and the code transfer.
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "barscan_interno.hpp"
#include "dynbind.h"
#include "serport.h"
#include "yv_boundary.hpp"

extern "C" {
// Keeps two scanner channels and gathers each code in its channel until the POS fetches it.
// Install copies the settings and the kind from BARSCAN_canal; enabling clears the channel and,
// for a serial scanner, programs it and sets up its port. Each scheduler step first polls the
// adapter library, then feeds waiting serial bytes to a state machine that ends in a ready code or
// a read error. The transfer copies the code out and clears the channel, which lets its parser
// start again. The adapter takes part only after BARSCAN_religada has bound it.
int32_t BARSCAN_canal = 0;
uint8_t BARSCAN_tecla_fim = 0;
int32_t BARSCAN_reporta_erro = 0;
int (*BARSCAN_pf_pode)(void) = nullptr;
uint8_t BARSCAN_info[6] = {};
}

namespace barscan {
Leitor g_leitores[kCanais];
}

namespace {

using barscan::g_leitores;
using barscan::Leitor;

constexpr BARSCAN_config kPadrao = {7, 3, 0, 8, 0, 0x0D, 0x0D, 0, {}, 0};
// Records are copied as raw bytes, and the short install stops at byte 8, just before programacao,
// so both the size and the offsets must hold.
static_assert(sizeof(BARSCAN_config) == 17, "installation record");
static_assert(offsetof(BARSCAN_config, programacao) == 8 && offsetof(BARSCAN_config, moldura) == 16,
              "installation record layout");

// Parser state of a serial code of an unknown kind: its bytes are skipped up
// to its end character, so that the digits after the unknown letter do not
// pass for a code.
constexpr int kDescartando = 9;

// Kinds 10 to 18 are kept apart from ports; every other value is used directly as the port number.
bool serial(const Leitor& l) { return l.tipo < 10 || l.tipo > 18; }
int porta(const Leitor& l) { return l.tipo; }
int handshake(const Leitor& l) { return l.config.opcoes & BARSCAN_HANDSHAKE_MASCARA; }

// The adapter library, bound by BARSCAN_religada; the set lives until the
// library is unloaded.
using Constroi = void* (*)();
using Abriu = int (*)(void*);
using TemDado = const char* (*)(void*, int);
using ObteveLeitores = int (*)(void*, int*);

// The handle and the reader count are set only after the library has been bound, opened and found
// to have readers, so a null handle means there is nothing to poll.
struct Adaptador {
  DYNBIND_ctrl* set = nullptr;
  void* handle = nullptr;
  int leitores = 0;
  ~Adaptador() { DYNBIND_destroi(set); }

  // Looks the function up at each use and gives null when there is no set or the lookup fails, so
  // callers test the result before calling.
  template <typename F>
  F funcao(int slot) {
    void* f = nullptr;
    if (set == nullptr || DYNBIND_pega_funcao(set, slot, "A", &f) != 0) return nullptr;
    return reinterpret_cast<F>(f);
  }

  void liga() {
    // Cleared before anything can fail: each early return below then leaves the adapter unused
    // instead of keeping a handle from the old set.
    handle = nullptr;
    leitores = 0;
    DYNBIND_destroi(set);
    set = DYNBIND_cria(1, 5);
    if (set == nullptr) return;
    DYNBIND_registra_biblioteca(set, "A", "libyvzebra.so.u64");
    DYNBIND_registra_funcao(set, 0, "YELZEBRA_constroi");
    DYNBIND_registra_funcao(set, 2, "YELZEBRA_abriu");
    DYNBIND_registra_funcao(set, 3, "YELZEBRA_tem_dado");
    DYNBIND_registra_funcao(set, 4, "YELZEBRA_obteve_leitores");
    auto constroi = funcao<Constroi>(0);
    void* h = constroi != nullptr ? constroi() : nullptr;
    if (h == nullptr) return;
    auto abriu = funcao<Abriu>(2);
    if (abriu == nullptr || abriu(h) == 0) return;
    auto obteve = funcao<ObteveLeitores>(4);
    int n = 0;
    if (obteve == nullptr || obteve(h, &n) == 0 || n <= 0) return;
    handle = h;
    leitores = n;
  }

  void le() {
    if (handle == nullptr || leitores <= 0) return;
    auto tem_dado = funcao<TemDado>(3);
    if (tem_dado == nullptr) return;
    for (int n = 0; n < leitores; ++n) {
      const char* texto = tem_dado(handle, n);
      if (texto == nullptr || *texto == '\0') continue;
      Leitor* alvo = nullptr;
      int k = 0;
      for (Leitor& l : g_leitores) {
        if (l.tipo != BARSCAN_CANAL_ADAPTADOR_1 && l.tipo != BARSCAN_CANAL_ADAPTADOR_2) continue;
        // Counts adapter channels, not all channels: with a serial scanner on channel 0 and an
        // adapter on channel 1, reader 0 fills channel 1. A reader with no matching channel has
        // its text dropped.
        if (k++ == n) alvo = &l;
      }
      if (alvo == nullptr) continue;
      // Starts from an empty code so that the new text is not appended to what the channel held.
      alvo->tamanho = 0;
      alvo->codigo_cheio = false;
      for (const char* c = texto; *c != '\0'; ++c) alvo->guarda(*c);
      alvo->estado_codigo = alvo->codigo_cheio ? barscan::kErroLeitura : barscan::kPronto;
    }
  }
};
Adaptador g_adaptador;

Leitor* leitor(int canal) { return canal >= 0 && canal < barscan::kCanais ? &g_leitores[canal] : nullptr; }

void prepara_porta(const Leitor& l) {
  const int p = porta(l);
  nSERIALconf(p, l.config.velocidade, l.config.stop, l.config.paridade, l.config.bits, 0);
  n_ativaSERIAL(p);
  nSERIALativaDTR(p);
  nSERIALmodoRTS(p, 0);
  // Reading with 1 also clears the error, so an old line error is not charged to the next code.
  nSERIALerro(p, 1);
  nSERIALreset(p);
}

// The ring is written out on every full answer; a scanner that never takes
// its bytes must not hold the POS for ever, so the byte is given up after 2 s.
void transmite(int p, int byte) {
  // The limit is for one byte, and the byte is offered at least once because the time is checked
  // after the attempt.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (nSERIALtransm(p, byte) == SERPORT_CHEIO && std::chrono::steady_clock::now() < limite) {
  }
}

void programa(const Leitor& l, int liga) {
  prepara_porta(l);
  const int p = porta(l);
  if (l.config.programacao == BARSCAN_PROG_BYTE) {
    // liga must be 0 or 1, as it becomes the lowest bit: 0x45 ('E') switches on and 0x44 ('D')
    // off.
    transmite(p, 0x44 | liga);
  } else if (l.config.programacao == BARSCAN_PROG_MOLDURA) {
    const uint8_t corpo[3] = {'0', static_cast<uint8_t>(liga ? '1' : '6'), 0x03};
    transmite(p, 0x02);
    for (uint8_t b : corpo) transmite(p, b);
    // The check byte leaves out the leading 0x02: on gives 0x30 ^ 0x31 ^ 0x03 = 0x02, off gives
    // 0x30 ^ 0x36 ^ 0x03 = 0x05.
    transmite(p, corpo[0] ^ corpo[1] ^ corpo[2]);
  }
}

// With no handshake the scanner may always send; with one it waits for the
// POS to allow it once the scanner signals.
void permissao_inicial(Leitor& l) {
  if (handshake(l) == 0) {
    nSERIALativaRTS(porta(l));
    l.pode_enviar = 1;
  } else {
    nSERIALdesativaRTS(porta(l));
    l.pode_enviar = 0;
  }
}

void liga_serial(Leitor& l) {
  programa(l, 1);
  prepara_porta(l);
  permissao_inicial(l);
}

// Acts on changes of the scanner's signal; pode_enviar remembers the last answer, so RTS is not
// set again at every step.
void trata_permissao(Leitor& l) {
  const int p = porta(l);
  const bool sinal = handshake(l) == BARSCAN_HANDSHAKE_DSR ? nSERIAL_DSRativo(p) != 0 : nSERIAL_CTSativo(p) != 0;
  if (sinal) {
    if (l.pode_enviar) return;
    const int pode = BARSCAN_pf_pode != nullptr ? BARSCAN_pf_pode() : BARSCAN_pode_aceitar();
    // A refusal is not stored, so the POS is asked again at the next step while the signal lasts.
    if (pode == 0) return;
    nSERIALativaRTS(p);
    l.pode_enviar = 1;
    // Drops a half-read code and old line errors, so the permitted transmission starts in state 0.
    l.limpa();
  } else if (l.pode_enviar) {
    nSERIALdesativaRTS(p);
    l.pode_enviar = 0;
  }
}

void termina_codigo(Leitor& l) {
  l.codigo[l.tamanho] = '\0';
  // One line error anywhere in the code spoils all of it, since the damaged character is not
  // known.
  l.estado_codigo = l.erros_linha != 0 || l.codigo_cheio ? barscan::kErroLeitura : barscan::kPronto;
}

// Handles a complete frame and leaves the next state in l.estado, which the callers return. Frames
// starting with "08" carry a code; others are skipped and the parser waits in state 6 for the next
// frame.
void termina_moldura(Leitor& l) {
  if (l.moldura[0] == '0' && l.moldura[1] == '8' && l.moldura_cheia) {
    l.estado_codigo = barscan::kErroLeitura;
    l.estado = 5;
  } else if (l.moldura[0] == '0' && l.moldura[1] == '8') {
    const char* c = l.moldura + 2;
    // One capital letter after the type is not part of the code: "08A123" gives "123" and "08456"
    // gives "456".
    if (*c >= 'A' && *c <= 'Z') ++c;
    l.tamanho = 0;
    for (; *c != '\0'; ++c) l.guarda(*c);
    termina_codigo(l);
    l.estado = 5;
  } else {
    l.estado = 6;
  }
}

int analisa(Leitor& l, int estado, uint8_t c);

// The byte that broke the pattern may itself begin a code, so it is parsed again from state 0: in
// "D4123" the 4 is not the expected 3, and the code becomes "4123".
int recomeca(Leitor& l, uint8_t c) {
  l.limpa();
  return analisa(l, 0, c);
}

// Takes one byte and returns the next state. State 0 waits for a code, 1 and 2 skip two digits
// after a letter, 3 expects the 3 after D, 4 collects, and 5 holds the finished code. Framed
// scanners use 6 to wait for a frame, 7 to collect it and 8 for the check byte.
int analisa(Leitor& l, int estado, uint8_t c) {
  const uint8_t e6 = l.config.fim1, e7 = l.config.fim2;
  const bool qualquer = (l.config.opcoes & BARSCAN_QUALQUER_CARAC) != 0;
  const bool digito = std::isdigit(c) != 0;
  switch (estado) {
    case 0:
      if (l.config.moldura == BARSCAN_MOLDURA || l.config.moldura == BARSCAN_MOLDURA_VERIFICADA)
        return analisa(l, 6, c);
      // An end character with no code before it gives nothing, so "\r55\r" yields just "55".
      if (c == e6 || c == e7) {
        l.limpa();
        return 0;
      }
      if (qualquer || digito) {
        l.guarda(static_cast<char>(c));
        return 4;
      }
      switch (c) {
        case 'A': case 'B': case 'C':
          return 4;
        case 'D':
          return 3;
        // F is skipped by staying in state 0, where the next digit starts the code.
        case 'F':
          return 0;
        // These letters are followed by two digits that are not part of the code: "H124567" gives
        // "4567".
        case 'H': case 'I': case 'L': case 'M': case 'N':
          return 1;
        default:
          l.limpa();
          return std::isalpha(c) ? kDescartando : 0;
      }
    case 1:
      return digito ? 2 : recomeca(l, c);
    case 2:
      return digito ? 4 : recomeca(l, c);
    case 3:
      return c == '3' ? 4 : recomeca(l, c);
    case 4:
      if (c == e7) {
        termina_codigo(l);
        return 5;
      }
      if (qualquer || digito) {
        l.guarda(static_cast<char>(c));
        return 4;
      }
      return recomeca(l, c);
    // Bytes after a finished code are dropped until the channel is cleared, so they cannot alter a
    // code not yet fetched.
    case 5:
      return 5;
    case 6:
      if ((std::isalnum(c) != 0) && c != e6 && c != e7) {
        // A new frame checks only its own bytes.
        l.verificacao = 0;
        l.tam_moldura = 0;
        l.moldura_cheia = false;
        // The first byte belongs to the frame and its check, so it goes straight on to state 7.
        return analisa(l, 7, c);
      }
      l.limpa();
      return 6;
    case 7:
      // The check covers the end character too, so it is updated before the comparison: "08A123"
      // with 0x0D gives 0x74.
      l.verificacao ^= c;
      if (c == e7) {
        l.moldura[l.tam_moldura] = '\0';
        if (l.config.moldura == BARSCAN_MOLDURA_VERIFICADA) return 8;
        termina_moldura(l);
        return l.estado;
      }
      // Keeps the last place for the NUL. Bytes past it are not stored but still count in the
      // check, and the frame is followed to its end.
      if (l.tam_moldura < barscan::kMoldura - 1)
        l.moldura[l.tam_moldura++] = static_cast<char>(c);
      else
        l.moldura_cheia = true;
      return 7;
    case 8:
      if (c == l.verificacao) {
        termina_moldura(l);
        return l.estado;
      }
      l.estado_codigo = barscan::kErroLeitura;
      return 5;
    case kDescartando:
      if (c == e6 || c == e7) {
        l.limpa();
        return 0;
      }
      return kDescartando;
    default:
      return recomeca(l, c);
  }
}

void historico(Leitor& l, uint8_t c) {
  l.historico[l.hist_w] = c;
  l.hist_w = (l.hist_w + 1) % barscan::kHistorico;
  // When the ring is full the write has replaced the oldest byte, so the read position moves on
  // and the count stays at 256.
  if (l.hist_n == barscan::kHistorico)
    l.hist_r = (l.hist_r + 1) % barscan::kHistorico;
  else
    ++l.hist_n;
}

void le_serial(Leitor& l) {
  const int p = porta(l);
  int b;
  while ((b = nSERIALleRX(p)) != -1) {
    // The count stops at 255 because a wrap to 0 would make a damaged code look good.
    if (nSERIALerro(p, 1) != 0 && l.erros_linha < 255) ++l.erros_linha;
    // A byte sent without permission is lost here, before the history and the parser, and the loop
    // ends so that the signals are looked at next.
    if (handshake(l) != 0 && !l.pode_enviar) break;
    const uint8_t c = static_cast<uint8_t>(b);
    historico(l, c);
    l.estado = analisa(l, l.estado, c);
  }
  if (handshake(l) != 0) trata_permissao(l);
}

void instala(int canal, const BARSCAN_config* config, std::size_t bytes) {
  Leitor* l = leitor(canal);
  // The channel keeps its kind in a byte: 269 would install a keyboard
  // wedge (13), 257 a scanner on port 1.
  if (l == nullptr || BARSCAN_canal < 0 || BARSCAN_canal > 0xFF) return;
  if (config != nullptr) {
    std::memcpy(&l->config, config, bytes);
  } else {
    std::memcpy(&l->config, &kPadrao, 8);
    // Clears the nine bytes after the default eight in a full install; a short install leaves them
    // as they were.
    if (bytes > 8) std::memset(reinterpret_cast<uint8_t*>(&l->config) + 8, 0, bytes - 8);
  }
  l->tipo = static_cast<uint8_t>(BARSCAN_canal);
  l->instalado = 1;
  // The channel must be enabled again, which is also what clears an old code and sets up the port.
  l->habilitado = 0;
  BARSCAN_tecla_fim = BARSCAN_TECLA_FIM_PADRAO;
}

void depura(int canal, int hexa) {
  Leitor* l = leitor(canal);
  if (l == nullptr) return;
  auto poe = [](const char* s) {
    for (; *s != '\0'; ++s) poez1(static_cast<unsigned char>(*s));
  };
  poez1('\n');
  char t[8];
  // Each byte printed is taken out of the ring, so a second dump prints just the two line ends.
  for (; l->hist_n > 0; --l->hist_n) {
    const uint8_t c = l->historico[l->hist_r];
    l->hist_r = (l->hist_r + 1) % barscan::kHistorico;
    if (hexa) {
      std::snprintf(t, sizeof t, "-%02X", c);
      poe(t);
    } else if (c == '\n') {
      poe("\\n");
    } else if (c == '\r') {
      poe("\\r");
    } else if (c < 0x20) {
      std::snprintf(t, sizeof t, "\\%03o", c);
      poe(t);
    } else {
      poez1(c);
    }
  }
  poez1('\n');
}

}  // namespace

extern "C" {

void BARSCAN_instala(const BARSCAN_config* config) { nBARSCAN_instala(0, config); }
void nBARSCAN_instala(int canal, const BARSCAN_config* config) { instala(canal, config, 8); }
void BARSCAN_2_instala(const BARSCAN_config* config) { nBARSCAN_2_instala(0, config); }
void nBARSCAN_2_instala(int canal, const BARSCAN_config* config) {
  instala(canal, config, sizeof(BARSCAN_config));
}

void nBARSCAN_desinstala(int canal) {
  if (Leitor* l = leitor(canal)) l->instalado = 0;
}

int nBARSCAN_habilita(int canal) {
  return yv::guard(0, [&] {
    Leitor* l = leitor(canal);
    if (l == nullptr || !l->instalado) return 0;
    l->limpa();
    if (l->tipo == BARSCAN_CANAL_TECLADO_DIRETO) return 1;
    if (serial(*l)) liga_serial(*l);
    l->habilitado = 1;
    return 1;
  });
}

void nBARSCAN_habilita_teclado_direto(int canal) {
  Leitor* l = leitor(canal);
  if (l == nullptr || l->tipo != BARSCAN_CANAL_TECLADO_DIRETO) return;
  l->limpa();
  l->habilitado = 1;
}

void nBARSCAN_desabilita(int canal) {
  yv::guard_void([&] {
    Leitor* l = leitor(canal);
    // A channel already off is left alone, so the command to switch off is not sent twice.
    if (l == nullptr || !l->instalado || !l->habilitado) return;
    if (serial(*l)) {
      programa(*l, 0);
      nSERIALdesativaRTS(porta(*l));
      l->pode_enviar = 0;
    }
    l->habilitado = 0;
  });
}

int BARSCAN_habilita(void) {
  const int a = nBARSCAN_habilita(0);
  const int b = nBARSCAN_habilita(1);
  // Both calls have been made by now; joining them with || would leave channel 1 disabled whenever
  // channel 0 answered 1.
  return a | b;
}

void BARSCAN_habilita_teclado_direto(void) {
  nBARSCAN_habilita_teclado_direto(0);
  nBARSCAN_habilita_teclado_direto(1);
}

void BARSCAN_desabilita(void) {
  nBARSCAN_desabilita(0);
  nBARSCAN_desabilita(1);
}

void BARSCAN_religada(void) {
  yv::guard_void([] {
    // The library is bound before the channels are cleared, and a code waiting in an enabled
    // channel is lost.
    g_adaptador.liga();
    for (Leitor& l : g_leitores) {
      if (!l.instalado || !l.habilitado) continue;
      l.limpa();
      if (serial(l)) liga_serial(l);
    }
  });
}

int BARSCAN_escalador(uint8_t* tecla) {
  return yv::guard(0, [&] {
    g_adaptador.le();
    for (Leitor& l : g_leitores) {
      if (!l.instalado || !l.habilitado) continue;
      // A waiting code ends the step, so neither this channel nor the later ones are read until it
      // is fetched. Adapter text is reported in the step that polled it, but a serial code
      // completed below is reported at the next step.
      if (l.estado_codigo != barscan::kSemCodigo) {
        if (tecla != nullptr) *tecla = BARSCAN_tecla_fim;
        return 1;
      }
      if (serial(l)) le_serial(l);
    }
    return 0;
  });
}

int BARSCAN_transfere(char* buffer, int size) {
  return yv::guard(0, [&] {
    for (Leitor& l : g_leitores) {
      // Looks at installed, not enabled, so a code completed before the channel was disabled can
      // still be fetched.
      if (!l.instalado || l.estado_codigo == barscan::kSemCodigo) continue;
      if (l.estado_codigo == barscan::kErroLeitura) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        l.limpa();
        // Without reporting, a read error looks the same to the caller as no code: an empty buffer
        // and 0.
        return BARSCAN_reporta_erro != 0 ? BARSCAN_TRANSF_ERRO : BARSCAN_TRANSF_OK;
      }
      // A buffer with no room takes nothing, not even the NUL.
      int i = 0;
      // The NUL must fit as well: with size 5, "7891234123459" fills all five bytes without
      // reaching it, the last is overwritten and "7891" is left.
      for (; buffer != nullptr && i < size; ++i) {
        buffer[i] = l.codigo[i];
        if (l.codigo[i] == '\0') {
          l.limpa();
          return BARSCAN_TRANSF_OK;
        }
      }
      if (buffer != nullptr && size > 0) buffer[size - 1] = '\0';
      // A cut code is cleared too, so the rest of it cannot be fetched with a second call.
      l.limpa();
      return BARSCAN_TRANSF_CORTADO;
    }
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return BARSCAN_TRANSF_OK;
  });
}

void BARSCAN_depura(void) { nBARSCAN_depura_opcao(0, 0); }
void nBARSCAN_depura(int canal) { nBARSCAN_depura_opcao(canal, 0); }
void nBARSCAN_depura_opcao(int canal, int hexa) {
  yv::guard_void([&] { depura(canal, hexa); });
}

int BARSCAN_pode_aceitar(void) { return 1; }
int poez1(int caracter) { return caracter; }

}  // extern "C"

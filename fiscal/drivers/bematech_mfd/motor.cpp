// The Bematech MFD protocol engine: one command framed and carried over the
// serial line under CTS flow control, the reply received (status bytes, data
// before or after them, long text streams to a capture file or the disk-mode
// consumer), normalized, and the printer's status turned into a result code.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "alloc.h"
#include "bmtc_interno.hpp"
#include "rtclock.h"
#include "serport.h"

extern "C" {
unsigned char* ECFIF_buffer_protocolo = nullptr;
int32_t ECFIF_tam_resposta_ecf = 0;
unsigned char ECFIF_retornado[ECFBMTC_TAM_RETORNADO] = {};
int32_t ECFIF_tam_retorno = 0;
int32_t ECFIF_maxtam_resposta = 300;
int32_t ECFIF_ultimo_comando = 0;
int32_t ECFBMTCAUX_status_execucao = 0;
int32_t ECFBMTC_ultima_falha = 0;
uint8_t BMTCLOCAL_chamou_em_disco = 0;
}

namespace bmtc {

uint8_t porta_configurada = 0;
int (*bmtc_linha_em_disco)(const char* linha) = nullptr;

namespace {

constexpr int kMinArgumentos = 35, kMinQuadro = 44, kMinRecepcao = 50;
constexpr int kTentativas = 3;
constexpr int kPrazoDreno = 5, kPrazoResposta = 30, kPrazoDados = 7, kPrazoByte = 60;
constexpr int kComandoFechaCupom = 34, kComandoVariavel = 35, kVariavelFiscal = 17;
constexpr uint8_t kEstadoNaoFiscal = 3;
constexpr int kStatusTratadoOk = 66;
constexpr useconds_t kPausaUs = 1000;
// Length field, introducer, two command bytes and the sum: what a frame adds.
constexpr int kExtraQuadro = 8;
constexpr int kMaxArgumentos = 0xFFFF - 5;

// The saved command and the buffers it needs.
struct Contexto {
  int32_t comando = 0;
  int32_t tamanho = 0;
  uint8_t flags = 0;
  int esperado = 0;
  unsigned char* argumentos = nullptr;
  int cap_argumentos = 0;
  unsigned char* quadro = nullptr;
  int cap_quadro = 0;
  int cap_recepcao = 0;  // the reception buffer holds one byte more, for a line's NUL
  char captura[11] = "";
};
Contexto g;

// The capture of one try's long reply: a new file that takes the capture's
// name only once the reply came whole, so that a try cut off, sent again or
// failed never leaves part of a reply (or two replies) where the caller
// reads one.
std::optional<quadro_serial::ArquivoInteiro> g_captura;

// Frees the buffers when the library is unloaded: the allocation registry
// outlives a driver the POS closes.
struct Descarga {
  ~Descarga() { bmtc_libera_buffers(); }
} g_descarga;

int porta() { return ECFIF_porta_serial; }
bool cts() { return nSERIAL_CTSativo(porta()) != 0; }

// ---- buffers ----

void libera(unsigned char*& p, int& cap) {
  YALLOC_libera(reinterpret_cast<void**>(&p));
  cap = 0;
}

bool garante(unsigned char*& p, int& cap, int necessario, int minimo, int sobra) {
  if (necessario < minimo) necessario = minimo;
  if (p != nullptr && cap >= necessario) return true;
  libera(p, cap);
  if (YALLOC_alocou(reinterpret_cast<void**>(&p), static_cast<std::size_t>(necessario + sobra)) == 0) return false;
  cap = necessario;
  return true;
}

bool bmtc_garante_buffers(int tamanho, int tam_quadro, int esperado) {
  if (garante(g.argumentos, g.cap_argumentos, tamanho, kMinArgumentos, 0) &&
      garante(g.quadro, g.cap_quadro, tam_quadro, kMinQuadro, 0) &&
      garante(ECFIF_buffer_protocolo, g.cap_recepcao, esperado, kMinRecepcao, 1))
    return true;
  bmtc_libera_buffers();
  return false;
}

// ---- capture ----

int bmtc_grava_captura(const unsigned char* dados, int n) {
  if (dados == nullptr || n < 1 || g.captura[0] == '\0') return ECFBMTC_ERRO_CAPTURA;
  if (!g_captura) return ECFBMTC_SEM_MEMORIA;
  return g_captura->escreve(dados, static_cast<std::size_t>(n)) ? 0 : ECFBMTC_ERRO_CAPTURA;
}

// ---- sending ----

int bmtc_transmite_byte(unsigned char b) {
  const int64_t inicio = agora();
  for (;;) {
    if (cts()) {
      int r = nSERIALtransm(porta(), b);
      if (r == SERPORT_OK) return 0;
      if (r != SERPORT_CHEIO) return ECFBMTC_NAK;
    }
    SERPORT_escalador();
    FPSHARED_escalador();
    if (agora() - inicio > kPrazoByte) return ECFBMTC_TEMPO_ESGOTADO;
    pausa();
  }
}

int bmtc_transmite_quadro(const unsigned char* quadro, int tamanho) {
  // A port that cannot be used takes no byte whatever CTS says.
  if (SERPORT_nao_pode(porta()) != 0) return ECFBMTC_NAK;
  for (int i = 0; i < tamanho; ++i) {
    int r = bmtc_transmite_byte(quadro[i]);
    if (r != 0) return r;
  }
  return 0;
}

int aguarda_dreno() {
  int64_t prazo = agora() + kPrazoDreno;
  bool ocupada = false;
  while (nSERIALstatusTX(porta()) > 0) {
    SERPORT_escalador();
    if (agora() <= prazo) {
      FPSHARED_escalador();
      if (!cts()) ocupada = true;
      pausa();
    } else if (ocupada) {
      prazo = agora() + kPrazoDreno;
      ocupada = false;
    } else {
      porta_configurada = 0;
      return ECFBMTC_TEMPO_ESGOTADO;
    }
  }
  return 0;
}

// ---- receiving ----

int bmtc_ajusta_resposta(int n) {
  unsigned char* b = ECFIF_buffer_protocolo;
  ECFIF_tam_resposta_ecf = n;
  if ((g.flags & kDadosAntes) != 0 && n >= kDados) {
    unsigned char st1 = b[n - 2], st2 = b[n - 1];
    std::memmove(b + kDados, b + 1, static_cast<std::size_t>(n - kDados));
    b[kSt1] = st1;
    b[kSt2] = st2;
  }
  if ((g.flags & kRetorna) != 0) {
    int m = framing_fs() ? n - 2 : n;
    // ECFIF_maxtam_resposta is the POS's to raise; ECFIF_retornado does not grow with it.
    if (m >= 0 && m <= ECFIF_maxtam_resposta && m < ECFBMTC_TAM_RETORNADO) {
      std::memcpy(ECFIF_retornado, b, static_cast<std::size_t>(m));
      ECFIF_retornado[m] = 0;
      ECFIF_tam_retorno = m;
    }
  }
  return 0;
}

// A line of the long reply to the disk-mode consumer, from byte 3 to fim
// (exclusive), NUL-terminated in place: 0 or 45.
int entrega_linha(int fim) {
  unsigned char* b = ECFIF_buffer_protocolo;
  b[fim] = 0;
  if (bmtc_linha_em_disco == nullptr) return ECFBMTC_ERRO_CAPTURA;
  return bmtc_linha_em_disco(reinterpret_cast<const char*>(b + kDados)) != 0 ? ECFBMTC_ERRO_CAPTURA : 0;
}

// A byte of a long reply from the 4th on, stored at n - 1: 0 going on, or a
// failure; *completa when the ETX came.
int trata_longa(unsigned char c, int* n, bool disco, bool captura, bool* completa) {
  const int armazenados = *n;
  if (c == kEtx) {
    *completa = true;
    if (!disco && !captura) return 0;
    *n = kDados;
    const bool resto = armazenados > kDados + 1;
    if (!disco) return resto ? bmtc_grava_captura(ECFIF_buffer_protocolo + kDados, armazenados - kDados - 1) : 0;
    int r = resto ? entrega_linha(armazenados - 1) : 0;
    if (r != 0) return r;
    // The consumer closes its output on the end marker, so it comes even
    // when the last line ended with its LF and nothing stands before the ETX.
    if (bmtc_linha_em_disco == nullptr) return ECFBMTC_ERRO_CAPTURA;
    static const char kFim[] = {static_cast<char>(kEtx), 0};
    return bmtc_linha_em_disco(kFim) != 0 ? ECFBMTC_ERRO_CAPTURA : 0;
  }
  if (disco) {
    // A line that does not fit the buffer goes over as the buffer full.
    if (c == kLf || armazenados >= g.cap_recepcao) {
      *n = kDados;
      return entrega_linha(armazenados);
    }
  } else if (captura && armazenados >= g.esperado) {
    *n = kDados;
    return bmtc_grava_captura(ECFIF_buffer_protocolo + kDados, armazenados - kDados);
  }
  return 0;
}

void loga_timeout(int recebidos) {
  if (log_ligado(kLogEntrada))
    despeja(kLogEntrada, "timeout", ECFIF_buffer_protocolo, recebidos < g.cap_recepcao ? recebidos : g.cap_recepcao);
  else
    loga(kLogResultado, "timeout,%d rec.", recebidos);
}

int bmtc_recebe_resposta() {
  unsigned char* b = ECFIF_buffer_protocolo;
  const uint8_t f = g.flags;
  const bool fs = framing_fs();
  const bool longa = (f & kLonga) != 0;
  const bool disco = longa && BMTCLOCAL_chamou_em_disco != 0;
  const bool captura = longa && !disco && g.captura[0] != '\0';
  int armazenados = 0, recebidos = 0;
  bool ocupada = false, erro_linha = false, reinicia = true;
  ECFBMTCAUX_status_execucao = 0;
  quadro_serial::ecfaux_configura_serial();
  int64_t prazo = agora() + kPrazoResposta;
  for (;;) {
    if (reinicia) {
      armazenados = recebidos = 0;
      reinicia = false;
    }
    SERPORT_escalador();
    if (agora() > prazo) {
      // A printer holding CTS while it prints gets more time, unless data is awaited.
      if (ocupada && (f & kDadosAntes) == 0) {
        ocupada = false;
        prazo = agora() + kPrazoResposta;
      } else {
        loga_timeout(recebidos);
        if (erro_linha) return ECFBMTC_ERRO_LINHA;
        porta_configurada = 0;
        return ECFBMTC_TEMPO_ESGOTADO;
      }
    }
    int erro = nSERIALerro(porta(), 1) & 7;
    if (erro != 0) {
      const char* nome = (erro & 1) != 0 ? "parid" : (erro & 2) != 0 ? "ovrun" : "framing";
      loga(kLogResultado, "%s,%d rec.", nome, recebidos);
      erro_linha = true;
      if (recebidos > 0) ocupada = false;
      reinicia = true;
      continue;
    }
    int lido = nSERIALleRX(porta());
    if (lido < 0) {
      if (!cts()) ocupada = true;
      FPSHARED_escalador();
      pausa();
      continue;
    }
    const auto c = static_cast<unsigned char>(lido);
    if (armazenados >= g.cap_recepcao) {
      // Only a long reply outside capture and disk mode gets here with bytes
      // still coming: it does not fit the buffer.
      if (longa) {
        loga(kLogResultado, "resposta longa,%d rec.", recebidos);
        return ECFBMTC_TAMANHO_INESPERADO;
      }
      reinicia = true;
      continue;
    }
    if (!longa && armazenados > g.esperado) {
      reinicia = true;
      continue;
    }
    b[armazenados++] = c;
    ++recebidos;
    bool completa = false;
    if (recebidos == 1) {
      if (c == kNak) {
        b[0] = 0;
        return ECFBMTC_NAK;
      }
      if (c != kAck) reinicia = true;
      continue;
    }
    if (recebidos == 2) continue;
    if (recebidos == 3) {
      if (fs) continue;
      if ((f & kDadosAntes) != 0) {
        if (armazenados >= g.esperado) completa = true;
        else prazo = agora() + kPrazoDados;
      } else if ((c & 1) != 0 || (!longa && armazenados >= g.esperado)) {
        completa = true;
      } else {
        prazo = agora() + kPrazoResposta;
      }
    } else if (longa) {
      // A stream still flowing is no time-out, however long it runs.
      prazo = agora() + kPrazoResposta;
      int r = trata_longa(c, &armazenados, disco, captura, &completa);
      if (r != 0) return r;
    } else if (fs && (f & kDadosAntes) != 0) {
      if (recebidos >= g.esperado) completa = true;
      else prazo = agora() + kPrazoDados;
    } else if (fs && recebidos <= 5) {
      --armazenados;
      if (recebidos == 4) {
        ECFBMTCAUX_status_execucao = c;
      } else {
        ECFBMTCAUX_status_execucao |= c << 8;
        if ((b[kSt2] & 1) != 0 || recebidos >= g.esperado) completa = true;
        else prazo = agora() + kPrazoResposta;
      }
    } else if (fs) {
      // The data after the execution status: the count received includes
      // its two bytes, the count stored does not.
      if (recebidos >= g.esperado) completa = true;
    } else if (armazenados >= g.esperado) {
      completa = true;
    }
    if (!completa) continue;
    if ((f & kDadosAntes) != 0 && fs && armazenados >= kDados + 2) {
      ECFBMTCAUX_status_execucao = b[armazenados - 2] | (b[armazenados - 1] << 8);
      armazenados -= 2;
    }
    return bmtc_ajusta_resposta(armazenados);
  }
}

// ---- status ----

struct FalhaExecucao {
  int status, codigo;
};
constexpr FalhaExecucao kFalhasExecucao[] = {{8, 1}, {101, 1}, {12, 39}, {13, 39}, {63, 16}, {70, 2}, {11, 11}};

struct BitStatus {
  int byte;
  uint8_t mascara;
  int codigo;
};
// In this order: the first bit set gives the code.
constexpr BitStatus kBitsStatus[] = {
    {kSt2, 0x02, 9},  {kSt2, 0x40, 5},  {kSt2, 0x20, 20}, {kSt1, 0x20, 1}, {kSt1, 0x10, 12}, {kSt1, 0x80, 11},
    {kSt1, 0x04, 15}, {kSt1, 0x01, 2},  {kSt2, 0x80, 2},  {kSt1, 0x08, 15}, {kSt2, 0x04, 1}, {kSt1, 0x40, 11},
};

int bmtc_decodifica_falha() {
  const unsigned char* b = ECFIF_buffer_protocolo;
  const int status = ECFBMTCAUX_status_execucao;
  if (status == kStatusTratadoOk) {
    ECFBMTC_ultima_falha = 1;
    return 0;
  }
  if (status != 0)
    for (const auto& e : kFalhasExecucao)
      if (e.status == status) return ECFBMTC_ultima_falha = e.codigo;
  for (const auto& s : kBitsStatus)
    if ((b[s.byte] & s.mascara) != 0) return ECFBMTC_ultima_falha = s.codigo;
  ECFBMTC_ultima_falha = b[kSt2];
  return ECFBMTC_RECUSADO;
}

int bmtc_verifica_status() {
  const unsigned char* b = ECFIF_buffer_protocolo;
  if ((b[kSt2] & 1) == 0) return 0;
  int r = bmtc_decodifica_falha();
  loga(kLogResultado, "%02X,%02X{%u}=>%d.", b[kSt1], b[kSt2], static_cast<unsigned>(ECFBMTCAUX_status_execucao), r);
  return r;
}

// A try of a command that captures its reply starts the capture afresh: 0,
// or 44 when the new file cannot be made (nothing is sent then).
int inicia_captura() {
  g_captura.reset();
  if (g.captura[0] == '\0' || BMTCLOCAL_chamou_em_disco != 0) return 0;
  g_captura.emplace(g.captura);
  if (g_captura->aberto()) return 0;
  loga(kLogResultado, "captura %s:errno=%d.", g.captura, errno);
  g_captura.reset();
  return ECFBMTC_SEM_MEMORIA;
}

// The reply came whole: the capture in its name's place, or 45.
int conclui_captura() {
  if (!g_captura || g_captura->conclui()) return 0;
  loga(kLogResultado, "captura %s:errno=%d.", g.captura, errno);
  return ECFBMTC_ERRO_CAPTURA;
}

int bmtc_envia_com_tentativas(const unsigned char* quadro, int tamanho) {
  int r = 0;
  for (int t = 1; t <= kTentativas; ++t) {
    if (t > 1) loga(kLogEntrada, "iniciando tent.%d", t);
    quadro_serial::ecfaux_configura_serial();
    ECFIF_tam_retorno = 0;
    ECFIF_tam_resposta_ecf = 0;
    nSERIALiniciaRX(porta());
    if ((r = inicia_captura()) != 0) return r;
    // A frame that did not get out is not tried again.
    r = bmtc_transmite_quadro(quadro, tamanho);
    if (r == 0) r = aguarda_dreno();
    if (r != 0) {
      g_captura.reset();
      loga(kLogEntrada, "tent.%d#%d[%d]", t, r, ECFBMTC_ultima_falha);
      return r;
    }
    r = bmtc_recebe_resposta();
    if (r == 0) r = bmtc_verifica_status();
    if (r == 0) r = conclui_captura();
    g_captura.reset();
    if (r != 0) loga(kLogEntrada, "tent.%d#%d[%d]", t, r, ECFBMTC_ultima_falha);
    if (r != ECFBMTC_NAK) break;
  }
  return r;
}

}  // namespace

bool framing_fs() { return (ECFBMTCAUX_modo_protocolo & 1) != 0; }

int64_t agora() { return RTCLOCK_tempo_sistema(nullptr); }
void pausa() { ::usleep(kPausaUs); }

void bmtc_libera_buffers() {
  libera(g.argumentos, g.cap_argumentos);
  libera(g.quadro, g.cap_quadro);
  libera(ECFIF_buffer_protocolo, g.cap_recepcao);
  ECFIF_tam_resposta_ecf = 0;
  YALLOC_libera(reinterpret_cast<void**>(&ECFBMTC_formas_pagto));
  ECFBMTC_carregou_fpag = 0;
}

int bmtc_monta_quadro(unsigned char* buffer, int comando, const unsigned char* argumentos, int tamanho) {
  int n = 0;
  buffer[n++] = kStx;
  n += 2;  // the length, once known
  const unsigned char introdutor = framing_fs() ? kFs : kEsc;
  buffer[n++] = introdutor;
  unsigned soma = introdutor;
  if (comando >= 256) {
    buffer[n] = static_cast<unsigned char>(comando >> 8);
    soma += buffer[n++];
  }
  buffer[n] = static_cast<unsigned char>(comando & 0xFF);
  soma += buffer[n++];
  for (int i = 0; i < tamanho; ++i) {
    buffer[n++] = argumentos[i];
    soma += argumentos[i];
  }
  buffer[n++] = static_cast<unsigned char>(soma & 0xFF);
  buffer[n++] = static_cast<unsigned char>((soma >> 8) & 0xFF);
  buffer[1] = static_cast<unsigned char>((n - 3) & 0xFF);
  buffer[2] = static_cast<unsigned char>(((n - 3) >> 8) & 0xFF);
  return n;
}

int bmtc_envia_comando_salvo() {
  if (g.quadro == nullptr || ECFIF_buffer_protocolo == nullptr) return ECFBMTC_SEM_MEMORIA;
  if (g.comando == kComandoFechaCupom && BMTCLOCAL_d.estado_doc != kEstadoNaoFiscal) {
    // Closing a receipt that is not open would be refused: ask the printer first.
    const unsigned char variavel = kVariavelFiscal;
    unsigned char verifica[kExtraQuadro + 1];
    int n = bmtc_monta_quadro(verifica, kComandoVariavel, &variavel, 1);
    int r = bmtc_envia_com_tentativas(verifica, n);
    if (r != 0) return r;
    if ((ECFIF_buffer_protocolo[1] & 1) == 0) return 0;
  }
  int n = bmtc_monta_quadro(g.quadro, g.comando, g.argumentos, g.tamanho);
  return bmtc_envia_com_tentativas(g.quadro, n);
}

int bmtc_prepara_comando(int comando, const unsigned char* argumentos, int tamanho, int tam_resposta, uint8_t flags) {
  if (comando < 0) return ECFBMTC_NAO_SUPORTADO;
  if (tamanho < 0 || tamanho > kMaxArgumentos || tam_resposta < 0 || (tamanho > 0 && argumentos == nullptr))
    return ECFBMTC_ERRO_ARGUMENTO;
  const int esperado = tam_resposta + 3 + (framing_fs() ? 2 : 0);
  if (!bmtc_garante_buffers(tamanho, tamanho + kExtraQuadro + 1, esperado)) return ECFBMTC_SEM_MEMORIA;
  ECFIF_ultimo_comando = comando;
  g.comando = comando;
  g.tamanho = tamanho;
  g.flags = flags;
  g.esperado = esperado;
  for (int i = 0; i < tamanho; ++i)
    g.argumentos[i] = (flags & kArgsCrus) != 0 ? argumentos[i]
                                                : static_cast<unsigned char>(ECFIF_ajusta_carac(argumentos[i]));
  g.captura[0] = '\0';
  if ((flags & kCapturaMf) != 0) std::snprintf(g.captura, sizeof g.captura, "ARQ_MF.TXT");
  else if ((flags & kCapturaLx) != 0) std::snprintf(g.captura, sizeof g.captura, "ARQ_LX.TXT");
  return bmtc_envia_comando_salvo();
}

}  // namespace bmtc

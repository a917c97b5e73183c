// The Epson serial frame layer: a command built as escaped fields, framed with
// sequence, ETX and checksum and sent byte by byte; the state machine that
// takes the printer's ACK and answer frame; the fields of the last answer.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "epson1_interno.hpp"
#include "fpshared.h"
#include "rtclock.h"
#include "serport.h"
#include "yv_number.hpp"

namespace epson1 {
namespace {

constexpr int kTamMensagem = 4096;
constexpr int kMaxBrutos = 2048;
constexpr int kPrazoTransmissao = 10;
constexpr int kPrazoIntermediaria = 3;
constexpr uint8_t kSequenciaIntermediaria = 0x80;
constexpr useconds_t kPausaUs = 1000;

struct Mensagem {
  unsigned char dados[kTamMensagem];
  int32_t tamanho = 0;
  int32_t brutos = 0;
  // 1 when the data ends with the separator that framing drops.
  int32_t termina_com_separador = 1;
};

enum Estado { kEsperaAck = 241, kEsperaStx = 242, kCorpo = 243, kVerificacao = 244 };

Mensagem g_mensagem;
Mensagem g_salva;  // what a resend sends again

// The receive side. One byte more than the frame may hold, for the NUL.
unsigned char g_recepcao[kTamRecepcao + 1];
int32_t g_tam_resposta = 0;
int32_t g_estado = kEsperaAck;
int32_t g_situacao = kCompleta;
int32_t g_indice = 0;
int32_t g_inicio_corpo = 0;
uint8_t g_sequencia = 0;
uint16_t g_soma = 0;
char g_verificacao[4];
int g_n_verificacao = 0;
bool g_escape = false;  // the last body byte was an ESC that makes the next one literal
int64_t g_prazo = 0;

bool precisa_escape(unsigned char c) { return c == 0x02 || c == 0x03 || (c >= 0x1A && c <= 0x1F); }

void limpa_mensagem(Mensagem& m) {
  m.tamanho = 0;
  m.brutos = 0;
  m.termina_com_separador = 1;
}

uint8_t proxima_sequencia() {
  g_sequencia = (g_sequencia > 0x80 && g_sequencia < 0xFF) ? static_cast<uint8_t>(g_sequencia + 1) : 0x81;
  return g_sequencia;
}

int porta() { return ECFIF_porta_serial; }

// 0 sent, 2 time-out, 1 the port refused it.
int transmite_byte(unsigned char b) {
  for (;;) {
    int r = nSERIALtransm(porta(), b);
    if (r == SERPORT_OK) return 0;
    if (r != SERPORT_CHEIO) return 1;
    SERPORT_escalador();
    FPSHARED_escalador();
    if (epson_prazo_passou()) return 2;
    pausa();
  }
}

int transmite_quadro() {
  Mensagem& m = g_mensagem;
  g_salva = m;
  // A message without a single field has no separator to drop.
  if (m.termina_com_separador == 1 && m.tamanho > 0) --m.tamanho;
  g_inicio_corpo = 0;
  g_situacao = kEmCurso;
  if (m.tamanho + 3 > kTamMensagem - 1) return 9;
  std::memmove(m.dados + 2, m.dados, static_cast<std::size_t>(m.tamanho));
  m.dados[0] = kStx;
  m.dados[1] = proxima_sequencia();
  m.dados[m.tamanho + 2] = kEtx;
  m.tamanho += 3;
  if (m.tamanho + 4 > kTamMensagem) return 9;
  uint16_t soma = 0;
  for (int i = 0; i < m.tamanho; ++i) soma = static_cast<uint16_t>(soma + m.dados[i]);
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", soma);
  std::memcpy(m.dados + m.tamanho, hex, 4);
  m.tamanho += 4;
  g_estado = kEsperaAck;
  g_indice = 0;
  despeja(kLogQuadro, "Tx", m.dados, m.tamanho);
  epson_define_prazo(kPrazoTransmissao);
  for (int i = 0; i < m.tamanho; ++i) {
    int r = transmite_byte(m.dados[i]);
    if (r == 2) {
      loga(kLogErro, "Tx[%d/%d]timeout.", i + 1, m.tamanho);
      return 6;
    }
    if (r != 0) {
      loga(kLogErro, "Tx[%d/%d]erro.", i + 1, m.tamanho);
      return 7;
    }
  }
  g_prazo = 0;
  return 0;
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void confere_verificacao() {
  unsigned recebido = 0;
  bool valido = true;
  for (char c : g_verificacao) {
    int d = valor_hex(c);
    if (d < 0) valido = false;
    recebido = recebido * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
  }
  if (!valido || recebido != g_soma) {
    loga(kLogErro, "Csum=x%X(esperava x%X).", recebido, static_cast<unsigned>(g_soma));
    g_situacao = kErroProtocolo;
    return;
  }
  g_soma = 0;
  if (g_recepcao[g_inicio_corpo] == kSequenciaIntermediaria) {
    if (rotinas::log_ligado(kLogQuadro))
      despeja(kLogQuadro, "Intermediate answer", g_recepcao, g_indice);
    else
      loga(kLogErro, "(*)");
    g_estado = kEsperaStx;
    g_indice = 0;
    epson_define_prazo(kPrazoIntermediaria);
    return;
  }
  const uint8_t sequencia = g_recepcao[g_inicio_corpo];
  if (sequencia != g_sequencia) {
    // The printer answers with the sequence of the frame it answers: this is
    // the answer of an earlier frame, come late or sent again. Acknowledged,
    // so that the printer is done with it, and never taken for this one.
    loga(kLogErro, "Seq=x%02X(esperava x%02X).", sequencia, g_sequencia);
    nSERIALtransm(porta(), kAck);
    SERPORT_escalador();
    g_estado = kEsperaAck;
    g_indice = 0;
    g_inicio_corpo = 0;
    return;
  }
  despeja(kLogQuadro, "Rx(fim)", g_recepcao, g_indice);
  g_tam_resposta = g_indice;
  g_recepcao[g_indice] = 0;
  g_estado = kEsperaAck;
  g_situacao = kCompleta;
  nSERIALtransm(porta(), kAck);
  // The exchange ends here, so push the ACK out now rather than at the next command.
  SERPORT_escalador();
  loga(kLogQuadro, "ACK.");
}

// Walks the last answer from the byte after the sequence: calls campo(k, byte)
// for every literal byte of field k and answers the number of fields.
template <typename F>
int percorre_campos(F&& campo) {
  if (g_inicio_corpo < 1) return 0;
  int fim = g_indice < kTamRecepcao ? g_indice : kTamRecepcao;
  int k = 1;
  bool escape = false;
  for (int i = g_inicio_corpo + 1; i < fim; ++i) {
    unsigned char c = g_recepcao[i];
    if (escape) {
      escape = false;
      campo(k, c);
    } else if (c == kEsc) {
      escape = true;
    } else if (c == kFs) {
      ++k;
    } else if (c == kEtx) {
      return k;
    } else {
      campo(k, c);
    }
  }
  return k - 1;
}

}  // namespace

int64_t agora() { return RTCLOCK_tempo_sistema(nullptr); }
void epson_define_prazo(int segundos) { g_prazo = agora() + segundos; }
void epson_limpa_prazo() { g_prazo = 0; }
bool epson_prazo_passou() { return g_prazo != 0 && agora() > g_prazo; }
void pausa() { ::usleep(kPausaUs); }

int AddF(const void* bytes, int tamanho) {
  Mensagem& m = g_mensagem;
  if (tamanho < 0 || (tamanho > 0 && bytes == nullptr)) return 9;
  if (tamanho + m.tamanho > kTamMensagem - 1) return 9;
  if (m.brutos + tamanho > kMaxBrutos) return 9;
  const auto* p = static_cast<const unsigned char*>(bytes);
  int escapes = 0;
  for (int i = 0; i < tamanho; ++i) escapes += precisa_escape(p[i]) ? 1 : 0;
  // Escapes can double a field: never write past the message.
  if (m.tamanho + tamanho + escapes + 1 > kTamMensagem) return 9;
  m.brutos += tamanho;
  m.termina_com_separador = 2;
  for (int i = 0; i < tamanho; ++i) {
    if (precisa_escape(p[i])) m.dados[m.tamanho++] = kEsc;
    m.dados[m.tamanho++] = p[i];
  }
  m.dados[m.tamanho++] = kFs;
  m.termina_com_separador = 1;
  return 0;
}

int epson_inicia_comando(unsigned comando, unsigned extensao) {
  limpa_mensagem(g_mensagem);
  loga(kLogResultado, "#%04X-%04X", comando & 0xFFFF, extensao & 0xFFFF);
  const unsigned char c[2] = {static_cast<unsigned char>(comando >> 8), static_cast<unsigned char>(comando)};
  const unsigned char e[2] = {static_cast<unsigned char>(extensao >> 8), static_cast<unsigned char>(extensao)};
  if (AddF(c, 2) != 0 || AddF(e, 2) != 0) return 2;
  return 0;
}

int epson_campo_texto(const void* bytes, int tamanho) {
  if (bytes == nullptr) tamanho = 0;
  int r = AddF(bytes, tamanho);
  if (r != 0) {
    if (rotinas::log_ligado(kLogErro)) {
      char titulo[32];
      std::snprintf(titulo, sizeof titulo, "AddF()=%d", r > 15 ? 15 : r);
      if (bytes == nullptr || tamanho < 0) {
        bytes = "";
        tamanho = 0;
      }
      FPLOG_dump(titulo, bytes, tamanho);
    }
    return 2;
  }
  if (tamanho > 0)
    despeja(kLogDetalhe, ">", bytes, tamanho);
  else
    loga(kLogDetalhe, ">.");
  return 0;
}

// Every number goes whole into its field or the field is refused (2): its
// last digits, or a text read up to a letter, would be another number.
int epson_campo_numerico(const char* texto, int largura) {
  if (largura > 40) largura = 40;
  if (largura < 0) largura = 0;
  const auto campo = quadro_serial::ecfaux_campo_valor(texto, static_cast<std::size_t>(largura));
  if (!campo) {
    loga(kLogErro, "campo_numerico(%s,%d): nao cabe.", ecfaux::texto_log(texto), largura);
    return 2;
  }
  return epson_campo_texto(campo->data(), largura);
}

int epson_campo_2digitos(int n) {
  const auto campo = n >= 0 ? yv::zero_padded(static_cast<uint64_t>(n), 2) : std::nullopt;
  return campo ? epson_campo_texto(campo->data(), 2) : 2;
}

int epson_campo_3digitos(int n) {
  const auto campo = n >= 0 ? yv::zero_padded(static_cast<uint64_t>(n), 3) : std::nullopt;
  return campo ? epson_campo_texto(campo->data(), 3) : 2;
}

int epson_campo_byte(unsigned char b) { return epson_campo_texto(&b, 1); }

int epson_campo_vazio() { return epson_campo_texto(nullptr, 0); }

int SendSerialMessage() {
  int r = transmite_quadro();
  limpa_mensagem(g_mensagem);
  return r;
}

int ResendSerialMessage() {
  g_mensagem = g_salva;
  return SendSerialMessage();
}

int EnviaComando() {
  int r = SendSerialMessage();
  if (r == 0) return 0;
  loga(kLogErro, "SendSerialMessage()=%d.", r);
  return r == 6 ? 2 : 1;
}

int ReenviaComando() {
  int r = ResendSerialMessage();
  if (r == 0) return 0;
  loga(kLogErro, "ResendSerialMessage()=%d.", r);
  return 1;
}

void epson_recebe_byte(int byte) {
  auto c = static_cast<unsigned char>(byte);
  // A frame longer than the buffer is not an answer of this printer.
  if (g_indice >= kTamRecepcao) {
    g_situacao = kErroProtocolo;
    return;
  }
  g_recepcao[g_indice++] = c;
  switch (g_estado) {
    case kEsperaAck:
      if (c == kAck) {
        g_estado = kEsperaStx;
        g_indice = 0;
      } else {
        g_situacao = kErroProtocolo;
      }
      break;
    case kEsperaStx:
      if (c == kStx) {
        g_estado = kCorpo;
        g_inicio_corpo = g_indice;
        g_soma = kStx;
        g_escape = false;
      } else {
        g_situacao = kErroProtocolo;
      }
      break;
    case kCorpo:
      g_soma = static_cast<uint16_t>(g_soma + c);
      if (g_escape) {
        g_escape = false;
      } else if (c == kEsc) {
        g_escape = true;
      } else if (c == kEtx) {
        g_n_verificacao = 0;
        g_estado = kVerificacao;
      }
      break;
    case kVerificacao:
      g_verificacao[g_n_verificacao++] = static_cast<char>(c);
      if (g_n_verificacao == 4) confere_verificacao();
      break;
    default:
      loga(kLogErro, "Estado invalido(%d).", g_estado);
      g_situacao = kErroProtocolo;
      break;
  }
}

int epson_situacao_quadro() { return g_situacao; }

void epson_declara_timeout() { g_situacao = kTempoDeclarado; }

int epson_conta_campos() {
  return percorre_campos([](int, unsigned char) {});
}

int GetF(char* destino, std::size_t capacidade, int* tamanho, int n) {
  if (destino == nullptr || tamanho == nullptr) return 14;
  *tamanho = 0;
  if (capacidade > 0) destino[0] = 0;
  std::size_t copiados = 0;
  int campos = percorre_campos([&](int k, unsigned char c) {
    if (k != n) return;
    if (copiados + 1 < capacidade) destino[copiados++] = static_cast<char>(c);
  });
  if (n < 1 || n > campos) return 11;
  if (capacidade > 0) destino[copiados] = 0;
  *tamanho = static_cast<int>(copiados);
  return 0;
}

int epson_pega_campo(char* destino, std::size_t capacidade, int* tamanho, int n) {
  int r = GetF(destino, capacidade, tamanho, n);
  if (r == 0) return 0;
  loga(kLogErro, "GetF%d=%d.", n, r);
  return 1;
}

void epson_loga_campos() {
  if (!rotinas::log_ligado(kLogCampos)) return;
  int n = epson_conta_campos();
  FPLOG_print("%dcpos:", n);
  static char campo[kTamRecepcao + 1];
  for (int i = 1; i <= n; ++i) {
    char titulo[16];
    if (i == 1)
      std::snprintf(titulo, sizeof titulo, "StP");
    else if (i == 2)
      std::snprintf(titulo, sizeof titulo, "StF");
    else if (i == 4)
      std::snprintf(titulo, sizeof titulo, "R");
    else
      std::snprintf(titulo, sizeof titulo, "<%d", i);
    int tamanho = 0;
    int r = GetF(campo, sizeof campo, &tamanho, i);
    if (r != 0) {
      FPLOG_print("%s:GetF%d=%d.", titulo, i, r);
    } else if (tamanho == 2) {
      auto a = static_cast<unsigned char>(campo[0]), b = static_cast<unsigned char>(campo[1]);
      if (a != 0 || b != 0) FPLOG_print("%s:%02X%02X.", titulo, a, b);
    } else if (tamanho > 0) {
      FPLOG_dump(titulo, campo, tamanho);
    }
  }
}

}  // namespace epson1

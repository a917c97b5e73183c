// The Sweda serial protocol: the line set-up, the command frame, sending under
// DSR flow control (whole or in chunks), the drain of the transmit ring, the
// reception of the answer frame, the decision of its indicator, status
// characters or error text, and the command and answer log lines.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fpshared.h"
#include "genlog.h"
#include "latin1.h"
#include "rotinas_serial.hpp"
#include "rtclock.h"
#include "serport.h"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

extern "C" {
// Holds the answer without its leading '.', so byte i here is byte i + 1 of g_resposta: position 0
// is the indicator and position 1 the character after it.
unsigned char ECFIF_retornado[ECFSW_TAM_RETORNADO] = {};
int32_t ECFIF_tam_retorno = 0;
int32_t ECFIF_ultimo_comando = 0;
}

namespace sweda {

// Keeps the last frame built even after it was sent, which is what sw_reenvia_quadro relies on.
Quadro sw_quadro;
// Zero makes the next exchange set the port up again; the transmit timeout resets it for that
// purpose.
uint8_t sw_serial_configurada = 0;

namespace {

constexpr unsigned char kEsc = 0x1B;
// One byte of the array is reserved for the terminator that sw_copia_resposta writes.
constexpr int kMaxRetornado = ECFSW_TAM_RETORNADO - 1;
constexpr int kPedaco = 40;
constexpr int kPrazoByte = 60, kPrazoEsvaziar = 5, kPrazoResto = 4;
constexpr int kPausaDsrMs = 100;
constexpr int kStopDois = 3;
// The printed text of command 8 is mirrored over the printable ASCII range
// in the log, so a reader of the log who knows the range restores it.
constexpr int kMascaraBaixo = '!', kMascaraAlto = '~';
constexpr int kComandoTexto = 8;
// The frame's end: in a text it would end the command there.
constexpr std::string_view kReservados = "}";

unsigned char g_resposta[kTamResposta];
// Counts the opening '.' and also the closing '}', although a zero byte is stored in the latter's
// place.
int g_recebidos = 0;
// The command-log text of the last command, for its answer line and a resend.
std::string g_texto_log;

int porta() { return ECFIF_porta_serial; }
bool dsr_ativo() { return nSERIAL_DSRativo(porta()) != 0; }

void sw_configura_serial() {
  if (sw_serial_configurada != 0) return;
  rotinas::configura_porta_serial(porta(), ECFIF_veloc_serial, kStopDois);
  sw_serial_configurada = 1;
  loga(kLogResultado, "P%d cfg;deve_esperar=%d;m=0x%x;f=0x%x;0x%x;f2=0x%x.", porta(), ECFSW_deve_esperar, FPLOG_modo,
       static_cast<unsigned>(ECFSW_v114_flags), static_cast<unsigned>(ECFSW_v115_flags),
       static_cast<unsigned>(ECFSW_flags));
}

// ---- sending ----

int sw_envia_byte(unsigned char b) {
  const int64_t prazo = agora() + kPrazoByte;
  for (;;) {
    SERPORT_escalador();
    if (dsr_ativo()) {
      int r = nSERIALtransm(porta(), b);
      if (r == SERPORT_OK) {
        if (ECFSW_delay_entre_bytes != 0) sw_espera_ms(ECFSW_delay_entre_bytes);
        return 0;
      }
      if (r != SERPORT_CHEIO) return ECFSW_PORTA_FECHADA;
    }
    FPSHARED_escalador();
    if (agora() > prazo) {
      loga_fio("Timeout tx byte");
      return ECFSW_TEMPO_ESGOTADO;
    }
    pausa();
  }
}

// Each byte gets a full deadline of its own, since sw_envia_byte starts one on entry. The first
// failure leaves the rest of the frame unsent.
int sw_envia_bytes(const unsigned char* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    int r = sw_envia_byte(bytes[i]);
    if (r != 0) return r;
  }
  return 0;
}

// Chunks of 40 bytes for printers whose receive buffer overflows on a whole
// frame; each chunk waits for DSR, and the printer gets time to take it.
int sw_envia_em_pedacos(const unsigned char* bytes, int n) {
  int enviados = 0;
  // A printer that never raises DSR again fails the frame as a single byte
  // would, instead of holding the POS for ever.
  int64_t prazo = agora() + kPrazoByte;
  while (enviados < n) {
    if (dsr_ativo()) {
      // A frame of 100 bytes goes out as 40, 40 and 20.
      int pedaco = n - enviados < kPedaco ? n - enviados : kPedaco;
      int r = sw_envia_bytes(bytes + enviados, pedaco);
      if (r != 0) return r;
      enviados += pedaco;
      // The pause grows with the chunk: (40 + 3) / 2 gives 21 ms. The last chunk has none, because
      // the drain and the wait for the answer follow.
      if (enviados < n) sw_espera_ms((pedaco + 3) / 2);
      // Restarted after each chunk, so the limit applies to one stretch without DSR and not to the
      // whole frame.
      prazo = agora() + kPrazoByte;
    } else {
      if (agora() > prazo) {
        loga_fio("Timeout tx byte");
        return ECFSW_TEMPO_ESGOTADO;
      }
      sw_espera_ms(kPausaDsrMs);
    }
  }
  return 0;
}

// The transmit ring drained; a printer holding DSR inactive gets more time.
int sw_esvazia_transmissao() {
  int64_t prazo = agora() + kPrazoEsvaziar;
  bool dsr_inativo = false;
  while (nSERIALstatusTX(porta()) > 0) {
    SERPORT_escalador();
    if (agora() <= prazo) {
      FPSHARED_escalador();
      // Remembers that DSR was inactive at some moment of this period, even if it has come back
      // when the deadline passes.
      if (!dsr_ativo()) dsr_inativo = true;
      pausa();
    } else if (dsr_inativo) {
      // The flag is cleared along with the extension, so a further period is granted only if DSR
      // is seen inactive again.
      prazo = agora() + kPrazoEsvaziar;
      dsr_inativo = false;
    } else {
      loga_fio("Timeout esvaz bufTX");
      quadro_serial::ecfaux_limpa_serial();
      // Makes the next command configure the port from the start after a transmission that got
      // stuck.
      sw_serial_configurada = 0;
      return ECFSW_TEMPO_ESGOTADO;
    }
  }
  return 0;
}

// ---- reception ----

int sw_recebe_resposta() {
  sw_configura_serial();
  g_recebidos = 0;
  std::memset(g_resposta, 0, sizeof g_resposta);
  // Zero selects the default of 10, while 1 or a negative value is raised to 2. The corrected
  // value is written back to the setting and holds for later answers.
  if (ECFSW_timeout == 0) ECFSW_timeout = 10;
  if (ECFSW_timeout < 2) ECFSW_timeout = 2;
  int64_t prazo = agora() + ECFSW_timeout;
  bool dsr_inativo = false;
  bool erro_linha = false;
  for (;;) {
    SERPORT_escalador();
    if (agora() > prazo) {
      loga_fio("Timeout na espera de resposta(%d rec)", g_recebidos);
      // If DSR was seen inactive, the wait starts again with the full time. Otherwise it ends
      // here, and a parity or overrun error seen earlier is reported in preference to a plain
      // timeout.
      if (!dsr_inativo) return erro_linha ? ECFSW_ERRO_LINHA : ECFSW_TEMPO_ESGOTADO;
      prazo = agora() + ECFSW_timeout;
      dsr_inativo = false;
      continue;
    }
    int erro = nSERIALerro(porta(), 1) & 7;
    if ((erro & 1) != 0) loga_fio("[paridade]");
    if ((erro & 2) != 0) loga_fio("[overrun]");
    if ((erro & 4) != 0) loga_fio("[framing]");
    // Parity and overrun errors discard what has come so far, and the search for '.' begins again.
    // A framing error alone is only logged.
    if ((erro & 3) != 0) {
      erro_linha = true;
      // Once part of an answer had arrived, an earlier inactive DSR no longer justifies extending
      // the wait.
      if (g_recebidos > 0) dsr_inativo = false;
      g_recebidos = 0;
      continue;
    }
    int c = nSERIALleRX(porta());
    if (c == -1) {
      if (!dsr_ativo()) dsr_inativo = true;
      FPSHARED_escalador();
      pausa();
      continue;
    }
    if (g_recebidos >= kTamResposta) {
      loga_fio("Muitos bytes rx");
      g_recebidos = 0;
      continue;
    }
    auto b = static_cast<unsigned char>(c);
    switch (g_recebidos) {
      case 0:
        // Whatever comes before the opening '.' is dropped, so leftover bytes on the line do not
        // shift the answer.
        if (b == '.') g_resposta[g_recebidos++] = b;
        break;
      case 1:
        g_resposta[g_recebidos++] = b;
        break;
      case 2:
        // The short answer ".]}" ends here. Its third byte becomes zero, which letra_de_sucesso
        // accepts, and ECFIF_retornado receives just "]".
        if (b == '}' && g_resposta[1] == ']') {
          g_resposta[g_recebidos++] = '\0';
          return 0;
        }
        // A '.' in this place is taken as the start of a new frame: the two bytes before it are
        // abandoned and the next one becomes the indicator.
        if (b == '.') {
          g_resposta[0] = b;
          g_recebidos = 1;
        } else {
          g_resposta[g_recebidos++] = b;
          // The rest of the answer must follow within a short time.
          prazo = agora() + kPrazoResto;
        }
        break;
      default:
        g_resposta[g_recebidos++] = b;
        if (b == '}') {
          // The end mark gives way to a terminator but stays in the count, so ".+C123}" ends with
          // g_recebidos at 7.
          g_resposta[g_recebidos - 1] = '\0';
          return 0;
        }
        break;
    }
  }
}

// ---- the decision ----

struct Erro {
  char texto[17];
  int resultado;
};

// The printer's error texts, first exact match of the 16 characters wins.
constexpr Erro kErros[] = {
    {"E-NAO PERMITIDO ", 1},  {"ENCERRAR O DIA! ", 16}, {"ENCERRAR O DIA !", 16}, {"E-COMANDO       ", 1},
    {"E-LIMITE VIAS   ", 1},  {"E-NAO ENCERRADA ", 1},  {"E-LANC NEGATIVO ", 1},  {"E-COO NAO EXISTE", 1},
    {"E-COO           ", 1},  {"E-MODALIDADE    ", 1},  {"E-INDIC NAO FISC", 2},  {"E-CODIGO        ", 2},
    {"E-NAO ABERTA    ", 1},  {"E-N\x8EO ENCERRADA ", 1}, {"E-N\x8EO ABERTA    ", 1}, {"E-VER PAPEL     ", 11},
    {"E-PAP NAO RELAT ", 11}, {"ERRO-TOTAL: NAO ", 1},  {"ERRO-COMANDO NAO", 24}, {"**OPERA\xC7\xC3O INDIS", 15},
    {"**ERRO NA VERIFI", 1},  {"**AUTENTICA\xC7\xC3O A", 22}, {"E-EFETUAR LEIT X", 47}, {"ERRO-EFETUAR LEI", 47},
    {"**LEITURA ABORTA", 0},  {"DIA ENCERRADO !!", 18}, {"DIA ENCERRADO!! ", 18}, {"ERRO-OPERACAO NA", 1},
    {"**MFD NAO CONECT", 14}, {"**MF ERRO ENDERE", 14}, {"**ERRO-INTERVENC", 29}, {"**MF NAO CONECTA", 14},
    {"**ESGOTADO O LIM", 1},  {"ERRO-DEVE ENCERR", 1},  {"ERRO-CANC: NAO H", 1},  {"ERRO-BANCO NAO C", 22},
    {"**EQUIPAMENTO VI", 13}, {"E-QUANT         ", 1},  {"E-VALOR         ", 1},  {"ERRO-VALOR INVAL", 2},
    {"ERRO-CUPOM NAO T", 1},  {"ERRO-INDICADOR T", 2},
};
static_assert(sizeof kErros / sizeof kErros[0] == 42);
// The comparison always covers 16 bytes, so a shorter entry would bring its terminator into it and
// could not match a printed text. An escape such as \x8E counts as one character.
constexpr bool textos_de_16() {
  for (const auto& e : kErros) {
    int n = 0;
    while (e.texto[n] != '\0') ++n;
    if (n != 16) return false;
  }
  return true;
}
static_assert(textos_de_16());

constexpr int kPosTextoErro = 6, kTamTextoErro = 16;
constexpr int kFalhaTexto = 177;

// Used for refusals that carry a text. The answer is not copied on this path, so ECFIF_tam_retorno
// stays 0 even for the entry whose result is 0.
int sw_procura_erro() {
  const char* texto = reinterpret_cast<const char*>(g_resposta + kPosTextoErro);
  ECFSW_ultima_falha = kFalhaTexto;
  char mostra[kTamTextoErro + 1];
  std::memcpy(mostra, texto, kTamTextoErro);
  mostra[kTamTextoErro] = '\0';
  for (const auto& e : kErros) {
    if (std::memcmp(e.texto, texto, kTamTextoErro) == 0) {
      loga_fio("{%s}=%d", mostra, e.resultado);
      return e.resultado;
    }
  }
  loga(kLogResultado, "{%s}", mostra);
  // An unlisted text gives 177 + 1000 = 1177, which no entry of the table uses, so callers can
  // tell it from a known refusal.
  return ECFSW_ultima_falha + 1000;
}

void sw_copia_resposta() {
  // For ".+C123}" the count is 7, so 5 bytes are copied and the result is "+C123".
  int n = g_recebidos - 2;  // the indicator up to the byte before '}'
  if (n < 0) n = 0;
  if (n > kMaxRetornado) n = kMaxRetornado;
  std::memcpy(ECFIF_retornado, g_resposta + 1, static_cast<std::size_t>(n));
  ECFIF_retornado[n] = '\0';
  ECFIF_tam_retorno = n;
}

bool letra_de_sucesso(unsigned char c) {
  return c == '\0' || std::strchr("=>CDEFGILPTVbcdef", c) != nullptr;
}

void loga_status(char aut, char slip, char stat) {
  loga(kLogResultado, "AUT=%c;SLIP=%c;Stat=%c.", aut, slip, stat);
}

// The status form of a refusal ('P', then AUT, SLIP and Stat): a result, or
// -1 to go on with the general rule.
int sw_decide_status() {
  // Leaves out the end mark and the three bytes ".-P". The answer ".-P115}" has 7 bytes, which
  // gives exactly the 3 characters needed.
  const int caracteres = g_recebidos - 1 - 3;
  if (caracteres < 3) return ECFSW_RESPOSTA_INVALIDA;
  const char aut = static_cast<char>(g_resposta[3]), slip = static_cast<char>(g_resposta[4]),
             stat = static_cast<char>(g_resposta[5]);
  // Stat is examined first, and a case that breaks leaves the decision to AUT below. For
  // ".-P500}", Stat '0' finds no matching pair, and AUT '5' then gives ECFSW_DOCUMENTO.
  switch (stat) {
    case '0':
      if (aut == '1' && slip == '1') {
        sw_copia_resposta();
        return ECFSW_SEM_PAPEL;
      }
      if (aut == '5' && slip == '5') {
        loga(kLogResultado, "(AUT=%c;SLIP=%c;Stat=%c)=>11.", aut, slip, stat);
        sw_copia_resposta();
        return ECFSW_SEM_PAPEL;
      }
      break;
    case '1':
      if ((aut == '1' && slip == '1') || (aut == '5' && slip == '5') || (aut == '1' && slip == '5')) {
        sw_copia_resposta();
        return ECFSW_SEM_PAPEL;
      }
      break;
    case '2': return ECFSW_TEMPO_ESGOTADO;
    case '5': return ECFSW_SEM_PAPEL;
    case '6':
      loga_status(aut, slip, stat);
      if (aut == '0' || slip == '0') {
        loga_status(aut, slip, stat);
        return ECFSW_DOCUMENTO;
      }
      break;
    default: break;
  }
  loga_status(aut, slip, stat);
  switch (aut) {
    case '1':
    case '6': return ECFSW_FALHA_IMPRESSORA;
    case '2': return ECFSW_TEMPO_ESGOTADO;
    case '5': return ECFSW_DOCUMENTO;
    // Lets sw_decide_resposta go on, where 'P' is among the success letters: ".-P000}" therefore
    // ends as a success with its answer copied.
    default: return -1;
  }
}

int sw_decide_resposta() {
  const unsigned char indicador = g_resposta[1];
  const unsigned char p2 = g_resposta[2];
  if (indicador == '-' && p2 == 'P') {
    int r = sw_decide_status();
    if (r >= 0) return r;
  } else if (indicador == '-') {
    // A '-' followed by anything but 'P' is settled by its text alone, so this must come before
    // the success letters are tried.
    return sw_procura_erro();
  }
  // Applied whatever the indicator is; only a digit in this position makes the indicator itself
  // decide.
  if (letra_de_sucesso(p2)) {
    sw_copia_resposta();
    return 0;
  }
  if (std::isdigit(p2) == 0) {
    loga(kLogResultado, "esperava digito, veio 0x%x.", p2);
    return ECFSW_RESPOSTA_INVALIDA;
  }
  if (indicador == '+') {
    sw_copia_resposta();
    return 0;
  }
  if (indicador == '-') return sw_procura_erro();
  loga(kLogResultado, "indicador irreconhecivel:0x%x.", indicador);
  return ECFSW_INDICADOR_DESCONHECIDO;
}

// ---- the log lines ----

std::string texto_do_comando(int comando, const char* texto) {
  char numero[16];
  if (comando < 0)
    std::snprintf(numero, sizeof numero, "++");
  else
    std::snprintf(numero, sizeof numero, "%02d", comando % 100);
  std::string s = numero;
  // A null text logs the number alone, while an empty one is logged with its pair of quotes.
  if (texto == nullptr) return s;
  if (comando == kComandoTexto && !rotinas::log_ligado(kLogTextoAberto)) {
    s += "{\"";
    for (const char* p = texto; *p != '\0'; ++p)
      s += static_cast<char>(GENLOG_embaralha_caracter(static_cast<unsigned char>(*p), kMascaraBaixo, kMascaraAlto));
    s += "\"}";
  } else {
    s += '"';
    s += texto;
    s += '"';
  }
  return s;
}

bool imprimivel(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

int64_t agora() { return RTCLOCK_tempo_sistema(nullptr); }

void pausa() { ::usleep(1000); }

void sw_espera_ms(int ms) {
  loga_fio("ms(%d)...", ms);
  RTCLOCK_1mstimer t;
  RTCLOCK_1mstimer_inicia(&t, ms);
  for (;;) {
    // Both schedulers run at least once, even for a wait of zero, and go on running until the
    // timer expires.
    SERPORT_escalador();
    FPSHARED_escalador();
    if (RTCLOCK_1mstimer_estourou(&t) != 0) return;
    pausa();
  }
}

int sw_monta_quadro(int comando, const char* texto) {
  // Built aside, so a text that does not fit leaves the last frame whole for
  // ECFIF_repete.
  Quadro q;
  int n = 0;
  // A caller's text is printed, never taken as a command: control bytes and
  // the frame's end become blanks. A line feed stays only where the driver
  // puts it: between the gathered lines of a print.
  const bool linhas = comando == kComandoTexto;
  if (texto != nullptr) {
    for (const char* p = texto; *p != '\0'; ++p) {
      // Tested before storing, so a text of exactly ECFSW_MAX_ARGUMENTO bytes is accepted and the
      // next byte is refused.
      if (n == ECFSW_MAX_ARGUMENTO) return ECFSW_TEXTO_LONGO;
      const char c = static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(*p)));
      // The first four bytes are the header, so the text starts at 4. Bytes 0 and 1 are filled in
      // by sw_troca_quadro.
      q.bytes[4 + n++] = static_cast<unsigned char>(linhas && c == '\n' ? c : yv::printable(c, kReservados));
    }
  }
  q.bytes[4 + n] = '}';
  if (comando < 0) {
    q.bytes[2] = '+';
    q.bytes[3] = '+';
  } else {
    // Keeps two digits: command 8 becomes "08", and hundreds would be lost.
    q.bytes[2] = static_cast<unsigned char>('0' + comando / 10 % 10);
    q.bytes[3] = static_cast<unsigned char>('0' + comando % 10);
  }
  // Four header bytes plus the end mark: the text "AB" makes a frame of 7 bytes.
  q.tamanho = static_cast<uint32_t>(n + 5);
  sw_quadro = q;
  return 0;
}

int sw_troca_quadro() {
  Quadro& q = sw_quadro;
  q.bytes[0] = kEsc;
  q.bytes[1] = '.';
  sw_configura_serial();
  // Cleared before sending, so a command that fails on the way does not show the previous answer
  // as its own.
  ECFIF_tam_retorno = 0;
  quadro_serial::ecfaux_limpa_serial();
  const int n = static_cast<int>(q.tamanho);
  int r = (ECFSW_flags & ECFSW_FLAG_EM_PEDACOS) != 0 ? sw_envia_em_pedacos(q.bytes, n) : sw_envia_bytes(q.bytes, n);
  if (r != 0) return r;
  r = sw_esvazia_transmissao();
  if (r != 0) return r;
  r = sw_recebe_resposta();
  if (r != 0) {
    // Cleaned after a failed reception, so that late bytes are not left to be taken for the next
    // command's answer.
    quadro_serial::ecfaux_limpa_serial();
    return r;
  }
  return sw_decide_resposta();
}

int sw_uma_tentativa(int tentativa) {
  int r = sw_troca_quadro();
  if (r != 0) loga_fio("tent.%d#%d[%d]", tentativa, r, ECFSW_ultima_falha);
  return r;
}

int sw_exec_registrando(int comando, const char* texto) {
  // Stored before sending because sw_loga_resposta may use it as the prefix of the answer line,
  // and a resend logs it again.
  g_texto_log = texto_do_comando(comando, texto);
  rotinas::loga_comando(comando, g_texto_log.c_str());
  ECFIF_ultimo_comando = comando;
  int r = sw_monta_quadro(comando, texto);
  // Nothing has been sent when the frame cannot be built, so there is no answer line either.
  if (r != 0) {
    loga(kLogResultado, "prep=%d", r);
    return r;
  }
  r = sw_uma_tentativa(1);
  sw_loga_resposta(comando, r);
  return r;
}

void sw_loga_resposta(int comando, int resultado) {
  if (!rotinas::log_ligado(kLogResultado)) return;
  char numero[16];
  std::string prefixo;
  // With this level on, the line starts with the command number, as in "08<#14" for result 14
  // without an answer. Otherwise the whole command text comes first, followed by a colon.
  if (rotinas::log_ligado(kLogEntrada)) {
    if (comando < 0)
      prefixo = "++<";
    else {
      std::snprintf(numero, sizeof numero, "%02d<", comando % 100);
      prefixo = numero;
    }
  } else {
    prefixo = g_texto_log + ":";
  }
  if (resultado != 0) prefixo += "#" + std::to_string(resultado);
  const int n = ECFIF_tam_retorno;
  if (n <= 0) {
    FPLOG_print("%s", prefixo.c_str());
    return;
  }
  // A single byte outside the printable range switches the whole answer to hexadecimal.
  bool todos = true;
  for (int i = 0; i < n; ++i) todos = todos && imprimivel(ECFIF_retornado[i]);
  if (todos) {
    FPLOG_print("%s\"%s\"", prefixo.c_str(), reinterpret_cast<const char*>(ECFIF_retornado));
    return;
  }
  constexpr int kPorLinha = 64, kGrupo = 8;
  // Rounds up: 150 bytes give (150 + 63) / 64 = 3 lines, with 64, 64 and 22 bytes.
  const int linhas = (n + kPorLinha - 1) / kPorLinha;
  for (int l = 0; l < linhas; ++l) {
    std::string hexa;
    for (int i = l * kPorLinha; i < n && i < (l + 1) * kPorLinha; ++i) {
      // A dash separates groups of eight bytes, but none is put at the start of a line.
      if (i % kPorLinha != 0 && i % kGrupo == 0) hexa += '-';
      char d[4];
      std::snprintf(d, sizeof d, "%02X", ECFIF_retornado[i]);
      hexa += d;
    }
    char conta[32] = "";
    if (linhas > 1) std::snprintf(conta, sizeof conta, "[%d/%d]", l + 1, linhas);
    FPLOG_print("%s%s%s", prefixo.c_str(), conta, hexa.c_str());
  }
}

// The resend of ECFIF_repete: the frame still in sw_quadro, as it went.
int sw_reenvia_quadro() {
  // Zero length means no frame has been built yet; that counts as success, with nothing sent or
  // logged.
  if (sw_quadro.tamanho == 0) return 0;
  rotinas::loga_comando(ECFIF_ultimo_comando, g_texto_log.c_str());
  int r = sw_uma_tentativa(1);
  sw_loga_resposta(ECFIF_ultimo_comando, r);
  return r;
}

}  // namespace sweda

int ECFIF_ajusta_carac(int c) {
  int r = Y8859_filtra_carac(c);
  // Done after the filter, on its result, and limited to a to z: 'b' (98) becomes 'B' (66), while
  // accented letters keep their case.
  if (ECFSW_sem_minusculo != 0 && r >= 'a' && r <= 'z') r -= 'a' - 'A';
  return r;
}

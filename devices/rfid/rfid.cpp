// The RFID reader: configuration from "YELRFID.CFG", the serial link and its two commands, the scheduler step with its two time-outs, and the log channel.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "dict.h"
#include "logfront.h"
#include "rfid_interno.hpp"
#include "serport.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

// Reads tag lines from a serial RFID reader and hands new ones to the tag list. configura loads
// the settings into g_cfg, copies the periods into g_link and opens the port; iniciou_leitura then
// repeats the two-command start and reports whether it worked. After that the caller must call
// escalador regularly, since bytes are collected and both deadlines checked only there. Tags are
// listed only while events are enabled. The pointer functions give the caller direct access to the
// exported variables.
LOGFRONT_DECLARA(RFIDLF)

extern "C" {
int YELRFID_canal = 0;
int YELRFID_reporta_erro = 0;
uint8_t YELRFID_tecla_fim = 0;
int (*YELRFID_pf_pode)(void) = nullptr;
}

namespace rfid {
int g_nivel_log = 1;
int64_t g_idade_purga = 3600;

namespace {
void escreve(const char* formato, va_list args) { RFIDLF_lista_print(nullptr, formato, args); }
}  // namespace

void log_geral(const char* formato, ...) {
  // Any of the bits 0x01, 0x02 and 0x40 lets general lines through, while trace lines need 0x40.
  // Level 1 shows only general lines, 64 shows both and 4 shows neither.
  if ((g_nivel_log & 0x43) == 0) return;
  va_list args;
  va_start(args, formato);
  escreve(formato, args);
  va_end(args);
}

void log_traco(const char* formato, ...) {
  if ((g_nivel_log & 0x40) == 0) return;
  va_list args;
  va_start(args, formato);
  escreve(formato, args);
  va_end(args);
}
}  // namespace rfid

namespace {

constexpr char kCfg[] = "YELRFID.CFG";
constexpr int kSemLerPadrao = 300;
constexpr int kRemoverPadrao = 3600;
constexpr int kLinha = 24;

struct Config {
  int64_t tempo_sem_ler = kSemLerPadrao;
  int64_t tempo_remover_tag = kRemoverPadrao;
  int nivel_log = 1;
  char serv_ip[31] = {};
  int serv_porta = 0;
  char carga[65] = {};
  char id_eas[sizeof(YELRFID_loja::id_eas)] = {};
  char id_loja[sizeof(YELRFID_loja::id_loja)] = {};
  uint8_t flag = 0;
};
Config g_cfg;

// State of the one reader link. A deadline of 0 means not set yet, and passo sets it on its first
// run. linha has one byte more than kLinha for the NUL, and tam counts the characters collected so
// far.
struct Link {
  YELRFID_serial serial{};
  int porta = 0;
  bool eventos = false;
  int64_t tempo_sem_ler = kSemLerPadrao;
  int64_t periodo_purga = kRemoverPadrao;
  int64_t prazo_linha = 0;
  int64_t prazo_purga = 0;
  char linha[kLinha + 1] = {};
  int tam = 0;
};
Link g_link;

// A number setting read whole within [minimo, maximo]; nothing for any
// other text, which keeps the setting's default: digits taken up to a
// letter, or a value narrowed to its field, would be another setting (a
// port of 4294967297 handed over as 1).
std::optional<int64_t> numero(const char* v, int64_t minimo, int64_t maximo) {
  return v != nullptr ? yv::signed_value(v, minimo, maximo) : std::nullopt;
}

// Owns the dictionary for one scope. If it could not be built, every lookup gives null, which the
// callers treat as a missing setting.
struct Dicionario {
  YDIC* d = YDIC_constroi();
  ~Dicionario() {
    if (d != nullptr) YDIC_destroi(d);
  }
  const char* operator[](const char* chave) const { return d != nullptr ? YDIC_recupera(d, chave) : nullptr; }
};

// Times of 0 or less take their defaults; a text longer than its field is
// refused whole (an id cut is another store's), and the ids are held to
// what the record handed to the POS carries.
void le_config() {
  // Starts from the defaults, so a key removed from the file goes back to its default instead of
  // keeping the value of an earlier load.
  g_cfg = Config{};
  Dicionario dic;
  if (dic.d != nullptr) YDIC_le_de_arquivo(dic.d, kCfg);
  // The file gives minutes here and hours below, both kept in seconds: "5" becomes 300 and "2"
  // becomes 7200. The 64-bit fields hold even the largest accepted number after the
  // multiplication.
  if (const auto m = numero(dic["tempo_sem_ler"], 1, INT32_MAX)) g_cfg.tempo_sem_ler = *m * 60;
  if (const auto h = numero(dic["tempo_remover_tag"], 1, INT32_MAX)) g_cfg.tempo_remover_tag = *h * 3600;
  if (const auto n = numero(dic["nivel_log"], 0, INT32_MAX)) g_cfg.nivel_log = static_cast<int>(*n);
  yv::copy_whole(g_cfg.serv_ip, sizeof g_cfg.serv_ip, dic["serv_ip"]);
  if (const auto p = numero(dic["serv_porta"], 1, 65535)) g_cfg.serv_porta = static_cast<int>(*p);
  yv::copy_whole(g_cfg.carga, sizeof g_cfg.carga, dic["carga"]);
  yv::copy_whole(g_cfg.id_eas, sizeof g_cfg.id_eas, dic["id_eas"]);
  yv::copy_whole(g_cfg.id_loja, sizeof g_cfg.id_loja, dic["id_loja"]);
  if (const auto f = numero(dic["flag"], 0, 255)) g_cfg.flag = static_cast<uint8_t>(*f);
}

// Takes the line settings from g_link.serial, which must be filled beforehand. envia and recebe
// use the port number stored at the end.
void abre_porta(int porta) {
  const YELRFID_serial& s = g_link.serial;
  nSERIALconf(porta, s.velocidade, s.stop, s.paridade, s.bits, 0);
  n_ativaSERIAL(porta);
  nSERIALerro(porta, 1);
  nSERIALreset(porta);
  g_link.porta = porta;
}

bool envia(char comando) { return nSERIALtransm(g_link.porta, comando) != SERPORT_CHEIO; }

// The reader needs a moment between bytes; the loop must stay a loop.
void pausa() {
  for (int i = 0; i < 50000; ++i) asm volatile("");
}

int recebe() {
  const int b = nSERIALleRX(g_link.porta);
  if (b != -1) pausa();
  return b;
}

// Sends '0', throws away input up to a line end, then sends '1'. The deadline is checked after
// every other byte too, so a reader that keeps sending without a line end cannot hold the loop.
// The comparison is strict: started at 100, the wait ends once the clock reads 102.
bool handshake() {
  if (!envia('0')) return false;
  const int64_t prazo = rfid::agora() + 1;
  for (;;) {
    const int b = recebe();
    if (b == '\r' || b == '\n') break;
    if (rfid::agora() > prazo) return false;
    if (b == -1) usleep(1000);  // nothing waiting: leave the processor to others
  }
  return envia('1');
}

void para() {
  // The same byte that opens the handshake; without the '1' after it the reader is left stopped
  // until the next handshake. The flag tells the caller about it.
  envia('0');
  YELRFID_reporta_erro = 1;
}

void fim_de_linha(int& resultado) {
  // Stays inside the buffer because passo stores at most kLinha characters.
  g_link.linha[g_link.tam] = '\0';
  const char* l = g_link.linha;
  // Only lines starting with "303" count as tags. One already listed or registered is not added
  // again but still becomes the last one seen. resultado is only ever raised, so a new tag is not
  // lost when a known one follows in the same step.
  if (std::strncmp(l, "303", 3) == 0 && g_link.eventos) {
    if (!rfid::na_lista(l) && !rfid::registrado(l)) {
      rfid::adiciona(l);
      resultado = 1;
    }
    rfid::guarda_ultima(l);
  }
  // Any finished line restarts the silence deadline, even an empty one or one that is no tag,
  // since it shows the reader is alive.
  g_link.prazo_linha = rfid::agora() + g_link.tempo_sem_ler;
  g_link.tam = 0;
}

int passo() {
  int resultado = 0;
  if (g_link.prazo_linha == 0) g_link.prazo_linha = rfid::agora() + g_link.tempo_sem_ler;
  if (g_link.prazo_purga == 0) g_link.prazo_purga = rfid::agora() + g_link.periodo_purga;
  // Takes everything waiting. A carriage return ends a line and a line feed clears the buffer, so
  // CR LF yields one line and a LF alone discards a partial one. Characters past the 24th are
  // dropped.
  for (int b; (b = recebe()) != -1;) {
    if (b == '\n') {
      g_link.tam = 0;
    } else if (b == '\r') {
      fim_de_linha(resultado);
    } else if (g_link.tam < kLinha) {
      g_link.linha[g_link.tam++] = static_cast<char>(b);
    }
  }
  // A tag still pending is reported again on each step. This pushes the silence deadline forward
  // and leaves the purge check for a later step.
  if (rfid::novo_pendente()) {
    g_link.prazo_linha = rfid::agora() + g_link.tempo_sem_ler;
    return 1;
  }
  if (rfid::agora() > g_link.prazo_linha) {
    rfid::log_traco("EstourouTempoTagNaoLido");
    para();
    // Silence is passed on as a special entry in the tag list, so the caller learns of it the same
    // way as of a new tag.
    rfid::adiciona(YELRFID_SemConexaoComRFID());
    resultado = 1;
    // Set anew so that continued silence is reported once per period and not on every step.
    g_link.prazo_linha = rfid::agora() + g_link.tempo_sem_ler;
  }
  if (rfid::agora() > g_link.prazo_purga) {
    rfid::log_traco("EstourouTempoRemoverReg");
    rfid::marca_purga();
    g_link.prazo_purga = rfid::agora() + g_link.periodo_purga;
  }
  return resultado;
}

}  // namespace

extern "C" {

int* YELRFID_aponta_canal(void) { return &YELRFID_canal; }
int* YELRFID_aponta_reporta_erro(void) { return &YELRFID_reporta_erro; }
uint8_t* YELRFID_aponta_tecla_fim(void) { return &YELRFID_tecla_fim; }
int (**YELRFID_aponta_pf_pode(void))(void) { return &YELRFID_pf_pode; }

int YELRFID_configura(int tipo, const YELRFID_serial* serial) {
  return yv::guard(0, [&] {
    // Level 1 applies while the file is read; the configured level takes over before the settings
    // are logged, so they may not appear.
    rfid::g_nivel_log = 1;
    g_link.serial = serial != nullptr ? *serial : YELRFID_serial{};
    le_config();
    rfid::g_nivel_log = g_cfg.nivel_log;
    rfid::log_geral("t_sem_ler:%lu; t_remover_tag:%lu; nivel_log:%d.", static_cast<unsigned long>(g_cfg.tempo_sem_ler),
                    static_cast<unsigned long>(g_cfg.tempo_remover_tag), g_cfg.nivel_log);
    rfid::log_geral("serv_ip:%s serv_porta:%d carga:%s", g_cfg.serv_ip, g_cfg.serv_porta, g_cfg.carga);
    rfid::log_geral("id_eas:%s id_loja:%s", g_cfg.id_eas, g_cfg.id_loja);
    rfid::log_geral("flag:%d", g_cfg.flag);
    rfid::g_idade_purga = g_cfg.tempo_remover_tag;
    YELRFID_reporta_erro = 0;
    // For other types the settings are loaded and the error flag cleared, but no port is opened
    // and the result is 0.
    if (tipo != YELRFID_TIPO_LEITOR) return 0;
    abre_porta(YELRFID_canal);
    g_link.eventos = false;
    g_link.periodo_purga = g_cfg.tempo_remover_tag;
    g_link.tempo_sem_ler = g_cfg.tempo_sem_ler;
    // The result is not used: configura returns 1 even when the reader stays silent.
    // iniciou_leitura is the call that reports it.
    handshake();
    return 1;
  });
}

int YELRFID_iniciou_leitura(int tipo) {
  return yv::guard(0, [&] {
    rfid::log_traco("YELRFID_iniciou_leitura");
    if (tipo != YELRFID_TIPO_LEITOR) {
      rfid::log_geral("YELRFID_iniciou_leitura Tipo Invalido");
      return 0;
    }
    // Success leaves the event switch as it was, and configura turned it off, so the caller still
    // has to enable events. A failure raises the error flag, reopens the port and enables events
    // itself.
    if (handshake()) {
      YELRFID_reporta_erro = 0;
      return 1;
    }
    YELRFID_reporta_erro = 1;
    abre_porta(YELRFID_canal);
    g_link.eventos = true;
    return 0;
  });
}

void YELRFID_parou_leitura(int tipo) {
  yv::guard_void([&] {
    rfid::log_traco("YELRFID_parou_leitura");
    if (tipo == YELRFID_TIPO_LEITOR) para();
  });
}

void YELRFID_habilita_evento(int tipo) {
  if (tipo == YELRFID_TIPO_LEITOR) g_link.eventos = true;
}

void YELRFID_desabilita_evento(int tipo) {
  if (tipo == YELRFID_TIPO_LEITOR) g_link.eventos = false;
}

int YELRFID_escalador(int tipo) {
  return yv::guard(0, [&] { return tipo == YELRFID_TIPO_LEITOR ? passo() : 0; });
}

char* YELRFID_pega_ip_serv_segura(char* buffer, int size) {
  rfid::log_traco("YELRFID_pega_ip_serv_segura");
  if (buffer != nullptr && size > 0) yv::copy_text(buffer, static_cast<std::size_t>(size), g_cfg.serv_ip);
  return buffer;
}

int YELRFID_pega_porta_serv_segura(void) { return g_cfg.serv_porta; }

void YELRFID_pega_config(YELRFID_loja* loja) {
  rfid::log_traco("YELRFID_pega_config");
  if (loja == nullptr) return;
  // Clearing the whole record first leaves no old bytes behind the shorter texts.
  std::memset(loja, 0, sizeof *loja);
  yv::copy_text(loja->id_eas, sizeof loja->id_eas, g_cfg.id_eas);
  yv::copy_text(loja->id_loja, sizeof loja->id_loja, g_cfg.id_loja);
  loja->flag = g_cfg.flag;
}

void YELRFID_copia_carga_para_leitor(int tipo) {
  yv::guard_void([&] {
    rfid::log_traco("YELRFID_copia_carga_para_leitor");
    Dicionario dic;
    if (dic.d != nullptr) YDIC_le_de_arquivo(dic.d, kCfg);
    const char* carga = dic["carga"];
    char texto[64];
    yv::copy_text(texto, sizeof texto, carga != nullptr ? carga : ".");
    if (tipo != YELRFID_TIPO_LEITOR) {
      rfid::log_geral("YELRFID_copia_carga_para_leitor Tipo Invalido");
      return;
    }
    // Loading "Identix-Pad.cfg" with this text into the reader does nothing here.
  });
}

void YELRFID_compor_tag(void) {}

}  // extern "C"

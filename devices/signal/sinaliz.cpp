// The signal light's four devices behind one set of calls: the Perto board, the serial and Arduino lamp boxes and the simulation files.
#include "sinaliz.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "dict.h"
#include "dynbind.h"
#include "logfront.h"
#include "yv_number.hpp"

// Switches three lamps on one of four kinds of device and remembers what was last asked of each
// lamp. A command is checked against that record, passed to the code for its type, and recorded
// only if that code reports success. Types 3 and 4 share one serial port, so starting either
// closes the port the other had open. A start must come before commands to the board or a lamp
// box, and the final switch-off must come before the release, because it needs the port or the
// binding.
LOGFRONT_DECLARA(SINALIZLF)
LOGFRONT_DECLARA_CONTROLE(SINALIZLF)

namespace {

// Every step goes to the library's channel.
constexpr auto log = &SINALIZLF_linha;

// After a start a lamp is neither on nor off here, so the first command of either kind goes
// through.
enum Estado { kNenhum = 0, kApagada = 1, kAcesa = 2 };
// Indexed by colour, 1 to 3; entry 0 is unused. All device types share it.
int g_estado[4] = {};

// Callers check this before using a colour as an index into the four-entry arrays.
bool cor_valida(int cor) { return cor >= YSINALIZ_VERMELHO && cor <= YSINALIZ_VERDE; }

// ---- A serial lamp box (types 3 and 4) ----

int g_porta = -1;

void fecha_porta() {
  if (g_porta >= 0) ::close(g_porta);
  // Marks the port closed, so a second close does nothing and later sends are refused.
  g_porta = -1;
}

bool abre_porta(const char* dispositivo, speed_t velocidade) {
  fecha_porta();
  // The port must not become the process's controlling terminal, nor be inherited by programs it
  // starts.
  const int fd = ::open(dispositivo, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct termios t {};
  // A device that does not answer as a terminal is still used, with its settings left alone.
  if (::tcgetattr(fd, &t) == 0) {
    ::cfsetispeed(&t, velocidade);
    ::cfsetospeed(&t, velocidade);
    // The size bits are a field of several bits and must be cleared before CS8 is set: eight data
    // bits, no parity.
    t.c_cflag = (t.c_cflag & ~(PARENB | CSIZE)) | CS8;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  g_porta = fd;
  return true;
}

// Nothing goes out while the port is closed.
bool envia(char c) { return g_porta >= 0 && ::write(g_porta, &c, 1) == 1; }

// ---- Type 2: the Perto sensor board ----

std::mutex g_vinculo;
DYNBIND_ctrl* g_placa = nullptr;
// A writable array, because the board's functions take a plain char pointer.
char g_servico[8] = "serv";
void* g_handle = nullptr;

using SIU_Open_fn = int (*)(char* servico, void** handle, int porta);
using SIU_Close_fn = int (*)(char* servico, void** handle);
using SIU_SetIndicator_fn = int (*)(void* handle, int indicador, int valor);

// Looks up a board function by slot: 0 opens, 1 closes, 2 sets an indicator. F must match the
// slot, since the cast is not checked. With cria false and no binding yet the result is null, so
// only the start call creates the binding.
template <typename F>
F funcao_da_placa(int slot, bool cria) {
  std::lock_guard<std::mutex> g(g_vinculo);
  if (g_placa == nullptr) {
    if (!cria) return nullptr;
    g_placa = DYNBIND_cria(1, 3);
    if (g_placa == nullptr) return nullptr;
    DYNBIND_registra_biblioteca(g_placa, "Perto", "libPertoSensorBoard.so.1");
    DYNBIND_registra_funcao(g_placa, 0, "SIU_Open");
    DYNBIND_registra_funcao(g_placa, 1, "SIU_Close");
    DYNBIND_registra_funcao(g_placa, 2, "SIU_SetIndicator");
  }
  void* f = nullptr;
  return DYNBIND_pega_funcao(g_placa, slot, "Perto", &f) == 0 ? reinterpret_cast<F>(f) : nullptr;
}

void encerra_placa() {
  std::lock_guard<std::mutex> g(g_vinculo);
  DYNBIND_destroi(g_placa);
  // A null pointer makes later commands fail and lets the next start bind again.
  g_placa = nullptr;
  g_handle = nullptr;
}

// ---- Type 4: the Arduino box ----

struct Arduino {
  bool lido = false;
  std::string dispositivo = "/dev/ttyUSB0";
  int modelo = 0;
  // What the box itself is taken to show. It is kept apart from g_estado, where a lamp is unknown
  // after a start while here it is dark.
  bool acesa[4] = {};  // by colour
} g_arduino;

void le_config_arduino() {
  if (g_arduino.lido) return;
  // Set before reading, so a missing file is not tried again and the settings hold for the life of
  // the process.
  g_arduino.lido = true;
  if (YDIC* d = YDIC_constroi(); d != nullptr) {
    YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
    if (YDIC_le_de_arquivo(d, "YSINALIZ_QUADIMOR_ARDUINO.CFG") > 0) {
      const char* v = YDIC_recupera(d, "linux_device");
      // A path of up to 48 characters is copied into the string, so it outlives the dictionary
      // destroyed below. A longer one leaves the default.
      if (v != nullptr && std::strlen(v) <= 48) g_arduino.dispositivo = v;
      // All digits and within an int, leading zeros counting for nothing:
      // "0000000001" is model 1, and a model past an int keeps the default.
      const char* m = YDIC_recupera(d, "modelo");
      // "1x" fails the digit test; 4294967297 passes it but does not fit an int. Both leave model
      // 0.
      if (m != nullptr && yv::digits_only(m))
        if (const auto n = yv::number_as<int>(m)) g_arduino.modelo = *n;
    }
    YDIC_destroi(d);
  }
  log("QUADIMORARDU:modelo=%d linux_device=%s.", g_arduino.modelo, g_arduino.dispositivo.c_str());
}

bool arduino_apaga_tudo() {
  for (bool& a : g_arduino.acesa) a = false;
  return envia('0');
}

char codigo_arduino(int cor) { return cor == YSINALIZ_VERDE ? '1' : cor == YSINALIZ_AMARELO ? '2' : '3'; }

bool arduino_muda(int cor, bool acender) {
  if (g_arduino.modelo == 1) {
    // One lamp at a time: lighting one puts the others out.
    if (!acender) return arduino_apaga_tudo();
    bool ok = true;
    if (!g_arduino.acesa[cor]) ok = envia(codigo_arduino(cor));
    // Only the chosen colour stays marked: with green lit, asking for yellow sends 2 and leaves
    // just entry 2 true.
    for (int c = 1; c <= 3; ++c) g_arduino.acesa[c] = c == cor;
    return ok;
  }
  // Each code toggles its lamp.
  bool ok = true;
  // A code sent to a lamp already in the wanted state would flip it the wrong way, so nothing goes
  // out and the call still succeeds.
  if (g_arduino.acesa[cor] != acender) ok = envia(codigo_arduino(cor));
  g_arduino.acesa[cor] = acender;
  return ok;
}

// ---- Type 5: simulation files ----

constexpr const char* kDirSimulacao = "SIMULASINALIZ";
bool g_dir_ok = true;

std::string arquivo_simulado(int cor) {
  // Without the folder, every colour shares this one name in the working directory.
  if (!g_dir_ok) return "SIMULASINALIZ_FALHA.COR";
  char nome[64];
  if (cor == YSINALIZ_VERMELHO)
    std::snprintf(nome, sizeof nome, "%s/VERMELHO.COR", kDirSimulacao);
  else if (cor == YSINALIZ_AMARELO)
    std::snprintf(nome, sizeof nome, "%s/AMARELO.COR", kDirSimulacao);
  else if (cor == YSINALIZ_VERDE)
    std::snprintf(nome, sizeof nome, "%s/VERDE.COR", kDirSimulacao);
  else
    std::snprintf(nome, sizeof nome, "%s/%2d.COR", kDirSimulacao, cor);
  return nome;
}

bool simula(int cor, bool acender) {
  const std::string nome = arquivo_simulado(cor);
  // A file that is already gone counts as success, since the lamp is off either way.
  if (!acender) return ::unlink(nome.c_str()) == 0 || errno == ENOENT;
  if (::access(nome.c_str(), F_OK) == 0) return true;
  FILE* f = std::fopen(nome.c_str(), "w");
  if (f == nullptr) return false;
  std::fputc('\n', f);
  // Buffered data may be written only at the close, so its result also decides success.
  return std::fclose(f) == 0;
}

// ---- One lamp on a device ----

bool muda(int tipo, int cor, bool acender) {
  switch (tipo) {
    case YSINALIZ_PERTO: {
      const auto f = funcao_da_placa<SIU_SetIndicator_fn>(2, false);
      if (f == nullptr) return false;
      const int indicador = cor == YSINALIZ_VERMELHO ? 15 : cor == YSINALIZ_AMARELO ? 16 : 14;
      f(g_handle, indicador, acender ? 1 : 0);
      return true;
    }
    case YSINALIZ_SERIAL: {
      // The first character of each pair lights the lamp and the second puts it out: yellow off
      // picks '4' from "34".
      const char* codigos = cor == YSINALIZ_VERDE ? "12" : cor == YSINALIZ_AMARELO ? "34" : "56";
      return envia(codigos[acender ? 0 : 1]);
    }
    case YSINALIZ_ARDUINO:
      return arduino_muda(cor, acender);
    case YSINALIZ_SIMULACAO:
      return simula(cor, acender);
    default:
      return false;
  }
}

void serial_apaga_tudo() {
  for (char c : {'2', '4', '6'}) envia(c);
}

}  // namespace

extern "C" {

int YSINALIZ_tipo_suportado(int tipo) { return tipo >= YSINALIZ_PERTO && tipo <= YSINALIZ_SIMULACAO ? 1 : 0; }

int YSINALIZ_iniciou(int tipo) {
  if (!YSINALIZ_tipo_suportado(tipo)) {
    log("YSINALIZ_iniciou: tipo %d invalido.", tipo);
    return 0;
  }
  // Reached only for a served type, so a refused start leaves the known states as they were.
  for (int& e : g_estado) e = kNenhum;
  switch (tipo) {
    case YSINALIZ_PERTO:
      if (const auto f = funcao_da_placa<SIU_Open_fn>(0, true); f != nullptr) f(g_servico, &g_handle, -1);
      return 1;
    case YSINALIZ_SERIAL:
      if (!abre_porta("/dev/ttyUSB0", B300)) return 0;
      serial_apaga_tudo();
      return 1;
    case YSINALIZ_ARDUINO:
      // Must come before the port is opened, because it supplies the device path.
      le_config_arduino();
      if (!abre_porta(g_arduino.dispositivo.c_str(), B9600)) return 0;
      arduino_apaga_tudo();
      return 1;
    default:
      // A folder left by an earlier run is accepted. Only type 5 gets here, the other served types
      // having their own cases.
      if (::mkdir(kDirSimulacao, 0777) != 0 && errno != EEXIST) {
        g_dir_ok = false;
        log("SIMULASINALIZ:falha ao criar diretorio %s", kDirSimulacao);
        return 0;
      }
      g_dir_ok = true;
      return 1;
  }
}

int YSINALIZ_executou(int tipo, int cor, int comando) {
  if (!cor_valida(cor)) return 0;
  const bool acender = comando == YSINALIZ_ACENDE;
  // Lets through "on" unless the lamp is known to be lit and "off" unless it is known to be dark.
  // Any other command, such as 3, fails both halves.
  if (!(acender && g_estado[cor] != kAcesa) && !(comando == YSINALIZ_APAGA && g_estado[cor] != kApagada)) return 0;
  if (!muda(tipo, cor, acender)) return 0;
  // Recorded only after success, so a failed command can be repeated and is not taken for one
  // already done.
  g_estado[cor] = acender ? kAcesa : kApagada;
  return 1;
}

int YSINALIZ_cor_acesa(int tipo, int cor) {
  if (!cor_valida(cor)) return 0;
  if (tipo == YSINALIZ_SIMULACAO) return ::access(arquivo_simulado(cor).c_str(), F_OK) == 0 ? 1 : 0;
  return g_estado[cor] == kAcesa ? 1 : 0;
}

int YSINALIZ_finalizou(int tipo) {
  switch (tipo) {
    case YSINALIZ_PERTO:
      if (const auto f = funcao_da_placa<SIU_Close_fn>(1, false); f != nullptr) f(g_servico, &g_handle);
      return 1;
    case YSINALIZ_SERIAL:
      serial_apaga_tudo();
      return 1;
    case YSINALIZ_ARDUINO:
      arduino_apaga_tudo();
      return 1;
    case YSINALIZ_SIMULACAO:
      return 1;
    default:
      log("YSINALIZ_finalizou: tipo %d invalido.", tipo);
      return 0;
  }
}

int YSINALIZ_encerra(int tipo) {
  if (tipo == YSINALIZ_PERTO) encerra_placa();
  if (tipo == YSINALIZ_SERIAL || tipo == YSINALIZ_ARDUINO) fecha_porta();
  SINALIZLF_desinstala();
  return 0;
}

void YSINALIZ_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  SINALIZLF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void YSINALIZ_zipa_log(YZIP_holder* sessao) { SINALIZLF_zipa(sessao); }

}  // extern "C"

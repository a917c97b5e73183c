// The raw ESC/POS adapter: the device file or serial port with its bounded waits, the set-up sequence, lines, cut, drawer, barcodes (ESC/POS, or the Perto self-checkout's own commands) and QR codes.
#include "escpos_adaptador.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "argopt.h"
#include "auxiliares.hpp"
#include "emul_entrada.hpp"
#include "emul_escpos.hpp"
#include "emul_espera.hpp"
#include "latin1.h"
#include "motor_estado.h"
#include "serport.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace escpos {

namespace {

// One row per model. The condensed columns apply once inicia has run, except on kPertoSelf.
struct modelo_escpos {
  int codigo;
  int colunas, colunas_condensado;
  int guilhotina, linhas;
};

// The first row also supplies the columns and feed of an unknown model. A linhas of 0 means the
// cut goes out with no feed before it.
constexpr modelo_escpos kModelos[] = {
    {kEpson, 40, 56, 1, 6}, {kEscpos, 40, 56, 1, 6}, {kPertoSelf, 48, 57, 1, 6}, {kTanca, 48, 64, 1, 0}};

const modelo_escpos* linha_modelo(int codigo) {
  for (const modelo_escpos& m : kModelos)
    if (m.codigo == codigo) return &m;
  return nullptr;
}

// Upper limit for a line whatever the model: kTanca's 64 condensed columns are brought down to 58.
constexpr int kMaxColunas = 58;
constexpr size_t kMaxDispositivo = 100;
constexpr int64_t kPassoCtsMs = 99;
// The send bound: a printer that takes nothing for this long is gone.
constexpr int64_t kLimiteEnvioMs = 10000;
constexpr int64_t kLimiteDrenoMs = 30000;
constexpr int64_t kEsperaInicioMs = 1200;
constexpr int64_t kEsperaGavetaMs = 100;
constexpr int64_t kLimiteGavetaMs = 5000;
constexpr int64_t kPassoMs = 10;
constexpr int kStopUm = 3, kParidadeNenhuma = 0, kBits8 = 8;
constexpr unsigned char kGavetaFechadaBit = 0x04;
constexpr size_t kMaxItf = 30;

int64_t agora_ms() {
  // The monotonic clock keeps the deadlines right when the system's time is changed.
  struct timespec t = {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Built from a list because the commands contain zero bytes, at which a C string would end.
std::string b(std::initializer_list<unsigned char> l) { return std::string(l.begin(), l.end()); }

// Called for each token of the settings file, with the ajustes_barscan to fill as its context.
void le_ajuste(char* token, void* contexto, int) {
  auto* a = static_cast<ajustes_barscan*>(contexto);
  struct chave {
    const char* nome;
    int* valor;
    int minimo, maximo;
  };
  const chave chaves[] = {{"ALTURA_BARSCAN=", &a->altura, 1, 255},
                          {"BARRA_BARSCAN=", &a->barra, 2, 6},
                          {"FONTE_BARSCAN=", &a->fonte, 0, 1},
                          {"POSTXT_BARSCAN=", &a->posicao, 0, 3}};
  for (const chave& c : chaves) {
    int v = 0;
    if (!ARGOPT_pegou_int(&v, token, c.nome, ARGOPT_MAIUSCULAS)) continue;
    // A value out of range leaves the default in place: BARRA_BARSCAN=7 is ignored, since 6 is the
    // largest.
    if (v >= c.minimo && v <= c.maximo) *c.valor = v;
    return;
  }
}

}  // namespace

adaptador::~adaptador() {
  if (fd_ >= 0) close(fd_);
}

// ---- Options and model ----

int adaptador::trata_argumento(const char* linha) {
  const char* r = linha != nullptr ? ARGOPT_compara(linha, "FW_", ARGOPT_MAIUSCULAS) : nullptr;
  // Lines without the prefix, and options not known below, are passed over and also answer 1.
  if (r == nullptr) return 1;
  // Options without a value must match to their end; those with "=" match as a prefix and have
  // their value read.
  const unsigned inteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
  char dispositivo[kMaxDispositivo] = {};
  if (ARGOPT_compara(r, "INVERTE_GAVETA", inteira) != nullptr)
    inverte_gaveta_ = true;
  else if (ARGOPT_compara(r, "PORTA_USB", inteira) != nullptr)
    usb_ = true;
  else if (ARGOPT_pegou_string(dispositivo, sizeof dispositivo, r, "LINUX_DEVICE=", ARGOPT_MAIUSCULAS))
    dispositivo_ = dispositivo;
  else if (!ARGOPT_pegou_int(&modelo_opcao_, r, "MODELO_IMPRESSORA=", ARGOPT_MAIUSCULAS) &&
           !ARGOPT_pegou_int(&velocidade_, r, "VELOC_SERIAL=", ARGOPT_MAIUSCULAS) &&
           !ARGOPT_pegou_int(&tipo_barscan_, r, "TIPO_BARSCAN=", ARGOPT_MAIUSCULAS) &&
           !ARGOPT_pegou_int(&altura_barscan_, r, "ALTURA_BARSCAN=", ARGOPT_MAIUSCULAS))
    (void)ARGOPT_pegou_int(&largura_barscan_, r, "LARGURA_BARSCAN=", ARGOPT_MAIUSCULAS);
  return 1;
}

bool adaptador::modelo_conhecido() const { return linha_modelo(modelo_opcao_) != nullptr; }

// Before inicia an Epson row has 40 columns, afterwards 56; kPertoSelf keeps 48 throughout.
bool adaptador::condensado() const { return iniciado_ && modelo_opcao_ != kPertoSelf; }

int adaptador::colunas() {
  const modelo_escpos* m = linha_modelo(modelo_opcao_);
  if (m == nullptr) return kModelos[0].colunas;
  const int c = condensado() ? m->colunas_condensado : m->colunas;
  return c < kMaxColunas ? c : kMaxColunas;
}

int adaptador::linhas_avanco() {
  const modelo_escpos* m = linha_modelo(modelo_opcao_);
  return m != nullptr ? m->linhas : kModelos[0].linhas;
}

int adaptador::tem_guilhotina() {
  const modelo_escpos* m = linha_modelo(modelo_opcao_);
  return m != nullptr ? m->guilhotina : 0;
}

int adaptador::prepara_slip(int flag, int* largura, int* linhas) {
  // Either pointer may be null when the caller wants just the other value.
  if (largura != nullptr) *largura = 79;
  if (linhas != nullptr) *linhas = flag != 0 ? 13 : 2;
  autenticacao_preparada_ = true;
  return 0;
}

// ---- Communication ----

int adaptador::codigo_velocidade() const {
  switch (velocidade_) {
    case 19200: return 8;
    case 38400: return 9;
    case 57600: return 10;
    case 115200: return 11;
    case 230400: return 12;
    // Any speed not listed also falls back to this code.
    default: return 7;  // 9600
  }
}

bool adaptador::abre() {
  if (usb_) {
    // An open descriptor is used again; after fecha it is -1, so the next send opens the device
    // anew.
    if (fd_ < 0) {
      fd_ = open(dispositivo_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ >= 0) configurada_ = false;
    }
    aberta_ = fd_ >= 0;
    return aberta_;
  }
  // The port number is read at each call: when it has changed, the old port is closed and the new
  // one opened.
  const int p = emul::porta_serial();
  if (aberta_ && p == porta_) return true;
  if (aberta_) fecha();
  nSERIALconf(p, codigo_velocidade(), kStopUm, kParidadeNenhuma, kBits8, 0);
  n_ativaSERIAL(p);
  nSERIALreset(p);
  nSERIALativaDTR(p);
  nSERIALmodoRTS(p, 0);
  nSERIALativaRTS(p);
  nSERIALiniciaTX(p);
  nSERIALiniciaRX(p);
  // On failure aberta_ stays false, so the next call goes through the whole opening again.
  if (SERPORT_nao_pode(p)) return false;
  porta_ = p;
  aberta_ = true;
  // A newly opened port needs the set-up sequence; envia sends it ahead of the first bytes.
  configurada_ = false;
  return true;
}

void adaptador::fecha() {
  if (fd_ >= 0) close(fd_);
  // With the descriptor at -1 and aberta_ false, a second call does nothing.
  fd_ = -1;
  if (aberta_ && !usb_) nSERIALencerra(porta_);
  aberta_ = false;
}

// Models 0, 1 and 3 hold their data while CTS is down. Bounded as the send
// is: an unplugged printer closes the port and the bytes are dropped.
bool adaptador::espera_cts() {
  if (modelo_opcao_ == kPertoSelf) return true;
  const int64_t fim = agora_ms() + kLimiteEnvioMs;
  // Checked every 99 ms for up to ten seconds.
  while (!nSERIAL_CTSativo(porta_)) {
    if (agora_ms() >= fim) {
      fecha();
      return false;
    }
    emul::espera_ms(kPassoCtsMs);
  }
  return true;
}

bool adaptador::envia_bruto(const std::string& bytes) {
  if (usb_) {
    size_t feito = 0;
    while (feito < bytes.size()) {
      // A write may take only part of the bytes, so the loop goes on from what is done; an
      // interrupted call is simply repeated.
      const ssize_t n = write(fd_, bytes.data() + feito, bytes.size() - feito);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The device went away: the next send opens it again.
        fecha();
        return false;
      }
      feito += static_cast<size_t>(n);
    }
    return true;
  }
  if (!espera_cts()) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  int resta = static_cast<int>(bytes.size());
  // This limit starts after the CTS wait, so one block can take up to ten seconds there and about
  // ten more here.
  const int64_t fim = agora_ms() + kLimiteEnvioMs;
  for (;;) {
    // The pointer and the remaining count are passed by address and kept across the loop, so a
    // retry after SERPORT_CHEIO goes on from where the last call left them.
    const int r = nSERIALbloco(porta_, &p, &resta);
    if (r == SERPORT_OK) return true;
    // Any other answer, or the end of the time, closes the port and drops the rest of the block.
    if (r != SERPORT_CHEIO || agora_ms() >= fim) {
      fecha();
      return false;
    }
    SERPORT_escalador();
    emul::espera_ms(kPassoMs);
  }
}

std::string adaptador::configuracao() const {
  // ESC @ resets the printer, so it has to come before the code table and the line spacing, which
  // it would undo.
  return b({0x1B, 0x40, 0x1B, 0x74, 0x02, 0x1B, 0x33}) + static_cast<char>(condensado() ? 40 : 56);
}

bool adaptador::envia(const std::string& bytes) {
  // With both values set, the bytes are refused before the port is even touched, so further output
  // does not wait through the time limits again.
  if (motor_porta_falha() != 0 && motor_porta_comando() != 0) return false;
  bool ok = abre();
  if (ok && !configurada_ && !usb_) {
    // Set before the sequence goes out; if that fails, envia_bruto closes the port and the next
    // opening clears the flag again.
    configurada_ = true;
    ok = envia_bruto(configuracao());
  }
  return ok && envia_bruto(bytes);
}

void adaptador::drena() {
  // Only the serial port has a transmit queue to wait for. One that is not empty after 30 seconds
  // closes the port.
  if (usb_ || !aberta_) return;
  const int64_t fim = agora_ms() + kLimiteDrenoMs;
  while (nSERIALstatusTX(porta_) > 0) {
    if (agora_ms() >= fim) {
      fecha();
      return;
    }
    SERPORT_escalador();
    emul::espera_ms(kPassoMs);
  }
}

void adaptador::inicia() {
  // Set even if the port does not open, so the condensed columns hold from here on.
  iniciado_ = true;
  if (!abre()) return;
  emul::espera_ms(kEsperaInicioMs);
  // Marked first because the sequence is sent directly here; otherwise the next envia would send
  // it a second time.
  configurada_ = true;
  if (!envia_bruto(configuracao())) return;
  emul::espera_ms(kEsperaInicioMs);
  drena();
  // drena may have closed the port, hence the new check.
  if (aberta_ && !usb_) nSERIALiniciaRX(porta_);
}

// ---- Lines, cut, drawer ----

int adaptador::imprime_linha(const char* texto, int dupla) {
  std::string l;
  // The text ends at its first line break or after 58 characters; a null text prints as an empty
  // line.
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0' && *p != '\n' && l.size() < kMaxColunas; ++p) {
    int c = static_cast<unsigned char>(*p);
    // For kTanca each character goes through the filter, for the other models only those from 128
    // up.
    if (modelo_opcao_ == kTanca || c >= 128) c = Y8859_filtra_carac(c);
    // The printer obeys control bytes: a caller's text is printed, never
    // obeyed (ESC d, ESC p).
    l += yv::printable(static_cast<char>(c));
  }
  while (!l.empty() && l.back() == ' ') l.pop_back();
  const bool fonte_b = condensado();
  // The two bits add up: double width in the condensed font gives 0x21.
  const unsigned char m = static_cast<unsigned char>((dupla ? 0x20 : 0x00) | (fonte_b ? 0x01 : 0x00));
  // Spacing and mode go with each line, so a line does not depend on what the one before it left
  // set.
  return envia(b({0x1B, 0x33}) + static_cast<char>(fonte_b ? 40 : 56) + b({0x1B, 0x21, m}) + l + "\n")
             ? 0
             : MOTOR_PORTA_FALHOU;
}

void adaptador::avanca_papel(int linhas) {
  // 0 or less means the model's feed followed by the cut; a positive count feeds without cutting.
  const int n = linhas <= 0 ? linhas_avanco() : linhas;
  std::string s;
  // The count is a single byte, so 300 lines would be sent as 255.
  if (n > 0) s = b({0x1B, 0x64, static_cast<unsigned char>(n > 255 ? 255 : n)});
  if (linhas <= 0) s += b({0x1D, 0x56, 0x01});
  // There is no return value, so a failure is recorded for the engine instead.
  if (!s.empty() && !envia(s)) motor_porta_registra_falha(MOTOR_PORTA_FALHOU);
}

void adaptador::abre_gaveta() {
  // ESC p is sent for both drawer outputs, 0 and 1, so the drawer opens whichever one it is wired
  // to.
  envia(b({0x1B, 0x70, 0x00, 0x0A, 0x32, 0x1B, 0x70, 0x01, 0x0A, 0x32}));
  emul::espera_ms(kEsperaGavetaMs);
}

int adaptador::gaveta_aberta() {
  // Other models, and a printer on a device file opened only for writing, are not asked and answer
  // 0.
  if ((modelo_opcao_ != kEscpos && modelo_opcao_ != kTanca) || usb_ || !abre()) return 0;
  // Done before the request, so that a byte received earlier is not taken for its answer.
  nSERIALiniciaRX(porta_);
  envia(b({0x10, 0x04, 0x01}));
  // A failed send has closed the port, and nothing can be read from it.
  if (!aberta_) return 0;
  const int64_t fim = agora_ms() + kLimiteGavetaMs;
  for (;;) {
    SERPORT_escalador();
    const int c = nSERIALleRX(porta_);
    // A clear bit means open: 0x12 gives 1 and 0x16 gives 0, and inverte_gaveta_ swaps the two.
    if (c >= 0) return ((c & kGavetaFechadaBit) == 0) != inverte_gaveta_ ? 1 : 0;
    // A printer that stays silent for five seconds counts as a closed drawer.
    if (agora_ms() >= fim) return 0;
    emul::espera_ms(kPassoMs);
  }
}

// ---- Barcodes and QR codes ----

ajustes_barscan adaptador::le_ajustes_barscan() {
  ajustes_barscan a;
  // Read again for each barcode, so a changed file takes effect without a restart.
  ARGOPT_le_arquivo(0, ESCPOS_ARQ_BARSCAN, "REM", le_ajuste, &a, 0);
  return a;
}

// The self-checkout prints EAN-13 and ITF only: the other types go as ITF.
int adaptador::barras_perto(int tipo, const char* dados) {
  // Type 0 stands for the type set by the TIPO_BARSCAN option.
  if (tipo == 0) tipo = tipo_barscan_;
  auxiliares::linha_barscan linha{};
  if (!auxiliares::pega_tipo_barscan(auxiliares::tabela_barscan, &linha, tipo)) return 0;
  const bool ean13 = tipo == 2;
  std::string d = dados;
  if (ean13 && d.size() > static_cast<size_t>(linha.tamanho_maximo)) return 0;
  // Cut to its 30 digits, the ITF would be another code.
  if (!ean13 && d.size() > kMaxItf) return 0;
  // Not printed: refused, never answered as done.
  if (!yv::digits_only(d)) return 0;
  int altura = 0, largura = 0;
  auxiliares::pega_valor_na_faixa(&altura, 8, 1, 10, altura_barscan_);
  auxiliares::pega_valor_na_faixa(&largura, 2, 2, 4, largura_barscan_);
  const unsigned char h = static_cast<unsigned char>(altura);
  if (ean13) {
    envia(b({0x1B, 0x7C, 0x30, h, static_cast<unsigned char>(largura), 0x30}) + d);
  } else {
    // ITF codes digits in pairs, so an odd count gets a leading zero: "12345" goes as "012345"
    // with a count of 6. 29 digits become 30, still within the limit.
    const bool impar = d.size() % 2 != 0;
    const unsigned char n = static_cast<unsigned char>(d.size() + (impar ? 1 : 0));
    envia(b({0x1B, 0x7C, 0x31, h, n, 0x30}) + (impar ? "0" : "") + d);
  }
  return 1;
}

int adaptador::codigo_barras(int tipo, const char* dados) {
  if (dados == nullptr || dados[0] == '\0') return 1;
  if (modelo_opcao_ == kPertoSelf) {
    const int r = barras_perto(tipo, dados);
    // The blank line follows only a barcode that was sent, not a refused one.
    if (r != 0) (void)imprime_linha("", 0);
    return r;
  }
  // Checked before anything is sent, so refused data leaves no alignment command behind.
  if (emul::pega_tipo_barscan_escpos(tipo, dados) < 0) return 0;
  const bool tanca = modelo_opcao_ == kTanca;
  // kTanca prints centred, and the alignment is put back after the code; the other models get a
  // blank line instead.
  if (tanca) envia(b({0x1B, 0x61, 0x01}));
  const ajustes_barscan a = le_ajustes_barscan();
  const std::vector<uint8_t> c = emul::monta_barscan_escpos(tipo, dados, a.altura, a.barra, {a.posicao, a.fonte});
  envia(std::string(c.begin(), c.end()));
  if (tanca)
    envia(b({0x1B, 0x61, 0x00}));
  else
    (void)imprime_linha("", 0);
  return 1;
}

int adaptador::qrcode(const char* dados) {
  if (dados == nullptr || dados[0] == '\0') return 1;
  // The limits are exclusive and rise, so the first match is the right one: 182 bytes make 190 and
  // give 174, 183 make 191 and give 170. From 1055 bytes on no row matches and the position stays
  // 0.
  static constexpr struct {
    size_t abaixo;
    int posicao;
  } kPosicoes[] = {{191, 174}, {204, 170}, {220, 164}, {276, 155}, {331, 144}, {382, 137}, {465, 125}, {529, 109},
                   {612, 99},  {674, 92},  {743, 81},  {843, 71},  {916, 66},  {991, 61},  {1063, 56}};
  const size_t n = std::strlen(dados);
  // The store command's length counts its three parameter bytes and the data, low byte first: 300
  // bytes give 303, sent as 0x2F 0x01.
  const size_t loja = n + 3;
  const size_t tamanho = n + 8;
  int posicao = 0;
  for (const auto& p : kPosicoes)
    if (tamanho < p.abaixo) {
      posicao = p.posicao;
      break;
    }
  std::string s;
  if (modelo_opcao_ == kPertoSelf) s += b({0x1D, 0x61, 0x01});
  if (modelo_opcao_ == kTanca) s += b({0x1B, 0x61, 0x01});
  // Model, module size and error correction come before the data is stored, and the print command
  // comes last.
  s += b({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
  s += b({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x04});
  s += b({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x30});
  s += b({0x1B, 0x24, static_cast<unsigned char>(posicao & 0xFF), static_cast<unsigned char>(posicao >> 8)});
  s += b({0x1D, 0x28, 0x6B, static_cast<unsigned char>(loja & 0xFF), static_cast<unsigned char>((loja >> 8) & 0xFF),
          0x31, 0x50, 0x30});
  s.append(dados, n);
  s += b({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
  if (modelo_opcao_ == kPertoSelf) s += b({0x1D, 0x61, 0x00});
  if (modelo_opcao_ == kTanca) s += b({0x1B, 0x61, 0x00});
  // Sent as one block, so a closed port cannot leave the printer waiting for data from a later
  // call.
  envia(s);
  if (modelo_opcao_ == kTanca) (void)imprime_linha("", 0);
  return 1;
}

}  // namespace escpos

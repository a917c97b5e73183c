// The Daruma serial protocol: the command frame and its BCC, sending byte by
// byte under DSR, the drain of the transmit ring, the reception of the answer
// (text, BCC, the text lines of a reading, the blocks of an MFD download),
// the printer's error decoded with the repeat of error 140, the register
// reads, the firmware test, the protocol log line and ECFIF_repete.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "daruma1_interno.hpp"
#include "latin1.h"
#include "rtclock.h"
#include "serport.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

extern "C" {
char* ECFIF_buffer_protocolo = nullptr;
int32_t ECFIF_tam_resposta_ecf = 0;
unsigned char ECFIF_retornado[FPDARUMA1_TAM_RETORNADO] = {};
int32_t ECFIF_tam_retorno = 0;
int32_t ECFIF_maxtam_resposta = 300;
int32_t ECFIF_ultimo_comando = 0;
int32_t FPDARUMA1_ultima_falha = 0;
}

namespace daruma1 {

uint8_t drm_serial_configurada = 0;
int32_t drm_o_que_repetir = 0;
int32_t drm_ultimo_erro = 0;
uint8_t drm_modo_linhas = 0;
int (*drm_consumidor_linhas)(const char* linha) = nullptr;

namespace {

constexpr unsigned char kEsc = 0x1B, kFs = 0x1C, kGs = 0x1D, kCr = 0x0D, kLf = 0x0A, kAck = 0x06;
constexpr unsigned char kMarcaMfd = 0xC9, kFimLinhas = 0xFF;
constexpr int kTamQuadro = 655;
// The longest text and its NUL.
constexpr int kTamArgumentos = FPDARUMA1_MAX_ARGUMENTOS + 1;
constexpr int kTamResposta = FPDARUMA1_TAM_RESPOSTA;
// Every store keeps room for the NUL that ends the answer or a line.
constexpr int kMaxGuardados = kTamResposta - 1;
constexpr int kPrazoByte = 5, kPrazoDreno = 5, kPrazoResposta = 30, kPrazoLinhas = 360, kPrazoLinha = 30;
constexpr int kPrazoPrimeiroBloco = 45, kPrazoBloco = 15, kPrazoDsr = 30;
constexpr int kOlharAdianteMs = 4;
constexpr int kTentativasLeitura = 5, kTentativas140 = 10;
constexpr int kErroRepete = 140, kFalhaForaDaTabela = 177;
constexpr int kTamCabecalhoMfd = 7;
constexpr int kPosErro = 3, kPosAviso = 6, kPosRegistro = 2, kPosValor = 5;
constexpr useconds_t kPausaUs = 1000;
// The answer that a resent command gives when it asks to be repeated again:
// an attempt of the retry that is running, never one of its own.
constexpr int kPedeRepeticao = -kErroRepete;

struct Tipo {
  uint8_t tipo;
  unsigned char primeiro;
};
constexpr Tipo kTipos[] = {
    {6, kGs},    {5, kGs},    {'F', kFs},  {'C', kFs},  {'N', kFs},  {'b', kEsc}, {'c', kEsc}, {'d', kEsc},
    {'f', kEsc}, {'p', kEsc}, {'r', kEsc}, {'R', kFs},  {'t', kEsc}, {'V', kEsc}, {'Y', kEsc}, {0, kEsc},
};
static_assert(sizeof kTipos / sizeof kTipos[0] == 16);

struct Erro {
  uint8_t numero, codigo;
};
constexpr Erro kErros[] = {
    {17, 1},   {18, 1},   {80, 1},   {119, 1},  {120, 1},  {122, 1},  {124, 1},  {130, 1},  {131, 1},  {132, 1},
    {133, 1},  {140, 1},  {21, 2},   {22, 2},   {23, 2},   {26, 2},   {27, 2},   {40, 2},   {41, 2},   {161, 2},
    {103, 3},  {104, 3},  {105, 3},  {106, 3},  {109, 3},  {110, 3},  {111, 3},  {117, 3},  {158, 3},  {159, 3},
    {160, 3},  {162, 3},  {163, 3},  {4, 5},    {70, 5},   {9, 6},    {11, 6},   {12, 7},   {13, 7},   {7, 9},
    {8, 9},    {164, 9},  {47, 10},  {48, 10},  {49, 10},  {50, 10},  {72, 11},  {1, 12},   {15, 12},  {2, 14},
    {3, 14},   {5, 14},   {6, 14},   {157, 14}, {14, 15},  {60, 16},  {85, 16},  {88, 16},  {19, 18},  {20, 18},
    {67, 18},  {89, 18},  {143, 18}, {149, 18}, {148, 22}, {68, 23},  {69, 23},  {147, 24}, {97, 25},  {91, 26},
    {92, 26},  {112, 26}, {118, 28}, {71, 29},  {144, 39},
};
static_assert(sizeof kErros / sizeof kErros[0] == 75);

// The command whose answer is followed by lines for a file: the X reading
// to the serial port.
struct ArquivoLinhas {
  uint8_t tipo, comando, bit, primeiro_argumento;
  const char* caminho;
};
constexpr ArquivoLinhas kArquivosLinhas[] = {{'F', 235, 0, '1', "ARQ_LX.TXT"}};

// An operation that ECFIF_repete runs again, by its repeat code. The
// operations of the sale, the vouchers and the readings add their rows.
struct Repeticao {
  int codigo;
  int (*operacao)();
};
constexpr Repeticao kRepeticoes[] = {
    {1, ECFIF_fim_relat},     {2, ECFIF_fim_cnf_vinc}, {3, ECFIF_abre_com_relat}, {4, ECFIF_fim_cnf},
    {5, ECFIF_fim_venda},     {6, ECFIF_le_fabricacao}, {7, ECFIF_le_relogio},    {8, ECFIF_reducao_z},
};

// The command kept for a resend, and the buffers.
struct Contexto {
  unsigned char* quadro = nullptr;
  char* argumentos = nullptr;
  unsigned char primeiro = 0, tipo = 0, comando = 0;
  int32_t tam_quadro = 0;
  uint8_t marcas = 0;
  const char* arquivo_linhas = nullptr;
  bool retentando = false;
  bool repetiu = false;  // the last answer is that of a resend after error 140
  // The block download.
  int32_t numero_bloco = 0;
  std::string arquivo_blocos;
  int64_t total_bytes = 0;
  int32_t blocos = 0;
  int (*progresso)(const char*) = nullptr;
  std::string rotulo = "MFD";
  std::string ultimo_status;
  // The files of the command under way, each replaced whole only when its
  // answer came whole: a reading cut off, failed or sent again never leaves
  // part of one where the caller reads it.
  std::optional<quadro_serial::ArquivoInteiro> saida_linhas, saida_blocos;
};
Contexto g;

// The buffers go with the library when the POS unloads it without ending
// the protocol: the allocation registry outlives the driver.
void libera_buffers();
struct Descarga {
  ~Descarga() { libera_buffers(); }
} g_descarga;

// Closes the POS envelope of a command on every way out.
struct Envelope {
  Envelope() { ECFIF_envelope_inicia(); }
  ~Envelope() { ECFIF_envelope_termina(); }
  Envelope(const Envelope&) = delete;
  Envelope& operator=(const Envelope&) = delete;
};

int porta() { return ECFIF_porta_serial; }
bool dsr() { return nSERIAL_DSRativo(porta()) != 0; }
int64_t agora() { return RTCLOCK_tempo_sistema(nullptr); }
void pausa() { ::usleep(kPausaUs); }
unsigned char* resposta() { return reinterpret_cast<unsigned char*>(ECFIF_buffer_protocolo); }

// ---- the protocol log line ----

class LinhaLog {
 public:
  void reinicia() {
    ligada_ = log_ligado(kLog1);
    n_ = 0;
    aspas_ = false;
    texto_[0] = '\0';
  }
  void acrescenta(unsigned char c) {
    if (!ligada_ || n_ >= kLimite) return;
    const char* escape = nullptr;
    switch (c) {
      case 0x0A: escape = "\\n"; break;
      case 0x0C: escape = "\\f"; break;
      case 0x0B: escape = "\\v"; break;
      case 0x0D: escape = "\\r"; break;
      case 0x5C: escape = "\\\\"; break;
      case 0x08: escape = "\\b"; break;
      case 0x09: escape = "\\t"; break;
      case 0x07: escape = "\\a"; break;
      default: break;
    }
    if (escape != nullptr || (c >= 0x20 && c < 0x7F)) {
      if (!aspas_) poe('"');
      aspas_ = true;
      if (escape != nullptr) {
        poe(escape[0]);
        poe(escape[1]);
      } else {
        poe(static_cast<char>(c));
      }
      return;
    }
    if (aspas_) poe('"');
    aspas_ = false;
    static const char kHexa[] = "0123456789ABCDEF";
    poe(kHexa[c >> 4]);
    poe(kHexa[c & 0x0F]);
  }
  const char* fecha() {
    if (aspas_) poe('"');
    aspas_ = false;
    return texto_;
  }
  const char* texto() const { return texto_; }

 private:
  static constexpr int kTamanho = 300, kLimite = 295;
  void poe(char c) {
    if (n_ + 1 < kTamanho) {
      texto_[n_++] = c;
      texto_[n_] = '\0';
    }
  }
  char texto_[kTamanho] = "";
  int n_ = 0;
  bool aspas_ = false;
  bool ligada_ = false;
};
LinhaLog g_log;

// ---- buffers ----

void libera_buffers() {
  YALLOC_libera(reinterpret_cast<void**>(&g.quadro));
  YALLOC_libera(reinterpret_cast<void**>(&g.argumentos));
  YALLOC_libera(reinterpret_cast<void**>(&ECFIF_buffer_protocolo));
  ECFIF_tam_resposta_ecf = 0;
  g.tam_quadro = 0;
}

bool aloca_buffers() {
  if (g.quadro != nullptr && g.argumentos != nullptr && ECFIF_buffer_protocolo != nullptr) return true;
  if (YALLOC_alocou(reinterpret_cast<void**>(&g.quadro), kTamQuadro) != 0 &&
      YALLOC_alocou(reinterpret_cast<void**>(&g.argumentos), kTamArgumentos) != 0 &&
      YALLOC_alocou(reinterpret_cast<void**>(&ECFIF_buffer_protocolo), kTamResposta) != 0)
    return true;
  libera_buffers();
  return false;
}

// ---- waits and sending ----

int drm_envia_byte(unsigned char b) {
  const int64_t inicio = agora();
  while (agora() <= inicio + kPrazoByte) {
    if (dsr()) {
      int r = nSERIALtransm(porta(), b);
      if (r == SERPORT_OK) return 0;
      if (r != SERPORT_CHEIO) return FPDARUMA1_PORTA_RECUSOU;
    }
    SERPORT_escalador();
    FPSHARED_escalador();
    pausa();
  }
  loga(kLog1, "Timeout tx byte");
  return FPDARUMA1_TEMPO_ESGOTADO;
}

// The transmit ring emptied; a printer holding DSR inactive gets another
// period, as often as it keeps doing so.
int drm_espera_buffer_tx() {
  for (;;) {
    const int64_t prazo = agora() + kPrazoDreno;
    bool dsr_inativo = false;
    while (nSERIALstatusTX(porta()) > 0 && agora() <= prazo) {
      SERPORT_escalador();
      FPSHARED_escalador();
      if (!dsr()) dsr_inativo = true;
      pausa();
    }
    if (nSERIALstatusTX(porta()) <= 0) return 0;
    if (dsr_inativo) continue;
    quadro_serial::ecfaux_limpa_serial();
    drm_serial_configurada = 0;
    loga(kLog1, "Timeout bufTX");
    return FPDARUMA1_TEMPO_ESGOTADO;
  }
}

int envia_bytes(const unsigned char* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    int r = drm_envia_byte(bytes[i]);
    if (r != 0) return r;
  }
  return drm_espera_buffer_tx();
}

// After a command the printer drops DSR while it prints; the next command
// waits for it here. One that stays away 30 s calls for a new configuration.
void espera_dsr() {
  const int64_t inicio = agora();
  while (!dsr()) {
    if (agora() > inicio + kPrazoDsr) {
      drm_serial_configurada = 0;
      return;
    }
    SERPORT_escalador();
    FPSHARED_escalador();
    pausa();
  }
}

// ---- reception ----

int drm_trata_erro();

class Recepcao {
 public:
  Recepcao(int tipo, bool modo_linhas, uint8_t marcas, unsigned char primeiro)
      : tipo_(tipo), modo_linhas_(modo_linhas), marcas_(marcas), primeiro_(primeiro) {}

  int executa() {
    ECFIF_tam_retorno = 0;
    ECFIF_retornado[0] = 0;
    ECFIF_tam_resposta_ecf = 0;
    limpa();
    g_log.reinicia();
    quadro_serial::ecfaux_configura_serial();
    prazo_ = agora() + kPrazoResposta;
    for (;;) {
      SERPORT_escalador();
      if (agora() > prazo_) {
        if (erro_linha_) return FPDARUMA1_ERRO_LINHA;
        drm_serial_configurada = 0;
        loga(kLog1, "Timeout resp(%db)", n_);
        return FPDARUMA1_TEMPO_ESGOTADO;
      }
      const int erro = nSERIALerro(porta(), 1) & 7;
      if (erro != 0) {
        if ((erro & 1) != 0) loga(kLog1, "Parid(%db)", n_);
        if ((erro & 2) != 0) loga(kLog1, "Over(%db)", n_);
        if ((erro & 4) != 0) loga(kLog1, "Framing(%db)", n_);
        erro_linha_ = true;
        estado_ = kInicio;
        continue;
      }
      int c = devolvido_;
      devolvido_ = -1;
      if (c < 0) c = nSERIALleRX(porta());
      if (c < 0) {
        FPSHARED_escalador();
        pausa();
        continue;
      }
      int r = trata(static_cast<unsigned char>(c));
      if (r == kSegue) continue;
      if (r == 0 && !g.repetiu && log_ligado(kLog1)) loga(kLog1, "%s%s", "<", g_log.fecha());
      return r;
    }
  }

 private:
  enum Estado { kInicio, kTexto, kBcc, kLinhas, kMarca1, kCentena, kDezena, kUnidade, kSeparador, kMarca2, kBloco };
  static constexpr int kSegue = -1000;

  void limpa() {
    n_ = 0;
    xor_ = 0;
    std::memset(resposta(), 0, kTamResposta);
  }
  int limpa_com(int r) {
    limpa();
    ECFIF_tam_resposta_ecf = 0;
    return r;
  }
  // A byte stored: false when the buffer has no room left for it.
  bool guarda(unsigned char c) {
    if (n_ >= kMaxGuardados) return false;
    resposta()[n_++] = c;
    xor_ ^= c;
    return true;
  }
  int estouro() {
    loga(kLog1, "Estouro(%db)", n_);
    return limpa_com(FPDARUMA1_RESPOSTA_LONGA);
  }

  int trata(unsigned char c) {
    switch (estado_) {
      case kInicio:
        if (c != ':') return kSegue;
        if (!guarda(c)) return estouro();
        if (g.numero_bloco != 0) {
          g.blocos = 0;
          g.total_bytes = 0;
          prazo_ = agora() + kPrazoPrimeiroBloco;
          estado_ = kMarca1;
        } else {
          g_log.acrescenta(c);
          estado_ = kTexto;
        }
        return kSegue;
      case kTexto:
        if (c != kCr) {
          if (!guarda(c)) return estouro();
          g_log.acrescenta(c);
          return kSegue;
        }
        if (primeiro_ == kEsc) {
          // The CR counts; a NUL takes its place.
          if (n_ >= kMaxGuardados) return estouro();
          resposta()[n_++] = 0;
          ECFIF_tam_resposta_ecf = n_;
          return 0;
        }
        if (!guarda(c)) return estouro();
        estado_ = kBcc;
        return kSegue;
      case kBcc: return trata_bcc(c);
      case kLinhas: return trata_linhas(c);
      case kMarca1: return cabecalho(c, kMarcaMfd, kCentena);
      case kCentena: return cabecalho(c, digito(100), kDezena);
      case kDezena: return cabecalho(c, digito(10), kUnidade);
      case kUnidade: return cabecalho(c, digito(1), kSeparador);
      case kSeparador: return cabecalho(c, kCr, kMarca2);
      case kMarca2: return cabecalho(c, kMarcaMfd, kBloco);
      case kBloco: return trata_bloco(c);
    }
    return kSegue;
  }

  int trata_bcc(unsigned char c) {
    const unsigned char esperado = xor_;
    if (!guarda(c)) return estouro();
    if (c != esperado) {
      loga(kLog1, "BCC inv(%db)", n_);
      return limpa_com(FPDARUMA1_BCC_INVALIDO);
    }
    resposta()[n_] = 0;
    ECFIF_tam_resposta_ecf = n_;
    despeja(kLog4, "Rx", resposta(), n_);
    if (tipo_ == 'C' || tipo_ == 'F') {
      int r = drm_trata_erro();
      // A resend after error 140 took the answer, and its lines, itself.
      if (r != 0 || g.repetiu) return r;
    }
    if (modo_linhas_ || (marcas_ & 1) != 0) {
      prazo_ = agora() + kPrazoLinhas;
      estado_ = kLinhas;
      return kSegue;
    }
    return 0;
  }

  int grava_linha(const char* linha);

  int trata_linhas(unsigned char c) {
    if (c == kFimLinhas) return 0;
    prazo_ = agora() + kPrazoLinha;
    if (!guarda(c)) return estouro();
    if (c != kLf) return kSegue;
    const int inicio = ECFIF_tam_resposta_ecf;
    resposta()[n_] = 0;
    const char* linha = reinterpret_cast<const char*>(resposta() + inicio);
    if (modo_linhas_ && (drm_consumidor_linhas == nullptr || drm_consumidor_linhas(linha) != 0))
      return limpa_com(FPDARUMA1_ERRO_GRAVACAO);
    int r = grava_linha(linha);
    if (r != 0) return limpa_com(r);
    // Lines are not kept: the answer stays as it came.
    n_ = inicio;
    resposta()[n_] = 0;
    return kSegue;
  }

  unsigned char digito(int peso) const { return static_cast<unsigned char>('0' + g.numero_bloco / peso % 10); }

  int cabecalho(unsigned char c, unsigned char esperado, Estado seguinte) {
    if (!guarda(c)) return estouro();
    if (c != esperado) {
      loga(kLog1, "MFD:esperava %d, veio %d.", esperado, c);
      return limpa_com(FPDARUMA1_BCC_INVALIDO);
    }
    estado_ = seguinte;
    return kSegue;
  }

  // A byte that arrives within the look-ahead, pushed back for the next turn.
  bool mais_um_byte() {
    RTCLOCK_1mstimer t;
    RTCLOCK_1mstimer_inicia(&t, kOlharAdianteMs);
    for (;;) {
      SERPORT_escalador();
      int c = nSERIALleRX(porta());
      if (c >= 0) {
        devolvido_ = c;
        return true;
      }
      if (RTCLOCK_1mstimer_estourou(&t) != 0) return false;
      FPSHARED_escalador();
      pausa();
    }
  }

  int grava_bloco();

  int trata_bloco(unsigned char c) {
    if (!guarda(c)) return estouro();
    // CR and the XOR of what came before (the whole block then XORs to 0) end
    // a block, unless more follows: inside the data they are only data.
    if (n_ <= 2 || resposta()[n_ - 2] != kCr || xor_ != 0) return kSegue;
    if (mais_um_byte()) return kSegue;
    int r = grava_bloco();
    if (r != 0) return r;
    if (drm_envia_byte(kAck) != 0 || drm_espera_buffer_tx() != 0) {
      loga(kLog1, "MFD,ACK falhou.");
      return FPDARUMA1_BCC_INVALIDO;
    }
    if (n_ < kTamCabecalhoMfd) return 0;
    limpa();
    prazo_ = agora() + kPrazoBloco;
    return kSegue;
  }

  const int tipo_;
  const bool modo_linhas_;
  const uint8_t marcas_;
  const unsigned char primeiro_;
  Estado estado_ = kInicio;
  int n_ = 0;
  unsigned char xor_ = 0;
  int devolvido_ = -1;
  int64_t prazo_ = 0;
  bool erro_linha_ = false;
};

int Recepcao::grava_linha(const char* linha) {
  if ((marcas_ & 1) == 0) return 0;
  if (linha == nullptr || linha[0] == '\0' || g.arquivo_linhas == nullptr) return FPDARUMA1_ERRO_GRAVACAO;
  if (!g.saida_linhas) return FPDARUMA1_SEM_MEMORIA;
  return g.saida_linhas->escreve(std::string_view(linha)) ? 0 : FPDARUMA1_ERRO_GRAVACAO;
}

int Recepcao::grava_bloco() {
  loga(kLog1, "MFD,bloco(%db)", n_);
  const int salto = g.blocos == 0 ? kTamCabecalhoMfd : 0;
  const int n = n_ > salto ? n_ - salto : 0;
  if (!g.arquivo_blocos.empty() &&
      (!g.saida_blocos || !g.saida_blocos->escreve(resposta() + salto, static_cast<std::size_t>(n))))
    return FPDARUMA1_ERRO_GRAVACAO;
  g.total_bytes += n;
  ++g.blocos;
  if (g.progresso != nullptr) {
    char texto[96];
    std::snprintf(texto, sizeof texto, "%s%10ldb[%d]", g.rotulo.c_str(), static_cast<long>(g.total_bytes), g.blocos);
    // The POS may run other work meanwhile.
    ECFIF_envelope_termina();
    int r = g.progresso(texto);
    ECFIF_envelope_inicia();
    if (r != 0) return FPDARUMA1_ERRO_GRAVACAO;
  }
  return 0;
}

// ---- the printer's error ----

int numero(int pos, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    char c = resposta_em(pos + i);
    v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return v;
}

void drm_copia_retorno() {
  const int n = ECFIF_tam_resposta_ecf;
  // ECFIF_maxtam_resposta is the POS's to raise; ECFIF_retornado does not grow with it.
  if (n > ECFIF_maxtam_resposta || n >= FPDARUMA1_TAM_RETORNADO) return;
  int i = 0;
  for (; i < n && resposta()[i] != 0; ++i) ECFIF_retornado[i] = resposta()[i];
  ECFIF_retornado[i] = 0;
  ECFIF_tam_retorno = n;
}

int executa_retentando(int tentativas);
int abre_saidas();

int drm_trata_erro() {
  FPDARUMA1_ultima_falha = kFalhaForaDaTabela;
  const int aviso = numero(kPosAviso, 2);
  if (aviso != 0) loga(kLog1, "av=%d", aviso);
  // The error number whole: cut to a byte, 256 was a success and 273 error
  // 17; a letter or a blank counted as 0 was another error.
  for (int i = 0; i < 3; ++i) {
    const char c = resposta_em(kPosErro + i);
    if (c < '0' || c > '9') {
      loga(kLog1, "err inv");
      return FPDARUMA1_RESPOSTA_CURTA;
    }
  }
  const int erro = numero(kPosErro, 3);
  drm_ultimo_erro = erro;
  if (erro == 0) {
    drm_copia_retorno();
    return 0;
  }
  if (erro == kErroRepete) {
    if (g.retentando) return kPedeRepeticao;
    loga(kLog1, "executa_retentando:err=%d.", erro);
    g.retentando = true;
    int r = executa_retentando(kTentativas140);
    g.retentando = false;
    g.repetiu = true;
    return r != 0 ? FPDARUMA1_RECUSADO : 0;
  }
  for (const auto& e : kErros) {
    if (e.numero == erro) {
      FPDARUMA1_ultima_falha = e.codigo;
      loga(kLog1, "err=%d:%d", erro, e.codigo);
      return e.codigo;
    }
  }
  loga(kLog1, "err=%d:%d", erro, FPDARUMA1_ERRO_DESCONHECIDO);
  return FPDARUMA1_ERRO_DESCONHECIDO;
}

// ---- frames ----

const Tipo* procura_tipo(int tipo) {
  for (const auto& t : kTipos)
    if (t.tipo == tipo) return &t;
  return nullptr;
}

void drm_monta_quadro() {
  int n = 0;
  unsigned char bcc = 0;
  auto poe = [&](unsigned char c) {
    g.quadro[n++] = c;
    bcc ^= c;
  };
  poe(g.primeiro);
  if (g.tipo != 0) poe(g.tipo);
  if (g.comando != 0) poe(g.comando);
  for (const char* p = g.argumentos; *p != '\0'; ++p) poe(static_cast<unsigned char>(*p));
  g.quadro[n++] = bcc;
  g.tam_quadro = n;
}

int drm_envia_quadro() {
  quadro_serial::ecfaux_configura_serial();
  ECFIF_tam_retorno = 0;
  ECFIF_tam_resposta_ecf = 0;
  quadro_serial::ecfaux_limpa_serial();
  int r = envia_bytes(g.quadro, g.tam_quadro);
  if (r != 0) return r;
  despeja(kLog4, "Tx", g.quadro, g.tam_quadro);
  g.repetiu = false;
  return Recepcao(g.tipo, drm_modo_linhas != 0, g.marcas, g.primeiro).executa();
}

// The register 066 read made by hand: the frame of the failed command stays
// where it is, for the resend.
int drm_consulta_status() {
  quadro_serial::ecfaux_configura_serial();
  ECFIF_tam_retorno = 0;
  ECFIF_tam_resposta_ecf = 0;
  quadro_serial::ecfaux_limpa_serial();
  unsigned char q[7] = {kFs, 'R', kRegistro, '0', '6', '6', 0};
  for (int i = 0; i < 6; ++i) q[6] ^= q[i];
  despeja(kLog4, "Tx_", q, sizeof q);
  int r = envia_bytes(q, sizeof q);
  if (r != 0) return r;
  return Recepcao('R', false, 0, kFs).executa();
}

int executa_retentando(int tentativas) {
  if (tentativas < 1) tentativas = 1;
  int r = 0;
  for (int i = 1; i <= tentativas; ++i) {
    ecfaux::ecfaux_retardo(1);
    loga(kLog1, "r!");
    r = drm_consulta_status();
    if (r == 0) {
      // The command sent again answers whole again: its files start afresh.
      r = abre_saidas();
      if (r != 0) return r;
      r = drm_envia_quadro();
      loga(kLog1, "r%d", r == kPedeRepeticao ? kErroRepete : r);
      if (r == 0) {
        espera_dsr();
        return 0;
      }
      if (r != kPedeRepeticao) return r;
    }
    loga(kLog1, "%d/%d:r%d", i, tentativas, r == kPedeRepeticao ? kErroRepete : r);
  }
  return r == kPedeRepeticao ? FPDARUMA1_RECUSADO : r;
}

// The files the command's answer goes to, made afresh before it is sent:
// 0, or the line file's 44 or the block file's 45 when one cannot be made.
int abre_saidas() {
  g.saida_linhas.reset();
  g.saida_blocos.reset();
  if ((g.marcas & 1) != 0 && g.arquivo_linhas != nullptr) {
    g.saida_linhas.emplace(g.arquivo_linhas);
    if (!g.saida_linhas->aberto()) return FPDARUMA1_SEM_MEMORIA;
  }
  if (g.numero_bloco != 0 && !g.arquivo_blocos.empty()) {
    g.saida_blocos.emplace(g.arquivo_blocos.c_str());
    if (!g.saida_blocos->aberto()) return FPDARUMA1_ERRO_GRAVACAO;
  }
  return 0;
}

// The answer came whole: its files in place (45 when one cannot be kept);
// else they are dropped and the caller's files stay as they were.
int fecha_saidas(int r) {
  for (auto* s : {&g.saida_linhas, &g.saida_blocos}) {
    if (r == 0 && *s && !(*s)->conclui()) r = FPDARUMA1_ERRO_GRAVACAO;
    s->reset();
  }
  return r;
}

int drm_executa() {
  if (g.quadro == nullptr || g.argumentos == nullptr || ECFIF_buffer_protocolo == nullptr)
    return FPDARUMA1_SEM_MEMORIA;
  drm_monta_quadro();
  int r = abre_saidas();
  if (r == 0) r = drm_envia_quadro();
  if (r != 0) loga(kLog1, "r%d", r);
  else loga(kLog2, "r%d", r);
  if (r == 0) espera_dsr();
  return fecha_saidas(r);
}

int prepara_e_executa(int tipo, int comando, const char* argumentos) {
  char etiqueta[32] = "";
  if (FPLOG_modo != 0) {
    if (tipo >= 'A' && tipo <= 'z') std::snprintf(etiqueta, sizeof etiqueta, "%c%d>", tipo, comando);
    else std::snprintf(etiqueta, sizeof etiqueta, "%02d,%d>", tipo, comando);
  }
  const Tipo* t = procura_tipo(tipo);
  // A command number that does not fit its byte would go out as another command.
  if (t == nullptr || comando < 0 || comando > 255) {
    loga(kLog1, "%s:tipo inval", etiqueta);
    return FPDARUMA1_ERRO_ARGUMENTO;
  }
  if (argumentos != nullptr && std::strlen(argumentos) > FPDARUMA1_MAX_ARGUMENTOS) {
    loga(kLog1, "%s:muitos args", etiqueta);
    return FPDARUMA1_TEXTO_LONGO;
  }
  if (!aloca_buffers()) {
    loga(kLog1, "%s:falha aloc", etiqueta);
    return FPDARUMA1_SEM_MEMORIA;
  }
  g.marcas = 0;
  ECFIF_ultimo_comando = comando;
  g.primeiro = t->primeiro;
  g.tipo = static_cast<unsigned char>(tipo);
  g.comando = static_cast<unsigned char>(comando);
  g.arquivo_linhas = nullptr;
  if (argumentos != nullptr) {
    g_log.reinicia();
    int n = 0;
    for (const char* p = argumentos; *p != '\0'; ++p) {
      auto c = static_cast<unsigned char>(*p);
      auto f = c == 0xFF ? c : static_cast<unsigned char>(ECFIF_ajusta_carac(c));
      g.argumentos[n++] = static_cast<char>(f);
      g_log.acrescenta(f);
    }
    g.argumentos[n] = '\0';
    loga(kLog1, "%s%s", etiqueta, g_log.fecha());
    for (const auto& a : kArquivosLinhas) {
      if (a.tipo == tipo && a.comando == comando && static_cast<unsigned char>(argumentos[0]) == a.primeiro_argumento) {
        g.marcas = static_cast<uint8_t>(g.marcas | (1u << a.bit));
        g.arquivo_linhas = a.caminho;
      }
    }
  } else {
    g.argumentos[0] = '\0';
    loga(kLog1, "x%s", etiqueta);
  }
  return drm_executa();
}

}  // namespace

int tam_resposta() { return ECFIF_buffer_protocolo != nullptr ? ECFIF_tam_resposta_ecf : 0; }

char resposta_em(int pos) {
  if (ECFIF_buffer_protocolo == nullptr || pos < 0 || pos >= ECFIF_tam_resposta_ecf) return '\0';
  return ECFIF_buffer_protocolo[pos];
}

int tam_texto() {
  const int n = tam_resposta();
  const void* cr = n > 0 ? std::memchr(ECFIF_buffer_protocolo, kCr, static_cast<std::size_t>(n)) : nullptr;
  if (cr != nullptr) return static_cast<int>(static_cast<const char*>(cr) - ECFIF_buffer_protocolo);
  // After an ESC frame a NUL stands in the CR's place.
  return n > 0 && ECFIF_buffer_protocolo[n - 1] == 0 ? n - 1 : n;
}

std::string trecho(int pos, int n) {
  std::string s;
  for (int i = 0; i < n && pos + i < tam_resposta(); ++i) s += resposta_em(pos + i);
  return s;
}

namespace {

bool eh_o_registro(const char* registro) {
  return resposta_em(kPosRegistro) == registro[0] && resposta_em(kPosRegistro + 1) == registro[1] &&
         resposta_em(kPosRegistro + 2) == registro[2];
}

}  // namespace

int executa_leitura(const char* registro) {
  int r = 0;
  for (int i = 1; i <= kTentativasLeitura; ++i) {
    r = FPDARUMA1_exec_argum('R', kRegistro, registro);
    if (r == 0) {
      if (eh_o_registro(registro)) return 0;
      quadro_serial::ecfaux_limpa_serial();
      r = FPDARUMA1_RESPOSTA_CURTA;
    }
    loga(kLog1, "executa_leitura[%d/%d]=%d.", i, kTentativasLeitura, r);
  }
  return r;
}

std::optional<std::string> drm_numero_lido(int n) {
  const std::string v = trecho(kPosValor, tam_texto() - kPosValor);
  if (static_cast<int>(v.size()) != n || !quadro_serial::ecfaux_so_digitos(v.c_str(), v.size())) return std::nullopt;
  return v;
}

int drm_le_registro(void* destino, int tamanho, const char* registro, int indice) {
  if (destino == nullptr || tamanho < 1) return FPDARUMA1_ERRO_ARGUMENTO;
  for (int i = 1; i <= kTentativasLeitura; ++i) {
    int r = FPDARUMA1_exec_argum('R', kRegistro, registro);
    if (r != 0) return r;
    if (!eh_o_registro(registro)) {
      quadro_serial::ecfaux_limpa_serial();
      continue;
    }
    // The frame's CR and check byte are not the register's: an element they would complete is not there.
    // An answer that is not whole elements would stand every field shifted.
    const int valor = tam_texto() - kPosValor;
    if (valor > tamanho && valor % tamanho != 0) return FPDARUMA1_RESPOSTA_CURTA;
    if (indice < 0 || indice >= valor / tamanho) return FPDARUMA1_FORA_DA_TABELA;
    std::memcpy(destino, ECFIF_buffer_protocolo + kPosValor + indice * tamanho, static_cast<std::size_t>(tamanho));
    return 0;
  }
  return FPDARUMA1_RESPOSTA_CURTA;
}

int drm_consulta_estado() {
  int r = FPDARUMA1_exec_argum(FPDARUMA1_TIPO_STATUS, 0, nullptr);
  if (r == 0) g.ultimo_status.assign(ECFIF_buffer_protocolo, static_cast<std::size_t>(tam_resposta()));
  return r;
}

char drm_status_em(int pos) {
  return pos >= 0 && static_cast<std::size_t>(pos) < g.ultimo_status.size() ? g.ultimo_status[pos] : '\0';
}

int drm_papel_acabou() {
  const char c = drm_status_em(4);
  const char* fim = drm_papel != 0 ? "1235679AB" : "13579B";
  return c != '\0' && std::strchr(fim, c) != nullptr ? 1 : 0;
}

int drm_vers_sup_140 = -1;

int vers_sup_140() {
  int& conhecido = drm_vers_sup_140;
  if (conhecido >= 0) return conhecido;
  const int modelo = FPDARUMA1_modelo_ecf;
  // Not identified yet: no answer to keep.
  if (modelo == 0) return 0;
  if (modelo > 7) {
    conhecido = 0;
  } else if (modelo >= 3) {
    conhecido = 1;
  } else {
    if (executa_leitura("083") != 0) return 0;
    conhecido = FPDARUMA1_le_bcd2(5) < 0x02 && FPDARUMA1_le_bcd2(7) < 0x05 ? 0 : 1;
  }
  loga(kLog1, "vers_sup_140=%d.", conhecido);
  return conhecido;
}

int drm_executa_blocos(int tipo, int comando, const char* argumentos, int bloco, const char* caminho,
                       int (*progresso)(const char*), const char* rotulo) {
  g.numero_bloco = bloco;
  g.arquivo_blocos = caminho != nullptr ? caminho : "";
  g.progresso = progresso;
  g.rotulo = rotulo != nullptr ? rotulo : "MFD";
  if (progresso != nullptr) progresso(g.rotulo.c_str());
  int r;
  {
    Envelope envelope;
    r = prepara_e_executa(tipo, comando, argumentos);
  }
  g.numero_bloco = 0;
  g.arquivo_blocos.clear();
  g.progresso = nullptr;
  g.rotulo = "MFD";
  return r;
}

int drm_grava_coo_inicial(int incremento) { return ecfaux::ecfaux_grava_coo_inicial(incremento); }

// Register 026 is the COO in its 6 digits; an answer of another length is
// another register or a garbled one, its first 6 characters no COO, and a
// blank in it no digit.
int le_coo(char* coo, std::size_t tamanho) {
  int r = executa_leitura("026");
  if (r != 0) return r;
  if (tam_texto() - kPosValor != 6) return FPDARUMA1_RESPOSTA_CURTA;
  std::string t = trecho(kPosValor, 6);
  if (!yv::digits_only(t)) return FPDARUMA1_RESPOSTA_CURTA;
  if (coo != nullptr && tamanho > 0) {
    std::size_t n = t.size() < tamanho - 1 ? t.size() : tamanho - 1;
    std::memcpy(coo, t.data(), n);
    coo[n] = '\0';
  }
  return 0;
}

}  // namespace daruma1

using namespace daruma1;

int FPDARUMA1_exec_argum_(int tipo, int comando, const char* argumentos) {
  return yv::guard(static_cast<int>(FPDARUMA1_SEM_MEMORIA), [&] {
    Envelope envelope;
    return prepara_e_executa(tipo, comando, argumentos);
  });
}

int FPDARUMA1_exec_argum(int tipo, int comando, const char* argumentos) {
  return FPDARUMA1_exec_argum_(tipo, comando, argumentos);
}

int ECFIF_repete(void) {
  return yv::guard(static_cast<int>(FPDARUMA1_SEM_MEMORIA), [] {
    Envelope envelope;
    if (drm_o_que_repetir != 0) {
      for (const auto& r : kRepeticoes)
        if (r.codigo == drm_o_que_repetir) return r.operacao();
      return static_cast<int>(ECFIF_NAO_SUPORTADO);
    }
    if (g.tam_quadro == 0) return static_cast<int>(FPDARUMA1_SEM_MEMORIA);
    return drm_executa();
  });
}

int ECFIF_envelope_suportado(void) { return 1; }

void ECFIF_libera_memoria(void) { yv::guard_void(libera_buffers); }

unsigned char FPDARUMA1_le_bcd2(int pos) {
  const auto* b = reinterpret_cast<const unsigned char*>(ECFIF_buffer_protocolo);
  if (b == nullptr || pos < 0 || pos + 1 >= FPDARUMA1_TAM_RESPOSTA) return 0;
  return static_cast<unsigned char>(((b[pos] << 4) & 0xFF) + (b[pos + 1] & 0x0F));
}

int ECFIF_ajusta_carac(int caracter) { return Y8859_filtra_carac(caracter); }

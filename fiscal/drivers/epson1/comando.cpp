// The Epson command layer: one exchange per command (port set-up, send, wait
// for the final answer), the decoding of the answer into the reply buffer,
// the automatic LMFC treatment, the return-code mapping and ECFIF_repete.
#include <cstring>

#include "alloc.h"
#include "epson1_interno.hpp"
#include "fpshared.h"
#include "rtclock.h"
#include "serport.h"
#include "yv_boundary.hpp"

extern "C" {
unsigned char* ECFIF_buffer_protocolo = nullptr;
int32_t ECFIF_tam_resposta_ecf = 0;
unsigned char ECFIF_retornado[FPEPSON1_TAM_RETORNADO] = {};
int32_t ECFIF_maxtam_resposta = 300;
int32_t ECFIF_tam_retorno = 0;
int32_t ECFIF_ultimo_comando = 0;
int32_t FPEPSON1_ultima_falha = 0;
uint8_t FPEPSON1_porta_configurada = 0;
}

namespace epson1 {

int epson_o_que_repetir = 0;

namespace {

constexpr int kPrazoResposta = 3;
// A drain ends once the line has been quiet this long (ms), or after the
// limit (s), so that a line that never falls quiet does not hold the POS.
constexpr int kSilencioDreno = 200;
constexpr int kLimiteDreno = 3;
constexpr int kFalhaCodigo = 0x0302;
constexpr int kCamposStatus = 5;

int32_t g_tam_buffer = 0;
char epson_status_fiscal[3] = "00";
bool g_lmfc_rodando = false;

// An operation that ECFIF_repete runs again, by its repeat code. Each group
// of operations adds its rows; a code without a row resends the last frame.
struct Repeticao {
  int codigo;
  int (*operacao)();
};
int repete_c85() { return ECFIF_c85_abrir_relatorio(static_cast<int>(bloco.tipo_relatorio)); }
int repete_inicia_cnf() { return ECFIF_inicia_cnf(bloco.indice_cnf); }
int repete_item() { return epson_registra_item_salvo(0); }
int repete_item_3casas() { return epson_registra_item_salvo(1); }
constexpr Repeticao kRepeticoes[] = {
    {1, ECFIF_abre},           {2, ECFIF_abre_com_relat},
    {3, ECFIF_abre_gaveta},    {4, repete_c85},
    {5, ECFIF_canc_anterior},  {6, ECFIF_canc_cupom},
    {7, ECFIF_cnf_vinculado},  {8, ECFIF_fim_cnf},
    {9, ECFIF_fim_cnf_vinc},   {10, ECFIF_fim_relat},
    {11, ECFIF_fim_venda},     {12, epson_pagamento_salvo},
    {13, repete_inicia_cnf},   {14, ECFIF_inicio_venda},
    {15, ECFIF_leitura_x},     {16, ECFIF_leitura_x_com_relat},
    {17, epson_registra_em_cnf_salvo}, {18, repete_item},
    {19, repete_item_3casas},  {20, ECFIF_reducao_z},
    {21, ECFIF_reducao_z_com_relat}, {22, ECFIF_le_fabricacao},
    {23, ECFIF_le_relogio},
};

int (*operacao_repetida(int codigo))() {
  for (const auto& r : kRepeticoes)
    if (r.codigo == codigo) return r.operacao;
  return nullptr;
}

int porta() { return ECFIF_porta_serial; }

// Closes the POS envelope of a command on every way out.
struct Envelope {
  Envelope() { ECFIF_envelope_inicia(); }
  ~Envelope() { ECFIF_envelope_termina(); }
  Envelope(const Envelope&) = delete;
  Envelope& operator=(const Envelope&) = delete;
};

// Takes off the line what is still there of an earlier exchange: the rest
// of a frame refused as too long, or answers the printer sends late. Emptying
// the serial library's ring leaves what the line still holds. Waits for
// `silencio_ms` of quiet (0: only what has already arrived).
void descarta_recepcao(int silencio_ms) {
  const int64_t limite = agora() + kLimiteDreno;
  RTCLOCK_1mstimer quieto;
  RTCLOCK_1mstimer_inicia(&quieto, silencio_ms);
  int descartados = 0;
  for (;;) {
    SERPORT_escalador();
    const bool veio = nSERIALleRX(porta()) >= 0;
    if (agora() > limite) break;
    if (veio) {
      ++descartados;
      RTCLOCK_1mstimer_inicia(&quieto, silencio_ms);
      continue;
    }
    if (silencio_ms <= 0 || RTCLOCK_1mstimer_estourou(&quieto) != 0) break;
    FPSHARED_escalador();
    pausa();
  }
  if (descartados > 0) loga(kLogErro, "Rx:descartados(%db).", descartados);
}

void epson_configura_porta() {
  if (FPEPSON1_porta_configurada != 0) return;
  if (opcoes.veloc == 38400) ECFIF_veloc_serial = 9;
  quadro_serial::ecfaux_configura_serial();
}

bool epson_garante_buffer(int tamanho) {
  if (ECFIF_buffer_protocolo != nullptr && g_tam_buffer >= tamanho) return true;
  YALLOC_libera(reinterpret_cast<void**>(&ECFIF_buffer_protocolo));
  g_tam_buffer = 0;
  if (YALLOC_alocou(reinterpret_cast<void**>(&ECFIF_buffer_protocolo), static_cast<std::size_t>(tamanho)) == 0)
    return false;
  g_tam_buffer = tamanho;
  return true;
}

// Appends to the reply buffer, always leaving room for the NUL that follows
// the decoded answer.
bool acrescenta(const void* dados, int n) {
  if (n < 0 || ECFIF_tam_resposta_ecf + n > g_tam_buffer - 1) return false;
  if (n > 0) std::memcpy(ECFIF_buffer_protocolo + ECFIF_tam_resposta_ecf, dados, static_cast<std::size_t>(n));
  ECFIF_tam_resposta_ecf += n;
  return true;
}

bool epson_formata_campo(const char* campo, int n, int largura, char alinhamento) {
  if (largura < 1) return true;
  if (ECFIF_tam_resposta_ecf + largura > g_tam_buffer - 1) return false;
  unsigned char* d = ECFIF_buffer_protocolo + ECFIF_tam_resposta_ecf;
  if (n == largura) {
    std::memcpy(d, campo, static_cast<std::size_t>(n));
  } else if (alinhamento == 'z') {
    int usados = n < largura ? n : largura;
    std::memset(d, '0', static_cast<std::size_t>(largura - usados));
    std::memcpy(d + largura - usados, campo, static_cast<std::size_t>(usados));
  } else {
    // printf's "%-*.*s" and "%*.*s": the text ends at its first NUL.
    int usados = static_cast<int>(strnlen(campo, static_cast<std::size_t>(n < largura ? n : largura)));
    std::memset(d, ' ', static_cast<std::size_t>(largura));
    std::memcpy(alinhamento == 'L' ? d : d + largura - usados, campo, static_cast<std::size_t>(usados));
  }
  ECFIF_tam_resposta_ecf += largura;
  return true;
}

// Field n of the answer into the scratch block; false when it cannot be read.
char g_campo[kTamRecepcao + 1];
bool le_campo(int n, int* tamanho) { return GetF(g_campo, sizeof g_campo, tamanho, n) == 0; }

int falha_decodificando() {
  ECFIF_tam_resposta_ecf = 0;
  return FPEPSON1_ERRO_PROTOCOLO;
}

// A number field ('z') left empty would be zero-filled into a 0, and one past
// its width cut into another number: neither is the value the field holds.
// The answer is whole but not understood, which a new try does not change.
bool sem_numero(int n, int largura, char alinhamento) { return alinhamento == 'z' && (n == 0 || n > largura); }

int falha_numero() {
  ECFIF_tam_resposta_ecf = 0;
  return ECFIF_RESPOSTA_CURTA;
}

// 0x0542: groups of three fields, 2L 4z 13z.
int epson_le_registros_0542(int proprios) {
  if (proprios < 1 || proprios > 54 || proprios % 3 != 0) return falha_decodificando();
  static constexpr FormatoCampo kGrupo[3] = {{2, 'L'}, {4, 'z'}, {13, 'z'}};
  for (int i = 0; i < proprios; ++i) {
    int n = 0;
    if (!le_campo(kCamposStatus + 1 + i, &n)) return falha_decodificando();
    const FormatoCampo& f = kGrupo[i % 3];
    if (sem_numero(n, f.largura, f.alinhamento)) return falha_numero();
    if (!epson_formata_campo(g_campo, n, f.largura, f.alinhamento)) return falha_decodificando();
  }
  return 0;
}

// 0x0940 and 0x0942: a 1-byte field, a 4-digit length N and the data block.
int epson_le_bloco_0940(int proprios) {
  if (proprios != 3) return falha_decodificando();
  int n = 0;
  if (!le_campo(6, &n) || n != 1 || !acrescenta(g_campo, 1)) return falha_decodificando();
  if (!le_campo(7, &n)) return falha_decodificando();
  if (sem_numero(n, 4, 'z')) return falha_numero();
  if (!epson_formata_campo(g_campo, n, 4, 'z')) return falha_decodificando();
  int declarado = 0;
  for (int i = ECFIF_tam_resposta_ecf - 4; i < ECFIF_tam_resposta_ecf; ++i) {
    unsigned char c = ECFIF_buffer_protocolo[i];
    if (c < '0' || c > '9') return falha_numero();
    declarado = declarado * 10 + (c - '0');
  }
  if (!le_campo(8, &n)) return falha_decodificando();
  // Data short of its length, or past it, is not the block the printer
  // declared: handed over, a download would be taken whole with bytes
  // missing or not its own.
  if (n != declarado) return falha_numero();
  // The block goes in as it came, so its own length must fit as well.
  if (declarado + ECFIF_tam_resposta_ecf > g_tam_buffer || !acrescenta(g_campo, n)) return falha_decodificando();
  return 0;
}

int epson_le_formatado(const FormatoResposta& f, int proprios) {
  if (proprios < f.minimo) return falha_decodificando();
  for (int i = 0; i < proprios && i < kCamposFormato; ++i) {
    const FormatoCampo& c = f.campos[i];
    if (c.largura == 0) continue;
    int n = 0;
    if (!le_campo(kCamposStatus + 1 + i, &n)) return falha_decodificando();
    if (sem_numero(n, c.largura, c.alinhamento)) return falha_numero();
    if (!epson_formata_campo(g_campo, n, c.largura, c.alinhamento)) return falha_decodificando();
  }
  return 0;
}

int epson_le_como_veio(int proprios) {
  for (int i = 0; i < proprios; ++i) {
    int n = 0;
    if (!le_campo(kCamposStatus + 1 + i, &n) || !acrescenta(g_campo, n)) return falha_decodificando();
  }
  return 0;
}

void copia_para_retornado() {
  int n = ECFIF_tam_resposta_ecf;
  // ECFIF_maxtam_resposta is the POS's to change; ECFIF_retornado does not grow with it.
  if (n > ECFIF_maxtam_resposta || n > FPEPSON1_TAM_RETORNADO - 1) return;
  std::memcpy(ECFIF_retornado, ECFIF_buffer_protocolo, static_cast<std::size_t>(n));
  ECFIF_retornado[n] = 0;
  ECFIF_tam_retorno = n;
}

void epson_tratamento_lmfc() {
  if (opcoes.tratamento_lmfc == 0 || g_lmfc_rodando) return;
  loga(kLogEntrada, "Tratamento LMFC automatica: inicia...");
  if ((static_cast<unsigned char>(epson_status_fiscal[1]) & 0x80) == 0) {
    g_lmfc_rodando = true;
    static unsigned char salvo[kTamRecepcao + 1];  // no reply buffer is larger
    int comando = ECFIF_ultimo_comando;
    int n = ECFIF_tam_resposta_ecf;
    std::memcpy(salvo, ECFIF_buffer_protocolo, static_cast<std::size_t>(n));
    if (epson_inicia_comando(0x0511, 0) == 0 && epson_executa(0x0511) == 0 && ECFIF_tam_resposta_ecf > 6 &&
        ECFIF_buffer_protocolo[6] == 'S') {
      if (epson_inicia_comando(0x090E, 2) == 0 && epson_campo_texto("000000", 6) == 0) epson_executa(0x090E);
      if (epson_inicia_comando(0x090E, 0) == 0 && epson_campo_texto("000000", 6) == 0) epson_executa(0x090E);
    }
    ECFIF_ultimo_comando = comando;
    ECFIF_tam_retorno = 0;
    // A buffer that could not grow for the LMFC commands is gone: nothing to restore into.
    if (ECFIF_buffer_protocolo != nullptr && g_tam_buffer > n) {
      std::memcpy(ECFIF_buffer_protocolo, salvo, static_cast<std::size_t>(n));
      ECFIF_buffer_protocolo[n] = 0;
      ECFIF_tam_resposta_ecf = n;
      copia_para_retornado();
    } else {
      ECFIF_tam_resposta_ecf = 0;
    }
    g_lmfc_rodando = false;
  }
  loga(kLogEntrada, "Tratamento LMFC automatica: encerra.");
}

int epson_finaliza_resposta() {
  ECFIF_buffer_protocolo[ECFIF_tam_resposta_ecf] = 0;
  copia_para_retornado();
  epson_tratamento_lmfc();
  return 0;
}

int epson_recebe_resposta(int comando) {
  epson_configura_porta();
  epson_define_prazo(kPrazoResposta);
  int janelas = 0;
  int bytes = 0;
  int situacao;
  for (;;) {
    SERPORT_escalador();
    int erro = nSERIALerro(porta(), 1);
    if ((erro & 1) != 0) loga(kLogErro, "[paridade x%02X]", erro);
    if ((erro & 2) != 0) loga(kLogErro, "[overrun x%02X]", erro);
    if ((erro & 4) != 0) loga(kLogErro, "[framing x%02X]", erro);
    int b = nSERIALleRX(porta());
    if (b >= 0) {
      epson_recebe_byte(b);
      ++bytes;
    }
    situacao = epson_situacao_quadro();
    if (situacao == kTempoDeclarado) {
      loga(kLogErro, "Rx:timeout(%d,%db).", janelas, bytes);
      return FPEPSON1_TEMPO_ESGOTADO;
    }
    if (situacao != kEmCurso) break;
    if (epson_prazo_passou()) {
      ++janelas;
      if (janelas == 1) {
        epson_define_prazo(kPrazoResposta);
      } else {
        epson_limpa_prazo();
        epson_declara_timeout();
        loga(kLogErro, "Rx:timeout2(%d,%db).", janelas, bytes);
      }
      continue;
    }
    FPSHARED_escalador();
    if (b < 0) pausa();
  }
  if (situacao == kErroProtocolo) {
    loga(kLogErro, "Rx:falha(%d,%db).", janelas, bytes);
    // Whatever broke the exchange, what still comes belongs to it, not to the next command.
    descarta_recepcao(kSilencioDreno);
    return FPEPSON1_ERRO_PROTOCOLO;
  }
  epson_limpa_prazo();
  int campos = epson_conta_campos();
  epson_loga_campos();
  if (campos < kCamposStatus) return FPEPSON1_ERRO_PROTOCOLO;

  int n = 0;
  if (GetF(epson_status_fiscal, sizeof epson_status_fiscal, &n, 2) != 0 || n != 2)
    std::memcpy(epson_status_fiscal, "00", 3);
  for (int i = 1; i <= kCamposStatus; ++i) {
    if (!le_campo(i, &n) || (n != 0 && n != 2) || !acrescenta(g_campo, n)) return falha_decodificando();
  }
  int proprios = campos - kCamposStatus;
  int r = 0;
  if (comando == 0x090E || comando == 0x0910 || proprios == 0) {
    r = 0;  // the operation reads these fields itself
  } else if (comando == 0x0542) {
    r = epson_le_registros_0542(proprios);
  } else if (comando == 0x0940 || comando == 0x0942) {
    r = epson_le_bloco_0940(proprios);
  } else if (const FormatoResposta* f = epson_formato_resposta(static_cast<uint32_t>(comando))) {
    r = epson_le_formatado(*f, proprios);
  } else {
    r = epson_le_como_veio(proprios);
  }
  if (r != 0) return r;
  return epson_finaliza_resposta();
}

bool epson_papel_acabou(unsigned char status_baixo) {
  return (status_baixo & (opcoes.papel != 0 ? 0x0F : 0x0A)) != 0;
}

int epson_mapeia_erro() {
  const unsigned char* b = ECFIF_buffer_protocolo;
  if (b == nullptr) return FPEPSON1_SEM_MEMORIA;
  // Without its three status fields the answer holds no return code.
  if (ECFIF_tam_resposta_ecf < 6) return FPEPSON1_ERRO_PROTOCOLO;
  int codigo = (b[4] << 8) + b[5];
  if (codigo == 0) return FPEPSON1_OK;
  FPEPSON1_ultima_falha = codigo;
  if (codigo == kFalhaCodigo) {
    int r;
    if ((b[0] & 0x20) != 0)
      r = FPEPSON1_NAO_PRONTA;
    else if (epson_papel_acabou(b[1]))
      r = FPEPSON1_SEM_PAPEL;
    else if ((b[0] & 0x40) != 0)
      r = FPEPSON1_FALHA_IMPRESSORA;
    else
      r = FPEPSON1_NAO_PRONTA;
    loga(kLogErro, "0x%04X=>%d!", codigo, r);
    return r;
  }
  int r = FPEPSON1_CODIGO_DESCONHECIDO;
  epson_resultado_do_erro(static_cast<uint16_t>(codigo), &r);
  loga(kLogErro, "0x%04X=>%d.", codigo, r);
  return r;
}

// The body of the exec entries whose fields are already built.
int exec_sem_log(int comando) {
  Envelope envelope;
  return epson_executa(comando);
}

int exec_argum(int comando, int extensao) {
  int r = epson_inicia_comando(static_cast<unsigned>(comando), static_cast<unsigned>(extensao)) != 0
              ? FPEPSON1_ERRO_CAMPOS
              : exec_sem_log(comando);
  if (extensao != 0)
    loga(kLogErro, "%04X-%04X#=%d.", comando & 0xFFFF, extensao & 0xFFFF, r);
  else
    loga(kLogErro, "%04X#=%d.", comando & 0xFFFF, r);
  return r;
}

// Frees the reply buffer when the library is unloaded: the allocation
// registry outlives a driver the POS closes.
struct Descarga {
  ~Descarga() { YALLOC_libera(reinterpret_cast<void**>(&ECFIF_buffer_protocolo)); }
} g_descarga;

}  // namespace

int epson_executa(int comando) {
  int tamanho = epson_buffer_necessario(static_cast<uint32_t>(comando));
  if (!epson_garante_buffer(tamanho)) {
    loga(kLogEntrada, "Mem:r%d.", tamanho);
    return FPEPSON1_SEM_MEMORIA;
  }
  ECFIF_ultimo_comando = comando;
  return executa_comando(0);
}

int executa_comando(int reenvio) {
  if (ECFIF_buffer_protocolo == nullptr) {
    loga(kLogEntrada, "Mem:r=%d.", FPEPSON1_SEM_MEMORIA);
    return FPEPSON1_SEM_MEMORIA;
  }
  epson_configura_porta();
  ECFIF_tam_retorno = 0;
  ECFIF_tam_resposta_ecf = 0;
  nSERIALiniciaRX(porta());
  descarta_recepcao(0);
  int r;
  const char* nome;
  if (reenvio != 0) {
    loga(kLogEntrada, "executa_comando(%d)...", reenvio);
    r = ReenviaComando();
    nome = "ReenviaComando";
  } else {
    r = EnviaComando();
    nome = "EnviaComando";
  }
  r = r == 0 ? 0 : (r == 2 ? FPEPSON1_TEMPO_ESGOTADO : FPEPSON1_ERRO_PROTOCOLO);
  loga(kLogEntrada, "%s()=%d[x%04x].", nome, r, static_cast<unsigned>(FPEPSON1_ultima_falha));
  if (r != 0) return r;
  r = epson_recebe_resposta(ECFIF_ultimo_comando);
  if (r != 0) return r;
  return epson_mapeia_erro();
}

bool epson_sem_papel(unsigned char status_baixo) { return epson_papel_acabou(status_baixo); }

}  // namespace epson1

using namespace epson1;

// What an export answers if anything inside throws (an allocation of the C++ library).
constexpr int kSemMemoria = FPEPSON1_SEM_MEMORIA;

int FPEPSON1_exec_(int comando) {
  return yv::guard(kSemMemoria, [&] { return exec_sem_log(comando); });
}

int FPEPSON1_exec(int comando) {
  return yv::guard(kSemMemoria, [&] {
    int r = exec_sem_log(comando);
    loga(kLogErro, "%04X#=%d.", comando & 0xFFFF, r);
    return r;
  });
}

int FPEPSON1_exec_argum(int comando, int extensao) {
  return yv::guard(kSemMemoria, [&] { return exec_argum(comando, extensao); });
}

int FPEPSON1_exec_argum_(int comando, int extensao) {
  return yv::guard(kSemMemoria, [&] { return exec_argum(comando, extensao); });
}

int FPEPSON1_exec_aux_(int comando, int) { return FPEPSON1_exec_(comando); }

uint8_t FPEPSON1_le_bcd2(int i) {
  if (ECFIF_buffer_protocolo == nullptr || i < 0 || i + 1 >= g_tam_buffer) return 0;
  const unsigned char* b = ECFIF_buffer_protocolo;
  return static_cast<uint8_t>(((b[i] << 4) & 0xFF) | (b[i + 1] & 0x0F));
}

int ECFIF_repete(void) {
  return yv::guard(kSemMemoria, [] {
    if (auto operacao = operacao_repetida(epson_o_que_repetir)) return operacao();
    Envelope envelope;
    return executa_comando(1);
  });
}

int ECFIF_envelope_suportado(void) { return 1; }

void ECFIF_libera_memoria(void) {
  YALLOC_libera(reinterpret_cast<void**>(&ECFIF_buffer_protocolo));
  g_tam_buffer = 0;
}

void ECFIF_fim_protocolo(void) { ECFIF_libera_memoria(); }

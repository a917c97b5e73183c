// The Bematech command layer: each command number classified (reply size,
// data before the status, raw arguments, long replies and their capture,
// extended two-byte codes), the pending text flushed before a command that
// prints, the command logged and run inside the POS envelope; the repeat
// entry, the end of the protocol and the printer's payment-form names.
#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "bmtc_interno.hpp"
#include "serport.h"
#include "yv_boundary.hpp"

extern "C" {
int32_t ECFBMTCAUX_o_que_repetir = 0;
char* ECFBMTC_formas_pagto = nullptr;
uint8_t ECFBMTC_carregou_fpag = 0;
}

namespace bmtc {
namespace {

constexpr int kLeituraMf = 8, kLeVariavel = 35;
constexpr int kPosicaoModoMf = 12;  // the 13th argument byte of command 8
constexpr int kTamTabelaFormas = ECFBMTC_MAX_FORMAS * ECFBMTC_TAM_FORMA;
constexpr int kTamNome = ECFBMTC_TAM_FORMA - 1;
constexpr int kTamVariavelDesconhecida = 3;

// What the layer knows of a command, by the number its callers give.
struct Classe {
  int comando;
  int tamanho;       // reply data bytes
  uint8_t flags;     // besides kRetorna
  bool sem_descarga; // prints nothing: the pending text may wait
};
constexpr Classe kClasses[] = {
    {0, 0, 0, true},
    {8, 1925, kLonga | kCapturaMf, false},
    {19, 0, 0, true},
    {22, 0, kArgsCrus, false},
    {23, 1, kDadosAntes, true},
    {26, 33, kDadosAntes, true},
    {27, 219, kDadosAntes, true},
    {29, 7, kDadosAntes, true},
    {30, 3, kDadosAntes, true},
    {32, 0, kArgsCrus, false},
    {34, 0, 0, true},
    {35, 0, kDadosAntes | kArgsCrus, true},
    {39, 0, kArgsCrus, false},
    {57, 0, kArgsCrus, false},
    {60, 0, kArgsCrus, false},
    {61, 0, kArgsCrus, false},
    {69, 1925, kLonga | kCapturaLx, false},
    {71, 2, kDadosAntes, true},
    {76, 39, kDadosAntes, true},
    {87, 436, kDadosAntes, true},
    {88, 621, kDadosAntes, true},
    {167, 0, kArgsCrus, false},
    {6254, 2, 0, false},
    {6255, 308, 0, false},
    {6260, 0, kArgsCrus, false},
    {6264, 0, kArgsCrus, false},
    {6273, 0, kArgsCrus, false},
    {6287, 0, kArgsCrus, false},
};

const Classe* classe(int comando) {
  for (const auto& c : kClasses)
    if (c.comando == comando) return &c;
  return nullptr;
}

// The reply size of each printer variable (command 35); -1: not listed.
struct TamanhoVariavel {
  uint8_t variavel;
  int16_t tamanho;
};
constexpr TamanhoVariavel kVariaveis[] = {
    {0, 15},   {1, 2},    {2, 33},   {3, 9},    {4, 7},   {5, 7},   {6, 3},   {7, 3},   {8, 2},   {9, 2},
    {10, 2},   {11, 2},   {12, 2},   {13, 186}, {14, 2},  {15, 2},  {16, 2},  {17, 1},  {18, 2},  {19, 2},
    {20, 1},   {21, 1},   {22, 7},   {23, 6},   {24, 9},  {25, 171}, {26, 6}, {27, 3},  {28, 1},  {29, 2},
    {30, 7},   {31, 3},   {32, 1925}, {33, 1550}, {34, 600}, {40, 20}, {41, 3}, {42, 20}, {43, 20}, {44, 20},
    {45, 2},   {46, 2},   {47, 60},  {48, 570}, {49, 620}, {50, 780}, {51, 570}, {52, 2}, {53, 2},  {54, 3},
    {55, 3},   {56, 3},   {57, 2},   {58, 20},  {59, 2},  {60, 42}, {61, 6},  {62, 10}, {63, 10}, {64, 6},
    {65, 1},   {66, 7},   {67, 3},   {68, 9},   {70, 2},  {71, 2},  {72, 6},  {73, 18}, {74, 1},  {75, 1},
    {253, 3},
};

int tamanho_variavel(unsigned variavel) {
  for (const auto& v : kVariaveis)
    if (v.variavel == variavel) return v.tamanho;
  return -1;
}

// The extended commands given as 62nn go out as the bytes 62 and nn.
constexpr int kEstendidos[] = {6248, 6249, 6250, 6251, 6252, 6254, 6255, 6260, 6264, 6273, 6287};

int traduz(int comando) {
  for (int e : kEstendidos)
    if (e == comando) return 62 * 256 + (comando - 6200);
  return comando;
}

// An operation that ECFIF_repete runs again, by its repeat code. Each group
// of operations adds its rows; a code without a row resends the last frame.
struct Repeticao {
  int codigo;
  int (*operacao)();
};
constexpr Repeticao kRepeticoes[] = {
    {1, ECFIF_abre_com_relat},
    {2, ECFIF_le_relogio},
    {3, ECFIF_le_fabricacao},
    {4, ECFIF_fim_cnf},
    {5, ECFIF_fim_cnf_vinc},
    {6, ECFIF_fim_relat},
    {7, ECFIF_fim_venda},
    {8, [] { return ECFIF_inicia_cnf(BMTCLOCAL_d.cnf_operacao); }},
    {9, ECFIF_cnf_vinculado},
    {10, ECFIF_inicio_venda},
    {11, ECFIF_leitura_x_com_relat},
    {12, ECFIF_reducao_z},
    {13, [] { return ECFIF_imprime_total(nullptr); }},
};

// Closes the POS envelope of a command on every way out.
struct Envelope {
  Envelope() { ECFIF_envelope_inicia(); }
  ~Envelope() { ECFIF_envelope_termina(); }
  Envelope(const Envelope&) = delete;
  Envelope& operator=(const Envelope&) = delete;
};

void loga_resultado(const char* etiqueta, int r) {
  if (!log_ligado(kLogResultado)) return;
  char tag[40];
  if (ECFBMTCAUX_status_execucao != 0)
    std::snprintf(tag, sizeof tag, "%s{%u}", etiqueta, static_cast<unsigned>(ECFBMTCAUX_status_execucao));
  else
    std::snprintf(tag, sizeof tag, "%s", etiqueta);
  const unsigned char* b = ECFIF_buffer_protocolo;
  const int n = b != nullptr ? ECFIF_tam_resposta_ecf : 0;
  if (r != 0) {
    loga(kLogResultado, "%s#%d.", tag, r);
  } else if (n == 3 && b[0] == kAck && b[1] == 0 && b[2] == 0) {
    loga(kLogResultado, "%s!", tag);
  } else if (n > 0) {
    std::strncat(tag, "<", sizeof tag - std::strlen(tag) - 1);
    despeja(kLogResultado, tag, b, n);
  } else {
    loga(kLogResultado, "%s.", tag);
  }
}

int exec_argum(int comando, const unsigned char* argumentos, int tamanho) {
  const Classe* c = classe(comando);
  if (c == nullptr || !c->sem_descarga) BMTCLOCAL_imprime_buffer();
  char etiqueta[24];
  std::snprintf(etiqueta, sizeof etiqueta, "%c%d", framing_fs() ? 'B' : 'b', comando);
  if (argumentos != nullptr && tamanho > 0) despeja(kLogResultado, etiqueta, argumentos, tamanho);
  else loga(kLogResultado, "%s", etiqueta);
  if (comando < 0) return ECFBMTC_NAO_SUPORTADO;
  uint8_t flags = kRetorna;
  int tam_resposta = 0;
  if (c != nullptr) {
    flags |= c->flags;
    tam_resposta = c->tamanho;
  }
  const bool tem_argumentos = argumentos != nullptr && tamanho > 0;
  if (comando == kLeituraMf) {
    if (!tem_argumentos) return ECFBMTC_ERRO_ARGUMENTO;
    // Only a reading returned over the line streams, complete ('R') or
    // simplified ('r'); a printed one answers its status.
    if (tamanho <= kPosicaoModoMf || (argumentos[kPosicaoModoMf] != 'R' && argumentos[kPosicaoModoMf] != 'r')) {
      tam_resposta = 0;
      flags &= static_cast<uint8_t>(~(kLonga | kCapturaMf));
    }
  } else if (comando == kLeVariavel) {
    if (!tem_argumentos) return ECFBMTC_ERRO_ARGUMENTO;
    tam_resposta = tamanho_variavel(argumentos[0]);
    if (tam_resposta < 0) {
      tam_resposta = kTamVariavelDesconhecida;
      flags &= static_cast<uint8_t>(~kDadosAntes);
      loga(kLogResultado, "35(%u),fim tab(tamresp=%d).", argumentos[0], tam_resposta);
    }
  }
  int r = ECFBMTC_executa(traduz(comando), argumentos, tamanho, tam_resposta, flags);
  loga_resultado(etiqueta, r);
  return r;
}

}  // namespace

char* forma_pagto(int i) { return ECFBMTC_formas_pagto + static_cast<std::ptrdiff_t>(i) * ECFBMTC_TAM_FORMA; }

int nome_da_forma(int indice, const char** nome) {
  // The table lives in this process only: after a restart of the POS, or
  // once the protocol has ended, a voucher restored from the block still
  // names its form by number, and the name must come from the printer again.
  const int r = ECFBMTC_carrega_formas_pagto();
  if (r != 0) return r;
  if (indice < 1 || indice > numero_de_formas() || forma_pagto(indice - 1)[0] == '\0') return ECFBMTC_FORA_DA_TABELA;
  *nome = forma_pagto(indice - 1);
  return 0;
}

}  // namespace bmtc

using namespace bmtc;

int ECFBMTC_exec_argum_(int comando, const void* argumentos, int tamanho) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO),
                   [&] { return exec_argum(comando, static_cast<const unsigned char*>(argumentos), tamanho); });
}

int ECFBMTC_exec_argum(int comando, const void* argumentos, int tamanho) {
  return ECFBMTC_exec_argum_(comando, argumentos, tamanho);
}

int ECFBMTC_exec(int comando) { return ECFBMTC_exec_argum(comando, nullptr, 0); }

int ECFBMTC_executa_(int comando, const void* argumentos, int tamanho, int tam_resposta, unsigned char flags) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), [&] {
    Envelope envelope;
    return bmtc_prepara_comando(comando, static_cast<const unsigned char*>(argumentos), tamanho, tam_resposta, flags);
  });
}

int ECFBMTC_executa(int comando, const void* argumentos, int tamanho, int tam_resposta, int flags) {
  return ECFBMTC_executa_(comando, argumentos, tamanho, tam_resposta, static_cast<unsigned char>(flags & 0xFF));
}

uint8_t ECFBMTC_le_bcd2(int i) {
  const unsigned char* b = ECFIF_buffer_protocolo;
  if (b == nullptr || i < 0 || i + 1 >= ECFIF_tam_resposta_ecf) return 0;
  return static_cast<uint8_t>(((b[i] & 0x0F) << 4) | (b[i + 1] & 0x0F));
}

int ECFIF_repete(void) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), [] {
    for (const auto& r : kRepeticoes)
      if (r.codigo == ECFBMTCAUX_o_que_repetir) return r.operacao();
    Envelope envelope;
    return bmtc_envia_comando_salvo();
  });
}

int ECFIF_envelope_suportado(void) { return 1; }

void ECFIF_libera_memoria(void) { bmtc_libera_buffers(); }

void ECFIF_fim_protocolo(void) {
  yv::guard_void([] {
    loga(kLogEntrada, "fim_protocolo()");
    nSERIALencerra(ECFIF_porta_serial);
    porta_configurada = 0;
    bmtc_libera_buffers();
  });
}

int ECFBMTC_carrega_formas_pagto(void) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), [] {
    if (ECFBMTC_formas_pagto == nullptr) {
      if (YALLOC_alocou(reinterpret_cast<void**>(&ECFBMTC_formas_pagto), kTamTabelaFormas) == 0)
        return static_cast<int>(ECFBMTC_SEM_MEMORIA);
      ECFBMTC_carregou_fpag = 0;
    }
    if (ECFBMTC_carregou_fpag != 0) return 0;
    const bool mfd = protocolo_mfd();
    int r = ECFBMTC_le_parametro(mfd ? 49 : 32);
    if (r != 0) return r;
    const int quantas = mfd ? 20 : 50;
    const int inicio = mfd ? 0 : 1;
    const unsigned char* d = dados();
    const int n = tam_dados();
    for (int i = 0; i < quantas; ++i) {
      char* e = forma_pagto(i);
      const int pos = inicio + kTamNome * i;
      std::memset(e, 0, ECFBMTC_TAM_FORMA);
      if (pos >= n || d[pos] == 0) continue;
      int k = 0;
      for (; k < kTamNome && pos + k < n && d[pos + k] != 0; ++k) e[k] = static_cast<char>(d[pos + k]);
      std::memset(e + k, ' ', static_cast<std::size_t>(kTamNome - k));
    }
    ECFBMTC_carregou_fpag = 1;
    return 0;
  });
}

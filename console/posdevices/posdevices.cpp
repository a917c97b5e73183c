// The device hub's frame: keyboard start-up by type, start options, the scheduler step of the vendor keyboards, the key glue, the key lock, the binding of the makers' libraries, the millisecond wait and the log channel.
#include "posdevices.h"

#include <time.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>

#include "beep.h"
#include "conkbd.h"
#include "conwin.h"
#include "logfront.h"
#include "magcard.h"
#include "posdevices_interno.hpp"
#include "rtclock.h"
#include "serport.h"
#include "tecvendor.h"
#include "visor.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

// The "POSDEVICES" channel: the project's log front-end built in under an
// unexported family, with no exit handler (the POS uninstalls it).
LOGFRONT_DECLARA_SEM_SAIDA(POSDEVLF)

extern "C" {

int32_t ECF9CHAV_tipo = 0;
uint8_t ECF9CHAV_chave_mudou = 0;
int32_t ECF9CHAV_porta = 0;
int32_t ECF9TRM7100_ativo = 0;
uint8_t ECF9TRM7100_troca_scode98[8] = {};
uint8_t ECF9TRM7100_troca_scode99[8] = {};

// The display settings the hub reads and its options set.
int32_t YVIS_tipo = 0;
int64_t YVIS_tespera_escrcarac = 0;
int64_t YVIS_tespera_poscursor = 0;
int32_t YVIS_com_close = 0;
int32_t YVIS_proibe_serial = 0;

}  // extern "C"

namespace {

using yvposdev::texto;

constexpr int kPrefixoTipo1 = 0x21;
constexpr int kPrefixoTipo2 = 0xCC;
constexpr int kJanelaChaveMs = 1000;

struct Chave {
  bool prefixo = false;
  RTCLOCK_ftime_reg quando = {};
  uint8_t posicao = 0;  // 0: none received yet, else 1..5
};
Chave g_chave;

// Guards the binder sets of every maker's library. A plain mutex that lives
// as long as the library: destroying it between bindings, while another
// thread might wait on it, would gain nothing.
std::mutex g_vinculo;

bool chave_ligada() { return ECF9CHAV_tipo == 1 || ECF9CHAV_tipo == 2; }

// The one-byte code of a BIOS key word: extended keys (character 0 or 0xE0)
// become their scan code with bit 7 set.
unsigned char codigo_da_tecla(int palavra) {
  const unsigned w = static_cast<unsigned>(palavra) & 0xFFFFu;
  if (w == 0x0300u) return 0;
  const unsigned baixo = w & 0xFFu;
  if (baixo == 0 || baixo == 0xE0u) return static_cast<unsigned char>((w >> 8) | 0x80u);
  return static_cast<unsigned char>(baixo);
}

int le_tecla(unsigned char* tecla, bool tira) {
  if (tecla == nullptr) return 0;
  const int w = CONKBD_func01();
  if (w == CONKBD_SEM_TECLA) return 0;
  if (tira) CONKBD_func00();
  *tecla = codigo_da_tecla(w);
  return 1;
}

// An option's number into its variable: 1 when taken; 0, the variable as
// it was, for a value past its type or no number (strtol and a cast would
// store another one).
template <class T>
int toma_numero(const char* v, T& variavel) {
  const auto n = yv::number_as<T>(v);
  if (!n) return 0;
  variavel = *n;
  return 1;
}

void teclas_smak() {
  if (YVIS_tipo != YVIS_TIPO_SMAK || YVIS_proibe_serial != 0) return;
  if (YVISL_smaktec_tem_dados_serial() == 0) return;
  char bloco[100] = {};
  const int n = YVISL_smaktec_trata_dados_serial(bloco, sizeof bloco);
  if (n > static_cast<int>(sizeof bloco)) return;
  // The block comes in two-byte units whose first byte is the key.
  for (int i = 0; i < n; i += 2) CONKBD_poe_no_buffer(static_cast<signed char>(bloco[i]));
}

void teclas_i55u() {
  if (YVIS_tipo != YVIS_TIPO_I55U && ECF9MAG_tipo != ECF9MAG_I55U) return;
  if (ECF9L_itec55usb_verificou_tecla() == 0) return;
  char bloco[TECV_TAM_CARTAO] = {};
  int n = sizeof bloco;
  if (ECF9L_itec55usb_le_tecla(bloco, &n) != 0 || n <= 0) return;
  if (n > static_cast<int>(sizeof bloco)) n = sizeof bloco;
  for (int i = 0; i < n; ++i) CONKBD_poe_no_buffer(static_cast<unsigned char>(bloco[i]));
}

void teclas_gtec() {
  if (YVIS_tipo != YVIS_TIPO_GTEC55 || ECF9MAG_tipo != ECF9MAG_GTEC) return;
  char texto_guardado[TECV_TAM_GTEC] = {};
  if (ECF9L_gertec_tec_tratou_dados_armazenados(texto_guardado, sizeof texto_guardado) == 0) return;
  for (const char* p = texto_guardado; *p != '\0'; ++p) CONKBD_poe_no_buffer(static_cast<signed char>(*p));
}

}  // namespace

namespace yvposdev {

int Fabricante::liga(bool abrir, int sucesso, int indice, const char* simbolo, const char* linha,
                     std::optional<int> sem_funcao) {
  if (aberto == abrir) return sucesso;
  Fn0* f = nullptr;
  const int v = vincula(indice, simbolo, f);
  if (v != POSDEVICES_OK) return sem_funcao ? *sem_funcao : v;
  const int r = f();
  if (r == sucesso)
    aberto = abrir;
  else
    POSDEVICESLOG_print(linha, r);
  return r;
}

void espera_com_serial(int64_t ms) {
  RTCLOCK_ftime_reg inicio;
  RTCLOCK_ftime(&inicio);
  for (;;) {
    SERPORT_escalador();
    RTCLOCK_ftime_reg agora;
    RTCLOCK_ftime(&agora);
    const int64_t passados = (static_cast<int64_t>(agora.segundos) - inicio.segundos) * 1000 +
                             (static_cast<int64_t>(agora.milisegundos) - inicio.milisegundos);
    if (passados > ms) return;
  }
}

}  // namespace yvposdev

extern "C" {

int ECF9GERAL_inicializa(void) {
  yv::guard_void([] {
    switch (YVIS_tipo) {
      case YVIS_TIPO_G44U: ECF9L_gtec44usb_inicia_teclado(); return;
      case YVIS_TIPO_SMAK: ECF9L_smaktec_inicia_teclado(); return;
      case YVIS_TIPO_I55U: ECF9L_itec55usb_inicia_teclado(); return;
      case YVIS_TIPO_GTEC65: ECF9L_gertec_tec_inicia_teclado(YVIS_TIPO_GTEC65); return;
      case YVIS_TIPO_GTEC55: ECF9L_gertec_tec_inicia_teclado(YVIS_TIPO_GTEC55); return;
      default: break;
    }
    if (ECF9MAG_tipo == ECF9MAG_I55U)
      ECF9L_itec55usb_inicia_teclado();
    else if (ECF9MAG_tipo == ECF9MAG_GTEC)
      ECF9L_gertec_tec_inicia_teclado(YVIS_TIPO_GTEC55);
    else if (ECF9MAG_tipo == ECF9MAG_G44U)
      ECF9L_gtec44usb_inicia_teclado();
  });
  return 0;
}

int ECF9GERAL_tratou_arg_de_partida(const char* opcao) {
  if (opcao == nullptr) return 0;
  if (YIG_compara_argumento(opcao, "TRM7100_ATIVO") != nullptr) return 1;
  if (const char* v = YIG_compara_argumento(opcao, "VISOR_OP_ESPERA_MS_ESCRCARAC="))
    return toma_numero(v, YVIS_tespera_escrcarac);
  if (const char* v = YIG_compara_argumento(opcao, "VISOR_OP_ESPERA_MS_POSCURSOR="))
    return toma_numero(v, YVIS_tespera_poscursor);
  if (const char* v = YIG_compara_argumento(opcao, "VISOR_OP_COM_CLOSE=")) return toma_numero(v, YVIS_com_close);
  if (YIG_compara_argumento(opcao, "VISOR_OP_PROIBE_SERIAL") != nullptr) {
    YVIS_proibe_serial = 1;
    return 1;
  }
  return 0;
}

int ECF9GERAL_tratou_argumento(const char*) { return 0; }

void ECF9GERAL_escalador(void) {
  yv::guard_void([] {
    teclas_smak();
    teclas_i55u();
    teclas_gtec();
  });
}

int letec(unsigned char* tecla) { return le_tecla(tecla, true); }
int vetec(unsigned char* tecla) { return le_tecla(tecla, false); }
void initec(void) {}
int bip(void) { return YBIP_bip(); }

int ECF9CHAV_tratou(int byte) {
  if (!chave_ligada()) return 0;
  const int prefixo = ECF9CHAV_tipo == 1 ? kPrefixoTipo1 : kPrefixoTipo2;
  if (byte == prefixo) {
    g_chave.prefixo = true;
    RTCLOCK_ftime_exec(&g_chave.quando);
    return 1;
  }
  if (!g_chave.prefixo) return 0;
  g_chave.prefixo = false;
  RTCLOCK_ftime_reg agora;
  RTCLOCK_ftime_exec(&agora);
  const int64_t passados = (static_cast<int64_t>(agora.segundos) - g_chave.quando.segundos) * 1000 +
                           (static_cast<int64_t>(agora.milisegundos) - g_chave.quando.milisegundos);
  if (passados > kJanelaChaveMs) return 0;
  uint8_t posicao = 0;
  switch (byte) {
    case '0': posicao = 5; break;
    case '1': posicao = 4; break;
    case '2': posicao = 3; break;
    case '3': posicao = 2; break;
    case '4':
    case '6': posicao = 1; break;
    default: return 0;
  }
  g_chave.posicao = posicao;
  ECF9CHAV_chave_mudou = 1;
  return 1;
}

int nivelchave(void) {
  if (!chave_ligada()) return 0;
  if (g_chave.posicao == 0) return ECF9CHAV_SEM_POSICAO;
  return g_chave.posicao - 1;
}

void ECF9GAV_abre(int) {}
int ECF9GAV_le(int) { return 0; }
int ECF9GAV_le_temp(int) { return 0; }
int ECF9BAL_le(int, char* texto_lido) {
  if (texto_lido != nullptr) texto_lido[0] = '\0';
  return 1;
}
int ECF9TRM7100_abre(void) { return 0; }
void ECF9_encerra_aplicacao(void) {}
void ECF9_seta_restauracao(int) {}
int __religando(void) { return 0; }

int POSDEVICES_pega_funcao(void** funcao, DYNBIND_ctrl** conjunto, int n_funcoes, const char* tag,
                           const char* arquivo, int indice, const char* simbolo) {
  return yv::guard(POSDEVICES_ERRO_VINCULO, [&] {
    if (funcao != nullptr) *funcao = nullptr;
    std::lock_guard<std::mutex> trava(g_vinculo);
    int r = POSDEVICES_ERRO_VINCULO;
    if (funcao != nullptr && conjunto != nullptr) {
      int c = DYNBIND_OK;
      if (*conjunto == nullptr) {
        *conjunto = DYNBIND_cria(1, n_funcoes);
        c = *conjunto == nullptr ? -1 : DYNBIND_registra_biblioteca(*conjunto, tag, arquivo);
      }
      if (c == DYNBIND_OK) c = DYNBIND_registra_funcao(*conjunto, indice, simbolo);
      if (c == DYNBIND_OK) c = DYNBIND_pega_funcao(*conjunto, indice, tag, funcao);
      if (c == DYNBIND_OK) return POSDEVICES_OK;
      r = c < 0 ? POSDEVICES_ERRO_VINCULO : POSDEVICES_ERRO_VINCULO + c;
    }
    POSDEVICESLOG_print("pega_funcao(,,%d,%s,%s,%d,%s)=%d.", n_funcoes, texto(tag), texto(arquivo), indice,
                        texto(simbolo), r);
    return r;
  });
}

void POSDEVICES_funcao_para_terminar(DYNBIND_ctrl** conjunto) {
  if (conjunto == nullptr || *conjunto == nullptr) return;
  std::lock_guard<std::mutex> trava(g_vinculo);
  DYNBIND_destroi(*conjunto);
  *conjunto = nullptr;
}

void POSDEVICES_espera_em_milisegundos(int64_t ms) {
  // The 1 ms timer counts in 16 bits: a longer wait runs in chunks it holds.
  constexpr int64_t kTrecho = 30000;
  const struct timespec pausa = {0, 250000};
  while (ms > 0) {
    const int64_t n = ms < kTrecho ? ms : kTrecho;
    RTCLOCK_1mstimer t;
    RTCLOCK_1mstimer_inicia(&t, static_cast<int>(n));
    while (RTCLOCK_1mstimer_estourou(&t) == 0) ::nanosleep(&pausa, nullptr);
    ms -= n;
  }
}

int POSDEVICESLOG_instalado(void) { return POSDEVLF_instala(); }

void POSDEVICESLOG_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  POSDEVLF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void POSDEVICESLOG_log_zipa(YZIP_holder* sessao) { POSDEVLF_zipa(sessao); }

void POSDEVICESLOG_termina(void) { POSDEVLF_desinstala(); }

}  // extern "C"

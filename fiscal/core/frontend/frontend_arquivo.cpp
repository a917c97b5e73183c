// The file exchange with the redirecting process that serves the native
// printer, and the transport settings every command-set driver exports.
#include "frontend_arquivo.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "frontend.h"
#include "rtclock.h"
#include "yv_file.hpp"

extern "C" {
int32_t ECFIF_redir_ativo1 = 0;
int32_t ECFIF_redir_ativo2 = 1;
char ECFIF_redir_local[256] = "";
uint8_t ECFIF_id_protocolo = 0;
int32_t ECFARQ_retardo_inexist = 0;
}

namespace {

constexpr int kSinalizador = 1;
constexpr int kPedidoTemp = 11;
constexpr int kPedido = 10;
constexpr int kResposta = 20;
constexpr int kRespostaLida = 22;
constexpr int kSegundosEntrega = 15;
constexpr int kSegundosResposta = 30;
// The answer data land in ECFIF_retornado, one byte short of its size.
constexpr int kCapacidadeResposta = ECFIF_TAM_RETORNADO - 1;
// Each round of a wait sleeps this long after yielding, so a wait of
// seconds never spins a core.
constexpr useconds_t kPausaUs = 1000;

// Exchange files are readable and writable by the owner only: whoever can
// write them answers for the printer.
constexpr mode_t kModo = 0600;

unsigned g_sequencia = 0;

// Three readings in a row that agree, so a second boundary crossed between
// them is not taken for a jump.
int64_t segundos_agora() {
  for (int i = 0; i < 3; ++i) {
    int64_t a = RTCLOCK_time(nullptr);
    int64_t b = RTCLOCK_time(nullptr);
    int64_t c = RTCLOCK_time(nullptr);
    if (a == b && b == c) return a;
  }
  return RTCLOCK_time(nullptr);
}

void rodada(ECFARQ_escalador_t escalador) {
  sched_yield();
  if (escalador != nullptr) escalador();
  ::usleep(kPausaUs);
}

unsigned char xor_cabecalho(const unsigned char* c) { return static_cast<unsigned char>(c[5] ^ c[1]); }

bool grava_mensagem(const char* caminho, const unsigned char* cab, const unsigned char* dados, int tamanho, int* erro) {
  int fd = ::open(caminho, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kModo);
  if (fd < 0) {
    *erro = ECFIF_ARQ_NAO_CRIADO;
    return false;
  }
  const unsigned char fim = ECFARQ_FIM;
  bool ok = yv::write_all(fd, reinterpret_cast<const char*>(cab), ECFARQ_TAM_CABECALHO) &&
            (tamanho <= 0 || yv::write_all(fd, reinterpret_cast<const char*>(dados), static_cast<std::size_t>(tamanho))) &&
            yv::write_all(fd, reinterpret_cast<const char*>(&fim), 1);
  if (::close(fd) != 0) ok = false;
  if (!ok) *erro = ECFIF_ARQ_TROCA;
  return ok;
}

bool le_tudo(int fd, unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::read(fd, p, n);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool le_mensagem(const char* caminho, unsigned char* cab, unsigned char* dados, int capacidade) {
  int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = le_tudo(fd, cab, ECFARQ_TAM_CABECALHO) && cab[0] == ECFARQ_INICIO && cab[7] == xor_cabecalho(cab);
  int tamanho = ok ? cab[5] | (cab[6] << 8) : 0;
  ok = ok && tamanho <= capacidade && (tamanho == 0 || dados != nullptr);
  ok = ok && le_tudo(fd, dados, static_cast<std::size_t>(tamanho));
  unsigned char fim = 0;
  ok = ok && le_tudo(fd, &fim, 1) && fim == ECFARQ_FIM;
  ::close(fd);
  return ok;
}

// Two numbers name one file of a folder when they agree modulo 10000.
int numero_do_nome(int n) {
  n %= 10000;
  return n < 0 ? -n : n;
}
bool mesmo_numero(int a, int b) { return numero_do_nome(a) == numero_do_nome(b); }

bool mesmo_arquivo(const char* a, const char* b) {
  struct stat x, y;
  return std::strcmp(a, b) == 0 ||
         (::stat(a, &x) == 0 && ::stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino);
}

int falha(int resultado) {
  // Later commands answer 39 until the redirecting process signals again.
  ECFARQ_apaga(ECFIF_redir_local, kSinalizador);
  return resultado;
}

}  // namespace

extern "C" {

int32_t* ECFARQ_aponta_retardo_inexist(void) { return &ECFARQ_retardo_inexist; }

char* ECFARQ_monta_nome(const char* diretorio, int numero, char* caminho) {
  if (caminho == nullptr) return nullptr;
  const char* d = diretorio != nullptr ? diretorio : "";
  std::size_t n = std::strlen(d);
  const char* barra = n > 0 && d[n - 1] != '/' ? "/" : "";
  // A name cut to the buffer would be another file's: one that does not
  // fit is the empty text, which names none.
  if (std::snprintf(caminho, ECFARQ_TAM_CAMINHO, "%s%sQQQQ%04d.XXX", d, barra, numero_do_nome(numero)) >=
      ECFARQ_TAM_CAMINHO)
    caminho[0] = '\0';
  return caminho;
}

int ECFARQ_arquivo_existe(const char* caminho) { return caminho != nullptr && yv::file_exists(caminho) ? 1 : 0; }

int ECFARQ_existe(const char* diretorio, int numero) {
  char caminho[ECFARQ_TAM_CAMINHO];
  return ECFARQ_arquivo_existe(ECFARQ_monta_nome(diretorio, numero, caminho));
}

void ECFARQ_apaga(const char* diretorio, int numero) {
  char caminho[ECFARQ_TAM_CAMINHO];
  ::unlink(ECFARQ_monta_nome(diretorio, numero, caminho));
}

void ECFARQ_cria_sinalizador(const char* diretorio, int numero) {
  char caminho[ECFARQ_TAM_CAMINHO];
  ECFARQ_monta_nome(diretorio, numero, caminho);
  int fd = ::open(caminho, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kModo);
  if (fd < 0) return;
  yv::write_all(fd, "\n", 1);
  ::close(fd);
}

void ECFARQ_executa_retardo(int ms) {
  for (int i = 0; i < ms; ++i) {
    sched_yield();
    ::usleep(1000);
  }
}

int ECFARQ_envia_msg(const char* diretorio, int num_temp, int num_final, unsigned char cabecalho[8],
                     const unsigned char* dados, int tamanho, int espera, ECFARQ_escalador_t escalador) {
  // The final file is deleted before the rename: a temporary of the same
  // number would be the caller's file deleted with nothing put in its place.
  if (cabecalho == nullptr || tamanho < 0 || tamanho > 0xFFFF || (tamanho > 0 && dados == nullptr) ||
      mesmo_numero(num_temp, num_final)) {
    return ECFIF_ARQ_TROCA;
  }
  cabecalho[0] = ECFARQ_INICIO;
  cabecalho[5] = static_cast<unsigned char>(tamanho & 0xFF);
  cabecalho[6] = static_cast<unsigned char>(tamanho >> 8);
  cabecalho[7] = xor_cabecalho(cabecalho);
  char temp[ECFARQ_TAM_CAMINHO];
  char final[ECFARQ_TAM_CAMINHO];
  ECFARQ_monta_nome(diretorio, num_temp, temp);
  ECFARQ_monta_nome(diretorio, num_final, final);
  int erro = 0;
  if (!grava_mensagem(temp, cabecalho, dados, tamanho, &erro)) {
    ::unlink(temp);
    return erro;
  }
  ::unlink(final);
  if (::rename(temp, final) != 0) {
    ::unlink(temp);
    return ECFIF_ARQ_TROCA;
  }
  if (espera == 0) return ECFIF_OK;
  int64_t limite = segundos_agora() + kSegundosEntrega;
  while (yv::file_exists(final)) {
    if (segundos_agora() > limite) return ECFIF_TEMPO_ESGOTADO;
    rodada(escalador);
  }
  return ECFIF_OK;
}

int ECFARQ_recebeu_msg(const char* final, const char* entrada, unsigned char cabecalho[8], unsigned char* dados,
                       int capacidade) {
  // Checked before the file is taken: a message taken is deleted whatever
  // it held, and a final path that is the incoming file deletes it unread.
  if (final == nullptr || entrada == nullptr || cabecalho == nullptr || capacidade < 0 ||
      (capacidade > 0 && dados == nullptr) || !yv::file_exists(entrada) || mesmo_arquivo(final, entrada))
    return 0;
  ::unlink(final);
  if (::rename(entrada, final) != 0) return 0;
  bool ok = le_mensagem(final, cabecalho, dados, capacidade);
  ::unlink(final);
  return ok ? 1 : 0;
}

int ECFARQ_espera_msg(const char* diretorio, int num_final, int num_entrada, const unsigned char pedido[8],
                      unsigned char resposta[8], unsigned char* dados, int capacidade, ECFARQ_escalador_t escalador,
                      int segundos) {
  char final[ECFARQ_TAM_CAMINHO];
  char entrada[ECFARQ_TAM_CAMINHO];
  ECFARQ_monta_nome(diretorio, num_final, final);
  ECFARQ_monta_nome(diretorio, num_entrada, entrada);
  // Without the headers, or the names, no answer can ever be matched.
  if (pedido == nullptr || resposta == nullptr || final[0] == '\0' || mesmo_numero(num_final, num_entrada))
    return ECFIF_TEMPO_ESGOTADO;
  int64_t limite = segundos_agora() + segundos;
  for (;;) {
    // A message of another sequence is a late answer: reading it discarded it.
    if (ECFARQ_recebeu_msg(final, entrada, resposta, dados, capacidade) == 1 && resposta[1] == pedido[1]) {
      return ECFIF_OK;
    }
    if (segundos_agora() > limite) return ECFIF_TEMPO_ESGOTADO;
    rodada(escalador);
  }
}

int ECFARQ_exec_arg(int codigo, const char* texto) {
  // Refused before the exchange: a code is one byte of the header, a text
  // at most what its length field counts; and a refusal is no fault of the
  // exchange's, which would delete flag file 1.
  if (codigo < 0 || codigo > 0xFF) return ECFIF_ERRO_ARGUMENTO;
  if (texto != nullptr && std::strlen(texto) > 0xFFFF) return ECFIF_TEXTO_LONGO;
  const char* dir = ECFIF_redir_local;
  if (!ECFARQ_existe(dir, kSinalizador)) return ECFIF_SEM_IMPRESSORA;
  g_sequencia = (g_sequencia + 1) & 0xFF;
  unsigned char pedido[ECFARQ_TAM_CABECALHO] = {};
  pedido[1] = static_cast<unsigned char>(g_sequencia);
  pedido[2] = static_cast<unsigned char>(ECFIF_porta_serial & 0xFF);
  pedido[3] = static_cast<unsigned char>(codigo);
  const char* t = texto != nullptr ? texto : "";
  int resultado = ECFARQ_envia_msg(dir, kPedidoTemp, kPedido, pedido, reinterpret_cast<const unsigned char*>(t),
                                   static_cast<int>(std::strlen(t)), 1, FPSHARED_escalador);
  if (resultado != ECFIF_OK) return falha(resultado);
  unsigned char resposta[ECFARQ_TAM_CABECALHO] = {};
  resultado = ECFARQ_espera_msg(dir, kRespostaLida, kResposta, pedido, resposta, ECFIF_retornado, kCapacidadeResposta,
                                FPSHARED_escalador, kSegundosResposta);
  if (resultado != ECFIF_OK) return falha(resultado);
  if (resposta[0] != ECFARQ_INICIO || resposta[7] != xor_cabecalho(resposta)) return falha(ECFIF_ERRO_QUADRO);
  if (resposta[1] != pedido[1]) return falha(ECFIF_ERRO_SEQUENCIA);
  ECFIF_tam_retorno = resposta[5] | (resposta[6] << 8);
  return resposta[4];
}

}  // extern "C"

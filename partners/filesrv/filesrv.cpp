// The single-session TCP file server: accept and receive on a worker, send on the caller's thread.
#include "filesrv.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "argopt.h"
#include "controle_conexao.h"
#include "sock.h"
#include "thread.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

extern "C" __attribute__((visibility("default"))) const char FILESRV_texto_id_versao[] = "FILESRV 1.3.0";

namespace {

constexpr int kBloco = 512;
// A received file goes to disk in pieces of this size: a write a byte would
// cost a system call a byte.
constexpr int kTampao = 4096;
constexpr int kPrazoEnvio = 5;
constexpr int kPrazoSocket = 3;
// Directory, "/", the 12 name characters and the NUL must fit a 256-byte name.
constexpr std::size_t kMaiorDiretorio = 242;
// The largest port, and the largest file number of the four hex digits.
constexpr int kMaiorPorta = 65535;
constexpr int kMaiorNumero = 0xFFFF;

struct Sessao {
  controle_conexao link;
  int32_t estado_rx;
  int64_t tamanho_rx;
  int32_t recebidos;
  uint16_t canal;
  // The file being written, -1 when none: not created, or given up after a
  // failed write.
  int arquivo = -1;
  unsigned char tampao[kTampao];  // received bytes not yet written
  int no_tampao;
  char caminho[256];
  // Changes with every accepted client, so a send that let go of the lock
  // knows whether the client it started with is still the one connected.
  uint32_t geracao;
  // Set while a drop waits with the lock released: the worker leaves the
  // session alone meanwhile.
  bool desconectando;
};

}  // namespace

struct FILESRV_estado {
  uint16_t porta_base;
  uint16_t porta_relativa;
  uint16_t numero_fixo;
  uint16_t modo;
  int32_t extensao;
  char diretorio[256];
  FILESRV_escalador escalador;
  uint16_t proximo_rx;
  uint16_t proximo_tx;
  FILESRV_evento fila[FILESRV_EVENTOS];
  int escrita;
  int leitura;
  int contagem;
  YSQT_ctrl* escuta;
  YSQT_ctrl* pendente;
  YSQT_ender* local;
  int32_t escutando;
  Sessao sessao;
  YTHREAD_ctrl* worker;
  std::mutex trava;
  std::atomic<uint32_t> log_opcoes;
  char rotulo[16];
};

namespace {

using Estado = FILESRV_estado;
using Trava = std::unique_lock<std::mutex>;

constexpr uint32_t kLogMensagens = 0x01;
constexpr uint32_t kLogTx = 0x04;
constexpr uint32_t kLogRx = 0x08;

__attribute__((format(printf, 2, 3))) void msg(const Estado& e, const char* formato, ...) {
  if ((e.log_opcoes.load() & kLogMensagens) == 0) return;
  va_list args;
  va_start(args, formato);
  FILESRV_log_p_vprint(formato, args);
  va_end(args);
}

// The hook runs only on the caller's thread (the worker passes no lock) and
// with the lock released, so a hook that polls this server does not deadlock.
void chama_escalador(Estado& e, Trava* trava) {
  if (trava == nullptr) return;
  FILESRV_escalador hook = e.escalador;
  if (hook == nullptr) return;
  trava->unlock();
  hook();
  trava->lock();
}

bool monta_nome(const Estado& e, char* nome, const char* prefixo, unsigned numero) {
  nome[0] = '\0';
  const std::size_t n = std::strlen(e.diretorio);
  // A cut name would be some other file: a directory too long gives none.
  if (n > kMaiorDiretorio) return false;
  const char* barra = (n > 0 && e.diretorio[n - 1] != '/') ? "/" : "";
  // Formatted apart: the length check above already keeps it within 256 bytes.
  char completo[sizeof e.diretorio + 32];
  std::snprintf(completo, sizeof completo, "%s%s%s%04X.%03d", e.diretorio, barra, prefixo, numero & 0xFFFFu,
                e.extensao % 1000);
  std::memcpy(nome, completo, std::strlen(completo) + 1);
  return true;
}

// The first number from *proximo on whose name is free; the counter moves
// past it. A name is taken by whatever stands there, a link included
// (dangling or not): writing to that name would write through the link.
// With arquivo, the file is made there at once (never through a link), and
// a name that something took in between is passed over for the next one;
// a file that cannot be made for another reason ends the search (errno
// tells why; EEXIST when every name is taken).
bool busca_livre(const Estado& e, const char* prefixo, uint16_t* proximo, char* nome, uint16_t* numero,
                 int* arquivo = nullptr) {
  for (unsigned i = 0; i < 65536u; ++i) {
    const unsigned n = (*proximo + i) & 0xFFFFu;
    if (!monta_nome(e, nome, prefixo, n)) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (arquivo != nullptr) {
      const int fd = ::open(nome, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && (errno == EEXIST || errno == ELOOP)) continue;
      if (fd < 0) break;
      *arquivo = fd;
    } else {
      struct stat st;
      if (::lstat(nome, &st) == 0) continue;
    }
    *proximo = static_cast<uint16_t>(n + 1);
    if (numero != nullptr) *numero = static_cast<uint16_t>(n);
    return true;
  }
  if (errno == ELOOP) errno = EEXIST;
  nome[0] = '\0';
  return false;
}

void libera_ctrl(YSQT_ctrl*& r) {
  if (r == nullptr) return;
  YSQT_encerra(r);
  std::free(r);
  r = nullptr;
}

YSQT_ctrl* novo_ctrl() {
  auto* r = static_cast<YSQT_ctrl*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ctrl)));
  if (r != nullptr) YSQT_inicializa(r);
  return r;
}

void libera_enderecos(Sessao& s) {
  for (auto*& a : s.link.enderecos) {
    std::free(a);
    a = nullptr;
  }
}

// The file being received is closed and removed: part of a file is never
// left under a received name.
void descarta_arquivo(Sessao& s) {
  if (s.arquivo >= 0) ::close(s.arquivo);
  s.arquivo = -1;
  s.no_tampao = 0;
  ::unlink(s.caminho);
}

void derruba_sessao(Estado& e, Trava* trava) {
  Sessao& s = e.sessao;
  if (s.arquivo >= 0) descarta_arquivo(s);
  s.estado_rx = 0;
  if (s.link.conectado == 0 || s.desconectando) return;
  msg(e, "%sIniciando desconexao...", e.rotulo);
  s.desconectando = true;
  if (YSQT_dispara_desconexao(s.link.socket, kPrazoSocket) == 0) {
    while (YSQT_ve_se_desconectou(s.link.socket) == 0) chama_escalador(e, trava);
  }
  s.link.conectado = 0;
  s.desconectando = false;
  libera_ctrl(s.link.socket);
  libera_enderecos(s);
  msg(e, "%sDesconectou.", e.rotulo);
}

void termina_escuta(Estado& e) {
  if (e.escutando != 0 && e.escuta != nullptr) {
    msg(e, "%sAbortando listen...", e.rotulo);
    if (YSQT_dispara_aborlisten(e.escuta, kPrazoSocket) == 0) {
      while (YSQT_ve_se_aborlisten_acabou(e.escuta) == 0) {
      }
      msg(e, "%sListen abortado.", e.rotulo);
    }
  }
  libera_ctrl(e.escuta);
  libera_ctrl(e.pendente);
  std::free(e.local);
  e.local = nullptr;
  e.escutando = 0;
}

// 0, no listen, for a sum past the ports: cut to 16 bits it would be another port.
uint16_t porta_de_escuta(const Estado& e) {
  const int soma = e.porta_base + (e.numero_fixo != 0 ? e.numero_fixo : e.porta_relativa);
  return soma > kMaiorPorta ? 0 : static_cast<uint16_t>(soma);
}

void inicia_escuta(Estado& e) {
  const uint16_t porta = porta_de_escuta(e);
  if (porta == 0 || e.escutando != 0) return;
  if (e.local == nullptr) {
    char texto[30] = {};
    YSQT_endereco_local(texto);
    if (texto[0] == '\0') return;
    auto* local = static_cast<YSQT_ender*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ender)));
    if (local == nullptr) return;
    if (YSQT_inet_addr(local, texto, porta) != 0) {
      std::free(local);
      return;
    }
    e.local = local;
  }
  if (e.escuta == nullptr && (e.escuta = novo_ctrl()) == nullptr) return;
  if (YSQT_dispara_listen(e.escuta, e.local, porta, 0) != 0) {
    msg(e, "%sFalha ao disparar listen(%d).", e.rotulo, porta);
    return;
  }
  e.escutando = 1;
  msg(e, "%sListen(%d) disparado.", e.rotulo, porta);
}

void acolhe(YTHREAD_ctrl* thread, YSQT_ctrl*, void*, int) {
  YTHREAD_escalador(thread);
  YTHREAD_escalador(thread);
}

void parte_aceite(Estado& e) {
  if (e.escutando == 0) return;
  if (e.pendente == nullptr && (e.pendente = novo_ctrl()) == nullptr) return;
  const int r = YSQT_ve_listen_acabou_mt(e.escuta, e.pendente, 0, acolhe, nullptr, e.modo);
  if (r == 0) return;
  if (r != 1) {
    libera_ctrl(e.escuta);
    libera_ctrl(e.pendente);
    std::free(e.local);
    e.local = nullptr;
    e.escutando = 0;
    return;
  }
  msg(e, "%sConectou.", e.rotulo);
  Sessao& s = e.sessao;
  if (s.link.conectado != 0) {
    libera_ctrl(e.pendente);
    msg(e, "%sRecusou.", e.rotulo);
    return;
  }
  s.link.socket = e.pendente;
  e.pendente = nullptr;
  for (auto*& a : s.link.enderecos) a = static_cast<YSQT_ender*>(std::calloc(1, static_cast<std::size_t>(YSQT_tam_ender)));
  if (s.link.enderecos[0] == nullptr || s.link.enderecos[1] == nullptr) {
    libera_ctrl(s.link.socket);
    libera_enderecos(s);
    msg(e, "%sFalha ao alocar handle para nova sessao[%d].", e.rotulo, 0);
    return;
  }
  YSQT_pega_outrolado(s.link.socket, s.link.enderecos[1]);
  s.link.conectado = 1;
  s.estado_rx = 0;
  ++s.geracao;
  msg(e, "%sAceitou[%d].", e.rotulo, 0);
}

// A file that cannot be written whole (a full disk, a failing one) is
// removed and gets no event, as one that cannot be created: an event tells
// the POS the file is there whole. The rest of its bytes are read and
// dropped, so the session goes on with the next file.
void falha_gravacao(Estado& e, int erro) {
  Sessao& s = e.sessao;
  descarta_arquivo(s);
  msg(e, "%sRx(ch=%u,%ldb)Falha ao gravar(%d)!", e.rotulo, static_cast<unsigned>(s.canal),
      static_cast<long>(s.tamanho_rx), erro);
}

// Writes what waits in the buffer; false, with the file given up, when it
// did not all go.
bool descarrega(Estado& e) {
  Sessao& s = e.sessao;
  const int n = s.no_tampao;
  s.no_tampao = 0;
  if (yv::write_all(s.arquivo, reinterpret_cast<const char*>(s.tampao), static_cast<std::size_t>(n))) return true;
  falha_gravacao(e, errno);
  return false;
}

void completa_se_pronto(Estado& e) {
  Sessao& s = e.sessao;
  if (s.recebidos < s.tamanho_rx) return;
  s.estado_rx = 0;
  if (s.arquivo < 0 || !descarrega(e)) return;
  // What the close reports (a write the file system took on trust) is a failed write too.
  const int fd = s.arquivo;
  s.arquivo = -1;
  if (::close(fd) != 0) {
    falha_gravacao(e, errno);
    return;
  }
  const auto tamanho = static_cast<long>(s.tamanho_rx);
  // A slot is free: a file starts only with one free (parte_recepcao), and
  // until it ends slots are only taken out.
  e.fila[e.escrita] = FILESRV_evento{s.canal, static_cast<uint16_t>(s.tamanho_rx), 0};
  e.escrita = (e.escrita + 1) % FILESRV_EVENTOS;
  ++e.contagem;
  msg(e, "%sRx(ch=%u,%ldb)Fila=%d/%d.", e.rotulo, static_cast<unsigned>(s.canal), tamanho, e.contagem, FILESRV_EVENTOS);
  if ((e.log_opcoes.load() & kLogRx) != 0) FILESRV_log_arqdump(e.rotulo, "Rx", s.caminho);
}

void recebe_byte(Estado& e, Trava* trava, unsigned char byte) {
  Sessao& s = e.sessao;
  switch (s.estado_rx) {
    case 0:
      s.recebidos = 0;
      s.tamanho_rx = byte;
      s.estado_rx = 1;
      break;
    case 1: {
      s.tamanho_rx |= static_cast<int64_t>(byte) << 8;
      if (s.tamanho_rx > FILESRV_MAIOR_ARQUIVO) {
        msg(e, "%s[%d]Tamanho invalido.", e.rotulo, 0);
        derruba_sessao(e, trava);
        return;
      }
      s.estado_rx = 2;
      s.no_tampao = 0;
      uint16_t numero = 0;
      if (busca_livre(e, "SRVR", &e.proximo_rx, s.caminho, &numero, &s.arquivo)) {
        s.canal = numero;
      } else {
        msg(e, "%sRx(%ldb)Falha ao criar(%d)!", e.rotulo, static_cast<long>(s.tamanho_rx), errno);
      }
      completa_se_pronto(e);
      break;
    }
    case 2:
      if (s.arquivo >= 0) {
        s.tampao[s.no_tampao++] = byte;
        if (s.no_tampao == kTampao) descarrega(e);
      }
      ++s.recebidos;
      completa_se_pronto(e);
      break;
    default:
      s.estado_rx = 0;
      break;
  }
}

void parte_recepcao(Estado& e, Trava* trava) {
  Sessao& s = e.sessao;
  if (s.link.conectado == 0 || s.desconectando) return;
  if (YSQT_continua_conectado(s.link.socket) != 0) {
    msg(e, "%s[%d]Cliente desconectou.", e.rotulo, 0);
    derruba_sessao(e, trava);
    return;
  }
  // With every event slot taken, the next file waits in the connection
  // until the POS takes one: received now, it would have no event and the
  // POS would never learn of it.
  if (s.estado_rx == 0 && e.contagem >= FILESRV_EVENTOS) return;
  unsigned char byte = 0;
  const int r = YSQT_recebe_um_byte(s.link.socket, &byte);
  if (r == 0) {
    recebe_byte(e, trava, byte);
  } else if (r != 1) {
    msg(e, "%s[%d]Falha rx.", e.rotulo, 0);
    derruba_sessao(e, trava);
  }
}

// One worker step, lock held. trava is the caller's lock, or null on the worker.
void passo(Estado& e, Trava* trava) {
  parte_aceite(e);
  parte_recepcao(e, trava);
}

// A stop may come here only: a step ends what it started, and a thread
// cancelled inside its pause (usleep is a cancellation point) leaves
// ThreadSanitizer blind to the locks the thread's clean-up takes.
void cede(YTHREAD_ctrl* thread) {
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
  YTHREAD_escalador(thread);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
}

void corpo_worker(YTHREAD_ctrl* thread, void* usuario, int) {
  auto& e = *static_cast<Estado*>(usuario);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  for (;;) {
    cede(thread);
    {
      std::lock_guard<std::mutex> l(e.trava);
      passo(e, nullptr);
    }
    cede(thread);
    ::usleep(1000);
    cede(thread);
  }
}

// Waits for the worker to end, so that nothing runs steps once this returns.
void para_worker(Estado& e) {
  YTHREAD_ctrl* w = nullptr;
  {
    std::lock_guard<std::mutex> l(e.trava);
    w = e.worker;
    e.worker = nullptr;
  }
  if (w == nullptr) return;
  YTHREAD_manda_terminar(w);
  YTHREAD_espera_terminar(w);
  YTHREAD_destroi(w);
}

// The session sends one block; false when it did not take it all.
bool sessao_envia(Estado& e, Trava& trava, const unsigned char* dados, int tamanho, uint32_t geracao) {
  Sessao& s = e.sessao;
  auto mesma = [&] { return s.link.conectado != 0 && !s.desconectando && s.geracao == geracao; };
  if (!mesma()) return false;
  int feito = 0;
  while (feito < tamanho) {
    if (controle_prazo_estourou(&s.link) != 0) break;
    int enviados = 0;
    const int r = YSQT_envia_um_bloco(s.link.socket, dados + feito, tamanho - feito, &enviados);
    if (r == 0) return true;
    if (r != 1) break;
    feito += enviados;
    if (feito >= tamanho) return true;
    chama_escalador(e, &trava);
    if (!mesma()) return false;
  }
  msg(e, "%s[%d]Falha tx.", e.rotulo, 0);
  derruba_sessao(e, &trava);
  return false;
}

int envia_arquivo(Estado& e, const char* caminho) {
  char rotulo[sizeof e.rotulo];
  {
    Trava l(e.trava);
    passo(e, &l);
    std::memcpy(rotulo, e.rotulo, sizeof rotulo);
  }
  if (caminho == nullptr) return FILESRV_FALHA_ARQUIVO;
  // Read whole before the length goes out: the peer takes the length as the
  // truth, so it must be the count of the bytes that follow, whatever the
  // file does meanwhile. What is no regular file (a folder, a FIFO, a
  // device) cannot be read as one, and a FIFO would hold the caller.
  std::string dados;
  unsigned long long visto = 0;
  switch (yv::read_regular_file(caminho, FILESRV_MAIOR_ARQUIVO, dados, &visto)) {
    case yv::RegularRead::ok:
      break;
    case yv::RegularRead::cannot_open:
      return FILESRV_FALHA_ARQUIVO;
    case yv::RegularRead::unreadable:
      msg(e, "%s%s:falha ao ler.", rotulo, caminho);
      return FILESRV_FALHA_ARQUIVO;
    case yv::RegularRead::too_large:
      msg(e, "%s%s,%llub:muito grande.", rotulo, caminho, visto);
      return FILESRV_MUITO_GRANDE;
  }
  const auto tamanho = static_cast<int>(dados.size());
  msg(e, "%sEnviando %s(%db).", rotulo, caminho, tamanho);
  uint32_t geracao = 0;
  {
    std::lock_guard<std::mutex> l(e.trava);
    if (e.sessao.link.conectado != 0) controle_inicia_prazo(&e.sessao.link, kPrazoEnvio);
    geracao = e.sessao.geracao;
  }
  int feito = 0;
  int blocos = 0;
  bool primeiro = true;
  while (primeiro || feito < tamanho) {
    unsigned char bloco[kBloco];
    int n = 0;
    if (primeiro) {
      bloco[n++] = static_cast<unsigned char>(tamanho & 0xFF);
      bloco[n++] = static_cast<unsigned char>((tamanho >> 8) & 0xFF);
    }
    const int parte = tamanho - feito < kBloco - n ? tamanho - feito : kBloco - n;
    std::memcpy(bloco + n, dados.data() + feito, static_cast<std::size_t>(parte));
    n += parte;
    feito += parte;
    primeiro = false;
    ++blocos;
    bool foi = false;
    {
      Trava l(e.trava);
      msg(e, "%sTx(%db).", e.rotulo, n);
      if ((e.log_opcoes.load() & kLogTx) != 0) FILESRV_log_dump(e.rotulo, "Tx", bloco, n);
      foi = sessao_envia(e, l, bloco, n, geracao);
    }
    if (!foi) {
      msg(e, "%s%s:falha ao enviar.", rotulo, caminho);
      return FILESRV_SEM_SESSAO;
    }
  }
  msg(e, "%sEnviou %s (bl=%d).", rotulo, caminho, blocos);
  return FILESRV_OK;
}

void desativa(Estado& e) {
  para_worker(e);
  Trava l(e.trava);
  termina_escuta(e);
  derruba_sessao(e, &l);
}

// Applies a port setting: a new value of 1 to 65535 ends the listen. One
// past 65535 is refused, as the text options refuse it: cut to 16 bits it
// would be another port (70000 as 4464).
void muda_porta(FILESRV_ctrl* h, uint16_t FILESRV_estado::*campo, int valor) {
  if (h == nullptr || h->estado == nullptr) return;
  if (valor <= 0 || valor > kMaiorPorta) return;
  Estado& e = *h->estado;
  yv::guard_void([&] {
    std::lock_guard<std::mutex> l(e.trava);
    if (valor == e.*campo) return;
    termina_escuta(e);
    e.*campo = static_cast<uint16_t>(valor);
  });
}

int pega(FILESRV_ctrl* h, uint16_t FILESRV_estado::*campo) {
  if (h == nullptr || h->estado == nullptr) return 0;
  std::lock_guard<std::mutex> l(h->estado->trava);
  return h->estado->*campo;
}

char* nome_de(FILESRV_ctrl* h, char* nome, const char* prefixo, int numero) {
  if (nome == nullptr) return nome;
  nome[0] = '\0';
  // Cut to its four hex digits, a number past them would name another file.
  if (h == nullptr || h->estado == nullptr || numero < 0 || numero > kMaiorNumero) return nome;
  Estado& e = *h->estado;
  yv::guard_void([&] {
    // The directory and extension change under the lock.
    std::lock_guard<std::mutex> l(e.trava);
    monta_nome(e, nome, prefixo, static_cast<unsigned>(numero));
  });
  return nome;
}

}  // namespace

extern "C" {

int FILESRV_cria(FILESRV_ctrl* h, int extensao) {
  if (h == nullptr) return FILESRV_SEM_MEMORIA;
  h->estado = nullptr;
  h->tamanho = 0;
  auto* e = new (std::nothrow) Estado{};
  if (e == nullptr) return FILESRV_SEM_MEMORIA;
  e->extensao = extensao;
  h->estado = e;
  h->tamanho = static_cast<int32_t>(sizeof(Estado));
  return FILESRV_OK;
}

void FILESRV_encerra(FILESRV_ctrl* h) {
  if (h == nullptr || h->estado == nullptr) return;
  yv::guard_void([&] { desativa(*h->estado); });
  delete h->estado;
  h->estado = nullptr;
  h->tamanho = 0;
}

void FILESRV_ativa(FILESRV_ctrl* h) {
  if (h == nullptr || h->estado == nullptr) return;
  Estado& e = *h->estado;
  yv::guard_void([&] {
    std::lock_guard<std::mutex> l(e.trava);
    inicia_escuta(e);
    if (e.worker != nullptr) return;
    e.worker = YTHREAD_cria();
    if (e.worker != nullptr && YTHREAD_dispara(e.worker, corpo_worker, &e, 0, 0) != YTHREAD_OK) {
      YTHREAD_destroi(e.worker);
      e.worker = nullptr;
    }
  });
}

void FILESRV_desativa(FILESRV_ctrl* h) {
  if (h == nullptr || h->estado == nullptr) return;
  yv::guard_void([&] { desativa(*h->estado); });
}

int FILESRV_disponivel(FILESRV_ctrl* h) {
  if (h == nullptr || h->estado == nullptr) return 0;
  Estado& e = *h->estado;
  return yv::guard(0, [&] {
    Trava l(e.trava);
    passo(e, &l);
    return e.sessao.link.conectado != 0 ? 1 : 0;
  });
}

int FILESRV_envia_arquivo(FILESRV_ctrl* h, const char* caminho) {
  if (h == nullptr || h->estado == nullptr) return FILESRV_SEM_ESTADO;
  return yv::guard(FILESRV_FALHA_ARQUIVO, [&] { return envia_arquivo(*h->estado, caminho); });
}

int FILESRV_ha_evento(FILESRV_ctrl* h, FILESRV_evento* ev) {
  if (h == nullptr || h->estado == nullptr || ev == nullptr) return 0;
  Estado& e = *h->estado;
  return yv::guard(0, [&] {
    FILESRV_evento tirado{};
    {
      Trava l(e.trava);
      passo(e, &l);
      if (e.contagem == 0) return 0;
      tirado = e.fila[e.leitura];
      e.leitura = (e.leitura + 1) % FILESRV_EVENTOS;
      --e.contagem;
    }
    *ev = tirado;
    msg(e, "Ev:ch=%u,%ub,r=%d.", static_cast<unsigned>(tirado.canal), static_cast<unsigned>(tirado.tamanho),
        static_cast<int>(tirado.resultado));
    return 1;
  });
}

void FILESRV_muda_diretorio(FILESRV_ctrl* h, const char* diretorio) {
  if (h == nullptr || h->estado == nullptr || diretorio == nullptr) return;
  Estado& e = *h->estado;
  yv::guard_void([&] {
    std::lock_guard<std::mutex> l(e.trava);
    if (std::strncmp(diretorio, e.diretorio, sizeof e.diretorio - 1) == 0) return;
    termina_escuta(e);
    std::snprintf(e.diretorio, sizeof e.diretorio, "%s", diretorio);
  });
}

void FILESRV_muda_porta_base(FILESRV_ctrl* h, int porta) { muda_porta(h, &FILESRV_estado::porta_base, porta); }
void FILESRV_muda_relativo(FILESRV_ctrl* h, int relativo) {
  muda_porta(h, &FILESRV_estado::porta_relativa, relativo);
}
void FILESRV_muda_fixo(FILESRV_ctrl* h, int fixo) { muda_porta(h, &FILESRV_estado::numero_fixo, fixo); }

int FILESRV_pega_porta_base(FILESRV_ctrl* h) { return pega(h, &FILESRV_estado::porta_base); }
int FILESRV_pega_porta_relativa(FILESRV_ctrl* h) { return pega(h, &FILESRV_estado::porta_relativa); }
int FILESRV_pega_numero_fixo(FILESRV_ctrl* h) { return pega(h, &FILESRV_estado::numero_fixo); }

char* FILESRV_nome_arq_rx(FILESRV_ctrl* h, char* nome, int numero) { return nome_de(h, nome, "SRVR", numero); }
char* FILESRV_nome_arq_tx(FILESRV_ctrl* h, char* nome, int numero) { return nome_de(h, nome, "SRVT", numero); }

char* FILESRV_nome_ev(FILESRV_ctrl* h, char* nome, const FILESRV_evento* ev) {
  if (ev == nullptr) return nome_de(nullptr, nome, "SRVR", 0);
  return nome_de(h, nome, "SRVR", ev->canal);
}

char* FILESRV_gera_nome_arq_tx(FILESRV_ctrl* h, char* nome, uint16_t* numero) {
  if (numero != nullptr) *numero = 0;
  if (nome == nullptr) return nome;
  nome[0] = '\0';
  if (h == nullptr || h->estado == nullptr) return nome;
  Estado& e = *h->estado;
  yv::guard_void([&] {
    std::lock_guard<std::mutex> l(e.trava);
    if (!busca_livre(e, "SRVT", &e.proximo_tx, nome, numero) && numero != nullptr) *numero = 0;
  });
  return nome;
}

int FILESRV_tratou_argumento(FILESRV_ctrl* h, const char* opcao) {
  if (h == nullptr || h->estado == nullptr || opcao == nullptr) return 0;
  Estado& e = *h->estado;
  return yv::guard(0, [&] {
    std::lock_guard<std::mutex> l(e.trava);
    if (const char* valor = ARGOPT_compara(opcao, "PATH=", 1)) {
      // A folder that leaves no room for a whole file name would name no
      // file, and every file received would be dropped.
      if (std::strlen(valor) > kMaiorDiretorio) return 0;
      std::snprintf(e.diretorio, sizeof e.diretorio, "%s", valor);
      return 1;
    }
    const char* resto = ARGOPT_compara(opcao, "SERVIDOR.", 1);
    if (resto == nullptr) return 0;
    struct Chave {
      const char* nome;
      uint16_t FILESRV_estado::*campo;
    };
    static const Chave chaves[] = {{"PORTA=", &FILESRV_estado::porta_base},
                                   {"FIXO=", &FILESRV_estado::numero_fixo},
                                   {"MODO=", &FILESRV_estado::modo}};
    for (const auto& c : chaves) {
      uint16_t v = 0;
      if (ARGOPT_pegou_binario(&v, 2, resto, c.nome, 1) == 1) {
        e.*c.campo = v;
        return 1;
      }
    }
    return 0;
  });
}

void FILESRV_programa_escalador(FILESRV_ctrl* h, FILESRV_escalador escalador) {
  if (h == nullptr || h->estado == nullptr) return;
  std::lock_guard<std::mutex> l(h->estado->trava);
  h->estado->escalador = escalador;
}

int FILESRV_log_pega_opcoes(FILESRV_ctrl* h) {
  if (h == nullptr || h->estado == nullptr) return 0;
  return static_cast<int>(h->estado->log_opcoes.load());
}

void FILESRV_log_muda_opcoes(FILESRV_ctrl* h, const char* rotulo, int opcoes) {
  if (h == nullptr || h->estado == nullptr) return;
  Estado& e = *h->estado;
  std::lock_guard<std::mutex> l(e.trava);
  if (opcoes >= 0) e.log_opcoes.store(static_cast<uint32_t>(opcoes));
  if (rotulo != nullptr && rotulo[0] != '\0') {
    std::snprintf(e.rotulo, sizeof e.rotulo, "{%.13s}", rotulo);
  } else {
    e.rotulo[0] = '\0';
  }
}

const char* FILESRV_versao_da_biblioteca(void) { return FILESRV_texto_id_versao; }

}  // extern "C"

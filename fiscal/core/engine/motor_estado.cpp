// The numbered state files, the working-memory image with its checksum, and new state directories.
#include "motor_estado.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "motor_comandos.h"
#include "motor_mf.h"
#include "motor_papeis.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_hash.hpp"
#include "yv_lock.hpp"
#include "yv_text.hpp"

static_assert(offsetof(motor_memoria_trabalho, numero_ecf) == 1);
static_assert(offsetof(motor_memoria_trabalho, decimais) == 3);
static_assert(offsetof(motor_memoria_trabalho, aliquotas) == 4);
static_assert(offsetof(motor_memoria_trabalho, cnf) == 32);
static_assert(offsetof(motor_memoria_trabalho, pagamentos) == 372);
static_assert(offsetof(motor_memoria_trabalho, contribuinte) == 732);
static_assert(offsetof(motor_memoria_trabalho, cabecalho) == 952);
static_assert(offsetof(motor_memoria_trabalho, bloqueia_desconto_iss) == 1172);
static_assert(offsetof(motor_memoria_trabalho, estado) == MOTOR_TOTAIS_INICIO);
static_assert(offsetof(motor_memoria_trabalho, data) == 1177);
static_assert(offsetof(motor_memoria_trabalho, coo) == 1180);
static_assert(offsetof(motor_memoria_trabalho, coi) == 1183);
static_assert(offsetof(motor_memoria_trabalho, gnf) == 1186);
static_assert(offsetof(motor_memoria_trabalho, clx) == 1189);
static_assert(offsetof(motor_memoria_trabalho, cfc) == 1191);
static_assert(offsetof(motor_memoria_trabalho, gtf) == 1193);
static_assert(offsetof(motor_memoria_trabalho, gti) == 1201);
static_assert(offsetof(motor_memoria_trabalho, totalizadores) == 1209);
static_assert(offsetof(motor_memoria_trabalho, parciais) == 1697);
static_assert(offsetof(motor_memoria_trabalho, total_cupom) == 2185);
static_assert(offsetof(motor_memoria_trabalho, pago) == 2193);
static_assert(offsetof(motor_memoria_trabalho, troco) == 2201);
static_assert(offsetof(motor_memoria_trabalho, contadores_cnf) == 2209);
static_assert(offsetof(motor_memoria_trabalho, ccf) == 2249);
static_assert(offsetof(motor_memoria_trabalho, ccf) + 3 == MOTOR_TOTAIS_FIM + 1);
static_assert(offsetof(motor_memoria_trabalho, resumo_mf) == 2350);
static_assert(offsetof(motor_memoria_trabalho, relogio_corrigido) == 2368);
static_assert(offsetof(motor_memoria_trabalho, tipo_documento) == 2369);
static_assert(offsetof(motor_memoria_trabalho, coo_ultimo) == 2370);
static_assert(offsetof(motor_memoria_trabalho, valor_ultimo) == 2373);
static_assert(offsetof(motor_memoria_trabalho, tipo_ultimo) == 2381);
static_assert(offsetof(motor_memoria_trabalho, cabecalho_impresso) == 2386);
static_assert(offsetof(motor_memoria_trabalho, cabecalho_pedido) == 2387);
static_assert(offsetof(motor_memoria_trabalho, marca) == 2388);
static_assert(offsetof(motor_memoria_trabalho, modelo) == 2408);
static_assert(offsetof(motor_memoria_trabalho, publicidade_impressa) == 2428);
static_assert(offsetof(motor_memoria_trabalho, ajuste_subtotal_feito) == 2429);
static_assert(offsetof(motor_memoria_trabalho, inicio_dia) == 2430);
static_assert(offsetof(motor_memoria_trabalho, ultimo_xz) == 2434);
static_assert(offsetof(motor_memoria_trabalho, decorrido_xz) == 2438);
static_assert(offsetof(motor_memoria_trabalho, soma_vendas) == 2442);
static_assert(offsetof(motor_memoria_trabalho, duracao_venda) == 2446);
static_assert(offsetof(motor_memoria_trabalho, prazo_z) == 2450);
static_assert(offsetof(motor_memoria_trabalho, inicio_documento) == 2454);
static_assert(offsetof(motor_memoria_trabalho, inicio_venda) == 2458);
static_assert(offsetof(motor_memoria_trabalho, relogio) == 2462);
static_assert(offsetof(motor_memoria_trabalho, contador_linhas) == 2475);
static_assert(offsetof(motor_memoria_trabalho, checksum) == 2476);
static_assert(offsetof(motor_memoria_trabalho, eventos) == 2478);
static_assert(offsetof(motor_memoria_trabalho, registro_dia) == 2490);
static_assert(offsetof(motor_memoria_trabalho, item_impressao) == 2690);
static_assert(offsetof(motor_memoria_trabalho, valor_trabalho) == 2698);
static_assert(offsetof(motor_memoria_trabalho, numero_trabalho) == 2706);
static_assert(offsetof(motor_memoria_trabalho, contador_trabalho) == 2708);
static_assert(offsetof(motor_memoria_trabalho, cursor) == 2722);
static_assert(offsetof(motor_memoria_trabalho, digitos) == 2746);
static_assert(offsetof(motor_memoria_trabalho, indice_ultima_linha) == 2805);
static_assert(offsetof(motor_memoria_trabalho, faixa_inicio) == 2979);
static_assert(offsetof(motor_memoria_trabalho, faixa_fim) == 2982);
static_assert(offsetof(motor_memoria_trabalho, contribuinte_trabalho) == 2985);
static_assert(offsetof(motor_memoria_trabalho, valor_ultimo_item) == 3212);
static_assert(offsetof(motor_memoria_trabalho, indice_ultimo_item) == 3220);
static_assert(offsetof(motor_memoria_trabalho, razao_ajuste) == 3221);
static_assert(offsetof(motor_memoria_trabalho, parcela_ajuste) == 3229);
static_assert(offsetof(motor_memoria_trabalho, liquido_item) == 3237);
static_assert(offsetof(motor_memoria_trabalho, itens) == 3245);
static_assert(offsetof(motor_memoria_trabalho, tam_subtotal) == 3247);
static_assert(offsetof(motor_memoria_trabalho, linha_subtotal) == 3249);
static_assert(offsetof(motor_memoria_trabalho, autenticacoes) == 3349);
static_assert(offsetof(motor_memoria_trabalho, valor_autenticacao) == 3350);
static_assert(offsetof(motor_memoria_trabalho, acumuladores_gravados) == 3358);
static_assert(offsetof(motor_memoria_trabalho, acumulador) == 3360);
static_assert(offsetof(motor_memoria_trabalho, acumuladores) == 3370);
static_assert(offsetof(motor_memoria_trabalho, descritivas) == 3492);
static_assert(offsetof(motor_memoria_trabalho, publicidade) == 3787);
static_assert(offsetof(motor_memoria_trabalho, itens_tabela) == 4259);
static_assert(offsetof(motor_memoria_trabalho, mf_pendente) == 30259);

motor_memoria_trabalho motor_mt = {};
motor_contexto motor_ctx = {};

namespace {

constexpr size_t kCaminho = MOTOR_MAX_DIRETORIO + 32;

struct caminho {
  char texto[kCaminho];
  bool ok;
  caminho(const char* dir, int n) { ok = motor_arq_nome(texto, sizeof texto, dir, n) == 0; }
};

// While a command runs, the flag files it asks about again and again
// (intervention, summer time) are looked at once: nothing but the engine
// changes them within a command, and its own changes pass through muda.
struct Sinalizador {
  int n;
  bool visto = false;
  bool existe = false;
  std::string dir;
};
Sinalizador g_sinalizadores[] = {{MOTOR_ARQ_INTERVENCAO, false, false, ""}, {MOTOR_ARQ_VERAO, false, false, ""}};
bool g_em_comando = false;
long g_comando = 0;  // counts the commands of the process

Sinalizador* sinalizador(int n) {
  for (Sinalizador& s : g_sinalizadores)
    if (s.n == n % 10000) return &s;
  return nullptr;
}

void esquece_sinalizadores() {
  for (Sinalizador& s : g_sinalizadores) s.visto = false;
}

// Every change of a state file goes through here: what the fiscal memory
// keeps of file 6, or what a command saw of a flag file, is then stale.
void muda(int n) {
  if (n % 10000 == MOTOR_ARQ_MF) motor_mf_esquece();
  if (Sinalizador* s = sinalizador(n)) s->visto = false;
}

// A flag file the engine itself made or removed within a command is known
// without looking again: a second look could fail where the first did not.
void sabe(const char* dir, int n, bool existe) {
  Sinalizador* s = g_em_comando ? sinalizador(n) : nullptr;
  if (s != nullptr) *s = {s->n, true, existe, dir != nullptr ? dir : ""};
}

// What a failed open or look at a path says, by errno: the file is not
// there, or it could not be reached.
int ausente_ou_ilegivel() { return errno == ENOENT || errno == ENOTDIR ? MOTOR_AUSENTE : MOTOR_ILEGIVEL; }

// Whether a path names a file: MOTOR_LIDO, MOTOR_AUSENTE, or MOTOR_ILEGIVEL
// when the look itself failed.
int presenca_de(const char* caminho) {
  struct stat st;
  return ::stat(caminho, &st) == 0 ? MOTOR_LIDO : ausente_ou_ilegivel();
}

struct Arquivo {
  int fd;
  explicit Arquivo(int f) : fd(f) {}
  ~Arquivo() {
    if (fd >= 0) ::close(fd);
  }
  Arquivo(const Arquivo&) = delete;
  Arquivo& operator=(const Arquivo&) = delete;
  // Closed now, so that an error the close reports is the caller's.
  bool fecha() {
    const int f = fd;
    fd = -1;
    return ::close(f) == 0;
  }
};

// Every state file is reached through one descriptor with plain system
// calls, never through a stdio buffer: what a call answered is what the
// kernel took, and the callers map every failure to 1.
int abre(const caminho& c, int flags) { return c.ok ? ::open(c.texto, flags | O_CLOEXEC, 0666) : -1; }

// The engine's own state files, whose names must survive a power cut.
bool de_estado(int n) {
  switch (n % 10000) {
    case MOTOR_ARQ_SINAL:
    case MOTOR_ARQ_INTERVENCAO:
    case MOTOR_ARQ_VERAO:
    case MOTOR_ARQ_MF:
    case MOTOR_ARQ_MT:
    case MOTOR_ARQ_INICIADO:
    case MOTOR_ARQ_MT_SLOTS:
      return true;
    default:
      return false;
  }
}

bool sincroniza_pasta_de(const char* caminho) { return yv::sync_parent_dir(caminho); }

// Opens a file, creating it when `flags` asks and it is missing; a file it
// creates gets its name made durable (a sync of the folder), or is removed
// again and the open fails, so that the next attempt creates it once more.
int abre_criando(const char* nome, int flags, mode_t modo, bool nome_duravel) {
  if ((flags & O_CREAT) == 0 || !nome_duravel) return ::open(nome, flags | O_CLOEXEC, modo);
  int fd = ::open(nome, (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(nome, flags | O_EXCL | O_CLOEXEC, modo);
  if (fd < 0) return errno == EEXIST ? ::open(nome, (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC) : -1;
  if (!sincroniza_pasta_de(nome)) {
    const int e = errno;
    ::close(fd);
    ::unlink(nome);
    errno = e;
    return -1;
  }
  return fd;
}

int abre_estado(const caminho& c, int n, int flags) {
  return c.ok ? abre_criando(c.texto, flags, 0666, de_estado(n)) : -1;
}

// All n bytes at the offset, through short transfers and interruptions.
template <typename Op, typename P>
bool tudo(Op op, int fd, P* buf, size_t n, off_t offset) {
  auto* p = reinterpret_cast<std::conditional_t<std::is_const_v<P>, const char, char>*>(buf);
  while (n > 0) {
    ssize_t k = op(fd, p, n, offset);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
    offset += k;
  }
  return true;
}
bool escreve_tudo(int fd, const void* buf, size_t n, off_t offset) { return tudo(::pwrite, fd, buf, n, offset); }
bool le_tudo(int fd, void* buf, size_t n, off_t offset) { return tudo(::pread, fd, buf, n, offset); }
// tam bytes at an offset of an open file; MOTOR_AUSENTE where the file ends
// before them.
int le_de(int fd, long offset, void* buf, size_t tam) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return MOTOR_ILEGIVEL;
  if (st.st_size < offset || static_cast<uint64_t>(st.st_size - offset) < tam) return MOTOR_AUSENTE;
  return le_tudo(fd, buf, tam, offset) ? MOTOR_LIDO : MOTOR_ILEGIVEL;
}

int abre_para_ler(const char* caminho, int& fd) {
  fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
  return fd >= 0 ? MOTOR_LIDO : ausente_ou_ilegivel();
}

// Appends at the end, as a file opened with O_APPEND writes.
bool acrescenta_tudo(int fd, const void* buf, size_t n) {
  return tudo([](int f, const void* p, size_t k, off_t) { return ::write(f, p, k); }, fd, buf, n, 0);
}

int transfere_trecho(const char* dir, int n, long offset, void* buf, int tam, bool grava) {
  if (grava) muda(n);
  caminho c(dir, n);
  if (offset < 0 || tam < 0 || (tam > 0 && buf == nullptr)) return 1;
  Arquivo f(abre(c, grava ? O_RDWR : O_RDONLY));
  if (f.fd < 0) return 1;
  bool ok = tam == 0 || (grava ? escreve_tudo(f.fd, buf, static_cast<size_t>(tam), offset)
                                : le_tudo(f.fd, buf, static_cast<size_t>(tam), offset));
  ok = f.fecha() && ok;
  return ok ? 0 : 1;
}

void progresso(int verbosidade, const char* texto) {
  if (verbosidade >= 3) std::fputs(texto, stdout);
}

void resultado(int verbosidade, int r) {
  if (verbosidade >= 3) std::printf(" r=%d.\n", r);
}

// ---- The working memory's slots ----
//
// File 8 alone could not be written both cheaply and safely: in place, a
// crash tears it; replaced through a temporary file, every command pays two
// syncs, a new file and a rename. So each write-back first puts the image
// into one of two fixed slots of file 108 (a header with a sequence number
// and a hash, then the 31140 bytes), the one not holding the newest image,
// with one fdatasync; then it writes file 8 in place, unsynced. Only the
// synced slot makes a command durable: after a crash or a power cut the
// newest whole slot is the image of the last answered command or of the
// one after it, while file 8 may be missing, short, an older image (its
// unsynced writes lost) or torn among several. The load (motor_le_mt) takes
// the slot and brings file 8 level with it.

constexpr int64_t kTamSlot = 32768;  // page-aligned: a torn slot never touches the other
constexpr uint32_t kMagiaSlot = 0x544D5659;  // "YVMT"

struct cabeca_slot {
  uint32_t magia;
  uint32_t tamanho;
  uint64_t sequencia;
  uint64_t hash;  // of the three fields above and the image
  uint64_t reservado;
} __attribute__((packed));
static_assert(sizeof(cabeca_slot) == 32);
static_assert(sizeof(cabeca_slot) + MOTOR_TAM_MT <= kTamSlot);

// The hash tells a slot cut short or torn by sectors from a whole one.
uint64_t hash_slot(const cabeca_slot& c, const void* imagem) {
  return yv::hash64(imagem, MOTOR_TAM_MT, yv::hash64(&c, offsetof(cabeca_slot, hash), 0x51075107));
}

struct Slot {
  bool valido = false;
  uint64_t sequencia = 0;
  unsigned char imagem[MOTOR_TAM_MT];
};

struct Slots {
  Slot s[2];
  const Slot* mais_novo() const {
    if (s[0].valido && (!s[1].valido || s[0].sequencia > s[1].sequencia)) return &s[0];
    return s[1].valido ? &s[1] : nullptr;
  }
  int lugar_mais_novo() const {
    const Slot* n = mais_novo();
    return n == nullptr ? -1 : static_cast<int>(n - s);
  }
};

// Both slots of the open file: false when one could not be read, since the
// one not read may be the newest. A slot the file ends before was never
// written whole; one read and found torn is not valid; neither is an error.
bool le_slots(int fd, Slots& r) {
  r = Slots{};
  for (int i = 0; i < 2; ++i) {
    cabeca_slot c;
    Slot& s = r.s[i];
    const int cabeca = le_de(fd, i * kTamSlot, &c, sizeof c);
    const int imagem = cabeca == MOTOR_LIDO ? le_de(fd, i * kTamSlot + static_cast<long>(sizeof c), s.imagem, MOTOR_TAM_MT)
                                            : cabeca;
    if (imagem == MOTOR_ILEGIVEL) return false;
    if (imagem != MOTOR_LIDO || c.magia != kMagiaSlot || c.tamanho != MOTOR_TAM_MT) continue;
    s.valido = hash_slot(c, s.imagem) == c.hash;
    s.sequencia = c.sequencia;
  }
  return true;
}

bool grava_slot(int fd, int lugar, uint64_t seq, const void* imagem) {
  static unsigned char bloco[sizeof(cabeca_slot) + MOTOR_TAM_MT];
  cabeca_slot c{kMagiaSlot, MOTOR_TAM_MT, seq, 0, 0};
  c.hash = hash_slot(c, imagem);
  std::memcpy(bloco, &c, sizeof c);
  std::memcpy(bloco + sizeof c, imagem, MOTOR_TAM_MT);
  return escreve_tudo(fd, bloco, sizeof bloco, lugar * kTamSlot);
}

// A slot whose write or sync failed may still reach the disk whole, or be
// read whole from the page cache by the next load: it would bring back a
// command answered as failed. Its header is cleared, as far as the disk
// still takes writes; the next write-back goes into the same slot with a
// higher sequence anyway.
void anula_slot(int fd, int lugar) {
  const cabeca_slot vazio{};
  if (escreve_tudo(fd, &vazio, sizeof vazio, lugar * kTamSlot)) (void)::fdatasync(fd);
}

// Where the newest whole slot stands, as last seen.
struct Posicao {
  int lugar = -1;  // -1: no valid slot
  uint64_t sequencia = 0;
};

// The slots of the directory last written, so that a write-back does not
// read them again; known only while the file is the same one.
struct Conhecidos {
  bool valido = false;  // the working directory's name is empty
  std::string dir;
  dev_t dev = 0;
  ino_t ino = 0;
  Posicao pos;
  uint64_t tentada = 0;  // the highest sequence a write was given, done or not
} g_slots;

void lembra(Conhecidos& k, const char* dir, const struct stat& st, const Slots& lidos) {
  k.valido = true;
  k.dir = dir;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.pos = {lidos.lugar_mais_novo(), lidos.mais_novo() != nullptr ? lidos.mais_novo()->sequencia : 0};
  k.tentada = k.pos.sequencia;
}

// Where the newest slot of the open file stands: as remembered while it is
// the same file, else read from it; false when it could not be read (then
// no slot may be written: the one not read may be the newest).
bool conhece(Conhecidos& k, const char* dir, int fd, const struct stat& st, Posicao& pos) {
  if (!k.valido || k.dir != dir || k.dev != st.st_dev || k.ino != st.st_ino) {
    static Slots lidos;
    if (!le_slots(fd, lidos)) return false;
    lembra(k, dir, st, lidos);
  }
  pos = k.pos;
  return true;
}

// A state file kept open from one write-back to the next, which saves an
// open, a look-up of its path and a close on every command. Checked with one
// fstat each time: a file removed, or replaced by a rename over it, has no
// name left and is opened again by its name. (Moving it away while the POS
// runs is not seen: the folder is the engine's.)
class Aberto {
 public:
  Aberto() = default;
  Aberto(const Aberto&) = delete;
  Aberto& operator=(const Aberto&) = delete;
  ~Aberto() { fecha(); }
  // The descriptor of the file of that name (opened with `flags` when it is
  // not open), -1 on failure; `st` what stat says of it.
  int abre(const char* nome, int flags, mode_t modo, struct stat& st) {
    if (fd_ >= 0 && nome_ == nome && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) return fd_;
    fecha();
    const int fd = abre_criando(nome, flags, modo, true);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return -1;
    }
    fd_ = fd;
    nome_ = nome;
    return fd_;
  }
  void fecha() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    nome_.clear();
  }

 private:
  int fd_ = -1;
  std::string nome_;
};

Aberto g_aberto_slots, g_aberto_8;

// The image the disk holds for the loaded directory, as far as this process
// knows: the one last read from it or synced into a slot. A command whose
// write-back fails goes back to it.
struct Duravel {
  bool valido = false;
  std::string dir;
  unsigned char imagem[MOTOR_TAM_MT];
} g_duravel;

void guarda_duravel(const char* dir, const void* imagem) {
  g_duravel.valido = true;
  g_duravel.dir = dir;
  std::memcpy(g_duravel.imagem, imagem, MOTOR_TAM_MT);
}

// The bytes where two images differ, from the first to the last one.
struct Trecho {
  size_t de = 0, ate = 0;  // empty when equal
};

// Compared a block at a time, large blocks first: the item table the
// scan crosses is most of the image.
Trecho difere(const unsigned char* a, const unsigned char* b) {
  size_t i = 0, j = MOTOR_TAM_MT;
  for (size_t k : {size_t{4096}, size_t{64}, size_t{1}})
    while (i + k <= j && std::memcmp(a + i, b + i, k) == 0) i += k;
  for (size_t k : {size_t{4096}, size_t{64}, size_t{1}})
    while (j >= i + k && std::memcmp(a + j - k, b + j - k, k) == 0) j -= k;
  return {i, j};
}

// File 8 as this process last wrote it whole: holding the image of the
// disk (g_duravel) while it is that same file. A write-back then writes only
// the bytes that changed, most of the time a few hundred.
struct Arquivo8 {
  bool valido = false;
  std::string nome;
  dev_t dev = 0;
  ino_t ino = 0;
} g_arquivo8;

// Writes the image over file 8 in place, keeping a longer file's tail; only
// the bytes of `mudou` where file 8 is known to hold the image they changed
// from. A file 8 with another name (a hard link kept as a copy) is not
// touched: a new file takes its place, so the copy keeps the old image.
bool grava_arquivo_8(const char* nome, const void* imagem, bool sincroniza, const Trecho* mudou = nullptr) {
  const bool conhecido = g_arquivo8.valido && g_arquivo8.nome == nome;
  g_arquivo8.valido = false;
  struct stat st;
  const int fd = g_aberto_8.abre(nome, O_WRONLY | O_CREAT, 0777, st);
  if (fd < 0) return false;
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    g_aberto_8.fecha();
    std::string dados(static_cast<const char*>(imagem), MOTOR_TAM_MT);
    if (auto antigo = yv::read_file(nome); antigo && antigo->size() > dados.size())
      dados.append(*antigo, dados.size(), std::string::npos);
    return yv::write_file_atomic(nome, dados, 0777);
  }
  const bool parcial = mudou != nullptr && conhecido && g_arquivo8.dev == st.st_dev && g_arquivo8.ino == st.st_ino &&
                       st.st_size >= MOTOR_TAM_MT;
  const auto* p = static_cast<const unsigned char*>(imagem);
  const bool ok = parcial ? mudou->ate == mudou->de ||
                                escreve_tudo(fd, p + mudou->de, mudou->ate - mudou->de, static_cast<off_t>(mudou->de))
                          : escreve_tudo(fd, imagem, MOTOR_TAM_MT, 0);
  if (!ok || (sincroniza && ::fdatasync(fd) != 0)) {
    g_aberto_8.fecha();
    return false;
  }
  g_arquivo8 = {true, nome, st.st_dev, st.st_ino};
  return true;
}

// File 8 read at a load and found to hold the disk's image.
void conhece_arquivo_8(const char* nome) {
  struct stat st;
  g_arquivo8.valido = ::stat(nome, &st) == 0 && S_ISREG(st.st_mode);
  if (g_arquivo8.valido) g_arquivo8 = {true, nome, st.st_dev, st.st_ino};
}

// The image into the slot that does not hold the newest one, synced: a crash
// in this write leaves that one whole. 0 written, 1 failed (the newest slot
// still the one it was).
int grava_nos_slots(const char* dir, const void* imagem) {
  return yv::guard(1, [&] {
    caminho slots(dir, MOTOR_ARQ_MT_SLOTS);
    if (!slots.ok) return 1;
    struct stat st;
    const int fd = g_aberto_slots.abre(slots.texto, O_RDWR | O_CREAT, 0666, st);
    if (fd < 0) return 1;
    Posicao pos;
    if (!conhece(g_slots, dir, fd, st, pos)) {
      g_aberto_slots.fecha();
      return 1;
    }
    const int lugar = pos.lugar < 0 ? 0 : 1 - pos.lugar;
    const uint64_t seq = (g_slots.tentada > pos.sequencia ? g_slots.tentada : pos.sequencia) + 1;
    g_slots.tentada = seq;
    if (!grava_slot(fd, lugar, seq, imagem) || ::fdatasync(fd) != 0) {
      anula_slot(fd, lugar);
      g_aberto_slots.fecha();
      return 1;
    }
    g_slots.pos = {lugar, seq};
    guarda_duravel(dir, imagem);
    return 0;
  });
}

}  // namespace

void motor_responde(const void* dados, int tamanho) {
  if (tamanho <= 0 || dados == nullptr) {
    motor_ctx.tam_resposta = 0;
    return;
  }
  if (tamanho > MOTOR_MAX_RESPOSTA) tamanho = MOTOR_MAX_RESPOSTA;
  std::memmove(motor_ctx.resposta, dados, static_cast<size_t>(tamanho));
  motor_ctx.tam_resposta = static_cast<int16_t>(tamanho);
}

int motor_arq_nome(char* dest, size_t tam, const char* dir, int n) {
  if (dest == nullptr || tam == 0) return 1;
  if (dir == nullptr) dir = "";
  size_t len = std::strlen(dir);
  const char* barra = (len > 0 && dir[len - 1] != '/') ? "/" : "";
  int m = n % 10000;
  if (m < 0) m += 10000;
  int w = std::snprintf(dest, tam, "%s%sQ47Q%04d.XXX", dir, barra, m);
  if (w < 0 || static_cast<size_t>(w) >= tam) {
    dest[0] = '\0';
    return 1;
  }
  return 0;
}

std::string motor_arq_nome_texto(const char* dir, int n) {
  caminho c(dir, n);
  return c.ok ? c.texto : "";
}

int motor_arq_presenca(const char* dir, int n) {
  Sinalizador* s = g_em_comando ? sinalizador(n) : nullptr;
  if (s != nullptr && s->visto && s->dir == (dir != nullptr ? dir : "")) return s->existe ? MOTOR_LIDO : MOTOR_AUSENTE;
  caminho c(dir, n);
  const int r = c.ok ? presenca_de(c.texto) : MOTOR_AUSENTE;
  if (r != MOTOR_ILEGIVEL) sabe(dir, n, r == MOTOR_LIDO);
  return r;
}

int motor_arq_existe(const char* dir, int n) { return motor_arq_presenca(dir, n) == MOTOR_LIDO ? 1 : 0; }

void motor_arq_em_comando(int sim) {
  g_em_comando = sim != 0;
  if (g_em_comando) ++g_comando;
  esquece_sinalizadores();
}

int motor_arq_le_sinalizadores(const char* dir) {
  for (const Sinalizador& s : g_sinalizadores)
    if (motor_arq_presenca(dir, s.n) == MOTOR_ILEGIVEL) return 0;
  return 1;
}

long motor_arq_comando_atual() { return g_em_comando ? g_comando : 0; }

int motor_arq_sincroniza_pasta(const char* dir) {
  caminho c(dir, MOTOR_ARQ_MT);
  return c.ok && sincroniza_pasta_de(c.texto) ? 0 : 1;
}

int motor_arq_apaga(const char* dir, int n) {
  muda(n);
  caminho c(dir, n);
  if (!c.ok || ::unlink(c.texto) != 0) return 1;
  sabe(dir, n, false);
  return !de_estado(n) || sincroniza_pasta_de(c.texto) ? 0 : 1;
}

int motor_arq_renomeia(const char* dir, int n, int m) {
  muda(n);
  muda(m);
  caminho de(dir, n), para(dir, m);
  if (!de.ok || !para.ok || ::rename(de.texto, para.texto) != 0) return 1;
  return !(de_estado(n) || de_estado(m)) || sincroniza_pasta_de(para.texto) ? 0 : 1;
}

int motor_arq_cria_sinalizador(const char* dir, int n) {
  const int presente = motor_arq_presenca(dir, n);
  if (presente == MOTOR_LIDO) return 0;
  if (presente == MOTOR_ILEGIVEL) return 1;
  if (motor_arq_acrescenta(dir, n, "\n", 1, 1) == 0) {
    sabe(dir, n, true);
    return 0;
  }
  // A flag is set while it exists: one made here whose line could not be
  // written goes again, so that a failure leaves the flag as it was.
  (void)motor_arq_apaga(dir, n);
  return 1;
}

// Appended whole or not at all: a piece the disk did not take whole is cut
// off again (a file made for it removed), so that a spool never ends in
// part of a line and what it held stays as it was. The engine's own state
// files (flags) are synced with the name a creation made; the others (the
// spools an outside program reads at once) are not.
int motor_arq_acrescenta(const char* dir, int n, const void* buf, int tam, int /*texto: the same on this system*/) {
  muda(n);
  caminho c(dir, n);
  if (!c.ok || (tam > 0 && buf == nullptr)) return 1;
  yv::FileAppender f(c.texto);
  const bool ok = f.open() && (tam <= 0 || f.write(buf, static_cast<size_t>(tam)));
  return ok && f.commit(de_estado(n)) ? 0 : 1;
}

int motor_arq_grava_sincrono(const char* dir, int n, const void* buf, int tam) {
  muda(n);
  caminho c(dir, n);
  if (!c.ok || tam < 0 || (tam > 0 && buf == nullptr)) return 1;
  // The working memory goes through its slots: one synced write, and file 8
  // rewritten after it (see motor_grava_mt).
  if (n % 10000 == MOTOR_ARQ_MT && tam == MOTOR_TAM_MT) return motor_grava_mt(dir, buf);
  // Replaced whole through a synced temporary file, so a crash leaves the old
  // file or the new one, never a torn mix. A longer file keeps its tail.
  std::string dados(static_cast<const char*>(buf), static_cast<size_t>(tam));
  if (auto antigo = yv::read_file(c.texto); antigo && antigo->size() > dados.size())
    dados.append(*antigo, dados.size(), std::string::npos);
  return yv::write_file_atomic(c.texto, dados, 0777) ? 0 : 1;
}

int motor_arq_le(const char* dir, int n, void* buf, int tam) { return transfere_trecho(dir, n, 0, buf, tam, false); }

int motor_arq_grava_trecho(const char* dir, int n, long offset, const void* buf, int tam) {
  return transfere_trecho(dir, n, offset, const_cast<void*>(buf), tam, true);
}

int motor_arq_le_trecho(const char* dir, int n, long offset, void* buf, int tam) {
  return transfere_trecho(dir, n, offset, buf, tam, false);
}


int motor_arq_le_estado(const char* dir, int n, long offset, void* buf, int tam) {
  caminho c(dir, n);
  if (!c.ok || offset < 0 || tam < 0 || (tam > 0 && buf == nullptr)) return MOTOR_AUSENTE;
  int fd;
  if (const int r = abre_para_ler(c.texto, fd); r != MOTOR_LIDO) return r;
  Arquivo f(fd);
  return le_de(f.fd, offset, buf, static_cast<size_t>(tam));
}

int motor_arq_le_caminho(const char* nome, std::string& dados) {
  dados.clear();
  int fd;
  if (const int r = abre_para_ler(nome, fd); r != MOTOR_LIDO) return r;
  Arquivo f(fd);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return MOTOR_ILEGIVEL;
  dados.resize(static_cast<size_t>(st.st_size));
  return le_de(f.fd, 0, dados.data(), dados.size()) == MOTOR_LIDO ? MOTOR_LIDO : MOTOR_ILEGIVEL;
}

int motor_arq_sincroniza(const char* dir, int n) {
  caminho c(dir, n);
  Arquivo f(abre(c, O_RDONLY));
  if (f.fd < 0) return 1;
  bool ok = ::fdatasync(f.fd) == 0;
  ok = f.fecha() && ok;
  return ok ? 0 : 1;
}

int motor_arq_cria(const char* dir, int n, long tam, int valor) {
  muda(n);
  caminho c(dir, n);
  Arquivo f(abre_estado(c, n, O_WRONLY | O_CREAT | O_TRUNC));
  if (f.fd < 0) return 1;
  unsigned char bloco[256];
  std::memset(bloco, valor, sizeof bloco);
  bool ok = true;
  for (long resta = tam; ok && resta > 0; resta -= static_cast<long>(sizeof bloco)) {
    size_t parte = resta < static_cast<long>(sizeof bloco) ? static_cast<size_t>(resta) : sizeof bloco;
    ok = acrescenta_tudo(f.fd, bloco, parte);
  }
  // A memory made on a full disk is cut short: only a whole one, on disk,
  // counts as made.
  ok = ok && ::fdatasync(f.fd) == 0;
  ok = f.fecha() && ok;
  return ok ? 0 : 1;
}

namespace {

// The folder this process holds (see motor_arq_toma_pasta), by the lock
// of yv::FileLock: a forked child drops its copy at once and forgets the
// load; a command of its own loads again and is refused while the parent
// holds the folder.
struct Dono {
  yv::FileLock trava;
  char dir[MOTOR_MAX_DIRETORIO + 1] = "";
  void solta() {
    trava.release();
    dir[0] = '\0';
    motor_ctx.carregado = false;
  }
} g_dono;

void solta_no_filho() { g_dono.solta(); }

}  // namespace

int motor_arq_toma_pasta(const char* dir, bool* ja_tinha) {
  if (dir == nullptr) dir = "";
  caminho c(dir, MOTOR_ARQ_DONO);
  const bool tinha = std::strcmp(g_dono.dir, dir) == 0 && c.ok && g_dono.trava.holds(c.texto);
  if (ja_tinha != nullptr) *ja_tinha = tinha;
  if (tinha) return MOTOR_OK;
  g_dono.solta();
  static const bool no_fork = ::pthread_atfork(nullptr, nullptr, solta_no_filho) == 0;
  (void)no_fork;
  if (!c.ok) {
    errno = ENAMETOOLONG;
    return MOTOR_MF_FALHA;
  }
  if (const int e = g_dono.trava.take(c.texto); e != 0)
    return e == EWOULDBLOCK || e == ENOENT || e == ENOTDIR ? MOTOR_INDISPONIVEL : MOTOR_MF_FALHA;
  yv::copy_text(g_dono.dir, sizeof g_dono.dir, dir);
  return MOTOR_OK;
}

void motor_arq_solta_pasta() { g_dono.solta(); }

int motor_salva_mt() {
  if (!motor_ctx.mt_presente) return 0;
  if (motor_mt_duravel()) {
    // Already in its slot (a Z or a restart count wrote it first): no second
    // sync, file 8 only brought level where it is not.
    caminho f8(motor_ctx.diretorio_carregado, MOTOR_ARQ_MT);
    const Trecho nada;
    if (f8.ok) (void)yv::guard(1, [&] { return grava_arquivo_8(f8.texto, &motor_mt, false, &nada) ? 0 : 1; });
    return 0;
  }
  return motor_grava_mt(motor_ctx.diretorio_carregado, &motor_mt);
}

int motor_grava_mt(const char* dir, const void* imagem) {
  caminho f8(dir, MOTOR_ARQ_MT);
  if (!f8.ok) return 1;
  // What changed since the image file 8 holds, if it holds the disk's.
  const bool de_duravel = g_duravel.valido && g_duravel.dir == dir;
  const Trecho mudou = de_duravel ? difere(g_duravel.imagem, static_cast<const unsigned char*>(imagem)) : Trecho{};
  if (grava_nos_slots(dir, imagem) != 0) return 1;
  // Durable from here: file 8 is brought level, without a sync of its own.
  (void)yv::guard(1, [&] { return grava_arquivo_8(f8.texto, imagem, false, de_duravel ? &mudou : nullptr) ? 0 : 1; });
  return 0;
}

int motor_mt_duravel() {
  return g_duravel.valido && g_duravel.dir == motor_ctx.diretorio_carregado &&
                 std::memcmp(g_duravel.imagem, &motor_mt, MOTOR_TAM_MT) == 0
             ? 1
             : 0;
}

int motor_mt_duravel_exceto_marca() {
  if (!g_duravel.valido || g_duravel.dir != motor_ctx.diretorio_carregado) return 0;
  constexpr size_t p = offsetof(motor_memoria_trabalho, mf_pendente);
  const auto* m = reinterpret_cast<const unsigned char*>(&motor_mt);
  return std::memcmp(g_duravel.imagem, m, p) == 0 &&
                 std::memcmp(g_duravel.imagem + p + 1, m + p + 1, MOTOR_TAM_MT - p - 1) == 0 && m[p] == 0
             ? 1
             : 0;
}

int motor_volta_ao_duravel() {
  if (!g_duravel.valido || g_duravel.dir != motor_ctx.diretorio_carregado) return 0;
  // A pending mark cleared since stays cleared: the fiscal memory is level.
  const unsigned char pendente = motor_mt.mf_pendente;
  std::memcpy(&motor_mt, g_duravel.imagem, MOTOR_TAM_MT);
  if (pendente == 0) motor_mt.mf_pendente = 0;
  return 1;
}

int motor_le_mt(const char* dir) {
  return yv::guard(0, [&] {
    caminho slots(dir, MOTOR_ARQ_MT_SLOTS), f8(dir, MOTOR_ARQ_MT);
    if (!slots.ok || !f8.ok) return 0;
    // Everything is read before anything is written: a file that could not
    // be read may hold the newest image, and writing an older one over it
    // would lose commands already answered. Torn or missing is not an error.
    static unsigned char arquivo[MOTOR_TAM_MT];
    const int lido_8 = motor_arq_le_estado(dir, MOTOR_ARQ_MT, 0, arquivo, MOTOR_TAM_MT);
    if (lido_8 == MOTOR_ILEGIVEL) return MOTOR_MT_ILEGIVEL;
    const bool tem_arquivo = lido_8 == MOTOR_LIDO;
    // A load reads every file afresh: what the engine kept open may have
    // been replaced while no command ran.
    g_aberto_slots.fecha();
    g_aberto_8.fecha();
    static Slots lidos;
    lidos = Slots{};
    Arquivo a(::open(slots.texto, O_RDWR | O_CLOEXEC));
    if (a.fd < 0 && errno != ENOENT) return MOTOR_MT_ILEGIVEL;
    struct stat st_slots {};
    if (a.fd >= 0 && (::fstat(a.fd, &st_slots) != 0 || !le_slots(a.fd, lidos))) return MOTOR_MT_ILEGIVEL;
    const Slot* novo = lidos.mais_novo();
    if (novo == nullptr) {
      // No whole slot (a directory of an older build, or a file 8 put in
      // place with the slots removed, as a restore must do): file 8 becomes
      // the first, so that a crash in the next write-back finds the image
      // it replaces.
      if (!tem_arquivo) return 0;
      std::memcpy(&motor_mt, arquivo, MOTOR_TAM_MT);
      guarda_duravel(dir, arquivo);
      conhece_arquivo_8(f8.texto);
      (void)grava_nos_slots(dir, arquivo);
      return 1;
    }
    // The newest whole slot is what the last answered command left (or the
    // command in progress, done). File 8 differing from it was left behind:
    // its unsynced writes lost or torn. It is brought level and synced.
    std::memcpy(&motor_mt, novo->imagem, MOTOR_TAM_MT);
    lembra(g_slots, dir, st_slots, lidos);
    guarda_duravel(dir, novo->imagem);
    if (!tem_arquivo || std::memcmp(arquivo, novo->imagem, MOTOR_TAM_MT) != 0)
      (void)grava_arquivo_8(f8.texto, novo->imagem, true);
    else
      conhece_arquivo_8(f8.texto);
    return 1;
  });
}

// The rule, r = rotl1(r ^ b) for every byte from 0xCAFE, is linear: r ends
// as 0xCAFE rotated by the byte count, XOR each byte rotated by the count of
// steps from it to the end, mod 16. So the bytes are folded 16 at a time
// into 16 lanes first, one rotation each: every command runs the rule twice.
uint16_t motor_calcula_checksum() {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&motor_mt) + MOTOR_TOTAIS_INICIO;
  constexpr int n = MOTOR_TOTAIS_FIM - MOTOR_TOTAIS_INICIO + 1;
  uint64_t a = 0, b = 0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, p + i + 8, 8);
    a ^= x;
    b ^= y;
  }
  unsigned char faixa[16];  // faixa[c]: the XOR of the bytes at i % 16 == c
  std::memcpy(faixa, &a, 8);
  std::memcpy(faixa + 8, &b, 8);
  for (; i < n; ++i) faixa[i % 16] ^= p[i];
  const auto rot = [](unsigned v, int k) { return ((v << (k & 15)) | (v >> (16 - (k & 15)))) & 0xFFFFu; };
  unsigned r = rot(0xCAFE, n);
  for (int c = 0; c < 16; ++c) r ^= rot(faixa[c], n - c);
  return static_cast<uint16_t>(r);
}

void motor_atualiza_checksum() { motor_mt.checksum = motor_calcula_checksum(); }

int motor_confere_checksum() { return motor_mt.checksum == motor_calcula_checksum() ? 1 : 0; }

int motor_cria_memorias_base(const char* dir, const char* fabricacao, int verbosidade) {
  if (dir == nullptr) dir = "";
  // Never made anew under a process that runs it.
  if (const int r = motor_arq_toma_pasta(dir); r != MOTOR_OK) return r;
  // Flag 9 says the directory is initialised: made last, so that a creation
  // cut short, or refused by the disk at any step, leaves a directory that
  // answers 39 and is created again.
  if (motor_arq_existe(dir, MOTOR_ARQ_INICIADO) && motor_arq_apaga(dir, MOTOR_ARQ_INICIADO) != 0) return MOTOR_MF_FALHA;
  motor_criacao_em_curso(dir);
  struct fim_criacao {
    ~fim_criacao() { motor_criacao_em_curso(nullptr); }
  } fim;
  // A new working memory: the slots of an earlier one must not speak for it.
  if (motor_arq_existe(dir, MOTOR_ARQ_MT_SLOTS) && motor_arq_apaga(dir, MOTOR_ARQ_MT_SLOTS) != 0) return MOTOR_MF_FALHA;
  g_slots.valido = false;
  g_duravel.valido = false;
  g_arquivo8.valido = false;
  g_aberto_slots.fecha();
  g_aberto_8.fecha();
  progresso(verbosidade, "Criando MF...");
  int r = motor_arq_cria(dir, MOTOR_ARQ_MF, MOTOR_TAM_MF, 0xFF);
  resultado(verbosidade, r);
  if (r != 0) return MOTOR_MF_FALHA;
  progresso(verbosidade, "Criando MT...");
  r = motor_arq_cria(dir, MOTOR_ARQ_MT, MOTOR_TAM_MT, 0);
  resultado(verbosidade, r);
  if (r != 0 || motor_arq_le(dir, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT) != 0) return MOTOR_MF_FALHA;
  if (motor_arq_cria_sinalizador(dir, MOTOR_ARQ_SINAL) != 0 || motor_arq_cria_sinalizador(dir, MOTOR_ARQ_INTERVENCAO) != 0)
    return MOTOR_MF_FALHA;

  struct passo {
    const char* rotulo;
    int codigo;
    const char* texto;
  };
  const passo passos[] = {
      {"Inicializando...", 0x32, ""},
      {"Formatando...", 0x44, ""},
      {"Numerando...", 0x45, fabricacao != nullptr ? fabricacao : ""},
      {"Gravando contribuinte...", 0x46, ""},
      {"Zerando...", 0x32, ""},
  };
  r = MOTOR_OK;
  for (const passo& p : passos) {
    unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
    int tam = 0;
    progresso(verbosidade, p.rotulo);
    r = motor_papel.executa_guardado(dir, p.codigo, p.texto, resposta, &tam);
    resultado(verbosidade, r);
    if (r != MOTOR_OK) break;
  }
  const bool fora_de_intervencao = motor_arq_apaga(dir, MOTOR_ARQ_INTERVENCAO) == 0;
  if (r != MOTOR_OK) return r;
  if (!fora_de_intervencao) return MOTOR_MF_FALHA;
  unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
  (void)motor_papel.executa_guardado(dir, 0x30, "Z", resposta, &tam);
  if (motor_arq_grava_sincrono(dir, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT) != 0) return MOTOR_MF_FALHA;
  if (motor_arq_cria_sinalizador(dir, MOTOR_ARQ_INICIADO) != 0) return MOTOR_MF_FALHA;
  return MOTOR_OK;
}

int motor_cria_memorias(const char* dir, const char* fabricacao, int verbosidade) {
  return motor_papel.cria_memorias(dir, fabricacao, verbosidade);
}

// The logger's records and files: base directory, file names, opening, prefixes, banners, retention, compression.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "archsel.h"
#include "dict.h"
#include "genlog_interno.hpp"
#include "rtclock.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace {

constexpr std::size_t kMaxBase = 241;
constexpr unsigned kPrefixoCriado = 0xBF;  // every date and time part, four-digit year, label
// Lines written without a sync wait up to this many bytes for one write.
constexpr std::size_t kPendente = 4096;

// The last good time() of the clock source GENLOG_OPC_TIME (-1: none yet).
std::atomic<time_t> g_ultimo_time{-1};

unsigned char bcd(int v) { return static_cast<unsigned char>((v / 10) * 16 + v % 10); }
int de_bcd(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }

bool diario(const GENLOG_def* def) { return (def->modo_arquivo & GENLOG_ARQ_DIARIO) != 0; }
bool mensal(const GENLOG_def* def) { return (def->modo_arquivo & GENLOG_ARQ_MENSAL) != 0; }
bool acrescenta(const GENLOG_def* def) { return (def->modo_arquivo & GENLOG_ARQ_ACRESCENTA) != 0; }

void le_relogio(const GENLOG_def* def, unsigned char r[6]) {
  if (!(def->opcoes & GENLOG_OPC_TIME)) {
    RTCLOCK_le(r);
    return;
  }
  time_t t = -1;
  for (int tentativa = 0; tentativa < 6 && t == -1; ++tentativa) {
    t = ::time(nullptr);
    if (t != -1)
      g_ultimo_time = t;
    else
      t = g_ultimo_time;
  }
  if (t == -1) t = 0;
  struct tm tm;
  ::localtime_r(&t, &tm);
  const int campos[6] = {tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec};
  for (int i = 0; i < 6; ++i) r[i] = bcd(campos[i]);
}

// Process-wide and never destroyed: channels uninstalled by exit handlers
// still find their directory after static objects are gone.
char g_base[kMaxBase + 2] = "";
std::once_flag g_base_lida;

void le_base() {
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return;
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  if (YDIC_le_de_arquivo(d, "GENLOGER.CFG") > 0) {
    const char* v = YDIC_recupera(d, "BASE");
    std::size_t n = v != nullptr ? std::strlen(v) : 0;
    if (n >= 1 && n <= kMaxBase) {
      std::memcpy(g_base, v, n);
      if (g_base[n - 1] != '/') g_base[n++] = '/';
      g_base[n] = '\0';
    }
  }
  YDIC_destroi(d);
}

const char* base() {
  std::call_once(g_base_lida, le_base);
  return g_base;
}

std::string diretorio_log(const GENLOG_def* def) {
  std::string d;
  if (!(def->modo_arquivo & GENLOG_ARQ_DIR_PROPRIO)) {
    d = base();
    if (!d.empty() && d.back() != '/') d += '/';
  }
  if (def->caminho != nullptr) d += def->caminho;
  if (!d.empty() && d.back() == '/') d.pop_back();
  return d;
}

std::string nome_do_dia(const GENLOG_def* def, int ano, int mes, int dia) {
  char nome[32];
  std::snprintf(nome, sizeof nome, "/%04d%02d%02d.YL1", ano, mes, mensal(def) ? 0 : dia);
  return diretorio_log(def) + nome;
}

std::string caminho_arquivo(const GENLOG_def* def) {
  if (!diario(def)) return def->caminho != nullptr ? def->caminho : "";
  unsigned char r[6];
  le_relogio(def, r);
  // The BCD bytes print as their decimal digits.
  char nome[32];
  std::snprintf(nome, sizeof nome, "/%04d%02x%02x.YL1", RTCLOCK_ano_com_quatro(de_bcd(r[2])), static_cast<unsigned>(r[1]),
                mensal(def) ? 0u : static_cast<unsigned>(r[0]));
  return diretorio_log(def) + nome;
}

// Text of "/proc/uptime" up to its first non-digit; empty when unreadable.
std::string uptime() {
  std::string s;
  std::FILE* f = std::fopen("/proc/uptime", "r");
  if (f == nullptr) return s;
  char buf[30] = {};
  std::size_t n = std::fread(buf, 1, 29, f);
  std::fclose(f);
  for (std::size_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) s += buf[i];
  return s;
}

std::string parte_relogio() {
  std::string up = uptime();
  time_t agora = ::time(nullptr);
  struct tm g;
  ::gmtime_r(&agora, &g);
  char buf[96];
  std::snprintf(buf, sizeof buf, "[up=%s%s]GMT:%d/%d/%d %02d:%02d:%02d(%lu)%c%c%c%c%c%c", up.c_str(),
                up.empty() ? "" : "s", g.tm_mday, g.tm_mon + 1, g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec,
                static_cast<unsigned long>(agora), GENLOG_byte_compactado(static_cast<unsigned>(g.tm_mday)),
                GENLOG_byte_compactado(static_cast<unsigned>(g.tm_mon + 1)),
                GENLOG_byte_compactado(static_cast<unsigned>(g.tm_year % 100)),
                GENLOG_byte_compactado(static_cast<unsigned>(g.tm_hour)),
                GENLOG_byte_compactado(static_cast<unsigned>(g.tm_min)),
                GENLOG_byte_compactado(static_cast<unsigned>(g.tm_sec)));
  return buf;
}

void banner(GENLOG_def* def, const char* texto, unsigned flags) {
  genlog::Linha l;
  genlog::prefixo(def, flags, l);
  char linha[120];
  std::snprintf(linha, sizeof linha, "%s %s%s.", def->nome != nullptr ? def->nome : "", texto,
                parte_relogio().c_str());
  l.poe_texto(linha);
  l.poe('\n');
  genlog::escreve(def, l);
}

// The kernel thread id of the caller, asked of the kernel once per thread: a
// system call per line costs more than the rest of the line. A fork leaves
// the child with the parent's cached id, so a fork makes every thread ask
// again. The cache sits in the static TLS block glibc keeps for libraries
// loaded later: a dynamic TLS block is malloc'ed on first use, and when it
// lands 16 bytes past a page boundary the AddressSanitizer runtime of this
// toolchain (GCC 12) reads a glibc 2.19 block header before it as the
// block's bounds, so LeakSanitizer's scan at exit runs into unmapped memory.
std::atomic<unsigned> g_geracao_fork{0};

void apos_fork_no_filho() { g_geracao_fork.fetch_add(1, std::memory_order_relaxed); }

long id_da_thread() {
  static const bool registrado = ::pthread_atfork(nullptr, nullptr, apos_fork_no_filho) == 0;
  [[gnu::tls_model("initial-exec")]] thread_local long id = -1;
  [[gnu::tls_model("initial-exec")]] thread_local unsigned geracao = 0;
  const unsigned agora = g_geracao_fork.load(std::memory_order_relaxed);
  if (id < 0 || geracao != agora || !registrado) {
    id = static_cast<long>(::gettid());
    geracao = agora;
  }
  return id;
}

enum class Criacao { Criado, Existia, Falhou };

// Written straight to the descriptor, so that the first write that fails
// (a full disk) ends the creation: a fixed-size file may be large, and
// every fill byte after it would fail the same way. Made only when no file
// is there: another program writing the same log may have made it since
// the look, and truncated its lines would be lost.
Criacao cria_arquivo(const GENLOG_def* def, const std::string& caminho) {
  const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Criacao::Existia : Criacao::Falhou;
  char cab[512];
  int n = std::snprintf(cab, sizeof cab, "~$|%s|%u|%u|%u|%u|%ld|%u|%u|%u|\r\n", def->nome != nullptr ? def->nome : "",
                        def->prefixo, def->opcoes, def->modo_arquivo, def->xor_, static_cast<long>(def->tamanho),
                        def->enchimento, static_cast<unsigned>(def->manter), static_cast<unsigned>(def->apagar));
  n = std::min<int>(n, static_cast<int>(sizeof cab) - 1);
  bool ok = yv::write_all(fd, cab, static_cast<std::size_t>(n));
  if (ok && !acrescenta(def)) {
    char enchimento[4096];
    std::memset(enchimento, def->enchimento, sizeof enchimento);
    for (int64_t i = n; ok && i < def->tamanho;) {
      const std::size_t k = static_cast<std::size_t>(std::min<int64_t>(def->tamanho - i, sizeof enchimento));
      ok = yv::write_all(fd, enchimento, k);
      i += static_cast<int64_t>(k);
    }
  }
  return (::close(fd) == 0) && ok ? Criacao::Criado : Criacao::Falhou;
}

// The offset of the first fill byte of a fixed-size file (its size when
// there is none), or -1 when it cannot be read.
int64_t primeiro_enchimento(const GENLOG_def* def, int fd) {
  char buf[4096];
  for (int64_t pos = 0;;) {
    const ssize_t k = ::pread(fd, buf, sizeof buf, static_cast<off_t>(pos));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -1;
    if (k == 0) return pos;
    const void* achado = std::memchr(buf, def->enchimento, static_cast<std::size_t>(k));
    if (achado != nullptr) return pos + (static_cast<const char*>(achado) - buf);
    pos += k;
  }
}

// A line a crash cut short (the last bytes before `fim` end in no line
// feed) is ended before the next line, so that the next one starts a line
// of its own: not a byte of it is removed.
void termina_linha_cortada(GENLOG_def* def, int64_t fim) {
  if (fim < 1 || (!acrescenta(def) && fim >= def->tamanho)) return;
  char ultimo = 0;
  if (::pread(def->estado->fd, &ultimo, 1, static_cast<off_t>(fim - 1)) != 1) return;
  const char xr = (def->modo_arquivo & GENLOG_ARQ_XOR) ? static_cast<char>(def->xor_) : '\0';
  // The header ends in a plain line feed, the lines in one combined by XOR.
  if (ultimo != '\n' && ultimo != static_cast<char>('\n' ^ xr)) genlog::bruto(def, "\r\n", 2);
}

void abre(GENLOG_def* def) {
  GENLOG_estado* e = def->estado;
  if (e == nullptr || def->aberto) return;
  const std::string caminho = caminho_arquivo(def);
  if (caminho.empty()) return;
  bool criado = false;
  if (!yv::file_exists(caminho)) {
    const Criacao c = cria_arquivo(def, caminho);
    if (c == Criacao::Falhou) return;
    criado = c == Criacao::Criado;
  }
  // Plain system calls, never a stdio buffer: every write's answer is seen
  // (see genlog::esvazia).
  int64_t fim = 0;
  if (acrescenta(def)) {
    // Read too, for its last byte; a file this process may only write is
    // appended to all the same.
    int fd = ::open(caminho.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES) fd = ::open(caminho.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st;
    fim = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    e->fd = fd;
  } else {
    const int fd = ::open(caminho.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    fim = primeiro_enchimento(def, fd);
    if (fim < 0) {
      ::close(fd);
      return;
    }
    def->posicao = fim;
    e->fd = fd;
  }
  e->pendente.clear();
  def->aberto = 1;
  if (criado)
    banner(def, "criado(lnx)", kPrefixoCriado);
  else
    termina_linha_cortada(def, fim);
  genlog::anuncia(def);
}

void fecha(GENLOG_def* def) {
  GENLOG_estado* e = def->estado;
  if (e != nullptr && e->fd >= 0) {
    genlog::esvazia(def);
    // Nothing is left to undo once the lines went out: a failed close
    // (a file system that reports a deferred error there) is not reported,
    // like every failure of the logger.
    (void)::close(e->fd);
    e->fd = -1;
  }
  def->aberto = 0;
}

// One step back: a calendar day, or a month with the day lowered to fit.
// February has 29 days in every year divisible by 4.
void volta(bool por_mes, int& ano, int& mes, int& dia) {
  auto dias_no_mes = [](int m, int a) {
    static const int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && a % 4 == 0 ? 29 : kDias[(m - 1) % 12];
  };
  if (por_mes || --dia < 1) {
    if (--mes < 1) {
      mes = 12;
      --ano;
    }
    int ultimo = dias_no_mes(mes, ano);
    dia = por_mes ? std::min(dia, ultimo) : ultimo;
  }
}

void limpa_passado(GENLOG_def* def) {
  if (!diario(def)) return;
  const bool por_mes = mensal(def);
  if (def->manter == 0) def->manter = por_mes ? 1 : 11;
  if (def->apagar == 0) def->apagar = por_mes ? 2 : 60;
  unsigned char r[6];
  le_relogio(def, r);
  int ano = RTCLOCK_ano_com_quatro(de_bcd(r[2])), mes = de_bcd(r[1]), dia = de_bcd(r[0]);
  if (mes < 1 || mes > 12 || dia < 1 || dia > 31) return;
  for (int i = 0; i < def->manter; ++i) volta(por_mes, ano, mes, dia);
  for (int i = 0; i < def->apagar; ++i) {
    volta(por_mes, ano, mes, dia);
    std::string velho = nome_do_dia(def, ano, mes, dia);
    if (yv::file_exists(velho)) ::unlink(velho.c_str());
  }
}

void inicio_dia(GENLOG_def* def) {
  genlog::fecha_com_texto(def, "fechado");
  if (!diario(def) && def->caminho != nullptr) ::unlink(def->caminho);
  def->anunciado = 0;
  abre(def);
  genlog::fecha_se_necessario(def);
}

bool termina_com(const char* nome, const char* fim) {
  std::size_t n = std::strlen(nome), m = std::strlen(fim);
  return n >= m && std::strcmp(nome + n - m, fim) == 0;
}

void zipa(GENLOG_def* def, YZIP_holder* sessao) {
  genlog::linha(def, GENLOG_LOCAL_FLUSH | GENLOG_LOCAL_FECHA, "zip.");
  genlog::fecha_com_texto(def, "fechado");
  const char* pasta = def->nome != nullptr ? def->nome : "";
  auto insere = [&](const std::string& caminho, const std::string& nome) {
    YZIPx_sessao_insere_arq(sessao, caminho.c_str(), nome.c_str(), pasta);
  };
  if (!diario(def)) {
    if (def->caminho == nullptr) return;
    const char* barra = std::strrchr(def->caminho, '/');
    insere(def->caminho, barra != nullptr ? barra + 1 : def->caminho);
    return;
  }
  const std::string dir = diretorio_log(def);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> nomes;
  while (const dirent* en = ::readdir(d))
    if (termina_com(en->d_name, ".YL1") || termina_com(en->d_name, ".YL0")) nomes.emplace_back(en->d_name);
  ::closedir(d);
  std::sort(nomes.begin(), nomes.end());
  for (const std::string& n : nomes) insere(dir + "/" + n, n);
}

}  // namespace

namespace genlog {

void bruto(GENLOG_def* def, const char* p, std::size_t n) {
  GENLOG_estado* e = def->estado;
  if (e == nullptr || n == 0) return;
  if (!def->aberto) abre(def);
  if (!def->aberto || e->fd < 0) return;
  if (!acrescenta(def)) {
    // A full fixed-size file does not wrap: what does not fit is dropped.
    if (def->posicao >= def->tamanho) return;
    if (static_cast<int64_t>(n) > def->tamanho - def->posicao) n = static_cast<std::size_t>(def->tamanho - def->posicao);
  }
  // Only whole pieces wait together: one that would not fit sends the
  // others first.
  if (!e->pendente.empty() && e->pendente.size() + n > kPendente) esvazia(def);
  if (e->pendente.empty()) e->pendente_em = def->posicao;
  const std::size_t antes = e->pendente.size();
  try {
    e->pendente.reserve(std::max(kPendente, antes + n));
  } catch (...) {
    // The callers of the locked-by-the-caller forms take no exception:
    // a piece with no room is lost, the pieces before it kept.
    return;
  }
  e->pendente.append(p, n);
  if (def->modo_arquivo & GENLOG_ARQ_XOR)
    for (std::size_t i = antes; i < e->pendente.size(); ++i) e->pendente[i] = static_cast<char>(e->pendente[i] ^ def->xor_);
  def->posicao += static_cast<int64_t>(n);
  if (e->pendente.size() >= kPendente) esvazia(def);
}

// The pending lines go out in one write (with what a short write leaves):
// at the end of an append-mode file, at their place in a fixed-size one.
// A write that fails takes them all: what it made of them is undone (cut
// off the end again, or covered with fill again) so that no torn line
// stays and the lines before are as they were; the position goes back to
// where they began, and the next lines are written as usual. A line has
// no answer to give: a line lost is what a full disk costs.
void esvazia(GENLOG_def* def) {
  GENLOG_estado* e = def->estado;
  if (e == nullptr || e->pendente.empty()) return;
  if (e->fd < 0) {
    e->pendente.clear();
    return;
  }
  const std::string& p = e->pendente;
  const bool anexa = acrescenta(def);
  std::size_t feito = 0;
  while (feito < p.size()) {
    const ssize_t k = anexa ? ::write(e->fd, p.data() + feito, p.size() - feito)
                            : ::pwrite(e->fd, p.data() + feito, p.size() - feito,
                                       static_cast<off_t>(e->pendente_em) + static_cast<off_t>(feito));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    feito += static_cast<std::size_t>(k);
  }
  if (feito < p.size()) {
    if (feito > 0 && anexa) {
      // Only bytes of ours at the very end are cut: a line another program
      // appended after them meanwhile stays whole.
      const off_t fim = ::lseek(e->fd, 0, SEEK_CUR);
      struct stat st;
      if (fim >= static_cast<off_t>(feito) && ::fstat(e->fd, &st) == 0 && st.st_size == fim)
        (void)::ftruncate(e->fd, fim - static_cast<off_t>(feito));
    } else if (feito > 0) {
      const std::string enchimento(feito, static_cast<char>(def->enchimento));
      (void)yv::pwrite_all(e->fd, enchimento.data(), enchimento.size(), static_cast<off_t>(e->pendente_em));
    }
    def->posicao = e->pendente_em;
  }
  e->pendente.clear();
}

void prefixo(GENLOG_def* def, unsigned f, Linha& l) {
  unsigned char r[6];
  le_relogio(def, r);
  const bool compacto = f & GENLOG_PRE_COMPACTO;
  const bool sep = f & GENLOG_PRE_SEPARADORES;
  // The BCD digits of the reading print as they stand.
  auto valor = [&](unsigned char b) {
    if (compacto) {
      l.bruto(GENLOG_bcd_compactado(b));
      return;
    }
    static const char kHex[] = "0123456789abcdef";
    l.bruto(kHex[b >> 4]);
    l.bruto(kHex[b & 15]);
  };
  if (f & GENLOG_PRE_DIA) valor(r[0]);
  if (f & GENLOG_PRE_MES) {
    if (sep && (f & GENLOG_PRE_DIA)) l.bruto('/');
    valor(r[1]);
  }
  if (f & GENLOG_PRE_ANO) {
    if (sep && (f & GENLOG_PRE_MES)) l.bruto('/');
    if (compacto || !(f & GENLOG_PRE_ANO4)) {
      valor(r[2]);
    } else {
      char s[16];
      std::snprintf(s, sizeof s, "%04d", RTCLOCK_ano_com_quatro(de_bcd(r[2])));
      l.poe_texto(s);
    }
  }
  if ((f & (GENLOG_PRE_DIA | GENLOG_PRE_MES | GENLOG_PRE_ANO | GENLOG_PRE_ANO4)) && !compacto) l.bruto(' ');
  valor(r[3]);
  if (sep) l.bruto(':');
  valor(r[4]);
  if (f & GENLOG_PRE_SEGUNDOS) {
    if (sep) l.bruto(':');
    valor(r[5]);
  }
  if (!(f & GENLOG_PRE_ROTULO)) {
    l.bruto(' ');
  } else if (def->rotulo != nullptr) {
    l.bruto('<');
    l.poe_texto(def->rotulo);
    l.bruto('>');
  }
  char tid[24];
  auto fim = std::to_chars(tid, tid + sizeof tid - 1, id_da_thread()).ptr;
  *fim++ = ' ';
  for (const char* c = tid; c < fim; ++c) l.bruto(*c);
}

void anuncia(GENLOG_def* def) {
  if (def->anunciado) return;
  def->anunciado = 1;
  if (def->modo_arquivo & GENLOG_ARQ_SEM_BANNER) return;
  escreve(def, "\r\n", 2);
  banner(def, "aberto(lnx)", def->prefixo);
}

// A failed sync cuts nothing and is not reported: the lines are in the file
// whole, only perhaps not past a power cut, and the next line syncs again.
void flush(GENLOG_def* def) {
  GENLOG_estado* e = def->estado;
  if (!def->aberto || e == nullptr || e->fd < 0) return;
  esvazia(def);
  (void)::fdatasync(e->fd);
}

void fecha_se_necessario(GENLOG_def* def) {
  if ((def->modo_arquivo & GENLOG_ARQ_FECHA) && def->aberto) fecha(def);
}

void fecha_com_texto(GENLOG_def* def, const char* texto) {
  if (!def->aberto) return;
  banner(def, texto != nullptr ? texto : "", def->prefixo);
  fecha(def);
}

}  // namespace genlog

extern "C" {

void GENLOGLOCAL_requisita(GENLOG_def* def) {
  if (def == nullptr) return;
  if (def->estado == nullptr) def->estado = new (std::nothrow) GENLOG_estado;
  if (def->estado != nullptr) def->estado->trava.lock();
}

void GENLOGLOCAL_libera(GENLOG_def* def) {
  if (def != nullptr && def->estado != nullptr) def->estado->trava.unlock();
}

void GENLOG_instala(GENLOG_def* def, int reinicia) {
  genlog::travado(def, [&] {
    if (diario(def)) ::mkdir(diretorio_log(def).c_str(), 0777);
    if (reinicia != 0) inicio_dia(def);
    abre(def);
    genlog::flush(def);
    genlog::fecha_se_necessario(def);
    limpa_passado(def);
  });
}

void GENLOG_desinstala(GENLOG_def* def) {
  if (def == nullptr || def->estado == nullptr) return;
  genlog::travado(def, [&] {
    genlog::descarta_buffer(def);
    genlog::desativa_buffer(def);
    genlog::fecha_com_texto(def, "fechado");
    if (!(def->modo_arquivo & GENLOG_ARQ_SEM_BANNER)) {
      banner(def, "desinstalado", def->prefixo);
      fecha(def);
    }
    def->anunciado = 0;
  });
  fecha(def);
  delete def->estado;
  def->estado = nullptr;
}

void GENLOG_fecha(GENLOG_def* def) { genlog::travado(def, [&] { genlog::fecha_com_texto(def, "fechado"); }); }

void GENLOG_fech_com_texto(GENLOG_def* def, const char* texto) {
  genlog::travado(def, [&] { genlog::fecha_com_texto(def, texto); });
}

void GENLOG_inicio_dia(GENLOG_def* def) { genlog::travado(def, [&] { inicio_dia(def); }); }

void GENLOG_limpa_passado(GENLOG_def* def) { genlog::travado(def, [&] { limpa_passado(def); }); }

void GENLOG_zipa(GENLOG_def* def, YZIP_holder* sessao) { genlog::travado(def, [&] { zipa(def, sessao); }); }

char* GENLOG_monta_path(const GENLOG_def* def, char* destino) {
  if (destino == nullptr) return nullptr;
  yv::guard_void([&] {
    std::string d;
    if (def != nullptr && diario(def)) {
      d = diretorio_log(def);
    } else if (def != nullptr && def->caminho != nullptr) {
      const char* barra = std::strrchr(def->caminho, '/');
      if (barra != nullptr) d.assign(def->caminho, barra);
    }
    yv::copy_text(destino, GENLOG_TAM_PATH, d);
  });
  return destino;
}

const char* GENLOG_path_base(void) {
  return yv::guard<const char*>("", [] { return base(); });
}

void GENLOGLOCAL_flush(GENLOG_def* def) {
  if (def != nullptr) genlog::flush(def);
}

void GENLOGLOCAL_fech_se_necessario(GENLOG_def* def) {
  if (def != nullptr) genlog::fecha_se_necessario(def);
}

void GENLOGLOCAL_fech_com_texto(GENLOG_def* def, const char* texto) {
  if (def != nullptr) yv::guard_void([&] { genlog::fecha_com_texto(def, texto); });
}

void GENLOGLOCAL_fecha(GENLOG_def* def) { GENLOGLOCAL_fech_com_texto(def, "fechado"); }

}  // extern "C"

// The record is plain data shared with C callers: the same layout in both.
static_assert(offsetof(GENLOG_def, prefixo) == 24);
static_assert(offsetof(GENLOG_def, tamanho) == 32);
static_assert(offsetof(GENLOG_def, manter) == 44);
static_assert(offsetof(GENLOG_def, estado) == 56);
static_assert(sizeof(GENLOG_def) == 80);

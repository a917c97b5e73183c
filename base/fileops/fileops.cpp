// File copy (local, or rsync over ssh), memory fill and copy.
#include "fileops.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "thread.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"

extern char** environ;

int YELSOPER_modo_copia_arq = 0;

namespace {

constexpr std::size_t kBufferMax = 16384, kBufferMin = 128;
constexpr int kMountLine = 256, kRsyncLine = 1024;

// Runs a program found on the PATH with its arguments as they are (no shell
// reads them), hands each line of its output (stdout and stderr) to
// `on_line`, and answers its exit status, or -1 when it cannot be started.
int run_reading_lines(const std::vector<std::string>& args, int line_max,
                      const std::function<void(const char*)>& on_line) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  if (std::FILE* out = ::fdopen(fds[0], "r")) {
    std::vector<char> line(static_cast<std::size_t>(line_max) + 1);
    while (std::fgets(line.data(), line_max + 1, out) != nullptr) on_line(line.data());
    std::fclose(out);
  } else {
    ::close(fds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A destination below a mount point other than "/" is rewritten with the
// mount's device text (host:directory for a network mount). The mount point
// must end at a path boundary of the destination: /mnt/a is not a prefix of
// /mnt/ab.
void map_mount_line(const char* line, std::string& dest) {
  std::string l(line);
  while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
  std::size_t on = l.find(" on ");
  if (on == std::string::npos) return;
  std::string device = l.substr(0, on);
  std::size_t start = on + 4;
  std::string point = l.substr(start, l.find(' ', start) - start);
  if (point.empty() || point == "/" || dest.compare(0, point.size(), point) != 0) return;
  bool boundary = point.back() == '/' || dest.size() == point.size() || dest[point.size()] == '/';
  if (!boundary) return;
  if (point.back() == '/') {
    if (device.empty() || device.back() != '/') device += '/';
  } else {
    while (!device.empty() && device.back() == '/') device.pop_back();
  }
  dest = device + dest.substr(point.size());
}

// The size rsync reports after "size is ": digits grouped in threes by the
// locale's separator ("1,234,567", "1.234.567"), or plain. Nothing for a
// text that is no such number or a size past a long.
std::optional<long> reported_size(const char* text) {
  std::string digits;
  std::size_t group = 0;  // digits since the last separator
  bool grouped = false;
  for (const char* p = text;; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits += *p;
      ++group;
    } else if ((*p == ',' || *p == '.') && p[1] >= '0' && p[1] <= '9') {
      if (digits.empty() || (grouped ? group != 3 : group > 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      if (grouped && group != 3) return std::nullopt;
      break;
    }
  }
  return yv::number_as<long>(digits);
}

int remote_copy(const char* source, const char* destination, long* size) {
  std::string dest = destination;
  run_reading_lines({"mount"}, kMountLine, [&](const char* line) { map_mount_line(line, dest); });
  // "--" ends the options: a path that begins with '-' stays a path.
  int status = run_reading_lines({"rsync", "-trv", "-e", "ssh", "--", source, dest}, kRsyncLine,
                                 [&](const char* line) {
                                   const char* at = std::strstr(line, "size is ");
                                   if (at == nullptr || size == nullptr) return;
                                   if (const auto v = reported_size(at + 8)) *size = *v;
                                 });
  return status == 0 ? YELSOPER_OK : YELSOPER_REMOTA_FALHOU;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

int copy_descriptors(int in, int out, long* copied) {
  std::unique_ptr<char[]> buf;
  std::size_t n = kBufferMax;
  for (; n >= kBufferMin; n /= 2) {
    buf.reset(new (std::nothrow) char[n]);
    if (buf) break;
  }
  if (!buf) return YELSOPER_SEM_MEMORIA;
  long total = 0;
  for (;;) {
    ssize_t got = ::read(in, buf.get(), n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return YELSOPER_ERRO_LEITURA;
    if (got == 0) break;
    if (!yv::write_all(out, buf.get(), static_cast<std::size_t>(got))) return YELSOPER_ERRO_ESCRITA;
    total += got;
  }
  *copied = total;
  return YELSOPER_OK;
}

int local_copy(const char* source, const char* destination, long* size) {
  Fd in;
  in.fd = ::open(source, O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return errno == ENOENT ? YELSOPER_SEM_ORIGEM : YELSOPER_ERRO_LEITURA;
  // A copy onto its own source is refused, as it always was.
  struct stat from, to;
  if (::fstat(in.fd, &from) == 0 && ::stat(destination, &to) == 0 && from.st_dev == to.st_dev &&
      from.st_ino == to.st_ino)
    return YELSOPER_ERRO_ESCRITA;
  if (*destination == '\0') return YELSOPER_ERRO_ESCRITA;
  // The copy grows beside the destination and takes its place whole: a
  // copy that fails (a full disk, a read error) leaves the destination as
  // it was, or no file where there was none. A device is written as it
  // stands.
  yv::FileReplacement out(destination, 0777);
  if (!out.open()) return YELSOPER_ERRO_ESCRITA;
  long copied = 0;
  const int rc = copy_descriptors(in.fd, out.fd(), &copied);
  if (rc != YELSOPER_OK) return rc;
  if (!out.commit()) return YELSOPER_ERRO_ESCRITA;
  if (size != nullptr) *size = copied;
  return YELSOPER_OK;
}

void two_cancellation_points(YTHREAD_ctrl* t, void*, int) {
  YTHREAD_escalador(t);
  YTHREAD_escalador(t);
}

}  // namespace

extern "C" {

int YELSOPER_copia_arq_modo(int modo, const char* origem, const char* destino, long* tamanho) {
  if (tamanho != nullptr) *tamanho = 0;
  if (modo == YELSOPER_MODO_REMOTO) {
    if (origem == nullptr || destino == nullptr) return YELSOPER_REMOTA_FALHOU;
    return yv::guard(YELSOPER_REMOTA_FALHOU, [&] { return remote_copy(origem, destino, tamanho); });
  }
  if (origem == nullptr || origem[0] == '\0') return YELSOPER_SEM_ORIGEM;
  if (destino == nullptr || destino[0] == '\0') return YELSOPER_ERRO_ESCRITA;
  return local_copy(origem, destino, tamanho);
}

int YELSOPER_copia_arquivo(const char* origem, const char* destino, long* tamanho) {
  return YELSOPER_copia_arq_modo(YELSOPER_modo_copia_arq, origem, destino, tamanho);
}

void* YELSOPER_seta_memoria(void* buf, int valor, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  if (p == nullptr || n == 0) return buf;
  std::memset(p, valor, n);
  return p + n - 1;
}

void* YELSOPER_zera_memoria(void* buf, size_t n) { return YELSOPER_seta_memoria(buf, 0, n); }

void YELSOPER_copia_memoria(void* destino, const void* origem, size_t n) {
  auto* d = static_cast<volatile unsigned char*>(destino);
  auto* s = static_cast<const volatile unsigned char*>(origem);
  if (d == nullptr || s == nullptr) return;
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

int YntExecutaPrograma(const char* programa, ...) {
  const char* args[10] = {programa};
  va_list ap;
  va_start(ap, programa);
  for (int i = 1; programa != nullptr && i < 10; ++i) {
    args[i] = va_arg(ap, const char*);
    if (args[i] == nullptr) break;
  }
  va_end(ap);
  YTHREAD_ctrl* t = YTHREAD_cria();
  if (t == nullptr) return 124;
  if (YTHREAD_dispara(t, two_cancellation_points, args, 0, 0) != YTHREAD_OK) {
    YTHREAD_destroi(t);
    return 125;
  }
  int rc = YTHREAD_espera_terminar(t) == YTHREAD_OK ? 0 : 126;
  YTHREAD_destroi(t);
  return rc;
}

}  // extern "C"

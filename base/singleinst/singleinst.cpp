// The single-instance lock: flock on a lock file held for the process.
#include "singleinst.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

extern "C" const char SINGLEINST_texto_id_versao[] = "SINGLEINST 1.0.0";

namespace {
int g_fd = -1;
}

extern "C" {

int SINGLEINST_arq_pode_executar(const char* arquivo) {
  if (g_fd >= 0) return 1;
  if (arquivo == nullptr || arquivo[0] == '\0') return 0;
  // Close-on-exec: a child left running must not keep the lock for us.
  int fd = ::open(arquivo, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  g_fd = fd;
  return 1;
}

void SINGLEINST_arq_termina(void) {
  if (g_fd < 0) return;
  ::flock(g_fd, LOCK_UN);
  ::close(g_fd);
  g_fd = -1;
}

const char* SINGLEINST_versao_da_biblioteca(void) { return SINGLEINST_texto_id_versao; }

}  // extern "C"

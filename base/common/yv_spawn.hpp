// Outside programs started without a command interpreter: every argument
// reaches the program exactly as given, whatever characters it holds.
#ifndef YV_SPAWN_HPP
#define YV_SPAWN_HPP

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace yv {

struct Spawn {
  pid_t pid = -1;  // -1 when the program could not be started
  int error = 0;   // errno of the failed start
};

// Starts args[0] with args as its argument vector and the process's
// environment. by_path: find args[0] through PATH (else it is a path).
// entrada/saida: descriptors for the child's standard input and output, or -1
// to inherit them. Open them with O_CLOEXEC (pipe2, open), or a child keeps a
// pipe's far end open and its reader never sees the end of its input.
inline Spawn spawn(const std::vector<std::string>& args, bool by_path, int entrada = -1, int saida = -1) {
  Spawn r;
  if (args.empty()) {
    r.error = EINVAL;
    return r;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  if (entrada >= 0) posix_spawn_file_actions_adddup2(&acoes, entrada, 0);
  if (saida >= 0) posix_spawn_file_actions_adddup2(&acoes, saida, 1);
  int rc = by_path ? posix_spawnp(&r.pid, argv[0], &acoes, nullptr, argv.data(), environ)
                   : posix_spawn(&r.pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  if (rc != 0) {
    r.pid = -1;
    r.error = rc;
  }
  return r;
}

// Waits for the child and answers its raw wait status (-1 when it cannot be
// waited for). Signals interrupting the wait are not the child's end.
inline int wait_child(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return -1;
  }
}

// The exit code of a raw wait status; 128 + the signal for a killed child.
inline int exit_code(int status) {
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace yv

#endif

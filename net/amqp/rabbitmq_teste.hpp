// Where the tests' AMQP broker listens and the credentials of its test user (rabbitmq.cmake); a node stopped and let go again.
#ifndef YV_RABBITMQ_TESTE_HPP
#define YV_RABBITMQ_TESTE_HPP

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "yvtest.hpp"

namespace yvtest {

// The broker of a node's fixture ("rabbitmq", the shared one, unless the
// program has a node of its own); ok() is false outside CTest or when it did
// not start.
struct Broker {
  int porta = 0;
  std::string usuario, senha;

  explicit Broker(const std::string& no = "rabbitmq") {
    const char* base = std::getenv("YV_PEERS");
    if (base == nullptr) return;
    dir_ = std::string(base) + "/" + no;
    porta = std::atoi(read_file(dir_ + "/port").c_str());
    usuario = linha(read_file(dir_ + "/usuario"));
    senha = linha(read_file(dir_ + "/senha"));
  }
  bool ok() const { return porta > 0 && !usuario.empty(); }

  // What rabbitmqctl prints for the arguments, run on the broker's node.
  std::string ctl(const std::string& argumentos) const {
    std::string cmd = std::string("sh " YV_RABBITMQ_FIXTURE " ctl ") + dir_ + " " + argumentos + " 2>&1";
    std::string saida;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) saida.append(buf, n);
      ::pclose(p);
    }
    return saida;
  }

  // Stops every process of the node (the process group its fixture started,
  // read from the node's own folder) with SIGSTOP, and waits until each is
  // stopped; they go on when the guard ends. A helper process holds the
  // other end of a pipe and sends SIGCONT when it closes, so the node goes on
  // however this process ends (a failed assertion, a crash, a kill).
  class Congelado {
   public:
    explicit Congelado(const Broker& b) {
      grupo_ = std::atoi(read_file(b.dir_ + "/pid").c_str());
      if (grupo_ <= 1 || ::pipe(tubo_) != 0) return;
      guarda_ = ::fork();
      if (guarda_ == 0) {
        // Only the pipe: a copy of the test's sockets would keep the
        // connections it closes open.
        ::close_range(3, static_cast<unsigned>(tubo_[0]) - 1, 0);
        ::close_range(static_cast<unsigned>(tubo_[0]) + 1, ~0u, 0);
        char c;
        while (::read(tubo_[0], &c, 1) != 0) {
        }
        ::kill(-grupo_, SIGCONT);
        ::_exit(0);
      }
      ::close(tubo_[0]);
      if (guarda_ < 0 || ::kill(-grupo_, SIGSTOP) != 0) return;
      const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!parados() && std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ok_ = parados();
    }
    ~Congelado() { solta(); }
    Congelado(const Congelado&) = delete;
    Congelado& operator=(const Congelado&) = delete;
    bool ok() const { return ok_; }
    // Lets the node go on, and returns once the helper has sent SIGCONT.
    void solta() {
      if (tubo_[1] >= 0) ::close(tubo_[1]);
      tubo_[1] = -1;
      if (guarda_ > 0) ::waitpid(guarda_, nullptr, 0);
      guarda_ = -1;
    }

   private:
    // Every process of the group is stopped ("T" in /proc/<pid>/stat).
    bool parados() const {
      DIR* d = ::opendir("/proc");
      if (d == nullptr) return false;
      int vistos = 0;
      bool todos = true;
      while (dirent* e = ::readdir(d)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        const std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
        const size_t p = stat.rfind(')');
        char estado = 0;
        int pai = 0, grupo = 0;
        if (p == std::string::npos || std::sscanf(stat.c_str() + p + 1, " %c %d %d", &estado, &pai, &grupo) != 3 ||
            grupo != grupo_)
          continue;
        ++vistos;
        todos = todos && estado == 'T';
      }
      ::closedir(d);
      return vistos > 0 && todos;
    }
    int grupo_ = 0;
    int tubo_[2] = {-1, -1};
    pid_t guarda_ = -1;
    bool ok_ = false;
  };

  // A routing key of the running test's own: tests run at once share the
  // broker and its exchanges.
  static std::string chave(const std::string& sufixo = "") {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string k = std::string("yv.") + info->test_suite_name() + "." + info->name() + "." +
                    std::to_string(::getpid()) + sufixo;
    return k;
  }

 private:
  std::string dir_;

  static std::string linha(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
  }
};

}  // namespace yvtest

// Skips the test when the broker is not there (run outside CTest).
#define YV_PRECISA_BROKER(b) \
  if (!(b).ok()) GTEST_SKIP() << "no broker: run through ctest (fixture rabbitmq)"

#endif

// Where the tests' AMQP broker listens and the credentials of its test user (rabbitmq.cmake).
#ifndef YV_RABBITMQ_TESTE_HPP
#define YV_RABBITMQ_TESTE_HPP

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "yvtest.hpp"

namespace yvtest {

// The broker of the fixture; ok() is false outside CTest or when it did not
// start.
struct Broker {
  int porta = 0;
  std::string usuario, senha;

  Broker() {
    const char* base = std::getenv("YV_PEERS");
    if (base == nullptr) return;
    dir_ = std::string(base) + "/rabbitmq";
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

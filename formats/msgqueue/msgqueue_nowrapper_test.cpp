// The facade loaded by file name from a private library folder that holds
// copies of it and the libraries it links: without the AMQP wrapper, and
// with it, unloaded before the process ends.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "msgqueue.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// Copies the library and every library of the system named inside it
// (its needed entries among them), and theirs; the wrapper only when asked.
void copia_fechamento(const std::string& raiz, const fs::path& destino, bool com_wrapper = false) {
  std::set<std::string> feitos;
  std::vector<std::string> pendentes{raiz};
  while (!pendentes.empty()) {
    std::string nome = pendentes.back();
    pendentes.pop_back();
    if ((nome == "libyvamqp.so.u64" && !com_wrapper) || !feitos.insert(nome).second) continue;
    fs::path origem = fs::path(yvtest::libdir()) / nome;
    if (!fs::exists(origem)) continue;
    fs::copy_file(origem, destino / nome);
    std::string bytes = yvtest::read_file(origem.string());
    for (std::size_t i = bytes.find("libyv"); i != std::string::npos; i = bytes.find("libyv", i + 1)) {
      std::size_t f = i + 5;
      while (f < bytes.size() && (std::islower(static_cast<unsigned char>(bytes[f])) ||
                                  std::isdigit(static_cast<unsigned char>(bytes[f])) || bytes[f] == '_'))
        ++f;
      if (bytes.compare(f, 8, std::string(".so.u64\0", 8)) == 0) pendentes.push_back(bytes.substr(i, f + 7 - i));
    }
  }
}

}  // namespace

TEST(MsgqueueWithoutWrapper, CreationFailsToBind) {
  fs::path dir = fs::absolute("lib");
  fs::create_directory(dir);
  copia_fechamento("libyvmsgqueue.so.u64", dir);
  void* lib = dlopen((dir / "libyvmsgqueue.so.u64").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto* inicializa = reinterpret_cast<decltype(YFILAMSG_inicializa)*>(dlsym(lib, "YFILAMSG_inicializa"));
  auto* cria = reinterpret_cast<decltype(YFILAMSG_cria)*>(dlsym(lib, "YFILAMSG_cria"));
  auto* conecta = reinterpret_cast<decltype(YFILAMSG_conecta)*>(dlsym(lib, "YFILAMSG_conecta"));
  ASSERT_TRUE(inicializa && cria && conecta);
  EXPECT_EQ(inicializa(), 0);
  void* h = reinterpret_cast<void*>(1);
  int st = 12345;
  EXPECT_EQ(cria(&st, &h), YFILAMSG_ERR_CRIA_FUNC);
  EXPECT_EQ(st, 12345);
  EXPECT_EQ(cria(&st, &h), YFILAMSG_ERR_CRIA_FUNC);
  EXPECT_EQ(conecta(&st, h, 1, "b", 1, "", ""), YFILAMSG_ERR_CONECTA_FUNC);
}

// Unloaded before the end, the facade lets the wrapper it loaded go then,
// not at the process's end, when its own code is no longer there to run.
TEST(MsgqueueWithoutWrapper, UnloadingTheFacadeUnloadsTheWrapper) {
  fs::path dir = fs::absolute("lib");
  fs::create_directory(dir);
  copia_fechamento("libyvmsgqueue.so.u64", dir, true);
  void* lib = dlopen((dir / "libyvmsgqueue.so.u64").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto* cria = reinterpret_cast<decltype(YFILAMSG_cria)*>(dlsym(lib, "YFILAMSG_cria"));
  auto* destroi = reinterpret_cast<decltype(YFILAMSG_destroi)*>(dlsym(lib, "YFILAMSG_destroi"));
  ASSERT_TRUE(cria && destroi);
  void* h = nullptr;
  int st = 0;
  ASSERT_EQ(cria(&st, &h), 0);
  EXPECT_EQ(destroi(&h), 0);
  const std::string wrapper = (dir / "libyvamqp.so.u64").string();
  void* carregado = dlopen(wrapper.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(carregado, nullptr);
  dlclose(carregado);
  ASSERT_EQ(dlclose(lib), 0);
  EXPECT_EQ(dlopen(wrapper.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

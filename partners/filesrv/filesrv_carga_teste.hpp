// Helpers of the file servers' load tests: the pace of their rounds, the wire of a file, the fuzz target's inputs, the POS serving while a client works.
#ifndef YV_FILESRV_CARGA_TESTE_HPP
#define YV_FILESRV_CARGA_TESTE_HPP

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filesrv_teste.hpp"
#include "yvtest.hpp"

namespace filesrv_teste {

// A whole file on the wire: its length, low byte first, then its data.
inline std::string no_fio(const std::string& dados) {
  const auto n = dados.size();
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)} + dados;
}

// What a client sends in each input of the file server's fuzz corpus (the
// first byte of an input is the target's own), in the order of the names.
inline std::vector<std::string> entradas_do_fuzz(const std::string& pasta) {
  std::vector<std::filesystem::path> nomes;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) nomes.push_back(e.path());
  std::sort(nomes.begin(), nomes.end());
  std::vector<std::string> r;
  for (const auto& n : nomes) {
    const std::string d = yvtest::read_file(n.string());
    if (d.size() > 1) r.push_back(d.substr(1));
  }
  return r;
}

inline std::set<std::string> nomes_na_pasta(const std::string& pasta) {
  std::set<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) r.insert(e.path().filename().string());
  return r;
}

// The pace of a load test: every client does at least `rodadas` rounds and
// goes on for `carga`, up to `mais_rodadas`; nothing waits past `limite`,
// which only a failing run reaches (each wait ends as soon as what it
// waits for is there).
class Ritmo {
 public:
  static constexpr int rodadas = 4;
  static constexpr int mais_rodadas = 400;
  static constexpr auto carga = std::chrono::seconds(3);
  static constexpr auto limite = std::chrono::seconds(150);
  // ms for a connection before it is tried anew: a listener with a short
  // backlog drops what it cannot queue.
  static constexpr int conexao_ms = 100;

  bool passou() const { return std::chrono::steady_clock::now() - inicio_ > limite; }
  bool mais(int rodada) const {
    return rodada < rodadas || (rodada < mais_rodadas && std::chrono::steady_clock::now() - inicio_ < carga);
  }
  // A connection, tried again until it is made; null past the limit.
  std::unique_ptr<Cliente> conecta(int porta) const {
    while (!passou()) {
      auto c = std::make_unique<Cliente>(porta, 0, conexao_ms);
      if (c->ok()) return c;
    }
    return nullptr;
  }

 private:
  std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
};

// Runs the client on a thread of its own while the POS serves (atende
// returns whether it had something to do), until the client is done.
inline void serve_enquanto(const std::function<void()>& cliente, const std::function<bool()>& atende) {
  std::atomic<bool> fim{false};
  std::thread t([&] {
    cliente();
    fim = true;
  });
  while (!fim.load()) atende();
  t.join();
}

}  // namespace filesrv_teste

#endif

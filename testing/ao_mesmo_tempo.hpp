// Several writers at once, as a POS with threads and a second program give
// them: each writer a thread of this process or a child process
// (yvtest::Child), all released together, for tests of what two saves of
// one file at once leave.
#ifndef YV_TESTING_AO_MESMO_TEMPO_HPP
#define YV_TESTING_AO_MESMO_TEMPO_HPP

#include <barrier>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child.hpp"

namespace yvtest {

// Runs faz(i) for every i below threads + processos at once: the first
// `threads` in threads of this process, the others each in a child forked
// before any thread starts (a fork keeps only the calling thread). The
// answers, by i.
inline std::vector<std::string> ao_mesmo_tempo(int threads, int processos,
                                               const std::function<std::string(int)>& faz) {
  std::vector<std::unique_ptr<Child>> filhos;
  for (int p = 0; p < processos; ++p) filhos.push_back(std::make_unique<Child>([&faz](const std::string& i) {
    return faz(std::stoi(i));
  }));
  const int n = threads + processos;
  std::vector<std::string> respostas(static_cast<size_t>(n));
  std::barrier largada(n);
  std::vector<std::thread> corredores;
  for (int i = 0; i < n; ++i)
    corredores.emplace_back([&, i] {
      largada.arrive_and_wait();
      respostas[static_cast<size_t>(i)] =
          i < threads ? faz(i) : filhos[static_cast<size_t>(i - threads)]->call(std::to_string(i));
    });
  for (auto& t : corredores) t.join();
  return respostas;
}

}  // namespace yvtest

#endif

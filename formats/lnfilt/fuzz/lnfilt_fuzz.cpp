// libFuzzer target: a filter definition written by hand, applied to lines
// and fallback texts of any contents into a destination of any capacity
// (allocated to exactly capacity + 1 bytes): the destination stays a text
// of at most its capacity, and every text the filter owns is released.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "lnfilt.h"
#include "yvfuzz.hpp"

namespace {

std::string text(FuzzedDataProvider& in, std::size_t max) {
  std::string s = in.ConsumeRandomLengthString(max);
  return s.substr(0, std::strlen(s.c_str()));
}

void check_slot(const LNFILTCPO& c) {
  if (c.texto == nullptr) return;
  YVFUZZ_CHECK(c.tamanho >= 0 && std::strlen(c.texto) == static_cast<std::size_t>(c.tamanho));
  YVFUZZ_CHECK(c.coluna >= 0 && c.coluna < 100000000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzedDataProvider in(data, size);
  LNFILT4 f;
  std::memset(&f, 0x5A, sizeof f);  // the filter starts as garbage: cria_simples must not read it
  LNFILT4_cria_simples(&f);
  const std::string def = text(in, 256);
  const int ok = LNFILT4_pegou_definicao(&f, def.c_str());
  YVFUZZ_CHECK(ok == 0 || ok == 1);
  for (const auto& c : f.condicao) check_slot(c.operando);
  for (const auto& c : f.alteracao) check_slot(c);
  for (int round = 0; ok == 1 && round < 3 && in.remaining_bytes() > 0; ++round) {
    const int capacity = in.ConsumeIntegralInRange(0, 300);
    auto dst = std::make_unique<char[]>(static_cast<std::size_t>(capacity) + 1);
    std::string start = text(in, static_cast<std::size_t>(capacity));
    std::memcpy(dst.get(), start.c_str(), start.size() + 1);
    const std::string src = text(in, 300), fallback = text(in, 300);
    LNFILT4_processa(&f, dst.get(), src.c_str(), capacity, fallback.c_str());
    YVFUZZ_CHECK(strnlen(dst.get(), static_cast<std::size_t>(capacity) + 1) <= static_cast<std::size_t>(capacity));
    for (const auto& c : f.condicao) LNFILTCOND_verdadeira(&c, src.c_str(), fallback.c_str());
  }
  LNFILT4_destroi(&f);
  LNFILT4_destroi(&f);  // destroying twice is harmless: the slots are empty
  return 0;
}

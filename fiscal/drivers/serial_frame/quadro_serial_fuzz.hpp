// The printer of the serial drivers' fuzz targets: a device of the rig on
// port 1 answering each request of the driver with the input's next reply
// (nothing once the input runs out), on a virtual clock so that the driver's
// waits and timeouts take no real time, and the port emptied between inputs
// so that one input's leftovers never reach the next.
#ifndef YV_QUADRO_SERIAL_FUZZ_HPP
#define YV_QUADRO_SERIAL_FUZZ_HPP

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fpshared.h"
#include "rig.hpp"
#include "serport.h"
#include "yvfuzz.hpp"

namespace quadro_serial_fuzz {

class Impressora {
 public:
  // Each input answers at most this many requests with at most this many
  // bytes in all: a driver that retries forever on garbage still ends, and
  // what it leaves unread never fills the terminal (the rig's send would
  // then wait in real time).
  static constexpr int kMaxRespostas = 32;
  static constexpr std::size_t kMaxResposta = 700, kMaxBytes = 2048;
  // Every clock reading moves the virtual clock this much: the driver's
  // timeouts, which every input ends in once its replies run out, pass in a
  // few turns of its wait loop. The replies are on the line at once, so no
  // wait between bytes is cut short.
  static constexpr int64_t kPassoUs = 500000;

  // Thrown out of a driver's wait that has no limit (see aviso).
  struct SemResposta {};

  Impressora() {
    atual_ = this;
    ECFIF_pfunc_aviso = aviso;
    FPSHARED_pfunc_escalador = yvrig::step;
    linha_.on_step([this](yvrig::Line& l, std::string_view host) {
      if (in_ == nullptr || host.empty() || respostas_ >= kMaxRespostas) return;
      ++respostas_;
      std::string r = in_->ConsumeRandomLengthString(kMaxResposta);
      r.resize(std::min(r.size(), kMaxBytes - enviados_));
      enviados_ += r.size();
      if (!r.empty()) l.send(r);
    });
  }

  // The next input: what was left on the line by the last one is dropped.
  void comeca(FuzzedDataProvider& in) {
    in_ = nullptr;
    for (int i = 0; i < 8; ++i) {
      SERPORT_escalador();
      const bool vazio = nSERIALleRX(1) < 0;
      nSERIALiniciaRX(1);
      if (vazio) break;
    }
    nSERIALiniciaTX(1);
    linha_.receive();
    respostas_ = 0;
    enviados_ = 0;
    in_ = &in;
    // Virtual only while the input runs: between inputs libFuzzer's total
    // time is real time (its per-input limit, see LLVMFuzzerInitialize,
    // reads the virtual clock).
    relogio_.emplace();
    relogio_->auto_step_us(kPassoUs);
  }
  void termina() {
    in_ = nullptr;
    relogio_.reset();
  }
  // Runs the driver's call on this printer: false when it ended in a wait
  // that no reply could end any more.
  template <typename F>
  bool roda(F&& chamada) {
    try {
      chamada();
      return true;
    } catch (const SemResposta&) {
      return false;
    }
  }

 private:
  // The frame reads the state, the sensors and the information until the
  // printer answers, with no limit, showing "Lendo ..." after each failure:
  // once the input has no reply left, no printer will answer, and that
  // notice ends the input (as the POS's operator would, unplugging), the
  // exception unwinding the driver's frames.
  static int aviso(int motivo, const char* texto) {
    const Impressora* i = atual_;
    if (motivo == ECFIF_AVISO_TEXTO && texto != nullptr && std::strncmp(texto, "Lendo ", 6) == 0 && i != nullptr &&
        i->in_ != nullptr && i->esgotada())
      throw SemResposta{};
    return 0;
  }
  bool esgotada() const {
    return in_->remaining_bytes() == 0 || respostas_ >= kMaxRespostas || enviados_ >= kMaxBytes;
  }

  static inline Impressora* atual_ = nullptr;
  std::optional<yvrig::Clock> relogio_;
  yvrig::Line linha_{1};
  FuzzedDataProvider* in_ = nullptr;
  int respostas_ = 0;
  std::size_t enviados_ = 0;
};

// An answer field of exactly n bytes on the heap, so that a write past it is
// a report: an empty text, the rest a marker that a text without its NUL
// would run into.
inline std::unique_ptr<char[]> campo(std::size_t n) {
  std::unique_ptr<char[]> c(new char[n]);
  std::memset(c.get(), 'x', n);
  c[0] = '\0';
  return c;
}

// The field holds a NUL-terminated text inside its size.
inline bool texto_no_campo(const char* c, std::size_t n) { return ::strnlen(c, n) < n; }

// An information query into an exact field of n bytes: a result code (the
// drivers' codes are small and never negative), and a text that ends inside
// the field.
template <typename LeInfo>
void confere_info(LeInfo le_info, int codigo, std::size_t n) {
  auto texto = campo(n);
  const int r = le_info(texto.get(), codigo);
  YVFUZZ_CHECK(r >= 0 && r < 2000);
  YVFUZZ_CHECK(texto_no_campo(texto.get(), n));
}

// A command's result code, and the reply left for the POS inside
// ECFIF_retornado (capacity bytes, its NUL included).
inline void confere_comando(int r, int tam_retorno, int capacidade) {
  YVFUZZ_CHECK(r >= 0 && r < 2000);
  YVFUZZ_CHECK(tam_retorno >= 0 && tam_retorno < capacidade);
}

}  // namespace quadro_serial_fuzz

// libFuzzer measures an input's time with readings that, while the input
// runs, come from the virtual clock, which the driver's timeouts move by
// seconds a turn: the limit of each input is taken as one virtual day
// (appended, so it wins over the runner's real-time limit). A hang that
// reads the clock reaches it within a few seconds of real time; the CTest
// limit stands behind any other.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char limite[] = "-timeout=86400";
  args.assign(*argv, *argv + *argc);
  args.push_back(limite);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

#endif

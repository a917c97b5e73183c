// libFuzzer target: a journal folder holding a damaged or altered control
// file and journal files, then a run of operations as emulators and their
// senders make them (blocks, key changes, restarts, marks, walks). Files are
// written only inside the journal's folder; a file outside keeps its bytes.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "journal.h"
#include "yvfuzz.hpp"

namespace {

const char* const kKeys[] = {"00100000012305032024", "00200000012406032024", "99999999999931129999",
                             "00000000000000000000"};
const char kLetters[] = "TPEF?X";

std::string key(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return kKeys[in.ConsumeIntegralInRange<int>(0, 3)];
  return in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(18, 22));
}

// What may exist in the scratch folder: the settings, the walker's copy, the
// file outside, and journal, control and lock files in the journal folder.
void check_tree(const std::string& root) {
  static const std::regex own("jrn|jrn/Lctrl_yfdet\\.(nvl|lck)|jrn/[TPEF?X][^/]{20}\\.YFDET");
  for (const auto& p : yvfuzz::tree(root)) {
    if (p == "YFDET.CFG" || p == "YFDET.tmp" || p == "outside.txt") continue;
    if (!std::regex_match(p, own)) {
      std::fprintf(stderr, "unexpected file: %s\n", p.c_str());
      std::abort();
    }
  }
  YVFUZZ_CHECK(yvfuzz::read_file("outside.txt") == "keep");
}

struct Walk {
  FuzzedDataProvider* in;
  long total = 0;
  long bytes = 0;
};

int take(int, void* u) { return static_cast<Walk*>(u)->in->ConsumeBool() ? 1 : 0; }

// Every block handed over lies inside the contents (the sanitizer sees a
// read past them) and together they are no longer than the contents.
int receive(const void* data, int n, void* u) {
  auto* w = static_cast<Walk*>(u);
  YVFUZZ_CHECK(n >= 0 && data != nullptr);
  w->bytes += n;
  YVFUZZ_CHECK(w->bytes <= w->total);
  volatile unsigned char sink = 0;
  for (int i = 0; i < n; ++i) sink = sink ^ static_cast<const unsigned char*>(data)[i];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  ::mkdir("jrn", 0700);
  yvfuzz::write_file("YFDET.CFG", "path=jrn\n");
  yvfuzz::write_file("outside.txt", "keep");
  yvfuzz::write_file("jrn/Lctrl_yfdet.nvl", in.ConsumeRandomLengthString(600));
  for (int i = in.ConsumeIntegralInRange(0, 3); i > 0; --i) {
    std::string name = std::string("jrn/") + kLetters[in.ConsumeIntegralInRange(0, 5)] + kKeys[in.ConsumeIntegralInRange(0, 3)] + ".YFDET";
    yvfuzz::write_file(name, in.ConsumeRandomLengthString(300));
  }
  YFDET* j = YFDET_cria();
  YVFUZZ_CHECK(j != nullptr);
  for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0:
      case 1: {
        std::string k = key(in);
        std::string d = in.ConsumeRandomLengthString(80);
        int r = YFDET_mais_um_bloco(j, k.c_str(), d.data(), static_cast<int>(d.size()), in.ConsumeIntegral<uint8_t>());
        YVFUZZ_CHECK(r == YFDET_OK || r == YFDET_ERRO_ARQUIVO);
        break;
      }
      case 2: YFDET_fecha_op_corrente(j); break;
      case 3: YFDET_recarregar_chave(j); break;
      case 4: {
        std::string p = std::string("jrn/") + kLetters[in.ConsumeIntegralInRange(0, 5)] + key(in) + ".YFDET";
        switch (in.ConsumeIntegralInRange(0, 3)) {
          case 0: YFDET_marca_como_temporario(j, p.c_str()); break;
          case 1: YFDET_marca_como_pendente(j, p.c_str()); break;
          case 2: YFDET_marca_como_enviado(j, p.c_str()); break;
          default: YFDET_marca_como_falha(j, p.c_str()); break;
        }
        break;
      }
      case 5:  // a restart
        YFDET_destroi(j);
        j = YFDET_cria();
        YVFUZZ_CHECK(j != nullptr);
        break;
      case 6:  // the control file altered while the process runs
        yvfuzz::write_file("jrn/Lctrl_yfdet.nvl", in.ConsumeRandomLengthString(600));
        break;
      case 7: {
        std::string k = key(in);
        int r = YFDET_novaoperacao(j, k.c_str());
        YVFUZZ_CHECK(r == YFDET_OK || r == YFDET_ERRO_ARQUIVO);
        break;
      }
      default: {
        std::string bytes = in.ConsumeRandomLengthString(400);
        Walk w{&in, static_cast<long>(bytes.size())};
        auto copy = std::make_unique<unsigned char[]>(bytes.size() + 1);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        YFDET_extraiu_decodificado(copy.get(), w.total, in.ConsumeBool() ? take : nullptr, receive, &w);
        break;
      }
    }
    check_tree(scratch.path());
  }
  YFDET_destroi(j);
  return 0;
}

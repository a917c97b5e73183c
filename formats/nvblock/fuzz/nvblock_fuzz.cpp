// libFuzzer target: block files and a record array's table file with any
// contents, restored, saved and restored again. A restore either gives the
// file's bytes exactly as the header and the descriptor agree (the earlier
// version's layout, or a slot whole with its trailer), or a zeroed block
// marked changed; what is saved restores to the same bytes, beside the
// block the file held or in a file emptied first.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "alloc.h"
#include "nvblock.h"
#include "yv_hash.hpp"
#include "yvfuzz.hpp"

namespace {

// The registry keeps the address of each allocated descriptor's pointer:
// the descriptors live as long as the process.
NVBLOCK_bloco blocks[4];
const uint8_t kIds[] = {0, 2, 7, 255};

struct Expect {
  int result;
  std::string bytes;
  bool kept = false;  // the file holds a block of the descriptor, its sum aside: a save goes beside it
};

// What a restore must give, from the block file's layout. The files here
// are shorter than a page: the first slot only.
Expect expected(const std::string& file, const NVBLOCK_bloco& b) {
  const std::size_t n = b.tamanho;
  if (file.size() < 12) return {NVBLOCK_ERRO_LE, std::string(n, '\0')};
  auto u = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  const bool header = file.compare(0, 4, "NVM\x1A") == 0 && (u(4) | u(5) << 8) == n && u(6) == b.id;
  if (!header) return {NVBLOCK_INVALIDO, std::string(n, '\0')};
  if (u(7) != 0) {  // a slot, whole only with its trailer
    if (file.size() < 12 + n + 16) return {NVBLOCK_ERRO_LE, std::string(n, '\0')};
    uint64_t stored = 0;
    for (int i = 7; i >= 0; --i) stored = stored << 8 | u(12 + n + 8 + static_cast<std::size_t>(i));
    const bool whole = u(7) == 1 && file.compare(12 + n, 4, "NVS\x1A") == 0 &&
                       stored == yv::hash64(file.data() + 12 + n, 8,
                                            yv::hash64(file.data() + 12, n, yv::hash64(file.data(), 12, 0x4E564D32)));
    if (!whole) return {NVBLOCK_INVALIDO, std::string(n, '\0')};
  } else if (file.size() < 12 + n) {
    return {NVBLOCK_ERRO_LE, std::string(n, '\0')};
  }
  const uint32_t stored = u(8) | u(9) << 8 | u(10) << 16 | static_cast<uint32_t>(u(11)) << 24;
  uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += u(12 + i);
  const bool ok = (b.flags & NVBLOCK_COM_SOMA) ? stored == sum : stored == 0;
  if (!ok) return {NVBLOCK_INVALIDO, std::string(n, '\0'), true};
  return {NVBLOCK_OK, file.substr(12, n), true};
}

std::string contents(const NVBLOCK_bloco& b) {
  return b.dados != nullptr ? std::string(static_cast<const char*>(b.dados), b.tamanho) : std::string();
}

int notified = 0;
void notice(NVBLOCK_bloco*, int) { ++notified; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  NVBLOCK_pf_notifica = in.ConsumeBool() ? notice : nullptr;
  for (int k = 0; k < 4; ++k) {
    NVBLOCK_bloco& b = blocks[k];
    b.tamanho = static_cast<uint16_t>(in.ConsumeIntegralInRange(0, 700));
    b.id = kIds[k];
    b.flags = static_cast<uint8_t>(in.ConsumeIntegralInRange(0, 7));
    std::unique_ptr<char[]> own;
    if (!(b.flags & NVBLOCK_ALOCA)) {
      own.reset(new char[b.tamanho ? b.tamanho : 1]);
      std::memset(own.get(), 0x5A, b.tamanho);
      b.dados = own.get();
    }
    char name[NVBLOCK_TAM_NOME];
    NVBLOCK_monta_nome(name, &b);
    char desc[NVBLOCK_TAM_DESCRICAO];
    NVBLOCK_descreve(desc, &b);
    std::string file;
    if (in.ConsumeBool()) {
      // A file that often agrees with the descriptor's header.
      if (in.ConsumeBool()) {
        file = std::string("NVM\x1A", 4);
        file += static_cast<char>(b.tamanho & 0xFF);
        file += static_cast<char>(b.tamanho >> 8);
        file += static_cast<char>(b.id);
        file += '\0';
      }
      file += in.ConsumeRandomLengthString(800);
      yvfuzz::write_file(name, file);
    }
    if (b.tamanho > 0) {
      Expect e = file.empty() && !yvfuzz::tree(".").count(name) ? Expect{NVBLOCK_NAO_ABRIU, std::string(b.tamanho, '\0')}
                                                                 : expected(file, b);
      int r = NVBLOCK_le(&b);
      YVFUZZ_CHECK(r == e.result);
      YVFUZZ_CHECK(contents(b) == e.bytes || b.dados == nullptr);
      YVFUZZ_CHECK(r == NVBLOCK_OK ? !(b.flags & NVBLOCK_ALTERADO) : (b.flags & NVBLOCK_ALTERADO) != 0);
      // Saved and restored, the block keeps its bytes.
      if (b.dados != nullptr) {
        std::string fuzzed = in.ConsumeBytesAsString(b.tamanho);
        std::memcpy(b.dados, fuzzed.data(), fuzzed.size());
        std::string before = contents(b);
        b.flags |= NVBLOCK_ALTERADO;
        YVFUZZ_CHECK(NVBLOCK_salva_se_alterado(&b) == NVBLOCK_OK);
        YVFUZZ_CHECK(!(b.flags & NVBLOCK_ALTERADO));
        std::memset(b.dados, 0, b.tamanho);
        YVFUZZ_CHECK(NVBLOCK_le(&b) == NVBLOCK_OK && contents(b) == before);
        std::string saved = yvfuzz::read_file(name);
        const std::size_t slot = 12u + b.tamanho + 16u;
        if (e.kept)
          YVFUZZ_CHECK(saved.size() == 4096u + slot && saved.compare(0, file.size(), file) == 0);
        else
          YVFUZZ_CHECK(saved.size() == slot);
      }
      if (in.ConsumeBool()) {
        NVBLOCK_remove(&b);
        YVFUZZ_CHECK(!yvfuzz::tree(".").count(name));
        YVFUZZ_CHECK(b.dados == nullptr || contents(b) == std::string(b.tamanho, '\0'));
      }
    } else {
      YVFUZZ_CHECK(NVBLOCK_le(&b) == NVBLOCK_OK && NVBLOCK_grava(&b) == NVBLOCK_OK);
    }
    if (b.flags & NVBLOCK_ALOCA) YALLOC_libera(&b.dados);
    b.dados = nullptr;
  }

  // A record array over a table file with any contents.
  NVTAB tab{};
  tab.registros = in.ConsumeIntegralInRange<uint32_t>(1, 20);  // an empty array counts as not had
  tab.tam_registro = in.ConsumeIntegralInRange<uint32_t>(1, 64);
  tab.tabela = in.ConsumeBool() ? 3 : 300;
  RECTABLE_contexto ctx;
  std::memset(&ctx, 0, sizeof ctx);
  std::memcpy(ctx.prefixo, "NVT", 4);
  std::memcpy(ctx.sufixo, ".TAB", 5);
  std::string table = in.ConsumeRandomLengthString(1200);
  char tname[32];
  std::snprintf(tname, sizeof tname, "NVT%03u.TAB", tab.tabela);
  yvfuzz::write_file(tname, table);
  const std::size_t have = table.size() / tab.tam_registro;
  int r = NVTAB_le(&tab, &ctx);
  YVFUZZ_CHECK(r == (have >= tab.registros ? 0 : 3));
  for (uint32_t i = 0; i < tab.registros && tab.dados != nullptr; ++i) {
    std::string want = i < have ? table.substr(i * tab.tam_registro, tab.tam_registro) : std::string(tab.tam_registro, '\0');
    YVFUZZ_CHECK(std::memcmp(NVTAB_aponta(&tab, i), want.data(), tab.tam_registro) == 0);
    YVFUZZ_CHECK(tab.marcas[i] == (i < have ? 0 : 1));
  }
  int gravou = -1;
  YVFUZZ_CHECK(NVTAB_grava(&tab, &ctx, in.ConsumeIntegralInRange<uint32_t>(0, 3), &gravou) == 0);
  YVFUZZ_CHECK(NVTAB_le(&tab, &ctx) == 0);
  RECTABLE_c_encerra(&ctx);
  YALLOC_libera(reinterpret_cast<void**>(&tab.marcas));
  YALLOC_libera(&tab.dados);
  return 0;
}

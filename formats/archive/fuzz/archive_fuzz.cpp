// libFuzzer target: an archive with any records (stored as it stands, which
// the reader takes like gzip data, or compressed), unpacked and listed.
// Files appear only below the target folder; what was unpacked, archived
// again and unpacked elsewhere, gives the same files.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive.h"
#include "yvfuzz.hpp"

namespace {

struct Listed {
  bool unpacking;  // a listing hands over the names as stored
  std::vector<std::pair<std::string, std::string>> files;  // sub-directory, name
};

void seen(YZIP_arquivo* a, void* u) {
  YVFUZZ_CHECK(a != nullptr && a->rotulo != nullptr && a->nome != nullptr && a->subdir != nullptr);
  YVFUZZ_CHECK(std::strlen(a->rotulo) < 30 && std::strlen(a->nome) < 256 && std::strlen(a->subdir) < 256);
  std::string n = a->nome;
  auto* l = static_cast<Listed*>(u);
  if (l->unpacking && !n.empty()) YVFUZZ_CHECK(n.find('/') == std::string::npos && n != "." && n != "..");
  YVFUZZ_CHECK(a->restante == 0);
  l->files.emplace_back(a->subdir, n);
}

// The files below a folder with their contents.
std::set<std::pair<std::string, std::string>> files_of(const std::string& dir) {
  std::set<std::pair<std::string, std::string>> out;
  for (const auto& p : yvfuzz::tree(dir)) {
    struct stat st {};
    std::string full = dir + "/" + p;
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.emplace(p, yvfuzz::read_file(full));
  }
  return out;
}

void check_confined(const std::string& root) {
  for (const auto& p : yvfuzz::tree(root)) {
    if (p == "a.yz" || p == "outside.txt" || p == "plain.out" || p == "again.gz" || p == "yziptmp.gz") continue;
    if (p.rfind("out", 0) == 0 || p.rfind("list", 0) == 0) continue;
    std::fprintf(stderr, "file outside the target folder: %s\n", p.c_str());
    std::abort();
  }
  YVFUZZ_CHECK(yvfuzz::read_file("outside.txt") == "keep");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  yvfuzz::Scratch scratch;
  const bool compress = data[0] & 1;
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  yvfuzz::write_file("outside.txt", "keep");
  if (compress) {
    gzFile g = gzopen("a.yz", "wb1");
    if (!stream.empty()) gzwrite(g, stream.data(), static_cast<unsigned>(stream.size()));
    gzclose(g);
  } else {
    yvfuzz::write_file("a.yz", stream);
  }
  ::mkdir("out", 0700);
  ::mkdir("list", 0700);

  // Listing writes nothing and lists what unpacking writes.
  Listed listed{false, {}}, unpacked{true, {}};
  int rl = YZIP_unzip_arq("a.yz", "list", YZIP_UNZIP_LISTA | YZIP_UNZIP_CALLBACK, seen, &listed);
  YVFUZZ_CHECK(yvfuzz::tree("list").empty());
  int ru = YZIP_unzip_arq("a.yz", "out", YZIP_UNZIP_CALLBACK, seen, &unpacked);
  check_confined(scratch.path());
  YVFUZZ_CHECK(rl == ru || ru == YZIP_ERR_NOME_INSEGURO || ru == YZIP_ERR_DIRETORIO || ru == YZIP_ERR_CRIAR_SAIDA ||
               ru == YZIP_ERR_CAMINHO_LONGO);
  if (rl == ru) YVFUZZ_CHECK(listed.files == unpacked.files);

  // Expanded as one file, the stream comes back as it was.
  if (YZIP_puro_unzip_arq("a.yz", "plain.out") == YZIP_OK) YVFUZZ_CHECK(yvfuzz::read_file("plain.out") == stream);

  // Archived again and unpacked elsewhere: the same files.
  if (ru == YZIP_OK) {
    YZIP_holder h{};
    YVFUZZ_CHECK(YZIP_sessao_inicia(&h) == YZIP_OK);
    YVFUZZ_CHECK(YZIP_configura(&h, nullptr, nullptr, "again.gz", YZIP_FLAG_EXIGE_ARQUIVO) == YZIP_OK);
    // A sub-directory stays in force for the files after it, so the files
    // without one go first.
    std::set<std::pair<std::string, std::string>> done;
    auto order = unpacked.files;
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first.empty() > b.first.empty(); });
    for (const auto& [sub, name] : order) {
      if (name.empty() || !done.insert({sub, name}).second) continue;
      std::string path = "out/" + (sub.empty() ? "" : sub + "/") + name;
      YVFUZZ_CHECK(YZIP_sessao_insere_arq(&h, path.c_str(), name.c_str(), sub.empty() ? nullptr : sub.c_str()) == YZIP_OK);
    }
    YVFUZZ_CHECK(YZIP_fecha_zip(&h) == YZIP_OK);
    YZIP_sessao_encerra(&h);
    ::mkdir("out2", 0700);
    YVFUZZ_CHECK(YZIP_unzip_arq("again.gz", "out2", 0, nullptr, nullptr) == YZIP_OK);
    YVFUZZ_CHECK(files_of("out") == files_of("out2"));
    check_confined(scratch.path());
  }
  return 0;
}

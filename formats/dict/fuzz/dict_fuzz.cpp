// libFuzzer target: a layered series of configuration files written by hand
// (any bytes) read into a dictionary and checked against a plain model of the
// file format; the dictionary saved and read back; scrambled entries read,
// stored again and read back.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dict.h"
#include "yvfuzz.hpp"

namespace {

bool space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && space(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && space(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string fold(const std::string& s, bool ignore_case) {
  if (!ignore_case) return s;
  std::string o = s;
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

// The file format as documented: lines of up to 1023 bytes (a longer one
// is not read), each a C text; "#" in column 1 a comment; split at the first "=";
// both sides trimmed; a later key replaces the value, the first spelling stays.
using Model = std::map<std::string, std::pair<std::string, std::string>>;

void model_read(Model& m, const std::string& file, bool ignore_case) {
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = pos;
    while (end < file.size() && end - pos < 1023 && file[end] != '\n') ++end;
    const bool longa = end - pos == 1023 && end < file.size() && file[end] != '\n';
    std::string line = file.substr(pos, end - pos);
    while (longa && end < file.size() && file[end] != '\n') ++end;
    if (end < file.size()) ++end;  // the line feed
    pos = end;
    if (longa) continue;
    line = line.substr(0, std::strlen(line.c_str()));
    if (line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = trim(line.substr(0, eq)), v = trim(line.substr(eq + 1));
    auto [it, fresh] = m.try_emplace(fold(k, ignore_case), k, v);
    if (!fresh) it->second.second = v;
  }
}

std::vector<std::pair<std::string, std::string>> entries(YDIC* d) {
  std::vector<std::pair<std::string, std::string>> out;
  for (YDIC_IT* it = YDIC_inicio(d); it != YDIC_fim(d); YDIC_IT_anda(&it))
    out.emplace_back(YDIC_IT_getChave(it), YDIC_IT_getValor(it));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  const unsigned opcoes = in.ConsumeIntegral<uint8_t>() & 7u;
  const unsigned flags = in.ConsumeBool() ? YDIC_CFG_SEM_00 : 0u;
  const bool ignore_case = (opcoes & YDIC_OPC_IGNORA_CAIXA) != 0;
  // The layers in the order they are read (a = 1, b = 2, c = -1, second
  // prefix "S"); each file's text comes from the input.
  const char* const layers[] = {"P0000N.CFG", "P0100N.CFG", "P0102N.CFG", "P0000SN.CFG", "P0100SN.CFG", "P0102SN.CFG"};
  Model model;
  for (const char* name : layers) {
    if (in.ConsumeBool()) continue;
    std::string text = in.ConsumeRandomLengthString(4096);
    yvfuzz::write_file(name, text);
    if ((flags & YDIC_CFG_SEM_00) && std::strncmp(name, "P0000", 5) == 0) continue;
    model_read(model, text, ignore_case);
  }
  YDIC* d = YDIC_constroi();
  YDIC_muda_opcoes(d, opcoes);
  const int lidas = YDIC_le_arquivos_3cfg(d, "P", "N.CFG", 1, 2, -1, "S", flags);
  auto got = entries(d);
  YVFUZZ_CHECK(got.size() == model.size() && YDIC_tam(d) == got.size());
  YVFUZZ_CHECK(lidas >= static_cast<int>(got.size()));
  for (std::size_t i = 0; i < got.size(); ++i) {
    auto it = model.find(fold(got[i].first, ignore_case));
    YVFUZZ_CHECK(it != model.end() && it->second.first == got[i].first && it->second.second == got[i].second);
    if (i > 0) YVFUZZ_CHECK(fold(got[i - 1].first, ignore_case) < fold(got[i].first, ignore_case));
    const char* v = YDIC_recupera(d, got[i].first.c_str());
    YVFUZZ_CHECK(v != nullptr && got[i].second == v);
  }

  // Saved and read back, the dictionary is the same, keys that begin with
  // "#" (an indented line of the file) included.
  YVFUZZ_CHECK(YDIC_salva_em_arquivo(d, "SALVO.CFG") == static_cast<int>(got.size()));
  YDIC* e = YDIC_constroi();
  YDIC_muda_opcoes(e, opcoes);
  YDIC_le_de_arquivo(e, "SALVO.CFG");
  YVFUZZ_CHECK(entries(e) == got);
  YDIC_destroi(e);

  // Scrambled entries: whatever reads back stores and reads back the same.
  YDIC* s = YDIC_constroi();
  YDIC_muda_opcoes(s, opcoes);
  for (const auto& [k, v] : got) {
    if (k.size() < 6 || k.compare(k.size() - 6, 6, "_cript") != 0) continue;
    std::string base = k.substr(0, k.size() - 6);
    const char* claro = YDIC_cript_recupera(d, base.c_str());
    if (claro == nullptr) continue;
    std::string plain = claro;
    YDIC_cript_guarda(s, base.c_str(), plain.c_str());
    const char* again = YDIC_cript_recupera(s, base.c_str());
    YVFUZZ_CHECK(again != nullptr && plain == again);
  }
  // And any value that fits stores and reads back.
  std::string key = in.ConsumeRandomLengthString(120), value = in.ConsumeRandomLengthString(200);
  key = key.substr(0, std::strlen(key.c_str()));
  value = value.substr(0, std::strlen(value.c_str()));
  YDIC_cript_guarda(s, key.c_str(), value.c_str());
  const char* back = YDIC_cript_recupera(s, key.c_str());
  // (The scrambled form reads back no empty value: its check wants a
  // marker and a character before the suffix.)
  if (key.size() <= 93 && 2 * value.size() + 6 <= 297 && trim(key) == key && !key.empty() && !value.empty())
    YVFUZZ_CHECK(back != nullptr && value == back);
  YDIC_destroi(s);
  YDIC_destroi(d);
  return 0;
}

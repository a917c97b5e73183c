// The refused-call rig: each day run clean, then once per refused call from
// a fresh start, and what followed the refused call compared with the clean
// day.
#include "recusa.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "child.hpp"

namespace recusa {

namespace {

// What a run leaves to compare: the codes of the steps after the refused
// call, what was sent after it, the block just before and just after it and
// the block at the end; and the refused call's own code.
struct Rastro {
  int rc_recusada = 0;
  std::vector<int> codigos;
  std::string bloco_antes, bloco_depois, enviado_depois, bloco_fim, pasta_antes, pasta_depois;
};

// Every regular file beneath the working folder but those the day leaves
// out, by name, with its size and a hash of its contents (a state folder of
// a megabyte is looked at twice for every refused call): a line
// "<path>\t<size>\t<hash>" each, in order.
std::string pasta(const Dia& d) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> arquivos;
  std::string c;
  std::error_code ec;
  for (auto i = fs::recursive_directory_iterator(".", fs::directory_options::skip_permission_denied, ec);
       !ec && i != fs::recursive_directory_iterator(); i.increment(ec)) {
    const std::string nome = i->path().lexically_relative(".").string();
    const bool fora = std::any_of(d.fora_da_pasta.begin(), d.fora_da_pasta.end(), [&](const std::string& f) {
      return nome == f || nome.rfind(f + "/", 0) == 0;
    });
    if (fora) {
      if (i->is_directory()) i.disable_recursion_pending();
      continue;
    }
    if (i->is_regular_file()) {
      std::ifstream in(i->path(), std::ios::binary | std::ios::ate);
      c.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
      in.seekg(0);
      in.read(c.data(), static_cast<std::streamsize>(c.size()));
      c.resize(static_cast<std::size_t>(in.gcount()));
      arquivos[nome] = std::to_string(c.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(c));
    } else if (!i->is_directory()) {
      arquivos[nome] = "not a regular file";
    }
  }
  std::string r;
  for (const auto& [nome, x] : arquivos) r += nome + "\t" + x + "\n";
  return r;
}

// The first file whose name or contents differ between two folders, for the
// report.
std::string primeiro_diferente(const std::string& depois, const std::string& antes) {
  const auto le = [](const std::string& p) {
    std::map<std::string, std::string> m;
    std::istringstream in(p);
    for (std::string l; std::getline(in, l);) {
      const std::size_t t = l.find('\t');
      m[l.substr(0, t)] = l.substr(t + 1);
    }
    return m;
  };
  const auto a = le(antes), b = le(depois);
  for (const auto& [n, x] : a) {
    const auto j = b.find(n);
    if (j == b.end()) return n + " was removed";
    if (j->second != x) return n + " changed (" + x + " became " + j->second + ")";
  }
  for (const auto& [n, x] : b)
    if (a.count(n) == 0) return n + " was made (" + x + ")";
  return "(no file differs)";
}

// Length-prefixed pieces, so that a run in a child comes back whole.
void poe(std::string& s, const std::string& p) {
  const auto n = static_cast<uint32_t>(p.size());
  s.append(reinterpret_cast<const char*>(&n), sizeof n);
  s += p;
}
bool tira(const std::string& s, std::size_t& i, std::string& p) {
  uint32_t n;
  if (i + sizeof n > s.size()) return false;
  std::memcpy(&n, s.data() + i, sizeof n);
  i += sizeof n;
  if (i + n > s.size()) return false;
  p = s.substr(i, n);
  i += n;
  return true;
}
std::string serializa(const Rastro& r) {
  std::string s, c;
  for (const int x : r.codigos) c += std::to_string(x) + ",";
  poe(s, std::to_string(r.rc_recusada));
  poe(s, c);
  poe(s, r.bloco_antes);
  poe(s, r.bloco_depois);
  poe(s, r.enviado_depois);
  poe(s, r.bloco_fim);
  poe(s, r.pasta_antes);
  poe(s, r.pasta_depois);
  return s;
}
bool desserializa(const std::string& s, Rastro& r) {
  std::size_t i = 0;
  std::string rc, c;
  if (!tira(s, i, rc) || !tira(s, i, c) || !tira(s, i, r.bloco_antes) || !tira(s, i, r.bloco_depois) ||
      !tira(s, i, r.enviado_depois) || !tira(s, i, r.bloco_fim) || !tira(s, i, r.pasta_antes) ||
      !tira(s, i, r.pasta_depois))
    return false;
  r.rc_recusada = std::stoi(rc);
  std::istringstream in(c);
  for (std::string x; std::getline(in, x, ',');) r.codigos.push_back(std::stoi(x));
  return true;
}

// One run: the day with `recusada` (none for the clean day) after the
// document is open.
Rastro corre(const Dia& d, const Recusada* recusada) {
  Rastro r;
  d.prepara();
  std::size_t i = 0;
  for (; i < d.depois_de && i < d.passos.size(); ++i) r.codigos.push_back(d.passos[i].faz());
  r.bloco_antes = d.bloco();
  r.pasta_antes = pasta(d);
  if (recusada != nullptr) r.rc_recusada = recusada->faz();
  r.bloco_depois = d.bloco();
  r.pasta_depois = pasta(d);
  const std::size_t marca = d.enviado().size();
  for (; i < d.passos.size(); ++i) r.codigos.push_back(d.passos[i].faz());
  const std::string tudo = d.enviado();
  r.enviado_depois = tudo.size() >= marca ? tudo.substr(marca) : "(the journal shrank) " + tudo;
  r.bloco_fim = d.bloco();
  return r;
}

Rastro corre_isolado(const Dia& d, const Recusada* recusada) {
  if (!d.em_filho) return corre(d, recusada);
  yvtest::Child filho([&](const std::string&) { return serializa(corre(d, recusada)); });
  Rastro r;
  if (!desserializa(filho.call("corre"), r)) r.codigos.assign(1, -999999);  // the child died or hung
  return r;
}

std::string passos(const Dia& d, const std::vector<int>& codigos) {
  std::string s;
  for (std::size_t i = 0; i < codigos.size(); ++i)
    s += (i < d.passos.size() ? d.passos[i].nome : "?") + "=" + std::to_string(codigos[i]) + " ";
  return s;
}

std::string hexa(const std::string& b) {
  std::string s;
  char t[4];
  for (const char c : b) {
    std::snprintf(t, sizeof t, "%02X", static_cast<unsigned char>(c));
    s += t;
  }
  return s;
}

// Where two byte strings first differ, for the report.
std::string diferenca(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  auto trecho = [&](const std::string& s) { return s.substr(i, 80); };
  return "from byte " + std::to_string(i) + ": [" + trecho(a) + "] against clean [" + trecho(b) + "]";
}

}  // namespace

Relatorio roda(const std::vector<Dia>& dias) {
  const auto t0 = std::chrono::steady_clock::now();
  Relatorio rel;
  for (const auto& d : dias) {
    ++rel.dias;
    const Rastro limpo = corre_isolado(d, nullptr);
    bool limpo_ok = true;
    for (std::size_t i = 0; i < limpo.codigos.size(); ++i)
      if (limpo.codigos[i] != 0) limpo_ok = false;
    if (!limpo_ok || limpo.codigos.size() != d.passos.size()) {
      rel.falhas.push_back(d.nome + ": the clean day does not answer 0 throughout: " + passos(d, limpo.codigos));
      continue;
    }
    for (const auto& rec : d.recusadas) {
      ++rel.recusadas;
      const Rastro r = corre_isolado(d, &rec);
      const std::string onde = d.nome + ", " + rec.nome + ": ";
      if (r.rc_recusada == 0) rel.falhas.push_back(onde + "answered 0");
      if (r.codigos != limpo.codigos)
        rel.falhas.push_back(onde + "the later steps answered " + passos(d, r.codigos) + "where the clean day " +
                             passos(d, limpo.codigos));
      if (r.bloco_depois != r.bloco_antes)
        rel.falhas.push_back(onde + "changed the persistent block " +
                             diferenca(hexa(r.bloco_depois), hexa(r.bloco_antes)));
      if (r.pasta_depois != r.pasta_antes)
        rel.falhas.push_back(onde + "changed the working folder: " + primeiro_diferente(r.pasta_depois, r.pasta_antes));
      if (r.enviado_depois != limpo.enviado_depois)
        rel.falhas.push_back(onde + "what was sent after it differs " +
                             diferenca(r.enviado_depois, limpo.enviado_depois));
      if (r.bloco_fim != limpo.bloco_fim)
        rel.falhas.push_back(onde + "the persistent block at the end differs " +
                             diferenca(hexa(r.bloco_fim), hexa(limpo.bloco_fim)));
    }
  }
  rel.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rel;
}

std::string Relatorio::texto() const {
  std::ostringstream o;
  o << dias << " days, " << recusadas << " refused calls, " << falhas.size() << " left a trace (" << segundos
    << " s)";
  for (const auto& f : falhas) o << "\n  " << f;
  return o.str();
}

}  // namespace recusa

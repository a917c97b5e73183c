// A disk that loses power, for the engine's tests: what reaches one folder
// (every creation, truncation, write, sync, rename, removal and sync of the
// folder itself) is recorded in order, and the folder is rebuilt as the
// disk holds it after a power cut at any record: creations, truncations,
// renames and removals survive in order (or, in the names pattern, only
// where a sync of the folder follows them); a write survives whole where a
// sync of its file follows it before the cut, else it is lost, or only some
// of its 512-byte sectors reach the disk. A failed write or sync can be
// injected at any record, a write cut short, and a failed sync whose pages
// the kernel drops (what it was to write never reaches the disk, though
// reads still see it). Reads of one file can fail: the k-th, or every one.
// The records come from the interposers of motor_escritas_teste.hpp.
#ifndef YV_MOTOR_DISCO_TESTE_HPP
#define YV_MOTOR_DISCO_TESTE_HPP

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace motor_disco {

struct Registro {
  enum Tipo { Cria, Trunca, Escreve, Sincroniza, Renomeia, Apaga, SincronizaPasta };
  Tipo tipo;
  int arquivo = -1;     // the file created, truncated, written or synced
  std::string nome;     // the name created, renamed or removed
  std::string destino;  // the new name of a rename
  off_t offset = 0;     // of a write; the new length of a truncation
  std::string dados;    // of a write
  bool falhou = false;  // injected: the call answered an error and did nothing
  bool descartou = false;  // a failed sync whose pages the kernel dropped

  Registro(Tipo t, int a, std::string n = "", std::string d = "", off_t o = 0, std::string b = "")
      : tipo(t), arquivo(a), nome(std::move(n)), destino(std::move(d)), offset(o), dados(std::move(b)) {}
};

// Which records fail: -1 none, else the number (from 0) of the record whose
// call answers `erro` instead; only writes, syncs and creations fail. With
// `curta`, that write takes half its bytes and answers their count, and the
// next write to the file answers `erro` (a disk filling up). With
// `descarta`, that sync fails and its file's writes since its last sync
// are dropped: never on the disk, whatever syncs come after.
struct Falha {
  long em = -1;
  int erro = EIO;
  bool curta = false;
  bool descarta = false;
};

// Which reads of the file `nome` fail: the k-th (from 1) or, with `todas`,
// every one; with `fim`, the read answers 0 bytes (the end of the file
// early) instead of `erro`.
struct FalhaLeitura {
  std::string nome;
  long k = 0;
  bool todas = false;
  int erro = EIO;
  bool fim = false;
};

// Loss patterns beyond the seeds of monta: everything written kept (a
// restart without a power cut), and unsynced writes lost together with the
// names (creations, renames, removals) that no sync of the folder followed
// (a file system that does not keep a new name with its file's data).
constexpr unsigned kTudo = UINT_MAX;
constexpr unsigned kNomes = UINT_MAX - 1;

// A whole file in one read (the tests read the 512 KB fiscal memory after
// every command); empty when it cannot be read.
inline std::string le_arquivo(const std::string& caminho) {
  std::string r;
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return r;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    r.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = ::pread(fd, r.data(), r.size(), 0);
    r.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  return r;
}

class Gravador {
 public:
  // Records what reaches `pasta` from now on; its files as they stand are
  // the disk before the first record.
  void inicia(const std::string& pasta) {
    pasta_ = absoluto(pasta);
    registros.clear();
    inicial_.clear();
    nomes_.clear();
    conteudo_inicial_.clear();
    descritores_.clear();
    leituras_ = 0;
    olhares_ = 0;
    curta_id_ = -1;
    for (const auto& e : std::filesystem::directory_iterator(pasta_)) {
      if (!e.is_regular_file()) continue;
      const int id = novo_arquivo();
      const std::string nome = e.path().filename().string();
      nomes_[nome] = id;
      inicial_[nome] = id;
      conteudo_inicial_[id] = le_arquivo(e.path().string());
    }
    ativo_ = true;
  }
  void para() { ativo_ = false; }
  bool ativo() const { return ativo_; }

  std::vector<Registro> registros;
  Falha falha;
  FalhaLeitura falha_leitura;
  // Which looks (stat, access) at the name falha_olhar.nome fail, as a read does:
  // whether a flag file exists is then unknown.
  FalhaLeitura falha_olhar;

  // ---- Hooks of the interposers ----

  // The name inside the folder of a path, or "" for any other path.
  std::string nome_em(const char* caminho) const {
    if (!ativo_ || caminho == nullptr) return "";
    std::filesystem::path p = absoluto(caminho);
    return p.parent_path() == pasta_ ? p.filename().string() : "";
  }
  // Before an open: false when it must fail (errno set). A creation is
  // recorded before it is made.
  bool antes_de_abrir(const std::string& nome, int flags) {
    if (nome.empty()) return true;
    const bool existe = nomes_.count(nome) != 0;
    if ((flags & O_CREAT) && !existe) {
      if (falha_agora()) return falhar(Registro(Registro::Cria, -1, nome));
      const int id = novo_arquivo();
      registros.push_back(Registro(Registro::Cria, id, nome));
      nomes_[nome] = id;
    } else if ((flags & O_TRUNC) && existe && (flags & O_ACCMODE) != O_RDONLY) {
      registros.push_back(Registro(Registro::Trunca, nomes_[nome], "", "", 0));
    }
    return true;
  }
  void abriu(int fd, const std::string& nome) {
    if (fd < 0) return;
    if (nome.empty() || nomes_.count(nome) == 0)
      descritores_.erase(fd);
    else
      descritores_[fd] = nomes_[nome];
  }
  void fechou(int fd) { descritores_.erase(fd); }
  // A write of n bytes at offset (-1: at the descriptor's position, or its
  // end when it appends): false when it must fail; n cut for a short one.
  bool escreve(int fd, const void* buf, size_t& n, off_t offset) {
    const int id = arquivo_de(fd);
    if (id < 0) return true;
    if (offset < 0) {
      const int fl = ::fcntl(fd, F_GETFL);
      struct stat st;
      offset = (fl >= 0 && (fl & O_APPEND) && ::fstat(fd, &st) == 0) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
    }
    Registro r{Registro::Escreve, id, "", "", offset, std::string(static_cast<const char*>(buf), n)};
    if (id == curta_id_) {
      curta_id_ = -1;
      return falhar(r);
    }
    if (falha_agora() && falha.curta && n > 1) {
      // Half of it reaches the file; the interposer writes that half.
      r.dados.resize(n / 2);
      n = n / 2;
      curta_id_ = id;
      registros.push_back(std::move(r));
      return true;
    }
    if (falha_agora()) return falhar(r);
    registros.push_back(std::move(r));
    return true;
  }
  bool sincroniza(int fd) {
    const int id = arquivo_de(fd);
    if (id < 0 && !e_pasta(fd)) return true;
    Registro r{id < 0 ? Registro::SincronizaPasta : Registro::Sincroniza, id};
    if (falha_agora()) {
      r.descartou = falha.descarta && id >= 0;
      return falhar(r);
    }
    registros.push_back(r);
    return true;
  }
  // Before a read of n bytes: false when it must fail (errno set); n set
  // to 0 for a read that finds the end early.
  bool le(int fd, size_t& n) {
    const FalhaLeitura& f = falha_leitura;
    if (f.nome.empty()) return true;
    const int id = arquivo_de(fd);
    if (id < 0 || nomes_.count(f.nome) == 0 || nomes_[f.nome] != id) return true;
    const long k = ++leituras_;
    if (!f.todas && k != f.k) return true;
    if (f.fim) {
      n = 0;
      return true;
    }
    errno = f.erro;
    return false;
  }
  // How many reads of the file of falha_leitura were seen.
  long leituras() const { return leituras_; }
  // How many looks at the name of falha_olhar were seen.
  long olhares() const { return olhares_; }
  // Before a look at a path: false when it must fail (errno set).
  bool olha(const char* caminho) {
    const FalhaLeitura& f = falha_olhar;
    if (f.nome.empty() || nome_em(caminho) != f.nome) return true;
    const long k = ++olhares_;
    if (!f.todas && k != f.k) return true;
    errno = f.erro;
    return false;
  }
  void trunca(int fd, off_t tam) {
    const int id = arquivo_de(fd);
    if (id >= 0) registros.push_back(Registro(Registro::Trunca, id, "", "", tam));
  }
  void renomeia(const std::string& de, const std::string& para) {
    if (de.empty() || nomes_.count(de) == 0) return;
    if (para.empty()) {  // moved out of the folder: gone from it
      apaga(de);
      return;
    }
    registros.push_back(Registro(Registro::Renomeia, -1, de, para));
    nomes_[para] = nomes_[de];
    nomes_.erase(de);
  }
  void apaga(const std::string& nome) {
    if (nome.empty() || nomes_.count(nome) == 0) return;
    registros.push_back(Registro(Registro::Apaga, -1, nome));
    nomes_.erase(nome);
  }

  // ---- The disk after a power cut ----

  // The folder as the disk holds it after a cut before record `corte`
  // (records 0 to corte - 1 were made), written into `destino`: semente 0
  // loses every write not followed by a sync of its file, kNomes also the
  // names no sync of the folder followed, kTudo keeps everything (what a
  // restart finds: the page cache, dropped pages too), any other seed keeps
  // a random subset of the sectors of the unsynced writes.
  void monta(size_t corte, unsigned semente, const std::string& destino) const {
    if (corte > registros.size()) corte = registros.size();
    std::map<int, std::string> conteudo = conteudo_inicial_;
    std::map<std::string, int> nomes = inicial_;
    std::mt19937 sorte(semente * 7919u + static_cast<unsigned>(corte));
    const bool so_sincronizados = semente == 0 || semente == kNomes;
    for (size_t i = 0; i < corte; ++i) {
      const Registro& r = registros[i];
      if (r.falhou) continue;
      const bool nome = r.tipo == Registro::Cria || r.tipo == Registro::Renomeia || r.tipo == Registro::Apaga;
      if (nome && semente == kNomes && !pasta_sincronizada(i, corte)) continue;
      switch (r.tipo) {
        case Registro::Cria:
          nomes[r.nome] = r.arquivo;
          conteudo[r.arquivo].clear();
          break;
        case Registro::Trunca:
          conteudo[r.arquivo].resize(static_cast<size_t>(r.offset), '\0');
          break;
        case Registro::Escreve:
          if (semente == kTudo || sincronizado(i, corte))
            poe(conteudo[r.arquivo], r.offset, r.dados, 0, r.dados.size());
          else if (!so_sincronizados && semente != kTudo)
            for (size_t ini = 0; ini < r.dados.size();) {
              const size_t fim_setor = (static_cast<size_t>(r.offset) + ini) / 512 * 512 + 512;
              const size_t fim = std::min(r.dados.size(), fim_setor - static_cast<size_t>(r.offset));
              if (sorte() & 1) poe(conteudo[r.arquivo], r.offset, r.dados, ini, fim);
              ini = fim;
            }
          break;
        case Registro::Sincroniza:
        case Registro::SincronizaPasta:
          break;
        case Registro::Renomeia:
          nomes[r.destino] = nomes[r.nome];
          nomes.erase(r.nome);
          break;
        case Registro::Apaga:
          nomes.erase(r.nome);
          break;
      }
    }
    std::filesystem::remove_all(destino);
    std::filesystem::create_directories(destino);
    for (const auto& [nome, id] : nomes) {
      std::ofstream f(std::filesystem::path(destino) / nome, std::ios::binary | std::ios::trunc);
      const std::string& c = conteudo[id];
      f.write(c.data(), static_cast<std::streamsize>(c.size()));
    }
  }

  // How many records of the kinds that can fail (writes, syncs, creations).
  std::vector<long> que_podem_falhar() const {
    std::vector<long> r;
    for (size_t i = 0; i < registros.size(); ++i)
      if (registros[i].tipo == Registro::Escreve || registros[i].tipo == Registro::Sincroniza ||
          registros[i].tipo == Registro::Cria || registros[i].tipo == Registro::SincronizaPasta)
        r.push_back(static_cast<long>(i));
    return r;
  }

 private:
  static std::filesystem::path absoluto(const std::filesystem::path& p) {
    return (p.is_absolute() ? p : std::filesystem::current_path() / p).lexically_normal();
  }
  int novo_arquivo() { return proximo_++; }
  // The file a descriptor reaches; one opened before the recorder started
  // (a file the code keeps open) is found by the name it was opened with.
  int arquivo_de(int fd) {
    if (!ativo_) return -1;
    auto i = descritores_.find(fd);
    if (i != descritores_.end()) return i->second;
    char alvo[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
    if (n <= 0) return -1;
    alvo[n] = '\0';
    const std::string nome = nome_em(alvo);
    if (nome.empty() || nomes_.count(nome) == 0) return -1;
    return descritores_[fd] = nomes_[nome];
  }
  bool falha_agora() const { return falha.em >= 0 && static_cast<long>(registros.size()) == falha.em; }
  bool e_pasta(int fd) const {
    if (!ativo_) return false;
    char alvo[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
    if (n <= 0) return false;
    alvo[n] = '\0';
    return std::filesystem::path(alvo) == pasta_;
  }
  bool falhar(Registro r) {
    r.falhou = true;
    registros.push_back(std::move(r));
    errno = falha.erro;
    return false;
  }
  // A write reaches the disk with the first sync of its file that answers
  // 0 after it, unless a sync that dropped the file's pages comes first.
  bool sincronizado(size_t i, size_t corte) const {
    for (size_t j = i + 1; j < corte; ++j) {
      const Registro& s = registros[j];
      if (s.tipo != Registro::Sincroniza || s.arquivo != registros[i].arquivo) continue;
      if (s.descartou) return false;
      if (!s.falhou) return true;
    }
    return false;
  }
  bool pasta_sincronizada(size_t i, size_t corte) const {
    for (size_t j = i + 1; j < corte; ++j)
      if (registros[j].tipo == Registro::SincronizaPasta && !registros[j].falhou) return true;
    return false;
  }
  static void poe(std::string& c, off_t offset, const std::string& dados, size_t ini, size_t fim) {
    const size_t em = static_cast<size_t>(offset) + ini;
    if (c.size() < em + (fim - ini)) c.resize(em + (fim - ini), '\0');
    std::memcpy(c.data() + em, dados.data() + ini, fim - ini);
  }

  bool ativo_ = false;
  std::filesystem::path pasta_;
  int proximo_ = 0;
  std::map<std::string, int> nomes_;    // the folder now
  std::map<std::string, int> inicial_;  // the folder before the first record
  std::map<int, std::string> conteudo_inicial_;
  std::map<int, int> descritores_;
  long leituras_ = 0;
  long olhares_ = 0;
  int curta_id_ = -1;  // the file whose next write fails after a short one
};

// The recorder the interposers feed, when a test has started one.
inline Gravador* g_gravador = nullptr;

}  // namespace motor_disco

#endif

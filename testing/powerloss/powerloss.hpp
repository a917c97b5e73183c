// A disk that loses power, for any library's tests: what reaches the
// folders a test names (every creation, truncation, write, sync, rename,
// removal and sync of a folder itself) is recorded in order, and the
// folders are rebuilt as the disk holds them after a power cut at any
// record: creations, truncations, renames and removals survive in order (or,
// in the names pattern, only where a sync of their folder follows them); a
// write survives whole where a sync of its file follows it before the cut
// (a write on a descriptor opened O_SYNC or O_DSYNC carries its own sync),
// else it is lost, or only some of its 512-byte sectors reach the disk. A
// failed write or sync can be injected at any record, a write cut short, and
// a failed sync whose pages the kernel drops (what it was to write never
// reaches the disk, though reads still see it). Reads of one file can fail,
// and looks (stat, access) at one name: the k-th, or every one.
//
// The records come from the interposers of powerloss.cpp (the object
// library yvpowerloss, linked into the test program), which see the calls
// of the program and of every library it loads; glibc's stdio reaches the
// kernel beneath them, so a writer tested here writes through write, pwrite
// or writev (as yv::write_file_atomic does). A program may link the device
// rig too: the rig's open gives way to this layer's, which opens a Line's
// path as the rig's terminal.
//
// corta_em_cada_registro and falha_em_cada_registro below run a save
// through all of it and hand each resulting disk to the test's check of
// the reader.
#ifndef YV_POWERLOSS_HPP
#define YV_POWERLOSS_HPP

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace powerloss {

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
  int pasta = 0;        // the folder (index given to inicia) of a name or of a folder sync

  Registro(Tipo t, int a, std::string n = "", std::string d = "", off_t o = 0, std::string b = "")
      : tipo(t), arquivo(a), nome(std::move(n)), destino(std::move(d)), offset(o), dados(std::move(b)) {}
};

// Which records fail: -1 none, else the number (from 0) of the record whose
// call answers `erro` instead; only writes, syncs and creations fail. With
// `curta`, that write takes half its bytes and answers their count, and the
// next write to the file answers `erro` (a disk filling up). With
// `descarta`, that sync fails and its file's writes since its last sync
// are dropped: never on the disk, whatever syncs come after. The sync a
// synchronous write carries fails after the write is made: the call
// answers `erro`, its bytes in the file.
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

// A way a write or a sync fails.
struct Modo {
  const char* nome;
  int erro;
  bool curta = false;     // a write: half of it taken, then the error
  bool descarta = false;  // a sync: fails, and the kernel drops its pages
};
inline const Modo kEio{"EIO", EIO};
inline const Modo kEnospc{"ENOSPC", ENOSPC};
inline const Modo kCurta{"a short write, then ENOSPC", ENOSPC, true};
inline const Modo kDescarta{"EIO on a sync whose pages are dropped", EIO, false, true};
inline void PrintTo(const Modo& m, std::ostream* os) { *os << m.nome; }

// Whether a record of that kind can fail in that way.
inline bool cabe(const Modo& m, Registro::Tipo t) {
  return !(m.curta && t != Registro::Escreve) && !(m.descarta && t != Registro::Sincroniza);
}

// A whole file in one read (the engine's tests read the 512 KB fiscal
// memory after every command); empty when it cannot be read.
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

// What the interposer does with a write the recorder has seen.
enum class Escrita {
  Segue,       // made as asked (its length perhaps cut short)
  Falha,       // not made: answers -1 with errno
  FalhaDepois  // made, then answers -1 with errno (its own sync failed)
};

class Gravador {
 public:
  // Records what reaches `pasta` from now on; its files as they stand are
  // the disk before the first record. Names in it are file names.
  void inicia(const std::string& pasta) { inicia(std::vector<std::string>{pasta}); }
  // The same over several folders (a file anywhere: its folder): names in
  // the first are file names, in the others absolute paths.
  void inicia(const std::vector<std::string>& pastas) {
    pastas_.clear();
    for (const std::string& p : pastas) pastas_.push_back(absoluto(p));
    registros.clear();
    inicial_.clear();
    nomes_.clear();
    conteudo_inicial_.clear();
    descritores_.clear();
    sincronos_.clear();
    leituras_ = 0;
    olhares_ = 0;
    curta_id_ = -1;
    for (size_t i = 0; i < pastas_.size(); ++i)
      for (const auto& e : std::filesystem::directory_iterator(pastas_[i])) {
        if (!e.is_regular_file()) continue;
        const int id = novo_arquivo();
        const std::string nome = nome_na(i, e.path().filename().string());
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

  // The name of a path in a recorded folder, or "" for any other path.
  std::string nome_em(const char* caminho) const {
    if (!ativo_ || caminho == nullptr) return "";
    std::filesystem::path p = absoluto(caminho);
    for (size_t i = 0; i < pastas_.size(); ++i)
      if (p.parent_path() == pastas_[i]) return nome_na(i, p.filename().string());
    return "";
  }
  // Before an open: false when it must fail (errno set). A creation is
  // recorded before it is made.
  bool antes_de_abrir(const std::string& nome, int flags) {
    if (nome.empty()) return true;
    const bool existe = nomes_.count(nome) != 0;
    if ((flags & O_CREAT) && !existe) {
      Registro r(Registro::Cria, -1, nome);
      r.pasta = pasta_de(nome);
      if (falha_agora()) return falhar(r);
      r.arquivo = novo_arquivo();
      registros.push_back(r);
      nomes_[nome] = r.arquivo;
    } else if ((flags & O_TRUNC) && existe && (flags & O_ACCMODE) != O_RDONLY) {
      registros.push_back(Registro(Registro::Trunca, nomes_[nome], "", "", 0));
    }
    return true;
  }
  void abriu(int fd, const std::string& nome, int flags) {
    if (fd < 0) return;
    sincronos_.erase(fd);
    if (nome.empty() || nomes_.count(nome) == 0) {
      descritores_.erase(fd);
    } else {
      descritores_[fd] = nomes_[nome];
      sincronos_[fd] = (flags & O_DSYNC) == O_DSYNC;
    }
  }
  void fechou(int fd) {
    descritores_.erase(fd);
    sincronos_.erase(fd);
  }
  // A write of n bytes at offset (-1: at the descriptor's position, or its
  // end when it appends): whether it is made; n cut for a short one.
  Escrita escreve(int fd, const void* buf, size_t& n, off_t offset) {
    const int id = arquivo_de(fd);
    if (id < 0) return Escrita::Segue;
    if (offset < 0) {
      const int fl = ::fcntl(fd, F_GETFL);
      struct stat st;
      offset = (fl >= 0 && (fl & O_APPEND) && ::fstat(fd, &st) == 0) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
    }
    Registro r{Registro::Escreve, id, "", "", offset, std::string(static_cast<const char*>(buf), n)};
    if (id == curta_id_) {
      curta_id_ = -1;
      falhar(r);
      return Escrita::Falha;
    }
    if (falha_agora() && falha.curta && n > 1) {
      // Half of it reaches the file; the interposer writes that half.
      r.dados.resize(n / 2);
      n = n / 2;
      curta_id_ = id;
      registros.push_back(std::move(r));
      return Escrita::Segue;
    }
    if (falha_agora()) {
      falhar(r);
      return Escrita::Falha;
    }
    registros.push_back(std::move(r));
    // A synchronous write is on the disk when it answers: the sync it
    // carries follows it, so that a cut in the middle of it still tears it.
    if (sincrono(fd) && !sincroniza_arquivo(id)) return Escrita::FalhaDepois;
    return Escrita::Segue;
  }
  bool sincroniza(int fd) {
    const int id = arquivo_de(fd);
    if (id >= 0) return sincroniza_arquivo(id);
    const int p = pasta_do_descritor(fd);
    if (p < 0) return true;
    Registro r{Registro::SincronizaPasta, -1};
    r.pasta = p;
    if (falha_agora()) return falhar(r);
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
    if (para.empty()) {  // moved out of the folders: gone from them
      apaga(de);
      return;
    }
    Registro r(Registro::Renomeia, -1, de, para);
    r.pasta = pasta_de(para);
    registros.push_back(r);
    nomes_[para] = nomes_[de];
    nomes_.erase(de);
  }
  void apaga(const std::string& nome) {
    if (nome.empty() || nomes_.count(nome) == 0) return;
    Registro r(Registro::Apaga, -1, nome);
    r.pasta = pasta_de(nome);
    registros.push_back(r);
    nomes_.erase(nome);
  }
  // ---- The disk after a power cut ----

  // The first folder as the disk holds it after a cut before record
  // `corte` (records 0 to corte - 1 were made), written into `destino`:
  // semente 0 loses every write not followed by a sync of its file, kNomes
  // also the names no sync of the folder followed, kTudo keeps everything
  // (what a restart finds: the page cache, dropped pages too), any other
  // seed keeps a random subset of the sectors of the unsynced writes.
  void monta(size_t corte, unsigned semente, const std::string& destino) const {
    escreve_pasta(disco(corte, semente, nullptr), 0, destino);
  }
  // The same with the sectors kept chosen: `mantidos[j]` for the j-th piece
  // of setores_soltos(corte).
  void monta(size_t corte, const std::vector<bool>& mantidos, const std::string& destino) const {
    escreve_pasta(disco(corte, 1, &mantidos), 0, destino);
  }
  // Every recorded folder rebuilt in place (its regular files replaced),
  // with no recorder active: for readers that know their files' paths.
  void restaura(size_t corte, unsigned semente) const { restaura_disco(disco(corte, semente, nullptr)); }
  void restaura(size_t corte, const std::vector<bool>& mantidos) const {
    restaura_disco(disco(corte, 1, &mantidos));
  }
  // How many pieces (each within one sector) the writes no sync followed
  // before a cut at `corte` make: the sectors a cut may keep or lose.
  size_t setores_soltos(size_t corte) const {
    size_t n = 0;
    if (corte > registros.size()) corte = registros.size();
    for (size_t i = 0; i < corte; ++i) {
      const Registro& r = registros[i];
      if (r.falhou || r.tipo != Registro::Escreve || sincronizado(i, corte)) continue;
      for (size_t ini = 0; ini < r.dados.size(); ++n) ini = fim_do_setor(r, ini);
    }
    return n;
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
  // Absolute and normal, a folder without its trailing separator ("." is
  // the working directory itself).
  static std::filesystem::path absoluto(const std::filesystem::path& p) {
    std::filesystem::path r = (p.is_absolute() ? p : std::filesystem::current_path() / p).lexically_normal();
    if (!r.has_filename() && r != r.root_path()) r = r.parent_path();
    return r;
  }
  std::string nome_na(size_t pasta, const std::string& arquivo) const {
    return pasta == 0 ? arquivo : (pastas_[pasta] / arquivo).string();
  }
  int pasta_de(const std::string& nome) const {
    if (nome.find('/') == std::string::npos) return 0;
    const std::filesystem::path pai = std::filesystem::path(nome).parent_path();
    for (size_t i = 1; i < pastas_.size(); ++i)
      if (pastas_[i] == pai) return static_cast<int>(i);
    return 0;
  }
  int novo_arquivo() { return proximo_++; }
  // The path a descriptor was opened on, as the kernel names it.
  static std::string alvo_de(int fd) {
    char alvo[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
    return n > 0 ? std::string(alvo, static_cast<size_t>(n)) : std::string();
  }
  // The file a descriptor reaches; one opened before the recorder started
  // (a file the code keeps open) is found by the name it was opened with.
  int arquivo_de(int fd) {
    if (!ativo_) return -1;
    auto i = descritores_.find(fd);
    if (i != descritores_.end()) return i->second;
    const std::string alvo = alvo_de(fd);
    if (alvo.empty()) return -1;
    const std::string nome = nome_em(alvo.c_str());
    if (nome.empty() || nomes_.count(nome) == 0) return -1;
    return descritores_[fd] = nomes_[nome];
  }
  // Whether the descriptor writes synchronously: as opened, or as the
  // kernel says for one opened before the recorder started.
  bool sincrono(int fd) {
    auto i = sincronos_.find(fd);
    if (i != sincronos_.end()) return i->second;
    const int fl = ::fcntl(fd, F_GETFL);
    return sincronos_[fd] = fl >= 0 && (fl & O_DSYNC) == O_DSYNC;
  }
  bool falha_agora() const { return falha.em >= 0 && static_cast<long>(registros.size()) == falha.em; }
  int pasta_do_descritor(int fd) const {
    if (!ativo_) return -1;
    const std::string alvo = alvo_de(fd);
    for (size_t i = 0; i < pastas_.size() && !alvo.empty(); ++i)
      if (std::filesystem::path(alvo) == pastas_[i]) return static_cast<int>(i);
    return -1;
  }
  bool sincroniza_arquivo(int id) {
    Registro r{Registro::Sincroniza, id};
    if (falha_agora()) {
      r.descartou = falha.descarta;
      return falhar(r);
    }
    registros.push_back(r);
    return true;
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
      if (registros[j].tipo == Registro::SincronizaPasta && !registros[j].falhou &&
          registros[j].pasta == registros[i].pasta)
        return true;
    return false;
  }
  // Where the piece of a write that starts at `ini` ends: at the end of its
  // sector, or of the write.
  static size_t fim_do_setor(const Registro& r, size_t ini) {
    const size_t fim_setor = (static_cast<size_t>(r.offset) + ini) / 512 * 512 + 512;
    return std::min(r.dados.size(), fim_setor - static_cast<size_t>(r.offset));
  }
  static void poe(std::string& c, off_t offset, const std::string& dados, size_t ini, size_t fim) {
    const size_t em = static_cast<size_t>(offset) + ini;
    if (c.size() < em + (fim - ini)) c.resize(em + (fim - ini), '\0');
    std::memcpy(c.data() + em, dados.data() + ini, fim - ini);
  }

  // Every name the disk holds after the cut, with its contents.
  std::map<std::string, std::string> disco(size_t corte, unsigned semente, const std::vector<bool>* mantidos) const {
    if (corte > registros.size()) corte = registros.size();
    std::map<int, std::string> conteudo = conteudo_inicial_;
    std::map<std::string, int> nomes = inicial_;
    std::mt19937 sorte(semente * 7919u + static_cast<unsigned>(corte));
    const bool so_sincronizados = mantidos == nullptr && (semente == 0 || semente == kNomes);
    size_t peca = 0;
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
          if ((mantidos == nullptr && semente == kTudo) || sincronizado(i, corte))
            poe(conteudo[r.arquivo], r.offset, r.dados, 0, r.dados.size());
          else if (!so_sincronizados)
            for (size_t ini = 0; ini < r.dados.size(); ++peca) {
              const size_t fim = fim_do_setor(r, ini);
              const bool fica = mantidos != nullptr ? peca < mantidos->size() && (*mantidos)[peca] : (sorte() & 1) != 0;
              if (fica) poe(conteudo[r.arquivo], r.offset, r.dados, ini, fim);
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
    std::map<std::string, std::string> r;
    for (const auto& [n, id] : nomes) r[n] = conteudo[id];
    return r;
  }
  static void grava_arquivo(const std::filesystem::path& caminho, const std::string& c) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f.write(c.data(), static_cast<std::streamsize>(c.size()));
  }
  void escreve_pasta(const std::map<std::string, std::string>& d, int pasta, const std::string& destino) const {
    std::filesystem::remove_all(destino);
    std::filesystem::create_directories(destino);
    for (const auto& [nome, c] : d)
      if (pasta_de(nome) == pasta) grava_arquivo(std::filesystem::path(destino) / std::filesystem::path(nome).filename(), c);
  }
  void restaura_disco(const std::map<std::string, std::string>& d) const {
    for (const auto& p : pastas_) {
      std::vector<std::filesystem::path> velhos;
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) velhos.push_back(e.path());
      for (const auto& v : velhos) std::filesystem::remove(v);
    }
    for (const auto& [nome, c] : d) {
      const int p = pasta_de(nome);
      grava_arquivo(pastas_[static_cast<size_t>(p)] / std::filesystem::path(nome).filename(), c);
    }
  }

  bool ativo_ = false;
  std::vector<std::filesystem::path> pastas_;
  int proximo_ = 0;
  std::map<std::string, int> nomes_;    // the folders now
  std::map<std::string, int> inicial_;  // the folders before the first record
  std::map<int, std::string> conteudo_inicial_;
  std::map<int, int> descritores_;
  std::map<int, bool> sincronos_;
  long leituras_ = 0;
  long olhares_ = 0;
  int curta_id_ = -1;  // the file whose next write fails after a short one
};

// The recorder the interposers feed, when a test has started one.
inline Gravador* g_gravador = nullptr;

// The writes of a crash test's process, counted whatever they reach
// (stdio's fwrite included): while armed, write number `morre` kills the
// process with SIGKILL (after writing part of it when `metade` is set) and
// write number `falha` fails with EIO, writing nothing.
namespace escritas {

// The count of writes since it was last cleared; a test that forks points it
// at shared memory to read the child's count.
inline long contagem_propria = 0;
inline long* contagem = &contagem_propria;
inline long morre = -1;
inline long falha = -1;
inline bool metade = false;
inline bool armado = false;
// When set (an absolute, normal folder path), only writes reaching a file of
// that folder are counted, killed or failed: a writer's own file, not its log
// lines nor the serial line it reads from.
inline std::string so_pasta;
// How many bytes of write number k (of n bytes) are written before the kill.
inline size_t (*parte)(size_t n, long k) = [](size_t n, long) { return n / 2; };

// While set, every folder made (mkdir) and every folder synced (fsync or
// fdatasync on a folder's descriptor) is noted here in order, by its
// absolute path: 'm' made, 's' synced.
inline bool anota_pastas = false;
inline std::vector<std::pair<char, std::string>> pastas;

}  // namespace escritas

// ---- A save through it all ----

// What a check of the reader is told of the disk it looks at.
struct Corte {
  // The answers the saves gave before the cut, in order; the save in
  // progress at the cut has none. Every save answered 0 before a power cut
  // is on the disk where the writer promises durability.
  std::vector<int> respostas;
  bool reinicio = false;  // no power cut: a restart finds everything written
};

namespace detalhe {

// Runs `grava` beneath `g` over the folders (started afresh): its answer.
inline int grava_sob(Gravador& g, const std::vector<std::string>& pastas, const std::function<int()>& grava) {
  Gravador* antes = g_gravador;
  g_gravador = &g;
  g.inicia(pastas);
  const int r = grava();
  g.para();
  g_gravador = antes;
  return r;
}

// The answers given by the end of each save (its count of records).
inline std::vector<int> respondidas(const std::vector<std::pair<size_t, int>>& fins, size_t corte) {
  std::vector<int> r;
  for (const auto& [fim, resposta] : fins)
    if (fim <= corte) r.push_back(resposta);
  return r;
}

}  // namespace detalhe

// Several saves `gravas` run once, in order, over `pastas` as they stand,
// recorded; then the folders rebuilt in place as the disk holds them after
// a power cut before each of their records and after the last, in each loss
// pattern of `sementes`, and, where the writes no sync covered make at most
// `max_setores` pieces, with every subset of those sectors; `confere`
// checks the reader on each, told the answers of the saves that had ended
// before the cut (an appended file, or one written record by record, is
// held to every save answered 0, not only the last). The folders end as a
// restart after the saves finds them.
inline void corta_em_cada_registro(const std::vector<std::string>& pastas,
                                   const std::vector<std::function<int()>>& gravas,
                                   const std::function<void(const Corte&)>& confere,
                                   std::initializer_list<unsigned> sementes = {0, 1, 2, 3, kNomes},
                                   size_t max_setores = 10) {
  Gravador g;
  std::vector<std::pair<size_t, int>> fins;
  (void)detalhe::grava_sob(g, pastas, [&] {
    for (const auto& grava : gravas) {
      const int r = grava();
      fins.emplace_back(g.registros.size(), r);
    }
    return 0;
  });
  const size_t n = g.registros.size();
  for (size_t k = 0; k <= n; ++k) {
    const Corte c{detalhe::respondidas(fins, k), false};
    for (unsigned s : sementes) {
      SCOPED_TRACE(testing::Message() << "cut before record " << k << " of " << n << ", "
                                      << (s == 0 ? std::string("unsynced writes lost")
                                          : s == kNomes ? std::string("unsynced writes and names lost")
                                                        : "sectors of seed " + std::to_string(s)));
      g.restaura(k, s);
      confere(c);
    }
    const size_t m = g.setores_soltos(k);
    if (m == 0 || m > max_setores) continue;
    for (unsigned long bits = 0; bits < (1ul << m); ++bits) {
      SCOPED_TRACE(testing::Message() << "cut before record " << k << " of " << n << ", sectors kept 0x" << std::hex
                                      << bits << " of " << std::dec << m);
      std::vector<bool> mantidos(m);
      for (size_t j = 0; j < m; ++j) mantidos[j] = (bits >> j) & 1;
      g.restaura(k, mantidos);
      confere(c);
    }
  }
  {
    SCOPED_TRACE("a restart after the save");
    g.restaura(n, kTudo);
    confere({detalhe::respondidas(fins, n), true});
  }
}

// The save `grava` (one or more saves in a row; its answer, 0 saved), as
// above.
inline void corta_em_cada_registro(const std::vector<std::string>& pastas, const std::function<int()>& grava,
                                   const std::function<void(const Corte&)>& confere,
                                   std::initializer_list<unsigned> sementes = {0, 1, 2, 3, kNomes},
                                   size_t max_setores = 10) {
  corta_em_cada_registro(pastas, std::vector<std::function<int()>>{grava}, confere, sementes, max_setores);
}

// The same save run from the same folders again with each record that can
// fail failing in each way of `modos`, then once more on a sound disk (the
// caller asking again); `confere` checks the reader after each answer (a
// restart), and after a power cut at each record from the failure on. The
// folders end as they began.
inline void falha_em_cada_registro(const std::vector<std::string>& pastas, const std::function<int()>& grava,
                                   const std::function<void(const Corte&)>& confere,
                                   std::initializer_list<Modo> modos = {kEio, kEnospc, kCurta, kDescarta}) {
  Gravador ref;
  (void)detalhe::grava_sob(ref, pastas, grava);
  ref.restaura(0, kTudo);
  for (long f : ref.que_podem_falhar()) {
    const Registro::Tipo tipo = ref.registros[static_cast<size_t>(f)].tipo;
    for (const Modo& modo : modos) {
      if (!cabe(modo, tipo)) continue;
      SCOPED_TRACE(testing::Message() << "record " << f << " fails: " << modo.nome);
      Gravador g;
      Gravador* antes = g_gravador;
      g_gravador = &g;
      g.falha = {f, modo.erro, modo.curta, modo.descarta};
      g.inicia(pastas);
      std::vector<std::pair<size_t, int>> fins;
      fins.emplace_back(0, grava());
      fins.back().first = g.registros.size();
      g.falha = {};
      fins.emplace_back(0, grava());
      fins.back().first = g.registros.size();
      g.para();
      g_gravador = antes;
      for (size_t i = 0; i < fins.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "a restart after the failed save" : "a restart after the save asked again");
        g.restaura(fins[i].first, kTudo);
        confere({detalhe::respondidas(fins, fins[i].first), true});
      }
      for (size_t k = static_cast<size_t>(f) + 1; k <= g.registros.size(); ++k)
        for (unsigned s : {0u, 1u, kNomes}) {
          SCOPED_TRACE(testing::Message() << "then a cut before record " << k << " of " << g.registros.size()
                                          << ", " << (s == 1 ? "sectors of seed 1" : "unsynced writes lost")
                                          << (s == kNomes ? " with the names" : ""));
          g.restaura(k, s);
          confere({detalhe::respondidas(fins, k), false});
        }
      ref.restaura(0, kTudo);
    }
  }
}

}  // namespace powerloss

#endif

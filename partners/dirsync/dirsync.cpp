// Directory distribution: each step runs one outside program and waits for it; the service and the synchronisation chain them.
#include "dirsync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logfront.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_spawn.hpp"
#include "yv_text.hpp"

// Chains outside programs that build, fetch, mount and mirror ISO images. The program steps pass
// through roda(), which pairs a fixed argument vector with a Passo record holding the program
// setting, log texts and result codes. On the serving side servico() runs image, metadata and
// control list in that order; on the checkout side sincroniza() runs fetch, mount, mirror and
// unmount, stopping early when a fetch or mount fails. The shared state is the set of writable
// settings, read afresh at each run. The extern "C" functions at the end are thin wrappers that
// run the internal functions inside yv::guard.
LOGFRONT_DECLARA(YELSINCLF)

extern "C" {
char YELSINC_prog_mkisofs[YELSINC_TAM_AJUSTE] = "/usr/bin/mkisofs";
char YELSINC_prog_zsyncmake[YELSINC_TAM_AJUSTE] = "/usr/bin/zsyncmake";
char YELSINC_prog_zsync[YELSINC_TAM_AJUSTE] = "/usr/bin/zsync";
char YELSINC_prog_mount[YELSINC_TAM_AJUSTE] = "/bin/mount";
char YELSINC_prog_umount[YELSINC_TAM_AJUSTE] = "/bin/umount";
char YELSINC_prog_rsync[YELSINC_TAM_AJUSTE] = "/usr/bin/rsync";
char YELSINC_prog_wget[YELSINC_TAM_AJUSTE] = "/usr/bin/wget";
// The trailing slash matters to rsync: with it the content of the mount point lands directly in
// the target, without it the target would get a subdirectory "disk".
char YELSINC_ponto_montagem[YELSINC_TAM_AJUSTE] = "/mnt/disk/";
}

namespace {

constexpr const char* kControlePadrao = "YELSINC.CTL";

// The attribute lets the compiler check literal formats against their arguments. The texts kept in
// Passo are not literals at the call, so they escape that check.
void log(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void log(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YELSINCLF_p_lista_print("YELSINC", formato, args);
  va_end(args);
}

// Turns null into "", because both %s and the std::string constructor need a real text.
const char* t(const char* s) { return s != nullptr ? s : ""; }

// The setting as a text, safe even when the POS left it unterminated.
std::string ajuste(const char* s) { return std::string(s, yv::bounded_len(s, YELSINC_TAM_AJUSTE - 1)); }

// One step's program and its texts.
struct Passo {
  // Points at the setting's array and not at a copy, so a path changed after start-up is used by
  // the next run.
  const char* programa;  // the setting holding its path
  // roda() passes one argument to each of these texts: sem_programa and falha_inicio must hold
  // exactly one %s, espera exactly one %d.
  const char* sem_programa;
  const char* falha_inicio;
  const char* espera;
  int codigo_sem_programa;
  int codigo_inicio;
};

const Passo kImagem{YELSINC_prog_mkisofs, "YELSINC_gera_iso():não achou o utilitário %s",
                    "YELSINC_gera_iso():spawn[%s]", "YELSINC_gera_iso():waitpid()[%d]", YELSINC_SEM_MKISOFS,
                    YELSINC_INICIO_MKISOFS};
const Passo kMetadados{YELSINC_prog_zsyncmake, "YELSINC_gera_meta_file():não achou o utilitário %s",
                       "YELSINC_gera_meta_file():spawn[%s]", "YELSINC_gera_meta_file():waitpid()[%d]",
                       YELSINC_SEM_ZSYNCMAKE, YELSINC_INICIO_ZSYNCMAKE};
const Passo kBusca{YELSINC_prog_zsync, "YELSINC_obtem_iso():não achou o utilitário %s",
                   "YELSINC_obtem_iso():spawn[%s]", "YELSINC_obtem_iso():waitpid()[%d]", YELSINC_SEM_ZSYNC,
                   YELSINC_INICIO_ZSYNC};
const Passo kMontagem{YELSINC_prog_mount, "YELSINC_monta_iso():não achou o utilitário [%s]",
                      "YELSINC_monta_iso():spawn[%s]", "YELSINC_monta_iso():waitpid()[%d]", YELSINC_SEM_MOUNT,
                      YELSINC_INICIO_MOUNT};
const Passo kDesmontagem{YELSINC_prog_umount, "YELSINC_desmonta_iso():não achou o utilitário [%s]",
                         "YELSINC_desmonta_iso():spawn[%s]", "YELSINC_desmonta_iso():waitpid()[%d]",
                         YELSINC_SEM_UMOUNT, YELSINC_INICIO_UMOUNT};
const Passo kEspelho{YELSINC_prog_rsync, "YELSINC_rsync():não achou o utilitário [%s]", "YELSINC_rsync():spawn[%s]",
                     "YELSINC_rsync():waitpid()[%d]", YELSINC_SEM_RSYNC, YELSINC_INICIO_RSYNC};
const Passo kControle{YELSINC_prog_wget, "YELSINC_wget():não achou o utilitário [%s]", "YELSINC_wget():spawn[%s]",
                      "YELSINC_wget():waitpid()[%d]", YELSINC_SEM_WGET, YELSINC_INICIO_WGET};

// Runs the step's program with the arguments and waits for it: 0 once it
// ran, with its exit status in *saida; the step's codes when it is missing
// or does not start.
int roda(const Passo& p, std::vector<std::string> argumentos, int* saida = nullptr) {
  const std::string programa = ajuste(p.programa);
  struct stat st;
  // Tests only that the path exists, to tell a missing program from one that does not start. A
  // file without execute permission passes here.
  if (::stat(programa.c_str(), &st) != 0) {
    log(p.sem_programa, programa.c_str());
    return p.codigo_sem_programa;
  }
  // The program's path becomes argument zero, so callers list only what follows it.
  argumentos.insert(argumentos.begin(), programa);
  yv::Spawn s = yv::spawn(argumentos, false);
  if (s.pid < 0) {
    log(p.falha_inicio, std::strerror(s.error));
    return p.codigo_inicio;
  }
  const int status = yv::exit_code(yv::wait_child(s.pid));
  log(p.espera, status);
  // Written only when the program ran; on the two earlier returns *saida keeps what the caller put
  // there.
  if (saida != nullptr) *saida = status;
  return YELSINC_OK;
}


// A null path becomes an empty argument instead of vanishing, so the arguments after it keep their
// positions. The other steps do the same.
int gera_iso(const char* origem, const char* imagem, int* saida = nullptr) {
  return roda(kImagem, {"-l", "-joliet-long", "-relaxed-filenames", "-o", t(imagem), t(origem)}, saida);
}

int gera_meta(const char* imagem, const char* url, const char* meta, int* saida = nullptr) {
  return roda(kMetadados, {t(imagem), "-u", t(url), "-o", t(meta)}, saida);
}

// zsync reuses the blocks of an existing local file, so only the changed parts of an image need to
// be transferred.
int obtem_iso(const char* meta, const char* local, int* saida = nullptr) {
  log("YELSINC_obtem_iso(%s,%s)", t(meta), t(local));
  return roda(kBusca, {"-q", t(meta), "-o", t(local)}, saida);
}

// "-o loop" is what lets mount take a regular file as if it were a disk.
int monta_iso(const char* imagem, const char* ponto, int n, int* saida = nullptr) {
  log("YELSINC_monta_iso(%s,%s,%d)", t(imagem), t(ponto), n);
  return roda(kMontagem, {"-o", "loop", t(imagem), t(ponto)}, saida);
}

// Takes no exit status: a umount that ran but failed still answers 0 and shows only in the log.
int desmonta_iso(const char* imagem, const char* ponto) {
  log("YELSINC_desmonta_iso(%s,%s)", t(imagem), t(ponto));
  return roda(kDesmontagem, {t(ponto)});
}

// --delete removes from destino whatever origem lacks, so origem must really be the mounted image
// when this runs.
int espelha(const char* origem, const char* destino, int* saida = nullptr) {
  log("YELSINC_rsync(%s,%s)", t(origem), t(destino));
  return roda(kEspelho, {"-r", "--quiet", "--delete", t(origem), t(destino)}, saida);
}

std::string minusculas(std::string s) {
  // The cast keeps accented bytes from reaching tolower() as negative values, which is undefined.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first piece of the text between separators, as strtok finds it.
std::string primeiro_pedaco(const char* texto, const char* separadores) {
  std::string s = t(texto);
  const std::size_t inicio = s.find_first_not_of(separadores);
  if (inicio == std::string::npos) return "";
  // For "//loja/promo" and "/\" the piece starts at 2, the next separator is at 6, and 4
  // characters give "loja". Without a later separator the count is huge and substr() stops at the
  // end of the text.
  return s.substr(inicio, s.find_first_of(separadores, inicio) - inicio);
}

// Owns the directory stream and closes it on every way out; copying is forbidden because two
// owners would close it twice. A null path or a failed opendir() leaves d null, and callers must
// test that before nomes().
struct Diretorio {
  explicit Diretorio(const char* caminho) : d(caminho != nullptr ? ::opendir(caminho) : nullptr) {}
  ~Diretorio() {
    if (d != nullptr) ::closedir(d);
  }
  Diretorio(const Diretorio&) = delete;
  Diretorio& operator=(const Diretorio&) = delete;
  // The names of its entries other than "." and "..", in directory order.
  std::vector<std::string> nomes() const {
    // Collects all names before returning, so del() removes files only after reading has ended.
    // The stream is not rewound: a second call would find nothing.
    std::vector<std::string> v;
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) v.emplace_back(e->d_name);
    }
    return v;
  }
  DIR* d;
};

int monta_controle(const char* diretorio, const char* nome) {
  log("YELSINC_monta_arquivo_controle(%s,%s)", t(diretorio), t(nome));
  Diretorio dir(diretorio);
  if (dir.d == nullptr || nome == nullptr) return YELSINC_CONTROLE_DIRETORIO;
  const std::string controle = std::string(diretorio) + "/" + nome;
  // The replacement's own temporary name (one a crash left) is no image.
  const std::string temporarios = std::string(nome) + ".tmp";
  // Without a matching entry this stays empty, and an empty list is still written.
  std::string texto;
  for (const auto& n : dir.nomes()) {
    const std::string m = minusculas(n);
    // The comparison ignores case but the list keeps the name as it is on disk: "PROMO.ISO" is
    // listed, "promo.iso.zsync" is not.
    if (n.compare(0, temporarios.size(), temporarios) != 0 && m.find(".iso") != std::string::npos &&
        m.find(".iso.zsync") == std::string::npos)
      texto += n + "\n";
  }
  // The list replaces the one on offer whole: written beside it, synced,
  // renamed over it in one step (removing it first left none at a power
  // cut), the folder synced.
  yv::FileReplacement f(controle, 0644);
  if (!f.open()) return YELSINC_CONTROLE_CRIACAO;
  // The file is there to be served: readable by the web server.
  ::fchmod(f.fd(), 0644);
  // commit() is reached only after a successful write(), so a partly written list never takes the
  // old one's place.
  return f.write(texto.data(), texto.size()) && f.commit() ? YELSINC_OK : YELSINC_CONTROLE_CRIACAO;
}

int servico(YELSINCP* objeto, const char* nome) {
  // The cast keeps just the low 32 bits of the address, enough to tell objects apart in a log.
  log("YELSINC_servico(%08x,%s)", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(objeto)), t(nome));
  if (objeto == nullptr || objeto->path_base == nullptr) {
    log("YELSINC_servico():falha path_base inválido");
    return YELSINC_SEM_PATH_BASE;
  }
  // Accepts both kinds of slash and skips leading ones. A null name also ends up as an empty piece
  // and is refused below.
  const std::string topo = primeiro_pedaco(nome, "/\\");
  if (topo.empty()) {
    log("YELSINC_servico():falha na função strtok()");
    return YELSINC_NOME_VAZIO;
  }
  const std::string base = objeto->path_base;
  const std::string origem = base + "/" + topo;
  const std::string imagem = origem + ".iso";
  const std::string meta = imagem + ".zsync";
  // nome cannot be null here, since that gave an empty topo. The URL keeps the whole name while
  // the local files use its first component.
  const std::string url = std::string(nome) + ".iso";
  ::unlink(imagem.c_str());
  ::unlink(meta.c_str());
  // The old image and metadata are already gone, so a step that does not start cannot leave them
  // on offer as new. r carries only missing or unstarted programs; exit statuses go to the log.
  int r = gera_iso(origem.c_str(), imagem.c_str());
  if (r == YELSINC_OK) r = gera_meta(imagem.c_str(), url.c_str(), meta.c_str());
  if (r == YELSINC_OK)
    r = monta_controle(base.c_str(), objeto->arq_controle != nullptr ? objeto->arq_controle : kControlePadrao);
  return r;
}

// A name from the server that would lead out of the destination directory.
bool nome_perigoso(const std::string& nome) {
  // Refuses ".." anywhere, so a harmless "promo..iso" is turned down too.
  return nome.find('/') != std::string::npos || nome.find("..") != std::string::npos;
}

void sincroniza(const char* origem, const char* imagem, const char* destino) {
  log("YELSINC_sincroniza(%s,%s,%s)", t(origem), t(imagem), t(destino));
  const std::string nome = t(imagem);
  // The name comes from the server's control file and becomes part of local
  // paths: refuse it before anything is fetched.
  if (nome_perigoso(nome)) {
    log("YELSINC_sincroniza():nome de arquivo ISO inválido");
    return;
  }
  const std::string meta = std::string(t(origem)) + "/" + nome + ".zsync";
  const std::string local = std::string(t(destino)) + "/" + nome;
  // Read once, so mount, mirror and unmount use the same point even if the setting changes
  // meanwhile.
  const std::string ponto = ajuste(YELSINC_ponto_montagem);
  // A program that failed leaves nothing sound to mirror: rsync --delete
  // from an empty mount point would empty the target directory.
  int status = -1;
  // Both tests are needed: the result tells whether zsync ran, the status whether it succeeded.
  if (obtem_iso(meta.c_str(), local.c_str(), &status) != YELSINC_OK || status != 0) return;
  struct stat st;
  // EEXIST is accepted because the directory may have appeared between stat() and mkdir().
  if (::stat(ponto.c_str(), &st) != 0 && ::mkdir(ponto.c_str(), 0755) != 0 && errno != EEXIST) {
    log("YELSINC_sincroniza():falha na função mkdir():[%s]", std::strerror(errno));
    return;
  }
  // Reset so that the fetch's 0 cannot pass for the mount's status.
  status = -1;
  if (monta_iso(local.c_str(), ponto.c_str(), 0, &status) != YELSINC_OK || status != 0) return;
  // "promo.v2.iso" gives "promo", so images that differ only after the first dot share one target
  // directory.
  const std::string b = nome.substr(0, nome.find('.'));
  // A name such as ".iso" gives an empty b; the target would then be destino itself, and --delete
  // would clear out everything else in it. The image is already mounted, so this must not return.
  if (b.empty()) {
    log("YELSINC_sincroniza():nome de arquivo ISO inválido");
  } else {
    const std::string alvo = std::string(t(destino)) + "/" + b;
    // mkdir() creates one level only: destino itself has to exist.
    if (::stat(alvo.c_str(), &st) != 0 && ::mkdir(alvo.c_str(), 0755) != 0) {
      log("YELSINC_sincroniza():falha ao criar pasta destino");
    } else {
      espelha(ponto.c_str(), alvo.c_str());
    }
  }
  // Each branch after the mount falls through to here; an early return added above would leave the
  // image mounted and the single mount point occupied.
  desmonta_iso(local.c_str(), ponto.c_str());
}

int del(const char* diretorio, const char* padrao) {
  Diretorio dir(diretorio);
  if (dir.d == nullptr) return YELSINC_DEL_DIRETORIO;
  if (padrao == nullptr) return YELSINC_OK;  // an empty search text would match every file
  // Only the first piece counts: "promo*.iso" searches for "promo" and so also matches
  // "promo.txt". A pattern of asterisks alone has no piece, and is then searched for literally.
  std::string busca = primeiro_pedaco(padrao, "*");
  if (busca.empty()) busca = t(padrao);
  for (const auto& n : dir.nomes())
    if (minusculas(n).find(busca) != std::string::npos) ::unlink((std::string(diretorio) + "/" + n).c_str());
  // Failed removals are not reported; a subdirectory with a matching name stays, as unlink() does
  // not remove directories.
  return YELSINC_OK;
}

// Replaces *campo by a copy of texto (null clears it); false without memory.
bool guarda_texto(char** campo, const char* texto) {
  char* copia = nullptr;
  // Copies before freeing, so a failed allocation keeps the old text and texto may even be the
  // field's current value.
  if (texto != nullptr && (copia = ::strdup(texto)) == nullptr) return false;
  std::free(*campo);
  *campo = copia;
  return true;
}

}  // namespace

extern "C" {

// calloc() leaves both texts null: servico() refuses the object until a path base is stored, while
// a null control name selects the default.
int YELSINC_cria(YELSINCP** objeto) {
  if (objeto == nullptr) return YELSINC_SEM_MEMORIA;
  *objeto = static_cast<YELSINCP*>(std::calloc(1, sizeof(YELSINCP)));
  if (*objeto == nullptr) {
    log("YELSINC_cria():falha ao alocar memória");
    return YELSINC_SEM_MEMORIA;
  }
  return YELSINC_OK;
}

// Takes the address of the caller's pointer so it can be cleared, which makes a second call
// harmless.
int YELSINC_destroi(YELSINCP** objeto) {
  if (objeto == nullptr || *objeto == nullptr) return YELSINC_OK;
  std::free((*objeto)->path_base);
  std::free((*objeto)->arq_controle);
  std::free(*objeto);
  *objeto = nullptr;
  return YELSINC_OK;
}

int YELSINC_guarda_path_base(YELSINCP* objeto, const char* texto) {
  if (objeto == nullptr) {
    log("YELSINC_guarda_path_base():recebeu ponteiro nulo para objeto YELSINCP");
    return YELSINC_BASE_OBJETO_NULO;
  }
  if (!guarda_texto(&objeto->path_base, texto)) {
    log("YELSINC_guarda_path_base():falha ao alocar memória");
    return YELSINC_BASE_SEM_MEMORIA;
  }
  return YELSINC_OK;
}

int YELSINC_guarda_arq_controle(YELSINCP* objeto, const char* texto) {
  if (objeto == nullptr) {
    log("YELSINC_guarda_arq_controle():recebeu ponteiro nulo para objeto YELSINCP");
    return YELSINC_CONTROLE_OBJETO_NULO;
  }
  if (!guarda_texto(&objeto->arq_controle, texto)) {
    log("YELSINC_guarda_arq_controle():falha ao alocar memória");
    return YELSINC_CONTROLE_SEM_MEMORIA;
  }
  return YELSINC_OK;
}

// Building the strings and the argument vector can throw, and callers may be C code, so the body
// runs inside yv::guard(), which is handed this step's not-started code. The wrappers below follow
// the same pattern.
int YELSINC_gera_iso(const char* origem, const char* imagem) {
  return yv::guard(YELSINC_INICIO_MKISOFS, [&] { return gera_iso(origem, imagem); });
}

int YELSINC_gera_meta_file(const char* imagem, const char* url, const char* meta) {
  return yv::guard(YELSINC_INICIO_ZSYNCMAKE, [&] { return gera_meta(imagem, url, meta); });
}

int YELSINC_obtem_iso(const char* meta, const char* imagem_local) {
  return yv::guard(YELSINC_INICIO_ZSYNC, [&] { return obtem_iso(meta, imagem_local); });
}

int YELSINC_monta_iso(const char* imagem, const char* ponto, int n, void*) {
  return yv::guard(YELSINC_INICIO_MOUNT, [&] { return monta_iso(imagem, ponto, n); });
}

int YELSINC_desmonta_iso(const char* imagem, const char* ponto) {
  return yv::guard(YELSINC_INICIO_UMOUNT, [&] { return desmonta_iso(imagem, ponto); });
}

int YELSINC_rsync(const char* origem, const char* destino) {
  return yv::guard(YELSINC_INICIO_RSYNC, [&] { return espelha(origem, destino); });
}

int YELSINC_baixa_arq_ctrl(const char* local, const char* arquivo) {
  return yv::guard(YELSINC_INICIO_WGET, [&] {
    log("YELSINC_wget(%s,%s)", t(local), t(arquivo));
    // "-t 1" allows a single attempt, where wget would otherwise retry many times and hold up the
    // caller.
    return roda(kControle, {t(local), "-t", "1", "-O", t(arquivo)});
  });
}

int YELSINC_del(const char* diretorio, const char* padrao) {
  return yv::guard(YELSINC_DEL_DIRETORIO, [&] { return del(diretorio, padrao); });
}

int YELSINC_monta_arquivo_controle(const char* diretorio, const char* nome) {
  return yv::guard(YELSINC_CONTROLE_CRIACAO, [&] { return monta_controle(diretorio, nome); });
}

int YELSINC_servico(YELSINCP* objeto, const char* nome) {
  return yv::guard(YELSINC_NOME_VAZIO, [&] { return servico(objeto, nome); });
}

// Has no result to return, so a caller can learn the outcome only from the log.
void YELSINC_sincroniza(const char* origem, const char* imagem, const char* destino) {
  yv::guard_void([&] { sincroniza(origem, imagem, destino); });
}

}  // extern "C"

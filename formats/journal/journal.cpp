// The operation journal: journal files per operation key, their state
// letters, the JSON control file of the current operation, and the walker.
#include "journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "dict.h"
#include "json.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_lock.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

extern "C" const char YFDET_texto_id_versao[] = "YFDET 1.0.6";

namespace {

constexpr char kInicio[] = "#IniciouOP#|v1_0|";
constexpr char kControle[] = "Lctrl_yfdet.nvl";
constexpr char kTrava[] = "Lctrl_yfdet.lck";
constexpr char kExtensao[] = ".YFDET";
// The longest journal directory of "YFDET.CFG": with "/" and a journal
// file's name (27 characters) it fills the 59 of the control file's path.
constexpr std::size_t kMaxDiretorio = 31;
constexpr int kTipoInicio = 0;
constexpr int kTipoConstantes = 10;

struct __attribute__((packed)) Cabecalho {
  uint16_t total;  // data length + 7
  uint8_t tipo;
  uint16_t n;
  uint16_t extra;  // always 0 when written
};
static_assert(sizeof(Cabecalho) == 7, "block header");
static_assert(offsetof(Cabecalho, tipo) == 2 && offsetof(Cabecalho, n) == 3 && offsetof(Cabecalho, extra) == 5,
              "block header fields");

// The key becomes part of file names: only the 20-character form, and never
// a directory separator.
bool chave_valida(const char* k) {
  return k != nullptr && yv::bounded_len(k, YFDET_TAM_CHAVE + 1) == YFDET_TAM_CHAVE &&
         std::memchr(k, '/', YFDET_TAM_CHAVE) == nullptr;
}

char letra_valida(int l) { return l == 'T' || l == 'P' || l == 'E' || l == 'F' ? static_cast<char>(l) : '?'; }

std::string nome(const std::string& chave, char letra) { return letra + chave + kExtensao; }

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Leading digits of a fixed-width field.
long campo(const char* s, int de, int largura) {
  long v = 0;
  for (int i = de; i < de + largura && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// The length of the whole block at `pos`, or 0 when none starts there: the
// file ends, the header's lengths do not add up to its total (7, the extra
// area and the data: a block not yet committed carries a total of 0), or
// the block runs past the end of the file.
std::size_t bloco_inteiro(const unsigned char* s, std::size_t fim, std::size_t pos) {
  if (fim - pos < sizeof(Cabecalho)) return 0;
  const std::size_t total = le16(s + pos);
  const std::size_t n = le16(s + pos + 3);
  const std::size_t extra = le16(s + pos + 5);
  if (total != sizeof(Cabecalho) + extra + n || total > fim - pos) return 0;
  return total;
}

// A disk writes whole sectors of this size (or of a multiple of it): a cut
// tears a write only where it crosses their boundaries.
constexpr std::size_t kSetor = 512;

// Whether what the file holds past its whole blocks, from `pos` to its end,
// is what a cut during an append (its own or a failed one's, before the
// block was cut off again) leaves: nothing; a header cut short; a header
// with a total of 0, its data whole or cut short (the block not yet
// committed); a whole block of which one byte of the total was written
// (the first, by a write cut short or a cut between the sectors the total
// spans, or, where it spans two, the second); or a whole header over data
// cut short (an earlier version wrote the block in one write). The header
// announces no extra area (none is written). Anything else is damage.
bool so_rasgado(const unsigned char* s, std::size_t fim, std::size_t pos) {
  const std::size_t resto = fim - pos;
  if (resto < sizeof(Cabecalho)) return true;
  const std::size_t total = le16(s + pos);
  const std::size_t n = le16(s + pos + 3);
  const std::size_t extra = le16(s + pos + 5);
  const std::size_t bloco = sizeof(Cabecalho) + n;
  if (extra != 0 || resto > bloco) return false;
  if (total == 0 || total == bloco) return true;  // resto < bloco: else the block is whole
  const bool entre_setores = (pos + 1) % kSetor == 0;
  return resto == bloco && (total == (bloco & 0xFF) || (entre_setores && total == (bloco & 0xFF00)));
}

// Where the whole blocks of the text end, and whether what follows them is
// damage rather than a torn tail (or nothing).
struct Blocos {
  std::size_t fim = 0;
  bool danificado = false;
};

Blocos fim_dos_blocos(const std::string& t) {
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  std::size_t pos = 0;
  while (std::size_t total = bloco_inteiro(s, t.size(), pos)) pos += total;
  return {pos, !so_rasgado(s, t.size(), pos)};
}

bool escreve_em(int fd, const void* p, std::size_t n, off_t em) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, c, n, em);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= static_cast<std::size_t>(w);
    em += w;
  }
  return true;
}

// Appends the block in three steps, each synced: its header with a total
// of 0, which every reader takes for the end of the journal; its data; its
// total. A power cut leaves the block whole or not there, never a torn
// block read as one, and what it leaves is always recognisable as a torn
// tail: the header is on the disk before any byte after it, so that a lost
// sector never leaves a blank header over data, which is damage. The file's
// whole blocks are found first (`fim`, kept by the caller for the next
// append): a torn tail is cut off, else it would swallow this block; a
// journal damaged anywhere else is left byte for byte as it is, and the
// block refused: appended past the damage, no walk would reach it. On any
// failure the file is cut back to that end, so that it keeps whole blocks
// only.
int anexa_bloco(const std::string& caminho, off_t& fim, int tipo, const void* dados, int n) {
  int fd = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return YFDET_ERRO_ARQUIVO;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  // A file this object has not yet written to (it may be new: its folder is
  // synced too, or the name could be lost) or that changed meanwhile.
  const bool conferir = ok && st.st_size != fim;
  if (conferir) {
    const auto lido = yv::read_file(caminho);
    const Blocos b = lido ? fim_dos_blocos(*lido) : Blocos{};
    if (!lido || b.danificado) {
      fim = -1;
      ::close(fd);
      return YFDET_ERRO_ARQUIVO;
    }
    fim = static_cast<off_t>(b.fim);
    ok = fim == st.st_size || (::ftruncate(fd, fim) == 0 && ::fdatasync(fd) == 0);
  }
  const Cabecalho c{static_cast<uint16_t>(n + 7), static_cast<uint8_t>(tipo), static_cast<uint16_t>(n), 0};
  Cabecalho aberto = c;
  aberto.total = 0;
  ok = ok && escreve_em(fd, &aberto, sizeof aberto, fim) && ::fdatasync(fd) == 0 &&
       (n == 0 || (escreve_em(fd, dados, static_cast<std::size_t>(n), fim + 7) && ::fdatasync(fd) == 0)) &&
       escreve_em(fd, &c.total, sizeof c.total, fim) && ::fdatasync(fd) == 0 &&
       (!conferir || yv::sync_parent_dir(caminho));
  if (ok) {
    fim += static_cast<off_t>(sizeof c) + n;
  } else if (fim >= 0 && ::ftruncate(fd, fim) == 0) {
    ::fdatasync(fd);
  } else {
    fim = -1;
  }
  ok = (::close(fd) == 0) && ok;
  return ok ? YFDET_OK : YFDET_ERRO_ARQUIVO;
}

// The first complete JSON value of the text, or null.
YJSON* primeiro_valor(const std::string& s) {
  YJPARSER* p = YJPARSER_cria();
  if (p == nullptr) return nullptr;
  YJSON* t = nullptr;
  bool comecou = false;
  for (unsigned char c : s) {
    if (!comecou && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
    comecou = true;
    if (!YJPARSER_tratou_caracter(p, c) || YJPARSER_terminou(p, &t)) break;
  }
  YJPARSER_destroi(p);
  return t;
}

}  // namespace

struct YFDET {
  std::mutex mutex;
  YDIC* cfg = nullptr;
  std::string dir_padrao;
  std::string dir;
  int64_t opcoes = 0;
  int32_t modo = 0;
  std::string chave;
  std::string nome_com_path;
  char status = 0;
  DATAC data{};
  int controle = 0;  // 0 not read; 1 current operation known; 2 no valid control file
  off_t fim = -1;    // where the current file's whole blocks end, when known
  yv::FileLock trava;

  std::string caminho(const std::string& n) const { return dir + "/" + n; }
  std::string controle_path() const { return caminho(kControle); }

  // The folder has one writer. The control file, the renames and the
  // journal files are shared by whoever writes the folder, and two writers
  // close, rename and take back each other's files under blocks answered 0
  // (each with its own idea of the current operation): the object that
  // first writes the folder holds it until it is destroyed or its process
  // ends, and every writing call of another object, in this process or in
  // another, is refused. True when this object holds the folder, now or
  // already. An object that takes it anew (in a forked child, or in a
  // folder made again) knows nothing of what was done meanwhile: its
  // current operation is read again from the control file.
  bool toma_pasta() {
    const std::string p = caminho(kTrava);
    if (trava.holds(p)) return true;
    if (trava.take(p) != 0) return false;
    em_branco();
    controle = 0;
    fim = -1;
    return true;
  }

  void em_branco() {
    chave.clear();
    nome_com_path.clear();
    status = 0;
    data = DATAC{};
  }

  void le_controle() {
    if (controle == 1) return;
    std::lock_guard<std::mutex> l(mutex);
    auto conteudo = yv::read_file(controle_path());
    YJSON* t = conteudo ? primeiro_valor(*conteudo) : nullptr;
    if (t == nullptr) {
      em_branco();
      if (!conteudo) {
        int fd = ::open(controle_path().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) ::close(fd);
      }
      controle = 2;
      return;
    }
    char buf[64];
    if (YJSON_extraiu_string(t, "chave", buf, 39)) chave = buf;
    if (YJSON_extraiu_string(t, "nome_com_path", buf, 60)) nome_com_path = buf;
    // A status past a byte is no state letter: its low byte could read as
    // T and have a file renamed; it counts as none, as a damaged key does.
    if (YJSON_extraiu_string(t, "status", buf, sizeof buf)) {
      const auto s = yv::decimal_value(buf, 0xFF);
      status = s ? static_cast<char>(*s) : 0;
    }
    YJSON_extraiu_data_AAAA_MM_DD(t, "data", &data);
    YJSON_destroi(t);
    // A damaged or foreign key never names a file to rename.
    if (!chave_valida(chave.c_str())) status = 0;
    // Blocks are appended to nome_com_path: a control file naming any other
    // file than the one this journal forms for its operation (an altered
    // file could name any file the process may write) counts as damaged.
    if (!nome_proprio()) {
      em_branco();
      controle = 2;
      return;
    }
    controle = 1;
  }

  // The current file is the journal's own name for the current operation:
  // its folder, the state letter and the key; or there is no operation.
  bool nome_proprio() const {
    if (status != 'T' && status != 'P') return nome_com_path.empty();
    return chave_valida(chave.c_str()) && nome_com_path == caminho(nome(chave, status));
  }

  void escreve_controle() {
    YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
    bool ok = o != nullptr;
    auto membro = [&](const char* k, YJSON* v) {
      if (v == nullptr || !YJSON_adiciona_item(o, k, v)) {
        YJSON_destroi(v);
        ok = false;
      }
    };
    if (ok) {
      membro("chave", YJSON_cria_String(chave.c_str()));
      membro("nome_com_path", YJSON_cria_String(nome_com_path.c_str()));
      membro("status", YJSON_cria_inteiro(static_cast<unsigned char>(status)));
      ok = ok && YJSON_monta_data_AAAAMMDD(o, "data", &data);
    }
    char* texto = ok ? YJSON_print(o, 0) : nullptr;
    YJSON_destroi(o);
    controle = 1;
    if (texto == nullptr) return;
    {
      // Written whole or not at all: a power cut mid-write must not leave a
      // control file that forgets the open operation.
      std::lock_guard<std::mutex> l(mutex);
      yv::write_file_atomic(controle_path(), texto);
    }
    YJSON_free(texto);
  }

  void fecha() {
    if (!chave_valida(chave.c_str())) return;
    std::string p = caminho(nome(chave, 'P'));
    if (::rename(caminho(nome(chave, 'T')).c_str(), p.c_str()) != 0) return;
    status = 'P';
    nome_com_path = p;
    escreve_controle();
  }

  int nova(const char* k) {
    le_controle();
    if (status == 'T') fecha();
    chave = k;
    nome_com_path = caminho(nome(chave, 'T'));
    status = 'T';
    fim = -1;
    std::string p = caminho(nome(chave, 'P'));
    if (yv::file_exists(p)) ::rename(p.c_str(), nome_com_path.c_str());
    YFDET_extraiu_de_chave(k, nullptr, nullptr, &data);
    escreve_controle();
    return anexa_bloco(nome_com_path, fim, kTipoInicio, kInicio, static_cast<int>(sizeof kInicio - 1));
  }

  int marca(const char* caminho_arq, char alvo, int erro, bool verifica) {
    if (caminho_arq == nullptr) return erro;
    const char* n = std::strrchr(caminho_arq, '/');
    n = n != nullptr ? n + 1 : caminho_arq;
    char letra = n[0];
    if (std::strlen(n) != 1 + YFDET_TAM_CHAVE + sizeof kExtensao - 1 || letra_valida(letra) == '?' ||
        std::strcmp(n + 1 + YFDET_TAM_CHAVE, kExtensao) != 0)
      return erro;
    std::string k(n + 1, YFDET_TAM_CHAVE);
    if (!chave_valida(k.c_str())) return erro;
    if (verifica && !yv::file_exists(caminho_arq)) return erro;
    if (letra == alvo) return YFDET_OK;
    // rename replaces an existing target in one step; the folder's sync
    // keeps the new state across a power cut once it is answered.
    const std::string novo = caminho(nome(k, alvo));
    return ::rename(caminho_arq, novo.c_str()) == 0 && yv::sync_parent_dir(novo) ? YFDET_OK : erro;
  }
};

namespace {

int marca(YFDET* j, const char* caminho, char alvo, int erro, bool verifica) {
  if (j == nullptr) return erro;
  return yv::guard(erro, [&] { return j->marca(caminho, alvo, erro, verifica); });
}

}  // namespace

extern "C" {

const char* YFDET_versao_da_biblioteca(void) { return YFDET_texto_id_versao; }

YFDET* YFDET_cria(void) {
  return yv::guard(static_cast<YFDET*>(nullptr), []() -> YFDET* {
    auto* j = new YFDET;
    j->cfg = YDIC_constroi();
    if (j->cfg == nullptr) {
      delete j;
      return nullptr;
    }
    YDIC_muda_opcoes(j->cfg, YDIC_OPC_IGNORA_CAIXA);
    YDIC_le_de_arquivo(j->cfg, "YFDET.CFG");
    char cwd[4096];
    std::string base = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    if (base.size() > 59) base.clear();
    j->dir_padrao = base + "/" + "YFDET";
    // The control file keeps a journal file's path in 59 characters: a
    // longer directory would not be read back, and the current operation
    // would be lost at the next start.
    const char* p = YDIC_recupera(j->cfg, "path");
    j->dir = p != nullptr && p[0] != '\0' && std::strlen(p) <= kMaxDiretorio ? p : j->dir_padrao;
    // A setting past its type, or no number, keeps the default 0.
    if (const auto m = yv::number_as<int32_t>(YDIC_recupera(j->cfg, "modo_de_trabalho"))) j->modo = *m;
    if (const auto o = yv::number_as<int64_t>(YDIC_recupera(j->cfg, "opcoes"))) j->opcoes = *o;
    return j;
  });
}

void YFDET_destroi(YFDET* j) {
  if (j == nullptr) return;
  YDIC_destroi(j->cfg);
  delete j;
}

int YFDET_mais_um_bloco(YFDET* j, const char* chave, const void* dados, int n, int tipo) {
  if (j == nullptr || !chave_valida(chave) || n < 0 || n > YFDET_MAX_DADOS || (dados == nullptr && n > 0))
    return YFDET_ERRO_ARQUIVO;
  return yv::guard(YFDET_ERRO_ARQUIVO, [&] {
    if (!j->toma_pasta()) return YFDET_ERRO_ARQUIVO;
    if (j->controle != 1 || j->chave != chave || j->status != 'T') {
      int r = j->nova(chave);
      if (r != YFDET_OK) return r;
    }
    return anexa_bloco(j->nome_com_path, j->fim, tipo, dados, n);
  });
}

int YFDET_grava_constantes(YFDET* j, const char* chave, const void* dados, int n) {
  return YFDET_mais_um_bloco(j, chave, dados, n, kTipoConstantes);
}

int YFDET_novaoperacao(YFDET* j, const char* chave) {
  if (j == nullptr || !chave_valida(chave)) return YFDET_ERRO_ARQUIVO;
  return yv::guard(YFDET_ERRO_ARQUIVO, [&] { return j->toma_pasta() ? j->nova(chave) : YFDET_ERRO_ARQUIVO; });
}

void YFDET_fecha_op_corrente(YFDET* j) {
  if (j != nullptr) yv::guard_void([&] {
    if (j->toma_pasta()) j->fecha();
  });
}

void YFDET_recarregar_chave(YFDET* j) {
  if (j != nullptr) yv::guard_void([&] { j->le_controle(); });
}

int YFDET_marca_como_temporario(YFDET* j, const char* caminho) {
  return marca(j, caminho, 'T', YFDET_ERRO_TEMPORARIO, true);
}

int YFDET_marca_como_pendente(YFDET* j, const char* caminho) {
  return marca(j, caminho, 'P', YFDET_ERRO_TEMPORARIO, true);
}

// Sent files are marked without an existence check of their own.
int YFDET_marca_como_enviado(YFDET* j, const char* caminho) { return marca(j, caminho, 'E', YFDET_ERRO_ENVIADO, false); }

int YFDET_marca_como_falha(YFDET* j, const char* caminho) { return marca(j, caminho, 'F', YFDET_ERRO_FALHA, true); }

char* YFDET_monta_nome(char* destino, const char* chave, int letra) {
  if (destino == nullptr) return destino;
  destino[0] = letra_valida(letra);
  if (chave == nullptr) {
    std::memset(destino + 1, '?', YFDET_TAM_CHAVE);
    destino[1 + YFDET_TAM_CHAVE] = '\0';
  } else {
    yv::copy_text(destino + 1, YFDET_TAM_CHAVE + 1, chave);
  }
  std::strcat(destino, kExtensao);
  return destino;
}

char* YFDET_monta_path(YFDET* j, char* texto) {
  if (j == nullptr || texto == nullptr) return texto;
  yv::guard_void([&] {
    std::string n(texto, yv::bounded_len(texto, 28));
    yv::copy_text(texto, 80, std::string_view(j->caminho(n)));
  });
  return texto;
}

char* YFDET_pega_path(YFDET* j, char* destino) {
  if (j != nullptr && destino != nullptr) yv::copy_text(destino, 79, std::string_view(j->dir));
  return destino;
}

int YFDET_extraiu_de_nome(const char* nome_arq, char* chave, char* letra) {
  if (nome_arq == nullptr || std::strchr("?EFPT", nome_arq[0]) == nullptr || nome_arq[0] == '\0' ||
      yv::bounded_len(nome_arq, 1 + YFDET_TAM_CHAVE) < 1 + YFDET_TAM_CHAVE)
    return 0;
  if (letra != nullptr) *letra = nome_arq[0];
  if (chave != nullptr) {
    std::memcpy(chave, nome_arq + 1, YFDET_TAM_CHAVE);
    chave[YFDET_TAM_CHAVE] = '\0';
  }
  return 1;
}

void YFDET_extraiu_de_chave(const char* chave, int* numero3, long* numero9, DATAC* data) {
  bool ok = chave != nullptr && yv::bounded_len(chave, YFDET_TAM_CHAVE + 1) == YFDET_TAM_CHAVE;
  if (numero3 != nullptr) *numero3 = ok ? static_cast<int>(campo(chave, 0, 3)) : 0;
  if (numero9 != nullptr) *numero9 = ok ? campo(chave, 3, 9) : 0;
  if (data != nullptr) {
    if (ok)
      DATAC_atod_DDMMAAAA(data, chave + 12);
    else
      *data = DATAC{};
  }
}

int YFDET_pega_modo_de_trabalho(YFDET* j) { return j != nullptr ? j->modo : 0; }

void YFDET_extraiu_decodificado(const void* conteudo, long tamanho, YFDET_seletor seletor,
                                YFDET_receptor receptor, void* usuario) {
  if (tamanho < 0 || (conteudo == nullptr && tamanho > 0)) return;
  yv::guard_void([&] {
    int fd = ::open("YFDET.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    bool escrito = yv::write_all(fd, static_cast<const char*>(conteudo), static_cast<std::size_t>(tamanho));
    escrito = ::close(fd) == 0 && escrito;
    if (!escrito) return;
    // Walked from a copy of what was written, not from the file read back:
    // another walk at once, in this process or another, truncates and
    // rewrites the same file, and its blocks would be handed out as ours.
    const std::string lido =
        tamanho > 0 ? std::string(static_cast<const char*>(conteudo), static_cast<std::size_t>(tamanho)) : std::string();
    const auto* s = reinterpret_cast<const unsigned char*>(lido.data());
    const std::size_t fim = lido.size();
    // Each block is checked against its own header and the file size before
    // it is used: a cut or damaged block ends the walk.
    for (std::size_t pos = 0, total; (total = bloco_inteiro(s, fim, pos)) != 0; pos += total) {
      const int tipo = s[pos + 2];
      const std::size_t n = le16(s + pos + 3);
      const std::size_t extra = le16(s + pos + 5);
      if ((seletor == nullptr || seletor(tipo, usuario) != 0) && receptor != nullptr &&
          receptor(s + pos + sizeof(Cabecalho) + extra, static_cast<int>(n), usuario) != 0)
        break;
    }
  });
}

}  // extern "C"

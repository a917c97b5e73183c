// fpsetup: makes a working simulated fiscal printer in one command: the state
// directory, its identity, its memories and its programming, and it switches
// technical intervention (flag file 3) on or off.
//
//   fpsetup DIRECTORY [ECF=nnnn FABRICACAO=nnnnnnnh] [CABECALHO1=...] ...
//           [PROGRAMACAO=file [CONTADORES]] [INTERVENCAO=1|0] [-v]
//
// Identity keys given here (ECF, FABRICACAO, CABECALHO1-5, CONTRIBUINTE1-5,
// MARCA, MODELO) replace DIRECTORY/IDENTIDADE.CFG; without them the file
// already there is used. A directory is initialised once: its memories are
// kept when it already holds them. Exit status 0 done, 1 a step failed
// (every write and sync is checked, and a failed one leaves a directory the
// printer refuses), 2 bad arguments or no identity, 3 another process
// holds the directory (nothing changed).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "argopt.h"
#include "fpsetup.hpp"
#include "motor.h"
#include "motor_estado.h"
#include "yv_file.hpp"

namespace {

// The identity keys, each with the width of its field (0: the printer
// itself takes only the exact number, 4 digits, or 7 digits and a hex one).
struct ChaveIdentidade {
  const char* nome;
  std::size_t largura;
};
constexpr std::size_t kLinha = MOTOR_LARGURA_IDENTIDADE, kNome = MOTOR_MAX_NOME_MODELO;
constexpr ChaveIdentidade kChavesIdentidade[] = {
    {"ECF=", 0},
    {"FABRICACAO=", 0},
    {"CABECALHO1=", kLinha},
    {"CABECALHO2=", kLinha},
    {"CABECALHO3=", kLinha},
    {"CABECALHO4=", kLinha},
    {"CABECALHO5=", kLinha},
    {"CONTRIBUINTE1=", kLinha},
    {"CONTRIBUINTE2=", kLinha},
    {"CONTRIBUINTE3=", kLinha},
    {"CONTRIBUINTE4=", kLinha},
    {"CONTRIBUINTE5=", kLinha},
    {"MARCA=", kNome},
    {"MODELO=", kNome},
};

struct opcoes {
  std::string dir;
  std::vector<std::string> identidade;
  std::string programacao;
  bool contadores = false;
  int intervencao = -1;
  bool verboso = false;
};

void uso() {
  std::fputs(
      "usage: fpsetup DIRECTORY [ECF=nnnn FABRICACAO=nnnnnnnh] [CABECALHO1..5=text] [CONTRIBUINTE1..5=text]\n"
      "               [MARCA=text] [MODELO=text] [PROGRAMACAO=file [CONTADORES]] [INTERVENCAO=1|0] [-v]\n",
      stderr);
}

const ChaveIdentidade* chave_identidade(const char* arg) {
  for (const ChaveIdentidade& k : kChavesIdentidade)
    if (ARGOPT_compara(arg, k.nome, ARGOPT_MAIUSCULAS) != nullptr) return &k;
  return nullptr;
}

bool le_opcoes(int argc, char** argv, opcoes& o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v;
    if (std::strchr(a, '\n') != nullptr || std::strchr(a, '\r') != nullptr) {
      std::fprintf(stderr, "fpsetup: an argument holds a line break: %s\n", a);
      return false;
    }
    if (std::strcmp(a, "-v") == 0) {
      o.verboso = true;
    } else if (const ChaveIdentidade* k = chave_identidade(a)) {
      // Longer than its field, the printer would leave it out, and a cut
      // one would be another text.
      const std::size_t n = std::strlen(a) - std::strlen(k->nome);
      if (k->largura != 0 && n > k->largura) {
        std::fprintf(stderr, "fpsetup: %s holds %zu characters, more than its %zu: %s\n", k->nome, n, k->largura, a);
        return false;
      }
      o.identidade.push_back(a);
    } else if ((v = ARGOPT_compara(a, "PROGRAMACAO=", ARGOPT_MAIUSCULAS)) != nullptr) {
      o.programacao = v;
    } else if (ARGOPT_compara(a, "CONTADORES", ARGOPT_MAIUSCULAS | ARGOPT_EXATO) != nullptr) {
      o.contadores = true;
    } else if ((v = ARGOPT_compara(a, "INTERVENCAO=", ARGOPT_MAIUSCULAS)) != nullptr &&
               (std::strcmp(v, "0") == 0 || std::strcmp(v, "1") == 0)) {
      o.intervencao = v[0] - '0';
    } else if (o.dir.empty() && a[0] != '\0' && std::strchr(a, '=') == nullptr && a[0] != '-') {
      o.dir = a;
    } else {
      std::fprintf(stderr, "fpsetup: unknown argument: %s\n", a);
      return false;
    }
  }
  if (o.dir.empty()) {
    std::fputs("fpsetup: no state directory given\n", stderr);
    return false;
  }
  if (o.contadores && o.programacao.empty()) {
    std::fputs("fpsetup: CONTADORES needs PROGRAMACAO=file\n", stderr);
    return false;
  }
  return true;
}

// mkdir -p; each folder it makes has its name made durable (its parent
// synced): a printer whose folder a power cut takes away is no printer.
bool cria_diretorio(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string parte = dir.substr(0, i);
    if (::mkdir(parte.c_str(), 0755) == 0) {
      while (parte.size() > 1 && parte.back() == '/') parte.pop_back();
      if (!yv::sync_parent_dir(parte)) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string caminho_identidade(const std::string& dir) {
  return dir + (dir.back() == '/' ? "" : "/") + MOTOR_ARQ_IDENTIDADE;
}

int falha(const char* passo, int r) {
  if (r == MOTOR_MF_FALHA)
    std::fprintf(stderr,
                 "fpsetup: %s failed: the engine answered 10, a write or sync of the state directory failed"
                 " (%s); the directory is left not initialised, and the printer refuses it (39) until fpsetup"
                 " runs again on a disk with room\n",
                 passo, std::strerror(errno));
  else
    std::fprintf(stderr, "fpsetup: %s failed: the engine answered %d\n", passo, r);
  return 1;
}

}  // namespace

int fpsetup_executa(int argc, char** argv) {
  opcoes o;
  if (!le_opcoes(argc, argv, o)) {
    uso();
    return 2;
  }
  const char* dir = o.dir.c_str();
  if (!cria_diretorio(o.dir)) {
    std::fprintf(stderr, "fpsetup: cannot create the directory %s: %s\n", dir, std::strerror(errno));
    return 1;
  }
  // A folder a running process has loaded is its own: written under it,
  // the set-up and that process would each overwrite the other's state.
  // Held from here to the exit, so no POS loads it half set up.
  if (const int dono = motor_arq_toma_pasta(dir); dono != MOTOR_OK) {
    const int erro = errno;
    if (dono == MOTOR_INDISPONIVEL && erro == EWOULDBLOCK) {
      std::fprintf(stderr,
                   "fpsetup: %s is in use: another process (a POS running on it) holds %s; nothing was changed.\n"
                   "Stop that process and run fpsetup again.\n",
                   dir, motor_arq_nome_texto(dir, MOTOR_ARQ_DONO).c_str());
      return 3;
    }
    std::fprintf(stderr, "fpsetup: cannot lock %s (%s); nothing was changed\n",
                 motor_arq_nome_texto(dir, MOTOR_ARQ_DONO).c_str(), std::strerror(erro));
    return 1;
  }
  if (!o.identidade.empty()) {
    std::string texto;
    for (const std::string& l : o.identidade) texto += l + "\n";
    if (!yv::write_file_atomic(caminho_identidade(o.dir), texto)) {
      std::fprintf(stderr, "fpsetup: cannot write %s\n", caminho_identidade(o.dir).c_str());
      return 1;
    }
  }
  const int identidade = motor_le_identidade_verificada(dir);
  if (identidade == MOTOR_ILEGIVEL) {
    std::fprintf(stderr, "fpsetup: cannot read %s: %s\n", caminho_identidade(o.dir).c_str(), std::strerror(errno));
    return 1;
  }
  if (identidade != MOTOR_LIDO) {
    std::fprintf(stderr,
                 "fpsetup: %s has no printer identity, so the simulated printer would answer 39 to every command.\n"
                 "Give ECF=nnnn (4 digits) and FABRICACAO=nnnnnnnh (7 digits and a hex digit) here, or write them\n"
                 "as lines of %s.\n",
                 dir, caminho_identidade(o.dir).c_str());
    return 2;
  }

  // A set-up that fails leaves no printer it began: memories made by this
  // run lose their flag 9 again on any failure after them, and the next run
  // makes them anew (memories made before are the store's, and stay).
  bool criou = false;
  struct Desfaz {
    const char* dir;
    bool& criou;
    int status = 1;
    ~Desfaz() {
      if (criou && status != 0) (void)motor_arq_apaga(dir, MOTOR_ARQ_INICIADO);
    }
  } desfaz{dir, criou};
  // Whether the directory already holds a printer must be known: taken for
  // a new one, a printer whose flag 9 could not be looked at would lose its
  // memories.
  const int iniciado = motor_arq_presenca(dir, MOTOR_ARQ_INICIADO);
  if (iniciado == MOTOR_ILEGIVEL) {
    const int erro = errno;
    std::fprintf(stderr, "fpsetup: cannot tell whether %s holds a printer (%s: %s); nothing was changed\n", dir,
                 motor_arq_nome_texto(dir, MOTOR_ARQ_INICIADO).c_str(), std::strerror(erro));
    return 1;
  }
  if (iniciado == MOTOR_AUSENTE) {
    char fabricacao[9];
    motor_bcd_para_texto(fabricacao, motor_id.fabricacao, 4);
    fabricacao[8] = '\0';
    int r = motor_cria_memorias(dir, fabricacao, o.verboso ? 3 : 0);
    if (r != MOTOR_OK) return falha("creating the memories", r);
    criou = true;
  } else if (o.verboso) {
    std::printf("%s is already initialised: its memories are kept.\n", dir);
  }

  if (!o.programacao.empty()) {
    int r = motor_aplica_programacao(dir, o.programacao.c_str(), o.verboso ? 2 : 0, o.contadores ? 1 : 0);
    if (r == MOTOR_ARGUMENTO_INVALIDO) {
      std::fprintf(stderr, "fpsetup: the programming file %s does not exist\n", o.programacao.c_str());
      return 1;
    }
    if (r == MOTOR_FORA_DOS_LIMITES) {
      std::fprintf(stderr, "fpsetup: nothing of the programming file %s was applied: %s\n", o.programacao.c_str(),
                   motor_programacao_recusa());
      return 1;
    }
    if (r != MOTOR_OK) return falha("applying the programming", r);
    if (motor_arq_grava_sincrono(dir, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT) != 0) {
      std::fprintf(stderr, "fpsetup: cannot write the working memory of %s\n", dir);
      return 1;
    }
  }

  if (o.intervencao == 1 && motor_arq_cria_sinalizador(dir, MOTOR_ARQ_INTERVENCAO) != 0) {
    std::fprintf(stderr, "fpsetup: cannot switch technical intervention on in %s\n", dir);
    return 1;
  }
  if (o.intervencao == 0 && motor_arq_presenca(dir, MOTOR_ARQ_INTERVENCAO) != MOTOR_AUSENTE &&
      motor_arq_apaga(dir, MOTOR_ARQ_INTERVENCAO) != 0) {
    std::fprintf(stderr, "fpsetup: cannot switch technical intervention off in %s\n", dir);
    return 1;
  }

  // The header command runs the common checks: it tells whether the printer can sell.
  int r = motor_executa_guardado(dir, 0x36, "", nullptr, nullptr);
  char numero[5], fabricacao[9];
  motor_bcd_para_texto(numero, motor_mt.numero_ecf, 2);
  numero[4] = '\0';
  motor_bcd_para_texto(fabricacao, motor_id.fabricacao, 4);
  fabricacao[8] = '\0';
  std::printf("%s: simulated printer ECF %s, fabrication %s, CRO %d, CRZ %d%s.\n", dir, numero, fabricacao,
              motor_mf_le_contador(MOTOR_MF_LINHA_CRO, MOTOR_MF_TAM_CONTADOR),
              motor_mf_le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR),
              motor_arq_existe(dir, MOTOR_ARQ_INTERVENCAO) ? ", technical intervention on" : "");
  if (r == MOTOR_PROGRAMACAO_INVALIDA) {
    std::fprintf(stderr,
                 "fpsetup: the programming is not valid (ECF number 0000, a bad tax rate or decimals other than 2):\n"
                 "the printer answers 20 to every fiscal command until it is fixed.\n");
    return 1;
  }
  if (r != MOTOR_OK) return falha("checking the printer", r);
  std::printf("Point LINUX.PATH_SIMULADOR= of REDIREC.CFG at this directory to use it.\n");
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  desfaz.status = 0;
  return 0;
}

// The Bematech printer's memories: the fiscal memory printed or streamed line
// by line to the POS functions through command 8 in disk mode (the frame
// turns the stream into a signed file), the detail memory downloaded by the
// maker's two programs, and the free-day flag.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bmtc_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace bmtc {
namespace {

// Validates a date or reduction range, builds the 13 argument bytes of command 8 and sends them
// either to print or to stream. For a stream, le_mf stores the POS callbacks and line count in
// file-wide variables, and the engine then calls back into exec_funcoes for each piece of text, so
// one reading must end before another starts. The detail memory takes another path: a first
// program downloads a raw copy over the serial port, a second one chosen by model converts it, and
// the result is signed into the caller's file. The exported ECFIF functions wrap these steps in a
// guard and log the results.
constexpr int kLeituraMf = 8;
constexpr const char* kLeitura = QUADRO_SERIAL_ARQUIVO_LEITURA;
constexpr const char* kRetornoLinux = "LinuxMFD.ret";

rotinas::FuncaoCaracter g_caracter = nullptr;
quadro_serial::FuncaoTexto g_linha = nullptr;
long g_linhas = 0;

// Command 8 with its 13 argument bytes, the stream's lines to the functions
// while it runs.
int le_mf(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto linha, const std::string& argumento) {
  // Callbacks and count must be in place before the command goes out, because the engine delivers
  // lines while ECFBMTC_exec_argum is still running.
  g_caracter = caracter;
  g_linha = linha;
  g_linhas = 0;
  bmtc_linha_em_disco = BMTCLOCAL_exec_funcoes;
  BMTCLOCAL_chamou_em_disco = 1;
  // The destructor clears the flag on every way out, an exception included. Left set, it would
  // make the engine send the next long reply to these callbacks instead of to its capture file.
  struct Fim {
    ~Fim() { BMTCLOCAL_chamou_em_disco = 0; }
  } fim;
  return ECFBMTC_exec_argum(kLeituraMf, argumento.data(), static_cast<int>(argumento.size()));
}

// The case of the letter selects the complete or the simplified reading: 'R' with completa 1 stays
// 'R', while any other value gives 'r'.
char letra(int completa, char maiuscula) {
  return completa == 1 ? maiuscula : static_cast<char>(maiuscula - 'A' + 'a');
}

// The 12 digits of two dates as the POS gives them, or "00" before each of
// two 4-digit reductions.
std::string por_data(const char* faixa) { return std::string(faixa, 12); }
// Pads each reduction to six digits so that both kinds of range fill 12 bytes: "01000150" becomes
// "000100000150", and the letter added later is the 13th byte.
std::string por_reducao(const char* faixa) {
  return "00" + std::string(faixa, 4) + "00" + std::string(faixa + 4, 4);
}

// A range is its digits whole: a longer one would read another range.
bool por_data_valida(const char* faixa) { return quadro_serial::ecfaux_so_digitos(faixa, 12); }
bool por_reducao_valida(const char* faixa) { return quadro_serial::ecfaux_so_digitos(faixa, 8); }

int mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int completa) {
  if (!por_data_valida(faixa)) return ECFBMTC_ERRO_ARGUMENTO;
  return le_mf(c, l, por_data(faixa) + letra(completa, 'R'));
}
int mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int completa) {
  if (!por_reducao_valida(faixa)) return ECFBMTC_ERRO_ARGUMENTO;
  return le_mf(c, l, por_reducao(faixa) + letra(completa, 'R'));
}

// Same command as le_mf, but the disk-mode flag stays off, so no line reaches the callbacks.
int imprime(const std::string& argumento) {
  return ECFBMTC_exec_argum(kLeituraMf, argumento.data(), static_cast<int>(argumento.size()));
}

int mf_le_por_data(const char* faixa, int completa) {
  if (!por_data_valida(faixa)) return ECFBMTC_ERRO_ARGUMENTO;
  return imprime(por_data(faixa) + letra(completa, 'I'));
}
int mf_le_por_reducoes(const char* faixa, int completa) {
  if (!por_reducao_valida(faixa)) return ECFBMTC_ERRO_ARGUMENTO;
  return imprime(por_reducao(faixa) + letra(completa, 'I'));
}

// Returns 0 to go on; any other value makes the engine end the reception with
// ECFBMTC_ERRO_CAPTURA. The engine sends a lone ETX after the last line, and that call writes the
// closing text without counting a line.
int exec_funcoes(const char* linha) {
  if (linha == nullptr) return 1;
  if (static_cast<unsigned char>(linha[0]) == kEtx) {
    rotinas::escreve_texto_pela_funcao("\nFim da leitura da MF.\n", g_caracter);
    return 0;
  }
  if (g_caracter != nullptr) {
    std::string t(linha);
    for (char& ch : t) {
      // Plain char may be signed, and then 171 would read as -85 and never match. Each replacement
      // is one byte for one byte, so the line keeps its length.
      const auto u = static_cast<unsigned char>(ch);
      if (u == 171) ch = 'A';
      if (u == 177 || u == 178) ch = 'O';
      if (u == 181) ch = 'C';
    }
    if (rotinas::escreve_texto_pela_funcao(t.c_str(), g_caracter) != 0) return 1;
  }
  if (g_linha != nullptr) {
    char progresso[32];
    std::snprintf(progresso, sizeof progresso, "Linhas:%9ld", g_linhas);
    if (g_linha(progresso) != 0) return 1;
  }
  // Counted after the progress text, so the first call shows 0. A line longer than the engine's
  // buffer arrives in pieces, and each piece counts.
  ++g_linhas;
  return 0;
}

// ---- the detail memory through the maker's programs ----

// The program's exit: 81 when the shell could not start it, else its status.
int roda(const char* linha, int* status) {
  loga(kLogResultado, "system(%s)", linha);
  const int s = std::system(linha);
  // A shell exits with 127 when it cannot find the command, which is reported like a failed start.
  // *status is written only when 0 is returned.
  if (s == -1 || !WIFEXITED(s) || WEXITSTATUS(s) == 127) return ECFBMTC_NAO_INICIADO;
  *status = WEXITSTATUS(s);
  return 0;
}

int info_numero(int codigo, int* numero) {
  char t[ECFBMTC_TAM_INFO];
  int r = ECFIF_le_info(t, codigo);
  if (r != 0) return r;
  // Text that does not convert to an int is an error, and *numero is then left as it was.
  const auto n = yv::number_as<int>(t);
  if (!n) return ECFBMTC_TAMANHO_INESPERADO;
  *numero = *n;
  return 0;
}

int baixa_mfd(const char* destino, int tipo, bool remove_copia, const std::string& inicio, const std::string& fim) {
  const int m = ECFBMTC_modelo_ecf;
  const char* leitor = m == 5 || m == 6 || m == 8 || m == 9 || m == 14    ? "bemamfd"
                       : m == 7 || m == 10 || m == 11 || m == 12 || m == 13 ? "bemamfd2"
                                                                           : nullptr;
  if (leitor == nullptr) return ECFBMTC_NAO_SUPORTADO;
  int usuario = 0, ecf = 0;
  // Both numbers are read through the driver, so this has to come before ECFIF_fim_protocolo ends
  // the protocol below.
  int r = info_numero(42, &usuario);
  if (r == 0) r = info_numero(31, &ecf);
  if (r != 0) return r;
  std::string copia = destino;
  const std::size_t barra = copia.rfind('/');
  char nome[64];
  // The raw copy goes in the directory of destino, or the current one if it has no slash. With
  // inicio "010124" and ecf 1 the name is "MD010124.001".
  std::snprintf(nome, sizeof nome, "MD%s.%03d", inicio.c_str(), ecf);
  copia = (barra != std::string::npos ? copia.substr(0, barra + 1) : std::string()) + nome;

  ECFIF_fim_protocolo();
  // Its presence after the run is the proof that the program answered, so one from an earlier run
  // has to go first.
  std::remove(kRetornoLinux);
  // A file an earlier download left must never pass for this one's (the
  // working file, never the caller's).
  std::remove(destino);
  char linha[512];
  // Ports count from 1 in the driver and from 0 in the device name: port 1 is /dev/ttyS0.
  std::snprintf(linha, sizeof linha, "./LinuxMFD /dev/ttyS%d %s %d %s %s %d", ECFIF_porta_serial - 1, copia.c_str(),
                tipo, inicio.c_str(), fim.c_str(), usuario);
  int status = 0;
  if ((r = roda(linha, &status)) != 0) return r;
  if (std::FILE* f = std::fopen(kRetornoLinux, "r"); f != nullptr) {
    std::fclose(f);
  } else {
    return ECFBMTC_SEM_RETORNO;
  }
  if (status != 0) return ECFBMTC_FALHA_PROGRAMA;
  std::snprintf(linha, sizeof linha, "./%s %s %s %d %s %s %d", leitor, destino, copia.c_str(), tipo, inicio.c_str(),
                fim.c_str(), usuario);
  if ((r = roda(linha, &status)) != 0) return r;
  // Reached only once the reader has run; an earlier return leaves the raw copy on disk.
  if (remove_copia) std::remove(copia.c_str());
  // The reader is judged by the file it leaves, which means something only because destino was
  // removed before the download.
  if (::access(destino, F_OK) != 0) {
    loga(kLogResultado, "%s nao gerou %s.", leitor, destino);
    return ECFBMTC_SEM_RETORNO;
  }
  return 0;
}

}  // namespace

int memorias_mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int completa) {
  return mf_por_data(c, l, faixa, completa);
}
int memorias_mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa,
                            int completa) {
  return mf_por_reducao(c, l, faixa, completa);
}
int memorias_mf_le_por_data(const char* faixa, int completa) { return mf_le_por_data(faixa, completa); }

int memorias_mfd_em_arq(const char* caminho, const char* faixa, int tipo) {
  // The caller's file stays until the new download takes its place whole.
  if (!por_data_valida(faixa)) return ECFBMTC_ERRO_ARGUMENTO;
  const std::string inicio(faixa, 6), fim(faixa + 6, 6);
  const bool por_coo = tipo == quadro_serial::kMfdPorCoo;
  // The raw copy is kept only for a download by date that covers a single day; by COO, or over
  // several days, it is removed.
  int r = baixa_mfd(kLeitura, por_coo ? 2 : 1, por_coo || inicio != fim, inicio, fim);
  return r == 0 ? ECFIF_assina_paf(kLeitura, caminho) : r;
}

}  // namespace bmtc

using bmtc::kLogEntrada;
using bmtc::kLogResultado;
using bmtc::loga;

namespace {
constexpr int kFalha = ECFBMTC_NAO_SUPORTADO;
// Passing a null pointer to %s is undefined, so log calls print this text instead.
const char* nulo(const char* t) { return t != nullptr ? t : "(null)"; }
}  // namespace

int BMTCLOCAL_exec_funcoes(const char* linha) {
  return yv::guard(1, [&] { return bmtc::exec_funcoes(linha); });
}

int ECFIF_mf_em_disco(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha) {
  return yv::guard(kFalha, [&] {
    if (caracter == nullptr && linha == nullptr) return static_cast<int>(ECFBMTC_ERRO_ARGUMENTO);
    // Reductions 0000 to 9999, each behind its "00", with 'R' for the complete reading.
    int r = bmtc::le_mf(caracter, linha, "000000009999R");
    loga(kLogResultado, "mf_em_disco()=%d.", r);
    if (r == 0) rotinas::escreve_texto_pela_funcao("\nFim da leitura da Memoria.\n", caracter);
    return r;
  });
}

int ECFIF_mf_em_disco_por_data(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha, const char* faixa,
                               int completa) {
  return yv::guard(kFalha, [&] {
    int r = bmtc::mf_por_data(caracter, linha, faixa, completa);
    loga(kLogResultado, "mf_em_disco_por_data(,,%s,%d)=%d.", nulo(faixa), completa, r);
    return r;
  });
}

int ECFIF_mf_em_disco_por_reducao(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha, const char* faixa,
                                  int completa) {
  return yv::guard(kFalha, [&] {
    int r = bmtc::mf_por_reducao(caracter, linha, faixa, completa);
    loga(kLogResultado, "mf_em_disco_por_reducao(,,%s,%d)=%d.", nulo(faixa), completa, r);
    return r;
  });
}

int ECFIF_mf_le_por_reducoes(const char* faixa) {
  return yv::guard(kFalha, [&] {
    int r = bmtc::mf_le_por_reducoes(faixa, 1);
    loga(kLogEntrada, "mf_le_por_reducoes(%s)=%d.", nulo(faixa), r);
    return r;
  });
}

int ECFIF_mf_le_simpl_por_reducoes(const char* faixa) {
  return yv::guard(kFalha, [&] {
    int r = bmtc::mf_le_por_reducoes(faixa, 0);
    loga(kLogEntrada, "mf_le_simpl_por_reducoes(%s)=%d.", nulo(faixa), r);
    return r;
  });
}

// The shared declaration passes the callbacks as untyped pointers; the
// detail memory does not stream on this printer.
int ECFIF_mfd_em_disco_por_coo(const char*, const char*, const char*) { return ECFBMTC_NAO_SUPORTADO; }
int ECFIF_mfd_em_disco_por_data(ECFBMTC_pfunc_caracter, ECFBMTC_pfunc_texto, const char*) {
  return ECFBMTC_NAO_SUPORTADO;
}

// Returns 5 when the top bit of the first data byte is set, else 0: 0x80 gives 5 and 0x7F gives 0.
// A failed read or an empty reply also gives 0, so callers cannot tell those from a clear flag.
int ECFIF_mf_dia_livre(void) {
  return yv::guard(0, [] {
    int r = ECFBMTC_le_parametro(17);
    if (r != 0) {
      loga(kLogResultado, "mf_dia_livre()=%d, tratado como OK.", r);
      return 0;
    }
    r = bmtc::tam_dados() > 0 && (bmtc::dados()[0] & 0x80) != 0 ? 5 : 0;
    loga(kLogEntrada, "mf_dia_livre()=%d.", r);
    return r;
  });
}

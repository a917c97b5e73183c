// The file server's log helpers, built into every library that carries them over its own channel.
#include "filesrv_log.h"
#include FILESRV_LOG_CABECALHO

#include <cstdarg>
#include <cstdio>
#include <string>

#include "logfront.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

#define FSL_CAT_(a, b) a##_##b
#define FSL_CAT(a, b) FSL_CAT_(a, b)
#define FSL(nome) FSL_CAT(FILESRV_LOG_PREFIXO, nome)
#define FSL_FRENTE(nome) FSL_CAT(FILESRV_LOG_FRENTE, nome)

LOGFRONT_DECLARA(FILESRV_LOG_FRENTE)
LOGFRONT_DECLARA_TEXTOS(FILESRV_LOG_FRENTE)
FILESRV_LOG_DECLARA(FILESRV_LOG_PREFIXO)

namespace {

// Larger files are not dumped: the dump of a whole fiscal file would flood the channel.
constexpr std::size_t kMaiorDump = 65533;

}  // namespace

extern "C" {

void FSL(buf_print)(const char* texto, int max, const char* formato, ...) {
  // The front-end takes no argument list: the values are formatted here, at its length.
  char linha[139];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(linha, sizeof linha, formato != nullptr ? formato : "", args);
  va_end(args);
  FSL_FRENTE(buf_print)(texto, max, "%s", linha);
}

void FSL(arqdump)(const char* titulo, const char* subtitulo, const char* arquivo) {
  yv::guard_void([&] {
    std::string dados;
    // A regular file only: a FIFO would hold the caller, a device never end.
    if (arquivo == nullptr || yv::read_regular_file(arquivo, kMaiorDump, dados) != yv::RegularRead::ok) return;
    FSL_FRENTE(dump_bruto)(titulo, subtitulo, dados.data(), static_cast<int>(dados.size()));
  });
}

void FSL(string)(const char* rotulo, const char* rotulo2, const char* texto, int max) {
  FSL_FRENTE(string)(rotulo, rotulo2, texto, max);
}

}  // extern "C"

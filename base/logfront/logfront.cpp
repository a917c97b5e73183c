// The one log front-end source: every channel library is this file built with its family and log name.
//
// LOGFRONT_FAMILIA is the export prefix (WSLOG, YSATLOG, FPLOG) and
// LOGFRONT_NOME the log name and directory of a template channel, whose
// LOGFRONT_MANTER days of files are kept (12 unless given); LOGFRONT_CAMINHO,
// LOGFRONT_TAMANHO and LOGFRONT_APAGAR give another directory, file size and
// count of older files deleted; LOGFRONT_SEM_SAIDA registers no exit handler
// and gives the owner F_instala and F_desinstala instead;
// LOGFRONT_FISCAL builds the fiscal-printer channel, whose record, directory
// and mode byte are exported data.
// Further record values: LOGFRONT_PREFIXO (0x42), LOGFRONT_MODO (0x0D),
// LOGFRONT_ENCHIMENTO (26). LOGFRONT_PRIMEIRA_LINHA names a C text (an array
// the library defines) written as the first line after each installation; LOGFRONT_TEXTOS and LOGFRONT_OPCOES add
// the escaped-text lines and the option bits (logfront.h); LOGFRONT_MASCARA
// shows in every line and dump each run of six or more digits as '*' but its
// last four, for a channel that may see card numbers and documents.
// LOGFRONT_CONTROLE adds the uninstall, clean-up and installed calls;
// LOGFRONT_INSTALADO names a uint8_t the library exports as its installed flag.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "genlog.h"
#include "yv_exit.hpp"

#define LF_CAT_(a, b) a##_##b
#define LF_CAT(a, b) LF_CAT_(a, b)
#define LF(nome) LF_CAT(LOGFRONT_FAMILIA, nome)
#define LF_TEXTO_(x) #x
#define LF_TEXTO(x) LF_TEXTO_(x)

#if LOGFRONT_FISCAL
#include "fplog.h"

char FPLOG_path[256] = "/LOG_ECF";
GENLOG_def FPLOG_def = {"FPLOG", FPLOG_path, nullptr, 0x42, 0, 0x09, 0, 102400, 26, 12, 10};
uint8_t FPLOG_modo = 0;
uint8_t FPLOG_instalado = 0;
#else
#include "logfront.h"
#if LOGFRONT_SEM_SAIDA
LOGFRONT_DECLARA_SEM_SAIDA(LOGFRONT_FAMILIA)
#else
LOGFRONT_DECLARA(LOGFRONT_FAMILIA)
#endif
#if LOGFRONT_TEXTOS
LOGFRONT_DECLARA_TEXTOS(LOGFRONT_FAMILIA)
#endif
#if LOGFRONT_OPCOES
LOGFRONT_DECLARA_OPCOES(LOGFRONT_FAMILIA)
#endif
#if LOGFRONT_CONTROLE
LOGFRONT_DECLARA_CONTROLE(LOGFRONT_FAMILIA)
#endif
#endif

#ifdef LOGFRONT_PRIMEIRA_LINHA
extern "C" const char LOGFRONT_PRIMEIRA_LINHA[];
#endif
#ifdef LOGFRONT_INSTALADO
extern "C" uint8_t LOGFRONT_INSTALADO;
#endif

namespace {

#if LOGFRONT_FISCAL
GENLOG_def& g_registro = FPLOG_def;
uint8_t& g_instalado = FPLOG_instalado;
uint8_t g_modo_visto = 0;
#else
// Compact time with seconds, append, closed after every write, one file a day.
#ifndef LOGFRONT_MANTER
#define LOGFRONT_MANTER 12
#endif
#ifndef LOGFRONT_CAMINHO
#define LOGFRONT_CAMINHO LOGFRONT_NOME
#endif
#ifndef LOGFRONT_TAMANHO
#define LOGFRONT_TAMANHO 102400
#endif
#ifndef LOGFRONT_APAGAR
#define LOGFRONT_APAGAR 10
#endif
#ifndef LOGFRONT_PREFIXO
#define LOGFRONT_PREFIXO 0x42
#endif
#ifndef LOGFRONT_MODO
#define LOGFRONT_MODO 0x0D
#endif
#ifndef LOGFRONT_ENCHIMENTO
#define LOGFRONT_ENCHIMENTO 26
#endif
GENLOG_def g_registro = {LF_TEXTO(LOGFRONT_NOME), LF_TEXTO(LOGFRONT_CAMINHO), nullptr, LOGFRONT_PREFIXO, 0,
                         LOGFRONT_MODO, 0, LOGFRONT_TAMANHO, LOGFRONT_ENCHIMENTO, LOGFRONT_MANTER, LOGFRONT_APAGAR};
#ifdef LOGFRONT_INSTALADO
uint8_t& g_instalado = LOGFRONT_INSTALADO;
#else
uint8_t g_instalado = 0;
#endif
#endif
#if LOGFRONT_OPCOES
int g_opcoes = 0;
#endif

bool g_saida_registrada = false;

// Runs when the process ends or the library is unloaded, whichever comes
// first.
void desinstala_na_saida(void*) {
  // A handler has run once: a line logged later in the exit (by another
  // library's handler) installs again and needs a handler of its own.
  g_saida_registrada = false;
  if (!g_instalado) return;
  GENLOG_desinstala(&g_registro);
  g_instalado = 0;
}

void registra_saida() {
#if LOGFRONT_SEM_SAIDA
  return;  // the owner uninstalls the channel itself
#endif
  if (g_saida_registrada) return;
  g_saida_registrada = yv::at_library_exit(desinstala_na_saida);
}

#if LOGFRONT_FISCAL
void linha(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void linha(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  GENLOG_formata(&g_registro, formato, args);
  va_end(args);
}
#endif

#if !LOGFRONT_FISCAL
// One finished text handed to a line writer, which takes a format.
[[maybe_unused]] void escreve_pronto(int (*escreve)(GENLOG_def*, const char*, va_list), const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  escreve(&g_registro, formato, args);
  va_end(args);
}

#if LOGFRONT_MASCARA
// Runs of six or more digits keep their last four; the rest become '*'.
void mascara(char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < '0' || p[i] > '9') {
      ++i;
      continue;
    }
    std::size_t fim = i;
    while (fim < n && p[fim] >= '0' && p[fim] <= '9') ++fim;
    if (fim - i >= 6)
      for (std::size_t k = i; k < fim - 4; ++k) p[k] = '*';
    i = fim;
  }
}
#endif
#endif

bool instala() {
  if (!g_instalado) {
    registra_saida();
    GENLOG_instala(&g_registro, 0);
#ifdef LOGFRONT_PRIMEIRA_LINHA
    escreve_pronto(GENLOG_p_print, "%s", LOGFRONT_PRIMEIRA_LINHA);
#endif
#if LOGFRONT_FISCAL
    linha("%s=%u.", "FPLOG_modo", FPLOG_modo);
    g_modo_visto = FPLOG_modo;
#endif
    g_instalado = 1;
  }
#if LOGFRONT_FISCAL
  if (FPLOG_modo != g_modo_visto) {
    linha("%s:%u=>%u.", "FPLOG_modo", g_modo_visto, FPLOG_modo);
    g_modo_visto = FPLOG_modo;
  }
#endif
  return g_instalado != 0;
}

#if !LOGFRONT_FISCAL
// "[title]" before the text; the title is no format, so its '%' are doubled.
// Without memory for it the line goes out untitled.
void imprime(int (*escreve)(GENLOG_def*, const char*, va_list), const char* titulo, const char* formato,
             va_list args) {
  if (!instala()) return;
  const char* f = formato != nullptr ? formato : "";
  std::string com_titulo;
  if (titulo != nullptr && *titulo != '\0') {
    try {
      com_titulo = "[";
      for (const char* p = titulo; *p != '\0'; ++p) com_titulo += *p == '%' ? "%%" : std::string(1, *p);
      com_titulo.append("]").append(f);
      f = com_titulo.c_str();
    } catch (...) {
    }
  }
#if LOGFRONT_MASCARA
  // The line is made here, so that it can be masked before the logger sees it.
  try {
    va_list copia;
    va_copy(copia, args);
    const int n = std::vsnprintf(nullptr, 0, f, copia);
    va_end(copia);
    if (n < 0) return;
    std::vector<char> texto(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(texto.data(), texto.size(), f, args);
    mascara(texto.data(), static_cast<std::size_t>(n));
    escreve_pronto(escreve, "%s", texto.data());
  } catch (...) {
  }
#else
  escreve(&g_registro, f, args);
#endif
}

// A dump of the data as they stand, or of a masked copy.
void despeja_dados(const char* titulo, const char* subtitulo, const void* dados, int tamanho, unsigned opcoes) {
#if LOGFRONT_MASCARA
  if (dados != nullptr && tamanho > 0) {
    try {
      std::vector<char> copia(static_cast<const char*>(dados), static_cast<const char*>(dados) + tamanho);
      mascara(copia.data(), copia.size());
      GENLOG_opc_dump(&g_registro, titulo, subtitulo, copia.data(), tamanho, opcoes);
    } catch (...) {
    }
    return;
  }
#endif
  GENLOG_opc_dump(&g_registro, titulo, subtitulo, dados, tamanho, opcoes);
}

void despeja(const char* titulo, const char* subtitulo, const void* dados, int tamanho, unsigned opcoes) {
  if (!instala()) return;
  std::string entre_colchetes;
  if (titulo != nullptr && *titulo != '\0') {
    try {
      entre_colchetes = std::string("[") + titulo + "]";
    } catch (...) {
      titulo = nullptr;
    }
  }
  if (titulo != nullptr && *titulo != '\0')
    despeja_dados(entre_colchetes.c_str(), subtitulo, dados, tamanho, opcoes);
  else
    despeja_dados(subtitulo, nullptr, dados, tamanho, opcoes);
}

#if LOGFRONT_TEXTOS
void linha_sem_titulo(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void linha_sem_titulo(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  imprime(GENLOG_p_print, nullptr, formato, args);
  va_end(args);
}

// The escaped text, cut once max characters were written.
std::string escapado(const char* texto, int max) {
  if (max > 120) max = 120;
  std::string r;
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0'; ++p) {
    if (static_cast<int>(r.size()) >= max) {
      r += "...";
      break;
    }
    switch (*p) {
      case '\t': r += "\\t"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case 27: r += "\\e"; break;
      case '\\': r += "\\\\"; break;
      default: r += *p;
    }
  }
  return r;
}
#endif
#endif

}  // namespace

extern "C" {

#if LOGFRONT_FISCAL

void FPLOG_instala(void) { instala(); }

void FPLOG_print(const char* formato, ...) {
  if (!instala()) return;
  va_list args;
  va_start(args, formato);
  GENLOG_p_print(&g_registro, formato, args);
  va_end(args);
}

void FPLOG_dump(const char* titulo, const void* dados, int tamanho) {
  if (instala()) GENLOG_dump(&g_registro, titulo, nullptr, dados, tamanho);
}

void FPLOG_txt_dump(const char* titulo, const void* dados, int tamanho) {
  if (instala()) GENLOG_opc_dump(&g_registro, titulo, nullptr, dados, tamanho, GENLOG_DUMP_TEXTO);
}

void FPLOG_zipa(YZIP_holder* sessao) {
  if (instala()) GENLOG_zipa(&g_registro, sessao);
}

void FPLOG_flush(void) {
  if (g_instalado) GENLOG_fecha(&g_registro);
}

void FPLOG_fecha(void) { FPLOG_flush(); }

#else

void LF(zipa)(YZIP_holder* sessao) {
  if (instala()) GENLOG_zipa(&g_registro, sessao);
}

void LF(dump)(const char* titulo, const char* subtitulo, const void* dados, int tamanho) {
  despeja(titulo, subtitulo, dados, tamanho, 0);
}

void LF(txt_dump)(const char* titulo, const char* subtitulo, const void* dados, int tamanho) {
  despeja(titulo, subtitulo, dados, tamanho, GENLOG_DUMP_TEXTO);
}

void LF(lista_print)(const char* titulo, const char* formato, va_list args) {
  imprime(GENLOG_print, titulo, formato, args);
}

void LF(p_lista_print)(const char* titulo, const char* formato, va_list args) {
  imprime(GENLOG_p_print, titulo, formato, args);
}

void LF(print)(const char* titulo, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  LF(lista_print)(titulo, formato, args);
  va_end(args);
}

#if LOGFRONT_TEXTOS
void LF(string)(const char* prefixo, const char* rotulo, const char* texto, int max) {
  try {
    const std::string t = escapado(texto, max);
    linha_sem_titulo("%s%s[%s]", prefixo != nullptr ? prefixo : "", rotulo != nullptr ? rotulo : "", t.c_str());
  } catch (...) {
  }
}

void LF(buf_print)(const char* texto, int max, const char* formato, ...) {
  char linha[139];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(linha, sizeof linha, formato != nullptr ? formato : "", args);
  va_end(args);
  if (texto != nullptr && *texto != '\0')
    LF(string)(linha, "", texto, max);
  else
    linha_sem_titulo("%s", linha);
}

void LF(dump_bruto)(const char* titulo, const char* subtitulo, const void* dados, int tamanho) {
  if (instala()) despeja_dados(titulo, subtitulo, dados, tamanho, 0);
}
#endif

#if LOGFRONT_CONTROLE
void LF(linha)(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  imprime(GENLOG_p_print, nullptr, formato, args);
  va_end(args);
}

void LF(desinstala)(void) {
  if (!g_instalado) return;
  GENLOG_desinstala(&g_registro);
  g_instalado = 0;
}

void LF(limpa_passado)(void) {
  if (instala()) GENLOG_limpa_passado(&g_registro);
}

int LF(instalado)(void) { return g_instalado != 0 ? 1 : 0; }
#endif

#if LOGFRONT_OPCOES
int LF(pega_opcoes)(void) { return g_opcoes; }

void LF(muda_opcoes)(int opcoes) { g_opcoes = opcoes; }
#endif

#if LOGFRONT_SEM_SAIDA
int LF(instala)(void) { return instala() ? 1 : 0; }

void LF(desinstala)(void) {
  if (!g_instalado) return;
  GENLOG_desinstala(&g_registro);
  g_instalado = 0;
}
#endif

#endif

}  // extern "C"

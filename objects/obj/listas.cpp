// YListaDeArquivos: a map of relative paths to size and modification time, filled from a directory tree or an HTML index.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "obj_colecoes.h"
#include "obj_interno.hpp"
#include "rtclock.h"
#include "yv_number.hpp"

namespace {

constexpr int k_subdiretorios = 1;
constexpr int k_diretorios = 2;
constexpr int k_arquivos = 4;

void destroi_lista(void* eu) {
  auto* m = static_cast<YMapa*>(eu);
  for (uint64_t i = 0; i < m->tam; ++i) {
    YOB_LIBERA(m->entradas[i].valor);
    m->entradas[i].valor = nullptr;
  }
}

void guarda_entrada(YListaDeArquivos* l, const char* caminho, int64_t tamanho, int64_t modificacao) {
  size_t n = std::strlen(caminho);
  const char* chave = caminho + (l->tamBase < n ? l->tamBase : n);
  auto* e = static_cast<YListaDeArquivos_entrada*>(YOB_ALOCA(sizeof(YListaDeArquivos_entrada)));
  e->tamanho = tamanho;
  e->modificacao = modificacao;
  // A key already listed keeps its place and takes the new record; the old
  // one would otherwise be lost.
  if (YMapaEntrada* velha = YMapa_busca(&l->mapa, chave)) {
    YOB_LIBERA(velha->valor);
    velha->valor = e;
    return;
  }
  volatile bool guardado = false;
  YContextoTry t;
  YOB_TRY(t) {
    YMapa_guarda(&l->mapa, chave, e);
    guardado = true;
  }
  YContextoTry_voltaContexto(&t);
  if (!guardado) YOB_LIBERA(e);
  yvobj::finaliza_interno(&t);
}

// Paths are built in blocks of their own size, so no depth or name length
// is cut; the directory and the current path are let go on any exit.
int varre(YListaDeArquivos* l, const char* diretorio, int bits) {
  if (diretorio == nullptr || *diretorio == '\0') return 0;
  DIR* d = ::opendir(diretorio);
  if (d == nullptr) return 0;
  char* volatile caminho = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    size_t base = std::strlen(diretorio);
    while (struct dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      size_t n = base + 1 + std::strlen(e->d_name);
      char* p = static_cast<char*>(YOB_ALOCA(n + 1));
      caminho = p;
      std::memcpy(p, diretorio, base);
      p[base] = '/';
      std::strcpy(p + base + 1, e->d_name);
      struct stat st;
      if (::stat(p, &st) != 0) YOB_THROW(YExcIOError_rtti, "stat() retornou falha");
      if (S_ISDIR(st.st_mode)) {
        if (bits & k_diretorios) guarda_entrada(l, p, st.st_size, st.st_mtime);
        if (bits & k_subdiretorios) varre(l, p, bits);
      } else if (S_ISREG(st.st_mode) && (bits & k_arquivos)) {
        guarda_entrada(l, p, st.st_size, st.st_mtime);
      }
      caminho = nullptr;
      YOB_LIBERA(p);
    }
  }
  YContextoTry_voltaContexto(&t);
  YOB_LIBERA(caminho);
  ::closedir(d);
  yvobj::finaliza_interno(&t);
  return 1;
}

[[noreturn]] void numero_ruim() { YOB_THROW(YExcIOError_rtti, "N\xFAmero inv\xE1lido no \xEDndice de arquivos."); }

// The digits that end right before position fim of the line: the size.
// Indexes come from other machines: a size that is no digits, or past 64
// bits, is refused rather than read as 0 or as the largest value.
int64_t digitos_antes(const char* inicio, const char* fim) {
  const char* p = fim;
  while (p > inicio && p[-1] >= '0' && p[-1] <= '9') --p;
  const auto v = yv::number_as<int64_t>(std::string_view(p, static_cast<size_t>(fim - p)));
  if (!v) numero_ruim();
  return *v;
}

// The number that starts at p (a sign allowed): the modification time.
int64_t numero_em(const char* p) {
  const bool negativo = *p == '-';
  const auto v = yv::leading_decimal(p + (negativo ? 1 : 0), negativo ? uint64_t{1} << 63 : INT64_MAX);
  if (!v) numero_ruim();
  return negativo ? static_cast<int64_t>(uint64_t{0} - v->value) : static_cast<int64_t>(v->value);
}

}  // namespace

extern "C" {

definicaoRtti YListaDeArquivos_definicaoRtti = {YMapa_rtti, "YListaDeArquivos", sizeof(YListaDeArquivos), nullptr,
                                                destroi_lista};

const definicaoRtti* YListaDeArquivos_rtti(void) { return &YListaDeArquivos_definicaoRtti; }

void YListaDeArquivos_setDiretorioBase(YListaDeArquivos* l, const char* diretorio) {
  if (l == nullptr) return;
  size_t n = diretorio != nullptr ? std::strlen(diretorio) : 0;
  if (n > 0 && diretorio[n - 1] != '/' && diretorio[n - 1] != '\\') ++n;
  l->tamBase = n;
}

int YListaDeArquivos_carregaSoArquivos(YListaDeArquivos* l, const char* diretorio) {
  if (l == nullptr) return 0;
  return varre(l, diretorio, k_subdiretorios | k_arquivos);
}

void YListaDeArquivos_gravaEmStreamHtml(YListaDeArquivos* l, YStream* s) {
  if (l == nullptr || s == nullptr) return;
  YStream_puts(s, "<pre>\n");
  for (YMapaEntrada* e = YMapa_inicio(&l->mapa); e != YMapa_fim(&l->mapa); ++e) {
    const auto* v = static_cast<const YListaDeArquivos_entrada*>(e->valor);
    time_t quando = static_cast<time_t>(v->modificacao);
    struct tm tm = {};
    RTCLOCK_localtime(&quando, &tm);
    const char* chave = e->chave != nullptr ? e->chave : "";
    YStream_printf(s, "%04d-%02d-%02d %02d:%02d:%02d % 10ld<!--%ld--> <a href=\"%s\">%s</a>\n", tm.tm_year + 1900,
                   tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(v->tamanho),
                   static_cast<long>(v->modificacao), chave, chave);
  }
  YStream_puts(s, "</pre>\n");
}

void YListaDeArquivos_carregaDeStreamHtml(YListaDeArquivos* l, YStream* s) {
  const char* texto = l != nullptr ? YStream_str(s) : nullptr;
  if (texto == nullptr) return;
  const char* p = std::strstr(texto, "<pre>\n");
  if (p == nullptr) return;
  p += 6;
  char nome[YLISTA_MAX_NOME + 1];
  while (*p != '\0' && *p != '<') {
    const char* fim_linha = std::strchr(p, '\n');
    size_t n = fim_linha != nullptr ? static_cast<size_t>(fim_linha - p) : std::strlen(p);
    // The markers are looked for inside the line only.
    const char* comentario = static_cast<const char*>(memmem(p, n, "<!--", 4));
    const char* href = static_cast<const char*>(memmem(p, n, "href=", 5));
    const char* aspa = href != nullptr ? static_cast<const char*>(std::memchr(href, '"', n - (href - p))) : nullptr;
    const char* fecha = aspa != nullptr ? static_cast<const char*>(std::memchr(aspa + 1, '"', n - (aspa + 1 - p)))
                                        : nullptr;
    if (comentario != nullptr && fecha != nullptr) {
      size_t k = static_cast<size_t>(fecha - aspa - 1);
      // Indexes come from other machines: a name is never copied past its room.
      if (k > YLISTA_MAX_NOME) YOB_THROW(YExcIOError_rtti, "Nome longo demais no \xEDndice de arquivos.");
      std::memcpy(nome, aspa + 1, k);
      nome[k] = '\0';
      int64_t tamanho = digitos_antes(p, comentario);
      int64_t modificacao = numero_em(comentario + 4);
      guarda_entrada(l, nome, tamanho, modificacao);
    }
    if (fim_linha == nullptr) break;
    p = fim_linha + 1;
  }
}

}  // extern "C"

// Stand-in for the outside second archive library: the twelve archive
// function names, each recording its call so that tests can see what the
// selector forwarded. It archives nothing.
//
// YZIP_param_get(0, buf, n): the name of the last function called;
// YZIP_param_get(1, buf, n): its first text argument ("" when none).
// YZIP_param_set(0, &code): the code every archive function answers (0 at load).
#include <cstdint>
#include <new>
#include <string>

#include "archive.h"
#include "yv_text.hpp"

#define ARCHIVEB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_last_call;
std::string g_last_text;
int g_answer = 0;

int record(const char* call, const char* text) {
  g_last_call = call;
  g_last_text = text != nullptr ? text : "";
  return g_answer;
}

}  // namespace

ARCHIVEB_EXPORT int YZIP_sessao_inicia(YZIP_holder* h) {
  if (h != nullptr) {
    h->sessao = new (std::nothrow) YZIP_sessao{};
    h->tamanho = sizeof(YZIP_sessao);
  }
  return record(__func__, nullptr);
}

ARCHIVEB_EXPORT void YZIP_sessao_encerra(YZIP_holder* h) {
  if (h != nullptr) {
    delete h->sessao;
    h->sessao = nullptr;
  }
  record(__func__, nullptr);
}

ARCHIVEB_EXPORT int YZIP_configura(YZIP_holder*, const char* diretorio, const char*, const char*, uint32_t) {
  return record(__func__, diretorio);
}

ARCHIVEB_EXPORT int YZIP_sessao_insere_arq(YZIP_holder*, const char* arquivo, const char*, const char*) {
  return record(__func__, arquivo);
}

ARCHIVEB_EXPORT int YZIP_fecha_zip(YZIP_holder*) { return record(__func__, nullptr); }

ARCHIVEB_EXPORT int YZIP_unzip_arq(const char* arquivo, const char*, uint32_t, YZIP_callback, void*) {
  return record(__func__, arquivo);
}

ARCHIVEB_EXPORT int YZIP_puro_zip_arq(const char* entrada, const char*) { return record(__func__, entrada); }

ARCHIVEB_EXPORT int YZIP_puro_unzip_arq(const char* entrada, const char*) { return record(__func__, entrada); }

ARCHIVEB_EXPORT int YZIP_mini_beta_unzipa_um_arquivo(void*) { return record(__func__, nullptr); }

ARCHIVEB_EXPORT int YZIP_mini_beta_unzipa_com_subdirs(void*) { return record(__func__, nullptr); }

ARCHIVEB_EXPORT int YZIP_param_get(int id, void* valor, int tamanho) {
  const std::string* which = id == 0 ? &g_last_call : id == 1 ? &g_last_text : nullptr;
  if (which == nullptr || valor == nullptr || tamanho <= 0) return 1;
  yv::copy_text(static_cast<char*>(valor), static_cast<std::size_t>(tamanho), *which);
  return 0;
}

ARCHIVEB_EXPORT int YZIP_param_set(int id, void* valor) {
  if (id != 0 || valor == nullptr) return 1;
  g_answer = *static_cast<int*>(valor);
  return 0;
}

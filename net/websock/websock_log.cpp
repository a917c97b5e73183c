// The "LGYWSOCK" channel: the project's log front-end built into the library, under levels, with each context's level and identity.
#include <cstdarg>
#include <cstdio>

#include "logfront.h"
#include "websock_interno.hpp"

// Built from base/logfront/logfront.cpp with this family, unexported.
LOGFRONT_DECLARA(YWSOCKLGF)

namespace {

// Threshold for calls that carry no context. It starts at 0, so messages of level 0 pass and
// higher ones wait until it is raised; a context is tested against its own nivel_log instead.
int g_nivel = 0;

// A null context is valid here and in identidade_de: it selects the global level and no identity,
// so callers can log before a context exists.
int nivel_de(const YWSOCK_CTX* c) { return c != nullptr ? c->nivel_log : g_nivel; }
const char* identidade_de(const YWSOCK_CTX* c) { return c != nullptr ? c->identidade : nullptr; }

}  // namespace

namespace yvws {

int nivel_global() { return g_nivel; }

// Lower numbers are the more urgent: with a level of 2, messages of level 0, 1 and 2 are written
// and 3 is dropped.
bool loga_em(const YWSOCK_CTX* c, int nivel) { return nivel <= nivel_de(c); }

// The level is tested before the argument list is opened, so the early return leaves no va_start
// without its va_end.
void loga(const YWSOCK_CTX* c, int nivel, const char* formato, ...) {
  if (!loga_em(c, nivel)) return;
  va_list args;
  va_start(args, formato);
  YWSOCKLGF_p_lista_print(identidade_de(c), formato, args);
  va_end(args);
}

void despeja(const YWSOCK_CTX* c, int nivel, const char* titulo, const void* dados, size_t tamanho) {
  if (loga_em(c, nivel)) YWSOCKLGF_dump(identidade_de(c), titulo, dados, static_cast<int>(tamanho));
}

void despeja_texto(const YWSOCK_CTX* c, int nivel, const char* titulo, const void* dados, size_t tamanho) {
  if (loga_em(c, nivel)) YWSOCKLGF_txt_dump(identidade_de(c), titulo, dados, static_cast<int>(tamanho));
}

}  // namespace yvws

extern "C" {

// Returns the level in force before the call. A negative argument changes nothing, which makes -1
// a plain query.
int YWSOCK_log_muda_nivel(int nivel) {
  int anterior = g_nivel;
  if (nivel >= 0) g_nivel = nivel;
  return anterior;
}

void YWSOCK_log_p_lista_print(int nivel, const char* formato, va_list args) {
  if (nivel <= g_nivel) YWSOCKLGF_p_lista_print(nullptr, formato, args);
}

void YWSOCK_log_lista_print(int nivel, const char* formato, va_list args) {
  if (nivel <= g_nivel) YWSOCKLGF_lista_print(nullptr, formato, args);
}

// The level test is left to the va_list variant, which uses up args; the list must not be read
// again after that call.
void YWSOCK_log_print(int nivel, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YWSOCK_log_p_lista_print(nivel, formato, args);
  va_end(args);
}

void YWSOCK_log_dump(int nivel, const char* titulo, const void* dados, int tamanho) {
  if (nivel <= g_nivel) YWSOCKLGF_dump(nullptr, titulo, dados, tamanho);
}

void YWSOCK_log_txt_dump(int nivel, const char* titulo, const void* dados, int tamanho) {
  if (nivel <= g_nivel) YWSOCKLGF_txt_dump(nullptr, titulo, dados, tamanho);
}

// No level applies here: the holder goes straight to the front-end that the global and the context
// functions share.
void YWSOCK_log_zipa(YZIP_holder* sessao) { YWSOCKLGF_zipa(sessao); }

void YWSOCK_ctx_log_p_lista_print(YWSOCK_CTX* ctx, int nivel, const char* formato, va_list args) {
  if (nivel <= nivel_de(ctx)) YWSOCKLGF_p_lista_print(identidade_de(ctx), formato, args);
}

void YWSOCK_ctx_log_lista_print(YWSOCK_CTX* ctx, int nivel, const char* formato, va_list args) {
  if (nivel <= nivel_de(ctx)) YWSOCKLGF_lista_print(identidade_de(ctx), formato, args);
}

void YWSOCK_ctx_log_print(YWSOCK_CTX* ctx, int nivel, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YWSOCK_ctx_log_p_lista_print(ctx, nivel, formato, args);
  va_end(args);
}

void YWSOCK_ctx_log_dump(YWSOCK_CTX* ctx, int nivel, const char* titulo, const void* dados, int tamanho) {
  if (nivel <= nivel_de(ctx)) YWSOCKLGF_dump(identidade_de(ctx), titulo, dados, tamanho);
}

void YWSOCK_ctx_log_txt_dump(YWSOCK_CTX* ctx, int nivel, const char* titulo, const void* dados, int tamanho) {
  if (nivel <= nivel_de(ctx)) YWSOCKLGF_txt_dump(identidade_de(ctx), titulo, dados, tamanho);
}

void YWSOCK_ctx_log_muda_identif(YWSOCK_CTX* ctx, const char* nome) {
  if (ctx == nullptr) return;
  if (nome == nullptr) {
    ctx->identidade = nullptr;
    return;
  }
  // The name is copied, cut to fit 32 bytes with its terminator: a 12-digit address takes 14
  // characters with "x" and "-", leaving 17 for nome.
  std::snprintf(ctx->identidade_buf, sizeof ctx->identidade_buf, "x%lX-%s", reinterpret_cast<unsigned long>(ctx),
                nome);
  // Points into the context itself, so the identity lives exactly as long as the context, and a
  // bytewise copy of the record would still refer to the first one's buffer.
  ctx->identidade = ctx->identidade_buf;
}

int YWSOCK_ctx_log_muda_nivel(YWSOCK_CTX* ctx, int nivel) {
  // Unlike the printing functions, a null context does not fall back to the global level: nothing
  // is changed and 0 is returned.
  if (ctx == nullptr) return 0;
  int anterior = ctx->nivel_log;
  if (nivel >= 0) ctx->nivel_log = nivel;
  return anterior;
}

}  // extern "C"

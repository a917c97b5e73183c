// The EAD signature line: the shared signer with this format's flags, codes, "EAD" prefix and raw mode.
#include "yrfd.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "assinador.hpp"
#include "yv_boundary.hpp"
#include "yrfd_interno.hpp"

// Turns the flags of the EAD calls into requests to the shared signer and the signer's outcomes
// into this format's codes. YRFD_000 and YRFD_001 refuse a missing key, build a Pedido with pedido
// and pass it on with kPerfil, which ties together the codes, the log channel and the messages.
// The calls without a key argument go through these two, and the directory call hands
// YRFD_processa_arquivo to the signer as its callback.
extern "C" const char YRFD_texto_id_versao[] = "YRFD 1.5.0";

namespace {

// A refused first-line name shares the code of an output that cannot be created, so a caller sees
// 2 for both.
const yvsign::Codigos kCodigos = {
    .abrir = YRFD_ERR_ABRIR, .criar = YRFD_ERR_CRIAR, .leitura = YRFD_ERR_LEITURA, .escrita = YRFD_ERR_ESCRITA,
    .md5_inicio = YRFD_ERR_MD5_INICIO, .md5_passo = YRFD_ERR_MD5_PASSO, .md5_fim = YRFD_ERR_MD5_FIM,
    // Only MD5 is used here.
    .sha1_inicio = YRFD_ERR_MD5_INICIO, .sha1_passo = YRFD_ERR_MD5_PASSO, .sha1_fim = YRFD_ERR_MD5_FIM,
    .tipo = YRFD_ERR_ASSINATURA, .sem_chave = YRFD_ERR_CHAVE, .sem_memoria = YRFD_ERR_MEMORIA,
    .assinatura = YRFD_ERR_ASSINATURA, .verificacao = YRFD_ERR_VERIFICACAO, .nome_recusado = YRFD_ERR_CRIAR};

// The message bytes \xe7 and \xe3 are Latin-1 letters, so this text must not be re-encoded as
// UTF-8.
const yvsign::Perfil kPerfil = {
    .codigos = &kCodigos,
    .canal = &yrfdlog::canal,
    .prefixo = "EAD",
    .falha_copia = "[%s]falha %d na copia.",
    .falha_calculo = "[%s]falha %d no calculo.",
    .antes_verificar = nullptr,
    .falha_verificar = "Falha na verifica\xe7\xe3o do MD5.",
    .assinado = nullptr,
    .anuncia_linha = "[%s]+EAD.",
    .loga_erros_ao_assinar = true};

yvsign::Pedido pedido(int flags, const char* chave) {
  yvsign::Pedido p;
  p.digesto = yvsign::Digesto::md5;
  // A key passed without YRFD_FLAG_CHAVE is ignored.
  p.chave_pem = (flags & YRFD_FLAG_CHAVE) != 0 ? chave : nullptr;
  p.inverte = (flags & YRFD_FLAG_INVERTE) != 0;
  // The signature flag wins: YRFD_FLAG_PUBLICA has an effect only in raw mode.
  if ((flags & YRFD_FLAG_ASSINATURA) != 0)
    p.modo = yvsign::Modo::assinatura;
  else
    p.modo = (flags & YRFD_FLAG_PUBLICA) != 0 ? yvsign::Modo::bruto_publica : yvsign::Modo::bruto_privada;
  p.so_digere = (flags & YRFD_FLAG_SO_LINHA) != 0;
  // Deleting the source is the default; the flag turns it off.
  p.apaga_origem = (flags & YRFD_FLAG_MANTEM) == 0;
  return p;
}

// A PEM key asked for but not given is no key at all.
bool falta_chave(int flags, const char* chave) { return (flags & YRFD_FLAG_CHAVE) != 0 && chave == nullptr; }

}  // namespace

extern "C" {

const char* YRFD_versao_da_biblioteca(void) { return YRFD_texto_id_versao; }

void YRFD_inicializa(void) {
  yv::guard_void(yvsign::inicializa);
}

int YRFD_000(const char* origem, const char* saida, int flags, const char* chave) {
  return yv::guard(YRFD_ERR_MEMORIA, [&] {
    // This must come before pedido, where a null key with the flag set would look just like no key
    // flag and get a generated key.
    if (falta_chave(flags, chave)) return YRFD_ERR_CHAVE;
    return yvsign::assina_arquivo(kPerfil, origem, saida, pedido(flags, chave));
  });
}

int YRFD_001(const char* origem, const char* diretorio, int flags, const char* chave) {
  return yv::guard(YRFD_ERR_MEMORIA, [&] {
    if (falta_chave(flags, chave)) return YRFD_ERR_CHAVE;
    return yvsign::assina_pela_primeira_linha(kPerfil, origem, diretorio, pedido(flags, chave));
  });
}

int YRFD_gera_assinatura(const char* origem, const char* saida) {
  return YRFD_000(origem, saida, YRFD_FLAG_ASSINATURA, nullptr);
}

int YRFD_processa_arquivo(const char* origem, const char* diretorio) {
  return YRFD_001(origem, diretorio, YRFD_FLAG_ASSINATURA, nullptr);
}

int YRFD_processa_path(const char* diretorio, const char* saida, const char* prefixo) {
  return yv::guard(YRFD_ERR_MEMORIA, [&] {
    // The callback is the exported call itself, so entries are signed with a generated key and the
    // signature flag.
    return yvsign::assina_diretorio(yrfdlog::canal, YRFD_ERR_ABRIR, diretorio, saida, prefixo,
                                    YRFD_processa_arquivo);
  });
}

}  // extern "C"

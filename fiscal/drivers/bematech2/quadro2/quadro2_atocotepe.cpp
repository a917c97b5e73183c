// The frame's register session of the electronic fiscal file: the session
// start with its block, and each register written by the brand's builder
// into a file that replaces the earlier one whole. The session's end is
// every frame's (ecfaux).
#include <cerrno>
#include <cstdlib>

#include "ecfaux_atocotepe.hpp"
#include "quadro2.hpp"
#include "quadro2_arquivos.hpp"
#include "yv_boundary.hpp"

namespace quadro2 {

namespace {

using ecfaux::kLogAtoCotepe;
using ecfaux::SessaoAtoCotepe;

constexpr int kNaoGravado = ECFIF_NAO_SUPORTADO;
constexpr int kSemMemoria = 42;

int aloca(SessaoAtoCotepe* s, const Registros& r) {
  const std::size_t tamanho = r.tamanho_do_bloco();
  int c = ecfaux::ecfaux_atocotepe_aloca(s, tamanho);
  if (c == 0) s->tamanho = static_cast<int32_t>(tamanho);
  return c;
}

int inicia(SessaoAtoCotepe* s, int opcao) {
  loga(kLogAtoCotepe, "atocotepe_inicia(%d).", opcao);
  const Registros* r = valores().registros;
  if (s == nullptr) return ECFIF_ERRO_ARGUMENTO;
  if (r == nullptr) return kNaoGravado;
  // Without the printer there is nothing to keep: the record stays as it is.
  if (marca().garante_sessao() != 0) return 0;
  return aloca(s, *r) == 0 ? 0 : kSemMemoria;
}

int gera(SessaoAtoCotepe* s, const char* registro, const char* arquivo, int opcao) {
  const Registros* r = valores().registros;
  if (s == nullptr || r == nullptr || registro == nullptr || !caminho_valido(arquivo)) return kNaoGravado;
  const bool sessao = marca().garante_sessao() == 0;
  if (sessao && s->area == nullptr && aloca(s, *r) != 0) s->area = nullptr;
  loga(kLogAtoCotepe, "atocotepe_gera(%s,%s,opc=%d).", registro, arquivo, opcao);
  // The builders need the block.
  if (!sessao || s->area == nullptr) return kNaoGravado;
  // A block of another model group (a session begun before the model was
  // known) is laid out again, zeroed, for the group in force.
  if (static_cast<std::size_t>(s->tamanho) != r->tamanho_do_bloco()) {
    std::free(s->area);
    s->area = nullptr;
    if (aloca(s, *r) != 0) return kNaoGravado;
  }
  // The call's lines replace the file whole, and only once all of them are
  // written: a type refused, a read or a line that fails leaves the file of
  // the earlier call as it was.
  ecfaux::ArquivoDeRegistro novo(arquivo);
  if (r->gera(s->area, registro, arquivo) != 0) return kNaoGravado;
  if (novo.conclui()) return 0;
  loga(kLogAtoCotepe, "atocotepe_gera(%s): %s nao recebeu o registro (errno=%d).", registro, arquivo, errno);
  return kNaoGravado;
}

}  // namespace

}  // namespace quadro2

extern "C" {

int ECFIF_atocotepe_inicia(void* sessao, int opcao) {
  return yv::guard(42, [&] { return quadro2::inicia(static_cast<ecfaux::SessaoAtoCotepe*>(sessao), opcao); });
}

int ECFIF_atocotepe_gera(void* sessao, void* registro, void* arquivo, int opcao) {
  return yv::guard(static_cast<int>(ECFIF_NAO_SUPORTADO), [&] {
    return quadro2::gera(static_cast<ecfaux::SessaoAtoCotepe*>(sessao), static_cast<const char*>(registro),
                         static_cast<const char*>(arquivo), opcao);
  });
}

}  // extern "C"

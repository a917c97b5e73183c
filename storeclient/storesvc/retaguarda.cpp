// The back office's fixed-layout requests passed through one SOAP operation, the settings chosen from the request text itself, the answer written to the caller's file and both traced in a ring of ten pairs.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "storesvc_interno.hpp"
#include "yv_file.hpp"

namespace storesvc {

namespace {

// No path of its own: the configured path followed by "Retaguarda".
const PortaSoap kRetaguarda = {"Retaguarda-Retaguarda", "Retaguarda", nullptr};

constexpr Membro kAcesso[] = {{"ACodLojaTrans", U}, {"ACodPDVTrans", U}, {"ACodLoja", U}, {"entrada", Tipo::texto}};

const Operacao kOpAcesso{.soap = {.porta = &kRetaguarda, .nome = "acessaRetaguarda", .membros = kAcesso},
                         .servico = 0, .operacao = 0, .prefixo = "YRTG"};

// Where the operation number and the store code stand in a family-01
// request, by service.
struct Posicao {
  int servico;
  std::size_t posicao;
};
constexpr Posicao kOperacoes[] = {{1, 44}, {2, 44}};
constexpr Posicao kLojas[] = {{1, 183}, {2, 183}};

unsigned rastros = 0;
constexpr unsigned kAnel = 10;
constexpr int kLogRastro = 8;

// The digits at [inicio, inicio + n) as a number, each its low four bits;
// a number that runs past the end of the text is absent (0).
int numero(std::string_view texto, std::size_t inicio, std::size_t n) {
  if (inicio + n > texto.size()) return 0;
  int v = 0;
  for (std::size_t i = inicio; i < inicio + n; ++i) v = v * 10 + (texto[i] & 0x0F);
  return v;
}

int no_servico(std::span<const Posicao> tabela, int servico, std::string_view texto, std::size_t n) {
  for (const auto& p : tabela)
    if (p.servico == servico) return numero(texto, p.posicao, n);
  return 0;
}

// A trace file; its failures are not reported.
void grava_texto(const char* nome, const std::string& texto) { (void)yv::write_file_atomic(nome, texto); }

int acessa(int loja_trans, int pdv_trans, const char* arquivo_saida, int loja, const char* entrada) {
  if (arquivo_saida == nullptr || entrada == nullptr) return PDVYMWS_ERRO_ARGUMENTO;
  const std::string_view texto(entrada);
  Operacao op = kOpAcesso;
  char complemento[16] = "";
  if (!texto.empty() && texto[0] == 'Y' && numero(texto, 7, 2) == 1) {
    op.prefixo = "RT01";
    op.servico = numero(texto, 9, 2);
    op.operacao = no_servico(kOperacoes, op.servico, texto, 3);
    if (const int codigo = no_servico(kLojas, op.servico, texto, 5); codigo > 0) {
      std::snprintf(complemento, sizeof complemento, "%05d", codigo);
      op.complemento = complemento;
    }
  }
  char nome[32];
  if ((PDVYMWS_log_opcoes & kLogRastro) != 0) {
    rastros = (rastros + 1) % kAnel;
    std::snprintf(nome, sizeof nome, "YRTG_%uTX.TXT", rastros);
    grava_texto(nome, std::string(texto));
  }
  std::string resposta;
  int opcoes = 0;
  if (const int r = roda(op, nullptr, {loja_trans, pdv_trans, loja, entrada},
                         {.texto = &resposta, .opcoes_log = &opcoes});
      r != PDVYMWS_OK)
    return r;
  if ((opcoes & kLogRastro) != 0) {
    std::snprintf(nome, sizeof nome, "YRTG_%uRX.TXT", rastros);
    grava_texto(nome, resposta);
  }
  // The answer replaces an earlier file only whole: one that cannot be
  // written leaves it as it was.
  return yv::write_file_atomic(arquivo_saida, resposta) ? PDVYMWS_OK : PDVYMWS_ERRO_ARQUIVO;
}

}  // namespace

}  // namespace storesvc

extern "C" int PDVYMWS_acessa_retaguarda(int loja_trans, int pdv_trans, const char* arquivo_saida, int loja,
                                         const char* entrada) {
  return soapfw::fronteira(
      [&] { return storesvc::acessa(loja_trans, pdv_trans, arquivo_saida, loja, entrada); });
}

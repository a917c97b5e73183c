// Stock files and tender reports of the fiscal application: the "Paf" port of service 60, whose request members follow "PIFPAF00.CFG" at every call, and the report period as local times.
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "dict.h"
#include "rotinas_bcd.hpp"
#include "storesvc_interno.hpp"
#include "yv_number.hpp"

namespace storesvc {

namespace {

// No path of its own: the configured path followed by "Paf".
const PortaSoap kPaf = {"Paf-Paf", "Paf", nullptr};

constexpr Membro kEstoque[] = {{"path", T}};
constexpr Membro kEstoqueComLoja[] = {{"path", T}, {"loja", U}, {"pdv", U}};
constexpr Membro kRelatorio[] = {{"cnpj", T}, {"pdv", U}, {"inicio", U}, {"fim", U}};
constexpr Membro kRelatorioComLoja[] = {{"cnpj", T}, {"pdv", U}, {"inicio", U}, {"fim", U}, {"loja", U}};

// Replies without content have no member.
const Operacao kOpEstoque{.soap = {.porta = &kPaf, .nome = "geraArquivoDeEstoque", .membros = kEstoque,
                                   .resposta = nullptr},
                          .servico = 60, .operacao = 1};
const Operacao kOpEstoqueComLoja{
    .soap = {.porta = &kPaf, .nome = "gera2ArquivoDeEstoque", .membros = kEstoqueComLoja, .resposta = nullptr},
    .servico = 60, .operacao = 3};
const Operacao kOpEstoque2ComLoja{
    .soap = {.porta = &kPaf, .nome = "gera2Arquivo2DeEstoque", .membros = kEstoqueComLoja, .resposta = nullptr},
    .servico = 60, .operacao = 3};
const Operacao kOpRelatorio{
    .soap = {.porta = &kPaf, .nome = "geraRelatorioDeFinalizadoras", .membros = kRelatorio, .resposta = "path"},
    .servico = 60, .operacao = 2};
const Operacao kOpRelatorioComLoja{.soap = {.porta = &kPaf,
                                            .nome = "gera2RelatorioDeFinalizadoras",
                                            .membros = kRelatorioComLoja,
                                            .resposta = "path"},
                                   .servico = 60, .operacao = 4};

struct Pifpaf {
  long estoque_com_loja = 0;
  long finaliz_com_loja = 0;
};

struct DestroiDicionario {
  void operator()(YDIC* d) const { YDIC_destroi(d); }
};

// A switch of the file: a value that is no whole number ("1x", past a long)
// counts as absent, never as a number read up to a stray character.
long numero(YDIC* d, const char* chave) { return yv::number_as<long>(YDIC_recupera(d, chave)).value_or(0); }

int le_cfg_pifpaf(Pifpaf& cfg) {
  std::unique_ptr<YDIC, DestroiDicionario> d(YDIC_constroi());
  if (d == nullptr) return PDVYMWS_ERRO_CFG;
  YDIC_muda_opcoes(d.get(), YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(d.get(), "PIFPAF00.CFG");
  cfg.estoque_com_loja = numero(d.get(), "ESTOQUE_COM_LOJA");
  cfg.finaliz_com_loja = numero(d.get(), "FINALIZ_COM_LOJA");
  return PDVYMWS_OK;
}

int gera_estoque(const char* sessao, int loja, int pdv, const char* path, int variante) {
  Pifpaf cfg;
  if (const int r = le_cfg_pifpaf(cfg); r != PDVYMWS_OK) return r;
  if (cfg.estoque_com_loja == 0) return roda(kOpEstoque, sessao, {path});
  return roda(variante == 1 ? kOpEstoque2ComLoja : kOpEstoqueComLoja, sessao, {path, loja, pdv});
}

// The last second of a day starting at inicio.
constexpr std::time_t kUltimoSegundo = 86399;

int relatorio(const char* sessao, int loja, const char* cnpj, int pdv, const char* data_inicial,
              const char* data_final, char* path, unsigned tamanho) {
  Pifpaf cfg;
  if (const int r = le_cfg_pifpaf(cfg); r != PDVYMWS_OK) return r;
  std::time_t inicio = 0, dia_final = 0, primeiro_dia = 0;
  if (!rotinas::texto_data_para_time(data_inicial, inicio) || !rotinas::texto_data_para_time(data_final, dia_final) ||
      !rotinas::texto_data_para_time("01011970", primeiro_dia) || tamanho == 0 || path == nullptr)
    return PDVYMWS_ERRO_ARGUMENTO;
  // The server reads signed 32-bit seconds since 1970: a date outside them
  // would reach it as another date. The period begins on 01/01/1970 at the
  // earliest, whose midnight is second 0 in UTC and a few hours before or
  // after it elsewhere.
  const std::time_t fim = dia_final + kUltimoSegundo;
  constexpr std::time_t kMaximo = std::numeric_limits<int32_t>::max();
  if (inicio < primeiro_dia || inicio > kMaximo || dia_final < primeiro_dia || fim > kMaximo)
    return PDVYMWS_ERRO_ARGUMENTO;
  const auto i = static_cast<unsigned>(inicio);
  const auto f = static_cast<unsigned>(fim);
  std::string resposta;
  const int r = cfg.finaliz_com_loja != 0
                    ? roda(kOpRelatorioComLoja, sessao, {cnpj, pdv, i, f, loja}, {.texto = &resposta})
                    : roda(kOpRelatorio, sessao, {cnpj, pdv, i, f}, {.texto = &resposta});
  if (r != PDVYMWS_OK) return r;
  if (resposta.size() >= tamanho) {
    path[0] = '\0';
    return PDVYMWS_ERRO_TAMANHO;
  }
  resposta.copy(path, resposta.size());
  path[resposta.size()] = '\0';
  return PDVYMWS_OK;
}

}  // namespace

}  // namespace storesvc

extern "C" {

int PDVSAAS_gera_arquivo_estoque(const char* sessao, int loja, int pdv, const char* path) {
  return storesvc::gera_estoque(sessao, loja, pdv, path, 0);
}

int PDVYMWS_gera_arquivo_estoque(int loja, int pdv, const char* path) {
  return PDVSAAS_gera_arquivo_estoque(nullptr, loja, pdv, path);
}

int PDVSAAS_gera_arquivo2_estoque(const char* sessao, int loja, int pdv, const char* path) {
  return storesvc::gera_estoque(sessao, loja, pdv, path, 1);
}

int PDVYMWS_gera_arquivo2_estoque(int loja, int pdv, const char* path) {
  return PDVSAAS_gera_arquivo2_estoque(nullptr, loja, pdv, path);
}

int PDVSAAS_gera_relatorio_finalizadoras(const char* sessao, int loja, int, const char* cnpj, int pdv,
                                         const char* data_inicial, const char* data_final, char* path,
                                         unsigned tamanho) {
  return soapfw::fronteira([&] {
    return storesvc::relatorio(sessao, loja, cnpj, pdv, data_inicial, data_final, path, tamanho);
  });
}

int PDVYMWS_gera_relatorio_finalizadoras(int loja, int b, const char* cnpj, int pdv, const char* data_inicial,
                                         const char* data_final, char* path, unsigned tamanho) {
  return PDVSAAS_gera_relatorio_finalizadoras(nullptr, loja, b, cnpj, pdv, data_inicial, data_final, path,
                                              tamanho);
}

}  // extern "C"

// The engine profile of each emulator library, one line of the carry table per flag.
#include "emul_perfil.hpp"

namespace emul {

namespace {

// Generation 2 as the newest library carries it; the others differ from it
// in a few flags.
constexpr perfil kGeracao2 = {
    .porta_jornal = true,
    .transferencia_jornal = true,
    .versao = forma_versao::geracao2,
    .consultas = forma_consultas::completas,
    .chave_documento = true,
    .chave_data_relogio = false,
    .troco_colunas = true,
    .cnf_por_opcao = false,
    .precondicoes_livres = true,
    .troco_livre = true,
    .nome_verao_livres = true,
    .grava_memoria_livre = false,
    .nomes_fpg = true,
    .cnf_negativo_sem_efeito = true,
    .corpo_xz_curto = true,
    .titulo_por_opcao = false,
    .seculo_90 = true,
    .bcd_inteiros = true,
    .jornal = forma_jornal::antigo,
    .especial_5 = true,
    .opcoes_serial = false,
};

constexpr perfil suremark() {
  perfil p = kGeracao2;
  p.chave_data_relogio = true;
  p.cnf_por_opcao = true;
  p.grava_memoria_livre = true;
  p.titulo_por_opcao = true;
  p.jornal = forma_jornal::novo;
  return p;
}

constexpr perfil sweda300() {
  perfil p = kGeracao2;
  p.consultas = forma_consultas::sem_texto_2;
  return p;
}

// The generation-1 libraries: the adapter is the port, 9930 is a document
// print, the version reply refreshes no key.
constexpr perfil geracao1() {
  perfil p = kGeracao2;
  p.porta_jornal = false;
  p.transferencia_jornal = false;
  p.versao = forma_versao::geracao1;
  p.consultas = forma_consultas::motor;
  p.chave_documento = false;
  p.seculo_90 = false;
  p.jornal = forma_jornal::nenhum;
  return p;
}

constexpr perfil escpos() {
  perfil p = geracao1();
  p.seculo_90 = true;
  return p;
}

constexpr perfil spool() {
  perfil p = geracao1();
  p.opcoes_serial = true;
  return p;
}

constexpr perfil perto() {
  perfil p = geracao1();
  p.versao = forma_versao::perto;
  p.troco_colunas = false;
  p.troco_livre = false;
  p.cnf_negativo_sem_efeito = false;
  p.bcd_inteiros = false;
  p.especial_5 = false;
  return p;
}

}  // namespace

constinit const perfil perfil_suremark = suremark();
constinit const perfil perfil_geracao2 = kGeracao2;
constinit const perfil perfil_sweda300 = sweda300();
constinit const perfil perfil_escpos = escpos();
constinit const perfil perfil_geracao1 = geracao1();
constinit const perfil perfil_spool = spool();
constinit const perfil perfil_perto = perto();

}  // namespace emul

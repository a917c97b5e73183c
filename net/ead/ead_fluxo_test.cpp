// The stream-fault rig (testing/fluxo) over the EAD signed copies: each write, sync and creation failing and the call killed at each write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fluxo.hpp"
#include "sign_teste.hpp"
#include "yrfd.h"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;

fluxo::Escritor assinada(const char* nome, std::function<int()> grava, bool chave_nova,
                         std::vector<int> falhas = {YRFD_ERR_CRIAR, YRFD_ERR_ESCRITA}) {
  fluxo::Escritor e = fluxo::substitui(nome, "d/saida.txt", std::move(grava), YRFD_OK, std::move(falhas));
  e.prepara = signteste::fontes_do_rig;
  if (chave_nova) e.mesmo = [](const std::string& t) { return signteste::sem_assinatura(t, "EAD"); };
  return e;
}

// An EAD signed copy replaces the caller's file only whole and synced, and
// its source is deleted only then. The batch answers 0 whatever its files
// gave: its answer here is whether the source is gone.
TEST(EadFluxo, SignedCopiesReplaceTheFileWholeOrLeaveIt) {
  const std::string chave = signteste::gera_chave("chave.pem");
  ::mkdir("d", 0777);
  yvtest::write_file("d/saida.txt", "what the caller had before|");
  const auto c = chave.c_str();
  constexpr int kAssina = YRFD_FLAG_CHAVE | YRFD_FLAG_ASSINATURA;
  fluxo::roda_tabela({
      {assinada("YRFD_000", [c] { return YRFD_000("fonte.bin", "d/saida.txt", kAssina, c); }, false),
       fluxo::substituicao(4)},
      {assinada("YRFD_000_line_alone",
                [c] { return YRFD_000("fonte.bin", "d/saida.txt", kAssina | YRFD_FLAG_SO_LINHA, c); }, false),
       fluxo::substituicao(1)},
      {assinada("YRFD_001", [c] { return YRFD_001("nomeada.bin", "d", YRFD_FLAG_CHAVE, c); }, false),
       fluxo::substituicao(4)},
      {assinada("YRFD_gera_assinatura", [] { return YRFD_gera_assinatura("fonte.bin", "d/saida.txt"); }, true),
       fluxo::substituicao(4)},
      {assinada("YRFD_processa_arquivo", [] { return YRFD_processa_arquivo("nomeada.bin", "d"); }, true),
       fluxo::substituicao(4)},
      {assinada(
           "YRFD_processa_path",
           [] { return YRFD_processa_path("fontes", "d", nullptr) == YRFD_OK && !fs::exists("fontes/RFD1.bin") ? 0 : 1; },
           true, {}),
       fluxo::substituicao(4)},
  });
}

}  // namespace

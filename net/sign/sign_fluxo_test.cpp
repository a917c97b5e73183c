// The stream-fault rig (testing/fluxo) over the signed copies and the digest file: each write, sync and creation failing and the call killed at each write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fluxo.hpp"
#include "sign_teste.hpp"
#include "yad.h"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kVelho = "what the caller had before|";

fluxo::Escritor assinada(const char* nome, const char* arquivo, std::function<int()> grava, bool chave_nova) {
  fluxo::Escritor e = fluxo::substitui(nome, arquivo, std::move(grava), YAD_OK, {YAD_ERR_ARQUIVO, YAD_ERR_ESCRITA});
  e.prepara = signteste::fontes_do_rig;
  if (chave_nova) e.mesmo = [](const std::string& t) { return signteste::sem_assinatura(t); };
  return e;
}

fluxo::Escritor lote() {
  fluxo::Escritor e = assinada(
      "YAD_001", "d/saida.txt",
      [] { return YAD_001("fontes", "d", nullptr) == YAD_OK && !fs::exists("fontes/RFD1.bin") ? 0 : 1; }, true);
  e.falhas.clear();
  return e;
}

// A signed copy replaces the caller's file only whole and synced, and its
// source is deleted only then: a failed write, a full disk or a failed sync
// leaves both as they were. The batch answers 0 whatever its files gave:
// its answer here is whether the source is gone.
TEST(SignFluxo, SignedCopiesReplaceTheFileWholeOrLeaveIt) {
  const std::string chave = signteste::gera_chave("chave.pem");
  ::mkdir("d", 0777);
  yvtest::write_file("d/saida.txt", kVelho);
  yvtest::write_file("d/md5.txt", kVelho);
  const auto c = chave.c_str();
  fluxo::roda_tabela({
      {assinada("YAD_005", "d/saida.txt", [c] { return YAD_005("fonte.bin", "d/saida.txt", YAD_FLAG_CHAVE, c, YAD_MD5); }, false),
       fluxo::substituicao(4)},
      {assinada("YAD_006", "d/saida.txt", [c] { return YAD_006("nomeada.bin", "d", YAD_FLAG_CHAVE, c, YAD_SHA1); }, false),
       fluxo::substituicao(4)},
      {assinada("YAD_003", "d/saida.txt", [] { return YAD_003("fonte.bin", "d/saida.txt"); }, true),
       fluxo::substituicao(4)},
      {assinada("YAD_010", "d/saida.txt", [] { return YAD_010("fonte.bin", "d/saida.txt"); }, true),
       fluxo::substituicao(4)},
      {assinada("YAD_002", "d/saida.txt", [] { return YAD_002("nomeada.bin", "d"); }, true), fluxo::substituicao(4)},
      {assinada("YAD_011", "d/saida.txt", [] { return YAD_011("nomeada.bin", "d"); }, true), fluxo::substituicao(4)},
      {lote(), fluxo::substituicao(4)},
      {assinada("YAD_008", "d/md5.txt", [] { return YAD_008("fonte.bin", "d/md5.txt"); }, false),
       fluxo::substituicao(1)},
  });
}

}  // namespace

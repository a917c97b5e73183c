// The SAT facade's settings through the settings rig: "YELSAT.CFG" read by
// YELSAT_p_inicializa on a fresh object, answered by the object it fills
// (whatever the wrapper's own start then gives), and the session counter of
// "SAT_SESSAO.CFG", read once per process (each run a process of its own),
// answered by the number before the one YELSAT_pega_nSessao gives out.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ajustes.hpp"
#include "yelsat.h"

// The random first number, fixed: 4240 % 999999 + 1, given out as 4242.
extern "C" __attribute__((visibility("default"))) ssize_t getrandom(void* buf, size_t n, unsigned int) {
  const std::uint32_t fixo = 4240;
  if (n != sizeof fixo) return -1;
  std::memcpy(buf, &fixo, n);
  return static_cast<ssize_t>(n);
}

namespace {

constexpr const char* kModelos[] = {"DIMEP",  "DIMEP2", "SWEDA",  "SWEDA_DUAL", "URANO",  "BEMATECH",
                                    "KRYPTUS", "GERTEC", "GERTEC2", "TANCA",     "ELGIN",  "ELGIN2",
                                    "NITERE", "EPSON",  "DARUMA", "SIMULADO"};

ajustes::Leitor configuracao() {
  ajustes::Leitor l;
  l.nome = "libyvsat (YELSAT.CFG)";
  ajustes::Chave codigo = ajustes::texto("CODIGO_ATIVACAO", 49);
  codigo.recusado = "(25205)";
  ajustes::Chave modelo = ajustes::escolha("MODELO_SAT", {std::begin(kModelos), std::end(kModelos)});
  modelo.recusado = "(25206)";
  l.chaves = {codigo,
              modelo,
              ajustes::texto("LAYOUTS", 29, false, true),
              ajustes::inteiro("NIVEL_LOG", INT32_MIN, INT32_MAX),
              ajustes::natural("OPCOES", 0, UINT32_MAX),
              ajustes::inteiro("MS_XX98", INT64_MIN, INT64_MAX),
              ajustes::inteiro("MS_RECARGA", INT64_MIN, INT64_MAX),
              ajustes::inteiro("MS_VAZIO", INT64_MIN, INT64_MAX),
              ajustes::inteiro("MS_SESSAO_DIVERGENTE", INT64_MIN, INT64_MAX),
              ajustes::inteiro("MS_CONSULTA", INT64_MIN, INT64_MAX)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::Ajustes cfg = a;
    const auto tem = [&a](const char* k) {
      for (const auto& kv : a)
        if (kv.first == k) return true;
      return false;
    };
    if (!tem("CODIGO_ATIVACAO")) cfg.emplace_back("CODIGO_ATIVACAO", "Ativa-4471");
    if (!tem("MODELO_SAT")) cfg.emplace_back("MODELO_SAT", "SIMULADO");
    ajustes::escreve("YELSAT.CFG", cfg);
    YELSAT_CONTEXTO* c = nullptr;
    std::map<std::string, std::string> r;
    if (YELSAT_p_cria(&c) != 0) return r;
    const int inicio = YELSAT_p_inicializa(c);
    const std::string falha = "(" + std::to_string(inicio) + ")";
    r["CODIGO_ATIVACAO"] = inicio == 25205 ? falha : c->codigo_ativacao;
    // The start stops at a code refused, before the model.
    if (inicio != 25205) r["MODELO_SAT"] = inicio == 25206 ? falha : YELSAT_p_pega_modelo_sat(c);
    r["LAYOUTS"] = c->layouts;
    r["NIVEL_LOG"] = std::to_string(c->nivel_log);
    r["OPCOES"] = std::to_string(c->opcoes);
    r["MS_XX98"] = std::to_string(c->ms_xx98);
    r["MS_RECARGA"] = std::to_string(c->ms_recarga);
    r["MS_VAZIO"] = std::to_string(c->ms_vazio);
    r["MS_SESSAO_DIVERGENTE"] = std::to_string(c->ms_sessao_divergente);
    r["MS_CONSULTA"] = std::to_string(c->ms_consulta);
    YELSAT_p_ptr_destroi(&c);
    return r;
  };
  return l;
}

ajustes::Leitor sessao() {
  ajustes::Leitor l;
  l.nome = "libyvsat (SAT_SESSAO.CFG)";
  l.chaves = {ajustes::natural("nSessao", 1, 999999)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("SAT_SESSAO.CFG", a);
    return ajustes::em_processo_proprio([] {
      const int n = YELSAT_pega_nSessao();
      return std::map<std::string, std::string>{{"nSessao", std::to_string(n == 1 ? 999999 : n - 1)}};
    });
  };
  return l;
}

TEST(YelsatAjustes, TheConfigurationIsReadWholeOrKeepsItsStart) {
  EXPECT_TRUE(ajustes::passa(configuracao(), 10, 118));
}

TEST(YelsatAjustes, TheSavedSessionIsReadWholeOrTheFirstIsRandom) { EXPECT_TRUE(ajustes::passa(sessao(), 1, 13)); }

}  // namespace

// Every typed number reader of a JSON member through the answer-mutation
// rig: a member that is not the amount, percentage or date it stands for
// answers 0 with the destination as it was, never another value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "json.h"
#include "mutacao.hpp"

namespace {

// The member "v" as a string holding the answer, or as a JSON number; the
// document is parsed as a peer's message is.
template <typename T, typename Le>
mutacao::Leitura leitura(std::string nome, std::string limpa, std::vector<mutacao::Campo> campos, bool literal,
                         Le le) {
  mutacao::Leitura l;
  l.nome = std::move(nome);
  l.respostas = {std::move(limpa)};
  l.campos = std::move(campos);
  T sentinela;
  std::memset(&sentinela, 0x5A, sizeof sentinela);
  l.intocada.assign(reinterpret_cast<const char*>(&sentinela), sizeof sentinela);
  l.le = [literal, le, sentinela](const std::vector<std::string>& r) {
    const std::string texto = literal ? "{\"v\":" + r[0] + "}" : "{\"v\":\"" + r[0] + "\"}";
    YJSON* o = YJSON_parse_string(texto.c_str());
    T v = sentinela;
    mutacao::Saida s;
    s.rc = o != nullptr ? le(o, "v", &v) : 0;
    s.dados.assign(reinterpret_cast<const char*>(&v), sizeof v);
    YJSON_destroi(o);
    return s;
  };
  l.rc_limpo = 1;  // these readers answer 1 when they wrote
  return l;
}

std::vector<mutacao::Leitura> tabela() {
  using mutacao::sinal;
  using mutacao::variavel;
  // A number in JSON has no fixed width ("1234.5" is 1234.50): the amount
  // is one field, mutated within itself.
  auto valor = [](const char* t) { return std::vector<mutacao::Campo>{variavel(sinal("valor", 0, std::strlen(t)))}; };
  std::vector<mutacao::Leitura> v;
  for (const bool literal : {false, true}) {
    const std::string forma = literal ? " (number)" : " (string)";
    v.push_back(leitura<FIXVAL>("YJSON_extraiu_fixval" + forma, "-1234.56", valor("-1234.56"), literal,
                                YJSON_extraiu_fixval));
    v.push_back(leitura<FIXVAL4>("YJSON_extraiu_fixval4" + forma, "98765.4321",
                                 valor("98765.4321"), literal,
                                 YJSON_extraiu_fixval4));
    v.push_back(leitura<PORC2>("YJSON_extraiu_porc2" + forma, "12.50", valor("12.50"), literal, YJSON_extraiu_porc2));
    v.push_back(leitura<PORC4>("YJSON_extraiu_porc4" + forma, "12.5000",
                               valor("12.5000"), literal,
                               YJSON_extraiu_porc4));
  }
  // Dates are texts of fixed fields; what follows the date is no field of it.
  v.push_back(leitura<DATAC>("YJSON_extraiu_data_DD_MM_AAAA", "28/02/2023",
                             {mutacao::data("data", 0, "DD/MM/AAAA")}, false, YJSON_extraiu_data_DD_MM_AAAA));
  v.push_back(leitura<DATAC>("YJSON_extraiu_data_AAAA_MM_DD", "2023-02-28",
                             {mutacao::data("data", 0, "AAAA-MM-DD")}, false, YJSON_extraiu_data_AAAA_MM_DD));
  v.push_back(leitura<DATAC>("YJSON_extraiu_data_DDMMAAAA", "28022023", {mutacao::data("data", 0, "DDMMAAAA")}, false,
                             YJSON_extraiu_data_DDMMAAAA));
  return v;
}

TEST(JsonMutacao, EveryNumberReaderReadsWholeOrNotAtAll) {
  const auto t = tabela();
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.leituras, 11);
  EXPECT_EQ(r.campos, 11);
  EXPECT_EQ(r.mutacoes, 84) << r.texto();
  const std::string falta = mutacao::cobertura_da_familia(
      YV_JSON_HEADER, "YJSON_extraiu_", mutacao::nomes(t),
      {{"YJSON_extraiu_string", "a text, taken as it stands"},
       {"YJSON_extraiu_base64_de_objeto", "bytes of a base64 text, which its decoder checks; no number"}});
  EXPECT_EQ(falta, "");
}

}  // namespace

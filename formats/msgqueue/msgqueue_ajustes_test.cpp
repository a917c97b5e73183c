// "YFILAMSG.CFG" through the settings rig, read by YFILAP_pega_de_cfg
// without defaults into a record that already holds parameters, and
// answered by the record's accessors: each key given over a file that
// holds all six. A port that is no port answers 25350, the record as far
// as it was read (the parameters it held before).
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "msgqueue.h"
#include "yvtest.hpp"

namespace {

const char* const kNomes[] = {"hostname", "port", "exchange", "routingkey", "usuario", "senha"};
const char* const kBase[] = {"servidor", "5000", "troca", "rota", "quem", "segredo"};

// A line holds 1023 characters: the key, "=" and the value.
std::size_t largura(const std::string& chave) { return 1023 - chave.size() - 1; }

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvmsgqueue";
  for (const char* k : kNomes) l.chaves.push_back(ajustes::texto(k, largura(k)));
  l.chaves[1] = ajustes::natural("port", 0, 65535);
  l.chaves[1].recusado = "(25350)";
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::Ajustes tudo;
    for (int i = 0; i < 6; ++i) tudo.emplace_back(kNomes[i], kBase[i]);
    tudo.insert(tudo.end(), a.begin(), a.end());
    ajustes::escreve("YFILAMSG.CFG", tudo);
    YFILAP* p = nullptr;
    EXPECT_EQ(YFILAP_cria(&p), YFILAMSG_OK);
    YFILAP_guarda_parametros(p, kBase[0], 5000, kBase[2], kBase[3], kBase[4], kBase[5]);
    const int lido = YFILAP_pega_de_cfg(p, nullptr, 0);
    const auto texto = [](const char* t) { return std::string(t != nullptr ? t : "(nenhum)"); };
    std::map<std::string, std::string> r{
        {"hostname", texto(YFILAP_pega_hostname(p))},     {"exchange", texto(YFILAP_pega_exchange(p))},
        {"routingkey", texto(YFILAP_pega_routingkey(p))}, {"usuario", texto(YFILAP_pega_usuario(p))},
        {"senha", texto(YFILAP_pega_senha(p))},
        {"port", lido == YFILAP_ERR_CFG_PORT ? "(25350)" : std::to_string(YFILAP_pega_port(p))}};
    if (lido != YFILAMSG_OK && lido != YFILAP_ERR_CFG_PORT) r["port"] = "(" + std::to_string(lido) + ")";
    YFILAP_destroi(&p);
    return r;
  };
  return l;
}

TEST(MsgqueueAjustes, TheBrokerParametersAreReadWhole) {
  EXPECT_TRUE(ajustes::passa(leitor(), 6, 5 * 5 + 12));
}

}  // namespace

// The store-server client's own settings through the settings rig: the two
// switches of "PIFPAF00.CFG", read at every stock-file and tender-report
// call and answered by the operation the substitute store server receives
// (the one with the store and the POS for a switch that is not 0). The
// per-operation files are the URL client's (its own table).
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "storesvc_teste.hpp"

namespace {

using storesvc_teste::ComServidor;
using storesvc_teste::json;

std::string resposta_paf(const std::string& op, const std::string& dentro) {
  return "{\"body\":" + json("<ns1:" + op + "Response>" + dentro + "</ns1:" + op + "Response>") + "}";
}

using StoresvcAjustes = ComServidor;

TEST_F(StoresvcAjustes, PifpafSwitchesAreReadWholeOrAbsent) {
  servidor.script("{\"geraArquivoDeEstoque\":" + resposta_paf("geraArquivoDeEstoque", "") +
                  ",\"gera2ArquivoDeEstoque\":" + resposta_paf("gera2ArquivoDeEstoque", "") +
                  ",\"geraRelatorioDeFinalizadoras\":" + resposta_paf("geraRelatorioDeFinalizadoras", "<path>p</path>") +
                  ",\"gera2RelatorioDeFinalizadoras\":" + resposta_paf("gera2RelatorioDeFinalizadoras", "<path>p</path>") +
                  "}");
  ajustes::Leitor l;
  l.nome = "libyvstoresvc PIFPAF00.CFG";
  // A switch: any long but 0 is on (answered 1).
  for (const char* nome : {"ESTOQUE_COM_LOJA", "FINALIZ_COM_LOJA"}) {
    ajustes::Chave c = ajustes::inteiro(nome, INT64_MIN, INT64_MAX);
    c.ajusta = [](int64_t v) { return v != 0 ? 1 : 0; };
    l.chaves.push_back(c);
  }
  for (const char* k : {"endereco", "path", "path_forcado", "ssl", "timeout", "conexao_timeout", "max_resposta",
                        "opcoes", "opcoes_or", "opcoes_and", "flags", "flags_or", "flags_and", "depurando",
                        "depurando_or", "depurando_and", "proxy", "autorizacao_proxy", "path_base"})
    l.fora[k] = "the URL client's, of the per-operation files (libyvhttpcli's table)";
  l.le = [this](const ajustes::Ajustes& a) {
    ajustes::escreve("PIFPAF00.CFG", a);
    std::map<std::string, std::string> r;
    EXPECT_EQ(PDVYMWS_gera_arquivo_estoque(3, 4, "p"), 0);
    r["ESTOQUE_COM_LOJA"] = ultima().header("SOAPAction") == "\"urn:Paf-Paf#gera2ArquivoDeEstoque\"" ? "1" : "0";
    char path[8];
    EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "010320", "010320", path, sizeof path), 0);
    r["FINALIZ_COM_LOJA"] =
        ultima().header("SOAPAction") == "\"urn:Paf-Paf#gera2RelatorioDeFinalizadoras\"" ? "1" : "0";
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 2 * 13));
}

}  // namespace

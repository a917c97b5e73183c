// The Epson driver's documents besides the fiscal coupon over the stand-in:
// withdrawals and supplies kept by the driver until the closing prints their
// sum, non-fiscal receipts, linked receipts from the recorded payments,
// management reports and the line buffer with its report fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "epson2_teste.hpp"

namespace {

using epson2_teste::Epson;

constexpr int kLinhasPendentes = 1548;
// s2 of the status read with the fiscal day open and no document.
const char* const kDiaAberto = "0000000010000000";

class EpsonDocumentos : public Epson {
 protected:
  int inicia(unsigned i) { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(i); }
  int registra(unsigned i, const char* v) { return f<int (*)(unsigned, const char*)>("ECFIF_registra_em_cnf")(i, v); }
  int linha(const char* t) { return f<int (*)(const char*)>("ECFIF_imprime_linha")(t); }
  std::string ultima(const std::string& nome) {
    std::vector<std::string> v = eps.chamadas(nome + "(");
    return v.empty() ? "" : v.back();
  }
  void guarda_pagamento(int k, uint32_t indice, const std::string& valor) {
    unsigned char* p = bloco() + kPagamentos + k * kTamPagamento;
    std::memcpy(p, &indice, 4);
    std::memcpy(p + 4, valor.c_str(), valor.size() + 1);
  }
};

TEST_F(EpsonDocumentos, WithdrawalPrintsTheSumOfItsRegistrations) {
  struct Caso {
    const char* casas;
    const char* valor;
  };
  for (const Caso& c : {Caso{"003002", "00000001500"}, Caso{"003003", "00000015000"}}) {
    SCOPED_TRACE(c.casas);
    // The decimals are read once per load.
    lib.reset();
    lib = std::make_unique<yvtest::Library>("libyvfpepson2.so.u64");
    eps.define("Obter_Casas_Decimais.saida", c.casas);
    eps.define("Obter_Estado_ImpressoraEX.saida2", kDiaAberto);
    modelo("TM-T88 FBIII");
    eps.limpa();
    ASSERT_EQ(inicia(1), 0);
    ASSERT_EQ(registra(1, "1000"), 0);
    ASSERT_EQ(registra(1, "500"), 0);
    EXPECT_EQ(total_pago(), 1500u);
    EXPECT_EQ(bloco()[kDocAberto], 2);
    // Nothing reaches the printer before the closing.
    EXPECT_EQ(eps.chamadas("NaoFiscal").size(), 0u);
    // A refused closing keeps the amount: the repeat prints the same again.
    eps.define("NaoFiscal_Sangria.erro", "0E14;0000");
    EXPECT_NE(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(total_pago(), 1500u);
    EXPECT_EQ(op("ECFIF_repete"), 0);
    std::vector<std::string> s = eps.chamadas("NaoFiscal_Sangria(");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], s[1]);
    EXPECT_EQ(s[1], "NaoFiscal_Sangria(\"" + std::string(c.valor) + "\"," + (c.casas[5] == '3' ? "3" : "2") + ")");
    EXPECT_EQ(total_pago(), 0u);
    EXPECT_EQ(bloco()[kDocAberto], 0);
  }
}

// A withdrawal's amount goes into the maker's field at the closing (11
// digits on the first generation, 13 on SCU, one fewer with 3 value
// decimals): a registration that would take the sum past it, or a value
// that is not digits, is refused and leaves the sum as it was; a closing
// with nothing registered prints no withdrawal of 0,00.
TEST_F(EpsonDocumentos, WithdrawalAmountThatDoesNotFitIsRefusedAtTheRegistration) {
  struct Caso {
    const char* modelo;
    const char* chave;     // where the printer tells its value decimals
    const char* casas;
    const char* cabe;      // the largest amount the field takes
    const char* chamada;   // the withdrawal's call
  };
  for (const Caso& c : {Caso{"TM-T88 FBIII", "Obter_Casas_Decimais.saida", "003002", "99999999999", "NaoFiscal_Sangria("},
                        Caso{"TM-T88 FBIII", "Obter_Casas_Decimais.saida", "003003", "9999999999", "NaoFiscal_Sangria("},
                        Caso{"TM-T900F", "SCU_Obter_Dados.15.12", "002", "9999999999999",
                             "SCU_NaoFiscal_Sangria_Fundo_TrocoEX("}}) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.casas);
    carrega("libyvfpepson2.so.u64");
    *f<int32_t*>("ECFIF_versao_firmware") = 0;  // the model is identified again
    eps.define(c.chave, c.casas);
    modelo(c.modelo);
    ASSERT_EQ(inicia(1), 0);
    const std::string demais = std::string(c.cabe) + "9";
    for (const char* v : {demais.c_str(), "12345678901234567890", "10,00", "1a"}) {
      SCOPED_TRACE(v);
      EXPECT_EQ(registra(1, v), 2);
      EXPECT_EQ(total_pago(), 0u);
    }
    // Nothing registered: cancelled, no amount printed.
    eps.limpa();
    EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(eps.chamadas(c.chamada).size(), 0u);
    EXPECT_EQ(bloco()[kDocAberto], 0);
    // The sum is what must fit: the second registration is refused whole.
    ASSERT_EQ(inicia(1), 0);
    ASSERT_EQ(registra(1, c.cabe), 0);
    EXPECT_EQ(registra(1, "1"), 2);
    eps.limpa();
    ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
    ASSERT_EQ(eps.chamadas(c.chamada).size(), 1u);
    const bool tres = std::string(c.casas) == "003003";  // the amount times 10
    EXPECT_NE(eps.chamadas(c.chamada)[0].find(std::string(c.cabe) + (tres ? "0" : "")), std::string::npos);
  }
}

// A withdrawal the printer refused is no document of the printer: its state
// (no document, or the withdrawal the driver keeps) neither makes it done
// nor gets it cancelled. The failure is answered and the repeat prints the
// same amount once.
TEST_F(EpsonDocumentos, RefusedWithdrawalIsAnsweredAndKeptForTheRepeat) {
  for (const char* s2 : {"0000000000000000", kDiaAberto}) {
    SCOPED_TRACE(s2);
    carrega("libyvfpepson2.so.u64");
    eps.define("Obter_Estado_ImpressoraEX.saida2", s2);
    modelo("TM-T88 FBIII");
    ASSERT_EQ(inicia(1), 0);
    ASSERT_EQ(registra(1, "1000"), 0);
    eps.limpa();
    eps.define("NaoFiscal_Sangria.erro", "0A01;0000");
    EXPECT_EQ(op("ECFIF_fim_cnf"), 1);
    EXPECT_EQ(total_pago(), 1000u);
    EXPECT_EQ(bloco()[kDocAberto], 2);
    EXPECT_EQ(eps.conta("Fiscal_Cancelar_Cupom") + eps.conta("NaoFiscal_Cancelar_Comprovante"), 0);
    EXPECT_EQ(op("ECFIF_repete"), 0);
    EXPECT_EQ(eps.chamadas("NaoFiscal_Sangria("),
              (std::vector<std::string>{"NaoFiscal_Sangria(\"00000001000\",2)", "NaoFiscal_Sangria(\"00000001000\",2)"}));
    EXPECT_EQ(bloco()[kDocAberto], 0);
    EXPECT_EQ(op("ECFIF_repete"), 0);
    EXPECT_EQ(eps.conta("NaoFiscal_Sangria"), 2);
  }
}

TEST_F(EpsonDocumentos, SupplyAndZeroWithdrawal) {
  eps.define("Obter_Estado_ImpressoraEX.saida2", kDiaAberto);
  modelo("TM-T88 FBIII");
  ASSERT_EQ(inicia(2), 0);
  ASSERT_EQ(registra(2, "700"), 0);
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(ultima("NaoFiscal_Fundo_Troco"), "NaoFiscal_Fundo_Troco(\"00000000700\",2)");

  // A registration that saved a zero value cancels the withdrawal.
  ASSERT_EQ(inicia(1), 0);
  EXPECT_EQ(registra(1, "0"), 2);
  eps.limpa();
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(eps.conta("NaoFiscal_Sangria"), 0);
  EXPECT_EQ(eps.conta("Fiscal_Cancelar_Cupom") + eps.conta("NaoFiscal_Cancelar_Comprovante"), 1);

  // A registration with no receipt open.
  EXPECT_EQ(registra(1, "100"), 1);
}

TEST_F(EpsonDocumentos, WithdrawalAndSupplyOnTheScuModels) {
  modelo("TM-T900F");
  struct Caso {
    unsigned indice;
    const char* tipo;
  };
  for (const Caso& c : {Caso{1, "2"}, Caso{2, "1"}}) {
    ASSERT_EQ(inicia(c.indice), 0);
    ASSERT_EQ(registra(c.indice, "250"), 0);
    ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(ultima("SCU_NaoFiscal_Sangria_Fundo_TrocoEX"),
              "SCU_NaoFiscal_Sangria_Fundo_TrocoEX(\"" + std::string(c.tipo) + "\",\"0000000000250\",\"\")");
  }
}

TEST_F(EpsonDocumentos, NonFiscalReceipt) {
  eps.define("Obter_Estado_ImpressoraEX.saida2", kDiaAberto);
  modelo("TM-T88 FBIII");
  ASSERT_EQ(inicia(5), 0);
  EXPECT_EQ(eps.conta("NaoFiscal_Abrir_Comprovante"), 1);
  EXPECT_NE(ultima("NaoFiscal_Abrir_Comprovante").find(",1)"), std::string::npos);
  EXPECT_EQ(bloco()[kDocAberto], 2);
  ASSERT_EQ(registra(5, "250"), 0);
  EXPECT_EQ(ultima("NaoFiscal_Vender_Item"), "NaoFiscal_Vender_Item(\"5\",\"00000000250\",2)");
  EXPECT_EQ(registra(21, "250"), 2);
  EXPECT_EQ(registra(5, "123456789012"), 2);
  ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(eps.conta("Fiscal_Imprimir_MensagemEX"), 1);
  EXPECT_EQ(ultima("NaoFiscal_Fechar_Comprovante"), "NaoFiscal_Fechar_Comprovante(1)");
  EXPECT_EQ(bloco()[kDocAberto], 0);

  // A refused closing that the printer carried out (no document open any
  // more) is taken as done.
  ASSERT_EQ(inicia(5), 0);
  eps.define("NaoFiscal_Fechar_Comprovante.erro", "0E14");
  eps.define("NaoFiscal_Fechar_Comprovante.perdida", "1");
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(bloco()[kDocAberto], 0);

  // With a fiscal coupon still open the closing closes the coupon.
  eps.define("NaoFiscal_Fechar_Comprovante.erro", "0000");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  eps.define("Obter_Estado_ImpressoraEX.saida2", "0000000010000001");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(eps.conta("Fiscal_Fechar_Cupom"), 1);
  EXPECT_EQ(eps.conta("NaoFiscal_Fechar_Comprovante"), 0);
}

TEST_F(EpsonDocumentos, NonFiscalReceiptOnTheScuModels) {
  modelo("TM-T900F");
  ASSERT_EQ(inicia(4), 0);
  EXPECT_EQ(eps.conta("SCU_NaoFiscal_Abrir_ComprovanteEX"), 1);
  ASSERT_EQ(registra(4, "99"), 0);
  EXPECT_EQ(ultima("SCU_NaoFiscal_Vender_ItemEX"), "SCU_NaoFiscal_Vender_ItemEX(\"4\",\"0000000000099\")");
  ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(ultima("SCU_NaoFiscal_Fechar_ComprovanteEX"), "SCU_NaoFiscal_Fechar_ComprovanteEX(\"1\",\"\")");
}

TEST_F(EpsonDocumentos, LinkedReceiptFromTheRecordedPayments) {
  modelo("TM-T88 FBIII");
  // None left: 1, and still marked open.
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 1);
  EXPECT_EQ(bloco()[kDocAberto], 4);
  // The newest refused: the one before is tried.
  guarda_pagamento(0, 3, "300");
  guarda_pagamento(1, 4, "500");
  bloco()[kNPagamentos] = 2;
  bloco()[kNPagamentosCupom] = 2;
  eps.define("NaoFiscal_Abrir_CCD.erro", "0E14;0000");
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 0);
  std::vector<std::string> v = eps.chamadas("NaoFiscal_Abrir_CCD(");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "NaoFiscal_Abrir_CCD(\"4\",\"500\",2,\"1\")");
  EXPECT_EQ(v[1], "NaoFiscal_Abrir_CCD(\"3\",\"300\",2,\"1\")");
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  EXPECT_EQ(bloco()[kNPagamentosCupom], 1);
  EXPECT_EQ(bloco()[kDocAberto], 4);
  ASSERT_EQ(linha("PAGO"), 0);
  ASSERT_EQ(op("ECFIF_fim_cnf_vinc"), 0);
  EXPECT_EQ(ultima("NaoFiscal_Imprimir_LinhaEX"), "NaoFiscal_Imprimir_LinhaEX(\"PAGO\\n\")");
  EXPECT_EQ(ultima("NaoFiscal_Fechar_CCD"), "NaoFiscal_Fechar_CCD(1)");
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(op("FPEPSON2_cnfcd_segunda_via"), 0);
  EXPECT_EQ(op("FPEPSON2_cnfcd_reimpressao"), 0);
  EXPECT_EQ(eps.conta("NaoFiscal_Nova_Via_CCD") + eps.conta("NaoFiscal_Reimprimir_CCD"), 2);
}

TEST_F(EpsonDocumentos, ReportTypes) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  EXPECT_EQ(ultima("NaoFiscal_Abrir_Relatorio_Gerencial"), "NaoFiscal_Abrir_Relatorio_Gerencial(\"1\")");
  EXPECT_EQ(bloco()[kDocAberto], 1);
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_EQ(ultima("NaoFiscal_Fechar_Relatorio_Gerencial"), "NaoFiscal_Fechar_Relatorio_Gerencial(1)");
  EXPECT_EQ(bloco()[kDocAberto], 0);
  // The file's type; refused as a bad argument, the default.
  yvtest::write_file("YRELATG.TMP", "7\n");
  eps.define("NaoFiscal_Abrir_Relatorio_Gerencial.erro", "0201;0000");
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  std::vector<std::string> v = eps.chamadas("NaoFiscal_Abrir_Relatorio_Gerencial(");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1], "NaoFiscal_Abrir_Relatorio_Gerencial(\"7\")");
  EXPECT_EQ(v[2], "NaoFiscal_Abrir_Relatorio_Gerencial(\"1\")");
  // An answer 1 is taken as open.
  eps.define("NaoFiscal_Abrir_Relatorio_Gerencial.erro", "0101");
  EXPECT_EQ(op("ECFIF_abre_relatorio"), 0);
  EXPECT_EQ(op("ECFIF_inicio_nao_icms"), 15);
}

TEST_F(EpsonDocumentos, LineBuffer) {
  modelo("TM-T88 FBIII");
  const std::string larga(48, 'L');
  ASSERT_EQ(linha(larga.c_str()), 0);
  ASSERT_EQ(linha((larga + "XYZ").c_str()), 0);
  ASSERT_EQ(linha(""), 0);
  ASSERT_EQ(linha(nullptr), 0);
  EXPECT_EQ(texto(kLinhasPendentes), larga + "\n" + larga + "\n \n \n");
  EXPECT_EQ(eps.conta("NaoFiscal_Imprimir_LinhaEX"), 0);

  // 700 bytes pending and a line of 70 characters: the buffer goes first.
  const std::string pendentes = std::string(699, 'p') + "\n";
  grava(kLinhasPendentes, pendentes);
  ASSERT_EQ(linha(std::string(70, 'n').c_str()), 0);
  ASSERT_EQ(eps.conta("NaoFiscal_Imprimir_LinhaEX"), 1);
  EXPECT_EQ(ultima("NaoFiscal_Imprimir_LinhaEX").size(), std::string("NaoFiscal_Imprimir_LinhaEX(\"\")").size() + 699 + 2);
  EXPECT_EQ(texto(kLinhasPendentes), std::string(48, 'n') + "\n");
}

TEST_F(EpsonDocumentos, RefusedLinesReopenTheReport) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  ASSERT_EQ(linha("A"), 0);
  eps.limpa();
  // Refused once for the report open: closed, reopened, sent again.
  eps.define("NaoFiscal_Imprimir_LinhaEX.erro", "0101;0000");
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  std::vector<std::string> esperado = {"NaoFiscal_Imprimir_LinhaEX(\"A\\n\")",
                                       "NaoFiscal_Fechar_Relatorio_Gerencial(1)",
                                       "NaoFiscal_Abrir_Relatorio_Gerencial(\"1\")",
                                       "NaoFiscal_Imprimir_LinhaEX(\"A\\n\")",
                                       "NaoFiscal_Fechar_Relatorio_Gerencial(1)"};
  EXPECT_EQ(eps.chamadas("NaoFiscal_"), esperado);
  EXPECT_EQ(texto(kLinhasPendentes), "");

  // Refused every time: answered 0 and the lines kept for the next print.
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  ASSERT_EQ(linha("B"), 0);
  eps.define("NaoFiscal_Imprimir_LinhaEX.erro", "0101");
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_expandido")("X"), 0);
  EXPECT_EQ(texto(kLinhasPendentes), "B\n");
  EXPECT_EQ(ultima("NaoFiscal_Imprimir_Linha"), "NaoFiscal_Imprimir_Linha(\"<AL><AA>X\")");
}

}  // namespace

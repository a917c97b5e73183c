// The Bematech driver's registers of the electronic fiscal file over the
// stand-in: every line byte for byte by model group, the refusals that
// leave no file, the identity read once per session and the edge values of
// the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"
#include "yvtest.hpp"

namespace {

using bematech2_teste::Bematech;

struct Sessao {
  void* area = nullptr;
  int32_t tamanho = 0;
};

std::string T(std::string t, std::size_t n) {
  t.resize(n, ' ');
  return t;
}

class Registros : public Bematech {
 protected:
  void TearDown() override {
    f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
    Bematech::TearDown();
  }
  int inicia() { return f<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&s, 0); }
  int gera(const char* registro, const char* arquivo = "reg.txt") {
    return f<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(&s, const_cast<char*>(registro),
                                                                        const_cast<char*>(arquivo), 0);
  }
  std::string arquivo(const char* nome = "reg.txt") {
    return std::filesystem::exists(nome) ? yvtest::read_file(nome) : std::string("(nenhum)");
  }
  // The printer's answers every register reads.
  void impressora(const char* modelo_) { responde_registros(modelo_); }
  std::string cabeca(const char* registro, const std::string& serie, const std::string& modelo) {
    return std::string(registro) + T(serie, 20) + " " + T(modelo, 20);
  }
  Sessao s;
};

TEST_F(Registros, LinesOfTheMfdModels) {
  impressora("MP4000FI");
  ASSERT_EQ(inicia(), 0);
  EXPECT_EQ(s.tamanho, 2705);
  const std::string serie = "BE0123456789", modelo_ = "MP-4000 TH FI", cnpj = "12345678000190";
  bema.define("SimboloMoeda.saida", " R$");
  bema.define("VersaoFirmwareMFD.saida", "010302");
  bema.define("NumeroSerieMemoriaMFD.saida", "MFD123");
  bema.define("ContadorFitaDetalheMFD.saida", "000007");
  bema.define("NumeroIntervencoes.saida", "0002");
  bema.define("NumeroCupom.saida", "000123");
  bema.define("NumeroOperacoesNaoFiscais.saida", "000045");
  bema.define("ContadorCupomFiscalMFD.saida", "000067");
  bema.define("ContadorRelatoriosGerenciaisMFD.saida", "000008");
  bema.define("GrandeTotal.saida", "000000000001234567");
  bema.define("DataHoraImpressora.saida", "251224|103000");
  struct Caso {
    const char* registro;
    std::string linha;
  };
  const Caso casos[] = {
      {"E06", cabeca("E06", serie, modelo_) + cnpj + "20091125" + "090807" + T("R", 4)},
      {"E07", cabeca("E07", serie, modelo_) + T("01.03.02", 10) + "20091125"},
      {"E08", cabeca("E08", serie, modelo_) + cnpj + T("MFD123", 20)},
      {"E10", cabeca("E10", serie, modelo_) + "000007" + T("", 8) + "000000000000" + cnpj},
      {"E11", cabeca("E11", serie, modelo_) + "000042" + "000002" + "000123" + "000045" + "000067" + "000000000000" +
                  "000008" + "000000" + "000007" + "000000000001234567" + "20241225" + "103000"},
  };
  const std::size_t larguras[] = {76, 62, 78, 84, 136};
  int i = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.registro);
    EXPECT_EQ(gera(c.registro), 0);
    EXPECT_EQ(arquivo(), c.linha + "\n");
    EXPECT_EQ(c.linha.size(), larguras[i++]);
  }
  // E17 and E18: one line per programmed entry, E18 closed by the change.
  auto total = [&](const char* registro, const std::string& nome) {
    return cabeca(registro, serie, modelo_) + "03" + "000042" + T(nome, 15) + std::string(13, '0') + "\n";
  };
  EXPECT_EQ(gera("E18"), 0);
  EXPECT_EQ(arquivo(), total("E18", "Dinheiro") + total("E18", "Cheque") + total("E18", "Cartao") + total("E18", "TROCO"));
  EXPECT_EQ(total("E18", "x").size(), 81u);
  bema.define("VerificaRecebimentoNaoFiscalMFD.saida",
              T("SANGRIA", 19) + std::string(15, '0') + T("  SUPRIMENTO", 19) + std::string(15, '0') +
                  T("FUNDO", 19) + "00000000001500");
  EXPECT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo(), total("E17", "SANGRIA") +
                           cabeca("E17", serie, modelo_) + "03" + "000042" + T("FUNDO", 15) + "0000000001500\n");
  // The identity was read once for the whole session.
  EXPECT_EQ(bema.conta("NumeroSerieMFD"), 1);
  EXPECT_EQ(bema.conta("NumeroReducoes"), 1);
}

TEST_F(Registros, RefusalsAndFiles) {
  impressora("MP4000FI");
  ASSERT_EQ(inicia(), 0);
  // An unknown type: 15 and the file of an earlier register as it was; a
  // second call keeps only its lines.
  yvtest::write_file("reg.txt", "velho\n");
  EXPECT_EQ(gera("E12"), 15);
  EXPECT_EQ(arquivo(), "velho\n");
  for (const char* t : {"E03", "E04", "E05", "E09", "e06", ""}) EXPECT_EQ(gera(t), 15) << t;
  EXPECT_EQ(arquivo(), "velho\n");
  ASSERT_EQ(gera("E07"), 0);
  ASSERT_EQ(gera("E07"), 0);
  const std::string duas = arquivo();
  EXPECT_EQ(std::count(duas.begin(), duas.end(), '\n'), 1);
  // No totaliser programmed: 0 and no file.
  bema.define("VerificaRecebimentoNaoFiscalMFD.saida", "");
  EXPECT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo(), "(nenhum)");
  // A file that cannot be written counts as not written.
  EXPECT_EQ(gera("E07", "sem/pasta.txt"), 15);
  // A failing read: 15, and the identity read again by the next register.
  bema.define("SimboloMoeda", "0");
  EXPECT_EQ(gera("E06"), 15);
  // By model group.
  for (const char* m : {"MP20FI", "MP4200FI"}) {
    SCOPED_TRACE(m);
    f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
    carrega();
    impressora(m);
    ASSERT_EQ(inicia(), 0);
    EXPECT_EQ(gera("E08"), 15);
    EXPECT_EQ(arquivo(), "(nenhum)");
  }
  EXPECT_EQ(gera("E10"), 0);
  const std::string e10 = arquivo();
  f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
  carrega();
  impressora("MP20FI");
  ASSERT_EQ(inicia(), 0);
  EXPECT_EQ(s.tamanho, 5293);
  EXPECT_EQ(gera("E10"), 15);
  EXPECT_EQ(arquivo(), e10);
  // No block (the session record without one): 15, nothing dereferenced.
  f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
  EXPECT_EQ(f<int (*)(void*, void*, void*, int)>("ECFIF_atocotepe_gera")(nullptr, const_cast<char*>("E07"),
                                                                         const_cast<char*>("reg.txt"), 0),
            15);
}

TEST_F(Registros, EdgeValuesOfTheOlderAndCv0909Models) {
  struct Caso {
    const char *modelo, *registro, *esperado;
  };
  impressora("MP20FI");
  bema.define("VersaoFirmware.saida", "0301");
  ASSERT_EQ(inicia(), 0);
  EXPECT_EQ(gera("E07"), 0);
  // A 15-character serial with 8 leading zeros: its last 7 and 13 blanks.
  EXPECT_EQ(arquivo(), "E07" + T("ABC1234", 20) + " " + T("MP-20 FI", 20) + T("03.01", 10) + "20011125\n");
  EXPECT_EQ(gera("E06"), 0);
  EXPECT_NE(arquivo().find("98765432000110"), std::string::npos);
  EXPECT_EQ(gera("E18"), 0);
  EXPECT_NE(arquivo().find("TROCO"), std::string::npos);
  // CV0909: the 9-digit COO keeps its last 6; CRZ and user edge values.
  f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
  carrega();
  impressora("MP4200FI");
  bema.define("NumeroCupomCV0909.saida", "000000042");
  bema.define("NumeroReducoes.saida", "0000");
  bema.define("NumeroSubstituicoesProprietario.saida", "0000");
  bema.define("DataHoraImpressora.saida", "010224|235959");
  ASSERT_EQ(inicia(), 0);
  EXPECT_EQ(s.tamanho, 1748);
  EXPECT_EQ(gera("E11"), 0);
  const std::string l = arquivo();
  ASSERT_EQ(l.size(), 137u);
  const std::size_t c = 44;
  EXPECT_EQ(l.substr(c, 6), "000001");
  EXPECT_EQ(l.substr(c + 12, 6), "000042");
  EXPECT_EQ(l.substr(l.size() - 15, 14), "20240201235959");
  EXPECT_EQ(gera("E18"), 0);
  const std::string e18 = arquivo();
  EXPECT_EQ(e18.substr(44, 8), "00000001");
  EXPECT_NE(e18.find(T("TROCO", 15) + std::string(13, '0') + "\n"), std::string::npos);
}

// A counter, total, date, version or count the library answers short, with
// other characters or past its field is no number of the register: 15 and
// no line, where the line held its first or last digits, zeros or blanks.
// At the field's limit the line is written.
TEST_F(Registros, AnswersThatDoNotFitRefuseTheLine) {
  struct Caso {
    const char* modelo;
    const char* registro;
    const char* chave;
    std::string valor;
    int resultado;
    std::string campo;  // the written field, found in the line
  };
  const std::string nf = T("SANGRIA", 19) + std::string(15, '0') + T("FUNDO", 19);
  const Caso casos[] = {
      {"MP4000FI", "E11", "NumeroCupom.saida", "1234567", 15, ""},
      {"MP4000FI", "E11", "NumeroCupom.saida", "0000999999", 0, "999999"},
      {"MP4000FI", "E11", "NumeroCupom.saida", "12A4", 15, ""},
      {"MP4000FI", "E11", "NumeroCupom.saida", "", 15, ""},
      // Blanks only are an answer without its counter, not a zero one.
      {"MP4000FI", "E11", "NumeroCupom.saida", "      ", 15, ""},
      {"MP4000FI", "E11", "GrandeTotal.saida", "  ", 15, ""},
      {"MP4200FI", "E11", "NumeroCupomCV0909.saida", "001234567", 15, ""},
      {"MP4200FI", "E11", "NumeroCupomCV0909.saida", "000999999", 0, "999999"},
      {"MP4000FI", "E11", "GrandeTotal.saida", "1" + std::string(18, '0'), 15, ""},
      {"MP4000FI", "E11", "GrandeTotal.saida", std::string(18, '9'), 0, std::string(18, '9')},
      {"MP4000FI", "E11", "DataHoraImpressora.saida", "2512|103000", 15, ""},
      {"MP4000FI", "E11", "DataHoraImpressora.saida", "251224|1030", 15, ""},
      {"MP4000FI", "E11", "DataHoraImpressora.saida", "311299|235959", 0, "20991231235959"},
      {"MP4000FI", "E07", "NumeroReducoes.saida", "12X4", 15, ""},
      {"MP4000FI", "E07", "NumeroReducoes.saida", "", 15, ""},
      {"MP4000FI", "E11", "NumeroReducoes.saida", "999998", 0, "999999"},
      {"MP4000FI", "E07", "NumeroSubstituicoesProprietario.saida", "0123", 15, ""},
      {"MP4000FI", "E18", "NumeroSubstituicoesProprietario.saida", "0099", 0, "99000042"},
      {"MP4000FI", "E07", "VersaoFirmwareMFD.saida", "0103", 15, ""},
      {"MP4000FI", "E07", "VersaoFirmwareMFD.saida", "0103021", 15, ""},
      {"MP20FI", "E07", "VersaoFirmware.saida", "03O1", 15, ""},
      {"MP4000FI", "E10", "ContadorFitaDetalheMFD.saida", "1234567", 15, ""},
      {"MP4000FI", "E17", "VerificaRecebimentoNaoFiscalMFD.saida", nf + "1500", 15, ""},
      {"MP4000FI", "E17", "VerificaRecebimentoNaoFiscalMFD.saida", nf + "99999999999999", 15, ""},
      {"MP4000FI", "E17", "VerificaRecebimentoNaoFiscalMFD.saida", nf + "09999999999999", 0, "9999999999999"},
      {"MP4200FI", "E17", "VerificaRecebimentoNaoFiscalCV0909.saida", "x,12345678901234", 15, ""},
      {"MP4200FI", "E17", "VerificaRecebimentoNaoFiscalCV0909.saida", "x,9999999999999", 0, "9999999999999"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.registro + " " + c.chave + "=\"" + c.valor + "\"");
    f<int (*)(void*)>("ECFIF_atocotepe_termina")(&s);
    carrega();
    impressora(c.modelo);
    bema.define(c.chave, c.valor);
    std::filesystem::remove("reg.txt");
    ASSERT_EQ(inicia(), 0);
    EXPECT_EQ(gera(c.registro), c.resultado);
    const std::string a = arquivo();
    if (c.resultado != 0) {
      // Nothing of the register, not even the lines before the refused one.
      EXPECT_EQ(a, "(nenhum)");
    } else {
      EXPECT_NE(a.find(c.campo), std::string::npos) << a;
    }
  }
}

// A session begun before the model was known is laid out again for the
// model's group.
TEST_F(Registros, BlockOfAnotherGroupLaidOutAgain) {
  impressora("MP4000FI");
  ASSERT_EQ(inicia(), 0);
  s.tamanho = 1;  // as a block of another group would be
  EXPECT_EQ(gera("E07"), 0);
  EXPECT_EQ(s.tamanho, 2705);
}

}  // namespace

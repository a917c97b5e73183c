// The Bematech driver loaded by file name over the stand-in of the maker's
// library: exported data, options, the connection and model probe, the
// mapping of the maker's answers, the day opening, the version, the periodic
// check, the application identification and the repetition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpshared.h"

// The program's own body of a name the driver also defines: the driver's calls
// to it must still run the driver's body.
int g_fim_do_programa = 0;
extern "C" void ECFIF_fim_protocolo(void) { ++g_fim_do_programa; }

namespace {

using bematech2_teste::Bematech;

constexpr int kDocAberto = 3965, kEstadoDia = 3966;

TEST_F(Bematech, DataAndDescriptor) {
  ECFIF_nvmem_desc* d = f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(d->tamanho, 3967);
  EXPECT_EQ(d->id, 2);
  EXPECT_EQ(d->flags, 0);
  EXPECT_EQ(*f<int32_t* (*)()>("ECFIF_aponta_maxtam_resposta")(), 512);
  EXPECT_STREQ(f<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFIF 1.1.6");
  EXPECT_NE(*f<char** (*)()>("ECFIF_aponta_buffer_protocolo")(), nullptr);
  EXPECT_EQ(*f<int32_t* (*)()>("FPBEMATECH2_aponta_tipo_relger")(), 1);
  EXPECT_EQ(*f<int32_t* (*)()>("FPBEMATECH2_aponta_colunas_ecf")(), 0);
  EXPECT_STREQ(f<char* (*)()>("FPBEMATECH2_aponta_unidade_do_item")(), "UN");

  // A change sets bit 0; nothing of the driver clears it.
  EXPECT_EQ(f<int (*)(int, const char*)>("ECFIF_identifica_consumidor")(2, "MARIA"), 0);
  EXPECT_EQ(d->flags & 1, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(bloco()) + 3314, "MARIA");
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  f<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_EQ(d->flags & 1, 1);
}

TEST_F(Bematech, Options) {
  auto shared = f<int (*)(const char*)>("FPSHARED_tratou_argumento");
  EXPECT_EQ(opcao("ecfbematech_papel=1"), 1);
  EXPECT_EQ(opcao("ECFBEMATECH_PAPELX"), 1);
  EXPECT_EQ(opcao("ECFBEMATECH_nada"), 1);
  EXPECT_EQ(opcao("ECF_VELOC=9600"), shared("ECF_VELOC=9600"));
  EXPECT_EQ(opcao("ECF_VELOC=9600"), 1);
  EXPECT_EQ(opcao("OUTRA=1"), 0);
  EXPECT_EQ(opcao(nullptr), 0);

  // Paper mode 1 refuses on low paper; PAPELX left it so.
  modelo("MP4000FI");
  bema.define("VerificaEstadoImpressora.saida", "6|0x40|0");
  EXPECT_EQ(op("ECFIF_verifica"), 11);
}

// Mode 0 only warns on low paper and goes on.
TEST_F(Bematech, LowPaperWarns) {
  static std::vector<std::string> avisos;
  *f<ECFIF_pfunc_aviso_t* (*)()>("ECFIF_aponta_pfunc_aviso")() = [](int motivo, const char* texto) {
    avisos.push_back(std::to_string(motivo) + (texto != nullptr ? texto : ""));
    return 0;
  };
  modelo("MP4000FI");
  bema.define("VerificaEstadoImpressora.saida", "6|0x40|0");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(avisos, std::vector<std::string>({"3Pouco papel"}));
  bema.define("VerificaEstadoImpressora.saida", "6|0|0");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(avisos.back(), "0");
}

// The first operation opens the port, probes the model and, on the MFD
// families, asks for the extended status; later ones reuse the connection.
TEST_F(Bematech, FirstOperationOpensAndProbes) {
  modelo("MP4000FI");
  bema.define("DataMovimento.saida", "000000");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  std::vector<std::string> c = bema.chamadas();
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], "AbrePortaSerial()");
  EXPECT_EQ(c[1], "ModeloImpressora()");
  EXPECT_EQ(c[2], "HabilitaDesabilitaRetornoEstendidoMFD(\"1\")");
  EXPECT_EQ(*f<int32_t* (*)()>("FPBEMATECH2_aponta_colunas_ecf")(), 48);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(bema.conta("AbrePortaSerial"), 1);
  // The older families use the plain status and no extended status.
  f<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_EQ(bema.conta("FechaPortaSerial"), 1);
  modelo("46793B4FI");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(bema.conta("AbrePortaSerial"), 2);
  EXPECT_EQ(bema.conta("HabilitaDesabilitaRetornoEstendidoMFD"), 1);
  EXPECT_EQ(*f<int32_t* (*)()>("FPBEMATECH2_aponta_colunas_ecf")(), 38);
  EXPECT_EQ(g_fim_do_programa, 0);
}

// A model the table does not know fails with 39, closes the port, and the
// next operation probes again.
TEST_F(Bematech, UnknownModel) {
  modelo("MP2100TH");
  EXPECT_EQ(op("ECFIF_versao"), 39);
  EXPECT_EQ(bema.conta("FechaPortaSerial"), 1);
  modelo("MP2100FI");
  EXPECT_EQ(op("ECFIF_versao"), 0);
  EXPECT_EQ(bema.conta("AbrePortaSerial"), 2);
  EXPECT_EQ(bema.conta("ModeloImpressora"), 3);  // two probes and the version's own
}

TEST_F(Bematech, PortNotOpened) {
  bema.define("AbrePortaSerial", "0");
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_verifica"), 40);
  EXPECT_EQ(bema.conta("ModeloImpressora"), 0);
}

// A function left out of the library: a binding code, and later calls fail
// on that function without looking it up again.
TEST_F(Bematech, FunctionLeftOut) {
  bema.define("ModeloImpressora.omite", "1");
  EXPECT_EQ(op("ECFIF_versao"), 20920);
  EXPECT_EQ(op("ECFIF_versao"), 20917);
  EXPECT_EQ(bema.conta("FechaPortaSerial"), 2);
  EXPECT_NE(log().find("pega_funcao(,,175,BFI1,libbemafiscal.so.7,99,Bematech_FI_ModeloImpressora)=20920."),
            std::string::npos);
}

// Without the extended status function the connection opens all the same.
TEST_F(Bematech, ExtendedStatusNotAskedWhenLeftOut) {
  bema.define("HabilitaDesabilitaRetornoEstendidoMFD.omite", "1");
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(bema.conta("HabilitaDesabilitaRetornoEstendidoMFD"), 0);
}

// One case of the mapping, through the firmware read of ECFIF_versao: the
// maker's value, what the status read answers and the status it reports.
struct Mapeamento {
  const char* modelo;
  const char* valor;    // VersaoFirmware*'s return value
  const char* leitura;  // the status readers' own results, in order
  const char* status;   // ack|st1|st2|extended after the firmware call
  int esperado;
  bool derruba;  // the connection dropped (closed, 5 s)
};

void PrintTo(const Mapeamento& m, std::ostream* os) {
  *os << m.modelo << " " << m.valor << " " << m.leitura << " " << m.status;
}

class Mapeia : public Bematech, public ::testing::WithParamInterface<Mapeamento> {};

TEST_P(Mapeia, MakersAnswerToInterfaceCode) {
  const Mapeamento& m = GetParam();
  bool antiga = std::strcmp(m.modelo, "MP20FI") == 0;
  modelo(m.modelo);
  const char* firmware = antiga ? "VersaoFirmware" : "VersaoFirmwareMFD";
  bema.define(firmware, m.valor);
  bema.define(std::string(firmware) + ".saida", antiga ? "0310" : "010203");
  bema.define(std::string(firmware) + ".status", m.status);
  bema.define(antiga ? "RetornoImpressora" : "RetornoImpressoraMFD", m.leitura);
  EXPECT_EQ(op("ECFIF_versao"), m.esperado);
  EXPECT_EQ(*f<int32_t* (*)()>("FPBEMATECH2_aponta_ultima_falha")(), m.esperado);
  EXPECT_EQ(bema.conta("FechaPortaSerial"), m.derruba ? 1 : 0);
  EXPECT_EQ(relogio.elapsed_us() >= 5000000, m.derruba);
  EXPECT_EQ(g_fim_do_programa, 0);
  // A dropped connection is opened again by the next operation.
  bema.define(firmware, "1");
  bema.define(std::string(firmware) + ".status", "6|0|0|0");
  bema.define(antiga ? "RetornoImpressora" : "RetornoImpressoraMFD", "1");
  EXPECT_EQ(op("ECFIF_versao"), 0);
  EXPECT_EQ(bema.conta("AbrePortaSerial"), m.derruba ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Mapeia,
    ::testing::Values(
        // The MFD families read the status after every call; the first read
        // follows the model query of the version.
        Mapeamento{"MP4000FI", "1", "1", "6|0|0|0", 0, false},
        Mapeamento{"MP4000FI", "1", "1", "6|0|0|13", 39, false},
        Mapeamento{"MP4000FI", "1", "1", "6|0|0|999", 0, false},    // unknown: the return value
        Mapeamento{"MP4000FI", "-27", "1", "6|0|0|999", 1, false},
        Mapeamento{"MP4000FI", "-5", "1", "6|0|0|999", 40, true},
        Mapeamento{"MP4000FI", "7", "1", "6|0x20|0|999", 18, false},  // then the status bits
        Mapeamento{"MP4000FI", "7", "1", "6|0|0|999", 1177, false},
        Mapeamento{"MP4000FI", "1", "1", "21|0|0|0", 36, false},
        Mapeamento{"MP4000FI", "1", "1", "5|0|0|0", 43, true},
        Mapeamento{"MP4000FI", "0", "1", "6|0|0|0", 41, true},
        Mapeamento{"MP4000FI", "1", "1|0", "6|0|0|0", 40, true},
        Mapeamento{"MP4000FI", "1", "1|-8", "6|0|0|0", 42, false},
        Mapeamento{"MP4000FI", "1", "1|3", "6|0|0|0", 34, false},
        // The older families read it only after a failure.
        Mapeamento{"MP20FI", "1", "0", "6|0|0|0", 0, false},
        Mapeamento{"MP20FI", "0", "1", "6|0x80|0|0", 11, false},
        Mapeamento{"MP20FI", "0", "1", "6|0|0x40|0", 5, false},
        Mapeamento{"MP20FI", "0", "1", "6|0|0|0", 40, true},
        Mapeamento{"MP20FI", "-4", "1", "6|0|0|0", 2, false},
        Mapeamento{"MP20FI", "2", "1", "6|0|0|0", 1177, false},
        Mapeamento{"MP20FI", "0", "0", "6|0|0|0", 40, true},
        Mapeamento{"MP20FI", "0", "-8", "6|0|0|0", 42, false}));

// The day opening writes the COO-initial file when it is missing: the COO
// plus 1, without leading zeros or line end.
TEST_F(Bematech, OpeningWritesTheCooInitialFile) {
  modelo("MP4000FI");
  bema.define("NumeroCupom.saida", "000041");
  bloco()[kDocAberto] = 8;
  bloco()[kEstadoDia] = 32;
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "42");
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  EXPECT_EQ(bema.conta("AberturaDoDia"), 0);
  bema.define("NumeroCupom.saida", "000100");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "42");
  EXPECT_EQ(bema.conta("NumeroCupom"), 1);
}

TEST_F(Bematech, Cv0909ModelsReadNineDigitCoo) {
  modelo("MP4200FI");
  bema.define("NumeroCupomCV0909.saida", "000000999");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "1000");
}

// With EMITE_RELAT_TIPO_60_MESTRE the MFD models open the day with the
// maker's day opening: the comma and two zeros, an empty form.
TEST_F(Bematech, DayOpeningCall) {
  EXPECT_EQ(opcao("ECFBEMATECH_EMITE_RELAT_TIPO_60_MESTRE"), 1);
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(bema.conta("AberturaDoDia"), 1);
  EXPECT_NE(bema.texto().find("AberturaDoDia(\",00\",\"\")"), std::string::npos) << bema.texto();
}

// The older and CV0909 families never call it.
TEST_F(Bematech, DayOpeningCallOnlyOnMfdFamilies) {
  EXPECT_EQ(opcao("ecfbematech_emite_relat_tipo_60_mestre"), 1);
  modelo("MP4200FIII");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(bema.conta("AberturaDoDia"), 0);
}

// A failed opening keeps the block as it was and can be run again.
TEST_F(Bematech, FailedOpeningIsRepeated) {
  EXPECT_EQ(opcao("ECFBEMATECH_EMITE_RELAT_TIPO_60_MESTRE"), 1);
  modelo("MP4000FI");
  bema.define("AberturaDoDia", "-2");
  bema.define("AberturaDoDia.status", "6|0|0|999");
  bloco()[kDocAberto] = 8;
  bloco()[kEstadoDia] = 32;
  EXPECT_EQ(op("ECFIF_abre"), 2);
  EXPECT_EQ(bloco()[kDocAberto], 8);
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  bema.define("AberturaDoDia", "1");
  bema.define("AberturaDoDia.status", "6|0|0|0");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bema.conta("AberturaDoDia"), 2);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  // Nothing left to repeat.
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bema.conta("AberturaDoDia"), 2);
}

TEST_F(Bematech, FailedOpeningWithReportIsRepeated) {
  modelo("MP4000FI");
  bema.define("AbrePortaSerial", "0|0|1");  // for the COO-initial file, then for the opening
  EXPECT_EQ(op("ECFIF_abre_com_relat"), 40);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
}

// The repetition code does not survive a restart of the POS.
TEST_F(Bematech, NothingToRepeatAfterARestart) {
  bema.define("AbrePortaSerial", "0");
  EXPECT_EQ(op("ECFIF_abre"), 40);
  carrega();
  bema.limpa();
  bema.define("AbrePortaSerial", "1");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bema.texto(), "");
}

// The 24 bytes of the version answer, built once; the firmware as BCD.
TEST_F(Bematech, VersionAnswer) {
  struct Caso {
    const char* modelo;
    const char* funcao;
    const char* firmware;
    int32_t bcd;
    std::vector<int> bytes;
  };
  const Caso casos[] = {
      {"MP4000FI", "VersaoFirmwareMFD", "010203", 0x0103,
       {0x01, 0x03, 'Q', 48, 5, 1, '-', 2, 0, 0, 1, 0, 0, 4, 1, 30, 20, 1, 0, 0, 12, 4, 0, 0}},
      {"MP20FI", "VersaoFirmware", "0312", 0x0312,
       {0x03, 0x12, 'Q', 48, 6, 1, '-', 2, 2, 0, 1, 0, 0, 4, 1, '2', '2', 1, 1, 47, 12, 4, 0, 0}},
      {"MP4200FIII", "VersaoFirmwareCV0909", "019876", 0x0176,
       {0x01, 0x76, 'Q', 48, 5, 1, '-', 2, 0, 0, 1, 0, 0, 4, 1, 30, 20, 1, 0, 0, 12, 4, 0, 0}},
      {"MP6000FI", "VersaoFirmwareMFD", "010000", 0x0100,
       {0x01, 0x00, 'Q', 48, 5, 1, '-', 2, 3, 0, 1, 0, 0, 4, 1, 30, 20, 1, 1, 47, 12, 4, 1, 0}},
  };
  auto* firmware = f<int32_t* (*)()>("ECFIF_aponta_versao_firmware")();
  auto* retornado = f<unsigned char*>("ECFIF_retornado");
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    f<void (*)()>("ECFIF_fim_protocolo")();
    *firmware = 0;
    modelo(c.modelo);
    bema.define(std::string(c.funcao) + ".saida", c.firmware);
    ASSERT_EQ(op("ECFIF_versao"), 0);
    EXPECT_EQ(*firmware, c.bcd);
    ASSERT_EQ(*tam, 24);
    EXPECT_EQ(std::vector<int>(retornado, retornado + 24), c.bytes);
  }
}

// A second call asks the printer nothing, but gives the same bytes back even
// when another reader used the buffer since.
TEST_F(Bematech, VersionReadOnce) {
  modelo("MP4000FI");
  bema.define("VersaoFirmwareMFD.saida", "010203");
  ASSERT_EQ(op("ECFIF_versao"), 0);
  auto* retornado = f<unsigned char*>("ECFIF_retornado");
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  std::vector<unsigned char> antes(retornado, retornado + 24);
  bema.limpa();
  std::memset(retornado, 'x', 30);
  *tam = 30;
  EXPECT_EQ(op("ECFIF_versao"), 0);
  EXPECT_EQ(op("ECFIF_apenas_versao"), 0);
  EXPECT_EQ(bema.texto(), "");
  EXPECT_EQ(*tam, 24);
  EXPECT_EQ(std::vector<unsigned char>(retornado, retornado + 24), antes);
}

TEST_F(Bematech, FailedVersionIsRepeated) {
  modelo("MP4000FI");
  bema.define("ModeloImpressora", "1|0|1");  // the version's own model query fails once
  EXPECT_EQ(op("ECFIF_apenas_versao"), 39);
  bema.define("VersaoFirmwareMFD", "0");
  EXPECT_EQ(op("ECFIF_repete"), 41);  // run again, now the firmware read fails
  bema.define("VersaoFirmwareMFD", "1");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bema.conta("VersaoFirmwareMFD"), 2);
}

// The periodic check: day closed, no movement, same dates, Z pending.
TEST_F(Bematech, PeriodicCheck) {
  struct Caso {
    const char* modelo;
    const char* flags;
    const char* movimento;
    const char* data_hora;
    const char* pendente;
    int esperado;
    int consultas_z;
  };
  const Caso casos[] = {
      {"MP4000FI", "8", "010124", "020124|101010", "1", 18, 0},
      {"MP4000FI", "0", "000000", "020124|101010", "1", 0, 0},
      {"MP4000FI", "0", "020124", "020124|101010", "1", 0, 0},
      {"MP4000FI", "0", "010124", "020124|101010", "1", 16, 1},
      {"MP4000FI", "0", "010124", "020124|101010", "0", 0, 1},
      {"MP20FI", "0", "010124", "020124|101010", "0", 16, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.movimento + " " + c.pendente);
    f<void (*)()>("ECFIF_fim_protocolo")();
    bema.limpa();
    modelo(c.modelo);
    bema.define("FlagsFiscais.saida", c.flags);
    bema.define("DataMovimento.saida", c.movimento);
    bema.define("DataHoraImpressora.saida", c.data_hora);
    bema.define("VerificaZPendente.saida", c.pendente);
    EXPECT_EQ(op("ECFIF_verifica"), c.esperado);
    EXPECT_EQ(bema.conta("VerificaZPendente"), c.consultas_z);
  }
}

// The paper check: out of paper is refused after three tries in each of the
// three passes; the paper-sensor errors of the MFD models are tolerated.
TEST_F(Bematech, PaperCheck) {
  modelo("MP4000FI");
  bema.define("VerificaEstadoImpressora.saida", "6|0x80|0");
  EXPECT_EQ(op("ECFIF_verifica"), 11);
  EXPECT_EQ(bema.conta("VerificaEstadoImpressora"), 9);
  bema.define("VerificaEstadoImpressora.saida", "6|0x10|0");
  EXPECT_EQ(op("ECFIF_verifica"), 12);
  bema.define("VerificaEstadoImpressora", "2");
  bema.define("VerificaEstadoImpressora.status", "6|0|0|7");
  bema.define("VerificaEstadoImpressora.saida", "6|0|0");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_NE(log().find("verifica_sensor_papel()=1, tratado como OK."), std::string::npos);
}

// Family 9 programs the identification once; family 6 has no such function
// and answers 0 without ever trying again.
TEST_F(Bematech, ApplicationIdentification) {
  auto id = f<int (*)(const char*)>("ECFIF_id_aplicacao");
  modelo("MP4000FI");
  EXPECT_EQ(id(nullptr), 2);
  bema.define("ProgramaIdAplicativoMFD", "0|1");
  EXPECT_EQ(id("PDV YV"), 41);
  EXPECT_EQ(id(std::string(100, 'A').c_str()), 0);
  EXPECT_EQ(id("OUTRO"), 0);
  EXPECT_EQ(bema.conta("ProgramaIdAplicativoMFD"), 2);
  EXPECT_NE(bema.texto().find("ProgramaIdAplicativoMFD(\"" + std::string(84, 'A') + "\")"), std::string::npos);
}

TEST_F(Bematech, ApplicationIdentificationWithoutTheFunction) {
  auto id = f<int (*)(const char*)>("ECFIF_id_aplicacao");
  modelo("MP2000FI");
  EXPECT_EQ(id("PDV"), 0);
  bema.limpa();
  EXPECT_EQ(id("PDV"), 0);
  EXPECT_EQ(bema.texto(), "");
  EXPECT_NE(log().find("id_aplicacao()=15, tratado como OK."), std::string::npos);
}

TEST_F(Bematech, ApplicationIdentificationOnCv0909) {
  auto id = f<int (*)(const char*)>("ECFIF_id_aplicacao");
  modelo("MP4200FI");
  EXPECT_EQ(id(""), 0);
  EXPECT_NE(bema.texto().find("ProgramaIdAplicativoCV0909(\" \")"), std::string::npos);
}

// The POS's own program links the shared library first: its fallbacks sit in
// the global scope, yet the driver's bodies answer.
TEST_F(Bematech, DriverBodiesWinOverTheFallbacks) {
  EXPECT_EQ(ECFIF_tratou_argumento("ECFBEMATECH_PAPEL=1"), 0);  // the shared library's fallback
  EXPECT_EQ(opcao("ECFBEMATECH_PAPEL=1"), 1);
  EXPECT_STREQ(ECFIF_versao_da_biblioteca(), "ECFIF ?");
  EXPECT_STREQ(f<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFIF 1.1.6");
}

}  // namespace

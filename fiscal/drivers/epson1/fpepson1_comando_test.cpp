// The command layer against the simulated printer: decoding of the answers
// into the reply buffer, the return-code mapping, the LMFC treatment, the
// envelope, ECFIF_repete and the end of the protocol.
#include <cstring>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

std::string brancos(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }

// Answers decoded by command: status fields first, then the command's own
// fields by its format row, its own decoder, or as they came.
TEST_F(Fpepson1, DecodificacaoDasRespostas) {
  using R = Resposta;
  auto campos = [](uint16_t codigo, std::vector<std::string> c) {
    R r = com_campos(std::move(c));
    r.code = codigo;
    return r;
  };
  auto com_4_e_5 = [](std::vector<std::string> c) {
    R r = com_campos(std::move(c));
    r.field4 = "\x01\x02";
    r.field5 = "\x03\x04";
    return r;
  };
  const std::string st = status(0, 0, 0);
  const std::string st45 = std::string(6, '\0') + "\x01\x02\x03\x04";
  R status1;
  status1.printer_status = "\x01";
  R status3;
  status3.fiscal_status = "\x01\x02\x03";
  R curta;
  curta.all_fields = std::vector<std::string>{std::string(2, '\0'), std::string(2, '\0'), std::string(2, '\0')};
  R sem_codigo;
  sem_codigo.all_fields = std::vector<std::string>(5);
  std::vector<std::string> oito = {"A", "B", "C", "D", "E", "12", "1", "22"};
  std::vector<std::string> nove = oito;
  nove.push_back("123");
  std::vector<std::string> onze = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};

  struct Caso {
    const char* nome;
    uint16_t comando;
    R resposta;
    int resultado;
    std::string decodificada;
  };
  const Caso casos[] = {
      {"campos 4 e 5 vazios", 0x0A01, R{}, 0, st},
      {"status de 1 byte", 0x0A01, status1, FPEPSON1_ERRO_PROTOCOLO, ""},
      {"status de 3 bytes", 0x0A01, status3, FPEPSON1_ERRO_PROTOCOLO, ""},
      {"menos de 5 campos", 0x0A01, curta, FPEPSON1_ERRO_PROTOCOLO, ""},
      {"sem codigo de retorno", 0x0A01, sem_codigo, FPEPSON1_ERRO_PROTOCOLO, ""},
      {"data e hora", 0x0502, com_campos({"13052024", "101112"}), 0, st + "13052024101112"},
      {"0x0402 com 8 campos", 0x0402, com_campos(oito), FPEPSON1_ERRO_PROTOCOLO, ""},
      {"0x0402 com 9 campos", 0x0402, com_campos(nove), 0,
       st + "A" + brancos(19) + "B" + brancos(19) + "C" + brancos(19) + "D" + brancos(19) + "E" + brancos(19) +
           brancos(13) + "12" + "001" + "022" + "00000123"},
      {"comando fora das tabelas", 0x0A01, com_campos({"AB", "", "CDE"}), 0, st + "ABCDE"},
      {"0x0902 de 52 bytes", 0x0902, com_4_e_5({"DINHEIRO", "1234", "5", "S"}), 0,
       st45 + "DINHEIRO" + brancos(7) + zeros(9) + "1234" + zeros(12) + "5" + "S"},
      {"0x0A0A de 62 bytes", 0x0A0A, com_4_e_5(onze), 0,
       st45 + "000001" + zeros(13) + "2" + zeros(12) + "3" + "004" + "005" + "006" + "07" + "08" + "09" + "10" + "11"},
      {"um registro 0x0542", 0x0542, com_campos({"T1", "18", "1000"}), 0, st + "T1" + "0018" + zeros(9) + "1000"},
      {"0x0542 fora de grupos de 3", 0x0542, com_campos({"T1", "18", "1000", "x"}), FPEPSON1_ERRO_PROTOCOLO, ""},
      {"bloco 0x0940", 0x0940, com_campos({"X", "12", "ABCDEFGHIJKL"}), 0, st + "X0012ABCDEFGHIJKL"},
      {"bloco 0x0942 sem campos", 0x0942, com_campos({"X", "12"}), FPEPSON1_ERRO_PROTOCOLO, ""},
      {"0x0940 com campo 6 de 2 bytes", 0x0940, com_campos({"XY", "1", "A"}), FPEPSON1_ERRO_PROTOCOLO, ""},
      {"0x0940 declarando mais que os dados", 0x0940, com_campos({"X", "9999", "A"}), ECFIF_RESPOSTA_CURTA, ""},
      {"0x0940 declarando menos que os dados", 0x0940, com_campos({"X", "10", std::string(2100, 'b')}),
       ECFIF_RESPOSTA_CURTA, ""},
      {"0x0940 com bloco maior que o buffer", 0x0940, com_campos({"X", "2100", std::string(2100, 'b')}),
       FPEPSON1_ERRO_PROTOCOLO, ""},
      {"0x090E so com o status", 0x090E, com_campos({"A", "B"}), 0, st},
      {"codigo de falha", 0x0A01, campos(0x0A10, {"Z"}), FPEPSON1_CODIGO_DESCONHECIDO, st.substr(0, 4) + "\x0A\x10Z"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ecf.answers[c.comando] = c.resposta;
    EXPECT_EQ(FPEPSON1_exec_argum(c.comando, 0), c.resultado);
    EXPECT_EQ(ECFIF_ultimo_comando, c.comando);
    EXPECT_EQ(resposta(), c.decodificada);
    ASSERT_NE(ECFIF_buffer_protocolo, nullptr);
    EXPECT_EQ(ECFIF_buffer_protocolo[ECFIF_tam_resposta_ecf], 0);
    if (c.decodificada.empty()) {
      EXPECT_EQ(ECFIF_tam_retorno, 0);
    } else {
      EXPECT_EQ(retornado(), c.decodificada);
      EXPECT_EQ(ECFIF_retornado[ECFIF_tam_retorno], 0);
    }
  }
}

// The two digits of a date go into one BCD byte; positions outside the
// buffer read 0.
TEST_F(Fpepson1, LeituraBcd) {
  EXPECT_EQ(FPEPSON1_le_bcd2(6), 0);  // no buffer yet
  ecf.answers[0x0502] = com_campos({"13052024", "101112"});
  ASSERT_EQ(FPEPSON1_exec_argum(0x0502, 0), 0);
  EXPECT_EQ(FPEPSON1_le_bcd2(6), 0x13);
  EXPECT_EQ(FPEPSON1_le_bcd2(8), 0x05);
  EXPECT_EQ(FPEPSON1_le_bcd2(18), 0x12);
  EXPECT_EQ(FPEPSON1_le_bcd2(-1), 0);
  EXPECT_EQ(FPEPSON1_le_bcd2(1 << 20), 0);
}

// An answer above 300 bytes stays in the reply buffer only.
TEST_F(Fpepson1, RespostaLongaForaDoRetornado) {
  ecf.answers[0x090D] = com_campos({std::string(295, 'r')});
  ASSERT_EQ(FPEPSON1_exec_argum(0x090D, 0), 0);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 301);
  EXPECT_EQ(resposta(), status(0, 0, 0) + std::string(295, 'r'));
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  ecf.answers[0x090D] = com_campos({std::string(294, 'r')});
  ASSERT_EQ(FPEPSON1_exec_argum(0x090D, 0), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 300);
  // The POS may raise the limit; ECFIF_retornado still takes no more than it holds.
  ECFIF_maxtam_resposta = 5000;
  ecf.answers[0x090D] = com_campos({std::string(1000, 'r')});
  ASSERT_EQ(FPEPSON1_exec_argum(0x090D, 0), 0);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 1006);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  ECFIF_maxtam_resposta = 300;
}

// The printer's return codes as interface results; 0x0302 by the printer
// status; every nonzero code is kept in FPEPSON1_ultima_falha.
TEST_F(Fpepson1, CodigosDeRetorno) {
  FPLOG_modo = kLogErro;
  struct Caso {
    uint16_t codigo;
    uint8_t p0, p1;
    int resultado;
  };
  const Caso casos[] = {
      {0x0A0A, 0, 0, 0},       {0x0A10, 0, 0, 34},      {0x0302, 0x20, 0x0A, 71}, {0x0302, 0x40, 0x00, 12},
      {0x0302, 0x40, 0x02, 11}, {0x0302, 0x00, 0x08, 11}, {0x0302, 0x00, 0x00, 71}, {0x0302, 0x40, 0x04, 12},
      {0x0001, 0, 0, 12},      {0x0202, 0, 0, 15},      {0x0217, 0, 0, 2},        {0x0516, 0, 0, 12},
      {0x0805, 0, 0, 28},      {0x0E01, 0, 0, 24},      {0x3007, 0, 0, 22},       {0xFFFF, 0, 0, 12},
      {0x0104, 0, 0, 34},      {0x0E1F, 0, 0, 34},      {0x0218, 0, 0, 34},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    Resposta r;
    r.code = c.codigo;
    r.printer_status = yvrig::EpsonPrinter::status(c.p0, c.p1);
    ecf.standard = r;
    FPEPSON1_ultima_falha = 0;
    EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), c.resultado);
    EXPECT_EQ(FPEPSON1_ultima_falha, c.codigo);
  }
  std::string l = log();
  EXPECT_NE(l.find("0x0302=>71!"), std::string::npos);
  EXPECT_NE(l.find("0x0A10=>34."), std::string::npos);

  // The paper option widens the paper-end mask to 0x0F.
  EXPECT_EQ(ECFIF_tratou_argumento("FPEPSON1_PAPEL=1"), 1);
  ecf.standard.code = 0x0302;
  ecf.standard.printer_status = yvrig::EpsonPrinter::status(0x40, 0x04);
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 11);

  // A success leaves the last failure in place, and so does a failed exchange.
  ecf.standard = Resposta{};
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  ecf.standard.fault = Falha::kNak;
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), FPEPSON1_ERRO_PROTOCOLO);
  EXPECT_EQ(FPEPSON1_ultima_falha, 0x0302);
  EXPECT_EQ(ECFIF_tam_retorno, 0);
}

std::vector<int> g_estagios;
void envelope(int estagio, uint64_t*) { g_estagios.push_back(estagio); }

// With the LMFC option and the summer-time answer 'S' every command is
// followed by 0x0511 and two 0x090E inside its envelope; the caller sees its
// own answer and command. Not when the fiscal status says so, nor when the
// answer is not 'S'.
TEST_F(Fpepson1, TratamentoLmfc) {
  FPLOG_modo = kLogEntrada;
  EXPECT_EQ(ECFIF_tratou_argumento("FPEPSON1_HABILITA_TRATAMENTO_LMFC_AUTO"), 1);
  ECFIF_pfunc_envelope = envelope;
  ecf.answers[0x0511] = com_campos({"S"});
  ecf.answers[0x0502] = com_campos({"13052024", "101112"});
  ecf.answers[0x0502].code = 0x0A10;
  EXPECT_EQ(FPEPSON1_exec_argum(0x0502, 0), FPEPSON1_CODIGO_DESCONHECIDO);
  EXPECT_EQ(g_estagios, (std::vector<int>{0, 1}));
  ASSERT_EQ(ecf.requests.size(), 4u);
  EXPECT_EQ(ecf.requests[1].command, 0x0511);
  EXPECT_EQ(ecf.requests[2].command, 0x090E);
  EXPECT_EQ(ecf.requests[2].extension, 2);
  EXPECT_EQ(ecf.requests[2].fields, std::vector<std::string>{"000000"});
  EXPECT_EQ(ecf.requests[3].command, 0x090E);
  EXPECT_EQ(ecf.requests[3].extension, 0);
  EXPECT_EQ(ecf.requests[3].fields, std::vector<std::string>{"000000"});
  EXPECT_EQ(ECFIF_ultimo_comando, 0x0502);
  std::string propria = status(0, 0, 0x0A10) + "13052024101112";
  EXPECT_EQ(resposta(), propria);
  EXPECT_EQ(retornado(), propria);
  EXPECT_NE(log().find("Tratamento LMFC automatica: encerra."), std::string::npos);

  ecf.requests.clear();
  ecf.answers[0x0511] = com_campos({"N"});
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  ASSERT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(ecf.requests[1].command, 0x0511);

  ecf.requests.clear();
  ecf.answers[0x0511] = com_campos({"S"});
  ecf.standard.fiscal_status = yvrig::EpsonPrinter::status(0, 0x80);
  EXPECT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  EXPECT_EQ(ecf.requests.size(), 1u);
  ecf.standard = Resposta{};

  // An answer too long for ECFIF_retornado is restored into the reply buffer only.
  ecf.requests.clear();
  ecf.answers[0x090D] = com_campos({std::string(400, 'q')});
  EXPECT_EQ(FPEPSON1_exec_argum(0x090D, 0), 0);
  EXPECT_EQ(ecf.requests.size(), 4u);
  EXPECT_EQ(resposta(), status(0, 0, 0) + std::string(400, 'q'));
  EXPECT_EQ(ECFIF_tam_retorno, 0);
  ECFIF_pfunc_envelope = nullptr;
}

// ECFIF_repete with nothing recorded sends the last frame again inside the
// envelope; after the end of the protocol the reply buffer is gone, the
// repeat answers 44 without sending, and the port stays open.
TEST_F(Fpepson1, RepeticaoEFimDoProtocolo) {
  FPLOG_modo = kLogEntrada;
  EXPECT_EQ(ECFIF_envelope_suportado(), 1);
  ECFIF_pfunc_envelope = envelope;
  ecf.answers[0x0502] = com_campos({"13052024", "101112"});
  ASSERT_EQ(FPEPSON1_exec_argum(0x0502, 0), 0);
  ASSERT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(g_estagios, (std::vector<int>{0, 1, 0, 1}));
  ASSERT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(ecf.requests[1].command, 0x0502);
  EXPECT_EQ(ECFIF_tam_resposta_ecf, 20);
  EXPECT_NE(log().find("executa_comando(1)..."), std::string::npos);

  int aberturas = linha.opens();
  ECFIF_fim_protocolo();
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);
  EXPECT_EQ(ECFIF_repete(), FPEPSON1_SEM_MEMORIA);
  EXPECT_EQ(ecf.requests.size(), 2u);
  EXPECT_EQ(FPEPSON1_porta_configurada, 1);
  ASSERT_EQ(FPEPSON1_exec_argum(0x0A01, 0), 0);
  EXPECT_EQ(linha.opens(), aberturas);
  EXPECT_EQ(ecf.requests.size(), 3u);
  ECFIF_libera_memoria();
  ECFIF_libera_memoria();
  EXPECT_EQ(ECFIF_buffer_protocolo, nullptr);
  ECFIF_pfunc_envelope = nullptr;
}

}  // namespace

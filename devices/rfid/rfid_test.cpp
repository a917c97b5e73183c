// The RFID reader's link on the rig: handshake, lines, tag events and the no-line time-out on the virtual clock.
#include <filesystem>

#include "rfid_teste.hpp"

namespace {

// These two decode with different partitions: 0x35 gives partition 5 for kTag1, 0x3B gives 6 for
// kTag2.
constexpr char kTag1[] = "3035E1A4880C0E40000003E8";
constexpr char kTag2[] = "303B0285000C0E400004CB2F";

TEST_F(RfidLeitor, HandshakeAnswersWithinOneSecond) {
  // The fixture's reader ends its answer with CR by default; LF must complete the handshake as
  // well.
  fim_ = "\n";
  configura();
  EXPECT_EQ(enviados(), "01");
  EXPECT_EQ(YELRFID_reporta_erro, 0);
  recebido_.clear();
  responde_ = false;
  const int64_t antes = relogio_.elapsed_us();
  EXPECT_EQ(YELRFID_iniciou_leitura(1), 0);
  // Time passes on the virtual clock, so the one-second wait for a line end can be bounded from
  // both sides.
  const int64_t espera = relogio_.elapsed_us() - antes;
  EXPECT_GE(espera, 1000000);
  EXPECT_LE(espera, 2100000);
  EXPECT_EQ(enviados(), "0");
  EXPECT_EQ(YELRFID_reporta_erro, 1);
  // The port was reopened with tag events enabled.
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);
  responde_ = true;
  EXPECT_EQ(YELRFID_iniciou_leitura(1), 1);
  EXPECT_EQ(YELRFID_reporta_erro, 0);
  // The reader would answer here, so the 0 comes from the type alone.
  EXPECT_EQ(YELRFID_iniciou_leitura(2), 0);
  EXPECT_EQ(YELRFID_configura(2, nullptr), 0);
}

TEST_F(RfidLeitor, TagLinesAreListedOnceAndOnlyWithEvents) {
  configura();
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 0);  // events disabled
  YELRFID_habilita_evento(1);
  EXPECT_EQ(passo("3035E1A4880C"), 0);  // split over two steps
  EXPECT_EQ(passo("0E40000003E8\r"), 1);
  // The tag is not listed twice; the step answers 1 again because the first entry is still new.
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);  // still waiting for the POS
  int r = -1;
  EXPECT_EQ(proximo(&r), kTag1);
  EXPECT_EQ(r, 1);
  // A handed-over entry stays in the list, which keeps the same EPC from being added as new.
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 0);  // listed already, handed over
  EXPECT_EQ(passo("\n" "ABCDEF\r" "30\n"), 0);     // not a tag line; an LF drops a line
  // Had the "30" survived the LF, these 22 characters would complete the 24 of kTag2 and the step
  // would answer 1.
  EXPECT_EQ(passo("3B0285000C0E400004CB2F\r"), 0);  // the "30" was dropped
  EXPECT_EQ(passo(std::string(kTag2) + "FFFF\r"), 1);  // bytes past 24 are dropped
  EXPECT_EQ(proximo(&r), kTag2);
  EXPECT_EQ(proximo(&r), "");
  EXPECT_EQ(r, 0);
}

TEST_F(RfidLeitor, ReaderOutOfReachAfterTheNoLineTimeOut) {
  configura();
  EXPECT_EQ(passo(), 0);
  avanca_s(200);
  EXPECT_EQ(passo("ABC\r"), 0);  // any line restarts the deadline
  avanca_s(200);
  EXPECT_EQ(passo(), 0);
  YELRFID_desabilita_evento(1);
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 0);  // restarts it too
  // The limit is exclusive: exactly 300 s of silence is still accepted, and the extra second below
  // makes it expire.
  avanca_s(300);
  EXPECT_EQ(passo(), 0);
  // Flushes what the host still has queued before the record is cleared, so that the "0" expected
  // below can only come from the new handshake.
  enviados();
  recebido_.clear();
  responde_ = false;
  avanca_s(1);
  EXPECT_EQ(passo(), 1);
  EXPECT_EQ(enviados(), "0");
  EXPECT_EQ(YELRFID_reporta_erro, 1);
  // Further time-outs find the marker still waiting: each step answers 1, yet a single entry is
  // handed over below.
  for (int i = 0; i < 3; ++i) {
    avanca_s(400);
    EXPECT_EQ(passo(), 1);
  }
  YELRFID_tag t{};
  // The marker is handed over without decoding, so the product field must keep what the caller had
  // in it.
  std::memcpy(t.merc, "keep", 5);
  EXPECT_EQ(YELRFID_transfere(&t, nullptr), 1);
  EXPECT_STREQ(t.epc, YELRFID_SemConexaoComRFID());
  EXPECT_STREQ(t.epc, "RFID_fora");
  EXPECT_STREQ(t.merc, "keep");
  EXPECT_EQ(proximo(), "");  // one marker only
  EXPECT_EQ(passo(), 0);
}

// The setting is in minutes: 2 gives 120 s, while 0, a negative value or a missing key leaves the
// default of 300 s.
TEST_F(RfidLeitor, NoLineTimeOutFromTheSettings) {
  struct Caso {
    std::string cfg;
    int segundos;
  };
  const Caso casos[] = {{"tempo_sem_ler=0\n", 300}, {"nivel_log=1\n", 300}, {"tempo_sem_ler=2\n", 120},
                        {"tempo_sem_ler=-4\n", 300}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cfg);
    configura(c.cfg);
    // The marker handed over in the previous round is still listed; emptying the list lets this
    // round report a new one.
    YELRFID_descarta();
    EXPECT_EQ(passo("X\r"), 0);
    avanca_s(c.segundos);
    EXPECT_EQ(passo(), 0);
    avanca_s(1);
    EXPECT_EQ(passo(), 1);
    EXPECT_EQ(proximo(), "RFID_fora");
  }
}

TEST_F(RfidLeitor, SettingsHandedToThePos) {
  configura(
      "serv_ip=192.168.100.200\nserv_porta=5040\nid_eas=EAS123456\nid_loja=L01\nflag=1\n"
      "carga=leitor.cfg\nnivel_log=67\n");
  char ip[32] = "zzz";
  EXPECT_STREQ(YELRFID_pega_ip_serv_segura(ip, sizeof ip), "192.168.100.200");
  // Size 4 leaves room for three characters and the NUL.
  EXPECT_STREQ(YELRFID_pega_ip_serv_segura(ip, 4), "192");
  // The pointer passed is the second byte, so a NUL or character written despite size 0 or -1
  // would land inside this array.
  char marca[2] = "m";
  EXPECT_EQ(YELRFID_pega_ip_serv_segura(marca + 1, 0), marca + 1);
  EXPECT_EQ(YELRFID_pega_ip_serv_segura(marca + 1, -1), marca + 1);
  EXPECT_STREQ(marca, "m");
  EXPECT_EQ(YELRFID_pega_porta_serv_segura(), 5040);
  YELRFID_loja loja;
  // Filling with 'x' first shows that the export zeroes the record; otherwise "L01" would run on
  // into leftover bytes.
  std::memset(&loja, 'x', sizeof loja);
  YELRFID_pega_config(&loja);
  EXPECT_STREQ(loja.id_eas, "EAS123456");
  EXPECT_STREQ(loja.id_loja, "L01");
  EXPECT_EQ(loja.flag, 1);
  YELRFID_copia_carga_para_leitor(1);
  YELRFID_copia_carga_para_leitor(3);
  YELRFID_compor_tag();
  EXPECT_EQ(YELRFID_aponta_canal(), &YELRFID_canal);
  EXPECT_EQ(YELRFID_aponta_reporta_erro(), &YELRFID_reporta_erro);
  EXPECT_EQ(YELRFID_aponta_tecla_fim(), &YELRFID_tecla_fim);
  EXPECT_EQ(YELRFID_aponta_pf_pode(), &YELRFID_pf_pode);
}

// Joins the files in whatever order the directory gives them, which is enough for searching text
// that lies within one line. A missing folder gives an empty text.
std::string log_inteiro(const std::string& dir) {
  std::string s;
  if (!std::filesystem::exists(dir)) return s;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
    if (f.is_regular_file()) s += yvtest::read_file(f.path().string());
  return s;
}

TEST_F(RfidLeitor, LogChannelLines) {
  yvtest::log_base_here();
  // 64 is bit 6, which turns on trace lines and, being part of 0x43, the general ones too; 24
  // hours are logged as 86400 seconds.
  configura("tempo_remover_tag=24\nnivel_log=64\n");
  YELRFID_habilita_evento(1);
  EXPECT_EQ(passo(std::string(kTag1) + "\r"), 1);
  proximo();
  // "30" is only the start of the listed EPC and does not match it; the call is made for its trace
  // line.
  YELRFID_remove_tag("30");
  const std::string log = log_inteiro("base/LGRFID");
  EXPECT_NE(log.find("t_sem_ler:300; t_remover_tag:86400; nivel_log:64."), std::string::npos) << log;
  EXPECT_NE(log.find("extraiu_tag EPC:3035E1A4880C0E40000003E8 MERC:7891234123459 NS:1000"), std::string::npos);
  EXPECT_NE(log.find("YELRFID_remove_tag[30]"), std::string::npos);
}

}  // namespace

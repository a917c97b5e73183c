// Files the libraries replace whole, beneath the power-loss layer
// (testing/powerloss): each writer of the table saves over an older file of
// its own, cut at every write and sync, with each write and sync failing in
// each way, and killed or failing at each write (stdio's included). The
// file then holds its old bytes or the new ones, the new ones when the save
// answered done; never a part, never nothing where a file was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ao_mesmo_tempo.hpp"
#include "dirsync.h"
#include "dynstr.h"
#include "libinventory.h"
#include "msgqueue.h"
#include "nvblock.h"
#include "powerloss.hpp"
#include "powerloss_crash.hpp"
#include "recxml.h"
#include "soapsrv_iso.h"
#include "rectable.h"
#include "versions.h"
#include "versjson.h"
#include "yvtest.hpp"
#include "yxml.h"

namespace fs = std::filesystem;

namespace {

// A text of n characters that changes with the seed: several sectors.
std::string texto(std::size_t n, char semente) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(semente)) % 26);
  return s;
}

const std::string kTexto = texto(200, 'n');

// ---- The writers, each answering 0 when it reports the save done ----

int recxml_grava() {
  struct Registro {
    char a[201], b[201], c[201], d[201];
  } r{};
  for (char* campo : {r.a, r.b, r.c, r.d}) std::memcpy(campo, kTexto.data(), 200);
  // (a file of some 900 bytes: two sectors)
  const RECXML_CAMPO t[] = {{"a", RECXML_T_TEXTO, 0, 0, 200, 0},
                            {"b", RECXML_T_TEXTO, 0, 201, 200, 0},
                            {"c", RECXML_T_TEXTO, 0, 402, 200, 0},
                            {"d", RECXML_T_TEXTO, 0, 603, 200, 0}};
  return RECXML_grava_arquivo("d/f", t, 4, 0, &r, sizeof r, nullptr, "R", "A", nullptr);
}

std::string documento() {
  std::string d = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>";
  for (int i = 0; i < 6; ++i) d += "<e>" + kTexto + "</e>";
  return d + "<b>" + std::string(2400, 'Q') + "</b></r>";
}

int yxml_grava(int opcoes) {
  YXML* h = nullptr;
  int r = YXML_carrega_string(&h, documento().c_str());
  if (r == YXML_OK) r = YXML_grava_opc_xml_em_arquivo(&h, "d/f", opcoes);
  YXML_descarta(&h);
  return r;
}

int yxml_base64() {
  YXML* h = nullptr;
  int r = YXML_carrega_string(&h, documento().c_str());
  if (r == YXML_OK) r = YXML_extrai_base64_para_arquivo(&h, -1, "b", "d/f");
  YXML_descarta(&h);
  return r;
}

int dynstr_grava() {
  DYNSTR* b = nullptr;
  if (DYNSTR_cria_inic(&b, (kTexto + kTexto + kTexto + kTexto + kTexto + kTexto).c_str()) != DYNSTR_OK) return -1;
  const int r = static_cast<int>(DYNSTR_escreve_arquivo(b, "d/f"));
  DYNSTR_destroi(b);
  return r;
}

int versoes_grava() {
  YVERSLIST* l = YVERSLIST_cria();
  for (int i = 0; i < 12; ++i) {
    YVERSMOD* m = YVERSMOD_cria();
    const std::string nome = "modulo" + std::to_string(i);
    YVERSMOD_guarda(m, YVERSMOD_NOME, nome.c_str());
    YVERSMOD_guarda(m, YVERSMOD_VERSAO, "1.2.3");
    YVERSMOD_guarda(m, YVERSMOD_DESCRICAO, kTexto.c_str());
    if (YVERSLIST_inseriu_um(l, m) != 1) YVERSMOD_destroi(m);
  }
  YVERS_lista_grava_json_em_arquivo(l, "d/f", 1);
  YVERSLIST_destroi(l);
  return 1;  // it answers nothing: the file must be the old one or the new
}

// The inventory of a folder of library names (outside the recorded one).
void biblioteca() {
  fs::create_directories("libs");
  for (int i = 0; i < 40; ++i) {
    yvtest::write_file("libs/libyvmodulo" + std::to_string(i) + ".so.1.0." + std::to_string(i) + ".u64", "");
    yvtest::write_file("libs/libyvmodulo" + std::to_string(i) + ".so.1.1.0.u64", "");
  }
}

int inventario_ident() {
  return LIBINVENTORY_gerou_arq_ident(2, 1, "d/f", "libs", "loja", "1", "pdv", "2", "libs") == 1 ? 0 : 1;
}

int inventario_duplicatas() {
  int n = 0;
  return LIBINVENTORY_analisou_pasta("libs", "d/f", &n) == 1 ? 0 : 1;
}

// The drivers' file writer, through which each writes its COO-initial file
// ("BMTCOOIN.TXT", "EPSCOOIN.TXT", "DRMCOOIN.TXT", "SWECOOIN.TXT"), as the
// Sweda driver exports it.
int coo_inicial() {
  static yvtest::Library driver("libyvfpsweda.so.u64");
  static const auto grava = driver.sym<int (*)(const char*, const void*, int)>("ECFSWAUX_grava_em_arquivo");
  if (grava == nullptr) return -1;
  // A COO-initial file is six digits; a longer text shows a torn write.
  const std::string t = "123456" + kTexto + kTexto + kTexto;
  return grava("d/f", t.data(), static_cast<int>(t.size()));
}

// The table files' statistics file, with ten tables in direct mode.
int estatisticas() {
  static RECTABLE_contexto c = [] {
    RECTABLE_contexto x{};
    std::memcpy(x.prefixo, "TBA", 4);
    std::memcpy(x.sufixo, ".1VN", 5);
    return x;
  }();
  static const bool tabelas = [] {
    char r[8] = {};
    for (int t = 0; t < 10; ++t) RECTABLE_Nc_ativa(&c, t, sizeof r, -1);
    return true;
  }();
  char nome[64] = "";
  RECTABLE_Nc_estatis(&c, nome, sizeof nome, 3);
  return tabelas && std::string(nome) == "RECTABLE_TBA_1VN_ESTATIS.TXT" ? 1 : -1;  // it answers no failure
}

// The directory distribution's control file: the images of a folder.
void imagens() {
  for (int i = 0; i < 40; ++i) yvtest::write_file("d/imagem_da_loja_" + std::to_string(i) + ".iso", "");
}

int controle() { return YELSINC_monta_arquivo_controle("d", "f"); }

// The message queue's broker settings, written back scrambled.
int fila() {
  // Values the scrambled form holds (some 140 characters at most).
  const std::string k = "rk." + kTexto.substr(0, 100), u = "us." + kTexto.substr(0, 100), p = "pw." + kTexto.substr(0, 100);
  return YFILAP_altera_def_em_cfg("d/f", k.c_str(), u.c_str(), p.c_str()) == YFILAMSG_OK ? 0 : 1;
}

// An ISO 8583 message saved as its line file.
int mensagem_iso() {
  static YMensagemIso* m = [] {
    YMensagemIso* x = nullptr;
    YalocaObjeto(&x, YMensagemIso_rtti);
    YMensagemIso_setTransacao(x, 200);
    for (int bit = 2; bit <= 40; ++bit) YMensagemIso_setBit(x, bit, kTexto.substr(0, 30).c_str());
    return x;
  }();
  return YMensagemIso_salvaEmArquivo(m, "d/f");
}

struct Escritor {
  const char* nome;
  std::function<int()> grava;
  std::function<void()> prepara = [] {};  // what the save reads, outside the folder
  const char* pasta = "d";
  const char* arquivo = "d/f";
  // What of the file a save writes the same each time (all of it, but for
  // a time of day).
  std::string (*mesmo)(const std::string&) = [](const std::string& t) { return t; };
};

// The statistics without their local time (the line after the first rule):
// a save in another second is the same save.
std::string sem_hora(const std::string& t) {
  const std::size_t a = t.find("=\n");
  const std::size_t b = a == std::string::npos ? a : t.find('[', a);
  return a == std::string::npos || b == std::string::npos ? t : t.substr(0, a + 2) + t.substr(b);
}

void PrintTo(const Escritor& e, std::ostream* os) { *os << e.nome; }

const Escritor kEscritores[] = {
    {"RECXML_grava_arquivo", recxml_grava},
    {"YXML_grava_xml_em_arquivo", [] { return yxml_grava(0); }},
    {"YXML_grava_opc_xml_em_arquivo_through_a_string_buffer", [] { return yxml_grava(1); }},
    {"YXML_extrai_base64_para_arquivo", yxml_base64},
    {"DYNSTR_escreve_arquivo", dynstr_grava},
    {"YVERS_lista_grava_json_em_arquivo", versoes_grava},
    {"LIBINVENTORY_gerou_arq_ident", inventario_ident, biblioteca},
    {"LIBINVENTORY_analisou_pasta", inventario_duplicatas, biblioteca},
    {"ECFSWAUX_grava_em_arquivo", coo_inicial},
    {"RECTABLE_Nc_estatis", estatisticas, [] {}, ".", "RECTABLE_TBA_1VN_ESTATIS.TXT", sem_hora},
    {"YELSINC_monta_arquivo_controle", controle, imagens},
    {"YFILAP_altera_def_em_cfg", fila},
    {"YMensagemIso_salvaEmArquivo", mensagem_iso},
};

class StoredFiles : public ::testing::TestWithParam<Escritor> {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    fs::create_directories("d");
    GetParam().prepara();
    resposta = GetParam().grava();
    novo = GetParam().mesmo(yvtest::read_file(arquivo()));
    ASSERT_GT(novo.size(), 600u) << "small enough to be written in one sector";
    velho = texto(novo.size() + 300, 'v');
  }
  // The file as a restart finds it: old or new; new once a save said so.
  void confere(const powerloss::Corte& c) const {
    const std::string f = fs::exists(arquivo()) ? GetParam().mesmo(yvtest::read_file(arquivo())) : "(no file)";
    EXPECT_TRUE(f == velho || f == novo) << f.size() << " bytes, neither the old file nor the new";
    for (int r : c.respostas) {
      if (r == 0) {
        EXPECT_TRUE(f == novo) << "a save answered done is not on the disk";
      }
    }
  }
  std::string arquivo() const { return GetParam().arquivo; }
  // No temporary of a save stays beside the file.
  void sem_temporarios() const {
    for (const auto& e : fs::directory_iterator(GetParam().pasta))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
  std::string velho, novo;
  int resposta = 0;  // what a save alone answers
};

// Ten writers of one file at once; odd ones 1 MiB, even ones 8 MiB, each
// of its own letter.
std::vector<std::string> buffers_disputados() {
  std::vector<std::string> b;
  for (int i = 0; i < 10; ++i) b.emplace_back((i % 2 ? 1u : 8u) << 20, static_cast<char>('A' + i));
  return b;
}

}  // namespace

TEST_P(StoredFiles, TheFileIsTheOldOneOrTheNewOne) {
  const auto confere = [this](const powerloss::Corte& c) { this->confere(c); };
  const std::vector<std::string> pastas = {GetParam().pasta};
  yvtest::write_file(arquivo(), velho);
  powerloss::corta_em_cada_registro(pastas, GetParam().grava, confere, {0, 1, powerloss::kNomes}, 8);
  yvtest::write_file(arquivo(), velho);
  powerloss::falha_em_cada_registro(pastas, GetParam().grava, confere);
  yvtest::write_file(arquivo(), velho);
  powerloss::mata_e_falha_em_cada_escrita(pastas, GetParam().grava, confere);
}

// Eight threads and two processes saving one file at once: each answers as
// a save alone does, and the file is then a whole save's, no temporary
// left. Two threads of one process once wrote into one temporary.
TEST_P(StoredFiles, SavesAtOnceLeaveOneWholeSave) {
  for (int rodada = 0; rodada < 3; ++rodada) {
    SCOPED_TRACE(rodada);
    yvtest::write_file(arquivo(), velho);
    const auto respostas = yvtest::ao_mesmo_tempo(8, 2, [&](int) { return std::to_string(GetParam().grava()); });
    for (size_t i = 0; i < respostas.size(); ++i) EXPECT_EQ(respostas[i], std::to_string(resposta)) << "writer " << i;
    const std::string f = GetParam().mesmo(yvtest::read_file(arquivo()));
    EXPECT_TRUE(f == novo) << f.size() << " bytes, not a whole save";
    sem_temporarios();
  }
}

// String buffers of 8 MiB and 1 MiB written to one path at once: the file
// is one buffer whole, never the start of one over the rest of another.
TEST(StoredFilesAtOnce, StringBuffersOfEightAndOneMiBNeverMix) {
  static const std::vector<std::string> buffers = buffers_disputados();
  for (int rodada = 0; rodada < 3; ++rodada) {
    SCOPED_TRACE(rodada);
    const auto respostas = yvtest::ao_mesmo_tempo(8, 2, [](int i) {
      DYNSTR* b = nullptr;
      if (DYNSTR_cria_inic(&b, buffers[static_cast<size_t>(i)].c_str()) != DYNSTR_OK) return std::string("no buffer");
      const unsigned r = DYNSTR_escreve_arquivo(b, "f");
      DYNSTR_destroi(b);
      return std::to_string(r);
    });
    for (size_t i = 0; i < respostas.size(); ++i) EXPECT_EQ(respostas[i], "0") << "writer " << i;
    const std::string f = yvtest::read_file("f");
    EXPECT_TRUE(std::find(buffers.begin(), buffers.end(), f) != buffers.end())
        << f.size() << " bytes, starting with '" << f.substr(0, 1) << "' and ending with '"
        << (f.empty() ? "" : f.substr(f.size() - 1)) << "': no buffer whole";
  }
}

// The persistent blocks ("MEM002.NVL", the fiscal driver's, as a POS that
// asks durability saves it): written slot by slot in place, not replaced
// whole, but held to the same promise: cut at every write and sync, each
// write and sync failing, killed at each write, the next NVBLOCK_le
// answers the block before the save or the one saved, the one saved once
// the save answered 0. Another block's file beside it is never touched.
TEST(StoredFilesBlocks, APersistentBlockReadsTheOldBlockOrTheNew) {
  constexpr uint16_t kTamanho = 3967;  // the largest a maker's driver keeps
  const auto bloco = [](char semente) {
    const std::string t = texto(kTamanho, semente);
    return std::vector<uint8_t>(t.begin(), t.end());
  };
  const std::vector<uint8_t> velho = bloco('v'), novo = bloco('n'), outro = bloco('o');
  yvtest::write_file("NVBLOCK0.CFG", "opcoes=0\n");
  NVBLOCK_pf_notifica = [](NVBLOCK_bloco*, int) {};
  const auto grava = [](const std::vector<uint8_t>& b, uint8_t id) {
    std::vector<uint8_t> bytes = b;
    NVBLOCK_bloco d{bytes.data(), kTamanho, id, NVBLOCK_COM_SOMA | NVBLOCK_ALTERADO};
    return NVBLOCK_grava(&d);
  };
  ASSERT_EQ(grava(outro, 4), NVBLOCK_OK);
  ASSERT_EQ(grava(velho, 2), NVBLOCK_OK);
  const auto confere = [&](const powerloss::Corte& c) {
    for (uint8_t id : {uint8_t{2}, uint8_t{4}}) {
      SCOPED_TRACE(testing::Message() << "block " << int{id});
      std::vector<uint8_t> lido(kTamanho, 0x55);
      NVBLOCK_bloco d{lido.data(), kTamanho, id, NVBLOCK_COM_SOMA};
      const int r = NVBLOCK_le(&d);
      ASSERT_EQ(r, NVBLOCK_OK);
      if (id == 4) {
        EXPECT_TRUE(lido == outro) << "the other block changed";
        continue;
      }
      EXPECT_TRUE(lido == velho || lido == novo) << "a mix";
      if (std::count(c.respostas.begin(), c.respostas.end(), NVBLOCK_OK) > 0) {
        EXPECT_TRUE(lido == novo) << "a save answered 0 is not on the disk";
      }
    }
  };
  const auto salva = [&] { return grava(novo, 2); };
  powerloss::corta_em_cada_registro({"."}, salva, confere, {0, 1, powerloss::kNomes}, 8);
  ASSERT_EQ(grava(velho, 2), NVBLOCK_OK);
  powerloss::falha_em_cada_registro({"."}, salva, confere);
  ASSERT_EQ(grava(velho, 2), NVBLOCK_OK);
  powerloss::mata_e_falha_em_cada_escrita({"."}, salva, confere);
  NVBLOCK_pf_notifica = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Writers, StoredFiles, ::testing::ValuesIn(kEscritores),
                         [](const ::testing::TestParamInfo<Escritor>& i) { return std::string(i.param.nome); });

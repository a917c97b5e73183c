// Every reading of the command-set drivers that takes a number, packed BCD,
// a date or a time from an answer, run over the scripted transport with the
// answers the engine (or the printer, or the emulator) gives and with each
// of their numeric fields mutated: a reading takes its fields whole or
// answers a failure with the caller's record as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakeclock.hpp"
#include "frontend.h"
#include "frontend_teste.hpp"
#include "mutacao.hpp"

namespace {

using frontend_teste::Frontend;
using frontend_teste::Resposta;
using mutacao::bcd;
using mutacao::bcd_data;
using mutacao::texto;

std::string b(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s += static_cast<char>(c);
  return s;
}

template <typename T>
std::string bytes_de(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

frontend_teste::TransporteTeste& transporte() { return frontend_teste::teste(); }

// Scripts each answer for its command and text, in the order the reading
// asks; the rest answer as the printer without the record asked for (19).
using Pedido = std::pair<int, std::string>;
void roteiro(const std::vector<Pedido>& pedidos, const std::vector<std::string>& respostas) {
  auto& t = transporte();
  t.enviados.clear();
  for (int codigo : {0x50, 0x58, 0x59}) t.roteiro(codigo, "*", {Resposta(19)});
  for (std::size_t i = 0; i < pedidos.size(); ++i)
    t.roteiro(pedidos[i].first, pedidos[i].second, {Resposta(0, respostas[i])});
}

// The version answer of a firmware: its two bytes, model 1, 48 columns,
// 99 items (BCD) and the CMC-7 bit when asked.
std::string versao(int maior, int menor, bool cmc7 = false) {
  std::string v = frontend_teste::versao(maior, menor);
  v[11] = 0x00;
  v[12] = static_cast<char>(0x99);
  if (cmc7) v[22] = 1;
  return v;
}

const std::string kDia = b({0x02, 0x17, 0x12, 0x26, 0x00, 0x01, 0x23});
const std::string kClock = b({0x17, 0x12, 0x20, 0x26, 0x10, 0x20, 0x30, 0x00});
const std::string kMarca = "MARCA DO ECF        ";
const std::string kModelo = "MODELO DO ECF       ";

// The fields of the fabrication answer (answer i of its reading).
std::vector<mutacao::Campo> campos_fabricacao(int i) {
  return {texto("numero de fabricacao", 0, 4, i), bcd("CRO", 4, 2, i),         bcd("CRZ", 6, 2, i),
          bcd("contribuintes", 8, 4, i),          bcd("dias da MF", 12, 4, i), bcd("reducoes", 16, 2, i)};
}
std::vector<mutacao::Campo> campos_dia(int i) {
  return {bcd_data("data do movimento", 1, "DDMMAA", i), bcd("COO", 4, 3, i)};
}

mutacao::Saida configuracao() {
  ECFIF_configuracao r;
  std::memset(&r, 0x5A, sizeof r);
  const int rc = ECFIF_le_configuracao(&r);
  return {rc, bytes_de(r)};
}

// Firmware 1024: the version, the fabrication answer, the printer number,
// the day block, brand, model and the 4 bytes at 1172.
mutacao::Leitura configuracao_1024() {
  mutacao::Leitura l;
  l.nome = "ECFIF_le_configuracao (1024)";
  l.respostas = {versao(4, 0), frontend_teste::fabricacao(), b({0x00, 0x01}), kDia, kMarca, kModelo, b({1, 0, 0, 0})};
  l.campos = campos_fabricacao(1);
  l.campos.push_back(bcd("numero do ECF", 0, 2, 2));
  for (auto c : campos_dia(3)) l.campos.push_back(c);
  l.campos.push_back(texto("versao", 0, 24, 0));
  l.campos.push_back(texto("marca", 0, 20, 4));
  l.campos.push_back(texto("modelo", 0, 20, 5));
  l.campos.push_back(texto("sinalizadores", 0, 4, 6));
  l.le = [](const std::vector<std::string>& r) {
    roteiro({{0x30, "*"}, {0x51, "*"}, {0x50, "000102"}, {0x50, "117607"}, {0x50, "238820"}, {0x50, "240820"},
             {0x50, "117204"}},
            r);
    return configuracao();
  };
  l.intocada = std::string(100, 0x5A);
  return l;
}

// Firmware below 336: the six counters come from memory reads.
mutacao::Leitura configuracao_300() {
  mutacao::Leitura l;
  l.nome = "ECFIF_le_configuracao (300)";
  l.respostas = {versao(1, 0x2C), frontend_teste::fabricacao(), b({0x00, 0x01})};
  const char* const enderecos[] = {"057902", "023302", "057102", "057302", "057502", "057702"};
  const char* const nomes[] = {"CRO", "CRZ", "contribuintes livres", "contribuintes", "dias livres", "dias"};
  for (int i = 0; i < 6; ++i) {
    l.respostas.push_back(b({0x00, 0x10 + i}));
    l.campos.push_back(bcd(nomes[i], 0, 2, 3 + i));
  }
  l.respostas.push_back(kDia);
  for (auto c : campos_dia(9)) l.campos.push_back(c);
  for (auto c : campos_fabricacao(1)) l.campos.push_back(c);
  l.campos.push_back(bcd("numero do ECF", 0, 2, 2));
  l.le = [enderecos](const std::vector<std::string>& r) {
    std::vector<Pedido> p = {{0x30, "*"}, {0x51, "*"}, {0x50, "000102"}};
    for (const char* e : enderecos) p.push_back({0x50, e});
    p.push_back({0x50, "022007"});
    roteiro(p, r);
    return configuracao();
  };
  l.intocada = std::string(100, 0x5A);
  return l;
}

mutacao::Leitura datalida() {
  mutacao::Leitura l;
  l.nome = "ECFIF_le_datalida";
  l.respostas = {kClock};
  l.campos = {bcd_data("relogio", 0, "DDMMCCAAhhmmss")};
  l.le = [](const std::vector<std::string>& r) {
    roteiro({{0x52, ""}}, r);
    unsigned char d[8];
    std::memset(d, 0xAA, sizeof d);
    const int rc = ECFIF_le_datalida(d);
    return mutacao::Saida{rc, bytes_de(d)};
  };
  l.intocada = std::string(8, '\xAA');
  return l;
}

// The printer ten minutes behind the system: the correction moves it 293 s.
// What the caller gets is what was sent to set the clock.
mutacao::Leitura corrige_relogio() {
  mutacao::Leitura l;
  l.nome = "ECFIF_corrige_relogio";
  l.respostas = {kClock};
  l.campos = {bcd_data("relogio", 0, "DDMMCCAAhhmmss")};
  l.le = [](const std::vector<std::string>& r) {
    ECFIF_cfg.firmware_maior = 4;
    ECFIF_cfg.codigo_versao = 1024;
    yvtest::fakeclock_set(17, 12, 2026, 10, 30, 30);
    roteiro({{0x52, ""}}, r);
    const int rc = ECFIF_corrige_relogio();
    std::string enviado;
    for (const auto& e : transporte().de(0x63)) enviado += e.texto;
    return mutacao::Saida{rc, enviado};
  };
  return l;
}

// A Z reduction of firmware 2 (no parts): date, time, CRO, CRZ and the
// gross sale of the summary. The record is cleared first, so "untouched" is
// the cleared record.
std::string resumo_z() {
  return kDia.substr(1, 3) + b({0x10, 0x20, 0x00, 0x03, 0x00, 0x07, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 31 << 3 | 2});
}

mutacao::Leitura evento() {
  mutacao::Leitura l;
  l.nome = "ECFIF_X_traz_evento (Z)";
  l.respostas = {resumo_z()};
  l.campos = {bcd_data("data", 0, "DDMMAA"), bcd_data("hora", 3, "hhmm"), bcd("CRO", 5, 2), bcd("CRZ", 7, 2),
              bcd("venda bruta", 9, 8)};
  l.le = [](const std::vector<std::string>& r) {
    roteiro({{0x59, "000000"}}, r);
    ECFIF_configuracao cfg{};
    cfg.firmware_maior = 2;
    cfg.codigo_versao = 512;
    ECFIF_X_evento ev;
    std::memset(&ev, 0x5A, sizeof ev);
    const int rc = ECFIF_X_traz_evento(0, &ev, &cfg);
    return mutacao::Saida{rc, bytes_de(ev)};
  };
  l.intocada = std::string(sizeof(ECFIF_X_evento), '\0');
  return l;
}

// A taxpayer slot: its start (date and ECF number), the CRO at its start
// and at the next one's, its gross sale and five text lines.
const std::vector<Pedido> kContribuinte = {{0x58, "0099"}, {0x58, "0098"}, {0x58, "0198"}, {0x58, "0097"},
                                           {0x58, "0000"}, {0x58, "0001"}, {0x58, "0002"}, {0x58, "0003"},
                                           {0x58, "0004"}};
std::vector<std::string> respostas_contribuinte() {
  std::vector<std::string> r = {kDia.substr(1, 3) + b({0x00, 0x01}), b({0x00, 0x02}), b({0x00, 0x05}),
                                b({0, 0, 0, 0, 0x01, 0x23, 0x45, 0x67})};
  for (int i = 0; i < 5; ++i) r.push_back("LINHA " + std::to_string(i) + std::string(37, ' '));
  return r;
}
std::vector<mutacao::Campo> campos_contribuinte(int primeira) {
  std::vector<mutacao::Campo> c = {bcd_data("inicio", 0, "DDMMAA", primeira), bcd("ECF", 3, 2, primeira),
                                   bcd("CRO inicial", 0, 2, primeira + 1), bcd("CRO final", 0, 2, primeira + 2),
                                   bcd("venda bruta", 0, 8, primeira + 3)};
  for (int i = 0; i < 5; ++i) c.push_back(texto("linha " + std::to_string(i), 0, 44, primeira + 4 + i));
  return c;
}

mutacao::Leitura usuario() {
  mutacao::Leitura l;
  l.nome = "ECFIF_X_traz_usuario (0)";
  l.respostas = respostas_contribuinte();
  l.campos = campos_contribuinte(0);
  l.le = [](const std::vector<std::string>& r) {
    roteiro(kContribuinte, r);
    ECFIF_configuracao cfg{};
    cfg.firmware_maior = 2;
    cfg.codigo_versao = 512;
    ECFIF_X_usuario u;
    std::memset(&u, 0x5A, sizeof u);
    const int rc = ECFIF_X_traz_usuario(0, &u, &cfg);
    return mutacao::Saida{rc, bytes_de(u)};
  };
  l.intocada = std::string(sizeof(ECFIF_X_usuario), '\0');
  return l;
}

// The dumps of the whole memory over firmware 512: the configuration, one
// taxpayer and one Z. What the caller gets is the text handed to put. A
// summary shorter than a summary is the end of the memory, so the summary's
// fields are mutated through ECFIF_X_traz_evento only.
std::string g_despejo;
int junta(int c) {
  g_despejo += static_cast<char>(c);
  return 0;
}

mutacao::Leitura despejo(const char* nome, int (*dump)(ECFIF_pfunc_put_t, ECFIF_pfunc_progresso_t), bool bruto) {
  mutacao::Leitura l;
  l.nome = nome;
  l.respostas = {versao(2, 0), frontend_teste::fabricacao(), b({0x00, 0x01}), kDia, kMarca, kModelo};
  for (const auto& r : respostas_contribuinte()) l.respostas.push_back(r);
  l.respostas.push_back(resumo_z());
  l.campos = campos_fabricacao(1);
  l.campos.push_back(bcd("numero do ECF", 0, 2, 2));
  for (auto c : campos_dia(3)) l.campos.push_back(c);
  for (auto c : campos_contribuinte(6)) l.campos.push_back(c);
  l.le = [dump, bruto](const std::vector<std::string>& r) {
    std::vector<Pedido> p = {{0x30, "*"},       {0x51, "*"},       {0x50, "000102"},
                             {0x50, "095207"},  {0x50, "204920"},  {0x50, "206920"}};
    for (const auto& c : kContribuinte) p.push_back(c);
    p.push_back({0x59, bruto ? "0000" : "000000"});
    roteiro(p, r);
    g_despejo.clear();
    const int rc = dump(junta, nullptr);
    return mutacao::Saida{rc, g_despejo};
  };
  return l;
}

// Readings whose answers are texts, taken as they stand: in the table so
// that every reading is, with nothing to mutate.
mutacao::Leitura cmc7() {
  mutacao::Leitura l;
  l.nome = "ECFIF_le_cmc7";
  l.respostas = {versao(4, 0, true), "A<12345<6789012>345678901234:"};
  l.campos = {texto("versao", 0, 24, 0), texto("linha CMC-7", 1, 10, 1)};
  l.le = [](const std::vector<std::string>& r) {
    roteiro({{0x30, "*"}, {0x50, "0000A11"}}, r);
    char buf[12] = {};
    const int rc = ECFIF_le_cmc7(buf, 10);
    return mutacao::Saida{rc, std::string(buf, sizeof buf)};
  };
  l.intocada = std::string(12, '\0');
  return l;
}

mutacao::Leitura nome(const char* n, int (*le)(int, char*), const char* endereco, std::size_t tamanho) {
  mutacao::Leitura l;
  l.nome = n;
  l.respostas = {std::string("\x01", 1) + std::string("DINHEIRO         ").substr(0, tamanho - 1)};
  l.campos = {texto("nome", 0, tamanho)};
  l.le = [le, endereco, tamanho](const std::vector<std::string>& r) {
    roteiro({{0x50, endereco}}, r);
    std::string buf(tamanho + 1, 'x');
    const int rc = le(2, buf.data());
    return mutacao::Saida{rc, buf};
  };
  l.intocada = std::string(tamanho + 1, 'x');
  return l;
}

std::vector<mutacao::Leitura> tabela() {
  return {configuracao_1024(),
          configuracao_300(),
          datalida(),
          corrige_relogio(),
          evento(),
          usuario(),
          despejo("ECFIF_mf_em_disco", ECFIF_mf_em_disco, false),
          despejo("ECFIF_mf_em_disco_0", ECFIF_mf_em_disco_0, true),
          despejo("ECFIF_mf_em_planilha", ECFIF_mf_em_planilha, false),
          cmc7(),
          nome("ECFIF_le_forma_de_pagamento (2)", ECFIF_le_forma_de_pagamento, "040416", 16),
          nome("ECFIF_le_cnf (2)", ECFIF_le_cnf, "006617", 17)};
}

TEST_F(Frontend, EveryReadingTakesItsNumbersWholeOrFails) {
  const mutacao::Relatorio r = mutacao::roda(tabela());
  yvtest::fakeclock_clear();
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.leituras, 12) << r.texto();
  EXPECT_EQ(r.campos, 106) << r.texto();
  EXPECT_EQ(r.mutacoes, 506) << r.texto();
}

// Every export of the drivers' interface is in the table or reads no number
// from an answer, for the reason given.
TEST(FrontendMutacao, EveryExportIsCovered) {
  std::map<std::string, std::string> sem_leitura;
  auto por = [&](const char* porque, std::initializer_list<const char*> nomes) {
    for (const char* n : nomes) sem_leitura[n] = porque;
  };
  por("sends one command or a short sequence; the answer goes to ECFIF_retornado as the printer gave it",
      {"ECFIF_abre", "ECFIF_abre_com_relat", "ECFIF_abre_gaveta", "ECFIF_abre_relatorio", "ECFIF_cabecalho",
       "ECFIF_canc_anterior", "ECFIF_canc_cupom", "ECFIF_canc_desconto", "ECFIF_canc_item", "ECFIF_cancela",
       "ECFIF_cnf_vinculado", "ECFIF_configura_avulso", "ECFIF_consiste_linha", "ECFIF_desc_subtot",
       "ECFIF_desconta", "ECFIF_descritivo", "ECFIF_entra_verao", "ECFIF_espaceja", "ECFIF_fim_cnf",
       "ECFIF_fim_cnf_vinc", "ECFIF_fim_relat", "ECFIF_fim_venda", "ECFIF_final_nao_icms", "ECFIF_guarda_subtotal",
       "ECFIF_imprime_expandido", "ECFIF_imprime_linha", "ECFIF_imprime_total", "ECFIF_inic_venda_txt",
       "ECFIF_inicia_cnf", "ECFIF_inicio_nao_icms", "ECFIF_inicio_venda", "ECFIF_le_dados", "ECFIF_le_fabricacao",
       "ECFIF_le_relogio", "ECFIF_le_sensores", "ECFIF_leit_x_troca1", "ECFIF_leit_x_troca2", "ECFIF_leitura_x",
       "ECFIF_leitura_x_com_relat", "ECFIF_linha_marcacao", "ECFIF_mf_dia_livre", "ECFIF_mf_estat",
       "ECFIF_mf_le_por_data", "ECFIF_mf_le_por_reducoes", "ECFIF_pagamento", "ECFIF_pode_canc_anterior",
       "ECFIF_pode_desc_item", "ECFIF_publicit", "ECFIF_reducao_z", "ECFIF_reducao_z_com_relat", "ECFIF_registra",
       "ECFIF_rz_sem_esperar", "ECFIF_sai_verao", "ECFIF_texto_avulso", "ECFIF_troco", "ECFIF_verifica",
       "ECFIF_versao", "ECFIF_imprime_barscanras", "ECFIF_imprime_qrcode", "ECFIF_cmd_string",
       "ECFIF_suporta_cmd_string", "ECFIF_desc_item_pos", "ECFIF_imprime_avulso"});
  por("the command road itself: hands the answer on as it came",
      {"ECFIF_exec", "ECFIF_exec_argum", "ECFIF_exec_argum_", "ECFIF_exec_arg_rep", "ECFIF_repete"});
  por("reads only result codes, a flag byte or the version's two binary bytes",
      {"ECFIF_autenticacao", "ECFIF_sensores_ok", "ECFIF_tem_doc_autent"});
  por("reads capability bits of the configuration record, which ECFIF_le_configuracao reads",
      {"ECFIF_pega_configuracao", "ECFIF_permite_imprimir_barscanras", "ECFIF_permite_imprimir_qrcode",
       "ECFIF_suporta_desc_item_pos"});
  por("a fixed answer: no command", {"ECFIF_le_rz", "ECFIF_mf_le_simpl_por_data", "ECFIF_mf_le_simpl_por_reducoes",
                                     "ECFIF_acresc_item_pos", "ECFIF_acresc_subtot", "ECFIF_desconto_subtot",
                                     "ECFIF_id_aplicacao", "ECFIF_mfd_em_disco_por_data",
                                     "ECFIF_mfd_em_arq_por_coo_com_refer", "ECFIF_mf_em_arq_por_data",
                                     "ECFIF_mf_em_arq_por_reducao", "ECFIF_pode_reduzir",
                                     "ECFIF_pode_ler_dados_antes_da_rz", "ECFIF_pode_acres_item", "ECFIF_pode_ler_rz",
                                     "ECFIF_mf_aborta_leitura", "ECFIF_identifica_consumidor",
                                     "ECFIF_suporta_id_consumidor", "ECFIF_mf_em_disco_por_data",
                                     "ECFIF_mf_em_disco_por_reducao", "ECFIF_AC1704_por_coo", "ECFIF_AC1704_por_data",
                                     "ECFIF_max_itens_anteriores"});
  por("no printer answer: the library's own settings, texts and helpers",
      {"ECFIF_ajusta_carac", "ECFIF_envelope_suportado", "ECFIF_escalador", "ECFIF_fim_protocolo",
       "ECFIF_versao_da_biblioteca", "ECFIF_aponta_nvmem", "ECFIF_tratou_argumento", "ECFIF_X_informa_progresso",
       "ECFIF_X_conv_bcd4"});
  por("prints a cheque: of the printer's answers it reads the slip's width byte and the version's two binary "
      "bytes; the layout's numbers come from DEFINCHQ.CFG, read whole",
      {"ECFCHQ_imprime_cheque"});
  EXPECT_EQ(mutacao::cobertura({FRONTEND_CABECALHO}, mutacao::nomes(tabela()), sem_leitura), "");
  // The simulated printer's own header adds addresses, no function.
  EXPECT_TRUE(mutacao::funcoes_do_cabecalho(FPVIRTUAL_CABECALHO).empty());
}

}  // namespace

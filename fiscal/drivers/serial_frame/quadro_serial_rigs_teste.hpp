// What the rig tests of every serial driver share: the readings the
// answer-mutation rig runs into a caller's buffer or into the driver's reply
// area, and the days of the refused-call rig with what they compare. A
// driver gives only what is its own: how one run's answers reach its
// simulated printer, its buffer sizes, its exports.
#ifndef YV_QUADRO_SERIAL_RIGS_TESTE_HPP
#define YV_QUADRO_SERIAL_RIGS_TESTE_HPP

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fpshared.h"
#include "mutacao.hpp"
#include "quadro_serial.hpp"
#include "recusa.hpp"

namespace quadro_serial_rigs {

// ---- The answer-mutation rig ----

// Puts one run's answers (the table's, clean or mutated) where the
// simulated printer answers them from.
using Carga = std::function<void(const std::vector<std::string>&)>;

// What fills a buffer before a reading, so that a byte the reading did not
// write shows.
constexpr char kSentinela = '\x5A';

// A reading into the caller's buffer of n bytes filled with `sentinela`:
// its answer is the buffer as the call left it.
template <typename F>
mutacao::Saida no_buffer(std::size_t n, F chama, char sentinela = '#') {
  std::string b(n, sentinela);
  const int rc = chama(b.data());
  return {rc, b};
}

// The first n bytes of the driver's reply area and its length.
inline std::string retornado(std::size_t n) {
  const auto& v = quadro_serial::valores();
  return std::string(reinterpret_cast<const char*>(v.retornado), n) + "/" + std::to_string(*v.tam_retorno);
}
inline void limpa_retornado() {
  const auto& v = quadro_serial::valores();
  std::memset(v.retornado, '#', 32);
  *v.tam_retorno = 0;
}
// A reading into the reply area (cleared first): its first n bytes and length.
inline mutacao::Saida no_retornado(std::size_t n, const std::function<int()>& chama) {
  limpa_retornado();
  const int rc = chama();
  return {rc, retornado(n)};
}

// A reading run in a child of the test, the printer answering `carga`'s
// answers, whose answer is the caller's buffer of n bytes (filled with the
// sentinel; its first byte NUL where a failed reading empties the text).
inline mutacao::Leitura em_buffer(std::string nome, Carga carga, std::vector<std::string> limpas,
                                  std::vector<mutacao::Campo> campos, std::size_t n,
                                  std::function<int(unsigned char*)> chama, bool primeiro_nul = false) {
  mutacao::Leitura l;
  l.nome = std::move(nome);
  l.respostas = std::move(limpas);
  l.campos = std::move(campos);
  l.intocada = std::string(n, kSentinela);
  if (primeiro_nul) l.intocada[0] = '\0';
  l.le = [carga, n, chama](const std::vector<std::string>& r) {
    return mutacao::em_filho([&] {
      carga(r);
      return no_buffer(n, [&](char* b) { return chama(reinterpret_cast<unsigned char*>(b)); }, kSentinela);
    });
  };
  return l;
}

// The same for a reading whose answer is the driver's reply area (its
// `capacidade` bytes filled with the sentinel, the length -1), as `lido`
// gives it. The layer below copies every accepted answer into that area, so
// after a failure it holds the last raw answer, none of the reading's: only
// a success's contents are compared.
inline mutacao::Leitura em_retornado(std::string nome, Carga carga, std::vector<std::string> limpas,
                                     std::vector<mutacao::Campo> campos, std::function<int()> chama,
                                     std::size_t capacidade, std::function<std::string()> lido) {
  mutacao::Leitura l;
  l.nome = std::move(nome);
  l.respostas = std::move(limpas);
  l.campos = std::move(campos);
  l.intocada = "";
  l.le = [carga, chama, capacidade, lido](const std::vector<std::string>& r) {
    return mutacao::em_filho([&] {
      carga(r);
      const auto& v = quadro_serial::valores();
      std::memset(v.retornado, kSentinela, capacidade);
      *v.tam_retorno = -1;
      const int rc = chama();
      return mutacao::Saida{rc, rc == 0 ? lido() : ""};
    });
  };
  return l;
}

// An information code read with the driver's ECFIF_le_info into the
// caller's text of n bytes.
inline mutacao::Leitura le_info(int (*le)(char*, int), int codigo, Carga carga, std::vector<std::string> limpas,
                                std::vector<mutacao::Campo> campos, std::size_t n) {
  return em_buffer("ECFIF_le_info(" + std::to_string(codigo) + ")", std::move(carga), std::move(limpas),
                   std::move(campos), n,
                   [le, codigo](unsigned char* t) { return le(reinterpret_cast<char*>(t), codigo); }, true);
}

// The longest information text of the drivers and its NUL, with room.
constexpr std::size_t kTexto = 128;
// ECFIF_le_info (or _modo) into a text of kTexto '#'.
inline mutacao::Saida info(int (*le)(char*, int), int codigo) {
  return no_buffer(kTexto, [&](char* t) { return le(t, codigo); });
}
inline mutacao::Saida info_modo(int (*le)(char*, int, int), int codigo, int modo) {
  return no_buffer(kTexto, [&](char* t) { return le(t, codigo, modo); });
}
// ECFIF_le_configuracao into a record of 100 '#'.
inline mutacao::Saida configuracao(int (*le)(unsigned char*)) {
  return no_buffer(100, [&](char* c) { return le(reinterpret_cast<unsigned char*>(c)); });
}

// The exports of a driver's header that read no number from an answer, as
// mutacao::cobertura takes them: each reason with the exports it holds for
// (an export named again takes the later reason).
inline std::map<std::string, std::string> sem_leitura(
    std::initializer_list<std::pair<std::string, std::vector<std::string>>> motivos) {
  std::map<std::string, std::string> m;
  for (const auto& [porque, nomes] : motivos)
    for (const auto& n : nomes) m[n] = porque;
  return m;
}

// The names a driver's list of exports holds (one a line, '#' a comment).
inline std::set<std::string> exportadas(const std::string& lista) {
  std::ifstream in(lista);
  std::set<std::string> v;
  std::string l;
  while (std::getline(in, l)) {
    l = l.substr(0, l.find('#'));
    const auto i = l.find_first_not_of(" \t"), f = l.find_last_not_of(" \t\r");
    if (i != std::string::npos) v.insert(l.substr(i, f - i + 1));
  }
  return v;
}

// The frame's entries that read no number from an answer whatever the
// driver: those whose answer is the frame's own, and those that hand a
// driver's operation or a file on. A driver names the others (the entries
// a driver's own routine answers) and its readings.
inline std::map<std::string, std::string> sem_leitura_do_quadro() {
  return sem_leitura({
      {"a fixed answer of the frame, nothing asked of the printer",
       {"ECFIF_cabecalho", "ECFIF_sensores_ok", "ECFIF_inicio_nao_icms", "ECFIF_final_nao_icms", "ECFIF_cancela",
        "ECFIF_linha_marcacao", "ECFIF_consiste_linha", "ECFIF_pode_ler_dados_antes_da_rz",
        "ECFIF_mf_aborta_leitura", "ECFIF_canc_desconto", "ECFCHQ_usa_verso_cheque"}},
      {"a reading into a file, signed: its lines go as the printer sent them",
       {"ECFIF_mf_em_arq_por_data", "ECFIF_mf_em_arq_por_reducao", "ECFIF_mfd_em_arq_por_coo",
        "ECFIF_mfd_em_arq_por_data", "ECFIF_mfd_em_arq_por_coo_com_refer", "BMTCLOCAL_mf_em_disco_por_data",
        "BMTCLOCAL_mf_em_disco_por_reducao"}},
      {"signs or moves a file the readings wrote", {"ECFIF_assina_paf"}},
      {"keeps the caller's texts in the persistent block", {"ECFIF_identifica_consumidor"}},
      {"the driver's operation (a printed reading, a reduction, an item cancelled, the summer-time switch, the "
       "application's name): its answer is the printer's result code",
       {"ECFIF_mf_le_por_data", "ECFIF_mf_le_simpl_por_data", "ECFIF_rz_sem_esperar", "ECFIF_canc_it_posic",
        "ECFIF_id_aplicacao", "ECFIF_entra_verao", "ECFIF_sai_verao"}},
      {"ECFIF_le_configuracao's record (a reading of the table) kept; after a failure the driver's defaults",
       {"ECFIF_pega_configuracao"}},
      {"a file of the driver's own (the COO-initial file, a kept text) read back, or the caller's bytes written",
       {"ECFBMTCAUX_le_de_arquivo_coo_inicial", "ECFSWAUX_le_de_arquivo", "ECFSWAUX_grava_em_arquivo"}},
      {"writes the COO-initial file from the COO the driver reads whole (its COO reading, of the table)",
       {"ECFBMTCAUX_grava_coo_inicial", "ECFSWAUX_grava_coo_inicial", "ECFBMTCAUX_garante_coo_inicial",
        "ECFSWAUX_garante_coo_inicial"}},
      {"waits", {"ECFBMTCAUX_ms_retardo", "ECFBMTCAUX_retardo", "ECFSW_dorme_ms", "ECFSW_dorme"}},
      {"works on the caller's text, character or bytes; nothing read from the printer",
       {"BMTCLOCAL_completa_campo", "BMTCLOCAL_converte_ASCII_HEXA", "BMTCLOCAL_seta_bit", "BMTCLOCAL_reseta_bit",
        "BMTCLOCAL_testa_bit", "BMTCLOCAL_converte_bcd_hexa"}},
  });
}

// mutacao::cobertura over the driver's header and the frame's, whose every
// entry the driver carries: those its list of exports leaves out are hidden
// in the library and read nothing for a POS; the others the driver does not
// name take the frame's reasons above.
inline std::string cobertura(const std::string& cabecalho, const std::string& lista, const std::set<std::string>& lidas,
                             std::map<std::string, std::string> sem_leitura) {
  const auto exporta = exportadas(lista);
  if (exporta.empty()) return lista + ": no export listed (is it there?)\n";
  const auto quadro = sem_leitura_do_quadro();
  for (const auto& n : mutacao::funcoes_do_cabecalho(YV_QUADRO_SERIAL_CABECALHO)) {
    if (lidas.count(n) != 0 || sem_leitura.count(n) != 0) continue;
    if (exporta.count(n) == 0)
      sem_leitura[n] = "a frame entry this driver does not export";
    else if (quadro.count(n) != 0)
      sem_leitura[n] = quadro.at(n);
  }
  return mutacao::cobertura({cabecalho, YV_QUADRO_SERIAL_CABECALHO}, lidas, sem_leitura);
}

// ---- The refused-call rig ----

// The files of an earlier run (the COO-initial file) would change the
// opening of the next.
inline void apaga_arquivos() {
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.is_regular_file()) std::filesystem::remove(e.path());
}

// A day: `prepara` starts each run afresh; what was sent is every frame the
// simulated printer was asked (`pedidos()`), each followed by `fim`; what
// was kept is the persistent block the driver's ECFIF_aponta_nvmem gives.
template <typename Pedidos>
recusa::Dia dia(std::string nome, std::function<void()> prepara, Pedidos pedidos, const char* fim,
                ECFIF_nvmem_desc* (*aponta_nvmem)()) {
  recusa::Dia d;
  d.nome = std::move(nome);
  d.prepara = std::move(prepara);
  d.enviado = [pedidos, fim] {
    std::string s;
    for (const auto& r : pedidos()) s += r.frame + fim;
    return s;
  };
  d.bloco = [aponta_nvmem] {
    const ECFIF_nvmem_desc* n = aponta_nvmem();
    return std::string(static_cast<const char*>(n->bloco), n->tamanho);
  };
  return d;
}

// A day of a driver that keeps files beside the POS, its frames each on a
// line: every run starts with no file of an earlier run and the printer as
// `recomeca` leaves it; the document is `passos`, the refused calls made
// after `depois_de` of them.
template <typename Pedidos>
recusa::Dia dia_sem_arquivos(std::string nome, std::vector<recusa::Passo> passos, std::size_t depois_de,
                             std::vector<recusa::Recusada> recusadas, std::function<void()> recomeca,
                             Pedidos pedidos, ECFIF_nvmem_desc* (*aponta_nvmem)()) {
  auto d = dia(
      std::move(nome),
      [recomeca] {
        apaga_arquivos();
        recomeca();
      },
      std::move(pedidos), "\n", aponta_nvmem);
  d.passos = std::move(passos);
  d.depois_de = depois_de;
  d.recusadas = std::move(recusadas);
  return d;
}

// A report of two lines, opened and closed.
inline std::vector<recusa::Passo> relatorio(int (*abre)(), int (*linha)(const char*), int (*fim)()) {
  return {{"abre_relatorio", [abre] { return abre(); }},
          {"linha", [linha] { return linha("UM"); }},
          {"linha 2", [linha] { return linha("DOIS"); }},
          {"fim_relat", [fim] { return fim(); }}};
}

// The ranges the fiscal-memory reading by reductions refuses.
inline void recusas_por_reducoes(std::vector<recusa::Recusada>& v, int (*le)(const char*)) {
  v.push_back({"ECFIF_mf_le_por_reducoes com letra", [le] { return le("12A45678"); }});
  v.push_back({"ECFIF_mf_le_por_reducoes curta", [le] { return le("1234"); }});
  v.push_back({"ECFIF_mf_le_por_reducoes nula", [le] { return le(nullptr); }});
}

// The files an earlier download and an earlier register left in the working
// folder: a refused download or register must leave them as they are.
constexpr const char* kAlvo = "alvo.txt";
constexpr const char* kRegistro = "reg.txt";
// A path in a folder that is not there.
constexpr const char* kSemPasta = "sem/pasta/alvo.txt";

// The frame's downloads into a file, over the download at kAlvo, with each
// value their fields refuse: ranges of the wrong width, with a letter,
// ending before they start, missing; paths missing, empty, in a missing
// folder.
inline void recusas_das_descargas(std::vector<recusa::Recusada>& v) {
  struct Faixas {
    const char* nome;
    std::function<int(const char* caminho, const char* faixa)> faz;
    std::vector<const char*> recusadas;  // curta, longa, com letra, invertida
    const char* boa;
  };
  const std::vector<const char*> datas = {"01012631012", "0101263101261", "01A126310126", "310126010126"};
  const Faixas exportes[] = {
      {"ECFIF_mf_em_arq_por_data",
       [](const char* c, const char* f) { return ECFIF_mf_em_arq_por_data(c, nullptr, f, 1); }, datas, "010126310126"},
      {"ECFIF_mf_em_arq_por_reducao",
       [](const char* c, const char* f) { return ECFIF_mf_em_arq_por_reducao(c, nullptr, f, 1); },
       {"0001002", "000100020", "0001A002", "00020001"}, "00010002"},
      {"ECFIF_mfd_em_arq_por_coo", [](const char* c, const char* f) { return ECFIF_mfd_em_arq_por_coo(c, nullptr, f); },
       {"00000100000", "0000010000091", "00000A000009", "000009000001"}, "000001000009"},
      {"ECFIF_mfd_em_arq_por_data",
       [](const char* c, const char* f) { return ECFIF_mfd_em_arq_por_data(c, nullptr, f); }, datas, "010126310126"},
      {"ECFIF_mfd_em_arq_por_coo_com_refer",
       [](const char* c, const char* f) { return ECFIF_mfd_em_arq_por_coo_com_refer(c, nullptr, f, "ref"); },
       {"00000100000", "00000A000009", "000009000001"}, "000001000009"},
  };
  for (const Faixas& e : exportes) {
    const auto faz = e.faz;
    for (const char* f : e.recusadas)
      v.push_back({std::string(e.nome) + " faixa " + f, [faz, f] { return faz(kAlvo, f); }});
    v.push_back({std::string(e.nome) + " faixa nula", [faz] { return faz(kAlvo, nullptr); }});
    const char* boa = e.boa;
    for (const char* c : {static_cast<const char*>(nullptr), "", kSemPasta})
      v.push_back({std::string(e.nome) + " caminho " + (c != nullptr ? "\"" + std::string(c) + "\"" : "nulo"),
                   [faz, c, boa] { return faz(c, boa); }});
  }
}

// ECFIF_atocotepe_gera of the session, over the register at kRegistro, with
// each value it refuses: a type it does not make, a type missing or cut
// short; a path missing, empty, in a missing folder; no session.
inline void recusas_do_atocotepe(std::vector<recusa::Recusada>& v, void* sessao, const char* tipo_bom) {
  auto gera = [sessao](const char* tipo, const char* arquivo) {
    return ECFIF_atocotepe_gera(sessao, const_cast<char*>(tipo), const_cast<char*>(arquivo), 0);
  };
  for (const char* t : {"E99", "E0", "", "E055"})
    v.push_back({std::string("ECFIF_atocotepe_gera tipo \"") + t + "\"", [gera, t] { return gera(t, kRegistro); }});
  v.push_back({"ECFIF_atocotepe_gera tipo nulo", [gera] { return gera(nullptr, kRegistro); }});
  for (const char* c : {static_cast<const char*>(nullptr), "", kSemPasta})
    v.push_back({std::string("ECFIF_atocotepe_gera caminho ") + (c != nullptr ? "\"" + std::string(c) + "\"" : "nulo"),
                 [gera, c, tipo_bom] { return gera(tipo_bom, c); }});
  v.push_back({"ECFIF_atocotepe_gera sem sessao", [tipo_bom] {
                 return ECFIF_atocotepe_gera(nullptr, const_cast<char*>(tipo_bom), const_cast<char*>(kRegistro), 0);
               }});
}

}  // namespace quadro_serial_rigs

#endif

// The calls of a command-set driver that take a path or write or remove a
// file, each with values it refuses, for the days of the refused-call rig
// (testing/recusa): the state report to a path, the downloads and legal
// files these drivers answer 15 to, the printed readings by dates and by Z
// reductions, and the file exchange. A day starts with prepara_pastas,
// which puts an earlier file wherever a call that took a refused value for
// a sound one would write, rename or delete; the rig then holds every
// refused call to leave the working folder byte for byte as it was.
#ifndef YV_FRONTEND_RECUSA_HPP
#define YV_FRONTEND_RECUSA_HPP

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakeclock.hpp"
#include "recusa.hpp"

namespace frontend_recusa {

// An export of the driver under test, by name.
using Resolve = std::function<void*(const char*)>;

template <typename F>
F exporta(const Resolve& r, const char* nome) {
  void* p = r(nome);
  EXPECT_NE(p, nullptr) << nome;
  return reinterpret_cast<F>(p);
}

// The earlier download at the target path: the state report that a day's
// step (passo_relatorio) writes before the refused calls.
constexpr char kSaida[] = "saida";
constexpr char kRelatorio[] = "saida/relatorio.txt";
// The exchange folder, with flag file 1, request 10 and answer 20 waiting.
constexpr char kTroca[] = "troca";
// The sequence of the answer waiting as file 20.
constexpr unsigned char kSeqResposta = 7;

// A folder of 278 characters, whose exchange names pass the 287 a name of
// ECFARQ_monta_nome holds: cut there, the name of file n would be
// "<folder>/QQQQnnnn" without its ".XXX", another file.
inline std::string pasta_longa() {
  return "longa/" + std::string(200, 'a') + "/" + std::string(278 - 207, 'b');
}

// A path past PATH_MAX that names the earlier report.
inline std::string caminho_longo() {
  std::string c = "saida/";
  while (c.size() < 4200) c += "./";
  return c + "relatorio.txt";
}

// The exchange files of a run: flag 1, an earlier request (10) and an
// answer waiting (20), in the exchange folder; the same request and answer
// in the long folder under the names a cut would give 10 and 20; the
// earlier report's folder. The driver's exchange folder is set to the
// exchange folder (no transport of these tests reads it).
inline void prepara_pastas(const Resolve& r) {
  namespace fs = std::filesystem;
  for (const char* p : {kSaida, kTroca, "longa", "nada"}) fs::remove_all(p);
  fs::create_directory(kSaida);
  fs::create_directory(kTroca);
  fs::create_directories(pasta_longa());
  using Envia = int (*)(const char*, int, int, unsigned char*, const unsigned char*, int, int, void (*)());
  const auto envia = exporta<Envia>(r, "ECFARQ_envia_msg");
  exporta<void (*)(const char*, int)>(r, "ECFARQ_cria_sinalizador")(kTroca, 1);
  unsigned char pedido[8] = {0, 5, 1, 0x30, 0, 0, 0, 0};
  const unsigned char texto[] = "Z";
  EXPECT_EQ(envia(kTroca, 11, 10, pedido, texto, 1, 0, nullptr), 0);
  unsigned char resposta[8] = {0, kSeqResposta, 0, 0, 0, 0, 0, 0};
  const unsigned char dados[] = {4, 0};
  EXPECT_EQ(envia(kTroca, 21, 20, resposta, dados, 2, 0, nullptr), 0);
  fs::copy_file("troca/QQQQ0010.XXX", pasta_longa() + "/QQQQ0010");
  fs::copy_file("troca/QQQQ0020.XXX", pasta_longa() + "/QQQQ0020");
  std::strcpy(static_cast<char*>(exporta<void*>(r, "ECFIF_redir_local")), kTroca);
}

// The day's step that writes the earlier report.
inline recusa::Passo passo_relatorio(const Resolve& r) {
  const auto exec = exporta<int (*)(int, const char*)>(r, "ECFIF_exec_argum");
  return {"relatorio em disco", [exec] { return exec(27, (std::string("%4") + kRelatorio).c_str()); }};
}

// "%4<path>": the state report to a path that names no file it can write.
inline std::vector<recusa::Recusada> relatorio_em_disco(const Resolve& r) {
  const auto exec = exporta<int (*)(int, const char*)>(r, "ECFIF_exec_argum");
  const std::vector<std::pair<std::string, std::string>> caminhos = {
      {"empty", ""},
      {"a folder", "saida"},
      {"a missing folder", "nada/relatorio.txt"},
      {"the report taken for a folder", std::string(kRelatorio) + "/"},
      {"a name past 255 characters", std::string(kRelatorio) + std::string(250, 'x')},
      {"past PATH_MAX", caminho_longo()},
  };
  std::vector<recusa::Recusada> v;
  for (const auto& [nome, c] : caminhos)
    v.push_back({"%4 " + nome, [exec, t = "%4" + c] { return exec(27, t.c_str()); }});
  return v;
}

// The printed readings by dates (two ddmmyy and an optional mode digit)
// and by Z reductions (two CRZ of 4 digits): ranges of another width,
// letters, reversed, a day that is none, past the last Z.
inline std::vector<recusa::Recusada> leituras(const Resolve& r) {
  using Le = int (*)(const char*);
  const auto data = exporta<Le>(r, "ECFIF_mf_le_por_data");
  const auto crz = exporta<Le>(r, "ECFIF_mf_le_por_reducoes");
  struct Caso {
    Le f;
    const char* nome;
    const char* faixa;
  };
  const Caso casos[] = {
      {data, "11 digits", "01122631122"},       {data, "14 digits", "01122631122600"},
      {data, "letters", "01AB26311226"},         {data, "a letter for the mode", "011226311226X"},
      {data, "reversed", "311226011226"},        {data, "day 32", "320226010326"},
      {data, "29 February 2026", "290226010326"}, {data, "empty", ""},
      {crz, "7 digits", "0000000"},              {crz, "10 digits", "0000000000"},
      {crz, "letters", "00A00000"},              {crz, "reversed", "00010000"},
      {crz, "past the last Z", "00000001"},      {crz, "empty", ""},
  };
  std::vector<recusa::Recusada> v;
  for (const Caso& c : casos)
    v.push_back({std::string(c.f == data ? "mf_le_por_data " : "mf_le_por_reducoes ") + c.nome,
                 [f = c.f, t = std::string(c.faixa)] { return f(t.c_str()); }});
  return v;
}

// The downloads and legal files by a range into a path, which these
// drivers answer 15 to: each with the earlier download at its path and a
// range of another width, with letters, reversed or of a day that is none,
// and with a sound range to a path that is empty, null, past PATH_MAX or
// in a missing folder; with um_valor the first alone (a fixed answer that
// another day holds to the whole table).
struct Baixa {
  const char* nome;
  bool por_data;  // else by COO or CRZ
};
inline const std::vector<Baixa>& baixas() {
  static const std::vector<Baixa> v = {
      {"ECFIF_mf_em_arq_por_data", true},   {"ECFIF_mf_em_arq_por_reducao", false},
      {"ECFIF_mfd_em_arq_por_data", true},  {"ECFIF_mfd_em_arq_por_coo", false},
      {"ECFIF_mfd_em_arq_por_coo_com_refer", false},
  };
  return v;
}

inline std::vector<recusa::Recusada> baixas_em_arquivo(const Resolve& r, const std::vector<Baixa>& quais,
                                                       bool um_valor = false) {
  using Baixa_t = int (*)(const char*, int*, const char*);
  std::vector<recusa::Recusada> v;
  for (const Baixa& b : quais) {
    const auto f = exporta<Baixa_t>(r, b.nome);
    const std::string sao = b.por_data ? "011226311226" : "000001000010";
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> casos = {
        {"11 digits", {kRelatorio, b.por_data ? "01122631122" : "00000100001"}},
        {"letters", {kRelatorio, b.por_data ? "01AB26311226" : "0000A1000010"}},
        {"reversed", {kRelatorio, b.por_data ? "311226011226" : "000010000001"}},
        {b.por_data ? "day 32" : "empty range", {kRelatorio, b.por_data ? "320226010326" : ""}},
        {"empty path", {"", sao}},
        {"path past PATH_MAX", {caminho_longo(), sao}},
        {"missing folder", {"nada/relatorio.txt", sao}},
    };
    for (const auto& [nome, c] : casos) {
      v.push_back({std::string(b.nome) + " " + nome, [f, caminho = c.first, faixa = c.second] {
                     int n = -1;
                     return f(caminho.c_str(), &n, faixa.c_str());
                   }});
      if (um_valor) break;
    }
    if (!um_valor)
      v.push_back({std::string(b.nome) + " null path", [f, sao] { return f(nullptr, nullptr, sao.c_str()); }});
  }
  return v;
}

// The other exports of these drivers that would write a file on the
// makers' drivers and answer 15 here: the detail memory to callbacks (three
// texts), the Ato COTEPE registers, the fiscal memory by dates and by Z to
// the disk.
inline std::vector<recusa::Recusada> outras_fixas(const Resolve& r) {
  using Tres = int (*)(const char*, const char*, const char*);
  const auto data = exporta<Tres>(r, "ECFIF_mfd_em_disco_por_data");
  const auto coo = exporta<Tres>(r, "ECFIF_mfd_em_disco_por_coo");
  const auto inicia = exporta<int (*)(void*, int)>(r, "ECFIF_atocotepe_inicia");
  const auto gera = exporta<int (*)(void*, void*, void*, int)>(r, "ECFIF_atocotepe_gera");
  const auto termina = exporta<int (*)(void*)>(r, "ECFIF_atocotepe_termina");
  const auto disco_data = exporta<int (*)()>(r, "ECFIF_mf_em_disco_por_data");
  const auto disco_crz = exporta<int (*)()>(r, "ECFIF_mf_em_disco_por_reducao");
  return {
      {"mfd_em_disco_por_data reversed", [data] { return data(kRelatorio, "311226011226", nullptr); }},
      {"mfd_em_disco_por_coo letters", [coo] { return coo(kRelatorio, "0000A1000010", nullptr); }},
      {"atocotepe_inicia null", [inicia] { return inicia(nullptr, 0); }},
      {"atocotepe_gera E05 to the earlier file", [gera] {
         char sessao[64] = {}, tipo[] = "E05", caminho[sizeof kRelatorio];
         std::memcpy(caminho, kRelatorio, sizeof kRelatorio);
         return gera(sessao, tipo, caminho, 0);
       }},
      {"atocotepe_gera null", [gera] { return gera(nullptr, nullptr, nullptr, -1); }},
      {"atocotepe_termina null", [termina] { return termina(nullptr); }},
      {"mf_em_disco_por_data", [disco_data] { return disco_data(); }},
      {"mf_em_disco_por_reducao", [disco_crz] { return disco_crz(); }},
  };
}

// The exchange's waits count seconds of the wall clock, which the days hold
// still: the scheduler of a wait moves it on, so that a wait a refused call
// should never have begun ends all the same.
inline void avanca_relogio() { yvtest::fakeclock_advance(1); }

// The file exchange (exported by every command-set driver): a temporary
// number that is the final one, a folder whose names do not fit, a missing
// folder, headers, lengths and buffers that do not go together, an
// incoming file that is the final one, a command code past its byte, a
// text past the message's length. The exports that answer nothing (apaga,
// cria_sinalizador) answer 1 here: what they did is in the folder.
inline std::vector<recusa::Recusada> troca(const Resolve& r) {
  using Envia = int (*)(const char*, int, int, unsigned char*, const unsigned char*, int, int, void (*)());
  using Recebe = int (*)(const char*, const char*, unsigned char*, unsigned char*, int);
  using Espera = int (*)(const char*, int, int, const unsigned char*, unsigned char*, unsigned char*, int, void (*)(),
                         int);
  const auto envia = exporta<Envia>(r, "ECFARQ_envia_msg");
  const auto recebe = exporta<Recebe>(r, "ECFARQ_recebeu_msg");
  const auto espera = exporta<Espera>(r, "ECFARQ_espera_msg");
  const auto exec = exporta<int (*)(int, const char*)>(r, "ECFARQ_exec_arg");
  const auto apaga = exporta<void (*)(const char*, int)>(r, "ECFARQ_apaga");
  const auto cria = exporta<void (*)(const char*, int)>(r, "ECFARQ_cria_sinalizador");
  using Escalador = void (*)();
  const auto escalador = exporta<Escalador* (*)()>(r, "FPSHARED_aponta_pfunc_escalador");
  // A command through the exchange, the POS's scheduler moving the clock on.
  auto comando = [exec, escalador](int codigo, std::string texto) {
    return [=] {
      const Escalador antes = *escalador();
      *escalador() = avanca_relogio;
      const int rc = exec(codigo, texto.c_str());
      *escalador() = antes;
      return rc;
    };
  };
  const std::string longa = pasta_longa();
  // A message written as file temp, renamed to final.
  auto msg = [envia](std::string pasta, int temp, int final, bool cabecalho, int tamanho, bool com_dados) {
    return [=] {
      unsigned char cab[8] = {0, 9, 1, 0x30, 0, 0, 0, 0};
      const unsigned char dados[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
      return envia(pasta.c_str(), temp, final, cabecalho ? cab : nullptr, com_dados ? dados : nullptr, tamanho, 0,
                   nullptr);
    };
  };
  auto recebeu = [recebe](std::string final, std::string entrada, bool cabecalho, bool com_dados, int capacidade) {
    return [=] {
      unsigned char cab[8] = {}, dados[16] = {};
      return recebe(final.c_str(), entrada.c_str(), cabecalho ? cab : nullptr, com_dados ? dados : nullptr,
                    capacidade) == 1
                 ? 0
                 : 1;
    };
  };
  auto esperou = [espera](std::string pasta, int final, int entrada, bool pedido) {
    return [=] {
      const unsigned char ped[8] = {0xDA, kSeqResposta, 0, 0, 0, 0, 0, 0};
      unsigned char resp[8] = {}, dados[16] = {};
      return espera(pasta.c_str(), final, entrada, pedido ? ped : nullptr, resp, dados, sizeof dados, avanca_relogio,
                    0);
    };
  };
  return {
      {"envia_msg temporary 10 final 10", msg(kTroca, 10, 10, true, 4, true)},
      {"envia_msg temporary 10010 final 10", msg(kTroca, 10010, 10, true, 4, true)},
      {"envia_msg names past the path", msg(longa, 11, 10, true, 4, true)},
      {"envia_msg missing folder", msg("nada", 11, 10, true, 4, true)},
      {"envia_msg null header", msg(kTroca, 11, 10, false, 4, true)},
      {"envia_msg length -1", msg(kTroca, 11, 10, true, -1, true)},
      {"envia_msg length 65536", msg(kTroca, 11, 10, true, 65536, true)},
      {"envia_msg null data", msg(kTroca, 11, 10, true, 4, false)},
      {"recebeu_msg incoming as final", recebeu("troca/QQQQ0020.XXX", "troca/QQQQ0020.XXX", true, true, 16)},
      {"recebeu_msg incoming as final, another spelling",
       recebeu("troca/./QQQQ0020.XXX", "troca/QQQQ0020.XXX", true, true, 16)},
      {"recebeu_msg null data", recebeu("troca/QQQQ0022.XXX", "troca/QQQQ0020.XXX", true, false, 16)},
      {"recebeu_msg capacity -1", recebeu("troca/QQQQ0022.XXX", "troca/QQQQ0020.XXX", true, true, -1)},
      {"recebeu_msg null header", recebeu("troca/QQQQ0022.XXX", "troca/QQQQ0020.XXX", false, true, 16)},
      {"espera_msg incoming 20 final 20", esperou(kTroca, 20, 20, true)},
      {"espera_msg names past the path", esperou(longa, 22, 20, true)},
      {"espera_msg null request", esperou(kTroca, 22, 20, false)},
      {"exec_arg code 256", comando(256, "Z")},
      {"exec_arg code -1", comando(-1, "Z")},
      {"exec_arg text 65536", comando(0x30, std::string(65536, 'Z'))},
      {"apaga names past the path", [apaga, longa] {
         apaga(longa.c_str(), 10);
         return 1;
       }},
      {"cria_sinalizador names past the path", [cria, longa] {
         cria(longa.c_str(), 1);
         return 1;
       }},
      {"cria_sinalizador missing folder", [cria] {
         cria("nada", 1);
         return 1;
       }},
  };
}

}  // namespace frontend_recusa

#endif

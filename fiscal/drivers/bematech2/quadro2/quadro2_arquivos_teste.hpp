// What the tests of every second-generation driver share about the files a
// call writes for the POS (downloads, readings into a file, legal files,
// register files): the values each of their fields refuses, and the frame's
// calls, with good values for a day's steps and with those refused for the
// refused-call rig (quadro2_fluxo_teste.hpp holds the frame's writers for
// the stream-fault rig). A driver's fixture takes them by deriving from
// Arquivos<its fixture>.
#ifndef YV_QUADRO2_ARQUIVOS_TESTE_HPP
#define YV_QUADRO2_ARQUIVOS_TESTE_HPP

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "quadro2_carga_teste.hpp"
#include "yvtest.hpp"

namespace quadro2_teste {

// A text argument that may be null.
using Texto = std::optional<std::string>;
inline const char* c_str(const Texto& t) { return t ? t->c_str() : nullptr; }
inline std::string mostra(const Texto& t) { return t ? "\"" + *t + "\"" : "null"; }

// A text with the name of every temporary of a download ("<file>.tmp<pid>.<n>",
// which holds the process and the count of the run) as "<file>.tmp": what
// the maker's library was sent, or wrote, the same in every run.
inline std::string sem_temporario(const std::string& t) {
  return std::regex_replace(t, std::regex("\\.tmp[0-9]+\\.[0-9]+"), ".tmp");
}

// A named call, as the rigs take a day's step or a refused call.
struct Chamada {
  std::string nome;
  std::function<int()> faz;
};
// The calls as a rig's type of them (recusa::Passo, recusa::Recusada).
template <typename T>
std::vector<T> como(const std::vector<Chamada>& v) {
  std::vector<T> r;
  for (const Chamada& c : v) r.push_back(T{c.nome, c.faz});
  return r;
}

// Two limits given apart, refused: the case's name and the two texts.
struct Par {
  std::string nome;
  Texto a, b;
};

// Dates ddmmyyyy: short, long, a letter, reversed, no day, no month, null.
inline std::vector<Par> datas_recusadas() {
  return {{"7 digitos", "0101202", "31122024"},   {"9 digitos", "010120245", "31122024"},
          {"letra", "0101202A", "31122024"},      {"invertidas", "31122024", "01012024"},
          {"dia 32", "32012024", "31122024"},     {"dia 0", "00012024", "31122024"},
          {"mes 13", "01132024", "31122024"},     {"primeira nula", std::nullopt, "31122024"},
          {"ultima nula", "01012024", std::nullopt}};
}

// Counters (COO, reductions) of at most `maximo` digits: one digit more, a
// letter, reversed, empty, a blank, null.
inline std::vector<Par> numeros_recusados(std::size_t maximo) {
  return {{"longo", std::string(maximo + 1, '1'), std::string(maximo + 1, '2')},
          {"letra", "12A", "200"},
          {"invertidos", "200", "100"},
          {"vazio", "", "100"},
          {"branco", " 100", "200"},
          {"primeiro nulo", std::nullopt, "100"},
          {"ultimo nulo", "100", std::nullopt}};
}

// Ranges in one text: dates ddmmyyddmmyy, reductions of 4 digits, COOs of 6.
inline std::vector<Texto> faixas_de_datas_recusadas() {
  return {"01012431122", "0101243112245", "0101243112AA", "311224010124", "320124311224", "011324311224",
          std::nullopt};
}
inline std::vector<Texto> faixas_de_reducoes_recusadas() {
  return {"0001004", "000100420", "0001004A", "00420001", std::nullopt};
}
inline std::vector<Texto> faixas_de_coo_recusadas() {
  return {"00001000002", "0000100000200", "00001A000020", "000020000010", std::nullopt};
}

// Paths that name no file: null, empty, in no folder, a folder's own name.
inline std::vector<Texto> caminhos_recusados() { return {std::nullopt, "", "sem/pasta/arquivo.txt", "."}; }

// Driver: the driver's fixture, a Carga.
template <typename Driver>
class Arquivos : public Driver {
 protected:
  using Mf = int (*)(const char*, int*, const char*, int);
  using Mfd = int (*)(const char*, int*, const char*);
  using MfdRefer = int (*)(const char*, int*, const char*, const char*);
  using Seis = int (*)(const char*, int*, void*, int, const char*, const char*);
  using Quatro = int (*)(const char*, int*, void*, int);
  using Gera = int (*)(void*, void*, void*, int);

  // The files of the frame's calls, each left by an earlier call of the day.
  static constexpr const char* kMf = "mf.txt";
  static constexpr const char* kEspelho = "espelho.txt";
  static constexpr const char* kLegal = "legal.txt";
  static constexpr const char* kRegistro = "reg.txt";
  // The file of the driver's binary downloads.
  static constexpr const char* kSaida = "saida.bin";

  // One of the driver's downloads of the frame's shape (path, count, unused,
  // kind, first, last) and the file it writes.
  struct Download {
    const char* nome;
    const char* arquivo;
  };

  template <typename F>
  F fn(const char* nome) {
    return this->template f<F>(nome);
  }

  // The frame's calls.
  int mf_em_arq(const char* nome, const char* caminho, const char* faixa) {
    int n = 7;
    return fn<Mf>(nome)(caminho, &n, faixa, 1);
  }
  int mfd_em_arq(const char* nome, const char* caminho, const char* faixa) {
    int n = 7;
    return fn<Mfd>(nome)(caminho, &n, faixa);
  }
  int seis(const char* nome, const char* caminho, int tipo, const char* a, const char* b) {
    int n = 7;
    return fn<Seis>(nome)(caminho, &n, nullptr, tipo, a, b);
  }
  int quatro(const char* nome, const char* caminho) {
    int n = 7;
    return fn<Quatro>(nome)(caminho, &n, nullptr, 0);
  }

  // The register session of the day (the POS's record).
  struct Sessao {
    void* area = nullptr;
    int32_t tamanho = 0;
  };
  Sessao sessao;
  int inicia() { return fn<int (*)(void*, int)>("ECFIF_atocotepe_inicia")(&sessao, 0); }
  int gera(const char* registro, const char* arquivo) {
    return fn<Gera>("ECFIF_atocotepe_gera")(&sessao, const_cast<char*>(registro), const_cast<char*>(arquivo), 0);
  }
  int termina() { return fn<int (*)(void*)>("ECFIF_atocotepe_termina")(&sessao); }

  // The files an earlier day's calls left at the paths of the frame's calls
  // (and at the brand's own), each holding what an earlier call left, so
  // that each refused call meets one at its path.
  static void deixa_arquivos_anteriores(std::initializer_list<const char*> da_marca) {
    for (const char* a : {kMf, kEspelho, kLegal, kRegistro})
      yvtest::write_file(a, std::string("anterior: ") + a + "\n");
    for (const char* a : da_marca) yvtest::write_file(a, std::string("anterior: ") + a + "\n");
  }

  // A day's steps into the same files: a register session with a download
  // of the detail memory (of `tipo`) and a register.
  std::vector<Chamada> passos_do_dia(int tipo) {
    return {{"atocotepe_inicia", [this] { return inicia(); }},
            {"binMFD_por_coo", [this, tipo] { return seis("ECFIF_binMFD_por_coo", kSaida, tipo, "000100", "000200"); }},
            {"atocotepe_gera E07", [this] { return gera("E07", kRegistro); }},
            {"atocotepe_termina", [this] { return termina(); }}};
  }

  // The driver's downloads with every value their fields refuse, each at
  // the path of an earlier call's file: those by dates and those by counters
  // of at most `digitos` digits with each refused pair; each of them, and
  // ECFIF_binMF_em_arq, at each path of `caminhos`.
  std::vector<Chamada> recusadas_dos_downloads(int tipo, const std::vector<Download>& por_data,
                                               const std::vector<Download>& por_numero, std::size_t digitos,
                                               const std::vector<Texto>& caminhos) {
    std::vector<Chamada> r;
    const auto com_pares = [&](const std::vector<Download>& v, const std::vector<Par>& pares) {
      for (const Download& d : v)
        for (const Par& p : pares)
          r.push_back({std::string(d.nome) + " " + p.nome,
                       [this, d, tipo, p] { return seis(d.nome, d.arquivo, tipo, c_str(p.a), c_str(p.b)); }});
    };
    com_pares(por_data, datas_recusadas());
    com_pares(por_numero, numeros_recusados(digitos));
    for (const Texto& c : caminhos) {
      const std::string em = " path " + mostra(c).substr(0, 40);
      r.push_back({"ECFIF_binMF_em_arq" + em, [this, c] { return quatro("ECFIF_binMF_em_arq", c_str(c)); }});
      for (const Download& d : por_data)
        r.push_back({d.nome + em, [this, d, tipo, c] { return seis(d.nome, c_str(c), tipo, "01012024", "31122024"); }});
      for (const Download& d : por_numero)
        r.push_back({d.nome + em, [this, d, tipo, c] { return seis(d.nome, c_str(c), tipo, "100", "200"); }});
    }
    return r;
  }

  // The frame's calls with every value their fields refuse, each at the
  // path of an earlier call's file.
  std::vector<Chamada> recusadas_do_quadro() {
    std::vector<Chamada> r;
    for (const Texto& t : faixas_de_datas_recusadas()) {
      r.push_back({"ECFIF_mf_em_arq_por_data " + mostra(t),
                   [this, t] { return mf_em_arq("ECFIF_mf_em_arq_por_data", kMf, c_str(t)); }});
      r.push_back({"ECFIF_mfd_em_arq_por_data " + mostra(t),
                   [this, t] { return mfd_em_arq("ECFIF_mfd_em_arq_por_data", kEspelho, c_str(t)); }});
    }
    for (const Texto& t : faixas_de_reducoes_recusadas())
      r.push_back({"ECFIF_mf_em_arq_por_reducao " + mostra(t),
                   [this, t] { return mf_em_arq("ECFIF_mf_em_arq_por_reducao", kMf, c_str(t)); }});
    for (const Texto& t : faixas_de_coo_recusadas())
      r.push_back({"ECFIF_mfd_em_arq_por_coo " + mostra(t),
                   [this, t] { return mfd_em_arq("ECFIF_mfd_em_arq_por_coo", kEspelho, c_str(t)); }});
    r.push_back({"ECFIF_mfd_em_arq_por_coo_com_refer 11 characters", [this] {
                   int n = 7;
                   return fn<MfdRefer>("ECFIF_mfd_em_arq_por_coo_com_refer")(kEspelho, &n, "00001000002", "REF");
                 }});
    for (const Par& p : datas_recusadas())
      r.push_back({"ECFIF_AC1704_por_data " + p.nome,
                   [this, p] { return seis("ECFIF_AC1704_por_data", kLegal, 0, c_str(p.a), c_str(p.b)); }});
    for (const Texto& c : caminhos_recusados()) {
      r.push_back({"ECFIF_mf_em_arq_por_data path " + mostra(c),
                   [this, c] { return mf_em_arq("ECFIF_mf_em_arq_por_data", c_str(c), "010124311224"); }});
      r.push_back({"ECFIF_mfd_em_arq_por_coo path " + mostra(c),
                   [this, c] { return mfd_em_arq("ECFIF_mfd_em_arq_por_coo", c_str(c), "000010000020"); }});
      r.push_back({"ECFIF_AC1704_por_data path " + mostra(c),
                   [this, c] { return seis("ECFIF_AC1704_por_data", c_str(c), 0, "01012024", "31122024"); }});
      r.push_back({"ECFIF_atocotepe_gera path " + mostra(c), [this, c] { return gera("E06", c_str(c)); }});
    }
    for (const Texto& t : std::vector<Texto>{"E12", "E09", "e06", "", std::nullopt})
      r.push_back({"ECFIF_atocotepe_gera " + mostra(t), [this, t] { return gera(c_str(t), kRegistro); }});
    // The signing step with nothing to sign or nowhere to put it.
    using Assina = int (*)(const char*, const char*);
    r.push_back({"ECFIF_assina_paf null", [this] { return fn<Assina>("ECFIF_assina_paf")(nullptr, kLegal); }});
    r.push_back({"ECFIF_assina_paf missing", [this] { return fn<Assina>("ECFIF_assina_paf")("nao_ha.txt", kLegal); }});
    return r;
  }
};

}  // namespace quadro2_teste

#endif

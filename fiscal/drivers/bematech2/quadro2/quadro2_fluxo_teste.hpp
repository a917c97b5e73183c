// What the stream-fault tests of every second-generation driver share: a
// writer of a file for the POS (a download, a reading into a file, a legal
// file, a register file) as the rig takes it, the POS's file holding an
// earlier call's bytes when the rig starts, and the frame's writers. A
// driver's fixture takes them by deriving from Fluxo<its fixture>.
#ifndef YV_QUADRO2_FLUXO_TESTE_HPP
#define YV_QUADRO2_FLUXO_TESTE_HPP

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fluxo.hpp"
#include "quadro2_arquivos_teste.hpp"
#include "yvtest.hpp"

namespace quadro2_teste {

// One row of a driver's table: the writer and what its run takes.
struct CasoFluxo {
  const char* nome;
  fluxo::Contagem contagem;
};
inline void PrintTo(const CasoFluxo& c, std::ostream* os) { *os << c.nome; }

template <typename Driver>
class Fluxo : public Arquivos<Driver> {
 protected:
  using A = Arquivos<Driver>;

  // A writer of the POS's file `arquivo`, which the call replaces whole;
  // each run starts from `prepara`.
  static fluxo::Escritor escritor(std::string nome, std::string arquivo, std::function<void()> prepara,
                                  std::function<int()> grava) {
    fluxo::Escritor e;
    e.nome = std::move(nome);
    e.arquivo = std::move(arquivo);
    e.forma = fluxo::Forma::Substitui;
    e.prepara = std::move(prepara);
    e.grava = std::move(grava);
    e.mesmo = sem_temporario;
    return e;
  }

  // The frame's writers: the readings into a file, the mirror, the legal
  // file by dates and a register of several lines.
  std::vector<fluxo::Escritor> escritores_do_quadro(const std::function<void()>& prepara, const char* registro) {
    std::vector<fluxo::Escritor> v;
    v.push_back(escritor("mf_em_arq_por_data", A::kMf, prepara,
                         [this] { return this->mf_em_arq("ECFIF_mf_em_arq_por_data", A::kMf, "010124311224"); }));
    v.push_back(escritor("mf_em_arq_por_reducao", A::kMf, prepara,
                         [this] { return this->mf_em_arq("ECFIF_mf_em_arq_por_reducao", A::kMf, "00010042"); }));
    v.push_back(escritor("mfd_em_arq_por_coo", A::kEspelho, prepara, [this] {
      return this->mfd_em_arq("ECFIF_mfd_em_arq_por_coo", A::kEspelho, "000010000020");
    }));
    v.push_back(escritor("mfd_em_arq_por_data", A::kEspelho, prepara, [this] {
      return this->mfd_em_arq("ECFIF_mfd_em_arq_por_data", A::kEspelho, "010124311224");
    }));
    v.push_back(escritor("AC1704_por_data", A::kLegal, prepara,
                         [this] { return this->seis("ECFIF_AC1704_por_data", A::kLegal, 0, "01012024", "31122024"); }));
    v.push_back(escritor(std::string("atocotepe_gera_") + registro, A::kRegistro, prepara, [this, registro] {
      if (this->inicia() != 0) return -1;
      const int r = this->gera(registro, A::kRegistro);
      this->termina();
      return r;
    }));
    return v;
  }

  // The driver's downloads of the frame's shape, a writer each (named as
  // the export without its prefix): by dates over 2024, by counters from
  // 100 to 200.
  void escritores_dos_downloads(std::vector<fluxo::Escritor>& v, const std::function<void()>& prepara, int tipo,
                                const std::vector<typename A::Download>& por_data,
                                const std::vector<typename A::Download>& por_numero) {
    const auto um = [&](const typename A::Download& d, const char* a, const char* b) {
      v.push_back(escritor(std::string(d.nome).substr(std::strlen("ECFIF_")), d.arquivo, prepara,
                           [this, d, tipo, a, b] { return this->seis(d.nome, d.arquivo, tipo, a, b); }));
    };
    for (const auto& d : por_data) um(d, "01012024", "31122024");
    for (const auto& d : por_numero) um(d, "000100", "000200");
  }

  // Runs the writer named `nome` of `escritores` with an earlier call's
  // file at its path: what the rig ran.
  static fluxo::Contagem roda(const std::vector<fluxo::Escritor>& escritores, const std::string& nome) {
    for (const fluxo::Escritor& e : escritores) {
      if (e.nome != nome) continue;
      yvtest::write_file(e.arquivo, "what an earlier call left at " + e.arquivo + "\n");
      return fluxo::roda(e);
    }
    ADD_FAILURE() << "no writer " << nome;
    return {};
  }
};

}  // namespace quadro2_teste

#endif

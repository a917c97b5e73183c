// What the answer-mutation tests of every second-generation driver share:
// a reading run in a child of the test over the answers its stand-in is
// scripted with, and the readings into a caller's buffer or into the
// driver's reply area with what they leave there. A driver's fixture takes
// them by deriving from Rigs<its fixture>, which gives only how one run's
// answers reach its stand-in.
#ifndef YV_QUADRO2_RIGS_TESTE_HPP
#define YV_QUADRO2_RIGS_TESTE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mutacao.hpp"
#include "quadro2_carga_teste.hpp"

namespace quadro2_teste {

// The frame's entries (quadro2.h) that read no number from an answer for
// every second-generation driver; a driver's table holds the frame's
// readings (ECFIF_le_datalida) over its own library.
inline std::map<std::string, std::string> sem_leitura_do_quadro() {
  const std::string operacao = "an operation: it sends, and reads back only the printer's result code";
  std::map<std::string, std::string> q = {
      {"ECFIF_pega_configuracao", "ECFIF_le_configuracao, kept"},
      {"ECFIF_apenas_versao", "ECFIF_versao"},
      {"ECFIF_pode_reduzir", "reads the fiscal flags, a binary value"},
      {"ECFIF_ajusta_carac", "a character filter"},
      {"ECFIF_versao_da_biblioteca", "a text of the library"},
      {"ECFIF_envelope_suportado", "answers a constant"},
      {"ECFIF_suporta_id_consumidor", "answers a constant"},
      {"ECFIF_libera_memoria", "frees memory"},
      {"ECFIF_identifica_consumidor", "keeps a text"},
      {"ECFIF_publicit", "keeps a text"},
      {"ECFIF_assina_paf", "signs a file"},
      {"ECFIF_cabecalho", "answers a constant"},
      {"ECFIF_repete", "runs a kept operation again"},
  };
  for (const char* n : {"ECFIF_aponta_buffer_protocolo", "ECFIF_aponta_maxtam_resposta", "ECFIF_aponta_nvmem",
                        "ECFIF_aponta_retornado", "ECFIF_aponta_tam_resposta_ecf", "ECFIF_aponta_tam_retorno",
                        "ECFIF_aponta_ultimo_comando"})
    q[n] = "the address of a datum of the driver";
  for (const char* n :
       {"ECFIF_AC1704_por_data", "ECFIF_canc_desconto", "ECFIF_cancela", "ECFIF_entra_verao", "ECFIF_sai_verao",
        "ECFIF_espera_terminar_reducao", "ECFIF_final_nao_icms", "ECFIF_inic_venda_txt", "ECFIF_inicio_venda",
        "ECFIF_leit_x_troca1", "ECFIF_leit_x_troca2", "ECFIF_leitura_x_com_relat", "ECFIF_mf_aborta_leitura",
        "ECFIF_mf_em_arq_por_data", "ECFIF_mf_em_arq_por_reducao", "ECFIF_mf_le_por_data", "ECFIF_mf_le_por_reducoes",
        "ECFIF_mf_le_simpl_por_data", "ECFIF_mf_le_simpl_por_reducoes", "ECFIF_mfd_em_arq_por_coo",
        "ECFIF_mfd_em_arq_por_coo_com_refer", "ECFIF_mfd_em_arq_por_data", "ECFIF_mfd_em_disco_por_coo",
        "ECFIF_mfd_em_disco_por_data", "ECFIF_reducao_z_com_relat", "ECFIF_rz_sem_esperar", "ECFIF_troco",
        "ECFCHQ_imprime_verso_cheque", "ECFCHQ_usa_verso_cheque"})
    q[n] = operacao;
  return q;
}

// Driver: the driver's fixture, a Carga.
template <typename Driver>
class Rigs : public Driver {
 protected:
  // What fills a buffer before a reading, so that a byte the reading did not
  // write shows; the reply-area bytes a reading is compared on.
  static constexpr char kSentinela = '\xEE';
  static constexpr std::size_t kRetornado = 32;

  // Puts one run's answers (the table's, clean or mutated) on the stand-in.
  using Carga = std::function<void(const std::vector<std::string>&)>;

  // A reading whose run puts its answers on the stand-in with `carga`, then
  // calls `chama`: each run in a child, so that the driver starts from the
  // same state every time, or in the test's process (`no_processo`) for one
  // that keeps nothing between calls.
  static mutacao::Leitura leitura_em(std::string nome, std::vector<std::string> respostas,
                                     std::vector<mutacao::Campo> campos, std::string intocada, int rc_limpo,
                                     Carga carga, std::function<mutacao::Saida()> chama, bool no_processo = false) {
    mutacao::Leitura l;
    l.nome = std::move(nome);
    l.respostas = std::move(respostas);
    l.campos = std::move(campos);
    l.intocada = std::move(intocada);
    l.rc_limpo = rc_limpo;
    l.le = [carga, chama, no_processo](const std::vector<std::string>& r) {
      auto le = [&] {
        carga(r);
        return chama();
      };
      return no_processo ? le() : mutacao::em_filho(le);
    };
    return l;
  }

  // What a reading into ECFIF_retornado leaves the caller: its first n bytes
  // and the length (-1 before the reading).
  static std::string intocado_retornado(std::size_t n = kRetornado, char sentinela = kSentinela) {
    return std::string(n, sentinela) + "-1";
  }
  mutacao::Saida no_retornado(const std::function<int()>& chama, std::size_t n = kRetornado,
                              char sentinela = kSentinela) {
    std::memset(this->template f<char*>("ECFIF_retornado"), sentinela, n);
    this->dado("ECFIF_tam_retorno") = -1;
    const int rc = chama();
    return {rc, std::string(this->template f<char*>("ECFIF_retornado"), n) +
                    std::to_string(this->dado("ECFIF_tam_retorno"))};
  }
  // A reading into the caller's buffer of n bytes.
  template <typename F>
  static mutacao::Saida no_buffer(std::size_t n, F chama, char sentinela = kSentinela) {
    std::string b(n, sentinela);
    const int rc = chama(b.data());
    return {rc, b};
  }
  // An information code read afresh (ECFIF_le_info_modo, mode 1) into the
  // caller's text of n bytes.
  mutacao::Saida info_modo(int codigo, std::size_t n, char sentinela = kSentinela) {
    return no_buffer(
        n, [&](char* b) { return this->template f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, codigo, 1); },
        sentinela);
  }
};

}  // namespace quadro2_teste

#endif

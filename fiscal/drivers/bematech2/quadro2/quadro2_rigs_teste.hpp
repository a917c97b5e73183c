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
#include <string>
#include <utility>
#include <vector>

#include "mutacao.hpp"
#include "quadro2_carga_teste.hpp"

namespace quadro2_teste {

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

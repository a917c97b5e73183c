// The Sweda printer's registers of the Ato COTEPE electronic file (E06, E07,
// E08, E10, E11, E17, E18) on the frames' register lines, from a context
// that reads the identification, owner and model once per session; and the
// fiscal memory's state and free-day answers.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ecfaux_atocotepe.hpp"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"

namespace sweda {
namespace {

using ecfaux::LinhaAtoCotepe;
using ecfaux::kLogAtoCotepe;

constexpr int kInfo = 27, kEstado = 28, kTabela = 29, kEstadoMf = 18;
constexpr int kNaoGerado = ECFSW_NAO_SUPORTADO;

// The context block the POS keeps between the calls of one session.
struct Contexto {
  uint8_t lidos;  // kIdentificacao, kProprietario, kModelo
  char identificacao[120];  // command 27 "H" from reply position 6
  char proprietario[94];    // the owner page from reply position 6
  char codigo_modelo[2];
  char nome_modelo[21];
  char donos[3];            // "01" to "05"
  char total_nf[17];        // the non-fiscal total read for a line
  char total_pagamento[17]; // the payment total read for a line
  char cnf[15];             // the raw non-fiscal totalizer entry
  char forma[17];           // the payment form's name
} __attribute__((packed));
static_assert(sizeof(Contexto) == ECFSW_TAM_ATOCOTEPE);
static_assert(offsetof(Contexto, identificacao) == 1 && offsetof(Contexto, proprietario) == 121);
static_assert(offsetof(Contexto, donos) == 238 && offsetof(Contexto, forma) == 290);
static_assert(sizeof(ecfaux::SessaoAtoCotepe) == sizeof(ECFSW_contexto_atocotepe) &&
              offsetof(ecfaux::SessaoAtoCotepe, tamanho) == offsetof(ECFSW_contexto_atocotepe, tamanho));
constexpr uint8_t kIdentificacao = 1, kProprietario = 2, kModelo = 4;

// The tax id is the first field of the owner text (22 characters).
constexpr std::size_t kLarguraCnpjDono = 22;

int carrega(Contexto& c, uint8_t partes) {
  if ((partes & kIdentificacao) != 0 && (c.lidos & kIdentificacao) == 0) {
    int r = sw_le_identificacao(c.identificacao, sizeof c.identificacao);
    if (r != 0) return r;
    c.lidos |= kIdentificacao;
  }
  if ((partes & kModelo) != 0 && (c.lidos & kModelo) == 0) {
    int r = sw_le_modelo(c.codigo_modelo, sizeof c.codigo_modelo, c.nome_modelo, sizeof c.nome_modelo);
    if (r != 0) return r;
    c.lidos |= kModelo;
  }
  if ((partes & kProprietario) != 0 && (c.lidos & kProprietario) == 0) {
    int r = sw_le_proprietario(c.proprietario, sizeof c.proprietario, c.donos);
    if (r != 0) return r;
    c.lidos |= kProprietario;
  }
  return 0;
}

// A register's lines, each written as soon as it is complete.
class Registro {
 public:
  Registro(Contexto& c, const char* tipo, quadro_serial::ArquivoInteiro& arquivo) : c_(c), tipo_(tipo), arquivo_(arquivo) {}

  // Identification positions [de, ate].
  std::string id(int de, int ate) const { return sw_do_texto(c_.identificacao, de, ate); }
  std::string dono(int de, int ate) const { return sw_do_texto(c_.proprietario, de, ate); }

  LinhaAtoCotepe& cabecalho() {
    l_.cabecalho(tipo_, id(6, 25).c_str(), id(26, 26).c_str(), c_.nome_modelo);
    return l_;
  }
  void cnpj() { l_.cnpj(c_.proprietario, kLarguraCnpjDono); }
  // The head of the E17 and E18 lines: owner count and sequence number.
  LinhaAtoCotepe& cabecalho_de_totais() {
    cabecalho();
    l_.N(c_.donos, 2);
    l_.N(ecfaux::ecfaux_reducao_seguinte(id(43, 46).c_str(), 4, 10000), 6);
    return l_;
  }
  int grava() { return l_.grava(tipo_, [this](std::string_view l) { return arquivo_.escreve(l); }); }

 private:
  Contexto& c_;
  const char* tipo_;
  quadro_serial::ArquivoInteiro& arquivo_;
  LinhaAtoCotepe l_;
};

int e06(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo | kProprietario);
  if (r != 0) return r;
  if ((r = sw_pagina(kTabela, 'F')) != 0) return r;
  LinhaAtoCotepe& l = g.cabecalho();
  g.cnpj();
  l.T(nullptr, 14);
  l.T(sw_trecho(79, 82).c_str(), 4);
  return g.grava();
}

int e07(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo);
  if (r != 0) return r;
  LinhaAtoCotepe& l = g.cabecalho();
  l.T(g.id(27, 36).c_str(), 10);
  l.T(nullptr, 8);
  return g.grava();
}

int e08(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo | kProprietario);
  if (r != 0) return r;
  LinhaAtoCotepe& l = g.cabecalho();
  g.cnpj();
  l.T(g.dono(83, 98).c_str(), 20);
  return g.grava();
}

int e10(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo | kProprietario);
  if (r != 0) return r;
  LinhaAtoCotepe& l = g.cabecalho();
  l.N(g.id(65, 70), 6, 6);
  l.T(nullptr, 8);
  l.N("000000", 6);
  l.N("000000", 6);
  g.cnpj();
  return g.grava();
}

int e11(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo);
  if (r != 0) return r;
  if ((r = ECFSW_exec(kEstado)) != 0) return r;
  // The state answer holds ddmmyyhhmm at 45-54; the register yyyymmddhhmm.
  const std::string quando = "20" + sw_trecho(49, 50) + sw_trecho(47, 48) + sw_trecho(45, 46) + sw_trecho(51, 54);
  LinhaAtoCotepe& l = g.cabecalho();
  // Each counter all its digits, or the line is refused: an answer cut
  // short would give a smaller number.
  l.N("00" + g.id(43, 46), 6, 6);
  l.N("00" + g.id(39, 42), 6, 6);
  l.N(g.id(71, 76), 6, 6);
  l.N(g.id(47, 52), 6, 6);
  l.N(g.id(59, 64), 6, 6);
  l.N("000000", 6);
  l.N("000000", 6);
  l.N(g.id(53, 58), 6, 6);
  l.N("000000", 6);
  l.N(g.id(65, 70), 6, 6);
  l.N(g.id(93, 110), 18, 18);
  l.D(quando, 12);
  l.N("00", 2);
  return g.grava();
}

// Of a total page's 16 characters at p, the last 12.
int total_da_pagina(char pagina, int p, char* saida, std::size_t tamanho) {
  int r = sw_pagina(kInfo, pagina);
  if (r != 0) return r;
  ECFSWAUX_copia_string(saida, sw_trecho(p, p + 15).c_str(), static_cast<int>(tamanho));
  return 0;
}

// A page's total whole (16 digits): the register's 12 take its value or
// refuse the line, never its last 12 digits.
std::string_view inteiro(const char* texto) { return std::string_view(texto, 16); }

int e17(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo | kProprietario);
  if (r != 0) return r;
  for (int i = 0; i < 50; ++i) {
    if ((r = ECFSW_le_cnf(i, c.cnf)) != 0) return r;
    if (c.cnf[1] == ' ') return 0;
    const int s = i + 5;
    if ((r = total_da_pagina("789ABCDE"[s / 7], 6 + 16 * (s % 7), c.total_nf, sizeof c.total_nf)) != 0) return r;
    LinhaAtoCotepe& l = g.cabecalho_de_totais();
    l.T(std::string(c.cnf + 1, 14).c_str(), 15);
    l.N("0", 1);
    l.N(inteiro(c.total_nf), 16, 12);
    if ((r = g.grava()) != 0) return r;
  }
  return 0;
}

int e18(Contexto& c, Registro& g) {
  int r = carrega(c, kIdentificacao | kModelo | kProprietario);
  if (r != 0) return r;
  // The total all its `exatos` characters (the page's width), or the line
  // is refused: an answer cut short would give a smaller total.
  auto linha = [&](const char* nome, const std::string& total, std::size_t exatos) {
    LinhaAtoCotepe& l = g.cabecalho_de_totais();
    l.T(nome, 15);
    l.N("0", 1);
    l.N(total, exatos, 12);
    return g.grava();
  };
  for (int i = 0; i < 20; ++i) {
    if ((r = ECFIF_le_forma_de_pagamento(i, c.forma)) != 0) return r;
    if (c.forma[0] == ' ') break;
    std::string total;
    std::size_t exatos = 16;
    if (i <= 9) {
      const int k = i <= 6 ? i : i - 7;
      if ((r = total_da_pagina(i <= 6 ? '6' : '7', 6 + 16 * k, c.total_pagamento, sizeof c.total_pagamento)) != 0)
        return r;
      total = std::string(inteiro(c.total_pagamento));
    } else {
      // The later forms keep 11 digits a form on page "L".
      if ((r = sw_pagina(kInfo, 'L')) != 0) return r;
      const int p = 6 + 12 * (i - 10);
      ECFSWAUX_copia_string(c.total_pagamento, sw_trecho(p, p + 10).c_str(), sizeof c.total_pagamento);
      total = std::string("0") + c.total_pagamento;
      exatos = 12;
    }
    if ((r = linha(std::string(c.forma, 15).c_str(), total, exatos)) != 0) return r;
  }
  if ((r = sw_pagina(kInfo, '7')) != 0) return r;
  return linha("TROCO", sw_trecho(58, 69), 12);
}

int gera(Contexto& c, const char* tipo, const char* arquivo) {
  struct Tipo {
    const char* nome;
    int (*gera)(Contexto&, Registro&);
  };
  static constexpr Tipo kTipos[] = {{"E06", e06}, {"E07", e07}, {"E08", e08}, {"E10", e10},
                                    {"E11", e11}, {"E17", e17}, {"E18", e18}};
  for (const auto& t : kTipos) {
    if (std::strcmp(t.nome, tipo) != 0) continue;
    return quadro_serial::ecfaux_gera_registros(
        arquivo,
        [&](quadro_serial::ArquivoInteiro& f) {
          Registro g(c, tipo, f);
          int r = t.gera(c, g);
          if (r != 0) loga(kLogAtoCotepe, "atocotepe_gera(%s)=%d.", tipo, r);
          return r != 0 ? kNaoGerado : 0;
        },
        kNaoGerado);
  }
  return kNaoGerado;
}

int inicia(ECFSW_contexto_atocotepe* ctx, int n) {
  loga(kLogAtoCotepe, "atocotepe_inicia(%d).", n);
  if (ctx == nullptr) return ECFSW_ERRO_ARGUMENTO;
  auto* sessao = reinterpret_cast<ecfaux::SessaoAtoCotepe*>(ctx);
  int r = ecfaux::ecfaux_atocotepe_aloca(sessao, sizeof(Contexto));
  if (r == 0) sessao->tamanho = ECFSW_TAM_ATOCOTEPE;
  return r;
}

int gera_no_arquivo(ECFSW_contexto_atocotepe* ctx, const char* tipo, const char* arquivo, int opc) {
  if (ctx == nullptr || tipo == nullptr || arquivo == nullptr) return ECFSW_ERRO_ARGUMENTO;
  auto* sessao = reinterpret_cast<ecfaux::SessaoAtoCotepe*>(ctx);
  if (sessao->area == nullptr) {
    int r = ecfaux::ecfaux_atocotepe_aloca(sessao, sizeof(Contexto));
    if (r != 0) return r;
  }
  loga(kLogAtoCotepe, "atocotepe_gera(%s,%s,opc=%d).", tipo, arquivo, opc);
  return gera(*static_cast<Contexto*>(sessao->area), tipo, arquivo);
}

}  // namespace

int memorias_mf_estat() { return ECFSW_exec_espera(kEstadoMf, nullptr); }

}  // namespace sweda

int ECFIF_atocotepe_inicia(void* ctx, int n) {
  return yv::guard(static_cast<int>(ECFSW_SEM_MEMORIA),
                   [&] { return sweda::inicia(static_cast<ECFSW_contexto_atocotepe*>(ctx), n); });
}

int ECFIF_atocotepe_gera(void* ctx, void* tipo, void* arquivo, int opc) {
  return yv::guard(static_cast<int>(ECFSW_NAO_SUPORTADO), [&] {
    return sweda::gera_no_arquivo(static_cast<ECFSW_contexto_atocotepe*>(ctx), static_cast<const char*>(tipo),
                                  static_cast<const char*>(arquivo), opc);
  });
}

int ECFIF_mf_dia_livre(void) {
  sweda::loga(sweda::kLogResultado, "mf_dia_livre()=0, assume que possui dia livre.");
  return 0;
}

// The Ato COTEPE register lines of the Daruma serial driver: E05 to E08 from
// the printer's tables read element by element, E10 and E11 from its
// counters, E17 and E18 from the non-fiscal and payment-form tables, each
// line starting with the serial number and model kept in the session's area.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "daruma1_interno.hpp"
#include "ecfaux_atocotepe.hpp"
#include "yv_boundary.hpp"

namespace daruma1 {
namespace {

using ecfaux::kLogAtoCotepe;
constexpr int kNaoGerado = ECFIF_NAO_SUPORTADO;
constexpr int kLeTabela = 201;
constexpr unsigned char kFimDaTabela = 0xFF;

// The session's area: identification read once, tables read at each use.
struct Area {
  uint8_t lidos;
  char contadores_1[11];
  char contadores_2[66];
  char contadores_3[24];
  char serie[20];
  char modelo[21];
  char cnpj[21];
  char usuario[3];
  char nomes_cnf[20 * 15 + 1];
  char valores_cnf[19 * 13 + 1];
  char nomes_pagamento[20 * 15 + 1];
  char valores_pagamento[20 * 13 + 1];
} __attribute__((packed));
static_assert(sizeof(Area) == 1278);
static_assert(offsetof(Area, contadores_2) == 12);
static_assert(offsetof(Area, serie) == 102);
static_assert(offsetof(Area, modelo) == 122);
static_assert(offsetof(Area, cnpj) == 143);
static_assert(offsetof(Area, usuario) == 164);
static_assert(offsetof(Area, nomes_cnf) == 167);
static_assert(offsetof(Area, valores_cnf) == 468);
static_assert(offsetof(Area, nomes_pagamento) == 716);
static_assert(offsetof(Area, valores_pagamento) == 1017);

constexpr uint8_t kSerie = 1, kContadores1 = 2, kContadores2 = 4, kContadores3 = 8, kModelo = 16, kCnpj = 32,
                  kUsuario = 64;

// The register's value from position 5 up to its CR into a text part of
// `largura` bytes (at most largura - 1 characters and a NUL).
int texto_do_registro(const char* registro, char* destino, std::size_t largura) {
  int r = executa_leitura(registro);
  if (r != 0) return r;
  std::memset(destino, 0, largura);
  const int n = tam_texto() - 5;
  const std::size_t k = n > 0 ? (static_cast<std::size_t>(n) < largura - 1 ? static_cast<std::size_t>(n) : largura - 1) : 0;
  std::memcpy(destino, ECFIF_buffer_protocolo + 5, k);
  return 0;
}

class Registro {
 public:
  Registro(Area& a, const char* tipo, quadro_serial::ArquivoInteiro& arquivo) : a_(a), tipo_(tipo), arquivo_(arquivo) {}

  // The identification the lines need, read once per area.
  int le(uint8_t partes) {
    struct Parte {
      uint8_t flag;
      int (*le)(Area&);
    };
    static constexpr Parte kPartes[] = {
        {kSerie, [](Area& a) { return FPDARUMA1_info_nfabr(a.serie); }},
        {kContadores1, [](Area& a) { return FPDARUMA1_info_contadores_1(a.contadores_1); }},
        {kContadores2, [](Area& a) { return FPDARUMA1_info_contadores_2(a.contadores_2); }},
        {kContadores3, [](Area& a) { return FPDARUMA1_info_contadores_3(a.contadores_3); }},
        {kModelo, [](Area& a) { return texto_do_registro("081", a.modelo, sizeof a.modelo); }},
        {kCnpj, [](Area& a) { return texto_do_registro("090", a.cnpj, sizeof a.cnpj); }},
        {kUsuario, [](Area& a) { return texto_do_registro("094", a.usuario, sizeof a.usuario); }},
    };
    for (const auto& p : kPartes) {
      if ((partes & p.flag) == 0 || (a_.lidos & p.flag) != 0) continue;
      int r = p.le(a_);
      if (r != 0) return r;
      a_.lidos = static_cast<uint8_t>(a_.lidos | p.flag);
    }
    return 0;
  }

  ecfaux::LinhaAtoCotepe& linha() {
    l_.cabecalho(tipo_, std::string(a_.serie, sizeof a_.serie).c_str(), nullptr, a_.modelo);
    return l_;
  }
  int grava() { return l_.grava(tipo_, [this](std::string_view l) { return arquivo_.escreve(l); }); }
  Area& area() { return a_; }

  std::string reducao_seguinte() const {
    char t[16];
    std::snprintf(t, sizeof t, "%ld", ecfaux::ecfaux_reducao_seguinte(a_.contadores_1 + 3, 4, 10000));
    return t;
  }

 private:
  Area& a_;
  const char* tipo_;
  quadro_serial::ArquivoInteiro& arquivo_;
  ecfaux::LinhaAtoCotepe l_;
};

std::string parte(const char* de, int n) { return std::string(de, static_cast<std::size_t>(n)); }

int curta(const char* lido) {
  loga(kLogAtoCotepe, "atocotepe:resposta curta(%s,%d).", lido, tam_texto());
  return FPDARUMA1_RESPOSTA_CURTA;
}

// A register whose text reaches position `fim`: a shorter one is refused,
// since the frame's CR and check byte would stand in the missing characters.
int le_ate(const char* registro, int fim) {
  int r = executa_leitura(registro);
  if (r == 0 && tam_texto() < fim) r = curta(registro);
  return r;
}

// The text of element n of table t, from the answer's first byte; an answer
// that names another table is refused.
int elemento(int tabela, int n, std::string* e) {
  char a[8];
  std::snprintf(a, sizeof a, "%03d%02d", tabela % 1000, n % 100);
  int r = FPDARUMA1_exec_argum('R', kLeTabela, a);
  if (r != 0) return r;
  if (trecho(2, 3) != std::string(a, 3)) return curta(a);
  *e = trecho(0, tam_texto());
  return 0;
}

std::string data(const std::string& e, int dia, int mes, int ano) {
  return "20" + e.substr(static_cast<std::size_t>(ano), 2) + e.substr(static_cast<std::size_t>(mes), 2) +
         e.substr(static_cast<std::size_t>(dia), 2);
}

// The lines of one table, element by element until the blank that ends it.
// An element whose text ends before the last position its fields take
// (`precisa`) is refused: the line would take the frame's bytes for them.
template <typename Campos>
int tabela(Registro& g, int numero, int elementos, int corte, int precisa, int fim, Campos campos) {
  for (int n = 1; n <= elementos; ++n) {
    ecfaux::LinhaAtoCotepe& l = g.linha();
    std::string e;
    if (elemento(numero, n, &e) != 0) return kNaoGerado;
    if (e.size() > static_cast<std::size_t>(fim) && e[static_cast<std::size_t>(fim)] == ' ') return 0;
    if (e.size() < static_cast<std::size_t>(precisa)) {
      curta("tabela");
      return kNaoGerado;
    }
    e.resize(static_cast<std::size_t>(corte), '\0');
    campos(l, e);
    if (g.grava() != 0) return kNaoGerado;
  }
  return 0;
}

int e05(Registro& g) {
  const Area& a = g.area();
  return tabela(g, 19, 50, 27, 27, 15, [&](ecfaux::LinhaAtoCotepe& l, const std::string& e) {
    l.cnpj(a.cnpj, sizeof a.cnpj);
    l.D(data(e, 15, 17, 19), 8);
    l.T(e.substr(21, 6).c_str(), 6);
    l.T(e.substr(5, 10).c_str(), 10);
  });
}

int e06(Registro& g) {
  const Area& a = g.area();
  return tabela(g, 18, 15, 23, 23, 11, [&](ecfaux::LinhaAtoCotepe& l, const std::string& e) {
    l.cnpj(a.cnpj, sizeof a.cnpj);
    l.D(data(e, 11, 13, 15), 8);
    l.T(e.substr(17, 6).c_str(), 6);
    std::string v = e.substr(5, 6);
    v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
    l.T(v.c_str(), 4);
  });
}

int e07(Registro& g) {
  return tabela(g, 17, 15, 23, 17, 11, [&](ecfaux::LinhaAtoCotepe& l, const std::string& e) {
    l.T((e.substr(5, 2) + "." + e.substr(7, 2) + "." + e.substr(9, 2) + "  ").c_str(), 10);
    l.D(data(e, 11, 13, 15), 8);
  });
}

int e08(Registro& g) {
  const Area& a = g.area();
  return tabela(g, 20, 11, 25, 25, 5, [&](ecfaux::LinhaAtoCotepe& l, const std::string& e) {
    l.cnpj(a.cnpj, sizeof a.cnpj);
    l.T(e.substr(5, 20).c_str(), 20);
  });
}

int e10(Registro& g) {
  const Area& a = g.area();
  ecfaux::LinhaAtoCotepe& l = g.linha();
  l.N(parte(a.contadores_2 + 54, 6), 6, 6);
  l.T(nullptr, 8);
  l.T("000000", 6);
  l.T("000000", 6);
  l.cnpj(a.cnpj, sizeof a.cnpj);
  return g.grava() != 0 ? kNaoGerado : 0;
}

int e11(Registro& g) {
  const Area& a = g.area();
  ecfaux::LinhaAtoCotepe& l = g.linha();
  if (le_ate("001", 23) != 0) return kNaoGerado;
  const std::string gt = trecho(5, 18);
  if (le_ate("066", 19) != 0) return kNaoGerado;
  const std::string quando = trecho(9, 4) + trecho(7, 2) + trecho(5, 2);
  // The printer's counters, grand total, date and time all their digits,
  // or the line is refused: copied as they came they could be letters.
  l.N(g.reducao_seguinte().c_str(), 6);
  l.T("000", 3);
  l.N(parte(a.contadores_1, 3), 3, 3);
  for (int de : {0, 12, 24, 36, 60, 42}) l.N(parte(a.contadores_2 + de, 6), 6, 6);
  l.T("00", 2);
  l.N(parte(a.contadores_3 + 4, 4), 4, 4);
  l.N(parte(a.contadores_2 + 54, 6), 6, 6);
  l.N(gt, 18, 18);
  l.D(quando, 8);
  l.D(trecho(13, 6), 6);
  return g.grava() != 0 ? kNaoGerado : 0;
}

// A line of E17 or E18: the user, the next reduction, a name and a value.
int linha_de_total(Registro& g, const std::string& nome, const std::string& valor) {
  const Area& a = g.area();
  ecfaux::LinhaAtoCotepe& l = g.linha();
  l.N(std::string_view(a.usuario, 2), 2, 2);
  l.N(g.reducao_seguinte().c_str(), 6);
  l.T(nome.c_str(), 15);
  l.N(valor, 13, 13);
  return g.grava() != 0 ? kNaoGerado : 0;
}

int e17(Registro& g) {
  Area& a = g.area();
  if (le_ate("008", 18) != 0) return kNaoGerado;
  if (linha_de_total(g, "Sangria", trecho(5, 13)) != 0) return kNaoGerado;
  if (texto_do_registro("127", a.nomes_cnf, sizeof a.nomes_cnf) != 0 ||
      texto_do_registro("009", a.valores_cnf, sizeof a.valores_cnf) != 0)
    return kNaoGerado;
  for (int i = 1; i <= 19; ++i) {
    const char* nome = a.nomes_cnf + 15 * i;
    if (static_cast<unsigned char>(nome[0]) == kFimDaTabela) break;
    if (linha_de_total(g, parte(nome, 15), parte(a.valores_cnf + 13 * (i - 1), 13)) != 0) return kNaoGerado;
  }
  return 0;
}

int e18(Registro& g) {
  Area& a = g.area();
  if (texto_do_registro("126", a.nomes_pagamento, sizeof a.nomes_pagamento) != 0 ||
      texto_do_registro("006", a.valores_pagamento, sizeof a.valores_pagamento) != 0)
    return kNaoGerado;
  for (int i = 0; i < 20; ++i) {
    const char* nome = a.nomes_pagamento + 15 * i;
    if (static_cast<unsigned char>(nome[0]) == kFimDaTabela) break;
    if (linha_de_total(g, parte(nome, 15), parte(a.valores_pagamento + 13 * i, 13)) != 0) return kNaoGerado;
  }
  if (le_ate("007", 18) != 0) return kNaoGerado;
  return linha_de_total(g, "TROCO", trecho(5, 13));
}

int gera(Area& a, const char* tipo, const char* arquivo) {
  struct Tipo {
    const char* nome;
    uint8_t partes;
    int (*gera)(Registro&);
  };
  static constexpr uint8_t kIdentidade = kSerie | kModelo;
  static constexpr Tipo kTipos[] = {
      {"E05", kIdentidade | kCnpj, e05},
      {"E06", kIdentidade | kCnpj, e06},
      {"E07", kIdentidade, e07},
      {"E08", kIdentidade | kCnpj, e08},
      {"E10", kIdentidade | kCnpj | kContadores2, e10},
      {"E11", kIdentidade | kContadores1 | kContadores2 | kContadores3, e11},
      {"E17", kIdentidade | kUsuario | kContadores1, e17},
      {"E18", kIdentidade | kUsuario | kContadores1, e18},
  };
  for (const auto& t : kTipos) {
    if (std::strcmp(t.nome, tipo) != 0) continue;
    // A register with no line is an empty file, not a missing one.
    return quadro_serial::ecfaux_gera_registros(
        arquivo,
        [&](quadro_serial::ArquivoInteiro& f) {
          Registro g(a, tipo, f);
          int r = g.le(t.partes) != 0 ? kNaoGerado : t.gera(g);
          if (r != 0) loga(kLogAtoCotepe, "atocotepe_gera(%s)=%d.", tipo, r);
          return r;
        },
        kNaoGerado);
  }
  return kNaoGerado;
}

int inicia(ecfaux::SessaoAtoCotepe* sessao, int n) {
  loga(kLogAtoCotepe, "atocotepe_inicia(%d).", n);
  if (sessao == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  int r = ecfaux::ecfaux_atocotepe_aloca(sessao, sizeof(Area));
  if (r == 0) sessao->tamanho = sizeof(Area);
  return r;
}

int gera_no_arquivo(ecfaux::SessaoAtoCotepe* sessao, const char* tipo, const char* arquivo, int opc) {
  if (sessao == nullptr || tipo == nullptr || arquivo == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  if (sessao->area == nullptr) {
    int r = inicia(sessao, 0);
    if (r != 0) return r;
  }
  loga(kLogAtoCotepe, "atocotepe_gera(%s,%s,opc=%d).", tipo, arquivo, opc);
  return gera(*static_cast<Area*>(sessao->area), tipo, arquivo);
}

}  // namespace
}  // namespace daruma1

int ECFIF_atocotepe_inicia(void* contexto, int n) {
  return yv::guard(42, [&] { return daruma1::inicia(static_cast<ecfaux::SessaoAtoCotepe*>(contexto), n); });
}

int ECFIF_atocotepe_gera(void* contexto, void* tipo, void* arquivo, int opc) {
  return yv::guard(static_cast<int>(ECFIF_NAO_SUPORTADO), [&] {
    return daruma1::gera_no_arquivo(static_cast<ecfaux::SessaoAtoCotepe*>(contexto), static_cast<const char*>(tipo),
                                    static_cast<const char*>(arquivo), opc);
  });
}

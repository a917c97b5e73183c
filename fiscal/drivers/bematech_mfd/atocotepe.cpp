// The Bematech MFD printer's registers of the Ato COTEPE electronic file
// (E06, E07, E08, E10, E11, E17, E18) on the frames' register lines, from a
// work area that keeps the identification and the maker and model for the
// whole session.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bmtc_interno.hpp"
#include "ecfaux_atocotepe.hpp"
#include "yv_boundary.hpp"

namespace bmtc {
namespace {

using ecfaux::LinhaAtoCotepe;

constexpr int kNaoGerado = ECFBMTC_NAO_SUPORTADO;
constexpr int kTamVariavel60 = 45;

// The work area the POS keeps between the calls of one session.
struct Area {
  uint8_t lidos;  // kIdentificacao, kModelo
  char serie[20];
  char crz[4], cro[4], coo[6], gnf[6], ccf[6], contador31[6], grg[6], contador56[6];
  char grande_total[18];
  char cnpj[20];
  char texto58[20];
  char firmware[6];
  char variavel16[2];
  char substituicoes[4];
  char fabricante[15], modelo[20], tipo[7];
  char quando[12];  // day, month, year, hour, minute, second
  char nomes_nf[30][19];
  unsigned char totais_nf[30][7];
  char nomes_formas[20][16];
  unsigned char totais_formas[20][7];
  char livre[160];
} __attribute__((packed));
static_assert(sizeof(Area) == ECFBMTC_TAM_ATOCOTEPE);
static_assert(offsetof(Area, crz) == 21 && offsetof(Area, grande_total) == 65 && offsetof(Area, cnpj) == 83 &&
              offsetof(Area, firmware) == 123 && offsetof(Area, fabricante) == 135 && offsetof(Area, quando) == 177 &&
              offsetof(Area, nomes_nf) == 189 && offsetof(Area, totais_nf) == 759 &&
              offsetof(Area, nomes_formas) == 969 && offsetof(Area, totais_formas) == 1289);
static_assert(sizeof(ecfaux::SessaoAtoCotepe) == sizeof(ECFBMTC_contexto_atocotepe));
constexpr uint8_t kIdentificacao = 1, kModelo = 2;

// The variable's data bytes [de, de + n) into the field; a reply that ends
// before them is the printer's failure, never zeros in a legal register.
int le(int variavel, void* campo, int de, int n) {
  int r = ECFBMTC_le_parametro(variavel);
  if (r != 0) return r;
  if (de + n > tam_dados()) return ECFBMTC_TAMANHO_INESPERADO;
  std::memcpy(campo, dados() + de, static_cast<std::size_t>(n));
  return 0;
}

// n BCD bytes of the variable as 2n digits; bytes that are no BCD are the
// printer's failure.
int le_bcd(int variavel, char* campo, int n) {
  unsigned char b[9] = {};
  int r = le(variavel, b, 0, n);
  if (r != 0) return r;
  const auto d = quadro_serial::ecfaux_digitos_bcd(b, n);
  if (!d) return ECFBMTC_TAMANHO_INESPERADO;
  std::memcpy(campo, d->data(), d->size());
  return 0;
}

// A text of the variable with its leading blanks skipped and no blank
// copied, blank-filled to the width.
int le_sem_brancos(int variavel, char* campo, int n) {
  int r = ECFBMTC_le_parametro(variavel);
  if (r != 0) return r;
  std::memset(campo, ' ', static_cast<std::size_t>(n));
  int k = 0;
  for (int i = 0; i < tam_dados() && k < n; ++i)
    if (dados()[i] != ' ' && dados()[i] != '\0') campo[k++] = static_cast<char>(dados()[i]);
  return 0;
}

int carrega_identificacao(Area& a) {
  if ((a.lidos & kIdentificacao) != 0) return 0;
  int r;
  if ((r = le_sem_brancos(40, a.serie, 20)) != 0 || (r = le_bcd(9, a.crz, 2)) != 0 ||
      (r = le_bcd(10, a.cro, 2)) != 0 || (r = le_bcd(6, a.coo, 3)) != 0 || (r = le_bcd(7, a.gnf, 3)) != 0)
    return r;
  // The older protocol lacks what follows: no register for such a printer.
  if (!protocolo_mfd()) return kNaoGerado;
  if ((r = le_bcd(55, a.ccf, 3)) != 0 || (r = le_bcd(31, a.contador31, 3)) != 0 ||
      (r = le_bcd(54, a.grg, 3)) != 0 || (r = le_bcd(56, a.contador56, 3)) != 0 ||
      (r = le_bcd(3, a.grande_total, 9)) != 0 || (r = le(42, a.cnpj, 0, 20)) != 0 ||
      (r = le_sem_brancos(58, a.texto58, 20)) != 0 || (r = le_bcd(41, a.firmware, 3)) != 0 ||
      (r = le(16, a.variavel16, 0, 2)) != 0 || (r = le_bcd(11, a.substituicoes, 2)) != 0)
    return r;
  a.lidos |= kIdentificacao;
  return 0;
}

int carrega_modelo(Area& a) {
  if ((a.lidos & kModelo) != 0) return 0;
  int r = ECFBMTC_le_parametro(60);
  if (r != 0) return r;
  if (ECFIF_tam_resposta_ecf != kTamVariavel60) return ECFBMTC_TAMANHO_INESPERADO;
  std::memcpy(a.fabricante, dados(), 42);
  a.lidos |= kModelo;
  return 0;
}

std::string texto(const char* campo, std::size_t n) { return std::string(campo, n); }

class Registro {
 public:
  Registro(Area& a, const char* tipo, quadro_serial::ArquivoInteiro& arquivo) : a_(a), tipo_(tipo), arquivo_(arquivo) {}
  LinhaAtoCotepe& cabecalho() {
    l_.cabecalho(tipo_, texto(a_.serie, 20).c_str(), nullptr, texto(a_.modelo, 20).c_str());
    return l_;
  }
  void cnpj() { l_.cnpj(a_.cnpj, sizeof a_.cnpj); }
  int grava() { return l_.grava(tipo_, [this](std::string_view l) { return arquivo_.escreve(l); }); }
  // The E17 and E18 lines: owner count, next reduction, name, total. The
  // count and the total go whole into their fields (2 and 13 digits) or
  // refuse the line: their last digits would be other numbers.
  int total(const char* nome, const unsigned char* bcd) {
    cabecalho();
    l_.N(texto(a_.substituicoes, 4).c_str(), 2);
    l_.N(ecfaux::ecfaux_reducao_seguinte(a_.crz, 4, 10000), 6);
    l_.T(texto(nome, 15).c_str(), 15);
    const auto digitos = quadro_serial::ecfaux_digitos_bcd(bcd, 7);
    if (digitos) l_.N(digitos->c_str(), 13);
    else l_.recusa(std::string_view(reinterpret_cast<const char*>(bcd), 7));
    return grava();
  }

 private:
  Area& a_;
  const char* tipo_;
  quadro_serial::ArquivoInteiro& arquivo_;
  LinhaAtoCotepe l_;
};

int e06(Area& a, Registro& g) {
  LinhaAtoCotepe& l = g.cabecalho();
  g.cnpj();
  l.T(nullptr, 8);
  l.T(nullptr, 6);
  l.R(a.variavel16, 2);
  l.T(nullptr, 2);
  return g.grava();
}

int e07(Area& a, Registro& g) {
  LinhaAtoCotepe& l = g.cabecalho();
  const std::string v = texto(a.firmware, 2) + '.' + texto(a.firmware + 2, 2) + '.' + texto(a.firmware + 4, 2);
  l.T(v.c_str(), 10);
  l.T(nullptr, 8);
  return g.grava();
}

int e08(Area& a, Registro& g) {
  LinhaAtoCotepe& l = g.cabecalho();
  g.cnpj();
  l.T(texto(a.texto58, 20).c_str(), 20);
  return g.grava();
}

int e10(Area& a, Registro& g) {
  LinhaAtoCotepe& l = g.cabecalho();
  l.N(texto(a.contador56, 6).c_str(), 6);
  l.T(nullptr, 8);
  l.N("000000", 6);
  l.N("000000", 6);
  g.cnpj();
  return g.grava();
}

int e11(Area& a, Registro& g) {
  int r = le_bcd(23, a.quando, 6);
  if (r != 0) return r;
  LinhaAtoCotepe& l = g.cabecalho();
  l.N(("00" + texto(a.crz, 4)).c_str(), 6);
  l.N(("00" + texto(a.cro, 4)).c_str(), 6);
  l.N(texto(a.coo, 6).c_str(), 6);
  l.N(texto(a.gnf, 6).c_str(), 6);
  l.N(texto(a.ccf, 6).c_str(), 6);
  l.N("000000", 6);
  l.N(texto(a.contador31, 6).c_str(), 6);
  l.N(texto(a.grg, 6).c_str(), 6);
  l.N("000000", 6);
  l.N(texto(a.contador56, 6).c_str(), 6);
  l.N(texto(a.grande_total, 18).c_str(), 18);
  const char* q = a.quando;
  const std::string quando = "20" + texto(q + 4, 2) + texto(q + 2, 2) + texto(q, 2) + texto(q + 6, 6);
  l.D(quando, 14);
  return g.grava();
}

int e17(Area& a, Registro& g) {
  int r = le(50, a.nomes_nf, 0, 780);
  for (int i = 0; r == 0 && i < 30; ++i) r = g.total(a.nomes_nf[i], a.totais_nf[i]);
  return r;
}

int e18(Area& a, Registro& g) {
  int r = le(49, a.nomes_formas, 0, 460);
  for (int i = 0; r == 0 && i < 20; ++i) r = g.total(a.nomes_formas[i], a.totais_formas[i]);
  return r;
}

int gera(Area& a, const char* tipo, const char* arquivo) {
  struct Tipo {
    const char* nome;
    int (*gera)(Area&, Registro&);
    bool so_mfd;
  };
  static constexpr Tipo kTipos[] = {{"E06", e06, false}, {"E07", e07, false}, {"E08", e08, false},
                                    {"E10", e10, false}, {"E11", e11, false}, {"E17", e17, true},
                                    {"E18", e18, true}};
  for (const auto& t : kTipos) {
    if (std::strcmp(t.nome, tipo) != 0) continue;
    // What the call cannot make leaves the caller's file as it is.
    if (t.so_mfd && !protocolo_mfd()) return kNaoGerado;
    return quadro_serial::ecfaux_gera_registros(
        arquivo,
        [&](quadro_serial::ArquivoInteiro& f) {
          int r = carrega_identificacao(a);
          if (r == 0) r = carrega_modelo(a);
          Registro g(a, tipo, f);
          if (r == 0) r = t.gera(a, g);
          if (r != 0) loga(kLogAto, "AtoCOTEPE gera(%s)=%d.", tipo, r);
          return r != 0 ? kNaoGerado : 0;
        },
        kNaoGerado);
  }
  return kNaoGerado;
}

int inicia(ECFBMTC_contexto_atocotepe* ctx, int n) {
  loga(kLogAto, "AtoCOTEPE inicia(%d).", n);
  if (ctx == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  auto* sessao = reinterpret_cast<ecfaux::SessaoAtoCotepe*>(ctx);
  int r = ecfaux::ecfaux_atocotepe_aloca(sessao, sizeof(Area));
  if (r == 0) sessao->tamanho = ECFBMTC_TAM_ATOCOTEPE;
  return r;
}

int gera_no_arquivo(ECFBMTC_contexto_atocotepe* ctx, const char* tipo, const char* arquivo, int n) {
  if (ctx == nullptr || tipo == nullptr || arquivo == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  auto* sessao = reinterpret_cast<ecfaux::SessaoAtoCotepe*>(ctx);
  if (sessao->area == nullptr) {
    int r = ecfaux::ecfaux_atocotepe_aloca(sessao, sizeof(Area));
    if (r != 0) return r;
  }
  loga(kLogAto, "AtoCOTEPE gera(%s,%s,%d).", tipo, arquivo, n);
  return gera(*static_cast<Area*>(sessao->area), tipo, arquivo);
}

}  // namespace
}  // namespace bmtc

int ECFIF_atocotepe_inicia(void* ctx, int n) {
  return yv::guard(static_cast<int>(ECFBMTC_SEM_AREA),
                   [&] { return bmtc::inicia(static_cast<ECFBMTC_contexto_atocotepe*>(ctx), n); });
}

int ECFIF_atocotepe_gera(void* ctx, void* tipo, void* arquivo, int n) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), [&] {
    return bmtc::gera_no_arquivo(static_cast<ECFBMTC_contexto_atocotepe*>(ctx), static_cast<const char*>(tipo),
                                 static_cast<const char*>(arquivo), n);
  });
}

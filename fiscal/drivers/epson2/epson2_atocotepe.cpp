// The Epson driver's registers of the electronic fiscal file: the session's
// block for each call generation (the counters, the printer's identity, the
// tables or the SCU totals, read once per session) and the builders of E05,
// E06, E07, E08, E10, E11, E17 and E18 over the frames' register lines.
// A counter, date, total or user number the printer answers short, with
// other characters or past its field refuses its line (15), never cut to
// its last digits or zero-filled.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ecfaux_atocotepe.hpp"
#include "epson2.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson2 {

namespace {

using ecfaux::LinhaAtoCotepe;

enum SlotRegistro : int { kObterSimboloMoeda = 101, kObterTotalTroco = 109 };

// The GT codification words of the first generation's two model groups.
constexpr const char* kPalavraGtFbiii = "EPSONFB3GT";
constexpr const char* kPalavraGtFb = "EPSONFB1GT";

// What both generations keep: the counters reply, the user number and the
// model record (its printer data whole, as far as the version's last
// character at 110).
constexpr std::size_t kDadosGuardados = 111;
template <std::size_t Contadores>
struct __attribute__((packed)) Comum {
  uint8_t carregado;
  char contadores[Contadores];
  char usuario[3];
  unsigned char colunas, bytes[4];
  char dados[kDadosGuardados];
};
struct __attribute__((packed)) BlocoPrimeira {
  Comum<85> c;
  char nao_fiscais[714];
  char formas[924];
};
struct __attribute__((packed)) BlocoScu {
  Comum<209> c;
  char totais[221];
};

constexpr uint8_t kContadoresLidos = 1, kIdentidadeLida = 2, kTotaisLidos = 16, kNaoFiscaisLidos = 32,
                  kFormasLidas = 64;

// The block of the call generation in force; a printer not identified yet
// is identified first, so that a session does not begin with the other
// generation's block.
std::size_t tamanho_do_bloco() {
  if (FPEPSON2_modelo_ecf == 0) {
    RegistroModelo m;
    epson_identifica_modelo(m);
  }
  return geracao_scu() ? sizeof(BlocoScu) : sizeof(BlocoPrimeira);
}

// A reply copied into a block area, ended within it.
void copia_para(char* area, std::size_t tamanho, Resposta& r) {
  const std::size_t n = strnlen(r.texto(), tamanho - 1);
  std::memcpy(area, r.texto(), n);
  area[n] = '\0';
}

// n characters of a text from ini (fewer at its end).
std::string trecho(const char* t, std::size_t tamanho, std::size_t ini, std::size_t n) {
  if (ini >= tamanho) return "";
  return std::string(t + ini, strnlen(t + ini, std::min(n, tamanho - ini)));
}

std::string sem_brancos_iniciais(const std::string& t) { return t.substr(std::min(t.find_first_not_of(' '), t.size())); }

std::string campo(const char* resposta, int maximo, int k, int campos = 30) {
  char v[64] = "";
  epson_pega_campo(v, resposta, std::min(maximo, 63), k, 0, campos);
  return v;
}

// A number field of a SCU reply read whole, past the width of the line's
// field, so that one that does not fit is refused rather than cut.
constexpr int kNumeroInteiro = 63;

// The block's common part, whatever the generation.
struct Vista {
  uint8_t& carregado;
  char* contadores;
  std::size_t tam_contadores;
  char* usuario;
  unsigned char& colunas;
  unsigned char* bytes;
  char* dados;
};

template <std::size_t N>
Vista vista(Comum<N>& c) {
  return {c.carregado, c.contadores, N, c.usuario, c.colunas, c.bytes, c.dados};
}

Vista vista_de(void* bloco) {
  return geracao_scu() ? vista(static_cast<BlocoScu*>(bloco)->c) : vista(static_cast<BlocoPrimeira*>(bloco)->c);
}

int le_identificacao(Vista& v) {
  if ((v.carregado & kIdentidadeLida) != 0) return 0;
  RegistroModelo m;
  int r = epson_identifica_modelo(m);
  v.colunas = m.colunas;
  std::memcpy(v.bytes, m.bytes, sizeof m.bytes);
  copia_para(v.dados, kDadosGuardados, m.dados);
  if (r != 0) return r;
  Resposta u;
  if ((r = le_texto(kObterNumeroUsuario, u)) != 0) return r;
  // The user number of the lines has 2 digits: any other answer is none.
  const auto usuario = yv::decimal_value(u.texto(), 99);
  if (!usuario) return ECFIF_RESPOSTA_CURTA;
  yv::copy_text(v.usuario, 3, *yv::zero_padded(*usuario, 2));
  v.carregado |= kIdentidadeLida;
  return 0;
}

int le_contadores(Vista& v) {
  if ((v.carregado & kContadoresLidos) != 0) return 0;
  Resposta c;
  int r = geracao_scu() ? scu_obter_dados("1", "0", c) : epson_le_contadores(c);
  if (r != 0) return r;
  copia_para(v.contadores, v.tam_contadores, c);
  v.carregado |= kContadoresLidos;
  return 0;
}

// A counter into its 6-digit field: the first generation's 6 digits from
// ini (1-based); the SCU field whole, whose value must fit, and there: a
// reply cut short before it has no such counter, not a zero one.
void contador(LinhaAtoCotepe& l, const Vista& v, std::size_t ini, int campo_scu) {
  if (!geracao_scu())
    l.N(trecho(v.contadores, v.tam_contadores, ini - 1, 6), 6, 6);
  else
    l.N_lido(campo(v.contadores, kNumeroInteiro, campo_scu).c_str(), 6);
}

// The CRZ of the next reduction (-1 for a counter the printer did not give,
// which the field refuses).
long long crz_seguinte(const Vista& v) {
  const std::string crz =
      geracao_scu() ? campo(v.contadores, kNumeroInteiro, 7) : trecho(v.contadores, v.tam_contadores, 6, 6);
  if (!geracao_scu() && !ecfaux::ecfaux_digitos_exatos(crz, 6)) return -1;
  return ecfaux::ecfaux_reducao_seguinte(std::string_view(crz), 1000000);
}

int comeca(LinhaAtoCotepe& l, Vista& v, const char* registro) {
  int r = le_identificacao(v);
  if (r != 0) return r;
  const std::string serie = trecho(v.dados, kDadosGuardados, 0, 20);
  const std::string modelo = sem_brancos_iniciais(trecho(v.dados, kDadosGuardados, kDadosModelo, kLarguraNomeModelo));
  l.cabecalho(registro, serie.c_str(), nullptr, modelo.c_str());
  return 0;
}

int cnpj(LinhaAtoCotepe& l) {
  Resposta c;
  int r = geracao_scu() ? scu_obter_dados("15", "8", c) : le_texto(kObterDadosUsuario, c);
  if (r == 0) l.cnpj(c.texto(), geracao_scu() ? kTamResposta : 48, true);
  return r;
}

const char* data_do_software() { return geracao_scu() ? "20141224" : "20091021"; }
constexpr const char* kHoraDoSoftware = "090807";

int e05(Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = cnpj(l);
  if (r != 0) return r;
  std::string palavra;
  if (geracao_scu()) {
    Resposta p;
    if ((r = scu_obter_dados("15", "18", p)) != 0) return r;
    palavra = p.texto();
  } else {
    const int m = FPEPSON2_modelo_ecf;
    palavra = m == 3 || m == 5 || m == 8 ? kPalavraGtFbiii : kPalavraGtFb;
  }
  l.T(data_do_software(), 8);
  l.T(kHoraDoSoftware, 6);
  l.T(palavra.c_str(), 10);
  return l.grava(registro, arquivo);
}

int e06(Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = cnpj(l);
  Resposta s;
  if (r == 0) r = geracao_scu() ? scu_obter_dados("15", "11", s) : le_texto(kObterSimboloMoeda, s);
  if (r != 0) return r;
  l.T(data_do_software(), 8);
  l.T(kHoraDoSoftware, 6);
  l.T(sem_brancos_iniciais(s.texto()).c_str(), 4);
  return l.grava(registro, arquivo);
}

int e07(Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r != 0) return r;
  l.T(trecho(v.dados, kDadosGuardados, kDadosFirmware, 10).c_str(), 10);
  // The version call's failure leaves the software date in its place.
  Resposta versao, data, hora;
  const bool lida = le_textos(kObterVersaoSWBasicoEX, versao, data, hora) == 0;
  l.T(lida ? (data.trecho(4, 4) + data.trecho(2, 2) + data.trecho(0, 2)).c_str() : data_do_software(), 8);
  return l.grava(registro, arquivo);
}

int e08(Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = cnpj(l);
  if (r != 0) return r;
  l.T(sem_brancos_iniciais(trecho(v.dados, kDadosGuardados, 20, 20)).c_str(), 20);
  return l.grava(registro, arquivo);
}

int e10(Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = le_contadores(v);
  if (r != 0) return r;
  contador(l, v, 55, 13);
  l.T(nullptr, 8);
  l.N(nullptr, 6);
  l.N(nullptr, 6);
  if ((r = cnpj(l)) != 0) return r;
  return l.grava(registro, arquivo);
}

int le_totais(void* bloco) {
  auto* b = static_cast<BlocoScu*>(bloco);
  if ((b->c.carregado & kTotaisLidos) != 0) return 0;
  Resposta t;
  int r = scu_obter_dados("4", "0", t);
  if (r != 0) return r;
  copia_para(b->totais, sizeof b->totais, t);
  b->c.carregado |= kTotaisLidos;
  return 0;
}

int e11(void* bloco, Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = le_contadores(v);
  if (r != 0) return r;
  std::string gt;
  Resposta relogio;
  if (geracao_scu()) {
    if ((r = le_totais(bloco)) != 0) return r;
    gt = campo(static_cast<BlocoScu*>(bloco)->totais, kNumeroInteiro, 1);
    if ((r = scu_obter_dados("9", "0", relogio)) != 0) return r;
  } else {
    Resposta g;
    if ((r = le_texto(kObterGT, g)) != 0) return r;
    gt = g.texto();
    if ((r = le_texto(kObterHoraRelogio, relogio)) != 0) return r;
  }
  // The SCU CRZ is the counter as read; the first generation's the next one.
  if (geracao_scu())
    contador(l, v, 7, 7);
  else
    l.N(crz_seguinte(v), 6);
  contador(l, v, 13, 5);
  contador(l, v, 1, 1);
  contador(l, v, 19, 3);
  contador(l, v, 43, 9);
  l.N(nullptr, 6);
  l.N(nullptr, 6);
  contador(l, v, 37, 17);
  l.N(nullptr, 6);
  contador(l, v, 55, 13);
  // A grand total the printer did not give is none, not zero.
  l.N_lido(gt.c_str(), 18);
  // DDMMYYYYhhmmss, the SCU reply's daylight-saving mark after it.
  const std::string d = relogio.trecho(0, 14);
  l.D(d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2), 8);
  l.D(d.substr(8, 6), 6);
  return l.grava(registro, arquivo);
}

// `exatos`: the value is a slice of a table of that many digits; 0: a reply
// or field read whole.
int linha_de_total(Vista& v, const char* registro, const char* arquivo, const std::string& nome,
                   const std::string& valor, std::size_t exatos = 0) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = le_contadores(v);
  if (r != 0) return r;
  l.N(v.usuario, 2);
  l.N(crz_seguinte(v), 6);
  l.T(nome.c_str(), 15);
  if (exatos > 0)
    l.N(valor, exatos, 13);
  else
    l.N(valor.c_str(), 13);
  return l.grava(registro, arquivo);
}

// The first generation's table in a block area: entries programmed when
// their 3rd and 4th characters are not blank.
int linhas_da_tabela(Vista& v, const char* registro, const char* arquivo, const char* area, std::size_t tamanho,
                     std::size_t largura) {
  for (std::size_t k = 0; k < 20; ++k) {
    const std::string e = trecho(area, tamanho, k * largura, largura);
    if (e.size() < 4 || e[2] == ' ' || e[3] == ' ') continue;
    int r = linha_de_total(v, registro, arquivo, e.substr(2), trecho(e.c_str(), e.size(), 17, 13), 13);
    if (r != 0) return r;
  }
  return 0;
}

// The SCU entries: name and value by two queries; an entry whose queries
// fail is skipped, a binding failure ends the register.
int linhas_scu(Vista& v, const char* registro, const char* arquivo, const char* grupo_nome, const char* grupo_valor) {
  for (int k = 1; k <= 30; ++k) {
    const std::string item = std::to_string(k);
    Resposta n, x;
    int r = scu_obter_dados(grupo_nome, item.c_str(), n);
    if (r == 0) r = scu_obter_dados(grupo_valor, item.c_str(), x);
    if (r >= QUADRO2_VINCULO) return r;
    if (r != 0) continue;
    if ((r = linha_de_total(v, registro, arquivo, campo(n.texto(), 15, 1), campo(x.texto(), kNumeroInteiro, 2))) != 0)
      return r;
  }
  return 0;
}

template <std::size_t N>
int le_tabela(uint8_t& carregado, uint8_t bit, int slot, char (&area)[N]) {
  if ((carregado & bit) != 0) return 0;
  Resposta t;
  int r = le_texto(slot, t);
  if (r != 0) return r;
  copia_para(area, N, t);
  carregado |= bit;
  return 0;
}

int e17(void* bloco, Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = le_contadores(v);
  if (r != 0) return r;
  if (geracao_scu()) return linhas_scu(v, registro, arquivo, "12", "3");
  auto* b = static_cast<BlocoPrimeira*>(bloco);
  if ((r = le_tabela(b->c.carregado, kNaoFiscaisLidos, kObterTabelaNaoFiscais, b->nao_fiscais)) != 0) return r;
  return linhas_da_tabela(v, registro, arquivo, b->nao_fiscais, sizeof b->nao_fiscais, 34);
}

int e18(void* bloco, Vista& v, const char* registro, const char* arquivo) {
  LinhaAtoCotepe l;
  int r = comeca(l, v, registro);
  if (r == 0) r = le_contadores(v);
  if (r != 0) return r;
  if (geracao_scu()) return linhas_scu(v, registro, arquivo, "14", "7");
  auto* b = static_cast<BlocoPrimeira*>(bloco);
  if ((r = le_tabela(b->c.carregado, kFormasLidas, kObterTabelaPagamentos, b->formas)) != 0) return r;
  return linhas_da_tabela(v, registro, arquivo, b->formas, sizeof b->formas, 44);
}

int troco(Vista& v, const char* registro, const char* arquivo) {
  Resposta t;
  int r = geracao_scu() ? scu_obter_dados("7", "21", t) : le_texto(kObterTotalTroco, t);
  if (r != 0) return r;
  return linha_de_total(v, registro, arquivo, "TROCO", geracao_scu() ? campo(t.texto(), kNumeroInteiro, 1) : t.texto());
}

int gera(void* bloco, const char* registro, const char* arquivo) {
  Vista v = vista_de(bloco);
  const std::string t = registro;
  if (t == "E05") return e05(v, registro, arquivo);
  if (t == "E06") return e06(v, registro, arquivo);
  if (t == "E07") return e07(v, registro, arquivo);
  if (t == "E08") return e08(v, registro, arquivo);
  if (t == "E10") return e10(v, registro, arquivo);
  if (t == "E11") return e11(bloco, v, registro, arquivo);
  if (t == "E17") return e17(bloco, v, registro, arquivo);
  if (t == "E18") {
    int r = e18(bloco, v, registro, arquivo);
    return r == 0 ? troco(v, registro, arquivo) : r;
  }
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace

const quadro2::Registros kRegistros = {tamanho_do_bloco, gera};

}  // namespace epson2

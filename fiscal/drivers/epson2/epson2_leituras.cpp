// The Epson driver's fiscal readings and clock: the X reading, which the
// frame's reading entries (with a report after it, the exchanges) and the
// day's opening with ECF_INICIO_DIA_COM_LX reach, the clock read and the
// daylight-saving switch, which the first generation puts off to the next
// Z reduction unless asked twice.
#include <cstring>

#include "epson2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"

namespace epson2 {

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;

constexpr int kRepeteLeituraX = 26, kRepeteLeRelogio = 25;
constexpr std::size_t kTamRelogio = 8, kDigitosRelogio = 14;
// Daylight-saving change still to be made by the first generation.
constexpr int32_t kVeraoNenhum = 0, kVeraoEntrar = 1, kVeraoSair = 2;

// Whether daylight-saving time is in force, by the first generation's call.
int le_estado_verao(int* estado) {
  *estado = 0;
  int r = chama_fornecedor<int(int*)>(kObterEstadoHorarioVerao, [&](auto f) { return f(estado); });
  loga(kLogFornecedor, "EPSON_Obter_Estado_Horario_Verao(%d)=%d.", *estado, r);
  return r;
}

int le_relogio() {
  loga(kLogEntrada, "le_relogio()...");
  quadro2::ecfaux_codigo_repete = 0;
  unsigned char a[kTamRelogio] = {};
  int r = epson_garante_sessao();
  Resposta hora;
  if (r == 0 && geracao_scu()) {
    r = scu_obter_dados("9", "0", hora);
    if (r == 0) a[7] = hora.em(kDigitosRelogio) == 'V' ? 1 : 0;
  } else if (r == 0) {
    r = le_texto(kObterHoraRelogio, hora);
    int estado = 0;
    if (r == 0) r = le_estado_verao(&estado);
    if (r == 0) a[7] = estado != 0 ? 1 : 0;
  }
  if (r != 0) return termina("le_relogio", r, kRepeteLeRelogio);
  quadro2::para_bcd(a, hora.trecho(0, kDigitosRelogio).c_str(), static_cast<int>(kDigitosRelogio));
  std::memcpy(ECFIF_retornado, a, kTamRelogio);
  ECFIF_tam_retorno = kTamRelogio;
  loga(kLogSaida, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
       a[7]);
  return 0;
}

void define_verao_pendente(int32_t v) {
  ecflocal_d.verao_pendente = v;
  quadro2::ecfaux_marca_alterado();
}

}  // namespace

int epson_pode_reduzir() {
  if (epson_garante_sessao() != 0) return 1;
  Resposta jornada;
  if (geracao_scu()) {
    if (scu_obter_dados("8", "0", jornada) != 0) return 1;
    char c[2];
    epson_pega_campo(c, jornada.texto(), 1, 0, 1, 1);
    return c[0] == '1' || c[0] == '2' ? 1 : 0;
  }
  if (le_texto(kObterDadosJornada, jornada) != 0) return 1;
  return jornada.em(64) == '1' || jornada.em(65) == '1' ? 1 : 0;
}

int epson_horario_verao(int entrar) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (geracao_scu()) {
    Resposta hora;
    r = scu_obter_dados("9", "0", hora);
    if (r != 0) return r;
    const bool em_vigor = hora.em(kDigitosRelogio) == 'V';
    if ((entrar != 0) == em_vigor) return 0;
    return chama_texto(kScuConfigHorarioVerao, entrar != 0 ? "1" : "0");
  }
  int estado = 0;
  r = le_estado_verao(&estado);
  if (r != 0) return r;
  if ((entrar != 0) == (estado != 0)) return 0;
  const int32_t pedido = entrar != 0 ? kVeraoEntrar : kVeraoSair;
  if (ecflocal_d.verao_pendente != pedido) {
    // The printer switches with the next Z reduction.
    define_verao_pendente(pedido);
    return 0;
  }
  r = chama_sem_argumentos(kConfigHorarioVerao);
  if (r == 0) define_verao_pendente(kVeraoNenhum);
  return r;
}

namespace {

}  // namespace

int leitura_x() {
  loga(kLogEntrada, "leitura_x()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = epson_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(geracao_scu() ? kScuRelatorioFiscalLeituraX : kRelatorioFiscalLeituraX);
  return termina("leitura_x", r, kRepeteLeituraX);
}

}  // namespace epson2

namespace {

// What the reading answers when it could not run at all (out of memory).
constexpr int kSemMemoriaLeitura = FPEPSON2_SEM_MEMORIA;

}  // namespace

extern "C" {

int ECFIF_leitura_x(void) { return yv::guard(kSemMemoriaLeitura, epson2::leitura_x); }
int ECFIF_le_relogio(void) { return yv::guard(kSemMemoriaLeitura, epson2::le_relogio); }

}  // extern "C"

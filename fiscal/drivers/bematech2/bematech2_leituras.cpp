// The Bematech driver's daily readings and clock: the X reading, the Z
// reduction with the correction of a printer clock that drifted, the data of
// the last reduction in the interface's table, the clock answer and the
// daylight-saving switch that the frame's exports run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bematech2_chamadas.hpp"
#include "quadro2_leitores.hpp"
#include "bin.h"
#include "rtclock.h"
#include "rtclock0.h"

namespace bematech2 {

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;

constexpr int kRepeteLeRelogio = 25, kRepeteLeituraX = 26, kRepeteLeituraXSerial = 28, kRepeteReducaoZ = 31;
constexpr int kTentativas = 3;
constexpr int kSemMemoria = 44;

// A paper failure delays a Z reduction, never stops it: the day must close.
constexpr int kEsperaPapel = 15;

// Fiscal flags of daylight-saving time.
constexpr short kFlagVerao = 0x04;

// The clock answer.
constexpr int kTamRelogio = 8;
enum { kDia, kMes, kSeculo, kAno, kHora, kMinuto, kSegundo, kVerao };

// The last reduction's answers: their buffers and field counts.
constexpr std::size_t kTamRzAntiga = 640, kTamRzMFD = 1280, kTamRzCV0909 = 2048;
constexpr int kCamposRzAntiga = 16, kCamposRzMFD = 37;
// The CV0909 answer is read item by item without a count of its own.
constexpr int kItensRzCV0909 = 1000;
constexpr int kPosicoesRz = 20, kPosicoesMFD = 16;

// ---- Clock ----

int le_relogio_uma_vez() {
  quadro2::ecfaux_codigo_repete = 0;
  auto falha = [](int r) {
    quadro2::ecfaux_codigo_repete = kRepeteLeRelogio;
    return r;
  };
  int r = ecflocal_garante_sessao();
  if (r != 0) return falha(r);
  char data[kTamResposta] = {}, hora[kTamResposta] = {};
  r = quadro2::chama_fornecedor<int(char*, char*)>(kDataHoraImpressora, [&](auto f) { return f(data, hora); });
  loga(kLogFornecedor, "Bematech_FI_DataHoraImpressora(%s,%s)=%d.", data, hora, r);
  if (r != 0) return falha(r);
  // A clock of letters, or of a day or hour that does not exist, is none:
  // the clock correction at the reduction would be built from it.
  unsigned char lido[6];
  if (!rotinas::digitos_data_hora_bcd(lido, data, hora)) {
    loga(kLogFornecedor, "le_relogio:[%s,%s]?", data, hora);
    return falha(ECFIF_RESPOSTA_CURTA);
  }
  short flags = 0;
  r = le_flags_fiscais(&flags);
  if (r != 0) return falha(r);
  const unsigned char a[kTamRelogio] = {lido[0], lido[1], 0x20, lido[2], lido[3], lido[4], lido[5],
                                        static_cast<unsigned char>((flags & kFlagVerao) != 0)};
  std::memcpy(ECFIF_retornado, a, kTamRelogio);
  ECFIF_tam_retorno = kTamRelogio;
  loga(kLogSaida, "le_relogio():%02x/%02x/%02x%02x %02x:%02x:%02x v=%u.", a[kDia], a[kMes], a[kSeculo], a[kAno],
       a[kHora], a[kMinuto], a[kSegundo], static_cast<unsigned>(a[kVerao]));
  return 0;
}

int le_relogio() {
  int r = 0;
  for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
    loga(kLogEntrada, "le_relogio()...");
    r = le_relogio_uma_vez();
    loga(kLogSaida, "le_relogio()=%d.", r);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativas, r);
  }
  return r;
}

// ---- X reading ----

int leitura_x_inteira() {
  loga(kLogEntrada, "leitura_x()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r == 0) r = ecflocal_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(kLeituraX);
  return quadro2::termina("leitura_x", r, kRepeteLeituraX);
}

int leitura_x_pela_serial() {
  loga(kLogEntrada, "leitura_x_pela_serial()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_garante_sessao();
  if (r == 0) r = chama_sem_argumentos(kLeituraXSerial);
  return quadro2::termina("leitura_x_pela_serial", r, kRepeteLeituraXSerial);
}

// ---- Z reduction ----

// The date (DDMMYY) and time (hhmmss) for the reduction: empty, or the
// printer's clock moved toward the computer's.
int data_hora_da_reducao(std::string& data, std::string& hora) {
  data.clear();
  hora.clear();
  if (opcoes.acerta_relogio == 0) return 0;
  return quadro2::data_hora_da_reducao(le_relogio, false, false, data, hora);
}

int reducao_z_com_ajuste() {
  std::string data, hora;
  int r = data_hora_da_reducao(data, hora);
  if (r != 0) return r;
  if (!familia_cv0909()) {
    r = quadro2::chama_fornecedor<int(char*, char*)>(kReducaoZ, [&](auto f) { return f(data.data(), hora.data()); });
    loga(kLogFornecedor, "Bematech_FI_ReducaoZ(%s,%s)=%d.", data.c_str(), hora.c_str(), r);
    return r;
  }
  const int transmite = opcoes.ativa_transmissao_sefaz != 0 ? 1 : 0;
  r = quadro2::chama_fornecedor<int(char*, char*, int)>(
      kReducaoZCV0909, [&](auto f) { return f(data.data(), hora.data(), transmite); });
  loga(kLogFornecedor, "Bematech_FI_ReducaoZCV0909(%s,%s,%d)=%d.", data.c_str(), hora.c_str(), transmite, r);
  return r;
}

// The driver's fiscal day ends: no document, no payments.
void fecha_dia() {
  ecflocal_d.n_pagamentos = 0;
  quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaFechado);
}

int reducao_z() {
  loga(kLogEntrada, "reducao_z()...");
  quadro2::ecfaux_codigo_repete = 0;
  if (ecflocal_verifica_sensor_papel(1) != 0) quadro2::ecfaux_retardo(kEsperaPapel);
  quadro2::ecfaux_grava_coo_inicial_apos_z();
  int r = ecflocal_garante_sessao();
  if (r == 0) {
    if (!familia_antiga() && !familia_cv0909() && opcoes.emite_relat_tipo_60_mestre != 0)
      r = chama_sem_argumentos(kFechamentoDoDia);
    else
      r = reducao_z_com_ajuste();
    if (r == FPBEMATECH2_DIA_FECHADO) {
      loga(kLogSaida, "reducao_z()=%d, tratado como OK.", r);
      r = 0;
    }
    if (r == 0) fecha_dia();
  }
  return quadro2::termina("reducao_z", r, kRepeteReducaoZ);
}

// ---- The last reduction's data ----

// Field f of a comma-separated answer of `campos` fields, o characters into
// it, at most w characters; "0" when the answer has no such field. With
// `inteiro`, whether the field ended within those w characters.
std::string campo_rz(const char* texto, int w, int f, int o, int campos, bool* inteiro = nullptr) {
  if (inteiro != nullptr) *inteiro = true;
  if (f >= campos) return "0";
  const char* p = texto;
  for (int i = 0; i < f && *p != '\0'; ++p)
    if (*p == ',') ++i;
  // Within the field only: an offset past its end reads nothing.
  for (int i = 0; i < o && *p != '\0' && *p != ','; ++i) ++p;
  std::string v;
  for (; static_cast<int>(v.size()) < w && *p != '\0' && *p != ','; ++p) v += *p;
  if (inteiro != nullptr) *inteiro = *p == '\0' || *p == ',';
  loga(kLogEntrada, "le_rz(%d)e:[%s].", f, v.c_str());
  return v;
}

// A whole field of the answer is its digits within its width: empty, blank
// or longer it is no value of the reduction, never 0 nor its first digits.
// (A slice of a field of side-by-side totals past its end is one the
// printer did not give: 0.)
std::string campo_inteiro(quadro2::TabelaRz& t, const char* r, int w, int f, int campos) {
  bool inteiro = true;
  std::string v = campo_rz(r, w, f, 0, campos, &inteiro);
  if (!inteiro || v.find_first_not_of(' ') == std::string::npos) t.invalida(v);
  return v;
}

// A slice of a field of side-by-side totals; the field itself empty or
// blank is none of the reduction.
std::string fatia_rz(quadro2::TabelaRz& t, const char* r, int w, int f, int o, int campos) {
  std::string v = campo_rz(r, w, f, o, campos);
  if (o == 0 && v.find_first_not_of(' ') == std::string::npos) t.invalida(v);
  return v;
}

std::string item_cv0909(const char* texto, int w, int n) {
  std::string v(static_cast<std::size_t>(w) + 1, '\0');
  ecflocal_dado_coletado(v.data(), texto, w, n, 0, kItensRzCV0909);
  v.resize(std::strlen(v.c_str()));
  return v;
}

// DDMMYY as DDMM20YY.
std::string data_com_seculo(const std::string& d) { return d.size() >= 6 ? d.substr(0, 4) + "20" + d.substr(4, 2) : d; }

using quadro2::TabelaRz;

// The reduction's date is a day: one of letters, or out of range, is no
// date of the table (it would be stored as another number).
std::string data_da_reducao(TabelaRz& t, const std::string& ddmmaa) {
  unsigned char b[3];
  if (!quadro2::data_para_bcd(b, ddmmaa)) t.invalida(ddmmaa);
  return data_com_seculo(ddmmaa);
}

// A count of the reading (the tax positions): none for a text that is no
// count, which fails the reading rather than read its first digits.
int numero(TabelaRz& t, const std::string& texto) {
  const auto n = yv::decimal_value(texto, 99);
  if (!n) {
    t.invalida(texto);
    return 0;
  }
  return static_cast<int>(*n);
}

void preenche_antiga(TabelaRz& t, const char* r) {
  auto campo = [&](int f, int w) { return campo_inteiro(t, r, w, f, kCamposRzAntiga); };
  auto fatia = [&](int f, int w, int o) { return fatia_rz(t, r, w, f, o, kCamposRzAntiga); };
  t.grava(0, data_da_reducao(t, campo(13, 6)));
  t.grava(1, campo(10, 6));
  t.grava(6, campo(1, 18));
  t.grava(7, campo(14, 14));
  t.grava(9, campo(2, 14));
  t.grava(11, campo(3, 14));
  const int n = numero(t, campo(12, 2));
  t.grava(13, fatia(5, 14, 14 * (n + 2)));
  t.grava(14, fatia(5, 14, 14 * n));
  t.grava(15, fatia(5, 14, 14 * (n + 1)));
  t.grava(5, campo(1, 18));
  t.subtrai_de_5(9);
  t.subtrai_de_5(11);
  for (int k = 0; k < n && k < kPosicoesRz; ++k) {
    t.grava(40 + k, fatia(5, 14, 14 * k));
    t.grava(60 + k, fatia(4, 4, 4 * k));
    t.subtrai_de_5(40 + k);
  }
  for (int i : {14, 15, 13, 7}) t.subtrai_de_5(i);
}

void preenche_mfd(TabelaRz& t, const char* r) {
  auto campo = [&](int f, int w) { return campo_inteiro(t, r, w, f, kCamposRzMFD); };
  auto fatia = [&](int f, int w, int o) { return fatia_rz(t, r, w, f, o, kCamposRzMFD); };
  t.grava(0, data_da_reducao(t, campo(36, 6)));
  t.grava(1, campo(3, 6));
  t.grava(2, campo(2, 4));
  t.grava(3, campo(1, 4));
  t.grava(4, campo(9, 4));
  t.grava(6, campo(15, 18));
  struct Total {
    int indice, campo;
  };
  for (Total x : {Total{7, 25}, {8, 26}, {9, 27}, {10, 28}, {11, 23}, {12, 24}, {13, 19}, {14, 17}, {15, 18},
                  {16, 22}, {17, 20}, {18, 21}})
    t.grava(x.indice, campo(x.campo, 14));
  t.grava(5, campo(15, 18));
  for (int k = 0; k < kPosicoesMFD; ++k) {
    t.grava(40 + k, fatia(16, 14, 14 * k));
    t.grava(60 + k, fatia(35, 4, 4 * k));
    t.subtrai_de_5(40 + k);
  }
  for (int i : {14, 15, 13, 17, 18, 16, 11, 12, 7, 8, 9, 10}) t.subtrai_de_5(i);
}

void preenche_cv0909(TabelaRz& t, const char* r) {
  // An item is its digits within its width (a longer one is no value of
  // the table, nor its first digits); its kind letter is a text.
  auto item = [&](int n, int w) {
    std::string v = item_cv0909(r, w + 1, n);
    if (static_cast<int>(v.size()) > w || v.find_first_not_of(' ') == std::string::npos) t.invalida(v);
    return v;
  };
  auto letra = [&](int n) { return item_cv0909(r, 1, n); };
  const std::string data = item(1, 8);
  if (!quadro2::data_hora_texto_valida(data)) t.invalida(data);
  t.grava(0, data);
  t.grava(1, item(5, 9));
  t.grava(2, item(0, 4));
  t.grava(3, item(3, 4));
  struct Total {
    int indice, item;
  };
  for (Total x : {Total{7, 9}, {8, 12}, {9, 10}, {10, 13}, {11, 8}, {12, 11}}) t.grava(x.indice, item(x.item, 18));
  t.grava(19, item(4, 9));
  const int n = numero(t, item(15, 2));
  int k = 0;
  for (int e = 0; e < n && k < kPosicoesRz; ++e) {
    const std::string tipo = letra(16 + 3 * e);
    if (tipo != "T" && tipo != "S") continue;
    const int base = tipo == "T" ? 40 : 80;
    t.grava(base + 20 + k, item(17 + 3 * e, 4));
    t.grava(base + k, item(18 + 3 * e, 18));
    ++k;
  }
  // Index 5 starts as the grand total; item 7 is read for it alone.
  t.subtrai_de_5(item(7, 18));
  t.loga_indice(5);
}

// Reads one of the maker's answers into the heap buffer; 44 when it cannot be had.
int le_para_buffer(int slot, std::unique_ptr<char[]>& buffer, std::size_t tamanho) {
  buffer.reset(new (std::nothrow) char[tamanho]());
  if (buffer == nullptr) return kSemMemoria;
  char* b = buffer.get();
  int r = quadro2::chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(b); });
  b[tamanho - 1] = '\0';
  return r;
}

// The caller's table of 120 values of the reduction.
constexpr int kValoresRz = 120;

int le_rz(BIN8* destino) {
  if (destino == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  // Filled here and handed over whole: a reading that fails leaves the
  // caller's table as it was, not half of another reduction.
  BIN8 tabela[kValoresRz];
  std::memcpy(tabela, destino, sizeof tabela);
  TabelaRz t(tabela);
  // A file that holds no number is no data of the reduction (30).
  std::string coo;
  if (quadro2::ecfaux_le_coo_inicial(coo) == quadro2::kArquivoIlegivel) coo = "0";
  t.grava(19, coo);
  t.loga_indice(19);
  std::unique_ptr<char[]> buffer;
  if (familia_antiga()) {
    r = le_para_buffer(kDadosUltimaReducao, buffer, kTamRzAntiga);
    if (r == 0) preenche_antiga(t, buffer.get());
  } else if (!familia_cv0909()) {
    r = le_para_buffer(kDadosUltimaReducaoMFD, buffer, kTamRzMFD);
    if (r == 0) preenche_mfd(t, buffer.get());
  } else {
    r = le_para_buffer(kGrandeTotal, buffer, kTamRzCV0909);
    if (buffer != nullptr) loga(kLogFornecedor, "Bematech_FI_GrandeTotal(%s)=%d.", buffer.get(), r);
    if (r == 0) {
      // The grand total whole: one past 18 digits is still the total.
      std::string total(buffer.get(), strnlen(buffer.get(), kTamRzCV0909));
      if (total.find_first_not_of(' ') == std::string::npos) t.invalida(total);
      t.grava(6, total);
      t.grava(5, total);
      t.loga_indice(6);
      r = le_para_buffer(kDadosUltimaReducaoCV0909, buffer, kTamRzCV0909);
      if (r == 0) preenche_cv0909(t, buffer.get());
    }
  }
  if (r == kSemMemoria && buffer == nullptr) return r;
  if (r == 0 && !t.valida()) r = ECFIF_RESPOSTA_CURTA;
  if (r == 0) std::memcpy(destino, tabela, sizeof tabela);
  if (r == 0) fecha_dia();
  quadro2::ecfaux_grava_coo_inicial_apos_z();
  return r;
}

// ---- Daylight-saving time and the reduction's question ----

int programa_verao_uma_vez(int entrar) {
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  short flags = 0;
  r = le_flags_fiscais(&flags);
  if (r != 0) return r;
  if (((flags & kFlagVerao) != 0) == (entrar != 0)) return 0;
  if (!familia_cv0909()) return chama_sem_argumentos(kProgramaHorarioVerao);
  r = quadro2::chama_fornecedor<int(int)>(kProgramaHorarioVeraoCV0909, [&](auto f) { return f(entrar); });
  return relata(kProgramaHorarioVeraoCV0909, {entrar != 0 ? "1" : "0"}, r);
}

}  // namespace

int leitura_x() { return leitura_x_inteira(); }

int pode_reduzir() {
  if (ecflocal_garante_sessao() != 0) return 1;
  short flags = 0;
  return le_flags_fiscais(&flags) == 0 && (flags & kFlagDiaFechado) != 0 ? 0 : 1;
}

int programa_verao(int entrar) { return programa_verao_uma_vez(entrar); }

}  // namespace bematech2

using namespace bematech2;

extern "C" {

int ECFIF_leitura_x(void) { return guarda(leitura_x); }

int FPBEMATECH2_leitura_x_pela_serial(void) { return guarda(leitura_x_pela_serial); }

int ECFIF_reducao_z(void) { return guarda(reducao_z); }

int ECFIF_le_rz(BIN8* tabela_rz, int) {
  return guarda([&] { return le_rz(tabela_rz); });
}

int ECFIF_le_relogio(void) { return guarda(le_relogio); }

int ECFIF_pode_ler_rz(void) {
  loga(kLogEntrada, "pode_ler_rz()");
  return 1;
}

int ECFIF_pode_ler_dados_antes_da_rz(void) {
  loga(kLogEntrada, "pode_ler_dados_antes_da_rz()");
  return 1;
}

int ECFIF_sensores_ok(void) {
  loga(kLogEntrada, "sensores_ok()");
  return 0;
}

}  // extern "C"

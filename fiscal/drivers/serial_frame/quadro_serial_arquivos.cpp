// The frame's files and line: the reading output file with the fiscal- and
// detail-memory readings to file, the signing (or moving) of a legal file,
// and the set-up and flushing of the printer's serial port.
#include <cstdio>

#include "quadro_serial.hpp"
#include "rotinas_serial.hpp"
#include "serport.h"
#include "yv_boundary.hpp"

namespace quadro_serial {

namespace {

constexpr const char* kLeitura = QUADRO_SERIAL_ARQUIVO_LEITURA;

std::FILE* g_leitura = nullptr;

const Papeis& papeis() { return valores().papeis; }

// A reading into the working file: 81 when it cannot be created.
template <typename Leitura>
int le_para_arquivo(Leitura&& leitura) {
  if (ecfaux_abre_arquivo_leitura(kLeitura) == 0) return ECFIF_ARQ_NAO_CRIADO;
  int r = leitura();
  ecfaux_fecha_arquivo_leitura();
  return r;
}

int mf_em_arq(const char* nome, const char* caminho, int* quantos, const char* faixa, int modo,
              int (*mf_em_disco)(FuncaoCaracter, FuncaoTexto, const char*, int)) {
  if (quantos != nullptr) *quantos = 0;
  if (caminho == nullptr || faixa == nullptr) return ECFIF_ERRO_ARGUMENTO;
  if (mf_em_disco == nullptr) return ECFIF_NAO_SUPORTADO;
  std::remove(caminho);
  int r = le_para_arquivo([&] { return mf_em_disco(ecfaux_grava_caracter_leitura, nullptr, faixa, modo); });
  loga(kLogArquivo, "%s(%s,%s,%d)=%d.", nome, kLeitura, faixa, modo, r);
  return r == 0 ? ECFIF_assina_paf(kLeitura, caminho) : r;
}

// The plain form: the reading into the working file, then signed.
int mfd_em_arq(const char* caminho, int* quantos, const char* faixa, int tipo) {
  if (quantos != nullptr) *quantos = 0;
  if (caminho == nullptr || faixa == nullptr) return ECFIF_ERRO_ARGUMENTO;
  const Papeis& p = papeis();
  const char* nome = tipo == kMfdPorCoo ? "mfd_em_arq_por_coo" : "mfd_em_arq_por_data";
  int r;
  if (p.mfd_em_arq != nullptr) {
    r = p.mfd_em_arq(caminho, faixa, tipo);
    loga(kLogArquivo, "%s(%s,%s)=%d.", nome, tipo == kMfdPorCoo ? kLeitura : caminho, faixa, r);
    return r;
  }
  auto mfd_em_disco = tipo == kMfdPorCoo ? p.mfd_em_disco_por_coo : p.mfd_em_disco_por_data;
  if (mfd_em_disco == nullptr) return ECFIF_NAO_SUPORTADO;
  std::remove(caminho);
  r = le_para_arquivo([&] { return mfd_em_disco(ecfaux_grava_caracter_leitura, nullptr, faixa); });
  loga(kLogArquivo, "%s(%s,%s)=%d.", nome, kLeitura, faixa, r);
  return r == 0 ? ECFIF_assina_paf(kLeitura, caminho) : r;
}

int assina_paf(const char* produzido, const char* final_) {
  if (produzido == nullptr || final_ == nullptr) return ECFIF_ERRO_ARGUMENTO;
  if (ECFIF_pfunc_assina_paf != nullptr) {
    int r = ECFIF_pfunc_assina_paf(produzido, final_);
    loga(kLogArquivo, "gera_assinatura(%s)=%d.", final_, r);
    return r != 0 ? QUADRO_SERIAL_ASSINATURA_RECUSADA : 0;
  }
  // A legal file the POS is told was produced must be where it was asked for.
  if (std::rename(produzido, final_) != 0) {
    loga(kLogArquivo, "assina_paf(): falhou ao renomear arquivo.");
    return QUADRO_SERIAL_ERRO_GRAVACAO;
  }
  return 0;
}

}  // namespace

int ecfaux_abre_arquivo_leitura(const char* caminho) {
  if (g_leitura == nullptr && caminho != nullptr) g_leitura = std::fopen(caminho, "w");
  return g_leitura != nullptr ? 1 : 0;
}

void ecfaux_fecha_arquivo_leitura() {
  if (g_leitura == nullptr) return;
  std::fclose(g_leitura);
  g_leitura = nullptr;
}

int ecfaux_grava_caracter_leitura(int caracter) {
  if (g_leitura == nullptr) return 1;
  return std::fputc(caracter, g_leitura) == EOF ? 1 : 0;
}

void ecfaux_configura_serial() {
  uint8_t* configurada = valores().porta_configurada;
  if (configurada != nullptr && *configurada != 0) return;
  rotinas::configura_porta_serial(ECFIF_porta_serial, ECFIF_veloc_serial, 1);
  if (configurada != nullptr) *configurada = 1;
}

void ecfaux_limpa_serial() {
  int porta = ECFIF_porta_serial;
  nSERIALiniciaTX(porta);
  nSERIALiniciaRX(porta);
  while (nSERIALleRX(porta) != -1) {
  }
}

}  // namespace quadro_serial

using namespace quadro_serial;

namespace {

// What an export answers if anything inside throws.
constexpr int kFalha = ECFIF_NAO_SUPORTADO;

}  // namespace

int ECFIF_mf_em_arq_por_data(const char* caminho, int* quantos, const char* faixa, int modo) {
  return yv::guard(kFalha, [&] {
    return mf_em_arq("mf_em_arq_por_data", caminho, quantos, faixa, modo, papeis().mf_em_disco_por_data);
  });
}

int ECFIF_mf_em_arq_por_reducao(const char* caminho, int* quantos, const char* faixa, int modo) {
  return yv::guard(kFalha, [&] {
    return mf_em_arq("mf_em_arq_por_reducao", caminho, quantos, faixa, modo, papeis().mf_em_disco_por_reducao);
  });
}

int ECFIF_mfd_em_arq_por_coo(const char* caminho, int* quantos, const char* faixa) {
  return yv::guard(kFalha, [&] { return mfd_em_arq(caminho, quantos, faixa, kMfdPorCoo); });
}

int ECFIF_mfd_em_arq_por_data(const char* caminho, int* quantos, const char* faixa) {
  return yv::guard(kFalha, [&] { return mfd_em_arq(caminho, quantos, faixa, kMfdPorData); });
}

int ECFIF_mfd_em_arq_por_coo_com_refer(const char* caminho, int* quantos, const char* faixa,
                                       const char* referencia) {
  loga(kLogArquivo, "mfd_em_arq_por_coo_com_refer(%s,,%s,%s)...", texto_log(caminho), texto_log(faixa),
       texto_log(referencia));
  return ECFIF_mfd_em_arq_por_coo(caminho, quantos, faixa);
}

int ECFIF_assina_paf(const char* produzido, const char* final_) {
  return yv::guard(static_cast<int>(QUADRO_SERIAL_ERRO_GRAVACAO), [&] { return assina_paf(produzido, final_); });
}

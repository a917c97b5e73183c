// The frame's entries of the fiscal-memory and detail-memory readings: the
// printed readings, the readings into the POS's file and the legal MFD file,
// over the brand's readings into its fixed files, and the signing step every
// produced file goes through.
#include <cstdio>

#include "quadro2.hpp"
#include "quadro2_arquivos.hpp"
#include "yv_boundary.hpp"

namespace quadro2 {

namespace {

constexpr int kFalha = ECFIF_NAO_SUPORTADO;

const Memorias* memorias() { return valores().memorias; }

void zera(int* quantos) { zera_contagem(quantos); }

int mf_le(const char* nome, const char* faixa, bool por_data, bool completa) {
  loga(kLogEntrada, "%s(%s)...", nome, texto_log(faixa));
  const Memorias* m = memorias();
  int r = m == nullptr ? kFalha : faixa == nullptr ? ECFIF_ERRO_ARGUMENTO : m->mf_le(faixa, por_data, completa);
  loga(kLogSaida, "%s(%s)=%d.", nome, texto_log(faixa), r);
  return r;
}

// The readings into the POS's file: every argument checked first (2,
// nothing touched), the brand's fixed file of an earlier reading removed,
// the reading, then its file signed or put in place of the POS's one whole;
// a failure leaves the POS's file as it was.
int mf_em_arq(const char* caminho, int* quantos, const char* faixa, bool por_data, int modo) {
  zera(quantos);
  const Memorias* m = memorias();
  if (m == nullptr) return kFalha;
  if (!caminho_valido(caminho) || !faixa_valida(faixa, por_data ? Faixa::Datas : Faixa::Reducoes))
    return ECFIF_ERRO_ARGUMENTO;
  std::remove(m->arquivo_mf);
  int r = m->mf_em_disco(faixa, por_data, modo);
  return r == 0 ? ecfaux_assina_paf(m->arquivo_mf, caminho) : r;
}

int mfd_em_arq(const char* caminho, int* quantos, const char* faixa, bool por_data) {
  const char* nome = por_data ? "mfd_em_arq_por_data" : "mfd_em_arq_por_coo";
  loga(kLogEntrada, "%s(%s,%s)...", nome, texto_log(caminho), texto_log(faixa));
  zera(quantos);
  const Memorias* m = memorias();
  int r = m == nullptr ? kFalha
          : !caminho_valido(caminho) || !faixa_valida(faixa, por_data ? Faixa::Datas : Faixa::Coos)
              ? ECFIF_ERRO_ARGUMENTO
              : 0;
  if (r == 0) {
    std::remove(m->arquivo_espelho);
    r = m->espelho_mfd(faixa, por_data);
    if (r == 0) r = ecfaux_assina_paf(m->arquivo_espelho, caminho);
  }
  loga(kLogSaida, "%s(%s,%s)=%d.", nome, texto_log(caminho), texto_log(faixa), r);
  return r;
}

int ac1704_por_data(const char* caminho, int* quantos, int tipo, const char* inicio, const char* fim) {
  loga(kLogEntrada, "ac1704_por_data(%s,%d,%s,%s)...", texto_log(caminho), tipo, texto_log(inicio), texto_log(fim));
  zera(quantos);
  const Memorias* m = memorias();
  int r = m == nullptr ? kFalha : !caminho_valido(caminho) || !datas_validas(inicio, fim) ? ECFIF_ERRO_ARGUMENTO : 0;
  if (r == 0) {
    const char* legal = m->arquivo_legal_do_tipo != nullptr ? m->arquivo_legal_do_tipo(tipo) : m->arquivo_legal;
    std::remove(legal);
    r = marca().garante_sessao();
    if (r == 0) r = m->arquivo_mfd_por_data(inicio, fim, tipo);
    // A file the POS is told was written must be where it asked for it.
    if (r == 0) r = entrega("ac1704_por_data", legal, caminho, kLogSaida);
  }
  loga(kLogSaida, "ac1704_por_data(%s,%d,%s,%s)=%d.", texto_log(caminho), tipo, texto_log(inicio), texto_log(fim), r);
  return r;
}

}  // namespace

void zera_contagem(int* quantos) {
  if (quantos != nullptr) *quantos = 0;
}

}  // namespace quadro2

using namespace quadro2;

extern "C" {

int ECFIF_assina_paf(const char* produzido, const char* final_) {
  return yv::guard(static_cast<int>(QUADRO2_ERRO_GRAVACAO), [&] { return ecfaux_assina_paf(produzido, final_); });
}

int ECFIF_mf_le_por_data(const char* faixa) {
  return yv::guard(kFalha, [&] { return mf_le("mf_le_por_data", faixa, true, true); });
}
int ECFIF_mf_le_simpl_por_data(const char* faixa) {
  return yv::guard(kFalha, [&] { return mf_le("mf_le_simpl_por_data", faixa, true, false); });
}
int ECFIF_mf_le_por_reducoes(const char* faixa) {
  return yv::guard(kFalha, [&] { return mf_le("mf_le_por_reducoes", faixa, false, true); });
}
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa) {
  return yv::guard(kFalha, [&] { return mf_le("mf_le_simpl_por_reducoes", faixa, false, false); });
}

int ECFIF_mf_em_arq_por_data(const char* caminho, int* quantos, const char* faixa, int modo) {
  return yv::guard(kFalha, [&] { return mf_em_arq(caminho, quantos, faixa, true, modo); });
}
int ECFIF_mf_em_arq_por_reducao(const char* caminho, int* quantos, const char* faixa, int modo) {
  return yv::guard(kFalha, [&] { return mf_em_arq(caminho, quantos, faixa, false, modo); });
}

int ECFIF_mfd_em_arq_por_coo(const char* caminho, int* quantos, const char* faixa) {
  return yv::guard(kFalha, [&] { return mfd_em_arq(caminho, quantos, faixa, false); });
}
int ECFIF_mfd_em_arq_por_coo_com_refer(const char* caminho, int* quantos, const char* faixa, const char*) {
  return ECFIF_mfd_em_arq_por_coo(caminho, quantos, faixa);
}
int ECFIF_mfd_em_arq_por_data(const char* caminho, int* quantos, const char* faixa) {
  return yv::guard(kFalha, [&] { return mfd_em_arq(caminho, quantos, faixa, true); });
}

int ECFIF_AC1704_por_data(const char* caminho, int* quantos, void* /*ignorado*/, int tipo, const char* inicio,
                          const char* fim) {
  return yv::guard(kFalha, [&] { return ac1704_por_data(caminho, quantos, tipo, inicio, fim); });
}

int ECFIF_mf_aborta_leitura(void) {
  loga(kLogEntrada, "mf_aborta_leitura()");
  return kFalha;
}

int ECFIF_mfd_em_disco_por_coo(const char*, const char*, const char*) { return kFalha; }
int ECFIF_mfd_em_disco_por_data(const char*, const char*, const char*) { return kFalha; }

}  // extern "C"

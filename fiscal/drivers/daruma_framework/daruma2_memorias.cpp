// The Daruma driver's memories taken out of the printer: the binary
// downloads of the fiscal memory and the detail memory, the legal files by
// date and by COO, the fiscal-memory readings printed or into a file and
// the detail memory's mirror. The framework writes each file under a fixed
// name in the working directory; the driver puts it in place of the POS's
// file whole, or leaves that file as it was.
#include <cstdio>
#include <string>

#include "daruma2.hpp"
#include "quadro2_arquivos.hpp"
#include "yv_boundary.hpp"

namespace daruma2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::texto_log;

constexpr const char* kArquivoBinario = "GER_LEIT.BIN";
constexpr const char* kArquivoTdmData = "ATO_TDM_DATA.TXT";
constexpr const char* kArquivoMfdData = "ATO_MFD_DATA.TXT";
constexpr const char* kArquivoMfdCoo = "ATO_MFD_COO.TXT";
constexpr const char* kArquivoLeitura = "retorno.txt";
constexpr const char* kArquivoEspelho = "Espelho_MFD.txt";
constexpr int kTipoTdm = 1;

// One download or legal file into the POS's path: the arguments checked
// first (2, nothing touched: `limites` says whether the range holds), the
// framework's stale file removed, its call, its file put in place of the
// POS's one whole (82 when it cannot be, so the POS is never told of a file
// that is not where it asked, and a failure leaves the POS's file as it
// was), the count set to 0.
template <typename Chamada>
int transfere(const char* nome, const char* caminho, int* quantos, bool limites, const char* arquivo,
              Chamada&& chamada) {
  int r = quadro2::caminho_valido(caminho) && limites ? 0 : ECFIF_ERRO_ARGUMENTO;
  if (r == 0) {
    std::remove(arquivo);
    r = drm_garante_sessao();
    if (r == 0) r = chamada();
    if (r == 0) r = quadro2::entrega(nome, arquivo, caminho, kLogSaida);
  }
  quadro2::zera_contagem(quantos);
  return r;
}

// The COOs of a range: the printer's 6 digits, up to the 9 of a COO that
// has grown past them, in order.
constexpr std::size_t kDigitosCoo = 9;

// A call of the framework with texts, logged "<name>(a,b...)...".
int chama_logando(int slot, std::initializer_list<const char*> textos) {
  std::string l;
  for (const char* t : textos) l += (l.empty() ? "" : ",") + std::string(texto_log(t));
  loga(kLogFornecedor, "%s(%s)...", nome_funcao(slot), l.c_str());
  return chama_textos(slot, textos);
}

int bin_mf(const char* caminho, int* quantos, int n) {
  loga(kLogEntrada, "binMF_em_arq(%s,%d)...", texto_log(caminho), n);
  int r = transfere("binMF_em_arq", caminho, quantos, true, kArquivoBinario,
                    [] { return chama_logando(kEfetuarDownloadMF, {kArquivoBinario}); });
  loga(kLogSaida, "binMF_em_arq(%s,%d)=%d.", texto_log(caminho), n, r);
  return r;
}

// The binary detail memory by dates ("DATAM") or by COO.
int bin_mfd(const char* nome, const char* tipo, bool por_data, const char* caminho, int* quantos, int n,
            const char* inicio, const char* fim) {
  loga(kLogEntrada, "%s(%s,%d,%s,%s)...", nome, texto_log(caminho), n, texto_log(inicio), texto_log(fim));
  const bool limites =
      por_data ? quadro2::datas_validas(inicio, fim) : quadro2::numeros_validos(inicio, fim, kDigitosCoo);
  int r = transfere(nome, caminho, quantos, limites, kArquivoBinario,
                    [&] { return chama_logando(kEfetuarDownloadMFD, {tipo, inicio, fim, kArquivoBinario}); });
  loga(kLogSaida, "%s(%s,%d,%s,%s)=%d.", nome, texto_log(caminho), n, texto_log(inicio), texto_log(fim), r);
  return r;
}

int ac1704_por_coo(const char* caminho, int* quantos, int n, const char* inicio, const char* fim) {
  loga(kLogEntrada, "ac1704_por_coo(%s,%d,%s,%s)...", texto_log(caminho), n, texto_log(inicio), texto_log(fim));
  int r = transfere("ac1704_por_coo", caminho, quantos, quadro2::numeros_validos(inicio, fim, kDigitosCoo),
                    kArquivoMfdCoo, [&] { return chama_logando(kGerarMFD, {"COO", inicio, fim}); });
  loga(kLogSaida, "ac1704_por_coo(%s,%d,%s,%s)=%d.", texto_log(caminho), n, texto_log(inicio), texto_log(fim), r);
  return r;
}

// ---- The frame's memory roles ----

// A range of two values of `metade` characters each: false when shorter.
bool divide(const char* faixa, std::size_t metade, std::string& primeiro, std::string& ultimo) {
  const std::string f = faixa != nullptr ? faixa : "";
  if (f.size() < 2 * metade) return false;
  primeiro = f.substr(0, metade);
  ultimo = f.substr(metade, metade);
  return true;
}

int leitura_mf(const char* faixa, bool por_data, bool completa, int slot) {
  std::string a, b;
  if (!divide(faixa, por_data ? 6 : 4, a, b)) return ECFIF_ERRO_ARGUMENTO;
  int r = drm_garante_sessao();
  if (r != 0) return r;
  // The reading goes on without the key: the framework's default kind.
  drm_grava_chave("ECF\\LMFCompleta", completa ? "1" : "0");
  loga(kLogFornecedor, "%s(%s,%s)...", nome_funcao(slot), a.c_str(), b.c_str());
  return chama_textos(slot, {a.c_str(), b.c_str()});
}

int mf_le(const char* faixa, bool por_data, bool completa) { return leitura_mf(faixa, por_data, completa, kMFLer); }

int mf_em_disco(const char* faixa, bool por_data, int modo) {
  return leitura_mf(faixa, por_data, modo == 1, kMFLerSerial);
}

int espelho_mfd(const char* faixa, bool por_data) {
  std::string a, b;
  if (!divide(faixa, 6, a, b)) return ECFIF_ERRO_ARGUMENTO;
  int r = drm_garante_sessao();
  if (r != 0) return r;
  const char* tipo = por_data ? "1" : "2";
  loga(kLogFornecedor, "rGerarEspelhoMFD_ECF_Daruma(%s,%s,%s)...", tipo, a.c_str(), b.c_str());
  return chama_textos(kGerarEspelhoMFD, {tipo, a.c_str(), b.c_str()});
}

int arquivo_mfd_por_data(const char* inicio, const char* fim, int tipo) {
  return chama_logando(tipo == kTipoTdm ? kGerarTDM : kGerarMFD, {"DATAM", inicio, fim});
}

const char* arquivo_legal_do_tipo(int tipo) { return tipo == kTipoTdm ? kArquivoTdmData : kArquivoMfdData; }

constexpr int kFalhaInterna = FPDARUMA2_SEM_MEMORIA;

}  // namespace

const quadro2::Memorias kMemorias = {
    .mf_le = mf_le,
    .mf_em_disco = mf_em_disco,
    .arquivo_mf = kArquivoLeitura,
    .espelho_mfd = espelho_mfd,
    .arquivo_espelho = kArquivoEspelho,
    .arquivo_mfd_por_data = arquivo_mfd_por_data,
    .arquivo_legal = kArquivoMfdData,
    .arquivo_legal_do_tipo = arquivo_legal_do_tipo,
};

}  // namespace daruma2

extern "C" {

int ECFIF_binMF_em_arq(const char* caminho, int* quantos, void*, int n) {
  return yv::guard(daruma2::kFalhaInterna, [&] { return daruma2::bin_mf(caminho, quantos, n); });
}

int ECFIF_binMFD_por_data(const char* caminho, int* quantos, void*, int n, const char* inicio, const char* fim) {
  return yv::guard(daruma2::kFalhaInterna,
                   [&] {
                     return daruma2::bin_mfd("binMFD_por_data", "DATAM", true, caminho, quantos, n, inicio, fim);
                   });
}

int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, void*, int n, const char* inicio, const char* fim) {
  return yv::guard(daruma2::kFalhaInterna,
                   [&] { return daruma2::bin_mfd("binMFD_por_coo", "COO", false, caminho, quantos, n, inicio, fim); });
}

int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, void*, int n, const char* inicio, const char* fim) {
  return yv::guard(daruma2::kFalhaInterna, [&] { return daruma2::ac1704_por_coo(caminho, quantos, n, inicio, fim); });
}

}  // extern "C"

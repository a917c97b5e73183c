// The Epson driver's fiscal-memory and detail-memory readings: printed or
// into "GER_LEIT.TXT" (which the frame signs to the POS's path), the
// detail-memory reading and the legal file's data the maker's library writes
// under the prefix "EpsonMFD", the binary downloads (into a temporary beside
// the POS's file, put in its place once whole) with the printer's EAD
// signing switched first, and the check whether the fiscal memory has room
// for another day.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "epson2.hpp"
#include "quadro2_arquivos.hpp"
#include "quadro2_perifericos.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

namespace epson2 {

namespace {

using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::texto_log;

enum SlotMemoria : int {
  kConfigHabilitaEAD = 20,
  kObterArquivosBinarios = 75,
  kObterArquivoBinarioMF = 76,
  kScuObterBinarioMF = 77,
  kScuObterBinarioMFD = 78,
  kObterDadosMfMfd = 86,
  kObterEstadoMemoriaFiscal = 93,
  kRelatorioFiscalLeituraMF = 113,
  kScuRelatorioFiscalLeituraMF = 114,
};

constexpr const char* kLeitura = "GER_LEIT.TXT";
constexpr const char* kBinario = "GER_LEIT.BIN";
constexpr const char* kImpressa = "MFISCAL.TXT";
constexpr const char* kPrefixoMfd = "EpsonMFD";

// The fields the maker's calls take a limit and a path in.
constexpr std::size_t kCampoLimite = 16, kCampoCaminho = 256;

bool cabe(const char* t, std::size_t campo) { return t != nullptr && std::strlen(t) < campo; }

std::size_t tamanho(const char* t) { return t != nullptr ? std::strlen(t) : 0; }

// Half k of ddmmyyddmmyy as the printer takes a date: ddmm20yy.
std::string data_de_faixa(const char* faixa, int k) {
  const char* d = faixa + 6 * k;
  return std::string(d, 4) + "20" + std::string(d + 4, 2);
}

// The two limits of a range text: dates (12 characters), reductions (8).
bool limites(const char* faixa, bool por_data, std::string& primeiro, std::string& ultimo) {
  if (tamanho(faixa) < (por_data ? 12u : 8u)) return false;
  primeiro = por_data ? data_de_faixa(faixa, 0) : std::string(faixa, 4);
  ultimo = por_data ? data_de_faixa(faixa, 1) : std::string(faixa + 4, 4);
  return true;
}

// The printer's EAD signing off, before every download and data reading.
int desliga_ead() {
  int r = quadro2::chama_fornecedor<int(int)>(kConfigHabilitaEAD, [](auto f) { return f(0); });
  loga(kLogFornecedor, "EPSON_Config_Habilita_EAD(0)=%d.", r);
  return r;
}

// The first generation's reading call, also into a file on the SCU models.
int leitura_mf(const std::string& primeiro, const std::string& ultimo, int tipo, const char* arquivo) {
  std::vector<char> buffer(1024, '\0');
  std::string p = primeiro, u = ultimo, a = arquivo;
  int linhas = 0;
  int r = quadro2::chama_fornecedor<int(char*, char*, int, char*, char*, int*, int)>(
      kRelatorioFiscalLeituraMF, [&](auto f) { return f(p.data(), u.data(), tipo, buffer.data(), a.data(), &linhas, 1024); });
  loga(kLogFornecedor, "EPSON_RelatorioFiscal_Leitura_MF(%s,%s,%d,%s)=%d.", p.c_str(), u.c_str(), tipo, a.c_str(), r);
  return r;
}

int mf_le(const char* faixa, bool por_data, bool completa) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  std::string primeiro, ultimo;
  if (!limites(faixa, por_data, primeiro, ultimo)) return ECFIF_ERRO_ARGUMENTO;
  if (!geracao_scu()) return leitura_mf(primeiro, ultimo, por_data ? (completa ? 5 : 7) : (completa ? 4 : 6), kImpressa);
  std::vector<char> buffer(8192, '\0');
  std::string zero = "0", modo = completa ? "1" : "2", tipo = por_data ? "1" : "2";
  r = quadro2::chama_fornecedor<int(char*, char*, char*, char*, char*, char*)>(kScuRelatorioFiscalLeituraMF, [&](auto f) {
    return f(zero.data(), modo.data(), tipo.data(), primeiro.data(), ultimo.data(), buffer.data());
  });
  loga(kLogFornecedor, "EPSON_SCU_RelatorioFiscal_Leitura_MF(%s,%s,%s,%s,%s)=%d.", zero.c_str(), modo.c_str(),
       tipo.c_str(), primeiro.c_str(), ultimo.c_str(), r);
  return r;
}

int mf_em_disco(const char* faixa, bool por_data, int modo) {
  const char* nome = por_data ? "mf_em_disco_por_data" : "mf_em_disco_por_reducao";
  loga(kLogEntrada, "%s(%s,%d)...", nome, texto_log(faixa), modo);
  int r = epson_garante_sessao();
  std::string primeiro, ultimo;
  if (r == 0 && !limites(faixa, por_data, primeiro, ultimo)) r = ECFIF_ERRO_ARGUMENTO;
  const bool completa = modo == 1;
  if (r == 0) r = leitura_mf(primeiro, ultimo, por_data ? (completa ? 17 : 19) : (completa ? 16 : 18), kLeitura);
  loga(kLogSaida, "%s(%s,%d)=%d.", nome, texto_log(faixa), modo, r);
  return r;
}

// The maker's reading of the detail memory or of the legal file's data,
// which it writes under the prefix.
int dados_mf_mfd(const char* primeiro, const char* ultimo, unsigned tipo, unsigned a, unsigned b) {
  std::string p = primeiro, u = ultimo, prefixo = kPrefixoMfd;
  loga(kLogFornecedor, "EPSON_Obter_Dados_MF_MFD(%s,%s,%u,%u,%u,%u,%s)...", p.c_str(), u.c_str(), tipo, a, b, 0u,
       prefixo.c_str());
  return quadro2::chama_fornecedor<int(char*, char*, unsigned, unsigned, unsigned, unsigned, char*)>(
      kObterDadosMfMfd, [&](auto f) { return f(p.data(), u.data(), tipo, a, b, 0u, prefixo.data()); });
}

int espelho_mfd(const char* faixa, bool por_data) {
  if (tamanho(faixa) < 12) return ECFIF_ERRO_ARGUMENTO;
  int r = desliga_ead();
  if (r != 0) return r;
  if (por_data) return dados_mf_mfd(data_de_faixa(faixa, 0).c_str(), data_de_faixa(faixa, 1).c_str(), 0, 255, 0);
  return dados_mf_mfd(std::string(faixa, 6).c_str(), std::string(faixa + 6, 6).c_str(), 2, 255, 0);
}

int arquivo_mfd_por_data(const char* inicio, const char* fim, int modo) {
  if (!cabe(inicio, kCampoLimite) || !cabe(fim, kCampoLimite)) return ECFIF_ERRO_ARGUMENTO;
  int r = desliga_ead();
  if (r != 0) return r;
  return modo == 1 ? dados_mf_mfd(inicio, fim, 0, 255, 23) : dados_mf_mfd(inicio, fim, 0, 0, 22);
}

bool sempre() { return true; }
bool so_scu() { return geracao_scu(); }
bool com_mfd_binaria() { return FPEPSON2_modelo_ecf != 1 && FPEPSON2_modelo_ecf != 6; }

// What a download's limits are: none (the whole memory), dates ddmmyyyy,
// or counters (reductions, COOs) that the 16-byte field holds.
enum class Limites { Nenhum, Datas, Numeros };

bool limites_validos(Limites tipo, const char* primeiro, const char* ultimo) {
  switch (tipo) {
    case Limites::Nenhum: return true;
    case Limites::Datas: return quadro2::datas_validas(primeiro, ultimo);
    case Limites::Numeros: return quadro2::numeros_validos(primeiro, ultimo, kCampoLimite - 1);
  }
  return false;
}

// The file the maker's library downloads into: a temporary of the
// download's own beside the POS's file (so that a download that fails, or
// is cut, never touches what the POS's file held), put in its place whole
// once the download answered done; removed otherwise.
class Temporario {
 public:
  // 0, 2 when the temporary's name does not fit the field (or the folder's
  // names), 82 when it cannot be made.
  int cria(const char* caminho) {
    const int fd = yv::create_temp_beside(caminho, 0666, nome_);
    if (fd < 0) {
      nome_.clear();
      return errno == ENAMETOOLONG ? static_cast<int>(ECFIF_ERRO_ARGUMENTO) : static_cast<int>(QUADRO2_ERRO_GRAVACAO);
    }
    ::close(fd);
    return cabe(nome_.c_str(), kCampoCaminho) ? 0 : ECFIF_ERRO_ARGUMENTO;
  }
  ~Temporario() {
    if (!nome_.empty()) ::unlink(nome_.c_str());
  }
  const char* nome() const { return nome_.c_str(); }
  int entrega(const char* operacao, const char* caminho) {
    int r = quadro2::entrega(operacao, nome_.c_str(), caminho, kLogSaida);
    if (r == 0) nome_.clear();
    return r;
  }

 private:
  std::string nome_;
};

// The steps before a download: every argument checked (2, nothing touched),
// the temporary made, the companion file removed, the session, the model's
// offer (15) and the EAD switch.
int antes_do_download(Temporario& t, const char* caminho, Limites tipo, const char* primeiro, const char* ultimo,
                      bool companheiro, bool (*oferecido)()) {
  if (!quadro2::caminho_valido(caminho) || !cabe(caminho, kCampoCaminho) || !limites_validos(tipo, primeiro, ultimo))
    return ECFIF_ERRO_ARGUMENTO;
  int r = t.cria(caminho);
  if (r != 0) return r;
  if (companheiro) std::remove(kBinario);
  r = epson_garante_sessao();
  if (r == 0 && !oferecido()) r = ECFIF_NAO_SUPORTADO;
  return r != 0 ? r : desliga_ead();
}

// A download of four texts: the range kind, the limits and the path.
int baixa(int slot, const char* nome, const std::string& tipo, const char* primeiro, const char* ultimo,
          const char* caminho) {
  std::string t = tipo, p = primeiro, u = ultimo, c = caminho;
  loga(kLogFornecedor, "%s(%s,%s,%s,%s)...", nome, t.c_str(), p.c_str(), u.c_str(), c.c_str());
  return quadro2::chama_fornecedor<int(char*, char*, char*, char*)>(
      slot, [&](auto f) { return f(t.data(), p.data(), u.data(), c.data()); });
}

int bin_mf(const char* caminho, int* quantos, int n) {
  loga(kLogEntrada, "binMF_em_arq(%s,%d)...", texto_log(caminho), n);
  Temporario temp;
  int r = antes_do_download(temp, caminho, Limites::Nenhum, nullptr, nullptr, false, sempre);
  if (r == 0) {
    if (geracao_scu()) {
      r = baixa(kScuObterBinarioMF, "EPSON_SCU_Obter_Binario_MF", "3", "1", "9999", temp.nome());
    } else {
      std::string c = temp.nome();
      loga(kLogFornecedor, "EPSON_Obter_Arquivo_Binario_MF(%s)...", c.c_str());
      r = quadro2::chama_fornecedor<int(char*)>(kObterArquivoBinarioMF, [&](auto f) { return f(c.data()); });
    }
    if (r == 0) r = temp.entrega("binMF_em_arq", caminho);
    quadro2::zera_contagem(quantos);
  }
  loga(kLogSaida, "binMF_em_arq(%s,%d)=%d.", texto_log(caminho), n, r);
  return r;
}

int bin_mf_faixa(const char* caminho, int* quantos, int n, const char* primeiro, const char* ultimo, bool por_data) {
  const char* nome = por_data ? "binMF_por_data" : "binMF_por_crz";
  loga(kLogEntrada, "%s(%s,%d,%s,%s)...", nome, texto_log(caminho), n, texto_log(primeiro), texto_log(ultimo));
  Temporario temp;
  int r = antes_do_download(temp, caminho, por_data ? Limites::Datas : Limites::Numeros, primeiro, ultimo, true,
                            so_scu);
  if (r == 0) {
    r = baixa(kScuObterBinarioMF, "EPSON_SCU_Obter_Binario_MF", por_data ? "1" : "2", primeiro, ultimo, temp.nome());
    if (r == 0) r = temp.entrega(nome, caminho);
    quadro2::zera_contagem(quantos);
  }
  loga(kLogSaida, "%s(%s,%d,%s,%s)=%d.", nome, texto_log(caminho), n, texto_log(primeiro), texto_log(ultimo), r);
  return r;
}

int bin_mfd(const char* caminho, int* quantos, int n, const char* primeiro, const char* ultimo, bool por_data) {
  const char* nome = por_data ? "binMFD_por_data" : "binMFD_por_coo";
  loga(kLogEntrada, "%s(%s,%d,%s,%s)...", nome, texto_log(caminho), n, texto_log(primeiro), texto_log(ultimo));
  Temporario temp;
  int r = antes_do_download(temp, caminho, por_data ? Limites::Datas : Limites::Numeros, primeiro, ultimo, true,
                            com_mfd_binaria);
  if (r == 0) {
    if (geracao_scu()) {
      r = baixa(kScuObterBinarioMFD, "EPSON_SCU_Obter_Binario_MFD", por_data ? "1" : "3", primeiro, ultimo,
                temp.nome());
    } else {
      std::string p = primeiro, u = ultimo, c = temp.nome(), b = kBinario;
      const unsigned tipo = por_data ? 0 : 2;
      loga(kLogFornecedor, "EPSON_Obter_Arquivos_Binarios(%s,%s,%u,%s,%s)...", p.c_str(), u.c_str(), tipo, b.c_str(),
           c.c_str());
      r = quadro2::chama_fornecedor<int(char*, char*, unsigned, char*, char*)>(
          kObterArquivosBinarios, [&](auto f) { return f(p.data(), u.data(), tipo, b.data(), c.data()); });
    }
    if (r == 0) r = temp.entrega(nome, caminho);
    quadro2::zera_contagem(quantos);
  }
  loga(kLogSaida, "%s(%s,%d,%s,%s)=%d.", nome, texto_log(caminho), n, texto_log(primeiro), texto_log(ultimo), r);
  return r;
}

int ac1704_por_coo(const char* caminho, int* quantos, int tipo, const char* primeiro, const char* ultimo) {
  loga(kLogEntrada, "ac1704_por_coo(%s,%d,%s,%s)...", texto_log(caminho), tipo, texto_log(primeiro), texto_log(ultimo));
  quadro2::zera_contagem(quantos);
  loga(kLogSaida, "ac1704_por_coo(%s,%d,%s,%s)=%d.", texto_log(caminho), tipo, texto_log(primeiro), texto_log(ultimo),
       ECFIF_NAO_SUPORTADO);
  return ECFIF_NAO_SUPORTADO;
}

int mf_dia_livre() {
  loga(kLogEntrada, "mf_dia_livre()...");
  int r = epson_garante_sessao();
  Resposta estado;
  if (r == 0) r = le_texto(kObterEstadoMemoriaFiscal, estado);
  // The two counts side by side, whole.
  const auto capacidade = estado.numero(0, 9), usados = estado.numero(9, 9);
  if (r == 0 && (!capacidade || !usados || !estado.digitos(0, 18))) r = ECFIF_RESPOSTA_CURTA;
  if (r != 0) return quadro2::tratado_como_ok("mf_dia_livre", r);
  r = *capacidade <= *usados ? QUADRO2_MF_SEM_ESPACO : 0;
  loga(kLogSaida, "mf_dia_livre()=%d.", r);
  return r;
}

template <typename F>
int guarda(F&& f) {
  return yv::guard(static_cast<int>(FPEPSON2_SEM_MEMORIA), std::forward<F>(f));
}

}  // namespace

const quadro2::Memorias kMemorias = {mf_le,       mf_em_disco,          kLeitura,          espelho_mfd,
                                     "EpsonMFD_ESP.txt", arquivo_mfd_por_data, "EpsonMFD_CTP.txt"};

}  // namespace epson2

using epson2::guarda;

extern "C" {

int ECFIF_binMF_em_arq(const char* caminho, int* quantos, const void*, int n) {
  return guarda([&] { return epson2::bin_mf(caminho, quantos, n); });
}

int ECFIF_binMF_por_data(const char* caminho, int* quantos, const void*, int n, const char* primeiro,
                         const char* ultimo) {
  return guarda([&] { return epson2::bin_mf_faixa(caminho, quantos, n, primeiro, ultimo, true); });
}

int ECFIF_binMF_por_crz(const char* caminho, int* quantos, const void*, int n, const char* primeiro,
                        const char* ultimo) {
  return guarda([&] { return epson2::bin_mf_faixa(caminho, quantos, n, primeiro, ultimo, false); });
}

int ECFIF_binMFD_por_data(const char* caminho, int* quantos, const void*, int n, const char* primeiro,
                          const char* ultimo) {
  return guarda([&] { return epson2::bin_mfd(caminho, quantos, n, primeiro, ultimo, true); });
}

int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, const void*, int n, const char* primeiro,
                         const char* ultimo) {
  return guarda([&] { return epson2::bin_mfd(caminho, quantos, n, primeiro, ultimo, false); });
}

int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, void*, int tipo, const char* primeiro, const char* ultimo) {
  return guarda([&] { return epson2::ac1704_por_coo(caminho, quantos, tipo, primeiro, ultimo); });
}

int ECFIF_mf_dia_livre(void) { return guarda(epson2::mf_dia_livre); }

}  // extern "C"

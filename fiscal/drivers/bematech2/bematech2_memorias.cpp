// The Bematech driver's fiscal-memory and detail-memory readings: printed
// or into the maker's fixed files (which the frame signs or moves to the
// POS's path), the MFD mirror and legal file signed by the maker's library
// with the key pair named by ECFBEMATECH_CHAVE_PAF=, the binary downloads
// and the check whether the fiscal memory has room for another day.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bematech2.hpp"
#include "bematech2_chamadas.hpp"
#include "quadro2_arquivos.hpp"
#include "quadro2_perifericos.hpp"
#include "yv_number.hpp"

namespace bematech2 {

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::texto_log;

enum SlotMemoria : int {
  kArquivoMFDPath = 21,
  kEspelhoMFD = 59,
  kLeituraMemoriaFiscalData = 80,
  kLeituraMemoriaFiscalDataMFD = 81,
  kLeituraMemoriaFiscalDataCV0909 = 82,
  kLeituraMemoriaFiscalReducao = 83,
  kLeituraMemoriaFiscalReducaoMFD = 84,
  kLeituraMemoriaFiscalReducaoCV0909 = 85,
  kLeituraMemoriaFiscalSerialData = 86,
  kLeituraMemoriaFiscalSerialDataMFD = 87,
  kLeituraMemoriaFiscalSerialDataCV0909 = 88,
  kLeituraMemoriaFiscalSerialReducao = 89,
  kLeituraMemoriaFiscalSerialReducaoMFD = 90,
  kLeituraMemoriaFiscalSerialReducaoCV0909 = 91,
  kMFDownload = 95,
  kMFDownloadCV0909 = 96,
  kMFDDownload = 97,
  kMFDDownloadCV0909 = 98,
};

constexpr const char* kRetorno = "Retorno.txt";
constexpr const char* kLeitura = "GER_LEIT.TXT";
constexpr const char* kBinarioMF = "ARQBIN.MF";
constexpr const char* kBinarioMFD = "ARQBIN.MFD";

std::size_t tamanho(const char* t) { return t != nullptr ? std::strlen(t) : 0; }

// Half k (0, 1) of ddmmyyddmmyy as dd/mm/20yy.
std::string data_de_faixa(const char* faixa, int k) {
  const char* d = faixa + 6 * k;
  return std::string(d, 2) + "/" + std::string(d + 2, 2) + "/20" + std::string(d + 4, 2);
}

// The owner's substitution number the MFD calls take, 1 to 9 (else 1, as
// for an answer that is no number or none at all).
std::string usuario() {
  char r[kTamResposta] = {};
  uint64_t n = 0;
  if (le_texto(kNumeroSubstituicoesProprietario, r) == 0) n = yv::decimal_value(r).value_or(0);
  return std::to_string(n >= 1 && n <= 9 ? n : 1);
}

// ---- The signing key ----

// The key pair the maker's library signs the MFD files with: the modulus and
// the private exponent as 256 upper-case hexadecimal digits each, on the
// first two lines of the file named by the option. The exponent is a secret:
// it is wiped when the key goes and never logged.
class Chave {
 public:
  Chave() {
    std::ifstream f(opcoes.chave_paf);
    if (opcoes.chave_paf[0] == '\0' || !f) return;
    std::getline(f, modulo_);
    std::getline(f, expoente_);
    valida_ = hexadecimal(modulo_) && hexadecimal(expoente_);
  }
  ~Chave() {
    limpa(modulo_);
    limpa(expoente_);
  }
  Chave(const Chave&) = delete;
  Chave& operator=(const Chave&) = delete;
  bool valida() const { return valida_; }
  std::string& modulo() { return modulo_; }
  std::string& expoente() { return expoente_; }

 private:
  static bool hexadecimal(std::string& t) {
    if (!t.empty() && t.back() == '\r') t.pop_back();
    if (t.size() != 256) return false;
    for (char c : t)
      if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
    return true;
  }
  static void limpa(std::string& t) {
    volatile char* p = t.data();
    for (std::size_t i = 0; i < t.size(); ++i) p[i] = '\0';
  }
  std::string modulo_, expoente_;
  bool valida_ = false;
};

constexpr const char* kExpoenteNoLog = "********";

// ---- Printed readings and readings into "Retorno.txt" ----

struct Chamadas {
  int antiga, cv0909, mfd;
};

// A file of the maker's library is whole only where its call answered 1:
// the MFD models map a clean status to 0 whatever the call answered, and a
// call whose own write failed (-1) leaves a file cut short under a clean
// status. Such a file is not put in place: 82.
int do_arquivo(const char* nome, int r, int valor) {
  if (r != 0 || valor == 1) return r;
  loga(kLogSaida, "%s(): a biblioteca respondeu %d sem o arquivo inteiro.", nome, valor);
  return QUADRO2_ERRO_GRAVACAO;
}

// A call with text arguments that leaves a file: as chama_textos, the file
// held to do_arquivo.
template <typename... T>
int chama_para_arquivo(const char* nome, int slot, T&... args) {
  using Assinatura = int(decltype((void)args, static_cast<char*>(nullptr))...);
  int valor = 1;
  int r = quadro2::chama_fornecedor<Assinatura>(slot, [&](auto f) { return f(args.data()...); }, &valor);
  return do_arquivo(nome, relata(slot, {std::string_view(args)...}, r), valor);
}

int chama_leitura(const Chamadas& c, const std::string& inicio, const std::string& fim, bool completa,
                  bool para_arquivo) {
  std::string i = inicio, f = fim;
  if (familia_antiga()) {
    anuncia(c.antiga, {i, f});
    return para_arquivo ? chama_para_arquivo("mf_em_disco", c.antiga, i, f) : chama_textos(c.antiga, i, f);
  }
  std::string tipo = familia_cv0909() ? (completa ? "C" : "S") : (completa ? "c" : "s");
  const int slot = familia_cv0909() ? c.cv0909 : c.mfd;
  anuncia(slot, {i, f, tipo});
  return para_arquivo ? chama_para_arquivo("mf_em_disco", slot, i, f, tipo) : chama_textos(slot, i, f, tipo);
}

int leitura(const char* faixa, bool por_data, bool completa, bool para_arquivo) {
  if (por_data) {
    if (tamanho(faixa) < 12) return ECFIF_ERRO_ARGUMENTO;
    int r = ecflocal_garante_sessao();
    if (r != 0) return r;
    const Chamadas impressa = {kLeituraMemoriaFiscalData, kLeituraMemoriaFiscalDataCV0909, kLeituraMemoriaFiscalDataMFD};
    const Chamadas serial = {kLeituraMemoriaFiscalSerialData, kLeituraMemoriaFiscalSerialDataCV0909,
                             kLeituraMemoriaFiscalSerialDataMFD};
    return chama_leitura(para_arquivo ? serial : impressa, data_de_faixa(faixa, 0), data_de_faixa(faixa, 1), completa,
                         para_arquivo);
  }
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  if (tamanho(faixa) < 8) return ECFIF_ERRO_ARGUMENTO;
  const Chamadas impressa = {kLeituraMemoriaFiscalReducao, kLeituraMemoriaFiscalReducaoCV0909,
                             kLeituraMemoriaFiscalReducaoMFD};
  const Chamadas serial = {kLeituraMemoriaFiscalSerialReducao, kLeituraMemoriaFiscalSerialReducaoCV0909,
                           kLeituraMemoriaFiscalSerialReducaoMFD};
  return chama_leitura(para_arquivo ? serial : impressa, std::string(faixa, 4), std::string(faixa + 4, 4), completa,
                       para_arquivo);
}

int mf_le(const char* faixa, bool por_data, bool completa) { return leitura(faixa, por_data, completa, false); }

int mf_em_disco(const char* faixa, bool por_data, int modo) {
  const char* nome = por_data ? "mf_em_disco_por_data" : "mf_em_disco_por_reducao";
  loga(kLogEntrada, "%s(%s,%d)...", nome, texto_log(faixa), modo);
  int r = leitura(faixa, por_data, modo == 1, true);
  loga(kLogSaida, "%s(%s,%d)=%d.", nome, texto_log(faixa), modo, r);
  return r;
}

// ---- The MFD mirror and the legal file ----

int espelho_mfd(const char* faixa, bool por_data) {
  if (tamanho(faixa) < 12) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  std::string arquivo = kLeitura, u = usuario();
  std::string inicio = por_data ? data_de_faixa(faixa, 0) : std::string(faixa, 6);
  std::string fim = por_data ? data_de_faixa(faixa, 1) : std::string(faixa + 6, 6);
  std::string tipo = por_data ? "D" : "C";
  Chave chave;
  if (!chave.valida()) {
    loga(kLogSaida, "espelho_mfd(): chave de assinatura ausente ou invalida.");
    return QUADRO2_ERRO_LEITURA;
  }
  int valor = 1;
  r = quadro2::chama_fornecedor<int(char*, char*, char*, char*, char*, char*, char*)>(
      kEspelhoMFD,
      [&](auto f) {
        return f(arquivo.data(), inicio.data(), fim.data(), tipo.data(), u.data(), chave.modulo().data(),
                 chave.expoente().data());
      },
      &valor);
  loga(kLogFornecedor, "Bematech_FI_EspelhoMFD(%s,%s,%s,%s,%s,%s,%s)=%d.", arquivo.c_str(), inicio.c_str(),
       fim.c_str(), tipo.c_str(), u.c_str(), chave.modulo().c_str(), kExpoenteNoLog, r);
  return do_arquivo("espelho_mfd", r, valor);
}

// The legal MFD file by dates or COOs into "GER_LEIT.TXT" (the session open).
int arquivo_mfd(const std::string& inicio, const std::string& fim, const char* tipo, const char* seletor) {
  std::string origem, arquivo = kLeitura, i = inicio, f = fim, t = tipo, s = seletor, u = usuario();
  Chave chave;
  if (!chave.valida()) {
    loga(kLogSaida, "arquivo_mfd(): chave de assinatura ausente ou invalida.");
    return QUADRO2_ERRO_LEITURA;
  }
  int valor = 1;
  int r = quadro2::chama_fornecedor<int(char*, char*, char*, char*, char*, char*, char*, char*, char*, int)>(
      kArquivoMFDPath,
      [&](auto fn) {
        return fn(origem.data(), arquivo.data(), i.data(), f.data(), t.data(), u.data(), s.data(),
                  chave.modulo().data(), chave.expoente().data(), 1);
      },
      &valor);
  loga(kLogFornecedor, "Bematech_FI_ArquivoMFDPath(%s,%s,%s,%s,%s,%s,%s,%s,%s,1)=%d.", origem.c_str(),
       arquivo.c_str(), i.c_str(), f.c_str(), t.c_str(), u.c_str(), s.c_str(), chave.modulo().c_str(),
       kExpoenteNoLog, r);
  return do_arquivo("arquivo_mfd", r, valor);
}

int arquivo_mfd_por_data(const char* inicio, const char* fim, int tipo) {
  if (!quadro2::datas_validas(inicio, fim)) return ECFIF_ERRO_ARGUMENTO;
  auto data = [](const char* d) { return std::string(d, 2) + "/" + std::string(d + 2, 2) + "/" + std::string(d + 4, 4); };
  return arquivo_mfd(data(inicio), data(fim), "D", tipo == 1 ? "2" : "1");
}

// The maker's fixed output put in place of the POS's file whole: 82 when it
// cannot be, the POS's file then as it was.
int move_para(const char* nome, const char* fixo, const char* caminho) {
  return quadro2::entrega(nome, fixo, caminho, kLogBruto);
}

// The COOs the maker's calls take: up to 9 digits (the CV0909 models'), in
// order.
constexpr std::size_t kDigitosCoo = 9;

int ac1704_por_coo(const char* caminho, int* quantos, int tipo, const char* inicio, const char* fim) {
  loga(kLogEntrada, "ac1704_por_coo(%s,%d,%s,%s)...", texto_log(caminho), tipo, texto_log(inicio), texto_log(fim));
  quadro2::zera_contagem(quantos);
  int r = !quadro2::caminho_valido(caminho) || !quadro2::numeros_validos(inicio, fim, kDigitosCoo)
              ? ECFIF_ERRO_ARGUMENTO
              : 0;
  if (r == 0) {
    std::remove(kLeitura);
    r = ecflocal_garante_sessao();
    if (r == 0) r = arquivo_mfd(std::string(inicio, strnlen(inicio, 6)), std::string(fim, strnlen(fim, 6)), "C", "1");
    if (r == 0) r = move_para("ac1704_por_coo", kLeitura, caminho);
  }
  loga(kLogSaida, "ac1704_por_coo(%s,%d,%s,%s)=%d.", texto_log(caminho), tipo, texto_log(inicio), texto_log(fim), r);
  return r;
}

// ---- Binary downloads ----

int bin_mf(const char* caminho, int* quantos, int n) {
  loga(kLogEntrada, "binMF_em_arq(%s,%d)...", texto_log(caminho), n);
  int r = quadro2::caminho_valido(caminho) ? 0 : ECFIF_ERRO_ARGUMENTO;
  if (r == 0) {
    std::remove(kBinarioMF);
    r = ecflocal_garante_sessao();
    std::string arquivo = kBinarioMF;
    int valor = 1;
    if (r == 0 && familia_antiga()) {
      r = ECFIF_NAO_SUPORTADO;
    } else if (r == 0 && familia_cv0909()) {
      std::string tipo = "3", vazio1, vazio2;
      r = quadro2::chama_fornecedor<int(char*, char*, char*, char*)>(
          kMFDownloadCV0909, [&](auto f) { return f(arquivo.data(), tipo.data(), vazio1.data(), vazio2.data()); },
          &valor);
      loga(kLogFornecedor, "Bematech_FI_MFDownloadCV0909(%s,%s,%s,%s)=%d.", arquivo.c_str(), tipo.c_str(), "", "", r);
    } else if (r == 0) {
      r = quadro2::chama_fornecedor<int(char*)>(kMFDownload, [&](auto f) { return f(arquivo.data()); }, &valor);
      loga(kLogFornecedor, "Bematech_FI_MFDownload(%s)=%d.", arquivo.c_str(), r);
    }
    r = do_arquivo("binMF_em_arq", r, valor);
    if (r == 0) r = move_para("binMF_em_arq", kBinarioMF, caminho);
  }
  quadro2::zera_contagem(quantos);
  loga(kLogSaida, "binMF_em_arq(%s,%d)=%d.", texto_log(caminho), n, r);
  return r;
}

int bin_mfd(const char* caminho, int* quantos, int n, const char* inicio, const char* fim, bool por_data) {
  const char* nome = por_data ? "binMFD_por_data" : "binMFD_por_coo";
  loga(kLogEntrada, "%s(%s,%d,%s,%s)...", nome, texto_log(caminho), n, texto_log(inicio), texto_log(fim));
  // Every argument before anything is touched: a refused download leaves
  // the POS's file of an earlier one as it was.
  const bool limites =
      por_data ? quadro2::datas_validas(inicio, fim) : quadro2::numeros_validos(inicio, fim, kDigitosCoo);
  const bool validos = quadro2::caminho_valido(caminho) && limites;
  if (!validos) {
    loga(kLogSaida, "%s()=%d.", nome, ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  std::remove(kBinarioMFD);
  // The family is known once the session is open.
  int r = ecflocal_garante_sessao();
  if (r == 0 && familia_antiga()) r = ECFIF_NAO_SUPORTADO;
  std::string arquivo = kBinarioMFD;
  int valor = 1;
  auto curta = [](const char* d, const char* sep) {
    return std::string(d, 2) + sep + std::string(d + 2, 2) + sep + std::string(d + 6, 2);
  };
  if (r == 0 && familia_cv0909()) {
    std::string tipo = por_data ? "1" : "3";
    std::string i = por_data ? curta(inicio, "/") : inicio, f = por_data ? curta(fim, "/") : fim;
    r = quadro2::chama_fornecedor<int(char*, char*, char*, char*)>(
        kMFDDownloadCV0909, [&](auto fn) { return fn(arquivo.data(), tipo.data(), i.data(), f.data()); }, &valor);
    loga(kLogFornecedor, "Bematech_FI_MFDDownloadCV0909(%s,%s,%s,%s)=%d.", arquivo.c_str(), tipo.c_str(), i.c_str(),
         f.c_str(), r);
  } else if (r == 0) {
    std::string u = usuario(), tipo = por_data ? "1" : "2";
    std::string i = por_data ? curta(inicio, "") : std::string(inicio, strnlen(inicio, 6));
    std::string f = por_data ? curta(fim, "") : std::string(fim, strnlen(fim, 6));
    r = quadro2::chama_fornecedor<int(char*, char*, char*, char*, char*)>(
        kMFDDownload, [&](auto fn) { return fn(arquivo.data(), tipo.data(), i.data(), f.data(), u.data()); },
        &valor);
    loga(kLogFornecedor, "Bematech_FI_MFDDownload(%s,%s,%s,%s,%s)=%d.", arquivo.c_str(), tipo.c_str(), i.c_str(),
         f.c_str(), u.c_str(), r);
  }
  r = do_arquivo(nome, r, valor);
  if (r == 0) r = move_para(nome, kBinarioMFD, caminho);
  quadro2::zera_contagem(quantos);
  loga(kLogSaida, "%s(%s,%d,%s,%s)=%d.", nome, texto_log(caminho), n, texto_log(inicio), texto_log(fim), r);
  return r;
}

int mf_dia_livre() {
  loga(kLogEntrada, "mf_dia_livre()...");
  short flags = 0;
  int r = ecflocal_garante_sessao();
  if (r == 0) r = le_flags_fiscais(&flags);
  if (r != 0) return quadro2::tratado_como_ok("mf_dia_livre", r);
  r = (flags & 0x80) != 0 ? QUADRO2_MF_SEM_ESPACO : 0;
  loga(kLogSaida, "mf_dia_livre()=%d.", r);
  return r;
}

}  // namespace

const quadro2::Memorias kMemorias = {mf_le, mf_em_disco, kRetorno, espelho_mfd, kLeitura, arquivo_mfd_por_data,
                                     kLeitura};

}  // namespace bematech2

using bematech2::guarda;

extern "C" {

int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, void*, int tipo, const char* inicio, const char* fim) {
  return guarda([&] { return bematech2::ac1704_por_coo(caminho, quantos, tipo, inicio, fim); });
}

int ECFIF_binMF_em_arq(const char* caminho, int* quantos, const void*, int n) {
  return guarda([&] { return bematech2::bin_mf(caminho, quantos, n); });
}

int ECFIF_binMFD_por_data(const char* caminho, int* quantos, const void*, int n, const char* inicio, const char* fim) {
  return guarda([&] { return bematech2::bin_mfd(caminho, quantos, n, inicio, fim, true); });
}

int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, const void*, int n, const char* inicio, const char* fim) {
  return guarda([&] { return bematech2::bin_mfd(caminho, quantos, n, inicio, fim, false); });
}

int ECFIF_mf_dia_livre(void) { return guarda(bematech2::mf_dia_livre); }

int ECFIF_mf_estat(void) {
  quadro2::loga(quadro2::kLogEntrada, "mf_estat()");
  return 0;
}

int ECFIF_mf_em_disco(void*, void*) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_em_disco_por_data(void*, void*, const char*, int) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_em_disco_por_reducao(void*, void*, const char*, int) { return ECFIF_NAO_SUPORTADO; }

}  // extern "C"

// The frame's files and line: the reading output file with the fiscal- and
// detail-memory readings to file, the Ato COTEPE register file, the signing
// (or moving) of a legal file, and the set-up and flushing of the printer's
// serial port.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "ecfaux_atocotepe.hpp"
#include "quadro_serial.hpp"
#include "rotinas_serial.hpp"
#include "serport.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

namespace quadro_serial {

namespace {

constexpr const char* kLeitura = QUADRO_SERIAL_ARQUIVO_LEITURA;
// Pieces reach the disk this many bytes at a time: a write a character
// would cost a system call for every byte of a memory.
constexpr std::size_t kPedaco = 4096;

// The reading output file: one reading at a time.
std::optional<ArquivoInteiro> g_leitura;

const Papeis& papeis() { return valores().papeis; }

// A reading into the file: 81 when it cannot be created.
template <typename Leitura>
int le_para(const char* caminho, Leitura&& leitura) {
  if (ecfaux_abre_arquivo_leitura(caminho) == 0) return ECFIF_ARQ_NAO_CRIADO;
  int r = 0;
  try {
    r = leitura();
  } catch (...) {
    (void)ecfaux_fecha_arquivo_leitura(ECFIF_NAO_SUPORTADO);
    throw;
  }
  return ecfaux_fecha_arquivo_leitura(r);
}

// A reading made the legal file at the caller's path: straight into it
// (replaced whole), or, for the POS's signing hook, into the working file
// the hook signs into the path.
template <typename Leitura>
int le_para_o_alvo(const char* caminho, Leitura&& leitura) {
  if (ECFIF_pfunc_assina_paf == nullptr) return le_para(caminho, leitura);
  const int r = le_para(kLeitura, leitura);
  return r == 0 ? ECFIF_assina_paf(kLeitura, caminho) : r;
}

// Nothing is touched for a call that cannot be made: the path is a name,
// the range its digits whole and in order (a range the printer would refuse
// after the file was begun).
bool caminho_valido(const char* caminho) { return caminho != nullptr && caminho[0] != '\0'; }

// The folder the file is to go into is there: else 81 before the printer is
// asked anything (the driver's own readers and programs write elsewhere
// first).
bool pasta_existe(const char* caminho) {
  const std::string c(caminho);
  const std::size_t barra = c.rfind('/');
  if (barra == std::string::npos) return true;
  struct stat st;
  return ::stat(barra == 0 ? "/" : c.substr(0, barra).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int mf_em_arq(const char* nome, const char* caminho, int* quantos, const char* faixa, int modo, std::size_t digitos,
              int (*mf_em_disco)(FuncaoCaracter, FuncaoTexto, const char*, int)) {
  if (quantos != nullptr) *quantos = 0;
  if (!caminho_valido(caminho) || !ecfaux_so_digitos(faixa, digitos) ||
      !ecfaux_faixa_em_ordem(faixa, digitos / 2, digitos == 12))
    return ECFIF_ERRO_ARGUMENTO;
  if (mf_em_disco == nullptr) return ECFIF_NAO_SUPORTADO;
  int r = le_para_o_alvo(caminho, [&] { return mf_em_disco(ecfaux_grava_caracter_leitura, nullptr, faixa, modo); });
  loga(kLogArquivo, "%s(%s,%s,%d)=%d.", nome, kLeitura, faixa, modo, r);
  return r;
}

// The plain form: the reading into the target, signed when the POS signs.
int mfd_em_arq(const char* caminho, int* quantos, const char* faixa, int tipo) {
  if (quantos != nullptr) *quantos = 0;
  if (!caminho_valido(caminho) || !ecfaux_so_digitos(faixa, 12) ||
      !ecfaux_faixa_em_ordem(faixa, 6, tipo == kMfdPorData))
    return ECFIF_ERRO_ARGUMENTO;
  const Papeis& p = papeis();
  const char* nome = tipo == kMfdPorCoo ? "mfd_em_arq_por_coo" : "mfd_em_arq_por_data";
  int r;
  if (p.mfd_em_arq != nullptr) {
    if (!pasta_existe(caminho)) return ECFIF_ARQ_NAO_CRIADO;
    r = p.mfd_em_arq(caminho, faixa, tipo);
    loga(kLogArquivo, "%s(%s,%s)=%d.", nome, tipo == kMfdPorCoo ? kLeitura : caminho, faixa, r);
    return r;
  }
  auto mfd_em_disco = tipo == kMfdPorCoo ? p.mfd_em_disco_por_coo : p.mfd_em_disco_por_data;
  if (mfd_em_disco == nullptr) return ECFIF_NAO_SUPORTADO;
  r = le_para_o_alvo(caminho, [&] { return mfd_em_disco(ecfaux_grava_caracter_leitura, nullptr, faixa); });
  loga(kLogArquivo, "%s(%s,%s)=%d.", nome, kLeitura, faixa, r);
  return r;
}

// A file another program made (the maker's reader) or the reading output
// file, moved to the caller's path so that a power cut leaves the old file
// there or the whole new one: its data synced before the rename, the folder
// after it.
bool move_inteiro(const char* produzido, const char* final_) {
  const int fd = ::open(produzido, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool sincronizado = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !sincronizado || std::rename(produzido, final_) != 0) return false;
  return yv::sync_parent_dir(final_);
}

int assina_paf(const char* produzido, const char* final_) {
  if (produzido == nullptr || final_ == nullptr) return ECFIF_ERRO_ARGUMENTO;
  if (ECFIF_pfunc_assina_paf != nullptr) {
    int r = ECFIF_pfunc_assina_paf(produzido, final_);
    loga(kLogArquivo, "gera_assinatura(%s)=%d.", final_, r);
    return r != 0 ? QUADRO_SERIAL_ASSINATURA_RECUSADA : 0;
  }
  // A legal file the POS is told was produced must be where it was asked for.
  if (!move_inteiro(produzido, final_)) {
    loga(kLogArquivo, "assina_paf(): falhou ao renomear arquivo.");
    return QUADRO_SERIAL_ERRO_GRAVACAO;
  }
  return 0;
}

}  // namespace

ArquivoInteiro::ArquivoInteiro(const char* caminho) : caminho_(caminho != nullptr ? caminho : "") {
  if (caminho_.empty()) {
    errno = ENOENT;
    return;
  }
  arquivo_ = std::make_unique<yv::FileReplacement>(caminho_);
  if (!arquivo_->open()) {
    loga(kLogArquivo, "abre(%s):errno=%d.", caminho_.c_str(), errno);
    arquivo_.reset();
  }
}

ArquivoInteiro::~ArquivoInteiro() = default;

bool ArquivoInteiro::aberto() const { return arquivo_ != nullptr; }

bool ArquivoInteiro::descarrega() {
  if (falhou_ || !arquivo_) return false;
  if (!pendente_.empty() && !arquivo_->write(pendente_.data(), pendente_.size())) {
    loga(kLogArquivo, "gr(%s,%zub):errno=%d.", caminho_.c_str(), pendente_.size(), errno);
    falhou_ = true;
  }
  pendente_.clear();
  return !falhou_;
}

bool ArquivoInteiro::escreve(const void* dados, std::size_t n) {
  if (falhou_ || !arquivo_) return false;
  pendente_.append(static_cast<const char*>(dados), n);
  return pendente_.size() < kPedaco || descarrega();
}

bool ArquivoInteiro::conclui() {
  if (!descarrega()) return false;
  falhou_ = !arquivo_->commit();
  if (falhou_) loga(kLogArquivo, "gr(%s):errno=%d.", caminho_.c_str(), errno);
  arquivo_.reset();
  return !falhou_;
}

int ecfaux_abre_arquivo_leitura(const char* caminho) {
  // One reading at a time: a second one would write into the first's file.
  if (g_leitura || caminho == nullptr) return 0;
  g_leitura.emplace(caminho);
  if (g_leitura->aberto()) return 1;
  g_leitura.reset();
  return 0;
}

int ecfaux_fecha_arquivo_leitura(int resultado) {
  if (!g_leitura) return resultado != 0 ? resultado : QUADRO_SERIAL_ERRO_GRAVACAO;
  int r = resultado;
  // A write that failed is why the reading stopped, whatever it answered;
  // the file is kept only for a reading that ended well.
  if (g_leitura->falhou() || (resultado == 0 && !g_leitura->conclui())) r = QUADRO_SERIAL_ERRO_GRAVACAO;
  g_leitura.reset();
  return r;
}

int ecfaux_grava_caracter_leitura(int caracter) {
  if (!g_leitura) return 1;
  const char c = static_cast<char>(caracter);
  return g_leitura->escreve(&c, 1) ? 0 : 1;
}

int ecfaux_le_para_arquivo(const char* caminho, const std::function<int()>& leitura) {
  return le_para(caminho, leitura);
}

int ecfaux_gera_registros(const char* caminho, const std::function<int(ArquivoInteiro&)>& gera, int falha) {
  if (!caminho_valido(caminho)) return falha;
  ArquivoInteiro arquivo(caminho);
  if (!arquivo.aberto()) return falha;
  const int r = gera(arquivo);
  if (r != 0) return r;
  return arquivo.conclui() ? 0 : falha;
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
    return mf_em_arq("mf_em_arq_por_data", caminho, quantos, faixa, modo, 12, papeis().mf_em_disco_por_data);
  });
}

int ECFIF_mf_em_arq_por_reducao(const char* caminho, int* quantos, const char* faixa, int modo) {
  return yv::guard(kFalha, [&] {
    return mf_em_arq("mf_em_arq_por_reducao", caminho, quantos, faixa, modo, 8, papeis().mf_em_disco_por_reducao);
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

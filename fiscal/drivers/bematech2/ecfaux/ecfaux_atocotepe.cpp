// The Ato COTEPE register lines every driver writes, built once for both
// frames: the fields, the head, the tax id, the next reduction, the line
// writer and the end of a register session.
#include "ecfaux_atocotepe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ecfaux.hpp"
#include "fpshared.h"
#include "rotinas.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace ecfaux {

namespace {

using rotinas::loga;

constexpr int kSemMemoria = 42;
constexpr int kErroGravacao = 82;
// The one failure code of the line writers: a refused line and a file that did not take it (82
// from the append) both come out as 15.
constexpr int kRegistroNaoGravado = 15;

bool passa_por_cima(char c) { return c == '.' || c == '/' || c == '-'; }

}  // namespace

int ecfaux_atocotepe_aloca(SessaoAtoCotepe* sessao, std::size_t tamanho) {
  if (sessao == nullptr) return kSemMemoria;
  // At least one byte is asked for, since calloc of 0 may return null, which would pass for a lack
  // of memory. sessao->tamanho is not set here.
  void* area = std::calloc(1, tamanho > 0 ? tamanho : 1);
  if (area == nullptr) return kSemMemoria;
  sessao->area = area;
  return 0;
}

// The register in progress, through which plain appends by path find their way into it. It is a
// bare pointer without a lock, hence the single thread.
ArquivoDeRegistro* ArquivoDeRegistro::atual_ = nullptr;

// Only notes the path and makes itself current; the disk is not touched until the first line. A
// null path becomes the empty one, for which conclui() answers false.
ArquivoDeRegistro::ArquivoDeRegistro(const char* caminho) : caminho_(caminho != nullptr ? caminho : "") {
  atual_ = this;
}

ArquivoDeRegistro::~ArquivoDeRegistro() {
  if (atual_ == this) atual_ = nullptr;
}

// Paths are compared as text, so the appends must spell the path exactly as the constructor got
// it.
ArquivoDeRegistro* ArquivoDeRegistro::de(const char* caminho) {
  return atual_ != nullptr && caminho != nullptr && atual_->caminho_ == caminho ? atual_ : nullptr;
}

// A failure sticks: later lines answer 82 without being written, and conclui() then refuses. Even
// a null text creates the replacement, so conclui() commits an empty file instead of removing the
// old one.
int ArquivoDeRegistro::anexa(const char* texto) {
  if (!falhou_ && !novo_) novo_ = std::make_unique<yv::FileReplacement>(caminho_);
  const std::size_t n = texto != nullptr ? std::strlen(texto) : 0;
  if (!falhou_ && novo_->write(texto, n)) return 0;
  falhou_ = true;
  return kErroGravacao;
}

bool ArquivoDeRegistro::conclui() {
  // No longer current from here on, whatever the result: a later append to this path goes straight
  // to the file.
  if (atual_ == this) atual_ = nullptr;
  if (falhou_ || caminho_.empty()) return false;
  if (novo_) return novo_->commit();
  // No line: the file of an earlier register goes, as it is no register of this one.
  if (::unlink(caminho_.c_str()) != 0) return errno == ENOENT;
  // Makes the removal itself last through a power cut.
  return yv::sync_parent_dir(caminho_);
}

int ecfaux_anexa_em_arquivo(const char* caminho, const char* texto) {
  if (caminho == nullptr) return kErroGravacao;
  // Looked up before the file is opened, so the file in place stays untouched while its register
  // is being built.
  if (ArquivoDeRegistro* registro = ArquivoDeRegistro::de(caminho)) return registro->anexa(texto);
  int fd = ::open(caminho, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return kErroGravacao;
  const std::size_t n = texto != nullptr ? std::strlen(texto) : 0;
  struct stat antes {};
  // The size before the write is what a failed write is cut back to; when it cannot be read,
  // nothing is written.
  const bool medido = ::fstat(fd, &antes) == 0;
  bool ok = medido && yv::write_all(fd, texto, n);
  // A line cut by a full disk or a file-size limit would be read as a
  // register; the file goes back to the lines it had.
  if (!ok && medido) (void)::ftruncate(fd, antes.st_size);
  // close can be the first call to report a failed write, so its result counts too.
  if (::close(fd) != 0) ok = false;
  return ok ? 0 : kErroGravacao;
}

namespace {

// Logs the line and ends it with LF and NUL; false for a line that is none.
bool fecha_linha(const char* registro, char* linha, char* fim) {
  if (linha == nullptr || fim == nullptr) return false;
  // Ended with NUL first so that the log shows the line without its LF, which then takes the NUL's
  // place.
  fim[0] = '\0';
  loga(kLogAtoCotepe, "atocotepe(%s)[%s]", texto_log(registro), linha);
  fim[0] = '\n';
  fim[1] = '\0';
  return true;
}

int nao_recebeu(const char* registro, const char* arquivo) {
  loga(kLogAtoCotepe, "atocotepe(%s):%s nao recebeu a linha (errno=%d).", texto_log(registro),
       texto_log(arquivo), errno);
  return kRegistroNaoGravado;
}

}  // namespace

int ecfaux_grava_registro_atocotepe(const char* registro, const char* arquivo, char* linha, char* fim) {
  if (!fecha_linha(registro, linha, fim)) return kRegistroNaoGravado;
  return ecfaux_anexa_em_arquivo(arquivo, linha) == 0 ? 0 : nao_recebeu(registro, arquivo);
}

int ecfaux_grava_registro_atocotepe(const char* registro, const EscritaAtoCotepe& escreve, char* linha, char* fim) {
  if (!fecha_linha(registro, linha, fim)) return kRegistroNaoGravado;
  // fim + 1 takes in the LF but not the NUL: a line of 44 characters is handed over as 45.
  return escreve(std::string_view(linha, static_cast<std::size_t>(fim + 1 - linha))) ? 0 : nao_recebeu(registro, "");
}

// `maximo` counts characters read, not kept, so it must leave room for the punctuation:
// "12.345.678/0001-95" needs 18 to give "12345678000195"; with 14 the reading stops after
// "12345678000" and three blanks follow.
void ecfaux_cnpj_do_texto(char* saida, const char* texto, std::size_t maximo, bool so_brancos_iniciais) {
  if (saida == nullptr) return;
  int n = 0;
  std::size_t i = 0;
  if (texto != nullptr) {
    if (so_brancos_iniciais)
      while (i < maximo && texto[i] == ' ') ++i;
    for (; i < maximo && texto[i] != '\0' && n < kLarguraCnpj; ++i) {
      const char c = texto[i];
      // With so_brancos_iniciais a blank inside the text is kept and takes one of the 14 places.
      if (passa_por_cima(c) || (!so_brancos_iniciais && c == ' ')) continue;
      saida[n++] = c;
    }
  }
  while (n < kLarguraCnpj) saida[n++] = ' ';
  saida[n] = '\0';
}

long ecfaux_reducao_seguinte(const char* crz, int n, long modulo) {
  if (crz == nullptr || n < 1) return -1;
  // strnlen keeps the reading within n characters, so the counter may be a slice with no NUL after
  // it.
  return ecfaux_reducao_seguinte(std::string_view(crz, strnlen(crz, static_cast<std::size_t>(n))), modulo);
}

// With modulo 10000, "0041" gives 42, and "9999" gives 10000, whose remainder 0 becomes 1. A
// modulo of 0 or less turns the wrap off.
long ecfaux_reducao_seguinte(std::string_view crz, long modulo) {
  for (char c : crz)
    if (c < '0' || c > '9') return -1;
  // A counter of the printer's few digits; one past a long's reach is none.
  const auto valor = yv::decimal_value(crz, static_cast<uint64_t>(LONG_MAX - 1));
  if (!valor) return -1;
  // Cannot overflow, as the value was read with LONG_MAX - 1 as its limit.
  const long seguinte = static_cast<long>(*valor) + 1;
  const long resto = modulo > 0 ? seguinte % modulo : seguinte;
  return resto == 0 ? 1 : resto;
}

// ---- One line ----

bool LinhaAtoCotepe::cabe(int largura) {
  // Compared with the room left rather than by adding to the length, so a huge width cannot
  // overflow the sum. After the 44 characters of the head, 211 remain.
  if (largura < 0 || largura > kMaximo - tamanho()) {
    excedeu_ = true;
    return false;
  }
  return true;
}

void LinhaAtoCotepe::limpa() {
  fim_ = linha_;
  *fim_ = '\0';
  excedeu_ = false;
  recusada_ = false;
  recusado_[0] = '\0';
}

void LinhaAtoCotepe::recusa(std::string_view valor) {
  // The first refused value is kept, as later ones may only follow from it.
  if (!recusada_) yv::copy_text(recusado_, sizeof recusado_, valor);
  recusada_ = true;
}

void LinhaAtoCotepe::cabecalho(const char* registro, const char* serie, const char* adicional,
                               const char* modelo) {
  limpa();
  T(registro, 3);
  T(serie, 20);
  T(adicional != nullptr ? adicional : " ", 1);
  T(modelo, 20);
}

void LinhaAtoCotepe::T(const char* texto, int largura) {
  // The room is checked first because ecfaux_insere_campo gets only the cursor and the width, not
  // the end of the buffer. It moves fim_ itself.
  if (cabe(largura)) ecfaux_insere_campo(&fim_, texto, kCompleto, largura, 0);
}

// In a width of 5, " 000123 " is written as "00123"; in a width of 2 its value 123 does not fit
// and the line is refused.
void LinhaAtoCotepe::N(const char* texto, int largura) {
  if (!cabe(largura)) return;
  std::string_view v = texto != nullptr ? std::string_view(texto) : std::string_view();
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  // Kept with its leading zeros, so that the log shows the value as it was given.
  const std::string_view lido = v;
  while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
  if (v.empty()) v = "0";
  const auto campo = yv::digits_field(v, static_cast<std::size_t>(largura));
  if (!campo) {
    recusa(lido);
    return;
  }
  std::memcpy(fim_, campo->data(), campo->size());
  fim_ += campo->size();
  *fim_ = '\0';
}

// The -1 of ecfaux_reducao_seguinte ends here as a refused line.
void LinhaAtoCotepe::N(long long valor, int largura) {
  if (valor < 0) {
    if (cabe(largura)) recusa(std::to_string(valor));
    return;
  }
  N(std::to_string(valor).c_str(), largura);
}

void LinhaAtoCotepe::N_lido(const char* texto, int largura) {
  if (!cabe(largura)) return;
  const std::string_view v = texto != nullptr ? std::string_view(texto) : std::string_view();
  // Codes 9 to 13 are tab to carriage return. all_of is true of an empty range, so null and "" are
  // refused too, while "000" is written as 0.
  if (std::all_of(v.begin(), v.end(), [](char c) { return c == ' ' || (c >= 9 && c <= 13); }))
    recusa(v);
  else
    N(texto, largura);
}

void LinhaAtoCotepe::N(std::string_view fatia, std::size_t exatos, int largura) {
  if (!cabe(largura)) return;
  if (ecfaux_digitos_exatos(fatia, exatos))
    N(std::string(fatia).c_str(), largura);
  else
    recusa(fatia);
}

// Unlike N it neither trims nor pads: for a width of 8, "1022024" is refused rather than given a
// leading zero.
void LinhaAtoCotepe::D(std::string_view digitos, int largura) {
  if (!cabe(largura)) return;
  if (!ecfaux_digitos_exatos(digitos, static_cast<std::size_t>(largura))) {
    recusa(digitos);
    return;
  }
  std::memcpy(fim_, digitos.data(), digitos.size());
  fim_ += digitos.size();
  *fim_ = '\0';
}

void LinhaAtoCotepe::R(const char* texto, int largura) {
  if (!cabe(largura)) return;
  // Looks at no more than `largura` characters, so the text needs no NUL when it fills the field.
  std::size_t n = texto != nullptr ? yv::bounded_len(texto, static_cast<std::size_t>(largura)) : 0;
  if (n > 0) std::memcpy(fim_, texto, n);
  std::memset(fim_ + n, ' ', static_cast<std::size_t>(largura) - n);
  fim_ += largura;
  *fim_ = '\0';
}

void LinhaAtoCotepe::cnpj(const char* texto, std::size_t maximo, bool so_brancos_iniciais) {
  char digitos[kLarguraCnpj + 1];
  ecfaux_cnpj_do_texto(digitos, texto, maximo, so_brancos_iniciais);
  R(digitos, kLarguraCnpj);
}

// A field that failed left no characters, so those after it stand too far left; such a line must
// not reach the file.
bool LinhaAtoCotepe::inteira(const char* registro) const {
  if (excedeu_) {
    loga(kLogAtoCotepe, "atocotepe(%s):linha longa demais.", texto_log(registro));
    return false;
  }
  if (recusada_) {
    loga(kLogAtoCotepe, "atocotepe(%s):campo nao cabe[%s].", texto_log(registro), recusado_);
    return false;
  }
  return true;
}

int LinhaAtoCotepe::grava(const char* registro, const char* arquivo) {
  if (!inteira(registro)) return kRegistroNaoGravado;
  // fim_ is passed by value and stays on the LF, so tamanho() does not change and the same line
  // can be written again.
  return ecfaux_grava_registro_atocotepe(registro, arquivo, linha_, fim_);
}

int LinhaAtoCotepe::grava(const char* registro, const EscritaAtoCotepe& escreve) {
  if (!inteira(registro)) return kRegistroNaoGravado;
  return ecfaux_grava_registro_atocotepe(registro, escreve, linha_, fim_);
}

}  // namespace ecfaux

// The end of a register session, the same in every driver: the work area
// goes; the session record may then start another session.
int ECFIF_atocotepe_termina(void* contexto) {
  return yv::guard(0, [&] {
    rotinas::loga(ecfaux::kLogAtoCotepe, "%s", ecfaux::perfil().atocotepe_termina);
    auto* sessao = static_cast<ecfaux::SessaoAtoCotepe*>(contexto);
    if (sessao != nullptr) {
      std::free(sessao->area);
      // Nulled so that ending the session twice does not free the area twice.
      sessao->area = nullptr;
    }
    return 0;
  });
}

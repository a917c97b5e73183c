// The older-generation driver frame as a serial driver sees it: the record of
// driver values and the driver's routines by role, which each driver defines
// once (quadro_serial::valores()), and the frame's services the driver's own
// operations are built from. The frame is linked whole into each serial
// driver, so its exports land in every driver from this source; each driver's
// export list keeps the ones its interface has.
#ifndef YV_QUADRO_SERIAL_HPP
#define YV_QUADRO_SERIAL_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ecfaux.hpp"
#include "quadro_serial.h"
#include "rotinas.hpp"

namespace yv {
class FileReplacement;
}

namespace quadro_serial {

// The ecfaux_* helpers (block fields, line tables, waits, files, COO-initial
// file, text fields): quadro_serial::ecfaux_retardo and the others.
using namespace ecfaux;
using rotinas::FuncaoCaracter;
using rotinas::log_ligado;
using rotinas::loga;

// A reading's progress texts: nonzero asks the reading to stop.
using FuncaoTexto = int (*)(const char* texto);

// FPLOG_modo bits of the frame's own lines.
constexpr uint8_t kLogArquivo = 1;   // files, COO-initial file, signing, readings to file, mode
constexpr uint8_t kLogFrame = 2;     // waits, forwarding and fixed-answer entries
constexpr uint8_t kLogSaida = 16;    // results of the application identity
constexpr uint8_t kLogEntrada = 32;  // its entry

// ---- What a driver defines ----

// The driver's routines the frame runs; null where the driver has none yet
// (the entry then answers 15 and touches nothing).
struct Papeis {
  // The printer's current COO as digits: 0 or the reader's failure.
  int (*le_coo)(char* coo, std::size_t tamanho) = nullptr;
  // Fills the 100-byte configuration record: 0 or a failure.
  int (*le_configuracao)(unsigned char* cfg) = nullptr;
  // The multiplication (rounding) mode.
  int (*modo_multiplicacao)() = nullptr;
  // The 5-byte sensor answer into the reply buffer for the selection bits.
  int (*le_sensores)(int selecao) = nullptr;
  // The summer-time switch: 1 on, 0 off.
  int (*verao)(int liga) = nullptr;
  int (*leitura_x)() = nullptr;
  int (*reducao_z)() = nullptr;
  int (*le_relogio)() = nullptr;
  int (*canc_item)(unsigned posicao) = nullptr;
  // The printed fiscal-memory reading by date: complete 1, simplified 0.
  int (*mf_le_por_data)(const char* faixa, int completa) = nullptr;
  // The fiscal-memory and detail-memory readings into a character sink.
  int (*mf_em_disco_por_data)(FuncaoCaracter, FuncaoTexto, const char* faixa, int modo) = nullptr;
  int (*mf_em_disco_por_reducao)(FuncaoCaracter, FuncaoTexto, const char* faixa, int modo) = nullptr;
  int (*mfd_em_disco_por_coo)(FuncaoCaracter, FuncaoTexto, const char* faixa) = nullptr;
  int (*mfd_em_disco_por_data)(FuncaoCaracter, FuncaoTexto, const char* faixa) = nullptr;

  // A driver's own form of a frame entry, in place of the frame's.
  // The detail memory to a file: (target, range, kMfdPorCoo or kMfdPorData).
  int (*mfd_em_arq)(const char* caminho, const char* faixa, int tipo) = nullptr;
  int (*id_aplicacao)(const char* texto) = nullptr;
  int (*leit_x_troca1)() = nullptr;
  int (*pode_reduzir)() = nullptr;
  int (*espera_terminar_reducao)() = nullptr;
  // 1 when a document waits in place for authentication (else the frame's 0).
  int (*tem_doc_autent)() = nullptr;
  // The largest COO the printer counts to before it starts again at 1, where
  // that depends on the printer (else 999999).
  uint32_t (*maior_coo)() = nullptr;
  // The fiscal memory's state, where the printer answers it (else the frame's 0).
  int (*mf_estat)() = nullptr;
};

constexpr int kMfdPorCoo = 1, kMfdPorData = 2;

struct Valores {
  const char* arquivo_coo_inicial;
  // The persistent block and where its fields are.
  ecfaux::Bloco bloco;
  int tam_linha;             // bytes of a line-table entry
  int max_descricao_longa;
  int largura_unidade;
  int32_t* colunas_ecf;      // the printer's columns, 0 until the model is known
  char* unidade_do_item;
  // FPLOG_modo bits of ECFIF_pega_configuracao (start, result) and of
  // ECFIF_identifica_consumidor.
  uint8_t log_configuracao_inicio, log_configuracao_fim, log_consumidor;
  // ECFIF_cfg bytes 5 to 8 after a failed read.
  unsigned char cfg_falha[4];
  int limite_texto;          // of ecfaux_acrescenta_texto
  int limite_linha_cheia;    // of ecfaux_acrescenta_linha_cheia
  int tentativas_sensores;   // tries of ECFIF_le_sensores
  // With ECFIF_modo_reducao 1, ECFIF_rz_sem_esperar only notes the reduction.
  bool rz_adiavel;
  // The driver's reply buffer and its length, its serial-configured flag and
  // its forced multiplication option.
  unsigned char* retornado;
  int32_t* tam_retorno;
  uint8_t* porta_configurada;
  const long* multiplic_forcado;
  Papeis papeis;
  // The forced multiplication option of a driver that keeps it in one byte.
  const uint8_t* multiplic_forcado8 = nullptr;
  // The line ECFIF_atocotepe_termina logs.
  const char* atocotepe_termina = "atocotepe_termina.";
};

// Defined once by each serial driver.
const Valores& valores();

// ---- The frame's services ----

// Set by ECFIF_rz_sem_esperar while a deferred Z reduction waits; cleared by
// the driver when it makes the reduction.
extern bool rz_pendente;

// The application identity ECFIF_id_aplicacao kept (up to 84 characters),
// empty until one was given.
const char* identidade_aplicacao();

// The printer's time as {day, month, two-digit year, hour, minute, second}
// in packed BCD, from the driver's clock answer: 0, the reading's failure,
// or ECFIF_RESPOSTA_CURTA.
int relogio_da_impressora(unsigned char ecf[6]);
// The time a Z reduction that corrects the printer's clock sends: within a
// minute of the computer's the printer's own; behind, moved forward by the
// difference (at most 293 s); ahead, the difference (at most 293 s) passes
// first with the notice "AjustandoRelogio", since the clock must not go
// back past a time already printed, and is taken off the time read after
// the wait. The comparison is logged under the driver's bit.
int hora_da_reducao(unsigned char ecf[6], uint8_t bit_log);
// The same for a printer whose clock may be set back: ahead, the time read
// is moved back by the difference (at most 293 s) at once, with no wait.
int hora_da_reducao_recuando(unsigned char ecf[6], uint8_t bit_log);

// A file replaced whole by what a call writes into it piece by piece (a
// download, a reading, a register, a capture): the pieces gathered and
// written beside the file's name a few kilobytes at a time, and the new
// file put in the name's place, synced, only by conclui(). A write that
// fails, or an object gone without conclui(), leaves the file of that name
// as it was (or none where there was none).
class ArquivoInteiro {
 public:
  explicit ArquivoInteiro(const char* caminho);
  ~ArquivoInteiro();
  ArquivoInteiro(const ArquivoInteiro&) = delete;
  ArquivoInteiro& operator=(const ArquivoInteiro&) = delete;
  // False when the new file could not be made (errno tells why).
  bool aberto() const;
  // False when the piece did not go (now or in an earlier write): every
  // later write and conclui() fail too.
  bool escreve(const void* dados, std::size_t n);
  bool escreve(std::string_view texto) { return escreve(texto.data(), texto.size()); }
  // Everything written, synced and in the name's place: true.
  bool conclui();
  // A write has failed.
  bool falhou() const { return falhou_; }

 private:
  bool descarrega();
  std::unique_ptr<yv::FileReplacement> arquivo_;
  std::string caminho_;
  std::string pendente_;
  bool falhou_ = false;
};

// The reading output file, one reading's ArquivoInteiro: opened (1; 0 when
// the new file cannot be made or a reading holds it already), the character
// sink handed to the readings (1, stop, when no file is open or a write
// failed), and closed with the reading's result: in place of the file of
// that name only when that result is 0 and every character reached the
// disk (0); else the file of that name stays as it was, and the answer is
// 82 when a write, sync or rename failed, the reading's failure otherwise.
int ecfaux_abre_arquivo_leitura(const char* caminho);
int ecfaux_fecha_arquivo_leitura(int resultado);
int ecfaux_grava_caracter_leitura(int caracter);
// The three around one reading into `caminho`: 81 when the file cannot be
// made (nothing read), else what the closing answers.
int ecfaux_le_para_arquivo(const char* caminho, const std::function<int()>& leitura);

// The register file of one ECFIF_atocotepe_gera, an ArquivoInteiro: `gera`
// writes the lines into it (ecfaux::LinhaAtoCotepe::grava), and it takes the
// caller's path only when gera answers 0 and the file is on the disk. Any
// failure leaves the file at the path as it was: gera's answer, or `falha`
// when the path is empty or the file cannot be made or kept.
int ecfaux_gera_registros(const char* caminho, const std::function<int(ArquivoInteiro&)>& gera, int falha);

// The driver's port set-up once (ECFIF_porta_serial at ECFIF_veloc_serial, one
// stop bit, no parity, 8 bits) while its configured flag is clear.
void ecfaux_configura_serial();
// Restarts both rings of the printer's port and drops every pending byte.
void ecfaux_limpa_serial();

// 1 when ECFIF_pega_configuracao succeeds and the firmware version at the
// start of ECFIF_cfg is v.
int ecfaux_eh_versao(uint16_t v);

// The shared declaration of a few readings passes the POS's callbacks as
// untyped text pointers: the function they are.
template <typename F>
F como_funcao(const char* p) {
  return reinterpret_cast<F>(const_cast<char*>(p));
}

// Characters, digits and fields.
int ecfaux_converte_acento(int caracter);
int ecfaux_extrai_digitos_valor(char* destino, const char* valor);
// An amount's digits less its leading blanks and zeros ("" for null or
// zero), or null when that does not fit a field of `largura` digits or is
// not digits: cut, or read up to its first other character, it would be
// another amount. With `exigido`, a null text or one of blanks only is
// refused too: a document that must show an amount would show zeros.
const char* ecfaux_valor_no_campo(const char* valor, std::size_t largura, bool exigido = false);
// The same amount as the whole field: its digits right-aligned in
// `largura`, '0' in front; nothing where ecfaux_valor_no_campo refuses it.
std::optional<std::string> ecfaux_campo_valor(const char* valor, std::size_t largura, bool exigido = false);
// A cheque's date as the caller gives it: 6 digits (ddmmyy) or 8
// (ddmmyyyy). Any other text would print another date, or read past it.
bool ecfaux_data_de_cheque(const char* data);
// Exactly n decimal digits: a range of dates, reductions or receipts the
// printer takes as fixed fields (a longer one would be cut to another).
bool ecfaux_so_digitos(const char* texto, std::size_t n);
// Two values of n digits (ecfaux_so_digitos) in order, the first not after
// the last: numbers (reductions, COOs), or dates when `data` (DDMMYY or
// DDMMYYYY, a two-digit year read by the clock library's pivot; dates that
// cannot be read are left to the printer). A download of a range that ends
// before it starts is refused before anything is sent or touched.
bool ecfaux_em_ordem(const char* primeiro, const char* ultimo, std::size_t n, bool data);
// The same of the two halves of a range text of 2 * metade digits.
bool ecfaux_faixa_em_ordem(const char* faixa, std::size_t metade, bool data);
int ecfaux_verifica_alfanumerico(const char* texto);
char* ecfaux_completa_campo(char* destino, int caracter, int n);
void ecfaux_acrescenta_texto(char** cursor, const char* texto, int* contador);
// Appends a caller's text to the line as one full line of the printer's
// columns (blank-filled, control bytes as blanks): the characters added.
int ecfaux_acrescenta_linha_cheia(char* linha, const char* texto);
void ecfaux_bcd_para_digitos(char* destino, unsigned char bcd);
// The 2n digits of n packed-BCD bytes of a printer's answer, or nothing
// when a nibble is above 9: written as a digit, it would be another number.
std::optional<std::string> ecfaux_digitos_bcd(const unsigned char* bcd, int n);
// A number 0..9999 as two packed-BCD bytes, most significant first; false
// for any other, which the two bytes would hold as another number.
bool ecfaux_para_bcd4(unsigned char* destino, int n);

// The reply area of a reading that answers there (the driver's
// ECFIF_retornado and its length), put back as it was unless the reading
// succeeds: every command on the way leaves its own answer in the area, and
// a reading that fails must leave the caller what it held.
class RetornadoGuardado {
 public:
  RetornadoGuardado(unsigned char* area, std::size_t capacidade, int32_t* tamanho)
      : area_(area), tamanho_(tamanho), salvo_(reinterpret_cast<const char*>(area), capacidade), tam_(*tamanho) {}
  ~RetornadoGuardado() {
    if (feito_) return;
    salvo_.copy(reinterpret_cast<char*>(area_), salvo_.size());
    *tamanho_ = tam_;
  }
  RetornadoGuardado(const RetornadoGuardado&) = delete;
  RetornadoGuardado& operator=(const RetornadoGuardado&) = delete;
  // The reading's answer is in place: keep it.
  int feito(int r) {
    feito_ = r == 0;
    return r;
  }

 private:
  unsigned char* area_;
  int32_t* tamanho_;
  std::string salvo_;
  int32_t tam_;
  bool feito_ = false;
};
int converte_ascii_hexa(int caracter);
void seta_bit(unsigned char* bytes, int n);
void reseta_bit(unsigned char* bytes, int n);
int testa_bit(const unsigned char* bytes, int n);

}  // namespace quadro_serial

#endif

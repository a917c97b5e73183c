// The frames' services to the driver operations: the persistent block, waits
// that yield to the POS, whole files, the COO-initial file, line tables,
// saved arguments and consumer texts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bin.h"
#include "ecfaux.hpp"
#include "rotinas.hpp"
#include "rtclock.h"
#include "yv_file.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace ecfaux {

namespace {

using rotinas::loga;

constexpr int kLarguraCpf = 20, kLarguraNome = 30, kLarguraEndereco = 79;
constexpr uint32_t kMaiorCoo = 999999;

unsigned char* entrada(unsigned char* tabela, int k) {
  return tabela + static_cast<std::size_t>(k) * static_cast<std::size_t>(perfil().tam_linha);
}

// Left-aligned, blank-padded and cut to exactly `largura` characters.
void campo_cliente(char* saida, const char* texto, int largura) {
  std::size_t n = yv::bounded_len(texto, static_cast<std::size_t>(largura));
  if (n > 0) std::memcpy(saida, texto, n);
  std::memset(saida + n, ' ', static_cast<std::size_t>(largura) - n);
  saida[largura] = '\0';
}

// The COO after n steps: plain sum, or within 1..maior where the counter wraps.
void soma_coo(BIN8* valor, int n, bool circular, uint32_t maior_coo) {
  BIN8 um;
  _ato8(&um, "1");
  char texto_maior[16];
  std::snprintf(texto_maior, sizeof texto_maior, "%u", static_cast<unsigned>(maior_coo));
  BIN8 maior;
  _ato8(&maior, texto_maior);
  for (int i = 0; i < n; ++i) {
    if (circular && _8compara(valor, &maior) >= 0) _ato8(valor, "0");
    _8soma(valor, valor, &um);
  }
  BIN8 zero{};
  if (_8compara(valor, &zero) == 0) *valor = um;
}

}  // namespace

const char* texto_log(const char* texto) { return texto != nullptr ? texto : "(null)"; }

// ---- The persistent block ----

unsigned char* bloco() { return perfil().bloco.dados; }

void ecfaux_marca_alterado() { ECFIF_nvmem.flags |= 1; }

char* texto_do_bloco(const Texto& t) { return reinterpret_cast<char*>(bloco() + t.pos); }

void copia_para_bloco(const Texto& t, const char* texto) {
  yv::copy_text(texto_do_bloco(t), static_cast<std::size_t>(t.largura) + 1, texto);
}

int32_t le_int_do_bloco(uint16_t pos) {
  int32_t v;
  std::memcpy(&v, bloco() + pos, sizeof v);
  return v;
}

void grava_int_no_bloco(uint16_t pos, int32_t valor) { std::memcpy(bloco() + pos, &valor, sizeof valor); }

int doc_aberto() { return bloco()[perfil().bloco.doc_aberto]; }

int estado_dia() { return bloco()[perfil().bloco.estado_dia]; }

void define_documento(int doc, int dia) {
  bloco()[perfil().bloco.doc_aberto] = static_cast<unsigned char>(doc);
  bloco()[perfil().bloco.estado_dia] = static_cast<unsigned char>(dia);
  ecfaux_marca_alterado();
}

// ---- Waits ----

void ecfaux_retardo(int segundos) { ecfaux_ms_retardo(static_cast<int64_t>(segundos) * 1000); }

void ecfaux_ms_retardo(int64_t ms) {
  if (ms <= 0) return;
  const uint8_t bit = perfil().log_espera;
  loga(bit, "retardo(%ldms)...", static_cast<long>(ms));
  auto agora_ms = [] {
    RTCLOCK_ftime_reg t;
    RTCLOCK_ftime(&t);
    return static_cast<int64_t>(t.segundos) * 1000 + t.milisegundos;
  };
  // Elapsed time is summed turn by turn: a wall clock set back meanwhile
  // counts as no time passing, instead of stretching the wait by the amount
  // it went back.
  int64_t anterior = agora_ms();
  int64_t decorrido = 0;
  do {
    FPSHARED_escalador();
    int64_t agora = agora_ms();
    if (agora > anterior) decorrido += agora - anterior;
    anterior = agora;
  } while (decorrido <= ms);
  loga(bit, "retardo().");
}

// ---- Whole files ----

int ecfaux_grava_em_arquivo(const char* caminho, const void* buffer, int tamanho) {
  // Replaced whole (written beside it, synced, renamed over it): a power cut
  // or a short write must never leave a COO-initial file holding part of the
  // number, or none, which would be read back as another number.
  bool ok = caminho != nullptr && (tamanho <= 0 || buffer != nullptr);
  if (ok) {
    const std::size_t n = tamanho > 0 ? static_cast<std::size_t>(tamanho) : 0;
    ok = yv::write_file_atomic(caminho, std::string_view(static_cast<const char*>(buffer), n), 0777);
  }
  const int erro = errno;
  if (ok) return 0;
  loga(perfil().log_arquivos, "gr(%s,%db):errno=%d.", texto_log(caminho), tamanho, erro);
  return ECFIF_ARQ_TROCA;
}

int ecfaux_assina_paf(const char* produzido, const char* final_) {
  if (produzido == nullptr || final_ == nullptr) return ECFIF_ERRO_ARGUMENTO;
  const uint8_t bit = perfil().log_arquivos;
  if (ECFIF_pfunc_assina_paf != nullptr) {
    int r = ECFIF_pfunc_assina_paf(produzido, final_);
    loga(bit, "gera_assinatura(%s)=%d.", final_, r);
    return r != 0 ? kAssinaturaRecusada : 0;
  }
  // A legal file the POS is told was produced must be where it asked for it,
  // whole: synced, moved over the POS's file, the folder synced (else the
  // POS's file as it was).
  if (!yv::install_file(produzido, final_)) {
    loga(bit, "assina_paf(): falhou ao renomear arquivo.");
    return ECFIF_ARQ_TROCA;
  }
  return 0;
}

int ecfaux_le_de_arquivo(const char* caminho, char* buffer, int n) {
  constexpr int kErroLeitura = 83;
  if (buffer == nullptr || n < 0) return kErroLeitura;
  buffer[0] = '\0';
  const uint8_t bit = perfil().log_arquivos;
  int fd = caminho != nullptr ? ::open(caminho, O_RDONLY | O_CLOEXEC) : -1;
  ssize_t lidos = -1;
  if (fd >= 0) {
    do lidos = ::read(fd, buffer, static_cast<std::size_t>(n));
    while (lidos < 0 && errno == EINTR);
  }
  int erro = errno;
  if (fd >= 0) ::close(fd);
  if (lidos < 0) {
    buffer[0] = '\0';
    loga(bit, "le(%s,%db):errno=%d.", texto_log(caminho), n, erro);
    return kErroLeitura;
  }
  buffer[lidos] = '\0';
  loga(bit, "le(%s)=\"%s\".", caminho, buffer);
  return 0;
}

// ---- The COO-initial file ----

void ecfaux_garante_coo_inicial() {
  const Perfil& p = perfil();
  if (::access(p.arquivo_coo_inicial, F_OK) == 0) return;
  if (errno == ENOENT) {
    loga(p.log_arquivos, p.coo_inexistente, p.arquivo_coo_inicial);
    ecfaux_grava_coo_inicial(1);
  } else {
    loga(p.log_arquivos, "access(%s):errno=%d.", p.arquivo_coo_inicial, errno);
  }
}

int ecfaux_le_de_arquivo_coo_inicial(char* buffer) {
  const Perfil& p = perfil();
  int r = ecfaux_le_de_arquivo(p.arquivo_coo_inicial, buffer, 6);
  if (r != 0) loga(p.log_arquivos, "le(%s)=%d.", p.arquivo_coo_inicial, r);
  else loga(p.log_arquivos, "le(%s):\"%s\".", p.arquivo_coo_inicial, buffer);
  return r;
}

int ecfaux_le_coo_inicial(std::string& coo) {
  const Perfil& p = perfil();
  coo.clear();
  // Room for any 64-bit number with blanks around it; a file that fills it
  // holds more than any. Every byte read counts, a NUL too: "12\0 3" is no
  // 12.
  constexpr std::size_t kMaior = 31;
  const std::optional<std::string> lido = yv::read_file_head(p.arquivo_coo_inicial, kMaior);
  if (!lido || lido->empty()) {
    loga(p.log_arquivos, "le(%s)=%d.", p.arquivo_coo_inicial, kArquivoIlegivel);
    return kArquivoIlegivel;
  }
  coo = *lido;
  std::string visto = coo;
  for (char& c : visto) c = yv::printable(c);
  loga(p.log_arquivos, "le(%s)=\"%s\".", p.arquivo_coo_inicial, visto.c_str());
  if (coo.size() == kMaior || !yv::decimal_value(coo)) {
    loga(p.log_arquivos, "le(%s):coo[%s]?", p.arquivo_coo_inicial, visto.c_str());
    return ECFIF_RESPOSTA_CURTA;
  }
  const char* brancos = " \t\n\v\f\r";
  coo = coo.substr(coo.find_first_not_of(brancos));
  coo.resize(coo.find_last_not_of(brancos) + 1);
  return 0;
}

uint64_t ecfaux_coo_inicial_lido() {
  std::string coo;
  return ecfaux_le_coo_inicial(coo) == 0 ? yv::decimal_value(coo).value_or(0) : 0;
}

int ecfaux_grava_coo_inicial(int n) {
  const Perfil& p = perfil();
  char coo[32] = "";
  int r = p.le_coo != nullptr ? p.le_coo(coo, sizeof coo) : ECFIF_NAO_SUPORTADO;
  if (r != 0) return r;
  // A COO the printer did not give (no digits, other characters, past 64
  // bits) is no COO: the file keeps what it held rather than a wrong start.
  if (!yv::decimal_value(coo)) {
    loga(p.log_arquivos, "gr(%s):coo[%s]?", p.arquivo_coo_inicial, coo);
    return ECFIF_RESPOSTA_CURTA;
  }
  BIN8 valor;
  _ato8(&valor, coo);
  soma_coo(&valor, n, p.coo_circular, p.maior_coo != nullptr ? p.maior_coo() : kMaiorCoo);
  char texto[24];
  _8toa(texto, &valor);
  r = ecfaux_grava_em_arquivo(p.arquivo_coo_inicial, texto, static_cast<int>(std::strlen(texto)));
  if (r != 0) loga(p.log_arquivos, "gr(%s,%s)=%d.", p.arquivo_coo_inicial, texto, r);
  else loga(p.log_arquivos, "gr(%s,%s).", p.arquivo_coo_inicial, texto);
  return r;
}

int ecfaux_grava_coo_inicial_apos_z() { return ecfaux_grava_coo_inicial(2); }

// ---- Line tables ----

unsigned char* linhas_publicit() { return bloco() + perfil().bloco.linhas_publicit; }
unsigned char* linhas_descritivo() { return bloco() + perfil().bloco.linhas_descritivo; }

bool linha_usada(const unsigned char* tabela, int k) {
  return tabela[static_cast<std::size_t>(k) * static_cast<std::size_t>(perfil().tam_linha)] == 1;
}

const char* texto_da_linha(const unsigned char* tabela, int k) {
  return reinterpret_cast<const char*>(tabela + static_cast<std::size_t>(k) * static_cast<std::size_t>(perfil().tam_linha) + 1);
}

void ecfaux_limpa_linhas(unsigned char* tabela, int linhas) {
  if (tabela == nullptr || linhas <= 0) return;
  std::memset(tabela, 0, static_cast<std::size_t>(linhas) * static_cast<std::size_t>(perfil().tam_linha));
  ecfaux_marca_alterado();
}

void ecfaux_guarda_linha(unsigned char* tabela, int linhas, int k, const char* texto) {
  int colunas = *perfil().colunas_ecf;
  if (tabela == nullptr || colunas < 1 || k < 0 || k >= linhas) return;
  if (k == 0 && (texto == nullptr || texto[0] == '\0')) {
    ecfaux_limpa_linhas(tabela, linhas);
    return;
  }
  // The entry holds the flag, the text and its NUL: never more than that,
  // whatever column count the model gave.
  std::size_t cabe = static_cast<std::size_t>(perfil().tam_linha) - 1;
  std::size_t limite = static_cast<std::size_t>(colunas) + 1 < cabe ? static_cast<std::size_t>(colunas) + 1 : cabe;
  unsigned char* e = entrada(tabela, k);
  // No byte of an earlier, longer text stays behind in the stored block.
  std::memset(e, 0, static_cast<std::size_t>(perfil().tam_linha));
  yv::copy_text(reinterpret_cast<char*>(e + 1), limite, texto);
  e[0] = 1;
  ecfaux_marca_alterado();
}

// ---- Saved arguments ----

void ecfaux_guarda_args_item(const char* codigo, const char* descricao, const char* quantidade,
                             const char* unidade, const char* preco, const char* aliquota) {
  const auto& a = perfil().bloco.args_item;
  copia_para_bloco(a.codigo, codigo);
  copia_para_bloco(a.descricao, descricao);
  copia_para_bloco(a.quantidade, quantidade);
  copia_para_bloco(a.unidade, unidade);
  copia_para_bloco(a.preco, preco);
  copia_para_bloco(a.aliquota, aliquota);
  ecfaux_marca_alterado();
}

void ecfaux_guarda_args_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  const auto& a = perfil().bloco.args_pagamento;
  grava_int_no_bloco(a.indice, indice);
  copia_para_bloco(a.valor, valor);
  copia_para_bloco(a.texto1, texto1);
  copia_para_bloco(a.texto2, texto2);
  ecfaux_marca_alterado();
}

// ---- Consumer texts ----

int ecfaux_formata_dados_cliente(char* cpf_cnpj, char* nome, char* endereco, const char* cpf_in,
                                 const char* nome_in, const char* endereco_in) {
  if (cpf_cnpj == nullptr || nome == nullptr || endereco == nullptr) return ECFIF_ERRO_ARGUMENTO;
  campo_cliente(cpf_cnpj, cpf_in, kLarguraCpf);
  campo_cliente(nome, nome_in, kLarguraNome);
  campo_cliente(endereco, endereco_in, kLarguraEndereco);
  return 0;
}

}  // namespace ecfaux

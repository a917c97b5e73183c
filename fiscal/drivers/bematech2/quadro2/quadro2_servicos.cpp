// The frame's services to the brand operations: logging, the persistent
// block, binding of the maker's functions, waits that yield to the POS, whole
// files, the COO-initial file, line tables, saved arguments and consumer texts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "alloc.h"
#include "bin.h"
#include "fplog.h"
#include "quadro2.hpp"
#include "rtclock.h"
#include "yv_file.hpp"
#include "yv_text.hpp"

namespace quadro2 {

int32_t ecfaux_codigo_repete = 0;
unsigned char* tabela_aliquotas_arquivo = nullptr;

namespace {

constexpr int kTamTabelaAliquotas = 198;
constexpr int kTentativasItens = 15;
constexpr int kEsperaItens = 20;
constexpr int kLarguraCpf = 20, kLarguraNome = 30, kLarguraEndereco = 79;

unsigned char* entrada(unsigned char* tabela, int k) {
  return tabela + static_cast<std::size_t>(k) * static_cast<std::size_t>(valores().tam_linha);
}

// Left-aligned, blank-padded and cut to exactly `largura` characters.
void campo_cliente(char* saida, const char* texto, int largura) {
  std::size_t n = yv::bounded_len(texto, static_cast<std::size_t>(largura));
  if (n > 0) std::memcpy(saida, texto, n);
  std::memset(saida + n, ' ', static_cast<std::size_t>(largura) - n);
  saida[largura] = '\0';
}

}  // namespace

// ---- Logging ----

const char* texto_log(const char* texto) { return texto != nullptr ? texto : "(null)"; }

int termina(const char* nome, int resultado, int codigo_repete) {
  loga(kLogSaida, "%s()=%d.", nome, resultado);
  if (resultado != 0 && codigo_repete != 0) ecfaux_codigo_repete = codigo_repete;
  return resultado;
}

// ---- Default bodies of the document roles ----

int Marca::inicia_cf(const char*, const char*, const char*) { return ECFIF_NAO_SUPORTADO; }
int Marca::registra_item(const char*, const char*, const char*, const char*, const char*, const char*) {
  return ECFIF_NAO_SUPORTADO;
}
int Marca::cnfcd_segunda_via() { return ECFIF_NAO_SUPORTADO; }
int Marca::le_numero_de_itens(int*) { return ECFIF_NAO_SUPORTADO; }

// ---- The persistent block ----

unsigned char* bloco() { return valores().bloco.dados; }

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

int doc_aberto() { return bloco()[valores().bloco.doc_aberto]; }

int estado_dia() { return bloco()[valores().bloco.estado_dia]; }

void define_documento(int doc, int dia) {
  bloco()[valores().bloco.doc_aberto] = static_cast<unsigned char>(doc);
  bloco()[valores().bloco.estado_dia] = static_cast<unsigned char>(dia);
  ecfaux_marca_alterado();
}

// ---- Binding ----

int ecfaux_pega_funcao(void** funcao, DYNBIND_ctrl** celula, int slots, const char* tag,
                       const char* biblioteca, int slot, const char* nome) {
  int r = auxiliares::vincula_funcao_fornecedor(funcao, celula, slots, tag, biblioteca, slot, nome);
  if (r != 0)
    loga(kLogVinculo, "pega_funcao(,,%d,%s,%s,%d,%s)=%d.", slots, texto_log(tag), texto_log(biblioteca), slot,
         texto_log(nome), r);
  return r;
}

void ecfaux_destroi_biblioteca(DYNBIND_ctrl** celula) {
  if (celula == nullptr || *celula == nullptr) return;
  DYNBIND_destroi(*celula);
  *celula = nullptr;
}

// ---- Waits ----

void ecfaux_retardo(int segundos) { ecfaux_ms_retardo(static_cast<int64_t>(segundos) * 1000); }

void ecfaux_ms_retardo(int64_t ms) {
  if (ms <= 0) return;
  loga(kLogEspera, "retardo(%ldms)...", static_cast<long>(ms));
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
  loga(kLogEspera, "retardo().");
}

// ---- Whole files ----

int ecfaux_grava_em_arquivo(const char* caminho, const void* buffer, int tamanho) {
  int fd = caminho != nullptr ? ::open(caminho, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777) : -1;
  bool ok = fd >= 0 && (tamanho <= 0 || (buffer != nullptr && yv::write_all(fd, static_cast<const char*>(buffer),
                                                                             static_cast<std::size_t>(tamanho))));
  int erro = errno;
  if (fd >= 0) ::close(fd);
  if (ok) return 0;
  loga(kLogSaida, "gr(%s,%db):errno=%d.", texto_log(caminho), tamanho, erro);
  return QUADRO2_ERRO_GRAVACAO;
}

int ecfaux_le_de_arquivo(const char* caminho, char* buffer, int n) {
  if (buffer == nullptr || n < 0) return QUADRO2_ERRO_LEITURA;
  buffer[0] = '\0';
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
    loga(kLogSaida, "le(%s,%db):errno=%d.", texto_log(caminho), n, erro);
    return QUADRO2_ERRO_LEITURA;
  }
  buffer[lidos] = '\0';
  loga(kLogSaida, "le(%s)=\"%s\".", caminho, buffer);
  return 0;
}

// ---- The COO-initial file ----

void ecfaux_garante_coo_inicial() {
  const char* arquivo = valores().arquivo_coo_inicial;
  if (::access(arquivo, F_OK) == 0) return;
  if (errno == ENOENT) {
    loga(kLogSaida, "%s nao existe.", arquivo);
    ecfaux_grava_coo_inicial(1);
  } else {
    loga(kLogSaida, "access(%s):errno=%d.", arquivo, errno);
  }
}

int ecfaux_le_de_arquivo_coo_inicial(char* buffer) {
  const char* arquivo = valores().arquivo_coo_inicial;
  int r = ecfaux_le_de_arquivo(arquivo, buffer, 6);
  if (r != 0) loga(kLogSaida, "le(%s)=%d.", arquivo, r);
  else loga(kLogSaida, "le(%s):\"%s\".", arquivo, buffer);
  return r;
}

int ecfaux_grava_coo_inicial(int n) {
  char coo[32] = "";
  int r = marca().le_coo(coo, sizeof coo);
  if (r != 0) return r;
  BIN8 valor, um;
  _ato8(&valor, coo);
  _ato8(&um, "1");
  for (int i = 0; i < n; ++i) _8soma(&valor, &valor, &um);
  BIN8 zero{};
  if (_8compara(&valor, &zero) == 0) valor = um;
  char texto[24];
  _8toa(texto, &valor);
  const char* arquivo = valores().arquivo_coo_inicial;
  r = ecfaux_grava_em_arquivo(arquivo, texto, static_cast<int>(std::strlen(texto)));
  if (r != 0) loga(kLogSaida, "gr(%s)=%d.", arquivo, r);
  else loga(kLogSaida, "gr(%s,%s).", arquivo, texto);
  return r;
}

int ecfaux_grava_coo_inicial_apos_z() { return ecfaux_grava_coo_inicial(2); }

// ---- Line tables ----

unsigned char* linhas_publicit() { return bloco() + valores().bloco.linhas_publicit; }
unsigned char* linhas_descritivo() { return bloco() + valores().bloco.linhas_descritivo; }

bool linha_usada(const unsigned char* tabela, int k) {
  return tabela[static_cast<std::size_t>(k) * static_cast<std::size_t>(valores().tam_linha)] == 1;
}

const char* texto_da_linha(const unsigned char* tabela, int k) {
  return reinterpret_cast<const char*>(tabela + static_cast<std::size_t>(k) * static_cast<std::size_t>(valores().tam_linha) + 1);
}

void ecfaux_limpa_linhas(unsigned char* tabela, int linhas) {
  std::memset(tabela, 0, static_cast<std::size_t>(linhas) * static_cast<std::size_t>(valores().tam_linha));
  ecfaux_marca_alterado();
}

void ecfaux_guarda_linha(unsigned char* tabela, int linhas, int k, const char* texto) {
  int colunas = *valores().colunas_ecf;
  if (colunas < 1 || k < 0 || k >= linhas) return;
  if (k == 0 && (texto == nullptr || texto[0] == '\0')) {
    ecfaux_limpa_linhas(tabela, linhas);
    return;
  }
  // The entry holds the flag, the text and its NUL: never more than that,
  // whatever column count the model gave.
  std::size_t cabe = static_cast<std::size_t>(valores().tam_linha) - 1;
  std::size_t limite = static_cast<std::size_t>(colunas) + 1 < cabe ? static_cast<std::size_t>(colunas) + 1 : cabe;
  unsigned char* e = entrada(tabela, k);
  yv::copy_text(reinterpret_cast<char*>(e + 1), limite, texto);
  e[0] = 1;
  ecfaux_marca_alterado();
}

// ---- Saved arguments ----

void ecfaux_guarda_args_item(const char* codigo, const char* descricao, const char* quantidade,
                             const char* unidade, const char* preco, const char* aliquota) {
  const auto& a = valores().bloco.args_item;
  copia_para_bloco(a.codigo, codigo);
  copia_para_bloco(a.descricao, descricao);
  copia_para_bloco(a.quantidade, quantidade);
  copia_para_bloco(a.unidade, unidade);
  copia_para_bloco(a.preco, preco);
  copia_para_bloco(a.aliquota, aliquota);
  ecfaux_marca_alterado();
}

void ecfaux_guarda_args_pagamento(int indice, const char* valor, const char* texto1, const char* texto2) {
  const auto& a = valores().bloco.args_pagamento;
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

// ---- Item count ----

int ecfaux_le_numero_de_itens(int* n) {
  loga(kLogEntrada, "le_numero_de_itens()...");
  int r = 0;
  for (int tentativa = 1; tentativa <= kTentativasItens; ++tentativa) {
    r = marca().le_numero_de_itens(n);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativasItens, r);
    if (tentativa < kTentativasItens) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo num. itens");
      ecfaux_retardo(kEsperaItens);
    }
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  loga(kLogEntrada, "le_numero_de_itens()=%d.", n != nullptr ? *n : 0);
  return r;
}

// ---- Tax-rate table ----

int ecfaux_aloca_tabela_aliquotas() {
  if (YALLOC_alocou(reinterpret_cast<void**>(&tabela_aliquotas_arquivo), kTamTabelaAliquotas) == 0) return 0;
  std::memset(tabela_aliquotas_arquivo, 0, kTamTabelaAliquotas);
  return 1;
}

void ecfaux_libera_tabela_aliquotas() { YALLOC_libera(reinterpret_cast<void**>(&tabela_aliquotas_arquivo)); }

}  // namespace quadro2

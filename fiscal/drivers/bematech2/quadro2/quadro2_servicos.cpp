// The frame's services to the brand operations: the description of the
// brand for the ecfaux_* helpers, the call skeleton's ending, binding of the
// maker's functions, a counter plus one, the item count and the tax-rate
// table.
#include <cstdint>
#include <cstring>
#include <string>

#include "alloc.h"
#include "quadro2.hpp"
#include "yv_number.hpp"

namespace quadro2 {

// Gives brand operations their shared helpers. An operation that ends through termina has its
// result logged and, on failure, leaves the code from which ECFIF_repete can run it again. Marca's
// default bodies refuse what a brand does not override, so the frame can call those roles on any
// brand. The item count asks marca() repeatedly until it answers, and ecfaux::perfil passes the
// brand's values and its COO reader on to the ecfaux helpers.
int32_t ecfaux_codigo_repete = 0;
unsigned char* tabela_aliquotas_arquivo = nullptr;

namespace {

constexpr int kTamTabelaAliquotas = 198;
constexpr int kTentativasItens = 15;

int le_coo_da_marca(char* coo, std::size_t tamanho) { return marca().le_coo(coo, tamanho); }

}  // namespace

// ---- Logging ----

int termina(const char* nome, int resultado, int codigo_repete) {
  loga(kLogSaida, "%s()=%d.", nome, resultado);
  // A success, or a code of 0, leaves the earlier repetition code as it was; nothing is cleared
  // here.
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
int Marca::pode_reduzir() { return 1; }
int Marca::programa_verao(int) { return ECFIF_NAO_SUPORTADO; }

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

// ---- Item count ----

bool codigo_cabe(const char* codigo, int largura, bool zeros_a_esquerda) {
  // A null code counts as fitting. With zeros_a_esquerda, "00123" fits a width of 3 because only
  // "123" is measured; without it the length is 5 and it does not fit.
  if (codigo == nullptr) return true;
  if (zeros_a_esquerda)
    while (*codigo == '0') ++codigo;
  return std::strlen(codigo) <= static_cast<std::size_t>(largura);
}

// Leading zeros do not count, so "000150" fits 3 digits. Null, empty and all-zero texts pass,
// while a comma, sign or blank fails whatever the length.
bool digitos_cabem(const char* texto, int digitos) {
  if (texto == nullptr) return true;
  while (*texto == '0') ++texto;
  int n = 0;
  for (; texto[n] != '\0'; ++n)
    if (texto[n] < '0' || texto[n] > '9') return false;
  return n <= digitos;
}

std::optional<std::string> posicao_do_item(int posicao) {
  if (posicao < 1) return std::nullopt;
  return yv::zero_padded(static_cast<uint64_t>(posicao), 3);
}

int contador_mais_um(std::string& contador) {
  // The limit is one below the 64-bit maximum so that the sum cannot wrap to 0. Leading zeros are
  // lost: "000123" becomes "124".
  const auto v = yv::decimal_value(contador, UINT64_MAX - 1);
  if (!v) return ECFIF_RESPOSTA_CURTA;
  contador = std::to_string(*v + 1);
  return 0;
}

int ecfaux_le_numero_de_itens(int* n) {
  loga(kLogEntrada, "le_numero_de_itens()...");
  int r = 0;
  for (int tentativa = 1; tentativa <= kTentativasItens; ++tentativa) {
    r = marca().le_numero_de_itens(n);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativasItens, r);
    // No wait follows the last attempt: a brand that keeps failing costs 15 readings and 14 waits,
    // and the caller gets the last error.
    if (tentativa < kTentativasItens) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo num. itens");
      ecfaux_retardo(valores().espera_itens);
    }
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  loga(kLogEntrada, "le_numero_de_itens()=%d.", n != nullptr ? *n : 0);
  return r;
}

// ---- Tax-rate table ----

int ecfaux_aloca_tabela_aliquotas() {
  // Returns 1 for success and 0 for failure, the reverse of the ECFIF result codes. A repeated
  // call clears the table again.
  if (YALLOC_alocou(reinterpret_cast<void**>(&tabela_aliquotas_arquivo), kTamTabelaAliquotas) == 0) return 0;
  std::memset(tabela_aliquotas_arquivo, 0, kTamTabelaAliquotas);
  return 1;
}

void ecfaux_libera_tabela_aliquotas() { YALLOC_libera(reinterpret_cast<void**>(&tabela_aliquotas_arquivo)); }

}  // namespace quadro2

// The brand as the ecfaux_* helpers see it: read once from its values.
const ecfaux::Perfil& ecfaux::perfil() {
  // Built on the first call and then kept, so valores() must be ready by that time.
  static const Perfil p = [] {
    const quadro2::Valores& v = quadro2::valores();
    return Perfil{
        .bloco = v.bloco,
        .tam_linha = v.tam_linha,
        .max_descricao_longa = v.max_descricao_longa,
        .largura_unidade = v.largura_unidade,
        .colunas_ecf = v.colunas_ecf,
        .unidade_do_item = v.unidade_do_item,
        .ajusta_carac = ECFIF_ajusta_carac,
        .log_arquivos = quadro2::kLogSaida,
        .log_espera = quadro2::kLogEspera,
        .arquivo_coo_inicial = v.arquivo_coo_inicial,
        .coo_inexistente = "%s nao existe.",
        .coo_circular = false,
        .le_coo = quadro2::le_coo_da_marca,
    };
  }();
  return p;
}

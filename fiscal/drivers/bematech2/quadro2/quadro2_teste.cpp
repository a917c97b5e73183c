// The frame's test brand: its block, brand values, routines and operations,
// and the fixture of the frame's tests.
#include "quadro2_teste.hpp"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fplog.h"
#include "yvtest.hpp"

namespace quadro2_teste {

// Stands in for a real brand so that the frame can be tested without a printer. A test sets
// results in the script returned by roteiro(); the frame reaches this brand through valores() and
// marca(), and the fake operations record their calls as text in the script and return the results
// set there. The persistent block is a plain global whose fields the frame finds by offset. The
// script, the block and the ECFIF globals outlive a single test, so SetUp must reset them before
// each one.
BlocoTeste bloco;

namespace {

char g_buffer[8];

}  // namespace

}  // namespace quadro2_teste

using quadro2_teste::bloco;
using quadro2_teste::g_buffer;
// Expanded at global scope, which is why the two using declarations above must come first.
QUADRO2_DADOS_DA_MARCA(QTESTE, 4, "ECFIF 9.9.9", g_buffer, bloco)

namespace quadro2_teste {

Roteiro& roteiro() {
  static Roteiro r;
  return r;
}

namespace {

// Builds the text the tests compare, with commas and no blanks: "registra_em_cnf" with 7 and 150
// gives "registra_em_cnf(7,150)", and no arguments give "versao()".
std::string junta(const char* nome, std::initializer_list<std::string> args) {
  std::string s = std::string(nome) + "(";
  bool primeiro = true;
  for (const auto& a : args) {
    if (!primeiro) s += ",";
    primeiro = false;
    s += a;
  }
  return s + ")";
}

// Keeps null apart from empty: "forma_de_pagamento(2,1000,CARTAO,)" shows that the last text
// arrived empty, not null.
std::string t(const char* s) { return s != nullptr ? s : "(null)"; }

// The call is recorded before the scripted result is returned, so failed calls appear in chamadas
// too.
int registra(const char* nome, std::initializer_list<std::string> args = {}) {
  roteiro().chamadas.push_back(junta(nome, args));
  return roteiro().resultado;
}

class Teste final : public quadro2::Marca {
 public:
  int garante_sessao() override { return roteiro().sessao; }
  int pega_funcao(void** funcao, int slot) override {
    // Static so that the binding cells last from one call to the next. The 4 passed below must
    // agree with .slots in kValores.
    static auxiliares::ConjuntoFornecedor conjunto;
    return quadro2::ecfaux_pega_funcao(funcao, conjunto.celula(), 4, "LIBC", "libc.so.6", slot, nome_funcao(slot));
  }
  // Slot 0 is a function the C library has; the other slots name one it lacks, to exercise the
  // failed binding.
  const char* nome_funcao(int slot) override { return slot == 0 ? "strlen" : "nao_existe_em_libc"; }
  int mapeia_erro(int valor, const char*) override { return valor == 0 ? 0 : 99; }
  // The COO is copied even when resultado_coo is an error, so a caller has to go by the result and
  // not by the buffer.
  int le_coo(char* coo, std::size_t tamanho) override {
    registra("le_coo");
    std::snprintf(coo, tamanho, "%s", roteiro().coo.c_str());
    return roteiro().resultado_coo;
  }
  int inicia_cf(const char* cpf, const char* nome, const char* endereco) override {
    return registra("inicia_cf", {t(cpf), t(nome), t(endereco)});
  }
  int registra_item(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) override {
    return registra("registra_item", {t(a), t(b), t(c), t(d), t(e), t(f)});
  }
  int le_numero_de_itens(int* n) override {
    auto& v = roteiro().itens;
    int x = v.empty() ? 0 : v.front();
    // Results are used up in order but the last one stays: {40, 40, 0} fails twice and then
    // succeeds from there on, while {40} fails on every attempt. An empty list means success.
    if (v.size() > 1) v.erase(v.begin());
    // The value returned by registra is dropped here; only the itens list decides the outcome.
    registra("le_numero_de_itens");
    *n = 7;
    return x;
  }
};

int canc_anterior() { return registra("canc_anterior"); }
int canc_cupom() { return registra("canc_cupom"); }
int canc_it_posic(int p) { return registra("canc_it_posic", {std::to_string(p)}); }
int desc_item_pos(int p, const char* v) { return registra("desc_item_pos", {std::to_string(p), t(v)}); }
int forma_de_pagamento(int i, const char* v, const char* a, const char* b) {
  return registra("forma_de_pagamento", {std::to_string(i), t(v), t(a), t(b)});
}
int guarda_subtotal(const char* s) { return registra("guarda_subtotal", {t(s)}); }
int inicia_cnf(int i) { return registra("inicia_cnf", {std::to_string(i)}); }
int registra_em_cnf(int i, const char* v) { return registra("registra_em_cnf", {std::to_string(i), t(v)}); }
int versao() { return registra("versao"); }
int le_configuracao(unsigned char* cfg) {
  registra("le_configuracao");
  // Written only on success, so after a failed read the test sees just the defaults left by the
  // frame.
  if (roteiro().resultado_configuracao == 0) cfg[2] = 0x01;
  return roteiro().resultado_configuracao;
}

// Offsets are kept in 16 bits, so a field used here must start within the first 65536 bytes of
// BlocoTeste.
#define POS(campo) static_cast<uint16_t>(offsetof(BlocoTeste, campo))
// Pairs a field's offset with its usable width, leaving one byte for the terminator: an 80-byte
// field gives 79. The field must be an array, since sizeof on a pointer would give the pointer's
// size.
#define TEXTO(campo) \
  quadro2::Texto { POS(campo), static_cast<uint16_t>(sizeof(bloco.campo) - 1) }

// Designated initializers must follow the order in which the members are declared. The column
// count is given by address, so a test can change QTESTE_colunas_ecf between calls and the frame
// sees the new width.
const quadro2::Valores kValores = {
    .biblioteca = "libc.so.6",
    .tag = "LIBC",
    .slots = 4,
    .prefixo_fornecedor = "",
    .arquivo_coo_inicial = "TSTCOOIN.TXT",
    .tam_linha = 53,
    .max_descricao_longa = 233,
    .largura_unidade = 3,
    .colunas_ecf = &QTESTE_colunas_ecf,
    .ultima_falha = &QTESTE_ultima_falha,
    .unidade_do_item = QTESTE_unidade_do_item,
    .loga_resultado_das_recusas = true,
    .inicio_venda_repete = true,
    .bloco =
        {
            .dados = reinterpret_cast<unsigned char*>(&bloco),
            .tamanho = sizeof bloco,
            .linhas_publicit = POS(linhas_publicit),
            .linhas_descritivo = POS(linhas_descritivo),
            .n_pagamentos = POS(n_pagamentos),
            .pagamentos = POS(pagamentos),
            .tam_pagamentos = sizeof bloco.pagamentos,
            .args_item = {TEXTO(args_item.codigo), TEXTO(args_item.descricao), TEXTO(args_item.quantidade),
                          TEXTO(args_item.unidade), TEXTO(args_item.preco), TEXTO(args_item.aliquota)},
            .args_pagamento = {POS(args_pagamento.indice), TEXTO(args_pagamento.valor), TEXTO(args_pagamento.texto1),
                               TEXTO(args_pagamento.texto2)},
            .cliente_cpf_cnpj = TEXTO(cliente_cpf_cnpj),
            .cliente_nome = TEXTO(cliente_nome),
            .cliente_endereco = TEXTO(cliente_endereco),
            .rep_posicao = POS(rep_posicao),
            .rep_tipo_relatorio = POS(rep_tipo_relatorio),
            .rep_indice_cnf = POS(rep_indice_cnf),
            .rep_valor = TEXTO(rep_valor),
            .doc_aberto = POS(doc_aberto),
            .estado_dia = POS(estado_dia),
        },
    .operacoes =
        {
            .canc_anterior = canc_anterior,
            .canc_cupom = canc_cupom,
            .canc_it_posic = canc_it_posic,
            .desc_item_pos = desc_item_pos,
            .forma_de_pagamento = forma_de_pagamento,
            .guarda_subtotal = guarda_subtotal,
            .inicia_cnf = inicia_cnf,
            .registra_em_cnf = registra_em_cnf,
            .versao = versao,
            .le_configuracao = le_configuracao,
        },
};

#undef TEXTO
#undef POS

}  // namespace

void Quadro::SetUp() {
  std::filesystem::create_directory("base");
  // Sends the log below the test's own directory; log() reads it back from base/LOG_ECF, so both
  // paths must change together.
  yvtest::write_file("GENLOGER.CFG", "BASE=" + std::filesystem::current_path().string() + "/base\n");
  FPLOG_modo = 0xFF;
  std::memset(&bloco, 0, sizeof bloco);
  ECFIF_nvmem.flags = 0;
  std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
  quadro2::ecfaux_codigo_repete = 0;
  QTESTE_colunas_ecf = 40;
  r = Roteiro{};
  // A plain function pointer cannot carry a capture, so the hook reaches the script through
  // roteiro(). A null text is stored as an empty one.
  ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
    roteiro().avisos.emplace_back(motivo, texto != nullptr ? texto : "");
    return 0;
  };
}

void Quadro::TearDown() {
  ECFIF_pfunc_aviso = nullptr;
  // The scheduler hook of the wait test uses a clock local to that test, so it must not stay
  // installed once the test ends.
  FPSHARED_pfunc_escalador = nullptr;
}

std::string Quadro::log() const {
  // Closes the log before its files are read. With no log directory the result is an empty string,
  // and several files are joined in no fixed order, so tests should search for single lines.
  FPLOG_fecha();
  std::string s;
  std::filesystem::path dir = std::filesystem::current_path() / "base" / "LOG_ECF";
  if (std::filesystem::exists(dir))
    for (const auto& f : std::filesystem::directory_iterator(dir)) s += yvtest::read_file(f.path().string());
  return s;
}

}  // namespace quadro2_teste

namespace quadro2 {

const Valores& valores() { return quadro2_teste::kValores; }

// Created on first use and without data members of its own; replacing the script in SetUp is
// enough to reset it.
Marca& marca() {
  static quadro2_teste::Teste m;
  return m;
}

}  // namespace quadro2

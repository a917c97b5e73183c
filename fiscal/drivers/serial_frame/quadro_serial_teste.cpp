// The made-up serial driver of the frame's tests and its fixture.
#include "quadro_serial_teste.hpp"

#include <cstddef>
#include <cstring>

#include "fplog.h"
#include "yvtest.hpp"

namespace quadro_serial_teste {

// A serial driver with no device behind it: quadro_serial::valores() hands out kValores, whose
// roles answer from the script in roteiro(). Apart from modo_multiplicacao, a role appends its
// call as text to chamadas before it returns a scripted number. Readings also push text into the
// caller's sink, while sensor and clock replies land in retornado with their length in
// tam_retorno. These globals outlive a test, so SetUp puts starting values back before the next
// one.
BlocoTeste bloco;
int32_t colunas = 40;
unsigned char retornado[301];
int32_t tam_retorno = 0;
uint8_t porta_configurada = 0;
long multiplic = 0;

}  // namespace quadro_serial_teste

extern "C" {
// Points at bloco itself, so bytes written through the descriptor are the ones a test reads by
// field name.
ECFIF_nvmem_desc ECFIF_nvmem = {&quadro_serial_teste::bloco, sizeof quadro_serial_teste::bloco, 2, 0};
}

namespace quadro_serial_teste {

// Built on the first call; the fixture's r and the roles all share this one object.
Roteiro& roteiro() {
  static Roteiro r;
  return r;
}

namespace {

char unidade[4] = "UN";

// Building a std::string from a null pointer is undefined, so null gets a text of its own.
std::string t(const char* s) { return s != nullptr ? s : "(null)"; }

int registra(std::string chamada) {
  roteiro().chamadas.push_back(std::move(chamada));
  return roteiro().resultado;
}

// The next scripted answer of a list; the last one repeats, none is 0.
int proximo(std::vector<int>& v) {
  // Consumes the script in place: {5, 0} answers 5, then 0 from there on.
  if (v.empty()) return 0;
  int x = v.front();
  if (v.size() > 1) v.erase(v.begin());
  return x;
}

// The copy is unchecked, so resposta must fit the 301 bytes of retornado. No terminator is added;
// the length is in tam_retorno.
void responde() {
  const std::string& s = roteiro().resposta;
  std::memcpy(retornado, s.data(), s.size());
  tam_retorno = static_cast<int32_t>(s.size());
}

// The number is written, cut to tamanho, even when resultado_coo reports a failure.
int le_coo(char* coo, std::size_t tamanho) {
  registra("le_coo()");
  std::snprintf(coo, tamanho, "%s", roteiro().coo.c_str());
  return roteiro().resultado_coo;
}

int le_configuracao(unsigned char* cfg) {
  registra("le_configuracao()");
  int r = proximo(roteiro().configuracao);
  // A failed read leaves the caller's bytes untouched.
  if (r == 0) {
    cfg[0] = 0x00;
    cfg[1] = 0x01;
    cfg[2] = 0x01;
  }
  return r;
}

int modo_multiplicacao() { return proximo(roteiro().modos); }

int le_sensores(int selecao) {
  registra("le_sensores(" + std::to_string(selecao) + ")");
  int r = proximo(roteiro().sensores);
  // Only a successful try refreshes the reply buffer. With sensores {1, 0} the first call fails
  // and keeps the old reply, and the second fills it.
  if (r == 0) responde();
  return r;
}

int le_relogio() {
  int r = registra("le_relogio()");
  if (r == 0) responde();
  return r;
}

int verao(int liga) { return registra("verao(" + std::to_string(liga) + ")"); }
int leitura_x() { return registra("leitura_x()"); }
int reducao_z() { return registra("reducao_z()"); }
int canc_item(unsigned posicao) { return registra("canc_item(" + std::to_string(posicao) + ")"); }
int mf_le_por_data(const char* faixa, int completa) {
  return registra("mf_le_por_data(" + t(faixa) + "," + std::to_string(completa) + ")");
}

// A reading: its text into the sink, then the scripted result.
int le_para(const char* nome, quadro_serial::FuncaoCaracter saida, const char* faixa, int modo) {
  // Recorded before any output, so a reading its sink cuts short still appears in chamadas. A modo
  // of -1 marks the roles that take no mode.
  registra(std::string(nome) + "(" + (saida != nullptr ? "saida" : "-") + "," + t(faixa) + "," + std::to_string(modo) + ")");
  // A nonzero answer from the sink ends the reading with -1, whatever resultado says.
  if (saida != nullptr)
    for (char c : roteiro().leitura)
      if (saida(static_cast<unsigned char>(c)) != 0) return -1;
  return roteiro().resultado;
}

int mf_em_disco_por_data(quadro_serial::FuncaoCaracter s, quadro_serial::FuncaoTexto, const char* f, int m) {
  return le_para("mf_em_disco_por_data", s, f, m);
}
int mf_em_disco_por_reducao(quadro_serial::FuncaoCaracter s, quadro_serial::FuncaoTexto, const char* f, int m) {
  return le_para("mf_em_disco_por_reducao", s, f, m);
}
int mfd_em_disco_por_coo(quadro_serial::FuncaoCaracter s, quadro_serial::FuncaoTexto, const char* f) {
  return le_para("mfd_em_disco_por_coo", s, f, -1);
}
int mfd_em_disco_por_data(quadro_serial::FuncaoCaracter s, quadro_serial::FuncaoTexto, const char* f) {
  return le_para("mfd_em_disco_por_data", s, f, -1);
}

// Offsets follow the packed layout: n_pagamentos sits at 8*53 + 4*53 = 636 and pagamentos at 637.
// They must fit 16 bits.
#define POS(campo) static_cast<uint16_t>(offsetof(BlocoTeste, campo))
// The width leaves out the terminator: descricao[234] gives 233, the same as max_descricao_longa.
#define TEXTO(campo) \
  ecfaux::Texto { POS(campo), static_cast<uint16_t>(sizeof(bloco.campo) - 1) }

// The table is const but holds addresses, so a test can change colunas or multiplic and have it
// seen here. The designators must keep the declaration order of Valores.
const quadro_serial::Valores kValores = {
    .arquivo_coo_inicial = "TSTCOOIN.TXT",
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
    .tam_linha = 53,
    .max_descricao_longa = 233,
    .largura_unidade = 3,
    .colunas_ecf = &colunas,
    .unidade_do_item = unidade,
    .log_configuracao_inicio = 2,
    .log_configuracao_fim = 2,
    .log_consumidor = 1,
    .cfg_falha = {'0', 0, 1, '-'},
    .limite_texto = 233,
    .limite_linha_cheia = 84,
    .tentativas_sensores = 1,
    .rz_adiavel = false,
    .retornado = retornado,
    .tam_retorno = &tam_retorno,
    .porta_configurada = &porta_configurada,
    .multiplic_forcado = &multiplic,
    .papeis =
        {
            .le_coo = le_coo,
            .le_configuracao = le_configuracao,
            .modo_multiplicacao = modo_multiplicacao,
            .le_sensores = le_sensores,
            .verao = verao,
            .leitura_x = leitura_x,
            .reducao_z = reducao_z,
            .le_relogio = le_relogio,
            .canc_item = canc_item,
            .mf_le_por_data = mf_le_por_data,
            .mf_em_disco_por_data = mf_em_disco_por_data,
            .mf_em_disco_por_reducao = mf_em_disco_por_reducao,
            .mfd_em_disco_por_coo = mfd_em_disco_por_coo,
            .mfd_em_disco_por_data = mfd_em_disco_por_data,
        },
};

#undef TEXTO
#undef POS

}  // namespace

void QuadroSerial::SetUp() {
  yvtest::log_base_here();
  FPLOG_modo = 0xFF;
  std::memset(&bloco, 0, sizeof bloco);
  ECFIF_nvmem.flags = 0;
  std::memset(&ECFIF_cfg, 0, sizeof ECFIF_cfg);
  colunas = 40;
  tam_retorno = 0;
  porta_configurada = 0;
  multiplic = 0;
  // Assigns through the reference, so the script the roles read is itself reset.
  r = Roteiro{};
}

// SetUp does not touch the two hooks or ECFIF_modo_reducao, so clearing them here keeps one test's
// values out of the next. GoogleTest runs this even after a fatal assertion.
void QuadroSerial::TearDown() {
  FPSHARED_pfunc_escalador = nullptr;
  ECFIF_pfunc_assina_paf = nullptr;
  ECFIF_modo_reducao = 0;
  FPLOG_modo = 0;
  FPLOG_fecha();
}

std::string QuadroSerial::log() const {
  // Closed first, so the folder is not read while the log is still open.
  FPLOG_fecha();
  return yvtest::read_folder("base/LOG_ECF");
}

}  // namespace quadro_serial_teste

const quadro_serial::Valores& quadro_serial::valores() { return quadro_serial_teste::kValores; }

// The exports every second-generation driver shares: the interface's data and
// accessors, the operations that behave alike in every brand, the
// configuration cache and the repetition of a failed operation.
#include <cstring>

#include "latin1.h"
#include "quadro2.hpp"
#include "yv_boundary.hpp"

extern "C" {
// Static storage starts this array at all zero bytes. Callers get its address through
// ECFIF_aponta_retornado, so one answer overwrites the one before: copy out what must survive the
// next operation.
char ECFIF_retornado[QUADRO2_TAM_RETORNADO];
int32_t ECFIF_tam_retorno = 0;
// One less than the array, so an answer of the full permitted length still leaves the last byte
// free. The variable is exported and can be written, but raising it does not make the array
// larger.
int32_t ECFIF_maxtam_resposta = QUADRO2_TAM_RETORNADO - 1;
int32_t ECFIF_tam_resposta_ecf = 0;
int32_t ECFIF_ultimo_comando = 0;
}

namespace {

using namespace quadro2;

// The values of `tipo` that identifica_consumidor accepts; 0 clears the three consumer fields
// together.
constexpr int kTipoZeraCliente = 0, kTipoCpf = 1, kTipoNome = 2, kTipoEndereco = 3;
// Must stay equal to the case in repete() that calls inicio_venda(), or a failed sale start would
// repeat another operation.
constexpr int kRepeteInicioVenda = 23;
constexpr int kNaoSuportado = ECFIF_NAO_SUPORTADO;

// Bytes of ECFIF_cfg that a failed configuration read leaves set.
constexpr int kCfgFirmware = 2, kCfgColunas = 5, kCfgByte6 = 6, kCfgByte7 = 7, kCfgSeparador = 8;

// A text the brand receives as null when it is empty.
const char* ou_nulo(const char* t) { return t[0] != '\0' ? t : nullptr; }

// Takes the consumer from the block, not from arguments, so a repetition through code 23 finds the
// same fields again. Where the brand repeats sale starts, the old code is cleared before the
// printer is asked, and termina gets 23; otherwise it gets 0 and the earlier code is not cleared
// here.
int inicio_venda() {
  loga(kLogEntrada, "inicio_venda()...");
  const Valores& v = valores();
  if (v.inicio_venda_repete) ecfaux_codigo_repete = 0;
  const Bloco& b = v.bloco;
  int r = marca().inicia_cf(ou_nulo(texto_do_bloco(b.cliente_cpf_cnpj)), ou_nulo(texto_do_bloco(b.cliente_nome)),
                            ou_nulo(texto_do_bloco(b.cliente_endereco)));
  return termina("inicio_venda", r, v.inicio_venda_repete ? kRepeteInicioVenda : 0);
}

int versao() {
  auto f = valores().operacoes.versao;
  return f != nullptr ? f() : ECFIF_NAO_SUPORTADO;
}

// Runs an operation of the repetition table when the driver has it.
template <typename F, typename... A>
int se_houver(F f, A... args) {
  // An operation the driver lacks counts as 0 here, the same result as having nothing to repeat,
  // whereas versao() answers ECFIF_NAO_SUPORTADO for a null pointer.
  return f != nullptr ? f(args...) : 0;
}

// Runs again the operation named by ecfaux_codigo_repete, with arguments taken from the block
// because the caller passes none. With code 8, rep_posicao 3 and rep_valor "1,00", it calls
// desc_item_pos(3, "1,00").
int repete() {
  const Operacoes& o = valores().operacoes;
  const Bloco& b = valores().bloco;
  // Position, value and index have one slot each, shared by several cases (`valor` serves 8 to 11
  // and 29), so only the arguments stored last can be repeated.
  int posicao = le_int_do_bloco(b.rep_posicao);
  const char* valor = texto_do_bloco(b.rep_valor);
  int indice_cnf = le_int_do_bloco(b.rep_indice_cnf);
  const auto& ai = b.args_item;
  const auto& ap = b.args_pagamento;
  // The case numbers are a contract with the code that sets ecfaux_codigo_repete: renumbering one
  // means changing its setter too. Cases 14 and 30 go straight to the brand and 23 to the function
  // above; the others first check that the table has the operation.
  switch (ecfaux_codigo_repete) {
    case 1: return se_houver(o.abre);
    case 2: return se_houver(o.abre_com_relat);
    case 3: return se_houver(o.c85_abrir_relatorio, le_int_do_bloco(b.rep_tipo_relatorio));
    case 4: return se_houver(o.abre_gaveta);
    case 5: return se_houver(o.canc_anterior);
    case 6: return se_houver(o.canc_cupom);
    case 7: return se_houver(o.canc_it_posic, posicao);
    case 8: return se_houver(o.desc_item_pos, posicao, valor);
    case 9: return se_houver(o.acresc_item_pos, posicao, valor);
    case 10: return se_houver(o.desconto_subtot, valor);
    case 11: return se_houver(o.acresc_subtot, valor);
    case 12: return se_houver(o.cnf_vinculado);
    case 13: return se_houver(o.copia_de_cnf_vinculado);
    case 14: return marca().cnfcd_segunda_via();
    case 15: return se_houver(o.fim_cnf);
    case 16: return se_houver(o.fim_cnf_vinc);
    case 17: return se_houver(o.fim_relat);
    case 18: return se_houver(o.fim_venda);
    case 19:
      return se_houver(o.forma_de_pagamento, static_cast<int>(le_int_do_bloco(ap.indice)), texto_do_bloco(ap.valor),
                       texto_do_bloco(ap.texto1), texto_do_bloco(ap.texto2));
    case 20: return se_houver(o.guarda_subtotal, static_cast<const char*>(nullptr));
    case 21: return se_houver(o.imprime_total, static_cast<const char*>(nullptr));
    case 22: return se_houver(o.inicia_cnf, indice_cnf);
    case 23: return inicio_venda();
    case 24: return se_houver(o.le_fabricacao);
    case 25: return se_houver(o.le_relogio);
    case 26: return se_houver(o.leitura_x);
    case 27: return se_houver(o.leitura_x_com_relat);
    case 28: return se_houver(o.leitura_x_pela_serial);
    case 29: return se_houver(o.registra_em_cnf, indice_cnf, valor);
    case 30:
      return marca().registra_item(texto_do_bloco(ai.codigo), texto_do_bloco(ai.descricao),
                                   texto_do_bloco(ai.quantidade), texto_do_bloco(ai.unidade),
                                   texto_do_bloco(ai.preco), texto_do_bloco(ai.aliquota));
    case 31: return se_houver(o.reducao_z);
    case 32: return se_houver(o.reducao_z_com_relat);
    case 33: return se_houver(o.versao);
    default: return 0;
  }
}

// Byte 2 of ECFIF_cfg marks the cache as filled: while it is nonzero the printer is not asked. A
// failed read still returns its error, but leaves defaults that the caller can use.
int pega_configuracao() {
  auto* cfg = reinterpret_cast<unsigned char*>(&ECFIF_cfg);
  if (cfg[kCfgFirmware] != 0) return 0;
  loga(kLogEntrada, "pega_configuracao()...");
  auto ler = valores().operacoes.le_configuracao;
  int r = ler != nullptr ? ler(cfg) : ECFIF_NAO_SUPORTADO;
  if (r != 0) {
    // Clears whatever a failed reader wrote in part. Byte 2 becomes 0 as well, so the next call
    // tries the printer again instead of keeping the defaults.
    std::memset(cfg, 0, sizeof ECFIF_cfg);
    // Only one byte is kept, so the column count must not exceed 255, and colunas_ecf must point
    // to a value by now.
    cfg[kCfgColunas] = static_cast<unsigned char>(*valores().colunas_ecf);
    cfg[kCfgByte6] = 0;
    cfg[kCfgByte7] = 1;
    cfg[kCfgSeparador] = '-';
  }
  loga(kLogSaida, "pega_configuracao()=%d", r);
  return r;
}

// Stores consumer data for a later inicio_venda(); nothing is printed here. Type 0 ignores
// `texto`, and an unknown type changes no field.
void identifica_consumidor(int tipo, const char* texto) {
  loga(kLogEntrada, "identifica_consumidor(%d,%s).", tipo, texto_log(texto));
  const Bloco& b = valores().bloco;
  switch (tipo) {
    case kTipoZeraCliente:
      copia_para_bloco(b.cliente_cpf_cnpj, nullptr);
      copia_para_bloco(b.cliente_nome, nullptr);
      copia_para_bloco(b.cliente_endereco, nullptr);
      break;
    case kTipoCpf: copia_para_bloco(b.cliente_cpf_cnpj, texto); break;
    case kTipoNome: copia_para_bloco(b.cliente_nome, texto); break;
    case kTipoEndereco: copia_para_bloco(b.cliente_endereco, texto); break;
    default: break;
  }
  // Reached for every type, so the block is marked as changed even when no field was.
  ecfaux_marca_alterado();
}

// An operation these drivers do not offer (texto "" for none): 15, logged in
// the brand's manner.
int recusa(const char* nome, const char* texto) {
  // The setting alters only the log lines; the caller gets the same code either way.
  if (valores().loga_resultado_das_recusas) {
    loga(kLogEntrada, "%s(%s)...", nome, texto);
    loga(kLogSaida, "%s()=%d.", nome, ECFIF_NAO_SUPORTADO);
  } else {
    loga(kLogEntrada, "%s(%s)", nome, texto);
  }
  return ECFIF_NAO_SUPORTADO;
}

}  // namespace

extern "C" {

// These accessors give the address of the live variable, not a copy, so a write through one
// changes the driver's state.
char* ECFIF_aponta_retornado(void) { return ECFIF_retornado; }
int32_t* ECFIF_aponta_tam_retorno(void) { return &ECFIF_tam_retorno; }
int32_t* ECFIF_aponta_ultimo_comando(void) { return &ECFIF_ultimo_comando; }
int32_t* ECFIF_aponta_maxtam_resposta(void) { return &ECFIF_maxtam_resposta; }
int32_t* ECFIF_aponta_tam_resposta_ecf(void) { return &ECFIF_tam_resposta_ecf; }
// The address of the pointer itself, so a caller that keeps it sees the buffer even after the
// pointer is changed.
char** ECFIF_aponta_buffer_protocolo(void) { return &ECFIF_buffer_protocolo; }
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void) { return &ECFIF_nvmem; }

const char* ECFIF_versao_da_biblioteca(void) { return ECFIF_texto_id_versao; }

int ECFIF_envelope_suportado(void) { return 0; }

void ECFIF_libera_memoria(void) {}

int ECFIF_ajusta_carac(int c) { return Y8859_filtra_carac(c); }

int ECFIF_final_nao_icms(void) {
  return yv::guard(kNaoSuportado, [] { return recusa("final_nao_icms", ""); });
}

int ECFIF_canc_desconto(const char* texto) {
  return yv::guard(kNaoSuportado, [&] { return recusa("canc_desconto", texto_log(texto)); });
}

int ECFIF_cancela(const char* texto) {
  return yv::guard(kNaoSuportado, [&] { return recusa("cancela", texto_log(texto)); });
}

// Unlike the refusals above, this answers 0: the text is logged and nothing is sent.
int ECFIF_troco(const char* texto) {
  loga(kLogEntrada, "troco(%s)", texto_log(texto));
  return 0;
}

int ECFIF_suporta_id_consumidor(void) {
  loga(kLogEntrada, "suporta_id_consumidor()=1.");
  return 1;
}

// The result is 0 even for an unknown type, so it does not tell the caller that something was
// stored.
int ECFIF_identifica_consumidor(int tipo, const char* texto) {
  yv::guard_void([&] { identifica_consumidor(tipo, texto); });
  return 0;
}

// A null text is stored as an empty line.
int ECFIF_publicit(int k, const char* texto) {
  loga(kLogBruto, "publicit(%d,%s)", k, texto_log(texto));
  yv::guard_void([&] { ecfaux_guarda_linha(linhas_publicit(), kLinhasPublicit, k, texto != nullptr ? texto : ""); });
  return 0;
}

int ECFIF_inicio_venda(void) { return yv::guard(kNaoSuportado, inicio_venda); }

// The text goes only to the log; the consumer of the sale comes from the block.
int ECFIF_inic_venda_txt(const char* texto) {
  loga(kLogEntrada, "inic_venda_txt(%s)...", texto_log(texto));
  int r = ECFIF_inicio_venda();
  loga(kLogSaida, "inic_venda_txt()=%d.", r);
  return r;
}

int ECFIF_apenas_versao(void) {
  loga(kLogEntrada, "apenas_versao()...");
  // Cleared first, so that after a success no older operation is left to repeat; only a nonzero
  // result sets 33, the version case of repete().
  ecfaux_codigo_repete = 0;
  int r = yv::guard(kNaoSuportado, versao);
  loga(kLogSaida, "apenas_versao()=%d.", r);
  if (r != 0) ecfaux_codigo_repete = 33;
  return r;
}

int ECFIF_le_info(char* buffer, int item) {
  auto f = valores().operacoes.le_info_modo;
  return f != nullptr ? f(buffer, item, 1) : ECFIF_NAO_SUPORTADO;
}

int ECFIF_pega_configuracao(void) { return yv::guard(kNaoSuportado, pega_configuracao); }

// Does not clear the repetition code itself; that is left to the operation it runs.
int ECFIF_repete(void) { return yv::guard(kNaoSuportado, repete); }

}  // extern "C"

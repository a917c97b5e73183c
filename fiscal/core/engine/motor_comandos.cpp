// The top floor of the command path: the guarded executor, the state load, the dispatcher with its table and the pending-documents check.
#include "motor_comandos.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "motor_impressao.h"
#include "motor_mf.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_programacao.h"
#include "motor_relogio.h"
#include "yv_text.hpp"

namespace {

// Returned by the pre-handler checks of a table row.
int verificacao(char letra) {
  switch (letra) {
    case 'C':
      return motor_verifica_condicoes();
    case 'R':
      return motor_pronto() ? MOTOR_OK : MOTOR_NAO_PRONTO;
    case 'Z':
      return motor_precisa_reducao_z() ? MOTOR_REDUCAO_Z_PENDENTE : MOTOR_OK;
    case 'I':
      return motor_em_intervencao() ? MOTOR_EM_INTERVENCAO : MOTOR_OK;
    case 'S':
      return (motor_mt.flags & MOTOR_FLAG_MF_NAO_NUMERADA) ? MOTOR_MF_NAO_NUMERADA : MOTOR_OK;
    default:
      return MOTOR_OK;
  }
}

}  // namespace

// clang-format off
motor_comando motor_tabela_comandos[MOTOR_COMANDOS] = {
  /* 0x30 */ {motor_cmd_versao, "", false},
  /* 0x31 */ {motor_cmd_abre_dia, "CRI", true},
  /* 0x32 */ {motor_cmd_inicializa, "", true},
  /* 0x33 */ {motor_cmd_leitura_x, "C", true},
  /* 0x34 */ {motor_cmd_reducao_z, "CIR", true},
  /* 0x35 */ {motor_cmd_verifica, "CRZI", false},
  /* 0x36 */ {motor_cmd_cabecalho, "C", false},
  /* 0x37 */ {motor_cmd_inicia_cnf, "CRZI", true},
  /* 0x38 */ {motor_cmd_inicia_venda, "CRZI", true},
  /* 0x39 */ {motor_cmd_fecha_documento, "C", true},
  /* 0x3A */ {motor_cmd_cancela_cupom, "C", true},
  /* 0x3B */ {motor_cmd_registra_item, "CRI", true},
  /* 0x3C */ {motor_cmd_desconta, "C", true},
  /* 0x3D */ {motor_cmd_nao_suportado, "", true},
  /* 0x3E */ {motor_cmd_pega_base_memoria, "", true},
  /* 0x3F */ {motor_cmd_inicia_cnf_vinculado, "CI", true},
  /* 0x40 */ {motor_cmd_cancela_anterior, "CR", true},
  /* 0x41 */ {motor_cmd_consiste_linha, "", false},
  /* 0x42 */ {motor_cmd_pode_cancelar_anterior, "R", false},
  /* 0x43 */ {motor_cmd_nao_suportado, "", true},
  /* 0x44 */ {motor_cmd_formata_mf, "", true},
  /* 0x45 */ {motor_cmd_numera_mf, "", true},
  /* 0x46 */ {motor_cmd_grava_contribuinte, "", true},
  /* 0x47 */ {motor_cmd_mf_le_por_data, "SC", true},
  /* 0x48 */ {motor_cmd_mf_le_por_reducoes, "SC", true},
  /* 0x49 */ {motor_cmd_nao_suportado, "", true},
  /* 0x4A */ {motor_cmd_imprime_contribuinte, "", false},
  /* 0x4B */ {motor_cmd_mf_dia_livre, "", false},
  /* 0x4C */ {motor_cmd_zera_mt, "", true},
  /* 0x4D */ {motor_cmd_nao_suportado, "", true},
  /* 0x4E */ {motor_cmd_conta_linha, "", true},
  /* 0x4F */ {motor_cmd_imprime_total, "C", true},
  /* 0x50 */ {motor_cmd_le_memoria, "", false},
  /* 0x51 */ {motor_cmd_le_configuracao, "", false},
  /* 0x52 */ {motor_cmd_le_relogio, "", false},
  /* 0x53 */ {motor_cmd_le_sensores, "", false},
  /* 0x54 */ {motor_cmd_abre_gaveta, "", false},
  /* 0x55 */ {motor_cmd_espaceja, "", false},
  /* 0x56 */ {motor_cmd_recarrega_contribuinte, "", true},
  /* 0x57 */ {motor_cmd_programa_nome, "", true},
  /* 0x58 */ {motor_cmd_le_contribuinte, "S", false},
  /* 0x59 */ {motor_cmd_le_evento_mf, "S", false},
  /* 0x5A */ {motor_cmd_programa_aliquota, "", true},
  /* 0x5B */ {motor_cmd_linha_marcacao, "", true},
  /* 0x5C */ {motor_cmd_horario_verao, "", true},
  /* 0x5D */ {motor_cmd_pode_descontar_item, "C", false},
  /* 0x5E */ {motor_cmd_desconta_subtotal, "C", true},
  /* 0x5F */ {motor_cmd_grava_memoria, "", true},
  /* 0x60 */ {motor_cmd_nao_suportado, "", true},   // loose slip set-up
  /* 0x61 */ {motor_cmd_nao_suportado, "", true},   // loose slip text
  /* 0x62 */ {motor_cmd_nao_suportado, "", true},   // loose slip print
  /* 0x63 */ {motor_cmd_acerta_relogio, "", true},
  /* 0x64 */ {motor_cmd_cancela_item, "C", true},
  /* 0x65 */ {motor_cmd_le_item, "C", false},
  /* 0x66 */ {motor_cmd_acresce_subtotal, "C", true},
  /* 0x67 */ {motor_cmd_descritivo, "CRI", true},
  /* 0x68 */ {motor_cmd_guarda_subtotal, "C", true},
  /* 0x69 */ {motor_cmd_pagamento, "CI", true},
  /* 0x6A */ {motor_cmd_troco, "CI", true},
  /* 0x6B */ {motor_cmd_imprime_cheque, "", false},
  /* 0x6C */ {motor_cmd_nao_suportado, "", false},  // reserved
  /* 0x6D */ {motor_cmd_nao_suportado, "", false},  // reserved
  /* 0x6E */ {motor_cmd_autentica, "", true},
  /* 0x6F */ {motor_cmd_publicidade, "C", true},
  /* 0x70 */ {motor_cmd_le_registro_16, "S", false},
  /* 0x71 */ {motor_cmd_mf_le_completa, "SC", true},
  /* 0x72 */ {motor_cmd_programa_cabecalho, "", true},
  /* 0x73 */ {motor_cmd_acresce_item, "C", true},
  /* 0x74 */ {motor_cmd_nao_suportado, "", true},
  /* 0x75 */ {motor_cmd_nao_suportado, "", true},
  /* 0x76 */ {motor_cmd_le_cmc7, "", false},
  /* 0x77 */ {motor_cmd_imprime_codigo_barras, "", false},
  /* 0x78 */ {motor_cmd_desconta_item, "C", true},
  /* 0x79 */ {motor_cmd_transfere_dados, "", false},
};
// clang-format on

namespace {

// The state directory being created: its commands run before its flag 9,
// which comes last.
const char* g_em_criacao = nullptr;

// Why the last load of a directory failed, as logged: a directory that
// cannot be used is said once in the log, not at every command.
std::string g_aviso_carga;

void avisa_carga(const char* dir, const std::string& motivo) {
  const std::string aviso = std::string("Diretorio de estado \"") + dir + "\": " + motivo;
  if (aviso == g_aviso_carga) return;
  g_aviso_carga = aviso;
  motor_papel.registra(aviso.c_str());
}

// Why a directory without flag 9 cannot be used.
std::string sem_iniciado(const char* dir) {
  struct stat st;
  const char* pasta = dir[0] != '\0' ? dir : ".";
  if (::stat(pasta, &st) != 0) return "nao foi possivel abrir o diretorio (" + std::string(std::strerror(errno)) + ")";
  if (!S_ISDIR(st.st_mode)) return "nao e um diretorio";
  return motor_arq_nome_texto(dir, MOTOR_ARQ_INICIADO) + " ausente: o diretorio nao foi criado por inteiro (fpsetup o cria)";
}

}  // namespace

int motor_executa_guardado(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam) {
  return motor_papel.executa_guardado(dir, codigo, texto, resposta, tam);
}

void motor_criacao_em_curso(const char* dir) { g_em_criacao = dir; }

int motor_executa_guardado_base(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam) {
  unsigned char rascunho[MOTOR_TAM_RESPOSTA_MAXIMA];
  int tam_rascunho = 0;
  if (resposta == nullptr || tam == nullptr) {
    resposta = rascunho;
    tam = &tam_rascunho;
  }
  if (dir == nullptr) dir = "";
  const bool em_criacao = g_em_criacao != nullptr && std::strcmp(g_em_criacao, dir) == 0;
  if (!em_criacao) {
    // A flag 9 that could not be looked at is no directory left half made:
    // taken for one, the next fpsetup would make the memories anew.
    const int iniciado = motor_arq_presenca(dir, MOTOR_ARQ_INICIADO);
    if (iniciado != MOTOR_LIDO) {
      avisa_carga(dir, iniciado == MOTOR_ILEGIVEL ? "nao foi possivel ler " + motor_arq_nome_texto(dir, MOTOR_ARQ_INICIADO)
                                                 : sem_iniciado(dir));
      *tam = 0;
      return iniciado == MOTOR_ILEGIVEL ? MOTOR_MF_FALHA : MOTOR_INDISPONIVEL;
    }
  }
  if (!motor_carrega_estado(dir)) {
    *tam = 0;
    return motor_falha_carga();
  }
  return motor_grava_resultado(motor_executa_texto_ou_comando(codigo, texto, resposta, tam), tam);
}

int motor_falha_carga() { return motor_ctx.falha_carga != MOTOR_OK ? motor_ctx.falha_carga : MOTOR_INDISPONIVEL; }

int motor_grava_resultado(int r, int* tam) {
  if (motor_bcd_transbordou()) {
    // A total carried past its top digit: kept, it would read as another
    // amount. The command is refused and leaves nothing of its own.
    motor_bcd_limpa_transbordo();
    if (!motor_volta_ao_duravel()) motor_ctx.carregado = false;
    motor_ctx.alterado = false;
    if (tam != nullptr) *tam = 0;
    return MOTOR_FORA_DOS_LIMITES;
  }
  if (motor_grava_se_alterada() || r != MOTOR_OK) return r;
  // Done is answered only for a change on disk: the next restart or power
  // cut would lose it. The image goes back to the one the disk holds, so
  // that the counters stand as before and the command asked again once the
  // disk recovers is done once.
  if (motor_volta_ao_duravel()) motor_ctx.alterado = false;
  if (tam != nullptr) *tam = 0;
  return MOTOR_MF_FALHA;
}

int motor_grava_se_alterada() {
  if (!motor_ctx.alterado) return 1;
  if (motor_salva_mt() == 0) {
    motor_ctx.alterado = false;
    return 1;
  }
  // Only a pending mark cleared did not reach the disk: the command's own
  // change is there; the mark is written by the next write-back (a load
  // before it writes the event to the fiscal memory once more, the same).
  if (motor_mt_duravel_exceto_marca()) return 1;
  // Still due: a change a refused command made (an intervention seen) is
  // written by the next command.
  motor_papel.registra("Falha ao gravar a memoria de trabalho (arquivo 8)");
  return 0;
}

int motor_carrega_estado(const char* dir) {
  if (dir == nullptr) dir = "";
  if (std::strncmp(dir, motor_ctx.diretorio_carregado, MOTOR_MAX_DIRETORIO) != 0) {
    motor_ctx.carregado = false;
    yv::copy_text(motor_ctx.diretorio_carregado, sizeof motor_ctx.diretorio_carregado, dir);
  }
  if (motor_ctx.carregado) return 1;
  // The load is one look at the folder, as a command is: the fiscal memory
  // read whole here is what each of its steps reads, without looking at the
  // file again (a look that failed half-way would show a counter of 0).
  struct Olhar {
    const bool meu = motor_arq_comando_atual() == 0;
    Olhar() {
      if (meu) motor_arq_em_comando(1);
    }
    ~Olhar() {
      if (meu) motor_arq_em_comando(0);
    }
  } olhar;
  const char* d = motor_ctx.diretorio_carregado;
  // Every state file is read before anything is written, and a file that
  // could not be read (an I/O error, not a torn or missing one) stops the
  // load with 10, writing nothing: the printer never starts on less than
  // its disk holds, nor writes an older state over what it could not read.
  // The next command loads again.
  // A folder that does not load is not held by the load either: fpsetup may
  // mend it while the POS waits (a folder held before, by the set-up that
  // runs this load, stays held).
  bool ja_dono = false;
  const auto falha = [&](int codigo, const std::string& motivo) {
    if (!ja_dono) motor_arq_solta_pasta();
    motor_ctx.falha_carga = codigo;
    avisa_carga(d, motivo);
    return 0;
  };
  // The folder is this process's before anything of it is read: one that
  // another process holds is not loaded at all, and every command answers
  // 39 until that process has gone (each tries the lock again).
  const int dono = motor_arq_toma_pasta(d, &ja_dono);
  if (dono != MOTOR_OK) {
    const bool ocupada = errno == EWOULDBLOCK;
    const std::string erro = std::strerror(errno);
    const std::string trava = motor_arq_nome_texto(d, MOTOR_ARQ_DONO);
    if (ocupada)
      return falha(MOTOR_INDISPONIVEL,
                   "em uso por outro processo (" + trava + " travado); os comandos respondem 39 ate que ele termine");
    if (dono == MOTOR_INDISPONIVEL) return falha(MOTOR_INDISPONIVEL, "nao foi possivel abrir o diretorio (" + erro + ")");
    return falha(MOTOR_MF_FALHA, "nao foi possivel travar " + trava + " (" + erro + ")");
  }
  const int identidade = motor_le_identidade_verificada(d);
  if (identidade == MOTOR_ILEGIVEL) return falha(MOTOR_MF_FALHA, "nao foi possivel ler " MOTOR_ARQ_IDENTIDADE);
  if (identidade != MOTOR_LIDO)
    return falha(MOTOR_INDISPONIVEL, "sem identidade (" MOTOR_ARQ_IDENTIDADE " sem ECF= e FABRICACAO=)");
  bool avisou = false;
  switch (motor_mf_carrega()) {
    case MOTOR_MF_ILEGIVEL:
      return falha(MOTOR_MF_FALHA, "nao foi possivel ler a memoria fiscal " + motor_arq_nome_texto(d, MOTOR_ARQ_MF));
    case MOTOR_MF_TAMANHO:
      return falha(MOTOR_INDISPONIVEL, "a memoria fiscal " + motor_arq_nome_texto(d, MOTOR_ARQ_MF) + " nao tem 524288 bytes");
    case MOTOR_MF_AUSENTE:
      // Not refused (every fiscal-memory access then fails), but said.
      avisa_carga(d, "memoria fiscal " + motor_arq_nome_texto(d, MOTOR_ARQ_MF) + " ausente");
      avisou = true;
      break;
    default:
      break;
  }
  // Without file 8 or a slot the image stays as it was.
  if (motor_le_mt(d) == MOTOR_MT_ILEGIVEL)
    return falha(MOTOR_MF_FALHA, "nao foi possivel ler a memoria de trabalho (" + motor_arq_nome_texto(d, MOTOR_ARQ_MT) + ", " +
                                     motor_arq_nome_texto(d, MOTOR_ARQ_MT_SLOTS) + ")");
  motor_ctx.mt_presente = true;
  // A Z or restart the working memory took and the fiscal memory did not
  // finish (the process died in its writes, or a write failed) is finished
  // now, before anything reads the counters into the working memory; the
  // mark it clears goes to disk with the next command. Unfinished, the load
  // stops there: the counters read from the fiscal memory would undo it.
  if (motor_mf_conclui_evento() == MOTOR_MF_FALHA)
    return falha(MOTOR_MF_FALHA, "nao foi possivel completar a memoria fiscal " + motor_arq_nome_texto(d, MOTOR_ARQ_MF) +
                                     " com o que a memoria de trabalho guarda");
  motor_ctx.falha_carga = MOTOR_OK;
  if (!avisou) g_aviso_carga.clear();
  motor_aplica_identidade(&motor_id);
  motor_ctx.carregado = true;
  motor_conclui_pendencias(1);
  return 1;
}

int motor_executa_texto_ou_comando(int codigo, const char* texto, unsigned char* resposta, int* tam) {
  struct Comando {
    Comando() { motor_arq_em_comando(1); }
    ~Comando() { motor_arq_em_comando(0); }
  } comando;
  motor_responde(nullptr, 0);
  motor_bcd_limpa_transbordo();
  int r = MOTOR_NAO_SUPORTADO;
  if (texto == nullptr) texto = "";
  // The fiscal memory changed behind the engine and could not be read again
  // whole: nothing runs on it.
  switch (motor_mf_confere_imagem()) {
    case MOTOR_MF_ILEGIVEL:
      *tam = 0;
      return MOTOR_MF_FALHA;
    case MOTOR_MF_TAMANHO:
      motor_ctx.carregado = false;
      *tam = 0;
      return MOTOR_INDISPONIVEL;
    default:
      break;
  }
  if (motor_mf_evento_pendente() && motor_mf_conclui_evento() != MOTOR_OK) {
    // Nothing runs while the fiscal memory lacks part of a Z or restart the
    // working memory holds: the next command tries again.
    *tam = 0;
    return MOTOR_MF_FALHA;
  }
  // Whether intervention and summer time are on is known for the whole
  // command, or it does not run.
  if (!motor_arq_le_sinalizadores(motor_ctx.diretorio_carregado)) {
    *tam = 0;
    return MOTOR_MF_FALHA;
  }
  motor_conclui_pendencias(0);
  if (codigo >= 0x30) {
    r = motor_despacha_comando(codigo - 0x30, texto);
    if (r == MOTOR_OK && motor_comando_altera_mt(codigo)) motor_ctx.alterado = true;
  } else if (codigo == 0x21 || codigo == 0x22) {
    r = motor_papel.texto_livre(codigo, texto);
  }
  int n = motor_ctx.tam_resposta;
  int limite = motor_papel.tam_resposta;
  if (limite < 0 || limite > MOTOR_TAM_RESPOSTA_MAXIMA) limite = MOTOR_TAM_RESPOSTA_MAXIMA;
  if (n > limite) n = limite;
  if (n > 0) std::memcpy(resposta, motor_ctx.resposta, static_cast<size_t>(n));
  *tam = n;
  return r;
}

int motor_despacha_comando(int indice, const char* texto) {
  motor_responde(nullptr, 0);
  if (indice < 0 || indice >= MOTOR_COMANDOS) return MOTOR_NAO_SUPORTADO;
  motor_ctx.cursor = texto != nullptr ? texto : "";
  // A system clock the engine clock cannot hold dates nothing: no
  // document, event or Z deadline is made on a wrapped date.
  if (!motor_relogio_legivel()) return MOTOR_NAO_PERMITIDO;
  motor_conta_reinicio();
  // A restart counted whose fiscal-memory writes failed: this command does
  // not run until they are done.
  if (motor_mf_evento_pendente()) return MOTOR_MF_FALHA;
  motor_confere_programacao();
  const motor_comando& c = motor_tabela_comandos[indice];
  for (const char* v = c.verificacoes; v != nullptr && *v != '\0'; ++v) {
    int r = verificacao(*v);
    if (r != MOTOR_OK) return r;
  }
  if (c.tratador == nullptr) return MOTOR_NAO_SUPORTADO;
  return static_cast<signed char>(c.tratador());
}

int motor_comando_altera_mt(int codigo) {
  int i = codigo - 0x30;
  return i >= 0 && i < MOTOR_COMANDOS && motor_tabela_comandos[i].altera_mt ? 1 : 0;
}

void motor_conclui_pendencias(int atualiza) {
  if (atualiza) motor_atualiza_marca_modelo();
  if (motor_mt.flags & (MOTOR_FLAG_MF_NAO_NUMERADA | MOTOR_FLAG_PROGRAMACAO_INVALIDA)) return;
  int e = motor_mt.estado;
  bool fecha = false;
  if (e == MOTOR_EST_VINCULADO)
    fecha = motor_porta_atual().fecha_vinculado_agora() != 0;
  else if (e >= MOTOR_EST_RELATORIO && e <= MOTOR_EST_CANCELAMENTO)
    fecha = motor_porta_atual().fecha_relatorio_agora() != 0;
  if (fecha) (void)motor_cmd_fecha_documento();
}

int motor_texto_livre_base(int codigo, const char* texto) {
  int r = motor_despacha_comando(0x4E - 0x30, texto);
  motor_responde(nullptr, 0);
  if (r != MOTOR_OK) return r;
  int max = motor_porta_atual().colunas();
  if (codigo == 0x22) max = max / 2 < 30 ? max / 2 : 30;
  if (max > 60) max = 60;
  if (max < 0) max = 0;
  char linha[64];
  int n = static_cast<int>(yv::bounded_len(texto, static_cast<size_t>(max)));
  std::memcpy(linha, texto, static_cast<size_t>(n));
  linha[n] = '\n';
  linha[n + 1] = '\0';
  (void)motor_porta_atual().imprime_linha(linha, codigo == 0x22 ? 1 : 0);
  return r;
}

// The engine as the emulator libraries run it: the command handlers and role bodies their generations change, and the installation of a profile.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "emul_perfil.hpp"
#include "iyrcb.h"
#include "motor.h"
#include "motor_documento.h"
#include "yv_file.hpp"

namespace emul {

namespace {

static_assert(IYRCB_MAX_RESPOSTA == MOTOR_TAM_RESPOSTA_MAXIMA);

const perfil* g_perfil = nullptr;
motor_porta* g_adaptador = nullptr;
camada* g_jornal = nullptr;

// Information texts answer at most 79 characters and their NUL.
constexpr int kMaxInfo = 79;
constexpr int kGuardaTransferencia = MOTOR_TAM_TRANSFERENCIA - 1;

const perfil& atual() { return *g_perfil; }

// ---- Command handlers ----

int cmd_versao() {
  motor_porta& porta = motor_porta_atual();
  if (atual().chave_documento) porta.inicio_documento(0);
  int r = motor_cmd_versao();
  if (r != MOTOR_OK || motor_ctx.tam_resposta < MOTOR_TAM_VERSAO) return r;
  unsigned char* v = motor_ctx.resposta;
  const unsigned char guilhotina = porta.tem_guilhotina() ? 1 : 0;
  v[7] = atual().versao == forma_versao::perto ? guilhotina : static_cast<unsigned char>(guilhotina | 0x80);
  v[10] = 1 | 2;
  v[23] = 3 | 4;
  return MOTOR_OK;
}

// 0x50: the information queries "aaaaBnn"; every other read is the engine's.
int cmd_le_memoria() {
  const char* inicio = motor_ctx.cursor;
  const int a = motor_le_arg_4();
  if (a < 0 || *motor_ctx.cursor != 'B') {
    motor_ctx.cursor = inicio;
    return motor_cmd_le_memoria();
  }
  (void)motor_mf_situacao();
  ++motor_ctx.cursor;
  if (motor_le_arg_2() < 0) return MOTOR_ARGUMENTO_INVALIDO;
  motor_porta& porta = motor_porta_atual();
  char texto[kMaxInfo + 1] = {};
  switch (a) {
    case 100:
      std::snprintf(texto, sizeof texto, "%d", porta.numero_info());
      break;
    case 200:
      porta.texto_info(texto, sizeof texto);
      break;
    case 201:
      if (atual().consultas != forma_consultas::completas) return MOTOR_ARGUMENTO_INVALIDO;
      porta.texto_info_2(texto, sizeof texto);
      break;
    case 300:
      if (g_jornal == nullptr) return MOTOR_ARGUMENTO_INVALIDO;
      g_jornal->texto_jornal(texto, sizeof texto);
      break;
    default:
      return MOTOR_ARGUMENTO_INVALIDO;
  }
  texto[kMaxInfo] = '\0';
  motor_responde(texto, static_cast<int>(std::strlen(texto)) + 1);
  return MOTOR_OK;
}

// 0x79 9930: the buffer's first two characters switch journal and printing.
void controla_jornal(char* b) {
  b[kGuardaTransferencia] = '\0';
  if (b[0] == '\0') return;
  if (b[0] == '1') {
    if (g_jornal != nullptr) g_jornal->liga_impressao(b[1]);
  } else if (b[0] == 'Z') {
    if (b[1] == 'A' && g_jornal != nullptr) g_jornal->fecha_jornal();
  } else if (b[0] == '0') {
    if (g_jornal != nullptr) g_jornal->liga_jornal(b[1]);
  } else {
    std::memset(b, 0, MOTOR_TAM_TRANSFERENCIA);
  }
}

// 9998: "nnnn" then n characters of QR data, then the text that goes with it.
int qrcode_com_texto(const char* b) {
  motor_porta& porta = motor_porta_atual();
  if (b[0] == '\0') return porta.qrcode_texto(nullptr, nullptr) == MOTOR_NAO_SUPORTADO ? MOTOR_NAO_SUPORTADO : MOTOR_OK;
  const int tam = static_cast<int>(std::strlen(b));
  if (tam <= 4 || motor_texto_nao_numerico(b, 4)) return MOTOR_ARGUMENTO_INVALIDO;
  const int n = (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
  if (n < 1 || n > tam - 4) return MOTOR_ARGUMENTO_INVALIDO;
  const std::string dados(b + 4, static_cast<size_t>(n));
  return porta.qrcode_texto(dados.c_str(), b + 4 + n) == 1 ? MOTOR_OK : MOTOR_ARGUMENTO_INVALIDO;
}

int cmd_transfere_dados() {
  const int a = motor_le_arg_4();
  if (a < 0) return MOTOR_ARGUMENTO_INVALIDO;
  char* b = motor_transferencia();
  motor_porta& porta = motor_porta_atual();
  int r = MOTOR_OK;
  if (a == 9920) {
    if (b[0] != '\0') {
      if (b[0] == '#') b[0] = '\0';
      if (motor_define_arquivo_cabecalho(b) != 0) return MOTOR_ARGUMENTO_INVALIDO;
    }
    return MOTOR_OK;
  }
  if (a == 9921) {
    if (b[0] != '\0') (void)porta.logotipo();
    return MOTOR_OK;
  }
  if (a == 9930 && atual().transferencia_jornal) {
    controla_jornal(b);
    return MOTOR_OK;
  }
  if (a == 9999) {
    if (b[0] != '\0' && porta.qrcode(b) != 1) r = MOTOR_ARGUMENTO_INVALIDO;
  } else if (a == 9998) {
    r = qrcode_com_texto(b);
  } else if (a >= 9900) {
    const int impresso = porta.imprime_xml(a, b);
    if (impresso == 1)
      r = MOTOR_INDICE_INVALIDO;
    else if (impresso != 0)
      r = MOTOR_NAO_SUPORTADO;
  } else if (motor_transferencia_armazena(a, motor_ctx.cursor) != MOTOR_OK) {
    return MOTOR_ARGUMENTO_INVALIDO;
  }
  motor_atualiza_checksum();
  return r;
}

// 0x4F: nothing in a state without an open total; the total already printed
// (state 6) is not printed again.
int cmd_imprime_total() {
  const int e = motor_mt.estado;
  if (e == MOTOR_EST_VENDA || e == MOTOR_EST_CNF) return motor_cmd_imprime_total();
  if (e == MOTOR_EST_TOTALIZADO) return motor_conclui_total();
  return MOTOR_OK;
}

int cmd_guarda_subtotal() { return motor_mt.estado == MOTOR_EST_VENDA ? motor_cmd_guarda_subtotal() : MOTOR_OK; }

int cmd_pagamento() { return motor_mt.estado == MOTOR_EST_TOTALIZADO ? motor_cmd_pagamento() : MOTOR_OK; }

int cmd_troco() {
  if (motor_mt.estado != MOTOR_EST_PAGO) return MOTOR_OK;
  if (motor_ctx.cursor[0] != '!') return motor_cmd_troco();
  motor_papel.imprime_troco(1);
  motor_mt.estado = MOTOR_EST_TROCO;
  motor_atualiza_checksum();
  return MOTOR_OK;
}

int cmd_programa_nome() { return motor_programa_nome(0); }
int cmd_horario_verao() { return motor_horario_verao(0); }
int cmd_grava_memoria() { return motor_grava_memoria(0); }

// The checks that remain on the document commands.
struct letras {
  int codigo;
  const char* verificacoes;
};
constexpr letras kDocumentos[] = {
    {0x36, ""},   {0x37, "RZ"}, {0x38, "RZ"}, {0x39, ""}, {0x3A, ""}, {0x3B, "R"}, {0x3C, ""},
    {0x3F, ""},   {0x40, "R"},  {0x4F, ""},   {0x5D, ""}, {0x5E, ""}, {0x64, ""}, {0x65, ""},
    {0x66, ""},   {0x67, "RI"}, {0x68, ""},   {0x69, ""}, {0x6F, ""}, {0x73, ""}, {0x78, ""},
};

motor_comando& linha(int codigo) { return motor_tabela_comandos[codigo - 0x30]; }

// ---- A command the printer did not print ----

// The handlers the table held before the rows were wrapped.
motor_tratador g_tratadores[MOTOR_COMANDOS] = {};

// A command whose printing the printer refused answers 22, so that the POS
// never takes a document that is not on paper for one that is. What it did
// goes back to what the disk holds: not done, the counters as before, to be
// asked again once the printer answers. A command that made itself durable
// before it answers (the Z reduction) stays done, its report owed. A
// command that failed on its own account keeps its answer (a Z whose
// working memory could not be written is not done: 10), but for the 2 the
// barcode and QR code answer for a code their port did not print. The
// entry starts each command's record (motor_porta_inicia_comando) before
// the dispatcher's checks, which may already open the printer.
// The number parser's work fields live in the working memory: a command
// refused halfway through reading its argument would store that half
// reading with the next command that writes the memory.
struct trabalho {
  motor_valor valor;
  unsigned char numero;
  unsigned char contador[2];
  char digitos[sizeof motor_mt.digitos];
};

trabalho guarda_trabalho() {
  trabalho t{};
  std::memcpy(t.valor, motor_mt.valor_trabalho, sizeof t.valor);
  t.numero = motor_mt.numero_trabalho;
  std::memcpy(t.contador, motor_mt.contador_trabalho, sizeof t.contador);
  std::memcpy(t.digitos, motor_mt.digitos, sizeof t.digitos);
  return t;
}

void volta_trabalho(const trabalho& t) {
  std::memcpy(motor_mt.valor_trabalho, t.valor, sizeof t.valor);
  motor_mt.numero_trabalho = t.numero;
  std::memcpy(motor_mt.contador_trabalho, t.contador, sizeof t.contador);
  std::memcpy(motor_mt.digitos, t.digitos, sizeof t.digitos);
}

int executa_impresso(motor_tratador tratador) {
  const trabalho antes = guarda_trabalho();
  const int r = tratador != nullptr ? tratador() : MOTOR_NAO_SUPORTADO;
  if (r != MOTOR_OK) volta_trabalho(antes);
  if (motor_porta_falha() == 0) return r;
  motor_porta_atual().descarta_comando();
  if (r != MOTOR_OK && r != MOTOR_ARGUMENTO_INVALIDO) return r;
  if (r == MOTOR_OK) {
    (void)motor_volta_ao_duravel();
    motor_responde(nullptr, 0);
  }
  return MOTOR_PORTA_FALHOU;
}

template <size_t I>
int impresso() {
  return executa_impresso(g_tratadores[I]);
}

template <size_t... I>
constexpr std::array<motor_tratador, sizeof...(I)> envoltos(std::index_sequence<I...>) {
  return {impresso<I>...};
}

constexpr std::array<motor_tratador, MOTOR_COMANDOS> kImpressos = envoltos(std::make_index_sequence<MOTOR_COMANDOS>());

// Every row of the table through executa_impresso; a row already wrapped
// keeps the handler it wraps.
void envolve_tabela() {
  for (size_t i = 0; i < kImpressos.size(); ++i) {
    motor_tratador& t = motor_tabela_comandos[i].tratador;
    if (t == kImpressos[i]) continue;
    g_tratadores[i] = t;
    t = kImpressos[i];
  }
}

// ---- Role bodies ----

// Free text is printed by the adapter itself, below the journal (which
// records it as free text, not as a line), up to the adapter's columns.
int texto_livre(int codigo, const char* texto) {
  int r = motor_despacha_comando(0x4E - 0x30, texto);
  motor_responde(nullptr, 0);
  if (r != MOTOR_OK) return r;
  const int dupla = codigo == 0x22 ? 1 : 0;
  int max = g_adaptador->colunas();
  if (dupla) max /= 2;
  std::string l;
  for (const char* p = texto; *p != '\0' && *p != '\n' && static_cast<int>(l.size()) < max; ++p) l += *p;
  l += '\n';
  if (motor_porta_imprime(*g_adaptador, l.c_str(), dupla) == 0) return MOTOR_OK;
  g_adaptador->descarta_comando();
  return MOTOR_PORTA_FALHOU;
}

int trata_opcao(const char* token) { return motor_impressora_trata_argumento(token); }

void nomeia_pagamentos() {
  for (int f = 0; f < 20; ++f) {
    char* nome = reinterpret_cast<char*>(motor_mt.pagamentos[f]);
    if (motor_eh_nome_valido(nome)) continue;
    char fpg[8];
    std::snprintf(fpg, sizeof fpg, "FPG%02d", f + 1);
    motor_copia_texto_fixo(nome, fpg, static_cast<int>(sizeof motor_mt.pagamentos[f]));
  }
}

// The argument as received, a blank after the form number.
void linha_pagamento(char* l, int, int) { l[2] = ' '; }

void imprime_troco(int dupla) {
  if (!dupla || motor_mt.troco[0] != 0 || motor_mt.troco[1] != 0) {
    motor_imprime_troco_base(0);
    return;
  }
  motor_imprime_valor_duplo("TROCO", motor_mt.troco, 0);
}

int cnf_sem_negativo() { return 0; }

void corpo_leitura() {
  motor_imprime_movimento_leitura();
  const bool sem_cnf =
      yv::file_exists(EMUL_ARQ_SEM_CNF) || (atual().cnf_por_opcao && (opcoes_impressora() & 0x02) != 0);
  if (!sem_cnf) motor_imprime_cnf_leitura();
  motor_imprime_fim_leitura();
}

void imprime_cabecalho_titulo(const char* titulo) {
  if (opcoes_impressora() & 0x01)
    motor_imprime_titulo(titulo);
  else
    motor_imprime_cabecalho_titulo_base(titulo);
}

}  // namespace

void instala(const perfil& p, motor_porta& adaptador, camada* jornal) {
  g_perfil = &p;
  g_adaptador = &adaptador;
  g_jornal = p.porta_jornal ? jornal : nullptr;
  motor_instala_porta(g_jornal != nullptr ? static_cast<motor_porta*>(g_jornal) : &adaptador);

  motor_papel.tam_resposta = IYRCB_MAX_RESPOSTA;
  motor_papel.texto_livre = texto_livre;
  if (!p.opcoes_serial) motor_papel.trata_opcao = trata_opcao;
  if (p.seculo_90) motor_papel.ano_virada = 91;
  if (p.nomes_fpg) {
    motor_papel.nomeia_pagamentos = nomeia_pagamentos;
    motor_papel.linha_pagamento = linha_pagamento;
  }
  if (p.troco_colunas) motor_papel.imprime_troco = imprime_troco;
  if (p.cnf_negativo_sem_efeito) motor_papel.cnf_negativo = cnf_sem_negativo;
  if (p.corpo_xz_curto) motor_papel.corpo_leitura = corpo_leitura;
  if (p.titulo_por_opcao) motor_papel.imprime_cabecalho_titulo = imprime_cabecalho_titulo;

  linha(0x30).tratador = cmd_versao;
  if (p.consultas != forma_consultas::motor) linha(0x50).tratador = cmd_le_memoria;
  linha(0x79).tratador = cmd_transfere_dados;
  if (p.precondicoes_livres) {
    for (const letras& l : kDocumentos) linha(l.codigo).verificacoes = l.verificacoes;
    linha(0x4F).tratador = cmd_imprime_total;
    linha(0x68).tratador = cmd_guarda_subtotal;
    linha(0x69).tratador = cmd_pagamento;
  }
  if (p.troco_livre) {
    linha(0x6A).verificacoes = "";
    linha(0x6A).tratador = cmd_troco;
  }
  if (p.nome_verao_livres) {
    linha(0x57).tratador = cmd_programa_nome;
    linha(0x5C).tratador = cmd_horario_verao;
  }
  if (p.grava_memoria_livre) linha(0x5F).tratador = cmd_grava_memoria;
  envolve_tabela();
}

int camada::executa(int codigo, const char* texto, unsigned char* resposta, int* tam) {
  return motor_executa_texto_ou_comando(codigo, texto, resposta, tam);
}

const perfil* perfil_atual() { return g_perfil; }
motor_porta* adaptador_atual() { return g_adaptador; }

unsigned char opcoes_impressora() { return motor_mt.lacuna_1173[0]; }

}  // namespace emul

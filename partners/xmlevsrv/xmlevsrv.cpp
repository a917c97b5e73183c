// The XML event server: event records as XML files over two single-session file servers.
#include "xmlevsrv.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "argopt.h"
#include "recxml.h"
#include "yv_boundary.hpp"

// Runs two file servers behind one handle and turns the XML files they receive into fixed-size
// event records. Settings are passed to both servers, sends and status queries use the first, and
// XMLEVSRV_ha_evento polls the two in turn. A received file is parsed through kCampos, answered on
// the same server if it asks for that, and returned with the numbers XMLEVSRV_nome_ev later needs
// to rebuild its path. XMLEVSRV_cria must succeed first: servidor() is where the handle and index
// are checked, and it gives null without a state.
extern "C" __attribute__((visibility("default"))) const char XMLEVSRV_texto_id_versao[] = "XMLEVSRV 1.2.1";

struct XMLEVSRV_estado {
  FILESRV_ctrl servidor[2];  // a, then b
};

namespace {

// The record is packed: 2 + 2 + 20 + 32 + 1 + 2 + 2 + 2 = 63 bytes. Callers share this layout and
// kCampos addresses it by offset, so a changed field must stop the build.
static_assert(sizeof(XMLEVSRV_evento) == 63);
static_assert(offsetof(XMLEVSRV_evento, chave) == 4 && offsetof(XMLEVSRV_evento, mensagem) == 24 &&
              offsetof(XMLEVSRV_evento, servidor) == 56);

constexpr int kDeslocamentoB = 256;
// Server b's base must be a port too: past it, b would get none (or its old one).
constexpr int kMaiorBase = 65535 - kDeslocamentoB;
constexpr const char* kRaiz = "evento";

// One table serves both reading and writing, so the two directions cannot drift apart. The limits
// 19 and 31 leave room for the terminating zero in chave[20] and mensagem[32]. The fields from
// servidor onward are missing on purpose of the format: they describe the local reception and are
// not written to the XML.
const RECXML_CAMPO kCampos[] = {
    {"tipo", RECXML_T_INTEIRO, 0, offsetof(XMLEVSRV_evento, tipo), 2, 0},
    {"resultado", RECXML_T_INTEIRO, 0, offsetof(XMLEVSRV_evento, resultado), 2, 0},
    {"chave", RECXML_T_TEXTO, 0, offsetof(XMLEVSRV_evento, chave), 19, 0},
    {"mensagem", RECXML_T_TEXTO, 0, offsetof(XMLEVSRV_evento, mensagem), 31, 0},
};
constexpr int kLinhas = sizeof kCampos / sizeof kCampos[0];

// One flag for the whole process, shared by all handles.
bool g_versao_escrita = false;

// The version line goes first, and again after the channel was installed anew.
void versao_se_preciso() {
  // The installation is asked about first, so the short circuit cannot skip that call. The flag
  // covers a channel that was already installed when this library logs for the first time.
  if (FILESRV_log_instalou() == 1 || !g_versao_escrita) {
    g_versao_escrita = true;
    FILESRV_log_print("%s", XMLEVSRV_texto_id_versao);
  }
}

FILESRV_ctrl* servidor(XMLEVSRV_ctrl* h, int indice) {
  // The index may come from a caller's record, as in XMLEVSRV_nome_ev, so it is checked here: 2
  // gives null instead of an access past the array.
  if (h == nullptr || h->estado == nullptr || indice < 0 || indice > 1) return nullptr;
  return &h->estado->servidor[indice];
}

int grava(const char* caminho, const XMLEVSRV_evento& ev) {
  return RECXML_grava_arquivo(caminho, kCampos, kLinhas, 0, &ev, sizeof ev, nullptr, kRaiz,
                              static_cast<const char*>(nullptr));
}

// The received file of the event as a record; a file that is none is deleted.
bool converte(FILESRV_ctrl* s, const FILESRV_evento& fe, XMLEVSRV_evento* ev, uint8_t indice) {
  char nome[256];
  FILESRV_nome_ev(s, nome, &fe);
  // The caller's record may hold an earlier event; without this its texts would show through where
  // the file leaves an element out.
  std::memset(ev, 0, sizeof *ev);
  if (RECXML_le_arquivo(nome, kCampos, kLinhas, 0, ev, sizeof *ev, nullptr, kRaiz,
                        static_cast<const char*>(nullptr)) != RECXML_OK) {
    std::remove(nome);
    // A failed read may have filled some fields, so the caller gets zeros rather than half a
    // record.
    std::memset(ev, 0, sizeof *ev);
    return false;
  }
  if ((ev->tipo & 1u) != 0) {
    char tx[256];
    uint16_t numero = 0;
    FILESRV_gera_nome_arq_tx(s, tx, &numero);
    if (tx[0] != '\0') {
      // The reply is a copy, so the caller still sees the resultado received: a file with 7 is
      // answered with 0 and delivered with 7.
      XMLEVSRV_evento resposta = *ev;
      resposta.resultado = 0;
      // The peer learns nothing of a failed acknowledgement; the event still goes to the POS.
      if (grava(tx, resposta) == RECXML_OK) FILESRV_envia_arquivo(s, tx);
      // Runs after a failed write or send too, so no acknowledgement file stays in the folder. The
      // received file is kept for the caller.
      std::remove(tx);
    }
  }
  // Set only after the parse, which starts by clearing the whole record.
  ev->servidor = indice;
  ev->canal = fe.canal;
  ev->tamanho = fe.tamanho;
  ev->resultado_rx = fe.resultado;
  return true;
}

}  // namespace

extern "C" {

int XMLEVSRV_cria(XMLEVSRV_ctrl* h) {
  if (h == nullptr) return XMLEVSRV_SEM_MEMORIA;
  return yv::guard(XMLEVSRV_SEM_MEMORIA, [&] {
    // The old contents are overwritten unread, so a handle in use must go through XMLEVSRV_encerra
    // first. On failure estado stays null.
    h->estado = nullptr;
    h->tamanho = 0;
    XMLEVSRV_log_print("Criando servidor XML(%db)", static_cast<int>(sizeof(XMLEVSRV_estado)));
    auto* e = new (std::nothrow) XMLEVSRV_estado{};
    if (e == nullptr) return XMLEVSRV_SEM_MEMORIA;
    if (FILESRV_cria(&e->servidor[0], 0) != FILESRV_OK) {
      delete e;
      return XMLEVSRV_SEM_ESTADO;
    }
    if (FILESRV_cria(&e->servidor[1], 1) != FILESRV_OK) {
      // Server a already exists here and must be closed before its memory goes.
      FILESRV_encerra(&e->servidor[0]);
      delete e;
      return XMLEVSRV_SEM_ESTADO;
    }
    // The handle gets the state only once both servers exist, so no other call meets a half-built
    // pair.
    h->estado = e;
    h->tamanho = static_cast<int32_t>(sizeof *e);
    RECXML_inicia();
    return XMLEVSRV_OK;
  });
}

void XMLEVSRV_encerra(XMLEVSRV_ctrl* h) {
  yv::guard_void([&] {
    if (h != nullptr && h->estado != nullptr) {
      FILESRV_encerra(&h->estado->servidor[0]);
      FILESRV_encerra(&h->estado->servidor[1]);
      delete h->estado;
      // Cleared so that a second call does not delete the state again.
      h->estado = nullptr;
      h->tamanho = 0;
    }
    RECXML_termina();
  });
}

void XMLEVSRV_ativa(XMLEVSRV_ctrl* h) {
  for (int i = 0; i < 2; ++i) FILESRV_ativa(servidor(h, i));
}

void XMLEVSRV_desativa(XMLEVSRV_ctrl* h) {
  for (int i = 0; i < 2; ++i) FILESRV_desativa(servidor(h, i));
}

void XMLEVSRV_muda_diretorio(XMLEVSRV_ctrl* h, const char* diretorio) {
  for (int i = 0; i < 2; ++i) FILESRV_muda_diretorio(servidor(h, i), diretorio);
}

void XMLEVSRV_muda_relativo(XMLEVSRV_ctrl* h, int relativo) {
  for (int i = 0; i < 2; ++i) FILESRV_muda_relativo(servidor(h, i), relativo);
}

void XMLEVSRV_muda_porta_base(XMLEVSRV_ctrl* h, int porta) {
  // Refused for both: a alone would move, and b would stay or go elsewhere.
  if (porta < 0 || porta > kMaiorBase) return;
  FILESRV_muda_porta_base(servidor(h, 0), porta);
  // Base 5000 gives b 5256. Zero is passed on as zero, since adding the offset would turn it into
  // the real port 256.
  FILESRV_muda_porta_base(servidor(h, 1), porta != 0 ? porta + kDeslocamentoB : 0);
}

int XMLEVSRV_pega_porta_base(XMLEVSRV_ctrl* h) { return FILESRV_pega_porta_base(servidor(h, 0)); }
int XMLEVSRV_pega_porta_relativa(XMLEVSRV_ctrl* h) { return FILESRV_pega_porta_relativa(servidor(h, 0)); }
int XMLEVSRV_pega_numero_fixo(XMLEVSRV_ctrl* h) { return FILESRV_pega_numero_fixo(servidor(h, 0)); }

int XMLEVSRV_tratou_argumento(XMLEVSRV_ctrl* h, const char* opcao) {
  // Read before a takes it, so that a base b cannot follow leaves both as they were.
  uint16_t base_nova = 0;
  // For example, 65400 fits in 16 bits and a would accept it, but b would need 65656.
  if (ARGOPT_pegou_binario(&base_nova, 2, opcao, "SERVIDOR.PORTA=", ARGOPT_MAIUSCULAS) == 1 &&
      base_nova > kMaiorBase) {
    return 0;
  }
  // Server a alone decides whether the option is taken; b's own answer is not looked at.
  if (FILESRV_tratou_argumento(servidor(h, 0), opcao) == 0) return 0;
  FILESRV_tratou_argumento(servidor(h, 1), opcao);
  const int base = FILESRV_pega_porta_base(servidor(h, 0));
  // With "SERVIDOR.PORTA=5000" b has just been given 5000 as well, so it must be moved to 5256
  // afterwards.
  if (base != 0) FILESRV_muda_porta_base(servidor(h, 1), base + kDeslocamentoB);
  return 1;
}

void XMLEVSRV_programa_escalador(XMLEVSRV_ctrl* h, FILESRV_escalador escalador) {
  for (int i = 0; i < 2; ++i) FILESRV_programa_escalador(servidor(h, i), escalador);
}

int XMLEVSRV_disponivel(XMLEVSRV_ctrl* h) { return FILESRV_disponivel(servidor(h, 0)); }

int XMLEVSRV_envia_arquivo(XMLEVSRV_ctrl* h, const char* caminho) {
  if (servidor(h, 0) == nullptr) return XMLEVSRV_SEM_ESTADO;
  return FILESRV_envia_arquivo(servidor(h, 0), caminho);
}

int XMLEVSRV_ha_evento(XMLEVSRV_ctrl* h, XMLEVSRV_evento* ev) {
  if (servidor(h, 0) == nullptr || ev == nullptr) return 0;
  return yv::guard(0, [&] {
    for (uint8_t i = 0; i < 2; ++i) {
      FILESRV_evento fe{};
      // Each server is asked at most once per call, and a file that converte rejects lets the loop
      // go on to b. A 0 can therefore mean that only rejected files were taken, with more still
      // waiting: callers keep polling.
      if (FILESRV_ha_evento(servidor(h, i), &fe) == 1 && converte(servidor(h, i), fe, ev, i)) return 1;
    }
    return 0;
  });
}

int XMLEVSRV_prepara_cab_evento(XMLEVSRV_ctrl* h, char* caminho, const XMLEVSRV_evento* ev) {
  if (servidor(h, 0) == nullptr) return XMLEVSRV_SEM_ESTADO;
  if (caminho == nullptr || ev == nullptr) return XMLEVSRV_FALHA_GRAVACAO;
  return yv::guard(XMLEVSRV_FALHA_GRAVACAO, [&] {
    uint16_t numero = 0;
    FILESRV_gera_nome_arq_tx(servidor(h, 0), caminho, &numero);
    // On a failed write caminho keeps the generated name, which lets the caller remove what may be
    // left of the file.
    if (caminho[0] == '\0' || grava(caminho, *ev) != RECXML_OK) return XMLEVSRV_FALHA_GRAVACAO;
    return XMLEVSRV_OK;
  });
}

int XMLEVSRV_envia_evento_simples(XMLEVSRV_ctrl* h, const XMLEVSRV_evento* ev) {
  // Starts empty because the preparation can return before it sets a name; the removal below
  // relies on that.
  char caminho[256] = {};
  int r = XMLEVSRV_prepara_cab_evento(h, caminho, ev);
  if (r == XMLEVSRV_OK) r = XMLEVSRV_envia_arquivo(h, caminho);
  if (caminho[0] != '\0') std::remove(caminho);
  return r;
}

char* XMLEVSRV_nome_ev(XMLEVSRV_ctrl* h, char* nome, const XMLEVSRV_evento* ev) {
  if (nome == nullptr) return nome;
  nome[0] = '\0';
  if (ev == nullptr || servidor(h, ev->servidor) == nullptr) return nome;
  // The path is rebuilt from the reception fields, so they must be unchanged since
  // XMLEVSRV_ha_evento. With servidor 1 and canal 0 the file is SRVR0000.001.
  FILESRV_evento fe{ev->canal, ev->tamanho, ev->resultado_rx};
  return FILESRV_nome_ev(servidor(h, ev->servidor), nome, &fe);
}

char* XMLEVSRV_nome_arq_rx(XMLEVSRV_ctrl* h, char* nome, int numero, int indice) {
  // Emptied first, so a null server returns an empty name and not the buffer's old text.
  if (nome != nullptr) nome[0] = '\0';
  return servidor(h, indice) == nullptr ? nome : FILESRV_nome_arq_rx(servidor(h, indice), nome, numero);
}

char* XMLEVSRV_nome_arq_tx(XMLEVSRV_ctrl* h, char* nome, int numero, int indice) {
  if (nome != nullptr) nome[0] = '\0';
  return servidor(h, indice) == nullptr ? nome : FILESRV_nome_arq_tx(servidor(h, indice), nome, numero);
}

char* XMLEVSRV_gera_nome_arq_tx(XMLEVSRV_ctrl* h, char* nome, uint16_t* numero, int indice) {
  if (nome != nullptr) nome[0] = '\0';
  if (h == nullptr || h->estado == nullptr) {
    // Without a state no number is generated, and the caller must not go on with an old one.
    if (numero != nullptr) *numero = 0;
    return nome;
  }
  return servidor(h, indice) == nullptr ? nome : FILESRV_gera_nome_arq_tx(servidor(h, indice), nome, numero);
}

const char* XMLEVSRV_node_root(void) { return kRaiz; }
const char* XMLEVSRV_node_dados(void) { return "dados"; }

int XMLEVSRV_log_pega_opcoes(XMLEVSRV_ctrl* h) { return FILESRV_log_pega_opcoes(servidor(h, 0)); }

void XMLEVSRV_log_muda_opcoes(XMLEVSRV_ctrl* h, int opcoes) {
  FILESRV_log_muda_opcoes(servidor(h, 0), "XML_a", opcoes);
  FILESRV_log_muda_opcoes(servidor(h, 1), "XML_b", opcoes);
}

void XMLEVSRV_log_print(const char* formato, ...) {
  versao_se_preciso();
  va_list args;
  va_start(args, formato);
  FILESRV_log_p_vprint(formato, args);
  va_end(args);
}

void XMLEVSRV_log_buf_print(const char* texto, int max, const char* formato, ...) {
  versao_se_preciso();
  // The file server's front-end takes no argument list: formatted here, at its length.
  char linha[139];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(linha, sizeof linha, formato != nullptr ? formato : "", args);
  va_end(args);
  // Passed through "%s" because the formatted text may itself contain percent signs.
  FILESRV_log_buf_print(texto, max, "%s", linha);
}

void XMLEVSRV_log_dump(const char* rotulo, const char* titulo, const void* dados, int tamanho) {
  versao_se_preciso();
  FILESRV_log_dump(rotulo, titulo, dados, tamanho);
}

void XMLEVSRV_log_string(const char* rotulo, const char* rotulo2, const char* texto, int max) {
  versao_se_preciso();
  FILESRV_log_string(rotulo, rotulo2, texto, max);
}

void XMLEVSRV_log_zipa(YZIP_holder* sessao) {
  versao_se_preciso();
  FILESRV_log_zipa(sessao);
}

const char* XMLEVSRV_versao_da_biblioteca(void) { return XMLEVSRV_texto_id_versao; }

}  // extern "C"

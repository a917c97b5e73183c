// The PIN-pad and card calls: card and password reads, messages, yes or no, barcode fields, data collection and the secure password capture through the security extension.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "clisitef.hpp"
#include "latin1.h"
#include "sitef_interno.hpp"

namespace sitef {
namespace {

// Bytes in the block handed over by YCLISTF_pin_prepara_seguranca. The block carries no terminator
// of its own, so each copy given to a library has one zero byte more.
constexpr int kTamBloco = 80;

// The context of the secure password capture. Every part is wiped before it
// is freed or replaced, and none is ever logged.
struct Seguranca {
  // The three texts are strdup copies owned by this context and released through libera_texto.
  char* extensao = nullptr;
  char* chave_secreta = nullptr;
  char* cartao = nullptr;
  unsigned char bloco[kTamBloco] = {};
  // Set only once every part has been copied; both halves of the capture refuse to run without it.
  bool pronto = false;
  void* handle = nullptr;
};

// One context for the whole process, with no lock here: a new preparation replaces the one before
// it.
Seguranca& seguranca() {
  static Seguranca s;
  return s;
}

void libera_texto(char*& t) {
  if (t == nullptr) return;
  // The wipe has to come before free, and uses explicit_bzero because a plain memset on memory
  // about to be freed may be optimized away.
  explicit_bzero(t, std::strlen(t));
  std::free(t);
  t = nullptr;
}

// Can be called in any state, even on an empty or half-filled context: null parts are skipped and
// every pointer is reset, so a second call does nothing harmful.
void limpa_contexto() {
  Seguranca& s = seguranca();
  if (s.handle != nullptr) dlclose(s.handle);
  s.handle = nullptr;
  explicit_bzero(s.bloco, sizeof s.bloco);
  libera_texto(s.extensao);
  libera_texto(s.chave_secreta);
  libera_texto(s.cartao);
  s.pronto = false;
}

// The extension's function, opening the extension on first use.
long funcao_da_extensao(SEObtemSenhaClienteDireto_fn& f) {
  Seguranca& s = seguranca();
  if (s.handle == nullptr) {
    s.handle = dlopen(s.extensao, RTLD_NOW | RTLD_LOCAL);
    if (s.handle == nullptr) {
      const char* erro = dlerror();
      log("Falha ao carregar \"%s\"[%s].", s.extensao, tx(erro));
      return YCLISTF_ERRO_ABRE_EXTENSAO;
    }
  }
  // Clears any older error, so that the text read after a failed dlsym belongs to that lookup.
  dlerror();
  void* p = dlsym(s.handle, "SEObtemSenhaClienteDireto");
  if (p == nullptr) {
    const char* erro = dlerror();
    log("\"%s\" nao contem \"%s\"[%s].", s.extensao, "SEObtemSenhaClienteDireto", tx(erro));
    // Closing and forgetting the handle makes a later call open the extension again instead of
    // using one without the function.
    dlclose(s.handle);
    s.handle = nullptr;
    return YCLISTF_ERRO_FUNCAO_EXTENSAO;
  }
  f = reinterpret_cast<SEObtemSenhaClienteDireto_fn>(p);
  return 0;
}

long mapeia_status(const char status[3]) {
  log("Biblioteca retornou \"%s\".", status);
  const auto digito = [](char c) { return c >= '0' && c <= '9'; };
  // The caller presets the status to "ZZ", so an extension that never fills it in ends here as
  // YCLISTF_ERRO_STATUS_EXTENSAO.
  if (!digito(status[0]) || !digito(status[1])) return YCLISTF_ERRO_STATUS_EXTENSAO;
  const int v = (status[0] - '0') * 10 + (status[1] - '0');
  // Statuses 01 to 06 each get their own code: "03" gives YCLISTF_ERRO_STATUS_EXTENSAO + 3, while
  // "07" gives YCLISTF_OUTRO_STATUS_EXTENSAO. "00" is success and is handled before this function
  // is called.
  return v >= 1 && v <= 6 ? YCLISTF_ERRO_STATUS_EXTENSAO + v : YCLISTF_OUTRO_STATUS_EXTENSAO;
}

// Runs the extension on the prepared block and secret key and writes the text it returns into
// saida. saida is written only on success; the caller clears the context whatever the outcome.
long segunda_metade(char* saida, int tamanho, const char* dados) {
  Seguranca& s = seguranca();
  if (!s.pronto) {
    log("Sem dados decodificados.");
    return YCLISTF_SEM_CONTEXTO;
  }
  SEObtemSenhaClienteDireto_fn f = nullptr;
  if (const long r = funcao_da_extensao(f); r != 0) return r;
  char resultado[31] = {};
  char status[3] = {'Z', 'Z', '\0'};
  char bloco[kTamBloco + 1] = {};
  std::memcpy(bloco, s.bloco, kTamBloco);
  // The function's own return value is dropped: the two-character status alone decides between
  // success and failure.
  chama("SEObtemSenhaClienteDireto", [&] { return f(resultado, tx(dados), bloco, s.chave_secreta, status); });
  explicit_bzero(bloco, sizeof bloco);
  status[2] = '\0';
  long r = 0;
  if (std::strcmp(status, "00") != 0) {
    r = mapeia_status(status);
  } else if (resultado[0] < '0' || resultado[0] > '9' || resultado[1] < '0' || resultado[1] > '9') {
    log("Biblioteca retornou string inconsistente.");
    r = YCLISTF_RESULTADO_INCONSISTENTE;
  } else {
    // The result starts with a two-digit length followed by the text: "041234" gives n = 4 and
    // "1234". The limit of 28 is what fits in resultado after the two digits and before the
    // terminator.
    const int n = (resultado[0] - '0') * 10 + (resultado[1] - '0');
    if (n > tamanho || n > 28) {
      log("Biblioteca retornou tamanho(%d) errado.", n);
      r = YCLISTF_RESULTADO_GRANDE;
    } else {
      std::memcpy(saida, resultado + 2, static_cast<std::size_t>(n));
      saida[n] = '\0';
    }
  }
  explicit_bzero(resultado, sizeof resultado);
  return r;
}

// A PIN-pad message call: the message in plain ASCII, at most 39 characters.
long com_mensagem(YCLISTF_info* info, const char* nome, const char* funcao, const char* mensagem,
                  long (*chamada)(const char*)) {
  char m[40];
  Y8859_copia_filtrando(m, 39, tx(mensagem));
  log("%s(\"%s\")...", nome, m);
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  return dialogo(info, chama_logando(funcao, [&] { return chamada(m); }));
}

}  // namespace
}  // namespace sitef

using namespace sitef;

extern "C" {

// The message is filtered and logged before the mode is checked, so a refused call still leaves
// its line in the log.
long YCLISTF_le_cartao(YCLISTF_info* info, const char* mensagem) {
  return com_mensagem(info, "le_cartao", "LeCartaoInterativo", mensagem, LeCartaoInterativo);
}

// Unlike the message calls, the text reaches the library unfiltered and at its full length.
long YCLISTF_le_senha(YCLISTF_info* info, const char* texto) {
  log("le_senha(\"%s\")...", tx(texto));
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  return dialogo(info, chama_logando("LeSenhaInterativo", [&] { return LeSenhaInterativo(tx(texto)); }));
}

long YCLISTF_texto_pin(YCLISTF_info* info, const char* mensagem) {
  return com_mensagem(info, "msg_pin", "EscreveMensagemPermanentePinPad", mensagem, EscreveMensagemPermanentePinPad);
}

// Has no info and so no dialogue: the library's result is returned as it is.
long YCLISTF_le_sim_ou_nao(const char* mensagem) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  log("LeSimNaoPinPad(\"%s\")...", tx(mensagem));
  return chama_logando("LeSimNaoPinPad", [&] { return LeSimNaoPinPad(tx(mensagem)); });
}

int YCLISTF_ha_pinpad(void) {
  // Outside the mode the answer is that a PIN pad is present, without asking the library. Inside
  // it, any result other than 1, errors included, counts as absent.
  if (!no_modo()) return 1;
  log("VerificaPresencaPinPad()...");
  return chama_logando("VerificaPresencaPinPad", [] { return VerificaPresencaPinPad(); }) == 1 ? 1 : 0;
}

long YCLISTF_valida_barscanra(YCLISTF_info* info, const char* codigo, int* tipo) {
  log("ValidaCampoCodigoEmBarras(\"%s\")...", tx(codigo));
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  short t = 0;
  const long r =
      chama("ValidaCampoCodigoEmBarras", [&] { return ValidaCampoCodigoEmBarras(tx(codigo), &t); });
  log("%s()=%ld[%d].", "ValidaCampoCodigoEmBarras", r, t);
  // *tipo is written only when the library answers 0 and otherwise keeps the caller's value. The
  // cast through unsigned short stops a high type from turning negative: -1 is stored as 65535.
  if (r == 0 && tipo != nullptr) *tipo = static_cast<unsigned short>(t);
  return dialogo(info, r);
}

long YCLISTF_coleta_opc_campos(YCLISTF_info* info, int quantos, const YCLISTF_item_coleta* itens, int flags) {
  if (quantos < 0 || (quantos > 0 && itens == nullptr)) return YCLISTF_ARGUMENTO_INVALIDO;
  if (loga_detalhe())
    for (int i = 0; i < quantos; ++i)
      linha("colet[%d/%d]:%u-%u \"%.32s\" \"%.16s\" \"%.16s\"", i + 1, quantos, itens[i].minimo, itens[i].maximo,
            itens[i].mensagem, itens[i].segundo, itens[i].mascara);
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  // The PIN pad collects five fields at most: more would be cut to five
  // and the caller's answers would not match what it asked.
  if (info == nullptr || quantos > 5) return YCLISTF_ARGUMENTO_INVALIDO;
  // 2 + 5 items of 52 + 17 characters.
  char entrada[2 + 5 * 69 + 1];
  int n = std::snprintf(entrada, sizeof entrada, "%02d", quantos);
  for (int i = 0; i < quantos; ++i) {
    YCLISTF_item_coleta item = itens[i];
    // The minimum is brought into 4 to 12 (2 becomes 4, 20 becomes 12), while the maximum is only
    // capped at 12.
    int minimo = item.minimo <= 3 ? 4 : item.minimo > 12 ? 12 : item.minimo;
    int maximo = item.maximo > 12 ? 12 : item.maximo;
    // Each item has a fixed width: two digits for each limit, then 32 and 16 characters, cut or
    // padded with blanks, 52 in all.
    n += std::snprintf(entrada + n, sizeof entrada - n, "%02d%02d%-32.32s%-16.16s", minimo, maximo, item.mensagem,
                       item.segundo);
    // Bit 0 of flags adds the mask as "|" and 16 characters, and an empty mask adds nothing. The
    // copy stops at 16 characters, so a mask filling its field needs no terminator, and each '@'
    // goes out as 'x'.
    if ((flags & 1) != 0 && item.mascara[0] != '\0') {
      char mascara[17];
      int k = 0;
      for (; k < 16 && item.mascara[k] != '\0'; ++k) mascara[k] = item.mascara[k] == '@' ? 'x' : item.mascara[k];
      mascara[k] = '\0';
      n += std::snprintf(entrada + n, sizeof entrada - n, "|%-16s", mascara);
    }
  }
  if (loga()) CLISTFLF_dump_bruto("ObtemDadoPinPadEx", "entrada", entrada, n + 1);
  long r;
  {
    // The inner block ends the life of k, wiping the keys before the dialogue starts; moving
    // dialogo inside would keep them in memory until it finished.
    const Chaves k;
    r = chama_logando("ObtemDadoPinPadEx", [&] { return ObtemDadoPinPadEx(k.acesso(), k.coleta(), entrada); });
  }
  return dialogo(info, r);
}

// Splits an answer made of a two-digit count and then, per field, a two-digit length and its text:
// "0204123405ABCDE" fills two slots with "1234" and "ABCDE" and returns 2. A null, short or
// non-numeric answer returns 0.
int YCLISTF_coleta_extrai(const char* resposta, YCLISTF_resposta_coleta* slots, int max) {
  const auto digito = [](char c) { return c >= '0' && c <= '9'; };
  if (resposta == nullptr || slots == nullptr || max <= 0) return 0;
  const std::size_t total = std::strlen(resposta);
  if (total < 2 || !digito(resposta[0]) || !digito(resposta[1])) return 0;
  const int anunciados = (resposta[0] - '0') * 10 + (resposta[1] - '0');
  const int usar = max < anunciados ? max : anunciados;
  std::size_t p = 2;
  int cheios = 0;
  while (cheios < usar && total - p >= 2) {
    if (!digito(resposta[p]) || !digito(resposta[p + 1])) break;
    const std::size_t n = static_cast<std::size_t>((resposta[p] - '0') * 10 + (resposta[p + 1] - '0'));
    p += 2;
    // A length above 12 or past the end of the answer stops the reading; the fields already copied
    // stay valid and are counted. This test also keeps p within total, so the unsigned subtraction
    // cannot wrap.
    if (n > 12 || total - p < n) break;
    std::memcpy(slots[cheios], resposta + p, n);
    slots[cheios][n] = '\0';
    ++cheios;
    p += n;
  }
  return cheios;
}

int YCLISTF_pin_prepara_seguranca(const char* extensao, const char* chave_secreta, const char* cartao,
                                  const unsigned char bloco[80]) {
  // The previous context goes first, so a call refused for its arguments also leaves none behind.
  limpa_contexto();
  if (extensao == nullptr || *extensao == '\0' || chave_secreta == nullptr || cartao == nullptr || bloco == nullptr)
    return static_cast<int>(YCLISTF_ARGUMENTO_INVALIDO);
  Seguranca& s = seguranca();
  s.extensao = strdup(extensao);
  s.chave_secreta = strdup(chave_secreta);
  s.cartao = strdup(cartao);
  if (s.extensao == nullptr || s.chave_secreta == nullptr || s.cartao == nullptr) {
    // Some of the copies may have succeeded; this wipes and frees those.
    limpa_contexto();
    return static_cast<int>(YCLISTF_SEM_MEMORIA);
  }
  std::memcpy(s.bloco, bloco, sizeof s.bloco);
  s.pronto = true;
  return 0;
}

// First half of the capture: it needs YCLISTF_pin_prepara_seguranca before it and shows the
// library the prepared block, not texto, which is only logged. The context is kept for
// YCLISTF_trata_pinpad_B.
long YCLISTF_trata_pinpad_A(YCLISTF_info* info, const char* texto) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  if (!seguranca().pronto) {
    limpa_contexto();
    log("%s(\"%s\")=%ld.", "trata_pinpad_A", tx(texto), YCLISTF_SEM_CONTEXTO);
    return YCLISTF_SEM_CONTEXTO;
  }
  char bloco[kTamBloco + 1] = {};
  std::memcpy(bloco, seguranca().bloco, kTamBloco);
  log("%s(\"%s\")...", "trata_pinpad_A", tx(texto));
  const long r = chama_logando("LeSenhaInterativo", [&] { return LeSenhaInterativo(bloco); });
  explicit_bzero(bloco, sizeof bloco);
  return dialogo(info, r);
}

// Second half: dados is passed on to the extension with the stored block. The context serves once,
// being wiped on success and failure alike, so another try needs a new preparation. A null saida
// just discards it and returns 0. Outside the mode the function returns before wiping.
long YCLISTF_trata_pinpad_B(char* saida, int tamanho, const char* dados) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  long r = 0;
  if (saida != nullptr) r = tamanho < 0 ? YCLISTF_ARGUMENTO_INVALIDO : segunda_metade(saida, tamanho, dados);
  limpa_contexto();
  log("%s()=%ld.", "trata_pinpad_B", r);
  return r;
}

// These four only read or set the shared state, with no mode gate and no range check; the port
// starts at 1 and the speed at 8.
int YCLISTF_pin_pega_porta(void) { return estado().pin_porta; }
void YCLISTF_pin_muda_porta(int porta) { estado().pin_porta = porta; }
int YCLISTF_pin_pega_veloc(void) { return estado().pin_veloc; }
void YCLISTF_pin_muda_veloc(int veloc) { estado().pin_veloc = veloc; }

// Logs the port and reports whether the mode allows the operation; it neither stores the port nor
// calls the library. YCLISTF_pin_muda_porta is what changes the stored one.
long YCLISTF_porta_do_pin(int porta) {
  log("porta_do_pin(%d).", porta);
  return no_modo() ? 0 : YCLISTF_FORA_DO_MODO;
}

long YCLISTF_velocidade_do_pin(int veloc) {
  log("velocidade_do_pin(%d).", veloc);
  return no_modo() ? 0 : YCLISTF_FORA_DO_MODO;
}

}  // extern "C"

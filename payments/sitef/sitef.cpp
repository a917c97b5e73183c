// The bridge's state, text buffers, configuration, start and finish calls and the continue loop of the library's dialogue.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "clisitef.hpp"
#include "dict.h"
#include "dynstr.h"
#include "sitef_interno.hpp"

namespace sitef {

// The one state of the process, built on the first call. Only that construction is guarded by the
// language; reads and writes of the fields are not, so callers stay on one thread.
Estado& estado() {
  static Estado e;
  return e;
}

namespace {

constexpr const char* kArquivoConfig = "YCLISTF0.CFG";

// "YCLISTF0.CFG" read for one operation, keys without regard to case.
class Config {
 public:
  // If the dictionary cannot be made or the file yields no entry, lido_ stays false and valor()
  // answers null for every key, so callers need no separate error path.
  Config() : d_(YDIC_constroi()) {
    if (d_ == nullptr) return;
    YDIC_muda_opcoes(d_, YDIC_OPC_IGNORA_CAIXA);
    lido_ = YDIC_le_de_arquivo(d_, kArquivoConfig) > 0;
  }
  // The texts handed out by valor() belong to the dictionary, so none may be used once this object
  // is gone.
  ~Config() { YDIC_destroi(d_); }
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;
  // The value, or null; null for every key when the file gave no entry.
  const char* valor(const char* chave) const { return lido_ ? YDIC_recupera(d_, chave) : nullptr; }
  bool lido() const { return lido_; }

 private:
  YDIC* d_;
  bool lido_ = false;
};

// Copies at most tamanho - 1 characters and always terminates, so tamanho must be at least 1. It
// cuts silently; where a cut text would mean something else, callers ask cabe() first.
void copia(char* destino, std::size_t tamanho, const char* origem) {
  std::size_t n = 0;
  for (const char* s = tx(origem); n + 1 < tamanho && s[n] != '\0'; ++n) destino[n] = s[n];
  destino[n] = '\0';
}

// Whether the text (null is empty) fits a field of tamanho bytes with its NUL.
bool cabe(const char* origem, std::size_t tamanho) { return std::strlen(tx(origem)) < tamanho; }

// Whether the value lists the code: every run of digits is one number, any
// other character separates (so a minus sign is never part of a code).
bool lista_codigo(const char* valor, int codigo) {
  // Negative codes never match. The correspondent call, looked up as -1234, can therefore get the
  // port entry but never the key entries.
  if (valor == nullptr || codigo < 0) return false;
  for (const char* p = valor; *p != '\0';) {
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    long long n = 0;
    // The number stops growing once it passes INT_MAX, so a long run of digits cannot overflow and
    // cannot equal an int code either. With "12,310" and code 310, the first run gives 12 and the
    // second gives 310, a match; code 31 matches nothing.
    for (; *p >= '0' && *p <= '9'; ++p)
      if (n <= INT_MAX) n = n * 10 + (*p - '0');
    if (n == codigo) return true;
  }
  return false;
}

// The part of the text from its first 'abre' to the next 'fecha' after it,
// without both; false when there is none.
bool parte(std::string_view texto, char abre, char fecha, std::string_view& dentro) {
  // The view in dentro points into the caller's text and lives no longer than it. "[]" answers
  // true with an empty part, which differs from having no brackets at all.
  const std::size_t i = texto.find(abre);
  if (i == std::string_view::npos) return false;
  const std::size_t f = texto.find(fecha, i + 1);
  if (f == std::string_view::npos) return false;
  dentro = texto.substr(i + 1, f - i - 1);
  return true;
}

// The start text built with the PIN-pad entries. It holds the keys, so it is
// sized before it is written (no copy is left behind by growing) and
// overwritten before it is freed.
class TextoMontado {
 public:
  // One byte more than the size asked for, all zero, so the text is terminated after every poe()
  // without writing a NUL.
  explicit TextoMontado(std::size_t tamanho) : t_(tamanho + 1, '\0') {}
  ~TextoMontado() {
    // Only the n_ bytes written are overwritten; the rest never held anything but zeros.
    std::memset(t_.data(), '_', n_);
    // The overwrite must happen although the memory is freed right after.
    asm volatile("" : : "r"(t_.data()) : "memory");
  }
  TextoMontado(const TextoMontado&) = delete;
  TextoMontado& operator=(const TextoMontado&) = delete;
  // Clips to the room left instead of growing, because growing would leave a freed copy of the
  // keys behind. A size computed too small thus shows up as a cut text, so the sum in
  // com_parametros must match what is appended there.
  void poe(std::string_view s) {
    const std::size_t k = std::min(s.size(), t_.size() - 1 - n_);
    std::memcpy(t_.data() + n_, s.data(), k);
    n_ += k;
  }
  bool termina_em(char c) const { return n_ > 0 && t_[n_ - 1] == c; }
  const char* c_str() const { return t_.data(); }

 private:
  std::vector<char> t_;
  std::size_t n_ = 0;
};

// Reads the key file into the key buffers when it is safe to trust: a
// regular file, not a link, the process user's, closed to everyone else.
void le_arquivo_de_chaves(const char* caminho, char* coleta, std::size_t tam_coleta, char* acesso,
                          std::size_t tam_acesso) {
  if (caminho == nullptr || *caminho == '\0') return;
  // O_NOFOLLOW makes the open fail on a final symbolic link. The remaining conditions are checked
  // on the open descriptor, so the file examined is the very one read, even if the path is changed
  // meanwhile.
  const int fd = ::open(caminho, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat st {};
  char dados[2048];
  ssize_t n = 0;
  // 077 covers all group and other permission bits: mode 0600 or 0400 passes, 0640 does not. When
  // a check fails, n stays 0 and the loop below finds no line.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
    // One read of at most 2047 bytes, which leaves room for the terminator; the key lines must lie
    // within them.
    n = ::read(fd, dados, sizeof dados - 1);
    if (n < 0) n = 0;
  }
  ::close(fd);
  dados[n] = '\0';
  // Lines are cut in place. A CR LF pair yields an extra empty line that matches neither name.
  // Names must start the line in this exact case, and when one is repeated the last line wins,
  // even if it empties the key.
  for (char* l = dados; *l != '\0';) {
    char* fim = l + std::strcspn(l, "\r\n");
    const char guardado = *fim;
    *fim = '\0';
    // A key longer than its field is none (empty): cut, it would be
    // another key.
    if (std::strncmp(l, "ChaveColeta=", 12) == 0) copia(coleta, tam_coleta, cabe(l + 12, tam_coleta) ? l + 12 : "");
    if (std::strncmp(l, "ChaveAcesso=", 12) == 0) copia(acesso, tam_acesso, cabe(l + 12, tam_acesso) ? l + 12 : "");
    // At the end of the text fim already stands on the terminator; stepping over it would read
    // beyond the data.
    l = guardado != '\0' ? fim + 1 : fim;
  }
  // explicit_bzero, because a plain memset of a buffer that is not used again may be optimized
  // away.
  explicit_bzero(dados, sizeof dados);
}

}  // namespace

// The configuration and the key file are read anew for each object, so a changed file takes effect
// at the next call that needs keys. Keep such objects as short-lived as the call they serve.
Chaves::Chaves() {
  const Config c;
  le_arquivo_de_chaves(c.valor("ArquivoChavesPinPad"), coleta_, sizeof coleta_, acesso_, sizeof acesso_);
}

Chaves::~Chaves() {
  explicit_bzero(coleta_, sizeof coleta_);
  explicit_bzero(acesso_, sizeof acesso_);
}

namespace {

// One continue step with the continuation code.
long passo(YCLISTF_info* info, int continuacao) {
  if (info->texto.texto == nullptr && YCLISTF_mem_deixa_vazio(&info->texto) != 0) return YCLISTF_SEM_MEMORIA;
  // Command 23 with continuation 0 is logged only with the detail option; a nonzero continuation
  // code is logged in any case.
  if (loga() && !(info->comando == 23 && continuacao == 0 && !loga_detalhe())) {
    char l[100];
    if (info->tipo_campo != -1 || info->tamanho_minimo != 0 || info->tamanho_maximo != 0 || continuacao != 0)
      std::snprintf(l, sizeof l, ">%ld,%ld,%u,%u,f%d.", info->comando, info->tipo_campo,
                    static_cast<unsigned>(info->tamanho_minimo), static_cast<unsigned>(info->tamanho_maximo),
                    continuacao);
    else
      std::snprintf(l, sizeof l, ">%ld", info->comando);
    // What the POS answers is what customer and operator typed: its length only.
    const std::size_t n = strnlen(info->texto.texto, static_cast<std::size_t>(std::max(info->texto.capacidade, 0)));
    if (n > 0)
      log("%s[len=%zu]", l, n);
    else
      log("%s", l);
  }
  short minimo = static_cast<short>(info->tamanho_minimo);
  short maximo = static_cast<short>(info->tamanho_maximo);
  // The command and field type are passed by address straight from the record, which compiles only
  // where int64_t is long, as on 64-bit Linux.
  const long r = chama("ContinuaFuncaoSiTefInterativo", [&] {
    return ContinuaFuncaoSiTefInterativo(&info->comando, &info->tipo_campo, &minimo, &maximo, info->texto.texto,
                                         info->texto.capacidade, continuacao);
  });
  // A library that left no terminator within the capacity gets one.
  const auto cap = static_cast<std::size_t>(std::max(info->texto.capacidade, 0));
  if (cap > 0 && strnlen(info->texto.texto, cap) == cap) info->texto.texto[cap - 1] = '\0';
  // The library reports no text length, so the used length is recomputed here, terminator
  // included: "OK" gives 3.
  info->texto.tamanho = static_cast<int32_t>(std::strlen(info->texto.texto) + 1);
  info->tamanho_minimo = minimo;
  info->tamanho_maximo = maximo;
  if (r != YCLISTF_CONTINUA)
    log_texto(info, "#%ld.", r);
  else if (info->comando == 0)
    log_texto(info, "!%ld", info->tipo_campo);
  else if (info->comando == 23 && !loga_detalhe())
    ;
  else if (info->tipo_campo != -1 || info->tamanho_minimo != 0 || info->tamanho_maximo != 0)
    log_texto(info, "@%ld,%ld,%u,%u", info->comando, info->tipo_campo, static_cast<unsigned>(info->tamanho_minimo),
              static_cast<unsigned>(info->tamanho_maximo));
  else
    log_texto(info, "@%ld", info->comando);
  return r;
}

// The steps the bridge answers itself: 4 keeps the text, 14 forgets it.
long laco(YCLISTF_info* info, long r) {
  while (r == YCLISTF_CONTINUA && (info->comando == 4 || info->comando == 14)) {
    // The copy must come before the next passo(), which reuses info->texto.
    const int m = info->comando == 4 ? YCLISTF_mem_guarda_texto(&info->texto_salvo, info->texto.texto)
                                     : YCLISTF_mem_deixa_vazio(&info->texto_salvo);
    if (m != 0) return YCLISTF_SEM_MEMORIA;
    // Lets the POS do its own work between automatic steps, during which control does not return
    // to it.
    if (estado().escalador != nullptr) estado().escalador();
    r = passo(info, 0);
  }
  return r;
}

// Picks the plain or the extended call by bit 0 of the flags; without that bit extra is ignored.
// The mode and the record are checked before the library is touched, since dialogo() writes into
// the record without a check.
long configura(YCLISTF_info* info, const char* extra) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  const Estado& e = estado();
  if ((e.flags_config & 1) == 0) {
    log("ConfiguraIntSiTefInterativo(\"%s\",\"%s\",\"%s\",0)...", e.host, e.loja, e.terminal);
    return dialogo(info, chama_logando("ConfiguraIntSiTefInterativo", [&] {
                     return ConfiguraIntSiTefInterativo(e.host, e.loja, e.terminal, 0);
                   }));
  }
  DYNSTR* t = nullptr;
  if (DYNSTR_cria(&t) != 0) return YCLISTF_ERRO_CONFIGURACAO;
  // With flags 3 and version characters '1' and '2' the text starts "[VersaoAutomacaoCielo=YELVANE
  // 12]"; with flags 1 it starts "[YELVANE 12]".
  unsigned falha = DYNSTR_printf(t, "[%sYELVANE %c%c]", (e.flags_config & 2) != 0 ? "VersaoAutomacaoCielo=" : "",
                                 e.versao[0], e.versao[1]);
  {
    const Config c;
    // CONFIG00 to CONFIG19 are appended in number order, each after a ";". A missing one is
    // skipped and does not end the list. The first append that fails stops the building, and the
    // library is then not called at all.
    for (int i = 0; i < 20 && falha == 0; ++i) {
      char chave[16];
      std::snprintf(chave, sizeof chave, "CONFIG%02d", i);
      const char* v = c.valor(chave);
      if (v != nullptr) falha = DYNSTR_printf(t, ";%s", v);
    }
  }
  // An empty extra still adds a lone ";", while null adds nothing; this is the difference between
  // the two public configuration calls.
  if (extra != nullptr && falha == 0) falha = DYNSTR_printf(t, ";%s", extra);
  if (falha != 0) {
    DYNSTR_destroi(t);
    return YCLISTF_ERRO_CONFIGURACAO;
  }
  log("Param.Adicionais=%s", DYNSTR_str(t));
  log("ConfiguraIntSiTefInterativoEx(\"%s\",\"%s\",\"%s\",0,...)...", e.host, e.loja, e.terminal);
  const long r = chama_logando("ConfiguraIntSiTefInterativoEx", [&] {
    return ConfiguraIntSiTefInterativoEx(e.host, e.loja, e.terminal, 0, DYNSTR_str(t));
  });
  DYNSTR_destroi(t);
  return dialogo(info, r);
}

// The caller's start text, or (with the PIN-pad entries configured for the
// code) a text built with them; the call gets it through chamada.
template <typename F>
long com_parametros(int funcao, const char* parametros, bool& montou, F&& chamada) {
  montou = false;
  const Config c;
  // Two independent choices: the keys go to the codes listed in CHAVEPINPAD, the port only to 310
  // and the correspondent call. With neither, the caller's text passes unchanged and the key file
  // is not opened.
  const bool a = c.lido() && lista_codigo(c.valor("CHAVEPINPAD"), funcao);
  const char* porta = c.lido() ? c.valor("PortaPinPadCB") : nullptr;
  const bool b = porta != nullptr && (funcao == -1234 || funcao == 310);
  if (!a && !b) return chamada(tx(parametros));
  montou = true;
  const std::string_view p = tx(parametros);
  std::string_view colchete, chave;
  // Only the first bracket part and the first brace part of the caller's text are carried over;
  // characters outside them are dropped once a text is built.
  const bool tem_colchete = parte(p, '[', ']', colchete);
  const bool tem_chave = parte(p, '{', '}', chave);
  const Chaves k;  // read just before the call, wiped right after it
  constexpr std::string_view kColeta = "ChaveColetaTelefonePinPad=", kAcesso = "ChaveAcessoColetaTelefonePinPad=",
                             kPorta = "PortaPinPadCB=";
  // 2 for the braces, 3 for "[" and "];", 1 for a ";" after the brace part. With "[A]{B}", port
  // "1" and no keys: 2 + 4 + 2 + 16 = 24, exactly the length of "[A];{B;PortaPinPadCB=1;}". Any
  // new entry must be added to this sum.
  std::size_t n = 2 + (tem_colchete ? colchete.size() + 3 : 0) + (tem_chave ? chave.size() + 1 : 0);
  if (b) n += kPorta.size() + std::strlen(porta) + 1;
  if (a) n += kColeta.size() + std::strlen(k.coleta()) + kAcesso.size() + std::strlen(k.acesso()) + 2;
  TextoMontado t(n);
  if (tem_colchete) {
    t.poe("[");
    t.poe(colchete);
    t.poe("];");
  }
  t.poe("{");
  // An empty brace part adds nothing, not a lone ";".
  if (tem_chave && !chave.empty()) {
    t.poe(chave);
    // The caller's brace part may or may not end in ";", and the entries that follow need exactly
    // one separator.
    if (!t.termina_em(';')) t.poe(";");
  }
  if (b) {
    t.poe(kPorta);
    t.poe(porta);
    t.poe(";");
  }
  if (a) {
    t.poe(kColeta);
    t.poe(k.coleta());
    t.poe(";");
    t.poe(kAcesso);
    t.poe(k.acesso());
    t.poe(";");
  }
  t.poe("}");
  return chamada(t.c_str());
}

}  // namespace

// Common end of the start and configuration calls. The numeric fields and the text are reset first
// because the record may still hold the previous dialogue's values; texto_salvo is left as it is.
// info is not checked here, so callers must refuse null beforehand.
long dialogo(YCLISTF_info* info, long resultado) {
  if (resultado != YCLISTF_CONTINUA) return resultado;
  info->comando = 0;
  info->tipo_campo = 0;
  info->tamanho_minimo = 0;
  info->tamanho_maximo = 0;
  // Emptying keeps a buffer the POS has already allocated, and its capacity is what the library is
  // told. A buffer never allocated gets just 1 byte here.
  if (YCLISTF_mem_deixa_vazio(&info->texto) != 0) return YCLISTF_SEM_MEMORIA;
  return laco(info, passo(info, 0));
}

}  // namespace sitef

using namespace sitef;

extern "C" {

void YCLISTF_muda_modo(int modo) { estado().modo = modo; }
int YCLISTF_pega_modo(void) { return estado().modo; }
int YCLISTF_mod_default(void) { return 2; }

void YCLISTF_salva_parametros(const char* host, const char* endereco2, int porta, const char* loja,
                              const char* terminal, int ultimo) {
  Estado& e = estado();
  // Cut, a store or terminal id would name another one to SiTef: one that
  // does not fit leaves the link's texts empty, which the library refuses.
  if (!cabe(host, sizeof e.host) || !cabe(endereco2, sizeof e.endereco2) || !cabe(loja, sizeof e.loja) ||
      !cabe(terminal, sizeof e.terminal)) {
    log("salva_parametros(): texto longo demais, parametros apagados.");
    host = endereco2 = loja = terminal = nullptr;
  }
  copia(e.host, sizeof e.host, host);
  copia(e.endereco2, sizeof e.endereco2, endereco2);
  e.porta = porta;
  copia(e.loja, sizeof e.loja, loja);
  copia(e.terminal, sizeof e.terminal, terminal);
  e.ultimo = ultimo;
  log("%s(\"%s\",\"%s:%d\",\"%s\",\"%s\")...", "salva_parametros", e.host, e.endereco2, e.porta, e.loja, e.terminal);
}

// Negative arguments leave their value alone: (-1, '3', -1) changes only the first version
// character.
void YCLISTF_salva_modo_config(int flags, int c1, int c2) {
  Estado& e = estado();
  if (flags >= 0) e.flags_config = flags;
  if (c1 >= 0) e.versao[0] = static_cast<char>(c1 & 0xFF);
  if (c2 >= 0) e.versao[1] = static_cast<char>(c2 & 0xFF);
}

// The hook stays in force for all later dialogues until replaced; laco() checks for null before
// each use.
void YCLISTF_programa_escalador(void (*escalador)(void)) { estado().escalador = escalador; }
void YCLISTF_programa_exibidor(void (*exibidor)(void)) { estado().exibidor = exibidor; }

// For a new record only: the buffer pointers are overwritten, not freed, so a used record must go
// through YCLISTF_info_destroi first.
void YCLISTF_info_cria(YCLISTF_info* info) {
  if (info != nullptr) std::memset(info, 0, sizeof *info);
}

// Frees what the two buffers hold, not the record itself. Each buffer is reset to null, so a
// second call does no harm.
void YCLISTF_info_destroi(YCLISTF_info* info) {
  if (info == nullptr) return;
  YCLISTF_mem_destroi(&info->texto);
  YCLISTF_mem_destroi(&info->texto_salvo);
}

YCLISTF_informacoes* YCLISTF_prepara_informacoes(YCLISTF_informacoes* registro, const char* cupom, const char* data,
                                                 const char* hora) {
  if (registro == nullptr) return nullptr;
  // A receipt, date or time cut to its field would reach SiTef as another
  // one: the record is left empty, and null answered.
  const bool cabem = cabe(cupom, sizeof registro->cupom) && cabe(data, sizeof registro->data) &&
                     cabe(hora, sizeof registro->hora);
  copia(registro->cupom, sizeof registro->cupom, cabem ? cupom : nullptr);
  copia(registro->data, sizeof registro->data, cabem ? data : nullptr);
  copia(registro->hora, sizeof registro->hora, cabem ? hora : nullptr);
  return cabem ? registro : nullptr;
}

void YCLISTF_mem_cria(YCLISTF_mem* m) {
  if (m != nullptr) *m = YCLISTF_mem{};
}

void YCLISTF_mem_destroi(YCLISTF_mem* m) {
  if (m == nullptr) return;
  std::free(m->texto);
  *m = YCLISTF_mem{};
}

// Growing does not keep the content. With capacity 10, asking for 5 changes nothing, not even the
// used length, while asking for 20 frees the old text and gives zeroed memory with length 0.
int YCLISTF_mem_aloca(YCLISTF_mem* m, int tamanho) {
  if (m == nullptr || tamanho < 0) return static_cast<int>(YCLISTF_ARGUMENTO_INVALIDO);
  if (m->texto != nullptr && m->capacidade < tamanho) YCLISTF_mem_destroi(m);
  if (m->texto == nullptr) {
    // A request for 0 still allocates one byte, so that a null texto keeps meaning "not
    // allocated"; the capacity is nevertheless recorded as 0.
    m->texto = static_cast<char*>(std::calloc(tamanho > 0 ? static_cast<std::size_t>(tamanho) : 1, 1));
    if (m->texto == nullptr) return static_cast<int>(YCLISTF_SEM_MEMORIA);
    m->capacidade = tamanho;
    m->tamanho = 0;
  }
  return 0;
}

int YCLISTF_mem_guarda_texto(YCLISTF_mem* m, const char* texto) {
  const std::size_t n = std::strlen(tx(texto));
  // Keeps n + 1 within int for the allocation and the length field.
  if (n >= INT_MAX) return static_cast<int>(YCLISTF_ARGUMENTO_INVALIDO);
  const int r = YCLISTF_mem_aloca(m, static_cast<int>(n + 1));
  if (r != 0) return r;
  std::memmove(m->texto, tx(texto), n + 1);
  m->tamanho = static_cast<int32_t>(n + 1);
  return 0;
}

int YCLISTF_mem_deixa_vazio(YCLISTF_mem* m) {
  const int r = YCLISTF_mem_aloca(m, 1);
  if (r != 0) return r;
  m->texto[0] = '\0';
  m->tamanho = 1;
  return 0;
}

// Appends at the used length, so begin with a freshly allocated buffer, whose length is 0: after
// YCLISTF_mem_deixa_vazio the byte would land behind the terminator. A buffer of capacity 3 takes
// three bytes and answers 15 to the fourth; a terminator, if wanted, is one of them.
int YCLISTF_mem_mais_um(YCLISTF_mem* m, int caracter) {
  if (m == nullptr) return static_cast<int>(YCLISTF_ARGUMENTO_INVALIDO);
  if (m->texto == nullptr || m->tamanho < 0 || m->tamanho >= m->capacidade) return static_cast<int>(YCLISTF_SEM_MEMORIA);
  m->texto[m->tamanho++] = static_cast<char>(caracter);
  return 0;
}

long YCLISTF_configura(YCLISTF_info* info) {
  log("configura()...");
  return configura(info, nullptr);
}

long YCLISTF_configura_ex(YCLISTF_info* info, const char* extra) {
  log("configura_ex(\"%s\")...", tx(extra));
  return configura(info, tx(extra));
}

long YCLISTF_inicia_funcao(YCLISTF_info* info, int funcao, const char* valor, const YCLISTF_informacoes* fiscal,
                           const char* operador, const char* parametros) {
  const Fiscal f = fiscal_de(fiscal);
  // Refused calls are logged here, before any configuration or key file is read; accepted ones are
  // logged inside the callback, where it is known whether a text was built.
  if (!no_modo() || info == nullptr) {
    log("inicia_funcao(%d,\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")...", funcao, tx(valor), f.cupom, f.data, f.hora,
        tx(operador), tx(parametros));
    // When both conditions fail, the mode takes precedence over the null record.
    return no_modo() ? YCLISTF_ARGUMENTO_INVALIDO : YCLISTF_FORA_DO_MODO;
  }
  bool montou = false;
  const long r = com_parametros(funcao, parametros, montou, [&](const char* p) {
    // The built text holds the keys: the log shows the caller's, marked.
    log("inicia_funcao(%d,\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\"%s)...", funcao, tx(valor), f.cupom, f.data, f.hora,
        tx(operador), tx(parametros), montou ? "(*)" : "");
    return chama_logando("IniciaFuncaoSiTefInterativo", [&] {
      return IniciaFuncaoSiTefInterativo(funcao, tx(valor), f.cupom, f.data, f.hora, tx(operador), p);
    });
  });
  return dialogo(info, r);
}

long YCLISTF_corresp_bancario(YCLISTF_info* info, const YCLISTF_informacoes* fiscal, const char* operador,
                              const char* parametros) {
  const Fiscal f = fiscal_de(fiscal);
  log("cb(\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")...", f.cupom, f.data, f.hora, tx(operador), tx(parametros));
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  bool montou = false;
  // The code -1234 serves only the look-up in com_parametros and never reaches the library.
  const long r = com_parametros(-1234, parametros, montou, [&](const char* p) {
    return chama_logando("CorrespondenteBancarioSiTefInterativo", [&] {
      return CorrespondenteBancarioSiTefInterativo(f.cupom, f.data, f.hora, tx(operador), p);
    });
  });
  const long final = dialogo(info, r);
  log("%s()=%ld.", "cb", final);
  return final;
}

// Does not go through com_parametros, so neither keys nor port are added. extra1 reaches the
// library but does not appear in the log line.
long YCLISTF_inicia_auto_atend(YCLISTF_info* info, int funcao, const char* valor, const YCLISTF_informacoes* fiscal,
                               const char* operador, const char* extra1, const char* extra2) {
  const Fiscal f = fiscal_de(fiscal);
  log("inicia_auto_atend(%d,\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")...", funcao, tx(valor), f.cupom, f.data, f.hora,
      tx(operador), tx(extra2));
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  return dialogo(info, chama_logando("IniciaFuncaoAASiTefInterativo", [&] {
                   return IniciaFuncaoAASiTefInterativo(funcao, tx(valor), f.cupom, f.data, f.hora, tx(operador),
                                                        tx(extra1), tx(extra2));
                 }));
}

// Unlike dialogo(), this does not empty info->texto, which holds the POS's answer. The
// continuation code goes with this first step only; the steps laco() adds use 0.
long YCLISTF_continua_funcao(YCLISTF_info* info, int continuacao) {
  if (!no_modo()) return YCLISTF_FORA_DO_MODO;
  if (info == nullptr) return YCLISTF_ARGUMENTO_INVALIDO;
  return laco(info, passo(info, continuacao));
}

void YCLISTF_finaliza_funcao(YCLISTF_info* info, int confirma, const YCLISTF_informacoes* fiscal, const char* extra) {
  (void)info;
  const Fiscal f = fiscal_de(fiscal);
  const char* e = extra != nullptr ? extra : "NULL";
  log("%s(%d,\"%s\",\"%s\",\"%s\",\"%s\")...", "finaliza", confirma, f.cupom, f.data, f.hora, e);
  if (!no_modo()) return;
  // Null and empty both select the finish-transaction call; the log still tells them apart, as
  // "NULL" and "".
  const bool transacao = extra == nullptr || *extra == '\0';
  const char* nome = transacao ? "FinalizaTransacaoSiTefInterativo" : "FinalizaFuncaoSiTefInterativo";
  // These two lines are written whatever the options: the finish is what an
  // audit of the log must always find.
  linha("%s(%d,\"%s\",\"%s\",\"%s\",\"%s\")...", nome, confirma, f.cupom, f.data, f.hora, e);
  chama(nome, [&] {
    if (transacao)
      FinalizaTransacaoSiTefInterativo(static_cast<short>(confirma), f.cupom, f.data, f.hora);
    else
      FinalizaFuncaoSiTefInterativo(static_cast<short>(confirma), f.cupom, f.data, f.hora, extra);
    // The library functions return nothing, so 0 only gives chama() a result to carry.
    return 0;
  });
  linha("%s().", nome);
}

void YCLISTF_finaliza_transacao(YCLISTF_info* info, int confirma, const YCLISTF_informacoes* fiscal) {
  YCLISTF_finaliza_funcao(info, confirma, fiscal, nullptr);
}

// Answers 0 even when the mode kept the finish from reaching the library, so the result is no
// proof of a finish.
long YCLISTF_finaliza_ex(YCLISTF_info* info, int confirma, const YCLISTF_informacoes* fiscal, const char* extra) {
  YCLISTF_finaliza_funcao(info, confirma, fiscal, extra);
  return 0;
}

// Makes no library call; the answer depends on the mode alone, and valor is only logged.
long YCLISTF_conecta(int valor) {
  log("conecta(%d).", valor);
  return no_modo() ? 0 : YCLISTF_FORA_DO_MODO;
}

void YCLISTF_desconecta(void) { log("desconecta()."); }

// This and the next three do nothing and answer fixed values; no failure code is stored anywhere
// for a later query.
long YCLISTF_pega_falha(void) { return 0; }
void YCLISTF_inicializa_argumentos(void) {}
void YCLISTF_finaliza_argumentos(void) {}
int YCLISTF_tratou_argumento(const char*) { return 0; }

// Static text, not to be freed by the caller.
const char* YCLISTF_versao_da_biblioteca(void) { return YCLISTF_texto_id_versao; }

}  // extern "C"

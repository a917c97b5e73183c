// Broker connection parameters: the record, defaults, the configuration file and descriptions.
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dynstr.h"
#include "msgqueue.h"
#include "yfilap_int.hpp"
#include "yv_text.hpp"

namespace {

// Keeps broker connection parameters in a heap record that owns copies of its texts, and fills it
// from callers, a key file, environment variables or built-in defaults. A null text or a port of 0
// means unset, and the defaults fill only such fields. A file reading loads a dictionary, moves
// its entries into the record in a fixed key order and then, if asked, applies the defaults.
// Saving takes the opposite path: it loads the existing file, replaces the scrambled entries and
// writes everything back. Functions report through int codes, with the first failure kept where
// steps go on after one.
constexpr const char kCfgDefault[] = "YFILAMSG.CFG";

// Storing null clears the field. The copy is made before the old text is freed, so running out of
// memory leaves the field as it was, and a caller may pass the field's own current text.
int guarda_texto(YFILAP* p, char* YFILAP::*campo, const char* texto) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  char* copia = nullptr;
  if (texto != nullptr && (copia = strdup(texto)) == nullptr) return YFILAP_ERR_MEMORIA;
  std::free(p->*campo);
  p->*campo = copia;
  return YFILAMSG_OK;
}

// Neither strcmp nor a %s format accepts a null pointer, so unset fields pass through here first.
const char* ou_vazio(const char* t) { return t != nullptr ? t : ""; }

// The first interface other than "lo" with an IPv4 or IPv6 address, as
// numeric text; empty when there is none.
std::string procura_ip_local() {
  struct ifaddrs* lista = nullptr;
  if (::getifaddrs(&lista) != 0) return {};
  std::string ip;
  for (struct ifaddrs* i = lista; i != nullptr && ip.empty(); i = i->ifa_next) {
    // An interface without an address is listed with a null ifa_addr, so this must be tested
    // before the family is read.
    if (i->ifa_addr == nullptr || i->ifa_name == nullptr || std::strcmp(i->ifa_name, "lo") == 0) continue;
    int familia = i->ifa_addr->sa_family;
    if (familia != AF_INET && familia != AF_INET6) continue;
    char host[NI_MAXHOST];
    socklen_t tam = familia == AF_INET ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);
    // Numeric form avoids a name lookup. On failure ip stays empty and the loop moves on to the
    // next address.
    if (::getnameinfo(i->ifa_addr, tam, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0) ip = host;
  }
  ::freeifaddrs(lista);
  return ip;
}

YDIC* cria_dicionario() {
  YDIC* d = YDIC_constroi();
  // Key files may then spell a key in any case, such as HostName for hostname.
  if (d != nullptr) YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  return d;
}

// Builds the description in a string buffer and copies it into the
// caller's buffer, cut to its size.
char* descreve_em(char* buf, int tam, const char* formato, ...) __attribute__((format(printf, 3, 4)));
char* descreve_em(char* buf, int tam, const char* formato, ...) {
  // Without room for a terminator nothing is written. In every case the caller gets its own
  // pointer back, so the call can be used inside an expression.
  if (buf == nullptr || tam <= 0) return buf;
  DYNSTR* s = nullptr;
  if (DYNSTR_cria(&s) != DYNSTR_OK) {
    buf[0] = '\0';
    return buf;
  }
  va_list args;
  va_start(args, formato);
  unsigned r = DYNSTR_vprintf(s, formato, args);
  va_end(args);
  // A failed format shows as "*", which keeps it distinct from an empty description.
  yv::copy_text(buf, static_cast<std::size_t>(tam), r == DYNSTR_OK ? DYNSTR_str(s) : "*");
  DYNSTR_destroi(s);
  return buf;
}

}  // namespace

namespace yfilap {

// Both arguments are evaluated before the call, so the step passed as nova runs even after an
// earlier failure; only its code is dropped.
int primeira_falha(int atual, int nova) { return atual != YFILAMSG_OK ? atual : nova; }

}  // namespace yfilap

extern "C" {

// The zero fill is what makes a new record unset: null texts and port 0. On failure *p is null.
int YFILAP_cria(YFILAP** p) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  *p = static_cast<YFILAP*>(std::calloc(1, sizeof(YFILAP)));
  return *p != nullptr ? YFILAMSG_OK : YFILAP_ERR_MEMORIA;
}

// Takes the address of the pointer so that it can be nulled, which makes a second call harmless.
// Unset fields need no test, since freeing null does nothing.
void YFILAP_destroi(YFILAP** p) {
  if (p == nullptr || *p == nullptr) return;
  YFILAP* r = *p;
  for (char* t : {r->hostname, r->exchange, r->routingkey, r->usuario, r->senha}) std::free(t);
  std::free(r);
  *p = nullptr;
}

int YFILAP_guarda_hostname(YFILAP* p, const char* t) { return guarda_texto(p, &YFILAP::hostname, t); }
int YFILAP_guarda_exchange(YFILAP* p, const char* t) { return guarda_texto(p, &YFILAP::exchange, t); }
int YFILAP_guarda_routingkey(YFILAP* p, const char* t) { return guarda_texto(p, &YFILAP::routingkey, t); }
int YFILAP_guarda_usuario(YFILAP* p, const char* t) { return guarda_texto(p, &YFILAP::usuario, t); }
int YFILAP_guarda_senha(YFILAP* p, const char* t) { return guarda_texto(p, &YFILAP::senha, t); }

// No range check is made here: 65536 is stored as given. The text readers and the XML writer apply
// the 0 to 65535 limit.
int YFILAP_guarda_port(YFILAP* p, int porta) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  p->port = porta;
  return YFILAMSG_OK;
}

// The text getters lend the record's own pointer. It is valid until that field is stored again or
// the record is destroyed, and the caller must not free it.
const char* YFILAP_pega_hostname(const YFILAP* p) { return p != nullptr ? p->hostname : nullptr; }
const char* YFILAP_pega_exchange(const YFILAP* p) { return p != nullptr ? p->exchange : nullptr; }
const char* YFILAP_pega_routingkey(const YFILAP* p) { return p != nullptr ? p->routingkey : nullptr; }
const char* YFILAP_pega_usuario(const YFILAP* p) { return p != nullptr ? p->usuario : nullptr; }
const char* YFILAP_pega_senha(const YFILAP* p) { return p != nullptr ? p->senha : nullptr; }
int YFILAP_pega_port(const YFILAP* p) { return p != nullptr ? p->port : 0; }

// Every field is attempted even after a failure, so an error may leave the record partly updated.
int YFILAP_guarda_parametros(YFILAP* p, const char* hostname, int porta, const char* exchange,
                             const char* routingkey, const char* usuario, const char* senha) {
  int r = YFILAP_guarda_hostname(p, hostname);
  r = yfilap::primeira_falha(r, YFILAP_guarda_port(p, porta));
  r = yfilap::primeira_falha(r, YFILAP_guarda_exchange(p, exchange));
  r = yfilap::primeira_falha(r, YFILAP_guarda_routingkey(p, routingkey));
  r = yfilap::primeira_falha(r, YFILAP_guarda_usuario(p, usuario));
  return yfilap::primeira_falha(r, YFILAP_guarda_senha(p, senha));
}

int YFILAP_copia(YFILAP* destino, const YFILAP* origem) {
  if (destino == nullptr || origem == nullptr) return YFILAP_ERR_NULO;
  if (destino == origem) return YFILAMSG_OK;
  int r = YFILAP_guarda_hostname(destino, origem->hostname);
  r = YFILAP_guarda_port(destino, origem->port);
  r = YFILAP_guarda_exchange(destino, origem->exchange);
  r = YFILAP_guarda_routingkey(destino, origem->routingkey);
  r = YFILAP_guarda_usuario(destino, origem->usuario);
  r = YFILAP_guarda_senha(destino, origem->senha);
  return r;
}

int YFILAP_iguais(const YFILAP* a, const YFILAP* b) {
  if (a == nullptr || b == nullptr) return 0;
  auto igual = [](const char* x, const char* y) { return std::strcmp(ou_vazio(x), ou_vazio(y)) == 0; };
  return a->port == b->port && igual(a->hostname, b->hostname) && igual(a->exchange, b->exchange) &&
         igual(a->routingkey, b->routingkey) && igual(a->usuario, b->usuario) && igual(a->senha, b->senha);
}

// A failed step does not stop the others: without a local address the call returns that error, yet
// port, exchange and routing key are still filled.
int YFILAP_carrega_defaults(YFILAP* p) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  int r = YFILAMSG_OK;
  if (p->hostname == nullptr) {
    const char* ip = YFILAP_ip_local();
    r = ip[0] != '\0' ? YFILAP_guarda_hostname(p, ip) : YFILAP_ERR_SEM_IP_LOCAL;
  }
  if (p->port == 0) p->port = 5672;
  if (p->exchange == nullptr) r = yfilap::primeira_falha(r, YFILAP_guarda_exchange(p, "amq.direct"));
  if (p->routingkey == nullptr) {
    char chave[40];
    // The time in seconds becomes the suffix: 1700000000 gives yfilap_6553F100.
    std::snprintf(chave, sizeof chave, "yfilap_%08lX", static_cast<unsigned long>(std::time(nullptr)));
    r = yfilap::primeira_falha(r, YFILAP_guarda_routingkey(p, chave));
  }
  // The deployment's default credentials: settings without a built-in value.
  if (const char* u = std::getenv(YFILAP_VAR_USUARIO); u != nullptr && p->usuario == nullptr)
    r = yfilap::primeira_falha(r, YFILAP_guarda_usuario(p, u));
  if (const char* s = std::getenv(YFILAP_VAR_SENHA); s != nullptr && p->senha == nullptr)
    r = yfilap::primeira_falha(r, YFILAP_guarda_senha(p, s));
  return r;
}

int YFILAP_extrai_def_de_ydic(YFILAP* p, YDIC* d, int com_defaults) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  if (d == nullptr) return com_defaults != 0 ? YFILAP_carrega_defaults(p) : YFILAP_ERR_CFG_HOSTNAME;
  struct Chave {
    const char* nome;
    bool embaralhada;
    int err_falta;
  };
  // The order matters twice: it decides which missing key is reported first, and each position
  // must equal the field's value in Campo.
  static const Chave kChaves[] = {
      {"hostname", false, YFILAP_ERR_CFG_HOSTNAME},     {"port", false, YFILAP_ERR_CFG_PORT},
      {"exchange", false, YFILAP_ERR_CFG_EXCHANGE},     {"routingkey", true, YFILAP_ERR_CFG_ROUTINGKEY},
      {"usuario", true, YFILAP_ERR_CFG_USUARIO},        {"senha", true, YFILAP_ERR_CFG_SENHA},
  };
  for (const Chave& c : kChaves) {
    const char* v = c.embaralhada ? YDIC_cript_recupera(d, c.nome) : YDIC_recupera(d, c.nome);
    if (v == nullptr) {
      if (com_defaults == 0) return c.err_falta;
      // The gap is left for the defaults, which are loaded once after the last key.
      continue;
    }
    // The entry's index is the field: routingkey is at 3, which is kRoutingkey.
    int r = yfilap::guarda_campo(p, static_cast<yfilap::Campo>(&c - kChaves), v);
    // A key that is present but unusable, such as port=abc, ends the reading even with defaults;
    // only absent keys are filled in.
    if (r != YFILAMSG_OK) return r;
  }
  return com_defaults != 0 ? YFILAP_carrega_defaults(p) : YFILAMSG_OK;
}

int YFILAP_extrai_de_ydic(YFILAP* p, YDIC* d) { return YFILAP_extrai_def_de_ydic(p, d, 1); }

int YFILAP_pega_de_cfg(YFILAP* p, const char* arquivo, int com_defaults) {
  if (p == nullptr) return YFILAP_ERR_NULO;
  YDIC* d = cria_dicionario();
  if (d == nullptr) return YFILAP_ERR_DICIONARIO;
  int r = YDIC_le_de_arquivo(d, arquivo != nullptr ? arquivo : kCfgDefault) > 0
              ? YFILAP_extrai_def_de_ydic(p, d, com_defaults)
              : YFILAP_ERR_CFG_VAZIO;
  // The dictionary can go now because the record holds its own copies of the texts.
  YDIC_destroi(d);
  // With defaults a file that could not be read still yields parameters.
  if (com_defaults != 0 && r == YFILAP_ERR_CFG_VAZIO) r = YFILAP_carrega_defaults(p);
  return r;
}

int YFILAP_pega_descritor_de_cfg(YFILAP* p, const char* arquivo) { return YFILAP_pega_de_cfg(p, arquivo, 1); }

int YFILAP_altera_def_em_cfg(const char* arquivo, const char* routingkey, const char* usuario, const char* senha) {
  if (routingkey == nullptr && usuario == nullptr && senha == nullptr) return YFILAP_ERR_NADA_A_GRAVAR;
  YDIC* d = cria_dicionario();
  if (d == nullptr) return YFILAP_ERR_DICIONARIO;
  const char* caminho = arquivo != nullptr ? arquivo : kCfgDefault;
  // The result is ignored on purpose: a missing file leaves the dictionary empty and the save
  // creates it, while existing entries are carried over.
  YDIC_le_de_arquivo(d, caminho);
  // The dictionary stores nothing for a value too long for its scrambled
  // form: read back, such a value fails the call before anything is saved,
  // rather than leaving the old one (or none) in the file.
  bool guardou = true;
  auto guarda = [&](const char* chave, const char* valor) {
    // A null value means keep whatever the file already has for this key.
    if (valor == nullptr) return;
    YDIC_cript_guarda(d, chave, valor);
    const char* lido = YDIC_cript_recupera(d, chave);
    // Once false the flag stays false, so a later value that fits cannot hide an earlier one that
    // did not.
    guardou = guardou && lido != nullptr && std::strcmp(lido, valor) == 0;
  };
  guarda("routingkey", routingkey);
  guarda("usuario", usuario);
  guarda("senha", senha);
  // The dictionary writes a file holding scrambled entries owner-only.
  int r = guardou && YDIC_salva_em_arquivo(d, caminho) > 0 ? YFILAMSG_OK : YFILAP_ERR_CFG_VAZIO;
  YDIC_destroi(d);
  return r;
}

char* YFILAP_descreve(const YFILAP* p, char* buf, int tam) {
  if (p == nullptr) return descreve_em(buf, tam, "%s", "");
  // An empty password prints like an unset one; any other prints as the mask.
  const char* mascara = p->senha != nullptr && p->senha[0] != '\0' ? "***" : "";
  return descreve_em(buf, tam, "%s:%d[%s][%s][%s][%s]", ou_vazio(p->hostname), p->port, ou_vazio(p->exchange),
                     ou_vazio(p->routingkey), ou_vazio(p->usuario), mascara);
}

char* YFILAP_descr_resumido(const YFILAP* p, char* buf, int tam) {
  if (p == nullptr) return descreve_em(buf, tam, "%s", "");
  return descreve_em(buf, tam, "%s:%d[%s]", ou_vazio(p->hostname), p->port, ou_vazio(p->routingkey));
}

const char* YFILAP_ip_local(void) {
  static bool procurou = false;
  static char ip[NI_MAXHOST] = "";
  if (!procurou) {
    // Set before the search, so a search that finds nothing is not repeated: the empty answer
    // stays for the life of the process, even if an interface comes up later.
    procurou = true;
    try {
      // Building the string can throw, and an exception must not escape through the C interface,
      // so a failure becomes an empty address.
      yv::copy_text(ip, sizeof ip, procura_ip_local());
    } catch (...) {
      ip[0] = '\0';
    }
  }
  return ip;
}

const char* YFILAP_nome_cfg_default(void) { return kCfgDefault; }

}  // extern "C"

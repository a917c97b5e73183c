// Inside the store-server client: an operation as a description (SOAP call, settings numbers, reply check, result mapping, trace file), the one runner of every export, and the reply check shared by the services.
#ifndef YV_STORESVC_INTERNO_HPP
#define YV_STORESVC_INTERNO_HPP

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "soapfw.hpp"
#include "storesvc.h"

namespace storesvc {

// The member types of the request tables: texts, and numbers through the
// unsigned handler as the store server has always read them.
using soapfw::Membro;
using soapfw::Tipo;
inline constexpr Tipo T = Tipo::texto;
inline constexpr Tipo U = Tipo::sem_sinal;
// The largest number an integer member carries as itself: the unsigned
// handler writes a larger one as its signed 32-bit value (a negative
// number), and the server reads signed 32 bits.
inline constexpr uint64_t kMaximoMembro = 2147483647;

// The main service of the store server.
extern const PortaSoap tarvelo;

// The members of the operations that carry a document: the document's
// text, the transmitting store and POS.
extern const Membro membros_xml_envio[3];

}  // namespace storesvc

namespace tarveloPortType {
class PortType : public CPortTypeFixo {
 public:
  explicit PortType(CServidorSoap* servidor) : CPortTypeFixo(servidor, storesvc::tarvelo) {}
};
}  // namespace tarveloPortType

namespace storesvc {

// Releases a document handle's document, or its save buffer.
struct DescartaXml {
  void operator()(YXML** h) const { YXML_descarta(h); }
};
struct LiberaGravado {
  void operator()(YXML** h) const { YXML_libera_string_gravado(h); }
};

// A refusal ("NOK", 51) with a server error code from de to ate becomes
// resultado, or resultado + the code when soma is set.
struct MapaErro {
  int de, ate, resultado;
  bool soma = false;
};

// A trace file of the reply document, written when the call succeeded and
// bit 3 of the options in force after the exchange is set: formato is the
// file name, or a format of the counter, which grows by one (modulo) before
// every file.
struct Rastro {
  const char* formato = nullptr;
  unsigned* contador = nullptr;
  unsigned modulo = 0;
  // Open to the owner alone (the document holds a credential).
  bool privado = false;
};

// One request value: a text or number of soapfw, or the caller's document
// written to text (59 for a null handle, 56 when it cannot be written;
// nothing is sent then).
struct Argumento : soapfw::Argumento {
  using soapfw::Argumento::Argumento;
  Argumento(YXML** d) : soapfw::Argumento(""), documento(d), e_documento(true) {}
  YXML** documento = nullptr;
  bool e_documento = false;
};

struct Operacao {
  soapfw::OperacaoSoap soap;
  int servico, operacao;
  int timeout = 5;
  // Settings prefix (null: the store server in use), complement and mode.
  const char* prefixo = nullptr;
  const char* complemento = nullptr;
  int modo = 0;
  // The reply text is a document handed to the caller's handle (checked
  // when raiz is given, else only parsed: 53 when it is not XML); a null
  // handle is refused with 59 before anything else.
  bool documento = false;
  // Root of the reply document checked by verifica_resposta; null: the
  // reply text is not checked.
  const char* raiz = nullptr;
  std::span<const MapaErro> mapa = {};
  // Result of a boolean reply "false".
  int falso = PDVYMWS_ERRO_RECUSADO;
  // Entities decoded in the reply text before the check.
  bool decodifica = false;
  Rastro rastro = {};
  // A result besides 0 whose document is traced too.
  int tambem_rastreado = PDVYMWS_OK;
};

// When the caller's reply handle is emptied: at entry, or once an answer
// arrived (an early failure leaves it as given).
enum class Esvazia { na_entrada, na_resposta };

// Where an export takes the reply.
struct Saida {
  YXML** documento = nullptr;  // the caller's handle: the checked document stays there
  char* mensagem = nullptr;
  unsigned tamanho = 0;
  int* codigo = nullptr;       // the server's error code of a refusal
  std::string* texto = nullptr;  // the reply text of an operation without a check
  Esvazia esvazia = Esvazia::na_entrada;
  const Rastro* rastro = nullptr;  // in place of the operation's own
  int* opcoes_log = nullptr;       // the log options in force after the exchange
};

// Runs one operation: the settings of the store server in use, the session
// (null or empty: none), the arguments in member order, the exchange, then
// the boolean or the reply check with its mapping and trace. Never throws.
int roda(const Operacao& op, const char* sessao, std::initializer_list<Argumento> argumentos,
         const Saida& saida = {});

// The COO text of a movement call as its member's number: null gives 0;
// false for a text that is not a decimal number up to kMaximoMembro.
bool coo_de(const char* coo, int64_t& numero);

// Settings mode of a service: 3 (no general files, the URL client's local
// address by default) for services 16 and 17, else 0.
int modo_servico(int servico);

// Parses a reply text into the handle: Latin-1 unless it declares its own
// encoding. YXML's code.
int carrega_documento(YXML** documento, const char* texto);

// Writes the document to the file, open to the owner alone when privado;
// failures are not reported.
void grava_documento(YXML** documento, const char* nome, bool privado);

// The size of a caller's message buffer as the reply check takes it: 0 for
// a null buffer or a size of 0 or less, which then receive nothing.
unsigned tamanho_mensagem(const char* mensagem, int tamanho);
// The same, with the buffer emptied.
unsigned esvazia_mensagem(char* mensagem, int tamanho);

// The reply check of a document answered as text (0, 51, 53, 54, 55). With
// a documento the parsed document stays in the caller's handle.
int verifica_resposta(int opcoes_log, const char* texto, const char* raiz, YXML** documento, int* codigo,
                      char* mensagem, unsigned tamanho);
int verifica_resposta_xml(int opcoes_log, YXML** documento, const char* texto, const char* raiz, int* codigo,
                          char* mensagem, unsigned tamanho);
// verifica_resposta over a copy with its entities decoded; 58 without memory
// for the copy.
int verifica_resposta_decodificada(int opcoes_log, const char* texto, const char* raiz, YXML** documento,
                                   int* codigo, char* mensagem, unsigned tamanho);
// Decodes the entities of a text in place, keeping those of the markup
// characters; answers texto.
char* decodifica_entidades(char* texto);

}  // namespace storesvc

#endif

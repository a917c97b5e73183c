// Inside the store-server client: an operation as a description (SOAP call, settings numbers, reply check, result mapping, trace file), the one runner of every export, and the reply check shared by the services.
#ifndef YV_STORESVC_INTERNO_HPP
#define YV_STORESVC_INTERNO_HPP

#include <initializer_list>
#include <span>
#include <string>

#include "soapfw.hpp"
#include "storesvc.h"

namespace storesvc {

// The main service of the store server.
extern const PortaSoap tarvelo;

}  // namespace storesvc

namespace tarveloPortType {
class PortType : public CPortTypeFixo {
 public:
  explicit PortType(CServidorSoap* servidor) : CPortTypeFixo(servidor, storesvc::tarvelo) {}
};
}  // namespace tarveloPortType

namespace storesvc {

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
};

struct Operacao {
  soapfw::OperacaoSoap soap;
  int servico, operacao;
  int timeout = 5;
  // Root of the reply document checked by verifica_resposta; null: the
  // reply text is not checked.
  const char* raiz = nullptr;
  std::span<const MapaErro> mapa = {};
  // Result of a boolean reply "false".
  int falso = PDVYMWS_ERRO_RECUSADO;
  // Entities decoded in the reply text before the check.
  bool decodifica = false;
  Rastro rastro = {};
};

// Where an export takes the reply.
struct Saida {
  YXML** documento = nullptr;  // the caller's handle: the checked document stays there
  char* mensagem = nullptr;
  unsigned tamanho = 0;
  int* codigo = nullptr;       // the server's error code of a refusal
  std::string* texto = nullptr;  // the reply text of an operation without a check
};

// Runs one operation: the settings of the store server in use, the session
// (null or empty: none), the arguments in member order, the exchange, then
// the boolean or the reply check with its mapping and trace. Never throws.
int roda(const Operacao& op, const char* sessao, std::initializer_list<soapfw::Argumento> argumentos,
         const Saida& saida = {});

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

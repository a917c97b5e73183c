// The SOAP client framework of the store-server services: call settings, port types, the request writer and reply reader, typed element handlers, the coded exception, Base64 and the one stub that runs an operation from its description; one module (soapfw.cpp) that every library calling these services compiles in.
#ifndef YV_SOAPFW_HPP
#define YV_SOAPFW_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "yv_boundary.hpp"

// Codes of the framework: the exceptions it raises and the SOAP client's
// results mapped onto them. The libraries that compile the framework in
// publish them in their own headers.
namespace soapfw {
enum Codigo : int {
  FAULT = 1,             // the first element of the SOAP body is a Fault
  SEM_RESPOSTA = 2,      // the SOAP client answered 0 with no reply text
  SEM_URL = 4,
  MEMORIA = 5,           // also any exception that is not a CYExcecao
  SEM_BUFFER = 6,
  CURL = 7,
  ARQUIVO_SAIDA = 9,
  INICIA_CURL = 11,
  HOST = 12,
  YURL = 13,             // any other SOAP client result (HTTP error status, no address ...)
  SAAS = 14,
  TAG_FECHANDO = 15,
  ARRAY = 16,
  TIPO_DO_ARRAY = 17,
  ARRAY_OUTRO_TIPO = 18,
  SIMBOLO = 19,
  ASPAS = 20,
  ENTIDADE = 21,
  BOOLEANO = 22,
  TIMEOUT = 30,
  FIM_DA_RESPOSTA = 31,
  CONEXAO = 43,
  MANIPULA_ARQUIVO = 61,
};

// The framework's code for a result of the SOAP client (0 stays 0).
int codigo_do_cliente(int resultado_yurl);

// A decimal floating-point text with a point, whatever the locale, read
// whole; any other text, or one past double's range, throws CYExcecao
// BOOLEANO as a bad boolean does. A null or blank text is 0.
double real_de_texto(const char* texto);
// No text, or blanks only: what a reply's number element without a number
// reads as (0), as it always has.
bool sem_numero(std::string_view texto);

// The largest amount of money, in cents: that of a money value (FIXVAL,
// 2^47 - 1 units), 1407374883553.27.
constexpr int64_t kMaxCentavos = (int64_t{1} << 47) - 1;

// An amount of money in a decimal text, in whole cents: digits, a point
// before at most two decimals (further ones only as zeros), an optional "+"
// and blanks around, from 0 to kMaxCentavos. False, with 0, for any other
// text (null, empty, a minus sign, a comma, an exponent, "inf", a third
// decimal, a value beyond the range): it would be read as another amount.
bool centavos_de_texto(const char* texto, int64_t& centavos);

// "#x" or "#X" with hexadecimal digits, or "#" with decimal digits: the
// number (wrapping above 64 bits); false for any other entity text.
bool referencia_numerica(std::string_view entidade, unsigned long long& valor);

// The store servers: the regular one (no marker file) and the two
// alternatives, each chosen while its marker file exists.
struct LinhaServidor {
  const char* prefixo;
  const char* marcador;
};
extern const LinhaServidor servidores[3];

// Whether the file exists, asked again (up to three times in all) while the
// system answers "permission denied": a file being replaced by another
// process can be refused for a moment.
bool arquivo_existe(const char* nome);

// The settings prefix of the store server in use: "YMAA" when its marker
// file "YMAASERV.TXT" exists, else "YMBB" with "YMBBSERV.TXT", else the
// regular "YMWS". Asked at every call, so a switch made by another process
// counts from its next call.
const char* prefixo_servidor();
}  // namespace soapfw

// The exception of the framework: a code, logged with its message when it is
// made. Caught at every export, which answers the code.
class CYExcecao {
 public:
  CYExcecao(int codigo, const char* mensagem, const char* modulo, unsigned linha);
  virtual ~CYExcecao() = default;
  int codigo;
};

class CCodec {
 public:
  virtual void codifica(std::string& saida, const std::string& entrada) const = 0;
  virtual void decodifica(std::string& saida, const std::string& entrada) const = 0;
  virtual ~CCodec() = default;
};

// Standard Base64 (RFC 4648, "=" padding, no line breaks); decoding skips
// every character outside the alphabet, "=" included.
class CCodecBase64 : public CCodec {
 public:
  void codifica(std::string& saida, const std::string& entrada) const override;
  void decodifica(std::string& saida, const std::string& entrada) const override;
};

// The settings of one call: the layered settings files (prefix, suffix,
// service, operation, default operation, complement, mode), time-out, log
// options and SaaS session. Lives for one export.
class CServidorSoap {
 public:
  CServidorSoap(int timeout, int opcoes_log);
  virtual ~CServidorSoap();
  CServidorSoap(const CServidorSoap&) = delete;
  CServidorSoap& operator=(const CServidorSoap&) = delete;

  int configura_tudo(const char* prefixo, const char* sufixo, int servico, int operacao, int operacao_padrao,
                     const char* complemento, int modo);
  int configura(const char* prefixo, const char* sufixo, int servico, int operacao, int operacao_padrao);
  int configura_complemento(const char* prefixo, const char* sufixo, int servico, int operacao,
                            int operacao_padrao, const char* complemento);
  // With the prefix of the store server in use and ".CFG".
  int configura_padrao(int servico, int operacao, int operacao_padrao);
  // An empty text counts as no session. The text is not copied.
  void guarda_sessao(const char* sessao);
  // The configured address and path (without its leading "/"), or an empty
  // text; valid until the next call of the same reader.
  const char* le_endereco();
  const char* le_path();

  const char* sessao = nullptr;
  std::optional<std::string> prefixo, sufixo, complemento;
  int servico = 0, operacao = 0, operacao_padrao = 0;
  int timeout;
  // From the constructor; after every exchange, the options in force in the
  // SOAP client (those of the settings files).
  int opcoes_log;
  int modo = 0;

 private:
  struct Libera {
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Libera> endereco_, path_;
};

class CXml;

// The base of the service stubs: the three texts of a service and the SOAP
// exchange.
class CPortType {
 public:
  explicit CPortType(CServidorSoap* servidor) : servidor(servidor) {}
  virtual ~CPortType() = default;
  // The XML namespace of the service, without "urn:"; the first part of the
  // SOAPAction.
  virtual const char* pega_namespace() const { return nullptr; }
  // Appended to the configured path when the port type has no path.
  virtual const char* pega_nome_porta() const { return nullptr; }
  virtual const char* pega_path() const { return nullptr; }

  // Sends the body written in xml with the action ("#" and the operation
  // name) and leaves xml reading, just after the start tag of the SOAP body.
  // A secret call (a password in the request) is never dumped into the log,
  // whatever the options say. Throws CYExcecao.
  void acessa(const char* acao, CXml& xml, bool sigilo = false);

  CServidorSoap* servidor;
};

// The three texts of a service as constants.
struct PortaSoap {
  const char* ns;
  const char* nome_porta;
  const char* path;
};

// A port type made of a PortaSoap: every service of the store server is one.
class CPortTypeFixo : public CPortType {
 public:
  CPortTypeFixo(CServidorSoap* servidor, const PortaSoap& porta) : CPortType(servidor), porta_(porta) {}
  const char* pega_namespace() const override { return porta_.ns; }
  const char* pega_nome_porta() const override { return porta_.nome_porta; }
  const char* pega_path() const override { return porta_.path; }

 private:
  const PortaSoap& porta_;
};

// Writer of a request body, then (after carrega) a pull reader of the reply.
class CXml {
 public:
  CXml();
  virtual ~CXml();
  CXml(const CXml&) = delete;
  CXml& operator=(const CXml&) = delete;

  bool lendo() const { return lendo_; }
  bool escrevendo() const { return saida_ != nullptr; }
  // The body written so far (empty once reading).
  const std::string& pega_texto() const;
  // Switches to reading over a copy of the text, for good.
  void carrega(const char* texto);

  // Writing: "<nome>", true. Reading: reads the next tag and answers whether
  // it opens (or closes: the kind is not told) an element of that local
  // name; a null name answers true without reading.
  bool abre_tag(const char* nome);
  // Writing: "</nome>". Reading: the next tag must be a closing one (15);
  // its name is not compared.
  void fecha_tag(const char* nome);
  // abre_tag and, when it succeeds, fecha_tag.
  bool elemento_vazio(const char* nome);

  // The next tag: false for a closing tag. A self-closed tag with
  // attributes keeps no name, so that no element name matches it.
  bool le_tag(bool* auto_fechada);
  const char* pega_nome_local() const { return nome_local_; }
  const char* pega_tipo() const { return tipo_; }
  // Character data up to the next "<", entities decoded; Base64 decoded
  // when the element's type is "xsd:base64Binary".
  void le_texto(std::string& destino);
  // The entity after a "&" already read.
  char le_entidade();
  // The index of the element's text in a null-terminated list (19 when none).
  int le_simbolo(const char* const* nomes);

  void escreve_texto(const char* texto) { escreve_escapado(texto, 100); }
  // Bytes of the entity table whose level is not above nivel as "&name;",
  // other bytes of 128 and above as "&#xHH;", the rest as they are.
  void escreve_escapado(const char* texto, int nivel);

  bool abre_array(const char* tipo, unsigned long n);
  void fecha_array() { fecha_tag("SOAP-ENC:Array"); }

  std::size_t pega_posicao() const { return pos_; }
  void volta_posicao(std::size_t posicao) { pos_ = posicao < texto_.size() ? posicao : texto_.size(); }

 private:
  int proximo();
  int espia() const;
  void pula_ate(char c, const char* mensagem);

  // Present while writing; reading keeps the text and a read position.
  std::unique_ptr<std::string> saida_;
  bool lendo_ = false;
  std::string texto_;
  std::size_t pos_ = 0;
  char tag_[256] = {};
  char* nome_local_ = tag_;
  char tipo_[32] = {};
  bool auto_fechada_ = false;
  CCodecBase64 codec_;
};

// Typed element handlers: writing, the element with the value; reading, the
// element's value (with a null name the start tag counts as read already).
// A number read whole within its type (long and uint as the server's 32
// bits) or refused with CYExcecao BOOLEANO, as a bad boolean.
void basesoap_trata_string(CXml& xml, const char* nome, std::string& valor);
void basesoap_trata_boolean(CXml& xml, const char* nome, bool& valor);
void basesoap_trata_long(CXml& xml, const char* nome, long& valor);
void basesoap_trata_int(CXml& xml, const char* nome, int& valor);
void basesoap_trata_uint(CXml& xml, const char* nome, unsigned& valor);
void basesoap_trata_short(CXml& xml, const char* nome, short& valor);
void basesoap_trata_ushort(CXml& xml, const char* nome, unsigned short& valor);
void basesoap_trata_uchar(CXml& xml, const char* nome, unsigned char& valor);
void basesoap_trata_double(CXml& xml, const char* nome, double& valor);
void basesoap_trata_int64(CXml& xml, const char* nome, int64_t& valor);
void basesoap_trata_ignorado(CXml& xml, const char* nome);

namespace soapfw {

// The handler a member is written or read with.
enum class Tipo { texto, inteiro, sem_sinal, real, booleano, int64, ignorado };

struct Membro {
  const char* nome;
  Tipo tipo;
};

// One SOAP operation: request element "ns:<nome>" with the members in order,
// action "#<nome>" unless given, response element "ns:<nome>Response" with
// one member read (none: an element without content).
struct OperacaoSoap {
  const PortaSoap* porta;
  const char* nome;
  std::span<const Membro> membros;
  const char* resposta = "return";
  Tipo tipo_resposta = Tipo::texto;
  bool sigilo = false;
  const char* acao = nullptr;
};

// One request value, in member order: a text (null is empty) or a number.
struct Argumento {
  Argumento(const char* t) : texto(t != nullptr ? t : "") {}
  Argumento(std::string t) : texto(std::move(t)) {}
  Argumento(int v) : numero(v) {}
  Argumento(unsigned v) : numero(v) {}
  Argumento(int64_t v) : numero(v) {}
  Argumento(double v) : real(v) {}
  std::string texto;
  int64_t numero = 0;
  double real = 0;
};

struct Resposta {
  std::string texto;
  bool booleano = false;
};

// The stub every operation runs: writes the request, exchanges it and reads
// the response member into resposta (left as it was when the response
// element is missing). Throws CYExcecao.
void executa(CServidorSoap& servidor, const OperacaoSoap& op, std::span<const Argumento> argumentos,
             Resposta& resposta);

// Runs corpo(); a CYExcecao becomes its code and any other exception
// MEMORIA, so that nothing crosses an export.
template <typename F>
int fronteira(F&& corpo) {
  return yv::guard(static_cast<int>(MEMORIA), [&]() -> int {
    try {
      return corpo();
    } catch (const CYExcecao& e) {
      return e.codigo;
    }
  });
}

}  // namespace soapfw

#endif

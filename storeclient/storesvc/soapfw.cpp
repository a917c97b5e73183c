// The SOAP client framework of the store-server services, compiled into every library that calls them: settings of a call, the exchange through the URL client's SOAP client, the request writer and reply reader, typed handlers and the stub run from an operation's description.
#include "soapfw.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "httpcli.h"
#include "int64.h"
#include "soapcli.h"
#include "yv_base64.hpp"
#include "yv_number.hpp"

namespace soapfw {

// Row order is precedence: prefixo_servidor tries rows 1 and 2 in turn, so YMAA wins when both
// marker files exist, and row 0 is the fallback. The marker names carry no directory, so they are
// looked up in the current directory of the process.
const LinhaServidor servidores[3] = {
    {"YMWS", nullptr},
    {"YMAA", "YMAASERV.TXT"},
    {"YMBB", "YMBBSERV.TXT"},
};

namespace {

// The message only reaches the log line that the exception prints when it is made; callers get
// nothing but the code.
struct Mapeamento {
  int resultado;
  int codigo;
  const char* mensagem;
};

// The SOAP client's results that have a code of their own; any other is YURL.
constexpr Mapeamento kCodigos[] = {
    {YURL_ERRO_ALOCA, MEMORIA, "falta de mem\xF3ria em YURL"},
    {YURL_ERRO_DICIONARIO, MEMORIA, "falta de mem\xF3ria em YURL"},
    {YURL_ERRO_CFG, MEMORIA, "falta de mem\xF3ria em YURL"},
    {YURL_ERRO_SEM_ENDERECO, SEM_URL, "faltou a URL e a configura\xE7\xE3o do servidor"},
    {YURL_ERRO_DYNSTR, MEMORIA, "falta de mem\xF3ria em YURL"},
    {YURL_ERRO_EASY, MEMORIA, "falta de mem\xF3ria em YURL"},
    {7, CURL, "falha ao executar cURL"},
    {YURL_ERRO_ARQUIVO, ARQUIVO_SAIDA, "falha ao abrir arquivo de sa\xED" "da de YURL"},
    {YURL_ERRO_SOAP_CRIA, MEMORIA, "falta de mem\xF3ria em YURL"},
    {YURL_ERRO_SOAP_RESPOSTA, SEM_BUFFER, "n\xE3o criou string din\xE2mico para resposta em YURL"},
    {YURL_ERRO_INICIALIZA, INICIA_CURL, "falha ao inicializar cURL"},
    {YURL_ERRO_RESOLVE, HOST, "falha ao resolver host"},
    {YURL_ERRO_MEMORIA, MEMORIA, "falta de mem\xF3ria em YURL"},
    {YURL_ERRO_LEITURA, MANIPULA_ARQUIVO, "falha ao manipular arquivo"},
    {YURL_ERRO_TIMEOUT, TIMEOUT, "time-out"},
    {YURL_ERRO_CONEXAO, CONEXAO, "falha na conexao"},
    {YURL_ERRO_SAAS_500, SAAS, "falha no redirecionador SaaS"},
};

// Answers a row with static storage, so the reference stays valid after the return; acessa takes
// both the code and the message from it.
const Mapeamento& mapeamento(int resultado) {
  static constexpr Mapeamento outro{0, YURL, "falha em YURL"};
  for (const auto& m : kCodigos)
    if (m.resultado == resultado) return m;
  return outro;
}

}  // namespace

// Success is settled before the table, which is searched for failures only.
int codigo_do_cliente(int resultado_yurl) {
  return resultado_yurl == 0 ? 0 : mapeamento(resultado_yurl).codigo;
}

bool arquivo_existe(const char* nome) {
  // A null name, such as the marker of the regular server, counts as a missing file.
  if (nome == nullptr) return false;
  for (int i = 0; i < 3; ++i) {
    if (::access(nome, F_OK) == 0) return true;
    // Only a refusal is worth asking again, and it is asked at once, without a pause; any other
    // error, such as a file that is not there, ends the search.
    if (errno != EACCES) return false;
  }
  return false;
}

const char* prefixo_servidor() {
  // Starts at 1 because row 0 has no marker.
  for (int i = 1; i <= 2; ++i)
    if (arquivo_existe(servidores[i].marcador)) return servidores[i].prefixo;
  return servidores[0].prefixo;
}

// An empty text also gives npos, so it counts as blank. Only these four characters are blanks
// here, fewer than centavos_de_texto accepts.
bool sem_numero(std::string_view texto) { return texto.find_first_not_of(" \t\r\n") == std::string_view::npos; }

double real_de_texto(const char* texto) {
  // Blank text is settled before the conversion, so an element without content is 0 and not an
  // error.
  if (texto == nullptr || sem_numero(texto)) return 0.0;
  // "1.5x" or a value past double's range is another amount than the text's.
  const auto v = yv::double_value(texto);
  if (!v) throw CYExcecao(BOOLEANO, "valor desconhecido para double.", "basesoap", __LINE__);
  return *v;
}

// Works on whole digits and never on a double, so no cent is lost to rounding: "12.3" gathers 1,
// 12, 123 and is then padded to 1230.
bool centavos_de_texto(const char* texto, int64_t& centavos) {
  // Set first, so that every false exit leaves 0; the sum is copied out only once the whole text
  // has been accepted.
  centavos = 0;
  if (texto == nullptr) return false;
  // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return, tested by value
  // so that the locale has no say.
  const auto branco = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
  std::string_view t(texto);
  while (!t.empty() && branco(t.front())) t.remove_prefix(1);
  while (!t.empty() && branco(t.back())) t.remove_suffix(1);
  // Blanks are already gone from the ends, so a blank after the sign ("+ 5") stays in the digits
  // and is refused there, as is a second sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // Splits at the first point; a second one lands among the decimals and is refused as a character
  // that is not a digit.
  const size_t ponto = t.find('.');
  const std::string_view inteiros = t.substr(0, ponto);
  const std::string_view decimais = ponto == std::string_view::npos ? std::string_view() : t.substr(ponto + 1);
  // Refuses "", "+" and "." alone, while one side may be missing: ".5" is 50 and "5." is 500.
  if (inteiros.empty() && decimais.empty()) return false;
  uint64_t v = 0;
  const auto soma = [&v](char c) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<uint64_t>(c - '0');
    // The limit v * 10 + d <= kMaxCentavos, rearranged so that nothing can overflow. With v =
    // 14073748835532, a 7 passes and gives exactly the maximum; an 8 makes the right side
    // 14073748835531 and is refused.
    if (v > (static_cast<uint64_t>(kMaxCentavos) - d) / 10) return false;
    v = v * 10 + d;
    return true;
  };
  for (char c : inteiros)
    if (!soma(c)) return false;
  // The first two decimals are cents and join the sum; from the third on only zeros pass, so
  // "1.500" is 150 and "1.505" is refused.
  for (size_t i = 0; i < decimais.size(); ++i)
    if (i < 2 ? !soma(decimais[i]) : decimais[i] != '0') return false;
  // Pads to two decimals, which turns units into cents: "7" becomes 700. The padding goes through
  // the same limit check.
  for (size_t i = decimais.size(); i < 2; ++i)
    if (!soma('0')) return false;
  centavos = static_cast<int64_t>(v);
  return true;
}

// Takes the entity without its "&" and ";". The value is set only on success: "#xE7" and "#231"
// both give 231, while "#" and "#x" are refused for having no digits.
bool referencia_numerica(std::string_view e, unsigned long long& valor) {
  if (e.size() < 2 || e[0] != '#') return false;
  const bool hexa = e[1] == 'x' || e[1] == 'X';
  std::string_view digitos = e.substr(hexa ? 2 : 1);
  if (digitos.empty()) return false;
  unsigned long long v = 0;  // wraps: only the low byte is ever used
  for (char c : digitos) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hexa && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hexa && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // For "#xE7": 0 * 16 + 14 = 14, then 14 * 16 + 7 = 231.
    v = v * (hexa ? 16 : 10) + static_cast<unsigned>(d);
  }
  valor = v;
  return true;
}

}  // namespace soapfw

namespace {

constexpr char kAbrir[] = "acabou sem abrir tag";
constexpr char kFechar[] = "acabou sem fechar tag";

// The level is the lowest one at which the writer escapes the character; the reader ignores it and
// knows every name.
struct Entidade {
  unsigned char codigo;
  const char* nome;
  int nivel;
};

// First row of a code decides how it is written: the blank is "nbsp".
constexpr Entidade kEntidades[] = {
    {60, "lt", 0},    {62, "gt", 0},    {38, "amp", 0},   {34, "quot", 1},  {32, "nbsp", 1},
    {174, "reg", 1},  {169, "copy", 1}, {32, "ensp", 1},  {32, "emsp", 1},  {39, "apos", 1},
};

// Takes the first row of the code, so the later rows for 32 are reached by name only.
const Entidade* entidade_do_codigo(unsigned char c) {
  for (const auto& e : kEntidades)
    if (e.codigo == c) return &e;
  return nullptr;
}

// Exact comparison, upper and lower case distinct. The names "nbsp", "ensp" and "emsp" all read as
// a plain blank.
const Entidade* entidade_do_nome(std::string_view nome) {
  for (const auto& e : kEntidades)
    if (nome == e.nome) return &e;
  return nullptr;
}

// Cuts the namespace prefix: "ns:item" gives "item", and a name without a colon is answered whole.
// The result points into the argument and lives no longer than it.
const char* depois_dos_dois_pontos(const char* nome) {
  const char* p = std::strchr(nome, ':');
  return p != nullptr ? p + 1 : nome;
}

// The six-bit value of a character, or -1 outside the alphabet, which the decoder takes as "skip".
int valor_base64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// The message is logged and not kept, so whoever catches the exception has only the code. A null
// message is logged as an empty one.
CYExcecao::CYExcecao(int codigo, const char* mensagem, const char* modulo, unsigned linha) : codigo(codigo) {
  YURL_log_print("Excecao,%s(%u):%d[%s].", modulo, linha, codigo, mensagem != nullptr ? mensagem : "");
}

void CCodecBase64::codifica(std::string& saida, const std::string& entrada) const { saida = yv::base64(entrada); }

// Gathers six bits per character and puts out three bytes for every four: "TWFu" gives "Man".
void CCodecBase64::decodifica(std::string& saida, const std::string& entrada) const {
  // The output is emptied before the input is read, so the two must be different strings.
  saida.clear();
  // Three bytes for each full group, plus at most two from an unfinished one.
  saida.reserve(entrada.size() / 4 * 3 + 2);
  unsigned grupo = 0;
  int n = 0;
  for (char ch : entrada) {
    const int v = valor_base64(static_cast<unsigned char>(ch));
    // Skipped characters do not count towards the group, so a line break in the middle of four
    // characters does no harm.
    if (v < 0) continue;
    grupo = grupo << 6 | static_cast<unsigned>(v);
    if (++n == 4) {
      saida += static_cast<char>(grupo >> 16 & 255);
      saida += static_cast<char>(grupo >> 8 & 255);
      saida += static_cast<char>(grupo & 255);
      grupo = 0;
      n = 0;
    }
  }
  // A final group of k valid characters carries k - 1 bytes.
  if (n >= 2) {
    // Moves the unfinished group to the top of the 24 bits, where the shifts expect it. "TWE=" has
    // three valid characters, is shifted by 6 and gives "Ma". A single leftover character has only
    // six bits, less than a byte, and is dropped.
    grupo <<= 6 * (4 - n);
    saida += static_cast<char>(grupo >> 16 & 255);
    if (n == 3) saida += static_cast<char>(grupo >> 8 & 255);
  }
}

// ---- CServidorSoap ----

void CServidorSoap::Libera::operator()(char* p) const { YURLSOAPCLI_libera_memoria(p); }

CServidorSoap::CServidorSoap(int timeout, int opcoes_log) : timeout(timeout), opcoes_log(opcoes_log) {}

CServidorSoap::~CServidorSoap() = default;

namespace {
// Keeps null apart from an empty text; texto_de hands the same difference back to the client.
std::optional<std::string> copia(const char* s) {
  return s != nullptr ? std::optional<std::string>(s) : std::nullopt;
}
// The pointer is valid only until the setting is assigned again.
const char* texto_de(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }
}  // namespace

// The other two forms end here. The texts are copied, so the caller may release its own; time-out,
// log options and session stay as they were. Always answers 0.
int CServidorSoap::configura_tudo(const char* prefixo_, const char* sufixo_, int servico_, int operacao_,
                                  int operacao_padrao_, const char* complemento_, int modo_) {
  prefixo = copia(prefixo_);
  sufixo = copia(sufixo_);
  complemento = copia(complemento_);
  servico = servico_;
  operacao = operacao_;
  operacao_padrao = operacao_padrao_;
  modo = modo_;
  return 0;
}

// Also clears the complement and the mode left by an earlier configuration.
int CServidorSoap::configura(const char* prefixo_, const char* sufixo_, int servico_, int operacao_,
                             int operacao_padrao_) {
  return configura_tudo(prefixo_, sufixo_, servico_, operacao_, operacao_padrao_, nullptr, 0);
}

int CServidorSoap::configura_complemento(const char* prefixo_, const char* sufixo_, int servico_, int operacao_,
                                         int operacao_padrao_, const char* complemento_) {
  return configura_tudo(prefixo_, sufixo_, servico_, operacao_, operacao_padrao_, complemento_, 0);
}

// The marker files are asked here and the prefix is kept, so a switch of server made later does
// not reach this object until it is configured again.
int CServidorSoap::configura_padrao(int servico_, int operacao_, int operacao_padrao_) {
  return configura(soapfw::prefixo_servidor(), ".CFG", servico_, operacao_, operacao_padrao_);
}

// Since only the pointer is kept, the caller's text must stay alive until the last exchange made
// with this object.
void CServidorSoap::guarda_sessao(const char* sessao_) {
  sessao = sessao_ != nullptr && *sessao_ != '\0' ? sessao_ : nullptr;
}

const char* CServidorSoap::le_endereco() {
  // Frees the previous text before asking for the new one: a pointer handed out earlier ends here,
  // even when the new read gives nothing.
  endereco_.reset();
  endereco_.reset(YURLSOAPCLI_C_le_ender_de_cfg(texto_de(prefixo), texto_de(sufixo), servico, operacao,
                                                operacao_padrao, texto_de(complemento), modo));
  return endereco_ ? endereco_.get() : "";
}

// Held apart from the address, so reading one does not invalidate the other.
const char* CServidorSoap::le_path() {
  path_.reset();
  path_.reset(YURLSOAPCLI_C_le_path_de_cfg(texto_de(prefixo), texto_de(sufixo), servico, operacao,
                                           operacao_padrao, texto_de(complemento), modo));
  return path_ ? path_.get() : "";
}

// ---- CPortType ----

void CPortType::acessa(const char* acao, CXml& xml, bool sigilo) {
  CServidorSoap& s = *servidor;
  const std::string corpo = xml.pega_texto();
  char* resposta = nullptr;
  // Passed in and out: it enters with the options of this object and returns with those the client
  // leaves in it.
  long opcoes = s.opcoes_log;
  // Both functions take the same arguments, so the secret and the ordinary call share one argument
  // list.
  const auto acessa_cliente = sigilo ? YURLSOAPCLI_C_SaaS_acessa_sigilo : YURLSOAPCLI_C_SaaS_acessa;
  const int r = acessa_cliente(&resposta, &opcoes, s.timeout, s.opcoes_log, texto_de(s.prefixo),
                               texto_de(s.sufixo), s.servico, s.operacao, s.operacao_padrao,
                               texto_de(s.complemento), s.modo, acao, pega_namespace(), pega_path(),
                               pega_nome_porta(), corpo.c_str(), s.sessao);
  // Takes ownership before the result is tested, so a reply allocated along with a failure is
  // freed when the exception leaves.
  std::unique_ptr<char, void (*)(char*)> guarda(resposta, YURLSOAPCLI_libera_memoria);
  // Stored before the test, so the options are updated after a failed exchange too.
  s.opcoes_log = static_cast<int>(opcoes);
  if (r != 0) {
    const auto& m = soapfw::mapeamento(r);
    throw CYExcecao(m.codigo, m.mensagem, "PortType", __LINE__);
  }
  if (resposta == nullptr)
    throw CYExcecao(soapfw::SEM_RESPOSTA, "acesso YURLSOAPCLI bem sucedido mas sem resposta alocada", "PortType",
                    __LINE__);
  const char* texto = resposta;
  // The declaration must go, as le_tag would take "?xml" for an element name. The search starts
  // one character in, to pass the declaration's own "<"; if no tag follows, the empty text makes
  // the loop below throw FIM_DA_RESPOSTA.
  if (std::strncmp(texto, "<?xml ", 6) == 0) {
    const char* p = std::strchr(texto + 1, '<');
    texto = p != nullptr ? p : "";
  }
  xml.carrega(texto);
  // carrega made its own copy, so the client's buffer can go before the parsing; texto points into
  // it and must not be used from here on.
  guarda.reset();
  // Passes over the envelope and any header. Each turn moves forward or throws at the end of the
  // text, so a reply without a body ends in an exception and not in an endless loop.
  while (!xml.abre_tag("SOAP-ENV:Body")) {
  }
  // Looking for a Fault consumes the first tag of the body; going back to this position leaves it
  // for executa to read.
  const std::size_t posicao = xml.pega_posicao();
  if (xml.abre_tag("SOAP-ENV:Fault"))
    throw CYExcecao(soapfw::FAULT, "servidor SOAP retornou falha", "PortType", __LINE__);
  xml.volta_posicao(posicao);
}

// ---- CXml ----

CXml::CXml() : saida_(std::make_unique<std::string>()) {}

CXml::~CXml() = default;

// While reading there is no output buffer, so a static empty string gives the reference something
// lasting to refer to.
const std::string& CXml::pega_texto() const {
  static const std::string vazio;
  return saida_ ? *saida_ : vazio;
}

// Dropping the output buffer is what ends writing, so an object is either writing or reading and
// never both. A null text is read as an empty one.
void CXml::carrega(const char* texto) {
  saida_.reset();
  texto_ = texto != nullptr ? texto : "";
  pos_ = 0;
  lendo_ = true;
}

// Converted through unsigned char, so that a byte of 128 or more cannot be mistaken for the -1
// that marks the end.
int CXml::proximo() { return pos_ < texto_.size() ? static_cast<unsigned char>(texto_[pos_++]) : -1; }

int CXml::espia() const { return pos_ < texto_.size() ? static_cast<unsigned char>(texto_[pos_]) : -1; }

// Leaves the position just after the character. When it is missing, the position goes to the end
// before the throw.
void CXml::pula_ate(char c, const char* mensagem) {
  const std::size_t p = texto_.find(c, pos_);
  if (p == std::string::npos) {
    pos_ = texto_.size();
    throw CYExcecao(soapfw::FIM_DA_RESPOSTA, mensagem, "Xml", __LINE__);
  }
  pos_ = p + 1;
}

bool CXml::abre_tag(const char* nome) {
  if (escrevendo()) {
    if (nome == nullptr) return false;
    *saida_ += '<';
    *saida_ += nome;
    *saida_ += '>';
    return true;
  }
  if (!lendo()) return false;
  if (nome == nullptr) return true;
  // A self-closed element is refused because no closing tag follows it for fecha_tag to consume.
  bool auto_fechada = false;
  le_tag(&auto_fechada);
  // Prefixes are cut on both sides, so the server may use another one than the caller. A tag that
  // does not match has still been consumed; a caller that needs it must go back to a saved
  // position, as acessa does.
  return !auto_fechada && std::strcmp(nome_local_, depois_dos_dois_pontos(nome)) == 0;
}

void CXml::fecha_tag(const char* nome) {
  if (escrevendo()) {
    if (nome == nullptr) return;
    *saida_ += "</";
    *saida_ += nome;
    *saida_ += '>';
    return;
  }
  if (!lendo()) return;
  // Passes over text left before the tag. If the tag found opens an element, the content was not
  // the plain text expected and TAG_FECHANDO is thrown.
  pula_ate('<', kAbrir);
  const int c = proximo();
  if (c < 0) throw CYExcecao(soapfw::FIM_DA_RESPOSTA, kFechar, "Xml", __LINE__);
  if (c != '/') throw CYExcecao(soapfw::TAG_FECHANDO, "esperava tag fechando", "Xml", __LINE__);
  pula_ate('>', kFechar);
}

// fecha_tag runs only after a match; on false the tag read is already consumed.
bool CXml::elemento_vazio(const char* nome) {
  if (!abre_tag(nome)) return false;
  fecha_tag(nome);
  return true;
}

// Reads one tag into tag_, its type attribute into tipo_ and points nome_local_ past the prefix.
// These stay until the next call, and le_texto relies on the type still being there.
bool CXml::le_tag(bool* auto_fechada) {
  tag_[0] = '\0';
  tipo_[0] = '\0';
  nome_local_ = tag_;
  auto_fechada_ = false;
  if (auto_fechada != nullptr) *auto_fechada = false;
  if (!lendo()) return false;
  pula_ate('<', kAbrir);
  std::size_t n = 0;
  bool atributos = false;
  for (;;) {
    if (n == sizeof tag_ - 1) {  // the rest of a long name is read as attribute text
      atributos = true;
      break;
    }
    const int c = proximo();
    if (c <= 0) throw CYExcecao(soapfw::FIM_DA_RESPOSTA, kFechar, "Xml", __LINE__);
    if (c == '>') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      atributos = true;
      break;
    }
    tag_[n++] = static_cast<char>(c);
  }
  tag_[n] = '\0';
  bool fechada = false;
  // The slash of "<item/>" is taken off the name. The one of "</item>" stands in front and stays,
  // as the result below depends on it.
  if (n > 0 && tag_[n - 1] == '/') {
    tag_[--n] = '\0';
    fechada = true;
  }
  if (atributos) {
    std::string texto;
    int ultimo = 0;
    for (;;) {
      const int c = proximo();
      if (c < 0) throw CYExcecao(soapfw::FIM_DA_RESPOSTA, kFechar, "Xml", __LINE__);
      if (c == '>') break;
      // Text past 1023 characters is passed over without being kept; the last character is tracked
      // separately, so a self-closing slash is recognised however long the tag is.
      if (texto.size() < 1023) texto += static_cast<char>(c);
      ultimo = c;
    }
    if (ultimo == '/') {
      fechada = true;
      tag_[0] = '\0';
    }
    // Found whatever prefix comes before it, as in xsi:type="xsd:string"; the 6 below is the
    // length of the searched text.
    if (const std::size_t t = texto.find("type=\""); t != std::string::npos) {
      const std::size_t inicio = t + 6;
      const std::size_t fim = texto.find('"', inicio);
      if (fim == std::string::npos)
        throw CYExcecao(soapfw::ASPAS, "string n\xE3o foi fechada", "Xml", __LINE__);
      // A longer type is cut to 31 characters; "xsd:base64Binary", the one le_texto looks for, has
      // 16.
      const std::size_t k = std::min(fim - inicio, sizeof tipo_ - 1);
      std::memcpy(tipo_, texto.data() + inicio, k);
      tipo_[k] = '\0';
    }
  }
  // In a closing tag with a prefix the cut also removes the slash, so "/ns:item" has the local
  // name "item"; only the first character of tag_ tells the two kinds apart.
  nome_local_ = const_cast<char*>(depois_dos_dois_pontos(tag_));
  auto_fechada_ = fechada;
  if (auto_fechada != nullptr) *auto_fechada = fechada;
  return tag_[0] != '/';
}

void CXml::le_texto(std::string& destino) {
  destino.clear();
  if (!lendo()) return;
  for (;;) {
    // Copies plain text in runs up to the next markup. The position stops on the "<" without
    // consuming it, so that the next tag read finds it; at the end of the text it is that read
    // which throws.
    const std::size_t p = texto_.find_first_of("<&", pos_);
    const std::size_t fim = p == std::string::npos ? texto_.size() : p;
    destino.append(texto_, pos_, fim - pos_);
    pos_ = fim;
    if (p == std::string::npos || texto_[p] == '<') break;
    // Steps over the "&"; le_entidade then leaves the position after the ";".
    ++pos_;
    destino += le_entidade();
  }
  if (std::strcmp(tipo_, "xsd:base64Binary") == 0) {
    // A second string is needed because decodifica empties its output before reading the input.
    std::string decodificado;
    codec_.decodifica(decodificado, destino);
    destino.swap(decodificado);
  }
}

char CXml::le_entidade() {
  char texto[8];
  std::size_t n = 0;
  for (;;) {
    const int c = proximo();
    if (c < 0) throw CYExcecao(soapfw::FIM_DA_RESPOSTA, "acabou sem \";\"", "Xml", __LINE__);
    if (c == ';') break;
    // An entity of this table has at most seven characters.
    if (n == 7) throw CYExcecao(soapfw::ENTIDADE, "seq\xFC\xEAncia de escape desconhecida.", "Xml", __LINE__);
    texto[n++] = static_cast<char>(c);
  }
  // The buffer has no terminator, so the length goes along with it.
  const std::string_view e(texto, n);
  unsigned long long v = 0;
  // Numbers are tried before names. One byte comes out per entity, so "&#231;" gives the byte 231.
  if (soapfw::referencia_numerica(e, v)) return static_cast<char>(v & 255);
  if (const Entidade* ent = entidade_do_nome(e)) return static_cast<char>(ent->codigo);
  throw CYExcecao(soapfw::ENTIDADE, "seq\xFC\xEAncia de escape desconhecida.", "Xml", __LINE__);
}

// The text must equal a name exactly. A null list has no names, so any text then throws.
int CXml::le_simbolo(const char* const* nomes) {
  std::string texto;
  le_texto(texto);
  for (int i = 0; nomes != nullptr && nomes[i] != nullptr; ++i)
    if (texto == nomes[i]) return i;
  throw CYExcecao(soapfw::SIMBOLO, "simbolo desconhecido", "Xml", __LINE__);
}

void CXml::escreve_escapado(const char* texto, int nivel) {
  // A null text writes nothing, which leaves the element empty.
  if (!escrevendo() || texto == nullptr) return;
  std::string& s = *saida_;
  for (const char* p = texto; *p != '\0'; ++p) {
    // Unsigned, so that an accented byte compares as 128 or more and not as a negative number.
    const auto b = static_cast<unsigned char>(*p);
    if (const Entidade* e = entidade_do_codigo(b)) {
      // At level 0 only "<", ">" and "&" are replaced; at level 100 the whole table is. The text a
      // "b" goes out unchanged at 0 and as a&nbsp;&quot;b&quot; at 100.
      if (e->nivel <= nivel) {
        s += '&';
        s += e->nome;
        s += ';';
      } else {
        s += *p;
      }
    } else if (b >= 128) {
      // Six characters, as in "&#xE7;", and the terminator fit in the eight.
      char ref[8];
      std::snprintf(ref, sizeof ref, "&#x%02X;", b);
      s += ref;
    } else {
      s += *p;
    }
  }
}

bool CXml::abre_array(const char* tipo, unsigned long n) {
  if (tipo == nullptr) tipo = "";
  if (escrevendo()) {
    *saida_ += "<SOAP-ENC:Array SOAP-ENC:arrayType=\"";
    *saida_ += tipo;
    *saida_ += '[' + std::to_string(n) + "]\">";
    return true;
  }
  if (!lendo()) return false;
  pula_ate('<', kAbrir);
  std::string texto;
  for (;;) {
    const int c = proximo();
    if (c < 0) throw CYExcecao(soapfw::FIM_DA_RESPOSTA, kFechar, "Xml", __LINE__);
    if (c == '>') break;
    // Unlike le_tag, which cuts long attributes, a tag past 255 characters is refused.
    if (texto.size() == 255)
      throw CYExcecao(soapfw::FIM_DA_RESPOSTA, "muitos caracteres sem fechar tag", "Xml", __LINE__);
    texto += static_cast<char>(c);
  }
  if (texto.find("SOAP-ENC:Array") == std::string::npos)
    throw CYExcecao(soapfw::ARRAY, "esperava tag abrindo array", "Xml", __LINE__);
  const std::size_t atributo = texto.find("SOAP-ENC:arrayType");
  const std::size_t aspas = atributo == std::string::npos ? atributo : texto.find('"', atributo);
  if (aspas == std::string::npos) throw CYExcecao(soapfw::TIPO_DO_ARRAY, "faltou tipo do array", "Xml", __LINE__);
  // From arrayType="ns:item[3]" this takes what lies between the quote and the bracket, then drops
  // the prefix, and compares "item" with the local name expected. The count in the brackets is not
  // read.
  std::size_t inicio = aspas + 1;
  std::size_t fim = texto.find_first_of("[\"", inicio);
  if (fim == std::string::npos) fim = texto.size();
  if (const std::size_t dois = texto.find(':', inicio); dois != std::string::npos && dois < fim) inicio = dois + 1;
  if (texto.compare(inicio, fim - inicio, depois_dos_dois_pontos(tipo)) != 0)
    throw CYExcecao(soapfw::ARRAY_OUTRO_TIPO, "tipo do array n\xE3o bateu", "Xml", __LINE__);
  // False for a self-closed array: it has no elements and no closing tag, so fecha_array must not
  // be called.
  return texto.empty() || texto.back() != '/';
}

// ---- Typed handlers ----

namespace {

// The frame of the typed handlers: open, write or read the value according to the state of xml,
// close. When the element does not match, the value keeps what it had. With a null name, reading
// still consumes the closing tag, while writing puts out nothing.
template <typename Ler, typename Escrever>
void trata(CXml& xml, const char* nome, Ler&& ler, Escrever&& escreve) {
  if (!xml.abre_tag(nome)) return;
  if (xml.escrevendo())
    escreve();
  else
    ler();
  xml.fecha_tag(nome);
}

template <typename T>
void escreve_numero(CXml& xml, T v) {
  // One byte is held back from to_chars for the terminator, which it does not write.
  char texto[32];
  auto r = std::to_chars(texto, texto + sizeof texto - 1, v);
  *r.ptr = '\0';
  xml.escreve_texto(texto);
}

}  // namespace

// Level 0 leaves blanks and quotes as they are; the numeric handlers write through escreve_texto,
// whose digits, sign and point need no escape.
void basesoap_trata_string(CXml& xml, const char* nome, std::string& valor) {
  trata(
      xml, nome, [&] { xml.le_texto(valor); }, [&] { xml.escreve_escapado(valor.c_str(), 0); });
}

void basesoap_trata_boolean(CXml& xml, const char* nome, bool& valor) {
  trata(
      xml, nome,
      [&] {
        std::string texto;
        xml.le_texto(texto);
        // Only these two spellings pass. "1", "TRUE" and a blank text are refused, although a
        // blank number reads as 0.
        if (texto == "true")
          valor = true;
        else if (texto == "false")
          valor = false;
        else
          throw CYExcecao(soapfw::BOOLEANO, "valor desconhecido para boolean.", "basesoap", __LINE__);
      },
      [&] { xml.escreve_texto(valor ? "true" : "false"); });
}

namespace {

// Read as a number of type Lido, the widest the server sends for the member:
// a value past it would be cut into another number.
template <typename Lido, typename T>
void trata_inteiro(CXml& xml, const char* nome, T& valor, const char* mensagem) {
  trata(
      xml, nome,
      [&] {
        std::string texto;
        xml.le_texto(texto);
        // A blank element is 0 before any conversion; otherwise the range of Lido decides, so
        // 40000 is refused for a short and accepted for an unsigned short.
        const auto v = soapfw::sem_numero(texto) ? std::optional<Lido>(0) : yv::number_as<Lido>(texto.c_str());
        if (!v) throw CYExcecao(soapfw::BOOLEANO, mensagem, "basesoap", __LINE__);
        valor = *v;
      },
      [&] { escreve_numero(xml, valor); });
}

}  // namespace

// The 32-bit limit holds for reading only; a value is written with the full width of long.
void basesoap_trata_long(CXml& xml, const char* nome, long& valor) {
  // The server's long is 32 bits wide.
  trata_inteiro<int32_t>(xml, nome, valor, "valor desconhecido para long.");
}

void basesoap_trata_int(CXml& xml, const char* nome, int& valor) {
  trata_inteiro<int32_t>(xml, nome, valor, "valor desconhecido para int.");
}

void basesoap_trata_uint(CXml& xml, const char* nome, unsigned& valor) {
  // Written as its signed 32-bit value, as the server has always read it;
  // read as either, each the same 32 bits.
  trata(
      xml, nome,
      [&] {
        std::string texto;
        xml.le_texto(texto);
        // The range joins both readings, from the lowest signed to the highest unsigned value;
        // "-1" and "4294967295" both end as 4294967295.
        const auto v = soapfw::sem_numero(texto)
                           ? std::optional<int64_t>(0)
                           : yv::signed_value(texto, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<uint32_t>::max());
        if (!v) throw CYExcecao(soapfw::BOOLEANO, "valor desconhecido para unsigned int.", "basesoap", __LINE__);
        valor = static_cast<unsigned>(static_cast<uint32_t>(*v));
      },
      [&] { escreve_numero(xml, static_cast<int>(valor)); });
}

void basesoap_trata_short(CXml& xml, const char* nome, short& valor) {
  trata_inteiro<int16_t>(xml, nome, valor, "valor desconhecido para short.");
}

void basesoap_trata_ushort(CXml& xml, const char* nome, unsigned short& valor) {
  trata_inteiro<uint16_t>(xml, nome, valor, "valor desconhecido para unsigned short.");
}

void basesoap_trata_uchar(CXml& xml, const char* nome, unsigned char& valor) {
  trata_inteiro<uint8_t>(xml, nome, valor, "valor desconhecido para unsigned char.");
}

void basesoap_trata_double(CXml& xml, const char* nome, double& valor) {
  trata(
      xml, nome,
      [&] {
        std::string texto;
        xml.le_texto(texto);
        valor = soapfw::real_de_texto(texto.c_str());
      },
      [&] {
        // Six decimals, as "%f" writes them, but from the shortest decimal
        // that reads back as the value: "%f" of the double nearest to
        // 1407374883553.27 is "1407374883553.270020", another amount. A
        // value with more decimals than six is rounded at six.
        char texto[400];  // the largest double has 309 digits before the point
        // Holds back eight bytes for what is added after the conversion: the point, up to six
        // zeros and the terminator.
        char* const fim = texto + sizeof texto - 8;
        auto r = std::to_chars(texto, fim, valor, std::chars_format::fixed);
        const char* ponto = std::find(texto, r.ptr, '.');
        // Infinity and "not a number" skip the padding and are written as to_chars names them.
        if (r.ec == std::errc() && std::isfinite(valor)) {
          // A whole value comes without a point: 5 becomes "5." and then "5.000000".
          if (ponto == r.ptr) *r.ptr++ = '.';
          const auto decimais = r.ptr - ponto - 1;
          // Converted again so that to_chars does the rounding: 0.1234567 becomes "0.123457". With
          // fewer decimals only zeros are added, so 1407374883553.27 ends in ".270000".
          if (decimais > 6)
            r = std::to_chars(texto, fim, valor, std::chars_format::fixed, 6);
          else
            r.ptr = std::fill_n(r.ptr, 6 - decimais, '0');
        }
        *r.ptr = '\0';
        xml.escreve_texto(texto);
      });
}

void basesoap_trata_int64(CXml& xml, const char* nome, int64_t& valor) {
  trata(
      xml, nome,
      [&] {
        std::string texto;
        xml.le_texto(texto);
        const auto v = soapfw::sem_numero(texto) ? std::optional<int64_t>(0) : yv::number_as<int64_t>(texto.c_str());
        if (!v) throw CYExcecao(soapfw::BOOLEANO, "valor desconhecido para int64.", "basesoap", __LINE__);
        valor = *v;
      },
      [&] {
        // The longest value, the lowest int64, takes 20 characters and a terminator.
        char texto[24];
        xml.escreve_texto(y64toa(valor, texto));
      });
}

// Writing gives an element without content. Reading discards the text but still decodes it, so an
// unknown entity throws, and so does a nested element, where a closing tag is expected.
void basesoap_trata_ignorado(CXml& xml, const char* nome) {
  trata(
      xml, nome,
      [&] {
        std::string texto;
        xml.le_texto(texto);
      },
      [] {});
}

// ---- The stub ----

namespace soapfw {

namespace {

// The Argumento must be built from the C++ type that suits the member: an int fills only numero,
// so given to a member of type real it would be written as 0.
void escreve_membro(CXml& xml, const Membro& m, const Argumento& a) {
  // The handlers take the value by reference: each gets a copy of its own type.
  const auto com = [&](auto valor, auto manipulador) { manipulador(xml, m.nome, valor); };
  switch (m.tipo) {
    case Tipo::texto: return com(a.texto, basesoap_trata_string);
    case Tipo::inteiro: return com(static_cast<int>(a.numero), basesoap_trata_int);
    case Tipo::sem_sinal: return com(static_cast<unsigned>(a.numero), basesoap_trata_uint);
    case Tipo::real: return com(a.real, basesoap_trata_double);
    case Tipo::booleano: return com(a.numero != 0, basesoap_trata_boolean);
    case Tipo::int64: return com(a.numero, basesoap_trata_int64);
    case Tipo::ignorado: return basesoap_trata_ignorado(xml, m.nome);
  }
}

// The null name tells the handlers that executa has already read the start tag. Numbers are not
// converted here: they arrive in r.texto and the caller converts them, for instance with
// real_de_texto.
void le_membro(CXml& xml, Tipo tipo, Resposta& r) {
  if (tipo == Tipo::booleano)
    basesoap_trata_boolean(xml, nullptr, r.booleano);
  else if (tipo == Tipo::ignorado)
    basesoap_trata_ignorado(xml, nullptr);
  else
    basesoap_trata_string(xml, nullptr, r.texto);
}

}  // namespace

// One CXml serves both directions: the members are written into it, acessa sends them and reloads
// it with the reply, and the rest reads on from the start of the SOAP body. The servidor must be
// configured before, since its settings select the address.
void executa(CServidorSoap& servidor, const OperacaoSoap& op, std::span<const Argumento> argumentos,
             Resposta& resposta) {
  // A mismatch is an error of the calling code, not of the exchange, so it is no CYExcecao;
  // fronteira answers it as MEMORIA. It is checked first because the loop below indexes both lists
  // together.
  if (argumentos.size() != op.membros.size()) throw std::logic_error("argumentos e membros da operacao");
  CPortTypeFixo porta(&servidor, *op.porta);
  CXml xml;
  const std::string elemento = std::string("ns:") + op.nome;
  xml.abre_tag(elemento.c_str());
  for (std::size_t i = 0; i < argumentos.size(); ++i) escreve_membro(xml, op.membros[i], argumentos[i]);
  xml.fecha_tag(elemento.c_str());
  // An operation named "login" without an action of its own is sent with "#login".
  const std::string acao = op.acao != nullptr ? op.acao : "#" + std::string(op.nome);
  porta.acessa(acao.c_str(), xml, op.sigilo);

  const std::string elemento_resposta = elemento + "Response";
  if (op.resposta == nullptr) {
    // The answer is ignored on purpose of the contract: a response element with another name is no
    // error, just as below.
    xml.elemento_vazio(elemento_resposta.c_str());
    return;
  }
  if (!xml.abre_tag(elemento_resposta.c_str())) return;
  // Up to the first closing tag; a foreign element's content is not read,
  // so its closing tag ends the loop.
  bool auto_fechada = false;
  // le_membro consumes the member's own closing tag, so the loop goes on with the next sibling; if
  // the member is repeated, the last one stays in resposta.
  while (xml.le_tag(&auto_fechada)) {
    if (std::strcmp(xml.pega_nome_local(), op.resposta) == 0) le_membro(xml, op.tipo_resposta, resposta);
  }
}

}  // namespace soapfw

// The partner client bridge: validates the XML request, calls the TradeVision client library for the operation and writes the XML answer.
#include "tradebridge.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dict.h"
#include "logfront.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

// Turns a numbered operation in an XML request into calls of a library loaded at run time, and
// their outcome into a "RETORNO" document. executa loads the channels when there are none, valida
// checks the request and yields the operation code, opera runs it on each channel until one fails,
// and responde writes the answer. The calls to the library pass through guarda, which checks
// arguments and finds the function's address. The channels, the library handle and the cached
// addresses live in the one global g, which finaliza empties so that a later request loads them
// again.
LOGFRONT_DECLARA(YNOTFTRNLF)

namespace {

constexpr const char* kBiblioteca = "libTradeVisionClient.so";
constexpr const char* kConfiguracao = "YNTFT000.CFG";
constexpr int kMaxCanais = 3;
constexpr int kTipoTradeVision = 1;
constexpr std::size_t kMaxMensagem = 200;

void log(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void log(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YNOTFTRNLF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

// ---- The partner library ----

enum Funcao {
  kGetDllVersion,
  kGetDecimals,
  kConsultaCPFEx,
  kConsultaProdutos,
  kAbrirCupom,
  kDesconto,
  kRetorno,
  kCancelaItem,
  kFecharCupomEx,
  kCancelaCupom,
  kFinaliza,
  kFuncoes
};

// Indexed by Funcao, so the names must keep the order of the enum; kFuncoes, its last value, is
// the size of both this table and the address cache.
constexpr const char* kNomes[kFuncoes] = {
    "TradeVision_GetDllVersion", "TradeVision_GetDecimals",  "TradeVision_ConsultaCPFEx",
    "TradeVision_ConsultaProdutos", "TradeVision_AbrirCupom", "TradeVision_Desconto",
    "TradeVision_Retorno",       "TradeVision_CancelaItem",  "TradeVision_FecharCupomEx",
    "TradeVision_CancelaCupom",  "TradeVision_Finaliza"};

// Answers of the call guard.
constexpr int kGuardaOk = 0;
// These codes stay inside the bridge; mapeia turns them into the public ones before they reach a
// caller.
constexpr int kGuardaArgumento = 1;
constexpr int kGuardaSemBiblioteca = 2;
constexpr int kGuardaSemFuncao = 3;

struct Canal {
  int tipo = kTipoTradeVision;
  // The decimal mark the library expects in amounts; the point stands unless carrega gets another
  // from GetDecimals.
  char separador = '.';
};

struct Estado {
  Canal canais[kMaxCanais];
  // Above 0 only after a complete carrega; 0 makes the next executa load the configuration.
  int quantidade = 0;
  void* biblioteca = nullptr;
  void* funcoes[kFuncoes] = {};
};

Estado g;

void fecha_biblioteca() {
  if (g.biblioteca != nullptr) ::dlclose(g.biblioteca);
  g.biblioteca = nullptr;
  // The cached addresses point into the closed library and must go with it, or a later call would
  // jump into unmapped code.
  for (auto& f : g.funcoes) f = nullptr;
}

// The function's address, loading the library on first use; a missing
// function closes the library so that the next call loads it again.
void* endereco(Funcao f, int* guarda) {
  if (g.biblioteca == nullptr) {
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of an operation;
    // RTLD_GLOBAL offers the library's symbols to those loaded after it.
    g.biblioteca = ::dlopen(kBiblioteca, RTLD_NOW | RTLD_GLOBAL);
    if (g.biblioteca == nullptr) {
      *guarda = kGuardaSemBiblioteca;
      return nullptr;
    }
  }
  if (g.funcoes[f] == nullptr) g.funcoes[f] = ::dlsym(g.biblioteca, kNomes[f]);
  if (g.funcoes[f] == nullptr) {
    fecha_biblioteca();
    *guarda = kGuardaSemFuncao;
    return nullptr;
  }
  return g.funcoes[f];
}

// guarda picks one of these overloads for each argument: pointers must not be null, and an int is
// taken as a buffer size, which must be positive.
bool valido(const char* p) { return p != nullptr; }
bool valido(char* p) { return p != nullptr; }
bool valido(int tamanho) { return tamanho > 0; }

// Calls the partner function with the arguments, its answer in *saida.
template <typename R, typename... A>
int guarda(Funcao f, R* saida, A... args) {
  // Checked before the library is touched, so a bad argument never loads it. With no arguments the
  // fold is true and the call goes ahead.
  if (!(valido(args) && ...)) return kGuardaArgumento;
  int codigo = kGuardaOk;
  // The address is then cast to a function type built from the argument types as deduced. The
  // compiler cannot compare it with the library's real signature, which is why callers cast their
  // buffers explicitly to const char* or char*.
  void* p = endereco(f, &codigo);
  if (p == nullptr) return codigo;
  *saida = reinterpret_cast<R (*)(A...)>(p)(args...);
  return kGuardaOk;
}

int mapeia(int guarda) {
  switch (guarda) {
    case kGuardaOk: return YNOTFTRN_OK;
    case kGuardaArgumento: return YNOTFTRN_ARGUMENTO;
    case kGuardaSemBiblioteca: return YNOTFTRN_SEM_BIBLIOTECA;
    case kGuardaSemFuncao: return YNOTFTRN_SEM_FUNCAO;
    default: return YNOTFTRN_PARCEIRO;
  }
}

// Signs and blanks are refused too, and an empty text is not a number: "12" passes, "+1" and " 1"
// do not.
bool so_digitos(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// ---- Configuration ----

int carrega() {
  // Zeroed first and set again only at the end, so any failure on the way leaves no channel in
  // use.
  g.quantidade = 0;
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return YNOTFTRN_SEM_CONFIGURACAO;
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  int aceitos = 0;
  if (YDIC_le_de_arquivo(d, kConfiguracao) > 0) {
    // Accepted entries are packed from index 0: with only "TIPO02" set to 1, the single channel is
    // canais[0]. Entries of another kind are skipped. Assigning a fresh Canal also drops the
    // separator of an earlier load.
    for (int i = 1; i <= kMaxCanais; ++i) {
      char chave[16];
      std::snprintf(chave, sizeof chave, "TIPO%02d", i);
      const char* v = YDIC_recupera(d, chave);
      // Past 64 bits the digits are no kind at all, never one they wrap to.
      if (v != nullptr && so_digitos(v) && yv::decimal_value(v) == uint64_t{kTipoTradeVision})
        g.canais[aceitos++] = Canal{};
    }
  }
  YDIC_destroi(d);
  if (aceitos == 0) return YNOTFTRN_SEM_CONFIGURACAO;
  // Asking each channel for version and decimals also loads the library, so its absence already
  // shows while configuring.
  for (int i = 0; i < aceitos; ++i) {
    Canal& c = g.canais[i];
    log("tipo=%d", c.tipo);
    const char* versao = nullptr;
    int r = guarda(kGetDllVersion, &versao);
    if (r != kGuardaOk) {
      log("TRADEVISIONL_GetDllVersion() ret=%d [%d]", mapeia(r), r);
      return mapeia(r);
    }
    // A version text of 20 characters or more is dropped, which only costs the log line.
    std::string v = versao != nullptr && yv::bounded_len(versao, 20) < 20 ? versao : "";
    if (!v.empty()) log("libTradeVisionClient v%s", v.c_str());
    const char* decimais = nullptr;
    r = guarda(kGetDecimals, &decimais);
    if (r != kGuardaOk) {
      log("TRADEVISIONL_GetDecimals() ret=%d [%d]", mapeia(r), r);
      return mapeia(r);
    }
    // Only the first character counts; a null or empty answer keeps the point.
    if (decimais != nullptr && decimais[0] != '\0') {
      log("sinal separador=%c", decimais[0]);
      c.separador = decimais[0];
    }
  }
  g.quantidade = aceitos;
  return YNOTFTRN_OK;
}

// ---- Documents ----

void loga_documento(const char* titulo, YXML** h) {
  char* texto = nullptr;
  if (YXML_grava_xml_em_string(h, &texto) == 0 && texto != nullptr) log("%s%s", titulo, texto);
  // Runs whether or not the document could be turned into text.
  YXML_libera_string_gravado(h);
}

// One element of the response beyond "CODIGO" and "MENSAGEM".
struct Elemento {
  // Not owned: it must outlive the Resultado, as the string literals used here do.
  const char* nome;
  std::string texto;
};

// The outcome of an operation on one channel.
struct Resultado {
  // r is the bridge's own result, written as "CODIGO"; status is what the partner function
  // answered and appears only in the message.
  int r = YNOTFTRN_OK;
  int status = 0;
  const char* funcao = nullptr;  // the partner function named in the message
  std::vector<Elemento> elementos;
  // When false, executa returns r without writing an answer document.
  bool responde = true;
};

// A refused discount with partner status 3 reads "YNOTFTRN_executa() [ret=8] -
// TradeVision_Desconto() [ret=3]".
std::string mensagem(const Resultado& x) {
  if (x.r == YNOTFTRN_OK) return "Sucesso";
  char m[kMaxMensagem + 1];
  std::snprintf(m, sizeof m, "YNOTFTRN_executa() [ret=%d]", x.r);
  std::string s = m;
  if (x.funcao != nullptr) {
    char m2[kMaxMensagem + 64];
    std::snprintf(m2, sizeof m2, " - %s [ret=%d]", x.funcao, x.status);
    // The partner's part is added whole or not at all, keeping the message within 200 characters.
    if (s.size() + std::strlen(m2) <= kMaxMensagem) s += m2;
  }
  log("msg de resposta: %s", s.c_str());
  return s;
}

int responde(YXML** resposta, const Resultado& x) {
  // campos holds bare pointers into m, codigo and the elements' texts, so these strings must live
  // until the document is built.
  const std::string m = mensagem(x);
  const std::string codigo = std::to_string(x.r);
  std::vector<YNOTFTRN_campo_escrita> campos{{YNOTFTRN_TEXTO, "CODIGO", codigo.c_str()},
                                             {YNOTFTRN_TEXTO, "MENSAGEM", m.c_str()}};
  for (const auto& e : x.elementos) campos.push_back({YNOTFTRN_TEXTO, e.nome, e.texto.c_str()});
  const YNOTFTRN_escrita descritor{static_cast<int>(campos.size()), campos.data()};
  // Each step runs only if the one before succeeded. A failure here replaces the operation's own
  // result as the return value.
  int ret = YNOTFTRN_inicia_montagem_XML(resposta, "RETORNO");
  if (ret == 0) ret = YNOTFTRN_monta_XML(resposta, &descritor);
  if (ret == 0) ret = YNOTFTRN_fecha_montagem_XML(resposta);
  if (ret != 0) {
    log("monta_resposta_XML() retorno:%d msg:%s deve_fechar_resposta:%d ret:%d", x.r, m.c_str(), 1, ret);
    return ret;
  }
  return x.r;
}

// An operation's field, read as UTF-8 into Latin-1. One longer than the
// field's size goes nowhere: cut, a receipt or item number would name
// another one to the partner.
int le_campo(YXML** requisicao, const char* nome, char* destino, int tamanho) {
  int ret = YXML_extrai_UTF8_texto_de_tag(requisicao, -1, nome, destino, tamanho, 1);
  if (ret == YXML_ERRO_TAMANHO) {
    // Emptied so that no partial text is left for a caller to use.
    destino[0] = '\0';
    log("campo %s com mais de %d caracteres: recusado.", nome, tamanho - 1);
    return YNOTFTRN_ARGUMENTO;
  }
  if (ret != 0) {
    destino[0] = '\0';
    log("YXML_extrai_UTF8_texto_de_tag() tag:%s campo:%s tcampo:%d ret:%d", nome, destino, tamanho, ret);
    return YNOTFTRN_LEITURA;
  }
  return YNOTFTRN_OK;
}

struct CampoOperacao {
  const char* nome;
  char* destino;
  // Counts the terminating zero: a size of 4 admits three characters.
  int tamanho;
};

// Stops at the first field that fails. The buffers after it stay unset, so callers must return
// before reading any of them.
int le_campos(YXML** requisicao, std::initializer_list<CampoOperacao> campos) {
  for (const auto& c : campos)
    if (const int r = le_campo(requisicao, c.nome, c.destino, c.tamanho); r != YNOTFTRN_OK) return r;
  return YNOTFTRN_OK;
}

// A partner call answering only a status (operations 4, 5 and 7).
template <typename... A>
void chama_status(Resultado& x, Funcao f, const char* rotulo, const char* funcao, A... args) {
  int status = 0;
  int r = guarda(f, &status, args...);
  if (r != kGuardaOk) {
    log("TRADEVISIONL_%s() ret=%d [%d]", rotulo, mapeia(r), r);
    // A failed guard keeps its own mapped code here, so a missing library can be told from a
    // partner's refusal; aceitou folds both into 8.
    x.r = x.status = mapeia(r);
    x.funcao = funcao;
  } else if (status != 0) {
    x.r = YNOTFTRN_PARCEIRO;
    x.status = status;
    x.funcao = funcao;
  }
}

// A partner call answering a status where only `aceito` is success
// (operations 1, 3 and 6): a failed guard counts as status 8. True when
// accepted; otherwise x holds result 8 naming the function.
template <typename... A>
bool aceitou(Resultado& x, Funcao f, const char* rotulo, const char* funcao, int aceito, A... args) {
  int r = guarda(f, &x.status, args...);
  if (r != kGuardaOk) {
    log("TRADEVISIONL_%s() ret=%d [%d]", rotulo, mapeia(r), r);
    // guarda leaves x.status alone when it fails. In consulta_desconto the accepted first call has
    // left 0 there, which is also the success value of the second, so without this line a failed
    // Retorno would pass as accepted.
    x.status = YNOTFTRN_PARCEIRO;
  }
  if (x.status == aceito) return true;
  x.r = YNOTFTRN_PARCEIRO;
  x.funcao = funcao;
  return false;
}

// An operation of one request field and a status call (operations 4 and 7).
Resultado operacao_simples(YXML** requisicao, const char* nome, const char* campo, int tamanho,
                           const char* formato, Funcao f, const char* rotulo, const char* funcao) {
  log("%s", nome);
  Resultado x;
  // tamanho must not pass these 10 bytes; opera gives 4 for an item and 10 for a receipt.
  char valor[10];
  if ((x.r = le_campo(requisicao, campo, valor, tamanho)) != YNOTFTRN_OK) return x;
  log(formato, valor);
  chama_status(x, f, rotulo, funcao, static_cast<const char*>(valor));
  return x;
}

// ---- Operations ----

Resultado consulta_cliente(YXML** requisicao) {
  log("oper_consulta_cliente():");
  Resultado x;
  char cpf[20];
  if ((x.r = le_campo(requisicao, "CPF", cpf, sizeof cpf)) != YNOTFTRN_OK) return x;
  log("cpfcnpj:%s", cpf);
  // One byte more than the size told to the partner, and zeroed, so the name is terminated even
  // when all 50 are filled.
  char entidade[51] = {};
  if (!aceitou(x, kConsultaCPFEx, "ConsultaCPFEx", "TradeVision_ConsultaCPF()", 1, static_cast<const char*>(cpf),
               static_cast<char*>(entidade), 50))
    return x;
  entidade[50] = '\0';
  log("entidade:%s", entidade);
  x.elementos.push_back({"ENTIDADE", entidade});
  return x;
}

Resultado consulta_produtos() {
  log("oper_consulta_produtos():");
  Resultado x;
  std::unique_ptr<char[]> lista(new (std::nothrow) char[1401]());
  if (lista == nullptr) {
    x.r = YNOTFTRN_SEM_BIBLIOTECA;
    return x;
  }
  int quantidade = 0;
  // The answer is the number of products, so here a positive value is success and zero or less a
  // failure.
  int r = guarda(kConsultaProdutos, &quantidade, lista.get(), 1400);
  if (r != kGuardaOk) {
    log("TRADEVISIONL_ConsultaProdutos() ret=%d [%d]", mapeia(r), r);
    // The count is still 0 after a failed guard; 8 takes its place so that the message shows a
    // failure status.
    quantidade = YNOTFTRN_PARCEIRO;
    x.r = YNOTFTRN_PARCEIRO;
  } else if (quantidade <= 0) {
    x.r = YNOTFTRN_PARCEIRO;
  }
  if (x.r != YNOTFTRN_OK) {
    x.status = quantidade;
    x.funcao = "TradeVision_ConsultaProdutos()";
    return x;
  }
  lista[1400] = '\0';
  log("lista:%s", lista.get());
  x.elementos.push_back({"LISTA_PRODUTOS", lista.get()});
  return x;
}

// Every character that is not a digit becomes the mark.
void troca_nao_digitos(char* s, char marca) {
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') *s = marca;
}

Resultado consulta_desconto(YXML** requisicao, const Canal& canal) {
  log("oper_consulta_desc_produto():");
  Resultado x;
  char item[4], produto[20], valor[20], quantidade[8];
  x.r = le_campos(requisicao, {{"NUM_ITEM", item, sizeof item},
                               {"COD_PRODUTO", produto, sizeof produto},
                               {"VALOR_UNITARIO", valor, sizeof valor},
                               {"QUANTIDADE", quantidade, sizeof quantidade}});
  if (x.r != YNOTFTRN_OK) return x;
  log("numitem:%s codproduto:%s valunit:%s qtde:%s", item, produto, valor, quantidade);
  // The library gets its own decimal mark whatever the request used: with a comma as separator,
  // "10.50" goes out as "10,50".
  troca_nao_digitos(valor, canal.separador);
  troca_nao_digitos(quantidade, canal.separador);
  // The discount takes two calls: this one submits the item, and Retorno then fetches the amounts
  // granted.
  if (!aceitou(x, kDesconto, "Desconto", "TradeVision_Desconto()", 0, static_cast<const char*>(item),
               static_cast<const char*>(produto), static_cast<const char*>(valor),
               static_cast<const char*>(quantidade)))
    return x;
  char item_retorno[16] = {}, unitario[32] = {}, total[32] = {};
  if (!aceitou(x, kRetorno, "Retorno", "TradeVision_Retorno()", 0, static_cast<char*>(item_retorno),
               static_cast<char*>(unitario), static_cast<char*>(total)))
    return x;
  item_retorno[15] = unitario[31] = total[31] = '\0';
  // Back to the point for the answer, independent of the channel's mark.
  troca_nao_digitos(unitario, '.');
  troca_nao_digitos(total, '.');
  log("numitem:%s desc.unit:%s desc.total:%s", item_retorno, unitario, total);
  // Amounts for another item must not reach the caller, so the result is 8 with no document. The
  // comparison is of text: "1" and "01" count as different items.
  if (std::strcmp(item_retorno, item) != 0) {
    x.r = YNOTFTRN_PARCEIRO;
    x.responde = false;
    return x;
  }
  x.elementos = {{"NUM_ITEM", item_retorno}, {"VALDESC_UNITARIO", unitario}, {"VALDESC_TOTAL", total}};
  return x;
}

Resultado abre_cupom(YXML** requisicao) {
  log("oper_abertura_cupom():");
  Resultado x;
  char cnpj[20], cupom[10], serie[25], vendedor[20], cpf[20];
  x.r = le_campos(requisicao, {{"CNPJ", cnpj, sizeof cnpj},
                               {"NUM_CUPOM", cupom, sizeof cupom},
                               {"NUM_SERIE", serie, sizeof serie},
                               {"VENDEDOR", vendedor, sizeof vendedor},
                               {"CPF", cpf, sizeof cpf}});
  if (x.r != YNOTFTRN_OK) return x;
  log("cnpj:%s numcupom:%s numserie:%s vendedor:%s cpf:%s", cnpj, cupom, serie, vendedor, cpf);
  // All five arguments have the same type, so a swapped pair would compile; the order is part of
  // the partner's interface.
  chama_status(x, kAbrirCupom, "AbrirCupom", "TradeVision_AbrirCupom()", static_cast<const char*>(cnpj),
               static_cast<const char*>(cupom), static_cast<const char*>(serie),
               static_cast<const char*>(vendedor), static_cast<const char*>(cpf));
  return x;
}

Resultado fecha_cupom() {
  log("oper_fechamento_cupom():");
  Resultado x;
  char final_[329] = {};
  if (!aceitou(x, kFecharCupomEx, "FecharCupomEx", "TradeVision_FecharCupom()", 0, static_cast<char*>(final_), 328))
    return x;
  final_[328] = '\0';
  // The placeholder is for the log only; an empty message still yields an empty "MSG_FINAL"
  // element.
  log("msgfinal:%s", final_[0] != '\0' ? final_ : "<null>");
  x.elementos.push_back({"MSG_FINAL", final_});
  return x;
}

Resultado opera(int operacao, YXML** requisicao, const Canal& canal) {
  switch (operacao) {
    case 1: return consulta_cliente(requisicao);
    case 2: return consulta_produtos();
    case 3: return consulta_desconto(requisicao, canal);
    case 4:
      return operacao_simples(requisicao, "oper_cancela_produto():", "NUM_ITEM", 4, "numitem:%s", kCancelaItem,
                              "CancelaItem", "TradeVision_CancelaItem()");
    case 5: return abre_cupom(requisicao);
    case 6: return fecha_cupom();
    case 7:
      return operacao_simples(requisicao, "oper_cancela_cupom():", "NUM_CUPOM", 10, "numcupom:%s", kCancelaCupom,
                              "CancelaCupom", "TradeVision_CancelaCupom()");
    // Reached with operation 0, which valida lets through: the answer is a plain success and no
    // partner function is called for it.
    default: return Resultado{};
  }
}

// The root and the three common fields; the operation code in *operacao.
int valida(YXML** requisicao, int* operacao) {
  log("le_valida_elementos_comuns():");
  loga_documento("XML(in): ", requisicao);
  if (YXML_root_igual(requisicao, "ENVIO") != 1) return YNOTFTRN_RAIZ;
  struct Comum {
    const char* nome;
    const char* formato;
  };
  // "OPERACAO" must stay last: after the loop, valor still holds its text, from which the
  // operation code is read.
  const Comum comuns[] = {{"PDV", "pdv:%s"}, {"LOJA", "loja:%s"}, {"OPERACAO", "operacao:%s"}};
  char valor[20];
  for (const auto& c : comuns) {
    // Longer than its field, the operation code would be read from its
    // first digits alone.
    const int lido = YXML_extrai_texto_de_tag(requisicao, -1, c.nome, valor, sizeof valor, 1);
    if (lido == YXML_ERRO_TAMANHO) {
      log("tag:%s longa", c.nome);
      return YNOTFTRN_ARGUMENTO;
    }
    if (lido != 0) {
      log("tag:%s", c.nome);
      return YNOTFTRN_LEITURA;
    }
    if (valor[0] == '\0') return YNOTFTRN_ARGUMENTO;
    if (!so_digitos(valor)) return YNOTFTRN_NAO_NUMERICO;
    log(c.formato, valor);
  }
  // Nineteen digits at most: always a 64-bit number.
  const uint64_t codigo = yv::decimal_value(valor).value_or(~uint64_t{0});
  // Also catches the fallback of all one bits, used when the text gives no value.
  if (codigo > 7) return YNOTFTRN_OPERACAO;
  *operacao = static_cast<int>(codigo);
  return YNOTFTRN_OK;
}

int executa(YXML** resposta, YXML** requisicao) {
  if (resposta == nullptr || requisicao == nullptr) {
    log("YNOTFTRN_executa() ret:%d", YNOTFTRN_ARGUMENTO);
    return YNOTFTRN_ARGUMENTO;
  }
  // A caller need not initialize first. If loading fails, only the code is returned and no answer
  // document is written.
  if (g.quantidade == 0) {
    int r = carrega();
    if (r != YNOTFTRN_OK) {
      log("YNOTFTRN_executa() falha leit. configuração ret:%d", r);
      return r;
    }
  }
  int operacao = 0;
  Resultado x;
  x.r = valida(requisicao, &operacao);
  if (x.r == YNOTFTRN_OK) {
    for (int i = 0; i < g.quantidade; ++i) {
      // Each channel's result replaces the previous one, so the answer describes the last channel
      // run: the one that failed, or the final one when all succeed.
      x = opera(operacao, requisicao, g.canais[i]);
      if (x.r != YNOTFTRN_OK) break;
    }
  }
  return x.responde ? responde(resposta, x) : x.r;
}

int finaliza() {
  // Loads the channels anew so that the library can be told to finish even if no request came
  // before. A failure leaves quantidade at 0 and the loop does nothing.
  carrega();
  for (int i = 0; i < g.quantidade; ++i) {
    if (g.canais[i].tipo != kTipoTradeVision) continue;
    int status = 0;
    int r = mapeia(guarda(kFinaliza, &status));
    // Closed after each channel; guarda opens it again if another one follows.
    fecha_biblioteca();
    if (r != YNOTFTRN_OK || status != 0)
      log("YNOTFTRN_finaliza() - TradeVision_Finaliza() [ret=%d]", r != YNOTFTRN_OK ? r : status);
  }
  g.quantidade = 0;
  return YNOTFTRN_OK;
}

}  // namespace

extern "C" {

int YNOTFTRN_executa(YXML** resposta, YXML** requisicao) {
  return yv::guard(YNOTFTRN_PARCEIRO, [&] { return executa(resposta, requisicao); });
}

int YNOTFTRN_inicializa(void) {
  return yv::guard(YNOTFTRN_SEM_CONFIGURACAO, [] { return carrega(); });
}

int YNOTFTRN_carrega(void) { return YNOTFTRN_inicializa(); }

int YNOTFTRN_finaliza(void) {
  return yv::guard(YNOTFTRN_OK, [] { return finaliza(); });
}

int YNOTFTRN_reinicia(void) {
  // Finishing first closes the library and drops the channels; its result is ignored, and only the
  // load's is returned.
  YNOTFTRN_finaliza();
  return YNOTFTRN_carrega();
}

int YNOTFTRN_le_XML(YXML** h, const YNOTFTRN_leitura* descritor) {
  if (h == nullptr || descritor == nullptr || (descritor->quantidade > 0 && descritor->campos == nullptr))
    return YNOTFTRN_ARGUMENTO;
  // Fields are filled in order and the first failure ends the reading, so destinations before it
  // already hold new text.
  for (int i = 0; i < descritor->quantidade; ++i) {
    const YNOTFTRN_campo_leitura& c = descritor->campos[i];
    if (c.tipo != YNOTFTRN_TEXTO) return YNOTFTRN_TIPO_LEITURA;
    if (c.nome == nullptr || c.destino == nullptr || c.tamanho <= 0) return YNOTFTRN_ARGUMENTO;
    if (YXML_extrai_texto_de_tag(h, -1, c.nome, c.destino, c.tamanho, 0) != 0) return YNOTFTRN_LEITURA;
  }
  return YNOTFTRN_OK;
}

int YNOTFTRN_monta_XML(YXML** h, const YNOTFTRN_escrita* descritor) {
  if (h == nullptr || descritor == nullptr || (descritor->quantidade > 0 && descritor->campos == nullptr))
    return YNOTFTRN_ARGUMENTO;
  // The entries act as a script: an opening entry, a text entry and a closing entry produce an
  // element with one child. Nesting is up to the caller, since nothing here counts openings
  // against closings.
  for (int i = 0; i < descritor->quantidade; ++i) {
    const YNOTFTRN_campo_escrita& c = descritor->campos[i];
    int ret = YNOTFTRN_OK;
    switch (c.tipo) {
      case YNOTFTRN_ABRE:
        if (c.nome == nullptr || c.nome[0] == '\0' || YXML_escritor_abre_elemento(h, c.nome) != 0)
          ret = YNOTFTRN_ELEMENTO_XML;
        break;
      case YNOTFTRN_TEXTO:
        if (c.nome == nullptr || c.nome[0] == '\0')
          ret = YNOTFTRN_ARGUMENTO;
        else if (YXML_escritor_grava_tag_sem_filtrar(h, c.nome, c.texto != nullptr ? c.texto : "") != 0)
          ret = YNOTFTRN_TEXTO_XML;
        break;
      case YNOTFTRN_FECHA:
        if (YXML_escritor_fecha_elemento(h) != 0) ret = YNOTFTRN_ELEMENTO_XML;
        break;
      default:
        ret = YNOTFTRN_ARGUMENTO;
    }
    // The first failing entry ends the work; what earlier entries wrote is not undone here.
    if (ret != YNOTFTRN_OK) {
      log("YNOTFTRN_monta_XML() tipo:%d tag:%s campo:%s ret:%d", c.tipo, c.nome != nullptr ? c.nome : "",
          c.texto != nullptr ? c.texto : "", ret);
      return ret;
    }
  }
  return YNOTFTRN_OK;
}

int YNOTFTRN_inicia_montagem_XML(YXML** h, const char* raiz) {
  if (h == nullptr || raiz == nullptr) return YNOTFTRN_ARGUMENTO;
  // An empty root name succeeds without creating a writer.
  if (raiz[0] == '\0') return YNOTFTRN_OK;
  return YXML_cria_escritor(h, raiz) == 0 ? YNOTFTRN_OK : YNOTFTRN_INICIO_XML;
}

int YNOTFTRN_fecha_montagem_XML(YXML** h) {
  if (h == nullptr) return YNOTFTRN_ARGUMENTO;
  if (YXML_fecha_escritor(h) != 0) return YNOTFTRN_FIM_XML;
  // Logged only once the writer is closed, when the document is complete.
  loga_documento("XML(out): ", h);
  return YNOTFTRN_OK;
}

void YNOTFTRN_log_zipa(YZIP_holder* sessao) { YNOTFTRNLF_zipa(sessao); }

}  // extern "C"

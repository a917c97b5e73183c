// NEPOS ticket and payment (type 6): the NEPOS ticket check, then the amount and the payment through the NEPOS payment service over HTTP with XML answers.
#include <cinttypes>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "dict.h"
#include "posttxn_interno.hpp"
#include "posttxn_web.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

const char kFalhaAcesso[] = "Falha no acesso";
const char kFalhaCaixa[] = "Falha no acesso ao sistema de estacionamento.\n    Dirija-se ao caixa do estacionamento.";

// The pasted texts are the operator's and the customer's: percent-encoded,
// so that "/", "?", "#", "%" or ".." cannot change the request. Letters and
// digits, the normal case, stay as they are.
std::string segmento(const char* texto) {
  std::string r;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(texto); *c != '\0'; ++c) {
    if ((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '-' ||
        *c == '_' || *c == '~') {
      r += static_cast<char>(*c);
    } else {
      char h[4];
      std::snprintf(h, sizeof h, "%%%02X", *c);
      r += h;
    }
  }
  return r;
}

// "id_shopping" of "NEPOS_ESTAC.CFG", read at every request (0 when
// absent or empty): sem_dicionario when the dictionary cannot be made,
// invalido for a value that is no int (read up to a stray character it
// would name another shopping).
enum class Shopping { lido, sem_dicionario, invalido };
Shopping id_shopping(int& id) {
  id = 0;
  std::unique_ptr<YDIC, void (*)(YDIC*)> dic(YDIC_constroi(), YDIC_destroi);
  if (!dic) return Shopping::sem_dicionario;
  YDIC_muda_opcoes(dic.get(), YDIC_OPC_IGNORA_CAIXA);
  YDIC_le_de_arquivo(dic.get(), "NEPOS_ESTAC.CFG");
  const char* v = YDIC_recupera(dic.get(), "id_shopping");
  int64_t n = 0;
  if (numero_de_texto(v, true, INT_MIN, INT_MAX, n) == Numero::invalido) return Shopping::invalido;
  id = static_cast<int>(n);
  return Shopping::lido;
}

// The service's URL: address and path of the settings, then the segments,
// in the tamanho - 1 characters the service takes; false, nothing set, for
// a longer one, which cut would ask about another ticket or document.
bool guarda_url(YURL_CTX* h, const std::string& resto, std::size_t tamanho) {
  const char* endereco = YURL_le_endereco(h);
  const char* path = YURL_pega_path(h);
  std::string url = std::string(endereco != nullptr ? endereco : "") + "/" + (path != nullptr ? path : "");
  url += "/" + resto;
  if (url.size() > tamanho - 1) return false;
  YURL_guarda_url(h, url.c_str());
  return true;
}

// How the preparation of a request ended: sent as asked, or refused before
// anything went out, with the field to blame.
struct Preparo {
  const char* recusado = nullptr;
};

// Prepares the request's URL from the segments after id_shopping; a value
// that does not fit stops the request with the field named in p.
bool prepara_url(YURL_CTX* h, const std::string& ticket, const std::string& resto, std::size_t tamanho,
                 Preparo& p) {
  int id = 0;
  switch (id_shopping(id)) {
    case Shopping::sem_dicionario: return true;
    case Shopping::invalido: p.recusado = "id_shopping"; return false;
    case Shopping::lido: break;
  }
  if (guarda_url(h, ticket + "/" + std::to_string(id) + resto, tamanho)) return true;
  p.recusado = "url";
  return false;
}

// Local date and time of seconds since 1970; empty for 0 or below.
std::string data_hora(int64_t segundos) {
  if (segundos <= 0) return "";
  const std::time_t t = static_cast<std::time_t>(segundos);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return "";
  char texto[64];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return texto;
}

// The moment some seconds before another; none (0) when that is before
// any moment 64 bits hold.
int64_t antes_de(int64_t momento, int64_t segundos) {
  int64_t r = 0;
  return __builtin_sub_overflow(momento, segundos, &r) ? 0 : r;
}

// The partner's amounts are whole cents, read by the caller within a FIXVAL's range.
FIXVAL de_centavos(int64_t centavos) {
  FIXVAL v{};
  FIXVALi_conv_de_operando(&v, &centavos);
  return v;
}

// The answer's fields: 0 or the missing field's absence (false). Texts
// reach the state in Latin-1, whatever the encoding the answer declares.
class Resposta {
 public:
  bool carrega(const std::string& corpo) { return doc_.carrega(corpo); }
  bool texto(const char* nome, int n, std::string& saida) {
    std::unique_ptr<char[]> b(new char[static_cast<std::size_t>(n)]());
    if (YXML_extrai_UTF8_texto_de_tag(&doc_, -1, nome, b.get(), n, 0) != 0) return false;
    saida = b.get();
    return true;
  }
  // An amount in cents (le_centavos): anything but a whole decimal number
  // from 0 to the largest FIXVAL makes the answer unusable.
  bool centavos(const char* nome, int64_t& v) {
    v = 0;
    std::string t;
    return texto(nome, 50, t) && le_centavos(t.c_str(), v);
  }
  // A required number: false when missing or no number of T.
  template <typename T>
  bool inteiro(const char* nome, T& v) {
    return numero_de(doc_, -1, nome, v) == Numero::lido;
  }
  // An optional one: missing or empty reads as 0; false only for a text
  // that is no number of T.
  template <typename T>
  bool opcional(const char* nome, T& v) {
    return numero_de(doc_, -1, nome, v, true) != Numero::invalido;
  }
  bool tipo_mensagem(int& tipo) {
    tipo = 0;
    std::string t;
    if (!texto("iTipoMensagem", 9, t)) return false;
    int64_t n = 0;
    if (numero_de_texto(t.c_str(), false, INT_MIN, INT_MAX, n) != Numero::lido) return false;
    tipo = static_cast<int>(n);
    return true;
  }

 private:
  Documento doc_;
};

}  // namespace

int nepos_pag_calcula(YFIMTRN_estado& e, const Itens& itens) {
  nepos_notifica(e, itens);
  yv::copy_text(e.titulo, sizeof e.titulo, "Estacionamento");
  e.rodape[0] = '\0';
  if (e.resultado != YFIMTRN_RES_ENCERRADO || std::strstr(e.exibicao, "Tempo Excedido") == nullptr) return 0;

  const long cupom = static_cast<long>(e.cupom);
  const char* ticket = itens.item[0];
  PedidoHttp p{"NEPOSPAG", 1, 1, {}, {}, {}};
  Preparo preparo;
  p.prepara = [&](YURL_CTX* h) { return prepara_url(h, segmento(ticket), "/0/0/0", 100, preparo); };
  std::string corpo;
  Resposta r;
  int tipo = 0;
  const int rc = http_get(p, corpo);
  if (preparo.recusado != nullptr) return recusa_dado(e, "NEPOS_PAG", preparo.recusado);
  bool ok = rc == 0 && r.carrega(corpo) && r.tipo_mensagem(tipo);
  std::string status, entrada_texto, validada_texto;
  int64_t a_validar = 0, entrada = 0, validada = 0, a_pagar = 0, pago = 0;
  if (ok && tipo != 0) ok = r.texto("sDescStatusMensagem", 59, status);
  if (ok && tipo == 0)
    ok = r.inteiro("iDataHoraAValidar", a_validar) && r.inteiro("iDataHoraEntrada", entrada) &&
         r.inteiro("iDataHoraValidada", validada) && r.centavos("iValorAPagar", a_pagar) &&
         r.centavos("iValorPago", pago) && r.texto("sDescDataHoraEntrada", 29, entrada_texto) &&
         r.texto("sDescDataHoraValidada", 29, validada_texto);
  // The stay in minutes goes into 32 bits: dates that far apart are no
  // stay the service meant, and would be kept as another one.
  int64_t estadia = 0;
  if (ok && tipo == 0 && entrada < validada)
    ok = !__builtin_sub_overflow(validada, entrada, &estadia) && estadia / 60 <= INT32_MAX;
  if (!ok) {
    loga("NEPOS_PAG_calcula_valor(%ld):[%s]", cupom, kFalhaAcesso);
    _VALOR_atr_long(&e.valor_calculado, 0);
    _VALOR_atr_long(&e.valor_pago, 0);
    yv::copy_text(e.exibicao, sizeof e.exibicao,
                  "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.");
    e.timeout = 10;
    e.resultado = YFIMTRN_RES_REFAZER;
    e.cod_falha = 9;
    return 0;
  }
  if (tipo != 0) {
    loga("NEPOS_PAG_calcula_valor(%ld):[%d][%s]", cupom, tipo, kFalhaAcesso);
    yv::copy_text(e.exibicao, sizeof e.exibicao, status);
    e.timeout = 10;
    e.resultado = YFIMTRN_RES_REFAZER;
    e.cod_falha = 9;
    return 0;
  }
  e.valor_calculado = de_centavos(a_pagar > pago ? a_pagar - pago : 0);
  e.valor_pago = de_centavos(pago);
  e.data_hora_a_validar = a_validar;
  std::snprintf(e.exibicao, sizeof e.exibicao, "Ticket  : %s\nEntrada : %s\nValidado: %s\n", ticket,
                entrada_texto.c_str(), validada_texto.c_str());
  if (entrada < validada) e.duracao = static_cast<int32_t>(estadia / 60);
  e.timeout = 0;
  e.resultado = YFIMTRN_RES_ENCERRADO;
  e.cod_falha = 0;
  return 0;
}

int nepos_pag_confirma(YFIMTRN_estado& e, const Itens& itens) {
  if (_VALOR_se_zero(&e.valorPagamento) <= 0) return 0;
  const long cupom = static_cast<long>(e.cupom);
  char valor[40];
  _VALOR_vtoa(&e.valorPagamento, valor, 2);
  std::string centavos(valor);
  centavos.erase(centavos.find('.'), 1);
  const char* item2 = itens.item[1];
  const std::string documento = item2[0] != '\0' ? std::string(item2, yv::bounded_len(item2, 29)) : "0";
  // The service takes the payment as an int of cents and the document in 29
  // characters: more would reach it as another payment or document.
  int64_t cents = 0;
  FIXVALi_conv_para_operando(&cents, &e.valorPagamento);
  if (cents > INT32_MAX) return recusa_dado(e, "NEPOS_PAG", "valorPagamento");
  if (std::strlen(item2) > 29) return recusa_dado(e, "NEPOS_PAG", "documento");
  PedidoHttp p{"NEPOSPAG", 1, 2, {}, {}, {}};
  Preparo preparo;
  p.prepara = [&](YURL_CTX* h) {
    char numeros[96];
    std::snprintf(numeros, sizeof numeros, "/%" PRId64 "/%" PRId64 "/", cents, e.data_hora_a_validar);
    return prepara_url(h, segmento(itens.item[0]), numeros + segmento(documento.c_str()) + "/0/Null/Null/0/0/0", 300,
                       preparo);
  };
  std::string corpo;
  Resposta r;
  int tipo = 0;
  const int rc = http_get(p, corpo);
  if (preparo.recusado != nullptr) return recusa_dado(e, "NEPOS_PAG", preparo.recusado);
  bool ok = rc == 0 && r.carrega(corpo) && r.tipo_mensagem(tipo);
  std::string status, validada_texto, cartao, serie, valor_texto;
  int64_t mensagem = 0, validada = 0;
  int32_t rps = 0, rps_controle = 0, tabela = 0;
  if (ok && tipo != 0) ok = r.texto("sDescStatusMensagem", 59, status);
  if (ok && tipo == 0)
    ok = r.inteiro("iDataHoraMensagem", mensagem) && r.inteiro("iDataHoraValidada", validada) &&
         r.texto("sDescDataHoraValidada", 29, validada_texto) && r.opcional("iRPS", rps) &&
         r.opcional("iRPSControle", rps_controle) && r.opcional("iTabelaCobranca", tabela);
  if (!ok) {
    loga("NEPOS_PAG_confirma_valor(%ld).", cupom);
    yv::copy_text(e.exibicao, sizeof e.exibicao, kFalhaCaixa);
    e.timeout = 0;
    e.cod_falha = 9;
  } else if (tipo != 0) {
    loga("NEPOS_PAG_confirma_valor(%ld):[%d].", cupom, tipo);
    yv::copy_text(e.exibicao, sizeof e.exibicao, status + "\n" + kFalhaCaixa);
    e.timeout = 10;
    e.cod_falha = 9;
  } else {
    r.texto("sNumeroCartao", 29, cartao);
    r.texto("sSerieRPS", 29, serie);
    r.texto("sValor", 19, valor_texto);
    char estadia[32] = "0h";
    if (e.duracao > 0) std::snprintf(estadia, sizeof estadia, "%02dh:%02dm", e.duracao / 60, e.duracao % 60);
    char pago[40];
    _VALOR_vtoa(&e.valor_pago, pago, 2);
    const std::string recibo = data_hora(mensagem);
    std::snprintf(e.impressao, sizeof e.impressao,
                  "Data do recibo........%s\nNumero de controle....%.09d\nNumero de RPS.........%.09d\n"
                  "Serie:................%s\nCart\xE3o:...............%s\nHor\xE1rio de pagamento:.%s\n"
                  "Hor\xE1rio de entrada:...%s\nSa\xED" "da at\xE9:............%s\nPer\xED" "odo total:........%s\n"
                  "Pago acumulado:.....R$%s\nTOTAL:..............R$%s\nTarifa-Tabela %d.....R$%s\n",
                  recibo.c_str(), rps_controle, rps, serie.c_str(), cartao.c_str(), recibo.c_str(),
                  data_hora(antes_de(validada, int64_t{e.duracao} * 60)).c_str(), validada_texto.c_str(), estadia, pago,
                  valor_texto.c_str(), tabela, valor_texto.c_str());
    yv::copy_text(e.exibicao, sizeof e.exibicao, "Estacionamento Validado");
    e.timeout = 0;
    e.cod_falha = 0;
  }
  e.resultado = YFIMTRN_RES_ENCERRADO;
  yv::copy_text(e.titulo, sizeof e.titulo, "Estacionamento");
  yv::copy_text(e.rodape, sizeof e.rodape, "Paga Nepos");
  return 0;
}

}  // namespace posttxn

// The facade's command strings (any operation from one "|"-separated text, the commercial application's signature put into the XML it sends), the operational status as XML, and the readers of that status.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "b64.h"
#include "yelsat_interno.hpp"
#include "yv_boundary.hpp"

namespace yelsat {
namespace {

constexpr int kCamposComando = 6;

// The field names of the operational-status answer, in order.
constexpr const char* kCamposStatus[] = {
    "numeroSessao", "EEEEE",      "mensagem",       "cod",           "mensagemSEFAZ", "NSERIE",       "TIPO_LAN",
    "LAN_IP",       "LAN_MAC",    "LAN_MASK",       "LAN_GW",        "LAN_DNS_1",     "LAN_DNS_2",    "STATUS_LAN",
    "NIVEL_BATERIA", "MT_TOTAL",  "MT_USADA",       "DH_ATUAL",      "VER_SB",        "VER_LAYOUT",   "ULTIMO_CF-E-SAT",
    "LISTA_INICIAL", "LISTA_FINAL", "DH_CFe",       "DH_ULTIMA",     "CERT_EMISSAO",  "CERT_VENCIMENTO",
    "ESTADO_OPERACAO"};
constexpr int kNumCamposStatus = static_cast<int>(sizeof kCamposStatus / sizeof kCamposStatus[0]);
static_assert(kNumCamposStatus == 28);

// The codes of one XML kind that carries signAC: not parsed, not replaced,
// not written.
struct CodigosXml {
  int parse, signac, serializa;
};
constexpr CodigosXml kVenda{YELSAT_ERRO_VENDA_PARSE, YELSAT_ERRO_VENDA_SIGNAC, YELSAT_ERRO_VENDA_SERIALIZA};
constexpr CodigosXml kCancelamento{YELSAT_ERRO_CANCELAMENTO_PARSE, YELSAT_ERRO_CANCELAMENTO_SIGNAC,
                                   YELSAT_ERRO_CANCELAMENTO_SERIALIZA};
constexpr CodigosXml kTeste{YELSAT_ERRO_TESTE_PARSE, YELSAT_ERRO_TESTE_SIGNAC, YELSAT_ERRO_TESTE_SERIALIZA};

struct Xml {
  YXML* h = nullptr;
  ~Xml() { YXML_descarta(&h); }
};

struct Texto {
  DYNSTR* b = nullptr;
  ~Texto() { DYNSTR_destroi(b); }
};

// The XML with the kept signAC in infCFe/ide/signAC, written out again; a
// document without that element goes as it was parsed.
int com_signac(YELSAT_CONTEXTO* c, const char* xml, const CodigosXml& codigos, std::string* saida) {
  Xml doc;
  if (YXML_carrega_string(&doc.h, xml) != YXML_OK) return codigos.parse;
  if (YXML_procura_subnivel(&doc.h, 0, -1, "infCFe", "ide", static_cast<char*>(nullptr)) == YXML_OK &&
      YXML_posiciona_em_tag(&doc.h, 1, 0, "signAC") == YXML_OK &&
      YXML_atualiza_conteudo(&doc.h, 1, c->signAC) != YXML_OK)
    return codigos.signac;
  Texto t;
  if (YXML_grava_xml_em_DYNSTR(&doc.h, &t.b) != YXML_OK) return codigos.serializa;
  saida->assign(DYNSTR_str(t.b), DYNSTR_tam(t.b));
  return YELSAT_OK;
}

// A command field as an int: no number reads as 0, a value past an int
// refuses the command (it would wrap into another command or argument).
std::optional<int> numero_int(const char* texto) { return numero<int>(texto); }

int executa(YELSAT_CONTEXTO* c, char** campos, int n, DYNSTR** out, YXML** info, void* extra, YXML** saida) {
  auto campo = [&](int i) -> const char* { return i < n ? campos[i] : ""; };
  auto com_xml = [&](int i, const CodigosXml& codigos, std::string* xml) {
    return com_signac(c, campo(i), codigos, xml);
  };
  std::string xml;
  int r = YELSAT_OK;
  const auto comando = numero_int(campo(0));
  if (!comando) return YELSAT_ERRO_COMANDO;
  // The int fields are read before a session number is taken: one past an
  // int refuses the command with nothing sent.
  std::optional<int> a, b;
  switch (*comando) {
    case 1:
      if (!(a = numero_int(campo(2))) || !(b = numero_int(campo(5)))) return YELSAT_ERRO_COMANDO;
      return YELSAT_p_AtivarSAT(c, out, info, YELSAT_pega_nSessao(), *a, campo(4), *b);
    case 2:
      return YELSAT_p_ComunicarCertificadoICPBRASIL(c, out, info, YELSAT_pega_nSessao(), campo(3));
    case 3:
      if ((r = com_xml(3, kVenda, &xml)) != YELSAT_OK) return r;
      if (extra != nullptr && saida != nullptr)
        return YELSAT_p_EnvDadosVendaEstendido(c, out, info, YELSAT_pega_nSessao(), xml.c_str(), extra, saida);
      return YELSAT_p_EnviarDadosVenda(c, out, info, YELSAT_pega_nSessao(), xml.c_str());
    case 4:
      if ((r = com_xml(4, kCancelamento, &xml)) != YELSAT_OK) return r;
      return YELSAT_p_CancelarUltimaVenda(c, out, info, YELSAT_pega_nSessao(), campo(3), xml.c_str());
    case 5:
      return YELSAT_p_ConsultarSAT(c, out, info, YELSAT_pega_nSessao());
    case 6:
      if ((r = com_xml(3, kTeste, &xml)) != YELSAT_OK) return r;
      return YELSAT_p_TesteFimAFim(c, out, info, YELSAT_pega_nSessao(), xml.c_str());
    case 7:
      return YELSAT_p_ConsultarStatusOperacional(c, out, info, YELSAT_pega_nSessao());
    case 8:
      if (!(a = numero_int(campo(3)))) return YELSAT_ERRO_COMANDO;
      return YELSAT_p_ConsultarNumeroSessao(c, out, info, YELSAT_pega_nSessao(), *a);
    case 9:
      return YELSAT_p_ConfigurarInterfaceDeRede(c, out, info, YELSAT_pega_nSessao(), campo(3));
    case 10:
      return YELSAT_p_AssociarAssinatura(c, out, info, YELSAT_pega_nSessao(), campo(3), campo(4));
    case 11:
      return YELSAT_p_AtualizarSoftwareSAT(c, out, info, YELSAT_pega_nSessao());
    case 12:
      return YELSAT_p_ExtrairLogs(c, out, info, YELSAT_pega_nSessao());
    case 13:
      return YELSAT_p_BloquearSAT(c, out, info, YELSAT_pega_nSessao());
    case 14:
      return YELSAT_p_DesbloquearSAT(c, out, info, YELSAT_pega_nSessao());
    case 15:
      if (*campo(2) != '\0' && (r = YELSAT_p_valida_codigo_de_ativacao(c, campo(2))) != YELSAT_OK) return r;
      if (!(a = numero_int(campo(3)))) return YELSAT_ERRO_COMANDO;
      return YELSAT_p_TrocarCodigoDeAtivacao(c, out, info, YELSAT_pega_nSessao(), *a, campo(4), campo(5));
    case 30: {
      const char* b64 = campo(3);
      if (*b64 == '\0') return YELSAT_ERRO_BASE64_VAZIO;
      const std::size_t tamanho = (std::strlen(b64) + 3) / 4 * 3 + 20;
      std::unique_ptr<char[]> venda(new (std::nothrow) char[tamanho]);
      if (!venda) return YELSAT_ERRO_BASE64_MEMORIA;
      long decodificados = 0;
      r = YBASE64_decodifica(venda.get(), static_cast<long>(tamanho) - 1, &decodificados, b64);
      if (r != YB64_OK) return r;
      venda[static_cast<std::size_t>(decodificados)] = '\0';
      if ((r = com_signac(c, venda.get(), kVenda, &xml)) != YELSAT_OK) return r;
      return YELSAT_p_EnviarDadosVenda(c, out, info, YELSAT_pega_nSessao(), xml.c_str());
    }
    default:
      return YELSAT_ERRO_COMANDO;
  }
}

}  // namespace
}  // namespace yelsat

using namespace yelsat;

extern "C" {

int YELSAT_p_processa_cmd_estendido(YELSAT_CONTEXTO* c, const char* comando, DYNSTR** out, YXML** info,
                                    void* extra, YXML** saida) {
  if (out != nullptr) *out = nullptr;
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  return yv::guard(YELSAT_ERRO_MEMORIA_COMANDO, [&] {
    const std::size_t n = comando != nullptr ? std::strlen(comando) : 0;
    std::unique_ptr<char[]> copia(new (std::nothrow) char[n + 1]);
    if (!copia) return YELSAT_ERRO_MEMORIA_COMANDO;
    if (n > 0) std::memcpy(copia.get(), comando, n);
    copia[n] = '\0';
    if (c->cmd_estendido == 0) {
      extra = nullptr;
      saida = nullptr;
    }
    char* campos[kCamposComando];
    const int total = divide(copia.get(), campos, kCamposComando);
    return executa(c, campos, total, out, info, extra, saida);
  });
}

int YELSAT_p_processa_comando(YELSAT_CONTEXTO* c, const char* comando, DYNSTR** out, YXML** info) {
  return YELSAT_p_processa_cmd_estendido(c, comando, out, info, nullptr, nullptr);
}

int YELSAT_processa_comando(const char* comando, DYNSTR** out, YXML** info) {
  return YELSAT_p_processa_comando(objeto_global(), comando, out, info);
}

int YELSAT_p_pega_status_operacional(YELSAT_CONTEXTO* c, YXML** xml, YXML** info) {
  if (c == nullptr) return YELSAT_ERRO_SEM_BIBLIOTECA;
  return yv::guard(YELSAT_ERRO_MEMORIA_COMANDO, [&] {
    char comando[64];
    // The activation code has no place here: the processor sends the
    // configured one whatever the command holds.
    std::snprintf(comando, sizeof comando, "%d|%d|%s", 7, YELSAT_pega_nSessao(), "570264831");
    Texto resposta;
    const int r = YELSAT_p_processa_comando(c, comando, &resposta.b, info);
    if (r != YELSAT_OK) return r;
    if (YXML_escritor_abre_elemento(xml, "info_sat") == YXML_OK) {
      YXML_escritor_grava_tag(xml, "MODELO", YELSAT_p_pega_modelo_sat(c));
      YXML_escritor_grava_tag(xml, "BIBLIO", c->versao_biblio_fabric);
      YXML_escritor_grava_inteiro(xml, "ESTEND", c->cmd_estendido);
      YELSATRESP* campos = nullptr;
      if (YELSATRESP_cria(&campos, DYNSTR_str(resposta.b)) == YELSATRESP_OK) {
        for (int i = 0; i < YELSATRESP_contador(campos) && i < kNumCamposStatus; ++i)
          YXML_escritor_grava_tag(xml, kCamposStatus[i], YELSATRESP_campo(campos, i));
      }
      YELSATRESP_destroi(campos);
      YXML_escritor_fecha_elemento(xml);
    }
    return YELSAT_OK;
  });
}

int YELSAT_p_le_e_monta_status_operacional(YELSAT_CONTEXTO* c, YXML** xml) {
  return YELSAT_p_pega_status_operacional(c, xml, nullptr);
}

int YELSAT_le_e_monta_status_operacional(YXML** xml) {
  return YELSAT_p_le_e_monta_status_operacional(objeto_global(), xml);
}

int YELSAT_extrai_numero_de_serie_de_status_operacional(YXML** xml, char* buf, int tamanho) {
  if (YXML_posiciona_em_tag(xml, 5, -1, "info_sat") != YXML_OK) return YELSAT_ERRO_SERIE_SEM_INFO_SAT;
  if (buf == nullptr || tamanho < 1 || YXML_extrai_texto_de_tag(xml, 5, "NSERIE", buf, tamanho, 0) != YXML_OK)
    return YELSAT_ERRO_SEM_NSERIE;
  return YELSAT_OK;
}

int YELSAT_extrai_DH_ATUAL_de_status_operacional(YXML** xml, time_t* segundos) {
  if (YXML_posiciona_em_tag(xml, 5, -1, "info_sat") != YXML_OK) return YELSAT_ERRO_DH_SEM_INFO_SAT;
  // One character more than the 14 of the field, so that a longer one is
  // seen and refused rather than cut to its first 14.
  char texto[16];
  if (YXML_extrai_texto_de_tag(xml, 5, "DH_ATUAL", texto, sizeof texto, 0) != YXML_OK)
    return YELSAT_ERRO_SEM_DH_ATUAL;
  const std::string_view dh(texto);
  if (dh.size() != 14 || !yv::digits_only(dh)) return YELSAT_ERRO_DH_ATUAL_FORMATO;
  auto parte = [&](std::size_t i, std::size_t n) { return static_cast<int>(*yv::decimal_value(dh.substr(i, n))); };
  struct tm t {};
  t.tm_year = parte(0, 4) - 1900;
  t.tm_mon = parte(4, 2) - 1;
  t.tm_mday = parte(6, 2);
  t.tm_hour = parte(8, 2);
  t.tm_min = parte(10, 2);
  t.tm_sec = parte(12, 2);
  t.tm_isdst = -1;
  const struct tm pedido = t;
  // mktime rolls an impossible field over (30 February is 2 March, hour 25
  // the next day): a moment whose fields come back other than asked is no
  // moment of the module's clock.
  const time_t s = ::mktime(&t);
  if (s < 0 || segundos == nullptr || t.tm_year != pedido.tm_year || t.tm_mon != pedido.tm_mon ||
      t.tm_mday != pedido.tm_mday || t.tm_hour != pedido.tm_hour || t.tm_min != pedido.tm_min ||
      t.tm_sec != pedido.tm_sec)
    return YELSAT_ERRO_DH_ATUAL_CONVERSAO;
  *segundos = s;
  return YELSAT_OK;
}

}  // extern "C"

// The partner web services of slots 10 to 19: a "YFimTrn" document sent as text inside one SOAP operation, the partner's reply document carrying the texts, codes and value.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "dict.h"
#include "posttxn_interno.hpp"
#include "posttxn_web.hpp"
#include "soapfw.hpp"
#include "yv_text.hpp"

namespace posttxn {
namespace {

const PortaSoap kPorta{"YFimTrnNs", "YFimTrnPortType", nullptr};

// cod_falha of the exchange's own steps; any other is the SOAP framework's.
enum Falha : int {
  INICIA_DOC = 11,
  ELEMENTO = 12,
  FECHA_DOC = 13,
  RAIZ = 14,
  TEXTO_DOC = 15,
  NAO_XML = 16,
  SEM_DESCRITOR = 17,
  SEM_RESULTADO = 18,
};

enum class Solicitacao { notifica = 1, descritor = 2, calcula = 3, confirma = 4 };

// Log option of the settings that keeps every reply document in a file.
constexpr int kGuardaRespostas = 8;

unsigned contador_respostas = 0;

bool existe(const char* nome) {
  struct stat st;
  return ::stat(nome, &st) == 0;
}

// The request document; 0 or a failure code.
class Pedido {
 public:
  int inicia() { return YXML_cria_escritor(&doc_, "YFimTrn") == 0 ? 0 : INICIA_DOC; }
  void texto(const char* nome, const char* valor) {
    if (falha_ == 0 && YXML_escritor_grava_tag(&doc_, nome, valor) != 0) falha_ = ELEMENTO;
  }
  // Integers travel as the unsigned decimal of their width.
  void inteiro(const char* nome, const void* valor, int largura) {
    if (falha_ == 0 && YXML_escritor_grava_binario(&doc_, nome, valor, largura) != 0) falha_ = ELEMENTO;
  }
  void dinheiro(const char* nome, const FIXVAL& v) {
    char t[40];
    _VALOR_vtoa(&v, t, _VALOR_centavos);
    texto(nome, t);
  }
  // Closes the document and gives its text.
  int termina(std::string& saida) {
    if (falha_ != 0) return falha_;
    if (YXML_fecha_escritor(&doc_) != 0) return FECHA_DOC;
    char* t = nullptr;
    if (YXML_grava_xml_em_string(&doc_, &t) != 0 || t == nullptr) return TEXTO_DOC;
    saida = t;
    return 0;
  }

 private:
  Documento doc_;
  int falha_ = 0;
};

int monta(const YFIMTRN_estado& e, const Itens& itens, Solicitacao s, std::string& saida) {
  Pedido p;
  if (const int r = p.inicia(); r != 0) return r;
  p.inteiro("tratamento", &e.tratamento, 4);
  const char tipo_pedido[2] = {static_cast<char>('0' + static_cast<int>(s)), '\0'};
  p.texto("solicitacao", tipo_pedido);
  if (s != Solicitacao::descritor) {
    for (int i = 0; i < kItens; ++i) {
      char nome[16];
      std::snprintf(nome, sizeof nome, "campo%02d", i + 1);
      p.texto(nome, itens.item[i]);
    }
    p.inteiro("tipo", &e.tipo, 4);
    p.inteiro("loja", &e.loja, 4);
    p.inteiro("pdv", &e.pdv, 4);
    p.inteiro("cupom", &e.cupom, 8);
    p.dinheiro("valor", e.valor);
    // Some partners refuse the operator's elements.
    if (s == Solicitacao::notifica && !existe("YFIMTRN_SEM_CAMPOS_NOVOS.TXT")) {
      p.inteiro("guiche", &e.guiche, 4);
      p.texto("nome_operador", e.nome_operador);
      p.inteiro("funcao", &e.funcao, 4);
    }
    if (s == Solicitacao::confirma) p.dinheiro("cobrado", e.valor_calculado);
  }
  return p.termina(saida);
}

// Sends the request text and loads the reply document; 0 or a failure code.
int troca(const YFIMTRN_estado& e, const std::string& pedido, Documento& resposta) {
  std::string texto;
  int opcoes = 0;
  const int r = soapfw::fronteira([&] {
    CServidorSoap servidor(5, YFIMTRN_log_opcoes);
    servidor.configura("YFIMTRN", ".CFG", e.tratamento, 1, 99);
    CPortTypeFixo porta(&servidor, kPorta);
    CXml xml;
    xml.abre_tag("ns:YFimTrnAcesso");
    unsigned loja = static_cast<unsigned>(e.loja), pdv = static_cast<unsigned>(e.pdv);
    basesoap_trata_uint(xml, "ACodLojaTrans", loja);
    basesoap_trata_uint(xml, "ACodPDVTrans", pdv);
    std::string ida = pedido;
    basesoap_trata_string(xml, "xml_de_ida", ida);
    xml.fecha_tag("ns:YFimTrnAcesso");
    porta.acessa("#YFimTrnAcesso", xml);
    opcoes = servidor.opcoes_log;
    le_resposta_soap(xml, "ns:YFimTrnAcessoResponse", "xml_de_resposta", texto);
    return 0;
  });
  if (r != 0) return r;
  if (!resposta.carrega(texto)) return NAO_XML;
  if ((opcoes & kGuardaRespostas) != 0) {
    contador_respostas = proximo_arquivo_resposta(contador_respostas);
    char nome[32];
    std::snprintf(nome, sizeof nome, "FIMTRNR%03u.XML", contador_respostas);
    YXML_grava_xml_em_arquivo(&resposta, nome);
  }
  if (YXML_root_igual(&resposta, "YFimTrn") != 1) return RAIZ;
  return 0;
}

void texto_de(Documento& doc, const char* nome, char (&campo)[512]) {
  campo[0] = '\0';
  if (YXML_extrai_UTF8_texto_de_tag(&doc, -1, nome, campo, sizeof campo, 0) != 0) campo[0] = '\0';
}

// An optional number of the reply (0 when missing or empty); false for a
// text that is no 32-bit number, which would be kept as another number.
bool inteiro_de(Documento& doc, const char* nome, int32_t& v) {
  return numero_de(doc, -1, nome, v, true) != Numero::invalido;
}

int pede(YFIMTRN_estado& e, const Itens& itens, Solicitacao s) {
  std::string pedido;
  Documento resposta;
  int falha = monta(e, itens, s, pedido);
  if (falha == 0) falha = troca(e, pedido, resposta);
  int32_t resultado = 0;
  if (falha == 0) {
    switch (numero_de(resposta, -1, "resultado", resultado)) {
      case Numero::ausente: falha = SEM_RESULTADO; break;
      case Numero::invalido: falha = NAO_XML; break;
      case Numero::lido: break;
    }
  }
  // An amount to pay or a number that does not fit is no usable reply, never
  // another amount or number.
  FIXVAL valor{};
  int32_t timeout = 0, sem_confirmar = 0, duracao = 0;
  if (falha == 0 && !inteiro_de(resposta, "timeout", timeout)) falha = NAO_XML;
  if (falha == 0 && s == Solicitacao::calcula &&
      (!dinheiro_de(resposta, "valor", valor, true) || !inteiro_de(resposta, "sem_confirmar", sem_confirmar) ||
       !inteiro_de(resposta, "duracao", duracao)))
    falha = NAO_XML;
  e.cod_falha = falha;
  if (falha != 0) {
    if (s == Solicitacao::calcula) _VALOR_atr_long(&e.valor_calculado, 0);
    e.resultado = YFIMTRN_RES_ENCERRADO;
    e.timeout = 0;
    std::snprintf(e.titulo, sizeof e.titulo, "FALHA (YFimTrn%02d)", e.tratamento);
    e.impressao[0] = '\0';
    std::snprintf(e.exibicao, sizeof e.exibicao, "Falha no acesso ao webserver (r=%d)", falha);
    e.rodape[0] = '\0';
    return 0;
  }
  e.resultado = resultado;
  e.timeout = timeout;
  texto_de(resposta, "titulo", e.titulo);
  texto_de(resposta, "impressao", e.impressao);
  texto_de(resposta, "exibicao", e.exibicao);
  texto_de(resposta, "rodape", e.rodape);
  if (s == Solicitacao::calcula) {
    e.sem_confirmar = sem_confirmar;
    e.valor_calculado = valor;
    e.duracao = duracao;
  }
  return 0;
}

}  // namespace

int generico_notifica(YFIMTRN_estado& e, const Itens& itens) { return pede(e, itens, Solicitacao::notifica); }
int generico_calcula(YFIMTRN_estado& e, const Itens& itens) { return pede(e, itens, Solicitacao::calcula); }
int generico_confirma(YFIMTRN_estado& e, const Itens& itens) { return pede(e, itens, Solicitacao::confirma); }

void generico_descritor(YFIMTRN_estado& e) {
  e.descritor[0] = '\0';
  char arquivo[32];
  std::snprintf(arquivo, sizeof arquivo, "FIMTRN%02d.CFG", e.tratamento);
  std::unique_ptr<YDIC, void (*)(YDIC*)> dic(YDIC_constroi(), YDIC_destroi);
  if (dic) {
    YDIC_muda_opcoes(dic.get(), YDIC_OPC_IGNORA_CAIXA);
    YDIC_le_de_arquivo(dic.get(), arquivo);
    // A longer descriptor, cut, would be another field list: the partner
    // is asked, as without one.
    const char* fixo = YDIC_recupera(dic.get(), "DESCRITOR");
    if (fixo != nullptr && fixo[0] != '\0' && yv::copy_whole(e.descritor, sizeof e.descritor, fixo)) return;
  }
  std::string pedido;
  Documento resposta;
  const Itens nenhum{};
  if (monta(e, nenhum, Solicitacao::descritor, pedido) != 0 || troca(e, pedido, resposta) != 0) return;
  if (YXML_extrai_UTF8_texto_de_tag(&resposta, -1, "descritor", e.descritor, sizeof e.descritor, 0) != 0)
    e.descritor[0] = '\0';
}

}  // namespace posttxn

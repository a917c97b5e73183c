// The fiscal-printer functions of the Daruma framework stand-in: the
// session, the informations by number, the binary status, the status of the
// last command, the key store and the document, reading and file functions,
// each recorded and answered from the script over a small model of the
// printer.
//
// Model keys (besides those of darumaframework_roteiro.hpp):
//   "info.<n>"        the answer of information n (a list: one per read)
//   "info.<n>.r"      the results of its reads (default: the function's)
//   "info.<n>.erro"   the error number after its reads (default 0)
//   "status"          the 18 '0'/'1' characters of the binary status (a list;
//                     default all '0')
//   "modelo.nome"     information 81 (default "FS2100T"), padded with blanks
//                     to 20 characters
//   "modelo.coo", "modelo.cro", "modelo.crz"  the counters (default 100, 1,
//                     41) behind informations 26 and 20 (CRO 3 digits, CRZ 4,
//                     Z reductions left 4); a Z reduction that takes effect
//                     moves the CRZ
//   "modelo.relogio"  information 66, DDMMYYYYhhmmss (default 15032024103000)
// Information 94 (the owner substitutions) answers "00" unless scripted.
//   "modelo.versao"   information 83, the firmware version (default
//                     "010000")
// Informations 3, 4, 5, 21 and 22 answer their full lengths in zeros (21
// with the COO first), 107 (the ECF number) "001" and 70 the date of
// "modelo.relogio", 78 a serial number whose characters 12-19 are digits,
// unless scripted.
//   "modelo.verao"    "1": daylight-saving time in force (information 108);
//                     the switches that take effect change it
//   "modelo.dia"      "0": no fiscal day open (default "1"); a Z reduction
//                     that takes effect closes it, a document opens it
// The printer keeps the kind of its open document (information 56: '0'
// none, '1' fiscal receipt, '2' non-fiscal receipt, '3' linked receipt, '4'
// management report; information 57 '1' or '5' with it), the kind of the
// last document closed (information 46) and the items of the open receipt
// (information 58), each moved by the calls that take effect. Unless
// "status" is set, the binary status has character 3 '1' while the day is
// open and character 15 from "status.15" (a list; default '0').
// A download or report function that takes effect leaves its file in the
// working directory with the content of "<Name>.conteudo" (default a line
// naming the call).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "darumaframework_roteiro.hpp"

namespace {

using namespace darumaframework;

constexpr int kTamStatus = 18;
constexpr int kLarguraModelo = 20;

// What the printer's calls changed; the counters and the daylight-saving
// state are the script's until then, so the test may set them at any time.
struct Impressora {
  long reducoes = 0;
  int verao = -1;  // -1: the script's
  int dia = -1;    // -1: the script's
  char documento = '0';
  char ultimo = '0';
  int itens = 0;
  long crz() const { return std::atol(valor("modelo.crz", "41").c_str()) + reducoes; }
  long cro() const { return std::atol(valor("modelo.cro", "1").c_str()); }
  long coo() const { return std::atol(valor("modelo.coo", "100").c_str()); }
  bool em_verao() const { return verao >= 0 ? verao == 1 : valor("modelo.verao", "0") == "1"; }
  bool dia_aberto() const { return dia >= 0 ? dia == 1 : valor("modelo.dia", "1") == "1"; }
  void abre(char tipo) {
    documento = tipo;
    dia = 1;
    if (tipo == '1') itens = 0;
  }
  void fecha(char tipo) {
    if (tipo != '0') ultimo = tipo;
    documento = '0';
  }
};

Impressora& impressora() {
  static Impressora p;
  return p;
}

// The model's answer of an information that the script does not set.
std::string informacao_do_modelo(int n) {
  Impressora& p = impressora();
  char t[64];
  switch (n) {
    case 20:
      std::snprintf(t, sizeof t, "%03ld%04ld%04ld", p.cro() % 1000, p.crz() % 10000, (9999 - p.crz()) % 10000);
      return t;
    case 26:
      std::snprintf(t, sizeof t, "%06ld", p.coo() % 1000000);
      return t;
    case 66: return valor("modelo.relogio", "15032024103000");
    case 94: return "00";
    case 83: return valor("modelo.versao", "010000");
    // The counter and total blocks at their full lengths, all zeros but
    // the COO; the ECF number; the fiscal day's date, that of the clock.
    case 3: return std::string(364, '0');
    case 4:
    case 5: return std::string(39, '0');
    case 21:
      std::snprintf(t, sizeof t, "%06ld", p.coo() % 1000000);
      return t + std::string(60, '0');
    case 22: return std::string(24, '0');
    case 107: return "001";
    case 78: return "DR0109BR0000000123451";
    case 70: return valor("modelo.relogio", "15032024103000").substr(0, 8);
    case 81: {
      std::string nome = valor("modelo.nome", "FS2100T");
      if (nome.size() < kLarguraModelo) nome.append(kLarguraModelo - nome.size(), ' ');
      return nome;
    }
    case 108: return p.em_verao() ? "1" : "0";
    case 46: return std::string(1, p.ultimo);
    case 56: return std::string(1, p.documento);
    case 57: return p.documento == '1' ? "1" : p.documento == '2' ? "5" : "0";
    case 58:
      std::snprintf(t, sizeof t, "%03d", p.itens % 1000);
      return t;
    default: return "";
  }
}

// A function that leaves a file when it takes effect; a file the disk does
// not take whole fails the call (-1).
int com_arquivo(const char* nome, std::initializer_list<Arg> args, const std::string& arquivo) {
  int r = chamada(nome, args);
  if (tem_efeito(nome, r) &&
      !grava_arquivo(arquivo, valor(std::string(nome) + ".conteudo", std::string(nome) + "\r\n")))
    r = -1;
  return r;
}

}  // namespace

// ---- Session ----

DARUMAFRAMEWORK_EXPORTA int eBuscarPortaVelocidade_ECF_Daruma(void) {
  return chamada("eBuscarPortaVelocidade_ECF_Daruma", {});
}
DARUMAFRAMEWORK_EXPORTA int eFecharSerial_Daruma(void) { return chamada("eFecharSerial_Daruma", {}); }
DARUMAFRAMEWORK_EXPORTA int eDefinirProduto_Daruma(const char* produto) {
  return chamada("eDefinirProduto_Daruma", {produto});
}

DARUMAFRAMEWORK_EXPORTA int regAlterarValor_Daruma(const char* chave, const char* v) {
  int r = chamada("regAlterarValor_Daruma", {chave, v});
  if (r == 1 && chave != nullptr) grava_chave(chave, v != nullptr ? v : "");
  return r;
}

// ---- Answers ----

DARUMAFRAMEWORK_EXPORTA int rRetornarInformacao_ECF_Daruma(const char* indice, char* resposta) {
  registra("rRetornarInformacao_ECF_Daruma", {indice});
  const std::string n = indice != nullptr ? indice : "";
  const std::string chave = "info." + n;
  define_ultimo(proximo_int(chave + ".erro", 0), 0);
  int r = definido(chave + ".r") ? proximo_int(chave + ".r", 1)
                                 : proximo_int("rRetornarInformacao_ECF_Daruma", 1);
  const std::string texto = definido(chave) ? proximo(chave) : informacao_do_modelo(std::atoi(n.c_str()));
  if (resposta != nullptr) std::memcpy(resposta, texto.c_str(), texto.size() + 1);
  return r;
}

DARUMAFRAMEWORK_EXPORTA int rStatusImpressoraBinario_ECF_Daruma(char* resposta) {
  int r = chamada("rStatusImpressoraBinario_ECF_Daruma", {});
  std::string modelo(kTamStatus, '0');
  if (impressora().dia_aberto()) modelo[3] = '1';
  modelo[15] = proximo("status.15", "0")[0];
  std::string s = proximo("status", modelo);
  if (resposta != nullptr) std::memcpy(resposta, s.c_str(), s.size() + 1);
  return r;
}

DARUMAFRAMEWORK_EXPORTA int rStatusUltimoCmd_ECF_Daruma(char* erro, char* aviso, int* n_erro, int* n_aviso) {
  registra("rStatusUltimoCmd_ECF_Daruma", {});
  if (erro != nullptr) std::snprintf(erro, 4, "%03u", static_cast<unsigned>(ultimo_erro()) % 1000u);
  if (aviso != nullptr) std::snprintf(aviso, 4, "%03u", static_cast<unsigned>(ultimo_aviso()) % 1000u);
  if (n_erro != nullptr) *n_erro = ultimo_erro();
  if (n_aviso != nullptr) *n_aviso = ultimo_aviso();
  return proximo_int("rStatusUltimoCmd_ECF_Daruma", 1);
}

// ---- Readings and clock ----

DARUMAFRAMEWORK_EXPORTA int iLeituraX_ECF_Daruma(void) {
  int r = chamada("iLeituraX_ECF_Daruma", {});
  if (tem_efeito("iLeituraX_ECF_Daruma", r)) impressora().dia = 1;
  return r;
}

DARUMAFRAMEWORK_EXPORTA int iReducaoZ_ECF_Daruma(const char* data, const char* hora) {
  int r = chamada("iReducaoZ_ECF_Daruma", {data, hora});
  if (tem_efeito("iReducaoZ_ECF_Daruma", r)) {
    ++impressora().reducoes;
    impressora().dia = 0;
  }
  return r;
}

DARUMAFRAMEWORK_EXPORTA int confHabilitarHorarioVerao_ECF_Daruma(void) {
  int r = chamada("confHabilitarHorarioVerao_ECF_Daruma", {});
  if (tem_efeito("confHabilitarHorarioVerao_ECF_Daruma", r)) impressora().verao = 1;
  return r;
}

DARUMAFRAMEWORK_EXPORTA int confDesabilitarHorarioVerao_ECF_Daruma(void) {
  int r = chamada("confDesabilitarHorarioVerao_ECF_Daruma", {});
  if (tem_efeito("confDesabilitarHorarioVerao_ECF_Daruma", r)) impressora().verao = 0;
  return r;
}

// ---- Downloads and legal files ----

DARUMAFRAMEWORK_EXPORTA int rEfetuarDownloadMF_ECF_Daruma(const char* arquivo) {
  return com_arquivo("rEfetuarDownloadMF_ECF_Daruma", {arquivo}, arquivo != nullptr ? arquivo : "");
}
DARUMAFRAMEWORK_EXPORTA int rEfetuarDownloadMFD_ECF_Daruma(const char* tipo, const char* inicio, const char* fim,
                                                         const char* arquivo) {
  return com_arquivo("rEfetuarDownloadMFD_ECF_Daruma", {tipo, inicio, fim, arquivo},
                     arquivo != nullptr ? arquivo : "");
}
DARUMAFRAMEWORK_EXPORTA int rGerarMFD_ECF_Daruma(const char* tipo, const char* inicio, const char* fim) {
  const bool coo = tipo != nullptr && std::strcmp(tipo, "COO") == 0;
  return com_arquivo("rGerarMFD_ECF_Daruma", {tipo, inicio, fim}, coo ? "ATO_MFD_COO.TXT" : "ATO_MFD_DATA.TXT");
}
DARUMAFRAMEWORK_EXPORTA int rGerarTDM_ECF_Daruma(const char* tipo, const char* inicio, const char* fim) {
  return com_arquivo("rGerarTDM_ECF_Daruma", {tipo, inicio, fim}, "ATO_TDM_DATA.TXT");
}
DARUMAFRAMEWORK_EXPORTA int rGerarEspelhoMFD_ECF_Daruma(const char* tipo, const char* inicio, const char* fim) {
  return com_arquivo("rGerarEspelhoMFD_ECF_Daruma", {tipo, inicio, fim}, "Espelho_MFD.txt");
}
DARUMAFRAMEWORK_EXPORTA int iMFLer_ECF_Daruma(const char* inicio, const char* fim) {
  return chamada("iMFLer_ECF_Daruma", {inicio, fim});
}
DARUMAFRAMEWORK_EXPORTA int iMFLerSerial_ECF_Daruma(const char* inicio, const char* fim) {
  return com_arquivo("iMFLerSerial_ECF_Daruma", {inicio, fim}, "retorno.txt");
}

// ---- Documents, payments, cheques and the rest: recorded and scripted ----

namespace {

// A call that opens (abre) or closes (fecha) a document of the kind when
// it takes effect.
int documento(const char* nome, std::initializer_list<Arg> args, char abre, char fecha) {
  int r = chamada(nome, args);
  if (!tem_efeito(nome, r)) return r;
  if (abre != 0) impressora().abre(abre);
  if (fecha != 0) impressora().fecha(fecha);
  return r;
}

}  // namespace

using Texto = const char*;

#define DRM_DOCUMENTO(NOME, ABRE, FECHA) \
  DARUMAFRAMEWORK_EXPORTA int NOME(void) { return documento(#NOME, {}, ABRE, FECHA); }

DRM_DOCUMENTO(eAbrirGaveta_ECF_Daruma, 0, 0)
DRM_DOCUMENTO(eEjetarCheque_ECF_Daruma, 0, 0)
DRM_DOCUMENTO(iCFAbrirPadrao_ECF_Daruma, '1', 0)
DRM_DOCUMENTO(iCFCancelar_ECF_Daruma, 0, '1')
DRM_DOCUMENTO(iCFEncerrarPadrao_ECF_Daruma, 0, '1')
DRM_DOCUMENTO(iCFTotalizarCupomPadrao_ECF_Daruma, 0, 0)
DRM_DOCUMENTO(iCCDAbrirPadrao_ECF_Daruma, '3', 0)
DRM_DOCUMENTO(iCNFAbrirPadrao_ECF_Daruma, '2', 0)
DRM_DOCUMENTO(iCNFCancelar_ECF_Daruma, 0, '2')
DRM_DOCUMENTO(iCCDFechar_ECF_Daruma, 0, '3')
DRM_DOCUMENTO(iCNFEncerrarPadrao_ECF_Daruma, 0, '2')
DRM_DOCUMENTO(iRGFechar_ECF_Daruma, 0, '4')
DRM_DOCUMENTO(iCCDSegundaVia_ECF_Daruma, 0, 0)
DRM_DOCUMENTO(iCNFTotalizarComprovantePadrao_ECF_Daruma, 0, 0)

DARUMAFRAMEWORK_EXPORTA int eAcionarGuilhotina_ECF_Daruma(Texto t) { return chamada(__func__, {t}); }
DARUMAFRAMEWORK_EXPORTA int iAutenticar_CHEQUE_Daruma(Texto a, Texto b) { return chamada(__func__, {a, b}); }
DARUMAFRAMEWORK_EXPORTA int iImprimir_CHEQUE_Daruma(Texto banco, Texto cidade, Texto data, Texto favorecido,
                                                  Texto mensagem, Texto v) {
  return chamada(__func__, {banco, cidade, data, favorecido, mensagem, v});
}
DARUMAFRAMEWORK_EXPORTA int iCFAbrir_ECF_Daruma(Texto cpf, Texto nome, Texto endereco) {
  return documento(__func__, {cpf, nome, endereco}, '1', 0);
}
DARUMAFRAMEWORK_EXPORTA int iCFLancarAcrescimoItem_ECF_Daruma(Texto item, Texto tipo, Texto v) {
  return chamada(__func__, {item, tipo, v});
}
DARUMAFRAMEWORK_EXPORTA int iCFCancelarItem_ECF_Daruma(Texto item) { return chamada(__func__, {item}); }
DARUMAFRAMEWORK_EXPORTA int iCFLancarDescontoItem_ECF_Daruma(Texto item, Texto tipo, Texto v) {
  return chamada(__func__, {item, tipo, v});
}
DARUMAFRAMEWORK_EXPORTA int iCFEncerrar_ECF_Daruma(Texto adicional, Texto mensagem) {
  return documento(__func__, {adicional, mensagem}, 0, '1');
}
DARUMAFRAMEWORK_EXPORTA int iCFEfetuarPagamento_ECF_Daruma(Texto forma, Texto v, Texto mensagem) {
  return chamada(__func__, {forma, v, mensagem});
}
DARUMAFRAMEWORK_EXPORTA int iCFEfetuarPagamentoFormatado_ECF_Daruma(Texto forma, Texto v) {
  return chamada(__func__, {forma, v});
}
DARUMAFRAMEWORK_EXPORTA int iCFTotalizarCupom_ECF_Daruma(Texto tipo, Texto v) { return chamada(__func__, {tipo, v}); }
DARUMAFRAMEWORK_EXPORTA int iCFVenderSemDesc_ECF_Daruma(Texto aliquota, Texto quantidade, Texto preco, Texto codigo,
                                                      Texto unidade, Texto descricao) {
  int r = chamada(__func__, {aliquota, quantidade, preco, codigo, unidade, descricao});
  if (tem_efeito(__func__, r)) ++impressora().itens;
  return r;
}
DARUMAFRAMEWORK_EXPORTA int iCCDImprimirTexto_ECF_Daruma(Texto t) { return chamada(__func__, {t}); }
DARUMAFRAMEWORK_EXPORTA int iRGImprimirTexto_ECF_Daruma(Texto t) { return chamada(__func__, {t}); }
DARUMAFRAMEWORK_EXPORTA int iCNFAbrir_ECF_Daruma(Texto cpf, Texto nome, Texto endereco) {
  return documento(__func__, {cpf, nome, endereco}, '2', 0);
}
DARUMAFRAMEWORK_EXPORTA int iRGAbrirIndice_ECF_Daruma(int indice) { return documento(__func__, {indice}, '4', 0); }
DARUMAFRAMEWORK_EXPORTA int iCNFCancelarItem_ECF_Daruma(Texto item) { return chamada(__func__, {item}); }
DARUMAFRAMEWORK_EXPORTA int iCNFEncerrar_ECF_Daruma(Texto mensagem) { return documento(__func__, {mensagem}, 0, '2'); }
DARUMAFRAMEWORK_EXPORTA int iImprimirCodigoBarras_ECF_Daruma(Texto tipo, Texto largura, Texto altura, Texto fixo,
                                                           Texto codigo, Texto orientacao, Texto texto) {
  return chamada(__func__, {tipo, largura, altura, fixo, codigo, orientacao, texto});
}
DARUMAFRAMEWORK_EXPORTA int iCNFEfetuarPagamento_ECF_Daruma(Texto forma, Texto v, Texto mensagem) {
  return chamada(__func__, {forma, v, mensagem});
}
DARUMAFRAMEWORK_EXPORTA int iCNFEfetuarPagamentoFormatado_ECF_Daruma(Texto forma, Texto v) {
  return chamada(__func__, {forma, v});
}
DARUMAFRAMEWORK_EXPORTA int iCNFReceberSemDesc_ECF_Daruma(Texto indice, Texto v) {
  return chamada(__func__, {indice, v});
}
// Withdrawal and supply: a non-fiscal receipt opened and closed in one call.
DARUMAFRAMEWORK_EXPORTA int iSangria_ECF_Daruma(Texto v, Texto mensagem) {
  return documento(__func__, {v, mensagem}, 0, '2');
}
DARUMAFRAMEWORK_EXPORTA int iSuprimento_ECF_Daruma(Texto v, Texto mensagem) {
  return documento(__func__, {v, mensagem}, 0, '2');
}

// The binding of libyvfpepson2 to Epson's fiscal library
// "libInterfaceEpson.so.4": the function slots, the connection, the mapping
// of the maker's errors to interface codes, the reading of its replies, the
// identification of the model and the small reads every operation shares
// (decimals, counters, COO, paper, coupon state, last item).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "epson2.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace epson2 {

// Opens the printer port on demand, binds the maker's functions by slot number, calls them into
// text buffers and turns replies and errors into interface codes. An operation goes through
// epson_garante_sessao first, then makes its call, and epson_mapeia_erro fetches the reason for a
// failure with a second status read. Replies are checked for whole digit fields before a number is
// taken from them, so a short or shifted reply becomes an error and not a wrong amount. The open
// flag, the decimals and the model number are shared by all operations, and the model number
// decides which generation of calls is used.
int32_t epson_sessao_aberta = 0;
// 0 here or in casas_valor means not read yet: escala_valor then asks the printer before it
// scales. A printer that really reports 0 is asked again at the next value and refused with
// FPEPSON2_DECIMAIS.
int32_t casas_quantidade = 0;
int32_t casas_valor = 0;
int32_t arredonda_fabricacao = 1;

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::loga;
using quadro2::texto_log;

// The maker's functions by slot; the empty slots are never used.
constexpr const char* kNomes[kSlots] = {
    "EPSON_Serial_Abrir_PortaEX", "EPSON_Serial_Fechar_Porta", "EPSON_Sys_Log", "EPSON_Impressora_Abrir_Gaveta",
    "EPSON_SCU_Impressora_Abrir_Gaveta", "EPSON_Autenticar_Imprimir", "EPSON_Autenticar_Reimprimir",
    "EPSON_SCU_Cancela_Cupom_Fiscal_Nao_Fiscal", "EPSON_Cheque_Cancelar_Impressao", "EPSON_Cheque_Configurar_Moeda",
    "EPSON_Cheque_Ejetar_Endosso", "EPSON_Cheque_Endosso_EstacaoCFG", "EPSON_Cheque_ImprimirEX",
    "EPSON_Cheque_Ler_MICR", "EPSON_Fiscal_Cancelar_Cupom", "EPSON_SCU_Fiscal_Cancelar_Cupom",
    "EPSON_Fiscal_Cancelar_Item", "EPSON_SCU_Fiscal_Cancelar_ItemEX", "EPSON_Impressora_Cortar_Papel",
    "EPSON_SCU_Impressora_Cortar_Papel", "EPSON_Config_Habilita_EAD", "EPSON_Config_Horario_Verao",
    "EPSON_Config_Aliquota", "EPSON_SCU_Config_Aliquota", nullptr, "EPSON_SCU_Config_Horario_Verao", nullptr,
    nullptr, "EPSON_Obter_Dados_Impressora", "EPSON_Obter_Dados_Usuario", "EPSON_Fiscal_Desconto_Acrescimo_Item",
    "EPSON_Fiscal_Desconto_Acrescimo_ItemEX", "EPSON_SCU_Desconto_Acrescimo_ItemEX",
    "EPSON_Fiscal_Desconto_Acrescimo_Subtotal", "EPSON_SCU_Desconto_Acrescimo_SubtotalEX",
    "EPSON_Fiscal_Abrir_Cupom", "EPSON_SCU_Fiscal_Abrir_CupomEX", "EPSON_Fiscal_Fechar_Cupom", nullptr,
    "EPSON_Fiscal_Imprimir_MensagemEX", "EPSON_Fiscal_Pagamento", "EPSON_SCU_Fiscal_PagamentoEX",
    "EPSON_Fiscal_Vender_Item", "EPSON_Fiscal_Vender_Item_AD", "EPSON_SCU_Fiscal_Vender_ItemEX",
    "EPSON_NaoFiscal_Abrir_CCD", "EPSON_SCU_NaoFiscal_Abrir_CCDEX", "EPSON_NaoFiscal_Abrir_Comprovante",
    "EPSON_SCU_NaoFiscal_Abrir_ComprovanteEX", "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial",
    "EPSON_SCU_NaoFiscal_Abrir_Relatorio_GerencialEX", "EPSON_NaoFiscal_Cancelar_Comprovante", "EPSON_NaoFiscal_Sangria", nullptr,
    nullptr, "EPSON_NaoFiscal_Fechar_CCD", "EPSON_NaoFiscal_Fechar_Comprovante",
    "EPSON_SCU_NaoFiscal_Fechar_ComprovanteEX", "EPSON_NaoFiscal_Fechar_Relatorio_Gerencial",
    "EPSON_SCU_NaoFiscal_Fechar_CCD_RGEX", "EPSON_NaoFiscal_Fundo_Troco", "EPSON_NaoFiscal_Nova_Via_CCD",
    "EPSON_SCU_NaoFiscal_Nova_Via_CCD", nullptr, "EPSON_NaoFiscal_Imprimir_Linha",
    "EPSON_NaoFiscal_Imprimir_LinhaEX", nullptr, "EPSON_NaoFiscal_Imprimir_Codigo_Barras",
    "EPSON_NaoFiscal_Reimprimir_CCD", "EPSON_NaoFiscal_Pagamento", "EPSON_SCU_NaoFiscal_Reimprimir_CCD",
    "EPSON_SCU_NaoFiscal_Sangria_Fundo_TrocoEX", "EPSON_NaoFiscal_Vender_Item", "EPSON_SCU_NaoFiscal_Vender_ItemEX",
    "EPSON_Obter_Arredonda_Trunca_Fabricacao", "EPSON_Obter_Arquivos_Binarios", "EPSON_Obter_Arquivo_Binario_MF",
    "EPSON_SCU_Obter_Binario_MF", "EPSON_SCU_Obter_Binario_MFD", "EPSON_Obter_Caracteres_Linha",
    "EPSON_Obter_Casas_Decimais", "EPSON_ESC_ECF_Obter_Chave_Busca_CFE", "EPSON_Obter_Cliche_UsuarioEX",
    "EPSON_Obter_Contadores", "EPSON_SCU_Obter_Dados", "EPSON_Obter_Dados_Jornada", "EPSON_Obter_Dados_MF_MFD",
    "EPSON_Obter_Dados_Ultima_RZ", "EPSON_Obter_Data_Hora_Jornada", "EPSON_Obter_Desconto_Iss",
    "EPSON_Obter_Estado_Cupom", "EPSON_Obter_Estado_Horario_Verao", "EPSON_Obter_Estado_ImpressoraEX",
    "EPSON_Obter_Estado_Memoria_Fiscal", "EPSON_Obter_Estado_MFD", "EPSON_Obter_GT", "EPSON_Obter_Hora_Relogio",
    "EPSON_Obter_Informacao_Ultimo_Documento", "EPSON_Obter_Numero_ECF_Loja", "EPSON_Obter_Numero_Ultimo_Item",
    "EPSON_Obter_Numero_Usuario", "EPSON_Obter_Simbolo_Moeda", "EPSON_Obter_Tabela_Aliquotas",
    "EPSON_Obter_Tabela_NaoFiscais", "EPSON_Obter_Tabela_Pagamentos", "EPSON_Obter_Total_Acrescimos",
    "EPSON_Obter_Total_Bruto", "EPSON_Obter_Total_Cancelado", "EPSON_Obter_Total_Descontos",
    "EPSON_Obter_Total_Troco", "EPSON_Obter_Venda_Bruta", "EPSON_Obter_Versao_SWBasicoEX",
    "EPSON_RelatorioFiscal_Abrir_Jornada", "EPSON_RelatorioFiscal_Leitura_MF",
    "EPSON_SCU_RelatorioFiscal_Leitura_MF", nullptr, "EPSON_RelatorioFiscal_LeituraX",
    "EPSON_SCU_RelatorioFiscal_LeituraX", "EPSON_RelatorioFiscal_RZ", "EPSON_SCU_RelatorioFiscal_RZEX"
};

// The maker's four-hex error of the last call and the interface code it
// gives, in ascending order of code.
struct Erro {
  // Letters must be upper case: the reply is raised to upper case and compared whole, so a row
  // written "0a27" would never match.
  const char* codigo;
  uint8_t resultado;
};

// The search is linear and stops at the first match, so a repeated code would use its earlier row.
// The "0000" row makes a call that returned nonzero count as success when the status shows no
// error.
constexpr Erro tabela_erros_epson[] = {
    {"0000", 0}, {"0101", 1}, {"0102", 1}, {"0106", 1}, {"0107", 1}, {"0108", 1}, {"0212", 1}, {"0801", 1},
    {"0802", 1}, {"080B", 1}, {"080C", 1}, {"080F", 1}, {"0A01", 1}, {"0A02", 1}, {"0A08", 1}, {"0A0C", 1},
    {"0A0F", 1}, {"0A11", 1}, {"0A12", 1}, {"0A17", 1}, {"0A18", 1}, {"0A19", 1}, {"0A1F", 1}, {"0A25", 1},
    {"0A29", 1}, {"0A2A", 1}, {"0A2B", 1}, {"0E03", 1}, {"0E07", 1}, {"0E08", 1}, {"0E09", 1}, {"0E10", 1},
    {"0E11", 1}, {"0E13", 1}, {"0E18", 1}, {"0E19", 1}, {"0E1A", 1}, {"3003", 1}, {"3004", 1}, {"3005", 1},
    {"3006", 1}, {"3007", 1}, {"0201", 2}, {"0203", 2}, {"0204", 2}, {"0205", 2}, {"0206", 2}, {"0207", 2},
    {"0208", 2}, {"0209", 2}, {"020A", 2}, {"020B", 2}, {"020C", 2}, {"020D", 2}, {"020E", 2}, {"020F", 2},
    {"0210", 2}, {"0211", 2}, {"0213", 2}, {"0214", 2}, {"0215", 2}, {"0502", 2}, {"0503", 2}, {"0504", 2},
    {"050F", 2}, {"0510", 2}, {"0513", 2}, {"0514", 2}, {"0515", 2}, {"0516", 2}, {"0517", 2}, {"0701", 2},
    {"0702", 2}, {"0703", 2}, {"0704", 2}, {"0901", 2}, {"0902", 2}, {"0907", 2}, {"0909", 2}, {"0910", 2},
    {"0912", 2}, {"0913", 2}, {"0914", 2}, {"0915", 2}, {"0A03", 2}, {"0A05", 2}, {"0A06", 2}, {"0A07", 2},
    {"0A0B", 2}, {"0A0E", 2}, {"0A13", 2}, {"0A14", 2}, {"0A16", 2}, {"0A1A", 2}, {"0A1B", 2}, {"0A1C", 2},
    {"0A1D", 2}, {"0A1E", 2}, {"0A20", 2}, {"0A21", 2}, {"0A22", 2}, {"0A23", 2}, {"0A24", 2}, {"0E02", 2},
    {"0E04", 2}, {"0E05", 2}, {"0E06", 2}, {"0E12", 2}, {"0E1B", 2}, {"0E1E", 2}, {"0109", 4}, {"0509", 4},
    {"0E17", 4}, {"0601", 5}, {"0803", 5}, {"0607", 6}, {"0401", 9}, {"0402", 9}, {"0606", 9}, {"051F", 10},
    {"0520", 10}, {"0609", 10}, {"0E15", 10}, {"0E16", 10}, {"0E1C", 10}, {"0E1D", 10}, {"0304", 11}, {"0305", 11},
    {"0001", 12}, {"0002", 12}, {"0003", 12}, {"0301", 12}, {"0302", 12}, {"0303", 12}, {"0306", 12}, {"0307", 12},
    {"0308", 12}, {"0309", 12}, {"030A", 12}, {"030B", 12}, {"030C", 12}, {"030E", 12}, {"030F", 12}, {"0202", 15},
    {"0217", 15}, {"051E", 16}, {"0804", 16}, {"080D", 16}, {"050C", 19}, {"050D", 19}, {"0806", 19}, {"0903", 19},
    {"0904", 19}, {"0905", 19}, {"0906", 19}, {"090F", 19}, {"0911", 19}, {"0E14", 19}, {"0501", 20}, {"0505", 20},
    {"0508", 20}, {"0518", 20}, {"0519", 20}, {"051A", 20}, {"051B", 20}, {"051C", 20}, {"051D", 20}, {"0521", 20},
    {"0605", 20}, {"0608", 20}, {"3001", 21}, {"3002", 21}, {"0A27", 24}, {"0E01", 24}, {"0E0C", 24}, {"0E0D", 24},
    {"0E0E", 24}, {"0E0F", 24}, {"0A04", 26}, {"3008", 27}, {"3009", 27}, {"050E", 28}, {"0805", 28}, {"0908", 28},
    {"090C", 28}, {"0E0B", 28}
};
// Stops the build when a row is lost or added by accident; a deliberate change of the table must
// change this count too.
static_assert(std::size(tabela_erros_epson) == 186);

// The model name as the printer data holds it (right-aligned in 20
// characters), its number, and the bytes 7, 4, 22 and 8 of the version
// answer (the last one's bit 1: a slip station).
struct Modelo {
  // Kept without padding; a_direita adds the blanks when the name is compared.
  const char* nome;
  int numero;
  unsigned char bytes[4];
};

// Names are compared over the full 20 characters, so "TM-T88 FB" does not match a printer that
// answers "TM-T88 FBII". The numbers are tested literally in geracao_scu and modelo_fabricacao, so
// renumbering a row means changing those as well.
constexpr Modelo tabela_modelos_epson[] = {
    {"TM-H6000 FB", 1, {2, 5, 1, 3}},  {"TM-H6000 FBII", 2, {2, 5, 1, 3}}, {"TM-H6000 FBIII", 3, {2, 5, 1, 3}},
    {"TM-T81 FBII", 4, {2, 5, 0, 0}},  {"TM-T81 FBIII", 5, {2, 5, 0, 0}},  {"TM-T88 FB", 6, {2, 5, 0, 0}},
    {"TM-T88 FBII", 7, {2, 5, 0, 0}},  {"TM-T88 FBIII", 8, {2, 5, 0, 0}},  {"TM-T800F", 9, {2, 5, 0, 0}},
    {"TM-T900F", 10, {2, 5, 0, 0}},
};

constexpr int kEsperaQueda = 5;
// What FPEPSON2_ultima_falha holds while a result is being mapped: the code
// of an error no table knows, less the 1000 that marks it.
constexpr int kMapeando = QUADRO2_RESPOSTA_DESCONHECIDA - 1000;
constexpr int kColunasPadrao = 50, kColunasMaximo = 51;
// The widest line the version answer's width byte can tell.
constexpr uint64_t kColunasDoRegistro = 255;
// The only log line under this bit: the printer data of the identification.
constexpr uint8_t kLogDadosImpressora = 64;

// "TM-T800F" has 8 characters, so a width of 20 puts 12 blanks before it. A text already as long
// as the width comes back unchanged, never cut.
std::string a_direita(const char* t, std::size_t largura) {
  std::string s(t);
  return s.size() < largura ? std::string(largura - s.size(), ' ') + s : s;
}

// The paper flags of the status: near its end raises the notice (or is
// refused when strict), out of paper is refused.
int avalia_papel(Status& s, int estrito) {
  // A status too short to reach these positions gives blanks, which count as flags not set.
  const bool fim = s.s1.em(15) == '1', sem = s.s1.em(14) == '1';
  if (estrito != 0) return fim || sem ? FPEPSON2_SEM_PAPEL : 0;
  // The notice follows the flag at each check that is not strict: raised while paper is near its
  // end, cleared otherwise. With both flags set the operator gets the notice and the caller still
  // gets the refusal below. A strict check has returned above and leaves the notice as it was.
  if (fim) ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Pouco papel");
  else ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  return sem ? FPEPSON2_SEM_PAPEL : 0;
}

}  // namespace

// False while the model number is still 0, so code that branches on this before identification
// takes the first generation's path.
bool geracao_scu() { return FPEPSON2_modelo_ecf == 9 || FPEPSON2_modelo_ecf == 10; }

// These numbers are the three FBIII rows of the model table.
bool modelo_fabricacao() { return FPEPSON2_modelo_ecf == 3 || FPEPSON2_modelo_ecf == 5 || FPEPSON2_modelo_ecf == 8; }

// Null has two causes: a slot outside the table and a slot inside it that has no name. Code that
// logs the name passes it through texto_log.
const char* nome_funcao(int slot) { return slot >= 0 && slot < kSlots ? kNomes[slot] : nullptr; }

int epson_pega_funcao(void** funcao, int slot) {
  // Static, so the set of bound functions outlives the call and is shared by every slot asked for
  // later.
  static auxiliares::ConjuntoFornecedor conjunto;
  const quadro2::Valores& v = quadro2::valores();
  return quadro2::ecfaux_pega_funcao(funcao, conjunto.celula(), v.slots, v.tag, v.biblioteca, slot, nome_funcao(slot));
}

// ---- Replies ----

std::size_t Resposta::tamanho() { return std::strlen(texto()); }

// Reading past the end gives a blank instead of stale buffer bytes. A blank equals neither '0' nor
// '1', so a missing flag fails both tests, and callers must choose which of the two they compare
// with.
char Resposta::em(std::size_t i) { return i < tamanho() ? buf_[i] : ' '; }

// The result has n characters whatever the reply holds: from "ABC", trecho(1, 4) gives "BC" and
// two blanks. The fixed width lets the model name be compared whole and lets numero notice a short
// field.
std::string Resposta::trecho(std::size_t ini, std::size_t n) {
  const std::size_t t = tamanho();
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n && ini + i < t; ++i) s[i] = buf_[ini + i];
  return s;
}

// A short field fails through the blanks that trecho adds: "02" read with width 3 becomes "02" and
// a blank, and gives nothing rather than 2. Keep n at nine or below, since the value is narrowed
// to int.
std::optional<int> Resposta::numero(std::size_t ini, std::size_t n) {
  const std::string t = trecho(ini, n);
  if (!ecfaux::ecfaux_digitos_exatos(t, n)) return std::nullopt;
  return static_cast<int>(*yv::decimal_value(t));
}

std::optional<std::string> Resposta::digitos(std::size_t ini, std::size_t n, std::size_t fim) {
  return epson_digitos(texto(), ini, n, fim);
}

// Takes n digits at ini, but only when everything up to fim is digits and no further digit
// follows. This catches a reply whose fields have shifted, which a look at the wanted field alone
// would accept.
std::optional<std::string> epson_digitos(std::string_view texto, std::size_t ini, std::size_t n, std::size_t fim) {
  // An end that falls inside the field, 0 included, means the field itself is the whole run to
  // check.
  if (fim < ini + n) fim = ini + n;
  // The length test must come before substr, which throws when its start lies past the end of the
  // text.
  if (n == 0 || fim > texto.size() || !ecfaux::ecfaux_digitos_exatos(texto.substr(ini, fim - ini), fim - ini))
    return std::nullopt;
  if (fim < texto.size() && texto[fim] >= '0' && texto[fim] <= '9') return std::nullopt;
  return std::string(texto.substr(ini, n));
}

// Past the end this points at the terminating NUL, so the caller gets an empty text. The pointer
// goes into the reply's own buffer and must not outlive it.
const char* Resposta::desde(std::size_t i) { return texto() + std::min(i, tamanho()); }

// Keeps two failures apart: vinculo when the function could not be bound, in which case the
// buffers were not filled, and valor when the maker's call itself failed. It does not go through
// epson_mapeia_erro, which calls this function to learn the error and would recurse.
LeituraStatus le_status(Status& s) {
  LeituraStatus l;
  int (*le)(char*, char*, char*, char*) = nullptr;
  l.vinculo = vincula(kObterEstadoImpressora, &le);
  if (l.vinculo != 0) return l;
  l.valor = le(s.s1.dados(), s.s2.dados(), s.erro.dados(), s.s4.dados());
  loga(kLogFornecedor, "EPSON_Obter_Estado_ImpressoraEX(%s,%s,%s,%s)=%d.", s.s1.texto(), s.s2.texto(), s.erro.texto(),
       s.s4.texto(), l.valor);
  return l;
}

// ---- Session and mapping ----

int epson_garante_sessao() {
  // The flag alone decides; the printer is not contacted. A line that dropped since the last call
  // therefore shows up as a failure of the operation that follows.
  if (epson_sessao_aberta != 0) return 0;
  int (*abre)() = nullptr;
  int r = vincula(kAbrirPorta, &abre);
  if (r != 0) return r;
  int valor = abre();
  loga(kLogBruto, "EPSON_Serial_Abrir_PortaEX()=%d(*).", valor);
  if (valor != 0) {
    // The flag is still 0 here, so this does not reach the maker's close function.
    ECFIF_fim_protocolo();
    epson_sessao_aberta = 0;
    return FPEPSON2_SEM_RESPOSTA;
  }
  // Set before the maker's log is switched on: a failure to bind or start that log does not undo
  // an open connection.
  epson_sessao_aberta = 1;
  int (*log)(char*, int) = nullptr;
  if (opcoes.ativa_log != 0 && vincula(kSysLog, &log) == 0) {
    // A writable array, because the maker's function takes char* and not a constant text.
    char nome[] = "InterfaceEpson";
    loga(kLogBruto, "EPSON_Sys_Log(%s,%u)=%d(*).", nome, 1u, log(nome, 1));
  }
  return 0;
}

// The flag is cleared even when the close function cannot be bound or reports an error, so the
// next operation opens the port afresh. Calling it twice is harmless.
void epson_fecha_sessao() {
  int (*fecha)() = nullptr;
  if (epson_sessao_aberta != 0 && vincula(kFecharPorta, &fecha) == 0) fecha();
  epson_sessao_aberta = 0;
}

int epson_resultado_mapeado(int codigo) {
  FPEPSON2_ultima_falha = codigo;
  if (codigo == FPEPSON2_SEM_RESPOSTA) {
    // The line dropped: close, and give the printer time before the next
    // operation opens it again.
    if (epson_sessao_aberta != 0) {
      // Must run while the flag is still 1, because epson_fecha_sessao skips the maker's close
      // call once it is 0. The wait too applies only if a session was open.
      ECFIF_fim_protocolo();
      quadro2::ecfaux_retardo(kEsperaQueda);
    }
    epson_sessao_aberta = 0;
  }
  return codigo;
}

// valor only tells success from failure; the code comes from the error text of a fresh status
// read. Call it straight after the maker's function, since another call in between would replace
// the error it reads.
int epson_mapeia_erro(int valor, const char* nome) {
  loga(kLogBruto, "%s()=%d(*).", texto_log(nome), valor);
  FPEPSON2_ultima_falha = kMapeando;
  if (valor == 0) return 0;
  Status s;
  LeituraStatus l = le_status(s);
  if (l.vinculo != 0) {
    loga(kLogBruto, "err=%d", l.vinculo);
    // A binding failure is passed on as it is, and FPEPSON2_ultima_falha stays at kMapeando.
    return l.vinculo;
  }
  if (l.valor != 0) {
    FPEPSON2_ultima_falha = FPEPSON2_SEM_STATUS;
    loga(kLogBruto, "err=%d:%d", valor, FPEPSON2_SEM_STATUS);
    return FPEPSON2_SEM_STATUS;
  }
  std::string erro = s.erro.texto();
  // toupper is undefined for negative values, which a plain char can hold; hence the cast to
  // unsigned char.
  for (char& c : erro) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Erro& e : tabela_erros_epson) {
    if (erro != e.codigo) continue;
    // No row of the table gives 40, so from here the call records the code and leaves the session
    // open.
    int codigo = epson_resultado_mapeado(e.resultado);
    loga(kLogBruto, "err=%d:%d", valor, codigo);
    return codigo;
  }
  loga(kLogBruto, "err=%d:%d", valor, QUADRO2_RESPOSTA_DESCONHECIDA);
  // Nothing has changed FPEPSON2_ultima_falha since it was set to kMapeando, so the sum is
  // QUADRO2_RESPOSTA_DESCONHECIDA again: 177 + 1000 = 1177.
  return FPEPSON2_ultima_falha + 1000;
}

// Copies field k of a reply separated by '|', after skipping pula more fields. From "A|BB|CCC", k
// 1 with pula 1 passes two bars and gives "CCC"; with maximo 2 it is cut to "CC" without notice.
// destino needs maximo + 1 bytes, and at least 2 for the "0" below.
void epson_pega_campo(char* destino, const char* resposta, int maximo, int k, int pula, int campos) {
  if (destino == nullptr) return;
  // A field the caller's count does not include reads as "0", while one that the reply itself
  // lacks reads as empty.
  if (k >= campos || resposta == nullptr) {
    yv::copy_text(destino, 2, "0");
    return;
  }
  const char* p = resposta;
  // A reply that ends before the field gives the empty field.
  for (int passar = k + std::max(pula, 0); passar > 0 && *p != '\0'; ++p)
    if (*p == '|') --passar;
  int i = 0;
  for (; i < maximo && p[i] != '\0' && p[i] != '|'; ++i) destino[i] = p[i];
  destino[i] = '\0';
  loga(kLogEntrada, "DadoColetado=%02d:[%s].", k, destino);
}

// Gives the field only when it is 1 to maximo digits; an empty, longer or non-digit field gives
// nothing. A null reply reads as "0", the fallback of epson_pega_campo.
std::optional<std::string> epson_campo_numerico(const char* resposta, int k, int maximo) {
  // Room for maximo + 1 characters and the NUL. With maximo 9, a field of ten digits arrives as
  // ten characters and is refused below instead of being cut to a plausible nine.
  std::string v(static_cast<std::size_t>(maximo) + 2, '\0');
  // One character past the most the field holds shows it longer.
  epson_pega_campo(v.data(), resposta, maximo + 1, k, 0, k + 1);
  v.resize(std::strlen(v.c_str()));
  if (v.empty() || v.size() > static_cast<std::size_t>(maximo) || !ecfaux::ecfaux_digitos_exatos(v, v.size()))
    return std::nullopt;
  return v;
}

std::optional<std::string> epson_contador(std::string_view contadores, std::size_t posicao, std::size_t n) {
  // The whole block is checked even when one counter is wanted, because a single lost character
  // would move every counter after it. posicao and n must stay inside these kTamContadores digits.
  if (!epson_digitos(contadores, 0, kTamContadores)) return std::nullopt;
  return std::string(contadores.substr(posicao, n));
}

// The number is the first 3 of exactly 7 digits: "0010002" gives "001", while six or eight digits
// give nothing.
std::optional<std::string> epson_numero_ecf(Resposta& r) { return r.digitos(0, 3, 7); }

// ---- One-text reads ----

int le_texto(int slot, Resposta& r) { return le_textos(slot, r); }

// Joins the texts with commas into one line such as "NAME(a,b)=0.". None of them may be null,
// since each is appended to a std::string.
void loga_textos(int slot, std::initializer_list<const char*> textos, int valor) {
  std::string t;
  const char* separador = "";
  for (const char* s : textos) {
    t += separador;
    t += s;
    separador = ",";
  }
  loga(kLogFornecedor, "%s(%s)=%d.", texto_log(nome_funcao(slot)), t.c_str(), valor);
}

int scu_obter_dados(const char* grupo, const char* item, Resposta& r) {
  // Copies give the maker's char* parameters writable storage, which the callers' literals are
  // not.
  std::string g = grupo, i = item;
  int v = chama_fornecedor<int(char*, char*, char*)>(kScuObterDados,
                                                      [&](auto f) { return f(g.data(), i.data(), r.dados()); });
  loga(kLogFornecedor, "EPSON_SCU_Obter_Dados(%s,%s,%s)=%d.", g.c_str(), i.c_str(), r.texto(), v);
  return v;
}

// ---- The model ----

int epson_identifica_modelo(RegistroModelo& modelo) {
  // A failure to open the session is returned with its own code; the failures after it all become
  // FPEPSON2_SEM_IMPRESSORA.
  int r = epson_garante_sessao();
  if (r != 0) return r;
  int (*dados)(char*) = nullptr;
  if (vincula(kObterDadosImpressora, &dados) != 0) return FPEPSON2_SEM_IMPRESSORA;
  r = epson_mapeia_erro(dados(modelo.dados.dados()), nome_funcao(kObterDadosImpressora));
  loga(kLogDadosImpressora, "EPSON_Obter_Dados_Impressora(%s)=%d.", modelo.dados.texto(), r);
  if (r != 0) return FPEPSON2_SEM_IMPRESSORA;
  const std::string nome = modelo.dados.trecho(kDadosModelo, kLarguraNomeModelo);
  loga(kLogBruto, "modelo=[%s].", nome.c_str());
  const Modelo* achado = nullptr;
  for (const Modelo& m : tabela_modelos_epson)
    if (a_direita(m.nome, kLarguraNomeModelo) == nome) achado = &m;
  // An unknown name leaves the model number and the width as they were, so an earlier
  // identification stays in force.
  if (achado == nullptr) return FPEPSON2_SEM_IMPRESSORA;
  // Stored before the width is read: if that read fails the caller gets an error, yet the model
  // number is already set and geracao_scu follows it.
  FPEPSON2_modelo_ecf = achado->numero;
  std::memcpy(modelo.bytes, achado->bytes, sizeof modelo.bytes);
  const int32_t antes = FPEPSON2_colunas_ecf;
  // Set before the call, so when the printer refuses the width request 50 columns stay in force,
  // although the function then answers a failure.
  FPEPSON2_colunas_ecf = kColunasPadrao;
  Resposta largura;
  r = chama_fornecedor<int(char*)>(kObterCaracteresLinha, [&](auto f) { return f(largura.dados()); });
  loga(kLogFornecedor, "EPSON_Obter_Caracteres_Linha(%s)=%d.", largura.texto(), r);
  if (r == 0) {
    // A width is a count of columns that the version answer's byte holds;
    // an answer that is none (no digits, 0, past that byte) is the
    // printer's failure, and the width stays as it was: wrapped or cut it
    // would be another width, and 0 columns no line at all.
    const auto lida = yv::decimal_value(largura.texto(), kColunasDoRegistro);
    if (!lida || *lida == 0) {
      FPEPSON2_colunas_ecf = antes;
      // The old width is clamped because the record holds it in one byte.
      modelo.colunas = static_cast<unsigned char>(std::clamp<int32_t>(antes, 0, kColunasMaximo));
      loga(kLogBruto, "colunas=[%s]?", largura.texto());
      return FPEPSON2_SEM_IMPRESSORA;
    }
    // "48" is kept as 48; "57" is a valid answer but is limited to 51.
    FPEPSON2_colunas_ecf = static_cast<int32_t>(std::min<uint64_t>(*lida, kColunasMaximo));
  }
  modelo.colunas = static_cast<unsigned char>(FPEPSON2_colunas_ecf);
  return r != 0 ? FPEPSON2_SEM_IMPRESSORA : 0;
}

// ---- Small reads ----

int epson_le_casas_decimais() {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  if (geracao_scu()) {
    Resposta valor, quantidade;
    r = scu_obter_dados("15", "12", valor);
    if (r != 0) return r;
    const auto v = valor.numero(0, 3);
    if (!v) return ECFIF_RESPOSTA_CURTA;
    r = scu_obter_dados("15", "13", quantidade);
    if (r != 0) return r;
    const auto q = quantidade.numero(0, 3);
    if (!q) return ECFIF_RESPOSTA_CURTA;
    // Both globals are written only after both replies have been converted, so a failure halfway
    // keeps the old pair instead of mixing two reads.
    casas_valor = *v;
    casas_quantidade = *q;
    return 0;
  }
  // Decimals the reply does not give whole would scale every amount by
  // another power of ten: none is kept.
  Resposta casas;
  r = chama_fornecedor<int(char*)>(kObterCasasDecimais, [&](auto f) { return f(casas.dados()); });
  loga(kLogEntrada, "EPSON_Obter_Casas_Decimais(%s)=%d.", casas.texto(), r);
  if (r != 0) return r;
  // One reply carries both, quantity first: "003002" means 3 decimals for quantities and 2 for
  // values. The SCU branch above asks in the opposite order.
  const auto q = casas.numero(0, 3), v = casas.numero(3, 3);
  if (!q || !v) return ECFIF_RESPOSTA_CURTA;
  casas_quantidade = *q;
  casas_valor = *v;
  return 0;
}

// Hands the reply over unchecked; epson_contador does the checking when a counter is taken from
// it.
int epson_le_contadores(Resposta& r) {
  int s = epson_garante_sessao();
  return s != 0 ? s : le_texto(kObterContadores, r);
}

// coo is written only on success. The two generations keep the number in different places: SCU in
// the field after the first '|', at most 9 digits, the others at the start of the counters block.
int epson_le_coo(char* coo, std::size_t tamanho) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  Resposta resposta;
  if (geracao_scu()) {
    r = scu_obter_dados("1", "1", resposta);
    if (r != 0) return r;
    const auto campo = epson_campo_numerico(resposta.texto(), 1, 9);
    if (!campo) return ECFIF_RESPOSTA_CURTA;
    yv::copy_text(coo, tamanho, *campo);
    return 0;
  }
  r = epson_le_contadores(resposta);
  if (r != 0) return r;
  // The COO whole: the day's first document is numbered after it.
  const auto lido = epson_contador(resposta.texto(), 0);
  if (!lido) return ECFIF_RESPOSTA_CURTA;
  yv::copy_text(coo, tamanho, *lido);
  return 0;
}

int epson_verifica_papel(int estrito) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  Status s;
  LeituraStatus l = le_status(s);
  // When the status cannot be read, the paper flags are not judged and the operator's notice stays
  // as it was.
  return l.ok() ? avalia_papel(s, estrito) : l.resultado();
}

// Judges a status the caller has already read. The order sets the priority: with paper out and the
// mechanism flag both set, the answer is FPEPSON2_SEM_PAPEL and not FPEPSON2_MECANISMO.
int verifica_status_periodico(Status& s, int papel) {
  int r = avalia_papel(s, papel);
  if (r != 0) return r;
  if (s.s1.em(2) == '1') return FPEPSON2_MECANISMO;
  if (s.s1.em(0) == '1' || s.s1.em(1) == '1') return FPEPSON2_EM_ERRO;
  return 0;
}

// 0 is the positive answer here: the second character of the reply is '5'. A closed port, a failed
// read and a short reply all give 1, so a caller cannot tell a failure from another state.
int epson_estado_cupom() {
  if (epson_garante_sessao() != 0) return 1;
  Resposta r;
  return le_texto(kObterEstadoCupom, r) == 0 && r.em(1) == '5' ? 0 : 1;
}

// n may be null when only the result matters, and *n is untouched on failure. "007" gives 7, but a
// bare "7" is refused as short.
int epson_le_numero_ultimo_item(int* n) {
  int r = epson_garante_sessao();
  if (r != 0) return r;
  Resposta resposta;
  r = le_texto(kObterNumeroUltimoItem, resposta);
  if (r != 0) return r;
  // An item number not given whole would send a discount or a cancel to
  // another item.
  const auto ultimo = resposta.numero(0, 3);
  if (!ultimo) return ECFIF_RESPOSTA_CURTA;
  if (n != nullptr) *n = *ultimo;
  return 0;
}

// Waits with no limit on the number of turns: it ends when the four positions read '0' or the
// status can no longer be read. It does not open the session, so the caller must have done so.
void epson_espera_retirar_documento() {
  for (;;) {
    Status s;
    if (!le_status(s).ok()) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "ImpressoraFalhou");
      quadro2::ecfaux_retardo(kEsperaQueda);
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
      return;
    }
    // A blank from a short status is not '0', so an incomplete answer keeps the wait going rather
    // than ending it.
    if (s.s1.em(7) == '0' && s.s1.em(9) == '0' && s.s1.em(10) == '0' && s.s1.em(11) == '0') {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
      return;
    }
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_RETIRE, nullptr);
    quadro2::ecfaux_retardo(1);
  }
}

int epson_existe_posicao_cheque() {
  constexpr const char* kMarcador = "poscheque.dat";
  // The path is relative, so the answer depends on the working directory of the process. Only
  // existence is tested, not whether the file can be read.
  if (::access(kMarcador, F_OK) == 0) return 1;
  // errno must be read before any other call can change it. Errors other than a missing file also
  // end in 0, but are logged with their number.
  if (errno == ENOENT) loga(quadro2::kLogSaida, "%s nao existe.", kMarcador);
  else loga(quadro2::kLogSaida, "access(%s):errno=%d.", kMarcador, errno);
  return 0;
}

// ---- Values ----

bool valor_zero(const char* texto) {
  // A null or empty text counts as zero. Any character but '0' makes it nonzero, even a separator
  // as in "0,00".
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0'; ++p)
    if (*p != '0') return false;
  return true;
}

// Turns a value with 2 implied decimals into the printer's scale: "001250" becomes "1250" with 2
// decimals and "12500" with 3. *saida is written only on success, and the length of the result is
// not limited here.
int escala_valor(const char* valor, std::string* saida, bool com_quantidade) {
  std::string v = valor != nullptr ? valor : "";
  // Tested before the printer is asked, so a malformed value costs no communication. An empty text
  // passes and ends as "0".
  if (!std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return ECFIF_ERRO_ARGUMENTO;
  if (casas_valor == 0 || (com_quantidade && casas_quantidade == 0)) {
    int r = epson_le_casas_decimais();
    if (r != 0) return r;
  }
  // Quantities are not rescaled here, so the printer must use exactly the 3 decimals that callers
  // supply.
  if (com_quantidade && casas_quantidade != 3) return FPEPSON2_DECIMAIS;
  // For a text of zeros, find_first_not_of gives npos; the min turns that into the full length,
  // and the emptied text becomes "0" below.
  v.erase(0, std::min(v.find_first_not_of('0'), v.size()));
  if (v.empty()) v = "0";
  if (casas_valor == 2) *saida = v;
  else if (casas_valor == 3) *saida = v == "0" ? v : v + "0";
  else return FPEPSON2_DECIMAIS;
  return 0;
}

}  // namespace epson2

// Also called from inside, after a refused port and after a dropped line. epson_fecha_sessao tests
// the flag itself, so a call with no session open is only logged.
extern "C" void ECFIF_fim_protocolo(void) {
  yv::guard_void([] {
    quadro2::loga(quadro2::kLogEntrada, "fim_protocolo()");
    epson2::epson_fecha_sessao();
  });
}

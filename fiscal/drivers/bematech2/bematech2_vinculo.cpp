// The binding of libyvfpbematech2 to the maker's library "libbemafiscal.so.7":
// the function slots, the connection and the model probe that gives the
// family, and the mapping of the maker's results to interface codes.
#include <array>
#include <cstring>
#include <string>

#include "bematech2.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace bematech2 {

// Stays 0 until ecflocal_le_modelo matches a row of the model table. Closing the session does not
// reset it, so the last family found still steers familia_antiga and the choice of mapper.
int32_t ecflocal_familia = 0;
// Set to 1 only once the port is open and the model is recognised. derruba_sessao and
// ecflocal_fecha_sessao clear it, which makes the next ecflocal_garante_sessao open the port
// again.
int32_t ecflocal_sessao_aberta = 0;
// Written by mapeia_mfd whenever the number is in its table, 0 included, so a later good answer
// overwrites an earlier error. A number the table lacks leaves the old value in place.
int32_t ecflocal_ultimo_erro_estendido = 0;

namespace {

using quadro2::kLogBruto;
using quadro2::loga;

// The maker's functions by slot, without the "Bematech_FI_" prefix; the
// empty slots are never used.
constexpr const char* kNomes[kSlots] = {
    "AbrePortaSerial", "FechaPortaSerial", "AberturaDoDia", "AbreComprovanteNaoFiscalVinculado",
    "AbreComprovanteNaoFiscalVinculadoMFD", "AbreComprovanteNaoFiscalVinculadoCV0909", "AbreCupom",
    "AbreCupomMFD", "AbreCupomCV0909", "AbreRecebimentoNaoFiscalMFD", "AbreRecebimentoNaoFiscalCV0909",
    "AbreRelatorioGerencialMFD", "AbreRelatorioGerencialCV0909", "AcionaGaveta", "AcionaGuilhotinaMFD",
    "AcionaGuilhotinaCV0909", "Acrescimos", "AcrescimoDescontoItemMFD", "AcrescimoDescontoItemCV0909",
    "AcrescimoDescontoSubtotalMFD", "AcrescimoDescontoSubtotalCV0909", "ArquivoMFDPath", "Autenticacao",
    "AutenticacaoMFD", "CancelaImpressaoCheque", "Cancelamentos", "CancelaCupom", "CancelaCupomMFD",
    "CancelaCupomAtualCV0909", "CancelaCupomCV0909", "CancelaItemGenerico", nullptr, "CGC_IE", "CNPJMFD",
    "ClicheProprietario", "CodigoBarrasCODABARMFD", "CodigoBarrasCODE128MFD", "CodigoBarrasCODE39MFD",
    "CodigoBarrasEAN13MFD", "CodigoBarrasEAN8MFD", "CodigoBarrasITFMFD", "ConfiguraCodigoBarrasMFD",
    "ContadorComprovantesCredito", "ContadorCupomFiscal", "ContadorCupomFiscalMFD", "ContadorFitaDetalheMFD",
    "ContadorRelatoriosGerenciaisMFD", "DadosUltimaReducao", "DadosUltimaReducaoMFD",
    "DadosUltimaReducaoCV0909", "DataHoraImpressora", "DataMovimento", "Descontos",
    "EfetuaFormaPagamentoIndice", "EfetuaFormaPagamentoIndiceDescricaoForma", "EfetuaFormaPagamentoIndiceMFD",
    "EfetuaFormaPagamentoIndiceCV0909", "EfetuaRecebimentoNaoFiscalMFD", "EfetuaRecebimentoNaoFiscalCV0909",
    "EspelhoMFD", "FechaComprovanteNaoFiscalVinculado", "FechaRecebimentoNaoFiscalMFD",
    "FechaRecebimentoNaoFiscalCV0909", "FechaRelatorioGerencial", "FechaRelatorioGerencialCV0909",
    "TerminaFechamentoCupom", "TerminaFechamentoCupomCV0909", "FechamentoDoDia", "FlagsFiscais",
    "FlagsFiscais3MFD", "GrandeTotal", "HabilitaDesabilitaRetornoEstendidoMFD", "ImprimeCheque",
    "ImprimeChequeMFD", "ImprimeChequeMFDEx", "IniciaFechamentoCupom", "InscricaoEstadualMFD",
    "InscricaoMunicipal", "InscricaoMunicipalMFD", "LeituraChequeMFD", "LeituraMemoriaFiscalData",
    "LeituraMemoriaFiscalDataMFD", "LeituraMemoriaFiscalDataCV0909", "LeituraMemoriaFiscalReducao",
    "LeituraMemoriaFiscalReducaoMFD", "LeituraMemoriaFiscalReducaoCV0909", "LeituraMemoriaFiscalSerialData",
    "LeituraMemoriaFiscalSerialDataMFD", "LeituraMemoriaFiscalSerialDataCV0909",
    "LeituraMemoriaFiscalSerialReducao", "LeituraMemoriaFiscalSerialReducaoMFD",
    "LeituraMemoriaFiscalSerialReducaoCV0909", "LeituraX", "LeituraXSerial", "MarcaModeloTipoImpressoraMFD",
    "MFDownload", "MFDownloadCV0909", "MFDDownload", "MFDDownloadCV0909", "ModeloImpressora", nullptr, nullptr,
    "NumeroCaixa", "NumeroCupom", "NumeroCupomCV0909", nullptr, "NumeroIntervencoes",
    "NumeroOperacoesNaoFiscais", "NumeroOperacoesNaoFiscaisCV0909", "NumeroReducoes", "NumeroSerie",
    "NumeroSerieMFD", "NumeroSerieCV0909", "NumeroSerieMemoriaMFD", "NumeroSubstituicoesProprietario",
    "PercentualLivreMFD", nullptr, nullptr, "ProgramaHorarioVerao", "ProgramaHorarioVeraoCV0909",
    "ProgramaIdAplicativoMFD", "ProgramaIdAplicativoCV0909", "ReducaoZ", "ReducaoZCV0909",
    "ReducoesRestantesMFD", "ReimpressaoNaoFiscalVinculadoMFD", "ReimpressaoNaoFiscalVinculadoCV0909",
    "RelatorioGerencial", "RetornoImpressora", "RetornoImpressoraMFD", nullptr, "RecebimentoNaoFiscal",
    "RetornoAliquotas", "Sangria", "SangriaCV0909", "Suprimento", "SuprimentoCV0909",
    "SegundaViaNaoFiscalVinculadoMFD", "SegundaViaNaoFiscalVinculadoCV0909", "SimboloMoeda", "SubTotal",
    "SubTotalComprovanteNaoFiscalMFD", "SubTotalizaCupomMFD", "SubTotalizaRecebimentoMFD", "TotalizaCupomMFD",
    "TotalizaRecebimentoMFD", "TabelaFormasPagamento", "UltimoItemVendido", "UsaComprovanteNaoFiscalVinculado",
    "UsaRelatorioGerencialMFD", "UsaRelatorioGerencialCV0909", "VendaBruta", "VendeItem",
    "VendeItemDepartamento", "VendeItemCV0909", "VerificaAliquotasIss", "VerificaEstadoGaveta",
    "VerificaEstadoImpressora", "VerificaFormasPagamento", "VerificaFormasPagamentoMFD",
    "VerificaFormasPagamentoCV0909", "VerificaModoOperacao", "VerificaRecebimentoNaoFiscal",
    "VerificaRecebimentoNaoFiscalMFD", nullptr, "VerificaRecebimentoNaoFiscalCV0909",
    "VerificaTotalizadoresNaoFiscais", "VerificaTotalizadoresNaoFiscaisMFD",
    "VerificaTotalizadoresNaoFiscaisCV0909", "VerificaTotalizadoresParciais",
    "VerificaTotalizadoresParciaisMFD", "VerificaZPendente", "VersaoFirmware", "VersaoFirmwareMFD",
    "VersaoFirmwareCV0909"
};

// The model text ModeloImpressora answers, its family, and the five model
// bytes: columns, then b1..b4 of the version answer (b4 bit 1: the printer
// has a document station).
struct Modelo {
  const char* texto;
  int familia;
  // The first byte also goes to FPBEMATECH2_colunas_ecf when the row is matched.
  unsigned char bytes[kBytesModelo];
};

// Rows are matched on the whole text, since "MP4200FI" is the start of "MP4200FIII". The family
// numbers are tested literally in familia_antiga and familia_cv0909, so renumbering a row means
// changing those too.
constexpr Modelo ecflocal_modelos[] = {
    {"MP20FI", 1, {48, 2, 6, 0, 2}},      {"MP25FI", 2, {48, 2, 9, 0, 2}},
    {"MP40FI", 3, {40, 2, 9, 0, 3}},      {"MP50FI", 4, {40, 2, 9, 0, 3}},
    {"46793B4FI", 5, {38, 2, 13, 0, 3}},  {"MP2000FI", 6, {48, 2, 5, 0, 0}},
    {"MP2100FI", 7, {48, 2, 5, 0, 0}},    {"MP3000FI", 8, {48, 2, 5, 0, 0}},
    {"MP4000FI", 9, {48, 2, 5, 0, 0}},    {"MP4200FI", 10, {48, 2, 5, 0, 0}},
    {"MP4200FIII", 11, {48, 2, 5, 0, 0}}, {"MP6000FI", 12, {48, 2, 5, 1, 3}},
    {"MP7000FI", 13, {48, 2, 5, 1, 3}},   {"4610KR4FI", 14, {48, 2, 5, 1, 3}},
    {"4610KN4FI", 15, {48, 2, 5, 1, 3}},
};

// The model text is cut here.
constexpr std::size_t kTamModelo = 10;

// One row of a lookup table: the maker's number in de, the interface code in para.
struct Par {
  int de;
  int para;
};

// The maker's return value.
constexpr Par ecflocal_erros_retorno[] = {{1, 0}, {0, 40}, {-1, 1}, {-2, 2}, {-4, 2}, {-5, 40}, {-8, 42}, {-27, 1}};

// Status bits, tried in this order: the first set bit wins.
struct Bit {
  // Chooses the status word the mask is tried on: false for st1, true for st2.
  bool st2;
  int mascara;
  int codigo;
};

// All st1 rows stand before the st2 rows, so st1 = 0x01 with st2 = 0x40 gives 2, not 5. Within a
// word the high bit goes first: st1 = 0x81 gives 11, not 2. Reordering rows changes the codes
// reported.
constexpr Bit ecflocal_erros_bits[] = {
    {false, 0x80, 11}, {false, 0x40, 11}, {false, 0x20, 18}, {false, 0x10, 12}, {false, 0x08, 2}, {false, 0x04, 15},
    {false, 0x02, 1},  {false, 0x01, 2},  {true, 0x80, 2},   {true, 0x40, 5},   {true, 0x20, 20}, {true, 0x10, 4},
    {true, 0x08, 19},  {true, 0x04, 1},   {true, 0x02, 4},   {true, 0x01, 1},
};

// The extended error number of the MFD and CV0909 models.
constexpr Par ecflocal_erros_estendidos[] = {
    {0, 0}, {1, 2}, {2, 1}, {3, 2}, {4, 2}, {5, 19}, {6, 19}, {7, 1}, {8, 1}, {10, 12}, {11, 11}, {12, 12},
    {13, 39}, {14, 4}, {15, 2}, {16, 3}, {18, 1}, {19, 19}, {20, 28}, {21, 3}, {22, 3}, {24, 2}, {27, 0},
    {31, 0}, {33, 0}, {34, 4}, {36, 3}, {37, 2}, {40, 19}, {41, 4}, {42, 1}, {43, 9}, {44, 14}, {45, 4},
    {46, 6}, {47, 5}, {48, 1}, {49, 14}, {50, 20}, {51, 5}, {52, 2}, {53, 2}, {54, 2}, {55, 2}, {58, 18},
    {60, 17}, {61, 10}, {63, 1}, {65, 4}, {66, 16}, {67, 4}, {69, 3}, {71, 3}, {72, 5}, {73, 10}, {74, 10},
    {75, 18}, {76, 5}, {77, 5}, {82, 1}, {83, 2}, {84, 2}, {85, 2}, {91, 3}, {94, 1}, {95, 1}, {96, 1}, {97, 2},
    {98, 2}, {100, 2}, {101, 1}, {102, 2}, {103, 2}, {105, 2}, {106, 4}, {107, 4}, {108, 3}, {110, 7},
    {112, 18}, {113, 2}, {116, 2}, {117, 2}, {118, 3}, {119, 3}, {123, 10}, {124, 9}, {127, 21}, {128, 27},
    {129, 2}, {130, 21}, {131, 21}, {132, 21}, {133, 21}, {134, 21}, {135, 21}, {136, 21}, {137, 21}, {138, 21},
    {139, 21}, {140, 13}, {141, 2}, {144, 1}, {148, 3}, {149, 4}, {150, 4}, {151, 4}, {156, 1}, {170, 0},
    {177, 2}, {178, 2}, {179, 2}, {180, 2}, {189, 2}, {191, 27}, {196, 40}
};
// Stops the build when a row is lost or added by accident; a deliberate change to the table must
// change this count too.
static_assert(std::size(ecflocal_erros_estendidos) == 115);

// The ASCII control codes ACK and NAK, as the MFD status call hands them back in its first word.
constexpr int kAck = 6, kNak = 21;
// Results of the status call itself, not of the operation being mapped; both mappers test them
// before they trust the words it filled in.
constexpr int kStatusLido = 1, kStatusSemResposta = 0, kStatusFalhou = -8;
constexpr int kEsperaQueda = 5;
// What FPBEMATECH2_ultima_falha holds while a result is being mapped: the
// code of an answer no table knows, less the 1000 that marks it.
constexpr int kMapeando = QUADRO2_RESPOSTA_DESCONHECIDA - 1000;

// Returns the row rather than its code, so that a number mapped to 0 can be told from a number the
// table lacks. With duplicate numbers the first row would win.
const Par* procura(const Par* tabela, std::size_t n, int de) {
  for (std::size_t i = 0; i < n; ++i)
    if (tabela[i].de == de) return &tabela[i];
  return nullptr;
}

const Par* erro_retorno(int valor) {
  return procura(ecflocal_erros_retorno, std::size(ecflocal_erros_retorno), valor);
}

// The first set bit of the status words, or null.
const Bit* erro_bits(short st1, short st2) {
  for (const Bit& b : ecflocal_erros_bits)
    if (((b.st2 ? st2 : st1) & b.mascara) != 0) return &b;
  return nullptr;
}

// The printer stopped answering: close and give it time before the next
// operation opens the connection again.
void derruba_sessao() {
  // The flag must still be 1 when ECFIF_fim_protocolo runs, because ecflocal_fecha_sessao closes
  // the port only then. With no open session there is nothing to close and no wait.
  if (ecflocal_sessao_aberta != 0) {
    ECFIF_fim_protocolo();
    quadro2::ecfaux_retardo(kEsperaQueda);
  }
  ecflocal_sessao_aberta = 0;
}

// Leaves the session flag to its callers and ignores the result of the close. If the function
// cannot be bound, the port is left as it is.
void fecha_porta() {
  int (*fecha)() = nullptr;
  if (vincula(kFechaPortaSerial, &fecha) == 0) fecha();
}

// Goes through unsigned short so that a negative status is not sign-extended in the hexadecimal
// log: -1 prints as FFFF, not FFFFFFFF.
unsigned status(short s) { return static_cast<unsigned short>(s); }

// Mapper for families 1, 3 and 5. A result of 1 is success without asking the printer; anything
// else reads the status words, whose bits outrank the result itself. With valor = -27 and st1 =
// 0x80 the code is 11; with no bit set it is 1. logado tells the caller that the err line has
// already been written.
int mapeia_antiga(int valor, bool* logado) {
  if (valor == 1) return 0;
  int (*retorno)(short*, short*, short*) = nullptr;
  int r = vincula(kRetornoImpressora, &retorno);
  if (r != 0) {
    loga(kLogBruto, "err=%d", r);
    *logado = true;
    return r;
  }
  short ack = 0, st1 = 0, st2 = 0;
  int lido = retorno(&ack, &st1, &st2);
  // Only a missing answer drops the session here; the other failed status reads below return with
  // the port still open.
  if (lido == kStatusSemResposta) {
    derruba_sessao();
    return FPBEMATECH2_SEM_RESPOSTA;
  }
  if (lido == kStatusFalhou) return FPBEMATECH2_FALHA_STATUS;
  if (lido != kStatusLido) return FPBEMATECH2_SEM_STATUS;
  if (const Bit* b = erro_bits(st1, st2)) {
    loga(kLogBruto, "err=%d:%d[status:%02X,%02X]", valor, b->codigo, status(st1), status(st2));
    *logado = true;
    return b->codigo;
  }
  if (const Par* p = erro_retorno(valor)) {
    // The table can also yield the no-answer code, and the session must then be dropped just as
    // when the status call gets no answer.
    if (p->para == FPBEMATECH2_SEM_RESPOSTA) derruba_sessao();
    return p->para;
  }
  return QUADRO2_RESPOSTA_DESCONHECIDA;
}

// Mapper for every family outside 1, 3 and 5, including 0. Unlike mapeia_antiga it queries the
// status even when valor is 1, because the extended number decides: valor = 1, ack = 6 and
// estendido = 11 give 11.
int mapeia_mfd(int valor, bool* logado) {
  // A result of 0 ends the session at once, with no status query.
  if (valor == 0) {
    derruba_sessao();
    return FPBEMATECH2_PAROU;
  }
  int (*retorno)(short*, short*, short*, short*) = nullptr;
  int r = vincula(kRetornoImpressoraMFD, &retorno);
  if (r != 0) {
    loga(kLogBruto, "err=%d", r);
    *logado = true;
    return r;
  }
  short ack = 0, st1 = 0, st2 = 0, estendido = 0;
  int lido = retorno(&ack, &st1, &st2, &estendido);
  if (lido == kStatusSemResposta) {
    derruba_sessao();
    return FPBEMATECH2_SEM_RESPOSTA;
  }
  if (lido == kStatusFalhou) return FPBEMATECH2_FALHA_STATUS;
  if (lido != kStatusLido) return FPBEMATECH2_SEM_STATUS;
  // A NAK is still an answer, so the session is kept; any byte other than ACK or NAK drops it.
  if (ack == kNak) return FPBEMATECH2_RECUSADO;
  if (ack != kAck) {
    derruba_sessao();
    return FPBEMATECH2_ACK_INESPERADO;
  }
  // The table holds 0 as well, so an extended number of 0 ends here with code 0. The steps below
  // are reached only for numbers it lacks, such as 9.
  if (const Par* e = procura(ecflocal_erros_estendidos, std::size(ecflocal_erros_estendidos), estendido)) {
    ecflocal_ultimo_erro_estendido = estendido;
    loga(kLogBruto, "err=%d:%d[status:%d]", valor, e->para, estendido);
    *logado = true;
    return e->para;
  }
  // Here the maker's result goes before the status bits, the reverse of the order in
  // mapeia_antiga.
  if (const Par* p = erro_retorno(valor)) {
    if (p->para == FPBEMATECH2_SEM_RESPOSTA) derruba_sessao();
    return p->para;
  }
  if (const Bit* b = erro_bits(st1, st2)) return b->codigo;
  return QUADRO2_RESPOSTA_DESCONHECIDA;
}

}  // namespace

// Also false for family 0, so before the first model match results would go through mapeia_mfd.
bool familia_antiga() { return ecflocal_familia == 1 || ecflocal_familia == 3 || ecflocal_familia == 5; }

bool familia_cv0909() { return ecflocal_familia == 10 || ecflocal_familia == 11; }

// Gives null for a slot out of range or an empty one. The full names are built once, on the first
// call, and never altered, so the returned pointer stays valid and callers need not copy it.
const char* nome_funcao(int slot) {
  static const auto nomes = [] {
    std::array<std::string, kSlots> n;
    for (int i = 0; i < kSlots; ++i)
      if (kNomes[i] != nullptr) n[i] = std::string(quadro2::valores().prefixo_fornecedor) + kNomes[i];
    return n;
  }();
  if (slot < 0 || slot >= kSlots || kNomes[slot] == nullptr) return nullptr;
  return nomes[slot].c_str();
}

// The function-local static is shared by every bind, so all slots work on one cell. For an empty
// slot the name passed on is null.
int ecflocal_pega_funcao(void** funcao, int slot) {
  static auxiliares::ConjuntoFornecedor conjunto;
  const quadro2::Valores& v = quadro2::valores();
  return quadro2::ecfaux_pega_funcao(funcao, conjunto.celula(), v.slots, v.tag, v.biblioteca, slot, nome_funcao(slot));
}

// With mapeado set, the result goes through ecflocal_mapeia_erro, which may drop the session; with
// 0 it is simply compared with 1. A bind failure returns its own code, while a bad result or an
// unknown model gives FPBEMATECH2_SEM_IMPRESSORA and leaves family, columns and modelo untouched.
int ecflocal_le_modelo(unsigned char* modelo, int mapeado) {
  int (*le)(char*) = nullptr;
  int r = vincula(kModeloImpressora, &le);
  if (r != 0) return r;
  // The maker's library writes the text into the caller's room; leave it plenty.
  char texto[256] = {};
  int valor = le(texto);
  // Keeps the first ten characters, just enough for "MP4200FIII", the longest text in the table. A
  // longer entry could never match unless kTamModelo grew with it.
  texto[kTamModelo] = '\0';
  loga(kLogBruto, "Bematech_FI_ModeloImpressora(%s)=%d(*).", texto, valor);
  if (mapeado != 0 ? ecflocal_mapeia_erro(valor, nome_funcao(kModeloImpressora)) != 0 : valor != 1)
    return FPBEMATECH2_SEM_IMPRESSORA;
  for (const Modelo& m : ecflocal_modelos) {
    if (std::strcmp(m.texto, texto) != 0) continue;
    ecflocal_familia = m.familia;
    FPBEMATECH2_colunas_ecf = m.bytes[0];
    // modelo may be null when only the family is wanted, as in ecflocal_garante_sessao; otherwise
    // it needs room for kBytesModelo bytes.
    if (modelo != nullptr) std::memcpy(modelo, m.bytes, kBytesModelo);
    return 0;
  }
  return FPBEMATECH2_SEM_IMPRESSORA;
}

// Returns 0 without touching the printer if the session is open. Otherwise the order matters: open
// the port, read the model, set the flag, then use the family to decide on the extended status.
int ecflocal_garante_sessao() {
  if (ecflocal_sessao_aberta != 0) return 0;
  int (*abre)() = nullptr;
  int r = vincula(kAbrePortaSerial, &abre);
  if (r != 0) return r;
  int valor = abre();
  loga(kLogBruto, "Bematech_FI_AbrePortaSerial()=%d(*).", valor);
  if (valor != 1) return FPBEMATECH2_SEM_RESPOSTA;
  // Unmapped, because mapping picks its path by the family, which this very call is about to find.
  r = ecflocal_le_modelo(nullptr, 0);
  if (r != 0) {
    // Closes the port directly: the flag is still 0, so ecflocal_fecha_sessao would do nothing and
    // the port would stay open.
    fecha_porta();
    return r;
  }
  ecflocal_sessao_aberta = 1;
  if (!familia_antiga()) {
    // The MFD status then carries the extended error numbers.
    int (*habilita)(char*) = nullptr;
    // A failed bind or a refusal here is ignored, and the session still counts as open.
    if (vincula(kHabilitaDesabilitaRetornoEstendidoMFD, &habilita) == 0) {
      // A writable array, since the maker's function takes char* and not const char*.
      char um[] = "1";
      habilita(um);
    }
  }
  return 0;
}

// Turns a maker's result into an interface code and leaves that code in FPBEMATECH2_ultima_falha.
// The call may itself query the printer and, on a lost answer, close the session, so callers
// cannot assume the port is still open afterwards.
int ecflocal_mapeia_erro(int valor, const char* nome) {
  loga(kLogBruto, "%s()=%d(*).", quadro2::texto_log(nome), valor);
  FPBEMATECH2_ultima_falha = kMapeando;
  bool logado = false;
  int codigo = familia_antiga() ? mapeia_antiga(valor, &logado) : mapeia_mfd(valor, &logado);
  // Written only if the mapper has not logged its own, more detailed err line.
  if (!logado) loga(kLogBruto, "err=%d:%d", valor, codigo);
  FPBEMATECH2_ultima_falha = codigo;
  return codigo;
}

void ecflocal_fecha_sessao() {
  if (ecflocal_sessao_aberta != 0) fecha_porta();
  ecflocal_sessao_aberta = 0;
}

// Copies field n, counted from 0 after pula skipped fields, out of a text split by '|' or ','.
// With "12|34,56", n = 1 and pula = 1 it passes two separators and gives "56". A null answer, n
// not below campos, or too few fields gives "0"; an empty field gives an empty text. saida needs
// maximo + 1 bytes, and at least 2 for the "0".
void ecflocal_dado_coletado(char* saida, const char* resposta, int maximo, int n, int pula, int campos) {
  if (saida == nullptr) return;
  auto separador = [](char c) { return c == '|' || c == ','; };
  const char* p = resposta;
  bool achou = p != nullptr && n < campos;
  // The step past each separator leaves p on the first character of the wanted field. A negative
  // pula counts as 0.
  for (int passar = n + (pula > 0 ? pula : 0); achou && passar > 0; ++p) {
    if (*p == '\0') achou = false;
    else if (separador(*p)) --passar;
  }
  if (!achou) {
    yv::copy_text(saida, 2, "0");
    return;
  }
  int i = 0;
  // A field longer than maximo is cut without notice: "345" with maximo 2 becomes "34".
  for (; i < maximo && p[i] != '\0' && !separador(p[i]); ++i) saida[i] = p[i];
  saida[i] = '\0';
  loga(quadro2::kLogEntrada, "DadoColetado=%02d:[%s].", n, saida);
}

// Returns the maker's raw result, not an interface code. resposta must not be null and needs room
// for whatever the slot's function writes; it is emptied first so that the log line has a valid
// text even if nothing is written.
int le_texto(int slot, char* resposta) {
  resposta[0] = '\0';
  int r = quadro2::chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(resposta); });
  loga(quadro2::kLogFornecedor, "%s(%s)=%d.", quadro2::texto_log(nome_funcao(slot)), resposta, r);
  return r;
}

// Like le_texto, returns the raw result; flags is zeroed first, so it reads 0 if the call leaves
// it alone.
int le_flags_fiscais(short* flags) {
  *flags = 0;
  int r = quadro2::chama_fornecedor<int(short*)>(kFlagsFiscais, [&](auto f) { return f(flags); });
  loga(quadro2::kLogFornecedor, "Bematech_FI_FlagsFiscais(0x%04X)=%d.", static_cast<unsigned short>(*flags), r);
  return r;
}

}  // namespace bematech2

// Frees the memory before it closes the port. derruba_sessao comes through here too, so nothing
// called from this function may lead back to derruba_sessao while the session flag is still 1.
extern "C" void ECFIF_fim_protocolo(void) {
  yv::guard_void([] {
    quadro2::loga(quadro2::kLogEntrada, "fim_protocolo()");
    ECFIF_libera_memoria();
    bematech2::ecflocal_fecha_sessao();
  });
}

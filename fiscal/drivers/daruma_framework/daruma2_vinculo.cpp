// The binding of libyvfpdaruma2 to Daruma's framework library
// "libDarumaFramework.so": the function slots, the framework session, the
// mapping of its results to interface codes, the model identification and
// its keys, the readers of informations and of the binary status, and the
// accent-free copy of information texts.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "daruma2.hpp"
#include "quadro2_leitores.hpp"
#include "rotinas_bcd.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace daruma2 {

// Each framework function is bound by slot when needed, called, and its raw return handed to
// drm_trata_retorno, which turns it into an interface code and marks the session closed when the
// answer shows the line lost. drm_garante_sessao opens the session on first use and again after
// such a loss, so a lost line is recovered by the next call that asks for it. le_info_texto and
// the readers built on it ask for it themselves; drm_le_info, le_status and drm_grava_chave do
// not, so their callers must have done so. The globals here carry the session flag and the
// settings read from the printer between these calls.
int32_t drm_sessao_aberta = 0;
// Last framework error number found in drm_tabela_erros. Success stores 0 here too; a lost line or
// a number outside the table leaves the former value.
int32_t drm_ultimo_erro = 0;
// The two digits of information 139: "32" gives mode 3 and 2 decimals. Any other form of answer
// leaves both as they were.
int32_t drm_modo_valor = 0, drm_casas_valor = 0;
// 0 means not read yet, which is why the index of information 133 is kept plus one: answer "0" is
// stored as 1.
int32_t fpag_vinc = 0;
int32_t drm_guilhotina = 0;

namespace {

using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::kLogVinculo;
using quadro2::loga;

// One handle for the whole driver, passed by address because the helpers that bind and destroy the
// set work on it. drm_pega_funcao, drm_termina and the unload destructor share it.
DYNBIND_ctrl* drm_biblioteca = nullptr;

// Frees the binder set when the driver is unloaded.
struct Liberador {
  ~Liberador() { quadro2::ecfaux_destroi_biblioteca(&drm_biblioteca); }
} g_liberador;

constexpr const char* kBiblioteca = "libDarumaFramework.so";
constexpr const char* kTag = "DRM1";

// The position is the slot number, so the order must follow the slot constants exactly: a name
// inserted or dropped shifts every later slot to another framework function. Slots 8, 27 and 44
// have no name and hold nullptr to keep the rest in place.
constexpr const char* kNomes[kSlots] = {
    "eBuscarPortaVelocidade_ECF_Daruma", "eFecharSerial_Daruma", "eDefinirProduto_Daruma",
    "eAbrirGaveta_ECF_Daruma", "eAcionarGuilhotina_ECF_Daruma", "iAutenticar_CHEQUE_Daruma",
    "eEjetarCheque_ECF_Daruma", "iImprimir_CHEQUE_Daruma", nullptr, "confHabilitarHorarioVerao_ECF_Daruma",
    "confDesabilitarHorarioVerao_ECF_Daruma", "iCFAbrir_ECF_Daruma", "iCFAbrirPadrao_ECF_Daruma",
    "iCFLancarAcrescimoItem_ECF_Daruma", "iCFCancelar_ECF_Daruma", "iCFCancelarItem_ECF_Daruma",
    "iCFLancarDescontoItem_ECF_Daruma", "iCFEncerrar_ECF_Daruma", "iCFEncerrarPadrao_ECF_Daruma",
    "iCFEfetuarPagamento_ECF_Daruma", "iCFEfetuarPagamentoFormatado_ECF_Daruma", "iCFTotalizarCupom_ECF_Daruma",
    "iCFTotalizarCupomPadrao_ECF_Daruma", "iCFVenderSemDesc_ECF_Daruma", "iCCDImprimirTexto_ECF_Daruma",
    "iRGImprimirTexto_ECF_Daruma", "iCCDAbrirPadrao_ECF_Daruma", nullptr, "iCNFAbrir_ECF_Daruma",
    "iCNFAbrirPadrao_ECF_Daruma", "iRGAbrirIndice_ECF_Daruma", "iCNFCancelar_ECF_Daruma",
    "iCNFCancelarItem_ECF_Daruma", "iCCDFechar_ECF_Daruma", "iCNFEncerrar_ECF_Daruma",
    "iCNFEncerrarPadrao_ECF_Daruma", "iRGFechar_ECF_Daruma", "iImprimirCodigoBarras_ECF_Daruma",
    "iCCDSegundaVia_ECF_Daruma", "iCNFEfetuarPagamento_ECF_Daruma", "iCNFEfetuarPagamentoFormatado_ECF_Daruma",
    "iCNFReceberSemDesc_ECF_Daruma", "iSangria_ECF_Daruma", "iSuprimento_ECF_Daruma", nullptr,
    "iCNFTotalizarComprovantePadrao_ECF_Daruma", "rStatusImpressoraBinario_ECF_Daruma",
    "rStatusUltimoCmd_ECF_Daruma", "rRetornarInformacao_ECF_Daruma", "regAlterarValor_Daruma",
    "rEfetuarDownloadMF_ECF_Daruma", "rGerarMFD_ECF_Daruma", "rGerarTDM_ECF_Daruma",
    "rEfetuarDownloadMFD_ECF_Daruma", "iMFLer_ECF_Daruma", "iMFLerSerial_ECF_Daruma",
    "rGerarEspelhoMFD_ECF_Daruma", "iLeituraX_ECF_Daruma", "iReducaoZ_ECF_Daruma",
};

// The framework's error numbers and the interface code each gives, in
// ascending order of the number.
struct Erro {
  int32_t numero;
  int32_t codigo;
};

// Several numbers can share a code, and 87 and 189 give 0, so they count as success just as 0
// does. The numbers have gaps: one that is absent, such as 78, is answered as an unknown response
// rather than as a success.
constexpr Erro drm_tabela_erros[] = {
    {0, 0}, {1, 12}, {2, 14}, {3, 14}, {4, 5}, {5, 14}, {6, 14}, {7, 9}, {8, 9}, {9, 6}, {10, 13}, {11, 6}, {12, 7},
    {13, 7}, {14, 15}, {15, 12}, {16, 13}, {17, 1}, {18, 1}, {19, 18}, {20, 18}, {21, 2}, {22, 2}, {23, 2}, {24,
    40}, {25, 2}, {26, 2}, {27, 2}, {28, 2}, {29, 2}, {30, 2}, {31, 2}, {32, 19}, {33, 19}, {34, 19}, {35, 19}, {36,
    19}, {37, 19}, {38, 19}, {39, 19}, {40, 2}, {41, 2}, {42, 4}, {43, 4}, {44, 4}, {45, 4}, {46, 4}, {47, 4}, {48,
    4}, {49, 4}, {50, 4}, {51, 2}, {52, 19}, {53, 19}, {54, 19}, {55, 19}, {56, 2}, {57, 2}, {58, 2}, {59, 2}, {60,
    1}, {61, 2}, {62, 2}, {63, 2}, {64, 2}, {65, 2}, {66, 2}, {67, 2}, {68, 20}, {69, 23}, {70, 5}, {71, 29}, {72,
    11}, {73, 9}, {74, 2}, {75, 2}, {76, 2}, {77, 2}, {87, 0}, {88, 16}, {89, 18}, {90, 20}, {91, 2}, {92, 2}, {93,
    2}, {95, 2}, {96, 1}, {97, 25}, {98, 1}, {99, 2}, {100, 2}, {101, 2}, {102, 2}, {103, 2}, {104, 2}, {105, 2},
    {106, 2}, {111, 2}, {114, 1}, {115, 1}, {116, 1}, {117, 2}, {118, 20}, {119, 1}, {120, 1}, {121, 27}, {129, 20},
    {130, 20}, {135, 1}, {136, 1}, {137, 19}, {138, 2}, {139, 1}, {140, 23}, {141, 7}, {142, 7}, {143, 18}, {144,
    39}, {146, 2}, {147, 22}, {148, 22}, {149, 18}, {150, 19}, {151, 19}, {152, 19}, {153, 19}, {154, 1}, {155, 19},
    {156, 19}, {157, 10}, {158, 3}, {159, 3}, {160, 3}, {161, 20}, {162, 3}, {163, 3}, {164, 20}, {165, 5}, {168,
    2}, {170, 10}, {171, 21}, {172, 22}, {173, 21}, {174, 21}, {175, 21}, {176, 22}, {177, 2}, {178, 2}, {184, 2},
    {185, 2}, {186, 40}, {188, 21}, {189, 0}, {190, 10}, {191, 13}, {194, 2}, {195, 2}, {196, 2}, {198, 20}, {199,
    20}, {304, 2}};
// Catches an entry lost or doubled in an edit; a deliberate addition has to change this count too.
static_assert(std::size(drm_tabela_erros) == 161);

// The model name as information 81 gives it, its number, and the bytes of
// the version answer: columns, A, B, C and the flags (bit value 2: a slip
// station).
struct Modelo {
  const char* codigo;
  const char* nome;
  uint32_t numero;
  uint8_t colunas, a, b, c, flags;
};

// Matched by the whole name, so "FS600" and "FS600 USB" are separate rows. The number in a row is
// what FPDARUMA2_modelo_ecf receives, and kModeloFs800i must stay equal to that of the FS800i row.
constexpr Modelo drm_modelos[] = {
    {"010054", "FS2100T", 1, 48, 2, 6, 0, 3},   {"010053", "FS600", 2, 48, 2, 6, 0, 0},
    {"010058", "FS600 USB", 3, 48, 2, 6, 0, 0}, {"010059", "FS700 L", 4, 48, 2, 6, 0, 0},
    {"010060", "FS700 M", 5, 48, 2, 6, 0, 0},   {"010061", "FS700 H", 6, 48, 2, 6, 0, 0},
    {"010062", "MACH 1", 7, 48, 2, 6, 0, 0},    {"010063", "MACH 2", 8, 48, 2, 6, 0, 0},
    {"010064", "MACH 3", 9, 48, 2, 6, 0, 0},    {"010065", "FS800i", 10, 48, 2, 6, 0, 0},
};

// Bytes 128..255 of code page 850 as their letters without accents.
constexpr char drm_tabela_sem_acentos[129] =
    "CueaaaaceeeiiiAA"
    "E  ooouuyOU     "
    "aiounN          "
    "     AAA        "
    "      aA        "
    "  EEE III     I "
    "O OOoO   UUUyY  "
    "-        \"      ";

constexpr int kEsperaSessao = 5;
// Characters in a full status answer. Those at indexes 6, 7 and 15 are read below, so a shorter
// answer cannot be used.
constexpr int kTamStatus = 18;
constexpr uint32_t kModeloFs800i = 10;

// Closes the session after an answer that shows the line lost, giving the
// printer 5 s when it was open.
void fecha_sessao() {
  // The wait is skipped while the session is still being set up, since the flag is then 0. The
  // serial port is not closed here; clearing the flag is what makes drm_garante_sessao run the
  // whole set-up again.
  if (drm_sessao_aberta == 1) quadro2::ecfaux_retardo(kEsperaSessao);
  drm_sessao_aberta = 0;
}

// One framework key written for the session set-up: 0, or 33 for a
// binding failure or a refusal (a refusal only logged when `tolera`).
int chave_da_sessao(const char* chave, const char* valor, bool tolera) {
  int (*f)(const char*, const char*) = nullptr;
  if (vincula(kAlterarValor, &f) != 0) return ECFIF_ERRO_SEQUENCIA;
  loga(kLogFornecedor, "regAlterarValor_Daruma(%s,%s)...", chave, valor);
  int r = drm_trata_retorno(f(chave, valor), "regAlterarValor_Daruma");
  if (r == 0) return 0;
  if (!tolera) return ECFIF_ERRO_SEQUENCIA;
  loga(kLogFornecedor, "regAlterarValor_Daruma(%s,%s), falhou.", chave, valor);
  return 0;
}

// The steps run in order and the first failure ends them; only a refusal of the last key is let
// through. The session flag is left to drm_garante_sessao, so a line lost in the middle of the
// set-up costs no closing wait.
int abre_sessao() {
  int (*buscar)() = nullptr;
  int r = vincula(kBuscarPortaVelocidade, &buscar);
  if (r != 0) return r;
  const int v = buscar();
  loga(kLogBruto, "eBuscarPortaVelocidade_ECF_Daruma()=%d(*).", v);
  // The port search is judged by its return alone, without drm_trata_retorno: 1 is found, and
  // anything else is a line error.
  if (v != 1) return ECFIF_ERRO_LINHA;
  if ((r = chave_da_sessao("START\\LocalArquivos", "./", false)) != 0 ||
      (r = chave_da_sessao("START\\LocalArquivosRelatorios", "./", false)) != 0)
    return r;
  int (*produto)(const char*) = nullptr;
  if (vincula(kDefinirProduto, &produto) != 0) return ECFIF_ERRO_SEQUENCIA;
  loga(kLogFornecedor, "eDefinirProduto_Daruma(%s)...", "ECF");
  if (drm_trata_retorno(produto("ECF"), "eDefinirProduto_Daruma") != 0) return ECFIF_ERRO_SEQUENCIA;
  return chave_da_sessao("ECF\\ControleAutomatico", "1", true);
}

// The framework's answer of information n into a room of its own, mapped.
struct Informacao {
  // Zeroed on creation, so that strlen on it is valid even when the binding fails and nothing is
  // written.
  std::unique_ptr<char[]> texto{new char[kTamResposta]()};
  int resultado = 0;
};

// Leaves the number as text in the caller's `indice`, which the callers use again for their log
// line. On a binding failure the text stays empty and the result is the binding's code.
Informacao le_informacao(int numero, char* indice, std::size_t tam_indice) {
  Informacao i;
  std::snprintf(indice, tam_indice, "%d", numero);
  int (*f)(const char*, char*) = nullptr;
  i.resultado = vincula(kRetornarInformacao, &f);
  if (i.resultado != 0) return i;
  const int v = f(indice, i.texto.get());
  // The framework is given no buffer size, so the terminator is forced before a reader measures
  // the text.
  i.texto[kTamResposta - 1] = '\0';
  i.resultado = drm_trata_retorno(v, "rRetornarInformacao_ECF_Daruma");
  return i;
}

// Information n cut at `corte` characters, logged "(<n>,<what>=<answer>)".
int le_info_do_modelo(int numero, const char* rotulo, std::size_t corte, std::string& saida) {
  char indice[16];
  Informacao i = le_informacao(numero, indice, sizeof indice);
  saida.assign(i.texto.get(), std::min(corte, std::strlen(i.texto.get())));
  loga(kLogFornecedor, "rRetornarInformacao_ECF_Daruma(%s,%s=%s)=%d.", indice, rotulo, saida.c_str(), i.resultado);
  return i.resultado;
}

}  // namespace

// ---- Binding ----

const char* nome_funcao(int slot) { return slot >= 0 && slot < kSlots ? kNomes[slot] : nullptr; }

// nome_funcao gives nullptr both for an index outside 0..kSlots-1 and for a slot without a name,
// so the helper receives a null name in either case.
int drm_pega_funcao(void** funcao, int slot) {
  return quadro2::ecfaux_pega_funcao(funcao, &drm_biblioteca, kSlots, kTag, kBiblioteca, slot, nome_funcao(slot));
}

// Leaves drm_sessao_aberta untouched: the caller has to clear it, as the -6 case of
// drm_trata_retorno does, or the next call would take the session for open.
void drm_termina() {
  loga(kLogVinculo, "termina()...");
  quadro2::ecfaux_destroi_biblioteca(&drm_biblioteca);
  quadro2::ecfaux_retardo(kEsperaSessao);
  loga(kLogVinculo, "termina().");
}

// ---- Session and mapping ----

int drm_garante_sessao() {
  // Costs nothing while the session is open. Otherwise the caller pays for the set-up and a 5 s
  // wait. A failure is not remembered, so the next call tries the set-up again.
  if (drm_sessao_aberta == 1) return 0;
  int r = abre_sessao();
  if (r != 0) {
    drm_sessao_aberta = 0;
    return r;
  }
  drm_sessao_aberta = 1;
  quadro2::ecfaux_retardo(kEsperaSessao);
  return 0;
}

// Call it right after the framework function, because the default case asks for the status of the
// last command and another call in between would answer for the wrong one. The listed returns are
// settled without asking. For others, even 1, the error number decides: 1 with error 0 gives 0,
// while 1 with error 14 gives code 15.
int drm_trata_retorno(int valor, const char* nome) {
  loga(kLogBruto, "%s()=%d(*).", quadro2::texto_log(nome), valor);
  // Set before the mapping so that the two early returns below, a failed binding and an unknown
  // error number, leave 177 behind. The other paths overwrite it at the end.
  FPDARUMA2_ultima_falha = 177;
  int codigo;
  switch (valor) {
    case -28: codigo = ECFIF_TEMPO_ESGOTADO; fecha_sessao(); break;
    case -1: codigo = ECFIF_OCUPADA; fecha_sessao(); break;
    // Zero is a failure here, not a success: it means a short status and closes the session.
    case 0: codigo = ECFIF_STATUS_CURTO; fecha_sessao(); break;
    case -5:
    case -90:
    case -107:
    case -118: codigo = ECFIF_ERRO_LINHA; fecha_sessao(); break;
    case -6:
      codigo = ECFIF_SEM_IMPRESSORA;
      // The binder set is destroyed only when a session was open; during the set-up only the flag
      // is cleared.
      if (drm_sessao_aberta == 1) drm_termina();
      drm_sessao_aberta = 0;
      break;
    default: {
      int (*status)(char*, char*, int*, int*) = nullptr;
      int r = vincula(kStatusUltimoCmd, &status);
      if (r != 0) {
        loga(kLogBruto, "err=%d", r);
        return r;
      }
      // Texts of up to 3 characters; room to spare.
      char erro[16] = {}, aviso[16] = {};
      int n_erro = 0, n_aviso = 0;
      // Only `n_erro` is mapped. The two texts and the warning number go to the log, so a warning
      // alone does not turn a success into a failure.
      const int s = status(erro, aviso, &n_erro, &n_aviso);
      erro[sizeof erro - 1] = aviso[sizeof aviso - 1] = '\0';
      loga(kLogFornecedor, "rStatusUltimoCmd_ECF_Daruma(%s,%s,%d,%d)=%d(*).", erro, aviso, n_erro, n_aviso, s);
      // This answer is tested directly and not passed to drm_trata_retorno, which would ask for
      // the status again and recurse.
      if (s != 1) {
        codigo = ECFIF_SEM_STATUS;
        break;
      }
      const Erro* e = std::find_if(std::begin(drm_tabela_erros), std::end(drm_tabela_erros),
                                   [&](const Erro& x) { return x.numero == n_erro; });
      if (e == std::end(drm_tabela_erros)) {
        // FPDARUMA2_ultima_falha keeps 177.
        codigo = QUADRO2_RESPOSTA_DESCONHECIDA;
        loga(kLogBruto, "err=%d:%d", valor, codigo);
        return codigo;
      }
      drm_ultimo_erro = n_erro;
      codigo = e->codigo;
      // The line can also be reported lost through the error number, after a return that did not
      // show it; the session must then be opened anew as well.
      if (codigo == ECFIF_ERRO_LINHA) fecha_sessao();
      break;
    }
  }
  loga(kLogBruto, "err=%d:%d", valor, codigo);
  FPDARUMA2_ultima_falha = codigo;
  return codigo;
}

// Gives the binding's or the mapped code as it is, unlike chave_da_sessao, which turns its
// failures into a sequence error. The caller decides whether a refusal matters.
int drm_grava_chave(const char* chave, const char* valor) {
  int (*f)(const char*, const char*) = nullptr;
  int r = vincula(kAlterarValor, &f);
  if (r != 0) return r;
  loga(kLogFornecedor, "regAlterarValor_Daruma(%s,%s)...", chave, valor);
  r = drm_trata_retorno(f(chave, valor), "regAlterarValor_Daruma");
  if (r != 0) loga(kLogFornecedor, "regAlterarValor_Daruma(%s,%s), falhou.", chave, valor);
  return r;
}

// ---- Model ----

int drm_identifica_modelo(unsigned char* saida) {
  int r = drm_garante_sessao();
  if (r != 0) return r;
  std::string nome;
  if (le_info_texto(81, 20, nome) != 0) return ECFIF_SEM_IMPRESSORA;
  // The name comes padded with blanks and the table is compared exactly: "FS600   " becomes
  // "FS600". An answer of blanks only becomes empty and matches no model.
  nome.erase(nome.find_last_not_of(' ') + 1);
  const Modelo* m = std::find_if(std::begin(drm_modelos), std::end(drm_modelos),
                                 [&](const Modelo& x) { return nome == x.nome; });
  // Nothing has been stored up to here, so an unknown printer leaves the model and column globals
  // as they were.
  if (m == std::end(drm_modelos)) return ECFIF_SEM_IMPRESSORA;
  loga(kLogBruto, "modelo=[%s].", nome.c_str());
  FPDARUMA2_modelo_ecf = static_cast<int32_t>(m->numero);
  FPDARUMA2_colunas_ecf = m->colunas;
  // `saida` may be null when only the globals are wanted; otherwise it needs room for 5 bytes.
  if (saida != nullptr) {
    const unsigned char b[5] = {m->colunas, m->a, m->b, m->c, m->flags};
    std::memcpy(saida, b, sizeof b);
  }
  // A binding failure of the last key is the identification's result; the
  // framework's refusals of the keys are only logged.
  if (m->numero == kModeloFs800i) {
    r = drm_grava_chave("ECF\\REDUCAOZ\\TimeOutReducaoZ", "120");
  } else {
    // The results of these two keys are dropped; only that of the time-out key reaches `r`.
    drm_grava_chave("ECF\\AguardarBitmapRZ", "1");
    drm_grava_chave("ECF\\AguardarImpressao", "1");
    r = drm_grava_chave("ECF\\REDUCAOZ\\TimeOutReducaoZ", "7200");
  }
  // Codes from QUADRO2_VINCULO up are kept and lower ones become success, so this test depends on
  // how the codes are numbered.
  if (r < QUADRO2_VINCULO) r = 0;
  std::string a;
  // The printer can only switch the one-line registration off. A failed read, or an answer
  // starting with '1', leaves the option as the application set it.
  if (le_info_do_modelo(110, "regitem_1linha", 1, a) == 0 && (a.empty() || a[0] != '1')) opcoes.regitem_1linha = 0;
  if (le_info_do_modelo(113, "guilhotina", 1, a) == 0) drm_guilhotina = !a.empty() && (a[0] == '1' || a[0] == '2');
  // Read once: the value stored below is not 0, so later identifications keep it.
  if (fpag_vinc == 0) {
    std::string n;
    // An answer that is no form index is read as none, as a failed read:
    // the first form after cash then takes linked receipts.
    const auto indice = le_info_texto(133, 20, n) == 0 ? yv::decimal_value(n, 99) : std::nullopt;
    fpag_vinc = indice ? static_cast<int32_t>(*indice) + 1 : 2;
    loga(kLogBruto, "fpag_vinc=%d.", fpag_vinc);
  }
  return r;
}

// ---- Informations ----

int drm_le_info(char* buffer, int tamanho, int numero, int modo_log) {
  // The buffer receives the answer cut at tamanho - 1 characters and is terminated, whatever the
  // result; with room for 3, "3212" arrives as "32". Only a bad argument leaves it unwritten.
  if (buffer == nullptr || tamanho < 1) return ECFIF_ERRO_ARGUMENTO;
  const uint8_t modo = FPLOG_modo;
  // A mode of 0 or more replaces the log mode for this read only. It is put back before the
  // return, so an exit added in between would have to restore it too.
  if (modo_log >= 0) FPLOG_modo = static_cast<uint8_t>(modo_log);
  char indice[16];
  Informacao i = le_informacao(numero, indice, sizeof indice);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(tamanho) - 1, std::strlen(i.texto.get()));
  std::memcpy(buffer, i.texto.get(), n);
  buffer[n] = '\0';
  loga(kLogFornecedor, "rRetornarInformacao_ECF_Daruma(%s,%s)=%d.", indice, buffer, i.resultado);
  FPLOG_modo = modo;
  return i.resultado;
}

// Returns once `n` reads in a row agree. With n = 2 and answers A, B, B, the first B breaks the
// run and starts a new one, and the second completes it after three reads. With n of 1 or less the
// first good read is enough.
int le_info_com_repeticao(char* buffer, int tamanho, int numero, int modo_log, int n, int pausa_ms) {
  const bool loga_passos =
      (modo_log >= 0 && (modo_log & kLogFornecedor) != 0) || quadro2::log_ligado(kLogFornecedor);
  int iguais = 0, leituras = 0;
  std::unique_ptr<char[]> copia;
  for (;;) {
    ++leituras;
    if (n > 1 && modo_log >= 0 && loga_passos)
      loga(0xFF, "le_info_com_repeticao[%d %d/%d;%d]...", numero, iguais + 1, n, leituras);
    int r = drm_le_info(buffer, tamanho, numero, modo_log);
    // A failed read ends everything at once; failures are not retried here.
    if (r != 0) return r;
    // A count of 1 or more implies that the copy exists, because the step that makes it returns
    // when the allocation fails.
    if (iguais >= 1 && std::strcmp(buffer, copia.get()) != 0) {
      if (loga_passos)
        loga(0xFF, "le_info_com_repeticao[%d %d]:\"%s\"!=\"%s\".", numero, iguais + 1, buffer, copia.get());
      // Back to 0, so that the increment below counts the differing answer as the first of a new
      // run.
      iguais = 0;
    }
    if (++iguais >= n) return 0;
    // Keeps an answer that never settles from looping for ever: with n = 2 the 17th read is the
    // last. The caller gets 0 and the latest answer, with no sign that it was not confirmed.
    if (n > 1 && leituras > 8 * n) {
      loga(0xFF, "le_info_com_repeticao:muitas leituras(%d).", leituras);
      return 0;
    }
    // The copy is taken only at the start of a run; later reads of the same run have just been
    // found equal to it.
    if (iguais == 1) {
      if (copia == nullptr) copia.reset(new (std::nothrow) char[static_cast<std::size_t>(tamanho) + 1]);
      // Without memory for the comparison, the single good read is accepted.
      if (copia == nullptr) return 0;
      std::strcpy(copia.get(), buffer);
    }
    // The frame's wait, so that the POS keeps running between the reads.
    if (pausa_ms > 0) quadro2::ecfaux_ms_retardo(pausa_ms);
  }
}

// Opens the session if needed. `saida` is emptied first and filled only on success, so no older
// text survives a failure.
int le_info_texto(int numero, std::size_t corte, std::string& saida) {
  saida.clear();
  int r = drm_garante_sessao();
  if (r != 0) return r;
  std::unique_ptr<char[]> b(new char[corte + 1]);
  r = drm_le_info(b.get(), static_cast<int>(corte + 1), numero, -1);
  if (r == 0) saida = b.get();
  return r;
}

int le_info_inteira(int numero, std::string& saida) { return le_info_texto(numero, kTamResposta - 1, saida); }

// For numbers that must not be guessed from a partial answer: a text that is not exactly `largura`
// digits is logged, emptied and returned as a short answer.
int le_info_digitos(int numero, std::size_t largura, std::string& saida) {
  int r = le_info_inteira(numero, saida);
  if (r == 0 && !quadro2::ecfaux_digitos_exatos(saida, largura)) {
    loga(kLogBruto, "info(%d)[%s]?", numero, saida.c_str());
    saida.clear();
    r = ECFIF_RESPOSTA_CURTA;
  }
  return r;
}

int le_status(std::string& status) {
  // On any failure the caller gets these 18 zeros, which are no reading of the printer; the result
  // has to be checked before a flag is used.
  status.assign(kTamStatus, '0');
  int (*f)(char*) = nullptr;
  int r = vincula(kStatusImpressoraBinario, &f);
  if (r != 0) return r;
  std::unique_ptr<char[]> b(new char[kTamResposta]());
  const int v = f(b.get());
  b[kTamResposta - 1] = '\0';
  r = drm_trata_retorno(v, "rStatusImpressoraBinario_ECF_Daruma");
  const std::string lido(b.get(), std::min<std::size_t>(kTamStatus, std::strlen(b.get())));
  loga(kLogFornecedor, "rStatusImpressoraBinario_ECF_Daruma(%s)=%d.", lido.c_str(), r);
  if (r != 0) return r;
  // A flag the answer lacks, or one that is no flag, is no state of the
  // printer: read as '0' it would allow a Z, show paper or a closed drawer.
  if (lido.size() < kTamStatus || lido.find_first_not_of("01") != std::string::npos) {
    loga(kLogBruto, "status[%s]?", lido.c_str());
    return ECFIF_RESPOSTA_CURTA;
  }
  status = lido;
  return 0;
}

int drm_le_config_valores() {
  std::string v;
  int r = le_info_texto(139, 2, v);
  if (r == 0 && v.size() == 2 && std::isdigit(static_cast<unsigned char>(v[0])) &&
      std::isdigit(static_cast<unsigned char>(v[1]))) {
    drm_modo_valor = v[0] - '0';
    drm_casas_valor = v[1] - '0';
  }
  return r;
}

int drm_documento_eh_fiscal() {
  std::string v;
  // Only a successful "2" gives 0. A failed read gives 1, so the document then counts as fiscal.
  return le_info_texto(56, 1, v) == 0 && v == "2" ? 0 : 1;
}

int drm_cheque_habilitado() {
  std::string v;
  // The opposite default to drm_documento_eh_fiscal: a failed read gives 0.
  return le_info_texto(147, 1, v) == 0 && v == "1" ? 1 : 0;
}

int drm_le_numero_de_itens(int* n) {
  std::string v;
  // An item number the framework did not give would send a discount or a
  // cancel to another item: its three digits, whole.
  int r = le_info_digitos(58, 3, v);
  if (r != 0) return r;
  const auto itens = yv::decimal_value(v, 999);
  if (!itens) return ECFIF_RESPOSTA_CURTA;
  // The digits as a number, "012" giving 12. `n` may be null when only the result is of interest.
  if (n != nullptr) *n = static_cast<int>(*itens);
  return 0;
}

// The index counts from 0 in a table of 20 names of 15 characters: index 1 copies bytes 15 to 29.
// Exactly 15 bytes are written, blanks included and without a terminator, so the caller ends the
// text. The session must already be open.
int drm_le_forma_pagamento_cadastrada(int indice, char* saida) {
  constexpr int kFormas = 20, kLargura = 15;
  if (saida == nullptr) return ECFIF_ERRO_ARGUMENTO;
  if (indice < 0 || indice >= kFormas) return ECFIF_SEM_MAIS_REGISTROS;
  // Zeroed, so a name beyond the end of a short answer comes out as NUL bytes.
  char tabela[kFormas * kLargura + 1] = {};
  int r = drm_le_info(tabela, sizeof tabela, 126, -1);
  if (r == 0) std::memcpy(saida, tabela + indice * kLargura, kLargura);
  return r;
}

// `coo` is written only when the answer is six whole digits; otherwise the caller's text stays as
// it was.
int drm_le_coo(char* coo, std::size_t tamanho) {
  std::string v;
  int r = le_info_digitos(26, 6, v);
  if (r == 0) yv::copy_text(coo, tamanho, v);
  return r;
}

// ---- Status ----

int drm_verifica_papel(int para_com_pouco_papel) {
  int r = drm_garante_sessao();
  if (r != 0) return r;
  std::string s;
  if ((r = le_status(s)) != 0) return r;
  // In this mode low paper (character 6) stops as surely as no paper (character 7), and the
  // operator's notice is not touched. In the other mode low paper only shows the notice, and
  // character 7 alone decides.
  if (para_com_pouco_papel != 0) return s[6] == '1' || s[7] == '1' ? FPDARUMA2_SEM_PAPEL : 0;
  if (s[6] == '1')
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Pouco papel");
  else
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  return s[7] == '1' ? FPDARUMA2_SEM_PAPEL : 0;
}

namespace {

// Waits until status character 15 (a document in the station) is `quer`;
// a status that cannot be read ends the wait after 5 s.
void espera_documento(char quer, int motivo) {
  // There is no time limit: while the status can be read, the request is shown again each second
  // until the document is moved. Both exits clear the notice, and neither tells the caller which
  // one was taken.
  for (;;) {
    std::string s;
    if (le_status(s) != 0) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "ImpressoraFalhou");
      quadro2::ecfaux_retardo(5);
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
      return;
    }
    if (s[15] == quer) {
      ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
      return;
    }
    ECFIF_avisa_txt_motivo(motivo, nullptr);
    quadro2::ecfaux_retardo(1);
  }
}

}  // namespace

void drm_espera_documento_inserido() { espera_documento('1', ECFIF_AVISO_INSIRA); }
void drm_espera_documento_retirado() { espera_documento('0', ECFIF_AVISO_RETIRE); }

// ---- Texts of informations ----

char drm_sem_acento(unsigned char c) { return c >= 128 ? drm_tabela_sem_acentos[c - 128] : static_cast<char>(c); }

// Works in place, one byte for one byte, so the length does not change: byte 130 becomes 'e', and
// a byte without a letter in the table becomes a blank.
void ecfaux_tira_acentos(char* texto) {
  for (char* p = texto; *p != '\0'; ++p) *p = drm_sem_acento(static_cast<unsigned char>(*p));
}

// `destino` needs n + 1 bytes. Accents are removed before the trailing blanks are cut, so bytes
// that the filter turned into blanks at the end go too.
void ecfaux_copia_texto_info(char* destino, const char* origem, int n) {
  const int filtra = opcoes.filtra_caracter == 1 ? 1 : 0;
  int k = 0;
  // The source is a NUL-terminated answer: never read past its end.
  for (; k < n && origem[k] != '\0'; ++k) destino[k] = origem[k];
  destino[k] = '\0';
  loga(kLogEntrada, "filtra_carac=%d.", filtra);
  if (filtra == 1) ecfaux_tira_acentos(destino);
  while (k > 0 && destino[k - 1] == ' ') destino[--k] = '\0';
}

}  // namespace daruma2

// ---- Exports of the binding ----

namespace {

using namespace daruma2;

constexpr std::size_t kTamMensagem = 42;

int grava_mensagem_aplicacao(const char* texto) {
  // The column count is set by drm_identifica_modelo; below 1 the message is refused before a
  // session is opened.
  if (FPDARUMA2_colunas_ecf < 1) return ECFIF_ERRO_ARGUMENTO;
  int r = drm_garante_sessao();
  if (r != 0) return r;
  std::string m(texto != nullptr ? texto : "");
  if (m.size() > kTamMensagem) m.resize(kTamMensagem);
  // A null or empty text is written as one blank, so the key does not receive an empty value.
  if (m.empty()) m = " ";
  return drm_grava_chave("ECF\\MensagemApl1", m.c_str());
}

// The message is written once per load of the driver. After a success, later calls return 0
// without writing, even with another text; a null text is refused each time.
int id_aplicacao(const char* texto) {
  static bool feito = false;
  quadro2::loga(quadro2::kLogEntrada, "id_aplicacao(%s)...", quadro2::texto_log(texto));
  int r = 0;
  if (texto == nullptr) {
    r = ECFIF_ERRO_ARGUMENTO;
  } else if (!feito) {
    r = grava_mensagem_aplicacao(texto);
    // A printer without this function counts as done, so the key is not tried again.
    if (r == ECFIF_NAO_SUPORTADO) r = 0;
    // Kept once the printer took it; a failure is tried again next time.
    feito = r == 0;
  }
  quadro2::loga(quadro2::kLogSaida, "id_aplicacao()=%d.", r);
  return r;
}

// The port is closed only if the session is open, and the result of closing it is ignored. The
// library stays bound, unlike in drm_termina, so a later call can open a new session.
void fim_protocolo() {
  quadro2::loga(quadro2::kLogEntrada, "fim_protocolo()");
  ECFIF_libera_memoria();
  if (drm_sessao_aberta == 1) {
    int (*f)() = nullptr;
    if (vincula(kFecharSerial, &f) == 0) f();
  }
  drm_sessao_aberta = 0;
}

}  // namespace

extern "C" {

void ECFIF_fim_protocolo(void) { yv::guard_void(fim_protocolo); }

// The work below allocates strings and buffers, which can throw; it runs inside yv::guard, with
// the no-memory code as the failure value, because the callers use a C interface.
int ECFIF_id_aplicacao(const char* texto) {
  return yv::guard(static_cast<int>(FPDARUMA2_SEM_MEMORIA), [&] { return id_aplicacao(texto); });
}

}  // extern "C"

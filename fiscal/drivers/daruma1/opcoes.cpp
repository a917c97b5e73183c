// What the Daruma driver keeps between calls and what tunes it: its start
// options and settings, the persistent block behind ECFIF_nvmem with its
// line tables, consumer fields and line buffer, the character filters, the
// start and end of the day's work, and the driver as the older frame sees it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "argopt.h"
#include "daruma1_interno.hpp"
#include "ecfaux_daruma.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

extern "C" {
int32_t FPDARUMA1_modelo_ecf = 0;
// While this is zero or less guarda_linha() refuses lines, because the width of the paper limits
// what is copied.
int32_t FPDARUMA1_colunas_ecf = 0;
int32_t FPDARUMA1_indice_fpag_vinc = 0;
int32_t FPDARUMA1_tipo_relger = 1;
// Three letters and the NUL fill the field.
char FPDARUMA1_unidade_do_item[4] = "UND";
// Gives the POS the address and size of the live block, not a copy. Code that changes a field of
// drm_nvbloco calls marca_alterado() afterwards so that the change is noticed.
ECFIF_nvmem_desc ECFIF_nvmem = {&daruma1::drm_nvbloco, sizeof(FPDARUMA1_bloco), 2, 0};
}

// Blocks saved by the POS are read back byte for byte: the layout never changes.
static_assert(sizeof(FPDARUMA1_linha) == 50);
static_assert(sizeof(FPDARUMA1_pagamento_guardado) == 24);
static_assert(sizeof(FPDARUMA1_bloco) == FPDARUMA1_TAM_NVMEM);
// A field added, removed or resized moves those after it, and one of these checks then stops the
// build.
static_assert(offsetof(FPDARUMA1_bloco, descritivo) == 400);
static_assert(offsetof(FPDARUMA1_bloco, n_pagamentos) == 600);
static_assert(offsetof(FPDARUMA1_bloco, verao_pendente) == 601);
// Up to the consumer's CPF at 1322 there are 720 bytes, room for 30 saved payments of 24 bytes.
static_assert(offsetof(FPDARUMA1_bloco, pagamentos) == 602);
static_assert(offsetof(FPDARUMA1_bloco, consumidor_cpf) == 1322);
static_assert(offsetof(FPDARUMA1_bloco, consumidor_nome) == 1343);
static_assert(offsetof(FPDARUMA1_bloco, consumidor_endereco) == 1374);
// The buffer ends where indice_cnf starts: 1931 - 1450 = 481 bytes, 480 of text and the NUL.
static_assert(offsetof(FPDARUMA1_bloco, linhas) == 1450);
static_assert(offsetof(FPDARUMA1_bloco, indice_cnf) == 1931);
static_assert(offsetof(FPDARUMA1_bloco, reservado) == 1935);
static_assert(offsetof(FPDARUMA1_bloco, cnf_aberto) == 2230);
static_assert(offsetof(FPDARUMA1_bloco, dia) == 2231);
static_assert(sizeof(ECFIF_nvmem_desc) == 16);

namespace daruma1 {

uint8_t drm_filtra_caracter = 0;
uint8_t drm_gaveta_invertida = 0;
uint8_t drm_vb = 0;
int32_t drm_papel = 0;
uint8_t drm_multiplicacao = 0;
int32_t drm_modo_vb = 0;
// When set, reducao_z() reduces with the hour from hora_da_reducao_recuando() instead of the
// printer's clock as it stands.
uint8_t drm_acerta_relogio = 0;
int32_t drm_guilhotina = 0;
uint8_t drm_gti = 0;
FPDARUMA1_bloco drm_nvbloco = {};

void marca_alterado() { ecfaux::ecfaux_marca_alterado(); }

namespace {

// Options with a value are matched by their prefix, and the match returns the text after it. Those
// that are just switches must match whole, or a longer name with the same start would turn them
// on.
constexpr unsigned kPrefixo = ARGOPT_MAIUSCULAS;
constexpr unsigned kInteira = ARGOPT_MAIUSCULAS | ARGOPT_EXATO;
constexpr int kCapacidadeLinhas = sizeof drm_nvbloco.linhas - 1;  // 480
// One less than the capacity: a line that would take the buffer past this, its control characters
// counted, has the waiting lines printed first.
constexpr int kLimiteLinhas = 479;
// One of the first two bytes opens each buffered line and sets its width; the third closes a text
// or a consumer field in a command's argument.
constexpr unsigned char kNormal = 0x14, kExpandido = 0x0E, kSeparador = 0xFF;
constexpr int kLarguraIdentidade = 84;
constexpr int kComandoIdentidade = 214;
// The command that prints the buffer depends on the document open in the printer:
// dispara_impressao_linhas() picks one of these from its answer.
constexpr int kLinhasVinculado = 213, kLinhasRelatorio = 231;

// The rest of an option after "FPDARUMA1_". A value that is no number, or
// past what its setting holds, leaves the setting as it was: read as 0 or
// wrapped, it would set another.
void trata_opcao(const char* resto) {
  const char* v;
  if ((v = ARGOPT_compara(resto, "FILTRA_CARACTER=", kPrefixo)) != nullptr) {
    drm_filtra_caracter = yv::number_as<long>(v) == 1 ? 1 : 0;
  } else if (ARGOPT_compara(resto, "GAVETA_FECHADA", kInteira) != nullptr) {
    drm_gaveta_invertida = 1;
  } else if (ARGOPT_compara(resto, "VB", kInteira) != nullptr) {
    drm_vb = 2;
  } else if ((v = ARGOPT_compara(resto, "UNIDADE=", kPrefixo)) != nullptr) {
    // A unit longer than its field, cut, would be another unit.
    (void)ARGOPT_pegou_string(FPDARUMA1_unidade_do_item, sizeof FPDARUMA1_unidade_do_item, resto, "UNIDADE=", kPrefixo);
  } else if ((v = ARGOPT_compara(resto, "PAPEL=", kPrefixo)) != nullptr) {
    ARGOPT_pegou_int(&drm_papel, resto, "PAPEL=", kPrefixo);
  } else if ((v = ARGOPT_compara(resto, "MULTIPLIC=", kPrefixo)) != nullptr) {
    // Kept in one byte, as the printer's options always were.
    ARGOPT_pegou_binario(&drm_multiplicacao, 1, resto, "MULTIPLIC=", kPrefixo);
  } else if ((v = ARGOPT_compara(resto, "MODO_VB=", kPrefixo)) != nullptr) {
    ARGOPT_pegou_int(&drm_modo_vb, resto, "MODO_VB=", kPrefixo);
  } else if (ARGOPT_compara(resto, "ACERTA_RELOGIO", kInteira) != nullptr) {
    drm_acerta_relogio = 1;
  }
}

// ---- the line buffer ----

int guarda_linha(const char* texto, int modo) {
  // A line is kept as its mode byte, the text cut to the paper's width and an LF: "AB" in normal
  // mode adds 0x14, 'A', 'B' and 0x0A. Nothing is printed until the buffer fills or someone calls
  // for the print.
  const int colunas = FPDARUMA1_colunas_ecf;
  if (colunas <= 0) return FPDARUMA1_ERRO_ARGUMENTO;
  if (texto == nullptr) texto = "";
  char* b = drm_nvbloco.linhas;
  // The search for the NUL stops at the capacity, so a block without one cannot lead it past the
  // field.
  const std::size_t tam = yv::bounded_len(b, kCapacidadeLinhas);
  // The 3 stands for the mode byte, the LF and the NUL. With 400 bytes waiting, a text of 76 still
  // fits (479) and one of 77 has the buffer printed first. The text counts at its full length
  // here, before the cut to the columns.
  if (tam + std::strlen(texto) + 3 > kLimiteLinhas) {
    if (dispara_impressao_linhas() != 0) loga(kLog1, "dispara_impressao_linhas(), tratado como OK.");
    // Emptied even when the print failed, as the new line needs the room.
    b[0] = '\0';
    marca_alterado();
  }
  // The length was taken before the possible print, so an emptied buffer must start again at 0.
  int n = b[0] == '\0' ? 0 : static_cast<int>(tam);
  b[n++] = static_cast<char>(modo == 0 ? kNormal : kExpandido);
  // Room is kept for the LF and the NUL whatever the text.
  for (int i = 0; i < colunas && texto[i] != '\0' && n < kCapacidadeLinhas - 1; ++i)
    b[n++] = drm_carac_texto(texto[i]);
  b[n++] = '\n';
  b[n] = '\0';
  marca_alterado();
  return 0;
}

bool g_imprimindo = false;

// The application identity, sent to the printer at once (the frame's role).
int id_aplicacao(const char* texto) {
  // The printer gets exactly 84 characters: a text of 10 is followed by 74 spaces, and a longer
  // one is cut.
  loga(kLog2, "id_aplicacao(%s). ", texto_log(texto));
  if (texto == nullptr) return FPDARUMA1_ERRO_ARGUMENTO;
  char argumento[kLarguraIdentidade + 1];
  std::size_t n = yv::copy_text(argumento, sizeof argumento, drm_texto(texto));
  std::memset(argumento + n, ' ', kLarguraIdentidade - n);
  argumento[kLarguraIdentidade] = '\0';
  return FPDARUMA1_exec_argum('C', kComandoIdentidade, argumento);
}

// The day is marked open last. If the opening X reading is asked for and fails, the day stays as
// it was and the caller can call again. pode_reduzir() looks at this mark.
int abre() {
  loga(kLog2, "abre()");
  aplica_verao_pendente();
  ecfaux::ecfaux_garante_coo_inicial();
  if (ECFIF_inicio_dia_com_lx != 0) {
    int r = ECFIF_leitura_x();
    if (r != 0) return r;
  }
  drm_nvbloco.dia = kDiaAberto;
  marca_alterado();
  return 0;
}

}  // namespace

int dispara_impressao_linhas() {
  // A print that reopens a report from inside must not send the lines twice.
  if (g_imprimindo) return 0;
  // Clears the flag on every way out, an exception included. It is declared after the test above,
  // so a nested call that returns there does not clear the flag of the print under way.
  struct Libera {
    ~Libera() { g_imprimindo = false; }
  } libera;
  g_imprimindo = true;
  // Asks the printer which document is open: '3' leads to command 213, '4' to 231. With neither,
  // the lines stay in the buffer and the caller decides about them; guarda_linha() and espaceja()
  // drop them.
  int r = executa_leitura("056");
  if (r != 0) return r;
  const char doc = resposta_em(5);
  const int comando = doc == '3' ? kLinhasVinculado : doc == '4' ? kLinhasRelatorio : 0;
  if (comando == 0) return FPDARUMA1_SEM_DOCUMENTO;
  // One byte larger than the buffer, because the separator comes after the text: 480 characters,
  // the separator at 480 and the NUL at 481.
  char texto[sizeof drm_nvbloco.linhas + 1];
  std::size_t n = yv::copy_text(texto, sizeof drm_nvbloco.linhas, drm_nvbloco.linhas);
  texto[n++] = static_cast<char>(kSeparador);
  texto[n] = '\0';
  r = FPDARUMA1_exec_argum('F', comando, texto);
  // The lines leave the buffer only once the printer has accepted them.
  if (r == 0) {
    drm_nvbloco.linhas[0] = '\0';
    marca_alterado();
  }
  return r;
}

void drm_campos_consumidor(char* saida, const char* cpf, const char* nome, const char* endereco) {
  // The cursor moves on with each field inserted. The widths add up to 20 + 1 + 30 + 1 + 75 + 1 =
  // 128 characters, which the caller's buffer must have room for.
  char* cursor = saida;
  const char sep[2] = {static_cast<char>(kSeparador), '\0'};
  ecfaux::ecfaux_insere_campo(&cursor, drm_texto(cpf).c_str(), ecfaux::kCompleto, 20, 0);
  ecfaux::ecfaux_insere_campo(&cursor, sep, ecfaux::kCompleto, 1, 0);
  ecfaux::ecfaux_insere_campo(&cursor, drm_texto(nome).c_str(), ecfaux::kCompleto, 30, 0);
  ecfaux::ecfaux_insere_campo(&cursor, sep, ecfaux::kCompleto, 1, 0);
  ecfaux::ecfaux_insere_campo(&cursor, drm_texto(endereco).c_str(), ecfaux::kCompleto, 75, 0);
  ecfaux::ecfaux_insere_campo(&cursor, sep, ecfaux::kCompleto, 1, 0);
}

// A pending 1 enters daylight saving and a 2 leaves it; other values do nothing. The mark is
// cleared only after the printer accepted the change, so a refused one is tried again at the next
// opening or reduction.
void aplica_verao_pendente() {
  const uint8_t p = drm_nvbloco.verao_pendente;
  if (p != 1 && p != 2) return;
  if ((p == 1 ? ECFIF_entra_verao() : ECFIF_sai_verao()) == 0) {
    drm_nvbloco.verao_pendente = 0;
    marca_alterado();
  }
}

char drm_carac_texto(char c) {
  return yv::printable(static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(c))));
}

// A null text gives an empty string, so callers such as drm_campos_consumidor() can pass optional
// fields without a test. Each character becomes one character, so the length does not change.
std::string drm_texto(const char* texto) {
  std::string s;
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0'; ++p) s += drm_carac_texto(*p);
  return s;
}

int drm_filtra_carac850(int c) { return ecfaux::ecfaux_filtra_carac850(c); }

// Each byte is replaced by one byte, so the text keeps its length and needs no extra room.
void drm_traduz_texto(char* texto) {
  if (texto == nullptr) return;
  for (char* p = texto; *p != '\0'; ++p)
    *p = static_cast<char>(quadro_serial::ecfaux_converte_acento(static_cast<unsigned char>(*p)));
}

}  // namespace daruma1

using namespace daruma1;

int ECFIF_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] {
    // An option with this driver's prefix is answered as handled even when trata_opcao() knows no
    // such name; those without it go to the shared options.
    const char* resto = ARGOPT_compara(opcao, "FPDARUMA1_", kPrefixo);
    if (resto == nullptr) return FPSHARED_tratou_argumento(opcao);
    trata_opcao(resto);
    return 1;
  });
}

ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void) { return &ECFIF_nvmem; }

int ECFIF_abre(void) { return yv::guard(static_cast<int>(ECFIF_NAO_SUPORTADO), abre); }

// Frees the memory of the session; the persistent block is not touched here.
void ECFIF_fim_protocolo(void) {
  yv::guard_void([] {
    loga(kLog2, "fim_protocolo()");
    ECFIF_libera_memoria();
  });
}

int ECFIF_imprime_linha(const char* texto) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] {
    int r = guarda_linha(texto, 0);
    loga(kLog1, "imprime_linha(%s)=%d.", texto_log(texto), r);
    return r;
  });
}

int ECFIF_imprime_expandido(const char* texto) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] {
    int r = guarda_linha(texto, 1);
    loga(kLog1, "imprime_expandido(%s)=%d.", texto_log(texto), r);
    return r;
  });
}

int ECFIF_publicit(int indice, const char* texto) {
  // The result is 0 even if the line could not be kept, so a text for the footer does not stop a
  // sale.
  yv::guard_void([&] {
    loga(kLog1, "publicit(%d,%s)", indice, texto_log(texto));
    ecfaux::ecfaux_guarda_linha(ecfaux::linhas_publicit(), ecfaux::kLinhasPublicit, indice, texto);
  });
  return 0;
}

int ECFIF_descritivo(int indice, const char* texto) {
  yv::guard_void([&] {
    loga(kLog2, "descritivo(%d,%s)", indice, texto_log(texto));
    ecfaux::ecfaux_guarda_linha(ecfaux::linhas_descritivo(), ecfaux::kLinhasDescritivo, indice, texto);
  });
  return 0;
}

int ECFIF_suporta_id_consumidor(void) { return 1; }

// The driver as the older frame sees it. The frame's block fields this
// block has no room for (saved item and payment arguments, the report kind)
// are never used by this driver; they point at the unused area with no width.
const quadro_serial::Valores& quadro_serial::valores() {
// The older frame reaches the fields by their offset in the block, so it is given positions and
// not pointers.
#define POS(campo) static_cast<uint16_t>(offsetof(FPDARUMA1_bloco, campo))
// The width leaves out the NUL: the CPF field has 21 bytes and is given as 20, the name 30 and the
// address 75, the same widths drm_campos_consumidor() uses.
#define TEXTO(campo) \
  ecfaux::Texto { POS(campo), static_cast<uint16_t>(sizeof(FPDARUMA1_bloco::campo) - 1) }
  constexpr ecfaux::Texto kSem{POS(reservado), 0};
  // Static because a reference to it is returned. The settings given by address, such as the
  // columns and the multiplication option, are read live, so later changes are seen without
  // building the table again.
  static const Valores v = {
      .arquivo_coo_inicial = "DRMCOOIN.TXT",
      .bloco =
          {
              .dados = reinterpret_cast<unsigned char*>(&drm_nvbloco),
              .tamanho = sizeof drm_nvbloco,
              .linhas_publicit = POS(publicit),
              .linhas_descritivo = POS(descritivo),
              .n_pagamentos = POS(n_pagamentos),
              .pagamentos = POS(pagamentos),
              .tam_pagamentos = sizeof drm_nvbloco.pagamentos,
              .args_item = {kSem, kSem, kSem, kSem, kSem, kSem},
              .args_pagamento = {POS(reservado), kSem, kSem, kSem},
              .cliente_cpf_cnpj = TEXTO(consumidor_cpf),
              .cliente_nome = TEXTO(consumidor_nome),
              .cliente_endereco = TEXTO(consumidor_endereco),
              .rep_posicao = POS(reservado),
              .rep_tipo_relatorio = POS(reservado),
              .rep_indice_cnf = POS(indice_cnf),
              .rep_valor = kSem,
              .doc_aberto = POS(cnf_aberto),
              .estado_dia = POS(dia),
          },
      .tam_linha = sizeof(FPDARUMA1_linha),
      .max_descricao_longa = 233,
      .largura_unidade = 3,
      .colunas_ecf = &FPDARUMA1_colunas_ecf,
      .unidade_do_item = FPDARUMA1_unidade_do_item,
      .log_configuracao_inicio = kLog2,
      .log_configuracao_fim = kLog2,
      .log_consumidor = kLog1,
      .cfg_falha = {48, 8, 1, '-'},
      .limite_texto = 233,
      .limite_linha_cheia = 84,
      .tentativas_sensores = 1,
      .rz_adiavel = false,
      .retornado = ECFIF_retornado,
      .tam_retorno = &ECFIF_tam_retorno,
      .porta_configurada = &drm_serial_configurada,
      .multiplic_forcado = nullptr,
      .papeis =
          {
              .le_coo = le_coo,
              .le_configuracao = ECFIF_le_configuracao,
              .modo_multiplicacao = drm_modo_multiplicacao,
              .le_sensores = drm_le_sensores,
              .verao = drm_muda_verao,
              .leitura_x = ECFIF_leitura_x,
              .reducao_z = ECFIF_reducao_z,
              .le_relogio = ECFIF_le_relogio,
              .canc_item = venda_canc_item,
              .mf_le_por_data = memorias_mf_le_por_data,
              .mf_em_disco_por_data = memorias_mf_por_data,
              .mf_em_disco_por_reducao = memorias_mf_por_reducao,
              .mfd_em_disco_por_coo = memorias_mfd_por_coo,
              .mfd_em_disco_por_data = memorias_mfd_por_data,
              .id_aplicacao = id_aplicacao,
              .pode_reduzir = drm_pode_reduzir,
          },
      .multiplic_forcado8 = &drm_multiplicacao,
  };
#undef TEXTO
#undef POS
  return v;
}

// What the Sweda driver keeps between calls and what tunes it: its settings
// and start options, the persistent block behind ECFIF_nvmem with its line
// tables and line buffer, the firmware tests, the COO-initial file, small
// reply and text helpers, and the driver as the older frame sees it.
#include <cstddef>
#include <cstring>

#include "argopt.h"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

extern "C" {
int32_t ECFSW_flags = 0;
int32_t ECFSW_v114_flags = 0;
int32_t ECFSW_v115_flags = 0;
// One byte wide, so ESPERA= can set it from 0 to 255; a larger number in the option leaves the
// value it had.
uint8_t ECFSW_deve_esperar = 2;
int32_t ECFSW_maxperda_descr = 0;
int32_t ECFSW_tammin_descr = 16;
uint8_t SWLOCAL_modo_vb = 0;
uint8_t SWLOCAL_forca_multiplicacao = 0;
int32_t SWLOCAL_acerta_relogio = 0;
int32_t ECFSW_timeout = 0;
uint8_t ECFSW_delay_entre_bytes = 0;
uint8_t ECFSW_sem_minusculo = 0;
uint8_t ECFSW_coment_antes = 0;
uint8_t ECFSW_nao_vincula_qualquer = 0;
uint8_t ECFSW_chq_ano_com_4 = 0;
char ECFSW_txt_moeda_sing[21] = "REAL";
char ECFSW_txt_moeda_plur[21] = "REAIS";
int32_t ECFSW_versao_real = 0;
int32_t ECFSW_ultima_falha = 0;
int32_t ECFSWAUX_o_que_repetir = 0;
int32_t ECFSWAUX_incrementa_crz = 0;
const char ECFIF_texto_id_versao[8] = "ECFSW ?";
SWLOCAL_bloco SWLOCAL_d = {};
ECFIF_nvmem_desc ECFIF_nvmem = {&SWLOCAL_d, sizeof SWLOCAL_d, 2, 0};
}

// Blocks saved by the POS are read back byte for byte: the layout never changes.
static_assert(sizeof(SWLOCAL_linha) == 42);
static_assert(sizeof(SWLOCAL_bloco) == ECFSW_TAM_NVMEM);
// The gap between two offsets is the room a field has: descritivo runs from 336 to 546, 210 bytes,
// or five line entries of 42. Widening a field moves the ones after it, and blocks already saved
// would then be read at the wrong places.
static_assert(offsetof(SWLOCAL_bloco, descritivo) == 336);
static_assert(offsetof(SWLOCAL_bloco, documento_antigo) == 546);
static_assert(offsetof(SWLOCAL_bloco, consumidor_cpf) == 547);
static_assert(offsetof(SWLOCAL_bloco, consumidor_nome) == 568);
static_assert(offsetof(SWLOCAL_bloco, consumidor_endereco) == 599);
static_assert(offsetof(SWLOCAL_bloco, linhas) == 675);
static_assert(offsetof(SWLOCAL_bloco, ultima_forma_pagamento) == 963);
static_assert(offsetof(SWLOCAL_bloco, indice_cnf) == 967);

namespace sweda {

// While this is above zero, sw_firmware answers from ECFIF_versao_firmware and does not call
// ECFIF_pega_configuracao, so a firmware test made in that state cannot start another
// configuration request.
int sw_lendo_configuracao = 0;

namespace {

constexpr const char* kArquivoCoo = "SWECOOIN.TXT";
constexpr int kComandoTexto = 8, kComandoIdentidade = 57;
constexpr int kLarguraIdentidade = 114;
constexpr int kPosModelo = 74;
int32_t g_colunas_linha = 40;
char g_sem_unidade[4] = "";

// The key's decimal value into the setting when the whole value is a number
// its type holds; otherwise the setting stays as it was (its leading digits,
// or the low 8 bits of a one-byte setting, would set another). True when
// the key matched, whatever its value.
template <typename T>
bool opcao_numero(const char* resto, const char* chave, T* destino) {
  // The comparison gives back the text after the key, which is the value still to be converted, or
  // null when the key is another one.
  const char* v = ARGOPT_compara(resto, chave, ARGOPT_MAIUSCULAS);
  if (v == nullptr) return false;
  // With a one-byte destination, "300" does not fit and nothing is stored. The function still
  // returns true, so the caller stops trying further keys.
  if (const auto n = yv::number_as<T>(v)) *destino = *n;
  return true;
}

// The rest of an option after "ECFSW_": the keys in their order, the first match acting.
void trata_opcao(const char* resto) {
  // The only key without a value, so it must match the whole rest of the option and not just its
  // beginning.
  if (ARGOPT_compara(resto, "ACERTA_RELOGIO", ARGOPT_MAIUSCULAS | ARGOPT_EXATO) != nullptr) {
    SWLOCAL_acerta_relogio = 1;
    return;
  }
  int32_t soma = 0;
  // The chain stops at the first key that matches. FLAGS= cannot swallow FLAGS2= because the
  // equals sign is part of the key compared.
  if (opcao_numero(resto, "ESPERA=", &ECFSW_deve_esperar) || opcao_numero(resto, "FLAGS=", &ECFSW_v114_flags) ||
      opcao_numero(resto, "FLAGS2=", &ECFSW_flags))
    return;
  // Adds bits to the flags already set instead of replacing them: flags of 4 with FLAGS2|=3 become
  // 7. When the value is not a number, soma is still 0 and the flags do not change.
  if (opcao_numero(resto, "FLAGS2|=", &soma)) {
    ECFSW_flags |= soma;
    return;
  }
  if (opcao_numero(resto, "MAXPERDA=", &ECFSW_maxperda_descr) || opcao_numero(resto, "MINDESCR=", &ECFSW_tammin_descr) ||
      opcao_numero(resto, "MODO_VB=", &SWLOCAL_modo_vb))
    return;
  // The result is dropped because this is the last key: an option that matches none ends here with
  // no setting changed.
  opcao_numero(resto, "MULTIPLIC=", &SWLOCAL_forca_multiplicacao);
}

// Reads the letter from ECFIF_cfg without loading it. The callers test sw_eh first, and the short
// circuit keeps this from running when that test fails.
bool modelo_i_a_l() {
  char m = sw_letra_modelo();
  return m >= 'I' && m <= 'L';
}

// ---- the driver's routines for the frame ----

int le_coo(char* coo, std::size_t tamanho) {
  // Settled once, before the page is requested, because it picks both the page key and the
  // positions of the number in the reply.
  const bool v115 = sw_eh(ECFSW_FIRMWARE_1_15);
  int r = sw_pagina(27, v115 ? 'H' : '1');
  if (r != 0) return r;
  // Both ends are included: 71 to 76 gives six digits and 12 to 15 gives four, the widths that
  // maior_coo assumes.
  std::string t = v115 ? sw_trecho(71, 76) : sw_trecho(12, 15);
  yv::copy_text(coo, tamanho, t.c_str());
  return 0;
}

// The COO has six digits on firmware 1.15 and four before.
uint32_t maior_coo() { return sw_eh(ECFSW_FIRMWARE_1_15) ? 999999u : 9999u; }

int le_configuracao_e_garante_coo(unsigned char* cfg) {
  int r = ECFIF_le_configuracao(cfg);
  // Runs only after a successful read, and its outcome does not alter the result, which stays that
  // of the configuration read.
  if (r == 0) ECFSWAUX_garante_coo_inicial();
  return r;
}

// The forced setting is the mode plus one, so that 0 can mean "not forced": MULTIPLIC=3 returns
// mode 2. Any other value lets the printer decide, and -1 is returned when firmware 1.15 is not
// confirmed.
int modo_multiplicacao() {
  switch (SWLOCAL_forca_multiplicacao) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: break;
  }
  if (sw_eh(ECFSW_FIRMWARE_1_15)) return modelo_i_a_l() ? 2 : 0;
  return -1;
}

int id_aplicacao(const char* texto) {
  loga(kLogEntrada, "id_aplicacao(%s). ", texto != nullptr ? texto : "(null)");
  // Support is tested before the argument, so a null text on an unsupported printer gives
  // ECFSW_NAO_SUPORTADO and not the argument error.
  if (!sw_eh(ECFSW_FIRMWARE_1_15) || !modelo_i_a_l()) return ECFSW_NAO_SUPORTADO;
  if (texto == nullptr) return ECFSW_ERRO_ARGUMENTO;
  char argumento[kLarguraIdentidade + 1];
  std::size_t n = yv::copy_text(argumento, sizeof argumento, texto);
  // The command gets a field of fixed width: a text of 20 characters is followed by 94 blanks to
  // make 114, and a longer one is cut.
  std::memset(argumento + n, ' ', kLarguraIdentidade - n);
  argumento[kLarguraIdentidade] = '\0';
  return ECFSW_exec_argum(kComandoIdentidade, argumento);
}

int tem_doc_autent() {
  constexpr int kStatus = 23;
  // The length is tested before byte 2 is read, because the buffer keeps bytes of earlier, longer
  // answers beyond the end of the current one. A failed command or a short answer counts as no.
  return ECFSW_exec(kStatus) == 0 && ECFIF_tam_retorno > 2 && ECFIF_retornado[2] == '0' ? 1 : 0;
}

bool g_imprimindo = false;

int dispara_impressao_linhas() {
  // A print that reopens a report from inside must not print the lines twice.
  if (g_imprimindo) return 0;
  // Clears the flag on each way out, an exception included. Left set, it would make later calls
  // return 0 without printing anything.
  struct Libera {
    ~Libera() { g_imprimindo = false; }
  } libera;
  g_imprimindo = true;
  char texto[sizeof SWLOCAL_d.linhas];
  std::size_t n = 0;
  // Stops at the first zero byte or one short of the array's size, which leaves room for the
  // terminator even when the saved lines have none.
  for (; n + 1 < sizeof texto && SWLOCAL_d.linhas[n] != '\0'; ++n)
    texto[n] = static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(SWLOCAL_d.linhas[n])));
  texto[n] = '\0';
  int r = ECFSW_exec_argum(kComandoTexto, texto);
  // The printer took the lines, or will never take them: they go either way.
  if (r == 0 || r == 1 || r == 14 || r == 24) {
    // One zero byte is enough to empty the buffer, since the copy loop above stops at the first
    // one.
    SWLOCAL_d.linhas[0] = '\0';
    ecfaux::ecfaux_marca_alterado();
    r = 0;
  }
  return r;
}

int le_coo_inicial(char* buffer) {
  // Checked before the flag, because the branch that skips the file writes to the buffer too.
  if (buffer == nullptr) return ECFSW_ERRO_ARGUMENTO;
  // With this flag the file is not opened, and the caller gets "0" as a successful reading.
  if ((ECFSW_flags & ECFSW_FLAG_SEM_COO_INICIAL) != 0) {
    std::strcpy(buffer, "0");
    return 0;
  }
  int r = ECFSWAUX_le_de_arquivo(kArquivoCoo, buffer, sw_eh(ECFSW_FIRMWARE_1_15) ? 6 : 4);
  if (r != 0)
    loga(kLogResultado, "le(%s)=%d.", kArquivoCoo, r);
  else
    loga(kLogResultado, "le(%s):\"%s\".", kArquivoCoo, buffer);
  return r;
}

int pode_abrir() {
  ECFSWAUX_garante_coo_inicial();
  // The firmware first: reading it may take commands of its own.
  const bool v02 = sw_eh(ECFSW_FIRMWARE_0_2), v03 = sw_eh(ECFSW_FIRMWARE_0_3);
  int r = ECFSW_exec(28);
  if (r != 0) return r;
  // On firmware 0.2 a successful command is all that is asked; the closed-day letter is not looked
  // for.
  if (v02) return 0;
  // The letter's position depends on the firmware: 123 on 0.3 and 121 on the others. A reply too
  // short to reach it is taken as a day not closed.
  const int p = v03 ? 123 : 121;
  return ECFIF_tam_retorno > p && ECFIF_retornado[p] == 'S' ? ECFSW_DIA_ENCERRADO : 0;
}

// Accepts both letter cases, so 'b' gives 11. A character that is no hexadecimal digit counts as 0
// and raises no error.
int valor_hexa(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// The pair i and i + 1 must lie inside the buffer. The limit is the buffer's size, not the
// answer's, so the caller has to compare with ECFIF_tam_retorno when the length matters.
bool no_retornado(int i) { return i >= 0 && i + 1 < ECFSW_TAM_RETORNADO; }

}  // namespace

bool sw_firmware(uint16_t* codigo) {
  if (sw_lendo_configuracao > 0) {
    *codigo = static_cast<uint16_t>(ECFIF_versao_firmware);
    // Zero stands for a version not known yet. The output has already been written by then, so
    // callers must look at the result before using it.
    return ECFIF_versao_firmware != 0;
  }
  if (ECFIF_pega_configuracao() != 0) return false;
  // The code is the first two bytes of ECFIF_cfg, taken in the machine's own byte order, so a
  // field placed before it would break the firmware tests.
  std::memcpy(codigo, &ECFIF_cfg, sizeof *codigo);
  return true;
}

// False means either another firmware or one that could not be read, so a negated test does not
// prove that the version differs.
bool sw_eh(uint16_t codigo) {
  uint16_t c = 0;
  return sw_firmware(&c) && c == codigo;
}

bool sw_antigo() {
  uint16_t c = 0;
  return sw_firmware(&c) && (c == ECFSW_FIRMWARE_0_2 || c == ECFSW_FIRMWARE_0_3);
}

// Needs ECFIF_cfg filled beforehand, for instance by a successful sw_firmware outside a
// configuration read; it neither loads nor checks anything itself.
char sw_letra_modelo() { return reinterpret_cast<const char*>(&ECFIF_cfg)[kPosModelo]; }

}  // namespace sweda

using namespace sweda;

int ECFIF_tratou_argumento(const char* opcao) {
  return yv::guard(0, [&] {
    const char* resto = ARGOPT_compara(opcao, "ECFSW_", ARGOPT_MAIUSCULAS);
    if (resto == nullptr) return FPSHARED_tratou_argumento(opcao);
    trata_opcao(resto);
    // An ECFSW_ option counts as handled even when its key is unknown or its value is refused;
    // only options without that prefix go on to the shared handler.
    return 1;
  });
}

ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void) { return &ECFIF_nvmem; }

const char* ECFIF_versao_da_biblioteca(void) { return ECFIF_texto_id_versao; }

int ECFSW_eh_versao_0_2(void) { return yv::guard(0, [] { return sw_eh(ECFSW_FIRMWARE_0_2) ? 1 : 0; }); }
int ECFSW_eh_versao_0_3(void) { return yv::guard(0, [] { return sw_eh(ECFSW_FIRMWARE_0_3) ? 1 : 0; }); }
int ECFSW_eh_versao_1_A(void) { return yv::guard(0, [] { return sw_eh(ECFSW_FIRMWARE_1_A) ? 1 : 0; }); }
int ECFSW_eh_versao_1_10(void) { return yv::guard(0, [] { return sw_eh(ECFSW_FIRMWARE_1_10) ? 1 : 0; }); }
int ECFSW_eh_versao_1_14(void) { return yv::guard(0, [] { return sw_eh(ECFSW_FIRMWARE_1_14) ? 1 : 0; }); }
int ECFSW_eh_versao_1_15(void) { return yv::guard(0, [] { return sw_eh(ECFSW_FIRMWARE_1_15) ? 1 : 0; }); }

// Compares the codes as numbers. An unreadable firmware gives 0, the same answer as an older one.
int ECFSW_versao_a_partir_de(int n) {
  return yv::guard(0, [&] {
    uint16_t c = 0;
    return sw_firmware(&c) && c >= n ? 1 : 0;
  });
}

// The inverse of the test above, so a firmware that cannot be read is reported as 1 here.
int ECFSW_versao_1_0(void) { return ECFSW_versao_a_partir_de(ECFSW_FIRMWARE_1_10) != 0 ? 0 : 1; }

int ECFIF_maximo_de_itens(void) {
  return yv::guard(0, [] {
    int r = 0;
    // The limit is 0 for firmware other than 1.15, and also when the firmware cannot be read.
    if (sw_eh(ECFSW_FIRMWARE_1_15)) r = modelo_i_a_l() ? 999 : 500;
    loga(kLogEntrada, "maximo_de_itens()=%d.", r);
    return r;
  });
}

int ECFIF_pode_arredondar(void) {
  return yv::guard(0, [] { return ECFSW_versao_1_0() != 0 && ECFSW_versao_real != 0x102 ? 1 : 0; });
}

int ECFIF_suporta_id_consumidor(void) {
  loga(kLogEntrada, "suporta_id_consumidor()");
  return 1;
}

void ECFSWAUX_guarda_linha(void* tabela, int quantas, int k, const char* texto) {
  yv::guard_void([&] { ecfaux::ecfaux_guarda_linha(static_cast<unsigned char*>(tabela), quantas, k, texto); });
}

void ECFSWAUX_limpa_linhas(void* tabela, int quantas) {
  yv::guard_void([&] { ecfaux::ecfaux_limpa_linhas(static_cast<unsigned char*>(tabela), quantas); });
}

int ECFSWAUX_dispara_impressao_linhas(void) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), dispara_impressao_linhas);
}

int ECFSW_le_coo_inicial(char* buffer) {
  return yv::guard(static_cast<int>(ECFSW_ERRO_LEITURA), [&] { return le_coo_inicial(buffer); });
}

int ECFSWAUX_pode_abrir(void) { return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), pode_abrir); }

unsigned char ECFSW_le_bcd2(int i) {
  if (!no_retornado(i)) return 0;
  // Works on digits in text form: for '4' and '7' it computes 0x340 + 7 = 0x347, and the mask
  // leaves 0x47. The high part of the first character is shifted out of the byte.
  return static_cast<unsigned char>((16 * ECFIF_retornado[i] + (ECFIF_retornado[i + 1] & 0x0F)) & 0xFF);
}

int ECFSW_le_hexa2(int i) {
  if (!no_retornado(i)) return 0;
  // The characters "1A" give 16 * 1 + 10 = 26.
  return 16 * valor_hexa(ECFIF_retornado[i]) + valor_hexa(ECFIF_retornado[i + 1]);
}

// The size n includes the terminator: with n = 5, "ABCDEFG" becomes "ABCD", and with n = 1 the
// result is an empty string.
void ECFSWAUX_copia_string(char* destino, const char* texto, int n) {
  if (destino == nullptr || n < 1) return;
  yv::copy_text(destino, static_cast<std::size_t>(n), texto);
  destino[n - 1] = '\0';
}

int ECFSW_linha_em_ordem(const char*, int) { return 1; }

// Returns the caller's own pointer, not a copy, so there is nothing to release.
char* ECFSW_linha_ajustada(char* linha, int) { return linha; }

// The driver as the older frame sees it. The frame's block fields the Sweda
// block has no room for (saved item and payment arguments, the day state)
// are never used by this driver; they point at the document kind byte with
// no width.
const quadro_serial::Valores& quadro_serial::valores() {
#define POS(campo) static_cast<uint16_t>(offsetof(SWLOCAL_bloco, campo))
// The width leaves out the terminator. The asserted offsets put consumidor_cpf between 547 and
// 568, so its text can hold at most 20 characters.
#define TEXTO(campo) \
  ecfaux::Texto { POS(campo), static_cast<uint16_t>(sizeof(SWLOCAL_bloco::campo) - 1) }
  constexpr ecfaux::Texto kSem{POS(documento_antigo), 0};
  // Built on the first call and kept for the rest of the program. It holds addresses of the
  // driver's variables, so the frame sees a setting changed by a later option without rebuilding
  // the table.
  static const Valores v = {
      .arquivo_coo_inicial = kArquivoCoo,
      .bloco =
          {
              .dados = reinterpret_cast<unsigned char*>(&SWLOCAL_d),
              .tamanho = sizeof SWLOCAL_d,
              .linhas_publicit = POS(publicit),
              .linhas_descritivo = POS(descritivo),
              .n_pagamentos = POS(documento_antigo),
              .pagamentos = POS(documento_antigo),
              .tam_pagamentos = 0,
              .args_item = {kSem, kSem, kSem, kSem, kSem, kSem},
              .args_pagamento = {POS(indice_cnf), kSem, kSem, kSem},
              .cliente_cpf_cnpj = TEXTO(consumidor_cpf),
              .cliente_nome = TEXTO(consumidor_nome),
              .cliente_endereco = TEXTO(consumidor_endereco),
              .rep_posicao = POS(indice_cnf),
              .rep_tipo_relatorio = POS(indice_cnf),
              .rep_indice_cnf = POS(indice_cnf),
              .rep_valor = kSem,
              .doc_aberto = POS(documento_antigo),
              .estado_dia = POS(documento_antigo),
          },
      .tam_linha = sizeof(SWLOCAL_linha),
      .max_descricao_longa = 0,
      .largura_unidade = 0,
      // Line-table entries hold 40 characters whatever the printer's columns.
      .colunas_ecf = &g_colunas_linha,
      .unidade_do_item = g_sem_unidade,
      .log_configuracao_inicio = kLogEntrada,
      .log_configuracao_fim = kLogEntrada,
      .log_consumidor = kLogResultado,
      .cfg_falha = {'(', 6, 1, '-'},
      .limite_texto = 200,
      .limite_linha_cheia = 80,
      .tentativas_sensores = 1,
      .rz_adiavel = false,
      .retornado = ECFIF_retornado,
      .tam_retorno = &ECFIF_tam_retorno,
      .porta_configurada = &sw_serial_configurada,
      .multiplic_forcado = nullptr,
      .papeis =
          {
              .le_coo = le_coo,
              .le_configuracao = le_configuracao_e_garante_coo,
              .modo_multiplicacao = modo_multiplicacao,
              .le_sensores = dia_le_sensores,
              .verao = dia_verao,
              .leitura_x = ECFIF_leitura_x,
              // The frame's ECFIF_rz_sem_esperar: deferred on 1.15 in reduction mode 1.
              .reducao_z = dia_rz_sem_esperar,
              .le_relogio = ECFIF_le_relogio,
              .canc_item = venda_canc_item,
              .mf_le_por_data = memorias_mf_le_por_data,
              .mf_em_disco_por_data = memorias_mf_por_data,
              .mf_em_disco_por_reducao = memorias_mf_por_reducao,
              .mfd_em_disco_por_coo = memorias_mfd_por_coo,
              .mfd_em_disco_por_data = memorias_mfd_por_data,
              .id_aplicacao = id_aplicacao,
              .pode_reduzir = dia_pode_reduzir,
              .espera_terminar_reducao = dia_espera_terminar_reducao,
              .tem_doc_autent = tem_doc_autent,
              .maior_coo = maior_coo,
              .mf_estat = memorias_mf_estat,
          },
      .multiplic_forcado8 = &SWLOCAL_forca_multiplicacao,
  };
#undef TEXTO
#undef POS
  return v;
}

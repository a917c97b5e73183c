// The one process-wide copy of the fiscal-printer settings, hooks and common options.
#include "fpshared.h"

#include <cstddef>
#include <cstdlib>

#include "argopt.h"
#include "yv_number.hpp"

// Holds plain globals with their start values and gives each setting and hook an accessor that
// returns its address, so a write through the pointer and a direct use of the name reach the same
// storage. Hooks start null and are tested at the moment of each call, so installing or clearing
// one takes effect from the next call on. A notice without its hook answers 0, an envelope stage
// does nothing, and a scheduler step goes to ECFIF_escalador instead. The option parser writes
// straight into the line and reduction settings.
static_assert(sizeof(ECFIF_configuracao) == 100);
// The record is packed, so resizing one field shifts every field after it: a third byte in
// max_itens would move max_cnf from 17 to 18. The size check alone would miss two changes that
// cancel out, hence the check of single offsets.
static_assert(offsetof(ECFIF_configuracao, firmware_maior) == 2);
static_assert(offsetof(ECFIF_configuracao, colunas) == 5);
static_assert(offsetof(ECFIF_configuracao, separador) == 8);
static_assert(offsetof(ECFIF_configuracao, flags12) == 12);
static_assert(offsetof(ECFIF_configuracao, max_itens) == 13);
static_assert(offsetof(ECFIF_configuracao, max_cnf) == 17);
static_assert(offsetof(ECFIF_configuracao, capacidades) == 19);
static_assert(offsetof(ECFIF_configuracao, tem_cmc7) == 24);
static_assert(offsetof(ECFIF_configuracao, flags25) == 25);
static_assert(offsetof(ECFIF_configuracao, fabricacao) == 26);
static_assert(offsetof(ECFIF_configuracao, cro) == 30);
static_assert(offsetof(ECFIF_configuracao, crz) == 32);
static_assert(offsetof(ECFIF_configuracao, contribuintes) == 34);
static_assert(offsetof(ECFIF_configuracao, dias_mf) == 38);
static_assert(offsetof(ECFIF_configuracao, total_reducoes) == 42);
static_assert(offsetof(ECFIF_configuracao, numero_ecf) == 44);
static_assert(offsetof(ECFIF_configuracao, estado) == 46);
static_assert(offsetof(ECFIF_configuracao, data_movimento) == 47);
static_assert(offsetof(ECFIF_configuracao, coo) == 50);
static_assert(offsetof(ECFIF_configuracao, marca) == 53);
static_assert(offsetof(ECFIF_configuracao, modelo_texto) == 74);
static_assert(offsetof(ECFIF_configuracao, extra_lido) == 95);
static_assert(offsetof(ECFIF_configuracao, bloqueia_desconto_iss) == 96);
static_assert(offsetof(ECFIF_configuracao, bytes97a99) == 97);
// Not packed, unlike the record: 8 + 2 + 1 + 1 bytes make 12, and the pointer's alignment pads
// them to 16. A target with 4-byte pointers fails here.
static_assert(sizeof(ECFIF_nvmem_desc) == 16);
static_assert(offsetof(ECFIF_nvmem_desc, bloco) == 0);
static_assert(offsetof(ECFIF_nvmem_desc, tamanho) == 8);
static_assert(offsetof(ECFIF_nvmem_desc, id) == 10);
static_assert(offsetof(ECFIF_nvmem_desc, flags) == 11);

int32_t ECFIF_porta_serial = 1;
// A speed code as veloc_para_codigo yields it, not a baud rate.
int32_t ECFIF_veloc_serial = 7;
int32_t ECFIF_paridade = 0;
int32_t ECFIF_modo_reducao = 0;
int32_t ECFIF_inicio_dia_com_lx = 0;
uint8_t ECFIF_usando_8_bits = 0;
uint8_t ECFIF_sem_converter_brascii = 0;
uint8_t ECFIF_modo_driver = 0;
uint8_t ECFIF_usando_driver = 0;
uint8_t ECFIF_datalida[8] = {};
int32_t ECFIF_versao_firmware = 0;
uint8_t ECFIF_conta_falha[136] = {};
int32_t ECFCHQ_largura = 1696;
int32_t ECFCHQ_altura = 713;
uint8_t ECFCHQ_ano_com_4 = 0;
// Zeroed at load, so firmware_maior is 0 and the record counts as not yet read.
ECFIF_configuracao ECFIF_cfg = {};
// Fifteen characters and the terminating zero fill the array exactly; a longer version text needs
// a new size here and in the header.
const char FPSHARED_texto_id_versao[16] = "FPSHARED 1.11.9";

ECFIF_pfunc_aviso_t ECFIF_pfunc_aviso = nullptr;
ECFIF_pfunc_envelope_t ECFIF_pfunc_envelope = nullptr;
ECFIF_pfunc_assina_paf_t ECFIF_pfunc_assina_paf = nullptr;
FPSHARED_pfunc_escalador_t FPSHARED_pfunc_escalador = nullptr;

// Code page 850 from 0x80 on: the base letter of each accented letter, '-' for
// the soft hyphen, '"' for the diaeresis, a blank for every symbol.
const unsigned char ECFIF_tab_brascii[128] = {
    // 0x80
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
    // 0x90
    'E', ' ', ' ', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'o', ' ', 'O', ' ', ' ',
    // 0xA0
    'a', 'i', 'o', 'u', 'n', 'N', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    // 0xB0
    ' ', ' ', ' ', ' ', ' ', 'A', 'A', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    // 0xC0
    ' ', ' ', ' ', ' ', ' ', ' ', 'a', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    // 0xD0
    ' ', ' ', 'E', 'E', 'E', 'i', 'I', 'I', 'I', ' ', ' ', ' ', ' ', ' ', 'I', ' ',
    // 0xE0
    'O', ' ', 'O', 'O', 'o', 'O', ' ', ' ', ' ', 'U', 'U', 'U', 'y', 'Y', ' ', ' ',
    // 0xF0
    '-', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '"', ' ', ' ', ' ', ' ', ' ', ' ',
};

namespace {

// The hook's cell, kept from one stage to the next.
uint64_t g_envelope_contexto = 0;

// The cell is not cleared between commands, so whatever the hook left there is what it finds at
// the next stage 0.
void envelope(int estagio) {
  if (ECFIF_pfunc_envelope != nullptr) ECFIF_pfunc_envelope(estagio, &g_envelope_contexto);
}

constexpr unsigned kMaiusculas = 1;  // lower-case letters of the option compare as upper case
// 3 is kMaiusculas plus a second bit for the end of the option, so "ECF_PARID=PARX" names no
// parity.
constexpr unsigned kInteiro = 3;     // the same, and the option must end with the key

// Only exact speeds have a code: 19200 gives 8, while 14400 or 0 gives -1.
int veloc_para_codigo(long bauds) {
  switch (bauds) {
    case 9600: return 7;
    case 19200: return 8;
    case 38400: return 9;
    case 57600: return 10;
    case 115200: return 11;
    case 230400: return 12;
    default: return -1;
  }
}

}  // namespace

uint8_t* ECFIF_aponta_datalida(void) { return ECFIF_datalida; }
int32_t* ECFIF_aponta_versao_firmware(void) { return &ECFIF_versao_firmware; }
int32_t* ECFIF_aponta_porta_serial(void) { return &ECFIF_porta_serial; }
int32_t* ECFIF_aponta_veloc_serial(void) { return &ECFIF_veloc_serial; }
int32_t* ECFIF_aponta_paridade(void) { return &ECFIF_paridade; }
int32_t* ECFIF_aponta_modo_reducao(void) { return &ECFIF_modo_reducao; }
int32_t* ECFIF_aponta_inicio_dia_com_lx(void) { return &ECFIF_inicio_dia_com_lx; }
uint8_t* ECFIF_aponta_usando_8_bits(void) { return &ECFIF_usando_8_bits; }
uint8_t* ECFIF_aponta_sem_converter_brascii(void) { return &ECFIF_sem_converter_brascii; }
// The index is the byte minus 0x80: 0x87 reads entry 7, 'c'. Bytes below 0x80 have no entry.
const unsigned char* ECFIF_aponta_tab_brascii(void) { return ECFIF_tab_brascii; }
uint8_t* ECFIF_aponta_modo_driver(void) { return &ECFIF_modo_driver; }
uint8_t* ECFIF_aponta_usando_driver(void) { return &ECFIF_usando_driver; }
// Points at the first of 136 bytes; the length does not travel with the pointer.
uint8_t* ECFIF_aponta_conta_falha(void) { return ECFIF_conta_falha; }
ECFIF_configuracao* ECFIF_aponta_cfg(void) { return &ECFIF_cfg; }
int32_t* ECFCHQ_aponta_largura(void) { return &ECFCHQ_largura; }
int32_t* ECFCHQ_aponta_altura(void) { return &ECFCHQ_altura; }
uint8_t* ECFCHQ_aponta_ano_com_4(void) { return &ECFCHQ_ano_com_4; }
// The address of the hook variable itself: storing a function through it installs the hook,
// storing null removes it.
ECFIF_pfunc_aviso_t* ECFIF_aponta_pfunc_aviso(void) { return &ECFIF_pfunc_aviso; }
ECFIF_pfunc_envelope_t* ECFIF_aponta_pfunc_envelope(void) { return &ECFIF_pfunc_envelope; }
ECFIF_pfunc_assina_paf_t* ECFIF_aponta_pfunc_assina_paf(void) { return &ECFIF_pfunc_assina_paf; }
FPSHARED_pfunc_escalador_t* FPSHARED_aponta_pfunc_escalador(void) { return &FPSHARED_pfunc_escalador; }

// An answer of 0 can come from the hook or from its absence; the caller cannot tell which.
int ECFIF_avisa_txt_motivo(int motivo, const char* texto) {
  if (ECFIF_pfunc_aviso == nullptr) return 0;
  return ECFIF_pfunc_aviso(motivo, texto);
}

int ECFIF_avisa_motivo(int motivo) { return ECFIF_avisa_txt_motivo(motivo, nullptr); }

void ECFIF_envelope_inicia(void) { envelope(0); }
void ECFIF_envelope_termina(void) { envelope(1); }
void ECFIF_envelope_libera_e_retoma(void) { envelope(2); }

void FPSHARED_escalador(void) {
  // An installed hook takes the whole step: the driver's own ECFIF_escalador does not run as well.
  if (FPSHARED_pfunc_escalador != nullptr) {
    FPSHARED_pfunc_escalador();
    return;
  }
  // Called through the dynamic linker, so a driver's own step replaces the
  // empty fallback of this library.
  ECFIF_escalador();
}

// An answer of 1 means the key was recognised, not that a setting changed: "ECF_VELOC=14400" is
// consumed and leaves the speed as it was.
int FPSHARED_tratou_argumento(const char* opcao) {
  if (opcao == nullptr) return 0;
  if (const char* v = ARGOPT_compara(opcao, "ECF_PARID=", kMaiusculas)) {
    // An unknown parity word matches none of the three and keeps the current setting.
    if (ARGOPT_compara(v, "SEM", kInteiro)) ECFIF_paridade = 0;
    else if (ARGOPT_compara(v, "PAR", kInteiro)) ECFIF_paridade = 2;
    else if (ARGOPT_compara(v, "IMPAR", kInteiro)) ECFIF_paridade = 1;
    return 1;
  }
  if (const char* v = ARGOPT_compara(opcao, "ECF_VELOC=", kMaiusculas)) {
    // "19200x" or a value past long is no speed: the setting stays.
    const int codigo = veloc_para_codigo(yv::number_as<long>(v).value_or(0));
    // Text that is no number becomes 0, which has no code either, so this one test drops both bad
    // numbers and unlisted speeds.
    if (codigo > 0) ECFIF_veloc_serial = codigo;
    return 1;
  }
  // No range is checked beyond int32, so whoever reads the mode must cope with values it does not
  // know.
  if (const char* v = ARGOPT_compara(opcao, "ECF_MODO_REDUCAO=", kMaiusculas)) {
    // A value past int32 would wrap into another mode: only a number stays.
    if (const auto modo = yv::number_as<int32_t>(v)) ECFIF_modo_reducao = *modo;
    return 1;
  }
  // The option can only switch the setting on. "ECF_INICIO_DIA_COM_LX=1" does not end with the
  // key, so it is not consumed.
  if (ARGOPT_compara(opcao, "ECF_INICIO_DIA_COM_LX", kInteiro)) {
    ECFIF_inicio_dia_com_lx = 1;
    return 1;
  }
  // Nothing was changed on this path, so the caller may offer the option to another parser.
  return 0;
}

const char* FPSHARED_versao_da_biblioteca(void) { return FPSHARED_texto_id_versao; }

// The Epson information queries: identification and capabilities
// (ECFIF_versao), fabrication data, the configuration record, the document
// state, the payment-form, non-fiscal and tax-rate tables, and the readers
// of the printer's records they are built from.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "alloc.h"
#include "epson1_interno.hpp"
#include "fpshared.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace epson1 {
namespace {

// Results of the readings below. kFalhaIdentificacao covers a failed record read and a field
// without digits alike, so a caller of versao cannot tell the two apart.
constexpr int kFalhaIdentificacao = 39;
constexpr int kModeloDesconhecido = 29;
constexpr int kForaDaTabela = 19;
constexpr int kSemMemoria = 42;
constexpr int kRepeteFabricacao = 22;
// A three-digit column field can read up to 999, which would not fit the single byte versao stores
// it in, so larger values are cut to this.
constexpr int kMaxColunas = 50;
// The first two answers are embedded in the configuration record: versao's 24 bytes at 2 to 25 and
// le_fabricacao's 18 at 26 to 43. Growing either one overlaps what le_configuracao writes from
// byte 44 on.
constexpr int kTamVersao = 24, kTamFabricacao = 18, kTamCfg = 100;
constexpr int kMaxFormas = 20;

// Sizes of the records.
constexpr int kTam0402 = 129, kTam0507 = 277, kTam0907 = 74, kTam080A = 67, kTam090A = 26, kTam0542 = 19;

// The printers of this protocol, by the model name of 0x0402 in all 20 characters.
struct Modelo {
  const char* nome;
  int codigo;
};
// The codes, not the positions, are what the rest of the driver compares (epson_mfd_em_arq tests
// 7, 8 and 9), so entries may be reordered but not renumbered.
constexpr Modelo kModelos[] = {
    {"TM-T81 FBII", 1}, {"TM-T88 FBII", 6},    {"TM-T88 FB", 2},     {"TM-U675 FB", 3},   {"TM-H6000 FB", 4},
    {"TM-H6000 FBII", 5}, {"TM-H6000 FBIII", 7}, {"TM-T81 FBIII", 8}, {"TM-T88 FBIII", 9},
};

// The ECF number of the last fabrication read, for ECFIF_le_configuracao.
int g_ecf_digito = 0;
// The last two of the three ECF digits, packed; the first one stays in g_ecf_digito. "012" is kept
// as 0 and 0x12.
unsigned char g_ecf_bcd = 0;
bool g_ecf_lido = false;

// FPEPSON1_versao_sup_120: 0 unknown, 1 no, 2 yes.
int g_sup_120 = 0;

// A character that is no digit counts as 0 in its place, so "1A3" gives 103; valor_inteiro
// therefore checks the field first. Up to nine digits fit an int, and the fields read here have at
// most six.
int valor(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : 0);
  return v;
}

// Two digit characters in one byte, "47" giving 0x47. Nothing is checked here, so the caller must
// know that both are digits.
unsigned char bcd2(const char* p) {
  return static_cast<unsigned char>(((p[0] & 0x0F) << 4) | (p[1] & 0x0F));
}

// n characters of a record that must all be digits: packed by their low
// bits, or counted as 0, a letter or a blank would be another number.
bool so_digitos(const char* p, int n) {
  return std::string_view(p, static_cast<std::size_t>(n)).find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of n digit characters; nothing when one is not a digit.
std::optional<int> valor_inteiro(const char* p, int n) {
  if (!so_digitos(p, n)) return std::nullopt;
  return valor(p, n);
}

// n digit characters (n even) packed two to a byte.
void para_bcd(unsigned char* dst, const char* digitos, int n) {
  // "0512" becomes the bytes 0x05 0x12. An odd n would read one character past the field.
  for (int i = 0; i < n; i += 2) dst[i / 2] = bcd2(digitos + i);
}

// The same, false when one is not a digit.
bool para_bcd_inteiro(unsigned char* dst, const char* digitos, int n) {
  // The check comes before the packing, so dst is untouched when the answer is false.
  if (!so_digitos(digitos, n)) return false;
  para_bcd(dst, digitos, n);
  return true;
}

// Anything but 'S' means no, including the zero bytes epson_le_registro puts after a short answer.
bool eh_s(char c) { return c == 'S'; }

// Builds the 24-byte identification from records 0x0402 and 0x090A. With a version already
// recorded it answers 0 at once and builds nothing, so a caller that needs the bytes must clear
// ECFIF_versao_firmware first, as le_configuracao does.
int versao() {
  loga(kLogDetalhe, "versao()");
  if (ECFIF_versao_firmware != 0) return 0;
  loga(kLogErro, "%s; %s.", ECFIF_texto_id_versao, FPSHARED_versao_da_biblioteca());
  char id[kTam0402];
  if (epson_le_registro(id, kTam0402, 0x0402, 0) != 0) return kFalhaIdentificacao;
  // The version code packs digits: a version text without them is no version.
  if (!so_digitos(id + 107, 2) || !so_digitos(id + 113, 2)) return kFalhaIdentificacao;
  // One BCD pair per byte: "01" at 107 and "04" at 113 give 0x0104.
  const int firmware = (bcd2(id + 107) << 8) | bcd2(id + 113);
  char nome[21];
  std::memcpy(nome, id + 60, 20);
  nome[20] = '\0';
  loga(kLogErro, "modelo=[%s].", nome);
  int modelo = 0;
  for (const Modelo& m : kModelos) {
    char padrao[21];
    // Blank padding to 20 characters makes the comparison cover the whole name; without it "TM-T88
    // FB" would also match "TM-T88 FBII".
    std::snprintf(padrao, sizeof padrao, "%-20s", m.nome);
    if (std::memcmp(padrao, nome, 20) == 0) modelo = m.codigo;
  }
  if (modelo == 0) {
    // The version stays recorded: a later call answers 0 until the
    // configuration is read again.
    ECFIF_versao_firmware = firmware;
    return kModeloDesconhecido;
  }
  char cap[kTam090A];
  if (epson_le_registro(cap, kTam090A, 0x090A, 0) != 0) return kFalhaIdentificacao;
  // Nothing is kept before every number of both records is read: a
  // recorded version makes the next call answer 0 without an answer.
  const auto colunas_lidas = valor_inteiro(cap + 23, 3), f1 = valor_inteiro(cap, 3),
             f11 = valor_inteiro(cap + 16, 3);
  if (!colunas_lidas || !f1 || !f11) return kFalhaIdentificacao;
  int colunas = *colunas_lidas;
  // The cut comes before the division for v[13], so that byte is reckoned with the reduced column
  // count.
  if (colunas > kMaxColunas) colunas = kMaxColunas;
  ECFIF_versao_firmware = firmware;
  FPEPSON1_modelo_ecf = modelo;
  FPEPSON1_colunas_ecf = colunas;

  // Bytes not assigned below (4, 9 and 23) stay 0.
  unsigned char v[kTamVersao] = {};
  v[0] = static_cast<unsigned char>(firmware >> 8);
  v[1] = static_cast<unsigned char>(firmware & 0xFF);
  v[2] = '[';
  v[3] = static_cast<unsigned char>(colunas);
  v[5] = 1;
  v[6] = '-';
  v[7] = 3;
  const bool folha_solta = eh_s(cap[7]);
  // Three yes/no characters become bits 0x02, 0x01 and 0x08: "SNS" at cap[7] gives 0x0A.
  v[8] = static_cast<unsigned char>((folha_solta ? 0x02 : 0) | (eh_s(cap[8]) ? 0x01 : 0) | (eh_s(cap[9]) ? 0x08 : 0));
  // Three digits can exceed one byte, so the number goes high byte first: 300 is stored as 1 and
  // 0x2C.
  v[10] = 1;
  v[11] = static_cast<unsigned char>(*f1 >> 8);
  v[12] = static_cast<unsigned char>(*f1 & 0xFF);
  // A printer reporting 0 columns would otherwise cause a division by zero. With 400 and 40
  // columns the byte is 10.
  v[13] = static_cast<unsigned char>(colunas > 0 ? *f11 / colunas : 0);
  v[14] = 2;
  v[15] = 20;
  v[16] = 20;
  v[17] = 1;
  v[18] = folha_solta ? 1 : 0;
  v[19] = folha_solta ? 'F' : 0;
  v[20] = 8;
  v[21] = 10;
  v[22] = eh_s(cap[22]) ? 1 : 0;
  // The answer is assembled in v and copied after the last command, because a command's own reply
  // also lands in ECFIF_retornado.
  std::memcpy(ECFIF_retornado, v, sizeof v);
  ECFIF_tam_retorno = kTamVersao;
  return 0;
}

// Wraps the failing returns of le_fabricacao so that epson_o_que_repetir is set on each of them.
// The reading clears it on entry, so it stays 0 after a success.
int falha_fabricacao(int r) {
  epson_o_que_repetir = kRepeteFabricacao;
  return r;
}

// Joins fields of four records (0x0507, 0x080A, 0x0907, 0x0402) into 18 bytes. Each record is
// copied to its own buffer because the next command's reply replaces ECFIF_buffer_protocolo.
int le_fabricacao() {
  loga(kLogDetalhe, "le_fabricacao()...");
  epson_o_que_repetir = 0;
  char* area = nullptr;
  if (YALLOC_alocou(reinterpret_cast<void**>(&area), kTam0507) == 0) return falha_fabricacao(kSemMemoria);
  int r = epson_le_registro(area, kTam0507, 0x0507, 0);
  std::optional<int> substituicoes;
  // The ECF number is kept as soon as its three digits are good, even if a later field fails;
  // le_configuracao uses it only after the whole reading succeeds.
  if (r == 0 && so_digitos(area + 260, 3)) {
    g_ecf_digito = area[260] - '0';
    g_ecf_bcd = bcd2(area + 261);
    g_ecf_lido = true;
    substituicoes = valor_inteiro(area + 275, 2);
  }
  // Freed before the results are examined, so none of the returns below has to release it.
  YALLOC_libera(reinterpret_cast<void**>(&area));
  if (r != 0) return falha_fabricacao(r);
  // Empty both when the ECF number and when the two digits at 275 are not numeric.
  if (!substituicoes) return falha_fabricacao(ECFIF_RESPOSTA_CURTA);
  char datas[kTam080A], contadores[kTam0907], id[kTam0402];
  if ((r = epson_le_registro(datas, kTam080A, 0x080A, 0)) != 0 ||
      (r = epson_le_registro(contadores, kTam0907, 0x0907, 0)) != 0 ||
      (r = epson_le_registro(id, kTam0402, 0x0402, 0)) != 0)
    return falha_fabricacao(r);
  // Every field whole, and the counts within their four BCD digits: a count
  // below 0 or past 9999 is no count the answer can hold (it went as 0, or
  // as its last four digits).
  unsigned char f[kTamFabricacao] = {};
  // The last sum shows the bound: 000120 and 1680 give 1800, stored as 0x18 0x00, while 009000 and
  // 1680 give 10680, which four BCD digits cannot hold, and the reading fails. Likewise "03" at
  // 275 gives 20 - 3 = 17, stored as 0x00 0x17.
  const auto crz = valor_inteiro(contadores + 6, 6), z_livres = valor_inteiro(datas + 48, 4);
  if (!crz || !z_livres || !para_bcd_inteiro(f, id + 12, 8) || !para_bcd_inteiro(f + 4, contadores + 14, 4) ||
      !para_bcd_inteiro(f + 6, contadores + 8, 4) || !quadro_serial::ecfaux_para_bcd4(f + 8, 20 - *substituicoes) ||
      !para_bcd_inteiro(f + 12, datas + 48, 4) || !quadro_serial::ecfaux_para_bcd4(f + 16, *crz + *z_livres))
    return falha_fabricacao(ECFIF_RESPOSTA_CURTA);
  f[11] = ' ';
  // Bytes 14 and 15 repeat the sum held in 16 and 17, so these copies must follow the conversions
  // above.
  f[14] = f[16];
  f[15] = f[17];
  std::memcpy(ECFIF_retornado, f, sizeof f);
  ECFIF_tam_retorno = kTamFabricacao;
  loga(kLogDetalhe, "le_fabricacao():CGC=v%02x%02x,t%02x%02x CRZ_t=%02x%02x CRO=%02x%02x CRZ=%02x%02x FAB=%02x%02x%02x%02x.",
       f[8], f[9], f[10], f[11], f[16], f[17], f[4], f[5], f[6], f[7], f[0], f[1], f[2], f[3]);
  return 0;
}

// Fills the 100-byte record from the two public readings, three printer records and the document
// state. Both readings answer in ECFIF_retornado, so the first answer must be copied out before
// the second is asked for.
int le_configuracao(unsigned char* destino) {
  loga(kLogDetalhe, "le_configuracao()...");
  if (destino == nullptr) return FPEPSON1_ERRO_CAMPOS;
  // Built apart and copied whole: a failed read leaves the caller's record.
  unsigned char cfg[kTamCfg] = {};
  // Forces a real identification: with a version still recorded, ECFIF_versao would return 0 and
  // leave old bytes in ECFIF_retornado to be copied.
  ECFIF_versao_firmware = 0;
  int r = ECFIF_versao();
  if (r != 0) return r;
  std::memcpy(cfg + 2, ECFIF_retornado, kTamVersao);
  // Bytes 2 and 3 hold the version high byte first, while bytes 0 and 1 take the same number in
  // the machine's own order. On a little-endian machine 0x0104 is 04 01 at the start and 01 04
  // after it.
  const uint16_t codigo = static_cast<uint16_t>(cfg[2] * 256 + cfg[3]);
  std::memcpy(cfg, &codigo, sizeof codigo);
  g_ecf_lido = false;
  if ((r = ECFIF_le_fabricacao()) != 0) return r;
  std::memcpy(cfg + 26, ECFIF_retornado, kTamFabricacao);
  cfg[44] = static_cast<unsigned char>(g_ecf_digito);
  cfg[45] = g_ecf_bcd;
  char id[kTam0402], datas[kTam080A], contadores[kTam0907];
  if ((r = epson_le_registro(id, kTam0402, 0x0402, 0)) != 0) return r;
  // The texts fill bytes 53 to 72 and 74 to 93. Bytes 73 and 94 are never written and keep their
  // initial 0, which ends the strings for the log line below.
  std::memcpy(cfg + 53, id + 40, 20);
  std::memcpy(cfg + 74, id + 60, 20);
  if ((r = epson_le_registro(datas, kTam080A, 0x080A, 0)) != 0) return r;
  if (!epson_data_bcd(cfg + 47, datas)) return ECFIF_RESPOSTA_CURTA;
  if ((r = epson_le_registro(contadores, kTam0907, 0x0907, 0)) != 0) return r;
  if (!para_bcd_inteiro(cfg + 50, contadores, 6)) return ECFIF_RESPOSTA_CURTA;
  unsigned char estado = 0;
  // With a valid pointer this repeats until the printer answers, so the whole configuration
  // reading can wait here for as long as the printer is silent.
  FPEPSON1_le_estado_do_ecf(&estado);
  cfg[46] = estado;
  loga(kLogDetalhe, "le_configuracao():v%02x %s %s %02x%02x %02x%02x%02x COO=%02x%02x%02x e%u.", cfg[2],
       reinterpret_cast<char*>(cfg + 53), reinterpret_cast<char*>(cfg + 74), cfg[44], cfg[45], cfg[47], cfg[48],
       cfg[49], cfg[50], cfg[51], cfg[52], cfg[46]);
  std::memcpy(destino, cfg, kTamCfg);
  return 0;
}

// ---- the document state ----

void muda_dia(int dia) {
  // Returning early on an equal value keeps repeated status readings from marking the block as
  // altered.
  if (bloco.dia_aberto == dia) return;
  bloco.dia_aberto = static_cast<uint8_t>(dia);
  ecfaux_marca_alterado();
}

// Turns the printer's status into a state code and brings the stored day and document marks into
// line with it. On a failed status command neither *estado nor the marks change.
int le_estado(unsigned char* estado) {
  loga(kLogResultado, "le_estado_do_ecf()...");
  int r = epson_le_status();
  if (r == 0) {
    // Copied out at once, because epson_le_cupom below sends another command and its reply
    // replaces this buffer. Bit 0x80 is the open day and the low four bits select the document
    // state.
    const unsigned char fiscal = ECFIF_buffer_protocolo[3];
    int codigo;
    if ((fiscal & 0x80) != 0) muda_dia(ecfaux::kDiaAberto);
    // A clear bit alone does not close a day the block still records as open; the low bits are
    // decoded instead. Status 0x00 gives 1 when the block has no open day and 2 when it has one;
    // 0x82 marks the day open and gives 5.
    if ((fiscal & 0x80) == 0 && bloco.dia_aberto != ecfaux::kDiaAberto) {
      muda_dia(ecfaux::kDiaFechado);
      codigo = 1;
    } else {
      switch (fiscal & 0x0F) {
        case 0: codigo = 2; break;
        case 1: {
          unsigned char cupom[kTamCupom];
          // A phase that is no number leaves the record as unreadable as a failed read.
          std::optional<int> lida;
          if (epson_le_cupom(cupom) == 0) lida = valor_inteiro(reinterpret_cast<char*>(cupom) + 50, 2);
          const int fase = lida.value_or(-1);
          // Phase "03" or "04" gives 6 and "05" gives 8. Any other phase, or the -1 of an
          // unreadable one, gives 3.
          codigo = (fase == 3 || fase == 4) ? 6 : fase == 5 ? 8 : 3;
          break;
        }
        case 2:
        case 3: codigo = 5; break;
        case 4: codigo = 9; break;
        case 8: codigo = 4; break;
        default:
          // An unlisted state is answered like 0 and also clears the recorded document, marking
          // the block only when something was recorded.
          codigo = 2;
          if (bloco.doc_aberto != ecfaux::kSemDocumento) {
            bloco.doc_aberto = ecfaux::kSemDocumento;
            ecfaux_marca_alterado();
          }
          break;
      }
    }
    *estado = static_cast<unsigned char>(codigo);
  }
  loga(kLogResultado, "le_estado_do_ecf()=%d.", r);
  return r;
}

int le_estado_do_ecf(unsigned char* estado) {
  // The null check must come before the loop: le_estado writes through the pointer, and an error
  // from it would only be retried.
  if (estado == nullptr) return FPEPSON1_ERRO_CAMPOS;
  loga(kLogEntrada, "Estado(%u;%u)...", bloco.doc_aberto, bloco.dia_aberto);
  // The POS has nothing to do without the state: wait for the printer,
  // keeping its screen alive meanwhile.
  while (le_estado(estado) != 0) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Lendo estado ECF");
    ecfaux_retardo(5);
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  loga(kLogEntrada, "Estado(%u;%u)=%u.", bloco.doc_aberto, bloco.dia_aberto, *estado);
  return 0;
}

// ---- tables ----

// The count of payment forms (extension 0) or non-fiscal operations (1).
int conta_itens(int extensao, int* n) {
  // The two count digits are bytes 6 and 7 of the reply, hence the minimum of 8 bytes: "07" gives
  // 7. On failure *n is not written.
  int r = FPEPSON1_exec_argum(0x0901, extensao);
  if (r != 0) return r;
  const auto lido = ECFIF_tam_resposta_ecf >= 8 ? valor_inteiro(reinterpret_cast<char*>(ECFIF_buffer_protocolo) + 6, 2)
                                                : std::nullopt;
  if (!lido) return ECFIF_RESPOSTA_CURTA;
  *n = *lido;
  return 0;
}

// Item indice (0-based) of a table into nome: its 15-character name at byte
// 6 of the reply. The log prefix names the entry.
int le_item(const char* entrada, int indice, int comando, int extensao, const void* saida, char* nome) {
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "%s(%d):", entrada, indice);
  // saida is the final caller's buffer and is only tested here; the name goes to nome, which must
  // hold 16 bytes.
  if (saida == nullptr) return FPEPSON1_ERRO_CAMPOS;
  if (indice < 0 || indice >= kMaxFormas) return kForaDaTabela;
  int n = 0;
  int r = conta_itens(extensao, &n);
  // The count is asked from the printer for every item, so an index past the registered entries is
  // refused without sending the item command.
  if (r == 0 && indice >= n) r = kForaDaTabela;
  if (r == 0) {
    // The command is opened, given its field and only then sent. The printer counts from 1, so
    // index 0 travels as 1.
    if (epson_inicia_comando(static_cast<unsigned>(comando), static_cast<unsigned>(extensao)) != 0 ||
        epson_campo_2digitos(indice + 1) != 0)
      r = FPEPSON1_ERRO_CAMPOS;
    else
      r = FPEPSON1_exec(comando);
  }
  if (r == 0 && ECFIF_tam_resposta_ecf < 6 + 15) r = ECFIF_RESPOSTA_CURTA;
  if (r != 0) {
    loga(kLogErro, "%s r=%d.", prefixo, r);
    return r;
  }
  std::memcpy(nome, ECFIF_buffer_protocolo + 6, 15);
  nome[15] = '\0';
  return 0;
}

// nome must hold 17 bytes: up to 15 characters, one blank and the terminator.
int le_forma_de_pagamento(int indice, char* nome) {
  char texto[16];
  int r = le_item("le_fpg", indice, 0x050D, 0, nome, texto);
  if (r != 0) return r;
  // A name starting with a blank gets a dot there, so " CARTAO" becomes ".CARTAO".
  if (texto[0] == ' ') texto[0] = '.';
  std::snprintf(nome, 17, "%s ", texto);
  loga(kLogErro, "le_fpg(%d): [%s]", indice, nome);
  return 0;
}

// saida must hold 18 bytes: the type 2, the 15 name characters, a blank and the terminator. It is
// written only after the item was read.
int le_cnf(int indice, unsigned char* saida) {
  char texto[16];
  int r = le_item("le_cnf", indice, 0x0902, 1, saida, texto);
  if (r != 0) return r;
  saida[0] = 2;
  std::memcpy(saida + 1, texto, 15);
  saida[16] = ' ';
  saida[17] = '\0';
  loga(kLogErro, "le_cnf(%d): [%s]", indice, reinterpret_cast<char*>(saida + 1));
  return 0;
}

// An entry answered without asking the printer: its type byte and the code text, at most two
// characters.
struct Fixa {
  unsigned char tipo;
  const char* codigo;
};
constexpr Fixa kFixas[] = {{4, "F"}, {5, "I"}, {6, "N"}, {24, "FS"}, {25, "IS"}, {26, "NS"}};
// Indexes 0 to 17 come from the printer's table and 18 to 23 from kFixas, whose six entries must
// match the difference between these two limits.
constexpr int kPrimeiraFixa = 18, kTotalTributos = 24, kTipoVazio = 'c', kTipoIcms = 0, kTipoIss = 20;

// The answer is 10 bytes: the type, the code as text from byte 1 and the rate as text from byte 4.
// A record starting "T11800" gives type 0, "T1" and "18.00"; the zeros of e end both texts.
int le_tributacao(int indice, unsigned char* entrada) {
  char prefixo[24];
  std::snprintf(prefixo, sizeof prefixo, "le_trib(%d):", indice);
  if (entrada == nullptr) return FPEPSON1_ERRO_CAMPOS;
  if (indice < 0 || indice >= kTotalTributos) return kForaDaTabela;
  unsigned char e[10] = {};
  if (indice >= kPrimeiraFixa) {
    const Fixa& f = kFixas[indice - kPrimeiraFixa];
    e[0] = f.tipo;
    std::memcpy(e + 1, f.codigo, std::strlen(f.codigo));
    std::memcpy(e + 4, "00.00", 5);
  } else {
    char registro[kTam0542];
    int r = epson_le_registro(registro, kTam0542, 0x0542, indice);
    // -1 means the reply ended before this entry. It is an empty slot and not an error, so a
    // caller can walk all the indexes.
    if (r == -1) {
      e[0] = kTipoVazio;
    } else if (r != 0) {
      loga(kLogErro, "%s r=%d.", prefixo, r);
      return r;
    } else if (!so_digitos(registro + 2, 4)) {
      // A rate with a letter or a blank is no rate the table holds.
      loga(kLogErro, "%s r=%d.", prefixo, ECFIF_RESPOSTA_CURTA);
      return ECFIF_RESPOSTA_CURTA;
    } else {
      std::memcpy(e + 1, registro, 2);
      std::memcpy(e + 4, registro + 2, 2);
      e[6] = '.';
      std::memcpy(e + 7, registro + 4, 2);
      if (std::memcmp(registro + 2, "0000", 4) == 0)
        e[0] = kTipoVazio;
      else
        e[0] = (registro[0] == 'T' || registro[0] == 't') ? kTipoIcms : kTipoIss;
    }
  }
  std::memcpy(entrada, e, sizeof e);
  loga(kLogErro, "%s%d %s %s%%.", prefixo, e[0], reinterpret_cast<char*>(e + 1), reinterpret_cast<char*>(e + 4));
  return 0;
}

// Answers 1 from version 1.03 on and 0 below: "01.02" stores 1 and "01.03" stores 2, less one on
// return. A failed reading also answers 0 but stores nothing, so the next call asks again.
int versao_sup_120() {
  if (g_sup_120 == 0) {
    char id[kTam0402];
    if (epson_le_registro(id, kTam0402, 0x0402, 0) != 0) return 0;
    if (!so_digitos(id + 107, 2) || !so_digitos(id + 110, 2)) return 0;
    const unsigned char maior = bcd2(id + 107), menor = bcd2(id + 110);
    g_sup_120 = (maior < 2 && menor < 3) ? 1 : 2;
    loga(kLogErro, "vers_sup_120=%d.", g_sup_120);
  }
  return g_sup_120 - 1;
}

}  // namespace

// Both pointers can be replaced or set to null; epson_mfd_em_arq answers ECFIF_NAO_SUPORTADO when
// the one it needs is null.
int (*epson_mfd_em_disco)(int, int (*)(int), const char*) = epson_mfd_por_tipo;
int (*epson_executa_leitor_mfd)(const char*, int, const char*, const char*) = epson_executa_leitor;

// Writes a range of the printer's memory to a file, by reading it here or through the outside
// reader, depending on model and version.
int epson_mfd_em_arq(const char* caminho, const char* faixa, int tipo) {
  const int m = FPEPSON1_modelo_ecf;
  // The models are tested first, so 7, 8 and 9 go to the outside reader without a version query to
  // the printer.
  if (m != 7 && m != 8 && m != 9 && FPEPSON1_versao_sup_120() == 0) {
    if (epson_mfd_em_disco == nullptr) return ECFIF_NAO_SUPORTADO;
    return quadro_serial::ecfaux_le_para_arquivo(
        caminho, [&] { return epson_mfd_em_disco(tipo, quadro_serial::ecfaux_grava_caracter_leitura, faixa); });
  }
  // The halves go into the outside reader's command line: digits only.
  constexpr std::size_t kDigitos = 12;
  if (std::strlen(faixa) != kDigitos || std::strspn(faixa, "0123456789") != kDigitos) return FPEPSON1_ERRO_CAMPOS;
  if (epson_executa_leitor_mfd == nullptr) return ECFIF_NAO_SUPORTADO;
  // The twelve digits are two COO numbers of six: "000010000025" is passed as "000010" and
  // "000025".
  if (tipo == quadro_serial::kMfdPorCoo) {
    const std::string primeiro(faixa, 6), ultimo(faixa + 6, 6);
    return epson_executa_leitor_mfd(caminho, 2, primeiro.c_str(), ultimo.c_str());
  }
  // Otherwise they are two dates DDMMYY, widened to DDMMYYYY with the century fixed at 20:
  // "010524" becomes "01052024".
  auto data = [](const char* ddmmaa) { return std::string(ddmmaa, 4) + "20" + std::string(ddmmaa + 4, 2); };
  return epson_executa_leitor_mfd(caminho, 0, data(faixa).c_str(), data(faixa + 6).c_str());
}

// "05112024" gives 0x05 0x11 0x24. The century digits must be digits but are not kept, and dst is
// written only for a valid date.
bool epson_data_bcd(unsigned char dst[3], const char* ddmmaaaa) {
  if (!so_digitos(ddmmaaaa, 8)) return false;
  const unsigned char d[3] = {bcd2(ddmmaaaa), bcd2(ddmmaaaa + 2), bcd2(ddmmaaaa + 6)};
  if (!rotinas::data_bcd_valida(d)) return false;
  std::memcpy(dst, d, sizeof d);
  return true;
}

// Copies record number registro, counted from 0, out of a reply whose data starts at byte 6. With
// size 19, record 2 starts at 44; a 50-byte reply gives 6 bytes and 13 zeros, still with result 0,
// so callers must check their fields. A record starting past the end gives -1. dst must hold
// tamanho bytes.
int epson_le_registro(void* dst, int tamanho, int comando, int registro) {
  int r = FPEPSON1_exec_argum(comando, 0);
  if (r != 0) return r;
  const int inicio = registro * tamanho + 6;
  if (inicio >= ECFIF_tam_resposta_ecf) return -1;
  const int n = ECFIF_tam_resposta_ecf - inicio < tamanho ? ECFIF_tam_resposta_ecf - inicio : tamanho;
  std::memcpy(dst, ECFIF_buffer_protocolo + inicio, static_cast<std::size_t>(n));
  std::memset(static_cast<unsigned char*>(dst) + n, 0, static_cast<std::size_t>(tamanho - n));
  return 0;
}

// At least one try is made even when tentativas is 0 or negative; after the last one its error is
// returned.
int epson_repete_comando(int comando, int extensao, int tentativas) {
  int r = 0;
  for (int i = 0; i < (tentativas > 1 ? tentativas : 1); ++i)
    if ((r = FPEPSON1_exec_argum(comando, extensao)) == 0) return 0;
  return r;
}

int epson_le_status() { return FPEPSON1_exec_argum(0x0001, 0); }

// dst must hold kTamCupom bytes, since a short reply is filled with zeros up to that size.
int epson_le_cupom(unsigned char* dst) { return epson_le_registro(dst, kTamCupom, 0x0A0A, 0); }

// The first six characters of the counters, copied without a digit check. tamanho must be at least
// 7 for the whole number; a smaller one shortens it.
int epson_le_coo(char* coo, std::size_t tamanho) {
  char contadores[kTam0907];
  int r = epson_le_registro(contadores, kTam0907, 0x0907, 0);
  if (r != 0) return r;
  std::snprintf(coo, tamanho, "%.6s", contadores);
  return 0;
}

// A configured option of 1 to 3 wins and gives 0 to 2 without asking the printer. Otherwise only
// models 7 to 9 are asked, and a failed or empty answer counts as 0.
int epson_le_modo_multiplicacao() {
  if (opcoes.multiplic >= 1 && opcoes.multiplic <= 3) return static_cast<int>(opcoes.multiplic - 1);
  if (FPEPSON1_modelo_ecf < 7 || FPEPSON1_modelo_ecf > 9) return 0;
  if (FPEPSON1_exec_argum(0x0586, 0) != 0 || ECFIF_tam_resposta_ecf <= 6) return 0;
  return ECFIF_buffer_protocolo[6] == 'S' ? 2 : 0;
}

}  // namespace epson1

using namespace epson1;

namespace {

constexpr int kFalhaInterna = FPEPSON1_SEM_MEMORIA;

}  // namespace

// The readings that answer in ECFIF_retornado leave it as it was when they fail.
template <typename F>
int no_retornado(F&& leitura) {
  quadro_serial::RetornadoGuardado guardado(ECFIF_retornado, sizeof ECFIF_retornado, &ECFIF_tam_retorno);
  return guardado.feito(leitura());
}

int ECFIF_versao(void) { return yv::guard(kFalhaInterna, [] { return no_retornado(versao); }); }

int ECFIF_apenas_versao(void) {
  loga(kLogDetalhe, "apenas_versao()");
  return ECFIF_versao();
}

int ECFIF_le_fabricacao(void) { return yv::guard(kFalhaInterna, [] { return no_retornado(le_fabricacao); }); }

// The answer goes to cfg, so ECFIF_retornado is not put back as a whole here; it serves as the
// work area of the two inner readings.
int ECFIF_le_configuracao(unsigned char* cfg) { return yv::guard(kFalhaInterna, [&] { return le_configuracao(cfg); }); }

int FPEPSON1_le_estado_do_ecf(unsigned char* estado) {
  return yv::guard(kFalhaInterna, [&] { return le_estado_do_ecf(estado); });
}

// Waits in the same way as the function it calls: with a valid pointer it returns only once the
// printer has answered.
int ECFIF_le_estado_do_ecf(unsigned char* estado) { return FPEPSON1_le_estado_do_ecf(estado); }

int ECFIF_le_forma_de_pagamento(int indice, char* nome) {
  return yv::guard(kFalhaInterna, [&] { return le_forma_de_pagamento(indice, nome); });
}

int ECFIF_le_cnf(int indice, unsigned char* saida) {
  return yv::guard(kFalhaInterna, [&] { return le_cnf(indice, saida); });
}

int ECFIF_le_tributacao(int indice, unsigned char* entrada) {
  return yv::guard(kFalhaInterna, [&] { return le_tributacao(indice, entrada); });
}

// The fallback is 0 and not an error code, because callers read this result as yes or no.
int FPEPSON1_versao_sup_120(void) { return yv::guard(0, versao_sup_120); }

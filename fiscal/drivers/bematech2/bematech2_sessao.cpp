// The Bematech driver's own start-up and checks: the options, the opening of
// the fiscal day, the version answer, the periodic check, the application
// identification, the paper check, the COO read and the last item sold.
#include <cstring>
#include <string_view>

#include "argopt.h"
#include "bematech2.hpp"
#include "quadro2_leitores.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace bematech2 {

// tratou_argumento fills these from the ECFBEMATECH_ options. In this driver's start-up code, abre
// reads emite_relat_tipo_60_mestre and the periodic check reads papel.
Opcoes opcoes;
// While this is nonzero, id_aplicacao answers 0 without calling the printer. It is set after a
// success and also on a family that has no such command.
int32_t ecflocal_id_programado = 0;

namespace {

using quadro2::chama_fornecedor;
using quadro2::kLogBruto;
using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::kLogSaida;
using quadro2::loga;
using quadro2::termina;

constexpr int kRepeteAbre = 1, kRepeteAbreComRelat = 2, kRepeteVersao = 33;
// Shared by verifica and the paper check that verifica calls, so the two loops multiply: a paper
// failure that persists is read 3 x 3 = 9 times before verifica gives up.
constexpr int kTentativas = 3;

// Status bits of the paper check.
constexpr short kSemPapel = 0x80, kPoucoPapel = 0x40, kEmErro = 0x10;
// Extended errors of the paper sensor that an MFD model reports for a
// paper state the check itself reads.
constexpr int kErroSensorA = 7, kErroSensorB = 8;

// Both copies of the identification, here and in ecflocal_programa_id_aplicativo, use this size,
// so the second cannot shorten what the first kept.
constexpr std::size_t kTamIdAplicacao = 84;
char g_id_aplicacao[kTamIdAplicacao + 1];

constexpr int kTamVersao = quadro2::VersaoGuardada::kTamanho;
// Once filled by monta_versao it spares versao any further reading of the model and firmware.
quadro2::VersaoGuardada g_versao;

struct Chave {
  const char* nome;
  int32_t* valor;
};

// Strips the prefix and matches the rest: ECFBEMATECH_PAPEL=1 is looked up as PAPEL=1. Without the
// prefix the option goes to the shared parser, whose answer is returned. With it the answer is 1,
// even when no name in the tables matches.
int tratou_argumento(const char* opcao) {
  const char* resto = ARGOPT_compara(opcao, "ECFBEMATECH_", ARGOPT_MAIUSCULAS);
  if (resto == nullptr) return FPSHARED_tratou_argumento(opcao);
  const Chave flags[] = {
      {"ACERTA_RELOGIO", &opcoes.acerta_relogio},
      {"ATIVA_TRANSMISSAO_SEFAZ", &opcoes.ativa_transmissao_sefaz},
      {"DESATIVA_CORTE_EM_DOCUMENTO", &opcoes.desativa_corte_em_documento},
      {"EMITE_RELAT_TIPO_60_MESTRE", &opcoes.emite_relat_tipo_60_mestre},
      {"GAVETA_FECHADA", &opcoes.gaveta_fechada},
  };
  // A flag can be turned on here but not off: a match stores 1, and no option writes 0 back.
  for (const Chave& c : flags) {
    if (ARGOPT_compara(resto, c.nome, ARGOPT_MAIUSCULAS | ARGOPT_EXATO) != nullptr) {
      *c.valor = 1;
      return 1;
    }
  }
  const Chave inteiros[] = {
      {"MAXIMO_DE_ITENS=", &opcoes.maximo_de_itens}, {"MULTIPLIC=", &opcoes.multiplic},
      {"PAPEL=", &opcoes.papel},                     {"TIPO_BARSCAN=", &opcoes.tipo_barscan},
      {"ALTURA_BARSCAN=", &opcoes.altura_barscan},   {"LARGURA_BARSCAN=", &opcoes.largura_barscan},
  };
  for (const Chave& c : inteiros)
    if (ARGOPT_pegou_int(c.valor, resto, c.nome, ARGOPT_MAIUSCULAS) != 0) return 1;
  // The result is not looked at because the answer is 1 either way.
  ARGOPT_pegou_string(opcoes.chave_paf, sizeof opcoes.chave_paf, resto, "CHAVE_PAF=", ARGOPT_MAIUSCULAS);
  return 1;
}

// Opens the session first, since the family tests below depend on it, then runs whatever the
// options ask for at the start of the day. A failure at any step leaves the document state
// unchanged.
int abre() {
  loga(kLogEntrada, "abre()...");
  quadro2::ecfaux_codigo_repete = 0;
  quadro2::ecfaux_garante_coo_inicial();
  int r = ecflocal_garante_sessao();
  if (r == 0) {
    // The older and CV0909 models get at most an X reading. On the others
    // emite_relat_tipo_60_mestre takes precedence: the day is opened with no value and no payment
    // name, and the X reading is skipped even if it was asked for too.
    if (familia_antiga() || familia_cv0909()) {
      if (ECFIF_inicio_dia_com_lx != 0) r = leitura_x();
    } else if (opcoes.emite_relat_tipo_60_mestre != 0) {
      r = ecflocal_abertura_do_dia(0, nullptr);
    } else if (ECFIF_inicio_dia_com_lx != 0) {
      r = leitura_x();
    }
  }
  if (r == 0) quadro2::define_documento(quadro2::kSemDocumento, quadro2::kDiaAberto);
  return termina("abre", r, kRepeteAbre);
}

int abre_com_relat() {
  loga(kLogEntrada, "abre_com_relat()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = abre();
  if (r == 0) {
    // The day is already open at this point, so a report that fails to open is logged and the
    // answer stays 0.
    int relatorio = abre_relatorio();
    if (relatorio != 0) loga(kLogSaida, "abre_com_relat()=%d, tratado como OK.", relatorio);
  }
  return termina("abre_com_relat", r, kRepeteAbreComRelat);
}

// One pass of the check, ending at the first step that gives an answer: paper, day-closed flag,
// movement date against the printer's clock, then the pending reduction. The cheap answers come
// before the question that needs both dates.
int verifica_uma_vez() {
  int r = ecflocal_verifica_sensor_papel(opcoes.papel);
  if (r != 0) return r;
  short flags = 0;
  r = le_flags_fiscais(&flags);
  if (r != 0) return r;
  if ((flags & kFlagDiaFechado) != 0) return FPBEMATECH2_DIA_FECHADO;
  char movimento[kTamResposta] = {};
  r = chama_fornecedor<int(char*)>(kDataMovimento, [&](auto f) { return f(movimento); });
  loga(kLogFornecedor, "Bematech_FI_DataMovimento(%s)=%d.", movimento, r);
  if (r != 0) return r;
  // Six zeros are the printer's answer for no movement date. They must be caught before the date
  // test below, which would otherwise judge them as a date.
  if (std::strcmp(movimento, "000000") == 0) return 0;
  // Two dates that are no days would tell a due reduction, or none, by
  // their characters alone.
  unsigned char bcd[3];
  if (!quadro2::data_para_bcd(bcd, movimento)) return ECFIF_RESPOSTA_CURTA;
  char data[kTamResposta] = {}, hora[kTamResposta] = {};
  r = chama_fornecedor<int(char*, char*)>(kDataHoraImpressora, [&](auto f) { return f(data, hora); });
  loga(kLogFornecedor, "Bematech_FI_DataHoraImpressora(%s,%s)=%d.", data, hora, r);
  if (r != 0) return r;
  // bcd serves to validate the two texts; the comparison that follows is made on the texts
  // themselves.
  if (!quadro2::data_para_bcd(bcd, data)) return ECFIF_RESPOSTA_CURTA;
  if (std::strcmp(data, movimento) == 0) return 0;
  // For the older models differing dates are enough: movement 010124 with clock 020124 is a
  // pending reduction. The other models are asked, and anything but 1 counts as nothing pending.
  if (familia_antiga()) return FPBEMATECH2_Z_PENDENTE;
  short pendente = 0;
  r = chama_fornecedor<int(short*)>(kVerificaZPendente, [&](auto f) { return f(&pendente); });
  loga(kLogFornecedor, "Bematech_FI_VerificaZPendente(%d)=%d.", pendente, r);
  if (r != 0) return r;
  return pendente == 1 ? FPBEMATECH2_Z_PENDENTE : 0;
}

// Repeats the pass up to three times, with no pause between. A pending reduction or a closed day
// is a state of the printer and not a failed reading, so it ends the loop like a success.
int verifica() {
  int r = 0;
  for (int passo = 1; passo <= kTentativas; ++passo) {
    loga(kLogEntrada, "verifica()...");
    r = verifica_uma_vez();
    loga(kLogSaida, "verifica()=%d.", r);
    if (r == 0 || r == FPBEMATECH2_Z_PENDENTE || r == FPBEMATECH2_DIA_FECHADO) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", passo, kTentativas, r);
  }
  return r;
}

int digito(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Builds the version record from the model bytes and ECFIF_versao_firmware, which versao must have
// set before calling. A firmware of 0x0310 gives the first two bytes 0x03 and 0x10.
void monta_versao(const unsigned char* modelo) {
  const unsigned char colunas = modelo[0], b1 = modelo[1], b2 = modelo[2], b3 = modelo[3], b4 = modelo[4];
  // This bit governs two bytes of the record: with it set they are 1 and the column count less one
  // (48 gives 47), without it both are 0.
  const bool estacao = (b4 & 0x02) != 0;
  const bool antiga = familia_antiga();
  const unsigned char v[kTamVersao] = {
      static_cast<unsigned char>(ECFIF_versao_firmware >> 8),
      static_cast<unsigned char>(ECFIF_versao_firmware),
      'Q',
      colunas,
      b2,
      1,
      '-',
      b1,
      b4,
      0,
      1,
      0,
      0,
      4,
      1,
      static_cast<unsigned char>(antiga ? '2' : 30),
      static_cast<unsigned char>(antiga ? '2' : 20),
      1,
      static_cast<unsigned char>(estacao ? 1 : 0),
      static_cast<unsigned char>(estacao ? colunas - 1 : 0),
      12,
      4,
      b3,
      0,
  };
  g_versao.guarda(v);
}

int versao() {
  if (g_versao.ja_lida()) return 0;
  loga(kLogEntrada, "versao()...");
  quadro2::ecfaux_codigo_repete = 0;
  int r = ecflocal_garante_sessao();
  unsigned char modelo[kBytesModelo] = {};
  if (r == 0) r = ecflocal_le_modelo(modelo, 1);
  if (r == 0) {
    // The family picks both the library function and the expected length of its answer: 4 digits
    // on the older models, 6 on the others.
    const int slot = familia_antiga() ? kVersaoFirmware : familia_cv0909() ? kVersaoFirmwareCV0909 : kVersaoFirmwareMFD;
    char firmware[kTamResposta] = {};
    r = chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(firmware); });
    // A version of other characters or another length is no version: its
    // letters would be read as zeros of another firmware.
    const std::size_t largura = familia_antiga() ? 4 : 6;
    if (r == 0 && !quadro2::ecfaux_digitos_exatos(firmware, largura)) {
      loga(kLogFornecedor, "vfw[%s]?", firmware);
      r = FPBEMATECH2_SEM_IMPRESSORA;
    }
    if (r == 0) {
      // Four digits are packed one per nibble, so the value reads the same in hexadecimal. An
      // older model's 0310 becomes 0x0310; of six digits the middle pair is dropped, and 010203
      // becomes 0x0103.
      const int i[4] = {0, 1, familia_antiga() ? 2 : 4, familia_antiga() ? 3 : 5};
      int v = 0;
      for (int k : i) v = (v << 4) | digito(firmware[k]);
      ECFIF_versao_firmware = v;
      loga(kLogFornecedor, "vfw=%x[%s].", v, firmware);
      monta_versao(modelo);
    }
  }
  return termina("versao", r, kRepeteVersao);
}

// The already-programmed test comes first, so after a success even a null text answers 0.
int id_aplicacao(const char* texto) {
  loga(kLogEntrada, "id_aplicacao(%s)...", quadro2::texto_log(texto));
  if (ecflocal_id_programado != 0) return termina("id_aplicacao", 0, 0);
  g_id_aplicacao[0] = '\0';
  if (texto == nullptr) return termina("id_aplicacao", ECFIF_ERRO_ARGUMENTO, 0);
  yv::copy_text(g_id_aplicacao, sizeof g_id_aplicacao, texto);
  int r = ecflocal_programa_id_aplicativo(g_id_aplicacao);
  if (r == ECFIF_NAO_SUPORTADO) {
    loga(kLogSaida, "id_aplicacao()=%d, tratado como OK.", r);
    r = 0;
  }
  // Any other failure leaves the flag clear, and the next call tries again.
  if (r == 0) ecflocal_id_programado = 1;
  return termina("id_aplicacao", r, 0);
}

}  // namespace

// Sends the opening value and the payment name to the library. An index outside 1 to 50 sends no
// name; a name that cannot be read ends the call before the day is opened.
int ecflocal_abertura_do_dia(int indice, const char* valor) {
  char texto_valor[32];
  char* c = texto_valor;
  quadro2::ecfaux_insere_valor(&c, valor, 14, 3);
  // Skips leading zeros by moving the pointer, so 0001500 is sent as 1500 and a text of zeros
  // alone as an empty one. v points into texto_valor.
  char* v = texto_valor;
  while (*v == '0') ++v;
  char forma[32];
  c = forma;
  if (indice >= 1 && indice <= 50) {
    char nome[kTamResposta] = {};
    // Callers count payments from 1, the reader from 0: index 1 reads entry 0.
    int r = le_forma_de_pagamento(indice - 1, nome);
    if (r != 0) return r;
    quadro2::ecfaux_insere_campo(&c, nome, quadro2::kCompleto, 16, 0);
  } else {
    quadro2::ecfaux_insere_campo(&c, nullptr, quadro2::kCompleto, 16, 0);
  }
  auxiliares::tira_brancos_do_final(forma);
  int r = chama_fornecedor<int(char*, char*)>(kAberturaDoDia, [&](auto f) { return f(v, forma); });
  loga(kLogFornecedor, "Bematech_FI_AberturaDoDia(%s,%s)=%d.", v, forma, r);
  return r;
}

int ecflocal_programa_id_aplicativo(const char* texto) {
  if (texto == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  int slot = -1;
  // Families not listed answer ECFIF_NAO_SUPORTADO, which id_aplicacao turns into a success.
  switch (ecflocal_familia) {
    case 7: case 9: case 13: case 15: slot = kProgramaIdAplicativoMFD; break;
    case 10: case 11: slot = kProgramaIdAplicativoCV0909; break;
    default: return ECFIF_NAO_SUPORTADO;
  }
  char id[kTamIdAplicacao + 1];
  // The library takes a writable char*, hence the local copy. An empty text is sent as a single
  // space.
  yv::copy_text(id, sizeof id, texto[0] != '\0' ? texto : " ");
  r = chama_fornecedor<int(char*)>(slot, [&](auto f) { return f(id); });
  loga(kLogFornecedor, "%s(%s)=%d.", nome_funcao(slot), id, r);
  return r;
}

// Reads the printer state once and judges it by modo: 0 tolerates low paper, any other value
// refuses it. The retries are in ecflocal_verifica_sensor_papel.
int ecflocal_le_estado_papel(int modo) {
  short ack = 0, st1 = 0, st2 = 0;
  int r = chama_fornecedor<int(short*, short*, short*)>(kVerificaEstadoImpressora,
                                                        [&](auto f) { return f(&ack, &st1, &st2); });
  loga(kLogFornecedor, "Bematech_FI_VerificaEstadoImpressora(0x%04X,0x%04X,0x%04X)=%d.",
       static_cast<unsigned short>(ack), static_cast<unsigned short>(st1), static_cast<unsigned short>(st2), r);
  if (r != 0) {
    // These two errors pass as paper present, returning before the low-paper notice is shown or
    // cleared.
    if (!familia_antiga() && (ecflocal_ultimo_erro_estendido == kErroSensorA || ecflocal_ultimo_erro_estendido == kErroSensorB)) {
      loga(kLogSaida, "verifica_sensor_papel()=%d, tratado como OK.", r);
      return 0;
    }
    return r;
  }
  // With st1 at 0x40, modo 0 shows the notice and goes on, while modo 1 answers
  // FPBEMATECH2_SEM_PAPEL. With modo 0 the notice is cleared as soon as a reading finds the bit
  // off.
  if (modo == 0) {
    if ((st1 & kPoucoPapel) != 0) ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "Pouco papel");
    else ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
    if ((st1 & kSemPapel) != 0) return FPBEMATECH2_SEM_PAPEL;
  } else if ((st1 & (kSemPapel | kPoucoPapel)) != 0) {
    return FPBEMATECH2_SEM_PAPEL;
  }
  // Tested after the paper bits, so 0x90, no paper and error together, is reported as no paper.
  if ((st1 & kEmErro) != 0) return FPBEMATECH2_EM_ERRO;
  return 0;
}

// Any nonzero answer is retried, lack of paper included, and the last one is returned.
int ecflocal_verifica_sensor_papel(int modo) {
  loga(kLogEntrada, "verifica_sensor_papel(%d)...", modo);
  int r = 0;
  for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
    r = ecflocal_le_estado_papel(modo);
    if (r == 0) break;
    loga(kLogEntrada, "executa_retentando[%d/%d]=%d.", tentativa, kTentativas, r);
  }
  loga(kLogSaida, "verifica_sensor_papel()=%d.", r);
  return r;
}

// Copies the printer's answer as it came, without checking that it is digits. On failure coo is
// not written, so the caller must have initialised it, as ecflocal_guarda_pagamento does.
int ecflocal_le_coo(char* coo, std::size_t tamanho) {
  // The family, and so the slot, is known once the session is open.
  int r = ecflocal_garante_sessao();
  if (r != 0) return r;
  char resposta[kTamResposta] = {};
  r = chama_fornecedor<int(char*)>(familia_cv0909() ? kNumeroCupomCV0909 : kNumeroCupom,
                                   [&](auto f) { return f(resposta); });
  if (r == 0) yv::copy_text(coo, tamanho, resposta);
  return r;
}

// Does not open the session itself. *numero is written just when the answer is 0; a null numero
// still makes the call and returns its result.
int ecflocal_ultimo_item_vendido(int* numero) {
  char resposta[kTamResposta] = {};
  int r = chama_fornecedor<int(char*)>(kUltimoItemVendido, [&](auto f) { return f(resposta); });
  loga(kLogBruto, "Bematech_FI_UltimoItemVendido(%s)=%d.", resposta, r);
  if (r != 0 || numero == nullptr) return r;
  // The number is the field's 4 characters: up to a letter among them, or
  // nothing at all, it would be another item's.
  const auto n = yv::decimal_value(std::string_view(resposta, strnlen(resposta, 4)));
  if (!n) return ECFIF_RESPOSTA_CURTA;
  *numero = static_cast<int>(*n);
  return 0;
}

}  // namespace bematech2

namespace {

// What an operation answers when it could not run at all (out of memory).
constexpr int kFalhaInterna = FPBEMATECH2_SEM_RESPOSTA;

}  // namespace

extern "C" {

// The fallback here is 0, unlike the operations below, so an option that could not be processed is
// not reported as handled.
int ECFIF_tratou_argumento(const char* opcao) { return yv::guard(0, [&] { return bematech2::tratou_argumento(opcao); }); }

int ECFIF_abre(void) { return yv::guard(kFalhaInterna, bematech2::abre); }

int ECFIF_abre_com_relat(void) { return yv::guard(kFalhaInterna, bematech2::abre_com_relat); }

int ECFIF_verifica(void) { return yv::guard(kFalhaInterna, bematech2::verifica); }

int ECFIF_versao(void) { return yv::guard(kFalhaInterna, bematech2::versao); }

int ECFIF_id_aplicacao(const char* texto) {
  return yv::guard(kFalhaInterna, [&] { return bematech2::id_aplicacao(texto); });
}

}  // extern "C"

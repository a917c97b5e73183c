// The frame's interface entries: the configuration record cache, the
// multiplication-mode log, consumer identification, the application
// identity, the entries that forward to the driver's own operations, those
// that answer a fixed value, and the frame's helpers under the names some
// drivers export them by. Also the description of the driver for the ecfaux
// helpers.
#include <cstdio>
#include <cstring>
#include <string>

#include "latin1.h"
#include "quadro_serial.hpp"
#include "rtclock.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace quadro_serial {

// Puts one flat interface in front of a driver whose operations sit in a table of roles, some of
// which may be null. An entry typically logs its name and calls its role through papel, which
// turns a null role into "not supported"; a few entries have a default of their own instead. The
// clock and sensor roles leave their answer in the driver's return buffer, so the code here checks
// the length and reads the buffer straight after the call. Entries that reach a role run inside
// yv::guard, so an exception becomes an error code or is swallowed. The configuration record, last
// logged mode, application identity and pending-reduction flag outlive each call.
bool rz_pendente = false;

namespace {

constexpr int kTipoZera = 0, kTipoCpf = 1, kTipoNome = 2, kTipoEndereco = 3;
// Byte offsets into the configuration record. The two firmware bytes double as the mark of a
// filled cache, and the failure defaults are written from byte 5 on, past both of them.
constexpr int kCfgFirmware = 2, kCfgFirmwareMenor = 3, kCfgPadroes = 5;
constexpr int kTodosSensores = 31;
constexpr int kTamDatalida = 8;
// The clock answer up to the seconds; a correction leaves a minute either
// way alone, and the printer takes at most 293 s a reduction.
constexpr int kTamRelogio = 7, kToleranciaRelogio = 60, kMaxCorrecaoRelogio = 293;
constexpr int kLarguraIdentidade = 84;
constexpr int kNaoSuportado = ECFIF_NAO_SUPORTADO;

// Starts at a value meant to match no real mode, so that the first result is logged.
int32_t g_ultimo_modo = -99;
// Filled only when the driver has no id_aplicacao role of its own; the extra byte holds the
// terminator.
char g_identidade[kLarguraIdentidade + 1] = "";

const Papeis& papeis() { return valores().papeis; }

// A role the driver may lack: its result, or 15.
template <typename F, typename... A>
int papel(F f, A... args) {
  return f != nullptr ? f(args...) : kNaoSuportado;
}

// Reads the record from the printer once and then answers 0 from the cache. Either firmware byte
// being nonzero means the record is already there.
int pega_configuracao() {
  auto* cfg = reinterpret_cast<unsigned char*>(&ECFIF_cfg);
  if (cfg[kCfgFirmware] != 0 || cfg[kCfgFirmwareMenor] != 0) return 0;
  const Valores& v = valores();
  loga(v.log_configuracao_inicio, "pega_configuracao()...");
  int r = papel(v.papeis.le_configuracao, cfg);
  if (r != 0) {
    // A failed or missing read may have left part of a record, so it is wiped before the defaults
    // go in. The firmware bytes stay zero, which makes the next call ask the printer again instead
    // of taking the defaults for a good reading.
    std::memset(cfg, 0, sizeof ECFIF_cfg);
    std::memcpy(cfg + kCfgPadroes, v.cfg_falha, sizeof v.cfg_falha);
  }
  loga(v.log_configuracao_fim, "pega_configuracao()=%d", r);
  return r;
}

int modo_multiplicacao() {
  int r = papel(papeis().modo_multiplicacao);
  // Logs on a change of result only, so that repeated calls do not fill the log. The last mode is
  // remembered only while the log is on, so a change that happens with it off is logged at the
  // first call after it is turned on.
  if (log_ligado(kLogArquivo) && r != g_ultimo_modo) {
    const long* forcado = valores().multiplic_forcado;
    const uint8_t* forcado8 = valores().multiplic_forcado8;
    // The forced value is only for the log line and does not alter the result: the long setting
    // wins, then the 8-bit one, then 0.
    long f = forcado != nullptr ? *forcado : forcado8 != nullptr ? *forcado8 : 0L;
    loga(kLogArquivo, "Multipl=%d(forc=%ld)", r, f);
    g_ultimo_modo = r;
  }
  return r;
}

// The address field whole: a driver that prints it as two 40-character lines
// must not keep the second line of an earlier, longer address.
void guarda_endereco(const char* texto) {
  const Bloco& b = valores().bloco;
  // The width plus one clears the terminator's place as well. With a null text this wipe is what
  // empties the field.
  std::memset(texto_do_bloco(b.cliente_endereco), 0, static_cast<std::size_t>(b.cliente_endereco.largura) + 1);
  copia_para_bloco(b.cliente_endereco, texto);
}

// Updates the customer fields in the driver's block: type 0 empties all three, types 1 to 3
// replace one and leave the others. An unknown type changes no field, yet the block is still
// marked as altered.
void identifica_consumidor(int tipo, const char* texto) {
  const Valores& v = valores();
  loga(v.log_consumidor, "identifica_consumidor(%d,%s).", tipo, texto_log(texto));
  const Bloco& b = v.bloco;
  switch (tipo) {
    case kTipoZera:
      copia_para_bloco(b.cliente_cpf_cnpj, nullptr);
      copia_para_bloco(b.cliente_nome, nullptr);
      guarda_endereco(nullptr);
      break;
    case kTipoCpf: copia_para_bloco(b.cliente_cpf_cnpj, texto); break;
    case kTipoNome: copia_para_bloco(b.cliente_nome, texto); break;
    case kTipoEndereco: guarda_endereco(texto); break;
    default: break;
  }
  ecfaux_marca_alterado();
}

int id_aplicacao(const char* texto) {
  loga(kLogEntrada, "id_aplicacao(%s)...", texto_log(texto));
  int r = 0;
  // A driver with its own role takes the text as it comes, null included, and the local copy stays
  // untouched. Without the role, a null text both empties the stored identity and answers an
  // argument error.
  if (papeis().id_aplicacao != nullptr) {
    r = papeis().id_aplicacao(texto);
  } else if (texto == nullptr) {
    g_identidade[0] = '\0';
    r = ECFIF_ERRO_ARGUMENTO;
  } else {
    yv::copy_text(g_identidade, sizeof g_identidade, texto);
  }
  loga(kLogSaida, "id_aplicacao()=%d.", r);
  return r;
}

// The sensor reading, tried as often as the driver says; the answer dumped.
int le_sensores(int selecao, const char* nome, const char* entrada) {
  const Valores& v = valores();
  loga(kLogFrame, "%s", entrada);
  if (v.papeis.le_sensores == nullptr) return kNaoSuportado;
  // A setting of zero or less still gives one attempt.
  const int tentativas = v.tentativas_sensores > 0 ? v.tentativas_sensores : 1;
  int r = 0;
  for (int i = 1; i <= tentativas; ++i) {
    r = v.papeis.le_sensores(selecao);
    if (r == 0) break;
    // Logged only when another attempt follows. With 3 attempts that all fail, the lines are 1/3
    // and 2/3, and the last failure is reported by the line after the loop.
    if (i < tentativas) loga(kLogFrame, "executa_retentando[%d/%d]=%d.", i, tentativas, r);
  }
  if (r != 0) loga(kLogFrame, "%s()=%d.", nome, r);
  else rotinas::despeja(kLogFrame, (std::string(nome) + "()").c_str(), v.retornado, *v.tam_retorno);
  return r;
}

// Copies the first 8 bytes of the clock answer as they came, so the caller's buffer must hold at
// least 8. On any error that buffer is left as it was.
int le_datalida(unsigned char* data) {
  loga(kLogFrame, "le_datalida()");
  if (data == nullptr) return ECFIF_ERRO_ARGUMENTO;
  int r = papel(papeis().le_relogio);
  if (r != 0) return r;
  const Valores& v = valores();
  if (*v.tam_retorno < kTamDatalida) return ECFIF_RESPOSTA_CURTA;
  std::memcpy(data, v.retornado, kTamDatalida);
  return 0;
}

int rz_sem_esperar() {
  loga(kLogFrame, "rz_sem_esperar()");
  // Deferring needs both a driver that allows it and reduction mode 1. The 0 answered then means
  // that the reduction was noted as pending, not that the printer has done it.
  if (valores().rz_adiavel && ECFIF_modo_reducao == 1) {
    rz_pendente = true;
    return 0;
  }
  return papel(papeis().reducao_z);
}

// An entry that logs its name and answers a constant.
int fixa(const char* linha, int resposta) {
  loga(kLogFrame, "%s", linha);
  return resposta;
}

int fixa_com_texto(const char* nome, const char* texto, int resposta) {
  loga(kLogFrame, "%s(%s)", nome, texto_log(texto));
  return resposta;
}

int ajusta_carac(int c) { return Y8859_filtra_carac(c); }

int le_coo(char* coo, std::size_t tamanho) { return papel(papeis().le_coo, coo, tamanho); }

}  // namespace

// Gives the printer's clock as six BCD bytes, three of date and three of time, the layout the
// correction code compares and adjusts. The caller's buffer is written only on success.
int relogio_da_impressora(unsigned char ecf[6]) {
  int r = papel(papeis().le_relogio);
  if (r != 0) return r;
  const Valores& v = valores();
  if (*v.tam_retorno < kTamRelogio) return ECFIF_RESPOSTA_CURTA;
  const unsigned char* a = v.retornado;
  // Byte 2 of the answer is left out, which is why seven bytes are required to yield six.
  const unsigned char t[6] = {a[0], a[1], a[3], a[4], a[5], a[6]};
  std::memcpy(ecf, t, sizeof t);
  return 0;
}

namespace {

// Produces the time to send with a reduction: the printer's own clock, moved towards the
// computer's by at most 293 seconds. The result is left in ecf; nothing here sets the printer's
// clock. A failed clock reading is returned at once, before any correction.
int corrige_hora(unsigned char ecf[6], uint8_t bit_log, bool espera_se_adiantado) {
  int r = relogio_da_impressora(ecf);
  if (r != 0) return r;
  unsigned char cpu[6];
  RTCLOCK_le(cpu);
  // Positive when the printer is behind the computer, negative when it is ahead. A difference of
  // exactly 60 seconds either way is left alone; 61 is corrected.
  const RTCLOCK_momento d = RTCLOCK_calc_momento(cpu) - RTCLOCK_calc_momento(ecf);
  loga(bit_log,
       "ECF: %2x/%02x/%02x %2x:%02x:%02x    CPU: %2x/%02x/%02x %2x:%02x:%02x    Diferenca:%7ld segundos", ecf[0],
       ecf[1], ecf[2], ecf[3], ecf[4], ecf[5], cpu[0], cpu[1], cpu[2], cpu[3], cpu[4], cpu[5], static_cast<long>(d));
  if (d < -kToleranciaRelogio && !espera_se_adiantado) {
    // Steps back without waiting, so the time may be earlier than one the printer has already
    // shown. A printer 400 seconds ahead is moved back 293 and stays 107 ahead.
    rotinas::subtrai_segundos_bcd(ecf, static_cast<unsigned>(-d < kMaxCorrecaoRelogio ? -d : kMaxCorrecaoRelogio));
  } else if (d < -kToleranciaRelogio) {
    // Waiting first keeps the corrected time from falling behind the first reading. With the
    // printer at 10:05:00 and the computer at 10:03:20, it waits 100 seconds, reads about 10:06:40
    // and subtracts 100, giving about 10:05:00, which is by then the computer's time too.
    const int espera = -d < kMaxCorrecaoRelogio ? static_cast<int>(-d) : kMaxCorrecaoRelogio;
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "AjustandoRelogio");
    ecfaux_retardo(espera);
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
    // The first reading is stale after the wait; subtracting from it would undo the gain. If this
    // second reading fails, its error is returned.
    if ((r = relogio_da_impressora(ecf)) != 0) return r;
    rotinas::subtrai_segundos_bcd(ecf, static_cast<unsigned>(espera));
  } else if (d > kToleranciaRelogio) {
    // A printer that is behind can be moved forward at once. One 500 seconds behind gains 293,
    // leaving 207 for a later correction.
    rotinas::soma_segundos_bcd(ecf, static_cast<unsigned>(d < kMaxCorrecaoRelogio ? d : kMaxCorrecaoRelogio));
  }
  return 0;
}

}  // namespace

// May block the caller for up to 293 seconds, with a notice shown, when the printer's clock is
// ahead.
int hora_da_reducao(unsigned char ecf[6], uint8_t bit_log) { return corrige_hora(ecf, bit_log, true); }

// Same correction without the wait, for callers that can accept a time earlier than the printer's
// present one.
int hora_da_reducao_recuando(unsigned char ecf[6], uint8_t bit_log) { return corrige_hora(ecf, bit_log, false); }

// Points at the module's own buffer: the caller must not free it, and the next id_aplicacao call
// may change the text under it.
const char* identidade_aplicacao() { return g_identidade; }

// Compares the first two bytes of the configuration record, taken in the machine's byte order: on
// a little-endian machine 34 12 (hex) matches 0x1234. A record that cannot be read answers 0, the
// same as a different version.
int ecfaux_eh_versao(uint16_t v) {
  if (ECFIF_pega_configuracao() != 0) return 0;
  uint16_t versao;
  std::memcpy(&versao, &ECFIF_cfg, sizeof versao);
  return versao == v ? 1 : 0;
}

}  // namespace quadro_serial

// The driver as the ecfaux helpers see it: read once from its values.
const ecfaux::Perfil& ecfaux::perfil() {
  // Built at the first call, and the language makes that initialisation happen once even with
  // several threads. Values the driver changes afterwards are not seen here, so they must be final
  // before the first use.
  static const Perfil p = [] {
    const quadro_serial::Valores& v = quadro_serial::valores();
    return Perfil{
        .bloco = v.bloco,
        .tam_linha = v.tam_linha,
        .max_descricao_longa = v.max_descricao_longa,
        .largura_unidade = v.largura_unidade,
        .colunas_ecf = v.colunas_ecf,
        .unidade_do_item = v.unidade_do_item,
        .ajusta_carac = quadro_serial::ajusta_carac,
        .log_arquivos = quadro_serial::kLogArquivo,
        .log_espera = quadro_serial::kLogFrame,
        .arquivo_coo_inicial = v.arquivo_coo_inicial,
        .coo_inexistente = "%s inexiste.",
        .coo_circular = true,
        .le_coo = quadro_serial::le_coo,
        .maior_coo = v.papeis.maior_coo,
        .atocotepe_termina = v.atocotepe_termina,
    };
  }();
  return p;
}

using namespace quadro_serial;

// The guard's fallback is the same code as a missing role, so a caller cannot tell the two apart
// by the result.
int ECFIF_pega_configuracao(void) { return yv::guard(kNaoSuportado, pega_configuracao); }

int ECFIF_modo_multiplicacao(void) { return yv::guard(kNaoSuportado, modo_multiplicacao); }

// Answers 0 whatever happens, including an unknown type or an exception inside.
int ECFIF_identifica_consumidor(int tipo, const char* texto) {
  yv::guard_void([&] { identifica_consumidor(tipo, texto); });
  return 0;
}

int ECFIF_id_aplicacao(const char* texto) {
  return yv::guard(kNaoSuportado, [&] { return id_aplicacao(texto); });
}

int ECFIF_leit_x_troca1(void) {
  return yv::guard(kNaoSuportado, [] {
    // The driver's own operation replaces the whole entry, log line included; without one, an
    // ordinary X reading stands in.
    if (papeis().leit_x_troca1 != nullptr) return papeis().leit_x_troca1();
    loga(kLogFrame, "leit_x_troca1()");
    return papel(papeis().leitura_x);
  });
}

int ECFIF_rz_sem_esperar(void) { return yv::guard(kNaoSuportado, rz_sem_esperar); }

int ECFIF_le_sensores(void) {
  return yv::guard(kNaoSuportado, [] { return le_sensores(kTodosSensores, "le_sensores", "le_sensores()..."); });
}

int ECFIF_le_selec_sensores(int selecao) {
  return yv::guard(kNaoSuportado, [&] {
    // The longest int takes 11 characters, which makes 33 with the fixed text, so 40 bytes hold
    // the line and its terminator.
    char entrada[40];
    std::snprintf(entrada, sizeof entrada, "le_selec_sensores(%d)...", selecao);
    return le_sensores(selecao, "le_selec_sensores", entrada);
  });
}

int ECFIF_le_datalida(unsigned char* data) {
  return yv::guard(kNaoSuportado, [&] { return le_datalida(data); });
}

int ECFIF_entra_verao(void) {
  return yv::guard(kNaoSuportado, [] {
    loga(kLogFrame, "entra_verao()");
    return papel(papeis().verao, 1);
  });
}

int ECFIF_sai_verao(void) {
  return yv::guard(kNaoSuportado, [] {
    loga(kLogFrame, "sai_verao()");
    return papel(papeis().verao, 0);
  });
}

int ECFIF_mf_le_por_data(const char* faixa) {
  return yv::guard(kNaoSuportado, [&] {
    // The last argument is what separates this entry from the simplified one, which passes 0 to
    // the same role.
    int r = papel(papeis().mf_le_por_data, faixa, 1);
    loga(kLogFrame, "mf_le_por_data(%s)=%d.", texto_log(faixa), r);
    return r;
  });
}

int ECFIF_mf_le_simpl_por_data(const char* faixa) {
  return yv::guard(kNaoSuportado, [&] {
    int r = papel(papeis().mf_le_por_data, faixa, 0);
    loga(kLogFrame, "mf_le_simpl_por_data(%s)=%d.", texto_log(faixa), r);
    return r;
  });
}

int ECFIF_canc_it_posic(int posicao) {
  return yv::guard(kNaoSuportado, [&] {
    loga(kLogFrame, "canc_it_posic(%u)", static_cast<unsigned>(posicao));
    return papel(papeis().canc_item, static_cast<unsigned>(posicao));
  });
}

int BMTCLOCAL_mf_em_disco_por_data(const char* faixa, int modo) {
  return yv::guard(kNaoSuportado, [&] {
    // Both output callbacks are null here, unlike the readings to file, which pass a function that
    // stores each character.
    FuncaoCaracter sem_saida = nullptr;
    int r = papel(papeis().mf_em_disco_por_data, sem_saida, static_cast<FuncaoTexto>(nullptr), faixa, modo);
    loga(kLogFrame, "mf_em_disco_por_data(%s,%d)=%d.", texto_log(faixa), modo, r);
    return r;
  });
}

int BMTCLOCAL_mf_em_disco_por_reducao(const char* faixa, int modo) {
  return yv::guard(kNaoSuportado, [&] {
    FuncaoCaracter sem_saida = nullptr;
    int r = papel(papeis().mf_em_disco_por_reducao, sem_saida, static_cast<FuncaoTexto>(nullptr), faixa, modo);
    loga(kLogFrame, "mf_em_disco_por_reducao(%s,%d)=%d.", texto_log(faixa), modo, r);
    return r;
  });
}

int ECFIF_pode_ler_dados_antes_da_rz(void) { return fixa("pode_ler_dados_antes_da_rz()", 1); }

int ECFIF_pode_reduzir(void) {
  return yv::guard(kNaoSuportado, [] {
    // The role, when present, answers alone; the fixed answer of 1 and its log line belong to
    // drivers without one.
    if (papeis().pode_reduzir != nullptr) return papeis().pode_reduzir();
    return fixa("pode_reduzir()", 1);
  });
}

int ECFIF_tem_doc_autent(void) {
  // The fallback here is 0 and not the usual code, since callers may test the answer as yes or no
  // and a nonzero error would read as yes.
  return yv::guard(0, [] {
    // Called first so that the line is logged in both cases; its 0 counts only when the driver has
    // no role.
    int r = fixa("tem_doc_autent()", 0);
    return papeis().tem_doc_autent != nullptr ? papeis().tem_doc_autent() : r;
  });
}

int ECFIF_espera_terminar_reducao(void) {
  return yv::guard(kNaoSuportado, [] {
    if (papeis().espera_terminar_reducao != nullptr) return papeis().espera_terminar_reducao();
    return fixa("espera_terminar_reducao()", 0);
  });
}

int ECFIF_mf_aborta_leitura(void) { return fixa("mf_aborta_leitura()", kNaoSuportado); }

int ECFIF_canc_desconto(const char* texto) { return fixa_com_texto("canc_desconto", texto, kNaoSuportado); }

int ECFIF_linha_marcacao(int linhas) {
  loga(kLogFrame, "linha_marcacao(%d)", linhas);
  return 0;
}

int ECFIF_consiste_linha(const char* texto) { return fixa_com_texto("consiste_linha", texto, 0); }

int ECFIF_mf_estat(void) {
  return yv::guard(kNaoSuportado, [] {
    // As in tem_doc_autent, the line is logged even when the role then supplies the answer.
    int r = fixa("mf_estat()", 0);
    return papeis().mf_estat != nullptr ? papeis().mf_estat() : r;
  });
}

int ECFIF_cabecalho(void) { return fixa("cabecalho()", 0); }

int ECFIF_sensores_ok(void) { return fixa("sensores_ok()", 0); }

int ECFIF_inicio_nao_icms(void) { return fixa("inicio_nao_icms()", kNaoSuportado); }

int ECFIF_final_nao_icms(void) { return fixa("final_nao_icms()", kNaoSuportado); }

int ECFIF_cancela(const char* texto) { return fixa_com_texto("cancela", texto, kNaoSuportado); }

int ECFCHQ_usa_verso_cheque(const char* texto1, const char* texto2) {
  loga(kLogFrame, "ECFCHQ_usa_verso_cheque(%s,%s)", texto_log(texto1), texto_log(texto2));
  return ECFIF_SEM_CHEQUE;
}

// ---- The frame's helpers under the drivers' names ----

int ECFBMTCAUX_grava_coo_inicial(int n) { return yv::guard(kNaoSuportado, [&] { return ecfaux_grava_coo_inicial(n); }); }
// The helper's outcome is not reported: an exception is swallowed and the caller goes on.
void ECFBMTCAUX_garante_coo_inicial(void) { yv::guard_void(ecfaux_garante_coo_inicial); }
int ECFBMTCAUX_le_de_arquivo_coo_inicial(char* buffer) { return ecfaux_le_de_arquivo_coo_inicial(buffer); }
// Goes through the other prefix's entry and so gets its guard as well.
int ECFSWAUX_grava_coo_inicial(int n) { return ECFBMTCAUX_grava_coo_inicial(n); }
void ECFSWAUX_garante_coo_inicial(void) { ECFBMTCAUX_garante_coo_inicial(); }
int ECFSWAUX_grava_em_arquivo(const char* caminho, const void* dados, int tamanho) {
  return ecfaux_grava_em_arquivo(caminho, dados, tamanho);
}
int ECFSWAUX_le_de_arquivo(const char* caminho, char* buffer, int n) { return ecfaux_le_de_arquivo(caminho, buffer, n); }
void ECFBMTCAUX_ms_retardo(long ms) { ecfaux_ms_retardo(ms); }
void ECFBMTCAUX_retardo(int segundos) { ecfaux_retardo(segundos); }
void ECFSW_dorme_ms(long ms) { ecfaux_ms_retardo(ms); }
void ECFSW_dorme(int segundos) { ecfaux_retardo(segundos); }
char* BMTCLOCAL_completa_campo(char* destino, int caracter, int n) { return ecfaux_completa_campo(destino, caracter, n); }
int BMTCLOCAL_converte_ASCII_HEXA(int caracter) { return converte_ascii_hexa(caracter); }
void BMTCLOCAL_seta_bit(unsigned char* bytes, int n) { seta_bit(bytes, n); }
void BMTCLOCAL_reseta_bit(unsigned char* bytes, int n) { reseta_bit(bytes, n); }
int BMTCLOCAL_testa_bit(const unsigned char* bytes, int n) { return testa_bit(bytes, n); }
int BMTCLOCAL_converte_bcd_hexa(uint16_t bcd) { return rotinas::bcd_para_inteiro(bcd); }

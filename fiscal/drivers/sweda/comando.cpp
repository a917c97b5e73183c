// The Sweda command layer the operations call: one command inside the POS
// envelope with the automatic X reading, the waits for the printer to finish,
// execution checked by the printer's sequence number, the wait for a loose
// document and ECFIF_repete.
#include <cstring>

#include "fpshared.h"
#include "sweda_interno.hpp"
#include "yv_boundary.hpp"

namespace sweda {
namespace {

constexpr int kStatus = 23, kEstado = 28, kLeituraX = 13;
constexpr int kRegistraItem = 1;
constexpr int kPausaLeituraX = 10;
constexpr int kTentativasSeq = 10, kTentativasValidando = 4;
constexpr int kPosSeq = 7;

// Closes the POS envelope of a command on every way out.
struct Envelope {
  Envelope() { ECFIF_envelope_inicia(); }
  ~Envelope() { ECFIF_envelope_termina(); }
  Envelope(const Envelope&) = delete;
  Envelope& operator=(const Envelope&) = delete;
};

// The printer refuses a command with "E-EFETUAR LEIT X" when the day's X
// reading is due. An item registration so refused means the receipt cannot
// go on (11); anything else gets the reading and one more try, whose result
// stands: a printer that keeps asking must not print X readings in a loop.
int sw_exec_com_lx(int comando, const char* texto) {
  int r = sw_exec_registrando(comando, texto);
  if (r != ECFSW_PEDE_LEITURA_X) return r;
  if (comando == kRegistraItem) {
    loga(kLogResultado, "Cmd=%d:%d==>%d", comando, ECFSW_PEDE_LEITURA_X, ECFSW_SEM_PAPEL);
    return ECFSW_SEM_PAPEL;
  }
  loga(kLogResultado, "LX auto(cmd=%d)", comando);
  int x = sw_exec_registrando(kLeituraX, sw_antigo() ? nullptr : "N");
  if (x != 0) return x;
  ECFSW_dorme(kPausaLeituraX);
  return sw_exec_registrando(comando, texto);
}

bool c_ou_e(int p) { return ECFIF_tam_retorno > p && (ECFIF_retornado[p] == 'C' || ECFIF_retornado[p] == 'E'); }

void loga_tentativa(int tipo, int i, int de) { loga_fio("exec_espera%d():%d/%d", tipo, i, de); }

// The document-state position of the state answer.
int posicao_do_estado() { return sw_antigo() ? 5 : 8; }

void espera_do_tipo(int tipo) {
  switch (tipo) {
    case 1:
      ECFSW_timeout = 30;
      ECFSW_exec(kStatus);
      break;
    case 2:
      ECFSW_timeout = 30;
      ECFSW_exec(kEstado);
      break;
    case 3:
      for (int i = 1; i <= 10; ++i) {
        loga_tentativa(3, i, 10);
        if (ECFSW_exec(kStatus) == 0) break;
      }
      break;
    case 4:
      for (int i = 1; i <= 50; ++i) {
        loga_tentativa(4, i, 50);
        if (ECFSW_exec(kEstado) == 0) break;
      }
      break;
    case 5: {
      const int p = posicao_do_estado();
      for (int i = 1; i <= 50; ++i) {
        loga_tentativa(5, i, 50);
        if (ECFSW_exec(kEstado) == 0 && c_ou_e(p)) break;
        if (i < 50) ECFSW_dorme(2);
      }
      break;
    }
    case 6: {
      const int p = posicao_do_estado();
      ECFSW_timeout = 30;
      for (int i = 1; i <= 10; ++i) {
        loga_tentativa(6, i, 10);
        if (ECFSW_exec(kEstado) == 0 && c_ou_e(p)) {
          ECFSW_dorme_ms(200);
          break;
        }
      }
      break;
    }
    case 7:
      ECFSW_timeout = 30;
      for (int i = 1; i <= 10; ++i) {
        loga_tentativa(7, i, 10);
        ECFSW_exec(kStatus);
        ECFSW_exec(kEstado);
      }
      break;
    case 8:
      for (int i = 1; i <= 50; ++i) {
        loga_tentativa(8, i, 50);
        if (ECFSW_exec(kStatus) != 0) continue;
        if (ECFIF_retornado[0] == '+') break;
        ECFSW_dorme(1);
      }
      break;
    default: break;
  }
}

void trata_espera(int tipo) {
  if (tipo == 0 || ECFIF_tam_retorno > ECFSW_TAM_RETORNADO - 2) return;
  // The reply of the command waited for is what the operation reads next.
  unsigned char reply[ECFSW_TAM_RETORNADO];
  std::memcpy(reply, ECFIF_retornado, sizeof reply);
  const int32_t tam = ECFIF_tam_retorno;
  const int32_t timeout = ECFSW_timeout;
  ECFSW_timeout = 3;
  espera_do_tipo(tipo);
  std::memcpy(ECFIF_retornado, reply, sizeof reply);
  ECFIF_retornado[tam] = '\0';
  ECFIF_tam_retorno = tam;
  ECFSW_timeout = timeout;
}

int exec_espera2(int comando, const char* texto, int tipo, int segundos) {
  if ((tipo & 128) != 0) {
    tipo &= ~128;
    trata_espera(5);
  }
  int r = ECFSW_exec_argum(comando, texto);
  if (r != 0) return r;
  if (segundos > 0) ECFSW_dorme(segundos);
  trata_espera(tipo);
  return 0;
}

int pega_seq(int* seq) {
  int r = ECFSW_RESPOSTA_INVALIDA;
  for (int i = 1; i <= kTentativasSeq; ++i) {
    r = ECFSW_exec(kStatus);
    if (r != 0) continue;
    // Four digits, or the answer holds no sequence number: read as it came
    // it would compare as another one.
    if (ECFIF_tam_retorno > kPosSeq + 3 &&
        quadro_serial::ecfaux_so_digitos(std::string(reinterpret_cast<const char*>(ECFIF_retornado + kPosSeq), 4).c_str(), 4)) {
      int s = ECFSW_extrai_seq(reinterpret_cast<const char*>(ECFIF_retornado + kPosSeq));
      if (seq != nullptr) *seq = s;
      loga_fio("pega_seq()=%d[%d/%d]", s, i, kTentativasSeq);
      return 0;
    }
    loga_fio("pega_seq():poucos bytes[%d/%d]", i, kTentativasSeq);
    // Answers that never hold the number are a malformed answer.
    r = ECFSW_RESPOSTA_INVALIDA;
  }
  loga_fio("pega_seq():falha %d[%d/%d]", r, kTentativasSeq, kTentativasSeq);
  return r;
}

int exec_validando(int comando, const char* texto, int tipo, int repetir) {
  int s0 = 0;
  int r = pega_seq(&s0);
  if (r != 0) return r;
  for (int i = 0; i < kTentativasValidando; ++i) {
    r = ECFSW_exec_argum(comando, texto);
    if (r != ECFSW_TEMPO_ESGOTADO) {
      trata_espera(tipo);
      return r;
    }
    int s1 = 0;
    r = pega_seq(&s1);
    if (r != 0) return r;
    if (s1 == s0 + 1) return 0;
    if (s1 != s0 || repetir == 0) return ECFSW_TEMPO_ESGOTADO;
  }
  return ECFSW_TEMPO_ESGOTADO;
}

int espera_avulso(int segundos) {
  const int64_t prazo = agora() + segundos;
  loga(kLogEntrada, "entrando em espera_avulso()...");
  int r;
  for (;;) {
    FPSHARED_escalador();
    r = ECFSW_exec(kStatus);
    if (r != ECFSW_DOCUMENTO) break;
    if (agora() > prazo) {
      loga(kLogEntrada, "espera_avulso()=%d[timeout].", r);
      break;
    }
    pausa();
  }
  loga(kLogEntrada, "espera_avulso()=%d.", r);
  if (r == ECFSW_SEM_PAPEL) {
    loga(kLogEntrada, "espera_avulso()=%d, tratado como OK.", r);
    return 0;
  }
  return r;
}

// What ECFIF_repete runs again, by the repeat code the operation set. Each
// group of operations adds its rows; a code without a row resends the last
// frame.
struct Repeticao {
  int codigo;
  int (*operacao)();
};
constexpr Repeticao kRepeticoes[] = {
    {7, ECFIF_le_fabricacao},
    {1, ECFIF_abre_com_relat},
    {3, ECFIF_fim_cnf},
    {4, ECFIF_fim_venda},
    {5, ECFSW_fim_cnf_vinc_pub},
    {6, documentos_repete_inicia_cnf},
    {8, ECFIF_le_relogio},
    {9, ECFIF_fim_relat},
    {10, ECFIF_fim_cnf_vinc},
};

int repete() {
  for (const auto& r : kRepeticoes)
    if (r.codigo == ECFSWAUX_o_que_repetir) return r.operacao();
  Envelope e;
  return sw_reenvia_quadro();
}

constexpr int kFalha = ECFSW_TEMPO_ESGOTADO;

}  // namespace
}  // namespace sweda

using namespace sweda;

int ECFSW_exec(int comando) { return ECFSW_exec_argum(comando, nullptr); }

int ECFSW_exec_argum(int comando, const char* texto) { return ECFSW_exec_argum_(comando, texto); }

int ECFSW_exec_argum_(int comando, const char* texto) {
  return yv::guard(kFalha, [&] {
    Envelope e;
    return sw_exec_com_lx(comando, texto);
  });
}

int ECFSW_exec_espera2(int comando, const char* texto, int tipo, int segundos) {
  return yv::guard(kFalha, [&] { return exec_espera2(comando, texto, tipo, segundos); });
}

int ECFSW_exec_espera1(int comando, const char* texto, int tipo) { return ECFSW_exec_espera2(comando, texto, tipo, 0); }

int ECFSW_exec_espera(int comando, const char* texto) {
  return ECFSW_exec_espera1(comando, texto, ECFSW_deve_esperar);
}

int ECFSW_exec_retardo_espera(int comando, const char* texto, int segundos) {
  return ECFSW_exec_espera2(comando, texto, ECFSW_deve_esperar, segundos);
}

int ECFSW_exec_validando(int comando, const char* texto, int tipo, int repetir) {
  return yv::guard(kFalha, [&] { return exec_validando(comando, texto, tipo, repetir); });
}

int ECFSW_exec_repetindo(int comando, const char* texto, int tipo) {
  return ECFSW_exec_validando(comando, texto, tipo, 1);
}

void ECFSW_trata_espera(int tipo) {
  yv::guard_void([&] { trata_espera(tipo); });
}

int ECFSW_espera_avulso(int segundos) {
  return yv::guard(kFalha, [&] { return espera_avulso(segundos); });
}

int ECFSW_protoc_pega_seq(int* seq) {
  return yv::guard(kFalha, [&] { return pega_seq(seq); });
}

int ECFSW_extrai_seq(const char* texto) {
  if (texto == nullptr) return 0;
  int v = 0;
  for (int i = 0; i < 4 && texto[i] != '\0'; ++i) v = v * 10 + (texto[i] - '0');
  return v;
}

int ECFIF_repete(void) { return yv::guard(kFalha, repete); }

int ECFIF_envelope_suportado(void) { return 1; }

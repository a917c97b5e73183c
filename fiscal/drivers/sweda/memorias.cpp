// The Sweda printer's permanent memories: the fiscal memory and the detail
// memory read block by block into the POS callbacks (the frame turns them into
// files), the readings the printer prints, and the last reduction's gross
// sales found in a fiscal-memory reading.
#include <cstdio>
#include <cstring>
#include <string>

#include "sweda_interno.hpp"
#include "yv_boundary.hpp"

namespace sweda {
namespace {


// kContinua goes in place of a command, with a null argument, to fetch the next block of a reading
// already started. The others are command numbers; kParaLeitura ends a reading early.
constexpr int kContinua = -1, kParaLeitura = 41, kMfPorReducao = 15, kMfPorData = 16, kMfdPorCoo = 55, kMfdPorData = 56;
constexpr int kInfo = 27;

// An answer of the single byte ']' closes a reading. The length test keeps a data block that
// merely begins with ']' from ending it.
bool fim() { return ECFIF_tam_retorno == 1 && ECFIF_retornado[0] == ']'; }
// The result is dropped because the callers are already returning an outcome of their own.
void para() { ECFSW_exec_argum(kParaLeitura, "N"); }

// Every firmware test a reading needs is made before its first request:
// with the configuration unread a test queries the printer, and a query in
// the middle of a hand-over overwrites the answer being copied out of
// ECFIF_retornado. A configuration that cannot be read fails the reading.
int prepara(bool* acentos) {
  const int r = ECFIF_pega_configuracao();
  if (r != 0) return r;
  *acentos = sw_eh(ECFSW_FIRMWARE_1_15);
  return 0;
}

// Firmware 1.15 text goes through the shared accent table. For the others four codes become plain
// capitals, as 181 becomes 'C', and the rest pass unchanged.
int converte(bool acentos, int c) {
  if (acentos) return quadro_serial::ecfaux_converte_acento(c);
  switch (c) {
    case 171: return 'A';
    case 177:
    case 178: return 'O';
    case 181: return 'C';
    default: return c;
  }
}

// The first request's answer and every later one into the callbacks; the
// continuation by `continua` (its result, 0 or the failure after which the
// reading ends with `fim_por_falha`).
template <typename Continua>
int entrega(bool acentos, rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto linha, Continua continua) {
  // Counts the answers already handed over, so the first progress text shows 0.
  for (long respostas = 0;; ++respostas) {
    // Tested before the callbacks, so the closing ']' never reaches them.
    if (fim()) return 0;
    // The text begins at index 5. An answer of exactly five bytes has none and gives just the
    // newline; a shorter one gives nothing.
    if (caracter != nullptr && ECFIF_tam_retorno > 4) {
      bool parou = false;
      // A nonzero result from the callback stops at that character, and the newline is then
      // skipped as well.
      for (int i = 5; i < ECFIF_tam_retorno && !parou; ++i) parou = caracter(converte(acentos, ECFIF_retornado[i])) != 0;
      if (!parou) parou = caracter('\n') != 0;
      if (parou) {
        // The printer still has blocks to send, so it is told to stop before -1 reports the
        // cancelled reading.
        para();
        return -1;
      }
    }
    if (linha != nullptr) {
      char t[32];
      // The width 9 is a minimum. Even a 19-digit count makes 26 characters and fits in t.
      std::snprintf(t, sizeof t, "Linhas:%9ld", respostas);
      if (linha(t) != 0) return -1;
    }
    int r = 0;
    // When continua returns false, r is the final result; 0 there means the reading ended normally
    // without a ']'.
    if (!continua(&r)) return r;
  }
}

// The length n also selects the command: 12 digits are two dates, 8 digits are two reduction
// numbers.
int mf_em_disco(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto linha, const char* faixa, int modo,
                std::size_t n) {
  // A range is its digits whole: a longer one would be cut to another, a
  // letter would go to the printer.
  if (!quadro_serial::ecfaux_so_digitos(faixa, n)) return ECFSW_ERRO_ARGUMENTO;
  bool acentos = false;
  int r = prepara(&acentos);
  if (r != 0) return r;
  // Reductions 1 to 10 give "00010010#" with modo 1 and "00010010#S" with any other value.
  const std::string arg = std::string(faixa) + '#' + (modo != 1 ? "S" : "");
  const int comando = n == 12 ? kMfPorData : kMfPorReducao;
  // prepara has read the configuration by now, so these tests do not query the printer between the
  // request and its answer.
  r = sw_eh(ECFSW_FIRMWARE_1_A) || sw_eh(ECFSW_FIRMWARE_1_15)
              ? ECFSW_exec_argum(comando, arg.c_str())
              : ECFSW_exec_espera2(comando, arg.c_str(), 0, (ECFSW_flags & ECFSW_FLAG_MF_PAUSA) != 0 ? 100 : 0);
  if (r != 0) return r;
  return entrega(acentos, caracter, linha, [](int* falha) {
    int r = 0;
    // A block is asked for up to ten times. Success leaves at once; after the tenth failure the
    // reading is stopped and the last code returned.
    for (int tentativa = 1; tentativa <= 10; ++tentativa) {
      r = ECFSW_exec_argum(kContinua, nullptr);
      if (r == 0) return true;
      loga(kLogResultado, "Cmd++[%d]:r%d.", tentativa, r);
    }
    para();
    *falha = r;
    return false;
  });
}

int mfd_em_disco(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto linha, const char* faixa, int comando) {
  const char m = sw_letra_modelo();
  if (!sw_eh(ECFSW_FIRMWARE_1_15) || m < 'I' || m > 'L') return ECFSW_NAO_SUPORTADO;
  if (!quadro_serial::ecfaux_so_digitos(faixa, 12)) return ECFSW_ERRO_ARGUMENTO;
  int r = ECFSW_exec_argum(comando, (std::string(faixa) + '#').c_str());
  if (r != 0) return r;
  // Accents are fixed to true because firmware 1.15 was required above.
  return entrega(true, caracter, linha, [](int* falha) {
    // Asked once, without the retries of the fiscal memory, since here a timeout is how the data
    // ends.
    const int r = ECFSW_exec_argum(kContinua, nullptr);
    if (r == 0) return true;
    // Sent on the normal end too, before the timeout is turned into 0.
    para();
    // The printer's end of the data: what came is the whole reading.
    *falha = r == ECFSW_TEMPO_ESGOTADO ? 0 : r;
    return false;
  });
}

// The printer prints this reading, so no blocks are fetched and no callbacks take part.
int mf_le_impresso(const char* faixa, int completa, std::size_t n) {
  if (!quadro_serial::ecfaux_so_digitos(faixa, n)) return ECFSW_ERRO_ARGUMENTO;
  std::string arg = std::string(faixa, n) + ' ';
  // The simplified form exists here only for firmware 1.15; on others completa changes nothing.
  // Reductions 1 to 10 become "00010010 S", or "00010010 " when complete.
  if (completa == 0 && sw_eh(ECFSW_FIRMWARE_1_15)) arg += 'S';
  return ECFSW_exec_retardo_espera(n == 12 ? kMfPorData : kMfPorReducao, arg.c_str(), 5);
}

// Looks for chave in each block by itself, so a key split between two answers is not found. saida
// receives what follows the first match and is untouched without one.
int procura_texto(const char* argumento, const char* chave, char* saida, std::size_t tamanho) {
  bool acentos = false;
  int r = prepara(&acentos);
  if (r != 0) return r;
  r = sw_eh(ECFSW_FIRMWARE_1_A) || sw_eh(ECFSW_FIRMWARE_1_15)
              ? ECFSW_exec_argum(kMfPorReducao, argumento)
              : ECFSW_exec_espera2(kMfPorReducao, argumento, 0, (ECFSW_flags & ECFSW_FLAG_MF_PAUSA) != 0 ? 100 : 0);
  if (r != 0) return r;
  const std::size_t n = std::strlen(chave);
  bool achou = false;
  for (;;) {
    // Also the exit after a match: the reading must be closed by the printer before success is
    // returned. A reading that ends without the key gives ECFSW_FORA_DA_FAIXA.
    if (fim()) return achou ? 0 : ECFSW_FORA_DA_FAIXA;
    // After the first match later blocks are only drained, so the text found is not replaced.
    if (!achou && ECFIF_tam_retorno > 4) {
      std::string t;
      for (int i = 5; i < ECFIF_tam_retorno; ++i) t += static_cast<char>(converte(acentos, ECFIF_retornado[i]));
      // An empty key counts as not found; find would otherwise match it at the start of the block.
      const std::size_t p = n > 0 ? t.find(chave) : std::string::npos;
      if (p != std::string::npos) {
        achou = true;
        // A size of zero writes nothing, which also keeps tamanho - 1 from wrapping round.
        if (tamanho > 0) {
          // Takes at most tamanho - 1 characters, 103 for a 104-byte buffer, leaving room for the
          // terminator copied below. A key at the very end of the block gives an empty text.
          const std::string resto = t.substr(p + n, tamanho - 1);
          std::memcpy(saida, resto.c_str(), resto.size() + 1);
        }
        if ((r = ECFSW_exec_argum(kParaLeitura, "N")) != 0) return r;
        // Goes back to test the answer to the stop command for ']' before asking for another
        // block.
        continue;
      }
    }
    // A failure here ends the search with its code even after a match, though saida may already be
    // filled.
    if ((r = ECFSW_exec_espera2(kContinua, nullptr, 0, 0)) != 0) {
      para();
      return r;
    }
  }
}

// Takes the last reduction's number from page '1', reads that one reduction from the fiscal memory
// and keeps the amount printed after the key.
int le_ult_rz_vb(char* saida) {
  if (saida == nullptr) return ECFSW_ERRO_ARGUMENTO;
  int r = sw_pagina(kInfo, '1');
  if (r == 0) {
    const std::string crz = sw_trecho(39, 42);
    // With no reduction made yet there is nothing to search, so the answer is "0" without a memory
    // reading.
    if (crz == "0000") {
      std::strcpy(saida, "0");
    } else {
      // The wording of the line depends on the firmware. The choice is made before procura_texto
      // sends its request.
      const char* chave = sw_antigo() ? "SOMA DO PER" : sw_eh(ECFSW_FIRMWARE_1_15) ? "Venda Bruta Diaria:" : "Total do periodo";
      char achado[104] = {};
      // The same number as first and last limits the reading to one reduction: "0123" becomes
      // "01230123#".
      r = procura_texto((crz + crz + '#').c_str(), chave, achado, sizeof achado);
      if (r == 0) {
        // What follows the key is the amount's digits with its marks; a
        // letter among them, or no digit, is no amount.
        char digitos[sizeof achado];
        quadro_serial::ecfaux_extrai_digitos_valor(digitos, achado);
        // The empty text is tested apart, so a key followed by no digits fails instead of
        // returning an empty amount.
        if (digitos[0] == '\0' || !quadro_serial::ecfaux_so_digitos(digitos, std::strlen(digitos))) {
          r = ECFSW_RESPOSTA_INVALIDA;
        } else {
          std::strcpy(saida, digitos);
          ECFSW_dorme(2);
        }
      }
    }
  }
  // saida is logged only on success, because a failure may leave it unwritten.
  if (log_fio()) {
    if (r == 0) loga(kLogResultado, "ultVB=%s.", saida);
    else loga(kLogResultado, "ultVB:r=%d.", r);
  }
  return r;
}

}  // namespace

// The range is two dates as ddmmyy, so "010104311230" runs from 01/01/04 to 31/12/30.
int memorias_mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int modo) {
  return mf_em_disco(c, l, faixa, modo, 12);
}
// The range is two four-digit reduction numbers, such as "00010010" for 1 to 10.
int memorias_mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa, int modo) {
  return mf_em_disco(c, l, faixa, modo, 8);
}
int memorias_mfd_por_coo(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa) {
  return mfd_em_disco(c, l, faixa, kMfdPorCoo);
}
int memorias_mfd_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto l, const char* faixa) {
  return mfd_em_disco(c, l, faixa, kMfdPorData);
}
int memorias_mf_le_por_data(const char* faixa, int completa) { return mf_le_impresso(faixa, completa, 12); }
int memorias_mf_le_reducoes(const char* faixa, int completa) { return mf_le_impresso(faixa, completa, 8); }
int memorias_procura_texto(const char* argumento, const char* chave, char* saida, std::size_t tamanho) {
  return procura_texto(argumento, chave, saida, tamanho);
}
int memorias_ult_rz_vb(char* saida) { return le_ult_rz_vb(saida); }

}  // namespace sweda

extern "C" {

int ECFIF_mf_em_disco(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    sweda::loga(sweda::kLogEntrada, "ECFIF_mf_em_disco()");
    // Covers the memory by a wide date range whose first year depends on the firmware: 98, 04 or
    // 95. The last day is the same in each.
    const char* faixa = sweda::sw_eh(ECFSW_FIRMWARE_1_A)    ? "010198311230"
                        : sweda::sw_eh(ECFSW_FIRMWARE_1_15) ? "010104311230"
                                                            : "010195311230";
    return sweda::memorias_mf_por_data(caracter, linha, faixa, 1);
  });
}
// ECFSW_TEMPO_ESGOTADO is the result these entry points give yv::guard for a body that throws, as
// an out-of-memory string or a throwing callback would.
int ECFIF_mf_em_disco_por_data(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha, const char* faixa, int modo) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    sweda::loga(sweda::kLogEntrada, "ECFIF_mf_em_disco_por_data()");
    return sweda::memorias_mf_por_data(caracter, linha, faixa, modo);
  });
}
int ECFIF_mf_em_disco_por_reducao(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha, const char* faixa,
                                  int modo) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    sweda::loga(sweda::kLogEntrada, "ECFIF_mf_em_disco_por_reducao()");
    return sweda::memorias_mf_por_reducao(caracter, linha, faixa, modo);
  });
}
// The shared declaration passes the two callbacks as untyped pointers.
int ECFIF_mfd_em_disco_por_coo(const char* caracter, const char* linha, const char* faixa) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    sweda::loga(sweda::kLogEntrada, "ECFIF_mfd_em_disco_por_coo()");
    // The pointers are turned back into their function types here, so a caller must pass functions
    // with exactly those signatures.
    return sweda::memorias_mfd_por_coo(quadro_serial::como_funcao<ECFSW_pfunc_caracter>(caracter),
                                       quadro_serial::como_funcao<ECFSW_pfunc_texto>(linha), faixa);
  });
}
int ECFIF_mfd_em_disco_por_data(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha, const char* faixa) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    sweda::loga(sweda::kLogEntrada, "ECFIF_mfd_em_disco_por_data()");
    return sweda::memorias_mfd_por_data(caracter, linha, faixa);
  });
}
int ECFIF_mf_le_por_reducoes(const char* faixa) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    const int r = sweda::memorias_mf_le_reducoes(faixa, 1);
    // The range is logged after the call, with "(null)" in place of a null pointer that %s could
    // not take.
    sweda::loga(sweda::kLogEntrada, "mf_le_por_reducoes(%s)=%d.", faixa != nullptr ? faixa : "(null)", r);
    return r;
  });
}
// Same reading as ECFIF_mf_le_por_reducoes, but with completa 0, which asks for the simplified
// form.
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    const int r = sweda::memorias_mf_le_reducoes(faixa, 0);
    sweda::loga(sweda::kLogEntrada, "mf_le_simpl_por_reducoes(%s)=%d.", faixa != nullptr ? faixa : "(null)", r);
    return r;
  });
}
int SWLOCAL_mf_procura_texto(const char* argumento, const char* chave, char* saida) {
  return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] {
    // Checked here because procura_texto measures chave and writes to saida without testing them.
    if (argumento == nullptr || chave == nullptr || saida == nullptr) return static_cast<int>(ECFSW_ERRO_ARGUMENTO);
    // The caller's buffer size is not given: the gross-sales search's 104 bytes.
    return sweda::memorias_procura_texto(argumento, chave, saida, 104);
  });
}
// saida should hold 104 bytes, the size of the buffer from which the digits are copied.
int ECFSW_le_ultRZ_vb(char* saida) { return yv::guard(static_cast<int>(ECFSW_TEMPO_ESGOTADO), [&] { return sweda::memorias_ult_rz_vb(saida); }); }

}  // extern "C"

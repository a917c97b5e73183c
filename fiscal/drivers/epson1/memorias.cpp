// The Epson printer's permanent memories: the fiscal-memory reading printed
// or handed to the POS line by line, the detail memory printed or handed
// block by block, the maker's outside detail-memory reader, and the binary
// downloads this printer family does not offer.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "epson1_interno.hpp"
#include "serport.h"
#include "yv_boundary.hpp"

namespace epson1 {
namespace {

// The two detail-memory commands share one field layout and differ in how lmfd writes their
// limits: six digits for kCmdMfdCoo, eight for kCmdMfdData.
constexpr int kCmdMf = 0x0910, kCmdMfdCoo = 0x0940, kCmdMfdData = 0x0942;
// Extension bits of the fiscal-memory reading.
constexpr int kPorData = 1, kSimplificada = 2, kSeguinte = 4, kParaOPdv = 8;
// Extensions of the detail-memory reading.
constexpr int kMfdPrimeiro = 1, kMfdTudoSeguinte = 2, kMfdSeguinte = 3;
// Results this part adds to the FPEPSON1_ codes: an answer with fewer than six fields, a printer
// in no state to transfer, a binary download asked for, a reader that could not be started, and a
// reader that ended badly.
constexpr int kSemCampos = 42, kNaoPronta = 71, kNaoSuportado = 15, kNaoIniciado = 81, kFalhou = 83;
// The widest range lmfd can take for kCmdMfdCoo: first limit 000001, last 999999.
constexpr const char* kToda = "000001999999";
constexpr const char* kLeitor = "./EpsonLeMFD_s";
constexpr const char* kSaidaLeitor = "EpsonMFD_ESP.txt";

// The log lines print the range even when it was refused, and a null given to %s is undefined
// behaviour.
const char* ou_nulo(const char* t) { return t != nullptr ? t : "(null)"; }

// An empty text is refused as well, since it would drop out of the command line and shift the
// arguments after it. The pointer must not be null.
bool so_digitos(const char* t) { return t[0] != '\0' && std::strspn(t, "0123456789") == std::strlen(t); }

// DDMMYY as the printer's DDMM20YY.
std::string com_seculo(const char* ddmmaa) { return std::string(ddmmaa, 4) + "20" + std::string(ddmmaa + 4, 2); }

// Sends one fiscal-memory reading and leaves the answer for the caller to pick apart. The command
// has four fields in fixed order, first and last reduction, then first and last date; the pair not
// in use goes empty. kPorData decides both the pair and the length of the range: 12 digits for
// dates, 8 for reductions.
int leitura_mf(const char* faixa, int extensao) {
  const bool por_data = (extensao & kPorData) != 0;
  // The range's digits whole: a letter would go to the printer as a date
  // or a reduction.
  if (!quadro_serial::ecfaux_so_digitos(faixa, por_data ? 12u : 8u)) return FPEPSON1_ERRO_CAMPOS;
  // The command has to be opened before its fields, and the extension goes in here, not as a
  // field.
  if (epson_inicia_comando(kCmdMf, static_cast<unsigned>(extensao)) != 0) return FPEPSON1_ERRO_CAMPOS;
  bool ok;
  if (por_data) {
    // "010324310324" becomes 01032024 and 31032024.
    const std::string primeira = com_seculo(faixa), ultima = com_seculo(faixa + 6);
    // The two empty fields hold the places of the reductions, so the dates land third and fourth.
    ok = epson_campo_vazio() == 0 && epson_campo_vazio() == 0 && epson_campo_texto(primeira.data(), 8) == 0 &&
         epson_campo_texto(ultima.data(), 8) == 0;
  } else {
    // The printer counts its reductions from 1.
    const char* primeira = std::strncmp(faixa, "0000", 4) == 0 ? "0001" : faixa;
    // The explicit length of 4 matters: the first limit runs straight into the second with no
    // terminator between them. "00000012" goes out as 0001 and 0012.
    ok = epson_campo_texto(primeira, 4) == 0 && epson_campo_texto(faixa + 4, 4) == 0 && epson_campo_vazio() == 0 &&
         epson_campo_vazio() == 0;
  }
  // A refused field stops here, so a half-built command is not executed.
  if (!ok) return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(kCmdMf);
}

// Builds and runs either detail-memory reading. The range is 12 digits for both commands:
// "000001000250" by COO gives 000001 and 000250, while "010324310324" by date gives 01032024 and
// 31032024. The extension passes through unchanged, so the caller chooses between first and
// following block.
int lmfd(int comando, const char* faixa, int extensao) {
  if (!quadro_serial::ecfaux_so_digitos(faixa, 12)) return FPEPSON1_ERRO_CAMPOS;
  if (epson_inicia_comando(static_cast<unsigned>(comando), static_cast<unsigned>(extensao)) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  const std::string primeiro = comando == kCmdMfdData ? com_seculo(faixa) : std::string(faixa, 6);
  const std::string ultimo = comando == kCmdMfdData ? com_seculo(faixa + 6) : std::string(faixa + 6, 6);
  if (epson_campo_texto(primeiro.data(), static_cast<int>(primeiro.size())) != 0 ||
      epson_campo_texto(ultimo.data(), static_cast<int>(ultimo.size())) != 0)
    return FPEPSON1_ERRO_CAMPOS;
  return FPEPSON1_exec(comando);
}

// Whether the printer can hand a memory over now: 0, the status query's
// failure, or the state that keeps it from doing so.
int pronta_para_transferir() {
  // The query leaves its answer in the shared protocol buffer, so the two state bytes must be read
  // before another command overwrites them.
  int r = epson_le_status();
  if (r != 0) return r;
  const unsigned char s0 = ECFIF_buffer_protocolo[0], s1 = ECFIF_buffer_protocolo[1];
  // The order of the tests ranks the causes: not ready, then paper, then printer failure. With s0
  // = 0x40 and s1 = 0x03 the result is FPEPSON1_SEM_PAPEL, though the failure bit is set too.
  if ((s1 & 0xF0) != 0 || (s0 & 0x21) != 0) return kNaoPronta;
  if ((s1 & 0x0F) != 0) return FPEPSON1_SEM_PAPEL;
  if ((s0 & 0x40) != 0) return FPEPSON1_FALHA_IMPRESSORA;
  return 0;
}

// Tells the caller how far a reading has come. A nonzero result from the callback asks for the
// reading to stop; with no callback the reading simply goes on.
int progresso(quadro_serial::FuncaoTexto texto, const char* formato, long n) {
  if (texto == nullptr) return 0;
  char t[32];
  std::snprintf(t, sizeof t, formato, n);
  return texto(t);
}

// One report line to the sink, then its LF. The line goes over whole
// whatever its length: no area of a fixed size stands in between.
int entrega_linha(const char* linha, int n, rotinas::FuncaoCaracter caracter) {
  for (int i = 0; i < n; ++i)
    if (caracter(quadro_serial::ecfaux_converte_acento(static_cast<unsigned char>(linha[i]))) != 0)
      return FPEPSON1_ERRO_PROTOCOLO;
  return caracter('\n') != 0 ? FPEPSON1_ERRO_PROTOCOLO : 0;
}

// A decimal length field, bounded by what one answer can carry.
int comprimento(const char* campo) {
  // Reading stops at the first character that is not a digit, so "0012" gives 12 and an empty
  // field gives 0. The ceiling is tested at every digit, which keeps a long run of digits from
  // overflowing the sum.
  long v = 0;
  for (const char* p = campo; *p >= '0' && *p <= '9'; ++p)
    if ((v = v * 10 + (*p - '0')) > kTamRecepcao) return kTamRecepcao;
  return static_cast<int>(v);
}

// Repeats the reading until the printer says nothing is left: the first request carries
// `primeira`, the later ones `seguintes`, over the same range. In each answer the report lines run
// from field 6 to the last but one, and the last field tells whether more follows.
int le_mf(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto texto, const char* faixa, int primeira,
          int seguintes) {
  int r = pronta_para_transferir();
  if (r != 0) return r;
  // Static, so it takes no stack space but is shared by all calls: two readings must not overlap.
  static char campo[kTamRecepcao + 1];
  long linhas = 0;
  for (bool primeiro = true;; primeiro = false) {
    r = leitura_mf(faixa, primeiro ? primeira : seguintes);
    if (r != 0) break;
    const int n = epson_conta_campos();
    // Six is the least that works: field 6 is then the continuation flag and there are no lines.
    // With nine fields, 6 to 8 are lines and 9 is the flag.
    if (n < 6) {
      loga(kLogEntrada, "MF:poucos campos(%d).", n);
      r = kSemCampos;
      break;
    }
    int tamanho = 0;
    if (caracter != nullptr) {
      // A failed field or a sink that refuses a character sets r, which ends this loop and then
      // the outer one. Only lines delivered whole are counted.
      for (int i = 6; i < n && r == 0; ++i) {
        if (epson_pega_campo(campo, sizeof campo, &tamanho, i) != 0)
          r = FPEPSON1_ERRO_PROTOCOLO;
        else if ((r = entrega_linha(campo, tamanho, caracter)) == 0)
          ++linhas;
      }
      if (r != 0) break;
    }
    // Reported once per answer, not per line. Without a character sink the count stays at 0, yet
    // the callback can still stop the reading.
    if (progresso(texto, "Linhas:%9ld", linhas) != 0) {
      r = FPEPSON1_ERRO_PROTOCOLO;
      break;
    }
    // The buffer is reused for the flag, which is possible because the lines have already gone to
    // the sink.
    if (epson_pega_campo(campo, sizeof campo, &tamanho, n) != 0) {
      r = FPEPSON1_ERRO_PROTOCOLO;
      break;
    }
    // Only 'N' ends the reading; any other value asks for the next part.
    if (campo[0] == 'N') break;
  }
  // Failures inside the loop break instead of returning so that they too pass here and drop the
  // last answer's length.
  ECFIF_tam_resposta_ecf = 0;
  return r;
}

// Fetches the detail memory block by block, each answer carrying the continuation flag in field 6,
// the block's length in field 7 and its bytes in field 8. The sink receives two hexadecimal digits
// per byte, with no separators or line ends.
int le_mfd(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto texto, const char* faixa, int comando) {
  int r = pronta_para_transferir();
  if (r != 0) return r;
  std::vector<char> bloco_lido;
  char campo[16];
  for (long blocos = 1;; ++blocos) {
    // The range is sent again with every request; only the extension tells the printer to go on
    // from the last block.
    if ((r = lmfd(comando, faixa, blocos == 1 ? kMfdPrimeiro : kMfdSeguinte)) != 0) return r;
    const int n = epson_conta_campos();
    if (n < 6) {
      loga(kLogEntrada, "MFD:poucos campos(%d).", n);
      return kSemCampos;
    }
    int tamanho = 0;
    if (epson_pega_campo(campo, sizeof campo, &tamanho, 6) != 0) return FPEPSON1_ERRO_PROTOCOLO;
    // Kept now because campo is about to be overwritten by the length. It is acted on only at the
    // end of the pass, so the last block is still delivered.
    const bool ultimo = campo[0] == 'N';
    if (epson_pega_campo(campo, sizeof campo, &tamanho, 7) != 0) return FPEPSON1_ERRO_PROTOCOLO;
    const int declarado = comprimento(campo);
    // An empty block is skipped, but it still counts as progress and its flag is still obeyed.
    if (declarado > 0) {
      try {
        // The buffer only grows, so a shorter block reuses the room of a longer one. The extra
        // byte matches the size given to epson_pega_campo below.
        if (bloco_lido.size() < static_cast<std::size_t>(declarado) + 1) bloco_lido.resize(declarado + 1u);
      } catch (const std::bad_alloc&) {
        return FPEPSON1_ERRO_PROTOCOLO;
      }
      if (epson_pega_campo(bloco_lido.data(), declarado + 1u, &tamanho, 8) != 0) return FPEPSON1_ERRO_PROTOCOLO;
      // The byte goes through unsigned char so that a high one is not sign-extended: 0xF3 yields
      // 'F' and '3'. The length returned by the field bounds the loop, not a terminator, as the
      // data may contain zero bytes.
      for (int i = 0; caracter != nullptr && i < tamanho; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bloco_lido[i]));
        if (caracter(hex[0]) != 0 || caracter(hex[1]) != 0) return FPEPSON1_ERRO_PROTOCOLO;
      }
    }
    if (progresso(texto, "Blocos:%9ld", blocos) != 0) return FPEPSON1_ERRO_PROTOCOLO;
    if (ultimo) return 0;
  }
}

// Reads the whole detail memory straight from the protocol buffer, not through the field routines:
// flag at byte 6, length in the four bytes from 7, data from 11. Unlike le_mfd, it hands the bytes
// over raw.
int c85_mfd_em_disco(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto texto) {
  constexpr int kDados = 11;
  int r = lmfd(kCmdMfdCoo, kToda, kMfdPrimeiro);
  if (r != 0) return r;
  for (long blocos = 0; r == 0; ++blocos) {
    // An answer without its block would be asked for again forever.
    if (ECFIF_tam_resposta_ecf < kDados) return FPEPSON1_ERRO_PROTOCOLO;
    if (ECFIF_buffer_protocolo[6] == 'N') break;
    if (caracter != nullptr) {
      // Two pairs of digits make one BCD number: 0x05 and 0x12 join as 0x0512, which is 512, and
      // the whole answer must then be 523 bytes long.
      const uint16_t bcd = static_cast<uint16_t>((FPEPSON1_le_bcd2(7) << 8) | FPEPSON1_le_bcd2(9));
      const int n = rotinas::bcd_para_inteiro(bcd);
      // The command layer takes a block only at its declared length.
      if (n != ECFIF_tam_resposta_ecf - kDados) return ECFIF_RESPOSTA_CURTA;
      for (int i = 0; i < n; ++i)
        if (caracter(ECFIF_buffer_protocolo[kDados + i]) != 0) return -1;
    }
    if (progresso(texto, "Blocos:%9ld", blocos) != 0) return -1;
    r = lmfd(kCmdMfdCoo, kToda, kMfdTudoSeguinte);
  }
  // Reached with r at 0 only when the printer flagged the end. A failed request leaves the loop
  // with r set, so the closing line marks a complete reading.
  if (r == 0) rotinas::escreve_texto_pela_funcao("\nFim da leitura da Memoria Fita-Detalhe.\n", caracter);
  return r;
}

// Runs the maker's reader for a range and has its output signed into `caminho`. The steps depend
// on their order: check the arguments, release the port, remove old output, run, judge the exit
// status, and only then sign.
int executa_leitor_mfd(const char* caminho, int modo, const char* primeiro, const char* ultimo) {
  // The limits go into a shell command line: digits only.
  if (caminho == nullptr || primeiro == nullptr || ultimo == nullptr || !so_digitos(primeiro) || !so_digitos(ultimo))
    return FPEPSON1_ERRO_CAMPOS;
  // The maker's program talks to the printer itself; the next command sets
  // the port up again.
  nSERIALencerra(ECFIF_porta_serial);
  // Without this the next command would take the closed port for a configured one.
  FPEPSON1_porta_configurada = 0;
  // What an earlier run left must not pass for this one's; the caller's
  // file stays until the new one takes its place.
  std::remove(kSaidaLeitor);
  // With limits 000001 and 000250 and mode 2 the line reads "./EpsonLeMFD_s 000001 000250 2
  // EpsonMFD". The caller's path stays out of it.
  char linha[96];
  std::snprintf(linha, sizeof linha, "%s %s %s %d %s", kLeitor, primeiro, ultimo, modo, "EpsonMFD");
  const int s = epson_roda_comando(linha);
  loga(kLogErro, "system(%s)=%d.", linha, s);
  // A negative value is no wait status, so it must be caught before the macros decode it.
  if (s < 0) return kNaoIniciado;
  // WEXITSTATUS means something only after a normal exit; a reader killed by a signal counts as
  // failed too.
  if (!WIFEXITED(s) || WEXITSTATUS(s) != 0) return kFalhou;
  return ECFIF_assina_paf(kSaidaLeitor, caminho);
}

// The fiscal memory into the callbacks by range: faixa of `tamanho`
// characters, the extensions of a complete (modo 1) or simplified reading.
int mf_em_disco(const char* nome, rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa,
                int modo, std::size_t tamanho, int extensao) {
  int r;
  if (!quadro_serial::ecfaux_so_digitos(faixa, tamanho)) {
    r = FPEPSON1_ERRO_CAMPOS;
  } else {
    // By date, a complete reading starts with 8 | 1 = 9 and continues with 13; a simplified one by
    // reduction uses 10 and then 14. Any mode other than 1 is simplified.
    const int primeira = kParaOPdv | extensao | (modo == 1 ? 0 : kSimplificada);
    r = le_mf(c, t, faixa, primeira, primeira | kSeguinte);
  }
  loga(kLogErro, "%s(,,%s,%d)=%d.", nome, ou_nulo(faixa), modo, r);
  return r;
}

// Clears the caller's count so that a leftover value is not read as data received.
int nao_suportado(int* quantos) {
  if (quantos != nullptr) *quantos = 0;
  return kNaoSuportado;
}

}  // namespace

int roda_no_shell(const char* linha) { return std::system(linha); }

// The reader is started through this pointer, so it can be replaced. A replacement must return
// what std::system does: a negative value when nothing started, otherwise a wait status.
int (*epson_roda_comando)(const char* linha) = roda_no_shell;

// Takes the extension bits as they come: the caller must include kParaOPdv and, in `seguintes`,
// kSeguinte.
int epson_le_mf_em_disco(rotinas::FuncaoCaracter caracter, quadro_serial::FuncaoTexto texto, const char* faixa,
                         int primeira, int seguintes) {
  return le_mf(caracter, texto, faixa, primeira, seguintes);
}

// Without kParaOPdv in the extension this is the printed form, so no lines are collected here.
int epson_le_mf_por_data(const char* faixa, int completa) {
  return leitura_mf(faixa, completa != 0 ? kPorData : kPorData | kSimplificada);
}

int epson_mf_em_disco_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa, int modo) {
  return mf_em_disco("mf_em_disco_por_data", c, t, faixa, modo, 12, kPorData);
}

int epson_mf_em_disco_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa,
                                  int modo) {
  return mf_em_disco("mf_em_disco_por_reducao", c, t, faixa, modo, 8, 0);
}

// The range is checked in lmfd, after the status query, so a printer that is not ready is reported
// ahead of a bad range.
int epson_mfd_em_disco_por_coo(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa) {
  int r = le_mfd(c, t, faixa, kCmdMfdCoo);
  loga(kLogErro, "mfd_em_disco_por_coo(,,%s)=%d.", ou_nulo(faixa), r);
  return r;
}

int epson_mfd_em_disco_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto t, const char* faixa) {
  int r = le_mfd(c, t, faixa, kCmdMfdData);
  loga(kLogErro, "mfd_em_disco_por_data(,,%s)=%d.", ou_nulo(faixa), r);
  return r;
}

// Any type other than kMfdPorCoo is read by date. With no progress callback, only the character
// sink can stop the transfer from the caller's side.
int epson_mfd_por_tipo(int tipo, rotinas::FuncaoCaracter c, const char* faixa) {
  return tipo == quadro_serial::kMfdPorCoo ? epson_mfd_em_disco_por_coo(c, nullptr, faixa)
                                           : epson_mfd_em_disco_por_data(c, nullptr, faixa);
}

int epson_executa_leitor(const char* caminho, int modo, const char* primeiro, const char* ultimo) {
  return executa_leitor_mfd(caminho, modo, primeiro, ultimo);
}

}  // namespace epson1

using namespace epson1;

namespace {

constexpr int kFalhaInterna = FPEPSON1_SEM_MEMORIA;

// A printed reading, logged under the bit of the predicates.
int impressa(const char* nome, const char* faixa, int (*leitura)(const char*, int), int extensao) {
  return yv::guard(kFalhaInterna, [&] {
    int r = leitura(faixa, extensao);
    loga(kLogDetalhe, "%s(%s)=%d.", nome, ou_nulo(faixa), r);
    return r;
  });
}

}  // namespace

int FPEPSON1_leitura_mf(const char* faixa, int extensao) {
  return yv::guard(kFalhaInterna, [&] { return leitura_mf(faixa, extensao); });
}

int ECFIF_mf_le_por_reducoes(const char* faixa) { return impressa("mf_le_por_reducoes", faixa, leitura_mf, 0); }

int ECFIF_mf_le_simpl_por_reducoes(const char* faixa) {
  return impressa("mf_le_simpl_por_reducoes", faixa, leitura_mf, kSimplificada);
}

int FPEPSON1_lmfd_por_coo(const char* faixa, int extensao) {
  return yv::guard(kFalhaInterna, [&] { return lmfd(kCmdMfdCoo, faixa, extensao); });
}

int FPEPSON1_lmfd_por_data(const char* faixa, int extensao) {
  return yv::guard(kFalhaInterna, [&] { return lmfd(kCmdMfdData, faixa, extensao); });
}

int ECFIF_c85_mfd_le_por_coo(const char* faixa) {
  // The lambda fixes the command so that lmfd fits the two-argument pointer impressa expects; it
  // must capture nothing to convert to one.
  return impressa("c85_mfd_le_por_coo", faixa, [](const char* f, int e) { return lmfd(kCmdMfdCoo, f, e); }, 0);
}

int ECFIF_c85_mfd_le_por_data(const char* faixa) {
  return yv::guard(kFalhaInterna, [&] {
    int r = lmfd(kCmdMfdData, faixa, 0);
    loga(kLogErro, "mfd_em_disco_por_data(,,%s)=%d.", ou_nulo(faixa), r);
    return r;
  });
}

int ECFIF_mf_em_disco(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso) {
  return yv::guard(kFalhaInterna, [&] {
    int r = epson_le_status();
    if (r == 0) {
      // This check ranks paper ahead of the upper bits of s1, which pronta_para_transferir tests
      // first. With s1 = 0x11 the result here is FPEPSON1_SEM_PAPEL, where le_mf alone would give
      // kNaoPronta. le_mf then queries the status again and applies its wider test.
      const unsigned char s0 = ECFIF_buffer_protocolo[0], s1 = ECFIF_buffer_protocolo[1];
      if ((s0 & 0x20) != 0)
        r = kNaoPronta;
      else if ((s1 & 0x0F) != 0)
        r = FPEPSON1_SEM_PAPEL;
      else if ((s0 & 0x40) != 0)
        r = FPEPSON1_FALHA_IMPRESSORA;
    }
    // Reductions 0001 to 9999 cover the whole range four digits allow; the extension is 8 for the
    // first request and 12 for the rest.
    if (r == 0) r = le_mf(caracter, progresso, "00019999", kParaOPdv, kParaOPdv | kSeguinte);
    loga(kLogErro, "mf_em_disco(,)=%d.", r);
    return r;
  });
}

int ECFIF_mf_em_disco_por_data(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso,
                               const char* faixa, int modo) {
  return yv::guard(kFalhaInterna, [&] { return epson_mf_em_disco_por_data(caracter, progresso, faixa, modo); });
}

int ECFIF_mf_em_disco_por_reducao(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso,
                                  const char* faixa, int modo) {
  return yv::guard(kFalhaInterna, [&] { return epson_mf_em_disco_por_reducao(caracter, progresso, faixa, modo); });
}

// The shared declaration passes the two callbacks as untyped pointers.
int ECFIF_mfd_em_disco_por_coo(const char* caracter, const char* progresso, const char* faixa) {
  return yv::guard(kFalhaInterna, [&] {
    // The untyped pointers get their callback types back here, before the driver's own routine
    // calls them.
    return epson_mfd_em_disco_por_coo(quadro_serial::como_funcao<FPEPSON1_pfunc_caracter>(caracter),
                                      quadro_serial::como_funcao<FPEPSON1_pfunc_progresso>(progresso), faixa);
  });
}

int ECFIF_mfd_em_disco_por_data(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso,
                                const char* faixa) {
  return yv::guard(kFalhaInterna, [&] { return epson_mfd_em_disco_por_data(caracter, progresso, faixa); });
}

int ECFIF_c85_mfd_em_disco(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso) {
  return yv::guard(kFalhaInterna, [&] { return c85_mfd_em_disco(caracter, progresso); });
}

// The download entries exist so that callers find every function of the interface; they contact no
// printer and leave the other arguments untouched.
int ECFIF_binMF_em_arq(const char*, int* quantos, const void*, int) { return nao_suportado(quantos); }
int ECFIF_binMF_por_data(const char*, int* quantos, const void*, int, const char*, const char*) {
  return nao_suportado(quantos);
}
int ECFIF_binMF_por_crz(const char*, int* quantos, const void*, int, const char*, const char*) {
  return nao_suportado(quantos);
}
int ECFIF_binMFD_por_data(const char*, int* quantos, const void*, int, const char*, const char*) {
  return nao_suportado(quantos);
}
int ECFIF_binMFD_por_coo(const char*, int* quantos, const void*, int, const char*, const char*) {
  return nao_suportado(quantos);
}

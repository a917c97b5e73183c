// The Daruma fiscal- and detail-memory readings: printed, through the POS's
// callbacks line by line (the frame writes them into files and signs them),
// and the binary downloads of the whole fiscal memory block by block and of
// a detail-memory range over the block protocol.
#include <cstdio>
#include <cstring>
#include <string>

#include "daruma1_interno.hpp"
#include "yv_boundary.hpp"

namespace daruma1 {
namespace {

constexpr int kLeituraMf = 233, kLeTabela = 201;
// The whole memory is 1024 blocks of 1024 bytes, 1,048,576 in all. The data of a block starts
// after the 9 characters of the answer's head.
constexpr int kBlocosMf = 1024, kTamBlocoMf = 1024, kCabecalhoBlocoMf = 9;
constexpr int kBlocoMfd = 7;

// The reading under way: the POS's callbacks and the lines handed over.
rotinas::FuncaoCaracter g_caracter = nullptr;
quadro_serial::FuncaoTexto g_progresso = nullptr;
long g_linhas = 0;

// Receives the lines while leitura_serial() runs its command. It answers 1 for a null line or when
// a callback returns nonzero, and 0 otherwise.
int consome_linha(const char* linha) {
  if (linha == nullptr) return 1;
  // An empty line marks the end of the reading. It gets a closing text in its place and is not
  // counted.
  if (linha[0] == '\0') {
    rotinas::escreve_texto_pela_funcao("\nFim da leitura da Memoria Fiscal.\n", g_caracter);
    return 0;
  }
  if (g_caracter != nullptr) {
    // The accents are converted in place, one byte for one byte, so the work is done on a copy and
    // the caller's line stays as it was.
    std::string t(linha);
    drm_traduz_texto(t.data());
    if (rotinas::escreve_texto_pela_funcao(t.c_str(), g_caracter) != 0) return 1;
  }
  if (g_progresso != nullptr) {
    char texto[32];
    // The count is of lines already handed over, since it goes up after both callbacks accepted
    // the line; the first call therefore shows 0.
    std::snprintf(texto, sizeof texto, "Linhas:%9ld", g_linhas);
    if (g_progresso(texto) != 0) return 1;
  }
  ++g_linhas;
  return 0;
}

// The consumer takes nothing but the line, so the callbacks and the count travel in file-wide
// variables. Two readings at the same time would mix their lines, so one must end before another
// starts.
int leitura_serial(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, int tipo, int comando,
                   const std::string& argumento) {
  g_caracter = c;
  g_progresso = p;
  g_linhas = 0;
  // The mode and the consumer must be set before the command, because the lines arrive while it
  // runs. They are put back afterwards, or the next ordinary command would have its answer taken
  // as lines.
  drm_modo_linhas = 1;
  drm_consumidor_linhas = consome_linha;
  int r = FPDARUMA1_exec_argum(tipo, comando, argumento.c_str());
  drm_modo_linhas = 0;
  drm_consumidor_linhas = nullptr;
  g_caracter = nullptr;
  g_progresso = nullptr;
  return r;
}

// A range is its digits whole: a longer one would be cut to another, a
// letter would go to the printer.
bool faixa_invalida(const char* faixa, std::size_t n) { return !quadro_serial::ecfaux_so_digitos(faixa, n); }

// A download needs a file to go to.
bool sem_caminho(const char* caminho) { return caminho == nullptr || caminho[0] == '\0'; }

// "00", the first reduction, "00", the last.
std::string reducoes(const char* faixa) {
  // "00120034" becomes "000012000034", 12 characters, the same width as a range of dates. The
  // range must already hold its 8 digits, as both slices read it without a check.
  return "00" + std::string(faixa, 4) + "00" + std::string(faixa + 4, 4);
}

// The first digit of the argument chooses the form: "3" the complete reading and "2" the
// simplified one, both printed. The readings that go through the callbacks use "1" and "0"
// instead.
int mf_le_por_reducoes(const char* faixa, bool completa) {
  if (faixa_invalida(faixa, 8)) return FPDARUMA1_ERRO_ARGUMENTO;
  return FPDARUMA1_exec_argum('F', kLeituraMf, ((completa ? "3" : "2") + reducoes(faixa)).c_str());
}

// The whole fiscal memory into `caminho`, replaced only when every block
// came and reached the disk: 2 without a path, 44 when the new file cannot
// be made (nothing read), 45 when a write, sync or rename failed, else the
// failing block's answer; on any failure the file of that name stays as it
// was.
int bin_mf(const char* caminho, FPDARUMA1_pfunc_progresso progresso) {
  if (caminho == nullptr || caminho[0] == '\0') return FPDARUMA1_ERRO_ARGUMENTO;
  quadro_serial::ArquivoInteiro arquivo(caminho);
  if (!arquivo.aberto()) return FPDARUMA1_SEM_MEMORIA;
  long total = 0;
  int r = 0;
  // The progress call comes before the test that ends the loop, so after the last block it runs
  // once more, with b = 1024, and shows the final total.
  for (int b = 0;; ++b) {
    if (progresso != nullptr) {
      char texto[32];
      std::snprintf(texto, sizeof texto, "%s%10ldb", "Arq.MF", total);
      progresso(texto);
    }
    if (b >= kBlocosMf) break;
    char a[8];
    // The block number goes as four hexadecimal digits: block 10 is "001000A" and the last, 1023,
    // is "00103FF". The seven characters and the NUL fill the buffer exactly.
    std::snprintf(a, sizeof a, "001%04X", b);
    if ((r = FPDARUMA1_exec_argum('R', kLeTabela, a)) != 0) break;
    // The block is the answer's text after its head, never its CR and BCC.
    int n = tam_resposta() - 2 - kCabecalhoBlocoMf;
    // An answer of 1035 characters holds 1035 - 2 - 9 = 1024 bytes of data, and one of 523 holds
    // 512. One shorter than its head and tail would give a negative count, which is taken as 0.
    n = n < 0 ? 0 : n > kTamBlocoMf ? kTamBlocoMf : n;
    if (!arquivo.escreve(ECFIF_buffer_protocolo + kCabecalhoBlocoMf, static_cast<std::size_t>(n))) {
      r = FPDARUMA1_ERRO_GRAVACAO;
      break;
    }
    total += n;
  }
  // The new file takes the old one's place in conclui(), so it is called only when no block
  // failed; an earlier error keeps its own code.
  if (r == 0 && !arquivo.conclui()) r = FPDARUMA1_ERRO_GRAVACAO;
  return r;
}

}  // namespace

// ---- the frame's roles ----

int memorias_mf_le_por_data(const char* faixa, int completa) {
  // The range is 12 digits, two dates of six. Any nonzero value asks for the complete reading
  // here, whereas memorias_mf_por_data() takes just the value 1 as such.
  if (faixa_invalida(faixa, 12)) return FPDARUMA1_ERRO_ARGUMENTO;
  return FPDARUMA1_exec_argum('F', kLeituraMf, ((completa != 0 ? "3" : "2") + std::string(faixa, 12)).c_str());
}

int memorias_mf_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa, int modo) {
  // The range is checked before the string is built from it and before the line mode is turned on,
  // so a refused range leaves the printer untouched.
  int r = faixa_invalida(faixa, 12) ? FPDARUMA1_ERRO_ARGUMENTO
                               : leitura_serial(c, p, 'F', kLeituraMf, (modo == 1 ? "1" : "0") + std::string(faixa));
  loga(kLog1, "mf_em_disco_por_data(,,%s,%d)=%d.", texto_log(faixa), modo, r);
  return r;
}

int memorias_mf_por_reducao(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa, int modo) {
  int r = faixa_invalida(faixa, 8) ? FPDARUMA1_ERRO_ARGUMENTO
                              : leitura_serial(c, p, 'F', kLeituraMf, (modo == 1 ? "1" : "0") + reducoes(faixa));
  loga(kLog1, "mf_em_disco_por_reducao(,,%s,%d)=%d.", texto_log(faixa), modo, r);
  return r;
}

int memorias_mfd_por_coo(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa) {
  // The 12 digits are the first and the last COO, six digits each, after the selector "023".
  int r = faixa_invalida(faixa, 12) ? FPDARUMA1_ERRO_ARGUMENTO : leitura_serial(c, p, 'R', kLeTabela, "023" + std::string(faixa));
  loga(kLog1, "mfd_em_disco_por_coo(,,%s)=%d.", texto_log(faixa), r);
  return r;
}

int memorias_mfd_por_data(rotinas::FuncaoCaracter c, quadro_serial::FuncaoTexto p, const char* faixa) {
  // The digits after the range are fixed: they are the same whatever dates are asked for.
  int r = faixa_invalida(faixa, 12) ? FPDARUMA1_ERRO_ARGUMENTO
                               : leitura_serial(c, p, 'R', kLeTabela,
                                                "024" + std::string(faixa) + std::string(16, '1') + "11110000000000000");
  loga(kLog1, "mfd_em_disco_por_data(,,%s)=%d.", texto_log(faixa), r);
  return r;
}

}  // namespace daruma1

using namespace daruma1;

namespace {
constexpr int kFalha = FPDARUMA1_ERRO_ARGUMENTO;
}

int ECFIF_mf_le_por_reducoes(const char* faixa) {
  return yv::guard(kFalha, [&] {
    int r = mf_le_por_reducoes(faixa, true);
    loga(kLog2, "mf_le_por_reducoes(%s)=%d.", texto_log(faixa), r);
    return r;
  });
}

int ECFIF_mf_le_simpl_por_reducoes(const char* faixa) {
  return yv::guard(kFalha, [&] {
    int r = mf_le_por_reducoes(faixa, false);
    loga(kLog2, "mf_le_simpl_por_reducoes(%s)=%d.", texto_log(faixa), r);
    return r;
  });
}

// At least one callback is needed; without both, the lines would have nobody to receive them, and
// the call is refused before the printer is asked. The range runs from reduction 0000 to 9999, in
// the complete form.
int ECFIF_mf_em_disco(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso) {
  return yv::guard(kFalha, [&] {
    int r = FPDARUMA1_ERRO_ARGUMENTO;
    if (caracter != nullptr || progresso != nullptr) {
      r = memorias_mf_por_reducao(caracter, progresso, "00009999", 1);
      loga(kLog2, "mf_em_disco_por_reducao(%s,%d)=%d.", "00009999", 1, r);
    }
    loga(kLog1, "mf_em_disco()=%d.", r);
    return r;
  });
}

int ECFIF_mf_em_disco_por_data(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso,
                               const char* faixa, int completa) {
  return yv::guard(kFalha, [&] {
    int r = memorias_mf_por_data(caracter, progresso, faixa, completa);
    loga(kLog2, "mf_em_disco_por_data(%s,%d)=%d.", texto_log(faixa), completa, r);
    return r;
  });
}

int ECFIF_mf_em_disco_por_reducao(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso,
                                  const char* faixa, int completa) {
  return yv::guard(kFalha, [&] {
    int r = memorias_mf_por_reducao(caracter, progresso, faixa, completa);
    loga(kLog2, "mf_em_disco_por_reducao(%s,%d)=%d.", texto_log(faixa), completa, r);
    return r;
  });
}

// The two callbacks come in declared as text pointers and are turned back into function pointers
// before use.
int ECFIF_mfd_em_disco_por_coo(const char* caracter, const char* progresso, const char* faixa) {
  return yv::guard(kFalha, [&] {
    return memorias_mfd_por_coo(quadro_serial::como_funcao<FPDARUMA1_pfunc_caracter>(caracter),
                                quadro_serial::como_funcao<FPDARUMA1_pfunc_progresso>(progresso), faixa);
  });
}

int ECFIF_mfd_em_disco_por_data(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso,
                                const char* faixa) {
  return yv::guard(kFalha, [&] { return memorias_mfd_por_data(caracter, progresso, faixa); });
}

// Sends the same command and argument as memorias_mfd_por_coo(), but with no line consumer set, so
// no lines go to the POS.
int ECFIF_c85_mfd_le_por_coo(const char* faixa) {
  return yv::guard(kFalha, [&] {
    int r = faixa_invalida(faixa, 12) ? FPDARUMA1_ERRO_ARGUMENTO
                                 : FPDARUMA1_exec_argum('R', kLeTabela, ("023" + std::string(faixa)).c_str());
    loga(kLog2, "c85_mfd_le_por_coo(%s)=%d.", texto_log(faixa), r);
    return r;
  });
}

int ECFIF_binMF_em_arq(const char* caminho, int* quantos, FPDARUMA1_pfunc_progresso progresso, int) {
  return yv::guard(kFalha, [&] {
    // The count may be null; when given, it is set to 0 before the path is looked at.
    if (quantos != nullptr) *quantos = 0;
    return bin_mf(caminho, progresso);
  });
}

int ECFIF_binMFD_por_data(const char* caminho, int* quantos, FPDARUMA1_pfunc_progresso progresso, int,
                          const char* primeira, const char* segunda) {
  return yv::guard(kFalha, [&] {
    if (quantos != nullptr) *quantos = 0;
    // Both dates are checked for 8 digits before they are compared and sliced. The flag true tells
    // the comparison that they are dates; the COO download passes false.
    if (sem_caminho(caminho) || faixa_invalida(primeira, 8) || faixa_invalida(segunda, 8) ||
        !quadro_serial::ecfaux_em_ordem(primeira, segunda, 8, true))
      return static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO);
    // Each date loses its characters 4 and 5, the century, so DDMMCCYY becomes DDMMYY. With "0071"
    // in front the argument has 4 + 6 + 6 = 16 characters.
    const std::string a = "0071" + std::string(primeira, 4) + std::string(primeira + 6, 2) + std::string(segunda, 4) +
                          std::string(segunda + 6, 2);
    return drm_executa_blocos('R', kLeTabela, a.c_str(), kBlocoMfd, caminho, progresso, "Arq.MFD");
  });
}

int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, FPDARUMA1_pfunc_progresso progresso, int,
                         const char* primeiro, const char* segundo) {
  return yv::guard(kFalha, [&] {
    if (quantos != nullptr) *quantos = 0;
    if (sem_caminho(caminho) || faixa_invalida(primeiro, 6) || faixa_invalida(segundo, 6) ||
        !quadro_serial::ecfaux_em_ordem(primeiro, segundo, 6, false))
      return static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO);
    // The argument is also 16 characters: "0072" and two COOs of six digits.
    return drm_executa_blocos('R', kLeTabela, ("0072" + std::string(primeiro) + segundo).c_str(), kBlocoMfd, caminho,
                              progresso, "Arq.MFD");
  });
}

int ECFIF_mf_dia_livre(void) {
  // The result is a value and not an error code, so the fallback is 0 here and not kFalha; a
  // failed reading gives 0 too.
  return yv::guard(0, [] {
    int r = executa_leitura("025");
    if (r != 0) {
      loga(kLog1, "mf_dia_livre()=%d, tratado como OK.", r);
      return 0;
    }
    // Without the cast, a platform with signed char would see the byte 0x80 as -128 and the test
    // would never be true.
    r = static_cast<unsigned char>(resposta_em(5)) >= 0x80 ? 5 : 0;
    loga(kLog2, "mf_dia_livre()=%d.", r);
    return r;
  });
}

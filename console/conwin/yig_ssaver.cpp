// The screen saver of the console windows, its definition files, the token files and key match they are read with, and the operations kept for the POS without effect.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conwin.h"
#include "rtclock.h"
#include "yig_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"

extern "C" {
YIG_ssaver_reg YIG_ssaver_def = {};
// With the initial type the definition is looked for in /SS/A/SSAVER.CFG.
char YIG_ssaver_path[80] = "/SS";
char YIG_ssaver_tipo = 'A';
}

// recarrega copies kPadrao over the structure byte by byte, so a change of its size or layout must
// stop the build.
static_assert(sizeof(YIG_ssaver_reg) == 37);
static_assert(offsetof(YIG_ssaver_reg, situacao) == 9);

namespace {

constexpr size_t kMaxLinha = 2047;
// Compared with "greater than": an event 300 after the last reading does not reload, one at 301
// does.
constexpr int kSegundosRecarga = 300;

// The definition's image before its files are read: never starts, no situation.
constexpr unsigned char kPadrao[37] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x06, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff,
                                       0x01, 0x00, 0x00, 0x00, 0xb4, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

struct Protetor {
  bool iniciado = false;
  bool ativo = false;
  RTCLOCK_momento ultima_atividade = 0;
  RTCLOCK_momento ultima_recarga = 0;
};
Protetor g_ss;

bool branco(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Takes an int so that the whole value is checked before narrowing: 322 gives 'A', not the 'B' of
// its low byte. Lower case also falls back to 'A'.
char tipo_valido(int t) { return t >= 'A' && t <= 'Z' ? static_cast<char>(t) : 'A'; }

std::string diretorio(char tipo) {
  std::string d = YIG_ssaver_path;
  if (!d.empty() && d.back() != '/') d += '/';
  d += tipo_valido(tipo);
  d += '/';
  return d;
}

int trata_token_ss(const char* token) {
  // A value past 32 bits, or no number, keeps what the definition had.
  if (const char* v = YIG_compara_argumento(token, "TEMPO=")) {
    if (const auto n = yv::number_as<int32_t>(v)) YIG_ssaver_def.tempo = *n;
  } else if (const char* v = YIG_compara_argumento(token, "SITUACAO=")) {
    if (const auto n = yv::number_as<int32_t>(v)) YIG_ssaver_def.situacao = *n;
  }
  return 0;
}

void recarrega() {
  std::memcpy(&YIG_ssaver_def, kPadrao, sizeof kPadrao);
  YIG_ssaver_tipo = tipo_valido(YIG_ssaver_tipo);
  const std::string d = diretorio(YIG_ssaver_tipo);
  if (!yv::file_exists(d + "SSAVER.CFG")) return;
  YIG_le_arq_de_argumentos((d + "SSAVER.CFG").c_str(), trata_token_ss);
  YIG_le_arq_de_argumentos((d + "SSAVERA.CFG").c_str(), trata_token_ss);
}

// Only a real change is reported. The flag is set before the call, so YIG_ssaver_ativo already
// gives the new state while the report is made.
void muda_estado(bool ativo) {
  if (g_ss.ativo == ativo) return;
  g_ss.ativo = ativo;
  YIG_ajusta_situacao();
}

}  // namespace

namespace yig {

bool le_linhas(const char* caminho, const std::function<void(const char* linha)>& f) {
  if (caminho == nullptr) return true;
  std::FILE* arq = std::fopen(caminho, "rb");
  if (arq == nullptr) return true;
  // Closes the file on every way out, including an exception thrown by f.
  struct Fecha {
    std::FILE* a;
    ~Fecha() { std::fclose(a); }
  } fecha{arq};
  std::string linha;
  try {
    // Room for the longest line is taken once, so the push_back below never has to grow the buffer
    // and this is the one place that gives false.
    linha.reserve(kMaxLinha + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (;;) {
    // Kept as an int so that byte 255 is not mistaken for EOF.
    const int c = std::fgetc(arq);
    if (c == EOF || c == 26) return true;
    if (c != '\n') {
      if (linha.size() >= kMaxLinha) return true;
      linha.push_back(static_cast<char>(c));
      continue;
    }
    size_t i = 0;
    while (i < linha.size() && branco(static_cast<unsigned char>(linha[i]))) ++i;
    // The pointer is good only during the call, as the buffer is reused. A carriage return before
    // the line feed is still at the end, and a blank line arrives as an empty string.
    f(linha.c_str() + i);
    linha.clear();
  }
}

}  // namespace yig

extern "C" {

// Splits each line at blanks: "TEMPO=60 SITUACAO=2" makes two calls of trata. Each token lives
// only for its call, the result of trata is ignored, and 0 is returned even when nothing was read.
int YIG_le_arq_de_argumentos(const char* arquivo, YIG_trata_token trata) {
  if (trata == nullptr) return 0;
  yv::guard_void([&] {
    yig::le_linhas(arquivo, [&](const char* linha) {
      std::string l = linha;
      size_t i = 0;
      while (i < l.size()) {
        while (i < l.size() && branco(static_cast<unsigned char>(l[i]))) ++i;
        size_t fim = i;
        while (fim < l.size() && !branco(static_cast<unsigned char>(l[fim]))) ++fim;
        // Trailing blanks leave fim equal to i, and no empty token is handed on.
        if (fim > i) trata(l.substr(i, fim - i).c_str());
        i = fim;
      }
    });
  });
  return 0;
}

// Only texto is folded, so chave must be written in upper case. "tempo=60" with "TEMPO=" returns a
// pointer to "60" inside texto, not a copy. A shorter texto fails at its final zero, before
// anything past it is read.
char* YIG_compara_argumento(const char* texto, const char* chave) {
  if (texto == nullptr || chave == nullptr) return nullptr;
  size_t i = 0;
  for (; chave[i] != '\0'; ++i) {
    char c = texto[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != chave[i]) return nullptr;
  }
  return const_cast<char*>(texto + i);
}

char* YIG_MsgErro(int codigo) {
  // One buffer for all calls: the next message overwrites the last. The longest int needs 23 bytes
  // with the final zero.
  static char texto[32];
  std::snprintf(texto, sizeof texto, "YIG: erro %d.", codigo);
  return texto;
}

int YIG_ssaver_trata(int evento) {
  return yv::guard(0, [&] {
    if (YIG_sem_graficos != 0) return 0;
    const RTCLOCK_momento agora = RTCLOCK_instante();
    if (!g_ss.iniciado) {
      recarrega();
      g_ss.iniciado = true;
      g_ss.ultima_atividade = g_ss.ultima_recarga = agora;
    }
    // The second test catches a clock set back, which would otherwise hold off the reload until
    // the old time came round again.
    if (agora - g_ss.ultima_recarga > kSegundosRecarga || agora < g_ss.ultima_recarga) {
      recarrega();
      g_ss.ultima_recarga = agora;
    }
    const int32_t tempo = YIG_ssaver_def.tempo;
    // A negative time switches the saver off and ends a running one; the event itself is then not
    // looked at.
    if (tempo < 0) {
      muda_estado(false);
      return 0;
    }
    if (evento == -1) {
      // With tempo 60 and the last activity at 1000, the first event -1 at 1060 or later starts
      // the saver.
      if (!g_ss.ativo && agora - g_ss.ultima_atividade >= tempo) muda_estado(true);
    } else if (evento == 0) {
      muda_estado(false);
      g_ss.ultima_atividade = agora;
    } else if (evento == -2) {
      // Moves the last activity back far enough for the next -1 to start the saver: with tempo 60
      // the difference is already 61.
      g_ss.ultima_atividade = agora - tempo - 1;
    }
    return 0;
  });
}

int YIG_ssaver_muda_tipo(int tipo, int forca) {
  return yv::guard(static_cast<int>(YIG_ssaver_tipo), [&] {
    const char t = tipo_valido(tipo);
    if (forca != 0 || yv::file_exists(diretorio(t) + "SSAVER.CFG")) {
      // Counts as activity and ends a running saver before the definition is replaced.
      YIG_ssaver_trata(0);
      YIG_ssaver_tipo = t;
      recarrega();
      g_ss.ultima_recarga = RTCLOCK_instante();
    }
    // The type in force, which is still the old one when the new type has no SSAVER.CFG and forca
    // is 0.
    return static_cast<int>(YIG_ssaver_tipo);
  });
}

int YIG_ssaver_ativo(void) { return g_ss.ativo ? 1 : 0; }
// Reads no files: it gives what the last recarrega left, or 0 before the first.
int YIG_ssaver_situacao(void) { return YIG_ssaver_def.situacao; }

int YIG_le_uma_cor(int, uint32_t* a, uint32_t* b, uint32_t* c) {
  // The outputs are zeroed so that the caller does not read uninitialised values.
  if (a != nullptr) *a = 0;
  if (b != nullptr) *b = 0;
  if (c != nullptr) *c = 0;
  return 0;
}
int YIG_altera_uma_cor(int, uint32_t, uint32_t, uint32_t) { return 0; }
int YIG_grava_cores(const char*) { return 0; }
int YIG_carrega_cores(const char*) { return 0; }
int YIG_DesenhaArquivoPCX(const char*, int, int) { return 0; }
int YIG_DesenhaArquivoTexto(int, const char*) { return 0; }

}  // extern "C"

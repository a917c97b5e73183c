// The log files through the stream-fault rig (testing/fluxo): a line, a
// dump and the line buffer's write-out appended, and a line written into a
// fixed-size file, with each write and sync failing and killed at each
// write; then the next line written, as the program goes on.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>

#include "fluxo.hpp"
#include "genlog.h"
#include "powerloss.hpp"
#include "yvtest.hpp"

namespace {

const char* const kArquivo = "d/log.YL1";
// Long enough that half a write ends inside a line's text, past its prefix.
const std::string kTexto = "venda 1234 item 56 valor 78,90 operador 12 caixa 3 cupom 4567";

// Closed after every line, no banners: the file holds only what each call
// writes, and no descriptor outlives a run.
GENLOG_def g_anexa{"LGF", kArquivo, nullptr, 0x42, 0, 0x25, 0, 0, 26, 0, 0};
GENLOG_def g_fixo{"LGF", kArquivo, nullptr, 0x42, 0, 0x24, 0, 600, 26, 0, 0};

// A line's prefix (compact time, the writing thread) is the run's own; so
// is where a fixed-size file's fill begins, which the writing thread's id
// moves: the text is compared, the fill checked apart.
std::string sem_prefixo(const std::string& t) {
  static const std::regex prefixo("(^|\n)[0-9A-Za-z?]{3} [0-9]+ ");
  const std::size_t texto = t.find_last_not_of('\x1a');
  return std::regex_replace(t.substr(0, texto == std::string::npos ? 0 : texto + 1), prefixo, "$1hms tid ");
}

std::size_t prefixo_comum(const std::string& a, const std::string& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  return k;
}

// A log line has no answer: the call's lines are each in the file whole or
// lost (a line the disk did not take is cut back, and those after it in
// the same write with it), the file's bytes before them as they were.
// Killed, the last line may be torn (a crash cuts a write short).
std::string regra(const fluxo::Caso& c) {
  if (c.antes && !c.depois) return "the log file is gone";
  const std::string antes = c.antes.value_or(""), depois = c.depois.value_or("");
  const std::size_t k = prefixo_comum(depois, c.novo);
  if (k != depois.size() || k < antes.size() || depois.compare(0, antes.size(), antes) != 0)
    return "the file (" + std::to_string(depois.size()) + " bytes) is neither what it held nor that and the call's lines";
  const bool inteiras = k == antes.size() || k == c.novo.size() || c.novo[k - 1] == '\n';
  if (c.respondeu && !inteiras) return "a torn line stays at byte " + std::to_string(k);
  return "";
}

// The program goes on: its next line is written whole, on a line of its
// own (a line a kill tore is ended first), where the file's text ends.
void proxima_linha(GENLOG_def* d, const fluxo::Caso& c) {
  if (!c.depois) return;
  GENLOG_bufcirc_desativa(d);
  GENLOG_puts(d, "depois");
  const std::string arquivo = yvtest::read_file(kArquivo);
  const std::string& t = *c.depois;
  const std::string linha = (!t.empty() && t.back() != '\n' ? "\r\n" : "") + std::string("hms tid depois\r\n");
  EXPECT_EQ(sem_prefixo(arquivo), t + linha);
  if (d == &g_fixo) {
    EXPECT_EQ(arquivo.size(), 600u) << "a fixed-size file keeps its size";
  }
}

class GenlogFluxo : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("d", 0777);
    ::unlink(kArquivo);
  }
  void TearDown() override { GENLOG_desinstala(d); }

  // The file made with its header, its banner and a line, as an earlier
  // run of the program left it.
  fluxo::Escritor escritor(const char* nome, GENLOG_def* def) {
    d = def;
    GENLOG_instala(d, 0);
    GENLOG_puts(d, "antes");
    fluxo::Escritor e;
    e.nome = nome;
    e.arquivo = kArquivo;
    e.forma = fluxo::Forma::Anexa;
    e.mesmo = sem_prefixo;
    e.regra = regra;
    e.retoma = [def](const fluxo::Caso& c) { proxima_linha(def, c); };
    return e;
  }

  GENLOG_def* d = &g_anexa;
};

// One write a line, and its sync: two records, three ways for the write to
// fail and two for the sync, killed at the write before it and half made.
const fluxo::Contagem kUmaEscrita{2, 1, 1 + 3 + 2 + 2};

TEST_F(GenlogFluxo, ALineIsAppendedWholeOrLost) {
  fluxo::Escritor e = escritor("GENLOG_puts", &g_anexa);
  e.grava = [] {
    GENLOG_puts(&g_anexa, kTexto.c_str());
    return 0;
  };
  EXPECT_EQ(fluxo::roda(e), kUmaEscrita);
}

// The three lines of a dump go out in one write at its end.
TEST_F(GenlogFluxo, ADumpsLinesAreAppendedWholeOrLostTogether) {
  fluxo::Escritor e = escritor("GENLOG_dump", &g_anexa);
  e.grava = [] {
    GENLOG_dump(&g_anexa, "dump", "", kTexto.data(), 60);
    return 0;
  };
  EXPECT_EQ(fluxo::roda(e), kUmaEscrita);
}

// Five lines into a buffer of three, then written out: the count of the
// two dropped and the three held lines, in one write.
TEST_F(GenlogFluxo, TheLineBuffersWriteOutIsAppendedWholeOrLost) {
  fluxo::Escritor e = escritor("GENLOG_bufcirc_flush", &g_anexa);
  e.prepara = [] {
    GENLOG_bufcirc_ativa(&g_anexa, 3);
    for (int i = 0; i < 5; ++i) GENLOG_puts(&g_anexa, (kTexto.substr(0, 40) + std::to_string(i)).c_str());
  };
  e.grava = [] {
    GENLOG_bufcirc_flush(&g_anexa);
    return 0;
  };
  EXPECT_EQ(fluxo::roda(e), kUmaEscrita);
}

// A fixed-size file: the line written over the fill, or the fill as it was.
TEST_F(GenlogFluxo, ALineOfAFixedSizeFileIsWholeOrTheFillStays) {
  fluxo::Escritor e = escritor("GENLOG_puts_fixed_size", &g_fixo);
  e.grava = [] {
    GENLOG_puts(&g_fixo, kTexto.c_str());
    return 0;
  };
  EXPECT_EQ(fluxo::roda(e), kUmaEscrita);
}

// Two programs writing one log: the other makes the file and writes its
// lines between this one's look, which found no file, and this one's
// creation. A look answering "no such file" over the file stands for it;
// the file then keeps the other's lines, and this one's follow them.
TEST_F(GenlogFluxo, AFileMadeAfterTheLookKeepsTheOtherProgramsLines) {
  for (GENLOG_def* def : {&g_anexa, &g_fixo}) {
    SCOPED_TRACE(def == &g_anexa ? "appended" : "fixed size");
    ::unlink(kArquivo);
    d = def;
    GENLOG_instala(d, 0);
    GENLOG_puts(d, "do outro");
    const std::string outro = sem_prefixo(yvtest::read_file(kArquivo));
    ASSERT_NE(outro.find("do outro"), std::string::npos);
    GENLOG_desinstala(d);
    powerloss::Gravador g;
    g.falha_olhar = {"log.YL1", 1, false, ENOENT};
    powerloss::g_gravador = &g;
    g.inicia("d");
    GENLOG_instala(d, 0);
    GENLOG_puts(d, "deste");
    g.para();
    powerloss::g_gravador = nullptr;
    EXPECT_GE(g.olhares(), 1);
    EXPECT_EQ(sem_prefixo(yvtest::read_file(kArquivo)), outro + "hms tid deste\r\n");
    GENLOG_desinstala(d);
  }
}

}  // namespace

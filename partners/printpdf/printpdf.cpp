// Spooler printing: builds the lp/lpr command from "YPDF00.CFG", runs it
// (behind acroread for a PDF that is converted) and records the last command.
#include "printpdf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dict.h"
#include "yv_boundary.hpp"
#include "yv_file.hpp"
#include "yv_spawn.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace {

constexpr const char* kConfiguracao = "YPDF00.CFG";
constexpr const char* kUltimo = "YPDF_ULTIMO.TXT";
constexpr std::size_t kMaxImpressora = 60;
constexpr std::uint64_t kPdfSemConversao = 1;
constexpr std::uint64_t kUsaLp = 2;

struct Ajustes {
  std::uint64_t opcoes = 0;
  std::string impressora;
  // The printer's name does not fit the 60 characters of the settings: cut,
  // it would name another queue.
  bool longa = false;
};

void guarda_impressora(Ajustes& a, const char* nome) {
  a.longa = yv::bounded_len(nome, kMaxImpressora + 1) > kMaxImpressora;
  a.impressora = a.longa ? std::string() : std::string(nome);
}

Ajustes le_ajustes() {
  Ajustes a;
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return a;
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  if (YDIC_le_de_arquivo(d, kConfiguracao) > 0) {
    if (const char* v = YDIC_recupera(d, "linux.impressora")) guarda_impressora(a, v);
    // Options that are no number keep their default, never the number read
    // up to a stray character.
    a.opcoes = yv::number_as<std::uint64_t>(YDIC_recupera(d, "linux.opcoes")).value_or(a.opcoes);
  }
  YDIC_destroi(d);
  return a;
}

// The spooler program with its printer option, without the file.
std::vector<std::string> comando_spooler(const Ajustes& a) {
  const bool lp = (a.opcoes & kUsaLp) != 0;
  std::vector<std::string> c{lp ? "lp" : "lpr"};
  if (!a.impressora.empty()) {
    c.emplace_back(lp ? "-d" : "-P");
    c.push_back(a.impressora);
  }
  return c;
}

std::string linha(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) {
    if (!s.empty()) s += ' ';
    s += a;
  }
  return s;
}

// For diagnosis only: a failure to write it must not stop the print.
void registra(const std::string& comando, int status) {
  yv::write_file_atomic(kUltimo, comando + "\n" + std::to_string(status) + "\n");
}

// lp and lpr read an argument beginning with "-" as an option ("-r" prints
// and deletes the file) and lp reads "-" as its standard input: such a name
// goes as "./" and the name, which is the same file and only a file.
std::string so_arquivo(const char* arquivo) {
  return arquivo[0] == '-' ? std::string("./") + arquivo : std::string(arquivo);
}

// Runs the spooler on the file; false when it cannot be started.
bool imprime_arquivo(const Ajustes& a, const char* arquivo) {
  auto c = comando_spooler(a);
  c.push_back(so_arquivo(arquivo));
  yv::Spawn s = yv::spawn(c, true);
  int status = s.pid < 0 ? -1 : yv::exit_code(yv::wait_child(s.pid));
  registra(linha(c), status);
  return s.pid >= 0;
}

// acroread -toPostScript < pdf | spooler; false when either cannot be started.
bool imprime_convertido(const Ajustes& a, const char* arquivo) {
  const std::vector<std::string> conversor{"acroread", "-toPostScript"};
  const auto spooler = comando_spooler(a);
  const std::string texto = linha(conversor) + " | " + linha(spooler);
  int entrada = ::open(arquivo, O_RDONLY | O_CLOEXEC);
  int tubo[2];
  if (entrada < 0 || ::pipe2(tubo, O_CLOEXEC) != 0) {
    if (entrada >= 0) ::close(entrada);
    registra(texto, -1);
    return false;
  }
  yv::Spawn conv = yv::spawn(conversor, true, entrada, tubo[1]);
  ::close(entrada);
  ::close(tubo[1]);
  yv::Spawn spool;
  if (conv.pid >= 0) spool = yv::spawn(spooler, true, tubo[0]);
  ::close(tubo[0]);
  int status = -1;
  if (spool.pid >= 0) status = yv::exit_code(yv::wait_child(spool.pid));
  if (conv.pid >= 0) yv::wait_child(conv.pid);
  registra(texto, status);
  return conv.pid >= 0 && spool.pid >= 0;
}

}  // namespace

extern "C" int YPDF_imprime_pdf(const char* arquivo, int, int) {
  return yv::guard(YPDF_PDF_NAO_INICIOU, [&] {
    if (arquivo == nullptr) return YPDF_PDF_NAO_INICIOU;
    Ajustes a = le_ajustes();
    if (a.longa) return YPDF_ERRO_ARGUMENTO;
    bool ok = (a.opcoes & kPdfSemConversao) != 0 ? imprime_arquivo(a, arquivo) : imprime_convertido(a, arquivo);
    return ok ? YPDF_OK : YPDF_PDF_NAO_INICIOU;
  });
}

extern "C" int YPDF_imprime_texto(const char* arquivo, const char* impressora) {
  return yv::guard(YPDF_TEXTO_NAO_INICIOU, [&] {
    if (arquivo == nullptr) return YPDF_TEXTO_NAO_INICIOU;
    Ajustes a = le_ajustes();
    if (impressora != nullptr) guarda_impressora(a, impressora);
    if (a.longa) return YPDF_ERRO_ARGUMENTO;
    return imprime_arquivo(a, arquivo) ? YPDF_OK : YPDF_TEXTO_NAO_INICIOU;
  });
}

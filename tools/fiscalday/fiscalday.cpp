// A fiscal day on the simulated printer, driven the way a POS drives it: the
// driver library is loaded by file name and reached only through its
// ECFIF_* exports. It is the project's example of the fiscal-printer
// interface and its end-to-end check; it is not part of any library.
//
//   fiscalday [work-directory]      (default: ./fiscal-day)
//
// The first run prepares the work directory (log base, state directory,
// printer identity and programming); every run then plays one day: day start,
// a sale of three items with an item discount, a subtotal discount, the total,
// two payments with change, the closing, an X reading and the Z reduction.
// A second run continues the counters from the state files.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fpshared.h"

namespace fs = std::filesystem;

namespace {

// The folder of this program: the libraries lie in ../lib beside it, and the
// set-up program fpsetup in the same folder.
fs::path program_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class Driver {
 public:
  bool load(const fs::path& file) {
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle_ == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), ::dlerror());
    return handle_ != nullptr;
  }
  ~Driver() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  template <typename T>
  T get(const char* name) {
    void* p = ::dlsym(handle_, name);
    if (p == nullptr) {
      std::fprintf(stderr, "the driver has no %s\n", name);
      std::exit(3);
    }
    return reinterpret_cast<T>(p);
  }
  int exec(const char* name) { return get<int (*)()>(name)(); }
  int exec(const char* name, const char* text) { return get<int (*)(const char*)>(name)(text); }

 private:
  void* handle_ = nullptr;
};

int g_notices = 0, g_envelopes = 0, g_steps = 0;

int on_notice(int reason, const char* text) {
  ++g_notices;
  std::printf("      printer notice %d: %s\n", reason, text != nullptr ? text : "");
  return 0;
}
void on_envelope(int, uint64_t*) { ++g_envelopes; }
void on_step() { ++g_steps; }

bool write_text(const fs::path& file, const std::string& text) {
  std::ofstream f(file, std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

// Runs fpsetup to make the state directory a working printer.
bool set_up_printer(const fs::path& state, const fs::path& programming) {
  const std::string exe = (program_dir() / "fpsetup").string();
  std::vector<std::string> args = {exe,
                                   state.string(),
                                   "ECF=0001",
                                   "FABRICACAO=2026001A",
                                   "CABECALHO1=MERCADO EXEMPLO LTDA",
                                   "CABECALHO2=RUA DAS FLORES, 100 - CENTRO",
                                   "CONTRIBUINTE1=CNPJ 11.222.333/0001-81",
                                   "CONTRIBUINTE2=IE 123.456.789.110",
                                   "PROGRAMACAO=" + programming.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(exe.c_str(), argv.data());
    std::perror("fpsetup");
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An argument line as the command set takes it: W columns, the amount right-
// aligned so that it ends four columns from the right, then the tax code and
// a last column ("#": no descriptive line follows).
std::string line(int w, const std::string& left, const std::string& amount, char code = ' ', char last = ' ') {
  std::string s(static_cast<size_t>(w), ' ');
  s.replace(0, std::min(left.size(), s.size()), left.substr(0, s.size()));
  s.replace(static_cast<size_t>(w - 3) - amount.size(), amount.size(), amount);
  s[static_cast<size_t>(w - 2)] = code;
  s[static_cast<size_t>(w - 1)] = last;
  return s;
}

// Packed-BCD bytes as a decimal number.
long long bcd(const unsigned char* p, int n) {
  long long v = 0;
  for (int i = 0; i < n; ++i) v = v * 100 + (p[i] >> 4) * 10 + (p[i] & 0x0F);
  return v;
}

// The report is Latin-1; the terminal most likely is not.
std::string latin1_to_utf8(const std::string& in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int g_failures = 0;

void step(const char* what, int result) {
  std::printf("  %-58s -> %d%s\n", what, result, result == 0 ? "" : "  (refused)");
  if (result != 0) ++g_failures;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = fs::absolute(argc > 1 ? argv[1] : "fiscal-day");
  const fs::path state = work / "state";
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec || ::chdir(work.c_str()) != 0) {
    std::fprintf(stderr, "cannot use the work directory %s\n", work.c_str());
    return 2;
  }
  std::printf("Fiscal day on the simulated printer, in %s\n\n", work.c_str());

  // The POS's files in its working directory: where logs go, and where the
  // simulated printer keeps its memories.
  const bool first_run = !fs::exists(state / "Q47Q0009.XXX");
  // The logger makes a channel's own folder, not the base above it.
  fs::create_directories(work / "logs", ec);
  write_text("GENLOGER.CFG", "BASE=" + (work / "logs").string() + "\n");
  write_text("REDIREC.CFG", "LINUX.PATH_SIMULADOR=" + state.string() + "\n");
  if (first_run) {
    std::printf("Preparing a new printer: identity, tax rates and payment forms.\n");
    write_text("programacao.txt",
               "T1=18,00\nT2=12,00\nS1=5,00\nP1=|DINHEIRO\nP2=|CHEQUE\nP3=|CARTAO\nC1=+SANGRIA\n");
    if (!set_up_printer(state, "programacao.txt")) {
      std::fprintf(stderr, "the printer could not be set up (see the messages above)\n");
      return 1;
    }
  } else {
    std::printf("The printer exists already: this run continues its counters.\n");
  }

  Driver d;
  if (!d.load(program_dir().parent_path() / "lib" / "libyvfpvirtual.so.u64")) return 1;

  // The POS installs its hooks and the serial port before any operation.
  *d.get<ECFIF_pfunc_aviso_t* (*)()>("ECFIF_aponta_pfunc_aviso")() = on_notice;
  *d.get<ECFIF_pfunc_envelope_t* (*)()>("ECFIF_aponta_pfunc_envelope")() = on_envelope;
  *d.get<FPSHARED_pfunc_escalador_t* (*)()>("FPSHARED_aponta_pfunc_escalador")() = on_step;
  *d.get<int32_t* (*)()>("ECFIF_aponta_porta_serial")() = 1;
  // Fiscal log: on (0x01), every command before it is sent (0x02).
  *d.get<uint8_t*>("FPLOG_modo") = 0x03;
  auto exec_argum = d.get<int (*)(int, const char*)>("ECFIF_exec_argum");
  auto le_dados = d.get<int (*)(int, int)>("ECFIF_le_dados");
  auto le_config = d.get<int (*)(ECFIF_configuracao*)>("ECFIF_le_configuracao");
  auto* reply = d.get<unsigned char*>("ECFIF_retornado");

  std::printf("\n1. Switching the simulated printer on (service command %%1).\n");
  step("enable the engine", exec_argum(27, "%1"));
  step("read the printer's configuration", d.exec("ECFIF_pega_configuracao"));
  const ECFIF_configuracao* cfg = d.get<ECFIF_configuracao* (*)()>("ECFIF_aponta_cfg")();
  const int w = cfg->colunas;
  std::printf("     printer: %s %s, ECF number %04lld, %d columns\n", cfg->marca, cfg->modelo_texto,
              bcd(cfg->numero_ecf, 2), w);

  auto counters = [&](const char* when) {
    ECFIF_configuracao now{};
    long long coo = -1, ccf = -1, gt = -1;
    if (le_dados(1180, 3) == 0) coo = bcd(reply, 3);
    if (le_dados(2249, 3) == 0) ccf = bcd(reply, 3);
    if (le_dados(1193, 8) == 0) gt = bcd(reply, 8);
    le_config(&now);
    std::printf("     counters %s: COO %lld (documents), CCF %lld (sale receipts), CRZ %lld (Z reductions),"
                " GT %lld,%02lld (grand total of sales before discounts)\n",
                when, coo, ccf, bcd(now.crz, 2), gt / 100, gt % 100);
  };
  counters("at the start");

  std::printf("\n2. Day start: the printer opens the fiscal day with a reading.\n");
  step("day start (ECFIF_abre)", d.exec("ECFIF_abre"));

  std::printf("\n3. A sale: three items, discounts, total, two payments with change.\n");
  step("open the sale receipt (ECFIF_inicio_venda)", d.exec("ECFIF_inicio_venda"));
  step("item 1: rice 5 kg, 18% ICMS, 10,00",
       d.exec("ECFIF_registra", line(w, "0001 ARROZ 5KG T18.00%", "10,00", 'T', '#').c_str()));
  step("item 2: bread, tax substitution (F), 3,50",
       d.exec("ECFIF_registra", line(w, "0002 PAO FRANCES", "3,50", 'F', '#').c_str()));
  step("item 3: eggs, exempt (I), 6,50",
       d.exec("ECFIF_registra", line(w, "0003 OVOS DUZIA", "6,50", 'I', '#').c_str()));
  step("discount of 0,50 on the last item", d.exec("ECFIF_desconta", line(w, "DESCONTO", "0,50", 'I').c_str()));
  step("show the subtotal 19,50", d.exec("ECFIF_guarda_subtotal", line(w, "", "19,50").c_str()));
  step("discount of 1,00 on the subtotal, spread over the items",
       d.exec("ECFIF_desc_subtot", line(w, "DESCONTO", "1,00").c_str()));
  step("total 18,50 (ECFIF_imprime_total)", d.exec("ECFIF_imprime_total", ""));
  step("payment 1: 10,00 in cash (form 01)", d.exec("ECFIF_pagamento", line(w, "01", "10,00").c_str()));
  step("payment 2: 10,00 by card (form 03)", d.exec("ECFIF_pagamento", line(w, "03", "10,00").c_str()));
  step("print the change 1,50", d.exec("ECFIF_troco", ""));
  step("close the receipt (ECFIF_fim_venda)", d.exec("ECFIF_fim_venda"));
  counters("after the sale");

  std::printf("\n4. X reading: a report of the day so far, changing nothing.\n");
  step("X reading (ECFIF_leitura_x)", d.exec("ECFIF_leitura_x"));

  std::printf("\n5. Z reduction: the day is recorded in the fiscal memory and closed.\n");
  step("Z reduction (ECFIF_reducao_z)", d.exec("ECFIF_reducao_z"));
  counters("after the Z");

  std::printf("\n6. The printer's state report (service command %%4).\n");
  step("write the state report IY9X_CONFIG.TXT", exec_argum(27, "%4IY9X_CONFIG.TXT"));
  {
    std::ifstream report("IY9X_CONFIG.TXT");
    std::string l;
    for (int n = 0; std::getline(report, l) && n < 400; ++n) {
      if (l.find("COO") != std::string::npos || l.find("(CRZ)") != std::string::npos ||
          l.find("(CRO)") != std::string::npos || l.find("movimento") != std::string::npos)
        std::printf("     | %s\n", latin1_to_utf8(l).c_str());
    }
  }
  d.get<void (*)()>("ECFIF_fim_protocolo")();

  std::printf("\n7. The last lines of the fiscal log (%s).\n", (work / "logs").c_str());
  fs::path newest;
  for (auto& e : fs::recursive_directory_iterator(work / "logs", ec))
    if (e.path().extension() == ".YL1" && (newest.empty() || e.path() > newest)) newest = e.path();
  if (!newest.empty()) {
    std::ifstream log(newest, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
      std::printf("     | %.110s\n", latin1_to_utf8(lines[i]).c_str());
    std::printf("     (%s)\n", newest.c_str());
  }

  std::printf("\nHooks called: %d envelopes, %d scheduler steps, %d notices.\n", g_envelopes, g_steps, g_notices);
  if (g_failures != 0) {
    std::printf("%d operation(s) were refused.\n", g_failures);
    return 1;
  }
  std::printf("Every operation succeeded. Run again to continue the counters.\n");
  return 0;
}

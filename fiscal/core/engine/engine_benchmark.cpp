// State-changing commands of the simulated printer beside their floor: the
// 31 KB image written in place and one fdatasync, in the same folder. The
// engine is driven directly, and through the driver library with its fiscal
// log off and on (the log's floor: a line written and synced).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "motor.h"
#include "yvbench.hpp"

namespace {

yvbench::Folder& pasta() {
  static yvbench::Folder f;
  return f;
}

constexpr char kIdentidade[] =
    "ECF=0001\nFABRICACAO=1234567A\nCABECALHO1=LOJA DE BANCADA\nCONTRIBUINTE1=CNPJ 00.000.000/0001-00\n";

void grava(const std::string& caminho, const std::string& texto) {
  std::FILE* f = std::fopen(caminho.c_str(), "w");
  std::fputs(texto.c_str(), f);
  std::fclose(f);
}

// An argument line of 56 columns (amount ending 4 columns from the right).
std::string linha(const char* texto, const char* valor, char codigo = ' ', char fim = ' ') {
  char b[64];
  std::snprintf(b, sizeof b, "%-40s%13s %c%c", texto, valor, codigo, fim);
  return b;
}

const std::string& item() {
  static const std::string i = linha("    AGUA T18.00%", "1,00", 'T', '#');
  return i;
}

// A state directory with an identity, created and programmed, its day
// started.
std::string prepara(const char* nome) {
  const std::string dir = pasta() / nome;
  ::mkdir(dir.c_str(), 0755);
  grava(std::string(dir).append("/" MOTOR_ARQ_IDENTIDADE), kIdentidade);
  motor_ctx = {};
  if (motor_cria_memorias(dir.c_str(), "1234567A", 0) != MOTOR_OK) std::abort();
  motor_prog_grava(MOTOR_PROG_ALIQUOTA, 0, "1800");
  motor_prog_grava(MOTOR_PROG_PAGAMENTO, 0, "DINHEIRO");
  motor_atualiza_checksum();
  if (motor_salva_mt() != 0) std::abort();
  return dir;
}

int cmd(const std::string& dir, int codigo, const std::string& texto = "") {
  unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int n = 0;
  return motor_executa_guardado(dir.c_str(), codigo, texto.c_str(), r, &n);
}

// The floor of one state-changing command: the image over a file of its
// size, in place, and one fdatasync.
class Piso {
 public:
  Piso() : fd_(::open((pasta() / "piso.bin").c_str(), O_RDWR | O_CREAT, 0644)), imagem_(MOTOR_TAM_MT, 0) {
    if (fd_ < 0 || ::pwrite(fd_, imagem_.data(), imagem_.size(), 0) < 0 || ::fsync(fd_) != 0) std::abort();
  }
  ~Piso() { ::close(fd_); }
  void escreve(int vezes = 1) {
    for (int i = 0; i < vezes; ++i) {
      ++imagem_[1180 + i % 3];
      if (::pwrite(fd_, imagem_.data(), imagem_.size(), 0) != static_cast<ssize_t>(imagem_.size()) ||
          ::fdatasync(fd_) != 0)
        std::abort();
    }
  }

 private:
  int fd_;
  std::vector<unsigned char> imagem_;
};

void BM_Floor(benchmark::State& st) {
  Piso p;
  for (auto _ : st) p.escreve();
}
BENCHMARK(BM_Floor);

// Items registered one after the other, the receipt closed and opened again
// (off the clock) before its table fills.
void BM_ItemCommand(benchmark::State& st) {
  const std::string dir = prepara("itens");
  if (cmd(dir, 0x31) != MOTOR_OK || cmd(dir, 0x38) != MOTOR_OK) std::abort();
  int itens = 0;
  for (auto _ : st) {
    if (cmd(dir, 0x3B, item()) != MOTOR_OK) std::abort();
    if (++itens == 900) {
      st.PauseTiming();
      if (cmd(dir, 0x4F) != MOTOR_OK || cmd(dir, 0x69, linha("01", "1000,00")) != MOTOR_OK ||
          cmd(dir, 0x39) != MOTOR_OK || cmd(dir, 0x38) != MOTOR_OK)
        std::abort();
      itens = 0;
      st.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ItemCommand);

// An item, then the floor, in turns.
void BM_ItemCommandVsFloor(benchmark::State& st) {
  const std::string dir = prepara("itens_piso");
  if (cmd(dir, 0x31) != MOTOR_OK || cmd(dir, 0x38) != MOTOR_OK) std::abort();
  Piso p;
  yvbench::Turns t;
  int itens = 0;
  for (auto _ : st) {
    t.ours([&] {
      if (cmd(dir, 0x3B, item()) != MOTOR_OK) std::abort();
    });
    t.peer([&] { p.escreve(); });
    if (++itens == 900) {
      if (cmd(dir, 0x4F) != MOTOR_OK || cmd(dir, 0x69, linha("01", "1000,00")) != MOTOR_OK ||
          cmd(dir, 0x39) != MOTOR_OK || cmd(dir, 0x38) != MOTOR_OK)
        std::abort();
      itens = 0;
    }
  }
  t.count(st);
}
BENCHMARK(BM_ItemCommandVsFloor);

// A 10-item receipt: opening, ten items, total, payment, closing: fourteen
// state-changing commands.
bool cupom(const std::string& dir) {
  bool ok = cmd(dir, 0x38) == MOTOR_OK;
  for (int i = 0; i < 10; ++i) ok = ok && cmd(dir, 0x3B, item()) == MOTOR_OK;
  return ok && cmd(dir, 0x4F) == MOTOR_OK && cmd(dir, 0x69, linha("01", "10,00")) == MOTOR_OK &&
         cmd(dir, 0x39) == MOTOR_OK;
}

void BM_Receipt10VsFloor(benchmark::State& st) {
  const std::string dir = prepara("cupons");
  if (cmd(dir, 0x31) != MOTOR_OK) std::abort();
  Piso p;
  yvbench::Turns t;
  for (auto _ : st) {
    t.ours([&] {
      if (!cupom(dir)) std::abort();
    });
    t.peer([&] { p.escreve(14); });
  }
  t.count(st);
}
BENCHMARK(BM_Receipt10VsFloor);

// ---- Through the driver library, as a POS drives it ----

class Driver {
 public:
  Driver() {
    // The driver reads its files from the working directory.
    if (::chdir(pasta().path().c_str()) != 0) std::abort();
    grava("GENLOGER.CFG", std::string("BASE=").append(pasta().path()).append("\n"));
    grava("REDIREC.CFG", std::string("LINUX.PATH_SIMULADOR=").append(prepara("driver")).append("\n"));
    // The folder is the driver's from here: this process lets go of it, as
    // fpsetup does when it exits.
    motor_arq_solta_pasta();
    handle_ = ::dlopen(YV_FPVIRTUAL, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) std::abort();
    modo_ = sym<uint8_t*>("FPLOG_modo");
    if (sym<int (*)(int, const char*)>("ECFIF_exec_argum")(27, "%1") != 0 || op("ECFIF_abre") != 0) std::abort();
  }
  ~Driver() { ::dlclose(handle_); }
  template <typename T>
  T sym(const char* nome) {
    void* p = ::dlsym(handle_, nome);
    if (p == nullptr) std::abort();
    return reinterpret_cast<T>(p);
  }
  int op(const char* nome) { return sym<int (*)()>(nome)(); }
  int op(const char* nome, const std::string& texto) { return sym<int (*)(const char*)>(nome)(texto.c_str()); }
  void cupom() {
    bool ok = op("ECFIF_inicio_venda") == 0;
    for (int i = 0; i < 10; ++i) ok = ok && op("ECFIF_registra", item()) == 0;
    ok = ok && op("ECFIF_imprime_total", "") == 0 && op("ECFIF_pagamento", linha("01", "10,00")) == 0 &&
         op("ECFIF_fim_venda") == 0;
    if (!ok) std::abort();
  }
  void log(uint8_t modo) { *modo_ = modo; }

 private:
  void* handle_ = nullptr;
  uint8_t* modo_ = nullptr;
};

Driver& driver() {
  static Driver d;
  return d;
}

// The lines the fiscal log writes for one receipt, each synced.
int linhas_por_cupom() {
  static const int n = [] {
    Driver& d = driver();
    d.log(0x03);
    d.cupom();  // the log files are open from here on
    auto linhas = [] {
      int total = 0;
      for (auto& e : std::filesystem::recursive_directory_iterator(pasta().path() + "/LOG_ECF")) {
        std::FILE* f = std::fopen(e.path().c_str(), "rb");
        for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) total += c == '\n';
        if (f != nullptr) std::fclose(f);
      }
      return total;
    };
    const int antes = linhas();
    d.cupom();
    return linhas() - antes;
  }();
  return n;
}

// The driver's receipt with the log off, beside fourteen floors.
void BM_DriverReceiptVsFloor(benchmark::State& st) {
  driver().log(0);
  Piso p;
  yvbench::Turns t;
  for (auto _ : st) {
    t.ours([] { driver().cupom(); });
    t.peer([&] { p.escreve(14); });
  }
  t.count(st);
}
BENCHMARK(BM_DriverReceiptVsFloor);

// With the log on, beside the receipt with the log off plus as many lines as
// the log writes, each written and synced: the log's own cost on the disk.
void BM_DriverReceiptLogOnVsOffPlusLines(benchmark::State& st) {
  const int n = linhas_por_cupom();
  std::FILE* f = std::fopen((pasta() / "linhas.log").c_str(), "ab");
  yvbench::Turns t;
  for (auto _ : st) {
    t.ours([] {
      driver().log(0x03);
      driver().cupom();
    });
    t.peer([&] {
      driver().log(0);
      driver().cupom();
      for (int i = 0; i < n; ++i) {
        std::fprintf(f, "ABC 12345 -> 3B 0000000000000000000000000000 linha %d\r\n", i);
        std::fflush(f);
        ::fdatasync(::fileno(f));
      }
    });
  }
  std::fclose(f);
  driver().log(0);
  t.count(st);
  st.counters["log_lines"] = n;
}
BENCHMARK(BM_DriverReceiptLogOnVsOffPlusLines);

// The floor with a pause of processor work before each sync, as long as a
// command's own work where the sync is free (tmpfs), beside the floor synced
// back to back: what the disk alone charges for the pause. A virtual disk
// that polls for the next request while they come back to back and sleeps
// once they pause charges more than the pause itself, and the engine's own
// time measured on that disk holds the difference.
void BM_FloorAfterWorkVsFloor(benchmark::State& st) {
  Piso pausado, seguido;
  yvbench::Turns t;
  for (auto _ : st) {
    t.ours([&] {
      for (int i = 0; i < 14; ++i) {
        const auto ate = std::chrono::steady_clock::now() + std::chrono::microseconds(25);
        while (std::chrono::steady_clock::now() < ate) {
        }
        pausado.escreve();
      }
    });
    t.peer([&] { seguido.escreve(14); });
  }
  t.count(st);
}
BENCHMARK(BM_FloorAfterWorkVsFloor);

}  // namespace

int main(int argc, char** argv) {
  return yvbench::run(argc, argv,
                      {{"state-changing command vs 31 KB + fdatasync", "BM_ItemCommandVsFloor", "", 1.5, 1},
                       {"10-item receipt vs 14 x (31 KB + fdatasync)", "BM_Receipt10VsFloor", "", 1.5, 14},
                       {"driver receipt, log off vs 14 floors", "BM_DriverReceiptVsFloor", "", 0, 14},
                       {"driver receipt, log on vs off + synced log lines", "BM_DriverReceiptLogOnVsOffPlusLines", "",
                        1.2, 14},
                       {"14 floors, 25 us of work before each vs 14 floors", "BM_FloorAfterWorkVsFloor", "", 0, 14}});
}

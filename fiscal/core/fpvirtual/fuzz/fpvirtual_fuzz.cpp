// libFuzzer target: the simulated printer's state directory, made by the
// set-up's own steps once, copied for every input and then damaged (bytes of
// the working and fiscal memories changed, with or without a checksum that
// agrees, the working memory's slots torn or gone, files cut short or missing, flag files switched, the identity
// rewritten), and a fiscal day of the input's commands sent through the
// driver's ECFIF_* exports. Results stay results, replies stay in their
// buffer, the memories keep their sizes, and nothing is written outside the
// printer's folders.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fakeclock.hpp"
#include "fplog.h"
#include "fpshared.h"
#include "frontend.h"
#include "motor.h"
#include "motor_papeis.h"
#include "motor_programacao.h"
#include "yvfuzz.hpp"

namespace fs = std::filesystem;

namespace {

constexpr char kIdentidade[] =
    "ECF=0001\nFABRICACAO=1234567A\nCABECALHO1=LOJA DE TESTE\nCONTRIBUINTE1=CNPJ 00.000.000/0001-00\n"
    "CONTRIBUINTE2=IE 111.222.333\nMARCA=MARCA X\n";
constexpr char kProgramacao[] = "T1=18,00\nT2=12,00\nS1=5,00\nP1=|DINHEIRO\nP2=|CHEQUE\nP3=|CARTAO\nC1=+SANGRIA\n";

void quiet(const char*) {}

void fresh_engine() {
  std::memset(&motor_mt, 0, sizeof motor_mt);
  motor_ctx = {};
  motor_id = {};
  motor_papel = motor_papeis_base;
  motor_papel.registra = quiet;
}

// The printer as fpsetup leaves it, in <origin>/template; logs in <origin>/logs.
std::string origin;
bool make_template() {
  origin = fs::current_path().string();
  yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
  fs::create_directories("template");
  fs::create_directories("logs");
  yvfuzz::write_file("template/" MOTOR_ARQ_IDENTIDADE, kIdentidade);
  yvfuzz::write_file("programacao.txt", kProgramacao);
  fresh_engine();
  if (motor_cria_memorias("template", "1234567A", 0) != MOTOR_OK) std::abort();
  if (motor_aplica_programacao("template", "programacao.txt", 0, 0) != MOTOR_OK) std::abort();
  if (motor_arq_grava_sincrono("template", MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT) != 0) std::abort();
  motor_arq_apaga("template", MOTOR_ARQ_INTERVENCAO);
  FPLOG_modo = 0;
  return true;
}

std::string state_file(int n) {
  char p[64];
  std::snprintf(p, sizeof p, "state/Q47Q%04d.XXX", n);
  return p;
}

// Changes the bytes of a state file at the input's offsets.
void patch(FuzzedDataProvider& in, int n, std::size_t size) {
  std::string f = yvfuzz::read_file(state_file(n));
  for (int k = in.ConsumeIntegralInRange(0, 6); k > 0 && !f.empty(); --k) {
    std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, size - 1) % f.size();
    std::string b = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 24));
    f.replace(at, std::min(b.size(), f.size() - at), b.substr(0, f.size() - at));
  }
  if (in.ConsumeIntegralInRange(0, 15) == 15) f.resize(in.ConsumeIntegralInRange<std::size_t>(0, f.size()));
  yvfuzz::write_file(state_file(n), f);
}

// (An input that has run out damages nothing: the choices are made with
// the last value of their range.)
void damage(FuzzedDataProvider& in) {
  patch(in, MOTOR_ARQ_MT, MOTOR_TAM_MT);
  // Often the damage keeps a checksum that agrees, so that the commands get
  // past the common checks and meet the damaged values themselves.
  if (in.ConsumeBool()) {
    std::string mt = yvfuzz::read_file(state_file(MOTOR_ARQ_MT));
    if (mt.size() >= MOTOR_TAM_MT) {
      std::memcpy(&motor_mt, mt.data(), MOTOR_TAM_MT);
      motor_atualiza_checksum();
      std::memcpy(mt.data(), &motor_mt, MOTOR_TAM_MT);
      yvfuzz::write_file(state_file(MOTOR_ARQ_MT), mt);
      std::memset(&motor_mt, 0, sizeof motor_mt);
    }
  }
  // The newest whole slot wins over file 8: file 8 damaged counts where the
  // slots are gone (as a restore leaves them) or torn themselves.
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: patch(in, MOTOR_ARQ_MT_SLOTS, 2 * 32768); break;
    case 1: break;
    default: fs::remove(state_file(MOTOR_ARQ_MT_SLOTS)); break;
  }
  if (in.ConsumeIntegralInRange(0, 3) == 3) patch(in, MOTOR_ARQ_MF, MOTOR_TAM_MF);
  for (int flag : {MOTOR_ARQ_SINAL, MOTOR_ARQ_INTERVENCAO, MOTOR_ARQ_VERAO, MOTOR_ARQ_INICIADO}) {
    if (in.ConsumeIntegralInRange(0, 7) != 7) continue;
    if (fs::exists(state_file(flag)))
      fs::remove(state_file(flag));
    else
      yvfuzz::write_file(state_file(flag), "\n");
  }
  if (in.ConsumeIntegralInRange(0, 7) == 7)
    yvfuzz::write_file("state/" MOTOR_ARQ_IDENTIDADE, in.ConsumeRandomLengthString(300));
}

// An argument line as the command set takes it (see tools/fiscalday).
std::string line(int w, const std::string& left, const std::string& amount, char code = ' ', char last = ' ') {
  std::string s(static_cast<std::size_t>(w), ' ');
  s.replace(0, std::min(left.size(), s.size()), left.substr(0, s.size()));
  if (amount.size() + 3 <= static_cast<std::size_t>(w)) s.replace(static_cast<std::size_t>(w - 3) - amount.size(), amount.size(), amount);
  s[static_cast<std::size_t>(w - 2)] = code;
  s[static_cast<std::size_t>(w - 1)] = last;
  return s;
}

std::string printable(FuzzedDataProvider& in, std::size_t max) {
  std::string t = in.ConsumeRandomLengthString(max);
  for (char& c : t) c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
  // No path separator: no command of the day names a file.
  for (char& c : t)
    if (c == '/') c = '_';
  return t;
}

std::string amount(FuzzedDataProvider& in) {
  char a[32];
  std::snprintf(a, sizeof a, "%u,%02u", in.ConsumeIntegralInRange(0u, 999999u), in.ConsumeIntegralInRange(0u, 99u));
  return in.ConsumeIntegralInRange(0, 15) == 0 ? printable(in, 12) : a;
}

void check(int r) {
  YVFUZZ_CHECK(r >= 0 && r < 100000);
  YVFUZZ_CHECK(ECFIF_tam_retorno >= 0 && ECFIF_tam_retorno <= ECFIF_TAM_RETORNADO);
}

void day(FuzzedDataProvider& in) {
  static const char kCodes[] = "TFINS0123456789 ";
  const ECFIF_configuracao* cfg = ECFIF_aponta_cfg();
  for (int step = 0; step < 40 && in.remaining_bytes() > 0; ++step) {
    int w = cfg->colunas;
    if (w < 20 || w > 80) w = 48;
    const char code = kCodes[in.ConsumeIntegralInRange(0, 15)];
    switch (in.ConsumeIntegralInRange(0, 21)) {
      case 0: check(ECFIF_abre()); break;
      case 1: check(ECFIF_inicio_venda()); break;
      case 2:
      case 3: check(ECFIF_registra(line(w, printable(in, 40), amount(in), code, in.ConsumeBool() ? '#' : ' ').c_str())); break;
      case 4: check(ECFIF_desconta(line(w, "DESCONTO", amount(in), code).c_str())); break;
      case 5: check(ECFIF_canc_item(in.ConsumeIntegralInRange(-1, 1002), line(w, "", amount(in)).c_str())); break;
      case 6: check(ECFIF_guarda_subtotal(line(w, "", amount(in)).c_str())); break;
      case 7: check(in.ConsumeBool() ? ECFIF_desc_subtot(line(w, "DESCONTO", amount(in)).c_str())
                                     : ECFIF_acresc_subtot(line(w, "ACRESCIMO", amount(in)).c_str()));
        break;
      case 8: check(ECFIF_imprime_total("")); break;
      case 9: {
        char form[8];
        std::snprintf(form, sizeof form, "%02d", in.ConsumeIntegralInRange(0, 21));
        check(ECFIF_pagamento(line(w, form, amount(in)).c_str()));
        break;
      }
      case 10: check(ECFIF_troco("")); break;
      case 11: check(ECFIF_fim_venda()); break;
      case 12: check(in.ConsumeBool() ? ECFIF_canc_cupom() : ECFIF_canc_anterior()); break;
      case 13: check(ECFIF_leitura_x()); break;
      case 14: check(ECFIF_reducao_z()); break;
      case 15: check(ECFIF_le_dados(in.ConsumeIntegralInRange(-2, 31200), in.ConsumeIntegralInRange(-1, 140))); break;
      case 16: check(ECFIF_exec_argum(in.ConsumeIntegralInRange(0x30, 0x7F), printable(in, 80).c_str())); break;
      case 17: check(ECFIF_exec_argum(27, "%4relatorio.txt")); break;
      case 18: check(ECFIF_inicia_cnf(in.ConsumeIntegralInRange(-1, 21))); break;
      case 19: check(in.ConsumeBool() ? ECFIF_fim_cnf() : ECFIF_autenticacao(printable(in, 20).c_str())); break;
      case 20: check(in.ConsumeBool() ? ECFIF_entra_verao() : ECFIF_sai_verao()); break;
      default: check(ECFIF_mf_le_por_reducoes(printable(in, 12).c_str())); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = make_template();
  (void)ready;
  if (size > 8192) return 0;
  yvfuzz::Scratch scratch;
  FuzzedDataProvider in(data, size);
  yvfuzz::copy_tree(origin + "/template", "state");
  yvfuzz::write_file("GENLOGER.CFG", "BASE=" + origin + "/logs\n");
  yvfuzz::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=state\n");
  damage(in);
  fresh_engine();
  check(ECFIF_exec_argum(27, "%1"));
  check(ECFIF_pega_configuracao());
  day(in);
  struct stat st {};
  if (::stat(state_file(MOTOR_ARQ_MF).c_str(), &st) == 0) YVFUZZ_CHECK(st.st_size <= MOTOR_TAM_MF);
  for (const auto& p : yvfuzz::tree(scratch.path()))
    YVFUZZ_CHECK(p == "GENLOGER.CFG" || p == "REDIREC.CFG" || p == "relatorio.txt" || p == "IY9X_CONFIG.TXT" || p == "state" ||
                 p.rfind("state/", 0) == 0);
  return 0;
}

// The Ato COTEPE registers of the Epson printer: the lines of E05, E06, E07,
// E08, E10, E11, E17 and E18 built from the printer's information records,
// which a register session reads once so that every register of it shows
// the same moment.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ecfaux_atocotepe.hpp"
#include "epson1_interno.hpp"
#include "yv_boundary.hpp"

namespace epson1 {
namespace {

constexpr int kFalha = 15;

// The session's work area, laid out as the first bytes of the information
// cache: the flags of the records read, then the records.
struct __attribute__((packed)) AreaAtoCotepe {
  uint8_t lidos;
  char r0402[129];
  char r0907[74];
  char r0542[342];  // not read for the registers
  char r0906[279];
  char r0507[277];
};
static_assert(offsetof(AreaAtoCotepe, r0402) == 1);
static_assert(offsetof(AreaAtoCotepe, r0907) == 130);
static_assert(offsetof(AreaAtoCotepe, r0542) == 204);
static_assert(offsetof(AreaAtoCotepe, r0906) == 546);
static_assert(offsetof(AreaAtoCotepe, r0507) == 825);
static_assert(sizeof(AreaAtoCotepe) == 1102);

constexpr uint8_t kLido0402 = 1, kLido0907 = 2, kLido0906 = 4, kLido0507 = 16;

// Characters pos..pos+n-1 of a record as a text.
std::string campo(const char* registro, int pos, int n) {
  return std::string(registro + pos, strnlen(registro + pos, static_cast<std::size_t>(n)));
}

// A number field of a record, all its n characters: the register takes it
// whole or refuses the line (a field the record lacks holds no digits).
std::string_view numero(const char* registro, int pos, int n) {
  return std::string_view(registro + pos, static_cast<std::size_t>(n));
}

// The characters of the last answer from byte pos, at most n.
std::string da_resposta(int pos, int n) {
  if (ECFIF_tam_resposta_ecf <= pos) return "";
  const int k = ECFIF_tam_resposta_ecf - pos < n ? ECFIF_tam_resposta_ecf - pos : n;
  return campo(reinterpret_cast<const char*>(ECFIF_buffer_protocolo), pos, k);
}

// The registers this printer's records make.
bool serve(const char* tipo) {
  for (const char* t : {"E05", "E06", "E07", "E08", "E10", "E11", "E17", "E18"})
    if (std::strcmp(tipo, t) == 0) return true;
  return false;
}

class Registros {
 public:
  Registros(AreaAtoCotepe* a, const char* tipo, quadro_serial::ArquivoInteiro& arquivo) : a_(*a), tipo_(tipo), arquivo_(arquivo) {}

  int gera() {
    const std::string t = tipo_;
    if (t == "E05") return identificacao(0x0561, 10);
    if (t == "E06") return identificacao(0x0581, 4);
    if (t == "E07") return e07();
    if (t == "E08") return e08();
    if (t == "E10") return e10();
    if (t == "E11") return e11();
    if (t == "E17") return totalizadores(1, false);
    if (t == "E18") return totalizadores(0, true);
    return kFalha;
  }

 private:
  // A record of the session, read the first time it is needed.
  bool registro(uint8_t bit, char* destino, int tamanho, int comando) {
    if ((a_.lidos & bit) != 0) return true;
    if (epson_le_registro(destino, tamanho, comando, 0) != 0) return false;
    a_.lidos |= bit;
    return true;
  }
  bool id() { return registro(kLido0402, a_.r0402, sizeof a_.r0402, 0x0402); }
  bool contadores() { return registro(kLido0907, a_.r0907, sizeof a_.r0907, 0x0907); }
  bool totais() { return registro(kLido0906, a_.r0906, sizeof a_.r0906, 0x0906); }
  bool proprietario() { return registro(kLido0507, a_.r0507, sizeof a_.r0507, 0x0507); }

  bool cabecalho() {
    if (!id()) return false;
    l_.cabecalho(tipo_, campo(a_.r0402, 0, 20).c_str(), " ", campo(a_.r0402, 60, 20).c_str());
    return true;
  }
  // The owner's tax id from 0x0507 f6, read on into the fields after it.
  bool cnpj() {
    if (!proprietario()) return false;
    constexpr int kF6 = 200;
    l_.cnpj(a_.r0507 + kF6, sizeof a_.r0507 - kF6);
    return true;
  }
  int grava() {
    return l_.grava(tipo_, [this](std::string_view l) { return arquivo_.escreve(l); }) == 0 ? 0 : kFalha;
  }

  int identificacao(int comando, int largura) {
    if (!cabecalho() || !cnpj()) return kFalha;
    l_.T("", 8);
    l_.T("", 6);
    if (FPEPSON1_exec_argum(comando, 0) != 0) return kFalha;
    l_.T(da_resposta(6, largura).c_str(), largura);
    return grava();
  }

  int e07() {
    if (!cabecalho()) return kFalha;
    l_.T(campo(a_.r0402, 107, 8).c_str(), 8);
    l_.T("", 2);
    std::string d = campo(a_.r0402, 121, 8);  // DDMMYYYY
    d.resize(8, ' ');
    l_.D(d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2), 8);
    return grava();
  }

  int e08() {
    if (!cabecalho() || !cnpj()) return kFalha;
    l_.T(campo(a_.r0402, 20, 20).c_str(), 20);
    return grava();
  }

  int e10() {
    if (!cabecalho() || !contadores()) return kFalha;
    l_.N(numero(a_.r0907, 48, 6), 6, 6);
    l_.T("", 8);
    l_.R("000000", 6);
    l_.R("000000", 6);
    if (!cnpj()) return kFalha;
    return grava();
  }

  int e11() {
    if (!cabecalho() || !contadores() || !totais()) return kFalha;
    const char* c = a_.r0907;
    for (int pos : {6, 12, 0, 18, 38}) l_.N(numero(c, pos, 6), 6, 6);
    l_.R("000000", 6);
    l_.R("000000", 6);
    l_.N(numero(c, 32, 6), 6, 6);
    l_.R("000000", 6);
    l_.N(numero(c, 48, 6), 6, 6);
    // The grand total's 18 digits whole: its first 17 behind a '0' would
    // be a tenth of it.
    l_.N(numero(a_.r0906, 0, 18), 18, 18);
    if (FPEPSON1_exec_argum(0x0502, 0) != 0) return kFalha;
    const std::string d = da_resposta(6, 8), h = da_resposta(14, 6);
    if (d.size() < 8) return kFalha;  // an answer without the date
    l_.D(d.substr(4, 4) + d.substr(2, 2) + d.substr(0, 2), 8);
    l_.D(h, 6);
    return grava();
  }

  // The head of a totaliser line: the ECF's user number and the next CRZ.
  bool inicio_totalizador() {
    if (!cabecalho() || !proprietario() || !contadores()) return false;
    l_.N(numero(a_.r0507, 275, 2), 2, 2);
    l_.N(ecfaux::ecfaux_reducao_seguinte(a_.r0907 + 6, 6, 1000000), 6);
    return true;
  }

  // One line per non-fiscal operation (extensao 1) or payment form (0),
  // then, for the payments, the change.
  int totalizadores(int extensao, bool troco) {
    if (FPEPSON1_exec_argum(0x0901, extensao) != 0) return kFalha;
    // The count's two digits: anything else would write another number of lines.
    const std::string contagem = da_resposta(6, 2);
    if (contagem.size() != 2 || contagem.find_first_not_of("0123456789") != std::string::npos) return kFalha;
    const int n = rotinas::bcd_para_inteiro(FPEPSON1_le_bcd2(6));
    for (int i = 0; i < n; ++i) {
      if (epson_inicia_comando(0x0902, static_cast<unsigned>(extensao)) != 0 || epson_campo_2digitos(i + 1) != 0 ||
          FPEPSON1_exec(0x0902) != 0)
        return kFalha;
      const std::string nome = da_resposta(6, 15), valor = da_resposta(21, 13);
      if (!inicio_totalizador()) return kFalha;
      l_.T(nome.c_str(), 15);
      l_.N(valor, 13, 13);
      if (grava() != 0) return kFalha;
    }
    if (!troco) return 0;
    if (!inicio_totalizador() || !totais()) return kFalha;
    l_.T("TROCO", 15);
    l_.N(numero(a_.r0906, 188, 13), 13, 13);
    return grava();
  }

  AreaAtoCotepe& a_;
  const char* tipo_;
  quadro_serial::ArquivoInteiro& arquivo_;
  ecfaux::LinhaAtoCotepe l_;
};

int inicia(ecfaux::SessaoAtoCotepe* s, int n) {
  loga(ecfaux::kLogAtoCotepe, "atocotepe_inicia(%d).", n);
  if (s == nullptr) return FPEPSON1_ERRO_CAMPOS;
  s->tamanho = sizeof(AreaAtoCotepe);
  return ecfaux::ecfaux_atocotepe_aloca(s, sizeof(AreaAtoCotepe));
}

int gera(ecfaux::SessaoAtoCotepe* s, const char* tipo, const char* arquivo, int opcao) {
  if (s == nullptr || tipo == nullptr || arquivo == nullptr) return kFalha;
  if (s->area == nullptr) {
    if (ecfaux::ecfaux_atocotepe_aloca(s, sizeof(AreaAtoCotepe)) != 0) return kFalha;
    s->tamanho = sizeof(AreaAtoCotepe);
  }
  loga(ecfaux::kLogAtoCotepe, "atocotepe_gera(%s,%s,opc=%d).", tipo, arquivo, opcao);
  if (!serve(tipo)) return kFalha;
  return quadro_serial::ecfaux_gera_registros(
      arquivo,
      [&](quadro_serial::ArquivoInteiro& f) { return Registros(static_cast<AreaAtoCotepe*>(s->area), tipo, f).gera(); }, kFalha);
}

}  // namespace
}  // namespace epson1

// The shared declarations take the session record and the texts as untyped
// pointers.
int ECFIF_atocotepe_inicia(void* sessao, int n) {
  return yv::guard(static_cast<int>(FPEPSON1_SEM_AREA),
                   [&] { return epson1::inicia(static_cast<ecfaux::SessaoAtoCotepe*>(sessao), n); });
}

int ECFIF_atocotepe_gera(void* sessao, void* tipo, void* arquivo, int opcao) {
  return yv::guard(15, [&] {
    return epson1::gera(static_cast<ecfaux::SessaoAtoCotepe*>(sessao), static_cast<const char*>(tipo),
                        static_cast<const char*>(arquivo), opcao);
  });
}

// The receipt-emulator driver's transport: the emulator library loaded by
// configured name through the binder, bound function by function.
#include "fpreceipt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dict.h"
#include "dynbind.h"
#include "fplog.h"
#include "frontend_interno.hpp"
#include "frontend_transporte.hpp"
#include "iyrcb.h"
#include "yv_text.hpp"

extern "C" __attribute__((visibility("default"))) const char ECFIF_texto_id_versao[] = "ECFIY 1.14.2";

namespace {

using frontend::Quadro;
using frontend::Resposta;

constexpr std::size_t kMaxNome = 59;
constexpr char kTag[] = "A";
constexpr int kCodigoFim = 0x79;

enum Slot { kVersaoBiblioteca, kVersaoInterna, kAcertaPorta, kExecuta, kBaseEspecial, kDescreve, kSlots };
const char* const kNomes[kSlots] = {"IYRCB_versao_da_biblioteca", "IYRCB_versao_interna", "IYRCB_acerta_porta_serial",
                                    "IYRCB_executa_comando",      "IYRCB_pega_base_especial", "IYRCB_descreve"};

DYNBIND_ctrl* g_conjunto = nullptr;

// A POS that unloads the driver without ending the protocol still gets the
// emulator library unloaded and the binder set freed (no closing commands:
// the printer is no longer being driven).
struct Descarga {
  ~Descarga() {
    if (g_conjunto != nullptr) DYNBIND_destroi(g_conjunto);
    g_conjunto = nullptr;
  }
} g_descarga;
char g_nome[kMaxNome + 1] = "";

// The name becomes part of a library file name: only letters, digits and
// '_' keep a '/' or ".." from loading a file of anyone's choosing.
bool nome_valido(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    char c = *s;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The configured name into g_nome; false when it is longer than the name
// kept: cut, it would name another library, which may exist.
bool le_nome() {
  g_nome[0] = '\0';
  YDIC* d = YDIC_constroi();
  if (d == nullptr) return true;
  YDIC_muda_opcoes(d, YDIC_OPC_IGNORA_CAIXA);
  bool cabe = true;
  if (YDIC_le_de_arquivo(d, "FPRECEIPT.CFG") > 0) {
    if (const char* v = YDIC_recupera(d, "BIBLIOTECA")) {
      cabe = std::strlen(v) <= kMaxNome;
      if (cabe)
        yv::copy_text(g_nome, sizeof g_nome, v);
      else
        FPLOG_print("BIBLIOTECA recusado: mais de %zu caracteres.", kMaxNome);
    }
  }
  YDIC_destroi(d);
  return cabe;
}

int carrega() {
  if (g_conjunto != nullptr) return 0;
  if (!le_nome() || !nome_valido(g_nome)) return FPRECEIPT_SEM_NOME;
  FPLOG_print("IYRCB=[%s].", g_nome);
  g_conjunto = DYNBIND_cria_lazy(1, kSlots);
  if (g_conjunto == nullptr) return FPRECEIPT_SEM_CONJUNTO;
  char arquivo[sizeof g_nome + 16];
  std::snprintf(arquivo, sizeof arquivo, "libyv%s.so.u64", g_nome);
  if (DYNBIND_registra_biblioteca(g_conjunto, kTag, arquivo) != 0) {
    DYNBIND_destroi(g_conjunto);
    g_conjunto = nullptr;
    return FPRECEIPT_SEM_BIBLIOTECA;
  }
  return 0;
}

[[noreturn]] void termina(const char* etapa, Slot slot, int codigo) {
  FPLOG_print("%s(%s,%s)=%d.", etapa, g_nome, kNomes[slot], codigo);
  std::exit(FPRECEIPT_SAIDA_VINCULO);
}

// The bound function of a slot; a library that cannot serve it ends the
// process, since the POS cannot go on without its printer.
template <typename F>
F funcao(Slot slot) {
  int codigo = carrega();
  if (codigo != 0) termina("carrega_biblioteca", slot, codigo);
  void* f = nullptr;
  if (g_conjunto == nullptr) codigo = FPRECEIPT_CONJUNTO_NULO;
  else if (DYNBIND_registra_funcao(g_conjunto, slot, kNomes[slot]) != 0) codigo = FPRECEIPT_SEM_NOME_FUNCAO;
  else if (DYNBIND_pega_funcao(g_conjunto, slot, kTag, &f) != 0 || f == nullptr) codigo = FPRECEIPT_SEM_FUNCAO;
  if (codigo != 0) termina("pega_funcao", slot, codigo);
  return reinterpret_cast<F>(f);
}

int executa(int codigo, const char* texto, Resposta& r) {
  return funcao<IYRCB_executa_comando_t>(kExecuta)(codigo, texto, r.bytes, &r.tamanho);
}

const char* texto_ou_vazio(const char* s) { return s != nullptr ? s : ""; }

class Recibo : public frontend::Transporte {
 public:
  void inicia_comando() override { funcao<IYRCB_acerta_porta_serial_t>(kAcertaPorta)(ECFIF_porta_serial); }

  int envia(Quadro& q, Resposta& r) override { return executa(q.codigo(), q.texto_terminado(), r); }

  bool oferece_servico_6() const override { return true; }
  int base_especial() override { return funcao<IYRCB_pega_base_especial_t>(kBaseEspecial)(); }
  int executa_especial(int codigo, const char* texto, Resposta& r) override { return executa(codigo, texto, r); }

  void versoes(char* linha, std::size_t tamanho) override {
    const char* biblioteca = texto_ou_vazio(funcao<IYRCB_versao_da_biblioteca_t>(kVersaoBiblioteca)());
    const char* interna = texto_ou_vazio(funcao<IYRCB_versao_interna_t>(kVersaoInterna)());
    std::snprintf(linha, tamanho, "%s; %s; %s;", ECFIF_texto_id_versao, biblioteca, interna);
  }

  int descreve(const char* caminho) override { return funcao<IYRCB_descreve_t>(kDescreve)(caminho, 1); }

  void fim_protocolo() override {
    frontend::com_resposta([](Resposta& r) { return executa(kCodigoFim, "0000ZA", r); });
    frontend::com_resposta([](Resposta& r) { return executa(kCodigoFim, "9930", r); });
    DYNBIND_destroi(g_conjunto);
    g_conjunto = nullptr;
  }
};

}  // namespace

namespace frontend {
Transporte& transporte() {
  static Recibo recibo;
  return recibo;
}
}  // namespace frontend

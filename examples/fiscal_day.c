/* A whole fiscal day on the simulated printer, as a POS application drives
   it: the foundation, the shared fiscal-printer library, the fiscal log and
   the persistent blocks are linked; the driver is loaded by file name. The
   walk-through of every call is docs/integration.md ("A fiscal day").

   Build it against an installed prefix (C99 or later, or C++):
     export PKG_CONFIG_PATH=/opt/yv/lib/pkgconfig
     cc -std=c99 $(pkg-config --cflags yv) -o fiscal_day fiscal_day.c $(pkg-config --libs yv)
   Run it in the POS's working directory, which holds "REDIREC.CFG"
   (LINUX.PATH_SIMULADOR= a state directory made by fpsetup, with the rate
   T 18,00 and the payment forms 1 and 3 programmed) and "GENLOGER.CFG"
   (BASE= the log folder):
     ./fiscal_day $(pkg-config --variable=libdir yv)
   Exit status 0 when every step answered as expected and the counters moved
   as one day moves them; 1 otherwise; 2 without the library folder. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "fplog.h"         /* FPLOG_modo: what the fiscal log records */
#include "fpshared.h"      /* hooks, ECFIF_configuracao, ECFIF_nvmem_desc */
#include "fpvirtual.h"     /* the simulated printer: addresses of its counters */
#include "frontend.h"      /* ECFIF_* of the command-set drivers, ECFIF_SERVICO */
#include "motor_codigos.h" /* the printer's answers */
#include "nvblock.h"       /* saving the driver's persistent block */

/* The driver's exports this POS calls, bound once by name. */
static struct {
  int (*exec_argum)(int, const char*);
  int (*pega_configuracao)(void);
  ECFIF_configuracao* (*aponta_cfg)(void);
  int (*le_configuracao)(ECFIF_configuracao*);
  ECFIF_nvmem_desc* (*aponta_nvmem)(void);
  int (*le_dados)(int, int);
  unsigned char* retornado;
  int (*abre)(void);
  int (*inicio_venda)(void);
  int (*registra)(const char*);
  int (*desconta)(const char*);
  int (*guarda_subtotal)(const char*);
  int (*desc_subtot)(const char*);
  int (*imprime_total)(const char*);
  int (*pagamento)(const char*);
  int (*troco)(const char*);
  int (*fim_venda)(void);
  int (*leitura_x)(void);
  int (*reducao_z)(void);
  void (*fim_protocolo)(void);
} ecf;

static void* liga(void* driver, const char* nome) {
  void* p = dlsym(driver, nome);
  if (p == NULL) fprintf(stderr, "the driver has no %s\n", nome);
  return p;
}

/* dlsym answers an object pointer; copying its bytes into the function
   pointer is the conversion POSIX guarantees. */
#define LIGA(campo, nome)                             \
  do {                                                \
    void* p_ = liga(driver, nome);                    \
    if (p_ == NULL) return 0;                         \
    memcpy(&ecf.campo, &p_, sizeof p_);               \
  } while (0)

static int liga_driver(void* driver) {
  LIGA(exec_argum, "ECFIF_exec_argum");
  LIGA(pega_configuracao, "ECFIF_pega_configuracao");
  LIGA(aponta_cfg, "ECFIF_aponta_cfg");
  LIGA(le_configuracao, "ECFIF_le_configuracao");
  LIGA(aponta_nvmem, "ECFIF_aponta_nvmem");
  LIGA(le_dados, "ECFIF_le_dados");
  LIGA(retornado, "ECFIF_retornado");
  LIGA(abre, "ECFIF_abre");
  LIGA(inicio_venda, "ECFIF_inicio_venda");
  LIGA(registra, "ECFIF_registra");
  LIGA(desconta, "ECFIF_desconta");
  LIGA(guarda_subtotal, "ECFIF_guarda_subtotal");
  LIGA(desc_subtot, "ECFIF_desc_subtot");
  LIGA(imprime_total, "ECFIF_imprime_total");
  LIGA(pagamento, "ECFIF_pagamento");
  LIGA(troco, "ECFIF_troco");
  LIGA(fim_venda, "ECFIF_fim_venda");
  LIGA(leitura_x, "ECFIF_leitura_x");
  LIGA(reducao_z, "ECFIF_reducao_z");
  LIGA(fim_protocolo, "ECFIF_fim_protocolo");
  return 1;
}

static int avisos = 0;

/* The printer's notices (paper low, insert a document ...). */
static int aviso(int motivo, const char* texto) {
  ++avisos;
  printf("    notice %d: %s\n", motivo, texto != NULL ? texto : "");
  return 0;
}

/* Called from every wait of the driver: the POS keeps its screen alive here. */
static void passo(void) {}

/* An argument line as the printer takes it: exactly w columns, the text from
   the left, the amount ending at column w-4, column w-3 blank, the tax code
   at w-2 and the mark at w-1 ('#' on an item: no descriptive lines). */
static const char* linha(int w, const char* texto, const char* valor, char codigo, char marca) {
  static char s[ECFIF_MAX_TEXTO + 1];
  size_t n = strlen(texto), v = strlen(valor);
  if (w < 8 || w > ECFIF_MAX_TEXTO || v > (size_t)w - 3) return "";
  memset(s, ' ', (size_t)w);
  s[w] = '\0';
  if (n > (size_t)w - 4 - v) n = (size_t)w - 4 - v;
  memcpy(s, texto, n);
  memcpy(s + w - 3 - v, valor, v);
  s[w - 2] = codigo;
  s[w - 1] = marca;
  return s;
}

/* Packed BCD, most significant byte first, as a number. */
static long long bcd(const unsigned char* p, int n) {
  long long v = 0;
  int i;
  for (i = 0; i < n; ++i) v = v * 100 + (p[i] >> 4) * 10 + (p[i] & 0x0F);
  return v;
}

typedef struct {
  long long coo, ccf, crz, gt;
} contadores;

/* COO, CCF and GT from the working memory, CRZ from the configuration. */
static int le_contadores(contadores* c) {
  ECFIF_configuracao cfg;
  if (ecf.le_dados(FPVIRTUAL_END_COO, FPVIRTUAL_TAM_COO) != ECFIF_OK) return 0;
  c->coo = bcd(ecf.retornado, FPVIRTUAL_TAM_COO);
  if (ecf.le_dados(FPVIRTUAL_END_CCF, FPVIRTUAL_TAM_CCF) != ECFIF_OK) return 0;
  c->ccf = bcd(ecf.retornado, FPVIRTUAL_TAM_CCF);
  if (ecf.le_dados(FPVIRTUAL_END_GT, FPVIRTUAL_TAM_GT) != ECFIF_OK) return 0;
  c->gt = bcd(ecf.retornado, FPVIRTUAL_TAM_GT);
  if (ecf.le_configuracao(&cfg) != ECFIF_OK) return 0;
  c->crz = bcd(cfg.crz, 2);
  printf("  COO %lld, CCF %lld, CRZ %lld, GT %lld,%02lld\n", c->coo, c->ccf, c->crz, c->gt / 100, c->gt % 100);
  return 1;
}

static int falhas = 0;

/* One operation: its answer, the one expected, and the block saved when the
   driver changed it. */
static void passo_fiscal(const char* que, int resultado, int esperado) {
  ECFIF_nvmem_desc* nv = ecf.aponta_nvmem();
  printf("  %-52s -> %d%s\n", que, resultado, resultado == esperado ? "" : "  (unexpected)");
  if (resultado != esperado) ++falhas;
  if (NVBLOCK_salva_se_alterado((NVBLOCK_bloco*)nv) != NVBLOCK_OK) ++falhas;
}

int main(int argc, char** argv) {
  char caminho[512];
  void* driver;
  int w;
  contadores antes, depois;

  if (argc < 2) {
    fprintf(stderr, "usage: fiscal_day <folder of libyvfpvirtual.so.u64>\n");
    return 2;
  }

  /* Before the driver is loaded: the hooks, and what the fiscal log holds
     (0x01 the answers, 0x02 each command before it is sent). */
  *ECFIF_aponta_pfunc_aviso() = aviso;
  *FPSHARED_aponta_pfunc_escalador() = passo;
  FPLOG_modo = 0x03;

  snprintf(caminho, sizeof caminho, "%s/libyvfpvirtual.so.u64", argv[1]);
  driver = dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
  if (driver == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (!liga_driver(driver)) return 1;

  /* The persistent block: restored before the first operation, saved after
     each (this driver keeps none, so both answer 0 with nothing to do). */
  if (NVBLOCK_le((NVBLOCK_bloco*)ecf.aponta_nvmem()) != NVBLOCK_OK) ++falhas;

  printf("Switching the printer on\n");
  passo_fiscal("enable the engine (service command %1)", ecf.exec_argum(ECFIF_SERVICO, "%1"), MOTOR_OK);
  passo_fiscal("read the configuration", ecf.pega_configuracao(), ECFIF_OK);
  w = ecf.aponta_cfg()->colunas; /* 56 on the simulated printer */
  printf("  %s %s, %d columns\n", ecf.aponta_cfg()->marca, ecf.aponta_cfg()->modelo_texto, w);
  if (!le_contadores(&antes)) return 1;

  printf("Day start\n");
  passo_fiscal("ECFIF_abre", ecf.abre(), MOTOR_OK);

  printf("A sale\n");
  passo_fiscal("ECFIF_inicio_venda", ecf.inicio_venda(), MOTOR_OK);
  /* A plain description with a tax code but no rate, not laid out in
     columns: refused with nothing changed, and only the fiscal log (under
     FPLOG_modo) says which command it was. */
  passo_fiscal("a first guess at an item: refused", ecf.registra("ARROZ 10,00 T"), MOTOR_ARGUMENTO_INVALIDO);
  passo_fiscal("item 1: 10,00 at the ICMS rate 18,00",
               ecf.registra(linha(w, "    ARROZ 5KG T18.00%", "10,00", 'T', '#')), MOTOR_OK);
  passo_fiscal("item 2: 3,50 under tax substitution",
               ecf.registra(linha(w, "    PAO FRANCES", "3,50", 'F', '#')), MOTOR_OK);
  passo_fiscal("item 3: 6,50 exempt", ecf.registra(linha(w, "    OVOS DUZIA", "6,50", 'I', '#')), MOTOR_OK);
  passo_fiscal("discount of 0,50 on the last item", ecf.desconta(linha(w, "DESCONTO", "0,50", 'I', ' ')),
               MOTOR_OK);
  passo_fiscal("the subtotal 19,50", ecf.guarda_subtotal(linha(w, "", "19,50", ' ', ' ')), MOTOR_OK);
  passo_fiscal("discount of 1,00 on the subtotal", ecf.desc_subtot(linha(w, "DESCONTO", "1,00", ' ', ' ')),
               MOTOR_OK);
  passo_fiscal("the total, 18,50", ecf.imprime_total(""), MOTOR_OK);
  passo_fiscal("10,00 with payment form 01", ecf.pagamento(linha(w, "01", "10,00", ' ', ' ')), MOTOR_OK);
  passo_fiscal("10,00 with payment form 03", ecf.pagamento(linha(w, "03", "10,00", ' ', ' ')), MOTOR_OK);
  passo_fiscal("the change, 1,50", ecf.troco(""), MOTOR_OK);
  passo_fiscal("ECFIF_fim_venda", ecf.fim_venda(), MOTOR_OK);

  printf("Readings\n");
  passo_fiscal("X reading", ecf.leitura_x(), MOTOR_OK);
  passo_fiscal("Z reduction", ecf.reducao_z(), MOTOR_OK);
  if (!le_contadores(&depois)) return 1;
  ecf.fim_protocolo();

  /* Day start, the sale, the X and the Z are four documents; one sale
     receipt; one reduction; the grand total counts the items before their
     discounts. */
  if (depois.coo != antes.coo + 4 || depois.ccf != antes.ccf + 1 || depois.crz != antes.crz + 1 ||
      depois.gt != antes.gt + 2000) {
    printf("the counters did not move as one day moves them\n");
    ++falhas;
  }
  printf("%d notices; %s\n", avisos, falhas == 0 ? "every step answered as expected" : "some steps failed");
  dlclose(driver);
  return falhas == 0 ? 0 : 1;
}

/* The three cancellations and the day after a Z on the simulated printer, as
   docs/integration.md gives them ("Cancellations", "After the Z"): items
   cancelled in an open receipt and the lines refused, a receipt closed and
   then cancelled as the previous one, an open receipt cancelled after its
   total and a payment, the Z, what the printer refuses after it, and a
   second day on the same date. Every step checks its answer and how it
   moves COO, CCF, CFC and CRZ; the end checks GT.

   Build it as fiscal_day.c beside it:
     export PKG_CONFIG_PATH=/opt/yv/lib/pkgconfig
     cc -std=c99 $(pkg-config --cflags yv) -o cancellations cancellations.c $(pkg-config --libs yv)
   Run it in the POS's working directory ("REDIREC.CFG" naming a state
   directory made by fpsetup with the rate T 18,00 and a payment form
   programmed; "GENLOGER.CFG" naming the log folder), on a printer at rest
   before its day start (new, or after a Z):
     ./cancellations $(pkg-config --variable=libdir yv)
   Exit status 0 when every step answered and moved the counters as the page
   says; 1 otherwise; 2 without the library folder. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "fpshared.h"      /* ECFIF_configuracao, ECFIF_nvmem_desc */
#include "fpvirtual.h"     /* where the simulated printer keeps its counters */
#include "frontend.h"      /* ECFIF_SERVICO, ECFIF_MAX_TEXTO */
#include "motor_codigos.h" /* the printer's answers */
#include "nvblock.h"       /* saving the driver's persistent block */

/* The driver's calls, bound by name once it is loaded. */
static int (*exec_argum)(int, const char*);
static int (*pega_configuracao)(void);
static ECFIF_configuracao* (*aponta_cfg)(void);
static int (*le_configuracao)(ECFIF_configuracao*);
static ECFIF_nvmem_desc* (*aponta_nvmem)(void);
static int (*le_dados)(int, int);
static int (*abre)(void);
static int (*inicio_venda)(void);
static int (*registra)(const char*);
static int (*desconta)(const char*);
static int (*guarda_subtotal)(const char*);
static int (*desc_subtot)(const char*);
static int (*imprime_total)(const char*);
static int (*pagamento)(const char*);
static int (*canc_item)(int, const char*);
static int (*fim_venda)(void);
static int (*canc_cupom)(void);
static int (*pode_canc_anterior)(void);
static int (*canc_anterior)(void);
static int (*inicia_cnf)(int);
static int (*leitura_x)(void);
static int (*reducao_z)(void);
static void (*fim_protocolo)(void);
static unsigned char* retornado;

static const struct {
  const char* nome;
  void* destino; /* the address of the pointer above */
} ligacoes[] = {
    {"ECFIF_exec_argum", &exec_argum},
    {"ECFIF_pega_configuracao", &pega_configuracao},
    {"ECFIF_aponta_cfg", &aponta_cfg},
    {"ECFIF_le_configuracao", &le_configuracao},
    {"ECFIF_aponta_nvmem", &aponta_nvmem},
    {"ECFIF_le_dados", &le_dados},
    {"ECFIF_abre", &abre},
    {"ECFIF_inicio_venda", &inicio_venda},
    {"ECFIF_registra", &registra},
    {"ECFIF_desconta", &desconta},
    {"ECFIF_guarda_subtotal", &guarda_subtotal},
    {"ECFIF_desc_subtot", &desc_subtot},
    {"ECFIF_imprime_total", &imprime_total},
    {"ECFIF_pagamento", &pagamento},
    {"ECFIF_canc_item", &canc_item},
    {"ECFIF_fim_venda", &fim_venda},
    {"ECFIF_canc_cupom", &canc_cupom},
    {"ECFIF_pode_canc_anterior", &pode_canc_anterior},
    {"ECFIF_canc_anterior", &canc_anterior},
    {"ECFIF_inicia_cnf", &inicia_cnf},
    {"ECFIF_leitura_x", &leitura_x},
    {"ECFIF_reducao_z", &reducao_z},
    {"ECFIF_fim_protocolo", &fim_protocolo},
    {"ECFIF_retornado", &retornado},
};

/* dlsym answers an object pointer; its bytes copied into the pointer are the
   conversion POSIX guarantees. */
static int liga(void* driver) {
  size_t i;
  for (i = 0; i < sizeof ligacoes / sizeof ligacoes[0]; ++i) {
    void* p = dlsym(driver, ligacoes[i].nome);
    if (p == NULL) {
      fprintf(stderr, "the driver has no %s\n", ligacoes[i].nome);
      return 0;
    }
    memcpy(ligacoes[i].destino, &p, sizeof p);
  }
  return 1;
}

static int colunas; /* W */

/* A W-column line: the text from the left, the amount ending at column W-4,
   a blank, the tax code at W-2 and the mark at W-1 ("#": an item without
   descriptive lines; a blank: the same item's line in its cancellation). */
static const char* linha(const char* texto, const char* valor, char codigo, char marca) {
  static char s[ECFIF_MAX_TEXTO + 1];
  int antes = colunas - 3 - (int)strlen(valor);
  if (colunas > ECFIF_MAX_TEXTO || antes < 0) return "";
  snprintf(s, sizeof s, "%-*.*s%s %c%c", antes, antes, texto, valor, codigo, marca);
  return s;
}

typedef struct {
  long long coo, ccf, cfc, crz, gt;
} contadores;

/* A counter read from the working memory: packed BCD, most significant
   byte first. */
static int le_bcd(int endereco, int tamanho, long long* valor) {
  int i;
  if (le_dados(endereco, tamanho) != ECFIF_OK) return 0;
  *valor = 0;
  for (i = 0; i < tamanho; ++i) *valor = *valor * 100 + (retornado[i] >> 4) * 10 + (retornado[i] & 0x0F);
  return 1;
}

static int le(contadores* c) {
  ECFIF_configuracao cfg;
  if (!le_bcd(FPVIRTUAL_END_COO, FPVIRTUAL_TAM_COO, &c->coo) || !le_bcd(FPVIRTUAL_END_CCF, FPVIRTUAL_TAM_CCF, &c->ccf) ||
      !le_bcd(FPVIRTUAL_END_CFC, FPVIRTUAL_TAM_CFC, &c->cfc) || !le_bcd(FPVIRTUAL_END_GT, FPVIRTUAL_TAM_GT, &c->gt) ||
      le_configuracao(&cfg) != ECFIF_OK)
    return 0;
  /* CRZ: two bytes of packed BCD too. */
  c->crz = (cfg.crz[0] >> 4) * 1000 + (cfg.crz[0] & 0x0F) * 100 + (cfg.crz[1] >> 4) * 10 + (cfg.crz[1] & 0x0F);
  return 1;
}

static int falhas = 0;
static contadores atual;

/* One step: its answer against the one expected, then how far each counter
   moved against how far it must (COO, CCF, CFC, CRZ). The persistent block
   is saved after each operation. */
static void passo(const char* que, int resposta, int esperada, int coo, int ccf, int cfc, int crz) {
  contadores antes = atual;
  int ok = resposta == esperada;
  if (NVBLOCK_salva_se_alterado((NVBLOCK_bloco*)aponta_nvmem()) != NVBLOCK_OK) ok = 0;
  if (!le(&atual)) {
    printf("  the counters cannot be read\n");
    ++falhas;
    return;
  }
  if (atual.coo - antes.coo != coo || atual.ccf - antes.ccf != ccf || atual.cfc - antes.cfc != cfc ||
      atual.crz - antes.crz != crz)
    ok = 0;
  printf("  %-58s -> %2d   COO %lld CCF %lld CFC %lld CRZ %lld%s\n", que, resposta, atual.coo, atual.ccf, atual.cfc,
         atual.crz, ok ? "" : "  (unexpected)");
  if (!ok) ++falhas;
}

int main(int argc, char** argv) {
  char caminho[512];
  void* driver;
  contadores inicio;
  char item_2[ECFIF_MAX_TEXTO + 1]; /* its line kept: linha() answers one buffer */

  if (argc < 2) {
    fprintf(stderr, "usage: cancellations <folder of libyvfpvirtual.so.u64>\n");
    return 2;
  }
  snprintf(caminho, sizeof caminho, "%s/libyvfpvirtual.so.u64", argv[1]);
  driver = dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
  if (driver == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (!liga(driver)) return 1;
  if (NVBLOCK_le((NVBLOCK_bloco*)aponta_nvmem()) != NVBLOCK_OK) ++falhas;
  if (exec_argum(ECFIF_SERVICO, "%1") != MOTOR_OK || pega_configuracao() != ECFIF_OK) {
    printf("the printer does not start\n");
    return 1;
  }
  colunas = aponta_cfg()->colunas;
  if (!le(&atual)) return 1;
  inicio = atual;
  printf("Counters at the start: COO %lld, CCF %lld, CFC %lld, CRZ %lld\n", atual.coo, atual.ccf, atual.cfc,
         atual.crz);

  printf("Day start\n");
  passo("ECFIF_abre", abre(), MOTOR_OK, 1, 0, 0, 0);

  printf("Items cancelled, the receipt closed, then cancelled as the previous one\n");
  passo("ECFIF_inicio_venda", inicio_venda(), MOTOR_OK, 1, 1, 0, 0);
  passo("item 1 (position 0): 10,00 at 18 %", registra(linha("    ARROZ 5KG T18.00%", "10,00", 'T', '#')), MOTOR_OK,
        0, 0, 0, 0);
  snprintf(item_2, sizeof item_2, "%s", linha("    PAO FRANCES", "3,50", 'F', '#'));
  passo("item 2 (position 1): 3,50 under tax substitution", registra(item_2), MOTOR_OK, 0, 0, 0, 0);
  passo("cancel position 2 of two items: none there", canc_item(2, linha("    PAO FRANCES", "3,50", 'F', ' ')),
        MOTOR_INDICE_ALEM_DA_TABELA, 0, 0, 0, 0);
  passo("cancel position 1 with its line as registered, \"#\" kept", canc_item(1, item_2), MOTOR_ARGUMENTO_INVALIDO,
        0, 0, 0, 0);
  passo("cancel position 1 with another amount", canc_item(1, linha("    PAO FRANCES", "3,00", 'F', ' ')),
        MOTOR_ARGUMENTO_INVALIDO, 0, 0, 0, 0);
  passo("cancel position 1 with another tax code", canc_item(1, linha("    PAO FRANCES", "3,50", 'I', ' ')),
        MOTOR_ARGUMENTO_INVALIDO, 0, 0, 0, 0);
  passo("cancel position 0 with another rate", canc_item(0, linha("    ARROZ 5KG T12.00%", "10,00", 'T', ' ')),
        MOTOR_ARGUMENTO_INVALIDO, 0, 0, 0, 0);
  passo("cancel position 1, a blank in place of \"#\"", canc_item(1, linha("    PAO FRANCES", "3,50", 'F', ' ')),
        MOTOR_OK, 0, 0, 0, 0);
  passo("cancel position 1 again", canc_item(1, linha("    PAO FRANCES", "3,50", 'F', ' ')), MOTOR_ITEM_JA_CANCELADO,
        0, 0, 0, 0);
  passo("item 3 (position 2): 6,50 exempt", registra(linha("    OVOS DUZIA", "6,50", 'I', '#')), MOTOR_OK, 0, 0, 0,
        0);
  passo("discount of 0,50 on item 3", desconta(linha("DESCONTO", "0,50", 'I', ' ')), MOTOR_OK, 0, 0, 0, 0);
  passo("cancel position 2 with its amount before the discount",
        canc_item(2, linha("    OVOS DUZIA", "6,50", 'I', ' ')), MOTOR_ARGUMENTO_INVALIDO, 0, 0, 0, 0);
  passo("cancel position 2: 6,00 less the discount, another text", canc_item(2, linha("    OUTRO TEXTO", "6,00", 'I', ' ')),
        MOTOR_OK, 0, 0, 0, 0);
  passo("the total, 10,00", imprime_total(""), MOTOR_OK, 0, 0, 0, 0);
  passo("cancel position 0 after the total", canc_item(0, linha("    ARROZ 5KG T18.00%", "10,00", 'T', ' ')),
        MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("ECFIF_fim_venda: 10,00 paid and closed", fim_venda(), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_canc_cupom with no receipt open: nothing", canc_cupom(), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_pode_canc_anterior: 0, it would be accepted", pode_canc_anterior(), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_canc_anterior: the closed receipt", canc_anterior(), MOTOR_OK, 1, 1, 1, 0);
  passo("ECFIF_canc_anterior a second time", canc_anterior(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);

  printf("An open receipt cancelled after a subtotal discount, its total and a payment\n");
  passo("ECFIF_inicio_venda", inicio_venda(), MOTOR_OK, 1, 1, 0, 0);
  passo("item 1 (position 0): 6,50 exempt", registra(linha("    OVOS DUZIA", "6,50", 'I', '#')), MOTOR_OK, 0, 0, 0,
        0);
  passo("item 2 (position 1): 2,00 not taxed", registra(linha("    SACOLA", "2,00", 'N', '#')), MOTOR_OK, 0, 0, 0, 0);
  passo("the subtotal 8,50", guarda_subtotal(linha("", "8,50", ' ', ' ')), MOTOR_OK, 0, 0, 0, 0);
  passo("discount of 0,50 on the subtotal", desc_subtot(linha("DESCONTO", "0,50", ' ', ' ')), MOTOR_OK, 0, 0, 0, 0);
  passo("cancel position 0 after the subtotal discount", canc_item(0, linha("    OVOS DUZIA", "6,50", 'I', ' ')),
        MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("the total, 8,00", imprime_total(""), MOTOR_OK, 0, 0, 0, 0);
  passo("5,00 with payment form 01", pagamento(linha("01", "5,00", ' ', ' ')), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_canc_cupom: the open receipt", canc_cupom(), MOTOR_OK, 0, 0, 1, 0);
  passo("ECFIF_pode_canc_anterior: 1, nothing to cancel", pode_canc_anterior(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("ECFIF_canc_anterior after a cancellation", canc_anterior(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);

  printf("The Z, and what follows it\n");
  passo("ECFIF_reducao_z", reducao_z(), MOTOR_OK, 1, 0, 0, 1);
  passo("ECFIF_inicio_venda before the next day start", inicio_venda(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("ECFIF_inicia_cnf before the next day start", inicia_cnf(1), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("ECFIF_canc_cupom before the next day start", canc_cupom(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("ECFIF_reducao_z a second time", reducao_z(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);

  printf("A second day on the same date\n");
  passo("ECFIF_abre", abre(), MOTOR_OK, 1, 0, 0, 0);
  passo("ECFIF_inicio_venda", inicio_venda(), MOTOR_OK, 1, 1, 0, 0);
  passo("item 1: 2,00 not taxed", registra(linha("    SACOLA", "2,00", 'N', '#')), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_fim_venda", fim_venda(), MOTOR_OK, 0, 0, 0, 0);
  passo("X reading after the receipt", leitura_x(), MOTOR_OK, 1, 0, 0, 0);
  passo("ECFIF_canc_anterior: the receipt before the X reading", canc_anterior(), MOTOR_OK, 1, 1, 1, 0);
  passo("ECFIF_inicio_venda", inicio_venda(), MOTOR_OK, 1, 1, 0, 0);
  passo("ECFIF_canc_anterior while a receipt is open", canc_anterior(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  passo("item 1: 2,00 not taxed", registra(linha("    SACOLA", "2,00", 'N', '#')), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_fim_venda", fim_venda(), MOTOR_OK, 0, 0, 0, 0);
  passo("ECFIF_reducao_z", reducao_z(), MOTOR_OK, 1, 0, 0, 1);
  passo("ECFIF_canc_anterior after the Z", canc_anterior(), MOTOR_NAO_PERMITIDO, 0, 0, 0, 0);
  fim_protocolo();

  /* Two Z reductions of one date; GT holds every item registered, the
     cancelled ones too, before discounts: 10,00 + 3,50 + 6,50, 6,50 + 2,00,
     2,00, 2,00. */
  if (atual.crz != inicio.crz + 2 || atual.gt != inicio.gt + 3250) {
    printf("CRZ %lld and GT %lld,%02lld are not what two days with these items leave\n", atual.crz, atual.gt / 100,
           atual.gt % 100);
    ++falhas;
  }
  printf("%s\n", falhas == 0 ? "every step answered and counted as expected" : "some steps failed");
  dlclose(driver);
  return falhas == 0 ? 0 : 1;
}

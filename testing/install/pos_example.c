/* A POS in a few lines of C, built against the installed headers only: it
   links the libraries it calls directly and loads the fiscal-printer driver
   by file name from the installed library folder.
     pos_example <library folder>
   The working directory holds "REDIREC.CFG" naming the simulated printer's
   state directory (made by fpsetup). Exit status 0 when every step answered
   as expected. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "fixval.h"
#include "fpshared.h"
#include "frontend.h"
#include "motor_codigos.h"

static int avisos = 0;
static int aviso(int motivo, const char* texto) {
  (void)motivo;
  (void)texto;
  ++avisos;
  return 0;
}
static void passo(void) {}

int main(int argc, char** argv) {
  if (argc < 2) return 2;

  /* A value type, from a library linked at build time. */
  FIXVAL v;
  char texto[32];
  _VALOR_atov(&v, "12.34");
  _VALOR_vtoa(&v, texto, 2); /* 32 bytes always suffice */
  printf("value %s\n", texto);
  if (strcmp(texto, "12.34") != 0) return 1;

  /* Hooks and port settings go to the shared fiscal-printer library before
     the driver is opened. */
  *ECFIF_aponta_pfunc_aviso() = aviso;
  *FPSHARED_aponta_pfunc_escalador() = passo;
  FPSHARED_tratou_argumento("ECF_VELOC=9600");

  char caminho[512];
  snprintf(caminho, sizeof caminho, "%s/libyvfpvirtual.so.u64", argv[1]);
  void* driver = dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
  if (driver == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  int (*exec_argum)(int, const char*) = (int (*)(int, const char*))dlsym(driver, "ECFIF_exec_argum");
  int (*abre)(void) = (int (*)(void))dlsym(driver, "ECFIF_abre");
  int (*inicio_venda)(void) = (int (*)(void))dlsym(driver, "ECFIF_inicio_venda");
  int (*canc_cupom)(void) = (int (*)(void))dlsym(driver, "ECFIF_canc_cupom");
  ECFIF_nvmem_desc* (*aponta_nvmem)(void) = (ECFIF_nvmem_desc * (*)(void)) dlsym(driver, "ECFIF_aponta_nvmem");
  if (exec_argum == NULL || abre == NULL || inicio_venda == NULL || canc_cupom == NULL || aponta_nvmem == NULL) return 1;

  /* Until the service command enables it, the simulated printer answers 39. */
  int antes = inicio_venda();
  int habilita = exec_argum(ECFIF_SERVICO, "%1");
  int dia = abre();
  int venda = inicio_venda();
  int cancela = canc_cupom();
  printf("before %d, enable %d, day start %d, sale %d, cancel %d, block id %d\n", antes, habilita, dia, venda,
         cancela, aponta_nvmem()->id);
  dlclose(driver);
  return antes == MOTOR_DESABILITADO && habilita == MOTOR_OK && (dia == MOTOR_OK || dia == MOTOR_NAO_PERMITIDO) &&
                 venda == MOTOR_OK && cancela == MOTOR_OK
             ? 0
             : 1;
}

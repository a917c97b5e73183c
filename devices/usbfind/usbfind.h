/* USB serial device finder: which /dev/ttyUSB node belongs to a device with
   a given USB vendor and product id, so that a peripheral is opened by its
   identity rather than by the order in which the kernel numbered the nodes.
   The answers come from the system tools ls and udevadm, run through the
   shell, and are kept in a small table. */
#ifndef YV_USBFIND_H
#define YV_USBFIND_H

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* Widths of an entry's texts, without their NUL. */
#define YELUSB_TAM_PORTA 32
#define YELUSB_TAM_ID 8

/* One device: node path, vendor id and product id, each NUL-terminated. As a
   wanted device the path is empty. */
typedef struct YELUSB_dispositivo {
  char porta[YELUSB_TAM_PORTA + 1];
  char idVendor[YELUSB_TAM_ID + 1];
  char idProduct[YELUSB_TAM_ID + 1];
} YELUSB_dispositivo;

/* A table of devices: a list of wanted ones or of the ones found. */
typedef struct YELUSB_tabela {
  int quantos;
  YELUSB_dispositivo* itens;
} YELUSB_tabela;

/* Results of the YELUSB_pegou_* and YELUSB_adiciona_dispositivo calls. */
#define YELUSB_OK 1
#define YELUSB_FALHA 0

/* A new empty table (allocated with malloc), or null when memory fails.
   YELUSB_destroi frees its entries; the record itself is freed by the caller
   with free. */
YELUSB_tabela* YELUSB_cria(void);

/* Frees the entries and sets the count to 0; the record stays the caller's.
   Nothing for null. */
void YELUSB_destroi(YELUSB_tabela* tabela);

/* Appends an entry with copies of the texts given (each may be null: left
   empty): vendor and product of at most 8 characters, the path of at most
   32. YELUSB_OK; YELUSB_FALHA, nothing appended, for a longer text (cut, it
   would name another device), when memory fails or the table is null. */
int YELUSB_adiciona_dispositivo(YELUSB_tabela* tabela, const char* idVendor, const char* idProduct,
                                const char* porta);

/* The number of entries; 0 for a table without entries or a null one. */
int YELUSB_quantos_na_tabela(const YELUSB_tabela* tabela);

/* Copy at most length characters of entry index's path, vendor id or product
   id into buffer and put a NUL at buffer[length] (the buffer holds length + 1
   bytes). YELUSB_OK; YELUSB_FALHA, writing nothing, when the table has no
   such entry, the buffer is null or length is below 0. */
int YELUSB_pegou_porta(const YELUSB_tabela* tabela, int indice, char* buffer, int length);
int YELUSB_pegou_idVendor(const YELUSB_tabela* tabela, int indice, char* buffer, int length);
int YELUSB_pegou_idProduct(const YELUSB_tabela* tabela, int indice, char* buffer, int length);

/* For every wanted entry, in order, appends to encontrados one entry per
   /dev/ttyUSB<k> node (k from 0 up to the number of nodes less one) whose
   udevadm attributes hold both ids. The number of nodes is wc's count, in
   at most 7 digits: a longer answer or one with other characters examines
   no node. An id that is not made of letters and
   digits only matches nothing and never reaches the shell. */
void YELUSB_escaneia_dispositivos(const YELUSB_tabela* procurados, YELUSB_tabela* encontrados);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif

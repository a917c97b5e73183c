/* Non-volatile blocks: small blocks of process state kept in files so that
   they survive a restart, and record arrays mirrored to a table file.

   A block file is named NVBLOCK_prefixo, the block id as three digits and
   NVBLOCK_sufixo ("MEM002.NVL" for block 2), in the working directory, and
   holds two slots. A slot is a 12-byte header (magic "NVM" 0x1A, u16
   length, u8 id, u8 1, u32 byte sum or 0, little-endian), the block's bytes
   and a 16-byte trailer (magic "NVS" 0x1A, u32 sequence number, u64 hash of
   all before it in the slot); the first slot starts at offset 0, the
   second on the first 4096-byte boundary after the first slot's end.

   A save replaces the block whole or not at all: it writes the slot that
   does not hold the newest whole block, with the next sequence number, so
   that a power cut, a kill or a failed write at any point tears at most
   the slot being written, and NVBLOCK_le reads the newest whole slot: the
   block before the save or the one saved, never a mix. A file that holds
   no block of the descriptor (another length, torn) is emptied before the
   first slot is written. A file of the earlier version (one header, its
   reserved byte 0, and the bytes, at offset 0) still reads, and is kept
   until a save's slot is whole beside it. A block's file stays open from
   one save to the next (one descriptor a block, closed by NVBLOCK_remove);
   it is opened again by its name when it was removed, replaced or changed
   by another program, not when the process changes its working directory.

   Durability is a setting: key "opcoes" of "NVBLOCK0.CFG" (read once per
   process, a decimal number up to 65535), default 3. Bit 0 set: no
   synchronous writes (O_SYNC); bit 1 set: no data sync after the slot is
   written. The default 3 survives the end or the crash of the process, but
   not a power cut or a kernel failure: a POS that saves the fiscal
   driver's block (ECFIF_nvmem, block 2) must put "opcoes=0" (or 2, or 1) in
   NVBLOCK0.CFG so that a block reported saved is on the disk (a save that
   creates the file then syncs its folder too).

   Every event goes to NVBLOCK_pf_notifica when set, else to NVBLOCK_notifica,
   which a program may define itself. Nothing is logged. No locking:
   descriptors and mirrors are used from their owner's thread. */
#ifndef YV_NVBLOCK_H
#define YV_NVBLOCK_H

#include <stddef.h>
#include <stdint.h>

#include "rectable.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Descriptor flags. */
enum {
  NVBLOCK_ALTERADO = 0x01, /* changed since the last save (set by the owner after each change) */
  NVBLOCK_COM_SOMA = 0x02, /* keep a byte sum of the data in the file header */
  NVBLOCK_ALOCA = 0x04     /* allocate the bytes on first use */
};

/* A block, owned by the caller (usually static data of the library whose
   state it is). The layout is that of the fiscal drivers' ECFIF_nvmem, so
   the POS saves that block through these functions: pointer, u16 length,
   u8 id, u8 flags, 16 bytes in all. Bytes allocated for NVBLOCK_ALOCA are
   recorded by the allocation registry (YALLOC_alocou), which keeps the
   address of `dados`: such a descriptor must live as long as the process. */
typedef struct {
  void* dados;       /* the block's bytes; null until allocated with NVBLOCK_ALOCA */
  uint16_t tamanho;  /* length in bytes; 0: the block is inert */
  uint8_t id;        /* 0-255, the number in the file name */
  uint8_t flags;
} NVBLOCK_bloco;

RECTABLE_VERIFICA(NVBLOCK_verifica_tamanho, sizeof(NVBLOCK_bloco) == 16);
RECTABLE_VERIFICA(NVBLOCK_verifica_dados, offsetof(NVBLOCK_bloco, dados) == 0);
RECTABLE_VERIFICA(NVBLOCK_verifica_comprimento, offsetof(NVBLOCK_bloco, tamanho) == 8);
RECTABLE_VERIFICA(NVBLOCK_verifica_id, offsetof(NVBLOCK_bloco, id) == 10);
RECTABLE_VERIFICA(NVBLOCK_verifica_flags, offsetof(NVBLOCK_bloco, flags) == 11);

/* Results of NVBLOCK_le and NVBLOCK_grava. */
enum {
  NVBLOCK_OK = 0,          /* done, or nothing to do */
  NVBLOCK_NAO_ABRIU = 1,   /* the file cannot be opened */
  NVBLOCK_ERRO_GRAVA = 2,  /* saving: a write or the data sync failed, or was short */
  NVBLOCK_ERRO_LE = 3,     /* restoring: the header or data read failed or was short */
  NVBLOCK_INVALIDO = 4     /* restoring: header, byte sum or unexpected byte sum differ */
};

/* Notice codes. */
enum {
  NVBLOCK_AVISO_LE_ABRIR = 1,         /* reading: the file cannot be opened */
  NVBLOCK_AVISO_LE_CABECALHO = 2,     /* reading: the header read failed */
  NVBLOCK_AVISO_CABECALHO_CURTO = 3,  /* reading: the header was shorter than 12 bytes */
  NVBLOCK_AVISO_CABECALHO = 4,        /* reading: magic, length or id differ from the descriptor */
  NVBLOCK_AVISO_LE_DADOS = 5,         /* reading: the data read failed */
  NVBLOCK_AVISO_DADOS_CURTOS = 6,     /* reading: fewer data bytes than the length */
  NVBLOCK_AVISO_SOMA = 7,             /* reading: the byte sum differs */
  NVBLOCK_AVISO_SOMA_INESPERADA = 8,  /* reading: a byte sum where the descriptor keeps none */
  NVBLOCK_AVISO_GRAVA_ABRIR = 100,    /* writing: the file cannot be opened */
  NVBLOCK_AVISO_GRAVA_CABECALHO = 101,/* writing: the header write failed */
  NVBLOCK_AVISO_CABECALHO_PARCIAL = 102, /* writing: the header write was short */
  NVBLOCK_AVISO_GRAVA_DADOS = 103,    /* writing: the data write or the data sync failed */
  NVBLOCK_AVISO_DADOS_PARCIAIS = 104, /* writing: the data write was short */
  NVBLOCK_AVISO_MEMORIA = 200,        /* the bytes cannot be allocated */
  NVBLOCK_AVISO_REMOVIDO = 300        /* the block file was removed */
};

/* Buffer sizes of NVBLOCK_monta_nome and NVBLOCK_descreve, NUL included. */
#define NVBLOCK_TAM_NOME 16
#define NVBLOCK_TAM_DESCRICAO 48

/* Name parts of the block files, read at every call ("MEM" and ".NVL");
   the application may overwrite them (at most 8 and 4 characters). */
extern char NVBLOCK_prefixo[9];
extern char NVBLOCK_sufixo[5];

/* Receives every event: the descriptor and a notice code. */
typedef void (*NVBLOCK_pf_aviso)(NVBLOCK_bloco* bloco, int codigo);

/* When set, receives every event instead of NVBLOCK_notifica. Null at load. */
extern NVBLOCK_pf_aviso NVBLOCK_pf_notifica;

/* The default event sink: does nothing. The library calls it through the
   dynamic linker, so a function of this name in the program receives the
   events instead. */
void NVBLOCK_notifica(NVBLOCK_bloco* bloco, int codigo);

/* The block's bytes. With NVBLOCK_ALOCA and no bytes yet, allocates them
   zero-filled and sets NVBLOCK_ALTERADO (no memory: notice 200, null). Null
   also for length 0, no bytes or a null descriptor. */
void* NVBLOCK_aponta(NVBLOCK_bloco* bloco);

/* Restores the block from its file: the newest whole slot. 0 read and
   verified, or nothing to do (length 0, no bytes, no memory); 1 file not
   opened; 3 the read failed or came short, or no whole slot and the file
   ends before one (notice 3 or 6); 4 no whole slot and a header mismatch
   (notice 4), or a slot of this version torn (notice 7), or the block's
   byte sum differs, or a byte sum the descriptor does not keep (notices 7,
   8). On every failure the bytes are zero-filled and NVBLOCK_ALTERADO is
   set, so the next NVBLOCK_salva_se_alterado writes a fresh block; success
   clears it. */
int NVBLOCK_le(NVBLOCK_bloco* bloco);

/* Saves the block to its file (created with mode 0777 before the umask).
   0 saved (NVBLOCK_ALTERADO cleared), or nothing to do; 1 file not opened;
   2 a write or the data sync failed or was short, the file could not be
   read to find the slot to write (notice 103), its folder's sync failed
   after the file was made (103), or "opcoes" of NVBLOCK0.CFG is no number
   (103, nothing written). After a 2 the block reads as before the save or
   as saved, never a mix. */
int NVBLOCK_grava(NVBLOCK_bloco* bloco);

/* NVBLOCK_grava when NVBLOCK_ALTERADO is set, else 0. */
int NVBLOCK_salva_se_alterado(NVBLOCK_bloco* bloco);

/* Deletes the block file, zero-fills the bytes (if any) and sets
   NVBLOCK_ALTERADO; notice 300. */
void NVBLOCK_remove(NVBLOCK_bloco* bloco);

/* Writes the block's file name into texto (NVBLOCK_TAM_NOME bytes) and
   answers it. */
char* NVBLOCK_monta_nome(char* texto, const NVBLOCK_bloco* bloco);

/* Writes "<name>:<length>b 0x<flags><+ changed><c sum><d allocate>" (and
   "<NULL>" without bytes) into texto (NVBLOCK_TAM_DESCRICAO bytes) and
   answers it. */
char* NVBLOCK_descreve(char* texto, const NVBLOCK_bloco* bloco);

/* A record array kept in memory with a change mark per record, mirrored to
   a table of the table-file library. Zero-filled by its owner, who sets the
   count, record size and table number. Marks and records are allocated on
   first need (zero-filled, through the allocation registry, which keeps the
   addresses of the two pointer fields: such a mirror must live as long as
   the process), unless the owner supplied storage with
   NVTAB_salva_ponteiros. A clean array has menor = registros, maior = 0. */
typedef struct {
  uint32_t registros;
  uint32_t tam_registro;
  uint32_t tabela;
  uint8_t reservado[12]; /* left alone by the library */
  uint8_t* marcas;       /* one byte per record, 1 changed */
  void* dados;           /* registros * tam_registro bytes */
  uint32_t menor;        /* lowest changed index */
  uint32_t maior;        /* highest changed index */
} NVTAB;

RECTABLE_VERIFICA(NVTAB_verifica_tamanho, sizeof(NVTAB) == 48);
RECTABLE_VERIFICA(NVTAB_verifica_ponteiros, offsetof(NVTAB, marcas) == 24 && offsetof(NVTAB, dados) == 32);
RECTABLE_VERIFICA(NVTAB_verifica_faixa, offsetof(NVTAB, menor) == 40 && offsetof(NVTAB, maior) == 44);

/* Results of NVTAB_le and NVTAB_grava. */
enum {
  NVTAB_OK = 0,
  NVTAB_ERRO_GRAVA = 2, /* a record could not be written, or the arrays cannot be had */
  NVTAB_ERRO_LE = 3     /* a record could not be read, or the arrays cannot be had */
};

/* Installs the owner's storage for the marks and the records (either may
   be null to leave it to the library). */
void NVTAB_salva_ponteiros(NVTAB* tab, uint8_t* marcas, void* dados);

/* The change marks (allocating them), or null. */
uint8_t* NVTAB_ptr_flags(NVTAB* tab);

/* The address of record `indice` (allocating the records), or null. The
   index is not checked. */
void* NVTAB_aponta(NVTAB* tab, uint32_t indice);

/* 1 when marks and records exist or could be allocated, else 0. */
int NVTAB_controle_ok(NVTAB* tab);

/* Marks record `indice` changed and widens the changed range (nothing when
   there are no marks or the index is at or beyond the count). */
void NVTAB_marca_alter(NVTAB* tab, uint32_t indice);

/* Reads every record from the table. A record that cannot be read (also one
   beyond the end of the file) is zero-filled, marked, and widens the changed
   range. 0 all read (the array clean); 3 at least one not read, or the
   arrays cannot be had. */
int NVTAB_le(NVTAB* tab, RECTABLE_contexto* contexto);

/* Writes records to the table: the whole array with bit 0 of modo, else
   the changed range; with bit 1 every record of that range, else the marked
   ones. A written record loses its mark and sets *gravou (when not null) to
   1 (it is set to 0 first); a failed one keeps it. 0 all written (the array
   clean); 2 at least one write failed (the range unchanged), or the arrays
   cannot be had. */
int NVTAB_grava(NVTAB* tab, RECTABLE_contexto* contexto, uint32_t modo, int* gravou);

/* Deletes the table's file and reads the array again (NVTAB_le's result). */
int NVTAB_remove(NVTAB* tab, RECTABLE_contexto* contexto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif

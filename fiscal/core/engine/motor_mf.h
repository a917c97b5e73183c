// The fiscal memory (state file 6): a write-once store of 524288 bytes that
// starts as all 0xFF and in which the engine only clears bits. It holds the
// format block, the taxpayer registrations, the restart (CRO) and reduction
// (CRZ) counters as unary bit strings, the event log and one day record per
// Z reduction. Every write is read back and then flushed to disk.
#ifndef YV_MOTOR_MF_H
#define YV_MOTOR_MF_H

#include <cstdint>
#include <functional>

// Offsets of the areas (row x 16 + column).
constexpr long MOTOR_MF_FORMATO = 1024;         // row 64, 96 bytes
constexpr long MOTOR_MF_REGISTROS = 1152;       // row 72, 10 x 16 bytes
constexpr long MOTOR_MF_CONTRIBUINTES = 3712;   // row 232, 10 slots of 240 bytes
constexpr long MOTOR_MF_CRO = 6112;             // row 382
constexpr long MOTOR_MF_CRZ = 7376;             // row 461
constexpr long MOTOR_MF_EVENTOS = 8640;         // row 540, 7000 x 12 bytes
constexpr long MOTOR_MF_MOVIMENTOS = 92440;     // day record n at + 200 x n

constexpr int MOTOR_MF_LINHA_CRO = 382;
constexpr int MOTOR_MF_LINHA_CRZ = 461;
constexpr int MOTOR_MF_TAM_CONTADOR = 1250;     // bytes of a unary counter
constexpr int MOTOR_MF_MAX_CONTADOR = 9999;
constexpr int MOTOR_MF_TAM_FORMATO = 96;
constexpr int MOTOR_MF_CONTRIBUINTES_N = 10;
constexpr int MOTOR_MF_TAM_SLOT_CONTRIBUINTE = 240;
constexpr int MOTOR_MF_TAM_CONTRIBUINTE = 227;
constexpr int MOTOR_MF_EVENTOS_N = 7000;
constexpr int MOTOR_MF_TAM_EVENTO = 12;
constexpr int MOTOR_MF_MOVIMENTOS_N = 2158;
constexpr int MOTOR_MF_TAM_MOVIMENTO = 200;
constexpr int MOTOR_MF_REGISTROS_N = 10;

// Event types this engine writes.
enum {
  MOTOR_EVT_REDUCAO_Z = 0xC8,      // | decimals: 0xCA with 2 decimals
  MOTOR_EVT_REINICIO = 216,
  MOTOR_EVT_CONTRIBUINTE = 232,
  MOTOR_EVT_ZERA_MT = 240,
};

// An event record (motor_evento_mf), as stored and as kept in the event
// buffer of the working memory.
struct motor_evento_mf {
  unsigned char data[3];    // day, month, two-digit year, BCD
  unsigned char hora;       // BCD, + 0x40 when summer time was on
  unsigned char minuto;
  unsigned char cro[2];
  unsigned char crz[2];
  unsigned char tipo;
  unsigned char dados[2];   // data of types 224-231
} __attribute__((packed));
static_assert(sizeof(motor_evento_mf) == MOTOR_MF_TAM_EVENTO);

// A day record (motor_movimento_mf).
struct motor_movimento_mf {
  unsigned char bruto[8];              // GTF - GTI
  unsigned char totalizadores[21][8];  // day totalisers 0-20
  unsigned char aliquotas[12][2];      // tax rates 0-11
} __attribute__((packed));
static_assert(sizeof(motor_movimento_mf) == MOTOR_MF_TAM_MOVIMENTO);

// A taxpayer record (motor_contribuinte_mf), at the start of its slot.
struct motor_contribuinte_mf {
  unsigned char data[3];
  unsigned char zeros[2];
  char linhas[5][44];
  unsigned char cro[2];
} __attribute__((packed));
static_assert(sizeof(motor_contribuinte_mf) == MOTOR_MF_TAM_CONTRIBUINTE);

// Forgets what is kept of file 6 (its image); every change of the file
// through the file operations calls it.
void motor_mf_esquece();

// What a read of the whole fiscal memory found.
enum {
  MOTOR_MF_LIDA = 0,      // read whole: the image of this process
  MOTOR_MF_AUSENTE = 1,   // no file 6: every access fails, the situation is 0
  MOTOR_MF_ILEGIVEL = 2,  // an I/O error, or a read cut short
  MOTOR_MF_TAMANHO = 3,   // a file of another size than 524288 bytes
};
// Reads file 6 of the loaded directory whole, at every state load.
int motor_mf_carrega();
// Before a command: the image level with the file (read again when it was
// changed from outside or a write of it failed). MOTOR_MF_LIDA, also when
// there is no file; else MOTOR_MF_ILEGIVEL or MOTOR_MF_TAMANHO.
int motor_mf_confere_imagem();

// Primitive access to file 6 of the loaded directory: reads from the image,
// writes to the file (and the image); the comparison reads the file.
int motor_mf_grava(const void* buf, int tam, long offset);   // 1 on failure
int motor_mf_le(void* buf, int tam, long offset);            // 1 on failure
int motor_mf_confere(const void* buf, int tam, long offset); // 1 when different or unreadable
// Write, read back, flush to disk: 0, or 10 on any failure.
int motor_mf_grava_verificado(long offset, const void* buf, int tam);
int motor_mf_grava_linha(int linha, int coluna, const void* buf, int tam);  // 0 or 10
int motor_mf_le_linha(int linha, int coluna, void* buf, int tam);           // 0 or 10
int motor_mf_le_byte(long offset);  // the byte, or -1

// 0 not formatted, 2 formatted and not numbered, 3 numbered. Sets the
// fabrication number of the working memory (the identity's when numbered).
int motor_mf_situacao();
enum { MOTOR_MF_SEM_FORMATO = 0, MOTOR_MF_FORMATADA = 2, MOTOR_MF_NUMERADA = 3 };

int motor_mf_le_contador(int linha, int bytes);
// The same into *valor: 1, or 0 when the counter cannot be read.
int motor_mf_conta(int linha, int bytes, int* valor);
// 0; 5 when already at the maximum; 10 on failure.
int motor_mf_incrementa_contador(int linha, int maximo, int bytes);
// Sets a unary counter to a value (at most 9999); 0 or 10.
int motor_mf_define_contador(int linha, int valor);
// Both answer 1, or 0 when the counter could not be read: the working
// memory's summary then keeps the value it had.
int motor_atualiza_cro();
int motor_atualiza_crz();
int motor_incrementa_cro();   // CRO + 1 and an event of type 216
int motor_incrementa_crz();

long motor_mf_endereco_evento(int indice);
long motor_mf_endereco_movimento(int crz);
// Index of the first free event slot, 7000 when full; -1 on a read failure.
int motor_mf_procura_evento_livre();
// Appends the event whose type is already in the event buffer: 0, 5 full, 10.
int motor_mf_grava_evento();
int motor_mf_grava_evento_tipo(int tipo);
// Fills the event buffer with an event of this type: the clock's date and
// time, CRO and CRZ.
void motor_mf_prepara_evento(int tipo);
// Reads event i into ev: 0, or 10.
int motor_mf_le_evento(int indice, motor_evento_mf* ev);
// The day record of a Z event: 0 read (complemented for 200-207), 1 other
// type (nothing read), 10 failure.
int motor_mf_le_movimento(const motor_evento_mf* ev, motor_movimento_mf* mov);
// The last relevant event into the event buffer; 1 when found and readable.
int motor_mf_le_ultimo_evento();
// Builds the day record of the working memory's day in its work area.
void motor_monta_movimento();
// Writes the day record of the current CRZ and the Z event (the caller has
// incremented CRZ): 0; 14 not numbered; 1 the record failed; 5 or 10 from the event.
int motor_grava_movimento();

// A Z reduction or a restart is made whole by the working memory: it is
// written with the event done (CRZ or CRO n in its summary, a Z's day
// record in its work area, the event in its event buffer, mf_pendente set)
// before the fiscal memory is touched: that write is the commit point, and
// from there the event is done whatever the fiscal memory answers. The
// fiscal memory is then brought level from it: a Z's day record of n, the
// counter (one cleared bit, the fiscal memory's own count), the event. A
// crash anywhere leaves the working memory before the event (the fiscal
// memory shows nothing of it) or after it, and the load finishes the rest;
// a write or sync that fails leaves the finish pending, and it is done,
// every piece written again, before the next command runs.

// What mf_pendente marks: an event of the event buffer (a Z, restart,
// registration or recorded reset), or the numbering of the fiscal memory.
enum { MOTOR_PENDENTE_EVENTO = 1, MOTOR_PENDENTE_NUMERACAO = 2 };

// Whether a Z can be written now: 0; 14 not numbered; 5 every day record
// (or event slot) used; 10 unreadable. Changes nothing.
int motor_mf_pode_reduzir();
// While set (crz > 0), CRZ reads as at least crz: the Z being built prints
// and records the number it will have.
void motor_mf_crz_em_curso(int crz);
// Brings the fiscal memory level with a Z, restart, numbering, taxpayer
// registration or recorded reset the working memory holds and it does not
// yet hold whole; nothing when there is none; what mf_pendente marks is
// written again whole. 0 (mf_pendente cleared), or 5/10 from the write
// that failed (10 leaves it pending).
int motor_mf_conclui_evento();
// Counts a restart (CRO + 1 and its event) in that order, clearing the
// restart flag: 0; 5 CRO at its maximum; 10 when the working memory could
// not be written (not counted: the flag stays) or the fiscal memory could
// not be finished (counted, the finish pending). Only between commands.
int motor_mf_conta_reinicio();
// An intervention command that writes the fiscal memory (numbering, a
// taxpayer registration, a reset recorded) made whole as a Z is: prepara
// puts the command done into the working memory (its reset, and what the
// fiscal memory will hold: the number in its summary, the record in its
// taxpayer work area, the event in its event buffer; changes nothing on
// disk); the working memory is written with `pendente` marked, then the
// fiscal memory brought level from it (motor_mf_conclui_evento, which the
// load and the next command run too). The answer of prepara when not 0
// (nothing changed); else 0, or 10 when the working memory could not be
// written (nothing done).
int motor_mf_intervencao(const std::function<int()>& prepara, int pendente);
// Whether the last event of the fiscal memory is of this type, today, at
// the current CRO and CRZ: a command asked again after it was done.
bool motor_mf_ultimo_evento_e(int tipo);
// 1 while an event is pending (mf_pendente): every command finishes it first.
int motor_mf_evento_pendente();
void motor_atualiza_capacidade_mf();
void motor_conta_contribuintes();
void motor_soma_movimentos_mf();
void motor_recalcula_gt();
// Prints the days-remaining notice of X, Z and read documents.
void motor_imprime_dias_restantes();

// Fiscal-memory commands.
int motor_cmd_formata_mf();
int motor_cmd_numera_mf();
int motor_cmd_grava_contribuinte();
int motor_cmd_imprime_contribuinte();
int motor_cmd_le_contribuinte();
int motor_cmd_le_evento_mf();
int motor_cmd_le_registro_16();
int motor_cmd_mf_le_por_data();
int motor_cmd_mf_le_por_reducoes();
int motor_cmd_mf_le_completa();

#endif

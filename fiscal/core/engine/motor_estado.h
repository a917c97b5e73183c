// State files and working memory of the simulated printer: the numbered files
// of a state directory, the working-memory image (MT) with its checksum, the
// engine context shared by the command path, and the creation of a new state
// directory. The working memory and the context are process-global and used
// from one thread only.
#ifndef YV_MOTOR_ESTADO_H
#define YV_MOTOR_ESTADO_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "motor_bcd.h"

// Numbered files of a state directory (motor_arquivo_estado).
enum motor_arquivo_estado {
  MOTOR_ARQ_SINAL = 2,        // flag: one line feed, written at creation
  MOTOR_ARQ_INTERVENCAO = 3,  // flag: technical intervention on
  MOTOR_ARQ_VERAO = 4,        // flag: summer time on
  MOTOR_ARQ_MF = 6,           // fiscal memory, 524288 bytes
  MOTOR_ARQ_MT = 8,           // working memory image
  MOTOR_ARQ_INICIADO = 9,     // flag: the engine was initialised here
  MOTOR_ARQ_MT_SLOTS = 108,   // the two slots the working memory is written through first
  MOTOR_ARQ_DONO = 109,       // empty; the process that has the folder loaded holds a lock on it
};

constexpr int MOTOR_TAM_MF = 524288;
constexpr int MOTOR_TAM_MT = 31140;
constexpr int MOTOR_MAX_DIRETORIO = 255;
constexpr int MOTOR_MAX_RESPOSTA = 500;
constexpr int MOTOR_MAX_NOME_MODELO = 20;
// A header or taxpayer line of the identity, in characters.
constexpr int MOTOR_LARGURA_IDENTIDADE = 44;

// Result codes of the engine, the printer's own.
enum {
  MOTOR_OK = 0,
  MOTOR_NAO_PERMITIDO = 1,       // not allowed in the current state or condition
  MOTOR_ARGUMENTO_INVALIDO = 2,  // format, range, unprogrammed name, amount that does not match
  MOTOR_FORA_DOS_LIMITES = 3,
  MOTOR_NAO_PRONTO = 5,          // printer not ready; fiscal-memory area or counter full
  MOTOR_MF_JA_FORMATADA = 6,
  MOTOR_MF_FORMATO_FALHOU = 7,
  MOTOR_MF_JA_NUMERADA = 8,
  MOTOR_MF_NAO_FORMATADA = 9,
  MOTOR_MF_FALHA = 10,           // fiscal-memory write or read failure
  MOTOR_IMPRESSORA_1 = 11,       // printer status 1
  MOTOR_IMPRESSORA_ERRO = 12,    // any other non-zero printer status
  MOTOR_CHECKSUM = 13,           // working-memory checksum mismatch
  MOTOR_MF_NAO_NUMERADA = 14,
  MOTOR_NAO_SUPORTADO = 15,
  MOTOR_REDUCAO_Z_PENDENTE = 16,
  MOTOR_EM_INTERVENCAO = 17,
  MOTOR_CORRECAO_35_DIAS = 18,
  MOTOR_INDICE_INVALIDO = 19,    // index beyond the table, or record absent
  MOTOR_PROGRAMACAO_INVALIDA = 20,
  MOTOR_SLIP_FALHOU = 21,
  MOTOR_PORTA_FALHOU = 22,
  MOTOR_RELOGIO_DO_SISTEMA = 23,
  MOTOR_TEXTO_NAO_PERMITIDO = 24,
  MOTOR_ITEM_JA_CANCELADO = 25,
  MOTOR_ITEM_SEM_DESCRITIVO = 26,
  MOTOR_FECHAR_DOCUMENTO = 27,
  MOTOR_SEM_PAGAMENTO = 28,
  MOTOR_INDISPONIVEL = 39,       // engine not enabled, state directory not usable, no identity
  MOTOR_RELATORIO_FALHOU = 81,
};

// Bits of the flags byte (working memory offset 0).
enum {
  MOTOR_FLAG_MF_NAO_NUMERADA = 0x01,
  MOTOR_FLAG_INTERVENCAO_VISTA = 0x02,  // restart count due
  MOTOR_FLAG_PROGRAMACAO_INVALIDA = 0x04,
};

// Document states (working memory offset 1176).
enum {
  MOTOR_EST_REPOUSO = 1,          // idle before the day start
  MOTOR_EST_DIA_ABERTO = 2,       // idle, day started
  MOTOR_EST_VENDA = 3,
  MOTOR_EST_CNF = 4,              // non-linked non-fiscal document
  MOTOR_EST_VINCULADO = 5,        // linked non-fiscal document
  MOTOR_EST_TOTALIZADO = 6,       // total printed, payment pending
  MOTOR_EST_PAGO = 7,
  MOTOR_EST_TROCO = 8,
  MOTOR_EST_RELATORIO = 9,        // X reading or management report after the day start
  MOTOR_EST_RELATORIO_ANTES = 10, // the same before the day start
  MOTOR_EST_X_INICIO = 11,        // day-start X reading
  MOTOR_EST_REDUCAO_Z = 12,
  MOTOR_EST_CANCELAMENTO = 13,    // cancellation of the previous receipt
};
inline bool motor_estado_valido(int e) { return e >= MOTOR_EST_REPOUSO && e <= MOTOR_EST_CANCELAMENTO; }

// Totaliser indices of the day totalisers and receipt partials.
enum {
  MOTOR_TOT_ISS = 10,
  MOTOR_TOT_F = 12,
  MOTOR_TOT_I = 13,
  MOTOR_TOT_N = 14,
  MOTOR_TOT_DESCONTO = 15,
  MOTOR_TOT_CANCELAMENTO = 16,
  MOTOR_TOT_ACRESCIMO = 17,
  MOTOR_TOT_CNF = 21,         // 21-40 non-fiscal document types 1-20
  MOTOR_TOT_PAGAMENTO = 41,   // 41-60 payment forms 1-20
  MOTOR_TOTALIZADORES = 61,
  MOTOR_TOT_NENHUM = 62,      // "no last item"
};

// The clock record (motor_relogio); BCD unless said.
struct motor_relogio {
  unsigned char seculo;   // (year - 1) / 100 + 1: 0x20 for 1901-2000, 0x21 for 2001-2100
  unsigned char ano;      // year modulo 100
  unsigned char mes;
  unsigned char dia;
  unsigned char hora;
  unsigned char minuto;
  unsigned char segundo;
  unsigned char zero;
  unsigned char verao;    // binary 0/1
} __attribute__((packed));
static_assert(sizeof(motor_relogio) == 9);

// One registered item of the receipt (motor_item).
struct motor_item {
  unsigned char flags;          // bit 0 cancelled
  motor_valor desconto;
  motor_valor acrescimo;
  motor_valor valor;
  unsigned char totalizador;    // binary
} __attribute__((packed));
static_assert(sizeof(motor_item) == 26);

// The working memory as stored in file 8. Binary multi-byte fields are
// little-endian (the host's order).
struct motor_memoria_trabalho {
  unsigned char flags;                  // 0 bit 0 MF not numbered, bit 1 intervention seen, bit 2 programming invalid
  unsigned char numero_ecf[2];          // 1
  unsigned char decimais;               // 3 binary, must be 2
  unsigned char aliquotas[14][2];       // 4 nn.nn %: 0-9 ICMS, 10-13 ISS
  unsigned char cnf[20][17];            // 32 flag byte (bit 0 negative) and a 16-character name
  unsigned char pagamentos[20][16];     // 372
  unsigned char lacuna_692[40];
  char contribuinte[5][44];             // 732
  char cabecalho[5][44];                // 952 "!" first prints double width
  unsigned char bloqueia_desconto_iss;  // 1172
  unsigned char lacuna_1173[3];
  // Totals block (motor_totais), 1176-2251, guarded by the checksum.
  unsigned char estado;                 // 1176 document state 1-13
  unsigned char data[3];                // 1177 movement date: day, month, two-digit year
  unsigned char coo[3];                 // 1180
  unsigned char coi[3];                 // 1183 first COO of the day
  unsigned char gnf[3];                 // 1186
  unsigned char clx[2];                 // 1189
  unsigned char cfc[2];                 // 1191
  motor_valor gtf;                      // 1193
  motor_valor gti;                      // 1201
  motor_valor totalizadores[61];        // 1209
  motor_valor parciais[61];             // 1697
  motor_valor total_cupom;              // 2185
  motor_valor pago;                     // 2193
  motor_valor troco;                    // 2201
  unsigned char contadores_cnf[20][2];  // 2209
  unsigned char ccf[3];                 // 2249
  unsigned char lacuna_2252[98];
  unsigned char resumo_mf[18];          // 2350 reply of 0x51: fabrication number (4) first
  unsigned char relogio_corrigido;      // 2368
  unsigned char tipo_documento;         // 2369 0-19 non-fiscal type, 99 sale or linked
  unsigned char coo_ultimo[3];          // 2370
  motor_valor valor_ultimo;             // 2373
  unsigned char tipo_ultimo;            // 2381
  unsigned char lacuna_2382[4];
  unsigned char cabecalho_impresso;     // 2386
  unsigned char cabecalho_pedido;       // 2387
  char marca[20];                       // 2388
  char modelo[20];                      // 2408
  unsigned char publicidade_impressa;   // 2428
  unsigned char ajuste_subtotal_feito;  // 2429
  uint32_t inicio_dia;                  // 2430 ticks
  uint32_t ultimo_xz;                   // 2434 ticks
  uint32_t decorrido_xz;                // 2438 ticks
  uint32_t soma_vendas;                 // 2442 ticks
  uint32_t duracao_venda;               // 2446 ticks
  uint32_t prazo_z;                     // 2450 clock units
  uint32_t inicio_documento;            // 2454 clock units
  uint32_t inicio_venda;                // 2458 ticks
  motor_relogio relogio;                // 2462
  unsigned char lacuna_2471[4];
  unsigned char contador_linhas;        // 2475 line of the current 10-line block
  uint16_t checksum;                    // 2476
  unsigned char eventos[12];            // 2478
  unsigned char registro_dia[200];      // 2490
  unsigned char item_impressao[2];      // 2690
  unsigned char lacuna_2692[6];
  motor_valor valor_trabalho;           // 2698 amount of the last parsed argument
  unsigned char numero_trabalho;        // 2706
  unsigned char lacuna_2707;
  unsigned char contador_trabalho[2];   // 2708
  unsigned char lacuna_2710[12];
  unsigned char cursor[8];              // 2722 a pointer once; meaningless in a file
  unsigned char lacuna_2730[16];
  char digitos[59];                     // 2746 digit work area of the number parser
  unsigned char indice_ultima_linha;    // 2805
  unsigned char lacuna_2806[173];
  unsigned char faixa_inicio[3];        // 2979 CRZ (2 bytes) or date (3 bytes)
  unsigned char faixa_fim[3];           // 2982
  unsigned char contribuinte_trabalho[227];  // 2985
  motor_valor valor_ultimo_item;        // 3212
  unsigned char indice_ultimo_item;     // 3220 62 = none
  motor_valor razao_ajuste;             // 3221 6 decimals
  motor_valor parcela_ajuste;           // 3229
  motor_valor liquido_item;             // 3237
  uint16_t itens;                       // 3245
  uint16_t tam_subtotal;                // 3247
  char linha_subtotal[59];              // 3249 first byte 0 = none
  unsigned char lacuna_3308[41];
  unsigned char autenticacoes;          // 3349
  motor_valor valor_autenticacao;       // 3350
  uint16_t acumuladores_gravados;       // 3358
  unsigned char acumulador[10];         // 3360 amount and 16-bit count of restart events
  unsigned char acumuladores[11][10];   // 3370
  unsigned char lacuna_3480[12];
  char descritivas[5][59];              // 3492
  char publicidade[8][59];              // 3787
  motor_item itens_tabela[1000];        // 4259
  // A Z, restart count, numbering, registration or recorded reset this
  // image holds and the fiscal memory may not hold durably yet: set before
  // the image is written, cleared once every write of it to the fiscal
  // memory was synced. Zero in the images of older builds.
  unsigned char mf_pendente;            // 30259
  unsigned char lacuna_30260[880];
} __attribute__((packed));
static_assert(sizeof(motor_memoria_trabalho) == MOTOR_TAM_MT);

constexpr int MOTOR_TOTAIS_INICIO = 1176;
constexpr int MOTOR_TOTAIS_FIM = 2251;  // inclusive
constexpr int MOTOR_PROGRAMAVEL_INICIO = 1;
constexpr int MOTOR_PROGRAMAVEL_FIM = 1174;

extern motor_memoria_trabalho motor_mt;

// The engine context (motor_contexto): process-global, not persisted.
struct motor_contexto {
  char diretorio_configurado[MOTOR_MAX_DIRETORIO + 1];  // empty = working directory
  bool configuracao_lida;
  bool porta_iniciada;
  bool habilitado;
  bool avisou_desabilitado;  // a command before the enabling code was logged
  char diretorio_carregado[MOTOR_MAX_DIRETORIO + 1];
  bool carregado;
  bool mt_presente;   // only then is the working memory written back
  bool alterado;      // the last command changed the working memory
  unsigned char resposta[MOTOR_MAX_RESPOSTA];
  int16_t tam_resposta;
  int falha_carga;     // what the last failed load answers (39 or 10), else 0
  bool troca_numero_ecf;
  unsigned char numero_ecf[2];
  bool tem_nome_modelo;
  char nome_modelo[MOTOR_MAX_NOME_MODELO + 1];
  const char* cursor;  // the argument of the current command
  int64_t origem_ticks;  // tick reading taken as zero by the last working-memory reset
};

extern motor_contexto motor_ctx;

// The emulated printer's identity (motor_identidade), read from the identity
// file of the state directory at every state load (motor_le_identidade).
struct motor_identidade {
  bool configurada;
  unsigned char numero_ecf[2];   // BCD
  unsigned char fabricacao[4];   // BCD; 0xEE 0xEE 0xEE 0xEE when not configured
  char cabecalho[5][MOTOR_LARGURA_IDENTIDADE];  // empty line: first character NUL
  char contribuinte[5][MOTOR_LARGURA_IDENTIDADE];
  char marca[MOTOR_MAX_NOME_MODELO];   // blank-padded
  char modelo[MOTOR_MAX_NOME_MODELO];
};

extern motor_identidade motor_id;

// Sets the reply of the current command (length 0 clears it); longer replies are cut.
void motor_responde(const void* dados, int tamanho);

// File operations on the numbered files of a directory. Result 1 on any
// failure, else 0 unless said; they never log. A name the engine creates,
// renames or removes among its own state files (2, 3, 4, 6, 8, 9, 108) is
// made durable with a sync of the folder before the call answers 0: a
// file system need not keep a new name with its file's data.

// The path of file n: the directory, a "/" when the directory is not empty and
// does not end in one, and "Q47Q%04d.XXX" with n modulo 10000. 1 when it does
// not fit the destination (which then holds an empty text).
int motor_arq_nome(char* dest, size_t tam, const char* dir, int n);
// The same as a text, for messages; empty when it does not fit.
std::string motor_arq_nome_texto(const char* dir, int n);
int motor_arq_existe(const char* dir, int n);  // 1 when it exists, else 0
// Whether file n exists, telling a missing file (MOTOR_AUSENTE) from one
// that cannot be looked at (MOTOR_ILEGIVEL: an I/O error, no access):
// MOTOR_LIDO when it exists. Within a command the flag files of
// intervention and summer time answer what motor_arq_le_sinalizadores saw.
int motor_arq_presenca(const char* dir, int n);
int motor_arq_apaga(const char* dir, int n);
int motor_arq_renomeia(const char* dir, int n, int m);
// Marks the start (1) and end (0) of a command: within one, the flag files
// of intervention and summer time are looked at once.
void motor_arq_em_comando(int sim);
// Looks at the flag files of intervention and summer time of the directory
// for the command starting: 1 when both could be looked at (present or
// missing), 0 when one could not (the command must not run on a guess:
// an intervention taken for none would count a restart).
int motor_arq_le_sinalizadores(const char* dir);
// Creates the flag file (one line feed) only when absent.
int motor_arq_cria_sinalizador(const char* dir, int n);
// Appends; text mode when texto is nonzero. 1 on a short write.
int motor_arq_acrescenta(const char* dir, int n, const void* buf, int tam, int texto);
// Writes the file so that a crash never leaves it torn, flushed to disk; the
// bytes of a longer file beyond tam are kept. A whole working memory (file
// 8) goes through its slots (motor_grava_mt); any other file is replaced
// whole (temporary file, flush to disk, rename).
int motor_arq_grava_sincrono(const char* dir, int n, const void* buf, int tam);
// Reads tam bytes from the start; 1 on a short read.
int motor_arq_le(const char* dir, int n, void* buf, int tam);
// Writes tam bytes at an offset of an existing file.
int motor_arq_grava_trecho(const char* dir, int n, long offset, const void* buf, int tam);
int motor_arq_le_trecho(const char* dir, int n, long offset, void* buf, int tam);

// What a read of a state file found.
enum motor_leitura {
  MOTOR_LIDO = 0,      // every byte asked for
  MOTOR_AUSENTE = 1,   // the file is missing, or shorter than the bytes asked for
  MOTOR_ILEGIVEL = 2,  // it could not be read: an I/O error, or a read cut short in a file long enough
};
// Reads tam bytes at an offset of file n, telling a file that does not hold
// them (missing, short) from one that could not be read.
int motor_arq_le_estado(const char* dir, int n, long offset, void* buf, int tam);
// A whole file by its path, the same way; its bytes in dados.
int motor_arq_le_caminho(const char* caminho, std::string& dados);
// Syncs the state directory itself (its names): 0, or 1.
int motor_arq_sincroniza_pasta(const char* dir);
// A number of the command running (see motor_arq_em_comando), new for each
// command; 0 between commands.
long motor_arq_comando_atual();
// Flushes the file's written data to disk.
int motor_arq_sincroniza(const char* dir, int n);
// Creates (truncating) a file of tam bytes of one byte value.
int motor_arq_cria(const char* dir, int n, long tam, int valor);

// The owner of a state folder. Two processes that both load a folder each
// write back their own working memory over the other's: sales answered 0
// are lost and two receipts get one COO. So the process that loads a folder
// owns it while it is the folder loaded: an exclusive advisory lock
// (flock) on file 109, taken at the load, never per command; released by
// the kernel when the process ends, however it ends, and by the close when
// another folder is taken or the library is unloaded. The file's presence
// means nothing: a crash leaves nothing to clean up.
//
// Takes the folder for this process, letting go of the one held before
// (whose load is then forgotten: motor_ctx.carregado is cleared): MOTOR_OK
// held, now or already; MOTOR_INDISPONIVEL another process holds it (errno
// EWOULDBLOCK) or there is no such folder (ENOENT, ENOTDIR); MOTOR_MF_FALHA
// the lock could not be taken (its file could not be created or opened, or
// the file system refused the lock: errno says why).
// Nothing of the folder is read or written but file 109. ja_tinha (may be
// null) tells whether the folder was held already.
int motor_arq_toma_pasta(const char* dir, bool* ja_tinha = nullptr);
// Lets go of the folder held, if any (its load is forgotten).
void motor_arq_solta_pasta();

// Working memory.
// Writes the whole working memory to file 8 of the loaded directory when it
// is present: 0 written (or nothing to write), 1 failed.
int motor_salva_mt();
// Writes an image of the working memory to a state directory: into its
// slot (one fdatasync), then over file 8. 0 once the slot is synced (file 8
// is only brought level), 1 when the image is not durable.
int motor_grava_mt(const char* dir, const void* imagem);
// Puts the working memory of a state directory into motor_mt: the newest
// whole slot, with file 8 brought level with it; file 8 alone where no slot
// is whole (a directory of an older build, or file 8 restored with file 108
// removed). 1 when an image was read, 0 when there is none (motor_mt
// untouched), MOTOR_MT_ILEGIVEL when file 8 or the slots could not be read
// (an I/O error: a slot it could not read may be the newest): then nothing
// is written and motor_mt is untouched.
int motor_le_mt(const char* dir);
constexpr int MOTOR_MT_ILEGIVEL = -1;
// 1 when motor_mt is the image the disk holds for the loaded directory (the
// one last loaded or synced into a slot), else 0.
int motor_mt_duravel();
// 1 when motor_mt is that image but for a pending mark it has cleared
// (the fiscal memory took what the mark was for).
int motor_mt_duravel_exceto_marca();
// Puts that image back into motor_mt (a pending mark cleared since stays
// cleared): 1, or 0 when there is none.
int motor_volta_ao_duravel();
uint16_t motor_calcula_checksum();
void motor_atualiza_checksum();
int motor_confere_checksum();  // 1 when the stored checksum is right

// Creates a state directory (fiscal memory, working memory, flag files) and
// initialises it through the guarded executor, flag 9 last (a creation cut
// short leaves a directory that is not initialised); progress goes to standard
// output with verbosity 3 or more. 0, or the code of the first command that
// failed; 39 (changing nothing) when another process holds the folder, 10
// when its lock could not be taken (see motor_arq_toma_pasta).
int motor_cria_memorias(const char* dir, const char* fabricacao, int verbosidade);

#endif

/* Directory distribution: a server turns a directory into an ISO image with
   zsync metadata and lists its images in a control file; a checkout fetches
   the control file with wget and, for an image, fetches or updates its local
   copy with zsync, mounts it, mirrors its content into a directory with
   rsync and unmounts it. Every step runs an outside program by its full
   path (the settings below) with exactly its argument vector, without a
   command interpreter, and waits for it. Log channel "LGYELSINC". The mount
   point is one, so two synchronisations must not run at once. The
   distribution trusts its server and its network: images are mirrored as
   fetched, without a signature. */
#ifndef YV_DIRSYNC_H
#define YV_DIRSYNC_H
#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YELSINC_OK 0
#define YELSINC_SEM_MEMORIA 26801            /* YELSINC_cria */
#define YELSINC_BASE_OBJETO_NULO 26802       /* YELSINC_guarda_path_base */
#define YELSINC_BASE_SEM_MEMORIA 26803
#define YELSINC_CONTROLE_OBJETO_NULO 26804   /* YELSINC_guarda_arq_controle */
#define YELSINC_CONTROLE_SEM_MEMORIA 26805
#define YELSINC_SEM_MKISOFS 26806            /* image */
#define YELSINC_INICIO_MKISOFS 26807
#define YELSINC_SEM_ZSYNCMAKE 26808          /* metadata */
#define YELSINC_INICIO_ZSYNCMAKE 26809
#define YELSINC_SEM_ZSYNC 26810              /* fetch */
#define YELSINC_INICIO_ZSYNC 26811
#define YELSINC_SEM_MOUNT 26812              /* mount */
#define YELSINC_INICIO_MOUNT 26814
#define YELSINC_SEM_UMOUNT 26815             /* unmount */
#define YELSINC_INICIO_UMOUNT 26816
#define YELSINC_DEL_DIRETORIO 26817          /* YELSINC_del */
#define YELSINC_SEM_RSYNC 26818              /* mirror */
#define YELSINC_INICIO_RSYNC 26819
#define YELSINC_CONTROLE_DIRETORIO 26820     /* control file */
#define YELSINC_CONTROLE_CRIACAO 26821
#define YELSINC_SEM_WGET 26822               /* control file fetch */
#define YELSINC_INICIO_WGET 26823
#define YELSINC_SEM_PATH_BASE 26824          /* YELSINC_servico */
#define YELSINC_NOME_VAZIO 26825

/* Settings: the programs' full paths and the checkout's mount point. The
   POS may change them before a step runs (texts below 4096 bytes). */
#define YELSINC_TAM_AJUSTE 4096
extern char YELSINC_prog_mkisofs[YELSINC_TAM_AJUSTE];   /* "/usr/bin/mkisofs" */
extern char YELSINC_prog_zsyncmake[YELSINC_TAM_AJUSTE]; /* "/usr/bin/zsyncmake" */
extern char YELSINC_prog_zsync[YELSINC_TAM_AJUSTE];     /* "/usr/bin/zsync" */
extern char YELSINC_prog_mount[YELSINC_TAM_AJUSTE];     /* "/bin/mount" */
extern char YELSINC_prog_umount[YELSINC_TAM_AJUSTE];    /* "/bin/umount" */
extern char YELSINC_prog_rsync[YELSINC_TAM_AJUSTE];     /* "/usr/bin/rsync" */
extern char YELSINC_prog_wget[YELSINC_TAM_AJUSTE];      /* "/usr/bin/wget" */
extern char YELSINC_ponto_montagem[YELSINC_TAM_AJUSTE]; /* "/mnt/disk/" */

/* The serving side's object: the path base (the directory holding the
   distributed directories, their images and the control file) and the
   control file name (null: "YELSINC.CTL"), both copies owned by it. */
typedef struct YELSINCP {
  char* path_base;
  char* arq_controle;
} YELSINCP;

/* Stores a new empty object in *objeto. 0; 26801. */
int YELSINC_cria(YELSINCP** objeto);
/* Frees the object and its texts and sets *objeto to null (null allowed). 0. */
int YELSINC_destroi(YELSINCP** objeto);
/* Replace the path base / control file name by a copy of texto (null
   clears it). 0; 26802/26804 null object; 26803/26805 no memory. */
int YELSINC_guarda_path_base(YELSINCP* objeto, const char* texto);
int YELSINC_guarda_arq_controle(YELSINCP* objeto, const char* texto);

/* The single steps. Each answers 0 once its program ran, whatever its exit
   status (the log tells it), or the step's codes: program missing, program
   not started. */
int YELSINC_gera_iso(const char* origem, const char* imagem);                 /* 26806, 26807 */
int YELSINC_gera_meta_file(const char* imagem, const char* url, const char* meta); /* 26808, 26809 */
int YELSINC_obtem_iso(const char* meta, const char* imagem_local);            /* 26810, 26811 */
/* n is only logged, p is not used. */
int YELSINC_monta_iso(const char* imagem, const char* ponto, int n, void* p); /* 26812, 26814 */
/* Unmounts ponto; imagem is only logged. */
int YELSINC_desmonta_iso(const char* imagem, const char* ponto);              /* 26815, 26816 */
int YELSINC_rsync(const char* origem, const char* destino);                   /* 26818, 26819 */
/* Fetches the control file at local into the file arquivo. */
int YELSINC_baixa_arq_ctrl(const char* local, const char* arquivo);           /* 26822, 26823 */

/* Deletes every entry of diretorio whose name, in lower case, contains the
   first part of padrao between "*" characters ("*.iso": ".iso"; padrao
   itself without other text; null deletes nothing). The search text is not
   lowered. 0; 26817. */
int YELSINC_del(const char* diretorio, const char* padrao);

/* Rewrites the control file nome of diretorio through a temporary file,
   synced and renamed over it, the folder synced (after a power cut or a
   failure the file is the old list or the new one): one line per entry
   whose name, in lower case, holds ".iso" and not ".iso.zsync". 0; 26820
   directory unreadable; 26821 the file cannot be written, synced or put in
   place. */
int YELSINC_monta_arquivo_controle(const char* diretorio, const char* nome);

/* Serving side for the directory name nome ("loja/promo"): the image of its
   first component T ("<base>/T.iso" from "<base>/T"), the metadata
   "<base>/T.iso.zsync" with the URL "<nome>.iso", then the control file.
   0; 26824 no path base; 26825 empty name; the first failing step's code. */
int YELSINC_servico(YELSINCP* objeto, const char* nome);

/* Checkout side: fetches "<origem>/<imagem>.zsync" into
   "<destino>/<imagem>", mounts it, mirrors it into "<destino>/<B>" (B the
   name before its first ".") and unmounts it. Stops at the first program
   that fails or exits non-zero, and then mirrors nothing; what it mounted
   it always unmounts. An image name holding "/" or ".." is refused. The log
   tells what happened. */
void YELSINC_sincroniza(const char* origem, const char* imagem, const char* destino);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif

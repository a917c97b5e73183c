/* Printing through the system's print spooler: a PDF file or a text file is
   handed to lpr or lp, a PDF converted to PostScript by acroread first unless
   configured otherwise. Configuration "YPDF00.CFG" in the working directory
   (keys compared without regard to case): "linux.impressora", the printer
   (queue) name of at most 60 characters, empty for the spooler's default;
   "linux.opcoes", a decimal number (any other text counts as 0), bit 0
   sends a PDF unconverted, bit 1 uses lp -d instead of lpr -P. Every print
   rewrites "YPDF_ULTIMO.TXT" with the command line and, on the next line,
   the spooler's exit status. The programs are found through PATH and started
   without a command interpreter, so a path or printer name stays one
   argument whatever it holds; a path beginning with "-" goes as "./" and
   the path (so "-r" is the file, never lpr's print-and-delete option), in
   the command and in the record alike. */
#ifndef YV_PRINTPDF_H
#define YV_PRINTPDF_H
#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Results. A program that runs and fails is only recorded, never a failure. */
#define YPDF_OK 0
#define YPDF_PDF_NAO_INICIOU 1   /* YPDF_imprime_pdf: a program could not be started */
#define YPDF_TEXTO_NAO_INICIOU 4 /* YPDF_imprime_texto: the spooler could not be started */
#define YPDF_ERRO_ARGUMENTO 2    /* the printer's name (of the call, else of "linux.impressora")
                                    passes 60 characters: nothing is run */

/* Prints the PDF file at arquivo on the configured printer and waits for the
   spooler. The two ints are ignored. */
int YPDF_imprime_pdf(const char* arquivo, int, int);

/* Prints the text file at arquivo and waits for the spooler. impressora,
   when not null, replaces the configured printer (at most 60 characters,
   else 2 and nothing runs: never cut to another queue's name; an empty
   text means the default printer). */
int YPDF_imprime_texto(const char* arquivo, const char* impressora);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif

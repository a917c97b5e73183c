// The peripheral operations' shared shape for the second-generation drivers:
// each brand hands its maker's calls over and the frame runs the notices, the
// checks and the order of the steps.
#ifndef YV_QUADRO2_PERIFERICOS_HPP
#define YV_QUADRO2_PERIFERICOS_HPP

#include <initializer_list>
#include <span>
#include <string>

#include "auxiliares.hpp"

namespace quadro2 {

// ---- The document station ----

// A notice to the operator standing for `segundos`, then cleared.
void avisa_durante(int motivo, const char* texto, int segundos);
// Before the maker's call: the operator inserts the document (5 s).
void pede_documento();

// What a brand's station does after a document's call.
struct Estacao {
  int (*ejeta)();         // the document's ejection (ECFCHQ_cancela_cheque)
  void (*retirada)();     // the removal: its notice, or a wait until it is gone
  bool retirada_sempre;   // the removal also when nothing was ejected
};
// The steps after a document's call.
struct Conclusao {
  const char* aviso;      // shown on success (null: none)
  int segundos;           // for that long
  bool ejeta_no_sucesso;  // the document is ejected on success
  std::initializer_list<int> sem_ejecao;  // failures after which nothing is done
};
// On success the notice and the ejection; on a failure outside sem_ejecao
// "ImpressoraFalhou" for 5 s and the ejection; then the removal whenever the
// document was printed or ejected (always with retirada_sempre).
void conclui_documento(const Estacao& estacao, int resultado, const Conclusao& c);
// The station's operations never fail the POS: a nonzero result is logged
// "<nome>()=<r>, tratado como OK." under bit 16 and 0 answered.
int tratado_como_ok(const char* nome, int resultado);

// The cheque's three placed-text flags in ECFIF_retornado (length 3).
void grava_textos_colocados(bool texto1, bool texto2, bool texto3);
// 0, 0, 0: set first, so that a refused cheque never shows an earlier one's.
void zera_textos_colocados();

// A cheque date DDMMYY (the century 20) or DDMMYYYY.
struct DataCheque {
  std::string dia, mes, ano;
};
// false for a null text, another length or a non-digit.
bool le_data_cheque(const char* texto, DataCheque& data);

// ---- Barcodes ----

// A code that passed the checks.
struct Barscan {
  int tipo = 0;
  auxiliares::linha_barscan linha{};
  const char* codigo = nullptr;
  int tamanho = 0;  // characters to send
  int altura = 0, largura = 0;
};

// A brand's barcode table, options and calls.
struct RegrasBarscan {
  std::span<const auxiliares::linha_barscan> tabela;
  int tipo_opcao;          // TIPO_BARSCAN=
  bool opcao_prevalece;    // an option of 1 or more replaces the caller's type (else only type 0)
  bool sem_verificador;    // an EAN-8 of 8 or EAN-13 of 13 is sent without its check digit
  int minimo_ean8, minimo_ean13;  // shortest EANs (0: the table's rule)
  int altura_opcao, altura_padrao;  // height: the option in 1..255, else the default
  int largura_opcao, largura_minima, largura_maxima, largura_padrao;
  int (*permite)();              // ECFIF_permite_imprimir_barscanras
  int (*dispara_pendentes)();    // sends the pending lines
  void (*descarta_pendentes)();  // drops them when they cannot be sent
  int (*imprime)(const Barscan& b);
};
// The barcode inside a report or linked receipt: the capability, the pending
// lines sent first (or dropped), the code checked against the table (2),
// then the brand's print.
int imprime_barscanras(const RegrasBarscan& regras, int tipo, const char* codigo, const char* texto);

// ---- Paper ----

struct Espacamento {
  bool (*documento_aberto)();    // a report or linked receipt is open
  int (*imprime_linha)(const char* texto);  // ECFIF_imprime_linha
  int (*dispara_pendentes)();
  void (*descarta_pendentes)();
  bool sem_corte;                // DESATIVA_CORTE_EM_DOCUMENTO
  int (*corta)();
};
// `linhas` empty lines (3 when below 1) in an open report or linked receipt,
// else 0 and nothing; below 1 the document is finished: its pending lines
// are sent and the paper cut (the cut's failure does not count).
int espaceja(const Espacamento& e, int linhas);

}  // namespace quadro2

#endif

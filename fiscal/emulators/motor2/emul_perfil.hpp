// The engine generations of the receipt-printer emulator libraries: what
// each library changes in the fiscal engine, as one profile that its start-up
// installs once, before the first command, through the engine's variation
// points (command-table rows, roles of motor_papel, the installed port).
// Every library carries the same engine; only the profile differs.
#ifndef YV_EMUL_PERFIL_HPP
#define YV_EMUL_PERFIL_HPP

#include <cstddef>

#include "motor_porta.h"

namespace emul {

// Form of the print journal a library keeps.
enum class forma_jornal { nenhum, antigo, novo };
// Version reply of command 0x30.
enum class forma_versao { geracao2, geracao1, perto };
// Information queries of 0x50 "B": 100, 200, 201 and 300; without 201; the
// engine's own (100 and 200).
enum class forma_consultas { completas, sem_texto_2, motor };

// One flag per change an engine generation carries; the predefined profiles
// below are the libraries' own.
struct perfil {
  // Printer-port operations pass through the journal layer (the port
  // installed over the adapter).
  bool porta_jornal;
  // 0x79 sub-address 9930 controls journal and printing; without it 9930 is
  // a document print like 9900-9997.
  bool transferencia_jornal;
  forma_versao versao;
  forma_consultas consultas;
  // The document key is refreshed at document starts and in the version
  // reply; the day start dates it by the clock.
  bool chave_documento;
  bool chave_data_relogio;
  // The change line chosen by column count, and 0x6A with "!".
  bool troco_colunas;
  // The non-fiscal counter block of X and Z is left out by bit 1 of the
  // printer-option byte (the file "IY9X_SEM_CNF.TXT" always leaves it out).
  bool cnf_por_opcao;
  // Document commands without the common checks and the intervention
  // refusals; a wrong document state answers 0 for 0x4F, 0x68, 0x69.
  bool precondicoes_livres;
  // The same for the change command 0x6A.
  bool troco_livre;
  // 0x57 and 0x5C without their state checks.
  bool nome_verao_livres;
  // 0x5F without intervention and idle state.
  bool grava_memoria_livre;
  // Unnamed payment forms are called FPG01 to FPG20.
  bool nomes_fpg;
  // The negative mark of a non-fiscal type has no effect.
  bool cnf_negativo_sem_efeito;
  // X and Z print the movement line, the non-fiscal counters and the
  // closing line only.
  bool corpo_xz_curto;
  // The date and COO line before a title is left out by bit 0 of the
  // printer-option byte.
  bool titulo_por_opcao;
  // Two-digit years 00-90 are 20yy.
  bool seculo_90;
  // Packed-decimal helpers with full-integer counts: this engine's already
  // are, so nothing is installed for it.
  bool bcd_inteiros;
  forma_jornal jornal;
  // The special code base+5 sets mode 1 as base+2 does.
  bool especial_5;
  // Option lines go to the serial-port library first, then to the adapter
  // (the engine's own form); else to the adapter only.
  bool opcoes_serial;
};

extern const perfil perfil_suremark;    // "IY9X 2.0.25", newest journal
extern const perfil perfil_geracao2;    // "IY9X 2.0.7" to "2.0.10": Elgin, Epson, Daruma, Bematech, ESC SDK, ESC
extern const perfil perfil_sweda300;    // "IY9X 2.0.4": no information text 201
extern const perfil perfil_escpos;      // "IY9X 1.2.5"
extern const perfil perfil_geracao1;    // "IY9X 1.2.1": Sweda SI
extern const perfil perfil_spool;       // "IY9X 1.2.1", engine's option lines
extern const perfil perfil_perto;       // "IY9X 1.1.14"

// A port laid over the adapter that keeps the print journal; the transfer
// command reaches its switches.
class camada : public motor_porta {
 public:
  // 0x79 9930 with "0x": journal on ('1'), off ('0'), else unchanged.
  virtual void liga_jornal(char c) = 0;
  // "1x": printing on ('1'), off ('0'), else unchanged.
  virtual void liga_impressao(char c) = 0;
  // "ZA": closes the journal object (a later record opens it again).
  virtual void fecha_jornal() = 0;
  // Information query 300: the journal object's identity.
  virtual void texto_jornal(char* out, size_t tam) = 0;
  // The command executor under the library's guarded one, for every code
  // (free text too); the engine's executor unless the layer has its own.
  virtual int executa(int codigo, const char* texto, unsigned char* resposta, int* tam);
};

// Installs the profile: the command rows, the roles and the port (the
// journal layer when given, else the adapter). The adapter prints free text
// itself, below the journal. Both stay owned by the caller and alive while
// installed.
void instala(const perfil& p, motor_porta& adaptador, camada* jornal = nullptr);

// The profile and adapter installed last (null before).
const perfil* perfil_atual();
motor_porta* adaptador_atual();

// The printer-option byte of the working memory (address 1173, written by
// 0x5F, printed by the state report as "Opções").
unsigned char opcoes_impressora();

// The file whose presence leaves the non-fiscal counters out of X and Z.
#define EMUL_ARQ_SEM_CNF "IY9X_SEM_CNF.TXT"

}  // namespace emul

#endif

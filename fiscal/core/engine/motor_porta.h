// The printer port: every line the engine prints and every question it asks
// about the device go through this interface. The base class is the null
// printer of the simulated-printer driver (fixed answers, nothing printed);
// an emulator library derives its adapter from it and installs it with
// motor_instala_porta, overriding only what its printer does differently.
#ifndef YV_MOTOR_PORTA_H
#define YV_MOTOR_PORTA_H

#include <cstddef>

class motor_porta {
 public:
  virtual ~motor_porta() = default;

  // Start hook, run once per process before the first command.
  virtual void inicia() {}
  // An option token of the engine's option files; 1 when accepted.
  virtual int trata_argumento(const char* /*token*/) { return 1; }
  virtual int colunas() { return 56; }
  // Model number of the version reply.
  virtual int modelo() { return 47; }
  // Byte 4 of the version reply (lines fed before a cut on receipt printers).
  virtual int linhas_avanco() { return 6; }
  // Byte 7 of the version reply.
  virtual int flag_impressora() { return 0; }
  // Byte 8 of the version reply; bit 1 slip printing.
  virtual int capacidades() { return 3; }
  virtual int tem_cmc7() { return 0; }
  // Reads a CMC-7 line into out (size bytes); nonzero = failure.
  virtual int le_cmc7(char* out, size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    return 1;
  }
  virtual int tem_cheque() { return 0; }
  // 0 ready; 1 and other values are reported as printer faults.
  virtual int estado() { return 0; }
  // Bit 0 drawer open, bit 1 paper end, bit 5 the third sensor.
  virtual int sensores() { return estado() == 0 ? 0x7C : 0x7E; }
  // One line (its characters and a line feed, NUL-terminated) in single or
  // double width. 0 printed; MOTOR_PORTA_OCUPADA while busy (the engine then
  // retries); any other answer is the printer's refusal, which ends the
  // command's printing (motor_porta_falha).
  virtual int imprime_linha(const char* /*linha*/, int /*dupla*/) { return 0; }
  // The pause between two tries of a line the port answered busy for.
  virtual void pausa_ocupada();
  virtual void abre_gaveta() {}
  // Paper step: linhas > 0 feeds that many empty lines; 0 or less feeds the
  // port's own amount and cuts where the printer can.
  virtual void avanca_papel(int /*linhas*/) {}
  // Prints a cheque (only asked when tem_cheque answers nonzero); 0 printed.
  virtual int cheque(const char* /*banco*/, const char* /*valor*/, const char* /*data*/, const char* /*favorecido*/,
                     const char* /*cidade*/, const char* /*texto*/) {
    return 1;
  }
  // Slip set-up: stores the slip width and line count; 0 on success.
  virtual int prepara_slip(int flag, int* largura, int* linhas) {
    if (largura != nullptr) *largura = 79;
    if (linhas != nullptr) *linhas = flag ? 13 : 2;
    return 0;
  }
  // Prints the authentication line; nonzero = failure.
  virtual int autentica(const char* /*texto*/) { return 0; }
  // The authentication set-up with the engine's four values (the first is
  // the flag of prepara_slip; the engine passes zeros): 0 when the
  // authentication can be printed, its width and line count then in
  // *largura and *linhas. The null printer answers as prepara_slip.
  virtual int prepara_autenticacao(int a, int /*l*/, int /*e*/, int /*t*/, int* largura, int* linhas) {
    return prepara_slip(a, largura, linhas);
  }
  // Barcode and QR code; 1 printed. The null printer prints text blocks.
  virtual int codigo_barras(int tipo, const char* dados);
  virtual int qrcode(const char* dados);
  // A QR code with the text that goes with it (either may be null): 1
  // printed, 15 without data. The null printer prints the data's block.
  virtual int qrcode_texto(const char* dados, const char* /*texto*/) {
    return dados == nullptr ? 15 : qrcode(dados);
  }
  // The logo; 1 printed, 0 not.
  virtual int logotipo() { return 0; }
  // The document in the transfer buffer; 1 cannot print it, 2 nothing to print.
  virtual int imprime_xml(int /*subendereco*/, const char* texto) {
    return texto != nullptr && texto[0] != '\0' ? 1 : 2;
  }
  virtual int numero_info() { return 22; }
  virtual void texto_info(char* out, size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
  }
  // The second information text.
  virtual void texto_info_2(char* out, size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
  }
  // 1 while the paper is out.
  virtual int estado_papel() { return 0; }
  // Nonzero when the printer cuts the paper.
  virtual int tem_guilhotina() { return 0; }
  // A document starts (a sale, a non-fiscal document, a reading, a
  // cancellation): the COO of the working memory is the new document's.
  // data_do_relogio: the movement date is not set yet (the day start), the
  // clock dates the document.
  virtual void inicio_documento(int /*data_do_relogio*/) {}
  // The current command answers that the printer did not print it and is
  // not done: lines the port gathered for it and still holds are dropped, so
  // that asked again it prints its document once.
  virtual void descarta_comando() {}
  // The port asks to close a linked document or a report now.
  virtual int fecha_vinculado_agora() { return 0; }
  virtual int fecha_relatorio_agora() { return 0; }
  virtual int pronta() { return 1; }
  // Polled inside the engine's waits.
  virtual void atende() {}
};

constexpr int MOTOR_PORTA_OCUPADA = 1;
// A line the port keeps answering busy for is given up after this many tries,
// each after the port's pause (50 ms by default, so about 30 s): long enough
// for a real printer's paper feed or cover, short enough not to hang the POS.
constexpr int MOTOR_PORTA_TENTATIVAS = 600;

// What the printer did not print in the current command: 0 nothing, else
// the first refusal (the port's answer, MOTOR_PORTA_OCUPADA for a line given
// up busy, or what an adapter recorded). Once set, the engine sends the port
// no more lines in that command: a printer that refused once is not asked
// again line by line, each with its own notice and wait. The emulator
// libraries answer such a command MOTOR_PORTA_FALHOU.
int motor_porta_falha();
// Records a print the printer did not make outside a line the engine sent
// (gathered lines that did not go out at a cut, a barcode); the first stands.
void motor_porta_registra_falha(int codigo);
// A command starts: the last one's failure is forgotten.
void motor_porta_inicia_comando();
// The number of the current command on the installed port, from 1: a
// failure recorded belongs to it. 0 before any, as when an adapter is
// driven alone.
unsigned motor_porta_comando();
// Sends one line to a port, again while it answers busy (at most
// MOTOR_PORTA_TENTATIVAS tries): 0 printed, else the command's failure,
// recorded; nothing is sent once the command has one.
int motor_porta_imprime(motor_porta& porta, const char* linha, int dupla);

// The installed port (the null printer until one is installed). Never null.
motor_porta& motor_porta_atual();
// Installs a port; null restores the null printer, and either forgets a
// failure recorded. The caller keeps ownership and keeps the port alive
// while installed.
void motor_instala_porta(motor_porta* porta);

// Role-named entries over the installed port.
void motor_impressora_inicia();
int motor_impressora_trata_argumento(const char* token);
int motor_impressora_colunas();
int motor_impressora_modelo();
int motor_impressora_codigo_barras(int tipo, const char* dados);
int motor_impressora_qrcode(const char* dados);
int motor_impressora_imprime_xml(int subendereco, const char* texto);
int motor_impressora_pega_numero_info();
void motor_impressora_pega_texto_info(char* out, size_t size);

#endif

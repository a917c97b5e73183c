// The raw ESC/POS printer adapter of libyvrpeescpos: no maker's library.
// It writes ESC/POS command bytes to a USB printer's device file or to a
// serial port through the serial-port library, and reads the drawer status
// byte back on the serial models that answer it. Every wait on the printer
// is bounded, so an unplugged printer never holds the POS.
#ifndef YV_ESCPOS_ADAPTADOR_HPP
#define YV_ESCPOS_ADAPTADOR_HPP

#include <string>

#include "motor_porta.h"

namespace escpos {

#define ESCPOS_DISPOSITIVO "/dev/usb/lp0"
#define ESCPOS_ARQ_BARSCAN "BARSCAN47.CFG"

// Model codes of MODELO_IMPRESSORA=.
enum Modelo { kEpson = 0, kEscpos = 1, kPertoSelf = 2, kTanca = 3 };

// The barcode settings of "BARSCAN47.CFG" (models 0, 1, 3).
struct ajustes_barscan {
  int altura = 48, barra = 3, fonte = 1, posicao = 0;
};

class adaptador : public motor_porta {
 public:
  adaptador() = default;
  ~adaptador() override;
  adaptador(const adaptador&) = delete;
  adaptador& operator=(const adaptador&) = delete;

  // Condensed print on, the set-up sequence sent and drained.
  void inicia() override;
  int trata_argumento(const char* linha) override;
  int colunas() override;
  int modelo() override { return 91; }
  int linhas_avanco() override;
  int capacidades() override { return 0; }
  int tem_guilhotina() override;
  int tem_cmc7() override { return 0; }
  int sensores() override { return 0x7C | (gaveta_aberta() ? 0x01 : 0x00); }
  int estado() override { return 0; }
  int estado_papel() override { return 0; }
  // A device that does not open is not ready.
  int pronta() override { return abre() ? 1 : 0; }
  int imprime_linha(const char* texto, int dupla) override;
  void abre_gaveta() override;
  void avanca_papel(int linhas) override;
  int cheque(const char*, const char*, const char*, const char*, const char*, const char*) override { return 0; }
  int prepara_slip(int flag, int* largura, int* linhas) override;
  int autentica(const char*) override { return autenticacao_preparada_ ? 0 : 1; }
  int codigo_barras(int tipo, const char* dados) override;
  int qrcode(const char* dados) override;
  int numero_info() override { return 22; }

  // 1 with the drawer open (models 1 and 3 on a serial port only).
  int gaveta_aberta();
  // The model row is known.
  bool modelo_conhecido() const;
  // Whether a port is open now.
  bool aberta() const { return aberta_; }
  // The settings of "BARSCAN47.CFG", each reset to its default first.
  static ajustes_barscan le_ajustes_barscan();

 private:
  // Opens the device file or the serial port (again when the port number
  // changed): true when open.
  bool abre();
  void fecha();
  // Sends bytes, the set-up sequence first after each opening: true sent;
  // false dropped (the printer did not open or did not take them in time).
  // Nothing is sent, nor waited for, once the command's printing failed.
  bool envia(const std::string& bytes);
  // The bytes alone, on an open port (CTS waited for on models 0, 1, 3).
  bool envia_bruto(const std::string& bytes);
  bool espera_cts();
  // Waits until the serial port sent everything, at most 30 s; past that
  // the port is marked closed.
  void drena();
  std::string configuracao() const;
  // Condensed print and font B: after the start hook, on models but 2.
  bool condensado() const;
  int codigo_velocidade() const;
  int barras_perto(int tipo, const char* dados);

  bool usb_ = false, inverte_gaveta_ = false;
  std::string dispositivo_ = ESCPOS_DISPOSITIVO;
  int modelo_opcao_ = kEpson, velocidade_ = 9600;
  int tipo_barscan_ = 0, altura_barscan_ = 0, largura_barscan_ = 0;
  bool iniciado_ = false, autenticacao_preparada_ = false;
  // Communication.
  bool aberta_ = false, configurada_ = false;
  int fd_ = -1, porta_ = 0;
};

}  // namespace escpos

#endif

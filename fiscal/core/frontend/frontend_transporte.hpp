// What a command-set driver build puts behind the front end: the transport
// that carries a framed command to the printer (the engine in process, the
// native printer, an emulator library), and its share of the service
// commands. Each build defines frontend::transporte() once; the front end's
// objects are linked whole into the build's library, so every ECFIF_* export
// of the front end lands in each driver from this one source.
#ifndef YV_FRONTEND_TRANSPORTE_HPP
#define YV_FRONTEND_TRANSPORTE_HPP

#include <cstddef>

namespace frontend {

// The command frame: bytes 0..3 belong to the transport (the serial carrier
// writes its header there), byte 4 is the code, byte 5 '0' + n, then the n
// text bytes and one byte for the transport's terminator or check byte.
constexpr std::size_t kCabecalho = 4;
constexpr std::size_t kPosCodigo = 4;
constexpr std::size_t kPosTamanho = 5;
constexpr std::size_t kPosTexto = 6;
constexpr std::size_t kTamQuadro = kPosTexto + 203 + 1;

struct Quadro {
  unsigned char bytes[kTamQuadro];
  int n;  // text bytes in the frame

  int codigo() const { return bytes[kPosCodigo]; }
  // Writes the 0 terminator after the text and answers the text.
  const char* texto_terminado() {
    bytes[kPosTexto + n] = 0;
    return reinterpret_cast<const char*>(bytes + kPosTexto);
  }
};

// Where a transport writes a reply. It starts as a copy of ECFIF_retornado
// and ECFIF_tam_retorno, so a transport that leaves them alone leaves them
// as they were; the front end copies it back bounded by the 128 bytes of
// ECFIF_retornado. The room is larger than any reply a transport may write
// (the engine keeps up to 500 bytes, a serial answer announces up to 203).
struct Resposta {
  static constexpr int kCapacidade = 512;
  unsigned char bytes[kCapacidade];
  int tamanho;
};

class Transporte {
 public:
  // Run at the start of every command of the road, service commands
  // included, after envelope stage 0 (not for ECFIF_repete).
  virtual void inicia_comando() {}

  // True when ECFIF_modo_driver gates the sending: a command is sent only
  // while it is 0 or 2, else it ends with 39.
  virtual bool consulta_modo_driver() const { return true; }

  // The byte a character becomes in the frame.
  virtual unsigned char ajusta_carac(unsigned char c) const { return c; }

  // Sends the frame (code at byte 4, text from byte 6, quadro.n bytes) and
  // writes the reply; answers the command's result.
  virtual int envia(Quadro& quadro, Resposta& resposta) = 0;

  // Service commands: false answers 15 to every one (native printer).
  virtual bool oferece_servicos() const { return true; }
  // "%6" is offered (receipt emulator only).
  virtual bool oferece_servico_6() const { return false; }
  // The first special code.
  virtual int base_especial() { return 0x7FF0; }
  // Hands a special code and its text to the engine entry.
  virtual int executa_especial(int codigo, const char* texto, Resposta& resposta) = 0;
  // The version line logged by "%1".."%3" and "%6", at most tamanho - 1
  // characters written into linha.
  virtual void versoes(char* linha, std::size_t tamanho) = 0;
  // Writes the printer's state report with detail to caminho; 0 or a code.
  virtual int descreve(const char* caminho) = 0;

  // The transport's closing step at ECFIF_fim_protocolo.
  virtual void fim_protocolo() {}

  // The build's start options; the default is that of the simulated-printer
  // and receipt-emulator builds.
  virtual int tratou_argumento(const char* opcao);

 protected:
  ~Transporte() = default;
};

// The build's transport, defined once by each driver library.
Transporte& transporte();

}  // namespace frontend

#endif

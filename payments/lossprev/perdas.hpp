// Internals shared by the forwarder and its back-ends: the log, the JSON field reading, the settings files and the action mapping.
#ifndef YV_PERDAS_HPP
#define YV_PERDAS_HPP

#include <cstdint>
#include <string>

#include "dict.h"
#include "json.h"

namespace perdas {

constexpr unsigned kLogForwarder = 0x01;
constexpr unsigned kLogBackends = 0x02;

// Log option bits from YPPERD00.CFG.
extern unsigned opcoes_log;

// One line when the bit is set in opcoes_log.
void log(unsigned bit, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void fecha_log();

// A member of the object read as text of at most n characters (false "0",
// true "1", texts and number texts as they stand, integers in decimal with
// a '-' when negative); false when it is absent or of another kind.
bool le_texto(const YJSON* objeto, const char* chave, std::size_t n, std::string& saida);
// The same with a replacement for an absent member.
std::string texto_ou(const YJSON* objeto, const char* chave, std::size_t n, const char* ausente);
// What reading a member as a number found: no such member (or one of
// another kind), its value, or a member that holds no number of the field.
enum class Lido { ausente, valor, invalido };

// A member read as an unsigned little-endian integer of n bytes (1 to 8):
// false 0, true 1, a text or an integer of decimal digits its value, a
// negative integer two's complement. A text that is not decimal digits, or
// a value past n bytes, is invalido: it would be another number cut.
Lido le_inteiro(const YJSON* objeto, const char* chave, int n, uint64_t& saida);
// A member read as a 4-byte signed integer; a value outside int32 is invalido.
Lido le_int32(const YJSON* objeto, const char* chave, int32_t& saida);

// YPPERD<nn>.CFG read into a case-insensitive dictionary: the entries read,
// or -1 when no dictionary could be made. The dictionary is the caller's.
int le_configuracao(int numero, YDIC** dicionario);

// The calls an action becomes, each answering the back-end's result: the
// plug-in's functions, or the TCP back-end's messages.
class Chamadas {
 public:
  virtual ~Chamadas() = default;
  virtual int AbrePdv(const char* operador) = 0;
  virtual int FechaPdv() = 0;
  virtual int Suprimento(const char* a, const char* b, double valor) = 0;
  virtual int Sangria(const char* a, double valor) = 0;
  virtual int Operacao(const char* a, const char* b, double valor) = 0;
  virtual int AbreCupom(int coo) = 0;
  virtual int FechaDocumento() = 0;
  virtual int CancelaCupom() = 0;
  virtual int CancelaCupomEx(int coo) = 0;
  virtual int InformaCliente(const char* codigo) = 0;
  virtual int DiferencaCupom(double valor) = 0;
  virtual int CancelaItem(int pos) = 0;
  virtual int VendeItem(int pos, const char* codigo, const char* descricao, double quantidade, double valor,
                        int coo) = 0;
  virtual int ConsultaProduto(const char* codigo, const char* descricao, double valor) = 0;
  virtual int DiferencaItem(int pos, double valor) = 0;
  virtual int FormaPagamento(const char* a, const char* b, double valor) = 0;
  virtual int Gaveta(int n) = 0;
};

// Maps the action to its call and logs it as "<prefixo>_<call>(...)=<r>."
// (bit 0x02): the call's result; 0 for actions 5, 6 and 14, 6 for actions
// without a call. The objects are not null.
int mapeia(Chamadas& chamadas, const char* prefixo, const YJSON* cabecalho, int acao, const YJSON* argumento);

// The back-ends.
int udp_trata(const YJSON* cabecalho, int acao, int valor, const YJSON* argumento);
int gcplug_trata(const YJSON* cabecalho, int acao, const YJSON* argumento);
int gcplug_finaliza();
int intelbras_trata(const YJSON* cabecalho, int acao, const YJSON* argumento);
void intelbras_salva_configuracao(const char* texto);
void intelbras_limpa_configuracao();
int intelbras_finaliza();

}  // namespace perdas

#endif

// Stand-in for Bematech's fiscal library "libbemafiscal.so.7": each
// Bematech_FI_* function records its call with its argument texts and answers
// from the script the test sets through the bemafiscal_* controls.
//
// Script keys (values are texts; lists are separated by '|'):
//   "<Name>"          return values of Bematech_FI_<Name>, one per call, the
//                     last one repeating (default 1)
//   "<Name>.saida"    what the function writes into its output arguments, one
//                     field per output in order (numbers in decimal or 0x hex)
//   "<Name>.status"   "ack|st1|st2|extended": what RetornoImpressora and
//                     RetornoImpressoraMFD report after a call of <Name>
//                     (default "6|0|0|0")
//   "<Name>.omite"    "1": the function is left out of the library (a lookup
//                     of it finds no address); set it before the first lookup
// The journal holds one line per call: `Name("text",...)`, output-only
// arguments left out.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

struct Status {
  short ack = 6, st1 = 0, st2 = 0, estendido = 0;
};

struct Estado {
  std::map<std::string, std::string> roteiro;
  std::map<std::string, std::size_t> proximo;  // next return value of each list
  std::string chamadas;
  std::string copia;  // the journal handed out
  Status status;      // after the last call that is not a status read
};

Estado& estado() {
  static Estado e;
  return e;
}

std::string valor(const std::string& chave) {
  auto it = estado().roteiro.find(chave);
  return it != estado().roteiro.end() ? it->second : std::string();
}

std::vector<std::string> campos(const std::string& texto) {
  std::vector<std::string> v;
  std::size_t ini = 0;
  for (;;) {
    std::size_t fim = texto.find('|', ini);
    v.push_back(texto.substr(ini, fim - ini));
    if (fim == std::string::npos) return v;
    ini = fim + 1;
  }
}

long numero(const std::string& texto) { return std::strtol(texto.c_str(), nullptr, 0); }

void registra(const char* nome, std::initializer_list<const char*> args) {
  std::string& j = estado().chamadas;
  j += nome;
  j += '(';
  bool primeiro = true;
  for (const char* a : args) {
    if (!primeiro) j += ',';
    primeiro = false;
    j += '"';
    j += a != nullptr ? a : "(null)";
    j += '"';
  }
  j += ")\n";
}

// The next scripted return value of the function.
int retorna(const char* nome) {
  std::string lista = valor(nome);
  if (lista.empty()) return 1;
  std::vector<std::string> v = campos(lista);
  std::size_t& i = estado().proximo[nome];
  int r = static_cast<int>(numero(v[i < v.size() ? i : v.size() - 1]));
  if (i + 1 < v.size()) ++i;
  return r;
}

// An ordinary call: recorded, the status after it set, its return value.
int chamada(const char* nome, std::initializer_list<const char*> args) {
  registra(nome, args);
  Status s;
  std::string texto = valor(std::string(nome) + ".status");
  if (!texto.empty()) {
    std::vector<std::string> v = campos(texto);
    short* alvo[4] = {&s.ack, &s.st1, &s.st2, &s.estendido};
    for (std::size_t i = 0; i < v.size() && i < 4; ++i) *alvo[i] = static_cast<short>(numero(v[i]));
  }
  estado().status = s;
  return retorna(nome);
}

// Output field i of the function's script.
std::string saida(const char* nome, std::size_t i) {
  std::vector<std::string> v = campos(valor(std::string(nome) + ".saida"));
  return i < v.size() ? v[i] : std::string();
}

void escreve(char* destino, const char* nome, std::size_t i = 0) {
  if (destino == nullptr) return;
  std::string s = saida(nome, i);
  std::memcpy(destino, s.c_str(), s.size() + 1);
}

void escreve(short* destino, const char* nome, std::size_t i = 0) {
  if (destino != nullptr) *destino = static_cast<short>(numero(saida(nome, i)));
}

bool omitida(const char* nome) { return valor(std::string(nome) + ".omite") == "1"; }

// ---- The maker's functions ----

int AbrePortaSerial() { return chamada("AbrePortaSerial", {}); }
int FechaPortaSerial() { return chamada("FechaPortaSerial", {}); }
int AberturaDoDia(char* quantia, char* forma) { return chamada("AberturaDoDia", {quantia, forma}); }
int HabilitaDesabilitaRetornoEstendidoMFD(char* flag) {
  return chamada("HabilitaDesabilitaRetornoEstendidoMFD", {flag});
}
int ProgramaIdAplicativoMFD(char* id) { return chamada("ProgramaIdAplicativoMFD", {id}); }
int ProgramaIdAplicativoCV0909(char* id) { return chamada("ProgramaIdAplicativoCV0909", {id}); }

// Functions that answer one text.
#define BEMAFISCAL_TEXTO(nome)      \
  int nome(char* texto) {           \
    int r = chamada(#nome, {});     \
    escreve(texto, #nome);          \
    return r;                       \
  }
BEMAFISCAL_TEXTO(ModeloImpressora)
BEMAFISCAL_TEXTO(DataMovimento)
BEMAFISCAL_TEXTO(VersaoFirmware)
BEMAFISCAL_TEXTO(VersaoFirmwareMFD)
BEMAFISCAL_TEXTO(VersaoFirmwareCV0909)
BEMAFISCAL_TEXTO(NumeroCupom)
BEMAFISCAL_TEXTO(NumeroCupomCV0909)
BEMAFISCAL_TEXTO(UltimoItemVendido)
#undef BEMAFISCAL_TEXTO

int DataHoraImpressora(char* data, char* hora) {
  int r = chamada("DataHoraImpressora", {});
  escreve(data, "DataHoraImpressora", 0);
  escreve(hora, "DataHoraImpressora", 1);
  return r;
}

int FlagsFiscais(short* flags) {
  int r = chamada("FlagsFiscais", {});
  escreve(flags, "FlagsFiscais");
  return r;
}

int VerificaZPendente(short* pendente) {
  int r = chamada("VerificaZPendente", {});
  escreve(pendente, "VerificaZPendente");
  return r;
}

int VerificaEstadoImpressora(short* ack, short* st1, short* st2) {
  int r = chamada("VerificaEstadoImpressora", {});
  escreve(ack, "VerificaEstadoImpressora", 0);
  escreve(st1, "VerificaEstadoImpressora", 1);
  escreve(st2, "VerificaEstadoImpressora", 2);
  return r;
}

// The status readers report the status after the last ordinary call.
int RetornoImpressora(short* ack, short* st1, short* st2) {
  registra("RetornoImpressora", {});
  const Status& s = estado().status;
  *ack = s.ack;
  *st1 = s.st1;
  *st2 = s.st2;
  return retorna("RetornoImpressora");
}

int RetornoImpressoraMFD(short* ack, short* st1, short* st2, short* estendido) {
  registra("RetornoImpressoraMFD", {});
  const Status& s = estado().status;
  *ack = s.ack;
  *st1 = s.st1;
  *st2 = s.st2;
  *estendido = s.estendido;
  return retorna("RetornoImpressoraMFD");
}

}  // namespace

// Each export is resolved when it is looked up, so that a test can leave it
// out: its resolver then answers no address.
#define BEMAFISCAL_EXPORTA(nome, tipo, parametros)                                                 \
  extern "C" {                                                                                    \
  static decltype(&nome) resolve_##nome() { return omitida(#nome) ? nullptr : &nome; }             \
  __attribute__((visibility("default"))) tipo Bematech_FI_##nome parametros                       \
      __attribute__((ifunc("resolve_" #nome)));                                                   \
  }

BEMAFISCAL_EXPORTA(AbrePortaSerial, int, ())
BEMAFISCAL_EXPORTA(FechaPortaSerial, int, ())
BEMAFISCAL_EXPORTA(AberturaDoDia, int, (char*, char*))
BEMAFISCAL_EXPORTA(HabilitaDesabilitaRetornoEstendidoMFD, int, (char*))
BEMAFISCAL_EXPORTA(ProgramaIdAplicativoMFD, int, (char*))
BEMAFISCAL_EXPORTA(ProgramaIdAplicativoCV0909, int, (char*))
BEMAFISCAL_EXPORTA(ModeloImpressora, int, (char*))
BEMAFISCAL_EXPORTA(DataMovimento, int, (char*))
BEMAFISCAL_EXPORTA(VersaoFirmware, int, (char*))
BEMAFISCAL_EXPORTA(VersaoFirmwareMFD, int, (char*))
BEMAFISCAL_EXPORTA(VersaoFirmwareCV0909, int, (char*))
BEMAFISCAL_EXPORTA(NumeroCupom, int, (char*))
BEMAFISCAL_EXPORTA(NumeroCupomCV0909, int, (char*))
BEMAFISCAL_EXPORTA(UltimoItemVendido, int, (char*))
BEMAFISCAL_EXPORTA(DataHoraImpressora, int, (char*, char*))
BEMAFISCAL_EXPORTA(FlagsFiscais, int, (short*))
BEMAFISCAL_EXPORTA(VerificaZPendente, int, (short*))
BEMAFISCAL_EXPORTA(VerificaEstadoImpressora, int, (short*, short*, short*))
BEMAFISCAL_EXPORTA(RetornoImpressora, int, (short*, short*, short*))
BEMAFISCAL_EXPORTA(RetornoImpressoraMFD, int, (short*, short*, short*, short*))

#undef BEMAFISCAL_EXPORTA

// ---- The test's controls (not part of the maker's library) ----

extern "C" {

__attribute__((visibility("default"))) void bemafiscal_define(const char* chave, const char* texto) {
  if (chave == nullptr) return;
  estado().roteiro[chave] = texto != nullptr ? texto : "";
  estado().proximo.erase(chave);
}

__attribute__((visibility("default"))) const char* bemafiscal_chamadas(void) {
  estado().copia = estado().chamadas;
  return estado().copia.c_str();
}

__attribute__((visibility("default"))) void bemafiscal_limpa_chamadas(void) { estado().chamadas.clear(); }

}  // extern "C"

// The command road of the command-set drivers: envelope, command log, frame,
// transport, answer log, busy retries, repetition and service commands.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fplog.h"
#include "frontend.h"
#include "frontend_interno.hpp"
#include "frontend_transporte.hpp"
#include "genlog.h"

extern "C" {
unsigned char ECFIF_retornado[ECFIF_TAM_RETORNADO];
int32_t ECFIF_tam_retorno;
int32_t ECFIF_ultimo_comando;
uint8_t ECFIF_argum_x30;
ECFIF_nvmem_desc ECFIF_nvmem = {nullptr, 0, 2, 0};
}

namespace {

using frontend::Quadro;
using frontend::Resposta;

// FPLOG_modo bits read here.
constexpr uint8_t kLogLigado = 0x01;
constexpr uint8_t kLogAntes = 0x02;
constexpr uint8_t kLogTextoLivre = 0x20;

constexpr int kCodigoLinha = 0x21;
constexpr int kCodigoExpandido = 0x22;
constexpr int kTentativasOcupada = 10;
constexpr int kMaiorCodigo = 0xFF;

// The command form is built in this many bytes; a text that does not fit is
// cut with ']'.
constexpr std::size_t kTamForma = 290;
constexpr std::size_t kFolgaForma = 5;

// Hex answer lines: 64 bytes a line, a '-' between groups of 8.
constexpr int kBytesPorLinha = 64;
constexpr int kBytesPorGrupo = 8;

// The frame of the last command sent; ECFIF_repete sends it again.
Quadro g_quadro;
bool g_tem_quadro = false;

bool log_ligado() { return (FPLOG_modo & kLogLigado) != 0; }

// Appends to a bounded line; never writes past its size.
struct Linha {
  char* buf;
  std::size_t tam;
  std::size_t pos = 0;

  Linha(char* b, std::size_t t) : buf(b), tam(t) { buf[0] = '\0'; }
  std::size_t resta() const { return tam - pos; }
  void poe(char c) {
    if (pos + 1 < tam) {
      buf[pos++] = c;
      buf[pos] = '\0';
    }
  }
  void poe(const char* s) {
    while (*s != '\0') poe(*s++);
  }
  void printf(const char* formato, ...) __attribute__((format(printf, 2, 3))) {
    if (pos + 1 >= tam) return;
    va_list ap;
    va_start(ap, formato);
    int n = std::vsnprintf(buf + pos, tam - pos, formato, ap);
    va_end(ap);
    if (n > 0) pos = pos + static_cast<std::size_t>(n) < tam ? pos + n : tam - 1;
  }
};

// "x%02X", then the text in quotes; the free text of the print commands is
// scrambled between {" and "} unless the log asks for it in clear.
void monta_forma(char* forma, int codigo, const char* texto) {
  Linha l(forma, kTamForma);
  l.printf("x%02X", codigo);
  if (texto == nullptr || texto[0] == '\0') return;
  bool embaralha = (codigo == kCodigoLinha || codigo == kCodigoExpandido) && (FPLOG_modo & kLogTextoLivre) == 0;
  l.poe(embaralha ? "{\"" : "\"");
  for (const char* p = texto; *p != '\0'; ++p) {
    if (l.resta() <= kFolgaForma) {
      l.poe(']');
      break;
    }
    int c = static_cast<unsigned char>(*p);
    l.poe(static_cast<char>(embaralha ? GENLOG_embaralha_caracter(c, 32, 118) : c));
  }
  l.poe(embaralha ? "\"}" : "\"");
}

void loga_resposta(int codigo, const char* forma, int resultado) {
  if (!log_ligado()) return;
  char prefixo[kTamForma + 32];
  Linha p(prefixo, sizeof prefixo);
  if ((FPLOG_modo & kLogAntes) != 0) p.printf("x%02X<", codigo);
  else p.poe(forma);
  if (resultado != 0) p.printf("#%d", resultado);
  int n = frontend::tamanho_retorno();
  if (n == 0) {
    FPLOG_print("%s", prefixo);
    return;
  }
  p.poe(':');
  bool imprimivel = true;
  for (int i = 0; i < n; ++i) imprimivel = imprimivel && ECFIF_retornado[i] >= 0x20 && ECFIF_retornado[i] <= 0x7E;
  if (imprimivel) {
    FPLOG_print("%s\"%.*s\"", prefixo, n, reinterpret_cast<const char*>(ECFIF_retornado));
    return;
  }
  int linhas = (n + kBytesPorLinha - 1) / kBytesPorLinha;
  for (int l = 0; l < linhas; ++l) {
    char contador[32] = "";
    if (linhas > 1) std::snprintf(contador, sizeof contador, "[%d/%d]", l + 1, linhas);
    char hex[kBytesPorLinha * 3 + 1];
    Linha h(hex, sizeof hex);
    for (int i = l * kBytesPorLinha; i < n && i < (l + 1) * kBytesPorLinha; ++i) {
      if (i % kBytesPorLinha != 0 && i % kBytesPorGrupo == 0) h.poe('-');
      h.printf("%02X", ECFIF_retornado[i]);
    }
    FPLOG_print("%s%s%s", prefixo, contador, hex);
  }
}

// Builds the frame aside, so that a text too long leaves the last frame
// intact for ECFIF_repete.
int monta_quadro(Quadro& q, int codigo, const char* texto) {
  int limite = (ECFIF_usando_8_bits & 1) != 0 ? ECFIF_MAX_TEXTO_8BITS : ECFIF_MAX_TEXTO;
  frontend::Transporte& t = frontend::transporte();
  int n = 0;
  if (texto != nullptr) {
    for (const char* p = texto; *p != '\0'; ++p) {
      if (n >= limite) return ECFIF_TEXTO_LONGO;
      q.bytes[frontend::kPosTexto + n++] = t.ajusta_carac(static_cast<unsigned char>(*p));
    }
  }
  q.n = n;
  q.bytes[frontend::kPosCodigo] = static_cast<unsigned char>(codigo);
  q.bytes[frontend::kPosTamanho] = static_cast<unsigned char>('0' + n);
  return ECFIF_OK;
}

// Step 6 of the road, shared by ECFIF_repete.
int envia_quadro(Quadro& q) {
  frontend::Transporte& t = frontend::transporte();
  if (t.consulta_modo_driver() && ECFIF_modo_driver != 0 && ECFIF_modo_driver != 2) return ECFIF_SEM_IMPRESSORA;
  return frontend::com_resposta([&](Resposta& r) { return t.envia(q, r); });
}

void loga_versoes() {
  char linha[400];
  frontend::transporte().versoes(linha, sizeof linha);
  FPLOG_print("%s", linha);
}

int especial(int deslocamento, const char* texto) {
  frontend::Transporte& t = frontend::transporte();
  int codigo = t.base_especial() + deslocamento;
  return frontend::com_resposta([&](Resposta& r) { return t.executa_especial(codigo, texto, r); });
}

int servico(const char* texto) {
  frontend::Transporte& t = frontend::transporte();
  if (!t.oferece_servicos() || texto == nullptr || texto[0] != '%') return ECFIF_NAO_SUPORTADO;
  switch (texto[1]) {
    case '1':
    case '2':
    case '3':
      loga_versoes();
      return especial(texto[1] - '0', texto);
    case '4':
      // An empty path names no file, and one of PATH_MAX characters or
      // more is no path the system takes: the report is not made.
      if (texto[2] == '\0' || ::strnlen(texto + 2, PATH_MAX) >= PATH_MAX) return ECFIF_ARQ_NAO_CRIADO;
      return t.descreve(texto + 2);
    case '5':
      FPLOG_print("Alter[%s]", texto + 2);
      return especial(4, texto + 2);
    case '6':
      if (!t.oferece_servico_6()) return ECFIF_NAO_SUPORTADO;
      loga_versoes();
      if (texto[2] != '0') return ECFIF_NAO_SUPORTADO;
      return especial(5, texto);
    default:
      return ECFIF_NAO_SUPORTADO;
  }
}

int comando(int codigo, const char* texto) {
  // The frame carries the code in one byte: a larger one would run the
  // command of its low byte, so it is refused before anything is kept.
  if (codigo < 0 || codigo > kMaiorCodigo) {
    if (log_ligado()) FPLOG_print("prep=%d", ECFIF_ERRO_ARGUMENTO);
    return ECFIF_ERRO_ARGUMENTO;
  }
  char forma[kTamForma] = "";
  if (log_ligado()) {
    monta_forma(forma, codigo, texto);
    if ((FPLOG_modo & kLogAntes) != 0) FPLOG_print("%s>", forma);
  }
  ECFIF_ultimo_comando = codigo;
  Quadro q{};
  int resultado = monta_quadro(q, codigo, texto);
  if (resultado != ECFIF_OK) {
    if (log_ligado()) FPLOG_print("prep=%d", resultado);
    return resultado;
  }
  // Bytes 0..3 stay the transport's.
  std::memcpy(g_quadro.bytes + frontend::kPosCodigo, q.bytes + frontend::kPosCodigo,
              frontend::kPosTexto - frontend::kPosCodigo + static_cast<std::size_t>(q.n));
  g_quadro.n = q.n;
  g_tem_quadro = true;
  resultado = envia_quadro(g_quadro);
  if (log_ligado() && forma[0] == '\0') monta_forma(forma, codigo, texto);
  loga_resposta(codigo, forma, resultado);
  return resultado;
}

}  // namespace

namespace frontend {

int tamanho_retorno() {
  if (ECFIF_tam_retorno < 0) return 0;
  return ECFIF_tam_retorno > ECFIF_TAM_RETORNADO ? ECFIF_TAM_RETORNADO : ECFIF_tam_retorno;
}

void entrega(const Resposta& r) {
  int n = r.tamanho < 0 ? 0 : r.tamanho;
  if (n > ECFIF_TAM_RETORNADO) n = ECFIF_TAM_RETORNADO;
  std::memcpy(ECFIF_retornado, r.bytes, static_cast<std::size_t>(n));
  ECFIF_tam_retorno = n;
}

void prepara(Resposta& r) {
  std::memcpy(r.bytes, ECFIF_retornado, sizeof ECFIF_retornado);
  r.tamanho = ECFIF_tam_retorno;
}

}  // namespace frontend

extern "C" {

int ECFIF_exec_argum_(int codigo, const char* texto) {
  ECFIF_envelope_inicia();
  frontend::transporte().inicia_comando();
  int resultado = codigo == ECFIF_SERVICO ? servico(texto) : comando(codigo, texto);
  ECFIF_envelope_termina();
  return resultado;
}

int ECFIF_exec_argum(int codigo, const char* texto) { return ECFIF_exec_argum_(codigo, texto); }

int ECFIF_exec(int codigo) { return ECFIF_exec_argum(codigo, nullptr); }

int ECFIF_exec_arg_rep(int codigo, const char* texto) {
  int resultado = ECFIF_OCUPADA;
  for (int i = 0; i < kTentativasOcupada && resultado == ECFIF_OCUPADA; ++i) resultado = ECFIF_exec_argum(codigo, texto);
  return resultado;
}

int ECFIF_repete(void) {
  // Before any command the buffer holds no frame: sending it would hand the
  // printer a code of 0 and whatever text the buffer held.
  if (!g_tem_quadro) return ECFIF_NAO_SUPORTADO;
  ECFIF_envelope_inicia();
  int resultado = envia_quadro(g_quadro);
  ECFIF_envelope_termina();
  return resultado;
}

int ECFIF_envelope_suportado(void) { return 1; }

int ECFIF_ajusta_carac(int c) { return frontend::transporte().ajusta_carac(static_cast<unsigned char>(c)); }

void ECFIF_fim_protocolo(void) {
  frontend::transporte().fim_protocolo();
  if (log_ligado()) FPLOG_print("fim_protocolo().");
}

void ECFIF_escalador(void) {}

const char* ECFIF_versao_da_biblioteca(void) { return ECFIF_texto_id_versao; }

ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void) { return &ECFIF_nvmem; }

}  // extern "C"

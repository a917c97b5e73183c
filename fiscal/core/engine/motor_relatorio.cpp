// The state report, gathered through the engine entry and written as Latin-1 text.
#include "motor_relatorio.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "motor_entrada.h"
#include "motor_papeis.h"
#include "yv_file.hpp"

namespace {

// Addresses of the state block, brand and model by the engine's version code.
struct enderecos {
  // Smallest version code the row serves. The code is version byte 0 times 256 plus byte 1, so
  // bytes 4 and 0 give 1024.
  int versao_minima;
  int estado;
  int marca;
  int modelo;
};
// Must stay in descending order of versao_minima, since the first row reached wins: code 900 fails
// 1024 and takes the 848 row. The row with minimum 0 catches every older code.
constexpr enderecos kEnderecos[] = {
    {1024, 1176, 2388, 2408},
    {848, 1172, 2336, 2356},
    {768, 1172, 2236, 2256},
    {0, 952, 2049, 2069},
};

// Also the size of the local buffers in le_texto and aliquotas, so a longer read must be refused
// before it reaches them.
constexpr int kMaxLeitura = 64;
// These addresses hold for every version code, unlike those in kEnderecos. The tables touch:
// twenty 17-byte type records from 32 end at 372, where the payment names begin.
constexpr int kEnderecoAliquotas = 4;
constexpr int kEnderecoAliquotasIss = 24;
constexpr int kEnderecoTipos = 32;
constexpr int kEnderecoPagamentos = 372;
constexpr int kTamNome = 16;

const enderecos& enderecos_de(int versao) {
  for (const enderecos& e : kEnderecos)
    if (versao >= e.versao_minima) return e;
  // Reached only with a negative code, as the last row accepts everything from 0 up.
  return kEnderecos[sizeof kEnderecos / sizeof kEnderecos[0] - 1];
}

// One command through the engine entry; the reply bytes beyond room are dropped.
int comando(int codigo, const char* texto, unsigned char* buf, int room, int* n) {
  // The engine writes into a full-size reply buffer here, so a caller may pass a smaller one and
  // still receive only what fits.
  unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
  int rc = motor_executa_comando(codigo, texto, r, &tam);
  if (tam < 0) tam = 0;
  if (tam > room) tam = room;
  // Copied whatever the result code, so callers must test the code before trusting the bytes. A
  // null buf suits commands where only the code matters.
  if (buf != nullptr && tam > 0) std::memcpy(buf, r, static_cast<size_t>(tam));
  if (n != nullptr) *n = tam;
  return rc;
}

// A text of the working memory: n characters, cut at a NUL.
int le_texto(int endereco, int n, char* dest) {
  // Zeroed because n bytes are copied even when the read fails or comes back short; the text then
  // ends early. n may not exceed kMaxLeitura, and dest needs n + 1 bytes.
  unsigned char b[kMaxLeitura] = {};
  int lidos = 0;
  int rc = motor_desc_le_memoria(endereco, n, b, &lidos);
  std::memcpy(dest, b, static_cast<size_t>(n));
  dest[n] = '\0';
  return rc;
}

bool vazio(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s != ' ') return false;
  return true;
}

// After the first NUL every position becomes a blank, even if more bytes follow: "AB", NUL, "C"
// gives "AB" and fourteen blanks. src needs no terminator; dest needs 17 bytes.
void nome_com_brancos(char* dest, const unsigned char* src) {
  bool fim = false;
  for (int i = 0; i < kTamNome; ++i) {
    if (src[i] == '\0') fim = true;
    dest[i] = fim ? ' ' : static_cast<char>(src[i]);
  }
  dest[kTamNome] = '\0';
}

const char* sim_nao(bool v) { return v ? "sim" : "n\xE3o"; }

// Remembers a failed write so the report routines need not check each line; motor_descreve asks
// once at the end. The stream stays the caller's to close.
class escritor {
 public:
  explicit escritor(std::FILE* f) : f_(f) {}
  // The format is argument 2 for the attribute because the hidden object pointer counts as
  // argument 1.
  void operator()(const char* formato, ...) __attribute__((format(printf, 2, 3))) {
    va_list a;
    va_start(a, formato);
    if (std::vfprintf(f_, formato, a) < 0) falhou_ = true;
    va_end(a);
  }
  bool falhou() const { return falhou_; }

 private:
  std::FILE* f_;
  bool falhou_ = false;
};

// titulo is itself a format that receives n. Printing in hex shows the two digits packed in each
// byte: 0x07, 0x50 comes out as " 7.50%".
void escreve_aliquotas(escritor& w, const char* titulo, const unsigned char* a, int n) {
  w(titulo, n);
  for (int i = 0; i < n; ++i) w("\t%2x.%02x%%\n", a[2 * i], a[2 * i + 1]);
}

// The rates read at an address: the count of the version reply, bounded by one read.
int aliquotas(escritor& w, const char* titulo, int endereco, int n) {
  // Two bytes per rate, so one read carries at most 32. The title then shows the reduced count.
  if (n > kMaxLeitura / 2) n = kMaxLeitura / 2;
  unsigned char a[kMaxLeitura] = {};
  int lidos = 0;
  int rc = motor_desc_le_memoria(endereco, 2 * n, a, &lidos);
  if (rc != MOTOR_OK) return rc;
  escreve_aliquotas(w, titulo, a, n);
  return MOTOR_OK;
}

// Returns MOTOR_OK for an empty list too. An invalid-index code ends the walk quietly, while any
// other failure is passed up and stops the report.
int tipos_cnf(escritor& w, int maximo) {
  bool algum = false;
  for (int i = 0; i < maximo; ++i) {
    unsigned char t[kTamNome + 2];
    int rc = motor_desc_le_tipo_cnf(i, t);
    if (rc == MOTOR_INDICE_INVALIDO) break;
    if (rc != MOTOR_OK) return rc;
    const char* nome = reinterpret_cast<const char*>(t + 1);
    // Skipped slots keep their numbers: with only slots 1 and 3 named, the list shows 01 and 03.
    if (!motor_desc_eh_nome_valido(nome)) continue;
    // The heading waits for the first accepted name, so a list without one gets the single
    // sentence after the loop instead.
    if (!algum) w("\nComprovantes N\xE3o Fiscais (m\xE1ximo de %d):\n", maximo);
    algum = true;
    w("\t%02d: %-16s %s\n", i + 1, nome, (t[0] & 0x01) ? "(negativo)" : "");
  }
  if (!algum) w("\nNenhum tipo de Comprovante N\xE3o Fiscal cadastrado.\n");
  return MOTOR_OK;
}

// Same walk as tipos_cnf, but the records carry no flag byte; controlado changes only the heading.
int formas_pagamento(escritor& w, int maximo, bool controlado) {
  bool algum = false;
  for (int i = 0; i < maximo; ++i) {
    unsigned char p[kTamNome + 1];
    int rc = motor_desc_le_forma_pagamento(i, p);
    if (rc == MOTOR_INDICE_INVALIDO) break;
    if (rc != MOTOR_OK) return rc;
    const char* nome = reinterpret_cast<const char*>(p);
    if (!motor_desc_eh_nome_valido(nome)) continue;
    if (!algum)
      w("\nFormas de pagamento (m\xE1ximo de %d, saldo %s):\n", maximo, controlado ? "controlado" : "n\xE3o controlado");
    algum = true;
    w("\t%02d: %-16s\n", i + 1, nome);
  }
  if (!algum) w("\nNenhuma forma de pagamento cadastrada.\n");
  return MOTOR_OK;
}

// The yes/no lines and counters come from the record already gathered; only the lists at the end
// send further commands, each one only while the previous succeeded.
int detalhes(escritor& w, const motor_descricao_ecf& d) {
  const unsigned char* v = d.versao;
  const unsigned char* c = d.configuracao;
  w("\nImpress\xE3o livre              : %s.\n", sim_nao(v[23] & 0x04));
  w("Suporte a acentua\xE7\xE3o         : %s.\n", sim_nao(v[23] & 0x01));
  // The literal is split because a hex escape takes every hex digit that follows, and the "d"
  // would become part of it.
  w("Impress\xE3o de c\xF3" "digo de barras: %s.\n", sim_nao(v[17] & 0x08));
  w("Impress\xE3o de QR Code         : %s.\n", sim_nao(v[17] & 0x40));
  w("Impress\xE3o direta de cheque   : %s.\n", sim_nao(v[17] & 0x80));
  w("Leitor de CMC-7              : %s.\n", sim_nao(v[22] != 0));
  w("Bloqueio de descontos em ISS : %s.\n", d.tem_estendido ? sim_nao(d.estendido[0] != 0) : "n\xE3o suportado");
  w("ECF simulado                 : %s.\n", sim_nao(v[17] & 0x10));
  char extra[512];
  motor_papel.capacidades_relatorio(&d, extra, sizeof extra);
  // Ends the text even if the role's function filled the whole buffer.
  extra[sizeof extra - 1] = '\0';
  // Passed as an argument, not as the format, so a percent sign in it prints as it is.
  w("%s", extra);
  w("\nN\xFAmero de rein\xED" "cios (CRO)   : %02x%02x\n", c[4], c[5]);
  w("Estabelecimentos dispon\xEDveis: %02x%02x   (Total: %02x%02x)\n", c[8], c[9], c[10], c[11]);
  w("N\xFAmero de dias restantes    : %02x%02x   (Total: %02x%02x)\n", c[12], c[13], c[14], c[15]);
  w("Contador de Redu\xE7\xF5" "es Z (CRZ): %02x%02x", c[6], c[7]);
  // The total is optional and shares the line with the counter, hence the separate newline after
  // it.
  if (c[16] != 0 || c[17] != 0) w("   (Total: %02x%02x)", c[16], c[17]);
  w("\n");
  // The ICMS section is requested even with a count of zero; the other three are left out when
  // their count is zero.
  int rc = aliquotas(w, "\nAl\xEDquotas de ICMS (%d):\n", kEnderecoAliquotas, v[20]);
  if (rc == MOTOR_OK && v[21] != 0) rc = aliquotas(w, "\nAl\xEDquotas de ISS (%d):\n", kEnderecoAliquotasIss, v[21]);
  if (rc == MOTOR_OK && v[15] != 0) rc = tipos_cnf(w, v[15]);
  if (rc == MOTOR_OK && v[16] != 0) rc = formas_pagamento(w, v[16], (v[10] & 0x02) != 0);
  return rc;
}

// The result is used as a printf format, and some texts hold a %d for the state. A new text may
// use at most that one integer.
const char* frase_estado(int estado) {
  switch (estado) {
    case MOTOR_EST_REPOUSO: return "ECF em repouso (antes do in\xED" "cio de dia).\n";
    case MOTOR_EST_DIA_ABERTO: return "ECF em repouso (com dia j\xE1 iniciado).\n";
    case MOTOR_EST_VENDA: return "ECF com opera\xE7\xE3o de venda iniciada.\n";
    case MOTOR_EST_CNF: return "ECF com Comprovante N\xE3o Fiscal n\xE3o vinculado iniciado.\n";
    case MOTOR_EST_VINCULADO: return "ECF com Comprovante N\xE3o Fiscal vinculado iniciado.\n";
    case MOTOR_EST_TOTALIZADO: return "ECF com opera\xE7\xE3o iniciada e total j\xE1 impresso.\n";
    case MOTOR_EST_PAGO: return "ECF com opera\xE7\xE3o iniciada e pagamento completo.\n";
    case MOTOR_EST_TROCO: return "ECF com opera\xE7\xE3o iniciada e troco j\xE1 impresso.\n";
    // Three states share one sentence, so the number is printed to tell them apart.
    case MOTOR_EST_RELATORIO:
    case MOTOR_EST_RELATORIO_ANTES:
    case MOTOR_EST_X_INICIO: return "ECF emitindo Leitura X (estado %d).\n";
    case MOTOR_EST_REDUCAO_Z: return "ECF emitindo Redu\xE7\xE3o Z.\n";
    case MOTOR_EST_CANCELAMENTO: return "ECF emitindo cancelamento de cupom anterior.\n";
    default: return "ECF em estado n\xE3o reconhecido (%d).\n";
  }
}

// The record is gathered before the first line is written, but later commands can still fail with
// part of the text already in the stream.
int relatorio(escritor& w, int detalhe) {
  motor_descricao_ecf d;
  int rc = motor_desc_le_ecf(&d);
  if (rc != MOTOR_OK) return rc;
  const unsigned char* c = d.configuracao;
  w("\n");
  if (!vazio(d.marca)) w("Marca               : %s\n", d.marca);
  if (!vazio(d.modelo)) w("Modelo              : %s\n", d.modelo);
  w("N\xFAmero de fabrica\xE7\xE3o: %02x%02x%02x%02x\nVers\xE3o do firmware  : %02x.%02x\nN\xFAmero do ECF       : %02x%02x\n",
    c[0], c[1], c[2], c[3], d.versao[0], d.versao[1], d.numero_ecf[0], d.numero_ecf[1]);
  if (detalhe) {
    rc = detalhes(w, d);
    if (rc != MOTOR_OK) return rc;
  }
  const unsigned char* e = d.estado;
  w("\nData do movimento: %02x/%02x/%02x\nCOO              : %02x%02x%02x\n", e[1], e[2], e[3], e[4], e[5], e[6]);

  unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR] = {};
  int n = 0;
  // Room for 8 bytes, the last being the flag that adds "V". Hex printing again: 0x20, 0x26 reads
  // as 2026.
  rc = comando(0x52, "", r, 8, &n);
  if (rc != MOTOR_OK) return rc;
  w("Rel\xF3gio do ECF   : %02x/%02x/%02x%02x %2x:%02x:%02x %s\n", r[0], r[1], r[2], r[3], r[4], r[5], r[6],
    r[7] ? "V" : "");

  // The buffer is reused; without this, clock bytes would remain past the end of a short sensor
  // reply.
  std::memset(r, 0, sizeof r);
  rc = comando(0x53, "", r, sizeof r, &n);
  if (rc != MOTOR_OK) return rc;
  // Each line appears only if the reply reached its byte: a 3-byte reply gives paper and drawer,
  // but neither lid nor intervention.
  if (n > 1) w("%-17s: %s.\n", "Papel", r[1] ? "no fim" : "OK");
  if (n > 4) w("%-17s: %s.\n", "Tampa", r[4] ? "aberta" : "fechada");
  if (n >= 1) w("%-17s: %s.\n", "Gaveta", r[0] ? "aberta" : "fechada");
  if (n > 3) w("%-17s: %s.\n", "Em interven\xE7\xE3o", sim_nao(r[3] != 0));

  w("\n");
  // The state is passed for every sentence; printf ignores an argument the format does not use.
  w(frase_estado(e[0]), e[0]);
  // The check answers the other conditions it looks at too (intervention,
  // a printer not ready): only a state it could not read ends the report.
  rc = comando(0x35, "", nullptr, 0, nullptr);
  if (rc == MOTOR_MF_FALHA) return rc;
  if (rc == MOTOR_REDUCAO_Z_PENDENTE) w("\nECF precisa fazer Redu\xE7\xE3o Z !\n\n");
  const char* banner = motor_papel.banner_relatorio();
  w("%s\n\n", banner != nullptr ? banner : "");
  return MOTOR_OK;
}

}  // namespace

const char* motor_banner_relatorio_base() { return "[IY9X 1.1.10; " __DATE__ " " __TIME__ "]"; }

int motor_desc_le_memoria(int endereco, int tamanho, unsigned char* buf, int* lidos) {
  // Set before the range check, so a refused call still leaves a defined count.
  if (lidos != nullptr) *lidos = 0;
  // The limits keep the text at four digits of address and two of size: address 1176 with size 7
  // becomes "117607".
  if (tamanho < 0 || tamanho > kMaxLeitura || endereco < 0 || endereco > 9999) return MOTOR_ARGUMENTO_INVALIDO;
  char texto[8];
  std::snprintf(texto, sizeof texto, "%04d%02d", endereco, tamanho);
  return comando(0x50, texto, buf, tamanho, lidos);
}

// The version must be read first, because its code selects the addresses of state, brand and
// model.
int motor_desc_le_ecf(motor_descricao_ecf* d) {
  *d = {};
  int n = 0;
  int rc = comando(0x30, "Z", d->versao, sizeof d->versao, &n);
  if (rc != MOTOR_OK) return rc;
  d->versao_codigo = d->versao[0] * 256 + d->versao[1];
  rc = comando(0x51, "", d->configuracao, sizeof d->configuracao, &n);
  if (rc != MOTOR_OK) return rc;
  rc = motor_desc_le_memoria(1, 2, d->numero_ecf, &n);
  if (rc != MOTOR_OK) return rc;
  const enderecos& e = enderecos_de(d->versao_codigo);
  rc = motor_desc_le_memoria(e.estado, sizeof d->estado, d->estado, &n);
  if (rc == MOTOR_OK) rc = le_texto(e.marca, MOTOR_MAX_NOME_MODELO, d->marca);
  if (rc == MOTOR_OK) rc = le_texto(e.modelo, MOTOR_MAX_NOME_MODELO, d->modelo);
  // Older layouts stop here with tem_estendido still false: at 1172 codes 768 to 1023 keep the
  // state block, which code 1024 moved to 1176 after these four bytes.
  if (rc != MOTOR_OK || d->versao_codigo < 1024) return rc;
  rc = motor_desc_le_memoria(1172, sizeof d->estendido, d->estendido, &n);
  d->tem_estendido = rc == MOTOR_OK;
  return rc;
}

// Records are 17 bytes, flag first: index 2 is read at 32 + 34 = 66. On failure buf is still
// filled, so only the result tells.
int motor_desc_le_tipo_cnf(int indice, unsigned char* buf) {
  unsigned char b[kTamNome + 1] = {};
  int n = 0;
  int rc = motor_desc_le_memoria(kEnderecoTipos + (kTamNome + 1) * indice, kTamNome + 1, b, &n);
  buf[0] = b[0];
  nome_com_brancos(reinterpret_cast<char*>(buf + 1), b + 1);
  return rc;
}

// Records are 16 bytes without a flag: index 2 is read at 372 + 32 = 404.
int motor_desc_le_forma_pagamento(int indice, unsigned char* buf) {
  unsigned char b[kTamNome] = {};
  int n = 0;
  int rc = motor_desc_le_memoria(kEnderecoPagamentos + kTamNome * indice, kTamNome, b, &n);
  nome_com_brancos(reinterpret_cast<char*>(buf), b);
  return rc;
}

int motor_desc_eh_nome_valido(const char* texto) { return motor_eh_nome_valido(texto); }

int motor_descreve(std::FILE* f, int detalhe) {
  escritor w(f);
  int rc = relatorio(w, detalhe);
  // A failed command's code takes precedence over a failed write.
  return rc == MOTOR_OK && w.falhou() ? MOTOR_RELATORIO_FALHOU : rc;
}

int motor_descreve_em_arquivo(const char* caminho, int detalhe) {
  // Made whole in memory first: a command that fails leaves the file as it
  // was, never a report cut where the command failed.
  char* texto = nullptr;
  size_t tamanho = 0;
  std::FILE* f = ::open_memstream(&texto, &tamanho);
  if (f == nullptr) return MOTOR_RELATORIO_FALHOU;
  int rc = motor_descreve(f, detalhe);
  // Closing comes before any use of texto and tamanho, which open_memstream settles only on a
  // flush or close.
  if (std::fclose(f) != 0 && rc == MOTOR_OK) rc = MOTOR_RELATORIO_FALHOU;
  if (rc == MOTOR_OK && !yv::write_file_atomic(caminho != nullptr ? caminho : MOTOR_ARQ_RELATORIO,
                                              std::string_view(texto != nullptr ? texto : "", tamanho)))
    rc = MOTOR_RELATORIO_FALHOU;
  // The stream's buffer belongs to the caller after the close and is released on failure paths
  // too.
  std::free(texto);
  return rc;
}

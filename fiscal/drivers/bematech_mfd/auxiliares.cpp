// The helpers the Bematech MFD operations share: the pending-text line
// buffer, the payments kept for linked vouchers, the consumer fields of the
// openings, the Z-reduction-pending check with its calendar, the application
// identification, the multiplication mode, BCD texts and small text fields.
#include <cstdio>
#include <cstring>

#include "bmtc_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace bmtc {

// Gives one character for each input byte, so widths applied afterwards still count the caller's
// characters; null becomes an empty string.
std::string texto_impresso(const char* texto) {
  std::string s;
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0'; ++p) s += yv::printable(*p);
  return s;
}

// Holds the setting as le_modo_multiplicacao last saw it, even when its value is outside 1 to 3.
long multiplicacao_forcada = 0;

namespace {

constexpr int kImprimeTexto = 67, kImprimeRelatorio = 20, kLeCoo = 30;
constexpr int kTamBuffer = sizeof BMTCLOCAL_d.linha_buffer - 1;  // 619 characters
// Five characters below the buffer's end, because the length test in bufferiza_linha does not
// count the SO byte and the line feed it may add: 614 + 2 still fits in 619.
constexpr int kLimiteAntesDeDescarregar = 614;
constexpr int kMaxPagamentos = 30;
constexpr unsigned char kSo = 0x0E;
constexpr uint8_t kDocVinculado = 2, kDocRelatorio = 4;
constexpr int kLarguraDocumento = 29, kLarguraNome = 30, kLarguraEndereco = 80;
constexpr int kLarguraIdentificacao = 84;
constexpr int kComandoIdentificacao = 6264;

bool g_imprimindo = false;

// The commands the flush sends come back through the command layer, which
// would flush again: they pass while this is set.
struct Reentrada {
  // The destructor clears the flag instead of restoring its earlier value. That is enough because
  // imprime_buffer returns before creating a second guard while the flag is set.
  Reentrada() { g_imprimindo = true; }
  ~Reentrada() { g_imprimindo = false; }
  Reentrada(const Reentrada&) = delete;
  Reentrada& operator=(const Reentrada&) = delete;
};

// Sends the pending text as linked-document text first and, if that fails, as report text; the
// command that succeeds decides the document state recorded.
int imprime_buffer() {
  char* texto = BMTCLOCAL_d.linha_buffer;
  if (g_imprimindo || texto[0] == '\0') return 0;
  int r;
  {
    Reentrada guarda;
    const int n = static_cast<int>(strnlen(texto, kTamBuffer));
    r = ECFBMTC_exec_argum(kImprimeTexto, texto, n);
    if (r == 0) {
      define_estado_doc(kDocVinculado);
    } else {
      r = ECFBMTC_exec_argum(kImprimeRelatorio, texto, n);
      if (r == 0) define_estado_doc(kDocRelatorio);
    }
  }
  // A refusal by the printer falls through: the text is dropped and 0 returned, so it cannot hold
  // up later calls. Other failures keep the text for another attempt.
  if (r != 0 && r != ECFBMTC_RECUSADO_NO_ESTADO && r != ECFBMTC_RECUSADO) return r;
  texto[0] = '\0';
  ecfaux_marca_alterado();
  return 0;
}

int bufferiza_linha(int tipo, const char* texto) {
  const int colunas = ECFBMTC_num_col_ecf;
  if (colunas < 1) return ECFBMTC_ERRO_ARGUMENTO;
  if (texto == nullptr) texto = "";
  char* b = BMTCLOCAL_d.linha_buffer;
  int pendente = static_cast<int>(strnlen(b, kTamBuffer));
  // The whole text is counted, although at most colunas characters of it are copied, so a long
  // text may flush earlier than strictly needed.
  if (static_cast<int>(std::strlen(texto)) + pendente > kLimiteAntesDeDescarregar) {
    int r = imprime_buffer();
    if (r != 0) return r;
    // Measured again rather than set to zero: imprime_buffer also returns 0 without emptying the
    // buffer while a flush is under way.
    pendente = static_cast<int>(strnlen(b, kTamBuffer));
  }
  if (tipo == 1 && pendente < kTamBuffer) b[pendente++] = static_cast<char>(kSo);
  int escritos = 0;
  while (texto[escritos] != '\0' && escritos < colunas && pendente < kTamBuffer)
    b[pendente++] = yv::printable(texto[escritos++]);
  // Only a text shorter than the line gets a line feed: with 40 columns, 39 characters get one and
  // 40 do not. A longer text is cut at the column count.
  if (texto[escritos] == '\0' && escritos < colunas && pendente < kTamBuffer) b[pendente++] = static_cast<char>(kLf);
  b[pendente] = '\0';
  ecfaux_marca_alterado();
  return 0;
}

void armazena_pagamento(const char* forma, const char* valor) {
  if (forma == nullptr || valor == nullptr || forma[0] == '\0' || valor[0] == '\0' || forma[0] == ' ') return;
  // A COO that is not its BCD digits would be kept for the linked voucher
  // as another receipt's: the payment is kept only with its COO whole.
  if (ECFBMTC_exec(kLeCoo) != 0 || tam_dados() != 3 || !rotinas::bcd_valido(dados(), 3)) return;
  char coo[7];
  ECFBMTCAUX_bcd_para_asciiz(coo, dados(), 3);
  BMTCLOCAL_bloco& d = BMTCLOCAL_d;
  // The count is brought into range first, so the loop below makes at most one move: the oldest
  // payment is dropped, 29 remain, and the new one goes last.
  if (d.num_pagtos_vinc > kMaxPagamentos) d.num_pagtos_vinc = kMaxPagamentos;
  while (d.num_pagtos_vinc >= kMaxPagamentos) {
    std::memmove(&d.pagtos_vinc[0], &d.pagtos_vinc[1], sizeof d.pagtos_vinc[0] * (kMaxPagamentos - 1));
    --d.num_pagtos_vinc;
  }
  BMTCLOCAL_pagamento& p = d.pagtos_vinc[d.num_pagtos_vinc];
  std::memset(&p, 0, sizeof p);
  std::memcpy(p.coo, coo, sizeof p.coo);
  std::snprintf(p.valor, sizeof p.valor, "%s", valor);
  std::snprintf(p.forma, sizeof p.forma, "%s", forma);
  ++d.num_pagtos_vinc;
  ecfaux_marca_alterado();
}

// saida needs 140 bytes: 29 + 30 + 80 and the terminator. The result is 0, 29, 59 or 139
// characters; the address is written only when there is a name, and both only under the MFD
// protocol.
int formata_dados_cliente(char* saida, const char* documento, const char* nome, const char* endereco) {
  if (saida == nullptr) return 0;
  saida[0] = '\0';
  if (documento == nullptr) return 0;
  constexpr std::size_t kTam = kLarguraDocumento + kLarguraNome + kLarguraEndereco + 1;
  // Width and precision are equal, so each field is both padded and cut to its exact size. The
  // name thus starts at 29 and the address at 59 whatever the texts hold.
  int n = std::snprintf(saida, kTam, "%-*.*s", kLarguraDocumento, kLarguraDocumento, texto_impresso(documento).c_str());
  if (protocolo_mfd() && nome != nullptr) {
    n += std::snprintf(saida + n, kTam - n, "%-*.*s", kLarguraNome, kLarguraNome, texto_impresso(nome).c_str());
    if (endereco != nullptr)
      n += std::snprintf(saida + n, kTam - n, "%-*.*s", kLarguraEndereco, kLarguraEndereco,
                         texto_impresso(endereco).c_str());
  }
  return n;
}

// ---- calendar ----

bool bissexto(int ano) { return ano % 400 == 0 || (ano % 4 == 0 && ano % 100 != 0); }

// Long and short months alternate up to July, and the pattern flips in August, which has 31 days
// like July.
int dias_do_mes(int mes, int ano) {
  if (mes == 2) return bissexto(ano) ? 29 : 28;
  if (mes <= 7) return mes % 2 == 1 ? 31 : 30;
  return mes % 2 == 0 ? 31 : 30;
}

// Days from 1 January 1970 of a BCD date (day, month, two-digit year); 0 for
// a date the printer cannot hold.
long numero_do_dia(const unsigned char* data) {
  const unsigned char dia = data[0], mes = data[1];
  const int ano = rotinas::bcd_para_inteiro(static_cast<uint16_t>(0x2000 | data[2]));
  // BCD bytes keep the order of their numbers, so they are compared directly with 0x31 and 0x12.
  if (dia == 0 || dia > 0x31 || mes == 0 || mes > 0x12 || ano < 1970) return 0;
  // For 1 March 2000 the years add 10957 days, January and February add 31 + 29, and the first of
  // the month adds none: 11017.
  long dias = 0;
  for (int a = 1970; a < ano; ++a) dias += bissexto(a) ? 366 : 365;
  const int m = rotinas::bcd_para_int(mes);
  for (int k = 1; k < m; ++k) dias += dias_do_mes(k, ano);
  return dias + rotinas::bcd_para_int(dia) - 1;
}

int verifica_reducao_z() {
  int r = ECFBMTC_le_parametro(27);
  if (r != 0) return r;
  if (tam_dados() < 3) return ECFBMTC_TAMANHO_INESPERADO;
  unsigned char movimento[3];
  // Copied out before the clock is read, because dados() gives the latest reply.
  std::memcpy(movimento, dados(), sizeof movimento);
  if (movimento[0] == 0 && movimento[1] == 0 && movimento[2] == 0) return 0;
  r = ECFBMTC_le_parametro(23);
  if (r != 0) return r;
  if (tam_dados() < 6) return ECFBMTC_TAMANHO_INESPERADO;
  unsigned char relogio[6];
  std::memcpy(relogio, dados(), sizeof relogio);
  // Days that are no days would count as another distance between them.
  if (!rotinas::data_bcd_valida(movimento) || !rotinas::data_hora_bcd_valida(relogio))
    return ECFBMTC_TAMANHO_INESPERADO;
  const long d = numero_do_dia(relogio) - numero_do_dia(movimento);
  if (d < 0) return ECFBMTC_DATA_ANTERIOR;
  if (d == 0) return 0;
  // The day closes at 02:00 of the next one.
  if (d == 1 && relogio[3] <= 0x01) return 0;
  // Reached when the clock is one day ahead and the hour is 02 or later, or two or more days ahead
  // at any hour.
  return ECFBMTC_REDUCAO_PENDENTE;
}

// The model is checked before the text, so a null text on another model answers
// ECFBMTC_NAO_SUPORTADO. The field goes out as exactly 84 characters, without its terminator.
int id_aplicacao(const char* texto) {
  loga(kLogEntrada, "id_aplicacao(%s).", texto != nullptr ? texto : "(null)");
  if (ECFBMTC_modelo_ecf != 7 && ECFBMTC_modelo_ecf != 10 && ECFBMTC_modelo_ecf != 12) return ECFBMTC_NAO_SUPORTADO;
  if (texto == nullptr) return ECFBMTC_ERRO_ARGUMENTO;
  char campo[kLarguraIdentificacao + 1];
  std::snprintf(campo, sizeof campo, "%-*.*s", kLarguraIdentificacao, kLarguraIdentificacao,
                texto_impresso(texto).c_str());
  return ECFBMTC_exec_argum(kComandoIdentificacao, campo, kLarguraIdentificacao);
}

}  // namespace

// A forced value of 1 to 3 answers 0 to 2 without asking the printer. Otherwise the printer's byte
// gives 0 or 2, so 1 comes only from a forced 2; a failed read or another byte gives -1.
int le_modo_multiplicacao() {
  multiplicacao_forcada = ECFBMTCAUX_forca_multiplicacao;
  if (ECFBMTCAUX_forca_multiplicacao >= 1 && ECFBMTCAUX_forca_multiplicacao <= 3)
    return ECFBMTCAUX_forca_multiplicacao - 1;
  if (ECFBMTC_le_parametro(28) != 0 || tam_dados() < 1) return -1;
  switch (dados()[0]) {
    case 0: return 0;
    case 255: return 2;
    default: return -1;
  }
}

}  // namespace bmtc

using namespace bmtc;

int BMTCLOCAL_bufferiza_linha(int tipo, const char* texto) {
  return yv::guard(static_cast<int>(ECFBMTC_ERRO_ARGUMENTO), [&] { return bufferiza_linha(tipo, texto); });
}

int BMTCLOCAL_imprime_buffer(void) { return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), imprime_buffer); }

void BMTCLOCAL_armazena_fpagto_valor(const char* forma, const char* valor) {
  yv::guard_void([&] { armazena_pagamento(forma, valor); });
}

int BMTCLOCAL_formata_dados_cliente(char* saida, const char* documento, const char* nome, const char* endereco) {
  return formata_dados_cliente(saida, documento, nome, endereco);
}

int BMTCLOCAL_verifica_ReducaoZ(void) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), verifica_reducao_z);
}

// The conditional applies to the whole "or": every operation is simulated under the older
// protocol, and operation 29 under both.
int BMTCLOCAL_cnf_eh_simulado(int operacao) { return !protocolo_mfd() || operacao == 29 ? 1 : 0; }

// Inner and trailing blanks are replaced too, up to n characters or the terminator: " 1 2" becomes
// "0102".
void BMTCLOCAL_troca_brancos_por_zeros(char* texto, int n) {
  if (texto == nullptr) return;
  for (int i = 0; i < n && texto[i] != '\0'; ++i)
    if (texto[i] == ' ') texto[i] = '0';
}

// Writes two digits per byte and no terminator, so 0x12 0x34 gives "1234" and returns 4.
int ECFBMTCAUX_bcd_para_texto(char* saida, const unsigned char* bcd, int n) {
  if (saida == nullptr || bcd == nullptr || n < 1) return 0;
  for (int i = 0; i < n; ++i) quadro_serial::ecfaux_bcd_para_digitos(saida + 2 * i, bcd[i]);
  return 2 * n;
}

// saida needs 2n + 1 bytes. With a null bcd or n below 1 no digits are written and the text ends
// up empty.
void ECFBMTCAUX_bcd_para_asciiz(char* saida, const unsigned char* bcd, int n) {
  if (saida == nullptr) return;
  saida[ECFBMTCAUX_bcd_para_texto(saida, bcd, n)] = '\0';
}

int ECFBMTCAUX_id_aplicacao(const char* texto) {
  return yv::guard(static_cast<int>(ECFBMTC_NAO_SUPORTADO), [&] { return id_aplicacao(texto); });
}

void ecfaux_insere_campo(char** cursor, const char* texto, int flags, int largura, int passo) {
  ecfaux::ecfaux_insere_campo(cursor, texto, flags, largura, passo);
}

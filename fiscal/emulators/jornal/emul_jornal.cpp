// The print journal port: records each printer-port operation in the document's journal, then calls the adapter.
#include "emul_jornal.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include "motor.h"

namespace emul {

namespace {

// Constant numbers of the journal.
enum {
  kConstInfo = 0,
  kConstAutenticacao = 2,
  kConstEstado = 4,
  kConstGaveta = 5,
  kConstAvanco = 6,
  kConstColunas = 7,
  kConstLinhasAvanco = 8,
  kConstCmc7 = 10,
};

constexpr int kMaxCheque = 254;
constexpr int kMaxConstanteNumero = 48;
// In the newest form, the one sub-address whose print is held back while printing is off; other
// sub-addresses still reach the adapter.
constexpr int kSubenderecoSemImpressao = 9940;
const char kLogo[] = "imprimiu logotipo";
const char kFecho[] = "----------------------------------------\n";

// Two decimal digits per byte, most significant byte first: 0x12 0x34 gives 12 * 100 + 34 = 1234.
int bcd(const unsigned char* b, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 100 + motor_bcd_para_int(b[i]);
  return v;
}

std::string dois_digitos(unsigned char b) {
  char t[2];
  motor_bcd_para_texto(t, &b, 1);
  return std::string(t, 2);
}

}  // namespace

// The adapter is held by reference and must outlive this port. The journal starts off and printing
// on, until liga_jornal and liga_impressao say otherwise.
porta_jornal::porta_jornal(motor_porta& adaptador, const perfil& p)
    : a_(adaptador), forma_(p.jornal), data_relogio_(p.chave_data_relogio) {}

porta_jornal::~porta_jornal() { YFDET_destroi(j_); }

// ---- Key, object, blocks and constants ----

void porta_jornal::chave_documento(int proximo, int relogio) {
  std::memset(chave_, 0, sizeof chave_);
  long coo = bcd(motor_mt.coo, 3);
  // Three BCD bytes hold at most 999999, so the next number still fits the nine digits of the key.
  if (proximo) ++coo;
  // The working memory holds four digits of the ECF number and the key room
  // for three: the last three keep the key at its 20 characters.
  const int ecf = bcd(motor_mt.numero_ecf, 2) % 1000;
  unsigned char dia = motor_mt.data[0], mes = motor_mt.data[1], ano = motor_mt.data[2];
  if (relogio) {
    motor_relogio r;
    motor_le_relogio(&r);
    dia = r.dia;
    mes = r.mes;
    ano = r.ano;
  }
  // 3 + 9 + 2 + 2 + 4 characters: ECF 1, COO 12 and 15/12/26 give "001" "000000012" "15122026".
  // The century is fixed at 20.
  std::snprintf(chave_, sizeof chave_, "%03d%09ld%s%s20%s", ecf, coo, dois_digitos(dia).c_str(),
                dois_digitos(mes).c_str(), dois_digitos(ano).c_str());
}

// Created on first use and again after fecha_jornal. A failed creation leaves the pointer null, so
// the next call tries once more.
YFDET* porta_jornal::objeto() {
  if (j_ == nullptr) j_ = YFDET_cria();
  return j_;
}

// The switch is tested first, so recording with the journal off creates no object.
bool porta_jornal::ativo() { return ligado_ && objeto() != nullptr; }

void porta_jornal::bloco(const void* dados, size_t n, int tipo) {
  if (!ativo()) return;
  // A document begun before a restart of the process has no key yet: the
  // working memory gives the one its start gave.
  if (chave_[0] == '\0') chave_documento(0, 0);
  (void)YFDET_mais_um_bloco(j_, chave_, dados, static_cast<int>(n), tipo);
}

// A null text gives an empty string. With max 28, forty characters keep their first 28, and
// "RECUSADO\nresto" keeps "RECUSADO".
std::string porta_jornal::corta(const char* texto, int max) {
  std::string s;
  for (const char* p = texto != nullptr ? texto : ""; *p != '\0' && *p != '\n' && *p != '\r'; ++p) {
    if (static_cast<int>(s.size()) >= max) break;
    s += *p;
  }
  return s;
}

// Number 7 uses bit 0x80; the 32-bit mask needs numbers from 0 to 31. The bit is set before
// anything is written, so a failed write is not tried again. An inactive journal leaves the bit
// clear, and the constant is recorded at its first use after the journal comes on.
bool porta_jornal::constante_pendente(int numero) {
  if (!ativo()) return false;
  const uint32_t bit = 1u << numero;
  if (constantes_ & bit) return false;
  constantes_ |= bit;
  if (chave_[0] == '\0') chave_documento(0, 0);
  return true;
}

// The first value seen while the journal is active is the one kept: a feed of 2 followed by a feed
// of 3 leaves "Constante[ 6 ] | conteudo=[ 2 ]".
void porta_jornal::constante(int numero, int valor) {
  if (!constante_pendente(numero)) return;
  char t[kMaxConstanteNumero + 1];
  std::snprintf(t, sizeof t, "Constante[ %d ] | conteudo=[ %d ]", numero, valor);
  (void)YFDET_grava_constantes(j_, chave_, t, static_cast<int>(std::strlen(t)));
}

void porta_jornal::constante(int numero, const char* texto) {
  if (!constante_pendente(numero)) return;
  try {
    const std::string t = "Constante[" + std::to_string(numero) + "] | conteudo=(" + (texto != nullptr ? texto : "") + ")";
    (void)YFDET_grava_constantes(j_, chave_, t.data(), static_cast<int>(t.size()));
  } catch (const std::bad_alloc&) {
    // Skipped; its bit stays set.
  }
}

// The older form frames barcodes, QR codes and CMC-7 reads in lines of their own.
void porta_jornal::moldura(int tipo, const std::string& titulo, int tipo_dados, const std::string& dados) {
  bloco(titulo, tipo);
  bloco(dados, tipo_dados);
  bloco(kFecho, std::strlen(kFecho), tipo);
}

// ---- Switches ----

void porta_jornal::liga_jornal(char c) {
  // Characters other than '0' and '1' leave the switch as it was.
  if (c == '0') ligado_ = false;
  if (c == '1') ligado_ = true;
}

void porta_jornal::liga_impressao(char c) {
  if (c == '0') sem_impressao_ = true;
  if (c == '1') sem_impressao_ = false;
}

// Clearing the pointer lets objeto() build a new one and keeps the destructor from destroying the
// old one twice. The key, the switches and the constants mask survive, so constants already
// recorded are not repeated.
void porta_jornal::fecha_jornal() {
  YFDET_destroi(j_);
  j_ = nullptr;
}

// The identity is the object's address. Asking for it creates the object even with the journal
// off.
void porta_jornal::texto_jornal(char* out, size_t tam) {
  if (out != nullptr && tam > 0) std::snprintf(out, tam, "%p", static_cast<void*>(objeto()));
}

// The key is renewed even with the journal off, so that a journal switched on in mid-document
// files under the right one. The clock's date needs the newest form, the profile's flag and
// relogio together.
void porta_jornal::inicio_documento(int relogio) {
  chave_documento(0, novo() && data_relogio_ && relogio);
  a_.inicio_documento(relogio);
}

// ---- The executor ----

int porta_jornal::executa(int codigo, const char* texto, unsigned char* resposta, int* tam) {
  unsigned char local[MOTOR_TAM_RESPOSTA_MAXIMA];
  int tam_local = 0;
  // If either pointer is missing, both are replaced, and the caller receives neither reply nor
  // length.
  if (resposta == nullptr || tam == nullptr) {
    resposta = local;
    tam = &tam_local;
  }
  const bool livre = codigo == 0x21 || codigo == 0x22;
  int r = MOTOR_OK;
  if (livre && !imprime())
    *tam = 0;
  else
    r = motor_executa_texto_ou_comando(codigo, texto, resposta, tam);
  if (livre) {
    // Double-width text takes half the columns: 56 columns leave 28 characters for 0x22. Asking
    // for the columns may also record constant 7.
    const int c = colunas();
    bloco(corta(texto, codigo == 0x22 ? c / 2 : c), codigo == 0x22 ? 8 : 7);
  }
  return r;
}

// ---- Port operations ----

int porta_jornal::com_constante(int numero, int valor) {
  constante(numero, valor);
  return valor;
}

int porta_jornal::colunas() { return com_constante(kConstColunas, a_.colunas()); }
int porta_jornal::linhas_avanco() { return com_constante(kConstLinhasAvanco, a_.linhas_avanco()); }
int porta_jornal::tem_cmc7() { return com_constante(kConstCmc7, a_.tem_cmc7()); }
// With printing off the adapter is not asked, and the 0 returned is also the value offered to the
// journal.
int porta_jornal::sensores() { return com_constante(kConstEstado, imprime() ? a_.sensores() : 0); }

int porta_jornal::imprime_linha(const char* linha, int dupla) {
  const int c = colunas();
  bloco(corta(linha, dupla ? c / 2 : c), dupla ? 8 : 7);
  return imprime() ? a_.imprime_linha(linha, dupla) : 0;
}

// The drawer opens even with printing off, since nothing goes to paper.
void porta_jornal::abre_gaveta() {
  constante(kConstGaveta, 1);
  a_.abre_gaveta();
}

void porta_jornal::avanca_papel(int linhas) {
  if (novo()) {
    // The count is kept modulo 65536, low byte first: 3 is recorded as 03 00.
    const auto n = static_cast<uint16_t>(linhas);
    const unsigned char b[2] = {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8)};
    bloco(b, sizeof b, 13);
  }
  constante(kConstAvanco, linhas);
  if (imprime()) a_.avanca_papel(linhas);
}

int porta_jornal::cheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                         const char* cidade, const char* texto) {
  // Null fields are recorded as empty, because %s needs a valid string; the adapter still gets the
  // original pointers.
  auto t = [](const char* s) { return s != nullptr ? s : ""; };
  char campos[kMaxCheque + 1];
  std::snprintf(campos, sizeof campos, "b=%s;v=%s;d=%s;f=%s;c=%s;t=%s.", t(banco), t(valor), t(data), t(favorecido),
                t(cidade), t(texto));
  bloco(campos, std::strlen(campos), 3);
  return imprime() ? a_.cheque(banco, valor, data, favorecido, cidade, texto) : 1;
}

int porta_jornal::le_cmc7(char* out, size_t size) {
  // Copied before the adapter can overwrite the buffer; strnlen keeps the read inside size when
  // there is no NUL.
  const std::string atual = out != nullptr && size > 0 ? std::string(out, strnlen(out, size)) : std::string();
  if (novo())
    bloco(atual, 3);
  else
    moldura(4, "------------ Cheque --------------------", 3, atual);
  return imprime() ? a_.le_cmc7(out, size) : 1;
}

int porta_jornal::prepara_autenticacao(int a, int l, int e, int t, int* largura, int* linhas) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "A[%d]L[%d]E[%d]T[%d]", a, l, e, t);
  constante(kConstAutenticacao, texto);
  return a_.prepara_autenticacao(a, l, e, t, largura, linhas);
}

int porta_jornal::autentica(const char* texto) {
  // Recorded whole, line breaks included, unlike printed lines, which corta cuts.
  bloco(std::string(texto != nullptr ? texto : ""), 7);
  return imprime() ? a_.autentica(texto) : 1;
}

int porta_jornal::codigo_barras(int tipo, const char* dados) {
  const std::string d = dados != nullptr ? dados : "";
  if (novo()) {
    bloco(d, 1);
  } else {
    char titulo[48];
    int tt = tipo % 100;
    if (tt < 0) tt = -tt;
    // The type is reduced to two digits, so 104 shows as [04]. The literal is split after \xF3
    // because the d that follows would be read as another hex digit.
    std::snprintf(titulo, sizeof titulo, "---- C\xF3" "digo de barras[%02d] --------------", tt);
    moldura(2, corta(titulo, colunas()), 1, d);
  }
  return imprime() ? a_.codigo_barras(tipo, dados) : 1;
}

int porta_jornal::qrcode(const char* dados) {
  const std::string d = dados != nullptr ? dados : "";
  if (novo())
    bloco(d, 5);
  else
    moldura(6, "------------ QrCode --------------------", 5, d);
  return imprime() ? a_.qrcode(dados) : 1;
}

int porta_jornal::qrcode_texto(const char* dados, const char* texto) {
  if (texto != nullptr) bloco(std::string(texto), novo() ? 12 : 7);
  if (dados != nullptr) {
    if (novo())
      bloco(std::string(dados), 5);
    else
      moldura(6, "------------ QrCode --------------------", 5, dados);
  }
  // The text is only recorded.
  return imprime() ? a_.qrcode_texto(dados, nullptr) : 1;
}

int porta_jornal::logotipo() {
  bloco(kLogo, sizeof kLogo - 1, 0);
  return imprime() ? a_.logotipo() : 1;
}

int porta_jornal::imprime_xml(int subendereco, const char* texto) {
  const char* t = texto != nullptr ? texto : "";
  if (!novo()) {
    try {
      // The 64 extra bytes cover the fixed characters, the number with its sign and the NUL.
      std::string s(std::strlen(t) + 64, '\0');
      const int n = std::snprintf(s.data(), s.size(), "FW_cmd_string(%d,\"%s\")", subendereco, t);
      if (n > 0) bloco(s.data(), static_cast<size_t>(n) < s.size() ? static_cast<size_t>(n) : s.size() - 1, 0);
    } catch (const std::bad_alloc&) {
      // Not recorded; the document is printed all the same.
    }
    return a_.imprime_xml(subendereco, texto);
  }
  // An empty text leaves no blocks, but the call can still go on to the adapter.
  if (t[0] != '\0') {
    // Unsigned, so the shifts are well defined for negative values too; 9900 is recorded as AC 26
    // 00 00.
    const auto s = static_cast<uint32_t>(subendereco);
    const unsigned char b[4] = {static_cast<unsigned char>(s), static_cast<unsigned char>(s >> 8),
                                static_cast<unsigned char>(s >> 16), static_cast<unsigned char>(s >> 24)};
    bloco(b, sizeof b, 14);
    bloco(t, std::strlen(t) + 1, 15);
  }
  if (!imprime() && subendereco == kSubenderecoSemImpressao) return 1;
  return a_.imprime_xml(subendereco, texto);
}

void porta_jornal::texto_info(char* out, size_t size) {
  // The adapter goes first here, since the constant is the text it writes into out.
  a_.texto_info(out, size);
  if (out != nullptr && size > 0) constante(kConstInfo, std::string(out, strnlen(out, size)).c_str());
}

}  // namespace emul

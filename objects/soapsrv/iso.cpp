// YMensagemIso: ISO 8583 style messages with their 128-field table, written and read as text with hexadecimal bitmaps, dumped and kept in line files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "soapsrv_interno.hpp"
#include "soapsrv_iso.h"
#include "yv_number.hpp"
#include "yv_file.hpp"

namespace {

// Packs one field format into 32 bits: the type flags in the low five, the count of length digits
// (0 to 3) in the next two, and the maximum length from bit 7 up. So formato(N, 2, 19) is N | 64 |
// 2432. A count of digits above 3 would spill into the maximum.
constexpr uint32_t formato(uint32_t tipo, uint32_t digitos, uint32_t maximo) {
  return tipo | (digitos << 5) | (maximo << 7);
}

constexpr uint32_t Z = YCAMPOISO_Z, B = YCAMPOISO_B, A = YCAMPOISO_A, N = YCAMPOISO_N;
// Mixed types are the union of the single flags, so a test for purely numeric fields must compare
// all five type bits with N; masking with N alone would match AN and ANS too.
constexpr uint32_t AN = YCAMPOISO_A | YCAMPOISO_N, ANS = AN | YCAMPOISO_S;

void destroi_mensagem(void* eu);
definicaoRtti g_YMensagemIso = {YOb_rtti, "YMensagemIso", sizeof(YMensagemIso), nullptr, destroi_mensagem};

// Releases every text and the slot array, then puts back the empty state. bits and capacidade are
// reset together because cresce, tem and the loops trust capacidade to say how many slots may be
// touched.
void limpa(YMensagemIso* m) {
  for (int32_t i = 0; i < m->capacidade; ++i) YOB_LIBERA(m->bits[i]);
  YOB_LIBERA(m->bits);
  m->bits = nullptr;
  m->capacidade = 0;
  m->transacao = 0;
}

void destroi_mensagem(void* eu) { limpa(static_cast<YMensagemIso*>(eu)); }

// Makes room for at least that many slots and never shrinks. The capacity stays a multiple of 64
// because the writer derives its number of bitmaps from it.
void cresce(YMensagemIso* m, int32_t slots) {
  if (slots <= m->capacidade) return;
  // Rounds up to whole bitmaps: 1 or 64 slots give 64, 65 or 70 give 128.
  int32_t nova = (slots + 63) / 64 * 64;
  m->bits = static_cast<char**>(YOB_REALOCA(m->bits, static_cast<size_t>(nova) * sizeof(char*)));
  // Reallocation leaves the added slots undefined, and both tem and limpa read them, so they must
  // be null before the new capacity is recorded.
  for (int32_t i = m->capacidade; i < nova; ++i) m->bits[i] = nullptr;
  m->capacidade = nova;
}

// Takes a slot counted from 0, where bit n is slot n - 1. An empty text still counts as present;
// only a null slot is absent.
bool tem(const YMensagemIso* m, int32_t slot) { return slot < m->capacidade && m->bits[slot] != nullptr; }

// The text of bit (1 to 128) from n bytes of texto.
void poe(YMensagemIso* m, int bit, const char* texto, size_t n) {
  cresce(m, bit);
  // Copied before the old text is released, so texto may point into the very slot being replaced.
  char* copia = YduplicaStringTam(texto, n);
  YOB_LIBERA(m->bits[bit - 1]);
  m->bits[bit - 1] = copia;
}

// Gives the value of one hexadecimal digit in either case: 'A' is 65 - 55 = 10, and 'a' is 97 - 55
// = 42, which the mask also brings to 10. Other characters are not rejected; they yield some value
// from 0 to 15.
int digito_hex(char c) { return (c < ':' ? c - '0' : c - 55) & 0xF; }

bool eh_digito(char c) { return c >= '0' && c <= '9'; }

// The most characters a field carries: its maximum, except for type b,
// whose maximum counts bits, four to each hexadecimal character. The reader
// takes a type-b length the same way, so that what is written reads back.
size_t max_caracteres(uint32_t f) {
  const size_t maximo = YCAMPOISO_MAXIMO(f);
  return (f & YCAMPOISO_B) != 0 ? maximo / 4 : maximo;
}

}  // namespace

extern "C" {

// Indexed by bit - 1, so the position of a row is its field number and a row added or removed
// would renumber all that follow. With 0 length digits the maximum is the exact length the reader
// takes; otherwise that many decimal digits precede the text and give its length.
const YCampoIso tabela_de_campos_iso[YMENSAGEMISO_BITS] = {
    {formato(B, 0, 64), "Bit map"},
    {formato(N, 2, 19), "Primary account number (PAN)"},
    {formato(N, 0, 6), "Processing code"},
    {formato(N, 0, 12), "Amount, transaction"},
    {formato(N, 0, 12), "Amount, settlement"},
    {formato(N, 0, 12), "Amount, cardholder billing"},
    {formato(N, 0, 10), "Transmission date & time"},
    {formato(N, 0, 8), "Amount, cardholder billing fee"},
    {formato(N, 0, 8), "Conversion rate, settlement"},
    {formato(N, 0, 8), "Conversion rate, cardholder billing"},
    {formato(N, 0, 6), "Systems trace audit number"},
    {formato(N, 0, 6), "Time, local transaction (hhmmss)"},
    {formato(N, 0, 4), "Date, local transaction (MMDD)"},
    {formato(N, 0, 4), "Date, expiration"},
    {formato(N, 0, 4), "Date, settlement"},
    {formato(N, 0, 4), "Date, conversion"},
    {formato(N, 0, 4), "Date, capture"},
    {formato(N, 0, 4), "Merchant type"},
    {formato(N, 0, 3), "Acquiring institution country code"},
    {formato(N, 0, 3), "PAN extended, country code"},
    {formato(N, 0, 3), "Forwarding institution. country code"},
    {formato(N, 0, 3), "Point of service entry mode"},
    {formato(N, 0, 3), "Application PAN number"},
    {formato(N, 0, 3), "Function code"},
    {formato(N, 0, 2), "Point of service condition code"},
    {formato(N, 0, 2), "Point of service capture code"},
    {formato(N, 0, 1), "Authorizing identification response length"},
    {formato(N, 0, 8), "Amount, transaction fee"},
    {formato(N, 0, 8), "Amount, settlement fee"},
    {formato(N, 0, 8), "Amount, transaction processing fee"},
    {formato(N, 0, 8), "Amount, settlement processing fee"},
    {formato(N, 2, 11), "Acquiring institution identification code"},
    {formato(N, 2, 11), "Forwarding institution identification code"},
    {formato(N, 2, 28), "Primary account number, extended"},
    {formato(Z, 2, 37), "Track 2 data"},
    {formato(N, 3, 104), "Track 3 data"},
    {formato(AN, 0, 12), "Retrieval reference number"},
    {formato(AN, 0, 6), "Authorization identification response"},
    {formato(AN, 0, 2), "Response code"},
    {formato(AN, 0, 3), "Service restriction code"},
    {formato(ANS, 0, 8), "Card acceptor terminal identification"},
    {formato(ANS, 0, 15), "Card acceptor identification code"},
    {formato(ANS, 0, 40), "Card acceptor name/location"},
    {formato(AN, 2, 25), "Additional response data"},
    {formato(AN, 2, 76), "Track 1 data"},
    {formato(AN, 3, 999), "Additional data - ISO"},
    {formato(AN, 3, 999), "Additional data - national"},
    {formato(AN, 3, 999), "Additional data - private"},
    {formato(A, 0, 3), "Currency code, transaction"},
    {formato(AN, 0, 3), "Currency code, settlement"},
    {formato(A, 0, 3), "Currency code, cardholder billing"},
    {formato(B, 0, 64), "Personal identification number data"},
    {formato(N, 0, 18), "Security related control information"},
    {formato(AN, 3, 120), "Additional amounts"},
    {formato(ANS, 3, 999), "Reserved ISO"},
    {formato(ANS, 3, 999), "Reserved ISO"},
    {formato(ANS, 3, 999), "Reserved national"},
    {formato(ANS, 3, 999), "Reserved national"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(AN, 1, 7), "Advice/reason code (private reserved)"},
    {formato(ANS, 3, 999), "Reserved private"},
    {formato(ANS, 3, 999), "Reserved private"},
    {formato(ANS, 3, 999), "Reserved private"},
    {formato(B, 0, 16), "Message authentication code (MAC)"},
    {formato(B, 0, 64), "Bit indicator of tertiary bitmap"},
    {formato(N, 0, 1), "Settlement code"},
    {formato(N, 0, 2), "Extended payment code"},
    {formato(N, 0, 3), "Receiving institution country code"},
    {formato(N, 0, 3), "Settlement institution county code"},
    {formato(N, 0, 3), "Network management Information code"},
    {formato(N, 0, 4), "Message number"},
    {formato(ANS, 3, 999), "Data record"},
    {formato(N, 0, 6), "Date, action"},
    {formato(N, 0, 10), "Credits, number"},
    {formato(N, 0, 10), "Credits, reversal number"},
    {formato(N, 0, 10), "Debits, number"},
    {formato(N, 0, 10), "Debits, reversal number"},
    {formato(N, 0, 10), "Transfer number"},
    {formato(N, 0, 10), "Transfer, reversal number"},
    {formato(N, 0, 10), "Inquiries number"},
    {formato(N, 0, 10), "Authorizations, number"},
    {formato(N, 0, 12), "Credits, processing fee amount"},
    {formato(N, 0, 12), "Credits, transaction fee amount"},
    {formato(N, 0, 12), "Debits, processing fee amount"},
    {formato(N, 0, 12), "Debits, transaction fee amount"},
    {formato(N, 0, 15), "Credits, amount"},
    {formato(N, 0, 15), "Credits, reversal amount"},
    {formato(N, 0, 15), "Debits, amount"},
    {formato(N, 0, 15), "Debits, reversal amount"},
    {formato(N, 0, 42), "Original data elements"},
    {formato(AN, 0, 1), "File update code"},
    {formato(N, 0, 2), "File security code"},
    {formato(N, 0, 5), "Response indicator"},
    {formato(AN, 0, 7), "Service indicator"},
    {formato(AN, 0, 42), "Replacement amounts"},
    {formato(AN, 0, 8), "Message security code"},
    {formato(N, 0, 16), "Amount, net settlement"},
    {formato(ANS, 0, 25), "Payee"},
    {formato(N, 2, 11), "Settlement institution identification code"},
    {formato(N, 2, 11), "Receiving institution identification code"},
    {formato(ANS, 0, 17), "File name"},
    {formato(ANS, 2, 28), "Account identification 1"},
    {formato(ANS, 2, 28), "Account identification 2"},
    {formato(ANS, 3, 100), "Transaction description"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for ISO use"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(N, 2, 11), "Authorizing agent institution id code"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(ANS, 3, 999), "Reserved for national use"},
    {formato(ANS, 3, 999), "Reserved for private use"},
    {formato(ANS, 3, 999), "Reserved for private use"},
    {formato(ANS, 3, 999), "Reserved for private use"},
    {formato(ANS, 3, 999), "Reserved for private use"},
    {formato(ANS, 3, 255), "Info text"},
    {formato(ANS, 3, 372), "Network management information"},
    {formato(ANS, 3, 999), "Issuer trace id"},
    {formato(ANS, 3, 999), "Reserved for private use"},
    {formato(B, 0, 16), "Message authentication code"},
};

const definicaoRtti* YMensagemIso_rtti(void) { return &g_YMensagemIso; }

// Takes any value; the range of 0 to 9999 is checked only when the message is written to a stream.
void YMensagemIso_setTransacao(YMensagemIso* m, int codigo) {
  if (m != nullptr) m->transacao = codigo;
}

int YMensagemIso_getTransacao(YMensagemIso* m) { return m != nullptr ? m->transacao : 0; }

// Keeps a copy of texto, or empties the field when it is null. An empty text is kept and marks the
// field as present. Length is not checked here but in YMensagemIso_emiteEmStream.
void YMensagemIso_setBit(YMensagemIso* m, int bit, const char* texto) {
  if (m == nullptr) return;
  // The table, and every reader of the slots, ends at bit 128.
  if (bit < 1 || bit > YMENSAGEMISO_BITS) YOB_THROW(YExc_rtti, "Bit fora da faixa de 1 a 128.");
  if (texto == nullptr) {
    // Emptying a bit beyond the capacity has nothing to release and must not allocate slots. The
    // capacity stays as it is even when the last field goes.
    if (bit <= m->capacidade) {
      YOB_LIBERA(m->bits[bit - 1]);
      m->bits[bit - 1] = nullptr;
    }
    return;
  }
  poe(m, bit, texto, std::strlen(texto));
}

// The text returned still belongs to the message: it is gone once that bit is set again, or the
// message is reloaded, overwritten by a copy or released.
const char* YMensagemIso_getBit(YMensagemIso* m, int bit) {
  if (m == nullptr || bit < 1 || bit > m->capacidade) return nullptr;
  return m->bits[bit - 1];
}

// Writes the code, the bitmaps and then the fields in ascending order with no separators. With
// code 200 and only bit 3 set to 000000 the output is 0200, 2000000000000000, 000000. The checks
// have a pass of their own so that a refusal leaves the stream untouched.
void YMensagemIso_emiteEmStream(YMensagemIso* m, YStream* s) {
  if (m == nullptr || s == nullptr) return;
  // A code or a number longer than its field would go out as another one
  // (a fifth digit read as the bitmap, an amount cut to its first digits):
  // refused before anything is written. Texts and binary fields are cut.
  if (m->transacao < 0 || m->transacao > 9999) YOB_THROW(YExc_rtti, "C\xF3" "digo de transa\xE7\xE3o fora de 0 a 9999.");
  for (int32_t bit = 2; bit <= m->capacidade && bit <= YMENSAGEMISO_BITS; ++bit) {
    const uint32_t f = tabela_de_campos_iso[bit - 1].formato;
    // Equality over the five type bits picks the purely numeric fields. Bit 4 holds 12 characters,
    // so a text of 13 is refused here, while an overlong AN text goes on to be cut.
    if (tem(m, bit - 1) && (f & 0x1Fu) == N &&
        std::strlen(m->bits[bit - 1]) > max_caracteres(f)) {
      // This text ends up in front of the exception's own message, so it has to be printed before
      // the throw.
      YContextoTry_printf("bit %d. ", bit);
      YOB_THROW(YExc_rtti, "N\xFAmero maior que o seu campo.");
    }
  }
  YStream_printf(s, "%04d", m->transacao);
  // Exact, since the capacity is a multiple of 64. An empty message has no groups and goes out as
  // its code alone; one that has grown to 128 slots keeps its second bitmap even after its high
  // bits are emptied.
  const int32_t grupos = m->capacidade / 64;
  for (int32_t g = 0; g < grupos; ++g) {
    // The lowest field number sits in the highest bit of each byte: bit 3 is k = 2 and gives 0x20
    // in the first byte; bit 70 is k = 5 of the second group and gives 0x04.
    unsigned char mapa[8] = {};
    // Bit 1 is the first bitmap itself and says only whether a second one
    // follows: its slot's text is never written, and must not announce a
    // bitmap that is not there.
    for (int k = g == 0 ? 1 : 0; k < 64; ++k)
      if (tem(m, g * 64 + k)) mapa[k / 8] |= static_cast<unsigned char>(0x80 >> (k % 8));
    // The loop above skips this position in the first group, so the flag is set here alone, and
    // only when another bitmap really follows.
    if (g + 1 < grupos) mapa[0] |= 0x80;
    for (unsigned char b : mapa) YStream_printf(s, "%02X", b);
  }
  // The order must match the bitmap, as the reader has nothing but the bits and the lengths to
  // tell where one field ends and the next begins.
  for (int32_t bit = 2; bit <= m->capacidade && bit <= YMENSAGEMISO_BITS; ++bit) {
    if (!tem(m, bit - 1)) continue;
    const uint32_t f = tabela_de_campos_iso[bit - 1].formato;
    const char* texto = m->bits[bit - 1];
    // Cuts without reading past the text's end: ten letters in bit 60, whose maximum is 7, go out
    // as the first seven. Numeric texts have already passed the length check and are whole.
    size_t n = strnlen(texto, max_caracteres(f));
    // A type-b length counts bits, as the reader takes it.
    const size_t comprimento = (f & YCAMPOISO_B) != 0 ? n * 4 : n;
    // Fields of fixed length have 0 digits and get no prefix. Otherwise the length is padded with
    // zeros to its width, so 14 characters in a three-digit field are announced as 014.
    if (uint32_t digitos = YCAMPOISO_DIGITOS(f))
      YStream_printf(s, "%0*u", static_cast<int>(digitos), static_cast<unsigned>(comprimento));
    YStream_putBloco(s, texto, n);
  }
}

// Replaces the message with the one at *texto and moves *texto to the first character not
// consumed, so that the caller can go on from there. Text that ends early is no error: what was
// read up to that point is kept.
void YMensagemIso_carrega(YMensagemIso* m, const char** texto) {
  if (m == nullptr || texto == nullptr || *texto == nullptr) return;
  // Comes after the null checks, so a refused call leaves the message alone. The text being read
  // must not be one of this message's own fields, since they are released here.
  limpa(m);
  const char* p = *texto;
  int codigo = 0;
  // Four characters are consumed whatever they are, and only the digits count: 0a2b gives code 2.
  for (int i = 0; i < 4 && *p != '\0'; ++i, ++p)
    if (eh_digito(*p)) codigo = codigo * 10 + (*p - '0');
  m->transacao = codigo;
  // A second bitmap when the first one's first bit says so; a "third" one
  // is only the text of bit 65.
  int mapas = *p != '\0' && (digito_hex(*p) & 8) != 0 ? 2 : 1;
  // Zeroed, so when the text ends inside a bitmap the positions not read count as absent fields.
  unsigned char mapa[16] = {};
  int lidos = 0;
  // Sixteen digits for each bitmap, the first of each pair filling the high half of the byte: 6
  // then 0 gives 0x60, which announces bits 2 and 3.
  for (; lidos < mapas * 16 && *p != '\0'; ++lidos, ++p)
    mapa[lidos / 2] |= static_cast<unsigned char>(digito_hex(*p) << (lidos % 2 == 0 ? 4 : 0));
  // The text ended with the code, so no slots are made, and writing the message again gives the
  // code alone.
  if (lidos == 0) {
    *texto = p;
    return;
  }
  // Sized by the bitmaps read and not by the fields found, so that writing the message again
  // produces the same number of bitmaps.
  cresce(m, mapas * 64);
  for (int bit = 2; bit <= mapas * 64 && *p != '\0'; ++bit) {
    // The inverse of the writer's mapping: bit 70 has index 69, so it is byte 8 with mask 0x80 >>
    // 5 = 0x04.
    if ((mapa[(bit - 1) / 8] & (0x80 >> ((bit - 1) % 8))) == 0) continue;
    const uint32_t f = tabela_de_campos_iso[bit - 1].formato;
    size_t n = YCAMPOISO_MAXIMO(f);
    if (uint32_t digitos = YCAMPOISO_DIGITOS(f)) {
      // The announced length takes the place of the maximum. At most three digits are read, so it
      // cannot pass 999.
      n = 0;
      for (uint32_t i = 0; i < digitos && *p != '\0'; ++i, ++p)
        if (eh_digito(*p)) n = n * 10 + static_cast<size_t>(*p - '0');
    }
    // Lengths of type b count bits: 64 becomes 16 characters.
    if ((f & YCAMPOISO_B) != 0) n /= 4;
    // Stops at the terminator whatever length was announced. With 16 announced and only 123 left,
    // n becomes 3, and advancing p by n can never leave the text.
    n = strnlen(p, n);
    poe(m, bit, p, n);
    p += n;
  }
  *texto = p;
}

// Lists the code and each filled field with its number from 1, its name and its whole text in
// quotes. Unlike the stream writer it includes bit 1 and neither cuts nor refuses long texts.
void YMensagemIso_dumpEmStream(YMensagemIso* m, YStream* s) {
  if (m == nullptr || s == nullptr) return;
  // This heading alone is UTF-8, as the readers of the dump expect it.
  YStream_printf(s, "C\xC3\xB3" "digo da Transa\xC3\xA7\xC3\xA3o: %d\n", m->transacao);
  for (int32_t i = 0; i < m->capacidade && i < YMENSAGEMISO_BITS; ++i)
    if (tem(m, i)) YStream_printf(s, "%3d %s : \"%s\"\n", i + 1, tabela_de_campos_iso[i].nome, m->bits[i]);
}

// Builds the whole dump in a stream and then writes it to the file in one block. A file that
// cannot be opened is passed over silently.
void YMensagemIso_dumpEmArquivo(YMensagemIso* m, const char* caminho) {
  if (m == nullptr || caminho == nullptr) return;
  FILE* volatile f = std::fopen(caminho, "w");
  if (f == nullptr) return;
  // Assigned inside the YOB_TRY block and read after it; volatile makes the later read take the
  // stored value however the block was left.
  YStream* volatile s = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    s = soapsrv::novo_stream();
    YMensagemIso_dumpEmStream(m, s);
    uint64_t n = 0;
    const char* texto = YStream_strTam(s, &n);
    if (n > 0) std::fwrite(texto, 1, n, f);
  }
  // The file is closed and the stream released between this call and YContextoTry_finaliza,
  // outside the block, so that an exception raised inside it does not skip them.
  YContextoTry_voltaContexto(&t);
  std::fclose(f);
  YOB_SOLTA(s);
  YContextoTry_finaliza(&t);
}

// Writes the code on the first line and then one line for each filled field, three digits, a space
// and the text, such as 003 000000. Returns 0 on success, and also for null arguments, or EOF on
// failure.
int YMensagemIso_salvaEmArquivo(YMensagemIso* m, const char* caminho) {
  if (m == nullptr || caminho == nullptr) return 0;
  std::string texto = std::to_string(m->transacao) + "\n";
  for (int32_t i = 0; i < m->capacidade && i < YMENSAGEMISO_BITS; ++i) {
    if (!tem(m, i)) continue;
    char bit[8];
    // At most 128 is printed, so three digits, the space and the terminator fit in the eight
    // bytes.
    std::snprintf(bit, sizeof bit, "%03d ", i + 1);
    texto.append(bit).append(m->bits[i]).append("\n");
  }
  // Replaced whole: a power cut or a failed write leaves the message saved
  // before or this one, never a code of one with the fields of the other.
  // A file that cannot even be made is a failed save too.
  yv::FileReplacement f(caminho);
  // The short circuit keeps commit from running after a failed write.
  return f.write(texto.data(), texto.size()) && f.commit() ? 0 : EOF;
}

// Merges the file into the message: fields named in the file replace those held, and the others
// stay. A file that cannot be opened changes nothing.
void YMensagemIso_leDeArquivo(YMensagemIso* m, const char* caminho) {
  if (m == nullptr || caminho == nullptr) return;
  FILE* volatile f = std::fopen(caminho, "r");
  if (f == nullptr) return;
  YContextoTry t;
  YOB_TRY(t) {
    char linha[2048];
    // A code that is no number, or past 32 bits, is not taken as another:
    // such a file is not one of these, and the message stays as it was.
    std::optional<int32_t> codigo;
    // The line must be a number as a whole: -5 is taken, 12x is not. An empty file leaves codigo
    // unset, just like a bad line.
    if (std::fgets(linha, sizeof linha, f) != nullptr) codigo = yv::number_as<int32_t>(linha);
    if (codigo) m->transacao = *codigo;
    // Testing codigo here as well keeps the fields untouched when the first line was refused.
    while (codigo && std::fgets(linha, sizeof linha, f) != nullptr) {
      // Also right for a last line without a newline, where strcspn gives the index of the
      // terminator itself.
      linha[std::strcspn(linha, "\n")] = '\0';
      const auto bit = yv::leading_decimal(linha, YMENSAGEMISO_BITS);
      // Lines that do not begin with a field number from 1 to 128 are skipped, and reading goes on
      // with the next: 000 zero, 129 fora and lixo all fall here.
      if (!bit || bit->value < 1) continue;
      const char* resto = linha + bit->used;
      while (*resto == ' ' || *resto == '\t' || *resto == '\r') ++resto;
      poe(m, static_cast<int>(bit->value), resto, std::strlen(resto));
    }
  }
  YContextoTry_voltaContexto(&t);
  std::fclose(f);
  YContextoTry_finaliza(&t);
}

void YMensagemIso_copiaDe(YMensagemIso* destino, YMensagemIso* origem) {
  // Copying a message onto itself must stop here, because emptying destino would release the very
  // texts about to be copied.
  if (destino == nullptr || origem == nullptr || destino == origem) return;
  limpa(destino);
  destino->transacao = origem->transacao;
  // Goes over the slots of origem and duplicates each text through poe, which grows destino as
  // needed, so the two messages share no memory and can be released in either order.
  for (int32_t i = 0; i < origem->capacidade; ++i)
    if (tem(origem, i)) poe(destino, i + 1, origem->bits[i], std::strlen(origem->bits[i]));
}

}  // extern "C"

// The string buffer: growth, appends, reading, files and in-place edits.
#include "dynstr.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "yvtest.hpp"

namespace {

// Buffer owns the record through this deleter, so a test that leaves early on an ASSERT still
// releases it. Tests that receive a raw DYNSTR* from a creation call must free it themselves.
struct Destroy {
  void operator()(DYNSTR* b) const { DYNSTR_destroi(b); }
};
using Buffer = std::unique_ptr<DYNSTR, Destroy>;

// With no argument the buffer has no text at all (texto null). With "" it goes through
// DYNSTR_cria_inic, and the empty append makes a text area exist. Tests of the "no text" answers
// therefore need make(), not make("").
Buffer make(const char* text = nullptr) {
  DYNSTR* b = nullptr;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a Buffer.
  EXPECT_EQ(text != nullptr ? DYNSTR_cria_inic(&b, text) : DYNSTR_cria(&b), DYNSTR_OK);
  return Buffer(b);
}

// A wide character that the C locale of the tests cannot convert: the
// formatter reports an error.
constexpr wint_t kUnconvertible = 0x100;

// Compares by length from offset 0, so inner NULs and bytes already read are included. DYNSTR_str
// starts at the read position, and a comparison through it ends at the first NUL. Use this helper
// when either difference matters.
std::string contents(DYNSTR* b) {
  size_t n = 0;
  const char* t = DYNSTR_texto_e_tamanho(b, &n);
  return std::string(t, n);
}

}  // namespace

TEST(Dynstr, NewBufferHasNoText) {
  Buffer b = make();
  // The field is checked directly because DYNSTR_str answers the same empty text whether texto is
  // null or merely empty.
  EXPECT_EQ(b->texto, nullptr);
  EXPECT_STREQ(DYNSTR_str(b.get()), "");
  EXPECT_EQ(DYNSTR_tam(b.get()), 0u);
  EXPECT_EQ(DYNSTR_getc(b.get()), -1);
  EXPECT_EQ(DYNSTR_peek(b.get()), -1);
  char d[4];
  EXPECT_EQ(DYNSTR_get_bloco(b.get(), d, sizeof d), 0u);
  EXPECT_STREQ(DYNSTR_pulando_brancos(b.get()), "");
  EXPECT_EQ(DYNSTR_destaca(b.get()), nullptr);
  EXPECT_EQ(DYNSTR_tirou_brancos_do_final(b.get()), 0u);
  // Null buffers answer the same way.
  EXPECT_STREQ(DYNSTR_str(nullptr), "");
  EXPECT_STREQ(DYNSTR_vs_str(nullptr), "");
  EXPECT_EQ(DYNSTR_tam(nullptr), 0u);
  EXPECT_EQ(DYNSTR_disponiveis(nullptr), 0u);
  EXPECT_EQ(DYNSTR_getc(nullptr), -1);
  // A nonzero start value shows that the call really stores 0 instead of leaving the variable
  // alone.
  size_t n = 9;
  EXPECT_STREQ(DYNSTR_texto_e_tamanho(nullptr, &n), "");
  EXPECT_EQ(n, 0u);
}

TEST(Dynstr, GrowthSteps) {
  Buffer b = make();
  EXPECT_EQ(DYNSTR_putc(b.get(), 'x'), DYNSTR_OK);
  // The growth figures here follow from one rule: an append needs the new length plus 1 for the
  // NUL, and when that exceeds capacidade the area grows by the shortfall or by 128, whichever is
  // larger. One byte needs 2 against 0, so it grows to 128.
  EXPECT_EQ(b->capacidade, 128u);
  for (int i = 1; i < 127; ++i) DYNSTR_putc(b.get(), 'x');
  EXPECT_EQ(b->capacidade, 128u);  // 127 bytes and the NUL
  DYNSTR_putc(b.get(), 'x');
  // The 128th byte needs 129 against 128. The shortfall is 1, so a full step of 128 is taken.
  EXPECT_EQ(b->capacidade, 256u);
  EXPECT_EQ(DYNSTR_puts(b.get(), std::string(300, 'y').c_str()), DYNSTR_OK);
  // The length goes from 128 to 428, which needs 429 against 256. The shortfall of 173 is above
  // 128, so the capacity becomes 429 with nothing to spare.
  EXPECT_EQ(b->capacidade, 128u + 300u + 1u);  // a large shortfall grows to fit exactly
  EXPECT_EQ(DYNSTR_tam(b.get()), 428u);

  Buffer c = make();
  DYNSTR_puts(c.get(), std::string(200, 'z').c_str());
  // Starting from no text, 200 bytes and the NUL fall short by 201, again more than one step.
  EXPECT_EQ(c->capacidade, 201u);
  EXPECT_EQ(c->texto[200], '\0');
  // Appending nothing still makes the text exist.
  Buffer e = make();
  EXPECT_EQ(DYNSTR_puts(e.get(), ""), DYNSTR_OK);
  ASSERT_NE(e->texto, nullptr);
  EXPECT_EQ(e->capacidade, 128u);
}

TEST(Dynstr, AppendsAndTheirErrors) {
  Buffer b = make();
  // A brace list adds no NUL of its own, so sizeof is exactly 5 and the only NUL is the inner one.
  const char block[] = {'a', 'b', '\0', 'c', 'd'};
  EXPECT_EQ(DYNSTR_put_bloco(b.get(), block, sizeof block), DYNSTR_OK);
  EXPECT_EQ(DYNSTR_tam(b.get()), 5u);
  EXPECT_STREQ(DYNSTR_str(b.get()), "ab");
  EXPECT_EQ(DYNSTR_putc(b.get(), 0x141), DYNSTR_OK);  // only the low 8 bits
  // 0x141 keeps 0x41, the letter A. The explicit count of 6 is needed because a std::string built
  // from the bare literal would end at the inner NUL.
  EXPECT_EQ(contents(b.get()), std::string("ab\0cdA", 6));

  EXPECT_EQ(DYNSTR_puts(nullptr, "x"), DYNSTR_ERRO_NULO);
  EXPECT_EQ(DYNSTR_putc(nullptr, 'x'), DYNSTR_ERRO_NULO);
  EXPECT_EQ(DYNSTR_put_bloco(nullptr, "x", 1), DYNSTR_ERRO_NULO);
  EXPECT_EQ(DYNSTR_puts(b.get(), nullptr), DYNSTR_ERRO_TEXTO_NULO);
  // A null source is refused only when there are bytes to copy; with n of 0 the next call
  // succeeds.
  EXPECT_EQ(DYNSTR_put_bloco(b.get(), nullptr, 3), DYNSTR_ERRO_TEXTO_NULO);
  EXPECT_EQ(DYNSTR_put_bloco(b.get(), nullptr, 0), DYNSTR_OK);
  EXPECT_EQ(DYNSTR_printf(nullptr, "x"), DYNSTR_ERRO_NULO);
  EXPECT_EQ(DYNSTR_append(nullptr, b.get()), DYNSTR_ERRO_NULO);
  EXPECT_EQ(DYNSTR_append(b.get(), nullptr), DYNSTR_ERRO_SEGUNDO_NULO);
  // A growth that cannot be had leaves the buffer as it was.
  EXPECT_EQ(DYNSTR_put_bloco(b.get(), "x", SIZE_MAX - 1), DYNSTR_ERRO_MEMORIA);
  EXPECT_EQ(DYNSTR_tam(b.get()), 6u);
  EXPECT_EQ(contents(b.get()), std::string("ab\0cdA", 6));
}

TEST(Dynstr, AppendTakesTheWholeSecondBuffer) {
  Buffer a = make("head:");
  Buffer b = make("0123456789");
  // Two reads move the position of b to 2. The append must still take all 10 bytes, giving 5 + 10
  // = 15.
  DYNSTR_getc(b.get());
  DYNSTR_getc(b.get());
  EXPECT_EQ(DYNSTR_append(a.get(), b.get()), DYNSTR_OK);
  EXPECT_STREQ(DYNSTR_str(a.get()), "head:0123456789");
  Buffer empty = make();
  EXPECT_EQ(DYNSTR_append(a.get(), empty.get()), DYNSTR_OK);
  EXPECT_EQ(DYNSTR_tam(a.get()), 15u);
  // A buffer appended to itself, and its own text appended, across a growth.
  Buffer s = make(std::string(100, 's').c_str());
  // Both appends force a move while the source lies in the area being moved. 100 bytes sit in a
  // capacity of 128 and 200 need 201; then 400 need 401 against 256. A growth that released the
  // old area before copying the source would read freed memory.
  EXPECT_EQ(DYNSTR_append(s.get(), s.get()), DYNSTR_OK);
  EXPECT_EQ(contents(s.get()), std::string(200, 's'));
  EXPECT_EQ(DYNSTR_puts(s.get(), DYNSTR_str(s.get())), DYNSTR_OK);
  EXPECT_EQ(contents(s.get()), std::string(400, 's'));
}

TEST(Dynstr, FormattedAppend) {
  Buffer b = make("n=");
  EXPECT_EQ(DYNSTR_printf(b.get(), "%d/%s/%05.1f", 42, "abc", 3.25), DYNSTR_OK);
  // 3.25 is exact in binary and halfway between 3.2 and 3.3, so rounding to even gives 3.2, which
  // %05.1f pads with zeros to five characters. The whole text is 14 bytes, the base of the next
  // length check.
  EXPECT_STREQ(DYNSTR_str(b.get()), "n=42/abc/003.2");
  std::string big(1000, 'q');
  EXPECT_EQ(DYNSTR_printf(b.get(), "[%s]", big.c_str()), DYNSTR_OK);
  EXPECT_EQ(DYNSTR_tam(b.get()), 14u + 1002u);
  EXPECT_EQ(DYNSTR_printf(b.get(), nullptr), DYNSTR_ERRO_TEXTO_NULO);
  EXPECT_EQ(DYNSTR_printf(b.get(), "ok%lc", kUnconvertible), DYNSTR_ERRO_FORMATO);
  // 14 + 1002 = 1016 is unchanged: the "ok" before the character that fails must not remain in the
  // buffer.
  EXPECT_EQ(DYNSTR_tam(b.get()), 1016u);

  DYNSTR* c = nullptr;
  EXPECT_EQ(DYNSTR_cria_printf(&c, "%s-%u", "id", 7u), DYNSTR_OK);
  EXPECT_STREQ(DYNSTR_str(c), "id-7");
  DYNSTR_ptr_destroi(&c);
  EXPECT_EQ(c, nullptr);
}

TEST(Dynstr, CreationNeverLeavesAHalfBuiltBuffer) {
  // A junk non-null value proves that the failing call itself stores null. It is renewed before
  // each case and must never be passed to a destroy function.
  DYNSTR* b = reinterpret_cast<DYNSTR*>(1);
  EXPECT_EQ(DYNSTR_cria_inic(&b, nullptr), DYNSTR_ERRO_TEXTO_NULO);
  EXPECT_EQ(b, nullptr);
  b = reinterpret_cast<DYNSTR*>(1);
  EXPECT_EQ(DYNSTR_cria_lendo_arquivo(&b, "NAOEXISTE.TXT"), DYNSTR_ERRO_ABRE);
  EXPECT_EQ(b, nullptr);
  b = reinterpret_cast<DYNSTR*>(1);
  EXPECT_EQ(DYNSTR_cria_printf(&b, "%lc", kUnconvertible), DYNSTR_ERRO_FORMATO);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(DYNSTR_cria(nullptr), DYNSTR_ERRO_NULO);
  EXPECT_EQ(DYNSTR_cria_inic(nullptr, "x"), DYNSTR_ERRO_NULO);
  // These three calls have no result to compare; the test passes if they return.
  DYNSTR_destroi(nullptr);
  DYNSTR_ptr_destroi(nullptr);
  DYNSTR_vs_destroi(nullptr);
}

TEST(Dynstr, SequentialReading) {
  Buffer b = make(" \t\nabcdef");
  EXPECT_EQ(DYNSTR_peek(b.get()), ' ');
  EXPECT_STREQ(DYNSTR_pulando_brancos(b.get()), "abcdef");
  EXPECT_EQ(DYNSTR_tam(b.get()), 9u);  // skipping blanks does not read them
  // Zeroed so that the 4 bytes copied below are followed by a NUL: DYNSTR_get_bloco adds none, and
  // the string comparison needs one.
  char d[8] = {};
  EXPECT_EQ(DYNSTR_get_bloco(b.get(), d, 4), 4u);
  EXPECT_STREQ(d, " \t\na");
  EXPECT_EQ(DYNSTR_getc(b.get()), 'b');
  EXPECT_STREQ(DYNSTR_str(b.get()), "cdef");
  EXPECT_EQ(DYNSTR_tam(b.get()), 4u);
  EXPECT_EQ(DYNSTR_disponiveis(b.get()), 4u);
  EXPECT_EQ(contents(b.get()), " \t\nabcdef");  // offset 0, whole length
  // Eight bytes are requested with 4 left, so the count is cut to what is available and the next
  // read answers -1.
  EXPECT_EQ(DYNSTR_get_bloco(b.get(), d, sizeof d), 4u);
  EXPECT_EQ(DYNSTR_getc(b.get()), -1);
  DYNSTR_rewind(b.get());
  EXPECT_EQ(DYNSTR_getc(b.get()), ' ');
  // Bytes above 127 come back as 128-255, not as negatives.
  Buffer h = make("\xE9");
  // Where char is signed, 0xE9 would widen to -23, and a byte of 0xFF could not be told from the
  // -1 that marks the end.
  EXPECT_EQ(DYNSTR_getc(h.get()), 0xE9);
}

TEST(Dynstr, ClearKeepsTheAllocation) {
  Buffer b = make("abc");
  DYNSTR_getc(b.get());
  uint64_t cap = b->capacidade;
  DYNSTR_limpa(b.get());
  EXPECT_EQ(b->capacidade, cap);
  // The read position must return to 0 along with the length; otherwise it would stand beyond the
  // end, breaking posicao <= tamanho.
  EXPECT_EQ(b->posicao, 0u);
  EXPECT_STREQ(DYNSTR_str(b.get()), "");
  DYNSTR_puts(b.get(), "xy");
  EXPECT_STREQ(DYNSTR_str(b.get()), "xy");
  DYNSTR_limpa(nullptr);
  DYNSTR_rewind(nullptr);
  DYNSTR_salva_opcoes(nullptr, 1);
}

TEST(Dynstr, ReserveExactCapacity) {
  Buffer b = make();
  // A capacity of 0 still allocates one byte, which holds the NUL. The puts that follows needs 6
  // against 0 and grows by a normal step to 128.
  EXPECT_EQ(DYNSTR_aloca(b.get(), 0), DYNSTR_OK);  // no text: an empty one
  ASSERT_NE(b->texto, nullptr);
  EXPECT_STREQ(DYNSTR_str(b.get()), "");
  DYNSTR_puts(b.get(), "hello");
  EXPECT_EQ(b->capacidade, 128u);
  EXPECT_EQ(DYNSTR_aloca(b.get(), 1000), DYNSTR_OK);
  EXPECT_EQ(b->capacidade, 1000u);
  // The smallest size accepted is the length itself: 5 bytes of text, with the NUL in the extra
  // byte of the allocation. Appends count the NUL within capacidade, so the next putc needs 7
  // against 5 and must grow.
  EXPECT_EQ(DYNSTR_aloca(b.get(), 5), DYNSTR_OK);
  EXPECT_EQ(b->capacidade, 5u);
  EXPECT_STREQ(DYNSTR_str(b.get()), "hello");
  EXPECT_EQ(DYNSTR_putc(b.get(), '!'), DYNSTR_OK);
  EXPECT_STREQ(DYNSTR_str(b.get()), "hello!");
  EXPECT_EQ(DYNSTR_aloca(nullptr, 10), DYNSTR_ERRO_NULO);
}

// Shrinking below the length would cut the text under a reader: refused.
TEST(Dynstr, ReserveBelowLengthIsRefused) {
  Buffer b = make("0123456789");
  DYNSTR_getc(b.get());
  uint64_t cap = b->capacidade;
  // The limit is the whole length, 10, not the 9 bytes still unread.
  EXPECT_EQ(DYNSTR_aloca(b.get(), 4), DYNSTR_ERRO_MEMORIA);
  EXPECT_EQ(b->capacidade, cap);
  EXPECT_EQ(DYNSTR_tam(b.get()), 9u);
  EXPECT_STREQ(DYNSTR_str(b.get()), "123456789");
  // The allocation would be n + 1, which wraps to 0 for SIZE_MAX, so this value has to be refused
  // before the sum is used.
  EXPECT_EQ(DYNSTR_aloca(b.get(), SIZE_MAX), DYNSTR_ERRO_MEMORIA);
  EXPECT_STREQ(DYNSTR_str(b.get()), "123456789");
}

TEST(Dynstr, DetachAfterPartialReads) {
  // Runs with and without wiping, because the detached text must come out intact even when the old
  // area is zeroed before release.
  for (uint32_t options : {0u, DYNSTR_OPCAO_APAGA}) {
    SCOPED_TRACE(options);
    Buffer b = make();
    DYNSTR_salva_opcoes(b.get(), options);
    DYNSTR_puts(b.get(), "abcdefgh");
    DYNSTR_getc(b.get());
    DYNSTR_getc(b.get());
    DYNSTR_getc(b.get());
    char* t = DYNSTR_destaca(b.get());
    ASSERT_NE(t, nullptr);
    // Three bytes were read, so the detached text starts at offset 3 and the first three are not
    // handed over.
    EXPECT_STREQ(t, "defgh");
    DYNSTR_libera_memoria(t);
    EXPECT_EQ(b->texto, nullptr);
    EXPECT_EQ(b->capacidade, 0u);
    EXPECT_EQ(b->posicao, 0u);
    EXPECT_EQ(b->tamanho, 0u);
    // The emptied buffer is used again as a new one.
    DYNSTR_putc(b.get(), 'z');
    EXPECT_EQ(b->capacidade, 128u);
    t = DYNSTR_destaca(b.get());
    EXPECT_STREQ(t, "z");
    DYNSTR_libera_memoria(t);
  }
  EXPECT_EQ(DYNSTR_destaca(nullptr), nullptr);
}

// A buffer that must be wiped keeps its contents through every move of its
// area (the old areas are zeroed, which the sanitizer checks for access).
TEST(Dynstr, WipedBufferGrowsAndShrinks) {
  Buffer b = make();
  // Bit 0x80 is not a defined option; it is set to show that unknown bits do not disturb the
  // wiping one.
  DYNSTR_salva_opcoes(b.get(), DYNSTR_OPCAO_APAGA | 0x80);
  std::string expect;
  for (int i = 0; i < 1000; ++i) {
    DYNSTR_putc(b.get(), 'a' + i % 26);
    expect += static_cast<char>('a' + i % 26);
  }
  // Growing in steps of 128, 1000 bytes end in a capacity of 1024, after seven moves of the area.
  // Shrinking to exactly the length adds one more resize that must keep the contents.
  EXPECT_EQ(DYNSTR_aloca(b.get(), 1000), DYNSTR_OK);
  EXPECT_EQ(contents(b.get()), expect);
}

TEST(Dynstr, ReadFileStopsAtNul) {
  std::string text(300, 't');
  // The count of 5 keeps the leading NUL of the second piece; without it that piece would be empty
  // and the file would have no NUL to stop at.
  yvtest::write_file("texto.txt", text + std::string("\0rest", 5));
  Buffer b = make("pre:");
  EXPECT_EQ(DYNSTR_le_arquivo(b.get(), "texto.txt"), DYNSTR_OK);
  EXPECT_EQ(contents(b.get()), "pre:" + text);
  std::string big;
  // Cycling digits reveal a block that is lost, repeated or out of order, which a text of one
  // repeated letter would show only through its length.
  for (int i = 0; i < 1000; ++i) big += static_cast<char>('0' + i % 10);
  yvtest::write_file("grande.txt", big);
  DYNSTR* c = nullptr;
  EXPECT_EQ(DYNSTR_cria_lendo_arquivo(&c, "grande.txt"), DYNSTR_OK);
  EXPECT_EQ(contents(c), big);
  DYNSTR_destroi(c);

  EXPECT_EQ(DYNSTR_le_arquivo(b.get(), "NAOEXISTE.TXT"), DYNSTR_ERRO_ABRE);
  // On Linux a directory can be opened for reading but not read, which separates the read error
  // from the open error.
  EXPECT_EQ(DYNSTR_le_arquivo(b.get(), "."), DYNSTR_ERRO_LEITURA);  // a directory
  EXPECT_EQ(DYNSTR_le_arquivo(b.get(), nullptr), DYNSTR_ERRO_TEXTO_NULO);
  EXPECT_EQ(DYNSTR_le_arquivo(nullptr, "texto.txt"), DYNSTR_ERRO_NULO);
  // None of the failed calls above may have added a byte.
  EXPECT_EQ(contents(b.get()), "pre:" + text);
}

TEST(Dynstr, WriteFileFromTheReadPosition) {
  Buffer b = make("0123456789");
  DYNSTR_getc(b.get());
  DYNSTR_getc(b.get());
  DYNSTR_getc(b.get());
  // The mask is fixed so that the result is known: 0777 without 022 is 0755. It belongs to the
  // whole process, so the old one is put back right after the write.
  mode_t old = ::umask(022);
  EXPECT_EQ(DYNSTR_escreve_arquivo(b.get(), "saida.txt"), DYNSTR_OK);
  ::umask(old);
  EXPECT_EQ(yvtest::read_file("saida.txt"), "3456789");
  struct stat st;
  ASSERT_EQ(::stat("saida.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Truncates what was there; a buffer without text writes an empty file.
  Buffer e = make();
  EXPECT_EQ(DYNSTR_escreve_arquivo(e.get(), "saida.txt"), DYNSTR_OK);
  EXPECT_EQ(yvtest::read_file("saida.txt"), "");

  EXPECT_EQ(DYNSTR_escreve_arquivo(b.get(), "nao/existe.txt"), DYNSTR_ERRO_ABRE);
  EXPECT_EQ(DYNSTR_escreve_arquivo(b.get(), "/dev/full"), DYNSTR_ERRO_ESCRITA);
  EXPECT_EQ(DYNSTR_escreve_arquivo(b.get(), nullptr), DYNSTR_ERRO_TEXTO_NULO);
  EXPECT_EQ(DYNSTR_escreve_arquivo(nullptr, "x.txt"), DYNSTR_ERRO_NULO);
}

TEST(Dynstr, CollapseRuns) {
  Buffer b = make("a  b   c");
  // One blank goes from the run of two and two from the run of three, so 8 bytes become 5.
  EXPECT_EQ(DYNSTR_tirou_caracteres_consecutivos(b.get(), ' '), 3u);
  EXPECT_STREQ(DYNSTR_str(b.get()), "a b c");
  EXPECT_EQ(DYNSTR_tam(b.get()), 5u);
  // Only from the read position; the bytes after an inner NUL follow along.
  Buffer c = make();
  DYNSTR_put_bloco(c.get(), "xx--y--\0zz", 10);
  DYNSTR_getc(c.get());
  // Each pair of dashes loses one, taking 10 bytes to 8. The NUL and the zz behind it must shift
  // left too, or the new length would cover the wrong bytes.
  EXPECT_EQ(DYNSTR_tirou_caracteres_consecutivos(c.get(), '-'), 2u);
  EXPECT_EQ(contents(c.get()), std::string("xx-y-\0zz", 8));
}

TEST(Dynstr, TrimEnds) {
  Buffer b = make("ab  \r\n ");
  // Only the last blank goes, since the line feed before it stops this variant. The next call then
  // takes the line feed, the carriage return and two blanks, leaving 2 of 7 bytes.
  EXPECT_EQ(DYNSTR_tirou_brancos_do_final(b.get()), 1u);
  EXPECT_EQ(DYNSTR_tirou_brancos_e_lf_do_final(b.get()), 4u);
  EXPECT_STREQ(DYNSTR_str(b.get()), "ab");
  EXPECT_EQ(DYNSTR_tam(b.get()), 2u);
  // Never below the read position.
  Buffer c = make("x   ");
  DYNSTR_getc(c.get());
  // The x has been read, so all the unread text is blanks. Trimming stops at offset 1, where
  // length and read position meet.
  EXPECT_EQ(DYNSTR_tirou_brancos_do_final(c.get()), 3u);
  EXPECT_EQ(contents(c.get()), "x");

  struct Case { const char* text; const char* left; size_t removed; };
  // "000" loses only two zeros because one is kept when nothing else remains, while "00120" loses
  // its whole leading run and keeps the final zero.
  const Case cases[] = {{"000", "0", 2}, {"00120", "120", 2}, {"120", "120", 0}, {"", "", 0}, {"0", "0", 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Buffer z = make(k.text);
    EXPECT_EQ(DYNSTR_tirou_caracteres_do_inicio(z.get(), '0'), k.removed);
    EXPECT_STREQ(DYNSTR_str(z.get()), k.left);
    EXPECT_EQ(DYNSTR_tam(z.get()), std::string(k.left).size());
  }
}

TEST(Dynstr, ReplaceFirstOccurrence) {
  Buffer b = make("a;bc");
  DYNSTR_getc(b.get());
  DYNSTR_getc(b.get());
  EXPECT_EQ(DYNSTR_trocou_primeira_ocorrencia(b.get(), ';', ','), 0);  // behind the read position
  EXPECT_STREQ(contents(b.get()).c_str(), "a;bc");
  Buffer c = make("a;b;c");
  EXPECT_EQ(DYNSTR_trocou_primeira_ocorrencia(c.get(), ';', ','), 1);
  EXPECT_STREQ(DYNSTR_str(c.get()), "a,b;c");
  // The remaining semicolon is at offset 3, so writing a NUL there cuts the length from 5 to 3 and
  // drops the c.
  EXPECT_EQ(DYNSTR_trocou_primeira_ocorrencia(c.get(), ';', '\0'), 1);
  EXPECT_EQ(DYNSTR_tam(c.get()), 3u);
  EXPECT_EQ(contents(c.get()), "a,b");
  EXPECT_EQ(DYNSTR_trocou_primeira_ocorrencia(c.get(), 'q', 'x'), 0);
}

TEST(Dynstr, WordWrap) {
  struct Case { const char* text; int width; const char* wrapped; };
  // In the first row "abc de" would take 6 columns, so the blank at offset 3 becomes the line feed
  // and "de fg" fits in 5. In the third row counting restarts after the existing line feed, and
  // the break falls before ef even though "cd ef" is exactly 5 wide.
  const Case cases[] = {
      {"abc de fg", 5, "abc\nde fg"},
      {"abcdefgh ij kl", 3, "abcdefgh\nij\nkl"},     // a long word stays whole
      {"ab\ncd ef gh", 5, "ab\ncd\nef gh"},          // a line feed starts a line
      {" abcdef", 3, " abcdef"},                     // a blank at the line start is not taken
      {"a b", 0, "a\nb"},
      {"a b", -4, "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer b = make(c.text);
    DYNSTR_ajusta_quebras_de_linha(b.get(), c.width);
    EXPECT_STREQ(DYNSTR_str(b.get()), c.wrapped);
    // Compared with the size of the original text, since each break replaces a blank and inserts
    // nothing.
    EXPECT_EQ(DYNSTR_tam(b.get()), std::string(c.text).size());
  }
}

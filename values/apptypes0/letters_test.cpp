// Letter codes, GUIDs (generator, kernel GUIDs and their fallback) and URL
// percent-encoding.
#include "letters.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Checks the letter codes, the GUID functions and percent-encoding against fixed cases, round
// trips and null pointers. GUID bytes are turned into upper-case hex by hexs, so a whole buffer
// compares as one string and a failure prints readably. The tests share no state and may run in
// any order. One of them forks a child that hides the kernel's GUID file and sends its results
// back through a pipe.
std::string hexs(const unsigned char* b, int n) {
  std::string s;
  char t[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02X", b[i]);
    s += t;
  }
  return s;
}

}  // namespace

TEST(Letters, CodesBothWays) {
  struct Case { int (*f)(int); int in, out; };
  // The inputs sit at the edges of each range: the first and last valid codes, the values just
  // outside them, and a byte above 127.
  const Case cases[] = {
      {LETRABIN_para_binario, 'A', 0},   {LETRABIN_para_binario, 'z', 25}, {LETRABIN_para_binario, '9', 0},
      {LETRABIN_para_letra, 25, 'Z'},    {LETRABIN_para_letra, 26, 'A'},   {LETRABIN_para_letra, -1, 'A'},
      {LETR0BIN_para_binario, 'a', 1},   {LETR0BIN_para_binario, '@', 0},  {LETR0BIN_para_letra, 0, ' '},
      {LETR0BIN_para_letra, 26, 'Z'},    {LETR0BIN_para_letra, 27, ' '},   {LETRNBIN_para_binario, '9', 35},
      {LETRNBIN_para_binario, '0', 26},  {LETRNBIN_para_binario, 'q', 16}, {LETRNBIN_para_binario, '-', 0},
      {LETRNBIN_para_letra, 35, '9'},    {LETRNBIN_para_letra, 36, 'A'},   {LETR0NBIN_para_binario, '9', 36},
      {LETR0NBIN_para_binario, 'Z', 26}, {LETR0NBIN_para_binario, 0xC9, 0}, {LETR0NBIN_para_letra, 27, '0'},
      {LETR0NBIN_para_letra, 0, ' '},    {LETR0NBIN_para_letra, 37, ' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.f(c.in), c.out);
  }
  for (int c = 0; c < 256; ++c) {
    // Lower-case input comes back as upper case, so the expected character is folded first.
    int up = (c >= 'a' && c <= 'z') ? c - 32 : c;
    if ((up >= 'A' && up <= 'Z') || (c >= '0' && c <= '9')) {
      EXPECT_EQ(LETR0NBIN_para_letra(LETR0NBIN_para_binario(c)), up);
      EXPECT_EQ(LETRNBIN_para_letra(LETRNBIN_para_binario(c)), up);
    }
  }
}

TEST(Guid, GeneratorLayout) {
  const unsigned char node[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  YGUID_gerador g;
  // The clock is read on both sides of the call, so the check holds even if the second changes in
  // between.
  uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  YGUID_prepara(&g, node, 6);
  uint32_t after = static_cast<uint32_t>(std::time(nullptr));
  // The unary plus makes a copy. The record is packed, and the test macros take references, which
  // cannot bind to a packed field.
  EXPECT_GE(+g.inicio, before);
  EXPECT_LE(+g.inicio, after);
  EXPECT_EQ(+g.contador, 0u);
  char want[40];
  std::snprintf(want, sizeof want, "00000000-%04x-40%02x-80%02x-554433221100", g.inicio & 0xFFFF,
                g.inicio >> 16 & 0xFF, g.inicio >> 24);
  EXPECT_STREQ(YGUID_atual(&g), want);

  // The low two bytes, 1234, form the second group; 5e and 5f land after the fixed 40 and 80.
  g.inicio = 1600000564;  // 5F5E1234
  EXPECT_STREQ(YGUID_proximo(&g), "00000001-1234-405e-805f-554433221100");
  EXPECT_STREQ(YGUID_atual(&g), "00000001-1234-405e-805f-554433221100");
  EXPECT_EQ(std::strlen(g.texto), 36u);

  // The counter wraps: the record starts again with a fresh time.
  g.contador = 0xFFFFFFFF;
  // An old time is planted so that the check against before passes only if the wrap reads the
  // clock again.
  g.inicio = 5;
  YGUID_proximo(&g);
  EXPECT_EQ(+g.contador, 0u);
  EXPECT_GE(+g.inicio, before);
  EXPECT_EQ(std::string(g.texto).substr(0, 9), "00000000-");
  // The node must survive although YGUID_prepara receives a pointer into the very record it
  // clears.
  EXPECT_EQ(std::string(g.texto).substr(24), "554433221100");

  // Only 00 11 22 are taken; printed backwards after three zero bytes they read 000000221100.
  YGUID_prepara(&g, node, 3);
  EXPECT_EQ(std::string(g.texto).substr(24), "000000221100");
  YGUID_prepara(&g, nullptr, 6);
  EXPECT_EQ(std::string(g.texto).substr(24), "000000000000");
}

TEST(Guid, TextAndBytes) {
  unsigned char b[16];
  YGUID_parse(b, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(hexs(b, 16), "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  char s[40];
  YGUID_string(s, b, 1);
  EXPECT_STREQ(s, "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  // 5 is YGUID_HIFENS plus YGUID_CHAVES, and 7 adds upper case. The longest form needs 39 bytes
  // with its NUL.
  YGUID_string(s, b, 5);
  EXPECT_STREQ(s, "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
  YGUID_string(s, b, 0);
  EXPECT_STREQ(s, "0a1b2c3d4e5f60718293a4b5c6d7e8f9");
  YGUID_string(s, b, 7);
  EXPECT_STREQ(s, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  YGUID_parse(b, "12");
  EXPECT_EQ(hexs(b, 16), "12000000000000000000000000000000");
  // The digits found are 1, 2 and 3, which fill byte 0 with 12 and the high half of byte 1 with 3.
  YGUID_parse(b, "x1 y2 zz 3");
  EXPECT_EQ(hexs(b, 3), "123000");
  // Digits after the 32nd are not taken.
  YGUID_parse(b, "ffffffffffffffffffffffffffffffff11");
  EXPECT_EQ(hexs(b, 16), std::string(32, 'F'));
}

TEST(Guid, KernelGuids) {
  unsigned char a[16], b[16];
  YGUID_gera(a);
  YGUID_gera(b);
  EXPECT_NE(hexs(a, 16), hexs(b, 16));
  EXPECT_EQ(a[6] >> 4, 4);
  // The RFC 4122 variant is the top two bits being 10, hence 2 after the shift.
  EXPECT_EQ(a[8] >> 6, 2);
}

// Without the kernel file (hidden here by an empty file system mounted over
// its directory in a private mount namespace of a child) the GUIDs are still
// random version-4 GUIDs, not a fixed value.
TEST(Guid, FallbackWithoutKernelFile) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // A mount namespace of its own needs privilege; the second attempt gets it through a new user
    // namespace. Exit code 77 means the setup is not possible here, 78 that the file is still
    // visible, and 79 that the write fell short. The child leaves through _exit so that it does
    // not run the parent's exit handlers or flush its copied output buffers.
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    // Private propagation keeps the mount below from reaching the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    if (mount("none", "/proc/sys/kernel/random", "tmpfs", 0, nullptr) != 0) _exit(77);
    if (access("/proc/sys/kernel/random/uuid", F_OK) == 0) _exit(78);
    unsigned char g[32];
    YGUID_gera(g);
    YGUID_gera(g + 16);
    _exit(write(fds[1], g, sizeof g) == static_cast<ssize_t>(sizeof g) ? 0 : 79);
  }
  // With the parent's write end closed, read returns 0 instead of blocking when the child exits
  // without writing.
  close(fds[1]);
  unsigned char g[32] = {};
  ssize_t got = read(fds[0], g, sizeof g);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // This comes before the check on got, since a child that gave up has sent nothing.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(got, 32);
  EXPECT_NE(hexs(g, 16), std::string(32, '0'));
  EXPECT_NE(hexs(g, 16), hexs(g + 16, 16));
  for (const unsigned char* x : {g, g + 16}) {
    EXPECT_EQ(x[6] >> 4, 4);
    EXPECT_EQ(x[8] >> 6, 2);
  }
}

TEST(Urlencod, EncodesAndDecodes) {
  char out[64];
  EXPECT_STREQ(URLENCOD_codifica(out, "a b&c~d"), "a%20b%26c~d");
  EXPECT_STREQ(URLENCOD_codifica(out, "\xE9"), "%E9");
  EXPECT_STREQ(URLENCOD_codifica(out, "A-Z_0.9"), "A-Z_0.9");
  EXPECT_STREQ(URLENCOD_codifica(out, ""), "");
  struct Case { const char* in; const char* out; };
  // In "%%41" the first "%" has no hex digit after it and is dropped alone, then "%41" gives "A".
  // In "%4z" the "%4" goes and "z" stays.
  const Case cases[] = {{"a%20b%2fc", "a b/c"}, {"100%", "100"}, {"%zz", "zz"}, {"%4z", "z"},
                        {"a+b", "a+b"},        {"%E9%e9", "\xE9\xE9"}, {"%", ""}, {"%4", ""}, {"%%41", "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_STREQ(URLENCOD_decodifica(out, c.in), c.out);
  }
  // In place: the output never runs ahead of the input.
  char inplace[] = "x%41%42y";
  EXPECT_STREQ(URLENCOD_decodifica(inplace, inplace), "xABy");
}

// Every byte value survives encoding and decoding, and the encoded text uses
// only the unreserved characters and "%".
TEST(Urlencod, RoundTripOfEveryByte) {
  char src[256], enc[3 * 256 + 1], dec[256];
  for (int i = 1; i < 256; ++i) src[i - 1] = static_cast<char>(i);
  src[255] = '\0';
  URLENCOD_codifica(enc, src);
  // 66 bytes stay as they are (52 letters, 10 digits, 4 marks) and the other 189 take three
  // characters each, 633 in all.
  EXPECT_EQ(std::strlen(enc), 66u + 3 * (255 - 66));
  EXPECT_EQ(std::string(enc).find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
            std::string::npos);
  URLENCOD_decodifica(dec, enc);
  EXPECT_STREQ(dec, src);
}

TEST(Guid, NullPointersDoNothing) {
  EXPECT_STREQ(YGUID_proximo(nullptr), "");
  EXPECT_STREQ(YGUID_atual(nullptr), "");
  YGUID_prepara(nullptr, "\1", 1);
  YGUID_gera(nullptr);
  YGUID_parse(nullptr, "0a1b");
  YGUID_string(nullptr, nullptr, 5);
  char s[40];
  YGUID_string(s, nullptr, 0);
  // A null source is written as 16 zero bytes, while a null destination returns at once.
  EXPECT_STREQ(s, "00000000000000000000000000000000");
  EXPECT_EQ(URLENCOD_codifica(nullptr, "a b"), nullptr);
  EXPECT_EQ(URLENCOD_decodifica(nullptr, "a%20b"), nullptr);
}

// The secrets a log must not show: whole, and cut between the pieces of a
// stream at any place; caller text made printable.
#include "yv_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A body holding the secret, logged as two pieces cut at every position and
// as three pieces with the middle one inside the secret: no byte of the
// secret reaches the log, and the text away from it is kept.
TEST(MaskSecrets, ASecretCutBetweenPiecesShowsInNone) {
  const std::vector<std::string> secrets = {"Sess&amp;ao&lt;7&gt;QZ", "Sess&ao<7>QZ"};
  const std::string body = "<ns:Grava><sessao>Sess&amp;ao&lt;7&gt;QZ</sessao></ns:Grava>";
  const std::string& secret = secrets[0];
  const size_t at = body.find(secret);
  auto logged = [&](std::vector<std::string> pieces) {
    std::string log;
    for (std::string& p : pieces) {
      yv::mask_secrets(p, secrets, true);
      log += p;
    }
    return log;
  };
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string log = logged({body.substr(0, cut), body.substr(cut)});
    ASSERT_EQ(log.size(), body.size());
    EXPECT_EQ(log.substr(at, secret.size()), std::string(secret.size(), '*'));
    // What is not the secret stands, but for bytes beside the cut that look
    // like part of a secret ("<" alone is inside one of them).
    for (size_t p = 0; p < body.size(); ++p) {
      if (p >= at && p < at + secret.size()) continue;
      const size_t d = p < cut ? cut - p : p - cut + 1;
      EXPECT_TRUE(log[p] == body[p] || d < secret.size()) << "byte " << p;
    }
  }
  for (size_t a = at + 1; a < at + secret.size(); ++a)
    for (size_t b = a + 1; b < at + secret.size(); ++b) {
      SCOPED_TRACE(testing::Message() << a << " " << b);
      const std::string log = logged({body.substr(0, a), body.substr(a, b - a), body.substr(b)});
      EXPECT_EQ(log.substr(at, secret.size()), std::string(secret.size(), '*'));
    }
}

// Whole texts: each occurrence masked, the edges left alone.
TEST(MaskSecrets, WholeTextMasksEachOccurrence) {
  std::string s = "QZ a QZ b QZ";
  yv::mask_secrets(s, {"QZ"}, false);
  EXPECT_EQ(s, "** a ** b **");
  std::string edge = "ZQ ZQ";
  yv::mask_secrets(edge, {"QZ"}, false);
  EXPECT_EQ(edge, "ZQ ZQ");
  yv::mask_secrets(edge, {"QZ"}, true);  // as a piece: "Z" may end it, "Q" begin it
  EXPECT_EQ(edge, "*Q Z*");
}

// Control bytes and the reserved bytes become blanks; everything else stands.
TEST(Printable, ControlAndReservedBytesAreBlanks) {
  struct Case {
    char in;
    const char* reserved;
    char out;
  };
  const Case cases[] = {{'\x1B', "", ' '}, {'\n', "", ' '}, {'\x7F', "", ' '}, {'\x01', "", ' '},
                        {'}', "}", ' '},   {'}', "", '}'},   {'a', "}", 'a'},   {'\xE7', "", '\xE7'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
    EXPECT_EQ(yv::printable(c.in, c.reserved), c.out);
  }
}

}  // namespace

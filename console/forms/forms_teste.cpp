// The scripted key source, the beep counter and the recording output routine
// of the field-entry tests.
#include "forms_teste.hpp"

namespace formstest {

std::deque<unsigned char> keys;
int beeps = 0;
std::string line;
std::vector<std::string> frames;
const unsigned char kEnterOnly[2] = {kEnter, 0xFF};

// Grows the line with blanks up to the column. The line is not cleared between redraws, so windows
// sharing columns overwrite each other as on a real display.
void record(int coluna, int carac) {
  if (coluna < 0) {
    frames.push_back(line);
    return;
  }
  if (line.size() <= static_cast<std::size_t>(coluna)) line.resize(static_cast<std::size_t>(coluna) + 1, ' ');
  line[static_cast<std::size_t>(coluna)] = static_cast<char>(carac);
}

void start() {
  keys.clear();
  beeps = 0;
  line.assign(16, ' ');
  frames.clear();
  Yformdef(&YYdefform);
  inicia_FORMS();
  // Must follow inicia_FORMS, which sets an output kind that draws nothing.
  for (int w = 0; w < 4; ++w) _YYsaida(w, 8, record);
}

std::string shown(int first, int width) {
  return line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(width));
}

void type(const std::string& s) {
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      keys.push_back(kDigit[c - '0']);
    } else if (c == '.') {
      keys.push_back(kPoint);
    } else if (c == '-') {
      keys.push_back(kSign);
    } else if (c == '\n') {
      keys.push_back(kEnter);
    } else {
      // Other characters go in as their own codes, for tests whose letter table maps each
      // character to itself.
      keys.push_back(static_cast<unsigned char>(c));
    }
  }
}

}  // namespace formstest

extern "C" {
__attribute__((visibility("default"))) int letec(unsigned char* tecla) {
  if (tecla == nullptr) return 0;
  // An empty script answers with a key rather than 0, because the readers poll again on 0 and the
  // test would never end.
  if (formstest::keys.empty()) {
    *tecla = 0xFF;
    return 1;
  }
  *tecla = formstest::keys.front();
  formstest::keys.pop_front();
  return 1;
}

__attribute__((visibility("default"))) int bip(void) {
  ++formstest::beeps;
  return 0;
}
}

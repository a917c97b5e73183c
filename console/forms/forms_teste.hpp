// The POS device hub's letec and bip as the field-entry tests script them,
// and an output routine that records what each window draws.
#ifndef YV_FORMS_TESTE_HPP
#define YV_FORMS_TESTE_HPP

#include <deque>
#include <string>
#include <vector>

#include "forms.h"

namespace formstest {

// Keys that letec hands out, in order; once they run out it answers 0xFF,
// which ends any entry.
extern std::deque<unsigned char> keys;
extern int beeps;
// The display line as drawn so far, and each full redraw (taken at the
// (-1, 0) call).
extern std::string line;
extern std::vector<std::string> frames;

void record(int coluna, int carac);
// Clears keys, beeps and the line; the start-up layout with every window
// drawn through record().
void start();
// What window columns [first, first + width) showed at the last redraw.
std::string shown(int first, int width);

// Keypad codes of the start-up layout.
constexpr unsigned char kDigit[10] = {0x1C, 0x1B, 0x25, 0x2F, 0x1A, 0x24, 0x2E, 0x19, 0x23, 0x2D};
constexpr unsigned char kClear = 0x02, kDoubleZero = 0x26, kPoint = 0x30, kSign = 0x14;
constexpr unsigned char kEnter = 0x0D;
extern const unsigned char kEnterOnly[2];

// Types a text: digits through their keypad codes, '.', '-' and Enter ('\n').
void type(const std::string& s);

}  // namespace formstest

#endif

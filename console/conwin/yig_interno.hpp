// What the console windows and the screen saver share: the reading of their line files and the key match.
#ifndef YV_YIG_INTERNO_HPP
#define YV_YIG_INTERNO_HPP

#include <functional>

namespace yig {

// Hands each line of the file to f, as the window files are read: lines end
// at a line feed, and the end of the file, a byte 26 or a line longer than
// 2047 characters end the reading (a last line without line feed is not
// taken); leading blanks and control characters 9-13 are skipped. False
// when the line buffer could not be had; a missing file reads no line.
bool le_linhas(const char* caminho, const std::function<void(const char* linha)>& f);

}  // namespace yig

#endif

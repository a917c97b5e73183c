// How the makers' fiscal libraries stood in for here write a memory they
// download: the output file truncated and written where it stands, through
// write(2) block by block as the printer hands the memory over. Shared by
// the stand-ins of the second-generation drivers' libraries.
#ifndef YV_STANDIN_ARQUIVO_EM_BLOCOS_HPP
#define YV_STANDIN_ARQUIVO_EM_BLOCOS_HPP

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "yv_file.hpp"

namespace standin {

// The text as the file's contents in blocks of 256 bytes: false when the
// file cannot be opened, or a block or the close fails (the file then as
// far as it got, as the maker's library leaves it).
inline bool grava_em_blocos(const std::string& arquivo, const std::string& t) {
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  for (std::size_t i = 0; ok && i < t.size(); i += 256)
    ok = yv::write_all(fd, t.data() + i, std::min<std::size_t>(256, t.size() - i));
  return fd >= 0 && ::close(fd) == 0 && ok;
}

}  // namespace standin

#endif

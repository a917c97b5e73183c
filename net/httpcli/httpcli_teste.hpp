// Test helpers of the URL client: a handle that frees itself, a reply buffer, and the text of the "LGYURL" channel.
#ifndef YV_HTTPCLI_TESTE_HPP
#define YV_HTTPCLI_TESTE_HPP

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dynstr.h"
#include "httpcli.h"
#include "yvtest.hpp"

namespace httpcli_teste {

// A handle made without the process-wide settings.
struct Handle {
  YURL_CTX* h = nullptr;
  explicit Handle(int flags = YURL_CRIA_SEM_GLOBAIS) { EXPECT_EQ(YURL_cria(&h, flags), YURL_OK); }
  ~Handle() { YURL_destroi(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator YURL_CTX*() const { return h; }
};

struct Buffer {
  DYNSTR* b = nullptr;
  Buffer() { EXPECT_EQ(DYNSTR_cria(&b), 0u); }
  ~Buffer() { DYNSTR_destroi(b); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  operator DYNSTR*() const { return b; }
  std::string str() const { return DYNSTR_str(b); }
};

// Every file of the channel, which writes under the working directory when
// "GENLOGER.CFG" names no base.
inline std::string log_yurl() {
  std::string s;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("LGYURL", ec)) s += yvtest::read_file(e.path().string());
  return s;
}

}  // namespace httpcli_teste

#endif

// A table-file context for the tests: zeroed, prefix "TBA" and suffix
// ".1VN" unless told otherwise, collecting every notice it receives, and
// closed when it goes out of scope.
#ifndef YV_RECTABLE_FIXTURE_HPP
#define YV_RECTABLE_FIXTURE_HPP

#include <cstring>
#include <string>
#include <vector>

#include "rectable.h"

namespace yvtest {

struct TableContext {
  RECTABLE_contexto ctx;
  std::vector<std::string> notices;

  explicit TableContext(uint8_t flags = 0, const char* prefix = "TBA", const char* suffix = ".1VN") {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.flags = flags;
    std::strncpy(ctx.prefixo, prefix, sizeof ctx.prefixo - 1);
    std::strncpy(ctx.sufixo, suffix, sizeof ctx.sufixo - 1);
    // The owner's eight bytes carry the way back to this object.
    TableContext* self = this;
    std::memcpy(ctx.reservado, &self, sizeof self);
    ctx.notifica = [](RECTABLE_contexto* c, int, const char* text) {
      TableContext* owner = nullptr;
      std::memcpy(&owner, c->reservado, sizeof owner);
      owner->notices.emplace_back(text);
    };
  }
  ~TableContext() { RECTABLE_c_encerra(&ctx); }
  TableContext(const TableContext&) = delete;
  TableContext& operator=(const TableContext&) = delete;

  RECTABLE_contexto* operator->() { return &ctx; }
  RECTABLE_contexto* get() { return &ctx; }

  // Notices that contain the text.
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& s : notices) n += s.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

}  // namespace yvtest

#endif

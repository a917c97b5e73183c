// Table files: the exports, the default context, "RECTABLE.CFG", the choice
// between direct and grouped mode, file names and notices.
#include "rectable.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "argopt.h"
#include "rectable_impl.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

// The four exported settings only seed the default context, which copies them at its first use.
// The directory is copied as a pointer, so the text it points to must stay valid as long as that
// context is in use. Contexts passed in by the caller take nothing from here.
uint8_t RECTABLE_flags = 0;
char* RECTABLE_diretorio = nullptr;
// Three characters and a terminator here, four and a terminator in the suffix. The readers stop at
// 3 and 4, so an array filled to its last byte is still read within its bounds.
char RECTABLE_prefixo[4] = "TBA";
char RECTABLE_sufixo[5] = ".1VN";

namespace yv::rectable {

// Formats into 256 bytes on the stack first, and only a longer text takes a second pass into a
// string of the exact size. A text of 255 bytes still fits, because the terminator needs the last
// one. A formatting error gives an empty string.
std::string format(const char* fmt, ...) {
  char small[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  // One byte more than the text for vsnprintf's terminator, dropped again by the resize: 300
  // characters take 301 bytes. The argument list is started anew because the first pass used it
  // up.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(out.data(), out.size(), fmt, ap);
  va_end(ap);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Cut at the first line break and at 49 bytes, so that the system's message cannot split or swell
// a notice.
std::string errno_text(int err) {
  std::string text = std::strerror(err);
  std::size_t cut = text.find_first_of("\r\n");
  if (cut != std::string::npos) text.resize(cut);
  if (text.size() > 49) text.resize(49);
  return format("errno=%d[%s]", err, text.c_str());
}

// The context's own callback wins, and a null context or callback falls back to the exported
// function. The text is often a temporary of the caller, so a receiver that keeps it must copy it.
void notify(Ctx* c, int table, const std::string& text) {
  RECTABLE_pf_notifica cb = c != nullptr ? c->notifica : nullptr;
  if (cb != nullptr)
    cb(c, table, text.c_str());
  else
    RECTABLE_notifica(table, text.c_str());  // through the dynamic symbol: the program may own it
}

std::string prefix_of(const Ctx* c) { return std::string(c->prefixo, yv::bounded_len(c->prefixo, 3)); }
std::string suffix_of(const Ctx* c) { return std::string(c->sufixo, yv::bounded_len(c->sufixo, 4)); }

// Only reports: the caller still chooses the result to return. The context must not be null here,
// though notify accepts one, because the prefix and suffix are read from it.
void fail(Ctx* c, const char* label, int table, unsigned index, const std::string& detail) {
  notify(c, table,
         format("%s(%d,%u,\"%s\",\"%s\"):falha %s", label, table, index, prefix_of(c).c_str(),
                suffix_of(c).c_str(), detail.c_str()));
}

// The detail level decides what is told: below 10 nothing, from 10 to 50 only results other than
// 0, from 51 on every result. An odd level adds the count of open direct files, so 11 reports
// failures with the count and 60 reports successes without it.
void result_line(Ctx* c, const char* label, int table, int result) {
  if (c->detalhe < 10 || (result == 0 && c->detalhe <= 50)) return;
  std::string text = format("%s(\"%s\",%d,\"%s\")=%d", label, prefix_of(c).c_str(), table, suffix_of(c).c_str(), result);
  if (c->detalhe & 1) text += format("[%d abertos]", open_direct_files(c));
  notify(c, table, text);
}

// Joins directory, prefix, three-digit table, optional size tag and suffix. No separator is put
// after the directory, so it must bring its own. With prefix TBA and suffix .1VN, table 7 is
// TBA007.1VN, and with a two-digit tag for 100-byte records (2*36+28) it is TBA0072S.1VN.
std::string file_name(const Ctx* c, int table, int size) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string tag;
  // Without the flag the size is not in the name, so one table number means one file whatever
  // record size is asked for.
  if ((c->flags & RECTABLE_FLAG_TAM_NO_NOME) && size > 0) {
    // A size past the tag's digits would share the name of a smaller one:
    // no file has that name, and nothing is opened or removed.
    if (size >= ((c->flags & RECTABLE_FLAG_TAG_3) ? 36 * 36 * 36 : 36 * 36)) return {};
    // The tag is the size in base 36, highest digit first. Size 5000 is 3*1296 + 30*36 + 32,
    // giving 3UW.
    if (c->flags & RECTABLE_FLAG_TAG_3) tag += digits[(size / 1296) % 36];
    tag += digits[(size / 36) % 36];
    tag += digits[size % 36];
  }
  return format("%s%s%03d%s%s", c->diretorio != nullptr ? c->diretorio : "", prefix_of(c).c_str(), table % 1000,
                tag.c_str(), suffix_of(c).c_str());
}

namespace {

// The default context, built at its first use from the exported settings and
// closed when the process ends.
struct DefaultContext {
  RECTABLE_contexto ctx{};
  bool made = false;
  // A process that never used the default context has nothing to close here.
  ~DefaultContext() {
    if (made) RECTABLE_c_encerra(&ctx);
  }
};
DefaultContext g_default;

// Every call without a context gets this same object, so a change made through the pointer from
// RECTABLE_pega_contexto also holds for those calls.
Ctx* default_context() {
  if (!g_default.made) {
    g_default.ctx.flags = RECTABLE_flags;
    g_default.ctx.diretorio = RECTABLE_diretorio;
    yv::copy_text(g_default.ctx.prefixo, sizeof g_default.ctx.prefixo,
                  std::string_view(RECTABLE_prefixo, yv::bounded_len(RECTABLE_prefixo, 3)));
    yv::copy_text(g_default.ctx.sufixo, sizeof g_default.ctx.sufixo,
                  std::string_view(RECTABLE_sufixo, yv::bounded_len(RECTABLE_sufixo, 4)));
    g_default.made = true;
  }
  return &g_default.ctx;
}

// The flags and the detail level are bytes: a number past 255 leaves them
// as they were, where its low byte would set other flags.
void apply_option(char* token, void* context, int) {
  Ctx* c = static_cast<Ctx*>(context);
  uint8_t b = 0;
  int32_t n = 0;
  // The name is matched before the value is parsed, so a known option with a bad value ends in its
  // own branch and changes nothing.
  if (ARGOPT_compara(token, "FLAGS=", 1) != nullptr) {
    // Replaces all the flags, including those the caller put in the context. The next two forms
    // touch only the bits given: 0x06 with 0x01 set becomes 0x07, and with 0x02 reset becomes
    // 0x04.
    if (ARGOPT_pegou_binario(&b, 1, token, "FLAGS=", 1)) c->flags = b;
  } else if (ARGOPT_compara(token, "FLAGS_SETA=", 1) != nullptr) {
    if (ARGOPT_pegou_binario(&b, 1, token, "FLAGS_SETA=", 1)) c->flags = static_cast<uint8_t>(c->flags | b);
  } else if (ARGOPT_compara(token, "FLAGS_RESETA=", 1) != nullptr) {
    if (ARGOPT_pegou_binario(&b, 1, token, "FLAGS_RESETA=", 1)) c->flags = static_cast<uint8_t>(c->flags & ~b);
  } else if (ARGOPT_compara(token, "VERIFICANDO", 1) != nullptr) {
    // This word and DIRETO_NAO can only switch their flag on; FLAGS_RESETA= or FLAGS= takes it
    // off.
    c->flags |= RECTABLE_FLAG_VERIFICA;
  } else if (ARGOPT_compara(token, "DIRETO_NAO", 1) != nullptr) {
    c->flags |= RECTABLE_FLAG_SEM_DIRETO;
  } else if (ARGOPT_compara(token, "DETALHE=", 1) != nullptr) {
    if (ARGOPT_pegou_binario(&b, 1, token, "DETALHE=", 1)) c->detalhe = b;
  } else if (ARGOPT_pegou_int(&n, token, "KB_LIMITE=", 1)) {
    set_limit(c, n);
  }
}

// Runs once per context and must come before direct_for and file_name, since the options change
// the flags and the limit that later steps go by.
void apply_settings(Ctx* c) {
  if (c->cfg_lido) return;
  // Marked before the file is read, so a read that fails is not repeated at every later call.
  c->cfg_lido = 1;
  ARGOPT_le_arquivo(1, "RECTABLE.CFG", nullptr, apply_option, c, 0);
}

// direct_read and direct_write are given no size, so this comparison is what keeps the caller's
// buffer and the table's records the same length. On true the caller answers RECTABLE_ERRO without
// touching the file.
bool bad_size_for_direct(Ctx* c, const DirectTable* t, int table, unsigned index, int size, const char* label) {
  if (t->tam == size) return false;
  // The table's records were fixed at its first direct use; another size
  // would read or write past the caller's buffer.
  fail(c, label, table, index, format("tamanho %d != %d", size, t->tam));
  return true;
}

// A grouped read or write that fails (an end of table is no failure) runs
// once more after every slot of the context was closed.
template <typename Op>
int retried(Ctx* c, const char* label, int table, int index, int size, Op op) {
  int r = op();
  // An end of table would be the same on a second run, so it goes back at once.
  if (r == RECTABLE_OK || r == RECTABLE_FIM) return r;
  fail(c, label, table, static_cast<unsigned>(index), format("de novo(%d)=%d", size, r));
  // Closes the slots of other tables too, which gives back their descriptors. The second run then
  // opens the file afresh, so the records are counted again and a write that was announced but not
  // finished is completed first.
  close_all_slots(c);
  r = op();
  if (r != RECTABLE_OK && r != RECTABLE_FIM)
    fail(c, label, table, static_cast<unsigned>(index), format("retentou(%d)=%d", size, r));
  return r;
}

// direct_for makes the choice of mode: a table record means direct, null means grouped. Only the
// grouped path gets the second try.
int read_record(Ctx* c, int table, int index, void* buffer, int size, int ncache) {
  apply_settings(c);
  int r;
  if (DirectTable* t = direct_for(c, table, size, ncache)) {
    r = bad_size_for_direct(c, t, table, static_cast<unsigned>(index), size, "Nc_le") ? RECTABLE_ERRO
                                                                                      : direct_read(c, t, index, buffer);
  } else {
    r = retried(c, "RECTABLE_Nc_le", table, index, size, [&] { return grouped_read(c, table, index, buffer, size); });
  }
  result_line(c, "RECTABLE_Nc_le", table, r);
  return r;
}

int grouped_write_retried(Ctx* c, int table, int index, const void* data, int size) {
  return retried(c, "RECTABLE_c_grava", table, index, size, [&] { return grouped_write(c, table, index, data, size); });
}

// Counts whole writes, not retries. Each one may itself run twice inside retried, so a record can
// be written up to six times.
constexpr int kVerifyWrites = 3;

// With flag 0x04 every grouped write is read back and compared; a record
// that still differs after the third write is a failed write.
int grouped_write_verified(Ctx* c, int table, int index, const void* data, int size) {
  if (!(c->flags & RECTABLE_FLAG_VERIFICA)) return grouped_write_retried(c, table, index, data, size);
  // A failed allocation does not stop the write; it is looked at only after the first one
  // succeeded.
  std::unique_ptr<unsigned char, decltype(&std::free)> back(
      static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size))), &std::free);
  for (int attempt = 1; attempt <= kVerifyWrites; ++attempt) {
    int r = grouped_write_retried(c, table, index, data, size);
    if (r != RECTABLE_OK) return r;
    // The record is already in the file at this point; the error says that it could not be
    // compared.
    if (!back) return RECTABLE_ERRO_MEMORIA;
    // Reads back through the export, so the comparison takes the same path as a caller's read,
    // with its own retry.
    if (RECTABLE_c_le(c, table, index, back.get(), size) != RECTABLE_OK) {
      fail(c, "RECTABLE_c_grava", table, static_cast<unsigned>(index), "ao reler para comparar");
      // The write itself had succeeded, so a failed reread is told in a notice and does not turn
      // it into a failure.
      return RECTABLE_OK;
    }
    if (std::memcmp(back.get(), data, static_cast<std::size_t>(size)) == 0) return RECTABLE_OK;
    fail(c, "RECTABLE_c_grava", table, static_cast<unsigned>(index),
         format("na comparacao[%d/%d]", attempt, kVerifyWrites));
    // The next round then reopens the file and counts its records again instead of going on with
    // the same stream.
    close_all_slots(c);
  }
  return RECTABLE_ERRO;
}

// Read-back under flag 0x04 belongs to the grouped path; a direct write goes straight to
// direct_write, once.
int write_record(Ctx* c, int table, int index, const void* data, int size, int ncache) {
  apply_settings(c);
  if (DirectTable* t = direct_for(c, table, size, ncache)) {
    int r = bad_size_for_direct(c, t, table, static_cast<unsigned>(index), size, "Nc_grava")
                ? RECTABLE_ERRO
                : direct_write(c, t, index, data);
    result_line(c, "Nc_grava", table, r);
    return r;
  }
  int r = grouped_write_verified(c, table, index, data, size);
  result_line(c, "RECTABLE_c_grava", table, r);
  return r;
}

// Whether a table has a file of its own: its name holds the number in three
// digits, and table 1001 would be table 1's file, read, written or removed.
bool numbered(int table) { return table >= 0 && table <= 999; }

// Whether the call finds no table there; its context's "RECTABLE.CFG" is
// applied all the same, as at the first read, write, close or clear of any
// table.
bool no_table(Ctx* c, int table) {
  if (numbered(table)) return false;
  yv::guard_void([&] { apply_settings(c); });
  return true;
}

// Closes the table in the mode its choice gives; answers the file name in
// that mode (direct: from the direct record's table and size).
std::string close_table(Ctx* c, int table, int size, int ncache) {
  apply_settings(c);
  if (DirectTable* t = direct_for(c, table, size, ncache)) {
    direct_close(c, t);
    result_line(c, "TABDIRETO_fecha", table, RECTABLE_OK);
    // The caller's size may differ from the one the direct table was fixed with. With size tags, a
    // table of 64-byte records closed with size 100 would otherwise give tag 2S instead of its own
    // 1S. The record's fields must still be readable after direct_close.
    return file_name(c, static_cast<int>(t->tabela), t->tam);
  }
  // Closes only a slot that matches both table and size; the same table open with another size
  // stays open.
  grouped_close(c, table, size);
  result_line(c, "agrup_localiza_e_fecha", table, RECTABLE_OK);
  return file_name(c, table, size);
}

}  // namespace
}  // namespace yv::rectable

using namespace yv::rectable;

extern "C" {

// Changes made through these four pointers must come before the first call that uses the default
// context, which does not look at the variables again.
uint8_t* RECTABLE_aponta_flags(void) { return &RECTABLE_flags; }
char** RECTABLE_aponta_diretorio(void) { return &RECTABLE_diretorio; }
char* RECTABLE_aponta_prefixo(void) { return RECTABLE_prefixo; }
char* RECTABLE_aponta_sufixo(void) { return RECTABLE_sufixo; }

// Empty, so without a callback or a function of the program's own under this name, notices are
// dropped.
void RECTABLE_notifica(int, const char*) {}

// The pointer is to a static object that the process end closes; the caller must not free it.
int RECTABLE_pega_contexto(RECTABLE_contexto** contexto) {
  if (contexto == nullptr) return RECTABLE_ERRO;
  *contexto = default_context();
  return RECTABLE_OK;
}

int RECTABLE_Nc_le(RECTABLE_contexto* contexto, int tabela, int indice, void* buffer, int tam, int ncache) {
  // Without a buffer or a positive size there is nothing to clear; every other failure below
  // leaves the buffer zeroed.
  if (buffer == nullptr || tam <= 0) return RECTABLE_ERRO;
  // The null test must stay first because no_table uses the context, and it also applies the
  // settings when the table number is out of range.
  if (contexto == nullptr || no_table(contexto, tabela) || indice < 0) {
    std::memset(buffer, 0, static_cast<std::size_t>(tam));
    return RECTABLE_ERRO;
  }
  int r = yv::guard<int>(RECTABLE_ERRO, [&] { return read_record(contexto, tabela, indice, buffer, tam, ncache); });
  // Also covers the end of the table and a read cut short: the caller sees a whole record or only
  // zeros, never part of one.
  if (r != RECTABLE_OK) std::memset(buffer, 0, static_cast<std::size_t>(tam));
  return r;
}

int RECTABLE_c_le(RECTABLE_contexto* contexto, int tabela, int indice, void* buffer, int tam) {
  return RECTABLE_Nc_le(contexto, tabela, indice, buffer, tam, -1);
}

int RECTABLE_le(int tabela, int indice, void* buffer, int tam) {
  return RECTABLE_Nc_le(default_context(), tabela, indice, buffer, tam, -1);
}

// In grouped mode an index past the end fills the gap with zero records: writing index 5 to a file
// of 2 records first creates 2, 3 and 4.
int RECTABLE_Nc_grava(RECTABLE_contexto* contexto, int tabela, int indice, const void* dados, int tam, int ncache) {
  if (contexto == nullptr || dados == nullptr || tam <= 0 || no_table(contexto, tabela) || indice < 0) return RECTABLE_ERRO;
  return yv::guard<int>(RECTABLE_ERRO, [&] { return write_record(contexto, tabela, indice, dados, tam, ncache); });
}

int RECTABLE_c_grava(RECTABLE_contexto* contexto, int tabela, int indice, const void* dados, int tam) {
  return RECTABLE_Nc_grava(contexto, tabela, indice, dados, tam, -1);
}

int RECTABLE_grava(int tabela, int indice, const void* dados, int tam) {
  return RECTABLE_Nc_grava(default_context(), tabela, indice, dados, tam, -1);
}

// Records past the end of the source read as zeros and are written as such: copying 5 from a table
// of 3 makes records 3 and 4 zero. The buffer is scratch space of at least tam bytes, and the
// answer is RECTABLE_OK whatever the single calls gave.
int RECTABLE_Nc_copia(RECTABLE_contexto* contexto, int origem, int destino, int quantidade, void* buffer, int tam,
                      int ncache) {
  for (int i = 0; i < quantidade; ++i) {
    RECTABLE_Nc_le(contexto, origem, i, buffer, tam, ncache);
    RECTABLE_Nc_grava(contexto, destino, i, buffer, tam, ncache);
  }
  return RECTABLE_OK;
}

int RECTABLE_c_copia(RECTABLE_contexto* contexto, int origem, int destino, int quantidade, void* buffer, int tam) {
  return RECTABLE_Nc_copia(contexto, origem, destino, quantidade, buffer, tam, -1);
}

int RECTABLE_copia(int origem, int destino, int quantidade, void* buffer, int tam) {
  return RECTABLE_Nc_copia(default_context(), origem, destino, quantidade, buffer, tam, -1);
}

// The two buffers must not overlap, since both hold a record at once. A shorter table is read as
// zeros past its end, so the swap can lengthen it.
int RECTABLE_Nc_swap(RECTABLE_contexto* contexto, int tabela_a, int tabela_b, int quantidade, void* buffer_a,
                     void* buffer_b, int tam, int ncache) {
  for (int i = 0; i < quantidade; ++i) {
    // Both records are read before either is written; writing earlier would lose the one not yet
    // read.
    RECTABLE_Nc_le(contexto, tabela_a, i, buffer_a, tam, ncache);
    RECTABLE_Nc_le(contexto, tabela_b, i, buffer_b, tam, ncache);
    RECTABLE_Nc_grava(contexto, tabela_a, i, buffer_b, tam, ncache);
    RECTABLE_Nc_grava(contexto, tabela_b, i, buffer_a, tam, ncache);
  }
  return RECTABLE_OK;
}

int RECTABLE_c_swap(RECTABLE_contexto* contexto, int tabela_a, int tabela_b, int quantidade, void* buffer_a,
                    void* buffer_b, int tam) {
  return RECTABLE_Nc_swap(contexto, tabela_a, tabela_b, quantidade, buffer_a, buffer_b, tam, -1);
}

int RECTABLE_swap(int tabela_a, int tabela_b, int quantidade, void* buffer_a, void* buffer_b, int tam) {
  return RECTABLE_Nc_swap(default_context(), tabela_a, tabela_b, quantidade, buffer_a, buffer_b, tam, -1);
}

// A null context or a number without a file counts as already closed, so the answer is
// RECTABLE_OK.
int RECTABLE_Nc_fecha(RECTABLE_contexto* contexto, int tabela, int tam, int ncache) {
  if (contexto == nullptr || no_table(contexto, tabela)) return RECTABLE_OK;
  return yv::guard<int>(RECTABLE_OK, [&] {
    close_table(contexto, tabela, tam, ncache);
    return RECTABLE_OK;
  });
}

int RECTABLE_c_fecha(RECTABLE_contexto* contexto, int tabela, int tam) {
  return RECTABLE_Nc_fecha(contexto, tabela, tam, -1);
}

int RECTABLE_fecha(int tabela, int tam) { return RECTABLE_Nc_fecha(default_context(), tabela, tam, -1); }

int RECTABLE_Nc_zera(RECTABLE_contexto* contexto, int tabela, int tam, int ncache) {
  if (contexto == nullptr || no_table(contexto, tabela)) return RECTABLE_OK;
  return yv::guard<int>(RECTABLE_OK, [&] {
    // Closing comes first, so no stream stays on the removed file, and it gives the name that fits
    // the table's mode.
    std::string name = close_table(contexto, tabela, tam, ncache);
    // Its announcement first: never replayed into a new file of that name.
    intent_remove(name);
    // A missing file is no failure and makes no notice. A removal that fails shows only in the
    // notice, at a detailed level, and the answer stays RECTABLE_OK.
    if (::access(name.c_str(), F_OK) == 0) {
      bool removed = ::unlink(name.c_str()) == 0;
      if (detailed(contexto)) notify(contexto, 0, name + (removed ? " removido" : " NAO removido"));
    }
    return RECTABLE_OK;
  });
}

int RECTABLE_c_zera(RECTABLE_contexto* contexto, int tabela, int tam) {
  return RECTABLE_Nc_zera(contexto, tabela, tam, -1);
}

int RECTABLE_zera(int tabela, int tam) { return RECTABLE_Nc_zera(default_context(), tabela, tam, -1); }

// Tests the number with numbered instead of no_table, so "RECTABLE.CFG" is not read here:
// direct_for goes by the context as it stands.
void RECTABLE_Nc_ativa(RECTABLE_contexto* contexto, int tabela, int tam, int ncache) {
  if (contexto == nullptr || !numbered(tabela) || tam <= 0) return;
  yv::guard_void([&] { direct_for(contexto, tabela, tam, ncache); });
}

// Releases what the context holds, not the context itself, which stays the caller's. The default
// context comes through here too when the process ends.
void RECTABLE_c_encerra(RECTABLE_contexto* contexto) {
  if (contexto == nullptr) return;
  close_all_slots(contexto);
  free_area(contexto);
}

char* RECTABLE_Nc_estatis(RECTABLE_contexto* contexto, char* texto, int tam_texto, int tipo) {
  if (texto == nullptr || tam_texto <= 0) return texto;
  // Terminated before the statistics are gathered, so the caller has a valid empty string even if
  // nothing gets written.
  texto[0] = '\0';
  yv::guard_void([&] { statistics(contexto, texto, tam_texto, tipo); });
  return texto;
}

}  // extern "C"

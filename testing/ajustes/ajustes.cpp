// The settings rig (ajustes.hpp): every key given every value, what the
// library holds compared; and the keys asked of the dictionary and the
// option parser, noted by interposers of theirs in the test program.
#include "ajustes.hpp"

#include "yvtest.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

namespace ajustes {

namespace {

// The rig calls a reader once without settings for the defaults, then once for each value of each
// key, and compares what the reader holds with what the key's rules predict. While g_notando is
// set, the interposed functions at the end of the file record in pedidas() the keys the library
// asks for, and roda checks them against the table afterwards. A reader can run in a forked child,
// whose answer and asked keys come back through a pipe, because the child's copy of pedidas() is
// lost with it.
bool g_notando = false;
// A local static is built on first use, so an interposed call arriving before this file's globals
// are initialised still finds a valid set.
std::set<std::string>& pedidas() {
  static std::set<std::string> s;
  return s;
}
// Keys asked outside a run are ignored. The null test is needed because a std::string cannot be
// built from a null pointer.
void nota(const char* chave) {
  if (g_notando && chave != nullptr) pedidas().insert(chave);
}

// The library's own function under the interposed name. A library a
// plug-in brought in with RTLD_LOCAL is outside RTLD_NEXT's reach: it is
// looked up in that library, loaded as it is (and maybe loaded again at
// another address since the last call, so never kept).
template <typename F>
F proxima(const char* nome, const char* biblioteca) {
  // RTLD_NEXT starts the search after the object that contains this code. A plain lookup could
  // find the interposer itself and recurse without end.
  if (void* p = ::dlsym(RTLD_NEXT, nome)) return reinterpret_cast<F>(p);
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so noting a key never brings
  // in a library the test did not use.
  void* h = ::dlopen(biblioteca, RTLD_LAZY | RTLD_NOLOAD);
  if (h == nullptr) return nullptr;
  // The lookup comes before the close, which gives back only the reference taken by dlopen. The
  // address is used at once by the caller and not stored.
  void* p = ::dlsym(h, nome);
  ::dlclose(h);
  return reinterpret_cast<F>(p);
}

// A decimal (or hexadecimal) text as a number with its sign, digits alone
// after an optional '-'; nothing for any other text or one past 64 bits.
std::optional<__int128> numero(const std::string& t, bool com_sinal, int base = 10) {
  std::size_t i = 0;
  const bool negativo = com_sinal && !t.empty() && t[0] == '-';
  if (negativo) i = 1;
  // An empty text and a lone '-' stop here, and so does the 300-digit sample, before any
  // arithmetic is done on it.
  if (i >= t.size() || t.size() - i > (base == 16 ? 32u : 40u)) return std::nullopt;
  __int128 v = 0;
  for (; i < t.size(); ++i) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    const int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * base + d;
  }
  return negativo ? -v : v;
}

std::string texto_de(__int128 v, int base = 10) {
  // The loop below would not run for zero and would return an empty text.
  if (v == 0) return "0";
  const bool negativo = v < 0;
  std::string s;
  // For a negative v the remainders are negative too, so each digit is negated instead of v
  // itself, whose smallest value has no positive counterpart. -25 gives 5, then 2, and the sign is
  // put in front at the end.
  for (; v != 0; v /= base) s.insert(s.begin(), "0123456789ABCDEF"[negativo ? -(v % base) : v % base]);
  return negativo ? "-" + s : s;
}

// Whether the library must take the value as given.
bool valido(const Chave& c, const std::string& v) {
  switch (c.tipo) {
    case Tipo::Inteiro:
    case Tipo::Natural: {
      // A Natural is read without a sign, so "-1" is no number at all for it, whatever its
      // minimum. Both bounds are inclusive.
      const auto n = numero(v, c.tipo == Tipo::Inteiro);
      return n && *n >= c.minimo && *n <= c.maximo;
    }
    case Tipo::Hexa: {
      const auto n = numero(v, false, 16);
      return n && *n >= c.minimo && *n <= c.maximo;
    }
    // For texts, minimo and largura bound the length in bytes, not a numeric value.
    case Tipo::Texto: return v.size() >= static_cast<uint64_t>(c.minimo) && v.size() <= c.largura;
    case Tipo::Escolha: return std::find(c.escolhas.begin(), c.escolhas.end(), v) != c.escolhas.end();
  }
  return false;
}

// Whether the library must take the value as given, an empty one of a key
// whose absence it is aside.
bool aceito(const Chave& c, const std::string& v) { return valido(c, v) && !(c.vazio_padrao && v.empty()); }

// Whether `held` is the value `v` (numbers as numbers).
bool mesmo(const Chave& c, const std::string& held, const std::string& v) {
  // "007" and "7" are the same setting. If either side is not a number, the comparison falls back
  // to the exact text.
  if (c.tipo == Tipo::Inteiro || c.tipo == Tipo::Natural) {
    const auto a = numero(held, true), b = numero(v, true);
    if (a && b) return *a == *b;
  }
  if (c.tipo == Tipo::Hexa) {
    const auto a = numero(held, false, 16), b = numero(v, false, 16);
    if (a && b) return *a == *b;
  }
  return held == v;
}

// Makes keys comparable whatever their spelling: "PORTA =" and "porta" both become "porta".
std::string normal(std::string k) {
  while (!k.empty() && (k.back() == '=' || k.back() == ' ')) k.pop_back();
  for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return k;
}

// Whether the key asked is one of the table's: itself, a group prefix of
// one ("SERVIDOR." of "SERVIDOR.PORTA") or the last part of one ("PORTA");
// or one of the reader's prefixes, or a key asked after one ("PAPEL=" of
// "FPEPSON1_PAPEL=").
bool coberta(const std::string& pedida, const Leitor& l) {
  const std::string a = normal(pedida);
  const auto na_tabela = [&l](const std::string& a) {
    return std::any_of(l.chaves.begin(), l.chaves.end(), [&](const Chave& c) {
      // With the table key "servidor.porta", the asked "porta" matches because the character
      // before the last five is the dot; "orta" does not, since a 'p' stands there. The size test
      // keeps that index inside the string.
      const std::string k = normal(c.nome);
      return k == a || (!a.empty() && a.back() == '.' && k.rfind(a, 0) == 0) ||
             (k.size() > a.size() && k.compare(k.size() - a.size(), a.size(), a) == 0 &&
              k[k.size() - a.size() - 1] == '.');
    });
  };
  if (na_tabela(a)) return true;
  return std::any_of(l.prefixos.begin(), l.prefixos.end(), [&](const std::string& p) {
    const std::string np = normal(p);
    // An empty key is excluded, since prefix plus nothing would look up the prefix itself in the
    // table.
    return np == a || (!a.empty() && na_tabela(np + a));
  });
}

// Keeps failure messages short: 300 nines are shown as twelve nines, an ellipsis and (300).
std::string mostra(const std::string& v) { return v.size() > 24 ? v.substr(0, 12) + "…(" + std::to_string(v.size()) + ")" : v; }

std::string valor_ou(const std::map<std::string, std::string>& m, const std::string& k) {
  const auto i = m.find(k);
  return i == m.end() ? std::string("(not answered)") : i->second;
}

}  // namespace

// Lines are written in the order of a, duplicates included; a test of an earlier value depends on
// that value coming first.
void escreve(const std::string& arquivo, const Ajustes& a, const std::string& separador) {
  std::string t;
  for (const auto& [k, v] : a) t += k + separador + v + "\n";
  yvtest::write_file(arquivo, t);
}

// Runs le in a forked child, so whatever state the library builds up there ends with the child.
// With saida given, a child that dies unanswered is reported only through it; without it, the test
// fails.
std::map<std::string, std::string> em_processo_proprio(const std::function<std::map<std::string, std::string>()>& le,
                                                       int* saida) {
  // Texts as their length, ':' and their bytes: the answer's count, its
  // keys and values, then the keys asked.
  int canal[2];
  // O_CLOEXEC keeps the pipe out of programs the reader may start; one that held the write end
  // would keep the parent waiting for the end of the data.
  if (::pipe2(canal, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pai = ::getpid();
  const pid_t filho = ::fork();
  if (filho == 0) {
    // The child asks to be killed when its parent dies. If the parent died before the request took
    // effect no signal would come, so the parent's identity is compared with the one noted before
    // the fork.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pai) ::_exit(1);
    ::close(canal[0]);
    std::string s;
    // The length in front lets a value contain colons and line breaks: "PORTA" travels as
    // "5:PORTA".
    const auto poe = [&s](const std::string& t) { s += std::to_string(t.size()) + ":" + t; };
    const auto r = le();
    poe(std::to_string(r.size()));
    for (const auto& [k, v] : r) {
      poe(k);
      poe(v);
    }
    for (const std::string& k : pedidas()) poe(k);
    // A pipe may take only part of the data at a time, so the loop goes on from what was written;
    // an interrupted write is repeated.
    for (std::size_t feito = 0; feito < s.size();) {
      const ssize_t n = ::write(canal[1], s.data() + feito, s.size() - feito);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      feito += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(canal[1]);
  std::string s;
  // Long enough for any reader under the sanitizers; only one that hangs
  // meets it.
  constexpr int kLimiteMs = 120000;
  for (char b[4096];;) {
    pollfd pf{canal[0], POLLIN, 0};
    // The limit applies to each wait, not to the total. The child writes only after le has
    // returned, so the first wait covers the whole run of the reader.
    const int p = ::poll(&pf, 1, kLimiteMs);
    if (p < 0 && errno == EINTR) continue;
    if (p == 0) {
      ADD_FAILURE() << "the reader's process did not end";
      // Killing the child lets the waitpid below return. The test on filho matters: after a failed
      // fork it is -1, and kill would then address every process it may signal.
      if (filho > 0) ::kill(filho, SIGKILL);
      break;
    }
    const ssize_t n = ::read(canal[0], b, sizeof b);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that no write end is open any more, which requires the parent to have closed its
    // own before the loop.
    if (n <= 0) break;
    s.append(b, static_cast<std::size_t>(n));
  }
  ::close(canal[0]);
  int status = 0;
  while (filho > 0 && ::waitpid(filho, &status, 0) < 0 && errno == EINTR) {
  }
  // One number for three endings: the exit code as it is, a signal as its negative (-11 for a
  // segmentation fault on Linux), and -1 when fork failed.
  const int fim = filho < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  std::size_t i = 0;
  const auto tira = [&s, &i](std::string& t) {
    const std::size_t dois = s.find(':', i);
    if (dois == std::string::npos) return false;
    const auto n = numero(s.substr(i, dois - i), false);
    // A length reaching past the received bytes marks an answer that was cut off. i stays where it
    // was, and the false result ends the reading.
    if (!n || dois + 1 + static_cast<std::size_t>(*n) > s.size()) return false;
    t = s.substr(dois + 1, static_cast<std::size_t>(*n));
    i = dois + 1 + static_cast<std::size_t>(*n);
    return true;
  };
  std::map<std::string, std::string> r;
  std::string t, k, v;
  const auto n = tira(t) ? numero(t, false) : std::nullopt;
  if (!n) {
    if (saida != nullptr) *saida = fim;
    else ADD_FAILURE() << "the reader's process ended (" << fim << ") before it answered";
    return r;
  }
  // Stops at the first incomplete pair, so a cut answer keeps only the keys whose value arrived.
  for (__int128 j = 0; j < *n && tira(k) && tira(v); ++j) r[k] = v;
  while (tira(k)) nota(k.c_str());
  if (saida != nullptr) *saida = fim;
  return r;
}

std::vector<std::string> valores(const Chave& c) {
  std::vector<std::string> v;
  switch (c.tipo) {
    case Tipo::Inteiro:
    case Tipo::Natural:
      // Samples at the edges where narrower types go wrong: 4294967297 would become 1 in 32 bits,
      // and 9223372036854775808 is one past a signed 64-bit value. The range's ends are widened to
      // __int128 before stepping outside, so that the step cannot overflow.
      v = {"2147483647", "2147483648", "4294967297", "9223372036854775808", "-1", "0",
           texto_de(c.minimo), texto_de(c.maximo), texto_de(__int128{c.minimo} - 1), texto_de(__int128{c.maximo} + 1),
           "abc", "12a", "", std::string(300, '9')};
      break;
    case Tipo::Hexa:
      v = {"2147483647", "7FFFFFFF", "80000000", "100000001", "8000000000000000", "-1", "0",
           texto_de(c.minimo, 16), texto_de(c.maximo, 16), texto_de(__int128{c.minimo} - 1, 16),
           texto_de(__int128{c.maximo} + 1, 16), "xyz", "12g", "", std::string(300, '9')};
      break;
    case Tipo::Texto:
      if (c.largura == kSemLimite)
        v = {"x", "2147483648", "", std::string(300, 'y')};
      else
        v = {std::string(c.largura, 'x'), std::string(c.largura + 1, 'x'), "2147483648", "", std::string(300, 'y')};
      break;
    case Tipo::Escolha:
      v = c.escolhas;
      v.insert(v.end(), {"", "zz", std::string(300, 'z')});
      break;
  }
  // A minimum of 0 yields "0" and "-1" twice. Duplicates are removed so that the value count given
  // to passa is that of distinct samples.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

Relatorio roda(const Leitor& l) {
  Relatorio r;
  // The set outlives a run, so keys asked by an earlier reader would otherwise be held against
  // this one.
  pedidas().clear();
  g_notando = true;
  const auto padrao = l.le({});
  (void)l.le({{"YV_AJUSTE_DE_NINGUEM", "1"}});
  for (const Chave& c : l.chaves) {
    ++r.chaves;
    // Such a key counts in the table and covers what the reader asks for, but no values are tried
    // on it.
    if (c.so_cobertura) continue;
    const std::string antes = valor_ou(padrao, c.nome);
    // For a key that keeps the earlier value: a valid one other than the
    // default, given first.
    std::string anterior;
    // If no accepted value differs from the default, anterior stays empty and the default is
    // expected to remain.
    if (c.anterior) {
      for (const std::string& v : valores(c))
        if (aceito(c, v) && !mesmo(c, antes, v)) {
          anterior = v;
          break;
        }
    }
    for (const std::string& v : valores(c)) {
      ++r.valores;
      Ajustes a;
      // The valid value goes in before the tested one, so a refused value has something to leave
      // in place.
      if (c.anterior && !anterior.empty()) a.emplace_back(c.nome, anterior);
      a.emplace_back(c.nome, v);
      const auto lido = l.le(a);
      const bool com_igual = !c.nome.empty() && c.nome.back() == '=';
      const std::string onde = l.nome + ", " + c.nome + (com_igual ? "" : "=") + mostra(v) + ": ";
      const auto i = lido.find(c.nome);
      if (i == lido.end()) {
        r.falhas.push_back(onde + "the reader answers nothing for the key");
        continue;
      }
      const bool ok = aceito(c, v);
      const bool ausente = c.vazio_padrao && v.empty();
      // An accepted value is expected as given. A refused one gives the key's fixed refusal value
      // if it has one; otherwise the earlier value stays, or the default. An empty text that
      // counts as absence skips the fixed refusal value.
      std::string esperado = ok                                ? v
                             : !c.recusado.empty() && !ausente ? c.recusado
                                                               : (c.anterior && !anterior.empty() ? anterior : antes);
      // A key that cuts long texts overrides the choice above: with a width of 8, nine characters
      // are expected as the first eight.
      if (!ok && c.corta && c.tipo == Tipo::Texto && v.size() > c.largura) esperado = v.substr(0, c.largura);
      // The adjustment applies to values that were handed in. The default is left alone because it
      // was read back from the reader and is already in its held form.
      if (c.ajusta && (ok || (c.anterior && esperado == anterior)))
        if (const auto n = numero(esperado, true)) esperado = texto_de(c.ajusta(static_cast<int64_t>(*n)));
      if (!mesmo(c, i->second, esperado))
        r.falhas.push_back(onde + "held as " + mostra(i->second) + " where " +
                           (ok                    ? "it is in range"
                            : !c.recusado.empty() ? "it is refused as " + mostra(esperado)
                                                  : std::string(c.anterior ? "the earlier value " : "the default ") +
                                                        mostra(esperado) + " stays"));
      // A setting must not disturb its neighbours. Keys the default reading did not answer have
      // nothing to be compared with and are passed over.
      for (const auto& [k, x] : lido)
        if (k != c.nome && padrao.count(k) != 0 && padrao.at(k) != x)
          r.falhas.push_back(onde + "changed " + k + " from " + mostra(padrao.at(k)) + " to " + mostra(x));
    }
  }
  g_notando = false;
  // The exemptions in fora are matched exactly as asked, whereas coberta ignores case and a
  // trailing '='.
  for (const std::string& p : pedidas())
    if (!coberta(p, l) && l.fora.count(p) == 0)
      r.falhas.push_back(l.nome + ": the reader asks for \"" + p + "\", which is not in its table");
  return r;
}

::testing::AssertionResult passa(const Leitor& l, int chaves, int valores) {
  const Relatorio r = roda(l);
  // The counts have to match too, so a key or value dropped from a table fails the test instead of
  // silently testing less.
  if (r.falhas.empty() && r.chaves == chaves && r.valores == valores) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.texto() << "\n  (the table should hold " << chaves << " keys, "
                                       << valores << " values)";
}

std::string Log::novo() {
  namespace fs = std::filesystem;
  std::vector<std::string> arquivos;
  std::error_code erro;
  if (fs::exists(pasta_, erro))
    for (const auto& f : fs::recursive_directory_iterator(pasta_, erro))
      if (f.is_regular_file()) arquivos.push_back(f.path().string());
  // Directory iteration has no defined order, and lido_ is an offset into the joined text, so the
  // files must be joined in the same order every time.
  std::sort(arquivos.begin(), arquivos.end());
  std::string tudo;
  for (const std::string& a : arquivos) tudo += yvtest::read_file(a);
  // After 120 bytes read, a total of 150 gives the last 30. This presumes that new text lands at
  // the end of the joined files. A smaller total gives nothing, and the mark moves back to it.
  const std::string r = tudo.size() > lido_ ? tudo.substr(lido_) : std::string();
  lido_ = tudo.size();
  return r;
}

std::optional<std::string> logado(const std::string& texto, const std::string& rotulo, char fim) {
  // The last occurrence counts, so of several logged values the newest is returned. With "porta="
  // and ';', the text "porta=80;x" gives "80"; a label followed directly by the end mark gives an
  // empty text, not nothing.
  const std::size_t i = texto.rfind(rotulo);
  if (i == std::string::npos) return std::nullopt;
  const std::size_t v = i + rotulo.size();
  std::size_t f = v;
  while (f < texto.size() && texto[f] != fim && texto[f] != '\r' && texto[f] != '\n') ++f;
  return texto.substr(v, f - v);
}

std::string Relatorio::texto() const {
  std::ostringstream o;
  o << chaves << " keys, " << valores << " values, " << falhas.size() << " read as another setting";
  for (const auto& f : falhas) o << "\n  " << f;
  return o.str();
}

}  // namespace ajustes

// ---- The readers interposed: the keys asked, then the library's own ----

#define YVAJUSTES_EXPORT extern "C" __attribute__((visibility("default")))

struct YDIC;

// The signature in the cast has to match the library's, as nothing checks it. The key is noted
// even if the real function is not found, and the caller then gets null.
YVAJUSTES_EXPORT const char* YDIC_recupera(YDIC* d, const char* chave) {
  const auto real = ajustes::proxima<const char* (*)(YDIC*, const char*)>("YDIC_recupera", "libyvdict.so.u64");
  ajustes::nota(chave);
  return real != nullptr ? real(d, chave) : nullptr;
}

YVAJUSTES_EXPORT const char* YDIC_cript_recupera(YDIC* d, const char* chave) {
  const auto real = ajustes::proxima<const char* (*)(YDIC*, const char*)>("YDIC_cript_recupera", "libyvdict.so.u64");
  ajustes::nota(chave);
  return real != nullptr ? real(d, chave) : nullptr;
}

// The key looked for is noted, not the token from the settings, since coverage concerns what the
// reader can recognise.
YVAJUSTES_EXPORT char* ARGOPT_compara(const char* token, const char* key, unsigned int flags) {
  const auto real = ajustes::proxima<char* (*)(const char*, const char*, unsigned)>("ARGOPT_compara", "libyvargopt.so.u64");
  ajustes::nota(key);
  return real != nullptr ? real(token, key, flags) : nullptr;
}

YVAJUSTES_EXPORT int ARGOPT_pegou_string(char* dst, int size, const char* token, const char* key, unsigned int flags) {
  const auto real = ajustes::proxima<int (*)(char*, int, const char*, const char*, unsigned)>("ARGOPT_pegou_string", "libyvargopt.so.u64");
  ajustes::nota(key);
  // Without the library's function the answer is 0 and dst is left untouched.
  return real != nullptr ? real(dst, size, token, key, flags) : 0;
}

YVAJUSTES_EXPORT int ARGOPT_pegou_int(int* out, const char* token, const char* key, unsigned int flags) {
  const auto real = ajustes::proxima<int (*)(int*, const char*, const char*, unsigned)>("ARGOPT_pegou_int", "libyvargopt.so.u64");
  ajustes::nota(key);
  return real != nullptr ? real(out, token, key, flags) : 0;
}

YVAJUSTES_EXPORT int ARGOPT_pegou_long(long* out, const char* token, const char* key, unsigned int flags) {
  const auto real = ajustes::proxima<int (*)(long*, const char*, const char*, unsigned)>("ARGOPT_pegou_long", "libyvargopt.so.u64");
  ajustes::nota(key);
  return real != nullptr ? real(out, token, key, flags) : 0;
}

// Replaces the parser's function for the whole test program, like those above, so the results must
// be passed back unchanged for the reader to behave normally.
YVAJUSTES_EXPORT int ARGOPT_pegou_binario(void* dst, int n, const char* token, const char* key, unsigned int flags) {
  const auto real = ajustes::proxima<int (*)(void*, int, const char*, const char*, unsigned)>("ARGOPT_pegou_binario", "libyvargopt.so.u64");
  ajustes::nota(key);
  return real != nullptr ? real(dst, n, token, key, flags) : 0;
}

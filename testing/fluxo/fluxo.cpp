// The stream-fault rig (fluxo.hpp): a writer run clean, with each record
// failing, and killed at each write, its file checked after each.
#include "fluxo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "powerloss.hpp"

namespace fluxo {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> le(const std::string& caminho) {
  std::error_code ec;
  if (!fs::is_regular_file(caminho, ec)) return std::nullopt;
  return powerloss::le_arquivo(caminho);
}

std::string absoluta(const std::string& p) { return fs::absolute(p).lexically_normal().string(); }

std::string descreve(const std::optional<std::string>& t) {
  return t ? std::to_string(t->size()) + " bytes" : std::string("no file");
}

bool comeca_com(const std::string& t, const std::string& inicio) {
  return t.size() >= inicio.size() && t.compare(0, inicio.size(), inicio) == 0;
}

const char* tipo(powerloss::Registro::Tipo t) {
  switch (t) {
    case powerloss::Registro::Cria: return "creation";
    case powerloss::Registro::Escreve: return "write";
    case powerloss::Registro::Sincroniza: return "sync";
    case powerloss::Registro::SincronizaPasta: return "folder sync";
    default: return "record";
  }
}

// Waits for a child, up to two minutes of real time (a writer that hangs
// once killed or failed is a fault too): its status, or -1 when it hung.
// The pause is poll's, which keeps real time where the device rig's virtual
// clock runs: a sleep there would pass at once (and step the simulated
// devices, which would read the child's exchange away).
int espera(pid_t filho) {
  int status = 0;
  for (int i = 0; i < 120000; ++i) {
    const pid_t r = ::waitpid(filho, &status, WNOHANG);
    if (r == filho) return status;
    if (r < 0) return -1;
    (void)::poll(nullptr, 0, 1);
  }
  ::kill(filho, SIGKILL);
  ::waitpid(filho, &status, 0);
  return -1;
}

// The parent of the killed children, forked before the writer's first run:
// a child forked from it starts from a process of one thread, as a fork
// must (a server the earlier runs stopped may still be ending a thread, and
// a child of a process of several threads may find a lock held for ever;
// ThreadSanitizer refuses it outright). It takes each request (a write to
// be killed at, half made or not) from a pipe, forks the child, waits for
// it and answers its status.
class Matriz {
 public:
  // `filho` runs in each child: the fresh start, armed, and the call.
  explicit Matriz(std::function<void(long, bool)> filho) {
    int pedido[2], resposta[2];
    if (::pipe2(pedido, O_CLOEXEC) != 0) return;
    if (::pipe2(resposta, O_CLOEXEC) != 0) {
      ::close(pedido[0]);
      ::close(pedido[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pedido[1]);
      ::close(resposta[0]);
      serve(pedido[0], resposta[1], filho);
    }
    ::close(pedido[0]);
    ::close(resposta[1]);
    if (pid_ < 0) {
      ::close(pedido[1]);
      ::close(resposta[0]);
      return;
    }
    pedido_ = pedido[1];
    resposta_ = resposta[0];
  }
  ~Matriz() {
    if (pedido_ >= 0) ::close(pedido_);  // its end of input: it exits
    if (resposta_ >= 0) ::close(resposta_);
    if (pid_ > 0 && espera(pid_) < 0) ::kill(pid_, SIGKILL);
  }
  Matriz(const Matriz&) = delete;
  Matriz& operator=(const Matriz&) = delete;

  bool ok() const { return pedido_ >= 0; }

  // A child killed at write k: its status, -1 when it hung, -2 when the
  // parent of the children is gone.
  int roda(long k, bool metade) {
    const Pedido p{k, metade};
    if (::write(pedido_, &p, sizeof p) != static_cast<ssize_t>(sizeof p)) return -2;
    int status = 0;
    std::size_t lido = 0;
    auto* b = reinterpret_cast<char*>(&status);
    while (lido < sizeof status) {
      const ssize_t n = ::read(resposta_, b + lido, sizeof status - lido);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -2;
      lido += static_cast<std::size_t>(n);
    }
    return status;
  }

 private:
  struct Pedido {
    long k;
    bool metade;
  };

  [[noreturn]] static void serve(int pedido, int resposta, const std::function<void(long, bool)>& filho) {
    for (Pedido p{};;) {
      std::size_t lido = 0;
      auto* b = reinterpret_cast<char*>(&p);
      while (lido < sizeof p) {
        const ssize_t n = ::read(pedido, b + lido, sizeof p - lido);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(0);
        lido += static_cast<std::size_t>(n);
      }
      int status = -1;
      const pid_t c = ::fork();
      if (c == 0) {
        filho(p.k, p.metade);
        ::_exit(0);
      }
      if (c > 0) status = espera(c);
      if (::write(resposta, &status, sizeof status) != static_cast<ssize_t>(sizeof status)) ::_exit(0);
    }
  }

  pid_t pid_ = -1;
  int pedido_ = -1, resposta_ = -1;
};

}  // namespace

std::string viola(Forma forma, int sucesso, const Caso& c) {
  const std::string depois = c.depois.value_or("");
  if (c.respondeu && c.resposta == sucesso) {
    if (c.depois && *c.depois == c.novo) return "";
    return "answered done (" + std::to_string(c.resposta) + ") with " + descreve(c.depois) + " where the whole file is " +
           std::to_string(c.novo.size()) + " bytes";
  }
  const std::string como = c.respondeu ? "answered " + std::to_string(c.resposta) : std::string("killed");
  if (forma == Forma::Substitui) {
    // The whole new file after a failure is the old one replaced, only not
    // promised durable (the folder's sync failed), or a kill after the rename.
    if (c.depois == c.antes || (c.depois && *c.depois == c.novo)) return "";
    return como + ", leaving " + descreve(c.depois) + " where the file held " + descreve(c.antes) +
           ", nor is it the whole new file";
  }
  const std::string antes = c.antes.value_or("");
  if (!c.depois) {
    return c.antes ? como + ", and the file it held (" + descreve(c.antes) + ") is gone" : std::string();
  }
  if (!comeca_com(depois, antes))
    return como + ", and the " + std::to_string(antes.size()) + " bytes the file held before are not its start (" +
           descreve(c.depois) + ")";
  if (!comeca_com(c.novo, depois))
    return como + ", and the file (" + descreve(c.depois) + ") holds bytes the call never wrote";
  return "";
}

Contagem roda(const Escritor& e) {
  Contagem n;
  const std::string pasta = absoluta(fs::path(absoluta(e.arquivo)).parent_path().string());
  std::vector<std::string> pastas{pasta};
  for (const std::string& p : e.pastas) pastas.push_back(absoluta(p));
  // The folders as the test left them: put back before every run.
  powerloss::Gravador inicio;
  inicio.inicia(pastas);
  inicio.para();
  const auto volta = [&] { inicio.restaura(0, powerloss::kTudo); };
  const auto mesmo = [&](const std::optional<std::string>& t) -> std::optional<std::string> {
    return t ? std::optional<std::string>(e.mesmo(*t)) : std::nullopt;
  };
  Caso base;
  namespace w = powerloss::escritas;
  Matriz matriz([&e, &pasta](long k, bool metade) {
    w::so_pasta = pasta;
    w::contagem = &w::contagem_propria;
    e.prepara();
    w::contagem_propria = 0;
    w::morre = k;
    w::metade = metade;
    w::armado = true;
    (void)e.grava();
  });

  // Clean, beneath the recorder: what can fail, and the whole file. The
  // file before the call is the file as the fresh start leaves it.
  powerloss::Gravador limpo;
  e.prepara();
  base.antes = mesmo(le(e.arquivo));
  powerloss::g_gravador = &limpo;
  limpo.inicia(pastas);
  const int r = e.grava();
  limpo.para();
  powerloss::g_gravador = nullptr;
  const std::optional<std::string> novo = le(e.arquivo);
  ++n.casos;
  if (r != e.sucesso || !novo) {
    ADD_FAILURE() << e.nome << ": the clean run answered " << r << " with " << descreve(novo);
    volta();
    return n;
  }
  base.novo = e.mesmo(*novo);
  if (e.forma == Forma::Anexa && base.antes && !comeca_com(base.novo, *base.antes))
    ADD_FAILURE() << e.nome << ": the clean run does not keep what the file held as its start";
  const std::vector<long> falhas = limpo.que_podem_falhar();
  n.registros = falhas.size();
  bool escreveu = false;
  for (const auto& reg : limpo.registros) escreveu = escreveu || reg.tipo == powerloss::Registro::Escreve;
  if (!escreveu) {
    ADD_FAILURE() << e.nome << ": the recorder saw no write in " << pasta
                  << " (a writer tested here writes through write, pwrite or writev, not stdio)";
    volta();
    return n;
  }
  const auto confere = [&](Caso c) {
    c.antes = base.antes;
    c.novo = base.novo;
    c.depois = mesmo(le(e.arquivo));
    const std::string v = e.regra ? e.regra(c) : viola(e.forma, e.sucesso, c);
    EXPECT_TRUE(v.empty()) << e.nome << ", " << c.modo << ": " << v;
    if (c.respondeu && c.resposta != e.sucesso && !e.falhas.empty()) {
      EXPECT_NE(std::find(e.falhas.begin(), e.falhas.end(), c.resposta), e.falhas.end())
          << e.nome << ", " << c.modo << ": answered " << c.resposta << ", no failure its interface names";
    }
    if (e.retoma) {
      SCOPED_TRACE(e.nome + ", taken up again after: " + c.modo);
      e.retoma(c);
    }
  };

  // Each record that can fail, failing in each way.
  for (long f : falhas) {
    const powerloss::Registro::Tipo t = limpo.registros[static_cast<size_t>(f)].tipo;
    for (const powerloss::Modo& modo : {powerloss::kEio, powerloss::kEnospc, powerloss::kCurta}) {
      if (!powerloss::cabe(modo, t)) continue;
      volta();
      e.prepara();
      powerloss::Gravador g;
      g.falha = {f, modo.erro, modo.curta, modo.descarta};
      powerloss::g_gravador = &g;
      g.inicia(pastas);
      Caso c;
      c.resposta = e.grava();
      g.para();
      powerloss::g_gravador = nullptr;
      c.modo = "record " + std::to_string(f) + " (" + tipo(t) + ") fails: " + modo.nome;
      ++n.casos;
      confere(c);
    }
  }

  // Killed at each write to the folder: counted once clean, then a child
  // killed at each, before it and with half of it made.
  volta();
  e.prepara();
  w::so_pasta = pasta;
  w::contagem = &w::contagem_propria;
  w::contagem_propria = 0;
  w::armado = true;
  (void)e.grava();
  w::armado = false;
  const long total = w::contagem_propria;
  n.escritas = static_cast<size_t>(total);
  for (long k = 1; k <= total; ++k) {
    for (bool metade : {false, true}) {
      volta();
      Caso c;
      c.respondeu = false;
      c.modo = "killed at write " + std::to_string(k) + " of " + std::to_string(total) + (metade ? ", half made" : "");
      ++n.casos;
      const int status = matriz.ok() ? matriz.roda(k, metade) : -2;
      if (status == -2) {
        ADD_FAILURE() << e.nome << ": no child for " << c.modo;
        continue;
      }
      if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
        ADD_FAILURE() << e.nome << ", " << c.modo << ": the child was not killed there ("
                      << (status < 0 ? std::string("it hung") : "status " + std::to_string(status))
                      << "): the writer does not write the same each run";
        continue;
      }
      confere(c);
    }
  }
  w::so_pasta.clear();
  w::morre = -1;
  w::metade = false;
  volta();
  return n;
}

void roda_tabela(const std::vector<Linha>& tabela) {
  for (const Linha& l : tabela) {
    SCOPED_TRACE(l.escritor.nome);
    EXPECT_EQ(roda(l.escritor), l.contagem);
  }
}

std::size_t danifica(const Leitor& l) {
  std::size_t casos = 0;
  l.prepara();
  const std::optional<std::string> inteiro = le(l.arquivo);
  if (!inteiro) {
    ADD_FAILURE() << l.nome << ": no file to damage";
    return 0;
  }
  const auto blocos = l.blocos(*inteiro);
  if (blocos.empty()) ADD_FAILURE() << l.nome << ": the file has no block";
  for (std::size_t b = 0; b < blocos.size(); ++b) {
    for (const Dano& d : l.danos) {
      SCOPED_TRACE(testing::Message() << l.nome << ": block " << b << " of " << blocos.size() << ", " << d.nome);
      l.prepara();
      std::string t = *inteiro;
      d.aplica(t, blocos[b].first, blocos[b].second);
      if (FILE* f = std::fopen(l.arquivo.c_str(), "wb")) {
        std::fwrite(t.data(), 1, t.size(), f);
        std::fclose(f);
      } else {
        ADD_FAILURE() << l.arquivo << " cannot be written";
        continue;
      }
      ++casos;
      l.confere(b, d, *inteiro);
    }
  }
  return casos;
}

}  // namespace fluxo

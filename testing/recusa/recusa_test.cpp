// What the refused-call rig finds: a driver that keeps a refused value for
// a later call, changes its block or removes a file on a refusal, is
// caught; one whose refusals change nothing passes.
#include "recusa.hpp"

#include <gtest/gtest.h>

#include "yvtest.hpp"

namespace {

// A driver that keeps an amount until the document closes; `descuidado`
// keeps it even when it refuses it.
// `apaga` removes the file of its last download when it refuses (as a
// download to a path did with a range it then refused).
struct Driver {
  bool descuidado = false;
  bool marca_bloco = false;
  bool apaga = false;
  std::string guardado, enviado, bloco;
  int registra(const std::string& v) {
    const bool ok = !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
    if (!ok && apaga) std::filesystem::remove("download.txt");
    if (ok || descuidado) guardado = v;
    if (!ok && marca_bloco) bloco += "x";
    return ok ? 0 : 2;
  }
  int fecha() {
    enviado += "Fecha(" + guardado + ")";
    return 0;
  }
};

recusa::Dia dia(Driver& d, bool em_filho) {
  recusa::Dia x;
  x.nome = "sangria";
  x.prepara = [&d] {
    const Driver limpo{d.descuidado, d.marca_bloco, d.apaga, {}, {}, {}};
    d = limpo;
    yvtest::write_file("download.txt", "an earlier download");
    std::filesystem::create_directories("base");
    yvtest::write_file("base/log.txt", "");
  };
  // Every call logs a line: the log base is left out of the comparison.
  x.passos = {{"abre", [&d] { d.enviado += "Abre;"; return 0; }},
              {"registra 150", [&d] { return d.registra("150"); }},
              {"fecha", [&d] { return d.fecha(); }}};
  x.depois_de = 2;
  for (const char* v : {"12345", "1,5", ""})
    x.recusadas.push_back({std::string("registra ") + v, [&d, v] {
                             yvtest::write_file("base/log.txt", yvtest::read_file("base/log.txt") + "registra\n");
                             return d.registra(v);
                           }});
  x.recusadas.push_back({"registra 7 (accepted)", [&d] { return d.registra("7"); }});
  x.enviado = [&d] { return d.enviado; };
  x.bloco = [&d] { return d.bloco; };
  x.em_filho = em_filho;
  return x;
}

TEST(Recusa, AKeptRefusedValueAndABlockChangedAreCaught) {
  for (const bool em_filho : {true, false}) {
    SCOPED_TRACE(em_filho);
    Driver d;
    d.descuidado = true;
    auto r = recusa::roda({dia(d, em_filho)});
    EXPECT_EQ(r.recusadas, 4);
    std::string t = r.texto();
    EXPECT_NE(t.find("registra 12345: what was sent after it differs"), std::string::npos) << t;
    EXPECT_NE(t.find("registra 7 (accepted): answered 0"), std::string::npos) << t;
    Driver b;
    b.marca_bloco = true;
    t = recusa::roda({dia(b, em_filho)}).texto();
    EXPECT_NE(t.find("registra 1,5: changed the persistent block"), std::string::npos) << t;
    Driver a;
    a.apaga = true;
    t = recusa::roda({dia(a, em_filho)}).texto();
    EXPECT_NE(t.find("registra 12345: changed the working folder: download.txt was removed"), std::string::npos) << t;
    Driver s;
    r = recusa::roda({dia(s, em_filho)});
    // Only the value it accepts is reported.
    ASSERT_FALSE(r.falhas.empty());
    for (const auto& f : r.falhas) EXPECT_EQ(f.rfind("sangria, registra 7 (accepted): ", 0), 0u) << f;
  }
}

}  // namespace

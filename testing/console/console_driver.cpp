// The program the console tests run in a tmux pane: it starts the console on the pane's terminal, shows what its scene asks, writes "pronto" when it has, records the keys it reads in "teclas.txt" and ends at the key 'q'.
//   console_driver teclas [port]   keys of the console, and of a presentation when the checkout listens on port
//   console_driver janelas <mode>  the console windows (YIGK_modo_console = mode) with a text in each
//   console_driver video           ten lines drawn with an attribute, the cursor put at the last cell
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conio_iface.hpp"
#include "conkbd.h"
#include "convideo.h"
#include "conwin.h"
#include "kigy.h"

namespace {

void pronto() {
  std::FILE* f = std::fopen("pronto", "w");
  if (f != nullptr) std::fclose(f);
}

// Reads keys until 'q', each with its name.
void teclas() {
  for (;;) {
    const int c = CONKBD_letec();
    if (c < 0) {
      ::usleep(2000);
      continue;
    }
    std::FILE* f = std::fopen("teclas.txt", "a");
    if (f != nullptr) {
      std::fprintf(f, "%d\t%s\n", c, CONKBD_descreve(c));
      std::fclose(f);
    }
    if (c == 'q') return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cena = argc > 1 ? argv[1] : "";
  if (cena == "teclas") {
    CONVIDEO_inicia_console();
    if (argc > 2) {
      const int porta = std::atoi(argv[2]);
      std::strcpy(KIGY_meu_ip, "127.0.0.1");
      KIGY_altera_flags(0, 0, 0);
      KIGY_meu_numero = 1;
      KIGY_servidor_port_base = static_cast<uint16_t>(porta - 1);
      KIGY_conecta();
    }
    pronto();
    teclas();
    KIGY_desconecta();
    return 0;
  }
  if (cena == "janelas" && argc > 2) {
    YIGK_modo_console = static_cast<uint32_t>(std::atoi(argv[2]));
    YIG_sem_graficos = 1;
    if (YIG_inicia_modo_grafico(5) != 0) return 2;
    for (int w = 0; w < 5; ++w) YIG_acrescenta_linha(w, ("JANELA" + std::to_string(w)).c_str());
    pronto();
    teclas();
    YIG_FinalizaModoGrafico();
    return 0;
  }
  if (cena == "video") {
    CONVIDEO_inicia_console();
    CONVIDEO_poscur(0x0500);
    CONVIDEO_escreve(0xC4, 0x1E, 10);
    CONVIDEO_poscur(0x184F);
    pronto();
    teclas();
    return 0;
  }
  return 1;
}

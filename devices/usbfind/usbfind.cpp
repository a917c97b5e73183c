// The USB serial device finder: a table of devices and a scan that asks ls and udevadm through the shell.
#include "usbfind.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace {

// Copies the text and NUL-fills the rest of the field; the caller checked
// that it fits.
void copia_campo(char* campo, std::size_t largura, const char* texto) {
  std::memset(campo, 0, largura + 1);
  if (texto != nullptr) std::memcpy(campo, texto, std::strlen(texto));
}

// An id or a path cut to its field names another device ("0403600" for
// "04036001", "/dev/serial/by-id/usb-FTDI_FT232" for a longer name).
bool cabe(const char* texto, std::size_t largura) {
  return texto == nullptr || std::strlen(texto) <= largura;
}

const YELUSB_dispositivo* entrada(const YELUSB_tabela* t, int indice) {
  if (t == nullptr || t->itens == nullptr || indice < 0 || indice >= t->quantos) return nullptr;
  return &t->itens[indice];
}

int pegou(const char* campo, char* buffer, int length) {
  if (campo == nullptr || buffer == nullptr || length < 0) return YELUSB_FALHA;
  std::size_t n = std::strlen(campo);
  if (n > static_cast<std::size_t>(length)) n = static_cast<std::size_t>(length);
  std::memcpy(buffer, campo, n);
  buffer[length] = '\0';
  if (n < static_cast<std::size_t>(length)) buffer[n] = '\0';
  return YELUSB_OK;
}

// The first line of a command's output, at most `max` characters, without
// its line feed; the rest is read away so the command is not cut short. A
// command that cannot be started answers an empty line.
std::string primeira_linha(const std::string& comando, std::size_t max) {
  FILE* p = popen(comando.c_str(), "r");
  if (p == nullptr) return {};
  std::string linha(max + 1, '\0');
  std::string r;
  if (std::fgets(linha.data(), static_cast<int>(max + 1), p) != nullptr) {
    r = linha.c_str();
    if (!r.empty() && r.back() == '\n') r.pop_back();
  }
  char resto[256];
  while (std::fgets(resto, sizeof resto, p) != nullptr) {
  }
  pclose(p);
  return r;
}

// A USB id is hexadecimal digits; anything else in it could change what the
// shell runs, so only letters and digits pass.
bool id_seguro(const char* id) {
  if (*id == '\0') return false;
  for (const char* c = id; *c != '\0'; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
  return true;
}

}  // namespace

extern "C" {

YELUSB_tabela* YELUSB_cria(void) {
  auto* t = static_cast<YELUSB_tabela*>(std::calloc(1, sizeof(YELUSB_tabela)));
  return t;
}

void YELUSB_destroi(YELUSB_tabela* tabela) {
  if (tabela == nullptr) return;
  std::free(tabela->itens);
  tabela->itens = nullptr;
  tabela->quantos = 0;
}

int YELUSB_adiciona_dispositivo(YELUSB_tabela* tabela, const char* idVendor, const char* idProduct,
                                const char* porta) {
  if (tabela == nullptr || tabela->quantos < 0) return YELUSB_FALHA;
  if (!cabe(idVendor, YELUSB_TAM_ID) || !cabe(idProduct, YELUSB_TAM_ID) || !cabe(porta, YELUSB_TAM_PORTA))
    return YELUSB_FALHA;
  auto* novos = static_cast<YELUSB_dispositivo*>(
      std::realloc(tabela->itens, (static_cast<std::size_t>(tabela->quantos) + 1) * sizeof(YELUSB_dispositivo)));
  if (novos == nullptr) return YELUSB_FALHA;
  tabela->itens = novos;
  YELUSB_dispositivo& d = novos[tabela->quantos];
  copia_campo(d.idVendor, YELUSB_TAM_ID, idVendor);
  copia_campo(d.idProduct, YELUSB_TAM_ID, idProduct);
  copia_campo(d.porta, YELUSB_TAM_PORTA, porta);
  ++tabela->quantos;
  return YELUSB_OK;
}

int YELUSB_quantos_na_tabela(const YELUSB_tabela* tabela) {
  if (tabela == nullptr || tabela->itens == nullptr || tabela->quantos < 0) return 0;
  return tabela->quantos;
}

int YELUSB_pegou_porta(const YELUSB_tabela* tabela, int indice, char* buffer, int length) {
  const YELUSB_dispositivo* d = entrada(tabela, indice);
  return pegou(d != nullptr ? d->porta : nullptr, buffer, length);
}

int YELUSB_pegou_idVendor(const YELUSB_tabela* tabela, int indice, char* buffer, int length) {
  const YELUSB_dispositivo* d = entrada(tabela, indice);
  return pegou(d != nullptr ? d->idVendor : nullptr, buffer, length);
}

int YELUSB_pegou_idProduct(const YELUSB_tabela* tabela, int indice, char* buffer, int length) {
  const YELUSB_dispositivo* d = entrada(tabela, indice);
  return pegou(d != nullptr ? d->idProduct : nullptr, buffer, length);
}

void YELUSB_escaneia_dispositivos(const YELUSB_tabela* procurados, YELUSB_tabela* encontrados) {
  yv::guard_void([&] {
    if (encontrados == nullptr) return;
    const int wanted = YELUSB_quantos_na_tabela(procurados);
    if (wanted == 0) return;
    // wc's count in at most 7 characters: a longer line is a count cut to its
    // first 7 digits, and one with other characters no count; neither names
    // the nodes to look at.
    const std::string linha = primeira_linha("ls /dev/ttyUSB* 2>/dev/null | wc -l", 8);
    const auto nos = linha.size() <= 7 ? yv::number_as<int>(linha) : std::nullopt;
    if (!nos || *nos <= 0) return;
    for (int i = 0; i < wanted; ++i) {
      // A copy: the found table may be the wanted one and grow under us.
      const YELUSB_dispositivo w = procurados->itens[i];
      if (!id_seguro(w.idVendor) || !id_seguro(w.idProduct)) continue;
      for (int k = 0; k < *nos; ++k) {
        char comando[257];
        const int n = std::snprintf(comando, sizeof comando,
                                    "udevadm info -a -n /dev/ttyUSB%d | grep -q 'ATTRS{idVendor}==\"%s\"' && "
                                    "udevadm info -a -n /dev/ttyUSB%d | grep -q 'ATTRS{idProduct}==\"%s\"' && "
                                    "echo \"/dev/ttyUSB%d\"",
                                    k, w.idVendor, k, w.idProduct, k);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof comando) continue;
        const std::string porta = primeira_linha(comando, YELUSB_TAM_PORTA - 1);
        if (!porta.empty()) YELUSB_adiciona_dispositivo(encontrados, w.idVendor, w.idProduct, porta.c_str());
      }
    }
  });
}

}  // extern "C"

// The settings file of a server layer over the WebSocket library (key=value, keys in any case), read once at each creation; shared by the file server and the JSON layer.
#ifndef YV_WEBSOCK_CFG_HPP
#define YV_WEBSOCK_CFG_HPP

#include <climits>
#include <cstdlib>
#include <optional>
#include <cstring>

#include "dict.h"
#include "websock.h"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace yvws {

class Configuracao {
 public:
  // Values count only when the file yields at least one entry.
  explicit Configuracao(const char* arquivo) : d_(YDIC_constroi()) {
    if (d_ == nullptr) return;
    YDIC_muda_opcoes(d_, YDIC_OPC_IGNORA_CAIXA);
    lida_ = YDIC_le_de_arquivo(d_, arquivo) > 0;
  }
  ~Configuracao() { YDIC_destroi(d_); }
  Configuracao(const Configuracao&) = delete;
  Configuracao& operator=(const Configuracao&) = delete;

  // A value that is no whole number of an int ("12x", "4294967396") keeps
  // the default: read with atoi it would be another number. So does one
  // outside [minimo, maximo], what the setting can be (a port, a queue
  // that can be allocated).
  void inteiro(const char* chave, int& valor, int minimo = INT_MIN, int maximo = INT_MAX) const {
    const char* t = texto(chave);
    if (const auto v = t != nullptr ? yv::signed_value(t, minimo, maximo) : std::nullopt) valor = static_cast<int>(*v);
  }
  // A text into a buffer of `tamanho` bytes; false, the buffer untouched,
  // when it does not fit: a path cut to fit names another file or folder.
  bool texto(const char* chave, char* destino, std::size_t tamanho) const {
    const char* v = texto(chave);
    if (v == nullptr) return true;
    if (std::strlen(v) >= tamanho) {
      YWSOCK_log_print(0, "%s com mais de %lu caracteres.", chave, static_cast<unsigned long>(tamanho - 1));
      return false;
    }
    yv::copy_text(destino, tamanho, v);
    return true;
  }

 private:
  const char* texto(const char* chave) const { return lida_ ? YDIC_recupera(d_, chave) : nullptr; }
  YDIC* d_;
  bool lida_ = false;
};

}  // namespace yvws

#endif

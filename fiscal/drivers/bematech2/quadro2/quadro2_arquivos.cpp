// The checks of a download's arguments and the hand-over of the maker's
// file to the POS's path, once for every second-generation driver.
#include "quadro2_arquivos.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "quadro2.hpp"
#include "yv_file.hpp"

namespace quadro2 {

namespace {

// An empty text is refused, so a caller that gets true may read at least the first character.
bool digitos(std::string_view t) {
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return !t.empty();
}

// Does no checking of its own: t must hold digits at i and i + 1, which is why the callers test
// the text first.
int dois(std::string_view t, std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); }

// A day ddmm... of a month 01-12, 01-31: the order key yy(yy)mmdd, or
// empty when it is no date.
std::string chave_de_data(std::string_view d) {
  // This test must come before dois(), which indexes the text and subtracts '0' blindly.
  if (!digitos(d) || (d.size() != 6 && d.size() != 8)) return {};
  const int dia = dois(d, 0), mes = dois(d, 2);
  if (dia < 1 || dia > 31 || mes < 1 || mes > 12) return {};
  // With the year first, plain text comparison orders the dates: "311224" gives "241231", which
  // sorts before "250101" from "010125". Both keys must have the same length for this to hold.
  return std::string(d.substr(4)) + std::string(d.substr(2, 2)) + std::string(d.substr(0, 2));
}

bool em_ordem_de_datas(std::string_view a, std::string_view b) {
  const std::string x = chave_de_data(a), y = chave_de_data(b);
  return !x.empty() && !y.empty() && x <= y;
}

// Numbers of digits compared by value: their leading zeros count for nothing.
bool em_ordem_de_numeros(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // Once stripped, the longer number is the larger, and equal lengths compare as text: "0099"
  // against "0100" becomes 2 digits against 3, in order. No conversion to an integer means no
  // overflow.
  return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

}  // namespace

bool caminho_valido(const char* caminho) {
  if (caminho == nullptr || caminho[0] == '\0') return false;
  const std::string c = caminho;
  const std::size_t barra = c.rfind('/');
  const std::string nome = barra == std::string::npos ? c : c.substr(barra + 1);
  if (nome.empty() || nome == "." || nome == "..") return false;
  // "a.txt" is looked up in ".", "/a.txt" in "/", and "x/y/a.txt" in "x/y".
  const std::string pasta = barra == std::string::npos ? "." : barra == 0 ? "/" : c.substr(0, barra);
  struct stat st;
  return ::stat(pasta.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool faixa_valida(const char* faixa, Faixa tipo) {
  if (faixa == nullptr) return false;
  const std::string_view f = faixa;
  const std::size_t metade = tipo == Faixa::Reducoes ? 4 : 6;
  if (f.size() != 2 * metade || !digitos(f)) return false;
  const std::string_view a = f.substr(0, metade), b = f.substr(metade);
  return tipo == Faixa::Datas ? em_ordem_de_datas(a, b) : em_ordem_de_numeros(a, b);
}

bool datas_validas(const char* inicio, const char* fim) {
  if (inicio == nullptr || fim == nullptr) return false;
  const std::string_view a = inicio, b = fim;
  // The length is tested here because chave_de_data also takes 6-digit dates.
  return a.size() == 8 && b.size() == 8 && em_ordem_de_datas(a, b);
}

bool numeros_validos(const char* inicio, const char* fim, std::size_t maximo) {
  if (inicio == nullptr || fim == nullptr) return false;
  const std::string_view a = inicio, b = fim;
  // The limit counts leading zeros too: with maximo 6, "0000100" is refused although its value is
  // 100.
  return digitos(a) && digitos(b) && a.size() <= maximo && b.size() <= maximo && em_ordem_de_numeros(a, b);
}

int entrega(const char* nome, const char* feito, const char* caminho, uint8_t bit) {
  if (feito != nullptr && caminho != nullptr && yv::install_file(feito, caminho)) return 0;
  // Kept before the first loga, since logging may itself change errno.
  const int erro = errno;
  loga(bit, "%s(): falhou ao renomear arquivo.", nome);
  loga(bit, "%s(): %s -> %s: errno=%d.", nome, texto_log(feito), texto_log(caminho), erro);
  return QUADRO2_ERRO_GRAVACAO;
}

}  // namespace quadro2

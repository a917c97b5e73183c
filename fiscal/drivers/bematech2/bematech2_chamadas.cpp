// The Bematech operations' shared ways of building and logging the maker's
// calls (see bematech2_chamadas.hpp).
#include "bematech2_chamadas.hpp"

#include <algorithm>
#include <cstdio>

#include "bin.h"
#include "yv_number.hpp"

namespace bematech2 {

using quadro2::kLogEntrada;
using quadro2::kLogFornecedor;
using quadro2::loga;

bool zero(const char* texto) {
  BIN8 v;
  // Null is swapped for the empty string before the conversion.
  return _ato8(&v, texto != nullptr ? texto : "") == 0;
}

bool valor_cabe(const char* texto, int digitos) {
  return texto != nullptr && texto[0] != '\0' && digitos_cabem(texto, digitos);
}

std::string campo_valor(const char* digitos, int largura, int d) {
  char buf[64];
  char* c = buf;
  // The helper writes through c, so p starts again at buf. The width asked for has to fit the 64
  // bytes with its closing NUL.
  quadro2::ecfaux_insere_valor(&c, digitos, largura, d);
  const char* p = buf;
  while (*p == '0') ++p;
  // Skipping zeros stops at the comma, so with width 14 and d 3 a zero value still comes out as
  // ",00".
  return p;
}

std::string valor_14(const char* digitos) { return campo_valor(digitos, 14, 3); }

std::string sem_brancos_no_fim(std::string t) {
  // With blanks only, or no text, the search gives npos; adding 1 wraps to 0 and the whole text is
  // erased.
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

std::optional<std::string> dois_digitos(int n) {
  // Tested before the cast, which would turn -1 into a huge unsigned number.
  if (n < 0) return std::nullopt;
  return yv::zero_padded(static_cast<uint64_t>(n), 2);
}

Cliente cliente(const char* cpf, const char* nome, const char* endereco) {
  Cliente c;
  quadro2::ecfaux_formata_dados_cliente(c.cpf, c.nome, c.endereco, cpf, nome, endereco);
  return c;
}

Cliente cliente_guardado() {
  return cliente(ecflocal_d.cliente_cpf_cnpj, ecflocal_d.cliente_nome, ecflocal_d.cliente_endereco);
}

std::string juntos(std::initializer_list<std::string_view> args) {
  std::string s;
  // A flag, not a test for empty s, keeps the place of an empty first argument: {"", "b"} gives
  // ";b".
  bool primeiro = true;
  for (auto a : args) {
    if (!primeiro) s += ';';
    primeiro = false;
    s += a;
  }
  return s;
}

void anuncia(int slot, std::initializer_list<std::string_view> args) {
  if (quadro2::log_ligado(kLogEntrada)) loga(kLogEntrada, "%s(%s)...", nome_funcao(slot), juntos(args).c_str());
}

int relata(int slot, std::initializer_list<std::string_view> args, int r) {
  if (quadro2::log_ligado(kLogFornecedor))
    loga(kLogFornecedor, "%s(%s)=%d.", nome_funcao(slot), juntos(args).c_str(), r);
  // The result passes through unchanged, so callers can return the log call itself.
  return r;
}

int chama_sem_argumentos(int slot) {
  int r = quadro2::chama_fornecedor<int()>(slot, [](auto f) { return f(); });
  return relata(slot, {}, r);
}

namespace {

// One promotional line for the closing message: cut to the columns, or, for
// a text that begins with '!', its characters each followed by a blank.
std::string linha_da_mensagem(const char* texto) {
  // A negative column count becomes 0 here; converted directly it would be an enormous limit.
  const std::size_t colunas = static_cast<std::size_t>(std::max<int>(FPBEMATECH2_colunas_ecf, 0));
  auto ajusta = [](char c) { return static_cast<char>(ECFIF_ajusta_carac(static_cast<unsigned char>(c))); };
  std::string linha;
  if (texto[0] == '!') {
    for (const char* p = texto + 1; *p != '\0' && linha.size() < colunas; ++p) {
      linha += ajusta(*p);
      // No blank is added past the last column: with 5 columns "!ABCD" gives "A B C".
      if (linha.size() < colunas) linha += ' ';
    }
  } else {
    for (const char* p = texto; *p != '\0' && linha.size() < colunas; ++p) linha += ajusta(*p);
  }
  return linha;
}

}  // namespace

std::string mensagem_promocional() {
  const unsigned char* linhas = quadro2::linhas_publicit();
  std::string m;
  for (int k = 0; k < quadro2::kLinhasPublicit; ++k) {
    if (!quadro2::linha_usada(linhas, k)) continue;
    std::string l = linha_da_mensagem(quadro2::texto_da_linha(linhas, k));
    loga(kLogEntrada, "linha_da_mensagem(%03d:%s).", k, l.c_str());
    m += l + "\r\n";
  }
  return m;
}

bool estado_em(std::initializer_list<unsigned char> estados) {
  unsigned char e = 0;
  // An unreadable state answers false, so callers take it as none of the states asked for.
  if (le_estado_do_ecf(&e) != 0) return false;
  for (unsigned char x : estados)
    if (x == e) return true;
  return false;
}

}  // namespace bematech2

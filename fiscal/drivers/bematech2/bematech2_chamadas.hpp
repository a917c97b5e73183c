// How the Bematech operations build and log the maker's calls: value texts
// as the maker's fields take them, the consumer texts, the calls with text
// arguments logged before and after, the promotional message of a closing,
// the printer's state asked for a recovery and the boundary of the exports.
#ifndef YV_BEMATECH2_CHAMADAS_HPP
#define YV_BEMATECH2_CHAMADAS_HPP

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bematech2.hpp"
#include "yv_boundary.hpp"

namespace bematech2 {

// ---- Arguments ----

using quadro2::digitos_cabem;
// Digits that a 14-character value field holds (its width less the comma).
constexpr int kDigitosValor = 13;

// The digit text reads as zero (null and empty included).
bool zero(const char* texto);

// A value the maker's field holds whole: digits only, leading zeros not
// counting, at most `digitos` of them. Null or empty is no value (it would
// go out as zero).
bool valor_cabe(const char* texto, int digitos = kDigitosValor);

// "A": a decimal field of `largura` characters with `d` - 1 decimals, its
// leading zeros dropped (a zero value gives the comma and the zeros).
std::string campo_valor(const char* digitos, int largura, int d);
// The interface's value as the maker takes it: 150 is "1,50", 50 ",50".
std::string valor_14(const char* digitos);

std::string sem_brancos_no_fim(std::string t);

// A non-fiscal index or report type as the maker's 2-digit field; nothing
// outside 0 to 99, which its last two digits would make another one.
std::optional<std::string> dois_digitos(int n);

// The consumer data, padded to 20, 30 and 79.
struct Cliente {
  char cpf[21], nome[31], endereco[80];
};
Cliente cliente(const char* cpf, const char* nome, const char* endereco);
Cliente cliente_guardado();

// ---- Logging of the maker's calls ----

std::string juntos(std::initializer_list<std::string_view> args);

// Before the call, under bit 32: "<name>(<a;b;...>)...".
void anuncia(int slot, std::initializer_list<std::string_view> args);

// After the call, under bit 4: "<name>(<a;b;...>)=<r>.".
int relata(int slot, std::initializer_list<std::string_view> args, int r);

// A call with text arguments only, as most of the maker's functions take them.
template <typename... T>
int chama_textos(int slot, T&... args) {
  using Assinatura = int(decltype((void)args, static_cast<char*>(nullptr))...);
  int r = quadro2::chama_fornecedor<Assinatura>(slot, [&](auto f) { return f(args.data()...); });
  return relata(slot, {std::string_view(args)...}, r);
}

int chama_sem_argumentos(int slot);

// ---- Closing ----

// The used promotional lines as the closing calls print them, each cut to
// the columns (a line beginning with '!' spread with blanks) and ended by
// CR LF.
std::string mensagem_promocional();

// The printer's state is one of these (false when it cannot be read).
bool estado_em(std::initializer_list<unsigned char> estados);

// ---- Exports ----

// What an operation answers when it could not run at all (out of memory).
constexpr int kFalhaInterna = FPBEMATECH2_SEM_RESPOSTA;

template <typename F>
int guarda(F&& f) {
  return yv::guard(kFalhaInterna, std::forward<F>(f));
}

}  // namespace bematech2

#endif

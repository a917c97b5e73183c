// The JSON push parser: a table-driven syntax machine fed one byte at a time
// (YJSONPAR) and the tree builder that receives its events (YJPARSER).
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apptypes0.h"
#include "json.h"
#include "json_internal.hpp"
#include "yv_boundary.hpp"

namespace {

// Character classes.
enum Classe : uint8_t {
  // The classes are the columns of the syntax table. C_RECUSA has to stay last before N_CLASSES,
  // because the loops that fill string and comment rows run up to it and so leave its column
  // refused.
  C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE, C_BACKS,
  C_SLASH, C_PLUS, C_MINUS, C_POINT, C_ZERO, C_STAR, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C,
  C_LOW_D, C_LOW_E, C_LOW_F, C_LOW_L, C_LOW_N, C_LOW_R, C_LOW_S, C_LOW_T, C_LOW_U, C_ABCDF,
  C_E, C_ETC, C_RECUSA, N_CLASSES
};

// Starts from two defaults, refusal below 32 and C_ETC above, then overrides single bytes. Tab,
// line feed and carriage return are lifted out of the refused range here; bytes from 128 up stay
// C_ETC and are therefore accepted in strings.
constexpr std::array<uint8_t, 256> monta_classes() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i < 32 ? C_RECUSA : C_ETC;
  t[' '] = C_SPACE;
  t['\t'] = t['\n'] = t['\r'] = C_WHITE;
  t['{'] = C_LCURB; t['}'] = C_RCURB; t['['] = C_LSQRB; t[']'] = C_RSQRB;
  t[':'] = C_COLON; t[','] = C_COMMA; t['"'] = C_QUOTE; t['\\'] = C_BACKS;
  t['/'] = C_SLASH; t['+'] = C_PLUS; t['-'] = C_MINUS; t['.'] = C_POINT;
  t['0'] = C_ZERO; t['*'] = C_STAR;
  for (int c = '1'; c <= '9'; ++c) t[c] = C_DIGIT;
  t['a'] = C_LOW_A; t['b'] = C_LOW_B; t['c'] = C_LOW_C; t['d'] = C_LOW_D; t['e'] = C_LOW_E;
  t['f'] = C_LOW_F; t['l'] = C_LOW_L; t['n'] = C_LOW_N; t['r'] = C_LOW_R; t['s'] = C_LOW_S;
  t['t'] = C_LOW_T; t['u'] = C_LOW_U;
  // 'E' is kept apart from the other capital hex digits because it can also start an exponent.
  t['A'] = t['B'] = t['C'] = t['D'] = t['F'] = C_ABCDF;
  t['E'] = C_E;
  return t;
}
constexpr auto kClasse = monta_classes();

// Bytes a string takes as they stand: all but the quote, the backslash and
// the control bytes (the NUL that ends a whole text included).
constexpr std::array<bool, 256> monta_simples() {
  // Must agree with row 7 of the syntax table: trata_texto skips over these bytes without
  // consulting it. The false entry for NUL is what stops that skip at the end of the text.
  std::array<bool, 256> t{};
  for (int i = 32; i < 256; ++i) t[i] = i != '"' && i != '\\';
  return t;
}
constexpr auto kSimples = monta_simples();

// Cells: a state (>= 0), an action (below -1) or an error (-1).
enum : int8_t {
  ERRO = -1, A_ABRE_OBJ = -2, A_ABRE_ARR = -3, A_FECHA_OBJ_VAZIO = -4, A_FECHA_OBJ = -5,
  A_FECHA_ARR = -6, A_VIRGULA = -7, A_DOIS_PONTOS = -8, A_ABRE_STR = -9, A_FECHA_STR = -10,
  A_MENOS = -11, A_ZERO = -12, A_DIGITO = -13, A_PONTO = -14, A_EXPOENTE = -15, A_TRUE = -16,
  A_FALSE = -17, A_NULL = -18, A_ESCAPE = -19, A_UNICODE = -20, A_COMENTARIO = -21,
  A_FIM_COMENTARIO = -22
};

// States: 0 before the top value, 1 after a value, 2 after "{", 3 after a comma in an object, 4
// after a key, 5 value expected, 6 after "[", 7 in a string, 8 after a backslash, 9 to 12 hex
// digits, 13 to 19 and 33 numbers, 20 to 29 literals, 30 to 32 comments, 34 and 35 between the
// halves of a surrogate pair.
constexpr int N_ESTADOS = 36;
using Tabela = std::array<std::array<int8_t, N_CLASSES>, N_ESTADOS>;

constexpr Tabela monta_tabela() {
  Tabela t{};
  // A cell that no later line sets stays a refusal, so a new state accepts nothing until its row
  // is filled.
  for (auto& linha : t)
    for (auto& c : linha) c = ERRO;
  auto ws = [&](int s, int8_t v) { t[s][C_SPACE] = v; t[s][C_WHITE] = v; };
  auto digitos = [&](int s, int8_t v) { t[s][C_ZERO] = v; t[s][C_DIGIT] = v; };
  // A number has no closing mark, so its states need the same exits as state 1: a blank, a closing
  // bracket or a comma ends it.
  auto fim_numero = [&](int s) {
    ws(s, 1);
    t[s][C_RCURB] = A_FECHA_OBJ;
    t[s][C_RSQRB] = A_FECHA_ARR;
    t[s][C_COMMA] = A_VIRGULA;
  };
  // State 0 opens objects and arrays only; a bare number, string or literal is refused as top
  // value.
  ws(0, 0); t[0][C_LCURB] = A_ABRE_OBJ; t[0][C_LSQRB] = A_ABRE_ARR; t[0][C_SLASH] = A_COMENTARIO;
  fim_numero(1); t[1][C_SLASH] = A_COMENTARIO;
  // "}" is accepted in state 2 but not in state 3, so "{}" passes while an object with a comma
  // before its "}" is refused.
  ws(2, 2); t[2][C_RCURB] = A_FECHA_OBJ_VAZIO; t[2][C_QUOTE] = A_ABRE_STR; t[2][C_SLASH] = A_COMENTARIO;
  ws(3, 3); t[3][C_QUOTE] = A_ABRE_STR; t[3][C_SLASH] = A_COMENTARIO;
  ws(4, 4); t[4][C_COLON] = A_DOIS_PONTOS; t[4][C_SLASH] = A_COMENTARIO;
  for (int s : {5, 6}) {
    ws(s, static_cast<int8_t>(s));
    t[s][C_LCURB] = A_ABRE_OBJ; t[s][C_LSQRB] = A_ABRE_ARR; t[s][C_QUOTE] = A_ABRE_STR;
    t[s][C_SLASH] = A_COMENTARIO; t[s][C_MINUS] = A_MENOS; t[s][C_ZERO] = A_ZERO;
    t[s][C_DIGIT] = A_DIGITO; t[s][C_LOW_F] = A_FALSE; t[s][C_LOW_N] = A_NULL; t[s][C_LOW_T] = A_TRUE;
  }
  // This cell is the one difference between states 5 and 6: "[]" is an empty array, but in "[1,]"
  // the bracket meets state 5 and is refused.
  t[6][C_RSQRB] = A_FECHA_ARR;
  for (int c = 0; c < C_RECUSA; ++c) t[7][c] = 7;
  // Blanks are split into two classes for this row: a plain space is string content, a raw tab or
  // line break is an error.
  t[7][C_WHITE] = ERRO; t[7][C_QUOTE] = A_FECHA_STR; t[7][C_BACKS] = A_ESCAPE;
  for (int c : {C_QUOTE, C_BACKS, C_SLASH, C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T}) t[8][c] = 7;
  t[8][C_LOW_U] = 9;
  for (int s = 9; s <= 12; ++s)
    for (int c : {C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_ABCDF, C_E})
      t[s][c] = static_cast<int8_t>(s == 12 ? A_UNICODE : s + 1);
  // A minus needs a digit after it. State 14, the leading zero, has no digit cells, so "01" is
  // refused.
  t[13][C_ZERO] = 14; t[13][C_DIGIT] = 15;
  fim_numero(14); t[14][C_SLASH] = A_COMENTARIO; t[14][C_POINT] = A_PONTO;
  fim_numero(15); t[15][C_SLASH] = A_COMENTARIO; t[15][C_POINT] = A_PONTO;
  digitos(15, 15); t[15][C_LOW_E] = A_EXPOENTE; t[15][C_E] = A_EXPOENTE;
  fim_numero(16); t[16][C_SLASH] = A_COMENTARIO; digitos(16, 16); t[16][C_LOW_E] = 17; t[16][C_E] = 17;
  // States 17 and 18 have no exits of a finished number, so "1e" and "1e+" cannot end a value.
  t[17][C_PLUS] = 18; t[17][C_MINUS] = 18; digitos(17, 19);
  digitos(18, 19);
  fim_numero(19); digitos(19, 19);
  // Each state waits for one given letter and the last one leads to state 1. For "true" the path
  // is 20, 21, 22, 1; the value itself is still pending there.
  t[20][C_LOW_R] = 21; t[21][C_LOW_U] = 22; t[22][C_LOW_E] = 1;
  t[23][C_LOW_A] = 24; t[24][C_LOW_L] = 25; t[25][C_LOW_S] = 26; t[26][C_LOW_E] = 1;
  t[27][C_LOW_U] = 28; t[28][C_LOW_L] = 29; t[29][C_LOW_L] = 1;
  t[30][C_STAR] = 31;
  for (int c = 0; c < C_RECUSA; ++c) t[31][c] = t[32][c] = 31;
  t[31][C_STAR] = 32; t[32][C_STAR] = 32; t[32][C_SLASH] = A_FIM_COMENTARIO;
  fim_numero(33); digitos(33, 16); t[33][C_LOW_E] = 17; t[33][C_E] = 17;
  t[34][C_BACKS] = 35;
  t[35][C_LOW_U] = 9;
  return t;
}
constexpr Tabela kTabela = monta_tabela();

// The failure code of an empty cell, by state.
int codigo_do_estado(int s, int classe) {
  // A stray closing bracket before the top value counts as a structure error, other bytes there as
  // a bad character. States without a rule fall to the last line: "[}" fails in state 6 with the
  // structure code, "[1,]" in state 5 with the character code.
  if (s == 0) return classe == C_RCURB || classe == C_RSQRB ? YJPARSER_ERRO_ESTRUTURA : YJPARSER_ERRO_CARACTER;
  if (s == 2 || s == 3) return YJPARSER_ERRO_CHAVE;
  if (s == 4) return YJPARSER_ERRO_DOIS_PONTOS;
  if (s == 6) return YJPARSER_ERRO_ESTRUTURA;
  if ((s >= 9 && s <= 12) || s == 34 || s == 35) return YJPARSER_ERRO_UNICODE;
  if (s >= 13 && s <= 19) return YJPARSER_ERRO_NUMERO;
  if (s >= 20 && s <= 29) return YJPARSER_ERRO_LITERAL;
  return YJPARSER_ERRO_CARACTER;
}

bool estado_numerico(int s) { return (s >= 13 && s <= 19) || s == 33; }

// Events of the syntax parser.
enum Evento {
  // The values from YJSONPAR_T_INTEIRO (5) to YJSONPAR_T_STRING (10) must match those of Tipo,
  // because envia_pendente sends the pending type directly as an event.
  YJSONPAR_T_ARRAY_INICIO = 1, YJSONPAR_T_ARRAY_FIM, YJSONPAR_T_OBJETO_INICIO, YJSONPAR_T_OBJETO_FIM,
  YJSONPAR_T_INTEIRO, YJSONPAR_T_FLOAT, YJSONPAR_T_NULL, YJSONPAR_T_TRUE, YJSONPAR_T_FALSE,
  YJSONPAR_T_STRING, YJSONPAR_T_CHAVE
};
// Value types being collected.
enum Tipo { YJSONPAR_T_NENHUM = 0, T_INTEIRO = 5, T_NUMERO = 6, T_NULL = 7, T_TRUE = 8, T_FALSE = 9, T_STRING = 10 };
// Modes of the mode stack.
enum Modo : uint8_t { MODO_ARRAY = 1, MODO_FEITO = 2, MODO_CHAVE = 3, MODO_OBJETO = 4 };

// Callers pass only bytes the table took as hex digits, so what is left for the last line is 'A'
// to 'F'.
int hex_valor(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Picks the shortest UTF-8 form for the code point. U+20AC, for example, takes the three-byte
// branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, that is E2 82 AC.
void poe_utf8(std::string& s, uint32_t u) {
  if (u < 0x80) {
    s.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (u >> 6)));
    s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (u >> 12)));
    s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (u >> 18)));
    s.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// The syntax parser. The receiver answers false to stop the parse (memory).
template <typename Receptor>
class Sintaxe {
 public:
  explicit Sintaxe(Receptor& r) : receptor_(r) {
    texto_.reserve(3500);
    // The bottom entry matches neither an object nor an array, so a closing bracket without an
    // opening one fails in desempilha instead of emptying the stack.
    modos_[0] = MODO_FEITO;
  }

  int erro() const { return erro_; }
  void marca_erro(int e) { erro_ = e; }
  int estado() const { return estado_; }
  // 0 means that no container is open; -1, set by encerra, makes trata refuse further input.
  int topo() const { return topo_; }
  bool em_comentario() const { return em_comentario_; }
  // Consumes the bottom mode once the document is taken.
  void encerra() { topo_ = -1; }

  enum Fim { COMPLETO, RECUSADO, ACABOU };

  // A whole NUL-terminated text, as trata() byte by byte would take it, until
  // the top value closes (COMPLETO), a byte is refused (RECUSADO) or the text
  // ends first (ACABOU); *pos is the offset of the byte that decided. Runs
  // that leave the state as it is (blanks between tokens, the plain bytes of
  // a string, the digits of a number) are taken in one step.
  Fim trata_texto(const unsigned char* s, long* pos) {
    const unsigned char* p = s;
    for (;;) {
      *pos = p - s;  // what a failure to grow the text reports
      const unsigned char* q = p;
      switch (estado_) {
        case 7:
          while (kSimples[*q]) ++q;
          break;
        // State 14 is left out: a digit after a leading zero must reach trata to be refused.
        case 15: case 16: case 19:
          while (*q >= '0' && *q <= '9') ++q;
          break;
        // Here p itself moves and q follows it, so blanks are dropped and the text of a number
        // still pending in state 1 stays untouched.
        case 0: case 1: case 2: case 3: case 4: case 5: case 6:
          while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
          q = p;
          break;
        default: break;
      }
      if (q != p) {
        texto_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
        p = q;
      }
      // The terminator is tested before trata, which would refuse it as a control byte; an
      // unfinished text is thus told apart from a wrong one.
      if (*p == 0) {
        *pos = p - s;
        return ACABOU;
      }
      if (!trata(*p)) {
        *pos = p - s;
        return RECUSADO;
      }
      ++p;
      // Only the bracket that closes the top value leaves state 1 at the
      // bottom of the mode stack.
      if (estado_ == 1 && topo_ == 0) {
        *pos = p - s;
        // Returns at the closing bracket itself, so bytes that follow the top value are not
        // examined.
        return COMPLETO;
      }
    }
  }

  bool trata(int c) {
    // The range test guards the index into kClasse, since c comes from callers as a plain int.
    if (c < 0 || c > 255 || topo_ < 0) return falha(YJPARSER_ERRO_CARACTER);
    int classe = kClasse[static_cast<unsigned>(c)];
    int8_t cel = classe == C_RECUSA ? static_cast<int8_t>(ERRO) : kTabela[estado_][classe];
    if (cel == ERRO) return falha(codigo_do_estado(estado_, classe));
    if (cel >= 0) {
      // coleta needs both the state being left and the one being entered, so it runs before
      // estado_ changes.
      coleta(c, cel);
      estado_ = cel;
      return true;
    }
    return age(cel, c);
  }

 private:
  bool falha(int e) {
    erro_ = e;
    return false;
  }

  // Stores the byte according to the state it was read in. It runs for plain state changes only;
  // bytes that trigger an action are stored by age or unicode if they matter.
  void coleta(int c, int novo) {
    if (novo == 9) hex_ = 0;  // a \u begins, alone or as the second half of a pair
    if (estado_ == 7) {
      texto_.push_back(static_cast<char>(c));
    } else if (estado_ == 8) {
      switch (c) {
        case 'b': texto_.push_back('\b'); break;
        case 'f': texto_.push_back('\f'); break;
        case 'n': texto_.push_back('\n'); break;
        case 'r': texto_.push_back('\r'); break;
        case 't': texto_.push_back('\t'); break;
        case 'u': break;
        // A quote, backslash or slash stands for itself; the table lets no other byte reach this
        // branch.
        default: texto_.push_back(static_cast<char>(c));
      }
    } else if (estado_ >= 9 && estado_ <= 11) {
      hex_ = (hex_ << 4) | static_cast<uint32_t>(hex_valor(c));
    } else if (estado_numerico(estado_) && estado_numerico(novo)) {
      // Both states must be numeric, so the blank that ends "12 " is not added to the number's
      // text.
      texto_.push_back(static_cast<char>(c));
    }
  }

  bool envia(int evento) { return envia(evento, nullptr, 0); }
  bool envia(int evento, const char* t, std::size_t n) {
    if (receptor_(evento, t, n)) return true;
    return falha(YJPARSER_ERRO_MEMORIA);
  }
  bool envia_texto(int evento) { return envia(evento, texto_.data(), texto_.size()); }

  // Numbers and literals are delivered late, at the comma, bracket or comment that follows them,
  // as only that byte shows where a number ends. Strings are sent at their closing quote and leave
  // nothing pending.
  bool envia_pendente() {
    if (tipo_ == YJSONPAR_T_NENHUM) return true;
    int t = tipo_;
    tipo_ = YJSONPAR_T_NENHUM;
    bool ok = envia_texto(t);
    texto_.clear();
    return ok;
  }

  bool empilha(Modo m) {
    // Entry 0 is the bottom mark, so open containers use entries 1 to YJPARSER_PROFUNDIDADE, and
    // modos_ must have room for one entry more than that limit. Construtor counts one lower and
    // fits arrays of exactly the limit.
    if (topo_ >= YJPARSER_PROFUNDIDADE) return falha(YJPARSER_ERRO_PROFUNDIDADE);
    modos_[static_cast<std::size_t>(++topo_)] = m;
    return true;
  }

  bool desempilha(Modo m) {
    if (topo_ < 0 || modos_[static_cast<std::size_t>(topo_)] != m) return falha(YJPARSER_ERRO_ESTRUTURA);
    --topo_;
    return true;
  }

  Modo modo() const { return static_cast<Modo>(modos_[static_cast<std::size_t>(topo_)]); }

  bool age(int8_t acao, int c) {
    switch (acao) {
      case A_ABRE_OBJ:
        if (!empilha(MODO_CHAVE) || !envia(YJSONPAR_T_OBJETO_INICIO)) return false;
        estado_ = 2;
        return true;
      case A_ABRE_ARR:
        if (!empilha(MODO_ARRAY) || !envia(YJSONPAR_T_ARRAY_INICIO)) return false;
        estado_ = 6;
        return true;
      case A_FECHA_OBJ_VAZIO:
        // The mode is still MODO_CHAVE because no colon has been seen since the brace opened.
        if (!desempilha(MODO_CHAVE) || !envia(YJSONPAR_T_OBJETO_FIM)) return false;
        estado_ = 1;
        return true;
      case A_FECHA_OBJ:
      case A_FECHA_ARR: {
        bool obj = acao == A_FECHA_OBJ;
        // The bracket is matched first, so "[1}" fails before the 1 is sent. The pending value
        // must then go out before the end event, which makes the receiver leave this container.
        if (!desempilha(obj ? MODO_OBJETO : MODO_ARRAY)) return false;
        if (!envia_pendente() || !envia(obj ? YJSONPAR_T_OBJETO_FIM : YJSONPAR_T_ARRAY_FIM)) return false;
        estado_ = 1;
        return true;
      }
      case A_VIRGULA:
        if (modo() == MODO_ARRAY) {
          if (!envia_pendente()) return false;
          estado_ = 5;
        } else if (modo() == MODO_OBJETO) {
          if (!envia_pendente()) return false;
          // Back to expecting a key: this mode is what makes the next string a key and not a
          // value.
          modos_[static_cast<std::size_t>(topo_)] = MODO_CHAVE;
          estado_ = 3;
        } else {
          return false;  // after the top value; the failure code stays as it was
        }
        return true;
      case A_DOIS_PONTOS:
        if (modo() != MODO_CHAVE) return falha(YJPARSER_ERRO_DOIS_PONTOS);
        modos_[static_cast<std::size_t>(topo_)] = MODO_OBJETO;
        estado_ = 5;
        return true;
      case A_ABRE_STR:
        texto_.clear();
        tipo_ = T_STRING;
        estado_ = 7;
        return true;
      case A_FECHA_STR: {
        // The same action closes keys and values; the mode tells them apart and also picks the
        // next state, 4 to wait for a colon or 1 after a value.
        bool chave = modo() == MODO_CHAVE;
        tipo_ = YJSONPAR_T_NENHUM;
        bool ok = envia_texto(chave ? YJSONPAR_T_CHAVE : YJSONPAR_T_STRING);
        texto_.clear();
        estado_ = chave ? 4 : 1;
        return ok;
      }
      case A_MENOS:
      case A_ZERO:
      case A_DIGITO:
        texto_.clear();
        // The first character is stored here because coleta does not run for actions.
        texto_.push_back(static_cast<char>(c));
        tipo_ = T_INTEIRO;
        estado_ = acao == A_MENOS ? 13 : acao == A_ZERO ? 14 : 15;
        return true;
      case A_PONTO:
      case A_EXPOENTE:
        // From here on the number is a float and is passed on as text. "1.5e3" goes through states
        // 15, 33, 16, 17 and 19 and arrives spelled as it was read.
        texto_.push_back(static_cast<char>(c));
        tipo_ = T_NUMERO;
        estado_ = acao == A_PONTO ? 33 : 17;
        return true;
      case A_TRUE: tipo_ = T_TRUE; estado_ = 20; return true;
      case A_FALSE: tipo_ = T_FALSE; estado_ = 23; return true;
      case A_NULL: tipo_ = T_NULL; estado_ = 27; return true;
      case A_ESCAPE:
        estado_ = 8;
        return true;
      case A_UNICODE:
        return unicode(c);
      case A_COMENTARIO: {
        if (!envia_pendente()) return false;
        Modo m = modo();
        if (m == MODO_ARRAY || m == MODO_OBJETO)
          estado_salvo_ = (estado_ == 5 || estado_ == 6) ? estado_ : 1;
        else
          estado_salvo_ = estado_;
        em_comentario_ = true;
        estado_ = 30;
        return true;
      }
      case A_FIM_COMENTARIO:
        em_comentario_ = false;
        estado_ = estado_salvo_;
        return true;
      default:
        return falha(YJPARSER_ERRO_CARACTER);
    }
  }

  bool unicode(int c) {
    // hex_ holds the first three digits; the fourth arrives here as c.
    uint32_t u = (hex_ << 4) | static_cast<uint32_t>(hex_valor(c));
    if (alto_ != 0) {
      if (u < 0xDC00 || u > 0xDFFF) return falha(YJPARSER_ERRO_UNICODE);
      poe_utf8(texto_, 0x10000 + (((alto_ & 0x3FF) << 10) | (u & 0x3FF)));
      alto_ = 0;
    } else if (u >= 0x80 && u <= 0xFF) {
      texto_.push_back(static_cast<char>(u));  // the system's texts are Latin-1
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      alto_ = u;
      estado_ = 34;
      return true;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return falha(YJPARSER_ERRO_UNICODE);
    } else {
      poe_utf8(texto_, u);
    }
    estado_ = 7;
    return true;
  }

  Receptor& receptor_;
  int estado_ = 0;
  int estado_salvo_ = 0;
  // Type of a value begun but not yet sent; its text, if it has one, is in texto_.
  int tipo_ = YJSONPAR_T_NENHUM;
  bool em_comentario_ = false;
  int erro_ = YJPARSER_OK;
  // High half of a surrogate pair waiting for its low half; 0 when there is none.
  uint32_t alto_ = 0;
  uint32_t hex_ = 0;
  int topo_ = 0;
  std::array<uint8_t, 128> modos_{};
  std::string texto_;
};

// Builds the tree from the events; answers false when a node cannot be made,
// so that a value is never silently missing from the tree. Nodes and short
// texts come from the parse's arena; a tree is the same to its users.
struct Construtor {
  yvjson::Arena arena;
  YJSON* raiz = nullptr;
  // Index of the innermost open container in pilha, -1 when none is open. ultimo holds the last
  // child at each level, which lets a node be appended without walking the siblings.
  int nivel = -1;
  // Key read but not yet given to a member; owned here until adiciona moves it into the node.
  char* chave = nullptr;
  bool chave_na_arena = false;
  std::array<YJSON*, YJPARSER_PROFUNDIDADE> pilha{};
  std::array<YJSON*, YJPARSER_PROFUNDIDADE> ultimo{};

  // Frees what a stopped parse leaves behind. Whoever hands the tree out must set raiz to null
  // first, or it would be freed here.
  ~Construtor() {
    yvjson::libera_texto(chave, chave_na_arena);
    YJSON_destroi(raiz);
  }

  void adiciona(YJSON* no) {
    YJSON* pai = pilha[static_cast<std::size_t>(nivel)];
    if (pai->tipo == YJSON_T_OBJECT) {
      no->nome = chave;  // the key moves into the node
      // The arena mark must travel with the key, since it tells how the text has to be released
      // later.
      if (chave_na_arena) no->alocacao |= yvjson::ALOC_NOME;
      chave = nullptr;
    }
    yvjson::anexa_apos(pai, ultimo[static_cast<std::size_t>(nivel)], no);
    ultimo[static_cast<std::size_t>(nivel)] = no;
  }

  YJSON* com_texto(uint32_t tipo, const char* t, std::size_t n) {
    YJSON* no = arena.no(tipo);
    if (no == nullptr) return nullptr;
    bool na_arena = false;
    no->value.texto = arena.texto(t, n, na_arena);
    if (no->value.texto == nullptr) {
      YJSON_destroi(no);
      return nullptr;
    }
    if (na_arena) no->alocacao |= yvjson::ALOC_TEXTO;
    return no;
  }

  // As YJSON_cria_int_lendo_string: up to 19 digits are the low word of the
  // magnitude, read here; longer ones go through the large-decimal reader,
  // and more than 42 digits stay number text.
  YJSON* inteiro(const char* t, std::size_t n) {
    // n counts the sign, digitos does not. Nineteen digits stay below 10^19 and so fit 64 bits,
    // whose limit is about 1.8 * 10^19; twenty might not.
    const bool neg = t[0] == '-';
    const char* d = neg ? t + 1 : t;
    const std::size_t digitos = n - (neg ? 1 : 0);
    if (digitos > 19 && !yvjson::digitos_cabem(d)) return com_texto(YJSON_T_NUMERO_TEXTO, t, n);
    YJSON* no = arena.no(neg ? YJSON_T_INTEIRO_NEGATIVO : YJSON_T_INTEIRO);
    if (no == nullptr) return nullptr;
    if (digitos <= 19) {
      uint64_t v = 0;
      for (std::size_t i = 0; i < digitos; ++i) v = v * 10 + static_cast<uint64_t>(d[i] - '0');
      // Stored low byte first whatever the machine's byte order: 258 gives 02 01. The sign is left
      // to the node type.
      for (int i = 0; i < 8; ++i) no->value.bin[i] = static_cast<unsigned char>(v >> (8 * i));
    } else {
      BINQ18 m;
      std::memset(&m, 0, sizeof m);
      BINQ18_atob(&m, d);
      std::memcpy(no->value.bin, &m, sizeof m);
    }
    return no;
  }

  bool operator()(int evento, const char* t, std::size_t n) {
    switch (evento) {
      case YJSONPAR_T_ARRAY_INICIO:
      case YJSONPAR_T_OBJETO_INICIO: {
        YJSON* no = arena.no(evento == YJSONPAR_T_ARRAY_INICIO ? YJSON_T_ARRAY : YJSON_T_OBJECT);
        if (no == nullptr) return false;
        if (raiz == nullptr) {
          raiz = no;
          nivel = 0;
        } else {
          // The new container is attached while nivel still points at its parent, and only then
          // does the level go up.
          adiciona(no);
          ++nivel;
        }
        pilha[static_cast<std::size_t>(nivel)] = no;
        // The slot may still hold a child of an earlier container at this depth: in "[[1],[2]]"
        // the 2 would otherwise be linked after the 1.
        ultimo[static_cast<std::size_t>(nivel)] = nullptr;
        return true;
      }
      case YJSONPAR_T_ARRAY_FIM:
      case YJSONPAR_T_OBJETO_FIM:
        pilha[static_cast<std::size_t>(nivel)] = nullptr;
        --nivel;
        return true;
      case YJSONPAR_T_CHAVE: {
        yvjson::libera_texto(chave, chave_na_arena);
        chave = arena.texto(t, n, chave_na_arena);
        return chave != nullptr;
      }
      default: break;
    }
    YJSON* no = nullptr;
    switch (evento) {
      case YJSONPAR_T_INTEIRO: no = inteiro(t, n); break;
      case YJSONPAR_T_FLOAT: no = com_texto(YJSON_T_NUMERO_TEXTO, t, n); break;
      case YJSONPAR_T_NULL: no = arena.no(YJSON_T_NULL); break;
      case YJSONPAR_T_TRUE: no = arena.no(YJSON_T_TRUE); break;
      case YJSONPAR_T_FALSE: no = arena.no(YJSON_T_FALSE); break;
      case YJSONPAR_T_STRING: no = com_texto(YJSON_T_STRING, t, n); break;
      default: break;
    }
    // Answering false here is reported by the syntax parser as a memory failure.
    if (no == nullptr) return false;
    adiciona(no);
    return true;
  }
};

}  // namespace

// construtor is declared first because sintaxe keeps a reference to it; it is built earlier and
// destroyed later. That reference points inside this object, so a byte-wise move or copy would
// break it.
struct YJPARSER {
  Construtor construtor;
  Sintaxe<Construtor> sintaxe{construtor};
  bool terminado = false;
};

extern "C" {

YJPARSER* YJPARSER_cria(void) {
  // Building the parser reserves its text buffer and can throw; the guard turns that into nullptr
  // so that no exception crosses the C interface.
  return yv::guard(static_cast<YJPARSER*>(nullptr), [] { return new YJPARSER; });
}

void YJPARSER_destroi(YJPARSER* p) { delete p; }

int YJPARSER_tratou_caracter(YJPARSER* p, int c) {
  if (p == nullptr) return 0;
  // Refuses bytes after success as well as after a failure; in both cases the stored code becomes
  // YJPARSER_ERRO_CARACTER.
  if (p->terminado) {
    p->sintaxe.marca_erro(YJPARSER_ERRO_CARACTER);
    return 0;
  }
  // The value text grows on the heap past its inline reserve; running out
  // of memory there is failure 10 like any other.
  int r = yv::guard(-1, [&] { return p->sintaxe.trata(c) ? 1 : 0; });
  if (r == 1) return 1;
  if (r < 0) p->sintaxe.marca_erro(YJPARSER_ERRO_MEMORIA);
  p->terminado = true;  // a refused parser takes nothing more
  return 0;
}

int YJPARSER_terminou(YJPARSER* p, YJSON** arvore) {
  if (p == nullptr) return 0;
  auto& s = p->sintaxe;
  // State 0 is accepted too, so a parser that has seen no top value answers 1 with a null tree.
  if (p->terminado || s.topo() != 0 || s.em_comentario() || (s.estado() != 0 && s.estado() != 1)) {
    s.marca_erro(YJPARSER_ERRO_ESTRUTURA);
    return 0;
  }
  YJSON* raiz = p->construtor.raiz;
  // Ownership leaves the parser here; with no place to put the tree, it is freed below.
  p->construtor.raiz = nullptr;
  if (arvore != nullptr)
    *arvore = raiz;
  else
    YJSON_destroi(raiz);
  s.encerra();
  p->terminado = true;
  return 1;
}

int YJPARSER_pega_ultima_falha(const YJPARSER* p) { return p != nullptr ? p->sintaxe.erro() : 0; }

// The caller owns the tree returned. offset and codigo may be null and are written on a refusal or
// a memory failure; a null text, or one that ends before its top value closes, gives nullptr
// without touching them.
YJSON* YJSON_parse_str_erro(const char* texto, long* offset, int* codigo) {
  if (texto == nullptr) return nullptr;
  YJPARSER* p = YJPARSER_cria();
  if (p == nullptr) {
    if (offset != nullptr) *offset = 0;
    if (codigo != nullptr) *codigo = YJPARSER_ERRO_MEMORIA;
    return nullptr;
  }
  // The same steps as YJPARSER_tratou_caracter byte by byte, without the
  // call per byte. White space and comments before the top value are taken
  // like any other bytes: the document is complete only once its top value
  // closes.
  long pos = 0;
  auto fim = Sintaxe<Construtor>::RECUSADO;
  const auto* s = reinterpret_cast<const unsigned char*>(texto);
  int r = yv::guard(-1, [&] {
    fim = p->sintaxe.trata_texto(s, &pos);
    return 0;
  });
  if (r < 0) {
    // The value text could not grow: failure 10 at the byte being taken.
    p->sintaxe.marca_erro(YJPARSER_ERRO_MEMORIA);
    fim = Sintaxe<Construtor>::RECUSADO;
  }
  YJSON* arvore = nullptr;
  if (fim == Sintaxe<Construtor>::COMPLETO) {
    arvore = p->construtor.raiz;
    // The tree is taken out before the parser is destroyed, since its destructor frees whatever
    // raiz still holds.
    p->construtor.raiz = nullptr;
  } else if (fim == Sintaxe<Construtor>::RECUSADO) {
    if (offset != nullptr) *offset = pos;
    if (codigo != nullptr) *codigo = p->sintaxe.erro();
  }
  YJPARSER_destroi(p);
  return arvore;
}

YJSON* YJSON_parse_string(const char* texto) { return YJSON_parse_str_erro(texto, nullptr, nullptr); }

}  // extern "C"

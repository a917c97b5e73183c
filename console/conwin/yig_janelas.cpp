// The console windows: the window table and YIGK.CFG, each window's contents, its cells on the local console and its two windows on the presentations.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conio_iface.hpp"
#include "conwin.h"
#include "kigy.h"
#include "latin1.h"
#include "yig_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_exit.hpp"
#include "yv_file.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

extern "C" {
// Tested bit by bit: without YIGK_CONSOLE no cell is written, and without YIGK_POSICOES the
// windows take the fixed layout instead of their positions in YIGK.CFG.
uint32_t YIGK_modo_console = 0;
uint32_t YIG_sem_graficos = 0;
// Keeps the last error until inicia or a successful YIG_DesenhaJanela clears it, so operations
// that merely return it may report an older failure.
int32_t YIG_coderro = 0;
int32_t YIG_situacao = 0;
int32_t YIG_sem_funcao_2C = 0;
int32_t YIG_driver_grafico = 0;
char YIG_pathtodriver[256] = "";
}

namespace {

// One window. The defaults hold for whatever YIGK.CFG does not set; an empty conteudo marks a
// window whose contents are still to be allocated, and tamanho is colunas times linhas.
struct YIG_janela {
  uint16_t colunas = 39;
  uint16_t linhas = 1;
  uint8_t desenha = 1;
  char titulo[67] = {};
  std::vector<char> conteudo;  // tamanho + 1 bytes
  int32_t tamanho = 0;
  // Both starts count from 0; celula adds 1 to reach the console's coordinates.
  int32_t coluna_inicial = 0;
  int32_t linha_inicial = 0;
  uint8_t fundo_cor = 0;
  uint8_t fonte_cor = 15;
};

struct Cor {
  char nome[16];
  uint32_t valor;
};
constexpr Cor YIG_cor[16] = {{"BRANCO", 15},     {"AZUL", 1},          {"VERDE", 2},         {"CYAN", 3},
                             {"VERMELHO", 4},    {"MAGENTA", 5},       {"MARROM", 6},        {"LIGHTGRAY", 7},
                             {"DARKGRAY", 8},    {"AZUL-CLARO", 9},    {"VERDE-CLARO", 10},  {"LIGHTCYAN", 11},
                             {"VERMELHO-CLARO", 12}, {"MAGENTA-CLARO", 13}, {"AMARELO", 14}, {"PRETO", 0}};

// Colours of the fixed layout, by window number modulo 10.
constexpr int kAtributosFixos[10] = {0x6F, 0x4F, 0x1E, 0x0A, 0x2F, 0x70, 0x3F, 0x1F, 0x0E, 0x5F};

// Beyond these a count or a size from the caller or YIGK.CFG is taken as
// memory that cannot be had, rather than asked of the allocator.
constexpr int kMaxJanelas = 32767;
// Two 16-bit sizes can multiply to over four thousand million, past an int32_t, so the product is
// taken in 64 bits and held to 16777216 before it is narrowed into tamanho.
constexpr int64_t kMaxConteudo = 1 << 24;

// Empty means not built. Pointers from janela and usavel point into it and die when it is cleared
// or assigned again.
std::vector<YIG_janela> g_tab;
// inicia replaces this only with a count above 5, so a smaller request keeps the count already in
// force.
int g_qtd = 5;
bool g_saida_registrada = false;

bool console() { return (YIGK_modo_console & YIGK_CONSOLE) != 0; }
bool posicoes() { return (YIGK_modo_console & YIGK_POSICOES) != 0; }
bool graficos() { return YIG_sem_graficos == 0; }

bool aloca_tabela() {
  if (g_qtd > kMaxJanelas) return false;
  try {
    g_tab.assign(static_cast<size_t>(g_qtd), YIG_janela{});
  } catch (const std::bad_alloc&) {
    g_tab.clear();
    return false;
  }
  for (int i = 0; i < g_qtd; ++i) {
    // Windows 0 to 13 are drawn by default; from 14 on, a DESENHA= line must turn them on.
    g_tab[static_cast<size_t>(i)].desenha = i < 14 ? 1 : 0;
    g_tab[static_cast<size_t>(i)].linha_inicial = i + 1;
  }
  return true;
}

// Must follow the reading of YIGK.CFG, which may change the sizes. A zero size still gets one
// byte, so conteudo is not empty afterwards. On false some windows may lack contents, and the
// callers drop the whole table.
bool aloca_conteudos() {
  try {
    for (YIG_janela& j : g_tab) {
      if (!j.conteudo.empty()) continue;
      const int64_t n = static_cast<int64_t>(j.colunas) * j.linhas;
      if (n > kMaxConteudo) return false;
      j.conteudo.assign(static_cast<size_t>(n) + 1, '\0');
      j.tamanho = static_cast<int32_t>(n);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Every operation on a window first makes sure the table exists.
bool garante_tabela() {
  // A table built here, outside inicia, has the default sizes and colours, because YIGK.CFG is not
  // read on this path.
  if (!g_tab.empty()) return true;
  if (!aloca_tabela()) {
    YIG_coderro = YIG_ERR_SEM_TABELA;
    return false;
  }
  if (!aloca_conteudos()) {
    // Without this the next call would find a table, take it as complete and index contents that
    // were never allocated.
    g_tab.clear();
    YIG_coderro = YIG_ERR_SEM_CONTEUDO;
    return false;
  }
  return true;
}

YIG_janela* janela(int w) {
  if (!garante_tabela() || w < 0 || w >= static_cast<int>(g_tab.size())) return nullptr;
  return &g_tab[static_cast<size_t>(w)];
}

// A window that is drawn; the others take no operation.
YIG_janela* usavel(int w) {
  YIG_janela* j = janela(w);
  return j != nullptr && j->desenha == 1 ? j : nullptr;
}

// True means the operation must stop; the error is already set.
bool sem_tamanho(const YIG_janela& j) {
  if (j.colunas != 0 && j.linhas != 0) return false;
  YIG_coderro = YIG_ERR_TAMANHO_ZERO;
  return true;
}

// Column 80 of line 25 is never written: the console would scroll.
void escreve_celula(int64_t coluna, int64_t linha, int atributo, int c) {
  // Anything outside the 80 by 25 screen is dropped, so callers need not clip. The 64-bit
  // arguments are checked before the casts, as a start read from YIGK.CFG plus an offset may not
  // fit an int.
  if (coluna < 1 || coluna > 80 || linha < 1 || linha > 25 || (coluna == 80 && linha == 25)) return;
  gotoxy(static_cast<int>(coluna), static_cast<int>(linha));
  textattr(atributo);
  putch(Y8859_filtra_carac(c & 0xFF));
}

// Draws one cell on the local console only; the window's conteudo and the presentations are left
// to the caller. p counts from 0 along the lines of the window.
void celula(int w, int64_t p, int c) {
  if (!console()) return;
  if (posicoes()) {
    if (w < 0 || w >= static_cast<int>(g_tab.size())) return;
    const YIG_janela& j = g_tab[static_cast<size_t>(w)];
    // The range test also guards the division below: with zero columns the product is 0 and every
    // p is refused.
    if (j.desenha != 1 || p < 0 || p >= static_cast<int64_t>(j.colunas) * j.linhas) return;
    escreve_celula(j.coluna_inicial + p % j.colunas + 1, j.linha_inicial + p / j.colunas + 1,
                   ((j.fundo_cor << 4) & 0x7F) | (j.fonte_cor & 0x0F), c);
    return;
  }
  if (w < 0 || w > 24 || p < 0 || p > 38) return;
  escreve_celula((w & 1) != 0 ? p + 1 : p + 41, 24 - w / 2, kAtributosFixos[w % 10], c);
}

// Blanks the cells without touching conteudo. In the fixed layout position 39 is asked for too,
// but celula drops it.
void limpa_celulas(int w, const YIG_janela& j) {
  if (!console()) return;
  const int64_t n = posicoes() ? static_cast<int64_t>(j.colunas) * j.linhas : 40;
  for (int64_t p = 0; p < n; ++p) celula(w, p, ' ');
}

// The rest of texto after chave, letters a-z of texto taken as upper case.
const char* depois_da_chave(const char* texto, const char* chave) { return YIG_compara_argumento(texto, chave); }

// The longest matching name wins, because AZUL is also the start of AZUL-CLARO: "AZUL-CLARO"
// matches both and gives 9, not 1. Text after the name is ignored, and an unknown name gives 15.
uint32_t cor_de(const char* valor) {
  int melhor = -1;
  size_t maior = 0;
  for (int i = 0; i < 16; ++i) {
    const size_t n = std::strlen(YIG_cor[i].nome);
    if (n > maior && depois_da_chave(valor, YIG_cor[i].nome) != nullptr) {
      melhor = i;
      maior = n;
    }
  }
  return melhor < 0 ? 15 : YIG_cor[melhor].valor;
}

// A number setting into its field: a value past the field, or no number,
// leaves the field as it was, never its wrapped low bits.
template <class T>
void numero(const char* v, T& campo) {
  // COLUNAS=70000 does not fit 16 bits, so the width stays as it was instead of becoming 4464.
  if (const auto n = yv::number_as<T>(v)) campo = *n;
}

bool le_yigk() {
  // The window chosen by the last VISOR= line, kept from line to line; settings before the first
  // such line, or for a window past the table, are ignored.
  int sel = -1;
  return yig::le_linhas("YIGK.CFG", [&](const char* linha) {
    if (const char* v = depois_da_chave(linha, "VISOR=")) {
      // No window is another window: what follows an unreadable one is ignored.
      const auto n = yv::number_as<uint16_t>(v);
      sel = n ? *n : -1;
      return;
    }
    if (sel < 0 || sel >= static_cast<int>(g_tab.size())) return;
    YIG_janela& j = g_tab[static_cast<size_t>(sel)];
    // Each key includes its equals sign, so COLUNAS= cannot match COLUNA_INICIAL= and the order of
    // the tests is free. For DESENHA= only a value starting with NAO hides the window.
    if (const char* v = depois_da_chave(linha, "COLUNA_INICIAL=")) numero(v, j.coluna_inicial);
    else if (const char* v = depois_da_chave(linha, "LINHA_INICIAL=")) numero(v, j.linha_inicial);
    else if (const char* v = depois_da_chave(linha, "FUNDO_COR=")) j.fundo_cor = static_cast<uint8_t>(cor_de(v));
    else if (const char* v = depois_da_chave(linha, "FONTE_COR=")) j.fonte_cor = static_cast<uint8_t>(cor_de(v));
    else if (const char* v = depois_da_chave(linha, "COLUNAS=")) numero(v, j.colunas);
    else if (const char* v = depois_da_chave(linha, "LINHAS=")) numero(v, j.linhas);
    else if (const char* v = depois_da_chave(linha, "TIT_MENSA=")) yv::copy_text(j.titulo, 61, v);
    else if (const char* v = depois_da_chave(linha, "DESENHA=")) j.desenha = depois_da_chave(v, "NAO") != nullptr ? 0 : 1;
  });
}

// The low digit of the attribute comes first: 0x1E with prefix YIGFU_ gives YIGFU_E1.TXT.
std::string nome_tela(const char* prefixo, int a) {
  const char* hex = "0123456789ABCDEF";
  return std::string(prefixo) + hex[a & 0x0F] + hex[a >> 4] + ".TXT";
}

// A colour screen's text: line feed to column 1 of the next line, carriage
// return to column 1, a backslash leaves its cell as it is.
void imprime_tela(const std::string& texto, int a) {
  // Long lines do not wrap: coluna runs past 80 and escreve_celula drops those cells until a line
  // feed or carriage return.
  int coluna = 1, linha = 1;
  for (const char ch : texto) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\n') {
      ++linha;
      coluna = 1;
    } else if (b == '\r') {
      coluna = 1;
    } else {
      if (b != '\\') escreve_celula(coluna, linha, a, b);
      ++coluna;
    }
  }
}

// All fills come before all texts, or a fill of a higher attribute would erase a text already
// printed. A fill file counts by its existence alone, and the last one found covers the earlier
// ones.
void telas_coloridas() {
  for (int a = 0; a < 256; ++a) {
    if (!yv::file_exists(nome_tela("YIGFU_", a))) continue;
    for (int linha = 1; linha <= 25; ++linha)
      for (int coluna = 1; coluna <= 80; ++coluna) escreve_celula(coluna, linha, a, ' ');
  }
  for (int a = 0; a < 256; ++a) {
    if (auto texto = yv::read_file(nome_tela("YIGFUN", a))) imprime_tela(*texto, a);
  }
}

int inicia(int n) {
  YIG_coderro = YIG_OK;
  if (console()) {
    initconio();
    // Registered once however often inicia runs; a failed registration is tried again next time.
    if (!g_saida_registrada) g_saida_registrada = yv::at_library_exit([](void*) { doneconio(); });
    nocursor();
    clrscr();
  }
  if (n > 5) g_qtd = n;
  g_tab.clear();
  if (!aloca_tabela()) YIG_coderro = YIG_ERR_SEM_TABELA;
  else if (!le_yigk()) YIG_coderro = YIG_ERR_SEM_LINHA;
  else if (!aloca_conteudos()) YIG_coderro = YIG_ERR_SEM_CONTEUDO;
  if (YIG_coderro != YIG_OK) {
    // Set aside during the teardown, which also drops the table, so that the caller and
    // YIG_coderro both get the first failure.
    const int erro = YIG_coderro;
    YIG_FinalizaModoGrafico();
    YIG_coderro = erro;
    return erro;
  }
  if (console() && posicoes()) telas_coloridas();
  if (graficos()) {
    // Every presentation gets these after its greeting.
    KIGY_limpa_buffer();
    KIGY_env_ou_buf_inicializa(KIGY_MODO_BUFFER);
    // Window k owns presentation windows 2k for its title and 2k + 1 for its contents, so window 3
    // uses 6 and 7. Only the contents window is given a size here.
    for (size_t k = 0; k < g_tab.size(); ++k)
      KIGY_env_ou_buf_def_janela(KIGY_MODO_BUFFER, static_cast<int>(2 * k + 1), g_tab[k].linhas, g_tab[k].colunas);
  }
  return YIG_OK;
}

}  // namespace

extern "C" {

int YIG_inicia_modo_grafico(int n) { return yv::guard(YIG_ERR_SEM_TABELA, [&] { return inicia(n); }); }

int YIG_FinalizaModoGrafico(void) {
  yv::guard_void([] {
    if (graficos()) KIGY_termina();
  });
  g_tab.clear();
  g_tab.shrink_to_fit();
  return YIG_OK;
}

// Without graphics nothing is drawn, not even on the console. For a window that cannot be used the
// result is whatever YIG_coderro already held.
int YIG_AbreJanela(int w) {
  if (!graficos()) return 0;
  if (usavel(w) != nullptr) YIG_DesenhaJanela(w);
  return YIG_coderro;
}

int YIG_FechaJanela(int) { return graficos() ? YIG_coderro : 0; }

int YIG_DesenhaJanela(int w) {
  return yv::guard(YIG_coderro, [&] {
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_coderro;
    limpa_celulas(w, *j);
    if (graficos()) {
      // This is the title from YIGK.CFG; a text given to YIG_escreve_titulo is not stored and does
      // not come back here.
      if (j->titulo[0] != '\0') {
        KIGY_limpa(2 * w);
        KIGY_escreve_texto(2 * w, j->titulo);
        KIGY_desenha(2 * w);
      }
      KIGY_limpa(2 * w + 1);
      KIGY_desenha(2 * w + 1);
    }
    YIG_coderro = YIG_OK;
    return YIG_OK;
  });
}

int YIG_escreve_titulo(int w, const char* texto) {
  return yv::guard(YIG_coderro, [&] {
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_coderro;
    // A null text stands for the configured title.
    if (texto == nullptr) texto = j->titulo;
    if (texto[0] != '\0' && graficos()) KIGY_escreve_texto(2 * w, texto);
    return YIG_OK;
  });
}

int YIG_poedisp(int w, int p, int c) {
  return yv::guard(YIG_OK, [&] {
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_OK;
    if (sem_tamanho(*j)) return YIG_ERR_TAMANHO_ZERO;
    // Narrowed first so that bytes above 127 compare equal to the stored char whatever its sign.
    const char ch = static_cast<char>(c);
    // An unchanged character is not sent again. p may equal tamanho, which is the extra last byte
    // of conteudo and still inside the vector.
    if (p < 0 || p > j->tamanho || j->conteudo[static_cast<size_t>(p)] == ch) return YIG_OK;
    if (graficos()) KIGY_escreve_caracter(2 * w + 1, p, c);
    celula(w, p, c);
    j->conteudo[static_cast<size_t>(p)] = ch;
    return YIG_OK;
  });
}

int YIG_poe_bloco_disp(int w, int p, const void* bytes, int n) {
  return yv::guard(YIG_OK, [&] {
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_OK;
    if (sem_tamanho(*j)) return YIG_ERR_TAMANHO_ZERO;
    // A block is taken whole or not at all: with 39 positions and p = 30, 9 bytes fit and 10 are
    // refused. The sum is made in 64 bits so that a large p cannot overflow.
    if (p < 0 || n < 0 || bytes == nullptr || static_cast<int64_t>(p) + n > j->tamanho) return YIG_OK;
    char* destino = j->conteudo.data() + p;
    if (std::memcmp(destino, bytes, static_cast<size_t>(n)) == 0) return YIG_OK;
    if (graficos()) KIGY_escreve_bloco_de_caracteres(2 * w + 1, p, bytes, n);
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (int k = 0; k < n; ++k) celula(w, static_cast<int64_t>(p) + k, b[k]);
    std::memcpy(destino, bytes, static_cast<size_t>(n));
    return YIG_OK;
  });
}

// Replaces the whole contents from position 0 rather than adding to them, and redraws every cell
// without comparing with what was there.
int YIG_acrescenta_linha(int w, const char* texto) {
  return yv::guard(YIG_OK, [&] {
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_OK;
    if (sem_tamanho(*j)) return YIG_ERR_TAMANHO_ZERO;
    if (graficos()) KIGY_escreve_texto(2 * w + 1, texto);
    const size_t n = yv::bounded_len(texto, static_cast<size_t>(j->tamanho));
    if (n > 0) std::memcpy(j->conteudo.data(), texto, n);
    // The rest becomes blanks so that no older text remains: "ABC" in 39 positions leaves 36
    // spaces. The final zero byte is not overwritten.
    std::memset(j->conteudo.data() + n, ' ', static_cast<size_t>(j->tamanho) - n);
    for (int32_t k = 0; k < j->tamanho; ++k) celula(w, k, static_cast<unsigned char>(j->conteudo[static_cast<size_t>(k)]));
    return YIG_OK;
  });
}

int YIG_LimpaJanela(int w) {
  return yv::guard(YIG_coderro, [&] {
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_coderro;
    // Stored as spaces, so a later space from YIG_poedisp counts as unchanged and is not sent.
    std::memset(j->conteudo.data(), ' ', static_cast<size_t>(j->tamanho));
    limpa_celulas(w, *j);
    if (graficos()) KIGY_limpa(2 * w + 1);
    return YIG_OK;
  });
}

// Goes to the presentations alone: neither conteudo nor the console changes. A negative p sends
// the window's size instead of a character.
int YIG_poe_sincro(int w, int p, int c) {
  return yv::guard(YIG_OK, [&] {
    if (!graficos()) return YIG_OK;
    YIG_janela* j = usavel(w);
    if (j == nullptr) return YIG_OK;
    if (sem_tamanho(*j)) return YIG_ERR_TAMANHO_ZERO;
    if (p < 0) KIGY_env_ou_buf_def_janela(KIGY_MODO_SINCRO, 2 * w + 1, j->linhas, j->colunas);
    else if (p <= j->tamanho) KIGY_escreve_sincro(2 * w + 1, p, c);
    return YIG_OK;
  });
}

void YIG_fim_sincro(void) { KIGY_fim_sincro(); }
int YIG_precisa_sincronizar(void) { return KIGY_precisa_sincronizar(); }

// Answers for windows that are not drawn too, and builds the default table if there is none.
int YIG_Linhas(int w) {
  const YIG_janela* j = janela(w);
  return j != nullptr ? j->linhas : 0;
}

int YIG_Colunas(int w) {
  const YIG_janela* j = janela(w);
  return j != nullptr ? j->colunas : 0;
}

// A zero size gives 0 here without setting YIG_coderro, unlike the writing operations.
int YIG_visor_disponivel(int w) {
  const YIG_janela* j = usavel(w);
  return j != nullptr && j->colunas != 0 && j->linhas != 0 ? 1 : 0;
}

int YIG_ajusta_situacao(void) { return KIGY_cmd_novo_simples('F'); }

}  // extern "C"

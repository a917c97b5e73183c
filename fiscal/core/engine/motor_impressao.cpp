// Line output, line templates and the document frame of everything the engine prints.
#include "motor_impressao.h"

#include <cstdio>
#include <cstring>

#include "motor_estado.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_relogio.h"
#include "yv_text.hpp"

namespace {

// Line buffers below are sized from this cap, so a replacement for the width role must not answer
// more than 58.
constexpr int kMaxColunas = 58;
constexpr int kLinhaModelo = 79;
constexpr int kLinhaCabecalho = 44;
// Characters of a header file line beyond this are read and dropped. The limit is wider than the
// paper, so the width decides what is printed.
constexpr int kMaxLinhaArquivo = 89;
constexpr int kMaxLinhasArquivo = 9;

// Empty means no header file. Only the path is kept: the file is opened again for each header, so
// an edited file takes effect at the next one.
char g_arquivo_cabecalho[MOTOR_MAX_ARQ_CABECALHO + 1] = "";

// Writes one BCD byte as two digits (0x15 gives "15") and answers the position after them, so that
// calls chain.
char* dois_digitos(char* p, unsigned char b) {
  motor_bcd_para_texto(p, &b, 1);
  return p + 2;
}

// dd/mm/ccyy
char* escreve_data(char* p, unsigned char dia, unsigned char mes, unsigned char seculo, unsigned char ano) {
  p = dois_digitos(p, dia);
  *p++ = '/';
  p = dois_digitos(p, mes);
  *p++ = '/';
  p = dois_digitos(p, seculo);
  return dois_digitos(p, ano);
}

// Writes one field at p; answers the characters written (at most 94).
int formata_campo(char* p, const motor_campo_modelo& campo) {
  // The low six bits are a length for digits, amounts and text, but option bits for dates, where
  // they are tested one by one.
  const int n = campo.formato & 0x3F;
  const unsigned char* v = static_cast<const unsigned char*>(campo.valor);
  char* inicio = p;
  switch (campo.formato >> 6) {
    case 0:
      if (n <= 16) {
        motor_bcd_para_texto(p, v, n);
        p += 2 * n;
      } else {
        // Lengths above 16 ask for blanks instead of leading zeros: 0x12 is 18, so 18 - 16 = 2
        // bytes, and 00 42 comes out as "  42". The call moves p itself, so nothing is added here.
        motor_bcd_para_texto_sem_zeros(&p, v, 100 + n - 16);
      }
      break;
    case 1: {
      // An 8-byte amount: integer bytes before the last, the decimal byte last.
      if (n <= 16) {
        // Length n counts the decimal byte too: 0x43 has n = 3, so 2 integer bytes are taken,
        // those just before v[7]. The clamp to 0..7 keeps the read inside the 8-byte amount.
        int inteiros = n - 1 < 0 ? 0 : (n - 1 < 7 ? n - 1 : 7);
        motor_bcd_para_texto(p, v + 7 - inteiros, inteiros);
        p += 2 * inteiros;
      } else {
        // 0x56 has n = 22, so k = 5 bytes from v + 2, which is 10 digits; 0x58 has n = 24, so k =
        // 7 and the whole integer part. Digits above the k bytes are left out silently.
        int k = n - 17 < 7 ? n - 17 : 7;
        if (k > 0) motor_bcd_para_texto_sem_zeros(&p, v + 7 - k, 100 + k);
      }
      *p++ = ',';
      p = dois_digitos(p, v[7]);
      break;
    }
    case 2:
      if (campo.formato & 0x08) {
        // The stored date has a two-digit year, so the century is worked out first: 95 gives 1995,
        // and 1995 / 100 % 100 = 19 is written before the 95.
        int ano = motor_ano_completo(motor_bcd_para_int(v[2]));
        p = escreve_data(p, v[0], v[1], motor_int_para_bcd(ano / 100 % 100), v[2]);
      } else {
        const motor_relogio* r = static_cast<const motor_relogio*>(campo.valor);
        p = escreve_data(p, r->dia, r->mes, motor_seculo_do_ano(r), r->ano);
        if (campo.formato & 0x02) {
          *p++ = ' ';
          p = dois_digitos(p, r->hora);
          *p++ = ':';
          p = dois_digitos(p, r->minuto);
        }
        // A blank stands in for the mark outside summer time, so the field keeps its 17 characters
        // and the columns after it do not move.
        if (campo.formato & 0x04) *p++ = r->verao ? 'V' : ' ';
      }
      break;
    default:
      motor_copia_imprimivel(p, reinterpret_cast<const char*>(v), n);
      p += n;
      break;
  }
  return static_cast<int>(p - inicio);
}

// Blanks from p up to the width, then the terminating NUL.
void completa(char* linha, int usado, int largura) {
  for (int i = usado; i < largura; ++i) linha[i] = ' ';
  // Text longer than the width is not cut, only terminated at its own end, so the buffer needs
  // room for the longer of the two plus the NUL.
  linha[usado > largura ? usado : largura] = '\0';
}

int linha_relatorio(const char* texto, int permite_dupla) {
  motor_mt.contador_linhas = 0;
  return motor_imprime_linha(texto, permite_dupla);
}

// A 44-character line of the working memory, centred for the width.
void imprime_centrada(const char* origem, int w) {
  char texto[kLinhaCabecalho + 1];
  // A full 44-character line may have no NUL after it, hence the bounded length and the terminated
  // copy.
  int n = static_cast<int>(yv::bounded_len(origem, kLinhaCabecalho));
  motor_copia_imprimivel(texto, origem, n);
  texto[n] = '\0';
  char linha[kMaxColunas + kLinhaCabecalho + 4];
  int usado = 0;
  if (texto[0] == '!') {
    // The block of 44 columns is centred, not the text in it, so lines of different length share a
    // left edge. In double width the block is 22 of the w / 2 columns: at 56 the margin is (28 -
    // 22) / 2 = 3, against (56 - 44) / 2 = 6 in single width.
    int margem = w >= 46 ? (w / 2 - 22) / 2 : 0;
    linha[usado++] = '!';
    for (int i = 0; i < margem; ++i) linha[usado++] = ' ';
    std::memcpy(linha + usado, texto + 1, static_cast<size_t>(n - 1));
    usado += n - 1;
  } else {
    int margem = w >= 45 ? (w - 44) / 2 : 0;
    for (int i = 0; i < margem; ++i) linha[usado++] = ' ';
    std::memcpy(linha + usado, texto, static_cast<size_t>(n));
    usado += n;
  }
  completa(linha, usado, w);
  linha_relatorio(linha, 1);
}

// Prints the header file and answers how many lines it gave. No path, a file that does not open
// and a file without printable lines all answer 0, which sends motor_imprime_cabecalho to the
// working memory.
int cabecalho_do_arquivo(int w) {
  if (g_arquivo_cabecalho[0] == '\0') return 0;
  FILE* f = std::fopen(g_arquivo_cabecalho, "r");
  if (f == nullptr) return 0;
  int impressas = 0;
  char linha[kMaxLinhaArquivo + 1];
  int n = 0;
  // The first character picks the kind: "!" prints double width, "_" prints single width without
  // the mark, and other lines are skipped uncounted. Resetting n starts the next line.
  auto fim_de_linha = [&]() {
    linha[n] = '\0';
    if (linha[0] == '!') {
      // The extra 1 is for the "!", which takes no column on paper.
      if (n > w / 2 + 1) linha[w / 2 + 1] = '\0';
      linha_relatorio(linha, 1);
      ++impressas;
    } else if (linha[0] == '_') {
      if (n > w + 1) linha[w + 1] = '\0';
      // Double width is off here, so "_!x" prints "!x" as plain text.
      linha_relatorio(linha + 1, 0);
      ++impressas;
    }
    n = 0;
  };
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\r') continue;
    if (c == '\n') {
      fim_de_linha();
      continue;
    }
    if (n < kMaxLinhaArquivo) linha[n++] = static_cast<char>(c);
  }
  // The last line may end at the end of the file without a newline.
  if (n > 0) fim_de_linha();
  std::fclose(f);
  // Only the answer is limited, not the printing: twelve lines are printed and 9 is answered,
  // which still fits the one-digit reply.
  return impressas < kMaxLinhasArquivo ? impressas : kMaxLinhasArquivo;
}

}  // namespace

unsigned char motor_campo_valor(const unsigned char* valor) {
  // Bytes 0 and 1 hold the four top digits that VALOR13 skips, since it starts at byte 2. An
  // amount of 01 00 in those bytes therefore needs VALOR17.
  return valor[0] == 0 && valor[1] == 0 ? MOTOR_CAMPO_VALOR13 : MOTOR_CAMPO_VALOR17;
}

// The width, the line output, the templates and the titles go through the role table, so a variant
// can replace one and the callers here follow it.
int motor_colunas() { return motor_papel.colunas(); }

int motor_colunas_base() {
  int c = motor_porta_atual().colunas();
  if (c > kMaxColunas) return kMaxColunas;
  return c > 0 ? c : 0;
}

int motor_imprime_linha(const char* texto, int permite_dupla) { return motor_papel.imprime_linha(texto, permite_dupla); }

int motor_imprime_linha_base(const char* texto, int permite_dupla) {
  if (texto == nullptr) texto = "";
  int largura = motor_colunas();
  int dupla = 0;
  if (permite_dupla && texto[0] == '!') {
    ++texto;
    // Each double-width character takes two columns, so at 56 columns 28 characters fit.
    largura /= 2;
    dupla = 1;
  }
  char linha[kMaxColunas + 2];
  // Text beyond the width is cut here, so callers may pass longer lines.
  int n = static_cast<int>(yv::bounded_len(texto, static_cast<size_t>(largura)));
  std::memcpy(linha, texto, static_cast<size_t>(n));
  completa(linha, n, largura);
  // The newline replaces the NUL that completa left at the width. With 58 columns, newline and NUL
  // fill the 60 bytes exactly.
  linha[largura] = '\n';
  linha[largura + 1] = '\0';
  return motor_porta_imprime(motor_porta_atual(), linha, dupla);
}

int motor_imprime_linha_relatorio(const char* texto) { return linha_relatorio(texto, 1); }

int motor_imprime_linha_contada(const char* texto, int permite_dupla) {
  // The reset comes before the count, so the counter stays at 10 after a full block and the
  // eleventh line is number 1 of the next.
  if (motor_mt.contador_linhas > 9) motor_mt.contador_linhas = 0;
  ++motor_mt.contador_linhas;
  return motor_imprime_linha(texto, permite_dupla);
}

int motor_imprime_linha_documento(const char* texto) {
  // Non-fiscal documents (linked or not) print in blocks of 10 lines.
  if (motor_mt.estado == 4 || motor_mt.estado == 5) return motor_imprime_linha_contada(texto, 0);
  return linha_relatorio(texto, 0);
}

void motor_imprime_modelo(const motor_campo_modelo* campos, const char* modelo) {
  motor_papel.imprime_modelo(campos, modelo);
}

// Fields are consumed in order across all the lines of the template; they do not start again after
// a carriage return.
void motor_imprime_modelo_base(const motor_campo_modelo* campos, const char* modelo) {
  if (modelo == nullptr) return;
  char linha[kLinhaModelo + 1];
  std::memset(linha, ' ', kLinhaModelo);
  int pos = 0;
  for (const char* m = modelo; *m != '\0'; ++m) {
    if (*m == '@') {
      // The end mark is not stepped over, so each "@" beyond the list prints nothing and never
      // reads past it.
      if (campos == nullptr || campos->formato == MOTOR_CAMPO_FIM) continue;
      char campo[128];
      int n = formata_campo(campo, *campos++);
      // A field that does not fit is cut at 79 characters, and later text is dropped until the
      // next carriage return.
      int cabe = kLinhaModelo - pos < n ? kLinhaModelo - pos : n;
      std::memcpy(linha + pos, campo, static_cast<size_t>(cabe));
      pos += cabe;
    } else if (*m == '\r') {
      linha[pos] = '\0';
      linha_relatorio(linha, 1);
      std::memset(linha, ' ', kLinhaModelo);
      pos = 0;
    } else if (pos < kLinhaModelo) {
      linha[pos++] = *m;
    }
  }
}

void motor_imprime_texto_modelo(const char* modelo) {
  static const motor_campo_modelo sem_campos[] = {{MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(sem_campos, modelo);
}

namespace {

// n blanks, then dashes up to the end column (exclusive).
void imprime_tracos(int n, int fim) {
  char linha[kMaxColunas + 1];
  if (n < 0) n = 0;
  int i = 0;
  // When n reaches the end column the line is all blanks, and an end column of 0 or less gives an
  // empty line.
  for (; i < n && i < fim; ++i) linha[i] = ' ';
  for (; i < fim; ++i) linha[i] = '-';
  linha[i > 0 ? i : 0] = '\0';
  linha_relatorio(linha, 0);
}

}  // namespace

void motor_imprime_separador() { imprime_tracos(0, motor_colunas()); }

// Column W - 3 counted from 1: the last three columns stay blank.
void motor_imprime_traco_valor(int n) { imprime_tracos(n, motor_colunas() - 3); }

// At 56 columns this is 39 blanks and then dashes up to column 53, 14 of them.
void motor_imprime_traco_total() { motor_imprime_traco_valor(motor_colunas() - 17); }

void motor_imprime_titulo(const char* texto) {
  if (texto == nullptr) texto = "";
  int w = motor_colunas();
  // One place is kept for the "!" put before the title.
  int max = w - 1 < kMaxColunas - 1 ? w - 1 : kMaxColunas - 1;
  int len = static_cast<int>(yv::bounded_len(texto, static_cast<size_t>(max > 0 ? max : 0)));
  char linha[kMaxColunas + 2];
  int usado = 0;
  linha[usado++] = '!';
  if (len < w / 2) {
    // Centred in the w / 2 double-width columns: "CUPOM" at 56 gets (28 - 5) / 2 = 11 blanks. A
    // longer title starts at the left edge and the line output cuts it.
    for (int i = 0; i < (w / 2 - len) / 2; ++i) linha[usado++] = ' ';
  }
  std::memcpy(linha + usado, texto, static_cast<size_t>(len));
  usado += len;
  completa(linha, usado, w);
  linha_relatorio(linha, 1);
}

void motor_imprime_cabecalho_titulo(const char* titulo) { motor_papel.imprime_cabecalho_titulo(titulo); }

void motor_imprime_cabecalho_titulo_base(const char* titulo) {
  motor_imprime_linha_coo();
  motor_imprime_titulo(titulo);
}

void motor_imprime_cabecalho_titulo_arg(const char* titulo, const char* argumento) {
  motor_papel.imprime_cabecalho_titulo_arg(titulo, argumento);
}

void motor_imprime_cabecalho_titulo_arg_base(const char* titulo, const char* argumento) {
  // Calls the role and not its base, so a variant that replaces the plain title also changes this
  // one.
  motor_imprime_cabecalho_titulo(argumento != nullptr && argumento[0] != '\0' ? argumento : titulo);
}

void motor_imprime_linha_coo() {
  // The fields below hold addresses, so the clock must be read before the template is expanded.
  motor_le_relogio(&motor_mt.relogio);
  const motor_campo_modelo campos[] = {
      {MOTOR_CAMPO_RELOGIO, &motor_mt.relogio},
      {MOTOR_CAMPO_BCD2, motor_mt.numero_ecf},
      {MOTOR_CAMPO_BCD3, motor_mt.coo},
      {MOTOR_CAMPO_FIM, nullptr},
  };
  int w = motor_colunas();
  // Every layout but the first is as long as the narrowest width it serves: 42, 45, 48, 50 and 56.
  // At 56 that is 17 for the clock, 9 + 10 for the cash number and 10 + 10 for the COO. The first
  // needs 40 columns.
  const char* modelo = w <= 41   ? "@  Caixa:@ COO:@\r"
                       : w <= 44 ? "@  Caixa:@   COO:@\r"
                       : w <= 47 ? "@    Caixa:@    COO:@\r"
                       : w <= 49 ? "@      Caixa:@     COO:@\r"
                       : w <= 55 ? "@      Caixa:@       COO:@\r"
                                 : "@         Caixa:@          COO:@\r";
  motor_imprime_modelo(campos, modelo);
}

void motor_imprime_linha_identificacao() {
  if (motor_ctx.tem_nome_modelo) {
    char linha[64];
    char nome[MOTOR_MAX_NOME_MODELO + 1];
    yv::copy_text(nome, sizeof nome, motor_ctx.nome_modelo);
    // A long name is cut to the buffer, and the line output then cuts to the width.
    std::snprintf(linha, sizeof linha, "Yelvane  IYRCB  %s", nome);
    linha_relatorio(linha, 1);
    return;
  }
  const motor_campo_modelo campos[] = {
      {MOTOR_CAMPO_TEXTO7, motor_mt.marca},
      {MOTOR_CAMPO_TEXTO5, motor_mt.modelo},
      {MOTOR_CAMPO_BCD4, motor_mt.resumo_mf},
      {MOTOR_CAMPO_FIM, nullptr},
  };
  motor_imprime_modelo(campos, "@  @  Fabr:@\r");
}

void motor_imprime_rodape() {
  motor_imprime_linha_coo();
  motor_imprime_linha_identificacao();
  motor_mt.cabecalho_impresso = 0;
}

int motor_imprime_cabecalho() {
  int w = motor_colunas();
  int n = cabecalho_do_arquivo(w);
  // A header taken from the file returns before cabecalho_impresso is set; the flag records only
  // the working memory header.
  if (n > 0) return n;
  motor_mt.cabecalho_impresso = 1;
  int impressas = 0;
  for (const auto* grupo : {motor_mt.cabecalho, motor_mt.contribuinte}) {
    for (int i = 0; i < 5; ++i) {
      // Empty lines leave no gap on paper and are not counted.
      if (grupo[i][0] == '\0') continue;
      imprime_centrada(grupo[i], w);
      ++impressas;
    }
  }
  return impressas;
}

void motor_imprime_centrada(const char* texto) { imprime_centrada(texto != nullptr ? texto : "", motor_colunas()); }

void motor_pede_cabecalho() {
  // The request is recorded even when the header is already out.
  motor_mt.cabecalho_pedido = 1;
  if (!motor_mt.cabecalho_impresso) motor_imprime_cabecalho();
}

int motor_define_arquivo_cabecalho(const char* caminho) {
  if (caminho == nullptr) caminho = "";
  // Checked before the copy, since a cut path would name another file. Whether the file exists is
  // not checked here; a missing one shows up as the fallback header.
  if (std::strlen(caminho) > static_cast<size_t>(MOTOR_MAX_ARQ_CABECALHO)) return 1;
  yv::copy_text(g_arquivo_cabecalho, sizeof g_arquivo_cabecalho, caminho);
  return 0;
}

int motor_cmd_cabecalho() {
  int n = motor_imprime_cabecalho();
  char r = static_cast<char>('0' + n);
  motor_responde(&r, 1);
  return MOTOR_OK;
}

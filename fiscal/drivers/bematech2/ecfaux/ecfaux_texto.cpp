// The frames' text routines: the fixed-width fields the printers, the makers'
// libraries and the register files expect, copies through the printer's
// character filter, and the readers of small text files of the working
// directory. No state, no logging.
#include <cctype>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>

#include "auxiliares.hpp"
#include "ecfaux.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace ecfaux {

namespace {

// Blanks of a long item description never go past this.
constexpr int kLimiteBrancos = 200;
// The first line of a number file is read up to this many characters.
constexpr int kLinhaNumero = 47;
// A Ctrl-Z byte ends the text for ecfaux_le_linha_texto just as the end of the file does.
constexpr int kCtrlZ = 0x1A;

// The cast to unsigned char keeps bytes above 127 positive, so an accented letter reaches the
// filter as 128 to 255 and not as a negative number.
char ajusta(char c) { return static_cast<char>(perfil().ajusta_carac(static_cast<unsigned char>(c))); }

bool eh_separador(char c) { return c == '.' || c == '/' || c == '-' || c == ' '; }

}  // namespace

bool ecfaux_digitos_exatos(std::string_view texto, std::size_t n) {
  return texto.size() == n && yv::digits_only(texto);
}

// Writes a right-aligned, zero-filled field with a decimal comma. d counts the comma itself, so
// two decimals need d = 3: "1250" with largura 8 puts the comma at index 5 and gives "00012,50".
// Leading digits that do not fit are dropped. The buffer needs largura + 1 bytes, and the cursor
// is left on the NUL so that the next field overwrites it.
void ecfaux_insere_valor(char** cursor, const char* digitos, int largura, int d) {
  if (cursor == nullptr || *cursor == nullptr) return;
  char* p = *cursor;
  if (largura < 0) largura = 0;
  const int virgula = largura - d;
  std::memset(p, '0', static_cast<std::size_t>(largura));
  // With d = 0 the comma's index equals largura, so the field has no comma.
  if (virgula >= 0 && virgula < largura) p[virgula] = ',';
  int j = digitos != nullptr ? static_cast<int>(std::strlen(digitos)) - 1 : -1;
  for (int i = largura - 1; i >= 0 && j >= 0; --i)
    if (i != virgula) p[i] = digitos[j--];
  p += largura;
  *p = '\0';
  *cursor = p;
}

// Works in place: the buffer must hold largura + 1 bytes, and a longer text is cut at largura.
void ecfaux_completa_com_brancos(char* texto, int largura) {
  if (texto == nullptr) return;
  if (largura < 0) largura = 0;
  int tam = static_cast<int>(yv::bounded_len(texto, static_cast<std::size_t>(largura)));
  std::memset(texto + tam, ' ', static_cast<std::size_t>(largura - tam));
  texto[largura] = '\0';
}

void ecfaux_copia_ajustando(char* destino, const char* origem, int n) {
  if (destino == nullptr) return;
  int i = 0;
  if (origem != nullptr)
    for (; i < n && origem[i] != '\0'; ++i) destino[i] = ajusta(origem[i]);
  destino[i] = '\0';
}

// contador carries the count from one call to the next, so several pieces share the one limit
// maximo. destino is passed by value: the caller must move it past the characters written before
// appending again.
void ecfaux_copia_ajustando_contando(char* destino, int* contador, const char* origem, int maximo) {
  if (destino == nullptr || contador == nullptr || origem == nullptr || maximo <= 0) return;
  while (*contador < maximo && *origem != '\0') {
    *destino++ = ajusta(*origem++);
    ++*contador;
  }
  *destino = '\0';
}

void ecfaux_normaliza_texto(char* destino, const char* origem, int n) {
  if (destino == nullptr) return;
  char* p = destino;
  if (origem != nullptr) {
    // The same index skips the leading blanks and copies, so those blanks use up part of n: "
    // ABCDE" with n = 5 yields "ABC".
    int i = 0;
    while (i < n && origem[i] == ' ') ++i;
    for (; i < n && origem[i] != '\0'; ++i) {
      if (origem[i] == '\n') {
        *p++ = ' ';
        break;
      }
      *p++ = ajusta(origem[i]);
    }
  }
  *p = '\0';
  auxiliares::tira_brancos_do_final(destino);
}

void ecfaux_acrescenta_ajustando(char** cursor, const char* texto, int* contador) {
  if (cursor == nullptr || *cursor == nullptr || contador == nullptr) return;
  char* p = *cursor;
  // The limit holds for the total in contador, not for this piece; once it is reached, further
  // texts add nothing.
  const int limite = perfil().max_descricao_longa;
  if (texto != nullptr)
    while (*contador < limite && *texto != '\0') {
      *p++ = ajusta(*texto++);
      ++*contador;
    }
  *p = '\0';
  *cursor = p;
}

// Pads up to coluna first, then to steps counted from coluna. With coluna 48 and passo 40, a count
// of 60 is 12 into the step, so 28 blanks bring it to 88. A count already on a boundary gets none.
void ecfaux_acrescenta_brancos(char** cursor, int* contador, int coluna, int passo) {
  if (cursor == nullptr || *cursor == nullptr || contador == nullptr) return;
  int falta = 0;
  if (*contador <= coluna) {
    falta = coluna - *contador;
  } else if (passo >= 1) {
    // Past the column, the text ends at the next multiple of the step; no
    // step (the column count still unknown) adds nothing there.
    int resto = (*contador - coluna) % passo;
    falta = resto > 0 ? passo - resto : 0;
  }
  char* p = *cursor;
  for (; *contador < kLimiteBrancos && falta > 0; --falta, ++*contador) *p++ = ' ';
  *p = '\0';
  *cursor = p;
}

// The answer is inverted: 0 means letters only, 1 means empty, null or holding some other
// character. Accented letters count as other characters.
int ecfaux_verifica_letras(const char* texto) {
  if (texto == nullptr || texto[0] == '\0') return 1;
  for (const char* p = texto; *p != '\0'; ++p) {
    bool letra = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z');
    if (!letra) return 1;
  }
  return 0;
}

int ecfaux_monta_unidade(char* saida, const char* unidade) {
  const int largura = perfil().largura_unidade;
  if (saida == nullptr) return 0;
  // The POS may fill the exported default unit to its last byte.
  const char* padrao = perfil().unidade_do_item;
  // The copy gives the default unit a NUL of its own, and it must live until the memcpy below,
  // because escolhida may point into it.
  std::string padrao_lido(padrao, yv::bounded_len(padrao, static_cast<std::size_t>(largura) + 1));
  const char* escolhida = "UN";
  if (ecfaux_verifica_letras(unidade) == 0) escolhida = unidade;
  else if (ecfaux_verifica_letras(padrao_lido.c_str()) == 0) escolhida = padrao_lido.c_str();
  std::size_t n = yv::bounded_len(escolhida, static_cast<std::size_t>(largura));
  std::memcpy(saida, escolhida, n);
  saida[n] = '\0';
  ecfaux_completa_com_brancos(saida, largura);
  return largura;
}

// Builds one text from the description and the used descriptive lines, padding after each piece so
// that the next starts on a column boundary. Leading digits and the blanks after them are left
// out: "123 CAFE" starts as "CAFE".
void ecfaux_monta_descricao_longa(char* saida, const char* descricao, int* contador, int coluna, int passo) {
  if (saida == nullptr || contador == nullptr) return;
  *contador = 0;
  char* p = saida;
  *p = '\0';
  if (descricao != nullptr && descricao[0] != '\0') {
    while (*descricao >= '0' && *descricao <= '9') ++descricao;
    while (*descricao == ' ') ++descricao;
    ecfaux_acrescenta_ajustando(&p, descricao, contador);
    ecfaux_acrescenta_brancos(&p, contador, coluna, passo);
  }
  const unsigned char* linhas = linhas_descritivo();
  for (int k = 0; k < kLinhasDescritivo; ++k) {
    if (!linha_usada(linhas, k)) continue;
    ecfaux_acrescenta_ajustando(&p, texto_da_linha(linhas, k), contador);
    ecfaux_acrescenta_brancos(&p, contador, coluna, passo);
  }
}

// Answers 0 when found, 1 for bad arguments, 2 when not found. Only the file's character is raised
// to upper case, so chave must be in upper case already. Line feeds and '#' comments are passed
// over without ending a partial match.
int ecfaux_procura_texto(std::FILE* arquivo, const char* chave, long* posicao) {
  if (arquivo == nullptr || chave == nullptr || chave[0] == '\0' || posicao == nullptr) return 1;
  const std::size_t tam = std::strlen(chave);
  std::size_t k = 0;
  long inicio = 0;
  bool comentario = false;
  for (;;) {
    long pos = std::ftell(arquivo);
    int c = std::fgetc(arquivo);
    // Tested before EOF so that a key ending the file is still found. One character beyond the key
    // has been read by then, so callers must seek before reading on.
    if (k == tam) {
      *posicao = inicio;
      return 0;
    }
    if (c == EOF) return 2;
    if (comentario) {
      comentario = c != '\n';
      continue;
    }
    if (c == '#') {
      comentario = true;
      continue;
    }
    if (c == '\n') continue;
    if (std::toupper(c) == static_cast<unsigned char>(chave[k])) {
      if (k == 0) inicio = pos;
      ++k;
    } else if (k > 0) {
      // A partial match may hide the key's real start inside it: look again
      // from the character after where the partial match began.
      if (std::fseek(arquivo, inicio + 1, SEEK_SET) != 0) return 2;
      k = 0;
      inicio = 0;
    }
  }
}

// buffer needs n + 2 bytes: a line of n characters is accepted, and its line feed and a NUL
// follow. A last line without a line feed answers 3, with its text kept in buffer.
int ecfaux_le_linha_na_posicao(std::FILE* arquivo, long posicao, char* buffer, int n, int* consumidos) {
  if (arquivo == nullptr || buffer == nullptr || consumidos == nullptr || n < 1) return 1;
  std::rewind(arquivo);
  if (posicao != 0 && std::fseek(arquivo, posicao, SEEK_SET) != 0) return 4;
  int i = 0;
  for (;;) {
    int c = std::fgetc(arquivo);
    if (c == EOF) {
      buffer[i] = '\0';
      *consumidos = i;
      return 3;
    }
    if (c == '\n') {
      buffer[i++] = '\n';
      buffer[i] = '\0';
      *consumidos = i;
      return 0;
    }
    if (i >= n) {
      buffer[0] = '\0';
      *consumidos = i + 1;
      return 2;
    }
    buffer[i++] = static_cast<char>(c);
  }
}

// The line returned starts at the key, not at the start of the file's line. proxima is the offset
// just past the line feed, ready to be passed as posicao to search on; it stays 0 on failure. A
// last line without a line feed answers 2.
int ecfaux_procura_linha(std::FILE* arquivo, long posicao, const char* chave, char* buffer, int n, long* proxima) {
  if (arquivo == nullptr || chave == nullptr || chave[0] == '\0' || buffer == nullptr || proxima == nullptr || n < 1)
    return 1;
  buffer[0] = '\0';
  *proxima = 0;
  std::rewind(arquivo);
  if (posicao != 0 && std::fseek(arquivo, posicao, SEEK_SET) != 0) return 4;
  long inicio = 0;
  if (ecfaux_procura_texto(arquivo, chave, &inicio) != 0) return 3;
  int consumidos = 0;
  if (ecfaux_le_linha_na_posicao(arquivo, inicio, buffer, n, &consumidos) != 0) {
    buffer[0] = '\0';
    return 2;
  }
  *proxima = inicio + consumidos;
  return 0;
}

// Only the length of chave is used, so linha must already begin with it, as ecfaux_procura_linha
// leaves it. valor needs largura + 1 bytes.
int ecfaux_pega_valor_da_linha(const char* chave, const char* linha, char* valor, int largura) {
  if (chave == nullptr || chave[0] == '\0' || linha == nullptr || linha[0] == '\0' || valor == nullptr ||
      largura <= 0)
    return 1;
  const std::size_t tam = std::strlen(chave);
  // Stops a line shorter than the key from sending p past its end.
  for (std::size_t i = 0; i < tam; ++i)
    if (linha[i] == '\0' || linha[i] == '\n') return 3;
  const char* p = linha + tam;
  while (*p == ' ') ++p;
  // A value longer than its field is refused, not cut: a name cut to its
  // width would be programmed as another name. Blanks, the CR of a CR LF
  // line and a comment after it ('#' on) are no part of it.
  std::size_t n = std::strcspn(p, "\n#");
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\r')) --n;
  if (n > static_cast<std::size_t>(largura)) return 4;
  int i = 0;
  for (; i < largura && *p != '\0' && *p != '\n'; ++i) valor[i] = ajusta(*p++);
  // Taken before the padding, which moves i up to largura; an empty value thus answers 2 with a
  // blank field.
  const bool vazio = i == 0;
  for (; i < largura; ++i) valor[i] = ' ';
  valor[i] = '\0';
  return vazio ? 2 : 0;
}

int ecfaux_copia_sem_marcadores(char* destino, const char* origem, int n) {
  if (origem == nullptr || destino == nullptr) return 0;
  int escritos = 0;
  while (escritos < n) {
    // Each marker is stepped over once, in this order: "![" goes whole, a
    // doubled "[[" leaves one.
    for (char marcador : {'!', '[', ']'})
      if (*origem == marcador) ++origem;
    // Tested after the markers are skipped, since they may be the last characters of the text.
    if (*origem == '\0') break;
    destino[escritos++] = ajusta(*origem++);
  }
  destino[escritos] = '\0';
  return escritos;
}

// n limits the characters read, not those kept: "12.345-6" with n = 6 gives "12345".
void ecfaux_tira_separadores(char* destino, const char* origem, int n) {
  if (destino == nullptr) return;
  char* p = destino;
  if (origem != nullptr)
    for (int i = 0; i < n && origem[i] != '\0'; ++i)
      if (!eh_separador(origem[i])) *p++ = origem[i];
  *p = '\0';
}

int ecfaux_le_linha_texto(std::FILE* arquivo, char* buffer, int n) {
  if (arquivo == nullptr || buffer == nullptr || n < 0) return 1;
  int i = 0;
  for (;;) {
    // The limit is tested before reading, so a line of exactly n characters answers 2 and its line
    // feed stays unread. buffer needs n + 1 bytes.
    if (i >= n) {
      buffer[i] = '\0';
      return 2;
    }
    int c = std::fgetc(arquivo);
    if (c == EOF) {
      buffer[i] = '\0';
      return std::ferror(arquivo) != 0 ? 1 : 2;
    }
    if (c == kCtrlZ) {
      buffer[i] = '\0';
      return 2;
    }
    if (c == '\n') {
      buffer[i] = '\0';
      return 0;
    }
    buffer[i++] = static_cast<char>(c);
  }
}

// Here 1 is success and 0 failure, with numero unchanged. Text after the digits is ignored, so "7
// X" gives 7, but leading zeros count towards maximo: "007" is refused when maximo is 2.
int ecfaux_le_numero_de_arquivo(const char* caminho, int maximo, int* numero) {
  if (caminho == nullptr || numero == nullptr) return 0;
  std::FILE* f = std::fopen(caminho, "r");
  if (f == nullptr) return 0;
  char linha[kLinhaNumero + 1];
  int r = ecfaux_le_linha_texto(f, linha, kLinhaNumero);
  std::fclose(f);
  // Only a line closed by a line feed within the limit passes; a number at the very end of the
  // file without one is refused.
  if (r != 0) return 0;
  int digitos = 0;
  long long valor = 0;
  for (; linha[digitos] >= '0' && linha[digitos] <= '9'; ++digitos) {
    valor = valor * 10 + (linha[digitos] - '0');
    // Checking after each digit keeps valor far below the range of long long, however many digits
    // follow.
    if (valor > INT_MAX) return 0;
  }
  if (digitos == 0 || digitos > maximo) return 0;
  *numero = static_cast<int>(valor);
  return 1;
}

}  // namespace ecfaux

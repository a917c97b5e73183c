// The BIOS-style keyboard: the type-ahead buffer, its console and remote back-ends, the key-code tables and names; built with the remote back-end (YV_CONKBD_COM_REMOTO, libyvconkbdr) and without (libyvconkbdc).
#include "conkbd.h"

#include <cstdio>

#include "conio_iface.hpp"
#ifdef YV_CONKBD_COM_REMOTO
#include "kigy.h"
#endif

extern "C" {
// A ring: leitura is the next key to take, escrita the next slot to fill, quantos the keys
// waiting. All zeros is an empty buffer.
CONKBD_buffer_reg CONKBD_buffer = {};
#ifdef YV_CONKBD_COM_REMOTO
// The back-ends that may be read; clearing a bit stops the polling of that one, as
// CONKBD_escala_buffer checks it on each call.
uint8_t CONKBD_habilitado = CONKBD_CONSOLE | CONKBD_REMOTO;
uint32_t KCONKBD_scantab[256];
#else
uint8_t CONKBD_habilitado = CONKBD_CONSOLE;
#endif
uint8_t CONKBD_inicializado = 0;
// Nonzero makes CONKBD_traduz give the keypad its own codes, 232 to 242, instead of digits and the
// point.
uint8_t CONKBD_teclado_numerico = 0;
// Null means the keys are read through conio_scr.
struct _win_st* NCONKBD_window = nullptr;
uint32_t NCONKBD_scantab[256];
uint8_t CONKBD_tabscan[256];
const char* CONKBD_tab_descri[256];
}

namespace {

// Curses key codes 0x100-0x1FF by their low byte, to BIOS key words.
void monta_scantab(uint32_t* t) {
  // Curses codes not listed below stay "no key", and le_de drops them instead of storing them.
  for (int i = 0; i < 256; ++i) t[i] = CONKBD_SEM_TECLA;
  t[2] = 0x5000;  // down
  t[3] = 0x4800;  // up
  t[4] = 0x4B00;  // left
  t[5] = 0x4D00;  // right
  t[6] = 0x4700;  // home
  for (int f = 0; f < 10; ++f) t[9 + f] = static_cast<uint32_t>(0x3B00 + 0x100 * f);  // F1-F10
  t[19] = 0x8500;                                                                      // F11
  t[20] = 0x8600;                                                                      // F12
  // F13 to F21 become the BIOS words of Shift-F1 to Shift-F9: F13 gives 0x5400, which
  // CONKBD_tabscan turns into 212, "Shift-F1".
  for (int f = 0; f < 9; ++f) t[21 + f] = static_cast<uint32_t>(0x5400 + 0x100 * f);  // F13-F21
  t[30] = 0x6700;  // F22
  t[31] = 0x8700;  // F23
  t[32] = 0x8800;  // F24
  t[74] = 0x5300;  // delete character
  t[75] = 0x5200;  // insert character
  t[82] = 0x5100;  // next page
  t[83] = 0x4900;  // previous page
  t[104] = 0x4F00; // end
}

void monta_tabscan(uint8_t* t) {
  // 255 marks a scan code without a key code; CONKBD_traduz answers -1 for it.
  for (int i = 0; i < 256; ++i) t[i] = 255;
  const int faixas[][2] = {{0x01, 0x01}, {0x0F, 0x19}, {0x1C, 0x1C}, {0x1E, 0x26}, {0x2C, 0x32}, {0x3B, 0x44},
                           {0x47, 0x49}, {0x4B, 0x4B}, {0x4D, 0x4D}, {0x4F, 0x71}, {0x73, 0x77}};
  // In these ranges the code is the scan code plus 128, at most 0x77 + 128 = 247, so it fits the
  // byte. F1, 0x3B, becomes 187.
  for (const auto& f : faixas)
    for (int s = f[0]; s <= f[1]; ++s) t[s] = static_cast<uint8_t>(s + 128);
  // Scan codes from 0x80 up would overflow the byte with 128 added, so they get listed codes in
  // the gaps, as do 0x0E and 0x4C.
  const int outros[][2] = {{0x0E, 128}, {0x4C, 184}, {0x84, 132}, {0x85, 197}, {0x86, 198}, {0x87, 180},
                           {0x88, 181}, {0x89, 182}, {0x8A, 183}, {0x8B, 242}, {0x8C, 179}, {0x8D, 250},
                           {0x8F, 185}, {0x91, 251}, {0x92, 248}, {0x93, 249}, {0x94, 142}, {0x97, 133},
                           {0x98, 137}, {0x99, 135}, {0x9B, 140}, {0x9D, 139}, {0x9F, 134}, {0xA0, 138},
                           {0xA1, 136}, {0xA2, 130}, {0xA3, 131}, {0xA5, 141}, {0xA6, 156}};
  for (const auto& o : outros) t[o[0]] = static_cast<uint8_t>(o[1]);
}

// Texts made from a pattern ("Ctrl-A", "F1", "Alt-Q" ...) live here.
char g_nomes[128][12];
// Slots of g_nomes handed out so far; monta_nomes takes 93 of the 128.
int g_usados = 0;

// The text stays valid after the return because the slot is static. There is no bound check: a new
// series in monta_nomes must still fit the 128 slots, and each text the 12 bytes with its final
// zero.
const char* nome(const char* formato, int v) {
  char* n = g_nomes[g_usados++];
  std::snprintf(n, sizeof g_nomes[0], formato, v);
  return n;
}

// d[primeiro] gets the name for de: with 187, "F%d", 1 and 10, F1 lands at 187 and F10 at 196.
void serie(const char** d, int primeiro, const char* formato, int de, int ate) {
  for (int v = de; v <= ate; ++v) d[primeiro + v - de] = nome(formato, v);
}

// The letters are given in keyboard row order because scan codes run along the rows: Q is 0x10, so
// its Alt code is 0x10 + 128 = 144, W is 145 and so on.
void letras(const char** d, int primeiro, const char* ls) {
  for (int i = 0; ls[i] != '\0'; ++i) d[primeiro + i] = nome("Alt-%c", ls[i]);
}

void monta_nomes(const char** d) {
  for (int i = 0; i < 256; ++i) d[i] = nullptr;
  g_usados = 0;
  // Fills 1 to 26 first; Backspace, Tab, Ctrl-Enter and Enter then replace their entries, so this
  // loop must stay ahead of them.
  for (int c = 1; c <= 26; ++c) d[c] = nome("Ctrl-%c", 'A' + c - 1);
  d[8] = "Backspace";
  d[9] = "Tab";
  d[10] = "Ctrl-Enter";
  d[13] = "Enter";
  d[27] = "Esc";
  d[28] = "Ctrl-\\ (barra invertida)";
  d[29] = "Ctrl-] (fecha colchete)";
  d[30] = "Ctrl-^ (circunflexo)";
  d[31] = "Ctrl-- (sinal de menos)";
  d[127] = "Ctrl-Backspace";
  const struct {
    int c;
    const char* n;
  } pontuacao[] = {{32, "(barra de espaco)"},         {33, "! (ponto de exclamacao)"}, {34, "\" (aspas)"},
                   {35, "# (sustenido)"},             {36, "$ (cifrao)"},              {37, "% (porcentagem)"},
                   {38, "& (e-comercial)"},           {39, "' (acento agudo)"},        {40, "( (abre parenteses)"},
                   {41, ") (fecha parenteses)"},      {42, "* (asterisco)"},           {43, "+ (sinal de adicao)"},
                   {44, ", (virgula)"},               {45, "- (sinal de menos)"},      {46, ". (ponto)"},
                   {47, "/ (barra)"},                 {58, ": (dois-pontos)"},         {59, "; (ponto-e-virgula)"},
                   {60, "< (sinal de menor)"},        {61, "= (sinal de igual)"},      {62, "> (sinal de maior)"},
                   {63, "? (ponto de interrogacao)"}, {64, "@ (arroba)"},              {91, "[ (abre colchete)"},
                   {92, "\\ (barra invertida)"},      {93, "] (fecha colchete)"},      {94, "^ (circunflexo)"},
                   {95, "_ (subscrito)"},             {96, "` (crase)"},               {123, "{ (abre chave)"},
                   {124, "| (barra vertical)"},       {125, "} (fecha chave)"},        {126, "~ (til)"},
                   {128, "Alt-Backspace"},            {129, "Alt-Esc"},                {130, "Alt-Insert"},
                   {131, "Alt-Delete"},               {132, "Ctrl-PageUp"},            {133, "Alt-Home"},
                   {134, "Alt-End"},                  {135, "Alt-PageUp"},             {136, "Alt-PageDown"},
                   {137, "Alt-(seta para cima)"},     {138, "Alt-(seta para baixo)"},  {139, "Alt-(seta para direita)"},
                   {140, "Alt-(seta para esquerda)"}, {141, "Alt-Tab"},                {142, "Ctrl-Tab"},
                   {143, "Shift-Tab"},                {156, "Alt-Enter"},              {179, "Alt-F12"},
                   {180, "Shift-F11"},                {181, "Shift-F12"},              {182, "Ctrl-F11"},
                   {183, "Ctrl-F12"},                 {184, "5(tec.numerico)"},        {185, "Ctrl-5(tec.numerico)"},
                   {197, "F11"},                      {198, "F12"},                    {199, "Home"},
                   {200, "(seta para cima)"},         {201, "PageUp"},                 {203, "(seta para esquerda)"},
                   {205, "(seta para direita)"},      {207, "End"},                    {208, "(seta para baixo)"},
                   {209, "PageDown"},                 {210, "Insert"},                 {211, "Delete"},
                   {243, "Ctrl-(seta para esquerda)"}, {244, "Ctrl-(seta para direita)"}, {245, "Ctrl-End"},
                   {246, "Ctrl-PageDown"},            {247, "Ctrl-Home"},              {248, "Ctrl-Insert"},
                   {249, "Ctrl-Delete"},              {250, "Ctrl-(seta para cima)"},  {251, "Ctrl-(seta para baixo)"}};
  // Digits and letters are left null on purpose of the lookup: CONKBD_descreve then builds their
  // one-character text itself.
  for (const auto& p : pontuacao) d[p.c] = p.n;
  letras(d, 144, "QWERTYUIOP");
  letras(d, 158, "ASDFGHJKL");
  letras(d, 172, "ZXCVBNM");
  serie(d, 187, "F%d", 1, 10);
  serie(d, 212, "Shift-F%d", 1, 10);
  serie(d, 222, "Ctrl-F%d", 1, 10);
  serie(d, 232, "Alt-F%d", 1, 11);
}

// The exported tables are the POS's to change: they are filled once, when
// the library is loaded.
struct Tabelas {
  // The two scan tables start with equal contents but are separate, so a change to the console's
  // does not touch the remote one's.
  Tabelas() {
    monta_scantab(NCONKBD_scantab);
#ifdef YV_CONKBD_COM_REMOTO
    monta_scantab(KCONKBD_scantab);
#endif
    monta_tabscan(CONKBD_tabscan);
    monta_nomes(CONKBD_tab_descri);
  }
} g_tabelas;

// The POS may write the buffer record: indexes are taken modulo its size.
int posicao(int32_t i) { return static_cast<int>(static_cast<uint32_t>(i) % CONKBD_TAM_BUFFER); }

// Tests with >= because the count can be written from outside and may lie above the size.
bool cheio() { return CONKBD_buffer.quantos >= CONKBD_TAM_BUFFER; }

// The caller must have checked cheio(): in a full ring this would overwrite the oldest unread key.
// Only the low 16 bits are kept.
void guarda(int tecla) {
  CONKBD_buffer_reg& b = CONKBD_buffer;
  b.teclas[posicao(b.escrita)] = tecla & 0xFFFF;
  b.escrita = (posicao(b.escrita) + 1) % CONKBD_TAM_BUFFER;
  ++b.quantos;
}

// Looks at the oldest key without removing it; CONKBD_traduz and the callers rely on
// CONKBD_SEM_TECLA for an empty buffer.
int espia() {
  const CONKBD_buffer_reg& b = CONKBD_buffer;
  return b.quantos > 0 ? b.teclas[posicao(b.leitura)] & 0xFFFF : CONKBD_SEM_TECLA;
}

int tira() {
  CONKBD_buffer_reg& b = CONKBD_buffer;
  // A negative count is treated as empty too, so the count is not driven further down.
  if (b.quantos <= 0) return CONKBD_SEM_TECLA;
  const int t = b.teclas[posicao(b.leitura)] & 0xFFFF;
  b.leitura = (posicao(b.leitura) + 1) % CONKBD_TAM_BUFFER;
  --b.quantos;
  return t;
}

// The keypad's keys as the POS keyboards send them (scan code and digit).
constexpr int kTecladoNumerico[][2] = {{0x4F31, 232}, {0x5032, 233}, {0x5133, 234}, {0x4B34, 235},
                                       {0x4C35, 236}, {0x4D36, 237}, {0x4737, 238}, {0x4838, 239},
                                       {0x4939, 240}, {0x5230, 241}, {0x532E, 242}};

// Only with room a back-end is read, so a key waiting there is never lost.
void le_de(int (*pega)(void), int (*traduz)(int)) {
  if (cheio()) return;
  const int k = pega();
  if (k < 0) return;
  const int w = traduz(k);
  // CONKBD_poe_no_buffer polls the back-ends again and so comes back here: one poll goes on taking
  // keys until none waits, one has no translation or the buffer is full. Each nested round has
  // stored a key, so the room left bounds the depth.
  if ((w & 0xFFFF) != CONKBD_SEM_TECLA) CONKBD_poe_no_buffer(w);
}

}  // namespace

extern "C" {

// Bits are only added here; switching a back-end off is done through CONKBD_habilitado.
void CONKBD_inicializa(void) { CONKBD_inicializado = static_cast<uint8_t>(CONKBD_inicializado | CONKBD_habilitado); }

void CONKBD_escala_buffer(void) {
  CONKBD_inicializa();
  const int ligados = CONKBD_inicializado & CONKBD_habilitado;
  if ((ligados & CONKBD_CONSOLE) != 0) le_de(NCONKBD_pega_tecla, NCONKBD_traduz);
#ifdef YV_CONKBD_COM_REMOTO
  if ((ligados & CONKBD_REMOTO) != 0) le_de(KCONKBD_pega_tecla, KCONKBD_traduz);
#endif
}

// The key is stored before the back-ends are polled, so it comes out ahead of keys still waiting
// there. When full, it is not stored and the caller gets CONKBD_CHEIO.
int CONKBD_poe_no_buffer(int tecla) {
  if (cheio()) return CONKBD_CHEIO;
  guarda(tecla);
  CONKBD_escala_buffer();
  return CONKBD_OK;
}

// Above 101 keys the warning is renewed on each call. Once the count is back at 101 or less, the
// next ten calls still answer CONKBD_ENCHENDO and the eleventh 0; calls are counted, not time.
int CONKBD_buffer_enchendo(void) {
  if (CONKBD_buffer.quantos > 101) {
    CONKBD_buffer.enchendo = 10;
    return CONKBD_QUASE_CHEIO;
  }
  if (CONKBD_buffer.enchendo > 0) {
    --CONKBD_buffer.enchendo;
    return CONKBD_ENCHENDO;
  }
  return 0;
}

// Also ends the countdown of CONKBD_buffer_enchendo. Keys still waiting in a back-end are not
// discarded.
void CONKBD_limpa_buffer(void) { CONKBD_buffer = {}; }

// Takes from the buffer alone, without polling, so a key waiting in a back-end is not seen.
int CONKBD_so_func00(void) { return tira(); }
int CONKBD_so_func10(void) { return tira(); }

// The first poll lets a key that has just arrived be returned; the second refills the slot freed
// here, which matters when the buffer was full. It does not wait for a key.
int CONKBD_func00(void) {
  CONKBD_escala_buffer();
  const int t = tira();
  CONKBD_escala_buffer();
  return t;
}
int CONKBD_func10(void) { return CONKBD_func00(); }

int CONKBD_func01(void) {
  CONKBD_escala_buffer();
  if (CONKBD_buffer.quantos > 0) return espia();
  // Polls once more before reporting no key; a key arriving now is seen by the next call.
  CONKBD_escala_buffer();
  return CONKBD_SEM_TECLA;
}
int CONKBD_func11(void) { return CONKBD_func01(); }

// Hands over up to 15 keys in order, unused places set to 0, with the number given in saida[0] and
// the number left in saida[16]. With 20 waiting these are 15 and 5. It does not poll.
void CONKBD_pega_buffer(uint32_t saida[17]) {
  if (saida == nullptr) return;
  uint32_t n = 0;
  for (int i = 1; i <= 15; ++i) {
    saida[i] = 0;
    if (CONKBD_buffer.quantos > 0) {
      saida[i] = static_cast<uint32_t>(tira());
      ++n;
    }
  }
  saida[0] = n;
  saida[16] = static_cast<uint32_t>(CONKBD_buffer.quantos > 0 ? CONKBD_buffer.quantos : 0);
}

// The answer is constant; the call matters for its poll of the back-ends.
int CONKBD_testa(void) {
  static const int tipo = CONKBD_EXTENDIDO;
  CONKBD_escala_buffer();
  return tipo;
}

int CONKBD_tem_extensoes(void) { return 1; }

int CONKBD_traduz(int tecla) {
  if (tecla < 0 || (tecla & 0xFFFF) == CONKBD_SEM_TECLA) return -1;
  tecla &= 0xFFFF;
  // Must come before the low-byte test: 0x4F31 holds '1' in its low byte and would come out as 49
  // instead of 232. These codes are shared with Alt-F1 to Alt-F11.
  if (CONKBD_teclado_numerico != 0) {
    for (const auto& k : kTecladoNumerico)
      if (k[0] == tecla) return k[1];
  }
  const int baixo = tecla & 0xFF;
  // A low byte other than 0 and 0xE0 is the character itself. Otherwise the scan code decides:
  // both 0x4800 and 0x48E0 look up 0x48 and give 200, the up arrow.
  if (baixo != 0 && baixo != 0xE0) return baixo;
  const int c = CONKBD_tabscan[tecla >> 8];
  return c == 255 ? -1 : c;
}

// -1 means no key, or a key without a code, which has been removed all the same.
int CONKBD_letec(void) { return CONKBD_traduz(CONKBD_func00()); }

int CONKBD_vetec(void) {
  const int t = CONKBD_func01();
  if (t == CONKBD_SEM_TECLA) return -1;
  const int c = CONKBD_traduz(t);
  // A key without a code is removed; left at the head it would make each later look answer -1 and
  // hide the keys behind it.
  if (c == -1) tira();
  return c;
}

const char* CONKBD_descreve(int codigo) {
  if (codigo < 0 || codigo > 255) return "";
  if (CONKBD_tab_descri[codigo] != nullptr) return CONKBD_tab_descri[codigo];
  // Shared by all calls: the one-character text lasts only until the next such call, unlike the
  // table's names.
  static char um[2];
  if (codigo < 32 || codigo > 126) return "";
  um[0] = static_cast<char>(codigo);
  um[1] = '\0';
  return um;
}

int NCONKBD_pega_tecla(void) {
  WINDOW* w = NCONKBD_window != nullptr ? NCONKBD_window : conio_scr;
  if (w == nullptr) return -1;
  // The first read must not wait. A key found is pushed back and read again with waiting on, and
  // the window is left in waiting mode. wgetch also refreshes a window with changes pending.
  nodelay(w, TRUE);
  int k = wgetch(w);
  nodelay(w, FALSE);
  if (k == ERR) return -1;
  ungetch(k);
  k = wgetch(w);
  // A failed second read gives 0, not -1, so le_de still passes it on to the translation.
  return k == ERR ? 0 : k;
}

int NCONKBD_traduz(int tecla) {
  // Curses key codes have bit 8 set: 0x103 looks up entry 3 and gives 0x4800, up. Plain characters
  // pass unchanged, with no scan code.
  if ((tecla & 0xFF00) != 0) return static_cast<int>(NCONKBD_scantab[tecla & 0xFF]);
  return tecla;
}

#ifdef YV_CONKBD_COM_REMOTO
int KCONKBD_pega_tecla(void) {
  int t = 0;
  // t holds a key only when the call answers nonzero; -1 is what le_de takes as nothing waiting.
  return KIGY_ha_tecla(&t) != 0 ? t : -1;
}

int KCONKBD_traduz(int tecla) {
  // The same rule as for the console, through the remote table, so remote keys must arrive with
  // curses numbering.
  if ((tecla & 0xFF00) != 0) return static_cast<int>(KCONKBD_scantab[tecla & 0xFF]);
  return tecla;
}
#endif

}  // extern "C"

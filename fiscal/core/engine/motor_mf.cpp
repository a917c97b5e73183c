// The fiscal memory: verified access to file 6, unary counters, events, day records, taxpayer slots and their commands.
#include "motor_mf.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "motor_estado.h"
#include "motor_impressao.h"
#include "motor_porta.h"
#include "motor_programacao.h"
#include "motor_relogio.h"
#include "motor_verificacoes.h"

namespace {

constexpr unsigned char kMarcaFormato[4] = {0x3A, 0x5A, 0x65, 0xC3};
constexpr uint16_t kPalavrasFormato[23] = {32768, 64, 8,    72,  160, 16, 10,   232, 150,  15,  10, 382,
                                            79,    9999, 461, 79,  9999, 5790, 2158, 200, 540, 7000, 12};
constexpr int kTamComparado = 55;  // fabrication number, mark, 0xFF, layout words

const char* dir_mf() { return motor_ctx.diretorio_carregado; }

// The format block as command 0x44 writes it; the 41 trailing bytes are fixed
// and never compared.
void monta_formato(unsigned char* b) {
  std::memset(b, 0xFF, MOTOR_MF_TAM_FORMATO);
  std::memcpy(b + 4, kMarcaFormato, 4);
  for (int i = 0; i < 23; ++i) {
    b[9 + 2 * i] = static_cast<unsigned char>(kPalavrasFormato[i] & 0xFF);
    b[10 + 2 * i] = static_cast<unsigned char>(kPalavrasFormato[i] >> 8);
  }
  std::memset(b + kTamComparado, 0x00, MOTOR_MF_TAM_FORMATO - kTamComparado);
}

motor_evento_mf& evento_buffer() { return *reinterpret_cast<motor_evento_mf*>(motor_mt.eventos); }

bool eh_reducao_com_movimento(int tipo) { return (tipo >= 200 && tipo <= 207) || tipo >= 248; }

// The whole event area in one access; empty on a read failure.
std::vector<unsigned char> le_area_eventos() {
  std::vector<unsigned char> area(static_cast<size_t>(MOTOR_MF_EVENTOS_N) * MOTOR_MF_TAM_EVENTO);
  if (motor_mf_le(area.data(), static_cast<int>(area.size()), MOTOR_MF_EVENTOS) != 0) area.clear();
  return area;
}

bool slot_livre(const std::vector<unsigned char>& area, int i) {
  return area[static_cast<size_t>(i) * MOTOR_MF_TAM_EVENTO] == 0xFF;
}

// Scans start at the slot of the last Z (CRZ - 1), or at 0 when that slot is free.
int inicio_varredura(const std::vector<unsigned char>& area) {
  motor_atualiza_crz();
  int crz = motor_bcd2_para_int(motor_mt.resumo_mf + 6);
  int inicio = crz > 0 ? crz - 1 : 0;
  if (inicio >= MOTOR_MF_EVENTOS_N || slot_livre(area, inicio)) inicio = 0;
  return inicio;
}

int primeiro_livre(const std::vector<unsigned char>& area, int inicio) {
  for (int i = inicio; i < MOTOR_MF_EVENTOS_N; ++i)
    if (slot_livre(area, i)) return i;
  return MOTOR_MF_EVENTOS_N;
}

int le_contribuinte(int slot, motor_contribuinte_mf* c) {
  return motor_mf_le(c, sizeof *c, MOTOR_MF_CONTRIBUINTES + static_cast<long>(slot) * MOTOR_MF_TAM_SLOT_CONTRIBUINTE) == 0
             ? MOTOR_OK
             : MOTOR_MF_FALHA;
}

// Digits of a date ddmmyy or a number at the cursor, packed into n BCD bytes.
bool le_bcd_arg(unsigned char* dest, int n) {
  const char* p = motor_ctx.cursor;
  for (int i = 0; i < 2 * n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  motor_texto_para_bcd(dest, p, n);
  motor_ctx.cursor = p + 2 * n;
  return true;
}

// The document of the fiscal-memory reads: the range line is the command's.
int documento_leitura(const motor_campo_modelo* campos, const char* linha_faixa) {
  motor_bcd_incrementa_contador(motor_mt.coo, 3);
  motor_zera(motor_mt.coo_ultimo, 3);
  motor_atualiza_checksum();
  motor_porta_atual().inicio_documento(0);
  motor_imprime_cabecalho();
  motor_imprime_cabecalho_titulo("LEITURA");
  motor_imprime_dias_restantes();
  if (linha_faixa != nullptr) motor_imprime_modelo(campos, linha_faixa);
  motor_imprime_rodape();
  motor_verifica_reinicio();
  return MOTOR_OK;
}

int estado_de_leitura() {
  return motor_mt.estado == MOTOR_EST_REPOUSO || motor_mt.estado == MOTOR_EST_DIA_ABERTO ? MOTOR_OK
                                                                                         : MOTOR_NAO_PERMITIDO;
}

void responde_trecho(const void* dados, int n) { motor_responde(dados, n); }

// Whether a range read is one: two calendar dates (3 BCD bytes each) in
// order, or two CRZs (2 each) in order up to the last Z the fiscal memory
// counts. A reading of another range would print a document of nothing.
int confere_faixa(int bytes, const unsigned char* inicio, const unsigned char* fim) {
  if (bytes == 3) {
    for (const unsigned char* d : {inicio, fim}) {
      // The clock record's century of the date's whole year: 29 February
      // is a day of the leap years of that year.
      const int ano = motor_ano_completo(motor_bcd_para_int(d[2]));
      const int seculo = ano % 100 != 0 ? ano / 100 + 1 : ano / 100;
      motor_relogio r{};
      r.seculo = static_cast<unsigned char>((seculo / 10) << 4 | seculo % 10);
      r.ano = d[2];
      r.mes = d[1];
      r.dia = d[0];
      if (!motor_data_hora_valida(&r)) return MOTOR_ARGUMENTO_INVALIDO;
    }
    return motor_compara_data(inicio, fim) > 0 ? MOTOR_ARGUMENTO_INVALIDO : MOTOR_OK;
  }
  int crz = 0;
  if (!motor_mf_conta(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR, &crz)) return MOTOR_MF_FALHA;
  const int de = motor_bcd2_para_int(inicio), ate = motor_bcd2_para_int(fim);
  return de <= ate && ate <= crz ? MOTOR_OK : MOTOR_ARGUMENTO_INVALIDO;
}

// A read over a range of dates or CRZs; a mode digit after the range is
// accepted and not used, anything more is a range of another width. The
// range reaches the working memory only once it is sound: a refused command
// leaves it as it was.
int leitura_por_faixa(int bytes, unsigned char formato, const char* linha) {
  int r = estado_de_leitura();
  if (r != MOTOR_OK) return r;
  unsigned char inicio[3], fim[3];
  if (!le_bcd_arg(inicio, bytes) || !le_bcd_arg(fim, bytes)) return MOTOR_ARGUMENTO_INVALIDO;
  const char* modo = motor_ctx.cursor;
  if (modo[0] != '\0' && (modo[0] < '0' || modo[0] > '9' || modo[1] != '\0')) return MOTOR_ARGUMENTO_INVALIDO;
  if ((r = confere_faixa(bytes, inicio, fim)) != MOTOR_OK) return r;
  std::memcpy(motor_mt.faixa_inicio, inicio, static_cast<size_t>(bytes));
  std::memcpy(motor_mt.faixa_fim, fim, static_cast<size_t>(bytes));
  const motor_campo_modelo campos[] = {
      {formato, motor_mt.faixa_inicio}, {formato, motor_mt.faixa_fim}, {MOTOR_CAMPO_FIM, nullptr}};
  return documento_leitura(campos, linha);
}

bool mesmo_arquivo(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The fiscal memory as this process knows it: read whole at every state
// load, so that the printer never starts on one it could not read whole,
// then kept level with each write the engine makes. Commands read it here,
// so no read can fail half-way through a command and show a counter, a day
// record or a free slot that the file does not hold. It is read again when
// the file changed behind the engine (what stat says of it, looked at once
// a command) or after a write of it failed.
struct Imagem {
  bool valida = false;
  std::string dir;
  struct stat id {};
  std::vector<unsigned char> bytes;
  long comando = 0;  // the command in which the file was last looked at
} g_mf;

bool nome_mf(char* nome, size_t tam) { return motor_arq_nome(nome, tam, dir_mf(), MOTOR_ARQ_MF) == 0; }

int le_imagem() {
  Imagem& m = g_mf;
  m.valida = false;
  char nome[MOTOR_MAX_DIRETORIO + 32];
  if (!nome_mf(nome, sizeof nome)) return MOTOR_MF_AUSENTE;
  std::string dados;
  const int r = motor_arq_le_caminho(nome, dados);
  if (r == MOTOR_AUSENTE) return MOTOR_MF_AUSENTE;
  if (r != MOTOR_LIDO) return MOTOR_MF_ILEGIVEL;
  if (dados.size() != static_cast<size_t>(MOTOR_TAM_MF)) return MOTOR_MF_TAMANHO;
  struct stat st;
  if (::stat(nome, &st) != 0) return MOTOR_MF_ILEGIVEL;
  m.bytes.assign(dados.begin(), dados.end());
  m.dir = dir_mf();
  m.id = st;
  m.comando = motor_arq_comando_atual();
  m.valida = true;
  return MOTOR_MF_LIDA;
}

// The image level with the file: MOTOR_MF_LIDA, or why it is not.
int imagem_atual() {
  Imagem& m = g_mf;
  const long comando = motor_arq_comando_atual();
  const bool conhecida = m.valida && m.dir == dir_mf();
  if (conhecida && comando != 0 && m.comando == comando) return MOTOR_MF_LIDA;
  char nome[MOTOR_MAX_DIRETORIO + 32];
  struct stat st;
  if (!nome_mf(nome, sizeof nome) || ::stat(nome, &st) != 0) {
    m.valida = false;
    return errno == ENOENT || errno == ENOTDIR ? MOTOR_MF_AUSENTE : MOTOR_MF_ILEGIVEL;
  }
  if (conhecida && mesmo_arquivo(m.id, st)) {
    m.comando = comando;
    return MOTOR_MF_LIDA;
  }
  return le_imagem();
}

bool le_formato(unsigned char* lido) { return motor_mf_le(lido, kTamComparado, MOTOR_MF_FORMATO) == 0; }

// Whether the format block's bytes read hold the mark and layout words of
// command 0x44 (the fabrication number aside).
bool formatada(const unsigned char* lido) {
  unsigned char esperado[MOTOR_MF_TAM_FORMATO];
  monta_formato(esperado);
  return std::memcmp(lido + 4, esperado + 4, 4) == 0 && std::memcmp(lido + 9, esperado + 9, kTamComparado - 9) == 0;
}

// The situation of motor_mf_situacao from the format block's bytes already read.
int situacao_de(const unsigned char* lido) {
  std::memset(motor_mt.resumo_mf, 0xFF, 4);
  if (!formatada(lido)) return MOTOR_MF_SEM_FORMATO;
  static const unsigned char kVazio[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (std::memcmp(lido, kVazio, 4) == 0) return MOTOR_MF_FORMATADA;
  std::memcpy(motor_mt.resumo_mf, motor_id.fabricacao, 4);
  return MOTOR_MF_NUMERADA;
}

// A unary counter's value; false when it cannot be read.
bool le_contador(int linha, int bytes, int& v) {
  v = 0;
  std::vector<unsigned char> c(static_cast<size_t>(bytes > 0 ? bytes : 0));
  if (bytes <= 0 || motor_mf_le(c.data(), bytes, static_cast<long>(linha) * 16) != 0) return false;
  for (unsigned char b : c) {
    if (b == 0) {
      v += 8;
      continue;
    }
    for (int bit = 0x80; bit != 0 && !(b & bit); bit >>= 1) ++v;
    break;
  }
  return true;
}

// The CRZ of a Z reduction being built: its document prints the number the
// fiscal memory will count once the working memory holds the Z.
int g_crz_em_curso = 0;


// The day record of Z number n, complemented, from the working memory's work area.
int grava_registro_dia(int n) {
  unsigned char gravado[MOTOR_MF_TAM_MOVIMENTO];
  for (int i = 0; i < MOTOR_MF_TAM_MOVIMENTO; ++i) gravado[i] = static_cast<unsigned char>(~motor_mt.registro_dia[i]);
  return motor_mf_grava_verificado(motor_mf_endereco_movimento(n), gravado, sizeof gravado);
}

// The slot of an event from slot `desde` on: the first one that holds it or
// is free where it differs (a write of it cut short; the file was 0xFF
// there). MOTOR_MF_EVENTOS_N when there is none.
int acha_evento(const std::vector<unsigned char>& area, const motor_evento_mf& ev, int desde) {
  const auto* meu = reinterpret_cast<const unsigned char*>(&ev);
  for (int i = desde < 0 ? 0 : desde; i < MOTOR_MF_EVENTOS_N; ++i) {
    const unsigned char* slot = &area[static_cast<size_t>(i) * MOTOR_MF_TAM_EVENTO];
    bool cabe = true;
    for (int k = 0; k < MOTOR_MF_TAM_EVENTO && cabe; ++k) cabe = slot[k] == meu[k] || slot[k] == 0xFF;
    if (cabe) return i;
  }
  return MOTOR_MF_EVENTOS_N;
}

bool todo_ff(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

// The event of the event buffer into its slot (see acha_evento), from slot
// `desde` so that the event already written is always found, whatever the
// counters say. A finish that runs twice leaves one event; with `reescreve`
// an event found whole is written again (and synced), since the sync that
// should have made it durable may have failed. 0, 5 no slot, 10.
int grava_evento_contado(const motor_evento_mf& ev, int desde, bool reescreve) {
  std::vector<unsigned char> area = le_area_eventos();
  if (area.empty()) return MOTOR_MF_FALHA;
  const int i = acha_evento(area, ev, desde);
  if (i >= MOTOR_MF_EVENTOS_N) return MOTOR_NAO_PRONTO;
  const unsigned char* slot = &area[static_cast<size_t>(i) * MOTOR_MF_TAM_EVENTO];
  if (!reescreve && std::memcmp(slot, &ev, sizeof ev) == 0) return MOTOR_OK;
  return motor_mf_grava_verificado(motor_mf_endereco_evento(i), &ev, sizeof ev);
}

// A taxpayer registration the working memory holds (event 232 in its event
// buffer, the record in its taxpayer work area, the free slots after it in
// its summary) into the fiscal memory: its slot, then its event. Only when
// the fiscal memory holds every registration before it and lacks this one
// (or holds part of it, or all of it when `reescreve`); anything else is not
// this command's. 0 or 10.
int conclui_contribuinte(const motor_evento_mf& ev, bool reescreve) {
  const int k = MOTOR_MF_CONTRIBUINTES_N - motor_bcd2_para_int(motor_mt.resumo_mf + 8);
  if (k < 1 || k > MOTOR_MF_CONTRIBUINTES_N) return MOTOR_OK;
  constexpr int kTamArea = MOTOR_MF_CONTRIBUINTES_N * MOTOR_MF_TAM_SLOT_CONTRIBUINTE;
  unsigned char slots[kTamArea];
  if (motor_mf_le(slots, kTamArea, MOTOR_MF_CONTRIBUINTES) != 0) return MOTOR_MF_FALHA;
  for (int s = 0; s < MOTOR_MF_CONTRIBUINTES_N; ++s) {
    const bool usado = slots[s * MOTOR_MF_TAM_SLOT_CONTRIBUINTE] != 0xFF;
    if ((s < k - 1 && !usado) || (s >= k && usado)) return MOTOR_OK;
  }
  const unsigned char* slot = slots + (k - 1) * MOTOR_MF_TAM_SLOT_CONTRIBUINTE;
  const unsigned char* meu = motor_mt.contribuinte_trabalho;
  for (int i = 0; i < MOTOR_MF_TAM_CONTRIBUINTE; ++i)
    if (slot[i] != meu[i] && slot[i] != 0xFF) return MOTOR_OK;
  // Its event follows the event of the registration before it.
  std::vector<unsigned char> area = le_area_eventos();
  if (area.empty()) return MOTOR_MF_FALHA;
  int vistos = 0, desde = 0, kesimo = -1;
  for (int i = 0; i < MOTOR_MF_EVENTOS_N && !slot_livre(area, i); ++i) {
    if (area[static_cast<size_t>(i) * MOTOR_MF_TAM_EVENTO + 9] != MOTOR_EVT_CONTRIBUINTE) continue;
    if (++vistos == k - 1) desde = i + 1;
    if (vistos == k) kesimo = i;
  }
  if (vistos < k - 1 || vistos > k) return MOTOR_OK;
  const int i = acha_evento(area, ev, desde);
  if (kesimo >= 0 && i != kesimo) return MOTOR_OK;
  if (i >= MOTOR_MF_EVENTOS_N) return MOTOR_NAO_PRONTO;
  if (reescreve || std::memcmp(slot, meu, MOTOR_MF_TAM_CONTRIBUINTE) != 0) {
    const long offset = MOTOR_MF_CONTRIBUINTES + static_cast<long>(k - 1) * MOTOR_MF_TAM_SLOT_CONTRIBUINTE;
    if (motor_mf_grava_verificado(offset, meu, MOTOR_MF_TAM_CONTRIBUINTE) != MOTOR_OK) return MOTOR_MF_FALHA;
  }
  return grava_evento_contado(ev, desde, reescreve);
}

// The fabrication number the working memory holds (numbered there, the
// identity's number in its summary) into a formatted fiscal memory that
// lacks it or holds part of it (or all of it, when `reescreve`). Before
// anything reads the situation, which rewrites the summary. 0 or 10.
int conclui_numeracao(bool reescreve) {
  if (motor_mt.flags & MOTOR_FLAG_MF_NAO_NUMERADA) return MOTOR_OK;
  const unsigned char* numero = motor_id.fabricacao;
  if (std::memcmp(motor_mt.resumo_mf, numero, 4) != 0 || todo_ff(numero, 4)) return MOTOR_OK;
  unsigned char lido[kTamComparado];
  if (!le_formato(lido)) return MOTOR_MF_FALHA;
  if (!formatada(lido)) return MOTOR_OK;
  if (!reescreve && std::memcmp(lido, numero, 4) == 0) return MOTOR_OK;
  for (int i = 0; i < 4; ++i)
    if (lido[i] != numero[i] && lido[i] != 0xFF) return MOTOR_OK;
  return motor_mf_grava_verificado(MOTOR_MF_FORMATO, numero, 4);
}

// The byte of a unary counter that holds its n-th cleared bit, written as a
// count of n leaves it (the bytes before it are cleared already).
int grava_contador_em(int linha, int n) {
  const int j = (n - 1) / 8;
  const unsigned char b = static_cast<unsigned char>(0xFF >> (n - 8 * j) & 0xFF);
  return motor_mf_grava_verificado(static_cast<long>(linha) * 16 + j, &b, 1);
}

// A registration being made: the sum of the day records counts it as the
// last event, as the fiscal memory will once it is level.
bool g_contribuinte_em_curso = false;

}  // namespace

void motor_mf_esquece() { g_mf.valida = false; }

int motor_mf_carrega() { return le_imagem(); }

int motor_mf_confere_imagem() {
  const int r = imagem_atual();
  return r == MOTOR_MF_AUSENTE ? MOTOR_MF_LIDA : r;
}

int motor_mf_grava(const void* buf, int tam, long offset) {
  const bool conhecida = imagem_atual() == MOTOR_MF_LIDA;
  // The write forgets the image (every change of file 6 does); one that
  // the file took is put into it, and the image is known level again.
  if (motor_arq_grava_trecho(dir_mf(), MOTOR_ARQ_MF, offset, buf, tam) != 0) return 1;
  char nome[MOTOR_MAX_DIRETORIO + 32];
  struct stat st;
  if (conhecida && offset >= 0 && tam >= 0 && offset + tam <= MOTOR_TAM_MF && nome_mf(nome, sizeof nome) &&
      ::stat(nome, &st) == 0 && st.st_size == MOTOR_TAM_MF) {
    if (tam > 0) std::memcpy(g_mf.bytes.data() + offset, buf, static_cast<size_t>(tam));
    g_mf.id = st;
    g_mf.comando = motor_arq_comando_atual();
    g_mf.valida = true;
  }
  return 0;
}

int motor_mf_le(void* buf, int tam, long offset) {
  if (imagem_atual() != MOTOR_MF_LIDA) return 1;
  if (offset < 0 || tam < 0 || offset + tam > static_cast<long>(g_mf.bytes.size()) || (tam > 0 && buf == nullptr))
    return 1;
  if (tam > 0) std::memcpy(buf, g_mf.bytes.data() + offset, static_cast<size_t>(tam));
  return 0;
}

// From the file itself, never from the image: what a write left there.
int motor_mf_confere(const void* buf, int tam, long offset) {
  const unsigned char* esperado = static_cast<const unsigned char*>(buf);
  unsigned char bloco[128];
  for (int feito = 0; feito < tam; feito += static_cast<int>(sizeof bloco)) {
    int n = tam - feito < static_cast<int>(sizeof bloco) ? tam - feito : static_cast<int>(sizeof bloco);
    if (motor_arq_le_trecho(dir_mf(), MOTOR_ARQ_MF, offset + feito, bloco, n) != 0) return 1;
    if (std::memcmp(bloco, esperado + feito, static_cast<size_t>(n)) != 0) return 1;
  }
  return 0;
}

int motor_mf_grava_verificado(long offset, const void* buf, int tam) {
  if (motor_mf_grava(buf, tam, offset) != 0) return MOTOR_MF_FALHA;
  if (motor_mf_confere(buf, tam, offset) != 0) return MOTOR_MF_FALHA;
  // The read-back only saw the page cache: what the MF holds must survive a crash.
  if (motor_arq_sincroniza(dir_mf(), MOTOR_ARQ_MF) != 0) return MOTOR_MF_FALHA;
  return MOTOR_OK;
}

int motor_mf_grava_linha(int linha, int coluna, const void* buf, int tam) {
  return motor_mf_grava_verificado(static_cast<long>(linha) * 16 + coluna, buf, tam);
}

int motor_mf_le_linha(int linha, int coluna, void* buf, int tam) {
  return motor_mf_le(buf, tam, static_cast<long>(linha) * 16 + coluna) == 0 ? MOTOR_OK : MOTOR_MF_FALHA;
}

int motor_mf_le_byte(long offset) {
  unsigned char b;
  return motor_mf_le(&b, 1, offset) == 0 ? b : -1;
}

int motor_mf_situacao() {
  unsigned char lido[kTamComparado];
  if (le_formato(lido)) return situacao_de(lido);
  std::memset(motor_mt.resumo_mf, 0xFF, 4);
  return MOTOR_MF_SEM_FORMATO;
}

int motor_mf_le_contador(int linha, int bytes) {
  int v = 0;
  return le_contador(linha, bytes, v) ? v : 0;
}

int motor_mf_conta(int linha, int bytes, int* valor) {
  int v = 0;
  const bool lido = le_contador(linha, bytes, v);
  if (valor != nullptr) *valor = v;
  return lido ? 1 : 0;
}

int motor_mf_incrementa_contador(int linha, int maximo, int bytes) {
  int v = motor_mf_le_contador(linha, bytes);
  if (v >= maximo) return MOTOR_NAO_PRONTO;
  long offset = static_cast<long>(linha) * 16 + v / 8;
  int b = motor_mf_le_byte(offset);
  if (b < 0) return MOTOR_MF_FALHA;
  // Bits are cleared from the top: shifting right clears the highest one still set.
  unsigned char novo = static_cast<unsigned char>(b >> 1);
  return motor_mf_grava_verificado(offset, &novo, 1);
}

int motor_mf_define_contador(int linha, int valor) {
  if (valor > MOTOR_MF_MAX_CONTADOR) valor = MOTOR_MF_MAX_CONTADOR;
  if (valor < 0) valor = 0;
  unsigned char c[MOTOR_MF_TAM_CONTADOR];
  std::memset(c, 0xFF, sizeof c);
  std::memset(c, 0x00, static_cast<size_t>(valor / 8));
  c[valor / 8] = static_cast<unsigned char>(0xFF >> (valor % 8));
  // One verified write of the whole counter: the same bytes as one at a time,
  // with one flush to disk instead of 1250.
  return motor_mf_grava_linha(linha, 0, c, sizeof c);
}

// A counter that could not be read stays as the working memory holds it,
// never taken for 0.
int motor_atualiza_cro() {
  int v = 0;
  const bool lido = le_contador(MOTOR_MF_LINHA_CRO, MOTOR_MF_TAM_CONTADOR, v);
  if (lido) motor_bcd_de_int(motor_mt.resumo_mf + 4, v);
  std::memcpy(evento_buffer().cro, motor_mt.resumo_mf + 4, 2);
  return lido ? 1 : 0;
}

int motor_atualiza_crz() {
  int v = 0;
  if (!le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR, v)) return 0;
  if (v < g_crz_em_curso) v = g_crz_em_curso;
  motor_bcd_de_int(motor_mt.resumo_mf + 6, v);
  return 1;
}

void motor_mf_crz_em_curso(int crz) { g_crz_em_curso = crz; }

int motor_mf_pode_reduzir() {
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  int crz = 0;
  if (!le_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_TAM_CONTADOR, crz)) return MOTOR_MF_FALHA;
  if (crz >= MOTOR_MF_MOVIMENTOS_N) return MOTOR_NAO_PRONTO;
  const int livre = motor_mf_procura_evento_livre();
  if (livre < 0) return MOTOR_MF_FALHA;
  return livre >= MOTOR_MF_EVENTOS_N ? MOTOR_NAO_PRONTO : MOTOR_OK;
}

int motor_mf_conclui_evento() {
  // What the fiscal memory may lack durably: everything an earlier attempt
  // wrote, when a write or sync of it failed (a kernel may drop the pages a
  // failed sync held, while reads still show them), is written again.
  const int pendente = motor_mt.mf_pendente;
  const bool reescreve_numeracao = (pendente & MOTOR_PENDENTE_NUMERACAO) != 0;
  const bool reescreve = (pendente & MOTOR_PENDENTE_EVENTO) != 0;
  const int r = [&]() -> int {
    // Whatever could not be read is a failure here, never "nothing to
    // finish": a load takes the counters from the fiscal memory next, and
    // a Z left unfinished would be undone. Only a fiscal memory that is not
    // there at all, with nothing pending, has nothing to finish.
    const int imagem = imagem_atual();
    if (imagem == MOTOR_MF_AUSENTE && pendente == 0) return MOTOR_OK;
    if (imagem != MOTOR_MF_LIDA) return MOTOR_MF_FALHA;
    const int numeracao = conclui_numeracao(reescreve_numeracao);
    if (numeracao != MOTOR_OK) return numeracao;
    unsigned char formato[kTamComparado];
    if (!le_formato(formato)) return MOTOR_MF_FALHA;
    if (situacao_de(formato) != MOTOR_MF_NUMERADA) return MOTOR_OK;
    const motor_evento_mf ev = evento_buffer();
    if (ev.tipo == MOTOR_EVT_CONTRIBUINTE) return conclui_contribuinte(ev, reescreve);
    if (ev.tipo == MOTOR_EVT_ZERA_MT) {
      // A reset recorded is the last event, or goes after it: one of the
      // same minute, CRO and CRZ before other events is another.
      std::vector<unsigned char> area = le_area_eventos();
      if (area.empty()) return MOTOR_MF_FALHA;
      return grava_evento_contado(ev, primeiro_livre(area, 0) - 1, reescreve);
    }
    const bool reducao = (ev.tipo & 0xF8) == MOTOR_EVT_REDUCAO_Z;
    if (!reducao && ev.tipo != MOTOR_EVT_REINICIO) return MOTOR_OK;
    const unsigned char* numero = reducao ? ev.crz : ev.cro;
    if (std::memcmp(numero, motor_mt.resumo_mf + (reducao ? 6 : 4), 2) != 0) return MOTOR_OK;
    const int n = motor_bcd2_para_int(numero);
    if (n < 1 || n > (reducao ? MOTOR_MF_MOVIMENTOS_N : MOTOR_MF_MAX_CONTADOR)) return MOTOR_OK;
    const int linha = reducao ? MOTOR_MF_LINHA_CRZ : MOTOR_MF_LINHA_CRO;
    int m = 0;
    if (!le_contador(linha, MOTOR_MF_TAM_CONTADOR, m)) return MOTOR_MF_FALHA;
    if (m == n - 1 || (reescreve && m == n)) {
      // A Z's record first: the counter's one cleared bit is what makes the
      // fiscal memory count the event, and a Z then has its record.
      if (reducao && grava_registro_dia(n) != MOTOR_OK) return MOTOR_MF_FALHA;
      if (grava_contador_em(linha, n) != MOTOR_OK) return MOTOR_MF_FALHA;
      m = n;
    }
    return m == n ? grava_evento_contado(ev, 0, reescreve) : MOTOR_OK;
  }();
  // Kept until every write of it was synced; a slot that will never be
  // free (5) is not waited for. Cleared, it goes to disk with the command's
  // write-back: a load then writes nothing of it again.
  motor_mt.mf_pendente = r == MOTOR_MF_FALHA ? static_cast<unsigned char>(pendente | MOTOR_PENDENTE_EVENTO) : 0;
  if (motor_mt.mf_pendente != pendente) motor_ctx.alterado = true;
  return r;
}

int motor_mf_conta_reinicio() {
  int cro = 0;
  if (!le_contador(MOTOR_MF_LINHA_CRO, MOTOR_MF_TAM_CONTADOR, cro)) return MOTOR_MF_FALHA;
  if (cro >= MOTOR_MF_MAX_CONTADOR) return MOTOR_NAO_PRONTO;
  static motor_memoria_trabalho antes;
  antes = motor_mt;
  // As a Z: the working memory takes the restart (its flag cleared, CRO + 1
  // in its summary and in the event) before the fiscal memory counts it.
  motor_mf_prepara_evento(MOTOR_EVT_REINICIO);
  motor_bcd_de_int(motor_mt.resumo_mf + 4, cro + 1);
  std::memcpy(evento_buffer().cro, motor_mt.resumo_mf + 4, 2);
  motor_mt.flags &= static_cast<unsigned char>(~(MOTOR_FLAG_MF_NAO_NUMERADA | MOTOR_FLAG_INTERVENCAO_VISTA));
  motor_mt.mf_pendente = MOTOR_PENDENTE_EVENTO;
  if (motor_salva_mt() != 0) {
    // Not on disk: not counted; the flag stays, and the next command tries again.
    motor_mt = antes;
    motor_ctx.alterado = true;
    return MOTOR_MF_FALHA;
  }
  // Counted from here, whatever the fiscal memory answers: the working
  // memory on disk holds it, and what the fiscal memory lacks is written
  // before any command runs (this one too).
  motor_ctx.alterado = true;
  return motor_mf_conclui_evento();
}

int motor_mf_evento_pendente() { return motor_mt.mf_pendente != 0 ? 1 : 0; }

int motor_incrementa_cro() {
  int r = motor_mf_incrementa_contador(MOTOR_MF_LINHA_CRO, MOTOR_MF_MAX_CONTADOR, MOTOR_MF_TAM_CONTADOR);
  motor_atualiza_cro();
  if (r != MOTOR_OK) return r;
  return motor_mf_grava_evento_tipo(MOTOR_EVT_REINICIO);
}

int motor_incrementa_crz() {
  int r = motor_mf_incrementa_contador(MOTOR_MF_LINHA_CRZ, MOTOR_MF_MAX_CONTADOR, MOTOR_MF_TAM_CONTADOR);
  motor_atualiza_crz();
  return r;
}

long motor_mf_endereco_evento(int indice) { return MOTOR_MF_EVENTOS + static_cast<long>(MOTOR_MF_TAM_EVENTO) * indice; }

long motor_mf_endereco_movimento(int crz) {
  if (crz == 0) crz = 1;
  return MOTOR_MF_MOVIMENTOS + static_cast<long>(MOTOR_MF_TAM_MOVIMENTO) * crz;
}

int motor_mf_procura_evento_livre() {
  std::vector<unsigned char> area = le_area_eventos();
  if (area.empty()) return -1;
  return primeiro_livre(area, inicio_varredura(area));
}

void motor_mf_prepara_evento(int tipo) {
  motor_relogio agora;
  motor_le_relogio(&agora);
  motor_evento_mf& ev = evento_buffer();
  ev.tipo = static_cast<unsigned char>(tipo);
  motor_pega_data(ev.data, &agora);
  ev.hora = static_cast<unsigned char>(agora.hora + (agora.verao ? 0x40 : 0));
  ev.minuto = agora.minuto;
  motor_atualiza_cro();
  motor_atualiza_crz();
  std::memcpy(ev.crz, motor_mt.resumo_mf + 6, 2);
}

int motor_mf_grava_evento() {
  motor_evento_mf& ev = evento_buffer();
  motor_mf_prepara_evento(ev.tipo);
  int livre = motor_mf_procura_evento_livre();
  if (livre < 0) return MOTOR_MF_FALHA;
  if (livre >= MOTOR_MF_EVENTOS_N) return MOTOR_NAO_PRONTO;
  return motor_mf_grava_verificado(motor_mf_endereco_evento(livre), &ev, sizeof ev);
}

int motor_mf_grava_evento_tipo(int tipo) {
  evento_buffer().tipo = static_cast<unsigned char>(tipo);
  return motor_mf_grava_evento();
}

int motor_mf_le_evento(int indice, motor_evento_mf* ev) {
  if (indice < 0 || indice >= MOTOR_MF_EVENTOS_N) return MOTOR_INDICE_INVALIDO;
  return motor_mf_le(ev, sizeof *ev, motor_mf_endereco_evento(indice)) == 0 ? MOTOR_OK : MOTOR_MF_FALHA;
}

int motor_mf_le_movimento(const motor_evento_mf* ev, motor_movimento_mf* mov) {
  if (!eh_reducao_com_movimento(ev->tipo)) return 1;
  int crz = motor_bcd2_para_int(ev->crz);
  if (crz > MOTOR_MF_MOVIMENTOS_N) return MOTOR_MF_FALHA;
  if (motor_mf_le(mov, sizeof *mov, motor_mf_endereco_movimento(crz)) != 0) return MOTOR_MF_FALHA;
  if (ev->tipo <= 207) {
    unsigned char* b = reinterpret_cast<unsigned char*>(mov);
    for (size_t i = 0; i < sizeof *mov; ++i) b[i] = static_cast<unsigned char>(~b[i]);
  }
  return MOTOR_OK;
}

int motor_mf_le_ultimo_evento() {
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return 0;
  std::vector<unsigned char> area = le_area_eventos();
  if (area.empty()) return 0;
  int lembrado = -1;
  for (int i = inicio_varredura(area); i < MOTOR_MF_EVENTOS_N && !slot_livre(area, i); ++i) {
    int tipo = area[static_cast<size_t>(i) * MOTOR_MF_TAM_EVENTO + 9];
    // Events 208-215 and those below 200 only stand in until a relevant one shows.
    if (tipo >= 200 && !(tipo >= 208 && tipo <= 215))
      lembrado = i;
    else if (lembrado < 0)
      lembrado = i;
  }
  if (lembrado < 0) return 0;
  motor_evento_mf& ev = evento_buffer();
  if (motor_mf_le_evento(lembrado, &ev) != MOTOR_OK) return 0;
  if (eh_reducao_com_movimento(ev.tipo)) {
    motor_movimento_mf mov;
    if (motor_mf_le_movimento(&ev, &mov) != MOTOR_OK) return 0;
  }
  return 1;
}

void motor_monta_movimento() {
  motor_movimento_mf& mov = *reinterpret_cast<motor_movimento_mf*>(motor_mt.registro_dia);
  motor_valor_subtrai(mov.bruto, motor_mt.gtf, motor_mt.gti);
  std::memcpy(mov.totalizadores, motor_mt.totalizadores, sizeof mov.totalizadores);
  std::memcpy(mov.aliquotas, motor_mt.aliquotas, sizeof mov.aliquotas);
}

int motor_grava_movimento() {
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  motor_monta_movimento();
  motor_atualiza_crz();
  int crz = motor_bcd2_para_int(motor_mt.resumo_mf + 6);
  if (crz > MOTOR_MF_MOVIMENTOS_N) return MOTOR_NAO_PERMITIDO;
  // Verified like every other MF write.
  if (grava_registro_dia(crz) != MOTOR_OK) return MOTOR_NAO_PERMITIDO;
  return motor_mf_grava_evento_tipo(MOTOR_EVT_REDUCAO_Z | (motor_mt.decimais & 7));
}

void motor_atualiza_capacidade_mf() {
  int livres = MOTOR_MF_EVENTOS_N;
  if (motor_mf_situacao() == MOTOR_MF_NUMERADA) {
    int primeiro = motor_mf_procura_evento_livre();
    livres = primeiro < 0 ? 0 : MOTOR_MF_EVENTOS_N - primeiro;
  }
  motor_bcd_de_int(motor_mt.resumo_mf + 12, livres);
  motor_bcd_de_int(motor_mt.resumo_mf + 14, MOTOR_MF_EVENTOS_N);
  motor_bcd_de_int(motor_mt.resumo_mf + 16, MOTOR_MF_MOVIMENTOS_N);
}

void motor_conta_contribuintes() {
  int livres = 0;
  for (int s = 0; s < MOTOR_MF_CONTRIBUINTES_N; ++s) {
    int b = motor_mf_le_byte(MOTOR_MF_CONTRIBUINTES + static_cast<long>(s) * MOTOR_MF_TAM_SLOT_CONTRIBUINTE);
    if (b == 0xFF) ++livres;
  }
  motor_bcd_de_int(motor_mt.resumo_mf + 8, livres);
  motor_bcd_de_int(motor_mt.resumo_mf + 10, MOTOR_MF_CONTRIBUINTES_N);
}

void motor_soma_movimentos_mf() {
  motor_mt.acumuladores_gravados = 0;
  std::memset(motor_mt.acumulador, 0, sizeof motor_mt.acumulador);
  std::memset(motor_mt.acumuladores, 0, sizeof motor_mt.acumuladores);
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return;
  std::vector<unsigned char> area = le_area_eventos();
  auto guarda = [] {
    if (motor_mt.acumuladores_gravados < 11) {
      std::memcpy(motor_mt.acumuladores[motor_mt.acumuladores_gravados], motor_mt.acumulador, 10);
      motor_mt.acumuladores_gravados++;
    }
  };
  for (int i = 0; !area.empty() && i < MOTOR_MF_EVENTOS_N && !slot_livre(area, i); ++i) {
    motor_evento_mf ev;
    std::memcpy(&ev, &area[static_cast<size_t>(i) * MOTOR_MF_TAM_EVENTO], sizeof ev);
    if (eh_reducao_com_movimento(ev.tipo)) {
      motor_movimento_mf mov;
      if (motor_mf_le_movimento(&ev, &mov) == MOTOR_OK) motor_valor_acumula(motor_mt.acumulador, mov.bruto);
    } else if (ev.tipo >= 216 && ev.tipo <= 223) {
      uint16_t n;
      std::memcpy(&n, motor_mt.acumulador + 8, 2);
      ++n;
      std::memcpy(motor_mt.acumulador + 8, &n, 2);
    } else if (ev.tipo >= 232 && ev.tipo <= 239) {
      guarda();
      std::memset(motor_mt.acumulador, 0, sizeof motor_mt.acumulador);
    }
  }
  if (g_contribuinte_em_curso) {
    guarda();
    std::memset(motor_mt.acumulador, 0, sizeof motor_mt.acumulador);
  }
  guarda();
}

void motor_recalcula_gt() {
  motor_soma_movimentos_mf();
  motor_valor_copia(motor_mt.gtf, motor_mt.acumulador);
  motor_valor_copia(motor_mt.gti, motor_mt.gtf);
  motor_atualiza_checksum();
}

void motor_imprime_dias_restantes() {
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return;
  motor_atualiza_cro();
  motor_atualiza_crz();
  motor_atualiza_capacidade_mf();
  int crz = motor_bcd2_para_int(motor_mt.resumo_mf + 6);
  if (crz <= 2057) return;
  unsigned char resta[2];
  motor_bcd_de_int(resta, MOTOR_MF_MOVIMENTOS_N - crz);
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_BCD2_SEM_ZEROS, resta}, {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, "\r!====================\r!DIAS RESTANTES: @\r!====================\r");
}

int motor_cmd_formata_mf() {
  if (!motor_em_intervencao()) return MOTOR_NAO_PERMITIDO;
  if (motor_mf_situacao() != MOTOR_MF_SEM_FORMATO) return MOTOR_MF_JA_FORMATADA;
  unsigned char bloco[MOTOR_MF_TAM_FORMATO];
  monta_formato(bloco);
  if (motor_mf_grava_verificado(MOTOR_MF_FORMATO, bloco, sizeof bloco) != MOTOR_OK) return MOTOR_MF_FORMATO_FALHOU;
  return MOTOR_OK;
}

int motor_mf_intervencao(const std::function<int()>& prepara, int pendente) {
  static motor_memoria_trabalho antes;
  antes = motor_mt;
  const int r = prepara();
  if (r != MOTOR_OK || motor_bcd_transbordou()) {
    // A sum that lost its carry (a grand total summed from the day records)
    // refuses it before its commit point, as every such command is refused.
    motor_mt = antes;
    return r != MOTOR_OK ? r : MOTOR_FORA_DOS_LIMITES;
  }
  motor_mt.mf_pendente = static_cast<unsigned char>(pendente);
  motor_ctx.alterado = true;
  if (motor_salva_mt() != 0) {
    // The working memory on disk does not hold it: not done.
    motor_mt = antes;
    return MOTOR_MF_FALHA;
  }
  // Done from here: what the fiscal memory lacks of it is written before
  // the next command, or by the next load.
  (void)motor_mf_conclui_evento();
  return MOTOR_OK;
}

bool motor_mf_ultimo_evento_e(int tipo) {
  std::vector<unsigned char> area = le_area_eventos();
  if (area.empty()) return false;
  const int livre = primeiro_livre(area, 0);
  if (livre == 0) return false;
  motor_evento_mf ultimo;
  std::memcpy(&ultimo, &area[static_cast<size_t>(livre - 1) * MOTOR_MF_TAM_EVENTO], sizeof ultimo);
  motor_relogio agora;
  motor_le_relogio(&agora);
  unsigned char hoje[3];
  motor_pega_data(hoje, &agora);
  motor_atualiza_cro();
  motor_atualiza_crz();
  return ultimo.tipo == tipo && std::memcmp(ultimo.data, hoje, 3) == 0 &&
         std::memcmp(ultimo.cro, motor_mt.resumo_mf + 4, 2) == 0 && std::memcmp(ultimo.crz, motor_mt.resumo_mf + 6, 2) == 0;
}

int motor_cmd_numera_mf() {
  if (!motor_em_intervencao()) return MOTOR_NAO_PERMITIDO;
  int s = motor_mf_situacao();
  if (s == MOTOR_MF_NUMERADA) return MOTOR_MF_JA_NUMERADA;
  if (s == MOTOR_MF_SEM_FORMATO) return MOTOR_MF_NAO_FORMATADA;
  const char* a = motor_ctx.cursor;
  if (std::strlen(a) < 8 || motor_texto_nao_numerico(a, 7) || !std::strchr("0123456789abcdefABCDEF", a[7]))
    return MOTOR_ARGUMENTO_INVALIDO;
  // The working memory takes the number and its reset first; the load
  // writes a number it holds and a formatted fiscal memory lacks.
  return motor_mf_intervencao(
      [] {
        motor_mt.flags &= static_cast<unsigned char>(~(MOTOR_FLAG_MF_NAO_NUMERADA | MOTOR_FLAG_INTERVENCAO_VISTA));
        motor_atualiza_cro();
        motor_atualiza_capacidade_mf();  // as numbered: no event yet
        const int r = motor_reinicia_mt();
        // Read from a fiscal memory not yet numbered, the summary lost the number.
        std::memcpy(motor_mt.resumo_mf, motor_id.fabricacao, 4);
        return r;
      },
      MOTOR_PENDENTE_NUMERACAO);
}

int motor_cmd_grava_contribuinte() {
  if (!motor_em_intervencao() || motor_mt.estado != MOTOR_EST_REPOUSO) return MOTOR_NAO_PERMITIDO;
  if (motor_mf_situacao() != MOTOR_MF_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  motor_contribuinte_mf c;
  motor_relogio agora;
  motor_le_relogio(&agora);
  motor_pega_data(c.data, &agora);
  c.zeros[0] = c.zeros[1] = 0;
  std::memcpy(c.linhas, motor_mt.contribuinte, sizeof c.linhas);
  motor_atualiza_cro();
  std::memcpy(c.cro, motor_mt.resumo_mf + 4, 2);
  int slot = -1;
  for (int s = 0; s < MOTOR_MF_CONTRIBUINTES_N && slot < 0; ++s) {
    int b = motor_mf_le_byte(MOTOR_MF_CONTRIBUINTES + static_cast<long>(s) * MOTOR_MF_TAM_SLOT_CONTRIBUINTE);
    if (b < 0) return MOTOR_MF_FALHA;
    if (b == 0xFF) slot = s;
  }
  // Asked again after it was done (the last registration is this one and
  // nothing came after its event): done once, the reset only.
  if (slot != 0 && motor_mf_ultimo_evento_e(MOTOR_EVT_CONTRIBUINTE) &&
      motor_mf_confere(&c, sizeof c,
                       MOTOR_MF_CONTRIBUINTES + static_cast<long>((slot < 0 ? MOTOR_MF_CONTRIBUINTES_N : slot) - 1) *
                                                    MOTOR_MF_TAM_SLOT_CONTRIBUINTE) == 0)
    return motor_reinicia_mt();
  if (slot < 0) return MOTOR_NAO_PRONTO;
  const int livre = motor_mf_procura_evento_livre();
  if (livre < 0 || livre >= MOTOR_MF_EVENTOS_N) return MOTOR_MF_FALHA;  // its event would fail
  // The working memory takes the registration (record, event, free slots
  // after it) and its reset, summed as after the event, before the fiscal
  // memory: slot, then event.
  return motor_mf_intervencao([&] {
    std::memcpy(motor_mt.contribuinte_trabalho, &c, sizeof c);
    motor_bcd_de_int(motor_mt.resumo_mf + 8, MOTOR_MF_CONTRIBUINTES_N - slot - 1);
    motor_mf_prepara_evento(MOTOR_EVT_CONTRIBUINTE);
    g_contribuinte_em_curso = true;
    const int r = motor_reinicia_mt();
    g_contribuinte_em_curso = false;
    return r;
  }, MOTOR_PENDENTE_EVENTO);
}

int motor_cmd_imprime_contribuinte() {
  if (!motor_em_intervencao()) return MOTOR_NAO_PERMITIDO;
  for (const char* linha : motor_mt.contribuinte) {
    if (linha[0] == '\0') continue;  // as the header skips its empty lines
    char texto[45];
    std::memcpy(texto, linha, 44);
    texto[44] = '\0';
    motor_imprime_centrada(texto);
  }
  motor_le_relogio(&motor_mt.relogio);
  const motor_campo_modelo campos[] = {{MOTOR_CAMPO_RELOGIO, &motor_mt.relogio}, {MOTOR_CAMPO_FIM, nullptr}};
  motor_imprime_modelo(campos, "@\r");
  motor_porta_atual().avanca_papel(0);
  return MOTOR_OK;
}

int motor_cmd_le_contribuinte() {
  if (motor_mt.flags & MOTOR_FLAG_MF_NAO_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  int s = motor_le_arg_2();
  if (s < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (s >= MOTOR_MF_CONTRIBUINTES_N) return MOTOR_INDICE_INVALIDO;
  motor_contribuinte_mf c;
  if (le_contribuinte(s, &c) != MOTOR_OK) return MOTOR_MF_FALHA;
  if (c.data[0] == 0xFF) return MOTOR_INDICE_INVALIDO;
  int f = motor_le_arg_2();
  if (f == 99) {
    responde_trecho(c.data, 5);
  } else if (f == 98) {
    responde_trecho(c.cro, 2);
  } else if (f == 97) {
    // The period after registration s is the accumulator stored at the next one.
    motor_soma_movimentos_mf();
    responde_trecho(motor_mt.acumuladores[s + 1], 8);
  } else if (f >= 0 && f <= 4) {
    responde_trecho(c.linhas[f], 44);
  } else {
    return MOTOR_ARGUMENTO_INVALIDO;
  }
  return MOTOR_OK;
}

int motor_cmd_le_evento_mf() {
  if (motor_mt.flags & MOTOR_FLAG_MF_NAO_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  int i = motor_le_arg_4();
  if (i < 0) return MOTOR_ARGUMENTO_INVALIDO;
  if (i >= MOTOR_MF_EVENTOS_N) return MOTOR_INDICE_INVALIDO;
  motor_evento_mf ev;
  if (motor_mf_le_evento(i, &ev) != MOTOR_OK) return MOTOR_MF_FALHA;
  if (ev.data[0] == 0xFF) return MOTOR_INDICE_INVALIDO;
  motor_movimento_mf& mov = *reinterpret_cast<motor_movimento_mf*>(motor_mt.registro_dia);
  std::memset(&mov, 0, sizeof mov);
  unsigned char tipo = ev.tipo;
  if (tipo >= 224 && tipo <= 231) {
    std::memcpy(motor_mt.registro_dia, ev.dados, 2);
  } else if (eh_reducao_com_movimento(tipo)) {
    if (motor_mf_le_movimento(&ev, &mov) != MOTOR_OK) return MOTOR_MF_FALHA;
    tipo |= 0xF8;
  }
  int p = motor_le_arg_2();
  if (p < 0) p = 0;
  switch (p) {
    case 0: {
      unsigned char r[18];
      std::memcpy(r, ev.data, 3);
      r[3] = ev.hora;
      r[4] = ev.minuto;
      std::memcpy(r + 5, ev.cro, 2);
      std::memcpy(r + 7, ev.crz, 2);
      std::memcpy(r + 9, mov.bruto, 8);
      r[17] = tipo;
      responde_trecho(r, sizeof r);
      break;
    }
    case 1: responde_trecho(mov.aliquotas[0], 20); break;
    case 2: responde_trecho(mov.aliquotas[10], 4); break;
    case 5: responde_trecho(mov.totalizadores[12], 72); break;
    case 10: responde_trecho(mov.totalizadores[0], 40); break;
    case 11: responde_trecho(mov.totalizadores[5], 40); break;
    case 20: responde_trecho(mov.totalizadores[10], 16); break;
    default: return MOTOR_ARGUMENTO_INVALIDO;
  }
  return MOTOR_OK;
}

int motor_cmd_le_registro_16() {
  if (motor_mt.flags & MOTOR_FLAG_MF_NAO_NUMERADA) return MOTOR_MF_NAO_NUMERADA;
  int r = motor_le_arg_2();
  if (r < 0 || r >= MOTOR_MF_REGISTROS_N) return MOTOR_INDICE_INVALIDO;
  unsigned char reg[16];
  if (motor_mf_le(reg, sizeof reg, MOTOR_MF_REGISTROS + 16L * r) != 0) return MOTOR_MF_FALHA;
  if (reg[0] == 0xFF) return MOTOR_INDICE_INVALIDO;
  responde_trecho(reg, 5);
  return MOTOR_OK;
}

int motor_cmd_mf_le_por_data() { return leitura_por_faixa(3, MOTOR_CAMPO_DATA, "Datas: de @ a @\r"); }

int motor_cmd_mf_le_por_reducoes() {
  return leitura_por_faixa(2, MOTOR_CAMPO_BCD2, "CRZ Inicial:@        CRZ Final:@\r");
}

int motor_cmd_mf_le_completa() {
  int r = estado_de_leitura();
  if (r != MOTOR_OK) return r;
  return documento_leitura(nullptr, nullptr);
}

// The fiscal memory read back: taxpayers (0x58) and events (0x59) into
// records, and the whole memory as a text report or a tab-separated
// spreadsheet written character by character through the caller's callback.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend.h"
#include "frontend_interno.hpp"
#include "rotinas_bcd.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

// The asserts pin a layout without padding. In the taxpayer record the lines start at 25 and five
// of 51 bytes, 50 characters and a NUL, end at 280. In the event record 14 rates of 10 bytes run
// from 26 to 166, and nine totals of 8 bytes end at 238. Changing a field's type or order stops
// the build here.
static_assert(sizeof(ECFIF_X_usuario) == 280);
static_assert(offsetof(ECFIF_X_usuario, ecf_inicio) == 3);
static_assert(offsetof(ECFIF_X_usuario, cro_fim) == 12);
static_assert(offsetof(ECFIF_X_usuario, total) == 17);
static_assert(offsetof(ECFIF_X_usuario, linhas) == 25);
static_assert(sizeof(ECFIF_X_evento) == 238);
static_assert(offsetof(ECFIF_X_evento, cro) == 8);
static_assert(offsetof(ECFIF_X_evento, versao) == 16);
static_assert(offsetof(ECFIF_X_evento, venda_bruta) == 18);
static_assert(offsetof(ECFIF_X_evento, aliquotas) == 26);
static_assert(offsetof(ECFIF_X_evento, totais) == 166);

namespace {

constexpr int kCmdContribuinte = 0x58;
constexpr int kCmdEvento = 0x59;

// These fields share the two-digit number that also selects a text line, so line numbers must stay
// below 97; kMaxLinhasBruto ends them at 89.
constexpr int kCampoInicio = 99;
constexpr int kCampoCro = 98;
constexpr int kCampoTotal = 97;

// Both limits follow from the request format: two digits for a slot, 0 to 99, and four for an
// event, 0 to 9999.
constexpr int kMaxContribuintes = 100;
constexpr int kMaxEventos = 10000;
constexpr int kMaxLinhasBruto = 90;
constexpr int kLinhasRegistro = 5;
constexpr std::size_t kMaxTextoLinha = 50;
// An event summary is date (3), time (2), CRO (2), CRZ (2), eight bytes that depend on the type,
// and one byte with type and decimals. A start answer is a date (3) and the ECF number (2).
constexpr int kTamResumo = 18;
constexpr int kTamInicio = 5;

// Firmware generations that change what the memory holds.
constexpr int kVersaoEventos = 768;
// Version codes are major * 256 + minor, so 768 is 3.00 and 1024 is 4.00. From 1024 on the ISSQN
// totals are shown apart from the ICMS ones.
constexpr int kVersaoIssqn = 1024;

// The type is the upper five bits of the summary's last byte, hence 31 is the highest value
// possible.
enum Tipo { kIntervencao = 27, kTrocaVersao = 28, kTrocaCgc = 29, kTrocaMoeda = 30, kReducao = 31 };

// Totals of an event, by index in the record.
enum Total {
  // The order is that of part 5 of a reduction, which partes_reducao copies by position; moving a
  // name here would put its label on another total.
  kSubstituicao, kIsencao, kNaoIncidencia, kDescontoIcms, kCancelamentoIcms,
  kAcrescimoIcms, kDescontoIss, kCancelamentoIss, kAcrescimoIss
};

// Pairs a label with an index into totais. The spreadsheet takes both its titles and its values
// from these tables, so their order sets the columns and may differ from the index order.
struct Rotulo {
  const char* nome;
  int total;
};
constexpr Rotulo kOutrosAntigos[] = {{"Cancelamento", kCancelamentoIcms}, {"Desconto ICMS", kDescontoIcms}, {"Acrescimo", kAcrescimoIcms}};
constexpr Rotulo kOutrosIssqn[] = {{"Cancelam. ICMS", kCancelamentoIcms}, {"Desconto ICMS", kDescontoIcms},
                                   {"Cancelam. ISSQN", kCancelamentoIss}, {"Desconto ISSQN", kDescontoIss},
                                   {"Acrescimo ICMS", kAcrescimoIcms},    {"Acrescimo ISSQN", kAcrescimoIss}};
constexpr Rotulo kPorAliquota[] = {{"Subst.Tributaria", kSubstituicao}, {"Isencao", kIsencao}, {"Nao-Incidencia", kNaoIncidencia}};

// A callback asked to stop: unwinds the dump to its export.
struct Interrompido {};

// A position past the reply reads as zero, so stale bytes of an earlier, longer answer do not get
// in.
int byte(int i) { return i < frontend::tamanho_retorno() ? ECFIF_retornado[i] : 0; }

// Writes n bytes whatever the reply's length: those the reply lacks become zero.
void copia_retorno(void* destino, int de, int n) {
  auto* d = static_cast<unsigned char*>(destino);
  for (int i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(byte(de + i));
}

// An answer that holds a field the record cannot take: a counter, total,
// rate or date that is no number, or a reply of another length than the
// fields it must fill.
constexpr int kIlegivel = ECFIF_RESPOSTA_CURTA;

// Whether the reply holds n bytes of packed BCD from byte de on.
bool bcd_em(int de, int n) {
  // The length is compared first, so the digit check does not look past the reply.
  return de + n <= frontend::tamanho_retorno() && rotinas::bcd_valido(ECFIF_retornado + de, n);
}

// A date of the memory: day, month, year in BCD, or zeros where none was
// recorded.
bool data_em(int de) {
  // A date cut short by the end of the reply is refused here, before its bytes are read.
  if (de + 3 > frontend::tamanho_retorno()) return false;
  const unsigned char* d = ECFIF_retornado + de;
  return (d[0] == 0 && d[1] == 0 && d[2] == 0) || rotinas::data_bcd_valida(d);
}

int bcd4(int de) {
  unsigned char b[2] = {static_cast<unsigned char>(byte(de)), static_cast<unsigned char>(byte(de + 1))};
  return ECFIF_X_conv_bcd4(b);
}

int le_contribuinte(int slot, int campo) {
  // Slot 7 and field 99 give "0799". The inner call answers the position after its digits, so the
  // outer one overwrites the first NUL. The answer stays in ECFIF_retornado until the next
  // request, so callers must take what they need before asking again.
  char t[8];
  frontend::digitos(frontend::digitos(t, slot, 2), campo, 2);
  return ECFIF_exec_argum(kCmdContribuinte, t);
}

int le_parte(int evento, int parte) {
  // Event 12 and part 5 give "001205"; the event index counts from 0.
  char t[8];
  frontend::digitos(frontend::digitos(t, evento, 4), parte, 2);
  return ECFIF_exec_argum(kCmdEvento, t);
}

// The text of a taxpayer line: a leading '!' is not part of it.
std::string texto_linha(std::size_t maximo) {
  int n = frontend::tamanho_retorno();
  // The '!' is skipped before counting, so it takes none of the maximum. The text ends at the
  // first NUL, at the end of the reply or at the maximum, whichever comes first.
  int ini = n > 0 && ECFIF_retornado[0] == '!' ? 1 : 0;
  std::string s;
  for (int i = ini; i < n && s.size() < maximo && ECFIF_retornado[i] != 0; ++i) s += static_cast<char>(ECFIF_retornado[i]);
  return s;
}

bool zerado(const uint8_t* p, int n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// An empty text and one of blanks both answer false, which keeps the brand and model lines out of
// the header for firmware whose configuration holds neither.
bool tem_visivel(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s != ' ') return true;
  return false;
}

std::string sem_brancos_finais(const char* s) {
  std::string r(s);
  // For a text of blanks find_last_not_of answers npos, and npos + 1 wraps to 0, so the whole text
  // is erased.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
std::string formata(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formata(const char* fmt, ...) {
  // Results longer than 255 characters are cut by vsnprintf.
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// 14 hex digits, ',' and the last 2 with decimals; else 16 digits and ','.
std::string valor(const uint8_t* v, int decimais) {
  std::string s;
  for (int i = 0; i < 8; ++i) {
    // With decimals 2, bytes ending in 01 23 45 print as 00000000000123,45; with 0 the same bytes
    // print as 0000000000012345 and a closing comma. Any nonzero count puts the comma before the
    // last two digits.
    if (i == 7 && decimais != 0) s += ',';
    s += formata("%02X", v[i]);
  }
  if (decimais == 0) s += ',';
  return s;
}

// Two BCD bytes, whole part and hundredths: 0x18 0x50 with ',' gives "18,50".
std::string aliquota(const uint8_t* a, char separador) { return formata("%02X%c%02X", a[0], separador, a[1]); }

// The output and progress callbacks of one dump. The text is kept until the
// dump has read all it needs: a read that fails answers its failure with
// nothing handed out, never a text that leaves part of the memory out. A
// stop asked by the progress callback hands out what was made up to there.
class Saida {
 public:
  Saida(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso) : put_(put), progresso_(progresso) {}
  void escreve(const std::string& s) {
    // Without an output callback nothing is kept, so entrega has no character to pass to a null
    // put_.
    if (put_ != nullptr) texto_ += s;
  }
  void linha(const std::string& s) { escreve(s + "\n"); }
  void progresso(int tipo, int n) {
    // A nonzero answer of the progress callback means stop, and the call then does not return to
    // the dump.
    if (ECFIF_X_informa_progresso(tipo, progresso_, n) != 0) para();
  }
  void progresso_texto(const char* texto) {
    if (progresso_ != nullptr && progresso_(texto) != 0) para();
  }
  void entrega() {
    // The output callback can stop the dump as well: its first nonzero answer ends the delivery at
    // that character.
    for (char c : texto_)
      if (put_(static_cast<unsigned char>(c)) != 0) throw Interrompido{};
    texto_.clear();
  }

 private:
  [[noreturn]] void para() {
    // Delivery comes before the throw so that a stopped dump still yields its text so far. If the
    // output callback also stops it, the exception leaves from entrega and reaches the same catch.
    entrega();
    throw Interrompido{};
  }

  ECFIF_pfunc_put_t put_;
  ECFIF_pfunc_progresso_t progresso_;
  std::string texto_;
};

// A dump as its export answers it: its text handed out once it was read
// whole; a stop asked by a callback is -1.
template <typename F>
int despeja(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso, F&& corpo) {
  // The stop is caught inside the guarded body, so it becomes ECFIF_INTERROMPIDO and not the
  // guard's own answer. When corpo returns a failure, the collected text is dropped with the
  // Saida.
  return yv::guard(static_cast<int>(ECFIF_TEMPO_ESGOTADO), [&]() -> int {
    Saida s(put, progresso);
    try {
      const int r = corpo(s);
      if (r == ECFIF_OK) s.entrega();
      return r;
    } catch (const Interrompido&) {
      return ECFIF_INTERROMPIDO;
    }
  });
}

// The answers of a printer that keeps no such field or slot; any other
// failure is the reading's.
bool ausente(int r) { return r == ECFIF_ERRO_ARGUMENTO || r == ECFIF_SEM_MAIS_REGISTROS; }

// A taxpayer as read: the record's fields, and as many text lines as the
// reader asks for (the raw report reads more than the record holds).
struct Contribuinte {
  // All fields start at zero, so the two flags are what tells a missing CRO or total from one that
  // is really zero.
  uint8_t data[3] = {};
  uint8_t ecf_bcd[2] = {};
  bool cro_valido = false;
  int cro_inicio = 0;
  int cro_fim = 0;
  bool total_valido = false;
  uint8_t total[8] = {};
  std::string linhas[kMaxLinhasBruto];
  int n_linhas = 0;
};

int le_contribuinte(int slot, const ECFIF_configuracao& cfg, int max_linhas, Contribuinte& c) {
  // The start field decides whether the slot exists: any failure here is returned as it is, and
  // relatorio takes ECFIF_SEM_MAIS_REGISTROS as the end of the list. The later fields may be
  // absent without failing the slot.
  int resultado = le_contribuinte(slot, kCampoInicio);
  if (resultado != ECFIF_OK) return resultado;
  // An empty answer is a slot without a start recorded.
  if (frontend::tamanho_retorno() > 0) {
    // The ECF number is checked and copied just for major versions up to 2; for later ones its two
    // bytes are ignored, but the reply must still have five.
    if (frontend::tamanho_retorno() != kTamInicio || !data_em(0) || (cfg.firmware_maior <= 2 && !bcd_em(3, 2)))
      return kIlegivel;
    copia_retorno(c.data, 0, 3);
    if (cfg.firmware_maior <= 2) copia_retorno(c.ecf_bcd, 3, 2);
  }
  resultado = le_contribuinte(slot, kCampoCro);
  if (resultado == ECFIF_OK) {
    if (frontend::tamanho_retorno() != 2 || !bcd_em(0, 2)) return kIlegivel;
    // Must be taken before the next slot is asked, because that answer replaces this one in the
    // reply buffer.
    c.cro_inicio = bcd4(0);
    // The current CRO stands as the end until a next taxpayer is found. If this slot starts at CRO
    // 1 and the next at 4, the period is 1 to 4, three interventions.
    c.cro_fim = ECFIF_X_conv_bcd4(cfg.cro);
    // The last slot has no next one: its end is the current CRO.
    if (slot + 1 < kMaxContribuintes) {
      // For slot 99 this request would carry 100 cut to its last two digits, "00", and read slot 0
      // as the next one.
      resultado = le_contribuinte(slot + 1, kCampoCro);
      if (resultado == ECFIF_OK) {
        if (frontend::tamanho_retorno() != 2 || !bcd_em(0, 2)) return kIlegivel;
        c.cro_fim = bcd4(0);
      } else if (!ausente(resultado)) {
        return resultado;
      }
    }
    c.cro_valido = true;
  } else if (!ausente(resultado)) {
    return resultado;
  }
  resultado = le_contribuinte(slot, kCampoTotal);
  if (resultado == ECFIF_OK) {
    if (frontend::tamanho_retorno() != 8 || !bcd_em(0, 8)) return kIlegivel;
    copia_retorno(c.total, 0, 8);
    c.total_valido = true;
  } else if (!ausente(resultado)) {
    return resultado;
  }
  // Lines are read until the first absent one. An empty line is still counted, so the ones after
  // it keep their position; max_linhas may not exceed the size of linhas.
  for (int i = 0; i < max_linhas; ++i) {
    resultado = le_contribuinte(slot, i);
    if (ausente(resultado)) break;
    if (resultado != ECFIF_OK) return resultado;
    c.linhas[c.n_linhas++] = texto_linha(kMaxTextoLinha);
  }
  return ECFIF_OK;
}

void cabecalho(Saida& s, const ECFIF_configuracao& cfg) {
  s.linha("Conteudo da Memoria Fiscal");
  s.linha("");
  if (tem_visivel(cfg.marca)) s.linha(formata("    Marca                       : %s", cfg.marca));
  if (tem_visivel(cfg.modelo_texto)) s.linha(formata("    Modelo                      : %s", cfg.modelo_texto));
  const uint8_t* f = cfg.fabricacao;
  // The fabrication number is printed as hex because the printer may hold digits that are not
  // decimal.
  s.linha(formata("    Numero de fabricacao do ECF : %02X%02X%02X%02X", f[0], f[1], f[2], f[3]));
  s.linha(formata("    Versao do Software Basico   : %02X.%02X", cfg.firmware_maior, cfg.firmware_menor));
  s.linha("");
  s.linha(formata("    Numero de reinicios (CRO)              : %02X%02X", cfg.cro[0], cfg.cro[1]));
  const uint8_t* e = cfg.contribuintes;
  s.linha(formata("    Numero de estabelecimentos disponiveis : %02X%02X   (Total: %02X%02X)", e[0], e[1], e[2], e[3]));
  const uint8_t* d = cfg.dias_mf;
  // Both labels take the same four bytes, remaining and total; older firmware counts days there,
  // and from 768 on the memory counts events.
  bool novo = cfg.codigo_versao >= kVersaoEventos;
  s.linha(formata(novo ? "    Numero de eventos restantes            : %02X%02X   (Total: %02X%02X)"
                       : "    Numero de dias restantes               : %02X%02X   (Total: %02X%02X)",
                  d[0], d[1], d[2], d[3]));
  if (novo)
    s.linha(formata("    Numero de reducoes gravadas            : %02X%02X   (Total: %02X%02X)", cfg.crz[0], cfg.crz[1],
                    cfg.total_reducoes[0], cfg.total_reducoes[1]));
}

void bloco_contribuinte(Saida& s, const ECFIF_configuracao& cfg, int slot, const Contribuinte& c, bool bruto) {
  s.linha(formata("\n----- Contribuinte %d:", slot + 1));
  // A date of zeros means that no start was recorded, so the line is left out.
  if (!zerado(c.data, 3)) {
    std::string l = formata("\t\tInicio: %02X/%02X/%02X", c.data[0], c.data[1], c.data[2]);
    // Below 768 the major version is at most 2, the same firmware for which le_contribuinte fills
    // the ECF number. The raw report prints its BCD digits as they are.
    if (cfg.codigo_versao < kVersaoEventos)
      l += bruto ? formata(" (como ECF %02X%02X)", c.ecf_bcd[0], c.ecf_bcd[1])
                 : formata(" (como ECF %04d)", ECFIF_X_conv_bcd4(c.ecf_bcd));
    s.linha(l);
  }
  // The difference of the two CROs is the number of interventions during this taxpayer's time.
  if (c.cro_valido) s.linha(formata("\t\tIntervencoes: %d", c.cro_fim - c.cro_inicio));
  if (c.total_valido) s.linha("\t\tVenda Bruta: " + valor(c.total, 2));
  s.linha("");
  for (int i = 0; i < c.n_linhas; ++i)
    if (!c.linhas[i].empty()) s.linha("\t\t" + c.linhas[i]);
  s.linha(std::string(65, '-'));
}

void linhas_evento(Saida& s, const ECFIF_configuracao& cfg, int e, const ECFIF_X_evento& ev) {
  bool novo = cfg.codigo_versao >= kVersaoEventos;
  // Date, hour and minute are still BCD, so %02X prints their decimal digits; positions are shown
  // from 1. A type the switch does not know leaves just these common columns.
  std::string l = formata("  %4d  %02X/%02X/%02X  %02X:%02X%s %04d ", e + 1, ev.data[0], ev.data[1], ev.data[2], ev.hora,
                          ev.minuto, ev.verao ? "V" : " ", ev.cro);
  switch (ev.tipo) {
    case kIntervencao: l += "                         Intervencao"; break;
    case kTrocaVersao: l += formata("                         Troca de versao (%02X.%02X)", ev.versao[0], ev.versao[1]); break;
    case kTrocaCgc: l += "                         Troca de CGC/IE"; break;
    case kTrocaMoeda: l += "                         Troca de moeda"; break;
    case kReducao:
      if (!novo) {
        // Older firmware has nothing beyond the day's gross sales, so the reduction fits on the
        // common line.
        l += formata(" %04d  ", ev.crz) + valor(ev.venda_bruta, ev.decimais);
        break;
      }
      s.linha(l + formata(" %04d", ev.crz));
      s.linha("                  Venda Bruta        " + valor(ev.venda_bruta, ev.decimais));
      for (int i = 0; i < 14; ++i) {
        const auto& a = ev.aliquotas[i];
        // Rates without sales are left out. The first ten are labelled T and the last four S, each
        // with its own rate.
        if (zerado(a.total, 8)) continue;
        s.linha(formata("                    %c%02X.%02X%%          ", i < 10 ? 'T' : 'S', a.aliquota[0], a.aliquota[1]) +
                valor(a.total, ev.decimais));
      }
      auto rotulos = [&](const Rotulo* r, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
          if (!zerado(ev.totais[r[i].total], 8))
            s.linha(formata("                    %-17s", r[i].nome) + valor(ev.totais[r[i].total], ev.decimais));
      };
      if (cfg.codigo_versao >= kVersaoIssqn)
        rotulos(kOutrosIssqn, std::size(kOutrosIssqn));
      else
        rotulos(kOutrosAntigos, std::size(kOutrosAntigos));
      rotulos(kPorAliquota, std::size(kPorAliquota));
      // The event's line was already written at the start of the block; leaving the switch with
      // break would write it a second time.
      return;
  }
  s.linha(l);
}

// Whether the summary's numbers are numbers: the date, the time (the
// summer-time bit aside), CRO and CRZ, and what its type carries.
bool resumo_legivel() {
  const int tipo = byte(17) >> 3;
  // Bit 0x40 of the hour marks summer time and must go before the digit check: 0x63 becomes 0x23,
  // 23 hours.
  const int hora = byte(3) & ~0x40, minuto = byte(4);
  const unsigned char hm[2] = {static_cast<unsigned char>(hora), static_cast<unsigned char>(minuto)};
  // The conditions run in order: the length first, then the digits, and the conversion to numbers
  // for the range check comes after the digits are known to be valid.
  if (frontend::tamanho_retorno() != kTamResumo || !data_em(0) || !rotinas::bcd_valido(hm, 2) ||
      rotinas::bcd_para_int(hm[0]) > 23 || rotinas::bcd_para_int(hm[1]) > 59 || !bcd_em(5, 4))
    return false;
  // Bytes 9 to 16 mean different things by type, so they are checked just for the types that use
  // them: two for a version change, eight for the gross sales of a reduction.
  if (tipo == kTrocaVersao) return bcd_em(9, 2);
  if (tipo == kReducao) return bcd_em(9, 8);
  return true;
}

// The summary of an event into the record's first fields.
void resumo(ECFIF_X_evento& ev) {
  // One byte carries both values: 0xFA is 250, so the type is 250 >> 3 = 31, a reduction, and the
  // decimals are 250 & 7 = 2.
  int b17 = byte(17);
  ev.tipo = static_cast<uint8_t>(b17 >> 3);
  ev.decimais = static_cast<uint8_t>(b17 & 0x07);
  copia_retorno(ev.data, 0, 3);
  ev.hora = static_cast<uint8_t>(byte(3) & ~0x40);
  ev.minuto = static_cast<uint8_t>(byte(4));
  ev.verao = (byte(3) & 0x40) != 0 ? 1 : 0;
  ev.cro = bcd4(5);
  ev.crz = bcd4(7);
  if (ev.tipo == kTrocaVersao) copia_retorno(ev.versao, 9, 2);
  // Versions and gross sales start at the same byte 9; the type tells which one the summary holds.
  if (ev.tipo == kReducao) copia_retorno(ev.venda_bruta, 9, 8);
}

// The parts of a reduction of firmware above major version 2.
int partes_reducao(int e, ECFIF_X_evento& ev) {
  // Each part holds its rates or totals whole, as many as the printer has.
  auto legivel = [](int maximo, int tamanho) {
    // A part may be shorter than its maximum but not end inside an entry: for ten rates of two
    // bytes, 14 bytes are seven rates, while 15 are refused. Entries the printer does not send
    // keep the zeros set by evento.
    const int n = frontend::tamanho_retorno();
    return n % tamanho == 0 && n <= maximo * tamanho && bcd_em(0, n);
  };
  // Each part replaces the last one in the reply buffer, hence the fixed rhythm of request, check
  // and copy. Part 1 holds the first ten rates, and part 2 the four that go to indexes 10 to 13.
  int r = le_parte(e, 1);
  if (r != ECFIF_OK) return r;
  if (!legivel(10, 2)) return kIlegivel;
  for (int i = 0; i < std::min(10, frontend::tamanho_retorno() / 2); ++i) copia_retorno(ev.aliquotas[i].aliquota, 2 * i, 2);
  if ((r = le_parte(e, 2)) != ECFIF_OK) return r;
  if (!legivel(4, 2)) return kIlegivel;
  for (int i = 0; i < std::min(4, frontend::tamanho_retorno() / 2); ++i)
    copia_retorno(ev.aliquotas[10 + i].aliquota, 2 * i, 2);
  if ((r = le_parte(e, 5)) != ECFIF_OK) return r;
  if (!legivel(9, 8)) return kIlegivel;
  // Part 5 holds the nine totals in the order of the Total enumeration.
  for (int k = 0; k < std::min(9, frontend::tamanho_retorno() / 8); ++k) copia_retorno(ev.totais[k], 8 * k, 8);
  // The columns are part, first rate index and most entries: part 20 fills the totals of rates 10
  // to 13, part 10 those of 0 to 4 and part 11 those of 5 to 9.
  struct {
    int parte, primeira, maximo;
  } const totais[] = {{20, 10, 4}, {10, 0, 5}, {11, 5, 5}};
  for (const auto& t : totais) {
    if ((r = le_parte(e, t.parte)) != ECFIF_OK) return r;
    if (!legivel(t.maximo, 8)) return kIlegivel;
    for (int i = 0; i < std::min(t.maximo, frontend::tamanho_retorno() / 8); ++i)
      copia_retorno(ev.aliquotas[t.primeira + i].total, 8 * i, 8);
  }
  return ECFIF_OK;
}

// An event summary shorter than a summary: the end of the list for the
// records, a gap that the raw report skips.
constexpr int kResumoCurto = -2;

int evento(int e, ECFIF_X_evento& ev, const ECFIF_configuracao& cfg, bool bruto) {
  std::memset(&ev, 0, sizeof ev);
  int r;
  // The raw form asks for the event with four digits and no part number; the other one asks for
  // part 00. Both answers are read as the same summary.
  if (bruto) {
    char t[8];
    frontend::digitos(t, e, 4);
    r = ECFIF_exec_argum(kCmdEvento, t);
  } else {
    r = le_parte(e, 0);
  }
  if (r != ECFIF_OK) return r;
  // Tested before resumo_legivel, which would call a short summary illegible instead of leaving
  // the choice between end and gap to the caller.
  if (frontend::tamanho_retorno() < kTamResumo) return kResumoCurto;
  if (!resumo_legivel()) return kIlegivel;
  resumo(ev);
  // Other types and firmware up to major version 2 end at the summary, and their rates and totals
  // stay zero.
  if (ev.tipo == kReducao && cfg.firmware_maior > 2) return partes_reducao(e, ev);
  return ECFIF_OK;
}

int relatorio(Saida& s, bool bruto) {
  ECFIF_configuracao cfg;
  // The configuration comes first because its version code decides how the answers that follow are
  // checked and printed. A failure at any read below returns its code, and despeja then hands out
  // none of the text.
  int r = ECFIF_le_configuracao(&cfg);
  if (r != ECFIF_OK) return r;
  cabecalho(s, cfg);
  int slot = 0;
  for (; slot < kMaxContribuintes; ++slot) {
    s.progresso(0, slot);
    Contribuinte c;
    r = le_contribuinte(slot, cfg, bruto ? kMaxLinhasBruto : kLinhasRegistro, c);
    // The break leaves slot equal to the number of taxpayers printed, which the closing progress
    // message uses.
    if (r == ECFIF_SEM_MAIS_REGISTROS) break;
    if (r != ECFIF_OK) return r;
    bloco_contribuinte(s, cfg, slot, c, bruto);
  }
  s.progresso(4, 0);
  s.progresso(1, slot);
  // The column heading is printed before the first reduction of each taxpayer, so a taxpayer
  // change arms it again.
  bool primeira_reducao = true;
  int e = 0;
  for (; e < kMaxEventos; ++e) {
    s.progresso(2, e);
    ECFIF_X_evento ev;
    r = evento(e, ev, cfg, bruto);
    // The gap is skipped but still counts as a position, so later events keep their numbers.
    // Outside the raw report a short summary ends the list.
    if (r == kResumoCurto && bruto) continue;
    if (r == ECFIF_SEM_MAIS_REGISTROS || r == kResumoCurto) break;
    if (r != ECFIF_OK) return r;
    if (ev.tipo == kTrocaCgc) {
      s.linha("");
      primeira_reducao = true;
    }
    if (ev.tipo == kReducao && primeira_reducao) {
      s.linha(formata("\nPosicao   Data     Hora   CRO   CRZ%s", cfg.codigo_versao < kVersaoEventos ? "      Venda Bruta" : ""));
      primeira_reducao = false;
    }
    linhas_evento(s, cfg, e, ev);
  }
  s.progresso(4, 0);
  s.progresso(3, e);
  s.linha("\nFim da leitura da Memoria Fiscal.");
  return ECFIF_OK;
}

// ---- The spreadsheet ----

class Planilha {
 public:
  Planilha(Saida& s) : s_(s) {}
  void celula(const std::string& v) {
    // A flag marks the first cell, since an empty linha_ could also mean a first cell that was
    // empty and still needs its tab.
    if (!primeira_) linha_ += '\t';
    primeira_ = false;
    linha_ += v;
  }
  void texto(const std::string& v) {
    std::string t = v;
    // The cell is wrapped in quotes, so a quote inside the text would end it early; it becomes a
    // blank.
    std::replace(t.begin(), t.end(), '"', ' ');
    celula("\"" + t + "\"");
  }
  void numero(long v) { celula(std::to_string(v)); }
  void hex(const uint8_t* p, int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += formata("%02X", p[i]);
    celula(h);
  }
  // Hands the finished row to the output and resets the flag, so that the next row does not begin
  // with a tab.
  void fim() {
    s_.linha(linha_);
    linha_.clear();
    primeira_ = true;
  }

 private:
  Saida& s_;
  std::string linha_;
  bool primeira_ = true;
};

const char* nome_evento(int tipo) {
  switch (tipo) {
    case kIntervencao: return "Intervencao";
    case kTrocaVersao: return "Troca de versao";
    case kTrocaCgc: return "Troca de CGC/IE";
    case kTrocaMoeda: return "Troca de moeda";
    case kReducao: return "Reducao";
    default: return "?";
  }
}

void titulos(Planilha& p, const ECFIF_configuracao& cfg, const std::string& marca, const std::string& modelo) {
  // These titles must follow the order and conditions of the cells written by planilha. Brand and
  // model appear in both places or in neither, and the empty titles stand over the summer-time
  // mark, the taxpayer number and the taxpayer's second to fifth lines.
  p.texto("Pos");
  if (!marca.empty()) p.texto("Marca");
  if (!modelo.empty()) p.texto("Modelo");
  for (const char* t : {"Fabricacao", "Dia", "Mes", "Ano", "Hora", "Minuto", "", "CRO", "Tipo", "Evento", "Versao", "",
                        "Usuario", "", "", "", "", "CRZ", "Venda Bruta"})
    p.texto(t);
  // Below 768 the rows end at the gross sales, so the titles do too.
  if (cfg.codigo_versao < kVersaoEventos) return;
  for (const auto& r : kPorAliquota) p.texto(r.nome);
  for (int i = 0; i < 10; ++i) {
    p.texto(formata("ICMS[%d]", i));
    p.texto(formata("Valor ICMS[%d]", i));
  }
  for (int i = 0; i < 4; ++i) {
    p.texto(formata("ISS[%d]", i));
    p.texto(formata("Valor ISS[%d]", i));
  }
  if (cfg.codigo_versao >= kVersaoIssqn)
    for (const auto& r : kOutrosIssqn) p.texto(r.nome);
  else
    for (const auto& r : kOutrosAntigos) p.texto(r.nome);
}

int planilha(Saida& s) {
  ECFIF_configuracao cfg;
  int r = ECFIF_le_configuracao(&cfg);
  if (r != ECFIF_OK) return r;
  const std::string marca = sem_brancos_finais(cfg.marca);
  const std::string modelo = sem_brancos_finais(cfg.modelo_texto);
  Planilha p(s);
  s.progresso(4, 0);
  titulos(p, cfg, marca, modelo);
  p.fim();
  // The memory records a taxpayer change for the first taxpayer as well, so
  // the first change brings slot 0.
  int contribuinte = -1;
  ECFIF_X_usuario u{};
  int e = 0;
  for (; e < kMaxEventos; ++e) {
    s.progresso(2, e);
    ECFIF_X_evento ev;
    // A summary that is too short arrives here as ECFIF_SEM_MAIS_REGISTROS, so it ends the
    // spreadsheet normally.
    r = ECFIF_X_traz_evento(e, &ev, &cfg);
    if (r == ECFIF_SEM_MAIS_REGISTROS) break;
    if (r != ECFIF_OK) return r;
    if (ev.tipo == kTrocaCgc) {
      ++contribuinte;
      // A change without its taxpayer shows empty columns; a read that
      // failed is the spreadsheet's failure.
      r = ECFIF_X_traz_usuario(contribuinte, &u, &cfg);
      if (r != ECFIF_OK && !ausente(r)) return r;
    }
    p.numero(e + 1);
    if (!marca.empty()) p.texto(marca);
    if (!modelo.empty()) p.texto(modelo);
    p.hex(cfg.fabricacao, 4);
    for (uint8_t b : {ev.data[0], ev.data[1], ev.data[2], ev.hora, ev.minuto}) p.hex(&b, 1);
    p.texto(ev.verao ? "V" : " ");
    p.numero(ev.cro);
    p.numero(ev.tipo);
    p.texto(nome_evento(ev.tipo));
    p.celula(ev.tipo == kTrocaVersao ? formata("%02X.%02X", ev.versao[0], ev.versao[1]) : "");
    p.numero(contribuinte + 1);
    for (const auto& l : u.linhas) p.texto(sem_brancos_finais(l));
    // Rows of other event types stop after the taxpayer's lines and are shorter than the title
    // row.
    if (ev.tipo == kReducao) {
      p.numero(ev.crz);
      p.celula(valor(ev.venda_bruta, ev.decimais));
      if (cfg.codigo_versao >= kVersaoEventos) {
        for (const auto& t : kPorAliquota) p.celula(valor(ev.totais[t.total], ev.decimais));
        // All 14 rates are written, zeros included; skipping one, as the text report does, would
        // shift the columns after it.
        for (const auto& a : ev.aliquotas) {
          p.celula(aliquota(a.aliquota, ','));
          p.celula(valor(a.total, ev.decimais));
        }
        if (cfg.codigo_versao >= kVersaoIssqn)
          for (const auto& t : kOutrosIssqn) p.celula(valor(ev.totais[t.total], ev.decimais));
        else
          for (const auto& t : kOutrosAntigos) p.celula(valor(ev.totais[t.total], ev.decimais));
      }
    }
    p.fim();
  }
  s.progresso(4, 0);
  s.progresso(3, e);
  return ECFIF_OK;
}

}  // namespace

extern "C" {

int ECFIF_X_conv_bcd4(const unsigned char* bcd) {
  if (bcd == nullptr) return 0;
  // Each byte gives two decimal digits: 0x12 and 0x34 give 12 * 100 + 34 = 1234. The digits are
  // not checked here, so callers test them beforehand.
  auto d = [](unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); };
  return d(bcd[0]) * 100 + d(bcd[1]);
}

int ECFIF_X_traz_usuario(int slot, ECFIF_X_usuario* registro, const ECFIF_configuracao* cfg) {
  if (registro == nullptr || cfg == nullptr) return ECFIF_ERRO_ARGUMENTO;
  // Cleared before the slot is checked, so a refused slot or a failed read leaves a record of
  // zeros and no old data.
  std::memset(registro, 0, sizeof *registro);
  // Two digits of the slot go out: another number would read another slot.
  if (slot < 0 || slot >= kMaxContribuintes) return ECFIF_ERRO_ARGUMENTO;
  Contribuinte c;
  const int r = le_contribuinte(slot, *cfg, kLinhasRegistro, c);
  if (r != ECFIF_OK) return r;
  std::memcpy(registro->data_inicio, c.data, 3);
  registro->ecf_inicio = ECFIF_X_conv_bcd4(c.ecf_bcd);
  registro->cro_valido = c.cro_valido ? 1 : 0;
  registro->cro_inicio = c.cro_inicio;
  registro->cro_fim = c.cro_fim;
  registro->total_valido = c.total_valido ? 1 : 0;
  std::memcpy(registro->total, c.total, 8);
  // The read was limited to kLinhasRegistro lines, so i stays within the record's five; copy_text
  // is given the size of the destination line.
  for (int i = 0; i < c.n_linhas; ++i) yv::copy_text(registro->linhas[i], sizeof registro->linhas[i], c.linhas[i].c_str());
  return ECFIF_OK;
}

int ECFIF_X_traz_evento(int numero, ECFIF_X_evento* registro, const ECFIF_configuracao* cfg) {
  if (registro == nullptr || cfg == nullptr) return ECFIF_ERRO_ARGUMENTO;
  std::memset(registro, 0, sizeof *registro);
  // Four digits of the event go out: another number would read another event.
  if (numero < 0 || numero >= kMaxEventos) return ECFIF_ERRO_ARGUMENTO;
  const int r = evento(numero, *registro, *cfg, false);
  // A record not read whole is no record.
  if (r != ECFIF_OK) std::memset(registro, 0, sizeof *registro);
  // kResumoCurto is internal to these sources; callers see it as the end of the list.
  return r == kResumoCurto ? ECFIF_SEM_MAIS_REGISTROS : r;
}

int ECFIF_X_informa_progresso(int tipo, ECFIF_pfunc_progresso_t progresso, int n) {
  // Without a callback the answer is 0, which Saida takes as permission to go on.
  if (progresso == nullptr) return 0;
  char t[32] = "";
  switch (tipo) {
    case 0: std::snprintf(t, sizeof t, "CGC:%3d", n); break;
    case 1: std::snprintf(t, sizeof t, "CGC:%3d (Fim)", n); break;
    case 2: std::snprintf(t, sizeof t, "Dias:%5d", n); break;
    case 3: std::snprintf(t, sizeof t, "Dias:%5d (Fim)", n); break;
    // Any other type, such as the 4 sent between the phases, passes an empty text to the callback,
    // whose answer can still stop the dump.
    default: break;
  }
  return progresso(t);
}

int ECFIF_mf_em_disco(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso) {
  // The false selects five text lines per taxpayer and events asked by part, with a short summary
  // as the end.
  return despeja(put, progresso, [](Saida& s) { return relatorio(s, false); });
}

int ECFIF_mf_em_disco_0(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso) {
  // The true selects up to 90 text lines per taxpayer, events asked without a part number, and
  // short summaries skipped.
  return despeja(put, progresso, [](Saida& s) { return relatorio(s, true); });
}

int ECFIF_mf_em_planilha(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso) {
  return despeja(put, progresso, planilha);
}

int ECFIF_mf_em_disco_por_data(void) { return ECFIF_NAO_SUPORTADO; }
int ECFIF_mf_em_disco_por_reducao(void) { return ECFIF_NAO_SUPORTADO; }

}  // extern "C"

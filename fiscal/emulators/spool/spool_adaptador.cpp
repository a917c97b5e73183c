// The spool-file adapter: lines, feeds and text blocks appended to the spool, paper and drawer flags, and the authentication handshake with the printing program.
#include "spool_adaptador.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include "emul_espera.hpp"
#include "motor_estado.h"
#include "yv_text.hpp"

namespace spool {

namespace {

constexpr size_t kMaxLinha = 140;
constexpr size_t kMaxBloco = 60;
constexpr int kAvancoPadrao = 6;
constexpr int kTentativas = 12;
constexpr int64_t kEsperaMs = 2000;
constexpr unsigned char kExpandeLiga1 = 0xEC, kExpandeDesliga1 = 0xED, kExpandeLiga2 = 0xEE, kExpandeDesliga2 = 0xEF;
const char kFecho[] = "----------------------------------------";

// The engine's state directory (empty: the working directory).
const char* dir() { return motor_ctx.diretorio_configurado; }
bool existe(int n) { return motor_arq_existe(dir(), n) == 1; }

}  // namespace

int adaptador::acrescenta(const std::string& b) {
  return motor_arq_acrescenta(dir(), kSpool, b.data(), static_cast<int>(b.size()), 0);
}

int adaptador::imprime_linha(const char* texto, int expandido) {
  const size_t max = static_cast<size_t>(colunas()) < kMaxLinha ? static_cast<size_t>(colunas()) : kMaxLinha;
  std::string l;
  for (size_t i = 0; texto != nullptr && i < max && texto[i] != '\0' && texto[i] != '\n'; ++i) {
    if (expandido) l += ' ';
    // The printing program sends the spool to a printer: a caller's control
    // byte would reach it as a command.
    l += yv::printable(texto[i]);
  }
  // A line the spool file did not take is not printed.
  return acrescenta(l.empty() ? std::string("\n") : l + "\r\n") == 0 ? 0 : MOTOR_PORTA_FALHOU;
}

// Nothing is cut: the printing program ends the paper.
void adaptador::avanca_papel(int linhas) {
  const int n = linhas > 0 ? linhas : kAvancoPadrao;
  std::string b;
  for (int i = 0; i < n; ++i) b += " \r\n";
  if (acrescenta(b) != 0) motor_porta_registra_falha(MOTOR_PORTA_FALHOU);
}

int adaptador::estado_papel() { return existe(kPapel) ? 0 : 1; }

int adaptador::sensores() { return (estado_papel() != 0 ? 0x7E : 0x7C) | (existe(kGaveta) ? 0x01 : 0x00); }

void adaptador::abre_gaveta() { (void)motor_arq_cria_sinalizador(dir(), kGaveta); }

std::string adaptador::converte_autenticacao(const char* texto) {
  std::string r;
  bool expandido = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(texto != nullptr ? texto : ""); *p != '\0';
       ++p) {
    if (*p == kExpandeLiga1 || *p == kExpandeLiga2) {
      expandido = true;
    } else if (*p == kExpandeDesliga1 || *p == kExpandeDesliga2) {
      expandido = false;
    } else if (*p == '\n') {
      r += "\r\n";
    } else {
      if (expandido) r += ' ';
      // The printing program sends the file to a printer: any other control
      // byte of the POS's text would reach it as a command.
      r += yv::printable(static_cast<char>(*p));
    }
  }
  return r;
}

int adaptador::autentica(const char* texto) {
  std::string t;
  try {
    t = converte_autenticacao(texto);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  const auto grava = [&] { (void)motor_arq_grava_sincrono(dir(), kAutenticacao, t.data(), static_cast<int>(t.size())); };
  if (!existe(kPronta)) {
    grava();
    return 0;
  }
  (void)motor_arq_renomeia(dir(), kPronta, kEnviada);
  grava();
  // The printing program answers by making file 12 again.
  for (int i = 0; i < kTentativas && !existe(kPronta); ++i) emul::espera_ms(kEsperaMs);
  if (existe(kImpressa)) {
    (void)motor_arq_apaga(dir(), kImpressa);
    return 0;
  }
  if (existe(kFalhou)) {
    (void)motor_arq_apaga(dir(), kFalhou);
    return 1;
  }
  return 0;
}

// ---- Text blocks ----

void adaptador::linha_bloco(const std::string& linha) {
  const size_t max = static_cast<size_t>(colunas()) < kMaxBloco ? static_cast<size_t>(colunas()) : kMaxBloco;
  (void)imprime_linha(linha.substr(0, max).c_str(), 0);
}

void adaptador::bloco_em_linhas(const char* texto) {
  const std::string t = texto != nullptr ? texto : "";
  const size_t largura = static_cast<size_t>(colunas());
  size_t i = 0;
  while (i < t.size()) {
    const size_t lf = t.find('\n', i);
    const size_t fim = lf == std::string::npos ? t.size() : lf;
    const size_t n = fim - i < largura ? fim - i : largura;
    linha_bloco(t.substr(i, n));
    i += n;
    if (i == lf) ++i;
  }
}

int adaptador::codigo_barras(int tipo, const char* dados) {
  int tt = tipo % 100;
  if (tt < 0) tt = -tt;
  char titulo[48];
  // "Código" in Latin-1, as every printed text of the engine.
  std::snprintf(titulo, sizeof titulo, "---- C\xF3" "digo de barras[%02d] --------------", tt);
  linha_bloco("");
  linha_bloco(titulo);
  linha_bloco(dados != nullptr ? dados : "");
  linha_bloco(kFecho);
  linha_bloco("");
  return 1;
}

int adaptador::qrcode(const char* dados) {
  linha_bloco("");
  linha_bloco("---- QR Code ---------------------------");
  bloco_em_linhas(dados);
  linha_bloco(kFecho);
  linha_bloco("");
  return 1;
}

int adaptador::qrcode_texto(const char* dados, const char* texto) {
  if (dados == nullptr) return 0;
  linha_bloco("");
  linha_bloco("---- QR Code com texto------------------");
  bloco_em_linhas(dados);
  linha_bloco("---- Texto -----------------------------");
  bloco_em_linhas(texto);
  linha_bloco(kFecho);
  linha_bloco("");
  return 1;
}

}  // namespace spool

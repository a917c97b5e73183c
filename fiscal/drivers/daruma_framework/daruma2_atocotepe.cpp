// The Daruma driver's registers of the Ato COTEPE electronic file: each line
// built from the framework's informations, those that several registers
// share read once into the register session's block. A number or date the
// framework answers short, with other characters or past its field refuses
// its line (15): the register would hold a number the printer never gave.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "daruma2.hpp"
#include "ecfaux_atocotepe.hpp"

namespace daruma2 {

namespace {

using ecfaux::LinhaAtoCotepe;

// The session's block: flags, then the shared informations at their places.
constexpr std::size_t kTamBloco = 1365;
constexpr unsigned char kContadores = 1, kDocumentos = 2, kDiversos = 4, kIdentidade = 0x20, kNaoFiscais = 0x40,
                        kPagamentos = 0x80;
constexpr int kPosContadores = 1, kTamContadores = 11, kPosDocumentos = 12, kTamDocumentos = 66,
              kPosDiversos = 78, kTamDiversos = 24, kPosSerie = 102, kPosModelo = 123, kPosUsuario = 143,
              kPosCnpj = 145, kPosNomesCnf = 165, kPosTotaisCnf = 485, kPosNomesPgto = 765, kPosTotaisPgto = 1085;
constexpr int kNomes = 20, kLarguraNome = 15, kLarguraTotal = 13;
constexpr int kPausa = 110, kModoLog = 127;
// Characters of a register's own information read, more than any of its
// fields takes, so that an answer past its field is seen and refused
// rather than cut to it.
constexpr std::size_t kLeitura = 64;
// The owner-substitution count: 2 digits.
constexpr int kLarguraUsuario = 2;

class Bloco {
 public:
  explicit Bloco(void* area) : b_(static_cast<unsigned char*>(area)) {}

  // The text at pos, n characters at most (up to a NUL).
  std::string texto(int pos, int n) const {
    const char* p = reinterpret_cast<const char*>(b_ + pos);
    return std::string(p, strnlen(p, static_cast<std::size_t>(n)));
  }
  const char* em(int pos) const { return reinterpret_cast<const char*>(b_ + pos); }

  int contadores() { return repetido(kContadores, kPosContadores, kTamContadores, 20, 2); }
  int documentos() { return repetido(kDocumentos, kPosDocumentos, kTamDocumentos, 21, 5); }
  int diversos() { return repetido(kDiversos, kPosDiversos, kTamDiversos, 22, 2); }

  int identidade() {
    if (int r = prepara(kIdentidade); r <= 0) return -r;
    struct Parte {
      int info, pos, tamanho;
    };
    // Each answer keeps its own terminator, which the next one overwrites.
    for (const Parte& p : {Parte{78, kPosSerie, 21}, Parte{81, kPosModelo, 20}, Parte{94, kPosUsuario, kLarguraUsuario},
                           Parte{90, kPosCnpj, 20}})
      if (int r = le(p.info, p.pos, p.tamanho, p.info == 94); r != 0) return r;
    b_[0] |= kIdentidade;
    return 0;
  }

  // Names of 15 characters and totals of 13: non-fiscal operations or
  // payment forms.
  int tabela(unsigned char bandeira, int nomes, int info_nomes, int totais, int info_totais) {
    if (int r = prepara(bandeira); r <= 0) return -r;
    std::memset(b_ + nomes, 0, 600);
    if (int r = le(info_nomes, nomes, kNomes * kLarguraNome); r != 0) return r;
    if (int r = le(info_totais, totais, kNomes * kLarguraTotal); r != 0) return r;
    b_[0] |= bandeira;
    return 0;
  }
  int nao_fiscais() { return tabela(kNaoFiscais, kPosNomesCnf, 127, kPosTotaisCnf, 9); }
  int pagamentos() { return tabela(kPagamentos, kPosNomesPgto, 126, kPosTotaisPgto, 6); }

 private:
  // 1 to read, or minus the session's failure (0 when read already).
  int prepara(unsigned char bandeira) {
    int r = drm_garante_sessao();
    if (r != 0) return -r;
    return (b_[0] & bandeira) != 0 ? 0 : 1;
  }
  // Information n at pos, n characters and a NUL within the block. A
  // number (`numero_inteiro`) longer than its place is kept as none, which
  // the lines that write it refuse, instead of its first characters.
  int le(int numero, int pos, int tamanho, bool numero_inteiro = false) {
    const int lidos = numero_inteiro ? tamanho + 1 : tamanho;
    std::unique_ptr<char[]> b(new char[static_cast<std::size_t>(lidos) + 1]);
    int r = drm_le_info(b.get(), lidos + 1, numero, -1);
    if (r != 0) return r;
    if (std::strlen(b.get()) > static_cast<std::size_t>(tamanho)) b[0] = '\0';
    std::memcpy(b_ + pos, b.get(), std::strlen(b.get()) + 1);
    return 0;
  }
  int repetido(unsigned char bandeira, int pos, int tamanho, int numero, int iguais) {
    if (int r = prepara(bandeira); r <= 0) return -r;
    char t[kTamDocumentos + 1];
    int r = le_info_com_repeticao(t, tamanho + 1, numero, kModoLog, iguais, kPausa);
    if (r != 0) return r;
    std::memset(b_ + pos, 0, static_cast<std::size_t>(tamanho));
    std::memcpy(b_ + pos, t, strnlen(t, static_cast<std::size_t>(tamanho)));
    b_[0] |= bandeira;
    return 0;
  }

  unsigned char* b_;
};

std::string sem_brancos_iniciais(std::string t) { return t.erase(0, t.find_first_not_of(' ')); }

std::string sem_brancos_finais(std::string t) { return t.erase(t.find_last_not_of(' ') + 1); }

// DDMMYYYYhhmmss as YYYYMMDDhhmmss; an answer that is not those 14 digits
// stays as it is, for the field to refuse.
std::string data_hora(const std::string& d) {
  const std::string t = sem_brancos_finais(d);
  if (!ecfaux::ecfaux_digitos_exatos(t, 14)) return t;
  return t.substr(4, 4) + t.substr(2, 2) + t.substr(0, 2) + t.substr(8, 6);
}

// One register being built: the head, then the fields.
struct Registro {
  Bloco& bloco;
  const char* tipo;
  const char* arquivo;
  LinhaAtoCotepe l;

  int cabecalho() {
    if (int r = bloco.identidade(); r != 0) return r;
    l.cabecalho(tipo, bloco.texto(kPosSerie, 20).c_str(), bloco.texto(kPosSerie + 20, 1).c_str(),
                sem_brancos_iniciais(bloco.texto(kPosModelo, 20)).c_str());
    return 0;
  }
  void cnpj() { l.cnpj(bloco.em(kPosCnpj), 20, true); }
  // The register's own information, read past any of its fields.
  static int info(int numero, std::string& t) { return le_info_texto(numero, kLeitura, t); }
  int grava() { return l.grava(tipo, arquivo); }
  // n characters of the block at pos that must all be there, digits, as a
  // number field of `largura`: a short slice is the printer's answer cut
  // off, not a smaller number.
  void contador(int pos, int n, int largura) { l.N(bloco.texto(pos, n), static_cast<std::size_t>(n), largura); }
  // A value the register's own information gave: digits, at least one.
  void valor(const std::string& v, int largura) { l.N_lido(v.c_str(), largura); }
  // The next reduction: the CRZ's 4 digits plus one.
  void reducao_seguinte() {
    const std::string crz = bloco.texto(kPosContadores + 3, 4);
    if (ecfaux::ecfaux_digitos_exatos(crz, 4))
      l.N(ecfaux::ecfaux_reducao_seguinte(crz, 1000000), 6);
    else
      l.recusa(crz);
  }
  // The user and the next reduction that begin the table lines.
  void usuario_e_reducao() {
    contador(kPosUsuario, kLarguraUsuario, 2);
    reducao_seguinte();
  }
};

int e05_e06_e08(Registro& g, int data, int texto, int largura_lida, int largura) {
  std::string d, t;
  if (int r = g.cabecalho(); r != 0) return r;
  g.cnpj();
  if (data != 0) {
    if (int r = Registro::info(data, d); r != 0) return r;
    g.l.D(data_hora(d), 14);
  }
  if (int r = Registro::info(texto, t); r != 0) return r;
  t.resize(std::min(t.size(), static_cast<std::size_t>(largura_lida)));
  g.l.T(texto == 98 ? t.c_str() : sem_brancos_iniciais(t).c_str(), largura);
  return g.grava();
}

int e07(Registro& g) {
  std::string v, d;
  if (int r = g.cabecalho(); r != 0) return r;
  if (int r = Registro::info(83, v); r != 0) return r;
  if (int r = Registro::info(85, d); r != 0) return r;
  v = sem_brancos_finais(v);
  if (ecfaux::ecfaux_digitos_exatos(v, 6))
    g.l.T((v.substr(0, 2) + "." + v.substr(2, 2) + "." + v.substr(4, 2) + "  ").c_str(), 10);
  else
    g.l.recusa(v);
  g.l.D(data_hora(d), 14);
  return g.grava();
}

int e10(Registro& g) {
  if (int r = g.cabecalho(); r != 0) return r;
  if (int r = g.bloco.documentos(); r != 0) return r;
  g.contador(kPosDocumentos + 54, 6, 6);
  g.l.T("", 8);
  g.l.N("000000", 6);
  g.l.N("000000", 6);
  g.cnpj();
  return g.grava();
}

int e11(Registro& g) {
  Bloco& b = g.bloco;
  if (int r = g.cabecalho(); r != 0) return r;
  if (int r = b.contadores(); r != 0) return r;
  if (int r = b.documentos(); r != 0) return r;
  if (int r = b.diversos(); r != 0) return r;
  g.reducao_seguinte();
  g.contador(kPosContadores, 3, 6);
  for (int i : {0, 12, 24, 36, 60, 42}) g.contador(kPosDocumentos + i, 6, 6);
  g.contador(kPosDiversos + 4, 6, 6);
  g.contador(kPosDocumentos + 54, 6, 6);
  char gt[kLeitura + 1];
  if (int r = le_info_com_repeticao(gt, sizeof gt, 1, kModoLog, 5, kPausa); r != 0) return r;
  g.valor(gt, 18);
  std::string d;
  if (int r = Registro::info(66, d); r != 0) return r;
  g.l.D(data_hora(d), 14);
  return g.grava();
}

// The lines of a table of names and totals, until an unprogrammed entry;
// `fixa` is the line of the register's own total.
int linha_fixa(Registro& g, const char* nome, int info) {
  std::string v;
  if (int r = Registro::info(info, v); r != 0) return r;
  if (int r = g.cabecalho(); r != 0) return r;
  g.usuario_e_reducao();
  g.l.T(nome, 15);
  g.valor(v, 13);
  return g.grava();
}

int linhas_da_tabela(Registro& g, int (Bloco::*carrega)(), int nomes, int totais, int primeiro, int ultimo,
                     int deslocamento) {
  if (int r = (g.bloco.*carrega)(); r != 0) return r;
  if (int r = g.bloco.contadores(); r != 0) return r;
  for (int i = primeiro; i <= ultimo; ++i) {
    const std::string nome = g.bloco.texto(nomes + i * kLarguraNome, kLarguraNome);
    if (!nome.empty() && static_cast<unsigned char>(nome[0]) == 0xFF) break;
    if (int r = g.cabecalho(); r != 0) return r;
    g.usuario_e_reducao();
    g.l.T(nome.c_str(), 15);
    g.l.D(g.bloco.texto(totais + (i - deslocamento) * kLarguraTotal, kLarguraTotal), kLarguraTotal);
    if (int r = g.grava(); r != 0) return r;
  }
  return 0;
}

int e17(Registro& g) {
  if (int r = g.bloco.contadores(); r != 0) return r;
  if (int r = linha_fixa(g, "Sangria", 8); r != 0) return r;
  return linhas_da_tabela(g, &Bloco::nao_fiscais, kPosNomesCnf, kPosTotaisCnf, 1, 19, 1);
}

int e18(Registro& g) {
  if (int r = linhas_da_tabela(g, &Bloco::pagamentos, kPosNomesPgto, kPosTotaisPgto, 0, 19, 0); r != 0) return r;
  return linha_fixa(g, "TROCO", 7);
}

int gera(void* area, const char* registro, const char* arquivo) {
  Bloco b(area);
  Registro g{b, registro, arquivo, {}};
  const std::string t = registro;
  if (t == "E05") return e05_e06_e08(g, 99, 98, 10, 10);
  if (t == "E06") return e05_e06_e08(g, 96, 95, 2, 4);
  if (t == "E07") return e07(g);
  if (t == "E08") return e05_e06_e08(g, 0, 77, 20, 20);
  if (t == "E10") return e10(g);
  if (t == "E11") return e11(g);
  if (t == "E17") return e17(g);
  if (t == "E18") return e18(g);
  return ECFIF_NAO_SUPORTADO;
}

std::size_t tamanho_do_bloco() { return kTamBloco; }

}  // namespace

const quadro2::Registros kRegistros = {tamanho_do_bloco, gera};

}  // namespace daruma2

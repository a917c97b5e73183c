// Loss-prevention back-end 1: each action as one fixed-width 140-character UDP datagram.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "perdas.hpp"
#include "yv_number.hpp"
#include "ypperdas.h"

namespace perdas {

namespace {

// Turns one checkout action into a 140-character text of fixed-width fields and sends it as a
// single datagram to a configured IPv4 address. udp_trata is the way in: it loads the destination
// on first use, has monta read the JSON trees into a Meio and append the padded fields to one
// string, then passes that string to envia. The field widths, in order, are 6, 6, 13, 25, 8, 2,
// 10, 10, 13, 3 and 44. g_destino is kept between calls, and nothing is sent unless monta answers
// YPPERDAS_OK.
constexpr int kTamanho = 140;
constexpr std::size_t kMaiorEndereco = 39;
constexpr int kPortaPadrao = 8090;
// Texts that go into right-form fields are read whole and checked against
// the field's width there, never cut on the way.
constexpr std::size_t kInteiro = 64;

struct Destino {
  // Set only once address and port have both passed their checks, so after a failed read the next
  // action tries again.
  bool lido = false;
  std::string endereco;
  int porta = kPortaPadrao;
};
Destino g_destino;

// Indexed by action code, so the order must follow the YPPERDAS_ACAO_ values 0 to 23: action 17
// sends "003004".
const char* const kEventos[] = {"000000", "001001", "001002", "001004", "001005", "001006", "001007", "001008",
                                "002001", "002002", "002003", "002004", "002005", "002006", "002007", "002008",
                                "003003", "003004", "003005", "003006", "003007", "004001", "004002", "005001"};

struct Classe {
  const char* codigo;
  // Whether "Descricao" is copied to the 25-character name field; when false that field goes out
  // blank.
  bool descricao;
};
// Indexed by ClassePagto, 0 to 13. The codes are zero-padded to 13 characters later, so "99" and
// "099" go out alike.
const Classe kClasses[] = {{"99", true}, {"1", false},  {"99", true},  {"99", true}, {"99", true},
                           {"99", true}, {"99", true},  {"99", true},  {"99", true}, {"99", true},
                           {"99", true}, {"6", false},  {"2", false},  {"099", true}};

struct Modo {
  const char* codigo;
  const char* descricao;
};
// Indexed by ModoCodigo, 0 to 9. The code is zero-padded to 3 characters, so "1" goes out as
// "001".
const Modo kModos[] = {{"1", ""},
                       {"2", ""},
                       {"99", "TECLA DIRETA"},
                       {"99", "SELECAO EM LISTA"},
                       {"99", "PESQUISA EXTERNA"},
                       {"99", "PEDIDO"},
                       {"99", "DECOMPOSICAO"},
                       {"99", "REPETICAO"},
                       {"99", "PBM E E-PHARMA"},
                       {"99", "PBM E E-PHARMA"}};
// Used when ModoCodigo is absent or outside 0 to 9.
const Modo kModoOutro = {"003", ""};

int le_destino() {
  g_destino = Destino{};
  YDIC* d = nullptr;
  const int lidas = le_configuracao(1, &d);
  int r = YPPERDAS_OK;
  if (lidas < 0) {
    r = YPPERDAS_SEM_JSON;
  } else {
    const char* porta = YDIC_recupera(d, "porta");
    const char* endereco = YDIC_recupera(d, "endereco");
    in_addr a{};
    // An absent port falls back to 8090; one that is present must be at most 65535. Past the
    // checks below, numero therefore holds a value and can be dereferenced.
    const auto numero = porta != nullptr ? yv::decimal_value(porta, 65535) : std::optional<uint64_t>(kPortaPadrao);
    // Digits only, and a port: "70000" would go to another one, cut to 16 bits.
    if (porta != nullptr && (!yv::digits_only(porta) || !numero)) {
      r = YPPERDAS_CONFIGURACAO;
    } else if (endereco == nullptr || *endereco == '\0' || std::strlen(endereco) > kMaiorEndereco ||
               ::inet_pton(AF_INET, endereco, &a) != 1) {
      // Only a dotted IPv4 address is sent to; anything else is a missing one.
      r = YPPERDAS_CONFIGURACAO;
    } else {
      g_destino.porta = static_cast<int>(*numero);
      // Copied into the string before YDIC_destroi, because the pointer came from the dictionary.
      g_destino.endereco = endereco;
      g_destino.lido = true;
    }
  }
  YDIC_destroi(d);
  return r;
}

// Right form: right-aligned, '0' on the left. A longer text is refused:
// its last characters would be another code or number.
bool direita(std::string& d, const std::string& t, std::size_t largura) {
  // Also keeps the subtraction below from wrapping round, as both sizes are unsigned.
  if (t.size() > largura) return false;
  d += std::string(largura - t.size(), '0') + t;
  return true;
}

// Left form: left-aligned, blanks on the right, a longer text cut.
void esquerda(std::string& d, const std::string& t, std::size_t largura) {
  d += t.substr(0, largura);
  if (t.size() < largura) d += std::string(largura - t.size(), ' ');
}

std::string sem_menos_iniciais(std::string t) {
  // For a text of hyphens alone the search gives npos and the whole text is erased; monta then
  // sends "0" for it.
  t.erase(0, t.find_first_not_of('-'));
  return t;
}

std::string sem_pontos(std::string t) {
  std::erase(t, '.');
  return t;
}

// The action-dependent fields as plain text, before padding. What a case of the switch leaves
// alone keeps its default: zero for numbers, blank for texts.
struct Meio {
  std::string id, nome, quantidade = "0", unidade, valor1 = "0", valor2 = "0";
};

// Appends to d, so the caller passes an empty string and uses it only on YPPERDAS_OK: a field
// refused late leaves the earlier ones already in it.
int monta(const YJSON* cab, int acao, int valor, const YJSON* arg, std::string& d) {
  if (cab == nullptr || arg == nullptr) return YPPERDAS_SEM_JSON;
  if (acao < 0 || acao > YPPERDAS_ACAO_ABERT_GAVETA) return YPPERDAS_FORA_DA_TABELA;
  if (acao == YPPERDAS_ACAO_NENHUMA || acao == YPPERDAS_ACAO_IDENT_AUTORIZ || acao == YPPERDAS_ACAO_DEPTO_ITEM)
    return YPPERDAS_NAO_ENVIADA;
  Meio m;
  const std::string total = texto_ou(arg, "ValorTotal", 50, "0");
  switch (acao) {
    case 1: case 2: case 3: case 4: {
      uint64_t operador = 0;
      const Lido lido = le_inteiro(cab, "Operador", 8, operador);
      if (lido == Lido::invalido) return YPPERDAS_CAMPO_INVALIDO;
      m.id = lido == Lido::valor ? std::to_string(operador) : "0";
      m.nome = texto_ou(cab, "NomeOperador", 25, "");
      m.valor2 = total;
      break;
    }
    case 5: case 6: case 7: case 23:
      // The only group that sends valor; for the other actions it is ignored.
      m.id = std::to_string(valor);
      break;
    case 8: case 9: case 10: case 11: case 13:
      m.id = texto_ou(cab, "NumOperacao", kInteiro, "0");
      m.nome = texto_ou(cab, "NomeOperador", 25, "");
      // The sign is dropped but the point stays: "-12.50" goes out as "0000012.50".
      m.valor2 = sem_menos_iniciais(total);
      break;
    case 12: case 14: case 16: case 17: case 18: case 19:
      m.id = texto_ou(arg, "Codigo", kInteiro, "0");
      m.nome = texto_ou(arg, "Descricao", 25, "");
      if (acao == 16 || acao == 17) {
        // Eight characters before the points go: a longer text is refused, not cut.
        const std::string q = texto_ou(arg, "Quantidade", kInteiro, "0");
        // The points count here: "1.500" passes and goes out as "00001500", while "1234.5678" has
        // nine characters and is refused although its digits would fit.
        if (q.size() > 8) return YPPERDAS_CAMPO_INVALIDO;
        m.quantidade = sem_pontos(q);
      }
      m.unidade = texto_ou(arg, "Unidade", 2, "");
      // Item actions 16 to 18 carry unit price and total, action 19 only the discount; 12 and 14
      // keep both amounts at "0".
      if (acao >= 16 && acao <= 18) {
        m.valor1 = texto_ou(arg, "ValorUnitario", 50, "0");
        m.valor2 = total;
      } else if (acao == 19) {
        m.valor1 = texto_ou(arg, "ValorDesconto", 50, "0");
      }
      break;
    case 21: {
      int32_t classe = 0;
      const Lido lido = le_int32(arg, "ClassePagto", classe);
      if (lido == Lido::invalido) return YPPERDAS_CAMPO_INVALIDO;
      // A payment without a class is skipped as not sent, whereas an unreadable class is an error
      // in the field.
      if (lido == Lido::ausente) return YPPERDAS_NAO_ENVIADA;
      if (classe < 0 || classe > 13) return YPPERDAS_FORA_DA_TABELA;
      m.id = kClasses[classe].codigo;
      if (kClasses[classe].descricao) m.nome = texto_ou(arg, "Descricao", 25, "");
      m.valor2 = total;
      break;
    }
    case 22:
      m.id = "99";
      m.nome = "TROCO TOTAL";
      m.valor2 = total;
      break;
    default:
      break;
  }
  int32_t pdv = 0;
  const Lido lido = le_int32(cab, "NumPDV", pdv);
  int32_t modo = -1;
  // Read only for the two actions that send it, so a bad ModoCodigo cannot stop any other action.
  const Lido lido_modo = acao == 17 || acao == 18 ? le_int32(arg, "ModoCodigo", modo) : Lido::ausente;
  if (lido == Lido::invalido || lido_modo == Lido::invalido) return YPPERDAS_CAMPO_INVALIDO;
  // The append order is the layout of the datagram. The chain stops at the first field that does
  // not fit; the result is tested below, after the name has been appended.
  const bool cabe = direita(d, lido == Lido::valor ? std::to_string(pdv) : "0", 6) && direita(d, kEventos[acao], 6) &&
                    direita(d, m.id.empty() ? "0" : m.id, 13);
  esquerda(d, m.nome, 25);
  if (!cabe || !direita(d, m.quantidade.empty() ? "0" : m.quantidade, 8)) return YPPERDAS_CAMPO_INVALIDO;
  esquerda(d, m.unidade, 2);
  if (!direita(d, m.valor1.empty() ? "0" : m.valor1, 10) || !direita(d, m.valor2.empty() ? "0" : m.valor2, 10) ||
      !direita(d, texto_ou(cab, "NumOperacao", kInteiro, "0"), 13))
    return YPPERDAS_CAMPO_INVALIDO;
  if (acao == 17 || acao == 18) {
    // The range test must come before the indexing, since modo is taken straight from the JSON.
    const Modo& md = lido_modo == Lido::valor && modo >= 0 && modo <= 9 ? kModos[modo] : kModoOutro;
    direita(d, md.codigo, 3);
    esquerda(d, md.descricao, 44);
  } else {
    // The last 47 characters are filled for every action, with blanks where there is no mode or
    // complement, so the length stays 140.
    esquerda(d, "", 3);
    const bool complemento = (acao >= 1 && acao <= 4) || acao == 7 || acao == 8;
    esquerda(d, complemento ? texto_ou(arg, "Complemento", 44, "") : "", 44);
  }
  return YPPERDAS_OK;
}

// Opens and closes a socket for each datagram, so no descriptor is held between actions.
// YPPERDAS_OK means the system accepted the whole text; UDP does not tell whether it arrived.
int envia(const std::string& d) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return YPPERDAS_SOCKET;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(g_destino.porta));
  ::inet_pton(AF_INET, g_destino.endereco.c_str(), &a.sin_addr);
  const ssize_t n = ::sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::close(s);
  return n == static_cast<ssize_t>(d.size()) ? YPPERDAS_OK : YPPERDAS_ENVIO;
}

}  // namespace

int udp_trata(const YJSON* cabecalho, int acao, int valor, const YJSON* argumento) {
  log(kLogBackends, "trata_e_envia_acao(%d)...", 1);
  // Loaded on the first action rather than at start-up; a failure is returned for this action and
  // nothing is built.
  if (!g_destino.lido) {
    const int r = le_destino();
    if (r != YPPERDAS_OK) {
      log(kLogBackends, "trata_e_envia_acao(%d)=%d, falhou ao ler configuracao.", 1, r);
      return r;
    }
  }
  std::string d;
  int r = monta(cabecalho, acao, valor, argumento, d);
  if (r == YPPERDAS_OK) {
    r = envia(d);
    log(kLogBackends, "trata_e_envia_acao(%d):UDP[%s:%d,%s,%d]r=%d.", 1, g_destino.endereco.c_str(),
        g_destino.porta, d.c_str(), static_cast<int>(d.size()), r);
  }
  log(kLogBackends, "trata_e_envia_acao(%d)=%d.", 1, r);
  return r;
}

}  // namespace perdas

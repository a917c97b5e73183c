// Stand-in for the SAT and MFE module makers' libraries: answers the public SAT function set from a script in the working directory and records every call, so the wrappers and the facade meet empty, busy, foreign-session and null answers on demand.
//
// Built under each maker's file name (the maker's role), once without the
// version functions (SATFAB_SEM_VERSAO), and once as a wrapper of the facade
// (SATFAB_WRAPPER): the same functions under the YSAT_ names, with
// YSAT_inicializa, YSAT_termina, YSAT_le_info and the extended sale.
// The script and the record are described in satfab_roteiro.hpp.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "satfab_roteiro.hpp"
#include "yv_boundary.hpp"

#if SATFAB_WRAPPER
#include "ysat.h"
#include "yxml.h"
#define SATFAB_NOME(n) YSAT_##n
#else
#define SATFAB_NOME(n) n
#endif
#define SATFAB_API __attribute__((visibility("default")))

namespace {

using satfab::kArquivoChamadas;
using satfab::kArquivoRoteiro;

std::string le(const char* caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Appends only to a record the test has made: a library unloaded at process
// exit, after the test's directory is gone, writes nowhere.
void registra(const std::vector<std::string>& campos) {
  int fd = ::open(kArquivoChamadas, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  std::string linha;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    if (i > 0) linha += '\t';
    linha += satfab::escapa(campos[i]);
  }
  linha += '\n';
  const char* p = linha.data();
  std::size_t n = linha.size();
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  ::close(fd);
}

// The session number the facade saved last, at the moment of the call.
std::string sessao_salva() {
  std::istringstream s(le("SAT_SESSAO.CFG"));
  for (std::string l; std::getline(s, l);) {
    if (l.rfind("nSessao=", 0) == 0) return l.substr(8);
  }
  return "";
}

struct Resposta {
  bool achou = false;
  bool nula = false;
  int ms = 0;
  std::string texto;
};

// The first script line of the function, taken off the script unless the
// function's answers are fixed (information codes).
Resposta proxima(const std::string& funcao, bool consome = true) {
  Resposta r;
  std::istringstream s(le(kArquivoRoteiro));
  std::string resto;
  for (std::string l; std::getline(s, l);) {
    const std::size_t igual = l.find('=');
    if (!r.achou && igual != std::string::npos) {
      std::string chave = l.substr(0, igual);
      int ms = 0;
      if (std::size_t arroba = chave.find('@'); arroba != std::string::npos) {
        ms = std::atoi(chave.c_str() + arroba + 1);
        chave.resize(arroba);
      }
      if (chave == funcao) {
        r.achou = true;
        r.ms = ms;
        r.texto = l.substr(igual + 1);
        r.nula = r.texto == satfab::kNula;
        if (consome) continue;
      }
    }
    resto += l + "\n";
  }
  if (r.achou && consome) {
    std::ofstream f(kArquivoRoteiro, std::ios::binary | std::ios::trunc);
    f << resto;
  }
  return r;
}

void espera(int ms) {
  if (ms <= 0) return;
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

std::string troca(std::string texto, const std::string& marca, const std::string& valor) {
  for (std::size_t p = 0; (p = texto.find(marca, p)) != std::string::npos; p += valor.size())
    texto.replace(p, marca.size(), valor);
  return texto;
}

// The maker's answer lives until the next call, as the makers' own buffers
// do; each answer is a new block, so a caller that keeps an old pointer reads
// freed memory and the sanitizer says so.
std::unique_ptr<char[]> g_resposta;

const char* guarda(const std::string& texto) {
  g_resposta = std::make_unique<char[]>(texto.size() + 1);
  std::memcpy(g_resposta.get(), texto.c_str(), texto.size() + 1);
  return g_resposta.get();
}

std::string txt(const char* s) { return s != nullptr ? std::string(s) : std::string(satfab::kNula); }

// One call: recorded, then answered from the script (default: session, code
// 00000 and the function's name).
const char* atende(const char* funcao, int sessao, int consultada, std::vector<std::string> campos) {
  std::vector<std::string> linha = {funcao, sessao_salva()};
  linha.insert(linha.end(), campos.begin(), campos.end());
  registra(linha);
  Resposta r = proxima(funcao);
  espera(r.ms);
  if (r.nula) return nullptr;
  std::string texto = r.achou ? r.texto
                              : (std::string(consultada >= 0 ? "{C}" : "{S}") + "|00000|" + funcao);
  texto = troca(texto, "{S}", std::to_string(sessao));
  if (consultada >= 0) texto = troca(texto, "{C}", std::to_string(consultada));
  return guarda(texto);
}

[[maybe_unused]] const char* versao(const char* funcao) {
  registra({funcao});
  Resposta r = proxima(funcao);
  if (r.nula) return nullptr;
  return guarda(r.achou ? r.texto : "SATFAB 1.0.0");
}

struct Carga {
  Carga() { registra({satfab::kCarregada}); }
  ~Carga() { registra({satfab::kDescarregada}); }
} g_carga;

}  // namespace

extern "C" {

#define S(x) std::to_string(x)

SATFAB_API const char* SATFAB_NOME(AtivarSAT)(int sessao, int subcomando, const char* codigo, const char* cnpj,
                                              int cuf) {
  return atende("AtivarSAT", sessao, -1, {S(sessao), txt(codigo), S(subcomando), txt(cnpj), S(cuf)});
}

SATFAB_API const char* SATFAB_NOME(ComunicarCertificadoICPBRASIL)(int sessao, const char* codigo,
                                                                  const char* certificado) {
  return atende("ComunicarCertificadoICPBRASIL", sessao, -1, {S(sessao), txt(codigo), txt(certificado)});
}

SATFAB_API const char* SATFAB_NOME(EnviarDadosVenda)(int sessao, const char* codigo, const char* venda) {
  return atende("EnviarDadosVenda", sessao, -1, {S(sessao), txt(codigo), txt(venda)});
}

SATFAB_API const char* SATFAB_NOME(CancelarUltimaVenda)(int sessao, const char* codigo, const char* chave,
                                                        const char* cancelamento) {
  return atende("CancelarUltimaVenda", sessao, -1, {S(sessao), txt(codigo), txt(chave), txt(cancelamento)});
}

SATFAB_API const char* SATFAB_NOME(ConsultarSAT)(int sessao) {
  return atende("ConsultarSAT", sessao, -1, {S(sessao)});
}

SATFAB_API const char* SATFAB_NOME(TesteFimAFim)(int sessao, const char* codigo, const char* venda) {
  return atende("TesteFimAFim", sessao, -1, {S(sessao), txt(codigo), txt(venda)});
}

SATFAB_API const char* SATFAB_NOME(ConsultarStatusOperacional)(int sessao, const char* codigo) {
  return atende("ConsultarStatusOperacional", sessao, -1, {S(sessao), txt(codigo)});
}

SATFAB_API const char* SATFAB_NOME(ConsultarNumeroSessao)(int sessao, const char* codigo, int consultada) {
  return atende("ConsultarNumeroSessao", sessao, consultada, {S(sessao), txt(codigo), S(consultada)});
}

SATFAB_API const char* SATFAB_NOME(ConfigurarInterfaceDeRede)(int sessao, const char* codigo,
                                                              const char* configuracao) {
  return atende("ConfigurarInterfaceDeRede", sessao, -1, {S(sessao), txt(codigo), txt(configuracao)});
}

SATFAB_API const char* SATFAB_NOME(AssociarAssinatura)(int sessao, const char* codigo, const char* cnpj,
                                                       const char* assinatura) {
  return atende("AssociarAssinatura", sessao, -1, {S(sessao), txt(codigo), txt(cnpj), txt(assinatura)});
}

SATFAB_API const char* SATFAB_NOME(AtualizarSoftwareSAT)(int sessao, const char* codigo) {
  return atende("AtualizarSoftwareSAT", sessao, -1, {S(sessao), txt(codigo)});
}

SATFAB_API const char* SATFAB_NOME(ExtrairLogs)(int sessao, const char* codigo) {
  return atende("ExtrairLogs", sessao, -1, {S(sessao), txt(codigo)});
}

SATFAB_API const char* SATFAB_NOME(BloquearSAT)(int sessao, const char* codigo) {
  return atende("BloquearSAT", sessao, -1, {S(sessao), txt(codigo)});
}

SATFAB_API const char* SATFAB_NOME(DesbloquearSAT)(int sessao, const char* codigo) {
  return atende("DesbloquearSAT", sessao, -1, {S(sessao), txt(codigo)});
}

SATFAB_API const char* SATFAB_NOME(TrocarCodigoDeAtivacao)(int sessao, const char* codigo, int opcao,
                                                           const char* novo, const char* confirmacao) {
  return atende("TrocarCodigoDeAtivacao", sessao, -1, {S(sessao), txt(codigo), S(opcao), txt(novo), txt(confirmacao)});
}

SATFAB_API const char* SATFAB_NOME(ConsultarUltimaSessaoFiscal)(int sessao, const char* codigo) {
  return atende("ConsultarUltimaSessaoFiscal", sessao, -1, {S(sessao), txt(codigo)});
}

#if SATFAB_WRAPPER

// Answers of the information codes are fixed for a wrapper: read, never taken.
SATFAB_API const char* YSAT_le_info(int codigo) {
  static std::string texto;
  const std::string chave = "le_info" + S(codigo);
  registra({chave});
  Resposta r = proxima(chave, false);
  if (r.nula) return nullptr;
  texto = r.texto;
  return texto.c_str();
}

SATFAB_API int YSAT_inicializa(void) {
  registra({"YSAT_inicializa"});
  Resposta r = proxima("YSAT_inicializa");
  return r.achou ? std::atoi(r.texto.c_str()) : 0;
}

SATFAB_API void YSAT_termina(void) { registra({"YSAT_termina"}); }

// The scripted text becomes the answer element of the output document;
// "<null>" answers 1 and writes nothing.
SATFAB_API int YSAT_EnvDadosVendaEstendido(int sessao, const char* codigo, const char* venda, void* extra,
                                           struct YXML** saida) {
  return yv::guard(2, [&] {
    registra({"EnvDadosVendaEstendido", sessao_salva(), S(sessao), txt(codigo), txt(venda),
              extra != nullptr ? "extra" : satfab::kNula});
    Resposta r = proxima("EnvDadosVendaEstendido");
    if (r.nula) return 1;
    std::string texto = troca(r.achou ? r.texto : "{S}|06000|0000|", "{S}", S(sessao));
    std::string escapado;
    for (char c : texto) escapado += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    const std::string doc = "<retorno><pagamentos><EnviarDadosVenda><resposta>" + escapado +
                            "</resposta></EnviarDadosVenda></pagamentos></retorno>";
    return YXML_carrega_string(saida, doc.c_str());
  });
}

#else

SATFAB_API const char* ConsultarStatusOperacionalMFE(int sessao, const char* codigo) {
  return atende("ConsultarStatusOperacionalMFE", sessao, -1, {S(sessao), txt(codigo)});
}

SATFAB_API const char* ConfigurarInterfaceDeRedeMFE(int sessao, const char* codigo, const char* configuracao) {
  return atende("ConfigurarInterfaceDeRedeMFE", sessao, -1, {S(sessao), txt(codigo), txt(configuracao)});
}

#if !SATFAB_SEM_VERSAO
SATFAB_API const char* VersaoDLL(void) { return versao("VersaoDLL"); }
SATFAB_API const char* VersaoLib(void) { return versao("VersaoLib"); }
#endif

#endif

}  // extern "C"

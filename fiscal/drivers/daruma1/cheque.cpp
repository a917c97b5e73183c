// Cheques and the CMC-7 line on the Daruma model with a document station:
// each cheque field in its own ESC command, the value command that prints,
// the extra texts on the front or the back, the wait while the cheque stays
// in the station, the cancellation of the document and the CMC-7 reading.
#include <cstring>
#include <string>

#include "daruma1_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace daruma1 {
namespace {

constexpr char kFimCampo = static_cast<char>(0xFF);
constexpr uint8_t kCheque = 0x01, kVerso = 0x08;
constexpr int kCfgCapacidades = 10, kCfgCmc7 = 24;
constexpr int kEsperaFalha = 5, kEsperaImpressao = 7, kEsperaRetirada = 3;
constexpr int kPosEstacao = 8;
constexpr int kCancelaDocumento = 24;

bool dado(const char* t) { return t != nullptr && t[0] != '\0'; }

const unsigned char* cfg() { return reinterpret_cast<const unsigned char*>(&ECFIF_cfg); }
bool pode(uint8_t capacidade) { return ECFIF_pega_configuracao() == 0 && (cfg()[kCfgCapacidades] & capacidade) != 0; }

// Cut or padded with blanks to n characters.
std::string largura(const char* t, std::size_t n) {
  std::string s = drm_texto(t);
  s.resize(n, ' ');
  return s;
}

std::string textos_extras(const char* t1, const char* t2) {
  std::string s;
  for (const char* t : {t1, t2}) {
    if (!dado(t)) continue;
    s += largura(t, 40);
  }
  return s + kFimCampo;
}

// A print that failed: the POS sees why for a while, the document goes.
int falhou(const char* nome, int r) {
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_TEXTO, "ImpressoraFalhou");
  ecfaux::ecfaux_retardo(kEsperaFalha);
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  ECFCHQ_cancela_cheque();
  loga(kLog1, "%s()=%d, tratado como OK.", nome, r);
  return 0;
}

int hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                   const char* valor, const char* extra1, const char* extra2) {
  if (!pode(kCheque)) return ECFIF_SEM_CHEQUE;
  // The bank, the date and the value go into fields of their own: one that
  // is none, is not digits or does not fit is refused before anything goes
  // out, never cut to its first digits or sent as zeros.
  const auto b = quadro_serial::ecfaux_campo_valor(banco, 3, true);
  const auto v = quadro_serial::ecfaux_campo_valor(valor, 12, true);
  if (!b || !v || !quadro_serial::ecfaux_data_de_cheque(data)) return FPDARUMA1_ERRO_ARGUMENTO;
  std::string d(data, 4);
  d += std::strlen(data) == 8 ? std::string(data + 4, 4) : "20" + std::string(data + 4, 2);
  const std::string campos[][2] = {
      {"b", *b},
      {"c", largura(cidade, 25) + kFimCampo},
      {"d", d},
      {"f", largura(favorecido, 65) + kFimCampo},
  };
  for (const auto& c : campos)
    if (FPDARUMA1_exec_argum(c[0][0], 0, c[1].c_str()) != 0) return FPDARUMA1_ERRO_ARGUMENTO;
  int r = FPDARUMA1_exec_argum('V', 0, v->c_str());
  if (r != 0) return falhou("imprime_cheque", r);
  if (dado(extra1) || dado(extra2)) {
    r = FPDARUMA1_exec_argum('t', 0, textos_extras(extra1, extra2).c_str());
    if (r != 0) return falhou("imprime_cheque", r);
  }
  ecfaux::ecfaux_retardo(kEsperaImpressao);
  while (drm_consulta_estado() == 0 && (hexa(drm_status_em(kPosEstacao)) & 1) != 0) {
    ECFIF_avisa_txt_motivo(ECFIF_AVISO_RETIRE, nullptr);
    ecfaux::ecfaux_retardo(kEsperaRetirada);
  }
  ECFIF_avisa_txt_motivo(ECFIF_AVISO_LIMPA, nullptr);
  ECFIF_retornado[0] = dado(extra1) ? 1 : 0;
  ECFIF_retornado[1] = dado(extra2) ? 1 : 0;
  ECFIF_retornado[2] = 0;
  ECFIF_tam_retorno = 3;
  return 0;
}

int le_cmc7(char* buffer, int tamanho) {
  loga(kLog2, "le_cmc7()");
  if (buffer == nullptr || tamanho < 1) return FPDARUMA1_ERRO_ARGUMENTO;
  int r = ECFIF_pega_configuracao();
  if (r != 0) return r;
  if (cfg()[kCfgCmc7] != 1) return FPDARUMA1_SEM_CMC7;
  if ((r = FPDARUMA1_exec_argum('r', 0, nullptr)) != 0) return r;
  if ((r = drm_consulta_estado()) != 0) return r;
  if ((r = FPDARUMA1_exec_argum('N', 200, nullptr)) != 0) return r;
  // The line between the ':' and the CR.
  std::string linha;
  for (int i = 1; i < tam_resposta() && resposta_em(i) != '\r'; ++i) linha += resposta_em(i);
  if (linha.size() + 1 > static_cast<std::size_t>(tamanho)) return FPDARUMA1_ERRO_ARGUMENTO;
  std::memcpy(buffer, linha.c_str(), linha.size() + 1);
  return 0;
}

}  // namespace
}  // namespace daruma1

using namespace daruma1;

int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* extra1, const char* extra2, const char* extra3) {
  return yv::guard(static_cast<int>(ECFIF_SEM_CHEQUE), [&] {
    loga(kLog2, "ECFCHQ_imprime_cheque(%s,%s,%s,%s,%s,%s,%s,%s)", texto_log(favorecido), texto_log(cidade),
         texto_log(data), texto_log(banco), texto_log(valor), texto_log(extra1), texto_log(extra2), texto_log(extra3));
    return imprime_cheque(favorecido, cidade, data, banco, valor, extra1, extra2);
  });
}

int ECFCHQ_cancela_cheque(void) {
  return yv::guard(static_cast<int>(ECFIF_SEM_CHEQUE), [] {
    loga(kLog2, "ECFCHQ_cancela_cheque()");
    return FPDARUMA1_exec_argum(0, kCancelaDocumento, nullptr);
  });
}

int ECFCHQ_imprime_verso_cheque(const char* texto, const char* extra1, const char* extra2) {
  return yv::guard(static_cast<int>(ECFIF_SEM_CHEQUE), [&] {
    loga(kLog2, "ECFCHQ_imprime_verso_cheque(%s,%s,%s)", texto_log(texto), texto_log(extra1), texto_log(extra2));
    if (!pode(kVerso)) return static_cast<int>(ECFIF_SEM_CHEQUE);
    int r = FPDARUMA1_exec_argum('t', 0, textos_extras(extra1, extra2).c_str());
    return r != 0 ? falhou("imprime_verso_cheque", r) : 0;
  });
}

int ECFIF_le_cmc7(char* buffer, int tamanho) {
  return yv::guard(static_cast<int>(FPDARUMA1_ERRO_ARGUMENTO), [&] { return le_cmc7(buffer, tamanho); });
}

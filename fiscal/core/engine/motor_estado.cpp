// The numbered state files, the working-memory image with its checksum, and new state directories.
#include "motor_estado.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "motor_comandos.h"
#include "motor_papeis.h"
#include "yv_file.hpp"

static_assert(offsetof(motor_memoria_trabalho, numero_ecf) == 1);
static_assert(offsetof(motor_memoria_trabalho, decimais) == 3);
static_assert(offsetof(motor_memoria_trabalho, aliquotas) == 4);
static_assert(offsetof(motor_memoria_trabalho, cnf) == 32);
static_assert(offsetof(motor_memoria_trabalho, pagamentos) == 372);
static_assert(offsetof(motor_memoria_trabalho, contribuinte) == 732);
static_assert(offsetof(motor_memoria_trabalho, cabecalho) == 952);
static_assert(offsetof(motor_memoria_trabalho, bloqueia_desconto_iss) == 1172);
static_assert(offsetof(motor_memoria_trabalho, estado) == MOTOR_TOTAIS_INICIO);
static_assert(offsetof(motor_memoria_trabalho, data) == 1177);
static_assert(offsetof(motor_memoria_trabalho, coo) == 1180);
static_assert(offsetof(motor_memoria_trabalho, coi) == 1183);
static_assert(offsetof(motor_memoria_trabalho, gnf) == 1186);
static_assert(offsetof(motor_memoria_trabalho, clx) == 1189);
static_assert(offsetof(motor_memoria_trabalho, cfc) == 1191);
static_assert(offsetof(motor_memoria_trabalho, gtf) == 1193);
static_assert(offsetof(motor_memoria_trabalho, gti) == 1201);
static_assert(offsetof(motor_memoria_trabalho, totalizadores) == 1209);
static_assert(offsetof(motor_memoria_trabalho, parciais) == 1697);
static_assert(offsetof(motor_memoria_trabalho, total_cupom) == 2185);
static_assert(offsetof(motor_memoria_trabalho, pago) == 2193);
static_assert(offsetof(motor_memoria_trabalho, troco) == 2201);
static_assert(offsetof(motor_memoria_trabalho, contadores_cnf) == 2209);
static_assert(offsetof(motor_memoria_trabalho, ccf) == 2249);
static_assert(offsetof(motor_memoria_trabalho, ccf) + 3 == MOTOR_TOTAIS_FIM + 1);
static_assert(offsetof(motor_memoria_trabalho, resumo_mf) == 2350);
static_assert(offsetof(motor_memoria_trabalho, relogio_corrigido) == 2368);
static_assert(offsetof(motor_memoria_trabalho, tipo_documento) == 2369);
static_assert(offsetof(motor_memoria_trabalho, coo_ultimo) == 2370);
static_assert(offsetof(motor_memoria_trabalho, valor_ultimo) == 2373);
static_assert(offsetof(motor_memoria_trabalho, tipo_ultimo) == 2381);
static_assert(offsetof(motor_memoria_trabalho, cabecalho_impresso) == 2386);
static_assert(offsetof(motor_memoria_trabalho, cabecalho_pedido) == 2387);
static_assert(offsetof(motor_memoria_trabalho, marca) == 2388);
static_assert(offsetof(motor_memoria_trabalho, modelo) == 2408);
static_assert(offsetof(motor_memoria_trabalho, publicidade_impressa) == 2428);
static_assert(offsetof(motor_memoria_trabalho, ajuste_subtotal_feito) == 2429);
static_assert(offsetof(motor_memoria_trabalho, inicio_dia) == 2430);
static_assert(offsetof(motor_memoria_trabalho, ultimo_xz) == 2434);
static_assert(offsetof(motor_memoria_trabalho, decorrido_xz) == 2438);
static_assert(offsetof(motor_memoria_trabalho, soma_vendas) == 2442);
static_assert(offsetof(motor_memoria_trabalho, duracao_venda) == 2446);
static_assert(offsetof(motor_memoria_trabalho, prazo_z) == 2450);
static_assert(offsetof(motor_memoria_trabalho, inicio_documento) == 2454);
static_assert(offsetof(motor_memoria_trabalho, inicio_venda) == 2458);
static_assert(offsetof(motor_memoria_trabalho, relogio) == 2462);
static_assert(offsetof(motor_memoria_trabalho, contador_linhas) == 2475);
static_assert(offsetof(motor_memoria_trabalho, checksum) == 2476);
static_assert(offsetof(motor_memoria_trabalho, eventos) == 2478);
static_assert(offsetof(motor_memoria_trabalho, registro_dia) == 2490);
static_assert(offsetof(motor_memoria_trabalho, item_impressao) == 2690);
static_assert(offsetof(motor_memoria_trabalho, valor_trabalho) == 2698);
static_assert(offsetof(motor_memoria_trabalho, numero_trabalho) == 2706);
static_assert(offsetof(motor_memoria_trabalho, contador_trabalho) == 2708);
static_assert(offsetof(motor_memoria_trabalho, cursor) == 2722);
static_assert(offsetof(motor_memoria_trabalho, digitos) == 2746);
static_assert(offsetof(motor_memoria_trabalho, indice_ultima_linha) == 2805);
static_assert(offsetof(motor_memoria_trabalho, faixa_inicio) == 2979);
static_assert(offsetof(motor_memoria_trabalho, faixa_fim) == 2982);
static_assert(offsetof(motor_memoria_trabalho, contribuinte_trabalho) == 2985);
static_assert(offsetof(motor_memoria_trabalho, valor_ultimo_item) == 3212);
static_assert(offsetof(motor_memoria_trabalho, indice_ultimo_item) == 3220);
static_assert(offsetof(motor_memoria_trabalho, razao_ajuste) == 3221);
static_assert(offsetof(motor_memoria_trabalho, parcela_ajuste) == 3229);
static_assert(offsetof(motor_memoria_trabalho, liquido_item) == 3237);
static_assert(offsetof(motor_memoria_trabalho, itens) == 3245);
static_assert(offsetof(motor_memoria_trabalho, tam_subtotal) == 3247);
static_assert(offsetof(motor_memoria_trabalho, linha_subtotal) == 3249);
static_assert(offsetof(motor_memoria_trabalho, autenticacoes) == 3349);
static_assert(offsetof(motor_memoria_trabalho, valor_autenticacao) == 3350);
static_assert(offsetof(motor_memoria_trabalho, acumuladores_gravados) == 3358);
static_assert(offsetof(motor_memoria_trabalho, acumulador) == 3360);
static_assert(offsetof(motor_memoria_trabalho, acumuladores) == 3370);
static_assert(offsetof(motor_memoria_trabalho, descritivas) == 3492);
static_assert(offsetof(motor_memoria_trabalho, publicidade) == 3787);
static_assert(offsetof(motor_memoria_trabalho, itens_tabela) == 4259);

motor_memoria_trabalho motor_mt = {};
motor_contexto motor_ctx = {};

namespace {

constexpr size_t kCaminho = MOTOR_MAX_DIRETORIO + 32;

struct caminho {
  char texto[kCaminho];
  bool ok;
  caminho(const char* dir, int n) { ok = motor_arq_nome(texto, sizeof texto, dir, n) == 0; }
};

// Opens with stdio, retrying nothing: the callers map every failure to 1.
FILE* abre(const caminho& c, const char* modo) { return c.ok ? std::fopen(c.texto, modo) : nullptr; }

int transfere_trecho(const char* dir, int n, long offset, void* buf, int tam, bool grava) {
  caminho c(dir, n);
  FILE* f = abre(c, grava ? "r+b" : "rb");
  if (f == nullptr) return 1;
  bool ok = std::fseek(f, offset, SEEK_SET) == 0;
  if (ok && tam > 0) {
    size_t feito = grava ? std::fwrite(buf, 1, static_cast<size_t>(tam), f) : std::fread(buf, 1, static_cast<size_t>(tam), f);
    ok = feito == static_cast<size_t>(tam);
  }
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}

void progresso(int verbosidade, const char* texto) {
  if (verbosidade >= 3) std::fputs(texto, stdout);
}

void resultado(int verbosidade, int r) {
  if (verbosidade >= 3) std::printf(" r=%d.\n", r);
}

}  // namespace

void motor_responde(const void* dados, int tamanho) {
  if (tamanho <= 0 || dados == nullptr) {
    motor_ctx.tam_resposta = 0;
    return;
  }
  if (tamanho > MOTOR_MAX_RESPOSTA) tamanho = MOTOR_MAX_RESPOSTA;
  std::memmove(motor_ctx.resposta, dados, static_cast<size_t>(tamanho));
  motor_ctx.tam_resposta = static_cast<int16_t>(tamanho);
}

int motor_arq_nome(char* dest, size_t tam, const char* dir, int n) {
  if (dest == nullptr || tam == 0) return 1;
  if (dir == nullptr) dir = "";
  size_t len = std::strlen(dir);
  const char* barra = (len > 0 && dir[len - 1] != '/') ? "/" : "";
  int m = n % 10000;
  if (m < 0) m += 10000;
  int w = std::snprintf(dest, tam, "%s%sQ47Q%04d.XXX", dir, barra, m);
  if (w < 0 || static_cast<size_t>(w) >= tam) {
    dest[0] = '\0';
    return 1;
  }
  return 0;
}

int motor_arq_existe(const char* dir, int n) {
  caminho c(dir, n);
  return c.ok && yv::file_exists(c.texto) ? 1 : 0;
}

int motor_arq_apaga(const char* dir, int n) {
  caminho c(dir, n);
  return c.ok && std::remove(c.texto) == 0 ? 0 : 1;
}

int motor_arq_renomeia(const char* dir, int n, int m) {
  caminho de(dir, n), para(dir, m);
  return de.ok && para.ok && std::rename(de.texto, para.texto) == 0 ? 0 : 1;
}

int motor_arq_cria_sinalizador(const char* dir, int n) {
  if (motor_arq_existe(dir, n)) return 0;
  return motor_arq_acrescenta(dir, n, "\n", 1, 1);
}

int motor_arq_acrescenta(const char* dir, int n, const void* buf, int tam, int texto) {
  caminho c(dir, n);
  FILE* f = abre(c, texto ? "at" : "ab");
  if (f == nullptr) return 1;
  bool ok = tam <= 0 || std::fwrite(buf, 1, static_cast<size_t>(tam), f) == static_cast<size_t>(tam);
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}

int motor_arq_grava_sincrono(const char* dir, int n, const void* buf, int tam) {
  caminho c(dir, n);
  if (!c.ok || tam < 0) return 1;
  // Replaced whole through a synced temporary file, so a crash leaves the old
  // image or the new one, never a torn mix. A longer file keeps its tail, as
  // the firmware's image overwritten in place did.
  std::string dados(static_cast<const char*>(buf), static_cast<size_t>(tam));
  if (auto antigo = yv::read_file(c.texto); antigo && antigo->size() > dados.size())
    dados.append(*antigo, dados.size(), std::string::npos);
  return yv::write_file_atomic(c.texto, dados, 0777) ? 0 : 1;
}

int motor_arq_le(const char* dir, int n, void* buf, int tam) { return transfere_trecho(dir, n, 0, buf, tam, false); }

int motor_arq_grava_trecho(const char* dir, int n, long offset, const void* buf, int tam) {
  return transfere_trecho(dir, n, offset, const_cast<void*>(buf), tam, true);
}

int motor_arq_le_trecho(const char* dir, int n, long offset, void* buf, int tam) {
  return transfere_trecho(dir, n, offset, buf, tam, false);
}

int motor_arq_sincroniza(const char* dir, int n) {
  caminho c(dir, n);
  if (!c.ok) return 1;
  int fd = ::open(c.texto, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  bool ok = ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok ? 0 : 1;
}

int motor_arq_cria(const char* dir, int n, long tam, int valor) {
  caminho c(dir, n);
  FILE* f = abre(c, "wb");
  if (f == nullptr) return 1;
  unsigned char bloco[256];
  std::memset(bloco, valor, sizeof bloco);
  bool ok = true;
  for (long resta = tam; ok && resta > 0; resta -= static_cast<long>(sizeof bloco)) {
    size_t parte = resta < static_cast<long>(sizeof bloco) ? static_cast<size_t>(resta) : sizeof bloco;
    ok = std::fwrite(bloco, 1, parte, f) == parte;
  }
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}

int motor_salva_mt() {
  if (!motor_ctx.mt_presente) return 0;
  return motor_arq_grava_sincrono(motor_ctx.diretorio_carregado, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT);
}

uint16_t motor_calcula_checksum() {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&motor_mt);
  unsigned r = 0xCAFE;
  for (int i = MOTOR_TOTAIS_INICIO; i <= MOTOR_TOTAIS_FIM; ++i) {
    r ^= p[i];
    r = ((r << 1) | (r >> 15)) & 0xFFFF;
  }
  return static_cast<uint16_t>(r);
}

void motor_atualiza_checksum() { motor_mt.checksum = motor_calcula_checksum(); }

int motor_confere_checksum() { return motor_mt.checksum == motor_calcula_checksum() ? 1 : 0; }

int motor_cria_memorias_base(const char* dir, const char* fabricacao, int verbosidade) {
  progresso(verbosidade, "Criando MF...");
  resultado(verbosidade, motor_arq_cria(dir, MOTOR_ARQ_MF, MOTOR_TAM_MF, 0xFF));
  progresso(verbosidade, "Criando MT...");
  resultado(verbosidade, motor_arq_cria(dir, MOTOR_ARQ_MT, MOTOR_TAM_MT, 0));
  (void)motor_arq_le(dir, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT);
  motor_arq_cria_sinalizador(dir, MOTOR_ARQ_INICIADO);
  motor_arq_cria_sinalizador(dir, MOTOR_ARQ_SINAL);
  motor_arq_cria_sinalizador(dir, MOTOR_ARQ_INTERVENCAO);

  struct passo {
    const char* rotulo;
    int codigo;
    const char* texto;
  };
  const passo passos[] = {
      {"Inicializando...", 0x32, ""},
      {"Formatando...", 0x44, ""},
      {"Numerando...", 0x45, fabricacao != nullptr ? fabricacao : ""},
      {"Gravando contribuinte...", 0x46, ""},
      {"Zerando...", 0x32, ""},
  };
  int r = MOTOR_OK;
  for (const passo& p : passos) {
    unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
    int tam = 0;
    progresso(verbosidade, p.rotulo);
    r = motor_papel.executa_guardado(dir, p.codigo, p.texto, resposta, &tam);
    resultado(verbosidade, r);
    if (r != MOTOR_OK) break;
  }
  motor_arq_apaga(dir, MOTOR_ARQ_INTERVENCAO);
  if (r != MOTOR_OK) return r;
  unsigned char resposta[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
  (void)motor_papel.executa_guardado(dir, 0x30, "Z", resposta, &tam);
  // As after every command, a failed write here is left to the next write-back.
  (void)motor_arq_grava_sincrono(dir, MOTOR_ARQ_MT, &motor_mt, MOTOR_TAM_MT);
  return MOTOR_OK;
}

int motor_cria_memorias(const char* dir, const char* fabricacao, int verbosidade) {
  return motor_papel.cria_memorias(dir, fabricacao, verbosidade);
}

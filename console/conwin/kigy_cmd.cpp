// The outgoing command stream of the presentation link: framing with the old code or the new code and situation word, the start-up block, and one frame sent to every presentation.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "conwin.h"
#include "kigy.h"
#include "kigy_interno.hpp"
#include "rtclock.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace {

// The start-up block: whole frames back to back, each with its two length bytes. tamanho is both
// the bytes in use and the offset where the next frame goes.
kigy::BlocoMontagem g_bloco = {};

// Command code plus the two situation bytes. monta_cabeca may write this many, so a head buffer
// passed to it needs this room.
constexpr int kCabecaMax = 3;
constexpr int kSegundosFim = 3;  // for the presentations to read the end command

bool modo_situacao(uint32_t modo_console) { return (modo_console & KIGY_MODO_SITUACAO) != 0; }

// One frame (its two length bytes first) kept for the greetings or sent to
// every presentation; a failure other than "not yet" drops that link only.
int bufferiza_ou_envia(int modo, const uint8_t* quadro, int total) {
  // The server step runs even when the frame is just kept in the block.
  kigy::passo_servidor();
  if ((modo & KIGY_MODO_BUFFER) != 0) {
    // A frame goes in whole or not at all. A window definition takes 2 + 1 + 5 = 8 bytes, so
    // seventeen use 136 of the 139; an eighteenth would need 144 and is refused, with tamanho
    // unchanged.
    if (g_bloco.tamanho + total > KIGY_TAM_BLOCO_MONTAGEM) return KIGY_ERR_BLOCO_CHEIO;
    std::memcpy(g_bloco.dados + g_bloco.tamanho, quadro, static_cast<size_t>(total));
    g_bloco.tamanho += total;
    return KIGY_OK;
  }
  // The codes are gathered for all slots first and judged afterwards, so a failing link is not
  // dropped here until every slot has had its turn.
  int codigos[kigy::kSlots];
  for (int i = 0; i < kigy::kSlots; ++i) {
    // This value marks a slot with nothing to report: an unusable slot keeps it, and the second
    // loop then neither returns it nor disconnects the slot.
    codigos[i] = KIGY_NAO_CLIENTE;
    if ((modo & KIGY_MODO_SINCRO) != 0 && !kigy::precisa_sincronizar(i)) {
      codigos[i] = KIGY_OK;
      continue;
    }
    const int r = kigy::prepara(i);
    if (r == KIGY_INUTILIZAVEL) continue;
    // A slot that could not be prepared gets no frame; its preparation code stands as its result.
    codigos[i] = r != KIGY_OK ? r : kigy::envia_com_prazo(i, quadro, total);
  }
  // The last failing slot decides the answer. With 131 from slot 1 and 56 from slot 3 the caller
  // gets 56, though slot 1 is the one disconnected. With no usable slot the answer is 0.
  int resultado = KIGY_OK;
  for (int i = 0; i < kigy::kSlots; ++i) {
    const int c = codigos[i];
    if (c == KIGY_OK || c == KIGY_NAO_CLIENTE) continue;
    resultado = c;
    if (c != KIGY_ESPERA_RECONEXAO) kigy::desconecta(i);
  }
  return resultado;
}

// Writes the head and returns its length, 1 or 3. The situation is cut to 16 bits and goes low
// byte first: 300 (0x012C) with new code 'B' gives 'B', 2C, 01.
int monta_cabeca(uint32_t modo_console, int antigo, int novo, uint8_t* cabeca) {
  if (!modo_situacao(modo_console)) {
    cabeca[0] = static_cast<uint8_t>(antigo);
    return 1;
  }
  const auto s = static_cast<uint16_t>(KIGY_situacao_a_enviar());
  cabeca[0] = static_cast<uint8_t>(novo);
  cabeca[1] = static_cast<uint8_t>(s & 0xFF);
  cabeca[2] = static_cast<uint8_t>(s >> 8);
  return 3;
}

// The limit applies to the data without the head, so the largest payload is 353 bytes and q holds
// it with its length. Four data bytes after a three-byte head make a payload of 7: q starts 07 00
// and 9 bytes go out.
int envia_quadro(int modo, const uint8_t* cabeca, int ncabeca, const void* dados, int n) {
  if (n < 0 || n > KIGY_MAX_DADOS) return KIGY_ERR_DADOS_LONGOS;
  if (n > 0 && dados == nullptr) return KIGY_ERR_SEM_DADOS;
  uint8_t q[2 + kCabecaMax + KIGY_MAX_DADOS];
  const int payload = ncabeca + n;
  q[0] = static_cast<uint8_t>(payload & 0xFF);
  q[1] = static_cast<uint8_t>(payload >> 8);
  std::memcpy(q + 2, cabeca, static_cast<size_t>(ncabeca));
  if (n > 0) std::memcpy(q + 2 + ncabeca, dados, static_cast<size_t>(n));
  return bufferiza_ou_envia(modo, q, payload + 2);
}

// Commands that exist only with a new code go out only in situation mode.
int so_novo(int comando, const void* dados, int n) {
  // Outside situation mode the answer is success and the arguments are not checked. Past this test
  // the same mode variable selects the head, so the old code 0 passed below is not sent.
  if (!modo_situacao(YIGK_modo_console)) return KIGY_OK;
  return KIGY_env_sit_cmd(0, comando, dados, n);
}

// Measuring up to one byte past the limit lets envia_quadro refuse a text of 351 or more
// characters instead of sending it cut.
int so_novo_texto(int comando, const char* texto) {
  return so_novo(comando, texto, static_cast<int>(yv::bounded_len(texto, KIGY_MAX_DADOS + 1)));
}

// Fills four bytes. The position keeps its low 16 bits, low byte first: 300 becomes 2C 01.
void dados_caracter(uint8_t* d, int janela, int posicao, int caracter) {
  d[0] = static_cast<uint8_t>(janela);
  d[1] = static_cast<uint8_t>(posicao & 0xFF);
  d[2] = static_cast<uint8_t>((posicao >> 8) & 0xFF);
  d[3] = static_cast<uint8_t>(caracter);
}

}  // namespace

namespace kigy {
// Hands out the block itself, not a copy, so a change made through the reference changes what is
// kept here.
BlocoMontagem& bloco_montagem() { return g_bloco; }
}  // namespace kigy

extern "C" {

int KIGY_env_ou_buf_cmd(int modo_envio, int comando, const void* dados, int n) {
  return yv::guard(KIGY_ERR_PERDIDA, [&] {
    const uint8_t cabeca = static_cast<uint8_t>(comando);
    return envia_quadro(modo_envio, &cabeca, 1, dados, n);
  });
}

int KIGY_env_ou_buf_sit_cmd(int modo_envio, uint32_t modo_console, int antigo, int novo, const void* dados, int n) {
  return yv::guard(KIGY_ERR_PERDIDA, [&] {
    uint8_t cabeca[kCabecaMax];
    const int nc = monta_cabeca(modo_console, antigo, novo, cabeca);
    return envia_quadro(modo_envio, cabeca, nc, dados, n);
  });
}

int KIGY_reserv_posic_montagem(uint32_t modo_console) { return modo_situacao(modo_console) ? 3 : 1; }

// n counts the head as well as the data: four data bytes in situation mode make n = 7. The mode
// must be the one given to KIGY_reserv_posic_montagem when the data was placed, or the head would
// overwrite data or leave a gap. The size checks come before the head is written into the caller's
// buffer.
int KIGY_reserv_env_ou_buf_sit_cmd(int modo_envio, uint32_t modo_console, int antigo, int novo,
                                   unsigned char* payload, int n) {
  if (payload == nullptr || n < KIGY_reserv_posic_montagem(modo_console)) return KIGY_ERR_SEM_DADOS;
  if (n - KIGY_reserv_posic_montagem(modo_console) > KIGY_MAX_DADOS) return KIGY_ERR_DADOS_LONGOS;
  return yv::guard(KIGY_ERR_PERDIDA, [&] {
    monta_cabeca(modo_console, antigo, novo, payload);
    return KIGY_reserv_bufferiza_ou_envia(modo_envio, payload, n);
  });
}

// Writes to payload[-2] and payload[-1], so the caller must own those two bytes; this spares a
// copy of the frame. The 350-byte data limit is not applied here, just what the 16-bit length can
// hold.
int KIGY_reserv_bufferiza_ou_envia(int modo_envio, unsigned char* payload, int n) {
  if (payload == nullptr) return KIGY_ERR_SEM_DADOS;
  if (n < 0 || n > 0xFFFF) return KIGY_ERR_DADOS_LONGOS;
  return yv::guard(KIGY_ERR_PERDIDA, [&] {
    payload[-2] = static_cast<unsigned char>(n & 0xFF);
    payload[-1] = static_cast<unsigned char>(n >> 8);
    return bufferiza_ou_envia(modo_envio, payload - 2, n + 2);
  });
}

// Builds a copy with room for the length, leaving the caller's buffer untouched. A null payload is
// accepted when n is 0 and gives a frame of two zero bytes.
int KIGY_bufferiza_ou_envia(int modo_envio, const void* payload, int n) {
  if (n < 0 || n > 0xFFFF) return KIGY_ERR_DADOS_LONGOS;
  if (n > 0 && payload == nullptr) return KIGY_ERR_SEM_DADOS;
  return yv::guard(KIGY_ERR_PERDIDA, [&] {
    std::vector<uint8_t> q(static_cast<size_t>(n) + 2);
    q[0] = static_cast<uint8_t>(n & 0xFF);
    q[1] = static_cast<uint8_t>(n >> 8);
    if (n > 0) std::memcpy(q.data() + 2, payload, static_cast<size_t>(n));
    return bufferiza_ou_envia(modo_envio, q.data(), n + 2);
  });
}

int KIGY_envia(const void* payload, int n) { return KIGY_bufferiza_ou_envia(0, payload, n); }
int KIGY_env_cmd(int comando, const void* dados, int n) { return KIGY_env_ou_buf_cmd(0, comando, dados, n); }

int KIGY_env_sit_cmd(int antigo, int novo, const void* dados, int n) {
  return KIGY_env_ou_buf_sit_cmd(0, YIGK_modo_console, antigo, novo, dados, n);
}

int KIGY_cmd_simples(int comando) { return KIGY_env_cmd(comando, nullptr, 0); }
int KIGY_cmd_novo_simples(int comando) { return so_novo(comando, nullptr, 0); }

int KIGY_situacao_a_enviar(void) {
  // A negative saver situation means it has none; 0 is a valid one and is sent.
  if (YIG_ssaver_ativo() != 0 && YIG_ssaver_def.situacao >= 0) return YIG_ssaver_def.situacao;
  return YIG_situacao;
}

// Resetting the length is enough: the next frame is written from offset 0 over the old bytes.
void KIGY_limpa_buffer(void) { g_bloco.tamanho = 0; }

int KIGY_inicializa(void) { return KIGY_env_ou_buf_inicializa(0); }
int KIGY_env_ou_buf_inicializa(int modo_envio) { return KIGY_env_ou_buf_cmd(modo_envio, '0', nullptr, 0); }

int KIGY_termina(void) {
  return yv::guard(KIGY_OK, [] {
    // The send result is dropped, so the wait and the disconnection happen even when the command
    // reached nobody.
    KIGY_cmd_simples('1');
    const RTCLOCK_momento inicio = RTCLOCK_instante();
    for (;;) {
      const RTCLOCK_momento d = RTCLOCK_instante() - inicio;
      // A negative difference means the clock was set back; leaving then keeps the wait from
      // growing by that amount.
      if (d < 0 || d >= kSegundosFim) break;
      kigy::escala();
      ::usleep(10000);
    }
    const int r = KIGY_desconecta();
    // The links presentations opened end here too: nothing is left open.
    kigy::desconecta_aceitos();
    return r;
  });
}

int KIGY_limpa(int janela) {
  const uint8_t d = static_cast<uint8_t>(janela);
  return KIGY_env_sit_cmd('4', 'D', &d, 1);
}

int KIGY_desenha(int janela) {
  const uint8_t d = static_cast<uint8_t>(janela);
  return KIGY_env_sit_cmd('5', 'E', &d, 1);
}

int KIGY_define_janela(int janela, int linhas, int colunas) { return KIGY_env_ou_buf_def_janela(0, janela, linhas, colunas); }

// Lines go before columns, each low byte first: window 1 with 25 lines and 80 columns gives 01 19
// 00 50 00.
int KIGY_env_ou_buf_def_janela(int modo_envio, int janela, int linhas, int colunas) {
  const uint8_t d[5] = {static_cast<uint8_t>(janela), static_cast<uint8_t>(linhas & 0xFF),
                        static_cast<uint8_t>((linhas >> 8) & 0xFF), static_cast<uint8_t>(colunas & 0xFF),
                        static_cast<uint8_t>((colunas >> 8) & 0xFF)};
  return KIGY_env_ou_buf_cmd(modo_envio, '=', d, sizeof d);
}

int KIGY_escreve_caracter(int janela, int posicao, int caracter) {
  uint8_t d[4];
  dados_caracter(d, janela, posicao, caracter);
  return KIGY_env_sit_cmd('2', 'B', d, sizeof d);
}

int KIGY_escreve_sincro(int janela, int posicao, int caracter) {
  // Tests the low byte because that is the part sent: 0x120 counts as a blank too.
  if ((caracter & 0xFF) == ' ') return KIGY_OK;
  uint8_t d[4];
  dados_caracter(d, janela, posicao, caracter);
  return KIGY_env_ou_buf_sit_cmd(KIGY_MODO_SINCRO, YIGK_modo_console, '2', 'B', d, sizeof d);
}

int KIGY_escreve_texto(int janela, const char* texto) {
  uint8_t d[1 + KIGY_MAX_TEXTO + 1];
  d[0] = static_cast<uint8_t>(janela);
  // A text over 200 characters is cut here, not refused. "abc" gives n = 3 and five data bytes:
  // window, three characters, NUL.
  const size_t n = yv::bounded_len(texto, KIGY_MAX_TEXTO);
  if (n > 0) std::memcpy(d + 1, texto, n);
  d[1 + n] = 0;
  return KIGY_env_sit_cmd('3', 'C', d, static_cast<int>(n) + 2);
}

int KIGY_escreve_bloco_de_caracteres(int janela, int posicao, const void* bytes, int n) {
  // The window and position take three of the 350 data bytes, leaving 347 for the characters.
  if (n < 0 || n > KIGY_MAX_DADOS - 3) return KIGY_ERR_DADOS_LONGOS;
  if (n > 0 && bytes == nullptr) return KIGY_ERR_SEM_DADOS;
  // Without memory for the frame nothing is sent.
  return yv::guard(KIGY_OK, [&] {
    std::vector<uint8_t> d(static_cast<size_t>(n) + 3);
    d[0] = static_cast<uint8_t>(janela);
    d[1] = static_cast<uint8_t>(posicao & 0xFF);
    d[2] = static_cast<uint8_t>((posicao >> 8) & 0xFF);
    if (n > 0) std::memcpy(d.data() + 3, bytes, static_cast<size_t>(n));
    return KIGY_env_sit_cmd('?', 'P', d.data(), n + 3);
  });
}

int KIGY_msg_depuracao(const char* texto) {
  const size_t n = yv::bounded_len(texto, KIGY_MAX_DADOS);
  // A count of 350 leaves no room for the NUL, so the longest text accepted has 349 characters.
  if (n >= KIGY_MAX_DADOS) return KIGY_ERR_DADOS_LONGOS;
  char d[KIGY_MAX_DADOS];
  if (n > 0) std::memcpy(d, texto, n);
  d[n] = '\0';
  return KIGY_env_cmd('!', d, static_cast<int>(n) + 1);
}

int KIGY_controla_exibicao_menu(int ligado) {
  if (KIGY_suporta_menu_funcao() != 1) return KIGY_OK;
  // The state goes as the character '1' or '0', not as a binary value; any non-zero ligado is '1'.
  const uint8_t d = ligado != 0 ? '1' : '0';
  return KIGY_env_cmd('O', &d, 1);
}

// A missing or too long block is reported in situation mode alone; otherwise so_novo answers 0
// before looking at it.
int KIGY_comando_especial(const void* bytes, int n) { return so_novo('G', bytes, n); }
int KIGY_exec_comando_via_interface(const char* texto) { return so_novo_texto('Q', texto); }
int KIGY_acessa_URL(const char* texto) { return so_novo_texto('R', texto); }
int KIGY_processa_URL(const char* texto) { return so_novo_texto('S', texto); }
int KIGY_fecha_URL(const char* texto) { return so_novo_texto('T', texto); }

}  // extern "C"

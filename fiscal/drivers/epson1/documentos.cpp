// The Epson documents outside a fiscal receipt: management reports, non-fiscal
// and linked vouchers, the persistent line buffer and its sender, the line
// filter, the printer check, the ring of payments that may take a linked
// voucher, and the waits for a document in the slip station.
#include <cstdio>
#include <cstring>

#include "epson1_interno.hpp"
#include "latin1.h"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace epson1 {
namespace {

// Buffered lines are stored end to end, each padded to this width, with no separator. The length
// of the text is therefore the only record of how many lines are waiting.
constexpr int kLargLinha = 50;
constexpr int kTamLinhas = 750;  // 15 lines of 50
// kEstadoDocumento is returned when a print command cannot be started or the document does not
// suit it, and it is the code that triggers the switch from voucher to report. kLinhaDesligada
// ends the search for a payment in cnf_vinculado.
constexpr int kEstadoDocumento = 24, kSemVinculavel = 1, kLinhaDesligada = 39;
constexpr int kRepeteRelatorio = 4, kRepeteVinculado = 7, kRepeteFimCnf = 8, kRepeteFimVinc = 9,
              kRepeteFimRelat = 10, kRepeteIniciaCnf = 13;
constexpr int kMaxFiltro = 60;

// Set while the buffer is being sent. A nested call to dispara_impressao_linhas then returns 0 at
// once instead of sending the same lines again.
bool g_disparando = false;

// Clearing the first byte is enough, as every user measures the buffer with strlen.
void esvazia_linhas() {
  bloco.linhas[0] = '\0';
  ecfaux_marca_alterado();
}

// One 0x0E32 with every line, or one 0x0E02 per line.
int envia_linhas(const char* linhas, int n, bool de_uma_vez) {
  if (de_uma_vez) {
    if (epson_inicia_comando(0x0E32, 0) != 0) return kEstadoDocumento;
    for (int i = 0; i < n; ++i)
      if (epson_campo_texto(linhas + i * kLargLinha, kLargLinha) != 0) return FPEPSON1_ERRO_CAMPOS;
    return FPEPSON1_exec(0x0E32);
  }
  // Stops at the first line that fails; the lines before it have already been accepted by the
  // printer.
  for (int i = 0; i < n; ++i) {
    if (epson_inicia_comando(0x0E02, 0) != 0) return kEstadoDocumento;
    if (epson_campo_texto(linhas + i * kLargLinha, kLargLinha) != 0) return FPEPSON1_ERRO_CAMPOS;
    int r = FPEPSON1_exec(0x0E02);
    if (r != 0) return r;
  }
  return 0;
}

// A voucher is open where a report was meant: close it and open the report.
// The report opening empties the line buffer, so the caller keeps its copy.
void troca_voucher_por_relatorio() {
  // Both results are ignored: the resend that follows shows whether the switch worked.
  FPEPSON1_cnf_fechamento(1);
  ECFIF_abre_relatorio();
}

int dispara() {
  const std::size_t tamanho = std::strlen(bloco.linhas);
  // 150 characters make 3 lines, sent one by one. Only a full buffer of 750 characters, 15 lines,
  // goes out in the single 0x0E32.
  const int n = static_cast<int>(tamanho / kLargLinha);
  const bool de_uma_vez = tamanho > kTamLinhas - 1;
  char copia[sizeof bloco.linhas];
  std::memcpy(copia, bloco.linhas, sizeof copia);
  int r = envia_linhas(copia, n, de_uma_vez);
  // The one failure that is recovered: the document is wrong for the command and the state is 5.
  // It is tried once more after the switch and not again.
  if (r == kEstadoDocumento && epson_estado() == 5) {
    troca_voucher_por_relatorio();
    // Opening the report has emptied the buffer. The lines are put back before the resend so that
    // they are still pending if it fails too.
    std::memcpy(bloco.linhas, copia, sizeof copia);
    ecfaux_marca_alterado();
    r = envia_linhas(copia, n, de_uma_vez);
  }
  // On failure the buffer is kept, and the caller decides whether to drop it.
  if (r == 0) esvazia_linhas();
  return r;
}

// Adds one line of 50 characters to the persistent buffer, sending what is there first when the
// new text may not fit. A return of 0 means the line was stored, not that it was printed.
int guarda_linha(const char* texto, bool expandido) {
  std::size_t usado = std::strlen(bloco.linhas);
  // With 700 characters stored, a text of 46 gives 749 and is kept as the fifteenth line, while
  // one of 47 gives 750 and sends the fourteen waiting lines first.
  if (std::strlen(texto) + usado + 3 > kTamLinhas - 1) {
    int r = dispara_impressao_linhas();
    if (r != 0) {
      loga(kLogErro, "dispara_impressao_linhas()=%d, tratado como OK.", r);
      // Lines that the printer refuses are dropped, otherwise the new line would have no room.
      esvazia_linhas();
    }
    usado = std::strlen(bloco.linhas);
  }
  char* p = bloco.linhas + usado;
  int largura = kLargLinha;
  if (expandido) {
    int nibble = 0;
    // When the status cannot be read the line is stored without the expanded-print prefix, instead
    // of being refused.
    if (epson_documento(&nibble) == 0) {
      if (nibble < 2 || nibble > 4) return kEstadoDocumento;
      *p++ = static_cast<char>(kEsc);
      *p++ = 0x05;
      usado += 2;
      // The two control bytes count towards the 50 of the line, leaving 48 for text. Without this
      // the following lines would be cut at the wrong places.
      largura -= 2;
    }
  }
  // Text beyond the width is cut and a shorter one is padded with blanks. Control characters in
  // the text become blanks, so they cannot reach the printer as commands.
  for (int k = 0; k < largura && usado < kTamLinhas; ++k, ++usado) {
    const auto c = static_cast<unsigned char>(*texto);
    if (c == '\0') {
      *p++ = ' ';
      continue;
    }
    *p++ = static_cast<char>(c > 31 ? ajusta_carac(c) : ' ');
    ++texto;
  }
  *p = '\0';
  ecfaux_marca_alterado();
  return 0;
}

// The older firmware prints each line as it comes.
int imprime_ja(const char* texto, bool expandido) {
  // Takes the printer's own column count, but no more than the 50 characters of a line.
  const int colunas = FPEPSON1_colunas_ecf < kLargLinha ? FPEPSON1_colunas_ecf : kLargLinha;
  char linha[2 * kLargLinha + 4];
  int i = 0, inicio = 0, maximo = colunas;
  bool espacado = false;
  if (expandido) {
    int nibble = 0;
    if (epson_documento(&nibble) == 0 && (nibble < 2 || nibble > 4)) return kEstadoDocumento;
    // Only document type 4, read successfully, gets the control prefix. In the other cases
    // expansion is imitated by a blank before each character, ABC becoming " A B C", and so half
    // as many characters fit: 24 on 48 columns.
    if (epson_documento_lido() && nibble == 4) {
      linha[i++] = static_cast<char>(kEsc);
      linha[i++] = 0x05;
      inicio = 2;
    } else {
      espacado = true;
      maximo = colunas / 2 < 25 ? colunas / 2 : 25;
    }
  }
  for (int k = 0; k < maximo && texto[k] != '\0'; ++k) {
    if (espacado) linha[i++] = ' ';
    linha[i++] = static_cast<char>(ajusta_carac(static_cast<unsigned char>(texto[k])));
  }
  linha[i] = '\0';
  // The filter starts after the control bytes, so they are neither counted nor moved.
  FPEPSON1_filtrou_linha(linha + inicio);
  auto envia = [&]() -> int {
    if (epson_inicia_comando(0x0E02, 0) != 0) return kEstadoDocumento;
    if (epson_campo_texto(linha, static_cast<int>(std::strlen(linha))) != 0) return FPEPSON1_ERRO_CAMPOS;
    return FPEPSON1_exec(0x0E02);
  };
  int r = envia();
  // Same recovery as in dispara, but the line is a local array here and survives the switch
  // without being saved.
  if (r == kEstadoDocumento && epson_estado() == 5) {
    troca_voucher_por_relatorio();
    r = envia();
  }
  return r;
}

// Picks between the two ways of printing: these models, or a firmware for which
// FPEPSON1_versao_sup_120 is 1, store the line; the others send it at once. A null text is printed
// as an empty line.
int imprime(const char* nome, const char* texto, bool expandido) {
  const char* t = texto != nullptr ? texto : "";
  const int m = FPEPSON1_modelo_ecf;
  int r = (m == 5 || m == 7 || m == 8 || m == 9 || FPEPSON1_versao_sup_120() == 1) ? guarda_linha(t, expandido)
                                                                                  : imprime_ja(t, expandido);
  loga(kLogErro, "%s(%s)=%d.", nome, ecfaux::texto_log(texto), r);
  return r;
}

// One rewrite step of the line filter: a blank between a number and a long
// word glued to it, which the printer would otherwise break mid-word.
bool passo_filtro(char* linha) {
  const int n = static_cast<int>(std::strlen(linha));
  if (n < 32) return false;
  int conta = 0, insere = -1;
  bool achou = false, em_palavra = false, parou = false;
  // Scans from the right, counting the characters since the last digit seen; trailing blanks do
  // not count. A digit with 31 or more after it and no blank next to it marks the place for the
  // insertion.
  for (int i = n - 1; i >= 0; --i) {
    const char c = linha[i];
    if (c >= '0' && c <= '9') {
      if (conta >= 31 && !achou && static_cast<unsigned char>(linha[i + 1]) > 32) {
        insere = i + 1;
        achou = true;
      }
      conta = 0;
      em_palavra = false;
      continue;
    }
    // Something other than digits and blanks must stand to the left of the number, or the line is
    // left as it is. "TOTAL 12" followed by 31 letters qualifies; "12" followed by the same
    // letters does not.
    if (c != ' ' && achou) {
      parou = true;
      break;
    }
    if (c == ' ' && !em_palavra) continue;
    if (c != ' ') em_palavra = true;
    ++conta;
  }
  if (!parou) return false;
  loga(kLogErro, "de[%s]", linha);
  // The count includes the terminator. When no blank can be given up below, the line grows by one
  // character, so the buffer needs room for it.
  std::memmove(linha + insere + 1, linha + insere, static_cast<std::size_t>(n - insere + 1));
  linha[insere] = ' ';
  // Makes up for the inserted blank by removing a leading one or, failing that, one from the first
  // pair of blanks, which keeps the length as it was.
  if (linha[0] == ' ') {
    std::memmove(linha, linha + 1, static_cast<std::size_t>(n + 1));
  } else if (char* par = std::strstr(linha, "  ")) {
    std::memmove(par, par + 1, std::strlen(par + 1) + 1);
  }
  loga(kLogErro, "=>[%s]", linha);
  return true;
}

int filtrou_linha(char* linha) {
  if (linha == nullptr) return 0;
  // A longer text of the POS is not the driver's to rewrite: left alone.
  if (std::strlen(linha) > kMaxFiltro) return 0;
  // Each step inserts a single blank, so it is repeated until nothing changes, with a limit of 10.
  // The result is the number of rewrites, 0 for a line left alone.
  int n = 0;
  while (n < 10 && passo_filtro(linha)) ++n;
  return n;
}

int c85_abrir_relatorio(int numero) {
  loga(kLogEntrada, "c85_abrir_relatorio(%d)...", numero);
  epson_o_que_repetir = 0;
  // Two digits: another number opens nothing and keeps the lines.
  if (numero < 0 || numero > 99) {
    loga(kLogResultado, "c85_abrir_relatorio(%d)=%d", numero, FPEPSON1_ERRO_CAMPOS);
    return FPEPSON1_ERRO_CAMPOS;
  }
  // The number is stored and the line buffer emptied before the command is sent, so the waiting
  // lines are lost even if the report does not open. A caller that needs them must copy them
  // first, as dispara does.
  bloco.tipo_relatorio = static_cast<uint32_t>(numero);
  bloco.linhas[0] = '\0';
  ecfaux_marca_alterado();
  int r = FPEPSON1_cnf_operacoes(4, numero);
  loga(kLogResultado, "c85_abrir_relatorio(%d)=%d", numero, r);
  if (r != 0) epson_o_que_repetir = kRepeteRelatorio;
  return r;
}

int abre_relatorio() {
  loga(kLogEntrada, "abre_relatorio()...");
  int numero = FPEPSON1_tipo_relger;
  int lido = 0;
  // The number in the file, when one is read, takes precedence over the configured
  // FPEPSON1_tipo_relger.
  if (ecfaux::ecfaux_le_numero_de_arquivo("YRELATG.TMP", 2, &lido) != 0) numero = lido;
  int r = ECFIF_c85_abrir_relatorio(numero);
  // A number outside 0 to 99, or one refused with the same code, falls back to the configured
  // type.
  if (r == FPEPSON1_ERRO_CAMPOS) {
    r = ECFIF_c85_abrir_relatorio(FPEPSON1_tipo_relger);
    loga(kLogDetalhe, "assume padrao: abre_relatorio(%d)=%d.", FPEPSON1_tipo_relger, r);
  }
  // Results 16 and 1 let the caller go on as if the report had just been opened.
  if (r == 16 || r == 1) {
    loga(kLogErro, "abre_relatorio()=%d, tratado como OK.", r);
    r = 0;
  }
  loga(kLogResultado, "abre_relatorio()=%d.", r);
  return r;
}

// Buffered lines go out before a close; lines the printer refuses then are
// dropped so that the document can still close.
void dispara_antes_de_fechar() {
  if (bloco.linhas[0] == '\0') return;
  int r = dispara_impressao_linhas();
  if (r != 0) {
    loga(kLogErro, "dispara_impressao_linhas()=%d, tratado como OK.", r);
    esvazia_linhas();
  }
}

void sem_documento() {
  bloco.doc_aberto = ecfaux::kSemDocumento;
  ecfaux_marca_alterado();
}

// The report and linked-voucher closings differ in their names, the state
// that hands the close to the other one, and their repeat codes.
int fecha(const char* nome, int estado_do_outro, int (*outro)(), int repete) {
  // The caller may ask for the wrong closing. State 5 sends fim_relat to the voucher closing and
  // state 9 sends fim_cnf_vinc to the report closing; as each tests for the other's state, the
  // request is not passed back while the state holds.
  if (epson_estado() == estado_do_outro) return outro();
  loga(kLogEntrada, "%s()...", nome);
  epson_o_que_repetir = 0;
  // Must come before the close, since the waiting lines belong to the document that is about to
  // end.
  dispara_antes_de_fechar();
  int r = FPEPSON1_cnf_fechamento(1);
  if (r == 0) {
    sem_documento();
  } else {
    const int e = epson_estado();
    // After a failed close the printer's state decides: 1 or 2 counts as closed, and the failure
    // is turned into 0.
    if (e == 1 || e == 2) {
      loga(kLogErro, "%s()=%d, tratado como OK.", nome, r);
      r = 0;
      sem_documento();
    }
  }
  loga(kLogErro, "%s()=%d.", nome, r);
  if (r != 0) epson_o_que_repetir = repete;
  return r;
}

void limpa_documento() {
  epson_limpa_linhas(bloco.mensagens, 8);
  std::memset(bloco.valor_cnf, 0, sizeof bloco.valor_cnf);
  bloco.doc_aberto = ecfaux::kSemDocumento;
  ecfaux_marca_alterado();
}

int cnf_fechamento(int modo) {
  const int e = epson_estado();
  // In states 3, 6 and 8 the close is handed to ECFIF_fim_venda, and modo plays no part.
  if (e == 3 || e == 6 || e == 8) return ECFIF_fim_venda();
  loga(kLogEntrada, "fim_cnf()...");
  epson_o_que_repetir = 0;
  epson_envia_identidade();
  int r = FPEPSON1_exec_argum(0x0E06, modo);
  if (r == 0) {
    limpa_documento();
  } else {
    const int depois = epson_estado();
    if (depois == 1 || depois == 2) {
      loga(kLogResultado, "fim_cnf()=%d, tratado como OK.", r);
      r = 0;
      limpa_documento();
    } else if (depois == 4 && ECFIF_canc_cupom() == 0) {
      limpa_documento();
    }
  }
  loga(kLogResultado, "fim_cnf()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteFimCnf;
  return r;
}

void esvazia_vinculaveis() {
  std::memset(bloco.vinculaveis, 0, sizeof bloco.vinculaveis);
  bloco.qtd_vinculaveis = 0;
}

int inicia_cnf(unsigned indice) {
  loga(kLogEntrada, "inicia_cnf(%u)...", indice);
  // The index goes in two digits: a larger one is no operation to keep.
  if (indice > 99) {
    loga(kLogResultado, "inicia_cnf(%u)=%d.", indice, FPEPSON1_ERRO_CAMPOS);
    return FPEPSON1_ERRO_CAMPOS;
  }
  epson_o_que_repetir = 0;
  // Stored before the command, so the index is kept even when the printer refuses the operation.
  bloco.indice_cnf = indice;
  ecfaux_marca_alterado();
  int r = FPEPSON1_cnf_operacoes(0, static_cast<int>(indice));
  loga(kLogResultado, "inicia_cnf(%u)=%d.", indice, r);
  if (r == 0) {
    // Payments kept from an earlier document must not be offered for linked vouchers of the new
    // one.
    esvazia_vinculaveis();
    ecfaux::define_documento(ecfaux::kNaoFiscal, ecfaux::kDiaAberto);
  } else {
    epson_o_que_repetir = kRepeteIniciaCnf;
  }
  return r;
}

// Opens a linked voucher for the most recent payment that accepts one, going from the newest entry
// to the oldest. Entries are used up on the way, so repeated calls serve the payments one after
// another.
int cnf_vinculado() {
  loga(kLogEntrada, "cnf_vinculado()...");
  epson_o_que_repetir = 0;
  esvazia_linhas();
  int r = kSemVinculavel;
  while (bloco.qtd_vinculaveis > 0) {
    const Vinculavel& v = bloco.vinculaveis[bloco.qtd_vinculaveis - 1];
    char valor[sizeof v.valor], coo[sizeof v.coo + 1];
    yv::copy_text(valor, sizeof valor, v.valor);
    // The stored number has no terminator of its own, hence the extra byte in the local copy.
    std::memcpy(coo, v.coo, sizeof v.coo);
    coo[sizeof v.coo] = '\0';
    r = FPEPSON1_cnfcd_operacoes(0, static_cast<int>(v.indice), valor, 1, coo);
    // The entry is not removed in this case, so the same payment can be tried again later.
    if (r == kLinhaDesligada) break;
    // State 5 after a failure means that the voucher is open in spite of it, so the payment counts
    // as served.
    if (r != 0 && epson_estado() == 5) {
      loga(kLogResultado, "cnf_vinculado()=%d, tratado como OK.", r);
      r = 0;
    }
    if (r == 0) {
      ECFIF_identifica_consumidor(0, nullptr);
      --bloco.qtd_vinculaveis;
      break;
    }
    --bloco.qtd_vinculaveis;
    ecfaux_marca_alterado();
    // A refused payment is discarded and the next older one tried. Resetting the result makes the
    // function return 1, not the last refusal, when the list runs out.
    r = kSemVinculavel;
  }
  loga(kLogResultado, "cnf_vinculado()=%d.", r);
  if (r != 0) epson_o_que_repetir = kRepeteVinculado;
  ecfaux::define_documento(ecfaux::kVinculado, ecfaux::kDiaAberto);
  return r;
}

int verifica() {
  loga(kLogEntrada, "verifica()...");
  // A printer that does not answer its status is not ready: its failure is
  // the answer, never the 0 of the next command's failure.
  int r = epson_le_status();
  if (r == 0) {
    // Missing paper is reported ahead of the other two conditions, and bit 0x20 ahead of bit 0x40,
    // when several are present together.
    const unsigned char* b = ECFIF_buffer_protocolo;
    if (epson_sem_papel(b[1]))
      r = FPEPSON1_SEM_PAPEL;
    else if ((b[0] & 0x20) != 0)
      r = FPEPSON1_NAO_PRONTA;
    else if ((b[0] & 0x40) != 0)
      r = FPEPSON1_FALHA_IMPRESSORA;
  }
  // Asked only when the status shows no problem. A failure of this query is ignored and leaves the
  // result at 0; only a '4' at byte 6 turns it into 16.
  if (r == 0 && FPEPSON1_exec_argum(0x0810, 0) == 0 && ECFIF_tam_resposta_ecf > 6 && ECFIF_buffer_protocolo[6] == '4')
    r = 16;
  loga(kLogResultado, "verifica()=%d.", r);
  return r;
}

void aviso(int motivo, const char* texto = nullptr) { ECFIF_avisa_txt_motivo(motivo, texto); }

void falha_impressora() {
  aviso(ECFIF_AVISO_TEXTO, "Erro Impressora");
  ecfaux_retardo(5);
}

// Looks at the status left in the protocol buffer, so it is meaningful only right after an
// epson_le_status that returned 0.
bool status_baixo_livre(unsigned char bit) { return (ECFIF_buffer_protocolo[1] & bit) == 0; }

bool g_documento_lido = false;

}  // namespace

// On failure nibble is not touched, which is why callers start it at 0; epson_documento_lido then
// tells a real 0 from an unread one.
int epson_documento(int* nibble) {
  int r = epson_le_status();
  g_documento_lido = r == 0;
  if (r == 0) *nibble = ECFIF_buffer_protocolo[3] & 0x0F;
  return r;
}

bool epson_documento_lido() { return g_documento_lido; }

int epson_estado() {
  unsigned char e = 0;
  FPEPSON1_le_estado_do_ecf(&e);
  return e;
}

// Without an identity nothing is sent. A failure is only logged, so it does not keep the document
// from closing.
void epson_envia_identidade() {
  const char* id = quadro_serial::identidade_aplicacao();
  if (id[0] == '\0') return;
  int r = epson_id_aplicacao(id);
  if (r != 0) loga(kLogErro, "id_aplicacao()=%d, tratado como OK.", r);
}

int dispara_impressao_linhas() {
  if (g_disparando) return 0;
  g_disparando = true;
  // The destructor lowers the flag on every way out of dispara, an exception included; otherwise
  // later calls would return 0 without printing.
  struct Livre {
    ~Livre() { g_disparando = false; }
  } livre;
  return dispara();
}

int epson_monta_linha_simples(char* dst, const char* texto, int largura, int filtro) {
  // One leading '!' is dropped and not printed: "!AB" with width 5 gives AB and three blanks. dst
  // needs at least largura + 1 bytes.
  if (texto != nullptr && texto[0] == '!') ++texto;
  if (largura < 0) largura = 0;
  if (texto == nullptr) texto = "";
  for (int k = 0; k < largura; ++k)
    dst[k] = *texto != '\0' ? static_cast<char>(ajusta_carac(static_cast<unsigned char>(*texto++))) : ' ';
  dst[largura] = '\0';
  if (filtro != 0) filtrou_linha(dst);
  return largura;
}

void epson_guarda_vinculavel(unsigned indice, const char* valor) {
  if (indice < 1 || indice > 20 || valor == nullptr || valor[0] == '\0') return;
  if (epson_inicia_comando(0x050D, 0) != 0 || epson_campo_2digitos(static_cast<int>(indice)) != 0) return;
  // The payment is kept only if the printer answers 'S' at byte 21 for this index; a short answer
  // counts as a no.
  if (FPEPSON1_exec(0x050D) != 0 || ECFIF_tam_resposta_ecf < 22 || ECFIF_buffer_protocolo[21] != 'S') return;
  char coo[8];
  if (epson_le_coo(coo, sizeof coo) != 0) return;
  constexpr int kMax = sizeof bloco.vinculaveis / sizeof bloco.vinculaveis[0];
  // When the list is full the oldest entry is shifted out. The newest thus stays last, which is
  // where cnf_vinculado begins.
  while (bloco.qtd_vinculaveis >= kMax) {
    std::memmove(&bloco.vinculaveis[0], &bloco.vinculaveis[1], sizeof(Vinculavel) * (kMax - 1));
    --bloco.qtd_vinculaveis;
  }
  Vinculavel& v = bloco.vinculaveis[bloco.qtd_vinculaveis];
  std::memset(&v, 0, sizeof v);
  v.indice = indice;
  yv::copy_text(v.valor, sizeof v.valor, valor);
  std::memcpy(v.coo, coo, sizeof v.coo);
  ++bloco.qtd_vinculaveis;
  ecfaux_marca_alterado();
}

int aguarda_insercao_papel(int* resultado, int segundos) {
  aviso(ECFIF_AVISO_INSIRA);
  // Each attempt pauses with 2, so 10 seconds give 5 attempts, and anything below 4 gives a single
  // one.
  const int tentativas = (segundos > 2 ? segundos : 2) / 2;
  for (int i = 0; i < tentativas; ++i) {
    if (epson_le_status() == 0 && status_baixo_livre(0x80)) return 0;
    ecfaux_retardo(2);
  }
  // A last look after the final pause, so that paper inserted during it is not missed. The return
  // value is 0 for paper in place and 1 when time runs out.
  int r = epson_le_status();
  if (r == 0 && status_baixo_livre(0x80)) return 0;
  loga(kLogErro, "aguarda_insercao_papel()=%d, tratado como OK.", r);
  *resultado = 0;
  return 1;
}

// Waits first for the slip to go in, shown by bit 0x80 of byte 1 clearing, then for bit 0x02 of
// byte 0 to clear. There is no time limit: a wait ends on its condition or on a failed status. The
// result is 0 either way, so the caller cannot tell them apart.
int epson_aguarda_cheque(int*) {
  aviso(ECFIF_AVISO_INSIRA);
  for (;;) {
    if (epson_le_status() != 0) {
      falha_impressora();
      break;
    }
    if (status_baixo_livre(0x80)) break;
    ecfaux_retardo(2);
  }
  aviso(ECFIF_AVISO_RETIRE);
  for (;;) {
    if (epson_le_status() != 0) break;
    if ((ECFIF_buffer_protocolo[0] & 0x02) == 0) {
      aviso(ECFIF_AVISO_LIMPA);
      return 0;
    }
    ecfaux_retardo(2);
  }
  falha_impressora();
  aviso(ECFIF_AVISO_LIMPA);
  return 0;
}

// Only the insertion is awaited here, with no removal phase. As in epson_aguarda_cheque, a failed
// status ends the wait and 0 is still returned.
int epson_aguarda_endosso(int*) {
  aviso(ECFIF_AVISO_INSIRA);
  for (;;) {
    if (epson_le_status() != 0) break;
    if (status_baixo_livre(0x80)) {
      aviso(ECFIF_AVISO_LIMPA);
      return 0;
    }
    ecfaux_retardo(1);
  }
  falha_impressora();
  aviso(ECFIF_AVISO_LIMPA);
  return 0;
}

void epson_aguarda_retirada() {
  for (;;) {
    // Unlike the two waits above, a failed status does not end this one: the error is shown and
    // the loop goes on until the slip is seen to be out.
    if (epson_le_status() != 0) {
      falha_impressora();
    } else if ((ECFIF_buffer_protocolo[0] & 0x07) == 0 && status_baixo_livre(0x60)) {
      break;
    }
    aviso(ECFIF_AVISO_RETIRE);
    ecfaux_retardo(1);
  }
  aviso(ECFIF_AVISO_LIMPA);
}

// Blocks until the printer answers and shows no open cover, no end of paper and no slip in the
// way. The tests run in that order, so the display names the first problem found.
void epson_aguarda_pronta() {
  bool esperou = false;
  for (;;) {
    int r = epson_le_status();
    if (r != 0) {
      char texto[24];
      std::snprintf(texto, sizeof texto, "ECF: FALHA %d.", r);
      aviso(ECFIF_AVISO_TEXTO, texto);
    } else if ((ECFIF_buffer_protocolo[0] & 0x20) != 0) {
      aviso(ECFIF_AVISO_TEXTO, "TAMPA ABERTA");
    } else if (epson_sem_papel(ECFIF_buffer_protocolo[1])) {
      aviso(ECFIF_AVISO_TEXTO, "PAPEL NO FIM");
    } else if (status_baixo_livre(0x60)) {
      break;
    } else {
      aviso(ECFIF_AVISO_RETIRE);
    }
    esperou = true;
    ecfaux_retardo(3);
  }
  // The display is cleared only if a message was put there; a printer ready at the first look
  // leaves it untouched.
  if (esperou) aviso(ECFIF_AVISO_LIMPA);
}

}  // namespace epson1

using namespace epson1;

namespace {
constexpr int kFalhaInterna = FPEPSON1_SEM_MEMORIA;
}

int ECFIF_abre_relatorio(void) { return yv::guard(kFalhaInterna, abre_relatorio); }

int ECFIF_c85_abrir_relatorio(int numero) {
  return yv::guard(kFalhaInterna, [&] { return c85_abrir_relatorio(numero); });
}

int ECFIF_fim_relat(void) {
  return yv::guard(kFalhaInterna, [] { return fecha("fim_relat", 5, ECFIF_fim_cnf_vinc, kRepeteFimRelat); });
}

int ECFIF_fim_cnf_vinc(void) {
  return yv::guard(kFalhaInterna, [] { return fecha("fim_cnf_vinc", 9, ECFIF_fim_relat, kRepeteFimVinc); });
}

int FPEPSON1_cnf_fechamento(int modo) {
  return yv::guard(kFalhaInterna, [&] { return cnf_fechamento(modo); });
}

int ECFIF_fim_cnf(void) { return FPEPSON1_cnf_fechamento(1); }

int ECFIF_inicia_cnf(unsigned indice) {
  return yv::guard(kFalhaInterna, [&] { return inicia_cnf(indice); });
}

int ECFIF_cnf_vinculado(void) { return yv::guard(kFalhaInterna, cnf_vinculado); }

int ECFIF_copia_de_cnf_vinculado(void) {
  return yv::guard(kFalhaInterna, [] {
    loga(kLogEntrada, "copia_de_cnf_vinculado()...");
    // Operation 4 takes no payment data, so the list of linkable payments is neither read nor
    // changed.
    int r = FPEPSON1_cnfcd_operacoes(4, 0, nullptr, 0, nullptr);
    loga(kLogResultado, "copia_de_cnf_vinculado()=%d.", r);
    return r;
  });
}

int ECFIF_imprime_linha(const char* texto) {
  return yv::guard(kFalhaInterna, [&] { return imprime("imprime_linha", texto, false); });
}

int ECFIF_imprime_expandido(const char* texto) {
  return yv::guard(kFalhaInterna, [&] { return imprime("imprime_expandido", texto, true); });
}

int ECFIF_verifica(void) { return yv::guard(kFalhaInterna, verifica); }

int FPEPSON1_filtrou_linha(char* linha) {
  // The guard's value is 0, the same answer as for a line that needed no rewriting.
  return yv::guard(0, [&] { return filtrou_linha(linha); });
}

int ECFIF_ajusta_carac(int c) { return Y8859_filtra_carac(c); }

// The notice service: YNoticia with its text form, and YReporter, the thread that exchanges notices with other reporters.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "obj_interno.hpp"
#include "obj_noticias.h"
#include "yv_number.hpp"

namespace {

constexpr char k_saudacao[] = "Reporter v1";
constexpr size_t k_saudacao_tam = sizeof k_saudacao - 1;
constexpr char k_ouvinte[] = "<OUVINTE>";
constexpr char k_nulo[] = "(null)";

void dorme_ms(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

const char* ou_nulo(const char* texto) { return texto != nullptr ? texto : k_nulo; }

[[noreturn]] void mal_formada() { YOB_THROW(YExc_rtti, "Noticia mal formada."); }

// ---- Notice ----

void constroi_noticia(void* eu) { YOB_NOVO(&static_cast<YNoticia*>(eu)->cientes, YMapa_rtti); }

void destroi_noticia(void* eu) {
  auto* n = static_cast<YNoticia*>(eu);
  YOB_SOLTA(n->cientes);
  n->cientes = nullptr;
  YOB_LIBERA(n->onde);
  YOB_LIBERA(n->canal);
  YOB_LIBERA(n->texto);
  n->onde = n->canal = n->texto = nullptr;
}

// "(null)" is how a notice without the text was written.
void campo_texto(char** campo, const char* valor) { yvobj::troca_texto(campo, std::strcmp(valor, k_nulo) == 0 ? nullptr : valor); }

void le_cientes(YNoticia* n, const char* valor) {
  char chave[YNOTICIA_MAX_CAMPO + 1];
  const char* p = valor;
  while (const char* virgula = std::strchr(p, ',')) {
    size_t k = static_cast<size_t>(virgula - p);
    std::memcpy(chave, p, k);
    chave[k] = '\0';
    YNoticia_marcaComoDivulgada(n, chave);
    p = virgula + 1;
  }
}

// ---- Reporter ----

void constroi_reporter(void* eu) {
  auto* r = static_cast<YReporter*>(eu);
  r->porta = 0;
  YOB_NOVO(&r->assinantes, YVetor_rtti);
  YOB_NOVO(&r->pares, YMapaQueDestroi_rtti);
  YOB_NOVO(&r->servidores, YMapaQueDestroi_rtti);
  YOB_NOVO(&r->fila, YFilaQueDestroi_rtti);
  YOB_NOVO(&r->trava, YObMutex_rtti);
  YOB_NOVO(&r->nomes_servidores, YMapa_rtti);
}

void larga_nomes(YMapa* m) {
  for (YMapaEntrada* e = YMapa_inicio(m); e != YMapa_fim(m); ++e) {
    YOB_LIBERA(e->valor);
    e->valor = nullptr;
  }
}

void destroi_reporter(void* eu) {
  auto* r = static_cast<YReporter*>(eu);
  YObThread_stop(&r->thread);
  YOB_SOLTA(r->pares);
  YOB_SOLTA(r->servidores);
  YOB_SOLTA(r->assinantes);
  YOB_SOLTA(r->fila);
  YOB_SOLTA(r->trava);
  if (r->nomes_servidores != nullptr) larga_nomes(r->nomes_servidores);
  YOB_SOLTA(r->nomes_servidores);
  r->nomes_servidores = nullptr;
  YOB_LIBERA(r->nome);
  r->pares = r->servidores = nullptr;
  r->assinantes = nullptr;
  r->fila = nullptr;
  r->trava = nullptr;
  r->nome = nullptr;
}

void run_reporter(YObThread* eu);

YObThreadRtti g_YReporter = {{YObThread_rtti, "YReporter", sizeof(YReporter), constroi_reporter, destroi_reporter},
                             run_reporter,
                             YObThread_startImpl,
                             YObThread_stopImpl};

char* identidade(YReporter* r) { return yvobj::formataf("%s:%d", ou_nulo(r->nome), r->porta); }

bool eh_de(YNoticia* n, const char* id) { return n->onde != nullptr && std::strcmp(n->onde, id) == 0; }

void enfileira(YReporter* r, YNoticia* n) {
  YObMutex_requisita0(r->trava, __FILE_NAME__, __LINE__);
  YContextoTry t;
  YOB_TRY(t) { YFila_poe(&r->fila->fila, n); }
  YContextoTry_voltaContexto(&t);
  YObMutex_libera(r->trava);
  yvobj::finaliza_interno(&t);
}

YNoticia* desenfileira(YReporter* r) {
  YObMutex_requisita0(r->trava, __FILE_NAME__, __LINE__);
  auto* n = static_cast<YNoticia*>(YFila_tira(&r->fila->fila));
  YObMutex_libera(r->trava);
  return n;
}

// Every connection, accepted or made, is greeted with the reporter's
// identity: each reporter goes by one name everywhere, so a notice that
// names it told, whoever marked it, is never sent to it again.
void sauda(YReporter* r, YSocket* s) {
  YSocket_printf(s, "%s %s:%d\r\n", k_saudacao, ou_nulo(r->nome), r->porta);
}

// What a greeting line names: the text after "Reporter v1 ".
const char* nome_da_saudacao(const char* texto) {
  return std::strlen(texto) > k_saudacao_tam + 1 ? texto + k_saudacao_tam + 1 : "";
}

// What marks a second connection kept under a name already held: the key
// is the name, this mark and the connection's own text.
constexpr char k_outra = '\x01';

// The name a peer's key stands for in told lists.
const char* nome_do_par(const char* chave, char* nome, size_t tam) {
  const char* marca = std::strchr(chave, k_outra);
  if (marca == nullptr) return chave;
  std::snprintf(nome, tam, "%.*s", static_cast<int>(marca - chave), chave);
  return nome;
}

// A peer that connects again under its name, from the same address,
// replaces its old connection, which is released rather than left open.
// One from another address while the old one is held is another reporter
// with the same identity (settings copied from one checkout to the next):
// both stay connected, the new one under a key of its own, and each gets
// what its identity has not been told.
void guarda_par(YReporter* r, const char* chave, YSocket* s) {
  if (YMapaEntrada* e = YMapa_busca(&r->pares->mapa, chave)) {
    void* velho = e->valor;
    if (velho != nullptr && std::strncmp(chave, k_ouvinte, sizeof k_ouvinte - 1) != 0 &&
        !yvobj::mesmo_host(static_cast<YSocket*>(velho), s)) {
      char* outra = yvobj::formataf("%s%c%p", chave, k_outra, static_cast<void*>(s));
      YMapa_guarda(&r->pares->mapa, outra, s);
      YliberaMemoria(outra);
      return;
    }
    e->valor = s;
    YOB_SOLTA(velho);
    return;
  }
  YMapa_guarda(&r->pares->mapa, chave, s);
}

void aceita(YReporter* r, YSocket* escuta) {
  for (;;) {
    YSocket* volatile novo = YSocket_aceitaConexao(escuta, r->porta);
    if (novo == nullptr) return;
    YStream* volatile linha = nullptr;
    YContextoTry t;
    YOB_TRY(t) {
      sauda(r, novo);
      YOB_NOVO(const_cast<YStream**>(&linha), YStream_rtti);
      YSocket_recebeLinha(novo, linha, ::time(nullptr) + 1);
      const char* texto = YStream_str(linha) != nullptr ? YStream_str(linha) : "";
      if (*texto == '\0') {
        char chave[sizeof k_ouvinte + 24];
        std::snprintf(chave, sizeof chave, "%s%p", k_ouvinte, static_cast<void*>(novo));
        guarda_par(r, chave, novo);
        novo = nullptr;
      } else if (std::strncmp(texto, k_saudacao, k_saudacao_tam) == 0) {
        guarda_par(r, nome_da_saudacao(texto), novo);
        novo = nullptr;
      }
    }
    YContextoTry_voltaContexto(&t);
    YOB_SOLTA(linha);
    YOB_SOLTA(novo);  // a connection that did not introduce itself
    yvobj::finaliza_interno(&t);
    if (!YSocket_temLeituraPendente(escuta)) return;
  }
}

// The name a server gave in its greeting, kept under its address: the name
// its told lists know it by.
void guarda_nome_servidor(YReporter* r, const char* endereco, const char* nome) {
  char* copia = YduplicaString(nome);
  if (YMapaEntrada* e = YMapa_busca(r->nomes_servidores, endereco)) {
    YOB_LIBERA(e->valor);
    e->valor = copia;
    return;
  }
  YMapa_guarda(r->nomes_servidores, endereco, copia);
}

void conecta_servidor(YReporter* r, YMapaEntrada* e) {
  YSocket* volatile s = nullptr;
  YStream* volatile linha = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YSocket**>(&s), YSocket_rtti);
    if (YSocket_conectaEm(s, e->chave)) {
      YOB_NOVO(const_cast<YStream**>(&linha), YStream_rtti);
      YSocket_recebeLinha(s, linha, ::time(nullptr) + 1);
      const char* texto = YStream_str(linha) != nullptr ? YStream_str(linha) : "";
      if (std::strncmp(texto, k_saudacao, k_saudacao_tam) != 0)
        YOB_THROW(YExc_rtti, "Assinatura do servidor n\xE3o bateu.");
      guarda_nome_servidor(r, e->chave, nome_da_saudacao(texto));
      sauda(r, s);
      e->valor = s;
      s = nullptr;
    }
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    YExc_descreve_no_log();
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(s);
  YOB_SOLTA(linha);
  yvobj::finaliza_interno(&t);
}

void conecta(YReporter* r) {
  YMapa* m = &r->servidores->mapa;
  for (uint64_t i = 0; i < m->tam; ++i)
    if (m->entradas[i].valor == nullptr) conecta_servidor(r, &m->entradas[i]);
}

void larga(YMapaEntrada* e) {
  void* s = e->valor;
  e->valor = nullptr;
  YOB_SOLTA(s);
}

// The length line of a notice: decimal digits only, at most the limit. A
// connection that sends anything else is out of step with its notices and
// is let go before its bytes are taken.
size_t tamanho_da_noticia(YMapaEntrada* e, const char* linha) {
  size_t n = 0;
  bool bom = *linha != '\0';
  for (const char* p = linha; bom && *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || n > YNOTICIA_MAX_TAMANHO) bom = false;
    else n = n * 10 + static_cast<size_t>(*p - '0');
  }
  if (!bom || n > YNOTICIA_MAX_TAMANHO) {
    larga(e);
    YContextoTry_printf("Tamanho de noticia recusado: \"%.32s\".", linha);
    YOB_THROW(YExcRede_rtti, nullptr);
  }
  return n;
}

void le_noticia(YReporter* r, YMapaEntrada* e, const char* id) {
  auto* s = static_cast<YSocket*>(e->valor);
  YStream* volatile linha = nullptr;
  YStream* volatile bloco = nullptr;
  YNoticia* volatile n = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YStream**>(&linha), YStream_rtti);
    time_t prazo = ::time(nullptr) + 1;
    if (YSocket_recebeLinha(s, linha, prazo)) {
      size_t tamanho = tamanho_da_noticia(e, YStream_str(linha) != nullptr ? YStream_str(linha) : "");
      YOB_NOVO(const_cast<YStream**>(&bloco), YStream_rtti);
      YSocket_recebeBloco(s, bloco, tamanho, prazo);
      YOB_NOVO(const_cast<YNoticia**>(&n), YNoticia_rtti);
      YNoticia_leDeStream(n, bloco);
      if (!eh_de(n, id)) {
        enfileira(r, n);
        n = nullptr;
      }
    } else if (!YSocket_conectou(s)) {
      larga(e);  // the peer went away; a server is connected again later
    }
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(linha);
  YOB_SOLTA(bloco);
  YOB_SOLTA(n);
  yvobj::finaliza_interno(&t);
}

void le(YReporter* r, YMapa* m, const char* id) {
  for (uint64_t i = 0; i < m->tam; ++i) {
    YMapaEntrada* e = &m->entradas[i];
    if (e->valor == nullptr) continue;
    if (e->chave != nullptr && std::strncmp(e->chave, k_ouvinte, sizeof k_ouvinte - 1) == 0) continue;
    if (YSocket_temLeituraPendente(static_cast<YSocket*>(e->valor))) le_noticia(r, e, id);
  }
}

// A peer is known by the name its greeting gave, and so is a server (by
// its address until it has greeted): its identity, which is what told
// lists say of it. A reporter reached twice (a peer that is also a server)
// is sent a notice once; the second connections of one identity (see
// guarda_par) each get it, being other reporters. The names are marked
// told once all are collected (marcados, a map of this pass: a name sent
// on its own connection is kept with a non-null value).
void coleta(YNoticia* n, YMapa* m, YVetor* destinos, YMapa* marcados, YMapa* nomes = nullptr) {
  for (uint64_t i = 0; i < m->tam; ++i) {
    YMapaEntrada* e = &m->entradas[i];
    if (e->valor == nullptr) continue;
    char proprio[YNOTICIA_MAX_CAMPO + 1];
    const char* nome = nome_do_par(e->chave, proprio, sizeof proprio);
    const auto* dado = nomes != nullptr ? static_cast<const char*>(YMapa_recupera(nomes, e->chave)) : nullptr;
    if (dado != nullptr && *dado != '\0') nome = dado;
    if (YNoticia_foiDivulgadaPara(n, nome) || YNoticia_foiDivulgadaPara(n, e->chave)) continue;
    const bool outra = std::strchr(e->chave, k_outra) != nullptr;
    YMapaEntrada* visto = YMapa_busca(marcados, nome);
    if (!outra && visto != nullptr && visto->valor != nullptr) continue;
    if (visto == nullptr) {
      YMapa_guarda(marcados, nome, nullptr);
      visto = YMapa_busca(marcados, nome);
    }
    if (!outra) visto->valor = marcados;
    YVetor_poe(destinos, e);
  }
}

void envia_para(YMapaEntrada* e, YStream* mensagem) {
  YContextoTry t;
  YOB_TRY(t) { YSocket_envia(static_cast<YSocket*>(e->valor), mensagem); }
  else if (YContextoTry_catch(&t, YExcRede_rtti)) {
    YExc_descreve_no_log();
    larga(e);
  }
  yvobj::finaliza_interno(&t);
}

void trata(YReporter* r, YNoticia* n, const char* id) {
  YVetor* volatile destinos = nullptr;
  YMapa* volatile marcados = nullptr;
  YStream* volatile forma = nullptr;
  YStream* volatile mensagem = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    if (!eh_de(n, id)) {
      YVetor* a = r->assinantes;
      for (uint64_t i = a->tam; i > 0; --i) {
        auto cb = reinterpret_cast<YReporter_assinante>(a->itens[i - 1]);
        yvobj::chama_usuario([cb, n] { cb(n); }, "YReporter assinante");
      }
    }
    YOB_NOVO(const_cast<YVetor**>(&destinos), YVetor_rtti);
    YOB_NOVO(const_cast<YMapa**>(&marcados), YMapa_rtti);
    coleta(n, &r->pares->mapa, destinos, marcados);
    coleta(n, &r->servidores->mapa, destinos, marcados, r->nomes_servidores);
    for (uint64_t i = 0; i < marcados->tam; ++i) YNoticia_marcaComoDivulgada(n, marcados->entradas[i].chave);
    // This reporter has it too (its own notices say so by their origin):
    // whoever gets it from here passes it on to others, never back here.
    if (!eh_de(n, id)) YNoticia_marcaComoDivulgada(n, id);
    if (destinos->tam > 0) {
      YOB_NOVO(const_cast<YStream**>(&forma), YStream_rtti);
      YNoticia_gravaEmStream(n, forma);
      YOB_NOVO(const_cast<YStream**>(&mensagem), YStream_rtti);
      YStream_printf(mensagem, "%d\r\n", static_cast<int>(YStream_tam(forma)));
      YStream_append(mensagem, forma);
      for (uint64_t i = 0; i < destinos->tam; ++i) envia_para(static_cast<YMapaEntrada*>(destinos->itens[i]), mensagem);
    }
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(mensagem);
  YOB_SOLTA(forma);
  YOB_SOLTA(marcados);
  YOB_SOLTA(destinos);
  YOB_SOLTA(n);
  yvobj::finaliza_interno(&t);
}

void trata_fila(YReporter* r, const char* id) {
  while (YNoticia* n = desenfileira(r)) trata(r, n, id);
}

void run_reporter(YObThread* eu) {
  auto* r = reinterpret_cast<YReporter*>(eu);
  char* volatile id = nullptr;
  YSocket* volatile escuta = nullptr;
  YContextoTry fora;
  YOB_TRY(fora) {
    id = identidade(r);
    if (r->porta != 0) YOB_NOVO(const_cast<YSocket**>(&escuta), YSocket_rtti);
    while (YObThread_isAlive(eu)) {
      YContextoTry t;
      YOB_TRY(t) {
        if (escuta != nullptr) aceita(r, escuta);
        conecta(r);
        le(r, &r->servidores->mapa, id);
        le(r, &r->pares->mapa, id);
        trata_fila(r, id);
      } else if (YContextoTry_catch(&t, YExc_rtti)) {
        YExc_descreve_no_log();
      }
      YContextoTry_finaliza(&t);
      // Also after a failed pass, so a fault that repeats does not spin.
      dorme_ms(50);
    }
  }
  YContextoTry_voltaContexto(&fora);
  YOB_SOLTA(escuta);
  YOB_LIBERA(id);
  yvobj::finaliza_interno(&fora);
}

}  // namespace

extern "C" {

definicaoRtti YNoticia_definicaoRtti = {YOb_rtti, "YNoticia", sizeof(YNoticia), constroi_noticia, destroi_noticia};

const definicaoRtti* YNoticia_rtti(void) { return &YNoticia_definicaoRtti; }
const definicaoRtti* YReporter_rtti(void) { return &g_YReporter.rtti; }

// ---- Notice ----

void YNoticia_setTexto(YNoticia* n, const char* texto) {
  if (n != nullptr) yvobj::troca_texto(&n->texto, texto);
}
void YNoticia_setCanal(YNoticia* n, const char* canal) {
  if (n != nullptr) yvobj::troca_texto(&n->canal, canal);
}
void YNoticia_setOnde(YNoticia* n, const char* onde) {
  if (n != nullptr) yvobj::troca_texto(&n->onde, onde);
}
void YNoticia_setQuando(YNoticia* n, time_t quando) {
  if (n != nullptr) n->quando = quando;
}
const char* YNoticia_getTexto(YNoticia* n) { return n != nullptr ? n->texto : nullptr; }
const char* YNoticia_getCanal(YNoticia* n) { return n != nullptr ? n->canal : nullptr; }
const char* YNoticia_getOnde(YNoticia* n) { return n != nullptr ? n->onde : nullptr; }
time_t YNoticia_getQuando(YNoticia* n) { return n != nullptr ? n->quando : 0; }

void YNoticia_vprintf(YNoticia* n, const char* formato, va_list args) {
  if (n == nullptr) return;
  char* texto = yvobj::formata(formato, args);
  YOB_LIBERA(n->texto);
  n->texto = texto;
}

void YNoticia_printf(YNoticia* n, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YNoticia_vprintf(n, formato, args);
  va_end(args);
}

int YNoticia_foiDivulgadaPara(YNoticia* n, const char* chave) {
  if (n == nullptr) return 0;
  if (n->onde != nullptr && chave != nullptr && std::strcmp(n->onde, chave) == 0) return 1;
  return YMapa_busca(n->cientes, chave) != nullptr ? 1 : 0;
}

void YNoticia_marcaComoDivulgada(YNoticia* n, const char* chave) {
  if (n != nullptr) YMapa_guarda(n->cientes, chave, nullptr);
}

void YNoticia_gravaEmStream(YNoticia* n, YStream* s) {
  if (n == nullptr || s == nullptr) return;
  if (n->onde != nullptr && std::strchr(n->onde, ':') == nullptr) {
    char* onde = yvobj::formataf("%s:%d", n->onde, static_cast<int>(YObThread_getCurrentThreadId()));
    YOB_LIBERA(n->onde);
    n->onde = onde;
  }
  YStream_printf(s, "quando=%lld;onde=%s;canal=%s;cientes=", static_cast<long long>(n->quando), ou_nulo(n->onde),
                 ou_nulo(n->canal));
  for (YMapaEntrada* e = YMapa_inicio(n->cientes); e != YMapa_fim(n->cientes); ++e)
    YStream_printf(s, "%s,", e->chave != nullptr ? e->chave : "");
  YStream_puts(s, ";;");
  YStream_puts(s, n->texto);
  YStream_puts(s, "\n\r\n");
}

void YNoticia_leDeStream(YNoticia* n, YStream* s) {
  if (n == nullptr || s == nullptr) return;
  char campo[YNOTICIA_MAX_CAMPO + 1];
  for (;;) {
    const char* p = YStream_str(s);
    size_t resta = static_cast<size_t>(YStream_disponiveis(s));
    const char* fim = p != nullptr ? static_cast<const char*>(std::memchr(p, ';', resta)) : nullptr;
    if (fim == nullptr) mal_formada();  // the header never ended
    size_t k = static_cast<size_t>(fim - p);
    // A field is gathered in a bounded buffer; the network decides its length.
    if (k > YNOTICIA_MAX_CAMPO) YOB_THROW(YExc_rtti, "Campo de noticia longo demais.");
    std::memcpy(campo, p, k);
    campo[k] = '\0';
    s->cursor += k + 1;
    if (k == 0) break;
    char* igual = std::strchr(campo, '=');
    if (igual == nullptr) mal_formada();
    *igual = '\0';
    const char* valor = igual + 1;
    if (std::strcmp(campo, "quando") == 0) {
      // A peer's time that is no number, or past time_t, is not taken as
      // another time.
      const auto quando = yv::number_as<time_t>(valor);
      if (!quando) mal_formada();
      n->quando = *quando;
    } else if (std::strcmp(campo, "onde") == 0)
      campo_texto(&n->onde, valor);
    else if (std::strcmp(campo, "canal") == 0)
      campo_texto(&n->canal, valor);
    else if (std::strcmp(campo, "cientes") == 0)
      le_cientes(n, valor);
  }
  size_t resta = static_cast<size_t>(YStream_disponiveis(s));
  char* texto = YduplicaStringTam(YStream_str(s), resta >= 3 ? resta - 3 : 0);
  YOB_LIBERA(n->texto);
  n->texto = texto;
  s->cursor = s->fim;
}

// ---- Reporter ----

void YReporter_setNome(YReporter* r, const char* nome) {
  if (r != nullptr) yvobj::troca_texto(&r->nome, nome);
}
void YReporter_setPorta(YReporter* r, int porta) {
  if (r != nullptr) r->porta = porta;
}
int YReporter_getPorta(YReporter* r) { return r != nullptr ? r->porta : 0; }

void YReporter_assina(YReporter* r, const char* endereco) {
  if (r == nullptr || endereco == nullptr) return;
  // Subscribing twice must not drop the connection already made.
  if (YMapa_busca(&r->servidores->mapa, endereco) == nullptr) YMapa_guarda(&r->servidores->mapa, endereco, nullptr);
}

void YReporter_registraAssinante(YReporter* r, YReporter_assinante callback) {
  if (r != nullptr && callback != nullptr) YVetor_poe(r->assinantes, reinterpret_cast<void*>(callback));
}

int YReporter_cancelaAssinante(YReporter* r, YReporter_assinante callback) {
  return r != nullptr ? YVetor_remove(r->assinantes, reinterpret_cast<void*>(callback)) : 0;
}

void YReporter_divulgaNoticia(YReporter* r, YNoticia* n) {
  if (r == nullptr || n == nullptr) return;
  char* onde = identidade(r);
  YOB_LIBERA(n->onde);
  n->onde = onde;
  n->quando = ::time(nullptr);
  enfileira(r, n);
}

void YReporter_vdivulga(YReporter* r, const char* formato, va_list args) {
  YNoticia* volatile n = nullptr;
  YStream* volatile s = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YNoticia**>(&n), YNoticia_rtti);
    YOB_NOVO(const_cast<YStream**>(&s), YStream_rtti);
    YStream_vprintf(s, formato, args);
    YNoticia_setTexto(n, YStream_str(s) != nullptr ? YStream_str(s) : "");
    YReporter_divulgaNoticia(r, n);
    if (r != nullptr) n = nullptr;  // the reporter's now
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    YExc_descreve_no_log();
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(s);
  YOB_SOLTA(n);
  YContextoTry_finaliza(&t);
}

void YReporter_divulga(YReporter* r, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YReporter_vdivulga(r, formato, args);
  va_end(args);
}

int YReporter_estaSozinho(YReporter* r) {
  if (r == nullptr) return 1;
  return YMapa_estaVazio(&r->pares->mapa) && YMapa_estaVazio(&r->servidores->mapa) ? 1 : 0;
}

}  // extern "C"

// YSoapServer, YWebService and YPortType: the SOAP handler in front of the web server, the WSDL answer, dispatch with its built-in methods, Faults and the expiry thread.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <unordered_map>

#include "dict.h"
#include "soapsrv.h"
#include "soapsrv_interno.hpp"

// The calls running on each service object, under the server's mutex. An
// object taken out of the active set while calls hold it is marked
// retirado and released by the last of them: a call never finds its object
// freed under it, and an object is released once.
struct YSoapUsos {
  struct Uso {
    int chamadas = 0;
    bool retirado = false;
  };
  std::unordered_map<const YWebService*, Uso> porObjeto;
};

namespace {

constexpr char k_cabeca_envelope[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body>";

// Longest macro name of a WSDL and longest method name of a SOAPAction.
constexpr size_t k_max_macro = 31;
constexpr size_t k_max_metodo = 128;

time_t prazo_de(YWebService* s) { return __atomic_load_n(&s->momentoLimite, __ATOMIC_RELAXED); }
void poe_prazo(YWebService* s, time_t t) { __atomic_store_n(&s->momentoLimite, t, __ATOMIC_RELAXED); }

const char* texto_de(YStream* s) {
  const char* t = s != nullptr ? YStream_str(s) : nullptr;
  return t != nullptr ? t : "";
}

// ---- Records ----

void destroi_servico(void* eu) {
  auto* s = static_cast<YWebService*>(eu);
  if (s->servidor != nullptr) YSoapServer_removeServico(s->servidor, s);
  s->servidor = nullptr;
}

definicaoRtti g_YWebService = {YOb_rtti, "YWebService", sizeof(YWebService), nullptr, destroi_servico};

void constroi_port_type(void* eu) { YOB_NOVO(&static_cast<YPortType*>(eu)->tratadores, YMapa_rtti); }

void destroi_port_type(void* eu) {
  auto* p = static_cast<YPortType*>(eu);
  YOB_SOLTA(p->tratadores);
  p->tratadores = nullptr;
}

definicaoRtti g_YPortType = {YOb_rtti, "YPortType", sizeof(YPortType), constroi_port_type, destroi_port_type};

void run_expiracao(YObThread* eu);
void start_soap(YObThread* eu);
void stop_soap(YObThread* eu);

void constroi_servidor(void* eu) {
  auto* s = static_cast<YSoapServer*>(eu);
  s->porta = 80;
  YOB_NOVO(&s->portTypes, YMapaQueDestroi_rtti);
  YOB_NOVO(&s->mutex, YObMutex_rtti);
  YOB_NOVO(&s->ativos, YSetQueDestroi_rtti);
  s->macros = soapsrv::novo_dicionario(0);
  s->usos = new (std::nothrow) YSoapUsos;
  if (s->usos == nullptr) YOB_THROW(YExc_rtti, "Falha alocando mem\xF3ria.");
}

void destroi_servidor(void* eu) {
  auto* s = static_cast<YSoapServer*>(eu);
  YObThread_stop(&s->thread);
  if (s->web != nullptr) {
    YWebServer_setTratador(s->web, s->salvo.usuario, s->salvo.tratador);
    YWebServer* web = s->web;
    s->web = nullptr;
    YOB_SOLTA(web);
  }
  // Taken out first: each object released leaves the set through its own
  // destructor, which must find no set to change.
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  YSetQueDestroi* ativos = s->ativos;
  s->ativos = nullptr;
  YObMutex_libera(s->mutex);
  YOB_SOLTA(ativos);
  YOB_SOLTA(s->portTypes);
  YOB_SOLTA(s->mutex);
  YDIC_destroi(s->macros);
  YOB_LIBERA(s->diretorioBase);
  // Every connection has ended with the web server: no call holds an object.
  delete s->usos;
  s->portTypes = nullptr;
  s->mutex = nullptr;
  s->macros = nullptr;
  s->diretorioBase = nullptr;
  s->usos = nullptr;
}

YObThreadRtti g_YSoapServer = {
    {YObThread_rtti, "YSoapServer", sizeof(YSoapServer), constroi_servidor, destroi_servidor},
    run_expiracao,
    start_soap,
    stop_soap};

// ---- WSDL ----

// The expanded WSDL with its macros replaced.
void responde_wsdl(YSoapServer* s, YPortType* p, YMensagemHttp* requisicao, YMensagemHttp* resposta) {
  YStream* volatile expandido = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    expandido = soapsrv::novo_stream();
    YStream_putExpandindo(expandido, p->wsdl);
    uint64_t tam = 0;
    const char* texto = YStream_strTam(expandido, &tam);
    YStream* corpo = resposta->body;
    uint64_t i = 0;
    while (i < tam) {
      const char* macro = static_cast<const char*>(::memmem(texto + i, tam - i, "$(", 2));
      uint64_t ate = macro != nullptr ? static_cast<uint64_t>(macro - texto) : tam;
      YStream_putBloco(corpo, texto + i, ate - i);
      if (macro == nullptr) break;
      const char* nome = macro + 2;
      const char* fecha = static_cast<const char*>(std::memchr(nome, ')', tam - (nome - texto)));
      if (fecha == nullptr) YSOAP_THROW("Faltou fechar a macro em WSDL.");
      size_t n = static_cast<size_t>(fecha - nome);
      const char* valor = nullptr;
      if (n <= k_max_macro) {
        char chave[k_max_macro + 1];
        std::memcpy(chave, nome, n);
        chave[n] = '\0';
        valor = chave[0] == '*' ? YDIC_recupera(requisicao->headers, chave + 1) : YDIC_recupera(s->macros, chave);
      }
      if (valor == nullptr) YSOAP_THROW("Macro desconhecida em WSDL.");
      YStream_puts(corpo, valor);
      i = static_cast<uint64_t>(fecha - texto) + 1;
    }
    YStream_puts(resposta->primeiraLinha, "200 OK");
    YDIC_guarda(resposta->headers, "Content-Type", "text/xml; charset=ISO-8859-1");
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(expandido);
  YContextoTry_finaliza(&t);
}

// ---- Dispatch ----

YPortType* port_type_de(YSoapServer* s, YWebService* servico, const char* nome) {
  YPortType* p = nullptr;
  if (servico != nullptr) p = YSoapServer_recuperaPortType(s, servico->ob.classe->nome);
  if (p == nullptr) p = YSoapServer_recuperaPortType(s, nome);
  if (p == nullptr) {
    YContextoTry_printf("nome: %s. ", nome);
    YSOAP_THROW("PortType desconhecido.");
  }
  return p;
}

struct Alvo {
  YPortType* portType;
  tratador_soap tratador;
};

[[noreturn]] void inativo() { YSOAP_THROW("Servi\xE7o n\xE3o consta da lista de servi\xE7os ativos."); }

// With the server's mutex held: one more call holds the object. Throws when
// there is no memory for it.
void toma_uso(YSoapServer* s, YWebService* o) {
  bool tomou = false;
  try {
    ++s->usos->porObjeto[o].chamadas;
    tomou = true;
  } catch (const std::bad_alloc&) {
  }
  if (!tomou) YOB_THROW(YExc_rtti, "Falha alocando mem\xF3ria.");
}

// A call ends its hold; the last call on an object taken out of the active
// set releases it.
void solta_uso(YSoapServer* s, YWebService* o) {
  bool soltar = false;
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  auto& usos = s->usos->porObjeto;
  auto it = usos.find(o);
  if (it != usos.end() && --it->second.chamadas == 0) {
    soltar = it->second.retirado;
    usos.erase(it);
  }
  YObMutex_libera(s->mutex);
  if (soltar) YOB_SOLTA(o);
}

// Takes the object out of the active set, under the mutex: only one caller
// can, so only one "destroi" ends it; false when it was not there. Its
// caller always holds it (the object its call found active, or the call's
// own temporary object), so the last hold releases it (solta_uso). With
// sempre (a call's own temporary object) it is marked for release even when
// it was no longer in the set.
bool retira(YSoapServer* s, YWebService* o, bool sempre = false) {
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  const bool estava = s->ativos != nullptr && YSet_remove(&s->ativos->set, o);
  if (estava || sempre) {
    auto it = s->usos->porObjeto.find(o);
    if (it != s->usos->porObjeto.end()) it->second.retirado = true;
  }
  YObMutex_libera(s->mutex);
  return estava;
}

// The port type and handler of a call on a service object; with a handler
// the object's deadline is pushed. Under the server's mutex, with the test
// that the object is active (verifica: the object named by the request's
// "eu"), which then holds the object for the call (solta_uso), so that
// neither the expiry thread nor another client's "destroi" releases it
// under the call.
Alvo alvo_no_servico(YSoapServer* s, YWebService* servico, const char* nome, const char* metodo, bool verifica) {
  Alvo a = {nullptr, nullptr};
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  YContextoTry t;
  YOB_TRY(t) {
    if (verifica && (s->ativos == nullptr || !YSet_tem(&s->ativos->set, servico))) inativo();
    a.portType = port_type_de(s, servico, nome);
    a.tratador = YPortType_obtemTratador(a.portType, metodo);
    if (verifica) toma_uso(s, servico);
    if (a.tratador != nullptr) YWebService_protelaDerrubada(servico);
  }
  YContextoTry_voltaContexto(&t);
  YObMutex_libera(s->mutex);
  YContextoTry_finaliza(&t);
  return a;
}

YPortType* port_type_para_construir(YSoapServer* s, const char* nome) {
  YPortType* p = YSoapServer_recuperaPortType(s, nome);
  if (p == nullptr) YSOAP_THROW("Tentou construir servi\xE7o para um PortType inexistente.");
  return p;
}

void constroi_servico(YSoapServer* s, const char* nome, YWebService** destino) {
  YPortType_constroiObjeto(port_type_para_construir(s, nome), destino);
  YWebService_setSoapServer(*destino, s);
}

// The object of a handler call without "eu": active for the call and held
// by it from the moment it joins the set, so that a client that names it
// meanwhile finds it in use.
void constroi_temporario(YSoapServer* s, const char* nome, YWebService** destino) {
  YPortType_constroiObjeto(port_type_para_construir(s, nome), destino);
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  YContextoTry t;
  volatile bool segura = false;
  YOB_TRY(t) {
    YWebService_setSoapServer(*destino, s);
    toma_uso(s, *destino);
    segura = true;
  }
  YContextoTry_voltaContexto(&t);
  // Not held (no memory for the hold): out of the set before the mutex goes,
  // so that no client finds it and the caller's release is its only one.
  if (!segura) YSoapServer_removeServico(s, *destino);
  YObMutex_libera(s->mutex);
  YContextoTry_finaliza(&t);
}

void despacha(YSoapServer* s, const char* nome, const char* metodo, const char* texto, YStream* saida,
              YWebService* servico, bool envolve, int nivel) {
  // Each "invoca" nests one call deeper.
  if (nivel > YSOAP_MAX_PROFUNDIDADE) YOB_THROW(soapsrv::limite_rtti, "Mensagem SOAP aninhada demais.");
  YSoapParser* volatile parser = nullptr;
  YStream* volatile entrada = nullptr;
  YNo* volatile raiz = nullptr;
  YNo* volatile resposta = nullptr;
  YWebService* volatile temporario = nullptr;
  YWebService* volatile segurado = nullptr;  // the object this call holds
  YStream* volatile interna = nullptr;
  char* volatile interno = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YSoapParser**>(&parser), YSoapParser_rtti);
    YOB_NOVO(const_cast<YNo**>(&resposta), YNo_rtti);
    YNo* elemento = nullptr;
    if (texto != nullptr) {
      const char* p = texto;
      if (std::strncmp(p, "<?xml ", 6) == 0) {
        const char* fim = std::strchr(p, '>');
        p = fim != nullptr ? fim + 1 : p + std::strlen(p);
      }
      entrada = soapsrv::novo_stream();
      YStream_vaiLer(entrada, p, std::strlen(p));
      YSoapParser_leNo(parser, const_cast<YNo**>(&raiz), entrada);
      YNo* corpo = YNo_procuraDescendente(raiz, "Body");
      if (corpo == nullptr) corpo = raiz;
      elemento = YNo_procuraDescendente(corpo, metodo);
      if (elemento == nullptr) elemento = corpo;
      YNo_corrigeMaps(elemento);
    }

    Alvo a;
    YWebService* objeto = servico;
    YNo* eu = YNo_procuraDescendente(elemento, "eu");
    if (objeto == nullptr && eu != nullptr && eu->valor != nullptr && *eu->valor != '\0') {
      objeto = static_cast<YWebService*>(YNo_getPtr(elemento, "eu"));
      a = alvo_no_servico(s, objeto, nome, metodo, true);
      segurado = objeto;
    } else if (objeto != nullptr) {
      a = alvo_no_servico(s, objeto, nome, metodo, false);
    } else {
      a.portType = port_type_de(s, nullptr, nome);
      a.tratador = YPortType_obtemTratador(a.portType, metodo);
    }

    if (a.tratador != nullptr) {
      if (objeto == nullptr) {
        constroi_temporario(s, nome, const_cast<YWebService**>(&temporario));
        segurado = temporario;
        objeto = temporario;
      }
      a.tratador(objeto, elemento, resposta);
    } else if (std::strcmp(metodo, "constroi") == 0) {
      YWebService* novo = nullptr;
      constroi_servico(s, nome, &novo);
      YNo_setPtr(resposta, "return", novo);
    } else if (std::strcmp(metodo, "destroi") == 0) {
      // Another client's "destroi", or the expiry, may have taken it out
      // since this call found it: it is then no longer active.
      if (objeto != nullptr && !retira(s, objeto)) inativo();
    } else if (std::strcmp(metodo, "invoca") == 0) {
      const char* qual = YNo_getString(elemento, "metodo");
      YNo* param = YNo_procuraDescendente(elemento, "param");
      if (param != nullptr)
        interno = soapsrv::formata("<param>%s</param>", param->valor != nullptr ? param->valor : "");
      interna = soapsrv::novo_stream();
      despacha(s, nome, qual != nullptr ? qual : "", interno, interna, objeto, false, nivel + 1);
      YNo_setString(resposta, "return", texto_de(interna));
    } else {
      YContextoTry_printf("nome: %s. ", metodo);
      YSOAP_THROW("M\xE9todo desconhecido.");
    }

    if (envolve) {
      YStream_printf(saida, "<ns1:%sResponse xmlns:ns1=\"urn:", metodo);
      YStream_putHtmlString(saida, nome);
      YStream_puts(saida, "\">");
      YNo_setPrefixo(resposta, "ns1");
      YNo_gravaEm(resposta, saida);
      YStream_printf(saida, "</ns1:%sResponse>", metodo);
    } else {
      YStream_printf(saida, "<%sResponse>", metodo);
      YNo_gravaEm(resposta, saida);
      YStream_printf(saida, "</%sResponse>", metodo);
    }
  }
  YContextoTry_voltaContexto(&t);
  if (temporario != nullptr && segurado == temporario)
    retira(s, temporario, true);  // released below with the hold, unless a client holds it still
  else
    YOB_SOLTA(temporario);
  if (segurado != nullptr) solta_uso(s, segurado);
  YOB_SOLTA(raiz);
  YOB_SOLTA(resposta);
  YOB_SOLTA(parser);
  YOB_SOLTA(entrada);
  YOB_SOLTA(interna);
  YOB_LIBERA(interno);
  YContextoTry_finaliza(&t);
}

// The Fault of the exception being handled; its description carries
// request text (method names, the tags sought), so markup is escaped.
void escreve_fault(YStream* corpo) {
  YStream_puts(corpo, "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>");
  YStream* descricao = soapsrv::novo_stream();
  YExc_descreveEmStream(descricao);
  uint64_t tam = 0;
  char* texto = YStream_strTam(descricao, &tam);
  for (uint64_t i = 0; i < tam; ++i)
    if (texto[i] != '\0') texto[i] = static_cast<char>(tabSemAcentos[static_cast<unsigned char>(texto[i])]);
  soapsrv::poe_escapando_marcacao(corpo, texto);
  YOB_SOLTA(descricao);
  YStream_puts(corpo, "</faultstring><faultactor/></SOAP-ENV:Fault>");
}

void chamada_soap(YSoapServer* s, const char* alvo, const char* acao, YMensagemHttp* requisicao,
                  YMensagemHttp* resposta) {
  YDIC_guarda(resposta->headers, "Content-Type", "text/xml; charset=ISO-8859-1");
  const char* barra = std::strrchr(alvo, '/');
  const char* nome = barra != nullptr ? barra + 1 : alvo;
  const char* cerquilha = std::strchr(acao, '#');
  size_t n = cerquilha != nullptr ? std::strcspn(cerquilha + 1, "\"") : 0;
  // A name past the limit would run whatever method its first part names.
  if (cerquilha == nullptr || n > k_max_metodo)
    YSOAP_THROW("Entrada do Header de requisi\xE7\xE3o SOAPAction mal formada.");
  char metodo[k_max_metodo + 1];
  std::memcpy(metodo, cerquilha + 1, n);
  metodo[n] = '\0';

  YStream* corpo = resposta->body;
  YStream_puts(corpo, k_cabeca_envelope);
  YStream_puts(resposta->primeiraLinha, "200 OK");
  const char* texto = YStream_tam(requisicao->body) > 0 ? texto_de(requisicao->body) : nullptr;
  // The answer is made aside, so that a Fault does not follow half of it.
  YStream* volatile resultado = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    resultado = soapsrv::novo_stream();
    despacha(s, nome, metodo, texto, resultado, nullptr, true, 1);
    YStream_append(corpo, resultado);
  } else if (YContextoTry_catch(&t, soapsrv::limite_rtti)) {
    YContextoTry_rethrow();
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    escreve_fault(corpo);
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(resultado);
  YContextoTry_finaliza(&t);
  YStream_puts(corpo, "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

void trata_http(void* usuario, const char* alvo, YMensagemHttp* requisicao, YMensagemHttp* resposta) {
  auto* s = static_cast<YSoapServer*>(usuario);
  const char* destino = alvo != nullptr ? alvo : "";
  const char* acao = YDIC_recupera(requisicao->headers, "SOAPAction");
  if (acao != nullptr) {
    chamada_soap(s, destino, acao, requisicao, resposta);
    return;
  }
  const char* wsdl = std::strstr(destino, "/wsdl/");
  YPortType* p = wsdl != nullptr ? YSoapServer_recuperaPortType(s, wsdl + 6) : nullptr;
  if (p != nullptr) {
    responde_wsdl(s, p, requisicao, resposta);
    return;
  }
  if (s->salvo.tratador != nullptr) s->salvo.tratador(s->salvo.usuario, alvo, requisicao, resposta);
}

// ---- Start, stop and expiry ----

void start_soap(YObThread* eu) {
  auto* s = reinterpret_cast<YSoapServer*>(eu);
  // Started once: a second start would save the SOAP handler as the one
  // to put back.
  if (__atomic_load_n(&eu->estado, __ATOMIC_ACQUIRE) != YOBTHREAD_PARADO) return;
  if (s->web == nullptr) YOB_NOVO(&s->web, YWebServer_rtti);
  YWebServer_setPorta(s->web, s->porta);
  if (s->diretorioBase != nullptr) YWebServer_setDiretorioBase(s->web, s->diretorioBase);
  s->salvo = YWebServer_setTratador(s->web, s, trata_http);
  YObThread_start(&s->web->thread);
  YObThread_startImpl(eu);
}

void stop_soap(YObThread* eu) {
  auto* s = reinterpret_cast<YSoapServer*>(eu);
  if (!YObThread_isAlive(eu)) return;
  YWebServer_setTratador(s->web, s->salvo.usuario, s->salvo.tratador);
  YObThread_stop(&s->web->thread);
  YObThread_stopImpl(eu);
}

void expira(YSoapServer* s) {
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  YContextoTry t;
  YOB_TRY(t) {
    YSet* ativos = s->ativos != nullptr ? &s->ativos->set : nullptr;
    const time_t agora = ::time(nullptr);
    uint64_t i = 0;
    while (ativos != nullptr && i < ativos->tam) {
      auto* servico = static_cast<YWebService*>(ativos->itens[i]);
      time_t limite = prazo_de(servico);
      if (limite != 0 && limite < agora) {
        YSet_remove(ativos, servico);
        auto uso = s->usos->porObjeto.find(servico);
        if (uso != s->usos->porObjeto.end())
          uso->second.retirado = true;  // the last call on it releases it
        else
          YOB_SOLTA(servico);
      } else {
        ++i;
      }
    }
  }
  YContextoTry_voltaContexto(&t);
  YObMutex_libera(s->mutex);
  YContextoTry_finaliza(&t);
}

void run_expiracao(YObThread* eu) {
  auto* s = reinterpret_cast<YSoapServer*>(eu);
  while (YObThread_isAlive(eu)) {
    // One second in steps, so that a stop is not kept waiting for it.
    for (int passo = 0; passo < 10 && YObThread_isAlive(eu); ++passo) ::usleep(100000);
    if (YObThread_isAlive(eu)) expira(s);
  }
}

}  // namespace

extern "C" {

const definicaoRtti* YWebService_rtti(void) { return &g_YWebService; }
const definicaoRtti* YPortType_rtti(void) { return &g_YPortType; }
const definicaoRtti* YSoapServer_rtti(void) { return &g_YSoapServer.rtti; }

// ---- Service objects ----

void YWebService_protelaDerrubada(YWebService* s) {
  if (s != nullptr) poe_prazo(s, ::time(nullptr) + YSOAPSERVER_PRAZO);
}

void YWebService_setMomentoLimite(YWebService* s, time_t limite) {
  if (s != nullptr) poe_prazo(s, limite);
}

time_t YWebService_getMomentoLimite(YWebService* s) { return s != nullptr ? prazo_de(s) : 0; }

void YWebService_setSoapServer(YWebService* s, YSoapServer* servidor) {
  if (s == nullptr) return;
  if (s->servidor != nullptr) YSoapServer_removeServico(s->servidor, s);
  s->servidor = servidor;
  if (servidor != nullptr) YSoapServer_registraServico(servidor, s);
}

YSoapServer* YWebService_getSoapServer(YWebService* s) { return s != nullptr ? s->servidor : nullptr; }

void YWebService_setGrupoDeRecursos(YWebService* s, YGrupoDeRecursos* grupo) {
  if (s != nullptr) s->grupo = grupo;
}

YGrupoDeRecursos* YWebService_getGrupoDeRecursos(YWebService* s) {
  if (s == nullptr) return nullptr;
  if (s->grupo != nullptr) return s->grupo;
  return s->servidor != nullptr ? s->servidor->grupo : nullptr;
}

void YWebService_retemRecurso(YWebService* s, int recurso, YRetentor* retentor, const char* arquivo, int linha) {
  YRetentor_requisita0(retentor, YWebService_getGrupoDeRecursos(s), recurso, arquivo, linha);
}

// ---- Port types ----

const void* YPortType_getWsdl(YPortType* p) { return p != nullptr ? p->wsdl : nullptr; }

void YPortType_setWsdl(YPortType* p, const void* wsdl) {
  if (p != nullptr) p->wsdl = wsdl;
}

void YPortType_registraTratador(YPortType* p, const char* metodo, tratador_soap tratador) {
  if (p != nullptr && metodo != nullptr) YMapa_guarda(p->tratadores, metodo, reinterpret_cast<void*>(tratador));
}

tratador_soap YPortType_obtemTratador(YPortType* p, const char* metodo) {
  if (p == nullptr || metodo == nullptr) return nullptr;
  return reinterpret_cast<tratador_soap>(YMapa_recupera(p->tratadores, metodo));
}

void YPortType_setRttiDoServico(YPortType* p, YRtti servico) {
  if (p != nullptr) p->servico = servico;
}

void YPortType_setGrupoDeRecursos(YPortType* p, YGrupoDeRecursos* grupo) {
  if (p != nullptr) p->grupo = grupo;
}

void YPortType_constroiObjeto(YPortType* p, void* objeto) {
  if (p == nullptr || objeto == nullptr) return;
  YalocaObjeto_debug(objeto, p->servico, __FILE_NAME__, __LINE__);
  YWebService_setGrupoDeRecursos(*static_cast<YWebService**>(objeto), p->grupo);
}

// ---- Server ----

void YSoapServer_setPorta(YSoapServer* s, int porta) {
  if (s == nullptr) return;
  s->porta = porta;
  char texto[16];
  std::snprintf(texto, sizeof texto, "%d", porta);
  YSoapServer_registraMacro(s, "PORTA", texto);
}

void YSoapServer_setDiretorioBase(YSoapServer* s, const char* diretorio) {
  if (s == nullptr) return;
  soapsrv::troca_texto(&s->diretorioBase, diretorio);
  if (s->web != nullptr) YWebServer_setDiretorioBase(s->web, diretorio);
}

YPortType* YSoapServer_registraPortType(YSoapServer* s, const definicaoPortType* definicao) {
  if (s == nullptr || definicao == nullptr || definicao->nome == nullptr) return nullptr;
  YPortType* volatile novo = nullptr;
  YPortType* volatile registrado = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YPortType**>(&novo), YPortType_rtti);
    YPortType* p = novo;
    YPortType_setWsdl(p, definicao->wsdl);
    YPortType_setRttiDoServico(p, definicao->servico);
    YPortType_setGrupoDeRecursos(p, definicao->grupo);
    for (const definicaoMetodoSoap* m = definicao->metodos; m != nullptr && m->nome != nullptr; ++m)
      YPortType_registraTratador(p, m->nome, m->tratador);
    YMapa* mapa = &s->portTypes->mapa;
    auto* velho = static_cast<YPortType*>(YMapa_recupera(mapa, definicao->nome));
    YMapa_guarda(mapa, definicao->nome, p);
    registrado = p;
    novo = nullptr;
    YOB_SOLTA(velho);
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(novo);
  YContextoTry_finaliza(&t);
  return registrado;
}

YPortType* YSoapServer_recuperaPortType(YSoapServer* s, const char* nome) {
  if (s == nullptr || nome == nullptr) return nullptr;
  return static_cast<YPortType*>(YMapa_recupera(&s->portTypes->mapa, nome));
}

void YSoapServer_registraMacro(YSoapServer* s, const char* nome, const char* valor) {
  if (s != nullptr && nome != nullptr) YDIC_guarda(s->macros, nome, valor);
}

int YSoapServer_registraServico(YSoapServer* s, YWebService* servico) {
  if (s == nullptr || servico == nullptr) return 0;
  volatile int estava = 0;
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  YContextoTry t;
  YOB_TRY(t) {
    if (s->ativos != nullptr) {
      estava = YSet_tem(&s->ativos->set, servico);
      YSet_poe(&s->ativos->set, servico);
    }
    YWebService_protelaDerrubada(servico);
  }
  YContextoTry_voltaContexto(&t);
  YObMutex_libera(s->mutex);
  YContextoTry_finaliza(&t);
  return estava;
}

int YSoapServer_removeServico(YSoapServer* s, YWebService* servico) {
  if (s == nullptr || servico == nullptr) return 0;
  YObMutex_requisita0(s->mutex, __FILE_NAME__, __LINE__);
  int estava = s->ativos != nullptr ? YSet_remove(&s->ativos->set, servico) : 0;
  YObMutex_libera(s->mutex);
  return estava;
}

void YSoapServer_setGrupoDeRecursos(YSoapServer* s, YGrupoDeRecursos* grupo) {
  if (s != nullptr) s->grupo = grupo;
}

YGrupoDeRecursos* YSoapServer_getGrupoDeRecursos(YSoapServer* s) { return s != nullptr ? s->grupo : nullptr; }

void YSoapServer_setContexto(YSoapServer* s, void* contexto) {
  if (s != nullptr) s->contexto = contexto;
}

void* YSoapServer_getContexto(YSoapServer* s) { return s != nullptr ? s->contexto : nullptr; }

}  // extern "C"

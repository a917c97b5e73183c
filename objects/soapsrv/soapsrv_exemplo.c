/* A POS publishing a SOAP port type, as the tests drive it from another
   process: the port type "Contador" with its packed WSDL, two handlers and a
   service class derived from YWebService. Usage: soapsrv_exemplo PORT.
   Prints "pronto" once started and stops when its standard input ends. */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "soapsrv.h"

/* The service objects: one counter per client that asks "constroi". */
typedef struct {
  YWebService base;
  long total;
} Contador;

static definicaoRtti contador_rtti = {YWebService_rtti, "Contador", sizeof(Contador), NULL, NULL};
static const definicaoRtti* Contador_rtti(void) { return &contador_rtti; }

static int soma(void* eu, YNo* requisicao, YNo* resposta) {
  Contador* c = eu;
  c->total += YNo_getInt(requisicao, "valor");
  YNo_setLong(resposta, "return", c->total);
  return 0;
}

static int total(void* eu, YNo* requisicao, YNo* resposta) {
  (void)requisicao;
  YNo_setLong(resposta, "return", ((Contador*)eu)->total);
  return 0;
}

static const definicaoMetodoSoap metodos[] = {{"soma", soma}, {"total", total}, {NULL, NULL}};

/* The WSDL as written; the POS ships it packed. */
static const char wsdl[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<definitions name=\"Contador\" targetNamespace=\"urn:Contador\" xmlns:tns=\"urn:Contador\""
    " xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns=\"http://schemas.xmlsoap.org/wsdl/\">\n"
    "<message name=\"somaRequest\"><part name=\"eu\" type=\"xsd:string\"/>"
    "<part name=\"valor\" type=\"xsd:int\"/></message>\n"
    "<message name=\"somaResponse\"><part name=\"return\" type=\"xsd:long\"/></message>\n"
    "<message name=\"totalRequest\"><part name=\"eu\" type=\"xsd:string\"/></message>\n"
    "<message name=\"totalResponse\"><part name=\"return\" type=\"xsd:long\"/></message>\n"
    "<service name=\"Contador\"><port name=\"ContadorPort\" binding=\"tns:ContadorBinding\">"
    "<soap:address location=\"http://$(*Host)/soap/Contador\"/></port></service>\n"
    "<!-- porta $(PORTA) -->\n"
    "</definitions>\n";

int main(int argc, char** argv) {
  YSoapServer* volatile servidor = NULL;
  YStream* volatile pacote = NULL;
  volatile int resultado = 0;
  int porta = argc > 1 ? atoi(argv[1]) : 8080;
  YiniciaExcecoes();
  YContextoTry t;
  t.estado = 0;
  YContextoTry_inicia(&t);
  if (setjmp(t.contexto) == 0) {
    size_t n = strlen(wsdl);
    YalocaObjeto((void*)&pacote, YStream_rtti);
    YStream_put(pacote, (int)(n & 0xFF));
    YStream_put(pacote, (int)(n >> 8));
    YStream_putComprimindo(pacote, wsdl, n);
    definicaoPortType contador = {"Contador", metodos, Contador_rtti, YStream_strTam(pacote, NULL), NULL};

    YalocaObjeto((void*)&servidor, YSoapServer_rtti);
    YSoapServer_setPorta(servidor, porta);
    YSoapServer_registraPortType(servidor, &contador);
    YObThread_start(&servidor->thread);
    printf("pronto\n");
    fflush(stdout);
    char linha[64];
    while (fgets(linha, sizeof linha, stdin) != NULL) {
    }
    YObThread_stop(&servidor->thread);
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    fprintf(stderr, "soapsrv_exemplo: %s\n", controleGeral.mensagem);
    resultado = 1;
  }
  YContextoTry_voltaContexto(&t);
  YliberaObjeto(servidor);
  YliberaObjeto(pacote);
  YContextoTry_finaliza(&t);
  YfinalizaExcecoes();
  return resultado;
}

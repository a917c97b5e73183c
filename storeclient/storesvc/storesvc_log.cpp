// The log word and log front end of the store-server client: its lines go to the URL client's channel "LGYURL".
#include <climits>
#include <cstdarg>

#include "httpcli.h"
#include "storesvc.h"

extern "C" {

int PDVYMWS_log_opcoes = 0;

void PDVYMWS_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YURL_log_p_lista_print(formato, args);
  va_end(args);
}

void PDVYMWS_log_dump(const char* titulo, const void* dados, unsigned tamanho) {
  YURL_log_txt_dump(titulo, dados, tamanho > INT_MAX ? INT_MAX : static_cast<int>(tamanho));
}

void PDVYMWS_log_zipa(YZIP_holder*) {}

}  // extern "C"

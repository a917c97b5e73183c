// Installs a window table of the field entry into the forms library's
// variables, which the process provides.
#include "wintable.h"

extern "C" {
extern struct FORMS_janela* _JAN;
extern int _maxjan;

void YYjump(struct FORMS_janela* tabela, int quantidade) {
  _JAN = tabela;
  _maxjan = quantidade;
}
}

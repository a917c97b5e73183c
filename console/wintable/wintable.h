/* libyvwintable: installs a window table of the field entry. It writes the
   table pointer _JAN and count _maxjan of libyvforms, bound from the
   process. */
#ifndef YV_WINTABLE_H
#define YV_WINTABLE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

struct FORMS_janela;

/* _JAN = tabela, _maxjan = quantidade. The table is the caller's and is not
   copied; it must live as long as it is installed. */
void YYjump(struct FORMS_janela* tabela, int quantidade);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif

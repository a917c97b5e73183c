// The keyboard-wedge parser: keys the POS hands over become barcodes of the wedge and direct-keyboard channels.
#include <algorithm>
#include <iterator>

#include "barscan_interno.hpp"
#include "yv_boundary.hpp"

namespace {

using barscan::Leitor;

int g_ignoradas[8] = {8, 27, 32, 0, 0, 0, 0, 0};

bool ignorada(int tecla) {
  return tecla != 0 && std::find(std::begin(g_ignoradas), std::end(g_ignoradas), tecla) != std::end(g_ignoradas);
}

void anel_poe(Leitor& l, char c) {
  l.anel[l.anel_escrita] = c;
  l.anel_escrita = (l.anel_escrita + 1) % 64;
  ++l.anel_n;
}

void inicia(Leitor& l, char c) {
  l.anel_n = 0;
  anel_poe(l, c);
  l.limpa();
  l.anel_estado = 1;
}

// The text from the start index to its NUL (the NUL just written ends it even
// when a long code overwrote its own beginning).
template <typename F>
void percorre(Leitor& l, F&& cada) {
  for (int i = l.anel_inicio, n = 0; n < 64; i = (i + 1) % 64, ++n) {
    if (l.anel[i] == '\0') break;
    cada(l.anel[i], n);
  }
}

void rejeita(Leitor& l) {
  l.anel_inicio = l.anel_escrita;
  l.estado_codigo = barscan::kErroLeitura;
}

// Stores the NUL and ends collecting; false when a code still waits, and the
// text is then dropped, or when it was too long (a read error).
bool termina(Leitor& l) {
  anel_poe(l, '\0');
  l.anel_estado = 0;
  if (l.estado_codigo != barscan::kSemCodigo) {
    l.anel_inicio = l.anel_escrita;
    return false;
  }
  // A text past the ring's 63 characters overwrote its own beginning: what
  // is left is the end of a code, another code.
  if (l.anel_n > 64) {
    rejeita(l);
    return false;
  }
  return true;
}

void aceita(Leitor& l, bool erro) {
  l.codigo[l.tamanho] = '\0';
  l.estado_codigo = erro ? barscan::kErroLeitura : barscan::kPronto;
  l.anel_inicio = l.anel_escrita;
}

// Finishes the text at the suffix: true when it is to be copied, false when
// a code still waits or the text should have begun with the prefix and does
// not (a read error).
bool termina_com_prefixo(Leitor& l, bool exige_prefixo) {
  if (!termina(l)) return false;
  if (exige_prefixo && l.anel[l.anel_inicio] != static_cast<char>(l.config.fim1)) {
    rejeita(l);
    return false;
  }
  return true;
}

int tipo13(Leitor& l, int tecla) {
  const char prefixo = static_cast<char>(l.config.fim1);
  if (l.anel_estado == 0) {
    if (tecla == l.config.fim1 || tecla == 'N' || tecla == 'c' || tecla == 'n')
      inicia(l, static_cast<char>(tecla));
    else if (tecla == 'L' || tecla == 'l')
      inicia(l, prefixo);
    else
      return 0;
    return 1;
  }
  if (tecla == l.config.fim2) {
    if (!termina_com_prefixo(l, true)) return 1;
    bool erro = false;
    percorre(l, [&](char c, int n) {
      if (n == 0) return;
      if (c == '!' || c == '?')
        erro = true;
      else
        l.guarda(c);
    });
    aceita(l, erro);
    return 1;
  }
  if (tecla != ',') anel_poe(l, static_cast<char>(tecla));
  return 1;
}

// Copies the text after its first `pula` characters into the code.
void copia(Leitor& l, int pula) {
  percorre(l, [&](char c, int n) {
    if (n >= pula) l.guarda(c);
  });
}

int tipo16(Leitor& l, int tecla) {
  const char prefixo = static_cast<char>(l.config.fim1);
  if (l.anel_estado == 0) {
    if (tecla != l.config.fim1) return 0;
    inicia(l, prefixo);
    return 1;
  }
  if (tecla == l.config.fim2) {
    if (!termina_com_prefixo(l, true)) return 1;
    copia(l, 1);
    aceita(l, false);
    return 1;
  }
  anel_poe(l, static_cast<char>(tecla));
  return 1;
}

int tipo15(Leitor& l, int tecla) {
  if (ignorada(tecla)) {
    if (l.anel_estado != 0) l.anel_inicio = l.anel_escrita;
    l.anel_estado = 0;
    l.limpa();
    return 0;
  }
  if (l.anel_estado == 0) {
    inicia(l, static_cast<char>(tecla));
    l.com_prefixo = tecla == l.config.fim1;
    return 1;
  }
  if (tecla == l.config.fim2) {
    if (!termina_com_prefixo(l, l.com_prefixo)) return 1;
    copia(l, l.com_prefixo ? 1 : 0);
    aceita(l, false);
    return 1;
  }
  anel_poe(l, static_cast<char>(tecla));
  return 1;
}

}  // namespace

extern "C" {

int BARSCAN_consumiu_tecla(int tecla) {
  return yv::guard(0, [&] {
    for (Leitor& l : barscan::g_leitores) {
      if (!l.instalado || !l.habilitado) continue;
      switch (l.tipo) {
        case BARSCAN_CANAL_TECLADO:
          return tipo13(l, tecla);
        case BARSCAN_CANAL_TECLADO_2:
          return tipo16(l, tecla);
        case BARSCAN_CANAL_TECLADO_DIRETO:
          return tipo15(l, tecla);
        default:
          break;
      }
    }
    return 0;
  });
}

void BARSCAN_salva_tecla_ignorada(int tecla) {
  if (tecla < 0) {
    std::fill(std::begin(g_ignoradas), std::end(g_ignoradas), 0);
    return;
  }
  if (ignorada(tecla) || tecla == 0) return;
  for (int& t : g_ignoradas) {
    if (t == 0) {
      t = tecla;
      return;
    }
  }
}

}  // extern "C"

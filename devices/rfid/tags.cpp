// The tag list in memory and the registered-tag table "TAG001014.RFI", with the exports through which the POS takes, confirms, rejects and removes tags.
#include <cstddef>
#include <cstring>
#include <new>

#include "rectable.h"
#include "rfid_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_text.hpp"

namespace {

// Shares the list with real EPCs but cannot decode: 'R' counts as 0 and 'F' as 15, giving header
// 0x0F instead of 0x30.
constexpr char kForaDeAlcance[] = "RFID_fora";
constexpr int kTabela = 1;
// EPCs are compared and copied up to this width; the 25-byte fields hold it plus the NUL.
constexpr int kLargEpc = 24;

// An entry starts as new, becomes handed over in YELRFID_transfere and registered in
// YELRFID_tag_foi_registrado. It stays listed in the later states, so na_lista still finds it.
enum Estado : uint32_t { kNovo = 1, kEntregue = 2, kRegistrado = 3 };

struct No {
  char epc[28];
  uint32_t estado;
  No* proximo;
};

using rfid::Registro;

constexpr char kLivre = 'L', kOcupado = 'O';

// The head lives for the process; its text is the last-line slot.
No* g_cabeca = nullptr;
// Creates the head on first use. When that allocation fails the callers behave as if the list were
// empty.
bool cabeca() {
  if (g_cabeca == nullptr) g_cabeca = new (std::nothrow) No{};
  return g_cabeca != nullptr;
}

// The comparison stops at a NUL, so "30" does not match "3035E1A4880C0E40000003E8"; characters
// past the 24th are ignored.
bool mesmo(const char* a, const char* b) { return std::strncmp(a, b, kLargEpc) == 0; }

void copia_epc(char* destino, std::size_t tam, const char* epc) {
  yv::copy_text(destino, tam, std::string_view(epc, yv::bounded_len(epc, kLargEpc)));
}

// Walks by predecessor, so unlinking the first entry needs no special case and the head's own text
// is not compared. Without a match nothing changes.
void remove_primeiro(const char* epc) {
  if (!cabeca()) return;
  for (No* a = g_cabeca; a->proximo != nullptr; a = a->proximo) {
    No* n = a->proximo;
    if (mesmo(n->epc, epc)) {
      a->proximo = n->proximo;
      delete n;
      return;
    }
  }
}

// The head stays, and with it the last line received.
void descarta_lista() {
  if (g_cabeca == nullptr) return;
  while (No* n = g_cabeca->proximo) {
    g_cabeca->proximo = n->proximo;
    delete n;
  }
}

// Frees the list when the library is unloaded.
struct Liberacao {
  ~Liberacao() {
    // The entries are reached through the head, so they must go before it.
    descarta_lista();
    delete g_cabeca;
    g_cabeca = nullptr;
  }
} g_liberacao;

// The table.
struct Tabela {
  RECTABLE_contexto ctx{};
  // Set once the context is filled in; the destructor closes the context only then.
  bool pronta = false;
  // While true, purga returns at once; marca_purga clears it to have the table scanned again.
  bool purga_feita = false;
  int primeiro_livre = 0;
  ~Tabela() {
    if (pronta) RECTABLE_c_encerra(&ctx);
  }
  RECTABLE_contexto* contexto() {
    if (!pronta) {
      ctx.flags = RECTABLE_FLAG_TAM_NO_NOME | RECTABLE_FLAG_TAG_3;
      ctx.diretorio = nullptr;
      std::memcpy(ctx.prefixo, "TAG", 4);
      std::memcpy(ctx.sufixo, ".RFI", 5);
      pronta = true;
    }
    return &ctx;
  }
  // A read past the end and a read that fails both answer false, so the scans below stop at the
  // first record they cannot read.
  bool le(int i, Registro& r) { return RECTABLE_c_le(contexto(), kTabela, i, &r, sizeof r) == 0; }
  bool grava(int i, const Registro& r) { return RECTABLE_c_grava(contexto(), kTabela, i, &r, sizeof r) == 0; }
  static Registro livre() {
    Registro r{};
    r.estado = kLivre;
    return r;
  }

  // Frees occupied records whose age has reached g_idade_purga: at 86400 s, one registered at 1000
  // goes from 87400 on. The 21st record freed ends the call with purga_feita still false, so the
  // next table operation starts again from record 0. With 45 expired records, three operations
  // free 21, 21 and 3.
  void purga() {
    if (purga_feita) return;
    const int64_t agora = rfid::agora();
    int livre_visto = -1, liberados = 0, i = 0;
    Registro r;
    for (; le(i, r); ++i) {
      if (r.estado == kLivre) {
        if (livre_visto < 0) livre_visto = i;
      } else if (r.estado == kOcupado && agora - r.momento >= rfid::g_idade_purga) {
        if (!grava(i, livre())) break;
        rfid::log_geral("Registro Removido(Livre)");
        // A long backlog is freed over several table operations.
        if (++liberados > 20) return;
      }
    }
    primeiro_livre = livre_visto >= 0 ? livre_visto : i;
    purga_feita = true;
  }

  // The first record satisfying `quer`, or -1 at the end of the table.
  template <typename F>
  int procura(F&& quer, Registro& r) {
    // On a match, r is left holding the record found.
    for (int i = 0; le(i, r); ++i)
      if (quer(r)) return i;
    return -1;
  }

  void registra(const char* epc) {
    // Purging first lets the search below reuse a record that has just been freed.
    purga();
    Registro novo{};
    copia_epc(novo.epc, sizeof novo.epc, epc);
    novo.estado = kOcupado;
    novo.momento = rfid::agora();
    Registro r;
    int i = procura([](const Registro& x) { return x.estado == kLivre; }, r);
    if (i < 0) {
      // No record is free, so the index runs to the first one that cannot be read and the table
      // grows there: with records 0 to 2 occupied, the new one becomes 3.
      i = 0;
      while (le(i, r)) ++i;
    }
    grava(i, novo);
  }

  // A tag whose record the purge has just freed already counts as unregistered in this call.
  bool registrado(const char* epc) {
    purga();
    Registro r;
    return procura([&](const Registro& x) { return x.estado == kOcupado && mesmo(x.epc, epc); }, r) >= 0;
  }

  void libera(const char* epc) {
    purga();
    Registro r;
    // Free records have an empty epc, so a non-empty text cannot match one of them and the state
    // need not be tested.
    const int i = procura([&](const Registro& x) { return mesmo(x.epc, epc); }, r);
    if (i >= 0) grava(i, livre());
  }
};
Tabela g_tabela;

No* primeiro_novo() {
  if (!cabeca()) return nullptr;
  for (No* n = g_cabeca->proximo; n != nullptr; n = n->proximo)
    if (n->estado == kNovo) return n;
  return nullptr;
}

// Takes the last line into `ultimo` and decodes it.
bool toma_ultima(YELRFID_tag& ultimo) {
  // An empty slot leaves ultimo untouched. Otherwise the slot is emptied even if decoding fails,
  // so a line is taken once and ultimo still carries its EPC when the answer is false.
  if (!cabeca() || g_cabeca->epc[0] == '\0') return false;
  copia_epc(ultimo.epc, sizeof ultimo.epc, g_cabeca->epc);
  std::memset(g_cabeca->epc, 0, sizeof g_cabeca->epc);
  return rfid::decodifica(ultimo);
}

// A caller's buffer of `tam` bytes; nothing is written without room.
void copia_saida(char* destino, int tam, const char* texto) {
  if (destino != nullptr && tam > 0) yv::copy_text(destino, static_cast<std::size_t>(tam), texto);
}

}  // namespace

namespace rfid {

// An entry counts in whatever state it is, including handed over and registered.
bool na_lista(const char* epc) {
  if (!cabeca()) return false;
  for (No* n = g_cabeca->proximo; n != nullptr; n = n->proximo)
    if (mesmo(n->epc, epc)) return true;
  return false;
}

// Does not look for duplicates; that is what na_lista is for. If memory runs out the tag is
// dropped and the list stays as it was.
void adiciona(const char* epc) {
  if (!cabeca()) return;
  No* n = new (std::nothrow) No{};
  if (n == nullptr) return;
  copia_epc(n->epc, sizeof n->epc, epc);
  n->estado = kNovo;
  // Insertion is at the front: if A and then B are added, primeiro_novo meets B first.
  n->proximo = g_cabeca->proximo;
  g_cabeca->proximo = n;
}

void guarda_ultima(const char* epc) {
  if (cabeca()) copia_epc(g_cabeca->epc, sizeof g_cabeca->epc, epc);
}

// The state is tested first, so the table file is scanned only for new entries. A tag sold earlier
// and still recorded there does not count as pending.
bool novo_pendente() {
  if (!cabeca()) return false;
  for (No* n = g_cabeca->proximo; n != nullptr; n = n->proximo)
    if (n->estado == kNovo && !g_tabela.registrado(n->epc)) return true;
  return false;
}

bool registrado(const char* epc) { return g_tabela.registrado(epc); }

void marca_purga() { g_tabela.purga_feita = false; }

}  // namespace rfid

extern "C" {

const char* YELRFID_SemConexaoComRFID(void) { return kForaDeAlcance; }

int YELRFID_transfere(YELRFID_tag* proximo, YELRFID_tag* ultimo) {
  return yv::guard(0, [&] {
    rfid::log_traco("YELRFID_transfere");
    int r = 0;
    // The last line is taken before the list is looked at; its result is the answer only when no
    // new entry fills proximo.
    if (ultimo != nullptr) r = toma_ultima(*ultimo) ? 1 : 0;
    if (proximo != nullptr) {
      if (No* n = primeiro_novo()) {
        copia_epc(proximo->epc, sizeof proximo->epc, n->epc);
        // Marked before decoding, so an EPC that does not decode is handed over once with answer 0
        // and not offered again.
        n->estado = kEntregue;
        // The marker must be caught before decodifica, which would reject it; the product and
        // serial fields are left as they were.
        if (std::strcmp(n->epc, kForaDeAlcance) == 0) return 1;
        return rfid::decodifica(*proximo) ? 1 : 0;
      }
    }
    return r;
  });
}

int YELRFID_le(int tipo, char* merc, int tam_merc, char* ns, int tam_ns) {
  return yv::guard(0, [&] {
    rfid::log_traco("YELRFID_le");
    // Both outputs are cleared before the type check and the slot test, so a 0 answer leaves empty
    // texts and not old ones.
    if (merc != nullptr && tam_merc > 0) std::memset(merc, 0, static_cast<std::size_t>(tam_merc));
    if (ns != nullptr && tam_ns > 0) std::memset(ns, 0, static_cast<std::size_t>(tam_ns));
    if (tipo != YELRFID_TIPO_LEITOR) return 0;
    // Stays in effect when the slot is empty, so a later call can find a line received in the
    // meantime.
    YELRFID_habilita_evento(tipo);
    YELRFID_tag tag{};
    if (!toma_ultima(tag)) return 0;
    // Reached only after a successful decode; the entries collected so far, this tag's own
    // included, are then no longer offered by YELRFID_transfere.
    descarta_lista();
    rfid::decodifica(tag);
    copia_saida(merc, tam_merc, tag.merc);
    copia_saida(ns, tam_ns, tag.ns);
    return 1;
  });
}

void YELRFID_descarta(void) {
  rfid::log_traco("YELRFID_descarta");
  descarta_lista();
}

void YELRFID_tag_foi_registrado(const char* epc) {
  yv::guard_void([&] {
    if (epc == nullptr) return;
    rfid::log_traco("YELRFID_tag_foi_registrado[%s]", epc);
    if (cabeca()) {
      for (No* n = g_cabeca->proximo; n != nullptr; n = n->proximo) {
        // A new entry with this EPC is passed over: only one already handed over can become
        // registered.
        if (n->estado == kEntregue && mesmo(n->epc, epc)) {
          n->estado = kRegistrado;
          break;
        }
      }
    }
    // Done even when no list entry matched, so the sale is recorded after the list was discarded
    // too.
    g_tabela.registra(epc);
  });
}

void YELRFID_tag_nao_foi_registrado(const char* epc) {
  yv::guard_void([&] {
    if (epc == nullptr) return;
    rfid::log_traco("YELRFID_tag_nao_foi_registrado[%s]", epc);
    // The table is not touched. With the entry gone, the tag can be listed as new when the reader
    // sends it again.
    remove_primeiro(epc);
  });
}

void YELRFID_remove_tag(const char* epc) {
  yv::guard_void([&] {
    if (epc == nullptr) return;
    rfid::log_traco("YELRFID_remove_tag[%s]", epc);
    // Both places must forget the tag: a remaining table record would keep it from counting as
    // pending, and a remaining entry would make na_lista still find it.
    g_tabela.libera(epc);
    remove_primeiro(epc);
  });
}

// Searches the list in memory, whatever the entry's state, and not the table. Codes and serials
// are compared as numbers, so leading zeros in merc make no difference.
int YELRFID_merc_ja_registrado(int tipo, const char* merc, const BIN5* ns) {
  return yv::guard(0, [&] {
    if (tipo != YELRFID_TIPO_LEITOR || merc == nullptr || ns == nullptr || !cabeca()) return 0;
    BIN6 procurado{};
    _ato6(&procurado, merc);
    for (No* n = g_cabeca->proximo; n != nullptr; n = n->proximo) {
      YELRFID_tag tag{};
      copia_epc(tag.epc, sizeof tag.epc, n->epc);
      // Skips the out-of-reach marker and tags that do not decode.
      if (!rfid::decodifica(tag)) continue;
      BIN6 produto{};
      BIN5 serie{};
      _ato6(&produto, tag.merc);
      _ato5(&serie, tag.ns);
      if (BIN6_compara(&produto, &procurado) == 0 && BIN5_compara(&serie, ns) == 0) return 1;
    }
    return 0;
  });
}

}  // extern "C"

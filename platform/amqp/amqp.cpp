// Stand-in AMQP wrapper: the YRABBIT_* calls served by a broker inside the process.
#include "amqp.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "yv_boundary.hpp"

namespace {

// Passes messages between connections through queues held in memory. Each connection keeps its own
// queues, and one binding list for the process holds the same queues by shared pointer together
// with an exchange and a key. A publication walks that whole list and appends a copy to each
// matching queue, while a receive looks only at the queues of its own handle. A queue has to be
// declared before the publication it should catch: with no match the text is dropped and the send
// still answers 0.
struct Fila {
  std::deque<std::string> mensagens;
};

struct Vinculo {
  std::string exchange;
  std::string chave;
  std::shared_ptr<Fila> fila;
};

// Bindings of every connection, so that one handle's publication reaches
// another handle's queue.
std::vector<Vinculo>& vinculos() {
  static std::vector<Vinculo> v;
  return v;
}

struct Conexao {
  bool conectada = false;
  std::vector<std::shared_ptr<Fila>> filas;
};

// The scripted result of a function, 0 when none.
int falha_roteirizada(const char* funcao) {
  const char* roteiro = std::getenv("YRABBIT_FAKE_FALHAS");
  if (roteiro == nullptr) return 0;
  std::string r(roteiro);
  // The "=" is part of what is compared, so an entry for "cria_fila_msg" does not match a lookup
  // of "cria".
  std::string alvo = std::string(funcao) + "=";
  for (std::size_t i = 0; i < r.size();) {
    std::size_t fim = r.find(',', i);
    if (fim == std::string::npos) fim = r.size();
    std::string item = r.substr(i, fim - i);
    if (item.compare(0, alvo.size(), alvo) == 0) return std::atoi(item.c_str() + alvo.size());
    i = fim + 1;
  }
  return 0;
}

bool confere(const char* variavel, const char* dado) {
  const char* esperado = std::getenv(variavel);
  // With the variable unset anything passes, even a null credential; once it is set, null is
  // refused.
  if (esperado == nullptr) return true;
  return dado != nullptr && std::strcmp(esperado, dado) == 0;
}

void desfaz_vinculos(Conexao* c) {
  auto& v = vinculos();
  for (std::size_t i = 0; i < v.size();) {
    bool minha = false;
    for (auto& f : c->filas) minha = minha || v[i].fila == f;
    // Erasing moves the next binding into place i, so i advances only when nothing was erased.
    if (minha) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
}

}  // namespace

extern "C" {

int YRABBIT_cria(void** h) {
  if (h == nullptr) return YRABBIT_ERR_MEMORIA;
  if (int r = falha_roteirizada("cria")) {
    *h = nullptr;
    return r;
  }
  *h = new (std::nothrow) Conexao;
  return *h != nullptr ? 0 : YRABBIT_ERR_MEMORIA;
}

void YRABBIT_destroi(void** h) {
  if (h == nullptr || *h == nullptr) return;
  auto* c = static_cast<Conexao*>(*h);
  // Must come before the delete, because it reads the handle's queue list; bindings left behind
  // would keep the queues alive and still filling.
  desfaz_vinculos(c);
  delete c;
  *h = nullptr;
}

int YRABBIT_conecta(void* h, long, const char* host, int, const char* usuario, const char* senha) {
  if (h == nullptr) return YRABBIT_ERR_NULO;
  if (int r = falha_roteirizada("conecta")) return r;
  if (host == nullptr || host[0] == '\0') return YRABBIT_ERR_ABRIU;
  if (!confere("YRABBIT_FAKE_USUARIO", usuario) || !confere("YRABBIT_FAKE_SENHA", senha)) return YRABBIT_ERR_LOGIN;
  static_cast<Conexao*>(h)->conectada = true;
  return 0;
}

int YRABBIT_desconecta(void* h) {
  if (h == nullptr) return YRABBIT_ERR_DESC_NULO;
  if (int r = falha_roteirizada("desconecta")) return r;
  auto* c = static_cast<Conexao*>(h);
  if (!c->conectada) return YRABBIT_ERR_CANAL_FECHA;
  // Only the flag changes: queues and bindings stay, so texts published meanwhile by others can be
  // received after connecting again.
  c->conectada = false;
  return 0;
}

int YRABBIT_envia_msg(void* h, const char* exchange, const char* chave, const char* msg) {
  if (int r = falha_roteirizada("envia_msg")) return r;
  auto* c = static_cast<Conexao*>(h);
  if (c == nullptr || !c->conectada || exchange == nullptr || chave == nullptr || msg == nullptr)
    return YRABBIT_ERR_PUBLICA;
  return yv::guard(YRABBIT_ERR_PUBLICA, [&] {
    for (auto& v : vinculos())
      if (v.exchange == exchange && v.chave == chave) v.fila->mensagens.emplace_back(msg);
    return 0;
  });
}

int YRABBIT_cria_fila_msg(void* h, const char* exchange, const char* chave) {
  if (int r = falha_roteirizada("cria_fila_msg")) return r;
  auto* c = static_cast<Conexao*>(h);
  if (c == nullptr || !c->conectada || exchange == nullptr || chave == nullptr) return YRABBIT_ERR_DECLARA;
  return yv::guard(YRABBIT_ERR_DECLARA, [&] {
    // Each call makes a new queue, even for a pair already bound; declaring the same pair twice
    // delivers each message twice.
    auto f = std::make_shared<Fila>();
    c->filas.push_back(f);
    vinculos().push_back(Vinculo{exchange, chave, f});
    return 0;
  });
}

int YRABBIT_desvincula_fila(void* h, const char* exchange, const char* chave) {
  if (int r = falha_roteirizada("desvincula_fila")) return r;
  auto* c = static_cast<Conexao*>(h);
  if (c == nullptr || !c->conectada || exchange == nullptr || chave == nullptr) return YRABBIT_ERR_DESVINCULA;
  auto& v = vinculos();
  for (std::size_t i = 0; i < v.size();) {
    bool minha = false;
    for (auto& f : c->filas) minha = minha || v[i].fila == f;
    // Only the binding goes. The queue stays with the handle, so messages already in it can still
    // be received.
    if (minha && v[i].exchange == exchange && v[i].chave == chave) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  return 0;
}

int YRABBIT_recebe_msg(void* h, long, char** texto, int* tamanho) {
  if (int r = falha_roteirizada("recebe_msg")) return r;
  auto* c = static_cast<Conexao*>(h);
  if (c == nullptr || !c->conectada || texto == nullptr || tamanho == nullptr) return YRABBIT_ERR_RECEBE;
  // Queues are tried in the order of declaration; a later one is read only when those before it
  // are empty.
  for (auto& f : c->filas) {
    if (f->mensagens.empty()) continue;
    // A reference into the queue, so the copy has to be finished before pop_front. For "abc" four
    // bytes are copied, with the terminator, and the length answered is 3.
    const std::string& m = f->mensagens.front();
    *texto = static_cast<char*>(std::malloc(m.size() + 1));
    if (*texto != nullptr) std::memcpy(*texto, m.c_str(), m.size() + 1);
    *tamanho = static_cast<int>(m.size());
    f->mensagens.pop_front();
    return 0;
  }
  return YRABBIT_ERR_TEMPO;
}

void YRABBIT_free(char** texto) {
  if (texto == nullptr) return;
  std::free(*texto);
  *texto = nullptr;
}

}  // extern "C"

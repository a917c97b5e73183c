// The signer shared by the file-signature and the EAD libraries: copy a file while digesting it, sign, append the line.
#ifndef YV_ASSINADOR_HPP
#define YV_ASSINADOR_HPP

#include <cstdarg>
#include <cstdio>
#include <string>

#include <openssl/rsa.h>

namespace yvsign {

enum class Digesto { md5 = 1, sha1 = 2 };

// How the signature is made.
enum class Modo {
  assinatura,     // PKCS#1 v1.5 signature of the digest
  bruto_privada,  // the raw block encrypted with the private key, checked with the public one
  bruto_publica,  // the raw block encrypted with the public key, checked with the private one
};

// The result codes of one library; 0 is success in both.
struct Codigos {
  int abrir, criar, leitura, escrita;
  int md5_inicio, md5_passo, md5_fim;
  int sha1_inicio, sha1_passo, sha1_fim;
  int tipo;  // unknown digest type
  int sem_chave, sem_memoria, assinatura, verificacao;
  int nome_recusado;  // a first-line name that would leave the output directory
};

// The library's log channel.
struct Canal {
  void (*linha)(const char* formato, va_list args);
  void (*dump)(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
  void print(const char* formato, ...) const __attribute__((format(printf, 2, 3)));
};

// What one library asks of the signer, besides the key.
struct Perfil {
  const Codigos* codigos;
  const Canal* canal;
  const char* prefixo;          // written before the hexadecimal digits ("" or "EAD")
  const char* falha_copia;      // "[%s]falha %d na copia." (output path, code)
  const char* falha_calculo;    // the same when only digesting
  const char* antes_verificar;  // logged before the check, or null
  const char* falha_verificar;  // logged when the check fails, or null
  const char* assinado;         // dump title of a checked signature, or null
  const char* anuncia_linha;    // "[%s]+EAD." before the line is written, or null
  bool loga_erros_ao_assinar;   // queued OpenSSL errors logged when signing fails
};

struct Pedido {
  Digesto digesto = Digesto::md5;
  const char* chave_pem = nullptr;  // null: a key made for this one signature
  bool inverte = false;             // signature bytes last first
  Modo modo = Modo::assinatura;
  bool so_digere = false;           // the output holds the line alone
  bool apaga_origem = true;
};

// Owns an RSA key.
struct ChaveRsa {
  RSA* rsa = nullptr;
  ChaveRsa() = default;
  explicit ChaveRsa(RSA* r) : rsa(r) {}
  ChaveRsa(const ChaveRsa&) = delete;
  ChaveRsa& operator=(const ChaveRsa&) = delete;
  ~ChaveRsa();
};

// A private key from its PEM text (traditional or PKCS#8), or a fresh
// 1024-bit key with exponent 65537 when pem is null. Empty on failure.
void obtem_chave(ChaveRsa& chave, const char* pem);
// A public key from its SubjectPublicKeyInfo PEM text.
void obtem_chave_publica(ChaveRsa& chave, const char* pem);

// Loads OpenSSL's error texts and seeds its random generator from /dev/urandom.
void inicializa();

// Every queued OpenSSL error as a line "*** <text>".
void loga_erros(const Canal& canal);

// Signed copy of a whole file: opens the source, copies and signs into
// saida, deletes the source on success (unless the request keeps it).
int assina_arquivo(const Perfil& perfil, const char* origem, const char* saida, const Pedido& pedido);

// The same, the output named by the source's first line inside diretorio;
// the copy starts after that line.
int assina_pela_primeira_linha(const Perfil& perfil, const char* origem, const char* diretorio,
                               const Pedido& pedido);

// Runs um_arquivo(path, saida) on every entry of diretorio whose name begins
// with prefixo (null: "RFD"). The names are read before the first is handled,
// so outputs written into the same directory are not taken up again.
int assina_diretorio(const Canal& canal, int falha_diretorio, const char* diretorio, const char* saida,
                     const char* prefixo, int (*um_arquivo)(const char*, const char*));

// Hexadecimal line of a signature: upper-case pairs, last byte first when asked.
std::string hexadecimal(const unsigned char* p, std::size_t n, bool inverte);

}  // namespace yvsign

#endif

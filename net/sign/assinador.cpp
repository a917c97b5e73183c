// The signer shared by the file-signature and the EAD libraries: one copy, its codes and texts given by each library.
#include "assinador.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/md5.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "yv_file.hpp"

namespace yvsign {

// Signs a file by streaming it through a digest into a replacement output file, then appending one
// line with the RSA signature in hexadecimal. The two file entry points open the source, settle
// the output path and pass both on to a common path that copies, digests, gets a key, signs,
// checks its own signature and commits. The source is deleted only after that path answers 0. A
// profile supplied by the calling library carries the result codes, log channel and message texts,
// so the same steps serve different callers. The directory entry point signs nothing itself: it
// hands each matching path to a callback.
void Canal::print(const char* formato, ...) const {
  va_list args;
  va_start(args, formato);
  linha(formato, args);
  va_end(args);
}

ChaveRsa::~ChaveRsa() {
  if (rsa != nullptr) RSA_free(rsa);
}

namespace {

// MD5 or SHA-1 over pieces, each step answering its library's code.
class Resumo {
 public:
  // The calls must run inicia, passo for each piece, then fim; valor() holds the digest only after
  // fim has answered 0. The codes are held by reference and must outlive the object. A type other
  // than md5 is handled as SHA-1 here, so copia_assinada refuses unknown types before building
  // one.
  Resumo(Digesto d, const Codigos& c) : d_(d), c_(c) {}
  int inicia() {
    if (d_ == Digesto::md5) return MD5_Init(&md5_) == 1 ? 0 : c_.md5_inicio;
    return SHA1_Init(&sha1_) == 1 ? 0 : c_.sha1_inicio;
  }
  int passo(const void* p, std::size_t n) {
    if (d_ == Digesto::md5) return MD5_Update(&md5_, p, n) == 1 ? 0 : c_.md5_passo;
    return SHA1_Update(&sha1_, p, n) == 1 ? 0 : c_.sha1_passo;
  }
  int fim() {
    if (d_ == Digesto::md5) return MD5_Final(valor_, &md5_) == 1 ? 0 : c_.md5_fim;
    return SHA1_Final(valor_, &sha1_) == 1 ? 0 : c_.sha1_fim;
  }
  const unsigned char* valor() const { return valor_; }
  unsigned tamanho() const { return d_ == Digesto::md5 ? MD5_DIGEST_LENGTH : SHA_DIGEST_LENGTH; }
  int nid() const { return d_ == Digesto::md5 ? NID_md5 : NID_sha1; }
  const char* nome() const { return d_ == Digesto::md5 ? "MD5" : "SHA1"; }

 private:
  Digesto d_;
  const Codigos& c_;
  MD5_CTX md5_{};
  SHA_CTX sha1_{};
  // Sized for the longer digest, SHA-1's 20 bytes. MD5 fills just the first 16, so readers must
  // take their length from tamanho().
  unsigned char valor_[SHA_DIGEST_LENGTH]{};
};

// Copies (unless only digesting) the rest of the source into the output while digesting exactly those bytes.
int copia_e_digere(FILE* origem, yv::FileReplacement& saida, Resumo& resumo, const Pedido& pedido,
                   const Codigos& c) {
  if (int r = resumo.inicia(); r != 0) return r;
  unsigned char bloco[256];
  for (;;) {
    const std::size_t n = std::fread(bloco, 1, sizeof bloco, origem);
    if (n == 0 && std::ferror(origem)) return c.leitura;
    if (n > 0) {
      if (int r = resumo.passo(bloco, n); r != 0) return r;
      if (!pedido.so_digere && !saida.write(bloco, n)) return c.escrita;
    }
    // A short read means end of file or an error, and ferror tells them apart. A 600-byte source
    // gives 256, 256 and 88 and stops there; one of 512 bytes needs a third read, which gives 0
    // and digests nothing.
    if (n < sizeof bloco) {
      if (std::ferror(origem)) return c.leitura;
      break;
    }
  }
  return resumo.fim();
}

// The raw block: the digest length, the digest, zeros up to the key size.
constexpr std::size_t kBlocoBruto = 128;

// Builds the block, applies one half of the key and undoes it with the other to prove the result.
// One RSA object serves both directions because a private key carries its public part too. The
// caller must have sized assinatura to RSA_size.
int assina_bruto(const Perfil& perfil, RSA* rsa, const Resumo& resumo, const Pedido& pedido,
                 std::vector<unsigned char>& assinatura) {
  const Codigos& c = *perfil.codigos;
  const Canal& canal = *perfil.canal;
  unsigned char bloco[kBlocoBruto] = {};
  // The leading 16 or 20 keeps the block, read as a big-endian number, below a 1024-bit modulus,
  // whose top byte is at least 0x80. RSA without padding refuses a number that is not below the
  // modulus.
  bloco[0] = static_cast<unsigned char>(resumo.tamanho());
  std::memcpy(bloco + 1, resumo.valor(), resumo.tamanho());
  canal.dump("montado:", nullptr, bloco, sizeof bloco);
  const int tamanho = RSA_size(rsa);
  const bool publica = pedido.modo == Modo::bruto_publica;
  // Without padding the input must be as long as the modulus, so this mode works with 128-byte
  // keys; a 2048-bit key wants 256 bytes and ends in the signature code.
  const int n = publica ? RSA_public_encrypt(kBlocoBruto, bloco, assinatura.data(), rsa, RSA_NO_PADDING)
                        : RSA_private_encrypt(kBlocoBruto, bloco, assinatura.data(), rsa, RSA_NO_PADDING);
  if (n != tamanho) {
    loga_erros(canal);
    return c.assinatura;
  }
  std::vector<unsigned char> volta(static_cast<std::size_t>(tamanho));
  const int m = publica ? RSA_private_decrypt(n, assinatura.data(), volta.data(), rsa, RSA_NO_PADDING)
                        : RSA_public_decrypt(n, assinatura.data(), volta.data(), rsa, RSA_NO_PADDING);
  if (m != tamanho) {
    if (perfil.falha_verificar != nullptr) canal.print("%s", perfil.falha_verificar);
    return c.verificacao;
  }
  if (std::memcmp(volta.data(), bloco, kBlocoBruto) != 0) {
    canal.dump("decrypt difere:", nullptr, volta.data(), m);
    return c.verificacao;
  }
  return 0;
}

int assina_resumo(const Perfil& perfil, RSA* rsa, const Resumo& resumo, std::vector<unsigned char>& assinatura) {
  const Codigos& c = *perfil.codigos;
  const Canal& canal = *perfil.canal;
  unsigned int n = 0;
  if (RSA_sign(resumo.nid(), resumo.valor(), resumo.tamanho(), assinatura.data(), &n, rsa) != 1) {
    if (perfil.loga_erros_ao_assinar) loga_erros(canal);
    return c.assinatura;
  }
  if (perfil.antes_verificar != nullptr) canal.print("%s", perfil.antes_verificar);
  // Checks the fresh signature before anything is written, so one that does not verify never
  // reaches the output file.
  if (RSA_verify(resumo.nid(), resumo.valor(), resumo.tamanho(), assinatura.data(), n, rsa) != 1) {
    if (perfil.falha_verificar != nullptr) canal.print("%s", perfil.falha_verificar);
    loga_erros(canal);
    return c.verificacao;
  }
  if (perfil.assinado != nullptr) canal.dump(perfil.assinado, nullptr, assinatura.data(), static_cast<int>(n));
  return 0;
}

// The signed copy from the source's current position into the output path.
int copia_assinada(const Perfil& perfil, FILE* origem, const char* saida, const Pedido& pedido) {
  const Codigos& c = *perfil.codigos;
  const Canal& canal = *perfil.canal;
  if (pedido.digesto != Digesto::md5 && pedido.digesto != Digesto::sha1) return c.tipo;
  // The signed copy replaces a file of its name only whole and synced: a
  // signature that fails, a full disk or a power cut leaves that file as it
  // was, and the source is deleted only once the copy is on the disk.
  yv::FileReplacement out(saida);
  if (!out.open()) {
    canal.print("[%s]falha ao criar", saida);
    return c.criar;
  }
  Resumo resumo(pedido.digesto, c);
  if (int r = copia_e_digere(origem, out, resumo, pedido, c); r != 0) {
    // These profile texts are used as formats and must take a string and then an int, in that
    // order.
    canal.print(pedido.so_digere ? perfil.falha_calculo : perfil.falha_copia, saida, r);
    return r;
  }
  canal.dump(resumo.nome(), nullptr, resumo.valor(), static_cast<int>(resumo.tamanho()));
  ChaveRsa chave;
  obtem_chave(chave, pedido.chave_pem);
  if (chave.rsa == nullptr) {
    loga_erros(canal);
    return c.sem_chave;
  }
  std::vector<unsigned char> assinatura;
  try {
    // RSA_sign and the raw calls write RSA_size bytes with no bound of their own, so the room must
    // be there first. The whole vector is then turned into text.
    assinatura.resize(static_cast<std::size_t>(RSA_size(chave.rsa)));
  } catch (const std::bad_alloc&) {
    return c.sem_memoria;
  }
  const int r = pedido.modo == Modo::assinatura ? assina_resumo(perfil, chave.rsa, resumo, assinatura)
                                                : assina_bruto(perfil, chave.rsa, resumo, pedido, assinatura);
  if (r != 0) return r;
  if (perfil.anuncia_linha != nullptr) canal.print(perfil.anuncia_linha, saida);
  // A 1024-bit key gives 128 bytes, so the line is 256 digits plus CR LF, 258 characters, and 261
  // with the prefix "EAD".
  const std::string linha =
      perfil.prefixo + hexadecimal(assinatura.data(), assinatura.size(), pedido.inverte) + "\r\n";
  return out.write(linha.data(), linha.size()) && out.commit() ? 0 : c.escrita;
}

// Writing over the source would truncate it before it is read, and deleting it then would remove the output.
bool e_a_origem(FILE* origem, const char* saida) {
  struct stat a, b;
  // Device and inode are compared rather than the paths, so "./fonte.txt", a symbolic link or a
  // hard link to the source is recognised. An output that does not exist yet fails stat and counts
  // as different.
  return ::fstat(::fileno(origem), &a) == 0 && ::stat(saida, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes over f and closes it on both ways out. A failed unlink leaves the result at 0 and merely
// goes without its log line.
int assina_aberto(const Perfil& perfil, const char* origem, FILE* f, const char* saida, const Pedido& pedido) {
  if (e_a_origem(f, saida)) {
    perfil.canal->print("[%s]falha ao criar", saida);
    std::fclose(f);
    return perfil.codigos->criar;
  }
  const int r = copia_assinada(perfil, f, saida, pedido);
  std::fclose(f);
  if (r == 0 && pedido.apaga_origem && ::unlink(origem) == 0) perfil.canal->print("[%s]apagado.", origem);
  return r;
}

FILE* abre_origem(const Perfil& perfil, const char* origem) {
  FILE* f = origem != nullptr ? std::fopen(origem, "rb") : nullptr;
  if (f == nullptr)
    perfil.canal->print("[%s]falha ao abrir.", origem != nullptr ? origem : "");
  else
    perfil.canal->print("[%s]aberto.", origem);
  return f;
}

// A first line that names a file inside the output directory, nothing else.
bool nome_aceito(const std::string& nome) {
  // ".." is refused anywhere in the name, so "a..b" is turned down as well.
  return !nome.empty() && nome.find('/') == std::string::npos && nome.find("..") == std::string::npos;
}

// Paths are built in 256-character buffers by the callers of this format.
constexpr std::size_t kMaiorCaminho = 255;

}  // namespace

// chave must come in empty, since its pointer is overwritten without being freed. Failure is seen
// only as a null rsa, with the reasons left queued for loga_erros.
void obtem_chave(ChaveRsa& chave, const char* pem) {
  ERR_clear_error();  // what an earlier call left queued is no error of this one
  if (pem != nullptr) {
    BIO* bio = BIO_new_mem_buf(pem, -1);
    if (bio == nullptr) return;
    // With no callback, OpenSSL takes a non-null last argument as the passphrase; a null one would
    // make an encrypted PEM prompt on the terminal.
    chave.rsa = PEM_read_bio_RSAPrivateKey(bio, nullptr, nullptr, const_cast<char*>(""));
    BIO_free(bio);
    return;
  }
  std::unique_ptr<BIGNUM, void (*)(BIGNUM*)> e(BN_new(), BN_free);
  RSA* rsa = RSA_new();
  if (e && rsa != nullptr && BN_set_word(e.get(), RSA_F4) == 1 &&
      RSA_generate_key_ex(rsa, 1024, e.get(), nullptr) == 1) {
    chave.rsa = rsa;
    return;
  }
  if (rsa != nullptr) RSA_free(rsa);
}

// Unlike obtem_chave, a null pem makes no key and leaves chave as it was.
void obtem_chave_publica(ChaveRsa& chave, const char* pem) {
  ERR_clear_error();
  if (pem == nullptr) return;
  BIO* bio = BIO_new_mem_buf(pem, -1);
  if (bio == nullptr) return;
  chave.rsa = PEM_read_bio_RSA_PUBKEY(bio, nullptr, nullptr, const_cast<char*>(""));
  BIO_free(bio);
}

void inicializa() {
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
                      nullptr);
  // The byte count is what ends the read, as the device has no end of file.
  RAND_load_file("/dev/urandom", 1024);
}

void loga_erros(const Canal& canal) {
  char texto[256];
  // ERR_get_error removes what it returns, oldest first, so the queue is empty afterwards and a
  // second call logs nothing.
  while (unsigned long e = ERR_get_error()) {
    ERR_error_string_n(e, texto, sizeof texto);
    canal.print("*** %s", texto);
  }
}

std::string hexadecimal(const unsigned char* p, std::size_t n, bool inverte) {
  static const char digitos[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // Only the order of the bytes turns, not the digits within a pair: 1A F0 gives "1AF0", or
    // "F01A" when inverted.
    const unsigned char b = p[inverte ? n - 1 - i : i];
    s += digitos[b >> 4];
    s += digitos[b & 15];
  }
  return s;
}

int assina_arquivo(const Perfil& perfil, const char* origem, const char* saida, const Pedido& pedido) {
  FILE* f = abre_origem(perfil, origem);
  if (f == nullptr) return perfil.codigos->abrir;
  if (saida == nullptr) {
    std::fclose(f);
    return perfil.codigos->criar;
  }
  return assina_aberto(perfil, origem, f, saida, pedido);
}

int assina_pela_primeira_linha(const Perfil& perfil, const char* origem, const char* diretorio,
                               const Pedido& pedido) {
  FILE* f = abre_origem(perfil, origem);
  if (f == nullptr) return perfil.codigos->abrir;
  if (diretorio == nullptr) {  // "/" + name would land at the filesystem root
    std::fclose(f);
    return perfil.codigos->criar;
  }
  char linha[256] = {};
  // Reads at most 255 characters and leaves the position after the LF, where the copy begins. A
  // 300-character line is not accepted as a cut name: 255 characters plus "/" make 256, over
  // kMaiorCaminho.
  if (std::fgets(linha, sizeof linha, f) == nullptr) linha[0] = '\0';
  linha[std::strcspn(linha, "\r\n")] = '\0';
  const std::string nome = linha;
  const std::string saida = std::string(diretorio) + "/" + nome;
  if (!nome_aceito(nome) || saida.size() > kMaiorCaminho) {
    perfil.canal->print("[%s]falha ao criar", saida.c_str());
    std::fclose(f);
    return perfil.codigos->nome_recusado;
  }
  return assina_aberto(perfil, origem, f, saida.c_str(), pedido);
}

int assina_diretorio(const Canal& canal, int falha_diretorio, const char* diretorio, const char* saida,
                     const char* prefixo, int (*um_arquivo)(const char*, const char*)) {
  const std::string inicio = prefixo != nullptr ? prefixo : "RFD";
  DIR* d = diretorio != nullptr ? ::opendir(diretorio) : nullptr;
  if (d == nullptr) {
    canal.print("[%s]inv!", diretorio != nullptr ? diretorio : "");
    return falha_diretorio;
  }
  std::vector<std::string> nomes;
  while (const dirent* e = ::readdir(d)) {
    const std::string nome = e->d_name;
    if (nome == "." || nome == "..") continue;
    // A name shorter than the prefix does not match, and an empty prefix takes every entry left.
    if (nome.compare(0, inicio.size(), inicio) == 0) nomes.push_back(nome);
  }
  ::closedir(d);
  for (const auto& nome : nomes) {
    canal.print("Achou: %s", nome.c_str());
    // The callback's result is dropped, so one failing file does not stop the rest. The count
    // logged below is of names matched, not of files signed.
    um_arquivo((std::string(diretorio) + "/" + nome).c_str(), saida);
  }
  canal.print("[%s]%d proc.", diretorio, static_cast<int>(nomes.size()));
  return 0;
}

}  // namespace yvsign

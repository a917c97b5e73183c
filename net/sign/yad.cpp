// The file-signature exports: signed copies, digests, buffer signatures and raw RSA over OpenSSL's RSA calls.
#include "yad.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "assinador.hpp"
#include "yad_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

// Exported C calls that sign, digest and check buffers and files. The signed copies only validate
// their arguments here: kPerfil and a Pedido then carry codes, log texts, key and flags into the
// yvsign routines. The buffer calls do their own work, loading a key, digesting through
// digere_para_assinar and calling OpenSSL's RSA functions, while the raw RSA pair skips the
// digest. Bodies that do real work run inside yv::guard with an error code beside them; the thin
// wrappers rely on the guard of the call they forward to.
extern "C" const char YAD_texto_id_versao[] = "YAD 1.6.0";

namespace {

using yvsign::Digesto;

// Opening the source, creating the output and a refused name all map to YAD_ERR_ARQUIVO, so a
// caller cannot tell these three apart by the code alone. Designated initialisers must stay in the
// order in which Codigos declares its fields.
const yvsign::Codigos kCodigos = {
    .abrir = YAD_ERR_ARQUIVO, .criar = YAD_ERR_ARQUIVO, .leitura = YAD_ERR_LEITURA, .escrita = YAD_ERR_ESCRITA,
    .md5_inicio = YAD_ERR_MD5_INICIO, .md5_passo = YAD_ERR_MD5_PASSO, .md5_fim = YAD_ERR_MD5_FIM,
    .sha1_inicio = YAD_ERR_SHA1_INICIO, .sha1_passo = YAD_ERR_SHA1_PASSO, .sha1_fim = YAD_ERR_SHA1_FIM,
    .tipo = YAD_ERR_ARGUMENTO, .sem_chave = YAD_ERR_CHAVE, .sem_memoria = YAD_ERR_MEMORIA,
    .assinatura = YAD_ERR_ASSINATURA, .verificacao = YAD_ERR_VERIFICACAO, .nome_recusado = YAD_ERR_ARQUIVO};

// Keeps the address of kCodigos, which therefore has to outlive it; both are namespace-scope
// constants. The two failure texts are identical, so the log line does not show whether copying or
// computing failed. "Verificando" and "signOK:" are also what YAD_007 logs, so file and buffer
// signatures read alike in the log.
const yvsign::Perfil kPerfil = {
    .codigos = &kCodigos,
    .canal = &yadlog::canal,
    .prefixo = "",
    .falha_copia = "[%s]falha %d na copia.",
    .falha_calculo = "[%s]falha %d na copia.",
    .antes_verificar = "Verificando",
    .falha_verificar = nullptr,
    .assinado = "signOK:",
    .anuncia_linha = nullptr,
    .loga_erros_ao_assinar = false};

// Has to pass before a type is cast to Digesto or given to nid, since neither of them rejects an
// unknown number.
bool tipo_valido(int tipo) { return tipo == YAD_MD5 || tipo == YAD_SHA1; }

// A key passed without YAD_FLAG_CHAVE is dropped: flags 2 with a key gives a null chave_pem and
// reversed bytes, flags 3 gives the key and reversed bytes. YAD_FLAG_HEXA has no effect on this
// path.
yvsign::Pedido pedido(int flags, const char* chave, int tipo) {
  yvsign::Pedido p;
  p.digesto = static_cast<Digesto>(tipo);
  p.chave_pem = (flags & YAD_FLAG_CHAVE) != 0 ? chave : nullptr;
  p.inverte = (flags & YAD_FLAG_INVERTE) != 0;
  return p;
}

// A PEM key asked for but not given is no key at all.
bool falta_chave(int flags, const char* chave) { return (flags & YAD_FLAG_CHAVE) != 0 && chave == nullptr; }

// Writes 16 or 20 bytes and leaves the rest of a larger output untouched. A length below 1 is
// refused, so an empty buffer has no digest here, whereas YAD_008 does digest an empty file. Each
// OpenSSL step has its own code, so the result names the step that failed.
int digere(unsigned char* saida, int tamanho_saida, const void* dados, int tamanho, Digesto d) {
  const int minimo = d == Digesto::md5 ? MD5_DIGEST_LENGTH : SHA_DIGEST_LENGTH;
  if (saida == nullptr || tamanho_saida < minimo || dados == nullptr || tamanho < 1) return YAD_ERR_ARGUMENTO;
  const auto* p = static_cast<const unsigned char*>(dados);
  if (d == Digesto::md5) {
    MD5_CTX c;
    if (MD5_Init(&c) != 1) return YAD_ERR_MD5_INICIO;
    if (MD5_Update(&c, p, static_cast<std::size_t>(tamanho)) != 1) return YAD_ERR_MD5_PASSO;
    return MD5_Final(saida, &c) == 1 ? 0 : YAD_ERR_MD5_FIM;
  }
  SHA_CTX c;
  if (SHA1_Init(&c) != 1) return YAD_ERR_SHA1_INICIO;
  if (SHA1_Update(&c, p, static_cast<std::size_t>(tamanho)) != 1) return YAD_ERR_SHA1_PASSO;
  return SHA1_Final(saida, &c) == 1 ? 0 : YAD_ERR_SHA1_FIM;
}

// The digest of a buffer for a signature, its failure logged.
int digere_para_assinar(unsigned char* resumo, unsigned* n, const void* dados, int tamanho, int tipo) {
  // An unknown type is answered without a log line; only failures of digere itself are logged.
  if (!tipo_valido(tipo)) return YAD_ERR_ARGUMENTO;
  const Digesto d = static_cast<Digesto>(tipo);
  *n = d == Digesto::md5 ? MD5_DIGEST_LENGTH : SHA_DIGEST_LENGTH;
  // The stated size is that of SHA-1 for either type, so resumo must have room for 20 bytes even
  // when MD5 fills only 16.
  const int r = digere(resumo, SHA_DIGEST_LENGTH, dados, tamanho, d);
  if (r != 0) {
    YAD_log_print(d == Digesto::md5 ? "falha %d no calculo MD5." : "falha %d no calculo SHA1.", r);
    return r;
  }
  YAD_log_dump(d == Digesto::md5 ? "MD5" : "SHA1", nullptr, resumo, static_cast<int>(*n));
  return 0;
}

// Anything but YAD_MD5 counts as SHA-1, so callers reach this only after digere_para_assinar has
// accepted the type. The identifier becomes part of what is signed: signing and checking must use
// the same type.
int nid(int tipo) { return tipo == YAD_MD5 ? NID_md5 : NID_sha1; }

// The value of a hexadecimal digit of either case; -1 for any other
// character, which is no digit of a signature.
int valor_hexa(char c) {
  // Both cases give the same value: 'b' is 98 - 97 + 10 = 11 and 'B' is 66 - 65 + 10 = 11.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The high-level signer's failed step: every queued error, or a line saying it failed.
void loga_passo(const char* passo) {
  int i = 0;
  char texto[256];
  // ERR_get_error removes what it returns, so the loop empties the queue even past the 100 entries
  // it logs. Leftovers would otherwise be logged under the next step's name.
  while (unsigned long e = ERR_get_error()) {
    if (i < 100) {
      ERR_error_string_n(e, texto, sizeof texto);
      YAD_log_print("%s[%d]: %s", passo, i, texto);
    }
    ++i;
  }
  if (i == 0) YAD_log_print("%s: falha.", passo);
}

// Digests the data first and reads the key afterwards, as EVP_SignFinal needs the key only at the
// end. Unlike digere, it accepts a length of 0. The output size is not a parameter, so the caller
// must provide room for a whole signature of its key.
int assina_sha1(const void* dados, int tamanho, const char* chave, unsigned char* saida) {
  if (dados == nullptr || tamanho < 0 || chave == nullptr || saida == nullptr) return -1;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx) {
    loga_passo("EVP_MD_CTX_new");
    return -1;
  }
  if (EVP_SignInit(ctx.get(), EVP_sha1()) != 1) {
    loga_passo("EVP_SignInit");
    return -1;
  }
  if (EVP_SignUpdate(ctx.get(), dados, static_cast<std::size_t>(tamanho)) != 1) {
    loga_passo("EVP_SignUpdate");
    return -1;
  }
  BIO* bio = BIO_new_mem_buf(chave, -1);
  if (bio == nullptr) {
    loga_passo("BIO_new_mem_buf");
    return -1;
  }
  // With a null callback, OpenSSL takes a non-null last argument as the passphrase and does not
  // prompt on the terminal, which would block the calling thread.
  EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char*>(""));
  // Logged before BIO_free so that the queued errors carry the right step name; the return waits
  // until the BIO has been released.
  if (k == nullptr) loga_passo("PEM_read_bio_PrivateKey");
  if (BIO_free(bio) != 1) loga_passo("BIO_free");
  if (k == nullptr) return -1;
  unsigned n = 0;
  // The outcome is kept in ok so that the key is freed on success and failure alike.
  const bool ok = EVP_SignFinal(ctx.get(), saida, &n, k) == 1;
  if (!ok) loga_passo("EVP_SignFinal");
  EVP_PKEY_free(k);
  // EVP_PKEY_free returns nothing, so the queue is the only sign of trouble. Whatever is still
  // queued is logged under this name and does not change the result.
  if (ERR_peek_error() != 0) loga_passo("EVP_PKEY_free");
  return ok ? static_cast<int>(n) : -1;
}

}  // namespace

extern "C" {

const char* YAD_versao_da_biblioteca(void) { return YAD_texto_id_versao; }

void YAD_000(void) {
  yv::guard_void(yvsign::inicializa);
}

// The type is checked before the key, so a call wrong in both answers YAD_ERR_ARGUMENTO. Both
// refusals come before assina_arquivo is called, so the source is still in place.
int YAD_005(const char* origem, const char* saida, int flags, const char* chave, int tipo) {
  return yv::guard(YAD_ERR_MEMORIA, [&] {
    if (!tipo_valido(tipo)) return YAD_ERR_ARGUMENTO;
    if (falta_chave(flags, chave)) return YAD_ERR_CHAVE;
    return yvsign::assina_arquivo(kPerfil, origem, saida, pedido(flags, chave, tipo));
  });
}

int YAD_006(const char* origem, const char* diretorio, int flags, const char* chave, int tipo) {
  return yv::guard(YAD_ERR_MEMORIA, [&] {
    if (!tipo_valido(tipo)) return YAD_ERR_ARGUMENTO;
    if (falta_chave(flags, chave)) return YAD_ERR_CHAVE;
    return yvsign::assina_pela_primeira_linha(kPerfil, origem, diretorio, pedido(flags, chave, tipo));
  });
}

// Flags 0 make pedido pass a null key, which asks for a generated one.
int YAD_003(const char* origem, const char* saida) { return YAD_005(origem, saida, 0, nullptr, YAD_MD5); }
int YAD_010(const char* origem, const char* saida) { return YAD_005(origem, saida, 0, nullptr, YAD_SHA1); }
int YAD_002(const char* origem, const char* diretorio) { return YAD_006(origem, diretorio, 0, nullptr, YAD_MD5); }
int YAD_011(const char* origem, const char* diretorio) { return YAD_006(origem, diretorio, 0, nullptr, YAD_SHA1); }

// YAD_002 is handed over as the routine to run on the entries, so a batch is signed with MD5 and
// generated keys.
int YAD_001(const char* diretorio, const char* saida, const char* prefixo) {
  return yv::guard(YAD_ERR_MEMORIA, [&] {
    return yvsign::assina_diretorio(yadlog::canal, YAD_ERR_ARGUMENTO, diretorio, saida, prefixo, YAD_002);
  });
}

// Once the source is open, r carries the first failure through the remaining steps instead of
// returning, so the file is closed in one place and the closing log line is reached.
int YAD_008(const char* origem, const char* saida) {
  return yv::guard(YAD_ERR_MEMORIA, [&] {
    int r = 0;
    FILE* f = origem != nullptr ? std::fopen(origem, "rb") : nullptr;
    if (f == nullptr) {
      YAD_log_print("gera_md5(%s)falha ao abrir.", origem != nullptr ? origem : "");
      return YAD_ERR_ARQUIVO;
    }
    MD5_CTX c;
    unsigned char resumo[MD5_DIGEST_LENGTH];
    unsigned char bloco[4096];
    if (MD5_Init(&c) != 1) r = YAD_ERR_MD5_INICIO;
    while (r == 0) {
      // A short read ends the loop, be it the end of the file or an error. A file of 10000 bytes
      // is read as 4096, 4096 and 1808; one of exactly 4096 needs a second read of 0 bytes. The
      // error test comes first, so a block cut by a read error is not digested.
      const std::size_t n = std::fread(bloco, 1, sizeof bloco, f);
      if (std::ferror(f))
        r = YAD_ERR_LEITURA;
      else if (n > 0 && MD5_Update(&c, bloco, n) != 1)
        r = YAD_ERR_MD5_PASSO;
      if (n < sizeof bloco) break;
    }
    std::fclose(f);
    if (r == 0 && MD5_Final(resumo, &c) != 1) r = YAD_ERR_MD5_FIM;
    if (r == 0) {
      YAD_log_dump("MD5", nullptr, resumo, sizeof resumo);
      // The digest file replaces a file of its name only whole.
      std::optional<yv::FileReplacement> out;
      if (saida != nullptr) out.emplace(saida);
      // A null saida takes the same path as an output that cannot be opened, and is noticed only
      // after the whole source has been read and its digest logged.
      if (!out || !out->open()) {
        YAD_log_print("[%s]falha ao criar", saida != nullptr ? saida : "");
        r = YAD_ERR_ARQUIVO;
      } else {
        const std::string linha = yvsign::hexadecimal(resumo, sizeof resumo, false) + "\r\n";
        // The commit is tried only after a complete write of the 34 bytes: 32 digits, CR and LF.
        if (!out->write(linha.data(), linha.size()) || !out->commit()) r = YAD_ERR_ESCRITA;
      }
    }
    // origem cannot be null here, because that case has already returned.
    YAD_log_print("gera_md5(%s)=%u.", origem, static_cast<unsigned>(r));
    return r;
  });
}

int YAD_004(unsigned char* saida, int tamanho_saida, const void* dados, int tamanho) {
  return yv::guard(YAD_ERR_ARGUMENTO, [&] { return digere(saida, tamanho_saida, dados, tamanho, Digesto::md5); });
}

int YAD_009(unsigned char* saida, int tamanho_saida, const void* dados, int tamanho) {
  return yv::guard(YAD_ERR_ARGUMENTO, [&] { return digere(saida, tamanho_saida, dados, tamanho, Digesto::sha1); });
}

// The signature is built and verified in a local buffer and copied out last. With a non-null
// saida, a failure therefore leaves an empty text and a count of 0, not a partial signature.
int YAD_007(void* saida, int tamanho_saida, int* tamanho_escrito, const void* dados, int tamanho, int flags,
            const char* chave, int tipo) {
  return yv::guard(YAD_ERR_MEMORIA, [&] {
    if (saida == nullptr) return YAD_ERR_ARGUMENTO;
    static_cast<char*>(saida)[0] = '\0';
    if (tamanho_escrito != nullptr) *tamanho_escrito = 0;
    const bool hexa = (flags & YAD_FLAG_HEXA) != 0;
    // Tested before any key work, so a hopeless call does not pay for generating a key. The text
    // form needs at least 257 bytes, 256 digits and the NUL; the raw form needs 129. The floor
    // applies to smaller keys as well.
    if (tamanho_saida <= (hexa ? 256 : 128)) return YAD_ERR_ARGUMENTO;
    if (falta_chave(flags, chave)) return YAD_ERR_CHAVE;
    yvsign::ChaveRsa k;
    // A null key makes obtem_chave generate one. It is not handed to the caller, who gets only the
    // signature.
    yvsign::obtem_chave(k, (flags & YAD_FLAG_CHAVE) != 0 ? chave : nullptr);
    if (k.rsa == nullptr) {
      yvsign::loga_erros(yadlog::canal);
      return YAD_ERR_CHAVE;
    }
    // The size is known only once the key is loaded. A 2048-bit key gives 256, so the raw output
    // needs at least 257 bytes and the text at least 513.
    const int tamanho_chave = RSA_size(k.rsa);
    // A key larger than 1024 bits: the output must still hold its signature.
    if (tamanho_saida <= (hexa ? 2 * tamanho_chave : tamanho_chave)) return YAD_ERR_ARGUMENTO;
    std::vector<unsigned char> assinatura;
    try {
      assinatura.resize(static_cast<std::size_t>(tamanho_chave));
    } catch (const std::bad_alloc&) {
      return YAD_ERR_MEMORIA;
    }
    unsigned char resumo[SHA_DIGEST_LENGTH];
    unsigned n_resumo = 0;
    // An unknown tipo is refused only here, after the key has been loaded or generated.
    if (int r = digere_para_assinar(resumo, &n_resumo, dados, tamanho, tipo); r != 0) return r;
    unsigned n = 0;
    if (RSA_sign(nid(tipo), resumo, n_resumo, assinatura.data(), &n, k.rsa) != 1) return YAD_ERR_ASSINATURA;
    YAD_log_print("Verificando");
    // Checks the new signature with the same key, so that a faulty computation is reported instead
    // of being handed out.
    if (RSA_verify(nid(tipo), resumo, n_resumo, assinatura.data(), n, k.rsa) != 1) {
      yvsign::loga_erros(yadlog::canal);
      return YAD_ERR_VERIFICACAO;
    }
    YAD_log_dump("signOK:", nullptr, assinatura.data(), static_cast<int>(n));
    const bool inverte = (flags & YAD_FLAG_INVERTE) != 0;
    if (hexa) {
      const std::string texto = yvsign::hexadecimal(assinatura.data(), n, inverte);
      // The extra byte is the NUL, which the size tests above left room for; the count reported
      // next leaves it out.
      std::memcpy(saida, texto.c_str(), texto.size() + 1);
      if (tamanho_escrito != nullptr) *tamanho_escrito = static_cast<int>(texto.size());
    } else {
      auto* out = static_cast<unsigned char*>(saida);
      // Reversed, a 128-byte signature puts assinatura[127] in out[0] and assinatura[0] in
      // out[127]. The raw form gets no closing NUL, so the caller needs the count.
      for (unsigned i = 0; i < n; ++i) out[i] = assinatura[inverte ? n - 1 - i : i];
      if (tamanho_escrito != nullptr) *tamanho_escrito = static_cast<int>(n);
    }
    return 0;
  });
}

int YAD_012(const void* dados, int tamanho, const char* chave_publica, const void* assinatura,
            int tamanho_assinatura, int flags, int tipo) {
  return yv::guard(YAD_ERR_MEMORIA, [&] {
    // A negative tamanho passes this test and is refused by digere with the same code, but only
    // after the key and the signature have been examined.
    if (dados == nullptr || tamanho == 0 || chave_publica == nullptr || assinatura == nullptr)
      return YAD_ERR_ARGUMENTO;
    yvsign::ChaveRsa k;
    yvsign::obtem_chave_publica(k, chave_publica);
    if (k.rsa == nullptr) {
      yvsign::loga_erros(yadlog::canal);
      return YAD_ERR_CHAVE;
    }
    const std::size_t tamanho_chave = static_cast<std::size_t>(RSA_size(k.rsa));
    // Has to come before the conversions to size_t, where a negative length would turn into a huge
    // one.
    if (tamanho_assinatura < 0) return YAD_ERR_TAMANHO;
    const auto* a = static_cast<const unsigned char*>(assinatura);
    std::vector<unsigned char> bytes;
    try {
      if ((flags & YAD_FLAG_HEXA) != 0) {
        // For a 1024-bit key at most 256 digits go on to decoding. Shorter even counts are decoded
        // too and are refused by the size comparison below, so a bad character in a short text
        // answers YAD_ERR_ARGUMENTO, not YAD_ERR_TAMANHO.
        const std::size_t digitos = static_cast<std::size_t>(tamanho_assinatura);
        // A lone digit is no byte: an odd count cannot be a whole signature.
        if (digitos > 2 * tamanho_chave || digitos % 2 != 0) return YAD_ERR_TAMANHO;
        for (std::size_t i = 0; i + 1 < digitos; i += 2) {
          // Read as the digit 0, another character would make the text
          // another signature: it is no signature text at all.
          const int alto = valor_hexa(static_cast<char>(a[i]));
          const int baixo = valor_hexa(static_cast<char>(a[i + 1]));
          if (alto < 0 || baixo < 0) return YAD_ERR_ARGUMENTO;
          // The first digit is the high half: "1F" gives 1 << 4 | 15 = 31.
          bytes.push_back(static_cast<unsigned char>(alto << 4 | baixo));
        }
      } else {
        bytes.assign(a, a + tamanho_assinatura);
      }
    } catch (const std::bad_alloc&) {
      return YAD_ERR_MEMORIA;
    }
    // Covers both forms: 254 digits decode to 127 bytes, which is not the 128 of a 1024-bit key.
    if (bytes.size() != tamanho_chave) return YAD_ERR_TAMANHO;
    unsigned char resumo[SHA_DIGEST_LENGTH];
    unsigned n_resumo = 0;
    if (int r = digere_para_assinar(resumo, &n_resumo, dados, tamanho, tipo); r != 0) return r;
    YAD_log_print("Verificando");
    if (RSA_verify(nid(tipo), resumo, n_resumo, bytes.data(), static_cast<unsigned>(bytes.size()), k.rsa) != 1) {
      yvsign::loga_erros(yadlog::canal);
      return YAD_ERR_VERIFICACAO;
    }
    YAD_log_dump("verifyOK:", nullptr, bytes.data(), static_cast<int>(bytes.size()));
    return 0;
  });
}

// Encrypts the bytes as given, without digesting them. A null key leaves k empty and answers -1;
// passed on to obtem_chave, it would ask for a generated key. With a 1024-bit key the data may be
// up to 128 - 11 = 117 bytes.
int YAD_015(const void* dados, int tamanho, const char* chave_privada, unsigned char* saida) {
  return yv::guard(-1, [&] {
    if (dados == nullptr || tamanho < 0 || saida == nullptr) return -1;
    yvsign::ChaveRsa k;
    if (chave_privada != nullptr) yvsign::obtem_chave(k, chave_privada);
    if (k.rsa == nullptr) return -1;
    return RSA_private_encrypt(tamanho, static_cast<const unsigned char*>(dados), saida, k.rsa, RSA_PKCS1_PADDING);
  });
}

// Recovers what YAD_015 enciphered and returns its length. Nothing is compared here: the caller
// has to match the recovered bytes against what it expects.
int YAD_016(const void* dados, int tamanho, const char* chave_publica, unsigned char* saida) {
  return yv::guard(-1, [&] {
    if (dados == nullptr || tamanho < 0 || saida == nullptr) return -1;
    yvsign::ChaveRsa k;
    yvsign::obtem_chave_publica(k, chave_publica);
    if (k.rsa == nullptr) return -1;
    return RSA_public_decrypt(tamanho, static_cast<const unsigned char*>(dados), saida, k.rsa, RSA_PKCS1_PADDING);
  });
}

// Takes no flags: the key is required, and the signature comes out as raw bytes in their normal
// order.
int YAD_017(const void* dados, int tamanho, const char* chave_privada, unsigned char* saida) {
  return yv::guard(-1, [&] { return assina_sha1(dados, tamanho, chave_privada, saida); });
}

}  // extern "C"

// Test helpers of the signature libraries: keys made by the openssl command and signature lines read back.
#ifndef YV_SIGN_TESTE_HPP
#define YV_SIGN_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "yvtest.hpp"

namespace signteste {

// Runs a shell command; its exit status.
inline int roda(const std::string& comando) {
  const int r = std::system((comando + " >comando.log 2>&1").c_str());
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

// A private key in nome (PKCS#8, or the traditional form) and its public
// key in nome + ".pub"; answers the private key's PEM text.
inline std::string gera_chave(const std::string& nome, int bits = 1024, bool tradicional = false) {
  const std::string b = std::to_string(bits);
  const std::string cmd = tradicional ? "openssl genrsa -traditional -out " + nome + " " + b
                                      : "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + b + " -out " + nome;
  EXPECT_EQ(roda(cmd), 0);
  EXPECT_EQ(roda("openssl pkey -in " + nome + " -pubout -out " + nome + ".pub"), 0);
  return yvtest::read_file(nome);
}

inline std::string hexa_para_bytes(const std::string& h) {
  std::string b;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) b += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return b;
}

// A signed output: the copied bytes and the signature bytes, when the output
// ends in a line of prefixo and 2 * tamanho digits.
struct Assinado {
  std::string dados, hexa, assinatura;
  bool ok = false;
};

inline Assinado separa(const std::string& saida, const std::string& prefixo = "", std::size_t tamanho = 128) {
  Assinado a;
  const std::size_t linha = prefixo.size() + 2 * tamanho + 2;
  if (saida.size() < linha || saida.compare(saida.size() - 2, 2, "\r\n") != 0 ||
      saida.compare(saida.size() - linha, prefixo.size(), prefixo) != 0)
    return a;
  a.dados = saida.substr(0, saida.size() - linha);
  a.hexa = saida.substr(saida.size() - linha + prefixo.size(), 2 * tamanho);
  a.assinatura = hexa_para_bytes(a.hexa);
  a.ok = a.hexa.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  return a;
}

// A signed output with its signature's digits masked, for a writer whose key
// is made anew each run; any other text as it stands.
inline std::string sem_assinatura(const std::string& saida, const std::string& prefixo = "") {
  const Assinado a = separa(saida, prefixo);
  return a.ok ? a.dados + prefixo + std::string(a.hexa.size(), 'X') + "\r\n" : saida;
}

// The sources of the stream-fault rig's signed copies, made again for every
// run (a signed copy deletes its source): "fonte.bin", 600 bytes (two whole
// pieces of the copy and a part: with the signature line, four writes of
// the output), "nomeada.bin" naming its output "saida.txt" in its first
// line before the same bytes, and the same as "fontes/RFD1.bin" for the
// directory batches.
inline std::string dados_do_rig() {
  std::string s(600, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}
inline void fontes_do_rig() {
  yvtest::write_file("fonte.bin", dados_do_rig());
  yvtest::write_file("nomeada.bin", "saida.txt\r\n" + dados_do_rig());
  std::filesystem::create_directory("fontes");
  yvtest::write_file("fontes/RFD1.bin", "saida.txt\n" + dados_do_rig());
}

// Whether openssl dgst checks the signature of the data with the public key.
inline bool openssl_confirma(const std::string& digesto, const std::string& publica, const Assinado& a) {
  yvtest::write_file("dados.bin", a.dados);
  yvtest::write_file("assinatura.bin", a.assinatura);
  return roda("openssl dgst -" + digesto + " -verify " + publica + " -signature assinatura.bin dados.bin") == 0;
}

// The byte-reverse of a hexadecimal text (pairs of digits reversed).
inline std::string pares_invertidos(const std::string& h) {
  std::string r;
  for (std::size_t i = h.size(); i >= 2; i -= 2) r += h.substr(i - 2, 2);
  return r;
}

}  // namespace signteste

#endif

// Test helper for every log channel: expected log files with the banners' real-clock stamps.
#ifndef YV_GENLOG_TESTE_HPP
#define YV_GENLOG_TESTE_HPP

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "genlog.h"

namespace genlog_teste {

inline std::string tid() { return std::to_string(::gettid()); }

// The banners end in a stamp of the real clock and the system uptime, which
// no test controls: each one is checked against the real time here, and the
// expected text says "{T}" where one stands.
inline std::vector<std::string> carimbos(const std::string& arquivo, time_t desde) {
  static const std::regex re(R"(\[up=(\d*)(s?)\]GMT:(\d+)/(\d+)/(\d+) (\d\d):(\d\d):(\d\d)\((\d+)\)(......))");
  std::vector<std::string> achados;
  const time_t ate = ::time(nullptr);
  for (auto it = std::sregex_iterator(arquivo.begin(), arquivo.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    EXPECT_EQ(m[1].length() > 0, m[2].length() > 0) << m.str();
    time_t t = std::stol(m[9].str());
    EXPECT_GE(t, desde);
    EXPECT_LE(t, ate);
    struct tm g;
    ::gmtime_r(&t, &g);
    const int campos[6] = {g.tm_mday, g.tm_mon + 1, g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::stoi(m[3 + i].str()), campos[i]) << m.str();
    const int compactos[6] = {g.tm_mday, g.tm_mon + 1, g.tm_year % 100, g.tm_hour, g.tm_min, g.tm_sec};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(m[10].str()[static_cast<std::size_t>(i)], GENLOG_byte_compactado(static_cast<unsigned>(compactos[i])));
    achados.push_back(m.str());
  }
  return achados;
}

// The expected bytes with the file's own (checked) stamps put in place of {T}.
inline std::string com_carimbos(std::string esperado, const std::string& arquivo, time_t desde) {
  std::vector<std::string> c = carimbos(arquivo, desde);
  std::size_t i = 0;
  for (std::size_t p; (p = esperado.find("{T}")) != std::string::npos; ++i)
    esperado.replace(p, 3, i < c.size() ? c[i] : "(no stamp in the file)");
  EXPECT_EQ(i, c.size()) << "stamps in the file";
  return esperado;
}

// The whole file compared with the expected bytes.
inline void expect_arquivo(const std::string& caminho, const std::string& esperado, time_t desde) {
  std::ifstream f(caminho, std::ios::binary);
  std::string arquivo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(arquivo, com_carimbos(esperado, arquivo, desde)) << caminho;
}

}  // namespace genlog_teste

#endif

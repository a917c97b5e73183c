// The file server's test fixture: one server on a port of the allocator, logging into the test's folder, with bounded waits for its client and its events.
#ifndef YV_FILESRV_SERVIDOR_TESTE_HPP
#define YV_FILESRV_SERVIDOR_TESTE_HPP

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "filesrv.h"
#include "filesrv_teste.hpp"
#include "yvtest.hpp"

namespace filesrv_teste {

class Servidor : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    ASSERT_EQ(FILESRV_cria(&h, 0), FILESRV_OK);
    FILESRV_log_muda_opcoes(&h, "T", 0x0D);
    porta = yvtest::port();
    FILESRV_muda_porta_base(&h, porta);
  }
  void TearDown() override {
    FILESRV_encerra(&h);
    EXPECT_EQ(h.estado, nullptr);
  }
  bool conecta() {
    return espera([&] { return FILESRV_disponivel(&h) == 1; });
  }
  bool evento(FILESRV_evento* ev) {
    return espera([&] { return FILESRV_ha_evento(&h, ev) == 1; });
  }
  // The server takes a byte a step, so a large file can take minutes on a
  // loaded machine: the wait lasts while the file being received grows
  // (its buffer goes out 4 KB at a time) and gives up once it stands still.
  bool evento_enquanto_cresce(FILESRV_evento* ev, const std::string& arquivo) {
    for (std::uintmax_t antes = 0;;) {
      if (evento(ev)) return true;
      std::error_code erro;
      const std::uintmax_t agora = std::filesystem::file_size(arquivo, erro);
      if (erro || agora <= antes) return false;
      antes = agora;
    }
  }
  std::string nome_rx(int n) {
    char nome[256];
    return FILESRV_nome_arq_rx(&h, nome, n);
  }

  FILESRV_ctrl h{};
  int porta = 0;
};

}  // namespace filesrv_teste

#endif

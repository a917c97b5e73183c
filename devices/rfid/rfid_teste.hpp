// The RFID reader on the rig: a simulated reader that answers the stop command with a line end, on a virtual clock.
#ifndef YV_RFID_TESTE_HPP
#define YV_RFID_TESTE_HPP

#include <cstring>
#include <string>
#include <string_view>

#include "rfid.h"
#include "rig.hpp"
#include "serport.h"
#include "yvtest.hpp"

class RfidLeitor : public ::testing::Test {
 protected:
  void SetUp() override {
    linha_.on_step([this](yvrig::Line& l, std::string_view de) {
      for (char c : de) {
        recebido_ += c;
        if (c == '0' && responde_) l.send(fim_);
      }
    });
  }
  void configura(const std::string& cfg = "") {
    if (!cfg.empty()) yvtest::write_file("YELRFID.CFG", cfg);
    YELRFID_canal = 1;
    const YELRFID_serial s{7, 3, 0, 8};
    ASSERT_EQ(YELRFID_configura(1, &s), 1);
  }
  // The reader sends the bytes; one scheduler step.
  int passo(std::string_view bytes = {}) {
    if (!bytes.empty()) linha_.send(bytes);
    return YELRFID_escalador(1);
  }
  // What the host sent, once its queued bytes were written out.
  const std::string& enviados() {
    SERPORT_escalador();
    yvrig::step();
    return recebido_;
  }
  void avanca_s(int s) { relogio_.advance_ms(int64_t{s} * 1000); }
  std::string proximo(int* r = nullptr) {
    YELRFID_tag t{};
    const int x = YELRFID_transfere(&t, nullptr);
    if (r != nullptr) *r = x;
    return t.epc;
  }

  yvrig::Clock relogio_{1800000000};
  yvrig::Line linha_{1};
  std::string recebido_;
  bool responde_ = true;
  std::string fim_ = "\r";
};

#endif

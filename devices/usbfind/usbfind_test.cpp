// The device finder against fake ls and udevadm programs first on PATH: no device node is made.
#include "usbfind.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "yvtest.hpp"

namespace {

using yvtest::read_file;
using yvtest::write_file;

// Puts fake ls and udevadm in "bin" ahead of the real ones. ls prints the
// lines of "nodes" (no file: nothing, as with no node); udevadm prints the
// attributes of "attrs/<node name>" and logs every call to "udevadm.log".
class UsbFind : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories("bin");
    fs::create_directories("attrs");
    const std::string dir = fs::current_path().string();
    escreve_programa("bin/ls", "#!/bin/sh\n[ -f '" + dir + "/nodes' ] && cat '" + dir + "/nodes'\nexit 0\n");
    escreve_programa("bin/udevadm", "#!/bin/sh\necho \"$*\" >> '" + dir +
                                        "/udevadm.log'\nno=$(basename \"$4\")\n[ -f '" + dir +
                                        "/attrs/'\"$no\" ] && cat '" + dir + "/attrs/'\"$no\"\nexit 0\n");
    const char* p = std::getenv("PATH");
    antigo_ = p != nullptr ? p : "/usr/bin:/bin";
    setenv("PATH", (dir + "/bin:" + antigo_).c_str(), 1);
    procurados_ = YELUSB_cria();
    encontrados_ = YELUSB_cria();
    ASSERT_NE(procurados_, nullptr);
    ASSERT_NE(encontrados_, nullptr);
  }
  void TearDown() override {
    setenv("PATH", antigo_.c_str(), 1);
    YELUSB_destroi(procurados_);
    YELUSB_destroi(encontrados_);
    std::free(procurados_);
    std::free(encontrados_);
  }
  static void escreve_programa(const std::string& path, const std::string& texto) {
    write_file(path, texto);
    chmod(path.c_str(), 0755);
  }
  static void no(int k, const char* vendor, const char* product) {
    write_file("attrs/ttyUSB" + std::to_string(k),
               std::string("  looking at parent device '/devices/pci0000:00/usb1/1-1':\n") +
                   "    ATTRS{idProduct}==\"" + product + "\"\n    ATTRS{idVendor}==\"" + vendor + "\"\n");
  }
  std::string porta(int i) {
    char b[40] = "x";
    EXPECT_EQ(YELUSB_pegou_porta(encontrados_, i, b, 32), YELUSB_OK);
    return b;
  }

  std::string antigo_;
  YELUSB_tabela* procurados_ = nullptr;
  YELUSB_tabela* encontrados_ = nullptr;
};

TEST_F(UsbFind, TwoNodesOfOneDeviceAreAppendedInNodeOrder) {
  write_file("nodes", "/dev/ttyUSB0\n/dev/ttyUSB1\n/dev/ttyUSB2\n");
  no(0, "0403", "6001");
  no(1, "067b", "2303");
  no(2, "0403", "6001");
  YELUSB_adiciona_dispositivo(encontrados_, "aaaa", "bbbb", "/dev/ttyS9");  // kept: the scan appends
  YELUSB_adiciona_dispositivo(procurados_, "0403", "6001", nullptr);
  YELUSB_adiciona_dispositivo(procurados_, "067b", "2303", nullptr);
  YELUSB_adiciona_dispositivo(procurados_, "1234", "5678", nullptr);  // matches nothing
  YELUSB_escaneia_dispositivos(procurados_, encontrados_);
  ASSERT_EQ(YELUSB_quantos_na_tabela(encontrados_), 4);
  EXPECT_EQ(porta(0), "/dev/ttyS9");
  EXPECT_EQ(porta(1), "/dev/ttyUSB0");
  EXPECT_EQ(porta(2), "/dev/ttyUSB2");
  EXPECT_EQ(porta(3), "/dev/ttyUSB1");
  char v[9], p[9];
  ASSERT_EQ(YELUSB_pegou_idVendor(encontrados_, 3, v, 8), YELUSB_OK);
  ASSERT_EQ(YELUSB_pegou_idProduct(encontrados_, 3, p, 8), YELUSB_OK);
  EXPECT_STREQ(v, "067b");
  EXPECT_STREQ(p, "2303");
}

// Nodes are taken as numbered from 0 without gaps: the count decides which are asked.
TEST_F(UsbFind, NoNodeLeavesTheTableUnchangedAndCountDecidesNodes) {
  YELUSB_adiciona_dispositivo(procurados_, "0403", "6001", nullptr);
  YELUSB_escaneia_dispositivos(procurados_, encontrados_);
  EXPECT_EQ(YELUSB_quantos_na_tabela(encontrados_), 0);
  EXPECT_FALSE(std::filesystem::exists("udevadm.log"));

  write_file("nodes", "/dev/ttyUSB0\n/dev/ttyUSB2\n");
  no(2, "0403", "6001");
  YELUSB_escaneia_dispositivos(procurados_, encontrados_);
  EXPECT_EQ(YELUSB_quantos_na_tabela(encontrados_), 0);
  EXPECT_NE(read_file("udevadm.log").find("/dev/ttyUSB1"), std::string::npos);
  EXPECT_EQ(read_file("udevadm.log").find("/dev/ttyUSB2"), std::string::npos);
}

// wc's count is read whole in its 7 characters: "2x" is no count and a
// count of 8 characters is not its first 7 digits; no node is asked.
TEST_F(UsbFind, CountThatIsNoNumberAsksNoNode) {
  write_file("nodes", "/dev/ttyUSB0\n/dev/ttyUSB1\n");
  no(0, "0403", "6001");
  no(1, "0403", "6001");
  YELUSB_adiciona_dispositivo(procurados_, "0403", "6001", nullptr);
  const std::string dir = std::filesystem::current_path().string();
  for (const char* conta : {"2x", "00000002", "-2"}) {
    SCOPED_TRACE(conta);
    escreve_programa("bin/wc", std::string("#!/bin/sh\ncat >/dev/null\necho '") + conta + "'\n");
    YELUSB_escaneia_dispositivos(procurados_, encontrados_);
    EXPECT_EQ(YELUSB_quantos_na_tabela(encontrados_), 0);
    EXPECT_FALSE(std::filesystem::exists("udevadm.log"));
  }
  escreve_programa("bin/wc", "#!/bin/sh\ncat >/dev/null\necho 0000002\n");
  YELUSB_escaneia_dispositivos(procurados_, encontrados_);
  EXPECT_EQ(YELUSB_quantos_na_tabela(encontrados_), 2);
}

// An id with a quote, a blank or ';' could change what the shell runs.
TEST_F(UsbFind, UnsafeIdsMatchNothingAndNeverReachTheShell) {
  write_file("nodes", "/dev/ttyUSB0\n");
  no(0, "0403", "6001");
  const char* ids[] = {"04'3", "04 3", "04;3", "0$(x)", ""};
  for (const char* id : ids) {
    YELUSB_adiciona_dispositivo(procurados_, id, "6001", nullptr);
    YELUSB_adiciona_dispositivo(procurados_, "0403", id, nullptr);
  }
  YELUSB_escaneia_dispositivos(procurados_, encontrados_);
  EXPECT_EQ(YELUSB_quantos_na_tabela(encontrados_), 0);
  EXPECT_FALSE(std::filesystem::exists("udevadm.log"));
}

// An id past 8 characters or a path past 32 is not cut to another device's:
// the entry is refused; at the limit it is kept whole.
TEST_F(UsbFind, EntriesPastTheirFieldAreRefusedAndCopiesAreBounded) {
  EXPECT_EQ(YELUSB_adiciona_dispositivo(procurados_, "012345678", nullptr, nullptr), YELUSB_FALHA);
  EXPECT_EQ(YELUSB_adiciona_dispositivo(procurados_, nullptr, "012345678", nullptr), YELUSB_FALHA);
  EXPECT_EQ(YELUSB_adiciona_dispositivo(procurados_, "0123", "4567",
                                        "/dev/serial/by-id/usb-FTDI_FT232R_0123456789"),
            YELUSB_FALHA);
  EXPECT_EQ(YELUSB_quantos_na_tabela(procurados_), 0);
  ASSERT_EQ(YELUSB_adiciona_dispositivo(procurados_, "01234567", nullptr, "/dev/serial/by-id/usb-FTDI_FT232"),
            YELUSB_OK);
  char b[40];
  ASSERT_EQ(YELUSB_pegou_idVendor(procurados_, 0, b, 20), YELUSB_OK);
  EXPECT_STREQ(b, "01234567");
  ASSERT_EQ(YELUSB_pegou_idProduct(procurados_, 0, b, 20), YELUSB_OK);
  EXPECT_STREQ(b, "");
  ASSERT_EQ(YELUSB_pegou_porta(procurados_, 0, b, 39), YELUSB_OK);
  EXPECT_EQ(std::string(b).size(), 32u);
  // length characters and the NUL at buffer[length]; below 0 nothing is written.
  std::memset(b, 'x', sizeof b);
  ASSERT_EQ(YELUSB_pegou_porta(procurados_, 0, b, 4), YELUSB_OK);
  EXPECT_STREQ(b, "/dev");
  EXPECT_EQ(b[5], 'x');
  std::memset(b, 'x', sizeof b);
  EXPECT_EQ(YELUSB_pegou_porta(procurados_, 0, b + 1, -1), YELUSB_FALHA);
  EXPECT_EQ(b[0], 'x');
  EXPECT_EQ(YELUSB_pegou_porta(procurados_, 1, b, 4), YELUSB_FALHA);
  EXPECT_EQ(YELUSB_pegou_porta(procurados_, -1, b, 4), YELUSB_FALHA);
  EXPECT_EQ(YELUSB_pegou_porta(encontrados_, 0, b, 4), YELUSB_FALHA);
  EXPECT_EQ(YELUSB_quantos_na_tabela(nullptr), 0);
  YELUSB_destroi(procurados_);
  EXPECT_EQ(YELUSB_quantos_na_tabela(procurados_), 0);
  EXPECT_EQ(YELUSB_pegou_porta(procurados_, 0, b, 4), YELUSB_FALHA);
}

}  // namespace

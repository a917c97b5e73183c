// Test peers started by the CTest fixtures of testing/peers: where a peer listens, the HTTP peer's scripts and records, the FTP peers' folders.
#ifndef YV_TEST_PEER_HPP
#define YV_TEST_PEER_HPP

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "yvtest.hpp"

namespace yvtest {

// A peer named in yv_test_peers; ok() is false when the test runs outside
// CTest or the peer did not start.
class Peer {
 public:
  explicit Peer(const std::string& name) {
    const char* base = std::getenv("YV_PEERS");
    if (base == nullptr) return;
    dir_ = std::string(base) + "/" + name;
    port_ = std::atoi(read_file(dir_ + "/port").c_str());
  }
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  std::string endereco() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  std::string dir_;
  int port_ = 0;
};

// One recorded request of the HTTP peer.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header of that name (any case); empty when absent.
  std::string header(const std::string& name) const {
    for (const auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return "";
  }
  int count(const std::string& name) const {
    return static_cast<int>(std::count_if(headers.begin(), headers.end(), [&](const auto& kv) {
      return strcasecmp(kv.first.c_str(), name.c_str()) == 0;
    }));
  }
};

// The HTTP peer seen by one test: a tag of the test's own is the first
// segment of every path it uses (testing/peers/http_peer.py). Another peer
// that keeps the same scripts and records (the substitute store server of
// platform/storesrv) is named by its peer name.
class HttpPeer : public Peer {
 public:
  explicit HttpPeer(const std::string& nome = "http") : Peer(nome) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    tag_ = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid());
    for (char& c : tag_)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  }
  const std::string& tag() const { return tag_; }
  // "127.0.0.1:port/tag" and a rest, for URLs and settings.
  std::string lugar(const std::string& resto = "") const { return endereco() + "/" + tag_ + resto; }
  std::string url(const std::string& resto = "") const { return "http://" + lugar(resto); }
  // One reply or a JSON list of replies for this test's requests.
  void script(const std::string& json) const { write_file(dir() + "/scripts/" + tag_, json); }

  std::vector<HttpRequest> requests() const {
    std::vector<HttpRequest> out;
    for (int n = 1;; ++n) {
      std::string path = dir() + "/records/" + tag_ + "/" + std::to_string(n);
      if (!std::filesystem::exists(path)) break;
      out.push_back(parse(read_file(path)));
    }
    return out;
  }

 private:
  static HttpRequest parse(const std::string& raw) {
    HttpRequest r;
    size_t end = raw.find("\r\n\r\n");
    std::string head = raw.substr(0, end);
    r.body = end == std::string::npos ? "" : raw.substr(end + 4);
    size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
      size_t eol = head.find("\r\n", pos);
      std::string line = head.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
      if (first) {
        size_t a = line.find(' '), b = line.rfind(' ');
        r.method = line.substr(0, a);
        r.target = a == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
        r.version = b == std::string::npos ? "" : line.substr(b + 1);
        first = false;
      } else if (size_t colon = line.find(':'); colon != std::string::npos) {
        size_t v = line.find_first_not_of(' ', colon + 1);
        r.headers.emplace_back(line.substr(0, colon), v == std::string::npos ? "" : line.substr(v));
      }
      if (eol == std::string::npos) break;
      pos = eol + 2;
    }
    return r;
  }

  std::string tag_;
};

// The FTP or SFTP peer ("ftp", "sftp") seen by one test: a folder of the
// test's own in the home of the peer's user, filled straight on disk and
// given to that user. Either server starts in the home, so url() names the
// same folder on both.
class FtpPeer : public Peer {
 public:
  explicit FtpPeer(const std::string& nome) : Peer(nome), sftp_(nome == "sftp") {
    if (!ok()) return;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    tag_ = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid());
    for (char& c : tag_)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
    uid_ = static_cast<uid_t>(std::atol(read_file(dir() + "/uid").c_str()));
    gid_ = static_cast<gid_t>(std::atol(read_file(dir() + "/gid").c_str()));
    pasta("");
  }
  bool sftp() const { return sftp_; }
  // "ftp://127.0.0.1:port" or "sftp://127.0.0.1:port", the "ftp_endereco".
  std::string servidor() const { return std::string(sftp_ ? "sftp" : "ftp") + "://" + endereco(); }
  // The test's folder as seen from the home, the "ftp_path".
  std::string caminho(const std::string& resto = "") const { return (sftp_ ? "~/" : "") + tag_ + resto; }
  std::string url(const std::string& resto = "") const { return servidor() + "/" + caminho(resto); }
  // The same folder on disk.
  std::string local(const std::string& resto = "") const { return dir() + "/raiz/" + tag_ + resto; }
  // The user's credentials, the general layer of the settings "YFTP".
  void credenciais() const { write_file("YFTP0000.CFG", read_file(dir() + "/YFTP0000.CFG")); }

  // A folder (with its parents) of the test's folder, the user's.
  void pasta(const std::string& resto) const {
    std::filesystem::create_directories(local(resto));
    // resto begins with "/"; the folders up to the test's own are the user's.
    for (std::string p = resto;;) {
      EXPECT_EQ(::chown(local(p).c_str(), uid_, gid_), 0) << local(p);
      if (p.empty()) break;
      const size_t barra = p.rfind('/');
      p = barra == std::string::npos ? "" : p.substr(0, barra);
    }
  }
  // A file of the test's folder, the user's, modified at the given time
  // (seconds since 1970; 0 leaves it now).
  void arquivo(const std::string& resto, const std::string& conteudo, std::time_t quando = 0) const {
    const size_t barra = resto.rfind('/');
    if (barra != std::string::npos && barra > 0) pasta(resto.substr(0, barra));
    write_file(local(resto), conteudo);
    EXPECT_EQ(::chown(local(resto).c_str(), uid_, gid_), 0);
    if (quando != 0) {
      struct timeval t[2] = {{quando, 0}, {quando, 0}};
      EXPECT_EQ(::utimes(local(resto).c_str(), t), 0);
    }
  }

 private:
  bool sftp_;
  std::string tag_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace yvtest

#endif

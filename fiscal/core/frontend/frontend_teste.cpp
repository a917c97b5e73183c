// The scripted transport of the front end's tests and the build's pieces
// (version text, frontend::transporte) that a driver would define.
#include "frontend_teste.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fplog.h"
#include "frontend.h"
#include "yvtest.hpp"

#include "yv_text.hpp"

// Stands in for a printer driver: frames leaving the front end are recorded and answered from
// scripts keyed by command code and text. One static transport serves both the front end and the
// tests, so a test sets its script first, calls the front end, then reads the records. The
// Frontend fixture adds default scripts, a log folder and an envelope hook, and gives the log back
// as lines without their prefix.
extern "C" const char ECFIF_texto_id_versao[] = "ECFIY 9.9.9";

namespace frontend_teste {

TransporteTeste& teste() {
  static TransporteTeste t;
  return t;
}

// Replaces the whole script of that code and text, dropping answers not yet used. The text "*"
// answers frames whose exact text has no script.
void TransporteTeste::roteiro(int codigo, const std::string& texto, std::vector<Resposta> respostas) {
  roteiros_[{codigo, texto}] = std::deque<Resposta>(respostas.begin(), respostas.end());
}

std::vector<Envio> TransporteTeste::de(int codigo) const {
  std::vector<Envio> v;
  for (const auto& e : enviados)
    if (e.codigo == codigo) v.push_back(e);
  return v;
}

int TransporteTeste::envia(frontend::Quadro& quadro, frontend::Resposta& resposta) {
  Envio e{quadro.codigo(), std::string(quadro.texto_terminado(), static_cast<std::size_t>(quadro.n)),
          quadro.bytes[frontend::kPosTamanho]};
  enviados.push_back(e);
  auto it = roteiros_.find({e.codigo, e.texto});
  if (it == roteiros_.end()) it = roteiros_.find({e.codigo, "*"});
  Resposta r;
  if (it != roteiros_.end() && !it->second.empty()) {
    r = it->second.front();
    // The last answer is never removed, so it repeats: {43, 0} gives 43 once and then 0, while
    // {43} alone stays busy for as many calls as come.
    if (it->second.size() > 1) it->second.pop_front();
  }
  if (!r.deixa) {
    std::size_t n = r.bytes.size() < frontend::Resposta::kCapacidade ? r.bytes.size() : frontend::Resposta::kCapacidade;
    std::memcpy(resposta.bytes, r.bytes.data(), n);
    // The length is the scripted one even when the copy was cut, so a 600-byte script reports 600
    // and the caller's own bounding gets tested.
    resposta.tamanho = static_cast<int>(r.bytes.size());
  }
  return r.resultado;
}

int TransporteTeste::executa_especial(int codigo, const char* texto, frontend::Resposta& resposta) {
  especiais.emplace_back(codigo, texto == nullptr ? "" : texto);
  resposta.tamanho = 0;
  return resultado_especial;
}

void TransporteTeste::versoes(char* linha, std::size_t tamanho) { yv::copy_text(linha, tamanho, "ECFIY 9.9.9; MOTOR 1.0"); }

int TransporteTeste::descreve(const char* caminho) {
  descritos.emplace_back(caminho == nullptr ? "(null)" : caminho);
  return resultado_descreve;
}

std::string versao(int maior, int menor, int modelo, int colunas, int byte8, int byte23) {
  std::string v(24, '\0');
  v[0] = static_cast<char>(maior);
  v[1] = static_cast<char>(menor);
  v[2] = static_cast<char>(modelo);
  v[3] = static_cast<char>(colunas);
  v[8] = static_cast<char>(byte8);
  v[23] = static_cast<char>(byte23);
  return v;
}

// The length 18 is explicit because the fifth byte is zero; built from the bare literal, the
// string would stop after 4 bytes.
std::string fabricacao() { return std::string("\x12\x34\x56\x78\x00\x03\x00\x07\x00\x01\x00\x05\x01\x23\x24\x00\x00\x07", 18); }

void impressora_legivel(TransporteTeste& t) {
  t.roteiro(0x51, "*", {Resposta(0, fabricacao())});
  // The text is four digits of address and two of length, as reading 70 bytes at 0 sends "000070";
  // here "02" is matched by a 2-byte reply.
  t.roteiro(0x50, "000102", {Resposta(0, std::string("\x00\x01", 2))});
  // The day block of each firmware generation: idle, 17/12/26, COO 123.
  for (const char* endereco : {"117607", "117207", "095207", "022007"})
    t.roteiro(0x50, endereco, {Resposta(0, std::string("\x02\x17\x12\x26\x00\x01\x23", 7))});
  // The counters of the oldest firmware.
  for (const char* endereco : {"057902", "023302", "057102", "057302", "057502", "057702"})
    t.roteiro(0x50, endereco, {Resposta(0, std::string("\x00\x42", 2))});
}

void Frontend::SetUp() {
  base_ = std::filesystem::current_path().string() + "/base";
  std::filesystem::create_directory(base_);
  yvtest::write_file("GENLOGER.CFG", "BASE=" + base_ + "\n");
  FPLOG_modo = 1;
  impressora_legivel(t);
  // The hook captures nothing, so its records go to static vectors, which outlive the fixture
  // object.
  ECFIF_pfunc_envelope = [](int estagio, uint64_t* contexto) {
    estagios().push_back(estagio);
    contextos().push_back(contexto);
  };
}

void Frontend::TearDown() { ECFIF_pfunc_envelope = nullptr; }

std::vector<int>& Frontend::estagios() {
  static std::vector<int> v;
  return v;
}

std::vector<uint64_t*>& Frontend::contextos() {
  static std::vector<uint64_t*> v;
  return v;
}

// Closes the log before reading it. A missing folder means no lines, and text after the last CR LF
// is left out.
std::vector<std::string> Frontend::log() const {
  FPLOG_fecha();
  std::vector<std::string> linhas;
  std::filesystem::path dir = base_ + "/LOG_ECF";
  if (!std::filesystem::exists(dir)) return linhas;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    std::string s = yvtest::read_file(f.path().string());
    std::size_t ini = 0;
    for (std::size_t fim; (fim = s.find("\r\n", ini)) != std::string::npos; ini = fim + 2) {
      std::string l = s.substr(ini, fim - ini);
      // The prefix is the time code and the thread id, then a blank.
      std::size_t a = l.find(' ');
      std::size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
      // Keeps what follows the second blank, so "a b x3C#5" gives "x3C#5"; a line with fewer
      // blanks is dropped.
      if (b != std::string::npos) linhas.push_back(l.substr(b + 1));
    }
  }
  return linhas;
}

std::vector<std::string> Frontend::log_driver() const {
  std::vector<std::string> v;
  for (const auto& l : log())
    if (l.rfind("FPLOG", 0) != 0 && l.find("(lnx){T}") == std::string::npos) v.push_back(l);
  return v;
}

}  // namespace frontend_teste

namespace frontend {
Transporte& transporte() { return frontend_teste::teste(); }
}  // namespace frontend

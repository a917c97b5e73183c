// Every reading of the Bematech MFD driver against the simulated printer,
// with each numeric field of the printer's replies mutated: a reply that is
// not the number it stands for fails the reading and leaves the caller's
// buffer as it was, or gives what the clean reply gave.
#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"
#include "mutacao.hpp"
#include "quadro_serial_rigs_teste.hpp"

namespace {

using mutacao::Campo;
using mutacao::Leitura;
using mutacao::Saida;

// Where one reply of a reading comes from: a variable of command 35, or a
// command of its own.
struct Fonte {
  // Only one of the two is set and the other stays at -1. roteiro decides by testing variavel >=
  // 0, so 0 would count as a real variable number and -1 has to remain the mark for a reply that
  // comes from a command.
  int variavel = -1;
  int comando = -1;
};
Fonte var(int v) { return {v, -1}; }
Fonte cmd(int c) { return {-1, c}; }

// Takes ints so that values such as 0x80 need no cast at the call, and appends byte by byte so
// that zeros inside a reply survive. b({0x00, 0x07}) is two bytes long, where a C string would
// have ended before the first one.
std::string b(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s += static_cast<char>(c);
  return s;
}
// n zero bytes with `valor` written at p.
std::string com(std::size_t n, std::initializer_list<std::pair<std::size_t, std::string>> valores) {
  std::string s(n, '\0');
  // The replaced span is as long as the value, so a field overwrites zeros and the reply keeps its
  // n bytes. That holds only while p + v.size() stays within n: nine bytes at 210 fill 210 to 218,
  // the last bytes of a 219-byte reply, and one more would lengthen it. Entries are applied in the
  // order given.
  for (const auto& [p, v] : valores) s.replace(p, v.size(), v);
  return s;
}

// Describes the driver's readings as data and lets the mutation runner drive them. A Leitura holds
// the unmutated replies, the numeric fields inside them and a function that loads a set of replies
// into the simulated printer, calls the driver and returns its result with its output. Those
// functions keep a pointer to the fixture, so a table must not outlive the test that built it.
class BmtcMutacao : public Bmtc {
 protected:
  // The settings are assigned after the base's SetUp, so whatever the base does to them cannot
  // undo the protocol flag, the model and the column count that the replies in the table are
  // written for.
  void SetUp() override {
    Bmtc::SetUp();
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 12;
    ECFBMTC_num_col_ecf = 48;
    impressora_mfd();
    // A reply the driver goes on waiting for costs it the full reply wait, 30 s by its own clock.
    // With hundreds of mutations to run, those waits have to pass on the fast clock.
    relogio_rapido();
  }
  void TearDown() override {
    bmtc::libera_itens();
    Bmtc::TearDown();
  }

  // The printer answers each source with its reply, every time it is asked,
  // byte for byte as given (its own variables are zero-filled to size).
  void roteiro(const std::vector<Fonte>& fontes, const std::vector<std::string>& respostas) {
    // The two vectors run in parallel: respostas[i] answers fontes[i], with no check on the
    // lengths, so there must be at least one reply per source. A variable listed twice would keep
    // its last reply.
    std::map<int, std::string> variaveis;
    for (std::size_t i = 0; i < fontes.size(); ++i) {
      if (fontes[i].variavel >= 0) {
        variaveis[fontes[i].variavel] = respostas[i];
      } else {
        Resposta r;
        r.data = respostas[i];
        // Replies of whole commands go into the simulator's own table by command number and stay
        // there until replaced. Only variables go through the script below, because they all
        // arrive as the same command 35 and differ in its argument.
        ecf.answers[fontes[i].comando] = r;
      }
    }
    // The map is captured by value, since the script is called long after roteiro has returned.
    // Assigning it replaces any script set before, so a reading that needs one of its own must
    // wrap this one after calling roteiro.
    ecf.script = [variaveis](const Pedido& p) -> std::optional<Resposta> {
      auto it = variaveis.find(p.variable());
      // Returning nullopt leaves the request to the simulator, so variables outside the list, and
      // commands answered through ecf.answers, are not handled here.
      if (it == variaveis.end()) return std::nullopt;
      Resposta r;
      r.data = it->second;
      return r;
    };
  }

  // The printer answering a run's answers on the sources.
  quadro_serial_rigs::Carga carga(std::vector<Fonte> fontes) {
    // The sources are copied into the function because it runs later, once per set of replies,
    // when the argument of carga is gone. The vector it receives must follow the order of those
    // sources.
    return [this, fontes](const std::vector<std::string>& r) { roteiro(fontes, r); };
  }
  Leitura em_buffer(std::string nome, std::vector<Fonte> fontes, std::vector<std::string> limpas,
                    std::vector<Campo> campos, std::size_t n, std::function<int(unsigned char*)> chama,
                    bool primeiro_nul = false) {
    return quadro_serial_rigs::em_buffer(std::move(nome), carga(std::move(fontes)), std::move(limpas),
                                         std::move(campos), n, std::move(chama), primeiro_nul);
  }
  // A reading whose output is ECFIF_retornado, whole, and its length.
  Leitura em_retornado(std::string nome, std::vector<Fonte> fontes, std::vector<std::string> limpas,
                       std::vector<Campo> campos, std::function<int()> chama) {
    return quadro_serial_rigs::em_retornado(std::move(nome), carga(std::move(fontes)), std::move(limpas),
                                            std::move(campos), std::move(chama), ECFBMTC_TAM_RETORNADO,
                                            retornado_todo);
  }
  static std::string retornado_todo() {
    // The buffer is taken at its full fixed size, zeros included, with the length appended as
    // decimal text. A failed reading that changed a byte past the reported length, or only the
    // length, therefore still shows as a difference. As the buffer part has a constant size, the
    // number always starts at the same place.
    return std::string(reinterpret_cast<const char*>(ECFIF_retornado), ECFBMTC_TAM_RETORNADO) +
           std::to_string(ECFIF_tam_retorno);
  }
  // An information code read with ECFIF_le_info (fresh) into the caller's text.
  Leitura info(int codigo, std::vector<Fonte> fontes, std::vector<std::string> limpas, std::vector<Campo> campos) {
    return quadro_serial_rigs::le_info(ECFIF_le_info, codigo, carga(std::move(fontes)), std::move(limpas),
                                       std::move(campos), ECFBMTC_TAM_INFO);
  }
  Leitura info_modo(int codigo, std::vector<Fonte> fontes, std::vector<std::string> limpas,
                    std::vector<Campo> campos) {
    // The ",0" in the name tells this row from the one ECFIF_le_info has for the same code. The
    // code is captured by value because the call happens when the table is run, not when it is
    // built.
    return em_buffer("ECFIF_le_info_modo(" + std::to_string(codigo) + ",0)", std::move(fontes), std::move(limpas),
                     std::move(campos), ECFBMTC_TAM_INFO,
                     [codigo](unsigned char* t) { return ECFIF_le_info_modo(reinterpret_cast<char*>(t), codigo, 0); },
                     true);
  }

  // Builds the table afresh on each call, for both tests. A row names its sources, their unmutated
  // replies in the same order, and the fields to mutate. A field gives its label, its offset, its
  // length and, last, the index of the reply it lies in, 0 when left out: bcd("GT", 210, 9, 1) is
  // nine bytes at 210 of the second reply. Reordering the sources of a row means renumbering its
  // fields.
  std::vector<Leitura> tabela() {
    using mutacao::bcd;
    using mutacao::bcd_data;
    using mutacao::digitos;
    using mutacao::hex;
    using mutacao::texto;
    // Replies of the totals: command 27 (219 bytes: sixteen totalizers, the
    // three others at 112, 119, 126, the grand total at 210), command 88
    // (621: the day's initial grand total at 150, the COO at 5, the rate
    // totals from 159, the date at 618), command 87 (436), command 29 (7).
    const std::string c27 = com(219, {{0, b({0, 0, 0, 0, 0, 0x18, 0x50})},
                                      {112, b({0, 0, 0, 0, 0, 0x01, 0x10})},
                                      {119, b({0, 0, 0, 0, 0, 0x01, 0x20})},
                                      {126, b({0, 0, 0, 0, 0, 0x01, 0x30})},
                                      {210, b({0, 0, 0, 0, 0, 0x09, 0x87, 0x65, 0x43})}});
    // The offsets are tied to each other: the nine bytes of the initial grand total at 150 end at
    // 158, just before the rate totals at 159, and the three date bytes at 618 end the record at
    // 620. The initial total is 9000000 against 9876543 in command 27, so the pair handed to code
    // 22 differs by 876543 and is not in reverse order.
    const std::string c88 = com(621, {{1, b({0x00, 0x41})},
                                      {3, b({0x00, 0x12})},
                                      {5, b({0x00, 0x12, 0x34})},
                                      {22, b({0x00, 0x07})},
                                      {150, b({0, 0, 0, 0, 0, 0x09, 0x00, 0x00, 0x00})},
                                      {159, b({0, 0, 0, 0, 0, 0x02, 0x00})},
                                      {159 + 7 * 27, b({0, 0, 0, 0, 0, 0x03, 0x00})},
                                      {348, b({0, 0, 0, 0, 0, 0x00, 0x50})},
                                      {586, b({0x18, 0x00})},
                                      {618, b({0x16, 0x12, 0x26})}});
    // Six neighbouring totals of seven bytes, holding 100 to 600 in steps of 100, so a reading
    // that took the wrong slot would meet another value. Codes 300, 330 and 360 name pairs 21
    // bytes apart: 168 with 189, 154 with 175 and 161 with 182, which add up to 900, 500 and 700.
    const std::string c87 = com(436, {{154, b({0, 0, 0, 0, 0, 0x01, 0x00})},
                                      {161, b({0, 0, 0, 0, 0, 0x02, 0x00})},
                                      {168, b({0, 0, 0, 0, 0, 0x03, 0x00})},
                                      {175, b({0, 0, 0, 0, 0, 0x04, 0x00})},
                                      {182, b({0, 0, 0, 0, 0, 0x05, 0x00})},
                                      {189, b({0, 0, 0, 0, 0, 0x06, 0x00})}});
    const std::string c29 = b({0, 0, 0, 0, 0, 0x12, 0x34});
    // Command 26: the first rate 18.00, the second 05.50 (33 bytes).
    const std::string c26 = com(33, {{1, b({0x18, 0x00, 0x05, 0x50})}});
    // The flags count from the highest bit: 0x40 is 01000000, so the first rate's bit is clear and
    // the second's is set. That is why the row for code 200 mutates the first rate with totalizer
    // 0, and the row for code 250 the second rate with totalizer 1, seven bytes further on.
    const std::string v29 = b({0x40, 0x00});  // the second rate is ISS
    // Nine characters of brand and model, then eight hexadecimal digits, then three zero bytes, 20
    // in all. The zeros are added as a counted string because a literal would stop at the first
    // one. The digits include letters, so the number has to be checked as hexadecimal, not as
    // decimal.
    const std::string serie = std::string("MP4000TH-0123ABCD") + std::string(3, '\0');

    std::vector<Leitura> t;
    t.push_back(info(1, {cmd(29)}, {c29}, {bcd("subtotal", 0, 7)}));
    t.push_back(info(3, {cmd(29)}, {c29}, {bcd("subtotal", 0, 7)}));
    t.push_back(info(20, {cmd(88)}, {c88}, {bcd("GT inicial", 150, 9)}));
    t.push_back(info(21, {cmd(27)}, {c27}, {bcd("GT", 210, 9), bcd("totalizador 0", 0, 7)}));
    // Two replies make this answer, so a fault in either must fail it. The first field lies in the
    // reply of command 88 and the second, with index 1, in that of command 27.
    t.push_back(info(22, {cmd(88), cmd(27)}, {c88, c27}, {bcd("GT inicial", 150, 9), bcd("GT", 210, 9, 1)}));
    // Counters are packed two digits to a byte and keep their leading zeros: 00 07 reads as
    // "0007", and three bytes such as 00 12 34 give six digits.
    t.push_back(info(31, {var(14)}, {b({0x00, 0x07})}, {bcd("numero do ECF", 0, 2)}));
    t.push_back(info(40, {var(41)}, {b({0x01, 0x00, 0x02})}, {bcd("firmware", 0, 3)}));
    t.push_back(info(42, {var(11)}, {b({0x00, 0x03})}, {bcd("substituicoes", 0, 2)}));
    // This variable is text, not BCD: two digits, a comma at offset 2, two digits and a closing
    // zero byte. The digit runs are separate fields so that the comma is left alone. The code
    // answers what is left of 100,00, as "12,34" gives "8766", so 02,50 stands for 9750.
    t.push_back(info(49, {var(61)}, {"02,50" + std::string(1, '\0')},
                     {digitos("inteira", 0, 2), digitos("decimal", 3, 2)}));
    t.push_back(info(51, {var(6)}, {b({0x00, 0x12, 0x34})}, {bcd("COO", 0, 3)}));
    t.push_back(info(52, {cmd(88)}, {c88}, {bcd("COO da reducao", 5, 3)}));
    t.push_back(info(53, {var(9)}, {b({0x00, 0x41})}, {bcd("CRZ", 0, 2)}));
    t.push_back(info(54, {var(8)}, {b({0x00, 0x42})}, {bcd("contador 8", 0, 2)}));
    t.push_back(info(55, {var(10)}, {b({0x00, 0x05})}, {bcd("CRO", 0, 2)}));
    t.push_back(info(56, {var(55)}, {b({0x00, 0x01, 0x99})}, {bcd("CCF", 0, 3)}));
    t.push_back(info(57, {var(7)}, {b({0x00, 0x00, 0x77})}, {bcd("GNF", 0, 3)}));
    t.push_back(info(58, {var(54)}, {b({0x00, 0x00, 0x03})}, {bcd("relatorios", 0, 3)}));
    t.push_back(info(59, {var(52)}, {b({0x00, 0x09})}, {bcd("CDC", 0, 2)}));
    t.push_back(info(63, {var(41)}, {b({0x01, 0x00, 0x02})}, {bcd("firmware", 0, 3)}));
    t.push_back(info(70, {cmd(88)}, {c88}, {bcd("primeiro total", 159, 7), bcd("ultimo total", 159 + 7 * 27, 7)}));
    t.push_back(info(100, {cmd(27)}, {c27}, {bcd("total de 129", 126, 7)}));
    t.push_back(info(110, {cmd(27)}, {c27}, {bcd("total de 115", 112, 7)}));
    t.push_back(info(120, {cmd(27)}, {c27}, {bcd("total de 122", 119, 7)}));
    // Three replies feed this code, and the totalizer carries index 2 because command 27 comes
    // last. The reply of variable 29 has no field here: it is a set of flag bits, where any
    // pattern is a valid value.
    t.push_back(info(200, {cmd(26), var(29), cmd(27)}, {c26, v29, c27},
                     {bcd("aliquota 1", 1, 2), bcd("totalizador 0", 0, 7, 2)}));
    t.push_back(info(250, {cmd(26), var(29), cmd(27)}, {c26, v29, c27},
                     {bcd("aliquota 2", 3, 2), bcd("totalizador 1", 7, 7, 2)}));
    t.push_back(info(300, {cmd(87)}, {c87}, {bcd("cancelamentos 1", 168, 7), bcd("cancelamentos 2", 189, 7)}));
    t.push_back(info(330, {cmd(87)}, {c87}, {bcd("descontos 1", 154, 7), bcd("descontos 2", 175, 7)}));
    t.push_back(info(360, {cmd(87)}, {c87}, {bcd("acrescimos 1", 161, 7), bcd("acrescimos 2", 182, 7)}));
    t.push_back(info_modo(21, {cmd(27)}, {c27}, {bcd("GT", 210, 9)}));

    // Five variables are gathered into one record, so a bad digit in the last must leave
    // ECFIF_retornado as it was, just like one in the first. The indices 0 to 4 follow the
    // sources; brand and serial number share reply 3, split at byte 9.
    t.push_back(em_retornado("ECFIF_le_fabricacao", {var(11), var(9), var(59), var(40), var(10)},
                             {b({0x00, 0x03}), b({0x00, 0x41}), b({0x20, 0x05}), serie, b({0x00, 0x05})},
                             {bcd("substituicoes", 0, 2), bcd("CRZ", 0, 2, 1), bcd("reducoes livres", 0, 2, 2),
                              texto("marca", 0, 9, 3), hex("numero de fabricacao", 9, 8, 3), bcd("CRO", 0, 2, 4)},
                             [] { return ECFIF_le_fabricacao(); }));
    t.push_back(em_retornado("ECFIF_versao", {var(41), var(60)},
                             {b({0x01, 0x00, 0x02}), ecf.variables[60]},
                             {bcd("firmware", 0, 3), texto("modelo", 0, 42, 1)}, [] {
                               // The firmware kept by the driver is cleared before the call, so a
                               // run starts from the same state whatever an earlier reading left
                               // there.
                               ECFIF_versao_firmware = 0;
                               return ECFIF_versao();
                             }));
    // Nine variables fill one 100-byte record of the caller, and a field's index is the position
    // of its variable in the source list, not the variable's number: the COO has index 8 because
    // var(6) is listed ninth.
    t.push_back(em_buffer("ECFIF_le_configuracao",
                          {var(14), var(41), var(11), var(9), var(59), var(40), var(10), var(27), var(6)},
                          {b({0x00, 0x07}), b({0x01, 0x00, 0x02}), b({0x00, 0x03}), b({0x00, 0x41}),
                           b({0x20, 0x05}), serie, b({0x00, 0x05}), b({0x00, 0x01, 0x50}), b({0x00, 0x12, 0x34})},
                          {bcd("numero do ECF", 0, 2), bcd("firmware", 0, 3, 1), bcd("substituicoes", 0, 2, 2),
                           bcd("CRZ", 0, 2, 3), bcd("reducoes livres", 0, 2, 4),
                           hex("numero de fabricacao", 9, 8, 5), bcd("CRO", 0, 2, 6), bcd("variavel 27", 0, 3, 7),
                           bcd("COO", 0, 3, 8)},
                          100, [](unsigned char* cfg) { return ECFIF_le_configuracao(cfg); }));
    // Both indices read the same two replies, so each must reject a bad digit in either rate. The
    // index goes into the name to keep the rows apart and is captured by value, as the loop
    // variable is gone when the row runs.
    for (int indice : {0, 1})
      t.push_back(em_buffer("ECFIF_le_tributacao(" + std::to_string(indice) + ")", {cmd(26), var(29)}, {c26, v29},
                            {bcd("aliquotas 1", 1, 2), bcd("aliquotas 2", 3, 2)}, 10,
                            [indice](unsigned char* r) { return ECFIF_le_tributacao(indice, r); }));
    t.push_back(em_retornado("ECFIF_le_relogio", {var(23)}, {b({0x17, 0x12, 0x26, 0x10, 0x30, 0x05})},
                             {bcd_data("data e hora", 0, "DDMMAAhhmmss")}, [] { return ECFIF_le_relogio(); }));
    // Variable 29 is read ahead of command 88, hence index 1 on the fields. The counters lie side
    // by side: two bytes at 1, two at 3 and three at 5.
    t.push_back(em_buffer("ECFIF_le_rz", {var(29), cmd(88)}, {b({0x40, 0x00}), c88},
                          {bcd("CRZ", 1, 2, 1), bcd("CRO", 3, 2, 1), bcd("COO", 5, 3, 1), bcd("contador", 22, 2, 1),
                           bcd("GT", 150, 9, 1), bcd("total 0", 159, 7, 1), bcd("cancelamentos", 348, 7, 1),
                           bcd("aliquota 0", 586, 2, 1), bcd_data("data", 618, "DDMMAA", 1)},
                          120 * 8, [](unsigned char* r) { return ECFIF_le_rz(r, 0); }));
    // The identification kept in the driver: the firmware and the protocol.
    {
      // Written out by hand because this reading has no output buffer: its result stays in two
      // globals, joined here as "firmware/protocol". The untouched state "0/1" is the firmware
      // cleared just before the call and the protocol bit that SetUp sets, so a failed reading
      // that altered either one is caught.
      Leitura l;
      l.nome = "ECFIF_apenas_versao";
      l.respostas = {b({0x01, 0x00, 0x02})};
      l.campos = {bcd("firmware", 0, 3)};
      l.intocada = "0/1";
      l.le = [this](const std::vector<std::string>& r) {
        return mutacao::em_filho([&] {
          roteiro({var(41)}, r);
          // An MFD printer leaves the older protocol's variable 1 unanswered,
          // so a lost variable 41 is not taken for an older printer.
          auto mfd = ecf.script;
          // The script made by roteiro is copied first and the new one holds that copy. Calling
          // ecf.script from inside the wrapper would make it call itself without end.
          ecf.script = [mfd](const Pedido& p) -> std::optional<Resposta> {
            if (p.variable() != 1) return mfd(p);
            Resposta calada;
            calada.silent = true;
            return calada;
          };
          ECFIF_versao_firmware = 0;
          const int rc = ECFIF_apenas_versao();
          return Saida{rc, std::to_string(ECFIF_versao_firmware) + "/" + std::to_string(BMTCLOCAL_flg_vers & 1)};
        });
      };
      t.push_back(l);
    }
    // The day's check answers by the printer's dates: a code other than the
    // failure for a reply it cannot use is what it read them as.
    {
      Leitura l;
      l.nome = "ECFIF_verifica";
      l.respostas = {b({0x17, 0x12, 0x26}), b({0x17, 0x12, 0x26, 0x10, 0x30, 0x05})};
      l.campos = {bcd_data("dia do movimento", 0, "DDMMAA"), bcd_data("relogio", 0, "DDMMAAhhmmss", 1)};
      l.le = [this](const std::vector<std::string>& r) {
        return mutacao::em_filho([&] {
          roteiro({var(27), var(23)}, r);
          const int rc = ECFIF_verifica();
          // There is no buffer to compare, so the result code doubles as the output. An unexpected
          // size (12) and a timeout (37) count as failures and give no output; any other code must
          // equal the one the unmutated dates gave, or a mutated date was taken for a real one.
          return Saida{rc, rc == ECFBMTC_TAMANHO_INESPERADO || rc == ECFBMTC_TEMPO_ESGOTADO ? "" : std::to_string(rc)};
        });
      };
      t.push_back(l);
    }
    // The Z check of the day's dates, as ECFIF_verifica makes it.
    {
      // Copies the row just added, with its replies and fields, and changes only the name and the
      // call. It must therefore stay directly after the ECFIF_verifica row.
      Leitura l = t.back();
      l.nome = "BMTCLOCAL_verifica_ReducaoZ";
      l.le = [this](const std::vector<std::string>& r) {
        return mutacao::em_filho([&] {
          roteiro({var(27), var(23)}, r);
          const int rc = BMTCLOCAL_verifica_ReducaoZ();
          return Saida{rc, rc == ECFBMTC_TAMANHO_INESPERADO || rc == ECFBMTC_TEMPO_ESGOTADO ? "" : std::to_string(rc)};
        });
      };
      t.push_back(l);
    }
    // A payment kept for the linked vouchers with the receipt's COO (command
    // 30): kept only with its COO whole, as ECFBMTC_le_vinculavel then gives it.
    {
      Leitura l;
      l.nome = "BMTCLOCAL_armazena_fpagto_valor";
      l.respostas = {b({0x00, 0x01, 0x23})};
      l.campos = {bcd("COO", 0, 3)};
      l.intocada = "nada guardado";
      l.le = [this](const std::vector<std::string>& r) {
        return mutacao::em_filho([&] {
          roteiro({cmd(30)}, r);
          // The storing call's outcome is judged by this count. Setting it to zero first makes a
          // count still at zero mean that the payment was refused, and makes index 0 the payment
          // of this run when it was kept. The kept record is then compared as raw bytes, its COO
          // of 000123 included.
          BMTCLOCAL_d.num_pagtos_vinc = 0;
          BMTCLOCAL_armazena_fpagto_valor("DINHEIRO", "1000");
          if (BMTCLOCAL_d.num_pagtos_vinc == 0) return Saida{ECFBMTC_TAMANHO_INESPERADO, "nada guardado"};
          char v[sizeof(BMTCLOCAL_pagamento)];
          const int rc = ECFBMTC_le_vinculavel(0, v);
          return Saida{rc, std::string(v, sizeof v)};
        });
      };
      t.push_back(l);
    }
    t.push_back(em_buffer("ECFIF_le_datalida", {var(23)}, {b({0x17, 0x12, 0x26, 0x10, 0x30, 0x05})},
                          {bcd_data("data e hora", 0, "DDMMAAhhmmss")}, 8,
                          [](unsigned char* d) { return ECFIF_le_datalida(d); }));
    // A reply has the length of its command (or variable): the engine takes
    // exactly that many bytes, so a field one byte short or long is a reply
    // of another length, which it waits out or cannot tell from the right
    // one followed by noise on the line. Those mutations are the engine's
    // framing, not the reading's.
    for (auto& l : t)
      for (auto& c : l.campos)
        if (c.tipo != mutacao::Tipo::texto) c.variavel = true;
    return t;
  }
};

TEST_F(BmtcMutacao, CadaLeituraLeOCampoInteiroOuNada) {
  const auto t = tabela();
  // The runner plays the rows with their mutations and collects what broke the rule. The three
  // counts below pin the size of the table, since an empty table would also finish with no
  // failures. A new row or field changes them; ECFIF_le_tributacao counts as two readings because
  // of its loop.
  const auto r = mutacao::roda(t);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.leituras, 41) << r.texto();
  EXPECT_EQ(r.campos, 76) << r.texto();
  EXPECT_EQ(r.mutacoes, 347) << r.texto();
}

TEST_F(BmtcMutacao, CadaEntradaDoCabecalhoEstaNaTabelaOuDizPorQueNaoLe) {
  // The reasons used for more than one group are named once here, so that their groups carry the
  // same wording in the list below.
  const std::string documento = "prints or closes a document: its answer is the printer's status alone";
  const std::string dia = "runs a reading or the day's opening on the printer: its answer is the status alone";
  const std::string memoria = "copies the memory's text lines to the caller or a file as they come";
  const std::string local = "answers from the driver's own settings, no reply read";
  // Pairs a reason with the entry points it excuses from the table. A function that starts to read
  // a number from the printer belongs in tabela instead, and a new entry point needs a place in
  // one of the two.
  auto sem_leitura = quadro_serial_rigs::sem_leitura({
      {dia,
       {"ECFIF_abre", "ECFIF_abre_com_relat", "ECFIF_leit_x_troca2", "ECFIF_leitura_x", "ECFIF_leitura_x_com_relat",
        "ECFIF_reducao_z", "ECFIF_reducao_z_com_relat"}},
      {documento,
       {"ECFIF_abre_gaveta", "ECFIF_abre_relatorio", "ECFIF_acresc_item_pos", "ECFIF_acresc_subtot",
        "ECFIF_autenticacao", "ECFIF_canc_anterior", "ECFIF_canc_cupom", "ECFIF_cnf_vinculado",
        "ECFIF_copia_de_cnf_vinculado", "ECFIF_desc_item_pos", "ECFIF_desconto_subtot", "ECFIF_espaceja",
        "ECFIF_fim_cnf", "ECFIF_fim_cnf_vinc", "ECFIF_fim_relat", "ECFIF_fim_venda", "ECFIF_imprime_barscanras",
        "ECFIF_imprime_expandido", "ECFIF_imprime_linha", "ECFIF_imprime_total", "ECFIF_inic_venda_txt",
        "ECFIF_inicia_cnf", "ECFIF_inicio_venda", "ECFIF_troco"}},
      {"converts a caller's text, nothing read from the printer", {"ECFIF_ajusta_carac"}},
      {local,
       {"ECFIF_aponta_nvmem", "ECFIF_envelope_suportado", "ECFIF_guarda_subtotal", "ECFIF_libera_memoria",
        "ECFIF_max_itens_anteriores", "ECFIF_maximo_de_itens", "ECFIF_permite_imprimir_barscanras",
        "ECFIF_pode_acres_item", "ECFIF_pode_canc_anterior", "ECFIF_pode_desc_item", "ECFIF_pode_ler_rz",
        "ECFIF_suporta_desc_item_pos", "ECFIF_suporta_id_consumidor", "ECFIF_tem_relger", "ECFIF_tratou_argumento",
        "ECFIF_versao_da_biblioteca"}},
      {"keeps the caller's lines for the closing", {"ECFIF_descritivo", "ECFIF_publicit"}},
      {"closes the port and frees the buffers", {"ECFIF_fim_protocolo"}},
      {"the cheque's CMC-7 line, a text handed over as the reader gave it", {"ECFIF_le_cmc7"}},
      {"a name, a text taken as it stands", {"ECFIF_le_cnf", "ECFIF_le_forma_de_pagamento"}},
      {"one flag bit of the fiscal flags, no number", {"ECFIF_mf_dia_livre"}},
      {memoria,
       {"ECFIF_mf_em_disco", "ECFIF_mf_em_disco_por_data", "ECFIF_mf_em_disco_por_reducao",
        "ECFIF_mf_le_por_reducoes", "ECFIF_mf_le_simpl_por_reducoes", "ECFIF_mfd_em_disco_por_data"}},
      {"runs the failed operation again", {"ECFIF_repete"}},
      {documento,
       {"ECFBMTC_cf_abertura_txt", "ECFBMTC_registra_item", "ECFBMTC_registra_item_desc",
        "ECFBMTC_registra_item_3casas", "ECFBMTC_registra_item_und", "ECFBMTC_desc_item", "ECFBMTC_desc_subtot",
        "ECFBMTC_desc_subtot_perc", "ECFBMTC_acres_subtot_perc", "ECFBMTC_cancela_desconto",
        "ECFBMTC_cancela_acrescimo", "ECFBMTC_canc_item", "ECFBMTC_cancela_cupom", "ECFBMTC_pagamento",
        "ECFBMTC_fecha_cupom", "ECFBMTC_registra_em_cnf", "ECFBMTC_registra_em_comprovante",
        "ECFBMTC_autenticacao", "ECFBMTC_abre_cnf", "ECFBMTC_cnfcd_abrir", "ECFBMTC_cnfcd_segunda_via",
        "ECFBMTC_cnfcd_reimpressao", "ECFBMTC_programa_forma_pagamento", "ECFBMTC_le_arquivo_CFG",
        "ECFBMTCAUX_id_aplicacao", "BMTCLOCAL_bufferiza_linha", "BMTCLOCAL_imprime_buffer", "ECFCHQ_imprime_cheque",
        "ECFCHQ_cancela_cheque", "ECFCHQ_imprime_verso_cheque"}},
      {dia, {"ECFIF_leit_x_troca1", "ECFIF_espera_terminar_reducao"}},
      {memoria, {"BMTCLOCAL_exec_funcoes"}},
      {"the command transport: a reply of exactly its command's length, its status bytes mapped to a code",
       {"ECFBMTC_exec", "ECFBMTC_exec_argum", "ECFBMTC_exec_argum_", "ECFBMTC_executa", "ECFBMTC_executa_",
        "ECFBMTC_le_parametro", "ECFBMTC_le_status"}},
      {"packs the reply's characters at the caller's position into one byte, with no result code: the "
       "readings that hand a number on check its digits first",
       {"ECFBMTC_le_bcd2"}},
      {"the caller's BCD bytes as digits, nothing read from the printer",
       {"ECFBMTCAUX_bcd_para_texto", "ECFBMTCAUX_bcd_para_asciiz"}},
      {"the firmware of the configuration record, ECFIF_le_configuracao's reading",
       {"ECFBMTC_eh_versao_1_00", "ECFBMTC_eh_versao_1_01", "ECFBMTC_eh_versao_1_02"}},
      {"the payment-form names, texts taken as they stand", {"ECFBMTC_carrega_formas_pagto"}},
      {"a payment kept in the persistent block (its COO read whole when kept, BMTCLOCAL_armazena_fpagto_valor)",
       {"ECFBMTC_le_vinculavel"}},
      {"status bits of the printer, each a flag",
       {"ECFBMTC_le_estado_do_ecf", "ECFIF_le_sensores", "ECFIF_le_selec_sensores", "ECFIF_pode_reduzir"}},
      {local, {"ECFIF_mf_estat", "ECFIF_tem_doc_autent", "BMTCLOCAL_cnf_eh_simulado"}},
      {"the rounding mode: forced by a setting, or a flag byte of variable 28 (0, 255, any other unknown: -1)",
       {"ECFIF_modo_multiplicacao"}},
      {"works on the caller's texts, nothing read from the printer",
       {"BMTCLOCAL_formata_dados_cliente", "BMTCLOCAL_troca_brancos_por_zeros", "ecfaux_insere_campo"}},
  });
  // The names in the table and the excused ones are held against the header and the export list,
  // and an empty text means nothing is left to report. The table is built here only for its names;
  // no reading is run.
  EXPECT_EQ(quadro_serial_rigs::cobertura(YV_CABECALHO_BMTC, YV_EXPORTA_BMTC, mutacao::nomes(tabela()), sem_leitura), "");
}

}  // namespace

// Every reading of the Epson serial driver against the simulated printer's
// answers with each number field mutated: the reading answers a failure
// with the caller's buffer as it was, or gives what the clean answer gave.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"
#include "mutacao.hpp"
#include "quadro_serial_rigs_teste.hpp"

namespace {

using mutacao::Campo;

// The kinds of a record's fields, in answer order: "d3" digits (the printer
// sends a number field without fixed width; the driver zero-fills it), "t20"
// a text, "D8" a date DDMMYYYY, "H6" a time hhmmss.
std::vector<Campo> campos_de(const std::string& nome, const std::vector<std::string>& tipos, int primeira) {
  // The result has one Campo for each kind, in the same order, so the position in tipos fixes both
  // the field's name and the answer it points to.
  std::vector<Campo> v;
  for (std::size_t i = 0; i < tipos.size(); ++i) {
    const std::string& t = tipos[i];
    // The width is what follows the letter, so "d13" gives 13; a kind with no digits after its
    // letter makes stoul throw. The date and time cases take their length from the pattern
    // instead.
    const std::size_t largura = std::stoul(t.substr(1));
    const std::string n = nome + " f" + std::to_string(i + 1);
    // The index counts over the joined answers of all of a reading's commands, not within one
    // command. For ECFIF_le_relogio, 0x0502 fills answers 0 and 1, so 0x0511 is called with
    // primeira 2 and its field gets index 2.
    const int resposta = primeira + static_cast<int>(i);
    switch (t[0]) {
      case 'd': v.push_back(mutacao::variavel(mutacao::digitos(n, 0, largura, resposta))); break;
      case 'D': v.push_back(mutacao::variavel(mutacao::data(n, 0, "DDMMAAAA", resposta))); break;
      case 'H': v.push_back(mutacao::variavel(mutacao::data(n, 0, "hhmmss", resposta))); break;
      // A text is not wrapped in variavel, unlike the number, date and time kinds. Any letter
      // other than d, D or H also lands here, so a mistyped kind passes as a text.
      default: v.push_back(mutacao::texto(n, 0, largura, resposta)); break;
    }
  }
  return v;
}

std::vector<std::string> repete(const std::string& t, int n) { return std::vector<std::string>(n, t); }
// The parts are joined in the order given, which must be the order of the answer: 0x0507 becomes 5
// + 3 + 4 = 12 kinds.
std::vector<std::string> junta(std::initializer_list<std::vector<std::string>> partes) {
  std::vector<std::string> v;
  for (const auto& p : partes) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The field kinds of each command the readings read (the answer formats).
const std::map<uint16_t, std::vector<std::string>>& tipos() {
  // Each list must have as many kinds as limpos() has fields for that command. The replay in
  // leitura cuts the joined answers by the counts here, while they are joined from the fields
  // there; a difference of one would shift the fields of the commands that follow.
  static const std::map<uint16_t, std::vector<std::string>> t = {
      {0x0402, {"t20", "t20", "t20", "t20", "t20", "t15", "d3", "d3", "D8"}},
      {0x0507, junta({repete("t40", 5), repete("t20", 3), {"d3", "t4", "D8", "d2"}})},
      {0x0907, {"d6", "d6", "d6", "d6", "d4", "d4", "d6", "d6", "d4", "d6", "d4", "d4", "d6", "d6"}},
      {0x0906, junta({{"d18", "d14"}, repete("d13", 19)})},
      {0x080A, junta({{"D8", "H6", "D8"}, repete("d6", 7), repete("t1", 3)})},
      {0x090A, junta({{"d3", "d3"}, repete("t1", 7), {"d3", "d3"}, repete("t1", 4), {"d3"}})},
      {0x090B, junta({repete("d10", 16), {"t1", "d4"}})},
      {0x0A0A, junta({{"d6", "d14", "d13"}, repete("d3", 3), repete("d2", 5)})},
      {0x0A03, {"d14"}},
      {0x0513, {"t1"}},
      {0x090C, {"d4", "d13"}},
      {0x0901, {"d2"}},
      {0x050D, {"t15", "t1"}},
      {0x0902, {"t15", "d13", "d13", "t1"}},
      {0x0542, {"t2", "d4", "d13", "t2", "d4", "d13"}},
      {0x0502, {"D8", "H6"}},
      {0x0511, {"t1"}},
      {0x0908, {"d2", "d10", "d10", "d13"}},
      {0x090D, repete("d4", 62)},
  };
  return t;
}

// The clean fields of each command: the TM-T88 FBII of the simulator, the
// tables as its records hold them.
std::map<uint16_t, std::vector<std::string>> limpos() {
  auto r = yvrig::EpsonPrinter::Records::tm_t88();
  // This is a copy, so the changes below stay out of the simulator's own records. Assignments by
  // index overwrite one field and need a record already that long; assignments with braces replace
  // or add the whole answer.
  auto f = r.fields;
  // Fields are counted from 0 here but from 1 in the names campos_de makes, so index 2 is "0906
  // f3", the first of the nineteen d13 kinds.
  f[0x0906][2] = "0000000000300";  // totals that items 300, 330 and 360 add
  f[0x0906][5] = "0000000000011";
  f[0x0906][16] = "0000000000777";
  f[0x090B][13] = "0000100000";  // a detail memory used to a quarter
  f[0x090B][14] = "0000025000";
  f[0x0A0A][10] = "00";
  f[0x0A03] = {"00000000001500"};
  f[0x0A0A][2] = "0000000000500";
  f[0x0901] = {"02"};
  f[0x050D] = {" DINHEIRO", "N"};
  f[0x0902] = {"SANGRIA", "0000000000000", "0000000000000", "0"};
  // Two groups of three fields, one for each index that the ECFIF_le_tributacao readings ask for.
  f[0x0542] = {"T1", "1800", "0000000001000", "S1", "0500", "0000000000500"};
  f[0x080A][7] = "000100";  // reductions left in the fiscal memory
  f[0x0502] = {"15062026", "103000"};
  f[0x0511] = {"N"};
  f[0x0908] = {"01", "0000000000", "0000000000", "0000000000000"};
  // The 62 values match the 62 d4 kinds in tipos(); change both together.
  f[0x090D] = std::vector<std::string>(62, "0012");
  return f;
}

// The exports of the header that read no number from an answer for their
// caller, with why.
std::map<std::string, std::string> sem_leitura() {
  const std::string operacao = "an operation: sends its commands and maps the printer's status to a code";
  const std::string constante = "answers what the driver knows without asking the printer";
  const std::string arquivo =
      "a transfer to a file or sink: the bytes go as the printer sent them; the block lengths are numbers "
      "the answer decoder refuses when they are not";
  // Names are grouped under their reason, and a reason may head more than one group, as operacao
  // and constante do. An export that gains a reading of a number should leave this list and get a
  // row in the table of the test below.
  return quadro_serial_rigs::sem_leitura({
      {operacao,
       {"ECFIF_abre", "ECFIF_abre_com_relat", "ECFIF_abre_gaveta", "ECFIF_abre_relatorio", "ECFIF_acresc_subtot",
        "ECFIF_autenticacao", "ECFIF_c85_abrir_relatorio", "ECFIF_canc_anterior", "ECFIF_canc_cupom",
        "ECFIF_cnf_vinculado", "ECFIF_copia_de_cnf_vinculado", "ECFIF_desconto_subtot", "ECFIF_espaceja",
        "ECFIF_fim_cnf", "ECFIF_fim_cnf_vinc", "ECFIF_fim_relat", "ECFIF_fim_venda", "ECFIF_forma_de_pagamento",
        "ECFIF_guarda_subtotal", "ECFIF_imprime_barscanras", "ECFIF_imprime_expandido", "ECFIF_imprime_linha",
        "ECFIF_imprime_total", "ECFIF_inic_venda_txt", "ECFIF_inicia_cnf", "ECFIF_inicio_venda",
        "ECFIF_leit_x_troca2", "ECFIF_leitura_x", "ECFIF_leitura_x_com_relat", "ECFIF_reducao_z",
        "ECFIF_reducao_z_com_relat", "ECFIF_registra_em_cnf", "ECFIF_troco", "ECFIF_verifica", "ECFIF_repete",
        "ECFIF_mf_le_por_reducoes", "ECFIF_mf_le_simpl_por_reducoes", "ECFIF_c85_mfd_le_por_coo",
        "ECFIF_c85_mfd_le_por_data"}},
      {constante,
       {"ECFIF_acresc_item_pos", "ECFIF_desc_item_pos", "ECFIF_envelope_suportado", "ECFIF_maximo_de_itens",
        "ECFIF_permite_imprimir_barscanras", "ECFIF_pode_acres_item", "ECFIF_pode_desc_item", "ECFIF_pode_ler_rz",
        "ECFIF_suporta_desc_item_pos", "ECFIF_suporta_id_consumidor", "ECFIF_versao_da_biblioteca",
        "ECFIF_ajusta_carac", "ECFIF_aponta_nvmem", "ECFIF_tratou_argumento", "ECFIF_publicit", "ECFIF_descritivo",
        "ECFIF_fim_protocolo", "ECFIF_libera_memoria"}},
      {arquivo,
       {"ECFIF_binMFD_por_coo", "ECFIF_binMFD_por_data", "ECFIF_binMF_em_arq", "ECFIF_binMF_por_crz",
        "ECFIF_binMF_por_data", "ECFIF_c85_mfd_em_disco", "ECFIF_mf_em_disco", "ECFIF_mf_em_disco_por_data",
        "ECFIF_mf_em_disco_por_reducao", "ECFIF_mfd_em_disco_por_data"}},
      {"the characters the reader read, a text taken as it stands", {"ECFIF_le_cmc7"}},
      {operacao,
       {"FPEPSON1_cf_abertura_txt", "FPEPSON1_dados_consumidor", "FPEPSON1_registra_item",
        "FPEPSON1_registra_item_3casas", "FPEPSON1_cf_desconto_acrescimo", "FPEPSON1_desc_subtot_perc",
        "FPEPSON1_acres_subtot_perc", "FPEPSON1_desc_subtot", "FPEPSON1_cf_cancelamentos", "FPEPSON1_canc_item",
        "FPEPSON1_pagamento", "FPEPSON1_fecha_cupom", "FPEPSON1_autenticacao", "FPEPSON1_endosso",
        "FPEPSON1_cnf_operacoes", "FPEPSON1_cnfcd_operacoes", "FPEPSON1_registra_em_cnf", "FPEPSON1_cnf_fechamento",
        "FPEPSON1_leitura_mf", "FPEPSON1_lmfd_por_coo", "FPEPSON1_lmfd_por_data", "ECFCHQ_imprime_cheque",
        "ECFCHQ_cancela_cheque", "ECFCHQ_imprime_verso_cheque", "ECFIF_leit_x_troca1",
        "ECFIF_espera_terminar_reducao"}},
      {"the command transport: the answer's fields are decoded as they came (a number field past its width or "
       "empty is refused, 30) and left in the reply buffer",
       {"FPEPSON1_exec", "FPEPSON1_exec_", "FPEPSON1_exec_argum", "FPEPSON1_exec_argum_", "FPEPSON1_exec_aux_"}},
      {"packs the reply's characters at the caller's position into one byte, with no result code: the "
       "readings that hand a number on check its digits first",
       {"FPEPSON1_le_bcd2"}},
      {"a capability from the firmware's version digits, compared; no number handed on",
       {"FPEPSON1_versao_sup_120"}},
      {"a payment the driver kept in its persistent block when it was made, no printer answer",
       {"FPEPSON1_le_vinculavel"}},
      {"status bits of the printer, each a flag", {"FPEPSON1_le_estado_do_ecf", "ECFIF_le_sensores",
                                                   "ECFIF_le_selec_sensores", "ECFIF_pode_reduzir"}},
      {constante, {"ECFIF_modo_multiplicacao", "ECFIF_mf_estat", "ECFIF_tem_doc_autent"}},
      {"spaces the caller's line, nothing read from the printer", {"FPEPSON1_filtrou_linha"}},
  });
}

// Ties a reading to the simulated printer. leitura() joins the clean fields of the commands into
// one flat list of answers and describes each field; the function it stores in x.le does the
// reverse, cutting a possibly mutated list back into one answer per command before it calls the
// driver.
class Fpepson1Mutacao : public Fpepson1Registros {
 protected:
  // A reading over the given commands' answers: the answers of the table
  // are their fields, command after command.
  mutacao::Leitura leitura(std::string nome, std::vector<uint16_t> comandos, std::function<mutacao::Saida()> le,
                           std::string intocada) {
    mutacao::Leitura x;
    x.nome = std::move(nome);
    const auto base = limpos();
    for (uint16_t c : comandos) {
      // Both lookups use at(), so a command absent from either table throws while the reading is
      // being built, rather than giving a reading with no fields.
      const auto& campos = base.at(c);
      const auto& t = tipos().at(c);
      char h[8];
      // Four hex digits and the terminator fit the 8 bytes, and the text becomes the prefix of the
      // field names, as in "0402 f7".
      std::snprintf(h, sizeof h, "%04X", c);
      // This must come before the answers are appended: the size of x.respostas is at this point
      // the index of the command's first field. Taken afterwards, the indexes would start past
      // this command's own fields.
      auto novos = campos_de(h, t, static_cast<int>(x.respostas.size()));
      x.campos.insert(x.campos.end(), novos.begin(), novos.end());
      x.respostas.insert(x.respostas.end(), campos.begin(), campos.end());
    }
    x.intocada = std::move(intocada);
    // The commands and the call are captured by value because the reading is kept in a table after
    // this function returns. The fixture is captured by pointer, so a reading may run only while
    // its test is alive.
    x.le = [this, comandos, le](const std::vector<std::string>& respostas) {
      std::size_t k = 0;
      // Answers left by the reading that ran before are dropped, so the printer is set up with
      // this reading's commands alone.
      ecf.answers.clear();
      for (uint16_t c : comandos) {
        Resposta a;
        // The status is taken from the records at each run, not when the reading was built, so a
        // change made to reg() between runs reaches the answers.
        a.printer_status = reg().printer_status;
        a.fiscal_status = reg().fiscal_status;
        const std::size_t n = tipos().at(c).size();
        // The command takes the next n answers. With 0x0901 and 0x050D the first takes answer 0
        // and the second answers 1 and 2. The list must hold the sum of the counts, since the
        // iterators are not checked.
        a.fields.assign(respostas.begin() + static_cast<long>(k), respostas.begin() + static_cast<long>(k + n));
        k += n;
        ecf.answers[c] = a;
      }
      // Each run from the same driver: identified as this printer, nothing cached.
      ECFIF_versao_firmware = 0x0105;
      FPEPSON1_modelo_ecf = 6;
      FPEPSON1_colunas_ecf = 48;
      // The call comes after the identification is set, so a reading that must start from an
      // unidentified driver can zero it again inside its own function, as ECFIF_versao does.
      return le();
    };
    return x;
  }

  static constexpr std::size_t kTexto = quadro_serial_rigs::kTexto;
  // What the text buffer must hold after a refused reading: a zero byte first, then '#' to the
  // end. The count given with '\0' keeps that byte in the string, and the filler makes a write
  // beyond the first byte visible.
  static std::string texto_intocado() { return std::string(1, '\0') + std::string(kTexto - 1, '#'); }
  static mutacao::Saida info(int codigo) { return quadro_serial_rigs::info(ECFIF_le_info, codigo); }
};

TEST_F(Fpepson1Mutacao, EveryReadingReadsItsNumbersWholeOrNotAtAll) {
  std::vector<mutacao::Leitura> tabela;
  // The information items, each over the records it is built from.
  struct Item {
    int codigo;
    std::vector<uint16_t> comandos;
  };
  // The order of the commands is the order of the answers, so item 3 has the field of 0x0A03 at
  // index 0 and those of 0x0A0A at 1 to 11.
  const Item itens[] = {
      {1, {0x0A03}},    {2, {0x0A0A}},    {3, {0x0A03, 0x0A0A}}, {20, {0x0906}},  {21, {0x0906}},  {22, {0x0906}},
      {30, {0x0513}},   {31, {0x0507}},   {32, {0x0402}},        {33, {0x0402}},  {34, {0x0402}},  {40, {0x0402}},
      {41, {0x0402}},   {42, {0x0507}},   {43, {0x0507}},        {44, {0x0507}},  {45, {0x0507}},  {46, {0x0507}},
      {47, {0x0507}},   {48, {0x0907}},   {49, {0x090B}},        {51, {0x0907}},  {52, {0x080A}},  {53, {0x0907}},
      {54, {0x0907}},   {55, {0x0907}},   {56, {0x0907}},        {57, {0x0907}},  {58, {0x0907}},  {59, {0x0907}},
      {63, {0x0402}},   {70, {0x090C}},   {100, {0x0906}},       {110, {0x0906}}, {120, {0x0906}}, {200, {0x0542}},
      {250, {0x0542}},  {300, {0x0906}},  {330, {0x0906}},       {360, {0x0906}},
  };
  for (const auto& i : itens) {
    // A copy for the lambda to capture by value, since it runs only after this loop has ended.
    const int codigo = i.codigo;
    tabela.push_back(leitura("ECFIF_le_info(" + std::to_string(codigo) + ")", i.comandos,
                             [codigo] { return info(codigo); }, texto_intocado()));
  }
  // With a deferred reduction pending, the CRZ is counted on.
  tabela.push_back(leitura("ECFIF_le_info_modo(53, reducao pendente)", {0x0907}, [] {
    // The flag is raised for the call alone and lowered before returning. It is global, so left up
    // it would alter the readings that run afterwards.
    quadro_serial::rz_pendente = true;
    const auto s = quadro_serial_rigs::info_modo(ECFIF_le_info_modo, 53, 1);
    quadro_serial::rz_pendente = false;
    return s;
  }, texto_intocado()));

  // The three globals as one text, "261/6/48" for the values leitura() sets (0x0105 is 261). Added
  // to a reading's data, it shows a refused answer that still changed the identification.
  auto identificacao = [] {
    return std::to_string(ECFIF_versao_firmware) + "/" + std::to_string(FPEPSON1_modelo_ecf) + "/" +
           std::to_string(FPEPSON1_colunas_ecf);
  };
  tabela.push_back(leitura("ECFIF_versao", {0x0402, 0x090A}, [identificacao] {
    quadro_serial_rigs::limpa_retornado();
    // Zeroed here because leitura() has just set these to an identified printer, and this reading
    // is meant to fill them itself.
    ECFIF_versao_firmware = 0;
    FPEPSON1_modelo_ecf = 0;
    FPEPSON1_colunas_ecf = 0;
    const int rc = ECFIF_versao();
    return mutacao::Saida{rc, quadro_serial_rigs::retornado(24) + "/" + identificacao()};
  }, std::string(32, '#').substr(0, 24) + "/0/0/0/0"));
  tabela.push_back(leitura("ECFIF_apenas_versao", {0x0402, 0x090A}, [identificacao] {
    quadro_serial_rigs::limpa_retornado();
    ECFIF_versao_firmware = 0;
    FPEPSON1_modelo_ecf = 0;
    FPEPSON1_colunas_ecf = 0;
    const int rc = ECFIF_apenas_versao();
    return mutacao::Saida{rc, quadro_serial_rigs::retornado(24) + "/" + identificacao()};
  }, std::string(32, '#').substr(0, 24) + "/0/0/0/0"));
  tabela.push_back(leitura("ECFIF_le_fabricacao", {0x0507, 0x080A, 0x0907, 0x0402}, [] {
    return quadro_serial_rigs::no_retornado(18, ECFIF_le_fabricacao);
  }, std::string(18, '#') + "/0"));
  tabela.push_back(leitura("ECFIF_le_configuracao", {0x0402, 0x090A, 0x0507, 0x080A, 0x0907}, [] {
    return quadro_serial_rigs::configuracao(ECFIF_le_configuracao);
  }, std::string(100, '#')));
  tabela.push_back(leitura("ECFIF_le_estado_do_ecf", {0x0A0A}, [this] {
    reg().fiscal_status = std::string("\0\x81", 2);  // a receipt open
    // The answers were filled before this function was called and still carry the earlier status,
    // so changing reg() is not enough: each one has to be given the new status too.
    for (auto& [c, a] : ecf.answers) a.fiscal_status = reg().fiscal_status;
    unsigned char e = '#';
    const int rc = ECFIF_le_estado_do_ecf(&e);
    // Put back before returning, since the answers of later runs copy their status from reg(). The
    // length 2 is needed because the text begins with a zero byte.
    reg().fiscal_status = std::string("\0\x80", 2);
    return mutacao::Saida{rc, std::string(1, static_cast<char>(e))};
  }, "#"));
  tabela.push_back(leitura("ECFIF_le_forma_de_pagamento(0)", {0x0901, 0x050D}, [] {
    char nome[32];
    std::memset(nome, '#', sizeof nome);
    const int rc = ECFIF_le_forma_de_pagamento(0, nome);
    // The whole array is compared, not just the text up to its terminator, so bytes written
    // further on would show as well.
    return mutacao::Saida{rc, std::string(nome, sizeof nome)};
  }, std::string(32, '#')));
  tabela.push_back(leitura("ECFIF_le_cnf(0)", {0x0901, 0x0902}, [] {
    unsigned char s[32];
    std::memset(s, '#', sizeof s);
    const int rc = ECFIF_le_cnf(0, s);
    return mutacao::Saida{rc, std::string(reinterpret_cast<char*>(s), sizeof s)};
  }, std::string(32, '#')));
  // Each index is a reading of its own over all six fields, so a mutation in the group it does not
  // ask for is tried as well.
  for (int indice : {0, 1}) {
    tabela.push_back(leitura("ECFIF_le_tributacao(" + std::to_string(indice) + ")", {0x0542}, [indice] {
      unsigned char e[16];
      std::memset(e, '#', sizeof e);
      const int rc = ECFIF_le_tributacao(indice, e);
      return mutacao::Saida{rc, std::string(reinterpret_cast<char*>(e), sizeof e)};
    }, std::string(16, '#')));
  }

  tabela.push_back(leitura("ECFIF_le_relogio", {0x0502, 0x0511}, [] {
    return quadro_serial_rigs::no_retornado(8, ECFIF_le_relogio);
  }, std::string(8, '#') + "/0"));
  // The result is the return value itself and there is no buffer, so the data is empty in every
  // case and only the code can tell runs apart.
  tabela.push_back(leitura("ECFIF_mf_dia_livre", {0x080A}, [] { return mutacao::Saida{ECFIF_mf_dia_livre(), ""}; }, ""));
  tabela.push_back(
      leitura("ECFIF_pode_canc_anterior", {0x0908}, [] { return mutacao::Saida{ECFIF_pode_canc_anterior(), ""}; }, ""));
  // A Z-data reading rewrites the COO-initial file, whose COO goes into the record.
  tabela.push_back(leitura("ECFIF_le_rz(45)", {0x090D}, [] {
    // Each run starts without the file, so what an earlier run wrote cannot reach this record. The
    // result of remove is ignored because the file may not exist.
    std::remove("EPSCOOIN.TXT");
    // 120 words of 8 bytes are the 960 bytes of the untouched text, and 0x23 is '#'.
    uint64_t s[120];
    std::memset(s, 0x23, sizeof s);
    const int rc = ECFIF_le_rz(s, 45);
    return mutacao::Saida{rc, std::string(reinterpret_cast<char*>(s), sizeof s)};
  }, std::string(960, '#')));

  tabela.push_back(leitura("ECFIF_le_datalida", {0x0502, 0x0511}, [] {
    return quadro_serial_rigs::no_buffer(8, [](char* d) { return ECFIF_le_datalida(reinterpret_cast<unsigned char*>(d)); });
  }, std::string(8, '#')));
  // The last Z's gross sales on the older firmware: the CRZ of 0x0907, then
  // the line of that reduction's fiscal-memory reading, its amount with the
  // marks the printer prints.
  {
    // Static so that the function put in place of the fiscal-memory reader, which captures
    // nothing, can still reach the line.
    static std::string linha;
    auto x = leitura("FPEPSON1_le_ultRZ_vb", {0x0907}, [] {
      // Stands in for the fiscal-memory reading: it hands the line and a newline to the character
      // callback one at a time and reports success, whatever range it is asked for.
      epson1::epson_leitura_mf_por_reducoes = [](int (*c)(int), int (*)(const char*), const char*, int, int) {
        for (char ch : linha + "\n") c(ch);
        return 0;
      };
      const auto s = quadro_serial_rigs::no_buffer(kTexto, [](char* d) { return FPEPSON1_le_ultRZ_vb(d); });
      // The usual reader goes back before returning, because the replacement is global and would
      // otherwise serve later readings.
      epson1::epson_leitura_mf_por_reducoes = epson1::epson_le_mf_em_disco;
      return s;
    }, texto_intocado());
    // The 14 fields of 0x0907 hold indexes 0 to 13, so the printed line becomes answer 14.
    const int i = static_cast<int>(x.respostas.size());
    x.respostas.push_back("   Venda Bruta(R$)   R$ 1.234,56");
    // The amount "1.234,56" starts at character 24 of the line and is 8 characters long, its point
    // and comma included. The offset and width must follow any change to the sample line.
    x.campos.push_back(mutacao::variavel(mutacao::digitos("venda bruta", 24, 8, i)));
    auto le = x.le;
    // The wrapper takes off the last answer as the line to print and passes the other 14 to the
    // function leitura() built. That function was copied into le first, as x.le is being replaced
    // here.
    x.le = [le](const std::vector<std::string>& r) {
      linha = r.back();
      return le(std::vector<std::string>(r.begin(), r.end() - 1));
    };
    tabela.push_back(x);
  }

  const auto r = mutacao::roda(tabela);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // 40 information items and 16 other readings. The counts are pinned so that a row or field
  // dropped from the tables fails the test instead of quietly testing less.
  EXPECT_EQ(r.leituras, 56);
  // A field counts once for each reading that uses it: ECFIF_versao brings 9 + 16 = 25, and
  // FPEPSON1_le_ultRZ_vb 14 and its printed line.
  EXPECT_EQ(r.campos, 830);
  EXPECT_EQ(r.mutacoes, 3303);

  // The names in the table and those in sem_leitura() are checked together against the header's
  // exports; the empty text is the expected outcome.
  EXPECT_EQ(quadro_serial_rigs::cobertura(FPEPSON1_CABECALHO, FPEPSON1_EXPORTA, mutacao::nomes(tabela),
                               sem_leitura()),
            "");
}

}  // namespace

namespace {

// The printer sends a number field without a fixed width and the driver
// zero-fills a shorter one; one past its width was cut to its first
// characters, another number: now the answer is not understood (30) and
// the caller holds what it held.
TEST_F(Fpepson1Mutacao, ANumberPastItsWidthIsRefusedNotCut) {
  struct Caso {
    const char* nome;
    std::vector<uint16_t> comandos;
    std::size_t campo;  // among the readings' answers
    std::string valor;
    std::function<mutacao::Saida()> le;
    std::string intocada;
  };
  // Each value is one digit longer than its kind: "1000123" against d6 would be cut to 100012. The
  // rate "18000" against d4 would be cut to 1800, exactly the clean value, so there only the
  // result code can reveal a cut.
  const Caso casos[] = {
      {"COO de 7 digitos", {0x0907}, 0, "1000123", [] { return info(51); }, texto_intocado()},
      {"total do dia de 15", {0x0906}, 1, "100000000001000", [] { return info(22); }, texto_intocado()},
      {"aliquota de 5", {0x0542}, 1, "18000",
       [] {
         unsigned char e[16];
         std::memset(e, '#', sizeof e);
         const int rc = ECFIF_le_tributacao(0, e);
         return mutacao::Saida{rc, std::string(reinterpret_cast<char*>(e), sizeof e)};
       },
       std::string(16, '#')},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto x = leitura(c.nome, c.comandos, c.le, c.intocada);
    auto r = x.respostas;
    // The clean answers must be accepted first; otherwise the refusal below could come from
    // something other than the one field changed.
    ASSERT_EQ(x.le(r).rc, 0);
    r[c.campo] = c.valor;
    const auto s = x.le(r);
    EXPECT_EQ(s.rc, ECFIF_RESPOSTA_CURTA);
    // The code alone is not enough: the buffer must also be byte for byte what it was before the
    // call.
    EXPECT_EQ(s.dados, c.intocada);
  }
}

}  // namespace

// Every reading of the Sweda driver against the simulated printer's pages
// with each number field mutated: the reading answers a failure with the
// caller's buffer as it was, or gives what the clean page gave.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"
#include "mutacao.hpp"
#include "quadro_serial_rigs_teste.hpp"

namespace {

using mutacao::Campo;

// A field of a page: its reply position (the indicator is position 0), its
// width and its kind ("d" digits, "x" hexadecimal, "t" text, or a date
// layout such as "DDMMAA").
struct Def {
  // Joined to the page's key to label the field in a failure, as in "27/1 ECF".
  const char* nome;
  // The page text starts after the indicator, so a field stands at index posicao - 1 of it: the
  // CRZ of page 27/1, at position 39 and 4 wide, is characters 38 to 41.
  int posicao;
  // Fixed by the page layout. A mutated value is cut or padded back to this width, so the fields
  // behind it never move.
  int largura;
  // Chooses the mutation builder in leitura(). Whatever is not "d", "x" or "t" is passed on as a
  // date layout, so a mistyped kind would be taken for a date.
  const char* tipo;
};

// A page of the printer the readings read: the command, its argument, the
// fields that stand in it.
struct Pagina {
  // 27, 28 or 29. base() sends every command other than 27 and 28 to the pages of 29, so another
  // command needs a branch there first.
  int comando;
  // Compared whole with the text of the request when the page is served; its first character also
  // selects the page in base(). Command 28 has none.
  std::string argumento;
  // The order matters: leitura() flattens the fields into the answers in this order and takes them
  // back in the same order.
  std::vector<Def> campos;
};

// The keys are names for the rows of the table, not requests: "29/H" and "29/H livre" are the same
// request with the registration date described in two ways, as a date layout and as plain text.
const std::map<std::string, Pagina>& paginas() {
  static const std::map<std::string, Pagina> p = {
      {"27/1",
       {27, "1", {{"ECF", 2, 3, "d"}, {"data", 6, 6, "DDMMAA"}, {"COO", 12, 4, "d"}, {"dia", 18, 17, "d"},
                  {"CRZ", 39, 4, "d"}, {"venda bruta", 43, 12, "d"}, {"CCF", 119, 4, "d"}, {"modelo", 123, 1, "t"}}}},
      {"27/H",
       {27, "H", {{"serie", 6, 20, "t"}, {"adicional", 26, 1, "t"}, {"versao", 27, 12, "t"}, {"CRO", 39, 4, "d"},
                  {"CRZ", 43, 4, "d"}, {"GNF", 47, 6, "d"}, {"GRG", 53, 6, "d"}, {"CCF", 59, 6, "d"},
                  {"COO", 71, 6, "d"}, {"CDC", 77, 4, "d"}, {"venda bruta", 111, 14, "d"}}}},
      {"27/G", {27, "G", {{"CRO", 14, 4, "d"}, {"total do dia", 29, 17, "d"}}}},
      {"27/M", {27, "M", {{"MFD total", 6, 9, "d"}, {"MFD usado", 15, 9, "d"}}}},
      {"27/3", {27, "3", {{"fabricante", 6, 5, "t"}, {"fabricacao", 12, 8, "x"}}}},
      {"29/H", {29, "H", {{"CNPJ", 6, 22, "t"}, {"IE", 28, 21, "t"}, {"desde", 65, 10, "DDMMAAhhmm"}}}},
      // The owner pages as the fabrication answer counts them: a blank in the
      // record's byte 59 (the registration date) marks a free registration.
      {"29/H livre", {29, "H", {{"CNPJ", 6, 22, "t"}, {"IE", 28, 21, "t"}, {"desde", 65, 10, "t"}}}},
      {"29/3", {29, "3", {{"codigo", 47, 3, "t"}, {"aliquota", 50, 4, "d"}, {"codigo 2", 54, 3, "t"}, {"aliquota 2", 57, 4, "d"}}}},
      {"28", {28, "", {{"relogio", 45, 10, "DDMMAAhhmm"}}}},
  };
  return p;
}

// The exports of the header that read no number from an answer for their
// caller, with why.
std::map<std::string, std::string> sem_leitura() {
  // Held in a variable because two groups below give this same reason, one for the ECFIF exports
  // and one mainly for the ECFSW ones.
  const std::string operacao = "an operation: sends its commands and maps the printer's answer to a code";
  const std::string constante = "answers what the driver knows without asking the printer";
  const std::string arquivo = "a transfer to a file or sink: the blocks go as the printer sent them";
  // Each group pairs one reason with the exports it covers. An export that begins to hand its
  // caller a number read from an answer no longer fits here and needs a row in the table of the
  // test.
  return quadro_serial_rigs::sem_leitura({
      {operacao,
       {"ECFIF_abre", "ECFIF_abre_com_relat", "ECFIF_abre_gaveta", "ECFIF_abre_relatorio", "ECFIF_acresc_subtot",
        "ECFIF_autenticacao", "ECFIF_canc_anterior", "ECFIF_canc_cupom", "ECFIF_cnf_vinculado",
        "ECFIF_copia_de_cnf_vinculado", "ECFIF_desconto_subtot", "ECFIF_espaceja", "ECFIF_fim_cnf",
        "ECFIF_fim_cnf_vinc", "ECFIF_fim_relat", "ECFIF_fim_venda", "ECFIF_guarda_subtotal",
        "ECFIF_identifica_consumidor", "ECFIF_imprime_expandido", "ECFIF_imprime_linha", "ECFIF_imprime_total",
        "ECFIF_inic_venda_txt", "ECFIF_inicia_cnf", "ECFIF_inicio_venda", "ECFIF_leit_x_troca2", "ECFIF_leitura_x",
        "ECFIF_leitura_x_com_relat", "ECFIF_reducao_z", "ECFIF_reducao_z_com_relat", "ECFIF_repete", "ECFIF_troco",
        "ECFIF_verifica", "ECFIF_mf_le_por_reducoes", "ECFIF_mf_le_simpl_por_reducoes", "ECFIF_acresc_item_pos",
        "ECFIF_desc_item_pos"}},
      {constante,
       {"ECFIF_ajusta_carac", "ECFIF_aponta_nvmem", "ECFIF_descritivo", "ECFIF_envelope_suportado",
        "ECFIF_id_aplicacao", "ECFIF_maximo_de_itens", "ECFIF_mf_dia_livre", "ECFIF_modo_multiplicacao",
        "ECFIF_pode_acres_item", "ECFIF_pode_arredondar", "ECFIF_pode_canc_anterior", "ECFIF_pode_desc_item",
        "ECFIF_pode_ler_rz", "ECFIF_publicit", "ECFIF_suporta_desc_item_pos", "ECFIF_suporta_id_consumidor",
        "ECFIF_tem_relger", "ECFIF_tratou_argumento", "ECFIF_versao_da_biblioteca"}},
      {arquivo,
       {"ECFIF_mf_em_disco", "ECFIF_mf_em_disco_por_data", "ECFIF_mf_em_disco_por_reducao",
        "ECFIF_mfd_em_disco_por_data"}},
      {"the characters the reader read, a text taken as it stands", {"ECFIF_le_cmc7"}},
      {"a totalizer's type and name, texts taken as they stand", {"ECFIF_le_cnf"}},
      {"a payment form's name, a text taken as it stands", {"ECFIF_le_forma_de_pagamento"}},
      {"a status character compared with '0', no number", {"ECFIF_tem_doc_autent"}},
      {"ECFIF_le_configuracao on the shared record, in the table", {"ECFIF_pega_configuracao"}},
      {"its amounts and counters are refused when not their digits whole (its own tests)", {"ECFIF_le_rz"}},
      {operacao,
       {"ECFSW_exec", "ECFSW_exec_argum", "ECFSW_exec_argum_", "ECFSW_exec_espera2", "ECFSW_exec_espera1",
        "ECFSW_exec_espera", "ECFSW_exec_retardo_espera", "ECFSW_trata_espera", "ECFSW_espera_avulso",
        "ECFSW_leitura_x", "ECFSW_reducao_z", "ECFSW_registra_item", "ECFSW_desconta", "ECFSW_desc_subtot",
        "ECFSW_canc_item", "ECFSW_pagamento", "ECFSW_registra_em_cnf", "ECFSW_fecha_cupom", "ECFSW_fecha_cup_aux",
        "ECFSW_inicia_cnf", "ECFSW_fim_cnf_pub", "ECFSW_fim_cnf_vinc_pub", "ECFSW_chq_imprime",
        "ECFSW_programa_forma_pagamento", "ECFSW_le_arquivo_CFG", "ECFSWAUX_dispara_impressao_linhas",
        "ECFIF_leit_x_troca1", "ECFIF_espera_terminar_reducao", "ECFIF_mf_estat"}},
      {"the command checked by the printer's sequence number, which ECFSW_protoc_pega_seq reads",
       {"ECFSW_exec_validando", "ECFSW_exec_repetindo"}},
      {"the sequence number: four digits at its place in the status answer or the answer refused (38), its own "
       "tests",
       {"ECFSW_protoc_pega_seq"}},
      {"the value of the caller's four digits, with no result code: ECFSW_protoc_pega_seq checks them first",
       {"ECFSW_extrai_seq"}},
      {"packs the reply's characters at the caller's position into one byte, with no result code: the "
       "readings that hand a number on check its digits first",
       {"ECFSW_le_bcd2", "ECFSW_le_hexa2"}},
      {"the firmware of the configuration record, ECFIF_le_configuracao's reading",
       {"ECFSW_eh_versao_0_2", "ECFSW_eh_versao_0_3", "ECFSW_eh_versao_1_A", "ECFSW_eh_versao_1_10",
        "ECFSW_eh_versao_1_14", "ECFSW_eh_versao_1_15", "ECFSW_versao_a_partir_de", "ECFSW_versao_1_0"}},
      {"state characters of the printer, each compared with its known values",
       {"ECFSW_le_estado_do_ecf", "ECFSWAUX_pode_abrir", "ECFIF_le_sensores", "ECFIF_le_selec_sensores",
        "ECFIF_pode_reduzir"}},
      {"flags '0' and '1' of the state answer, the group whole or refused (38)", {"ECFSW_le_vinculavel"}},
      {"a totalizer's type and name, texts taken as they stand", {"ECFSW_le_cnf"}},
      {"what follows a key in a fiscal-memory reading, a text; ECFSW_le_ultRZ_vb reads the amount in it",
       {"SWLOCAL_mf_procura_texto"}},
      {"the COO-initial file, read back as it was written", {"ECFSW_le_coo_inicial"}},
      {"keeps or copies the caller's lines and texts",
       {"ECFSWAUX_guarda_linha", "ECFSWAUX_limpa_linhas", "ECFSWAUX_copia_string", "ECFSW_linha_em_ordem",
        "ECFSW_linha_ajustada", "ECFSW_chq_moeda"}},
  });
}

// Builds the rows of the mutation table. A row holds the clean fields, a function that serves a
// page made from given fields and runs one reading, and the text the caller's buffer shows when it
// was left alone.
class FpswedaMutacao : public Fpsweda {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    configurada();
    // Taken after configurada(), so the three copies describe a configured driver. The readings of
    // the table include some that write this state themselves, and each page row starts by putting
    // the copies back.
    std::memcpy(cfg_, &ECFIF_cfg, sizeof cfg_);
    firmware_ = ECFIF_versao_firmware;
    real_ = ECFSW_versao_real;
  }

  // The page as the printer sends it, after the indicator.
  std::string base(const Pagina& p) const {
    // Tested first because the status answer has no page letter: its argument is empty, and there
    // is no first character to select a page with.
    if (p.comando == 28) return ecf->state28();
    return p.comando == 27 ? ecf->page27(p.argumento[0]) : ecf->page29(p.argumento[0]);
  }

  // A reading over the given pages: each field is an answer of the table,
  // laid at its position (blank-padded: the page keeps its length).
  mutacao::Leitura leitura(std::string nome, std::vector<std::string> nomes_paginas,
                           std::function<mutacao::Saida()> le, std::string intocada) {
    // The row treats every field as a separate answer instead of treating the page as one. A
    // mutation therefore changes one short string, and the page is put together again only when
    // the reading runs.
    mutacao::Leitura x;
    x.nome = std::move(nome);
    for (const auto& n : nomes_paginas) {
      const Pagina& p = paginas().at(n);
      const std::string b = base(p);
      for (const Def& d : p.campos) {
        const std::string rotulo = n + " " + d.nome;
        // Index of the answer about to be appended, taken before the push below. The field covers
        // that whole answer, which is why each builder gets offset 0 and the full width.
        const int i = static_cast<int>(x.respostas.size());
        const auto w = static_cast<std::size_t>(d.largura);
        const std::string tipo = d.tipo;
        // Text fields go through the mutations as well, but they stay out of the variable-length
        // marking below, which is for digits, hexadecimal and dates.
        Campo c = tipo == "d"   ? mutacao::digitos(rotulo, 0, w, i)
                  : tipo == "x" ? mutacao::hex(rotulo, 0, w, i)
                  : tipo == "t" ? mutacao::texto(rotulo, 0, w, i)
                                : mutacao::data(rotulo, 0, tipo, i);
        // The page is read by position and has no separators: a field one
        // short or long is a page of another length, whose fields the
        // printer's firmware fixes; the reading sees the field's own bytes.
        if (c.tipo != mutacao::Tipo::texto) c = mutacao::variavel(c);
        x.campos.push_back(c);
        // The clean value is cut from the simulator's own page, so the expected result follows the
        // simulated printer and no value is written twice. For the ECF number, position 2 and
        // width 3, this is substr(1, 3).
        x.respostas.push_back(b.substr(static_cast<std::size_t>(d.posicao - 1), w));
      }
    }
    x.intocada = std::move(intocada);
    // The page names and the reading are captured by value because the row runs long after
    // leitura() has returned. The fixture pointer is fine, as the table lives inside one test.
    x.le = [this, nomes_paginas, le](const std::vector<std::string>& respostas) {
      std::map<std::pair<int, std::string>, std::string> servidas;
      // Walks the flat list of answers across all pages. It stays in step only because both loops
      // here run in the same order as the ones that filled the list.
      std::size_t k = 0;
      for (const auto& n : nomes_paginas) {
        const Pagina& p = paginas().at(n);
        // Starts from the full page again, so the bytes outside the listed fields keep what the
        // simulator puts there.
        std::string b = base(p);
        for (const Def& d : p.campos) {
          std::string v = respostas[k++];
          // Cuts as well as pads. In a field 4 wide, "00012" is served as "0001" and "012" as "012
          // " with a trailing blank, so a short number reaches the driver as a blank among digits.
          v.resize(static_cast<std::size_t>(d.largura), ' ');
          b.replace(static_cast<std::size_t>(d.posicao - 1), v.size(), v);
        }
        // Keyed by request, so two descriptions of one request in the same row would overwrite
        // each other. A row can name "29/H" or "29/H livre", not both.
        servidas[{p.comando, p.argumento}] = b;
      }
      // Answers only the pages of this row and returns nullopt for any other request. The map is
      // copied into the script, which outlives this block of code only until it is cleared below.
      ecf->script = [servidas](const Impressora::Request& r) -> std::optional<Resposta> {
        auto it = servidas.find({r.command, r.text});
        if (it == servidas.end()) return std::nullopt;
        return Impressora::with(Impressora::ok(it->second));
      };
      // Each run from the same driver: configured, nothing cached.
      std::memcpy(&ECFIF_cfg, cfg_, sizeof cfg_);
      ECFIF_versao_firmware = firmware_;
      ECFSW_versao_real = real_;
      // Pages kept from the previous run would answer in place of the mutated one, and the
      // mutation would never reach the reading.
      sweda::sw_libera_cache();
      const auto s = le();
      // Removed after each run so that the last mutated page is not served to a later row, such as
      // the gross sales one, which sets no script of its own.
      ecf->script = nullptr;
      return s;
    };
    return x;
  }

  static constexpr std::size_t kTexto = quadro_serial_rigs::kTexto;
  // The expected buffer after a failure: n filler characters, none overwritten.
  static std::string intocado(std::size_t n) { return std::string(n, '#'); }
  static mutacao::Saida info(int codigo) { return quadro_serial_rigs::info(ECFIF_le_info, codigo); }

  // Raw bytes, sized from the global itself, so a change to the configuration record needs no
  // change here.
  unsigned char cfg_[sizeof ECFIF_cfg];
  int firmware_ = 0, real_ = 0;
};

TEST_F(FpswedaMutacao, EveryReadingReadsItsNumbersWholeOrNotAtAll) {
  std::vector<mutacao::Leitura> tabela;
  struct Item {
    int codigo;
    std::vector<std::string> paginas;
  };
  // The information codes with the pages each one is tested against. Code 63 takes two, since the
  // firmware code depends on the model character of 27/1 and the version text of 27/H. All fields
  // of a page are mutated, including those the code does not use: these must leave the answer as
  // the clean page gave it.
  const Item itens[] = {
      {22, {"27/H"}}, {31, {"27/1"}}, {32, {"27/H"}}, {33, {"27/3"}}, {34, {"27/1"}}, {37, {"27/1"}},
      {39, {"27/H"}}, {40, {"27/H"}}, {42, {"29/H"}}, {43, {"29/H"}}, {44, {"29/H"}}, {47, {"29/H"}},
      {49, {"27/M"}}, {51, {"27/H"}}, {53, {"27/H"}}, {55, {"27/H"}}, {56, {"27/H"}}, {57, {"27/H"}},
      {58, {"27/H"}}, {59, {"27/H"}}, {62, {"27/1"}}, {63, {"27/1", "27/H"}}, {70, {"27/G"}},
  };
  for (const auto& i : itens) {
    const int codigo = i.codigo;
    tabela.push_back(leitura("ECFIF_le_info(" + std::to_string(codigo) + ")", i.paginas, [codigo] {
      // Code 70 gives its total in the codes test with this flag at 1. It is set for every code to
      // keep one row shape and put back to 0 before the next reading.
      SWLOCAL_modo_vb = 1;
      const auto s = info(codigo);
      SWLOCAL_modo_vb = 0;
      return s;
    }, intocado(kTexto)));
  }
  // A deferred reduction counts already in the CRZ.
  tabela.push_back(leitura("ECFIF_le_info_modo(53, reducao pendente)", {"27/H"}, [] {
    // Raised only around the call. With the counter at 12 the clean answer is "13", so a mutated
    // CRZ must not come out as some other number plus one.
    ECFSWAUX_incrementa_crz = 1;
    const auto s = quadro_serial_rigs::info_modo(ECFIF_le_info_modo, 53, 1);
    ECFSWAUX_incrementa_crz = 0;
    return s;
  }, intocado(kTexto)));
  // Four pages feed this one reading, 15 fields in all, and a fault in any of them must leave the
  // 18 characters alone. The "/0" is the second part of the untouched result, after the text.
  tabela.push_back(leitura("ECFIF_le_fabricacao", {"29/H livre", "27/1", "27/3", "27/G"}, [] {
    return quadro_serial_rigs::no_retornado(18, ECFIF_le_fabricacao);
  }, intocado(18) + "/0"));
  tabela.push_back(leitura("ECFIF_le_configuracao", {"27/1", "29/H livre", "27/3", "27/G"}, [] {
    return quadro_serial_rigs::configuracao(ECFIF_le_configuracao);
  }, intocado(100)));
  // Both rows serve the same page with its two entries, so each index is also tried against damage
  // in the entry it did not ask for.
  for (int i : {0, 1}) {
    tabela.push_back(leitura("ECFSW_le_aliquota(" + std::to_string(i) + ")", {"29/3"}, [i] {
      char e[16];
      std::memset(e, '#', sizeof e);
      const int rc = ECFSW_le_aliquota(i, e);
      // The whole array is compared, not the text up to its terminator, so a write behind the end
      // of the text shows too.
      return mutacao::Saida{rc, std::string(e, sizeof e)};
    }, intocado(16)));
  }
  for (const char* nome : {"ECFIF_versao", "ECFIF_apenas_versao"}) {
    const std::string n = nome;
    tabela.push_back(leitura(n, {"27/1", "27/G"}, [n] {
      quadro_serial_rigs::limpa_retornado();
      // Set to 0 over the value just restored, so that a version stored by a failing call is
      // visible in the result.
      ECFIF_versao_firmware = 0;
      const int rc = n == "ECFIF_versao" ? ECFIF_versao() : ECFIF_apenas_versao();
      // The call has already run on its own line, so both parts show its effect. An untouched
      // ECFIF_versao gives 24 filler characters, "/0" for the returned text and "/0" for the
      // version; ECFIF_apenas_versao, which is checked without a text, gives just the last "/0".
      return mutacao::Saida{rc, (n == "ECFIF_versao" ? quadro_serial_rigs::retornado(24) : "") + "/" + std::to_string(ECFIF_versao_firmware)};
    }, (n == "ECFIF_versao" ? intocado(24) + "/0" : "") + "/0"));
  }
  tabela.push_back(leitura("ECFIF_le_relogio", {"28"}, [] {
    return quadro_serial_rigs::no_retornado(8, ECFIF_le_relogio);
  }, intocado(8) + "/0"));

  tabela.push_back(leitura("ECFIF_le_datalida", {"28"}, [] {
    return quadro_serial_rigs::no_buffer(8, [](char* d) { return ECFIF_le_datalida(reinterpret_cast<unsigned char*>(d)); });
  }, intocado(8)));
  tabela.push_back(leitura("ECFSW_le_proprietario(0)", {"29/H"}, [] {
    return quadro_serial_rigs::no_buffer(69, [](char* d) { return ECFSW_le_proprietario(0, d); });
  }, intocado(69)));
  // The last reduction's gross sales, found in the fiscal-memory reading of
  // that reduction: its amount with the marks the printer prints.
  {
    // Built by hand because the amount comes from the blocks of a fiscal-memory reading and not
    // from a page at fixed positions.
    mutacao::Leitura x;
    x.nome = "ECFSW_le_ultRZ_vb";
    x.respostas = {"0002Venda Bruta Diaria:   R$ 1.234,56\nOUTRO"};
    x.campos = {mutacao::variavel(mutacao::digitos("venda bruta", 30, 8))};
    x.intocada = intocado(64);
    x.le = [this](const std::vector<std::string>& r) {
      // Must not be zero: with no reduction made, the reading answers "0" without requesting the
      // memory, and the block below would never be read.
      ecf->crz = 12;
      ecf->rz_blocks = {"0001CRZ 0012", r[0], "0003FIM"};
      return quadro_serial_rigs::no_buffer(64, [](char* d) { return ECFSW_le_ultRZ_vb(d); });
    };
    tabela.push_back(x);
  }

  const auto r = mutacao::roda(tabela);
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  // 23 information codes, the deferred reduction, the fabrication, the configuration, 2 rates, 2
  // versions, the clock, the date, the owner and the gross sales make 34. The totals are pinned so
  // that a row or field dropped by mistake fails the test; adding one means updating them.
  EXPECT_EQ(r.leituras, 34);
  // The sum of the fields of each row's pages: 8 for 27/1, 11 for 27/H, 3 for either form of 29/H,
  // 4 for 29/3, 2 for 27/G, 27/M and 27/3, and 1 for 28. Code 63 alone adds 8 + 11 = 19, and the
  // gross sales row adds 1.
  EXPECT_EQ(r.campos, 265);
  EXPECT_EQ(r.mutacoes, 1064);

  // Sets the exports against the names of the table rows and the exempt list, with an empty text
  // as the expected outcome. The row names therefore have to begin with the exact name of the
  // export they exercise.
  EXPECT_EQ(quadro_serial_rigs::cobertura(FPSWEDA_CABECALHO, FPSWEDA_EXPORTA, mutacao::nomes(tabela), sem_leitura()), "");
}

}  // namespace

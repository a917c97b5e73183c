// The SOAP client framework and the reply check from inside: request writing and escaping, the tag and entity reader, typed handlers, Base64, code mapping, the entity decoder, the document check and the runner's mapping and trace files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "soapfw.hpp"
#include "storesvc_interno.hpp"
#include "storesvc_teste.hpp"
#include "yvtest.hpp"

namespace {

// The code a body throws, or 0.
template <typename F>
int codigo_de(F&& corpo) {
  return soapfw::fronteira([&] {
    corpo();
    return 0;
  });
}

std::string escrito(const char* texto, int nivel) {
  CXml xml;
  xml.escreve_escapado(texto, nivel);
  return xml.pega_texto();
}

// Level 0 (texts) escapes only the markup and writes other non-ASCII bytes as
// references, except the two the table names; level 100 every table entry.
TEST(SoapfwEscrita, Escapes) {
  struct Caso {
    const char* texto;
    int nivel;
    const char* esperado;
  };
  const Caso casos[] = {
      {"a<b & \xE7", 0, "a&lt;b &amp; &#xE7;"},
      {"\xA9\xAE \"'", 0, "\xA9\xAE \"'"},
      {"\x80\xFF>", 0, "&#x80;&#xFF;&gt;"},
      {"a b\"'\xA9\xAE<", 100, "a&nbsp;b&quot;&apos;&copy;&reg;&lt;"},
      {"", 0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    EXPECT_EQ(escrito(c.texto, c.nivel), c.esperado);
  }
}

// Members in the order written; numbers through the text escape, so a blank
// never appears; an unsigned above 2^31 goes as its signed value.
TEST(SoapfwEscrita, Manipuladores) {
  CXml xml;
  std::string texto = "x<y";
  bool b = true;
  long l = -7;
  int i = 2147483647;
  unsigned u = 3000000000u;
  short s = -2;
  unsigned short us = 65535;
  unsigned char uc = 200;
  double d = 10.5;
  int64_t g = INT64_MIN;
  basesoap_trata_string(xml, "s", texto);
  basesoap_trata_boolean(xml, "b", b);
  basesoap_trata_long(xml, "l", l);
  basesoap_trata_int(xml, "i", i);
  basesoap_trata_uint(xml, "u", u);
  basesoap_trata_short(xml, "sh", s);
  basesoap_trata_ushort(xml, "us", us);
  basesoap_trata_uchar(xml, "uc", uc);
  basesoap_trata_double(xml, "d", d);
  basesoap_trata_int64(xml, "g", g);
  basesoap_trata_ignorado(xml, "n");
  EXPECT_TRUE(xml.abre_array("xsd:string", 2));
  xml.fecha_array();
  EXPECT_EQ(xml.pega_texto(),
            "<s>x&lt;y</s><b>true</b><l>-7</l><i>2147483647</i><u>-1294967296</u><sh>-2</sh><us>65535</us>"
            "<uc>200</uc><d>10.500000</d><g>-9223372036854775808</g><n></n>"
            "<SOAP-ENC:Array SOAP-ENC:arrayType=\"xsd:string[2]\"></SOAP-ENC:Array>");
}

struct Tag {
  const char* entrada;
  bool abre;
  const char* local;
  const char* tipo;
  bool auto_fechada;
};

// The name up to a blank or ">", the local part after the first ":", the
// type attribute, and the self-closed forms: a "/" ending the name keeps
// the name, one ending the attributes clears it.
TEST(SoapfwLeitura, Tags) {
  const std::string longo(300, 'n');
  const Tag casos[] = {
      {"texto <ns:Body>", true, "Body", "", false},
      {"</SOAP-ENV:Body>", false, "Body", "", false},
      {"<return xsi:type=\"xsd:string\">", true, "return", "xsd:string", false},
      {"<return/>", true, "return", "", true},
      {"<return xsi:nil=\"true\"/>", true, "", "", true},
      {"<a\n b='1'>", true, "a", "", false},
      {"<x type=\"0123456789012345678901234567890123456789\">", true, "x",
       "0123456789012345678901234567890", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    CXml xml;
    xml.carrega(c.entrada);
    bool auto_fechada = !c.auto_fechada;
    EXPECT_EQ(xml.le_tag(&auto_fechada), c.abre);
    EXPECT_STREQ(xml.pega_nome_local(), c.local);
    EXPECT_STREQ(xml.pega_tipo(), c.tipo);
    EXPECT_EQ(auto_fechada, c.auto_fechada);
  }
  // A name beyond 255 characters is cut and its rest read as attributes.
  CXml xml;
  xml.carrega(("<" + longo + " type=\"t\">depois").c_str());
  EXPECT_TRUE(xml.le_tag(nullptr));
  EXPECT_EQ(std::strlen(xml.pega_nome_local()), 255u);
  std::string resto;
  xml.le_texto(resto);
  EXPECT_EQ(resto, "depois");
}

TEST(SoapfwLeitura, FalhasDeTag) {
  struct Caso {
    const char* entrada;
    int codigo;
  };
  const Caso casos[] = {
      {"sem tag", 31}, {"<abre", 31}, {"<a b=\"1\"", 31}, {"<a type=\"xsd:string>", 20}, {"", 31},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    CXml xml;
    xml.carrega(c.entrada);
    EXPECT_EQ(codigo_de([&] { xml.le_tag(nullptr); }), c.codigo);
  }
}

// abre_tag compares local names only and cannot tell a closing tag; a
// self-closed element never opens; fecha_tag wants a closing tag.
TEST(SoapfwLeitura, AbreEFechaTag) {
  CXml xml;
  xml.carrega("<a:Body></b:Body><Body/><x>texto</x><y><z>");
  EXPECT_TRUE(xml.abre_tag("SOAP-ENV:Body"));
  EXPECT_TRUE(xml.abre_tag("SOAP-ENV:Body"));
  EXPECT_FALSE(xml.abre_tag("SOAP-ENV:Body"));
  EXPECT_TRUE(xml.abre_tag(nullptr));
  EXPECT_TRUE(xml.elemento_vazio("x"));  // the text between is passed over
  EXPECT_TRUE(xml.abre_tag("y"));
  EXPECT_EQ(codigo_de([&] { xml.fecha_tag("y"); }), 15);
  EXPECT_EQ(codigo_de([&] { xml.fecha_tag("y"); }), 31);
}

// Entities of the reader: numeric references keep their low byte, the
// names of its own table only.
TEST(SoapfwLeitura, Entidades) {
  struct Caso {
    const char* entrada;
    const char* texto;  // null: fails with codigo
    int codigo;
  };
  const Caso casos[] = {
      {"&#x41;&#65;&#X61;", "AAa", 0},
      {"&lt;&gt;&amp;&quot;&apos;&nbsp;&reg;", "<>&\"' \xAE", 0},
      {"&#x2014;", "\x14", 0},
      {"a&aacute;", nullptr, 21},
      {"&bogus;", nullptr, 21},
      {"&#x4G;", nullptr, 21},
      {"&abcdefgh;", nullptr, 21},
      {"&#x41", nullptr, 31},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    CXml xml;
    xml.carrega(c.entrada);
    std::string t;
    const int r = codigo_de([&] { xml.le_texto(t); });
    if (c.texto != nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(t, c.texto);
    } else {
      EXPECT_EQ(r, c.codigo);
    }
  }
}

// Reading with a null name (the start tag already read): the value, then the
// closing tag; a boolean other than true or false is 22.
TEST(SoapfwLeitura, Manipuladores) {
  struct Caso {
    const char* texto;
    int codigo;
    bool valor;
  };
  const Caso booleanos[] = {{"true", 0, true}, {"false", 0, false}, {"1", 22, false}, {"", 22, false}};
  for (const auto& c : booleanos) {
    SCOPED_TRACE(c.texto);
    CXml xml;
    xml.carrega((std::string(c.texto) + "</return>").c_str());
    bool v = !c.valor;
    EXPECT_EQ(codigo_de([&] { basesoap_trata_boolean(xml, nullptr, v); }), c.codigo);
    if (c.codigo == 0) {
      EXPECT_EQ(v, c.valor);
    }
  }
  CXml xml;
  xml.carrega("<n>-12</n><g>-9000000000</g><d>2.25</d><u>-1</u><l>-7</l><s>a&amp;b</s><i>x</i>");
  int n = 0;
  int64_t g = 0;
  double d = 0;
  unsigned u = 0;
  long l = 0;
  std::string s;
  basesoap_trata_int(xml, "n", n);
  basesoap_trata_int64(xml, "g", g);
  basesoap_trata_double(xml, "d", d);
  basesoap_trata_uint(xml, "u", u);
  basesoap_trata_long(xml, "l", l);
  basesoap_trata_string(xml, "s", s);
  basesoap_trata_ignorado(xml, "i");
  EXPECT_EQ(n, -12);
  EXPECT_EQ(g, -9000000000LL);
  EXPECT_EQ(d, 2.25);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(s, "a&b");
}

// A number is read whole and within its type's range (long and uint as the
// server's 32 bits), else 22 as a bad boolean; it was cut to the type
// ("4294967297" as 1, "-1" as 65535 for an unsigned short), read up to the
// first other character ("12x" as 12, "1.5x" as 1.5) or saturated.
TEST(SoapfwLeitura, NumerosSoDentroDoTipo) {
  struct Caso {
    const char* tipo;
    const char* texto;
    const char* valor;  // null: refused with 22
  };
  const Caso casos[] = {
      {"long", "2147483647", "2147483647"},
      {"long", "-2147483648", "-2147483648"},
      {"long", "2147483648", nullptr},
      {"long", "-2147483649", nullptr},
      {"long", "4294967297", nullptr},
      {"long", "12x", nullptr},
      {"int", "2147483647", "2147483647"},
      {"int", "-2147483648", "-2147483648"},
      {"int", "2147483648", nullptr},
      {"int", "-2147483649", nullptr},
      {"int", "4294967297", nullptr},
      {"uint", "4294967295", "4294967295"},
      {"uint", "-2147483648", "2147483648"},
      {"uint", "4294967296", nullptr},
      {"uint", "-2147483649", nullptr},
      {"short", "32767", "32767"},
      {"short", "-32768", "-32768"},
      {"short", "32768", nullptr},
      {"short", "-32769", nullptr},
      {"ushort", "65535", "65535"},
      {"ushort", "65536", nullptr},
      {"ushort", "-1", nullptr},
      {"uchar", "255", "255"},
      {"uchar", "256", nullptr},
      {"uchar", "-1", nullptr},
      {"int64", "9223372036854775807", "9223372036854775807"},
      {"int64", "-9223372036854775808", "-9223372036854775808"},
      {"int64", "9223372036854775808", nullptr},
      {"int64", "-9223372036854775809", nullptr},
      {"int64", "12x", nullptr},
      {"double", "1.5", "1.500000"},
      {"double", "-2e3", "-2000.000000"},
      {"double", "1.5x", nullptr},
      {"double", "1e309", nullptr},
      {"double", "", "0.000000"},
      {"int", "", "0"},
      {"int64", " ", "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.texto);
    CXml xml;
    xml.carrega((std::string(c.texto) + "</v>").c_str());
    std::string lido;
    const auto le = [&](auto valor, auto manipulador) {
      manipulador(xml, nullptr, valor);
      lido = std::to_string(valor);
    };
    const std::string tipo = c.tipo;
    const int r = codigo_de([&] {
      if (tipo == "long") le(long{3}, basesoap_trata_long);
      if (tipo == "int") le(int{3}, basesoap_trata_int);
      if (tipo == "uint") le(unsigned{3}, basesoap_trata_uint);
      if (tipo == "short") le(short{3}, basesoap_trata_short);
      if (tipo == "ushort") le(static_cast<unsigned short>(3), basesoap_trata_ushort);
      if (tipo == "uchar") le(static_cast<unsigned char>(3), basesoap_trata_uchar);
      if (tipo == "int64") le(int64_t{3}, basesoap_trata_int64);
      if (tipo == "double") le(3.0, basesoap_trata_double);
    });
    if (c.valor != nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(lido, c.valor);
    } else {
      EXPECT_EQ(r, 22);
      EXPECT_EQ(lido, "");
    }
  }
}

TEST(SoapfwLeitura, ArraysESimbolos) {
  struct Caso {
    const char* entrada;
    int codigo;
    bool aberto;
  };
  const Caso casos[] = {
      {"<SOAP-ENC:Array SOAP-ENC:arrayType=\"xsd:string[3]\">", 0, true},
      {"<SOAP-ENC:Array SOAP-ENC:arrayType=\"xsd:string[0]\"/>", 0, false},
      {"<SOAP-ENC:Array SOAP-ENC:arrayType=\"xsd:int[3]\">", 18, false},
      {"<SOAP-ENC:Array>", 17, false},
      {"<lista>", 16, false},
      {"<SOAP-ENC:Array", 31, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    CXml xml;
    xml.carrega(c.entrada);
    bool aberto = !c.aberto;
    EXPECT_EQ(codigo_de([&] { aberto = xml.abre_array("xsd:string", 3); }), c.codigo);
    if (c.codigo == 0) {
      EXPECT_EQ(aberto, c.aberto);
    }
  }
  const char* const nomes[] = {"A", "B", nullptr};
  CXml xml;
  xml.carrega("B<A<C<");
  EXPECT_EQ(xml.le_simbolo(nomes), 1);
  xml.volta_posicao(2);
  EXPECT_EQ(xml.le_simbolo(nomes), 0);
  xml.volta_posicao(4);
  EXPECT_EQ(codigo_de([&] { xml.le_simbolo(nomes); }), 19);
}

TEST(SoapfwBase64, DecodificaECodifica) {
  const CCodecBase64 codec;
  struct Caso {
    const char* texto;
    const char* bytes;
  };
  const Caso casos[] = {{"QUJD", "ABC"}, {"QUI=", "AB"}, {"QQ==", "A"}, {"QU JD", "ABC"}, {"QUJDRA", "ABCD"},
                        {"Q", ""},       {"", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    std::string r;
    codec.decodifica(r, c.texto);
    EXPECT_EQ(r, c.bytes);
  }
  std::string todos;
  for (int i = 0; i < 256; ++i) todos += static_cast<char>(i);
  for (size_t n : {0u, 1u, 2u, 3u, 256u}) {
    SCOPED_TRACE(n);
    std::string cod, dec;
    codec.codifica(cod, todos.substr(0, n));
    EXPECT_EQ(cod.size(), (n + 2) / 3 * 4);
    codec.decodifica(dec, cod);
    EXPECT_EQ(dec, todos.substr(0, n));
  }
  std::string r;
  codec.codifica(r, "A");
  EXPECT_EQ(r, "QQ==");
  // An element typed as Base64 is read decoded.
  CXml xml;
  xml.carrega("<return xsi:type=\"xsd:base64Binary\">QUJD</return>");
  ASSERT_TRUE(xml.le_tag(nullptr));
  std::string t;
  basesoap_trata_string(xml, nullptr, t);
  EXPECT_EQ(t, "ABC");
}

TEST(Soapfw, CodigosDoClienteSoap) {
  const int casos[][2] = {{0, 0},   {26, 30}, {27, 43}, {21, 12}, {32, 14}, {34, 13}, {31, 13}, {4, 4},
                          {1, 5},   {2, 5},   {3, 5},   {5, 5},   {6, 5},   {9, 5},   {22, 5},  {10, 6},
                          {7, 7},   {8, 9},   {11, 11}, {23, 61}, {12, 13}, {28, 13}, {99, 13}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(soapfw::codigo_do_cliente(c[0]), c[1]);
  }
}

// Nothing crosses an export: the framework's exception gives its code, any
// other the memory code.
TEST(Soapfw, Fronteira) {
  EXPECT_EQ(soapfw::fronteira([]() -> int { throw CYExcecao(22, "teste", "teste", 1); }), 22);
  EXPECT_EQ(soapfw::fronteira([]() -> int { throw std::bad_alloc(); }), 5);
  EXPECT_EQ(soapfw::fronteira([]() -> int { throw std::out_of_range("x"); }), 5);
  EXPECT_EQ(soapfw::fronteira([] { return 7; }), 7);
  EXPECT_NE(storesvc_teste::log_yurl().find("Excecao,teste(1):22[teste]."), std::string::npos);
}

TEST(StoresvcResposta, DecodificaEntidades) {
  struct Caso {
    const char* entrada;
    const char* saida;
  };
  const Caso casos[] = {
      {"Jo&atilde;o &amp; Cia", "Jo\xE3o &amp; Cia"},
      {"&#x41;&#65;&Ccedil;&ntilde;", "AA\xC7\xF1"},
      {"&bogus;", " "},
      {"&verylongentityname;", "&verylongentityname;"},
      {"&lt;A&gt; &quot;&#x3C;&#62;", "&lt;A&gt; &quot;&#x3C;&#62;"},
      {"a & b", "a & b"},
      {"fim &amp", "fim &amp"},
      {"&apos;&#x141;", "'A"},
      {"&#0;x", "&#0;x"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    std::string t = c.entrada;
    EXPECT_STREQ(storesvc::decodifica_entidades(t.data()), c.saida);
  }
}

// The document check: root, RESULTADO, the code of a refusal and its
// message, which is cut to the buffer and given in Latin-1.
TEST(StoresvcResposta, Verifica) {
  using storesvc_teste::documento;
  struct Caso {
    std::string texto;
    int resultado;
    int codigo;
    const char* mensagem;
  };
  const Caso casos[] = {
      {documento("AVISO", "OK"), 0, -1, ""},
      {documento("OUTRO", "OK"), 54, -1, ""},
      {documento("AVISO", "ok"), 55, -1, ""},
      {documento("AVISO", "NOKAY"), 55, -1, ""},
      {"<AVISO><MSG>x</MSG></AVISO>", 53, -1, ""},
      {"AVISO OK", 53, -1, ""},
      {"", 53, -1, ""},
      {documento("AVISO", "NOK", "<CODIGO_ERRO>7</CODIGO_ERRO><MSG>Senha inv\xE1lida</MSG>"), 51, 7,
       "Senha inv\xE1lida"},
      {documento("AVISO", "NOK", "<MSG>Sem c\xF3" "digo</MSG>"), 51, 0, "Sem c\xF3" "digo"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + documento("AVISO", "NOK", "<MSG>\xC3\xA9</MSG>"), 51, 0,
       "\xE9"},
      {documento("AVISO", "NOK", "<X><MSG>fundo</MSG></X>"), 51, 0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    int codigo = -1;
    char mensagem[32] = "lixo";
    EXPECT_EQ(storesvc::verifica_resposta(0, c.texto.c_str(), "AVISO", nullptr, &codigo, mensagem, sizeof mensagem),
              c.resultado);
    EXPECT_EQ(codigo, c.codigo);
    EXPECT_STREQ(mensagem, c.mensagem);
  }
  // Cut to the buffer, the document left in the caller's handle, the log
  // line of the refusal with bit 0.
  YXML* doc = nullptr;
  char curta[6];
  const std::string nok = documento("AVISO", "NOK", "<CODIGO_ERRO>12</CODIGO_ERRO><MSG>Senha inv\xE1lida</MSG>");
  EXPECT_EQ(storesvc::verifica_resposta(1, nok.c_str(), "AVISO", &doc, nullptr, curta, sizeof curta), 51);
  EXPECT_STREQ(curta, "Senha");
  EXPECT_EQ(YXML_root_igual(&doc, "AVISO"), 1);
  YXML_descarta(&doc);
  EXPECT_NE(storesvc_teste::log_yurl().find("Servidor:\"AVISO\",erro 12."), std::string::npos);
  // The decoded form reads a document that arrived escaped once more.
  EXPECT_EQ(storesvc::verifica_resposta_decodificada(0, "&lt;AVISO&gt;&lt;RESULTADO&gt;OK&lt;/RESULTADO&gt;&lt;/AVISO&gt;",
                                                     "AVISO", nullptr, nullptr, nullptr, 0),
            53);  // its markup stays escaped, so it is not a document
  EXPECT_EQ(storesvc::verifica_resposta_decodificada(
                0, "<AVISO><RESULTADO>NOK</RESULTADO><MSG>Jo&atilde;o</MSG></AVISO>", "AVISO", nullptr, nullptr,
                curta, sizeof curta),
            51);
  EXPECT_STREQ(curta, "Jo\xE3o");
}

// The runner over a description made for the test: a refusal code mapped
// (alone or added), and the trace file named by a counter, written only
// for a success with bit 3 of the options in force.
class StoresvcRoda : public storesvc_teste::ComServidor {};

// A well-formed reply beyond the XML loader's limits (16 MiB of document, a
// text of about 10 000 000 bytes) answers 53 and is logged as too large;
// one within them loads.
TEST(StoresvcResposta, RespostaAcimaDoLimite) {
  const std::string inicio = "<AVISO><RESULTADO>OK</RESULTADO>", fim = "</AVISO>";
  const std::string item = "<I>" + std::string(57, 'x') + "</I>";
  std::string corpo;
  while (corpo.size() + item.size() <= YXML_LIMITE_DOCUMENTO - inicio.size() - fim.size()) corpo += item;
  corpo += std::string(YXML_LIMITE_DOCUMENTO - inicio.size() - fim.size() - corpo.size(), ' ');
  const std::string no_limite = inicio + corpo + fim;
  ASSERT_EQ(no_limite.size(), static_cast<std::size_t>(YXML_LIMITE_DOCUMENTO));
  EXPECT_EQ(storesvc::verifica_resposta(0, no_limite.c_str(), "AVISO", nullptr, nullptr, nullptr, 0), 0);
  const std::string texto_no_limite = inicio + "<D>" + std::string(9000000, 'x') + "</D>" + fim;
  EXPECT_EQ(storesvc::verifica_resposta(0, texto_no_limite.c_str(), "AVISO", nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(storesvc_teste::log_yurl().find("acima do limite"), std::string::npos);

  const std::string acima = inicio + " " + corpo + fim;
  EXPECT_EQ(storesvc::verifica_resposta(0, acima.c_str(), "AVISO", nullptr, nullptr, nullptr, 0), 53);
  EXPECT_NE(storesvc_teste::log_yurl().find("Resposta de 16777217 bytes acima do limite de 16777216 bytes do XML."),
            std::string::npos);
  const std::string texto_acima = inicio + "<D>" + std::string(10000001, 'x') + "</D>" + fim;
  EXPECT_EQ(storesvc::verifica_resposta(0, texto_acima.c_str(), "AVISO", nullptr, nullptr, nullptr, 0), 53);
  EXPECT_NE(storesvc_teste::log_yurl().find(
                "Resposta com um texto de 10000001 bytes, perto ou acima do limite de 10000000 bytes do XML."),
            std::string::npos);
}

TEST_F(StoresvcRoda, MapaERastro) {
  using storesvc_teste::documento;
  static const PortaSoap porta{"tarvelo", "tarveloPortType", "/tarvelo/tarvelo_webservices.php5"};
  static unsigned contador = 0;
  static constexpr soapfw::Membro membros[] = {{"ACodLoja", soapfw::Tipo::sem_sinal}};
  static constexpr storesvc::MapaErro mapa[] = {{3, 3, 50}, {20, 39, 50, true}};
  const storesvc::Operacao op{.soap = {.porta = &porta, .nome = "ConsultaPedido", .membros = membros},
                              .servico = 6,
                              .operacao = 1,
                              .raiz = "PEDIDO",
                              .mapa = mapa,
                              .rastro = {.formato = "rastro%02u.XML", .contador = &contador, .modulo = 3}};
  struct Caso {
    std::string resto;
    int resultado;
  };
  const Caso casos[] = {{"<CODIGO_ERRO>3</CODIGO_ERRO>", 50},
                        {"<CODIGO_ERRO>25</CODIGO_ERRO>", 75},
                        {"<CODIGO_ERRO>40</CODIGO_ERRO>", 51},
                        {"<CODIGO_ERRO>4</CODIGO_ERRO>", 51}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resto);
    responde_retorno(documento("PEDIDO", "NOK", c.resto));
    EXPECT_EQ(storesvc::roda(op, nullptr, {1}), c.resultado);
  }
  responde_retorno(documento("PEDIDO", "OK"));
  EXPECT_EQ(storesvc::roda(op, nullptr, {1}), 0);
  EXPECT_FALSE(std::filesystem::exists("rastro01.XML"));
  PDVYMWS_log_opcoes = 8;
  YXML* doc = nullptr;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(storesvc::roda(op, nullptr, {1}, {.documento = &doc}), 0);
  YXML_descarta(&doc);
  EXPECT_TRUE(std::filesystem::exists("rastro01.XML"));
  EXPECT_TRUE(std::filesystem::exists("rastro02.XML"));
  EXPECT_TRUE(std::filesystem::exists("rastro00.XML"));
  EXPECT_NE(yvtest::read_file("rastro00.XML").find("<PEDIDO>"), std::string::npos);
  // The settings files may ask for the trace as well.
  PDVYMWS_log_opcoes = 0;
  configura("YMWS0000.CFG", "opcoes=8\n");
  EXPECT_EQ(storesvc::roda(op, nullptr, {1}), 0);
  EXPECT_EQ(contador, 1u);
  responde_retorno(documento("PEDIDO", "NOK"));
  EXPECT_EQ(storesvc::roda(op, nullptr, {1}), 51);
  EXPECT_EQ(contador, 1u);
}

}  // namespace

namespace {

// A numbered trace wraps by its modulo (the message service's thousand:
// mpdv0999.XML, then mpdv0000.XML); a private one is open to the owner alone
// even over an older file; a document operation refuses a null handle.
TEST_F(StoresvcRoda, RastroNumeradoEPrivado) {
  static const PortaSoap porta{"tarvelo", "WSMSGPDVPortType", "/tarvelo/tarvelo_webservices.php5"};
  static unsigned contador = 998;
  static constexpr soapfw::Membro membros[] = {{"Axml_envio", soapfw::Tipo::texto}};
  storesvc::Operacao op{.soap = {.porta = &porta, .nome = "buscarMensagemPDV", .membros = membros},
                        .servico = 14,
                        .operacao = 1,
                        .documento = true,
                        .rastro = {.formato = "mpdv%04u.XML", .contador = &contador, .modulo = 1000}};
  responde_retorno("<MSG/>");
  PDVYMWS_log_opcoes = 8;
  YXML* doc = nullptr;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(storesvc::roda(op, nullptr, {"x"}, {.documento = &doc}), 0);
    YXML_descarta(&doc);
  }
  EXPECT_TRUE(std::filesystem::exists("mpdv0999.XML"));
  EXPECT_TRUE(std::filesystem::exists("mpdv0000.XML"));
  EXPECT_EQ(contador, 0u);

  op.rastro = {.formato = "privado.xml", .privado = true};
  yvtest::write_file("privado.xml", "velho");
  std::filesystem::permissions("privado.xml", std::filesystem::perms::all);
  EXPECT_EQ(storesvc::roda(op, nullptr, {"x"}, {.documento = &doc}), 0);
  YXML_descarta(&doc);
  EXPECT_EQ(std::filesystem::status("privado.xml").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_NE(yvtest::read_file("privado.xml").find("<MSG/>"), std::string::npos);
  EXPECT_EQ(storesvc::roda(op, nullptr, {"x"}), PDVYMWS_ERRO_ARGUMENTO);
}

}  // namespace

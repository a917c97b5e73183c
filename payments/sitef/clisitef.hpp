// The functions of the SiTef client library libclisitef.so that the bridge calls, as the bridge passes them.
#ifndef YV_SITEF_CLISITEF_HPP
#define YV_SITEF_CLISITEF_HPP

extern "C" {
// Called when bit 0 of the configuration flags is clear; the three ids come from the saved state
// and reservado is 0.
long ConfiguraIntSiTefInterativo(const char* host, const char* loja, const char* terminal, short reservado);
// Called when that bit is set. adicionais is a text the bridge assembles and frees as soon as this
// call returns.
long ConfiguraIntSiTefInterativoEx(const char* host, const char* loja, const char* terminal, short reservado,
                                   const char* adicionais);
// A result of 10000 (YCLISTF_CONTINUA) opens the dialogue; any other goes to the POS without a
// continue step. parametros may be a built text holding the PIN-pad keys, overwritten right after
// the return, so the pointer counts only during the call.
long IniciaFuncaoSiTefInterativo(int funcao, const char* valor, const char* cupom, const char* data,
                                 const char* hora, const char* operador, const char* parametros);
// Gets extra1 and extra2 as the caller gave them, null as an empty text; no PIN-pad entries are
// added.
long IniciaFuncaoAASiTefInterativo(int funcao, const char* valor, const char* cupom, const char* data,
                                   const char* hora, const char* operador, const char* extra1, const char* extra2);
// Takes no function code, so the bridge looks up the configured entries under -1234.
long CorrespondenteBancarioSiTefInterativo(const char* cupom, const char* data, const char* hora,
                                           const char* operador, const char* parametros);
// The first four pointers carry values both ways; buffer brings the answer in and the library's
// text out. minimo and maximo are short while the record holds 32-bit lengths, so the bridge
// passes local copies.
long ContinuaFuncaoSiTefInterativo(long* comando, long* tipo_campo, short* minimo, short* maximo, char* buffer,
                                   int capacidade, int continuacao);
// Used only with a non-empty extra; otherwise FinalizaTransacaoSiTefInterativo is called. Neither
// returns a result, so the bridge has no failure to report.
void FinalizaFuncaoSiTefInterativo(short confirma, const char* cupom, const char* data, const char* hora,
                                   const char* extra);
void FinalizaTransacaoSiTefInterativo(short confirma, const char* cupom, const char* data, const char* hora);
long LeCartaoInterativo(const char* mensagem);
long LeSenhaInterativo(const char* texto);
long EscreveMensagemPermanentePinPad(const char* mensagem);
long LeSimNaoPinPad(const char* mensagem);
long VerificaPresencaPinPad();
long ValidaCampoCodigoEmBarras(const char* codigo, short* tipo);
long ObtemDadoPinPadEx(const char* chave_acesso, const char* chave_coleta, const char* entrada);
long IniciaFuncaoSiTefInterativoConsultaPBM(const char* b, const char* c, const char* cupom, const char* data,
                                            const char* hora, const char* a, const char* d);
long IniciaFuncaoSiTefInterativoConsultaVidalink(const char* b, const char* c, const char* cupom, const char* data,
                                                 const char* hora, const char* a);
long InformaProdutoVendaVidalink(short a, const char* s, short b, const char* t);
long IniciaFuncaoSiTefInterativoVendaVidalink(const char* b, short n, const char* cupom, const char* data,
                                              const char* hora, const char* a);
long InformaProdutoCancelamentoVidalink(short a, const char* s, short b);
long IniciaFuncaoSiTefInterativoCancelamentoVidalink(short a, short b, const char* cupom_venda,
                                                     const char* data_venda, const char* ta, const char* tb,
                                                     const char* cupom, const char* data, const char* hora,
                                                     const char* tc);
long ConsultaQtdeDescontoSocioTorcedor(const char* a, long n, const char* b, const char* c);
long RemoveDescontoSocioTorcedor(const char* a, long n);
long RegistraDescontoSocioTorcedorSequencial(const char* a, const char* b, const char* c, const char* d,
                                             const char* e, const char* f, long n);
// Both lengths are short, which sets the 32767 limit of YCLISTF_envia_recebe_sitef_direto.
long EnviaRecebeSiTefDireto(short p1, short p2, short p3, const char* dados_tx, short tamanho_tx, char* recepcao,
                            short capacidade, short* status, short d, const char* cupom, const char* data,
                            const char* hora, const char* texto, short e);
// No sizes are passed, so both buffers must already have room for whatever is written.
long ObtemVersao(char* versao1, char* versao2);
}

// The PIN-pad security extension's one function: 30-byte result, data text,
// 80-byte security block, secret-key text, 3-byte status ("00" success).
using SEObtemSenhaClienteDireto_fn = int (*)(char* resultado, const char* dados, const char* bloco,
                                            const char* chave_secreta, char* status);

#endif

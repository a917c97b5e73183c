// The fingerprint facade over the four SDK stand-ins: routing and argument
// checks, captures on the worker thread held at the stand-ins' gate, the
// template hand-over, compares and the NBIOBSP index.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "biometric.h"
#include "sdkbio_teste.hpp"
#include "yvtest.hpp"

namespace {

// Holds the one context a test works on and cleans it up however the test ends, since a failed
// ASSERT returns early and may leave a capture running.
class Biom : public ::testing::Test {
 protected:
  void SetUp() override { yvtest::log_base_here(); }
  void TearDown() override {
    // The context goes first: it is not valid after YBIOM_finaliza, and its destruction stops and
    // waits for a worker still inside it.
    if (ctx != nullptr) YBIOM_destroi(&ctx);
    YBIOM_finaliza();
  }
  static std::string log() { return yvtest::read_folder("base/LGYBIOM"); }

  // Polls the state as the POS does, until the worker's final state.
  int espera_fim(int ate = -1) const {
    // 20000 rounds of at least 1 ms give the worker about 20 seconds or more; after that -1 fails
    // the caller's check instead of hanging the run.
    for (int i = 0; i < 20000; ++i) {
      const int e = YBIOM_pega_estado(ctx);
      // With ate negative either final state ends the wait. A given ate waits for that state
      // alone, which NBIOBSP needs after a cancel: state 3 is already set there while the worker
      // has yet to store 2.
      if (ate >= 0 ? e == ate : (e == YBIOM_ESTADO_PRONTO || e == YBIOM_ESTADO_CANCELADO)) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  // The SDK started and a context made for it.
  bool prepara(int kind) { return YBIOM_inicia(kind) == 0 && YBIOM_cria(&ctx) == 0; }
  // A capture started and polled to its end: the final state, -1 unstarted.
  int captura() const { return YBIOM_ler_digital(ctx) == 0 ? espera_fim() : -1; }

  // Null means nothing to free. YBIOM_destroi sets it back to null, so a test that destroys its
  // own context is not followed by a second destroy in TearDown.
  YBIOM_contexto* ctx = nullptr;
};

// Builds a record through the library's own check. A refusal is reported by EXPECT, as ASSERT
// cannot be used in a function that returns a value, and the record comes back zeroed.
BIOMTMPL registro(const std::string& dados, int kind) {
  BIOMTMPL r{};
  EXPECT_EQ(BIOMTMPL_salva(&r, dados.data(), static_cast<int>(dados.size()), kind), 0);
  return r;
}

// Takes the length from tamanho and not from a terminator, because a record with 999 bytes has no
// room for one.
std::string dados(const BIOMTMPL& r) { return std::string(reinterpret_cast<const char*>(r.dados), r.tamanho); }

// ---- facade ----

TEST_F(Biom, UnknownKindKeepsTheCurrentSdk) {
  sdkbio::Sdk cis("libcis_sdk.so");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_CIS), 0);
  // The refused start replaces the stored start result but not the current SDK, so the two can
  // disagree: result 25903 with CIS still current and still able to finish with 0.
  EXPECT_EQ(YBIOM_inicia(5), YBIOM_ERR_SEM_SDK);
  EXPECT_EQ(YBIOM_pega_inic_result(), YBIOM_ERR_SEM_SDK);
  EXPECT_EQ(YBIOM_pega_sdk(), YBIOM_SDK_CIS);
  EXPECT_EQ(YBIOM_aceita_formato_texto(), 0);
  EXPECT_EQ(YBIOM_finaliza(), 0);
  EXPECT_EQ(YBIOM_pega_sdk(), 0);
  EXPECT_EQ(YBIOM_pega_inic_result(), YBIOM_ERR_SEM_SDK);
  // The first finish cleared the current SDK, so a second one has nothing to run and answers
  // 25903.
  EXPECT_EQ(YBIOM_finaliza(), YBIOM_ERR_SEM_SDK);
}

TEST_F(Biom, ArgumentsAreCheckedBeforeTheSdk) {
  BIOMTMPL t{};
  YBIOM_contexto* c = reinterpret_cast<YBIOM_contexto*>(&t);  // never touched without an SDK
  void* texto = nullptr;
  size_t n = 0;
  uint32_t conta = 0;
  // One export called twice with no SDK current: with a required pointer null, then with its
  // pointers filled in. The first must answer 25902 and the second 25903, which shows the order of
  // the checks.
  struct Caso {
    const char* nome;
    int sem_argumento, com_argumento;
  };
  // The calls run while this array is built, in the order written; the loop below just compares
  // the stored answers. The YBIOM_cria entry is given the fixture's ctx, which must still be null
  // afterwards.
  const Caso casos[] = {
      {"cria", YBIOM_cria(nullptr), YBIOM_cria(&ctx)},
      {"destroi", YBIOM_destroi(nullptr), YBIOM_destroi(&c)},
      {"ler_digital", YBIOM_ler_digital(nullptr), YBIOM_ler_digital(c)},
      {"cancelar", YBIOM_cancelar_leitura(nullptr), YBIOM_cancelar_leitura(c)},
      {"pega_estado", YBIOM_pega_estado(nullptr), YBIOM_pega_estado(c)},
      {"pega_retorno", YBIOM_pega_retorno(nullptr), YBIOM_pega_retorno(c)},
      {"pega_template", YBIOM_pega_template(c, nullptr), YBIOM_pega_template(c, &t)},
      {"compara", YBIOM_compara(&t, nullptr), YBIOM_compara(&t, &t)},
      {"so_compara", YBIOM_so_compara(nullptr, &t), YBIOM_so_compara(&t, &t)},
      {"le_e_retorna", YBIOM_le_e_retorna_texto_digital(0, nullptr, &n), YBIOM_le_e_retorna_texto_digital(0, &texto, &n)},
      {"adiciona_template", YBIOM_adiciona_template_ao_indice(nullptr, 1), YBIOM_adiciona_template_ao_indice(&t, 1)},
      {"pega_indice", YBIOM_pega_indice_de_busca(nullptr), YBIOM_pega_indice_de_busca(&conta)},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(k.sem_argumento, YBIOM_ERR_ARGUMENTO);
    EXPECT_EQ(k.com_argumento, YBIOM_ERR_SEM_SDK);
  }
  EXPECT_EQ(ctx, nullptr);
  // These four look at the SDK first.
  EXPECT_EQ(YBIOM_libera_texto(nullptr), YBIOM_ERR_SEM_SDK);
  // Empty or null texts are argument errors once NBIOBSP is current; here the SDK check comes
  // first and hides them.
  EXPECT_EQ(YBIOM_converte_texto_e_compara(""), YBIOM_ERR_SEM_SDK);
  EXPECT_EQ(YBIOM_texto_compara(nullptr, nullptr, 0), YBIOM_ERR_SEM_SDK);
  EXPECT_EQ(YBIOM_captura_e_compara_texto(nullptr, 0), YBIOM_ERR_SEM_SDK);
  // This export answers a flag, not a code: 0 means that no clear was asked of an SDK.
  EXPECT_EQ(YBIOM_limpa_indice_de_busca(), 0);
  EXPECT_EQ(YBIOM_tipo_valido(0), 0);
  EXPECT_EQ(YBIOM_tipo_valido(4), 1);
  EXPECT_EQ(YBIOM_tipo_valido(5), 0);
}

TEST_F(Biom, TemplateRecordHoldsAtMost999Bytes) {
  BIOMTMPL r{};
  const std::string grande(1000, 'x');
  // 999 is the largest length that fits the data area, so it is accepted and 1000 below is the
  // first one refused.
  EXPECT_EQ(BIOMTMPL_salva(&r, grande.data(), 999, 3), 0);
  EXPECT_EQ(r.tamanho, 999);
  EXPECT_EQ(r.sdk, 3);
  const BIOMTMPL antes = r;
  EXPECT_EQ(BIOMTMPL_salva(&r, grande.data(), 1000, 1), YBIOM_ERR_TAMANHO);
  // Read as unsigned, -1 becomes 4294967295, far above 999, so the size check catches negative
  // lengths too.
  EXPECT_EQ(BIOMTMPL_salva(&r, grande.data(), -1, 1), YBIOM_ERR_TAMANHO);
  // The record is packed and has no padding, so comparing its raw bytes proves that neither
  // refusal touched the kind, the length or the data.
  EXPECT_EQ(std::memcmp(&antes, &r, sizeof r), 0);
  EXPECT_EQ(BIOMTMPL_salva(&r, nullptr, 5, 1), YBIOM_ERR_ARGUMENTO);
  // The kind is one byte: 257 is not stored as 1, nor -1 as 255.
  for (int kind : {256 + YBIOM_SDK_CIS, -1}) EXPECT_EQ(BIOMTMPL_salva(&r, "ab", 2, kind), YBIOM_ERR_ARGUMENTO) << kind;
  EXPECT_EQ(std::memcmp(&antes, &r, sizeof r), 0);
  // 255 is no SDK kind, yet it is stored: the record checks that the kind fits its byte, not that
  // a back-end exists for it.
  EXPECT_EQ(BIOMTMPL_salva(&r, "ab", 2, 255), 0);
  EXPECT_EQ(r.sdk, 255);
  r = antes;
  // Little-endian length at offset 1.
  const auto* b = reinterpret_cast<const unsigned char*>(&r);
  // 999 is 0x03E7, so the byte at offset 1 is 231 and the one at offset 2 is 3: 231 + 3 * 256 =
  // 999. The layout matters because the POS stores these bytes and hands them back.
  EXPECT_EQ(b[1] | (b[2] << 8), 999);
}

TEST_F(Biom, TextAndIndexExportsOnlyUnderNbiobsp) {
  sdkbio::Sdk cis("libcis_sdk.so"), vr("libVrBio.so"), cid("libcidbio.so.0");
  BIOMTMPL t = registro("abc", 1);
  void* texto = nullptr;
  size_t n = 0;
  uint32_t conta = 0;
  for (int kind : {YBIOM_SDK_CIS, YBIOM_SDK_VERIDIS, YBIOM_SDK_CIDBIO}) {
    SCOPED_TRACE(kind);
    YBIOM_inicia(kind);
    // With a real context and valid pointers in the calls below, 25903 can come from the SDK kind
    // alone and not from a bad argument.
    ASSERT_EQ(YBIOM_cria(&ctx), 0);
    EXPECT_EQ(YBIOM_ler_digital_texto(ctx, 0), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_le_e_retorna_texto_digital(0, &texto, &n), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_pega_texto_template(ctx, &texto, &n), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_captura_e_compara_texto("x", 0), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_texto_compara("x", "y", 0), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_converte_texto_e_compara("x"), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_libera_texto(&n), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_adiciona_template_ao_indice(&t, 1), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_adiciona_texto_ao_indice("x", 1, 0), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_compara_template_com_indices(&t), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_compara_texto_com_indices("x", 0), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_pega_indice_de_busca(&conta), YBIOM_ERR_SEM_SDK);
    EXPECT_EQ(YBIOM_limpa_indice_de_busca(), 0);
    // A null second template asks for a new capture to verify against, which NBIOBSP alone offers;
    // the other three treat it as a missing argument.
    EXPECT_EQ(YBIOM_compara(&t, nullptr), YBIOM_ERR_ARGUMENTO);
    // A context belongs to the SDK that was current when it was made, so it is destroyed before
    // the finish and before the next kind starts.
    EXPECT_EQ(YBIOM_destroi(&ctx), 0);
    EXPECT_EQ(ctx, nullptr);
    YBIOM_finaliza();
  }
}

// ---- CIS ----

TEST_F(Biom, CisStartAnswersTheMappedCode) {
  sdkbio::Sdk cis("libcis_sdk.so");
  // Answers separated by a bar are given on successive calls. CIS answers 0 on the first start,
  // which becomes 25912, and 1 on the second, which is its success and becomes 0.
  cis.define("Iniciar", "0|1");
  EXPECT_EQ(YBIOM_inicia(YBIOM_SDK_CIS), 25912);
  EXPECT_EQ(YBIOM_pega_inic_result(), 25912);
  EXPECT_EQ(YBIOM_pega_sdk(), YBIOM_SDK_CIS);  // current even when its start failed
  EXPECT_EQ(YBIOM_inicia(YBIOM_SDK_CIS), 0);
  EXPECT_EQ(cis.conta("Iniciar"), 2);
  EXPECT_NE(cis.chamadas().find("Iniciar(0)"), std::string::npos);
}

TEST_F(Biom, CisCaptureOnTheWorker) {
  sdkbio::Sdk cis("libcis_sdk.so");
  cis.define("segura", "1");
  cis.define("template", "DEDO-CIS");
  ASSERT_TRUE(prepara(YBIOM_SDK_CIS));
  EXPECT_EQ(YBIOM_pega_estado(ctx), 0);
  ASSERT_EQ(YBIOM_ler_digital(ctx), 0);
  // Waits until the worker is inside the SDK call; before that the state could still be 0.
  cis.espera_captura();
  EXPECT_EQ(YBIOM_pega_estado(ctx), 1);
  EXPECT_EQ(YBIOM_ler_digital(ctx), YBIOM_ERR_THREAD);  // its worker still runs
  cis.solta();
  ASSERT_EQ(espera_fim(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
  BIOMTMPL t{};
  EXPECT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(t.sdk, YBIOM_SDK_CIS);
  // CIS records carry a fixed 669 bytes however short the template is. The next check therefore
  // reads dados up to its first zero byte instead of using the whole length.
  EXPECT_EQ(t.tamanho, 669);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.dados)), "DEDO-CIS");
  // Taking the template moves the state from 2 back to 1, so a caller has to see state 2 before
  // the hand-over; polling for it afterwards would wait in vain.
  EXPECT_EQ(YBIOM_pega_estado(ctx), 1);
  BIOMTMPL outro = t;
  outro.dados[0] = 'X';
  EXPECT_EQ(YBIOM_compara(&t, &t), YBIOM_IGUAIS);
  EXPECT_EQ(YBIOM_so_compara(&t, &outro), YBIOM_DIFERENTES);
}

// CIS hands its record over whatever the capture gave, so the caller must look at
// YBIOM_pega_retorno first: here it is 25943, from the SDK's -18, while the template call still
// answers 0.
TEST_F(Biom, CisFailedCaptureStillHandsTheRecordOver) {
  sdkbio::Sdk cis("libcis_sdk.so");
  cis.define("LerDigital", "-18");
  ASSERT_TRUE(prepara(YBIOM_SDK_CIS));
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 25943);
  BIOMTMPL t{};
  EXPECT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(t.tamanho, 669);
}

// Destroying a context while its worker waits for a finger cancels the
// capture and waits for the worker to leave (AddressSanitizer sees any later
// access to the freed context).
TEST_F(Biom, CisDestroyDuringCaptureWaitsForTheWorker) {
  sdkbio::Sdk cis("libcis_sdk.so");
  cis.define("segura", "1");
  ASSERT_TRUE(prepara(YBIOM_SDK_CIS));
  ASSERT_EQ(YBIOM_ler_digital(ctx), 0);
  // Without this wait the destroy could come before the worker reaches the SDK, and the test would
  // not cover a capture in progress.
  cis.espera_captura();
  EXPECT_EQ(YBIOM_destroi(&ctx), 0);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(cis.conta("CancelarLeitura"), 1);
  EXPECT_EQ(cis.conta("LerDigital"), 1);
}

TEST_F(Biom, CisCancelStoresItsCode) {
  sdkbio::Sdk cis("libcis_sdk.so");
  ASSERT_TRUE(prepara(YBIOM_SDK_CIS));
  cis.define("CancelarLeitura", "-10");
  // No capture has run. The cancel's own answer, -10 mapped to 25916, is stored as the context's
  // result, so a cancel overwrites what an earlier capture left there.
  EXPECT_EQ(YBIOM_cancelar_leitura(ctx), 25916);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 25916);
}

// ---- VERIDIS ----

TEST_F(Biom, VeridisScoreThreshold) {
  sdkbio::Sdk vr("libVrBio.so");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_VERIDIS), 0);
  BIOMTMPL a = registro("aaa", 2), b = registro("bbbb", 2);
  struct Caso {
    const char* score;
    int codigo;
  };
  // A score is a match from 23 upwards, so 22 differs and 23 matches. Negative scores are SDK
  // errors and keep their own codes instead of counting as a low score.
  for (const Caso& c : {Caso{"22", YBIOM_DIFERENTES}, Caso{"23", YBIOM_IGUAIS}, Caso{"-2", 25902}, Caso{"-9", 25926}}) {
    SCOPED_TRACE(c.score);
    vr.define("VVerify", c.score);
    EXPECT_EQ(YBIOM_compara(&a, &b), c.codigo);
  }
  // The two numbers are the template lengths, 3 for "aaa" and 4 for "bbbb", so the stored lengths
  // reach the SDK in the order the templates were given.
  EXPECT_NE(vr.chamadas().find("VVerify(3,4)"), std::string::npos);
}

// VERIDIS starts its SDK when a context is made and stops it when the context is destroyed, so
// start failures come out of YBIOM_cria.
TEST_F(Biom, VeridisSdkLivesWithTheContext) {
  sdkbio::Sdk vr("libVrBio.so");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_VERIDIS), 0);
  // The first answer, -3, counts as started and the context is made with 0; the second, -6, is a
  // failure and gives 25940.
  vr.define("VStartSDK", "-3|-6");
  ASSERT_EQ(YBIOM_cria(&ctx), 0);
  EXPECT_EQ(YBIOM_destroi(&ctx), 0);
  EXPECT_EQ(YBIOM_cria(&ctx), 25940);
  ASSERT_NE(ctx, nullptr);  // kept for YBIOM_destroi
  vr.define("VStopSDK", "-1");
  // A failing stop goes to the log and does not change the answer, and the context is freed all
  // the same. The stop is also called for the context whose start failed, hence two calls in all.
  EXPECT_EQ(YBIOM_destroi(&ctx), 0);
  EXPECT_EQ(vr.conta("VStopSDK"), 2);
  EXPECT_NE(log().find("Error VStopSDK=-1"), std::string::npos);
}

TEST_F(Biom, VeridisCaptureRetriesUntilAFinger) {
  sdkbio::Sdk vr("libVrBio.so");
  // -5 means no finger yet and makes the worker try again within the same capture. The last answer
  // of the list keeps being given, so the second capture below succeeds at once.
  vr.define("VSyncCapture", "-5|-5|0");
  vr.define("template", "TPL-VR");
  ASSERT_TRUE(prepara(YBIOM_SDK_VERIDIS));
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
  BIOMTMPL t{};
  EXPECT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(t.sdk, YBIOM_SDK_VERIDIS);
  EXPECT_EQ(dados(t), "TPL-VR");
  // The worker may still be releasing its device list: the next capture
  // waits for it rather than refusing.
  EXPECT_EQ(captura(), 2);
  // The final state is published before the worker's clean-up ends, so the counts and the
  // FimThread line below are settled only once the destroy has waited for it.
  EXPECT_EQ(YBIOM_destroi(&ctx), 0);  // waits for the worker's last calls
  // Three attempts in the first capture and one in the second make 4. The reader is stopped after
  // each attempt, also 4 times, while the template, the image and the device list are freed once
  // per capture, 2 times each.
  EXPECT_EQ(vr.conta("VSyncCapture"), 4);
  EXPECT_EQ(vr.conta("VStopReader"), 4);
  EXPECT_NE(vr.chamadas().find("VSyncCapture(VR0,1000)"), std::string::npos);
  EXPECT_NE(vr.chamadas().find("VExtract(2)"), std::string::npos);
  EXPECT_EQ(vr.conta("VTemplateFree"), 2);
  EXPECT_EQ(vr.conta("VDestroyBiometricImage"), 2);
  EXPECT_EQ(vr.conta("VStringListFree"), 2);
  const std::string l = log();
  EXPECT_NE(l.find("IniThread"), std::string::npos);
  EXPECT_NE(l.find("FimThread"), std::string::npos);
}

TEST_F(Biom, VeridisFailedCapturesHandNothingOver) {
  struct Caso {
    const char* chave;
    const char* valor;
    int retorno;
  };
  // Each case breaks a different step: no reader in the list, a failed extraction, a capture error
  // and a failed listing. Unlike -5, the capture answer -8 ends the attempt instead of repeating
  // it.
  for (const Caso& c : {Caso{"leitores", "0", 25941}, Caso{"VExtract", "-9", 25926}, Caso{"VSyncCapture", "-8", 25951},
                        Caso{"VListDevices", "-4", 25948}}) {
    SCOPED_TRACE(c.chave);
    sdkbio::Sdk vr("libVrBio.so");
    vr.limpa();
    vr.define(c.chave, c.valor);
    ASSERT_TRUE(prepara(YBIOM_SDK_VERIDIS));
    ASSERT_EQ(captura(), 2);
    EXPECT_EQ(YBIOM_pega_retorno(ctx), c.retorno);
    BIOMTMPL t{};
    EXPECT_EQ(YBIOM_pega_template(ctx, &t), YBIOM_SEM_TEMPLATE);
    // Asking for the template resets the state to 1 even when it is refused, just as a successful
    // hand-over does.
    EXPECT_EQ(YBIOM_pega_estado(ctx), 1);
    EXPECT_EQ(YBIOM_destroi(&ctx), 0);
    YBIOM_finaliza();
  }
}

TEST_F(Biom, VeridisCancelDuringCapture) {
  sdkbio::Sdk vr("libVrBio.so");
  vr.define("segura", "1");
  // The worker would repeat this answer without end, so the cancel request alone can finish the
  // capture.
  vr.define("VSyncCapture", "-5");
  ASSERT_TRUE(prepara(YBIOM_SDK_VERIDIS));
  // Without a worker the stored result answers at once.
  EXPECT_EQ(YBIOM_cancelar_leitura(ctx), 0);
  ASSERT_EQ(YBIOM_ler_digital(ctx), 0);
  vr.espera_captura();
  vr.abre();  // from here on every attempt finds no finger
  // The cancel waits for the worker to act on the request, so the cancelled state can be read
  // straight afterwards without polling.
  EXPECT_EQ(YBIOM_cancelar_leitura(ctx), YBIOM_CANCELADO);
  EXPECT_EQ(YBIOM_pega_estado(ctx), YBIOM_ESTADO_CANCELADO);
  BIOMTMPL t{};
  EXPECT_EQ(YBIOM_pega_template(ctx, &t), YBIOM_SEM_TEMPLATE);
  // The cancelled path must release the device list as well; leaving the loop early would
  // otherwise leak it.
  EXPECT_EQ(vr.conta("VStringListFree"), 1);
}

// ---- NBIOBSP ----

uint32_t usuarios(const sdkbio::Sdk& nb, std::vector<uint32_t>& v) {
  uint32_t u[16];
  const int n = nb.sym<int (*)(uint32_t*, int)>("nbio_usuarios")(u, 16);
  v.assign(u, u + (n < 16 ? n : 16));
  return static_cast<uint32_t>(n);
}

// Counts the FIR handles not yet released. Tests expect 0 after a series of calls, which shows
// that each imported or captured handle was freed, on failures too.
int firs_vivos(const sdkbio::Sdk& nb) { return nb.sym<int (*)()>("nbio_firs_vivos")(); }

TEST_F(Biom, NbiobspAnswerMappingAndDeviceReopening) {
  sdkbio::Sdk nb("libNBioBSP.so");
  // The start takes 0x0104 as an open device and still answers 0; the second answer is for the
  // reopening after the failed capture.
  nb.define("NBioAPI_OpenDevice", "0x0104|0");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_NBIOBSP), 0);
  EXPECT_EQ(YBIOM_aceita_formato_texto(), 1);
  EXPECT_EQ(nb.conta("NBioAPI_OpenDevice"), 1);
  nb.define("NBioAPI_Capture", "0x0105|0");
  ASSERT_EQ(YBIOM_cria(&ctx), 0);
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 25923);
  // A capture failing with 0x0105 closes the device, so that the next capture opens it again
  // instead of using a dead handle. That makes two opens: one at the start and one in the second
  // capture.
  EXPECT_EQ(nb.conta("NBioAPI_CloseDevice"), 1);
  BIOMTMPL t{};
  EXPECT_EQ(YBIOM_pega_template(ctx, &t), YBIOM_SEM_TEMPLATE);
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
  EXPECT_EQ(nb.conta("NBioAPI_OpenDevice"), 2);
  EXPECT_NE(log().find("err=0x0105:0x6543"), std::string::npos);
}

TEST_F(Biom, NbiobspCaptureAndVerify) {
  sdkbio::Sdk nb("libNBioBSP.so");
  nb.define("template", "SEGREDO-DO-DEDO");
  ASSERT_TRUE(prepara(YBIOM_SDK_NBIOBSP));
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
  BIOMTMPL t{};
  ASSERT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(t.sdk, YBIOM_SDK_NBIOBSP);
  EXPECT_EQ(dados(t), "SEGREDO-DO-DEDO");
  EXPECT_EQ(firs_vivos(nb), 0);
  // A template identifies a person: only its length is logged.
  const std::string l = log();
  EXPECT_EQ(l.find("SEGREDO"), std::string::npos);
  // The text has 15 characters, and that length is all the log may show of it.
  EXPECT_NE(l.find("_NBioAPI_NBioBSPToFDx(tam=15)."), std::string::npos);
  // With a null second template the SDK captures a finger and verifies it against t. Setting
  // "dedo" below puts another finger on the reader, and the same call then differs.
  EXPECT_EQ(YBIOM_compara(&t, nullptr), YBIOM_IGUAIS);
  nb.define("dedo", "outro");
  EXPECT_EQ(YBIOM_compara(&t, nullptr), YBIOM_DIFERENTES);
  EXPECT_EQ(firs_vivos(nb), 0);  // imported handles released
  // BIOMTMPL_salva accepts a length of 0, so the compare has to refuse an empty record itself.
  BIOMTMPL vazio = registro("", 3);
  EXPECT_EQ(YBIOM_compara(&vazio, nullptr), YBIOM_ERR_ARGUMENTO);
  EXPECT_NE(nb.chamadas().find("NBioAPI_Verify(2,5000)"), std::string::npos);
}

// An exported template past the record's 999 bytes is refused by the record:
// the capture fails with that code and hands over nothing, not the record
// as an earlier capture left it.
TEST_F(Biom, NbiobspTemplatePastTheRecordFailsTheCapture) {
  sdkbio::Sdk nb("libNBioBSP.so");
  nb.define("template", std::string(999, 'N'));
  ASSERT_TRUE(prepara(YBIOM_SDK_NBIOBSP));
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
  BIOMTMPL t{};
  ASSERT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(t.tamanho, 999);
  nb.define("template", std::string(1000, 'M'));
  ASSERT_EQ(captura(), 2);
  // The context still holds the 999-byte record of the first capture. The stored failure code is
  // what keeps that old template from being handed over as the new one.
  EXPECT_EQ(YBIOM_pega_retorno(ctx), YBIOM_ERR_TAMANHO);
  BIOMTMPL outro{};
  EXPECT_EQ(YBIOM_pega_template(ctx, &outro), YBIOM_SEM_TEMPLATE);
  EXPECT_EQ(outro.tamanho, 0);
  EXPECT_NE(log().find("BIOMTMPL_salva(,,1000)=25924."), std::string::npos);
}

TEST_F(Biom, NbiobspCancelLeavesTheCaptureRunning) {
  sdkbio::Sdk nb("libNBioBSP.so");
  nb.define("segura", "1");
  ASSERT_TRUE(prepara(YBIOM_SDK_NBIOBSP));
  ASSERT_EQ(YBIOM_ler_digital(ctx), 0);
  nb.espera_captura();
  EXPECT_EQ(YBIOM_cancelar_leitura(ctx), 0);
  // The cancel sets state 3 itself while the worker is still held in the SDK. When the capture
  // ends, the worker overwrites it with 2 and result 0, so under NBIOBSP state 3 does not mean
  // that the worker has finished.
  EXPECT_EQ(YBIOM_pega_estado(ctx), YBIOM_ESTADO_CANCELADO);
  nb.solta();
  // The wait names state 2, because a plain espera_fim would return at once with the 3 left by the
  // cancel.
  EXPECT_EQ(espera_fim(YBIOM_ESTADO_PRONTO), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
}

TEST_F(Biom, NbiobspTextCaptures) {
  sdkbio::Sdk nb("libNBioBSP.so");
  nb.define("template", "AB");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_NBIOBSP), 0);
  // Junk start values show that a failed capture clears both outputs, so a caller never frees a
  // pointer that was not set.
  void* texto = reinterpret_cast<void*>(1);
  size_t n = 7;
  nb.define("NBioAPI_Capture", "0x0201|0");
  EXPECT_EQ(YBIOM_le_e_retorna_texto_digital(0, &texto, &n), 25943);
  EXPECT_EQ(texto, nullptr);
  EXPECT_EQ(n, 0u);
  // Wide: "TX:AB" in two-byte units, measured up to the two-byte terminator.
  ASSERT_EQ(YBIOM_le_e_retorna_texto_digital(1, &texto, &n), 0);
  // Five characters and the terminator are 6 units of two bytes, 12 in all; a length taken at the
  // first zero byte would stop after the T.
  ASSERT_EQ(n, 12u);
  EXPECT_EQ(std::memcmp(texto, "T\0X\0:\0A\0B\0\0\0", 12), 0);
  EXPECT_EQ(YBIOM_captura_e_compara_texto(texto, 1), YBIOM_IGUAIS);
  EXPECT_EQ(YBIOM_libera_texto(texto), 0);
  EXPECT_EQ(YBIOM_libera_texto(nullptr), YBIOM_ERR_ARGUMENTO);
  // On the worker.
  ASSERT_EQ(YBIOM_cria(&ctx), 0);
  ASSERT_EQ(YBIOM_ler_digital_texto(ctx, 0), 0);
  ASSERT_EQ(espera_fim(), 2);
  // The text now belongs to the caller, who releases it with YBIOM_libera_texto and not with free.
  ASSERT_EQ(YBIOM_pega_texto_template(ctx, &texto, &n), 0);
  EXPECT_EQ(std::string(static_cast<char*>(texto)), "TX:AB");
  // One byte a character here: five characters and the terminator.
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(YBIOM_texto_compara(texto, texto, 0), YBIOM_IGUAIS);
  EXPECT_EQ(YBIOM_texto_compara(texto, "", 0), YBIOM_ERR_ARGUMENTO);
  EXPECT_EQ(YBIOM_libera_texto(texto), 0);
  // The next plain capture is a template capture again.
  ASSERT_EQ(captura(), 2);
  BIOMTMPL t{};
  ASSERT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(dados(t), "AB");
  EXPECT_EQ(firs_vivos(nb), 0);
  // One release for the wide text and one for the narrow one. The failed capture made no text, and
  // the null pointer was refused before reaching the SDK.
  EXPECT_EQ(nb.conta("NBioAPI_FreeTextFIR"), 2);
}

TEST_F(Biom, NbiobspFullRecordAsText) {
  sdkbio::Sdk nb("libNBioBSP.so");
  nb.define("dedo", "DADOS");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_NBIOBSP), 0);
  EXPECT_EQ(YBIOM_converte_texto_e_compara(""), YBIOM_ERR_ARGUMENTO);
  // A text shorter than the 24-character head holds no finger data and answers "different",
  // whereas an empty text is an argument error.
  EXPECT_EQ(YBIOM_converte_texto_e_compara("curto"), YBIOM_DIFERENTES);
  const std::string cabeca(24, 'H');
  // With the head of 24 characters in front, what follows it must equal the finger: "DADOS"
  // matches, "OUTROS" does not.
  EXPECT_EQ(YBIOM_converte_texto_e_compara((cabeca + "DADOS").c_str()), YBIOM_IGUAIS);
  EXPECT_EQ(YBIOM_converte_texto_e_compara((cabeca + "OUTROS").c_str()), YBIOM_DIFERENTES);
  EXPECT_NE(log().find("Sucesso em NBioAPI_Verify."), std::string::npos);
  EXPECT_NE(nb.chamadas().find("NBioAPI_Verify(3,5000)"), std::string::npos);
}

TEST_F(Biom, NbiobspIndex) {
  sdkbio::Sdk nb("libNBioBSP.so");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_NBIOBSP), 0);
  BIOMTMPL a = registro("AAAA", 3), b = registro("BBBB", 3), vazio = registro("", 3);
  // The entry count is checked first, so an empty index has its own answer and is not confused
  // with a finger that was not found.
  EXPECT_EQ(YBIOM_compara_template_com_indices(&a), YBIOM_INDICE_VAZIO);
  EXPECT_EQ(nb.conta("NBioAPI_FDxToNBioBSP"), 0);  // nothing imported
  EXPECT_EQ(YBIOM_adiciona_template_ao_indice(&vazio, 1), YBIOM_ERR_ARGUMENTO);
  EXPECT_EQ(YBIOM_adiciona_template_ao_indice(&a, 9), 0);
  EXPECT_EQ(YBIOM_adiciona_texto_ao_indice("TX:CC", 10, 0), 0);
  uint32_t conta = 0;
  EXPECT_EQ(YBIOM_pega_indice_de_busca(&conta), 0);
  EXPECT_EQ(conta, 2u);
  // The search answers just found or not found; the matching user id, 9, goes to the log and is
  // not returned.
  EXPECT_EQ(YBIOM_compara_template_com_indices(&a), YBIOM_IGUAIS);
  EXPECT_NE(log().find("ID          : [9]."), std::string::npos);
  EXPECT_EQ(YBIOM_compara_template_com_indices(&b), YBIOM_DIFERENTES);
  EXPECT_EQ(YBIOM_compara_texto_com_indices("TX:CC", 0), YBIOM_IGUAIS);
  // 0x0507 is the index refusing the template and has its own code. The second error, 0x0001, must
  // not be taken for a refusal and answers 25923.
  nb.define("NBioAPI_AddFIRToIndexSearchDB", "0x0507|0x0001");
  EXPECT_EQ(YBIOM_adiciona_template_ao_indice(&b, 3), YBIOM_INDICE_RECUSOU);
  EXPECT_EQ(YBIOM_adiciona_template_ao_indice(&b, 3), 25923);
  EXPECT_EQ(firs_vivos(nb), 0);  // every imported handle released
}

TEST_F(Biom, NbiobspCompareOnlyLeavesTheSecondTemplate) {
  sdkbio::Sdk nb("libNBioBSP.so");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_NBIOBSP), 0);
  BIOMTMPL a = registro("AAAA", 3), b = registro("BBBB", 3), vazio = registro("", 3);
  ASSERT_EQ(YBIOM_adiciona_template_ao_indice(&a, 5), 0);
  ASSERT_EQ(YBIOM_adiciona_template_ao_indice(&a, 6), 0);
  // Comparing goes through the SDK's one index: it is emptied, so users 5 and 6 are lost, and a
  // single entry stays behind under id 0. A caller with users of its own in the index must add
  // them again after a compare.
  EXPECT_EQ(YBIOM_so_compara(&b, &b), YBIOM_IGUAIS);
  std::vector<uint32_t> u;
  EXPECT_EQ(usuarios(nb, u), 1u);
  EXPECT_EQ(u, std::vector<uint32_t>{0});
  EXPECT_EQ(YBIOM_so_compara(&a, &b), YBIOM_DIFERENTES);
  EXPECT_EQ(YBIOM_so_compara(&a, &vazio), YBIOM_ERR_ARGUMENTO);
  EXPECT_EQ(firs_vivos(nb), 0);
}

TEST_F(Biom, NbiobspClearAnswersOneOnAnSdkError) {
  sdkbio::Sdk nb("libNBioBSP.so");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_NBIOBSP), 0);
  nb.define("NBioAPI_ClearIndexSearchDB", "0x0001");
  // 1 says that the clear was asked of the SDK, not that it worked; the failure can be seen in the
  // log alone, as 25902.
  EXPECT_EQ(YBIOM_limpa_indice_de_busca(), 1);
  EXPECT_NE(log().find("NBioAPI_ClearIndexSearchDB(), 25902."), std::string::npos);
}

// ---- CIDBIO ----

TEST_F(Biom, CidbioDefaultsWithoutConfiguration) {
  sdkbio::Sdk cid("libcidbio.so.0");
  // An answer of 2 from the init is logged and then treated as success, so the start goes on to
  // set the port and the template format.
  cid.define("CIDBIO_Init", "2");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_CIDBIO), 0);
  const std::string c = cid.chamadas();
  EXPECT_NE(c.find("CIDBIO_SetSerialCommPort(/dev/ttyACM0)"), std::string::npos);
  EXPECT_NE(c.find("CIDBIO_SetParameter(5,ANSI_PLUS)"), std::string::npos);
  const std::string l = log();
  EXPECT_NE(l.find("CIDBIO_Init(), assume que foi bem sucedido."), std::string::npos);
  EXPECT_NE(l.find("CIDBIO_GetDeviceInfo(versao=1.2,nserie=S123,modelo=iDBio)."), std::string::npos);
  EXPECT_NE(l.find("CIDBIO_GetParameter(config=12,valor=120)."), std::string::npos);
}

TEST_F(Biom, CidbioConfigurationLimits) {
  // The port has 16 characters and the limit is 15, so it is dropped whole and the default is
  // used; cut to 15 it would name another port, /dev/ttyACM0123. The format line is still read on
  // its own.
  yvtest::write_file("CIDBIO.CFG", "PORTA=/dev/ttyACM01234\nformato_do_template=ISO\n");
  sdkbio::Sdk cid("libcidbio.so.0");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_CIDBIO), 0);
  const std::string c = cid.chamadas();
  // The closing bracket matters: without it the search would also accept the longer port name.
  EXPECT_NE(c.find("CIDBIO_SetSerialCommPort(/dev/ttyACM0)"), std::string::npos);
  EXPECT_NE(c.find("CIDBIO_SetParameter(5,ISO)"), std::string::npos);
}

TEST_F(Biom, CidbioPortHandedOverOncePerProcess) {
  sdkbio::Sdk cid("libcidbio.so.0");
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_CIDBIO), 0);
  EXPECT_EQ(YBIOM_finaliza(), 0);
  ASSERT_EQ(YBIOM_inicia(YBIOM_SDK_CIDBIO), 0);
  // A second start repeats the init and the format but not the port, so a port changed between two
  // starts in one process is not handed over.
  EXPECT_EQ(cid.conta("CIDBIO_SetSerialCommPort"), 1);
  EXPECT_EQ(cid.conta("CIDBIO_Init"), 2);
  EXPECT_EQ(cid.conta("CIDBIO_SetParameter"), 2);
  // One so far: the second session is still open and is finished by TearDown.
  EXPECT_EQ(cid.conta("CIDBIO_Terminate"), 1);
}

// A template of the record's 999 bytes is taken whole; one past it is not
// cut to 999 (another template, which matches no finger) but refused.
TEST_F(Biom, CidbioCaptureTakesATemplateWholeOrNot) {
  sdkbio::Sdk cid("libcidbio.so.0");
  cid.define("template_tamanho", "999");
  ASSERT_TRUE(prepara(YBIOM_SDK_CIDBIO));
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 0);
  BIOMTMPL t{};
  ASSERT_EQ(YBIOM_pega_template(ctx, &t), 0);
  EXPECT_EQ(t.sdk, YBIOM_SDK_CIDBIO);
  EXPECT_EQ(t.tamanho, 999);
  EXPECT_EQ(dados(t), std::string(999, 'T'));
  // 1000 is the first length past the record and 1200 lies well beyond it. Both must fail with the
  // size code, leaving out empty although the context held a full template from the capture
  // before.
  for (const char* n : {"1000", "1200"}) {
    SCOPED_TRACE(n);
    cid.define("template_tamanho", n);
    ASSERT_EQ(captura(), 2);
    EXPECT_EQ(YBIOM_pega_retorno(ctx), YBIOM_ERR_TAMANHO);
    BIOMTMPL outro{};
    EXPECT_EQ(YBIOM_pega_template(ctx, &outro), YBIOM_SEM_TEMPLATE);
    EXPECT_EQ(outro.tamanho, 0);
    EXPECT_NE(log().find(std::string("BIOMTMPL_salva(tam=") + n + ")=25924"), std::string::npos);
  }
  EXPECT_NE(log().find("CIDBIO_CaptureImageAndTemplate(tam=1200,,w=256,h=288,q=80)."), std::string::npos);
  // A full record has no terminator: the compare still stays inside it.
  EXPECT_EQ(YBIOM_compara(&t, &t), YBIOM_IGUAIS);
  cid.define("CIDBIO_MatchTemplates", "-1");
  // A negative answer from the match does not come out as an error code: the fingers simply count
  // as different.
  EXPECT_EQ(YBIOM_compara(&t, &t), YBIOM_DIFERENTES);
  cid.define("CIDBIO_CaptureImageAndTemplate", "-2");
  ASSERT_EQ(captura(), 2);
  EXPECT_EQ(YBIOM_pega_retorno(ctx), 25917);
  // After a failed capture t keeps the old template, so the caller has to go by the answer and not
  // by the contents of the record.
  EXPECT_EQ(YBIOM_pega_template(ctx, &t), YBIOM_SEM_TEMPLATE);
}

TEST_F(Biom, CidbioCancelDuringCapture) {
  sdkbio::Sdk cid("libcidbio.so.0");
  cid.define("segura", "1");
  ASSERT_TRUE(prepara(YBIOM_SDK_CIDBIO));
  ASSERT_EQ(YBIOM_ler_digital(ctx), 0);
  cid.espera_captura();
  // The held capture can end here just through the SDK's cancel, which the destroy asks for once
  // before it waits for the worker to leave.
  EXPECT_EQ(YBIOM_destroi(&ctx), 0);
  EXPECT_EQ(cid.conta("CIDBIO_CancelCapture"), 1);
}

}  // namespace

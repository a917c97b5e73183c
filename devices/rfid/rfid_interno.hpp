// What the RFID link, the tag list and the EPC decoding share inside the library.
#ifndef YV_RFID_INTERNO_HPP
#define YV_RFID_INTERNO_HPP

#include <cstdint>
#include <ctime>

#include "rfid.h"

namespace rfid {

// One record of the registered-tag table "TAG001014.RFI": state 'L' free
// (all else zero) or 'O' occupied, the registration time in seconds since
// the epoch.
struct Registro {
  char epc[25];
  char estado;
  std::uint8_t reservado[6];
  std::int64_t momento;
} __attribute__((packed));
static_assert(sizeof(Registro) == 40, "registered-tag record");
static_assert(__builtin_offsetof(Registro, estado) == 25 && __builtin_offsetof(Registro, momento) == 32,
              "record layout");

// Log channel "LGRFID": general lines when any bit of 0x43 of the mask is
// set, trace lines when bit 6 is.
extern int g_nivel_log;
void log_geral(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void log_traco(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// Purge age of registered tags, seconds.
extern std::int64_t g_idade_purga;

inline std::int64_t agora() { return static_cast<std::int64_t>(std::time(nullptr)); }

// SGTIN-96 decoding in place: the EPC at the start of the record gives its
// product and serial fields. false leaves the record as it was.
bool decodifica(YELRFID_tag& tag);

// The tag list and the registered-tag table, for the scheduler step.
bool na_lista(const char* epc);
void adiciona(const char* epc);
void guarda_ultima(const char* epc);
bool novo_pendente();
bool registrado(const char* epc);
void marca_purga();

}  // namespace rfid

#endif

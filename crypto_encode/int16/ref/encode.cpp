// crypto_encode_int16: one int16 to two bytes, low byte first.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_encode.h"

extern "C" void CRYPTO_NAMESPACETOP(unsigned char *s, const void *v) {
  uint16_t u = uint16_t(*static_cast<const int16_t *>(v));
  s[0] = uint8_t(u);
  s[1] = uint8_t(u >> 8);
}

// crypto_decode_int16: two bytes, low first, to one two's-complement int16.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_decode.h"

extern "C" void CRYPTO_NAMESPACETOP(void *v, const unsigned char *s) {
  uint16_t u = uint16_t(s[0] | (unsigned(s[1]) << 8));
  *static_cast<int16_t *>(v) = int16_t(u);
}

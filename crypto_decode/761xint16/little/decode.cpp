// crypto_decode_761xint16: 761 16-bit integers <-> 1522 little-endian bytes.
#include "common/crypto_namespace.h"
#include "common/little_endian.h"
#include "crypto_decode.h"

// Delegates to copy_le_image with 1522 = 761 * 2 bytes; callers pass v == s, so the copy must work
// in place.
extern "C" void CRYPTO_NAMESPACETOP(void *v, const unsigned char *s) { sntrup::copy_le_image(v, s, 1522); }

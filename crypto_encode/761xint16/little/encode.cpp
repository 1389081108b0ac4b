// crypto_encode_761xint16: 761 16-bit integers <-> 1522 little-endian bytes.
#include "common/crypto_namespace.h"
#include "common/little_endian.h"
#include "crypto_encode.h"

// Runs the same 1522-byte copy as the decoder, destination first, and must likewise accept s == v.
extern "C" void CRYPTO_NAMESPACETOP(unsigned char *s, const void *v) { sntrup::copy_le_image(s, v, 1522); }

// crypto_core_invsntrup761: the Rq761 bytes of 1/(3*in) in Rq for a small
// in (761 signed bytes, read as integers), then a flag byte: 0 when 3*in is
// invertible, 0xFF otherwise.  Constant time; out may equal in.
#include <cstdint>

#include "common/crypto_namespace.h"
#include "crypto_core.h"
#include "crypto_encode.h"
#include "recip.h"

CRYPTO_ENCODE_DECLARE(crypto_encode_761xint16);

extern "C" int CRYPTO_NAMESPACETOP(unsigned char *out, const unsigned char *in, const unsigned char *,
                                   const unsigned char *) {
  const int result = CRYPTO_NAMESPACE(rq_recip3)(reinterpret_cast<int16_t *>(out), reinterpret_cast<const int8_t *>(in));
  crypto_encode_761xint16(out, out);
  out[1522] = static_cast<unsigned char>(result);
  return 0;
}

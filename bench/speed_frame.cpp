// The comparison, the little-endian codecs and the cycle counter itself.
#include <cstring>

#include "cpucycles.h"
#include "crypto_decode.h"
#include "crypto_encode.h"
#include "crypto_verify.h"
#include "speed.h"

// Times the byte comparison against memcmp, then the integer codecs and the counter read. The
// buffers are static, so the lambdas need no captures and stay valid in the frame's function table
// after the group returns. The codec rows share these buffers, and the encoders overwrite what the
// decoders read.
SPEED_GROUP(frame) {
  static unsigned char x[1039], y[1039];
  // The two arrays are equal, so memcmp cannot stop early at a difference and has to go through
  // all 1039 bytes, as a fair comparison needs. Values wrap at 256, so x[256] is 0 again.
  for (int i = 0; i < 1039; ++i) x[i] = y[i] = static_cast<unsigned char>(i);
  s.measure("crypto_verify_1039_avx_constbranchindex", [] {
    speed::keep(crypto_verify_1039_avx_constbranchindex(x, y));
  });
  s.peer("memcmp 1039 (not constant time)", "crypto_verify_1039_avx_constbranchindex", [] {
    speed::keep(std::memcmp(x, y, 1039));
  });

  // 3044 is 761 values of 4 bytes, which is also the size of v32, so the in-place row can decode
  // v32 onto itself.
  alignas(32) static unsigned char bytes[3044];
  alignas(32) static int32_t v32[761];
  alignas(32) static int16_t v16[761];
  s.measure("crypto_decode_761xint32_little_constbranchindex", [] {
    crypto_decode_761xint32_little_constbranchindex(v32, bytes);
    speed::keep(v32[0]);
  });
  s.measure("crypto_decode_761xint32_little_constbranchindex (in place)", [] {
    crypto_decode_761xint32_little_constbranchindex(v32, reinterpret_cast<const unsigned char *>(v32));
    speed::keep(v32[0]);
  });
  s.measure("crypto_decode_761xint16_little_constbranchindex", [] {
    crypto_decode_761xint16_little_constbranchindex(v16, bytes);
    speed::keep(v16[0]);
  });
  s.measure("crypto_encode_761xint16_little_constbranchindex", [] {
    crypto_encode_761xint16_little_constbranchindex(bytes, v16);
    speed::keep(bytes[0]);
  });
  s.measure("crypto_decode_int16_ref_constbranchindex", [] {
    crypto_decode_int16_ref_constbranchindex(v16, bytes);
    speed::keep(v16[0]);
  });
  s.measure("crypto_encode_int16_ref_constbranchindex", [] {
    crypto_encode_int16_ref_constbranchindex(bytes, v16);
    speed::keep(bytes[0]);
  });
  s.measure("cpucycles_amd64cpuinfo", [] { speed::keep(cpucycles_amd64cpuinfo()); });
  // What the frame itself adds to every row: one indirect call of an empty function.
  s.measure("(empty call: the measuring overhead per row)", [] {});
}

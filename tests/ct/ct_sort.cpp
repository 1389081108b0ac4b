// The sorting networks with secret arrays: the length is public, the values
// may steer neither a branch nor an address.  The lengths reach every path
// of the driver: the bubble network (5), the padded copy onto each size of
// the power-of-two sort (12, 20, 50, 100, 255), powers of two (256, 4096),
// the merge with partial blocks (761, 1000) and the KEM's length (768).
#include <cstdint>
#include <cstring>

#include "crypto_sort.h"
#include "ct/ct.h"

namespace {

const long long kLengths[] = {5, 12, 20, 50, 100, 255, 256, 761, 768, 1000, 4096};

void sort_secret(void (*sort)(void *, long long), long long n) {
  auto s = ct::secret_bytes(size_t(n) * 4);
  sort(s.data(), n);
  ct::declassify(s.data(), s.size());
}

}  // namespace

CT_CASE(sort_int32) {
  for (long long n : kLengths) {
    sort_secret(crypto_sort_int32_avx2_constbranchindex, n);
    sort_secret(crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_int32, n);
  }
}

CT_CASE(sort_uint32) {
  for (long long n : kLengths) {
    sort_secret(crypto_sort_uint32_useint32_constbranchindex, n);
    sort_secret(crypto_kem_sntrup761_avx_constbranchindex_crypto_sort_uint32, n);
  }
}

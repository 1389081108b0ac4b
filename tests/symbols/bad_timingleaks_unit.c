/* Units of the timingleaks side that break the rules: a timingleaks KEM
   instance that calls a constbranchindex instance, and a big-by-small
   kernel that calls a generic primitive. */
extern int crypto_kem_sntrup761_avx_constbranchindex_crypto_verify_1039(const unsigned char *x, const unsigned char *y);
extern int crypto_hash_sha512_blocksplusavx_constbranchindex(unsigned char *h, const unsigned char *m,
                                                              unsigned long long n);

int crypto_kem_sntrup761_avx_timingleaks_crypto_bad(const unsigned char *x);
int crypto_kem_sntrup761_avx_timingleaks_crypto_bad(const unsigned char *x) {
  return crypto_kem_sntrup761_avx_constbranchindex_crypto_verify_1039(x, x);
}

void BIGxSMALL_bad(unsigned char *h);
void BIGxSMALL_bad(unsigned char *h) { crypto_hash_sha512_blocksplusavx_constbranchindex(h, h, 0); }

/* A unit that breaks every rule the namespace check enforces: it lives in
   the constbranchindex KEM namespace, calls a generic primitive, a
   timingleaks instance and a big-by-small kernel, and defines randombytes.
   The check must reject it. */
extern int crypto_verify_1039_avx_constbranchindex(const unsigned char *x, const unsigned char *y);
extern int crypto_kem_sntrup761_avx_timingleaks_crypto_verify_1039(const unsigned char *x, const unsigned char *y);
extern void BIGxSMALL_mulcore(short *h, const short *f, const short *g);

int crypto_kem_sntrup761_avx_constbranchindex_crypto_bad(const unsigned char *x);
int crypto_kem_sntrup761_avx_constbranchindex_crypto_bad(const unsigned char *x) {
  short h[1];
  BIGxSMALL_mulcore(h, h, h);
  return crypto_verify_1039_avx_constbranchindex(x, x) + crypto_kem_sntrup761_avx_timingleaks_crypto_verify_1039(x, x);
}

void randombytes(unsigned char *x, unsigned long long xlen);
void randombytes(unsigned char *x, unsigned long long xlen) { (void)x; (void)xlen; }

/* operator delete: a reference to the C++ runtime. */
extern void _ZdlPv(void *p);
void crypto_verify_bad_cxx_constbranchindex(void *p);
void crypto_verify_bad_cxx_constbranchindex(void *p) { _ZdlPv(p); }

/* The linkage of every declaration the DECLARE macros of these headers make:
   C linkage, also where a C++ source uses a macro outside an extern "C"
   block (to declare the sub-primitive it calls by its generic name). */
#ifndef SNTRUP761AVX_CRYPTO_EXTERN_H
#define SNTRUP761AVX_CRYPTO_EXTERN_H

#ifdef __cplusplus
#define CRYPTO_EXTERN extern "C"
#else
#define CRYPTO_EXTERN extern
#endif

#endif

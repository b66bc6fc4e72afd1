#include "core/catalogue/crypto_calls.h"

#ifdef CW_CRYPTO_SONAME
#include "core/platform/late_library.h"
#endif

namespace cw {

const CryptoCalls& Crypto() {
  // A failed load throws out of the initialisation: the next call tries again.
  static const CryptoCalls calls = [] {
#ifdef CW_CRYPTO_SONAME
    static const LateLibrary lib(CW_CRYPTO_SONAME);
#define CW_CALL(fn) lib.Function<decltype(&::fn)>(#fn)
#else
#define CW_CALL(fn) &::fn
#endif
    return CryptoCalls{
        CW_CALL(EVP_MD_CTX_new),   CW_CALL(EVP_MD_CTX_free),    CW_CALL(EVP_DigestInit_ex),
        CW_CALL(EVP_DigestUpdate), CW_CALL(EVP_DigestFinal_ex), CW_CALL(EVP_sha1),
        CW_CALL(EVP_md5),
    };
#undef CW_CALL
  }();
  return calls;
}

}  // namespace cw

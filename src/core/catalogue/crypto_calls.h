#pragma once

#include <openssl/evp.h>

namespace cw {

// The libcrypto functions the dumps' SHA-1 and MD5 need. Where the system has the library as a
// shared one, it is loaded when the first hash is taken (see LateLibrary).
struct CryptoCalls {
  decltype(&::EVP_MD_CTX_new) MdCtxNew;
  decltype(&::EVP_MD_CTX_free) MdCtxFree;
  decltype(&::EVP_DigestInit_ex) DigestInit;
  decltype(&::EVP_DigestUpdate) DigestUpdate;
  decltype(&::EVP_DigestFinal_ex) DigestFinal;
  decltype(&::EVP_sha1) Sha1;
  decltype(&::EVP_md5) Md5;
};

// Throws std::system_error when the library cannot be loaded.
const CryptoCalls& Crypto();

}  // namespace cw

// The seal's private key as it lies on disk.

#include "ProtectedKey.hxx"

#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace ktxeseal
{
namespace
{
// scrypt's parameters for an interactive login (2^14, 8, 1): about 16 MiB and a tenth of a second
// for each PIN tried. A larger N would exceed the memory OpenSSL allows when it decrypts.
constexpr uint64_t kScryptN = 1 << 14;
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;
constexpr int kSaltLength = 16;
constexpr char kEncryptedKeyPemLabel[] = "-----BEGIN ENCRYPTED PRIVATE KEY-----";

struct SigFree
{
    void operator()(X509_SIG* sig) const { X509_SIG_free(sig); }
    void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
    void operator()(X509_ALGOR* algorithm) const { X509_ALGOR_free(algorithm); }
};
template <typename T>
using Owned = std::unique_ptr<T, SigFree>;

int refusePassPhrase(char*, int, int, void*) { return 0; }

Owned<X509_SIG> readEncryptedKey(ByteRange pem)
{
    if (pem.size == 0 || pem.size > INT_MAX)
        return nullptr;
    OwnedPtr<BIO> bio(BIO_new_mem_buf(pem.data, static_cast<int>(pem.size)));
    return Owned<X509_SIG>(bio ? PEM_read_bio_PKCS8(bio.get(), nullptr, refusePassPhrase, nullptr)
                               : nullptr);
}
}

bool isAcceptablePin(std::string_view pin)
{
    return pin.size() >= kShortestPin && pin.size() <= kLongestPin
           && std::none_of(pin.begin(), pin.end(), [](char character) {
                  const auto byte = static_cast<unsigned char>(character);
                  return byte < 0x20 || byte == 0x7F;
              });
}

std::optional<std::string> protectKey(EVP_PKEY* key, std::string_view pin)
{
    if (!key || !isAcceptablePin(pin))
        return std::nullopt;
    unsigned char salt[kSaltLength];
    if (RAND_bytes(salt, sizeof(salt)) != 1)
        return std::nullopt;
    Owned<X509_ALGOR> algorithm(PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), salt, sizeof(salt),
                                                      nullptr, kScryptN, kScryptR, kScryptP));
    Owned<PKCS8_PRIV_KEY_INFO> info(EVP_PKEY2PKCS8(key));
    if (!algorithm || !info)
        return std::nullopt;
    // The algorithm passes to the encrypted key only when encryption succeeds.
    Owned<X509_SIG> encrypted(
        PKCS8_set0_pbe(pin.data(), static_cast<int>(pin.size()), info.get(), algorithm.get()));
    if (!encrypted)
        return std::nullopt;
    algorithm.release();
    OwnedPtr<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PKCS8(bio.get(), encrypted.get()) != 1)
        return std::nullopt;
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

OwnedPtr<EVP_PKEY> openProtectedKey(ByteRange pem, std::string_view pin)
{
    if (pin.size() > kLongestPin)
        return nullptr;
    const Owned<X509_SIG> encrypted = readEncryptedKey(pem);
    if (!encrypted)
        return nullptr;
    const Owned<PKCS8_PRIV_KEY_INFO> info(
        PKCS8_decrypt(encrypted.get(), pin.data(), static_cast<int>(pin.size())));
    return OwnedPtr<EVP_PKEY>(info ? EVP_PKCS82PKEY(info.get()) : nullptr);
}

bool isProtectedKey(ByteRange pem)
{
    const std::string_view text(reinterpret_cast<const char*>(pem.data), pem.size);
    return text.find(kEncryptedKeyPemLabel) != std::string_view::npos
           && readEncryptedKey(pem) != nullptr;
}
}

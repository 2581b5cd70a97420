// Test certificates through the OpenSSL API: P-256 keys, SHA-256 signatures, SANs.
#include "tls_material.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace quelvar::grpc_exec::testing {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Builds a small certificate authority and its leaves in memory, then writes them as PEM files for
// servers and clients under test. The TlsMaterial constructor makes the directory first, then the
// CA, then each leaf, because a leaf needs the CA's name and key for its signature. Keys and
// certificates are held by smart pointers and freed once written; the CA key never reaches the
// disk. What outlives the constructor is the directory and the paths to it, and the destructor
// removes the directory.
Key new_key() { return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// The context gives OpenSSL both certificates, for values that depend on them. X509_add_ext stores
// a copy, so the extension is freed here.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) throw std::runtime_error("bad certificate extension " + value);
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// issuer null: self-signed with `key`.
Cert new_cert(EVP_PKEY* key, const std::string& name, const std::string& sans, bool ca,
              X509* issuer, EVP_PKEY* issuer_key, long from_seconds, long to_seconds) {
  // Gives each certificate made in this process its own serial number, as certificates of one
  // issuer must differ in it.
  static long serial = 1;
  Cert cert(X509_new(), &X509_free);
  // The field counts from zero, so 2 means version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Both limits are seconds relative to now; a negative value lies in the past.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_seconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), to_seconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // A self-signed certificate is its own signer, so its subject must be filled in before the
  // issuer name is copied from it.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_extension(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  add_extension(cert.get(), signer, NID_key_usage,
                ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  if (!sans.empty()) add_extension(cert.get(), signer, NID_subject_alt_name, sans);
  // Signing comes last because the signature covers all the fields set above.
  if (!X509_sign(cert.get(), issuer ? issuer_key : key, EVP_sha256())) {
    throw std::runtime_error("cannot sign the test certificate");
  }
  return cert;
}

void write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("cannot write " + path);
  if (cert) PEM_write_X509(file, cert);
  // No cipher is given, so the key is written unencrypted and can be loaded without a password.
  if (key) PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
}

}  // namespace

TlsMaterial::TlsMaterial() {
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "quelvar-tls-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  dir_ = pattern;
  const long day = 86400;
  Key ca_key = new_key();
  Cert ca = new_cert(ca_key.get(), "Quelvar Test CA", "", true, nullptr, nullptr, -day, 30 * day);
  ca_file = dir_ + "/ca.pem";
  write_pem(ca_file, ca.get(), nullptr);

  auto leaf = [&](const std::string& stem, const std::string& sans, bool self, long from,
                  long to) {
    Key key = new_key();
    // With a null issuer, new_cert signs with the leaf's own key and ignores the CA key passed
    // here.
    Cert cert = new_cert(key.get(), stem, sans, false, self ? nullptr : ca.get(), ca_key.get(),
                         from, to);
    CertFiles files{dir_ + "/" + stem + ".pem", dir_ + "/" + stem + ".key"};
    write_pem(files.cert, cert.get(), nullptr);
    write_pem(files.key, nullptr, key.get());
    return files;
  };
  // "IP:::1" is the prefix "IP:" followed by the address ::1.
  localhost = leaf("localhost", "DNS:localhost,IP:127.0.0.1,IP:::1", false, -day, 30 * day);
  other_name = leaf("other", "DNS:other.example", false, -day, 30 * day);
  // Valid from 48 hours ago until one hour ago, so only the dates are wrong: names and issuer are
  // as good as in the localhost leaf.
  expired = leaf("expired", "DNS:localhost,IP:127.0.0.1", false, -2 * day, -3600);
  self_signed = leaf("self", "DNS:localhost,IP:127.0.0.1", true, -day, 30 * day);
}

TlsMaterial::~TlsMaterial() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace quelvar::grpc_exec::testing

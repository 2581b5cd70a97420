// Certificates made at test time: a CA, leaves it issues, an expired leaf and a self-signed one,
// written as PEM files into a fresh temporary directory that goes away with the object.
#pragma once

#include <string>

namespace quelvar::grpc_exec::testing {

struct CertFiles {
  std::string cert;  // PEM certificate
  std::string key;   // PEM private key
};

class TlsMaterial {
 public:
  TlsMaterial();
  ~TlsMaterial();
  TlsMaterial(const TlsMaterial&) = delete;
  TlsMaterial& operator=(const TlsMaterial&) = delete;

  std::string ca_file;    // trust this one through SSL_CERT_FILE
  CertFiles localhost;    // from the CA, for localhost, 127.0.0.1 and ::1
  CertFiles other_name;   // from the CA, only for other.example
  CertFiles expired;      // from the CA, for localhost and 127.0.0.1, expired an hour ago
  CertFiles self_signed;  // for localhost and 127.0.0.1, issued by itself

 private:
  std::string dir_;
};

}  // namespace quelvar::grpc_exec::testing

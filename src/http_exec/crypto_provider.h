// Once-per-process set-up of the TLS stack, called before any TLS use: the HTTP executor, the
// local model client and the gRPC connection all call it.
#pragma once

namespace quelvar::http {

// Initialises libcurl and its TLS back end once; concurrent first callers wait for the first.
// Also ignores SIGPIPE, so a peer that closes mid-write cannot end the process.
void install_crypto_provider();

}  // namespace quelvar::http

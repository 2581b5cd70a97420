# The writer benchmarks compare with OpenSSL's Base64 encoder and write HTTP records.
find_package(OpenSSL REQUIRED)
target_link_libraries(quelvar_bench PRIVATE quelvar_http_exec OpenSSL::Crypto)

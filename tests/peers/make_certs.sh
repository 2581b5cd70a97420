#!/usr/bin/env bash
# Makes throw-away certificates for TLS tests in directory $1: a CA (ca.pem), and key/cert pairs
# good (signed by the CA for 127.0.0.1 and localhost), expired, wronghost (other.invalid only)
# and selfsigned (for 127.0.0.1, signed by itself).
set -euo pipefail
dir=$1
cd "$dir"
mkdir -p ca-db
: > ca-db/index.txt
echo 01 > ca-db/serial
cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = ca-db/index.txt
serial = ca-db/serial
new_certs_dir = ca-db
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[any]
commonName = supplied
[ext]
basicConstraints = CA:FALSE
subjectAltName = ${ENV::SAN}
CNF
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; "$@"; exit 1; }; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=Quelvar Test CA"
sign() {  # name, SAN, start date, end date
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1"
  SAN=$2 quiet openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -extensions ext \
    -startdate "$3" -enddate "$4" -in "$1.csr" -out "$1.pem"
}
now=$(date -u +%s)
stamp() { date -u -d "@$1" +%Y%m%d%H%M%SZ; }
sign good "IP:127.0.0.1,DNS:localhost" "$(stamp $((now - 3600)))" "$(stamp $((now + 86400)))"
sign expired "IP:127.0.0.1,DNS:localhost" "$(stamp $((now - 172800)))" "$(stamp $((now - 86400)))"
sign wronghost "DNS:other.invalid" "$(stamp $((now - 3600)))" "$(stamp $((now + 86400)))"
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -out selfsigned.pem -days 2 \
  -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1"

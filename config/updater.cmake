# Settings of the updater service: the download server the update manifest comes from, and the
# public key every update package's signature must verify against (ours; see docs/updates.md).
set(QUELVAR_DOWNLOAD_HOST "downloads.quelvar.example" CACHE STRING
    "Host (and optional :port) of the download server that serves the update manifest")
# Standard Base64 of the two-line minisign public-key file (base64 -w0 quelvar-updater.pub).
set(QUELVAR_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTFGNjQxRUQxQUFDQzdDMgpSV1RDeDZ3YTdVSDJrZnJkOExoRGdkOFRHSFRnVm9xL0YxWkM3VVB1UXp4SnlzenprSG1zemR6Mgo="
    CACHE STRING "Public key of the update signatures: Base64 of a minisign public-key file")

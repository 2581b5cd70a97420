# Settings of the updater service: the download server the update manifest comes from, and the
# public key every update package's signature must verify against (ours; see docs/updates.md).
set(QUELVAR_DOWNLOAD_HOST "downloads.quelvar.example" CACHE STRING
    "Host (and optional :port) of the download server that serves the update manifest")
# Standard Base64 of the two-line minisign public-key file (base64 -w0 quelvar-updater.pub).
# A build directory still caching the earlier default (key id 91F641ED1AACC7C2, whose secret key
# is gone, so nothing signed for it can come) takes the current one.
if(QUELVAR_UPDATER_PUBKEY STREQUAL
   "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTFGNjQxRUQxQUFDQzdDMgpSV1RDeDZ3YTdVSDJrZnJkOExoRGdkOFRHSFRnVm9xL0YxWkM3VVB1UXp4SnlzenprSG1zemR6Mgo=")
  unset(QUELVAR_UPDATER_PUBKEY CACHE)
endif()
set(QUELVAR_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjVGM0ZBN0ZBOUY1RkQ0NApSV1JFL2ZXcGYvcnp0YWlUdDhqUTVqTDA2ZDdlb0JiM3F5TElOeFBhWkdnR3RPdUsrOTFkWm9ZUAo="
    CACHE STRING "Public key of the update signatures: Base64 of a minisign public-key file")

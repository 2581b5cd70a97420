# Runs the configure-time key check on -DKEY=... so tests can feed it keys one by one.
include(${CMAKE_CURRENT_LIST_DIR}/../public_key_check.cmake)
quelvar_check_updater_pubkey("${KEY}")

# The test of a peer the build did not find (qz_add_missing_peer_test):
# skipped, or under CI (CI=true) failed, since there tools/setup-deps has
# installed every peer and a missing one is a fault of the set-up.
if("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "${REASON} (tools/setup-deps installs it)")
endif()
message("skipped: ${REASON} (tools/setup-deps installs it)")

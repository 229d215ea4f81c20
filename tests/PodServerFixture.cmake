# One Community Solid Server per ctest run, on a free loopback port with a fresh data folder,
# shared by every test that needs a pod. CTest adds the start and stop tests on its own whenever a
# selected test requires the PodServer fixture, so `ctest -R <one pod test>` works too.
find_program(QUELVIO_BASH bash REQUIRED)

set(QUELVIO_POD_SERVER_TOOLS ${PROJECT_SOURCE_DIR}/tools/pod-server)
set(QUELVIO_POD_SERVER_STATE ${CMAKE_BINARY_DIR}/pod-server)
# The start test writes the base URL (http://localhost:PORT/) here once the server answers. That
# port is the fault proxy's (tools/pod-server/lib/fault-proxy.cjs), which passes everything on to the
# server unless a test adds a rule through its control URL, written to the second file.
set(QUELVIO_POD_BASE_FILE ${QUELVIO_POD_SERVER_STATE}/base-url)
set(QUELVIO_FAULT_PROXY_FILE ${QUELVIO_POD_SERVER_STATE}/fault-proxy)
# Where every test that requires the fixture finds both; tests/support/ reads them.
set(QUELVIO_POD_TEST_ENVIRONMENT
  "QUELVIO_TEST_POD_BASE_FILE=${QUELVIO_POD_BASE_FILE}"
  "QUELVIO_TEST_FAULT_PROXY_FILE=${QUELVIO_FAULT_PROXY_FILE}")

# --replace stops a server left behind by an interrupted run of this build folder.
add_test(NAME PodServerStart
  COMMAND ${QUELVIO_BASH} ${QUELVIO_POD_SERVER_TOOLS}/start-server.sh
    --port auto --fresh --replace --log-level info
    --data ${QUELVIO_POD_SERVER_STATE}/data
    --pid-file ${QUELVIO_POD_SERVER_STATE}/server.pid
    --log-file ${QUELVIO_POD_SERVER_STATE}/server.log
    --base-file ${QUELVIO_POD_BASE_FILE}
    --fault-proxy-file ${QUELVIO_FAULT_PROXY_FILE})
# The first run may also install the server from npm.
set_tests_properties(PodServerStart PROPERTIES FIXTURES_SETUP PodServer TIMEOUT 900)

add_test(NAME PodServerStop
  COMMAND ${QUELVIO_BASH} ${QUELVIO_POD_SERVER_TOOLS}/stop-server.sh
    --pid-file ${QUELVIO_POD_SERVER_STATE}/server.pid
    --base-file ${QUELVIO_POD_BASE_FILE})
set_tests_properties(PodServerStop PROPERTIES FIXTURES_CLEANUP PodServer TIMEOUT 60)

# quelvio_add_pod_test(<name> <source> LIBS <libraries...>)
# A test against the shared server: QuelvioTest::podServerBaseUrl() reads its base URL.
function(quelvio_add_pod_test name source)
  # Each test gets a throwaway Secret Service of its own, so secure storage is exercised for real.
  quelvio_add_test(${name} ${source} ${ARGN}
    RUN_WITH dbus-run-session -- ${QUELVIO_BASH} ${PROJECT_SOURCE_DIR}/tools/with-keyring.sh)
  target_link_libraries(${name} PRIVATE quelvio_pod_test_support)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${QUELVIO_POD_TEST_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED PodServer TIMEOUT 300)
endfunction()

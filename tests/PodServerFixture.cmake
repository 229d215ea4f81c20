# Community Solid Servers for a ctest run, each on a free loopback port with a fresh data folder,
# shared by every test that needs a pod. CTest adds the start and stop tests on its own whenever a
# selected test requires the PodServer fixture, so `ctest -R <one pod test>` works too.
find_program(QUELVIO_BASH bash REQUIRED)

# Community Solid Server answers on one thread, so a single server is what two tests at a time wait
# on. Each test that needs a pod is given a server of its own for its run through ctest's resource
# allocation, from the resource file pod-servers.json that tools/test.sh hands ctest; a plain ctest
# run gives every test the first server.
set(QUELVIO_POD_SERVERS 2 CACHE STRING "How many test pod servers the PodServer fixture starts")
set(QUELVIO_POD_SERVER_TOOLS ${PROJECT_SOURCE_DIR}/tools/pod-server)
set(QUELVIO_POD_SERVER_STATE ${CMAKE_BINARY_DIR}/pod-server)
# Where every test that requires the fixture finds its server; tests/support/ reads it.
set(QUELVIO_POD_TEST_ENVIRONMENT "QUELVIO_TEST_POD_SERVERS=${QUELVIO_POD_SERVER_STATE}")

set(slots "")
math(EXPR last "${QUELVIO_POD_SERVERS} - 1")
foreach(index RANGE ${last})
  set(id server${index})
  set(state ${QUELVIO_POD_SERVER_STATE}/${id})
  list(APPEND slots "{\"id\": \"${id}\", \"slots\": 1}")
  # The start test writes the base URL (http://localhost:PORT/) to base-url once the server
  # answers. That port is the fault proxy's (tools/pod-server/lib/fault-proxy.cjs), which passes
  # everything on to the server unless a test adds a rule through its control URL, written to
  # fault-proxy. --replace stops a server left behind by an interrupted run of this build folder.
  add_test(NAME PodServerStart${index}
    COMMAND ${QUELVIO_BASH} ${QUELVIO_POD_SERVER_TOOLS}/start-server.sh
      --port auto --fresh --replace --log-level info
      --data ${state}/data
      --pid-file ${state}/server.pid
      --log-file ${state}/server.log
      --base-file ${state}/base-url
      --fault-proxy-file ${state}/fault-proxy)
  # The first run may also install the server from npm.
  set_tests_properties(PodServerStart${index} PROPERTIES FIXTURES_SETUP PodServer TIMEOUT 900)
  add_test(NAME PodServerStop${index}
    COMMAND ${QUELVIO_BASH} ${QUELVIO_POD_SERVER_TOOLS}/stop-server.sh
      --pid-file ${state}/server.pid
      --base-file ${state}/base-url)
  set_tests_properties(PodServerStop${index} PROPERTIES FIXTURES_CLEANUP PodServer TIMEOUT 60)
endforeach()
list(JOIN slots ", " slots)
file(WRITE ${CMAKE_BINARY_DIR}/pod-servers.json
  "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"pods\": [${slots}]}]}\n")

# quelvio_require_pod_server(<test> [<VAR=value>...])
# The test runs once a server of the fixture is up, on a server no other test uses meanwhile.
function(quelvio_require_pod_server name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED PodServer RESOURCE_GROUPS pods:1)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${QUELVIO_POD_TEST_ENVIRONMENT} ${ARGN})
endfunction()

# quelvio_add_pod_test(<name> <source> LIBS <libraries...>)
# A test against a server of the fixture: QuelvioTest::podServerBaseUrl() reads its base URL.
function(quelvio_add_pod_test name source)
  # Each test gets a throwaway Secret Service of its own, so secure storage is exercised for real.
  quelvio_add_test(${name} ${source} ${ARGN}
    RUN_WITH dbus-run-session -- ${QUELVIO_BASH} ${PROJECT_SOURCE_DIR}/tools/with-keyring.sh)
  target_link_libraries(${name} PRIVATE quelvio_pod_test_support)
  quelvio_require_pod_server(${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# The peers that tests talk to, each started once per test run by a CTest
# fixture on a loopback port of the tests' allocator (testing/ports.py),
# which the peer holds while it runs, with its files in a throw-away
# directory <build>/peers/<name> (its port in the file "port"; peer.py). A directory
# whose tests need them includes this file inside if(YV_TESTS) and names them
# after its yv_test:
#   yv_test_peers(<test program> <peer> ...)
# Its test cases then require the peers' fixtures and find them through
# testing/peer.hpp (environment variable YV_PEERS).
include_guard(GLOBAL)

# yv_peer(<name> <command> ...): "{port}" and "{dir}" in the command words
# become the peer's port and directory; the command runs in that directory.
function(yv_peer name)
  set(dir ${CMAKE_BINARY_DIR}/peers/${name})
  set(tool ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/peer.py)
  add_test(NAME peer_${name}_start COMMAND python3 ${tool} start ${dir} ${ARGN})
  add_test(NAME peer_${name}_stop COMMAND python3 ${tool} stop ${dir})
  # Generous, as the start's: on a machine running many tests at once the
  # interpreter alone may take half a minute to start.
  set_tests_properties(peer_${name}_start PROPERTIES FIXTURES_SETUP peer_${name} TIMEOUT 600)
  set_tests_properties(peer_${name}_stop PROPERTIES FIXTURES_CLEANUP peer_${name} TIMEOUT 120)
endfunction()

# The test cases of a program are known only when CTest lists them, so the
# fixtures are set by a file CTest reads after the program's own list.
function(yv_test_peers program)
  set(fixtures "")
  foreach(p ${ARGN})
    list(APPEND fixtures peer_${p})
  endforeach()
  set(f ${CMAKE_CURRENT_BINARY_DIR}/${program}_peers.cmake)
  file(WRITE ${f}
    "if(${program}_TESTS)\n"
    "  set_tests_properties(\${${program}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${fixtures}\"\n"
    "    ENVIRONMENT_MODIFICATION \"YV_PEERS=set:${CMAKE_BINARY_DIR}/peers\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${f})
endfunction()

set(yv_peers_src ${CMAKE_CURRENT_LIST_DIR})
# An HTTP service, SaaS redirector and proxy with canned replies that records
# every request (http_peer.py).
yv_peer(http python3 -u ${yv_peers_src}/http_peer.py {port} {dir})
# openssl s_server with a throw-away self-signed certificate; the second one
# also requires the client certificate it makes (tls_peer.sh).
yv_peer(tls sh ${yv_peers_src}/tls_peer.sh {port})
yv_peer(tls_cliente sh ${yv_peers_src}/tls_peer.sh {port} cliente)
# vsftpd, and sshd with its built-in sftp server, each for a throw-away local
# user whose credentials it leaves in the settings file YFTP0000.CFG
# (ftp_peer.py; the peers need root).
yv_peer(ftp python3 -u ${yv_peers_src}/ftp_peer.py ftp {port} {dir})
yv_peer(sftp python3 -u ${yv_peers_src}/ftp_peer.py sftp {port} {dir})
# An FTP server whose listings hold names that lead out of a folder
# (ftp_hostil.py).
yv_peer(ftp_hostil python3 -u ${yv_peers_src}/ftp_hostil.py {port})

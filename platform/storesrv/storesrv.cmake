# The substitute store server of the store-server client's tests (python3):
# SOAP replies by SOAPAction from each test's script, every request recorded.
# A directory whose tests need it includes this file inside if(YV_TESTS) and
# names it with yv_test_peers(<program> storesrv).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../../testing/peers/peers.cmake)
yv_peer(storesrv python3 -u ${CMAKE_CURRENT_LIST_DIR}/storesrv.py {port} {dir})
# A second instance plays the separate loyalty server, reached by its own
# address while "FDLZB.CFG" exists: yv_test_peers(<program> storesrv
# storesrv_fidelidade).
yv_peer(storesrv_fidelidade python3 -u ${CMAKE_CURRENT_LIST_DIR}/storesrv.py {port} {dir})

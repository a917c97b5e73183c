# The AMQP broker of the tests: a RabbitMQ node per test run, started by a
# CTest fixture on loopback ports of the tests' allocator (testing/ports.py)
# with its files in <build>/peers/<node> (rabbitmq_fixture.sh), and stopped
# at the end. A directory whose tests talk
# to it includes this file inside if(YV_TESTS) and names the test program:
#   yv_test_rabbitmq(<test program> [NODE <node>])
# Its test cases then find the broker through rabbitmq_teste.hpp. The shared
# node is "rabbitmq"; a test that does something to the node itself (stops
# it) has a node of its own, made with yv_rabbitmq_node(<node>), so that the
# tests running beside it on the shared one are not disturbed.
include_guard(GLOBAL)

# A node: the fixture <node>, with the tests <node>_start and <node>_stop.
function(yv_rabbitmq_node node)
  set(dir ${CMAKE_BINARY_DIR}/peers/${node})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/rabbitmq_fixture.sh)
  add_test(NAME ${node}_start COMMAND sh ${script} start ${dir})
  add_test(NAME ${node}_stop COMMAND sh ${script} stop ${dir})
  set_tests_properties(${node}_start PROPERTIES FIXTURES_SETUP ${node} TIMEOUT 900)
  set_tests_properties(${node}_stop PROPERTIES FIXTURES_CLEANUP ${node} TIMEOUT 120)
endfunction()

yv_rabbitmq_node(rabbitmq)

# The test cases of a program are known only when CTest lists them, so the
# fixture is set by a file CTest reads after the program's own list.
function(yv_test_rabbitmq program)
  cmake_parse_arguments(A "" "NODE" "" ${ARGN})
  if(NOT A_NODE)
    set(A_NODE rabbitmq)
  endif()
  set(f ${CMAKE_CURRENT_BINARY_DIR}/${program}_rabbitmq.cmake)
  file(WRITE ${f}
    "if(${program}_TESTS)\n"
    "  set_tests_properties(\${${program}_TESTS} PROPERTIES FIXTURES_REQUIRED ${A_NODE}\n"
    "    ENVIRONMENT_MODIFICATION \"YV_PEERS=set:${CMAKE_BINARY_DIR}/peers\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${f})
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_compile_definitions(${program} PRIVATE YV_RABBITMQ_FIXTURE="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/rabbitmq_fixture.sh")
endfunction()

# The AMQP broker of the tests: one RabbitMQ node per test run, started by a
# CTest fixture on loopback ports of the tests' allocator (testing/ports.py)
# with its files in <build>/peers/rabbitmq (rabbitmq_fixture.sh), and
# stopped at the end. A directory whose tests talk
# to it includes this file inside if(YV_TESTS) and names the test program:
#   yv_test_rabbitmq(<test program>)
# Its test cases then find the broker through rabbitmq_teste.hpp.
include_guard(GLOBAL)

set(yv_rabbitmq_script ${CMAKE_CURRENT_LIST_DIR}/rabbitmq_fixture.sh)
set(yv_rabbitmq_dir ${CMAKE_BINARY_DIR}/peers/rabbitmq)
add_test(NAME rabbitmq_start COMMAND sh ${yv_rabbitmq_script} start ${yv_rabbitmq_dir})
add_test(NAME rabbitmq_stop COMMAND sh ${yv_rabbitmq_script} stop ${yv_rabbitmq_dir})
set_tests_properties(rabbitmq_start PROPERTIES FIXTURES_SETUP rabbitmq TIMEOUT 900)
set_tests_properties(rabbitmq_stop PROPERTIES FIXTURES_CLEANUP rabbitmq TIMEOUT 120)

# The test cases of a program are known only when CTest lists them, so the
# fixture is set by a file CTest reads after the program's own list.
function(yv_test_rabbitmq program)
  set(f ${CMAKE_CURRENT_BINARY_DIR}/${program}_rabbitmq.cmake)
  file(WRITE ${f}
    "if(${program}_TESTS)\n"
    "  set_tests_properties(\${${program}_TESTS} PROPERTIES FIXTURES_REQUIRED rabbitmq\n"
    "    ENVIRONMENT_MODIFICATION \"YV_PEERS=set:${CMAKE_BINARY_DIR}/peers\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${f})
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_compile_definitions(${program} PRIVATE YV_RABBITMQ_FIXTURE="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/rabbitmq_fixture.sh")
endfunction()

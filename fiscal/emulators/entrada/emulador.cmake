# yv_emulador(<name> SOURCES ... LINKS <deliverables of its line> [EXTRA <internal libraries>])
# One receipt-printer emulator library libyv<name>.so.u64: a plug-in of the
# receipt-emulator driver carrying the IYRCB entry and the engine (linked
# whole), the library's own sources (its adapter and emul::esta_biblioteca())
# and the internal libraries it names (the journal, the adapter frame),
# exporting exactly the names of iyrcb.h.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/fiscal/drivers/serial_frame/exportas.cmake)

function(yv_emulador name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;EXTRA" ${ARGN})
  yv_library(${name} PLUGIN SOURCES ${A_SOURCES} LINKS ${A_LINKS})
  target_link_libraries(yv${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,yvemulentrada>" ${A_EXTRA})
  # The engine's date arithmetic comes with libyvrtclock, not on the line.
  set_target_properties(yv${name} PROPERTIES YV_SEM_RTCLOCK0 ON)
  yv_exportas(yv${name} ${CMAKE_SOURCE_DIR}/fiscal/emulators/entrada/iyrcb.exporta)
endfunction()

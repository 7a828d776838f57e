# ostrel_baseline(target [SOURCE file] [LOCALEDIR dir]): a start-up baseline
# of bench/, built exactly like the program: the same settings, the same C
# driver for the link, the same text domain and catalog directory (or DIR).
# The benchmarks and the start-up budget test share these targets; whichever
# directory comes first defines them.
function(ostrel_baseline target)
  if(TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(B "" "LOCALEDIR;SOURCE" "" ${ARGN})
  if(NOT B_SOURCE)
    set(B_SOURCE baseline.c)
  endif()
  add_executable(${target} "${PROJECT_SOURCE_DIR}/bench/${B_SOURCE}")
  ostrel_target_settings(${target})
  if(B_LOCALEDIR)
    target_compile_definitions(${target} PRIVATE "LOCALEDIR=\"${B_LOCALEDIR}\"")
  endif()
  target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()

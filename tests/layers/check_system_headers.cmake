cmake_minimum_required(VERSION 3.20)
# Checks that only the platform layer's system sides (src/core/platform/<system>/) include the
# operating system's headers, and that nothing outside the platform layer reaches into those
# sides. Run as: cmake -DROOT=<source dir> -P check_system_headers.cmake
set(system_headers
  "unistd\\.h" "fcntl\\.h" "sys/[a-z_/]+\\.h" "dirent\\.h" "fnmatch\\.h" "signal\\.h" "csignal"
  "termios\\.h" "poll\\.h" "pwd\\.h" "grp\\.h" "spawn\\.h" "glob\\.h" "utime\\.h" "stdlib\\.h"
  "linux/[a-z_/]+\\.h" "windows\\.h" "io\\.h" "direct\\.h")
list(JOIN system_headers "|" pattern)
set(system_sides "src/core/platform/posix/" "src/core/platform/win32/")

set(faults "")
file(GLOB_RECURSE files "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel "${ROOT}" "${f}")
  set(inside FALSE)
  foreach(side IN LISTS system_sides)
    string(FIND "${rel}" "${side}" at)
    if(at EQUAL 0)
      set(inside TRUE)
    endif()
  endforeach()
  if(inside)
    continue()
  endif()
  file(STRINGS "${f}" lines REGEX "^#include")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#include <(${pattern})>" OR
       (line MATCHES "^#include \"core/platform/(posix|win32)/" AND
        NOT rel MATCHES "^src/core/platform/"))
      set(faults "${faults}\n  ${rel}: ${line}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "System headers outside the platform layer's system sides:${faults}")
endif()
message(STATUS "Only the platform layer includes system headers.")

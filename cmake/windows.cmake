# cube.exe: the same logic and graphics kernel on Windows, with the console services' and
# run-time's Win32 part and the program's own window (platform/win32). Static: the C and C++
# run-times are linked in, and the program needs no DLL beside it.
add_library(cube_platform STATIC
  platform/graph/framebuffer.cpp
  platform/graph/graph.cpp
  platform/console/clock.cpp
  platform/console/console.cpp
  platform/console/win32/console.cpp
  platform/console/win32/runtime.cpp
  platform/win32/full_screen.cpp
  platform/win32/window.cpp
  platform/win32/window_display.cpp
  platform/window/window_size.cpp)
target_include_directories(cube_platform PUBLIC ${CMAKE_SOURCE_DIR})
# Windows 10 names: per-monitor density awareness, high-resolution timers.
target_compile_definitions(cube_platform PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE
  _WIN32_WINNT=0x0A00 WINVER=0x0A00)

add_executable(cube app/main.cpp app/displays_win32.cpp)
target_link_libraries(cube PRIVATE cube_logic)
target_link_options(cube PRIVATE -static -static-libstdc++ -static-libgcc -s)

# The download: cube.exe with the README and the licence, in cube-windows.zip.
set(CUBE_ZIP ${CMAKE_BINARY_DIR}/cube-windows.zip)
add_custom_command(OUTPUT ${CUBE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf zip
  COMMAND ${CMAKE_COMMAND} -E make_directory zip/cube
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:cube> ${CMAKE_SOURCE_DIR}/README.md
    ${CMAKE_SOURCE_DIR}/LICENSE zip/cube
  COMMAND ${CMAKE_COMMAND} -E chdir zip ${CMAKE_COMMAND} -E tar cf ${CUBE_ZIP} --format=zip cube
  DEPENDS cube ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_target(cube_zip ALL DEPENDS ${CUBE_ZIP})

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/windows/units)
endif()

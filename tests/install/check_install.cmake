# The installed package as a user gets it: `cmake --install` into a fresh prefix, the files a
# user looks for, the installed tools run, and a tiny program built against the package twice,
# through find_package(GlimPlay) (compiling its movie with the installed glmc) and through
# pkg-config.
# With DESKTOP on, the desktop player too: it plays a movie from the prefix (offscreen), and the
# desktop entry that the installed glimplay registers names programs that exist.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=lib -DVERSION=x.y.z
#         -DCXX=c++ -DGENERATOR=Ninja [-DEXTRA_FLAGS=...] [-DDESKTOP=ON]
#         [-DPYTHON=/usr/bin/python3 -DPYTHON_DIR=lib/python3.11/dist-packages] -P check_install.cmake

# Runs a command; stops the test with its output when it fails. Its output is left in OUTPUT.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${result}\n${out}\n${err}")
  endif()
  set(OUTPUT "${out}" PARENT_SCOPE)
endfunction()

function(expect_output expected)
  if(NOT OUTPUT STREQUAL "${expected}")
    message(FATAL_ERROR "expected '${expected}', got '${OUTPUT}'")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file bin/glimplay bin/glmc ${LIBDIR}/libglimplay.so include/glimplay/movie/movie_stream.h
        ${LIBDIR}/cmake/GlimPlay/GlimPlayConfig.cmake ${LIBDIR}/pkgconfig/glimplay.pc
        share/man/man1/glimplay.1 share/man/man1/glmc.1
        share/bash-completion/completions/glimplay share/bash-completion/completions/glmc
        share/zsh/site-functions/_glimplay share/zsh/site-functions/_glmc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ ${prefix}/share/man/man1/glimplay.1 page)
foreach(part ".SS glimplay render" ".B \\-\\-width PIXELS" "glimplay ${VERSION}")
  string(FIND "${page}" "${part}" at)
  if(at LESS 0)
    message(FATAL_ERROR "glimplay.1 lacks '${part}'")
  endif()
endforeach()

# The installed tools find the installed library.
run(${prefix}/bin/glimplay --version)
expect_output("glimplay ${VERSION}\n")
run(${prefix}/bin/glmc --version)
expect_output("glmc ${VERSION}\n")

set(expected "3 frames, 40 x 30 pixels, pixel (5, 5) C04030\n")
set(consumer ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install -B ${consumer} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
    -DGLIMPLAY_VERSION=${VERSION})
run(${CMAKE_COMMAND} --build ${consumer})
run(${consumer}/consumer ${consumer}/tiny.glm)
expect_output("${expected}")

# The Python module, from the prefix's package folder, renders with the installed library.
if(PYTHON)
  set(ENV{PYTHONPATH} ${prefix}/${PYTHON_DIR})
  # One statement a line: a semicolon would split the argument into a CMake list.
  run(${PYTHON} -c "import glimplay\np = glimplay.Movie('${consumer}/tiny.glm').render(0)\nprint(p.shape, glimplay.__file__.startswith('${prefix}/'))")
  expect_output("(30, 40, 4) True\n")
  unset(ENV{PYTHONPATH})
  # The archive program finds the package beside itself, and its workers do too.
  run(${prefix}/bin/glimplay-archive ${consumer}/tiny.glm --out ${WORK_DIR}/archive --workers 1 --quiet)
  run(${prefix}/bin/glimplay-archive query ${WORK_DIR}/archive "SELECT status, poster_frame FROM movies")
  expect_output("status\tposter_frame\nok\t0\n")
endif()

if(DESKTOP)
  if(NOT EXISTS ${prefix}/bin/glimplay-desktop)
    message(FATAL_ERROR "not installed: bin/glimplay-desktop")
  endif()
  # Still playing after three seconds: it started from the prefix and found its libraries.
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND ${prefix}/bin/glimplay play ${consumer}/tiny.glm TIMEOUT 3
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result MATCHES "timeout")
    message(FATAL_ERROR "the installed desktop player did not play: ${result}\n${out}\n${err}")
  endif()
  unset(ENV{QT_QPA_PLATFORM})
  # The desktop entry registered by the installed glimplay starts a program that is there.
  set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
  set(ENV{GLIMPLAY_REGISTRY} ${WORK_DIR}/registry.reg)
  run(${prefix}/bin/glimplay register)
  file(STRINGS ${WORK_DIR}/data/applications/glimplay.desktop try_exec REGEX "^TryExec=")
  string(REGEX REPLACE "^TryExec=" "" program "${try_exec}")
  get_filename_component(program_dir "${program}" DIRECTORY)
  foreach(needed "${program}" "${program_dir}/glimplay-desktop")
    if(NOT EXISTS "${needed}")
      message(FATAL_ERROR "the registered desktop entry starts ${program}, but ${needed} is missing")
    endif()
  endforeach()
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --cflags --libs glimplay)
separate_arguments(flags UNIX_COMMAND "${OUTPUT}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
run(${CXX} -std=c++20 ${extra} ${SOURCE_DIR}/tests/install/consumer.cpp ${flags}
    -o ${WORK_DIR}/consumer-pkg-config)
run(${WORK_DIR}/consumer-pkg-config ${consumer}/tiny.glm)
expect_output("${expected}")
file(REMOVE_RECURSE ${WORK_DIR})

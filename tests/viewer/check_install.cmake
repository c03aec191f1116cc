# Installs the build into a fresh folder and checks that the programs, the desktop
# entry, the icon and the CLI's manual page arrive and that the installed CLI runs.
# Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/bildquelle bin/bildquelle-cli share/applications/bildquelle.desktop
             share/icons/hicolor/scalable/apps/bildquelle.svg share/man/man1/bildquelle-cli.1)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/bildquelle.desktop" entry)
foreach(line "Exec=bildquelle" "Icon=bildquelle" "Type=Application")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/bildquelle-cli" --version
                RESULT_VARIABLE result OUTPUT_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^bildquelle-cli [0-9]")
  message(FATAL_ERROR "installed bildquelle-cli --version: ${result} ${version}")
endif()
file(READ "${PREFIX}/share/man/man1/bildquelle-cli.1" manual)
string(FIND "${manual}" ".TH BILDQUELLE-CLI 1" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the manual page lacks its title line")
endif()
file(REMOVE_RECURSE "${PREFIX}")

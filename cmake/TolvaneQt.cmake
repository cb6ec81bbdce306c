# The one way to make a Qt library or program. Qt is allowed only in the UI layers and the
# desktop-service layers (see the layer check in scripts/check-layers); the engines, shared/ and the
# foundation never link it.
#
# tolvane_add_qt_folder_library(<name> [SOURCES ...] [QT Widgets Network ...] [LIBS ...]
#                               [PUBLIC_LIBS ...])
#   A static library of the folder's .cpp files (SOURCES) with AUTOMOC on, linked to Qt6::Core and
#   the named Qt modules.
# tolvane_enable_qt(<target> [QT ...]): AUTOMOC and the Qt modules for a target made elsewhere
#   (a program, a test binary).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Test)

function(tolvane_enable_qt target)
    cmake_parse_arguments(ARG "" "" "QT" ${ARGN})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    set(_qt_libs Qt6::Core)
    foreach(_module IN LISTS ARG_QT)
        list(APPEND _qt_libs Qt6::${_module})
    endforeach()
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} INTERFACE ${_qt_libs})
    else()
        target_link_libraries(${target} PUBLIC ${_qt_libs})
    endif()
endfunction()

function(tolvane_add_qt_folder_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;QT;LIBS;PUBLIC_LIBS" ${ARGN})
    tolvane_add_folder_library(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS}
        PUBLIC_LIBS ${ARG_PUBLIC_LIBS})
    tolvane_enable_qt(${name} QT ${ARG_QT})
    get_target_property(_sources ${name} SOURCES)
    if(_sources)
        list(LENGTH _sources _units)
        tolvane_precompile_headers(${name} ${_units} ${TOLVANE_PCH_QT_HEADERS})
    endif()
endfunction()

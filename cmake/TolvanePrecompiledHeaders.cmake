# Precompiled headers for the headers that most units of a target parse: GoogleTest and GoogleMock
# in test binaries, the core Qt headers in Qt libraries and Qt test binaries. Each target builds
# its own header once (the flags differ between targets), so only targets of several units get
# one; a unit compiles the same with and without it (gcc falls back to the header's text when the
# precompiled form does not fit). ccache caches units that use one (CCACHE_SLOPPINESS holds
# pch_defines and time_macros, see the root CMakeLists.txt).
# A batched build (TOLVANE_UNITY_BUILD) already parses those headers once per batch of eight units,
# and a precompiled header then cost more to write than it saved (measured: 787 s of CPU for the ci
# build with them, 724 s without), so they are on only for a build that compiles units one by one.
if(TOLVANE_UNITY_BUILD)
    set(_tolvane_pch_default OFF)
else()
    set(_tolvane_pch_default ON)
endif()
option(TOLVANE_PRECOMPILED_HEADERS "Precompile the heavy library headers of each target"
    ${_tolvane_pch_default})

# Targets with fewer units than this parse the headers themselves.
set(TOLVANE_PCH_MIN_UNITS 3)

set(TOLVANE_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional> <memory>
    <optional> <string> <vector>)
set(TOLVANE_PCH_QT_HEADERS <QtCore/QObject> <QtCore/QString> <QtWidgets/QWidget>)

# tolvane_precompile_headers(<target> <unit count> <header>...)
function(tolvane_precompile_headers target units)
    if(NOT TOLVANE_PRECOMPILED_HEADERS OR units LESS TOLVANE_PCH_MIN_UNITS)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    # clang records the headers' times in the precompiled header and refuses it when a header
    # looks newer, as one does after ccache restored the header from another checkout.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()

# Whether any of the given libraries is a Qt library of ours or of Qt.
function(tolvane_links_qt result)
    set(_qt FALSE)
    foreach(_lib IN LISTS ARGN)
        if(_lib MATCHES "^Qt6::")
            set(_qt TRUE)
        elseif(TARGET ${_lib})
            get_target_property(_automoc ${_lib} AUTOMOC)
            if(_automoc)
                set(_qt TRUE)
            endif()
        endif()
    endforeach()
    set(${result} ${_qt} PARENT_SCOPE)
endfunction()

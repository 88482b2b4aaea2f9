# Our code's warnings, errors here, for every target of ours.
add_library(velmarin_warnings INTERFACE)
if(MSVC)
    target_compile_options(velmarin_warnings INTERFACE /W4 /WX)
else()
    # Qt Test's QSKIP and QTEST_MAIN leave the "..." of a variadic macro empty, which clang's
    # -Wpedantic flags in every test (g++ does not, the macros being Qt's).
    target_compile_options(velmarin_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror
        $<$<CXX_COMPILER_ID:Clang>:-Wno-gnu-zero-variadic-macro-arguments>)
endif()

# Makes the target one layer of the program: its headers are included from src/ as
# "layer/name.h", and its sources may include only its own layer's headers and those of the
# layers below it, which the configuration checks. The windows, in src/ itself, are the layer
# "gui".
function(velmarin_layer target layer)
    set(allowed ${layer} ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
    target_link_libraries(${target} PRIVATE velmarin_warnings)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(h|cpp)$")
            continue()
        endif()
        # Checked again whenever the file changes.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/${source})
        file(STRINGS ${folder}/${source} includes REGEX "^#include \"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
            if(header MATCHES "^([a-z]+)/")
                set(used ${CMAKE_MATCH_1})
            elseif(header MATCHES "^(Unit[0-9]+|ui_Unit[0-9]+)\\.h$")
                set(used gui)
            elseif(header MATCHES "\\.moc$")
                continue()
            else()
                message(FATAL_ERROR "${folder}/${source}: write \"${header}\" from src/, as \"layer/${header}\"")
            endif()
            if(NOT used IN_LIST allowed)
                message(FATAL_ERROR "${folder}/${source} (${layer}) may not include \"${header}\" (${used})")
            endif()
        endforeach()
    endforeach()
endfunction()

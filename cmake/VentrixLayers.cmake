# The layers of the code as facts the build checks, not as a convention.
#
# A layer sees only the headers it may use: each layer's headers are reached through an include root of its
# own in the build tree (symbolic links to the headers), and a target's include path holds the roots of what
# it links and no more. A forbidden include therefore fails to compile with "No such file or directory".
# A layer also calls only what it may use: link checks (shared libraries built with --no-undefined from a
# layer's objects and nothing but its allowed libraries) fail the build on any other symbol.
#
# Dependency classes of the platform layers: what a layer of the class may link.
#   core    Qt Core, SQLite, the dynamic loader
#   serial  core + Qt SerialPort
#   gui     core + Qt Gui, Widgets and PrintSupport
set(VENTRIX_LAYER_CLASS_core Qt6::Core SQLite::SQLite3 ${CMAKE_DL_LIBS})
set(VENTRIX_LAYER_CLASS_serial ${VENTRIX_LAYER_CLASS_core} Qt6::SerialPort)
set(VENTRIX_LAYER_CLASS_gui ${VENTRIX_LAYER_CLASS_core} Qt6::Gui Qt6::Widgets Qt6::PrintSupport)

# The classes whose layers must link without the GUI, each with the classes its layers may also use.
set(VENTRIX_LAYER_CHECKED_CLASSES core serial)
set(VENTRIX_LAYER_CLASS_USES_core core)
set(VENTRIX_LAYER_CLASS_USES_serial core serial)

# ventrix_header_root(<target> <folder> <header>...)
# Makes the <header>s of <folder> (relative to the source tree) includable as "<folder>/<name>" by <target>
# and its users, and nothing else of the source tree: links under build/include/<target>/.
function(ventrix_header_root target folder)
    set(_root ${CMAKE_BINARY_DIR}/include/${target})
    # Made afresh at each configure, so a header that was removed or moved is not found through a stale link.
    file(REMOVE_RECURSE ${_root})
    file(MAKE_DIRECTORY ${_root}/${folder})
    foreach(header IN LISTS ARGN)
        get_filename_component(_name ${header} NAME)
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/${_name})
            message(FATAL_ERROR "ventrix_header_root(${target}): ${folder}/${_name} does not exist")
        endif()
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${_name} ${_root}/${folder}/${_name} SYMBOLIC)
    endforeach()
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${_root})
    else()
        target_include_directories(${target} PUBLIC ${_root})
    endif()
endfunction()

# ventrix_platform_layer(<name> CLASS <class> [DIR <folder>] [FILES <file>...] [DEPENDS <layer>...]
#                        [LIBS <library>...])
# Declares the platform layer <name>: the sources of platform/<folder> (by default platform/<name>), or only
# the FILES of it where one folder holds layers of two classes. The layer that names no FILES takes what the
# folder's other layers do not, so those are declared before it. A layer whose folder has no sources yet
# makes nothing. DEPENDS names the layers whose headers and code it uses; LIBS libraries beyond its class.
# Targets:
#   QVNPlatform_<name>        the layer's objects, part of libQVNPlatform.so
#   QVNPlatform_<name>_api    what compiling against the layer needs (its header root, its class, DEPENDS)
#   QVNPlatform::<name>       what a user of only this layer links: the api and libQVNPlatform.so
function(ventrix_platform_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CLASS;DIR" "FILES;DEPENDS;LIBS")
    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_CLASS)
        message(FATAL_ERROR "ventrix_platform_layer(${name}): needs CLASS; unknown: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT DEFINED VENTRIX_LAYER_CLASS_${ARG_CLASS})
        message(FATAL_ERROR "ventrix_platform_layer(${name}): unknown dependency class ${ARG_CLASS}")
    endif()
    if(NOT ARG_DIR)
        set(ARG_DIR ${name})
    endif()
    set(_dir ${CMAKE_SOURCE_DIR}/platform/${ARG_DIR})
    if(ARG_FILES)
        set(_sources)
        foreach(file IN LISTS ARG_FILES)
            if(NOT EXISTS ${_dir}/${file})
                message(FATAL_ERROR "ventrix_platform_layer(${name}): platform/${ARG_DIR}/${file} does not exist")
            endif()
            list(APPEND _sources ${_dir}/${file})
        endforeach()
        set_property(GLOBAL APPEND PROPERTY VENTRIX_LAYER_CLAIMED_${ARG_DIR} ${_sources})
    else()
        file(GLOB _sources CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h ${_dir}/*.ui)
        get_property(_claimed GLOBAL PROPERTY VENTRIX_LAYER_CLAIMED_${ARG_DIR})
        if(_claimed)
            list(REMOVE_ITEM _sources ${_claimed})
        endif()
    endif()
    if(NOT _sources)
        return()
    endif()
    set(_headers ${_sources})
    list(FILTER _headers INCLUDE REGEX "\\.h$")

    # A layer may name one declared later (or not built yet); the name resolves when the build is generated.
    set(_depends)
    foreach(layer IN LISTS ARG_DEPENDS)
        list(APPEND _depends "$<TARGET_NAME_IF_EXISTS:QVNPlatform_${layer}_api>")
    endforeach()
    add_library(QVNPlatform_${name}_api INTERFACE)
    ventrix_header_root(QVNPlatform_${name}_api platform/${ARG_DIR} ${_headers})
    target_link_libraries(QVNPlatform_${name}_api INTERFACE ${VENTRIX_LAYER_CLASS_${ARG_CLASS}} ${ARG_LIBS} ${_depends})

    add_library(QVNPlatform_${name} OBJECT ${_sources})
    target_link_libraries(QVNPlatform_${name} PUBLIC QVNPlatform_${name}_api)

    # LINK_ONLY: the user links libQVNPlatform.so but compiles with this layer's api alone.
    add_library(QVNPlatform_${name}_link INTERFACE)
    target_link_libraries(QVNPlatform_${name}_link INTERFACE QVNPlatform_${name}_api $<LINK_ONLY:QVNPlatform>)
    add_library(QVNPlatform::${name} ALIAS QVNPlatform_${name}_link)

    target_link_libraries(QVNPlatform PRIVATE QVNPlatform_${name} PUBLIC QVNPlatform_${name}_api)
    set_property(GLOBAL APPEND PROPERTY VENTRIX_LAYERS_${ARG_CLASS} QVNPlatform_${name})
    # A library a layer names itself is allowed to that layer's class in the link check.
    set_property(GLOBAL APPEND PROPERTY VENTRIX_LAYER_LIBS_${ARG_CLASS} ${ARG_LIBS})
endfunction()

# ventrix_link_check(<name> OBJECTS <target>... LIBS <library>...)
# A shared library (outside the program folder) of the OBJECTS' object files linked with --no-undefined
# against LIBS alone: it fails to link when the objects use anything else.
function(ventrix_link_check name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "OBJECTS;LIBS")
    add_library(${name} SHARED)
    foreach(target IN LISTS ARG_OBJECTS)
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:${target}>)
    endforeach()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/checks)
endfunction()

# The platform layers of each class that must link without the GUI, together with the layers they may use,
# linked against that class's libraries alone.
function(ventrix_platform_link_checks)
    foreach(class IN LISTS VENTRIX_LAYER_CHECKED_CLASSES)
        get_property(_own GLOBAL PROPERTY VENTRIX_LAYERS_${class})
        if(NOT _own)
            continue()
        endif()
        set(_objects)
        set(_libs ${VENTRIX_LAYER_CLASS_${class}})
        foreach(used IN LISTS VENTRIX_LAYER_CLASS_USES_${class})
            get_property(_layers GLOBAL PROPERTY VENTRIX_LAYERS_${used})
            get_property(_layer_libs GLOBAL PROPERTY VENTRIX_LAYER_LIBS_${used})
            list(APPEND _objects ${_layers})
            list(APPEND _libs ${_layer_libs})
        endforeach()
        ventrix_link_check(QVNPlatform_${class}_link_check OBJECTS ${_objects} LIBS ${_libs})
    endforeach()
endfunction()

# ventrix_include_probe(<name> USING <target> INCLUDE <header> [FORBIDDEN <header>] [LABELS <label>...])
# A CTest case that builds a one-file probe with <target>'s include path: the probe includes <header> (a
# header <target> may use) and, when given, the FORBIDDEN one. Without FORBIDDEN the probe must build; with
# it the build must fail because the forbidden header is not found, and for no other reason. The probe is
# not part of the normal build; the test builds it through the build tree, one probe at a time.
function(ventrix_include_probe name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "USING;INCLUDE;FORBIDDEN" "LABELS")
    set(_source ${CMAKE_CURRENT_BINARY_DIR}/probes/${name}.cpp)
    # The forbidden header comes first: the compiler stops there at once, without reading the allowed one.
    set(_text "// Generated by ventrix_include_probe(${name}).\n")
    if(ARG_FORBIDDEN)
        string(APPEND _text "#include ${ARG_FORBIDDEN}\n")
    endif()
    string(APPEND _text "#include ${ARG_INCLUDE}\n")
    file(CONFIGURE OUTPUT ${_source} CONTENT "${_text}")
    add_library(probe_${name} OBJECT EXCLUDE_FROM_ALL ${_source})
    target_link_libraries(probe_${name} PRIVATE ${ARG_USING})
    set_target_properties(probe_${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    add_test(NAME include_probe.${name}
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target probe_${name})
    set(_labels unit)
    if(ARG_LABELS)
        set(_labels ${ARG_LABELS})
    endif()
    set_tests_properties(include_probe.${name} PROPERTIES LABELS "${_labels}" TIMEOUT 120
                         RESOURCE_LOCK ventrix_build_tree)
    if(ARG_FORBIDDEN)
        # The compiler's own words for a header that is not on the include path.
        string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" _header "${ARG_FORBIDDEN}")
        string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" _header_re "${_header}")
        set_tests_properties(include_probe.${name} PROPERTIES
                             PASS_REGULAR_EXPRESSION "fatal error: ${_header_re}: No such file or directory")
    endif()
endfunction()

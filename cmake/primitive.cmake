# Declaring primitives.
#
# Every source names what it exports through CRYPTO_NAMESPACETOP (the
# primitive itself) and CRYPTO_NAMESPACE(x) (its helpers, common/crypto_namespace.h),
# and calls the sub-primitives it needs by their generic names
# crypto_<operation>_<primitive>.  The build compiles a source once per name
# it is to carry: the generic deliverable, and one private instance per KEM
# namespace, crypto_kem_sntrup761_avx_<ns>_crypto_<operation>_<primitive>.
# In each compilation the generic names of the sub-primitives are bound, by
# -D definitions, to the implementation that this instance must reach.

set(SNTRUP_KEM_PREFIX crypto_kem_sntrup761_avx)

# sntrup_kem_name(<out-var> <namespace> <operation>_<primitive>)
function(sntrup_kem_name out ns op_prim)
  set(${out} ${SNTRUP_KEM_PREFIX}_${ns}_crypto_${op_prim} PARENT_SCOPE)
endfunction()

# One compilation of SOURCES under the exported name NAME, as an OBJECT
# library of that name, with each generic sub-primitive name of USES bound
# to BIND_<op_prim>.
# PORTABLE compiles it for the baseline x86-64 instead of the library's AVX2 target.
function(_sntrup_object name)
  cmake_parse_arguments(A "PORTABLE" "ARCHIVE" "SOURCES;DEFINES;LINKS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_compile_definitions(${name} PRIVATE CRYPTO_NAMESPACE_PREFIX=${name} ${A_DEFINES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                             ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_PORTABLE)
    target_link_libraries(${name} PRIVATE sntrup_portable_flags ${A_LINKS})
  else()
    target_link_libraries(${name} PRIVATE sntrup_flags ${A_LINKS})
  endif()
  if(NOT A_ARCHIVE)
    set(A_ARCHIVE sntrup761avx)
  endif()
  set_property(GLOBAL APPEND PROPERTY SNTRUP_OBJECTS_${A_ARCHIVE} ${name})
endfunction()

# The -D bindings of the generic names in USES: to the generic deliverables
# (namespace "") or to the private instances of KEM namespace <ns>.
function(_sntrup_bindings out ns)
  set(defs)
  foreach(use IN LISTS ARGN)
    if(ns STREQUAL "")
      get_property(target GLOBAL PROPERTY SNTRUP_GENERIC_${use})
      if(NOT target)
        message(FATAL_ERROR "crypto_${use} is used before a generic implementation of it is declared")
      endif()
    else()
      sntrup_kem_name(target ${ns} ${use})
    endif()
    list(APPEND defs crypto_${use}=${target})
  endforeach()
  set(${out} ${defs} PARENT_SCOPE)
endfunction()

# sntrup_primitive(<deliverable name>
#   OPERATION <op> PRIMITIVE <prim>     the generic name crypto_<op>_<prim>
#   SOURCES <files...>
#   [USES <op>_<prim>...]               sub-primitives the sources call by generic name
#   [KEM <namespace>...]                KEM namespaces that get a private instance of it
#   [NO_GENERIC])                       only the private instances exist
function(sntrup_primitive name)
  cmake_parse_arguments(A "NO_GENERIC" "OPERATION;PRIMITIVE" "SOURCES;USES;KEM;LINKS" ${ARGN})
  set(op_prim ${A_OPERATION}_${A_PRIMITIVE})
  if(NOT A_NO_GENERIC)
    _sntrup_bindings(defs "" ${A_USES})
    _sntrup_object(${name} SOURCES ${A_SOURCES} DEFINES ${defs} LINKS ${A_LINKS})
    set_property(GLOBAL PROPERTY SNTRUP_GENERIC_${op_prim} ${name})
  endif()
  foreach(ns IN LISTS A_KEM)
    sntrup_private_instance(${ns} ${op_prim} SOURCES ${A_SOURCES} USES ${A_USES} LINKS ${A_LINKS})
  endforeach()
endfunction()

# sntrup_private_instance(<namespace> <op>_<prim> SOURCES <files...> [USES ...])
# The KEM's private instance of crypto_<op>_<prim> in <namespace>, for the
# cases where it is built from other sources than the generic deliverable.
function(sntrup_private_instance ns op_prim)
  cmake_parse_arguments(A "" "" "SOURCES;USES;LINKS" ${ARGN})
  sntrup_kem_name(name ${ns} ${op_prim})
  _sntrup_bindings(defs ${ns} ${A_USES})
  _sntrup_object(${name} SOURCES ${A_SOURCES} DEFINES ${defs} LINKS ${A_LINKS})
endfunction()

# sntrup_object(<name> SOURCES <files...> [USES ...] [BIND_TO <namespace>] [ARCHIVE <archive>] [PORTABLE])
# A unit that is not an instance of a generic primitive: the KEM builds
# (BIND_TO binds USES to the private instances of that namespace), and the
# units outside the crypto_ naming scheme (cpucycles, randombytes, ...).
# PORTABLE: compiled for the baseline x86-64 (the processor check).
function(sntrup_object name)
  cmake_parse_arguments(A "PORTABLE" "ARCHIVE;BIND_TO" "SOURCES;USES;LINKS" ${ARGN})
  _sntrup_bindings(defs "${A_BIND_TO}" ${A_USES})
  set(portable)
  if(A_PORTABLE)
    set(portable PORTABLE)
  endif()
  _sntrup_object(${name} SOURCES ${A_SOURCES} DEFINES ${defs} ARCHIVE ${A_ARCHIVE} LINKS ${A_LINKS} ${portable})
endfunction()

# sntrup_part(<object name> PREFIX <prefix> SOURCES <files...>)
# A layer of a primitive that is an object of its own: it exports its
# routines as helpers of the primitive, CRYPTO_NAMESPACE(x) = <prefix>_x.
# A private instance of the primitive compiles the layer's sources again
# under its own prefix instead.
function(sntrup_part name)
  cmake_parse_arguments(A "" "PREFIX" "SOURCES;DEFINES;LINKS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_compile_definitions(${name} PRIVATE CRYPTO_NAMESPACE_PREFIX=${A_PREFIX} ${A_DEFINES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                             ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE sntrup_flags ${A_LINKS})
  set_property(GLOBAL APPEND PROPERTY SNTRUP_OBJECTS_sntrup761avx ${name})
endfunction()

# sntrup_archive(<archive>): the static archive of every object declared for it.
function(sntrup_archive archive)
  get_property(objects GLOBAL PROPERTY SNTRUP_OBJECTS_${archive})
  set(sources)
  foreach(o IN LISTS objects)
    list(APPEND sources $<TARGET_OBJECTS:${o}>)
  endforeach()
  if(NOT sources)
    # An archive with nothing in it yet still exists under its name.
    set(sources ${PROJECT_SOURCE_DIR}/common/empty.c)
  endif()
  add_library(${archive} STATIC ${sources})
  target_include_directories(${archive} INTERFACE ${PROJECT_SOURCE_DIR}/include)
  set_target_properties(${archive} PROPERTIES LINKER_LANGUAGE C)
endfunction()

# zlib, libbzip2, libdeflate, libgcrypt and GoogleTest: Debian's packages
# natively; for Windows, Debian's mingw-w64 packages plus what tools/setup
# builds into QOR_DEPS_PREFIX (GoogleTest, libbz2, libdeflate).

if(QOR_WINDOWS AND QOR_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QOR_DEPS_PREFIX})
  list(PREPEND CMAKE_PREFIX_PATH ${QOR_DEPS_PREFIX})
endif()

if(QOR_WINDOWS)
  # Prefer the static archives over the DLL import libraries (libz.dll.a).
  find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
endif()
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)

find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate REQUIRED)
add_library(qor_libdeflate INTERFACE)
target_include_directories(qor_libdeflate INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
target_link_libraries(qor_libdeflate INTERFACE ${LIBDEFLATE_LIBRARY})

find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_library(GCRYPT_LIBRARY NAMES libgcrypt.a gcrypt REQUIRED)
find_library(GPGERROR_LIBRARY NAMES libgpg-error.a gpg-error REQUIRED)
add_library(qor_gcrypt INTERFACE)
target_include_directories(qor_gcrypt INTERFACE ${GCRYPT_INCLUDE_DIR})
target_link_libraries(qor_gcrypt INTERFACE ${GCRYPT_LIBRARY} ${GPGERROR_LIBRARY})
if(QOR_WINDOWS)
  target_link_libraries(qor_gcrypt INTERFACE ws2_32)
endif()

if(QOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QOR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(Threads REQUIRED)

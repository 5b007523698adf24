# One set of compile options for every target of the project.
option(KESTRELMARK_WERROR "Treat warnings as errors" OFF)
option(KESTRELMARK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(kestrelmark_options INTERFACE)
target_compile_features(kestrelmark_options INTERFACE cxx_std_20)
target_compile_options(kestrelmark_options INTERFACE -Wall -Wextra -Wpedantic)
if(KESTRELMARK_WERROR)
  target_compile_options(kestrelmark_options INTERFACE -Werror)
endif()
if(KESTRELMARK_SANITIZE)
  target_compile_options(kestrelmark_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                       -fno-sanitize-recover=undefined)
  target_link_options(kestrelmark_options INTERFACE -fsanitize=address,undefined)
endif()

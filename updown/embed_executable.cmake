# cmake -DEXECUTABLE=path -DOUTPUT=file.cpp -P embed_executable.cmake
# Writes a C++ source defining corvale::updown::CompanionImage() over the bytes of EXECUTABLE,
# included by the assembler (.incbin) at compile time.
if(NOT EXISTS "${EXECUTABLE}")
  message(FATAL_ERROR "embed_executable: ${EXECUTABLE} does not exist")
endif()
file(SIZE "${EXECUTABLE}" size)
# Escaped twice: once for the assembler's string, once for the C++ string literal around it.
string(REPLACE "\\" "\\\\\\\\" path "${EXECUTABLE}")
string(REPLACE "\"" "\\\\\\\"" path "${path}")
file(WRITE "${OUTPUT}" "// Generated from ${EXECUTABLE} (${size} bytes); do not edit.
#include \"updown/companion_image.h\"

extern \"C\" const char corvale_companion_image_begin[];
extern \"C\" const char corvale_companion_image_end[];

asm(\".pushsection .rodata.corvale_companion_image, \\\"a\\\"\\n\"
    \".balign 16\\n\"
    \".globl corvale_companion_image_begin\\n\"
    \"corvale_companion_image_begin:\\n\"
    \".incbin \\\"${path}\\\"\\n\"
    \".globl corvale_companion_image_end\\n\"
    \"corvale_companion_image_end:\\n\"
    \".popsection\\n\");

namespace corvale::updown {

std::string_view CompanionImage() {
    return {corvale_companion_image_begin,
            static_cast<std::size_t>(corvale_companion_image_end - corvale_companion_image_begin)};
}

}  // namespace corvale::updown
")

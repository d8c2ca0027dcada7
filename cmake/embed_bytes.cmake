# cmake -DIN=<binary file> -DOUT=<C++ file> -DNAME=<array name> -P embed_bytes.cmake
# Writes the file's bytes as `extern const unsigned char NAME[]` and its
# length as `extern const unsigned long NAME_SIZE`, for code built into the
# programs (6502 blocks assembled by the build).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(row "")
foreach(i RANGE 15)
  string(APPEND row "0x..,")
endforeach()
string(REGEX REPLACE "(${row})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT}.tmp
  "// Generated from ${IN} by cmake/embed_bytes.cmake.\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const unsigned long ${NAME}_SIZE;\n"
  "const unsigned char ${NAME}[] = {\n  ${bytes}\n};\n"
  "const unsigned long ${NAME}_SIZE = ${size};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)

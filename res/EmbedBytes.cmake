# Writes a C++ source that holds a file's bytes: cmake -DINPUT=f -DOUTPUT=f.cpp -DNAME=Fn -DHEADER=h -P EmbedBytes.cmake
# It defines `const unsigned char* <NAME>Data()` and `size_t <NAME>Size()`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Twenty bytes a line keeps the generated file readable in a diff tool.
string(REGEX REPLACE "((0x..,){20})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by EmbedBytes.cmake; do not edit.
#include \"${HEADER}\"

namespace {
alignas(4) const unsigned char kBytes[${size} + 1] = {
    ${bytes}0x00
};
}  // namespace

const unsigned char* ${NAME}Data() { return kBytes; }
size_t ${NAME}Size() { return ${size}; }
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

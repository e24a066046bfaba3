// The "@PJL COMMENT" lines of the job header that record how a job was
// rendered: the colour-table file's description ("CV"), the conversion
// settings ("C1"), the adjustments and formats ("C2") and the colour tables
// read ("TI").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvra {

struct ConversionOptions;

// Byte capacity the job start gives the comment block.
inline constexpr int32_t kJobCommentCapacity = 342;

// The value texts of the four lines; an empty value gives no line.
std::string CvCommentValue(std::string_view description);
std::string C1CommentValue(const ConversionOptions& options);
std::string C2CommentValue(const ConversionOptions& options);
std::string TiCommentValue(const ConversionOptions& options);

// The description of the colour-table file (with the user colour tables as
// override file), for the CV line; empty when the file cannot be opened.
std::string ReadCtsDescription(const char* ctsPath, const char* ucsPath);

// Writes the lines CV, C1, C2, TI that fit into capacity - 1 bytes (a line
// that does not fit is skipped, a later, shorter one may still be written),
// then a zero byte. Returns the bytes written without the zero; 0 when the
// buffer is missing or its capacity is below 1.
int32_t FormatJobComments(uint8_t* data, int32_t capacity, std::string_view ctsDescription,
                          const ConversionOptions& options);

}  // namespace tvra

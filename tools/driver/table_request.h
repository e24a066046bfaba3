// The stand-in's processing mode 1: one request to the user-colour-table
// service of a handle created with ID_UCSSERVICE.
#pragma once

#include <cstdint>
#include <string>

namespace driver {

struct TableRequest {
    std::string creation;   // must name the operation (ID_UCSSERVICE=...)
    int64_t tableId = 0;
    std::string keyHex;     // key bytes as hexadecimal digits
    std::string imagePath;  // a table file handed over as a memory image
    std::string outputPath; // where the returned bytes go
};

// 0 when the library handed bytes back, 1 when it returned 0, 2 for bad
// arguments.
int RunTableRequest(const TableRequest& request);

}  // namespace driver

// The stand-in's processing mode 1: one request to the user-colour-table
// service of a handle created with ID_UCSSERVICE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace driver {

struct TableRequest {
    std::string creation;   // must name the operation (ID_UCSSERVICE=...)
    int64_t tableId = 0;
    std::string keyHex;     // key bytes as hexadecimal digits
    std::string imagePath;  // a table file handed over as a memory image
    std::string outputPath; // where the returned bytes go
    // A building request (MAKEUCS, MAKEUCS_BUFF) when the kind is given: the
    // kind's parameter values, the base table id, and an identity preview.
    int32_t kind = -1;
    std::vector<int32_t> values;
    int32_t baseId = 5;
};

// 0 when the library handed bytes back, 1 when it returned 0, 2 for bad
// arguments.
int RunTableRequest(const TableRequest& request);

}  // namespace driver

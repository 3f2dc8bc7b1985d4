// Module firmware file. The stand-in's files begin with one header line
//   M730FW <devname> <major>.<minor>.<build>\n
// followed by the image itself; the module rejects any other file.
#ifndef TARVO_FIRMWAREIMAGE_H
#define TARVO_FIRMWAREIMAGE_H

#include <cstdint>
#include <string>

namespace tarvo {

struct FirmwareImage {
    uint64_t size = 0;
    bool has_header = false;
    std::string devname;
    uint32_t version = 0; // major, minor, build from the highest byte; lowest byte 0

    // False when the file cannot be opened or read.
    bool load(const std::string &path);
};

} // namespace tarvo

#endif

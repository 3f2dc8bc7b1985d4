/*
 * Reads a firmware file's size through fstat and checks whether its first line is an 'M730FW
 * <devname> <major>.<minor>.<build>' header.
 */
#include "FirmwareImage.h"

#include <cstdio>
#include <sys/stat.h>

namespace tarvo {

namespace {

bool parseHeader(const std::string &line, std::string &devname, uint32_t &version)
{
    char name[16] = {0};
    unsigned maj = 0, min = 0, build = 0;
    char tail = 0;
    // Exactly four conversions means nothing followed the build number, so '1.2.3x' fails. 1.2.3
    // is packed as 0x01020300.
    if (sscanf(line.c_str(), "M730FW %15s %u.%u.%u%c", name, &maj, &min, &build, &tail) != 4)
        return false;
    if (maj > 255 || min > 255 || build > 255) return false;
    devname = name;
    version = (maj << 24) | (min << 16) | (build << 8);
    return true;
}

} // namespace

bool FirmwareImage::load(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat sb;
    // Refuses anything that is not a regular file.
    if (fstat(fileno(f), &sb) != 0 || !S_ISREG(sb.st_mode)) {
        fclose(f);
        return false;
    }
    size = uint64_t(sb.st_size);
    char buf[64];
    // Only the first 64 bytes are examined, so the header line must end within them.
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    std::string head(buf, n);
    size_t nl = head.find('\n');
    has_header = nl != std::string::npos && parseHeader(head.substr(0, nl), devname, version);
    return true;
}

} // namespace tarvo

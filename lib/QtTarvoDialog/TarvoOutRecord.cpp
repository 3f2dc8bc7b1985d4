/*
 * Turns one line of the loader's output into a record and gives it display text. The constructor
 * splits the line on ':' into a trimmed stage, a trimmed status and key=value parameters kept in
 * m_params, and every accessor reads only that state. stageName() and errorDescr() search the two
 * fixed tables below in order, and errorTypeDescr() compares err_type with three fixed ids. The
 * table texts are only marked for translation where they are defined. They are passed to tr() at
 * lookup, so they are translated in the TarvoOutRecord context each time they are asked for.
 */
#include "TarvoOutRecord.h"

#include <QStringList>

namespace {

// Pairs a stage id, as it appears in the loader's output, with its untranslated display text.
// QT_TRANSLATE_NOOP only marks the text for extraction, and stageName() translates it.
struct StageText {
    const char *stage;
    const char *text;
};

// Holds the same 14 ids as the stage...() accessors in the header. A stage missing from this table
// makes stageName() return an empty string, while stage() still returns it.
const StageText stageTexts[] = {
    {"check_params", QT_TRANSLATE_NOOP("TarvoOutRecord", "Check input parameters")},
    {"open_device", QT_TRANSLATE_NOOP("TarvoOutRecord", "Open device")},
    {"check_info", QT_TRANSLATE_NOOP("TarvoOutRecord", "Check device information")},
    {"get_devmode", QT_TRANSLATE_NOOP("TarvoOutRecord", "Get device mode")},
    {"check_devmode", QT_TRANSLATE_NOOP("TarvoOutRecord", "Check device mode")},
    {"get_bootver", QT_TRANSLATE_NOOP("TarvoOutRecord", "Get bootloader version")},
    {"get_devflags", QT_TRANSLATE_NOOP("TarvoOutRecord", "Get device state flags")},
    {"get_features", QT_TRANSLATE_NOOP("TarvoOutRecord", "Get bootloader features")},
    {"check_bootver", QT_TRANSLATE_NOOP("TarvoOutRecord", "Check bootloader version")},
    {"wr_prot_data", QT_TRANSLATE_NOOP("TarvoOutRecord", "Write protected data")},
    {"write_firmware", QT_TRANSLATE_NOOP("TarvoOutRecord", "Write firmware")},
    {"write_sign", QT_TRANSLATE_NOOP("TarvoOutRecord", "Write signature/hash")},
    {"recovery", QT_TRANSLATE_NOOP("TarvoOutRecord", "Recovery main firmware")},
    {"start_app", QT_TRANSLATE_NOOP("TarvoOutRecord", "Start application")},
};

// Keyed by the negative ErrorCodes values. errorDescr() scans the table and takes the first entry
// whose code is equal.
struct ErrorText {
    int code;
    const char *text;
};

// Success (0) is not a failure text: an error record never reads "Done successfully".
const ErrorText errorTexts[] = {
    {TarvoOutRecord::TARVO_ERR_INVALID_OPTION, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid input parameter")},
    {TarvoOutRecord::TARVO_ERR_INSUFFICIENT_ARGUMENTS, QT_TRANSLATE_NOOP("TarvoOutRecord", "Insufficient input arguments")},
    {TarvoOutRecord::TARVO_ERR_INVALID_INTERFACE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Specified invalid interface")},
    {TarvoOutRecord::TARVO_ERR_FIRMWARE_FILE_OPEN, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot open firmware file")},
    {TarvoOutRecord::TARVO_ERR_SIGNATURE_FILE_OPEN, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot open signature file")},
    {TarvoOutRecord::TARVO_ERR_HASH_FILE_OPEN, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot open hash file")},
    {TarvoOutRecord::TARVO_ERR_MEMORY_ALLOC, QT_TRANSLATE_NOOP("TarvoOutRecord", "Memory allocation error")},
    {TarvoOutRecord::TARVO_ERR_ALLOC_RESOURCE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Resource allocation error")},
    {TarvoOutRecord::TARVO_ERR_DEVICE_NOT_FOUND, QT_TRANSLATE_NOOP("TarvoOutRecord", "Bootloader device not found")},
    {TarvoOutRecord::TARVO_ERR_IOCTRL_FAILED, QT_TRANSLATE_NOOP("TarvoOutRecord", "IO request failed")},
    {TarvoOutRecord::TARVO_ERR_INVALID_DEVICE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid device name")},
    {TarvoOutRecord::TARVO_ERR_INVALID_SERIAL, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid serial number")},
    {TarvoOutRecord::TARVO_ERR_INVALID_DEVMODE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Device not in bootloader mode")},
    {TarvoOutRecord::TARVO_ERR_UNSUP_FLAG_DONT_START,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Bootloader doesn't support burn withot start application")},
    {TarvoOutRecord::TARVO_ERR_UNSUP_FLAG_RECOVERY,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Bootloader doesn't support recovery operation")},
    {TarvoOutRecord::TARVO_ERR_INVALID_OUTPUT_FMT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid output format specified")},
    {TarvoOutRecord::TARVO_ERR_UNSUP_WR_PROT_DATA,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Bootloader doesn't support protection data")},
    {TarvoOutRecord::TARVO_ERR_PROT_DATA_FILE_OPEN,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot open file with protected data")},
    {TarvoOutRecord::TARVO_ERR_MBRTU_INVALID_BAUDRATE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid rs baudrate specified")},
    {TarvoOutRecord::TARVO_ERR_MBRTU_INVALID_PARITY, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid rs parity specified")},
    {TarvoOutRecord::TARVO_ERR_MBRTU_INVALID_ADDRESS,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid modbus address specified")},
    {TarvoOutRecord::TARVO_ERR_MBRTU_CREATE_CONTEXT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot create modbus context")},
    {TarvoOutRecord::TARVO_ERR_MBRTU_SET_ADDR, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot set modbus address")},
    {TarvoOutRecord::TARVO_ERR_MBRTU_PORT_OPEN, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot open modbus port")},
    {TarvoOutRecord::TARVO_ERR_READ_REGISTERS, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot read modbus registers")},
    {TarvoOutRecord::TARVO_ERR_WRITE_REGISTERS, QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot write modbus registers")},
    {TarvoOutRecord::TARVO_ERR_TFTP_SOCK_CREATE,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot create socket for TFTP operations")},
    {TarvoOutRecord::TARVO_ERR_TFTP_SEND, QT_TRANSLATE_NOOP("TarvoOutRecord", "Send TFTP packet error")},
    {TarvoOutRecord::TARVO_ERR_TFTP_RECV, QT_TRANSLATE_NOOP("TarvoOutRecord", "Receive TFTP packet error")},
    {TarvoOutRecord::TARVO_ERR_TFTP_RECV_PKT_FMT,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid format of received TFTP packet")},
    {TarvoOutRecord::TARVO_ERR_TFTP_TIMEOUT, QT_TRANSLATE_NOOP("TarvoOutRecord", "TFTP packet response timeout")},
    {TarvoOutRecord::TARVO_ERR_TFTP_IP_ADDR, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid TFTP host address specified")},
    {TarvoOutRecord::TARVO_ERR_TFTP_UDP_PORT,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid UDP port for TFTP interface specified")},
    {TarvoOutRecord::TARVO_ERR_TFTP_BLOCK_SIZE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid TFTP block size specified")},
    {TarvoOutRecord::TARVO_ERR_TFTP_ERR_PACKET, QT_TRANSLATE_NOOP("TarvoOutRecord", "Receive TFTP error packet")},
    {TarvoOutRecord::TARVO_ERR_TFTP_RX_OVERFLOW, QT_TRANSLATE_NOOP("TarvoOutRecord", "Received TFTP packets overflow")},
    {TarvoOutRecord::TARVO_ERR_TFTP_RX_INSUF_SIZE,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Receive insufficient data over TFTP")},
    {TarvoOutRecord::TARVO_ERR_TFTP_PACKET_SKIP, QT_TRANSLATE_NOOP("TarvoOutRecord", "Received not expected TFTP packet")},
    {TarvoOutRecord::TARVO_ERR_TFTP_WSA_INIT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Socket system initialization error")},
    {TarvoOutRecord::TARVO_ERR_UNCORRECT_SIGN, QT_TRANSLATE_NOOP("TarvoOutRecord", "Signature check failed")},
    {TarvoOutRecord::TARVO_ERR_UNSTABLE_RECOV_WR,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Cannot write unstable firmware as reserve copy")},
    {TarvoOutRecord::TARVO_ERR_FIRMWARE_FOR_INVALID_DEVICE,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Firmware file is invalid or for another device type")},
    {TarvoOutRecord::TARVO_ERR_UNCORRECT_START_SIGN,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Incorrect sign for start write firmware")},
    {TarvoOutRecord::TARVO_ERR_WR_DISABLED, QT_TRANSLATE_NOOP("TarvoOutRecord", "Write this type of firmware is disabled")},
    {TarvoOutRecord::TARVO_ERR_FLASH_WRITE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Flash memory write error")},
    {TarvoOutRecord::TARVO_ERR_UNCORRECT_FIRM_RESET_ADDR,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid start address in firmware")},
    {TarvoOutRecord::TARVO_ERR_INVALID_REQ_DATA_LENGTH, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid request data length")},
    {TarvoOutRecord::TARVO_ERR_INVALID_OPERATION, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid command")},
    {TarvoOutRecord::TARVO_ERR_UNSUP_UNPACK, QT_TRANSLATE_NOOP("TarvoOutRecord", "Unpack operation is not supported")},
    {TarvoOutRecord::TARVO_ERR_UNPACK_NOT_COMPLETE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Unpack operation is not complete")},
    {TarvoOutRecord::TARVO_ERR_CHECK_WRITE_FIRM, QT_TRANSLATE_NOOP("TarvoOutRecord", "Firmware integrity check error")},
    {TarvoOutRecord::TARVO_ERR_INVALID_SECTOR, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid flash write sector")},
    {TarvoOutRecord::TARVO_ERR_FIRM_WITHOUT_SIGN_DISABLED,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Write firmware without signature is disabled")},
    {TarvoOutRecord::TARVO_ERR_INVALID_HASH, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid firmware hash")},
    {TarvoOutRecord::TARVO_ERR_DEVELOP_FIRM_DISABLE,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Write development firmware is disabled")},
    {TarvoOutRecord::TARVO_ERR_INVALID_CMD_CODE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Unsupported special command code")},
    {TarvoOutRecord::TARVO_ERR_INVALID_CMD_PARAMS,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid special command parameters")},
    {TarvoOutRecord::TARVO_ERR_INVALID_CMD_SIGN, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid special command sign")},
    {TarvoOutRecord::TARVO_ERR_RESERV_COPY_NOT_PRESENT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Reserve copy is't present")},
    {TarvoOutRecord::TARVO_ERR_APPLICATION_NOT_PRESENT,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Main application is't present")},
    {TarvoOutRecord::TARVO_ERR_INVALID_APPL_SIZE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid firmware size")},
    {TarvoOutRecord::TARVO_ERR_PROT_DATA_INVALID_SIZE,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "invalid protection block size")},
    {TarvoOutRecord::TARVO_ERR_PROT_DATA_WR_DISABLED,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Write protected block is disabled")},
    {TarvoOutRecord::TARVO_ERR_PROT_DATA_CHECK,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Protected block integrity check error")},
    {TarvoOutRecord::TARVO_ERR_INVALID_REG_ADDR, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid register address")},
    {TarvoOutRecord::TARVO_ERR_ABORTED_BY_ANOTHER_REQ,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Operation aborted by another request")},
    {TarvoOutRecord::TARVO_ERR_INVALID_XZ_FORMAT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid xz archive format")},
    {TarvoOutRecord::TARVO_ERR_INVALID_SIGN_FORMAT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid signature format")},
    {TarvoOutRecord::TARVO_ERR_FLASH_COMPARE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Flash compare operation failed")},
    {TarvoOutRecord::TARVO_ERR_FLASH_ERASE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Flash erase error")},
    {TarvoOutRecord::TARVO_ERR_CUR_FIRMWARE_NOT_SELECTED,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Current firmware is not selected")},
    {TarvoOutRecord::TARVO_ERR_UNKNOWN_FIRMWARE_TYPE, QT_TRANSLATE_NOOP("TarvoOutRecord", "Unsupported firmware type")},
    {TarvoOutRecord::VESKA_ERR_PGP_UNSUF_DATA,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Received not complete signature packet")},
    {TarvoOutRecord::VESKA_ERR_PGP_SIGN_FORMAT, QT_TRANSLATE_NOOP("TarvoOutRecord", "Invalid signature packet format")},
    {TarvoOutRecord::VESKA_ERR_PGP_SIGN_UNSUPPORT_CRYPT_ALG,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Unsupported signature cryptographic algorithm")},
    {TarvoOutRecord::VESKA_ERR_PGP_SIGN_UNSUPPORT_HASH_ALG,
     QT_TRANSLATE_NOOP("TarvoOutRecord", "Unsupported signature hash algorithm")},
};

} // namespace

// For example, "write_firmware:error:err_code=-1005:err_type=device" gives stage "write_firmware",
// status "error" and the two parameters err_code and err_type.
TarvoOutRecord::TarvoOutRecord(QString line) : QObject(nullptr)
{
    // SkipEmptyParts drops empty pieces, so "a::b" gives two parts and a leading ':' does not
    // produce an empty stage. A part holding only spaces is kept, though.
    const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A line with no ':' or only one piece leaves stage, status and params empty, so valid() is
    // false.
    if (parts.size() < 2)
        return;
    // Trimming comes after splitting, so a line such as " :start" passes the size check but still
    // leaves m_stage empty, and the record is invalid.
    m_stage = parts.at(0).trimmed();
    m_status = parts.at(1).trimmed();
    // Every part after the status is read as a parameter. For example,
    // "...:progress:cpl_size=512:full_size=2048" stores cpl_size and full_size.
    for (int i = 2; i < parts.size(); ++i) {
        // This split keeps empty pieces. "k=" stores k with an empty value, "a=b=c" stores a with
        // only "b", and a part without '=' is dropped.
        const QStringList pieces = parts.at(i).split(QLatin1Char('='));
        // QHash::insert replaces an existing entry, so a key repeated in one line keeps its last
        // value.
        if (pieces.size() >= 2)
            m_params.insert(pieces.at(0).trimmed(), pieces.at(1).trimmed());
    }
}

// Matching is exact and case-sensitive against the loader's ids. The first entry that matches is
// translated.
QString TarvoOutRecord::stageName() const
{
    for (const StageText &s : stageTexts) {
        if (m_stage == QLatin1String(s.stage))
            return tr(s.text);
    }
    return QString();
}

int TarvoOutRecord::errorCode() const
{
    // Only a status of exactly "error", already trimmed by the constructor, can carry a code. A
    // start or progress record returns 0 even when it has err_code.
    if (m_status != statusError())
        return 0;
    bool ok = false;
    // The parse is base 10, so "err_code=-1002" yields -1002. A missing key (an empty string) or
    // text such as "x" or "0x10" fails, and ok stays false.
    const int code = param(paramErrCode()).toInt(&ok, 10);
    // A failed parse returns 0, the same value as success. For callers, 0 therefore means "no
    // failure code".
    return ok ? code : 0;
}

QString TarvoOutRecord::errorDescr() const
{
    // Goes through errorCode(), so a record whose status is not "error" always ends in the err_str
    // fallback below.
    const int code = errorCode();
    // Code 0 is not looked up because errorTexts has no success entry. A nonzero code missing from
    // the table, such as -50, also falls through to err_str.
    if (code != 0) {
        for (const ErrorText &e : errorTexts) {
            if (e.code == code)
                return tr(e.text);
        }
    }
    // err_str is shown as the loader wrote it, untranslated and trimmed. Because ':' splits
    // records, it never contains a colon.
    const QString own = param(paramErrString());
    // For example, an error record with err_code=-50 and no err_str reads "Unknown error", while
    // err_code=-9 reads "Bootloader device not found" whatever err_str says.
    return own.isEmpty() ? tr("Unknown error") : own;
}

QString TarvoOutRecord::errorTypeDescr() const
{
    // The status is not checked, so err_type is read from any record. The comparison is exact and
    // case-sensitive.
    const QString type = param(paramErrType());
    if (type == errorTypeUtility())
        return tr("Utility error");
    if (type == errorTypeDevice())
        return tr("Device error");
    if (type == errorTypeIface())
        return tr("Interface error");
    // Empty for a missing or unrecognised err_type, for example "Device" with a capital letter.
    return QString();
}

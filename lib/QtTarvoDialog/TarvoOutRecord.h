#ifndef TARVOOUTRECORD_H
#define TARVOOUTRECORD_H

#include <QHash>
#include <QObject>
#include <QString>

// One line of the firmware loader's output in its line format
//   stage:status[:key=value]...
// Empty parts are dropped, so a doubled ':' reads like a single one; a value
// can hold neither ':' nor '='.
class TarvoOutRecord : public QObject {
    Q_OBJECT
public:
    // The loader's error codes (the "err_code" parameter); 0 is success.
    enum ErrorCodes {
        TARVO_ERR_INVALID_OPTION = -1,
        TARVO_ERR_INSUFFICIENT_ARGUMENTS = -2,
        TARVO_ERR_INVALID_INTERFACE = -3,
        TARVO_ERR_FIRMWARE_FILE_OPEN = -4,
        TARVO_ERR_SIGNATURE_FILE_OPEN = -5,
        TARVO_ERR_HASH_FILE_OPEN = -6,
        TARVO_ERR_MEMORY_ALLOC = -7,
        TARVO_ERR_ALLOC_RESOURCE = -8,
        TARVO_ERR_DEVICE_NOT_FOUND = -9,
        TARVO_ERR_IOCTRL_FAILED = -10,
        TARVO_ERR_INVALID_DEVICE = -11,
        TARVO_ERR_INVALID_SERIAL = -12,
        TARVO_ERR_INVALID_DEVMODE = -13,
        TARVO_ERR_UNSUP_FLAG_DONT_START = -14,
        TARVO_ERR_UNSUP_FLAG_RECOVERY = -15,
        TARVO_ERR_INVALID_OUTPUT_FMT = -16,
        TARVO_ERR_UNSUP_WR_PROT_DATA = -17,
        TARVO_ERR_PROT_DATA_FILE_OPEN = -18,
        TARVO_ERR_MBRTU_INVALID_BAUDRATE = -100,
        TARVO_ERR_MBRTU_INVALID_PARITY = -101,
        TARVO_ERR_MBRTU_INVALID_ADDRESS = -102,
        TARVO_ERR_MBRTU_CREATE_CONTEXT = -103,
        TARVO_ERR_MBRTU_SET_ADDR = -104,
        TARVO_ERR_MBRTU_PORT_OPEN = -105,
        TARVO_ERR_READ_REGISTERS = -106,
        TARVO_ERR_WRITE_REGISTERS = -107,
        TARVO_ERR_TFTP_SOCK_CREATE = -200,
        TARVO_ERR_TFTP_SEND = -201,
        TARVO_ERR_TFTP_RECV = -202,
        TARVO_ERR_TFTP_RECV_PKT_FMT = -203,
        TARVO_ERR_TFTP_TIMEOUT = -204,
        TARVO_ERR_TFTP_IP_ADDR = -205,
        TARVO_ERR_TFTP_UDP_PORT = -206,
        TARVO_ERR_TFTP_BLOCK_SIZE = -207,
        TARVO_ERR_TFTP_ERR_PACKET = -208,
        TARVO_ERR_TFTP_RX_OVERFLOW = -209,
        TARVO_ERR_TFTP_RX_INSUF_SIZE = -210,
        TARVO_ERR_TFTP_PACKET_SKIP = -211,
        TARVO_ERR_TFTP_WSA_INIT = -212,
        TARVO_ERR_UNCORRECT_SIGN = -1000,
        TARVO_ERR_UNSTABLE_RECOV_WR = -1001,
        TARVO_ERR_FIRMWARE_FOR_INVALID_DEVICE = -1002,
        TARVO_ERR_UNCORRECT_START_SIGN = -1003,
        TARVO_ERR_WR_DISABLED = -1004,
        TARVO_ERR_FLASH_WRITE = -1005,
        TARVO_ERR_UNCORRECT_FIRM_RESET_ADDR = -1006,
        TARVO_ERR_INVALID_REQ_DATA_LENGTH = -1007,
        TARVO_ERR_INVALID_OPERATION = -1008,
        TARVO_ERR_UNSUP_UNPACK = -1009,
        TARVO_ERR_UNPACK_NOT_COMPLETE = -1010,
        TARVO_ERR_CHECK_WRITE_FIRM = -1011,
        TARVO_ERR_INVALID_SECTOR = -1012,
        TARVO_ERR_FIRM_WITHOUT_SIGN_DISABLED = -1013,
        TARVO_ERR_INVALID_HASH = -1014,
        TARVO_ERR_DEVELOP_FIRM_DISABLE = -1015,
        TARVO_ERR_INVALID_CMD_CODE = -1016,
        TARVO_ERR_INVALID_CMD_PARAMS = -1017,
        TARVO_ERR_INVALID_CMD_SIGN = -1018,
        TARVO_ERR_RESERV_COPY_NOT_PRESENT = -1019,
        TARVO_ERR_APPLICATION_NOT_PRESENT = -1020,
        TARVO_ERR_INVALID_APPL_SIZE = -1021,
        TARVO_ERR_PROT_DATA_INVALID_SIZE = -1022,
        TARVO_ERR_PROT_DATA_WR_DISABLED = -1023,
        TARVO_ERR_PROT_DATA_CHECK = -1024,
        TARVO_ERR_INVALID_REG_ADDR = -1025,
        TARVO_ERR_ABORTED_BY_ANOTHER_REQ = -1026,
        TARVO_ERR_INVALID_XZ_FORMAT = -1027,
        TARVO_ERR_INVALID_SIGN_FORMAT = -1028,
        TARVO_ERR_FLASH_COMPARE = -1029,
        TARVO_ERR_FLASH_ERASE = -1030,
        TARVO_ERR_CUR_FIRMWARE_NOT_SELECTED = -1031,
        TARVO_ERR_UNKNOWN_FIRMWARE_TYPE = -1032,
        VESKA_ERR_PGP_UNSUF_DATA = -10000,
        VESKA_ERR_PGP_SIGN_FORMAT = -10001,
        VESKA_ERR_PGP_SIGN_UNSUPPORT_CRYPT_ALG = -10002,
        VESKA_ERR_PGP_SIGN_UNSUPPORT_HASH_ALG = -10003
    };

    explicit TarvoOutRecord(QString line);

    // True when the line had a stage and a status.
    bool valid() const { return !m_stage.isEmpty(); }
    QString stage() const { return m_stage; }
    QString status() const { return m_status; }
    // The value of `name`, or an empty string when the line had no such key.
    QString param(QString name) const { return m_params.value(name); }

    // Display text of the stage; empty for a stage the loader does not name.
    QString stageName() const;
    // For an error record, its "err_code" as a number (0 when it is not one).
    int errorCode() const;
    // The text of errorCode(); the loader's own "err_str" when the code is
    // not a known failure, "Unknown error" when there is none.
    QString errorDescr() const;
    // "Utility error", "Device error", "Interface error"; empty otherwise.
    QString errorTypeDescr() const;

    static QString statusStart() { return QStringLiteral("start"); }
    static QString statusProgress() { return QStringLiteral("progress"); }
    static QString statusError() { return QStringLiteral("error"); }

    static QString paramCplSize() { return QStringLiteral("cpl_size"); }
    static QString paramFullSize() { return QStringLiteral("full_size"); }
    static QString paramErrCode() { return QStringLiteral("err_code"); }
    static QString paramErrType() { return QStringLiteral("err_type"); }
    static QString paramErrString() { return QStringLiteral("err_str"); }

    static QString errorTypeUtility() { return QStringLiteral("utility"); }
    static QString errorTypeDevice() { return QStringLiteral("device"); }
    static QString errorTypeIface() { return QStringLiteral("interface"); }

    static QString stageCheckParams() { return QStringLiteral("check_params"); }
    static QString stageOpenDevice() { return QStringLiteral("open_device"); }
    static QString stageCheckInfo() { return QStringLiteral("check_info"); }
    static QString stageGetDevMode() { return QStringLiteral("get_devmode"); }
    static QString stageCheckDevMode() { return QStringLiteral("check_devmode"); }
    static QString stageGetBootVersion() { return QStringLiteral("get_bootver"); }
    static QString stageGetDevFlags() { return QStringLiteral("get_devflags"); }
    static QString stageGetBootFeatures() { return QStringLiteral("get_features"); }
    static QString stageCheckBootVer() { return QStringLiteral("check_bootver"); }
    static QString stageWriteProtData() { return QStringLiteral("wr_prot_data"); }
    static QString stageWriteFirmware() { return QStringLiteral("write_firmware"); }
    static QString stageWriteSign() { return QStringLiteral("write_sign"); }
    static QString stageRecovery() { return QStringLiteral("recovery"); }
    static QString stageStartApp() { return QStringLiteral("start_app"); }

private:
    QString m_stage;
    QString m_status;
    QHash<QString, QString> m_params;
};

#endif

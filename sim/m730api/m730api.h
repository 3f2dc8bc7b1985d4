/*
 * Module API of the M730 family (N730, P730, R36).
 *
 * Result conventions: 0 is success, a negative value is an error code whose
 * text M730_GetErrorString gives. The list functions, M730_Recv and M730_Send
 * return a count when not negative. M730_IsRunning, M730_CheckFeature and
 * N730_EthSvcRecordIsSameInstance answer "yes" with 0 and "no" with
 * M730_ANSWER_NO.
 *
 * List functions are called twice: (NULL, 0, 0, &count) for the number of
 * records, then (array, size, 0, NULL), which returns the number written.
 *
 * Records and info structures are plain values: they hold no pointers, so
 * copies are independent. Every function may be called from any thread.
 */
#ifndef M730API_H
#define M730API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define M730API_EXPORT __attribute__((visibility("default")))
#else
#define M730API_EXPORT
#endif

/* ---- sizes ------------------------------------------------------------ */

#define M730_DEVNAME_SIZE 32
#define M730_SERIAL_SIZE 32
#define M730_LOCATION_SIZE 64
#define M730_DEVREC_SIZE 272
#define N730_INSTANCE_NAME_SIZE 64
#define N730_MAC_ADDR_SIZE 6
#define N730_PASSWORD_MAX_SIZE 64

#define M730_ADC_CHANNELS_CNT 32
#define M730_ADC_DIFF_CHANNELS_CNT 16
#define M730_DAC_CHANNELS_CNT 2
#define M730_DIG_CHANNELS_CNT 16

/* ---- error codes ------------------------------------------------------ */

enum {
    M730_ERR_OK = 0,
    M730_ERR_INVALID_PARAMETER = -1,   /* a value outside what the model accepts */
    M730_ERR_INVALID_HANDLE = -2,      /* null, unknown or freed handle */
    M730_ERR_DEVICE_NOT_OPENED = -3,
    M730_ERR_DEVICE_OPEN = -4,         /* the module refused to open */
    M730_ERR_DEVICE_NOT_FOUND = -5,    /* no module behind the record */
    M730_ERR_NULL_POINTER = -6,
    M730_ERR_TIMEOUT = -7,
    M730_ERR_BUSY = -8,                /* not allowed while the stream runs */
    M730_ERR_IO = -9,                  /* transfer error */
    M730_ERR_ADC_OVERFLOW = -10,       /* ADC buffer overflowed, stream stopped */
    M730_ERR_DATA_ALIGN = -11,         /* words do not follow the channel table */
    M730_ERR_NO_STREAMS = -12,         /* no stream enabled */
    M730_ERR_STREAM_NOT_RUNNING = -13,
    M730_ERR_NOT_SUPPORTED = -14,      /* the module variant lacks the feature */
    M730_ERR_FIRMWARE_FILE = -15,      /* firmware file missing or unreadable */
    M730_ERR_FIRMWARE = -16,           /* firmware file rejected */
    M730_ERR_CYCLE_SIZE = -17,         /* cycle length outside the model's limits */
    M730_ERR_NOT_IMPLEMENTED = -18,
    M730_ERR_CYCLE_NOT_LOADED = -19,
    M730_ERR_MEMORY = -20,
    M730_ERR_DEVICE_DISCONNECTED = -21,
    M730_ERR_INVALID_CONFIG = -22,     /* staged settings do not fit together */
    M730_ERR_NETWORK = -23,            /* no answer from the address */
    M730_ERR_WRONG_PASSWORD = -24,     /* Ethernet settings: password check failed */
    M730_ERR_BOOTLOADER = -25,         /* the module is in bootloader mode */
    M730_ERR_ADDR_RESOLVE = -26,       /* service record address not resolved */
    M730_ERR_BUFFER_TOO_SMALL = -27,
    M730_ERR_INVALID_DEVICE = -28
};

/* "No" answer of M730_IsRunning, M730_CheckFeature, N730_EthSvcRecordIsSameInstance. */
#define M730_ANSWER_NO 1

/* ---- handles and records ---------------------------------------------- */

typedef struct m730_hnd_opaque *t_m730_hnd;
typedef struct n730_eth_svc_record_opaque *t_n730_eth_svc_record_hnd;
typedef struct n730_eth_svc_browse_opaque *t_n730_eth_svc_browse_hnd;
typedef struct n730_eth_config_opaque *t_n730_eth_config_hnd;

/* Interface byte of a device record. */
#define M730_IFACE_USB 1
#define M730_IFACE_ETH 2
#define M730_IFACE_PCI 3

/* Device record: 272 bytes. The texts are zero-terminated unless they fill
 * their array. ip_addr is the IPv4 address (first dotted part in the most
 * significant byte) of an Ethernet record, else 0. priv identifies the module
 * for M730_OpenByDevRecord and is not interpreted by callers. */
typedef struct {
    char devname[M730_DEVNAME_SIZE];
    char serial[M730_SERIAL_SIZE];
    char location[M730_LOCATION_SIZE];
    uint8_t iface;
    uint8_t reserved0[3];
    uint32_t ip_addr;
    char instance_name[N730_INSTANCE_NAME_SIZE];
    uint8_t priv[72];
} t_m730_devrec;

/* Device flags word of t_m730_info. */
#define M730_DEVFLAGS_DAC_PRESENT 0x00000001u
#define M730_DEVFLAGS_GAL_PRESENT 0x00000002u
#define M730_DEVFLAGS_BF_PRESENT 0x00000004u
#define M730_DEVFLAGS_DAC_TYPE_MASK 0x000000C0u
#define M730_DEVFLAGS_DAC_TYPE_SHIFT 6
#define M730_DEVFLAGS_IFACE_USB 0x00000100u
#define M730_DEVFLAGS_IFACE_ETH 0x00000200u
#define M730_DEVFLAGS_IFACE_PCI 0x00000400u
#define M730_DEVFLAGS_INDUSTRIAL 0x00008000u

typedef struct {
    char serial[M730_SERIAL_SIZE];
    uint32_t devflags;
    uint16_t fpga_ver;        /* major in bits 8..15, minor in bits 0..7 */
    uint8_t plda_ver;
    uint8_t reserved0;
    uint32_t mcu_firmware_ver; /* bytes from the highest: major, minor, build, unused; 0 on the P730 */
} t_m730_info;

/* ---- configuration values --------------------------------------------- */

/* Working mode (M730_SetMode); the processor mode is entered by
 * M730_BfLoadFirmware. */
#define M730_MODE_FPGA 0

/* ADC input mode of a logical channel. */
#define M730_CH_MODE_COMM 0
#define M730_CH_MODE_DIFF 1 /* channels 0..15, against channel + 16 */
#define M730_CH_MODE_ZERO 2

#define M730_AVG_MAX 128 /* averaging factors 0..128; 0 and 1 both mean none */

/* Frequency synchronisation and start modes. */
typedef int t_m730_sync_mode;
enum {
    M730_SYNC_INTERNAL = 0,
    M730_SYNC_EXTERNAL_MASTER = 1,
    M730_SYNC_DI_SYN1_RISE = 2,
    M730_SYNC_DI_SYN1_FALL = 3,
    M730_SYNC_DI_SYN2_RISE = 6,
    M730_SYNC_DI_SYN2_FALL = 7,
    R36_SYNC_TRIG_RISE = 2,
    R36_SYNC_TRIG_FALL = 3,
    R36_SYNC_INT_RISE = 6,
    R36_SYNC_INT_FALL = 7,
    R36_SYNC_ADC_ABOVE_LEVEL = 8, /* start modes only */
    R36_SYNC_ADC_BELOW_LEVEL = 9,
    R36_SYNC_ADC_EDGE_RISE = 10,
    R36_SYNC_ADC_EDGE_FALL = 11
};

/* Internal reference frequencies, Hz. */
typedef int t_m730_ref_freq;
enum {
    M730_REF_FREQ_2000KHZ = 2000000,
    M730_REF_FREQ_1500KHZ = 1500000,
    R36_REF_FREQ_48000KHZ = 48000000
};

/* Highest external reference frequency, Hz. */
#define M730_EXT_REF_FREQ_MAX 2000000.0
#define R36_EXT_REF_FREQ_MAX 48000000.0

/* Pull-up word (M730_SetDigInPullup). */
#define M730_PULLUPS_DI_H 0x01u
#define M730_PULLUPS_DI_L 0x02u
#define M730_PULLUPS_DI_SYN1 0x04u
#define M730_PULLUPS_DI_SYN2 0x08u
#define M730_PULLDOWN_CONV_IN 0x10u
#define M730_PULLDOWN_START_IN 0x20u
#define R36_MODE_TRIG_OUTPUT 0x04u
#define R36_MODE_INT_OUTPUT 0x08u
#define R36_MODE_TRIG_START_OUTPUT 0x10u
#define R36_MODE_INT_START_OUTPUT 0x20u
#define R36_MODE_RELAY_ON 0x40u

/* Features (M730_CheckFeature). */
#define M730_FEATURE_OUT_FREQ_DIV 1 /* output frequency divider */

/* Highest output generation frequency, Hz. */
#define M730_OUT_FREQ_MAX 1000000.0

/* ---- streams and data ------------------------------------------------- */

#define M730_STREAM_ADC 0x01u
#define M730_STREAM_DAC1 0x10u
#define M730_STREAM_DAC2 0x20u
#define M730_STREAM_DOUT 0x40u
#define M730_STREAM_ALL_OUT 0x70u

/* 32-bit data words. ADC word: signed 16-bit code in bits 0..15, logical
 * channel index in bits 16..23, M730_WORD_TAG_ADC in bits 24..31. Output
 * word: code (DAC: signed 16-bit; DOUT: line bits) in bits 0..15 and the
 * stream's tag in bits 24..31. */
#define M730_WORD_TAG_SHIFT 24
#define M730_WORD_TAG_ADC 0xA0u
#define M730_WORD_TAG_DAC1 0xD1u
#define M730_WORD_TAG_DAC2 0xD2u
#define M730_WORD_TAG_DOUT 0xE0u

/* M730_ProcessAdcData flags: without M730_PROC_FLAG_VOLT the values are the
 * raw codes. */
#define M730_PROC_FLAG_VOLT 0x1u

/* M730_PrepareData and M730_AsyncOutDac flags: without M730_DAC_FLAG_VOLT the
 * values are codes. */
#define M730_DAC_FLAG_VOLT 0x1u
#define M730_DAC_FLAG_CALIBR 0x2u

/* M730_OutGetStatusFlags bits; read clears them. */
#define M730_OUT_STATUS_RUNNING 0x1u
#define M730_OUT_STATUS_BUF_EMPTY 0x2u  /* the output buffer ran empty */
#define M730_OUT_STATUS_DATA_ERR 0x4u   /* a word did not match its stream */

/* M730_OutCycleSetup flags. */
#define M730_OUT_CYCLE_SETUP_FLAG_WAIT 0x2u /* return when the cycle is set up */

/* Asynchronous digital input word: lines in bits 0..15, DI_SYN1 (INT on the
 * R36) in bit 16, DI_SYN2 (S_ADC on the R36) in bit 17. */
#define M730_DIN_SYN1 0x10000u
#define M730_DIN_SYN2 0x20000u

/* ---- module API ------------------------------------------------------- */

M730API_EXPORT t_m730_hnd M730_Create(void);
M730API_EXPORT int M730_Free(t_m730_hnd hnd);
M730API_EXPORT int M730_FreeDevRecordList(t_m730_devrec *list, unsigned size);
M730API_EXPORT int M730_OpenByDevRecord(t_m730_hnd hnd, const t_m730_devrec *devrec);
M730API_EXPORT int M730_Close(t_m730_hnd hnd);
M730API_EXPORT int M730_GetDevInfo(t_m730_hnd hnd, t_m730_info *info);
M730API_EXPORT const char *M730_GetErrorString(int err);

M730API_EXPORT int M730_SetMode(t_m730_hnd hnd, unsigned mode);
M730API_EXPORT int M730_BfLoadFirmware(t_m730_hnd hnd, const char *filename);
M730API_EXPORT int M730_SetLChannel(t_m730_hnd hnd, unsigned lch, unsigned ch, unsigned mode,
                                    unsigned range, unsigned avg);
M730API_EXPORT int M730_SetLChannelCount(t_m730_hnd hnd, unsigned lch_cnt);
M730API_EXPORT int M730_SetSyncMode(t_m730_hnd hnd, t_m730_sync_mode mode);
M730API_EXPORT int M730_SetSyncStartMode(t_m730_hnd hnd, t_m730_sync_mode mode);
M730API_EXPORT int M730_SetRefFreq(t_m730_hnd hnd, t_m730_ref_freq freq);
M730API_EXPORT int M730_SetExtRefFreqValue(t_m730_hnd hnd, double freq);
/* Both values are requests on entry and the realised values on return. */
M730API_EXPORT int M730_SetAdcFreq(t_m730_hnd hnd, double *adc_freq, double *frame_freq);
M730API_EXPORT int M730_SetAdcSyncStartValue(t_m730_hnd hnd, unsigned ch, unsigned mode,
                                             unsigned range, double value);
M730API_EXPORT int M730_SetDigInPullup(t_m730_hnd hnd, uint32_t pullups);
M730API_EXPORT int M730_SetOutFreq(t_m730_hnd hnd, double *out_freq);
/* Commits the staged settings; M730_ERR_BUSY while the stream runs. flags: 0. */
M730API_EXPORT int M730_Configure(t_m730_hnd hnd, unsigned flags);

/* Reachable frequencies for a reference: the ADC frequency is ref / adc_div,
 * the frame frequency ref / (lch_cnt * adc_div + frame_delay), never above the
 * requests. The last outputs may be NULL. */
M730API_EXPORT int M730_CalcAdcFreq(double ref_freq, unsigned lch_cnt, double *adc_freq,
                                    double *frame_freq, unsigned *adc_div, unsigned *frame_delay);
/* Output frequency ref / (2 * out_div), at most M730_OUT_FREQ_MAX. */
M730API_EXPORT int M730_CalcOutFreq(double ref_freq, double *out_freq, unsigned *out_div);
M730API_EXPORT int M730_CheckFeature(t_m730_hnd hnd, unsigned feature);

M730API_EXPORT int M730_StreamsEnable(t_m730_hnd hnd, uint32_t streams);
M730API_EXPORT int M730_StreamsDisable(t_m730_hnd hnd, uint32_t streams);
M730API_EXPORT int M730_GetEnabledStreams(t_m730_hnd hnd, uint32_t *streams);
M730API_EXPORT int M730_StreamsStart(t_m730_hnd hnd);
M730API_EXPORT int M730_StreamsStop(t_m730_hnd hnd);
M730API_EXPORT int M730_IsRunning(t_m730_hnd hnd);

/* Time-outs in milliseconds. Recv returns once size words arrived or the
 * time-out passed; Send once all words were taken or the time-out passed. */
M730API_EXPORT int M730_Recv(t_m730_hnd hnd, uint32_t *wrds, unsigned size, unsigned tout);
M730API_EXPORT int M730_Send(t_m730_hnd hnd, const uint32_t *wrds, unsigned size, unsigned tout);
/* count: words on entry, values on return. */
M730API_EXPORT int M730_ProcessAdcData(t_m730_hnd hnd, const uint32_t *wrds, double *data,
                                       unsigned *count, unsigned flags);
/* size points; for each point one word per enabled output stream in the order
 * DAC1, DAC2, DOUT. Values beyond the DAC range are clamped. */
M730API_EXPORT int M730_PrepareData(t_m730_hnd hnd, const double *dac1, const double *dac2,
                                    const uint32_t *dout, unsigned size, unsigned flags,
                                    uint32_t *result);
M730API_EXPORT int M730_OutGetStatusFlags(t_m730_hnd hnd, uint32_t *status);
/* size: words of the whole cycle. */
M730API_EXPORT int M730_OutCycleLoadStart(t_m730_hnd hnd, unsigned size);
M730API_EXPORT int M730_OutCycleSetup(t_m730_hnd hnd, unsigned flags);
M730API_EXPORT int M730_OutCycleStop(t_m730_hnd hnd, unsigned tout);

M730API_EXPORT int M730_AsyncInDig(t_m730_hnd hnd, uint32_t *din);
/* ch: DAC channel from 0. */
M730API_EXPORT int M730_AsyncOutDac(t_m730_hnd hnd, unsigned ch, double value, unsigned flags);
/* Bits set in mask keep their output state. */
M730API_EXPORT int M730_AsyncOutDig(t_m730_hnd hnd, uint32_t val, uint32_t mask);

/* ---- enumeration ------------------------------------------------------ */

M730API_EXPORT int N730_UsbGetDevRecordsList(t_m730_devrec *list, unsigned size, unsigned flags,
                                             unsigned *devcnt);
M730API_EXPORT int R36_UsbGetDevRecordsList(t_m730_devrec *list, unsigned size, unsigned flags,
                                            unsigned *devcnt);
M730API_EXPORT int P730_GetDevRecordsList(t_m730_devrec *list, unsigned size, unsigned flags,
                                          unsigned *devcnt);

/* ---- network (N730 and R36 with Ethernet) ----------------------------- */

/* Browse events. */
typedef uint32_t t_n730_eth_svc_event;
#define N730_ETH_SVC_EVENT_NONE 0
#define N730_ETH_SVC_EVENT_ADD 1
#define N730_ETH_SVC_EVENT_REMOVE 2
#define N730_ETH_SVC_EVENT_CHANGED 3

/* Addresses are IPv4 numbers with the first dotted part in the most
 * significant byte. tout in milliseconds. A record by address for an address
 * where no module answers fails with M730_ERR_NETWORK once tout has passed; a
 * record by service whose module has gone with M730_ERR_ADDR_RESOLVE.
 * N730_GetIpAddr: M730_ERR_NOT_IMPLEMENTED for a variant without Ethernet. */
M730API_EXPORT int N730_MakeDevRecordByIpAddr(t_m730_devrec *devrec, uint32_t ip_addr,
                                              unsigned flags, unsigned tout);
M730API_EXPORT int N730_MakeDevRecordByEthSvc(t_m730_devrec *devrec, t_n730_eth_svc_record_hnd svc,
                                              unsigned flags, unsigned tout);
M730API_EXPORT int N730_GetIpAddr(t_m730_hnd hnd, uint32_t *ip_addr);

M730API_EXPORT int N730_EthSvcBrowseStart(t_n730_eth_svc_browse_hnd *browse, unsigned flags);
/* Waits at most tout for an event; N730_ETH_SVC_EVENT_NONE after a quiet
 * wait. Any other event hands over a new record handle that the caller
 * releases with N730_EthSvcRecordFree. flags may be NULL. */
M730API_EXPORT int N730_EthSvcBrowseGetEvent(t_n730_eth_svc_browse_hnd browse,
                                             t_n730_eth_svc_record_hnd *svc,
                                             t_n730_eth_svc_event *event, uint32_t *flags,
                                             unsigned tout);
M730API_EXPORT int N730_EthSvcBrowseStop(t_n730_eth_svc_browse_hnd browse);
/* Buffers: N730_INSTANCE_NAME_SIZE, M730_DEVNAME_SIZE, M730_SERIAL_SIZE bytes. */
M730API_EXPORT int N730_EthSvcRecordGetInstanceName(t_n730_eth_svc_record_hnd svc, char *name);
M730API_EXPORT int N730_EthSvcRecordGetDevName(t_n730_eth_svc_record_hnd svc, char *devname);
M730API_EXPORT int N730_EthSvcRecordGetDevSerial(t_n730_eth_svc_record_hnd svc, char *serial);
M730API_EXPORT int N730_EthSvcRecordResolveIPv4Addr(t_n730_eth_svc_record_hnd svc, uint32_t *addr,
                                                    unsigned tout);
M730API_EXPORT int N730_EthSvcRecordIsSameInstance(t_n730_eth_svc_record_hnd svc1,
                                                   t_n730_eth_svc_record_hnd svc2);
M730API_EXPORT int N730_EthSvcRecordFree(t_n730_eth_svc_record_hnd svc);

/* Ethernet settings stored in the module. A configuration object is read
 * from and written to a module; NULL when it cannot be created. Read and
 * Write return M730_ERR_NOT_IMPLEMENTED for a variant without Ethernet. The
 * setters refuse invalid values with M730_ERR_INVALID_PARAMETER. */
M730API_EXPORT t_n730_eth_config_hnd N730_EthConfigCreate(void);
M730API_EXPORT int N730_EthConfigFree(t_n730_eth_config_hnd cfg);
M730API_EXPORT int N730_EthConfigRead(t_m730_hnd hnd, t_n730_eth_config_hnd cfg);
/* passwd: the module's current password (empty when none is set);
 * M730_ERR_WRONG_PASSWORD ("Wrong password") when it does not match, and
 * nothing is changed. M730_ERR_INVALID_CONFIG when the addresses do not fit
 * together or an enabled user MAC is not a unicast address. The module keeps
 * passwords only as salted hashes. */
M730API_EXPORT int N730_EthConfigWrite(t_m730_hnd hnd, t_n730_eth_config_hnd cfg,
                                       const char *passwd);
M730API_EXPORT int N730_EthConfigSetNewPassword(t_n730_eth_config_hnd cfg, const char *new_passwd);
/* MAC buffers: N730_MAC_ADDR_SIZE bytes, first byte first. */
M730API_EXPORT int N730_EthConfigGetFactoryMac(t_n730_eth_config_hnd cfg, uint8_t *mac);
M730API_EXPORT int N730_EthConfigGetIPv4Addr(t_n730_eth_config_hnd cfg, uint32_t *addr);
M730API_EXPORT int N730_EthConfigSetIPv4Addr(t_n730_eth_config_hnd cfg, uint32_t addr);
M730API_EXPORT int N730_EthConfigGetIPv4Mask(t_n730_eth_config_hnd cfg, uint32_t *mask);
M730API_EXPORT int N730_EthConfigSetIPv4Mask(t_n730_eth_config_hnd cfg, uint32_t mask);
M730API_EXPORT int N730_EthConfigGetIPv4Gate(t_n730_eth_config_hnd cfg, uint32_t *gate);
M730API_EXPORT int N730_EthConfigSetIPv4Gate(t_n730_eth_config_hnd cfg, uint32_t gate);
M730API_EXPORT int N730_EthConfigGetEnabled(t_n730_eth_config_hnd cfg, uint32_t *en);
M730API_EXPORT int N730_EthConfigSetEnabled(t_n730_eth_config_hnd cfg, uint32_t en);
M730API_EXPORT int N730_EthConfigGetAutoIPEnabled(t_n730_eth_config_hnd cfg, uint32_t *en);
M730API_EXPORT int N730_EthConfigSetAutoIPEnabled(t_n730_eth_config_hnd cfg, uint32_t en);
M730API_EXPORT int N730_EthConfigGetUserMACEnabled(t_n730_eth_config_hnd cfg, uint32_t *en);
M730API_EXPORT int N730_EthConfigSetUserMACEnabled(t_n730_eth_config_hnd cfg, uint32_t en);
M730API_EXPORT int N730_EthConfigGetUserMac(t_n730_eth_config_hnd cfg, uint8_t *mac);
M730API_EXPORT int N730_EthConfigSetUserMac(t_n730_eth_config_hnd cfg, const uint8_t *mac);
/* Buffer of N730_INSTANCE_NAME_SIZE bytes; the name is UTF-8 of at most 63
 * bytes. */
M730API_EXPORT int N730_EthConfigGetInstanceName(t_n730_eth_config_hnd cfg, char *name);
M730API_EXPORT int N730_EthConfigSetInstanceName(t_n730_eth_config_hnd cfg, const char *name);

/* The module leaves application mode (it is no longer listed, opened or
 * announced) until the firmware loader returns it. M730_ERR_NOT_IMPLEMENTED
 * for a P730. */
M730API_EXPORT int N730_SwitchToBootloader(t_m730_hnd hnd);

#ifdef __cplusplus
}
#endif

#endif

/*
 * Control API of the simulated modules, for tests and benchmarks only.
 *
 * Modules are addressed by their id (>= 1), which m730sim_module_find and
 * m730sim_module_add return. Results follow the module API: 0 or a count on
 * success, a negative M730_ERR_ code otherwise.
 */
#ifndef M730SIM_H
#define M730SIM_H

#include "m730api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the simulated bench ---------------------------------------------- */

/* Drops every module, handle, fault rule and trace entry and loads a bench:
 * from the INI text when given, else from the file named by M730SIM_BENCH,
 * else the built-in default bench. */
M730API_EXPORT int m730sim_reset(const char *bench_ini_text);
/* Number of modules on the bench (removed ones not counted). */
M730API_EXPORT int m730sim_module_count(void);
/* Id of the module with this serial number, or M730_ERR_DEVICE_NOT_FOUND. */
M730API_EXPORT int m730sim_module_find(const char *serial);
/* Plugs in a module described by one INI section's keys (without the section
 * header); returns its id. */
M730API_EXPORT int m730sim_module_add(const char *section_ini_text);
/* Unplugs a module: it leaves the lists and every open handle on it fails
 * with M730_ERR_DEVICE_DISCONNECTED. */
M730API_EXPORT int m730sim_module_remove(int id);

/* The next read call (array given) of the named list function
 * ("N730_UsbGetDevRecordsList", ...) returns `drop` records fewer than the
 * module list holds, as if modules were unplugged between count and read. */
M730API_EXPORT int m730sim_list_shrink_next(const char *func, unsigned drop);

/* ---- time ------------------------------------------------------------- */

#define M730SIM_PACING_REAL 0   /* data follow the wall clock */
#define M730SIM_PACING_FREE 1   /* data as fast as they are read or written */
#define M730SIM_PACING_MANUAL 2 /* data follow the manual clock */

M730API_EXPORT int m730sim_set_pacing(int id, int pacing);
/* The manual clock, in seconds; it starts at 0 and only moves forward. */
M730API_EXPORT int m730sim_clock_advance(double seconds);
M730API_EXPORT double m730sim_clock_now(void);

/* At the next stream start, the ADC words of `frames` frames are computed
 * once and then repeated, so that the stand-in's own signal generation costs
 * almost nothing. 0 switches replay off. */
M730API_EXPORT int m730sim_adc_replay(int id, unsigned frames);

/* ---- call trace ------------------------------------------------------- */

#define M730SIM_TRACE_TEXT_SIZE 160

typedef struct {
    uint64_t seq;
    char func[48];
    uint64_t handle;   /* handle value, 0 for calls without one */
    int module_id;     /* 0 when the call reached no module */
    char args[M730SIM_TRACE_TEXT_SIZE];
    int result;
} m730sim_trace_entry;

/* The trace keeps the last 65536 calls. */
M730API_EXPORT int m730sim_trace_enable(int on);
M730API_EXPORT int m730sim_trace_clear(void);
M730API_EXPORT int m730sim_trace_count(void);
M730API_EXPORT int m730sim_trace_get(unsigned index, m730sim_trace_entry *entry);
/* Number of traced calls of a function (all functions for NULL). */
M730API_EXPORT int m730sim_trace_calls(const char *func);

/* ---- fault rules ------------------------------------------------------ */

/* A rule makes calls of `func` ("*" for any) on module `module_id` (0 for
 * any) return `code`: after `after_calls` matching calls have passed, and once
 * `after_ms` milliseconds have passed on the module's clock since the rule was
 * added; `count` times (0: every time). `delay_ms` is slept before the call
 * returns (also when code is 0). For M730_Recv and M730_Send a rule with code
 * 0 and `max_words` >= 0 limits the words transferred instead (a partial
 * transfer). */
typedef struct {
    char func[48];
    int module_id;
    int code;
    unsigned after_calls;
    unsigned after_ms;
    unsigned count;
    unsigned delay_ms;
    int max_words; /* -1: no limit */
} m730sim_fault;

M730API_EXPORT void m730sim_fault_init(m730sim_fault *rule, const char *func, int code);
/* Returns the rule id (>= 1). */
M730API_EXPORT int m730sim_fault_add(const m730sim_fault *rule);
M730API_EXPORT int m730sim_fault_remove(int rule_id);
/* The rule's calls now sleeping their delay return at once (a held call is
 * let go); later calls sleep as before. */
M730API_EXPORT int m730sim_fault_release(int rule_id);
M730API_EXPORT int m730sim_fault_clear(void);
/* How often the rule has fired. */
M730API_EXPORT int m730sim_fault_fired(int rule_id);

/* The ADC buffer overflows now (the stream stops; M730_Recv reports it once
 * the buffered words are read). */
M730API_EXPORT int m730sim_inject_adc_overflow(int id);
/* The output buffer runs empty now (status M730_OUT_STATUS_BUF_EMPTY). */
M730API_EXPORT int m730sim_inject_underflow(int id);

/* ---- state ------------------------------------------------------------ */

typedef struct {
    int present;
    int open_count;
    int running;
    int bf_mode;             /* processor firmware loaded */
    uint32_t enabled_streams;
    double ref_freq;         /* reference in effect */
    double adc_freq;
    double frame_freq;
    double out_freq;
    int sync_mode;
    int start_mode;
    unsigned lch_cnt;
    struct { unsigned ch, mode, range, avg; } lch[M730_ADC_CHANNELS_CNT];
    unsigned sync_ch, sync_ch_mode, sync_ch_range;
    double sync_value;
    uint32_t pullups;
    int relay_on;
    uint32_t dout;           /* digital outputs as driven now */
    double dac[M730_DAC_CHANNELS_CNT]; /* DAC outputs as driven now, V */
    uint32_t din;
    unsigned adc_fifo_words;
    unsigned adc_fifo_capacity;
    unsigned out_fifo_words;
    unsigned out_fifo_capacity;
    int adc_overflow;        /* overflow not yet reported */
    uint64_t adc_words_produced;
    uint64_t adc_clip_count;
    uint64_t out_points;     /* output points driven since the start */
    uint64_t underflow_count;
    uint64_t clamp_count;    /* values clamped by M730_PrepareData */
    uint64_t out_data_errors;
    unsigned cycle_words;    /* active cycle, 0 without */
    int cycle_pending;       /* a new cycle waits for the end of the current one */
    char bf_firmware[256];
} m730sim_state;

M730API_EXPORT int m730sim_get_state(int id, m730sim_state *state);
/* Digital input lines and sync lines (bits 0..17) as the bench drives them. */
M730API_EXPORT int m730sim_set_din(int id, uint32_t din);

/* Output monitor: the last `capacity` driven output points are kept per
 * stream (0 DAC1, 1 DAC2, 2 DOUT). read copies the oldest first, in volts for
 * the DACs and line bits for DOUT, and returns the number copied. */
M730API_EXPORT int m730sim_monitor_enable(int id, unsigned capacity);
M730API_EXPORT int m730sim_monitor_read(int id, unsigned stream, double *values, unsigned max);

#ifdef __cplusplus
}
#endif

#endif

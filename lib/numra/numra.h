/*
 * numra: signal mathematics over FFTW 3 (double precision).
 *
 * Windows with their gain figures, real-to-complex amplitude spectra, the
 * AC/DC estimate, the windowed peak search, SNR, THD, SINAD, SFDR, ENOB and a
 * direct-form FIR step. Plain C; results go to buffers owned by the caller.
 * Integer results are 0 on success or one of the negative NUMRA_ERR_ codes.
 *
 * Threads: the functions keep no state between calls, but FFTW's planner is
 * not thread-safe. The calls that create or destroy an FFT plan are marked
 * "plans" below; they must not run in several threads at once (the
 * application calls numra from its block-processing thread only). Calls not
 * marked "allocates" do no heap allocation.
 */
#ifndef NUMRA_H
#define NUMRA_H

#include <fftw3.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    NUMRA_ERR_INVALID_WINTYPE = -20000, /* reserved: no function returns it */
    NUMRA_ERR_MEMORY_ALLOC = -20001,
    NUMRA_ERR_INVALID_PARAMS = -20002,
    NUMRA_ERR_INTERNAL_CALC = -20003
};

/* Window types; 3 to 6 are unused and give no window. */
enum {
    NUMRA_WINTYPE_RECTANGLE = 0,
    NUMRA_WINTYPE_HANNING = 1,
    NUMRA_WINTYPE_HAMMING = 2,
    NUMRA_WINTYPE_BH_4TERM = 7,
    NUMRA_WINTYPE_BH_7TERM = 8
};

/* Coefficient of point i of an n-point window; param comes from the creator. */
typedef double (*t_win_pont_func)(int i, int n, void *param);

typedef struct {
    double inherent_gain;      /* mean of the squared coefficients */
    double coherent_gain;      /* square of the mean coefficient */
    double coherent_gain_sqrt; /* mean coefficient */
    double enbw;               /* equivalent noise bandwidth, bins */
    int freq_span;             /* bins covered by the main lobe of a peak */
} t_numra_win_params;

typedef struct st_numra_win_context {
    double *coefs;
    int size;
    t_numra_win_params params;
} st_numra_win_context;
typedef st_numra_win_context *t_numra_window_context;

struct st_numra_chirp;

typedef struct st_numra_fft_r2c_context {
    int size;     /* N real input samples */
    int fft_size; /* N / 2 + 1 complex bins */
    double *in;
    fftw_complex *fft;
    fftw_plan plan; /* NULL when chirp does the transform */
    /* Sizes with a large prime factor are transformed exactly through a
     * chirp-z convolution of smooth length instead; NULL otherwise. */
    struct st_numra_chirp *chirp;
} st_numra_fft_r2c_context;
typedef st_numra_fft_r2c_context *t_numra_fft_r2c_context;

/*
 * Windows. The windows are periodic (denominator n). A window is not created
 * (NULL) for an unknown type, fewer than 1 point, a coefficient sum that is
 * not positive (a 1-point Hanning window: no gain figures exist) or lack of
 * memory. Allocates.
 */
t_numra_window_context numra_window_context_create(int wintype, void *param, int size);
void numra_window_context_destroy(t_numra_window_context ctx);

/* The accessors and the apply functions need a valid context and arrays of
 * the window size; res may equal src. */
int numra_window_context_win_size(t_numra_window_context ctx);
double numra_window_context_inherent_gain(t_numra_window_context ctx);
double numra_window_context_coherent_gain(t_numra_window_context ctx);
double numra_window_context_enbw(t_numra_window_context ctx);
int numra_window_apply(const double *src, const t_numra_window_context winctx, double *res);
/* Divides by the mean coefficient, so a bin-centred sine keeps its amplitude
 * in the spectrum. */
int numra_window_apply_scaled(const double *src, t_numra_window_context winctx, double *res);

/* numra_window_apply_scaled, and in the same pass the sum of the windowed
 * samples before the scaling, added in order: the sum the AC/DC estimate
 * starts from (see numra_acdc_estimation_from_sum). */
int numra_window_apply_scaled_sum(const double *src, t_numra_window_context winctx, double *res,
                                  double *weighted_sum);

/*
 * FFT contexts: one plan for one size, reusable for any number of blocks.
 * create/destroy allocate and plan (FFTW_ESTIMATE, so the input buffer is
 * not touched by planning); flags is reserved, pass 0. create gives NULL for
 * a size below 1 or lack of memory. An odd size with a prime factor above
 * 16384 (a prime length, say), which FFTW transforms many times slower per
 * sample than a smooth size, is transformed by Bluestein's chirp-z algorithm
 * over FFTW plans of a smooth length instead: the same bins, to rounding.
 */
t_numra_fft_r2c_context numra_fft_r2c_context_create(int size, int flags);
void numra_fft_r2c_context_destroy(t_numra_fft_r2c_context ctx);
double *numra_fft_r2c_context_in_buf(t_numra_fft_r2c_context ctx);
int numra_fft_r2c_context_in_size(t_numra_fft_r2c_context ctx);
int numra_fft_r2c_context_fft_size(t_numra_fft_r2c_context ctx);
/* Bin spacing 1 / (N dt) in Hz for a sample interval dt in seconds. */
double numra_fft_r2c_context_df(const t_numra_fft_r2c_context ctx, double dt);

/*
 * Transform the current content of the input buffer; amp and pha (either may
 * be NULL) receive fft_size values. Peak spectrum: the amplitude of a
 * bin-centred sine; bin 0 and, for even N, bin N/2 hold the plain magnitude
 * / N, every other bin twice that. RMS spectrum: the peak spectrum with every
 * doubled bin divided by sqrt(2), so the squares of its bins add up to the
 * mean square of the block. Phases in radians. No allocation, no planning.
 */
int numra_fft_r2c_calc_amp_pha_spectrum_peak(t_numra_fft_r2c_context ctx, double *amp, double *pha);
int numra_fft_r2c_calc_amp_pha_spectrum_rms(t_numra_fft_r2c_context ctx, double *amp, double *pha);

/* One-shot spectra of size samples into size / 2 + 1 bins; df (if given)
 * gets the bin spacing. Allocates and plans on every call: callers that
 * transform many blocks of one size should keep an FFT context. */
int numra_amp_pha_spectrum_peak(const double *src, int size, double dt, int flags,
                                double *amp, double *pha, double *df);
int numra_amp_pha_spectrum_rms(const double *src, int size, double dt, int flags,
                               double *amp, double *pha, double *df);

/*
 * AC/DC: DC is the window-weighted mean, AC the RMS of the windowed block
 * without its DC. tmp_buf holds the window size values and must not be src
 * when ac is wanted. The _with_window form does no allocation;
 * numra_acdc_estimation allocates a 4-term Blackman-Harris window per call.
 */
int numra_acdc_estimation_with_window(const double *src, const t_numra_window_context winctx,
                                      double *tmp_buf, double *dc, double *ac);
int numra_acdc_estimation(const double *src, int size, double *dc, double *ac);
/* The same from the window-weighted sum of src that
 * numra_window_apply_scaled_sum gave; no buffer needed. */
int numra_acdc_estimation_from_sum(const double *src, const t_numra_window_context winctx,
                                   double weighted_sum, double *dc, double *ac);

/*
 * Peak search over an amplitude spectrum of size bins. With search_freq <= 0
 * the 9-bin window of greatest power is searched from centre bin 8 on
 * (NUMRA_ERR_INTERNAL_CALC when no window has power, which includes spectra
 * of 12 bins or fewer); with search_freq > 0 the window is centred on that
 * frequency's bin, kept between bin freq_span (9) and the last full window
 * (NUMRA_ERR_INVALID_PARAMS for spectra of fewer than 14 bins). NULL
 * pointers, no output wanted and df not a positive finite number give
 * NUMRA_ERR_INVALID_PARAMS.
 * peak_freq: power-weighted frequency of the window (NaN when a window at a
 * given frequency holds no power); peak_pwr: its power / enbw, in squared
 * spectrum units. No allocation.
 */
int numra_find_peak_freq_spectrum(const double *amp_spectrum, int size, double df, double search_freq,
                                  const t_numra_window_context winctx, double *peak_freq,
                                  double *peak_pwr);
/* Same from samples through a scaled 4-term Blackman-Harris window and the
 * peak spectrum. Allocates and plans on every call. */
int numra_find_peak_freq(const double *src, int size, double dt, double search_freq,
                         double *peak_freq, double *peak_pwr);

/*
 * Spectral figures of an amplitude spectrum of size bins with the
 * fundamental at peak_freq; harmonics 2 to harm_cnt - 1 count as distortion,
 * every other bin from freq_span / 2 up as noise. Given outputs are zeroed
 * first. Errors: NUMRA_ERR_INVALID_PARAMS for NULL pointers, fewer than 14
 * bins, df not a positive finite number, harm_cnt < 2 or a fundamental
 * below bin freq_span (9);
 * NUMRA_ERR_INTERNAL_CALC for no fundamental power, a negative SNR or SINAD
 * or a positive THD.
 * On success a figure the spectrum cannot define is NaN: THD when there is
 * no harmonic power (no harmonic bin lies in the spectrum, as for a tone
 * above a quarter of the sampling rate), SNR when there is no noise power,
 * SFDR when no other bin holds any amplitude, SINAD and ENOB when there is
 * neither. No allocation.
 */
int numra_calc_spectrum_params(const double *ampSpectrum, int size, double df, double peak_freq,
                               int harm_cnt, const t_numra_window_context winctx, double *SNR,
                               double *THD, double *SINAD, double *SFDR, double *ENOB);

/* One FIR step: shifts prev_x (ntap values, newest first), stores new_x at
 * prev_x[0] and returns the sum of prev_x[n] * coef[n]. 0 for no taps. */
double numra_proc_fir(const double *coef, double *prev_x, int ntap, double new_x);

#ifdef __cplusplus
}
#endif

#endif
